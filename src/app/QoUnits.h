// The Units extension of the Application and of the Scenario, and the Scenario's
// ReportUnits extension: the object-side face of the units framework.
#pragma once
#include "core/QoTypes.h"
#include "units/QoUtUnitsErrors.h"

// Adds the three extension tables ("Units" of the Application and of the Scenario,
// "ReportUnits" of the Scenario); the classes must be defined.
void QoPyxRegisterUnitsExts(QoErr& err);

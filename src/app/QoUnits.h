// The Units extension of the Application and of the Scenario, and the Scenario's
// ReportUnits extension: the object-side face of the units framework.
#pragma once
#include "core/QoTypes.h"

// A missing instance, argument, context or unit set.
enum : QoErr { QO_ERR_UNITS_EXT = 5000 };

// Adds the three extension tables ("Units" of the Application and of the Scenario,
// "ReportUnits" of the Scenario); the classes must be defined.
void QoPyxRegisterUnitsExts(QoErr& err);

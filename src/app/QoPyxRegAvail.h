// Start-up rows of the chain availability types.
#pragma once
#include <string>

#include "core/QoTypes.h"

// Registers the availability types this build has; answers a note of what was registered
// and what is not built yet.
std::string QoPyxRegisterAvailTypes(QoErr& err);
void QoPyxFreeAvailTypes(QoErr& err);

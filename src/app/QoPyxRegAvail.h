// Start-up rows of the chain availability types.
#pragma once
#include <string>

#include "core/QoTypes.h"

// Registers the five availability types; answers a note of how many were registered.
std::string QoPyxRegisterAvailTypes(QoErr& err);
void QoPyxFreeAvailTypes(QoErr& err);

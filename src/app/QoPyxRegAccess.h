// Start-up rows of access: the constraint types with common evaluators, the Access class
// and the AccessConstraints extension tables of the access-capable classes.
#pragma once
#include <string>

#include "core/QoTypes.h"

// Registers the common types for the classes that carry them; answers a note of the count.
std::string QoPyxRegisterAccessConstraints(QoErr& err);
// Adds the AccessConstraints extension to each access-capable class of the build.
void QoPyxRegisterAccessExts(QoErr& err);
void QoPyxFreeAccess(QoErr& err);

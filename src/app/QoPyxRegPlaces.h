// Start-up rows of the places: the access-constraint catalogue of facilities and targets
// with their access tables.
#pragma once
#include <string>

#include "core/QoTypes.h"

// Registers the constraint types whose evaluators are in the build and adds the access
// method tables; answers a note of what was registered and what is not built yet.
std::string QoPyxRegisterConstraints(QoErr& err);
void QoPyxFreeConstraints(QoErr& err);
// The class-name set of the catalogue's letter ('A' .. 'M', '-' the empty one), made by
// QoPyxRegisterConstraints; null before it ran or for another letter.
struct QoTList;
QoTList* QoPyxConstraintClassSet(char set);

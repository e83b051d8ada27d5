// Start-up rows of the celestial objects: the line-of-sight constraint of planets and stars
// with their access and radar tables, and their report data providers.
#pragma once
#include <string>

#include "core/QoTypes.h"

// Registers the constraint types and adds the access and radar tables; answers a note.
std::string QoPyxRegisterPlanetConstraints(QoErr& err);
// Frees the class list the constraint types point to (after the types are freed).
void QoPyxFreePlanetConstraints(QoErr& err);
// Registers the providers and adds the report data tables; answers a note.
std::string QoPyxRegisterPlanetProviders(QoErr& err);

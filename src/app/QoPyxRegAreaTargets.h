// Start-up rows of the area targets (their two access-constraint types and their access
// method table) and of the scenario's report data providers.
#pragma once
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtList.h"

// Registers LineOfSight (other objects of set B) and ElevationAngle (set A) for the
// AreaTarget class and adds its access table; answers a note of what was registered.
std::string QoPyxRegisterAreaTargetConstraints(QoTList* setA, QoTList* setB, QoErr& err);

// Registers the scenario's providers whose services are in the build and adds their
// handler table to the Scenario class; answers a note of what was registered.
std::string QoPyxRegisterScenarioProviders(QoErr& err);

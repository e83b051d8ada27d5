// Start-up row of the catalogue databases: Satellite, City, Facility and Star for the
// Scenario class, Satellite and Facility with their update support.
#pragma once
#include <string>

#include "core/QoTypes.h"

// Answers a note of what was registered. A database whose schema cannot be read stays
// registered without files (its searches fail with a message) and is named in `missing`;
// err is set when a database could not be registered at all.
std::string QoPyxRegisterDatabases(std::string& missing, QoErr& err);

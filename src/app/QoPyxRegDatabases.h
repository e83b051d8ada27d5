// Start-up row of the catalogue databases: Satellite, City, Facility and Star for the
// Scenario class, Satellite and Facility with their update support.
#pragma once
#include <string>

#include "core/QoTypes.h"

// Answers a note of what was registered; err 5000 when a schema could not be read (the
// database is registered without files) or a database could not be registered.
std::string QoPyxRegisterDatabases(QoErr& err);

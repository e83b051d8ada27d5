// Start-up rows of the reports: the data-provider registry of every class and the service
// handler tables of the classes whose providers are in the build.
#pragma once
#include <string>

#include "core/QoTypes.h"

// Registers every class's providers (the optional Access and Chain ones by their
// environment variables) and adds the handler tables that exist; answers a note of what
// was registered and which handler tables are not built yet.
std::string QoPyxRegisterDataProviders(QoErr& err);

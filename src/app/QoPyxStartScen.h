// After start-up: an auto-saved scenario is recovered or the default scenario is loaded,
// auto-save is started, and the program runs on its event loop while auto-save has work.
#pragma once
#include <string>
#include <vector>

#include "core/QoTypes.h"

// Recovers or loads the scenario and starts auto-save; answers what was loaded, one line a
// scenario, object or setting, for the program to show.
std::vector<std::string> QoPyxStartScenario(QoErr& err);
// A first run's copy of the bundled scenario of that name into the user's Database folder
// (files the user has are kept); a line for each copy made.
void QoPyxSeedDefaultScenario(const std::string& name, std::vector<std::string>& lines);
// Runs the event loop while the auto-save timer runs, until SIGINT or SIGTERM; answers at
// once when nothing is to be done.
int QoPyxRunSession();

// The Qt side of the program as a module of its own. A run without windows starts without
// Qt and its libraries; the module is loaded when windows open or the first picture is
// drawn.
#pragma once
#include <string>
#include <vector>

#include "core/QoTypes.h"

// The module's file: beside the program.
std::string QoPyxQtModulePath();
// An entry point of the module, loading it on first use; null with `why` saying which file
// and what failed.
void* QoPyxQtModuleSymbol(const char* name, std::string& why);

// Whether a display is there to run with windows.
bool QoUiHaveDisplay();
// The colour files in their order: home/PyxData, the second data folder, the system's.
std::vector<std::string> QoUiColorFiles();
// The graphics device and its colour table, from the Application's colour names and the
// first colour file that opens (the Application's InitGfx; a run without windows calls it
// at start so that its maps draw in their colours).
void QoUiInitAppColors(QoWord instance);

// The program's terminal: error posts and user messages go to standard error, and each
// start-up step's line is shown as the step runs, with whatever the step posts under it.
#pragma once
#include "app/QoPyxInit.h"

// Sends error posts and the user messages of handlers 0 and 1 to standard error.
void QoPyxConsoleStart();
// The watch that QoPyxInit reports each step to.
const QoTPyxInitWatch* QoPyxConsoleWatch();

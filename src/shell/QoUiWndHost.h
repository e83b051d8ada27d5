// The shell behind the windows that requests open (report windows, dynamic displays): their
// views come from the window factory, their file dialogs, boxes and sub-dialogs from the
// shell's views, their printing from the Application's print command.
#pragma once
#include "pages/QoUiWnd.h"

// Installs the shell's host for the windows (null: none).
void QoUiInstallWndHost(bool on);
// Sends "UiLayout" + the request's type to the object: the window made, or null. A layout
// that declined, having said why itself, sets *declined (when given) and posts nothing.
CQoWnd* QoUiOpenCustomWindow(const char* path, QoTUiWinRequest* request, bool* declined = nullptr);
// The window went: its panel record, its registration, its request and itself.
void QoUiDestroyRequestedWindow(CQoWnd* window);
// Whether the word is a window a request opened (and that is still open).
bool QoUiIsRequestedWindow(QoWord window);
// Every window opened by a request closes (the shell's end, tests).
void QoUiCloseRequestedWindows();

// The Qt views of the windows that requests open: the text window (a read-only text with
// the window's menus, its display settings' font and colours) on a CQoWnd.
#pragma once
#include <string>

#include "ui/pages/QoUiWnd.h"

class QMainWindow;
class QPlainTextEdit;

// The view of a text window; its window is made at once and shown unless `show` is false.
CQoWndView* QoUiQtMakeTextView(CQoWnd* window, bool show = true);
// The view of a dynamic display: its lines painted label and value, its scroll bar and keys.
CQoWndView* QoUiQtMakeDynView(CQoWnd* window, bool show = true);
// The view a window of that type takes.
CQoWndView* QoUiQtMakeView(CQoWnd* window);
// The Qt window and text of a view made above (tests look at them), or null.
QMainWindow* QoUiQtViewWindow(CQoWndView* view);
QPlainTextEdit* QoUiQtViewText(CQoWndView* view);
// The painted area of a dynamic display's view, or null.
class QWidget;
QWidget* QoUiQtViewLines(CQoWndView* view);
// The face of report text: the first line of "ReportFont" in the home folder, else
// "Courier New" (a fixed-pitch face stands in where that is not installed).
std::string QoUiQtReportFontFace();

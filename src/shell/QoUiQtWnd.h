// The Qt views of the windows that requests open: the text window (a read-only text with
// the window's menus, its display settings' font and colours) on a CQoWnd.
#pragma once
#include <QMainWindow>
#include <functional>
#include <string>

#include "pages/QoUiWnd.h"

class QoUiQtReportText;

// The top window of a request's window: closing it runs the window's Close item, so that the
// record goes with it. The view detaches it before the window goes.
class QoUiQtWndFrame : public QMainWindow {
 public:
  explicit QoUiQtWndFrame(CQoWnd* wnd) : wnd_(wnd) {}
  void Detach() { wnd_ = nullptr; }

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  CQoWnd* wnd_;
};
// The window's menus on the frame; a chosen item goes to `chosen` (the item's id, and the
// window's own command name for its own items).
void QoUiQtShowMenus(QMainWindow* win, const std::vector<QoTUiShownMenu>& menus,
                     const std::function<void(int32_t id, const std::string& command)>& chosen);

// The view of a text window; its window is made at once and shown unless `show` is false.
// Moves a new top-level window of that size off the program's main window: right of it where
// the screen has room, else below it; inside the screen's available area in any case.
void QoUiQtPlaceBesideMain(QWidget* window);
CQoWndView* QoUiQtMakeTextView(CQoWnd* window, bool show = true);
// The view of a dynamic display: its lines painted label and value, its scroll bar and keys.
CQoWndView* QoUiQtMakeDynView(CQoWnd* window, bool show = true);
// The view a window of that type takes.
CQoWndView* QoUiQtMakeView(CQoWnd* window);
// The Qt window and text of a view made above (tests look at them), or null.
QMainWindow* QoUiQtViewWindow(CQoWndView* view);
QoUiQtReportText* QoUiQtViewText(CQoWndView* view);
// The painted area of a dynamic display's view, or null.
class QWidget;
QWidget* QoUiQtViewLines(CQoWndView* view);
// The face of report text: the first line of "ReportFont" in the home folder, else
// "Courier New" (a fixed-pitch face stands in where that is not installed).
std::string QoUiQtReportFontFace();

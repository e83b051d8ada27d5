// The map frame window on Qt widgets: a tool bar, four status panes, two scroll bars and
// the drawing area that shows the map window's painted layer. The behaviour is the map
// library's (maps/window/QoUiMapWin.h); this is only its view.
#pragma once
#include <QWidget>
#include <string>
#include <vector>

#include "maps/window/QoUiMapWin.h"

class QDialog;
class QLabel;
class QLineEdit;
class QPrinter;
struct QoTPrinterInfo;
class QScrollBar;
class QToolBar;

class CQtMapDrawing : public QWidget {
 public:
  explicit CQtMapDrawing(QWidget* parent);
  QoTGxMapEntry* entry = nullptr;
  int32_t band[8] = {};
  int32_t bandMode = -1;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
};

class CQtMapFrame : public QWidget, public CMapWndView {
 public:
  CQtMapFrame();
  ~CQtMapFrame() override;
  QoTGxMapEntry* entry = nullptr;
  CQtMapDrawing* drawing = nullptr;
  QToolBar* toolBar = nullptr;
  QWidget* statusBar = nullptr;
  QLabel* panes[4] = {};
  // The time pane's field: a double click on the time pane opens it with the shown time; Enter
  // makes the typed time the animation time, Escape or leaving it keeps the time.
  QLineEdit* timeEdit = nullptr;
  void BeginTimeEdit();
  QScrollBar* hBar = nullptr;
  QScrollBar* vBar = nullptr;
  bool destroying = false;

  // CMapWndView
  void SetPaneText(int32_t pane, const std::string& text) override;
  void SetTitle(const std::string& title) override;
  void SetToolButtons(const std::vector<int32_t>& ids) override;
  void Relayout() override;
  void Invalidate() override;
  QoTUiRect FrameRect() override;
  void MoveFrame(const QoTUiRect& rect) override;
  void ScreenSize(int32_t& width, int32_t& height) override;
  void MainWindowSpan(int32_t& top, int32_t& bottom) override;
  // A new map window that covers the main window moves beside it.
  void StandBesideMainWindow();
  // The rectangle the map last asked the frame to take.
  QoTUiRect Asked() const { return asked_; }
  void Minimise() override;
  void Restore() override;
  void DrawingSize(int32_t& width, int32_t& height) override;
  void NonClientSize(bool toolBar, bool statusBar, int32_t& width, int32_t& height) override;
  void Info(const std::string& text) override;
  int32_t Confirm(const std::vector<std::string>& lines) override;
  void RequestMessages() override;
  void Band(int32_t mode, int32_t phase, const int32_t state[8]) override;
  void Destroy() override;

 protected:
  void resizeEvent(QResizeEvent*) override;
  void moveEvent(QMoveEvent*) override;
  void closeEvent(QCloseEvent*) override;
  void changeEvent(QEvent*) override;
  bool eventFilter(QObject* watched, QEvent* ev) override;

 private:
  void EndTimeEdit();
  void CommitTimeEdit();
  bool syncing_ = false;
  int inClose_ = 0;
  QoTUiRect asked_{0, 0, 0, 0};
};

// Installs the Qt map windows: the opener of kind 1007, the presenter of painted layers.
void QoUiQtMapInstall();
void QoUiQtMapUninstall();
// Opens a Qt map window for the owner (null: none) as the shell's kind 1007 does; the entry
// is not yet in the map system.
QoTGxMapEntry* QoUiQtMapOpen(const char* ownerPath);
// The frame of a map entry (null for a window-less map).
CQtMapFrame* QoUiQtMapFrame(const QoTGxMapEntry* entry);

// Sets the printer up from a printer record of the print set-up: paper, orientation and
// margins, then the printer by name, or for output to a file that file (written as PDF).
// False with the reason when the record cannot be followed.
bool QoUiQtPrinterSetup(const QoTPrinterInfo* info, QPrinter& printer, std::string& why);
// Prints the map on the set-up printer: the page's band filled with the map's background,
// the map's segment tree drawn on it. 0, or the error, posted with what failed.
QoErr QoUiQtMapPrintOn(QoTGxMapEntry* entry, QPrinter& printer);
// The map window's print command (its tool bar's print button, and PrintMap): the graphics
// printer settings say printer or file; with a person at the screen a printer is chosen in
// the print dialog, and a cancel prints nothing. Errors are posted and left in err.
void QoUiQtMapPrint(QoTGxMapEntry* entry, QoErr& err);
// PrintMap of the scenario's UI table (argument: the map entry).
QoWord QoUiQtPrintMapH(const char* path, QoWord data, QoWord arg, QoErr& err);
// UiDpyMapPropSheetFor of the scenario's UI table (argument: the map entry): asks the
// Application for the map's property sheet, the map's frame its parent.
QoWord QoUiMapWinPropSheet(const char* path, QoWord data, QoWord arg, QoErr& err);
// A map window's property sheet, when the parent word is a map frame as the map library
// knows it: every page is given the frame's map; the page named `active` is in front. Null
// for any other parent.
QDialog* QoUiQtOpenMapSheet(const std::vector<std::string>& objects, const std::string& cls,
                            const std::string& tab, const std::string& title, QoWord parent,
                            const std::string& active = "");

// Windows opened for an object by a window request: the request record, the window menus
// and the text window CQoWnd. The logic lives here without Qt: the window builds its menu
// from the object's answer, asks the object for its record, dispatches menu items and
// prints; the shell puts a view (CQoWndView) behind it to show the text or the lines.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtList.h"

// ---- the window request
// What a window is opened with. The request owns its title and its object list (a list of
// object data records whose entries it does not own).
struct QoTUiWinRequest {
  std::string type;  // "ReportCreateData", "ReportDynText", ...: appended to the window messages
  QoWord inlineMenu = 0;  // 0: the window asks the object for its menu
  int32_t enable[4] = {0, 0, 0, 0};
  int32_t flag = 0;
  QoWord objData = 0;
  QoWord menuWord = 0;
  std::string title;
  QoWord buttonCallback = 0;
  QoWord word = 0;
  QoTList* objects = nullptr;
  QoTList* expansion = nullptr;  // not owned
  QoWord last = 0;
};
void QoUiWinRequestFree(QoTUiWinRequest* request);
// The request of "UiDpyPropSheet".
struct QoTUiSheetRequest {
  const char* className;  // null: the target's class
  const char* tab;
  const char* activePage;
  const char* title;
  QoWord word;
  QoTList* paths;    // object paths, or null
  const char* path;  // one object path, or null
  QoWord parentWindow;
};
// The argument of "UiPanelMgrIPC": the panel manager takes both.
struct QoTUiPanelMgrArg {
  QoTUiWinRequest* request;
  char* name;  // QoMMemAlloc'ed
};

// ---- menus
enum : int32_t {
  QO_UI_ACT_NONE = 0,
  QO_UI_ACT_SUBDIALOG = 10,  // opens the page named in the data as a dialog
  QO_UI_ACT_WINDOW = 11,     // opens the window named in the data
  QO_UI_ACT_FILE = 12,       // runs a file dialog
};
constexpr int32_t QO_UI_CMD_PRINT = 0xE107;
// A layout that opens no window because it has already told the user why (a box): the
// opener says nothing more.
enum : QoErr { QO_UI_WND_DECLINED = 11090 };
constexpr int32_t QO_UI_FIRST_MENU_ID = 3500;

// A close or choice callback receives the record of the window that owns the descriptor.
using QoTUiWndCallback = void (*)(void* record);

// A dialog of one page, as menus, dialog buttons and the core describe it.
struct QoTUiSubDialog {
  std::string page;
  QoWord argument = 0;
  QoWord objData = 0;
  std::string title;
  QoTUiWndCallback close = nullptr;
  int32_t modal = 1;     // 1: it runs before the dialog is answered
  int32_t buttons = 15;  // 1 OK, 2 Apply, 4 Cancel, 8 Help
};
struct QoTUiFileDialog {
  std::vector<std::string> filters;  // ".csv", ".*"
  std::string description;           // "Files"
  std::string directory;             // start, then chosen
  std::string file;                  // chosen name
  int32_t save = 1;
  QoTUiWndCallback callback = nullptr;
};
struct QoTUiWinMenuItem {
  std::string label, name;
  char letter = 0;  // accelerator, or 0
  int32_t id = 0;   // below 32768: renumbered from 3500 by the window
  int32_t kind = QO_UI_ACT_NONE;
  std::unique_ptr<QoTUiSubDialog> sub;
  std::unique_ptr<QoTUiFileDialog> file;
  std::string window;  // kind 11
  std::string menu;    // the menu it shows in ("Edit"); empty: the window's first menu
};
struct QoTUiWinMenu {
  std::string title;  // "File" for a single menu
  std::vector<QoTUiWinMenuItem> items;
};
// The menu as the window shows it: titles and items with their final labels and ids.
struct QoTUiShownItem {
  std::string label;  // with "&" before the accelerator and "\tCtrl-" + letter
  int32_t id = 0;
  int32_t item = -1;    // index in the object's menu, -1 for the window's own items
  std::string command;  // "Close", "Help", "Copy", "SelectAll", "Find" for the window's own
};
struct QoTUiShownMenu {
  std::string title;
  std::vector<QoTUiShownItem> items;
};
// The label with "&" before the accelerator letter and "\tCtrl-" and the letter behind.
std::string QoUiMenuLabel(const std::string& label, char letter);
// The three-word argument of the menu messages; its third word is the window's record.
struct QoTUiWinMenuArg {
  QoWord w0, w1;
  void* record;
};

// ---- text windows
// What a text window shows: the text and its display settings.
struct QoTUiDisplaySettings {
  double pointSize = 0;
  int32_t zero = 0;
  std::string textColor, backColor;  // both or neither
};
struct QoTUiTextPart {
  int32_t w0 = 1, w1 = 0, refresh = 1, w3 = 0;
  char* text = nullptr;  // owned (QoMMemAlloc'ed), or null
  const char* data = "Data";
  QoWord w6 = 0, w7 = 0, w8 = 0;
  QoTUiDisplaySettings* settings = nullptr;  // owned, or null
  QoWord w10 = 0;
};
// Display settings from a style's TextPointSize and colour indexes (names from the
// object's ColorNames); null when the style sets neither a size nor both colours.
struct QoTRptStyle;
QoTUiDisplaySettings* QoUiDisplaySettingsOf(const char* path, const QoTRptStyle* style);

// Every window record starts with its window.
struct QoTUiWndHead {
  void* window;
};

class CQoWnd;
// The window on screen, made by the shell.
class CQoWndView {
 public:
  virtual ~CQoWndView() = default;
  virtual void ShowMenus(const std::vector<QoTUiShownMenu>& menus) = 0;
  // Text windows: the text to show; line windows repaint from the window's rows.
  virtual void Refresh() = 0;
  virtual void Raise() {}
};
// What windows ask of the shell. Tests script it; without one the windows have no view,
// choose no files, open no dialogs and tell their messages to the log.
class CQoWndHost {
 public:
  virtual ~CQoWndHost() = default;
  virtual CQoWndView* MakeView(CQoWnd* window) = 0;
  // The file dialog: sets the descriptor's directory and file; false on Cancel.
  virtual bool ChooseFile(QoTUiFileDialog& dialog) = 0;
  // Runs the page as a modal dialog for the object; calls the close callback afterwards.
  virtual void OpenSubDialog(const std::string& path, QoTUiSubDialog& dialog, void* record) = 0;
  virtual void Info(const std::vector<std::string>& lines) = 0;
  // Prints a text file; answers false when nothing could be printed.
  virtual bool Print(const std::string& path, const std::string& file, int32_t& linesPerPage) = 0;
  virtual void Help(const std::string& keyword) { (void)keyword; }
  // A warning with Yes and No: true for Yes. A host that cannot ask answers No.
  virtual bool AskYesNo(const std::vector<std::string>& lines) {
    (void)lines;
    return false;
  }
  // The window went (closed by the user or the object removed).
  virtual void Closed(CQoWnd* window) { (void)window; }
};
void QoUiSetWndHost(CQoWndHost* host);
CQoWndHost* QoUiWndHost();
// An information box through the host, or the log without one.
void QoUiWndInfo(const std::vector<std::string>& lines);
// The Yes/No warning through the host; without one nobody is asked and the answer is No
// (said in the log).
bool QoUiWndAskYesNo(const std::vector<std::string>& lines);

// Switches the creator sets before InitWnd.
struct QoTUiWndSwitches {
  bool editMenu = false;
  bool settingsBlock = false;
};

class CQoWnd {
 public:
  CQoWnd(const char* path, QoTUiWinRequest* request, QoTUiWndSwitches switches);
  virtual ~CQoWnd();
  CQoWnd(const CQoWnd&) = delete;
  CQoWnd& operator=(const CQoWnd&) = delete;

  // Builds the menu, sends UiInit with the initialiser block, keeps the page record, sets
  // the record's window word and makes the view. False on failure (the caller deletes).
  bool InitWnd();
  // The user's choice of a menu item; false when refused (the object is gone).
  bool Command(int32_t id);
  // The window closes: UiFree with the page record, once.
  void Close();
  // The object the window belongs to still exists.
  bool ObjectAlive() const;

  // What the window shows.
  const std::vector<QoTUiShownMenu>& Menus() const { return shown_; }
  const std::string& Title() const { return title_; }
  const std::string& Type() const { return type_; }
  const std::string& Path() const { return path_; }
  void* Record() const;
  QoTUiWinMenu* Menu() const { return menu_; }
  QoTUiWndSwitches Switches() const { return switches_; }
  CQoWndView* View() const { return view_.get(); }
  // The text and settings a text window shows (null for other windows).
  virtual QoTUiTextPart* TextPart() const { return nullptr; }
  // Called after "Refresh" items and by QoUiUpdateWin.
  virtual void Refresh();
  // Print: the handler of the print item writes the print file, which is printed.
  virtual bool Print();
  // The field the print path sets to the lines of a printed page (plus one); null: none.
  virtual int32_t* LinesPerPage() const { return nullptr; }
  // Frees the page record when its object has gone before the window (no UiFree reaches it).
  virtual void FreeOrphan(QoWord pageRec) { (void)pageRec; }

 protected:
  std::string path_, type_, title_;
  QoWord objData_ = 0;
  QoTUiWinRequest* request_;
  QoTUiWndSwitches switches_;
  QoWord pageRec_ = 0;
  QoTUiWinMenu* menu_ = nullptr;  // owned by the record once UiInit has it
  bool menuOwned_ = true;
  std::vector<QoTUiShownMenu> shown_;
  std::unique_ptr<CQoWndView> view_;
  bool closed_ = false;

 private:
  void BuildShownMenus();
  const QoTUiWinMenuItem* ItemOf(int32_t id, int32_t* index) const;
};
// Refreshes the window of a record (its first word); nothing for null.
void QoUiUpdateWin(void* window);
// Refreshes a window as its kind does (its Refresh); nothing for null.
void QoUiRefreshWnd(CQoWnd* window);

// Opening windows: every property sheet, tool dialog and registered window goes through
// QoUiOpenWindow, which picks the objects, reuses or numbers equal windows, titles them,
// has the window made and lists it in the Window menu and the shell's open-window list.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/QoUiMenu.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiWidgets.h"
#include "pages/QoUiWnd.h"
#include "shell/QoUiShell.h"

// Window kinds.
enum : int32_t {
  QO_WIN_SHEET = 1001,
  QO_WIN_TOOL = 1002,
  QO_WIN_TOOL2 = 1003,
  QO_WIN_DIALOG = 1004,
  QO_WIN_BUILT_DIALOG = 1005,
  QO_WIN_CUSTOM = 1006,
  QO_WIN_MAP = 1007,
  QO_WIN_MODAL_SHEET = 1008,
  QO_WIN_TOOL_LIST = 1009,
  QO_WIN_MAP_SHEET = 1011,
  QO_WIN_EXISTING = 1012,
};

// One open window.
struct QoTUiPanelRec {
  std::string title;  // the Window-menu text; with the target the key
  QoWord target = 0;
  int32_t kind = 0;
  std::shared_ptr<int> instances, number;  // shared by the windows of one key
  QoWord request = 0;
  QoTUiWinRec* link = nullptr;  // the registered window
  uint32_t menuId = 0;          // 0: no Window-menu entry
  // a sheet listed under the record: its window and its objects' data records (not owned),
  // set while the sheet is up
  QoWord sheet = 0;
  std::vector<QoWord> sheetObjects;
};

// What a property sheet is opened with (QoUiShowPropSheet).
struct QoTUiPropSheetArgs {
  std::string first;                 // the first object
  std::vector<std::string> objects;  // every object of the sheet
  std::string className, tab;
  std::string activePage;  // the page in front; empty: the first
  std::string title;
  QoWord word = 0;                  // the request's further word: the pages' argument when set
  QoTUiPanelRec* record = nullptr;  // the open-window record it is listed under
  bool noRequest = true;            // opened by the user, not by a request
  bool modal = false;
  QoWord parent = 0;
};

// What opening asks of the windows.
class CUiWindowFactory {
 public:
  virtual ~CUiWindowFactory() = default;
  // A property sheet of the tab for the objects; answers the window (0 when none was made).
  virtual QoWord OpenSheet(const std::vector<std::string>& objects, const std::string& className,
                           const std::string& tab, const std::string& title, bool modal,
                           QoWord parent) = 0;
  // The sheet with everything its request says (the page in front, the further word); a
  // factory that knows no pages opens the tab as OpenSheet does.
  virtual QoWord ShowPropSheet(const QoTUiPropSheetArgs& a) {
    return OpenSheet(a.objects, a.className, a.tab, a.title, a.modal, a.parent);
  }
  // A tool dialog of that name for the objects, with its buttons (1 OK, 2 Apply, 4 Cancel, 8 Help).
  virtual QoWord OpenTool(const std::vector<std::string>& objects, const std::string& name,
                          int32_t buttons, QoWord parent) = 0;
  virtual void Raise(QoWord window) = 0;
  virtual void CloseWindow(QoWord window) = 0;
  // The view of a window opened by a request (a report window, a dynamic display).
  virtual CQoWndView* MakeWndView(CQoWnd* window) {
    (void)window;
    return nullptr;
  }
  // A stand-alone page as a modal dialog for the object, with its argument and title.
  virtual void OpenPageDialog(const std::string& path, const std::string& page, QoWord argument,
                              const std::string& title) {
    (void)path, (void)page, (void)argument, (void)title;
  }
  // The dialog a descriptor describes, for the object: a modal one runs before this answers
  // (and answers 0), a modeless one answers its window (0 when none was made).
  virtual QoWord ShowDialog(const std::string& path, const QoTUiSubDialog& dialog, QoWord parent) {
    (void)parent;
    if (dialog.modal == 1) OpenPageDialog(path, dialog.page, dialog.argument, dialog.title);
    return 0;
  }
  // A modal list of the items with its title and prompt; the index chosen, or -1.
  virtual int32_t ChooseItem(const std::string& title, const std::string& prompt,
                             const std::vector<std::string>& items) {
    (void)title, (void)prompt, (void)items;
    return -1;
  }
  // The error dialog of a window that could not be made: its name, why, and the object.
  virtual void ShowError(const std::string& name, const std::string& message,
                         const std::string& object) {
    (void)name, (void)message, (void)object;
  }
};
void QoUiSetWindowFactory(CUiWindowFactory* factory);
// Opens a map window (kind 1007) for the owner with the opening request; answers its map
// entry, which is also the window's key, or 0 when none was made.
using QoTUiMapWindowOpenFn = QoWord (*)(const std::string& ownerPath, QoWord request);
void QoUiSetMapWindowOpener(QoTUiMapWindowOpenFn fn);
CUiWindowFactory* QoUiWindowFactory();

// Opens (or brings forward) the window; answers the map window for kind 1007, else 0.
QoWord QoUiOpenWindow(const char* target, int32_t kind, const char* name, QoWord parent,
                      QoWord request, QoErr& err);
// The property sheet of the tab for the objects, titled and opened on the page that the
// first record's sheet request asks for (the tab's first page without one), and registered
// ("UiRegWin") and linked to that record once it is made. Answers the sheet's window; 0
// with an error when none was made, 0 without one when a modal sheet has run.
QoWord QoUiShowPropSheetByName(const std::vector<std::string>& objects, const std::string& tab,
                               QoTUiPanelRec* rec, bool modal, QoWord parent, QoErr& err);
// "%s-%s" of the object's name (its class with `byClass`) and the window's name.
std::string QoUiWindowTitle(const std::string& path, const std::string& name, bool byClass);
// The open-window records, in the order opened.
const std::vector<std::unique_ptr<QoTUiPanelRec>>& QoUiOpenWindows();
// The window closed: its Window-menu entry and record go. Answers its registered window.
QoTUiWinRec* QoUiUnregisterPanel(QoWord window);
// The window of a Window-menu entry brought to the top.
void QoUiActivateWindowItem(uint32_t id);
// The Application's default sheet of the selection (the browser's double click).
void QoUiOpenDefaultSheet();
// The button mask a tool dialog's object answers ("UiDialog" + name + "ButtonMask"); when it
// answers none, OK and Cancel for a tool that applies, else Cancel alone.
int32_t QoUiDialogButtons(const std::string& path, const std::string& name);
// Whether a page of the tool (the class's sheet of that name, or its page of that name) has an
// apply on the object.
bool QoUiToolApplies(const std::string& path, const std::string& name);
// Whether the sheet or tool of that name would open for the object on nothing but pages this
// build does not have (or a style tool on no style): empty when it is worth opening, else what
// to use instead, the tip of its greyed menu item.
std::string QoUiDeadEndTip(const std::string& path, const std::string& name);
// Whether the object's page of that window has a layout this build can show.
bool QoUiPageBuilt(const std::string& path, const QoTUiPageDesc& page);
// Whether the object's class or one of its extensions answers the message (a tool's pages may
// come with an extension).
bool QoUiObjectAnswers(const std::string& path, const std::string& msg);

// A tool dialog of that name for the objects (the first is the one it edits). The
// Application's "UiTool" + name, when it answers, shows the tool itself (`shown` set, no
// window); otherwise the tool's pages are shown with the buttons that
// "UiDialog" + name + "ButtonMask" answers and the window is registered for `rec`.
QoWord QoUiShowToolDialog(const std::vector<std::string>& objects, const std::string& name,
                          QoWord parent, QoTUiPanelRec* rec, bool& shown, QoErr& err);
// The argument of a kind 1005 window: an already described dialog and its argument (0: the
// descriptor's own).
struct QoTUiDialogArg {
  QoTUiSubDialog* dialog;
  QoWord argument;
};
// Shows the described dialog modally, not recorded; answers 0.
QoWord QoUiShowDialog(QoWord owner, const QoTUiSubDialog* dialog, QoWord argument);
// Builds the dialog; a modal one answers -1 and is not recorded, a modeless one is
// registered ("UiRegWin" from its object) and linked to the record; answers its window.
QoWord QoUiRegisterDialog(const QoTUiDialogArg* arg, QoTUiPanelRec* rec, QoWord parent);
// A dialog button's page as a modal dialog for the object, between "SetBusy" and
// "SetNotBusy".
void QoUiShowSubPage(const std::string& path, const QoTUiButton& button, QoWord owner);

// Adds "UiDpyPropSheet", "UiDpyToolDialog", "UiDisplayDlg", "UiRegDlg", "UiPanelMgrIPC",
// "UiAddToPnlMngr", "UpdateWindowsMenu" and the button masks to the classes that exist.
void QoUiRegisterWindowHandlers(QoErr& err);
// Whether the name is one of the Application's window handlers above.
bool QoUiIsWindowHandler(const char* name);
// The menu routines that open sheets, tools and the orbit wizard.
QoWord QoUiOpenSheetCmd(uint32_t id, QoWord name, QoTUiMenuItem* item);
QoWord QoUiOpenToolCmd(uint32_t id, QoWord name, QoTUiMenuItem* item);
QoWord QoUiOpenTool2Cmd(uint32_t id, QoWord name, QoTUiMenuItem* item);
QoWord QoUiOpenModalSheetCmd(uint32_t id, QoWord name, QoTUiMenuItem* item);

void QoUiWindowsResetForTest();

// The shell record, the message boxes and the Application's user-interface handlers.
#include "shell/QoUiShell.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "addons/catalog/pages/QoUiClsApp.h"
#include "addons/dis/pages/QoUiScDis.h"
#include "app/QoPyx.h"
#include "app/QoUiLastLoaded.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxDevice.h"
#include "maps/window/QoUiMapWin.h"
#include "objects/scenario/QoScReport.h"
#include "objects/vehicles/reports/QoVeRpt.h"
#include "pages/QoUiDescPage.h"
#include "pages/QoUiFaPos.h"
#include "pages/objects/QoUiObjUtil.h"
#include "pages/reports/QoUiRpReport.h"
#include "pages/reports/QoUiRpStyle.h"
#include "reports/QoRptIpc.h"
#include "shell/QoUiBrowser.h"
#include "shell/QoUiDocument.h"
#include "shell/QoUiMapFrame.h"
#include "shell/QoUiWindows.h"
#include "shell/QoUiWndHost.h"

namespace {

// These three variables are the state that the free functions and handlers share. g_view is a
// borrowed pointer that is set from outside and never deleted here. g_shell is owned here, made by
// QoUiShellCreate and released by QoUiShellFree. Both may be null, so code that uses them has to
// test first or go through Shell(). g_blink holds -1 until QoUiBlinkCount has worked out its
// value.
CShellUiView* g_view = nullptr;
QoTUiShell* g_shell = nullptr;
int g_blink = -1;

// Turns a null C string into an empty one, because building a std::string from a null pointer is
// undefined behaviour.
std::string Str(const char* s) { return s ? s : ""; }

// Asks the core for the Application's path and falls back to QO_APP_PATH when no pointer comes
// back. The text is copied into s before the buffer is released, so the result does not depend on
// core memory.
std::string AppPath() {
  char* p = nullptr;
  QoErr e = 0;
  QoAppGetPath(&p, e);
  std::string s = p ? p : QO_APP_PATH;
  QoMMemFree(p, e);
  return s;
}

// Copies a string, terminator included, into memory from QoMMemAlloc, so the copy must be released
// with QoMMemFree and not with free or delete. GetBrowserSelectedH relies on this pairing. The
// result is null for a null input or a failed allocation.
char* Dup(const char* s) {
  if (!s) return nullptr;
  size_t n = std::strlen(s) + 1;
  QoErr e = 0;
  auto* d = static_cast<char*>(QoMMemAlloc(n, 1, e));
  if (d) std::memcpy(d, s, n);
  return d;
}

// Tells whether a command from outside is being carried out. The handler is looked up before it is
// run, so an Application without "IPCCmdInProgress" counts as having no command running, and so
// does a handler that reports an error.
bool RemoteCommandRunning() {
  QoErr e = 0;
  if (QoUtHasHandler(QO_APP_PATH, QO_LOCAL, "IPCCmdInProgress", e) != 1) return false;
  return ExecFirst(QO_APP_PATH, QO_LOCAL, "IPCCmdInProgress", 0, e) != 0 && !e;
}

}  // namespace

// Holds the same condition that QoWnMsgBox tests before it shows a box. Change the two together,
// or a dialog could open in a situation where message boxes answer themselves.
bool QoUiCanAskUser() { return g_view && g_view->Interactive() && !RemoteCommandRunning(); }

namespace {

// Puts the message on one line for the log, so the lines "A" and "B" become "A / B". The bound of
// 6 matches the limit in QoUiMakeMsg and keeps a larger lineCount from reading past the lines that
// function fills.
std::string Joined(const QoTUiMsg& msg) {
  std::string t;
  for (int i = 0; i < msg.lineCount && i < 6; ++i) {
    if (i) t += " / ";
    t += msg.lines[i];
  }
  return t;
}

}  // namespace

// Releases a window record with its three names, using the core's allocator. The names must go
// before the record, since their pointers are read from it. The caller must also drop the pointer
// from winRegistry, which this function does not touch.
void QoUiWinRecFree(QoTUiWinRec* rec) {
  if (!rec) return;
  QoErr e = 0;
  QoMMemFree(rec->name, e);
  QoMMemFree(rec->name2, e);
  QoMMemFree(rec->name3, e);
  QoMMemFree(rec, e);
}

// Builds a message from at most six lines. Further lines are dropped, and a line longer than its
// buffer is cut by snprintf, still with a terminator. The record starts zeroed, so kind is 0 and
// the early return for kind 120 in QoWnMsgBox does not apply to messages made here.
QoTUiMsg QoUiMakeMsg(const std::vector<std::string>& lines, int32_t icon, int32_t buttons) {
  QoTUiMsg m{};
  m.lineCount = static_cast<int32_t>(std::min<size_t>(lines.size(), 6));
  for (int i = 0; i < m.lineCount; ++i)
    std::snprintf(m.lines[i], sizeof m.lines[i], "%s", lines[i].c_str());
  m.icon = icon;
  m.buttons = buttons;
  return m;
}

CShellUiView* QoUiShellView() { return g_view; }
void QoUiSetShellView(CShellUiView* view) { g_view = view; }

// Gives the answer that stands in for the user when nobody can be asked, choosing the one that
// declines: button set 1 gives Cancel, 4 gives No, and 7 and 8 give the box's own Cancel. Other
// sets give OK, so a new button set that can decline needs its own case here, or an unattended run
// would accept it.
int QoUiBoxSafeAnswer(int32_t buttons) {
  switch (buttons) {
    case 1:
      return QO_UI_CANCEL;
    case 4:
      return QO_UI_NO;
    case 7:
    case 8:
      return QO_UI_BOX_CANCEL;
    default:
      return QO_UI_OK;
  }
}

// The central path for message boxes: the confirm, info and two-line variants end up here. The
// text goes to the message log whether or not a box appears. Without an interactive view, or
// during a remote command, the call returns at once with the answer from QoUiBoxSafeAnswer and
// logs which answer was taken, so it never waits for input that cannot come.
int QoWnMsgBox(QoWord, const QoTUiMsg& msg) {
  if (msg.kind == 120) return QO_UI_OK;
  const bool shown = g_view && g_view->Interactive() && !RemoteCommandRunning();
  // Icon 4 is logged as an error, icon 2 as a warning and the rest as information, so the icon a
  // caller picks also sets the severity in the log.
  const int sev = msg.icon == 4 ? QO_MSG_ERROR : msg.icon == 2 ? QO_MSG_WARNING : QO_MSG_INFO;
  if (!shown) {
    const int answer = QoUiBoxSafeAnswer(msg.buttons);
    QoUtMsgPost(sev, 1, 0, 0, nullptr, 0, "%s (answered %s: no one to ask)", Joined(msg).c_str(),
                answer == QO_UI_OK   ? "OK"
                : answer == QO_UI_NO ? "No"
                                     : "Cancel");
    return answer;
  }
  QoUtMsgPost(sev, 1, 0, 0, nullptr, 0, "%s", Joined(msg).c_str());
  return g_view->ShowBox(msg, "Pyxarion");
}

// Works on a copy so that the caller's message keeps its own buttons and icon. Button set 1 is
// forced, which means an unattended run gets Cancel, and any answer other than OK is reduced to
// Cancel. Callers therefore have two results to handle.
int QoWnMsgConfirm(const QoTUiMsg& msg) {
  QoTUiMsg m = msg;
  m.buttons = 1;
  if (!m.icon) m.icon = 3;
  return QoWnMsgBox(0, m) == QO_UI_OK ? QO_UI_OK : QO_UI_CANCEL;
}

void QoWnMsgInfo(const QoTUiMsg& msg) {
  QoTUiMsg m = msg;
  m.buttons = 0;
  if (!m.icon) m.icon = 1;
  QoWnMsgBox(0, m);
}

// Type 1 asks a question with button set 1, and other types only inform with set 0. The result is
// 1 for OK and 0 otherwise. With nobody to ask, type 1 therefore returns 0, while the other types
// return 1.
int QoUiMsgFormat2(QoWord owner, int type, const char* first, const char* second, QoErr& err) {
  err = 0;
  QoTUiMsg m = QoUiMakeMsg({Str(first), Str(second)}, type == 1 ? 3 : 1, type == 1 ? 1 : 0);
  return QoWnMsgBox(owner, m) == QO_UI_OK ? 1 : 0;
}

// ---- the shell record
QoTUiShell* QoUiShellGet() { return g_shell; }

// Replaces any existing shell record. The old one is freed first, together with its registered
// windows, so pointers obtained earlier from QoUiShellGet are invalid after this call.
QoTUiShell* QoUiShellCreate() {
  QoUiShellFree();
  g_shell = new QoTUiShell{};
  std::memset(g_shell->selectedPath, 0, sizeof g_shell->selectedPath);
  return g_shell;
}

// Frees the window records still registered, then winInfo, then the shell itself. This order
// matters because the registry and winInfo are reached through the shell. Clearing g_shell makes a
// second call do nothing and lets Shell() create a new record later.
void QoUiShellFree() {
  if (!g_shell) return;
  for (QoTUiWinRec* r : g_shell->winRegistry) QoUiWinRecFree(r);
  QoErr e = 0;
  QoMMemFree(g_shell->winInfo, e);
  delete g_shell;
  g_shell = nullptr;
}

// ---- handlers
namespace {

// Creates the shell record on first use, so handlers that set or read a flag work before any
// explicit creation. Handlers for which a missing shell simply means nothing to do test g_shell
// instead, which avoids creating an empty record during or after shutdown.
QoTUiShell& Shell() {
  if (!g_shell) QoUiShellCreate();
  return *g_shell;
}

// Answers 1, meaning disabled, when the object at path already has at least one instance in its
// "/Scenario" slot. A failed count answers 0, so an error does not disable file opening.
QoWord UiDisableFileOpenH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  QoErr e = 0;
  std::string slot = Str(path) + "/Scenario";
  return QoUtGetNumInst(slot.c_str(), e) > 0 && !e ? 1 : 0;
}

QoWord AppContextH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return Shell().appContext;
}

// Takes over the record passed in arg. From here on the registry owns it, and it is released by
// UiUnRegWinH, UiDestroyWinIPCH or QoUiShellFree, so the caller must not free it. It must have
// been allocated through the core, because QoUiWinRecFree releases it there.
QoWord UiRegWinH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* rec = reinterpret_cast<QoTUiWinRec*>(arg);
  if (!rec) {
    err = QO_ERR_NULL_ARG;
    return data;
  }
  auto& reg = Shell().winRegistry;
  // Finds the insertion point that keeps the registry ordered by window value. With windows 10 and
  // 30 registered, 20 goes between them. A duplicate window is not rejected and lands in front of
  // the equal entry.
  auto at = std::lower_bound(
      reg.begin(), reg.end(), rec,
      [](const QoTUiWinRec* a, const QoTUiWinRec* b) { return a->window < b->window; });
  reg.insert(at, rec);
  return data;
}

QoWord UiUnRegWinH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  if (!g_shell) return data;
  // its Window-menu entry and open-window record go first
  QoUiUnregisterPanel(arg);
  auto& reg = g_shell->winRegistry;
  for (auto it = reg.begin(); it != reg.end(); ++it)
    if ((*it)->window == arg) {
      // The record is freed before erase, which only drops the pointer. The loop must stop after
      // this, because erase invalidates the iterator. At most one record is removed per call, even
      // if a window was registered twice.
      QoUiWinRecFree(*it);
      reg.erase(it);
      break;
    }
  return data;
}

QoWord AnswerZeroH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return 0;
}

QoWord WinInfoH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  if (!g_shell || !g_shell->winInfo) {
    err = 11002;
    return 0;
  }
  // the shell's own record: the core keeps and reuses it, and never frees it
  return reinterpret_cast<QoWord>(g_shell->winInfo);
}

// Drops the window records that belong to the object in arg or to one of its descendants, but only
// those named "CustomWindow". Records without a window are dropped as well, whoever they belong
// to.
QoWord UiDestroyWinIPCH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (!g_shell) return 0;
  auto& reg = g_shell->winRegistry;
  std::vector<QoTUiWinRec*> keep;
  for (QoTUiWinRec* r : reg) {
    QoErr e = 0;
    // The descendant test runs only when both values are nonzero, so an arg of 0 matches just the
    // records whose objData is 0 and does not query the core about a null object.
    const bool mine =
        r->objData == arg || (arg && r->objData && QoUtIsDescendant(r->objData, arg, e) == 1);
    if (mine && r->name && std::strcmp(r->name, "CustomWindow") == 0) {
      if (r->window && g_view) {
        // the window itself goes with the record
      }
      QoUiWinRecFree(r);
      continue;
    }
    if (!r->window) {
      QoUiWinRecFree(r);
      continue;
    }
    keep.push_back(r);
  }
  // The survivors replace the registry only after the loop, so the vector is not changed while it
  // is being walked. They keep their relative order, which preserves the sorting by window that
  // UiRegWinH needs for its search.
  reg = keep;
  return 0;
}

QoWord UiDisableBrwsrUpdateH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  Shell().browserUpdateDisabled = 1;
  return 0;
}
QoWord UiEnableBrwsrUpdateH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  Shell().browserUpdateDisabled = 0;
  return 0;
}

QoWord UiCreateNewObjH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  if (CPyxView* v = QoUiBrowserView()) v->OnNewButton(v->ScenarioButtonId());
  return 0;
}

// Expects arg to point to three string pointers. The first is required and is also used to look up
// the class name when the third is null. The array must have all three slots, since the third is
// read even when it is null.
QoWord UiAddLastLoadedH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<const char* const*>(arg);
  if (!a || !a[0]) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  QoErr e = 0;
  const char* cls = a[2] ? a[2] : QoUtGetClassName(a[0], e);
  QoUiLastLoadedAdd(a[0], a[1], cls);
  return 0;
}

QoWord SetUpdateGfxFlagH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (arg)
    if (CPyxView* v = QoUiBrowserView()) v->SetUpdateGfxAfterRemoval(*reinterpret_cast<int*>(arg));
  return 0;
}

// Expects three strings in arg: the first goes to the file dialog, and the second and third are
// the object and directory named in the text. A long text is cut to the 512-byte buffer. With
// nobody to ask, QoWnMsgConfirm returns Cancel and the file dialog is not opened.
QoWord InvalidLinkDirH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<const char* const*>(arg);
  if (!a) return 0;
  char line[512];
  std::snprintf(line, sizeof line, "Can't find object \"%s\" in linked directory \"%s\".",
                Str(a[1]).c_str(), Str(a[2]).c_str());
  if (QoWnMsgConfirm(QoUiMakeMsg({line, "Find link manually?"}, 3, 1)) == QO_UI_OK) {
    QoErr e = 0;
    QoTUiBrowserItem* item = QoUiBrowserCaretItem();
    QoUiOpenFileDialog(Str(a[0]).c_str(), "Insert Link", 1, item, item ? item->parent : nullptr, e);
  }
  return 0;
}

QoWord AppShutdownUifH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  QoErr e = 0;
  const QoWord win = g_shell ? reinterpret_cast<QoWord>(g_shell->winInfo) : 0;
  // RemoveGfx has to run before the shell is freed, because the window information passed to it
  // belongs to the shell and is released by QoUiShellFree.
  Exec(AppPath().c_str(), QO_BOTTOMUP, "RemoveGfx", win, nullptr, e);
  QoUiShellFree();
  return 0;
}

// ---- browser contents from the core
QoWord UiBrowsAddInstH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  CPyxView* v = QoUiBrowserView();
  if (!v || !arg) return 0;
  QoErr e = 0;
  QoWord parentData = QoUtGetParentData(arg, e);
  // If the parent's data cannot be read, a null parent is passed on. The browser update switch
  // decides only the last argument of QoUiAddTreeObject, so the object is still added while
  // updates are disabled.
  QoTUiBrowserItem* parent = e ? nullptr : v->FindItemByData(parentData);
  QoUiAddTreeObject(parent, arg, !Shell().browserUpdateDisabled);
  return 0;
}

QoWord UiBrowsAddInstListH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  CPyxView* v = QoUiBrowserView();
  auto* list = reinterpret_cast<QoTList*>(arg);
  if (!v || !list) return 0;
  QoTUiBrowserItem* last = nullptr;
  for (int32_t i = 0; i < list->count; ++i) {
    QoWord d = reinterpret_cast<QoWord>(list->entries[i]);
    last = nullptr;
    // Null entries and objects that already have an item are skipped, so sending the same list
    // twice does not add items again.
    if (!d || v->FindItemByData(d)) continue;
    QoErr e = 0;
    QoWord parentData = QoUtGetParentData(d, e);
    if (e) continue;
    // The parent's item is looked up afresh for each entry, so an object can go below one added
    // earlier in the same list. This works only if parents come before their children.
    last = QoUiAddTreeObject(v->FindItemByData(parentData), d, false);
  }
  if (last && !Shell().browserUpdateDisabled) v->Select(last);
  return 0;
}

QoWord UiBrowsRemInstListH(const char*, QoWord, QoWord arg, QoErr& err);

QoWord UiBrowsRemInstH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  CPyxView* v = QoUiBrowserView();
  if (!v || !arg) return 0;
  // RemoveSelected works on the browser's selection, so the selection is narrowed to this one
  // object first. Without the clearing, whatever the user had selected would be removed too. The
  // user's former selection is not restored.
  v->ClearSelection();
  v->AddToSelection(arg);
  v->RemoveSelected();
  return 0;
}

QoWord UiBrowsRemInstListH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  CPyxView* v = QoUiBrowserView();
  auto* list = reinterpret_cast<QoTList*>(arg);
  if (!v || !list) return 0;
  v->ClearSelection();
  for (int32_t i = 0; i < list->count; ++i)
    v->AddToSelection(reinterpret_cast<QoWord>(list->entries[i]));
  v->RemoveSelected();
  return 0;
}

// Adds to the current selection without clearing it, unlike the removal handlers.
// UiBrowsRemInstListPromptH depends on this: the sub-objects the user agreed to must join the
// objects already selected.
QoWord UiBrowsSelInstListH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  CPyxView* v = QoUiBrowserView();
  auto* list = reinterpret_cast<QoTList*>(arg);
  if (!v || !list) return 0;
  for (int32_t i = 0; i < list->count; ++i)
    v->AddToSelection(reinterpret_cast<QoWord>(list->entries[i]));
  return 0;
}

// Returns the object's path, or an empty string when the core fails to give one. Callers take the
// empty result as a sign to skip the object. The core's buffer is released here.
std::string PathOf(QoWord data) {
  QoErr e = 0;
  char* p = QoUtGetInstPath(data, e);
  std::string s = p && !e ? p : "";
  QoMMemFree(p, e);
  return s;
}

// Asks about each listed object that is not yet selected and adds the accepted ones to the
// selection. For A, B and C answered Yes, No and Yes, A and C are added. "No to all" ends the
// questions but keeps earlier acceptances. With nobody to ask, the first question is answered with
// the box's Cancel, so nothing is added and the caller gets the cancel code in err.
QoWord UiBrowsRemInstListPromptH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  CPyxView* v = QoUiBrowserView();
  auto* list = reinterpret_cast<QoTList*>(arg);
  if (!v || !list || list->count == 0) return 0;
  std::vector<QoWord> taken;
  int buttons = 7;
  bool yesToAll = false;
  for (int32_t i = 0; i < list->count; ++i) {
    QoWord d = reinterpret_cast<QoWord>(list->entries[i]);
    if (v->IsSelected(d)) continue;
    if (yesToAll) {
      taken.push_back(d);
      continue;
    }
    std::string p = PathOf(d);
    if (p.empty()) continue;
    int answer = QoWnMsgBox(0, QoUiMakeMsg({"Remove sub-object " + p + "?"}, 3, buttons));
    if (answer == QO_UI_YES || answer == QO_UI_YES_TO_ALL) {
      taken.push_back(d);
      // A Yes returns to button set 7 and a No switches to set 8, so the choices offered in the
      // next box follow the last answer. Both sets have the same unattended answer in
      // QoUiBoxSafeAnswer.
      buttons = 7;
      yesToAll = answer == QO_UI_YES_TO_ALL;
    } else if (answer == QO_UI_NO) {
      buttons = 8;
    } else if (answer == QO_UI_NO_TO_ALL) {
      break;
    } else {
      // Cancel ends the removal: nothing of it is removed, and the caller is told so
      err = QO_UI_BOX_CANCEL;
      return 0;
    }
  }
  if (taken.empty()) return 0;
  QoErr e = 0;
  // The entries are object handles owned by the core, so the list is created with the no-free
  // function. Deleting it after the call releases the list and leaves the objects alone.
  QoTList* out = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  for (QoWord d : taken) QoUtListAddEntry(reinterpret_cast<void*>(d), out, e);
  ExecFirst(path, QO_UPLOCAL, "UiBrowsSelInstList", reinterpret_cast<QoWord>(out), e);
  QoUtListDelete(out, e);
  return 0;
}

// Reads arg as an array of at least four words: a[0] is a browser item id or 0, a[1] the object,
// and a[3] a flag passed on to QoUiAddTreeObject. An object that already has an item is not added
// again.
QoWord UiAddObjectToOutlineH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  CPyxView* v = QoUiBrowserView();
  auto* a = reinterpret_cast<const QoWord*>(arg);
  if (!v || !a) return 0;
  QoTUiBrowserItem* parent = a[0] ? v->FindItemById(a[0]) : nullptr;
  if (!a[0]) {
    // the object goes below its parent's item when it has one, else under the root
    QoErr e = 0;
    QoWord pd = QoUtGetParentData(a[1], e);
    parent = e ? nullptr : v->FindItemByData(pd);
  }
  if (!v->FindItemByData(a[1])) QoUiAddTreeObject(parent, a[1], a[3] != 0);
  return 0;
}

QoWord BrowserSelectH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  CPyxView* v = QoUiBrowserView();
  const char* p = reinterpret_cast<const char*>(arg);
  if (!v || !p) return 0;
  std::string path = p;
  // Without a slash, rfind returns npos, and adding 1 wraps to 0, so the whole text becomes the
  // name. For "/A/B/C" the name is "C".
  std::string name = path.substr(path.rfind('/') + 1);
  // Blinking is switched off just for this selection made by the program and back on before
  // returning. An early return added between the two calls would leave it off.
  v->SetBlinkOnSelect(false);
  // depth first from the root: the first item of that name whose path matches
  std::vector<QoTUiBrowserItem*> stack{v->Root()};
  while (!stack.empty()) {
    QoTUiBrowserItem* it = stack.back();
    stack.pop_back();
    if (!it) continue;
    if (it->text == name && it->path == path) {
      v->Select(it);
      break;
    }
    // Children are pushed in reverse so that the first child is on top of the stack and is visited
    // next, which gives the same order as reading the tree from top to bottom.
    for (auto c = it->children.rbegin(); c != it->children.rend(); ++c) stack.push_back(*c);
  }
  v->SetBlinkOnSelect(true);
  return 0;
}

// Returns a new list of path strings that the caller must delete. It is created with QoMMemFree as
// its release function, which is why the entries are made by Dup. With nothing selected, it holds
// the shell's selectedPath instead, or stays empty if there is no shell.
QoWord GetBrowserSelectedH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  QoErr e = 0;
  QoTList* out = QoUtListCreate(QoMMemFree, nullptr, QO_LIST_APPEND, e);
  if (!out) return 0;
  const std::vector<QoWord> selection = QoUiGetBrowserSelection();
  if (!selection.empty()) {
    for (QoWord d : selection) QoUtListAddEntry(Dup(PathOf(d).c_str()), out, e);
  } else if (g_shell) {
    QoUtListAddEntry(Dup(g_shell->selectedPath), out, e);
  }
  return reinterpret_cast<QoWord>(out);
}

QoWord ContextMenuH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  if (CPyxView* v = QoUiBrowserView()) v->ContextMenu();
  return 0;
}

QoWord DefaultHelpH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>("_help");
}

QoWord DisplayHelpH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<const char* const*>(arg);
  QoUiDisplayHelp(a ? a[0] : nullptr, a ? a[1] : nullptr, a ? a[2] : nullptr, err);
  return data;
}

// The Application's graphics: the device, and the colour table from its colour names and
// the first colour file that opens.
QoWord AppInitGfxH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* win = reinterpret_cast<const QoTUiWinInfo*>(arg);
  QoUiInitAppColors(win ? win->instance : 0);
  return data;
}
QoWord AppSaveGfxH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return data;
}

// ---- the handlers of the other classes' tables
// The sub-objects of the selection: each selected object's "Loaded" answer (paths relative
// to the scenario root) looked up below the root.
QoWord UiSubObjsH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  CPyxView* v = QoUiBrowserView();
  if (!v) return 0;
  QoErr e = 0;
  auto* rootText = reinterpret_cast<char*>(ExecFirst(path, QO_UPLOCAL, "RootPath", 0, e));
  const std::string root = rootText && !e ? rootText : "";
  QoMMemFree(rootText, e);
  QoTList* out = nullptr;
  for (QoWord d : v->Selection()) {
    const std::string p = PathOf(d);
    if (p.empty()) continue;
    QoErr le = 0;
    if (QoUtHasHandler(p.c_str(), QO_LOCAL, "Loaded", le) != 1) continue;
    auto* loaded = reinterpret_cast<QoTList*>(ExecFirst(p.c_str(), QO_LOCAL, "Loaded", 0, le));
    if (le || !loaded) continue;
    for (int32_t i = 0; i < loaded->count; ++i) {
      auto* rel = static_cast<const char*>(loaded->entries[i]);
      if (!rel) continue;
      const std::string full = root + "/" + rel;
      QoErr fe = 0;
      const QoWord data = QoUtGetInstData(full.c_str(), fe);
      if (fe || !data) continue;
      if (!out) out = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
      QoUtListAddEntry(reinterpret_cast<void*>(data), out, e);
    }
    QoUtListDeleteShallow(loaded, le);
  }
  return reinterpret_cast<QoWord>(out);
}

// Is 1 only while UiRenameInstanceH is at work. Other code reads it through QoUiRenamingMark to
// recognise that the browser changes of that moment belong to a rename.
int g_renamingMark = 0;

// Renames an object for the core: out of the browser, renamed, back in.
QoWord UiRenameInstanceH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const char* name = reinterpret_cast<const char*>(arg);
  if (!path || !name) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  const std::string old = path;
  QoErr e = 0;
  g_renamingMark = 1;
  CPyxView* v = QoUiBrowserView();
  QoTUiBrowserItem* item = v ? v->FindItemByData(data) : nullptr;
  // The parent is taken before DeleteItem, since the item must not be read afterwards.
  QoTUiBrowserItem* parent = item ? item->parent : nullptr;
  if (item) v->DeleteItem(item);
  const std::string now = QoUiRenameObject(old.c_str(), name, err);
  // The object goes back under its former parent even when the rename failed. Otherwise a refused
  // name would leave an existing object without a browser item.
  if (v) QoUiAddTreeObject(parent, data, false);
  g_renamingMark = 0;
  // The returned pointer refers to this static string, so it stays valid only until the next
  // rename overwrites it, and the caller must not free it. On failure the handler returns 0
  // instead of the empty text.
  static std::string answer;
  answer = err ? "" : now;
  (void)e;
  return err ? 0 : reinterpret_cast<QoWord>(answer.c_str());
}

// The rows of the Application's user-interface table in their order; those whose pages or
// windows come with other parts of the shell answer nothing until they are built.
struct Row {
  const char* name;
  QoTHandlerFn handler;
  int32_t flag;
};
const Row kRows[] = {
    {"UiInitBasicSave Prefs", nullptr, 0},
    {"UiLayoutBasicSave Prefs", nullptr, 0},
    {"UiApplyBasicSave Prefs", nullptr, 0},
    {"UiFreeBasicSave Prefs", nullptr, 0},
    {"UiInitBasicRemote", nullptr, 0},
    {"UiLayoutBasicRemote", nullptr, 0},
    {"UiVerifyBasicRemote", nullptr, 0},
    {"UiApplyBasicRemote", nullptr, 0},
    {"UiFreeBasicRemote", nullptr, 0},
    {"UiInitBasicOnline", nullptr, 0},
    {"UiLayoutBasicOnline", nullptr, 0},
    {"UiApplyBasicOnline", nullptr, 0},
    {"UiFreeBasicOnline", nullptr, 0},
    {"UiInitBasicWizards", nullptr, 0},
    {"UiLayoutBasicWizards", nullptr, 0},
    {"UiApplyBasicWizards", nullptr, 0},
    {"UiFreeBasicWizards", nullptr, 0},
    {"UiHelpBasicSave Prefs", DefaultHelpH, 1},
    {"UiHelpBasicRemote", DefaultHelpH, 1},
    {"UiHelpBasicOnline", DefaultHelpH, 1},
    {"UiHelpBasicWizards", DefaultHelpH, 1},
    {"UiUpdatePnls", nullptr, 0},
    {"UiInitPrint Setup2D Map & Graphs", nullptr, 0},
    {"UiLayoutPrint Setup2D Map & Graphs", nullptr, 0},
    {"UiApplyPrint Setup2D Map & Graphs", nullptr, 0},
    {"UiFreePrint Setup2D Map & Graphs", nullptr, 0},
    {"UiHelpPrint Setup2D Map & Graphs", DefaultHelpH, 1},
    {"UiInitPrint SetupReports", nullptr, 0},
    {"UiLayoutPrint SetupReports", nullptr, 0},
    {"UiApplyPrint SetupReports", nullptr, 0},
    {"UiFreePrint SetupReports", nullptr, 0},
    {"UiHelpPrint SetupReports", DefaultHelpH, 1},
    {"UiDisplayDlg", nullptr, 0},
    {"UiDisableFileOpen", UiDisableFileOpenH, 0},
    {"UiInitClassInfo", UiInitClassInfo, 0},
    {"UiLLInit", UiLLInit, 0},
    {"UiGetLastLoaded", UiGetLastLoaded, 0},
    {"UiFreeSet Central Body", nullptr, 0},
    {"UiInitSet Central Body", nullptr, 0},
    {"UiLayoutSet Central Body", nullptr, 0},
    {"UiApplySet Central Body", nullptr, 0},
    {"AppContext", AppContextH, 0},
    {"UiRegWin", UiRegWinH, 0},
    {"UiUnRegWin", UiUnRegWinH, 0},
    {"UiHelpOverview", DefaultHelpH, 1},
    {"HELPFILE", DefaultHelpH, 1},
    {"SetBusy", nullptr, 0},
    {"SetNotBusy", nullptr, 0},
    {"SetWinInfo", AnswerZeroH, 0},
    {"WinInfo", WinInfoH, 0},
    {"UiApIcon", AnswerZeroH, 0},
    {"UiDestroyInstWins", AnswerZeroH, 0},
    {"UiDpyPropSheet", nullptr, 0},
    {"UiDpyToolDialog", nullptr, 0},
    {"UiBrowsAddInst", UiBrowsAddInstH, 0},
    {"UiBrowsAddInstList", UiBrowsAddInstListH, 0},
    {"UiBrowsRemInst", UiBrowsRemInstH, 0},
    {"UiBrowsRemInstList", UiBrowsRemInstListH, 0},
    {"UiBrowsSelInstList", UiBrowsSelInstListH, 0},
    {"UiBrowsRemInstListPrompt", UiBrowsRemInstListPromptH, 0},
    {"UiPanelMgrIPC", nullptr, 0},
    {"UiDestroyWinIPC", UiDestroyWinIPCH, 0},
    {"UiAddToPnlMngr", nullptr, 0},
    {"UiDisableBrwsrUpdate", UiDisableBrwsrUpdateH, 0},
    {"UiEnableBrwsrUpdate", UiEnableBrwsrUpdateH, 0},
    {"UiLayoutAbout Help", nullptr, 0},
    {"UiInitPctCmplt", nullptr, 0},
    {"UiRegDlg", nullptr, 0},
    {"UiCreateNewObj", UiCreateNewObjH, 0},
    {"UiHelp", DefaultHelpH, 1},
    {"UiSetRWDB2GridFilePath", UiSetRWDB2GridFilePath, 0},
    {"UiAddObjectToOutline", UiAddObjectToOutlineH, 0},
    {"UiAddLastLoaded", UiAddLastLoadedH, 0},
    {"UiInitStart Up", nullptr, 0},
    {"UiLayoutStart Up", nullptr, 0},
    {"UiApplyStart Up", nullptr, 0},
    {"UiFreeStart Up", nullptr, 0},
    {"UiDialogStart UpButtonMask", nullptr, 0},
    {"UpdateWindowsMenu", nullptr, 0},
    {"SetUpdateGfxFlag", SetUpdateGfxFlagH, 0},
};
// Adding or dropping a row stops the build until this count is changed too, so the table cannot
// alter its length unnoticed.
static_assert(std::size(kRows) == 80, "the Application's user-interface table has 80 rows");

// The Application's own table: five more of the shell's.
const QoTMethod kAppMore[] = {
    {"InvalidLinkDir", InvalidLinkDirH, 0},
    {"AppShutdownUif", AppShutdownUifH, 0},
    {"BrowserSelect", BrowserSelectH, 0},
    {"GetBrowserSelected", GetBrowserSelectedH, 0},
    {"ContextMenu", ContextMenuH, 0},
    {"DisplayHelp", DisplayHelpH, 0},
    {"InitGfx", AppInitGfxH, 0},
    {"SaveGfx", AppSaveGfxH, 0},
    {"UiUpdtBrwsrIcon", QoUiBrowserIconUpdate, 0},
};

}  // namespace

// Pairs each row's name with whether something answers it, either a handler in kRows or one that
// QoUiIsWindowHandler knows. The list is built once, on first use, and the same reference is
// returned afterwards.
const std::vector<std::pair<const char*, bool>>& QoUiAppTableRows() {
  static const std::vector<std::pair<const char*, bool>> rows = [] {
    std::vector<std::pair<const char*, bool>> r;
    for (const Row& row : kRows)
      r.emplace_back(row.name, row.handler != nullptr || QoUiIsWindowHandler(row.name));
    return r;
  }();
  return rows;
}

namespace {
// Whether the class's own table holds the message already (a second registration adds nothing).
bool ClassHas(const char* cls, const char* msg) {
  QoTClassDef* d = QoUtGetClassDef(cls);
  if (!d || !d->table.methods) return false;
  for (int32_t i = 0; i < d->table.methods->count; ++i) {
    auto* m = static_cast<const QoTMethodEntry*>(d->table.methods->entries[i]);
    if (m->name && strcasecmp(m->name, msg) == 0) return true;
  }
  return false;
}
}  // namespace

// Adds the shell's handlers to the class tables and installs the question callbacks. Most
// additions are guarded by a lookup, so a repeated call does not register those messages twice.
// Only the Application's own handlers and the window handlers report through err and end the
// function early. Later steps use local error codes, so a failure for one class does not stop the
// others.
void QoUiRegisterAppHandlers(QoErr& err) {
  err = 0;
  std::vector<QoTMethod> t;
  for (const Row& row : kRows) {
    // SetBusy and SetNotBusy stay the Application's own
    if (!row.handler || ClassHas("Application", row.name)) continue;
    t.push_back({row.name, row.handler, row.flag});
  }
  for (const QoTMethod& m : kAppMore)
    if (!ClassHas("Application", m.name)) t.push_back(m);
  if (!t.empty()) QoUtAddClassMethods("Application", t.data(), static_cast<int32_t>(t.size()), err);
  if (err) return;
  if (!ClassHas("Application", "UiDpyPropSheet")) QoUiRegisterWindowHandlers(err);
  if (err) return;
  // the Position page of facilities and targets
  {
    int32_t np = 0;
    const QoTMethod* pos = QoUiFaPosMethods(&np);
    for (const char* cls : {"Facility", "Target"}) {
      QoErr pe = 0;
      // The one message "UiInitBasicPosition" stands for the whole group of methods: if it is
      // present, the group is taken as registered. The class definition is tested as well, because
      // either class may be absent.
      if (QoUtGetClassDef(cls) && !ClassHas(cls, "UiInitBasicPosition"))
        QoUtAddClassMethods(cls, pos, np, pe);
    }
  }
  // the Description page joins the "Desc" extension of every class that carries it
  {
    int32_t nd = 0;
    const QoTMethod* desc = QoUiDescPageMethods(&nd);
    QoErr de = 0;
    int32_t nc = 0;
    const char** cls = QoUtGetClassDefNames(&nc, de);
    for (int32_t i = 0; i < nc; ++i) {
      QoErr he = 0;
      if (QoUtClassHasExt(cls[i], "Desc", he) != 1) continue;
      QoTClassDef* d = QoUtGetClassDef(cls[i]);
      // ClassHas looks only at a class's own table, whereas these methods sit in the table of the
      // "Desc" extension, so that table is searched here. Without the search, a second call would
      // add the page's methods again.
      bool have = false;
      if (d && d->exts)
        for (int32_t k = 0; k < d->exts->count && !have; ++k) {
          auto* x = static_cast<QoTClassExt*>(d->exts->entries[k]);
          if (!x->name || std::strcmp(x->name, "Desc") != 0 || !x->table.methods) continue;
          for (int32_t m = 0; m < x->table.methods->count; ++m)
            if (strcasecmp(static_cast<QoTMethodEntry*>(x->table.methods->entries[m])->name,
                           "UiInitBasicDescription") == 0)
              have = true;
        }
      if (!have) QoUtAddExtMethods({QO_HANDLE_CLASS, d}, "Desc", desc, nd, he);
    }
    QoMMemFree(cls, de);
  }
  // the report windows in the Report extension of every class, shown through the shell
  {
    QoErr re = 0;
    QoUiRpRegister(re);
    QoUiInstallWndHost(true);
    // the out-of-date criteria asked only of someone at the screen, never during a command
    QoScSetOldTleAsk([](const char* path, QoTRpSvcRequest* request) {
      CUiWindowFactory* f = QoUiWindowFactory();
      if (f && path && QoUiCanAskUser())
        f->OpenPageDialog(path, "PreOldTle", reinterpret_cast<QoWord>(request),
                          "Out Of Date Criteria");
    });
  }
  // the style pages' and report tools' questions
  QoUiRpSetAsk([](const std::vector<std::string>& lines) {
    // Button set 4 is answered No when nobody can be asked, so an unattended run takes these
    // questions as declined.
    return QoWnMsgBox(0, QoUiMakeMsg(lines, 3, 4)) == QO_UI_YES;
  });
  // the reference vehicle of RIC reports, chosen only by someone at the screen
  QoVeSetRicAsk([](const char* path, const std::vector<std::string>& vehicles) -> int32_t {
    CUiWindowFactory* f = QoUiWindowFactory();
    // Returns -1 when there is no path, no window factory or nobody to ask, before any work is
    // done for the dialog.
    if (!f || !path || !QoUiCanAskUser()) return -1;
    QoErr e = 0;
    char* root = reinterpret_cast<char*>(ExecFirst(path, QO_UP, "RootPath", 0, e));
    const std::string at = !e && root ? std::string(root) + "/" : std::string();
    if (root) QoMMemFree(root, e);
    std::vector<std::string> shown;
    shown.reserve(vehicles.size());
    // Shortens paths below the scenario root for display: with the root "/R", "/R/X/Y" is shown as
    // "X/Y". Paths outside it stay whole. The shown list keeps the order and length of vehicles,
    // so a position in one is the same position in the other.
    for (const std::string& v : vehicles)
      shown.push_back(!at.empty() && v.rfind(at, 0) == 0 ? v.substr(at.size()) : v);
    return f->ChooseItem("RIC Reference", "Reference vehicle for " + QoUiObjNameOf(path) + ":",
                         shown);
  });
  // the DIS pages' questions and refusals in the shell's boxes
  QoUiDisSetAsk([](const std::string& text, int32_t icon, int32_t buttons) {
    return QoWnMsgBox(0, QoUiMakeMsg({text}, icon, buttons));
  });
  // the close-approach pages' information boxes
  QoUiCaSetInfo(
      [](const std::vector<std::string>& lines) { QoWnMsgInfo(QoUiMakeMsg(lines, 1, 0)); });
  // and the object pages' (masks that cannot be read, ephemeris files missing)
  QoUiObjSetInfo(
      [](const std::vector<std::string>& lines) { QoWnMsgInfo(QoUiMakeMsg(lines, 1, 0)); });
  // the scenario's sub-object question, its maps' printing and property sheet, and the rename
  // of every class
  static const QoTMethod kScenarioUi[] = {{"UiSubObjs", UiSubObjsH, 0},
                                          {"PrintMap", QoUiQtPrintMapH, 0},
                                          {"UiDpyMapPropSheetFor", QoUiMapWinPropSheet, 0}};
  QoErr e = 0;
  // The methods are checked and added one at a time, so one that is already registered does not
  // keep the other two out.
  for (const QoTMethod& m : kScenarioUi)
    if (QoUtGetClassDef("Scenario") && !ClassHas("Scenario", m.name))
      QoUtAddClassMethods("Scenario", &m, 1, e);
  static const QoTMethod kMembersUi[] = {{"UiLoadSubObjs", QoUiLoadSubObjs, 0}};
  for (const char* cls : {"Chain", "Constellation"}) {
    QoErr ce = 0;
    if (QoUtGetClassDef(cls) && !ClassHas(cls, "UiLoadSubObjs"))
      QoUtAddClassMethods(cls, kMembersUi, 1, ce);
  }
  static const QoTMethod kRename[] = {{"UiRenameInstance", UiRenameInstanceH, 0}};
  int32_t n = 0;
  const char** names = QoUtGetClassDefNames(&n, e);
  for (int32_t i = 0; i < n; ++i) {
    QoErr he = 0;
    // The Application is left out of the rename, and classes that already answer the message keep
    // their own handler.
    if (std::strcmp(names[i], "Application") != 0 && !ClassHas(names[i], "UiRenameInstance"))
      QoUtAddClassMethods(names[i], kRename, 1, he);
  }
  QoMMemFree(names, e);
}

// Loads the members of a chain or constellation that are not loaded yet: each reference
// (class and name pairs below the scenario root) is walked down through what is loaded; the
// first object missing is loaded from "name" and its class's suffix, found in the argument's
// folder or the scenario's database folder. A member found in neither stays unloaded.
QoWord QoUiLoadSubObjs(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoErr e = 0;
  // A class without a "NotLoaded" handler has nothing to load here, so the function leaves quietly
  // with err at 0.
  if (QoUtHasHandler(path, QO_LOCAL, "NotLoaded", e) != 1) return 0;
  auto* refs = reinterpret_cast<QoTList*>(ExecFirst(path, QO_LOCAL, "NotLoaded", 0, e));
  if (e || !refs) return 0;
  QoTList* dirs = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
  // The argument's folder is entered before the database folder. An empty or null argument is
  // skipped, which leaves the database folder as the only candidate.
  if (const char* given = reinterpret_cast<const char*>(arg); given && *given)
    QoUtListAddEntry(QoUtFileNewText(given), dirs, e);
  QoErr de = 0;
  auto* db = reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, "Database", 0, de));
  if (db && *db && !de) QoUtListAddEntry(QoUtFileNewText(db), dirs, e);
  auto* rootText = reinterpret_cast<char*>(ExecFirst(path, QO_UPLOCAL, "RootPath", 0, e));
  const std::string root = rootText && !e ? rootText : "";
  QoMMemFree(rootText, e);
  CPyxView* v = QoUiBrowserView();
  for (int32_t i = 0; !root.empty() && i < refs->count; ++i) {
    auto* ref = static_cast<const char*>(refs->entries[i]);
    if (!ref) continue;
    std::vector<std::string> parts;
    // Splits the reference at the slashes. The loop runs up to and including the length, so a
    // trailing slash yields a final empty part. "A/B/C/D" gives four parts, or two class and name
    // pairs, while "A/B/" gives three and is rejected below as an odd count.
    for (size_t at = 0, next; at <= std::strlen(ref); at = next + 1) {
      next = std::string_view(ref).find('/', at);
      if (next == std::string_view::npos) next = std::strlen(ref);
      parts.emplace_back(ref + at, next - at);
    }
    if (parts.size() % 2) continue;
    std::string parent = root;
    for (size_t k = 0; k + 1 < parts.size(); k += 2) {
      const std::string& cls = parts[k];
      const std::string& name = parts[k + 1];
      if (cls.empty() || name.empty()) break;
      const std::string obj = parent + "/" + cls + "/" + name;
      QoErr le = 0;
      // An object that is already loaded only becomes the parent for the next pair. For "A/B/C/D"
      // with B loaded, the walk goes on to look for D in class C below B.
      if (QoUtGetInstData(obj.c_str(), le) && !le) {
        parent = obj;
        continue;
      }
      const std::string slot = parent + "/" + cls;
      QoErr se = 0;
      auto* sfx = reinterpret_cast<const char* const*>(
          ExecFirst(slot.c_str(), QO_LOCAL, "FILELOADSUFFIXES", 0, se));
      if (se || !sfx || !sfx[0]) break;
      const std::string file = name + sfx[0];
      const char* dir = QoUtFileFindInDirs(file.c_str(), dirs);
      if (!dir) break;
      const std::string full = std::string(dir) + "/" + file;
      QoErr pe = 0;
      QoTUiBrowserItem* under =
          v ? v->FindItemByData(QoUtGetInstData(parent.c_str(), pe)) : nullptr;
      std::string made;
      QoErr fe = 0;
      QoUiLoadObjectFile(name.c_str(), cls.c_str(), full.c_str(), dir, parent.c_str(), under, 0, 0,
                         0, 0, made, fe);
      // The walk ends after one load attempt, whether or not it succeeded, so a reference brings
      // in at most one object per call.
      break;
    }
  }
  QoUtListDelete(refs, e);
  QoUtListDelete(dirs, e);
  QoErr ge = 0;
  // The graphics are updated once after the whole list instead of after each object. Its error
  // goes to a local variable and does not reach the caller.
  ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, ge);
  return 0;
}

int QoUiRenamingMark() { return g_renamingMark; }

// ---- helpers
int QoUiBlinkCount() {
  if (g_blink < 0) {
    g_blink = 1;
    if (const char* v = std::getenv("PYX_GFX_BLINK")) {
      int n = 1;
      if (std::sscanf(v, "%d", &n) == 1) g_blink = n;
      if (g_blink > 10) g_blink = 10;
      if (g_blink < 0) g_blink = 0;
    }
  }
  return g_blink;
}
void QoUiBlinkResetForTest() { g_blink = -1; }

QoWord QoUiBlinkGfx(const char* path, QoErr& err) {
  err = 0;
  if (!path) {
    err = 11002;
    return 0;
  }
  QoErr e = 0;
  QoUtGetInstData(path, e);
  // A path that names no object ends the call with 0 and leaves err at 0, unlike a null path,
  // which sets it. Blinking is also skipped while the animation state is 1.
  if (e) return 0;
  if (QoUtAnimGetState() == 1) return 0;
  int count = QoUiBlinkCount();
  // The handler gets the address of a local variable, so it may use the count only during the call
  // and must not keep the pointer.
  return ExecFirst(path, QO_LOCAL, "BlinkGfx", reinterpret_cast<QoWord>(&count), e);
}

// Decides whether the start-up dialog is due and opens it if a window factory exists. It is not
// due once the browser holds two or more items. The result reports the decision, not the display:
// it is true even when there is no factory or the window could not be opened.
bool QoUiStartUpDialog(int mode) {
  CPyxView* v = QoUiBrowserView();
  if (v && v->ItemCount() >= 2) return false;
  QoErr e = 0;
  std::string dir =
      Str(reinterpret_cast<const char*>(ExecFirst(AppPath().c_str(), QO_LOCAL, "PyxDir", 0, e)));
  struct stat st {};
  // Only a regular file of this name counts. An empty directory text is ruled out first, since the
  // path would otherwise be looked up from the file system root.
  const bool attrs =
      !dir.empty() && ::stat((dir + "/PyxAttributes").c_str(), &st) == 0 && S_ISREG(st.st_mode);
  QoTPyxApp* a = QoPyxGetApp();
  const int atStart = a ? a->browser.showWizAtStartUp : 1;
  const int afterClose = a ? a->browser.showWizAtScClose : 1;
  const int override = a ? a->browser.wizardPageFlag : 0;
  bool show;
  if (mode == 1)
    show = !attrs && atStart;
  else if (mode == 0)
    show = (!attrs || override) && afterClose;
  else
    show = true;
  // the Application's "Start Up" tool dialog, where there are windows to show it in
  if (show && QoUiWindowFactory()) {
    QoErr oe = 0;
    QoUiOpenWindow(AppPath().c_str(), QO_WIN_TOOL, "Start Up", 0, 0, oe);
    if (oe)
      QoUtMsgPost(QO_MSG_ERROR, 1, 0, oe, nullptr, 0,
                  "The Start Up dialog of %s could not be shown (error %d)", AppPath().c_str(),
                  static_cast<int>(oe));
  }
  return show;
}

// Returns the joined path and creates the last directory if nothing of that name exists. If dir
// itself is not a directory, nothing is created and the joined path still comes back with err at
// 0, so success does not prove that the directory exists. Only a failed mkdir gives an empty
// result and an error.
std::string QoUiMakeSubDir(const std::string& dir, const std::string& name, QoErr& err) {
  err = 0;
  std::string joined = dir + "/" + name;
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::stat(joined.c_str(), &st) != 0) {
    if (::mkdir(joined.c_str(), 0777) != 0) {
      err = static_cast<QoErr>(errno);
      return "";
    }
  }
  return joined;
}

// ---- colours
void QoUiBrowserColors(const float rgb[3], uint32_t& background, uint32_t& text) {
  // Limits a component to 0 to 255 and drops the fraction, so 300 becomes 255 and -5 becomes 0.
  // Without the limit, a large value would spill into the neighbouring colour's bits when the
  // three are packed.
  auto c = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f)); };
  background = c(rgb[0]) << 16 | c(rgb[1]) << 8 | c(rgb[2]);
  // The text takes whichever of white and black stands out more from the background (the
  // contrast of relative luminances). Half the sum of the largest and smallest component
  // puts every pure colour at 0.5, the default blue among them, and gives black on blue.
  auto lin = [&](float v) {
    const double x = c(v) / 255.0;
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  const double l = 0.2126 * lin(rgb[0]) + 0.7152 * lin(rgb[1]) + 0.0722 * lin(rgb[2]);
  const double onWhite = 1.05 / (l + 0.05), onBlack = (l + 0.05) / 0.05;
  // For pure blue, l is 0.0722, so white reaches a contrast of about 8.6 and black about 2.4, and
  // the text is white. For a mid grey of 128, l is about 0.216, the figures are about 3.9 and 5.3,
  // and the text is black. A tie gives black.
  text = onWhite > onBlack ? 0xFFFFFFu : 0u;
}

// Windows are closed first, while their host, the shell record and the view still exist. The
// callbacks are then withdrawn and the shell freed. The view is only forgotten, not deleted,
// because it belongs to whoever set it.
void QoUiShellResetForTest() {
  QoUiCloseRequestedWindows();
  QoUiInstallWndHost(false);
  QoScSetOldTleAsk(nullptr);
  QoUiRpSetAsk(nullptr);
  QoVeSetRicAsk(nullptr);
  QoRptSetWindowEntries(nullptr, nullptr);
  QoUiRpReportResetForTest();
  QoUiShellFree();
  g_view = nullptr;
  g_blink = -1;
}

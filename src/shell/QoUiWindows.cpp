/*
 * Opens property sheets, tools, dialogs, maps and custom windows for objects, and keeps the list
 * of those that are open. Menu commands and Application messages meet in QoUiOpenWindow, which
 * picks the objects, forms the title, chooses between a new window, a numbered one and the one
 * already open, and has it made by the factory, the map opener or the object itself. A window made
 * here is announced with "UiRegWin", and its panel record links to that registration and to a
 * Window-menu entry until QoUiUnregisterPanel drops it. The factory must be set before sheets and
 * dialogs can open.
 */
#include "shell/QoUiWindows.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/QoPyx.h"
#include "app/QoUiMenu.h"
#include "app/QoUiRegistry.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "pages/QoUiPageFramework.h"
#include "pages/reports/QoUiRpTool.h"
#include "shell/QoUiBrowser.h"
#include "shell/QoUiWndHost.h"

namespace {

// Not owned here. While it is null the functions below make no sheet or dialog, and they answer 0
// or an error.
CUiWindowFactory* g_factory = nullptr;
QoTUiMapWindowOpenFn g_mapOpen = nullptr;
// The records are held by pointer so that their addresses stay the same when the vector grows;
// QoUiOpenWindow keeps plain pointers to them while it works.
std::vector<std::unique_ptr<QoTUiPanelRec>> g_panels;

std::string Str(const char* s) { return s ? s : ""; }
std::string ClassOf(const std::string& p) {
  QoErr e = 0;
  return Str(QoUtGetClassName(p.c_str(), e));
}
// Without a slash rfind answers npos, and npos + 1 is 0, so the whole text is the name.
std::string NameOf(const std::string& p) { return p.substr(p.rfind('/') + 1); }

// The copy comes from QoMMemAlloc because the window record owns its names. It is null when the
// allocation fails.
char* Dup(const std::string& s) {
  QoErr e = 0;
  auto* d = static_cast<char*>(QoMMemAlloc(s.size() + 1, 1, e));
  if (d) std::memcpy(d, s.c_str(), s.size() + 1);
  return d;
}

std::vector<std::string> Selected() {
  std::vector<std::string> out;
  QoErr e = 0;
  auto* l =
      reinterpret_cast<QoTList*>(ExecFirst(QO_APP_PATH, QO_LOCAL, "GetBrowserSelected", 0, e));
  if (!l) return out;
  // The texts are copied into strings, so the list can be deleted before the function answers.
  for (int32_t i = 0; i < l->count; ++i) out.push_back(static_cast<const char*>(l->entries[i]));
  QoUtListDelete(l, e);
  return out;
}

// Several objects: mixed classes become the root, one class its last object (by class).
void ByClassRule(std::vector<std::string>& objs, const std::string& target, bool& byClass) {
  // A single object, or none, is left as it is and byClass is not touched.
  if (objs.size() < 2) return;
  bool same = true;
  for (const auto& o : objs) same = same && ClassOf(o) == ClassOf(objs.front());
  // Three satellites become the last of them with byClass set, so the title starts with
  // "Satellite" and not with an object's name.
  if (same) {
    objs = {objs.back()};
    byClass = true;
    return;
  }
  QoErr e = 0;
  auto* root = reinterpret_cast<char*>(ExecFirst(target.c_str(), QO_UPLOCAL, "RootPath", 0, e));
  // If the root path cannot be had the list ends up empty, and QoUiOpenWindow then falls back to
  // its target.
  objs = root && !e ? std::vector<std::string>{root} : std::vector<std::string>{};
  QoMMemFree(root, e);
}

// The first free Window-menu identifier, at or above the first, below the class bar's.
uint32_t FreeMenuId() {
  for (uint32_t id = QO_UI_FIRST_WINDOW_ID; id < QO_UI_FIRST_CLASS_ID; ++id)
    if (std::none_of(g_panels.begin(), g_panels.end(),
                     [&](const auto& p) { return p->menuId == id; }))
      return id;
  // 0 means that every identifier is taken. It doubles as the mark of a panel without a menu
  // entry, which the menu functions test for.
  return 0;
}

void AddMenuEntry(QoTUiPanelRec& p) {
  // The identifier is looked for before the record joins g_panels. It stays reserved for this
  // panel even when there is no browser or Window popup to show it in.
  p.menuId = FreeMenuId();
  CPyxView* v = QoUiBrowserView();
  if (p.menuId && v && v->Menus() && v->BarPopup("Window"))
    v->Menus()->AppendItem(v->BarPopup("Window"), p.menuId, p.title, 0, false);
}

void RemoveMenuEntry(QoTUiPanelRec& p) {
  CPyxView* v = QoUiBrowserView();
  if (p.menuId && v && v->Menus() && v->BarPopup("Window"))
    v->Menus()->RemoveItem(v->BarPopup("Window"), p.menuId);
  // Cleared even when no menu item was removed, so that FreeMenuId can give the identifier out
  // again.
  p.menuId = 0;
}

// Makes the registration record and sends it up from the object with "UiRegWin". Callers keep the
// answer only as a link: QoUiUnregisterPanel hands it back instead of freeing it. Null means that
// the record could not be allocated.
QoTUiWinRec* Register(const std::string& name, QoWord objData, QoWord window, int32_t count,
                      int32_t kind, const std::string& objPath) {
  QoErr e = 0;
  auto* r = static_cast<QoTUiWinRec*>(QoMMemAlloc(1, sizeof(QoTUiWinRec), e));
  if (!r) return nullptr;
  r->name = Dup(name);
  r->objData = objData;
  r->window = window;
  r->count = count;
  r->kind = kind;
  ExecFirst(objPath.c_str(), QO_UPLOCAL, "UiRegWin", reinterpret_cast<QoWord>(r), e);
  return r;
}

}  // namespace

void QoUiSetWindowFactory(CUiWindowFactory* f) { g_factory = f; }
void QoUiSetMapWindowOpener(QoTUiMapWindowOpenFn fn) { g_mapOpen = fn; }
CUiWindowFactory* QoUiWindowFactory() { return g_factory; }
const std::vector<std::unique_ptr<QoTUiPanelRec>>& QoUiOpenWindows() { return g_panels; }

// For an object named Sat1 the name "Basic" gives "Sat1-Basic", or "Satellite-Basic" by class. A
// name such as "2D Map View" is already a full title and is kept unprefixed. These titles also
// serve as the key by which QoUiOpenWindow finds an equal window.
std::string QoUiWindowTitle(const std::string& path, const std::string& name, bool byClass) {
  if (name.empty()) return "";
  if ((name.find("PYX/EBO") != std::string::npos || name.find("2D Map") != std::string::npos) &&
      name.find("View") != std::string::npos)
    return name;
  return (byClass ? ClassOf(path) : NameOf(path)) + "-" + name;
}

// Asks the object first and then walks the method tables of its class's extensions. The names
// there are compared without regard to case. The handler is only looked for, not run.
bool QoUiObjectAnswers(const std::string& path, const std::string& msg) {
  QoErr e = 0;
  if (QoUtHasHandler(path.c_str(), QO_LOCAL, msg.c_str(), e) == 1) return true;
  const QoTClassDef* d = QoUtGetClassDef(ClassOf(path).c_str());
  for (int32_t k = 0; d && d->exts && k < d->exts->count; ++k) {
    auto* x = static_cast<const QoTClassExt*>(d->exts->entries[k]);
    // An empty extension entry or one without a method table is passed over instead of ending the
    // search.
    for (int32_t m = 0; x && x->table.methods && m < x->table.methods->count; ++m)
      if (strcasecmp(static_cast<const QoTMethodEntry*>(x->table.methods->entries[m])->name,
                     msg.c_str()) == 0)
        return true;
  }
  return false;
}

namespace {
// The pages of a window of the object: its class's sheet of that name, else its page of that
// name.
std::vector<QoTUiPageDesc> WindowPages(const std::string& path, const std::string& name) {
  std::vector<QoTUiPageDesc> pages;
  QoErr e = 0;
  const std::string cls = ClassOf(path);
  QoTList* tabs = cls.empty() ? nullptr : QoUiGetSheetTabs(cls.c_str(), e);
  for (int32_t i = 0; tabs && i < tabs->count; ++i) {
    const auto* t = static_cast<const QoTUiSheetTab*>(tabs->entries[i]);
    if (strcasecmp(name.c_str(), t->name) != 0) continue;
    // The page array has no count; an entry without a name ends it.
    for (const QoTUiPage* p = t->pages; p && p->name; ++p)
      pages.push_back({t->name, p->name, static_cast<int32_t>(p->shell[0]), p->shell[1]});
    break;
  }
  // Only the list itself is deleted; the tabs in it are not this function's to free.
  QoUtListDeleteShallow(tabs, e);
  // The result is therefore never empty. A window that is no sheet of the class counts as one
  // standalone page of the same name, which lets the callers treat sheets and tools alike.
  if (pages.empty()) pages.push_back({"", name, QO_UI_PAGE_STANDALONE, 0});
  return pages;
}
}  // namespace

// One page that answers its "Apply" message is enough for the whole window.
bool QoUiToolApplies(const std::string& path, const std::string& name) {
  for (const QoTUiPageDesc& d : WindowPages(path, name))
    if (QoUiObjectAnswers(path, QoUiPageMessage("Apply", d))) return true;
  return false;
}

// A page counts as built when something answers its "Layout" message; QoUiDeadEndTip relies on
// this.
bool QoUiPageBuilt(const std::string& path, const QoTUiPageDesc& page) {
  return QoUiObjectAnswers(path, QoUiPageMessage("Layout", page));
}

namespace {
// What sets what the windows not built would, for their greyed menu items.
const std::pair<const char*, const char*> kInstead[] = {
    {"Orbit Wizard",
     "set the orbit on the Basic sheet's Orbit page, or with SETSTATECLASSICAL or SETSTATECART"},
    {"Walker", "make the constellation with the WALKER command"},
    {"Lifetime", "compute it with the LIFETIME command (SETLIFETIME sets its inputs)"},
    {"Lighting", "the Lighting Times and Eclipse report styles give the vehicle's lighting"},
    {"Swath", "set a sensor's swath on the sensor's Swath tool, or with the SWATH command"},
    {"Create Data File", "write the vehicle's states with REPORT ... EXPORT and a position style"},
    {"Graphics", "set its colour, marker, label and display with SETCOLOR, MARKER, LABEL and SHOW"},
    {"Constraints", "set its constraints with SETCONSTRAINT"},
};
}  // namespace

// An empty answer means that the window leads somewhere. For a Satellite and "Walker" with no page
// built, the tip reads "The Satellite's Walker pages are not built in this version: make the
// constellation with the WALKER command".
std::string QoUiDeadEndTip(const std::string& path, const std::string& name) {
  if (path.empty() || name.empty()) return "";
  // The count has three cases: 0 gives the tip about adding a style, above 0 gives no tip, and a
  // negative count goes on to the check of the pages.
  const int32_t styles = QoUiRpToolStyleCount(path.c_str(), name);
  if (styles == 0) {
    const bool graph = strcasestr(name.c_str(), "Graph") || strcasestr(name.c_str(), "Strip Chart");
    return "There are no " + std::string(graph ? "graph" : "report") + " styles for the " +
           ClassOf(path) + " class: add a style file (" + (graph ? ".rsg" : ".rst") +
           ") to the PyxData/Styles/" + ClassOf(path) + " folder, or use a style of another object";
  }
  if (styles > 0) return "";
  // A single built page is enough for the window to be worth opening.
  for (const QoTUiPageDesc& d : WindowPages(path, name))
    if (QoUiPageBuilt(path, d)) return "";
  const std::string cls = ClassOf(path);
  std::string instead = "it is not built in this version";
  for (const auto& [window, text] : kInstead)
    if (strcasecmp(window, name.c_str()) == 0) instead = text;
  return "The " + cls + "'s " + name + " pages are not built in this version: " + instead;
}

int32_t QoUiDialogButtons(const std::string& path, const std::string& name) {
  QoErr e = 0;
  const std::string msg = "UiDialog" + name + "ButtonMask";
  // a tool that names no buttons of its own has the shared tool mask when it applies (OK and
  // Cancel, as "UiDialogPrintMapsButtonMask" answers), else Cancel alone: a tool with an apply
  // always has a button that runs it
  const int32_t none = QoUiToolApplies(path, name) ? 5 : 4;
  if (!QoUiObjectAnswers(path, msg)) return none;
  const QoWord m = ExecFirst(path.c_str(), QO_LOCAL, msg.c_str(), 0, e);
  // Only the low four bits are button bits. "UiDialogAccessButtonMask" answers 12, which passes
  // unchanged; a handler that fails gives the default instead of a half-made mask.
  return e ? none : static_cast<int32_t>(m) & 15;
}

// The returned word is the window for a map and 0 for the other kinds, so callers must judge
// success by err. The request is read as a different type for each kind: a sheet request, a dialog
// argument, a window request or an array of words. Kind and request therefore have to match.
QoWord QoUiOpenWindow(const char* targetPath, int32_t kind, const char* nameText, QoWord parent,
                      QoWord request, QoErr& err) {
  err = 0;
  const std::string target = Str(targetPath);
  const std::string name = Str(nameText);
  QoErr e = 0;
  const QoWord targetData = target.empty() ? 0 : QoUtGetInstData(target.c_str(), e);
  // 2: the objects the window is for
  std::vector<std::string> objs;
  bool byClass = false;
  auto* sheetReq = reinterpret_cast<const QoTUiSheetRequest*>(request);
  if ((kind == QO_WIN_SHEET || kind == QO_WIN_MAP_SHEET) && !request) {
    // A sheet opened without a request is for everything selected in the browser, and ByClassRule
    // is not applied to it.
    objs = Selected();
  } else if (kind == QO_WIN_TOOL || kind == QO_WIN_BUILT_DIALOG) {
    objs = Selected();
    // A tool looks at the selection only when at least two objects are selected. With one selected
    // the list is emptied, and the target is used below.
    if (objs.size() < 2) objs.clear();
    ByClassRule(objs, target, byClass);
  } else if ((kind == QO_WIN_SHEET || kind == QO_WIN_MAP_SHEET) && sheetReq) {
    // A single path in the request wins over its list of paths.
    if (sheetReq->path) {
      objs = {sheetReq->path};
    } else if (sheetReq->paths) {
      for (int32_t i = 0; i < sheetReq->paths->count; ++i)
        objs.push_back(static_cast<const char*>(sheetReq->paths->entries[i]));
      ByClassRule(objs, target, byClass);
    }
  }
  // The target stands in whenever neither the selection nor the request named an object.
  if (objs.empty() && !target.empty()) objs = {target};
  // 4: an equal window already open
  QoTUiPanelRec* equal = nullptr;
  std::string title;
  if ((kind == QO_WIN_BUILT_DIALOG || kind == QO_WIN_CUSTOM) && objs.empty()) {
    title = name;
  } else {
    // Leaving the loop at a match keeps the title that matched; without a match the last object's
    // title remains. Both the target's data and the title must agree, so windows of the same title
    // for different targets stay apart.
    for (const auto& o : objs) {
      title = kind == QO_WIN_BUILT_DIALOG ? name : QoUiWindowTitle(o, name, byClass);
      for (auto& p : g_panels)
        if (p->target == targetData && p->title == title) equal = p.get();
      if (equal) break;
    }
  }
  // 5: new, numbered, or the one open brought forward
  int oneOnly = 0;
  // An object can insist on a single window of a sheet: for "Basic" it answers
  // "UiOnlyAllowOnePnlBasic" with a value other than 0. A failing handler counts as no such wish.
  if ((kind == QO_WIN_SHEET || kind == QO_WIN_MAP_SHEET) && !name.empty() && !target.empty()) {
    const std::string msg = "UiOnlyAllowOnePnl" + name;
    QoErr oe = 0;
    if (QoUtHasHandler(target.c_str(), QO_LOCAL, msg.c_str(), oe) == 1) {
      oneOnly = static_cast<int>(ExecFirst(target.c_str(), QO_LOCAL, msg.c_str(), 0, oe));
      if (oe) oneOnly = 0;
    }
  }
  QoTPyxApp* app = QoPyxGetApp();
  const bool reuse = app && app->browser.oneWinPerInst;
  std::unique_ptr<QoTUiPanelRec> rec;
  QoTUiPanelRec* forward = nullptr;
  // Maps, custom windows and existing windows get a new record even when the user wants one window
  // per object. The one-only mark cannot stop them, because it is asked for sheets alone.
  if ((!reuse || kind == QO_WIN_MAP || kind == QO_WIN_CUSTOM || kind == QO_WIN_EXISTING) &&
      !oneOnly) {
    rec = std::make_unique<QoTUiPanelRec>();
    if (!equal) {
      rec->title = title;
      rec->instances = std::make_shared<int>(1);
      rec->number = std::make_shared<int>(1);
    } else {
      // Equal windows share both counters. With "Sat1-Basic" open the next becomes "Sat1-Basic 2"
      // and the one after it "Sat1-Basic 3". Closing a window lowers only the instances, so a
      // number is not given out twice while the counters live.
      rec->instances = equal->instances;
      rec->number = equal->number;
      ++*rec->instances;
      ++*rec->number;
      rec->title = title + " " + std::to_string(*rec->number);
    }
  } else if (!equal) {
    // One window per object is wanted but none is open yet, so this one starts the counters.
    rec = std::make_unique<QoTUiPanelRec>();
    rec->title = title;
    rec->instances = std::make_shared<int>(1);
    rec->number = std::make_shared<int>(1);
  } else {
    // No record is made here, so the building below is skipped and the open window is raised at
    // the end.
    forward = equal;
  }
  QoWord answer = 0;
  const bool modal = kind == QO_WIN_MODAL_SHEET;
  bool shownElsewhere = false;  // the Application's own tool, or a modal dialog that has run
  if (rec && (!objs.empty() || kind == QO_WIN_CUSTOM)) {
    rec->target = targetData;
    rec->kind = kind;
    rec->request = request;
    QoWord window = 0;
    const std::string first = objs.empty() ? target : objs.front();
    switch (kind) {
      case QO_WIN_SHEET:
      case QO_WIN_MAP_SHEET:
      case QO_WIN_MODAL_SHEET: {
        QoErr se = 0;
        // The sheet's error goes to a variable of its own, since 0 has two meanings: with no error
        // a modal sheet has run and closed, with an error nothing was shown. Only a map sheet
        // passes its parent on.
        window = QoUiShowPropSheetByName(objs, name, rec.get(), modal,
                                         kind == QO_WIN_MAP_SHEET ? parent : 0, se);
        // a modal sheet has run and gone when it answers
        shownElsewhere = modal && !window && !se;
        break;
      }
      case QO_WIN_TOOL:
      case QO_WIN_TOOL2:
      case QO_WIN_TOOL_LIST:
        // The function resets err and reports through shownElsewhere that the Application showed
        // the tool itself, which must not count as a failure though no window comes back.
        window = QoUiShowToolDialog(objs, name, parent, rec.get(), shownElsewhere, err);
        break;
      case QO_WIN_DIALOG: {
        // a dialog of the named page with the buttons its object asks for
        QoTUiSubDialog d;
        d.page = name;
        d.objData = QoUtGetInstData(first.c_str(), e);
        d.title = rec->title;
        d.modal = 0;
        d.buttons = QoUiDialogButtons(first, name);
        const QoTUiDialogArg a{&d, 0};
        window = QoUiRegisterDialog(&a, rec.get(), parent);
        break;
      }
      case QO_WIN_BUILT_DIALOG: {
        window =
            QoUiRegisterDialog(reinterpret_cast<const QoTUiDialogArg*>(request), rec.get(), parent);
        // a modal dialog has run: nothing to list
        if (window == static_cast<QoWord>(-1)) {
          // The mark -1 is turned into 0 here; left as it is, it would pass for a window below and
          // get a menu entry.
          window = 0;
          shownElsewhere = true;
        }
        break;
      }
      case QO_WIN_CUSTOM: {
        // a window the object makes itself from the request (the panel manager's)
        auto* wr = reinterpret_cast<QoTUiWinRequest*>(request);
        // Set when the object refused and has told the user itself, so that no second error box
        // follows.
        bool declined = false;
        if (wr && !first.empty())
          window = reinterpret_cast<QoWord>(QoUiOpenCustomWindow(first.c_str(), wr, &declined));
        if (window) {
          // The title in the request is read only after the object has made its window, and it
          // replaces the one worked out above.
          if (!wr->title.empty()) rec->title = wr->title;
          rec->link = Register(wr->type, QoUtGetInstData(first.c_str(), e), window, 0, 0, first);
        } else if (declined) {
          shownElsewhere = true;  // its own box has said why
        } else if (g_factory) {
          const std::string what = wr ? wr->type : name;
          g_factory->ShowError(what.empty() ? name : what,
                               "The window " + what + " could not be made for this object.", first);
        }
        break;
      }
      case QO_WIN_MAP:
        // Without an opener the window stays 0 and the call ends in the error below.
        if (g_mapOpen) window = g_mapOpen(first, request);
        if (window)
          rec->link = Register("MapWindow", QoUtGetInstData(first.c_str(), e), window, 0,
                               QO_WIN_MAP, first);
        break;
      case QO_WIN_EXISTING: {
        auto* a = reinterpret_cast<const QoWord*>(request);
        // The third word is the record of a window that is registered already, so it is linked and
        // not registered a second time. UiAddToPnlMngrH passes its words in this layout.
        rec->link = a ? reinterpret_cast<QoTUiWinRec*>(a[2]) : nullptr;
        window = rec->link ? rec->link->window : 0;
        break;
      }
      default:
        // map windows and the panel manager's custom windows come with their windows
        err = static_cast<QoErr>(-1);
        break;
    }
    if (window && !err && modal) {
      // a modal sheet has ended when it answers: nothing to list
      if (equal) {
        // Both counters were raised when the title was numbered. Taking that back, say from 2 to
        // 1, lets the next window have the same number.
        --*equal->instances;
        --*equal->number;
      }
    } else if (window && !err) {
      // The entry is added before the move, since rec is empty after it. From push_back on,
      // g_panels owns the record.
      AddMenuEntry(*rec);
      if (kind == QO_WIN_MAP) answer = window;
      g_panels.push_back(std::move(rec));
    } else {
      // not made: the record goes again, and an equal window's counters are given back
      if (equal) {
        --*equal->instances;
        --*equal->number;
      }
      // An error is set only when none is set yet and nothing was shown in another way.
      if (!err && !shownElsewhere) err = static_cast<QoErr>(-1);
      // A custom request was handed over by the sender, so it is freed here when no window came of
      // it, after a refusal too. When a window was made this function leaves the request alone.
      if (kind == QO_WIN_CUSTOM) QoUiWinRequestFree(reinterpret_cast<QoTUiWinRequest*>(request));
    }
  }
  // A panel without a link has no window to raise yet.
  if (forward && !modal && g_factory && forward->link) g_factory->Raise(forward->link->window);
  return answer;
}

// Fills the sheet's arguments from the request in the panel record, with defaults for what it
// leaves out, and registers the window under the first object only.
QoWord QoUiShowPropSheetByName(const std::vector<std::string>& objects, const std::string& tabName,
                               QoTUiPanelRec* rec, bool modal, QoWord parent, QoErr& err) {
  err = 0;
  if (objects.empty() || !g_factory) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  const std::string& first = objects.front();
  auto* req = rec ? reinterpret_cast<const QoTUiSheetRequest*>(rec->request) : nullptr;
  QoTUiPropSheetArgs a;
  a.first = first;
  a.objects = objects;
  a.className = req && req->className ? req->className : ClassOf(first);
  a.tab = req && req->tab ? req->tab : tabName;
  a.activePage = req && req->activePage ? req->activePage : "";
  // With no title in the request, one object gives "Sat1 - Basic Properties" and several give
  // "Sat1, ... - Basic Properties".
  a.title = req && req->title     ? req->title
            : objects.size() == 1 ? NameOf(first) + " - " + a.tab + " Properties"
                                  : NameOf(first) + ", ... - " + a.tab + " Properties";
  a.word = req ? req->word : 0;
  a.record = rec;
  a.noRequest = req == nullptr;
  a.modal = modal;
  a.parent = parent;
  const QoWord window = g_factory->ShowPropSheet(a);
  if (!window) {
    // A modal sheet that answers 0 has simply ended; for any other sheet 0 means that it was not
    // made.
    if (!modal) err = static_cast<QoErr>(-1);
    return 0;
  }
  QoErr e = 0;
  QoTUiWinRec* link =
      Register(a.tab, QoUtGetInstData(first.c_str(), e), window, 1, QO_WIN_SHEET, first);
  // The link ties the panel to its window; without it the panel can be neither raised nor
  // unregistered.
  if (rec) rec->link = link;
  return window;
}

// A tool called "X" belongs to the Application when that answers "UiToolX"; otherwise the factory
// opens it with the buttons from QoUiDialogButtons. In the first case the answer is 0 with shown
// set, so the caller has to look at both.
QoWord QoUiShowToolDialog(const std::vector<std::string>& objects, const std::string& name,
                          QoWord parent, QoTUiPanelRec* rec, bool& shown, QoErr& err) {
  err = 0;
  shown = false;
  const std::string first = objects.empty() ? "" : objects.front();
  // the Application's own tools show themselves
  const std::string own = "UiTool" + name;
  QoErr e = 0;
  if (QoUtHasHandler(QO_APP_PATH, QO_LOCAL, own.c_str(), e) == 1) {
    // The handler gets the first object's path as a pointer that is valid only during the call.
    ExecFirst(QO_APP_PATH, QO_LOCAL, own.c_str(), reinterpret_cast<QoWord>(first.c_str()), err);
    shown = err == 0;
    return 0;
  }
  if (!g_factory || first.empty()) return 0;
  const QoWord window = g_factory->OpenTool(objects, name, QoUiDialogButtons(first, name), parent);
  if (window && rec)
    rec->link = Register(name, QoUtGetInstData(first.c_str(), e), window, 0, 0, first);
  return window;
}

namespace {
std::string PathOf(QoWord objData) {
  if (!objData) return "";
  QoErr e = 0;
  char* p = QoUtGetInstPath(objData, e);
  // The path is copied first because the text from QoUtGetInstPath is freed below. An error gives
  // an empty path.
  std::string out = p && !e ? p : "";
  QoMMemFree(p, e);
  return out;
}
}  // namespace

QoWord QoUiShowDialog(QoWord owner, const QoTUiSubDialog* dialog, QoWord argument) {
  if (!dialog || !g_factory) return 0;
  // A copy is changed, so the caller's dialog record keeps its own modal mark and argument.
  QoTUiSubDialog d = *dialog;
  d.modal = 1;
  if (argument) d.argument = argument;
  // A dialog without an object belongs to the Application.
  const std::string path = d.objData ? PathOf(d.objData) : std::string(QO_APP_PATH);
  g_factory->ShowDialog(path, d, owner);
  return 0;
}

// There are three answers: the window, 0 when nothing was opened, and -1 when a modal dialog has
// already run. Only a window that stays open is registered and linked.
QoWord QoUiRegisterDialog(const QoTUiDialogArg* arg, QoTUiPanelRec* rec, QoWord parent) {
  if (!arg || !arg->dialog || !g_factory) return 0;
  QoTUiSubDialog d = *arg->dialog;
  if (arg->argument) d.argument = arg->argument;
  const std::string path = d.objData ? PathOf(d.objData) : std::string(QO_APP_PATH);
  if (path.empty()) return 0;
  const QoWord window = g_factory->ShowDialog(path, d, parent);
  // This must come before the test for a window, because the factory's answer is not looked at for
  // a modal dialog.
  if (d.modal == 1) return static_cast<QoWord>(-1);
  if (!window) return 0;
  QoTUiWinRec* r = Register(d.page, d.objData, window, 0, 0, path);
  if (rec) rec->link = r;
  return window;
}

void QoUiShowSubPage(const std::string& path, const QoTUiButton& b, QoWord owner) {
  if (path.empty() || b.page.empty() || !g_factory) return;
  QoErr e = 0;
  ExecFirst(path.c_str(), QO_UPLOCAL, "SetBusy", 0, e);
  QoTUiSubDialog d;
  d.page = b.page;
  d.argument = b.argument;
  d.objData = QoUtGetInstData(path.c_str(), e);
  d.title = b.title.empty() ? b.page : b.title;
  // The dialog is modal, so the busy mark set above holds until ShowDialog returns.
  d.modal = 1;
  g_factory->ShowDialog(path, d, owner);
  // The error is cleared so that a failure above is not carried into the call that takes the busy
  // mark off.
  e = 0;
  ExecFirst(path.c_str(), QO_UPLOCAL, "SetNotBusy", 0, e);
}

// Drops the panel of a closed window with its menu entry. The registration record is not freed but
// handed back to the caller; null means that no panel holds the window.
QoTUiWinRec* QoUiUnregisterPanel(QoWord window) {
  for (auto it = g_panels.begin(); it != g_panels.end(); ++it) {
    QoTUiPanelRec& p = **it;
    if (!p.link || p.link->window != window) continue;
    RemoveMenuEntry(p);
    // The link is read before the erase, which destroys the panel. The return must follow at once,
    // since the iterator is no longer valid then.
    QoTUiWinRec* link = p.link;
    // the counters are shared: they go with the last record that holds them
    if (p.instances && *p.instances > 1) --*p.instances;
    g_panels.erase(it);
    return link;
  }
  return nullptr;
}

void QoUiActivateWindowItem(uint32_t id) {
  for (auto& p : g_panels)
    if (p->menuId == id && p->link && g_factory) g_factory->Raise(p->link->window);
}

void QoUiOpenDefaultSheet() {
  QoTUiShell* s = QoUiShellGet();
  if (!s) return;
  QoErr e = 0;
  // The presence of both handlers decides, not what they would answer; for such an object no sheet
  // opens.
  if (QoUtHasHandler(s->selectedPath, QO_UPLOCAL, "IsCST", e) == 1 &&
      QoUtHasHandler(s->selectedPath, QO_LOCAL, "IsSatellite", e) == 1)
    return;
  QoTPyxApp* a = QoPyxGetApp();
  // The user's chosen page is copied into a string, and "Basic" stands in when none is set.
  const std::string tab = a && a->browser.dblClickPage ? a->browser.dblClickPage : "Basic";
  ExecFirst(s->selectedPath, QO_UPLOCAL, "SetBusy", 0, e);
  QoUiOpenWindow(s->selectedPath, QO_WIN_SHEET, tab.c_str(), 0, 0, e);
  ExecFirst(s->selectedPath, QO_UPLOCAL, "SetNotBusy", 0, e);
}

// ---- handlers
namespace {

QoWord UiDpyPropSheetH(const char* path, QoWord, QoWord arg, QoErr& err) {
  auto* r = reinterpret_cast<const QoTUiSheetRequest*>(arg);
  // The request's title serves as the window name here. The whole request goes along too, so its
  // tab and page are still read when the sheet is made.
  QoUiOpenWindow(path, QO_WIN_SHEET, r ? r->title : nullptr, 0, arg, err);
  return 0;
}
QoWord UiDpyMapPropSheetH(const char* path, QoWord, QoWord arg, QoErr& err) {
  auto* r = reinterpret_cast<const QoTUiSheetRequest*>(arg);
  QoUiOpenWindow(path, QO_WIN_MAP_SHEET, r ? r->title : nullptr, r ? r->parentWindow : 0, arg, err);
  return 0;
}
// {object path, parent window, tool name, word, name override}
QoWord UiDpyToolDialogH(const char*, QoWord, QoWord arg, QoErr& err) {
  auto* a = reinterpret_cast<const QoWord*>(arg);
  err = 0;
  if (!a) return 0;
  const char* name =
      a[4] ? reinterpret_cast<const char*>(a[4]) : reinterpret_cast<const char*>(a[2]);
  QoErr e = 0;
  // The error stays in a variable of its own, so the sender is not told when the tool could not be
  // opened.
  QoUiOpenWindow(reinterpret_cast<const char*>(a[0]), QO_WIN_TOOL_LIST, name, a[1], arg, e);
  return 0;
}
// {target path, kind, name, parent window, request}
QoWord UiDisplayDlgH(const char*, QoWord, QoWord arg, QoErr& err) {
  auto* a = reinterpret_cast<const QoWord*>(arg);
  err = 0;
  if (!a) return 0;
  // Here both the error and the answer go back to the sender, who so gets the window word of a
  // map.
  return QoUiOpenWindow(reinterpret_cast<const char*>(a[0]), static_cast<int32_t>(a[1]),
                        reinterpret_cast<const char*>(a[2]), a[3], a[4], err);
}
// {name, parent window, kind}
QoWord UiRegDlgH(const char* path, QoWord, QoWord arg, QoErr& err) {
  auto* a = reinterpret_cast<const QoWord*>(arg);
  err = 0;
  if (!a) return 0;
  // The request is 0, so a sheet opened this way takes the objects selected in the browser.
  QoUiOpenWindow(path, static_cast<int32_t>(a[2]), reinterpret_cast<const char*>(a[0]), a[1], 0,
                 err);
  return 0;
}
// {window request, panel name}: both are the panel manager's from here on
QoWord UiPanelMgrIPCH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<QoTUiPanelMgrArg*>(arg);
  if (!a) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  const std::string name = a->name ? a->name : "";
  QoErr e = 0;
  QoMMemFree(a->name, e);
  // Both fields are cleared once taken, so the sender has nothing left in the argument to free or
  // use again.
  a->name = nullptr;
  QoTUiWinRequest* request = a->request;
  a->request = nullptr;
  if (!request) {
    err = static_cast<QoErr>(-1);  // nothing to open
    return 0;
  }
  // the window is the object's the request names: the message reaches the Application
  std::string target = path ? path : "";
  // The object named in the request replaces the path of the message; if its path cannot be had,
  // the message's path stays.
  if (request->objData) {
    QoErr pe = 0;
    char* p = QoUtGetInstPath(request->objData, pe);
    if (p && !pe) target = p;
    QoMMemFree(p, pe);
  }
  QoUiOpenWindow(target.c_str(), QO_WIN_CUSTOM, name.c_str(), 0, reinterpret_cast<QoWord>(request),
                 err);
  return 0;
}
// {parent window, name, registered-window record}
QoWord UiAddToPnlMngrH(const char* path, QoWord, QoWord arg, QoErr& err) {
  auto* a = reinterpret_cast<const QoWord*>(arg);
  err = 0;
  if (!a) return 0;
  // The word array itself is passed as the request, and QoUiOpenWindow takes the registered record
  // from its third word.
  QoUiOpenWindow(path, QO_WIN_EXISTING, reinterpret_cast<const char*>(a[1]), a[0], arg, err);
  return 0;
}
QoWord UpdateWindowsMenuH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  const char* name = reinterpret_cast<const char*>(arg);
  if (!name) return 0;
  CPyxView* v = QoUiBrowserView();
  for (auto& p : g_panels) {
    const size_t at = p->title.find("-Map Window");
    if (at == std::string::npos) continue;
    // Only the part before the mark changes: with the name "New", "Old-Map Window 2" becomes
    // "New-Map Window 2". Every open map panel is renamed, and its menu item follows if it has
    // one.
    p->title = name + p->title.substr(at);
    if (p->menuId && v && v->Menus()) v->Menus()->UpdateItem(p->menuId, p->title, false);
  }
  return 0;
}

// A handler is a plain function that cannot carry a value, so the mask is a template argument and
// each value gets its own function.
template <int32_t M>
QoWord Mask(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return M;
}

struct MaskRow {
  const char* message;
  QoTHandlerFn handler;
  std::vector<const char*> classes;
};

}  // namespace

namespace {
// Registration and QoUiIsWindowHandler both read this table, so a row added here is known to both.
const QoTMethod kApp[] = {
    {"UiDpyPropSheet", UiDpyPropSheetH, 0},
    {"UiDpyMapPropSheet", UiDpyMapPropSheetH, 0},
    {"UiDpyToolDialog", UiDpyToolDialogH, 0},
    {"UiDisplayDlg", UiDisplayDlgH, 0},
    {"UiRegDlg", UiRegDlgH, 0},
    {"UiPanelMgrIPC", UiPanelMgrIPCH, 0},
    {"UiAddToPnlMngr", UiAddToPnlMngrH, 0},
    {"UpdateWindowsMenu", UpdateWindowsMenuH, 0},
};
}  // namespace

// The comparison is exact, unlike the search in QoUiObjectAnswers, which ignores case.
bool QoUiIsWindowHandler(const char* name) {
  for (const QoTMethod& m : kApp)
    if (std::strcmp(m.name, name) == 0) return true;
  return false;
}

void QoUiRegisterWindowHandlers(QoErr& err) {
  err = 0;
  QoUtAddClassMethods("Application", kApp, static_cast<int32_t>(std::size(kApp)), err);
  const std::vector<const char*> vehicles = {"Satellite", "Missile", "LaunchVehicle",
                                             "Aircraft",  "Ship",    "GroundVehicle"};
  std::vector<const char*> access = {"AreaTarget", "Facility",    "Sensor", "Target",
                                     "Receiver",   "Transmitter", "Radar"};
  // The vehicles take the access mask too, so the list is joined before the rows copy it.
  access.insert(access.end(), vehicles.begin(), vehicles.end());
  const MaskRow rows[] = {
      {"UiDialogPyx Report ToolButtonMask", Mask<12>, {"Application"}},
      {"UiDialogPyx Dynamic Display ToolButtonMask", Mask<12>, {"Application"}},
      {"UiDialogPyx Graph ToolButtonMask", Mask<12>, {"Application"}},
      {"UiDialogPyx Strip Chart ToolButtonMask", Mask<12>, {"Application"}},
      {"UiDialogSatellite DatabaseButtonMask", Mask<12>, {"Scenario"}},
      {"UiDialogCity DatabaseButtonMask", Mask<12>, {"Scenario"}},
      {"UiDialogFacility DatabaseButtonMask", Mask<12>, {"Scenario"}},
      {"UiDialogStar DatabaseButtonMask", Mask<12>, {"Scenario"}},
      {"UiDialogOnline Database UpdateButtonMask", Mask<12>, {"Scenario"}},
      {"UiDialogLoad TLEButtonMask", Mask<12>, {"Scenario"}},
      {"UiDialogUpdate TLEButtonMask", Mask<12>, {"Scenario"}},
      {"UiDialogAccessButtonMask", Mask<12>, access},
      {"UiDialogClose ApproachButtonMask", Mask<12>, {"Satellite", "Missile", "LaunchVehicle"}},
      {"UiDialogLifetimeButtonMask", Mask<14>, {"Satellite"}},
      {"UiDialogCreate Data FileButtonMask",
       Mask<13>,
       {"Satellite", "Missile", "LaunchVehicle", "Aircraft"}},
      {"UiDialogPrintMapsButtonMask", Mask<5>, {"Scenario"}},
  };
  for (const MaskRow& r : rows)
    for (const char* cls : r.classes) {
      // A class that is not defined is skipped, so the Application's handlers and the other
      // classes are still set up. Errors of these rows are not passed to the caller; err speaks
      // for the Application table only.
      if (!QoUtGetClassDef(cls)) continue;
      const QoTMethod m[] = {{r.message, r.handler, 0}};
      QoErr e = 0;
      QoUtAddClassMethods(cls, m, 1, e);
    }
}

// The menu item's word is the sheet's name as text. No request is passed, so the browser's
// selection decides the objects, and the current object is used when nothing is selected.
QoWord QoUiOpenSheetCmd(uint32_t, QoWord name, QoTUiMenuItem*) {
  QoTUiShell* s = QoUiShellGet();
  QoErr e = 0;
  if (s)
    QoUiOpenWindow(s->selectedPath, QO_WIN_SHEET, reinterpret_cast<const char*>(name), 0, 0, e);
  return 0;
}
// Several selected objects go through ByClassRule; with fewer than two the tool is for the current
// object.
QoWord QoUiOpenToolCmd(uint32_t, QoWord name, QoTUiMenuItem*) {
  QoTUiShell* s = QoUiShellGet();
  QoErr e = 0;
  if (s) QoUiOpenWindow(s->selectedPath, QO_WIN_TOOL, reinterpret_cast<const char*>(name), 0, 0, e);
  return 0;
}
QoWord QoUiOpenTool2Cmd(uint32_t, QoWord name, QoTUiMenuItem*) {
  // the print set-up pages are the Application's, whatever the browser has selected
  QoErr e = 0;
  if (QoUiShellGet())
    QoUiOpenWindow(QO_APP_PATH, QO_WIN_TOOL2, reinterpret_cast<const char*>(name), 0, 0, e);
  return 0;
}
// This kind does not read the selection, so the sheet is for the current object alone.
QoWord QoUiOpenModalSheetCmd(uint32_t, QoWord name, QoTUiMenuItem*) {
  QoTUiShell* s = QoUiShellGet();
  QoErr e = 0;
  if (s)
    QoUiOpenWindow(s->selectedPath, QO_WIN_MODAL_SHEET, reinterpret_cast<const char*>(name), 0, 0,
                   e);
  return 0;
}

// The requested windows are closed first, while the panel records and the factory are still there.
// The map opener stays set.
void QoUiWindowsResetForTest() {
  QoUiCloseRequestedWindows();
  g_panels.clear();
  g_factory = nullptr;
}

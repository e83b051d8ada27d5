// The object browser: the tree of objects, the selection, rename and removal, the class bar.
#include "shell/QoUiBrowser.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "app/QoPyx.h"
#include "app/QoPyxInitUi.h"
#include "app/QoUiRegistry.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "pages/QoUiWnd.h"
#include "shell/QoUiDocument.h"
#include "shell/QoUiObjText.h"
#include "shell/QoUiShell.h"
#include "shell/QoUiWindows.h"
#include "shell/QoUiWndHost.h"
#include "time/QoUtAnim.h"

namespace {

// The view that the free functions below forward to. The constructor sets it and the destructor
// clears it, so while it is null they return null or an empty list, or do nothing.
CPyxView* g_browser = nullptr;

using qoshell::ClassOf;
using qoshell::NameOf;
using qoshell::PathOf;
using qoshell::Str;

// Returns a copy and frees the buffer that QoAppGetPath handed out, so callers own nothing.
// Without a path from there, QO_APP_PATH stands in.
std::string AppPath() {
  char* p = nullptr;
  QoErr e = 0;
  QoAppGetPath(&p, e);
  std::string s = p ? p : QO_APP_PATH;
  QoMMemFree(p, e);
  return s;
}

bool IsAppOrScenario(const std::string& cls) { return cls == "Application" || cls == "Scenario"; }

// Whether a report or graph window of another object shows the item's object: the window's
// object lies under it, or is an access of which it is either end (an access is named by the
// handles of its two ends, "Ox<from>-To-Ox<to>", in the scenario's Access slot).
bool ShowsObject(QoWord window, const QoTUiBrowserItem& item) {
  if (!window || !QoUiIsRequestedWindow(window)) return false;
  const std::string path = reinterpret_cast<CQoWnd*>(window)->Path();
  // The added "/" keeps the match to whole path parts: an item ending in "/Sat1" matches
  // ".../Sat1/Sensor/S" but not ".../Sat10/Sensor/S".
  if (!item.path.empty() && path.rfind(item.path + "/", 0) == 0) return true;
  const size_t slash = path.rfind('/');
  // The seven characters before the last slash must be "/Access"; the test slash < 7 keeps slash -
  // 7 from wrapping around, as size_t is unsigned.
  if (slash == std::string::npos || slash < 7 || path.compare(slash - 7, 7, "/Access") != 0)
    return false;
  const std::string name = path.substr(slash + 1);
  const size_t to = name.find("-To-");
  if (to == std::string::npos) return false;
  char handle[32];
  std::snprintf(handle, sizeof handle, "Ox%" PRIXPTR, static_cast<uintptr_t>(item.data));
  // For "Ox1F-To-Ox2A", to is 4: characters 0 to 3 give one end, and the rest from 4 + 4 = 8 gives
  // the other. An item whose data is 0x1F formats as "Ox1F" and matches the first. The handle is
  // in capital hex digits without leading zeros, so names must be written the same way to match.
  return name.compare(0, to, handle) == 0 || name.compare(to + 4, std::string::npos, handle) == 0;
}

}  // namespace

CPyxView* QoUiBrowserView() { return g_browser; }

QoTUiBrowserItem* QoUiAddTreeObject(QoTUiBrowserItem* parent, QoWord data, bool select) {
  return g_browser ? g_browser->AddTreeObject(parent, data, select) : nullptr;
}
QoTUiBrowserItem* QoUiBrowserCaretItem() { return g_browser ? g_browser->Caret() : nullptr; }
std::vector<QoWord> QoUiGetBrowserSelection() {
  return g_browser ? g_browser->Selection() : std::vector<QoWord>{};
}
void QoWnToolbarDisableAll(CPyxView* browser) {
  if (browser) browser->DisableAllButtons();
}
// Compares byte by byte, so capitals sort before small letters and "Sat10" before "Sat2".
// InsertIndex relies on this order; changing it changes the order of every sibling list.
int QoUiBrowserCompareItems(const std::string& a, const std::string& b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Either of the two lowest flag bits keeps a class out of the tree. The class bar tests 0x7
// instead, so a class with only bit 0x4 set has a hidden button but still shows its objects in the
// tree.
bool QoUiBrowserHides(const std::string& className) {
  return (QoUiGetBrowserFlags(className.c_str()) & 0x3) != 0;
}

// The first row with the class's name wins; 285 is the bitmap for a class without a row, or when
// there is no icon list at all.
int QoUiClassBitmap(const std::string& className) {
  QoTList* icons = QoPyxBrowser().classIcons;
  if (icons)
    for (int32_t i = 0; i < icons->count; ++i) {
      auto* row = static_cast<const QoTUiClassIcon*>(icons->entries[i]);
      if (row->className && className == row->className) return row->bitmap;
    }
  return 285;
}

// Sorts a selection into kinds, 0 for fewer than two objects. Two satellites under one scenario
// give 2, under different parents 1. A satellite and a facility give 4. Once an Application or
// Scenario takes part, the answer is 5 for mixed classes and 3 for one class, whatever the parents
// are.
int QoUiMultiSelKind(const std::vector<QoWord>& objects) {
  if (objects.size() < 2) return 0;
  bool sameClass = true, special = false, sameParent = true;
  std::string cls0;
  QoWord parent0 = 0;
  for (size_t i = 0; i < objects.size(); ++i) {
    const std::string p = PathOf(objects[i]);
    const std::string cls = ClassOf(p);
    if (IsAppOrScenario(cls)) special = true;
    QoErr e = 0;
    QoWord parent = QoUtGetParentData(objects[i], e);
    if (e) parent = 0;
    if (i == 0) {
      cls0 = cls;
      parent0 = parent;
    } else {
      if (cls != cls0) sameClass = false;
      if (parent != parent0) sameParent = false;
    }
    // A missing parent never counts as shared: two objects that both have parent 0 compare equal
    // above, yet must not be reported as siblings.
    if (!parent) sameParent = false;
  }
  if (!sameClass) return special ? 5 : 4;
  if (special) return 3;
  return sameParent ? 2 : 1;
}

// Only makes the view known; the tree, the buttons and the menus are filled by OnCreate.
CPyxView::CPyxView(CBrowserTreeView* tree, CMenuView* menus, CClassBarView* bar)
    : tree_(tree), menus_(menus), bar_(bar) {
  g_browser = this;
}

CPyxView::~CPyxView() {
  // The test leaves the pointer alone if a later view has already taken it over.
  if (g_browser == this) g_browser = nullptr;
}

// Fills the view in a fixed order: shell and graphics, class table, root item, markers, menus,
// first selection, colours. The class table must exist before the root is inserted, because
// InsertObjectItem looks up the class's image and child classes in it.
int CPyxView::OnCreate() {
  QoTUiShell* shell = QoUiShellGet();
  if (!shell) shell = QoUiShellCreate();
  shell->view = this;
  QoErr e = 0;
  if (!shell->winInfo) {
    shell->winInfo = static_cast<QoTUiWinInfo*>(QoMMemAlloc(1, sizeof(QoTUiWinInfo), e));
    if (shell->winInfo)
      *shell->winInfo = {1, reinterpret_cast<QoWord>(tree_), 0, reinterpret_cast<QoWord>(this)};
  }
  nextId_ = QO_UI_FIRST_RUNTIME_ID;
  const std::string app = AppPath();
  const QoWord win = reinterpret_cast<QoWord>(shell->winInfo);
  Exec(app.c_str(), QO_LOCAL, "InitGfx", win, nullptr, e);
  Exec(app.c_str(), QO_DOWN, "DrawGfx", 0, nullptr, e);

  // the classes in byte order of their names, one class-bar button each
  int32_t n = 0;
  const char** names = QoUtGetClassDefNames(&n, e);
  classNames_.clear();
  for (int32_t i = 0; i < n; ++i) classNames_.push_back(names[i]);
  QoMMemFree(names, e);
  // Sorting must come before the ids are given out. A class's place in classNames_ is its image
  // index and, added to QO_UI_FIRST_CLASS_ID, its button id: the third class gets
  // QO_UI_FIRST_CLASS_ID + 2. IsNewButtonEnabled and OnNewButton subtract to get back to the name,
  // so the list must not be reordered later.
  std::sort(classNames_.begin(), classNames_.end());
  for (size_t i = 0; i < classNames_.size(); ++i) {
    const std::string& cls = classNames_[i];
    QoTUiClassInfo& info = classes_[cls];
    info.name = cls;
    info.image = static_cast<int>(i);
    const uint32_t id = QO_UI_FIRST_CLASS_ID + static_cast<uint32_t>(i);
    const bool hidden = cls == "Application" || (QoUiGetBrowserFlags(cls.c_str()) & 0x7) != 0;
    if (bar_) bar_->AddButton(id, cls, QoUiClassBitmap(cls), hidden);
    if (cls == "Scenario") scenarioButton_ = id;
  }

  // the root: the Application, labelled with the short name
  root_ = nullptr;
  QoUtGetInstData(app.c_str(), e);
  if (!e) {
    root_ = InsertObjectItem(nullptr, "Pyx", app);
    if (root_) root_->text = "Pyx";
  }

  LoadLinkMarkers();

  // the File menu's Exit, then the menus
  QoTUiMenuItem* bar = QoPyxBrowser().menuBar;
  if (bar && bar->subItems)
    for (int32_t i = 0; i < bar->subItems->count; ++i) {
      auto* popup = static_cast<QoTUiMenuItem*>(bar->subItems->entries[i]);
      if (!popup->label || std::strcmp(popup->label, "File") != 0) continue;
      bool have = false;
      for (int32_t j = 0; popup->subItems && j < popup->subItems->count; ++j) {
        auto* it = static_cast<QoTUiMenuItem*>(popup->subItems->entries[j]);
        if (it->label && std::strcmp(it->label, "Exit") == 0) have = true;
      }
      // A File menu that already has an Exit is left as it is, so neither the external
      // applications nor a second Exit is added.
      if (have) break;
      QoUiBuildExternalAppsMenu(QoPyxGetApp(), popup);
      QoTUiMenuItem t;
      QoErr me = 0;
      QoUiMenuItemInit(&t, QO_MENU_KIND_COMMAND, me);
      t.label = const_cast<char*>("Exit");
      t.parent = popup;
      t.mnemonic = 'x';
      t.command = QoUiFileCommand;
      t.commandData = QO_MENU_CMD_EXIT;
      const char* all[] = {"All"};
      QoUiMenuAddItem(&t, all, 1, me);
    }
  BuildMenuBar();

  if (root_) {
    // The first selection is set by hand rather than through Select, so the tools menu rebuild and
    // the blinking in OnSelChanged do not run here.
    caret_ = root_;
    tree_->SetCaret(root_->id);
    AddToSelection(root_->data);
    curPath_ = root_->path;
    curClass_ = "Application";
    std::snprintf(shell->selectedPath, sizeof shell->selectedPath, "%s", curPath_.c_str());
  }

  // the clipboard folders in the user's folder
  if (QoTPyxApp* a = QoPyxGetApp(); a && a->userDir) {
    QoErr de = 0;
    QoUiMakeSubDir(a->userDir, "CutBuffer", de);
    QoUiMakeSubDir(a->userDir, "CopyBuffer", de);
  }

  // colours: the Application's browser colour among the named colours its InitGfx read
  float rgb[3];
  QoTPyxApp* a = QoPyxGetApp();
  // Blue is used when there is no application record or its colour name is empty.
  QoGxNamedColorRGB(a && a->browser.browserColor[0] ? a->browser.browserColor : "Blue", rgb);
  QoUiBrowserColors(rgb, bg_, fg_);
  tree_->SetColors(bg_, fg_);
  return 0;
}

void CPyxView::OnDestroy() {
  // the quit sequence itself is the program's end (QoPyxStop), as without a window
  selection_.clear();
  selected_.clear();
  byData_.clear();
  // byId_ owns the items through unique_ptr, so this frees them all. The other containers and
  // root_ and caret_ hold only handles or plain pointers and must be emptied along with it.
  byId_.clear();
  root_ = caret_ = nullptr;
}

// ---- link markers
const char* QoUiLinkMarkerName(int marker) {
  switch (marker) {
    case QO_UI_LINK_ARROW:
      return "LinkArrow";
    case QO_UI_LINK_ALD:
      return "LinkALd";
    case QO_UI_LINK_AUPD:
      return "LinkAUpd";
    default:
      return "";
  }
}

// Decides between the two marker schemes. If the Application itself handles "IsCst", linkGroups_
// is set and all three bitmaps are tried; otherwise only the arrow is. LinkMarkerOf chooses by the
// same flag.
void CPyxView::LoadLinkMarkers() {
  QoErr e = 0;
  const std::string app = AppPath();
  linkGroups_ = QoUtHasHandler(app.c_str(), QO_LOCAL, "IsCst", e) == 1;
  auto* home = reinterpret_cast<const char*>(ExecFirst(app.c_str(), QO_UPLOCAL, "Home", 0, e));
  const std::string dir = std::string(home && !e ? home : "") + "/PyxData/Pixmaps/";
  // Counting through the markers needs their constants to stay consecutive, with QO_UI_LINK_ARROW
  // first and QO_UI_LINK_AUPD last. Each entry starts as false, so a skipped or unreadable marker
  // counts as not loaded.
  for (int m = QO_UI_LINK_ARROW; m <= QO_UI_LINK_AUPD; ++m) {
    markers_[m] = false;
    if (m != QO_UI_LINK_ARROW && !linkGroups_) continue;
    const std::string file = dir + QoUiLinkMarkerName(m) + ".bmp";
    markers_[m] = tree_->LoadLinkMarker(m, file);
    // the browser goes on without it: links then show their class's icon alone
    if (!markers_[m])
      QoUtErrorPost(static_cast<QoErr>(-1), __FILE__, __LINE__, file.c_str(),
                    "the link marker bitmap cannot be read");
  }
}

// Finds the marker by sending messages to the object. With link groups, "IsLink" is asked first
// and wins, so an object that answers 1 to both questions gets QO_UI_LINK_ALD. Without them
// "IsAutoUpdating" is not asked, and a link gets the arrow.
int CPyxView::LinkMarkerOf(const std::string& path) {
  QoErr e = 0;
  // A yes needs a handler, an answer of exactly 1 and no error. The error is cleared first so that
  // a failed earlier question does not spoil the next one.
  auto asks = [&](const char* msg) {
    e = 0;
    return QoUtHasHandler(path.c_str(), QO_UPLOCAL, msg, e) == 1 &&
           ExecFirst(path.c_str(), QO_UPLOCAL, msg, reinterpret_cast<QoWord>(path.c_str()), e) ==
               1 &&
           !e;
  };
  int m = QO_UI_NO_MARKER;
  if (linkGroups_) {
    if (asks("IsLink"))
      m = QO_UI_LINK_ALD;
    else if (asks("IsAutoUpdating"))
      m = QO_UI_LINK_AUPD;
  } else if (asks("IsLink")) {
    m = QO_UI_LINK_ARROW;
  }
  // a marker that was not read leaves the class's icon
  return HasLinkMarker(m) ? m : QO_UI_NO_MARKER;
}

// Turns an icon name into a file name. An empty name or one starting with "/" is returned
// unchanged. With "/h" as Home, "sat.bmp" becomes "/h/PyxData/Pixmaps/sat.bmp" if that file
// exists; otherwise the bare name comes back and is resolved against the working directory when
// opened.
std::string CPyxView::IconFile(const std::string& icon) const {
  if (icon.empty() || icon[0] == '/') return icon;
  QoErr e = 0;
  auto* home =
      reinterpret_cast<const char*>(ExecFirst(AppPath().c_str(), QO_UPLOCAL, "Home", 0, e));
  const std::string inPixmaps = std::string(home && !e ? home : "") + "/PyxData/Pixmaps/" + icon;
  struct stat st {};
  return ::stat(inPixmaps.c_str(), &st) == 0 ? inPixmaps : icon;
}

// A null icon is passed on to the tree as an empty file name. A failure is reported only for a
// non-empty name.
void CPyxView::ShowObjectIcon(QoTUiBrowserItem* item, const char* icon) {
  if (!item) return;
  const std::string file = IconFile(icon ? icon : "");
  if (!tree_->SetItemIcon(item->id, file) && !file.empty())
    QoUtErrorPost(static_cast<QoErr>(-1), __FILE__, __LINE__, file.c_str(),
                  ("the icon of " + item->path + " cannot be read").c_str());
}

// Message handler whose argument is a QoTUiIconUpdate naming the object by its handle. It returns
// 0 whatever happens; an object that is not in the tree is skipped, because ShowObjectIcon accepts
// a null item.
QoWord QoUiBrowserIconUpdate(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* u = reinterpret_cast<const QoTUiIconUpdate*>(arg);
  QoTUiShell* shell = QoUiShellGet();
  if (!u || !shell || !shell->view) return 0;
  shell->view->ShowObjectIcon(shell->view->FindItemByData(u->data), u->icon);
  shell->view->Repaint();
  return 0;
}

// Walks the whole subtree, collapsed branches included. Every item is asked again, which costs
// messages per object, but the tree control is called only where the marker differs from the one
// kept in the item.
void CPyxView::RefreshLinkMarkers(QoTUiBrowserItem* item) {
  if (!item) return;
  const int m = LinkMarkerOf(item->path);
  if (m != item->marker) {
    item->marker = m;
    tree_->SetLinkMarker(item->id, m);
  }
  for (QoTUiBrowserItem* k : item->children) RefreshLinkMarkers(k);
}

// ---- tree
int CPyxView::InsertIndex(QoTUiBrowserItem* parent, const std::string& path) const {
  const auto& kids = parent->children;
  auto at = std::upper_bound(kids.begin(), kids.end(), path,
                             [](const std::string& p, const QoTUiBrowserItem* it) {
                               return QoUiBrowserCompareItems(p, it->path) < 0;
                             });
  return static_cast<int>(at - kids.begin());
}

// Makes one item and enters it in every index: the parent's children, byId_, byData_ and
// nameCount_. DeleteItem undoes exactly these, so a new index needs a line in both. Returns null,
// with nothing changed, if no object is found at the path.
QoTUiBrowserItem* CPyxView::InsertObjectItem(QoTUiBrowserItem* parent, const std::string& name,
                                             const std::string& path) {
  QoErr e = 0;
  const QoWord data = QoUtGetInstData(path.c_str(), e);
  if (e) return nullptr;
  const std::string cls = ClassOf(path);
  QoTUiClassInfo* info = ClassInfo(cls);
  auto item = std::make_unique<QoTUiBrowserItem>();
  item->id = NewId();
  item->text = name;
  item->path = path;
  item->data = data;
  item->parent = parent;
  item->image = info ? info->image : 0;
  QoTUiBrowserItem* raw = item.get();
  int index = 0;
  if (parent) {
    index = InsertIndex(parent, path);
    parent->children.insert(parent->children.begin() + index, raw);
  }
  // Ownership passes to byId_ here; raw stays valid because moving a unique_ptr does not move the
  // item it points to.
  byId_[raw->id] = std::move(item);
  byData_[data] = raw;
  ++nameCount_[name];
  tree_->InsertItem(raw->id, parent ? parent->id : 0, index, name, raw->image);
  // Marker and icon address the item by its id, so they can be set only after InsertItem has put
  // it into the tree control.
  raw->marker = LinkMarkerOf(path);
  if (raw->marker) tree_->SetLinkMarker(raw->id, raw->marker);
  // an object of a class with the Ui extension may name an icon of its own
  QoErr ie = 0;
  auto* icon = reinterpret_cast<const char*>(ExecFirst(path.c_str(), QO_LOCAL, "GetIcon", 0, ie));
  if (icon && *icon && !ie) ShowObjectIcon(raw, icon);
  // the class's child classes are fetched once, from its first object
  if (info && !info->childFlag) {
    int32_t n = 0;
    char** kids = QoUtGetChildClassNames(path.c_str(), &n, e);
    // IsNewButtonEnabled searches this list. childFlag keeps the names from being appended again
    // for each further object of the class.
    for (int32_t i = 0; i < n; ++i) info->children.push_back(kids[i]);
    QoUtFreeNames(kids, n);
    info->childFlag = 1;
    // the Application's own record of what each class allows below it
    QoErr ce = 0;
    ExecFirst(AppPath().c_str(), QO_LOCAL, "UiInitClassInfo",
              reinterpret_cast<QoWord>(path.c_str()), ce);
  }
  return raw;
}

// Adds the objects of one class below an object, and with InsertChildren descends through
// everything beneath them. The class path may end in a slash or not: the slash is added for
// building object paths and cut off again for the query.
void CPyxView::InsertInstances(const std::string& classPath, QoTUiBrowserItem* parent) {
  std::string slot = classPath;
  if (slot.empty() || slot.back() != '/') slot += '/';
  QoErr e = 0;
  int32_t n = 0;
  char** names = QoUtGetInstNames(slot.substr(0, slot.size() - 1).c_str(), &n, e);
  for (int32_t i = 0; i < n; ++i) {
    const std::string path = slot + names[i];
    // An object already in the tree is passed over together with its subtree, so a repeated call
    // adds no second item for it.
    if (byData_.count(QoUtGetInstData(path.c_str(), e))) continue;
    QoTUiBrowserItem* it = InsertObjectItem(parent, names[i], path);
    if (it) InsertChildren(path, it);
  }
  QoUtFreeNames(names, n);
}

// The other half of the recursion. Skipping a hidden class also leaves out all that lies below its
// objects, since they would be reached only through it.
void CPyxView::InsertChildren(const std::string& objPath, QoTUiBrowserItem* item) {
  QoErr e = 0;
  int32_t n = 0;
  char** classes = QoUtGetChildClassNames(objPath.c_str(), &n, e);
  for (int32_t i = 0; i < n; ++i) {
    if (QoUiBrowserHides(classes[i])) continue;  // Access and Vehicle objects stay out
    InsertInstances(objPath + "/" + classes[i], item);
  }
  QoUtFreeNames(classes, n);
}

// Adds an existing object with its whole subtree. Returns null if the handle has no path, the
// object is already shown, its class is hidden or the insertion fails. A null parent means the
// root; a given parent is not checked against the object's path, so the caller must pass the right
// one.
QoTUiBrowserItem* CPyxView::AddTreeObject(QoTUiBrowserItem* parent, QoWord data, bool select) {
  const std::string path = PathOf(data);
  if (path.empty() || byData_.count(data)) return nullptr;
  if (QoUiBrowserHides(ClassOf(path))) return nullptr;
  if (!parent) parent = root_;
  QoTUiBrowserItem* it = InsertObjectItem(parent, NameOf(path), path);
  if (!it) return nullptr;
  InsertChildren(path, it);
  if (select) {
    Select(it);
    it->expanded = true;
    tree_->Expand(it->id);
  }
  return it;
}

// Returns null for a handle without an item; callers use this to notice objects that have already
// gone. The pointer stays good until DeleteItem removes the item.
QoTUiBrowserItem* CPyxView::FindItemByData(QoWord data) const {
  auto it = byData_.find(data);
  return it == byData_.end() ? nullptr : it->second;
}

QoTUiBrowserItem* CPyxView::FindItemById(QoWord id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second.get();
}

// Counts names over the whole tree, not per parent. With two objects named "Sat1" under different
// parents the count is 2, and removing one still leaves the name in use.
bool CPyxView::IsNameUsed(const std::string& name) const {
  auto it = nameCount_.find(name);
  return it != nameCount_.end() && it->second > 0;
}

// Sorts the registered windows into those to unregister now and those to close later. Outside a
// removal, matching windows are only unregistered. During one they also go to closeList_, which
// RemoveSelected closes; a requested window then goes there alone, and the object's own MapWindow
// is only unregistered.
void CPyxView::CloseWindowsOf(QoTUiBrowserItem* item) {
  QoTUiShell* shell = QoUiShellGet();
  if (!shell) return;
  std::vector<QoWord> unregister;
  for (QoTUiWinRec* r : shell->winRegistry) {
    const std::string name = Str(r->name);
    bool go = false;
    if (r->objData == item->data) {
      if (name == "MapWindow") {
        unregister.push_back(r->window);  // at once, not through the close list
        continue;
      }
      go = true;
    } else {
      // windows of other objects keep their place unless they show the deleted object: a
      // report or graph of an object under it, or of an access of which it is an end
      go = ShowsObject(r->window, *item);
    }
    if (go) {
      // DeleteItem calls this for every object of a subtree, so the same window can match several
      // times; the search keeps it in the list once.
      if (removing_ &&
          std::find(closeList_.begin(), closeList_.end(), r->window) == closeList_.end())
        closeList_.push_back(r->window);
      // a request's window unregisters itself when it closes, and frees its request then
      if (!(removing_ && QoUiIsRequestedWindow(r->window))) unregister.push_back(r->window);
    }
  }
  // Done after the loop so that a handler that changes winRegistry cannot disturb the walk over
  // it.
  for (QoWord w : unregister) {
    QoErr e = 0;
    ExecFirst(AppPath().c_str(), QO_LOCAL, "UiUnRegWin", w, e);
  }
}

// Removes an item and its subtree from the tree and the indexes, not the objects themselves;
// RemoveSelected does that afterwards.
void CPyxView::DeleteItem(QoTUiBrowserItem* item) {
  if (!item) return;
  // children first, so that the windows of every object go
  std::vector<QoTUiBrowserItem*> kids = item->children;
  for (QoTUiBrowserItem* c : kids) DeleteItem(c);
  CloseWindowsOf(item);
  if (QoTUiBrowserItem* p = item->parent) {
    auto& k = p->children;
    k.erase(std::remove(k.begin(), k.end(), item), k.end());
  }
  // As children go first, a caret deep in the subtree climbs one level per call and ends on the
  // parent of the topmost deleted item, or null if that was the root.
  if (caret_ == item) caret_ = item->parent;
  if (selected_.erase(item->data))
    selection_.erase(std::remove(selection_.begin(), selection_.end(), item->data),
                     selection_.end());
  if (--nameCount_[item->text] <= 0) nameCount_.erase(item->text);
  byData_.erase(item->data);
  // The id is saved because the next erase frees the item; nothing may read item after it.
  const QoWord id = item->id;
  if (item == root_) root_ = nullptr;
  byId_.erase(id);
  tree_->DeleteItem(id);
}

// ---- selection
void CPyxView::Highlight(QoTUiBrowserItem* item, bool on) {
  if (!item || item->highlighted == on) return;
  item->highlighted = on;
  tree_->SetHighlight(item->id, on);
}

void CPyxView::ClearHighlights(QoTUiBrowserItem* first) {
  if (!first) return;
  Highlight(first, false);
  for (QoTUiBrowserItem* c : first->children) ClearHighlights(c);
}

void CPyxView::ClearSelection() {
  // The highlights must go first, while selection_ still says which items have them.
  for (QoWord d : selection_) Highlight(FindItemByData(d), false);
  selection_.clear();
  selected_.clear();
}

// The selection is kept twice: selection_ holds the order, whose front is the anchor of a shift
// range, and selected_ makes duplicates cheap to find. Both must change together. A zero handle or
// a repeated one is ignored.
void CPyxView::AddToSelection(QoWord data) {
  if (!data || !selected_.insert(data).second) return;
  selection_.push_back(data);
  Highlight(FindItemByData(data), true);
}

// Lists the items from top to bottom as displayed, each parent before its children. The root
// counts as expanded; children of other collapsed items are left out, so a shift range does not
// pick up hidden rows.
void CPyxView::WalkDisplayOrder(QoTUiBrowserItem* item, std::vector<QoTUiBrowserItem*>& out) const {
  if (!item) return;
  out.push_back(item);
  if (item == root_ || item->expanded)
    for (QoTUiBrowserItem* c : item->children) WalkDisplayOrder(c, out);
}

// Updates the selection before the caret moves. It compares newItem with caret_, so it must run
// before OnSelChanged, as Select does.
void CPyxView::OnSelChanging(QoTUiBrowserItem* oldItem, QoTUiBrowserItem* newItem, bool shift,
                             bool ctrl) {
  if (!oldItem || !newItem) return;
  if (shift) {
    QoTUiBrowserItem* anchor = selection_.empty() ? nullptr : FindItemByData(selection_.front());
    ClearSelection();
    anchor_ = false;
    if (anchor && anchor != newItem) {
      std::vector<QoTUiBrowserItem*> order;
      WalkDisplayOrder(root_, order);
      bool inside = false;
      for (QoTUiBrowserItem* it : order) {
        // Either end may come first in the display. With A, B, C, D shown, anchor B and a shift
        // click on D, B opens the range, C is added inside it and D closes it, giving B, C, D. The
        // reverse case works the same way, with the clicked item opening the range.
        const bool end = it == anchor || it == newItem;
        if (end && !inside) {
          inside = true;
          AddToSelection(it->data);
          continue;
        }
        if (inside) AddToSelection(it->data);
        if (end && inside) break;
      }
    }
  } else if (ctrl) {
    if (newItem != caret_ && !anchor_) Highlight(caret_, false);
    if (selected_.count(newItem->data)) {
      selected_.erase(newItem->data);
      selection_.erase(std::remove(selection_.begin(), selection_.end(), newItem->data),
                       selection_.end());
      Highlight(newItem, false);
      // A ctrl click on a selected item takes it out; returning here keeps the call at the end
      // from adding it again.
      return;
    }
  } else {
    ClearSelection();
    anchor_ = false;
  }
  if (newItem == caret_) anchor_ = true;
  AddToSelection(newItem->data);
}

// Makes the item current: caret, path, class and name, plus the shell's copy of the path, which
// snprintf cuts to the size of that field if needed.
void CPyxView::OnSelChanged(QoTUiBrowserItem* newItem) {
  if (!newItem) return;
  caret_ = newItem;
  tree_->SetCaret(newItem->id);
  curPath_ = newItem->path;
  curClass_ = ClassOf(curPath_);
  curName_ = NameOf(curPath_);
  if (QoTUiShell* shell = QoUiShellGet())
    std::snprintf(shell->selectedPath, sizeof shell->selectedPath, "%s", curPath_.c_str());
  RebuildToolsMenu();
  EnableMenuBar();
  // IsNewButtonEnabled answers from caret_, curClass_ and curPath_, so these are set before the
  // bar hears of the move.
  if (bar_) bar_->SelectionMoved();
  if (blinkOnSelect_) {
    QoErr e = 0;
    auto* flags = reinterpret_cast<const int32_t*>(
        ExecFirst(curPath_.c_str(), QO_UPLOCAL, "GetDspFlgs", 0, e));
    if (!e && flags && flags[QO_DSP_BLINKONSELECT] == 1) QoUiBlinkGfx(curPath_.c_str(), e);
  }
}

// Handles only a click on the item that already has the caret, where there is no caret move to
// change the selection. Ctrl toggles it, a plain click reduces the selection to it, and shift
// alone changes nothing.
void CPyxView::OnClick(QoTUiBrowserItem* item, bool shift, bool ctrl) {
  if (!item || item != caret_) return;
  if (ctrl) {
    if (selected_.count(item->data)) {
      selected_.erase(item->data);
      selection_.erase(std::remove(selection_.begin(), selection_.end(), item->data),
                       selection_.end());
      Highlight(item, false);
    } else {
      AddToSelection(item->data);
    }
  } else if (!shift) {
    ClearSelection();
    AddToSelection(item->data);
  }
}

// Single entry point for selecting from code. A different caret goes through OnSelChanging and
// OnSelChanged, the same one through OnClick. With no caret yet, OnSelChanging would return at
// once for want of an old item, so the selection is set here.
void CPyxView::Select(QoTUiBrowserItem* item, bool shift, bool ctrl) {
  if (!item) return;
  if (caret_ && caret_ != item) {
    OnSelChanging(caret_, item, shift, ctrl);
    OnSelChanged(item);
  } else if (!caret_) {
    ClearSelection();
    AddToSelection(item->data);
    OnSelChanged(item);
  } else {
    OnClick(item, shift, ctrl);
  }
}

int CPyxView::SelectionKind() const { return QoUiMultiSelKind(selection_); }

// ---- rename
bool CPyxView::OnBeginLabelEdit(QoTUiBrowserItem* item) {
  if (!item || item == root_) return false;
  for (auto& [popupItem, menu] : barPopups_)
    if (menus_) menus_->EnableBarEntry(static_cast<int>(popupItem->commandId), false);
  return true;
}

// The handle stays the same through a rename, so each path is asked for again by handle,
// descendants included, as their paths contain the new name. Their order needs no repair: the part
// that changed is common to all of them.
void CPyxView::RemakePaths(QoTUiBrowserItem* item) {
  item->path = PathOf(item->data);
  for (QoTUiBrowserItem* c : item->children) RemakePaths(c);
}

void CPyxView::ResortSiblings(QoTUiBrowserItem* item) {
  QoTUiBrowserItem* p = item->parent;
  if (!p) return;
  auto& k = p->children;
  // The item must leave the list before the search, which needs sorted children. Renaming a to z
  // among a, b, c leaves b, c and gives index 2; MoveItem gets this index, counted without the
  // item itself.
  k.erase(std::remove(k.begin(), k.end(), item), k.end());
  const int index = InsertIndex(p, item->path);
  k.insert(k.begin() + index, item);
  tree_->MoveItem(item->id, index);
}

// Returns true only if the object was renamed. Exits after the null test go through done, which
// switches the menus on again.
bool CPyxView::OnEndLabelEdit(QoTUiBrowserItem* item, const std::string& text) {
  if (!item) return false;
  bool renamed = false;
  QoErr e = 0;
  const std::string path = item->path;
  auto done = [&] {
    EnableMenuBar();
    return renamed;
  };
  if (QoUtHasHandler(path.c_str(), QO_UPLOCAL, "IsLink", e) == 1 &&
      ExecFirst(path.c_str(), QO_UPLOCAL, "IsLink", reinterpret_cast<QoWord>(path.c_str()), e) ==
          1 &&
      !e) {
    int answer = QoWnMsgBox(
        0, QoUiMakeMsg({"Linked objects cannot be renamed.", "", "Unlink object(s) now?"}, 3, 4));
    // Any answer but yes ends the edit with the link and the name as they were.
    if (answer != QO_UI_YES) return done();
    Exec(path.c_str(), QO_UPLOCAL, "UnLink", reinterpret_cast<QoWord>(path.c_str()), nullptr, e);
    RefreshLinkMarkers(root_);
    tree_->Repaint();
  }
  // Sent before the new text is checked, so it goes out even for an edit that is then refused.
  ExecFirst(path.c_str(), QO_UPLOCAL, "ChildChanged", 0, e);
  if (text.empty()) return done();
  std::string name = text;
  if (name.size() > 30) {
    // A name that is too long is shortened, not refused: of 34 characters the first 30 are kept,
    // and the rename goes on with them.
    name.resize(30);
    tree_->SetItemText(item->id, name);
    QoUiMsgFormat2(0, 0, "Your new object name is too long!", "Max length is 30", e);
  }
  // Blanks, dots and "/" are refused, among others; "/" separates the parts of an object path.
  static const char kAllowed[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890-_";
  if (name.find_first_not_of(kAllowed) != std::string::npos) {
    const std::string line = "Invalid character in Name \"" + name + "\"";
    QoUiMsgFormat2(0, 0, line.c_str(), "Only Alphanumerics, '_', and '-' allowed.", e);
    tree_->SetItemText(item->id, item->text);
    return done();
  }
  QoErr re = 0;
  const std::string newPath = QoUiRenameObject(path.c_str(), name.c_str(), re);
  if (re || newPath.empty()) {
    // The control already shows the typed text, so the old label is put back. Every failure of the
    // rename is reported as a name in use.
    tree_->SetItemText(item->id, item->text);
    QoUiMsgFormat2(0, 0, "Rename Error!", "Name already in use.", e);
    return done();
  }
  if (--nameCount_[item->text] <= 0) nameCount_.erase(item->text);
  ++nameCount_[name];
  item->text = name;
  tree_->SetItemText(item->id, name);
  RemakePaths(item);
  ResortSiblings(item);
  if (item == caret_) {
    curPath_ = item->path;
    curName_ = name;
    if (QoTUiShell* shell = QoUiShellGet())
      std::snprintf(shell->selectedPath, sizeof shell->selectedPath, "%s", curPath_.c_str());
  }
  renamed = true;
  return done();
}

void CPyxView::Expand(QoTUiBrowserItem* item) {
  if (!item) return;
  // WalkDisplayOrder reads this flag, so it must be kept in step with the tree control.
  item->expanded = true;
  tree_->Expand(item->id);
}

// Brings the tree into line after the object itself has been renamed. RemakePaths reads the path
// from the object, so the rename must already be done; the name is not checked here.
void CPyxView::OnRenamedElsewhere(QoTUiBrowserItem* item, const std::string& name) {
  if (--nameCount_[item->text] <= 0) nameCount_.erase(item->text);
  ++nameCount_[name];
  item->text = name;
  tree_->SetItemText(item->id, name);
  RemakePaths(item);
  ResortSiblings(item);
  if (item == caret_) OnSelChanged(item);
}

// ---- removal
void CPyxView::RemoveSelected() {
  CShellUiView* ui = QoUiShellView();
  if (ui) ui->SetWaitCursor(true);
  QoErr e = 0;
  // While this is set, CloseWindowsOf collects windows in closeList_ for the loop below to close.
  removing_ = true;
  closeList_.clear();
  // DeleteItem takes handles out of selection_, so the loop needs a copy of its own.
  const std::vector<QoWord> copy = selection_;
  const bool several = copy.size() > 1;
  std::string root;
  if (several) {
    auto* r = reinterpret_cast<char*>(ExecFirst("/", QO_DOWN, "RootPath", 0, e));
    root = Str(r);
    // The reply to "RootPath" belongs to the caller and is freed once copied. The string is kept
    // so that the closing "PostMultiObjUpdate" reaches the same root as "PreMultiObjUpdate".
    QoMMemFree(r, e);
    if (!root.empty()) Exec(root.c_str(), QO_DOWN, "PreMultiObjUpdate", 0, nullptr, e);
  }
  for (QoWord d : copy) {
    QoTUiBrowserItem* it = FindItemByData(d);
    // If a satellite and its sensor are both selected, the sensor's item has already gone with the
    // satellite's when its turn comes.
    if (!it) continue;
    // Copied because DeleteItem frees the item, while the path is still needed to remove the
    // object.
    const std::string path = it->path;
    if (QoUtHasHandler(path.c_str(), QO_UPLOCAL, "IsCst", e) == 1)
      ExecFirst(path.c_str(), QO_UPLOCAL, "RemoveFromGroup", d, e);
    DeleteItem(it);
    // the object's windows go before the object does, so that they free what they hold
    const std::vector<QoWord> closing = closeList_;
    closeList_.clear();
    if (CUiWindowFactory* f = QoUiWindowFactory())
      for (QoWord w : closing) f->CloseWindow(w);
    QoErr re = 0;
    QoUiRemoveObject(path.c_str(), re);
  }
  tree_->Repaint();
  if (several && !root.empty()) Exec(root.c_str(), QO_DOWN, "PostMultiObjUpdate", 0, nullptr, e);
  QoTUiShell* shell = QoUiShellGet();
  if (!selection_.empty() || !copy.empty())
    if (updateGfxAfterRemoval_)
      ExecFirst("/", QO_DOWN, "UpdateGfx", shell ? reinterpret_cast<QoWord>(shell->winInfo) : 0, e);
  selection_.clear();
  selected_.clear();
  // DeleteItem has moved the caret up to the nearest surviving ancestor, which now becomes the
  // whole selection.
  if (caret_) {
    AddToSelection(caret_->data);
    OnSelChanged(caret_);
  }
  removing_ = false;
  if (ui) ui->SetWaitCursor(false);
}

// ---- class information and the class bar
QoTUiClassInfo* CPyxView::ClassInfo(const std::string& name) {
  auto it = classes_.find(name);
  return it == classes_.end() ? nullptr : &it->second;
}

// Says whether an object of the button's class can be made at the current place. With two or more
// objects selected, none can; nor with the Application current while it already has a Scenario.
bool CPyxView::IsNewButtonEnabled(uint32_t id) {
  // For an id below the first one the subtraction wraps to a large number, harmless because the
  // next line tests the id itself first.
  const uint32_t i = id - QO_UI_FIRST_CLASS_ID;
  if (id < QO_UI_FIRST_CLASS_ID || i >= classNames_.size()) return false;
  if (selection_.size() >= 2) return false;
  const std::string& cls = classNames_[i];
  QoErr e = 0;
  if (curClass_ == "Application") {
    std::string slot = curPath_ + "/Scenario";
    if (QoUtGetNumInst(slot.c_str(), e) > 0 && !e) return false;
  }
  auto has = [&](const std::string& owner) {
    QoTUiClassInfo* info = ClassInfo(owner);
    return info &&
           std::find(info->children.begin(), info->children.end(), cls) != info->children.end();
  };
  if (has(curClass_)) return true;
  // The class may also be allowed beside the current object: with a satellite current, a second
  // satellite is possible if its parent's class lists it. QoUiNewObject handles that case through
  // sibling.
  if (caret_ && caret_->parent) return has(ClassOf(caret_->parent->path));
  return false;
}

// Turns the button id back into a class name by its place in classNames_; ids outside that range
// are ignored.
void CPyxView::OnNewButton(uint32_t id) {
  const uint32_t i = id - QO_UI_FIRST_CLASS_ID;
  if (id < QO_UI_FIRST_CLASS_ID || i >= classNames_.size()) return;
  if (bar_) bar_->EnableButton(id, false);
  QoUiNewObject(ClassInfo(classNames_[i]));
}

void CPyxView::DisableAllButtons() {
  for (size_t i = 0; i < classNames_.size(); ++i)
    if (bar_) bar_->EnableButton(QO_UI_FIRST_CLASS_ID + static_cast<uint32_t>(i), false);
}

// The answer is yes unless the file clearly says no: a missing, irregular or unreadable file, or
// an empty directory name, gives true. "Wizard No" gives false; "No" alone gives true, as the
// second word is then empty, and so does "Wizard no", since case counts.
bool QoUiOrbitWizardWanted(const std::string& programDir) {
  const std::string file = programDir + "/PyxAttrOW";
  struct stat st {};
  if (programDir.empty() || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  std::FILE* f = std::fopen(file.c_str(), "r");
  if (!f) return true;
  // two blank-separated words; only a second word "No" declines. Words are read whole, of
  // any length, so a long first word cannot spill into the second.
  std::string words[2];
  int c = 0;
  for (std::string& w : words) {
    while ((c = std::fgetc(f)) != EOF && std::isspace(c)) {
    }
    while (c != EOF && !std::isspace(c)) {
      // Storage stops at 64 characters but reading goes on to the blank, so the next word starts
      // in the right place. A word cut this way cannot equal "No".
      if (w.size() < 64) w += static_cast<char>(c);
      c = std::fgetc(f);
    }
  }
  std::fclose(f);
  return words[1] != "No";
}

// Creates the object, adds it to the tree and selects it, then sends "NewPP" to it. The caret is
// read before the creation, because AddTreeObject moves it to the new item.
void QoUiNewObject(QoTUiClassInfo* info) {
  CPyxView* v = QoUiBrowserView();
  if (!v || !info) return;
  QoTUiBrowserItem* sel = v->Caret();
  int sibling = 0;
  QoErr e = 0;
  const QoWord data = QoUiCreateObject(v->CurrentPath().c_str(), info, sibling, e);
  if (data && sel) {
    // QoUiCreateObject reports through sibling that the object lies beside the current one; the
    // item then belongs under the caret's parent.
    QoTUiBrowserItem* under = sibling && sel->parent ? sel->parent : sel;
    // A null result, as for a hidden class, skips both the "NewPP" message and the wizard.
    if (QoTUiBrowserItem* it = v->AddTreeObject(under, data, true)) {
      QoErr pe = 0;
      ExecFirst(it->path.c_str(), QO_LOCAL, "NewPP", 0, pe);
      if (ClassOf(it->path) == "Satellite" && QoUiCanAskUser()) {
        QoErr pd = 0;
        auto* dir =
            reinterpret_cast<const char*>(ExecFirst(AppPath().c_str(), QO_LOCAL, "PyxDir", 0, pd));
        // (and only where this build has its pages)
        if (QoUiOrbitWizardWanted(dir && !pd ? dir : "") &&
            QoUiDeadEndTip(it->path, "Orbit Wizard").empty()) {
          QoErr we = 0;
          QoUiOpenWindow(it->path.c_str(), QO_WIN_MODAL_SHEET, "Orbit Wizard", 0, 0, we);
        }
      }
    }
  }
  v->Repaint();
}

// The recently loaded object files (kept in the user's folder from run to run) and the
// classes allowed below each class.
#include "app/QoUiLastLoaded.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "app/QoPyx.h"
#include "app/QoPyxServices.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "platform/PxConfig.h"
#include "platform/PxPath.h"

namespace px = pyx::platform;

namespace {

// Keeps the recently loaded object files in g_recent and, separately, the child classes that each
// registered class takes in g_classes. UiLLInit builds the list from the user's file once a menu
// item has been set; QoUiLastLoadedAdd starts it if need be, enters the new object through Put and
// rewrites the file. A chosen entry comes back to QoUiLastLoadedCmd, which asks
// QoUiChooseInsertParent where to load it. That choice needs UiInitClassInfo to have run for the
// classes concerned, because a class without a record allows nothing. The menu item is borrowed,
// while the list owns its entries.
QoTUiMenuItem* g_menu = nullptr;
QoTList* g_recent = nullptr;

// The pointers in array lead into the strings of children, so children must be complete before
// array is filled and must not change afterwards.
struct ClassInfo {
  std::string name;
  bool filled = false;
  std::vector<std::string> children;
  std::vector<const char*> array;  // the names, ended by a null entry
};
std::deque<ClassInfo> g_classes;  // elements stay where they are as classes are added

std::string Str(const char* s) { return s ? s : ""; }

void FreeEntry(void* p, QoErr& err) {
  err = 0;
  auto* e = static_cast<QoTUiLastLoaded*>(p);
  for (char* t : {e->name, e->className, e->dir, e->ext}) QoMMemFree(t, err);
  QoMMemFree(e, err);
}

// ReadFile and QoUiLastLoadedAdd both pass folders through here, so /data/ and /data count as one
// folder in Find.
std::string StripSep(std::string dir) {
  if (!dir.empty() && px::isSeparator(dir.back())) dir.pop_back();
  return dir;
}

// Empty when there is no user folder; ReadFile and WriteFile then do nothing and the list lasts
// for this run alone.
std::string UserFile() {
  QoTPyxApp* a = QoPyxGetApp();
  if (!a || !a->userDir || !*a->userDir) return "";
  return std::string(a->userDir) + "/LastLoaded";
}

int32_t Capacity() {
  QoTPyxApp* a = QoPyxGetApp();
  return a && a->browser.maxLastLoaded > 0 ? a->browser.maxLastLoaded : 10;
}

// Name and folder alone decide a match; class and suffix are not compared.
QoTUiLastLoaded* Find(const std::string& name, const std::string& dir) {
  if (!g_recent) return nullptr;
  for (int32_t i = 0; i < g_recent->count; ++i) {
    auto* e = static_cast<QoTUiLastLoaded*>(g_recent->entries[i]);
    if (name == e->name && dir == e->dir) return e;
  }
  return nullptr;
}

// The file keeps one entry per line, its fields parted by tabs: a field holding a tab or
// a line end (or any other control byte) would turn into other entries at the next start.
bool Storable(const std::string& field) {
  // The byte must be unsigned: as signed values the bytes of UTF-8 text would be negative, fall
  // below 0x20 and be refused.
  for (unsigned char c : field)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}
bool Storable(const std::string& cls, const std::string& name, const std::string& dir,
              const std::string& ext) {
  return Storable(cls) && Storable(name) && Storable(dir) && Storable(ext);
}

// The text with its control bytes shown as escapes, for a message.
std::string Shown(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c < 0x20 || c == 0x7f) {
      // Holds a backslash, an x, two hex digits and the end byte, so byte 0x1b is shown as \x1b.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else
      out += static_cast<char>(c);
  }
  return out;
}

// Keeps the entry only when its file exists (a satellite also under ".v").
void Put(const std::string& cls, const std::string& name, const std::string& dir, std::string ext) {
  // Refuses in silence, which suits lines read from the file; QoUiLastLoadedAdd makes the same
  // Storable test first so that it can tell the user.
  if (!g_recent || !Storable(cls, name, dir, ext)) return;
  if (!QoAppFileExists(dir.c_str(), name.c_str(), ext.c_str())) {
    if (cls != "Satellite" || !QoAppFileExists(dir.c_str(), name.c_str(), ".v")) return;
    ext = ".v";
  }
  QoErr e;
  // Room is made before the insertion. If the limit drops from 10 to 5 while 10 entries are held,
  // six go and the new one makes five.
  while (g_recent->count >= Capacity() && g_recent->count > 0)
    QoUtListDeleteNthEntry(0, g_recent, e);
  auto* x = QoMMemNew<QoTUiLastLoaded>(e);
  if (!x) return;
  x->name = QoUtFileNewText(name.c_str());
  x->className = QoUtFileNewText(cls.c_str());
  x->dir = QoUtFileNewText(dir.c_str());
  x->ext = QoUtFileNewText(ext.c_str());
  QoUtListInsertEntry(x, 1, g_recent, e);
}

void ReadFile() {
  std::string file = UserFile();
  if (file.empty()) return;
  FILE* f = px::openFile(file, "rb");
  if (!f) return;
  std::string line;
  while (px::readLine(f, line)) {
    if (line.empty()) continue;
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
      // Empty fields are kept, so an entry without a suffix still has four fields, the last one
      // empty.
      size_t tab = line.find('\t', start);
      fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    if (fields.size() != 4 || fields[0].empty()) continue;
    // The file holds the name before the class, while Put takes the class first. Entries whose
    // file has gone are dropped here and vanish from the stored file at the next WriteFile.
    Put(fields[1], fields[0], StripSep(fields[2]), fields[3]);
  }
  std::fclose(f);
}

// The whole list, oldest first, written beside the old file and renamed over it.
void WriteFile() {
  std::string file = UserFile();
  if (file.empty() || !g_recent) return;
  std::string text;
  // ReadFile replays the lines through Put in this order, so turning the loop round would reverse
  // the list at the next start.
  for (int32_t i = g_recent->count - 1; i >= 0; --i) {
    auto* e = static_cast<QoTUiLastLoaded*>(g_recent->entries[i]);
    text +=
        Str(e->name) + "\t" + Str(e->className) + "\t" + Str(e->dir) + "\t" + Str(e->ext) + "\n";
  }
  px::saveFileAtomically(file, text);
}

ClassInfo* InfoOf(const std::string& cls) {
  for (ClassInfo& c : g_classes)
    if (c.name == cls) return &c;
  return nullptr;
}

bool Allows(const ClassInfo* c, const char* cls) {
  if (!c || !cls) return false;
  for (const std::string& n : c->children)
    if (n == cls) return true;
  return false;
}

const char* const* Suffixes(const char* path, const char* msg) {
  QoErr e;
  auto r = ExecFirst(path, QO_UPLOCAL, msg, 0, e);
  return e ? nullptr : reinterpret_cast<const char* const*>(r);
}

}  // namespace

// The caller frees the result with QoMMemFree. Null means no folder was given or
// QoUtPathLimitProblem objected to the path.
char* QoAppPathJoinAlloc(const char* dir, const char* name, const char* ext) {
  if (!dir) return nullptr;
  const std::string path = QoUtPathMake(dir, name, ext);
  if (!QoUtPathLimitProblem(path).empty()) return nullptr;
  return QoUtFileNewText(path.c_str());
}

// Tests that the file can be read, not merely that it exists; a path that cannot be built counts
// as absent.
int32_t QoAppFileExists(const char* dir, const char* name, const char* ext) {
  char* p = QoAppPathJoinAlloc(dir, name, ext);
  if (!p) return 0;
  int32_t kind = 0;
  int32_t ok = QoUtFileIsReadable(p, &kind) == 1 ? 1 : 0;
  QoErr e;
  QoMMemFree(p, e);
  return ok;
}

void QoUiLastLoadedSetMenu(QoTUiMenuItem* item) { g_menu = item; }

QoTList* QoUiLastLoadedList() { return g_recent; }

// Works once: later calls find g_recent set and return. Before a menu item is set it does nothing
// and may be called again.
QoWord UiLLInit(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  if (g_recent || !g_menu) return 0;
  QoErr e;
  g_recent = QoUtListCreate(FreeEntry, nullptr, QO_LIST_APPEND, e);
  if (!g_recent) return 0;
  QoTList* items = QoUtListCreate(QoUiMenuItemFree, nullptr, QO_LIST_PREPEND, e);
  if (items) {
    if (g_menu->subItems) QoUtListDelete(g_menu->subItems, e);
    g_menu->subItems = items;
  }
  // Has to follow the creation of g_recent, since Put drops every entry without it.
  ReadFile();
  return 0;
}

void QoUiLastLoadedAdd(const char* objPath, const char* dir, const char* className) {
  if (!g_menu || !objPath || !dir || !className) return;
  QoErr e;
  // The stored entries must be in the list before WriteFile below replaces the whole file.
  UiLLInit(objPath, 0, 0, e);
  std::string d = StripSep(dir);
  std::string name = Str(QoUtGetInstName(objPath, e));
  // An object already listed is left as it is and keeps its place.
  if (e || name.empty() || Find(name, d)) return;
  const char* const* s = Suffixes(objPath, "FILELOADSUFFIXES");
  std::string ext = s && s[0] ? s[0] : "";
  if (!Storable(className, name, d, ext)) {
    QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, "QoUiLastLoaded", __LINE__,
                "%s in %s is not kept among the recent files: the folder's name holds a "
                "tab, a line end or another control character",
                name.c_str(), Shown(d).c_str());
    return;
  }
  Put(className, name, d, ext);
  WriteFile();
}

// Answers the recent files that bear the first scenario suffix and can still be read, or 0 when
// there are none. The list is new at each call but shares its entries with g_recent, so
// QoUtListNoFree is needed to keep its deletion from freeing them, and they must not be used after
// Put has removed them.
QoWord UiGetLastLoaded(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  if (!g_recent || !path) return 0;
  std::string slot = std::string(path) + "/Scenario";
  QoErr e;
  auto* s = reinterpret_cast<const char* const*>(
      ExecFirst(slot.c_str(), QO_LOCAL, "FILELOADSUFFIXES", 0, e));
  if (e || !s || !s[0]) return 0;
  QoTList* out = nullptr;
  for (int32_t i = 0; i < g_recent->count; ++i) {
    auto* x = static_cast<QoTUiLastLoaded*>(g_recent->entries[i]);
    if (std::strcmp(x->ext, s[0]) != 0 || !QoAppFileExists(x->dir, x->name, x->ext)) continue;
    if (!out) out = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    if (out) QoUtListAddEntry(x, out, e);
  }
  return reinterpret_cast<QoWord>(out);
}

// The command data is the recent entry itself. The answer is 1 when the load gave no error, and 0
// otherwise or when no loader is registered.
QoWord QoUiLastLoadedCmd(uint32_t, QoWord commandData, QoTUiMenuItem*) {
  auto* x = reinterpret_cast<QoTUiLastLoaded*>(commandData);
  QoTPyxServices& s = QoPyxServices();
  if (!x || !s.loadObjectFile) return 0;
  std::string sel;
  QoWord item = 0, parentItem = 0;
  if (s.browserSelection) s.browserSelection(sel, item, parentItem);
  if (sel.empty()) sel = QO_APP_PATH;
  std::string parent;
  QoWord under = QoUiChooseInsertParent(x->className, sel.c_str(), parent, item, parentItem);
  char* file = QoAppPathJoinAlloc(x->dir, x->name, x->ext);
  if (!file) return 0;
  std::string newPath;
  QoErr err = 0;
  s.loadObjectFile(x->name, x->className, file, x->dir, parent.c_str(), under, newPath, err);
  QoErr e;
  QoMMemFree(file, e);
  if (!err && !newPath.empty()) ExecFirst(newPath.c_str(), QO_UPLOCAL, "UpdateGfx", 0, e);
  return err ? 0 : 1;
}

// The object's path comes as the argument (the handler itself runs on the Application).
QoWord UiInitClassInfo(const char* appPath, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  const char* path = arg ? reinterpret_cast<const char*>(arg) : appPath;
  if (!path) return 0;
  QoErr e;
  std::string cls = Str(QoUtGetClassName(path, e));
  if (e || cls.empty()) return 0;
  ClassInfo* c = InfoOf(cls);
  // Only the first call for a class answers the array; later ones answer 1, which must not be
  // taken for a pointer.
  if (c && c->filled) return 1;
  if (!c) {
    g_classes.push_back({cls, false, {}, {}});
    c = &g_classes.back();
  }
  int32_t n = 0;
  char** names = QoUtGetChildClassNames(path, &n, e);
  for (int32_t i = 0; i < n; ++i) c->children.push_back(names[i]);
  QoUtFreeNames(names, n);
  // A separate pass, because growing children can move its strings and would leave earlier
  // pointers dangling.
  for (const std::string& name : c->children) c->array.push_back(name.c_str());
  c->array.push_back(nullptr);
  c->filled = true;
  return reinterpret_cast<QoWord>(c->array.data());
}

int32_t QoUiClassAllows(const char* ownerClass, const char* className) {
  return Allows(InfoOf(Str(ownerClass)), className) ? 1 : 0;
}

// Accepts a class that can go below the object or beside it. Without a record for the object's own
// class the answer is 0, even if the parent's class would take it.
int32_t QoUiIsChildClassAllowed(const char* path, const char* className) {
  if (!path || !className) return 0;
  QoErr e;
  ClassInfo* own = InfoOf(Str(QoUtGetClassName(path, e)));
  if (!own) return 0;
  if (Allows(own, className)) return 1;
  ClassInfo* parent = InfoOf(Str(QoUtGetParentClassName(path, e)));
  return Allows(parent, className) ? 1 : 0;
}

QoWord QoUiChooseInsertParent(const char* className, const char* selectedPath,
                              std::string& parentPath, QoWord selectedItem, QoWord parentItem) {
  QoErr e;
  std::string sel = Str(selectedPath);
  ClassInfo* own = InfoOf(Str(QoUtGetClassName(sel.c_str(), e)));
  ClassInfo* par = InfoOf(Str(QoUtGetParentClassName(sel.c_str(), e)));
  std::string up = sel;
  size_t cut = up.rfind('/');
  if (cut != std::string::npos) up.resize(cut);
  cut = up.rfind('/');
  if (cut != std::string::npos) up.resize(cut);
  bool below;
  // The class with the shorter child list decides. If the selected object's class takes 2 classes
  // and its parent's takes 8, the new object goes below only when it is one of the 2. If they take
  // 8 and 1, it goes below unless it is that 1. When a record is missing, only the selected
  // object's own class is asked.
  if (!par || !own || own->children.size() <= par->children.size())
    below = Allows(own, className);
  else
    below = !Allows(par, className);
  // A selection such as /Application/PYX leaves up empty after both cuts, so its own path is used.
  parentPath = below || up.empty() ? sel : up;
  return below ? selectedItem : parentItem;
}

// The stored file is left alone, and the menu item is only forgotten because it is not owned here.
void QoUiLastLoadedResetForTest() {
  QoErr e;
  if (g_recent) QoUtListDelete(g_recent, e);
  g_recent = nullptr;
  g_menu = nullptr;
  g_classes.clear();
}

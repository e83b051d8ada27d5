/*
 * Loads the shared libraries found in the search folders and keeps a record of those that export a
 * known entry point and give a name. The records sit in a list on the application object, and each
 * owns its texts and its library handle. The lookup functions at the end read that list, so they
 * find nothing until QoPyxLoadExtModules has run. A module is known by its index: one lookup turns
 * a name into it, and others take its address.
 */
#include "app/QoPyxExternal.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/QoPyx.h"
#include "app/QoUtDll.h"
#include "core/QoMMem.h"
#include "core/QoUtDir.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtil.h"

namespace {

constexpr const char* kFile = "QoPyxExternal";

struct Kind {
  int32_t kind;
  const char* entry;
};
// The order counts: a library that exports both functions is registered under the first only. The
// entry function is also what supplies the module's name.
constexpr Kind kKinds[] = {{QO_EXTMOD_TLE, "TLEInitialize"},
                           {QO_EXTMOD_ATMOS, "AtmosDensityModelName"}};

using EntryFn = const char* (*)();

// Null stays null, so Register can tell that an entry function gave no name.
char* Copy(const char* text) { return text ? QoUtFileNewText(text) : nullptr; }

// Frees both listed records and the half-built ones from Register, whose library and texts may be
// null. The record goes last because the other calls read their pointers from it.
void FreeModule(void* entry, QoErr& err) {
  auto* m = static_cast<QoTExtModule*>(entry);
  if (!m) return;
  QoUtDllFree(m->library);
  QoMMemFree(m->entryName, err);
  QoMMemFree(m->name, err);
  QoMMemFree(m->path, err);
  QoMMemFree(m, err);
}

int CmpModule(const void* a, const void* b) {
  auto* x = static_cast<const QoTExtModule*>(a);
  auto* y = static_cast<const QoTExtModule*>(b);
  if (x->name && y->name) return std::strcmp(x->name, y->name);
  // Only a fallback, since Register lists no record without a name.
  return x->index < y->index ? -1 : (x->index > y->index ? 1 : 0);
}

QoTList* Modules() {
  QoTPyxApp* app = QoPyxGetApp();
  return app ? app->extModules : nullptr;
}

// PYX_MODULES_PATH split at every ':' and line end, else the home folder's Modules.
std::vector<std::string> SearchDirs() {
  std::vector<std::string> dirs;
  // A variable that is set but empty gives no folders at all; the home folder is used only when it
  // is unset.
  if (const char* env = std::getenv("PYX_MODULES_PATH")) {
    std::string piece;
    for (const char* p = env;; ++p) {
      // The closing '\0' counts as a separator, so the last piece is stored before the loop ends.
      // Empty pieces are dropped: "a::b" gives a and b, and the loader may call back() on every
      // folder.
      if (*p == ':' || *p == '\n' || *p == '\r' || *p == '\0') {
        if (!piece.empty()) dirs.push_back(piece);
        piece.clear();
        if (!*p) break;
      } else {
        piece += *p;
      }
    }
    return dirs;
  }
  QoErr err = 0;
  char* home = QoUtGetHomeDir(nullptr, err);
  std::string dir = home ? home : "";
  QoMMemFree(home, err);
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  dirs.push_back(dir + "Modules");
  return dirs;
}

bool Readable(const char* path) {
  int32_t kind = 0;
  return QoUtFileIsReadable(path, &kind) == 1;
}

// The record's library, loaded again when it was unloaded and the file is readable.
void* EnsureLoaded(QoTExtModule* m) {
  // The handle is kept in the record, so later calls reuse it and FreeModule releases it. A null
  // record gives null, which lets callers pass on a failed ByIndex.
  if (m && !m->library && m->path && Readable(m->path)) m->library = QoUtDllLoad(m->path);
  return m ? m->library : nullptr;
}

QoTExtModule* ByIndex(QoWord arg) {
  QoTList* list = Modules();
  if (!list || !arg) return nullptr;
  QoErr err = 0;
  // arg is the address of an int32_t, not the number itself. Positions count from 1 and match the
  // index field, because records are appended and numbered in the same order.
  return static_cast<QoTExtModule*>(
      QoUtListGetNthEntry(*reinterpret_cast<const int32_t*>(arg), list, err));
}

// Registers the library under the first kind whose entry point it exports; false when it
// is no module.
bool Register(QoTList* list, const char* path, void* lib, int32_t& counter) {
  for (const Kind& k : kKinds) {
    auto fn = reinterpret_cast<EntryFn>(QoUtDllGetProc(lib, k.entry));
    if (!fn) {
      QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, kFile, __LINE__, " Initialize function %s not in %s.",
                  k.entry, path);
      continue;
    }
    // The text comes from inside the library, so the record keeps a copy.
    const char* name = fn();
    QoErr err = 0;
    auto* m = QoMMemNew<QoTExtModule>(err);
    // The counter moves on only after a record is listed, so a failed try leaves no gap in the
    // numbers.
    if (m) *m = QoTExtModule{k.kind, Copy(k.entry), Copy(name), counter, Copy(path), lib};
    if (!m || !m->name || !m->entryName || !m->path) {
      QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, kFile, __LINE__,
                  " Could not retrieve module name for %s.", path);
      // Otherwise FreeModule would unload lib while the next kind still has to be looked up in it.
      if (m) m->library = nullptr;  // the caller frees the library
      FreeModule(m, err);
      continue;
    }
    // From here the list's record owns lib, and returning true keeps the caller from unloading it.
    QoUtListAddEntry(m, list, err);
    ++counter;
    return true;
  }
  return false;
}

}  // namespace

void QoPyxLoadExtModules() {
  QoTPyxApp* app = QoPyxGetApp();
  if (!app) return;
  QoErr err = 0;
  // A repeated call empties the list and numbers from 1 again, so an index obtained earlier may
  // then stand for another module.
  if (app->extModules)
    QoUtListClear(app->extModules, err);
  else
    app->extModules = QoUtListCreate(FreeModule, CmpModule, QO_LIST_APPEND, err);
  QoTList* list = app->extModules;
  if (!list) return;
  int32_t counter = 1;
  for (const std::string& dir : SearchDirs()) {
    QoTList* names = QoUtDirListSuffix(dir.c_str(), ".so", err);
    if (!names) continue;
    // QoUtListGetNthEntry counts from 1, unlike the entries array that the lookups read from 0.
    for (int32_t i = 1; i <= names->count; ++i) {
      std::string path = dir;
      if (path.back() != '/') path += '/';
      path += static_cast<const char*>(QoUtListGetNthEntry(i, names, err));
      if (!Readable(path.c_str())) {
        QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, kFile, __LINE__, " %s not readable", path.c_str());
        continue;
      }
      // One load per file: its start-up code runs once, whatever kinds are tried.
      void* lib = QoUtDllLoad(path.c_str());
      if (!lib) {
        QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, kFile, __LINE__, " %s could not be opened", path.c_str());
        continue;
      }
      QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, kFile, __LINE__, " %s Opened", path.c_str());
      if (!Register(list, path.c_str(), lib, counter)) QoUtDllFree(lib);
    }
    QoUtListDelete(names, err);
  }
}

QoWord QoPyxHaveExtModule(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  // Static because its address is the answer, which the next call overwrites. That address is not
  // null even for a count of 0, so callers must read the value.
  static int32_t count = 0;
  QoTList* list = Modules();
  if (list) {
    count = 0;
    for (int32_t i = 0; i < list->count; ++i) {
      auto* m = static_cast<const QoTExtModule*>(list->entries[i]);
      // A null arg counts every record, otherwise arg points to the kind wanted. With two TLE
      // modules and one ATMOS module, null gives 3 and the address of QO_EXTMOD_ATMOS gives 1.
      if (!arg || m->kind == *reinterpret_cast<const int32_t*>(arg)) ++count;
    }
  }
  return reinterpret_cast<QoWord>(&count);
}

QoWord QoPyxGetExtModName(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTExtModule* m = ByIndex(arg);
  if (!m) return 0;
  // The name is returned even when the library cannot be loaded again. It belongs to the record
  // and lasts only as long as that does.
  EnsureLoaded(m);
  return reinterpret_cast<QoWord>(m->name);
}

QoWord QoPyxGetExtModType(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  static int32_t kind = 0;
  QoTExtModule* m = ByIndex(arg);
  if (!m) return 0;
  kind = m->kind;
  return reinterpret_cast<QoWord>(&kind);
}

QoWord QoPyxExtModuleFind(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTList* list = Modules();
  const char* name = reinterpret_cast<const char*>(arg);
  if (!list || !name) return 0;
  for (int32_t i = 0; i < list->count; ++i) {
    auto* m = static_cast<QoTExtModule*>(list->entries[i]);
    if (!m->name || !*m->name || std::strcmp(m->name, name) != 0) continue;
    // Answers the index itself, not an address; to use it with the other lookups, store it in an
    // int32_t and pass its address. 0 is free to mean failure because indexes start at 1. The
    // first record with the name decides, and a later duplicate is not tried.
    return EnsureLoaded(m) ? m->index : 0;
  }
  return 0;
}

// Only the record's own library is searched: a function of the same name in another
// module is never answered for this one.
QoWord QoPyxExtModFunction(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTExtModule* m = ByIndex(arg);
  if (!m || !m->name) return 0;
  // The module's name doubles as the symbol looked up: if the entry function returned "Abc", the
  // library must export "Abc".
  return reinterpret_cast<QoWord>(QoUtDllGetProc(EnsureLoaded(m), m->name));
}

QoWord QoPyxGetExtModLib(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  // The handle stays the record's own, and FreeModule unloads it later.
  return reinterpret_cast<QoWord>(EnsureLoaded(ByIndex(arg)));
}

const QoTMethod* QoPyxExtModuleMethods(int32_t* count) {
  static const QoTMethod methods[] = {
      {"GetExtModName", QoPyxGetExtModName, 1}, {"GetExtModType", QoPyxGetExtModType, 1},
      {"GetExtModLib", QoPyxGetExtModLib, 1},   {"HaveExtModule", QoPyxHaveExtModule, 1},
      {"ExtModuleFind", QoPyxExtModuleFind, 1}, {"ExtModFunction", QoPyxExtModFunction, 1},
  };
  if (count) *count = static_cast<int32_t>(sizeof methods / sizeof methods[0]);
  return methods;
}

/*
 * Keeps one list of loaded libraries, each record pairing the name used for loading with the
 * module handle and, when known, the device and inode of its file. GetInstance searches by name,
 * then by file identity, and loads when both miss; LoadDll skips the search. Both end in
 * LoadListed, which releases what it has built and throws when a step fails. The destructor closes
 * the modules before deleting the list, whereas Detach deletes the list alone.
 */
#include "core/QoDllManager.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "platform/PxPath.h"
#include "platform/PyxLibrary.h"

namespace {

struct DllRec {
  char* name;
  void* module;
  // identity of the file loaded (0 when the loader found it on its own search path)
  dev_t dev;
  ino_t ino;
  bool known;
};

// Frees the record and its name but does not close the module, so code that drops a record must
// first decide whether the library stays loaded.
void FreeRec(void* entry, QoErr& err) {
  err = 0;
  auto* rec = static_cast<DllRec*>(entry);
  if (!rec) return;
  QoMMemFree(rec->name, err);
  QoMMemFree(rec, err);
}

// The key is the bare name and not a record, so a lookup passes the text itself.
int CmpName(const void* key, const void* entry) {
  return std::strcmp(static_cast<const char*>(key), static_cast<const DllRec*>(entry)->name);
}

// The file a name stands for: the exact name when it exists, else a case-blind match.
// A bare name ("libfoo.so") is the loader's to find on its search path, never taken from
// the current folder.
std::string LoaderPath(const char* fileName, struct stat& st, bool& known) {
  std::string native = pyx::platform::toNative(fileName);
  known = false;
  // With no slash, known stays false, so a library loaded this way can later be found by its name
  // alone.
  if (native.find('/') == std::string::npos) return native;
  std::string path = pyx::platform::resolve(native);
  known = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  return known ? path : native;
}

void PostError(const char* text) {
  QoUtMsgPost(QO_MSG_ERROR, 1, 0, 0, __FILE__, __LINE__, "%s", text);
}

// A failure after the library was opened must not leave it loaded behind our back.
[[noreturn]] void Unload(void* module, const char* text) {
  pyx::LibraryClose(module);
  throw QoResourceError(text);
}

}  // namespace

QoDllManager::~QoDllManager() {
  if (!list_) return;
  QoErr err;
  QoUtListIterate(list_, err);
  if (err) {
    PostError("QoUtListIterate");
  } else {
    for (;;) {
      auto* rec = static_cast<DllRec*>(QoUtListNextEntry(list_, err));
      if (err) {
        PostError("QoUtListNextEntry");
        break;
      }
      if (!rec) break;
      if (!pyx::LibraryClose(rec->module)) PostError("FreeLibrary returned 0");
    }
  }
  QoUtListDelete(list_, err);
  if (err) PostError("ERROR Deleting DLL list");
  list_ = nullptr;
}

void* QoDllManager::Find(const char* name) const {
  QoErr err;
  void* found = QoUtListGetEntry(name, list_, err);
  if (err) throw QoResourceError("QoUtListGetEntry: Could NOT find resource DLL");
  if (found) return static_cast<DllRec*>(found)->module;
  // another spelling of a file already loaded
  struct stat st;
  bool known = false;
  LoaderPath(name, st, known);
  // Without a file identity there is nothing to compare, and GetInstance goes on to load.
  if (!known) return nullptr;
  int32_t n = QoUtListNumEntries(list_, err);
  // List positions count from 1. Records with known false are passed over because their dev and
  // ino were not filled in. stat follows symbolic links, so a link and its target match here.
  for (int32_t i = 1; i <= n; ++i) {
    auto* rec = static_cast<DllRec*>(QoUtListGetNthEntry(i, list_, err));
    if (rec && rec->known && rec->dev == st.st_dev && rec->ino == st.st_ino) return rec->module;
  }
  return nullptr;
}

void* QoDllManager::GetInstance(const char* fileName) {
  try {
    if (!fileName) throw QoResourceError("Resource filename is NULL.");
    // The native spelling is both the search key and the name recorded on loading. LoadDll records
    // the name as it was passed, so such an entry may match only through its file identity.
    std::string name = pyx::platform::toNative(fileName);
    if (list_) {
      if (void* module = Find(name.c_str())) return module;
    }
    return LoadListed(name.c_str());
  } catch (const QoResourceError& e) {
    // The new exception gets its own copy of the text, and the handler below turns other
    // exceptions into the same type, so callers need to catch just QoResourceError.
    throw QoResourceError(e);
  } catch (...) {
    throw QoResourceError("Exception from QoDllManager::GetInstance");
  }
}

void* QoDllManager::LoadDll(const char* fileName) {
  try {
    if (!fileName) throw QoResourceError("Unable to load resource file.");
    return LoadListed(fileName);
  } catch (const QoResourceError& e) {
    throw QoResourceError(e);
  } catch (...) {
    throw QoResourceError("exception in QoDllManager::LoadDll");
  }
}

void* QoDllManager::LoadListed(const char* fileName) {
  struct stat st;
  bool known = false;
  std::string path = LoaderPath(fileName, st, known);
  void* module = pyx::LibraryOpen(path, nullptr);
  if (!module) throw QoResourceError("Unable to load resource file.");
  QoErr err;
  auto* rec = QoMMemNew<DllRec>(err);
  if (err || !rec) Unload(module, "QoMMemAlloc");
  size_t n = std::strlen(fileName);
  rec->name = static_cast<char*>(QoMMemAlloc(n + 1, 1, err));
  if (err || !rec->name) {
    QoMMemFree(rec, err);
    Unload(module, "QoMMemAlloc");
  }
  std::memcpy(rec->name, fileName, n + 1);
  rec->module = module;
  rec->known = known;
  if (known) {
    rec->dev = st.st_dev;
    rec->ino = st.st_ino;
  }
  if (!list_) {
    list_ = QoUtListCreate(FreeRec, CmpName, QO_LIST_APPEND, err);
    if (err || !list_) {
      // Back to null, so that the next load tries to create the list again.
      list_ = nullptr;
      FreeRec(rec, err);
      Unload(module, "QoDllManager::Could NOT Create List-->QoUtListCreate");
    }
  }
  QoUtListAddEntry(rec, list_, err);
  if (err) {
    // The list takes over the record only when the add succeeds; until then it is freed here.
    FreeRec(rec, err);
    Unload(module, "QoUtListAddEntry");
  }
  return module;
}

void QoDllManager::Detach() {
  // The records go, the libraries stay.
  QoErr err;
  QoUtListDelete(list_, err);
  // With no list the destructor closes nothing, and a later load starts a new one.
  list_ = nullptr;
}

int32_t QoDllManager::NumLoaded() const {
  QoErr err;
  return QoUtListNumEntries(list_, err);
}

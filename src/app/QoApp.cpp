// The Application's path and the links between objects and the files they were inserted
// from (a linked object is saved back to its own file, and so are its descendants).
#include <cstring>
#include <string>

#include "app/QoPyx.h"
#include "app/QoUiLastLoaded.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"

namespace {

constexpr const char* kFile = "QoApp";

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kFile, line, 0, e);
}

// Means something only together with g_haveAppPath: the flag, not an empty text, tells
// QoAppGetPath that no path was set yet.
std::string g_appPath;
bool g_haveAppPath = false;
QoWord g_winInfo = 0;

// One linked object. The address of its instance data is the key that FindLink compares; dir and
// file are the entry's own copies, and file holds the relDir text of the link request.
struct Link {
  QoWord data;  // not owned
  char* dir;
  char* file;
};

// Null until the first QoAppMakeLink whose object exists. Without a list LinkStart gives -1
// unposted; once the list exists, even emptied, the queries answer "no link" without an error.
QoTList* g_links = nullptr;

// Given to the list as its free function, and called directly by QoAppMakeLink for an entry that
// could not be completed.
void FreeLink(void* entry, QoErr& err) {
  err = 0;
  auto* l = static_cast<Link*>(entry);
  QoMMemFree(l->dir, err);
  QoMMemFree(l->file, err);
  QoMMemFree(l, err);
}

std::string PathOfData(QoWord data) {
  QoErr e;
  char* p = QoUtGetInstPath(data, e);
  std::string s = p ? p : "";
  QoMMemFree(p, e);
  return s;
}

// Entries of unloaded objects are purged when the object goes (the Application is a
// referrer of every linked object), so a record address matches only its own object.
int32_t FindLink(QoWord data) {
  // A null address matches nothing. The index returned counts from 0 while QoUtListDeleteNthEntry
  // counts from 1, hence the i + 1 in the callers.
  if (!g_links || !data) return -1;
  for (int32_t i = 0; i < g_links->count; ++i)
    if (static_cast<Link*>(g_links->entries[i])->data == data) return i;
  return -1;
}

// Shared checks of the link messages: the list, the argument and the object's data.
bool LinkStart(const char* path, bool objectMustExist, QoWord& data, QoErr& err) {
  err = 0;
  data = 0;
  if (!g_links) {
    err = static_cast<QoErr>(-1);
    return false;
  }
  if (!path) {
    err = QO_ERR_NULL_ARG;
    Post(err, __LINE__);
    return false;
  }
  QoErr e;
  data = QoUtGetInstData(path, e);
  // With objectMustExist false an unknown object returns false and leaves err at 0, so QoAppIsLink
  // can answer a plain "no" for it.
  if (e || !data) {
    if (objectMustExist) {
      err = QO_ERR_NO_PATH;
      Post(err, __LINE__);
    }
    return false;
  }
  return true;
}

}  // namespace

// Hands out a fresh copy that the caller frees with QoMMemFree. On failure *out is null, provided
// out itself was given.
void QoAppGetPath(char** out, QoErr& err) {
  err = 0;
  if (!out) {
    err = QO_ERR_APP_PATH_ARG;
    Post(err, __LINE__);
    return;
  }
  *out = nullptr;
  if (!g_haveAppPath) {
    err = QO_ERR_APP_NO_PATH;
    return;
  }
  *out = QoUtFileNewText(g_appPath.c_str());
  if (!*out) err = QO_ERR_NO_MEMORY;
}

// Sends WinInfo to the object at once, so the object must already be reachable by that path;
// during NEW, QoAppKeepPath takes this place.
void QoAppSetPath(const char* path, QoErr& err) {
  err = 0;
  if (!path) {
    err = QO_ERR_APP_PATH_ARG;
    Post(err, __LINE__);
    return;
  }
  g_appPath = path;
  g_haveAppPath = true;
  QoErr e;
  g_winInfo = Exec(path, QO_LOCAL, "WinInfo", 0, nullptr, e);
}

QoWord QoAppGetWinInfo() { return g_winInfo; }

// Inside NEW the object is not reachable by its path yet: only the path is kept.
void QoAppKeepPath(const char* path) {
  g_appPath = path ? path : "";
  g_haveAppPath = path != nullptr;
}

// Answers 1 when the object already has a link, whose folder and file then stay as they were, and
// 0 for a new link. Errors answer 0 too, so callers must look at err.
QoWord QoAppMakeLink(const char* path, QoWord data, QoWord arg, QoErr& err) {
  (void)path;
  (void)data;
  err = 0;
  auto* a = reinterpret_cast<const QoTDbLinkRequest*>(arg);
  if (!a || !a->path || !a->dir || !a->relDir) {
    err = QO_ERR_NULL_ARG;
    Post(err, __LINE__);
    return 0;
  }
  QoErr e;
  QoWord obj = QoUtGetInstData(a->path, e);
  if (e || !obj) {
    err = QO_ERR_NO_PATH;
    Post(err, __LINE__);
    return 0;
  }
  if (!g_links) {
    g_links = QoUtListCreate(FreeLink, nullptr, QO_LIST_APPEND, err);
    if (err) return 0;
  }
  if (FindLink(obj) >= 0) return 1;
  auto* l = QoMMemNew<Link>(err);
  if (err) return 0;
  l->data = obj;
  l->dir = QoUtFileNewText(a->dir);
  l->file = QoUtFileNewText(a->relDir);
  if (!l->dir || !l->file) {
    FreeLink(l, e);
    err = QO_ERR_NO_MEMORY;
    return 0;
  }
  QoUtListAddEntry(l, g_links, err);
  // The referrer entry is what brings the unload notice to QoAppRefNotify, which then drops the
  // link before its address can belong to another object.
  if (!err && g_haveAppPath) QoUtAddReferrer(g_appPath.c_str(), a->path, 0, e);
  return 0;
}

int32_t QoAppHasLinkOf(QoWord data) { return FindLink(data) >= 0; }

QoWord QoAppRefNotify(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* n = reinterpret_cast<const QoTRefNotify*>(arg);
  if (n && n->event == QO_REF_UNLOAD) {
    QoErr e;
    // FindLink returns -1 without a list as well, so the loop needs no separate test for g_links.
    for (int32_t i; (i = FindLink(n->objData)) >= 0;) QoUtListDeleteNthEntry(i + 1, g_links, e);
  }
  return QoUiClipboardRefNotify(path, data, arg, err);
}

QoWord QoAppIsLink(const char* path, QoWord data, QoWord arg, QoErr& err) {
  (void)path;
  (void)data;
  QoWord obj;
  if (!LinkStart(reinterpret_cast<const char*>(arg), false, obj, err)) return 0;
  QoErr e;
  // The walk starts at the object itself and goes up through its parents, so a descendant of a
  // linked object counts as linked.
  for (QoWord d = obj; d; d = QoUtGetParentData(d, e))
    if (FindLink(d) >= 0) return 1;
  return 0;
}

// Removes the links of the object and of its ancestors. Answers 0 when at least one was removed,
// and 1 when none was found or the checks failed.
QoWord QoAppUnLink(const char* path, QoWord data, QoWord arg, QoErr& err) {
  (void)path;
  (void)data;
  QoWord obj;
  if (!LinkStart(reinterpret_cast<const char*>(arg), true, obj, err)) return err ? 1 : 0;
  QoErr e;
  QoWord result = 1;
  for (QoWord d = obj; d; d = QoUtGetParentData(d, e)) {
    int32_t i = FindLink(d);
    if (i >= 0) {
      QoUtListDeleteNthEntry(i + 1, g_links, e);
      result = 0;
    }
  }
  return result;
}

QoWord QoAppUnLinkChildren(const char* path, QoWord data, QoWord arg, QoErr& err) {
  (void)path;
  (void)data;
  QoWord obj;
  if (!LinkStart(reinterpret_cast<const char*>(arg), true, obj, err)) return 0;
  QoErr e;
  // Runs backwards because a deletion moves the later entries down by one; the indexes still to be
  // visited stay valid.
  for (int32_t i = g_links->count - 1; i >= 0; --i) {
    auto* l = static_cast<Link*>(g_links->entries[i]);
    bool below = l->data != obj && QoUtIsDescendant(l->data, obj, e) == 1 && !e;
    if (below && !PathOfData(l->data).empty()) QoUtListDeleteNthEntry(i + 1, g_links, e);
  }
  int32_t own = FindLink(obj);
  if (own >= 0) QoUtListDeleteNthEntry(own + 1, g_links, e);
  return 0;
}

QoWord QoAppGetLinkDir(const char* path, QoWord data, QoWord arg, QoErr& err) {
  (void)path;
  (void)data;
  auto* a = reinterpret_cast<const QoTDbGetLinkRequest*>(arg);
  QoWord obj;
  if (!LinkStart(a ? a->path : nullptr, true, obj, err)) return 0;
  QoErr e;
  // The nearest link wins: the object's own first, then that of its closest linked ancestor. The
  // texts handed out belong to the entry and last only as long as the link.
  for (QoWord d = obj; d; d = QoUtGetParentData(d, e)) {
    int32_t i = FindLink(d);
    if (i < 0) continue;
    auto* l = static_cast<Link*>(g_links->entries[i]);
    if (a->dir) *a->dir = l->dir;
    if (a->relDir) *a->relDir = l->file;
    return 1;
  }
  return 0;
}

void QoAppResetForTest() {
  QoErr e;
  if (g_links) QoUtListDelete(g_links, e);
  g_links = nullptr;
  g_appPath.clear();
  g_haveAppPath = false;
  g_winInfo = 0;
}

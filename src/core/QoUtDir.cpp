/*
 * Lists, searches, copies and deletes folders, tests name endings, and reads and writes settings
 * through the platform's configuration store. The listing functions share one template, which
 * opens the resolved folder, takes the status of each entry and lets a selector decide which names
 * enter the list. Copying and deleting recurse over the same open, read and close calls, but use
 * lstat so that a link is handled as a link. A name read from a handle lasts only until the next
 * read or the close.
 */
#include "core/QoUtDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "core/QoUtString.h"
#include "platform/PxConfig.h"
#include "platform/PxPath.h"

namespace px = pyx::platform;

namespace {

bool IsSep(char c) { return c == '/' || c == '\\'; }

std::string Join(const std::string& dir, const char* name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

bool IsDots(const char* n) { return !std::strcmp(n, ".") || !std::strcmp(n, ".."); }

char* NewText(const char* s) { return QoUtFileNewText(s); }

void Add(QoTList* list, const char* name) {
  QoErr e;
  if (char* t = NewText(name)) QoUtListAddEntry(t, list, e);
}

// Walks the entries of an existing folder (given in its resolved form); the selector sees
// the entry's name and its status (stat, links followed) and says whether to keep it.
template <class Select>
QoTList* Listing(const char* dir, bool missingIsError, uint32_t type, QoErr& err, Select keep) {
  err = 0;
  if (!dir) {
    err = QO_ERR_FILE_MISSING;
    return nullptr;
  }
  std::string path = px::resolve(dir);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    // Callers choose whether a missing path is an error; a path that exists but is no folder is
    // one in either case.
    if (missingIsError) err = QO_ERR_FILE_MISSING;
    return nullptr;
  }
  if (!S_ISDIR(st.st_mode)) {
    err = QO_ERR_FILE_MISSING;
    return nullptr;
  }
  QoTDirHandle* h = QoUtDirOpen(path.c_str());
  if (!h) {
    err = QO_ERR_FILE_MISSING;
    return nullptr;
  }
  QoErr e;
  QoTList* list = QoUtListCreate(nullptr, nullptr, type, e);
  while (const char* name = QoUtDirRead(h)) {
    struct stat es;
    // The joined path is needed because a bare name would be looked up in the current directory.
    // The status fails for a link whose target is gone, and the selector then gets null.
    bool have = ::stat(Join(path, name).c_str(), &es) == 0;
    if (keep(name, have ? &es : nullptr)) Add(list, name);
  }
  QoUtDirClose(h);
  return list;
}

bool EndsWith(const char* name, const char* end) {
  size_t n = std::strlen(name), m = std::strlen(end);
  return n >= m && std::memcmp(name + n - m, end, m) == 0;
}

// A null status counts as no match, so an entry that could not be examined stays out of the suffix
// and wildcard listings.
bool NotDir(const struct stat* st) { return st && !S_ISDIR(st->st_mode); }

// Removes one non-folder entry without following it.
bool RemoveEntry(const std::string& path, const struct stat& st) {
  // The status must come from lstat, since stat would report the target and a link would never be
  // recognised here.
  if (S_ISLNK(st.st_mode)) return ::unlink(path.c_str()) == 0;
  QoErr e;
  QoUtFileDelete(path.c_str(), e);
  return e == 0;
}

// Works depth first, because rmdir takes only an empty folder. The first failure ends the walk,
// and what was deleted before it stays deleted.
QoErr RemoveTree(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return QO_ERR_FILE_OP;
  if (!S_ISDIR(st.st_mode)) return RemoveEntry(path, st) ? 0 : QO_ERR_FILE_OP;
  QoTDirHandle* h = QoUtDirOpen(path.c_str());
  if (!h) return QO_ERR_OPEN_FILE;
  QoErr err = 0;
  while (const char* name = QoUtDirRead(h)) {
    if (IsDots(name)) continue;
    std::string p = Join(path, name);
    struct stat es;
    // An entry that cannot be examined is passed over; if it is still there, the rmdir at the end
    // fails and reports it.
    if (::lstat(p.c_str(), &es) != 0) continue;
    if (S_ISDIR(es.st_mode)) {
      err = RemoveTree(p);
    } else if (!RemoveEntry(p, es)) {
      err = QO_ERR_FILE_OP;
    }
    if (err) break;
  }
  QoUtDirClose(h);
  if (err) return err;
  return ::rmdir(path.c_str()) == 0 ? 0 : QO_ERR_FILE_OP;
}

// Expects dst to exist and merges src into it. Entries other than links, folders and regular
// files, such as sockets and pipes, are passed over without counting as a failure. The first
// failure stops the walk and leaves the part already copied.
bool CopyTree(const std::string& src, const std::string& dst) {
  QoTDirHandle* h = QoUtDirOpen(src.c_str());
  if (!h) return false;
  bool ok = true;
  while (ok) {
    const char* name = QoUtDirRead(h);
    if (!name) break;
    if (IsDots(name)) continue;
    std::string s = Join(src, name), d = Join(dst, name);
    struct stat st;
    if (::lstat(s.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      // The size lstat gives for a link is the length of its target; PATH_MAX stands in when it is
      // 0. A target of 5 bytes gets a buffer of 6, so the terminator, which readlink does not
      // write, fits at index 5.
      std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
      ssize_t n = ::readlink(s.c_str(), target.data(), target.size() - 1);
      if (n < 0) {
        ok = false;
        break;
      }
      target[static_cast<size_t>(n)] = '\0';
      ::unlink(d.c_str());
      // symlink does not replace an existing entry, hence the unlink before it. A folder of that
      // name survives the unlink, and the copy then fails.
      ok = ::symlink(target.data(), d.c_str()) == 0;
    } else if (S_ISDIR(st.st_mode)) {
      struct stat ds;
      if (::lstat(d.c_str(), &ds) != 0) {
        ok = ::mkdir(d.c_str(), 0777) == 0;
      } else {
        ok = S_ISDIR(ds.st_mode);
      }
      ok = ok && CopyTree(s, d);
    } else if (S_ISREG(st.st_mode)) {
      QoErr e;
      QoUtFileCopy(s.c_str(), d.c_str(), e);
      ok = e == 0;
    }
  }
  QoUtDirClose(h);
  return ok;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string g_regValue;

}  // namespace

QoTDirHandle* QoUtDirOpen(const char* dir) {
  if (!dir) return nullptr;
  DIR* d = ::opendir(px::resolve(dir).c_str());
  if (!d) return nullptr;
  QoErr e;
  auto* h = QoMMemNew<QoTDirHandle>(e);
  if (!h) {
    ::closedir(d);
    return nullptr;
  }
  h->dir = d;
  // The first entry is read at once and kept as pending, so a folder that yields no entry at all
  // gives null, just like one that cannot be opened.
  dirent* first = ::readdir(d);
  if (!first) {
    ::closedir(d);
    QoMMemFree(h, e);
    return nullptr;
  }
  // strncpy fills the rest of its 259 bytes with zeros, so a name of 255 bytes is ended by the
  // zeros at 255 to 258.
  std::strncpy(h->name, first->d_name, sizeof h->name - 1);
  h->pending = 1;
  return h;
}

const char* QoUtDirRead(QoTDirHandle* h) {
  if (!h) return nullptr;
  if (h->pending) {
    h->pending = 0;
    return h->name;
  }
  dirent* next = ::readdir(h->dir);
  if (!next) return nullptr;
  std::strncpy(h->name, next->d_name, sizeof h->name - 1);
  return h->name;
}

int QoUtDirClose(QoTDirHandle* h) {
  if (!h) return -1;
  int r = ::closedir(h->dir) == 0 ? 0 : -1;
  QoErr e;
  QoMMemFree(h, e);
  return r;
}

// The status is not looked at, so folders, "." and ".." can be listed too. A null text counts as
// empty and matches every name. A missing folder gives null with err 0.
QoTList* QoUtDirListMatch(const char* dir, const char* text, int32_t mode, QoErr& err) {
  std::string t = text ? text : "";
  return Listing(dir, false, QO_LIST_SORTED, err, [&](const char* name, const struct stat*) {
    size_t n = std::strlen(name);
    if (n < t.size()) return false;
    return mode == 1 ? std::strncmp(name, t.c_str(), t.size()) == 0 : EndsWith(name, t.c_str());
  });
}

QoTList* QoUtDirListSuffix(const char* dir, const char* text, QoErr& err) {
  return QoUtDirListMatch(dir, text, 2, err);
}

QoTList* QoUtDirListFiles(const char* dir, QoErr& err) {
  err = 0;
  int32_t kind;
  if (QoUtFileIsReadable(dir, &kind) != 1 || kind != QO_FILE_KIND_DIR) {
    err = QO_ERR_FILE_MISSING;
    return nullptr;
  }
  QoTList* list = Listing(dir, true, QO_LIST_APPEND, err, [](const char*, const struct stat* st) {
    return st && S_ISREG(st->st_mode);
  });
  if (!list) {  // a folder that cannot be listed gives an empty list
    err = 0;
    list = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
  }
  return list;
}

QoTList* QoUtDirListSubdirs(const char* dir, QoErr& err) {
  return Listing(dir, true, QO_LIST_SORTED, err, [](const char* name, const struct stat* st) {
    return st && S_ISDIR(st->st_mode) && !IsDots(name);
  });
}

QoTList* QoUtDirListFilesBySuffix(const char* dir, const char* const* endings, QoErr& err) {
  return Listing(dir, false, QO_LIST_SORTED, err, [&](const char* name, const struct stat* st) {
    if (!NotDir(st) || !endings) return false;
    for (const char* const* e = endings; *e; ++e)
      if (EndsWith(name, *e)) return true;
    return false;
  });
}

QoTList* QoUtDirListWildcard(const char* dir, const char* const* patterns, QoErr& err) {
  return Listing(dir, false, QO_LIST_SORTED, err, [&](const char* name, const struct stat* st) {
    if (!NotDir(st) || !patterns) return false;
    for (const char* const* p = patterns; *p; ++p) {
      std::string pat = *p, text = name;
      QoErr e;
      if (QoUtStrWildMatch(pat.data(), text.data(), e) == 1) return true;
    }
    return false;
  });
}

char* QoUtDirFindNoCase(const char* dir, char* name, QoErr& err) {
  err = 0;
  if (!dir || !name) return nullptr;
  int32_t kind;
  if (QoUtFileIsReadable(dir, &kind) != 1) return nullptr;
  std::string d = dir;
  if (kind == QO_FILE_KIND_FILE) {
    size_t cut = d.find_last_of("/\\");
    // Cuts a file's path back to its folder and keeps the separator: "/a/b.txt" has its last one
    // at 2 and becomes "/a/". A bare file name leaves nothing, and the current directory is then
    // searched as ".".
    d.resize(cut == std::string::npos ? 0 : cut + 1);
  } else if (d.empty() || !IsSep(d.back())) {
    d += '/';
  }
  for (char* p = name; *p; ++p)
    *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  QoErr e;
  QoTList* subs = QoUtDirListSubdirs(d.empty() ? "." : d.c_str(), e);
  char* result = nullptr;
  int32_t n = QoUtListNumEntries(subs, e);
  // Entries are counted from 1. If two sub-folders differ only in case, the one that comes first
  // in the list wins.
  for (int32_t i = 1; i <= n && !result; ++i) {
    const char* s = static_cast<const char*>(QoUtListGetNthEntry(i, subs, e));
    if (Upper(s) == name) result = NewText((d + s + "/").c_str());
  }
  QoUtListDelete(subs, e);
  return result;
}

void QoUtDirCopy(const char* src, const char* dst, QoErr& err) {
  // Failure is assumed from the start and cleared only after a complete copy, so each early return
  // reports it.
  err = QO_ERR_FILE_OP;
  if (!src || !dst) return;
  std::string s = px::resolve(src), d = px::resolveForWrite(dst);
  struct stat st;
  if (::stat(s.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  if (::stat(d.c_str(), &st) != 0 && ::mkdir(d.c_str(), 0777) != 0) return;
  if (::stat(d.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || ::access(d.c_str(), W_OK) != 0) return;
  // a destination inside the source would be copied into itself without end
  char rs[PATH_MAX], rd[PATH_MAX];
  if (!::realpath(s.c_str(), rs) || !::realpath(d.c_str(), rd)) return;
  std::string srcReal = rs, dstReal = rd;
  // The added '/' keeps neighbours apart: with the source "/a/b", the destination "/a/b/c" is
  // refused and "/a/bc" is accepted.
  if (dstReal == srcReal || dstReal.rfind(srcReal + "/", 0) == 0) return;
  if (CopyTree(s, d)) err = 0;
}

QoErr QoUtDirEmpty(const char* dir, QoErr& err) {
  err = 0;
  if (!dir) return err = QO_ERR_FILE_OP;
  std::string path = px::resolve(dir);
  QoTDirHandle* h = QoUtDirOpen(path.c_str());
  if (!h) return err = QO_ERR_OPEN_FILE;
  while (const char* name = QoUtDirRead(h)) {
    if (IsDots(name)) continue;
    std::string p = Join(path, name);
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    if (!RemoveEntry(p, st)) {
      err = QO_ERR_FILE_OP;
      break;
    }
  }
  QoUtDirClose(h);
  return err;
}

QoErr QoUtDirRemoveTree(const char* dir, QoErr& err) {
  err = 0;
  if (!dir) return err = QO_ERR_FILE_OP;
  std::string path = px::resolve(dir);
  struct stat st;
  // Tested here so that a missing path answers QO_ERR_OPEN_FILE; RemoveTree would answer
  // QO_ERR_FILE_OP for it.
  if (::lstat(path.c_str(), &st) != 0) return err = QO_ERR_OPEN_FILE;
  return err = RemoveTree(path);
}

const char* QoUtStrHasSuffix(const char* text, const char* suffix, int32_t exact, QoErr& err) {
  err = 0;
  if (!text || !suffix) {
    err = QO_ERR_FILE_MISSING;
    return nullptr;
  }
  size_t n = std::strlen(text), m = std::strlen(suffix);
  // A text no longer than the suffix has none: ".txt" fails against ".txt", while "a.txt" gives
  // the pointer to index 1.
  if (n <= m) return nullptr;
  const char* tail = text + n - m;
  bool same = exact ? std::memcmp(tail, suffix, m) == 0 : Upper(tail) == Upper(suffix);
  return same ? tail : nullptr;
}

int32_t QoUtStrHasAnySuffix(const char* text, const char* const* suffixes, QoErr& err) {
  err = 0;
  if (!text || !suffixes) return 0;
  for (const char* const* s = suffixes; *s; ++s)
    if (EndsWith(text, *s)) return 1;
  return 0;
}

const char* QoUtRegGetString(int32_t root, const char* keyPath, const char* valueName) {
  // Cleared before anything else, so a failed lookup cannot return the value of the call before.
  g_regValue.clear();
  if ((root != QO_REG_LOCAL_MACHINE && root != QO_REG_CURRENT_USER) || !keyPath || !valueName)
    return g_regValue.c_str();
  auto scope = root == QO_REG_LOCAL_MACHINE ? px::ConfigScope::System : px::ConfigScope::User;
  std::string v;
  if (px::configStore().get(scope, keyPath, valueName, v)) g_regValue = v;
  return g_regValue.c_str();
}

int32_t QoUtRegSetString(int32_t root, const char* keyPath, const char* valueName,
                         const char* text) {
  if (!keyPath || !valueName || !text) return EINVAL;
  if (root == QO_REG_LOCAL_MACHINE) return EROFS;
  if (root != QO_REG_CURRENT_USER) return EINVAL;
  return px::configStore().set(px::ConfigScope::User, keyPath, valueName, text, true);
}

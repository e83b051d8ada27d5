/*
 * Composes and splits path texts, tests, reads, copies and deletes files, searches folder lists,
 * and keeps track of temporary files. Readable and writable tests meet in Kind, which combines a
 * stat with an access check from the px path layer. Copy, move and concat share WriteJoined, which
 * builds the result apart from the destination and commits it as the last step. The temporary
 * folder and the list of temporary names are static state: the folder is fixed at first use, and a
 * name stays listed until it is forgotten, removed or reset. List positions count from 1.
 */
#include "core/QoUtFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "platform/PxConfig.h"
#include "platform/PxPath.h"
#include "platform/PxTemp.h"

namespace px = pyx::platform;

namespace {

bool IsSep(char c) { return c == '/' || c == '\\'; }

char* NewText(const std::string& s) { return QoUtFileNewText(s.c_str()); }

// Changes separators only; a drive prefix such as "C:" stays in the text.
std::string Native(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// Callers of QoUtGetTempDir hold a pointer into this text, so it must not change once g_tempDirSet
// is true; only the test reset clears it.
std::string g_tempDir;
bool g_tempDirSet = false;
QoTList* g_tempNames = nullptr;

// Returns 1 when access is granted and stores the kind even when it is not. A device gets kind
// NONE and can still return 1, so callers that need a regular file test both the result and the
// kind.
int Kind(const char* path, int32_t* kind, int accessMode) {
  int32_t k;
  if (!kind) kind = &k;
  if (!path || !*path) {
    *kind = QO_FILE_KIND_NULL;
    return 0;
  }
  struct stat st;
  if (QoUtFileStat(path, &st) != 0) {
    *kind = QO_FILE_KIND_NONE;
    return 0;
  }
  *kind = S_ISDIR(st.st_mode)   ? QO_FILE_KIND_DIR
          : S_ISREG(st.st_mode) ? QO_FILE_KIND_FILE
                                : QO_FILE_KIND_NONE;
  return px::accessPath(path, accessMode) == 0 ? 1 : 0;
}

// Writes the sources one after the other into a new file that replaces dst only once every
// byte is on disk; false, with dst as it was and nothing left behind, on any failure.
bool WriteJoined(std::initializer_list<const char*> sources, const char* dst) {
  // All sources are opened before the output is touched. A source that fails is kept as a null
  // entry, but ok is then false, which keeps the copy loop from reading it.
  std::vector<FILE*> in;
  bool ok = true;
  for (const char* src : sources) {
    FILE* f = src ? px::openFile(src, "rb") : nullptr;
    if (!f) ok = false;
    in.push_back(f);
  }
  px::AtomicFile out;
  if (ok) ok = out.open(px::resolveForWrite(dst)) == 0;
  char buf[65536];
  for (FILE* f : in) {
    size_t n;
    // A 100000-byte source arrives as 65536 bytes, then 34464, then 0, which ends the loop.
    while (ok && (n = std::fread(buf, 1, sizeof buf, f)) > 0)
      ok = out.write(std::string_view(buf, n)) == 0;
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and without
    // it a half-read source would be committed.
    if (ok && std::ferror(f)) ok = false;
  }
  for (FILE* f : in)
    if (f) std::fclose(f);
  if (!ok) return false;
  return out.commit() == 0;
}

// Edits the list's own texts in place and cuts one separator per entry: "a/" becomes "a" and "/"
// becomes "".
void CutTrailingSeps(QoTList* dirs) {
  QoErr e;
  int32_t n = QoUtListNumEntries(dirs, e);
  for (int32_t i = 1; i <= n; ++i) {
    char* d = static_cast<char*>(QoUtListGetNthEntry(i, dirs, e));
    if (!d) continue;
    size_t len = std::strlen(d);
    if (len > 0 && IsSep(d[len - 1])) d[len - 1] = '\0';
  }
}

}  // namespace

std::string QoUtPathAppend(const char* dir, const char* name) {
  std::string out = dir ? dir : "";
  const char* n = name ? name : "";
  // An empty name has no separator at its start, so "a" with "" gives "a/". An empty folder adds
  // nothing, which leaves a relative name relative.
  if (!out.empty() && !IsSep(out.back()) && !IsSep(n[0])) out += '/';
  return out += n;
}

std::string QoUtDirAppend(const char* dir, const char* name) { return QoUtPathAppend(dir, name); }

std::string QoUtPathMake(const char* dir, const char* name, const char* ext) {
  std::string out = dir ? dir : "";
  if (out.empty() || !IsSep(out.back())) out += '/';
  if (name) out += name;
  if (ext && *ext) {
    if (ext[0] != '.') out += '.';
    out += ext;
  }
  return out;
}

std::string QoUtPathLimitProblem(const std::string& path) { return px::pathLimitProblem(path); }

// Cuts at the last separator and drops it from both parts: "a/b/c.txt" leaves "a/b" in path and
// "c.txt" in name. The name buffer needs room for the whole path, since a path without a separator
// moves there entirely.
void QoUtPathSplit(char* path, char* name) {
  if (!path || !name) return;
  char* cut = nullptr;
  for (char* p = path; *p; ++p)
    if (IsSep(*p)) cut = p;
  if (!cut) {
    std::memmove(name, path, std::strlen(path) + 1);
    path[0] = '\0';
    return;
  }
  std::memmove(name, cut + 1, std::strlen(cut + 1) + 1);
  *cut = '\0';
}

// Shortens the text only when it names something that exists and is not a folder; a missing path
// stays whole.
void QoUtPathStripFile(char* path) {
  if (!path) return;
  struct stat st;
  if (QoUtFileStat(path, &st) != 0 || S_ISDIR(st.st_mode)) return;
  char* cut = nullptr;
  for (char* p = path; *p; ++p)
    if (IsSep(*p)) cut = p;
  if (cut) *cut = '\0';
}

void QoUtPathToNative(char* buffer) {
  if (!buffer) return;
  std::string n = px::toNative(buffer);
  std::memcpy(buffer, n.c_str(), n.size() + 1);
}

int QoUtFileAccess(const char* path, int mode) {
  if (!path) return -1;
  int m = mode == 2 ? W_OK : mode == 4 ? R_OK : mode == 6 ? (R_OK | W_OK) : F_OK;
  return px::accessPath(path, m) == 0 ? 0 : -1;
}

int QoUtFileStat(const char* path, struct stat* st) {
  if (!path || !st) return -1;
  return px::statPath(path, *st);
}

// The result is 1 or 0, unlike QoUtFileAccess, which answers 0 or -1.
int QoUtFileIsReadable(const char* path, int32_t* kind) { return Kind(path, kind, R_OK); }

int QoUtFileIsWritable(const char* path, int32_t* kind) { return Kind(path, kind, W_OK); }

// Test the returned pointer, not err: an empty file gives an empty text together with
// QO_ERR_FILE_READ. The length is not reported, so strlen on the result stops at the first zero
// byte in the file.
char* QoUtFileReadAll(const char* path, QoErr& err) {
  err = 0;
  int32_t kind;
  if (QoUtFileIsReadable(path, &kind) != 1 || kind != QO_FILE_KIND_FILE) {
    err = (!path || !*path) ? QoErr{QO_ERR_NULL_ARG} : QoErr{QO_ERR_FILE_MISSING};
    return nullptr;
  }
  struct stat st;
  if (QoUtFileStat(path, &st) != 0) {
    err = QO_ERR_FILE_MISSING;
    return nullptr;
  }
  // The size is fixed here; if the file grows before the read, only these first bytes are
  // returned.
  size_t size = static_cast<size_t>(st.st_size);
  char* buf = static_cast<char*>(QoMMemAllocNoZero(size + 1, 1, err));
  if (!buf) return nullptr;
  buf[size] = '\0';
  FILE* f = px::openFile(path, "rb");
  if (!f) {
    QoErr e;
    QoMMemFree(buf, e);
    err = QO_ERR_FILE_MISSING;
    return nullptr;
  }
  size_t got = size ? std::fread(buf, 1, size, f) : 0;
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (got == size && size > 0) return buf;
  // short: an empty file, or one that shrank meanwhile, still answers what was read
  err = QO_ERR_FILE_READ;
  if (!failed) {
    buf[got] = '\0';
    return buf;
  }
  QoErr e;
  QoMMemFree(buf, e);
  return nullptr;
}

void QoUtFileCopy(const char* src, const char* dst, QoErr& err) {
  err = QO_ERR_FILE_OP;
  if (!src || !dst) return;
  if (WriteJoined({src}, dst)) err = 0;
}

void QoUtFileMove(const char* path, const char* newPath, QoErr& err) {
  QoUtFileCopy(path, newPath, err);
  if (err != 0) {
    err = QO_ERR_FILE_OP;
    return;
  }
  // When only this removal fails, both files exist and err is set, so an error does not mean that
  // newPath is missing.
  if (::unlink(px::resolve(path).c_str()) != 0) err = QO_ERR_FILE_OP;
}

void QoUtFileDelete(const char* path, QoErr& err) {
  err = QO_ERR_FILE_OP;
  // Unlinking depends on the folder's permissions, not the file's, so this check is what makes a
  // write-protected file refuse deletion.
  if (!path || QoUtFileAccess(path, 2) != 0) return;
  if (::unlink(px::resolve(path).c_str()) == 0) err = 0;
}

void QoUtFileConcat(const char* first, const char* second, const char* result, QoErr& err) {
  err = QO_ERR_FILE_OP;
  if (!first || !second || !result) return;
  if (WriteJoined({first, second}, result)) err = 0;
}

// The buffer must hold 512 bytes; a longer path is cut without an error.
void QoUtFileGetShortPath(const char* path, char* buffer, QoErr& err) {
  err = 0;
  if (!path || !buffer) return;
  std::string r = px::resolve(path);
  size_t n = r.size() < 511 ? r.size() : 511;
  std::memcpy(buffer, r.data(), n);
  buffer[n] = '\0';
}

// Whatever follows the last separator of base counts as a file name. With base "/a/b/c.txt" and
// target "/a/d/e.txt" the common part is "/a/", one folder of base is left, and the result is
// "../d/e.txt". Null with err 0 means that the drives differ or that more than maxUp steps are
// needed.
char* QoUtFilePathRelative(const char* base, const char* target, int32_t maxUp, QoErr& err) {
  err = 0;
  if (!base || !target) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__, nullptr, QoUtErrorTextOf(__FILE__, err));
    return nullptr;
  }
  // the drive (empty for a POSIX path) must be the same
  size_t i = 0;
  for (; !IsSep(base[i]); ++i) {
    if (!base[i] || !target[i]) {
      err = QO_ERR_FILE_MISSING;
      QoUtErrorPost(err, __FILE__, __LINE__, base,
                    "the base and target paths do not both name a folder");
      return nullptr;
    }
    if (base[i] != target[i]) return nullptr;
  }
  if (!IsSep(target[i])) return nullptr;
  size_t pos = i + 1;
  // common leading folders
  for (;;) {
    size_t j = pos;
    while (base[j] && !IsSep(base[j])) ++j;
    if (!base[j]) break;  // what is left of the base is a file name
    size_t len = j - pos;
    // The comparison must come first: once len bytes match, target is known to reach pos + len, so
    // reading that character stays inside the text.
    if (std::strncmp(base + pos, target + pos, len) != 0 || !IsSep(target[pos + len])) break;
    pos = j + 1;
  }
  int32_t up = 0;
  for (const char* p = base + pos; *p; ++p)
    if (IsSep(*p)) ++up;
  if (up > maxUp) return nullptr;
  std::string out = up == 0 ? "./" : "";
  for (int32_t k = 0; k < up; ++k) out += "../";
  out += Native(target + pos);
  return NewText(out);
}

// Only the leading "." and ".." components are worked off; the first other component and all that
// follows it are appended unchanged. "/a/b" with "../c/d.txt" is cut to "/a/" and becomes
// "/a/c/d.txt".
char* QoUtFilePathResolve(const char* baseDir, const char* relative, QoErr& err) {
  err = 0;
  if (!baseDir || !relative) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__, nullptr, QoUtErrorTextOf(__FILE__, err));
    return nullptr;
  }
  std::string out = baseDir;
  const char* r = relative;
  while (*r) {
    const char* e = r;
    while (*e && !IsSep(*e)) ++e;
    std::string comp(r, e);
    if (comp == "..") {
      size_t k = out.size();
      if (k > 0 && IsSep(out[k - 1])) --k;
      size_t sep = std::string::npos;
      for (size_t m = 0; m < k; ++m)
        if (IsSep(out[m])) sep = m;
      // Nothing is left to climb out of, as with ".." from "/"; the answer is null while err stays
      // 0.
      if (sep == std::string::npos) return nullptr;
      out.resize(sep + 1);
    } else if (comp != ".") {
      if (!out.empty() && !IsSep(out.back())) out += '/';
      out += r;
      break;
    }
    r = *e ? e + 1 : e;
  }
  return NewText(Native(out));
}

int QoUtFileFindInPath(const char* name, std::string* fullPath, QoErr& err) {
  err = 0;
  const char* path = std::getenv("PATH");
  if (!path || !name) {
    err = QO_ERR_FILE_OP;
    return 0;
  }
  std::string p = path;
  if (p.empty()) return 0;
  size_t i = 0;
  for (;;) {
    size_t j = p.find(':', i);
    std::string dir = p.substr(i, j == std::string::npos ? std::string::npos : j - i);
    std::string cand = dir;
    if (cand.empty() || !IsSep(cand.back())) cand += '/';
    cand += name;
    int32_t kind;
    if (QoUtFileIsReadable(cand.c_str(), &kind) == 1 && kind == QO_FILE_KIND_FILE) {
      if (fullPath) *fullPath = std::move(cand);
      return 1;
    }
    if (j == std::string::npos) return 0;
    // A run of colons counts as one and a trailing colon ends the search: "/bin::/usr/bin:" tries
    // two folders.
    i = j;
    while (i < p.size() && p[i] == ':') ++i;
    if (i >= p.size()) return 0;
  }
}

// Returns the matching entry of dirs itself, so the caller must not free it. The entries lose a
// trailing separator as a side effect.
char* QoUtFileFindInDirs(const char* name, QoTList* dirs) {
  if (!name || !dirs) return nullptr;
  CutTrailingSeps(dirs);
  QoErr e;
  int32_t n = QoUtListNumEntries(dirs, e);
  for (int32_t i = 1; i <= n; ++i) {
    char* d = static_cast<char*>(QoUtListGetNthEntry(i, dirs, e));
    if (!d) continue;
    std::string cand = px::toNative(d);
    if (cand.empty() || !IsSep(cand.back())) cand += '/';
    cand += name;
    int32_t kind;
    if (QoUtFileIsReadable(cand.c_str(), &kind) == 1 && kind == QO_FILE_KIND_FILE) return d;
  }
  return nullptr;
}

const char* QoUtFileNameInDirs(const char* path, QoTList* dirs) {
  if (!path || !dirs) return nullptr;
  CutTrailingSeps(dirs);
  std::string dir = path;
  std::string last(dir.size() + 1, '\0');
  QoUtPathSplit(dir.data(), last.data());
  // The split writes C texts into these strings, so their sizes must be brought back to the
  // terminators before the comparison with the list.
  dir.resize(std::strlen(dir.c_str()));
  last.resize(std::strlen(last.c_str()));
  if (!dir.empty() && IsSep(dir.back())) dir.pop_back();
  QoErr e;
  int32_t n = QoUtListNumEntries(dirs, e);
  for (int32_t i = 1; i <= n; ++i) {
    const char* d = static_cast<const char*>(QoUtListGetNthEntry(i, dirs, e));
    if (!d || dir != d) continue;
    int32_t kind;
    if (QoUtFileIsReadable(path, &kind) == 1 && kind == QO_FILE_KIND_DIR) {
      return std::strstr(path, last.c_str());
    }
  }
  return nullptr;
}

// Tries the name bare, then with 1, 2 and so on: if "Sat.txt" and "Sat1.txt" exist, rec->name
// becomes "Sat2", without the extension. Nothing is created. The return value and err are 0 on
// every path.
int QoUtFileUniqueName(QoTUniqueName* rec, QoErr& err) {
  err = 0;
  if (!rec || !rec->name) return 0;
  std::string dir = rec->dir ? rec->dir : "";
  if (!dir.empty() && IsSep(dir.back())) dir.pop_back();
  std::string taken;
  for (long k = 0; k < INT_MAX; ++k) {
    std::string cand = rec->name;
    if (k > 0) cand += std::to_string(k);
    std::string p = dir + "/" + cand;
    if (rec->ext && *rec->ext) p += (rec->ext[0] == '.' ? "" : ".") + std::string(rec->ext);
    if (QoUtFileAccess(p.c_str(), 0) != 0) {
      taken = cand;
      break;
    }
  }
  // The copy is made before the old name is freed, so rec keeps its old name when memory fails.
  char* copy = NewText(taken);
  if (!copy) return 0;
  QoErr e;
  QoMMemFree(rec->name, e);
  rec->name = copy;
  return 0;
}

const char* QoUtGetTempDir(QoErr& err) {
  err = 0;
  if (g_tempDirSet) return g_tempDir.c_str();
  std::string t;
  for (const char* var : {"TMPDIR", "TMP", "TEMP"}) {
    const char* v = std::getenv(var);
    if (v && *v) {
      t = v;
      break;
    }
  }
  if (t.empty()) t = "/tmp";
  int32_t kind;
  if (QoUtFileIsWritable(t.c_str(), &kind) == 1 && kind != QO_FILE_KIND_DIR) {
    const char* home = std::getenv("HOME");
    if (home) t = home;
  }
  g_tempDir = t;
  g_tempDirSet = true;
  return g_tempDir.c_str();
}

// Failure shows only as a null result; err stays 0.
char* QoUtTempFileName(QoErr& err) {
  err = 0;
  QoErr e;
  std::string path;
  if (px::makeTempFile(QoUtGetTempDir(e), path) != 0) return nullptr;
  char* name = NewText(path);
  if (!name) {
    ::unlink(path.c_str());
    px::forgetTempFile(path);
    return nullptr;
  }
  if (!g_tempNames) g_tempNames = QoUtListCreate(nullptr, nullptr, QO_LIST_SORTED, e);
  // The list and the caller share this one text, so it becomes invalid once QoUtTempFilesRemove or
  // QoUtTempFileForget drops the entry.
  QoUtListAddEntry(name, g_tempNames, e);
  return name;
}

void QoUtTempFilesRemove(QoErr& err) {
  err = 0;
  if (!g_tempNames) return;
  QoErr e;
  int32_t n = QoUtListNumEntries(g_tempNames, e);
  for (int32_t i = 1; i <= n; ++i) {
    const char* name = static_cast<const char*>(QoUtListGetNthEntry(i, g_tempNames, e));
    if (!name) continue;
    ::unlink(name);
    px::forgetTempFile(name);
  }
  QoUtListDelete(g_tempNames, e);
  g_tempNames = nullptr;
}

// Drops only the record; the file itself stays on disk.
void QoUtTempFileForget(const char* name, QoErr& err) {
  err = 0;
  if (!g_tempNames || !name) return;
  QoErr e;
  void* entry = QoUtListGetEntry(name, g_tempNames, e);
  if (!entry) return;
  px::forgetTempFile(name);  // before the text is freed: it may be the caller's argument
  QoUtListDeleteEntry(entry, g_tempNames, e);
}

char* QoUtFileNewText(const char* text) {
  if (!text) return nullptr;
  QoErr e;
  size_t n = std::strlen(text);
  char* t = static_cast<char*>(QoMMemAllocNoZero(n + 1, 1, e));
  if (t) std::memcpy(t, text, n + 1);
  return t;
}

void QoUtFileResetForTest() {
  g_tempDir.clear();
  g_tempDirSet = false;
  if (g_tempNames) {
    QoErr e;
    int32_t n = QoUtListNumEntries(g_tempNames, e);
    for (int32_t i = 1; i <= n; ++i)
      px::forgetTempFile(static_cast<const char*>(QoUtListGetNthEntry(i, g_tempNames, e)));
    QoUtListDelete(g_tempNames, e);
    g_tempNames = nullptr;
  }
}

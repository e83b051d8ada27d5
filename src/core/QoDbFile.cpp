// Data-file lookup.
#include "core/QoDbFile.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/QoDbParser.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "platform/PxPath.h"

namespace px = pyx::platform;

namespace {

constexpr const char* kFile = "QoDbFile";

bool IsSep(char c) { return c == '/' || c == '\\'; }

// The folder an object's `Database` or `Home` answers, or empty.
std::string AskDir(const char* objectPath, const char* message) {
  // A failed message and a null answer both come back as an empty string, which callers take as no
  // folder to search.
  QoErr err;
  auto* dir = reinterpret_cast<const char*>(ExecFirst(objectPath, QO_UPLOCAL, message, 0, err));
  if (err || !dir) return {};
  return dir;
}

// Leading separators of the name are dropped, so even an absolute name lands under dir: "/db" and
// "/a/b.dem" give "/db/a/b.dem". With an empty dir the name comes back untouched.
std::string Join(std::string dir, const std::string& name) {
  if (dir.empty()) return name;
  if (!IsSep(dir.back())) dir += '/';
  std::string n = name;
  while (!n.empty() && IsSep(n.front())) n.erase(0, 1);
  return dir + n;
}

std::string Folder(const std::string& dir, const char* subDir) {
  std::string d = px::toNative(dir);
  if (subDir && *subDir) d = Join(d, px::toNative(subDir));
  return d;
}

bool IsFile(const std::string& path) {
  int32_t kind = 0;
  return !path.empty() && QoUtFileIsReadable(path.c_str(), &kind) == 1 && kind == QO_FILE_KIND_FILE;
}

std::string BaseName(const std::string& name) {
  size_t cut = name.find_last_of("/\\");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

// Empty when getcwd fails, for instance on a path that does not fit the buffer; Join then leaves
// the relative name as it is.
std::string CurrentDir() {
  std::string buf(4096, '\0');
  if (!::getcwd(buf.data(), buf.size())) return {};
  // Cuts the buffer at the terminator; otherwise Join would append after the leftover zero bytes.
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

// The rest of fullName after prefix and one separator, when it begins with prefix at a
// folder boundary; separators compare equal whichever way they lean.
const char* After(const char* fullName, const std::string& prefix) {
  // An empty prefix has to go first, as prefix[n - 1] below would have no character to read.
  if (prefix.empty()) return nullptr;
  size_t n = prefix.size();
  for (size_t i = 0; i < n; ++i) {
    char a = fullName[i], b = prefix[i];
    if (a == '\0') return nullptr;
    if (a != b && !(IsSep(a) && IsSep(b))) return nullptr;
  }
  if (IsSep(prefix[n - 1])) return fullName + n;
  // Prefix "/data/db" turns "/data/db/a.dem" into "a.dem" but refuses "/data/db2/a.dem", where a
  // '2' stands at the boundary.
  if (IsSep(fullName[n])) return fullName + n + 1;
  return nullptr;
}

}  // namespace

// Tries the places in a fixed order and returns the first readable file, or an empty string:
// Database with the whole name, the name itself, Database with the base name, Home, then dirs.
std::string QoDbFileFind(const char* objectPath, int32_t useDb, int32_t useHome, const char* subDir,
                         QoTList* dirs, std::string& fileName, const char* baseDir) {
  if (!objectPath || fileName.empty()) return {};
  const std::string f = fileName;
  const std::string b = BaseName(f);
  const std::string db = useDb ? AskDir(objectPath, "Database") : std::string();
  const std::string home = useHome ? AskDir(objectPath, "Home") : std::string();

  if (!db.empty()) {
    std::string c = Join(Folder(db, nullptr), px::toNative(f));
    if (IsFile(c)) return c;
  }
  if (px::isAbsolute(f)) {
    std::string c = px::toNative(f);
    if (IsFile(c)) return c;
  } else {
    std::string base = baseDir && *baseDir ? px::toNative(baseDir) : CurrentDir();
    std::string c = Join(base, px::toNative(f));
    if (IsFile(c)) {
      // Only this hit rewrites the caller's fileName; the others leave it as passed.
      fileName = c;
      return c;
    }
  }
  if (!db.empty()) {
    std::string c = Join(Folder(db, nullptr), b);
    if (IsFile(c)) return c;
  }
  if (!home.empty()) {
    std::string h = Folder(home, subDir);
    std::string c = Join(h, px::toNative(f));
    if (IsFile(c)) return c;
    c = Join(h, b);
    if (IsFile(c)) return c;
  }
  if (dirs) {
    QoErr err;
    int32_t n = QoUtListNumEntries(dirs, err);
    for (int32_t i = 1; i <= n; ++i) {
      // List entries count from 1. Only the whole name is tried in these folders, not the base
      // name.
      auto* d = static_cast<const char*>(QoUtListGetNthEntry(i, dirs, err));
      if (!d) continue;
      std::string c = Join(d, px::toNative(f));
      if (IsFile(c)) return c;
    }
  }
  return {};
}

// Touches no file: the result points into fullName, or is fullName itself when no folder matches,
// so it lives only as long as that text.
const char* QoDbFileRelName(const char* objectPath, int32_t useDb, int32_t useHome,
                            const char* subDir, QoTList* dirs, const char* fullName) {
  if (!objectPath || !fullName) return fullName;
  if (useDb) {
    std::string db = AskDir(objectPath, "Database");
    if (const char* rest = After(fullName, db)) return rest;
    if (const char* rest = After(fullName, px::toNative(db))) return rest;
  }
  if (useHome) {
    std::string home = AskDir(objectPath, "Home");
    // With an empty home, Folder would be left with subDir alone and could match it as a prefix.
    if (!home.empty())
      if (const char* rest = After(fullName, Folder(home, subDir))) return rest;
  }
  if (dirs) {
    QoErr err;
    int32_t n = QoUtListNumEntries(dirs, err);
    for (int32_t i = 1; i <= n; ++i) {
      auto* d = static_cast<const char*>(QoUtListGetNthEntry(i, dirs, err));
      if (d)
        if (const char* rest = After(fullName, d)) return rest;
    }
  }
  return fullName;
}

// Edits both buffers: "/db/a.dem" leaves "/db/" in path and "a" in name. The result points at the
// cleared dot, so the extension "dem" starts one character after it; null means no dot. The name
// buffer must hold the whole base name with its extension.
char* QoDbFileSplitName(char* path, char* name) {
  if (!path || !name) return nullptr;
  char* sep = std::strrchr(path, '\\');
  if (!sep) sep = std::strrchr(path, '/');
  // Without a separator the whole text is the name and the folder part is empty.
  char* from = sep ? sep + 1 : path;
  // Copied before the next write cuts path at this same spot.
  std::memmove(name, from, std::strlen(from) + 1);
  *from = '\0';
  char* dot = std::strrchr(name, '.');
  if (dot) *dot = '\0';
  return dot;
}

// The text sits in one static string, so the next successful call replaces it. A null result with
// err still 0 means the file did not open or names nothing; err is set only for a null path.
const char* QoDbFileGetName(const char* path, QoErr& err) {
  static std::string result;
  err = 0;
  if (!path) {
    err = QO_ERR_NULL_ARG;
    QoErr e;
    QoUtErrorPost(err, kFile, __LINE__, 0, e);
    QoUtErrorPost(err, "No file name specified.", 0, 0, e);
    return nullptr;
  }
  FILE* f = px::openFile(path, "rb");
  if (!f) return nullptr;
  std::string word;
  bool found = false;
  while (QoDbReadWord(f, word)) {
    std::string up = word;
    for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (up == "NAME") {
      // The first NAME decides: if no word follows it, the result is null.
      found = QoDbReadWord(f, word);
      break;
    }
  }
  std::fclose(f);
  if (!found) return nullptr;
  result = word;
  return result.c_str();
}

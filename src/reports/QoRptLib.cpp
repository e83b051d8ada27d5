// The style library: folders of both trees, the listing of an object's styles, the
// excludes files, style names and style files.
#include "reports/QoRptLib.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtDir.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "platform/PxConfig.h"
#include "platform/PxDirs.h"
#include "platform/PxPath.h"

namespace px = pyx::platform;

namespace {

// Each folder has its own flag beside its text, so a folder whose search came out empty still
// counts as found and is not searched for again. A folder is worked out on first use and then kept
// until QoRptLibResetForTest replaces the whole struct.
struct Cache {
  bool haveInstall = false, haveSystem = false, haveUser = false, haveDatabase = false;
  std::string install, system, user, database;
};

// The folder functions hand out c_str() pointers into this one object. They stay good while the
// strings are not assigned again, so a pointer taken before QoRptLibResetForTest must not be used
// after it.
Cache& Dirs() {
  static Cache c;
  return c;
}

// Puts in a slash only where neither side brings one: "/home/u" and "Styles" give
// "/home/u/Styles", and "/home/u/" gives the same. An empty first part gives the second part
// alone, without a leading slash, so callers test for an empty folder first where that matters.
std::string Join(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (px::isSeparator(a.back()) || (!b.empty() && px::isSeparator(b.front()))) return a + b;
  return a + "/" + b;
}

// Sends a message and copies the text it answers. An error and a null answer both come back as an
// empty string, which callers take as the sign to try their next source.
std::string Ask(const char* path, int32_t direction, const char* message) {
  QoErr e = 0;
  auto* s = reinterpret_cast<const char*>(ExecFirst(path, direction, message, 0, e));
  return s && !e ? std::string(s) : std::string();
}

bool IsDir(const std::string& p) {
  struct stat st;
  return !p.empty() && px::statPath(p, st) == 0 && S_ISDIR(st.st_mode);
}

bool IsWritableDir(const std::string& p) { return IsDir(p) && px::accessPath(p, W_OK) == 0; }

bool FileExists(const std::string& p) {
  struct stat st;
  return px::statPath(p, st) == 0;
}

char* NewText(const std::string& s) {
  QoErr e;
  return QoDbNewText(s, e);
}

// Works from the instance path, which this function must free; the class name is copied into a
// string before that happens. An empty result means that the object gave no path or no class, and
// pathOut is left untouched when there is no path.
std::string ClassOf(QoWord objectData, std::string* pathOut) {
  QoErr e = 0;
  char* path = QoUtGetInstPath(objectData, e);
  if (!path) return {};
  const char* cls = QoUtGetClassName(path, e);
  std::string c = cls && !e ? cls : "";
  if (pathOut) *pathOut = path;
  QoMMemFree(path, e);
  return c;
}

// One entry of an excludes file.
struct Exclude {
  std::string kind, cls, name;
};

// Reads an excludes file: a missing or unreadable file holds no entries.
std::vector<Exclude> ReadExcludes(const std::string& file) {
  std::vector<Exclude> out;
  FILE* f = file.empty() ? nullptr : px::openFile(file, "rb");
  if (!f) return out;
  std::string line;
  int c;
  for (;;) {
    line.clear();
    while ((c = std::fgetc(f)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    // A last line without a line end is still parsed, and the test at the foot of the loop then
    // stops the reading.
    if (c == EOF && line.empty()) break;
    size_t i = 0;
    auto word = [&](std::string& w) {
      while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
      const size_t b = i;
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
      w = line.substr(b, i - b);
    };
    Exclude x;
    word(x.kind);
    word(x.cls);
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // The name is the whole rest of the line, since display names hold blanks: "REPORT Facility My
    // Report" gives the kind REPORT, the class Facility and the name "My Report".
    x.name = line.substr(i);
    // The file is opened in binary mode, so a carriage return before the line end is still there
    // and would make the name unequal to the same name without it.
    if (!x.name.empty() && x.name.back() == '\r') x.name.pop_back();
    if (!x.kind.empty()) out.push_back(std::move(x));
    if (c == EOF) break;
  }
  std::fclose(f);
  return out;
}

std::string ExcludesFile(const std::string& stylesDir) {
  return stylesDir.empty() ? std::string() : Join(stylesDir, "excludes");
}

// The path "/" matters only when the user's folder has not been looked up yet; after that the
// cached folder is answered whatever the path is.
std::string UserStyleDirCached() {
  QoErr e;
  const char* u = QoRptGetUserStyleDir("/", e);
  return u ? u : "";
}

bool Contains(const std::vector<Exclude>& list, const Exclude& x) {
  for (const auto& y : list)
    if (y.kind == x.kind && y.cls == x.cls && y.name == x.name) return true;
  return false;
}

std::string ToDisplay(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c == '_') c = ' ';
  return r;
}

// Undoes ToDisplay for listed styles. StyleNames passes only file names of letters, digits, "-"
// and "_", so no blank can stand in them and "My_Report" comes back unchanged from "My Report".
std::string ToFile(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c == ' ') c = '_';
  return r;
}

// The names of the style files of one class folder, display form, sorted.
std::vector<std::string> StyleNames(const std::string& dir, const char* suffix) {
  std::vector<std::string> names;
  if (!IsDir(dir)) return names;
  QoErr e = 0;
  QoTList* files = QoUtDirListFiles(dir.c_str(), e);
  if (!files) return names;
  for (int32_t i = 0; i < files->count; ++i) {
    // The entry is copied into a string here, so the names outlive the deletion of the file list
    // below.
    std::string n = static_cast<const char*>(files->entries[i]);
    const size_t len = std::strlen(suffix);
    if (n.size() < len || n.compare(n.size() - len, len, suffix) != 0) continue;
    n = n.substr(0, n.find(suffix));
    // A file whose name has other characters, such as a dot or a blank, is left out of the listing
    // without an error.
    if (!QoRptStyleFileNameValid(n.c_str())) continue;
    names.push_back(ToDisplay(n));
  }
  QoUtListDelete(files, e);
  // QoRptListStyles runs a binary search over these names, so they must stay in std::string order.
  std::sort(names.begin(), names.end());
  return names;
}

// Hands the keyword and value words of each line to the callback ("#" lines are
// comments); the callback answers false to end the scan.
template <typename Fn>
void ScanKeywords(const std::string& text, Fn&& fn) {
  const size_t n = text.size();
  size_t i = 0;
  auto space = [&](size_t k) { return std::isspace(static_cast<unsigned char>(text[k])) != 0; };
  while (i < n) {
    // When no line end follows, find answers npos, which is larger than any size, so the minimum
    // makes the end of the text the end of the line.
    const size_t eol = std::min(text.find('\n', i), n);
    auto word = [&]() {
      while (i < eol && space(i)) ++i;
      const size_t b = i;
      while (i < eol && !space(i)) ++i;
      return std::string_view(text).substr(b, i - b);
    };
    const std::string_view key = word();
    if (!key.empty() && key[0] != '#') {
      // The value is a view into the text and may be empty when the keyword stands alone on its
      // line. The key is passed in upper case, so callbacks compare it with upper-case words.
      const std::string_view value = word();
      if (!fn(QoDbUpper(std::string(key)), value)) return;
    }
    // Skips whatever words are left on the line. On the last line this puts i at n + 1, which also
    // ends the loop.
    i = eol + 1;
  }
}

bool ReadWhole(const std::string& file, std::string& text) {
  FILE* f = px::openFile(file, "rb");
  if (!f) return false;
  char buf[8192];
  size_t got;
  text.clear();
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
  std::fclose(f);
  return true;
}

// Looks for the first registry entry with the class's name that has a provider list and answers
// from that entry alone. A null registry or an empty class offers nothing.
bool ClassOffersService(QoTList* registry, const std::string& cls, const std::string& service) {
  if (!registry || cls.empty()) return false;
  for (int32_t i = 0; i < registry->count; ++i) {
    auto* c = static_cast<QoTRpDataClass*>(registry->entries[i]);
    if (!c->name || cls != c->name || !c->providers) continue;
    for (int32_t j = 0; j < c->providers->count; ++j) {
      auto* p = static_cast<QoTRpDataProvider*>(c->providers->entries[j]);
      if (p->service && service == p->service) return true;
    }
    return false;
  }
  return false;
}

// A style qualifies when its file opens and every service it names is one its class offers.
bool Qualifies(const std::string& file, QoTList* registry, int32_t kind, int32_t filter) {
  std::string text;
  if (!ReadWhole(file, text)) return false;
  bool ok = true;
  std::string cls;
  ScanKeywords(text, [&](const std::string& key, std::string_view value) {
    if (key == "CLASS" || key == "CLASSNAME") {
      cls = value;
    } else if (key == "SERVICE") {
      // The service is looked up under the class read so far, so the class line has to stand
      // before the service lines in the file. The first service that is not offered ends the scan
      // and rejects the style.
      ok = ClassOffersService(registry, cls, std::string(value));
    }
    return ok;
  });
  // Without the filter the services alone decide; the second scan is for callers that want only
  // styles of certain properties.
  if (!ok || !filter) return ok;
  bool seen = false, accepted = false;
  ScanKeywords(text, [&](const std::string& key, std::string_view value) {
    if (kind == QO_RPT_KIND_REPORT && key == "PROPMASK") {
      seen = true;
      const unsigned long v = std::strtoul(std::string(value).c_str(), nullptr, 10);
      // One section with a fitting mask is enough. A mask of 2 or 6 is accepted, 4 lacks the bit
      // 2, and 258 is 256 + 2 and is refused for the bit 256. The scan goes on after a refused
      // mask and stops at the first accepted one.
      accepted = (v & 2u) && !(v & 256u);
      return !accepted;
    }
    if (kind != QO_RPT_KIND_REPORT && key == "STYLETYPE") {
      seen = true;
      accepted = std::strtol(std::string(value).c_str(), nullptr, 10) == 1;
      // For graphs the first style type in the file decides, so the scan ends here whether it was
      // 1 or not.
      return false;
    }
    return true;
  });
  // A file that never mentions the keyword is kept, so the filter turns away only styles that
  // state an unfitting value.
  return !seen || accepted;
}

// Writes the whole file and renames it over the old one, so a failed write keeps it.
void WriteWhole(const std::string& file, const std::vector<Exclude>& entries, QoErr& err) {
  std::string text;
  for (const auto& x : entries) text += x.kind + " " + x.cls + " " + x.name + "\n";
  if (int rc = px::saveFileAtomically(px::resolveForWrite(file), text)) {
    err = QO_RPT_ERR_OPEN;
    QoUtErrorPost(err, "QoRptLib", __LINE__, file.c_str(), px::saveErrorText(rc).c_str());
  }
}

// The class of the object, or 11000 for a missing object or name.
std::string ExcludeClass(QoWord objectData, const char* name, QoErr& err) {
  err = 0;
  std::string cls = ClassOf(objectData, nullptr);
  if (cls.empty() || !name) err = QO_RPT_ERR_MISSING;
  return cls;
}

}  // namespace

const char* QoRptKindSuffix(int32_t kind) { return kind == QO_RPT_KIND_REPORT ? ".rst" : ".rsg"; }
const char* QoRptKindWord(int32_t kind) { return kind == QO_RPT_KIND_REPORT ? "REPORT" : "GRAPH"; }

bool QoRptServiceOffered(const char* path, const char* service) {
  if (!path || !service) return false;
  QoErr e = 0;
  auto* registry = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "AppDataRegistry", 0, e));
  // With no registry, or an error in asking for it, there is nothing to check against and the
  // service counts as offered. The class is looked up only once a registry is there.
  if (!registry || e) return true;
  e = 0;
  const char* cls = QoUtGetClassName(path, e);
  return cls && !e && ClassOffersService(registry, cls, service);
}

// ---- folders

const char* QoRptGetInstallDir() {
  Cache& c = Dirs();
  if (!c.haveInstall) {
    // The application is asked first and the platform's home folder stands in when it gives no
    // answer.
    c.install = Ask("/", QO_DOWN, "Home");
    if (c.install.empty()) c.install = px::homeDir();
    c.haveInstall = true;
  }
  return c.install.c_str();
}

const char* QoRptGetSystemStyleDir(int32_t create, QoErr& err) {
  err = 0;
  Cache& c = Dirs();
  if (!c.haveSystem) {
    c.system = Join(Join(QoRptGetInstallDir(), "PyxData"), "Styles");
    c.haveSystem = true;
  }
  // The installation is never written: a missing folder is only reported.
  if (create && !IsDir(c.system)) err = static_cast<QoErr>(-1);
  return c.system.c_str();
}

const char* QoRptGetUserStyleDir(const char* path, QoErr& err) {
  err = 0;
  Cache& c = Dirs();
  if (!c.haveUser) {
    // The sources are tried in order: the object's own surroundings, the application, then the
    // platform's folder. Only the first call in the process gets this far, so the path of that
    // call settles the folder for all later calls with other paths.
    std::string base = path ? Ask(path, QO_UPLOCAL, "PyxDir") : std::string();
    if (base.empty()) base = Ask("/", QO_DOWN, "PyxDir");
    if (base.empty()) base = px::userDataDir();
    c.user = Join(base, "Styles");
    c.haveUser = true;
  }
  return c.user.c_str();
}

char* QoRptGetClassStyleDir(const char* path, QoErr& err) {
  err = 0;
  const char* user = QoRptGetUserStyleDir(path, err);
  QoErr e = 0;
  const char* cls = path ? QoUtGetClassName(path, e) : nullptr;
  // Without a path or a class the answer is the styles folder itself, still as a new text that the
  // caller frees.
  if (!cls || e) return NewText(user);
  return NewText(Join(user, cls));
}

char* QoRptMakeStyleDir(const char* className, int32_t create, QoErr& err) {
  err = 0;
  const std::string cls = className ? className : "";
  if (!create) {
    QoErr e;
    return NewText(Join(QoRptGetSystemStyleDir(0, e), cls));
  }
  const std::string user = UserStyleDirCached();
  const std::string dir = Join(user, cls);
  // The styles folder is handled before the class folder inside it. When both have to be made, err
  // therefore tells about the class folder, which is the one the caller is going to write into.
  for (const std::string& d : {user, dir}) {
    if (IsDir(d)) continue;
    err = px::makeDirs(px::resolveForWrite(d)) == 0 ? 0 : static_cast<QoErr>(-1);
  }
  return NewText(dir);
}

const char* QoRptGetDatabaseDir() {
  Cache& c = Dirs();
  if (c.haveDatabase) return c.database.c_str();
  // Set before the search, since each of the three ways out below stores its result in the cache.
  c.haveDatabase = true;
  std::string db = Ask("/", QO_DOWN, "Database");
  // The pointer is taken from the cached string and not from the local one, which is gone on
  // return.
  if (IsWritableDir(db)) return (c.database = db).c_str();
  const std::string home = px::userHomeDir();
  const char* xdg = std::getenv("XDG_DOCUMENTS_DIR");
  const std::string docs = xdg && *xdg ? std::string(xdg) : Join(home, "Documents");
  if (IsWritableDir(docs)) return (c.database = docs).c_str();
  return (c.database = home).c_str();
}

void QoRptLibResetForTest() { Dirs() = Cache{}; }

// ---- listing

int QoRptStyleRefCompare(const void* a, const void* b) {
  // Orders by the bytes of the names, with a missing name taken as empty. The folder is not
  // compared, so two references of one name in different trees count as equal.
  auto* x = static_cast<const QoTRptStyleRef*>(a);
  auto* y = static_cast<const QoTRptStyleRef*>(b);
  const int c = std::strcmp(x->Name ? x->Name : "", y->Name ? y->Name : "");
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The reference owns its three texts, which QoRptStyleRefNew made as copies, so they are freed
// before the struct that points to them.
void QoRptStyleRefFree(void* entry, QoErr& err) {
  err = 0;
  auto* r = static_cast<QoTRptStyleRef*>(entry);
  if (!r) return;
  QoMMemFree(r->Directory, err);
  QoMMemFree(r->Name, err);
  QoMMemFree(r->Suffix, err);
  QoMMemFree(r, err);
}

QoTRptStyleRef* QoRptStyleRefNew(const char* directory, const char* name, const char* suffix,
                                 QoErr& err) {
  err = 0;
  auto* r = QoMMemNew<QoTRptStyleRef>(err);
  if (!r) return nullptr;
  r->Directory = directory ? NewText(directory) : nullptr;
  r->Name = name ? NewText(name) : nullptr;
  r->Suffix = suffix ? NewText(suffix) : nullptr;
  return r;
}

// Collects the names of both trees, drops the hidden ones, and keeps the styles whose files pass
// Qualifies. A null answer with QO_RPT_ERR_MISSING means that the object has no class, while an
// empty listing also gives null but sets no such error.
QoTList* QoRptListStyles(QoWord objectData, int32_t kind, int32_t filter, QoErr& err) {
  err = 0;
  std::string path;
  const std::string cls = ClassOf(objectData, &path);
  if (cls.empty()) {
    err = QO_RPT_ERR_MISSING;
    return nullptr;
  }
  const char* suffix = QoRptKindSuffix(kind);
  const std::string kindWord = QoRptKindWord(kind);
  QoErr e = 0;
  const std::string systemDir = QoRptGetSystemStyleDir(0, e);
  const std::string userDir = QoRptGetUserStyleDir(path.c_str(), e);

  // Both trees' exclusions hide a style in both trees.
  std::vector<std::string> excluded;
  for (const std::string& d : {systemDir, userDir})
    for (const auto& x : ReadExcludes(ExcludesFile(d)))
      if (x.kind == kindWord && x.cls == cls) excluded.push_back(x.name);
  auto isExcluded = [&](const std::string& n) {
    return std::find(excluded.begin(), excluded.end(), n) != excluded.end();
  };

  const std::string systemClassDir = Join(systemDir, cls);
  const std::string userClassDir = Join(userDir, cls);
  // Every edit is saved into the user's tree, so a user's style of an installation style's
  // name is the user's own copy of it: that one is listed, the installation's stays behind.
  std::vector<std::string> systemNames, userNames;
  for (auto& n : StyleNames(userClassDir, suffix))
    if (!isExcluded(n)) userNames.push_back(n);
  for (auto& n : StyleNames(systemClassDir, suffix))
    if (!isExcluded(n) && !std::binary_search(userNames.begin(), userNames.end(), n))
      systemNames.push_back(n);

  auto* registry =
      reinterpret_cast<QoTList*>(ExecFirst(path.c_str(), QO_UPLOCAL, "AppDataRegistry", 0, e));
  QoTList* out = QoUtListCreate(QoRptStyleRefFree, QoRptStyleRefCompare, QO_LIST_SORTED, err);
  if (!out) return nullptr;
  auto add = [&](const std::string& dir, const std::vector<std::string>& names) {
    for (const auto& n : names) {
      // The names are in display form here, so they go back to the file form to find the file: "My
      // Report" is looked for as "My_Report.rst".
      const std::string file = Join(dir, ToFile(n) + suffix);
      if (!Qualifies(file, registry, kind, filter)) continue;
      QoErr ae = 0;
      if (QoTRptStyleRef* r = QoRptStyleRefNew(dir.c_str(), n.c_str(), suffix, ae))
        QoUtListAddEntry(r, out, ae);
    }
  };
  add(systemClassDir, systemNames);
  add(userClassDir, userNames);
  if (out->count == 0) {
    QoUtListDelete(out, e);
    return nullptr;
  }
  return out;
}

// ---- exclusions

void QoRptWriteExcludes(QoWord objectData, int32_t kind, const char* name, QoErr& err) {
  const std::string cls = ExcludeClass(objectData, name, err);
  if (err) return;
  QoErr e = 0;
  const std::string systemDir = QoRptGetSystemStyleDir(0, e);
  const std::string userDir = UserStyleDirCached();
  const Exclude x{QoRptKindWord(kind), cls, name};
  // An entry the installation already holds hides the style in both trees, so a second one in the
  // user's file would add nothing.
  if (Contains(ReadExcludes(ExcludesFile(systemDir)), x)) return;
  const std::string file = ExcludesFile(userDir);
  std::vector<Exclude> entries = ReadExcludes(file);
  if (Contains(entries, x)) return;
  // The styles folder may not exist before the user's first change, and the file cannot be written
  // without it.
  if (!IsDir(userDir) && px::makeDirs(px::resolveForWrite(userDir)) != 0) {
    err = QO_RPT_ERR_OPEN;
    QoUtErrorPost(err, "QoRptLib", __LINE__, userDir.c_str(), "the styles folder cannot be made");
    return;
  }
  entries.push_back(x);
  WriteWhole(file, entries, err);
}

void QoRptRemoveExclude(QoWord objectData, int32_t kind, const char* name, QoErr& err) {
  const std::string cls = ExcludeClass(objectData, name, err);
  if (err) return;
  const std::string display = ToDisplay(name);
  const std::string file = ExcludesFile(UserStyleDirCached());
  // No file means no entries to remove, and this is not an error.
  if (!FileExists(file)) return;
  std::vector<Exclude> kept;
  bool removed = false;
  for (auto& x : ReadExcludes(file)) {
    if (x.kind == QoRptKindWord(kind) && x.cls == cls && x.name == display)
      removed = true;
    else
      kept.push_back(std::move(x));
  }
  // The file is rewritten only when an entry went, so removing an unknown name leaves it
  // untouched.
  if (removed) WriteWhole(file, kept, err);
}

// ---- files and names

void QoRptDeleteStyleFile(const QoTRptStyleRef* ref, QoErr& err) {
  err = 0;
  if (!ref || !ref->Name) {
    err = QO_RPT_ERR_MISSING;
    return;
  }
  const std::string file = QoRptStylePath(ref);
  QoErr e;
  const std::string systemDir = QoRptGetSystemStyleDir(0, e);
  // Both sides are resolved before they are compared, so that they are in the same form. The "/"
  // after the folder keeps a neighbour such as "StylesOld" from being taken for a part of
  // "Styles". A refusal leaves err at 0.
  const std::string native = px::resolve(file);
  // The installation's styles are hidden through the excludes file, never deleted.
  if (!systemDir.empty() && native.rfind(px::resolve(systemDir) + "/", 0) == 0) return;
  if (px::accessPath(file, W_OK) != 0) return;
  std::remove(native.c_str());
}

// Tries the name itself and then the name with 1, 2, 3 and so on until no such file exists. With
// My_Report.rst and My_Report1.rst present, "My Report" becomes "My Report2". The number always
// follows the first name, so digits do not pile up.
void QoRptUniqueStyleName(QoTRptStyleRef* ref, QoErr& err) {
  err = 0;
  if (!ref || !ref->Name) {
    err = QO_RPT_ERR_MISSING;
    return;
  }
  const std::string start = ToFile(ref->Name);
  const std::string dir = ref->Directory ? ref->Directory : "";
  const std::string suffix = ref->Suffix ? ref->Suffix : "";
  std::string candidate = start;
  for (int n = 1; FileExists(Join(dir, candidate + suffix)); ++n)
    candidate = start + std::to_string(n);
  // The name was free, so the caller's text stays as it is.
  if (candidate == start) return;
  QoMMemFree(ref->Name, err);
  ref->Name = NewText(ToDisplay(candidate));
}

namespace {
// Accepts letters, digits, "-" and the one blank character given. "My Report" is therefore valid
// as a display name only, and "My_Report" as a file name only. Null and empty texts are refused.
int32_t NameValid(const char* text, char space) {
  if (!text || !*text) return 0;
  for (const char* p = text; *p; ++p) {
    // isalnum is defined only for values of unsigned char and EOF, and a plain char may be
    // negative.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (!std::isalnum(c) && c != '-' && c != static_cast<unsigned char>(space)) return 0;
  }
  return 1;
}
}  // namespace

int32_t QoRptStyleNameValid(const char* text) { return NameValid(text, ' '); }
int32_t QoRptStyleFileNameValid(const char* text) { return NameValid(text, '_'); }

void QoRptStyleNameConvert(const char* text, char** result, int32_t direction) {
  if (!result) return;
  if (!text) {
    if (*result != text) *result = nullptr;
    return;
  }
  const char from = direction == 1 ? ' ' : '_';
  const char to = direction == 1 ? '_' : ' ';
  const bool convert = direction == 0 || direction == 1;
  // Both forms have the same length, so an in-place change needs no new memory. When a new text
  // cannot be made, *result keeps what it held.
  char* out = *result == text ? *result : NewText(text);
  if (!out) return;
  if (convert)
    for (char* p = out; *p; ++p)
      if (*p == from) *p = to;
  *result = out;
}

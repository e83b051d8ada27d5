/*
 * Turns paths written with backslashes, a drive letter or other letter case into names that exist
 * on a case-sensitive file system, and opens or examines files through them. toNative rewrites the
 * text, resolveNative then walks it component by component, and findNoCase searches a folder for a
 * component that is not there as spelled. While a caller holds the listings, each folder read is
 * kept in one shared table under a lock; noteFolderEntry and forgetFolderEntry keep that table in
 * step with changes on disk, and the last release empties it. Separate helpers explain paths over
 * the system's limits, name an open stream's file and read lines.
 */
#include "platform/PxPath.h"

#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace pyx::platform {

namespace {

bool hasDrive(std::string_view p) {
  return p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':';
}

// lstat does not follow links, so a symbolic link whose target is gone still exists here.
bool exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// The table of folder contents, filled only while holds is above 0. Its methods take no lock
// themselves: the caller must have it.
struct Listings {
  std::mutex lock;  // look-ups may come from worker threads while a save holds the listings
  int holds = 0;
  // a folder's names by their lower-case form (as strcasecmp compares them)
  struct Folder {
    // Holds every spelling under one key: README.txt and ReadMe.txt both stand under readme.txt.
    std::unordered_map<std::string, std::vector<std::string>> byLower;
    // A name already there is not added twice, as a noted file may have been in the listing when
    // it was read.
    void add(const std::string& n) {
      std::vector<std::string>& v = byLower[lower(n)];
      if (std::find(v.begin(), v.end(), n) == v.end()) v.push_back(n);
    }
    // Removes this exact spelling only; others with the same lower-case form stay.
    void remove(const std::string& n) {
      auto it = byLower.find(lower(n));
      if (it == byLower.end()) return;
      std::vector<std::string>& v = it->second;
      v.erase(std::remove(v.begin(), v.end(), n), v.end());
      if (v.empty()) byLower.erase(it);
    }
    // Only A to Z change, whatever the locale.
    static std::string lower(std::string n) {
      for (char& c : n)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      return n;
    }
  };
  std::map<std::string, Folder> folders;
  // The reference stays valid while other folders are added, since std::map does not move its
  // elements.
  Folder& folderOf(const std::string& key, std::vector<std::string>&& read) {
    Folder& f = folders[key];
    for (const std::string& n : read) f.add(n);
    return f;
  }
};
Listings& listings() {
  static Listings l;
  return l;
}

// Atomic because look-ups outside a hold read folders without the lock.
std::atomic<size_t> g_folderReads{0};

// Appends to names without clearing it. False means the folder could not be opened, which is not
// counted as a read.
bool readFolder(const std::string& dir, std::vector<std::string>& names) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  ++g_folderReads;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  ::closedir(d);
  return true;
}

// Finds `name` case-blind among the entries of `dir`; the first match in byte order wins
// so that the answer does not depend on the directory's order.
bool findNoCase(const std::string& dir, const std::string& name, std::string& found) {
  auto search = [&](const std::vector<std::string>& names) {
    bool any = false;
    for (const std::string& n : names) {
      if (::strcasecmp(n.c_str(), name.c_str()) != 0) continue;
      // Keeps the smallest spelling: of a.txt and A.txt it is A.txt, as A is the lower byte.
      if (!any || found > n) found = n;
      any = true;
    }
    return any;
  };
  {
    Listings& l = listings();
    // Kept during the folder read too, so two threads do not read the same folder into the table.
    std::lock_guard<std::mutex> g(l.lock);
    if (l.holds > 0) {
      const std::string key = dir.empty() ? "." : dir;
      auto it = l.folders.find(key);
      const Listings::Folder* f = nullptr;
      if (it != l.folders.end()) {
        f = &it->second;
      } else {
        std::vector<std::string> read;
        // A folder that cannot be read is not entered, so the next look-up tries it again.
        if (!readFolder(key, read)) return false;
        f = &l.folderOf(key, std::move(read));
      }
      auto hit = f->byLower.find(Listings::Folder::lower(name));
      return hit != f->byLower.end() && search(hit->second);
    }
  }
  // Without a hold the folder is read anew for each look-up, and the lock is already released
  // here.
  std::vector<std::string> names;
  return readFolder(dir, names) && search(names);
}

// Resolves every component but the last when `skipLast`.
std::string resolveNative(const std::string& native, bool skipLast) {
  // A path that exists as written is taken as it is, with no folder read; only a miss pays for the
  // walk.
  if (native.empty() || exists(native)) return native;
  std::vector<std::string> parts;
  size_t i = 0;
  std::string out;
  if (native[0] == '/') {
    out = "/";
    while (i < native.size() && native[i] == '/') ++i;
  }
  while (i < native.size()) {
    size_t j = native.find('/', i);
    if (j == std::string::npos) j = native.size();
    parts.emplace_back(native.substr(i, j - i));
    i = j;
    while (i < native.size() && native[i] == '/') ++i;
  }
  bool trailing = native.size() > 1 && native.back() == '/';
  // With /data/sub/x.sc on disk, /Data/Sub/X.sc grows in out from / to /data, /data/sub and
  // /data/sub/x.sc. Each search runs in the part already corrected.
  for (size_t k = 0; k < parts.size(); ++k) {
    const std::string& part = parts[k];
    std::string next = out.empty() || out.back() == '/' ? out + part : out + "/" + part;
    bool last = k + 1 == parts.size();
    // With skipLast the last name is taken as spelled, since it belongs to a file still to be
    // made.
    if (part != "." && part != ".." && !exists(next) && !(last && skipLast)) {
      std::string found;
      // One component without a match gives back the whole input unchanged, not a half-corrected
      // path.
      if (!findNoCase(out.empty() ? "." : out, part, found)) return native;
      next = out.empty() || out.back() == '/' ? out + found : out + "/" + found;
    }
    out = std::move(next);
  }
  if (trailing) out += '/';
  return out;
}

}  // namespace

// C:\x and \\server count; C:x does not, as no separator follows the drive.
bool isWindowsAbsolute(std::string_view p) {
  if (hasDrive(p) && p.size() >= 3 && isSeparator(p[2])) return true;
  return p.size() >= 2 && p[0] == '\\' && p[1] == '\\';
}

bool isAbsolute(std::string_view p) {
  return (!p.empty() && isSeparator(p[0])) || isWindowsAbsolute(p);
}

// The drive is dropped, not mapped: C:\data\a.sc becomes /data/a.sc, and C:a.sc becomes the
// relative a.sc.
std::string toNative(std::string_view p) {
  if (hasDrive(p)) p.remove_prefix(2);
  std::string out(p);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string resolve(std::string_view path) { return resolveNative(toNative(path), false); }

std::string resolveForWrite(std::string_view path) {
  std::string native = toNative(path);
  // The full look-up comes first, so that writing Case.sc replaces an existing case.sc instead of
  // making a second file beside it.
  std::string r = resolveNative(native, false);
  // a name found in another letter case is there (or, in a save batch, a file the batch will
  // put there when it ends)
  if (r != native || exists(r)) return r;
  // The file is new: its folders are corrected and its name is kept. With /data on disk,
  // /Data/New.sc gives /data/New.sc.
  return resolveNative(native, true);
}

size_t folderReadCount() { return g_folderReads.load(); }

// Holds are counted, so they may nest, and each true needs its false. A release without a hold is
// ignored.
void holdFolderListings(bool hold) {
  Listings& l = listings();
  std::lock_guard<std::mutex> g(l.lock);
  if (hold) {
    ++l.holds;
  } else if (l.holds > 0 && --l.holds == 0) {
    l.folders.clear();
  }
}

bool folderListingsHeld() {
  Listings& l = listings();
  std::lock_guard<std::mutex> g(l.lock);
  return l.holds > 0;
}

// names is replaced on success and left alone on false, which means no hold or an unreadable
// folder. The order of the names is not defined.
bool heldFolderListing(const std::string& folder, std::vector<std::string>& names) {
  Listings& l = listings();
  std::lock_guard<std::mutex> g(l.lock);
  if (l.holds == 0) return false;
  const std::string key = folder.empty() ? "." : folder;
  auto it = l.folders.find(key);
  const Listings::Folder* f = nullptr;
  if (it != l.folders.end()) {
    f = &it->second;
  } else {
    std::vector<std::string> read;
    if (!readFolder(key, read)) return false;
    f = &l.folderOf(key, std::move(read));
  }
  names.clear();
  for (const auto& [lower, v] : f->byLower) names.insert(names.end(), v.begin(), v.end());
  return true;
}

// Folders are matched by their text, so the caller must spell the folder as the look-up did: a/b
// and a/b/ are two keys. A folder not listed yet needs no note, as it will be read from disk.
void noteFolderEntry(const std::string& folder, const std::string& name) {
  Listings& l = listings();
  std::lock_guard<std::mutex> g(l.lock);
  auto it = l.folders.find(folder.empty() ? "." : folder);
  if (it != l.folders.end()) it->second.add(name);
}

void forgetFolderEntry(const std::string& folder, const std::string& name) {
  Listings& l = listings();
  std::lock_guard<std::mutex> g(l.lock);
  auto it = l.folders.find(folder.empty() ? "." : folder);
  if (it != l.folders.end()) it->second.remove(name);
}

// Empty when the path is within the limits. Lengths are in bytes, so accented letters in UTF-8
// count more than once.
std::string pathLimitProblem(std::string_view path) {
  auto cut = [](std::string_view t) {
    return t.size() > 120 ? std::string(t.substr(0, 120)) + "..." : std::string(t);
  };
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    if (end - start > NAME_MAX) {
      // Leaves out the separator before the name. For a name directly under the root nothing
      // remains, and / is shown instead.
      const std::string_view folder = path.substr(0, start > 0 ? start - 1 : 0);
      return "the name " + cut(path.substr(start, end - start)) + " in the folder " +
             (folder.empty() ? std::string(start > 0 ? "/" : ".") : cut(folder)) + " has " +
             std::to_string(end - start) + " bytes, over the system's limit of " +
             std::to_string(NAME_MAX) + " for one name";
    }
    start = end + 1;
  }
  // PATH_MAX includes the closing zero, so the longest path allowed has PATH_MAX - 1 bytes.
  if (path.size() >= PATH_MAX) {
    const size_t slash = path.find_last_of("/\\");
    const std::string_view folder = slash == std::string_view::npos ? "." : path.substr(0, slash);
    return "the path in the folder " + cut(folder) + " has " + std::to_string(path.size()) +
           " bytes, over the system's limit of " + std::to_string(PATH_MAX - 1) + " for a path";
  }
  return {};
}

FILE* openFile(std::string_view path, const char* mode) {
  // Modes starting with r, r+ among them, take the reading look-up, as they need a file that
  // exists.
  bool writes = mode && (mode[0] == 'w' || mode[0] == 'a');
  std::string p = writes ? resolveForWrite(path) : resolve(path);
  return std::fopen(p.c_str(), mode);
}

int statPath(std::string_view path, struct stat& st) { return ::stat(resolve(path).c_str(), &st); }

int lstatPath(std::string_view path, struct stat& st) {
  return ::lstat(resolve(path).c_str(), &st);
}

int accessPath(std::string_view path, int mode) { return ::access(resolve(path).c_str(), mode); }

std::string streamPath(FILE* f) {
  int fd = f ? ::fileno(f) : -1;
  if (fd < 0) return {};
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  char buf[4096];
  ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
  // A pipe or socket has a link text that does not begin with /, and gives an empty answer. A full
  // buffer may hold a cut path and is refused as well.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buf || buf[0] != '/') return {};
  return std::string(buf, static_cast<size_t>(n));
}

bool readLine(FILE* f, std::string& line) {
  // the line found in the stream's own buffer (getline), not a character at a time: large
  // catalogues and tables are read a line at a time
  struct Buffer {
    char* data = nullptr;
    size_t size = 0;
    ~Buffer() { std::free(data); }
  };
  // One buffer per thread, grown by getline, reused from call to call and freed when the thread
  // ends.
  thread_local Buffer buf;
  const ssize_t got = getline(&buf.data, &buf.size, f);
  // End of file and a read error both end here. An empty line does not: it has its line feed, so
  // got is 1.
  if (got <= 0) {
    line.clear();
    return false;
  }
  auto n = static_cast<size_t>(got);
  if (buf.data[n - 1] == '\n') --n;
  // Takes off one carriage return at most: abc with CR LF is 5 bytes, then 4, then 3. A last line
  // without a line feed is returned like the others.
  if (n > 0 && buf.data[n - 1] == '\r') --n;
  line.assign(buf.data, n);
  return true;
}

}  // namespace pyx::platform

/*
 * Parses sectioned name and value files and writes files so that a failed save leaves the old one
 * in place. A store call loads the whole file afresh; a change edits the parsed copy, renders it
 * and passes the text to an AtomicFile, which goes through open, write and commit. Alone, commit
 * syncs, renames and syncs the folder itself. While a SaveBatch lives, it hands the descriptor and
 * temporary to flusher threads through the one shared Batch record, and the outermost finish()
 * does the renames. Rank 0 alone writes in a spread run; the other ranks' saves and opened streams
 * discard their bytes.
 */
#include "platform/PxConfig.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/PxCluster.h"
#include "platform/PxDirs.h"
#include "platform/PxPath.h"
#include "platform/PxTemp.h"

namespace pyx::platform {

namespace {

struct Value {
  std::string name, value;
};
struct Section {
  std::string name;
  std::vector<Value> values;
};
using Document = std::vector<Section>;

// The lengths are compared first, and strncasecmp gets the length because a view need not end in a
// null.
bool same(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return std::string(s.substr(a, b - a));
}

// Values may hold any byte; line ends and backslashes are written escaped.
std::string escape(std::string_view v) {
  // The backslash itself must be escaped too: a value C:\new is stored as C:\\new, otherwise
  // unescape would read its \n as a line end.
  std::string out;
  for (char c : v) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Undoes escape. A backslash before any character other than n or r yields that character, and a
// lone backslash at the end of the text stays as it is.
std::string unescape(std::string_view v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size()) {
      char n = v[++i];
      out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    } else {
      out += v[i];
    }
  }
  return out;
}

// A file that cannot be opened reads as an empty document. Comments, and entries before the first
// section header, are not kept in the result, so a file rendered from it lacks them. A section or
// name that occurs twice, in whatever case, is merged: the first spelling stays and the last value
// wins.
Document load(const std::string& file) {
  Document doc;
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return doc;
  std::string line;
  Section* cur = nullptr;
  while (readLine(f, line)) {
    std::string t = trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    if (t.front() == '[' && t.back() == ']') {
      std::string name = t.substr(1, t.size() - 2);
      // cur points into doc, whose sections may move when it grows; growth happens only here,
      // right where cur is set anew.
      cur = nullptr;
      for (Section& s : doc)
        if (same(s.name, name)) cur = &s;
      if (!cur) cur = &doc.emplace_back(Section{name, {}});
      continue;
    }
    size_t eq = t.find('=');
    if (!cur || eq == std::string::npos) continue;
    std::string name = trim(std::string_view(t).substr(0, eq));
    // the value keeps its blanks: only the one after '=' belongs to the layout
    std::string_view raw = std::string_view(line).substr(line.find('=') + 1);
    if (!raw.empty() && raw.front() == ' ') raw.remove_prefix(1);
    bool replaced = false;
    for (Value& v : cur->values)
      if (same(v.name, name)) v.value = unescape(raw), replaced = true;
    if (!replaced) cur->values.push_back(Value{name, unescape(raw)});
  }
  std::fclose(f);
  return doc;
}

// Must stay the inverse of load, which drops exactly one blank after the equals sign: the value "
// x" is written with two blanks there and comes back with its own one.
std::string render(const Document& doc) {
  std::string out;
  for (const Section& s : doc) {
    out += "[" + s.name + "]\n";
    for (const Value& v : s.values) out += v.name + " = " + escape(v.value) + "\n";
    out += "\n";
  }
  return out;
}

const Section* find(const Document& doc, std::string_view section) {
  for (const Section& s : doc)
    if (same(s.name, section)) return &s;
  return nullptr;
}

// The result can be opened as a folder in each case: "a.ini" gives ".", "/a.ini" gives "/" and
// "/x/a.ini" gives "/x".
std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::unique_ptr<ConfigStore> g_store;
// Empty means that configStore() takes the path from the environment's folders.
std::string g_testSystem, g_testUser;

}  // namespace

// The order matters: file() picks index 0 for the system scope and 1 for the user scope.
ConfigStore::ConfigStore(std::string systemFile, std::string userFile)
    : files_{std::move(systemFile), std::move(userFile)} {}

const std::string& ConfigStore::file(ConfigScope scope) const {
  return files_[scope == ConfigScope::System ? 0 : 1];
}

bool ConfigStore::get(ConfigScope scope, std::string_view section, std::string_view name,
                      std::string& value) const {
  // Reading the file at each call means a change made by another process is seen; `value` is left
  // untouched when nothing is found.
  Document doc = load(file(scope));
  const Section* s = find(doc, section);
  if (!s) return false;
  for (const Value& v : s->values) {
    if (same(v.name, name)) {
      value = v.value;
      return true;
    }
  }
  return false;
}

bool ConfigStore::hasSection(ConfigScope scope, std::string_view section) const {
  Document doc = load(file(scope));
  return find(doc, section) != nullptr;
}

int ConfigStore::set(ConfigScope scope, std::string_view section, std::string_view name,
                     std::string_view value, bool createSection) {
  if (scope == ConfigScope::System) return EROFS;
  Document doc = load(file(scope));
  // Casting const away is allowed here because doc is a local that is not const itself.
  Section* s = const_cast<Section*>(find(doc, section));
  if (!s) {
    if (!createSection) return ENOENT;
    s = &doc.emplace_back(Section{std::string(section), {}});
  }
  bool replaced = false;
  for (Value& v : s->values)
    if (same(v.name, name)) v.value = value, replaced = true;
  if (!replaced) s->values.push_back(Value{std::string(name), std::string(value)});
  // The folder has to exist before the save, because the temporary is created inside it.
  if (int e = makeDirs(folderOf(file(scope)))) return e;
  return saveFileAtomically(file(scope), render(doc));
}

int ConfigStore::addSection(ConfigScope scope, std::string_view section) {
  if (scope == ConfigScope::System) return EROFS;
  Document doc = load(file(scope));
  // An existing section counts as success and the file is not rewritten.
  if (find(doc, section)) return 0;
  doc.emplace_back(Section{std::string(section), {}});
  if (int e = makeDirs(folderOf(file(scope)))) return e;
  return saveFileAtomically(file(scope), render(doc));
}

ConfigStore& configStore() {
  if (!g_store) {
    std::string sys = g_testSystem.empty() ? homeDir() + "/registry.ini" : g_testSystem;
    std::string usr = g_testUser.empty() ? userConfigDir() + "/registry.ini" : g_testUser;
    g_store = std::make_unique<ConfigStore>(sys, usr);
  }
  return *g_store;
}

void configStoreSetFilesForTest(const std::string& systemFile, const std::string& userFile) {
  g_testSystem = systemFile;
  g_testUser = userFile;
  // Dropping the store makes the next configStore() build one from the new paths; a reference
  // obtained earlier is no longer valid after this.
  g_store.reset();
}

void configStoreResetForTest() { configStoreSetFilesForTest("", ""); }

int checkWriteTarget(const std::string& path) {
  struct stat st;
  // lstat looks at a symbolic link itself and not at what it points to, so a link is refused even
  // when it leads to a regular file.
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISREG(st.st_mode)) return 0;
  return S_ISDIR(st.st_mode) ? EISDIR : kErrNotRegularFile;
}

std::string saveErrorText(int code) {
  // This code lies outside the system's errno values, so it has to be caught before strerror.
  if (code == kErrNotRegularFile)
    return "it exists and is not a regular file (a device, FIFO, socket or symbolic link), so it "
           "is not replaced";
  return std::strerror(code);
}

int replaceWriteTarget(const std::string& temp, const std::string& target) {
  // Time has passed since the check made when the save was opened, and rename would replace a
  // link, device or FIFO that has appeared there meanwhile.
  if (int e = checkWriteTarget(target)) return e;
  return ::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
}

FILE* openWriteTarget(const std::string& path, const char* mode, int& code) {
  code = 0;
  const bool append = mode && std::strchr(mode, 'a');
  // of several processes of one run only rank 0 writes
  if (ClusterRank() > 0) {
    // The caller gets a working stream on every rank and needs no case of its own for the ranks
    // that must not write.
    FILE* sink = std::fopen("/dev/null", append ? "ab" : "wb");
    if (!sink) code = errno;
    return sink;
  }
  if (int e = checkWriteTarget(path)) {
    code = e;
    return nullptr;
  }
  // no link followed, no wait on a FIFO that sprang up since the check; nothing truncated
  // before the opened file is known to be a regular one
  const int fd = ::open(
      path.c_str(),
      O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (append ? O_APPEND : 0), 0666);
  if (fd < 0) {
    // O_NOFOLLOW answers ELOOP for a symbolic link, and O_NONBLOCK makes a write-only open of a
    // FIFO without a reader fail with ENXIO instead of waiting.
    code = errno == ELOOP ? kErrNotRegularFile : errno == ENXIO ? kErrNotRegularFile : errno;
    return nullptr;
  }
  struct stat st;
  // fstat examines the file actually opened, whatever the path names by now. A FIFO that has a
  // reader opens without error and is caught here.
  if (::fstat(fd, &st) != 0) {
    code = errno;
    ::close(fd);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    code = S_ISDIR(st.st_mode) ? EISDIR : kErrNotRegularFile;
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Truncation waits until this point, and is not asked of open() with O_TRUNC, so that a refused
  // target keeps its contents.
  if (!append && ::ftruncate(fd, 0) != 0) {
    code = errno;
    ::close(fd);
    return nullptr;
  }
  FILE* f = ::fdopen(fd, append ? "ab" : "wb");
  // On success the stream owns the descriptor; when fdopen fails it is still ours to close.
  if (!f) {
    code = errno;
    ::close(fd);
  }
  return f;
}

namespace {

SaveSysCalls g_sys{::write, ::fsync, ::close};

// A committed file of a batch waiting for its fsync, then for its rename at the end.
struct Pending {
  // Owned by the flushers once queued; -1 after one of them has closed it.
  int fd;
  std::string tmp, path;
  int code = 0;
};

// Syncs on this many threads at most: enough for a file system to gather the waits into few
// journal commits, few enough to stay out of the way of anything else.
constexpr size_t kFlushers = 8;

// State shared by the saving threads and the flushers, guarded by `lock`. The entries of `pending`
// before `next` have been taken, and `synced` counts the finished ones, so a batch is drained when
// `synced` equals the size of `pending`.
struct Batch {
  std::mutex lock;
  int depth = 0;
  // Folders already swept in this batch, and folders that need an fsync after the renames.
  std::set<std::string> swept, written;
  std::deque<Pending> pending;  // in commit order; a deque keeps its entries in place
  size_t next = 0;              // the first pending file no flusher has taken
  size_t synced = 0;            // how many the flushers have finished
  std::condition_variable work, done;
  std::vector<std::thread> flushers;
  bool stopping = false;
};
Batch& batch() {
  static Batch b;
  return b;
}

// Body of a flusher thread. It leaves only when the batch is stopping and no file is left to take,
// so queued files are still synced after `stopping` is set.
void flush(Batch* b) {
  std::unique_lock<std::mutex> g(b->lock);
  for (;;) {
    b->work.wait(g, [b] { return b->stopping || b->next < b->pending.size(); });
    if (b->next >= b->pending.size()) return;
    Pending& p = b->pending[b->next++];
    // The lock is released during the slow fsync so that commits and the other flushers go on; `p`
    // stays valid because adding to the end of a deque does not move its entries.
    g.unlock();
    int code = g_sys.fsync(p.fd) != 0 ? errno : 0;
    // The close happens even after a failed fsync, and the earlier error is the one kept.
    if (g_sys.close(p.fd) != 0 && !code) code = errno;
    g.lock();
    // The code is stored before `synced` rises, under the same lock, so that finish() sees final
    // codes once its count matches.
    p.code = code;
    p.fd = -1;
    ++b->synced;
    b->done.notify_all();
  }
}

// Hands a written file of an open batch to its flushers; false outside a batch.
bool deferToBatch(int fd, const std::string& tmp, const std::string& path) {
  Batch& b = batch();
  std::lock_guard<std::mutex> g(b.lock);
  if (b.depth == 0) return false;
  b.pending.push_back(Pending{fd, tmp, path});
  // A thread is added only when more files are unfinished than there are threads. The first commit
  // starts one (1 > 0); a second starts another if the first file is still syncing (2 > 1), but
  // not if it is done (1 > 1 fails), since the waiting thread can take it.
  if (b.flushers.size() < kFlushers && b.pending.size() - b.synced > b.flushers.size())
    b.flushers.emplace_back(flush, &b);
  b.work.notify_one();
  return true;
}

void syncFolder(const std::string& folder) {
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    // A rename is an entry in the folder, so it takes an fsync of the folder to make it last
    // through a crash.
    g_sys.fsync(dir);
    ::close(dir);
  }
}

std::string baseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The stale temporaries of `folder` go before a save into it: at every save outside a
// batch, at the first one into that folder in a batch (from the folder's one reading).
void sweepBefore(const std::string& folder) {
  {
    Batch& b = batch();
    std::lock_guard<std::mutex> g(b.lock);
    if (b.depth == 0) {
      // outside a batch
    } else if (!b.swept.insert(folder).second) {
      return;
    } else {
      std::vector<std::string> names;
      if (!heldFolderListing(folder, names)) return;
      std::vector<std::string> gone;
      for (const std::string& n : names) {
        long pid = 0;
        if (isSaveTempName(n, pid) && sweepOneStaleSave(folder + "/" + n, pid)) gone.push_back(n);
      }
      // The held listing must lose the names just removed, or later look-ups in this batch would
      // still find them.
      for (const std::string& n : gone) forgetFolderEntry(folder, n);
      return;
    }
  }
  sweepStaleSaves(folder, 0);
}

ssize_t cookieWrite(void* self, const char* bytes, size_t size) {
  auto* f = static_cast<AtomicFile*>(self);
  // a failure is kept by the file and answered by commit(); the stream takes the bytes on
  return f->write(std::string_view(bytes, size)) == 0 ? static_cast<ssize_t>(size) : -1;
}

}  // namespace

void setSaveSysCallsForTest(const SaveSysCalls* calls) {
  g_sys = calls ? *calls : SaveSysCalls{::write, ::fsync, ::close};
}

SaveBatch::SaveBatch() {
  // Listings are held before the depth rises, because sweepBefore relies on them as soon as it
  // sees an open batch.
  holdFolderListings(true);
  Batch& b = batch();
  std::lock_guard<std::mutex> g(b.lock);
  ++b.depth;
}

SaveBatch::~SaveBatch() {
  if (!ended_) finish();
}

std::vector<SaveFailure> SaveBatch::finish() {
  std::vector<SaveFailure> failed;
  if (ended_) return failed;
  ended_ = true;
  Batch& b = batch();
  std::set<std::string> written;
  std::deque<Pending> pending;
  {
    std::unique_lock<std::mutex> g(b.lock);
    // An inner batch only lowers the depth; its files stay queued for the outermost one.
    if (--b.depth == 0) {
      b.done.wait(g, [&b] { return b.synced == b.pending.size(); });
      b.stopping = true;
      b.work.notify_all();
      std::vector<std::thread> flushers;
      flushers.swap(b.flushers);
      // The lock must be free during the joins, since each flusher needs it to wake up and return.
      g.unlock();
      for (std::thread& t : flushers) t.join();
      g.lock();
      b.stopping = false;
      // The queue and the counters are reset together, so the next batch starts with indexes that
      // fit an empty queue.
      pending.swap(b.pending);
      b.next = b.synced = 0;
      written.swap(b.written);
      b.swept.clear();
    }
  }
  // each file on disk replaces its destination, in the order the save made them
  for (Pending& p : pending) {
    // A file whose fsync or close failed is not renamed, so its destination keeps the old
    // contents.
    if (!p.code) p.code = replaceWriteTarget(p.tmp, p.path);
    if (p.code) {
      ::unlink(p.tmp.c_str());
      failed.push_back({p.path, p.code});
    }
    forgetTempFile(p.tmp);
  }
  // the renames of the batch reach the disk with their folders
  for (const std::string& folder : written) syncFolder(folder);
  holdFolderListings(false);
  return failed;
}

AtomicFile::~AtomicFile() { abandon(); }

int AtomicFile::open(const std::string& path) {
  // Reusing the object for another file first drops an unfinished save and its temporary.
  abandon();
  err_ = 0;
  path_ = path;
  // of several processes of one run only rank 0 writes: the others' saves go nowhere
  sink_ = ClusterRank() > 0;
  if (sink_) return 0;
  if (!pathLimitProblem(path).empty()) return err_ = ENAMETOOLONG;
  if (int e = checkWriteTarget(path)) return err_ = e;
  std::string folder = folderOf(path);
  sweepBefore(folder);
  // The temporary sits in the destination's folder because rename cannot cross file systems. For
  // /home/u/a.sav and process 4211 the name may become /home/u/.pyxsave-4211-Ab3dE9; the process
  // id lets a later sweep tell whether the writer still runs.
  tmp_ = (folder == "/" ? std::string() : folder) + "/.pyxsave-" + std::to_string(::getpid()) +
         "-XXXXXX";
  fd_ = ::mkstemp(tmp_.data());
  if (fd_ < 0) {
    // No file was made, so the name is cleared to keep abandon() from unlinking it.
    tmp_.clear();
    return err_ = errno;
  }
  // a save killed by a fault takes its temporary with it
  rememberTempFile(tmp_);
  return 0;
}

int AtomicFile::write(std::string_view bytes) {
  if (sink_) return 0;
  if (fd_ < 0 && !err_) err_ = EBADF;
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0 && !err_) {
    // write may take only part of the bytes: of 10 bytes with 4 taken, the next round offers the
    // remaining 6. EINTR leaves err_ at 0 and so retries, while a result of 0 becomes EIO because
    // the loop would otherwise not end.
    ssize_t n = g_sys.write(fd_, p, left);
    if (n < 0) {
      if (errno != EINTR) err_ = errno;
      continue;
    }
    if (n == 0) {
      err_ = EIO;
      continue;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return err_;
}

FILE* AtomicFile::stream() {
  if (stream_ || (fd_ < 0 && !sink_)) return stream_;
  // The stream carries a pointer to this object and has no close function, so fclose leaves fd_
  // open for the fsync and fchmod in commit().
  cookie_io_functions_t io{};
  io.write = cookieWrite;
  stream_ = ::fopencookie(this, "w", io);
  return stream_;
}

void AtomicFile::closeStream() {
  if (!stream_) return;
  FILE* s = stream_;
  stream_ = nullptr;
  // fclose flushes through write(), which keeps any failure
  if (std::fclose(s) != 0 && !err_) err_ = EIO;
}

int AtomicFile::commit() {
  // Bytes still in the stream's buffer must reach the file before it is synced or handed to a
  // batch.
  closeStream();
  if (sink_) {
    sink_ = false;
    return 0;
  }
  if (fd_ < 0 && !err_) err_ = EBADF;
  const bool batched = batch().depth > 0;
  // The sync precedes the rename; otherwise a crash could leave the destination naming a file
  // whose contents never reached the disk.
  if (!err_ && !batched && g_sys.fsync(fd_) != 0) err_ = errno;
  if (!err_) {
    // mkstemp makes 0600: a replaced file keeps its mode, a new one gets the umask's
    struct stat st;
    mode_t mode;
    if (::stat(path_.c_str(), &st) == 0) {
      mode = st.st_mode & 07777;
    } else {
      // The umask can only be read by setting it, so it is set to 0 and put back at once. With a
      // umask of 022 the new file gets 0666 & ~022 = 0644.
      mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    if (::fchmod(fd_, mode) != 0) err_ = errno;
  }
  if (!err_ && batched && deferToBatch(fd_, tmp_, path_)) {
    // the batch's flushers sync and close it; it replaces its destination when the batch ends
    fd_ = -1;
    // The destination is noted in the held listing already now, although its rename waits for the
    // end of the batch.
    noteFolderEntry(folderOf(path_), baseName(path_));
    {
      Batch& b = batch();
      std::lock_guard<std::mutex> g(b.lock);
      b.written.insert(folderOf(path_));
    }
    // The temporary now belongs to the batch; with its name still set, abandon() would delete it
    // before the rename.
    tmp_.clear();
    abandon();
    return 0;
  }
  if (fd_ >= 0 && g_sys.close(fd_) != 0 && !err_) err_ = errno;
  fd_ = -1;
  if (!err_) err_ = replaceWriteTarget(tmp_, path_);
  if (!err_) {
    const std::string folder = folderOf(path_);
    bool later = false;
    {
      Batch& b = batch();
      std::lock_guard<std::mutex> g(b.lock);
      if (b.depth > 0) {
        b.written.insert(folder);
        later = true;
      }
    }
    if (later) noteFolderEntry(folder, baseName(path_));
    // the rename itself reaches the disk with the folder
    else
      syncFolder(folder);
    forgetTempFile(tmp_);
    // After a successful rename the temporary's name is gone, so it is cleared. After a failure it
    // is still set, and the abandon() below removes the file.
    tmp_.clear();
  }
  int e = err_;
  abandon();
  err_ = e;
  return e;
}

// Can be called repeatedly and in any state, since each resource is marked as released. The stream
// goes first because closing it may still write to fd_. path_ and err_ are kept.
void AtomicFile::abandon() {
  closeStream();
  sink_ = false;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!tmp_.empty()) {
    ::unlink(tmp_.c_str());
    forgetTempFile(tmp_);
    tmp_.clear();
  }
}

int saveFileAtomically(const std::string& path, std::string_view text) {
  AtomicFile f;
  if (int e = f.open(path)) return e;
  // The result needs no look here, as commit() answers the first failure.
  f.write(text);
  return f.commit();
}

bool isSaveTempName(std::string_view name, long& pid) {
  pid = 0;
  auto suffix = [](std::string_view s) {
    if (s.size() != 6) return false;
    for (char c : s)
      if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
  };
  // The older form is the head followed directly by six letters or digits: .pyxsaveAb12Cd matches
  // and leaves `pid` at 0.
  for (std::string_view old : {".pyxsave", ".pyxcopy"})
    if (name.size() == old.size() + 6 && name.substr(0, old.size()) == old &&
        suffix(name.substr(old.size())))
      return true;
  constexpr std::string_view head = ".pyxsave-";
  if (name.substr(0, head.size()) != head) return false;
  std::string_view rest = name.substr(head.size());
  size_t dash = rest.find('-');
  // For .pyxsave-4211-Ab3dE9 the rest is 4211-Ab3dE9 and the dash is at 4: one to ten digits must
  // stand before it and exactly six letters or digits after it.
  if (dash == 0 || dash == std::string_view::npos || dash > 10 || !suffix(rest.substr(dash + 1)))
    return false;
  long p = 0;
  for (char c : rest.substr(0, dash)) {
    if (c < '0' || c > '9') return false;
    p = p * 10 + (c - '0');
  }
  pid = p;
  // A process id written as 0 is not one of our names, which keeps 0 free to mean that the name
  // carries none.
  return p > 0;
}

bool sweepOneStaleSave(const std::string& full, long pid) {
  struct stat st;
  if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid())
    return false;
  const bool old = ::time(nullptr) - st.st_mtime >= kStaleSaveSeconds;
  // Signal 0 sends nothing and only tests whether the process exists. Just ESRCH counts as gone:
  // EPERM means it runs under another user. Without a process id in the name, age alone decides.
  const bool writerGone = pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
  return (old || writerGone) && ::unlink(full.c_str()) == 0;
}

int sweepStaleSaves(const std::string& folder, int depth) {
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return 0;
  int removed = 0;
  // Sub-folders are collected first and visited after closedir, so the recursion holds no more
  // than one folder open at a time.
  std::vector<std::string> below;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    long pid = 0;
    // only our names are looked at closer (a folder of thousands of files costs one reading)
    if (isSaveTempName(name, pid)) {
      if (sweepOneStaleSave(folder + "/" + e->d_name, pid)) ++removed;
      continue;
    }
    if (depth <= 0) continue;
    std::string full = folder + "/" + e->d_name;
    struct stat st;
    // Some file systems do not report the entry type, and only then is an lstat spent. A symbolic
    // link is not a directory in either test, so links are not followed.
    const bool dir =
        e->d_type == DT_DIR ||
        (e->d_type == DT_UNKNOWN && ::lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    if (dir) below.push_back(std::move(full));
  }
  ::closedir(d);
  for (const std::string& sub : below) removed += sweepStaleSaves(sub, depth - 1);
  return removed;
}

int sweepStaleSavesInUserFolders() {
  // the per-user data holds the auto-save folders, four levels down
  return sweepStaleSaves(userConfigDir(), 0) + sweepStaleSaves(userDataDir(), 4);
}

}  // namespace pyx::platform

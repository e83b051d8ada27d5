// Configuration store: named string values in sections, kept in two INI-style files.
// The system scope ($PYX_HOME/registry.ini) comes with the installation and is only read;
// the user scope ($XDG_CONFIG_HOME/pyx/registry.ini) is read and written.
#pragma once
#include <sys/types.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace pyx::platform {

enum class ConfigScope { System = 0, User = 1 };

class ConfigStore {
 public:
  ConfigStore(std::string systemFile, std::string userFile);

  const std::string& file(ConfigScope scope) const;
  // True with the value when the section and value exist. Section and value names are
  // compared without regard to case.
  bool get(ConfigScope scope, std::string_view section, std::string_view name,
           std::string& value) const;
  bool hasSection(ConfigScope scope, std::string_view section) const;
  // Sets a value, creating the section when `createSection` (else ENOENT when it is
  // missing). 0, EROFS for the system scope, or the errno of the failed save. The old file
  // is replaced only once the new one is completely written.
  int set(ConfigScope scope, std::string_view section, std::string_view name,
          std::string_view value, bool createSection = true);
  // Creates an empty section when missing.
  int addSection(ConfigScope scope, std::string_view section);

 private:
  std::string files_[2];
};

// The process-wide store, its files taken from the environment on first use.
ConfigStore& configStore();
// Points the process-wide store at other files (tests); empty texts go back to the
// environment's files.
void configStoreSetFilesForTest(const std::string& systemFile, const std::string& userFile);
void configStoreResetForTest();

// Every file the program writes goes through the checks below: a target that exists and is
// not a regular file (a folder, a device, a FIFO, a socket, or a symbolic link, which a
// rename would replace) is refused and left as it is.
// The code answered for such a target other than a folder (folders answer EISDIR).
constexpr int kErrNotRegularFile = 0x10001;
// 0 when nothing of that name exists or it is a regular file; else EISDIR or
// kErrNotRegularFile (or the errno of a failed lstat other than ENOENT).
int checkWriteTarget(const std::string& path);
// A reason for a code of the save helpers: the system's text for an errno, ours for
// kErrNotRegularFile.
std::string saveErrorText(int code);
// Renames a finished temporary over `target` once the target has been checked again;
// 0 or a code (the temporary stays for the caller to remove).
int replaceWriteTarget(const std::string& temp, const std::string& target);
// Opens `path` for writing in place ("w" truncates, "a" appends; "b" accepted) without
// following a symbolic link and without waiting on a FIFO: a target that is not a regular
// file is refused before anything is written or truncated. Null with `code` set on failure.
FILE* openWriteTarget(const std::string& path, const char* mode, int& code);

// The one door for every file a user keeps. A save is written beside its destination
// under a temporary name of our own pattern (".pyxsave-<pid>-XXXXXX", see isSaveTempName)
// and renamed over the destination by commit() once every byte is on disk (fsync): on any
// failure, or when dropped uncommitted, the old file stays as it was, byte for byte, and the
// temporary is removed. The folder is fsynced after the rename (once at the end of a
// SaveBatch). A new file gets 0666 less the umask, a replaced one keeps its mode. open()
// first removes the temporaries that killed saves of ours left in that folder (see
// sweepStaleSaves), once a batch.
//
// Streaming: open(), then write() or fprintf on stream() as often as needed, then commit()
// (or abandon()). A failed write is kept and answered by commit(), so a writer may write on
// and look once at the end.
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Makes the temporary beside `path`; 0 or a code (an errno, ENAMETOOLONG for a path past
  // the system's limits, kErrNotRegularFile; see saveErrorText).
  int open(const std::string& path);
  // Appends bytes; 0 or an errno (the first failure is kept and answered by commit()).
  int write(std::string_view bytes);
  // A buffered stream writing through write(), valid until commit() or abandon(), which
  // flush and close it; null before open() or when it cannot be made.
  FILE* stream();
  // fsync, mode, rename; 0 or an errno. The temporary is gone afterwards in every case.
  // Inside a SaveBatch the fsync and the rename are the batch's: commit() answers what
  // failed so far (a write, the mode) and SaveBatch::finish() the rest.
  int commit();
  // Removes the temporary; the destination is not touched.
  void abandon();
  const std::string& path() const { return path_; }
  const std::string& tempPath() const { return tmp_; }
  // The first failure so far (0 while all is well).
  int error() const { return err_; }

 private:
  void closeStream();
  std::string path_, tmp_;
  int fd_ = -1;
  int err_ = 0;
  FILE* stream_ = nullptr;
  bool sink_ = false;  // a process of a spread run other than rank 0: nothing is written
};

// Writes `text` to `path` with an AtomicFile. 0 or a code (see AtomicFile::open).
int saveFileAtomically(const std::string& path, std::string_view text);

// A save of many files (a scenario with its objects): while one lives (nested ones join the
// outermost), each folder written is read once (its stale temporaries swept, its names kept
// for the case-blind look-ups of resolveForWrite) and fsynced once, when the batch ends,
// instead of after every file. The files' own fsyncs run side by side on the batch's
// flushers while the save goes on (a file system commits many waiting syncs at once), and
// each file replaces its destination only at finish(), once it is on disk: a save that dies
// in between leaves the old files and our temporaries, which the next save sweeps.
struct SaveFailure {
  std::string path;  // the destination, which kept its old contents
  int code;          // an errno (see saveErrorText)
};
class SaveBatch {
 public:
  SaveBatch();
  ~SaveBatch();
  SaveBatch(const SaveBatch&) = delete;
  SaveBatch& operator=(const SaveBatch&) = delete;
  // Ends this batch: for the outermost one, waits for the files' fsyncs, renames each over
  // its destination in the order they were committed, syncs the folders and answers the
  // files that could not be put in place (their temporaries gone, their old files kept).
  // An inner batch answers nothing: its files end with the outermost. The destructor ends a
  // batch not ended before; every caller that can report a failure calls finish() itself.
  std::vector<SaveFailure> finish();

 private:
  bool ended_ = false;
};

// The system calls of the saves, replaceable by a test that injects write, fsync and close
// failures (ENOSPC, EIO); null restores the system's.
struct SaveSysCalls {
  ssize_t (*write)(int fd, const void* bytes, size_t size);
  int (*fsync)(int fd);
  int (*close)(int fd);
};
void setSaveSysCallsForTest(const SaveSysCalls* calls);

// Temporaries older than this, untouched, count as left by a save that never finished.
constexpr int kStaleSaveSeconds = 300;
// A name of our save temporaries; `pid` receives the writer's process id (0 for the
// names of older builds, ".pyxsaveXXXXXX" and ".pyxcopyXXXXXX", which carry none).
bool isSaveTempName(std::string_view name, long& pid);
// Removes the save temporaries in `folder` (and `depth` levels of sub-folders below it,
// links not followed) whose writer is gone or that were not touched for kStaleSaveSeconds;
// only regular files of this user. Answers the number removed.
int sweepStaleSaves(const std::string& folder, int depth = 0);
// Removes that one temporary of ours (`pid` from its name) when it is stale as above.
bool sweepOneStaleSave(const std::string& file, long pid);
// The sweep over the user's own folders (configuration and per-user data), at start-up.
int sweepStaleSavesInUserFolders();

}  // namespace pyx::platform

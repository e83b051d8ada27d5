// Configuration store: named string values in sections, kept in two INI-style files.
// The system scope ($PYX_HOME/registry.ini) comes with the installation and is only read;
// the user scope ($XDG_CONFIG_HOME/pyx/registry.ini) is read and written.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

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

// A save written beside its destination under a temporary name of our own pattern
// (".pyxsave-<pid>-XXXXXX", see isSaveTempName) and renamed over the destination by
// commit() once every byte is on disk: on any failure, or when dropped uncommitted, the old
// file stays as it was and the temporary is removed. A new file gets 0666 less the umask,
// a replaced one keeps its mode.
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Makes the temporary beside `path`; 0 or an errno.
  int open(const std::string& path);
  // Appends bytes; 0 or an errno (the first failure is kept and answered by commit()).
  int write(std::string_view bytes);
  // fsync, mode, rename; 0 or an errno. The temporary is gone afterwards in every case.
  int commit();
  // Removes the temporary; the destination is not touched.
  void abandon();
  const std::string& tempPath() const { return tmp_; }

 private:
  std::string path_, tmp_;
  int fd_ = -1;
  int err_ = 0;
  bool sink_ = false;  // a process of a spread run other than rank 0: nothing is written
};

// Writes `text` to `path` with an AtomicFile. 0 or an errno.
int saveFileAtomically(const std::string& path, std::string_view text);

// Temporaries older than this, untouched, count as left by a save that never finished.
constexpr int kStaleSaveSeconds = 300;
// A name of our save temporaries; `pid` receives the writer's process id (0 for the
// names of older builds, ".pyxsaveXXXXXX" and ".pyxcopyXXXXXX", which carry none).
bool isSaveTempName(std::string_view name, long& pid);
// Removes the save temporaries in `folder` (and `depth` levels of sub-folders below it,
// links not followed) whose writer is gone or that were not touched for kStaleSaveSeconds;
// only regular files of this user. Answers the number removed.
int sweepStaleSaves(const std::string& folder, int depth = 0);
// The sweep over the user's own folders (configuration and per-user data), at start-up.
int sweepStaleSavesInUserFolders();

}  // namespace pyx::platform

// File and path utilities. Paths may use '\' or '/' (old files name Windows paths); the
// functions that compose paths write '/', and every file they touch goes through the path
// layer, which also finds a name whose letter case differs from the one on disk.
#pragma once
#include <sys/stat.h>

#include <string>

#include "core/QoTypes.h"
#include "core/QoUtErrors.h"
#include "core/QoUtList.h"

// Kinds reported by the readable and writable tests.
enum : int32_t {
  QO_FILE_KIND_DIR = 0,
  QO_FILE_KIND_FILE = 1,
  QO_FILE_KIND_NULL = 3,
  QO_FILE_KIND_NONE = 9004,
};

// Composing paths (any length; null texts count as empty). Append puts a '/' between the
// two unless one of them has a separator there; Make always ends the folder with one (an
// empty folder gives "/NAME") and puts the extension after a dot.
std::string QoUtPathAppend(const char* dir, const char* name);
std::string QoUtDirAppend(const char* dir, const char* name);
std::string QoUtPathMake(const char* dir, const char* name, const char* ext);
// Empty when the system can name `path`: at most PATH_MAX bytes, each component at most
// NAME_MAX; else why not, naming the folder and the limit.
std::string QoUtPathLimitProblem(const std::string& path);
void QoUtPathSplit(char* path, char* name);
void QoUtPathStripFile(char* path);
// '\' becomes '/' and a drive prefix is dropped; never makes the text longer.
void QoUtPathToNative(char* buffer);

// Modes 0 exists, 2 writable, 4 readable; 0 when allowed, -1 otherwise.
int QoUtFileAccess(const char* path, int mode);
int QoUtFileStat(const char* path, struct stat* st);
int QoUtFileIsReadable(const char* path, int32_t* kind);
int QoUtFileIsWritable(const char* path, int32_t* kind);

// The whole file and a terminator in a new buffer (QoMMemFree).
char* QoUtFileReadAll(const char* path, QoErr& err);
// Copies into a new file beside the destination that replaces it only when every byte was
// written: a failed copy leaves any old destination as it was.
void QoUtFileCopy(const char* src, const char* dst, QoErr& err);
// Copy, then removes the source; the source stays when the copy failed.
void QoUtFileMove(const char* path, const char* newPath, QoErr& err);
void QoUtFileDelete(const char* path, QoErr& err);
// The first file followed by the second, written the same way: a failure leaves any old
// result as it was.
void QoUtFileConcat(const char* first, const char* second, const char* result, QoErr& err);
// There are no short names here: the path as the file system spells it (at most 511
// characters and a terminator).
void QoUtFileGetShortPath(const char* path, char* buffer, QoErr& err);

// New texts (QoMMemFree) or null.
char* QoUtFilePathRelative(const char* base, const char* target, int32_t maxUp, QoErr& err);
char* QoUtFilePathResolve(const char* baseDir, const char* relative, QoErr& err);

// Looks along PATH (':'-separated); 1 with the full path in `fullPath` when given.
int QoUtFileFindInPath(const char* name, std::string* fullPath, QoErr& err);
char* QoUtFileFindInDirs(const char* name, QoTList* dirs);
const char* QoUtFileNameInDirs(const char* path, QoTList* dirs);

struct QoTUniqueName {
  char* dir;
  char* name;  // replaced by a new text (QoMMemAlloc'ed) by QoUtFileUniqueName
  char* ext;
};
int QoUtFileUniqueName(QoTUniqueName* rec, QoErr& err);

// TMPDIR, TMP or TEMP when set, else /tmp; looked up once.
const char* QoUtGetTempDir(QoErr& err);
// Creates a new empty file "PYX..." in the temporary folder and remembers it; its name as a
// new text, or null when no file could be made. The text stays owned by the remembered list.
char* QoUtTempFileName(QoErr& err);
void QoUtTempFilesRemove(QoErr& err);
void QoUtTempFileForget(const char* name, QoErr& err);

// A new copy of the text (QoMMemAllocNoZero), or null when memory fails.
char* QoUtFileNewText(const char* text);

// Forgets the temporary folder and the remembered names (the files stay).
void QoUtFileResetForTest();

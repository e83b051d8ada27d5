// Path layer: the program's files name paths the way old scenario files wrote them
// (backslashes, drive letters, any letter case); this turns them into POSIX paths.
#pragma once
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace pyx::platform {

inline bool isSeparator(char c) { return c == '/' || c == '\\'; }

// "C:\...", "C:/..." and "\\host\share" forms.
bool isWindowsAbsolute(std::string_view path);
// Absolute on this platform or in one of the Windows forms.
bool isAbsolute(std::string_view path);
// Backslashes become '/', a drive prefix ("C:") is dropped and "\\host" becomes "//host".
std::string toNative(std::string_view path);
// The native path of an existing entry: the exact name when it exists, else each missing
// component looked up case-blind in its folder. A path that cannot be found either way
// comes back as toNative(path).
std::string resolve(std::string_view path);
// Same, for a path about to be written: the folder is resolved, and the file itself when
// an entry of that name exists in another letter case.
std::string resolveForWrite(std::string_view path);

// While held (nested holds count), the case-blind look-ups read each folder once and keep
// its names: a save of many files does not read its folder again for every file. The
// holder tells of names it makes (noteFolderEntry) and removes (forgetFolderEntry).
void holdFolderListings(bool hold);
bool folderListingsHeld();
// The names in `folder` (without "." and ".."), read once while held; false when the
// folder cannot be read or nothing is held.
bool heldFolderListing(const std::string& folder, std::vector<std::string>& names);
void noteFolderEntry(const std::string& folder, const std::string& name);
void forgetFolderEntry(const std::string& folder, const std::string& name);
// How many times a folder was read for a case-blind look-up or a held listing (tests count).
size_t folderReadCount();

// Empty when the system can name `path`: at most PATH_MAX - 1 bytes, each component at
// most NAME_MAX; else why not, naming the folder (or the start of the path) and the limit.
std::string pathLimitProblem(std::string_view path);

// fopen through resolve(); modes starting with 'w' or 'a' resolve for writing.
FILE* openFile(std::string_view path, const char* mode);
// stat and access through resolve(); -1 with errno on failure.
int statPath(std::string_view path, struct stat& st);
int lstatPath(std::string_view path, struct stat& st);
int accessPath(std::string_view path, int mode);

// The path of the file an open stream reads or writes, as the system names it; empty for
// a stream without a file (memory streams, pipes).
std::string streamPath(FILE* f);

// Reads one line without its line end; accepts LF and CR LF. False at the end of the file.
bool readLine(FILE* f, std::string& line);

}  // namespace pyx::platform

// Data-file lookup: turning a data-file name written in an object file into a readable
// path, and a full path back into the shortest name that will be found again.
//
// The database folder (D) and the home folder (H) are the answers to `Database` and `Home`
// sent UpLocal from the object. Relative names are taken relative to an explicit base
// folder (normally the folder of the object's own file), never to the process's current
// directory, which directory walks move.
#pragma once
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtList.h"

// The first readable regular file of the search: D/F, F itself (absolute, or relative to
// baseDir - the current directory when baseDir is null), D/B, H[/subDir]/F, H[/subDir]/B,
// then each listed directory joined with F (B is F's base name). Empty when nothing is found
// or the path is null. When F was found as a relative name, fileName becomes
// baseDir/F (absolute), so that the object later refers to the file it actually read.
std::string QoDbFileFind(const char* objectPath, int32_t useDb, int32_t useHome, const char* subDir,
                         QoTList* dirs, std::string& fileName, const char* baseDir = nullptr);

// The full name after the first directory prefix it begins with (D, H[/subDir], then the
// listed directories) and the separator that follows, or the full name itself. Nothing is
// allocated: the result points into fullName. A prefix counts only at a folder boundary.
const char* QoDbFileRelName(const char* objectPath, int32_t useDb, int32_t useHome,
                            const char* subDir, QoTList* dirs, const char* fullName);

// Splits a path in place: the path keeps its folder part with its last separator, the name
// (room for strlen(path) + 1 bytes) receives the base name without its extension. Answers
// where the last '.' of the name was (inside name, now the terminator), or null.
char* QoDbFileSplitName(char* path, char* name);

// The word after the first word NAME (any case) of the file, from a process-wide text that
// the next call replaces; null when the file cannot be opened or has no such word.
// 3 (posted) for a null path.
const char* QoDbFileGetName(const char* path, QoErr& err);

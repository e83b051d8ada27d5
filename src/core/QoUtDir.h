// Directory listings, tree operations, file-name suffix tests and the registry helpers.
// Listings never change the process's current directory: every entry is looked at through
// the listed folder's own path.
#pragma once
#include <dirent.h>

#include "core/QoTypes.h"
#include "core/QoUtList.h"

// One open listing (QoUtDirOpen / QoUtDirClose).
struct QoTDirHandle {
  DIR* dir;
  char name[260];   // the current entry
  int32_t pending;  // the first entry has not been read yet
};

QoTDirHandle* QoUtDirOpen(const char* dir);
// The pending first entry, else the next one, or null at the end; "." and ".." included.
const char* QoUtDirRead(QoTDirHandle* handle);
// 0, or -1 for a null handle or when the listing does not close; the handle is freed.
int QoUtDirClose(QoTDirHandle* handle);

// Listings: new lists owning new texts. 9004 for a path that is no existing folder or
// cannot be listed.
// mode 1: names that begin with the text; any other mode: names that end with it.
QoTList* QoUtDirListMatch(const char* dir, const char* text, int32_t mode, QoErr& err);
QoTList* QoUtDirListSuffix(const char* dir, const char* text, QoErr& err);
// Regular files, in the folder's own order.
QoTList* QoUtDirListFiles(const char* dir, QoErr& err);
QoTList* QoUtDirListSubdirs(const char* dir, QoErr& err);
QoTList* QoUtDirListFilesBySuffix(const char* dir, const char* const* endings, QoErr& err);
QoTList* QoUtDirListWildcard(const char* dir, const char* const* patterns, QoErr& err);

// The folder (or the folder of the file) followed by the sub-folder spelled as on disk
// and a '/', as a new text; null when there is none. `name` is upper-cased in place.
char* QoUtDirFindNoCase(const char* dir, char* name, QoErr& err);
// Copies a tree; symbolic links are copied as links, never followed. err 0 or -1.
void QoUtDirCopy(const char* src, const char* dst, QoErr& err);
// Deletes the folder's files and links (not its sub-folders); answers err: 0, -1, or 16
// when the folder cannot be listed.
QoErr QoUtDirEmpty(const char* dir, QoErr& err);
// Deletes the tree and the folder; links are removed, never followed.
QoErr QoUtDirRemoveTree(const char* dir, QoErr& err);

// Pointer to where the suffix begins in a longer text, or null; exact 0 compares without
// regard to case. 9004 for a null text or suffix.
const char* QoUtStrHasSuffix(const char* text, const char* suffix, int32_t exact, QoErr& err);
// 1 when the text ends with one of the suffixes (byte for byte; equal lengths count).
int32_t QoUtStrHasAnySuffix(const char* text, const char* const* suffixes, QoErr& err);

// Registry roots: 0 the installation's settings (read-only), 1 the user's.
enum : int32_t { QO_REG_LOCAL_MACHINE = 0, QO_REG_CURRENT_USER = 1 };
// The value, of any length, in a static text overwritten by the next call; empty when the
// section or value is missing. Never null.
const char* QoUtRegGetString(int32_t root, const char* keyPath, const char* valueName);
// 0 on success, else an errno (the installation's settings are never written).
int32_t QoUtRegSetString(int32_t root, const char* keyPath, const char* valueName,
                         const char* text);

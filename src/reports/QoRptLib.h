// The style library: the system styles of the installation (never written) and the user's
// own styles, one folder per object class in each; listing, exclusions, names and files.
#pragma once
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "reports/QoRptStyle.h"

// Style kinds.
enum : int32_t { QO_RPT_KIND_REPORT = 0, QO_RPT_KIND_GRAPH = 1 };

const char* QoRptKindSuffix(int32_t kind);  // ".rst" or ".rsg"
const char* QoRptKindWord(int32_t kind);    // "REPORT" or "GRAPH"
// Whether the object's class offers the data provider `service` in the Application's registry:
// a style names its services as texts of its file, and nothing but a provider is sent a
// style's request. True where no registry is installed (a host without one).
bool QoRptServiceOffered(const char* path, const char* service);

// ---- folders (cached for the life of the process; callers never free the cached texts)
// The installation's folder: the application's answer to Home.
const char* QoRptGetInstallDir();
// The installation's styles: <installation>/PyxData/Styles. Never made here; with the
// create flag err is -1 when it does not exist.
const char* QoRptGetSystemStyleDir(int32_t create, QoErr& err);
// The user's styles: the application's per-user folder (PyxDir) joined with Styles.
const char* QoRptGetUserStyleDir(const char* path, QoErr& err);
// New text: the user's styles folder joined with the object's class name. Not made.
char* QoRptGetClassStyleDir(const char* path, QoErr& err);
// New text. Without the create flag: the installation's folder of the class (for reading).
// With it: the user's folder of the class, made with its styles folder when missing; err is
// 0 or -1 (the last attempt), since new styles never go into the installation.
char* QoRptMakeStyleDir(const char* className, int32_t create, QoErr& err);
// The database folder when writable, else the user's documents folder, else the home folder.
const char* QoRptGetDatabaseDir();
// Forgets the cached folders (tests).
void QoRptLibResetForTest();

// ---- listing
int QoRptStyleRefCompare(const void* a, const void* b);
void QoRptStyleRefFree(void* entry, QoErr& err);
QoTRptStyleRef* QoRptStyleRefNew(const char* directory, const char* name, const char* suffix,
                                 QoErr& err);
// New sorted list of the styles of the kind the object may use, or null when none qualifies.
QoTList* QoRptListStyles(QoWord objectData, int32_t kind, int32_t filter, QoErr& err);

// ---- exclusions ("excludes": kind word, class, display name per line)
// Adds the entry to the user's excludes file unless either tree already holds it.
void QoRptWriteExcludes(QoWord objectData, int32_t kind, const char* name, QoErr& err);
// Removes every equal entry from the user's excludes file; the installation's stays as it is.
void QoRptRemoveExclude(QoWord objectData, int32_t kind, const char* name, QoErr& err);

// ---- files and names
// Deletes the style's file when it exists, is writable and is not one of the installation's.
void QoRptDeleteStyleFile(const QoTRptStyleRef* ref, QoErr& err);
void QoRptUniqueStyleName(QoTRptStyleRef* ref, QoErr& err);
int32_t QoRptStyleNameValid(const char* text);
int32_t QoRptStyleFileNameValid(const char* text);
// direction 1: file form (blanks to underscores), 0: display form, else a plain copy. When
// *result is text itself it is converted in place; otherwise *result gets a new text.
void QoRptStyleNameConvert(const char* text, char** result, int32_t direction);
// The style's file: Directory, a separator, the file form of Name and the suffix.
std::string QoRptStylePath(const QoTRptStyleRef* ref);

// The object system: classes with method tables and extension tables, groups and the
// class tree, the object tree addressed by paths, sending messages by name, and the
// referrer lists through which objects hear of changes to the objects they depend on.
#pragma once
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtErrors.h"
#include "core/QoUtList.h"

constexpr uint32_t QO_CLASSDEF_TAG = 0x434C4446;   // "CLDF"
constexpr uint32_t QO_CLASSEXT_TAG = 0x434C4558;   // "CLEX"
constexpr uint32_t QO_CLASS_TAG = 0x434C4153;      // "CLAS"
constexpr uint32_t QO_PATHCACHE_TAG = 0x50434348;  // "PCCH"

// Handle kinds.
enum : int32_t { QO_HANDLE_GROUP = 1, QO_HANDLE_CLASS = 2, QO_HANDLE_OBJECT = 3 };

// Directions of a send.
enum : int32_t {
  QO_UPLOCAL = -2,  // the object, then its ancestors
  QO_UP = -1,       // its ancestors only
  QO_LOCAL = 0,     // the object, or every object of a slot through the name "*"
  QO_DOWN = 1,      // its descendants, not the object
  QO_BOTTOMUP = 2,  // the descendants bottom-up, then the object
};

// Reference events of REFNOTIFY.
enum : int32_t {
  QO_REF_GFX = 1,
  QO_REF_DATA = 2,
  QO_REF_PAGE = 4,
  QO_REF_UNLOAD = 8,
  QO_REF_CONSTRAINTS = 16,
  QO_REF_RENAME = 32,
};

// (object path, object data or extension data, argument, err) -> result
using QoTHandlerFn = QoWord (*)(const char* path, QoWord data, QoWord arg, QoErr& err);

// A method-table entry as registering code writes it.
struct QoTMethod {
  const char* name;
  QoTHandlerFn handler;
  int32_t flag;  // 1: may be called on a class path, without object data
};

// An indexed method.
struct QoTMethodEntry {
  char* name;  // upper case
  int32_t length;
  QoTHandlerFn handler;
  int32_t flag;
};

// Lookup key: an upper-case message name and its length.
struct QoTMethodKey {
  const char* name;
  int32_t length;
};

// Method table of a class or an extension: sorted entries plus a small lookup cache.
struct QoTMethodTable {
  QoTList* methods;      // QoTMethodEntry, by length then bytes
  QoTList* cache;        // at most 10 QoTMethodEntry copies, oldest first
  QoTMethodEntry* last;  // the entry the last send found (an entry of methods or cache)
};

struct QoTClassDef {
  uint32_t tag;
  char* name;
  QoTMethodTable table;
  QoTList* exts;          // QoTClassExt in the order added
  QoTList* childClasses;  // QoTClass slots allowed below an object of this class
  void* extHandlers;      // the dispatcher's handlers of each message in the extensions (its own)
};

struct QoTClassExt {
  uint32_t tag;
  char* name;
  QoTClassExt* self;
  QoTMethodTable table;
};

struct QoTClass {
  uint32_t tag;
  QoTClassDef* def;
  QoTList* insts;  // QoTHandle* {3, QoTInst*}, by object name
  int32_t groupCount;
};

struct QoTGroup {
  QoTList* members;  // QoTHandle* of classes and sub-groups, in the order added
};

struct QoTHandle {
  int32_t kind;
  void* ptr;
};

struct QoTInst {
  char* name;
  QoWord data;
  int32_t busy;
  int32_t unloadPending;
  QoTList* exts;       // QoTExtInst in extension order
  QoTList* referrers;  // QoTReferrer by referrer data
  QoTList* slots;      // QoTClass per class allowed below, by class name
  QoTClass* slot;      // the slot holding the object
  QoTInst* parent;     // the root for a top-level object
  int32_t unloading;   // set while the object is being unloaded
  int32_t refersTo;    // records it registered in other objects' referrer lists
  char* path;          // its full path, kept current across renames of it and its ancestors
  int32_t listed;      // in the list of live objects (and the data index)
};

struct QoTExtInst {
  QoTClassDef* def;
  QoTClassExt* ext;
  QoWord data;
};

// What an extension's NEW handler receives as its data.
struct QoTExtNewArg {
  QoWord objData;
  QoWord extData;
};

struct QoTReferrer {
  QoWord referrerData;
  QoWord refData;
};

// The argument of REFNOTIFY.
struct QoTRefNotify {
  int32_t event;
  QoWord refData;
  QoWord objData;
};

// ---- Object services, classes, groups and method tables
void QoUtObjectInit(QoErr& err);
void QoUtObjectShutdown(QoErr& err);
QoTHandle QoUtDefineClass(const char* className, const QoTMethod* table, int32_t count, QoErr& err);
void QoUtAddClassMethods(const char* className, const QoTMethod* table, int32_t count, QoErr& err);
QoTClassExt* QoUtAddClassExt(QoTHandle def, const char* extName, const QoTMethod* table,
                             int32_t count, QoErr& err);
void QoUtAddExtMethods(QoTHandle def, const char* extName, const QoTMethod* table, int32_t count,
                       QoErr& err);
int32_t QoUtClassHasExt(const char* className, const char* extName, QoErr& err);
char** QoUtGetClassExtNames(const char* path, int32_t* count, QoErr& err);
const char** QoUtGetClassDefNames(int32_t* count, QoErr& err);
QoTHandle QoUtCreateClass(const char* className, QoErr& err);
QoTHandle QoUtCreateGroup(int32_t push, QoErr& err);
QoTHandle QoUtAddToGroup(QoTHandle handle, QoErr& err);
void QoUtPushGroup(QoTHandle group, QoErr& err);
void QoUtPopGroup(QoErr& err);
void QoUtBuildClassTree(QoTHandle root, QoErr& err);
void QoUtIndexMethods(const QoTMethod* table, int32_t count, QoTMethodTable* methods, QoErr& err);
QoTMethodEntry* QoUtFindMethod(QoTMethodKey* key, QoTMethodTable* table, QoErr& err);
void QoUtPrintHandle(const QoTHandle* handle, QoErr& err);
// The class definition of that name, or none.
QoTClassDef* QoUtGetClassDef(const char* className);

// ---- Objects and paths
void QoUtParsePath(const char* path, QoTStack* stack, QoErr& err);
void QoUtCreateInst(const char* classPath, const char* name, QoErr& err);
void QoUtUnloadInst(const char* path, QoErr& err);
int32_t QoUtIsInstNameFree(const char* classPath, const char* name, QoErr& err);
char* QoUtMakeUniqueInstName(const char* classPath, const char* name, QoErr& err);
// The characters an object name may hold, the one rule for every name: ASCII letters and
// digits, '-' and '_', and well-formed UTF-8 beyond ASCII. Anything else (blanks, line ends,
// control bytes, '/', ';', '.') would change what a path, a command line or a file name says.
// The length of the name character that starts at `p` (at most `n` bytes there), 0 when none.
int32_t QoUtObjectNameCharLen(const char* p, size_t n);
// The longest object name in bytes: a scenario file lists its objects as words of at most
// 79 characters, and the name with its file's extension stays within a file name.
constexpr size_t QO_OBJECT_NAME_MAX = 79;
// 1 when the name is not empty, at most QO_OBJECT_NAME_MAX bytes and holds only name
// characters.
int32_t QoUtIsValidObjectName(const char* name);
// Makes outside text an object name in place: trailing blanks cut (one character kept), a
// lone blank made empty, and every other character that is no name character becomes '_'
// (one '_' per byte).
void QoUtFixObjectName(char* text);
QoWord QoUtGetInstData(const char* path, QoErr& err);
void QoUtSetInstData(const char* path, QoWord data, QoErr& err);
char* QoUtGetInstPath(QoWord data, QoErr& err);
const char* QoUtGetInstName(const char* path, QoErr& err);
const char* QoUtGetClassName(const char* path, QoErr& err);
const char* QoUtGetClassNameText(const char* path, QoErr& err);
char* QoUtGetParentPath(char* path, QoErr& err);
const char* QoUtGetParentName(const char* path, QoErr& err);
const char* QoUtGetParentClassName(const char* path, QoErr& err);
QoWord QoUtGetParentData(QoWord data, QoErr& err);
int32_t QoUtIsDescendant(QoWord data, QoWord ancestorData, QoErr& err);
// 1 when some object lies below the object holding the data; 0 and QO_ERR_NO_PATH for data no
// object holds.
int32_t QoUtHasChildInsts(QoWord data, QoErr& err);
int32_t QoUtHasAncestorOfClass(const char* path, const char* className, QoErr& err);
void QoUtRenameInst(const char* path, const char* newName, QoErr& err);
void QoUtStripObjectName(char* path);
int32_t QoUtGetNumInst(const char* path, QoErr& err);
int32_t QoUtGetNumChildClasses(const char* path, QoErr& err);
char** QoUtGetChildClassNames(const char* path, int32_t* count, QoErr& err);
char** QoUtGetInstNames(const char* path, int32_t* count, QoErr& err);
void QoUtFreeNames(char** names, int32_t count);
QoTList* QoUtFindInstsOfClass(const char* path, const char* className, QoErr& err);
// Completes the generic family names Vehicle, Target and Chain to the concrete class.
void QoUtResolvePathAlias(std::string& path, int32_t strict, QoErr& err);
// The same on a caller's buffer of bufSize bytes; 20 when the result does not fit.
void QoUtResolvePathAlias(char* path, size_t bufSize, int32_t strict, QoErr& err);
char* QoUtPathToRelative(const char* path, const char* rootPath, QoErr& err);
char* QoUtPathToFull(const char* relPath, const char* rootPath, QoErr& err);
char* QoUtShortPath(const char* path, const char* rootPath, QoErr& err);
// Empties the path cache (unload and rename do it themselves).
void QoUtClearPathCache();
int32_t QoUtPathCacheSize();

// ---- Message sending
QoWord Exec(const char* path, int32_t direction, const char* message, QoWord arg, QoTList* results,
            QoErr& err);
QoWord ExecFirst(const char* path, int32_t direction, const char* message, QoWord arg, QoErr& err);
QoWord QoUtExecCore(const char* path, int32_t direction, const char* message, int32_t all,
                    QoWord arg, QoTList* results, QoErr& err);
int32_t QoUtHasHandler(const char* path, int32_t direction, const char* message, QoErr& err);
QoTHandlerFn QoUtFindHandler(const char* path, int32_t direction, const char* message, QoErr& err);
QoWord QoUtAnswerOne(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoUtAnswerZero(const char* path, QoWord data, QoWord arg, QoErr& err);
// Trace level: 0 off, 1 all sends, 2 failing sends, 3 all sends indented.
void QoUtSetTraceLevel(int32_t level);

// ---- References
void QoUtAddReferrer(const char* referrerPath, const char* refPath, QoWord refData, QoErr& err);
void QoUtRemoveReferrer(const char* referrerPath, const char* refPath, QoErr& err);
void QoUtRefNotify(const char* path, int32_t event, QoErr& err);

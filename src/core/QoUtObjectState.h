// Process-wide state of the object system and the helpers its source files share.
#pragma once
#include <string>
#include <vector>

#include "core/QoUtObject.h"

// What a send needs of a resolution: the depth and the top three items (top first).
struct QoTResolved {
  uint32_t depth;
  QoTHandle top, up1, up2;
};

struct QoTObjState {
  bool init = false;
  QoTList* classDefs = nullptr;  // QoTClassDef by name
  QoTGroup* current = nullptr;
  QoTStack* groupStack = nullptr;  // QoTGroup*
  QoTHandle root{0, nullptr};
  QoTList* rootClasses = nullptr;  // global slots of the root group's classes, by name
  QoTStack* resolver = nullptr;    // shared resolution stack of the path services
  int32_t traceLevel = 0;
  int32_t depth = 0;  // sends in progress
  QoTInst rootInst{};
  QoTList* objects = nullptr;    // every live object in creation order (not owned)
  QoTList* pathCache = nullptr;  // QoTPathCacheRec by path text
  void* pathIndex = nullptr;     // hash index over the path cache (QoUtInst.cpp)
  void* dataIndex = nullptr;  // live objects by their own and their extensions' data (QoUtInst.cpp)
  const void* lastPath = nullptr;  // the cache record found last
  // its text and resolution, for the dispatcher's look before any call (null: none)
  const char* lastPathText = nullptr;
  QoTResolved lastRes{};
  int32_t pending = 0;          // objects waiting for their unload
  uint64_t methodsChanged = 1;  // counts changes of any method table or extension list
  int32_t level = 0;            // dispatcher nesting
  // Paths replaced by a rename while a handler may still hold them; freed when no
  // dispatcher runs any more.
  std::vector<char*> retiredPaths;
  // What the registries made, so that shutdown can give it back.
  std::vector<QoTGroup*> groups;
  std::vector<QoTClass*> globalSlots;
  std::vector<QoTList*> childLists;
};

// Constant-initialised, so it is usable from any static initialiser and the accessor is
// a plain address on the hot path.
constinit inline QoTObjState g_qoObjState;
inline QoTObjState& QoObjState() { return g_qoObjState; }

// Name of the object, slot or class definition a path item stands for.
const char* QoObjSlotName(const QoTClass* slot);

// Sorted-list helpers keyed by name without building a record.
QoTClass* QoObjFindSlot(const QoTList* slots, const char* name, size_t len);
QoTInst* QoObjFindInst(const QoTList* insts, const char* name, size_t len);
int QoObjCmpSlot(const void* a, const void* b);
int QoObjCmpInstHandle(const void* a, const void* b);

// Resolution for the dispatcher: a cached path answers its items without copying the
// stack; otherwise scratch receives the resolution (partial on failure).
void QoObjResolve(const char* path, QoTStack* scratch, QoTResolved& out, QoErr& err);

// Resolves with the shared resolver and answers the item the path ends with.
QoTHandle QoObjResolveTop(const char* path, QoErr& err);
QoTInst* QoObjResolveInst(const char* path, QoErr& err);
// The path of an object ("/Class/Name/..."; empty for the root).
inline const char* QoObjPathText(const QoTInst* inst) {
  return inst && inst->path ? inst->path : "";
}
std::string QoObjInstPath(const QoTInst* inst);
// Gives the object and its descendants their paths anew (after a rename); the old
// texts are retired, not freed, since running handlers may hold them.
void QoObjRefreshPaths(QoTInst* inst, QoErr& err);
// Frees the retired paths once no dispatcher runs.
void QoObjFreeRetiredPaths();
// Frees the path cache, its index and the retired paths (shutdown).
void QoObjPathCacheShutdown();
QoTInst* QoObjInstOfData(QoWord data);

// Busy bookkeeping: Release lowers the count and carries out pending unloads (inline: every
// send pins and releases the objects it reaches, and almost never has an unload waiting).
void QoObjRunPending(QoTInst* inst);
inline void QoObjPin(QoTInst* inst) { ++inst->busy; }
inline void QoObjRelease(QoTInst* inst) {
  if (--inst->busy <= 0) {
    inst->busy = 0;
    if (g_qoObjState.pending > 0) QoObjRunPending(inst);
  }
}
// Unloads now when nothing in the subtree is busy, else marks it pending.
void QoObjRequestUnload(QoTInst* inst);

// References (kept with the referrer code).
void QoObjNotifyInst(QoTInst* inst, int32_t event);
// Removes the referrer's records from every list that holds one (its refersTo count of them).
void QoObjPurgeReferrer(QoTInst* referrer);
// Deletes the target's referrer list, counting each referrer's records down.
void QoObjDropReferrers(QoTInst* target);

// Method lookup with a key already upper-cased.
QoTMethodEntry* QoObjLookup(QoTMethodTable* table, const char* upper, int32_t len);

// Message names match stored upper-case names with only the 26 ASCII letters folded.
inline bool QoObjSameName(const char* upper, const char* msg, int32_t len) {
  for (int32_t i = 0; i < len; ++i) {
    char c = msg[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != upper[i]) return false;
  }
  return true;
}
QoTMethodEntry* QoObjLookupMsgSlow(QoTMethodTable* table, const char* msg, int32_t len);
// Method lookup for a message name in any letter case, without building a key.
inline QoTMethodEntry* QoObjLookupMsg(QoTMethodTable* table, const char* msg, int32_t len) {
  QoTMethodEntry* m = table->last;
  if (m && m->length == len && QoObjSameName(m->name, msg, len)) return m;
  return QoObjLookupMsgSlow(table, msg, len);
}
// The class handler a send from the object would reach (Local, UpLocal or Up), as
// QoUtFindHandler finds it for the object's path; null when there is none.
QoTHandlerFn QoObjFindHandlerOf(const QoTInst* inst, int32_t direction, const char* message);
// Dispatcher contexts are per nesting depth; shutdown frees them.
void QoObjExecShutdown();
// Frees what the dispatcher keeps with a class definition (its extHandlers).
void QoObjFreeExtHandlers(QoTClassDef* def);

// Process-wide state of the object system and the helpers its source files share.
#pragma once
#include <string>
#include <vector>

#include "core/QoUtObject.h"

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
  int32_t pending = 0;           // objects waiting for their unload
  // What the registries made, so that shutdown can give it back.
  std::vector<QoTGroup*> groups;
  std::vector<QoTClass*> globalSlots;
  std::vector<QoTList*> childLists;
};

QoTObjState& QoObjState();

// Name of the object, slot or class definition a path item stands for.
const char* QoObjSlotName(const QoTClass* slot);

// Sorted-list helpers keyed by name without building a record.
QoTClass* QoObjFindSlot(const QoTList* slots, const char* name, size_t len);
QoTInst* QoObjFindInst(const QoTList* insts, const char* name, size_t len);
int QoObjCmpSlot(const void* a, const void* b);
int QoObjCmpInstHandle(const void* a, const void* b);

// Resolves with the shared resolver and answers the item the path ends with.
QoTHandle QoObjResolveTop(const char* path, QoErr& err);
QoTInst* QoObjResolveInst(const char* path, QoErr& err);
// Appends the path of an object ("/Class/Name/..."; nothing for the root).
void QoObjAppendPath(const QoTInst* inst, std::string& out);
std::string QoObjInstPath(const QoTInst* inst);
QoTInst* QoObjInstOfData(QoWord data);

// Busy bookkeeping: Release lowers the count and carries out pending unloads.
void QoObjPin(QoTInst* inst);
void QoObjRelease(QoTInst* inst);
// Unloads now when nothing in the subtree is busy, else marks it pending.
void QoObjRequestUnload(QoTInst* inst);

// References (kept with the referrer code).
void QoObjNotifyInst(QoTInst* inst, int32_t event);
void QoObjPurgeReferrer(QoWord referrerData);

// Method lookup with a key already upper-cased.
QoTMethodEntry* QoObjLookup(QoTMethodTable* table, const char* upper, int32_t len);
// Dispatcher contexts are per nesting depth; shutdown frees them.
void QoObjExecShutdown();

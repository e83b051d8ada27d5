// The ordered list of pointers and the fixed-element stack of the core.
#pragma once
#include "core/QoTypes.h"

constexpr uint32_t QO_LIST_TAG = 0x4C495354;   // "LIST"
constexpr uint32_t QO_STACK_TAG = 0x54534B43;  // "TSKC"

// List types.
enum : uint32_t {
  QO_LIST_APPEND = 1,       // insertion order
  QO_LIST_PREPEND = 2,      // newest first
  QO_LIST_SORTED = 4,       // ascending by the compare function
  QO_LIST_SORTED_BACK = 8,  // ascending, iterated from the last entry to the first
};

using QoTListFreeFn = void (*)(void* entry, QoErr& err);
using QoTListCmpFn = int (*)(const void* a, const void* b);
using QoTListCopyFn = void* (*)(const void* entry, QoErr& err);
// Returns non-zero to go on.
using QoTListApplyFn = int (*)(void* entry, QoWord arg, QoErr& err);

struct QoTList {
  uint32_t tag;
  uint32_t sorted;     // type & 12
  uint32_t shallow;    // 1: deleting never frees the entries
  uint32_t iterating;  // 1 once an iteration has started
  int32_t step;        // +1, or -1 for type 8
  QoTListFreeFn freeFn;
  QoTListCmpFn cmpFn;
  uint32_t type;
  uint32_t embedded;  // QO_LIST_EMBEDDED_*: what lies in storage the list's owner frees
  void** entries;
  int32_t capacity;
  int32_t count;
  int32_t cursor;  // 0-based index of the entry last returned by an iteration
};

// What of an embedded list lies in its owner's storage.
enum : uint32_t {
  QO_LIST_EMBEDDED_RECORD = 1,
  QO_LIST_EMBEDDED_ENTRIES = 2,
};

QoTList* QoUtListCreate(QoTListFreeFn freeFn, QoTListCmpFn cmpFn, uint32_t type, QoErr& err);
QoTList* QoUtListCreateSized(int32_t capacity, QoTListFreeFn freeFn, QoTListCmpFn cmpFn,
                             uint32_t type, QoErr& err);
// A list made in storage of its owner (a record carved from a larger block, say), with room
// for its first capacity entries there: QoUtListEmbedBytes(capacity) bytes aligned for a
// pointer. It is a list like any other: past its capacity its entries move to an array of
// their own, and deleting it frees its entries (and that array) as for any list, but never
// the storage, which its owner frees once the list is deleted. Null (err set) for no storage,
// storage not aligned for a pointer or a capacity below 1.
size_t QoUtListEmbedBytes(int32_t capacity);
QoTList* QoUtListEmbed(void* storage, int32_t capacity, QoTListFreeFn freeFn, QoTListCmpFn cmpFn,
                       uint32_t type, QoErr& err);
void QoUtListDelete(QoTList* list, QoErr& err);
void QoUtListDestroy(QoTList* list, QoErr& err);
void QoUtListDeleteShallow(QoTList* list, QoErr& err);
void QoUtListDestroyShallow(QoTList* list, QoErr& err);
void QoUtListClear(QoTList* list, QoErr& err);
void QoUtListReset(QoTList* list, QoErr& err);
QoTList* QoUtListCopyShallow(const QoTList* list, QoErr& err);
QoTList* QoUtListCopyDeep(const QoTList* list, QoTListCopyFn copyFn, QoErr& err);
int32_t QoUtListNumEntries(const QoTList* list, QoErr& err);
void QoUtListIterate(QoTList* list, QoErr& err);
void QoUtListIterateFrom(QoTList* list, int32_t n, QoErr& err);
void* QoUtListNextEntry(QoTList* list, QoErr& err);
void* QoUtListPrevEntry(QoTList* list, QoErr& err);
void QoUtListApply(QoTList* list, QoTListApplyFn fn, QoWord arg, QoErr& err);
int32_t QoUtListAddEntry(void* entry, QoTList* list, QoErr& err);
int32_t QoUtListInsertEntry(void* entry, int32_t position, QoTList* list, QoErr& err);
void* QoUtListFindEntry(const void* key, QoTList* list, int32_t* position, QoErr& err);
void* QoUtListGetEntry(const void* key, QoTList* list, QoErr& err);
void* QoUtListGetNthEntry(int32_t n, const QoTList* list, QoErr& err);
void* QoUtListDeleteEntry(const void* key, QoTList* list, QoErr& err);
void* QoUtListDeleteNthEntry(int32_t n, QoTList* list, QoErr& err);
void* QoUtListRemoveEntry(const void* key, QoTList* list, QoErr& err);
void* QoUtListRemoveNthEntry(int32_t n, QoTList* list, QoErr& err);
void QoUtListAppendList(QoTList* dst, const QoTList* src, QoErr& err);
void QoUtListAddArray(const void* array, int32_t count, size_t recordSize, QoTList* list,
                      QoErr& err);
void QoUtListNoFree(void* entry, QoErr& err);
int QoUtListCmpString(const void* a, const void* b);
int QoUtListCmpInt(const void* a, const void* b);
int QoUtListCmpDouble(const void* a, const void* b);
int QoUtListCmpPtr(const void* a, const void* b);

struct QoTStack {
  uint32_t tag;
  uint32_t elemSize;
  uint32_t count;
  uint32_t capacity;
  unsigned char* elems;
};

QoTStack* QoUtStackCreate(uint32_t elemSize, QoErr& err);
void QoUtStackPush(QoTStack* stack, const void* elem, QoErr& err);
void QoUtStackPop(QoTStack* stack, void* out, QoErr& err);
void QoUtStackTop(const QoTStack* stack, void* out, QoErr& err);
uint32_t QoUtStackDepth(const QoTStack* stack, QoErr& err);
QoTStack* QoUtStackCopy(const QoTStack* stack, QoErr& err);
void QoUtStackAssign(const QoTStack* src, QoTStack* dst, QoErr& err);
void QoUtStackDelete(QoTStack* stack, QoErr& err);

/*
 * Keeps untyped pointers in insertion, newest-first or sorted order in one array, behind a record
 * whose tag marks a live list. Additions make room with Grow and shift entries with InsertAt;
 * lookups turn a key or position into an index with FindIndex or NthIndex, and removals close the
 * gap in RemoveAt, which also corrects a running iteration. Sorted lists depend on their entries
 * staying in compare order, because Search halves the range at each step. Entries are freed
 * through the list's own free function, unless they are removed instead of deleted or the record
 * is marked shallow.
 */
#include "core/QoUtList.h"

#include <cstring>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtError.h"

namespace {

constexpr int32_t kDefaultCapacity = 20;

// 0: no list (null), 1: a live list, -1: a handle that is not a list (err set).
int Check(const QoTList* list, QoErr& err) {
  // A null list leaves err at 0, so callers that go on only for 1 treat it as nothing to do, not
  // as a failure.
  err = 0;
  if (!list) return 0;
  if (list->tag != QO_LIST_TAG) {
    err = QO_ERR_NOT_LIST;
    return -1;
  }
  return 1;
}

void FreeEntry(void* entry, QoErr& err) { QoMMemFree(entry, err); }

bool Grow(QoTList* list, QoErr& err) {
  // Doubles the capacity, 20 to 40 for a default list. The fields change only once the new array
  // exists, so after a failure they still describe the old one.
  int32_t cap = list->capacity > 0 ? list->capacity * 2 : kDefaultCapacity;
  void* p = nullptr;
  if (list->embedded & QO_LIST_EMBEDDED_ENTRIES) {
    // the owner's storage cannot grow: the entries move to an array of the list's own
    p = QoMMemAllocNoZero(static_cast<size_t>(cap), sizeof(void*), err);
    if (p) std::memcpy(p, list->entries, sizeof(void*) * static_cast<size_t>(list->count));
  } else {
    p = QoMMemRealloc(list->entries, sizeof(void*) * static_cast<size_t>(cap), err);
  }
  if (!p) {
    err = QO_ERR_NO_MEMORY;
    return false;
  }
  list->entries = static_cast<void**>(p);
  list->embedded &= ~QO_LIST_EMBEDDED_ENTRIES;
  list->capacity = cap;
  return true;
}

// The entry array, unless it lies in the owner's storage.
void FreeEntries(QoTList* list) {
  QoErr e = 0;
  if (!(list->embedded & QO_LIST_EMBEDDED_ENTRIES)) QoMMemFree(list->entries, e);
}

void Init(QoTList* list, int32_t capacity, QoTListFreeFn freeFn, QoTListCmpFn cmpFn,
          uint32_t type) {
  // count, shallow, iterating and embedded are not set here and have to be zero in the record
  // already. The mask 12 keeps the sorted types: 4 and 8 give a non-zero sorted, 1 and 2 give 0.
  list->tag = QO_LIST_TAG;
  list->type = type;
  list->sorted = type & 12;
  list->step = (type & 8) ? -1 : 1;
  list->freeFn = freeFn ? freeFn : FreeEntry;
  list->cmpFn = cmpFn ? cmpFn : QoUtListCmpString;
  list->capacity = capacity;
  list->cursor = list->step > 0 ? -1 : 0;
}

// An embedded list's record, then its entries at the first pointer-aligned byte after it.
constexpr size_t kEmbedHead =
    (sizeof(QoTList) + alignof(void*) - 1) / alignof(void*) * alignof(void*);

// Binary search over 1-based bounds; answers the last mid and the last comparison.
void Search(const QoTList* list, const void* key, int32_t& mid, int& cmp) {
  // With 10, 20, 30, 40 and key 25, mid 2 compares greater and mid 3 less, so the search ends with
  // mid 3 and a negative cmp. On an empty list cmp is 0 without a comparison, so callers test
  // count first.
  int32_t low = 1, high = list->count, last = -1;
  mid = 1;
  cmp = 0;
  while (low <= high) {
    mid = (low + high) / 2;
    if (mid == last) break;
    last = mid;
    cmp = list->cmpFn(key, list->entries[mid - 1]);
    if (cmp > 0)
      low = mid + 1;
    else if (cmp < 0)
      high = mid - 1;
    else
      break;
  }
}

// Needs count below capacity and an index from 0 to count. The ranges overlap, hence memmove.
void InsertAt(QoTList* list, int32_t index, void* entry) {
  std::memmove(list->entries + index + 1, list->entries + index,
               sizeof(void*) * static_cast<size_t>(list->count - index));
  list->entries[index] = entry;
  ++list->count;
}

// After a free the returned pointer only tells that an entry was found, since freeFn may have
// released what it points to.
void* RemoveAt(QoTList* list, int32_t index, bool freeIt, QoErr& err) {
  void* entry = list->entries[index];
  std::memmove(list->entries + index, list->entries + index + 1,
               sizeof(void*) * static_cast<size_t>(list->count - index - 1));
  --list->count;
  if (list->iterating) {
    // Keep the next step on the entry that followed the removed one, in either direction.
    bool before = list->step > 0 ? index <= list->cursor : index < list->cursor;
    // Forward with cursor 2, removing index 2 sets the cursor to 1, so the next step reads the
    // entry that slid into 2. Backward the cursor stays at 2 and the next step reads 1.
    if (before) --list->cursor;
  }
  if (freeIt) {
    QoErr e = 0;
    list->freeFn(entry, e);
  }
  return entry;
}

// Returns a 0-based index or -1. An unsorted list gives its first match, a sorted one whichever
// equal entry the search meets.
int32_t FindIndex(const void* key, const QoTList* list) {
  if (list->count == 0) return -1;
  if (list->sorted) {
    int32_t mid;
    int cmp;
    Search(list, key, mid, cmp);
    return cmp == 0 ? mid - 1 : -1;
  }
  for (int32_t i = 0; i < list->count; ++i)
    if (list->cmpFn(key, list->entries[i]) == 0) return i;
  return -1;
}

int32_t NthIndex(int32_t n, const QoTList* list) {
  // Position 0 stands for the last entry. On an empty list this gives -1 too, so callers need a
  // single test.
  if (n == 0) return list->count - 1;
  if (n >= 1 && n <= list->count) return n - 1;
  return -1;
}

void FreeRecord(QoTList* list, bool entries) {
  QoErr e = 0;
  // Cleared before anything is freed, so a free function that reaches back to this list is turned
  // away by Check.
  list->tag = 0;
  if (entries && !list->shallow) {
    for (int32_t i = 0; i < list->count; ++i) list->freeFn(list->entries[i], e);
  }
  FreeEntries(list);
  if (!(list->embedded & QO_LIST_EMBEDDED_RECORD)) QoMMemFree(list, e);
}

}  // namespace

QoTList* QoUtListCreateSized(int32_t capacity, QoTListFreeFn freeFn, QoTListCmpFn cmpFn,
                             uint32_t type, QoErr& err) {
  err = 0;
  if (capacity < 1) capacity = kDefaultCapacity;
  auto* list = QoMMemNew<QoTList>(err);
  if (err) return nullptr;
  list->entries =
      static_cast<void**>(QoMMemAlloc(static_cast<size_t>(capacity), sizeof(void*), err));
  if (err) {
    QoErr e;
    QoMMemFree(list, e);
    return nullptr;
  }
  Init(list, capacity, freeFn, cmpFn, type);
  return list;
}

// With 8-byte pointers and a record of 72 bytes, a capacity of 4 needs 72 + 32 = 104 bytes.
size_t QoUtListEmbedBytes(int32_t capacity) {
  return kEmbedHead + sizeof(void*) * static_cast<size_t>(capacity > 0 ? capacity : 0);
}

QoTList* QoUtListEmbed(void* storage, int32_t capacity, QoTListFreeFn freeFn, QoTListCmpFn cmpFn,
                       uint32_t type, QoErr& err) {
  err = 0;
  if (!storage || reinterpret_cast<uintptr_t>(storage) % alignof(QoTList) != 0) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, "QoUtList", __LINE__, nullptr,
                  storage ? "the storage of the list is not aligned for a list record"
                          : "no storage for the list");
    return nullptr;
  }
  if (capacity < 1) {
    err = QO_ERR_BAD_COUNT;
    QoUtErrorPost(err, "QoUtList", __LINE__, nullptr,
                  "a list embedded in storage needs room for an entry");
    return nullptr;
  }
  auto* list = static_cast<QoTList*>(storage);
  // The owner's storage may hold anything, and Init relies on count, shallow and iterating being
  // zero.
  std::memset(static_cast<void*>(list), 0, sizeof(QoTList));
  Init(list, capacity, freeFn, cmpFn, type);
  list->embedded = QO_LIST_EMBEDDED_RECORD | QO_LIST_EMBEDDED_ENTRIES;
  list->entries = reinterpret_cast<void**>(static_cast<char*>(storage) + kEmbedHead);
  return list;
}

QoTList* QoUtListCreate(QoTListFreeFn freeFn, QoTListCmpFn cmpFn, uint32_t type, QoErr& err) {
  return QoUtListCreateSized(kDefaultCapacity, freeFn, cmpFn, type, err);
}

void QoUtListDelete(QoTList* list, QoErr& err) {
  QoErr e;
  err = 0;
  // The result of Check goes to a local e, so null and non-list handles are ignored with err 0.
  if (Check(list, e) == 1) FreeRecord(list, true);
}

void QoUtListDestroy(QoTList* list, QoErr& err) { QoUtListDelete(list, err); }

void QoUtListDeleteShallow(QoTList* list, QoErr& err) {
  QoErr e;
  err = 0;
  if (Check(list, e) == 1) FreeRecord(list, false);
}

void QoUtListDestroyShallow(QoTList* list, QoErr& err) { QoUtListDeleteShallow(list, err); }

void QoUtListClear(QoTList* list, QoErr& err) {
  if (Check(list, err) != 1) return;
  QoErr e = 0;
  for (int32_t i = 0; i < list->count; ++i) list->freeFn(list->entries[i], e);
  list->count = 0;
  list->cursor = list->step > 0 ? -1 : 0;
}

// Drops the entries without calling freeFn, so they have to be owned elsewhere. The new array is
// allocated first, which leaves the list as it was if that fails.
void QoUtListReset(QoTList* list, QoErr& err) {
  if (Check(list, err) != 1) return;
  void* fresh = QoMMemAlloc(kDefaultCapacity, sizeof(void*), err);
  if (err) return;
  FreeEntries(list);
  list->embedded &= ~QO_LIST_EMBEDDED_ENTRIES;
  list->entries = static_cast<void**>(fresh);
  list->capacity = kDefaultCapacity;
  list->count = 0;
  list->cursor = list->step > 0 ? -1 : 0;
}

QoTList* QoUtListCopyShallow(const QoTList* list, QoErr& err) {
  if (Check(list, err) != 1) return nullptr;
  int32_t cap = list->count > 0 ? list->count : kDefaultCapacity;
  QoTList* copy = QoUtListCreateSized(cap, list->freeFn, list->cmpFn, list->type, err);
  if (!copy) return nullptr;
  copy->sorted = list->sorted;
  copy->step = list->step;
  // The entries are shared with the original, so deleting the copy must not free them; they go
  // stale once the original frees them.
  copy->shallow = 1;
  std::memcpy(copy->entries, list->entries, sizeof(void*) * static_cast<size_t>(list->count));
  copy->count = list->count;
  copy->cursor = copy->step > 0 ? -1 : 0;
  return copy;
}

QoTList* QoUtListCopyDeep(const QoTList* list, QoTListCopyFn copyFn, QoErr& err) {
  if (Check(list, err) != 1) return nullptr;
  if (!copyFn) {
    err = QO_ERR_NULL_ARG;
    return nullptr;
  }
  QoTList* copy = QoUtListCreateSized(list->capacity, list->freeFn, list->cmpFn, list->type, err);
  if (!copy) return nullptr;
  copy->sorted = list->sorted;
  copy->step = list->step;
  for (int32_t i = 0; i < list->count; ++i) {
    void* e = copyFn(list->entries[i], err);
    // Failure is read from err alone, so a null copy with err 0 is stored. Deleting the partial
    // copy frees what was copied so far, as count rises with each entry.
    if (err) {
      QoErr e2;
      QoUtListDelete(copy, e2);
      return nullptr;
    }
    copy->entries[copy->count++] = e;
  }
  return copy;
}

int32_t QoUtListNumEntries(const QoTList* list, QoErr& err) {
  err = 0;
  return list && list->tag == QO_LIST_TAG ? list->count : 0;
}

void QoUtListIterate(QoTList* list, QoErr& err) {
  if (Check(list, err) != 1) return;
  list->iterating = 1;
  // The cursor starts one step outside the array, so the first QoUtListNextEntry lands on an end
  // entry.
  list->cursor = list->step > 0 ? -1 : list->count;
}

void QoUtListIterateFrom(QoTList* list, int32_t n, QoErr& err) {
  if (Check(list, err) != 1) return;
  list->iterating = 1;
  // n is a 0-based index, unlike the positions other calls take. Backing off one step makes the
  // next call return n itself: 3 gives cursor 2 forward and 4 backward.
  list->cursor = n - list->step;
}

void* QoUtListNextEntry(QoTList* list, QoErr& err) {
  if (Check(list, err) != 1) return nullptr;
  if (!list->iterating) QoUtListIterate(list, err);
  int32_t next = list->cursor + list->step;
  if (next < 0 || next >= list->count) return nullptr;
  list->cursor = next;
  return list->entries[next];
}

void* QoUtListPrevEntry(QoTList* list, QoErr& err) {
  if (Check(list, err) != 1) return nullptr;
  if (!list->iterating) QoUtListIterate(list, err);
  // Stepping back from a fresh start wraps to the far end: with 5 entries going forward, cursor -1
  // becomes 5 and index 4 is returned.
  if (list->step > 0 && list->cursor < 0)
    list->cursor = list->count;
  else if (list->step < 0 && list->cursor >= list->count)
    list->cursor = -1;
  int32_t prev = list->cursor - list->step;
  if (prev < 0 || prev >= list->count) return nullptr;
  list->cursor = prev;
  return list->entries[prev];
}

// Follows the list's direction but leaves the cursor alone, so it can run inside an iteration.
void QoUtListApply(QoTList* list, QoTListApplyFn fn, QoWord arg, QoErr& err) {
  if (Check(list, err) != 1 || !fn) return;
  if (list->step > 0) {
    for (int32_t i = 0; i < list->count; ++i)
      if (!fn(list->entries[i], arg, err)) return;
  } else {
    for (int32_t i = list->count - 1; i >= 0; --i)
      if (!fn(list->entries[i], arg, err)) return;
  }
}

// Returns the 1-based position, or 0 on failure, when the entry is not in the list and stays with
// the caller.
int32_t QoUtListAddEntry(void* entry, QoTList* list, QoErr& err) {
  if (Check(list, err) != 1) return 0;
  // A list that cannot grow reports it instead of dropping the entry.
  if (list->count >= list->capacity && !Grow(list, err)) return 0;
  if (!list->sorted) {
    if (list->type == QO_LIST_APPEND) {
      InsertAt(list, list->count, entry);
      return list->count;
    }
    InsertAt(list, 0, entry);
    return 1;
  }
  if (list->count == 0) {
    InsertAt(list, 0, entry);
    return 1;
  }
  int32_t mid;
  int cmp;
  Search(list, entry, mid, cmp);
  // The 1-based mid is also the 0-based slot after that entry: mid 3 gives index 3 for a greater
  // or equal key and 2 for a smaller one. Equal entries thus go behind the one met.
  int32_t index = cmp >= 0 ? mid : mid - 1;
  InsertAt(list, index, entry);
  return index + 1;
}

int32_t QoUtListInsertEntry(void* entry, int32_t position, QoTList* list, QoErr& err) {
  if (Check(list, err) != 1) return 0;
  if (list->count >= list->capacity && !Grow(list, err)) return 0;
  // A position outside 1 to count appends. Order is not checked, so on a sorted list the caller
  // has to pick a position that keeps it, or later searches miss entries.
  if (position <= 0 || position > list->count) {
    InsertAt(list, list->count, entry);
    return list->count;
  }
  InsertAt(list, position - 1, entry);
  return position;
}

void* QoUtListFindEntry(const void* key, QoTList* list, int32_t* position, QoErr& err) {
  if (position) *position = 0;
  if (Check(list, err) != 1) return nullptr;
  int32_t i = FindIndex(key, list);
  if (i < 0) return nullptr;
  if (position) *position = i + 1;
  return list->entries[i];
}

void* QoUtListGetEntry(const void* key, QoTList* list, QoErr& err) {
  return QoUtListFindEntry(key, list, nullptr, err);
}

void* QoUtListGetNthEntry(int32_t n, const QoTList* list, QoErr& err) {
  if (Check(list, err) != 1) return nullptr;
  int32_t i = NthIndex(n, list);
  return i < 0 ? nullptr : list->entries[i];
}

void* QoUtListDeleteEntry(const void* key, QoTList* list, QoErr& err) {
  if (Check(list, err) != 1) return nullptr;
  int32_t i = FindIndex(key, list);
  return i < 0 ? nullptr : RemoveAt(list, i, true, err);
}

void* QoUtListDeleteNthEntry(int32_t n, QoTList* list, QoErr& err) {
  if (Check(list, err) != 1) return nullptr;
  int32_t i = NthIndex(n, list);
  return i < 0 ? nullptr : RemoveAt(list, i, true, err);
}

void* QoUtListRemoveEntry(const void* key, QoTList* list, QoErr& err) {
  if (Check(list, err) != 1) return nullptr;
  int32_t i = FindIndex(key, list);
  return i < 0 ? nullptr : RemoveAt(list, i, false, err);
}

void* QoUtListRemoveNthEntry(int32_t n, QoTList* list, QoErr& err) {
  if (Check(list, err) != 1) return nullptr;
  int32_t i = NthIndex(n, list);
  return i < 0 ? nullptr : RemoveAt(list, i, false, err);
}

// Both lists then hold the same pointers, so only one of them may free them.
void QoUtListAppendList(QoTList* dst, const QoTList* src, QoErr& err) {
  if (Check(dst, err) != 1 || Check(src, err) != 1) return;
  // Take the entries first: the source may be the destination itself, whose entries
  // move (sorted and front-inserting lists) or are reallocated as entries are added.
  std::vector<void*> entries(src->entries, src->entries + src->count);
  for (void* e : entries) {
    QoUtListAddEntry(e, dst, err);
    if (err) return;
  }
}

// Each record gets a block of its own, so the list's freeFn has to suit memory from QoMMemAlloc.
// Records added before a failure stay in the list.
void QoUtListAddArray(const void* array, int32_t count, size_t recordSize, QoTList* list,
                      QoErr& err) {
  err = 0;
  if (!array || !list) {
    err = QO_ERR_NULL_ARG;
    return;
  }
  if (Check(list, err) != 1) return;
  if (count < 1 || recordSize < 1) {
    err = QO_ERR_BAD_COUNT;
    return;
  }
  const auto* src = static_cast<const unsigned char*>(array);
  for (int32_t i = 0; i < count; ++i) {
    void* rec = QoMMemAlloc(1, recordSize, err);
    if (err) return;
    std::memcpy(rec, src + static_cast<size_t>(i) * recordSize, recordSize);
    QoUtListAddEntry(rec, list, err);
    if (err) {
      QoErr e;
      QoMMemFree(rec, e);
      return;
    }
  }
}

void QoUtListNoFree(void*, QoErr& err) { err = 0; }

int QoUtListCmpString(const void* a, const void* b) {
  return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
}

int QoUtListCmpInt(const void* a, const void* b) {
  int32_t x = *static_cast<const int32_t*>(a), y = *static_cast<const int32_t*>(b);
  // Two comparisons avoid the overflow x - y would have, as for INT32_MIN and 1.
  return (x > y) - (x < y);
}

int QoUtListCmpDouble(const void* a, const void* b) {
  double x = *static_cast<const double*>(a), y = *static_cast<const double*>(b);
  // A NaN on either side gives 0, which reads as equal, so it has no place in a sorted list.
  return x > y ? 1 : (x < y ? -1 : 0);
}

// Compares the addresses themselves, so the key is the entry pointer and not a value it points to.
int QoUtListCmpPtr(const void* a, const void* b) {
  auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
  return (x > y) - (x < y);
}

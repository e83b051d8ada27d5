// Memory wrappers through which every record of the core is allocated and freed.
#pragma once
#include "core/QoTypes.h"

// Zero-filled block of count * size bytes plus four spare bytes; err 13 on failure
// (also when count * size does not fit in a size_t).
void* QoMMemAlloc(size_t count, size_t size, QoErr& err);
// Same, but only the first byte is cleared.
void* QoMMemAllocNoZero(size_t count, size_t size, QoErr& err);
// QoMMemAlloc after the slow-allocation warning (PYX_SLOWALLOCWARN).
void* QoMMemAllocDbg(size_t count, size_t size, const char* file, int line, QoErr& err);
void QoMMemFree(void* block, QoErr& err);
// Resizes a block; on failure the old block is kept, the result is null and err is 13.
void* QoMMemRealloc(void* block, size_t newSize, QoErr& err);
void* QoMMemReallocN(void* block, QoWord ignored, size_t newSize, QoErr& err);
size_t QoMMemCopy(const void* src, void* dst, size_t bytes);
void QoMMemZero(void* block, size_t bytes);
void QoMMemMove(void* dst, const void* src, size_t bytes);
void QoMMemShutdown();

// Forgets the cached PYX_SLOWALLOCWARN threshold (tests).
void QoMMemResetForTest();

// Allocates one zeroed T-sized record.
template <class T>
T* QoMMemNew(QoErr& err) {
  return static_cast<T*>(QoMMemAlloc(1, sizeof(T), err));
}

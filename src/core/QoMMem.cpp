/*
 * Wraps the C heap so that failures come back through err and blocks carry a few spare bytes at
 * their end. The caller's pointer is the heap's own, so freeing and resizing need no adjustment.
 */
#include "core/QoMMem.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kSpare = 4;  // four spare bytes on every allocation, never used by callers

// Threshold of the slow-allocation warning: -3 not read yet, -2 disabled.
long g_slowWarn = -3;

// Tests by division because the product itself could wrap; size 0 is let through first to avoid
// dividing by zero. A zero count or size still asks for 4 bytes.
bool BlockBytes(size_t count, size_t size, size_t& bytes) {
  if (size != 0 && count > (SIZE_MAX - kSpare) / size) return false;
  bytes = count * size + kSpare;
  return true;
}

void ReportFailure(const char* what) {
  std::printf("ERROR- Unable to %s system memory!!!\n", what);
  std::printf("System Resources may be used up!\n");
  std::fflush(stdout);
}

}  // namespace

void* QoMMemAlloc(size_t count, size_t size, QoErr& err) {
  err = 0;
  size_t bytes = 0;
  void* p = BlockBytes(count, size, bytes) ? std::calloc(1, bytes) : nullptr;
  if (!p) {
    ReportFailure("calloc");
    err = QO_ERR_NO_MEMORY;
  }
  return p;
}

void* QoMMemAllocNoZero(size_t count, size_t size, QoErr& err) {
  err = 0;
  size_t bytes = 0;
  void* p = BlockBytes(count, size, bytes) ? std::malloc(bytes) : nullptr;
  if (!p) {
    ReportFailure("malloc");
    err = QO_ERR_NO_MEMORY;
    return nullptr;
  }
  // In bounds even for a request of zero bytes, thanks to the spare ones.
  static_cast<unsigned char*>(p)[0] = 0;
  return p;
}

void* QoMMemAllocDbg(size_t count, size_t size, const char* file, int line, QoErr& err) {
  if (g_slowWarn == -3) {
    const char* v = std::getenv("PYX_SLOWALLOCWARN");
    // Read once and cached, so later changes to the variable go unnoticed. atol turns text that is
    // not a number into 0, and then even the smallest allocation is reported.
    g_slowWarn = v ? std::atol(v) : -2;
  }
  if (g_slowWarn != -2) {
    long long bytes = static_cast<long long>(count) * static_cast<long long>(size);
    if (bytes >= g_slowWarn) {
      std::printf("Slow memory allocation of %lld bytes in file:\n%s, line %d\n", bytes,
                  file ? file : "(null)", line);
    }
  }
  return QoMMemAlloc(count, size, err);
}

void QoMMemFree(void* block, QoErr& err) {
  err = 0;
  std::free(block);
}

void* QoMMemRealloc(void* block, size_t newSize, QoErr& err) {
  err = 0;
  if (newSize > SIZE_MAX - kSpare) {
    err = QO_ERR_NO_MEMORY;
    return nullptr;
  }
  // Bytes gained by growing are not cleared, unlike those of QoMMemAlloc.
  void* p = std::realloc(block, newSize + kSpare);
  if (!p) err = QO_ERR_NO_MEMORY;  // the old block stays valid and owned by the caller
  return p;
}

void* QoMMemReallocN(void* block, QoWord, size_t newSize, QoErr& err) {
  return QoMMemRealloc(block, newSize, err);
}

size_t QoMMemCopy(const void* src, void* dst, size_t bytes) {
  // A zero length skips the call, so the pointers may then be null. The source comes first here,
  // whereas QoMMemMove takes the destination first.
  if (bytes) std::memcpy(dst, src, bytes);
  return bytes;
}

void QoMMemZero(void* block, size_t bytes) {
  if (bytes) std::memset(block, 0, bytes);
}

void QoMMemMove(void* dst, const void* src, size_t bytes) {
  if (bytes) std::memmove(dst, src, bytes);
}

void QoMMemShutdown() {}

void QoMMemResetForTest() { g_slowWarn = -3; }

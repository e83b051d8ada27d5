/*
 * Keeps a last-in, first-out stack of fixed-size elements, copied as raw bytes into one block that
 * grows on demand. Creation fixes the element size and sets the tag; the later operations, except
 * delete, test that tag first and report a null or untagged stack through err. The top is the
 * element at index count - 1. Copy and assign duplicate bytes only, so pointers inside elements
 * end up shared by both stacks.
 */
#include <cstring>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"

namespace {
// Both the first capacity and the growth step: pushing 25 elements takes the capacity from 10 to
// 20 to 30.
constexpr uint32_t kStackStep = 10;

bool Live(const QoTStack* s) { return s && s->tag == QO_STACK_TAG; }
}  // namespace

QoTStack* QoUtStackCreate(uint32_t elemSize, QoErr& err) {
  err = 0;
  // count is not set here, so the empty start relies on QoMMemNew returning a cleared record.
  auto* s = QoMMemNew<QoTStack>(err);
  if (err) {
    err = QO_ERR_STACK_MEM;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return nullptr;
  }
  s->elems = static_cast<unsigned char*>(QoMMemAlloc(kStackStep, elemSize, err));
  if (err) {
    QoErr e;
    QoMMemFree(s, e);
    err = QO_ERR_STACK_MEM;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return nullptr;
  }
  s->tag = QO_STACK_TAG;
  s->elemSize = elemSize;
  s->capacity = kStackStep;
  return s;
}

void QoUtStackPush(QoTStack* s, const void* elem, QoErr& err) {
  err = 0;
  if (!Live(s)) {
    err = QO_ERR_STACK_NULL;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return;
  }
  if (s->count == s->capacity) {
    uint32_t cap = s->capacity + kStackStep;
    void* p = QoMMemRealloc(s->elems, static_cast<size_t>(cap) * s->elemSize, err);
    if (!p) {
      err = QO_ERR_STACK_MEM;
      QoUtErrorPost(err, __FILE__, __LINE__);
      return;
    }
    s->elems = static_cast<unsigned char*>(p);
    s->capacity = cap;
  }
  std::memcpy(s->elems + static_cast<size_t>(s->count) * s->elemSize, elem, s->elemSize);
  ++s->count;
}

void QoUtStackPop(QoTStack* s, void* out, QoErr& err) {
  err = 0;
  if (!Live(s)) {
    err = QO_ERR_STACK_NULL;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return;
  }
  // Reported in err but not posted, unlike in QoUtStackTop, so a caller can pop until empty
  // without posting an error.
  if (s->count == 0) {
    err = QO_ERR_STACK_EMPTY;
    return;
  }
  --s->count;
  if (out) std::memcpy(out, s->elems + static_cast<size_t>(s->count) * s->elemSize, s->elemSize);
}

void QoUtStackTop(const QoTStack* s, void* out, QoErr& err) {
  err = 0;
  if (!Live(s)) {
    err = QO_ERR_STACK_NULL;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return;
  }
  if (s->count == 0) {
    err = QO_ERR_STACK_EMPTY;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return;
  }
  if (out)
    std::memcpy(out, s->elems + static_cast<size_t>(s->count - 1) * s->elemSize, s->elemSize);
}

uint32_t QoUtStackDepth(const QoTStack* s, QoErr& err) {
  err = 0;
  if (!Live(s)) {
    err = QO_ERR_STACK_NULL;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 0;
  }
  return s->count;
}

QoTStack* QoUtStackCopy(const QoTStack* s, QoErr& err) {
  err = 0;
  if (!Live(s)) {
    err = QO_ERR_STACK_NULL;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return nullptr;
  }
  auto* c = QoMMemNew<QoTStack>(err);
  if (err) return nullptr;
  c->elems = static_cast<unsigned char*>(QoMMemAlloc(s->capacity, s->elemSize, err));
  if (err) {
    // The release reports into its own variable, so err still carries the failed allocation to the
    // caller.
    QoErr e;
    QoMMemFree(c, e);
    return nullptr;
  }
  c->tag = QO_STACK_TAG;
  c->elemSize = s->elemSize;
  c->count = s->count;
  c->capacity = s->capacity;
  std::memcpy(c->elems, s->elems, static_cast<size_t>(s->count) * s->elemSize);
  return c;
}

void QoUtStackAssign(const QoTStack* src, QoTStack* dst, QoErr& err) {
  err = 0;
  if (!Live(src) || !Live(dst)) {
    err = QO_ERR_STACK_NULL;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return;
  }
  size_t need = static_cast<size_t>(src->capacity) * src->elemSize;
  size_t have = static_cast<size_t>(dst->capacity) * dst->elemSize;
  if (need > have) {
    void* p = QoMMemRealloc(dst->elems, need, err);
    if (!p) {
      err = QO_ERR_STACK_MEM;
      QoUtErrorPost(err, __FILE__, __LINE__);
      return;
    }
    dst->elems = static_cast<unsigned char*>(p);
    have = need;
  }
  dst->elemSize = src->elemSize;
  // The block is recounted in the new element size: 160 bytes that held 10 elements of 16 now hold
  // 20 of 8. Rounding down keeps the capacity inside the block.
  dst->capacity = static_cast<uint32_t>(have / (src->elemSize ? src->elemSize : 1));
  dst->count = src->count;
  std::memcpy(dst->elems, src->elems, static_cast<size_t>(src->count) * src->elemSize);
}

// A null stack is accepted with err 0. Memory that the elements point to is not freed.
void QoUtStackDelete(QoTStack* s, QoErr& err) {
  err = 0;
  if (!s) return;
  s->tag = 0;
  QoMMemFree(s->elems, err);
  QoMMemFree(s, err);
}

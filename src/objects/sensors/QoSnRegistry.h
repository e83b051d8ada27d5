// What the pattern-type and pointing-method registries share: entries found by a case-blind
// name, copied with their own name and display name, and freed with them.
#pragma once
#include <strings.h>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"

template <class T>
int QoSnCmpEntryName(const void* a, const void* b) {
  return strcasecmp(static_cast<const T*>(a)->name, static_cast<const T*>(b)->name);
}

template <class T>
T* QoSnLookupEntry(const QoTList* reg, const char* name) {
  if (!reg || !name) return nullptr;
  for (int32_t i = 0; i < reg->count; ++i) {
    auto* t = static_cast<T*>(reg->entries[i]);
    if (strcasecmp(t->name, name) == 0) return t;
  }
  return nullptr;
}

// The entry of that name for registering: the existing one with its display name freed (its
// first spelling kept), or a new one appended; null when memory fails.
template <class T>
T* QoSnRegisterEntry(QoTList*& reg, const char* name, QoTListFreeFn freeFn, QoErr& err) {
  err = 0;
  if (!reg) {
    reg = QoUtListCreate(freeFn, QoSnCmpEntryName<T>, QO_LIST_APPEND, err);
    if (!reg) return nullptr;
  }
  if (T* t = QoSnLookupEntry<T>(reg, name)) {
    QoErr e;
    QoMMemFree(t->displayName, e);
    t->displayName = nullptr;
    return t;
  }
  T* t = QoMMemNew<T>(err);
  if (!t) return nullptr;
  t->name = QoDbNewText(name, err);
  QoUtListAddEntry(t, reg, err);
  return t;
}

template <class T>
T* QoSnCopyEntry(const T* from, QoErr& err) {
  auto* c = QoMMemNew<T>(err);
  if (!c) return nullptr;
  *c = *from;
  c->name = QoDbNewText(from->name, err);
  c->displayName = QoDbNewText(from->displayName ? from->displayName : "", err);
  return c;
}

template <class T>
void QoSnFreeEntry(T* t, QoErr& err) {
  err = 0;
  if (!t) return;
  QoMMemFree(t->name, err);
  QoMMemFree(t->displayName, err);
  QoMMemFree(t, err);
}

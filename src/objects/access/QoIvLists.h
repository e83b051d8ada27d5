// Small helpers over interval lists shared by the access modules.
#pragma once
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "time/QoUtInterval.h"

// Shared helpers that build, fill, read and copy lists of intervals; a list made here frees its
// own elements and keeps them sorted, so callers add heap intervals and give up ownership.
inline QoTList* QoIvNewIntervals(QoErr& err) {
  return QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
}
inline void QoIvAddInterval(QoTList* list, double start, double stop, QoErr& err) {
  auto* iv = static_cast<QoTUtInterval*>(QoMMemAlloc(1, sizeof(QoTUtInterval), err));
  if (!iv) return;
  iv->start = start;
  iv->stop = stop;
  iv->kind = QO_INTERVAL_CLOSED;
  iv->extra = nullptr;
  QoUtListAddEntry(iv, list, err);
}
inline const QoTUtInterval* QoIvIntervalAt(const QoTList* list, int32_t i) {
  return static_cast<const QoTUtInterval*>(list->entries[i]);
}
// A copy of the elements (extras cleared), sorted by start.
inline QoTList* QoIvCopyIntervals(const QoTList* list, QoErr& err) {
  // A null source gives an empty list, not null. If an allocation fails midway, the copies made so
  // far are returned with err set.
  QoTList* out = QoIvNewIntervals(err);
  if (!out || !list) return out;
  for (int32_t i = 0; i < list->count && !err; ++i) {
    const QoTUtInterval* iv = QoIvIntervalAt(list, i);
    auto* c = static_cast<QoTUtInterval*>(QoMMemAlloc(1, sizeof(QoTUtInterval), err));
    if (!c) break;
    *c = *iv;
    // The structure copy took the extra pointer as well; clearing it keeps two lists from holding
    // the same one.
    c->extra = nullptr;
    QoUtListAddEntry(c, out, err);
  }
  return out;
}

// Records of the numerical drivers (long-term prediction, high precision) kept in a path's
// list, each running from its StartTime to the next record's: their order, copies and chaining.
#pragma once
#include <new>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"

// Orders two records by their start times; an unreadable date goes last.
template <class T>
int QoVeCompareStarts(const T& x, const T& y) {
  QoErr ex = 0, ey = 0;
  constexpr double kAny = 1e300;
  const double tx = QoVeDateToEpSecWithin(x.StartTime, kAny, ex);
  const double ty = QoVeDateToEpSecWithin(y.StartTime, kAny, ey);
  if (ex || ey) return ex && ey ? 0 : ex ? 1 : -1;
  return tx < ty ? -1 : tx > ty ? 1 : 0;
}

// A new copy of *record in *copy; 13 when memory runs out.
template <class T>
void QoVeCopyRecord(const void* record, void** copy, QoErr& err) {
  auto* c = new (std::nothrow) T(*static_cast<const T*>(record));
  if (!c) {
    err = QO_ERR_NO_MEMORY;
    return;
  }
  *copy = c;
}

// Ends each record `gap(record)` seconds before the next one starts; a record that starts no
// earlier than its successor is left empty (its start moved to its stop). An unreadable start
// time is reported and its pair left as it is.
template <class T, class Gap>
void QoVeChainStarts(QoTList* list, Gap gap, QoErr& err) {
  err = 0;
  if (!list) return;
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(list, e);
  for (int32_t k = 2; k <= n; ++k) {
    auto* prev = static_cast<T*>(QoUtListGetNthEntry(k - 1, list, e));
    auto* next = static_cast<T*>(QoUtListGetNthEntry(k, list, e));
    if (!prev || !next) continue;
    QoErr ea = 0, eb = 0;
    const double a = QoVeDateToEpSec(prev->StartTime, ea);
    const double b = QoVeDateToEpSec(next->StartTime, eb);
    if (ea || eb) {
      err = ea ? ea : eb;
      continue;
    }
    if (b > a) {
      std::string stop = QoVeEpSecToDate(b - gap(*prev), e);
      if (!e) prev->StopTime = stop;
    } else {
      prev->StartTime = prev->StopTime;
    }
  }
}

// The records a driver runs: the path's list, or its current record when the list is empty.
template <class T>
std::vector<T*> QoVeRecordsOf(QoTVePath* path) {
  std::vector<T*> out;
  QoErr e = 0;
  const int32_t n = path->elemSets ? QoUtListNumEntries(path->elemSets, e) : 0;
  for (int32_t k = 1; k <= n; ++k)
    if (auto* r = static_cast<T*>(QoUtListGetNthEntry(k, path->elemSets, e))) out.push_back(r);
  if (out.empty() && path->propData) out.push_back(static_cast<T*>(path->propData));
  return out;
}

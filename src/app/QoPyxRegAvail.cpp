/*
 * Registers the chain availability types, each a name with its codes and the functions that make,
 * free, load, save, copy and evaluate its data. The functions here adapt untyped data pointers and
 * object words to the latitude band and access calls. Types with a fixed answer or without data
 * leave the functions they don't need null.
 */
#include "app/QoPyxRegAvail.h"

#include <cstring>

#include "addons/chains/QoChAvailIntvl.h"
#include "addons/chains/QoChAvailType.h"
#include "app/QoApErrors.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvLists.h"
#include "objects/access/QoIvOps.h"
#include "objects/vehicles/QoVeAccData.h"

namespace {

constexpr char kSource[] = "QoPyxRegAvail";

// The object's path and whether it is one of the vehicle classes, whose records the
// latitude bands read.
bool IsVehicle(QoWord data, std::string* path) {
  QoErr e = 0;
  char* p = QoUtGetInstPath(data, e);
  if (!p) return false;
  const char* cls = QoUtGetClassName(p, e);
  bool vehicle = false;
  for (const char* v :
       {"Aircraft", "GroundVehicle", "LaunchVehicle", "Missile", "Satellite", "Ship"})
    vehicle |= cls && std::strcmp(cls, v) == 0;
  // Set for other classes as well, not just vehicles: AccessIntervals ignores the returned flag
  // and calls this for the path alone. When no path can be had, the string is left as it was,
  // which is empty for the callers here.
  if (path) *path = p;
  QoMMemFree(p, e);
  return vehicle;
}

QoTList* LatBoundsIntervals(QoWord from, QoWord to, void* data, QoErr& err) {
  err = 0;
  std::string a, b;
  // Both ends are examined before either is judged, so that the message can name both paths even
  // if the first is at fault.
  const bool va = IsVehicle(from, &a), vb = IsVehicle(to, &b);
  if (!data || !va || !vb) {
    err = QO_APP_ERR_NO_VEHICLE;
    QoErr e;
    QoUtErrorPost(err, kSource, __LINE__, 0, e);
    QoUtErrorPost(err, ("Lat Bounds availability needs two vehicles: " + a + ", " + b).c_str(), 0,
                  0, e);
    return nullptr;
  }
  // The casts to vehicle records hold because both objects' classes were checked above; other
  // classes have different records.
  return QoVeLatBoundsCompute(reinterpret_cast<QoTVehicle*>(from),
                              reinterpret_cast<QoTVehicle*>(to),
                              static_cast<const QoTVeLatBounds*>(data), err);
}
void* LatBoundsNew(QoWord, QoErr& err) { return QoVeLatBoundsNew(err); }
void LatBoundsFree(void* data, QoErr& err) {
  QoVeLatBoundsFree(static_cast<QoTVeLatBounds*>(data), err);
}
// The load function has no error parameter, so a failure code ends here.
void LatBoundsLoad(FILE* f, void* data) {
  QoErr e = 0;
  QoVeLatBoundsLoad(f, static_cast<QoTVeLatBounds*>(data), e);
}
void LatBoundsSave(FILE* f, void* data, QoErr& err) {
  QoVeLatBoundsSave(f, static_cast<const QoTVeLatBounds*>(data), err);
}
void* LatBoundsCopy(void* data, QoWord, QoErr& err) {
  return QoVeLatBoundsCopy(static_cast<const QoTVeLatBounds*>(data), 0, err);
}

// The result intervals of the access from one end to the other, computed when needed.
QoTList* AccessIntervals(QoWord from, QoWord to, void*, QoErr& err) {
  err = 0;
  std::string a, b;
  IsVehicle(from, &a);
  IsVehicle(to, &b);
  // An end without a path gives null with err still 0: the caller sees no intervals, not a
  // failure. The same goes for an access that cannot be had or has no intervals.
  if (a.empty() || b.empty()) return nullptr;
  QoErr e = 0;
  QoTIvAccess* acc = QoIvGetAccess(a.c_str(), b.c_str(), nullptr, 1, 0, 0, e);
  if (!acc || !acc->intervals) return nullptr;
  // The list belongs to the access record, so the caller gets a copy it can free without touching
  // the stored result.
  return QoIvCopyIntervals(acc->intervals, err);
}

}  // namespace

std::string QoPyxRegisterAvailTypes(QoErr& err) {
  err = 0;
  struct Row {
    const char* name;
    int32_t code, mask;
    QoTChAvailIntervalsFn intervals;
    QoTChAvailNewFn create;
    QoTChAvailFreeFn free;
    QoTChAvailLoadFn load;
    QoTChAvailSaveFn save;
    QoTChAvailCopyFn copy;
  };
  // Columns after the name are code, mask, then intervals, create, free, load, save and copy. The
  // "Access" row has an interval function but no data functions, since it works from the two
  // objects alone.
  const Row rows[] = {
      {"Always Active", 1, 3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
      {"Always Inactive", 0, 7, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
      {"Access", 2, 6, AccessIntervals, nullptr, nullptr, nullptr, nullptr, nullptr},
      {"Lat Bounds", 8, 2, LatBoundsIntervals, LatBoundsNew, LatBoundsFree, LatBoundsLoad,
       LatBoundsSave, LatBoundsCopy},
      {"Intervals", 4, 1, QoChIntvlAvailIntervals, QoChIntvlAvailNew, QoChIntvlAvailFree,
       QoChIntvlAvailLoad, QoChIntvlAvailSave, QoChIntvlAvailCopy},
  };
  int32_t n = 0;
  for (const Row& r : rows) {
    QoErr e = 0;
    // The argument order differs from the row's: code and mask come last here but directly after
    // the name in Row.
    QoChRegisterAvailType(r.name, r.intervals, r.create, r.free, r.load, r.save, r.copy, r.code,
                          r.mask, e);
    // Keeps the first error while the remaining types are still tried, so the note may read "4 of
    // the 5" with err set.
    if (e && !err) err = e;
    if (!e) ++n;
  }
  return std::to_string(n) + " of the 5 chain availability types registered";
}

void QoPyxFreeAvailTypes(QoErr& err) { QoChFreeAvailTypes(err); }

// The vehicle record: the release functions of its path, passes and walker data. The
// object's life cycle, which reaches every part of the record, is in QoVeLifeCycle.cpp.
#include "objects/vehicles/QoVehicle.h"

#include <cstring>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"

namespace {

constexpr char kRemoveSrc[] = "QoVeRemove";

void PostNull(const char* src, int line, QoErr& err) {
  QoErr e;
  QoUtErrorPost(QO_VE_ERR_NULL, src, line, 0, e);
  err = QO_VE_ERR_NULL;
}

void FreeText(char*& text) {
  QoErr e;
  QoMMemFree(text, e);
  text = nullptr;
}

void DestroyList(QoTList*& list) {
  QoErr e;
  if (list) QoUtListDelete(list, e);
  list = nullptr;
}

}  // namespace

int32_t QoVeClassTypeOf(const char* className) {
  if (!className) return -1;
  if (std::strcmp(className, "Satellite") == 0) return 0;
  if (std::strcmp(className, "Missile") == 0 || std::strcmp(className, "LaunchVehicle") == 0)
    return 1;
  if (std::strcmp(className, "Aircraft") == 0 || std::strcmp(className, "Ship") == 0 ||
      std::strcmp(className, "GroundVehicle") == 0)
    return 2;
  return -1;
}

void QoVeEphemRevised(QoTVeEphem* ephem) {
  static uint64_t last = 0;  // one sequence for every ephemeris
  if (ephem) ephem->revision = ++last;
}

void QoVePathFreeEphem(QoTVeEphem* ephem, QoErr& err) {
  err = 0;
  if (!ephem) {
    PostNull(kRemoveSrc, __LINE__, err);
    return;
  }
  QoErr e;
  ephem->count = 0;
  ephem->capacity = 0;
  ephem->cachedIndex = 0;
  QoMMemFree(ephem->times, e);
  QoMMemFree(ephem->positions, e);
  QoMMemFree(ephem->velocities, e);
  ephem->times = ephem->positions = ephem->velocities = nullptr;
  QoVeEphemRevised(ephem);
  DestroyList(ephem->displayIntervals);
  DestroyList(ephem->held);
}

void QoVePathFreeProp(QoTVehicle* veh, QoErr& err) {
  err = 0;
  if (!veh) {
    PostNull(kRemoveSrc, __LINE__, err);
    return;
  }
  QoTVePath& p = veh->path;
  QoErr e = 0;
  DestroyList(p.elemSets);
  p.elemIndex = 0;
  if (p.propData) {
    // Each record carries the deleter chosen when it was installed, so data whose row is
    // gone is still released with everything it owns.
    if (p.propDataFree)
      p.propDataFree(p.propData, e);
    else
      QoMMemFree(p.propData, e);
  }
  p.propData = nullptr;
  p.propDataFree = nullptr;
  FreeText(p.propName);
}

void QoVePassDefnFree(QoTVehicle* veh, QoErr& err) {
  err = 0;
  if (!veh) {
    PostNull(kRemoveSrc, __LINE__, err);
    return;
  }
  QoTPassDefn* d = veh->path.passDefn;
  if (!d) return;
  DestroyList(d->passList);
  DestroyList(d->periodList);
  DestroyList(d->displayRanges);
  QoErr e;
  QoMMemFree(d, e);
  veh->path.passDefn = nullptr;
}

void QoVeFreeWalkerData(QoTVehicle* veh, QoErr& err) {
  err = 0;
  if (!veh) {
    PostNull(kRemoveSrc, __LINE__, err);
    return;
  }
  if (!veh->walker) return;
  DestroyList(veh->walker->list);
  QoErr e;
  QoMMemFree(veh->walker, e);
  veh->walker = nullptr;
}

void QoVeTleSelectionFree(QoTVeTleSelection* sel) {
  if (!sel) return;
  FreeText(sel->fileName);
  QoErr e;
  QoMMemFree(sel, e);
}

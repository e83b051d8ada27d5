// The vehicle record: NEW with its defaults, UNLOAD and the release functions of its parts.
#include "objects/vehicles/QoVehicle.h"

#include <cstring>

#include "astro/bodies/QoAsCentBody.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxSeg.h"
#include "objects/vehicles/attitude/QoVeAttitude.h"
#include "objects/vehicles/graphics/QoVeGfx.h"

namespace {

constexpr char kInitSrc[] = "QoVeInit";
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

// The shared marker style of new vehicles, once the vehicle graphics defaults exist.
int32_t DefaultMarkerStyle() { return QoVeDefaultMarkerStyle(); }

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

void QoVeAttrInit(QoTVeAttr* attr) {
  if (!attr) return;
  const int32_t color = QoGxNextDefaultColor();
  attr->MarkerColor = attr->GroundTrackColor = attr->SwathColor = attr->LabelColor = color;
  attr->LineStyle = 0;
  attr->FontStyle = 0;
  attr->MarkerStyle = DefaultMarkerStyle();
  attr->LineWidth = 1.0;
}

QoWord QoVeNew(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!path) {
    PostNull(kInitSrc, __LINE__, err);
    return data;
  }
  auto* veh = QoMMemNew<QoTVehicle>(err);
  if (!veh) return 0;
  QoErr e = 0;
  veh->path.ephem.cb = QoAsCbGetDefault(e);
  veh->path.ephem.blocking = 20;
  veh->attitude.blocking = 20;
  // The generic Vehicle answers no ClassType and counts as a satellite.
  QoErr ce = 0;
  auto* ct = reinterpret_cast<int32_t*>(ExecFirst(path, QO_LOCAL, "ClassType", 0, ce));
  const int32_t classType = (!ce && ct) ? *ct : 0;
  if (classType == 1 || classType == 2) {
    auto* az = QoMMemNew<QoTVeAzimuthParams>(err);
    if (!az) {
      QoMMemFree(veh, e);
      return 0;
    }
    az->azimuth = 0.0;
    az->cosAz = 1.0;
    az->sinAz = 0.0;
    veh->attitude.type = QO_VE_ATT_AIRCRAFT;
    veh->attitude.params = az;
  }
  QoVeAttrInit(&veh->attr);
  veh->eclipse = QoMMemNew<QoTVeEclipse>(err);
  if (!err) veh->massProps = QoMMemNew<QoTVeMassProps>(err);
  if (veh->massProps) {
    veh->massProps->mass = 1000.0;
    veh->massProps->inertia[0] = veh->massProps->inertia[4] = veh->massProps->inertia[8] = 4500.0;
  }
  if (!err) QoVeEventListNew(veh, err);
  if (err) {
    QoErr ue = 0;
    QoVeUnload(path, reinterpret_cast<QoWord>(veh), 0, ue);
    return 0;
  }
  return reinterpret_cast<QoWord>(veh);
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
}

void QoVeAttitudeFree(QoTVehicle* veh, int32_t withParams, QoErr& err) {
  err = 0;
  if (!veh) {
    PostNull(kRemoveSrc, __LINE__, err);
    return;
  }
  QoErr e;
  // The table, data-file, targeting and integrated records are the attitude services'.
  QoVeAttFreeParts(veh);
  if (withParams && veh->attitude.type != QO_VE_ATT_DEADRECKON) {
    QoMMemFree(veh->attitude.params, e);
    veh->attitude.params = nullptr;
  }
  if (veh->attitude.type == QO_VE_ATT_DEADRECKON && withParams) veh->attitude.params = nullptr;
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
    if (p.propDataFree) p.propDataFree(p.propData, e);
    else QoMMemFree(p.propData, e);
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

QoWord QoVeUnload(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!path || !veh) {
    PostNull(kRemoveSrc, __LINE__, err);
    return 0;
  }
  QoErr e = 0;
  // Graphics still held (no RemoveGfx came first) go with the vehicle.
  if (veh->gfx) QoVeRemoveGfx(path, data, 0, e);
  QoVeAttitudeFree(veh, 1, e);
  QoVePathFreeEphem(&veh->path.ephem, e);
  QoVePassDefnFree(veh, e);
  QoVePathFreeProp(veh, e);
  if (veh->eclipse) {
    for (QoTList*& l : veh->eclipse->lists) DestroyList(l);
    QoMMemFree(veh->eclipse, e);
  }
  QoVeFreeWalkerData(veh, e);
  QoMMemFree(veh->massProps, e);
  QoMMemFree(veh->path.ephem.available, e);
  QoVeTleSelectionFree(veh->tleSel);
  if (veh->orbWiz) {
    QoMMemFree(veh->orbWiz->block, e);
    QoMMemFree(veh->orbWiz, e);
  }
  DestroyList(veh->events);
  QoMMemFree(veh, e);
  return 0;
}

QoWord QoVeDelState(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!path || !veh) {
    PostNull(kRemoveSrc, __LINE__, err);
    return data;
  }
  QoVePathFreeEphem(&veh->path.ephem, err);
  return data;
}

QoWord QoVeDelAttitude(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!path || !veh) {
    PostNull(kRemoveSrc, __LINE__, err);
    return data;
  }
  QoVeAttitudeFree(veh, 0, err);
  return data;
}

QoWord QoVeRemoveVehicle(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!path || !data) {
    PostNull(kRemoveSrc, __LINE__, err);
    return 0;
  }
  QoErr e = 0;
  ExecFirst(path, QO_LOCAL, "RemoveGfx", 0, e);
  QoUtUnloadInst(path, err);
  return 0;
}

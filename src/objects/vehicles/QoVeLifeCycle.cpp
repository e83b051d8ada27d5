// The vehicle object's life cycle: NEW with its defaults, UNLOAD releasing every part of the
// record, the DelState, DelAttitude and RemoveVehicle messages, and REFNOTIFY.
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxSeg.h"
#include "objects/vehicles/QoVeSvc.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/attitude/QoVeAttitude.h"
#include "objects/vehicles/graphics/QoVeGfx.h"

namespace {

constexpr char kInitSrc[] = "QoVeInit";
constexpr char kRemoveSrc[] = "QoVeRemove";

// The code that posting answers goes to a scratch variable, so the caller gets the null error
// whatever happens there.
void PostNull(const char* src, int line, QoErr& err) {
  QoErr e;
  QoUtErrorPost(QO_VE_ERR_NULL, src, line, 0, e);
  err = QO_VE_ERR_NULL;
}

// Takes the pointer by reference so that the owner's field is nulled along with the list.
void DestroyList(QoTList*& list) {
  QoErr e;
  if (list) QoUtListDelete(list, e);
  list = nullptr;
}

// The shared marker style of new vehicles, once the vehicle graphics defaults exist.
int32_t DefaultMarkerStyle() { return QoVeDefaultMarkerStyle(); }

}  // namespace

void QoVeAttrInit(QoTVeAttr* attr) {
  if (!attr) return;
  // Asked for once and shared, so that a vehicle's marker, ground track, swath and label start in
  // the same colour.
  const int32_t color = QoGxNextDefaultColor();
  attr->MarkerColor = attr->GroundTrackColor = attr->SwathColor = attr->LabelColor = color;
  attr->LineStyle = 0;
  attr->FontStyle = 0;
  attr->MarkerStyle = DefaultMarkerStyle();
  attr->LineWidth = 1.0;
}

// Builds the record step by step and answers it as the object's data, or 0 when a part can't be
// made; nothing half built is left behind.
QoWord QoVeNew(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!path) {
    PostNull(kInitSrc, __LINE__, err);
    return data;
  }
  auto* veh = QoMMemNew<QoTVehicle>(err);
  if (!veh) return 0;
  QoErr e = 0;
  // The error goes to e, not err, so a failure to get the default body doesn't by itself stop the
  // creation.
  veh->path.ephem.cb = QoAsCbGetDefault(e);
  veh->path.ephem.blocking = 20;
  veh->attitude.blocking = 20;
  // The generic Vehicle answers no ClassType and counts as a satellite.
  QoErr ce = 0;
  auto* ct = reinterpret_cast<int32_t*>(ExecFirst(path, QO_LOCAL, "ClassType", 0, ce));
  // An error or a null answer both count as class type 0, which skips the azimuth block below.
  const int32_t classType = (!ce && ct) ? *ct : 0;
  if (classType == 1 || classType == 2) {
    auto* az = QoMMemNew<QoTVeAzimuthParams>(err);
    if (!az) {
      // Only the record itself has to go: no other part has been attached to it yet.
      QoMMemFree(veh, e);
      return 0;
    }
    az->azimuth = 0.0;
    // Cosine and sine are stored beside the angle and must agree with it: azimuth 0 gives 1 and 0.
    az->cosAz = 1.0;
    az->sinAz = 0.0;
    veh->attitude.type = QO_VE_ATT_AIRCRAFT;
    veh->attitude.params = az;
  }
  QoVeAttrInit(&veh->attr);
  veh->eclipse = QoMMemNew<QoTVeEclipse>(err);
  // From here each step runs only if the ones before it succeeded, so the single check of err
  // further down covers them all.
  if (!err) veh->massProps = QoMMemNew<QoTVeMassProps>(err);
  if (veh->massProps) {
    veh->massProps->mass = 1000.0;
    // Elements 0, 4 and 8 are the diagonal of a 3 by 3 matrix held as nine values in a row.
    veh->massProps->inertia[0] = veh->massProps->inertia[4] = veh->massProps->inertia[8] = 4500.0;
  }
  if (!err) QoVeEventListNew(veh, err);
  if (err) {
    QoErr ue = 0;
    // Unload copes with missing parts, so it also clears a partly built record. Its error goes to
    // ue, which keeps the first cause in err for the caller.
    QoVeUnload(path, reinterpret_cast<QoWord>(veh), 0, ue);
    return 0;
  }
  return reinterpret_cast<QoWord>(veh);
}

// Frees the attitude parts of a vehicle that itself lives on. With withParams 0, as DelAttitude
// calls it, the basic attitude's parameters survive; with 1, as Unload calls it, they go too.
void QoVeAttitudeFree(QoTVehicle* veh, int32_t withParams, QoErr& err) {
  err = 0;
  if (!veh) {
    PostNull(kRemoveSrc, __LINE__, err);
    return;
  }
  QoErr e;
  // The table, data-file, targeting and integrated records are the attitude services'.
  QoVeAttFreeParts(veh);
  // Dead-reckoning parameters are not freed here; the pointer is merely dropped below.
  if (withParams && veh->attitude.type != QO_VE_ATT_DEADRECKON) {
    QoMMemFree(veh->attitude.params, e);
    veh->attitude.params = nullptr;
  }
  if (veh->attitude.type == QO_VE_ATT_DEADRECKON && withParams) veh->attitude.params = nullptr;
}

QoWord QoVeUnload(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!path || !veh) {
    PostNull(kRemoveSrc, __LINE__, err);
    return 0;
  }
  // Errors of the single steps are collected in e and not reported, so one failing step doesn't
  // keep the later parts from being released.
  QoErr e = 0;
  // Graphics still held (no RemoveGfx came first) go with the vehicle.
  if (veh->gfx) QoVeRemoveGfx(path, data, 0, e);
  // The parts go before the record that points to them; the record is freed last, and 0 is
  // answered because the object has no data any more.
  QoVeAttitudeFree(veh, 1, e);
  QoVePathFreeEphem(&veh->path.ephem, e);
  QoVePassDefnFree(veh, e);
  QoVePathFreeProp(veh, e);
  if (veh->eclipse) {
    // The reference lets DestroyList null the array's own entries; the lists must go before the
    // eclipse record that holds them.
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
  // Only the ephemeris goes; the vehicle record stays valid and is answered unchanged.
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
  // Sent before the unload, while the object can still answer it; a failure here doesn't stop the
  // removal.
  ExecFirst(path, QO_LOCAL, "RemoveGfx", 0, e);
  QoUtUnloadInst(path, err);
  return 0;
}

QoWord QoVeRefNotify(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* rn = reinterpret_cast<const QoTRefNotify*>(arg);
  if (!path || !data || !rn) {
    QoErr e;
    QoUtErrorPost(QO_VE_ERR_NULL, "QoVeh", __LINE__, 0, e);
    err = QO_VE_ERR_NULL;
    return data;
  }
  // An unload notice doesn't trigger this recalculation, but it does reach the targeting step
  // below.
  if (rn->event == QO_REF_DATA || rn->event == QO_REF_CONSTRAINTS) {
    QoErr e = 0;
    ExecFirst(path, QO_LOCAL, "RecalcDisplayTm", 0, e);
  }
  // a target that moved, went or changed its constraints changes when it can be tracked
  auto* tg = static_cast<QoTVeTargeting*>(reinterpret_cast<QoTVehicle*>(data)->attitude.targeting);
  // Being static, the flag is shared by all vehicles: while one recomputes its target times, a
  // nested notice to any vehicle skips this step, which stops the recursion.
  static bool recomputing = false;  // the access objects it makes notify in turn
  if (tg && tg->targetIntervals && !recomputing &&
      (rn->event == QO_REF_DATA || rn->event == QO_REF_UNLOAD || rn->event == QO_REF_CONSTRAINTS)) {
    recomputing = true;
    QoErr e = 0;
    QoVeTargetTimesFromAccess(path, reinterpret_cast<QoTVehicle*>(data), e);
    recomputing = false;
  }
  return data;
}

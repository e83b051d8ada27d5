#include "objects/vehicles/QoVeAccessStates.h"

#include <iterator>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "objects/access/QoIvState.h"
#include "objects/vehicles/QoVeEphem.h"
#include "objects/vehicles/QoVeRegistry.h"
#include "objects/vehicles/QoVehicle.h"

namespace {

constexpr const char* kSource = "QoVeAccessStates";

const QoTMethod kTable[] = {{"DynStateData", QoVeDynStateData, 0},
                            {"InvalidAccessObject", QoVeInvalidAccessObject, 0},
                            {"AvailableTimes", QoVeAvailableTimes, 0}};

}  // namespace

QoWord QoVeDynStateData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* ve = reinterpret_cast<QoTVehicle*>(data);
  if (!ve) return err = QO_ERR_NULL_ARG, 0;
  const QoTVeEphem& eph = ve->path.ephem;
  if (eph.count < 1 || !eph.times || !eph.positions) return 0;
  auto* req = reinterpret_cast<const QoTIvDynStateReq*>(arg);
  if (req && (req->flags & QO_IV_STATE_ATT)) {
    // No attitude samples yet: answering position tables alone would pass for attitude.
    QoErr e;
    QoUtErrorPost(QO_IV_ERR_NO_STATE_DATA, kSource, __LINE__, 0, e);
    QoUtErrorPost(QO_IV_ERR_NO_STATE_DATA, path, 0, 0, e);
    return err = QO_IV_ERR_NO_STATE_DATA, 0;
  }
  auto* t = static_cast<QoTIvDynStateData*>(QoMMemAlloc(1, sizeof(QoTIvDynStateData), err));
  if (!t) return 0;
  // The path's own arrays, lent: releasing the tables leaves the ephemeris intact.
  t->posTimes = eph.times;
  t->positions = eph.positions;
  t->velocities = eph.velocities;
  t->centralBody = eph.cb;
  t->frame = 0;
  t->posCount = eph.count;
  const bool coarse = ve->path.kind == QO_VE_PATH_ROUTE ||
                      (ve->path.elemSets && ve->path.elemSets->count > 1);
  t->order = coarse ? 1 : 5;
  return reinterpret_cast<QoWord>(t);
}

QoWord QoVeInvalidAccessObject(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* ve = reinterpret_cast<const QoTVehicle*>(data);
  if (!ve) return err = QO_ERR_NULL_ARG, 0;
  return ve->path.kind == QO_VE_PATH_LONGTERM ? 1 : 0;
}

const QoTMethod* QoVeAccessStateMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kTable));
  return kTable;
}

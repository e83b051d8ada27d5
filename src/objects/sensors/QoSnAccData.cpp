// The sensor's relative azimuth-elevation-range over access windows, in its own body axes.
#include <vector>

#include "astro/bodies/QoAsQuat.h"
#include "astro/geometry/QoAsRelAER.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvState.h"
#include "objects/sensors/QoSnAccess.h"
#include "objects/vehicles/QoVeAccData.h"
#include "time/QoUtInterval.h"

QoWord QoSnCalcAccessBFAERData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<const QoTIvAERRequest*>(arg);
  if (!path || !data || !a || !a->other || !a->intervals || !a->step) {
    err = QO_SN_ERR_NULL;
    QoErr e;
    QoUtErrorPost(err, "QoSnAccData", __LINE__, 0, e);
    return 0;
  }
  QoTIvDynStateData *own, *them;
  if (!QoIvPairStateData(path, a->other, a->intervals, &own, &them, err)) return 0;
  QoErr e = 0;
  // a tracking sensor turns with its target: nothing of the last time may be reused
  const bool tracking = ExecFirst(path, QO_LOCAL, "TgtPointing", 0, e) == 1 && !e;
  QoTIvStateCache c1, c2;
  QoIvStateCacheClear(&c1, e);
  QoIvStateCacheClear(&c2, e);
  QoTList* result = nullptr;
  std::vector<double> sp, op, quats;
  QoUtListIterate(a->intervals, e);
  while (auto* iv = static_cast<QoTUtInterval*>(QoUtListNextEntry(a->intervals, e))) {
    int32_t n = 0;
    double* times = QoUtIntervalSampleTimes(iv, *a->step, &n, err);
    if (!times || err) break;
    sp.assign(3 * static_cast<size_t>(n), 0.0);
    op.assign(3 * static_cast<size_t>(n), 0.0);
    quats.assign(4 * static_cast<size_t>(n), 0.0);
    bool ok = true;
    for (int32_t i = 0; ok && i < n; ++i) {
      if (tracking) {
        c1.posHint = c1.attHint = c2.posHint = c2.attHint = 0;
        c1.lightTime = c2.lightTime = 0.0;
      }
      // the search's 0.01 s light-time tolerance would carry the last sample's delay over
      QoIvRelativeStateTol(times[i], own, them, 1, &c1, &c2, 1e-9, err);
      if (err) {
        ok = false;
        break;
      }
      for (int k = 0; k < 3; ++k) {
        sp[3 * i + k] = c1.position[k];
        op[3 * i + k] = c1.position[k] + c1.relPosition[k];
      }
      // the cached positions are body-fixed, so the body axes are taken from the fixed frame
      const auto* q = reinterpret_cast<const QoTAsQuat*>(
          ExecFirst(path, QO_LOCAL, "CBFToBodyQuat", reinterpret_cast<QoWord>(&times[i]), err));
      if (err || !q) {
        // no body axes at that time: no angles in them either
        if (!err) err = QO_SN_ERR_NO_ATTITUDE;
        ok = false;
        break;
      }
      const QoTAsQuat body = *q;
      quats[4 * i] = body.q1;
      quats[4 * i + 1] = body.q2;
      quats[4 * i + 2] = body.q3;
      quats[4 * i + 3] = body.q4;
    }
    if (ok && n > 0) {
      QoTList* part = nullptr;
      QoAsRelAERBodyFixed(nullptr, sp.data(), quats.data(), times, n, op.data(), times, n, &part,
                          nullptr, err);
      if (part) {
        QoUtListIterate(part, e);
        while (auto* r = static_cast<QoTAsRelAER*>(QoUtListNextEntry(part, e)))
          QoVeBodyFrameRows(r);
      }
      result = QoAsRelAERListAppend(result, part, err);
    }
    QoErr f;
    QoMMemFree(times, f);
    if (!ok) break;
  }
  QoErr f;
  QoIvStateDataFree(own, f);
  QoIvStateDataFree(them, f);
  return reinterpret_cast<QoWord>(result);
}

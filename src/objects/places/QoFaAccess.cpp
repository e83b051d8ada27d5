// The state tables a facility or target hands to the access search, and its relative
// azimuth-elevation-range to another object.
#include <cstring>
#include <iterator>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsQuat.h"
#include "astro/bodies/QoAsTfmMtx.h"
#include "astro/geometry/QoAsPosVel.h"
#include "astro/geometry/QoAsRelAER.h"
#include "core/QoMMem.h"
#include "objects/access/QoIvState.h"
#include "objects/places/QoFac.h"
#include "time/QoUtInterval.h"

namespace {

// Hands out a site as a table with a single position, which CalcAccessAERRate below treats as
// constant rather than interpolating. The position is a copy owned by the table, unlike the
// centroid an area target lends.
QoWord DynStateData(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!fa) return err = QO_FA_ERR_NULL, 0;
  auto* req = reinterpret_cast<const QoTIvDynStateReq*>(arg);
  auto* t = static_cast<QoTIvDynStateData*>(QoMMemAlloc(1, sizeof(QoTIvDynStateData), err));
  if (!t) return 0;
  t->positions = static_cast<double*>(QoMMemAlloc(3, sizeof(double), err));
  // The table owns nothing yet, so freeing the bare block is enough.
  if (!t->positions) {
    QoErr e;
    QoMMemFree(t, e);
    return 0;
  }
  t->ownsPositions = 1;
  if (fa->maskMode != QO_FA_MASK_NONE) {
    // The mask was made for the raised site; access sees the same point.
    double lla[3] = {fa->latitude, fa->longitude, fa->altitude + fa->heightAdjust};
    QoAsCb1PtLLAToCart(fa->centralBody, lla, nullptr, t->positions, nullptr, err);
  } else {
    std::memcpy(t->positions, fa->fixedPos, sizeof fa->fixedPos);
  }
  t->centralBody = fa->centralBody;
  t->posCount = 1;
  t->frame = 0;
  if (req && (req->flags & QO_IV_STATE_ATT)) {
    QoErr e = 0;
    t->attTimes = static_cast<double*>(QoMMemAlloc(1, sizeof(double), e));
    t->attitudes = static_cast<double*>(QoMMemAlloc(4, sizeof(double), e));
    t->angVels = static_cast<double*>(QoMMemAlloc(3, sizeof(double), e));
    // Set before the error check, so that freeing the table also releases whichever arrays were
    // obtained.
    t->ownsAttTimes = t->ownsAttitudes = t->ownsAngVels = 1;
    if (e) {
      QoIvStateDataFree(t, e);
      return err = QO_ERR_NO_MEMORY, 0;
    }
    QoTAsQuat q;
    QoAsMtxToQuat(fa->localFrame, &q, e);
    std::memcpy(t->attitudes, &q, sizeof q);
    t->hasAttitude = 1;
    t->attCount = 1;
  }
  return reinterpret_cast<QoWord>(t);
}

using AerArg = QoTIvAERRequest;

// Has two ways to answer. A single instant with ready tables is written to the caller's point and
// the return value is 0; otherwise the intervals are sampled and a list of records comes back.
QoWord CalcAccessAERData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  auto* a = reinterpret_cast<const AerArg*>(arg);
  if (!fa || !a || !a->other || !a->intervals || !a->step) return err = QO_FA_ERR_NULL, 0;
  QoTIvAERPoint* pt = a->point;
  // The short way needs both state tables from the caller and exactly one interval whose start
  // equals its stop. Whatever does not fit falls through to the sampling below.
  if (pt && pt->own && pt->other && a->intervals->count == 1) {
    // one instant on the caller's tables: nothing is allocated
    const auto* iv = static_cast<const QoTUtInterval*>(a->intervals->entries[0]);
    if (iv->start == iv->stop) {
      QoTIvStateCache c1{}, c2{};
      QoIvRelativeStateTol(iv->start, pt->own, pt->other, 1, &c1, &c2, 1e-9, err);
      if (err) return 0;
      double pos[3], lla[3], topo[9];
      // relPosition starts at the site, so adding the site's fixed position gives the other
      // object's place from the body's centre.
      for (int k = 0; k < 3; ++k) pos[k] = c1.relPosition[k] + fa->fixedPos[k];
      QoErr e = 0;
      QoAsCb1PtCartToLLA(fa->centralBody, fa->fixedPos, nullptr, lla, nullptr, e);
      QoAsCbLclTopoMtx(fa->centralBody, lla[0], lla[1], topo, e);
      QoAsAzElRange(fa->fixedPos, topo, pos, pt->aer, err);
      // The return value is 0 on success and on failure, so the caller has to look at answered to
      // know whether aer was filled.
      pt->answered = err ? 0 : 1;
      return 0;
    }
  }
  QoTIvDynStateData *own, *them;
  if (!QoIvPairStateData(path, a->other, a->intervals, &own, &them, err)) return 0;
  QoTIvStateCache c1, c2;
  QoErr e = 0;
  // Cleared once and then carried through the samples of all intervals, so both caches must go
  // with the same pair of tables throughout.
  QoIvStateCacheClear(&c1, e);
  QoIvStateCacheClear(&c2, e);
  QoTList* result = nullptr;
  QoUtListIterate(a->intervals, e);
  while (auto* iv = static_cast<QoTUtInterval*>(QoUtListNextEntry(a->intervals, e))) {
    int32_t n = 0;
    double* times = QoUtIntervalSampleTimes(iv, *a->step, &n, err);
    if (!times || err) break;
    auto* pos = static_cast<double*>(QoMMemAlloc(3 * static_cast<size_t>(n), sizeof(double), err));
    bool ok = pos != nullptr;
    for (int32_t i = 0; ok && i < n; ++i) {
      QoIvRelativeStateTol(times[i], own, them, 1, &c1, &c2, 1e-9, err);
      if (err) {
        ok = false;
        break;
      }
      // Three doubles a sample: i = 2 fills pos[6] to pos[8].
      for (int k = 0; k < 3; ++k) pos[3 * i + k] = c1.relPosition[k] + fa->fixedPos[k];
    }
    // a window sampled nowhere (a report's slice of rows leaves it out) has no record
    if (ok && n > 0) {
      QoTList* part = nullptr;
      QoAsRelAERCompute(nullptr, fa->fixedPos, nullptr, nullptr, 1, pos, times, n, &part, nullptr,
                        fa->centralBody, err);
      // The records of each interval are joined to one list. If a later interval fails, the loop
      // ends and the list built so far is returned together with err.
      result = QoAsRelAERListAppend(result, part, err);
    }
    QoErr f;
    QoMMemFree(times, f);
    QoMMemFree(pos, f);
    if (!ok) break;
  }
  QoErr f;
  QoIvStateDataFree(own, f);
  QoIvStateDataFree(them, f);
  return reinterpret_cast<QoWord>(result);
}

// Rates need velocities, so the other object's own table is converted to the site's body at each
// sample instead of using the relative state. There are three cases: a table of two or more
// positions is interpolated, a single position stands still in its own frame, and a bare direction
// is turned with the body.
QoWord CalcAccessAERRate(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  auto* a = reinterpret_cast<const AerArg*>(arg);
  if (!fa || !a || !a->other || !a->intervals || !a->step) return err = QO_FA_ERR_NULL, 0;
  QoTIvDynStateData *own, *t;
  if (!QoIvPairStateData(nullptr, a->other, a->intervals, &own, &t, err)) return 0;
  QoTList* result = nullptr;
  QoErr e = 0;
  // Serves as the velocity of the site, of a single-position object and of a direction.
  const double zero[3] = {0, 0, 0};
  QoUtListIterate(a->intervals, e);
  while (auto* iv = static_cast<QoTUtInterval*>(QoUtListNextEntry(a->intervals, e))) {
    int32_t n = 0;
    double* times = QoUtIntervalSampleTimes(iv, *a->step, &n, err);
    if (!times || err) break;
    auto* pos = static_cast<double*>(QoMMemAlloc(3 * static_cast<size_t>(n), sizeof(double), err));
    auto* vel = static_cast<double*>(QoMMemAlloc(3 * static_cast<size_t>(n), sizeof(double), err));
    bool ok = pos && vel;
    // Each interpolation returns the index to start from at the next sample; it begins again at 0
    // for every interval.
    int32_t hint = 0;
    double dirJ2000[3] = {0, 0, 0};
    for (int32_t i = 0; ok && i < n; ++i) {
      double p[3], v[3] = {0, 0, 0};
      QoErr se = 0;
      if (t->posCount >= 2) {
        hint = QoAsPosVelInterp(times[i], t->posTimes, t->positions, t->velocities, t->posCount,
                                hint, t->order, p, t->velocities ? v : nullptr, se);
        // outside the other's table the rates are clamped ones: say so, as the AER data does
        if (se) {
          err = se;
          ok = false;
          break;
        }
        QoAsConvCrdCbToCb(times[i], t->centralBody, t->frame, 0, p, v, fa->centralBody, 0, 0,
                          pos + 3 * i, vel + 3 * i, err);
      } else if (!t->directionOnly) {
        // Even a point at rest in its own frame can come out with a velocity when it belongs to
        // another body, so the conversion is made at each time.
        QoAsConvCrdCbToCb(times[i], t->centralBody, t->frame, 0, t->positions, zero,
                          fa->centralBody, 0, 0, pos + 3 * i, vel + 3 * i, err);
      } else {
        // The direction is converted once, at the interval's first sample, and reused. Only the
        // turn into the body's fixed frame is made for each time, and that is where its velocity
        // comes from.
        if (i == 0) {
          double dummy[3];
          QoAsConvCrdCbToCb(times[0], t->centralBody, t->frame, 0, t->positions, zero,
                            fa->centralBody, 1, 0, dirJ2000, dummy, err);
        }
        double fp[3], fv[3];
        QoAsCbInertialToFixed1Pt(fa->centralBody, dirJ2000, zero, times[i], fp, fv, err);
        // The point is set off from the site by the direction vector, so the site sees exactly
        // that direction. With fp = (0, 0, 1) it lies one unit from the site, and the range says
        // nothing about a real distance.
        for (int k = 0; k < 3; ++k) {
          pos[3 * i + k] = fa->fixedPos[k] + fp[k];
          vel[3 * i + k] = fv[k];
        }
      }
      if (err) ok = false;
    }
    if (ok && n > 0) {
      QoTList* part = nullptr;
      QoAsRelAERRate(nullptr, fa->fixedPos, zero, nullptr, 1, pos, vel, times, n, &part, nullptr,
                     err);
      result = QoAsRelAERListAppend(result, part, err);
    }
    QoErr f;
    QoMMemFree(times, f);
    QoMMemFree(pos, f);
    QoMMemFree(vel, f);
    if (!ok) break;
  }
  QoErr f;
  QoIvStateDataFree(t, f);
  return reinterpret_cast<QoWord>(result);
}

// Other objects reach these handlers by name: AtToSnAccessInit is absent here, while the two
// azimuth-elevation-range messages have no entry in the area target's table.
constexpr QoTMethod kAccessMethods[] = {
    {"DynStateData", DynStateData, 0},
    {"InviewAnimateGfx", QoFaInviewAnimateGfx, 0},
    {"InviewGfx", QoFaInviewGfx, 0},
    {"CalcAccessAERData", CalcAccessAERData, 0},
    {"CalcAccessAERRate", CalcAccessAERRate, 0},
};

}  // namespace

const QoTMethod* QoFaAccessMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kAccessMethods));
  return kAccessMethods;
}

// LLA and LLR Grazing Point: the point of the line of sight closest to the central body,
// sampled over each access window, for pairs the grazing-altitude constraint applies to.
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsSpherical.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIv.h"
#include "objects/access/QoIvRpt.h"
#include "objects/access/QoIvRptUtil.h"
#include "reports/QoRpDataBuild.h"
#include "time/QoUtInterval.h"

using namespace qoivrpt;

namespace {

// Samples, over each access window, the point where the line of sight between the two objects
// comes closest to the central body, and reports it as latitude and longitude with either altitude
// or radius. A flag picks the last coordinate, and with it the column table and the conversion.
// Each sample runs from the relative state through the body-fixed grazing point to the reported
// coordinates, with two state caches passed from sample to sample. When a sample fails, its window
// keeps the rows before it and the next window is still tried.
constexpr Def kLla[] = {
    {"Time", nullptr, 1, 7, QO_RP_REAL, kDate, 16},
    {"Latitude", nullptr, 0, 7, QO_RP_REAL, kAngle, 16},
    {"Longitude", nullptr, 0, 7, QO_RP_REAL, kAngle, 16},
    {"Altitude", nullptr, 0, 7, QO_RP_REAL, kDist, 16},
};
constexpr Def kLlr[] = {
    {"Time", nullptr, 1, 7, QO_RP_REAL, kDate, 16},
    {"Latitude", nullptr, 0, 7, QO_RP_REAL, kAngle, 16},
    {"Longitude", nullptr, 0, 7, QO_RP_REAL, kAngle, 16},
    {"Radius", nullptr, 0, 7, QO_RP_REAL, kDist, 16},
};

// Scans the constraint types the from object offers against the to object. Only the list is
// deleted, since its entries are not the caller's.
bool Grazing(const std::string& from, const std::string& to) {
  QoErr e = 0;
  auto* l = reinterpret_cast<QoTList*>(ExecFirst(from.c_str(), QO_LOCAL, "GetAvailConstraints",
                                                 reinterpret_cast<QoWord>(to.c_str()), e));
  bool found = false;
  for (int32_t i = 0; l && i < l->count; ++i)
    if (Is(static_cast<const QoTIvConstraintType*>(l->entries[i])->name, "GrazingAlt"))
      found = true;
  if (l) QoUtListDeleteShallow(l, e);
  return found;
}

// The grazing point at t (body-fixed), or false when the states or the body fail.
bool Point(double t, const QoTIvDynStateData* ft, const QoTIvDynStateData* tt, QoTIvStateCache& c1,
           QoTIvStateCache& c2, double* out, QoErr& err) {
  // Leaves the observer's position, the relative position, the frame and the central body in c1;
  // c2 is read only for whether the far end is a mere direction.
  QoIvRelativeStateTol(t, ft, tt, 1, &c1, &c2, kLightTimeTol, err);
  QoTAsCentBody* cb = c1.centralBody;
  if (err || !cb) return false;
  double p1[3], p2[3];
  // Distance of the observer from the body's centre, used to scale a direction-only end. With the
  // observer at (7000000, 0, 0) m and the direction (0, 1, 0), the far point becomes (7000000,
  // 70000000, 0).
  const double r = std::sqrt(c1.position[0] * c1.position[0] + c1.position[1] * c1.position[1] +
                             c1.position[2] * c1.position[2]);
  for (int k = 0; k < 3; ++k) {
    p1[k] = c1.position[k];
    // A direction-only end: a point far out along the line of sight.
    p2[k] = p1[k] + (c2.directionOnly ? c1.relPosition[k] * 10.0 * r : c1.relPosition[k]);
  }
  // The grazing search takes body-fixed points, so an inertial pair is turned first. Both ends use
  // the same time t, which keeps the line between them straight in the fixed frame.
  if (c1.frame == 1) {
    double f1[3], f2[3];
    QoAsCbInertialToFixed1Pt(cb, p1, nullptr, t, f1, nullptr, err);
    if (!err) QoAsCbInertialToFixed1Pt(cb, p2, nullptr, t, f2, nullptr, err);
    if (err) return false;
    for (int k = 0; k < 3; ++k) p1[k] = f1[k], p2[k] = f2[k];
  }
  int32_t flag = 0;
  QoAsCbGrazeAlt(cb, p1, p2, out, &flag, err);
  if (err) return false;
  // The line of sight rises away from the body at the observer: the observer is the point.
  if (flag == 0)
    for (int k = 0; k < 3; ++k) out[k] = p1[k];
  return true;
}

}  // namespace

// A nonzero radius selects the spherical form, zero the altitude form.
QoWord QoIvGrazingPointData(int32_t radius, const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* rq = reinterpret_cast<const QoTRpDataRequest*>(arg);
  const Pair pair = ResolvePair(reinterpret_cast<const QoTIvAccess*>(data), nullptr);
  if (!rq || !pair.ok) return 0;
  // Tested before the description branch, so a pair without the grazing constraint gets neither
  // columns nor data, just this error.
  if (!Grazing(pair.from, pair.to)) return err = QO_IV_ERR_NO_GRAZING, 0;
  if (!rq->wantData)
    return radius ? Describe(kLlr, std::size(kLlr), {}, err)
                  : Describe(kLla, std::size(kLla), {}, err);
  QoTList* times = AccessTimes(path, QO_UPLOCAL);
  if (!times || !rq->intervals || !rq->elements || !rq->step)
    return Message("No Access Found", err);
  QoErr e = 0;
  QoTList* windows = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
  QoUtIntervalListIntersectEach(rq->intervals, times, windows, e);
  if (!windows || windows->count == 0) {
    DeleteList(windows);
    return Message("No Access Found", err);
  }
  QoTIvDynStateData *ft = nullptr, *tt = nullptr;
  // Positions are all that is requested, as the geometry here uses no velocity. If either table
  // stays null, the windows below get columns of zero rows.
  QoIvGetDynStateData(pair.from.c_str(), pair.to.c_str(), windows, &ft, &tt, QO_IV_STATE_POS, e);
  QoTIvStateCache c1, c2;
  // Both caches must be cleared before they are handed to the carried caches below.
  QoIvStateCacheClear(&c1, e);
  QoIvStateCacheClear(&c2, e);
  // each sample's light-time search starts from the sample before's, in a slice as in the whole
  const CarriedCaches carried(
      Format("GrazingPoint %d\n%s\n%s", radius, path, rq->group ? rq->group : ""), &c1, &c2);
  QoTRpDataBuilder d(err);
  // Lives across all windows, so several failing windows still post a single message; err keeps
  // the latest failure.
  bool posted = false;
  for (int32_t w = 0; w < windows->count; ++w) {
    auto* iv = static_cast<QoTUtInterval*>(windows->entries[w]);
    QoTList* rows = d.Piece(iv->start, iv->stop);
    if (!rows) break;
    int32_t n = 0;
    QoErr se = 0;
    double* t = QoUtIntervalSampleTimes(iv, *rq->step, &n, se);
    std::vector<double> coords;
    // Counts complete rows and sizes the columns. If 11 times are sampled and index 4 fails, good
    // stays 4, coords holds 12 values and the rows cover t[0] to t[3].
    int32_t good = 0;
    for (; t && ft && tt && good < n; ++good) {
      double g[3], c[3];
      // Point can fail with this still zero, when the state has no central body; the missing-state
      // error is then reported in its place.
      QoErr pe = 0;
      if (!Point(t[good], ft, tt, c1, c2, g, pe)) {
        // Rows end where the geometry failed; the reader is told once.
        err = pe ? pe : QO_IV_ERR_NO_STATE_DATA;
        if (!posted) {
          posted = true;
          QoUtErrorPost(err, __FILE__, __LINE__, pair.from.c_str(),
                        "grazing point rows end where the states or the conversion failed");
        }
        break;
      }
      // Both conversions write latitude, longitude and then the height or radius into c, so the
      // column code below can read either by the same index.
      QoErr ce = 0;
      if (radius)
        QoAsCartToSpherical(g, nullptr, c, nullptr, ce);
      else
        QoAsCb1PtCartToLLA(c1.centralBody, g, nullptr, c, nullptr, ce);
      if (ce) {
        err = ce;
        if (!posted) {
          posted = true;
          QoUtErrorPost(err, __FILE__, __LINE__, pair.from.c_str(),
                        "grazing point rows end where the conversion failed");
        }
        break;
      }
      // Stored flat, three values per row: row 2 occupies coords[6] to coords[8]. Appending comes
      // after both failure exits, so no partial row gets in.
      coords.insert(coords.end(), c, c + 3);
    }
    for (int32_t j = 0; j < rq->elements->count; ++j) {
      auto* name = static_cast<const char*>(rq->elements->entries[j]);
      // Sized by the good rows, not by the sampled times. A name that matches none of the columns
      // is filled with 0.0.
      double* v = RealRow(rows, name, good, err);
      for (int32_t i = 0; v && i < good; ++i)
        v[i] = Is(name, "Time")                             ? t[i]
               : Is(name, "Latitude")                       ? coords[3 * i]
               : Is(name, "Longitude")                      ? coords[3 * i + 1]
               : (Is(name, radius ? "Radius" : "Altitude")) ? coords[3 * i + 2]
                                                            : 0.0;
    }
    QoMMemFree(t, se);
  }
  if (ft) QoIvStateDataFree(ft, e);
  if (tt) QoIvStateDataFree(tt, e);
  DeleteList(windows);
  // The text stands in when the builder has nothing to hand over.
  const QoWord answer = d.Done();
  return answer ? answer : Message("No Access Found", err);
}

QoWord QoIvLLAGrazingPoint(const char* p, QoWord d, QoWord a, QoErr& e) {
  return QoIvGrazingPointData(0, p, d, a, e);
}
QoWord QoIvLLRGrazingPoint(const char* p, QoWord d, QoWord a, QoErr& e) {
  return QoIvGrazingPointData(1, p, d, a, e);
}

// The swath of a vehicle: the edge points on both sides of the ground track where the
// criterion (elevation, half angle from nadir, ground distance) is met, drawn as two edge
// lines, or filled with a cross line at every point, over the display intervals.
#include <cmath>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/geometry/QoAsEclipse.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxSeg.h"
#include "objects/vehicles/graphics/QoVeGfx.h"

namespace {

// Turns pieces of a vehicle's ephemeris into swath lines. The vehicle-level function decides
// whether a swath is shown, picks the intervals, opens the segment and cuts a piece for each
// interval; the lower function computes the two edges of a piece and adds them to the open
// segment. It opens no segment itself, so its caller must do so first. The message function only
// unpacks the vehicle and forwards to the draw.
constexpr const char* kSrc = "QoVeGfxOps";

}  // namespace

void QoVeDrawSwath(QoTAsCentBody* cb, const double* pos, const double* vel, int32_t count,
                   double value, int32_t type, int32_t rep, QoErr& err) {
  err = 0;
  if (!cb || !pos || !vel) {
    QoErr e = 0;
    QoUtErrorPost(QO_VE_ERR_NULL, kSrc, __LINE__, 0, e);
    err = QO_VE_ERR_NULL;
    return;
  }
  if (count <= 0) return;
  const int32_t kind = QoGxMapGetProjectionKind();
  // Flat x, y, z triples: point i starts at element 3 * i.
  std::vector<double> left(3 * count), right(3 * count);
  QoErr e = 0;
  for (int32_t i = 0; i < count; ++i)
    QoAsSwathEdgePoints(cb, pos + 3 * i, vel + 3 * i, value, 0.0, type, &left[3 * i], &right[3 * i],
                        e);
  double* lLla = nullptr;
  double* rLla = nullptr;
  double* cLla = nullptr;
  // Projection kind 1 draws from the Cartesian points alone, so the converted arrays stay null.
  // The centre line is converted only for a filled swath, whose cross lines need it.
  if (kind != 1) {
    QoAsCbCartToLLA(cb, left.data(), nullptr, count, 1, &lLla, nullptr, e);
    QoAsCbCartToLLA(cb, right.data(), nullptr, count, 1, &rLla, nullptr, e);
    if (rep == QO_VE_FILLEDSWATH) QoAsCbCartToLLA(cb, pos, nullptr, count, 1, &cLla, nullptr, e);
  }
  if (rep == QO_VE_FILLEDSWATH) {
    for (int32_t i = 0; i < count; ++i) {
      double fixed[9], lla[9];
      for (int32_t k = 0; k < 3; ++k) {
        // Each cross line is a path of three points, left edge, vehicle position, right edge,
        // packed at offsets 0, 3 and 6.
        fixed[k] = left[3 * i + k], fixed[3 + k] = pos[3 * i + k], fixed[6 + k] = right[3 * i + k];
        if (kind != 1)
          lla[k] = lLla[3 * i + k], lla[3 + k] = cLla[3 * i + k], lla[6 + k] = rLla[3 * i + k];
      }
      QoVeGfxAddPath(kind != 1 ? lla : nullptr, fixed, 3, kind);
    }
  }
  QoVeGfxAddPath(lLla, left.data(), count, kind);
  QoVeGfxAddPath(rLla, right.data(), count, kind);
  QoMMemFree(lLla, e);
  QoMMemFree(rLla, e);
  QoMMemFree(cLla, e);
}

void QoVeSwathDraw(QoTVehicle* veh, QoErr& err) {
  err = 0;
  QoTVeGfx* g = QoVeGfxOf(veh);
  if (!g) return;
  QoTVeEphem& eph = veh->path.ephem;
  if (eph.count <= 0 || !eph.positions || !eph.velocities) return;
  QoTVeGfxSeg& seg = g->seg[QO_VE_SEG_SWATH];
  const QoTVeSwath& sw = veh->swath;
  if (sw.representation == QO_VE_NOSWATH || !g->swathShown ||
      veh->path.kind == QO_VE_PATH_LONGTERM) {
    // Hiding the swath has to remove an earlier drawing; the drawn flag avoids clearing an empty
    // segment.
    if (seg.drawn) QoGxSegClear(seg.id);
    seg.drawn = 0;
    return;
  }
  QoErr e = 0;
  QoTList* own = nullptr;
  QoTList* list = eph.displayIntervals;
  // With no display intervals the swath covers the whole ephemeris, through a temporary list of
  // one interval from the first sample to the last.
  if (!list || QoUtListNumEntries(list, e) == 0) {
    own = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
    if (auto* iv = QoMMemNew<QoTUtInterval>(e)) {
      iv->start = eph.times[0], iv->stop = eph.times[eph.count - 1];
      QoUtListAddEntry(iv, own, e);
    }
    list = own;
  }
  if (seg.drawn) QoGxSegClear(seg.id);
  QoGxSetSegSharedMode(1);
  QoGxSegOpen(seg.id);
  QoGxSetLineColor(veh->attr.SwathColor);
  QoGxSetLineStyle(veh->attr.LineStyle);
  // The value's unit depends on the type: an angle in radians for the first two, a ground distance
  // otherwise.
  const double value = sw.type == QO_VE_SWATH_ELEV        ? sw.elevAngle
                       : sw.type == QO_VE_SWATH_HALFANGLE ? sw.halfAngle
                                                          : sw.distance;
  std::vector<double> p, v;
  const int32_t n = QoUtListNumEntries(list, e);
  for (int32_t k = 1; k <= n; ++k) {
    auto* iv = static_cast<const QoTUtInterval*>(QoUtListGetNthEntry(k, list, e));
    // An interval from the last sample on draws nothing.
    if (!iv || iv->start >= eph.times[eph.count - 1]) continue;
    // The piece ends at the interval's start and stop, interpolated as the ground track's.
    if (!QoVeGfxPiece(eph.times, eph.positions, eph.velocities, eph.count, iv->start, iv->stop, p,
                      &v))
      continue;
    const int32_t m = static_cast<int32_t>(p.size() / 3);
    // A failure in one piece stays local, so the remaining intervals are still drawn.
    QoErr de = 0;
    QoVeDrawSwath(eph.cb, p.data(), v.data(), m, value, sw.type, sw.representation, de);
    // Overwritten for each piece, so it ends as the point count of the last one drawn.
    veh->swath.pointCount = m;
  }
  QoGxSegClose(seg.id);
  QoGxSetSegSharedMode(0);
  seg.drawn = 1;
  // Only the temporary list is deleted; the display intervals belong to the ephemeris.
  if (own) QoUtListDelete(own, e);
}

// Hands its data word back unchanged, whether or not a vehicle was given.
QoWord QoVeDrawSwathMsg(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (veh) QoVeSwathDraw(veh, err);
  return data;
}

// The swath points provider: the surface points bounding the vehicle's swath to its left
// and right at each report time, with the geometry that defines the swath there.
#include <cmath>
#include <iterator>

#include "astro/bodies/QoAsCBFunc.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsSpherical.h"
#include "astro/bodies/QoAsTfmMtx.h"
#include "astro/geometry/QoAsEclipse.h"
#include "math/QoUtVector.h"
#include "objects/vehicles/graphics/QoVeGfx.h"
#include "objects/vehicles/reports/QoVeRpt.h"

namespace {

using qovr::Frame;
using ElemDef = QoTRpElemDef;
constexpr double kHalfPi = 1.5707963267948966192313216916398;
enum : int32_t { kDist = 0, kTime = 2, kAngle = 3, kLat = 19, kLon = 20 };

// The row order is the slot order of v in Fill: Time is slot 0 and Fill writes slots 1 to 6, so a
// row moved here needs its v index moved too.
constexpr ElemDef kSwath[] = {
    {"Time", 1, kTime, 0},       {"Lat", 0, kLat, 0},
    {"Lon", 0, kLon, 0},         {"Rad", 0, kDist, 0},
    {"Elevation", 0, kAngle, 0}, {"Half Angle", 0, kAngle, 0, "Half_Angle"},
    {"Distance", 0, kDist, 0}};
constexpr const char* kSides[] = {"Left Swath", "Right Swath"};

struct Side {
  int32_t kind;
  double limit;
  bool left;
};

// The swath's limit value of its kind; false for a vehicle without a swath.
bool SwathOf(const QoTVehicle* veh, Side* s) {
  const QoTVeSwath& sw = veh->swath;
  s->kind = sw.type;
  // When the type matches none of the three kinds, limit stays unset and the caller must not use
  // the Side.
  if (sw.type == QO_VE_SWATH_ELEV)
    s->limit = sw.elevAngle;
  else if (sw.type == QO_VE_SWATH_HALFANGLE)
    s->limit = sw.halfAngle;
  else if (sw.type == QO_VE_SWATH_DISTANCE)
    s->limit = sw.distance;
  else
    return false;
  return true;
}

// Answers false at the first failed step, by which time v may be partly written.
bool Fill(const Frame& f, double t, double* v, void* user) {
  const auto* side = static_cast<const Side*>(user);
  double r[3], w[3];
  if (!qovr::State(f.veh, t, r, w)) return false;
  double left[3], right[3];
  QoErr e = 0;
  // Both edges come from one call and side->left picks one, while side->kind tells how the limit
  // is to be read.
  QoAsSwathEdgePoints(f.cb, r, w, side->limit, 0.0, side->kind, left, right, e);
  if (e) return false;
  const double* p = side->left ? left : right;
  double sph[3];
  QoAsCartToSpherical(p, nullptr, sph, nullptr, e);
  if (e) return false;
  v[1] = sph[0], v[2] = sph[1], v[3] = sph[2];
  double lla[3];
  QoAsCb1PtCartToLLA(f.cb, r, nullptr, lla, nullptr, e);
  if (e) return false;
  double rp[3];
  QoUtVecSub(r, p, rp, e);
  if (std::sqrt(rp[0] * rp[0] + rp[1] * rp[1] + rp[2] * rp[2]) < 1e-9) {
    // a vehicle on the surface is its own swath point: straight overhead, no angle off nadir
    v[4] = kHalfPi;
    v[5] = 0.0;
  } else {
    // The two normals belong to different places and different latitudes: the first is taken at
    // the swath point from its spherical angles, the second under the vehicle from its LLA angles.
    // Swapping the C and D calls would feed each the wrong latitude.
    double up[3], down[3];
    SurfaceNormalC(f.cb, sph[0], sph[1], up, e);
    if (e) return false;
    v[4] = QoAsElevationAngle(r, p, up, e);
    if (e) return false;
    SurfaceNormalD(f.cb, lla[0], lla[1], down, e);
    if (e) return false;
    v[5] = QoUtVecAngle(down, rp, e);
    if (e) return false;
  }
  // The vehicle's ground point, at altitude 0, goes through LLR so that both ends of the distance
  // below have spherical latitudes like sph.
  const double sub[3] = {lla[0], lla[1], 0.0};
  double llr[3];
  QoAsCb1PtLLAToLLR(f.cb, sub, nullptr, llr, nullptr, e);
  if (e) return false;
  v[6] = QoAsCbDistanceCentric(f.cb, llr[0], llr[1], sph[0], sph[1], e);
  if (e) return false;
  // Slot 0 is left out of the test because this function doesn't set it.
  for (int k = 1; k <= 6; ++k)
    if (!std::isfinite(v[k])) return false;
  return true;
}

QoWord SwathPoints(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  if (!rq->wantData)
    return reinterpret_cast<QoWord>(
        qorp::Describe(kSwath, std::size(kSwath), kSides, std::size(kSides), err));
  // From here on a request that can't be served answers 0 with err still 0.
  Frame f;
  if (!qovr::OpenPath("SwathPoints", path, data, arg, f)) return 0;
  if (f.veh->path.kind == QO_VE_PATH_LONGTERM) return 0;
  // This lives on the stack and reaches Fill as its user pointer.
  Side side{};
  if (!SwathOf(f.veh, &side)) return 0;
  // a group that chooses no side has no points
  if (qorp::Is(rq->group, kSides[0]))
    side.left = true;
  else if (!qorp::Is(rq->group, kSides[1]))
    return 0;
  return qovr::SampledOverSpan(f, kSwath, std::size(kSwath), Fill, &side, nullptr, err);
}

}  // namespace

const QoTMethod* QoVeRptSwathMethods(int32_t* count);
const QoTMethod* QoVeRptSwathMethods(int32_t* count) {
  static const QoTMethod m[] = {{"SwathPoints", SwathPoints, 0}};
  if (count) *count = static_cast<int32_t>(std::size(m));
  return m;
}

// Whether any part of an area target lies inside a sensor's pattern: its boundary points
// seen inside the pattern, or the pattern's rays meeting the ground inside the area.
#include <cmath>
#include <cstring>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "math/QoUtPolygon.h"
#include "math/QoUtVector.h"
#include "objects/access/QoIvState.h"
#include "objects/sensors/QoSnAccess.h"
#include "objects/sensors/QoSnShapes.h"

namespace {

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Norm(const double* a) { return std::sqrt(Dot(a, a)); }

// B^T v: sensor axes back to the fixed frame.
void ToFixed(const double* b, const double* v, double* out) {
  // The rows of b are the sensor axes in the fixed frame, so summing down its columns multiplies
  // by the transpose, which undoes the rotation without an inverse.
  for (int i = 0; i < 3; ++i) out[i] = b[i] * v[0] + b[3 + i] * v[1] + b[6 + i] * v[2];
}

// Bundles what one evaluation shares between PointSeen and RaySeen. It borrows every pointer and
// must not outlive the QoSnAtFovValue call that fills it.
struct Scene {
  const QoTSnAtFovData* d;
  const double* b;       // fixed frame to sensor axes
  const double* sensor;  // sensor position
  const double* area;    // area centroid, in the sensor's frame
  QoTAsCentBody* cb;
  bool rayHit = false;
};

// A boundary point facing the sensor, high enough above its horizon and inside the pattern.
bool PointSeen(const Scene& s, int32_t k) {
  const QoTAtBoundaryView* v = s.d->area.boundary;
  if (!v || !v->points || !s.d->area.normals || k >= v->count) return false;
  const double* p = v->points + 3 * k;
  const double* n = s.d->area.normals + 3 * k;
  const double e[3] = {p[0] - s.sensor[0], p[1] - s.sensor[1], p[2] - s.sensor[2]};
  const double len = Norm(e);
  // With an outward unit normal, en is negative when the point faces the sensor, and -en/len is
  // the sine of the sensor's elevation seen from there. For a minimum of 30 degrees (sine 0.5),
  // len 1000 and en -400 give 0.4, so the point is refused.
  const double en = Dot(e, n);
  if (!(en < 0.0) || !(len > 0.0)) return false;
  if (-en / len < s.d->sinMinElevation) return false;
  return QoSnFovOfDirection(&s.d->fov, s.b, e, len) > 0.0;
}

// Ray k of the pattern's first outline meeting the body inside the area.
bool RaySeen(Scene& s, int32_t k) {
  const QoTList* l = s.d->outlines;
  if (!l || l->count < 1 || !s.cb) return false;
  const auto* o = static_cast<const QoTSnOutline*>(l->entries[0]);
  if (!o || !o->points || k >= o->count) return false;
  const QoTSnOutlinePt& pt = o->points[k];
  // the sensor frame of a left-handed parent is mirrored in y, as the field-of-view test has it
  const double ySign = s.d->fov.handedness == 0 ? -1.0 : 1.0;
  const double dir[3] = {pt.cosClock * pt.sinCone, ySign * pt.sinClock * pt.sinCone, pt.cosCone};
  double r[3];
  ToFixed(s.b, dir, r);
  double h[3];
  QoErr e = 0;
  if (!QoAsCbIntersect(s.cb, s.sensor, r, h, nullptr, nullptr, nullptr, e) || e) return false;
  // Set before the area tests, so a ray that meets the ground outside the area still counts.
  // QoSnAtFovValue relies on this to tell a body wholly inside the pattern from one crossed by its
  // edge.
  s.rayHit = true;
  const double c = s.d->centroidDist, hn = Norm(h);
  if (!(c > 0.0) || !(hn > 0.0)) return false;
  const double cosA = Dot(h, s.area) / (hn * c);
  // A cheap refusal: a hit further from the centroid, as an angle at the body's centre, than the
  // area's furthest reach cannot be inside, so the contour test is skipped.
  if (cosA < s.d->area.cosMaxAngle) return false;
  const double a = QoUtSafeAcos(cosA, e);
  const double diff[3] = {h[0] - s.area[0], h[1] - s.area[1], h[2] - s.area[2]};
  const double* m = s.d->area.matrix;
  const double lx = m[0] * diff[0] + m[1] * diff[1] + m[2] * diff[2];
  const double ly = m[3] * diff[0] + m[4] * diff[1] + m[5] * diff[2];
  const double q = std::sqrt(lx * lx + ly * ly);
  // At the centroid itself the azimuth is undefined and the division would be by zero. The angle a
  // is then nearly zero too, so a fixed direction gives practically the same contour point.
  const double cx = q < 1.0e-8 ? 1.0 : lx / q, sy = q < 1.0e-8 ? 0.0 : ly / q;
  // the contour holds each boundary point at (angle sin azimuth, angle cos azimuth)
  const double uv[2] = {a * sy, a * cx};
  if (!s.d->area.contour || !QoUtPolygonContains(s.d->area.contour, uv)) return false;
  // The elevation here is measured against the hit's direction from the body's centre, whereas
  // PointSeen uses the boundary normals. The ray runs towards the ground, hence the minus sign.
  if (s.d->sinMinElevation == 0.0) return true;
  const double rn = Norm(r);
  return rn > 0.0 && -Dot(r, h) / (rn * hn) >= s.d->sinMinElevation;
}

// Counts the first outline only, the same one RaySeen takes its rays from, so the loop bound and
// the index agree.
int32_t OutlineCount(const QoTList* l) {
  if (!l || l->count < 1) return 0;
  const auto* o = static_cast<const QoTSnOutline*>(l->entries[0]);
  return o ? o->count : 0;
}

}  // namespace

// Runs as the last step of QoSnAtFovPrepare, through the access table. A half angle that cannot be
// fetched becomes 0, which makes the cone test treat the pattern as the bare boresight.
QoWord QoSnToAtAccessInit(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* d = reinterpret_cast<QoTSnAtFovData*>(arg);
  if (!path || !d) return err = QO_SN_ERR_NULL, 0;
  QoErr e = 0;
  d->outlines = reinterpret_cast<QoTList*>(ExecFirst(path, QO_LOCAL, "GetPatternList", 0, e));
  e = 0;
  const auto* h = reinterpret_cast<const double*>(ExecFirst(path, QO_LOCAL, "GetHalfAngle", 0, e));
  d->halfAngle = !e && h ? *h : 0.0;
  d->cosHalfAngle = std::cos(d->halfAngle);
  return arg;
}

void* QoSnAtFovPrepare(QoWord ownData, QoWord otherData, QoErr& err) {
  err = 0;
  QoErr e = 0;
  char* area = QoUtGetInstPath(otherData, e);
  if (!area) {
    err = QO_SN_ERR_NULL;
    return nullptr;
  }
  auto* d = QoMMemNew<QoTSnAtFovData>(err);
  char* own = d ? QoUtGetInstPath(ownData, e) : nullptr;
  if (d && own) {
    e = 0;
    ExecFirst(own, QO_UPLOCAL, "SnFovAccessInit", reinterpret_cast<QoWord>(&d->fov), e);
    e = 0;
    ExecFirst(area, QO_UPLOCAL, "AtToSnAccessInit", reinterpret_cast<QoWord>(&d->area), e);
    e = 0;
    const auto* c = reinterpret_cast<const QoTIvObjConstraint*>(
        ExecFirst(area, QO_LOCAL, "GetConstraint", reinterpret_cast<QoWord>("ElevationAngle"), e));
    if (!e && c && c->value) {
      const auto* mm = static_cast<const QoTIvMinMax*>(c->value);
      // Kept as a sine so that each point and ray compares against it without an arcsine.
      if (mm->useMin) d->sinMinElevation = std::sin(mm->min);
    }
    e = 0;
    ExecFirst(own, QO_UPLOCAL, "SnToAtAccessInit", reinterpret_cast<QoWord>(d), e);
  } else if (d) {
    err = QO_SN_ERR_NULL;
  }
  QoMMemFree(own, e);
  QoMMemFree(area, e);
  return d;
}

void QoSnAtFovCleanup(void* prepared, QoErr& err) {
  err = 0;
  auto* d = static_cast<QoTSnAtFovData*>(prepared);
  if (!d) return;
  // The normals are freed before the block that holds their pointer. The outlines are borrowed and
  // must not be freed here.
  QoMMemFree(d->area.normals, err);
  QoMMemFree(d, err);
}

double QoSnAtFovValue(double time, QoTIvEvalArgs* a) {
  auto* d = static_cast<QoTSnAtFovData*>(a ? a->prepared : nullptr);
  if (!d || !a->own) return 0.0;
  const QoTIvStateCache& c = a->own->cache;
  // A unit quaternion sums to 1; a sum under 0.0001 means there is no usable attitude, and the
  // answer is 0.
  if (Dot(c.attitude, c.attitude) + c.attitude[3] * c.attitude[3] < 0.0001) return 0.0;
  const double area[3] = {c.position[0] + c.relPosition[0], c.position[1] + c.relPosition[1],
                          c.position[2] + c.relPosition[2]};
  // Computed at the first evaluation and reused, so the centroid must keep its place in the
  // sensor's frame. With a centroid distance of 6400 and a maximum angle of 30 degrees, the radius
  // is 3200 and the centre lies about 5543 from the body's centre.
  if (!d->circleSet) {
    d->centroidDist = Norm(area);
    d->circleRadius = std::sin(d->area.maxAngle) * d->centroidDist;
    for (int i = 0; i < 3; ++i) d->circleCentre[i] = area[i] * d->area.cosMaxAngle;
    d->circleSet = 1;
  }
  double b[9];
  QoSnBodyRotation(&c, b, time);
  const double dv[3] = {d->circleCentre[0] - c.position[0], d->circleCentre[1] - c.position[1],
                        d->circleCentre[2] - c.position[2]};
  const double D = Norm(dv);
  QoErr e = 0;
  // Skipped when the sensor is closer to the circle's centre than its radius, where the arcsine
  // below has no meaning. Otherwise, with the centre 50 degrees off the boresight and radius/D of
  // 0.5 (30 degrees), a half angle under 20 degrees ends in 0 before any point or ray is tried.
  if (d->circleRadius < D) {
    const double z[3] = {0, 0, 1};
    double bore[3];
    ToFixed(b, z, bore);
    const double cosOff = Dot(dv, bore) / D;
    // the area's cone and the pattern's cone do not meet
    if (cosOff < d->cosHalfAngle &&
        d->halfAngle < QoUtSafeAcos(cosOff, e) - QoUtSafeAsin(d->circleRadius / D, e))
      return 0.0;
  }
  Scene s{d, b, c.position, area, c.centralBody};
  const QoTIvStateCache* oc = a->other ? &a->other->cache : nullptr;
  // Boundary points can be compared with the sensor's position only in the same body and frame.
  // Otherwise the point tests are left out and the rays alone are tried.
  const bool sameBody = !oc || (oc->centralBody == c.centralBody && oc->frame == c.frame);
  const int32_t points = d->area.boundary ? d->area.boundary->count : 0;
  const int32_t rays = OutlineCount(d->outlines);
  if ((sameBody && PointSeen(s, 0)) || RaySeen(s, 0)) return 1.0;
  for (int32_t k = 1; sameBody && k < points; ++k)
    if (PointSeen(s, k)) return 1.0;
  for (int32_t k = 1; k < rays; ++k)
    if (RaySeen(s, k)) return 1.0;
  // No ray met the ground, so the pattern's edge either misses the body or surrounds it. The
  // direction to the body's centre decides which.
  if (!s.rayHit) {
    // the whole body inside the pattern
    const double centre[3] = {-c.position[0], -c.position[1], -c.position[2]};
    if (QoSnFovOfDirection(&d->fov, b, centre, Norm(centre)) > 0.0) return 1.0;
  }
  return 0.0;
}

/*
 * Traces the shadow outlines by going round the Sun's limb in equal steps. For each limb point,
 * the plane through it and the Sun-body axis gives two tangent points on the body: the one on the
 * limb point's side of the axis leads to the umbra ring, the other to the penumbra ring. Each is
 * then carried outward to the shell. The timed entry gets the Sun's position, turns it into the
 * fixed frame and hands it on to the untimed one.
 */
#include "astro/geometry/QoAsShadowBnd.h"

#include <cmath>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCbToCb.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsQuat.h"
#include "astro/geometry/QoAsGeomErrors.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtSurfGeom.h"

namespace {

void Cross(const double* a, const double* b, double* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}
double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void Unit(double* v) {
  const double n = std::sqrt(Dot(v, v));
  if (n > 0)
    for (int k = 0; k < 3; ++k) v[k] /= n;
}

// The tangent point, or where the ray from the limb point through it meets the shell
// beyond it.
void OnShell(const double* limb, const double* tangent, double shell, double refDistance,
             double* out) {
  if (shell <= refDistance) {
    for (int k = 0; k < 3; ++k) out[k] = tangent[k];
    return;
  }
  double d[3] = {tangent[0] - limb[0], tangent[1] - limb[1], tangent[2] - limb[2]};
  double nearPt[3], farPt[3], nearT = 0, farT = 0;
  QoErr e = 0;
  QoUtSphGeomLineIntersect(tangent, d, shell, nearPt, farPt, &nearT, &farT, e);
  // The line starts at the tangent point and runs away from the limb, so a positive parameter lies
  // behind the body. The crossing on the Sun's side has a negative one and is passed over.
  const double* p = nearT > 0 ? nearPt : farPt;
  for (int k = 0; k < 3; ++k) out[k] = p[k];
}

}  // namespace

void QoAsShadowBoundary(const double* sunPos, double sunRadius, const double* centre,
                        QoTAsCentBody* cb, double shellRadius, int32_t count, double** umbra,
                        double** penumbra, int32_t* status, QoErr& err) {
  err = 0;
  if (!sunPos || !cb || !umbra || !penumbra) {
    err = QO_AS_ERR_GEOM_NULL;
    QoErr e;
    QoUtErrorPost(err, "QoAsEclipse", __LINE__, 0, e);
    return;
  }
  if (count < 2) return;
  if (!*umbra) *umbra = static_cast<double*>(QoMMemAlloc(3 * size_t(count), sizeof(double), err));
  if (!*penumbra)
    *penumbra = static_cast<double*>(QoMMemAlloc(3 * size_t(count), sizeof(double), err));
  if (err) return;
  if (status) *status = 1;
  const double c0[3] = {0, 0, 0};
  const double* c = centre ? centre : c0;
  const double d[3] = {sunPos[0] - c[0], sunPos[1] - c[1], sunPos[2] - c[2]};
  double u[3] = {d[0], d[1], d[2]};
  Unit(u);
  double p[3] = {-d[1], d[0], 0};
  // With the Sun on the z axis the first choice has no length, so a vector along y is taken
  // instead.
  if (p[0] == 0 && p[1] == 0) p[0] = 0, p[1] = -d[2], p[2] = 0;
  Unit(p);
  const double ref = cb->RefDistance;
  double r[3] = {p[0], p[1], p[2]};
  for (int32_t i = 0; i < count; ++i) {
    // Half the turn, as a quaternion needs: for a count of 4, r turns by 0, 90, 180 and 270
    // degrees, so the first point is not repeated at the end.
    const double half = i * M_PI / count;
    QoTAsQuat q = {std::sin(half) * u[0], std::sin(half) * u[1], std::sin(half) * u[2],
                   std::cos(half)};
    double m[9];
    QoErr e = 0;
    QoAsQuatToMtx(&q, m, e);
    // The matrix turns frames; its transpose turns the vector about the axis.
    for (int k = 0; k < 3; ++k) r[k] = m[k] * p[0] + m[3 + k] * p[1] + m[6 + k] * p[2];
    const double limb[3] = {d[0] + sunRadius * r[0], d[1] + sunRadius * r[1],
                            d[2] + sunRadius * r[2]};
    double n[3];
    Cross(u, r, n);
    Unit(n);
    double t1[3] = {0, 0, 0}, t2[3] = {0, 0, 0};
    QoAsCbTangent(cb, limb, n, t1, t2, e);
    if (e) err = e;
    const bool firstSameSide = Dot(r, t1) > 0;
    OnShell(limb, firstSameSide ? t1 : t2, shellRadius, ref, *umbra + 3 * i);
    OnShell(limb, firstSameSide ? t2 : t1, shellRadius, ref, *penumbra + 3 * i);
  }
  // Short of the apex an umbra point stays on its limb point's side of the axis. Beyond it the ray
  // has crossed over, and the dot product with the last r is negative.
  if (status && Dot(*umbra + 3 * (count - 1), r) < 0) *status = 3;
}

void QoAsShadowBoundaryAt(QoTAsCentBody* cb, double time, double shellRadius, int32_t count,
                          double** umbra, double** penumbra, int32_t* status, QoErr& err) {
  err = 0;
  if (!cb || !umbra || !penumbra) {
    err = QO_AS_ERR_GEOM_NULL;
    QoErr e;
    QoUtErrorPost(err, "QoAsEclipse", __LINE__, 0, e);
    return;
  }
  double s[3], sf[3];
  QoAsCbSunPos(cb, time, s, nullptr, err);
  if (err) return;
  QoAsCbInertialToFixed1Pt(cb, s, nullptr, time, sf, nullptr, err);
  if (err) return;
  QoErr e = 0;
  QoAsShadowBoundary(sf, QoAsGetSunRadius(e), nullptr, cb, shellRadius, count, umbra, penumbra,
                     status, err);
}

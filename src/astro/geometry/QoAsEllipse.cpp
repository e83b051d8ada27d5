/*
 * Traces an ellipse on a body's surface as a ring of points. The centre direction is rotated, for
 * each angle around the ellipse, by the arc that matches the ellipse's radius there, and the
 * result is scaled to the body's radius at that place. Each sample uses the radius found at the
 * previous one, so the samples must be computed in order.
 */
#include "astro/geometry/QoAsEllipse.h"

#include <cmath>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsQuat.h"
#include "astro/bodies/QoAsSpherical.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtVector.h"

namespace {
constexpr char kSource[] = "QoAsEllipse";
constexpr double kTwoPi = 6.283185307179586;

void Post(QoErr code, int line, QoErr& err) {
  err = code;
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
}
}  // namespace

void QoAsEllipseBoundary(QoTAsCentBody* cb, const double* centre, double a, double b,
                         double bearing, double step, double** ring, int32_t* count, QoErr& err) {
  err = 0;
  // The negated comparison also turns away a NaN step.
  if (!cb || !centre || !(step >= 1e-6) || !std::isfinite(step)) {
    // a tiny step would size an absurd ring
    Post(QO_AS_ERR_NULL_ARG, __LINE__, err);
    return;
  }
  if (!ring || !count) {
    Post(QO_AS_ERR_NULL_OUT, __LINE__, err);
    return;
  }
  QoErr e = 0;
  double sph[3];
  QoAsCartToSpherical(centre, nullptr, sph, nullptr, e);
  if (e || !(sph[2] > 0.0)) {
    Post(QO_AS_ERR_NULL_ARG, __LINE__, err);
    return;
  }
  const double u[3] = {centre[0] / sph[2], centre[1] / sph[2], centre[2] / sph[2]};
  double R = QoAsCbRadiusCentric(cb, sph[0], sph[1], e);
  double east[3] = {-centre[1], centre[0], 0.0};
  if (std::hypot(east[0], east[1]) <= 1e-12 * sph[2]) {
    // on the polar axis east is undefined: take the east of longitude 0
    east[0] = 0.0;
    east[1] = 1.0;
  }
  QoUtVecNormalize(east, e);
  double north[3];
  QoUtVecCross(u, east, north, e);

  // Rounding down gives n - 1 equal parts no finer than asked: a step of 0.1 gives 63 points
  // 0.1013 apart, the last back at the starting bearing.
  const int32_t n = static_cast<int32_t>(1.0 + kTwoPi / step);
  const double d = kTwoPi / (n - 1);
  // A buffer supplied by the caller must hold 3 * n doubles; *count is not read as its size.
  double* pts = *ring;
  if (!pts) {
    pts = static_cast<double*>(QoMMemAllocNoZero(static_cast<size_t>(n) * 3, sizeof(double), err));
    if (err) return;
  }
  double theta = 0.0;
  for (int32_t k = 0; k < n; ++k, theta += d) {
    const double st = std::sin(theta), ct = std::cos(theta);
    // Polar radius of the ellipse: a at theta = 0, b a quarter turn later.
    const double rho = a * b / std::sqrt(a * a * st * st + b * b * ct * ct);
    const double phi = theta + bearing;
    const double sp = std::sin(phi), cp = std::cos(phi);
    const double w[3] = {sp * north[0] - cp * east[0], sp * north[1] - cp * east[1],
                         sp * north[2] - cp * east[2]};
    // A quaternion takes half the rotation angle, and the full angle is arc over radius, rho / R.
    const double h = 0.5 * rho / R;
    const double sh = std::sin(h);
    const QoTAsQuat q{w[0] * sh, w[1] * sh, w[2] * sh, std::cos(h)};
    double M[9], p[3], ps[3];
    QoAsQuatToMtx(&q, M, e);
    QoUtMatVecMult(M, u, p, e);
    QoAsCartToSpherical(p, nullptr, ps, nullptr, e);
    R = QoAsCbRadiusCentric(cb, ps[0], ps[1], e);
    for (int i = 0; i < 3; ++i) pts[3 * k + i] = p[i] / ps[2] * R;
  }
  *ring = pts;
  *count = n;
}

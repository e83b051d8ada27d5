#include "astro/geometry/QoAsGreatArc.h"

#include <cmath>
#include <cstring>

#include "astro/bodies/QoAsQuat.h"
#include "astro/bodies/QoAsSpherical.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtInteg.h"
#include "math/QoUtVector.h"

namespace {

constexpr char kSource[] = "QoAsGreatArc";
// Below this an arc counts as a point.
constexpr double kTinyAngle = 1e-8;

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
}

// The sample count for an arc of the angle at the spacing: the whole steps,
// the far end, and one more for a remainder.
int64_t SampleCount(double angle, double spacing) {
  if (angle <= spacing) return 2;
  double steps = std::floor(angle / spacing);
  int64_t n = static_cast<int64_t>(steps) + 1;
  // A remainder of rounding size (1.0 at 0.1) is no remainder.
  if (angle - steps * spacing > 1e-12 * angle) ++n;
  return n;
}

bool BadSpacing(double angle, double spacing) {
  // A spacing of zero or a non-finite one would ask for endless samples.
  return !(spacing > 0.0) || !std::isfinite(spacing) || !std::isfinite(angle) ||
         angle / spacing > 1e8;
}

struct ArcLengthData {
  QoTAsCentBody* cb;
  const double* pos1;
  const double* pos2;
  double angle;
  double axis[3];
  double alt1;
  double climb;  // altitude change per radian
};

// The start turned towards the end keeps the start's distance from the centre; on a
// flattened body its latitude below then drifts from that of the ray it lies on as the
// surface falls away (23 m over 10 N to 80 N), and the arc would not reach the end. The
// distance is carried over linearly from the start's to the end's, so that the arc runs
// from the one to the other at the altitude it is given.
void ScaleToRadius(double* p, const double* pos1, const double* pos2, double fraction) {
  const double r1 = std::hypot(pos1[0], pos1[1], pos1[2]),
               r2 = std::hypot(pos2[0], pos2[1], pos2[2]);
  if (!(r1 > 0.0)) return;
  const double k = (r1 + (r2 - r1) * fraction) / r1;
  for (int i = 0; i < 3; ++i) p[i] *= k;
}

// The point the arc draws at angle s from its start: the start turned about the axis, at
// the latitude and longitude below that and the altitude of its share of the climb (as
// QoAsArcPointAtFraction places it).
void ArcPointAt(const ArcLengthData* d, double s, double* p) {
  QoErr e = 0;
  double lla[3];
  QoAsArcRotateVec(d->axis, d->pos1, s, p, e);
  ScaleToRadius(p, d->pos1, d->pos2, s / d->angle);
  QoAsCb1PtCartToLLA(d->cb, p, nullptr, lla, nullptr, e);
  lla[2] = d->alt1 + d->climb * s;
  QoAsCb1PtLLAToCart(d->cb, lla, nullptr, p, nullptr, e);
}

// The speed |dp/ds| of that point along the arc. On a sphere it is sqrt(r^2 + climb^2); on
// a flattened body the radius below the arc changes with the latitude too (some 21 km from
// the equator to a pole), which the length must count: a central difference of the drawn
// points takes every change in.
double ArcLengthIntegrand(double s, void* user) {
  auto* d = static_cast<ArcLengthData*>(user);
  constexpr double kH = 1e-5;  // rad: 64 m of arc, far above the conversions' noise
  double a[3], b[3];
  ArcPointAt(d, s - kH, a);
  ArcPointAt(d, s + kH, b);
  return std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]) / (2 * kH);
}

struct AreaData {
  QoTAsCentBody* cb;
  double lat;
  double lon1, lon2;
};

double AreaLonIntegrand(double lon, void* user) {
  auto* d = static_cast<AreaData*>(user);
  QoErr e = 0;
  double R = QoAsCbRadiusDetic(d->cb, d->lat, lon, e);
  return R * R;
}

double AreaLatIntegrand(double lat, void* user) {
  auto* d = static_cast<AreaData*>(user);
  d->lat = lat;
  QoErr e = 0;
  return std::cos(lat) * QoUtIntegGaussLegendre(AreaLonIntegrand, d->lon1, d->lon2, d, e);
}

}  // namespace

double QoAsArcAngle(const double* a, const double* b) {
  QoErr e = 0;
  double x[3];
  QoUtVecCross(a, b, x, e);
  double s = QoUtVecMag(x, e), c = QoUtVecDot(a, b, e);
  if (s == 0.0 && c == 0.0) return 0.0;
  return std::atan2(s, c);
}

void QoAsArcRotateVec(const double* axis, const double* vec, double angle, double* out,
                      QoErr& err) {
  err = 0;
  if (!axis || !vec) return void(err = QO_AS_ERR_NULL_ARG);
  if (!out) return void(err = QO_AS_ERR_NULL_OUT);
  double s = std::sin(angle / 2);
  QoTAsQuat q{axis[0] * s, axis[1] * s, axis[2] * s, std::cos(angle / 2)};
  double A[9];
  QoAsQuatToMtx(&q, A, err);
  QoUtMatTransVecMult(vec, A, out, err);
}

void QoAsArcPointAtFraction(QoTAsCentBody* cb, double fraction, int32_t computeFlag,
                            const double* lla1, const double* pos1, const double* lla2,
                            const double* pos2, double* axis, double* angle, double* llaOut,
                            double* posOut, QoErr& err) {
  err = 0;
  if (!cb || !pos1 || !pos2 || !axis || !angle) return void(err = QO_AS_ERR_NULL_ARG);
  if (computeFlag) {
    *angle = QoAsArcAngle(pos1, pos2);
    if (*angle <= kTinyAngle) {
      axis[0] = axis[1] = axis[2] = 0.0;
    } else {
      QoUtVecCross(pos1, pos2, axis, err);
      QoUtVecNormalize(axis, err);
      err = 0;
    }
  }
  double l1[3], l2[3];
  if (lla1) {
    std::memcpy(l1, lla1, sizeof l1);
  } else {
    QoAsCb1PtCartToLLA(cb, pos1, nullptr, l1, nullptr, err);
    if (err) return;
  }
  if (lla2) {
    std::memcpy(l2, lla2, sizeof l2);
  } else {
    QoAsCb1PtCartToLLA(cb, pos2, nullptr, l2, nullptr, err);
    if (err) return;
  }
  double lla[3];
  if (fraction * *angle <= kTinyAngle) {
    lla[0] = l1[0];
    lla[1] = l1[1];
  } else {
    double p[3];
    QoAsArcRotateVec(axis, pos1, fraction * *angle, p, err);
    ScaleToRadius(p, pos1, pos2, fraction);
    QoAsCb1PtCartToLLA(cb, p, nullptr, lla, nullptr, err);
    if (err) return;
  }
  lla[2] = l1[2] + (l2[2] - l1[2]) * fraction;
  if (llaOut) std::memcpy(llaOut, lla, sizeof lla);
  if (posOut) QoAsCb1PtLLAToCart(cb, lla, nullptr, posOut, nullptr, err);
}

void QoAsArcSampleLLA(QoTAsCentBody* cb, const double* lla1, const double* lla2, int32_t groundFlag,
                      double spacing, double** points, int32_t* count, int32_t capacity,
                      QoErr& err) {
  err = 0;
  if (!cb || !lla1 || !lla2) return void(err = QO_AS_ERR_NULL_ARG);
  if (!points || !count) return void(err = QO_AS_ERR_NULL_OUT);
  double l1[3] = {lla1[0], lla1[1], groundFlag ? 0.0 : lla1[2]};
  double l2[3] = {lla2[0], lla2[1], groundFlag ? 0.0 : lla2[2]};
  double p1[3], p2[3];
  QoAsCb1PtLLAToCart(cb, l1, nullptr, p1, nullptr, err);
  if (!err) QoAsCb1PtLLAToCart(cb, l2, nullptr, p2, nullptr, err);
  if (err) return;
  double axis[3], angle = 0.0;
  QoAsArcPointAtFraction(cb, 0.0, 1, l1, p1, l2, p2, axis, &angle, nullptr, nullptr, err);
  if (err) return;
  if (angle > spacing && BadSpacing(angle, spacing)) return void(err = QO_AS_ERR_NULL_ARG);
  const int64_t n = SampleCount(angle, spacing);
  if (*points && n > capacity) {
    *count = static_cast<int32_t>(n);
    return void(err = QO_AS_ERR_NULL_OUT);
  }
  if (!*points) {
    *points = static_cast<double*>(QoMMemAlloc(static_cast<size_t>(n), 3 * sizeof(double), err));
    if (err) return;
  }
  double* out = *points;
  if (n == 2) {
    std::memcpy(out, p1, sizeof p1);
    std::memcpy(out + 3, p2, sizeof p2);
  } else {
    // The ends are the given points themselves: on a non-spherical body a
    // rotated end point would miss the second one by its change of latitude.
    std::memcpy(out, p1, sizeof p1);
    std::memcpy(out + 3 * (n - 1), p2, sizeof p2);
    for (int64_t j = 1; j < n - 1; ++j) {
      double f = static_cast<double>(j) / static_cast<double>(n - 1);
      QoAsArcPointAtFraction(cb, f, 0, l1, p1, l2, p2, axis, &angle, nullptr, out + 3 * j, err);
      if (err) return;
    }
  }
  *count = static_cast<int32_t>(n);
}

void QoAsArcSample(QoTAsCentBody* cb, const double* lla1, const double* lla2, double spacing,
                   double** points, int32_t* count, int32_t capacity, QoErr& err) {
  QoAsArcSampleLLA(cb, lla1, lla2, 0, spacing, points, count, capacity, err);
}

void QoAsArcSampleCart(QoTAsCentBody* cb, const double* pos1, const double* pos2,
                       int32_t surfaceFlag, double spacing, double** points, int32_t* count,
                       QoErr& err) {
  err = 0;
  if (!cb || !pos1 || !pos2) return void(err = QO_AS_ERR_NULL_ARG);
  if (!points || !count) return void(err = QO_AS_ERR_NULL_OUT);
  double r1 = QoUtVecMag(pos1, err), r2 = QoUtVecMag(pos2, err);
  double angle = (r1 == 0.0 || r2 == 0.0) ? 0.0 : QoAsArcAngle(pos1, pos2);
  if (angle > spacing && BadSpacing(angle, spacing)) return void(err = QO_AS_ERR_NULL_ARG);
  const int64_t n = SampleCount(angle, spacing);
  double* out = static_cast<double*>(QoMMemAlloc(static_cast<size_t>(n), 3 * sizeof(double), err));
  if (err) return;
  auto endPoint = [&](const double* p, double r, double* dst) {
    double k = 1.0;
    if (surfaceFlag && r > 0.0) {
      QoErr e = 0;
      k = QoAsCbLclRadAtPos(cb, p, e) / r;
    }
    for (int i = 0; i < 3; ++i) dst[i] = p[i] * k;
  };
  endPoint(pos1, r1, out);
  endPoint(pos2, r2, out + 3 * (n - 1));
  if (n > 2) {
    double u1[3], nrm[3], w[3];
    for (int i = 0; i < 3; ++i) u1[i] = pos1[i] / r1;
    QoUtVecUnitCross(u1, pos2, nrm, err);
    QoUtVecCross(nrm, u1, w, err);
    err = 0;
    for (int64_t j = 1; j < n - 1; ++j) {
      double f = static_cast<double>(j) / static_cast<double>(n - 1);
      double a = f * angle;
      double dir[3];
      for (int i = 0; i < 3; ++i) dir[i] = std::cos(a) * u1[i] + std::sin(a) * w[i];
      double len = r1 + f * (r2 - r1);
      if (surfaceFlag) {
        QoErr e = 0;
        len = QoAsCbRadiusCentric(cb, std::asin(dir[2]), std::atan2(dir[1], dir[0]), e);
      }
      for (int i = 0; i < 3; ++i) out[3 * j + i] = len * dir[i];
    }
  }
  *points = out;
  *count = static_cast<int32_t>(n);
}

double QoAsArcLength(QoTAsCentBody* cb, const double* lla1, const double* lla2, const double* pos1,
                     const double* pos2) {
  if (!cb || !lla1 || !lla2) return 0.0;
  QoErr e = 0;
  double p1[3], p2[3];
  if (pos1) {
    std::memcpy(p1, pos1, sizeof p1);
  } else {
    QoAsCb1PtLLAToCart(cb, lla1, nullptr, p1, nullptr, e);
  }
  if (pos2) {
    std::memcpy(p2, pos2, sizeof p2);
  } else {
    QoAsCb1PtLLAToCart(cb, lla2, nullptr, p2, nullptr, e);
  }
  double angle = QoAsArcAngle(p1, p2);
  // below some 6 cm of arc the path is the straight line between the points
  if (!(angle > 1e-8)) {
    double d[3];
    QoUtVecSub(p2, p1, d, e);
    return QoUtVecMag(d, e);
  }
  ArcLengthData data{cb, p1, p2, angle, {0, 0, 0}, lla1[2], (lla2[2] - lla1[2]) / angle};
  QoUtVecUnitCross(p1, p2, data.axis, e);
  // ten-point rules on pieces of at most 0.05 rad (320 km)
  const int pieces = static_cast<int>(std::ceil(angle / 0.05));
  double len = 0.0;
  for (int k = 0; k < pieces; ++k)
    len += QoUtIntegGaussLegendre(ArcLengthIntegrand, angle * k / pieces, angle * (k + 1) / pieces,
                                  &data, e);
  return len;
}

double QoAsArcFractionOfLength(QoTAsCentBody* cb, const double* pos1, const double* pos2,
                               double fraction) {
  if (!cb || !pos1 || !pos2) return fraction;
  const double angle = QoAsArcAngle(pos1, pos2);
  if (!(angle > 1e-8) || !(fraction > 0.0 && fraction < 1.0)) return fraction;
  QoErr e = 0;
  double l1[3], l2[3];
  QoAsCb1PtCartToLLA(cb, pos1, nullptr, l1, nullptr, e);
  if (!e) QoAsCb1PtCartToLLA(cb, pos2, nullptr, l2, nullptr, e);
  if (e) return fraction;
  ArcLengthData data{cb, pos1, pos2, angle, {0, 0, 0}, l1[2], (l2[2] - l1[2]) / angle};
  QoUtVecUnitCross(pos1, pos2, data.axis, e);
  const double v0 = ArcLengthIntegrand(0.0, &data), v1 = ArcLengthIntegrand(angle, &data);
  // run(g) = v0 g + (v1 - v0) g^2 / 2 over its whole, (v0 + v1) / 2
  const double a = (v1 - v0) / 2, b = v0, c = -fraction * (v0 + v1) / 2;
  if (std::fabs(a) < 1e-12 * std::fabs(b)) return -c / b;
  const double disc = b * b - 4 * a * c;
  if (!(disc >= 0.0)) return fraction;
  const double g =
      2 * -c / (b + std::sqrt(disc));  // the root near the fraction, free of cancellation
  return g >= 0.0 && g <= 1.0 ? g : fraction;
}

double QoAsCbLclRadAtPos(QoTAsCentBody* cb, const double* pos, QoErr& err) {
  err = 0;
  if (!cb || !pos) {
    Post(err = QO_AS_ERR_NULL_ARG, __LINE__);
    return 0.0;
  }
  double sph[3];
  QoAsCartToSpherical(pos, nullptr, sph, nullptr, err);
  if (err) return 0.0;
  return QoAsCbRadiusCentric(cb, sph[0], sph[1], err);
}

double QoAsCbSurfaceArea(QoTAsCentBody* cb, double lat1, double lat2, double lon1, double lon2,
                         QoErr& err) {
  err = 0;
  if (!cb) return err = QO_AS_ERR_NULL_ARG, 0.0;
  AreaData data{cb, 0.0, lon1, lon2};
  return QoUtIntegGaussLegendre(AreaLatIntegrand, lat1, lat2, &data, err);
}

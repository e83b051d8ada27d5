/*
 * Finds where lines, and tangents from a point, meet a sphere centred at the origin, and does
 * great-circle work on latitude and longitude. The qo_surf functions hold the algebra in general
 * form: a caller checks its arguments, reduces its surface to coefficients or axis weights and
 * hands them over. The great-circle part builds a frame (unit vector, north, east) at a place,
 * turns an azimuth into a direction in that frame and steps along it. No state is kept between
 * calls.
 */
#include <algorithm>
#include <cmath>

#include "core/QoUtError.h"
#include "math/QoUtScalar.h"
#include "math/QoUtSurfGeom.h"
#include "math/QoUtVector.h"

namespace {
constexpr double kRadPerDeg = 0.017453292519943295;

void UnitVec(double lat, double lon, double* u) {
  u[0] = std::cos(lat) * std::cos(lon);
  u[1] = std::cos(lat) * std::sin(lon);
  u[2] = std::sin(lat);
}
}  // namespace

namespace qo_surf {

// With A positive, t1 is the smaller root. For the unit sphere, p = (-3,0,0) and d = (1,0,0) give
// A = 1, B = -3, C = 8, so disc = 1 and the roots are 2 and 4. A return of 0 leaves the outputs
// unwritten.
int32_t FinishIntersect(const double* p, const double* d, double A, double B, double C,
                        double scale, double* nearPt, double* farPt, double* nearT, double* farT) {
  double disc = B * B - A * C;
  if (disc < 0.0) return 0;
  double sq = std::sqrt(disc);
  double t1 = (-B - sq) * scale / A;
  double t2 = (sq - B) * scale / A;
  if (t1 < 0.0 && t2 < 0.0) return 0;
  double tn = t1, tf = t2;
  // Near means smaller in size, whatever the sign: from (0.5,0,0) inside the unit sphere along +x
  // the roots are -1.5 and 0.5, and 0.5 becomes the near one.
  if (std::fabs(t2) < std::fabs(t1)) std::swap(tn, tf);
  if (nearT) *nearT = tn;
  if (farT) *farT = tf;
  for (int i = 0; i < 3; ++i) {
    if (nearPt) nearPt[i] = p[i] + tn * d[i];
    if (farPt) farPt[i] = p[i] + tf * d[i];
  }
  return 1;
}

// A tangent point x satisfies q.x = 1 and n.x = 0. These two planes meet in a line along m = q x
// n, and putting that line into the surface equation leaves a quadratic in one coordinate.
bool Tangent(const double* p, const double* n, const double* w, bool orderByM, double* first,
             double* second) {
  double q[3] = {p[0] * w[0], p[1] * w[1], p[2] * w[2]};
  double m[3] = {q[1] * n[2] - q[2] * n[1], q[2] * n[0] - q[0] * n[2], q[0] * n[1] - q[1] * n[0]};
  // The largest component of m is the pivot, because point() divides by it to get the other two
  // coordinates.
  int k = std::fabs(m[1]) > std::fabs(m[0]) ? 1 : 0;
  if (std::fabs(m[2]) > std::fabs(m[0]) && std::fabs(m[2]) > std::fabs(m[1])) k = 2;
  int i1 = (k + 1) % 3, i2 = (k + 2) % 3;
  double A = m[0] * m[0] * w[0] + m[1] * m[1] * w[1] + m[2] * m[2] * w[2];
  double B = m[i1] * n[i2] * w[i1] - m[i2] * n[i1] * w[i2];
  double disc = B * B - (n[i1] * n[i1] * w[i2] + n[i2] * n[i2] * w[i1] - m[k] * m[k]) * A;
  // A is 0 when m is zero, as when q is parallel to n: the two planes then share no line.
  if (disc < 0.0 || A == 0.0) return false;
  auto point = [&](double xk, double* x) {
    x[k] = xk;
    x[i1] = (m[i1] * xk + n[i2]) / m[k];
    x[i2] = (xk * m[i2] - n[i1]) / m[k];
  };
  double sq = std::sqrt(disc);
  double a[3], b[3];
  point((sq - B) / A, a);
  point(-(sq + B) / A, b);
  // Puts first on the side m points to. For the unit sphere, p = (2,0,0) and n = (0,0,1) give m =
  // (0,-2,0), so (0.5,-0.866,0) comes first and (0.5,0.866,0) second.
  if (orderByM && second && a[0] * m[0] + a[1] * m[1] + a[2] * m[2] < 0.0) std::swap(a, b);
  std::copy(a, a + 3, first);
  if (second) std::copy(b, b + 3, second);
  return true;
}

bool TangentArgs(const double* p, const double* n, const double* first, bool outputFirst,
                 double pMin, bool pSquared, double nMin, const char* file, int line, QoErr& err) {
  err = 0;
  QoErr e = 0;
  if (!p || !n) {
    err = QO_ERR_NULL_ARG;
  } else if (outputFirst && !first) {
    err = QO_ERR_NULL_OUT;
  } else {
    // With pSquared, pMin is compared with the squared length, so the caller must pass a squared
    // limit.
    double pl = pSquared ? p[0] * p[0] + p[1] * p[1] + p[2] * p[2] : QoUtVecMag(p, e);
    if (pl < pMin || QoUtVecMag(n, e) < nMin) {
      err = QO_ERR_SHORT_VECTOR;
    } else if (!first) {
      err = QO_ERR_NULL_OUT;
    } else {
      return true;
    }
  }
  QoUtErrorPost(err, file, line, 0, e);
  return false;
}

}  // namespace qo_surf

int32_t QoUtSphGeomLineIntersect(const double* p, const double* d, double r, double* nearPt,
                                 double* farPt, double* nearT, double* farT, QoErr& err) {
  err = 0;
  if (!p || !d) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 0;
  }
  double A = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  if (std::sqrt(A) < 1e-9) {
    err = QO_ERR_SHORT_VECTOR;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 0;
  }
  double B = p[0] * d[0] + p[1] * d[1] + p[2] * d[2];
  double C = p[0] * p[0] + p[1] * p[1] + p[2] * p[2] - r * r;
  return qo_surf::FinishIntersect(p, d, A, B, C, 1.0, nearPt, farPt, nearT, farT);
}

void QoUtSphGeomTangent(const double* p, const double* n, double r, double* first, double* second,
                        QoErr& err) {
  if (!qo_surf::TangentArgs(p, n, first, true, 1e-9, false, 1e-9, __FILE__, __LINE__, err)) return;
  // A sphere is the case of three equal weights, 1/r^2 on each axis.
  double w = 1.0 / (r * r);
  const double ws[3] = {w, w, w};
  if (!qo_surf::Tangent(p, n, ws, true, first, second)) err = QO_ERR_DOMAIN;
}

double QoUtSphGeomLonDiff(double lon1, double lon2) {
  double deg;
  // Expects degrees within -180 to 180. With opposite signs there are two ways round, through 0
  // and through 180, and the shorter wins: 170 and -170 give min(340, 20) = 20.
  if ((lon1 >= 0.0) == (lon2 >= 0.0)) {
    deg = std::fabs(lon1 - lon2);
  } else {
    double e = lon1 >= 0.0 ? lon1 : lon2;
    double w = lon1 >= 0.0 ? lon2 : lon1;
    deg = std::min(std::fabs(w) + std::fabs(e), std::fabs(-180.0 - w) + std::fabs(180.0 - e));
  }
  return deg * kRadPerDeg;
}

double QoUtSphGeomCentralAngle(double lon1, double lat1, double lon2, double lat2) {
  double c1 = M_PI / 2 - lat1 * kRadPerDeg;
  double c2 = M_PI / 2 - lat2 * kRadPerDeg;
  QoErr e = 0;
  // Spherical law of cosines on colatitudes. Rounding may push the sum just past 1 for equal
  // places; the guarded arccosine then gives 0, and its error is dropped.
  return QoUtSafeAcos(std::cos(c1) * std::cos(c2) +
                          std::sin(c1) * std::sin(c2) * std::cos(QoUtSphGeomLonDiff(lon1, lon2)),
                      e);
}

void QoUtSphGeomOrigin(const double* start, QoTUtSphOrigin* o) {
  const double lat = start[0], lon = start[1];
  UnitVec(lat, lon, o->u);
  o->north[0] = -std::sin(lat) * std::cos(lon);
  o->north[1] = -std::sin(lat) * std::sin(lon);
  o->north[2] = std::cos(lat);
  o->east[0] = -std::sin(lon);
  o->east[1] = std::cos(lon);
  o->east[2] = 0.0;
}

// Azimuth runs from north towards east: 0 gives north, pi/2 gives east.
void QoUtSphGeomHeading(const QoTUtSphOrigin& o, double azimuth, double* dir) {
  const double c = std::cos(azimuth), s = std::sin(azimuth);
  for (int i = 0; i < 3; ++i) dir[i] = o.north[i] * c + o.east[i] * s;
}

void QoUtSphGeomDestinationAlong(const QoTUtSphOrigin& o, const double* dir, double cosDist,
                                 double sinDist, double* latOut, double* lonOut) {
  double x[3];
  for (int i = 0; i < 3; ++i) x[i] = o.u[i] * cosDist + dir[i] * sinDist;
  // At a pole the root is 0 and the quotient infinite, which the arctangent turns into plus or
  // minus pi/2.
  if (latOut) *latOut = std::atan(x[2] / std::sqrt(x[0] * x[0] + x[1] * x[1]));
  if (lonOut) *lonOut = std::atan2(x[1], x[0]);
}

void QoUtSphGeomDestination(const double* start, double azimuth, double distance, double* latOut,
                            double* lonOut) {
  if (!start) return;
  QoTUtSphOrigin o;
  QoUtSphGeomOrigin(start, &o);
  double dir[3];
  QoUtSphGeomHeading(o, azimuth, dir);
  QoUtSphGeomDestinationAlong(o, dir, std::cos(distance), std::sin(distance), latOut, lonOut);
}

double QoUtSphGeomAzimuth(const double* a, const double* b, QoErr& err) {
  err = 0;
  if (!a || !b) {
    err = QO_ERR_NULL_ARG;
    return 0.0;
  }
  if (a[0] == b[0] && a[1] == b[1]) {
    err = QO_ERR_SAME_PLACE;
    return 0.0;
  }
  double ua[3], ub[3], w[3];
  UnitVec(a[0], a[1], ua);
  UnitVec(b[0], b[1], ub);
  QoUtVecUnitCross(ua, ub, w, err);
  // The unit cross product also fails for opposite places, where no single great circle joins the
  // two.
  if (err) return 0.0;
  // Direction of travel at a is w x ua; its north and east parts give the
  // azimuth in every quadrant (the north part alone cannot tell a heading
  // south of east from one north of east).
  double t[3];
  QoErr e = 0;
  QoUtVecCross(w, ua, t, e);
  double north[3] = {-std::sin(a[0]) * std::cos(a[1]), -std::sin(a[0]) * std::sin(a[1]),
                     std::cos(a[0])};
  double east[3] = {-std::sin(a[1]), std::cos(a[1]), 0.0};
  double psi = std::atan2(QoUtVecDot(t, east, e), QoUtVecDot(t, north, e));
  if (psi < 0.0) psi += 2.0 * M_PI;
  // Adding 2 pi to a tiny negative angle can round to 2 pi itself; this keeps the result below 2
  // pi.
  if (psi >= 2.0 * M_PI) psi -= 2.0 * M_PI;
  return psi;
}

// The divisor comes first: x = 2, y = 1 gives asin(0.5). Ratios beyond 1 in size give plus or
// minus pi/2, with no error reported.
double QoUtSphGeomAsinRatio(double x, double y) {
  QoErr e = 0;
  return QoUtSafeAsin(y / x, e);
}

/*
 * Converts between Cartesian positions and planetodetic coordinates on an ellipsoid with three
 * semi-axes, and gives its radii, tangents and line intersections. The forward conversion is a
 * closed formula; the inverse iterates on that formula and falls back to a bisection for the foot
 * point. Away from the poles, rates and velocities come from central differences of these
 * conversions. The functions read the semi-axes from the body at each call, so a changed radius
 * takes effect at the next one. One table of slots and names serves both registration and binding.
 */
#include "astro/bodies/QoAsTriEllps.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "astro/bodies/QoAsCBFunc.h"
#include "astro/bodies/QoAsShapeVec.h"
#include "astro/bodies/QoAsSphere.h"
#include "astro/bodies/QoAsSpherical.h"
#include "core/QoUtError.h"
#include "math/QoUtSurfGeom.h"

namespace {

using qo_as_vec::Mag;

constexpr const char* kSource = "QoAsTriEllps";
constexpr double kTwoPi = 2 * M_PI;

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
}

// ShapeParams holds A, C, B in that order, not A, B, C; QoAsTriEllpsCreateBody and TriCbChangeRad
// write it the same way. A body without them is read as an ellipsoid of revolution with B = A.
struct Axes {
  double A, B, C;
  explicit Axes(const QoTAsCentBody* cb) {
    if (cb->HasShapeParams) {
      A = cb->ShapeParams[0];
      C = cb->ShapeParams[1];
      B = cb->ShapeParams[2];
    } else {
      A = B = cb->RefDistance;
      C = cb->MinRadius;
    }
  }
};

// Adds at most one turn, which is enough for atan2 results: -0.5 becomes about 5.78, but -7 would
// stay negative.
double Wrap2Pi(double x) {
  if (x < 0) x += kTwoPi;
  return x;
}

// The surface point whose outward normal is n is (A2 n0, B2 n1, C2 n2) * s, and the altitude is
// then added along n. The longitude is that of the normal, not of the point: with A = 3, B = 2,
// latitude 0 and longitude 45 degrees, the point is about (2.50, 1.11, 0), at 24 degrees from the
// x axis.
void LLAToPos(const Axes& ax, const double* lla, double* pos) {
  double cp = std::cos(lla[0]);
  double n[3] = {cp * std::cos(lla[1]), cp * std::sin(lla[1]), std::sin(lla[0])};
  double A2 = ax.A * ax.A, B2 = ax.B * ax.B, C2 = ax.C * ax.C;
  double s = 1 / std::sqrt(A2 * n[0] * n[0] + B2 * n[1] * n[1] + C2 * n[2] * n[2]);
  pos[0] = A2 * n[0] * s + lla[2] * n[0];
  pos[1] = B2 * n[1] * s + lla[2] * n[1];
  pos[2] = C2 * n[2] * s + lla[2] * n[2];
}

void LLAToCart(const Axes& ax, const double* lla, const double* rt, double* pos, double* vel) {
  double p[3];
  LLAToPos(ax, lla, p);
  if (pos) memcpy(pos, p, sizeof p);
  if (!vel) return;
  if (std::cos(lla[0]) > 1e-8) {
    double plus[3], minus[3], lp[3], lm[3];
    // Steps 0.001 time units to each side, so the difference spans 0.002 and is divided by it
    // through the factor 500.
    for (int i = 0; i < 3; ++i) lp[i] = lla[i] + 0.001 * rt[i], lm[i] = lla[i] - 0.001 * rt[i];
    // A step over a pole is folded back to the same normal: latitude 91 degrees becomes 89 with
    // the longitude turned by half a turn.
    for (double* l : {lp, lm}) {
      if (l[0] > M_PI / 2)
        l[0] = M_PI - l[0], l[1] += M_PI;
      else if (l[0] < -M_PI / 2)
        l[0] = -M_PI - l[0], l[1] += M_PI;
    }
    LLAToPos(ax, lp, plus);
    LLAToPos(ax, lm, minus);
    for (int i = 0; i < 3; ++i) vel[i] = (plus[i] - minus[i]) * 500;
  } else {
    double r = Mag(p);
    vel[0] = r * std::cos(lla[1]) * rt[1];
    vel[1] = r * std::sin(lla[1]) * rt[1];
    vel[2] = rt[2] * std::sin(lla[0]);
  }
}

// Foot point of p as the root t of sum (a_i p_i / (a_i^2 + t))^2 = 1, which
// falls monotonically above -min(a_i^2), found by bisection. Leaves lla as it is
// when the root cannot be bracketed (a point on a symmetry plane deep inside).
void FootPoint(const Axes& ax, const double* p, double* lla) {
  const double a2[3] = {ax.A * ax.A, ax.B * ax.B, ax.C * ax.C};
  auto g = [&](double t) {
    double s = 0;
    for (int i = 0; i < 3; ++i) {
      double q = std::sqrt(a2[i]) * p[i] / (a2[i] + t);
      s += q * q;
    }
    return s - 1;
  };
  double lo, hi;
  // g(0) >= 0 means the point is on or outside the surface, so the root is not negative. The upper
  // end doubles until g is no longer positive: for a unit sphere and a point at distance 3, g(1) =
  // 1.25, then hi = 2 gives g = 0, which is the root.
  if (g(0.0) >= 0) {
    lo = 0.0, hi = a2[0] > a2[1] ? a2[0] : a2[1];
    hi = hi > a2[2] ? hi : a2[2];
    for (int i = 0; i < 200 && g(hi) > 0; ++i) hi *= 2;
  } else {
    double m = a2[0] < a2[1] ? a2[0] : a2[1];
    m = m < a2[2] ? m : a2[2];
    // Inside, the root lies between the singularity at minus the smallest squared semi-axis and 0;
    // the factor keeps lo just above it, so that no division by zero occurs.
    lo = -m * (1 - 1e-15), hi = 0.0;
    if (g(lo) < 0) return;
  }
  for (int i = 0; i < 2000; ++i) {
    double mid = 0.5 * (lo + hi);
    // The halving ends when no double lies strictly between the two ends.
    if (mid <= lo || mid >= hi) break;
    (g(mid) > 0 ? lo : hi) = mid;
  }
  double t = 0.5 * (lo + hi), x[3], n[3], d[3];
  for (int i = 0; i < 3; ++i) {
    // The foot point follows from the root, and its components divided by the squared semi-axes
    // give the normal there.
    x[i] = a2[i] * p[i] / (a2[i] + t);
    n[i] = x[i] / a2[i];
    d[i] = p[i] - x[i];
  }
  double nm = Mag(n);
  for (double& v : n) v /= nm;
  double h = Mag(d);
  if (n[0] * d[0] + n[1] * d[1] + n[2] * d[2] < 0) h = -h;
  // Rounding can push the component just past 1, where asin would return NaN.
  lla[0] = std::asin(n[2] > 1 ? 1 : (n[2] < -1 ? -1 : n[2]));
  lla[1] = Wrap2Pi(std::atan2(n[1], n[0]));
  lla[2] = h;
}

// Planetodetic coordinates of a point by correcting the surface point until the
// normal through it passes through the point.
void CartToLLA(const Axes& ax, const double* p, double* lla) {
  double r = Mag(p);
  if (r == 0) {
    // Every direction is equal at the centre, so it is reported as the point A below the surface
    // on the x axis.
    lla[0] = 0, lla[1] = 0, lla[2] = -ax.A;
    return;
  }
  double rho = std::sqrt(p[0] * p[0] + p[1] * p[1]);
  // Close to the polar axis the longitude is poorly defined, so the spherical angles are used and
  // the altitude is the distance beyond C.
  if (rho / r < 1e-8) {
    QoErr e;
    double sph[3];
    QoAsCartToSpherical(p, nullptr, sph, nullptr, e);
    lla[0] = sph[0];
    lla[1] = Wrap2Pi(sph[1]);
    lla[2] = sph[2] - ax.C;
    return;
  }
  // The direction of the point from the centre serves as the first guess and stays the target of
  // the corrections.
  double psi = std::asin(p[2] / r), lambda = Wrap2Pi(std::atan2(p[1], p[0]));
  double lat = psi, lon = lambda, h = 0, g = 1;
  double A2 = ax.A * ax.A, B2 = ax.B * ax.B, C2 = ax.C * ax.C;
  double Q[3];
  // Evaluates the current angles: S is their surface point, h the signed distance from S to p, and
  // Q the point reached by going h along the normal. The result is the gap between p and Q
  // relative to the distance from the centre, zero when the normal passes through p.
  auto pass = [&]() {
    double surf[3] = {lat, lon, 0}, S[3];
    LLAToPos(ax, surf, S);
    double n[3] = {S[0] / A2, S[1] / B2, S[2] / C2};
    double nm = Mag(n);
    for (double& x : n) x /= nm;
    double d[3] = {p[0] - S[0], p[1] - S[1], p[2] - S[2]};
    h = Mag(d);
    if (n[0] * d[0] + n[1] * d[1] + n[2] * d[2] < 0) h = -h;
    for (int i = 0; i < 3; ++i) Q[i] = S[i] + h * n[i];
    double res[3] = {p[0] - Q[0], p[1] - Q[1], p[2] - Q[2]};
    return Mag(res) / r;
  };
  double residual = pass();
  int passes = 1, corrections = 0;
  while (residual > 1e-11 && passes < 50) {
    // Adds to the angles the amount by which the direction of Q misses that of p. The longitude
    // gain drops to 0.5 after 20 corrections and 0.125 after 40, to damp oscillation.
    lat += psi - std::asin(Q[2] / Mag(Q));
    lon += g * (lambda - Wrap2Pi(std::atan2(Q[1], Q[0])));
    ++corrections;
    if (corrections == 20) g = 0.5;
    if (corrections == 40) g = 0.125;
    residual = pass();
    ++passes;
  }
  // Stored before the check below because FootPoint may return without writing, and the result of
  // the iteration then stands.
  lla[0] = lat, lla[1] = lon, lla[2] = h;
  // On strongly tri-axial bodies the corrections can circle the pole without
  // settling, or settle on the normal through the far side of the body; the
  // foot point is then found from its Lagrange parameter instead.
  bool outside = (p[0] * p[0]) / A2 + (p[1] * p[1]) / B2 + (p[2] * p[2]) / C2 >= 1;
  if (residual > 1e-11 || std::fabs(lat) > M_PI / 2 || (outside ? h < 0 : h > 0))
    FootPoint(ax, p, lla);
}

const QoTAsNamedSlot kNames[] = {
    {6, "Tri1PtCartToLLA", QoAsCbAnyFn(Tri1PtCartToLLA)},
    {7, "Tri1PtCartToLLASurface", QoAsCbAnyFn(Tri1PtCartToLLASurface)},
    {9, "Tri1PtLLAToCart", QoAsCbAnyFn(Tri1PtLLAToCart)},
    {15, "TriCartToLLASurface", QoAsCbAnyFn(TriCartToLLASurface)},
    {27, "TriLclRadC", QoAsCbAnyFn(TriLclRadC)},
    {28, "TriLclRadD", QoAsCbAnyFn(TriLclRadD)},
    {35, "TriTangent", QoAsCbAnyFn(TriTangent)},
    {25, "TriIntersect", QoAsCbAnyFn(TriIntersect)},
    {8, "TriEclipse", QoAsCbAnyFn(QoAs1PtEclipse)},
    {29, "TriCbChangeRad", QoAsCbAnyFn(TriCbChangeRad)},
};

// Names the same slots as kNames, each once, in the sequence handed to the binder.
const int32_t kBindOrder[] = {29, 6, 7, 8, 9, 15, 25, 28, 27, 35};

// Takes the normal where the ray from the centre through p meets the surface, which is not the
// foot of the perpendicular used by CartToLLA unless p is on the surface or an axis. The longitude
// stays in the range of atan2, -pi to pi, and the centre gives zeros.
void SurfaceLLA(const Axes& ax, const double* p, double* out) {
  double g[3] = {p[0] / (ax.A * ax.A), p[1] / (ax.B * ax.B), p[2] / (ax.C * ax.C)};
  double gm = Mag(g);
  out[0] = gm > 0 ? std::asin(g[2] / gm) : 0.0;
  out[1] = std::atan2(g[1], g[0]);
  out[2] = 0.0;
}

}  // namespace

void QoAsTriEllpsRegisterFuncs(QoErr& err) {
  QoAsCbRegisterNamedSlots(kNames, std::size(kNames), err);
}

void QoAsTriEllpsBind(QoTAsCentBody* cb, QoErr& err) {
  QoAsCbBindShape(cb, QO_AS_SHAPE_TRIAXIAL, kNames, std::size(kNames), kBindOrder,
                  std::size(kBindOrder), kSource, err);
}

QoTAsCentBody* QoAsTriEllpsCreateBody(const char* name, const char* parentName, double gm, double A,
                                      double B, double C, QoErr& err) {
  QoTAsCentBody* cb = QoAsCbNewShapeBody(name, parentName, gm, kSource, __LINE__, err);
  if (!cb) return nullptr;
  cb->RefDistance = A;
  cb->MinRadius = C;
  cb->ShapeCode = QO_AS_SHAPE_TRIAXIAL;
  cb->HasShapeParams = 1;
  cb->ShapeParams[0] = A;
  cb->ShapeParams[1] = C;
  cb->ShapeParams[2] = B;
  // An error from binding comes back in err together with a non-null body.
  QoAsTriEllpsBind(cb, err);
  return cb;
}

void Tri1PtLLAToCart(QoTAsCentBody* cb, const double* lla, const double* rates, double* pos,
                     double* vel, QoErr& err) {
  err = 0;
  if (!lla) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  // Missing rates cost only the velocity: the position is still computed, while err stays set.
  if (vel && !rates) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    vel = nullptr;
  }
  if (!pos && !vel) {
    err = QO_AS_ERR_NOTHING_ASKED;
    Post(err, __LINE__);
    return;
  }
  LLAToCart(Axes(cb), lla, rates, pos, vel);
}

void Tri1PtCartToLLA(QoTAsCentBody* cb, const double* pos, const double* vel, double* lla,
                     double* rates, QoErr& err) {
  err = 0;
  if (!pos) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  if (rates && !vel) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    rates = nullptr;
  }
  // The search works in the triple it returns, so rates alone are not offered.
  if (!lla) {
    err = QO_AS_ERR_NOTHING_ASKED;
    Post(err, __LINE__);
    return;
  }
  Axes ax(cb);
  double r = Mag(pos), rho = std::sqrt(pos[0] * pos[0] + pos[1] * pos[1]);
  // Near the polar axis differences of longitude would be meaningless, so the rates come from the
  // spherical conversion too.
  if (r > 0 && rho / r < 1e-8) {
    double sph[3];
    QoAsCartToSpherical(pos, rates ? vel : nullptr, sph, rates, err);
    lla[0] = sph[0];
    lla[1] = Wrap2Pi(sph[1]);
    lla[2] = sph[2] - ax.C;
    return;
  }
  CartToLLA(ax, pos, lla);
  // At the centre the coordinates are set but the rates are left untouched.
  if (!rates || r == 0) return;
  double pp[3], pm[3], lp[3], lm[3];
  for (int i = 0; i < 3; ++i) pp[i] = pos[i] + 0.001 * vel[i], pm[i] = pos[i] - 0.001 * vel[i];
  CartToLLA(ax, pp, lp);
  CartToLLA(ax, pm, lm);
  for (int i = 0; i < 3; ++i) rates[i] = (lp[i] - lm[i]) * 500;
  double dl = lp[1] - lm[1];
  // The two longitudes can lie on either side of 0. With lp = 0.0002 and lm = 2 pi - 0.0002 the
  // difference is 0.0004 - 2 pi; adding a turn gives 0.0004 and a rate of 0.2.
  if (dl > kTwoPi - 0.001)
    dl -= kTwoPi;
  else if (dl < -(kTwoPi - 0.001))
    dl += kTwoPi;
  rates[1] = dl * 500;
}

void Tri1PtCartToLLASurface(QoTAsCentBody* cb, const double* pos, double* lla, QoErr& err) {
  err = 0;
  if (!pos || !lla) return void(err = pos ? QO_AS_ERR_NULL_OUT : QO_AS_ERR_NULL_ARG);
  SurfaceLLA(Axes(cb), pos, lla);
}

void TriCartToLLASurface(QoTAsCentBody* cb, const double* pos, int32_t count, double** lla,
                         QoErr& err) {
  err = 0;
  if (!pos) return void(err = QO_AS_ERR_NULL_ARG);
  if (!lla) return void(err = QO_AS_ERR_NULL_OUT);
  if (!QoAsEnsureTriples(lla, count, err)) return;
  Axes ax(cb);
  for (int32_t i = 0; i < count; ++i) SurfaceLLA(ax, pos + 3 * i, *lla + 3 * i);
}

double TriLclRadC(QoTAsCentBody* cb, double psi, double lon, QoErr& err) {
  err = 0;
  Axes ax(cb);
  double cl = std::cos(lon), sl = std::sin(lon), cp = std::cos(psi), sp = std::sin(psi);
  // psi is the angle of the point itself from the equator, so the radius is the distance at which
  // the unit direction meets the surface.
  return 1 / std::sqrt((cl * cl / (ax.A * ax.A) + sl * sl / (ax.B * ax.B)) * cp * cp +
                       sp * sp / (ax.C * ax.C));
}

double TriLclRadD(QoTAsCentBody* cb, double phi, double lon, QoErr& err) {
  err = 0;
  Axes ax(cb);
  double kb = ax.B / ax.A, kc = ax.C / ax.A;
  double s2l = std::sin(lon) * std::sin(lon), c2l = std::cos(lon) * std::cos(lon);
  double c2p = std::cos(phi) * std::cos(phi), s2p = std::sin(phi) * std::sin(phi);
  // phi is the angle of the normal here. The quotient is the squared length of the point LLAToPos
  // gives at altitude 0, with both parts divided by A squared; at a pole it reduces to C squared.
  double num =
      (kb * kb * s2l * ax.B * ax.B + c2l * ax.A * ax.A) * c2p + kc * kc * ax.C * ax.C * s2p;
  double den = (kb * kb * s2l + c2l) * c2p + kc * kc * s2p;
  return std::sqrt(num / den);
}

int32_t TriTangent(QoTAsCentBody* cb, const double* point, const double* normal, double* t1,
                   double* t2, QoErr& err) {
  Axes ax(cb);
  QoErr e;
  QoUtTriEllpsTangent(point, normal, ax.A, ax.B, ax.C, t1, t2, e);
  // The caller gets the geometry routine's own code as the return value and the translated one in
  // err.
  err = e == 5 ? QO_AS_ERR_NO_TANGENT : e;
  return static_cast<int32_t>(e);
}

int32_t TriIntersect(QoTAsCentBody* cb, const double* point, const double* dir, double* nearPt,
                     double* farPt, double* nearT, double* farT, QoErr& err) {
  Axes ax(cb);
  return QoUtTriEllpsLineIntersect(point, dir, ax.A, ax.B, ax.C, nearPt, farPt, nearT, farT, err);
}

void TriCbChangeRad(QoTAsCentBody* cb, double change, QoErr& err) {
  // B has to be read before the radii change: without shape parameters it is taken from
  // RefDistance, and change would then be counted twice if that had already moved.
  Axes ax(cb);
  AsCbChangeRad(cb, change, err);
  if (err) return;
  cb->HasShapeParams = 1;
  cb->ShapeParams[0] = cb->RefDistance;
  cb->ShapeParams[1] = cb->MinRadius;
  cb->ShapeParams[2] = ax.B + change;
}

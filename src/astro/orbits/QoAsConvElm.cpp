/*
 * Converts two-body states between position and velocity and three sets of orbital elements.
 * Conversions from Cartesian states first fill a shared Plane with the angular momentum, node and
 * eccentricity vectors and with flags for equatorial and circular orbits; the angle helpers read
 * it, so it must be complete before they run. The way back rotates perifocal coordinates for
 * classical and Delaunay sets, and uses a frame built from p and q for equinoctial ones. The two
 * array functions loop over the single-state ones and allocate outputs whose holders are empty.
 */
#include "astro/orbits/QoAsConvElm.h"

#include <cmath>
#include <cstring>

#include "astro/bodies/QoAsTfmMtx.h"
#include "astro/orbits/QoAsConvElmP.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtVector.h"
#include "math/QoUtVectorInline.h"

namespace {

// Below this eccentricity the direction of periapsis is taken as noise, and angles are counted
// from the node instead.
constexpr double kCircular = 1e-8;
// The node is taken from h wherever h has an equatorial part above its rounding:
// counting a plane inclined by 1e-5 as the equator moves a GEO state by 600 m.
constexpr double kEquatorial = 1e-15;
// Margin for the sign tests on unit vectors: a component of -2e-16 left by rounding must not turn
// an angle of 0 into 2 pi.
constexpr double kNegative = -1e-15;
// Below this 1 + I hz the equinoctial p and q have lost their digits (and are
// infinite at i = pi with the prograde-only set).
constexpr double kEquinoctialPole = 1e-12;

using qo_elm::kPi;
using qo_elm::kTwoPi;
using qo_elm::Post;
using qo_elm::Reduce2Pi;
using qo_vec::Cross;
using qo_vec::Dot;
using qo_vec::Mag;
using qo_vec::UnitAngle;
using qo_vec::UnitPairAngle;

// Geometry shared by the Cartesian-to-element conversions.
struct Plane {
  double h[3];  // r x v
  double hMag;
  double hUnit[3];  // unchanged (0, 0, 1) when r x v is too short to normalise
  double hxy;       // |(h^x, h^y)|, the sine of the inclination
  // When set, node is the x axis, so the node angle comes out as 0.
  bool equatorial;
  double node[3];  // unit node vector
  double ecc[3];   // eccentricity vector
  double e;
  // Equals node on a circular orbit, which makes the true anomaly an angle from the node.
  double eUnit[3];
  bool circular;
  // Positive while climbing from periapsis, negative while falling back; this picks the half of
  // the orbit for the true anomaly.
  double c;  // r . v / mu
  double rUnit[3];
};

// Fills P in order of dependency: hUnit gives the node, and the node stands in for eUnit on a
// circular orbit. The length of r and mu must be nonzero, as both are divided by.
void MakePlane(const double* r, const double* v, double mu, Plane& P) {
  Cross(r, v, P.h);
  P.hMag = Mag(P.h);
  if (P.hMag >= 1e-13) {
    const double inv = 1.0 / P.hMag;
    for (int k = 0; k < 3; ++k) P.hUnit[k] = P.h[k] * inv;
  } else {
    // A rectilinear state spans no plane: it is taken in the equator.
    P.hUnit[0] = P.hUnit[1] = 0.0;
    P.hUnit[2] = 1.0;
  }
  const double m = std::sqrt(P.hUnit[0] * P.hUnit[0] + P.hUnit[1] * P.hUnit[1]);
  P.hxy = m;
  P.equatorial = m <= kEquatorial;
  if (P.equatorial) {
    P.node[0] = 1.0;
    P.node[1] = P.node[2] = 0.0;
  } else {
    const double inv = 1.0 / m;
    // This is z x h^ at unit length: h^ = (sin i sin node, -sin i cos node, cos i) yields (cos
    // node, sin node, 0).
    P.node[0] = -P.hUnit[1] * inv;
    P.node[1] = P.hUnit[0] * inv;
    P.node[2] = 0.0;
  }
  const double rm = Mag(r), invR = 1.0 / rm, invMu = 1.0 / mu;
  for (int k = 0; k < 3; ++k) P.rUnit[k] = r[k] * invR;
  // ecc = (v^2/mu - 1/r) r - (r.v/mu) v points at periapsis and has the eccentricity as its
  // length.
  const double s = Dot(v, v) * invMu - invR;
  P.c = Dot(r, v) * invMu;
  for (int k = 0; k < 3; ++k) P.ecc[k] = s * r[k] - P.c * v[k];
  P.e = Mag(P.ecc);
  P.circular = P.e < kCircular;
  if (P.circular) {
    for (int k = 0; k < 3; ++k) P.eUnit[k] = P.node[k];
  } else {
    const double inv = 1.0 / P.e;
    for (int k = 0; k < 3; ++k) P.eUnit[k] = P.ecc[k] * inv;
  }
}

double ArgPeriapsis(const Plane& P) {
  if (P.circular) return 0.0;
  // With the x axis as node, the result is the longitude of periapsis, mirrored when the motion is
  // retrograde.
  if (P.equatorial) {
    double w = std::atan2(P.eUnit[1], P.eUnit[0]);
    if (P.hUnit[2] <= 0.0) w = -w;
    return Reduce2Pi(w);
  }
  double w = UnitAngle(P.node, P.eUnit);
  // An angle between two vectors spans just 0 to pi. A periapsis south of the equator lies in the
  // other half, so 1 rad becomes 2 pi - 1.
  return P.eUnit[2] < kNegative ? kTwoPi - w : w;
}

double Node(const Plane& P) {
  // The node components are the cosine and sine of the angle: (0, -1) first gives pi/2 and is then
  // mirrored to 3 pi/2.
  double n = UnitPairAngle(P.node[0], std::fabs(P.node[1]));
  return P.node[1] < kNegative ? kTwoPi - n : n;
}

double TrueAnomaly(const Plane& P) {
  double nu = UnitAngle(P.eUnit, P.rUnit);
  if (!P.circular) return P.c < kNegative ? kTwoPi - nu : nu;
  // On a circular orbit r . v is rounding noise, so the half comes from whether eUnit x rUnit
  // points along h or against it.
  double x[3];
  Cross(P.eUnit, P.rUnit, x);
  return Dot(x, P.hUnit) < 0.0 ? kTwoPi - nu : nu;
}

// Uses sine and cosine together because the cosine alone loses small angles: at 1e-9 rad it rounds
// to 1.
double Inclination(const Plane& P) { return UnitPairAngle(P.hUnit[2], P.hxy); }

// Position and velocity from the perifocal frame.
void FromPerifocal(double w, double i, double node, double R, double nu, double vScale, double e,
                   double* pos, double* vel) {
  // vScale is mu / h, equal to sqrt(mu / p); callers pass whichever form they have at hand. Either
  // output may be null and is then skipped.
  QoErr e2 = 0;
  double Q[9];
  QoAsPerifocalMtx(w, i, node, Q, e2);
  double cn = std::cos(nu), sn = std::sin(nu);
  if (pos) {
    double pf[3] = {R * cn, R * sn, 0.0};
    qo_vec::MatVec(Q, pf, pos);
  }
  if (vel) {
    double vf[3] = {-vScale * sn, vScale * (e + cn), 0.0};
    qo_vec::MatVec(Q, vf, vel);
  }
}

// Unit vectors f and g of the equinoctial frame.
void EquinoctialFrame(double p, double q, double I, double* f, double* g) {
  // p and q are tan(i/2) times the sine and cosine of the node, with the inverse of that tangent
  // for I = -1. f and g are orthonormal and span the orbit plane; p = q = 0 with I = 1 gives the x
  // and y axes.
  double D = 1.0 + p * p + q * q;
  f[0] = (1.0 - p * p + q * q) / D;
  f[1] = 2.0 * p * q / D;
  f[2] = -2.0 * I * p / D;
  g[0] = 2.0 * I * p * q / D;
  g[1] = I * (1.0 + p * p - q * q) / D;
  g[2] = 2.0 * q / D;
}

// outFirst decides which error is reported when both an input and the output are missing.
bool CheckArgs(const void* in1, const void* in2, const void* out, bool outFirst, int line,
               QoErr& err) {
  if (outFirst && !out) return Post(err = QO_ORB_ERR_NULL_OUT, line), false;
  if (!in1 || !in2) return Post(err = QO_ORB_ERR_NULL_ARG, line), false;
  if (!out) return Post(err = QO_ORB_ERR_NULL_OUT, line), false;
  return true;
}

}  // namespace

void QoAsCartToClassical(const double* pos, const double* vel, double mu, QoTAsClassical* out,
                         QoErr& err) {
  err = 0;
  if (!CheckArgs(pos, vel, out, true, __LINE__, err)) return;
  Plane P;
  MakePlane(pos, vel, mu, P);
  out->e = P.e;
  // Semilatus rectum h^2 / mu over 1 + e; no semimajor axis is involved, so a parabola works too.
  out->rp = P.hMag * P.hMag / ((1.0 + P.e) * mu);
  out->i = Inclination(P);
  out->w = ArgPeriapsis(P);
  out->node = Node(P);
  out->nu = TrueAnomaly(P);
}

void QoAsClassicalToCart(const QoTAsClassical* set, double mu, double* pos, double* vel,
                         double* acc, QoErr& err) {
  err = 0;
  if (!set) return Post(err = QO_ORB_ERR_NULL_ARG, __LINE__);
  double p = set->rp * (1.0 + set->e);
  double R = p / (1.0 + set->e * std::cos(set->nu));
  double r[3];
  // The acceleration needs the position, so r is also computed when acc alone is wanted.
  FromPerifocal(set->w, set->i, set->node, R, set->nu, std::sqrt(mu / p), set->e,
                (pos || acc) ? r : nullptr, vel);
  if (pos) std::memcpy(pos, r, sizeof r);
  if (acc) {
    double k = -mu / (R * R * R);
    for (int j = 0; j < 3; ++j) acc[j] = k * r[j];
  }
}

void QoAsCartToDelaunay(const double* pos, const double* vel, double mu, double* out, QoErr& err) {
  err = 0;
  if (!CheckArgs(pos, vel, out, true, __LINE__, err)) return;
  Plane P;
  MakePlane(pos, vel, mu, P);
  out[0] = P.h[2];
  out[1] = P.hMag;
  // An open orbit has no real L. H and G are already in out when it is refused.
  if (P.e >= 1.0) {
    err = QoUtErrorRaise(QoErrModule::Orbits, QO_ORB_ERR_ECC);
    return;
  }
  // G^2 = mu a (1 - e^2), so this is sqrt(mu a).
  out[2] = P.hMag / std::sqrt(1.0 - P.e * P.e);
  out[3] = Node(P);
  out[4] = ArgPeriapsis(P);
  QoErr e2 = 0;
  out[5] = QoAsTrueToMeanAnom(TrueAnomaly(P), P.e, e2);
}

void QoAsDelaunayToCart(const double* set, double mu, double* pos, double* vel, QoErr& err) {
  err = 0;
  if (!set) return Post(err = QO_ORB_ERR_NULL_ARG, __LINE__);
  const double H = set[0], G = set[1], L = set[2];
  double ratio = G / L;
  // G / L = 0.8 gives e = 0.6. A G that exceeds L is clamped to a circular orbit here, whereas
  // QoAsDelaunayToClassical refuses it.
  double e = std::sqrt(std::fmax(0.0, 1.0 - ratio * ratio));
  double p = G * G / mu;
  QoErr e2 = 0;
  double i = QoUtSafeAcos(H / G, e2);
  double nu = QoAsMeanToTrueAnom(set[5], e, e2);
  // A Kepler solve that did not settle leaves no state to give.
  if (e2 == QO_ORB_ERR_NO_CONVERGE) {
    err = e2;
    return;
  }
  double R = p / (1.0 + e * std::cos(nu));
  FromPerifocal(set[4], i, set[3], R, nu, mu / G, e, pos, vel);
}

void QoAsDelaunayToClassical(const double* set, double mu, QoTAsClassical* out, QoErr& err) {
  err = 0;
  if (!CheckArgs(set, set, out, true, __LINE__, err)) return;
  const double H = set[0], G = set[1], L = set[2];
  if (G > L) {
    err = QoUtErrorRaise(QoErrModule::Orbits, QO_ORB_ERR_G_ABOVE_L);
    return;
  }
  double ratio = G / L;
  out->e = std::sqrt(1.0 - ratio * ratio);
  out->rp = G * G / ((1.0 + out->e) * mu);
  out->i = QoUtSafeAcos(H / G, err);
  out->node = set[3];
  out->w = set[4];
  out->nu = QoAsMeanToTrueAnom(set[5], out->e, err);
}

void QoAsClassicalToDelaunay(const QoTAsClassical* set, double mu, double* out, QoErr& err) {
  err = 0;
  if (!CheckArgs(set, set, out, false, __LINE__, err)) return;
  // Written as a negation so that a NaN eccentricity is refused as well.
  if (!(set->e < 1.0)) {
    err = QoUtErrorRaise(QoErrModule::Orbits, QO_ORB_ERR_ECC);
    return;
  }
  double G = std::sqrt((1.0 + set->e) * mu * set->rp);
  out[1] = G;
  out[2] = G / std::sqrt(1.0 - set->e * set->e);
  out[0] = G * std::cos(set->i);
  out[3] = set->node;
  out[4] = set->w;
  out[5] = QoAsTrueToMeanAnom(set->nu, set->e, err);
}

void QoAsCartToEquinoctial(const double* pos, const double* vel, double mu, double* out,
                           QoErr& err) {
  err = 0;
  if (!CheckArgs(pos, vel, out, true, __LINE__, err)) return;
  out[6] = 1.0;
  Plane P;
  MakePlane(pos, vel, mu, P);
  // The vis-viva relation solved for 1 / a; zero means a parabola and a negative value a
  // hyperbola, neither of which this set can hold.
  double inv = 2.0 / Mag(pos) - Dot(vel, vel) / mu;
  if (!(inv > 0.0)) {
    err = QoUtErrorRaise(QoErrModule::Orbits, QO_ORB_ERR_SMA);
    return;
  }
  double a = 1.0 / inv;
  double I = 1.0;
  if (QoAsGetEquinoctialPrograde() == 0 && P.hUnit[2] < 0.0) I = -1.0;
  out[6] = I;
  if (1.0 + I * P.hUnit[2] < kEquinoctialPole) {
    err = QoUtErrorRaise(QoErrModule::Orbits, QO_ORB_ERR_INCL);
    return;
  }
  double p = P.hUnit[0] / (1.0 + I * P.hUnit[2]);
  double q = -P.hUnit[1] / (1.0 + I * P.hUnit[2]);
  double f[3], g[3];
  EquinoctialFrame(p, q, I, f, g);
  // h and k are the eccentricity vector seen in the equinoctial frame, so they stay defined when e
  // goes to 0.
  double h = Dot(P.ecc, g), k = Dot(P.ecc, f);
  double X1 = Dot(pos, f), Y1 = Dot(pos, g);
  double root = std::sqrt(1.0 - h * h - k * k);
  double b = 1.0 / (1.0 + root);
  double S = a * root;
  // Inverts the X1 and Y1 formulas of QoAsEquinoctialToCart for the eccentric longitude F. With h
  // = k = 0 this reduces to cos F = X1 / a and sin F = Y1 / a.
  double cF = k + ((1.0 - k * k * b) * X1 - h * k * b * Y1) / S;
  double sF = h + ((1.0 - h * h * b) * Y1 - h * k * b * X1) / S;
  double F = std::atan2(sF, cF);
  out[0] = a;
  out[1] = h;
  out[2] = k;
  out[3] = p;
  out[4] = q;
  // Kepler's equation in equinoctial form, giving the mean longitude directly from F.
  out[5] = F + h * std::cos(F) - k * std::sin(F);
}

void QoAsEquinoctialToCart(const double* set, double mu, double* pos, double* vel, QoErr& err) {
  err = 0;
  if (!set) return Post(err = QO_ORB_ERR_NULL_ARG, __LINE__);
  if (!pos || !vel) return Post(err = QO_ORB_ERR_NULL_OUT, __LINE__);
  const double a = set[0], h = set[1], k = set[2], p = set[3], q = set[4];
  // Any stored value other than exactly -1 counts as prograde.
  const double I = set[6] == -1.0 ? -1.0 : 1.0;
  QoErr e2 = 0;
  double F = QoAsEquinoctialKepler(set[5], h, k, e2);
  if (e2) {
    // not an ellipse, or Kepler's equation did not settle
    err = e2;
    return;
  }
  double cF = std::cos(F), sF = std::sin(F);
  double b = 1.0 / (1.0 + std::sqrt(1.0 - h * h - k * k));
  double X1 = a * ((1.0 - h * h * b) * cF + h * k * b * sF - k);
  double Y1 = a * ((1.0 - k * k * b) * sF + h * k * b * cF - h);
  // The divisor is r / a, which turns the derivative by F into one by time.
  double m = std::sqrt(mu / a) / (1.0 - k * cF - h * sF);
  double dX1 = m * (h * k * b * cF - (1.0 - h * h * b) * sF);
  double dY1 = m * ((1.0 - k * k * b) * cF - h * k * b * sF);
  double f[3], g[3];
  EquinoctialFrame(p, q, I, f, g);
  for (int j = 0; j < 3; ++j) {
    pos[j] = X1 * f[j] + Y1 * g[j];
    vel[j] = dX1 * f[j] + dY1 * g[j];
  }
}

void QoAsEquinoctialToClassical(const double* set, QoTAsClassical* out, QoErr& err) {
  err = 0;
  if (!CheckArgs(set, set, out, true, __LINE__, err)) return;
  const double a = set[0], h = set[1], k = set[2], p = set[3], q = set[4];
  const double I = set[6] == -1.0 ? -1.0 : 1.0;
  double e = std::sqrt(h * h + k * k);
  out->e = e;
  out->rp = (1.0 - e) * a;
  double t = std::sqrt(p * p + q * q);
  double i;
  // For I = -1 the length t holds the inverse of tan(i/2), so t near 0 means i = pi and must not
  // be divided by.
  if (I < 0.0)
    i = std::fabs(t) <= 1e-10 ? kPi : 2.0 * std::atan(1.0 / t);
  else
    i = 2.0 * std::atan(t);
  out->i = i;
  // An equatorial orbit has no node; taking 0 moves its share into w below, which keeps the
  // longitude of periapsis P unchanged.
  double node = (i < 1e-10 || kPi - i < 1e-10) ? 0.0 : Reduce2Pi(std::atan2(p, q));
  out->node = node;
  double P;
  // Without a periapsis, w is 0 and the anomaly is counted from the node, as in the Cartesian
  // conversions.
  if (e <= kCircular) {
    out->w = 0.0;
    P = I * node;
  } else {
    P = std::atan2(h, k);
    out->w = Reduce2Pi(P - I * node);
  }
  out->nu = Reduce2Pi(QoAsMeanToTrueAnom(set[5] - P, e, err));
}

void QoAsClassicalToEquinoctial(const QoTAsClassical* set, double* out, QoErr& err) {
  err = 0;
  if (!CheckArgs(set, set, out, false, __LINE__, err)) return;
  if (!(set->e < 1.0)) {
    err = QoUtErrorRaise(QoErrModule::Orbits, QO_ORB_ERR_ECC);
    return;
  }
  double I = (QoAsGetEquinoctialPrograde() != 0 || set->i <= kPi / 2) ? 1.0 : -1.0;
  out[6] = I;
  if (1.0 + I * std::cos(set->i) < kEquinoctialPole) {
    err = QoUtErrorRaise(QoErrModule::Orbits, QO_ORB_ERR_INCL);
    return;
  }
  out[0] = set->rp / (1.0 - set->e);
  double M = QoAsTrueToMeanAnom(set->nu, set->e, err);
  double P = I * set->node + set->w;
  out[5] = Reduce2Pi(P + M);
  double t = std::tan(set->i / 2.0);
  // For i = 120 degrees the tangent 1.732 becomes 0.577, which stays small towards i = pi;
  // QoAsEquinoctialToClassical undoes this with atan(1 / t).
  if (I < 0.0) t = 1.0 / t;
  out[1] = set->e * std::sin(P);
  out[2] = set->e * std::cos(P);
  out[3] = t * std::sin(set->node);
  out[4] = t * std::cos(set->node);
}

void QoAsCartToClassicalArray(const double* pos, const double* vel, double mu, int32_t count,
                              double** out, QoErr& err) {
  err = 0;
  if (!out) return Post(err = QO_ORB_ERR_NULL_OUT, __LINE__);
  if (!pos || !vel || count < 0) return Post(err = QO_ORB_ERR_NULL_ARG, __LINE__);
  if (!*out) {
    *out = static_cast<double*>(QoMMemAlloc(count > 0 ? count : 1, 6 * sizeof(double), err));
    if (err) return;
  }
  double* o = *out;
  for (int32_t n = 0; n < count; ++n) {
    // The cast relies on QoTAsClassical being six doubles in the order of the array; a new or
    // moved field breaks both array functions.
    QoAsCartToClassical(pos + 3 * n, vel + 3 * n, mu, reinterpret_cast<QoTAsClassical*>(o + 6 * n),
                        err);
  }
}

void QoAsClassicalToCartArray(const double* sets, double mu, int32_t count, int32_t flags,
                              double** pos, double** vel, double** acc, QoErr& err) {
  err = 0;
  if (!sets || count < 0) return Post(err = QO_ORB_ERR_NULL_ARG, __LINE__);
  const bool wantPos = flags & 1, wantVel = flags & 2, wantAcc = flags & 4;
  if ((wantPos && !pos) || (wantVel && !vel) || (wantAcc && !acc))
    return Post(err = QO_ORB_ERR_NULL_OUT, __LINE__);
  // A count of 0 still allocates room for one entry.
  const size_t n = count > 0 ? static_cast<size_t>(count) : 1;
  auto ensure = [&](double** holder) {
    if (!*holder) *holder = static_cast<double*>(QoMMemAlloc(n, 3 * sizeof(double), err));
    return err == 0;
  };
  // positions go straight into the caller's array when asked, else into a scratch one
  double* scratch = nullptr;
  double* p = nullptr;
  if (wantPos) {
    if (!ensure(pos)) return;
    p = *pos;
  } else {
    scratch = static_cast<double*>(QoMMemAlloc(n, 3 * sizeof(double), err));
    if (err) return;
    p = scratch;
  }
  // On failure only the scratch array is released; arrays already placed in the caller's holders
  // stay there.
  if ((wantVel && !ensure(vel)) || (wantAcc && !ensure(acc))) {
    QoErr e2;
    QoMMemFree(scratch, e2);
    return;
  }
  const auto* cl = reinterpret_cast<const QoTAsClassical*>(sets);
  for (int32_t k = 0; k < count; ++k) {
    QoAsClassicalToCart(cl + k, mu, p + 3 * k, wantVel ? *vel + 3 * k : nullptr,
                        wantAcc ? *acc + 3 * k : nullptr, err);
  }
  QoErr e2;
  QoMMemFree(scratch, e2);
}

#include "astro/bodies/QoAsOblSph.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cmath>
#include <cstring>
#include <iterator>

#include "astro/bodies/QoAsCBFunc.h"
#include "astro/bodies/QoAsShapeVec.h"
#include "astro/bodies/QoAsSphere.h"
#include "astro/bodies/QoAsSpherical.h"
#include "core/QoUtError.h"
#include "math/QoUtSurfGeom.h"
#include "math/QoUtVector.h"

namespace {

using qo_as_vec::Mag;

constexpr const char* kSource = "QoAsOblSph";

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
}

// The spheroid of a body: a and f from the parameter block, RefDistance and
// MinRadius when the body has none.
struct Shape {
  double a, b, f, e2, k;
  explicit Shape(const QoTAsCentBody* cb) {
    if (cb->HasShapeParams) {
      a = cb->ShapeParams[0];
      b = cb->ShapeParams[1];
      f = cb->ShapeParams[2];
    } else {
      a = cb->RefDistance;
      b = cb->MinRadius;
      f = a > 0 ? 1 - b / a : 0.0;
    }
    e2 = (2 - f) * f;
    k = (1 - f) * (1 - f);
  }
  double Rs(double psiS) const {
    double c = std::cos(psiS);
    return a * std::sqrt((1 - e2) / (1 - e2 * c * c));
  }
  double PsiOf(double phi) const {
    double psiS = std::atan2(std::tan(phi) * k, 1.0);
    if ((phi < 0) != (psiS < 0) && phi != 0 && psiS != 0) psiS = phi;
    return psiS;
  }
  // d(phiS)/d(psiS) and d(Rs)/d(psiS).
  double DPhiDPsi(double phiS, double psiS) const {
    double cp = std::cos(phiS), cs = std::cos(psiS);
    return cs == 0 ? 1.0 / k : cp * cp / (k * cs * cs);
  }
  double DRsDPsi(double psiS, double Rs) const {
    double c = std::cos(psiS), s = std::sin(psiS);
    return -Rs * e2 * c * s / (1 - e2 * c * c);
  }
};

// Planetodetic latitude (cosine and sine) of a point well inside the body, at
// distance rho from the axis and z along it. Its nearest surface point is
// (a^2 rho / (a^2 + t), b^2 z / (b^2 + t)) for the one root t = u - b^2 in (-b^2, 0]
// of (a rho / (a^2 + t))^2 + (b z / (b^2 + t))^2 = 1. Within about a e^2 of the
// centre several normals meet at the point; this root still picks the nearest.
void InteriorLatitude(const Shape& sh, double rho, double z, double& c, double& s) {
  const double a = sh.a, b = a * (1 - sh.f), c0 = sh.e2 * a * a;
  const double A = a * rho, B = b * std::fabs(z);
  double nc, ns;
  if (B == 0) {
    if (A >= c0) {
      c = 1, s = 0;
      return;
    }
    // In the equator nearer the centre than the evolute the nearest points lie
    // north and south alike; the north one is taken, as on the axis.
    const double x = a * A / c0, q = x / a;
    nc = x * b * b;
    ns = b * std::sqrt(std::fmax(0.0, 1 - q * q)) * a * a;
  } else {
    // g falls and is convex in u, and g(max(A - c0, B)) >= 0 (one term is 1 there):
    // Newton's steps from there rise to the root without passing it.
    double u = std::fmax(A - c0, B);
    for (int i = 0; i < 100; ++i) {
      const double d = c0 + u, t1 = A / d, t2 = B / u;
      const double step = (t1 * t1 + t2 * t2 - 1) / (2 * (t1 * t1 / d + t2 * t2 / u));
      u += step;
      if (!(step > 4e-16 * u)) break;
    }
    nc = rho * u;
    ns = z * (c0 + u);
  }
  const double m = std::sqrt(nc * nc + ns * ns);
  c = nc / m, s = ns / m;
}

// Planetodetic latitude (cosine and sine) and height off the axis. Bowring's
// iteration on the parametric latitude beta, from his start tan beta = a z / (b rho),
// converges about cubically: two or three passes reach rounding, so stopping when a
// pass moves beta by at most tol leaves the latitude far inside tol. Returns false
// when 1000 passes did not get there (the last values are kept).
bool DeticLatitude(const Shape& sh, double rho, double z, double tol, double& c, double& s,
                   double& h) {
  const double a = sh.a, f = sh.f, e2 = sh.e2, b = a * (1 - f), ep2 = e2 / sh.k;
  bool converged = true;
  if ((rho * rho) / (a * a) + (z * z) / (b * b) < 0.01) {
    InteriorLatitude(sh, rho, z, c, s);
  } else {
    double cb = b * rho, sb = a * z, m = std::sqrt(cb * cb + sb * sb);
    cb /= m, sb /= m;
    double num = 0, den = 1;
    for (int pass = 1;; ++pass) {
      num = z + ep2 * b * sb * sb * sb;
      den = rho - e2 * a * cb * cb * cb;
      double nc = den, ns = (1 - f) * num;
      m = std::sqrt(nc * nc + ns * ns);
      nc /= m, ns /= m;
      const double moved = std::fabs(ns * cb - nc * sb);
      cb = nc, sb = ns;
      if (moved <= tol * (1 - f)) break;
      if (pass >= 1000) {
        converged = false;
        break;
      }
    }
    m = std::sqrt(den * den + num * num);
    c = den / m, s = num / m;
  }
  // The height along the normal, exact for any latitude and free of 1 / cos.
  h = rho * c + z * s - a * std::sqrt(1 - e2 * s * s);
  return converged;
}

// The planetodetic conversion of one point; returns false when the latitude
// search did not converge within 1000 passes (the last values are written).
bool CartToLLA(const Shape& sh, const double* p, const double* v, double* lla, double* rates,
               double tol) {
  double rho = std::sqrt(p[0] * p[0] + p[1] * p[1]);
  if (rho < 1e-8) {
    double r = Mag(p);
    lla[0] = p[2] < 0 ? -M_PI / 2 : M_PI / 2;
    lla[1] = rates ? std::atan2(v[1], v[0]) : 0.0;
    lla[2] = r - sh.a * (1 - sh.f);
    if (rates) {
      double rdot = r > 0 ? (p[0] * v[0] + p[1] * v[1] + p[2] * v[2]) / r : Mag(v);
      double across = v[0] * v[0] + v[1] * v[1] + v[2] * v[2] - rdot * rdot;
      rates[0] = 0.0;
      rates[1] = r > 0 ? std::sqrt(across > 0 ? across : 0.0) / r : 0.0;
      rates[2] = rdot;
    }
    return true;
  }
  double cp, sp, h;
  bool converged = DeticLatitude(sh, rho, p[2], tol, cp, sp, h);
  double lon = std::atan2(p[1], p[0]);
  double phiS = std::atan2(sp, cp);
  lla[0] = phiS;
  lla[1] = lon;
  lla[2] = h;
  if (!rates) return converged;
  // Time derivatives of psiS = psi - asin(h sin(delta) / r) and of h, with the
  // surface point's planetocentric latitude psiS and the normal's angle delta with
  // its radius taken from the latitude found.
  double r = Mag(p);
  double cs = cp, ss = (1 - sh.e2) * sp, nrm = std::sqrt(cs * cs + ss * ss);
  cs /= nrm, ss /= nrm;
  double psiS = std::atan2(ss, cs);
  double Rs = sh.a / std::sqrt(1 - sh.e2 * sp * sp) * nrm;
  double sd = sp * cs - cp * ss, cd = cp * cs + sp * ss;
  // Q = sqrt(r^2 - Rs^2 sin^2 delta) where the normal relation holds, and with its
  // sign deep inside, where the point lies beyond the centre of curvature.
  double Q = h + Rs * cd;
  double rdot = (p[0] * v[0] + p[1] * v[1] + p[2] * v[2]) / r;
  double rhodot = (p[0] * v[0] + p[1] * v[1]) / rho;
  double psidot = (rho * v[2] - p[2] * rhodot) / (r * r);
  double londot = (v[1] * std::cos(lon) - v[0] * std::sin(lon)) / rho;
  double psiSdot = psidot, hdot = rdot;
  if (Q != 0) {
    double dPhi = sh.DPhiDPsi(phiS, psiS), dRs = sh.DRsDPsi(psiS, Rs);
    double dDelta = dPhi - 1;
    double dhdr = r / Q;
    double dhdpsi =
        -(Rs * dRs * sd * sd + Rs * Rs * sd * cd * dDelta) / Q - dRs * cd + Rs * sd * dDelta;
    double X = h * sd / r;
    double G = 1 / std::sqrt(1 - X * X);
    for (int i = 0; i <= 1000; ++i) {
      double hd = dhdr * rdot + dhdpsi * psiSdot;
      double Xdot = (hd * sd + h * cd * dDelta * psiSdot) / r - X * rdot / r;
      double nextRate = psidot - G * Xdot;
      bool done = std::fabs(nextRate - psiSdot) <= 1e-10;
      psiSdot = nextRate;
      if (done) break;
      if (i == 1000) converged = false;
    }
    hdot = dhdr * rdot + dhdpsi * psiSdot;
  }
  rates[0] = cs == 0 ? psiSdot / sh.k : psiSdot * cp * cp / (sh.k * cs * cs);
  rates[1] = londot;
  rates[2] = hdot;
  return converged;
}

// Four points of the plain conversion (no rates) at once: on each the same operations in
// the same order as CartToLLA, in pairs of SSE2 lanes, whose sums, products, quotients and
// square roots round as the single ones do, so the results are CartToLLA's to the bit. A lane
// that has converged keeps its values while the other goes on. False (nothing written) when
// a point lies near the axis or deep inside, which the caller converts by itself.
constexpr int kLanes = 4;
#if defined(__SSE2__)
bool CartToLLA4(const Shape& sh, const double* p, double (*lla)[3], double tol, bool& converged) {
  const double a = sh.a, f = sh.f, e2 = sh.e2, b = a * (1 - f), ep2 = e2 / sh.k;
  alignas(16) double rho[kLanes], z[kLanes];
  for (int l = 0; l < kLanes; ++l) {
    const double* q = p + 3 * l;
    rho[l] = std::sqrt(q[0] * q[0] + q[1] * q[1]);
    z[l] = q[2];
    if (rho[l] < 1e-8 || (rho[l] * rho[l]) / (a * a) + (z[l] * z[l]) / (b * b) < 0.01) return false;
  }
  const __m128d va = _mm_set1_pd(a), vb = _mm_set1_pd(b), v1f = _mm_set1_pd(1 - f);
  const __m128d vEp2b = _mm_set1_pd(ep2 * b), vE2a = _mm_set1_pd(e2 * a),
                vTol = _mm_set1_pd(tol * (1 - f));
  const __m128d vSign = _mm_set1_pd(-0.0), vOne = _mm_set1_pd(1.0), vE2 = _mm_set1_pd(e2);
  __m128d R[2], Z[2], cb[2], sb[2], num[2], den[2], live[2];
  for (int v = 0; v < 2; ++v) {
    R[v] = _mm_load_pd(rho + 2 * v), Z[v] = _mm_load_pd(z + 2 * v);
    cb[v] = _mm_mul_pd(vb, R[v]), sb[v] = _mm_mul_pd(va, Z[v]);
    const __m128d m = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(cb[v], cb[v]), _mm_mul_pd(sb[v], sb[v])));
    cb[v] = _mm_div_pd(cb[v], m), sb[v] = _mm_div_pd(sb[v], m);
    num[v] = _mm_setzero_pd(), den[v] = vOne;
    live[v] = _mm_castsi128_pd(_mm_set1_epi32(-1));
  }
  for (int pass = 1;; ++pass) {
    for (int v = 0; v < 2; ++v) {
      const __m128d n1 =
          _mm_add_pd(Z[v], _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(vEp2b, sb[v]), sb[v]), sb[v]));
      const __m128d d1 =
          _mm_sub_pd(R[v], _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(vE2a, cb[v]), cb[v]), cb[v]));
      __m128d nc = d1, ns = _mm_mul_pd(v1f, n1);
      const __m128d m = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(nc, nc), _mm_mul_pd(ns, ns)));
      nc = _mm_div_pd(nc, m), ns = _mm_div_pd(ns, m);
      const __m128d moved =
          _mm_andnot_pd(vSign, _mm_sub_pd(_mm_mul_pd(ns, cb[v]), _mm_mul_pd(nc, sb[v])));
      const __m128d keep = live[v];
      num[v] = _mm_or_pd(_mm_and_pd(keep, n1), _mm_andnot_pd(keep, num[v]));
      den[v] = _mm_or_pd(_mm_and_pd(keep, d1), _mm_andnot_pd(keep, den[v]));
      cb[v] = _mm_or_pd(_mm_and_pd(keep, nc), _mm_andnot_pd(keep, cb[v]));
      sb[v] = _mm_or_pd(_mm_and_pd(keep, ns), _mm_andnot_pd(keep, sb[v]));
      live[v] = _mm_andnot_pd(_mm_cmple_pd(moved, vTol), keep);
    }
    const int left = _mm_movemask_pd(live[0]) | _mm_movemask_pd(live[1]);
    if (!left) break;
    if (pass >= 1000) {
      converged = false;
      break;
    }
  }
  alignas(16) double c[kLanes], s[kLanes], h[kLanes];
  for (int v = 0; v < 2; ++v) {
    const __m128d m =
        _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(den[v], den[v]), _mm_mul_pd(num[v], num[v])));
    const __m128d vc = _mm_div_pd(den[v], m), vs = _mm_div_pd(num[v], m);
    const __m128d root = _mm_sqrt_pd(_mm_sub_pd(vOne, _mm_mul_pd(_mm_mul_pd(vE2, vs), vs)));
    const __m128d vh =
        _mm_sub_pd(_mm_add_pd(_mm_mul_pd(R[v], vc), _mm_mul_pd(Z[v], vs)), _mm_mul_pd(va, root));
    _mm_store_pd(c + 2 * v, vc), _mm_store_pd(s + 2 * v, vs), _mm_store_pd(h + 2 * v, vh);
  }
  for (int l = 0; l < kLanes; ++l) {
    lla[l][2] = h[l];
    lla[l][0] = std::atan2(s[l], c[l]);
    lla[l][1] = std::atan2(p[3 * l + 1], p[3 * l]);
  }
  return true;
}
#else
bool CartToLLA4(const Shape&, const double*, double (*)[3], double, bool&) { return false; }
#endif

// Planetocentric (psi, lon, r) of a planetodetic triple, with the rates when given.
void LLAToLLR(const Shape& sh, const double* lla, const double* rt, double* llr, double* llrRates) {
  double phi = lla[0], h = lla[2];
  double psiS = sh.PsiOf(phi);
  double delta = phi - psiS;
  double Rs = sh.Rs(psiS);
  double sd = std::sin(delta), cd = std::cos(delta);
  double r = std::sqrt(h * h + 2 * h * Rs * cd + Rs * Rs);
  double X = r > 0 ? h * sd / r : 0.0;
  double psi = psiS + std::asin(X);
  llr[0] = psi;
  llr[1] = lla[1];
  llr[2] = r;
  if (!rt || !llrRates) return;
  double phidot = rt[0], hdot = rt[2];
  double cphi = std::cos(phi), sphi = std::sin(phi);
  double psiSdot = sh.k / (cphi * cphi + sh.k * sh.k * sphi * sphi) * phidot;
  double ddelta = phidot - psiSdot;
  double Rsdot = sh.DRsDPsi(psiS, Rs) * psiSdot;
  double rdot =
      r > 0 ? (h * hdot + hdot * Rs * cd + h * Rsdot * cd - h * Rs * sd * ddelta + Rs * Rsdot) / r
            : hdot;
  double psidot = psiSdot;
  if (r > 0) {
    double Xdot = (hdot * sd + h * cd * ddelta) / r - X * rdot / r;
    psidot += Xdot / std::sqrt(1 - X * X);
  }
  llrRates[0] = psidot;
  llrRates[1] = rt[1];
  llrRates[2] = rdot;
}

// The point at height h on the normal through latitude phi: with the radius of
// curvature in the prime vertical N = a / sqrt(1 - e^2 sin^2 phi) it is
// ((N + h) cos phi cos lon, (N + h) cos phi sin lon, (N (1 - e^2) + h) sin phi);
// the velocity is its time derivative.
void LLAToCart(const Shape& sh, const double* lla, const double* rt, double* pos, double* vel) {
  const double sp = std::sin(lla[0]), cp = std::cos(lla[0]);
  const double sl = std::sin(lla[1]), cl = std::cos(lla[1]), h = lla[2];
  const double w2 = 1 - sh.e2 * sp * sp, N = sh.a / std::sqrt(w2);
  const double rho = (N + h) * cp, z = (N * (1 - sh.e2) + h) * sp;
  if (pos) {
    pos[0] = rho * cl;
    pos[1] = rho * sl;
    pos[2] = z;
  }
  if (!vel) return;
  if (std::fabs(rho) < 1e-8) {
    // on the axis the longitude rate stands for the angular speed away from it
    const double r = std::sqrt(rho * rho + z * z);
    vel[0] = rt[1] * r * cl;
    vel[1] = rt[1] * r * sl;
    vel[2] = rt[2] * sp;
    return;
  }
  const double phidot = rt[0], londot = rt[1], hdot = rt[2];
  const double dN = N * sh.e2 * sp * cp / w2 * phidot;  // dN/dt
  const double rhodot = (dN + hdot) * cp - (N + h) * sp * phidot;
  vel[0] = rhodot * cl - rho * sl * londot;
  vel[1] = rhodot * sl + rho * cl * londot;
  vel[2] = (dN * (1 - sh.e2) + hdot) * sp + (N * (1 - sh.e2) + h) * cp * phidot;
}

void SurfaceLLA(const Shape& sh, const double* p, double* out) {
  double g[3] = {p[0] / (sh.a * sh.a), p[1] / (sh.a * sh.a), p[2] / (sh.b * sh.b)};
  double gm = Mag(g);
  QoErr e;
  out[0] = gm > 0 ? QoUtSafeAsin(g[2] / gm, e) : 0.0;
  out[1] = std::atan2(p[1], p[0]);
  out[2] = 0.0;
}

const QoTAsNamedSlot kNames[] = {
    {6, "Obl1PtCartToLLA", QoAsCbAnyFn(Obl1PtCartToLLA)},
    {7, "Obl1PtCartToLLASurface", QoAsCbAnyFn(Obl1PtCartToLLASurface)},
    {9, "Obl1PtLLAToCart", QoAsCbAnyFn(Obl1PtLLAToCart)},
    {10, "Obl1PtLLAToLLR", QoAsCbAnyFn(Obl1PtLLAToLLR)},
    {14, "OblCartToLLA", QoAsCbAnyFn(OblCartToLLA)},
    {26, "OblLLAToCart", QoAsCbAnyFn(OblLLAToCart)},
    {15, "OblCartToLLASurface", QoAsCbAnyFn(OblCartToLLASurface)},
    {27, "OblLclRadC", QoAsCbAnyFn(OblLclRadC)},
    {28, "OblLclRadD", QoAsCbAnyFn(OblLclRadD)},
    {35, "OblTangent", QoAsCbAnyFn(OblTangent)},
    {30, "OblObstruct", QoAsCbAnyFn(OblObstruct)},
    {25, "OblIntersect", QoAsCbAnyFn(OblIntersect)},
    {23, "OblGrazingAng", QoAsCbAnyFn(OblGrazingAng)},
    {22, "OblGrazingAlt", QoAsCbAnyFn(OblGrazingAlt)},
    {8, "OblEclipse", QoAsCbAnyFn(OblEclipse)},
    {29, "OblCbChangeRad", QoAsCbAnyFn(OblCbChangeRad)},
};

const int32_t kBindOrder[] = {29, 6, 7, 8, 9, 10, 14, 15, 22, 23, 25, 26, 28, 27, 30, 35};

}  // namespace

void QoAsOblSphRegisterFuncs(QoErr& err) {
  QoAsCbRegisterNamedSlots(kNames, std::size(kNames), err);
}

void QoAsOblSphBind(QoTAsCentBody* cb, QoErr& err) {
  QoAsCbBindShape(cb, QO_AS_SHAPE_OBLATE, kNames, std::size(kNames), kBindOrder,
                  std::size(kBindOrder), kSource, err);
}

QoTAsCentBody* QoAsOblSphCreateBody(const char* name, const char* parentName, double gm, double a,
                                    double f, QoErr& err) {
  QoTAsCentBody* cb = QoAsCbNewShapeBody(name, parentName, gm, kSource, __LINE__, err);
  if (!cb) return nullptr;
  cb->RefDistance = a;
  cb->MinRadius = (1 - f) * a;
  cb->ShapeCode = QO_AS_SHAPE_OBLATE;
  cb->HasShapeParams = 1;
  cb->ShapeParams[0] = a;
  cb->ShapeParams[1] = (1 - f) * a;
  cb->ShapeParams[2] = f;
  QoAsOblSphBind(cb, err);
  return cb;
}

void Obl1PtCartToLLA(QoTAsCentBody* cb, const double* pos, const double* vel, double* lla,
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
  if (!lla && !rates) {
    err = QO_AS_ERR_NOTHING_ASKED;
    Post(err, __LINE__);
    return;
  }
  Shape sh(cb);
  double out[3];
  if (!CartToLLA(sh, pos, vel, out, rates, 1e-10)) err = QO_AS_ERR_NO_CONVERGE;
  if (lla) memcpy(lla, out, sizeof out);
}

void Obl1PtCartToLLASurface(QoTAsCentBody* cb, const double* pos, double* lla, QoErr& err) {
  err = 0;
  if (!pos || !lla) return void(err = pos ? QO_AS_ERR_NULL_OUT : QO_AS_ERR_NULL_ARG);
  SurfaceLLA(Shape(cb), pos, lla);
}

void OblCartToLLASurface(QoTAsCentBody* cb, const double* pos, int32_t count, double** lla,
                         QoErr& err) {
  err = 0;
  if (!pos) return void(err = QO_AS_ERR_NULL_ARG);
  if (!lla) return void(err = QO_AS_ERR_NULL_OUT);
  if (!QoAsEnsureTriples(lla, count, err)) return;
  Shape sh(cb);
  for (int32_t i = 0; i < count; ++i) SurfaceLLA(sh, pos + 3 * i, *lla + 3 * i);
}

void Obl1PtLLAToCart(QoTAsCentBody* cb, const double* lla, const double* rates, double* pos,
                     double* vel, QoErr& err) {
  err = 0;
  if (!lla) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  if (vel && !rates) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    vel = nullptr;
  }
  LLAToCart(Shape(cb), lla, rates, pos, vel);
}

void Obl1PtLLAToLLR(QoTAsCentBody* cb, const double* lla, const double* rates, double* llr,
                    double* llrRates, QoErr& err) {
  err = 0;
  if (!lla || (llrRates && !rates)) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    if (!lla) return;
    llrRates = nullptr;
  }
  double out[3];
  LLAToLLR(Shape(cb), lla, rates, out, llrRates);
  if (llr) memcpy(llr, out, sizeof out);
}

void OblCartToLLA(QoTAsCentBody* cb, const double* pos, const double* vel, int32_t count,
                  int32_t flags, double** lla, double** rates, QoErr& err) {
  bool wantPos = flags & QO_AS_ARRAY_POS, wantRates = flags & QO_AS_ARRAY_RATES;
  if (!QoAsArrayStart(pos, vel, count, flags, lla, rates, kSource, __LINE__, err)) return;
  Shape sh(cb);
  for (int32_t i = 0; i < count;) {
    // positions alone go four at a time where all four are plain cases
    if (!wantRates && i + kLanes <= count) {
      double out[kLanes][3];
      bool converged = true;
      if (CartToLLA4(sh, pos + 3 * i, out, 1e-8, converged)) {
        if (!converged) err = QO_AS_ERR_NO_CONVERGE;
        if (wantPos) memcpy(*lla + 3 * i, out, sizeof out);
        i += kLanes;
        continue;
      }
    }
    double out[3];
    if (!CartToLLA(sh, pos + 3 * i, wantRates ? vel + 3 * i : nullptr, out,
                   wantRates ? *rates + 3 * i : nullptr, 1e-8))
      err = QO_AS_ERR_NO_CONVERGE;
    if (wantPos) memcpy(*lla + 3 * i, out, sizeof out);
    ++i;
  }
}

void OblLLAToCart(QoTAsCentBody* cb, const double* lla, const double* rates, int32_t count,
                  int32_t flags, double** pos, double** vel, QoErr& err) {
  bool wantPos = flags & QO_AS_ARRAY_POS, wantVel = flags & QO_AS_ARRAY_RATES;
  if (!QoAsArrayStart(lla, rates, count, flags, pos, vel, kSource, __LINE__, err)) return;
  Shape sh(cb);
  for (int32_t i = 0; i < count; ++i) {
    LLAToCart(sh, lla + 3 * i, wantVel ? rates + 3 * i : nullptr, wantPos ? *pos + 3 * i : nullptr,
              wantVel ? *vel + 3 * i : nullptr);
  }
}

double OblLclRadC(QoTAsCentBody* cb, double psi, double, QoErr& err) {
  err = 0;
  Shape sh(cb);
  double c = std::cos(psi);
  return sh.a * (1 - sh.f) / std::sqrt(1 - sh.e2 * c * c);
}

double OblLclRadD(QoTAsCentBody* cb, double phi, double, QoErr& err) {
  err = 0;
  Shape sh(cb);
  double c = std::cos(phi);
  double t = (1 - c * c) * sh.k;
  return sh.a * std::sqrt((sh.k * t + c * c) / (c * c + t));
}

int32_t OblEclipse(QoTAsCentBody* cb, const double* P, const double* S, double rs, const double* C,
                   QoErr& err) {
  if (!P) return QoAsSphereShadow(P, S, rs, C, 0.0, kSource, err);
  QoErr e;
  double rho = std::sqrt(P[0] * P[0] + P[1] * P[1]);
  double R = OblLclRadC(cb, std::atan2(P[2], rho), std::atan2(P[1], P[0]), e);
  return QoAsSphereShadow(P, S, rs, C, R, kSource, err);
}

int32_t OblObstruct(QoTAsCentBody* cb, const double* A, const double* B, int32_t bg, int32_t space,
                    QoErr& err) {
  QoTAsObstructShape sh{};
  sh.cb = cb;
  sh.R = Shape(cb).a;
  sh.tangent = [](const QoTAsObstructShape& s, const double* p, const double* n, double* t1,
                  double* t2, QoErr& e) {
    Shape o(s.cb);
    QoUtOblGeomTangent(p, n, o.a, o.f, t1, t2, e);
  };
  sh.intersect = [](const QoTAsObstructShape& s, const double* p, const double* d, double* tn,
                    double* tf, QoErr& e) {
    Shape o(s.cb);
    return QoUtOblGeomLineIntersect(p, d, o.a, o.f, nullptr, nullptr, tn, tf, e);
  };
  sh.cartToLLA = Obl1PtCartToLLA;
  return QoAsShapeObstruct(sh, A, B, bg, space, kSource, err);
}

double OblGrazingAlt(QoTAsCentBody* cb, const double* A, const double* B, double* point,
                     int32_t* flag, QoErr& err) {
  err = 0;
  if (!A || !B) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return 0.0;
  }
  if (qo_as_vec::Coincident(A, B)) {
    double lla[3];
    Obl1PtCartToLLA(cb, A, nullptr, lla, nullptr, err);
    if (flag) *flag = 1;
    if (point) memcpy(point, A, 3 * sizeof(double));
    QoErr e;
    return Mag(A) - OblLclRadD(cb, lla[0], lla[1], e);
  }
  return QoAsGrazingAltSearch(cb, A, B, point, flag, 1e-6, Obl1PtCartToLLA, err);
}

double OblGrazingAng(QoTAsCentBody* cb, const double* a, const double* b, QoErr& err) {
  return GrazingAng(cb, a, b, err);
}

int32_t OblTangent(QoTAsCentBody* cb, const double* point, const double* normal, double* t1,
                   double* t2, QoErr& err) {
  Shape sh(cb);
  QoErr e;
  QoUtOblGeomTangent(point, normal, sh.a, sh.f, t1, t2, e);
  err = e == 5 ? QO_AS_ERR_NO_TANGENT : e;
  return static_cast<int32_t>(e);
}

int32_t OblIntersect(QoTAsCentBody* cb, const double* point, const double* dir, double* nearPt,
                     double* farPt, double* nearT, double* farT, QoErr& err) {
  Shape sh(cb);
  return QoUtOblGeomLineIntersect(point, dir, sh.a, sh.f, nearPt, farPt, nearT, farT, err);
}

void OblCbChangeRad(QoTAsCentBody* cb, double change, QoErr& err) {
  AsCbChangeRad(cb, change, err);
  if (err) return;
  double f = Shape(cb).f;
  cb->HasShapeParams = 1;
  cb->ShapeParams[0] = cb->RefDistance;
  cb->ShapeParams[1] = cb->MinRadius;
  cb->ShapeParams[2] = f;
}

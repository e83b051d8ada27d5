/*
 * Converts between Cartesian and spherical coordinates, for one point or an array, and goes
 * through a body's own surface routines to relate centric to detic latitude and to turn a radius
 * into a height. A spherical triple is latitude, longitude, radius, with angles in radians, and
 * its rates keep that order. The public conversions reject bad arguments and then hand over to
 * CartToSph or SphToCart, which check nothing themselves. The array forms settle flags and output
 * holders in QoAsArrayStart before their loop starts.
 */
#include "astro/bodies/QoAsSpherical.h"

#include <cmath>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtVector.h"

namespace {

constexpr const char* kSource = "QoAsSpherical";

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
}

// A non-null rates needs a non-null v; the callers drop or reject the request otherwise. The cases
// near the z axis and near the origin store the velocity in a form that SphToCart turns back into
// the same vector.
void CartToSph(const double* p, const double* v, double* sph, double* rates) {
  double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  double rho = std::sqrt(p[0] * p[0] + p[1] * p[1]);
  double lat, lon;
  QoErr e;
  // The second test keeps rho, a divisor in the rates below, away from zero relative to r. The
  // first guards the divisions by r.
  if (r >= 1e-8 && rho / r >= 1e-8) {
    lat = QoUtSafeAsin(p[2] / r, e);
    lon = std::atan2(p[1], p[0]);
    if (rates) {
      double sl = std::sin(lat), clat = std::cos(lat);
      double horiz = (p[0] * v[0] + p[1] * v[1]) / rho;
      // The velocity's component along the local north direction, divided by r.
      rates[0] = (clat * v[2] - horiz * sl) / r;
      rates[1] = (std::cos(lon) * v[1] - std::sin(lon) * v[0]) / rho;
      rates[2] = (p[0] * v[0] + p[1] * v[1] + p[2] * v[2]) / r;
    }
  } else if (r >= 1e-8) {
    lat = p[2] < 0 ? -M_PI / 2 : M_PI / 2;
    // Longitude has no meaning on the axis, so it carries the heading of the sideways motion, and
    // the longitude rate carries that motion's speed over r. With p = (0, 0, 2) and v = (0, 3, 1),
    // lon is pi/2, the rates are 0, 1.5 and 1, and SphToCart gives back (0, 3, 1).
    lon = rates ? std::atan2(v[1], v[0]) : 0.0;
    if (rates) {
      double rdot = (p[0] * v[0] + p[1] * v[1] + p[2] * v[2]) / r;
      double v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
      double across = v2 - rdot * rdot;
      rates[0] = 0.0;
      // Rounding can push the difference slightly below zero when the motion is purely radial,
      // hence the clamp before the root.
      rates[1] = std::sqrt(across > 0 ? across : 0.0) / r;
      rates[2] = rdot;
    }
  } else if (rates) {
    // At the origin the position has no direction, so latitude and longitude take the velocity's
    // and the whole speed becomes the radial rate. A zero velocity gives zero angles.
    double vm = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    lat = vm > 0 ? QoUtSafeAsin(v[2] / vm, e) : 0.0;
    lon = std::atan2(v[1], v[0]);
    rates[0] = 0.0;
    rates[1] = 0.0;
    rates[2] = vm;
  } else {
    lat = 0.0;
    lon = 0.0;
  }
  if (sph) {
    sph[0] = lat;
    sph[1] = lon;
    sph[2] = r;
  }
}

void SphToCart(const double* s, const double* rt, double* p, double* v) {
  double cl = std::cos(s[0]), sl = std::sin(s[0]);
  double co = std::cos(s[1]), so = std::sin(s[1]);
  double r = s[2];
  if (p) {
    p[0] = r * cl * co;
    p[1] = r * cl * so;
    p[2] = r * sl;
  }
  // rt may be null when no velocity is wanted, so it must not be read before this return.
  if (!v) return;
  double latdot = rt[0], londot = rt[1], rdot = rt[2];
  if (r >= 1e-8 && std::fabs(cl) >= 1e-8) {
    v[0] = rdot * co * cl - r * sl * latdot * co - r * cl * so * londot;
    v[1] = rdot * so * cl - r * sl * latdot * so + r * cl * co * londot;
    v[2] = rdot * sl + r * cl * latdot;
  } else if (r >= 1e-8) {
    // Counterpart of the axis case in CartToSph: the longitude is a heading and r * londot the
    // sideways speed, so the general formula, which scales londot by cos(lat), would lose that
    // motion.
    v[0] = r * londot * co;
    v[1] = r * londot * so;
    v[2] = rdot * sl;
  } else {
    v[0] = rdot * co * cl;
    v[1] = rdot * so * cl;
    v[2] = rdot * sl;
  }
}

}  // namespace

// The holders themselves are tested, not the arrays they point to, since a holder with null in it
// is a request to allocate.
QoErr QoAsArrayArgsError(const double* in, const double* inRates, int32_t flags, double** out,
                         double** outRates) {
  bool wantPos = flags & QO_AS_ARRAY_POS, wantRates = flags & QO_AS_ARRAY_RATES;
  if (!in || (wantRates && !inRates)) return QO_AS_ERR_NULL_ARG;
  if ((wantPos && !out) || (wantRates && !outRates)) return QO_AS_ERR_NULL_OUT;
  if (!wantPos && !wantRates) return QO_AS_ERR_NOTHING_ASKED;
  return 0;
}

bool QoAsEnsureTriples(double** holder, int32_t count, QoErr& err) {
  err = 0;
  // A buffer already in the holder is used as it is and must have room for 3 * count doubles.
  if (*holder) return true;
  // With nothing to convert the holder stays null and the call still succeeds; the callers' loops
  // then do not run.
  if (count <= 0) return true;
  *holder = static_cast<double*>(QoMMemAlloc(static_cast<size_t>(count) * 3, sizeof(double), err));
  return *holder != nullptr;
}

bool QoAsArrayStart(const double* in, const double* inRates, int32_t count, int32_t flags,
                    double** out, double** outRates, const char* source, int line, QoErr& err) {
  err = QoAsArrayArgsError(in, inRates, flags, out, outRates);
  if (err) {
    QoErr e;
    QoUtErrorPost(err, source, line, 0, e);
    return false;
  }
  if ((flags & QO_AS_ARRAY_POS) && !QoAsEnsureTriples(out, count, err)) return false;
  return !(flags & QO_AS_ARRAY_RATES) || QoAsEnsureTriples(outRates, count, err);
}

bool QoAsHoldTriples(double** holder, int32_t count, QoErr& err) {
  if (!*holder) {
    *holder = static_cast<double*>(
        QoMMemAlloc(count > 0 ? static_cast<size_t>(count) : 1, 3 * sizeof(double), err));
  }
  return *holder != nullptr;
}

void QoAsCartToSpherical(const double* pos, const double* vel, double* sph, double* rates,
                         QoErr& err) {
  err = 0;
  if (!pos) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  // Rates cannot be formed without a velocity, so the request is dropped and the rates array is
  // left untouched. It becomes an error only if sph is null as well.
  if (!vel) rates = nullptr;
  if (!sph && !rates) {
    err = QO_AS_ERR_NOTHING_ASKED;
    Post(err, __LINE__);
    return;
  }
  CartToSph(pos, vel, sph, rates);
}

void QoAsCartToSphericalArray(const double* pos, const double* vel, int32_t count, int32_t flags,
                              double** sph, double** rates, QoErr& err) {
  bool wantPos = flags & QO_AS_ARRAY_POS, wantRates = flags & QO_AS_ARRAY_RATES;
  if (!QoAsArrayStart(pos, vel, count, flags, sph, rates, kSource, __LINE__, err)) return;
  for (int32_t i = 0; i < count; ++i) {
    // Outputs that were not asked for are passed as null, so their holders are not dereferenced
    // and may be null.
    CartToSph(pos + 3 * i, wantRates ? vel + 3 * i : nullptr, wantPos ? *sph + 3 * i : nullptr,
              wantRates ? *rates + 3 * i : nullptr);
  }
}

void QoAsSphericalToCart(const double* sph, const double* rates, double* pos, double* vel,
                         QoErr& err) {
  err = 0;
  if (!sph) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  if (!rates) vel = nullptr;
  if (!pos && !vel) {
    err = QO_AS_ERR_NOTHING_ASKED;
    Post(err, __LINE__);
    return;
  }
  SphToCart(sph, rates, pos, vel);
}

void QoAsSphericalToCartArray(const double* sph, const double* rates, int32_t count, int32_t flags,
                              double** pos, double** vel, QoErr& err) {
  bool wantPos = flags & QO_AS_ARRAY_POS, wantVel = flags & QO_AS_ARRAY_RATES;
  if (!QoAsArrayStart(sph, rates, count, flags, pos, vel, kSource, __LINE__, err)) return;
  for (int32_t i = 0; i < count; ++i) {
    SphToCart(sph + 3 * i, wantVel ? rates + 3 * i : nullptr, wantPos ? *pos + 3 * i : nullptr,
              wantVel ? *vel + 3 * i : nullptr);
  }
}

double QoAsCentricLatitude(const double* pos, QoErr& err) {
  err = 0;
  if (!pos) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return 0.0;
  }
  double rho = std::sqrt(pos[0] * pos[0] + pos[1] * pos[1]);
  if (rho > 1e-12) return std::atan2(pos[2], rho);
  // On the axis the sign of z picks the pole. The origin counts as north and gives pi/2, unlike
  // CartToSph, which gives 0 there for a point without rates.
  return pos[2] >= 0 ? M_PI / 2 : -M_PI / 2;
}

// Only the latitude is really converted, at the surface point in the given centric direction; the
// height is carried over unchanged. The output is written last, so c and d may be the same array.
void QoAsCbCentricToDetic(QoTAsCentBody* cb, const double* c, double* d, QoErr& err) {
  err = 0;
  if (!cb || !c || !d) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  double h = c[2];
  double r = QoAsCbRadiusCentric(cb, c[0], c[1], err);
  if (err) return;
  double p[3] = {r * std::cos(c[0]) * std::cos(c[1]), r * std::cos(c[0]) * std::sin(c[1]),
                 r * std::sin(c[0])};
  double lla[3];
  QoAsCb1PtCartToLLA(cb, p, nullptr, lla, nullptr, err);
  if (err) return;
  d[0] = lla[0];
  d[1] = lla[1];
  d[2] = h;
}

// The reverse route: the surface point of the detic latitude is found in Cartesian form and its
// centric latitude read off. Inputs are copied first, so d and c may be the same array. The
// longitude comes back from atan2 and so lies within -pi to pi.
void QoAsCbDeticToCentric(QoTAsCentBody* cb, const double* d, double* c, QoErr& err) {
  err = 0;
  if (!cb || !d || !c) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  double surf[3] = {d[0], d[1], 0.0}, h = d[2];
  double p[3];
  QoAsCb1PtLLAToCart(cb, surf, nullptr, p, nullptr, err);
  if (err) return;
  double rho = std::sqrt(p[0] * p[0] + p[1] * p[1]);
  // On the axis the quotient would divide by zero, so the pole is chosen by the sign of z.
  c[0] = rho == 0.0 ? (p[2] >= 0 ? M_PI / 2 : -M_PI / 2) : std::atan(p[2] / rho);
  c[1] = std::atan2(p[1], p[0]);
  c[2] = h;
}

// Starts at the surface point of lat and lon, moves along the direction u of those angles until
// the distance from the centre equals radius, and returns the altitude the body assigns to that
// point. A failure returns 0.0 with err set.
double QoAsCbAltOfRadius(QoTAsCentBody* cb, double lat, double lon, double radius, QoErr& err) {
  err = 0;
  if (!cb) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return 0.0;
  }
  double surf[3] = {lat, lon, 0.0}, p[3];
  QoAsCb1PtLLAToCart(cb, surf, nullptr, p, nullptr, err);
  if (err) return 0.0;
  double u[3] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
  double up = u[0] * p[0] + u[1] * p[1] + u[2] * p[2];
  double p2 = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
  // The larger root of |p + s * u| = radius. For p = (6, 0, 0), u = (1, 0, 0) and radius 10 it is
  // 10 - 6 = 4. The radius must be no less than the line's distance from the centre, or the root's
  // argument is negative.
  double s = std::sqrt(up * up - (p2 - radius * radius)) - up;
  double q[3] = {p[0] + s * u[0], p[1] + s * u[1], p[2] + s * u[2]};
  double lla[3];
  QoAsCb1PtCartToLLA(cb, q, nullptr, lla, nullptr, err);
  return err ? 0.0 : lla[2];
}

/*
 * Gives the positions of the Sun and the Moon relative to the Earth, and the state of a body
 * described by linearly changing mean elements. A Sun request goes to the Earth body if one can be
 * found or created, then to the ephemeris file, and last to a short series rotated to J2000. A
 * Moon request tries the file and then its own series. The series work in ecliptic angles, turn
 * them into equatorial axes and yield metres.
 */
#include "astro/bodies/QoAsSunPrp.h"

#include <cmath>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbToCb.h"
#include "astro/bodies/QoAsJCrdOps.h"
#include "astro/bodies/QoAsJTfmMtx.h"
#include "astro/bodies/QoAsJpl.h"
#include "astro/bodies/QoAsSpherical.h"
#include "astro/orbits/QoAsConvElm.h"
#include "core/QoUtError.h"
#include "math/QoUtVector.h"
#include "time/QoUtDate.h"

namespace {

constexpr char kSource[] = "QoAsSunPrp";
constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kArcsecToRad = 4.848136e-06;

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
}

// The file's answer for a body relative to the Earth; false when it has none.
bool FromFile(double time, int32_t body, double* pos, double* utcJd, QoErr& err) {
  // A date conversion error stays local. utcJd is handed over before the lookup, so a caller can
  // feed it to a series when the file has no answer.
  QoErr e = 0;
  double jed = QoUtDateEpSecToJED(time, utcJd, e);
  int32_t inside = 0;
  QoAsJplGetPosVel(jed, body, QO_JPL_EARTH, pos, nullptr, &inside, err);
  return !err && inside;
}

// Brings an angle into 0 to 2 pi; fmod keeps the sign of x, so -1 comes out as about 5.283.
double Reduce(double x) {
  x = std::fmod(x, kTwoPi);
  return x < 0.0 ? x + kTwoPi : x;
}

struct Term {
  double D, l, lp, F;  // multiples of the fundamental arguments
  // Amplitude in arcseconds, applied to a sine for longitude and latitude and to a cosine for
  // parallax.
  double c;
};

}  // namespace

void QoAsSunLowPrecision(double utcJd, double* pos) {
  const double d = utcJd - 2451545.0;
  // L, g and l are the mean longitude, mean anomaly and ecliptic longitude in radians, with d in
  // days from J2000. Before that epoch fmod can return negative angles, which is harmless because
  // they only enter sines and cosines.
  const double L = std::fmod(4.89495 + 0.017202792 * d, kTwoPi);
  const double g = std::fmod(6.24004 + 0.01720197 * d, kTwoPi);
  const double l = L + 0.033423 * std::sin(g) + 0.000349 * std::sin(2 * g);
  // Distance in metres. At d = 0, g is 6.24004 and R comes to about 1.471e11.
  const double R = 149619800000.0 - 2499797000.0 * std::cos(g) - 20940000.0 * std::cos(2 * g);
  QoErr e = 0;
  const double eps = QoAsTrueObliquity(utcJd, QO_AS_NUT80_TERMS, e);
  // The Sun's ecliptic latitude is taken as zero, so a turn about the x axis by the obliquity is
  // all that is needed to reach the equator.
  pos[0] = R * std::cos(l);
  pos[1] = R * std::cos(eps) * std::sin(l);
  pos[2] = R * std::sin(eps) * std::sin(l);
}

void QoAsSunLowPrecisionJ2000(double time, double* pos) {
  QoErr e = 0;
  double u = 0;
  // Only the date written to u is used; the returned ephemeris date is dropped.
  QoUtDateEpSecToJED(time, &u, e);
  double ofDate[3], M[9];
  QoAsSunLowPrecision(u, ofDate);
  QoAsMeanOfDateToJ2000Mtx(time, M, e);
  QoUtMatVecMult(M, ofDate, pos, e);
}

void QoAsSunPosFromEarth(double time, double* pos, QoErr& err) {
  err = 0;
  if (!pos) return Post(err = QO_AS_ERR_NULL_OUT, __LINE__);
  QoErr e = 0;
  QoTAsCentBody* earth = QoAsCbFind("Earth", e);
  // Failure to find or create the Earth is kept in e and not reported, because the file and the
  // series can still answer.
  if (!earth) earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, e);
  if (earth) {
    // Once there is an Earth body its answer is final: an error goes to the caller and no fallback
    // is tried.
    QoAsCbSunPos(earth, time, pos, nullptr, err);
    return;
  }
  double jd = 0.0;
  if (FromFile(time, QO_JPL_SUN, pos, &jd, err)) return;
  QoAsSunLowPrecisionJ2000(time, pos);
}

double* QoAsSunPosFromEarthArray(const double* times, int32_t count, QoErr& err) {
  err = 0;
  if (!times || count < 0) {
    Post(err = QO_AS_ERR_NULL_ARG, __LINE__);
    return nullptr;
  }
  QoErr e = 0;
  QoTAsCentBody* earth = QoAsCbFind("Earth", e);
  if (!earth) earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, e);
  double* out = nullptr;
  if (earth) {
    QoAsCbSunPosArray(earth, times, count, &out, nullptr, err);
    return out;
  }
  // This makes room for one triple even when count is 0, so an empty request still returns a
  // non-null array on this route.
  if (!QoAsHoldTriples(&out, count, err)) return nullptr;
  for (int32_t k = 0; k < count; ++k) {
    double jd = 0.0;
    // The choice between file and series is made separately for each time, so one array can mix
    // both sources.
    if (!FromFile(times[k], QO_JPL_SUN, out + 3 * k, &jd, err))
      QoAsSunLowPrecisionJ2000(times[k], out + 3 * k);
  }
  return out;
}

void QoAsMoonPosFromEarth(double time, double* pos, QoErr& err) {
  err = 0;
  if (!pos) return Post(err = QO_AS_ERR_NULL_OUT, __LINE__);
  double jd = 0.0;
  if (FromFile(time, QO_JPL_MOON, pos, &jd, err)) return;
  // jd was filled by FromFile although it returned false.
  QoAsMoonSeries(jd, pos);
}

void QoAsMoonSeries(double utcJd, double* pos) {
  const double d = utcJd - 2415020.0;
  const double T = d / 36525.0, T2 = T * T;
  // Coefficients are in degrees: a constant, a rate per day and a term in centuries squared. The
  // result is in radians.
  auto arg = [&](double c0, double c1, double c2) { return (c0 + c1 * d + c2 * T2) * kDegToRad; };
  const double D = arg(350.737486, 12.1907491914, -0.001436);
  const double l = arg(-63.895392, 13.0649924465, 0.009192);
  const double lp = arg(-1.52415, 0.985600267, -0.00015);
  const double F = arg(11.250889, 13.229350449, -0.003211);
  const double Ldeg = 270.434164 + 13.1763965268 * d - 0.001133 * T2;
  static const Term kLon[] = {
      {0, 1, 0, 0, 22639.4},   {-2, 1, 0, 0, -4586.426}, {2, 0, 0, 0, 2369.902},
      {0, 2, 0, 0, 769.016},   {0, 0, 1, 0, -668.111},   {0, 0, 0, 2, -411.608},
      {-2, 2, 0, 0, -211.656}, {-2, 1, 1, 0, -205.962},  {1, 0, 0, 0, -125.154},
      {2, 1, 0, 0, 191.953},   {-2, 0, 1, 0, -165.145},  {0, 1, -1, 0, 147.693},
      {0, 1, 1, 0, -109.667},
  };
  static const Term kLat[] = {
      {0, 0, 0, 1, 18461.48},  {0, 1, 0, 1, 1010.18}, {0, -1, 0, 1, -999.695},
      {-2, 0, 0, 1, -623.658}, {2, 0, 0, 1, 117.262}, {2, -1, 0, 1, 199.485},
      {-2, 1, 0, 1, -166.577}, {0, 2, 0, 1, 61.913},
  };
  static const Term kPar[] = {
      {0, 1, 0, 0, 186.5398}, {-2, 1, 0, 0, 34.3117}, {2, 0, 0, 0, 28.2333}, {0, 2, 0, 0, 10.1657},
      {2, 1, 0, 0, 3.0861},   {-2, 0, 1, 0, 1.9202},  {-2, 1, 1, 0, 1.4455}, {0, 1, -1, 0, 1.1542},
  };
  // A row starting {-2, 1, 0, 0} stands for the angle l - 2 * D.
  auto angle = [&](const Term& t) { return t.D * D + t.l * l + t.lp * lp + t.F * F; };
  // All three sums run in arcseconds, so the longitude in degrees is scaled by 3600 first. The
  // conversion to radians must wait until every term has been added.
  double lon = 3600.0 * std::fmod(Ldeg, 360.0), lat = 0.0, par = 3422.7;
  for (const Term& t : kLon) lon += t.c * std::sin(angle(t));
  for (const Term& t : kLat) lat += t.c * std::sin(angle(t));
  for (const Term& t : kPar) par += t.c * std::cos(angle(t));
  lon *= kArcsecToRad;
  lat *= kArcsecToRad;
  par *= kArcsecToRad;
  // The distance in Earth radii follows from the parallax. The constant 3422.7 alone is 0.016594
  // radians, giving about 60.27 radii, or 3.844e8 m after the final scaling.
  const double s = 1.0 / std::sin(par);
  pos[0] = std::cos(lat) * std::cos(lon) * s;
  pos[1] = std::cos(lat) * std::sin(lon) * s;
  pos[2] = std::sin(lat) * s;
  QoAsEclipticToEquator1950(utcJd, pos);
  for (int k = 0; k < 3; ++k) pos[k] *= 6378140.0;
}

// Rotates v in place about the x axis by the obliquity e, leaving v[0] alone. At T = 0 the vector
// (0, 1, 0) becomes about (0, 0.9174, 0.3979).
void QoAsEclipticToEquator1950(double utcJd, double* v) {
  const double T = (utcJd - 2433282.423) * 2.737834305407062e-05;
  const double e =
      (23.4457888889 - 0.01301388889 * T - 9.44444444e-07 * T * T - 5e-07 * T * T * T) * kDegToRad;
  // Both components are copied because v[1] is overwritten before v[2] is computed.
  const double y = v[1], z = v[2];
  v[1] = std::cos(e) * y - std::sin(e) * z;
  v[2] = std::cos(e) * z + std::sin(e) * y;
}

void QoAsMeanElementsPos(double time, double refTime, const QoTAsMeanElements* rec, double mu,
                         double* pos, double* vel, QoErr& err) {
  err = 0;
  if (!rec) return Post(err = QO_AS_ERR_NULL_ARG, __LINE__);
  // The element rates must be per unit of time and refTime.
  const double dt = time - refTime;
  const double a = rec->a + rec->aRate * dt, e = rec->e + rec->eRate * dt;
  const double i = rec->i + rec->iRate * dt, node = rec->node + rec->nodeRate * dt;
  const double P = rec->lonPeri + rec->lonPeriRate * dt, L = rec->meanLon + rec->meanLonRate * dt;
  // The longitudes are sums of angles, so differences recover the argument of periapsis and the
  // mean anomaly. With P = 1 and node = 2, w is -1, reduced to about 5.283.
  const double w = Reduce(std::fmod(P - node, kTwoPi)), M = Reduce(std::fmod(L - P, kTwoPi));
  // The first element is the periapsis distance, not a: a = 10 and e = 0.2 give 8. The true
  // anomaly is a placeholder until the next line; if that fails, pos and vel are left untouched.
  QoTAsClassical c{(1.0 - e) * a, e, i, node, w, 0.0};
  c.nu = QoAsMeanToTrueAnom(M, e, err);
  if (err) return;
  QoAsClassicalToCart(&c, mu, pos, vel, nullptr, err);
}

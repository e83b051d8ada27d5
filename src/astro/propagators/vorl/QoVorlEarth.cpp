// Time scales of a run, the Earth's orientation (IAU 1976 precession, a short nutation
// series, apparent sidereal time, no polar motion; or the system's IAU 1980 Earth) and the
// geocentric Sun and Moon.
#include <cmath>

#include "astro/bodies/QoAsJCrdOps.h"
#include "astro/bodies/QoAsJTfmMtx.h"
#include "astro/propagators/vorl/QoVorl.h"
#include "time/QoUtDate.h"

namespace {

constexpr double kAu = 149597870000.0;
constexpr double kAuPerDay = 1731456.8287037036;
constexpr double kTtTai = 32.184;
constexpr double kUt1Offset = 0.216;  // UTC - UT1 where the orientation file has no value
constexpr double kArcsec = 4.84813681109536e-06;
constexpr double kDeg = 0.017453292519943295;
constexpr double kTimeSecToRad = 7.27220521664304e-05;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kUnixJd = 2440587.5;

QoTVorlBodies g_b;
int32_t g_model = QO_VORL_EARTH_OWN;

// The system's leap seconds at a UTC Julian date (10 s before the table starts).
double DeltaAt(double jdUtc) {
  QoErr e = 0;
  const double d = QoUtDateGetDeltaAT(jdUtc, e);
  return e ? 10.0 : d;
}

// UT1 - UTC from the Earth orientation file where it brackets the date, else -0.216 s.
double Ut1MinusUtc(double jdTt) {
  QoErr code = 0;
  if (!QoAsEopGetList()) return -kUt1Offset;
  QoAsEopLocate(jdTt, code);
  if (code != QO_EOP_BRACKETED) return -kUt1Offset;
  QoErr e = 0;
  const double d = QoAsEopUt1MinusUtc(jdTt, e);
  return e ? -kUt1Offset : d;
}

void Mul(const double* a, const double* b, double* out) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      out[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
}

// UT1 seconds from the held day's noon.
double Ut1FromNoon(const QoTVorlBodies& b, double f) {
  const double utc = b.secs - QoVorlTaiMinusUtc(b.secs + 86400.0 * (b.day - 2440588.0) + 43200.0);
  return utc + Ut1MinusUtc(b.day + f);
}

void Keep(QoTVorlBodies& b, const double* P, const double* N, double dpsi, double deps,
          double meanObl, double gast) {
  for (int i = 0; i < 9; ++i) b.p[i] = P[i];
  Mul(N, P, b.np);
  const double cg = std::cos(gast), sg = std::sin(gast);
  const double R[9] = {cg, sg, 0, -sg, cg, 0, 0, 0, 1};
  Mul(R, b.np, b.rnp);
  b.dpsi = dpsi;
  b.deps = deps;
  b.meanObl = meanObl;
  b.gast = gast;
}

// The system's Earth at the held time: nutation and mean obliquity at the TT date, and the
// sidereal angle from the UT1 day's midnight polynomial and the seconds since, which keep
// the turn to the microsecond a Julian date cannot.
void SystemEarth(QoTVorlBodies& b, const double* P, double f) {
  const double jed = b.day + f;
  QoErr e = 0;
  double dpsi = 0, deps = 0;
  QoAsNutationAngles(jed, QO_AS_NUT80_TERMS, &dpsi, &deps, e);
  const double em = QoAsMeanObliquity(jed, e);
  double N[9];
  QoAsNutAnglesToMtx(dpsi, em, em + deps, N);
  const double gast = QoAsGmstMidnight(b.day - 0.5, e) +
                      (Ut1FromNoon(b, f) + 43200.0) * QoAsSiderealRate() +
                      dpsi * std::cos(em + deps);
  Keep(b, P, N, dpsi, deps, em, std::fmod(gast, kTwoPi));
}

}  // namespace

void QoVorlSetEarthModel(int32_t model) {
  g_model = model == QO_VORL_EARTH_IAU1980 ? QO_VORL_EARTH_IAU1980 : QO_VORL_EARTH_OWN;
}

int32_t QoVorlEarthModel() { return g_model; }

void QoVorlSetTimeTables() { g_b = QoTVorlBodies{}; }

double QoVorlTaiMinusUtc(double utc) { return DeltaAt(kUnixJd + utc / 86400.0); }

double QoVorlUtcToTai(double utc) {
  double day, secs;
  QoVorlSplitTime(utc, &day, &secs);
  secs += QoVorlTaiMinusUtc(utc);
  return secs + 86400.0 * (day - 2440588.0) + 43200.0;
}

double QoVorlTaiToUtc(double tai) {
  // the offset at the UTC instant, found from the one at the TAI instant
  const double guess = tai - QoVorlTaiMinusUtc(tai);
  return tai - QoVorlTaiMinusUtc(guess);
}

void QoVorlSplitTime(double t, double* day, double* secs) {
  const double d = std::floor(t / 86400.0);
  *secs = t - 86400.0 * d - 43200.0;
  *day = d + 2440588.0;
}

const QoTVorlBodies& QoVorlBodies() { return g_b; }

void QoVorlEarthOrientation() {
  QoTVorlBodies& b = g_b;
  const double d0 = b.day - 2451545.0;
  const double f = (b.secs + kTtTai) / 86400.0;
  const double T = (d0 + f) * 2.7378507871321012e-5;
  const double y = std::fmod(4.0 * d0, 1461.0) / 1461.0 + f * 0.00273785079;
  // precession
  const double zeta = (2306.2181 * T + 0.30188 * T * T + 0.017998 * T * T * T) * kArcsec;
  const double theta = (2004.3109 * T - 0.42665 * T * T - 0.041833 * T * T * T) * kArcsec;
  const double z = (2306.2181 * T + 1.09468 * T * T + 0.018203 * T * T * T) * kArcsec;
  const double cz = std::cos(z), sz = std::sin(z), ct = std::cos(theta), st = std::sin(theta),
               cq = std::cos(zeta), sq = std::sin(zeta);
  const double P[9] = {cz * ct * cq - sz * sq,
                       -cz * ct * sq - sz * cq,
                       -cz * st,
                       sz * ct * cq + cz * sq,
                       -sz * ct * sq + cz * cq,
                       -sz * st,
                       st * cq,
                       -st * sq,
                       ct};
  if (g_model == QO_VORL_EARTH_IAU1980) {
    SystemEarth(b, P, f);
    return;
  }
  // fundamental arguments
  const double M = (-2.47457 - 0.95056 * T - 0.00016 * T * T) * kDeg + kTwoPi * y;
  const double L = (-79.534094 + 0.769531 * T + 0.000303 * T * T) * kDeg + kTwoPi * y;
  const double D = (-62.149731 - 52.888649 * T - 0.00143 * T * T) * kDeg +
                   kTwoPi * (std::fmod(3.0 * d0, 24350.0) / 24350.0 + f * 0.03386721424 +
                             std::fmod(d0, 2435.0) / 2435.0 + std::fmod(d0, 30.0) / 30.0);
  const double Om = (125.043347 - 134.137845 * T + 0.002085 * T * T) * kDeg -
                    kTwoPi * (std::fmod(d0, 7305.0) / 7305.0 + f * 0.00013689254);
  const double dpsi = (-17.25 * std::sin(Om) + 0.21 * std::sin(2 * Om) - 1.27 * std::sin(2 * L) -
                       0.20 * std::sin(2 * (D + L)) + 0.13 * std::sin(M)) *
                      kArcsec;
  const double deps = (9.21 * std::cos(Om) - 0.09 * std::cos(2 * Om) + 0.55 * std::cos(2 * L) +
                       0.09 * std::cos(2 * (D + L))) *
                      kArcsec;
  const double em = (23.43929111 - 0.0130047 * T) * kDeg;
  const double et = em + deps;
  const double cp = std::cos(dpsi), sp = std::sin(dpsi);
  const double omc = sp * sp / (1.0 + cp);  // 1 - cos dpsi without cancellation
  const double cm = std::cos(em), sm = std::sin(em), ce = std::cos(et), se = std::sin(et);
  const double sde = std::sin(deps);
  const double N[9] = {cp,
                       -cm * sp,
                       -sm * sp,
                       ce * sp,
                       cp * cm * ce + sm * se,
                       -sde - omc * sm * ce,
                       se * sp,
                       sde - omc * cm * se,
                       cp * sm * se + cm * ce};
  // apparent sidereal time from UT1
  const double u = Ut1FromNoon(b, f);
  const double gast = dpsi * std::cos(et) +
                      kTimeSecToRad * (u - 19089.4515859 + 184.812866 * T + 0.093104 * T * T) +
                      kTwoPi * y;
  Keep(b, P, N, dpsi, deps, em, gast);
}

void QoVorlSetTime(double t) {
  QoTVorlBodies& b = g_b;
  QoVorlSplitTime(t, &b.day, &b.secs);
  b.jed = b.day + (b.secs + kTtTai) / 86400.0;
  QoVorlEarthOrientation();
}

int32_t QoVorlUpdateBodies(double t) {
  QoTVorlBodies& b = g_b;
  QoVorlSetTime(t);
  double e[3], ev[3], s[3], sv[3], m[3], mv[3];
  int32_t st = QoVorlEphemState(b.jed, 3, 1, e, ev);
  if (st == QO_VORL_OK) st = QoVorlEphemState(b.jed, 10, 1, s, sv);
  if (st == QO_VORL_OK) st = QoVorlEphemState(b.jed, 11, 1, m, mv);
  if (st != QO_VORL_OK) return st;
  for (int i = 0; i < 3; ++i) {
    b.sun[i] = (s[i] - e[i]) * kAu;
    b.sunVel[i] = (sv[i] - ev[i]) * kAuPerDay;
    b.moon[i] = (m[i] - e[i]) * kAu;
    b.moonVel[i] = (mv[i] - ev[i]) * kAuPerDay;
  }
  return QO_VORL_OK;
}

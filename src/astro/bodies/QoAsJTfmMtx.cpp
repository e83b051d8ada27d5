#include "astro/bodies/QoAsJTfmMtx.h"

#include <cmath>
#include <cstring>

#include "astro/bodies/QoAsEarthValues.h"
#include "astro/bodies/QoAsJCrdOps.h"
#include "astro/bodies/QoAsJpl.h"
#include "core/QoUtError.h"
#include "math/QoUtVector.h"
#include "time/QoUtDate.h"

namespace {

constexpr const char* kSrc = "QoAsJTfmMtx";
constexpr double kJ2000 = 2451545.0;
constexpr double kUnset = -1e30;
constexpr double kKeyTol = 1e-7;  // days

bool NullOut(const double* m, int line, QoErr& err) {
  if (m) return false;
  err = QO_AS_ERR_NULL_OUT;
  QoErr e;
  QoUtErrorPost(err, kSrc, line, 0, e);
  return true;
}

struct PrecNut {
  double grid = kUnset;
  uint64_t gen = 0;     // Earth-orientation generation it was computed under
  uint64_t serial = 0;  // counts recomputations
  double meanObl = 0, dpsi = 0, trueObl = 0, eqeq = 0;
  double P[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double N[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double NP[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double W[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

struct EpochCache {
  double keyT = kUnset, keyE = kUnset;
  uint64_t gen = 0;
  double M[9] = {};
  double epochGrid = kUnset;
  uint64_t epochGen = 0;
  double E[9] = {};
  double F[9] = {};
  uint64_t fSerial = 0;  // the state that F was formed with
};

struct Caches {
  PrecNut s;
  // The last two inertial-to-fixed rotations, each as computed for its exact time: a cycle
  // asks every vehicle at one time and at a probe step after it, and the two must not push
  // each other out. The last one answers within the key tolerance, the other at its own
  // time only.
  struct I2f {
    double key = kUnset, t = kUnset, utc = kUnset;  // TT and UTC Julian dates, epoch seconds
    uint64_t gen = 0;
    uint64_t dateGen = 0;  // the dates' generation the UTC date was found under
    double m[9] = {};
  } i2f[2];
  int32_t i2fLast = 0;
  EpochCache moe, toe;
  double msKey1 = kUnset, msKey2 = kUnset;
  uint64_t msGen = 0;
  double ms[9] = {};
};
Caches g;

double Interval() { return QoAsEarth.nutInterval; }

// The state holds for the date: computed under the current inputs, within half an interval.
bool StateHolds(double d) {
  return g.s.gen == QoAsEarthOrientGen && std::fabs(d - g.s.grid) <= Interval() / 2;
}

double GridDate(double d) {
  double I = Interval();
  if (I <= 0) return d;
  double x = d > kJ2000 ? (d - kJ2000 + I / 2) / I : (d - kJ2000 - I / 2) / I;
  return kJ2000 + I * std::trunc(x);
}

// IAU 1976 precession, J2000 to mean of date, at a Julian ephemeris date.
void PrecAt(double d, double* P) {
  double D = d - kJ2000;
  double zeta = ((1.7907231e-21 * D + 1.0970559e-15) * D + 3.0611528720122e-07) * D;
  double z = ((1.8111197e-21 * D + 3.9781541e-15) * D + 3.0611528720122e-07) * D;
  double th = ((-4.1622024e-21 * D - 1.55048e-15) * D + 2.6604170992935e-07) * D;
  QoAsPrecAnglesToMtx(zeta, z, th, P);
}

}  // namespace

void QoAsPrecAnglesToMtx(double zeta, double z, double th, double* P) {
  double ct = std::cos(th), st = std::sin(th), cz = std::cos(zeta), sz = std::sin(zeta);
  double cZ = std::cos(z), sZ = std::sin(z);
  P[0] = ct * cz * cZ - sz * sZ;
  P[1] = -ct * sz * cZ - cz * sZ;
  P[2] = -st * cZ;
  P[3] = ct * cz * sZ + sz * cZ;
  P[4] = cz * cZ - ct * sz * sZ;
  P[5] = -st * sZ;
  P[6] = st * cz;
  P[7] = -sz * st;
  P[8] = ct;
}

namespace {

void PolarAt(double d, double* W) {
  double x = 0, y = 0;
  QoErr e;
  QoAsEopPolarMotion(d, &x, &y, e);
  W[0] = 1 - x * x / 2;
  W[1] = x * y;
  W[2] = x;
  W[3] = 0;
  W[4] = 1 - y * y / 2;
  W[5] = -y;
  W[6] = -x;
  W[7] = y;
  W[8] = 1 - (x * x + y * y) / 2;
}

}  // namespace

void QoAsNutAnglesToMtx(double dpsi, double e0, double e, double* N) {
  double cp = std::cos(dpsi), sp = std::sin(dpsi);
  double c0 = std::cos(e0), s0 = std::sin(e0), c = std::cos(e), s = std::sin(e);
  N[0] = cp;
  N[1] = -sp * c0;
  N[2] = -sp * s0;
  N[3] = sp * c;
  N[4] = cp * c * c0 + s * s0;
  N[5] = cp * c * s0 - s * c0;
  N[6] = sp * s;
  N[7] = cp * s * c0 - c * s0;
  N[8] = cp * s * s0 + c * c0;
}

namespace {

// Sidereal angle of the three time-dependent Earth-fixed rotations at epoch seconds t, with
// Julian ephemeris date d and UTC Julian date u. The seconds since midnight come from t: u
// alone holds them to some 20 microseconds, a centimetre in low orbit.
double Theta(double d, double t, double u) {
  QoErr e;
  double m = QoUtDateJDToMidnight(u, e);
  double g0 = std::fmod(QoAsGmstMidnight(m, e), 2 * M_PI);
  if (g0 < 0) g0 += 2 * M_PI;
  double s = QoUtDateEpSecToSecOfDay(t, e);
  return (QoAsEopUt1MinusUtc(d, e) + s) * QoAsSiderealRate() + g0 + g.s.eqeq;
}

void Angles(double* dpsi, double* meanObl, double* trueObl) {
  if (dpsi) *dpsi = g.s.dpsi;
  if (meanObl) *meanObl = g.s.meanObl;
  if (trueObl) *trueObl = g.s.trueObl;
}

void RotZ(double a, double* m) {
  QoErr e;
  QoUtMatRotZ(a, m, e);
}

void Mult(const double* a, const double* b, double* out) {
  QoErr e;
  QoUtMatMult(a, b, out, e);
}

double Jed(double t, double* u) {
  QoErr e;
  return QoUtDateEpSecToJED(t, u, e);
}

double EpSec(double jed) {
  QoErr e;
  return QoUtDateJEDToEpSec(jed, e);
}

void Transpose(double* m) {
  QoErr e;
  QoUtMatTransposeInPlace(m, e);
}

// The epoch-to-fixed rotations; kind 0 mean of epoch, 1 true of epoch.
void EpochToFixed(int kind, double t, double epoch, double* m, double* dpsi, double* trueObl,
                  QoErr& err) {
  EpochCache& c = kind == 0 ? g.moe : g.toe;
  double u;
  double d = Jed(t, &u);
  double de = Jed(epoch, nullptr);
  if (c.gen == QoAsEarthOrientGen && std::fabs(d - c.keyT) < kKeyTol &&
      std::fabs(de - c.keyE) < kKeyTol) {
    std::memcpy(m, c.M, sizeof c.M);
    if (dpsi || trueObl) {
      QoAsEarthPrecNutUpdate(d);
      Angles(dpsi, nullptr, trueObl);
    }
    return;
  }
  bool sameTime = t == epoch;
  if (sameTime) {
    QoAsEarthPrecNutUpdate(d);
  } else {
    double I = Interval();
    bool changed = false;
    if (std::fabs(de - c.epochGrid) > I / 2 || c.epochGrid == kUnset ||
        c.epochGen != QoAsEarthOrientGen) {
      c.epochGrid = I > 0 ? GridDate(de) : de;
      c.epochGen = QoAsEarthOrientGen;
      QoErr e;
      if (kind == 0)
        QoAsMeanOfDateToJ2000Mtx(EpSec(c.epochGrid), c.E, e);
      else
        QoAsTrueOfDateToJ2000Mtx(EpSec(c.epochGrid), QO_AS_NUT80_TERMS, c.E, nullptr, nullptr,
                                 nullptr, e);
      changed = true;
    }
    if (QoAsEarthPrecNutUpdate(d)) changed = true;
    // F also goes stale when another rotation moved the shared state meanwhile.
    if (changed || c.fSerial != g.s.serial) {
      Mult(kind == 0 ? g.s.P : g.s.NP, c.E, c.F);
      c.fSerial = g.s.serial;
    }
  }
  double R[9];
  RotZ(Theta(d, t, u), R);
  if (kind == 0)
    Mult(R, g.s.N, m);
  else
    std::memcpy(m, R, sizeof R);
  if (!sameTime) {
    double tmp[9];
    Mult(m, c.F, tmp);
    std::memcpy(m, tmp, sizeof tmp);
  }
  if (QoAsEarth.applyPoleWander) {
    double tmp[9];
    Mult(g.s.W, m, tmp);
    std::memcpy(m, tmp, sizeof tmp);
  }
  Angles(dpsi, nullptr, trueObl);
  std::memcpy(c.M, m, sizeof c.M);
  c.keyT = d;
  c.keyE = de;
  c.gen = QoAsEarthOrientGen;
}

// R1 by the mean (0) or true (1) obliquity at the time, sign +1 or -1.
void EclipticMtx(int kind, double sign, double t, double* m, QoErr& err) {
  double d = Jed(t, nullptr);
  QoErr e;
  double eps = kind == 0 ? QoAsMeanObliquity(d, e) : QoAsTrueObliquity(d, QO_AS_NUT80_TERMS, e);
  QoUtMatRotX(sign * eps, m, e);
  (void)err;
}

}  // namespace

int32_t QoAsEarthPrecNutUpdate(double d) {
  PrecNut& s = g.s;
  if (StateHolds(d)) return 0;
  double gd = GridDate(d);
  QoErr e;
  s.meanObl = QoAsMeanObliquity(gd, e);
  // the ephemeris file's nutations when it holds them, else one pass of the series
  double deps = 0;
  QoAsNutationAngles(gd, QO_AS_NUT80_TERMS, &s.dpsi, &deps, e);
  s.trueObl = s.meanObl + deps;
  s.eqeq = std::atan(std::tan(s.dpsi) * std::cos(s.trueObl));
  PrecAt(gd, s.P);
  QoAsNutAnglesToMtx(s.dpsi, s.meanObl, s.trueObl, s.N);
  Mult(s.N, s.P, s.NP);
  PolarAt(gd, s.W);
  s.grid = gd;
  // read after the work: a first request may have opened the ephemeris file meanwhile
  s.gen = QoAsEarthOrientGen;
  ++s.serial;
  return 1;
}

double QoAsEarthPrecNutGridDate() { return g.s.grid; }

void QoAsEarthInertialToFixedMtx(double t, int32_t, double* m, double* dpsi, double* meanObl,
                                 double* trueObl, QoErr& err) {
  err = 0;
  if (NullOut(m, __LINE__, err)) return;
  double d = Jed(t, nullptr);  // the UTC date (a search of the leap seconds) for a new one only
  Caches::I2f* c = &g.i2f[g.i2fLast];
  if (c->gen == QoAsEarthOrientGen && std::fabs(d - c->key) < kKeyTol) {
    std::memcpy(m, c->m, sizeof c->m);
    if (dpsi || meanObl || trueObl) {
      QoAsEarthPrecNutUpdate(d);
      Angles(dpsi, meanObl, trueObl);
    }
    return;
  }
  const uint64_t dates = QoUtDateGeneration();
  Caches::I2f* other = &g.i2f[g.i2fLast ^ 1];
  if (other->gen == QoAsEarthOrientGen && other->t == t && other->key == d &&
      other->dateGen == dates) {
    // the time before last under the same dates: its UTC date is the one stored, so the
    // search of the leap seconds is not run again
    QoAsEarthPrecNutUpdate(d);
    g.i2fLast ^= 1;
    std::memcpy(m, other->m, sizeof other->m);
    Angles(dpsi, meanObl, trueObl);
    return;
  }
  QoErr e;
  const double u = QoUtDateEpSecToJD(t, e);
  QoAsEarthPrecNutUpdate(d);
  g.i2fLast ^= 1;
  c = &g.i2f[g.i2fLast];
  // the same time as the one before last, on the same dates (the epoch or the leap seconds
  // may have moved since): what a new computation would give, bit for bit
  if (c->gen == QoAsEarthOrientGen && c->t == t && c->key == d && c->utc == u) {
    c->dateGen = dates;
    std::memcpy(m, c->m, sizeof c->m);
    Angles(dpsi, meanObl, trueObl);
    return;
  }
  double R[9];
  RotZ(Theta(d, t, u), R);
  Mult(R, g.s.NP, m);
  if (QoAsEarth.applyPoleWander) {
    double tmp[9];
    Mult(g.s.W, m, tmp);
    std::memcpy(m, tmp, sizeof tmp);
  }
  Angles(dpsi, meanObl, trueObl);
  std::memcpy(c->m, m, sizeof c->m);
  c->key = d;
  c->t = t;
  c->utc = u;
  c->gen = QoAsEarthOrientGen;
  c->dateGen = dates;
}

void QoAsEarthFixedToInertialMtx(double t, int32_t terms, double* m, double* dpsi, double* meanObl,
                                 double* trueObl, QoErr& err) {
  QoAsEarthInertialToFixedMtx(t, terms, m, dpsi, meanObl, trueObl, err);
  if (!err) Transpose(m);
}

void QoAsMeanOfEpochToFixedMtx(double t, double epoch, int32_t, double* m, double* dpsi,
                               double* trueObl, QoErr& err) {
  err = 0;
  if (NullOut(m, __LINE__, err)) return;
  EpochToFixed(0, t, epoch, m, dpsi, trueObl, err);
}

void QoAsTrueOfEpochToFixedMtx(double t, double epoch, int32_t, double* m, double* dpsi,
                               double* trueObl, QoErr& err) {
  err = 0;
  if (NullOut(m, __LINE__, err)) return;
  EpochToFixed(1, t, epoch, m, dpsi, trueObl, err);
}

void QoAsFixedToTrueOfEpochMtx(double t, double epoch, int32_t terms, double* m, double* dpsi,
                               double* trueObl, QoErr& err) {
  QoAsTrueOfEpochToFixedMtx(t, epoch, terms, m, dpsi, trueObl, err);
  if (!err) Transpose(m);
}

void QoAsPrecessionMtx(double t, double* m, QoErr& err) {
  err = 0;
  if (NullOut(m, __LINE__, err)) return;
  double d = Jed(t, nullptr);
  if (StateHolds(d)) {
    std::memcpy(m, g.s.P, sizeof g.s.P);
    return;
  }
  PrecAt(GridDate(d), m);
}

void QoAsMeanOfDateToJ2000Mtx(double t, double* m, QoErr& err) {
  QoAsPrecessionMtx(t, m, err);
  if (!err) Transpose(m);
}

void QoAsNutationMtx(double t, int32_t, double* m, double* dpsi, double* meanObl, double* trueObl,
                     QoErr& err) {
  err = 0;
  if (NullOut(m, __LINE__, err)) return;
  QoAsEarthPrecNutUpdate(Jed(t, nullptr));
  std::memcpy(m, g.s.N, sizeof g.s.N);
  Angles(dpsi, meanObl, trueObl);
}

void QoAsTrueToMeanOfDateMtx(double t, int32_t terms, double* m, double* dpsi, double* meanObl,
                             double* trueObl, QoErr& err) {
  QoAsNutationMtx(t, terms, m, dpsi, meanObl, trueObl, err);
  if (!err) Transpose(m);
}

void QoAsJ2000ToTrueOfDateMtx(double t, int32_t terms, double* m, double* dpsi, double* meanObl,
                              double* trueObl, QoErr& err) {
  err = 0;
  if (NullOut(m, __LINE__, err)) return;
  double N[9], P[9];
  QoErr e;
  QoAsNutationMtx(t, terms, N, dpsi, meanObl, trueObl, e);
  QoAsPrecessionMtx(t, P, e);
  Mult(N, P, m);
}

void QoAsTrueOfDateToJ2000Mtx(double t, int32_t terms, double* m, double* dpsi, double* meanObl,
                              double* trueObl, QoErr& err) {
  QoAsJ2000ToTrueOfDateMtx(t, terms, m, dpsi, meanObl, trueObl, err);
  if (!err) Transpose(m);
}

void QoAsTrueOfDateToMeTeMtx(double t, int32_t, double* m, double* dpsi, double* trueObl,
                             QoErr& err) {
  err = 0;
  if (NullOut(m, __LINE__, err)) return;
  QoAsEarthPrecNutUpdate(Jed(t, nullptr));
  RotZ(g.s.eqeq, m);
  Angles(dpsi, nullptr, trueObl);
}

void QoAsMeTeToTrueOfDateMtx(double t, int32_t terms, double* m, double* dpsi, double* trueObl,
                             QoErr& err) {
  QoAsTrueOfDateToMeTeMtx(t, terms, m, dpsi, trueObl, err);
  if (!err) Transpose(m);
}

void QoAsMeanSiderealToFixedMtx(double t, double ref, double* m, QoErr& err) {
  err = 0;
  if (NullOut(m, __LINE__, err)) return;
  QoErr e;
  double u1 = QoUtDateEpSecToJD(t, e);
  double u2 = QoUtDateEpSecToJD(ref, e);
  if (g.msGen == QoAsEarthOrientGen && std::fabs(u1 - g.msKey1) < kKeyTol &&
      std::fabs(u2 - g.msKey2) < kKeyTol) {
    std::memcpy(m, g.ms, sizeof g.ms);
    return;
  }
  double mid = QoUtDateJDToMidnight(u2, e);
  double angle = (u1 - mid) * 86400.0 * QoAsSiderealRate() + QoAsGmstMidnight(mid, e);
  RotZ(angle, m);
  std::memcpy(g.ms, m, sizeof g.ms);
  g.msKey1 = u1;
  g.msKey2 = u2;
  g.msGen = QoAsEarthOrientGen;
}

void QoAsFixedToMeanSiderealMtx(double t, double ref, double* m, QoErr& err) {
  QoAsMeanSiderealToFixedMtx(t, ref, m, err);
  if (!err) Transpose(m);
}

void QoAsPolarMotionMtx(double jed, double* m, QoErr& err) {
  err = 0;
  if (NullOut(m, __LINE__, err)) return;
  if (StateHolds(jed)) {
    std::memcpy(m, g.s.W, sizeof g.s.W);
    return;
  }
  PolarAt(jed, m);
}

void QoAsB1950ToJ2000Mtx(double* m, QoErr& err) {
  err = 0;
  if (NullOut(m, __LINE__, err)) return;
  static constexpr double kB[9] = {0.9999256795, -0.0111814828, -0.004859004,
                                   0.0111814828, 0.9999374849,  -2.71557e-05,
                                   0.0048590039, -2.71771e-05,  0.9999881946};
  std::memcpy(m, kB, sizeof kB);
}

void QoAsJ2000ToB1950Mtx(double* m, QoErr& err) {
  QoAsB1950ToJ2000Mtx(m, err);
  if (!err) Transpose(m);
}

void QoAsMeanEclipticToEquatorMtx(double t, double* m, QoErr& err) {
  err = 0;
  if (NullOut(m, __LINE__, err)) return;
  EclipticMtx(0, -1.0, t, m, err);
}

void QoAsMeanEquatorToEclipticMtx(double t, double* m, QoErr& err) {
  err = 0;
  if (NullOut(m, __LINE__, err)) return;
  EclipticMtx(0, 1.0, t, m, err);
}

void QoAsTrueEclipticToEquatorMtx(double t, double* m, QoErr& err) {
  err = 0;
  if (NullOut(m, __LINE__, err)) return;
  EclipticMtx(1, -1.0, t, m, err);
}

void QoAsTrueEquatorToEclipticMtx(double t, double* m, QoErr& err) {
  err = 0;
  if (NullOut(m, __LINE__, err)) return;
  EclipticMtx(1, 1.0, t, m, err);
}

void QoAsJTfmMtxResetForTest() { g = Caches{}; }

/*
 * Builds the rotation matrices between the B1950 frame, the mean and true frames of date or of an
 * epoch, and the Earth-fixed frame. Evaluate gathers precession, nutation and the angles for one
 * time; Angle adds the Earth's rotation, and the public functions multiply these or transpose the
 * result for the opposite direction. The conversions to the fixed frame keep their last matrix in
 * process-wide caches, and hold the costly nutation part longer than the rotation. A cached value
 * counts only for the same term count and Earth-orientation generation.
 */
#include "astro/bodies/QoAsBTfmMtx.h"

#include <cmath>
#include <cstring>

#include "astro/bodies/QoAsBCrdOps.h"
#include "astro/bodies/QoAsEarthValues.h"
#include "astro/bodies/QoAsJTfmMtx.h"
#include "astro/bodies/QoAsJpl.h"
#include "core/QoUtError.h"
#include "math/QoUtVector.h"
#include "time/QoUtDate.h"

namespace {

constexpr const char* kSrc = "QoAsBTfmMtx";
// So far from usable times that a fresh cache fails each time comparison, whatever its Made says.
constexpr double kUnset = -1e30;
constexpr double kTwoPi = 6.283185307179586;

bool NullOut(const double* m, int line, QoErr& err) {
  if (m) return false;
  err = QO_AS_ERR_NULL_OUT;
  QoErr e;
  QoUtErrorPost(err, kSrc, line, 0, e);
  return true;
}

double Utc(double t) {
  QoErr e;
  return QoUtDateEpSecToJD(t, e);
}

// Nutation angles and matrices at a UTC Julian date.
struct Nut {
  double e0 = 0, dpsi = 0, e = 0, eqeq = 0;
  double P[9] = {}, N[9] = {}, NP[9] = {};
};

// Both nutation calls reject the same term counts, so e1 alone tells of a bad one. They clamp the
// count and still return a value, so n is filled even when err is set.
void Evaluate(double t, int32_t terms, Nut& n, QoErr& err) {
  double u = Utc(t);
  QoErr e1 = 0, e2 = 0;
  n.e0 = QoAsMeanObliquity1950(u, err);
  n.e = n.e0 + QoAsNutationObliquity1950(u, terms, e1);
  n.dpsi = QoAsNutationLongitude1950(u, terms, e2);
  if (e1) err = e1;
  // The equation of the equinoxes, the nutation in longitude projected on the equator: dpsi = 1e-4
  // with an obliquity of 0.409 gives about 9.17e-5 rad.
  n.eqeq = std::atan(std::tan(n.dpsi) * std::cos(n.e));
  QoErr e;
  QoAsPrecessionB50Mtx(t, n.P, e);
  QoAsNutAnglesToMtx(n.dpsi, n.e0, n.e, n.N);
  // The rightmost factor acts first: precession to the mean frame of date, then nutation to the
  // true one.
  QoUtMatMult(n.N, n.P, n.NP, e);
}

// Sidereal angle with the equation of the equinoxes; reduce: the 1950 midnight angle is
// taken modulo 2 pi.
double Angle(double t, double eqeq, bool reduce) {
  QoErr e;
  double u = Utc(t);
  double m = QoUtDateJDToMidnight(u, e);
  double g0 = QoAsSidereal1950Midnight(u, e);
  // The midnight angle grows by about 0.0172 rad a day. At 10000 days it is near 173.77, which
  // reduces to about 4.13; the rotation is the same apart from rounding.
  if (reduce) g0 = std::fmod(g0, kTwoPi);
  // The day fraction becomes seconds before the rate is applied: 06:00 is 0.25 day, or 21600 s.
  return (u - m) * 86400.0 * QoAsEarth.rotRate + eqeq + g0;
}

// The nutation interval is held in days, while the times compared with it are in seconds.
double IntervalSec() { return QoAsEarth.nutInterval * 86400.0; }

// What a cached value was made under: the Earth-orientation generation (rotation rate,
// nutation interval) and the term count of the series.
struct Made {
  uint64_t gen = 0;
  int32_t terms = -1;
  bool Holds(int32_t n) const { return gen == QoAsEarthOrientGen && terms == n; }
  void Set(int32_t n) {
    gen = QoAsEarthOrientGen;
    terms = n;
  }
};

// Two lifetimes in one record: m belongs to time t within a microsecond, while n, evaluated at
// nutT, serves any time within the nutation interval.
struct FixedCache {
  double t = kUnset;
  Made made;
  double m[9] = {};
  double nutT = kUnset;
  Made nutMade;
  Nut n;
};
FixedCache g_b2f;

// As FixedCache, with a third part: E, the matrix from the epoch's frame to B1950, kept under its
// own time and Made. F is the product that carries the epoch's frame to the frame of date.
struct EpochCache {
  double t = kUnset, e = kUnset;
  Made made;
  double m[9] = {};
  double nutT = kUnset;
  Made nutMade;
  Nut n;
  double epochT = kUnset;
  Made epochMade;
  double E[9] = {};
  double F[9] = {};
};
// Separate records for true and mean of epoch, so that callers alternating between the two do not
// evict each other's matrices.
EpochCache g_toe, g_moe;

void Mult(const double* a, const double* b, double* out) {
  QoErr e;
  QoUtMatMult(a, b, out, e);
}

void Transpose(double* m) {
  QoErr e;
  QoUtMatTransposeInPlace(m, e);
}

// kind 0 mean of epoch, 1 true of epoch.
void EpochToFixed(int kind, double t, double epoch, int32_t terms, double* m, double* dpsi,
                  double* trueObl, QoErr& err) {
  EpochCache& c = kind == 0 ? g_moe : g_toe;
  if (c.made.Holds(terms) && std::fabs(t - c.t) < 1e-6 && std::fabs(epoch - c.e) < 1e-6) {
    std::memcpy(m, c.m, sizeof c.m);
    if (dpsi) *dpsi = c.n.dpsi;
    if (trueObl) *trueObl = c.n.e;
    return;
  }
  double I = IntervalSec();
  bool changed = false;
  if (!c.nutMade.Holds(terms) || std::fabs(t - c.nutT) > I) {
    Evaluate(t, terms, c.n, err);
    c.nutT = t;
    c.nutMade.Set(terms);
    changed = true;
  }
  double R[9];
  QoErr e;
  QoUtMatRotZ(Angle(t, c.n.eqeq, true), R, e);
  // With the epoch equal to the time, precessing to B1950 and back cancels. A true frame then
  // needs only the Earth's rotation, a mean frame the nutation as well.
  if (t == epoch) {
    if (kind == 0)
      Mult(R, c.n.N, m);
    else
      std::memcpy(m, R, sizeof R);
  } else {
    if (!c.epochMade.Holds(terms) || std::fabs(epoch - c.epochT) > I) {
      if (kind == 0)
        QoAsMeanOfDateToB1950Mtx(epoch, c.E, e);
      else
        QoAsTrueOfDateToB1950Mtx(epoch, terms, c.E, nullptr, nullptr, nullptr, e);
      c.epochT = epoch;
      c.epochMade.Set(terms);
      changed = true;
    }
    if (changed) Mult(kind == 0 ? c.n.P : c.n.NP, c.E, c.F);
    // Read from the right, a mean frame goes by F to the mean frame of date, by N to the true one
    // and by R to the fixed frame. For a true frame F already contains N.
    if (kind == 0) {
      double tmp[9];
      Mult(R, c.n.N, tmp);
      Mult(tmp, c.F, m);
    } else {
      Mult(R, c.F, m);
    }
  }
  if (dpsi) *dpsi = c.n.dpsi;
  if (trueObl) *trueObl = c.n.e;
  std::memcpy(c.m, m, sizeof c.m);
  c.t = t;
  c.e = epoch;
  c.made.Set(terms);
}

// N (withPrecession false) or N P at the time, with the angles.
void NutOut(bool withPrecession, double t, int32_t terms, double* m, double* dpsi, double* meanObl,
            double* trueObl, QoErr& err) {
  err = 0;
  if (NullOut(m, __LINE__, err)) return;
  Nut n;
  // Evaluated afresh on each call, without the caches. An error for the term count still leaves a
  // matrix and angles made with the clamped count.
  Evaluate(t, terms, n, err);
  std::memcpy(m, withPrecession ? n.NP : n.N, sizeof n.N);
  if (dpsi) *dpsi = n.dpsi;
  if (meanObl) *meanObl = n.e0;
  if (trueObl) *trueObl = n.e;
}

}  // namespace

void QoAsPrecessionB50Mtx(double t, double* m, QoErr& err) {
  err = 0;
  if (NullOut(m, __LINE__, err)) return;
  double D = Utc(t) - QO_AS_B1950_JD;
  // The three angles are cubics in days without a constant term, so they vanish at B1950.0. At D =
  // 10000 zeta is about 0.00306 rad and th about 0.00266 rad.
  double zeta = ((1.790723e-21 * D + 1.0970559e-15) * D + 3.061152872e-07) * D;
  double z = ((1.8111196e-21 * D + 3.9781539e-15) * D + 3.061152872e-07) * D;
  double th = ((-4.1622024e-21 * D - 1.55048e-15) * D + 2.660417073e-07) * D;
  QoAsPrecAnglesToMtx(zeta, z, th, m);
}

void QoAsMeanOfDateToB1950Mtx(double t, double* m, QoErr& err) {
  QoAsPrecessionB50Mtx(t, m, err);
  // For a rotation the transpose is the inverse. The only error possible here is a null m.
  if (!err) Transpose(m);
}

void QoAsNutationB50Mtx(double t, int32_t terms, double* m, double* dpsi, double* meanObl,
                        double* trueObl, QoErr& err) {
  NutOut(false, t, terms, m, dpsi, meanObl, trueObl, err);
}

void QoAsTrueToMeanOfDateB50Mtx(double t, int32_t terms, double* m, double* dpsi, double* meanObl,
                                double* trueObl, QoErr& err) {
  QoAsNutationB50Mtx(t, terms, m, dpsi, meanObl, trueObl, err);
  // The test is on m and not on err: a term-count error still delivers a matrix, which must be
  // turned round like any other.
  if (m) Transpose(m);
}

void QoAsB1950ToTrueOfDateMtx(double t, int32_t terms, double* m, double* dpsi, double* meanObl,
                              double* trueObl, QoErr& err) {
  NutOut(true, t, terms, m, dpsi, meanObl, trueObl, err);
}

void QoAsTrueOfDateToB1950Mtx(double t, int32_t terms, double* m, double* dpsi, double* meanObl,
                              double* trueObl, QoErr& err) {
  QoAsB1950ToTrueOfDateMtx(t, terms, m, dpsi, meanObl, trueObl, err);
  if (m) Transpose(m);
}

void QoAsTrueOfDateToMeTeB50Mtx(double t, int32_t terms, double* m, double* dpsi, double* trueObl,
                                QoErr& err) {
  err = 0;
  if (NullOut(m, __LINE__, err)) return;
  double u = Utc(t);
  QoErr e1 = 0;
  double dp = QoAsNutationLongitude1950(u, terms, err);
  double e = QoAsTrueObliquity1950(u, terms, e1);
  QoErr e2;
  // The same equation of the equinoxes as in Evaluate, worked out here without building the
  // precession and nutation matrices.
  QoUtMatRotZ(std::atan(std::tan(dp) * std::cos(e)), m, e2);
  if (dpsi) *dpsi = dp;
  if (trueObl) *trueObl = e;
}

void QoAsMeTeToTrueOfDateB50Mtx(double t, int32_t terms, double* m, double* dpsi, double* trueObl,
                                QoErr& err) {
  QoAsTrueOfDateToMeTeB50Mtx(t, terms, m, dpsi, trueObl, err);
  if (m) Transpose(m);
}

void QoAsB1950ToFixedMtx(double t, int32_t terms, double* m, double* dpsi, double* meanObl,
                         double* trueObl, QoErr& err) {
  err = 0;
  if (NullOut(m, __LINE__, err)) return;
  FixedCache& c = g_b2f;
  if (!c.made.Holds(terms) || std::fabs(t - c.t) >= 1e-6) {
    // The age is measured from the evaluation, not from the last use, so a run of small time steps
    // cannot stretch the interval.
    if (!c.nutMade.Holds(terms) || std::fabs(t - c.nutT) > IntervalSec()) {
      Evaluate(t, terms, c.n, err);
      c.nutT = t;
      c.nutMade.Set(terms);
    }
    double R[9];
    QoErr e;
    // The rotation angle is taken at the exact time even when the nutation is reused, because the
    // Earth turns far faster than the nutation changes.
    QoUtMatRotZ(Angle(t, c.n.eqeq, false), R, e);
    Mult(R, c.n.NP, c.m);
    c.t = t;
    c.made.Set(terms);
  }
  std::memcpy(m, c.m, sizeof c.m);
  if (dpsi) *dpsi = c.n.dpsi;
  if (meanObl) *meanObl = c.n.e0;
  if (trueObl) *trueObl = c.n.e;
}

void QoAsFixedToB1950Mtx(double t, int32_t terms, double* m, double* dpsi, double* meanObl,
                         double* trueObl, QoErr& err) {
  QoAsB1950ToFixedMtx(t, terms, m, dpsi, meanObl, trueObl, err);
  // Transposes the caller's copy; the cached matrix keeps its B1950-to-fixed direction.
  if (m) Transpose(m);
}

void QoAsTrueOfEpochB50ToFixedMtx(double t, double epoch, int32_t terms, double* m, double* dpsi,
                                  double* trueObl, QoErr& err) {
  err = 0;
  if (NullOut(m, __LINE__, err)) return;
  EpochToFixed(1, t, epoch, terms, m, dpsi, trueObl, err);
}

void QoAsFixedToTrueOfEpochB50Mtx(double t, double epoch, int32_t terms, double* m, double* dpsi,
                                  double* trueObl, QoErr& err) {
  QoAsTrueOfEpochB50ToFixedMtx(t, epoch, terms, m, dpsi, trueObl, err);
  if (m) Transpose(m);
}

void QoAsMeanOfEpochB50ToFixedMtx(double t, double epoch, int32_t terms, double* m, double* dpsi,
                                  double* trueObl, QoErr& err) {
  err = 0;
  if (NullOut(m, __LINE__, err)) return;
  EpochToFixed(0, t, epoch, terms, m, dpsi, trueObl, err);
}

// Lets a test see whether a call reused the nutation: the value changes only when it is evaluated
// at a new time or the caches are reset.
double QoAsB1950ToFixedNutTimeForTest() { return g_b2f.nutT; }

void QoAsBTfmMtxResetForTest() {
  // Fresh records carry kUnset times, so the next conversion evaluates everything again.
  g_b2f = FixedCache{};
  g_toe = EpochCache{};
  g_moe = EpochCache{};
}

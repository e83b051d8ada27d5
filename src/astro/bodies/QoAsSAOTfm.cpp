/*
 * Turns vectors between the Earth-fixed frame and frames that differ from it by a single rotation
 * about z. Each matrix function works out one angle in radians from the time and hands it to
 * QoUtMatRotZ; the way back uses the transpose or the negated angle. The position functions build
 * such a matrix and multiply by it. The state kept between calls is one cached matrix, used by
 * QoAsMeTeToEarthFixedMtx and, through it, by QoAsEarthFixedToMeTeMtx.
 */
#include "astro/bodies/QoAsSAOTfm.h"

#include <cmath>
#include <cstring>

#include "astro/bodies/QoAsBCrdOps.h"
#include "astro/bodies/QoAsEarthValues.h"
#include "astro/bodies/QoAsJCrdOps.h"
#include "astro/bodies/QoAsJpl.h"
#include "core/QoUtError.h"
#include "math/QoUtVector.h"
#include "time/QoUtDate.h"

namespace {

constexpr const char* kSrc = "QoAsSAOTfm";

// True means p was null, err is set and the error is posted, so the caller must return at once.
// Posting reports into its own e, which leaves the caller's err as set here.
bool Refuse(const void* p, QoErr code, int line, QoErr& err) {
  if (p) return false;
  err = code;
  QoErr e;
  QoUtErrorPost(code, kSrc, line, 0, e);
  return true;
}

// One entry, keyed by both times and the orientation generation; m means something only while set
// is true.
struct MeTeCache {
  bool set = false;
  uint64_t gen = 0;  // Earth-orientation generation (the rotation rate)
  double t = 0, r = 0;
  double m[9] = {};
};
MeTeCache g_mete;

// Days since the midnight of B1950 become seconds, then radians, on top of the sidereal angle of
// that midnight. The sum is not reduced to one turn: at 7.2921151467e-05 rad/s a day adds about
// 6.3004 rad, a little more than 2 pi.
double SaoAngle(double t) {
  QoErr e;
  double u = QoUtDateEpSecToJD(t, e);
  double m = QoUtDateJDToMidnight(QO_AS_B1950_JD, e);
  return (u - m) * 86400.0 * QoAsEarth.rotRate + QoAsSidereal1950Midnight(m, e);
}

}  // namespace

void QoAsMeTeToEarthFixedMtx(double t, double ref, double* m, QoErr& err) {
  err = 0;
  if (Refuse(m, QO_AS_ERR_NULL_OUT, __LINE__, err)) return;
  // Times within a microsecond count as equal, which at the Earth's rate is under 1e-10 rad. The
  // generation must match too, or a matrix made with an earlier rotation rate would be served.
  if (g_mete.set && g_mete.gen == QoAsEarthOrientGen && std::fabs(t - g_mete.t) < 1e-6 &&
      std::fabs(ref - g_mete.r) < 1e-6) {
    std::memcpy(m, g_mete.m, sizeof g_mete.m);
    return;
  }
  QoErr e;
  double u1 = QoUtDateEpSecToJD(t, e);
  double u2 = QoUtDateEpSecToJD(ref, e);
  // The day count starts at the midnight of ref, not of t, so a t several days away simply adds
  // whole turns to the angle.
  double mid = QoUtDateJDToMidnight(u2, e);
  double angle = (u1 - mid) * 86400.0 * QoAsEarth.rotRate + QoAsSidereal1950Midnight(u2, e);
  QoUtMatRotZ(angle, m, e);
  std::memcpy(g_mete.m, m, sizeof g_mete.m);
  g_mete.t = t;
  g_mete.r = ref;
  g_mete.gen = QoAsEarthOrientGen;
  g_mete.set = true;
}

double QoAsMeTeUt1Angle(double t, QoErr& err) {
  err = 0;
  QoErr e = 0;
  // the seconds of the day come from t itself: the Julian date holds them to some 20 us
  const double u = QoUtDateEpSecToJD(t, e);
  const double mid = QoUtDateJDToMidnight(u, e);
  // fmod keeps the sign of its first argument, so a negative remainder needs one turn added to
  // land in 0 to 2 pi. The sum returned below is not reduced again and can pass 2 pi.
  double g0 = std::fmod(QoAsGmstMidnight(mid, e), 2.0 * M_PI);
  if (g0 < 0) g0 += 2.0 * M_PI;
  const double s = QoUtDateEpSecToSecOfDay(t, e);
  const double jed = QoUtDateEpSecToJED(t, nullptr, e);
  return g0 + (QoAsEopUt1MinusUtc(jed, e) + s) * QoAsSiderealRate();
}

void QoAsMeTeUt1Angles(const double* t, int32_t count, double* out, QoErr& err) {
  err = 0;
  // An empty request succeeds before the pointers are looked at, so they may be null when count is
  // 0.
  if (count <= 0) return;
  if (Refuse(t, QO_AS_ERR_NULL_ARG, __LINE__, err) ||
      Refuse(out, QO_AS_ERR_NULL_OUT, __LINE__, err))
    return;
  QoErr e = 0;
  const double rate = QoAsSiderealRate();
  // the sidereal angle of a midnight serves every time of that day, and UT1 - UTC is looked
  // up for a block of times at once
  double lastMid = std::nan(""), g0 = 0;
  constexpr int32_t kBlock = 256;
  // Holds ephemeris dates first; the lookup then overwrites them in place with UT1 - UTC in
  // seconds.
  double dut[kBlock];
  for (int32_t b = 0; b < count; b += kBlock) {
    // The last block may be short: 600 times run as 256, 256 and 88.
    const int32_t m = count - b < kBlock ? count - b : kBlock;
    for (int32_t k = 0; k < m; ++k) dut[k] = QoUtDateEpSecToJED(t[b + k], nullptr, e);
    QoAsEopUt1MinusUtcMany(dut, m, dut, e);
    for (int32_t k = 0; k < m; ++k) {
      const int32_t i = b + k;
      const double u = QoUtDateEpSecToJD(t[i], e);
      const double mid = QoUtDateJDToMidnight(u, e);
      // lastMid starts as NaN, which equals nothing, so the first time computes g0. Times sorted
      // by day gain most, since a change of day recomputes it.
      if (!(mid == lastMid)) {
        g0 = std::fmod(QoAsGmstMidnight(mid, e), 2.0 * M_PI);
        if (g0 < 0) g0 += 2.0 * M_PI;
        lastMid = mid;
      }
      const double s = QoUtDateEpSecToSecOfDayAt(t[i], u, e);
      out[i] = g0 + (dut[k] + s) * rate;
    }
  }
}

void QoAsMeTeUt1ToEarthFixedMtx(double t, double* m, QoErr& err) {
  err = 0;
  if (Refuse(m, QO_AS_ERR_NULL_OUT, __LINE__, err)) return;
  QoErr e = 0;
  QoUtMatRotZ(QoAsMeTeUt1Angle(t, e), m, e);
}

void QoAsEarthFixedToMeTeMtx(double t, double ref, double* m, QoErr& err) {
  QoAsMeTeToEarthFixedMtx(t, ref, m, err);
  QoErr e;
  // The transpose of a rotation is its inverse. It is skipped on error because m may then be null.
  if (!err) QoUtMatTransposeInPlace(m, e);
}

void QoAsSaoMtx(double t, double* m, QoErr& err) {
  err = 0;
  if (Refuse(m, QO_AS_ERR_NULL_OUT, __LINE__, err)) return;
  QoErr e;
  QoUtMatRotZ(SaoAngle(t), m, e);
}

void QoAsSaoInvMtx(double t, double* m, QoErr& err) {
  err = 0;
  if (Refuse(m, QO_AS_ERR_NULL_OUT, __LINE__, err)) return;
  QoErr e;
  QoUtMatRotZ(-SaoAngle(t), m, e);
}

void QoAsSaoToFixedPos(const double* pos, double t, double* out, QoErr& err) {
  err = 0;
  if (Refuse(pos, QO_AS_ERR_NULL_ARG, __LINE__, err)) return;
  if (Refuse(out, QO_AS_ERR_NULL_OUT, __LINE__, err)) return;
  double m[9];
  QoAsSaoMtx(t, m, err);
  QoUtMatVecMult(m, pos, out, err);
}

void QoAsFixedToSaoPos(const double* pos, double t, double* out, QoErr& err) {
  err = 0;
  if (Refuse(pos, QO_AS_ERR_NULL_ARG, __LINE__, err)) return;
  if (Refuse(out, QO_AS_ERR_NULL_OUT, __LINE__, err)) return;
  double m[9];
  QoAsSaoInvMtx(t, m, err);
  QoUtMatVecMult(m, pos, out, err);
}

// The angle is zero at epoch, where the two frames coincide. The rate is the caller's, not
// QoAsEarth.rotRate: 7.292e-05 rad/s over 3600 s gives about 0.2625 rad.
void QoAsAlignedToFixedMtx(double t, double epoch, double rate, double* m, QoErr& err) {
  err = 0;
  if (Refuse(m, QO_AS_ERR_NULL_OUT, __LINE__, err)) return;
  QoUtMatRotZ(rate * (t - epoch), m, err);
}

void QoAsFixedToAlignedMtx(double t, double epoch, double rate, double* m, QoErr& err) {
  err = 0;
  if (Refuse(m, QO_AS_ERR_NULL_OUT, __LINE__, err)) return;
  QoUtMatRotZ(-rate * (t - epoch), m, err);
}

void QoAsSAOTfmResetForTest() { g_mete = MeTeCache{}; }

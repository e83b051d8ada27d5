/*
 * Converts positions, velocities and accelerations between body-fixed and inertial axes, between a
 * body's coordinate systems, between bodies and the base frame, and through Earth-only rotations.
 * The public functions are mostly thin wrappers that hand their own line number to shared helpers,
 * which check arguments, fetch a rotation matrix and angular rate, and apply them. One rule runs
 * through the velocity code: going to inertial axes the rate term is added before the rotation,
 * coming from them it is subtracted after, because the rate is held in the turning frame's axes.
 * Array forms either take a pointer to the output array and prepare it through QoAsHoldTriples,
 * write into the caller's arrays, or convert in place. The last functions turn node angles into
 * the fixed system and back.
 */
#include "astro/bodies/QoAsConvCrd.h"

#include <cmath>
#include <cstring>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCbToCb.h"
#include "astro/bodies/QoAsEarthValues.h"
#include "astro/bodies/QoAsJCrdOps.h"
#include "astro/bodies/QoAsJTfmMtx.h"
#include "astro/bodies/QoAsSAOTfm.h"
#include "astro/bodies/QoAsSpherical.h"
#include "astro/bodies/QoAsTfmMtx.h"
#include "core/QoUtError.h"
#include "math/QoUtVector.h"
#include "time/QoUtDate.h"

namespace {

constexpr char kSource[] = "QoAsConvCrd";
constexpr double kTwoPi = 6.283185307179586;

// The line comes from the public function's __LINE__, so a posted error points to the entry point
// that was called and not to the shared helper that found the fault. The posting call has its own
// error variable, and err ends up holding the code whatever that call reports.
QoErr Post(QoErr code, int line, QoErr& err) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
  return err = code;
}

// Small vector shorthands over the vector library (error outputs not needed here).
void Cross(const double* a, const double* b, double* o) {
  QoErr e;
  QoUtVecCross(a, b, o, e);
}
void Mul(const double* M, const double* v, double* o) {
  QoErr e;
  QoUtMatVecMult(M, v, o, e);
}
// For a rotation matrix the transpose is the inverse, so this undoes Mul with the same M and no
// second matrix has to be built.
void TMul(const double* M, const double* v, double* o) {
  QoErr e;
  QoUtMatTransVecMult(v, M, o, e);
}

// The comparison is exact on purpose of use: a rate of exactly zero marks two systems that don't
// turn against each other, while a very small rate still counts as turning.
bool IsZero(const double* w) { return w[0] == 0.0 && w[1] == 0.0 && w[2] == 0.0; }

// v_i = v + w x r
void AddRate(const double* r, const double* v, const double* w, double* out) {
  // With r = (7000, 0, 0), v = 0 and w = (0, 0, 0.001) the cross product is (0, 7, 0), so a point
  // at rest in the turning frame gets a velocity of 7 along y. The product is finished before out
  // is written, so out may be the same array as r or v.
  double x[3];
  Cross(w, r, x);
  for (int k = 0; k < 3; ++k) out[k] = v[k] + x[k];
}

// The acceleration terms of a rotating frame: 2 w x v + w x (w x r) + w' x r.
void AccTerms(const double* r, const double* v, const double* w, const double* wd, double* out) {
  // Here v must be the velocity relative to the turning frame, not the inertial one. For r = (1,
  // 0, 0), v = (0, 1, 0), w = (0, 0, 1) and no angular acceleration, 2 w x v gives -2 and w x (w x
  // r) gives -1 along x, so out is (-3, 0, 0).
  double wv[3], wr[3], wwr[3], wdr[3];
  Cross(w, v, wv);
  Cross(w, r, wr);
  Cross(w, wr, wwr);
  Cross(wd, r, wdr);
  for (int k = 0; k < 3; ++k) out[k] = 2.0 * wv[k] + wwr[k] + wdr[k];
}

// The velocity in the target system: v' = M (v + w x r) when w is given in
// the source system, else v' = M v - w x r'; plain M v without relative rotation.
void SystemVelocity(const double* M, const double* w, int32_t frame, int32_t fromCode,
                    const double* r, const double* rOut, const double* v, double* vOut) {
  if (IsZero(w)) {
    Mul(M, v, vOut);
  } else if (frame == fromCode) {
    // The rate is in source axes, so it has to be combined with the source position before M turns
    // the sum.
    double t[3];
    AddRate(r, v, w, t);
    Mul(M, t, vOut);
  } else {
    // The rate is in target axes, so the velocity is turned first and the cross product takes the
    // already converted position. Using r in place of rOut would mix two sets of axes.
    double mv[3], wr[3];
    Mul(M, v, mv);
    Cross(w, rOut, wr);
    for (int k = 0; k < 3; ++k) vOut[k] = mv[k] - wr[k];
  }
}

QoTAsCentBody* DefaultBody(QoErr& err) { return QoAsCbGetDefault(err); }

// When there is no default body, w and wd are left as they came, so callers set them to zero
// first. The rates are taken at time 0.0, and the one pair then serves all points of the call
// whatever their times.
void DefaultRates(double* w, double* wd, QoErr& err) {
  QoTAsCentBody* cb = DefaultBody(err);
  if (!cb) return;
  QoAsCbAngularVel(cb, 0.0, w, err);
  QoAsCbAngularAccel(cb, 0.0, wd, err);
}

// Epoch seconds of the UTC midnight on or before the time.
double Midnight(double t, QoErr& err) {
  // Julian dates change at noon, so a midnight ends in .5: a time at 2451545.0 goes back to
  // 2451544.5 before it is turned into epoch seconds again.
  double jd = QoUtDateEpSecToJD(t, err);
  return QoUtDateJDToEpSec(QoUtDateJDToMidnight(jd, err), err);
}

// Selects the matrix and also the order of work: ToInertial adds the rate terms and then rotates,
// ToFixed rotates and then subtracts them.
enum class Dir { ToFixed, ToInertial };

// Shared worker for one state. A null velOut skips the velocity and with it the acceleration,
// which needs the same rates; a null accOut skips just the acceleration. Inputs are demanded only
// for the outputs asked for, but posOut is required in each case.
void OnePoint(Dir dir, QoTAsCentBody* cb, const double* pos, const double* vel, const double* acc,
              double time, double* posOut, double* velOut, double* accOut, int line, QoErr& err) {
  err = 0;
  if (!cb || !pos || (velOut && !vel) || (accOut && !acc)) {
    Post(QO_AS_ERR_NULL_ARG, line, err);
    return;
  }
  if (!posOut) {
    Post(QO_AS_ERR_NULL_OUT, line, err);
    return;
  }
  double M[9];
  if (dir == Dir::ToInertial)
    QoAsCbFixedToInertial(cb, time, M, err);
  else
    QoAsCbInertialToFixed(cb, time, M, err);
  if (err) return;
  // The converted position stays in a local until the end, because pos is still read by the
  // velocity and acceleration terms. This lets a caller pass the same array as pos and posOut.
  double r[3];
  Mul(M, pos, r);
  if (velOut) {
    // wd keeps its zeros unless an acceleration is wanted, which saves that lookup for plain
    // position and velocity calls.
    double w[3], wd[3] = {0, 0, 0};
    QoAsCbAngularVel(cb, time, w, err);
    if (accOut) QoAsCbAngularAccel(cb, time, wd, err);
    if (dir == Dir::ToInertial) {
      // Both sums are formed in fixed axes, where w and wd are held, and M then turns them as a
      // whole. The acceleration terms take vel as given, since it is already relative to the
      // turning frame.
      double vf[3];
      AddRate(pos, vel, w, vf);
      if (accOut) {
        double t[3], af[3];
        AccTerms(pos, vel, w, wd, t);
        for (int k = 0; k < 3; ++k) af[k] = acc[k] + t[k];
        Mul(M, af, accOut);
      }
      Mul(M, vf, velOut);
    } else {
      // Velocity has to come before acceleration here: AccTerms needs the fixed-frame velocity vf,
      // which is known only after w x r has been taken off the rotated inertial velocity.
      double vi[3], wr[3], vf[3];
      Mul(M, vel, vi);
      Cross(w, r, wr);
      for (int k = 0; k < 3; ++k) vf[k] = vi[k] - wr[k];
      if (accOut) {
        double ai[3], t[3];
        Mul(M, acc, ai);
        // a_f = M a_i - w' x r_f - 2 w x v_f - w x (w x r_f)
        AccTerms(r, vf, w, wd, t);
        for (int k = 0; k < 3; ++k) accOut[k] = ai[k] - t[k];
      }
      std::memcpy(velOut, vf, sizeof vf);
    }
  }
  std::memcpy(posOut, r, sizeof r);
}

// Converts a list in which each entry has its own time and so its own matrix. pos is needed even
// when velocities alone are asked for, since the rate term w x r depends on it. A count of zero is
// accepted and converts nothing.
void PointArray(Dir dir, QoTAsCentBody* cb, const double* pos, const double* vel,
                const double* times, int32_t count, int32_t flags, double** posOut, double** velOut,
                int line, QoErr& err) {
  err = 0;
  const bool wantPos = flags & QO_AS_CRD_POS, wantVel = flags & QO_AS_CRD_VEL;
  if (!cb || !pos || !times || count < 0 || (wantVel && !vel)) {
    Post(QO_AS_ERR_NULL_ARG, line, err);
    return;
  }
  if ((wantPos && !posOut) || (wantVel && !velOut)) {
    Post(QO_AS_ERR_NULL_OUT, line, err);
    return;
  }
  if (!wantPos && !wantVel) {
    Post(QO_AS_ERR_NOTHING_ASKED, line, err);
    return;
  }
  // After a true return the code writes 3 * count doubles through the pointer, so the holder must
  // have room for them. On false the holder's own error is left in err.
  if ((wantPos && !QoAsHoldTriples(posOut, count, err)) ||
      (wantVel && !QoAsHoldTriples(velOut, count, err)))
    return;
  for (int32_t i = 0; i < count; ++i) {
    // OnePoint insists on a position output, so a local takes it and is copied on only when
    // positions were asked for. A failing entry ends the loop, with the entries before it already
    // written.
    double p[3];
    OnePoint(dir, cb, pos + 3 * i, wantVel ? vel + 3 * i : nullptr, nullptr, times[i], p,
             wantVel ? *velOut + 3 * i : nullptr, nullptr, line, err);
    if (err) return;
    if (wantPos) std::memcpy(*posOut + 3 * i, p, sizeof p);
  }
}

// Works on vectors that already share one set of axes: no matrix is applied, and just the effect
// of the turning is added or removed. The velocity is needed even for an acceleration alone,
// because of the 2 w x v term.
void RatesPoint(Dir dir, const double* r, const double* v, const double* a, const double* w,
                const double* wd, double* vOut, double* aOut, int line, QoErr& err) {
  err = 0;
  if (!vOut && !aOut) {
    Post(QO_AS_ERR_NOTHING_ASKED, line, err);
    return;
  }
  if (!r || !v || !w) {
    Post(QO_AS_ERR_NULL_ARG, line, err);
    return;
  }
  bool accOk = true;
  if (aOut && (!a || !wd)) {
    Post(QO_AS_ERR_NULL_ARG, line, err);
    // the inertial form still gives the velocity
    if (dir == Dir::ToFixed) return;
    // The error code stays in err while the velocity is still computed, so a caller of the
    // inertial form can get a valid vOut together with a non-zero err.
    accOk = false;
  }
  double vv[3], t[3];
  if (dir == Dir::ToInertial) {
    AddRate(r, v, w, vv);
    if (aOut && accOk) {
      AccTerms(r, v, w, wd, t);
      for (int k = 0; k < 3; ++k) aOut[k] = a[k] + t[k];
    }
  } else {
    // Negating w turns AddRate's sum into v - w x r. For r = (7000, 0, 0), v = (0, 7.5, 0) and w =
    // (0, 0, 0.001) this leaves (0, 0.5, 0).
    double nw[3] = {-w[0], -w[1], -w[2]};
    AddRate(r, v, nw, vv);
    if (aOut) {
      // The new velocity vv is passed, not v, because the terms are defined on the velocity
      // relative to the turning frame.
      AccTerms(r, vv, w, wd, t);
      for (int k = 0; k < 3; ++k) aOut[k] = a[k] - t[k];
    }
  }
  if (vOut) std::memcpy(vOut, vv, sizeof vv);
}

void RatesArray(Dir dir, const double* r, const double* v, const double* a, const double* w,
                const double* wd, bool perEntry, int32_t count, int32_t flags, double** vOut,
                double** aOut, int line, QoErr& err) {
  err = 0;
  const bool wantVel = flags & QO_AS_CRD_VEL, wantAcc = flags & QO_AS_CRD_ACC;
  if (!wantVel && !wantAcc) {
    Post(QO_AS_ERR_NOTHING_ASKED, line, err);
    return;
  }
  if (!r || !v || !w || count < 0 || (wantAcc && (!a || !wd))) {
    Post(QO_AS_ERR_NULL_ARG, line, err);
    return;
  }
  if ((wantVel && !vOut) || (wantAcc && !aOut)) {
    Post(QO_AS_ERR_NULL_OUT, line, err);
    return;
  }
  if ((wantVel && !QoAsHoldTriples(vOut, count, err)) ||
      (wantAcc && !QoAsHoldTriples(aOut, count, err)))
    return;
  for (int32_t i = 0; i < count; ++i) {
    // With perEntry the rates are a list of triples beside the states; without it the index stays
    // 0 and a single triple serves the whole list.
    const int32_t j = perEntry ? 3 * i : 0;
    RatesPoint(dir, r + 3 * i, v + 3 * i, wantAcc ? a + 3 * i : nullptr, w + j,
               wantAcc ? wd + j : nullptr, wantVel ? *vOut + 3 * i : nullptr,
               wantAcc ? *aOut + 3 * i : nullptr, line, err);
    if (err) return;
  }
}

// Position and velocity are handled apart, and a null input leaves its half out. If an output is
// missing for a given input, the error is posted and that half dropped, but the other half is
// still converted and err keeps the code.
void BaseOne(bool toBase, QoTAsCentBody* cb, const double* pos, const double* vel, double time,
             double* posOut, double* velOut, int line, QoErr& err) {
  err = 0;
  if (!cb) {
    Post(QO_AS_ERR_NULL_ARG, line, err);
    return;
  }
  bool doPos = pos != nullptr, doVel = vel != nullptr;
  if (pos && !posOut) {
    Post(QO_AS_ERR_NULL_OUT, line, err);
    doPos = false;
  }
  if (vel && !velOut) {
    Post(QO_AS_ERR_NULL_OUT, line, err);
    doVel = false;
  }
  double R[3], V[3];
  // A separate error variable keeps the ephemeris call from overwriting a missing-output code
  // already stored in err; only a failure of the lookup itself replaces it.
  QoErr e = 0;
  QoAsCbEphemeris(cb, time, R, doVel ? V : nullptr, e);
  if (e) {
    err = e;
    return;
  }
  const double* B = cb->BaseTransform;
  // BaseTransform is applied as the rotation from body axes to base axes, and the body's own
  // position and velocity are then added in base axes. No rate term appears, as this rotation is a
  // fixed one.
  if (toBase) {
    double t[3];
    if (doPos) {
      Mul(B, pos, t);
      for (int k = 0; k < 3; ++k) posOut[k] = t[k] + R[k];
    }
    if (doVel) {
      Mul(B, vel, t);
      for (int k = 0; k < 3; ++k) velOut[k] = t[k] + V[k];
    }
  } else {
    // The exact reverse order: the body's offset comes off while the vector is still in base axes,
    // and the transpose turns the difference. Rotating first would subtract an offset given in
    // other axes.
    double d[3];
    if (doPos) {
      for (int k = 0; k < 3; ++k) d[k] = pos[k] - R[k];
      TMul(B, d, posOut);
    }
    if (doVel) {
      for (int k = 0; k < 3; ++k) d[k] = vel[k] - V[k];
      TMul(B, d, velOut);
    }
  }
}

// Unlike PointArray, pos is required only with the position flag, since the base-frame velocity
// doesn't depend on the position.
void BaseArray(bool toBase, QoTAsCentBody* cb, const double* pos, const double* vel,
               const double* times, int32_t count, int32_t flags, double** posOut, double** velOut,
               int line, QoErr& err) {
  err = 0;
  const bool wantPos = flags & QO_AS_CRD_POS, wantVel = flags & QO_AS_CRD_VEL;
  if (!cb || !times || count < 0 || (wantPos && !pos) || (wantVel && !vel)) {
    Post(QO_AS_ERR_NULL_ARG, line, err);
    return;
  }
  if ((wantPos && !posOut) || (wantVel && !velOut)) {
    Post(QO_AS_ERR_NULL_OUT, line, err);
    return;
  }
  if ((wantPos && !QoAsHoldTriples(posOut, count, err)) ||
      (wantVel && !QoAsHoldTriples(velOut, count, err)))
    return;
  for (int32_t i = 0; i < count; ++i) {
    BaseOne(toBase, cb, wantPos ? pos + 3 * i : nullptr, wantVel ? vel + 3 * i : nullptr, times[i],
            wantPos ? *posOut + 3 * i : nullptr, wantVel ? *velOut + 3 * i : nullptr, line, err);
    if (err) return;
  }
}

// Earth arrays: one matrix function per entry.
using EarthMtxFn = void (*)(double t, double* m, QoErr& err);

// The checks and the holder of the Earth arrays; false when the conversion ends there.
bool EarthArrayStart(const double* pos, const double* times, int32_t count, double** out, int line,
                     QoErr& err) {
  err = 0;
  if (!pos || !times || count < 0) {
    Post(QO_AS_ERR_NULL_ARG, line, err);
    return false;
  }
  if (!out) {
    Post(QO_AS_ERR_NULL_OUT, line, err);
    return false;
  }
  return QoAsHoldTriples(out, count, err);
}

// Builds a fresh matrix for each time. If one fails, the loop stops there and err tells of it,
// with the earlier entries already converted.
void EarthArray(EarthMtxFn fn, const double* pos, const double* times, int32_t count, double** out,
                int line, QoErr& err) {
  if (!EarthArrayStart(pos, times, count, out, line, err)) return;
  for (int32_t i = 0; i < count; ++i) {
    double M[9];
    fn(times[i], M, err);
    if (err) return;
    Mul(M, pos + 3 * i, *out + 3 * i);
  }
}

// Adapts the full matrix function to the EarthMtxFn shape, with QO_AS_NUT80_TERMS and none of the
// optional outputs. EarthI2F does the same for the other direction.
void EarthF2I(double t, double* m, QoErr& err) {
  QoAsEarthFixedToInertialMtx(t, QO_AS_NUT80_TERMS, m, nullptr, nullptr, nullptr, err);
}
void EarthI2F(double t, double* m, QoErr& err) {
  QoAsEarthInertialToFixedMtx(t, QO_AS_NUT80_TERMS, m, nullptr, nullptr, nullptr, err);
}

void EarthArrayWithInterval(EarthMtxFn fn, const double* pos, const double* times, int32_t count,
                            double interval, double** out, int line, QoErr& err) {
  // The nutation interval is a setting shared with other Earth conversions, so the old value is
  // read first and put back afterwards, also when the array fails. The local error variable keeps
  // the restoring call from hiding the result in err.
  QoErr e = 0;
  const double saved = QoAsGetEarthNutInterval(e);
  QoAsSetEarthNutInterval(interval, e);
  EarthArray(fn, pos, times, count, out, line, err);
  QoAsSetEarthNutInterval(saved, e);
}

// turn(i, cos a, sin a) for the angle a of each time at UT1. The angles come a block at a
// time: a midnight's sidereal angle serves its whole day and UT1 - UTC is looked up for the
// block together.
template <class Turn>
void ForUt1Angles(const double* times, int32_t count, Turn turn) {
  // The angles sit in a fixed buffer on the stack, so long lists are cut up: 600 times are handled
  // as 256, 256 and 88. The callback receives the index b + k in the whole list, not in the block.
  constexpr int32_t kBlock = 256;
  double angles[kBlock];
  QoErr e = 0;
  for (int32_t b = 0; b < count; b += kBlock) {
    const int32_t m = count - b < kBlock ? count - b : kBlock;
    QoAsMeTeUt1Angles(times + b, m, angles, e);
    for (int32_t k = 0; k < m; ++k) {
      const double a = angles[k];
      turn(b + k, std::cos(a), std::sin(a));
    }
  }
}

// Three ways to get the rotation: QO_AS_METE_UT1 uses a plain z rotation by the UT1 angle, zero
// uses one matrix at epoch carried forward by the Earth's rotation rate, and other values build a
// matrix at each time. Only the zero case reads epoch.
void MeTeArray(bool toFixed, const double* pos, double epoch, const double* times, int32_t count,
               int32_t perTime, double** out, int line, QoErr& err) {
  if (!EarthArrayStart(pos, times, count, out, line, err)) return;
  double base[9];
  QoErr e = 0;
  const double w0 = QoAsGetEarthRotRate(e);
  if (perTime == QO_AS_METE_UT1) {
    ForUt1Angles(times, count, [&](int32_t i, double c, double s) {
      const double* p = pos + 3 * i;
      double* o = *out + 3 * i;
      // Copies of the inputs allow out and pos to be the same array. For an angle of 90 degrees (c
      // = 0, s = 1), (1, 0, 0) goes to (0, -1, 0) in the fixed frame, and the transposed form
      // brings it back to (1, 0, 0).
      const double x = p[0], y = p[1], z = p[2];
      // R3(a) and its transpose
      o[0] = toFixed ? c * x + s * y : c * x - s * y;
      o[1] = toFixed ? -s * x + c * y : s * x + c * y;
      o[2] = z;
    });
    return;
  }
  if (!perTime) {
    // One matrix for the epoch, referred to the midnight of its day, is built before the loop and
    // reused for each entry.
    QoAsMeTeToEarthFixedMtx(epoch, Midnight(epoch, err), base, err);
    if (err) return;
  }
  for (int32_t i = 0; i < count; ++i) {
    double M[9];
    if (perTime) {
      QoAsMeTeToEarthFixedMtx(times[i], times[i], M, err);
      if (err) return;
    } else {
      double Rz[9];
      // The turn since the epoch goes on the left, so base acts first and the extra z rotation
      // follows. At times[i] equal to epoch the angle is zero and M is just base.
      QoUtMatRotZ(w0 * (times[i] - epoch), Rz, e);
      QoUtMatMult(Rz, base, M, e);
    }
    // Both matrix ways build the rotation towards the fixed frame, so the opposite direction needs
    // only the transpose.
    if (toFixed)
      Mul(M, pos + 3 * i, *out + 3 * i);
    else
      TMul(M, pos + 3 * i, *out + 3 * i);
  }
}

// fmod keeps the sign of its argument, so negative results are lifted by one turn: 7 gives about
// 0.7168 and -1 gives about 5.2832.
double Wrap2Pi(double a) {
  a = std::fmod(a, kTwoPi);
  return a < 0.0 ? a + kTwoPi : a;
}

// Folds into -pi to pi, for example 4 to about -2.2832. Infinite and NaN angles are handed back
// unchanged instead of going through remainder.
double FoldPi(double a) {
  if (!std::isfinite(a)) return a;
  a = std::remainder(a, kTwoPi);  // the repeated adding of 2 pi in one step
  return a;
}

}  // namespace

// Rates

void QoAsInertialToFixedRates(const double* r, const double* v, const double* a, const double* w,
                              const double* wd, double* vOut, double* aOut, QoErr& err) {
  RatesPoint(Dir::ToFixed, r, v, a, w, wd, vOut, aOut, __LINE__, err);
}

void QoAsFixedToInertialRates(const double* r, const double* v, const double* a, const double* w,
                              const double* wd, double* vOut, double* aOut, QoErr& err) {
  RatesPoint(Dir::ToInertial, r, v, a, w, wd, vOut, aOut, __LINE__, err);
}

// w and wd hold one triple per state here, in step with r, v and a; the forms below that take no
// rates use the default body's single pair.
void QoAsInertialToFixedRatesArray(const double* r, const double* v, const double* a,
                                   const double* w, const double* wd, int32_t count, int32_t flags,
                                   double** vOut, double** aOut, QoErr& err) {
  RatesArray(Dir::ToFixed, r, v, a, w, wd, true, count, flags, vOut, aOut, __LINE__, err);
}

void QoAsFixedToInertialRatesArray(const double* r, const double* v, const double* a,
                                   const double* w, const double* wd, int32_t count, int32_t flags,
                                   double** vOut, double** aOut, QoErr& err) {
  RatesArray(Dir::ToInertial, r, v, a, w, wd, true, count, flags, vOut, aOut, __LINE__, err);
}

void QoAsInertialRatesToFixedArray(const double* r, const double* v, const double* a, int32_t count,
                                   int32_t flags, double** vOut, double** aOut, QoErr& err) {
  // The zeros matter: without a default body the rates stay zero, and the velocities and
  // accelerations then come out as they went in.
  double w[3] = {0, 0, 0}, wd[3] = {0, 0, 0};
  DefaultRates(w, wd, err);
  RatesArray(Dir::ToFixed, r, v, a, w, wd, false, count, flags, vOut, aOut, __LINE__, err);
}

void QoAsFixedRatesToInertialArray(const double* r, const double* v, const double* a, int32_t count,
                                   int32_t flags, double** vOut, double** aOut, QoErr& err) {
  double w[3] = {0, 0, 0}, wd[3] = {0, 0, 0};
  DefaultRates(w, wd, err);
  RatesArray(Dir::ToInertial, r, v, a, w, wd, false, count, flags, vOut, aOut, __LINE__, err);
}

void QoAsInertialToFixedRatesDefault(const double* r, const double* v, const double* a,
                                     double* vOut, double* aOut, QoErr& err) {
  double w[3] = {0, 0, 0}, wd[3] = {0, 0, 0};
  DefaultRates(w, wd, err);
  RatesPoint(Dir::ToFixed, r, v, a, w, wd, vOut, aOut, __LINE__, err);
}

void QoAsFixedToInertialRatesDefault(const double* r, const double* v, const double* a,
                                     double* vOut, double* aOut, QoErr& err) {
  double w[3] = {0, 0, 0}, wd[3] = {0, 0, 0};
  DefaultRates(w, wd, err);
  RatesPoint(Dir::ToInertial, r, v, a, w, wd, vOut, aOut, __LINE__, err);
}

// Fixed and inertial axes

void QoAsCbFixedToInertial1Pt(QoTAsCentBody* cb, const double* pos, const double* vel, double time,
                              double* posOut, double* velOut, QoErr& err) {
  // A null acceleration input and output leave OnePoint with position and, when velOut is given,
  // velocity.
  OnePoint(Dir::ToInertial, cb, pos, vel, nullptr, time, posOut, velOut, nullptr, __LINE__, err);
}

void QoAsCbFixedToInertialAcc(QoTAsCentBody* cb, const double* pos, const double* vel,
                              const double* acc, double time, double* posOut, double* velOut,
                              double* accOut, QoErr& err) {
  // the acceleration only comes with the velocity
  OnePoint(Dir::ToInertial, cb, pos, vel, acc, time, posOut, velOut, velOut ? accOut : nullptr,
           __LINE__, err);
}

void QoAsCbInertialToFixed1Pt(QoTAsCentBody* cb, const double* pos, const double* vel, double time,
                              double* posOut, double* velOut, QoErr& err) {
  OnePoint(Dir::ToFixed, cb, pos, vel, nullptr, time, posOut, velOut, nullptr, __LINE__, err);
}

void QoAsCbInertialToFixedAcc(QoTAsCentBody* cb, const double* pos, const double* vel,
                              const double* acc, double time, double* posOut, double* velOut,
                              double* accOut, QoErr& err) {
  OnePoint(Dir::ToFixed, cb, pos, vel, acc, time, posOut, velOut, velOut ? accOut : nullptr,
           __LINE__, err);
}

void QoAsCbFixedToInertialArray(QoTAsCentBody* cb, const double* pos, const double* vel,
                                const double* times, int32_t count, int32_t flags, double** posOut,
                                double** velOut, QoErr& err) {
  PointArray(Dir::ToInertial, cb, pos, vel, times, count, flags, posOut, velOut, __LINE__, err);
}

void QoAsCbInertialToFixedArray(QoTAsCentBody* cb, const double* pos, const double* vel,
                                const double* times, int32_t count, int32_t flags, double** posOut,
                                double** velOut, QoErr& err) {
  PointArray(Dir::ToFixed, cb, pos, vel, times, count, flags, posOut, velOut, __LINE__, err);
}

// Coordinate systems

void QoAsCbConvCoordSys(QoTAsCentBody* cb, int32_t fromCode, double fromEpoch, const double* pos,
                        const double* vel, int32_t toCode, double toEpoch, double* posOut,
                        double* velOut, QoErr& err) {
  err = 0;
  // The cast to void discards the code that Post returns, which lets a void function post and
  // leave in one statement.
  if (!cb || !pos) return void(Post(QO_AS_ERR_NULL_ARG, __LINE__, err));
  if (!posOut && !velOut) return void(Post(QO_AS_ERR_NULL_OUT, __LINE__, err));
  double M[9], w[3] = {0, 0, 0};
  int32_t frame = 0;
  // Besides M this gives the relative rate w and, in frame, the code of the system whose axes w is
  // in. SystemVelocity compares that code with fromCode to choose its order of work.
  QoAsCbCoordXForm(cb, fromCode, fromEpoch, toCode, toEpoch, M, w, &frame, err);
  if (err) return;
  double r[3];
  Mul(M, pos, r);
  if (vel && velOut) SystemVelocity(M, w, frame, fromCode, pos, r, vel, velOut);
  // Stored after the velocity, because SystemVelocity still reads pos. QoAsConvCrdCbToCb depends
  // on this order, as it passes one array as both input and output position.
  if (posOut) std::memcpy(posOut, r, sizeof r);
  err = 0;
}

void QoAsCbConvCoordSysArray(QoTAsCentBody* cb, int32_t count, int32_t fromCode, double fromEpoch,
                             const double* fromEpochs, const double* pos, const double* vel,
                             int32_t toCode, double toEpoch, const double* toEpochs, double* posOut,
                             double* velOut, QoErr& err) {
  err = 0;
  // The outputs are the caller's own arrays of 3 * count doubles, not pointers to a holder, and a
  // count of zero is an error here.
  if (!cb || !pos || count < 1) return void(Post(QO_AS_ERR_NULL_ARG, __LINE__, err));
  if (!posOut && !velOut) return void(Post(QO_AS_ERR_NULL_OUT, __LINE__, err));
  const bool doVel = vel && velOut;
  double M[9], w[3] = {0, 0, 0};
  int32_t frame = 0;
  for (int32_t i = 0; i < count; ++i) {
    // Without per-entry epochs the transformation is the same for the whole list, so it is
    // computed at entry 0 and reused. With either epoch list it is made again for each entry, and
    // w is cleared first so that no earlier rate carries over.
    if (i == 0 || fromEpochs || toEpochs) {
      double fe = fromEpochs ? fromEpochs[i] : fromEpoch, te = toEpochs ? toEpochs[i] : toEpoch;
      w[0] = w[1] = w[2] = 0.0;
      QoAsCbCoordXForm(cb, fromCode, fe, toCode, te, M, w, &frame, err);
      if (err) return;
    }
    const double* p = pos + 3 * i;
    double r[3];
    Mul(M, p, r);
    if (doVel) SystemVelocity(M, w, frame, fromCode, p, r, vel + 3 * i, velOut + 3 * i);
    if (posOut) std::memcpy(posOut + 3 * i, r, sizeof r);
  }
}

// Base frame and other bodies

void QoAsCbToBaseFrame(QoTAsCentBody* cb, const double* pos, const double* vel, double time,
                       double* posOut, double* velOut, QoErr& err) {
  BaseOne(true, cb, pos, vel, time, posOut, velOut, __LINE__, err);
}

void QoAsBaseFrameToCb(QoTAsCentBody* cb, const double* pos, const double* vel, double time,
                       double* posOut, double* velOut, QoErr& err) {
  BaseOne(false, cb, pos, vel, time, posOut, velOut, __LINE__, err);
}

void QoAsCbToBaseFrameArray(QoTAsCentBody* cb, const double* pos, const double* vel,
                            const double* times, int32_t count, int32_t flags, double** posOut,
                            double** velOut, QoErr& err) {
  BaseArray(true, cb, pos, vel, times, count, flags, posOut, velOut, __LINE__, err);
}

void QoAsBaseFrameToCbArray(QoTAsCentBody* cb, const double* pos, const double* vel,
                            const double* times, int32_t count, int32_t flags, double** posOut,
                            double** velOut, QoErr& err) {
  BaseArray(false, cb, pos, vel, times, count, flags, posOut, velOut, __LINE__, err);
}

void QoAsCbToCbState(QoTAsCentBody* cb1, QoTAsCentBody* cb2, double time, const double* pos,
                     const double* vel, double* posOut, double* velOut, QoErr& err) {
  err = 0;
  if (!cb1 || !cb2 || !pos) return void(Post(QO_AS_ERR_NULL_ARG, __LINE__, err));
  if (!posOut) return void(Post(QO_AS_ERR_NULL_OUT, __LINE__, err));
  const bool doVel = vel && velOut;
  QoErr e = 0;
  double M[9], R[3], V[3] = {0, 0, 0};
  QoAsCbCacheParentRot(cb1, cb2, M, e);
  QoAsCbToCbGeomPos(cb1, cb2, time, R, doVel ? V : nullptr, e);
  double d[3];
  // R is the place of cb2 seen from cb1 in cb1's axes, so it comes off before M turns the
  // difference into cb2's axes: x = 10 with an offset of 4 leaves 6 to be rotated. The velocity
  // follows the same path without a rate term.
  for (int k = 0; k < 3; ++k) d[k] = pos[k] - R[k];
  if (doVel) {
    double dv[3];
    for (int k = 0; k < 3; ++k) dv[k] = vel[k] - V[k];
    Mul(M, dv, velOut);
  }
  Mul(M, d, posOut);
}

void QoAsConvCrdCbToCb(double time, QoTAsCentBody* cb1, int32_t code1, double epoch1,
                       const double* pos, const double* vel, QoTAsCentBody* cb2, int32_t code2,
                       double epoch2, double* posOut, double* velOut, QoErr& err) {
  err = 0;
  if (!cb1 || !cb2 || !pos) return void(Post(QO_AS_ERR_NULL_ARG, __LINE__, err));
  if (!posOut) return void(Post(QO_AS_ERR_NULL_OUT, __LINE__, err));
  const bool doVel = vel && velOut;
  double r[3], v[3] = {0, 0, 0};
  // Works on copies through up to three stages, so the caller's outputs stay untouched until the
  // whole chain has succeeded.
  std::memcpy(r, pos, sizeof r);
  if (doVel) std::memcpy(v, vel, sizeof v);
  int32_t code = code1;
  double epoch = epoch1;
  // The step between bodies is defined in J2000 axes, so a state in another system is first
  // brought to J2000 at cb1. For one and the same body this whole part is skipped.
  if (cb1 != cb2) {
    if (code1 != QO_AS_CS_J2000) {
      QoAsCbConvCoordSys(cb1, code1, epoch1, r, doVel ? v : nullptr, QO_AS_CS_J2000, epoch1, r,
                         doVel ? v : nullptr, err);
      if (err) return;
    }
    double r2[3], v2[3];
    QoAsCbToCbState(cb1, cb2, time, r, doVel ? v : nullptr, r2, doVel ? v2 : nullptr, err);
    if (err) return;
    std::memcpy(r, r2, sizeof r);
    if (doVel) std::memcpy(v, v2, sizeof v);
    code = QO_AS_CS_J2000;
    // Taking over epoch2 makes the epoch test below equal by design, so after a change of body the
    // last conversion depends on the code alone: a J2000 target needs no further step.
    epoch = epoch2;
  }
  // For a single body, equal codes with different epochs still go through the conversion, since a
  // system may depend on its epoch.
  if (code != code2 || epoch != epoch2) {
    QoAsCbConvCoordSys(cb2, code, epoch, r, doVel ? v : nullptr, code2, epoch2, r,
                       doVel ? v : nullptr, err);
    if (err) return;
  }
  std::memcpy(posOut, r, sizeof r);
  if (doVel) std::memcpy(velOut, v, sizeof v);
  err = 0;
}

// Sets its codes without posting them, unlike its neighbours. For a = (1, 2, 3), b = (1, 0, 0) and
// t = 2 the result is (3, 2, 3), and out may be a itself.
void QoAsPosAddScaledVel(const double* a, const double* b, double t, double* out, QoErr& err) {
  err = 0;
  if (!a || !b) return void(err = QO_AS_ERR_NULL_ARG);
  if (!out) return void(err = QO_AS_ERR_NULL_OUT);
  for (int k = 0; k < 3; ++k) out[k] = a[k] + t * b[k];
}

// Earth-only rotations

namespace {
void EarthPoint(EarthMtxFn fn, const double* pos, double time, double* out, int line, QoErr& err) {
  err = 0;
  if (!pos) return void(Post(QO_AS_ERR_NULL_ARG, line, err));
  if (!out) return void(Post(QO_AS_ERR_NULL_OUT, line, err));
  double M[9];
  fn(time, M, err);
  // A failed matrix leaves out as it was.
  if (!err) Mul(M, pos, out);
}
}  // namespace

void QoAsEarthFixedToInertialPos(const double* pos, double time, double* out, QoErr& err) {
  EarthPoint(EarthF2I, pos, time, out, __LINE__, err);
}

void QoAsEarthInertialToFixedPos(const double* pos, double time, double* out, QoErr& err) {
  EarthPoint(EarthI2F, pos, time, out, __LINE__, err);
}

void QoAsEarthFixedToInertialArray(const double* pos, const double* times, int32_t count,
                                   double nutInterval, double** out, QoErr& err) {
  EarthArrayWithInterval(EarthF2I, pos, times, count, nutInterval, out, __LINE__, err);
}

void QoAsEarthInertialToFixedArray(const double* pos, const double* times, int32_t count,
                                   double nutInterval, double** out, QoErr& err) {
  EarthArrayWithInterval(EarthI2F, pos, times, count, nutInterval, out, __LINE__, err);
}

// epoch matters only when perTime is zero; MeTeArray explains the three modes.
void QoAsMeTeToFixedArray(const double* pos, double epoch, const double* times, int32_t count,
                          int32_t perTime, double** out, QoErr& err) {
  MeTeArray(true, pos, epoch, times, count, perTime, out, __LINE__, err);
}

void QoAsFixedToMeTeArray(const double* pos, double epoch, const double* times, int32_t count,
                          int32_t perTime, double** out, QoErr& err) {
  MeTeArray(false, pos, epoch, times, count, perTime, out, __LINE__, err);
}

void QoAsMeTeUt1ToFixedStates(const double* times, int32_t count, double* pos, double* vel,
                              QoErr& err) {
  err = 0;
  if (!times || !pos || !vel || count < 0) return void(Post(QO_AS_ERR_NULL_ARG, __LINE__, err));
  double w[3] = {0, 0, 0}, wd[3] = {0, 0, 0};
  QoErr e = 0;
  // The failure goes to a local variable, so a missing default body doesn't show in err.
  DefaultRates(w, wd, e);  // without a body the rates stay zero, as the array forms have them
  const double nw[3] = {-w[0], -w[1], -w[2]};
  ForUt1Angles(times, count, [&](int32_t i, double c, double s) {
    double* p = pos + 3 * i;
    double* v = vel + 3 * i;
    // p and v are overwritten in place, so the old x and y parts are saved first. The z parts are
    // untouched by a z rotation and need no copy.
    const double x = p[0], y = p[1], vx = v[0], vy = v[1];
    p[0] = c * x + s * y;
    p[1] = -s * x + c * y;
    v[0] = c * vx + s * vy;
    v[1] = -s * vx + c * vy;
    // v + nw x p, formed as AddRate forms it
    const double wx = nw[1] * p[2] - nw[2] * p[1];
    // The cross product uses the position after its rotation, since the rate is in fixed axes.
    // With p = (42164, 0, 0) and a rate of 7.292e-5 about z it is about (0, -3.0746, 0), which
    // cancels an inertial velocity of 3.0746 along y.
    const double wy = nw[2] * p[0] - nw[0] * p[2];
    const double wz = nw[0] * p[1] - nw[1] * p[0];
    v[0] = v[0] + wx;
    v[1] = v[1] + wy;
    v[2] = v[2] + wz;
  });
}

namespace {
// The polar motion rotation (fixed = W pseudo-fixed) of an epoch second; false when the
// Earth's values leave the pole out or the lookup fails.
bool PoleAt(double t, double* W) {
  if (!QoAsEarth.applyPoleWander) return false;
  QoErr e = 0;
  const double jed = QoUtDateEpSecToJED(t, nullptr, e);
  // Runs only with a valid date. False tells the callers to pass the entry on unchanged, so W must
  // not be read in that case.
  if (!e) QoAsPolarMotionMtx(jed, W, e);
  return e == 0;
}
}  // namespace

void QoAsPseudoFixedToFixedStates(const double* times, int32_t count, double* pos, double* vel,
                                  QoErr& err) {
  err = 0;
  // vel may be null, and then only the positions are turned.
  if (!times || !pos || count < 0) return void(Post(QO_AS_ERR_NULL_ARG, __LINE__, err));
  if (!QoAsEarth.applyPoleWander) return;
  // The velocities relative to the turning frame take the Earth's rate about the fixed
  // frame's z axis, as the rotations back to the inertial frames add it: a state turned
  // there and back is the model's own again (the pole's offset would leave 6 mm/s at
  // geostationary distance).
  double w[3] = {0, 0, 0}, wd[3] = {0, 0, 0};
  QoErr re = 0;
  DefaultRates(w, wd, re);
  auto cross = [](const double* a, const double* b, double* o) {
    o[0] = a[1] * b[2] - a[2] * b[1];
    o[1] = a[2] * b[0] - a[0] * b[2];
    o[2] = a[0] * b[1] - a[1] * b[0];
  };
  for (int32_t i = 0; i < count; ++i) {
    double W[9];
    if (!PoleAt(times[i], W)) continue;
    double* p = pos + 3 * i;
    double r[3], inertial[3], wr[3];
    if (vel) {
      // back to the velocity without the turning, in the pseudo-fixed axes
      double* v = vel + 3 * i;
      // Must run before p is overwritten: the rate term belongs to the old position in the
      // pseudo-fixed axes.
      cross(w, p, wr);
      for (int k = 0; k < 3; ++k) inertial[k] = v[k] + wr[k];
    }
    Mul(W, p, r);
    std::memcpy(p, r, sizeof r);
    if (vel) {
      double* v = vel + 3 * i;
      Mul(W, inertial, v);
      // By now p holds the fixed position, so the term taken off here differs slightly from the
      // one added above, by the effect of the pole's offset.
      cross(w, p, wr);
      for (int k = 0; k < 3; ++k) v[k] -= wr[k];
    }
  }
}

// Inverse of the position part of QoAsPseudoFixedToFixedStates, done with the transpose of the
// same W. Entries without a usable pole are left as they are, which matches the forward direction.
void QoAsFixedToPseudoFixedPositions(const double* times, int32_t count, double* pos, QoErr& err) {
  err = 0;
  if (!times || !pos || count < 0) return void(Post(QO_AS_ERR_NULL_ARG, __LINE__, err));
  if (!QoAsEarth.applyPoleWander) return;
  for (int32_t i = 0; i < count; ++i) {
    double W[9];
    if (!PoleAt(times[i], W)) continue;
    double r[3];
    TMul(W, pos + 3 * i, r);
    std::memcpy(pos + 3 * i, r, sizeof r);
  }
}

void QoAsMeTeToFixedPos(const double* pos, double time, double* out, QoErr& err) {
  err = 0;
  if (!pos) return void(Post(QO_AS_ERR_NULL_ARG, __LINE__, err));
  if (!out) return void(Post(QO_AS_ERR_NULL_OUT, __LINE__, err));
  double M[9];
  // The day's midnight is the reference, as for the epoch matrix in MeTeArray when perTime is
  // zero.
  QoAsMeTeToEarthFixedMtx(time, Midnight(time, err), M, err);
  if (!err) Mul(M, pos, out);
}

namespace {
// N takes mean axes to true axes at ref, and A takes true axes of ref to the fixed axes at time,
// so the product A N has to be in this order. Both must use the same ref, or the nutation in one
// would not fit the other.
void TrueOfEpochTimesNutation(const double* pos, double time, double ref, double* out, QoErr& err) {
  double A[9], N[9], M[9];
  QoAsTrueOfEpochToFixedMtx(time, ref, QO_AS_NUT80_TERMS, A, nullptr, nullptr, err);
  if (err) return;
  QoAsNutationMtx(ref, QO_AS_NUT80_TERMS, N, nullptr, nullptr, nullptr, err);
  if (err) return;
  QoErr e;
  QoUtMatMult(A, N, M, e);
  Mul(M, pos, out);
}
}  // namespace

void QoAsMeanOfDayToFixedPos(const double* pos, double time, double* out, QoErr& err) {
  err = 0;
  if (!pos) return void(Post(QO_AS_ERR_NULL_ARG, __LINE__, err));
  if (!out) return void(Post(QO_AS_ERR_NULL_OUT, __LINE__, err));
  TrueOfEpochTimesNutation(pos, time, Midnight(time, err), out, err);
}

void QoAsEarthJ2000MeanToFixedPos(const double* pos, double time, double* out, QoErr& err) {
  err = 0;
  if (!pos) return void(Post(QO_AS_ERR_NULL_ARG, __LINE__, err));
  if (!out) return void(Post(QO_AS_ERR_NULL_OUT, __LINE__, err));
  // 2451545.0 is the Julian date of the J2000 epoch, which replaces the day's midnight as the
  // reference.
  double e = QoUtDateJDToEpSec(2451545.0, err);
  TrueOfEpochTimesNutation(pos, time, e, out, err);
}

// Node angles

double QoAsCbConvNodeAngle(QoTAsCentBody* cb, double angle, double t, double t0, int32_t code,
                           double epoch, QoErr& err) {
  err = 0;
  angle = FoldPi(angle);
  // The angle becomes a unit vector in the x-y plane of the source system, so any position
  // conversion can carry it over. The z part of the result is dropped when the angle is read back.
  const double u[3] = {std::cos(angle), std::sin(angle), 0.0};
  double f[3];
  QoAsCbConvCoordSys(cb, code, epoch, u, nullptr, QO_AS_CS_FIXED, t - t0, f, nullptr, err);
  // Zero is also a valid angle, so callers have to look at err to tell a failure.
  if (err) return 0.0;
  return Wrap2Pi(std::atan2(f[1], f[0]));
}

double QoAsCbConvNodeAngleInv(QoTAsCentBody* cb, double angle, double t, double t0, int32_t code,
                              double epoch, QoErr& err) {
  err = 0;
  angle = FoldPi(angle);
  double M[9];
  QoAsCbCoordXForm(cb, code, epoch, QO_AS_CS_FIXED, t - t0, M, nullptr, nullptr, err);
  if (err) return 0.0;
  // The forward mapping of QoAsCbConvNodeAngle on an already computed matrix, without the final
  // wrap. The iteration calls it repeatedly, so M is built just once.
  auto image = [&](double a) {
    const double u[3] = {std::cos(a), std::sin(a), 0.0};
    double f[3];
    Mul(M, u, f);
    return std::atan2(f[1], f[0]);
  };
  // Starting value from the inverse rotation. It is already exact when M turns about z alone; a
  // tilted plane loses a z part in the projection, and the loop corrects for that.
  const double u[3] = {std::cos(angle), std::sin(angle), 0.0};
  double g[3];
  TMul(M, u, g);
  double alpha = std::atan2(g[1], g[0]);
  // The remainder gives the short way round: a wanted 3.1 against an image of -3.1 differs by
  // about -0.0832, not by 6.2.
  double d = std::remainder(angle - image(alpha), kTwoPi);
  int steps = 0;
  while (std::fabs(d) > 1e-10 && steps < 20) {
    // Slope from a forward difference over 1e-6 radians, also folded so that a jump from pi to -pi
    // between the two images doesn't spoil it. Each Newton step then moves alpha by the remaining
    // difference over this slope, for at most 20 steps.
    double slope = std::remainder(image(alpha + 1e-6) - image(alpha), kTwoPi) * 1000000.0;
    alpha += d / slope;
    d = std::remainder(angle - image(alpha), kTwoPi);
    ++steps;
  }
  // The last alpha is still returned with this code, so a caller can see how far the iteration
  // came.
  if (std::fabs(d) > 1e-10) err = QO_AS_ERR_NO_CONVERGE;
  return Wrap2Pi(alpha);
}

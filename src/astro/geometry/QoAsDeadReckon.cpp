/*
 * Extrapolates moving objects from a time-ordered list of dead-reckoning segments, giving
 * position, velocity and attitude at requested times. A lookup picks the segment in force and
 * remembers it in a cursor; the segment is then advanced by the elapsed time, and shortly after a
 * segment change the result is blended with what the previous segment predicts. Each segment
 * carries its own working data: initialisation must fill the matrices first, and setting the step
 * must store the sine and cosine for the same elapsed time before extrapolation or rotation reads
 * them. Queries therefore modify the segments, and one list cannot be evaluated by two threads at
 * once.
 */
#include "astro/geometry/QoAsDeadReckon.h"

#include <cmath>
#include <cstring>

#include "astro/bodies/QoAsAttitude.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"

namespace {

constexpr char kSource[] = "QoAsDeadReckon";

// The codes whose attitude turns at the segment's angular velocity; the others keep the
// orientation they started with.
bool Rotating(int32_t code) { return code == 3 || code == 4 || code == 7 || code == 8; }

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
}

// 1000 without the inputs, else 1001 without the output; both posted.
bool Inputs(bool in, bool out, int line, QoErr& err) {
  err = in ? (out ? QoErr{0} : QoErr{QO_AS_ERR_NULL_OUT}) : QoErr{QO_AS_ERR_NULL_ARG};
  if (err) Post(err, line);
  return err == 0;
}

// out = a * v for a row-major 3 x 3 matrix.
void MulVec(const double* a, const double* v, double* out) {
  // The result is written while v is still being read, so out must not be the same array as v; the
  // transposed product below has the same limit.
  for (int i = 0; i < 3; ++i) out[i] = a[3 * i] * v[0] + a[3 * i + 1] * v[1] + a[3 * i + 2] * v[2];
}
// out = a^T * v.
void MulTVec(const double* a, const double* v, double* out) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] * v[0] + a[3 + i] * v[1] + a[6 + i] * v[2];
}
void MulMat(const double* a, const double* b, double* out) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      out[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
}

// x = ka * (w w^T) v + kb * v + kc * W v, the shape of DR, R1 and R2 applied to a vector.
void Combine(const QoTDeadReckonSeg* s, double ka, double kb, double kc, const double* v,
             double* x) {
  double o[3], w[3];
  MulVec(s->outer, v, o);
  MulVec(s->skew, v, w);
  for (int i = 0; i < 3; ++i) x[i] = ka * o[i] + kb * v[i] + kc * w[i];
}

// R1 v: the body-axis displacement of a constant body velocity.
void R1Vec(const QoTDeadReckonSeg* s, double dt, const double* v, double* x) {
  const double w = s->rate;
  // The closed form divides by the rate. Initialisation leaves the rate at zero for codes that do
  // not turn, so codes 6 and 9 take this straight-line branch as well.
  if (!(w > 0.0)) {
    for (int i = 0; i < 3; ++i) x[i] = v[i] * dt;
    return;
  }
  const double c = s->cosine, sn = s->sine, w2 = s->rateSquared;
  // The integral of the turning velocity over dt. At 0.1 rad/s for 10 s, 1 m/s across the spin
  // axis gives 8.41 m ahead and 4.60 m sideways instead of 10 m ahead. The stored sine and cosine
  // must belong to this same dt.
  Combine(s, (w * dt - sn) / (w2 * w), sn / w, (1.0 - c) / w2, v, x);
}

// R2 a: the body-axis displacement of a constant body acceleration.
void R2Vec(const QoTDeadReckonSeg* s, double dt, const double* a, double* x) {
  const double w = s->rate;
  if (!(w > 0.0)) {
    for (int i = 0; i < 3; ++i) x[i] = a[i] * dt * dt / 2.0;
    return;
  }
  const double c = s->cosine, sn = s->sine, w2 = s->rateSquared;
  const double wt = w * dt;
  // The integral of t times the turning acceleration over dt, the counterpart of the velocity
  // form; as the rate goes to zero it tends to a * dt^2 / 2.
  Combine(s, (w2 * dt * dt / 2.0 - c - wt * sn + 1.0) / (w2 * w2), (c + wt * sn - 1.0) / w2,
          (sn - wt * c) / (w2 * w), a, x);
}

QoTDeadReckonSeg* Nth(QoTList* list, int32_t n) {
  QoErr e = 0;
  // Entries count from 1. An index of 0 gives null, which is how blending finds that the first
  // segment has no predecessor.
  return n >= 1 ? static_cast<QoTDeadReckonSeg*>(QoUtListGetNthEntry(n, list, e)) : nullptr;
}

// An unknown code is reported once for the track, on its first segment.
void CheckCode(QoTList* list, const QoTDeadReckonSeg* seg) {
  if (seg->algorithm >= 1 && seg->algorithm <= 9) return;
  QoTDeadReckonSeg* first = Nth(list, 1);
  // The flag lives on the first segment whichever segment is at fault, so a track with many bad
  // codes gives one warning.
  if (!first || first->codeWarned) return;
  first->codeWarned = 1;
  QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, kSource, __LINE__,
              "Dead-reckoning segment at %.3f s has the unknown algorithm code %d; it is held at "
              "its position with zero velocity.",
              seg->time, seg->algorithm);
}

// Attitude of a segment after dt, the inertial-to-fixed rotation taken at fTime.
void SegAttitudeAt(QoTAsCentBody* cb, QoTDeadReckonSeg* seg, double fTime, QoTAsQuat* q,
                   QoErr& err) {
  double dr[9], m[9], f[9], mf[9];
  // The matrices chain from right to left: inertial to body-fixed at fTime, then to the object's
  // axes at the segment start, then the turn since. The step must already be set, as the turn
  // comes from the stored sine and cosine.
  QoAsDeadReckonRotMtx(seg, dr);
  MulMat(dr, seg->orientMtx, m);
  QoAsCbInertialToFixed(cb, fTime, f, err);
  if (err) return;
  MulMat(m, f, mf);
  QoAsMtxToQuat(mf, q, err);
}

}  // namespace

// Caches all that depends on angular velocity and orientation, so it has to run again after either
// of them, or the algorithm code, changes. Codes that do not turn get zero rate and an identity
// step.
void QoAsDeadReckonInit(QoTDeadReckonSeg* s, QoErr& err) {
  err = 0;
  if (!s) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  std::memset(s->outer, 0, sizeof s->outer);
  std::memset(s->skew, 0, sizeof s->skew);
  s->cosine = 1.0;
  s->sine = 0.0;
  s->rate = s->rateSquared = 0.0;
  if (Rotating(s->algorithm)) {
    const double* w = s->angVelocity;
    s->rateSquared = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
    s->rate = std::sqrt(s->rateSquared);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) s->outer[3 * i + j] = w[i] * w[j];
    // Laid out so that the matrix times v equals the cross product of the angular velocity with v.
    s->skew[1] = -w[2];
    s->skew[2] = w[1];
    s->skew[3] = w[2];
    s->skew[5] = -w[0];
    s->skew[6] = -w[1];
    s->skew[7] = w[0];
  }
  // The orientation is a yaw, pitch, roll sequence, and the matrix takes body-fixed components
  // into the object's own axes.
  QoAsEulerRotMtx(s->orientation, 321, s->orientMtx, err);
  s->prepared = 1;
}

void QoAsDeadReckonSetStep(QoTDeadReckonSeg* s, double dt) {
  // Codes that do not turn keep the cosine of 1 and sine of 0 given at initialisation.
  if (!s || !Rotating(s->algorithm)) return;
  s->cosine = std::cos(s->rate * dt);
  s->sine = std::sin(s->rate * dt);
}

// For these codes the position and velocity themselves depend on the stored step. Codes 3 and 4
// turn too, but only their attitude uses it.
bool QoAsDeadReckonStepTurnsState(int32_t code) { return code == 7 || code == 8; }

void QoAsDeadReckonRotMtx(const QoTDeadReckonSeg* s, double* m) {
  static constexpr double kId[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  if (!s || !Rotating(s->algorithm) || !(s->rate > 0.0)) {
    std::memcpy(m, kId, sizeof kId);
    return;
  }
  // Rotates the axes rather than the vector, hence the minus sign on the skew part. A quarter turn
  // about z gives the rows (0, 1, 0), (-1, 0, 0), (0, 0, 1).
  const double ka = (1.0 - s->cosine) / s->rateSquared, ks = s->sine / s->rate;
  for (int k = 0; k < 9; ++k) m[k] = ka * s->outer[k] + s->cosine * kId[k] - ks * s->skew[k];
}

// Reads the stored step without checking that it matches dt, so callers set the step first. Either
// output may be null.
void QoAsDeadReckonExtrap(const QoTDeadReckonSeg* s, double dt, double* pos, double* vel) {
  if (!s) return;
  const double* P = s->position;
  const double* V = s->velocity;
  const double* A = s->acceleration;
  double p[3], v[3];
  switch (s->algorithm) {
    case 2:
    case 3:
      // Velocity and acceleration are in the same axes as the position here, so the orientation
      // plays no part.
      for (int i = 0; i < 3; ++i) p[i] = P[i] + V[i] * dt, v[i] = V[i];
      break;
    case 4:
    case 5:
      for (int i = 0; i < 3; ++i)
        p[i] = P[i] + V[i] * dt + A[i] * dt * dt / 2.0, v[i] = V[i] + A[i] * dt;
      break;
    case 6:
    case 7:
    case 8:
    case 9: {
      const bool accel = s->algorithm == 8 || s->algorithm == 9;
      double d[3], bodyVel[3];
      // From here velocity and acceleration are in the object's axes; the displacement is worked
      // out there and then turned back through the transposed orientation.
      R1Vec(s, dt, V, d);
      for (int i = 0; i < 3; ++i) bodyVel[i] = V[i];
      if (accel) {
        double d2[3];
        R2Vec(s, dt, A, d2);
        for (int i = 0; i < 3; ++i) d[i] += d2[i], bodyVel[i] += A[i] * dt;
      }
      double w[3];
      MulTVec(s->orientMtx, d, w);
      for (int i = 0; i < 3; ++i) p[i] = P[i] + w[i];
      // (DR M0)^T x = M0^T (DR^T x); DR^T is DR of the opposite turn
      double turned[3];
      // For the turning codes the velocity is first brought back from the axes at dt to those at
      // the segment start, then to the position's axes.
      if (s->algorithm == 7 || s->algorithm == 8) {
        double dr[9];
        QoAsDeadReckonRotMtx(s, dr);
        MulTVec(dr, bodyVel, turned);
      } else {
        for (int i = 0; i < 3; ++i) turned[i] = bodyVel[i];
      }
      MulTVec(s->orientMtx, turned, v);
      break;
    }
    default:
      // static, and any code the standard does not define: held in place
      for (int i = 0; i < 3; ++i) p[i] = P[i], v[i] = 0.0;
      break;
  }
  if (pos) std::memcpy(pos, p, sizeof p);
  if (vel) std::memcpy(vel, v, sizeof v);
}

// Depends on the list being in ascending time order, as the segment comparison sorts it. Returns
// the last segment that starts at or before the time, so of several with equal times the latest
// wins.
QoTDeadReckonSeg* QoAsDeadReckonFindSeg(double time, QoTList* list, int32_t* cursor, QoErr& err) {
  err = 0;
  if (!list || !cursor) return nullptr;
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(list, e);
  if (n <= 0) return nullptr;
  // A cursor of 0 means no earlier query, and the search starts at the newest segment.
  int32_t at = *cursor == 0 ? n : *cursor;
  QoTDeadReckonSeg* seg = at >= 1 && at <= n ? Nth(list, at) : nullptr;
  if (!(seg && seg->time <= time)) {
    // A small step back in time is tried before restarting from the first entry. With the cursor
    // at 8 and a time in segment 6, segment 5 is tested and the forward walk then reaches 6.
    QoTDeadReckonSeg* back = at - 3 >= 1 && at - 3 <= n ? Nth(list, at - 3) : nullptr;
    if (back && back->time <= time) {
      at -= 3;
      seg = back;
    } else {
      at = 1;
      seg = Nth(list, 1);
      // Before the track starts the first segment is still returned, with the error, so the caller
      // decides whether to hold or extrapolate it.
      if (seg->time > time) {
        *cursor = 1;
        err = QO_AS_ERR_BEFORE_TABLE;
        return seg;
      }
    }
  }
  while (at < n) {
    QoTDeadReckonSeg* next = Nth(list, at + 1);
    if (!next || next->time > time) break;
    seg = next;
    ++at;
  }
  *cursor = at;
  // A time past the start of an end-marked segment counts as outside the track and shares the
  // error code for times before it.
  if (seg->endFlag && time > seg->time) err = QO_AS_ERR_BEFORE_TABLE;
  return seg;
}

void QoAsDeadReckonBlend(double time, double dt, double window, int32_t cursor, QoTList* list,
                         double* pos, double* vel) {
  QoTDeadReckonSeg* prev = list ? Nth(list, cursor - 1) : nullptr;
  if (!prev || !pos || !(window > 0.0)) return;
  // Weight of the previous segment: 1 at the change and 0 at the end of the window, so the path
  // does not jump. With dt = 2 and a window of 8 the result moves 75 percent of the way to the old
  // prediction.
  const double f = 1.0 - dt / window;
  const double pdt = time - prev->time;
  // This overwrites the step stored in the previous segment, so it must be set again before that
  // segment is used for another time.
  QoAsDeadReckonSetStep(prev, pdt);
  double pp[3], pv[3];
  QoAsDeadReckonExtrap(prev, pdt, pp, vel ? pv : nullptr);
  for (int i = 0; i < 3; ++i) pos[i] += f * (pp[i] - pos[i]);
  if (vel)
    for (int i = 0; i < 3; ++i) vel[i] += f * (pv[i] - vel[i]);
}

void QoAsDeadReckonState(QoTList* list, double window, int32_t* cursor, double time, double* pos,
                         double* vel, QoErr& err) {
  err = 0;
  if (!list || !cursor || !pos) {
    err = !list || !cursor ? QO_AS_ERR_NULL_ARG : QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return;
  }
  QoTDeadReckonSeg* seg = QoAsDeadReckonFindSeg(time, list, cursor, err);
  // An empty list ends here with no error and with pos and vel left as they were.
  if (!seg) return;
  // Outside the track the segment is evaluated at its own start instead of being carried on.
  const double dt = err == QO_AS_ERR_BEFORE_TABLE ? 0.0 : time - seg->time;
  CheckCode(list, seg);
  QoAsDeadReckonSetStep(seg, dt);
  QoAsDeadReckonExtrap(seg, dt, pos, vel);
  if (dt < window && window > 0.0 && *cursor > 1)
    QoAsDeadReckonBlend(time, dt, window, *cursor, list, pos, vel);
}

void QoAsDeadReckonStates(QoTList* list, double window, const double* times, int32_t count,
                          double** positions, double** velocities, QoErr& err) {
  if (!Inputs(list && times && count > 0, positions != nullptr, __LINE__, err)) return;
  const size_t n = static_cast<size_t>(count);
  QoErr e = 0;
  // An array supplied by the caller is filled in place; a null one is allocated here and becomes
  // the caller's. Remembering which applies keeps the failure path from freeing memory the caller
  // brought.
  const bool ownPos = !*positions;
  if (ownPos) {
    *positions = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), e));
    if (e) return void(err = e);
  }
  if (velocities && !*velocities) {
    *velocities = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), e));
    if (e) {
      if (ownPos) {
        QoErr fe;
        QoMMemFree(*positions, fe);
        *positions = nullptr;
      }
      return void(err = e);
    }
  }
  double* P = *positions;
  double* V = velocities ? *velocities : nullptr;
  // One cursor serves the whole loop, so ascending times move through the list without starting
  // over.
  int32_t cursor = 0;
  for (size_t k = 0; k < n; ++k) {
    double* p = P + 3 * k;
    double* v = V ? V + 3 * k : nullptr;
    QoErr fe = 0;
    QoTDeadReckonSeg* seg = QoAsDeadReckonFindSeg(times[k], list, &cursor, fe);
    if (!seg) {
      for (int i = 0; i < 3; ++i) p[i] = 0.0;
      if (v)
        for (int i = 0; i < 3; ++i) v[i] = 0.0;
      continue;
    }
    // The error is remembered but the loop goes on, so every requested time gets a value even if
    // some lie outside the track.
    if (fe == QO_AS_ERR_BEFORE_TABLE) err = fe;
    CheckCode(list, seg);
    // outside the track the table is extrapolated all the same
    const double dt = times[k] - seg->time;
    QoAsDeadReckonSetStep(seg, dt);
    QoAsDeadReckonExtrap(seg, dt, p, v);
    // Unlike the single-time query, a static segment is not blended here and takes its own
    // position at once.
    if (dt < window && window > 0.0 && cursor > 1 && seg->algorithm != 1)
      QoAsDeadReckonBlend(times[k], dt, window, cursor, list, p, v);
  }
}

int QoAsDeadReckonSegCompare(const void* a, const void* b) {
  const double ta = static_cast<const QoTDeadReckonSeg*>(a)->time;
  const double tb = static_cast<const QoTDeadReckonSeg*>(b)->time;
  return ta > tb ? 1 : ta < tb ? -1 : 0;
}

void QoAsDeadReckonSegFree(void* seg, QoErr& err) { QoMMemFree(seg, err); }

// ---- attitude

void QoAsDeadReckonSegAttitude(QoTAsCentBody* cb, QoTDeadReckonSeg* seg, double dt, QoTAsQuat* q,
                               QoErr& err) {
  // The step is not set here, so the caller must have set it for the same dt; otherwise the turn
  // and the body's rotation would belong to different times.
  if (!Inputs(cb && seg, q != nullptr, __LINE__, err)) return;
  SegAttitudeAt(cb, seg, seg->time + dt, q, err);
}

void QoAsDeadReckonAttBlend(QoTAsCentBody* cb, double time, double dt, double window,
                            int32_t cursor, QoTList* list, QoTAsQuat* q, QoErr& err) {
  err = 0;
  QoTDeadReckonSeg* prev = list ? Nth(list, cursor - 1) : nullptr;
  if (!prev || !q || !cb || !(window > 0.0)) return;
  const double pdt = time - prev->time;
  QoAsDeadReckonSetStep(prev, pdt);
  QoTAsQuat before{};
  SegAttitudeAt(cb, prev, time, &before, err);
  if (err) return;
  // q is both input and output, so the current attitude is copied before the interpolation writes
  // over it.
  QoTAsQuat now = *q;
  // The fraction runs from the old segment's attitude at the change to the current one at the end
  // of the window, so dt = 2 of 8 goes a quarter of the way.
  QoAsQuatSlerp(dt / window, 0, &before, &now, q, err);
}

void QoAsDeadReckonAttitude(QoTAsCentBody* cb, QoTList* list, double window, int32_t* cursor,
                            double time, QoTAsQuat* q, QoErr& err) {
  if (!Inputs(cb && list && cursor, q != nullptr, __LINE__, err)) return;
  QoTDeadReckonSeg* seg = QoAsDeadReckonFindSeg(time, list, cursor, err);
  if (!seg) return;
  // Kept aside because being outside the track does not stop the attitude from being computed; it
  // is returned at the end unless the computation itself fails.
  const QoErr found = err;
  const double dt = found == QO_AS_ERR_BEFORE_TABLE ? 0.0 : time - seg->time;
  QoAsDeadReckonSetStep(seg, dt);
  QoErr e = 0;
  // the body's own rotation is taken at the requested time
  SegAttitudeAt(cb, seg, time, q, e);
  if (!e && dt<window&& * cursor> 1 && window > 0.0)
    QoAsDeadReckonAttBlend(cb, time, dt, window, *cursor, list, q, e);
  err = e ? e : found;
}

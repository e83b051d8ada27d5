// The attitude table of a sensor that tracks its targets, for the access search.
#include <cmath>
#include <cstring>
#include <string>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsQuat.h"
#include "astro/geometry/QoAsPosVel.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "math/QoUtScalar.h"
#include "objects/access/QoIvState.h"
#include "objects/sensors/QoSnAccess.h"
#include "objects/sensors/QoSnShapes.h"
#include "objects/sensors/QoSnTarget.h"
#include "time/QoUtInterval.h"

namespace {

QoTSensor* Rec(QoWord data) { return reinterpret_cast<QoTSensor*>(data); }

// The pointing data is untyped, so it is cast only after the method name has matched; for any
// other method the result is null.
QoTSnPtTargeted* Data(QoTSensor* sn) {
  if (!sn || !sn->orient.pointing || !sn->orient.pointing->method ||
      !sn->orient.pointing->method->name ||
      std::strcmp(sn->orient.pointing->method->name, "Targeted") != 0)
    return nullptr;
  return static_cast<QoTSnPtTargeted*>(sn->orient.pointing->data);
}

// The angle between line-of-sight samples the table may leave unsampled.
double AngularStep(const QoTSensor* sn, double tolerance) {
  const QoTSnPattern* p = sn->pattern;
  if (!p || !p->type) return tolerance;
  // This quarter step returns at once, so the floor below does not apply to it.
  if (p->type->flag == 0) return tolerance * 0.25;
  QoErr e = 0;
  const double h = p->type->halfAngle && p->data ? p->type->halfAngle(p->data, e) : 0.0;
  double a, floor;
  // Below this half-angle the step shrinks in proportion to h. The factor is the inverse of the
  // threshold, so both branches agree where they meet. With tolerance 0.05 and h 0.00436, a is
  // about 0.025. An h of 0, also used when there is no half-angle function, ends at the floor.
  if (h < 0.008726646259971648) {
    floor = 0.0017453292;
    a = tolerance * h * 114.59155902616465;
  } else {
    floor = 0.008726646;
    a = tolerance;
  }
  if (p->type->name && std::strcmp(p->type->name, "Conical") == 0 && p->data && h > 0.0) {
    const double inner = static_cast<const QoTSnConic*>(p->data)->inner;
    // An inner angle of 0.1 in a cone of 0.4 cuts the step to a quarter.
    if (inner > 0.0) a *= inner / h;
  }
  return a < floor ? floor : a;
}

QoTAsQuat QuatAt(const double* q) { return {q[0], q[1], q[2], q[3]}; }

// Needs at least one attitude, which the caller checks. Times outside the table take the nearest
// end sample; times inside are interpolated between the two samples around them.
QoTAsQuat ParentAttitude(const QoTIvDynStateData* d, double t) {
  if (d->attCount < 2 || !d->attTimes) return QuatAt(d->attitudes);
  if (t <= d->attTimes[0]) return QuatAt(d->attitudes);
  if (t >= d->attTimes[d->attCount - 1]) return QuatAt(d->attitudes + 4 * (d->attCount - 1));
  QoErr e = 0;
  int32_t out = 0;
  int32_t k = QoUtTableSearch(t, d->attTimes, d->attCount, &out, e);
  // Keeps both k and k + 1 inside the table.
  if (k < 0) k = 0;
  if (k > d->attCount - 2) k = d->attCount - 2;
  const double span = d->attTimes[k + 1] - d->attTimes[k];
  const QoTAsQuat a = QuatAt(d->attitudes + 4 * k), b = QuatAt(d->attitudes + 4 * (k + 1));
  QoTAsQuat q;
  QoAsQuatSlerp(span > 0 ? (t - d->attTimes[k]) / span : 0.0, 0, &a, &b, &q, e);
  return q;
}

// Attitude arrays that grow by 512 samples at a time.
struct Samples {
  double* times = nullptr;
  double* quats = nullptr;
  double* rates = nullptr;
  int32_t count = 0, capacity = 0;
  bool Grow(int32_t to, QoErr& err) {
    // Each pointer is stored as soon as its array has been resized, because the block may have
    // moved even if a later one fails. The capacity rises only once all three arrays have the new
    // size.
    auto* t = static_cast<double*>(QoMMemRealloc(times, sizeof(double) * to, err));
    if (t) times = t;
    auto* q =
        t ? static_cast<double*>(QoMMemRealloc(quats, sizeof(double) * 4 * to, err)) : nullptr;
    if (q) quats = q;
    auto* r =
        q ? static_cast<double*>(QoMMemRealloc(rates, sizeof(double) * 3 * to, err)) : nullptr;
    if (r) rates = r;
    if (!r) return false;
    capacity = to;
    return true;
  }
  bool Add(double t, const QoTAsQuat& q, const double* w, QoErr& err) {
    if (count == capacity && !Grow(capacity + 512, err)) return false;
    times[count] = t;
    double* qq = quats + 4 * count;
    qq[0] = q.q1, qq[1] = q.q2, qq[2] = q.q3, qq[3] = q.q4;
    std::memcpy(rates + 3 * count, w, 3 * sizeof(double));
    ++count;
    return true;
  }
};

// The switch times of a timeline: every interval end once, in order.
void SetSwitchTimes(QoTIvDynStateData* d, const QoTList* timeline, QoErr& err) {
  QoErr e = 0;
  // The old times are dropped before the early returns, so an empty timeline or a failed
  // allocation leaves an empty list and no stale pointer.
  if (d->ownsExtraTimes) QoMMemFree(d->extraTimes, e);
  d->extraTimes = nullptr;
  d->extraCount = 0;
  d->ownsExtraTimes = 0;
  const int32_t n = timeline ? timeline->count : 0;
  if (n == 0) return;
  auto* s = static_cast<double*>(QoMMemAlloc(2 * n, sizeof(double), err));
  if (!s) return;
  int32_t k = 0;
  for (int32_t i = 0; i < n; ++i) {
    const auto* iv = static_cast<const QoTUtInterval*>(timeline->entries[i]);
    // Only neighbouring equal times are merged, so this relies on the timeline's order: [0, 10]
    // and [10, 20] give 0, 10, 20.
    for (double t : {iv->start, iv->stop})
      if (k == 0 || s[k - 1] != t) s[k++] = t;
  }
  d->extraTimes = s;
  d->extraCount = k;
  d->ownsExtraTimes = 1;
}

}  // namespace

// Takes the parent's table and replaces its attitude columns with samples of the sensor's own
// pointing, as rotations from the body-fixed frame to sensor axes. Within each requested window it
// steps through time, finds the timeline entry for that moment, aims at its target and stores a
// quaternion and an angular velocity. Positions stay as the parent gave them.
QoWord QoSnTargetedDynStateData(const char* path, QoWord sensor, QoWord arg, QoErr& err) {
  err = 0;
  QoTSensor* sn = Rec(sensor);
  auto* req = reinterpret_cast<QoTIvDynStateReq*>(arg);
  QoTSnPtTargeted* d = Data(sn);
  if (!path || !d || !req) return 0;
  if (d->mode == QO_SN_TGT_FIXED) return QoSnFixedDynStateData(path, sensor, arg, err);
  // in-views are searched without the sensor's attitude: it will point at what it sees
  if (d->computingInviews) req->flags &= ~QO_IV_STATE_ATT;
  const double a = AngularStep(sn, req->attitudeStep);
  // The parent receives the same request, so the caller's step is put back whatever happens to it
  // there.
  const double given = req->attitudeStep;
  auto* D = reinterpret_cast<QoTIvDynStateData*>(ExecFirst(path, QO_UP, "DynStateData", arg, err));
  req->attitudeStep = given;
  if (err || !D || !(req->flags & QO_IV_STATE_ATT) || D->posCount < 1 || !D->positions)
    return reinterpret_cast<QoWord>(D);
  QoErr e = 0;
  QoTAsCentBody* cb = D->centralBody;
  if (!D->hasAttitude || D->frame != 0) {
    e = 0;
    auto* up = reinterpret_cast<QoTAsCentBody*>(ExecFirst(path, QO_UP, "CentralBody", 0, e));
    if (!e && up) cb = up;
  }
  // Tells whether there are quaternions at all, while D->hasAttitude tells which frame they start
  // from.
  const bool haveAttitude = D->attitudes && D->attCount > 0;

  const QoTList* timeline = d->useSchedule && d->schedule ? d->schedule : d->inviews;
  QoTList* favoured = nullptr;
  if (req->observer) {
    // The list made here is deleted on both ways out below; its extras still belong to the
    // original timeline.
    favoured = QoSnPrioritizeTarget(d, req->observer, timeline, e);
    timeline = favoured;
    SetSwitchTimes(D, timeline, e);
  }
  const int32_t nLine = timeline ? timeline->count : 0;

  Samples s;
  if (!s.Grow(D->attCount > 0 ? D->attCount : 512, err)) {
    QoUtListDelete(favoured, e);
    return reinterpret_cast<QoWord>(D);
  }
  // The slack of 20% keeps a step that turns the line of sight by just a from being rejected.
  const double cosLimit = std::cos(1.2 * a);
  // Both indices carry over from window to window, and k only moves forward, so the windows must
  // come in time order.
  int32_t posHint = 0, k = 0;
  double prevStop = -1.0e300;
  std::string targetPath;
  QoWord targetData = 0;
  const QoTList* windows = req->intervals;
  for (int32_t n = 0; windows && n < windows->count; ++n) {
    const auto* W = static_cast<const QoTUtInterval*>(windows->entries[n]);
    double t = W->start;
    // A window that starts where the last one stopped would repeat a time in the table. After [0,
    // 100], the window [100, 200] starts at 100.01.
    if (t == prevStop) t = std::fmin(t + 0.01, W->stop);
    prevStop = W->stop;
    double lastStep = 1.0e20, prevLos[3] = {0, 0, 0};
    bool first = true, skipAngle = false;
    while (t <= W->stop) {
      double p[3], v[3];
      if (D->posCount == 1) {
        std::memcpy(p, D->positions, sizeof p);
        if (D->velocities)
          std::memcpy(v, D->velocities, sizeof v);
        else
          v[0] = v[1] = v[2] = 0.0;
      } else {
        e = 0;
        posHint = QoAsPosVelInterp(t, D->posTimes, D->positions, D->velocities, D->posCount,
                                   posHint, D->order > 0 ? D->order : 7, p, v, e);
        if (posHint < 0) posHint = 0;
      }
      // Target positions are body-fixed, so the parent's must be brought into that frame before
      // aiming.
      if (D->frame != 0 && cb) {
        double pf[3], vf[3];
        QoAsCbInertialToFixed1Pt(cb, p, v, t, pf, vf, e);
        std::memcpy(p, pf, sizeof p);
        std::memcpy(v, vf, sizeof v);
      }
      double B[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
      if (haveAttitude) {
        const QoTAsQuat q = ParentAttitude(D, t);
        QoAsQuatToMtx(&q, B, e);
        // These quaternions start from the inertial frame; multiplying by the fixed-to-inertial
        // matrix makes B go from fixed axes to body axes.
        if (!D->hasAttitude && cb) {
          double f2i[9], m[9];
          QoAsCbFixedToInertial(cb, t, f2i, e);
          for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
              m[3 * i + j] =
                  B[3 * i] * f2i[j] + B[3 * i + 1] * f2i[3 + j] + B[3 * i + 2] * f2i[6 + j];
          std::memcpy(B, m, sizeof B);
        }
      }
      while (k < nLine && static_cast<const QoTUtInterval*>(timeline->entries[k])->stop < t) ++k;
      // The first entry that has not ended by t, which may start later: with [0, 10] and [20, 30],
      // t = 15 gives the second.
      const QoTUtInterval* cur =
          k < nLine ? static_cast<const QoTUtInterval*>(timeline->entries[k]) : nullptr;
      double los[3], frame[9];
      bool aimed = false;
      if (cur && cur->extra) {
        const QoWord td = static_cast<const QoTSnTarget*>(cur->extra)->targetData;
        // The path is looked up only when the target changes, not for each sample.
        if (td != targetData) {
          targetData = td;
          e = 0;
          char* tp = td ? QoUtGetInstPath(td, e) : nullptr;
          targetPath = tp ? tp : "";
          QoMMemFree(tp, e);
        }
        double ts[6];
        e = 0;
        const auto* got = targetPath.empty() ? nullptr
                                             : reinterpret_cast<const double*>(ExecFirst(
                                                   targetPath.c_str(), QO_UPLOCAL, "ECFPosition",
                                                   reinterpret_cast<QoWord>(&t), e));
        if (!e && got) {
          // Position comes first, then velocity from ts + 3.
          std::memcpy(ts, got, sizeof ts);
          QoErr pe = 0;
          QoSnPointAtTarget(t, p, v, B, sn, ts, ts + 3, los, frame, pe);
          aimed = pe == 0;
        }
      }
      if (!aimed) {
        // between targets the sensor keeps its last orientation relative to its parent
        const double* m = sn->orient.o.matrix;
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j)
            frame[3 * i + j] = m[3 * i] * B[j] + m[3 * i + 1] * B[3 + j] + m[3 * i + 2] * B[6 + j];
        // The line of sight is the third row of the frame, the sensor's z axis.
        std::memcpy(los, frame + 6, sizeof los);
      }
      // If the line of sight turned too far since the last stored sample, the step is halved and
      // tried again: from 100, a try at 108 falls back to 104, then 102. Steps of 0.01 or less are
      // accepted as they are.
      if (!first && !skipAngle &&
          los[0] * prevLos[0] + los[1] * prevLos[1] + los[2] * prevLos[2] < cosLimit &&
          lastStep > 0.01) {
        lastStep /= 2.0;
        t -= lastStep;
        continue;
      }
      QoTAsQuat q;
      QoAsMtxToQuat(frame, &q, e);
      const double* w = sn->orient.o.angVel;
      if (!s.Add(t, q, w, err)) break;
      first = skipAngle = false;
      std::memcpy(prevLos, los, sizeof prevLos);
      if (t >= W->stop) break;
      const double rate = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
      // The time needed to turn by a at the present rate: 0.05 at 0.01 per unit of time gives 5.
      // Without rotation the step reaches the window's end, but growth is held to four times the
      // last step.
      double step = rate > 0.0 ? a / rate : W->stop - t;
      if (step > 4.0 * lastStep) step = 4.0 * lastStep;
      const double from = t;
      t = std::fmin(t + step, W->stop);
      if (cur) {
        // A step never jumps over the end of an entry. With a stop at 50, a step from 48 to 53
        // lands on 50, and the next sample is at 50.001. The turn to another target there is a
        // real jump, so the angle test is skipped once; this also keeps halving from going back
        // past an entry k has left.
        if (from < cur->stop && cur->stop < t) {
          t = cur->stop;
        } else if (from == cur->stop) {
          t = cur->stop + 0.001;
          skipAngle = true;
        }
      }
      lastStep = t - from;
    }
  }
  QoUtListDelete(favoured, e);
  // The parent's arrays can go only now, since every sample above read them. The new ones pass to
  // the table, which owns them from here on.
  if (D->ownsAttTimes) QoMMemFree(D->attTimes, e);
  if (D->ownsAttitudes) QoMMemFree(D->attitudes, e);
  if (D->ownsAngVels) QoMMemFree(D->angVels, e);
  D->attTimes = s.times;
  D->attitudes = s.quats;
  D->angVels = s.rates;
  D->attCount = s.count;
  // The new quaternions start from the fixed frame, whatever the parent's did.
  D->hasAttitude = 1;
  D->ownsAttTimes = D->ownsAttitudes = D->ownsAngVels = 1;
  return reinterpret_cast<QoWord>(D);
}

// The sensor's state for access: its times are its parent's (cut by the pointing's own), its
// position is its parent's and its attitude the parent's turned by the pointing.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsQuat.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "math/QoUtScalar.h"
#include "objects/access/QoIvState.h"
#include "objects/sensors/QoSensor.h"
#include "objects/sensors/QoSnAccess.h"
#include "time/QoUtInterval.h"

namespace {

QoTSensor* Rec(QoWord data) { return reinterpret_cast<QoTSensor*>(data); }

// Drops the last two path components, the sensor's class and name: "/Satellite/A/Sensor/B" becomes
// "/Satellite/A".
std::string ParentPath(const char* path) {
  std::string p = path;
  for (int i = 0; i < 2; ++i) {
    const size_t cut = p.rfind('/');
    if (cut != std::string::npos) p.erase(cut);
  }
  return p;
}

QoTAsQuat QuatAt(const double* q) { return {q[0], q[1], q[2], q[3]}; }

// The parent's attitude at t from its table.
QoTAsQuat ParentAttitude(const QoTIvDynStateData* d, double t) {
  // The table needs at least one sample. A single one holds for every time, and attTimes is not
  // read for it.
  if (d->attCount < 2) return QuatAt(d->attitudes);
  QoErr e = 0;
  int32_t out = 0;
  const int32_t k = QoUtTableSearch(t, d->attTimes, d->attCount, &out, e);
  // Times outside the table take the nearest end sample. Testing the end before k is used also
  // keeps k + 1 inside the table.
  if (t >= d->attTimes[d->attCount - 1]) return QuatAt(d->attitudes + 4 * (d->attCount - 1));
  if (k < 0 || t <= d->attTimes[0]) return QuatAt(d->attitudes);
  const double span = d->attTimes[k + 1] - d->attTimes[k];
  // Between samples at 10 and 20 s, t = 14 gives f = 0.4. Two samples at the same time give 0
  // instead of a division by zero.
  const double f = span > 0 ? (t - d->attTimes[k]) / span : 0.0;
  const QoTAsQuat a = QuatAt(d->attitudes + 4 * k), b = QuatAt(d->attitudes + 4 * (k + 1));
  QoTAsQuat q;
  QoAsQuatSlerp(f, 0, &a, &b, &q, e);
  return q;
}

// The parent's angular rate at t (linear in its samples).
void ParentRate(const QoTIvDynStateData* d, double t, double* w) {
  w[0] = w[1] = w[2] = 0.0;
  // A parent without rates counts as not turning, so callers can add the result unconditionally.
  if (!d->angVels || d->attCount < 1) return;
  if (d->attCount < 2 || t <= d->attTimes[0]) {
    std::memcpy(w, d->angVels, 3 * sizeof(double));
    return;
  }
  if (t >= d->attTimes[d->attCount - 1]) {
    std::memcpy(w, d->angVels + 3 * (d->attCount - 1), 3 * sizeof(double));
    return;
  }
  QoErr e = 0;
  int32_t out = 0;
  const int32_t k = QoUtTableSearch(t, d->attTimes, d->attCount, &out, e);
  const int32_t i = k < 0 ? 0 : k;
  const double span = d->attTimes[i + 1] - d->attTimes[i];
  const double f = span > 0 ? (t - d->attTimes[i]) / span : 0.0;
  for (int j = 0; j < 3; ++j)
    w[j] = d->angVels[3 * i + j] + (d->angVels[3 * (i + 1) + j] - d->angVels[3 * i + j]) * f;
}

template <class T>
T* Own(const std::vector<T>& v, QoErr& err) {
  // An empty vector still gets room for one element, so a null result means the allocation failed.
  // The bytes are copied raw, which limits T to trivially copyable types.
  auto* p = static_cast<T*>(QoMMemAlloc(!v.empty() ? v.size() : 1, sizeof(T), err));
  if (p && !v.empty()) std::memcpy(p, v.data(), v.size() * sizeof(T));
  return p;
}

// Expects one time, four quaternion components and three rates per sample. Arrays are freed only
// where the block owns them; borrowed ones are just dropped, and the block owns the new copies.
// hasAttitude becomes 1, so callers whose quaternions are not inertial have to restore it.
void ReplaceAttitude(QoTIvDynStateData* d, std::vector<double>& t, std::vector<double>& q,
                     std::vector<double>& w, QoErr& err) {
  QoErr e = 0;
  if (d->ownsAttTimes) QoMMemFree(d->attTimes, e);
  if (d->ownsAttitudes) QoMMemFree(d->attitudes, e);
  if (d->ownsAngVels) QoMMemFree(d->angVels, e);
  d->attTimes = Own(t, err);
  d->attitudes = Own(q, err);
  d->angVels = Own(w, err);
  d->attCount = static_cast<int32_t>(t.size());
  d->hasAttitude = 1;
  d->ownsAttTimes = d->ownsAttitudes = d->ownsAngVels = 1;
}

}  // namespace

// Errors from the two queries stay in a local code, so err is 0 on return. A parent that reports
// an error counts as having no list.
QoWord QoSnAvailableTimes(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTSensor* sn = Rec(data);
  QoErr e = 0;
  QoTList* own = nullptr;
  if (sn && sn->orient.pointing && sn->orient.pointing->method)
    own = reinterpret_cast<QoTList*>(
        QoSnSendNamed(path, sn->orient.pointing->method->name, "AvailableTimes", arg, e));
  e = 0;
  auto* parent = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UP, "AvailableTimes", arg, e));
  if (e) parent = nullptr;
  // With both lists present the result is their overlap in a new list, and the two inputs are
  // deleted here. With one, that list itself is returned; with neither, 0.
  if (own && parent) {
    QoTList* both = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
    QoUtIntervalListIntersect(own, parent, both, e);
    QoUtListDelete(parent, e);
    QoUtListDelete(own, e);
    return reinterpret_cast<QoWord>(both);
  }
  return reinterpret_cast<QoWord>(own ? own : parent);
}

// A pointing method with a state table of its own answers first. Otherwise the parent's table is
// resampled along the requested intervals, with steps that follow the combined rate, and its
// attitude arrays are replaced. The sensor is left pointing as at the last sample.
QoWord QoSnDynStateData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTSensor* sn = Rec(data);
  auto* req = reinterpret_cast<QoTIvDynStateReq*>(arg);
  if (!path || !sn || !req) {
    err = QO_SN_ERR_NULL;
    return 0;
  }
  QoErr e = 0;
  const std::string parentPath = ParentPath(path);
  QoUtAddReferrer(path, parentPath.c_str(), 0, e);
  QoUtAddReferrer(path, path, 0, e);
  const double given = req->attitudeStep;
  const double s = QoSnAngularStep(sn, given);
  req->attitudeStep = s;
  const bool attitude = (req->flags & QO_IV_STATE_ATT) != 0;
  if (attitude && sn->orient.pointing && sn->orient.pointing->method) {
    e = 0;
    const QoWord own =
        QoSnSendNamed(path, sn->orient.pointing->method->name, "DynStateData", arg, e);
    if (own) return own;
  }
  // The parent is asked for a step twice as wide, as its attitude is interpolated between samples
  // here. The requested value is put back right after the call.
  req->attitudeStep = 2.0 * s;
  auto* d = reinterpret_cast<QoTIvDynStateData*>(ExecFirst(path, QO_UP, "DynStateData", arg, err));
  req->attitudeStep = given;
  if (err || !d || !attitude) return reinterpret_cast<QoWord>(d);
  if (!d->attitudes || d->attCount < 1) return reinterpret_cast<QoWord>(d);

  std::vector<double> times, quats, rates;
  times.reserve(d->attCount);
  // The scalar part compared with this is the cosine of half a turn, so the limit is 1.2 s between
  // samples: for s = 0.1 rad a step aims at 0.1 and is retried beyond 0.12.
  const double cosLimit = std::cos(0.6 * s);
  QoTList* spans = req->intervals;
  for (int32_t n = 0; spans && n < spans->count; ++n) {
    const auto* iv = static_cast<const QoTUtInterval*>(spans->entries[n]);
    const double t0 = iv->start, t1 = iv->stop;
    double t = t0, prevStep = 1e20, step = 0.0;
    bool first = true;
    QoTAsQuat prev{0, 0, 0, 1};
    while (true) {
      const QoTAsQuat pq = ParentAttitude(d, t);
      // Has to come before the quaternion, matrix and angular velocity of the sensor are read
      // below, as it brings them to time t.
      QoSnUpdateAtTime(sn, &t, e);
      QoTAsQuat q;
      QoAsQuatMult(&sn->orient.o.quat, &pq, &q, e);
      if (!first) {
        const QoTAsQuat c{-prev.q1, -prev.q2, -prev.q3, prev.q4};
        QoTAsQuat rel;
        QoAsQuatMult(&c, &q, &rel, e);
        // The 0.01 s floor ends the halving where the attitude jumps, since no step would be short
        // enough to pass the turn test there.
        if (!(std::fabs(rel.q4) >= cosLimit || step <= 0.01)) {
          // too far a turn: back to half the way
          step /= 2.0;
          t -= step;
          prevStep = step;
          continue;
        }
      }
      first = false;
      prev = q;
      QoTAsQuat stored = q;
      // With the flag at 0 the parent's attitude is relative to the central body's fixed axes, so
      // the body's rotation at t is composed in to make the stored quaternion inertial. The turn
      // test goes on using q without it.
      if (!d->hasAttitude) {
        double f2i[9];
        QoAsCbFixedToInertial(d->centralBody, t, f2i, e);
        QoTAsQuat fq;
        QoAsMtxToQuat(f2i, &fq, e);
        QoAsQuatMult(&q, &fq, &stored, e);
      }
      double w[3], wp[3];
      ParentRate(d, t, wp);
      for (int j = 0; j < 3; ++j) w[j] = wp[j] + sn->orient.o.angVel[j];
      const double* m = sn->orient.o.matrix;
      double ws[3];
      // Parent and sensor rates are added in the parent's body axes and then expressed in the
      // sensor's.
      for (int j = 0; j < 3; ++j)
        ws[j] = m[3 * j] * w[0] + m[3 * j + 1] * w[1] + m[3 * j + 2] * w[2];
      times.push_back(t);
      quats.insert(quats.end(), {stored.q1, stored.q2, stored.q3, stored.q4});
      rates.insert(rates.end(), {ws[0], ws[1], ws[2]});
      if (t >= t1) break;
      const double rate = std::sqrt(ws[0] * ws[0] + ws[1] * ws[1] + ws[2] * ws[2]);
      step = rate > 0.0 ? s / rate : t1 - t;
      // After a step halved to 2 s the next may be 8 s at most, so a brief low rate does not make
      // the sampler leap over a fast stretch.
      if (rate > 0.0 && step > 4.0 * prevStep) step = 4.0 * prevStep;
      prevStep = step;
      const double from = t;
      t += step;
      // The last step is trimmed to land on the interval's end, and step follows it so that a
      // retry halves the distance really covered.
      if (t > t1) {
        t = t1;
        step = t1 - from;
      }
    }
  }
  ReplaceAttitude(d, times, quats, rates, err);
  return reinterpret_cast<QoWord>(d);
}

// A fixed pointing needs no sampling: each parent sample is turned by the same quaternion, at the
// same times. The rates are the parent's alone, rotated into sensor axes, or zero when it has
// none.
QoWord QoSnFixedDynStateData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTSensor* sn = Rec(data);
  if (!path || !sn || !arg) {
    err = QO_SN_ERR_NULL;
    return 0;
  }
  auto* d = reinterpret_cast<QoTIvDynStateData*>(ExecFirst(path, QO_UP, "DynStateData", arg, err));
  if (err || !d || !d->attitudes || d->attCount < 1) return reinterpret_cast<QoWord>(d);
  std::vector<double> t(d->attTimes ? d->attTimes : nullptr,
                        d->attTimes ? d->attTimes + d->attCount : nullptr);
  // Without a time array each sample gets time 0, so the arrays keep matching lengths.
  if (t.empty()) t.assign(d->attCount, 0.0);
  std::vector<double> q(4 * d->attCount), w(3 * d->attCount);
  QoErr e = 0;
  const double* m = sn->orient.o.matrix;
  for (int32_t i = 0; i < d->attCount; ++i) {
    const QoTAsQuat p = QuatAt(d->attitudes + 4 * i);
    QoTAsQuat r;
    QoAsQuatMult(&sn->orient.o.quat, &p, &r, e);
    q[4 * i] = r.q1, q[4 * i + 1] = r.q2, q[4 * i + 2] = r.q3, q[4 * i + 3] = r.q4;
    const double* pw = d->angVels ? d->angVels + 3 * i : nullptr;
    for (int j = 0; j < 3; ++j)
      w[3 * i + j] = pw ? m[3 * j] * pw[0] + m[3 * j + 1] * pw[1] + m[3 * j + 2] * pw[2] : 0.0;
  }
  const int32_t frame = d->hasAttitude;
  ReplaceAttitude(d, t, q, w, err);
  // The products are still in the parent's frame, so its flag replaces the 1 that ReplaceAttitude
  // sets.
  d->hasAttitude = frame;
  return reinterpret_cast<QoWord>(d);
}

// What the pointing methods' own state tables share with the sampler above.
QoTAsQuat QoSnParentAttitude(const QoTIvDynStateData* d, double t) { return ParentAttitude(d, t); }
void QoSnParentRate(const QoTIvDynStateData* d, double t, double* w) { ParentRate(d, t, w); }
void QoSnReplaceAttitude(QoTIvDynStateData* d, std::vector<double>& t, std::vector<double>& q,
                         std::vector<double>& w, QoErr& err) {
  ReplaceAttitude(d, t, q, w, err);
}

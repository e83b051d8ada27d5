/*
 * Turns a time into the attitude of a sensor spinning about an axis, and tabulates that attitude
 * for access computations. A clock angle is worked out from time, rate, phase and scan mode, and
 * QoSnSpinQuat joins it with the cone tilt and the spin frame; the live update and the table
 * sampler both go through it. Activation has to run first, because it derives the cone quaternion,
 * the starting sweep direction and the angular velocity from the stored angles. The direction flag
 * and the sensor's angular velocity are shared state and change sign together as a sweep turns
 * round.
 */
#include "objects/sensors/QoSnSpin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvState.h"
#include "objects/sensors/QoSensor.h"
#include "objects/sensors/QoSnAccess.h"
#include "objects/sensors/QoSnShapes.h"
#include "time/QoUtInterval.h"

namespace {

constexpr char kSource[] = "QoSnPtSpin";
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr double kRpmToRadPerSec = 0.10471975511965977;
constexpr double kRadPerSecToRpm = 9.549296585513721;
// The sampler's turn per step, and the turn between samples beyond which it halves the step.
constexpr double kStepTurn = 0.17453293;
// Half of that turn, about 0.209 rad in full, because the sampler compares the scalar part of a
// quaternion, which is the cosine of half the rotation.
constexpr double kMaxHalfTurn = 0.104719758;

QoTSensor* Rec(QoWord data) { return reinterpret_cast<QoTSensor*>(data); }

const QoTAsQuat* Mounting(const QoTSensor* sn) { return sn ? &sn->orient.o.mounting : nullptr; }

// The cast holds only while the sensor is bound to this pointing method. A missing context,
// sensor, pointing or data block gives null, which Save and Load report as an error.
QoTSnPtSpinning* DataOf(void* ctx) {
  auto* c = static_cast<QoTSnFileCtx*>(ctx);
  QoTSensor* sn = c ? c->sensor : nullptr;
  return sn && sn->orient.pointing ? static_cast<QoTSnPtSpinning*>(sn->orient.pointing->data)
                                   : nullptr;
}

// Degrees in the file become radians in memory. When no number can be read, the target keeps its
// value.
bool ReadAngle(FILE* f, double& to) {
  double v;
  if (std::fscanf(f, "%lf", &v) != 1) return false;
  to = v * kDeg;
  return true;
}

// The period of one sweep between the clock limits; 0 when the sensor does not turn.
double SweepPeriod(const QoTSnPtSpinning* d) {
  // The cutoff keeps a vanishing rate out of the division. Equal limits also give 0, so callers
  // test for that before using the period as a divisor. Limits of 0 and 1.5 rad at -0.5 rad/s give
  // 3 s; the sign of the rate has no effect.
  return std::fabs(d->spinRate) <= 1.0e-10 ? 0.0
                                           : std::fabs((d->maxClock - d->minClock) / d->spinRate);
}

// The clock angle at t, and whether a bidirectional sweep then runs forward.
double ClockAngle(double t, const QoTSnPtSpinning* d, bool* forward) {
  if (forward) *forward = true;
  const double w = d->spinRate;
  if (std::fabs(w) <= 1.0e-10) return 0.0;
  // The phase becomes time already spun: 1 rad at 0.5 rad/s puts the clock 2 s ahead. NextTurn
  // uses the same offset and has to stay in step with this line.
  const double T = t + std::fabs(d->thetaZero / w);
  const double P = SweepPeriod(d);
  switch (d->scanMode) {
    case QO_SN_SCAN_UNIDIRECTIONAL: {
      if (P <= 0.0) return d->minClock;  // limits equal: nothing to sweep
      // The remainder restarts the sweep every P seconds. A negative rate makes the product
      // negative and descends from maxClock: limits 0 and 1.5 rad at -0.5 rad/s give P = 3, so T =
      // 4 leaves 1 s and the angle is -0.5 + 1.5 = 1 rad.
      const double a = std::fmod(T, P) * w;
      return a >= 0.0 ? a + d->minClock : a + d->maxClock;
    }
    case QO_SN_SCAN_BIDIRECTIONAL: {
      if (P <= 0.0) return d->minClock;
      // A full cycle is there and back, 2P. With limits 0 and 1.5 rad at 0.5 rad/s, P is 3 and T =
      // 4 lies 1 s into the way back, giving 1.5 - 0.5 = 1 rad with forward false. A negative rate
      // starts from maxClock, and its first half still counts as forward.
      const double r = std::fabs(std::fmod(T, 2.0 * P));
      if (r <= P) return w >= 0.0 ? d->minClock + std::fabs(r * w) : d->maxClock - std::fabs(r * w);
      if (forward) *forward = false;
      return w >= 0.0 ? d->maxClock - std::fabs((r - P) * w) : d->minClock + std::fabs((r - P) * w);
    }
    default:
      // The angle is not wrapped and ignores the clock limits. A whole turn just flips the sign of
      // the quaternion built from it, which is the same rotation.
      return w * T;
  }
}

}  // namespace

// Hands the block over through *data once it is filled in; when the allocation fails *data is left
// untouched. The defaults are a 20 degree cone turning at 2 rpm.
void QoSnPtSpinningNew(const char* path, QoTSensor* sensor, void** data, QoErr& err) {
  err = 0;
  if (!data) {
    err = QO_SN_ERR_NULL;
    return;
  }
  auto* d = QoMMemNew<QoTSnPtSpinning>(err);
  if (!d) return;
  void* axis = nullptr;
  // The fixed pointing's constructor supplies the default axis in a block of its own, so the
  // contents are copied into the embedded member and that block is freed, with a separate error
  // code that leaves err alone.
  QoSnPtFixedNew(path, sensor, &axis, err);
  if (axis) {
    d->axis = *static_cast<QoTSnPtFixed*>(axis);
    QoErr e = 0;
    QoSnPtFixedFree(axis, e);
  } else {
    // The identity quaternion makes the parent's +z the spin axis.
    d->axis = QoTSnPtFixed{0, 323, QoTAsQuat{0, 0, 0, 1}};
  }
  d->coneAngle = 0.3490658503988659;
  d->spinRate = 0.20943951023931953;
  d->thetaZero = 0.0;
  d->scanMode = QO_SN_SCAN_CONTINUOUS;
  d->minClock = 0.0;
  d->maxClock = 2.0 * kPi;
  d->coneQuat = QoTAsQuat{0, std::sin(d->coneAngle / 2.0), 0, std::cos(d->coneAngle / 2.0)};
  d->direction = 1;
  *data = d;
}

void QoSnPtSpinningFree(void* data, QoErr& err) { QoMMemFree(data, err); }

void* QoSnPtSpinningCopy(const void* data, QoErr& err) {
  err = 0;
  auto* d = QoMMemNew<QoTSnPtSpinning>(err);
  if (d && data) *d = *static_cast<const QoTSnPtSpinning*>(data);
  return d;
}

// coneQuat and direction stay out of the comparison: the first follows from coneAngle and the
// second is running state, so equal setups could differ merely by having been used. Two nulls
// compare equal; one null does not.
int32_t QoSnPtSpinningCompare(const void* a, const void* b, QoErr& err) {
  err = 0;
  if (!a || !b) return a != b;
  auto* x = static_cast<const QoTSnPtSpinning*>(a);
  auto* y = static_cast<const QoTSnPtSpinning*>(b);
  if (x->coneAngle != y->coneAngle || x->spinRate != y->spinRate || x->thetaZero != y->thetaZero ||
      x->scanMode != y->scanMode || x->minClock != y->minClock || x->maxClock != y->maxClock)
    return 1;
  return QoSnPtFixedCompare(&x->axis, &y->axis, err);
}

// Writes the units Load reads, degrees and rpm. Six decimals are kept, so a reloaded value can
// differ slightly from the one saved.
void QoSnPtSpinningSave(FILE* f, void* ctx, QoErr& err) {
  err = 0;
  const QoTSnPtSpinning* d = DataOf(ctx);
  if (!f || !d) {
    err = QO_SN_ERR_NULL;
    QoErr e;
    QoUtErrorPost(err, kSource, __LINE__, 0, e);
    return;
  }
  std::fprintf(f, "    Begin Fixed\n");
  QoSnPtFixedWrite(f, &d->axis, Mounting(static_cast<QoTSnFileCtx*>(ctx)->sensor), err);
  std::fprintf(f, "    End Fixed\n");
  std::fprintf(f, "    ConeAngle              %lf\n", d->coneAngle / kDeg);
  std::fprintf(f, "    SpinRate               %lf\n", d->spinRate * kRadPerSecToRpm);
  std::fprintf(f, "    ThetaZero              %lf\n", d->thetaZero / kDeg);
  if (d->scanMode == QO_SN_SCAN_UNIDIRECTIONAL || d->scanMode == QO_SN_SCAN_BIDIRECTIONAL) {
    std::fprintf(f, d->scanMode == QO_SN_SCAN_UNIDIRECTIONAL
                        ? "    ScanMode              Unidirectional\n"
                        : "    ScanMode              Bidirectional\n");
    // The minimum has to come first, because Load takes the two values by position and ignores
    // their names. A continuous scan writes neither, so its limits do not survive a save.
    std::fprintf(f, "    MinClockAngle              %lf\n", d->minClock / kDeg);
    std::fprintf(f, "    MaxClockAngle              %lf\n", d->maxClock / kDeg);
  } else {
    std::fprintf(f, "    ScanMode              Continuous\n");
  }
}

// Settings absent from the block keep their present values. coneQuat and the angular velocity are
// not refreshed here, so the pointing needs QoSnPtSpinningActivate after loading.
void QoSnPtSpinningLoad(FILE* f, void* ctx, QoErr& err) {
  err = 0;
  QoTSnPtSpinning* d = DataOf(ctx);
  if (!f || !d) {
    err = QO_SN_ERR_NULL;
    return;
  }
  const QoTAsQuat* mounting = Mounting(static_cast<QoTSnFileCtx*>(ctx)->sensor);
  std::string w, u;
  while (QoSnBlockWord(f, "SPINNING", w, u)) {
    if (u == "BEGIN") {
      if (!QoDbNextWord(f, w)) break;
      if (QoDbUpper(w) == "FIXED") QoSnPtFixedRead(f, &d->axis, mounting, err);
    } else if (u == "CONEANGLE") {
      ReadAngle(f, d->coneAngle);
    } else if (u == "THETAZERO") {
      ReadAngle(f, d->thetaZero);
    } else if (u == "SPINRATE") {
      double v;
      if (std::fscanf(f, "%lf", &v) == 1) d->spinRate = v * kRpmToRadPerSec;
    } else if (u == "SCANMODE") {
      if (!QoDbNextWord(f, w)) break;
      const std::string m = QoDbUpper(w);
      if (m == "CONTINUOUS") {
        d->scanMode = QO_SN_SCAN_CONTINUOUS;
      } else if (m == "UNIDIRECTIONAL" || m == "BIDIRECTIONAL") {
        d->scanMode = m == "UNIDIRECTIONAL" ? QO_SN_SCAN_UNIDIRECTIONAL : QO_SN_SCAN_BIDIRECTIONAL;
        // the two limit lines follow, minimum first, each a name and a value
        if (!QoDbNextWord(f, w) || !ReadAngle(f, d->minClock)) break;
        if (!QoDbNextWord(f, w) || !ReadAngle(f, d->maxClock)) break;
      }
    }
  }
}

void QoSnPtSpinningActivate(QoTSensor* sn, void* data, QoErr& err) {
  err = 0;
  auto* d = static_cast<QoTSnPtSpinning*>(data);
  if (!sn || !d) {
    err = QO_SN_ERR_NULL;
    return;
  }
  // A quaternion carries half the rotation angle: a 0.4 rad cone gives sin 0.2 and cos 0.2.
  // QoSnSpinQuat uses this stored result, so a changed coneAngle has no effect until it is
  // recomputed.
  d->coneQuat = QoTAsQuat{0, std::sin(d->coneAngle / 2.0), 0, std::cos(d->coneAngle / 2.0)};
  // Goes together with rewriting angVel below: that velocity belongs to the forward sweep, and
  // QoSnSpinQuat negates it when the flag changes. Resetting one without the other would leave the
  // rate with the wrong sign.
  d->direction = 1;
  double m[9];
  QoAsQuatToMtx(&d->axis.quat, m, err);
  // the spin axis is the third row of the axis matrix
  for (int i = 0; i < 3; ++i) sn->orient.o.angVel[i] = m[6 + i] * d->spinRate;
}

double QoSnSpinClockAngle(double t, const QoTSnPtSpinning* d) {
  return d ? ClockAngle(t, d, nullptr) : 0.0;
}

void QoSnSpinQuat(double t, QoTSnPtSpinning* d, QoTAsQuat* q, double* angVel) {
  if (!d || !q) return;
  bool forward = true;
  const double angle = ClockAngle(t, d, &forward);
  if (d->scanMode == QO_SN_SCAN_BIDIRECTIONAL && SweepPeriod(d) > 0.0) {
    const int32_t dir = forward ? 1 : 0;
    // The velocity is negated on a change of direction, so the same angVel has to be passed from
    // call to call. With a 3 s sweep, samples at 2, 4 and 5 s flip it once, at 4 s.
    if (dir != d->direction) {
      d->direction = dir;
      if (angVel)
        for (int i = 0; i < 3; ++i) angVel[i] = -angVel[i];
    }
  }
  const QoTAsQuat spin{0, 0, std::sin(angle / 2.0), std::cos(angle / 2.0)};
  QoTAsQuat cs;
  QoErr e = 0;
  // The right-hand factor applies first: parent axes to the spin frame, then the turn about its z,
  // then the tilt about y. With the tilt last, the boresight keeps the cone angle to the spin axis
  // at every clock angle.
  QoAsQuatMult(&d->coneQuat, &spin, &cs, e);
  QoAsQuatMult(&cs, &d->axis.quat, q, e);
}

int32_t QoSnPtSpinningUpdate(QoTSensor* sn, double t, void* data, QoErr& err) {
  err = 0;
  auto* d = static_cast<QoTSnPtSpinning*>(data);
  if (!sn || !d) {
    err = QO_SN_ERR_NULL;
    return 0;
  }
  QoTAsQuat q;
  QoSnSpinQuat(t, d, &q, sn->orient.o.angVel);
  const QoTAsQuat& s = sn->orient.o.quat;
  // The derived orientation is recomputed only when a component has moved by more than 1e-8, which
  // saves the work for a sensor that stands still.
  if (std::fabs(q.q1 - s.q1) > 1.0e-8 || std::fabs(q.q2 - s.q2) > 1.0e-8 ||
      std::fabs(q.q3 - s.q3) > 1.0e-8 || std::fabs(q.q4 - s.q4) > 1.0e-8) {
    sn->orient.o.type = 1;
    sn->orient.o.quat = q;
    QoSnComputeOrientation(&sn->orient, err);
  }
  return 1;
}

namespace {

// The turns and restarts of a sweep fall where t + |theta zero / rate| is a multiple of the
// sweep period: the first such instant after `after`, or HUGE_VAL when the sweep never turns.
double NextTurn(const QoTSnPtSpinning* d, double after) {
  const double P = SweepPeriod(d);
  if (d->scanMode == QO_SN_SCAN_CONTINUOUS || P <= 0.0) return HUGE_VAL;
  const double off = std::fabs(d->thetaZero / d->spinRate);
  // a turn within a microsecond of `after` is the one just taken
  double k = std::floor((after + off) / P) + 1.0;
  // With P = 3, no offset and after = 2.9999995, k starts at 1 and t = 3 falls within the
  // microsecond, so the loop moves on to 6.
  double t = k * P - off;
  while (t <= after + 1.0e-6) t = (++k) * P - off;
  return t;
}

// Samples one window into the arrays; the sensor's pointing is updated at every sample.
void SampleWindow(QoTSensor* sn, QoTSnPtSpinning* sd, const QoTIvDynStateData* d, double start,
                  double stop, std::vector<double>& times, std::vector<double>& quats,
                  std::vector<double>& rates) {
  const double cosLimit = std::cos(kMaxHalfTurn);
  const bool parentRates = d->angVels != nullptr;
  double t = start, step = 0.0, prevStep = 1.0e20;
  // Looking from 2 microseconds earlier lets NextTurn report a turn lying exactly on the start,
  // which its one-microsecond margin would otherwise pass over.
  double turn = NextTurn(sd, start - 2.0e-6);
  bool first = true, skipTest = false;
  QoTAsQuat prev{0, 0, 0, 1};
  QoErr e = 0;
  while (t <= stop) {
    const QoTAsQuat pq = QoSnParentAttitude(d, t);
    // the pointing at t without the derived angles of a full update, which the table does
    // not need; the sensor takes its full update at the window's end
    QoTAsQuat sq, q;
    QoSnSpinQuat(t, sd, &sq, sn->orient.o.angVel);
    double m[9];
    QoAsQuatToMtx(&sq, m, e);
    QoAsQuatMult(&sq, &pq, &q, e);
    // Right after a turn the test is off, since a restart jumps from one limit to the other and no
    // halving would bring the samples closer. Steps of 0.01 s or less are accepted as they are,
    // which ends the halving.
    if (!first && !skipTest && step > 0.01) {
      // The conjugate of the last accepted attitude times the new one is the turn between them.
      // The test takes the absolute value because q and -q are the same rotation.
      const QoTAsQuat c{-prev.q1, -prev.q2, -prev.q3, prev.q4};
      QoTAsQuat rel;
      QoAsQuatMult(&c, &q, &rel, e);
      if (std::fabs(rel.q4) < cosLimit) {
        // too far a turn: back to half the way
        step /= 2.0;
        // A step of 8 s from 10 that fails at 18 becomes 4, and t goes back to 14.
        t -= step;
        prevStep = step;
        continue;
      }
    }
    first = false;
    prev = q;
    double w[3] = {sn->orient.o.angVel[0], sn->orient.o.angVel[1], sn->orient.o.angVel[2]};
    if (parentRates) {
      double wp[3];
      QoSnParentRate(d, t, wp);
      for (int j = 0; j < 3; ++j) w[j] += wp[j];
    }
    double ws[3];
    // The sensor's and the parent's rates are summed in the parent's body axes, then turned into
    // sensor axes by the pointing matrix.
    for (int j = 0; j < 3; ++j) ws[j] = m[3 * j] * w[0] + m[3 * j + 1] * w[1] + m[3 * j + 2] * w[2];
    times.push_back(t);
    quats.insert(quats.end(), {q.q1, q.q2, q.q3, q.q4});
    rates.insert(rates.end(), {ws[0], ws[1], ws[2]});
    if (t >= stop) break;
    double next;
    if (!skipTest && std::fabs(t - turn) <= 1.0e-7) {
      // the sample just after a turn or restart keeps interpolation from blending across it
      turn = NextTurn(sd, t);
      next = t + 0.001;
      skipTest = true;
    } else {
      const double rate = std::sqrt(ws[0] * ws[0] + ws[1] * ws[1] + ws[2] * ws[2]);
      // Aims at kStepTurn per step, about 0.5 s at 0.35 rad/s. With no rate at all, one step
      // covers the rest of the window.
      double s = rate > 0.0 ? kStepTurn / rate : stop - t;
      if (rate > 0.0 && s > 4.0 * prevStep) s = 4.0 * prevStep;
      next = t + s;
      if (turn <= t) turn = NextTurn(sd, t);
      // Cutting the step makes a sample land on the turn. prevStep is left alone then, as a step
      // shortened for this reason would hold back the following ones through the fourfold limit.
      if (turn < next)
        next = turn;
      else
        prevStep = s;
      skipTest = false;
    }
    if (next > stop) next = stop;
    step = next - t;
    t = next;
  }
  const double last = times.empty() ? start : times.back();
  QoSnUpdateAtTime(sn, &last, e);
}

}  // namespace

QoWord QoSnSpinningDynStateData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTSensor* sn = Rec(data);
  auto* req = reinterpret_cast<QoTIvDynStateReq*>(arg);
  if (!path || !sn || !req) {
    err = QO_SN_ERR_NULL;
    return 0;
  }
  // The parent's block is changed in place, so its positions pass through as they came. Where the
  // spin does not apply, the block goes back unchanged.
  auto* d = reinterpret_cast<QoTIvDynStateData*>(ExecFirst(path, QO_UP, "DynStateData", arg, err));
  if (err || !d || !(req->flags & QO_IV_STATE_ATT)) return reinterpret_cast<QoWord>(d);
  QoTSnPointing* b = sn->orient.pointing;
  if (!b || !b->data || !b->method || std::strcmp(b->method->name, "Spinning") != 0 ||
      !d->attitudes || d->attCount < 1)
    return reinterpret_cast<QoWord>(d);
  auto* sd = static_cast<QoTSnPtSpinning*>(b->data);

  std::vector<std::pair<double, double>> windows;
  for (int32_t n = 0; req->intervals && n < req->intervals->count; ++n) {
    const auto* iv = static_cast<const QoTUtInterval*>(req->intervals->entries[n]);
    windows.emplace_back(iv->start, iv->stop);
  }
  if (windows.empty() && d->posTimes && d->posCount > 0)
    windows.emplace_back(d->posTimes[0], d->posTimes[d->posCount - 1]);

  // room for the samples the spin needs, so that the arrays seldom grow
  size_t expect = 0;
  const double rate = std::fabs(sd->spinRate);
  for (auto [a, z] : windows) {
    const double span = z > a ? z - a : 0.0;
    const double P = SweepPeriod(sd);
    // One sample per kStepTurn plus the two ends: 86400 s at 0.2094 rad/s makes about 103680. The
    // cap bounds the reservation for huge spans or rates; the vectors still grow if more is
    // needed.
    expect += 2 + static_cast<size_t>(std::min(span * rate / kStepTurn, 1.0e7));
    if (sd->scanMode != QO_SN_SCAN_CONTINUOUS && P > 0.0)
      expect += 8 * static_cast<size_t>(std::min(span / P, 1.0e6));
  }
  expect += 512;
  // kept from call to call: a day's samples are megabytes, and fresh pages for them cost more
  // than the sampling
  static thread_local std::vector<double> times, quats, rates;
  times.clear();
  quats.clear();
  rates.clear();
  times.reserve(expect);
  quats.reserve(4 * expect);
  rates.reserve(3 * expect);
  for (auto [a, z] : windows) SampleWindow(sn, sd, d, a, z, times, quats, rates);
  // each quaternion is the sensor's composed onto the parent's, in the parent's frame
  const int32_t frame = d->hasAttitude;
  QoSnReplaceAttitude(d, times, quats, rates, err);
  // QoSnReplaceAttitude sets this flag to 1, so the parent's value is put back to describe the
  // frame the quaternions are in.
  d->hasAttitude = frame;
  return reinterpret_cast<QoWord>(d);
}

// The name has to stay equal to the one QoSnSpinningDynStateData compares with, or that method
// would hand back the parent's attitude unchanged.
void QoSnRegisterSpinning(QoErr& err) {
  QoSnAddPointingMethod("Spinning", 1, QoSnPtSpinningUpdate, QoSnPtSpinningActivate,
                        QoSnPtSpinningNew, QoSnPtSpinningFree, QoSnPtSpinningSave,
                        QoSnPtSpinningLoad, QoSnPtSpinningCopy, QoSnPtSpinningCompare, "Spinning",
                        err);
}

#include "objects/access/QoIvState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsEarthValues.h"
#include "astro/bodies/QoAsJpl.h"
#include "astro/bodies/QoAsQuat.h"
#include "astro/geometry/QoAsPosVel.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "math/QoUtInterp.h"
#include "math/QoUtScalar.h"

namespace {

void Set3(double* d, const double* s) { std::memcpy(d, s, 3 * sizeof(double)); }

// Position and velocity of a table at t; fails only beyond 1 s after the table's end.
void StateAt(const QoTIvDynStateData* tab, QoTIvStateCache* c, double t, QoErr& err) {
  // One sample, or a table without times, is a constant state: the first row answers for every t
  // and no time range is checked.
  if (tab->posCount < 2 || !tab->posTimes) {
    Set3(c->position, tab->positions);
    if (tab->velocities)
      Set3(c->velocity, tab->velocities);
    else
      c->velocity[0] = c->velocity[1] = c->velocity[2] = 0;
    return;
  }
  QoErr e = 0;
  double* vel = tab->velocities ? c->velocity : nullptr;
  // The returned index becomes the next call's starting hint. The status goes to e first because
  // the test below decides whether it counts: with samples ending at 100 s, an error at 100.6 s is
  // dropped and one at 101.5 s is passed on.
  c->posHint = QoAsPosVelInterp(t, tab->posTimes, tab->positions, tab->velocities, tab->posCount,
                                c->posHint, tab->order, c->position, vel, e);
  if (!vel) c->velocity[0] = c->velocity[1] = c->velocity[2] = 0;
  // both ends alike: the end sample stands in only within 1 s of the table
  if (e && (t > tab->posTimes[tab->posCount - 1] + 1.0 || t < tab->posTimes[0] - 1.0)) err = e;
}

void AttitudeAt(const QoTIvDynStateData* tab, QoTIvStateCache* c, double t, QoErr& err) {
  // Without attitude samples the cache keeps the attitude and angular velocity it already had.
  if (!tab->attitudes || tab->attCount < 1) return;
  if (tab->attCount < 2 || !tab->attTimes) {
    std::memcpy(c->attitude, tab->attitudes, 4 * sizeof(double));
    if (tab->angVels) Set3(c->angVel, tab->angVels);
    return;
  }
  const int32_t n = tab->attCount;
  if (t > tab->attTimes[n - 1] + 1.0) return void(err = QO_AS_ERR_AFTER_TABLE);
  if (t < tab->attTimes[0] - 1.0) return void(err = QO_AS_ERR_BEFORE_TABLE);
  int32_t out = 0;
  QoErr e = 0;
  int32_t i = QoUtTableSearch(t, tab->attTimes, n, &out, e);
  // The interval needs a right neighbour, so the index is held within 0 to n - 2.
  if (i < 0) i = 0;
  if (i >= n - 1) i = n - 2;
  const double t0 = tab->attTimes[i], t1 = tab->attTimes[i + 1];
  // Within the 1 s margin f may leave 0 to 1, which extrapolates: samples at 0 and 60 s with t =
  // 60.6 s give f = 1.01. Two equal times give 0, the earlier row, instead of a division by zero.
  const double f = t1 > t0 ? (t - t0) / (t1 - t0) : 0.0;
  QoTAsQuat q0, q1, q;
  std::memcpy(&q0, tab->attitudes + 4 * i, sizeof q0);
  std::memcpy(&q1, tab->attitudes + 4 * (i + 1), sizeof q1);
  QoAsQuatSlerp(f, 0, &q0, &q1, &q, e);
  std::memcpy(c->attitude, &q, sizeof q);
  if (tab->angVels)
    for (int k = 0; k < 3; ++k)
      c->angVel[k] =
          tab->angVels[3 * i + k] + f * (tab->angVels[3 * (i + 1) + k] - tab->angVels[3 * i + k]);
  c->attHint = i;
}

// A state of the cache's table into the body's inertial frame.
void ToInertial(const QoTIvStateCache* c, double t, double* p, double* v, QoErr& err) {
  if (c->frame == 0) {
    QoAsCbFixedToInertial1Pt(c->centralBody, c->position, c->velocity, t, p, v, err);
  } else {
    // Any non-zero frame counts as inertial already.
    Set3(p, c->position);
    Set3(v, c->velocity);
  }
}

// Relative vectors from the inertial frame back into the cache's own frame.
void FromInertial(QoTIvStateCache* c, double t, const double* rp, const double* rv, QoErr& err) {
  if (c->frame == 0) {
    // Directions and differences of states: rotate without the frame's rotation rate.
    double m[9];
    QoAsCbInertialToFixed(c->centralBody, t, m, err);
    for (int i = 0; i < 3; ++i) {
      c->relPosition[i] = m[3 * i] * rp[0] + m[3 * i + 1] * rp[1] + m[3 * i + 2] * rp[2];
      c->relVelocity[i] = m[3 * i] * rv[0] + m[3 * i + 1] * rv[1] + m[3 * i + 2] * rv[2];
    }
    // The relative velocity seen in a rotating frame loses the frame's carriage of r.
    double w[3];
    QoErr e = 0;
    QoAsCbAngularVel(c->centralBody, t, w, e);
    // Subtracts w x r. With w = (0, 0, 1e-4) and r = (1000, 0, 0) the y velocity drops by 0.1. If
    // the angular velocity is unavailable, the velocity stays merely rotated and no error is
    // raised.
    if (!e) {
      const double* r = c->relPosition;
      double wx[3] = {w[1] * r[2] - w[2] * r[1], w[2] * r[0] - w[0] * r[2],
                      w[0] * r[1] - w[1] * r[0]};
      for (int i = 0; i < 3; ++i) c->relVelocity[i] -= wx[i];
    }
  } else {
    Set3(c->relPosition, rp);
    Set3(c->relVelocity, rv);
  }
}

}  // namespace

// Zeroing also resets the search hints and the light time, so the next evaluation starts its
// iteration from simultaneous states.
void QoIvStateCacheClear(QoTIvStateCache* cache, QoErr& err) {
  err = 0;
  if (cache) std::memset(cache, 0, sizeof(*cache));
}

void QoIvStateTableFree(QoTIvDynStateData* t, QoErr& err) {
  err = 0;
  if (!t) return;
  QoErr e;
  // Borrowed arrays are only forgotten. Counts and ownership flags keep their values, so the
  // record must not be read as a table afterwards.
  auto drop = [&](double*& a, int32_t owns) {
    if (owns) QoMMemFree(a, e);
    a = nullptr;
  };
  drop(t->posTimes, t->ownsPosTimes);
  drop(t->attTimes, t->ownsAttTimes);
  drop(t->extraTimes, t->ownsExtraTimes);
  drop(t->positions, t->ownsPositions);
  drop(t->velocities, t->ownsVelocities);
  drop(t->angVels, t->ownsAngVels);
  drop(t->attitudes, t->ownsAttitudes);
}

void QoIvStateDataFree(QoTIvDynStateData* t, QoErr& err) {
  QoIvStateTableFree(t, err);
  QoErr e;
  QoMMemFree(t, e);
}

bool QoIvPairStateData(const char* path, const char* other, QoTList* intervals,
                       QoTIvDynStateData** own, QoTIvDynStateData** them, QoErr& err) {
  // The request lives on this stack frame and asks for no attitude.
  QoTIvDynStateReq req{QO_IV_STATE_POS | QO_IV_STATE_VEL, intervals, 0, 0, 0.0};
  *own = nullptr;
  *them = nullptr;
  auto ask = [&](const char* p, QoTIvDynStateData** out) {
    *out = reinterpret_cast<QoTIvDynStateData*>(
        ExecFirst(p, QO_UPLOCAL, "DynStateData", reinterpret_cast<QoWord>(&req), err));
    if (!err && *out) return true;
    if (!err) err = QO_IV_ERR_NO_STATE_DATA;
    QoErr e;
    // The free functions reset their status to 0, so a separate e keeps the reason for the failure
    // in err.
    QoIvStateDataFree(*own, e);
    if (out != own) QoIvStateDataFree(*them, e);
    *own = *them = nullptr;
    return false;
  };
  if (path && !ask(path, own)) return false;
  return ask(other, them);
}

void QoIvRelativeState(double t, const QoTIvDynStateData* a, const QoTIvDynStateData* b,
                       int32_t mode, QoTIvStateCache* ca, QoTIvStateCache* cb, QoErr& err) {
  // A tolerance of 0.01 s corresponds to 75 m of travel for an object moving at 7.5 km/s.
  QoIvRelativeStateTol(t, a, b, mode, ca, cb, 0.01, err);
}

namespace {

// The state of the end that stays at the asked time, found beforehand for a block of times.
struct Known {
  const double* position;
  const double* velocity;
  int32_t hint;
  QoErr err;
};

// The fields of a cache the plain road of a block leaves as they were: the attitude's (written
// only where the table has one), the index found in a still table, the search's exemption.
void Carry(const QoTIvStateCache& from, QoTIvStateCache& to) {
  std::memcpy(to.angVel, from.angVel, sizeof to.angVel);
  std::memcpy(to.attitude, from.attitude, sizeof to.attitude);
  to.posHint = from.posHint;
  to.attHint = from.attHint;
  to.exempt = from.exempt;
}

// A table whose state is the same at every time: one sample, or none timed.
bool Constant(const QoTIvDynStateData* tab) { return tab->posCount < 2 || !tab->posTimes; }

void RelativeState(double t, const QoTIvDynStateData* a, const QoTIvDynStateData* b, int32_t mode,
                   QoTIvStateCache* ca, QoTIvStateCache* cb, double tolerance, const Known* known,
                   QoErr& err) {
  err = 0;
  if (!a || !b || !ca || !cb || !a->positions || !b->positions)
    return void(err = QO_IV_ERR_NULL_ARG);
  auto copyInfo = [](const QoTIvDynStateData* tab, QoTIvStateCache* c) {
    c->frame = tab->frame;
    c->centralBody = tab->centralBody;
    c->directionOnly = tab->directionOnly;
    c->attFrame = tab->hasAttitude ? 1 : 0;
  };
  copyInfo(a, ca);
  copyInfo(b, cb);
  QoErr e = 0;
  const double c = QoAsGetSpeedOfLight(e);
  double d = cb->lightTime;
  double ta = t, tb = t;
  // an end whose time a pass leaves as it was keeps the state the last pass found there: only
  // the end the light time moves is looked up again
  double atA = 0, atB = 0;
  for (int pass = 0; pass < 20; ++pass) {
    ta = tb = t;
    if (d > 0) {
      if (mode == 1)
        tb = t + d;
      else
        ta = t + d;
    }
    // the end that stays at t is looked up on the first pass only
    auto lookUp = [&](const QoTIvDynStateData* tab, QoTIvStateCache* cache, double at) {
      if (!known || pass != 0) return StateAt(tab, cache, at, err);
      Set3(cache->position, known->position);
      Set3(cache->velocity, known->velocity);
      cache->posHint = known->hint;
      if (known->err) err = known->err;
    };
    if (pass == 0 || ta != atA) {
      if (mode == 1)
        lookUp(a, ca, ta);
      else
        StateAt(a, ca, ta, err);
    }
    if (!err && (pass == 0 || tb != atB)) {
      if (mode == 1)
        StateAt(b, cb, tb, err);
      else
        lookUp(b, cb, tb);
    }
    if (err) return;
    atA = ta;
    atB = tb;
    const bool dirA = a->directionOnly, dirB = b->directionOnly;
    if (dirA || dirB) {
      QoTIvStateCache* dir = dirB ? cb : ca;
      QoTIvStateCache* obj = dirB ? ca : cb;
      double u[3];
      Set3(u, dir->position);
      if (d >= 1.0 || a->centralBody != b->centralBody)
        for (int k = 0; k < 3; ++k) u[k] += obj->velocity[k] / c;
      Set3(obj->relPosition, u);
      for (int k = 0; k < 3; ++k) dir->relPosition[k] = -dir->position[k];
      std::memset(obj->relVelocity, 0, sizeof obj->relVelocity);
      std::memset(dir->relVelocity, 0, sizeof dir->relVelocity);
      ca->range = cb->range = 1.0;
      ca->lightTime = cb->lightTime = 0;
      break;
    }
    const bool sameBody = a->centralBody == b->centralBody;
    const bool difference = sameBody && a->frame == b->frame && d < 1.0;
    if (difference) {
      for (int k = 0; k < 3; ++k) {
        ca->relPosition[k] = cb->position[k] - ca->position[k];
        ca->relVelocity[k] = cb->velocity[k] - ca->velocity[k];
        cb->relPosition[k] = -ca->relPosition[k];
        cb->relVelocity[k] = -ca->relVelocity[k];
      }
    } else {
      double pa[3], va[3], pb[3], vb[3];
      ToInertial(ca, ta, pa, va, err);
      if (!err) ToInertial(cb, tb, pb, vb, err);
      if (err) return;
      if (!sameBody) {
        double qa[3], wa[3], qb[3], wb[3];
        QoAsCbToBaseFrame(a->centralBody, pa, va, ta, qa, wa, err);
        if (!err) QoAsCbToBaseFrame(b->centralBody, pb, vb, tb, qb, wb, err);
        if (err) return;
        Set3(pa, qa), Set3(va, wa), Set3(pb, qb), Set3(vb, wb);
      }
      double ra[3], rb[3], wa[3], wb[3];
      for (int k = 0; k < 3; ++k) {
        ra[k] = pb[k] - pa[k] + d * va[k];
        rb[k] = pa[k] - pb[k] + d * vb[k];
        wa[k] = vb[k] - va[k];
        wb[k] = va[k] - vb[k];
      }
      if (!sameBody) {
        // From the common frame back into each body's inertial axes.
        auto rotate = [](const QoTAsCentBody* body, double* v) {
          const double* B = body->BaseTransform;
          double o[3];
          for (int i = 0; i < 3; ++i) o[i] = B[i] * v[0] + B[3 + i] * v[1] + B[6 + i] * v[2];
          Set3(v, o);
        };
        rotate(a->centralBody, ra), rotate(a->centralBody, wa);
        rotate(b->centralBody, rb), rotate(b->centralBody, wb);
      }
      FromInertial(ca, ta, ra, wa, err);
      if (!err) FromInertial(cb, tb, rb, wb, err);
      if (err) return;
    }
    const double range = std::sqrt(ca->relPosition[0] * ca->relPosition[0] +
                                   ca->relPosition[1] * ca->relPosition[1] +
                                   ca->relPosition[2] * ca->relPosition[2]);
    ca->range = cb->range = range;
    const double nd = c > 0 ? range / c : 0.0;
    ca->lightTime = cb->lightTime = nd;
    if (std::fabs(nd - d) <= tolerance) break;
    d = nd;
    // the end the light time moves has one state at every time: the next pass would find the
    // same difference and range and stop there, its ends' times moved by the light time
    const bool moved = mode == 1 ? Constant(b) : Constant(a);
    if (moved && difference && d < 1.0 && pass + 1 < 20) {
      ta = tb = t;
      if (d > 0) (mode == 1 ? tb : ta) = t + d;
      break;
    }
  }
  AttitudeAt(a, ca, ta, err);
  if (!err) AttitudeAt(b, cb, tb, err);
}

}  // namespace

void QoIvRelativeStateTol(double t, const QoTIvDynStateData* a, const QoTIvDynStateData* b,
                          int32_t mode, QoTIvStateCache* ca, QoTIvStateCache* cb, double tolerance,
                          QoErr& err) {
  RelativeState(t, a, b, mode, ca, cb, tolerance, nullptr, err);
}

void QoIvRelativeStateFrom(double t, const QoTIvDynStateData* a, const QoTIvDynStateData* b,
                           int32_t mode, QoTIvStateCache* ca, QoTIvStateCache* cb, double tolerance,
                           const double* position, const double* velocity, int32_t hint,
                           QoErr stateErr, QoErr& err) {
  const Known k{position, velocity, hint, stateErr};
  RelativeState(t, a, b, mode, ca, cb, tolerance, position && velocity ? &k : nullptr, err);
}

void QoIvRelativeStatesFrom(const double* times, int32_t n, const QoTIvDynStateData* a,
                            const QoTIvDynStateData* b, QoTIvStateCache* ca, QoTIvStateCache* cb,
                            double tolerance, const double* positions, const double* velocities,
                            const int32_t* hints, const QoErr* stateErrs, QoErr* errs) {
  if (!times || n < 1 || !ca || !cb || !positions || !velocities) return;
  auto general = [&](int32_t k) {
    if (k > 0) ca[k] = ca[k - 1], cb[k] = cb[k - 1];
    ca[k].lightTime = cb[k].lightTime = 0;
    QoErr e = 0;
    QoIvRelativeStateFrom(times[k], a, b, 1, &ca[k], &cb[k], tolerance, positions + 3 * size_t(k),
                          velocities + 3 * size_t(k), hints ? hints[k] : 0,
                          stateErrs ? stateErrs[k] : 0, e);
    if (errs) errs[k] = e;
  };
  // the one case laid out over the block: ends of one body and frame, the receiving end's
  // state the same at every time, no direction-only end; the difference, its length and the
  // light time of every time first, in plain loops, then each time's caches
  const bool plain = a && b && a->positions && b->positions && !a->directionOnly &&
                     !b->directionOnly && a->centralBody == b->centralBody &&
                     a->frame == b->frame && Constant(b);
  if (!plain) {
    for (int32_t k = 0; k < n; ++k) general(k);
    return;
  }
  QoErr e = 0;
  const double c = QoAsGetSpeedOfLight(e);
  double bp[3], bv[3] = {0, 0, 0};
  Set3(bp, b->positions);
  if (b->velocities) Set3(bv, b->velocities);
  constexpr int32_t kRun = 256;
  double sq[kRun], range[kRun];
  for (int32_t k0 = 0; k0 < n; k0 += kRun) {
    const int32_t m = std::min(kRun, n - k0);
    const double* p = positions + 3 * size_t(k0);
    for (int32_t k = 0; k < m; ++k) {
      const double x = bp[0] - p[3 * k], y = bp[1] - p[3 * k + 1], z = bp[2] - p[3 * k + 2];
      sq[k] = x * x + y * y + z * z;
    }
    QoUtSqrts(sq, m, range);
    for (int32_t q = 0; q < m; ++q) {
      const int32_t k = k0 + q;
      const double nd = c > 0 ? range[q] / c : 0.0;
      // the light time from none: a second pass where it exceeds the tolerance, which finds
      // the same difference (see RelativeState); one of a second or more is another road
      const bool once = std::fabs(nd) <= tolerance;
      if ((stateErrs && stateErrs[k]) || !(once || nd < 1.0)) {
        general(k);
        continue;
      }
      QoTIvStateCache& A = ca[k];
      QoTIvStateCache& B = cb[k];
      // what this road leaves as it was comes from the time before; the rest is written below
      if (k > 0) Carry(ca[k - 1], A), Carry(cb[k - 1], B);
      A.frame = a->frame, A.centralBody = a->centralBody, A.directionOnly = a->directionOnly;
      A.attFrame = a->hasAttitude ? 1 : 0;
      B.frame = b->frame, B.centralBody = b->centralBody, B.directionOnly = b->directionOnly;
      B.attFrame = b->hasAttitude ? 1 : 0;
      Set3(A.position, p + 3 * q);
      Set3(A.velocity, velocities + 3 * size_t(k));
      A.posHint = hints ? hints[k] : 0;
      Set3(B.position, bp);
      Set3(B.velocity, bv);
      for (int i = 0; i < 3; ++i) {
        A.relPosition[i] = B.position[i] - A.position[i];
        A.relVelocity[i] = B.velocity[i] - A.velocity[i];
        B.relPosition[i] = -A.relPosition[i];
        B.relVelocity[i] = -A.relVelocity[i];
      }
      A.range = B.range = range[q];
      A.lightTime = B.lightTime = nd;
      const double t = times[k];
      const double tb = once || !(nd > 0) ? t : t + nd;
      QoErr ae = 0;
      AttitudeAt(a, &A, t, ae);
      if (!ae) AttitudeAt(b, &B, tb, ae);
      if (errs) errs[k] = ae;
    }
  }
}

void QoIvTableStatesAt(const QoTIvDynStateData* tab, const double* times, int32_t n,
                       double* positions, double* velocities, int32_t* hints, QoErr* errs) {
  if (!tab || !times || n < 1 || !positions || !velocities) return;
  QoTIvStateCache c{};
  // one time as StateAt finds it
  auto one = [&](int32_t i) {
    QoErr e = 0;
    StateAt(tab, &c, times[i], e);
    Set3(positions + 3 * size_t(i), c.position);
    Set3(velocities + 3 * size_t(i), c.velocity);
    if (hints) hints[i] = c.posHint;
    if (errs) errs[i] = e;
  };
  if (Constant(tab) || !tab->positions) {
    for (int32_t i = 0; i < n; ++i) one(i);
    return;
  }
  const double* T = tab->posTimes;
  const double* tables[2] = {tab->positions, tab->velocities};
  // runs of times that share a window: its nodes once, each time's weights as kept
  int32_t i = 0, hint = 0;
  while (i < n) {
    int32_t first = 0, used = 0;
    bool copy = true;
    hint = QoAsPosVelWindow(times[i], T, tab->posCount, hint, tab->order, &first, &used, &copy);
    if (copy) {
      c.posHint = hint;
      one(i++);
      hint = c.posHint;
      continue;
    }
    // a time strictly between the same two samples is found at the same index and read over
    // the same window
    const double lo = T[hint], hi = hint + 1 < tab->posCount ? T[hint + 1] : lo;
    int32_t j = i + 1;
    while (j < n && times[j] > lo && times[j] < hi) ++j;
    if (hints) std::fill(hints + i, hints + j, hint);
    const size_t o = 3 * size_t(first);
    const double* rows[2] = {tables[0] + o, tables[1] ? tables[1] + o : nullptr};
    double* outs[2] = {positions + 3 * size_t(i), tables[1] ? velocities + 3 * size_t(i) : nullptr};
    if (QoUtInterpLagrangeRows3(times + i, j - i, T + first, used, rows, outs, 2)) {
      if (!tables[1]) std::fill(velocities + 3 * size_t(i), velocities + 3 * size_t(j), 0.0);
      if (errs) std::fill(errs + i, errs + j, QoErr(0));
    } else {
      for (int32_t k = i; k < j; ++k) one(k);
    }
    i = j;
  }
}

void QoIvBodyRotation(const QoTIvStateCache* c, double time, double out[9], QoErr& err) {
  err = 0;
  QoErr e = 0;
  if (!c || !out) {
    QoUtErrorPost(QO_IV_ERR_NULL_ARG, "QoIv", __LINE__, 0, e);
    return void(err = QO_IV_ERR_NULL_ARG);
  }
  const bool known = (c->attFrame == 0 || c->attFrame == 1) && (c->frame == 0 || c->frame == 1);
  if (!known) {
    for (int i = 0; i < 9; ++i) out[i] = i % 4 == 0 ? 1.0 : 0.0;
    QoUtErrorPost(QO_AS_ERR_COORD_SYS, "QoIv", __LINE__, 0, e);
    return void(err = QO_AS_ERR_COORD_SYS);
  }
  const QoTAsQuat q{c->attitude[0], c->attitude[1], c->attitude[2], c->attitude[3]};
  double a[9];
  QoAsQuatToMtx(&q, a, e);
  // attitude inertial over fixed positions, or attitude fixed over inertial positions
  if ((c->attFrame == 0) == (c->frame == 1)) {
    // The two codes run opposite ways: attFrame 0 matches frame 1 (inertial) and attFrame 1
    // matches frame 0 (fixed). In these pairs the attitude already starts from the frame of the
    // positions.
    std::memcpy(out, a, sizeof a);
    return;
  }
  double m[9];
  if (c->attFrame == 0)
    QoAsCbFixedToInertial(c->centralBody, time, m, err);
  else
    QoAsCbInertialToFixed(c->centralBody, time, m, err);
  // The product is a * m, so a vector is first turned into the attitude's reference frame and then
  // into the body axes.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      out[3 * i + j] = a[3 * i] * m[j] + a[3 * i + 1] * m[3 + j] + a[3 * i + 2] * m[6 + j];
}

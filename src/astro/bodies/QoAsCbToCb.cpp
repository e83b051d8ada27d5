/*
 * Works out where one central body stands as seen from another, either at a single instant or with
 * the target taken back by the light time, and derives the local solar time from the Sun's
 * direction. The general functions check their arguments and hand each time to LightTime or
 * GeomOne, which write one position and, if asked, one velocity. The array forms first get their
 * output through QoAsHoldTriples and then fill three doubles per time. The Sun forms fetch the Sun
 * record and forward to the general functions, whose checks also cover a missing Sun.
 */
#include "astro/bodies/QoAsCbToCb.h"

#include <cmath>
#include <cstring>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsEarthValues.h"
#include "astro/bodies/QoAsSpherical.h"
#include "core/QoUtError.h"
#include "math/QoUtVector.h"

namespace {

constexpr char kSource[] = "QoAsCbToCb";
// Light-time passes stop when two successive light times agree this closely.
constexpr double kLightTimeTol = 0.001;

// The result of the posting goes to a local code, so it cannot overwrite the error being reported.
void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
}

// The comma expression stores the code, posts it and yields false in one return. The line comes
// from the public function, so the posted error points there and not here.
bool CheckBodies(const QoTAsCentBody* a, const QoTAsCentBody* b, const void* out, int line,
                 QoErr& err) {
  if (!a || !b) return Post(err = QO_AS_ERR_NULL_ARG, line), false;
  if (!out) return Post(err = QO_AS_ERR_NULL_OUT, line), false;
  return true;
}

// The Sun record: looked up by name on every call rather than kept, so that a
// registry rebuilt after shut-down never leaves a stale reference behind.
QoTAsCentBody* Sun() {
  QoErr e = 0;
  QoTAsCentBody* sun = QoAsCbFind("Sun", e);
  // The code of a failed lookup stays local. If no record can be made either, the null result is
  // refused by the argument check of the function it is passed to.
  if (!sun) sun = QoAsSunCreate(nullptr, e);
  return sun;
}

double Dist(const double* d) {
  QoErr e;
  return QoUtVecMag(d, e);
}

// One light-time solution from the light time L it starts with (always at
// least one pass); the apparent
// position and relative velocity go to pos and vel in the observer's axes.
double LightTime(QoTAsCentBody* obs, QoTAsCentBody* tgt, double time, double L, double* pos,
                 double* vel, QoErr& err) {
  QoErr e = 0;
  const double c = QoAsGetSpeedOfLight(e);
  double r1[3], v1[3], r2[3], v2[3], d[3];
  // The observer is evaluated once, at the requested time; only the target moves back in the
  // passes. Its velocity is needed even when vel is null, because the aberration term below uses
  // it.
  QoAsCbEphemeris(obs, time, r1, v1, err);
  bool settled = false;
  for (int pass = 0; pass < QO_AS_LIGHT_TIME_MAX_PASSES; ++pass) {
    QoAsCbEphemeris(tgt, time - L, r2, vel ? v2 : nullptr, err);
    QoUtVecSub(r2, r1, d, e);
    // With a distance of 149,896,229,000 m and c = 299,792,458 m/s this gives 500 s. Starting from
    // L = 0 the change is 500, so the next pass asks for the target at time - 500.
    double next = Dist(d) / c;
    double change = std::fabs(next - L);
    L = next;
    // A change that is not a number fails this comparison, so such a target runs through all
    // passes and ends as not settled.
    if (change <= kLightTimeTol) {
      settled = true;
      break;
    }
  }
  if (!settled) {
    // a target whose positions never settle (not finite, or no fixed point)
    err = QO_AS_ERR_NO_CONVERGE;
    // pos and vel have not been written on this path.
    return 0.0;
  }
  double p[3];
  // The offset is shifted by the observer's velocity times the light time: 30,000 m/s over 500 s
  // moves it by 15,000,000 m.
  QoAsPosAddScaledVel(d, v1, L, p, e);
  // For a rotation matrix the transpose is the inverse, so this turns base axes into the
  // observer's without inverting anything.
  QoUtMatTransVecMult(p, obs->BaseTransform, pos, e);
  if (vel) {
    double dv[3];
    // The target's velocity belongs to the last pass, at the earlier time, the observer's to the
    // requested time.
    QoUtVecSub(v2, v1, dv, e);
    QoUtMatTransVecMult(dv, obs->BaseTransform, vel, e);
  }
  return L;
}

// Which way the geometric position is taken.
enum class Geom { Child, Parent, Base };

// A target "Moon" with parent "Earth" seen from "Earth" with parent "Sun" gives Child, and the
// swapped pair gives Parent. Both bodies need a parent name, and the spelling must match exactly;
// otherwise the pair goes through the base axes.
Geom Choose(const QoTAsCentBody* obs, const QoTAsCentBody* tgt) {
  if (obs->ParentName && tgt->ParentName) {
    if (obs->Name && std::strcmp(obs->Name, tgt->ParentName) == 0) return Geom::Child;
    if (tgt->Name && std::strcmp(obs->ParentName, tgt->Name) == 0) return Geom::Parent;
  }
  return Geom::Base;
}

void GeomOne(Geom how, QoTAsCentBody* obs, QoTAsCentBody* tgt, double time, double* pos,
             double* vel, QoErr& err) {
  QoErr e = 0;
  double r[3], v[3];
  switch (how) {
    case Geom::Child:
      QoAsCbRelEphemeris(tgt, time, pos, vel, err);
      return;
    case Geom::Parent:
      QoAsCbRelEphemeris(obs, time, r, vel ? v : nullptr, err);
      // The observer's place relative to its parent, negated, is the parent's place seen from the
      // observer: (7, 0, 0) becomes (-7, 0, 0).
      QoUtVecScale(r, -1.0, e);
      QoUtMatTransVecMult(r, obs->ParentTransform, pos, e);
      if (vel) {
        QoUtVecScale(v, -1.0, e);
        QoUtMatTransVecMult(v, obs->ParentTransform, vel, e);
      }
      return;
    case Geom::Base: {
      double r2[3], v2[3];
      QoAsCbEphemeris(obs, time, r, vel ? v : nullptr, err);
      QoAsCbEphemeris(tgt, time, r2, vel ? v2 : nullptr, err);
      QoUtVecSub(r2, r, r2, e);
      QoUtMatTransVecMult(r2, obs->BaseTransform, pos, e);
      if (vel) {
        QoUtVecSub(v2, v, v2, e);
        QoUtMatTransVecMult(v2, obs->BaseTransform, vel, e);
      }
      return;
    }
  }
}

// Null times pass when count is 0. The holder pos must exist, though what it holds may be null;
// vel is optional and so is not checked.
bool CheckArray(const QoTAsCentBody* a, const QoTAsCentBody* b, const double* times, int32_t count,
                double** pos, int line, QoErr& err) {
  if (!a || !b || (!times && count > 0) || count < 0)
    return Post(err = QO_AS_ERR_NULL_ARG, line), false;
  if (!pos) return Post(err = QO_AS_ERR_NULL_OUT, line), false;
  return true;
}

}  // namespace

double QoAsCbToCbPos(QoTAsCentBody* obs, QoTAsCentBody* tgt, double time, double* pos, double* vel,
                     QoErr& err) {
  err = 0;
  if (!CheckBodies(obs, tgt, pos, __LINE__, err)) return 0.0;
  return LightTime(obs, tgt, time, 0.0, pos, vel, err);
}

void QoAsCbToCbPosArray(QoTAsCentBody* obs, QoTAsCentBody* tgt, const double* times, int32_t count,
                        double** pos, double** vel, QoErr& err) {
  err = 0;
  if (!CheckArray(obs, tgt, times, count, pos, __LINE__, err)) return;
  if (!QoAsHoldTriples(pos, count, err)) return;
  if (vel && !QoAsHoldTriples(vel, count, err)) return;
  double L = 0.0;
  for (int32_t i = 0; i < count; ++i) {
    // warm start from the previous time's light time
    L = LightTime(obs, tgt, times[i], L, *pos + 3 * i, vel ? *vel + 3 * i : nullptr, err);
    // Only a position that does not settle ends the loop. Entries before i are filled; i and the
    // later ones are not written.
    if (err == QO_AS_ERR_NO_CONVERGE) return;
  }
}

void QoAsCbToCbGeomPos(QoTAsCentBody* obs, QoTAsCentBody* tgt, double time, double* pos,
                       double* vel, QoErr& err) {
  err = 0;
  if (!CheckBodies(obs, tgt, pos, __LINE__, err)) return;
  GeomOne(Choose(obs, tgt), obs, tgt, time, pos, vel, err);
}

void QoAsCbToCbGeomPosArray(QoTAsCentBody* obs, QoTAsCentBody* tgt, const double* times,
                            int32_t count, double** pos, double** vel, QoErr& err) {
  err = 0;
  if (!CheckArray(obs, tgt, times, count, pos, __LINE__, err)) return;
  if (!QoAsHoldTriples(pos, count, err)) return;
  if (vel && !QoAsHoldTriples(vel, count, err)) return;
  // The choice depends on names and not on time, so one decision serves the whole array.
  const Geom how = Choose(obs, tgt);
  for (int32_t i = 0; i < count; ++i)
    GeomOne(how, obs, tgt, times[i], *pos + 3 * i, vel ? *vel + 3 * i : nullptr, err);
}

double QoAsCbSunPos(QoTAsCentBody* obs, double time, double* pos, double* vel, QoErr& err) {
  err = 0;
  return QoAsCbToCbPos(obs, Sun(), time, pos, vel, err);
}

void QoAsCbSunPosArray(QoTAsCentBody* obs, const double* times, int32_t count, double** pos,
                       double** vel, QoErr& err) {
  err = 0;
  QoAsCbToCbPosArray(obs, Sun(), times, count, pos, vel, err);
}

void QoAsCbSunGeomPos(QoTAsCentBody* obs, double time, double* pos, double* vel, QoErr& err) {
  err = 0;
  QoAsCbToCbGeomPos(obs, Sun(), time, pos, vel, err);
}

void QoAsCbSunGeomPosArray(QoTAsCentBody* obs, const double* times, int32_t count, double** pos,
                           double** vel, QoErr& err) {
  err = 0;
  QoAsCbToCbGeomPosArray(obs, Sun(), times, count, pos, vel, err);
}

// Turns the Sun's direction into body-fixed axes and compares its longitude with that of the
// point.
double QoAsLocalSolarTime(QoTAsCentBody* cb, double time, const double* fixedPos, QoErr& err) {
  err = 0;
  if (!cb || !fixedPos) {
    Post(err = QO_AS_ERR_NULL_ARG, __LINE__);
    return 0.0;
  }
  QoErr e = 0;
  double lla[3], sun[3], M[9], sf[3];
  QoAsCb1PtCartToLLA(cb, fixedPos, nullptr, lla, nullptr, e);
  QoAsCbSunPos(cb, time, sun, nullptr, e);
  QoAsCbInertialToFixed(cb, time, M, e);
  QoUtMatVecMult(M, sun, sf, e);
  double ls = std::atan2(sf[1], sf[0]);
  // The point under the Sun gets 180 degrees, which is noon. A point 90 degrees east of it gets
  // 270, or 64,800 s, which is 18:00.
  double H = 180.0 + (lla[1] - ls) * 57.29577951308232;
  // With both longitudes within half a turn of zero, H lies between -180 and 540, so one
  // correction is enough. Exactly 360 is kept and gives 86,400.
  if (H < 0.0)
    H += 360.0;
  else if (H > 360.0)
    H -= 360.0;
  // A day of 86,400 s over 360 degrees makes 240 s per degree.
  return 240.0 * H;
}

double QoAsApparentSolarTime(QoTAsCentBody* cb, double time, const double* fixedPos, QoErr& err) {
  return QoAsLocalSolarTime(cb, time, fixedPos, err);
}

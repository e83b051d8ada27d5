/*
 * Solves for the launch velocity of a Keplerian arc between two body-fixed points and samples such
 * arcs into time, position and velocity tables. The body turns during the flight, so the inertial
 * impact point depends on the flight time being sought; the solver therefore repeats Lambert's
 * problem with the impact point moved to the latest arrival time. Closed-form symmetric arcs
 * supply the first guess when apogee or speed is given, and a secant search on flight time does
 * the rest. The sampler propagates a launch state over a time grid and, in its surface modes,
 * refines the crossing and cuts the tables there. The launch-site entry builds the state, runs the
 * sampler and may cut the tables earlier at a stop time.
 */
#include "astro/geometry/QoAsBallistic.h"

#include <cmath>
#include <cstring>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCbLaunchState.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/geometry/QoAsLambert.h"
#include "astro/geometry/QoAsPosVel.h"
#include "astro/orbits/QoAsConvElm.h"
#include "astro/orbits/QoAsOrbitRel.h"
#include "astro/propagators/QoAsTwoBody.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtInterp.h"
#include "math/QoUtTimeGrid.h"

namespace {
constexpr char kSource[] = "QoAsBallistic";
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

void Post(QoErr code, int line) {
  // The status of the post itself goes to a local, so the code the caller is about to return is
  // not overwritten.
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
}

double Norm(const double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Everything one solve needs about the body and the launch.
struct Ctx {
  QoTAsCentBody* cb;
  // Body-fixed, so it has to be turned to inertial axes again for each trial flight time; r0 is
  // inertial at t0 and stays constant through the solve.
  const double* impact;
  double t0;
  double mu;
  int32_t longWay;
  double r0[3];
};

// The impact point turned inertial `time` seconds after launch.
void ImpactAt(const Ctx& c, double time, double* r1, QoErr& err) {
  QoAsCbFixedToInertial1Pt(c.cb, c.impact, nullptr, c.t0 + time, r1, nullptr, err);
}

// Lambert's arc from the launch to the impact point at t0 + *time; modes 1 and 2 write the
// flight time back.
void Arc(const Ctx& c, int32_t lambertMode, double* time, double* v, QoErr& err) {
  double r1[3];
  ImpactAt(c, *time, r1, err);
  if (err) return;
  QoAsLambert(c.r0, r1, c.mu, lambertMode, c.longWay, time, v, err);
}

// Altitude of the apoapsis of the launch state, on the body turned to mid-flight.
double ApogeeAlt(const Ctx& c, const double* v, double flight, QoErr& err) {
  QoTAsClassical el;
  QoAsCartToClassical(c.r0, v, c.mu, &el, err);
  if (err) return 0.0;
  // Written as a negated comparison so that a NaN eccentricity is rejected along with parabolic
  // and hyperbolic arcs, which have no apoapsis.
  if (!(el.e < 1.0)) {
    err = QO_AS_ERR_FLIGHT_SHORT;
    return 0.0;
  }
  // Only the true anomaly is replaced, so the conversion back to Cartesian gives the apoapsis
  // point of the same orbit.
  el.nu = kPi;
  double ra[3], va[3], rf[3], lla[3];
  QoAsClassicalToCart(&el, c.mu, ra, va, nullptr, err);
  if (err) return 0.0;
  QoAsCbInertialToFixed1Pt(c.cb, ra, nullptr, c.t0 + 0.5 * flight, rf, nullptr, err);
  if (err) return 0.0;
  QoAsCb1PtCartToLLA(c.cb, rf, nullptr, lla, nullptr, err);
  return lla[2];
}

// Launch speed relative to the body.
double FixedSpeed(const Ctx& c, const double* v, QoErr& err) {
  double rf[3], vf[3];
  QoAsCbInertialToFixed1Pt(c.cb, c.r0, v, c.t0, rf, vf, err);
  return err ? 0.0 : Norm(vf);
}

// Flight time of the arc symmetric about apoapsis through the launch radius, for mode 2
// (apogee altitude) or 3 (launch speed).
double SymmetricTime(const Ctx& c, const double* rl, const double* ri, int32_t mode, double apogee,
                     double speed, double* disc, QoErr& err) {
  const double R0 = Norm(rl);
  const double ni = Norm(ri);
  double cphi = (rl[0] * ri[0] + rl[1] * ri[1] + rl[2] * ri[2]) / (R0 * ni);
  // Rounding can push the cosine of nearly parallel vectors just past 1, where acos would give
  // NaN.
  cphi = std::fmax(-1.0, std::fmin(1.0, cphi));
  const double phi = std::acos(cphi);
  // True anomaly at launch when apoapsis lies halfway along the arc. For a 60 degree separation
  // the short way runs from 150 to 210 degrees, and the long way from 30 to 330.
  const double psi = c.longWay ? 0.5 * phi : kPi - 0.5 * phi;
  double a, e;
  *disc = 0.0;
  if (mode == QO_AS_BALLISTIC_APOGEE) {
    // The altitude is added to the launch radius rather than measured from the surface under the
    // apoapsis, so the result is only a starting guess for the search on the true altitude.
    const double ra = R0 + apogee;
    const double k = ra / R0;
    // Follows from equating R0 = a(1 - e^2) / (1 + e cos psi) with ra = a(1 + e). With k = 1.1 and
    // psi = 150 degrees, e = 0.1 / (1.1 - 0.866), about 0.43.
    e = (k - 1.0) / (std::cos(psi) + k);
    a = ra / (1.0 + e);
  } else {
    // Energy from speed and radius. The body-relative launch speed is used here as if it were
    // inertial, which is good enough for a guess that is refined later.
    const double E = 0.5 * speed * speed - c.mu / R0;
    a = -c.mu / (2.0 * E);
    // The conic equation at the launch radius becomes e^2 + g e + (R0/a - 1) = 0, and the larger
    // root is taken. A negative discriminant means no symmetric arc has this speed; e is then a
    // placeholder and the caller must test disc before using the time.
    const double g = R0 * std::cos(psi) / a;
    *disc = g * g - 4.0 * (R0 / a - 1.0);
    e = *disc >= 0.0 ? 0.5 * (std::sqrt(*disc) - g) : 0.0;
  }
  const double t1 = QoAsTimeSincePeriapsis(kTwoPi - psi, a, e, c.mu, err);
  if (err) return 0.0;
  const double t0 = QoAsTimeSincePeriapsis(psi, a, e, c.mu, err);
  if (err) return 0.0;
  return t1 - t0;
}

// The common end: apogee altitude and launch speed of the launch velocity.
void CommonEnd(const Ctx& c, const double* v, double flight, double* apogeeAlt, double* launchSpeed,
               QoErr& err) {
  // The apogee error is kept apart so that the launch speed is still computed when the apogee
  // fails; an error from the speed takes precedence over it.
  QoErr e = 0;
  const double h = ApogeeAlt(c, v, flight, e);
  if (!e) *apogeeAlt = h;
  const double w = FixedSpeed(c, v, err);
  if (!err) *launchSpeed = w;
  if (!err) err = e;
}
}  // namespace

void QoAsBallisticSolve(QoTAsCentBody* cb, const double* launch, const double* impact, double t0,
                        double* flightTime, double* apogeeAlt, double* launchSpeed, int32_t longWay,
                        int32_t mode, double* r0Out, double* vOut, QoErr& err) {
  err = 0;
  if (!cb || !launch || !impact) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  if (!flightTime || !apogeeAlt || !launchSpeed || !r0Out || !vOut) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return;
  }
  Ctx c{cb, impact, t0, 0.0, longWay, {}};
  c.mu = QoAsCbGetGm(cb, err);
  if (err) return;
  QoAsCbFixedToInertial1Pt(cb, launch, nullptr, t0, c.r0, nullptr, err);
  if (err) return;
  std::memcpy(r0Out, c.r0, sizeof c.r0);

  double v[3] = {vOut[0], vOut[1], vOut[2]};
  switch (mode) {
    case QO_AS_BALLISTIC_MIN_ECC:
    case QO_AS_BALLISTIC_MIN_ENERGY: {
      const bool minEcc = mode == QO_AS_BALLISTIC_MIN_ECC;
      const double tol = minEcc ? 0.1 : 0.001;
      // Starting from zero aims the first pass at the impact point as it stands at launch. If that
      // pass yields 1800 s, the second aims at the point turned by 1800 s, and so on until two
      // times agree within tol. After ten passes the last arc is accepted as it is.
      double T = 0.0;
      for (int pass = 0; pass < 10; ++pass) {
        // Lambert overwrites the time it is given, so a copy goes in and T keeps the previous
        // value for the convergence test.
        double next = T;
        Arc(c, minEcc ? QO_AS_LAMBERT_MIN_ECC : QO_AS_LAMBERT_MIN_ENERGY, &next, v, err);
        if (err) return;
        std::memcpy(vOut, v, sizeof v);
        const double change = std::fabs(next - T);
        T = next;
        if (change <= tol) break;
      }
      if (minEcc) {
        // The caller's flight time is raised only when it is below the one found, and the error
        // tells that this happened. Apogee altitude and launch speed are not touched in this mode.
        if (T > *flightTime) {
          *flightTime = T;
          err = QO_AS_ERR_FLIGHT_SHORT;
          Post(err, __LINE__);
        }
        return;
      }
      *flightTime = T;
      CommonEnd(c, v, T, apogeeAlt, launchSpeed, err);
      return;
    }
    case QO_AS_BALLISTIC_TIME: {
      double T = *flightTime;
      Arc(c, QO_AS_LAMBERT_GIVEN_TIME, &T, v, err);
      if (err) return;
      std::memcpy(vOut, v, sizeof v);
      QoTAsClassical el;
      QoAsCartToClassical(c.r0, v, c.mu, &el, err);
      if (err) return;
      // A true anomaly above pi means the launch state is already descending. The verdict is held
      // back until the common end has filled the outputs, then replaces whatever error that step
      // gave.
      const QoErr bad = (el.nu > kPi || el.e > 1.0) ? QoErr{QO_AS_ERR_FLIGHT_SHORT} : QoErr{0};
      CommonEnd(c, v, T, apogeeAlt, launchSpeed, err);
      if (bad) err = bad;
      if (err) Post(err, __LINE__);
      return;
    }
    case QO_AS_BALLISTIC_APOGEE: {
      const double goal = *apogeeAlt;
      double rI[3], disc;
      // The first guess treats the body as standing still by using the fixed vectors; the second
      // uses the impact point turned by that first time.
      double T = SymmetricTime(c, launch, impact, mode, goal, 0.0, &disc, err);
      if (err) return;
      ImpactAt(c, T, rI, err);
      if (err) return;
      T = SymmetricTime(c, c.r0, rI, mode, goal, 0.0, &disc, err);
      if (err) return;
      // apogee altitude of the arc flown in `time`, and its launch velocity
      auto height = [&](double time, double* vel) {
        double tt = time;
        Arc(c, QO_AS_LAMBERT_GIVEN_TIME, &tt, vel, err);
        if (err) return 0.0;
        return ApogeeAlt(c, vel, time, err);
      };
      // Zero makes the first pass evaluate the guess itself before any correction.
      double dT = 0.0;
      bool met = false;
      for (int pass = 0; pass < 10; ++pass) {
        T += dT;
        *flightTime = T;
        const double h0 = height(T, v);
        if (err) break;
        std::memcpy(vOut, v, sizeof v);
        if (std::fabs(goal - h0) <= 0.1) {
          met = true;
          break;
        }
        double v1[3];
        // The trial one second later writes its velocity to v1, so v and vOut keep belonging to
        // flight time T.
        const double h1 = height(T + 1.0, v1);
        if (err) break;
        if (h1 == h0) break;  // flat: the secant has nowhere to go
        // The slope is per second because the two trials are 1 s apart. With a goal of 500 km, h0
        // = 490 km and h1 = 490.1 km, the correction is 10000 / 100 = 100 s.
        dT = (goal - h0) / (h1 - h0);
      }
      if (err) {
        Post(err, __LINE__);
        return;
      }
      // The speed is reported for the last arc tried even when the goal was missed, so it stays
      // consistent with vOut and the flight time.
      const double w = FixedSpeed(c, vOut, err);
      if (err) return;
      *launchSpeed = w;
      if (!met) {
        // an apogee off the goal is not a solution
        err = QO_AS_ERR_NO_CONVERGE;
        Post(err, __LINE__);
      }
      return;
    }
    case QO_AS_BALLISTIC_SPEED: {
      const double goal = *launchSpeed;
      double rI[3], disc;
      // With coincident points the short-way angle is zero and the symmetric time would be zero
      // too, leaving the impact point where it started. A fixed 600 s lets the body turn and
      // separate the two inertial points.
      const bool same = launch[0] == impact[0] && launch[1] == impact[1] && launch[2] == impact[2];
      double T = same ? 600.0 : SymmetricTime(c, launch, impact, mode, 0.0, goal, &disc, err);
      if (err) return;
      ImpactAt(c, T, rI, err);
      if (err) return;
      T = SymmetricTime(c, c.r0, rI, mode, 0.0, goal, &disc, err);
      if (err) return;
      // Without a symmetric arc, the minimum-energy solution decides: a goal below its launch
      // speed is refused, otherwise its flight time starts the search. The nested call cannot
      // recurse again, since that mode never reaches this branch, but it does overwrite the flight
      // time, apogee and velocity outputs.
      if (disc < 0.0) {
        double minSpeed = 0.0;
        QoAsBallisticSolve(cb, launch, impact, t0, flightTime, apogeeAlt, &minSpeed, longWay,
                           QO_AS_BALLISTIC_MIN_ENERGY, r0Out, vOut, err);
        if (err) return;
        if (goal < minSpeed) {
          err = QO_AS_ERR_SPEED_SMALL;
          Post(err, __LINE__);
          return;
        }
        T = *flightTime;
      }
      // Step of the difference quotient: 0.05 percent of the flight time but at least 1 s, so 1 s
      // for T = 1200 and 2 s for T = 4000.
      const double s = std::fmax(0.0005 * T, 1.0);
      auto speed = [&](double time, double* vel) {
        double tt = time;
        Arc(c, QO_AS_LAMBERT_GIVEN_TIME, &tt, vel, err);
        if (err) return 0.0;
        return FixedSpeed(c, vel, err);
      };
      double dT = 0.0, w0 = 0.0;
      bool met = false;
      for (int pass = 0; pass < 20; ++pass) {
        // A correction is limited to a tenth of the current time, because the speed curve is flat
        // near its minimum and a raw secant step could leap far away. At T = 1000 a step of 400 s
        // becomes 100 s.
        dT = std::fmax(-0.1 * std::fabs(T), std::fmin(0.1 * std::fabs(T), dT));
        T += dT;
        if (!(T > 0.0)) break;
        w0 = speed(T, v);
        if (err) {
          Post(err, __LINE__);
          return;
        }
        *flightTime = T;
        std::memcpy(vOut, v, sizeof v);
        if (std::fabs(goal - w0) <= 0.001) {
          met = true;
          break;
        }
        double v1[3];
        const double w1 = speed(T + s, v1);
        if (err) {
          Post(err, __LINE__);
          return;
        }
        if (w1 == w0) break;
        dT = (goal - w0) / (w1 - w0) * s;
      }
      if (met && T > 0.0) {
        const double h = ApogeeAlt(c, vOut, T, err);
        if (err) {
          Post(err, __LINE__);
          return;
        }
        *apogeeAlt = h;
        return;
      }
      // The two failures are told apart by the last speed tried: still below the goal means the
      // search stalled, and that speed is returned; otherwise the goal is reported as too small.
      if (w0 < goal && T > 0.0) {
        err = QO_AS_ERR_SPEED_SEARCH;
        *launchSpeed = w0;
      } else {
        err = QO_AS_ERR_SPEED_SMALL;
      }
      Post(err, __LINE__);
      return;
    }
    default:
      err = QO_AS_ERR_NULL_ARG;
      Post(err, __LINE__);
      return;
  }
}

namespace {
// Planetodetic altitude of an inertial point at a time.
double AltitudeAt(QoTAsCentBody* cb, const double* r, double time, double* fixed, QoErr& err) {
  double rf[3], lla[3];
  QoAsCbInertialToFixed1Pt(cb, r, nullptr, time, rf, nullptr, err);
  if (err) return 0.0;
  if (fixed) std::memcpy(fixed, rf, sizeof rf);
  QoAsCb1PtCartToLLA(cb, rf, nullptr, lla, nullptr, err);
  return lla[2];
}

// Hands each table to the caller that wants it and frees the others.
void HandOut(double* table, double** out) {
  // A table handed out belongs to the caller from here on; an unwanted one is released at once, so
  // neither case leaks.
  if (out) {
    *out = table;
  } else if (table) {
    QoErr e;
    QoMMemFree(table, e);
  }
}
}  // namespace

// Finds the end time from the true anomaly at which the arc should stop, propagates over a grid up
// to it, then judges the last sample by its altitude. Only the surface crossing needs refinement,
// because the grid deliberately aims below the surface for that case.
int32_t QoAsBallisticEphem(QoTAsCentBody* cb, double t0, double* endTime, double step,
                           const double* r0, const double* v0, double* impact, int32_t mode,
                           double** positions, double** velocities, double** times, int32_t* count,
                           QoErr& err) {
  err = 0;
  if (!cb || !r0 || !v0 || !endTime || !impact) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return 0;
  }
  if (!count) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return 0;
  }
  const double mu = QoAsCbGetGm(cb, err);
  if (err) return 0;
  // The surface modes aim at the smallest body radius so that the last sample normally falls on or
  // under the real surface, which leaves the crossing inside the table.
  const double rMin = QoAsCbGetMinRadius(cb, err);
  if (err) return 0;
  QoTAsClassical el;
  QoAsCartToClassical(r0, v0, mu, &el, err);
  if (err) return 0;
  const double e = el.e, rp = el.rp, nu0 = el.nu;
  if (!(e < 1.0)) {
    // an escaping arc never comes down
    err = QO_AS_ERR_FLIGHT_SHORT;
    Post(err, __LINE__);
    return 0;
  }
  const double a = rp / (1.0 - e);
  const double tau0 = QoAsTimeSincePeriapsis(nu0, a, e, mu, err);
  if (err) return 0;

  // the true anomaly at radius R on the way down; -1 when the arc never reaches it
  auto descending = [&](double R) {
    // Solves r = rp(1 + e) / (1 + e cos nu) for the anomaly. With rp = 3000 km, e = 0.5 and R =
    // 4500 km the cosine is 0, and the descending solution is 270 degrees.
    const double arg = ((1.0 + e) * rp / R - 1.0) / e;
    if (arg < -1.0 || arg > 1.0) return -1.0;
    return kTwoPi - std::acos(arg);
  };
  // The radius equation divides by e, so nearly circular arcs use the point symmetric to the
  // launch instead.
  const bool eccentric = e > 0.0001;
  if (mode != 2) {
    double nu1;
    switch (mode) {
      case 0:
        nu1 = eccentric ? descending(Norm(impact)) : kTwoPi - nu0;
        if (nu1 < 0.0) nu1 = kTwoPi - nu0;
        break;
      case 1:
      case 3:
        nu1 = eccentric ? descending(rMin) : kTwoPi - nu0;
        if (nu1 < 0.0) nu1 = kTwoPi + 0.1 - nu0;
        break;
      case 4:
        nu1 = kPi;
        break;
      default:
        nu1 = kTwoPi - nu0;
        break;
    }
    const double tau1 = QoAsTimeSincePeriapsis(nu1, a, e, mu, err);
    if (err) return 0;
    *endTime = t0 + tau1 - tau0;
  }

  double* t = nullptr;
  int32_t n = 0;
  QoUtTimeGrid(t0, *endTime, step, &t, &n, err);
  if (err) return 0;
  // A last interval under a millisecond is dropped, since interpolation across it would divide by
  // almost zero.
  if (n > 1 && std::fabs(t[n - 1] - t[n - 2]) < 0.001) --n;
  double* pos = nullptr;
  double* vel = nullptr;
  QoAsTwoBodyProp(r0, v0, t0, t, n, mu, &pos, &vel, nullptr, err);
  // Non-convergence of the propagator is tolerated and its tables are used; any other error ends
  // the call.
  if (err && err != QO_AS_ERR_NO_CONVERGE) {
    QoErr fe;
    QoMMemFree(t, fe);
    return 0;
  }
  // Every exit below goes through here, errors included, so the caller receives and owns the
  // tables even when err is set.
  auto finish = [&](int32_t result) {
    *count = n;
    HandOut(pos, positions);
    HandOut(vel, velocities);
    HandOut(t, times);
    return result;
  };

  double h = AltitudeAt(cb, pos + 3 * (n - 1), t[n - 1], nullptr, err);
  if (err) return finish(0);
  // These modes only classify their end point, with a metre of tolerance for the surface.
  if (mode == 0 || mode == 4) return finish(h < 1.0 ? 1 : 0);
  if (h >= 0.0) return finish(h >= 1.0 ? 0 : 1);

  // the surface lies inside the last step: refine the crossing from the samples around it
  int32_t k = n - 1;
  double hk = h;
  // Steps back to the last sample on or above the surface, which together with its successor
  // brackets the crossing.
  while (k > 0 && hk < 0.0) {
    --k;
    hk = AltitudeAt(cb, pos + 3 * k, t[k], nullptr, err);
    if (err) return finish(0);
  }
  int32_t order = 4;
  QoErr we = 0;
  const int32_t j = QoUtInterpWindowStart(t, k, n, 1, &order, nullptr, we);
  double alt[5], tw[5];
  for (int32_t i = 0; i <= order; ++i) {
    tw[i] = t[j + i];
    alt[i] = AltitudeAt(cb, pos + 3 * (j + i), tw[i], nullptr, err);
    if (err) return finish(0);
  }
  double tStar = t[n - 1], rStar[3], vStar[3], fixedStar[3];
  std::memcpy(rStar, pos + 3 * (n - 1), sizeof rStar);
  std::memcpy(vStar, vel + 3 * (n - 1), sizeof vStar);
  AltitudeAt(cb, rStar, tStar, fixedStar, err);
  if (err) return finish(0);
  // Inverse interpolation: time is treated as a function of altitude and evaluated at zero, then
  // position and velocity are interpolated at that time. The altitude found there corrects the
  // nodes for the next pass, until it is within 1 cm or ten passes are used.
  for (int pass = 0; pass < 10 && std::fabs(h) > 0.01; ++pass) {
    QoErr le = 0;
    QoUtInterpLagrange(0.0, alt, tw, order, 1, 1, &tStar, le);
    QoUtInterpLagrange(tStar, t + j, pos + 3 * j, order, 3, 1, rStar, le);
    QoUtInterpLagrange(tStar, t + j, vel + 3 * j, order, 3, 0, vStar, le);
    h = AltitudeAt(cb, rStar, tStar, fixedStar, err);
    if (err) return finish(0);
    int32_t at = 0;
    while (at < order && tw[at + 1] <= tStar) ++at;
    // The new point replaces the node on its own side of the surface, which tightens the bracket.
    // With nodes at 0, 10, 20, 30, 40 and tStar = 24, an altitude above zero replaces 20 and one
    // below replaces 30.
    const int32_t slot = h >= 0.0 ? at : (at < order ? at + 1 : at);
    tw[slot] = tStar;
    alt[slot] = h;
  }
  *endTime = tStar;
  std::memcpy(impact, fixedStar, sizeof fixedStar);
  int32_t idx = n - 1;
  while (idx > 0 && !(t[idx] < tStar)) --idx;
  // The end state needs a slot after idx, so the last sample gives up its place rather than
  // writing past the array.
  if (idx == n - 1) --idx;
  if (idx < 0) idx = 0;
  // The crossing becomes the final sample and later ones are cut off. With times 0, 10, 20, 30 and
  // a crossing at 14, the table ends as 0, 10, 14.
  t[idx + 1] = tStar;
  std::memcpy(pos + 3 * (idx + 1), rStar, sizeof rStar);
  std::memcpy(vel + 3 * (idx + 1), vStar, sizeof vStar);
  n = idx + 2;
  return finish(1);
}

int32_t QoAsBallisticFromLaunch(double t0, double stopTime, double step, double latitude,
                                double longitude, double speed, double azimuth, double elevation,
                                double** positions, double** velocities, double** times,
                                int32_t* count, QoErr& err) {
  err = 0;
  if (!count) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return 0;
  }
  // The finiteness test also rejects NaN, which would slip through the comparison with t0.
  if (!std::isfinite(stopTime) || stopTime < t0) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return 0;
  }
  QoTAsCentBody* cb = QoAsCbGetDefault(err);
  if (!cb) {
    if (!err) err = QO_AS_ERR_NULL_ARG;
    return 0;
  }
  double rf[3], vf[3], r0[3], v0[3];
  QoAsCbLaunchState(cb, latitude, longitude, speed, azimuth, elevation, rf, vf, err);
  if (err) return 0;
  QoAsCbFixedToInertial1Pt(cb, rf, vf, t0, r0, v0, err);
  if (err) return 0;
  double end = 0.0, impact[3] = {0, 0, 0};
  double *pos = nullptr, *vel = nullptr, *t = nullptr;
  int32_t n = 0;
  int32_t result =
      QoAsBallisticEphem(cb, t0, &end, step, r0, v0, impact, 1, &pos, &vel, &t, &n, err);
  // The sampler may already have handed over tables when it reports an error, so they are released
  // here instead of reaching the caller.
  if (err) {
    QoErr fe;
    QoMMemFree(pos, fe);
    QoMMemFree(vel, fe);
    QoMMemFree(t, fe);
    return 0;
  }
  if (stopTime < end) {
    double rs[3], vs[3];
    QoErr ie = 0;
    // Interpolation has to come before the stop sample is written, because that write overwrites
    // an entry of the tables being interpolated.
    QoAsPosVelInterp(stopTime, t, pos, vel, n, 0, 5, rs, vs, ie);
    int32_t idx = n - 1;
    while (idx > 0 && !(t[idx] < stopTime)) --idx;
    // a stop at the launch itself keeps the launch state alone
    if (!(t[idx] < stopTime)) idx = -1;
    t[idx + 1] = stopTime;
    std::memcpy(pos + 3 * (idx + 1), rs, sizeof rs);
    std::memcpy(vel + 3 * (idx + 1), vs, sizeof vs);
    n = idx + 2;
    // The flight was cut before its end, so it no longer counts as having reached the surface.
    result = 0;
  }
  *count = n;
  HandOut(pos, positions);
  HandOut(vel, velocities);
  HandOut(t, times);
  return result;
}

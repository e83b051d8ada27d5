/*
 * Propagates an orbit under the J2, or J2 and J4, terms of a body's gravity by letting three
 * angles drift at constant rates. An entry point checks its arguments, derives the rates of mean
 * anomaly, node and argument of periapsis from the starting elements, and passes them to a shared
 * loop. For each time that loop advances the angles, solves for the true anomaly and rotates the
 * in-plane state into space. Size, eccentricity and inclination stay fixed. Results are newly
 * allocated arrays of three doubles per time, which the caller then owns.
 */
#include "astro/propagators/QoAsJ2Prop.h"

#include <cmath>
#include <limits>

#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsTfmMtx.h"
#include "astro/orbits/QoAsOrbitRel.h"
#include "astro/propagators/QoAsPropErrors.h"
#include "astro/propagators/QoAsPropProgress.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"

namespace {

constexpr char kSource[] = "QoAsJ2Prop";

// The code that posting itself reports is dropped, so it cannot replace the caller's error.
void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
}

// Derived values shared by both rate formulas; P is the semi-latus rectum in units of R.
struct Shape {
  double p, a, nK, beta, P, s2, c2, e2, ci;
};

// The elements carry the periapsis radius, not the axis: rp = 2 and e = 0.5 give p = 3 and a = 4.
// The eccentricity must be below 1, which Checked ensures for the ephemeris calls but direct
// callers of the rate functions must see to themselves.
Shape ShapeOf(const QoTAsClassical& el, double mu, double R) {
  Shape s;
  s.p = (1.0 + el.e) * el.rp;
  s.a = el.rp / (1.0 - el.e);
  s.nK = std::sqrt(mu / (s.a * s.a * s.a));
  s.beta = std::sqrt(1.0 - el.e * el.e);
  s.P = s.p / R;
  const double si = std::sin(el.i);
  s.ci = std::cos(el.i);
  s.s2 = si * si;
  s.c2 = s.ci * s.ci;
  s.e2 = el.e * el.e;
  return s;
}

// Zonal acceleration of J2 (and J4 when given) at a position.
void ZonalAcc(const double* x, double mu, double J2, double J4, double R, double* acc) {
  const double r = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
  // Close to the centre the divisions by r break down, so infinity is returned instead.
  if (r < 1e-8) {
    acc[0] = acc[1] = acc[2] = std::numeric_limits<double>::infinity();
    return;
  }
  const double k2 = 1.5 * J2 * (R / r) * (R / r);
  const double v = (x[2] / r) * (x[2] / r), w = 5.0 * v;
  const double rr = R / r;
  const double k4 = 0.625 * J4 * rr * rr * rr * rr;
  const double g = -mu / (r * r * r);
  // The leading 1 is the point-mass pull, so acc is the total acceleration and not just the
  // perturbation. With J4 = 0 and r = R, the pull is scaled by 1 + 1.5 * J2 on the equator and by
  // 1 - 3 * J2 at the pole.
  const double fxy = 1.0 + k2 * (1.0 - w) - k4 * (3.0 - 42.0 * v + 63.0 * v * v);
  const double fz = 1.0 + k2 * (3.0 - w) - k4 * (15.0 - 70.0 * v + 63.0 * v * v);
  acc[0] = g * fxy * x[0];
  acc[1] = g * fxy * x[1];
  acc[2] = g * fz * x[2];
}

void Ephem(const QoTAsClassical* el, double t0, const double* times, int32_t count, double mu,
           const double* rates, double J2, double J4, double R, double** positions,
           double** velocities, double** accelerations, QoWord progress, QoErr& err) {
  const size_t n = static_cast<size_t>(count);
  QoErr ae = 0;
  // Positions are allocated even when the caller does not want them, because the accelerations are
  // computed from them.
  double* pos = static_cast<double*>(QoMMemAllocNoZero(3 * n, sizeof(double), ae));
  double* vel = nullptr;
  double* acc = nullptr;
  if (!ae && velocities) vel = static_cast<double*>(QoMMemAllocNoZero(3 * n, sizeof(double), ae));
  if (!ae && accelerations)
    acc = static_cast<double*>(QoMMemAllocNoZero(3 * n, sizeof(double), ae));
  auto release = [&] {
    QoErr fe;
    for (double* t : {pos, vel, acc})
      if (t) QoMMemFree(t, fe);
  };
  if (ae) {
    release();
    err = ae;
    return;
  }
  const double p = (1.0 + el->e) * el->rp;
  // Speed scale of the in-plane velocity below, not the angular momentum.
  const double h = std::sqrt(mu / p);
  QoErr e = 0;
  const double M0 = QoAsTrueToMeanAnom(el->nu, el->e, e);
  err = e;
  for (int32_t k = 0; k < count; ++k) {
    const double dt = times[k] - t0;
    const double M = M0 + rates[0] * dt;
    const double nu = QoAsMeanToTrueAnom(M, el->e, e);
    // A failed step does not end the loop, and a later success does not clear err. The arrays are
    // then still handed over, with the last such code set.
    if (e) err = e;
    double m[9];
    QoAsPerifocalMtx(el->w + rates[2] * dt, el->i, el->node + rates[1] * dt, m, e);
    const double cn = std::cos(nu), sn = std::sin(nu);
    const double r = p / (1.0 + el->e * cn);
    const double pf[2] = {r * cn, r * sn};
    double* x = pos + 3 * k;
    // The in-plane position has no third component, so the third column of the row-major matrix is
    // not needed.
    for (int c = 0; c < 3; ++c) x[c] = m[3 * c] * pf[0] + m[3 * c + 1] * pf[1];
    if (vel) {
      const double vf[2] = {-h * sn, h * (el->e + cn)};
      for (int c = 0; c < 3; ++c) vel[3 * k + c] = m[3 * c] * vf[0] + m[3 * c + 1] * vf[1];
    }
    if (acc) ZonalAcc(x, mu, J2, J4, R, acc + 3 * k);
    // The 64-bit product keeps 80 * k from overflowing on long time lists. The quotient is a whole
    // number below 80: k = 100 of 200 reports 40. A nonzero answer stops the work, frees the
    // arrays and leaves the caller's pointers unwritten.
    if (QoAsPropProgress(static_cast<double>(80 * static_cast<int64_t>(k) / count), progress)) {
      release();
      err = QO_AS_ERR_NULL_OUT;
      return;
    }
  }
  // A separate code for the free keeps err as the loop left it.
  QoErr fe;
  if (positions)
    *positions = pos;
  else
    QoMMemFree(pos, fe);
  if (velocities) *velocities = vel;
  if (accelerations) *accelerations = acc;
}

// Gate for both ephemeris calls; on true, err is 0 and count is at least 1, which the division by
// count in the loop relies on. Bad arguments are posted as well as returned, while a stop
// requested through the progress call is only returned.
bool Checked(const QoTAsClassical* el, const double* times, int32_t count, double** positions,
             double** velocities, double** accelerations, QoWord progress, QoErr& err) {
  err = 0;
  if (!el || !times || count < 1) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return false;
  }
  if (!positions && !velocities && !accelerations) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return false;
  }
  // an open or negative conic has no mean anomaly to advance: nothing is answered
  if (!(el->e >= 0.0 && el->e < 1.0)) {
    err = QO_AS_ERR_J2_ECC;
    Post(QoUtErrorRaise(QoErrModule::Propagators, err), __LINE__);
    return false;
  }
  if (QoAsPropProgress(0, progress)) {
    err = QO_AS_ERR_NULL_OUT;
    return false;
  }
  return true;
}

}  // namespace

// Fills rates in the order mean anomaly, node, argument of periapsis, which Ephem relies on. The
// last two scale with the perturbed mean rate, not with nK. With a positive J2 the node moves
// backwards when the inclination is below 90 degrees, and periapsis stands still where sin^2 of
// the inclination is 0.8, since 2 - 2.5 * 0.8 = 0.
void QoAsJ2Rates(const QoTAsClassical& el, double mu, double J2, double R, double* rates) {
  const Shape s = ShapeOf(el, mu, R);
  const double P2 = s.P * s.P;
  const double Mdot = s.nK * (1.0 + 1.5 * J2 * s.beta * (1.0 - 1.5 * s.s2) / P2);
  rates[0] = Mdot;
  rates[1] = -1.5 * Mdot * J2 * s.ci / P2;
  rates[2] = 1.5 * Mdot * J2 * (2.0 - 2.5 * s.s2) / P2;
}

// Same order of rates as QoAsJ2Rates, with terms in J2 squared and J4 added. Passing J4 = 0 does
// not reproduce QoAsJ2Rates, because the squared terms remain.
void QoAsJ4Rates(const QoTAsClassical& el, double mu, double J2, double J4, double R,
                 double* rates) {
  const Shape s = ShapeOf(el, mu, R);
  const double P2 = s.P * s.P, P4 = P2 * P2;
  const double b = s.beta, b2 = b * b, c2 = s.c2, c4 = c2 * c2, s2 = s.s2, s4 = s2 * s2;
  const double e2 = s.e2;
  // The J4 part carries e2 as a factor, so it vanishes for a circular orbit.
  const double Mdot =
      s.nK * (1.0 + 1.5 * J2 * b * (1.0 - 1.5 * s2) / P2 +
              0.0234375 * J2 * J2 * (b / P4) *
                  (25.0 * b2 + 16.0 * b - 15.0 + (30.0 - 96.0 * b - 90.0 * b2) * c2 +
                   (105.0 + 144.0 * b + 25.0 * b2) * c4) -
              0.3515625 * J4 * e2 * (b / P4) * (3.0 - 30.0 * c2 + 35.0 * c4));
  // Mdot has to be known first: the J2 part scales with it, while the J4 part uses the unperturbed
  // nK.
  const double node = -1.5 * (J2 * Mdot / P2) * s.ci *
                          (1.0 + 1.5 * (J2 / P2) *
                                     (1.5 + e2 / 6.0 - 2.0 * b -
                                      (5.0 / 3.0 - 0.20833333333333334 * e2 - 3.0 * b) * s2)) -
                      4.375 * (s.nK * J4 / P4) * (1.0 + 1.5 * e2) *
                          ((12.0 - 21.0 * s2) * 0.07142857142857142) * s.ci;
  const double peri =
      1.5 * (J2 * Mdot / P2) * (2.0 - 2.5 * s2) *
          (1.0 + 1.5 * (J2 / P2) *
                     (2.0 + e2 / 2.0 - 2.0 * b -
                      (1.7916666666666667 - 0.020833333333333332 * e2 - 3.0 * b) * s2)) -
      1.25 * (J2 * J2 / P4) * e2 * s.nK * c4 -
      4.375 * (s.nK * J4 / P4) *
          ((1.9285714285714286 - 6.75 * s2 + 5.0625 * s4) * e2 + 1.7142857142857142 -
           6.642857142857143 * s2 + 5.25 * s4);
  rates[0] = Mdot;
  rates[1] = node;
  rates[2] = peri;
}

void QoAsJ2Ephem(const QoTAsClassical* el, double t0, const double* times, int32_t count, double mu,
                 double J2, double R, double** positions, double** velocities,
                 double** accelerations, QoWord progress, QoErr& err) {
  if (!Checked(el, times, count, positions, velocities, accelerations, progress, err)) return;
  double rates[3];
  QoAsJ2Rates(*el, mu, J2, R, rates);
  // The J4 of 0 limits the accelerations to the point mass and J2, matching the rates.
  Ephem(el, t0, times, count, mu, rates, J2, 0.0, R, positions, velocities, accelerations, progress,
        err);
}

void QoAsJ4Ephem(const QoTAsClassical* el, double t0, const double* times, int32_t count, double mu,
                 double J2, double J4, double R, double** positions, double** velocities,
                 double** accelerations, QoWord progress, QoErr& err) {
  if (!Checked(el, times, count, positions, velocities, accelerations, progress, err)) return;
  double rates[3];
  QoAsJ4Rates(*el, mu, J2, J4, R, rates);
  Ephem(el, t0, times, count, mu, rates, J2, J4, R, positions, velocities, accelerations, progress,
        err);
}

// QoAsJ4Ephem with a fixed progress value of -1; the rules on err and on owning the arrays are the
// same.
void QoAsJ4Prop(const QoTAsClassical* el, double t0, const double* times, int32_t count, double mu,
                double J2, double J4, double R, double** positions, double** velocities,
                double** accelerations, QoErr& err) {
  QoAsJ4Ephem(el, t0, times, count, mu, J2, J4, R, positions, velocities, accelerations, -1, err);
}

/*
 * Turns one initial state into tables of position, velocity and acceleration. The state is first
 * reduced to a few constants of the orbit, from which one of four solution forms is chosen for the
 * whole table. For each time that form solves for an anomaly difference and expresses it as q, s
 * and the distance r, so the f and g step after the switch is common to all four. Positions and
 * velocities are built in private buffers, which are handed over or freed at the end, and
 * accelerations are derived from the positions. A failure to settle is remembered in one flag and
 * reported after the tables are delivered.
 */
#include "astro/propagators/QoAsTwoBody.h"

#include <cmath>

#include "astro/bodies/QoAsCentBody.h"
#include "astro/propagators/QoAsPropProgress.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"

namespace {

constexpr char kSource[] = "QoAsTwoBody";
// An absolute bound on the last step: radians of half-anomaly for the ellipse and hyperbola,
// square root of length for the parabola.
constexpr double kTol = 1e-8;
constexpr double kTwoPi = 6.283185307179586;

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The status of the posting goes to a local, so it cannot overwrite the code the caller is about
// to receive.
void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
}

// Stumpff functions c2(z) = (1 - cos sqrt z) / z and c3(z) = (sqrt z - sin sqrt z) / sqrt z^3.
void Stumpff(double z, double& c2, double& c3) {
  // Near zero the closed forms lose their digits to cancellation and are 0/0 at z = 0. At |z| =
  // 1e-3 the first dropped term of c2, z^4 / 10!, is about 3e-19.
  if (std::fabs(z) < 1e-3) {
    c2 = 0.5 - z / 24.0 + z * z / 720.0 - z * z * z / 40320.0;
    c3 = 1.0 / 6.0 - z / 120.0 + z * z / 5040.0 - z * z * z / 362880.0;
  } else if (z > 0) {
    const double s = std::sqrt(z);
    c2 = (1.0 - std::cos(s)) / z;
    c3 = (s - std::sin(s)) / (s * z);
  } else {
    const double s = std::sqrt(-z);
    c2 = (1.0 - std::cosh(s)) / z;
    c3 = (std::sinh(s) - s) / (s * -z);
  }
}

// Here sigma is R.V / sqrt(mu), alpha the inverse semi-major axis (negative for a hyperbola), c =
// 1 - r0 alpha, p the semi-latus rectum and e the eccentricity. A circular orbit has alpha = 1 /
// r0, c = 0, p = r0 and e = 0.
struct Orbit {
  double r0, sqmu, sigma, alpha, c, p, e;
};

// Newton's method on x with the step bounded by maxStep; counts a failure to settle.
template <class F>
double Newton(double x, double maxStep, bool& stalled, F&& fdf) {
  for (int32_t it = 0;; ++it) {
    double f, df;
    fdf(x, f, df);
    double dx = df != 0.0 ? f / df : 0.0;
    if (!std::isfinite(dx)) dx = 0.0;
    if (dx > maxStep) dx = maxStep;
    if (dx < -maxStep) dx = -maxStep;
    const double next = x - dx;
    if (std::fabs(next - x) <= kTol) return next;
    x = next;
    if (it + 1 >= QO_AS_TWOBODY_MAX_ITER) {
      // Never cleared again, so one unsettled time marks the whole table.
      stalled = true;
      return x;
    }
  }
}

// The radial case: the universal Kepler equation sqrt(mu) dt = r0 chi + sigma chi^2 c2 +
// c chi^3 c3 rises with chi (its slope is the distance), so a bracket and bisection keep
// Newton's method safe where the distance passes through zero. Gives q = chi^2 c2 and
// s = chi (1 - z c3), the forms shared with the conic cases.
void RadialStep(const Orbit& o, double dt, double& q, double& s, double& r, bool& stalled) {
  if (o.alpha > 0) {
    // the bouncing radial ellipse repeats every period
    const double period = kTwoPi / (o.sqmu * std::sqrt(o.alpha * o.alpha * o.alpha));
    // fmod keeps the sign of dt, so a time before the epoch is still searched on the negative
    // side.
    dt = std::fmod(dt, period);
  }
  const double target = o.sqmu * dt;
  auto F = [&](double chi, double& f, double& dist) {
    double c2, c3;
    const double z = o.alpha * chi * chi;
    Stumpff(z, c2, c3);
    f = o.r0 * chi + o.sigma * chi * chi * c2 + o.c * chi * chi * chi * c3 - target;
    // The distance is also the derivative of f by chi, which is why the Newton step below divides
    // by it.
    dist = chi * chi * c2 + o.sigma * chi * (1.0 - z * c3) + o.r0 * (1.0 - z * c2);
  };
  double lo = 0.0, hi = 0.0, f, d;
  double step = std::fabs(target) / o.r0 + 1.0;
  // At chi = 2 pi / sqrt(alpha) the left side of the equation equals sqrt(mu) times one period, so
  // the root for the reduced dt cannot lie beyond it.
  if (o.alpha > 0) step = std::min(step, kTwoPi / std::sqrt(o.alpha));
  // grow a bracket on the side of dt
  for (int i = 0; i < 200; ++i) {
    const double x = dt >= 0 ? step : -step;
    F(x, f, d);
    if ((dt >= 0 && f >= 0) || (dt < 0 && f <= 0)) {
      (dt >= 0 ? hi : lo) = x;
      break;
    }
    (dt >= 0 ? lo : hi) = x;
    // The end that fell short has become the near side of the bracket, so doubling also moves that
    // side towards the root.
    step *= 2.0;
  }
  double chi = 0.5 * (lo + hi);
  int32_t it = 0;
  for (; it < QO_AS_TWOBODY_MAX_ITER; ++it) {
    F(chi, f, d);
    if (f > 0)
      hi = chi;
    else
      lo = chi;
    // At the centre the slope is zero and the interval is halved instead. The test below also
    // halves it when the Newton step leaves the bracket or is not a number.
    double next = d > 0 ? chi - f / d : 0.5 * (lo + hi);
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    if (std::fabs(next - chi) <= 1e-14 * std::max(1.0, std::fabs(chi)) || hi - lo <= 0.0) {
      chi = next;
      break;
    }
    chi = next;
  }
  if (it == QO_AS_TWOBODY_MAX_ITER) stalled = true;
  double c2, c3;
  const double z = o.alpha * chi * chi;
  Stumpff(z, c2, c3);
  q = chi * chi * c2;
  s = chi * (1.0 - z * c3);
  r = o.c * q + o.sigma * s + o.r0;
}

}  // namespace

void QoAsTwoBodyEphem(const double* R, const double* V, double t0, const double* times,
                      int32_t count, double mu, double** positions, double** velocities,
                      double** accelerations, QoWord progress, QoErr& err) {
  err = 0;
  if (!R || !V || !times || count < 1) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  if (!positions && !velocities && !accelerations) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return;
  }
  Orbit o;
  o.r0 = std::sqrt(Dot(R, R));
  if (o.r0 < 1e-8) {
    err = QO_AS_ERR_SHORT_POS;
    Post(err, __LINE__);
    return;
  }
  // Asked before the buffers exist, so a cancel here has nothing to release.
  if (QoAsPropProgress(0, progress)) {
    err = QO_AS_ERR_NULL_OUT;
    return;
  }
  const size_t n = static_cast<size_t>(count);
  QoErr ae = 0;
  double* pos = static_cast<double*>(QoMMemAllocNoZero(3 * n, sizeof(double), ae));
  // Tried only if the first allocation succeeded; release frees whichever buffer was obtained.
  double* vel = ae ? nullptr : static_cast<double*>(QoMMemAllocNoZero(3 * n, sizeof(double), ae));
  auto release = [&] {
    QoErr fe;
    if (pos) QoMMemFree(pos, fe);
    if (vel) QoMMemFree(vel, fe);
    pos = vel = nullptr;
  };
  if (ae) {
    release();
    err = ae;
    return;
  }
  o.sqmu = std::sqrt(mu);
  o.sigma = Dot(R, V) / o.sqmu;
  o.alpha = 2.0 / o.r0 - Dot(V, V) / mu;
  o.c = 1.0 - o.r0 * o.alpha;
  o.p = (2.0 - o.r0 * o.alpha) * o.r0 - o.sigma * o.sigma;
  o.e = std::sqrt(o.c * o.c + o.alpha * o.sigma * o.sigma);
  enum { kEllipse, kHyperbola, kParabola, kRadial } kind;
  // Both tests are needed, because a radial orbit has e = 1 too, whatever its alpha.
  const bool nearParabola = std::fabs(o.e - 1.0) < 1e-8 && std::fabs(o.alpha) < 1e-8;
  // With e near 1, a p below 0.1 in the caller's length unit means almost no angular momentum. A
  // body at rest at r0 has alpha = 2 / r0, c = -1, p = 0 and e = 1, and so is radial.
  if (std::fabs(o.e - 1.0) >= 1e-8 || std::fabs(o.p) >= 0.1)
    kind = nearParabola ? kParabola : o.alpha > 0 ? kEllipse : kHyperbola;
  else
    kind = kRadial;

  // Infinite when alpha is zero, but the parabolic and radial forms do not use it.
  const double a = 1.0 / o.alpha;
  bool stalled = false;
  double x = 0.0;  // the hyperbolic and parabolic cases carry it from time to time
  // First guess from Kepler's equation linearised about zero, where its slope is c - 1 = -r0
  // alpha, positive on a hyperbola. Later times start from the previous solution.
  if (kind == kHyperbola)
    x = (std::sqrt(mu / (-a * -a * -a)) * (times[0] - t0) / 2.0) / (o.c - 1.0);
  if (kind == kParabola) x = (times[0] - t0) * o.sqmu / o.r0;
  for (int32_t i = 0; i < count; ++i) {
    const double dt = times[i] - t0;
    double q, s, r, sigma = o.sigma;
    switch (kind) {
      case kEllipse: {
        const double nm = std::sqrt(mu / (a * a * a));
        const double dM = std::fmod(nm * dt, kTwoPi);
        const double sa = o.sigma * std::sqrt(o.alpha);
        // Kepler's equation in v, half the change of eccentric anomaly. The slope df equals r / a,
        // which stays positive for e below 1.
        auto N = [&](double v, double& f, double& df) {
          f = v - o.c * std::sin(v) * std::cos(v) + sa * std::sin(v) * std::sin(v) - dM / 2.0;
          df = 1.0 - o.c * std::cos(2 * v) + sa * std::sin(2 * v);
        };
        double xe = dM / 2.0, f0, df0;
        N(xe, f0, df0);
        xe -= f0 / df0;
        // the root lies within 2e of dM: a first step beyond that restarts at the bound
        if (std::fabs(2 * xe - dM) > 2 * o.e) xe = 2 * xe <= dM ? dM / 2.0 - o.e : dM / 2.0 + o.e;
        xe = Newton(xe, 1.0, stalled, N);
        const double dE = 2.0 * xe;
        q = (1.0 - std::cos(dE)) * a;
        s = std::sin(dE) * std::sqrt(a);
        r = o.c * q + o.sigma * s + o.r0;
        break;
      }
      case kHyperbola: {
        const double nm = std::sqrt(mu / (-a * -a * -a));
        const double sa = o.sigma * std::sqrt(-o.alpha);
        // The same half-anomaly form with hyperbolic functions. Their exponential growth makes a
        // long step costly, so a step is held to 2.
        x = Newton(x, 2.0, stalled, [&](double v, double& f, double& df) {
          const double sh = std::sinh(v), ch = std::cosh(v);
          f = (o.c * ch + sa * sh) * sh - v - nm * dt / 2.0;
          df = o.c * (1.0 + 2.0 * sh * sh) + 2.0 * sa * sh * ch - 1.0;
        });
        const double dF = 2.0 * x;
        q = (1.0 - std::cosh(dF)) * a;
        s = std::sinh(dF) * std::sqrt(-a);
        r = o.c * q + o.sigma * s + o.r0;
        break;
      }
      case kParabola: {
        // the universal variable with alpha = 0: sigma' is sigma itself
        x = Newton(x, 1e300, stalled, [&](double v, double& f, double& df) {
          f = o.r0 * v + sigma * v * v / 2.0 + v * v * v / 6.0 - dt * o.sqmu;
          df = o.r0 + sigma * v + v * v / 2.0;
        });
        q = x * x / 2.0;
        s = x;
        r = sigma * x + o.r0 + q;
        break;
      }
      case kRadial:
      default:
        RadialStep(o, dt, q, s, r, stalled);
        break;
    }
    // At dt = 0, q and s vanish and r = r0, so f = 1, g = 0, fdot = 0 and gdot = 1 give back the
    // initial state.
    const double f = 1.0 - q / o.r0;
    const double g = (s * o.r0 + sigma * q) / o.sqmu;
    // At the centre the speed has no finite value; these fallbacks fill the row with the initial
    // velocity.
    const double fdot = r != 0.0 ? -(o.sqmu * s / r) / o.r0 : 0.0;
    const double gdot = r != 0.0 ? 1.0 - q / r : 1.0;
    for (int k = 0; k < 3; ++k) {
      pos[3 * i + k] = f * R[k] + g * V[k];
      vel[3 * i + k] = fdot * R[k] + gdot * V[k];
    }
    // The loop reports up to 80 percent. The product is taken in 64 bits, since 80 i would
    // overflow 32 bits past about 26.8 million rows.
    if (QoAsPropProgress(static_cast<double>(80 * static_cast<int64_t>(i) / count), progress)) {
      release();
      err = QO_AS_ERR_NULL_OUT;
      return;
    }
  }
  // Done before the other tables are handed over, so a failed allocation here can still release
  // both buffers and return nothing.
  if (accelerations) {
    double* acc = static_cast<double*>(QoMMemAllocNoZero(3 * n, sizeof(double), ae));
    if (ae) {
      release();
      err = ae;
      return;
    }
    for (size_t i = 0; i < n; ++i) {
      const double* ri = pos + 3 * i;
      const double rr = std::sqrt(Dot(ri, ri));
      const double k = -mu / (rr * rr * rr);
      for (int c = 0; c < 3; ++c) acc[3 * i + c] = k * ri[c];
    }
    *accelerations = acc;
  }
  // From here the caller owns the buffers it asked for, and the one it did not ask for is freed.
  QoErr fe;
  if (positions)
    *positions = pos;
  else
    QoMMemFree(pos, fe);
  if (velocities)
    *velocities = vel;
  else
    QoMMemFree(vel, fe);
  // The tables are already delivered, so the caller gets them together with this error and must
  // free them as after a success.
  if (stalled) {
    err = QO_AS_ERR_NO_CONVERGE;
    Post(err, __LINE__);
  }
}

void QoAsTwoBodyProp(const double* R, const double* V, double t0, const double* times,
                     int32_t count, double mu, double** positions, double** velocities,
                     double** accelerations, QoErr& err) {
  QoAsTwoBodyEphem(R, V, t0, times, count, mu, positions, velocities, accelerations, -1, err);
}

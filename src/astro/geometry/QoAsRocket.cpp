/*
 * Computes positions and velocities of a launch vehicle climbing along a quarter ellipse between
 * two points. QoAsRocketTrajectory turns the points into radii and unit vectors, has
 * QoAsRocketTable fill a sample table, and interpolates that table at the requested times. The
 * table function first fixes the ellipse, then its length, then a speed law that covers this
 * length in the given duration, and last steps the polar angle through time; each stage needs the
 * results of the one before, shared through QoTAsRocketCurve.
 */
#include "astro/geometry/QoAsRocket.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsDefaultBody.h"
#include "astro/geometry/QoAsPosVel.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"

namespace {

constexpr char kSource[] = "QoAsRocket";
constexpr double kPi = 3.141592653589793;
constexpr double kTiny = 1e-15;
// Div multiplies by this when the divisor is too small, so the result keeps the sign of n, and 0
// over 0 gives 0.
constexpr double kHuge = 999999999999999.9;
// Floor of both speeds, so that the law's zero speed at t = 0 still gives the sample a direction
// and forward motion.
constexpr double kMinSpeed = 1e-6;

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
}

// n / d, with a divisor at most 1e-15 in size not divided by.
double Div(double n, double d) { return std::fabs(d) <= kTiny ? n * kHuge : n / d; }

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Norm(const double* a) { return std::sqrt(Dot(a, a)); }
void Cross(const double* a, const double* b, double* o) {
  o[0] = a[1] * b[2] - a[2] * b[1];
  o[1] = a[2] * b[0] - a[0] * b[2];
  o[2] = a[0] * b[1] - a[1] * b[0];
}

// The integrand ignores the running integral, so each Runge-Kutta step amounts to Simpson's rule.
double ArcRateFn(double theta, double, const void* rec) {
  return QoAsEllArcRate(theta, static_cast<const QoTAsRocketCurve*>(rec));
}
double AngleRateFn(double t, double theta, const void* rec) {
  return QoAsRocketAngleRate(t, theta, static_cast<const QoTAsRocketCurve*>(rec));
}

// Speed along the path at an elapsed time (what moves the sample along the curve).
double PathSpeed(double t, const QoTAsRocketCurve* c) { return QoAsRocketSpeed(t, c->A, c->B); }
// Speed given to the samples' velocities.
double SampleSpeed(double t, const QoTAsRocketCurve* c) {
  // Under the fallback law the samples move at 2 L t / D^2, ending at 2 L / D, while their
  // velocities are scaled to end at finalSpeed.
  if (!c->linear) return PathSpeed(t, c);
  return std::max(Div(c->finalSpeed * t, c->duration), kMinSpeed);
}

}  // namespace

double QoAsEllFocalDist(double a, double b) {
  const double d = a * a - b * b;
  return d < 0.0 ? 0.0 : std::sqrt(d);
}
double QoAsEllEccentricity(double a, double b) { return Div(QoAsEllFocalDist(a, b), a); }
double QoAsEllSemiLatus(double a, double b) { return Div(b * b, a); }
// Radius from a focus; theta = 0 is the near end of the major axis, where it equals a - c.
double QoAsEllPolarRadius(double theta, const QoTAsRocketCurve* c) {
  return Div(c->p, 1.0 + c->e * std::cos(theta));
}
double QoAsEllPolarRadiusRate(double r, double theta, const QoTAsRocketCurve* c) {
  return Div(c->e * std::sin(theta) * r * r, c->p);
}
double QoAsEllArcRate(double theta, const QoTAsRocketCurve* c) {
  const double r = QoAsEllPolarRadius(theta, c);
  const double dr = QoAsEllPolarRadiusRate(r, theta, c);
  return std::sqrt(r * r + dr * dr);
}
double QoAsEllInvArcRate(double theta, const QoTAsRocketCurve* c) {
  const double s = QoAsEllArcRate(theta, c);
  return std::fabs(s) <= kTiny ? kHuge : 1.0 / s;
}
// Angle at which the ellipse meets its minor axis. For a = 5, b = 3, c = 4 the cosine is -0.8 and
// the radius 1.8 / (1 - 0.64) = 5, which is a.
double QoAsRocketEndAngle(const QoTAsRocketCurve* c) { return kPi - std::atan2(c->b, c->c); }
// With flag 1 the major axis lies along the ground and theta grows from 0; otherwise it stands
// upright and theta falls to 0. For a = 5, b = 3 and flag 1, downrange goes from 0 to 1 + 4 = 5
// while height goes from 0 to 3.
double QoAsRocketDownrange(double theta, const QoTAsRocketCurve* c) {
  const double r = QoAsEllPolarRadius(theta, c);
  const double x = c->flag ? (c->a - c->c) - r * std::cos(theta) : c->b - r * std::sin(theta);
  return x > 0.0 ? x : 0.0;
}
double QoAsRocketHeight(double theta, const QoTAsRocketCurve* c) {
  const double r = QoAsEllPolarRadius(theta, c);
  const double y = c->flag ? r * std::sin(theta) : r * std::cos(theta) + c->c;
  return y > 0.0 ? y : 0.0;
}
// A and B solve two conditions: speed v at time D, and distance L covered by then. L = 1000, D =
// 10, v = 150 give A = 30 and B = -3, so the speed at the end is 300 - 150 = 150.
double QoAsRocketSpeedCoefA(double L, double D, double v) {
  D = std::max(D, kTiny);
  return (6.0 * L - 2.0 * D * v) / (D * D);
}
double QoAsRocketSpeedCoefB(double L, double D, double v) {
  D = std::max(D, kTiny);
  double B = (3.0 * v - 6.0 * L / D) * 2.0 / (D * D);
  // QoAsRocketTable divides by B, so it must not be zero.
  if (std::fabs(B) < kTiny) B = B < 0.0 ? -kTiny : kTiny;
  return B;
}
double QoAsRocketSpeed(double t, double A, double B) {
  return std::max((B * t / 2.0 + A) * t, kMinSpeed);
}
// Path speed divided by arc length per radian; the sign makes theta fall when flag is 0.
double QoAsRocketAngleRate(double t, double theta, const QoTAsRocketCurve* c) {
  const double s = c->flag ? 1.0 : -1.0;
  return s * PathSpeed(t, c) * QoAsEllInvArcRate(theta, c);
}
double QoAsRocketCentralAngle(double x, double R) { return Div(x, R); }
// Turns u1 towards q by the angle x / R and scales to the radius. q has to be a unit vector
// perpendicular to u1 for the radius to come out right.
void QoAsRocketPlaneToCart(double x, double y, double R, double h1, const double* u1,
                           const double* q, double* position) {
  const double ang = QoAsRocketCentralAngle(x, R);
  const double ca = std::cos(ang), sa = std::sin(ang), r = R + h1 + y;
  for (int i = 0; i < 3; ++i) position[i] = (u1[i] * ca + q[i] * sa) * r;
}

// Returns only the increment; the caller adds it to y.
double QoUtRk4Step(double x, double y, double h, const void* record, QoTUtRk4Fn f) {
  const double k1 = f(x, y, record);
  const double k2 = f(x + h / 2.0, y + h * k1 / 2.0, record);
  const double k3 = f(x + h / 2.0, y + h * k2 / 2.0, record);
  const double k4 = f(x + h, y + h * k3, record);
  return h / 6.0 * (k1 + 2.0 * k2 + 2.0 * k3 + k4);
}

double QoUtRk4Integrate(QoTUtRk4Fn f, double lo, double hi, int32_t n, const void* record) {
  if (n <= 0) return 0.0;
  const double h = (hi - lo) / n;
  double y = 0.0;
  for (int32_t k = 0; k < n; ++k) y += QoUtRk4Step(lo + k * h, y, h, record, f);
  return y;
}

void QoAsRocketTable(QoTAsRocketAscent* r) {
  const double* u1 = r->u1;
  const double* u2 = r->u2;
  double w[3], q[3] = {1.0, 0.0, 0.0};
  Cross(u1, u2, w);
  const double wn = Norm(w);
  // Points on nearly the same radius define no plane, so a fixed axis serves as the downrange
  // direction.
  if (wn >= 1e-7) {
    const double wu[3] = {w[0] / wn, w[1] / wn, w[2] / wn};
    Cross(wu, u1, q);
  } else if (u1[0] > 0.707) {
    q[0] = 0.0, q[2] = 1.0;
  }
  const double R = r->R;
  // Rounding can push the dot product past 1, where acos gives NaN. The lower bounds keep both
  // axes of the ellipse positive, also when burnout is not above launch.
  const double S = std::max(R * std::acos(std::clamp(Dot(u1, u2), -1.0, 1.0)), 1e-10);
  const double H = std::max(r->h2 - r->h1, 1e-10);
  QoTAsRocketCurve& c = r->curve;
  c = QoTAsRocketCurve{};
  c.flag = S >= H ? 1 : 0;
  c.a = std::max(S, H);
  c.b = std::min(S, H);
  c.c = QoAsEllFocalDist(c.a, c.b);
  c.e = QoAsEllEccentricity(c.a, c.b);
  c.p = QoAsEllSemiLatus(c.a, c.b);
  const double thetaEnd = QoAsRocketEndAngle(&c);
  // one step per 10 km, and never too few for a short ascent to have a length
  const auto n = std::max(static_cast<int32_t>(std::sqrt(c.a * c.a + c.b * c.b) * 0.0001),
                          QO_AS_ROCKET_MIN_STEPS);
  // A chord of 1000 km gets 100 steps; one of 500 km would get 50 and is raised to 64.
  c.length = std::fabs(QoUtRk4Integrate(ArcRateFn, 0.0, thetaEnd, n, &c));
  const double D = std::max(r->D, kTiny);
  c.duration = D;
  c.finalSpeed = r->finalSpeed;
  c.A = QoAsRocketSpeedCoefA(c.length, D, c.finalSpeed);
  c.B = QoAsRocketSpeedCoefB(c.length, D, c.finalSpeed);
  // Time at which the speed law returns to zero. Within the ascent this would mean flying
  // backwards: L = 1000, D = 10, v = 400 give A = -20, B = 12 and a zero at 3.33, so constant
  // acceleration with A = 20 takes over.
  const double stopAt = -2.0 * c.A / c.B;
  if (stopAt >= 0.0 && stopAt <= D) {
    c.A = 2.0 * c.length / (D * D);
    c.B = 0.0;
    c.linear = 1;
  }
  const int32_t N = QO_AS_ROCKET_SAMPLES;
  r->count = N;
  // The factor times 599 is 1, so the last of the 600 samples falls on the end of the ascent.
  const double step = D * 0.001669449081803005;
  double theta = c.flag ? 0.0 : thetaEnd;
  for (int32_t k = 0; k < N; ++k) {
    const double tau = k * step;
    // theta accumulates from sample to sample, so the samples must be computed in order.
    if (k > 0) theta += QoUtRk4Step((k - 1) * step, theta, step, &c, AngleRateFn);
    r->times[k] = r->T0 + tau;
    double* pos = r->positions + 3 * k;
    QoAsRocketPlaneToCart(QoAsRocketDownrange(theta, &c), QoAsRocketHeight(theta, &c), R, r->h1, u1,
                          q, pos);
    double* vel = r->velocities + 3 * k;
    const double v = SampleSpeed(tau, &c);
    double dir[3];
    // The first sample has no chord behind it and points radially outward; once the second is
    // known, its velocity is replaced by half of that one.
    if (k == 0) {
      std::memcpy(dir, pos, sizeof dir);
    } else {
      for (int i = 0; i < 3; ++i) dir[i] = pos[i] - pos[i - 3];
      // a chord of no length keeps the direction of the sample before
      if (Norm(dir) == 0.0) std::memcpy(dir, vel - 3, sizeof dir);
    }
    const double dn = Norm(dir);
    for (int i = 0; i < 3; ++i) vel[i] = dn > 0.0 ? v * dir[i] / dn : 0.0;
    if (k == 1)
      for (int i = 0; i < 3; ++i) r->velocities[i] = vel[i] / 2.0;
  }
}

void QoAsRocketTrajectory(QoTAsCentBody* cb, const double* times, const int32_t* count,
                          const double* launch, const double* burnout, const double* finalSpeed,
                          double** positions, double** velocities, QoErr& err) {
  err = 0;
  if (!cb || !times || !count || *count < 1 || !launch || !burnout || !finalSpeed) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  if (!positions || !velocities) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return;
  }
  const int32_t n = *count;
  // The sample arrays make this struct large, so it lives on the heap, and the early returns
  // release it.
  auto asc = std::make_unique<QoTAsRocketAscent>();
  asc->T0 = times[0];
  asc->D = times[n - 1] - times[0];
  asc->cb = cb;
  QoErr e = 0;
  asc->R = QoAsCbGetRefDistance(cb, e);
  double p1[3], p2[3];
  QoAsLLAToCartDefault(launch, nullptr, p1, nullptr, e);
  if (!e) QoAsLLAToCartDefault(burnout, nullptr, p2, nullptr, e);
  if (e) {
    err = e;
    return;
  }
  const double r1 = Norm(p1), r2 = Norm(p2);
  // Measured from R, so R + h1 gives back the launch point's own radius.
  asc->h1 = r1 - asc->R;
  asc->h2 = r2 - asc->R;
  for (int i = 0; i < 3; ++i) {
    asc->u1[i] = r1 > 0 ? p1[i] / r1 : 0.0;
    asc->u2[i] = r2 > 0 ? p2[i] / r2 : 0.0;
  }
  asc->finalSpeed = *finalSpeed;
  QoAsRocketTable(asc.get());
  auto* P =
      static_cast<double*>(QoMMemAllocNoZero(3 * static_cast<size_t>(n), sizeof(double), err));
  auto* V = err ? nullptr
                : static_cast<double*>(
                      QoMMemAllocNoZero(3 * static_cast<size_t>(n), sizeof(double), err));
  // The outputs are assigned only after both allocations succeed, so a failure leaves the caller's
  // pointers as they were.
  if (err) {
    QoErr fe;
    if (P) QoMMemFree(P, fe);
    return;
  }
  int32_t idx = 0;
  for (int32_t k = 0; k < n; ++k) {
    // the end rules of the interpolation answer times outside the ascent; not an error here
    QoErr ie = 0;
    // Each call starts from the index of the last, which suits ascending times.
    idx = QoAsPosVelInterp(times[k], asc->times, asc->positions, asc->velocities, asc->count, idx,
                           7, P + 3 * k, V + 3 * k, ie);
  }
  *positions = P;
  *velocities = V;
}

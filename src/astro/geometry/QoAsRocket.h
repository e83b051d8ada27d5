// The simple ascent of a launch vehicle: from a launch point, starting vertically at rest,
// to a burnout point reached flying horizontally at a given speed, along a quarter ellipse
// in the vertical plane through the two points. A table of samples of the ascent is built
// once and interpolated at the requested times.
#pragma once
#include "core/QoTypes.h"

struct QoTAsCentBody;

inline constexpr int32_t QO_AS_ROCKET_SAMPLES = 600;

// The curve of an ascent and the speed law along it.
struct QoTAsRocketCurve {
  int32_t flag;  // 1 when the ground range is at least the height gain
  double a, b, c, e, p;
  double length;    // L, along the curve
  double duration;  // D
  double finalSpeed;
  double A, B;     // speed law v(t) = A t + B t^2 / 2
  int32_t linear;  // 1: the fallback law (constant acceleration along the path)
};

struct QoTAsRocketAscent {
  double T0;
  double D;
  double R;
  QoTAsCentBody* cb;
  double h1, h2;  // radial heights above R of the launch and burnout positions
  double finalSpeed;
  int32_t count;  // samples, 600
  double u1[3], u2[3];
  double times[QO_AS_ROCKET_SAMPLES];
  double positions[3 * QO_AS_ROCKET_SAMPLES];
  double velocities[3 * QO_AS_ROCKET_SAMPLES];
  QoTAsRocketCurve curve;  // as the table was built
};

// Body-fixed positions and velocities at the count requested times (ascending; the first
// is the launch, the last the burnout) into two new arrays (the caller's, QoMMemFree).
// Points are planetodetic {lat (rad), lon (rad), alt}. 1000 for a missing body, times,
// point or speed or a count below 1; 1001 for a missing output.
void QoAsRocketTrajectory(QoTAsCentBody* cb, const double* times, const int32_t* count,
                          const double* launch, const double* burnout, const double* finalSpeed,
                          double** positions, double** velocities, QoErr& err);
// Fills the sample table of an ascent whose T0, D, R, heights, speed and unit vectors are set.
void QoAsRocketTable(QoTAsRocketAscent* ascent);

// Curve functions.
double QoAsEllFocalDist(double a, double b);
double QoAsEllEccentricity(double a, double b);
double QoAsEllSemiLatus(double a, double b);
double QoAsEllPolarRadius(double theta, const QoTAsRocketCurve* c);
double QoAsEllPolarRadiusRate(double r, double theta, const QoTAsRocketCurve* c);
double QoAsEllArcRate(double theta, const QoTAsRocketCurve* c);
double QoAsEllInvArcRate(double theta, const QoTAsRocketCurve* c);
double QoAsRocketEndAngle(const QoTAsRocketCurve* c);
double QoAsRocketDownrange(double theta, const QoTAsRocketCurve* c);
double QoAsRocketHeight(double theta, const QoTAsRocketCurve* c);
double QoAsRocketSpeedCoefA(double L, double D, double v);
double QoAsRocketSpeedCoefB(double L, double D, double v);
double QoAsRocketSpeed(double t, double A, double B);
double QoAsRocketAngleRate(double t, double theta, const QoTAsRocketCurve* c);
double QoAsRocketCentralAngle(double x, double R);
void QoAsRocketPlaneToCart(double x, double y, double R, double h1, const double* u1,
                           const double* q, double* position);

// Classical fourth-order Runge-Kutta for y' = f(x, y): one increment of step h, and the
// integral from lo to hi in n equal steps from y = 0 (0 when n <= 0).
using QoTUtRk4Fn = double (*)(double x, double y, const void* record);
double QoUtRk4Step(double x, double y, double h, const void* record, QoTUtRk4Fn f);
double QoUtRk4Integrate(QoTUtRk4Fn f, double lo, double hi, int32_t n, const void* record);

// Path integrals of ascents shorter than the step length still get this many steps.
inline constexpr int32_t QO_AS_ROCKET_MIN_STEPS = 64;

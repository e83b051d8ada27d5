// Numerical tools of the long-term predictor: the variable-order Adams integrator
// (Shampine and Gordon), a reverse-communication zero finder, Gauss-Legendre quadrature,
// Kepler's equation and anomaly conversions, rounding and factorials. The integrator's
// no-rounding switch and the zero finder's search are module-level: one run at a time.
#pragma once
#include <cstdint>

// Rate function: context, t, state, derivatives out; 0 or an error code that stops the
// integration and is passed upwards.
using QoTTolvikRateFn = int32_t (*)(void* context, double t, const double* y, double* yp);

// Work areas: 100 + 21 neqn doubles and 5 integers, held unchanged across a run.
constexpr int32_t QoAsTolvikWorkSize(int32_t neqn) { return 100 + 21 * neqn; }

// Clamps y[2] (the inclination) away from 0 and pi, then advances y from t to tout.
// flag: 1 on the first call (negative: stop exactly at tout); out 2 success, 3 tolerances
// raised, 4 step limit (300 steps), 5 stiff, 6 invalid input. Returns 0 or f's error code.
int32_t QoAsTolvikIntegrate(QoTTolvikRateFn f, void* context, int32_t neqn, double* y, double* t,
                            double tout, double* relerr, double* abserr, int32_t* flag,
                            double* work, int32_t* iwork);

// The driver without the inclination clamp (the switches as Integrate keeps them in work).
int32_t QoAsTolvikOde(QoTTolvikRateFn f, void* context, int32_t neqn, double* y, double* t,
                      double tout, double* relerr, double* abserr, int32_t* flag, double* work,
                      int32_t* iwork);

// Interpolates the solution held in the difference table at xout.
void QoAsTolvikOdeInterp(double x, const double* y, double xout, double* yout, double* ypout,
                         int32_t neqn, int32_t kold, const double* phi, const double* psi);

// Reverse communication: start with status >= 0 and a bracket [b, c]; while the status
// is negative evaluate f at x and call again with it. End statuses: 1 converged, 2 exact
// zero, 3 converged but |f(b)| grew (a pole?), 4 no sign change, 5 500 evaluations. b
// holds the best estimate.
int32_t QoAsTolvikZero(double* x, double fx, double* b, double* c, double relerr, double abserr,
                       int32_t* status);

// Composite 8-point Gauss-Legendre quadrature of nv integrands at once.
using QoTTolvikIntegrandFn = int32_t (*)(void* context, double x, double* values);
int32_t QoAsTolvikGaussLegendre(double lower, double upper, int32_t count, int32_t nv,
                                QoTTolvikIntegrandFn integrand, void* context, double* results);

// M brought into [-pi, pi] (written back); E, sin E, cos E. -1 after 10 passes.
int32_t QoAsTolvikKepler(double* M, double e, double* E, double* sinE, double* cosE);

// codes: 1 M to E, 2 M to nu, 3 E to M, 4 E to nu, 5 nu to M, 6 nu to E. -1 when e >= 1 or
// Kepler's equation did not converge.
int32_t QoAsTolvikConvAnomaly(int32_t code, double angle, double e, double* result);

double QoAsTolvikAngle2Pi(double x);
// Nearest integer, halves away from zero.
int32_t QoAsTolvikRound(const double* x);
// |a| with the sign of b.
int32_t QoAsTolvikISign(int32_t a, int32_t b);
// 0! .. n! (n + 1 doubles, QoMMemAllocNoZero; the caller frees it); null when out of memory.
double* QoAsTolvikFactTable(int32_t n);
// (k + 1)(k + 2) ... n, leaving k = n; requires k < n.
double QoAsTolvikFactRatio(int32_t n, int32_t* k);

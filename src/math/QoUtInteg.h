// Fixed 10-point Gauss-Legendre quadrature and the adaptive Runge-Kutta-Fehlberg
// 7(8) integrator of first-order systems.
#pragma once
#include "core/QoTypes.h"
#include "math/QoUtScalar.h"

// Writes the derivatives of the n-component state y at t into dydt.
using QoTUtDerivFn = int32_t (*)(double t, const double* y, void* userData, double* dydt);
// Receives output points; non-zero stops the integration.
using QoTUtIntegOutFn = int32_t (*)(double t, const double* y, void* userData);

constexpr int QO_RKF78_WORK_ARRAYS = 15;
// Attempted steps allowed in one integration before it gives up (error 20).
constexpr int64_t QO_RKF78_MAX_STEPS = 5000000;

double QoUtIntegGaussLegendre(QoTUtScalarFn f, double a, double b, void* userData, QoErr& err);

// Integrates from t0 to t1 without output, then from t1 to t2 with output at
// every accepted step (h = 0) or on the grid t1 + k h. The times and states
// arrays (n doubles per point) are allocated here and released by the caller
// with QoMMemFree. Returns the number of points stored. A step that cannot
// advance (non-finite derivatives, a step too small for the time's precision
// or the step budget spent) stops the integration with error 20, keeping the
// points stored so far.
int32_t QoUtIntegRKF78(double t0, const double* y0, int32_t n, QoTUtDerivFn f, void* userData,
                       QoTUtIntegOutFn callback, int32_t k, double tol, double t1, double t2,
                       double h, double** times, double** states, QoErr& err);

// One attempted step; t and y advance only when it is accepted, h becomes the
// next step. work holds 15 arrays of n doubles. A non-finite error estimate
// rejects the step and makes h NaN.
void QoUtIntegRKF78Step(double* t, double* y, double* h, int32_t n, QoTUtDerivFn f, void* userData,
                        double tol, double* const* work);

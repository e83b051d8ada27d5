// Unconstrained steepest-descent minimiser with a central-difference gradient
// and a bracketing line search refined by parabolas. The line search keeps
// its trial point in module-wide storage: not re-entrant.
#pragma once
#include "core/QoTypes.h"

using QoTUtObjectiveFn = double (*)(const double* x, void* userData);
// Writes the gradient at x (value fx) into g; answers the objective
// evaluations it made, negative on failure.
using QoTUtGradientFn = int32_t (*)(QoTUtObjectiveFn f, double* x, void* userData, double fx,
                                    int32_t n, double* g);

// Tabulated function of one variable (usable as an objective).
struct QoTUtTableFunction {
  double xmin, xmax, scale;
  const double* abscissae;
  const double* values;
  int32_t count;
  int32_t order;  // Lagrange interpolation order
};

// Answers the total objective evaluations, -1 on failure. A null gradient
// function means QoUtMinimiseGradient.
int32_t QoUtMinimise(QoTUtObjectiveFn f, QoTUtGradientFn grad, double* x, void* userData, int32_t n,
                     double gradTol, double lineTol, int32_t evaluateOnly, int32_t maxIterations,
                     double* finalValue, int32_t* iterations);
int32_t QoUtMinimiseDescend(QoTUtObjectiveFn f, QoTUtGradientFn grad, double* x, void* userData,
                            int32_t n, double gradTol, double lineTol, double fx,
                            int32_t maxIterations, double* finalValue, int32_t* iterations);
// Minimises F(t) = f(x + t d) for t > 0. Answers the evaluations, -1 when
// the step shrinks below 1e-12 with F still above F(0), -2 when it grows to
// 1e12 with F still falling.
int32_t QoUtMinimiseLineSearch(const double* x, void* userData, int32_t n, const double* d,
                               double fx, QoTUtObjectiveFn f, double tol, double* step,
                               double* newPoint, double* newValue);
int32_t QoUtMinimiseGradient(QoTUtObjectiveFn f, double* x, void* userData, double fx, int32_t n,
                             double* g);
// table is a QoTUtTableFunction; x points at the abscissa.
double QoUtTableFunctionValue(const double* x, void* table);

// Clears the module-wide line-search state (tests).
void QoUtMinimiseResetForTest();

// Extremum and threshold-crossing search over sampled functions of one
// variable. Samples are bracketed first, then refined through the caller's
// function or, without one, by Lagrange interpolation of the samples.
#pragma once
#include "core/QoTypes.h"
#include "math/QoUtScalar.h"

enum : int32_t {
  QO_OPT_MINIMUM = 1,
  QO_OPT_MAXIMUM = 2,
};

// The best sample or refined extremum over all local searches. Always sets err.
void QoUtOptimizeFindExtremum(const double* x, const double* y, int32_t n, int32_t mode,
                              QoTUtScalarFn fn, void* userData, int32_t order, double* bestX,
                              double* bestY, QoErr& err);
// One local extremum from the start of the samples; with a threshold (minimum
// mode) also the window around it where the function is below the threshold.
// Returns the index from which the next search starts. Writes err only on failure.
int32_t QoUtOptimizeLocalSearch(const double* x, const double* y, int32_t n, int32_t mode,
                                QoTUtScalarFn fn, void* userData, int32_t order,
                                const double* threshold, double* belowStart, double* belowStop,
                                double* bestX, double* bestY, QoErr& err);
// Every crossing of the threshold between samples first..last, at most
// maxResults of them. Returns 1 when the search ran. Always sets err.
int32_t QoUtOptimizeFindCrossings(const double* x, const double* y, int32_t n, int32_t first,
                                  int32_t last, int32_t maxResults, QoTUtScalarFn fn,
                                  void* userData, int32_t order, const double* threshold,
                                  double xTol, double yTol, int32_t* count, double* crossings,
                                  int32_t* directions, QoErr& err);
// The crossing between samples i and i + 1. Writes err only on failure.
double QoUtOptimizeRefineCrossing(const double* x, const double* y, int32_t n, int32_t i,
                                  QoTUtScalarFn fn, void* userData, int32_t order,
                                  const double* threshold, double xTol, double yTol, QoErr& err);
// Successive parabolic refinement of the extremum at sample i; answers its
// value and writes its abscissa. Writes err only on failure.
double QoUtOptimizeRefineExtremum(const double* x, const double* y, int32_t n, int32_t i,
                                  int32_t mode, QoTUtScalarFn fn, void* userData, int32_t order,
                                  double tol, double* xOut, QoErr& err);
// Signed margin of v inside [c, d] on an axis of period b - a.
double QoUtWrapRangeMargin(double a, double b, double c, double d, double v);

// Extremum and threshold-crossing search over sampled functions of one
// variable. Samples are bracketed first, then refined through the caller's
// function or, without one, by Lagrange interpolation of the samples.
#pragma once
#include <cstddef>
#include <vector>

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
// The search QoUtOptimizeFindExtremum makes, over samples given a run at a time in order
// (a report's rows as they are made, the abscissae rising). The scan for local extrema runs as
// the samples come and keeps of each only its sample and the two beside it, so what is held
// grows with the local extrema, not with the samples; the caller's function refines them in
// Finish, after the last sample (required: the search without one interpolates over windows
// of the samples and stays whole). The same best point, to the bit, as
// QoUtOptimizeFindExtremum over all the samples at once.
class QoUtExtremumStream {
 public:
  QoUtExtremumStream(int32_t mode, QoTUtScalarFn fn, void* userData)
      : mode_(mode), fn_(fn), user_(userData) {}
  void Add(const double* x, const double* y, int32_t n);
  // The best point over every sample added; sets err (and posts) as the whole search does.
  void Finish(double* bestX, double* bestY, QoErr& err);
  // Bytes held: the samples of the scan under way and the local extrema found.
  size_t Bytes() const {
    return (x_.capacity() + y_.capacity()) * sizeof(double) + found_.capacity() * sizeof(Found);
  }

 private:
  // a local extremum: its sample (index 1) and the two beside it
  struct Found {
    double x[3], y[3];
    int64_t at;  // the extremum's index among all samples
  };
  void Scan();
  int32_t mode_;
  QoTUtScalarFn fn_;
  void* user_;
  std::vector<double> x_, y_;  // the samples from base_ on
  int64_t base_ = 0;           // the index of x_[0] among all samples
  int64_t total_ = 0;          // samples added
  double x0_ = 0, y0_ = 0;     // the first sample
  int64_t i_ = 0;              // how far the scan has come
  int32_t phase_ = 0;          // 0: over the side away from an extremum, 1: toward it
  std::vector<Found> found_;
};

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

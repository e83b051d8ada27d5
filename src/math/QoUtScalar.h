// Small scalar helpers: rounding, guarded square root, incomplete gamma and the
// error function, polynomials, point-to-segment distance, least-cost paths and
// table searches. No state, no allocation.
#pragma once
#include "core/QoTypes.h"
#include "math/QoUtMathErrors.h"

// Numerical callback of one variable: (abscissa, user data) -> value.
using QoTUtScalarFn = double (*)(double x, void* userData);

// value rounded to a multiple of 10^n, halves away from zero.
void QoUtRoundToPower10(double value, int32_t n, double* out, QoErr& err);
double QoUtSafeSqrt(double x, QoErr& err);
// out[i] = std::sqrt(x[i]) of n values, four or two at a time (out may be x): the same roots,
// where the compiler keeps the library's call of each for its error number.
void QoUtSqrts(const double* x, int32_t n, double* out);
// A function of loops the compiler widens, built on x86-64 for AVX2 and for the base set, the
// loader taking the one the processor runs: the same operations lane by lane (neither build
// contracts to fused multiply-adds), so both give the same bits.
#if defined(__x86_64__)
#define PYX_WIDE_LOOPS __attribute__((target_clones("avx2", "default")))
#else
#define PYX_WIDE_LOOPS
#endif
double QoUtGammaLn(double x);
double QoUtGammaP(double a, double x, QoErr& err);
double QoUtGammaQ(double a, double x, QoErr& err);
void QoUtGammaSeries(double* out, double a, double x, double* gln, QoErr& err);
void QoUtGammaContFrac(double* out, double a, double x, double* gln, QoErr& err);
double QoUtErfc(double x);
// P(X > x) for a standard normal X.
double QoUtNormalTailProb(double x);
// c[0] + c[1] x + ... + c[n] x^n; 0 for n < 0.
double QoUtPolyEval(double x, const double* c, int32_t n);
double QoUtPointSegmentDistSq(double px, double py, double x1, double y1, double x2, double y2);
// Least costs from start over an n x n cost matrix (HUGE_VAL: no link).
// dist and pred receive every node's least cost and predecessor; the target,
// when given, does not shorten the search (its answer is its least cost).
void QoUtShortestPath(const double* const* rows, int32_t n, int32_t start, const int32_t* target,
                      double* dist, int32_t* pred);
// Index i with t[i] <= x < t[i+1] in an ascending table, by bisection.
int32_t QoUtTableSearch(double x, const double* t, int32_t n, int32_t* outOfRange, QoErr& err);
// Interval index by a linear scan of an ascending or descending table.
int32_t QoUtTableScan(double x, const double* t, int32_t n, int32_t* outOfRange, QoErr& err);

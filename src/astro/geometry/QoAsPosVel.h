// Ephemeris interpolation: the state of a sampled table at any time.
//
// A table is caller-owned parallel arrays: count strictly increasing times, and rows of three
// doubles per sample for positions, velocities and accelerations. The caller keeps the index
// each interpolator answers and hands it back on the next call, so sequential lookups cost one
// or two comparisons.
//
// Two environment settings are read once (each interpolator on its own first call):
// POSVELINTERP, a positive integer, replaces every caller's order; POSVELEXTRAP, seconds,
// lets times outside the table be extrapolated at most that far beyond the end sample.
#pragma once
#include "astro/geometry/QoAsGeomErrors.h"
#include "core/QoTypes.h"

// Lagrange interpolation of order `order` over the samples around `time`, starting the
// search at `cachedIndex`; answers the sample index found (times[i] <= time < times[i+1]).
// Outside the table the end sample, with 1021 or 1022; with POSVELEXTRAP the extrapolated
// state, and 1021/1022 beside the state at the limit when the time lies beyond it.
// 1000 (posted) without times, without both tables, or for a count of 0.
int32_t QoAsPosVelInterp(double time, const double* times, const double* positions,
                         const double* velocities, int32_t count, int32_t cachedIndex,
                         int32_t order, double* posOut, double* velOut, QoErr& err);

// The samples QoAsPosVelInterp reads at `time`: the first and the order used (one less than
// their count), and whether it would answer something else than that window's polynomial at
// `time` (copy): a sample as it stands, an end sample, or the state at the extrapolation limit.
// Answers the sample index found, as QoAsPosVelInterp.
int32_t QoAsPosVelWindow(double time, const double* times, int32_t count, int32_t cachedIndex,
                         int32_t order, int32_t* first, int32_t* used, bool* copy);

// The same with accelerations. A velocity asked for without a velocity table is the
// derivative of the positions; an acceleration without an acceleration table the derivative
// of the velocities (or the second derivative of the positions).
int32_t QoAsPosVelAccInterp(double time, const double* times, const double* positions,
                            const double* velocities, const double* accelerations, int32_t count,
                            int32_t cachedIndex, int32_t order, double* posOut, double* velOut,
                            double* accOut, QoErr& err);

// The part of a table inside interval {start, stop}: the end points interpolated (or the
// end samples), the samples between them copied. Each array output is the address of a
// pointer (null: not wanted); a null pointer behind it gets a new array (QoMMemAlloc, the
// caller's from then on), a non-null one names the caller's array of `capacity` entries.
// *countOut receives the number of points; when it exceeds the capacity of a caller's
// array nothing is written and the status is 1001. 1001 as well when neither positions nor
// velocities are wanted; 1021/1022 (count 0) when the interval lies wholly after/before.
void QoAsPosVelExtract(const double* interval, const double* times, const double* positions,
                       const double* velocities, int32_t count, int32_t order, double** timesOut,
                       double** posOut, double** velOut, int32_t capacity, int32_t* countOut,
                       QoErr& err);

// Straight-line interpolation between the two samples around `time`; answers the one-based
// index of the bracket found, or -1 at and beyond the ends (1021/1022 beyond them) and when
// an input is missing (1000).
int32_t QoAsPosVelLinInterp(double time, const double* times, const double* positions,
                            const double* velocities, int32_t count, double* posOut, double* velOut,
                            QoErr& err);
// The straight line through one-based sample k and its neighbour: k-1 when time lies before
// times[0] (the address of sample k's time), else k+1.
void QoAsPosVelLinSegment(int32_t k, double time, const double* timesFromK,
                          const double* positionsFromK, const double* velocitiesFromK,
                          double* posOut, double* velOut, QoErr& err);
// The value carried by a sampled path at the place nearest to `point` (values projected
// along the segment next to the nearest sample).
double QoAsPosVelParamAtPoint(const double* point, const double* positions, const double* values,
                              int32_t count, QoErr& err);

// Forgets the environment settings read on the first call (tests).
void QoAsPosVelResetForTest();
// Reads the interpolators' settings from the environment now, as their first call would: a
// caller about to interpolate on worker threads reads them first, so that a refused setting
// is told from the main thread.
void QoAsPosVelReadSettings();

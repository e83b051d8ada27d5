// The angle at the middle object of a three-object strand between the directions to the
// first and the third object, with the two ranges: a series over an interval from three
// sampled ephemerides, and the value at one time.
#pragma once
#include <cstdint>
#include <vector>

#include "addons/chains/QoChErrors.h"
#include "core/QoTypes.h"
#include "time/QoUtInterval.h"

// The series: arrays owned by the caller (QoChAngleSeriesFree).
struct QoTChAngleSeries {
  int32_t count;
  double* times;
  double* range1;  // |P1 - P2|
  double* range2;  // |P3 - P2|
  double* angles;  // radians
};

// The three ephemerides at one time: counts, times, positions (3 doubles a sample).
struct QoTChAngleTables {
  int32_t count[3];
  const double* times[3];
  const double* positions[3];
};

// The series over the interval: its start, every sample time of the series with the most
// samples strictly inside, and its stop; the other series interpolated (Lagrange of order
// min(4, n - 1)). 1000 is posted for a table that does not cover the interval (the series is
// made all the same) and for missing tables or interval (nothing made).
void QoChAngleBetweenSeries(const QoTUtInterval* interval, const double* pos1, const double* times1,
                            int32_t n1, const double* pos2, const double* times2, int32_t n2,
                            const double* pos3, const double* times3, int32_t n3,
                            QoTChAngleSeries* out, QoErr& err);
// The angle at one time (order 4 interpolation; a single sample is used as it is).
double QoChAngleBetweenAt(double time, const QoTChAngleTables* tables, QoErr& err);
void QoChAngleSeriesFree(QoTChAngleSeries* series);
// The same series in buffers that the caller keeps from call to call (a provider sampling
// piece after piece): nothing is allocated once they are large enough.
struct QoTChAngleSeriesBuf {
  std::vector<int32_t> at;  // the base sample of each point, -1 for the ends
  std::vector<double> times, range1, range2, angles;
};
void QoChAngleBetweenSeriesInto(const QoTUtInterval* interval, const double* pos1,
                                const double* times1, int32_t n1, const double* pos2,
                                const double* times2, int32_t n2, const double* pos3,
                                const double* times3, int32_t n3, QoTChAngleSeriesBuf& out,
                                QoErr& err);
// The angle at P2 between P1 and P3, and the ranges; zero ranges give 0.
double QoChAngleOf(const double* p1, const double* p2, const double* p3, double* r1, double* r2);

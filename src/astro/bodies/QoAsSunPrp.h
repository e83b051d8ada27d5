// Fallback positions of the Sun and the Moon from the Earth, for when the
// planetary ephemeris file cannot answer, and positions from mean orbital
// elements that vary linearly in time. Errors are posted under "QoAsSunPrp".
#pragma once
#include "core/QoTypes.h"

// Pairs (value at the reference time, rate): a, e, i, node, longitude of
// periapsis, mean longitude. The rates use the unit of the times passed.
struct QoTAsMeanElements {
  double a, aRate;
  double e, eRate;
  double i, iRate;
  double node, nodeRate;
  double lonPeri, lonPeriRate;
  double meanLon, meanLonRate;
};

void QoAsSunPosFromEarth(double time, double* pos, QoErr& err);
// New array (QoMMemAlloc) of count positions.
double* QoAsSunPosFromEarthArray(const double* times, int32_t count, QoErr& err);
void QoAsMoonPosFromEarth(double time, double* pos, QoErr& err);
void QoAsMoonSeries(double utcJd, double* pos);
void QoAsEclipticToEquator1950(double utcJd, double* vec);
// The low-precision Sun of the UTC Julian date (m, true equator of date).
void QoAsSunLowPrecision(double utcJd, double* pos);
// The same at epoch seconds, turned into the J2000 axes the ephemeris file answers in: what
// stands in for the file when it cannot answer.
void QoAsSunLowPrecisionJ2000(double time, double* pos);
void QoAsMeanElementsPos(double time, double refTime, const QoTAsMeanElements* rec, double mu,
                         double* pos, double* vel, QoErr& err);

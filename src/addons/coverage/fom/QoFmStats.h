// Statistics of figure-of-merit values over the points of regions, and the inspection texts
// of a picked point or region.
#pragma once
#include "addons/coverage/fom/QoFom.h"

// mask: 1 minimum, 2 maximum, 4 mean, 8 standard deviation.
struct QoTFmStats {
  int32_t mask;
  int32_t count;
  double minimum;  // HUGE_VAL until a value is folded in
  double maximum;  // -HUGE_VAL likewise
  double mean;
  double stdDev;   // of the sample; 0 below two values
  double m2;       // the running sum of squared deviations
};

void QoFmStatsReset(QoTFmStats* s);
void QoFmRegionStats(double t, const QoTCvRegion* r, int32_t level, QoTFmValueFn fn, void* data, QoTFmStats* s,
                     QoErr& err);
void QoFmRegionListStats(double t, const QoTList* regions, int32_t level, QoTFmValueFn fn, void* data,
                         QoTFmStats* s, QoErr& err);
// PointSelectMessage and RegionSelectMessage of the FigureOfMerit class.
const QoTMethod* QoFmTextMethods(int32_t* count);

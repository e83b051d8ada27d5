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
  double stdDev;  // of the sample; 0 below two values
  double m2;      // the running sum of squared deviations
};

void QoFmStatsReset(QoTFmStats* s);
void QoFmRegionStats(double t, const QoTCvRegion* r, int32_t level, QoTFmValueFn fn, void* data,
                     QoTFmStats* s, QoErr& err);
void QoFmRegionListStats(double t, const QoTList* regions, int32_t level, QoTFmValueFn fn,
                         void* data, QoTFmStats* s, QoErr& err);
// One record per band of the band list (an interval list of latitudes, selector 0, or
// longitudes, selector 1, in radians), stored as a new QoTFmStats in the band's extra and freed
// with the list; static values of the active points, a point in no band counted nowhere.
void QoFmBandStats(const QoTList* regions, int32_t level, QoTFmValueFn fn, void* data, int32_t mask,
                   int32_t selector, QoTList* bands, QoErr& err);

// The value of a point as the reports collect it.
struct QoTFmPointValue {
  double value;
  QoTCvPoint* point;
};
// What QoFmCollectValue reads: the value function, its data and the list it appends to (a list
// made with QoFmLatLonCompare and QoFmLatLonFree keeps the points in latitude-longitude order).
struct QoTFmCollect {
  QoTFmValueFn fn;
  void* data;
  QoTList* list;
};
void QoFmCollectValue(double t, void* point, void* collect, QoErr& err);
// By latitude, then longitude; coordinates within 1e-9 rad are equal.
int QoFmLatLonCompare(const void* a, const void* b);
void QoFmLatLonFree(void* value, QoErr& err);

// PointSelectMessage and RegionSelectMessage of the FigureOfMerit class.
const QoTMethod* QoFmTextMethods(int32_t* count);

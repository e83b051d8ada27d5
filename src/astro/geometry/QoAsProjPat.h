// Sensor pattern outlines in the sensor frame (boresight +z, clock from +x towards +y), the
// builders of the conic family with their process-wide point count, and the small
// pointing-angle helpers of the pages.
#pragma once
#include "core/QoTypes.h"

// One point of an outline, with the sines and cosines it is used with.
struct QoTSnOutlinePt {
  double cone, clock;
  double sinCone, cosCone;
  double sinClock, cosClock;
};

// One closed boundary of a pattern; owns its point array (QoMMem).
struct QoTSnOutline {
  int32_t count;
  QoTSnOutlinePt* points;
};

// Fills a point from its cone and clock angles.
void QoAsProjPatSetPoint(double cone, double clock, QoTSnOutlinePt* pt);
// New empty outline (QoMMem); QoSnOutlineFree frees it with its points.
QoTSnOutline* QoSnOutlineNew(QoErr& err);
void QoSnOutlineFree(void* outline, QoErr& err);

// The outline point count every builder reads: 91 until changed; only 10 .. 10000 is kept.
void QoAsProjPatSetNumPts(int32_t n, QoErr& err);
int32_t QoAsProjPatGetNumPts(QoErr& err);

// Each frees the outline's old points, then fills a new array.
void QoAsProjPatCircleOutline(double cone, QoTSnOutline* out, QoErr& err);
void QoAsProjPatSectorOutline(double cone, double minClock, double maxClock, QoTSnOutline* out,
                              QoErr& err);
void QoAsProjPatAnnularSectorOutline(double inner, double outer, double minClock,
                                     double maxClock, QoTSnOutline* out, QoErr& err);
// Chooses circle, sector or annular sector for a cone pair and a clock range.
void QoAsProjPatConicOutline(double inner, double outer, double minClock, double maxClock,
                             QoTSnOutline* out, QoErr& err);
// Brings a clock range {minimum, maximum} into the form the builders walk, in place.
void QoAsProjPatNormClockRange(double* range, QoErr& err);

// Azimuth (in [0, 2 pi), or -9999999999.0 when the vector is too near the z axis) and angle from
// z of rotation x (to - from); either output may be null.
void QoAsProjPatVectorAzEl(const double* from, const double* to, const double* rotation,
                           double* azimuth, double* fromZ, QoErr& err);
// Azimuth and (non-positive) elevation of the grid point at angles a, b seen from distance d.
void QoAsProjPatXYToAzEl(double d, double a, double b, double* azimuth, double* elevation,
                         QoErr& err);

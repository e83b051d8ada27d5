// Sunlight, penumbra and umbra of a point or an ephemeris, and the visible fraction of the
// Sun's disc.
#pragma once
#include "astro/bodies/QoAsCentBody.h"
#include "astro/geometry/QoAsGeomErrors.h"
#include "core/QoUtList.h"

// Lighting states.
enum : int32_t {
  QO_AS_SUNLIGHT = 0,
  QO_AS_UMBRA = 1,
  QO_AS_PENUMBRA = 2,
  QO_AS_ANTUMBRA = 3,
};

struct QoTAsEclipseRec {
  int32_t state;
  const char* body;  // borrowed: the shadowing body's name
  double start, stop;
  double startPos[3], stopPos[3];
  int32_t startIndex, stopIndex;
};

// Lighting history of body-fixed positions at increasing times; a new list sorted by start.
QoTList* QoAsEclipseCompute(const double* times, const double* positions, int32_t count,
                            QoTAsCentBody* cb, QoErr& err);
// The intervals of one state as a new interval list (extras: copies of the body name);
// 1028 and no list when the state never occurs.
void QoAsEclipseSelect(QoTList* eclipses, int32_t state, QoTList** out, QoErr& err);
int QoAsEclipseCompare(const void* a, const void* b);
void QoAsEclipseFree(void* rec, QoErr& err);
int32_t QoAsLightingState(const double* pos, QoTAsCentBody* cb, double time, QoErr& err);
// Percent of the Sun's disc seen from the body-fixed point: 100 in sunlight, 0 in umbra.
double QoAsSolarIntensity(const double* pos, QoTAsCentBody* cb, double time, QoErr& err);
// The same with the Sun's position (body-fixed) and radius given.
double QoAsSolarIntensityFrom(const double* pos, const double* sunPos, double sunRadius,
                              QoTAsCentBody* cb, QoErr& err);
// Lighting records of positions at increasing times against one body: the Sun's and the
// body centre's positions (same frame) are tables at their own times, a table of fewer than
// two entries being one fixed position. The records are added to *list, made when null.
void QoAsEclipseSearch(const double* positions, const double* times, int32_t count,
                       const double* sunPos, const double* sunTimes, int32_t sunCount,
                       double sunRadius, const double* centrePos, const double* centreTimes,
                       int32_t centreCount, QoTAsCentBody* body, QoTList** list, QoErr& err);
// Forgets the Sun kept between calls (the body registry was rebuilt).
void QoAsEclipseForgetSun();

// Swath criteria of the edge points.
enum : int32_t {
  QO_AS_SWATH_ELEVATION = 1,  // elevation angle seen from the ground
  QO_AS_SWATH_OFF_NADIR = 2,  // off-nadir angle seen from the vehicle
  QO_AS_SWATH_DISTANCE = 3,   // ground distance from the sub-vehicle point
};
// The surface points left and right of the ground track (reference direction, normally the
// velocity, turned by the clock angle) where the criterion reaches the target. A vehicle
// below 0.1 m altitude gets its own position for both.
void QoAsSwathEdgePoints(QoTAsCentBody* cb, const double* pos, const double* refDir, double target,
                         double clock, int32_t mode, double* left, double* right, QoErr& err);

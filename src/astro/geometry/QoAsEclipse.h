// Sunlight, penumbra and umbra of a point or an ephemeris, and the visible fraction of the
// Sun's disc.
#pragma once
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoUtList.h"

enum : QoErr { QO_AS_ERR_NO_STATE = 1028 };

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
// Forgets the Sun kept between calls (the body registry was rebuilt).
void QoAsEclipseForgetSun();

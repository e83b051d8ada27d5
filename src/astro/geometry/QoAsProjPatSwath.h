// The outline of the strip a sensor's pattern sweeps over the central body while its vehicle
// moves through one time interval: the two edges traced by the pattern's extreme points across
// the track, closed by the footprints at the interval's ends when asked.
#pragma once
#include "astro/geometry/QoAsGeomErrors.h"
#include "astro/geometry/QoAsProjPat.h"

// The limit angle that switches the limit off, and the first coordinate of an outline point
// for which no surface point was found.
constexpr double QO_AS_SWATH_NO_LIMIT = -9999999999.0;
constexpr double QO_AS_SWATH_NO_POINT = -9999999999.0;

inline bool QoAsProjPatSwathIsPoint(const double* p) { return p[0] != QO_AS_SWATH_NO_POINT; }

// One outline point seen from pos along pattern direction a (fixed frame); b is the pattern
// point's clock direction (or null), used as the reference plane when a looks above the
// horizontal. Past the limb the answer is the limb point when limbOk is set, with the limit
// test below; without limbOk the error QO_AS_SWATH_ERR_PAST_LIMB.
void QoAsProjPatSwathPoint(QoTAsCentBody* cb, const double* pos, const double* a, const double* b,
                           const double* boresight, int32_t limbOk, double limit, double* point,
                           QoErr& err);

// The outline over [start, stop] of the first pattern outline, with the boresight and x axis of
// the sensor in its parent's body frame (taken as the local-vertical-local-horizontal frame of
// each state) and the parent's body-fixed ephemeris of m samples at ascending times. *points is
// a new array (QoMMemAlloc, three doubles a point) of *count points, or null and 0 when the
// interval lies outside the ephemeris. Shapes: both caps n + 2N + 3 points, closed; start cap
// only 2N + 2 + C; stop cap only 2N + 4 + n - C; no cap 2N + 4, two edges of N + 2 points
// (n outline points, N samples inside the interval, C the start cap's points).
void QoAsProjPatSwath(double start, double stop, int32_t startCap, int32_t stopCap,
                      const QoTSnOutline* outline, double limit, const double* boresight,
                      const double* xAxis, const double* positions, const double* velocities,
                      const double* times, int32_t m, double** points, int32_t* count, QoErr& err);

// Positions of one central body seen from another, geometric or corrected for
// light time (with the first-order aberration of the observer's motion), in
// the observer's axes; and the local solar time at a body-fixed point.
// Errors are posted under the source name "QoAsCbToCb".
#pragma once
#include "astro/bodies/QoAsCentBody.h"

// Light-time passes allowed before a position that does not settle is given up (1015).
constexpr int QO_AS_LIGHT_TIME_MAX_PASSES = 20;

double QoAsCbToCbPos(QoTAsCentBody* obs, QoTAsCentBody* tgt, double time, double* pos, double* vel,
                     QoErr& err);
// Arrays of three doubles a time, allocated (QoMMemAlloc) when the holders hold null.
void QoAsCbToCbPosArray(QoTAsCentBody* obs, QoTAsCentBody* tgt, const double* times, int32_t count,
                        double** pos, double** vel, QoErr& err);
void QoAsCbToCbGeomPos(QoTAsCentBody* obs, QoTAsCentBody* tgt, double time, double* pos,
                       double* vel, QoErr& err);
void QoAsCbToCbGeomPosArray(QoTAsCentBody* obs, QoTAsCentBody* tgt, const double* times,
                            int32_t count, double** pos, double** vel, QoErr& err);

// The same with the Sun (found by name, or made) as the target.
double QoAsCbSunPos(QoTAsCentBody* obs, double time, double* pos, double* vel, QoErr& err);
void QoAsCbSunPosArray(QoTAsCentBody* obs, const double* times, int32_t count, double** pos,
                       double** vel, QoErr& err);
void QoAsCbSunGeomPos(QoTAsCentBody* obs, double time, double* pos, double* vel, QoErr& err);
void QoAsCbSunGeomPosArray(QoTAsCentBody* obs, const double* times, int32_t count, double** pos,
                           double** vel, QoErr& err);

// Seconds of the local solar day, [0, 86400].
double QoAsLocalSolarTime(QoTAsCentBody* cb, double time, const double* fixedPos, QoErr& err);
// The apparent solar time the vehicle reports show: the local solar time of the position.
double QoAsApparentSolarTime(QoTAsCentBody* cb, double time, const double* fixedPos, QoErr& err);

// Local frames: North-East-Down on a body, local vertical of an orbit, the
// perifocal frame, the rotation between two bodies' axes and elevation angles.
#pragma once
#include "astro/bodies/QoAsCentBody.h"

void QoAsCbLclTopoMtx(QoTAsCentBody* cb, double lat, double lon, double* m, QoErr& err);
void QoAsCbTopoToFixedMtx(QoTAsCentBody* cb, double lat, double lon, double* m, QoErr& err);
void QoAsInertialToLvlhMtx(const double* pos, const double* vel, double* m, QoErr& err);
void QoAsLvlhToInertialMtx(const double* pos, const double* vel, double* m, QoErr& err);
void QoAsPerifocalMtx(double argPeri, double incl, double raan, double* m, QoErr& err);
void QoAsInertialToPerifocalMtx(double argPeri, double incl, double raan, double* m, QoErr& err);
void QoAsCbCacheParentRot(const QoTAsCentBody* a, const QoTAsCentBody* b, double* m, QoErr& err);
// Drops the cached rotation when it involves the body (null: always), so that a
// freed or changed body is never answered from the cache.
void QoAsCbForgetParentRot(const QoTAsCentBody* body);
double QoAsElevationAngle(const double* a, const double* b, const double* dir, QoErr& err);

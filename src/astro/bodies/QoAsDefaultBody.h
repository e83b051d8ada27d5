// Forms of the body questions for callers that hold no body: they ask the
// default central body, making the built-in Earth (WGS84) the default first
// when there is none.
#pragma once
#include "astro/bodies/QoAsCentBody.h"

// The default body, Earth created and made the default when none is set.
QoTAsCentBody* QoAsDefaultBody(QoErr& err);

void QoAsTopoMtxDefault(double lat, double lon, double* m, QoErr& err);
void QoAsTopoToFixedMtxDefault(double lat, double lon, double* m, QoErr& err);
// Site position and body-fixed offset of the point seen at range, azimuth and elevation.
void QoAsCbAerToFixed(QoTAsCentBody* cb, double lat, double lon, double range, double az, double el,
                      double* site, double* offset, QoErr& err);
void QoAsCartToLLADefault(const double* pos, const double* vel, double* lla, double* rates,
                          QoErr& err);
void QoAsLLAToCartDefault(const double* lla, const double* rates, double* pos, double* vel,
                          QoErr& err);
void QoAsCartToLLAArrayDefault(const double* pos, const double* vel, int32_t count, int32_t flags,
                               double** lla, double** rates, QoErr& err);
void QoAsLLAToCartArrayDefault(const double* lla, const double* rates, int32_t count, int32_t flags,
                               double** pos, double** vel, QoErr& err);
double QoAsCentricRadiusDefault(double lat, QoErr& err);
double QoAsDeticRadiusDefault(double lat, QoErr& err);
double QoAsLclRadAtPosDefault(double time, const double* pos, QoErr& err);

// Cartesian and spherical coordinates with their rates, planetocentric and
// planetodetic latitude on a body, and the height of a point at a given distance.
#pragma once
#include "astro/bodies/QoAsCentBody.h"

// Array flags: bit 0 positions, bit 1 rates (velocities).
enum : int32_t { QO_AS_ARRAY_POS = 1, QO_AS_ARRAY_RATES = 2 };

void QoAsCartToSpherical(const double* pos, const double* vel, double* sph, double* rates,
                         QoErr& err);
void QoAsCartToSphericalArray(const double* pos, const double* vel, int32_t count, int32_t flags,
                              double** sph, double** rates, QoErr& err);
void QoAsSphericalToCart(const double* sph, const double* rates, double* pos, double* vel,
                         QoErr& err);
void QoAsSphericalToCartArray(const double* sph, const double* rates, int32_t count, int32_t flags,
                              double** pos, double** vel, QoErr& err);
double QoAsCentricLatitude(const double* pos, QoErr& err);
void QoAsCbCentricToDetic(QoTAsCentBody* cb, const double* centric, double* detic, QoErr& err);
void QoAsCbDeticToCentric(QoTAsCentBody* cb, const double* detic, double* centric, QoErr& err);
double QoAsCbAltOfRadius(QoTAsCentBody* cb, double lat, double lon, double radius, QoErr& err);

// The argument checks of the array conversions, in their order: a null input, or
// null input rates with bit 1, 1000; a missing holder of a requested output, 1001;
// no flag, 1014. Returns the code, not posted.
QoErr QoAsArrayArgsError(const double* in, const double* inRates, int32_t flags, double** out,
                         double** outRates);

// Array of count records of three doubles in *holder, allocated when it holds null.
bool QoAsEnsureTriples(double** holder, int32_t count, QoErr& err);
// The same for the frame and body-to-body conversions, whose holders get room for one
// triple even when count is 0; err is left as it is when a holder is there already.
bool QoAsHoldTriples(double** holder, int32_t count, QoErr& err);
// The start of an array conversion: the argument checks above (a failure is posted under
// `source` at `line`), then the holders of the requested outputs; false when it ends there.
bool QoAsArrayStart(const double* in, const double* inRates, int32_t count, int32_t flags,
                    double** out, double** outRates, const char* source, int line, QoErr& err);

/*
 * Answers body questions for callers that hold no central body by fetching the default one and
 * passing the arguments on to the matching per-body function. Nearly everything goes through
 * QoAsDefaultBody, which may create Earth on the way, so even a plain query can change the global
 * default. When no body can be had, the forwarding calls return without writing their outputs, and
 * err is the only sign.
 */
#include "astro/bodies/QoAsDefaultBody.h"

#include <cmath>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsTfmMtx.h"
#include "astro/geometry/QoAsGreatArc.h"
#include "math/QoUtVector.h"

// A default that is already set is returned as it is, whichever body that may be. Creation comes
// before setting because the default is chosen by name, and a failure in either step returns null
// with err nonzero.
QoTAsCentBody* QoAsDefaultBody(QoErr& err) {
  err = 0;
  QoTAsCentBody* cb = QoAsCbGetDefault(err);
  if (cb) return cb;
  QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  if (err) return nullptr;
  QoAsCbSetDefault("Earth", err);
  if (err) return nullptr;
  return QoAsCbGetDefault(err);
}

void QoAsTopoMtxDefault(double lat, double lon, double* m, QoErr& err) {
  QoTAsCentBody* cb = QoAsDefaultBody(err);
  if (cb) QoAsCbLclTopoMtx(cb, lat, lon, m, err);
}

// Transposing a rotation matrix inverts it, so this is the topographic matrix turned round; after
// an error m is left untransposed.
void QoAsTopoToFixedMtxDefault(double lat, double lon, double* m, QoErr& err) {
  QoAsTopoMtxDefault(lat, lon, m, err);
  if (!err) QoUtMatTransposeInPlace(m, err);
}

void QoAsCbAerToFixed(QoTAsCentBody* cb, double lat, double lon, double range, double az, double el,
                      double* site, double* offset, QoErr& err) {
  err = 0;
  if (!cb) return void(err = QO_AS_ERR_NULL_ARG);
  // North, east, down components, with angles in radians. Azimuth 0 and elevation 0 give (range,
  // 0, 0), due north; elevation pi/2 gives about (0, 0, -range), straight up, since down is
  // positive.
  const double ned[3] = {range * std::cos(az) * std::cos(el), range * std::sin(az) * std::cos(el),
                         -range * std::sin(el)};
  double m[9];
  QoAsTopoMtxDefault(lat, lon, m, err);
  // The matrix takes fixed axes to local ones, so its transpose brings the local vector back to
  // fixed axes.
  if (offset && !err) QoUtMatTransVecMult(ned, m, offset, err);
  if (site) {
    const double lla[3] = {lat, lon, 0.0};
    QoAsCb1PtLLAToCart(cb, lla, nullptr, site, nullptr, err);
  }
}

void QoAsCartToLLADefault(const double* pos, const double* vel, double* lla, double* rates,
                          QoErr& err) {
  QoTAsCentBody* cb = QoAsDefaultBody(err);
  if (cb) QoAsCb1PtCartToLLA(cb, pos, vel, lla, rates, err);
}

void QoAsLLAToCartDefault(const double* lla, const double* rates, double* pos, double* vel,
                          QoErr& err) {
  QoTAsCentBody* cb = QoAsDefaultBody(err);
  if (cb) QoAsCb1PtLLAToCart(cb, lla, rates, pos, vel, err);
}

void QoAsCartToLLAArrayDefault(const double* pos, const double* vel, int32_t count, int32_t flags,
                               double** lla, double** rates, QoErr& err) {
  QoTAsCentBody* cb = QoAsDefaultBody(err);
  if (cb) QoAsCbCartToLLA(cb, pos, vel, count, flags, lla, rates, err);
}

void QoAsLLAToCartArrayDefault(const double* lla, const double* rates, int32_t count, int32_t flags,
                               double** pos, double** vel, QoErr& err) {
  QoTAsCentBody* cb = QoAsDefaultBody(err);
  if (cb) QoAsCbLLAToCart(cb, lla, rates, count, flags, pos, vel, err);
}

// A return of 0.0 can mean that there was no body, so check err before dividing by it.
double QoAsCentricRadiusDefault(double lat, QoErr& err) {
  QoTAsCentBody* cb = QoAsDefaultBody(err);
  return cb ? QoAsCbRadiusCentric(cb, lat, 0.0, err) : 0.0;
}

double QoAsDeticRadiusDefault(double lat, QoErr& err) {
  QoTAsCentBody* cb = QoAsDefaultBody(err);
  return cb ? QoAsCbRadiusDetic(cb, lat, 0.0, err) : 0.0;
}

double QoAsLclRadAtPosDefault(double, const double* pos, QoErr& err) {
  QoTAsCentBody* cb = QoAsDefaultBody(err);
  return cb ? QoAsCbLclRadAtPos(cb, pos, err) : 0.0;
}

/*
 * Finds the surface point through slot 9 and turns speed, azimuth and elevation into a body-fixed
 * velocity with the local topographic matrix.
 */
#include "astro/bodies/QoAsCbLaunchState.h"

#include <cmath>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsTfmMtx.h"
#include "core/QoUtError.h"
#include "math/QoUtVector.h"

namespace {
void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, "QoAsCbLaunchState", line, 0, e);
}
}  // namespace

void QoAsCbLaunchState(QoTAsCentBody* cb, double latitude, double longitude, double speed,
                       double azimuth, double elevation, double* pos, double* vel, QoErr& err) {
  err = 0;
  if (!cb) {
    err = QO_AS_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  if (!pos || !vel) {
    err = QO_AS_ERR_NULL_OUT;
    Post(err, __LINE__);
    return;
  }
  const double lla[3] = {latitude, longitude, 0.0};
  QoAsCb1PtLLAToCart(cb, lla, nullptr, pos, nullptr, err);
  if (err) return;
  double topo[9];
  QoAsCbLclTopoMtx(cb, latitude, longitude, topo, err);
  // pos is already written when this returns; vel is not.
  if (err) return;
  const double ce = std::cos(elevation);
  // Angles are in radians. With speed 100, azimuth pi/2 and elevation 0 give (0, 100, 0), due
  // east; elevation pi/2 gives (0, 0, -100), since down is positive.
  const double ned[3] = {std::cos(azimuth) * ce * speed, std::sin(azimuth) * ce * speed,
                         -std::sin(elevation) * speed};
  QoUtMatTransVecMult(ned, topo, vel, err);
}

/*
 * Works out where the Sun stands for an orbit or a site, and what the local clock shows there. The
 * two Sun angles take the Sun's position from the central body and measure it against a reference
 * direction, in radians. The clock functions use nothing of a position but its longitude, and give
 * seconds or a part of a day. The value returned with an error can look like a result, so callers
 * must test err.
 */
#include "astro/geometry/QoAsSunAngle.h"

#include <cmath>

#include "astro/bodies/QoAsCbToCb.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "core/QoUtError.h"
#include "math/QoUtVector.h"
#include "time/QoUtDate.h"

namespace {

constexpr char kSource[] = "QoAsSunAngle";
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kDeg = 57.29577951308232;

double Fail(QoErr code, int line, double value, QoErr& err) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
  err = code;
  return value;
}

}  // namespace

double QoAsBetaAngle(QoTAsCentBody* cb, const double* r, const double* v, double time, QoErr& err) {
  err = 0;
  if (!cb || !r || !v) return Fail(QO_AS_ERR_NULL_ARG, __LINE__, 0.0, err);
  QoErr e = 0;
  if (QoUtVecMag(r, e) < 1e-8 || QoUtVecMag(v, e) < 1e-8)
    return Fail(QO_AS_ERR_NO_DIRECTION, __LINE__, 0.0, err);
  double h[3], s[3];
  QoUtVecCross(r, v, h, e);
  QoAsCbSunPos(cb, time, s, nullptr, err);
  if (err) return 0.0;
  // The angle above the orbit plane: pi/2 with the Sun along the cross product of r and v, 0 with
  // the Sun in the plane.
  return kHalfPi - QoUtVecAngle(h, s, e);
}

double QoAsSunElevation(QoTAsCentBody* cb, const double* r, const double* m, double time,
                        QoErr& err) {
  err = 0;
  if (!r || !cb || !m) return Fail(QO_AS_ERR_NULL_ARG, __LINE__, 0.0, err);
  QoErr e = 0;
  if (QoUtVecMag(r, e) < 1e-8) return Fail(QO_AS_ERR_NO_DIRECTION, __LINE__, 0.0, err);
  double si[3], sf[3];
  QoAsCbSunPos(cb, time, si, nullptr, err);
  if (err) return 0.0;
  QoAsCbInertialToFixed1Pt(cb, si, nullptr, time, sf, nullptr, err);
  if (err) return 0.0;
  double d[3] = {sf[0] - r[0], sf[1] - r[1], sf[2] - r[2]};
  // The third row of m is taken as the downward axis, so its negative points up.
  double up[3] = {-m[6], -m[7], -m[8]};
  return kHalfPi - QoUtVecAngle(up, d, e);
}

double QoAsLocalTimeOffset(const double* pos, int32_t zone, QoErr& err) {
  err = 0;
  if (!pos) return Fail(QO_AS_ERR_NULL_ARG, __LINE__, -1.0, err);
  double lon = std::atan2(pos[1], pos[0]) * kDeg;
  // a position read from a damaged file can be NaN: it has no longitude, and no zone
  if (!std::isfinite(lon)) return Fail(QO_AS_ERR_NO_DIRECTION, __LINE__, -1.0, err);
  if (!zone) return lon / 15.0 * 3600.0;
  // Half a zone is added away from zero before cutting, which centres the zones on multiples of 15
  // degrees: longitude -70 gives -77.5, then -77, zone -5 and -18000 s.
  double w = lon <= 0 ? lon - 7.5 : lon + 7.5;
  int32_t whole = static_cast<int32_t>(std::trunc(w));
  int32_t zoneNumber = whole / 15;
  return zoneNumber * 3600.0;
}

double QoAsLocalTimeOfDay(double time, const double* pos, int32_t zone, QoErr& err) {
  err = 0;
  if (!pos) return Fail(QO_AS_ERR_NULL_ARG, __LINE__, -1.0, err);
  double offset = QoAsLocalTimeOffset(pos, zone, err);
  return QoUtDateEpSecToSecOfDay(time + offset, err);
}

double QoAsLocalSolarDayFraction(const double* pos, double time, QoErr& err) {
  err = 0;
  if (!pos) return Fail(QO_AS_ERR_NULL_ARG, __LINE__, time, err);
  const double offset = QoAsLocalTimeOffset(pos, 0, err);
  if (err) return time;
  // straight from the time, so that every year has a fraction (an epoch text has two digits)
  const double sec = QoUtDateEpSecToSecOfDay(time + offset, err);
  if (err) return time;
  double f = sec / 86400.0;
  if (f >= 1.0) f -= std::floor(f);  // the leap second at the end of a day
  return f;
}

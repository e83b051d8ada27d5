/*
 * Gives the area of a latitude-longitude rectangle on an ellipsoid in closed form: the body's
 * radius and flattening go to the ellipsoid function, which scales the difference of Q between the
 * two latitudes.
 */
#include "astro/bodies/QoAsCbArea.h"

#include <cmath>

#include "astro/bodies/QoAsCentBody.h"

namespace {

// The authalic integral of cos(phi) / (1 - e^2 sin^2 phi)^2 from 0 to phi, times 2.
double Q(double e, double phi) {
  const double s = std::sin(phi);
  // As e tends to 0, atanh(es) / e tends to s, so the sum tends to 2s without dividing by zero.
  if (e < 1e-8) return 2.0 * s;
  const double es = e * s;
  return s / (1.0 - es * es) + std::atanh(es) / e;
}

}  // namespace

double QoAsEllipsoidRectArea(double a, double f, double minLat, double maxLat, double minLon,
                             double maxLon) {
  const double e2 = f * (2.0 - f);
  const double e = std::sqrt(e2 > 0 ? e2 : 0.0);
  const double b = a * (1.0 - f);
  return 0.5 * b * b * (maxLon - minLon) * (Q(e, maxLat) - Q(e, minLat));
}

double QoAsCbRectArea(const QoTAsCentBody* body, double minLat, double maxLat, double minLon,
                      double maxLon, int32_t) {
  if (!body) return 0.0;
  QoErr e = 0;
  const double a = QoAsCbGetRefDistance(body, e);
  e = 0;
  const double f = QoAsCbGetFlattening(body, e);
  return QoAsEllipsoidRectArea(a, e ? 0.0 : f, minLat, maxLat, minLon, maxLon);
}

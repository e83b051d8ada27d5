/*
 * Converts between latitude/longitude and map coordinates, and turns map outlines and polylines
 * into drawable pieces. Forward and Inverse hold the flat projections as matched formulas, so a
 * scale changed in one must change in the other and in the outline radii; the two globe codes go
 * to the QoGxProjGlobe functions instead. A line on a flat map runs from QoGxAddLatLonPolyline
 * through QoGxProjSplitPolyline, which may densify it and cuts it, to Emit, which projects each
 * piece and hands it on. QO_GX_BREAK separates runs inside coordinate arrays, so loops over them
 * must not take it for a point.
 */
#include "maps/QoGxMaProj.h"

#include <algorithm>
#include <cmath>

#include "graphics/QoGxDevice.h"
#include "graphics/QoGxSeg.h"
#include "maps/QoMapErrors.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kD2R = kPi / 180.0, kR2D = 180.0 / kPi;

// One turn at most, so the input must lie in (-540, 540] to land in (-180, 180]. Both -180 and 180
// give 180: the back meridian belongs to the eastern side, which the cutting code relies on.
double Wrap(double v) {
  if (v > 180.0) return v - 360.0;
  if (v <= -180.0) return v + 360.0;
  return v;
}
// Any longitude into (-180, 180].
double WrapFull(double v) {
  if (!std::isfinite(v)) return v;
  // fmod keeps the sign and leaves less than one full turn, which is what Wrap can handle: -540
  // becomes -180 and then 180.
  v = std::fmod(v, 360.0);
  return Wrap(v);
}
// Rounding can push a sine slightly past 1, where asin would answer NaN; such values are taken as
// the pole.
double SafeAsin(double v) { return v >= 1 ? kPi / 2 : v <= -1 ? -kPi / 2 : std::asin(v); }

// The auxiliary angle of MOLLWEIDE: Newton's iteration to 1e-12 rad (bounded), the poles
// exactly.
double MollweideTheta(double phi) {
  // At the poles the divisor 1 + cos v of the iteration goes to zero, so they never enter it.
  if (std::fabs(std::fabs(phi) - kPi / 2) < 1e-12) return std::copysign(kPi / 2, phi);
  // The unknown v is twice the auxiliary angle and solves v + sin v = pi sin(phi); hence the
  // halving on return.
  double k = kPi * std::sin(phi);
  // v + sin v is close to 2 v near the equator: start there, and at phi nearer the poles
  double v = std::fabs(phi) < 1.2 ? k / 2 : phi;
  for (int i = 0; i < 60; ++i) {
    double step = (v + std::sin(v) - k) / (1.0 + std::cos(v));
    if (!std::isfinite(step)) break;
    v -= step;
    if (std::fabs(step) <= 1e-12) break;
  }
  return v / 2.0;
}

// Answers false, with x and y unset, for a code it has no formula for. Longitudes count from the
// centre meridian, so x = 0 lies on it.
bool Forward(int32_t code, double lat0, double lon0, double lat, double lon, double& x, double& y) {
  double d = WrapFull(lon - lon0);
  double phi = lat * kD2R;
  switch (code) {
    case QO_GX_PROJ_EQCYL:
      x = d, y = lat;
      return true;
    case QO_GX_PROJ_SINUSOIDAL:
      x = d * std::cos(phi), y = lat;
      return true;
    case QO_GX_PROJ_MILLER:
      // The pole comes out at about 90: 0.4 * 90 + 45 is 81 degrees, ln(tan 81) is about 1.8427,
      // and the scale brings that to 90. Inverse divides by the same scale.
      x = d, y = 48.840577749999994 * std::log(std::tan(0.4 * phi + kPi / 4));
      return true;
    case QO_GX_PROJ_MERCATOR:
      x = d, y = 35.0 * std::log(std::tan(kPi / 4 + phi / 2));
      return true;
    case QO_GX_PROJ_MOLLWEIDE: {
      double t = MollweideTheta(phi);
      x = 0.9003163162378963 * d * std::cos(t);
      y = 87.6812408671319 * std::sin(t);
      return true;
    }
    case QO_GX_PROJ_AITOFF: {
      // The angle from the centre is taken at half the longitude difference and x is doubled
      // afterwards, which fits the whole globe into the ellipse; Inverse undoes both.
      double den = 1.0 + std::cos(phi) * std::cos(d * kD2R / 2);
      if (den == 0.0) return false;
      double k = std::sqrt(2.0 / den);
      x = Wrap(2.0 * kR2D * k * std::cos(phi) * std::sin(d * kD2R / 2));
      y = kR2D * k * std::sin(phi);
      return true;
    }
    case QO_GX_PROJ_AZEQ:
    case QO_GX_PROJ_STEREO: {
      double p0 = lat0 * kD2R, dl = (lon - lon0) * kD2R;
      double c = std::sin(p0) * std::sin(phi) + std::cos(p0) * std::cos(phi) * std::cos(dl);
      double f;
      if (code == QO_GX_PROJ_AZEQ) {
        // Keeps sin(rho) away from zero at the centre and at the point opposite, where rho /
        // sin(rho) would divide by zero. At the centre the factors of f below are zero, so the
        // point still lands on (0, 0).
        c = std::clamp(c, -0.999999, 0.999999);
        double rho = std::acos(c);
        f = 28.0 * rho / std::sin(rho);
      } else {
        f = 89.0 / (1.0 + c);
      }
      x = f * std::cos(phi) * std::sin(dl);
      y = f * (std::cos(p0) * std::sin(phi) - std::sin(p0) * std::cos(phi) * std::cos(dl));
      return true;
    }
    default:
      return false;
  }
}

// The azimuthal inverse about the centre for the angular distance c (rad) of the point at
// (X, Y) and plane distance rho; the centre itself (rho 0) is the centre.
void Azimuthal(double lat0, double lon0, double X, double Y, double rho, double c, double& lat,
               double& lon) {
  if (rho == 0.0) {
    lat = lat0, lon = lon0;
    return;
  }
  double p0 = lat0 * kD2R;
  double phi = SafeAsin(std::cos(c) * std::sin(p0) + Y * std::sin(c) * std::cos(p0) / rho);
  double dl;
  // With the centre on a pole, cos(p0) is only nearly zero in floating point, so the longitude is
  // taken straight from the direction in the plane.
  if (std::fabs(lat0 - 90.0) < 1e-12)
    dl = std::atan2(X, -Y);
  else if (std::fabs(lat0 + 90.0) < 1e-12)
    dl = std::atan2(X, Y);
  else
    dl = std::atan2(X * std::sin(c),
                    rho * std::cos(p0) * std::cos(c) - Y * std::sin(p0) * std::sin(c));
  lat = phi * kR2D;
  lon = WrapFull(lon0 + dl * kR2D);
}

// Answers false for points off the map. The range tests are written as !(a <= b) so that a NaN
// coordinate fails them too.
bool Inverse(int32_t code, double lat0, double lon0, double x, double y, double& lat, double& lon) {
  switch (code) {
    case QO_GX_PROJ_EQCYL:
    case QO_GX_PROJ_MILLER:
    case QO_GX_PROJ_MERCATOR:
      // The same frame serves all three codes. For MERCATOR, y = 90 is latitude 81.3 or so, so
      // anything nearer the poles has no inverse here.
      if (!(std::fabs(x) <= 180.0 && std::fabs(y) <= 90.0)) return false;
      lon = WrapFull(lon0 + x);
      if (code == QO_GX_PROJ_EQCYL)
        lat = y;
      else if (code == QO_GX_PROJ_MILLER)
        lat = 2.5 * (std::atan(std::exp(y / 48.840577749999994)) - kPi / 4) * kR2D;
      else
        lat = (kPi / 2 - 2.0 * std::atan(std::exp(-y / 35.0))) * kR2D;
      return true;
    case QO_GX_PROJ_SINUSOIDAL: {
      if (!(std::fabs(y) <= 90.0)) return false;
      double c = std::cos(y * kD2R);
      lat = y;
      // Within about 0.06 degrees of a pole the parallel is nearly a point, and x / c would blow
      // up small errors in x. The centre longitude stands for all of it.
      if (std::fabs(c) < 0.001) {
        lon = lon0;
        // the round trip: x comes back as (lon0 - lon0) cos = 0
        if (x * x > 0.01) return false;
        lon = WrapFull(lon);
        return true;
      }
      // the round trip comes back within 0.1 unless the longitude difference wraps
      double d = x / c;
      // Beyond the curved edge: at y = 60, c is 0.5, so x = 100 would mean 200 degrees from the
      // centre and is refused.
      if (std::fabs(d) > 180.0 && (360.0 * c) * (360.0 * c) > 0.01) return false;
      lon = WrapFull(lon0 + d);
      return true;
    }
    case QO_GX_PROJ_MOLLWEIDE: {
      // 1.1107... is the reciprocal of the x factor in Forward, and 62 divided by 0.7071... is its
      // y factor. The test below is the map's ellipse in these units.
      double Y = y / 62.0, X = x * kD2R * 1.1107207344399206;
      if (!(Y * Y / 2 + X * X / (kPi * kPi) <= 1.0 + 1e-12)) return false;
      double t = SafeAsin(Y * 0.7071067811865476);
      lat = SafeAsin((2 * t + std::sin(2 * t)) / kPi) * kR2D;
      // At the poles cos t vanishes and every longitude meets in one point, so the centre
      // longitude is given.
      lon = std::fabs(std::cos(t)) < 1e-15 ? lon0 : WrapFull(lon0 + X / std::cos(t) * kR2D);
      return true;
    }
    case QO_GX_PROJ_AITOFF: {
      double X = x / 2 * kD2R, Y = y * kD2R, rho = std::sqrt(X * X + Y * Y);
      if (!(rho <= std::sqrt(2.0))) return false;
      if (rho == 0.0) {
        lat = 0.0, lon = WrapFull(lon0);
        return true;
      }
      // z = 2 asin(rho / 2): sin z = rho sqrt(1 - rho^2 / 4), cos z = 1 - rho^2 / 2
      double q = std::sqrt(std::max(0.0, 1.0 - rho * rho / 4));
      lat = SafeAsin(Y * q) * kR2D;
      lon = WrapFull(lon0 + 2 * std::atan2(X * q, 1.0 - rho * rho / 2) * kR2D);
      return true;
    }
    case QO_GX_PROJ_AZEQ: {
      double X = x / 28.0, Y = y / 28.0, rho = std::sqrt(X * X + Y * Y);
      if (!(rho <= kPi)) return false;
      Azimuthal(lat0, lon0, X, Y, rho, rho, lat, lon);
      return true;
    }
    case QO_GX_PROJ_STEREO: {
      double rho = std::sqrt(x * x + y * y);
      // The radius 89 is the circle 90 degrees from the centre, so just the near hemisphere has an
      // inverse, matching what QoGxProjectLatLon keeps.
      if (!(rho <= 89.0)) return false;
      Azimuthal(lat0, lon0, x, y, rho, 2 * std::atan(rho / 89.0), lat, lon);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

// Numbers the quarters by distance from the centre meridian: 1 is (0, 90], 2 is (90, 180], 3 is
// (-180, -90] and 4 is (-90, 0]. Quarters 2 and 3 meet at the back meridian, so a step between
// them is a crossing. The longitude must already be wrapped.
int32_t QoGxProjLonQuadrant(double centre, double lon) {
  double d = Wrap(lon - Wrap(centre));
  if (d <= -90.0) return 3;
  if (d <= 0.0) return 4;
  if (d <= 90.0) return 1;
  return 2;
}

int32_t QoGxProjPolarCut(double lat) { return std::fabs(lat) >= 85.0 ? 1 : 0; }

void QoGxProjectLatLon(double* lon, double* lat, int32_t* count, const QoTGxProjection* p) {
  if (!lon || !lat || !count || !p || *count <= 0) return;
  int32_t n = *count;
  if (p->code == QO_GX_PROJ_STEREO) {
    const double s0 = std::sin(p->centerLat * kD2R), c0 = std::cos(p->centerLat * kD2R);
    // Output overwrites the input arrays. That works because each point yields at most one entry,
    // so out never passes i, and la and lo are copied before anything is written.
    int32_t out = 0;
    for (int32_t i = 0; i < n; ++i) {
      double la = lat[i], lo = lon[i];
      if (std::fabs(std::fabs(la) - 89.0000000000005) < 1e-12 && std::fabs(lo) == 180.0) {
        la -= std::copysign(1.0, la);
        lo -= std::copysign(1.0, lo);
      }
      double dl = std::fabs(std::fabs(WrapFull(lo - p->centerLon)) - 180.0);
      // The point opposite the centre, where 1 + c is zero and the scale has no value.
      bool hidden = std::fabs(la + p->centerLat) <= 1e-6 && dl <= 1e-6;
      double x = 0, y = 0;
      if (!hidden) {
        double sp = std::sin(la * kD2R), cp = std::cos(la * kD2R);
        double sd = std::sin((lo - p->centerLon) * kD2R), cd = std::cos((lo - p->centerLon) * kD2R);
        double c = s0 * sp + c0 * cp * cd;
        double f = 89.0 / (1.0 + c);
        // f exceeds 89 exactly when c is negative, that is, more than 90 degrees from the centre.
        hidden = !(1.0 + c > 0) || f > 89.0;
        if (!hidden) x = f * cp * sd, y = f * (c0 * sp - s0 * cp * cd);
      }
      if (hidden) {
        // One break per hidden run and none at the start; a trailing one is dropped after the
        // loop. Visible, hidden, hidden, visible, hidden gives point, break, point, and a count of
        // 3.
        if (out > 0 && lon[out - 1] != QO_GX_BREAK) lon[out] = lat[out] = QO_GX_BREAK, ++out;
        continue;
      }
      lon[out] = x, lat[out] = y, ++out;
    }
    if (out > 0 && lon[out - 1] == QO_GX_BREAK) --out;
    *count = out;
    return;
  }
  if (p->code == QO_GX_PROJ_ORTHO || p->code == QO_GX_PROJ_PERSPECTIVE) {
    *count = QoGxProjGlobeLatLon(p, lon, lat, n);
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (lon[i] == QO_GX_BREAK && lat[i] == QO_GX_BREAK) continue;
    double x, y;
    // For an unknown code the point keeps its latitude and longitude.
    if (Forward(p->code, p->centerLat, p->centerLon, lat[i], lon[i], x, y)) lon[i] = x, lat[i] = y;
  }
}

QoErr QoGxUnprojectXY(double* x, double* y, int32_t count, const QoTGxProjection* p) {
  if (!x || !y || !p) return QO_GX_ERR;
  // a line of sight that misses the body gives (0, 0)
  if (p->code == QO_GX_PROJ_ORTHO || p->code == QO_GX_PROJ_PERSPECTIVE)
    return QoGxProjGlobeInverseXY(p, x, y, count) > 0 ? 10003 : 0;
  QoErr err = 0;
  // For the codes without a fixed substitute, a point off the map repeats the last good point of
  // this call, or (0, 0) before there is one. The loop goes on after a failure, so later points
  // are still converted.
  double lastLat = 0, lastLon = 0;
  for (int32_t i = 0; i < count; ++i) {
    double lat, lon;
    if (Inverse(p->code, p->centerLat, p->centerLon, x[i], y[i], lat, lon)) {
      x[i] = lon, y[i] = lat;
      lastLat = lat, lastLon = lon;
      continue;
    }
    err = QO_MAP_ERR_PROJECTION;
    switch (p->code) {
      case QO_GX_PROJ_AITOFF:
        x[i] = WrapFull(p->centerLon), y[i] = p->centerLat;
        break;
      case QO_GX_PROJ_EQCYL:
      case QO_GX_PROJ_MERCATOR:
      case QO_GX_PROJ_MILLER:
        x[i] = y[i] = 0;
        break;
      default:
        x[i] = lastLon, y[i] = lastLat;
        break;
    }
  }
  return err;
}

int32_t QoGxMaInverse(const void* proj, double x, double y, double* lat, double* lon) {
  auto* p = static_cast<const QoTGxProjection*>(proj);
  if (!p || !lat || !lon) return 0;
  // Local results keep the caller's lat and lon untouched when the point is off the map.
  double la, lo;
  if (p->code == QO_GX_PROJ_ORTHO || p->code == QO_GX_PROJ_PERSPECTIVE) {
    if (!QoGxProjGlobeInverse(p, x, y, &la, &lo)) return 0;
  } else if (!Inverse(p->code, p->centerLat, p->centerLon, x, y, la, lo)) {
    return 0;
  }
  *lat = la, *lon = lo;
  return 1;
}

void QoGxMaOutline(const QoTGxProjection* p, std::vector<double>& x, std::vector<double>& y) {
  x.clear(), y.clear();
  if (!p) return;
  // Just short of 180, because -180 exactly would wrap to +180 and put the western edge on the
  // eastern side.
  const double west = p->centerLon - 179.9999, east = p->centerLon + 179.9999;
  auto add = [&](double lon, double lat) { x.push_back(lon), y.push_back(lat); };
  switch (p->code) {
    case QO_GX_PROJ_EQCYL:
    case QO_GX_PROJ_MERCATOR:
    case QO_GX_PROJ_MILLER:
      // These corners are map coordinates already, measured from the centre, so they skip the
      // projection below.
      for (auto [a, b] : {std::pair{-179.9999, -90.0},
                          {-179.9999, 90.0},
                          {179.9999, 90.0},
                          {179.9999, -90.0},
                          {-179.9999, -90.0}})
        add(a, b);
      break;
    case QO_GX_PROJ_SINUSOIDAL:
      for (int v = -90; v <= -10; v += 10) add(west, v);
      for (int k = -39; k <= 39; ++k) add(west, k * 0.25);
      for (int v = 10; v <= 90; v += 10) add(west, v);
      for (int v = 80; v >= 10; v -= 10) add(east, v);
      for (int k = 39; k >= -39; --k) add(east, k * 0.25);
      for (int v = -10; v >= -90; v -= 10) add(east, v);
      break;
    case QO_GX_PROJ_MOLLWEIDE:
    case QO_GX_PROJ_AITOFF:
      // Runs up the western edge and down the eastern one, in half-degree steps beyond 81 degrees
      // where the edge bends fastest, and ends at west -80 where it began.
      for (int v = -80; v <= 80; v += 5) add(west, v);
      for (int k = 0; k <= 18; ++k) add(west, 81 + 0.5 * k);
      for (int k = 0; k <= 17; ++k) add(east, 89.5 - 0.5 * k);
      for (int v = 80; v >= -80; v -= 5) add(east, v);
      for (int k = 0; k <= 18; ++k) add(east, -81 - 0.5 * k);
      for (int k = 0; k <= 19; ++k) add(west, -89.5 + 0.5 * k);
      break;
    case QO_GX_PROJ_AZEQ:
    case QO_GX_PROJ_STEREO: {
      // Both radii are the limits Inverse accepts: pi radians at 28 units each, and 89.
      double r = p->code == QO_GX_PROJ_AZEQ ? 28.0 * kPi : 89.0;
      for (int b = 0; b <= 360; b += 3) add(r * std::sin(b * kD2R), r * std::cos(b * kD2R));
      break;
    }
    case QO_GX_PROJ_ORTHO:
    case QO_GX_PROJ_PERSPECTIVE:
      QoGxProjGlobeOutline(p, x, y);
      return;
    default:
      return;
  }
  if (p->code == QO_GX_PROJ_SINUSOIDAL || p->code == QO_GX_PROJ_MOLLWEIDE ||
      p->code == QO_GX_PROJ_AITOFF) {
    int32_t n = int32_t(x.size());
    QoGxProjectLatLon(x.data(), y.data(), &n, p);
  }
  // Closes the ring exactly; sin(360 degrees), for one, does not come out as a true zero.
  if (!x.empty()) x.back() = x.front(), y.back() = y.front();
}

void QoGxMapsDrawOutline(const QoTGxProjection* p) {
  std::vector<double> x, y;
  QoGxMaOutline(p, x, y);
  if (x.size() >= 2) QoGxAddPolyline(x.data(), y.data(), int32_t(x.size()));
}

// Replaces both vectors, which must be equally long. Input points are kept as given, while
// inserted longitudes come from atan2 and lie within -180 to 180, so neighbours may jump by a full
// turn.
void QoGxProjDensifyLatLon(std::vector<double>& lat, std::vector<double>& lon, double spacing) {
  if (lat.size() < 2) return;
  if (!(spacing > 0)) spacing = 1.0;
  std::vector<double> la, lo;
  la.reserve(lat.size() * 2), lo.reserve(lon.size() * 2);
  auto vec = [](double a, double b, double* v) {
    v[0] = std::cos(a * kD2R) * std::cos(b * kD2R), v[1] = std::cos(a * kD2R) * std::sin(b * kD2R),
    v[2] = std::sin(a * kD2R);
  };
  for (size_t i = 0; i + 1 < lat.size(); ++i) {
    la.push_back(lat[i]), lo.push_back(lon[i]);
    if (lat[i] == QO_GX_BREAK || lat[i + 1] == QO_GX_BREAK) continue;
    double a[3], b[3];
    vec(lat[i], lon[i], a), vec(lat[i + 1], lon[i + 1], b);
    double dot = std::clamp(a[0] * b[0] + a[1] * b[1] + a[2] * b[2], -1.0, 1.0);
    double ang = std::acos(dot) * kR2D;
    int n = int(std::min(100000.0, std::floor(ang / spacing)));
    // Too short to divide, or the ends lie opposite each other: then no single great circle joins
    // them and s would be a zero divisor.
    if (n < 1 || std::sin(ang * kD2R) < 1e-12) continue;
    double s = std::sin(ang * kD2R);
    for (int k = 1; k <= n; ++k) {
      // Steps run from the start, leaving the remainder last: 2.5 degrees at spacing 1 gets points
      // at t = 0.4 and 0.8. The test on t keeps the end point from being added twice.
      double t = k * spacing / ang;
      if (t >= 1.0) break;
      double fa = std::sin((1 - t) * ang * kD2R) / s, fb = std::sin(t * ang * kD2R) / s;
      double v[3] = {fa * a[0] + fb * b[0], fa * a[1] + fb * b[1], fa * a[2] + fb * b[2]};
      la.push_back(std::atan2(v[2], std::hypot(v[0], v[1])) * kR2D);
      lo.push_back(std::atan2(v[1], v[0]) * kR2D);
    }
  }
  la.push_back(lat.back()), lo.push_back(lon.back());
  lat.swap(la), lon.swap(lo);
}

namespace {

// The piece being gathered, and the buffers it is projected in, kept for the line's pieces.
struct Piece {
  std::vector<double> lat, lon, x, y;
};

// Projects copies of the gathered points and leaves the piece empty for the next one. The pointers
// given to the callback lead into buffers the next call overwrites, so it must use or copy them at
// once.
void Emit(Piece& pc, const QoTGxProjection* p, QoTGxPieceFn emit, void* data) {
  int32_t n = int32_t(pc.lon.size());
  if (n >= 2) {
    std::vector<double>& x = pc.x;
    std::vector<double>& y = pc.y;
    x.assign(pc.lon.begin(), pc.lon.end());
    y.assign(pc.lat.begin(), pc.lat.end());
    QoGxProjectLatLon(x.data(), y.data(), &n, p);
    int32_t start = 0;
    // i == n acts as a closing break and is tested first, so x[n] is never read. Runs of a single
    // point are dropped, as they make no line.
    for (int32_t i = 0; i <= n; ++i)
      if (i == n || (x[i] == QO_GX_BREAK && y[i] == QO_GX_BREAK)) {
        if (i - start >= 2) emit(&x[size_t(start)], &y[size_t(start)], i - start, data);
        start = i + 1;
      }
  }
  pc.lat.clear(), pc.lon.clear();
}

void AddPolylineFn(const double* x, const double* y, int32_t n, void*) { QoGxAddPolyline(x, y, n); }

}  // namespace

// Walks the line segment by segment, gathering points in pc; a cut adds an edge point, emits the
// piece and seeds the next with the matching point on the other edge. Nothing is emitted for null
// arguments or fewer than two points.
void QoGxProjSplitPolyline(const double* lat, const double* lon, int32_t count, int32_t densify,
                           int32_t limit, const QoTGxProjection* p, QoTGxPieceFn emit, void* data) {
  if (!lat || !lon || !p || !emit || count < 2) return;
  // the points are read as they are unless densified, which needs copies it can grow
  std::vector<double> denseLat, denseLon;
  const double* la = lat;
  const double* lo = lon;
  size_t total = static_cast<size_t>(count);
  if (densify && count <= limit) {
    denseLat.assign(lat, lat + count), denseLon.assign(lon, lon + count);
    QoGxProjDensifyLatLon(denseLat, denseLon, 1.0);
    la = denseLat.data(), lo = denseLon.data(), total = denseLat.size();
  }
  const double beta = Wrap(p->centerLon + 180.0);
  Piece pc;
  pc.lat.reserve(total + 2), pc.lon.reserve(total + 2);
  pc.lat.push_back(la[0]), pc.lon.push_back(lo[0]);
  for (size_t i = 1; i < total; ++i) {
    double fp = la[i - 1], fc = la[i];
    double lp = WrapFull(lo[i - 1]), lc = WrapFull(lo[i]);
    double d = lc - lp;
    // d serves the pole test alone. -181 becomes 179 while 181 stays, and both fall inside its
    // window around 180.
    if (d >= -360.0 && d <= -180.0) d += 360.0;
    int32_t qp = QoGxProjLonQuadrant(p->centerLon, lp), qc = QoGxProjLonQuadrant(p->centerLon, lc);
    if (QoGxProjPolarCut(fp) && QoGxProjPolarCut(fc) && std::fabs(d) > 177.5 &&
        std::fabs(d) < 182.5) {
      // Both ends are within 5 degrees of a pole and about half a turn apart, so the segment
      // passes over it. From (88, 10) to (88, -170), d is 180 and lx is 10: the piece ends at
      // latitude 89.99999, longitude 10, and the next starts there at -170.
      double a = 90 - std::fabs(fp), b = 90 - std::fabs(fc), s = d < 0 ? -1 : 1;
      double lx = a + b > 0 ? lp + s * (180 - std::fabs(d)) * a / (a + b) : lp;
      double fx = std::copysign(90 - 1e-5, fp);
      pc.lat.push_back(fx), pc.lon.push_back(lx);
      Emit(pc, p, emit, data);
      // This must come before the plain crossing test: a point on the back meridian counts as
      // quarter 2, so a step to quarter 3 would be cut as if it had crossed.
      pc.lat.push_back(fx), pc.lon.push_back(lx >= 0 ? lx - 180 : lx + 180);
    } else if (std::fabs(Wrap(lp - beta)) <= 1e-9 || std::fabs(Wrap(lc - beta)) <= 1e-9) {
      // A point on the back meridian itself is drawn on the eastern edge (+180 from the
      // centre): a line from it into the western side starts over from that side's edge,
      // and a line coming to it from the western side ends on that side's edge.
      bool prevOn = std::fabs(Wrap(lp - beta)) <= 1e-9, curOn = std::fabs(Wrap(lc - beta)) <= 1e-9;
      if (prevOn && !curOn && qc == 3) {
        Emit(pc, p, emit, data);
        pc.lat.push_back(fp), pc.lon.push_back(Wrap(beta + 1e-5));
      } else if (curOn && !prevOn && qp == 3) {
        pc.lat.push_back(fc), pc.lon.push_back(Wrap(beta + 1e-5));
        // The push after the branches then starts the next piece with the point itself, on the
        // eastern edge.
        Emit(pc, p, emit, data);
      }
    } else if ((qp == 2 && qc == 3) || (qp == 3 && qc == 2)) {
      // the crossing from the longitude differences to the back meridian, wrapped, so that a
      // segment spanning 0 degrees places it right on maps centred near the seam
      double toP = std::fabs(Wrap(beta - lp)), toC = std::fabs(Wrap(lc - beta));
      // Latitude is interpolated linearly by longitude. With the centre at 0, going from (10, 170)
      // to (20, -160) gives toP = 10 and toC = 20, so f is 1/3 and the cut lies at latitude 13.33.
      double f = toP + toC > 0 ? toP / (toP + toC) : 0.0;
      double fx = fp + f * (fc - fp);
      // k is -1 going east and 1 going west, so each end stays on its own side: in that example
      // the piece ends at 179.99999 and the next starts at -179.99999.
      int32_t k = qp - qc;
      pc.lat.push_back(fx), pc.lon.push_back(Wrap(beta + 1e-5 * k));
      Emit(pc, p, emit, data);
      pc.lat.push_back(fx), pc.lon.push_back(Wrap(beta - 1e-5 * k));
    }
    pc.lat.push_back(la[i]), pc.lon.push_back(lo[i]);
  }
  Emit(pc, p, emit, data);
}

void QoGxAddLatLonPolyline(const double* lat, const double* lon, int32_t count, int32_t densify,
                           int32_t limit, const QoTGxProjection* p) {
  if (p && (p->code == QO_GX_PROJ_ORTHO || p->code == QO_GX_PROJ_PERSPECTIVE)) {
    // a globe view projects the line when each window paints it
    if (!lat || !lon || count < 2) return;
    std::vector<double> la(lat, lat + count), lo(lon, lon + count);
    // Lines longer than the limit go in with their own points only, as on flat maps.
    if (densify && count <= limit) QoGxProjDensifyLatLon(la, lo, 1.0);
    QoGxAddMapLineElem(la.data(), lo.data(), nullptr, int32_t(la.size()), 0);
    return;
  }
  QoGxProjSplitPolyline(lat, lon, count, densify, limit, p, AddPolylineFn, nullptr);
}

void QoGxMaProjInstall() {
  // The hook takes the projection as an untyped pointer, so whatever is passed through it must be
  // a QoTGxProjection or null.
  QoGxSetProjectionInverse(QoGxMaInverse);
  QoGxMapSetGlobeUpdater(QoGxMaGlobeUpdate);
}

/*
 * Builds the horizon mask of a site from a terrain tile, and finds where the lines of sight of a
 * mask reach a given altitude. QoAsDtedComputeMask fetches one tile around the site and walks
 * outward along evenly spaced azimuths on a sphere, keeping a profile of the samples that rise
 * above all nearer ones. QoAsMaskAltPoints reads such profiles, picks the line or profile segment
 * that crosses the altitude, and lets MaskAltRefine solve for the distance against the body's own
 * altitude. The mask owns its points and their profiles, and QoAsDtedFreeMask releases them, also
 * for a mask that was only partly built.
 */
#include "astro/terrain/QoAsDted.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsTfmMtx.h"
#include "astro/terrain/QoDbDted.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtSurfGeom.h"

namespace {

constexpr char kSource[] = "QoAsDted";
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kLatLimit = 1.53588974175501;       // 88 degrees
constexpr double kLonLimit = 3.1066860685499065;     // 178 degrees
constexpr double kHalfWidth = 0.020943951023931952;  // 1.2 degrees
constexpr double kLatClamp = 1.5690509975429023;     // 89.9 degrees
constexpr double kLonClamp = 3.139847324337799;      // 179.9 degrees
constexpr double kMaxStep = 0.000145444104332859;    // 30 arc seconds
// First sample of each walk, about 30 m from the site on a body of the Earth's size. Starting at
// zero would make the distance that the elevation formula divides by vanish for a sensor on the
// ground.
constexpr double kFirstAngle = 4.759988869075445e-06;

// Errors from the posting itself go to a local variable, so the caller sees the posted code.
void Post(QoErr code, int line, QoErr& err) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
  err = code;
}

constexpr int kNewtonPasses = 20;
constexpr int kBisections = 100;
constexpr double kAltTol = 0.01;  // m

// The distance d >= 0 along the line at which its altitude a(d) is h, from the guess in d.
// Newton's steps with a numerical slope, while they stay on the line ahead and inside the
// known bracket; otherwise bisection between 0 and a distance above h (reach, or one found
// by doubling). False when the line does not reach h ahead of its start: d is then 0.
template <class Alt>
bool MaskAltRefine(const Alt& a, double h, double reach, double& d) {
  // Newton's steps overwrite d, and the doubling below still wants the original guess as its
  // starting distance.
  const double guess = d;
  for (int pass = 0; pass < kNewtonPasses; ++pass) {
    const double ad = a(d);
    if (std::fabs(ad - h) <= kAltTol) {
      // A root behind the start or past the known bracket is a crossing on the wrong part of the
      // line, so bisection takes over.
      if (d >= 0 && (reach <= 0 || d <= reach)) return true;
      break;
    }
    // Altitude gained over the next half metre, doubled to give metres per metre.
    const double slope = 2 * (a(d + 0.5) - ad);
    // a flat altitude sends the step far off the line
    if (!(std::fabs(slope) > 1e-9)) break;
    const double next = d + (h - ad) / slope;
    if (!std::isfinite(next)) break;
    d = next;
  }
  double lo = 0, hi = reach;
  // Bisection needs its near end at or below h. The negated test also turns away an altitude that
  // is not a number.
  if (!(a(lo) <= h + kAltTol)) {
    d = 0;
    return false;
  }
  // With no known upper end, the distance doubles from at least 1 m until the altitude reaches h,
  // and gives up after 64 doublings.
  if (hi <= 0) {
    hi = std::fmax(std::isfinite(guess) ? guess : 0.0, 1.0);
    for (int k = 0; a(hi) < h; ++k) {
      if (k == 64) {
        d = 0;
        return false;
      }
      hi *= 2;
    }
  }
  for (int k = 0; k < kBisections; ++k) {
    d = 0.5 * (lo + hi);
    const double ad = a(d);
    if (std::fabs(ad - h) <= kAltTol) return true;
    if (ad < h)
      lo = d;
    else
      hi = d;
  }
  return true;
}

}  // namespace

// Frees profiles for the first count points, so count has to cover each point whose arrays were
// allocated. err comes back 0 whatever the frees report.
void QoAsDtedFreeMask(QoTAsDtedMask* mask, QoErr& err) {
  err = 0;
  if (!mask) return;
  QoErr e;
  if (mask->points) {
    for (int32_t i = 0; i < mask->count; ++i) {
      QoMMemFree(mask->points[i].ranges, e);
      QoMMemFree(mask->points[i].elevations, e);
    }
    QoMMemFree(mask->points, e);
  }
  QoMMemFree(mask, e);
}

// Changes the caller's site as well: the longitude is wrapped into -pi to pi and, with
// useTerrainAlt, the altitude is replaced. The returned mask belongs to the caller.
QoTAsDtedMask* QoAsDtedComputeMask(QoTAsCentBody* cb, double* site, double sensorHeight,
                                   int32_t useTerrainAlt, int32_t coarse, QoErr& err) {
  err = 0;
  if (!cb || !site) return Post(QO_ERR_NULL_ARG, __LINE__, err), nullptr;
  double& lon = site[1];
  while (lon > kPi + 1e-10) lon -= kTwoPi;
  while (lon < -kPi - 1e-10) lon += kTwoPi;
  lon = std::fmin(std::fmax(lon, -kPi), kPi);
  const double lat = site[0];
  // the walk's region would cross a pole or the date line
  if (!(std::fabs(lat) <= kLatLimit) || !(std::fabs(lon) <= kLonLimit))
    return Post(QO_AS_ERR_NO_TERRAIN, __LINE__, err), nullptr;
  // Azimuths 5 degrees apart when coarse, 1 degree otherwise.
  const int32_t n = coarse ? 72 : 360;
  const double azStep = kTwoPi / n;
  // Meridians close up towards the poles, so the same ground width needs more longitude: at 60
  // degrees of latitude 1.2 degrees become 2.4. The same angle limits the length of the walks, and
  // one that leaves the tile earlier stops there.
  const double maxAngle = kHalfWidth / std::cos(lat);
  double region[4] = {std::fmax(lat - kHalfWidth, -kLatClamp),
                      std::fmax(lon - maxAngle, -kLonClamp), std::fmin(lat + kHalfWidth, kLatClamp),
                      std::fmin(lon + maxAngle, kLonClamp)};
  QoErr e = 0;
  QoTDbDtedGrid* tile = QoDbDtedGetTile(cb, region, e);
  if (!tile) return err = QO_AS_ERR_NO_TERRAIN, nullptr;
  // Without this a hole in the data would fail the height lookup and end a walk as if the tile
  // stopped there.
  QoDbDtedGridVoidToZero(tile);
  e = 0;
  double h0 = QoDbDtedGridHeight(tile, lat, lon, e);
  if (useTerrainAlt) site[2] = h0;
  const double R = QoAsCbRadiusDetic(cb, lat, lon, e);
  // Distance of the sensor from the centre, on a sphere with the body's radius at the site; sample
  // heights are added to the same R.
  const double r0 = R + sensorHeight + site[2];
  // Geometric mean of the two post spacings. It is doubled when coarse and then capped, so a 20
  // arc second tile walked coarsely uses 30 arc seconds rather than 40.
  double step = std::sqrt(tile->dLat * tile->dLon);
  if (!(step > 0) || !std::isfinite(step)) {
    // a tile without post spacing would make the walk endless
    QoErr f;
    QoDbDtedGridFree(tile, f);
    return Post(QO_AS_ERR_NO_TERRAIN, __LINE__, err), nullptr;
  }
  if (coarse) step *= 2;
  if (step > kMaxStep) step = kMaxStep;
  const size_t room = static_cast<size_t>(std::ceil(maxAngle / step)) + 10;
  std::vector<double> ranges, elevs;
  ranges.reserve(room);
  elevs.reserve(room);

  auto* mask = static_cast<QoTAsDtedMask*>(QoMMemAlloc(1, sizeof(QoTAsDtedMask), e));
  if (mask)
    mask->points = static_cast<QoTAzElMaskPoint*>(QoMMemAlloc(n + 1, sizeof(QoTAzElMaskPoint), e));
  // Shared way out for failed allocations: it releases the partly built mask and the tile, posts
  // the error and gives null.
  auto outOfMemory = [&]() {
    QoErr f;
    QoAsDtedFreeMask(mask, f);
    QoDbDtedGridFree(tile, f);
    Post(QO_ERR_NO_MEMORY, __LINE__, err);
    return nullptr;
  };
  if (!mask || !mask->points) return outOfMemory();
  mask->siteLat = lat;
  mask->siteLon = lon;
  mask->siteAlt = sensorHeight + site[2];
  double lla[3] = {lat, lon, mask->siteAlt};
  QoAsCb1PtLLAToCart(cb, lla, nullptr, mask->sitePos, nullptr, e);
  const double start[2] = {lat, lon};
  // Every azimuth walks the same central angles: their cosines and sines once for all.
  struct Walk {
    double cos, sin;
  };
  std::vector<Walk> walk;
  for (double psi = kFirstAngle; psi <= maxAngle; psi += step)
    walk.push_back({std::cos(psi), std::sin(psi)});
  const Walk first{std::cos(kFirstAngle), std::sin(kFirstAngle)};
  QoTUtSphOrigin origin;
  QoUtSphGeomOrigin(start, &origin);
  double dir[3];
  auto heightAt = [&](const Walk& w, QoErr& he) {
    double plat, plon;
    QoUtSphGeomDestinationAlong(origin, dir, w.cos, w.sin, &plat, &plon);
    he = 0;
    return QoDbDtedGridHeight(tile, plat, plon, he);
  };
  int32_t k = 0;
  // The loop runs to k = n inclusive, which gives 73 or 361 points with the last one closing the
  // circle at 2 pi. Azimuths are computed from k so that rounding does not add up, and the test on
  // k keeps the index inside the array.
  for (double az = 0; az <= kTwoPi + 1e-6 && k <= n; az = (++k) * azStep) {
    ranges.clear();
    elevs.clear();
    QoUtSphGeomHeading(origin, az, dir);
    QoErr he;
    double h = heightAt(first, he);
    // A failed first lookup counts as height 0, so a profile has at least one entry.
    if (he) h = 0;
    double r = R + h;
    // Law of cosines for the slant range; the elevation is the height above the sensor's
    // horizontal plane over that range. Ground 100 m higher and 10 km away loses about 7.8 m to
    // curvature: 92.2 / 10000 gives 0.0092 rad.
    double d = std::sqrt(r * r + r0 * r0 - 2 * r0 * r * first.cos);
    double el = std::fabs(r - r0) < 0.5 ? 0.0 : std::asin((r * first.cos - r0) / d);
    ranges.push_back(d);
    elevs.push_back(el);
    double highest = el, lastRange = d;
    for (const Walk& w : walk) {
      h = heightAt(w, he);
      if (he) break;
      r = R + h;
      d = std::sqrt(r * r + r0 * r0 - 2 * r0 * r * w.cos);
      lastRange = d;
      double e2 = std::asin((r * w.cos - r0) / d);
      // Samples hidden behind nearer ground are left out, so the elevations of a profile strictly
      // increase and its last entry equals the point's elevation.
      if (e2 > highest) {
        highest = e2;
        ranges.push_back(d);
        elevs.push_back(e2);
      }
    }
    QoTAzElMaskPoint& p = mask->points[k];
    p.azimuth = az;
    p.elevation = highest;
    p.count = static_cast<int32_t>(ranges.size());
    p.ranges = static_cast<double*>(QoMMemAlloc(p.count, sizeof(double), e));
    p.elevations = static_cast<double*>(QoMMemAlloc(p.count, sizeof(double), e));
    // Raised before the allocations are checked, so the cleanup reaches this point's arrays too.
    mask->count = k + 1;
    if (!p.ranges || !p.elevations) return outOfMemory();
    std::memcpy(p.ranges, ranges.data(), p.count * sizeof(double));
    std::memcpy(p.elevations, elevs.data(), p.count * sizeof(double));
    if (lastRange > mask->maxRange) mask->maxRange = lastRange;
  }
  QoErr f;
  QoDbDtedGridFree(tile, f);
  return mask;
}

// Accepts 0 to 2 pi within 1e-6 rad; a circle given as -pi to pi does not count.
int32_t QoAsIsFullCircle(double lower, double upper) {
  return std::fabs(lower) <= 1e-06 && std::fabs(upper - kTwoPi) <= 1e-06 ? 1 : 0;
}

double* QoAsMaskAltPoints(QoTAsCentBody* cb, const double* site, const QoTAzElMaskPoint* pts,
                          int32_t count, double h, QoErr& err) {
  err = 0;
  if (!cb || !site || !pts || count < 1) return Post(QO_AS_ERR_NULL_ARG, __LINE__, err), nullptr;
  auto* out =
      static_cast<double*>(QoMMemAlloc(3 * static_cast<size_t>(count), sizeof(double), err));
  if (!out) return nullptr;
  double T[9], F[3];
  QoErr e = 0;
  QoAsCbTopoToFixedMtx(cb, site[0], site[1], T, e);
  QoAsCb1PtLLAToCart(cb, site, nullptr, F, nullptr, e);
  const double R = std::sqrt(F[0] * F[0] + F[1] * F[1] + F[2] * F[2]);
  // Equals (R + h) squared minus R squared, the constant term of the quadratic in sphereGuess.
  const double k = (h + 2 * R) * h;
  // Body-fixed unit vector from an azimuth and elevation, through local axes north, east and down.
  // Elevations below the horizon are raised to 0.
  auto dir = [&](double elev, double az, double* u) {
    double ep = elev < 0 ? 0 : elev;
    double l[3] = {std::cos(ep) * std::cos(az), std::cos(ep) * std::sin(az), -std::sin(ep)};
    for (int i = 0; i < 3; ++i) u[i] = T[3 * i] * l[0] + T[3 * i + 1] * l[1] + T[3 * i + 2] * l[2];
  };
  auto altOf = [&](const double* p) {
    double lla[3];
    QoAsCb1PtCartToLLA(cb, p, nullptr, lla, nullptr, err);
    return lla[2];
  };
  // Positive root of |F + d * u| = R + h. Straight up it gives d = h. It treats the body as a
  // sphere around the site's radius, and MaskAltRefine then corrects the distance.
  auto sphereGuess = [&](const double* u) {
    double g = -2 * R * ((u[0] * F[0] + u[1] * F[1] + u[2] * F[2]) / R);
    return (g + std::sqrt(g * g + 4 * k)) / 2;
  };
  bool failed = false;
  for (int32_t i = 0; i < count; ++i) {
    const QoTAzElMaskPoint& pt = pts[i];
    double u[3], S[3] = {F[0], F[1], F[2]}, d;
    double reach = 0;  // a distance along u known to lie above h; 0 when none is known
    if (pt.count <= 0 || !pt.ranges || !pt.elevations) {
      dir(pt.elevation, pt.azimuth, u);
      d = sphereGuess(u);
    } else {
      // Searches inward from the farthest entry for a sample at or below h. Pprev keeps the sample
      // just beyond it, which lies above h, so the crossing is between the two.
      int32_t j = pt.count - 1;
      double Pj[3], Pprev[3] = {0, 0, 0};
      for (; j > 0; --j) {
        dir(pt.elevations[j], pt.azimuth, u);
        for (int c = 0; c < 3; ++c) Pj[c] = F[c] + pt.ranges[j] * u[c];
        if (altOf(Pj) <= h) break;
        std::memcpy(Pprev, Pj, sizeof Pj);
      }
      bool low = true;
      if (j == 0) {
        // the walk stops at the first sample, whether or not it lies at or below h
        dir(pt.elevations[0], pt.azimuth, u);
        for (int c = 0; c < 3; ++c) Pj[c] = F[c] + pt.ranges[0] * u[c];
        low = altOf(Pj) <= h;
        if (!low) reach = pt.ranges[0];
      }
      if (!low || j == pt.count - 1) {
        // No sample low enough (the line to the first sample crosses h), or the last one
        // is: the line of sight from the site.
        d = sphereGuess(u);
      } else {
        double diff[3] = {Pprev[0] - Pj[0], Pprev[1] - Pj[1], Pprev[2] - Pj[2]};
        double len = std::sqrt(diff[0] * diff[0] + diff[1] * diff[1] + diff[2] * diff[2]);
        for (int c = 0; c < 3; ++c) {
          S[c] = Pj[c];
          u[c] = len > 0 ? diff[c] / len : 0;
        }
        // The search now starts at the lower sample and heads for the higher one, beginning
        // halfway with the segment length as the upper bracket.
        d = len / 2;
        reach = len;
      }
    }
    double P[3];
    auto at = [&](double dd) {
      double q[3] = {S[0] + dd * u[0], S[1] + dd * u[1], S[2] + dd * u[2]};
      return altOf(q);
    };
    if (!MaskAltRefine(at, h, reach, d)) failed = true;
    for (int c = 0; c < 3; ++c) P[c] = S[c] + d * u[c];
    // Below 9000 m the finished point is lifted by 10 m of altitude.
    if (h < 9000.0) {
      double lla[3];
      QoAsCb1PtCartToLLA(cb, P, nullptr, lla, nullptr, err);
      lla[2] += 10.0;
      QoAsCb1PtLLAToCart(cb, lla, nullptr, P, nullptr, err);
    }
    std::memcpy(out + 3 * i, P, sizeof P);
  }
  // A line without a crossing leaves its point at the start of the line and does not stop the
  // others. The caller then receives both the array and an error, and still has to free the array.
  if (failed) Post(QO_AS_ERR_NO_CONVERGE, __LINE__, err);
  return out;
}

/*
 * Turns a list of waypoints into timed body-fixed positions and velocities along arcs, and reads a
 * state back out of such samples at a given time. QoAsArcBuildRoute has QoAsArcBuildTurns replace
 * turning waypoints by arc points, lets QoAsArcFillTimes time those points where the method needs
 * it, then samples each leg and steps through the samples with a running clock. The CubicSpline
 * method also prepares a DistanceSpline over the whole route before that walk. QoAsArcRouteState
 * works only on the finished arrays, which come from QoMMemAlloc and belong to the caller. The one
 * piece of shared state is the cached turn granularity.
 */
#include "astro/geometry/QoAsArcRoute.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "astro/bodies/QoAsJpl.h"
#include "astro/geometry/QoAsGreatArc.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtVector.h"

namespace {

constexpr char kSource[] = "QoAsArcRoute";
constexpr double kPi = 3.141592653589793;
// Marks a route point whose time is not known yet; QoAsArcFillTimes compares against exactly this
// value.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kDefaultGranDeg = 2.0;
// Finer than this a turn would be made of hundreds of thousands of points.
constexpr double kMinGranDeg = 0.001;

// In degrees. The environment is consulted once, so a later change of the variable shows only
// after QoAsArcRouteResetForTest has put the 0 back.
double gTurnGranDeg = 0.0;  // 0: not read yet

// The caller passes its own __LINE__, so the post points at the failing check. The local e keeps
// the posting from overwriting the code the caller has just put in its err.
void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
}

void Sub(const double* a, const double* b, double* o) {
  QoErr e;
  QoUtVecSub(a, b, o, e);
}
double Mag(const double* a) {
  QoErr e;
  return QoUtVecMag(a, e);
}
void Cross(const double* a, const double* b, double* o) {
  QoErr e;
  QoUtVecCross(a, b, o, e);
}
// Unit vector of v into out; the zero vector when v is too short.
void Unit(const double* v, double* out) {
  double m = Mag(v);
  for (int k = 0; k < 3; ++k) out[k] = m > 0.0 ? v[k] / m : 0.0;
}
// Exactly parallel inputs give the zero vector through Unit rather than a division by zero, so a
// leg whose ends coincide has a zero normal.
void UnitCross(const double* a, const double* b, double* out) {
  double x[3];
  Cross(a, b, x);
  Unit(x, out);
}

void WpPos(QoTAsCentBody* cb, const QoTAsArcWaypoint& w, double* pos, QoErr& err) {
  const double lla[3] = {w.lat, w.lon, w.alt};
  QoAsCb1PtLLAToCart(cb, lla, nullptr, pos, nullptr, err);
}

// lat/lon/alt of a position into a waypoint, a negative altitude made 0.
void SetWpFromPos(QoTAsCentBody* cb, const double* pos, QoTAsArcWaypoint& w, QoErr& err) {
  double lla[3];
  QoAsCb1PtCartToLLA(cb, pos, nullptr, lla, nullptr, err);
  w.lat = lla[0];
  w.lon = lla[1];
  w.alt = lla[2] < 0.0 ? 0.0 : lla[2];
}

double WpArcLength(QoTAsCentBody* cb, const QoTAsArcWaypoint& a, const QoTAsArcWaypoint& b) {
  const double l1[3] = {a.lat, a.lon, a.alt}, l2[3] = {b.lat, b.lon, b.alt};
  return QoAsArcLength(cb, l1, l2, nullptr, nullptr);
}

// Distance run along the route against time for the CubicSpline method: the monotone
// piecewise-cubic (Fritsch-Carlson) curve through the route points' times and the distances
// run to them. Monotone, so the speed is never negative and never overshoots between points
// that the vehicle passes at the same pace; its slope is continuous across the waypoints.
struct DistanceSpline {
  // The three run in parallel, one entry per route point, and leg j lies between entries j and j +
  // 1. BuildSpline fills t and s, with s starting at 0; Slopes must run after that and before At,
  // StartAccel or TimeAt.
  std::vector<double> t, s, m;  // times, distances run, slopes (speeds) at the points

  static int Sign(double x) { return (x > 0.0) - (x < 0.0); }

  void Slopes() {
    const size_t n = t.size();
    m.assign(n, 0.0);
    if (n < 2) return;
    std::vector<double> h(n - 1), d(n - 1);
    for (size_t k = 0; k + 1 < n; ++k) {
      h[k] = t[k + 1] - t[k];
      // A leg without duration counts as slope 0, which avoids dividing by zero and makes the
      // points beside it points of rest.
      d[k] = h[k] > 0.0 ? (s[k + 1] - s[k]) / h[k] : 0.0;
    }
    if (n == 2) {
      m[0] = m[1] = d[0];
      return;
    }
    for (size_t k = 1; k + 1 < n; ++k) {
      // If either neighbouring leg stands still the slope stays 0, so the vehicle comes to rest at
      // the point; the mean below would otherwise divide by zero.
      if (Sign(d[k - 1]) != Sign(d[k]) || d[k - 1] == 0.0 || d[k] == 0.0) continue;
      // Weighted harmonic mean of the two leg speeds, which leans to the slower one. With h 10 and
      // 10 and d 10 and 30, both weights are 30 and the slope is 60 / (3 + 1) = 15, not 20.
      const double w1 = 2.0 * h[k] + h[k - 1], w2 = h[k] + 2.0 * h[k - 1];
      m[k] = (w1 + w2) / (w1 / d[k - 1] + w2 / d[k]);
    }
    m[0] = Edge(h[0], h[1], d[0], d[1]);
    m[n - 1] = Edge(h[n - 2], h[n - 3], d[n - 2], d[n - 3]);
  }
  // The one-sided three-point slope at an end, kept from overshooting.
  static double Edge(double h0, double h1, double d0, double d1) {
    if (!(h0 + h1 > 0.0)) return d0;
    // Extrapolates the trend of the first two legs to the end point. With h 10 and 10 and d 20 and
    // 30 this is (30 * 20 - 10 * 30) / 20 = 15. With d 10 and 40 it would be -5, which the sign
    // test turns into 0 so that the curve does not start backwards.
    double v = ((2.0 * h0 + h1) * d0 - h0 * d1) / (h0 + h1);
    if (Sign(v) != Sign(d0)) return 0.0;
    if (Sign(d0) != Sign(d1) && std::fabs(v) > 3.0 * std::fabs(d0)) return 3.0 * d0;
    return v;
  }
  // Distance run and speed at a time u after the start of leg j.
  void At(size_t j, double u, double* dist, double* speed) const {
    const double h = t[j + 1] - t[j];
    if (!(h > 0.0)) {
      if (dist) *dist = s[j];
      if (speed) *speed = 0.0;
      return;
    }
    // x is the share of the leg's time that has passed, 0 to 1; the polynomials are the cubic
    // Hermite basis, so the curve meets s and m exactly at both ends.
    const double x = u / h, x2 = x * x, x3 = x2 * x;
    if (dist)
      *dist = (2 * x3 - 3 * x2 + 1) * s[j] + (x3 - 2 * x2 + x) * h * m[j] +
              (-2 * x3 + 3 * x2) * s[j + 1] + (x3 - x2) * h * m[j + 1];
    if (speed)
      *speed = (6 * x2 - 6 * x) * (s[j] - s[j + 1]) / h + (3 * x2 - 4 * x + 1) * m[j] +
               (3 * x2 - 2 * x) * m[j + 1];
  }
  // Acceleration just after the start of leg j.
  double StartAccel(size_t j) const {
    // Second derivative of the Hermite cubic at x = 0. A leg of 100 in time 10 with slopes 5 and
    // 15 gives (60 - 20 - 30) / 10 = 1, the constant acceleration that fits those numbers.
    const double h = t[j + 1] - t[j];
    if (!(h > 0.0)) return 0.0;
    return (6.0 * (s[j + 1] - s[j]) / h - 4.0 * m[j] - 2.0 * m[j + 1]) / h;
  }
  // Time after the start of leg j at which the distance run reaches dist (bisection: the
  // curve is monotone on the leg).
  double TimeAt(size_t j, double dist) const {
    double lo = 0.0, hi = t[j + 1] - t[j];
    if (!(hi > 0.0)) return 0.0;
    // The tolerance grows with the leg's duration, and the cap of 200 ends the loop even if
    // rounding keeps the bracket wider. A target outside the leg's distances converges on the
    // nearer end.
    for (int it = 0; it < 200 && hi - lo > 1e-12 * (1.0 + hi); ++it) {
      const double mid = 0.5 * (lo + hi);
      double d;
      At(j, mid, &d, nullptr);
      (d < dist ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
  }
};

// The turn records stay owned by the original waypoint, so the copy must not carry their pointers.
// index ties the copy to the caller's waypoint array; -1 means it has no counterpart there.
QoTAsArcWaypoint PlainCopy(const QoTAsArcWaypoint& w, int32_t index) {
  QoTAsArcWaypoint c = w;
  c.turnEntry = c.turnCentre = c.turnExit = nullptr;
  c.index = index;
  return c;
}

// The record becomes the caller's; QoAsArcBuildTurns hangs it on a waypoint, where
// QoAsArcWaypointFreeTurns releases it.
QoTAsArcWaypoint* NewRecord(const QoTAsArcWaypoint& w, QoErr& err) {
  auto* r = static_cast<QoTAsArcWaypoint*>(QoMMemAlloc(1, sizeof(QoTAsArcWaypoint), err));
  if (r) *r = PlainCopy(w, w.index);
  return r;
}

// per is the number of values that make one element of the result, 3 for vectors. At least one
// element is requested even for an empty v. T is copied bytewise, so it must stay trivially
// copyable.
template <class T>
T* CopyOut(const std::vector<T>& v, size_t per, QoErr& err) {
  size_t n = v.size() / per;
  T* out = static_cast<T*>(QoMMemAlloc(n ? n : 1, per * sizeof(T), err));
  if (out && !v.empty()) std::memcpy(out, v.data(), v.size() * sizeof(T));
  return out;
}

// Velocity along the leg with normal n at a point: horizontal part along n x N,
// climb along the surface normal N.
void LegVelocity(QoTAsCentBody* cb, const double* lla, const double* legNormal, double speed,
                 double climb, double* vel, QoErr& err) {
  double N[3], u[3];
  QoAsCbSurfNormDetic(cb, lla[0], lla[1], N, err);
  UnitCross(legNormal, N, u);
  // speed is the total speed, so the horizontal part is what the climb leaves: speed 13 with climb
  // 5 leaves 12. If the climb is as large as the speed or larger, the horizontal part is 0 instead
  // of the root of a negative number.
  double h2 = speed * speed - climb * climb;
  double h = h2 > 0.0 ? std::sqrt(h2) : 0.0;
  for (int k = 0; k < 3; ++k) vel[k] = h * u[k] + climb * N[k];
}

}  // namespace

double QoAsArcTurnGranularity() {
  if (gTurnGranDeg == 0.0) {
    gTurnGranDeg = kDefaultGranDeg;
    if (const char* s = std::getenv("QRV_GA_TURN_GRAN_DEG")) {
      double g = std::atof(s);
      // 0, negative, unreadable or tiny values would make endless turns
      if (std::isfinite(g) && g >= kMinGranDeg) gTurnGranDeg = g;
    }
  }
  return gTurnGranDeg;
}

void QoAsArcRouteResetForTest() { gTurnGranDeg = 0.0; }

// Clearing the pointers matters because QoAsArcBuildTurns reads the previous waypoint's turnExit
// to decide where a leg starts.
void QoAsArcWaypointFreeTurns(QoTAsArcWaypoint* wp, QoErr& err) {
  err = 0;
  if (!wp) return;
  QoMMemFree(wp->turnEntry, err);
  QoMMemFree(wp->turnCentre, err);
  QoMMemFree(wp->turnExit, err);
  wp->turnEntry = wp->turnCentre = wp->turnExit = nullptr;
}

// start and end are vectors from centre, not positions. angle may exceed half a turn; 0 asks for
// it to be measured between the two. The points include both ends, and the array is the caller's
// to free.
void QoAsArcTurnPoints(QoTAsCentBody* cb, const QoTAsArcWaypoint* corner, const double* centre,
                       const double* start, const double* end, double angle,
                       QoTAsArcWaypoint** points, int32_t* count, QoErr& err) {
  err = 0;
  const double g = QoAsArcTurnGranularity();
  if (!cb || !corner || !centre || !start || !end) return void(err = QO_AS_ERR_NULL_ARG);
  if (!points || !count) return void(err = QO_AS_ERR_NULL_OUT);
  *points = nullptr;
  *count = 0;
  if (angle == 0.0) angle = QoAsArcAngle(start, end);
  // No turn is not an error: count stays 0 and the caller keeps the plain waypoint. The negated
  // test also stops on NaN.
  if (!(angle > 0.0)) return;
  const double step = g * 0.017453292519943295;
  double axis[3];
  UnitCross(start, end, axis);
  // start x end gives the axis of the shorter way round, so an arc of more than half a turn needs
  // the opposite axis to arrive at end.
  if (angle > kPi)
    for (double& a : axis) a = -a;
  std::vector<QoTAsArcWaypoint> pts;
  auto add = [&](const double* rel) {
    double p[3];
    for (int k = 0; k < 3; ++k) p[k] = centre[k] + rel[k];
    QoTAsArcWaypoint w = PlainCopy(*corner, -1);
    SetWpFromPos(cb, p, w, err);
    w.accel = 0.0;
    // The time is left open for QoAsArcFillTimes, and radius 0 keeps the point from asking for a
    // turn of its own.
    w.time = kInf;
    w.turnRadius = 0.0;
    pts.push_back(w);
  };
  add(start);
  // Strictly below angle, as end is added separately. An arc of 5 degrees at granularity 2 gets
  // points at 0, 2, 4 and 5.
  for (int k = 1; k * step < angle; ++k) {
    double r[3];
    QoAsArcRotateVec(axis, start, k * step, r, err);
    add(r);
  }
  add(end);
  // Only the last arc point takes the corner's acceleration, because the onward leg starts there.
  pts.back().accel = corner->accel;
  *points = CopyOut(pts, 1, err);
  if (*points) *count = static_cast<int32_t>(pts.size());
}

// Besides the new route array, which the caller frees, this changes wps: each turned waypoint gets
// entry, centre and exit records. The first and last waypoints are never turned, since a turn
// needs a leg on both sides.
void QoAsArcBuildTurns(QoTAsCentBody* cb, QoTAsArcWaypoint* wps, int32_t count,
                       QoTAsArcWaypoint** route, int32_t* routeCount, QoErr& err) {
  err = 0;
  if (!cb || !wps) return void(err = QO_AS_ERR_NULL_ARG);
  if (!route || !routeCount) return void(err = QO_AS_ERR_NULL_OUT);
  *route = nullptr;
  *routeCount = 0;
  if (count < 1) return void(err = QO_AS_ERR_NULL_ARG);
  bool anyTurn = false;
  for (int32_t i = 0; i < count; ++i) anyTurn |= wps[i].turnRadius > 0.0;
  std::vector<QoTAsArcWaypoint> out;
  if (!anyTurn || count < 3) {
    for (int32_t i = 0; i < count; ++i) out.push_back(PlainCopy(wps[i], i));
  } else {
    out.push_back(PlainCopy(wps[0], 0));
    for (int32_t i = 1; i + 1 < count; ++i) {
      QoTAsArcWaypoint& B = wps[i];
      const QoTAsArcWaypoint& prev = wps[i - 1];
      // After a turn the incoming leg starts at that turn's exit, not at the waypoint, so
      // waypoints have to be handled in order.
      const QoTAsArcWaypoint& A =
          ((prev.turnMode == 0 || prev.turnMode == 1) && prev.turnExit) ? *prev.turnExit : prev;
      const QoTAsArcWaypoint& C = wps[i + 1];
      const double R = B.turnRadius;
      const int32_t mode = B.turnMode;
      // Turns of an earlier build are replaced.
      QoErr e2;
      QoAsArcWaypointFreeTurns(&B, e2);
      double a[3], b[3], c[3];
      WpPos(cb, A, a, err);
      WpPos(cb, B, b, err);
      WpPos(cb, C, c, err);
      if (err) return;
      QoTAsArcWaypoint* arc = nullptr;
      int32_t arcCount = 0;
      double entry[3], exitP[3], centre[3];
      int32_t keyPoint = 0;
      bool turned = false;
      if (R > 0.0 && (mode == 0 || mode == 1)) {
        double ba[3], bc[3];
        Sub(a, b, ba);
        Sub(c, b, bc);
        // Angle between the way back and the way on: pi means straight ahead, near 0 means almost
        // a reversal. A leg of zero length is taken as straight ahead.
        double theta = QoAsArcAngle(ba, bc);
        if (Mag(ba) == 0.0 || Mag(bc) == 0.0) theta = kPi;
        if (theta / 2 > 0.0) {
          // Distance from the corner to the tangent points of a circle of radius R. At a right
          // angle tan(45 degrees) is 1, so R = 10 gives d = 10.
          double d = R / std::tan(theta / 2);
          double u1[3], u2[3], n[3], nn[3], t[3];
          Sub(b, a, t);
          Unit(t, u1);
          Sub(c, b, t);
          Unit(t, u2);
          UnitCross(u2, u1, n);
          for (int k = 0; k < 3; ++k) nn[k] = -n[k];
          if (mode == 0) {
            double L1 = Mag(ba), L2 = Mag(bc);
            // Mode 0 cuts the corner, so both tangent points must lie inside their legs; otherwise
            // the waypoint stays a plain corner.
            if (L1 > d && L2 > d) {
              double s[3], en[3];
              // s and en become the radius vectors to entry and exit. In plane coordinates with a
              // (0,0), b (100,0), c (100,100) and R 10, entry is (90,0), centre (90,10) and exit
              // (100,10).
              Cross(n, u1, s);
              Cross(n, u2, en);
              for (int k = 0; k < 3; ++k) {
                s[k] *= R;
                en[k] *= R;
                entry[k] = a[k] + (L1 - d) * u1[k];
                centre[k] = entry[k] - s[k];
                exitP[k] = centre[k] + en[k];
              }
              double ang = QoAsArcAngle(s, en);
              QoAsArcTurnPoints(cb, &B, centre, s, en, ang, &arc, &arcCount, err);
              // The arc passes beside the waypoint, so its middle point stands in for it: point 2
              // of 5.
              keyPoint = arcCount / 2;
              turned = true;
            }
          } else {
            // Mode 1 passes through the waypoint and starts turning there, on a circle tangent to
            // the incoming leg, until it heads straight for c.
            double p[3], co[3];
            Cross(n, u1, p);
            for (int k = 0; k < 3; ++k) {
              p[k] *= R;
              centre[k] = b[k] - p[k];
            }
            Sub(c, centre, co);
            // No tangent reaches c from inside the circle, so if c is closer to this centre than
            // R, the circle on the other side of the leg is tried.
            bool first = Mag(co) >= R;
            if (!first) {
              Cross(nn, u1, p);
              for (int k = 0; k < 3; ++k) {
                p[k] *= R;
                centre[k] = b[k] - p[k];
              }
              Sub(c, centre, co);
            }
            double D = Mag(co);
            if (D > 0.0) {
              double phi = QoAsArcAngle(p, co);
              QoErr e3 = 0;
              // At the centre, the angle between the direction to c and the radius to the tangent
              // point. R = 5 and D = 10 give 60 degrees.
              double beta = QoUtSafeAcos(R / D, e3);
              double ang;
              // phi never exceeds pi, so for the first centre theta tells which way round c lies.
              // With phi 132 and beta 86 degrees, a c ahead needs a turn of 46, while a c behind
              // needs 360 - 132 - 86 = 142.
              if (theta <= kPi / 2)
                ang = 2 * kPi - phi - beta;
              else
                ang = first ? phi - beta : 2 * kPi - beta;
              if (ang > 0.0) {
                double rot[3], end[3];
                QoAsArcRotateVec(first ? nn : n, p, ang, rot, err);
                for (int k = 0; k < 3; ++k) {
                  exitP[k] = centre[k] + rot[k];
                  end[k] = exitP[k] - centre[k];
                  entry[k] = b[k];
                }
                QoAsArcTurnPoints(cb, &B, centre, p, end, ang, &arc, &arcCount, err);
                keyPoint = 0;
                turned = true;
              }
            }
          }
        }
      }
      // arc is a raw allocation, so each way out of this loop body from here on has to free it.
      if (err) {
        QoMMemFree(arc, e2);
        return;
      }
      if (turned && arcCount >= 1) {
        // The records start as copies of the waypoint and then get their own lat/lon/alt. If a
        // later step fails, those already made stay attached to B and are released with it.
        B.turnEntry = NewRecord(B, err);
        B.turnExit = NewRecord(B, err);
        B.turnCentre = NewRecord(B, err);
        if (err) {
          QoMMemFree(arc, e2);
          return;
        }
        SetWpFromPos(cb, entry, *B.turnEntry, err);
        SetWpFromPos(cb, exitP, *B.turnExit, err);
        SetWpFromPos(cb, centre, *B.turnCentre, err);
        // Only this arc point carries the waypoint's index and time. Through the index,
        // QoAsArcBuildRoute writes speed, acceleration and time back to the caller's waypoint.
        arc[keyPoint].index = i;
        arc[keyPoint].time = B.time;
        out.insert(out.end(), arc, arc + arcCount);
      } else {
        out.push_back(PlainCopy(B, i));
      }
      QoMMemFree(arc, e2);
      if (err) return;
    }
    out.push_back(PlainCopy(wps[count - 1], count - 1));
  }
  *route = CopyOut(out, 1, err);
  if (*route) *routeCount = static_cast<int32_t>(out.size());
}

// Spreads the time between two known times over the points between them in proportion to distance.
// With known times 0 and 100 over a distance of 300, points at 90 and 150 get 30 and 50. The first
// point's time must already be known.
void QoAsArcFillTimes(QoTAsCentBody* cb, QoTAsArcWaypoint* route, int32_t count, QoErr& err) {
  err = 0;
  if (!cb || !route) return void(err = QO_AS_ERR_NULL_ARG);
  if (count < 1) return;
  int32_t last = 0;
  double dist = 0.0;
  for (int32_t j = 1; j < count; ++j) {
    dist += WpArcLength(cb, route[j - 1], route[j]);
    if (route[j].time == kInf) {
      route[j].time = dist;  // placeholder: the distance run since the last known time
      continue;
    }
    const double T0 = route[last].time, T = route[j].time;
    // Where time does not advance or nothing is travelled, the points all get the earlier time;
    // QoAsArcBuildRoute and BuildSpline then refuse a leg that has length but no duration.
    for (int32_t m = last + 1; m < j; ++m)
      route[m].time = (T > T0 && dist > 0.0) ? T0 + (route[m].time / dist) * (T - T0) : T0;
    last = j;
    dist = 0.0;
  }
}

namespace {

// The samples of the leg from P to Q (body-fixed positions); their count.
int32_t SampleLeg(QoTAsCentBody* cb, const QoTAsArcWaypoint& P, const QoTAsArcWaypoint& Q,
                  double granularity, std::vector<double>& legPts, QoErr& err) {
  const double l1[3] = {P.lat, P.lon, P.alt}, l2[3] = {Q.lat, Q.lon, Q.alt};
  double* pts = nullptr;
  int32_t n = 0;
  QoAsArcSample(cb, l1, l2, granularity, &pts, &n, 0, err);
  if (err) return 0;
  legPts.assign(pts, pts + 3 * n);
  QoErr e2;
  QoMMemFree(pts, e2);
  return n;
}

// Stops at the first failure, so lla may be used only while err is 0.
void SampleLla(QoTAsCentBody* cb, const std::vector<double>& legPts, int32_t n,
               std::vector<double>& lla, QoErr& err) {
  lla.resize(3 * n);
  for (int32_t k = 0; k < n && !err; ++k)
    QoAsCb1PtCartToLLA(cb, &legPts[3 * k], nullptr, &lla[3 * k], nullptr, err);
}

// The spline of the CubicSpline method over the route points, the distance of each leg
// summed over its sampling steps as the builder walks them.
void BuildSpline(QoTAsCentBody* cb, const std::vector<QoTAsArcWaypoint>& route, double granularity,
                 DistanceSpline& sp, QoErr& err) {
  std::vector<double> pts, lla;
  sp.t.assign(1, route[0].time);
  sp.s.assign(1, 0.0);
  for (size_t leg = 0; leg + 1 < route.size(); ++leg) {
    const int32_t n = SampleLeg(cb, route[leg], route[leg + 1], granularity, pts, err);
    if (!err) SampleLla(cb, pts, n, lla, err);
    if (err) return;
    double len = 0.0;
    for (int32_t k = 0; k + 1 < n; ++k)
      len += QoAsArcLength(cb, &lla[3 * k], &lla[3 * k + 3], &pts[3 * k], &pts[3 * k + 3]);
    const double dt = route[leg + 1].time - route[leg].time;
    if (!std::isfinite(route[leg + 1].time) || (len > 0.0 && !(dt > 0.0)) || dt < 0.0) {
      // a leg with length but no time to cover it, or time running back
      err = QoUtErrorRaise(QoErrModule::Geometry, QO_AS_ERR_GEOMETRY);
      return;
    }
    sp.t.push_back(route[leg + 1].time);
    // Cumulative from the route's start, so that QoAsArcBuildRoute can begin a leg at s[leg], add
    // its step lengths and look the sum up with TimeAt.
    sp.s.push_back(sp.s.back() + len);
  }
  sp.Slopes();
}

}  // namespace

// On success the caller owns three arrays, with one time and three position and velocity
// components per sample, and wps holds the resulting speed, accel and time. On failure sampleCount
// is 0, and after most failures the array pointers have not been written, so they must not be used
// then.
void QoAsArcBuildRoute(QoTAsCentBody* cb, QoTAsArcWaypoint* wps, int32_t count, int32_t method,
                       double** times, double** positions, double** velocities, double granularity,
                       double startTime, int32_t* sampleCount, QoErr& err) {
  err = 0;
  if (sampleCount) *sampleCount = 0;
  if (!wps) return Post(err = QO_AS_ERR_NULL_ARG, __LINE__);
  if (count < 2) return void(err = QO_AS_ERR_NULL_ARG);
  if (!cb) return Post(err = QO_AS_ERR_NULL_ARG, __LINE__);
  if (!times || !positions || !velocities || !sampleCount)
    return Post(err = QO_AS_ERR_NULL_OUT, __LINE__);
  if (method < 0 || method > 3) return Post(err = QO_AS_ERR_ROUTE_METHOD, __LINE__);

  QoTAsArcWaypoint* rp = nullptr;
  int32_t rc = 0;
  QoAsArcBuildTurns(cb, wps, count, &rp, &rc, err);
  if (err) return;
  // Copied into a vector so that the raw array can be freed at once and the many early exits below
  // need no cleanup.
  std::vector<QoTAsArcWaypoint> route(rp, rp + rc);
  QoErr e2;
  QoMMemFree(rp, e2);
  const bool spline = method == QO_AS_ROUTE_CUBIC_SPLINE;
  // More route points than waypoints means that arc points were added, and those are the ones with
  // open times.
  if ((method == QO_AS_ROUTE_VEL_FROM_TIME || spline) && rc > count)
    QoAsArcFillTimes(cb, route.data(), rc, err);
  if (err) return;
  DistanceSpline sp;
  if (spline) {
    if (!std::isfinite(route[0].time))
      return void(err = QoUtErrorRaise(QoErrModule::Geometry, QO_AS_ERR_GEOMETRY));
    BuildSpline(cb, route, granularity, sp, err);
    if (err) return;
  }

  std::vector<double> outT, outP, outV;
  double running = startTime;
  double lastNormal[3] = {0, 0, 0}, lastClimb = 0.0, lastSpeed = 0.0;
  std::vector<double> legPts;
  for (int32_t leg = 0; leg + 1 < rc && !err; ++leg) {
    QoTAsArcWaypoint& P = route[leg];
    QoTAsArcWaypoint& Q = route[leg + 1];
    const double l1[3] = {P.lat, P.lon, P.alt}, l2[3] = {Q.lat, Q.lon, Q.alt};
    int32_t n = SampleLeg(cb, P, Q, granularity, legPts, err);
    if (err) break;
    double normal[3];
    UnitCross(&legPts[0], &legPts[3 * (n - 1)], normal);
    double elapsed = 0.0;
    if (method == QO_AS_ROUTE_TIME_ACC_FROM_VEL) {
      double s = QoAsArcLength(cb, l1, l2, &legPts[0], &legPts[3 * (n - 1)]);
      // Duration under constant acceleration. A length of 300 from speed 10 to 20 gives T = 600 /
      // 30 = 20 and accel 0.5. Two zero speeds over a real length make T infinite and accel 0, and
      // the duration check below rejects the leg.
      double T = 2.0 * s / (P.speed + Q.speed);
      P.accel = T > 0.0 ? (Q.speed - P.speed) / T : 0.0;
    } else if (method == QO_AS_ROUTE_VEL_FROM_TIME) {
      // This method follows the waypoints' own times, so the clock is set to them at each leg and
      // startTime has no effect.
      running = P.time;
      double s = QoAsArcLength(cb, l1, l2, &legPts[0], &legPts[3 * (n - 1)]);
      double dt = Q.time - P.time;
      if (s > 0.0 && !(dt > 0.0)) {
        // a leg with length but no time to cover it
        err = QoUtErrorRaise(QoErrModule::Geometry, QO_AS_ERR_GEOMETRY);
        break;
      }
      P.speed = s > 0.0 ? s / dt : 0.0;
      P.accel = 0.0;
    } else if (spline) {
      running = P.time;
      P.speed = sp.m[leg];
      P.accel = sp.StartAccel(leg);
    }
    P.time = running;
    // lat/lon/alt of the samples
    std::vector<double> lla;
    SampleLla(cb, legPts, n, lla, err);
    if (err) break;
    double run = sp.s.empty() ? 0.0 : sp.s[leg];  // spline: distance run at the step's start
    const bool firstLeg = leg == 0;
    for (int32_t k = 0; k + 1 < n; ++k) {
      double d =
          QoAsArcLength(cb, &lla[3 * k], &lla[3 * k + 3], &legPts[3 * k], &legPts[3 * k + 3]);
      double v = 0.0, dur = 0.0;
      if (spline) {
        sp.At(leg, elapsed, nullptr, &v);
        run += d;
        // the leg's last step ends on the waypoint's own time
        const double until = k + 2 == n ? Q.time - P.time : sp.TimeAt(leg, run);
        dur = std::fmax(0.0, until - elapsed);
        elapsed += dur;
      } else if (method != QO_AS_ROUTE_VEL_FROM_TIME) {
        // A step without length is a stop. P.time is by now the arrival time, so arriving at 120
        // with 150 set on the next waypoint waits 30; an unknown or negative difference, or one
        // below 0.01, waits 0.
        if (d == 0.0) {
          double wait = Q.time - P.time;
          dur = (std::isfinite(wait) && wait >= 0.01) ? wait : 0.0;
        } else {
          v = P.speed + P.accel * elapsed;
          if (P.accel == 0.0) {
            dur = d / P.speed;
          } else {
            double r1, r2;
            QoErr qe = 0;
            // Solves accel / 2 * t^2 + v * t = d for the step's duration. accel 0.5, v 10 and d
            // 300 give 20 and -60.
            QoUtQuadraticRoots(P.accel / 2, v, -d, &r1, &r2, qe);
            if (qe) {
              err = QoUtErrorRaise(QoErrModule::Geometry, QO_AS_ERR_GEOMETRY);
              break;
            }
            // Roots of opposite sign leave the positive one. When slowing down both are positive
            // and the smaller is the first arrival: accel -0.5, v 20 and d 300 give 20 and 60, so
            // 20 is taken.
            bool same = (r1 >= 0.0) == (r2 >= 0.0);
            dur = same ? std::fmin(r1, r2) : std::fmax(r1, r2);
          }
          // Written as a negation so that NaN fails too; infinity arises from zero speed over a
          // real distance.
          if (!(dur >= 0.0) || !std::isfinite(dur)) {
            err = QoUtErrorRaise(QoErrModule::Geometry, QO_AS_ERR_GEOMETRY);
            break;
          }
        }
        elapsed += dur;
      } else {
        v = P.speed;
        if (v > 0.0) dur = d / v;
      }
      double vel[3] = {0, 0, 0};
      double climb = dur > 0.0 ? (lla[3 * k + 5] - lla[3 * k + 2]) / dur : 0.0;
      if (v != 0.0 && dur != 0.0) LegVelocity(cb, &lla[3 * k], normal, v, climb, vel, err);
      // the first sample of a later leg is the last of the one before
      if (firstLeg || k > 0) {
        outT.push_back(running);
        outP.insert(outP.end(), &legPts[3 * k], &legPts[3 * k] + 3);
        outV.insert(outV.end(), vel, vel + 3);
      } else {
        // The position is already there as the previous leg's end, but the velocity now has to
        // point along the new leg.
        outT.back() = running;
        std::memcpy(&outV[outV.size() - 3], vel, sizeof vel);
      }
      running += dur;
      lastClimb = climb;
    }
    if (err) break;
    std::memcpy(lastNormal, normal, sizeof normal);
    lastSpeed = method == QO_AS_ROUTE_VEL_FROM_TIME ? P.speed
                : spline                            ? sp.m[leg + 1]
                                                    : P.speed + P.accel * elapsed;
    // the leg's last sample; the next leg overwrites its time and velocity
    outT.push_back(running);
    outP.insert(outP.end(), &legPts[3 * (n - 1)], &legPts[3 * (n - 1)] + 3);
    outV.insert(outV.end(), 3, 0.0);
    // No later leg will overwrite the route's last sample, so it gets its velocity here from the
    // closing speed and the climb of the last step.
    if (leg + 2 == rc) {
      Q.time = running;
      if (method != QO_AS_ROUTE_VEL_FROM_TIME) Q.speed = lastSpeed;
      double vel[3] = {0, 0, 0};
      if (lastSpeed != 0.0)
        LegVelocity(cb, &lla[3 * (n - 1)], lastNormal, lastSpeed, lastClimb, vel, err);
      std::memcpy(&outV[outV.size() - 3], vel, sizeof vel);
    }
  }
  if (err || outT.empty()) return;
  for (const QoTAsArcWaypoint& r : route) {
    // Arc points other than the one standing in for the waypoint have index -1 and no place in
    // wps.
    if (r.index < 0 || r.index >= count) continue;
    wps[r.index].speed = r.speed;
    wps[r.index].accel = r.accel;
    wps[r.index].time = r.time;
  }
  *times = CopyOut(outT, 1, err);
  *positions = CopyOut(outP, 3, err);
  *velocities = CopyOut(outV, 3, err);
  // All three arrays or none: a partial result is released and the pointers cleared.
  if (err) {
    QoMMemFree(*times, e2);
    QoMMemFree(*positions, e2);
    QoMMemFree(*velocities, e2);
    *times = *positions = *velocities = nullptr;
    return;
  }
  *sampleCount = static_cast<int32_t>(outT.size());
}

// Returns the index of the sample at or before time, which can be handed back as hint for the next
// call. times must ascend. Outside the range the nearest end sample is still copied out, along
// with an error code.
int32_t QoAsArcRouteState(QoTAsCentBody* cb, double time, const double* times,
                          const double* positions, const double* velocities, int32_t n,
                          int32_t hint, double* posOut, double* velOut, QoErr& err) {
  err = 0;
  if (!times || (!positions && !velocities) || n <= 0) return err = QO_AS_ERR_NULL_ARG, 0;
  const bool wantPos = positions && posOut, wantVel = velocities && velOut;
  auto copySample = [&](int32_t i) {
    if (wantPos) std::memcpy(posOut, positions + 3 * i, 3 * sizeof(double));
    if (wantVel) std::memcpy(velOut, velocities + 3 * i, 3 * sizeof(double));
    return i;
  };
  if (n == 1 || time <= times[0]) {
    if (time < times[0]) err = QO_AS_ERR_BEFORE_DATA;
    return copySample(0);
  }
  if (time >= times[n - 1]) {
    if (time > times[n - 1]) err = QO_AS_ERR_AFTER_DATA;
    return copySample(n - 1);
  }
  int32_t i = 0;
  if (n > 2) {
    int32_t h = (hint < 0 || hint >= n) ? 0 : hint;
    // Calls that move forward in small steps usually land in the hinted interval or the one after
    // it, which saves the bisection.
    if (h + 1 < n && times[h] <= time && time < times[h + 1]) {
      i = h;
    } else if (h + 2 < n && times[h + 1] <= time && time < times[h + 2]) {
      i = h + 1;
    } else {
      int32_t lo = 0, hi = n - 1;
      // Holds times[lo] <= time < times[hi] throughout, so lo ends as the start of the enclosing
      // step.
      while (hi - lo > 1) {
        int32_t mid = lo + (hi - lo) / 2;
        if (times[mid] == time) return copySample(mid);
        (times[mid] < time ? lo : hi) = mid;
      }
      i = lo;
    }
  }
  if (times[i] == time) return copySample(i);
  const double h = times[i + 1] - times[i], tau = time - times[i];
  QoErr e2 = 0;
  double S1 = 0.0, S2 = 0.0, a = 0.0;
  double f = tau / h;  // without velocity samples the fraction goes with the time
  if (velocities) {
    S1 = QoUtVecMag(velocities + 3 * i, e2);
    S2 = QoUtVecMag(velocities + 3 * i + 3, e2);
    a = (S2 - S1) / h;
    // Length of the step if speed changes evenly from S1 to S2. Speeds 10 and 20 over 20 give 300;
    // at tau 10 the run is 125, so f is 0.417 rather than 0.5. If the length is 0, f stays at the
    // step's start.
    double den = (S1 + a * h / 2) * h;
    f = den != 0.0 ? (S1 * tau + a * tau * tau / 2) / den : 0.0;
  }
  if (!positions) {
    // velocity samples alone: linear between them
    for (int k = 0; k < 3; ++k)
      velOut[k] =
          velocities[3 * i + k] + (velocities[3 * i + 3 + k] - velocities[3 * i + k]) * tau / h;
    return i;
  }
  // f is the share of the step's length run; on a step of more than a degree the share of
  // its angle differs from it by more than a metre on a flattened body (the radius below
  // changes along the way); finer steps keep f as it is
  if (QoAsArcAngle(positions + 3 * i, positions + 3 * i + 3) > 0.02)
    f = QoAsArcFractionOfLength(cb, positions + 3 * i, positions + 3 * i + 3, f);
  double axis[3], angle, lla[3], pos[3];
  QoAsArcPointAtFraction(cb, f, 1, nullptr, positions + 3 * i, nullptr, positions + 3 * i + 3, axis,
                         &angle, lla, pos, err);
  if (wantPos) std::memcpy(posOut, pos, sizeof pos);
  if (wantVel) {
    // Without a valid point there is no direction to compute, so the velocity is zeroed rather
    // than left unset.
    if (err) {
      velOut[0] = velOut[1] = velOut[2] = 0.0;
      return i;
    }
    double l1[3], l2[3];
    QoAsCb1PtCartToLLA(cb, positions + 3 * i, nullptr, l1, nullptr, err);
    QoAsCb1PtCartToLLA(cb, positions + 3 * i + 3, nullptr, l2, nullptr, err);
    double nrm[3];
    UnitCross(positions + 3 * i, positions + 3 * i + 3, nrm);
    // The speed follows the same even change that gave f, and the climb is the step's altitude
    // difference over its duration, so position and velocity agree.
    LegVelocity(cb, lla, nrm, S1 + a * tau, (l2[2] - l1[2]) / h, velOut, err);
    if (err) velOut[0] = velOut[1] = velOut[2] = 0.0;
  }
  return i;
}

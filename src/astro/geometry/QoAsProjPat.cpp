/*
 * Builds closed outlines of conic sensor patterns from cone and clock angles, and turns vectors
 * and grid angles into pointing angles. QoAsProjPatConicOutline normalises the clock range, snaps
 * near-special values and hands over to one of three builders. Each builder takes its density from
 * the shared point count, replaces the outline's array and walks the boundary until it is back at
 * its first point. Changing the count affects only outlines built afterwards.
 */
#include "astro/geometry/QoAsProjPat.h"

#include <cmath>

#include "astro/terrain/QoAsDted.h"
#include "core/QoMMem.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

int32_t& NumPts() {
  static int32_t n = 91;
  return n;
}

// Frees the old points and gives the outline room for n new ones.
QoTSnOutlinePt* Resize(QoTSnOutline* out, int32_t n, QoErr& err) {
  // The old array goes first, so a failed allocation leaves an empty outline and not a stale
  // pointer. The free's status is kept apart from the allocation's.
  QoErr f = 0;
  QoMMemFree(out->points, f);
  out->points = nullptr;
  out->count = 0;
  auto* p = static_cast<QoTSnOutlinePt*>(
      QoMMemAlloc(static_cast<size_t>(n), sizeof(QoTSnOutlinePt), err));
  if (!p) return nullptr;
  out->points = p;
  out->count = n;
  return p;
}

// Segment counts of a span: a span that is a whole number of steps gets that number, though
// its quotient lands a rounding below it.
int32_t Segments(int32_t n, double span) {
  // n points around a turn make n - 1 segments. With n = 91 a quarter turn gives 22.5, hence 22; a
  // quotient of 14.9999999999 still gives 15 through the 1e-9.
  return static_cast<int32_t>(std::floor((n - 1) * span / kTwoPi + 1e-9));
}

bool SameSign(double a, double b) { return (a >= 0.0) == (b >= 0.0); }

// Exactly 2 pi stays as it is, so the maximum of a full circle does not collapse to 0.
double TowardZero(double v) {
  while (std::fabs(v) > kTwoPi) v -= v >= 0.0 ? kTwoPi : -kTwoPi;
  return v;
}

}  // namespace

void QoAsProjPatSetPoint(double cone, double clock, QoTSnOutlinePt* pt) {
  pt->cone = cone;
  pt->clock = clock;
  pt->sinCone = std::sin(cone);
  pt->cosCone = std::cos(cone);
  pt->sinClock = std::sin(clock);
  pt->cosClock = std::cos(clock);
}

QoTSnOutline* QoSnOutlineNew(QoErr& err) {
  err = 0;
  return QoMMemNew<QoTSnOutline>(err);
}

void QoSnOutlineFree(void* outline, QoErr& err) {
  err = 0;
  auto* o = static_cast<QoTSnOutline*>(outline);
  if (!o) return;
  QoMMemFree(o->points, err);
  QoMMemFree(o, err);
}

void QoAsProjPatSetNumPts(int32_t n, QoErr& err) {
  err = 0;
  if (n >= 10 && n <= 10000) NumPts() = n;
}

int32_t QoAsProjPatGetNumPts(QoErr& err) {
  err = 0;
  return NumPts();
}

void QoAsProjPatCircleOutline(double cone, QoTSnOutline* out, QoErr& err) {
  err = 0;
  if (!out) {
    err = QO_ERR_NULL_ARG;
    return;
  }
  const int32_t n = NumPts();
  QoTSnOutlinePt* p = Resize(out, n, err);
  if (!p) return;
  for (int32_t k = 0; k < n; ++k) QoAsProjPatSetPoint(cone, k * kTwoPi / (n - 1), &p[k]);
}

void QoAsProjPatSectorOutline(double cone, double minClock, double maxClock, QoTSnOutline* out,
                              QoErr& err) {
  err = 0;
  if (!out) {
    err = QO_ERR_NULL_ARG;
    return;
  }
  const int32_t n = NumPts();
  const double span = maxClock - minClock;
  int32_t m = Segments(n, span);
  if (m < 4) m = 4;
  int32_t r = Segments(n, cone);
  if (r < 10) r = 10;
  // Out along minClock takes r + 1 points with the apex, the arc m, the way back r. A 30 degree
  // cone over 90 degrees with n = 91 gives r = 10 (raised from 7), m = 22 and 43 points.
  QoTSnOutlinePt* p = Resize(out, m + 2 * r + 1, err);
  if (!p) return;
  int32_t k = 0;
  for (int32_t i = 0; i <= r; ++i) QoAsProjPatSetPoint(i * cone / r, minClock, &p[k++]);
  for (int32_t i = 1; i <= m; ++i) QoAsProjPatSetPoint(cone, minClock + i * span / m, &p[k++]);
  for (int32_t i = 1; i <= r; ++i) QoAsProjPatSetPoint(cone - i * cone / r, maxClock, &p[k++]);
}

void QoAsProjPatAnnularSectorOutline(double inner, double outer, double minClock, double maxClock,
                                     QoTSnOutline* out, QoErr& err) {
  err = 0;
  if (!out) {
    err = QO_ERR_NULL_ARG;
    return;
  }
  const int32_t n = NumPts();
  const double span = maxClock - minClock;
  const double width = outer - inner;
  int32_t m = Segments(n, span);
  if (m < 4) m = 4;
  int32_t r = Segments(n, width);
  if (r < 10) r = 10;
  QoTSnOutlinePt* p = Resize(out, 2 * (m + r) + 1, err);
  if (!p) return;
  int32_t k = 0;
  for (int32_t i = 0; i <= r; ++i) QoAsProjPatSetPoint(inner + i * width / r, minClock, &p[k++]);
  for (int32_t i = 1; i <= m; ++i) QoAsProjPatSetPoint(outer, minClock + i * span / m, &p[k++]);
  for (int32_t i = 1; i <= r; ++i) QoAsProjPatSetPoint(outer - i * width / r, maxClock, &p[k++]);
  for (int32_t i = 1; i <= m; ++i) QoAsProjPatSetPoint(inner, maxClock - i * span / m, &p[k++]);
}

void QoAsProjPatNormClockRange(double* range, QoErr& err) {
  err = 0;
  if (!range) {
    err = QO_ERR_NULL_ARG;
    return;
  }
  double a = TowardZero(range[0]);
  double b = TowardZero(range[1]);
  // A maximum of 0 means the end of a turn: {270, 0} degrees becomes {270, 360}.
  if (b == 0.0) b = kTwoPi;
  // A range across clock 0 gets a negative start: {350, 10} degrees becomes {-10, 10}.
  if (b < a) a -= kTwoPi;
  if (!(a < b && SameSign(a, b))) {
    if (a <= -kPi) a += kTwoPi;
    // A range of a full turn or more starting below 0 loses one turn: {-100, 300} degrees becomes
    // {260, 300}.
    if (a < 0.0 && b > kPi && a <= b - kTwoPi) a += kTwoPi;
    if (b < a && SameSign(a, b)) {
      if (a <= 0.0)
        b += kTwoPi;
      else
        a -= kTwoPi;
    }
  }
  range[0] = a;
  range[1] = b;
}

void QoAsProjPatConicOutline(double inner, double outer, double minClock, double maxClock,
                             QoTSnOutline* out, QoErr& err) {
  err = 0;
  double r[2] = {minClock, maxClock};
  QoAsProjPatNormClockRange(r, err);
  double a = r[0], b = r[1];
  if (a >= kPi && b < a) a -= kTwoPi;
  // The choice of builder compares exactly, so values within 1e-6 rad are snapped first. An inner
  // cone of 1e-7 then takes the sector through the boresight.
  if (std::fabs(inner) < 1e-6) inner = 0.0;
  if (std::fabs(a) < 1e-6) a = 0.0;
  if (std::fabs(b - kTwoPi) < 1e-6) b = kTwoPi;
  if (std::fabs(b) < 1e-6 && a == 0.0) b = kTwoPi;
  // A full ring's inner boundary is a second outline, made by the caller.
  if (QoAsIsFullCircle(a, b))
    QoAsProjPatCircleOutline(outer, out, err);
  else if (inner != 0.0)
    QoAsProjPatAnnularSectorOutline(inner, outer, a, b, out, err);
  else
    QoAsProjPatSectorOutline(outer, a, b, out, err);
}

void QoAsProjPatVectorAzEl(const double* from, const double* to, const double* rot, double* azimuth,
                           double* fromZ, QoErr& err) {
  err = 0;
  const double d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  double v[3];
  for (int i = 0; i < 3; ++i)
    v[i] = rot[3 * i] * d[0] + rot[3 * i + 1] * d[1] + rot[3 * i + 2] * d[2];
  if (azimuth) {
    // The 0.1 is in the units of the input, not an angle: a unit vector with x = y = 0.05 gets no
    // azimuth.
    if (std::fabs(v[0]) > 0.1 || std::fabs(v[1]) > 0.1) {
      double az = std::atan2(v[1], v[0]);
      if (az < 0.0) az += kTwoPi;
      *azimuth = az;
    } else {
      *azimuth = -9999999999.0;
    }
  }
  if (fromZ) {
    const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    double c = len > 0.0 ? v[2] / len : 1.0;
    if (c > 1.0) c = 1.0;
    if (c < -1.0) c = -1.0;
    *fromZ = std::acos(c);
  }
}

void QoAsProjPatXYToAzEl(double d, double a, double b, double* azimuth, double* elevation,
                         QoErr& err) {
  err = 0;
  const double u = d * std::tan(std::fabs(b));
  const double v = d * std::tan(std::fabs(a));
  const double r = std::sqrt(u * u + v * v);
  double s = r / std::sqrt(r * r + d * d);
  if (s > 1.0) s = 1.0;
  *elevation = std::asin(s) - kPi / 2.0;
  double phi;
  if (u == 0.0 && v == 0.0)
    phi = 0.0;
  else if (u == 0.0)
    phi = kPi / 2.0;
  else
    phi = std::atan(v / u);
  // For angles under 90 degrees phi lies in the first quadrant, as u and v come from magnitudes;
  // the signs of a and b place it. a = b = -45 degrees gives phi = 45 and azimuth 225.
  if (a >= 0.0 && b < 0.0)
    *azimuth = kPi - phi;
  else if (a < 0.0 && b < 0.0)
    *azimuth = phi + kPi;
  else if (a < 0.0)
    *azimuth = kTwoPi - phi;
  else
    *azimuth = phi;
}

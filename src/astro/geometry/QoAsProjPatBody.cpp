// Projection of a pattern's outlines onto the central body (through its function table) or
// onto a sphere: the projected points, the crossings over the limb and the limb arcs.
#include <cmath>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/geometry/QoAsGreatArc.h"
#include "astro/geometry/QoAsProjPat.h"
#include "astro/geometry/QoAsProjPatWork.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "math/QoUtVector.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Mag(const double* a) { return std::sqrt(Dot(a, a)); }
// The result goes through locals, so o may be one of the inputs.
void Cross(const double* a, const double* b, double* o) {
  const double x = a[1] * b[2] - a[2] * b[1];
  const double y = a[2] * b[0] - a[0] * b[2];
  const double z = a[0] * b[1] - a[1] * b[0];
  o[0] = x, o[1] = y, o[2] = z;
}
// Normalises in place; a zero vector stays zero.
double Unit(double* a) {
  const double m = Mag(a);
  if (m > 0.0) a[0] /= m, a[1] /= m, a[2] /= m;
  return m;
}
void MatVec(const double* m, const double* v, double* o) {
  for (int i = 0; i < 3; ++i) o[i] = m[3 * i] * v[0] + m[3 * i + 1] * v[1] + m[3 * i + 2] * v[2];
}
// Multiplies by the transpose, which for a rotation is the inverse: it takes vectors from the
// frame of pos back into the sensor frame. Unlike Cross, o must not be v, because o is written
// while v is still read.
void MatTVec(const double* m, const double* v, double* o) {
  for (int i = 0; i < 3; ++i) o[i] = m[i] * v[0] + m[3 + i] * v[1] + m[6 + i] * v[2];
}
// Rounding can push a cosine just past 1, where acos would answer NaN.
double AcosClamped(double c) { return std::acos(c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c)); }
double AngleBetween(const double* a, const double* b) {
  const double m = Mag(a) * Mag(b);
  return m > 0.0 ? AcosClamped(Dot(a, b) / m) : 0.0;
}

void OutlineDir(const QoTSnOutlinePt& pt, double* d) {
  d[0] = pt.sinCone * pt.cosClock;
  d[1] = pt.sinCone * pt.sinClock;
  d[2] = pt.cosCone;
}

QoTSnOutline* OutlineAt(QoTList* outlines, int32_t i) {
  return static_cast<QoTSnOutline*>(outlines->entries[i]);
}

// A plane normal through p for a direction along p, from p's significant components.
void FallbackNormal(const double* p, double* n) {
  // Components up to 0.001 count as zero. (3, 4, 0) gives (-4, 3, 0) / 5 and (0, 0, 7000) gives
  // (1, 0, 0); swapping two components and negating one makes the dot product with p vanish.
  const bool x = std::fabs(p[0]) > 0.001, y = std::fabs(p[1]) > 0.001, z = std::fabs(p[2]) > 0.001;
  if (x && y)
    n[0] = -p[1], n[1] = p[0], n[2] = 0.0;
  else if (x && z)
    n[0] = -p[2], n[1] = 0.0, n[2] = p[0];
  else if (y && z)
    n[0] = 0.0, n[1] = -p[2], n[2] = p[1];
  else if (y || z)
    n[0] = 1.0, n[1] = 0.0, n[2] = 0.0;
  else
    n[0] = 0.0, n[1] = 0.0, n[2] = 1.0;
  Unit(n);
}

QoTList* NewResult(QoErr& err) {
  return QoUtListCreate(QoAsProjPolylineFree, nullptr, QO_LIST_APPEND, err);
}

}  // namespace

// Takes over the piece: when the list refuses it, it is freed here. A null piece is ignored, so
// callers can pass on the result of a failed QoAsProjPolylineNew and test err once afterwards. An
// error already in err is kept.
void QoAsProjPatAppend(QoTList* list, QoTAsProjPolyline* piece, QoErr& err) {
  if (!piece) return;
  QoErr e = 0;
  QoUtListAddEntry(piece, list, e);
  if (e) {
    QoErr f;
    QoAsProjPolylineFree(piece, f);
    if (!err) err = e;
  }
}

void QoAsProjPolylineFree(void* piece, QoErr& err) {
  err = 0;
  auto* p = static_cast<QoTAsProjPolyline*>(piece);
  if (!p) return;
  QoMMemFree(p->points, err);
  QoMMemFree(p, err);
}

// With a null xyz the points are left for the caller to fill. If the array cannot be had, the
// record is freed too, so the caller gets either a whole piece or null.
QoTAsProjPolyline* QoAsProjPolylineNew(int32_t kind, int32_t count, const double* xyz, QoErr& err) {
  err = 0;
  auto* p = QoMMemNew<QoTAsProjPolyline>(err);
  if (!p) return nullptr;
  p->kind = kind;
  if (count > 0) {
    p->points =
        static_cast<double*>(QoMMemAlloc(static_cast<size_t>(count), 3 * sizeof(double), err));
    if (!p->points) {
      QoErr e;
      QoMMemFree(p, e);
      return nullptr;
    }
    if (xyz) QoMMemCopy(xyz, p->points, static_cast<size_t>(count) * 3 * sizeof(double));
  }
  p->count = count;
  return p;
}

// What out holds depends on the answer: the near surface point on a hit, a copy of the direction
// on a miss. Check the status before using it as a position.
int32_t QoAsProjPatIntersectPoint(QoTAsCentBody* cb, const double* pos, const double* dir,
                                  double* out, QoErr& err) {
  err = 0;
  double nearPt[3], farPt[3], nearT = 0.0, farT = 0.0;
  if (QoAsCbIntersect(cb, pos, dir, nearPt, farPt, &nearT, &farT, err)) {
    out[0] = nearPt[0], out[1] = nearPt[1], out[2] = nearPt[2];
    return QO_AS_PROJ_ON_BODY;
  }
  out[0] = dir[0], out[1] = dir[1], out[2] = dir[2];
  return QO_AS_PROJ_MISSES;
}

// Fills f with three unit rows: c, the part of q square to pos; b, square to both; and r, straight
// up. Azimuths run from c towards b about r. For pos (0, 0, 7000) and q (1, 0, 0) the rows are the
// x, y and z axes.
void QoAsProjPatLimbFrame(const double* pos, const double* q, double* f) {
  double r[3] = {pos[0], pos[1], pos[2]};
  Unit(r);
  double b[3];
  Cross(r, q, b);
  // r has unit length, so the test is relative to q: it catches a q along pos, up or down, which
  // fixes no plane.
  if (Mag(b) < 1e-12 * Mag(q)) FallbackNormal(pos, b);
  Unit(b);
  double c[3];
  Cross(b, r, c);
  Unit(c);
  for (int i = 0; i < 3; ++i) f[i] = c[i], f[3 + i] = b[i], f[6 + i] = r[i];
}

// Bisects the angle from straight up, within the half plane that holds d, for the place where rays
// change between missing and hitting the body. Straight down is taken to have the opposite status
// to straight up without being cast.
void QoAsProjPatLimbPointInPlane(QoTAsCentBody* cb, const double* pos, const double* d, double* out,
                                 QoErr& err) {
  err = 0;
  double f[9];
  QoAsProjPatLimbFrame(pos, d, f);
  double u[3] = {d[0], d[1], d[2]};
  Unit(u);
  const double z0 = AcosClamped(Dot(f + 6, u));
  double tmp[3];
  const int32_t zenith = QoAsProjPatIntersectPoint(cb, pos, f + 6, tmp, err);
  if (err) return;
  const int32_t sd = QoAsProjPatIntersectPoint(cb, pos, u, tmp, err);
  if (err) return;
  double lo = 0.0, hi = kPi;
  double loDir[3] = {f[6], f[7], f[8]};
  double hiDir[3] = {-f[6], -f[7], -f[8]};
  // d itself narrows the bracket. If up misses and d at 120 degrees hits, the search runs from 0
  // to 120 and first tries 60. lo keeps the status of straight up throughout, hi the other one.
  if (sd == zenith)
    lo = z0, loDir[0] = u[0], loDir[1] = u[1], loDir[2] = u[2];
  else
    hi = z0, hiDir[0] = u[0], hiDir[1] = u[1], hiDir[2] = u[2];
  // 36 halvings bring a bracket of pi down to about 5e-11 rad.
  for (int k = 0; k < 36 && hi - lo > 1e-15; ++k) {
    const double z = 0.5 * (lo + hi);
    const double sz = std::sin(z), cz = std::cos(z);
    const double dz[3] = {sz * f[0] + cz * f[6], sz * f[1] + cz * f[7], sz * f[2] + cz * f[8]};
    const int32_t s = QoAsProjPatIntersectPoint(cb, pos, dz, tmp, err);
    if (err) return;
    double* end = s == zenith ? loDir : hiDir;
    (s == zenith ? lo : hi) = z;
    end[0] = dz[0], end[1] = dz[1], end[2] = dz[2];
  }
  // Casts the end of the bracket on the hitting side, so that out is a surface point just inside
  // the limb and not a direction.
  QoAsProjPatIntersectPoint(cb, pos, zenith == QO_AS_PROJ_MISSES ? hiDir : loDir, out, err);
}

int32_t QoAsProjPatLimbInFov(QoTAsCentBody* cb, const double* pos, const double* rot,
                             const double* d, const void* data, QoTAsProjFovFn fov, QoErr& err) {
  err = 0;
  double l[3];
  QoAsProjPatLimbPointInPlane(cb, pos, d, l, err);
  if (err) return 0;
  double u[3] = {l[0] - pos[0], l[1] - pos[1], l[2] - pos[2]};
  // Without a test function, or with the limb point at pos itself, the limb counts as outside.
  if (Unit(u) == 0.0 || !fov) return 0;
  double us[3];
  MatTVec(rot, u, us);
  return fov(data, us, err) > 0.0 ? 1 : 0;
}

double QoAsProjPatLimbPoint(QoTAsCentBody* cb, const double* pos, const double* d1,
                            const double* d2, double* limb, QoErr& err) {
  err = 0;
  if (!cb || !pos || !d1 || !d2 || !limb) {
    err = QO_ERR_NULL_ARG;
    return 0.0;
  }
  double n[3];
  // The plane through pos and d2 cuts the body in a curve with two tangent points as seen from
  // pos. A d2 nearly along pos fixes no plane, so any plane through pos serves.
  Cross(pos, d2, n);
  if (Mag(n) < 0.001)
    FallbackNormal(pos, n);
  else
    Unit(n);
  double t1[3], t2[3];
  QoAsCbTangent(cb, pos, n, t1, t2, err);
  // Having no tangent is an answer and not an error here: the limb becomes pos with angle 0, and
  // err is cleared.
  if (err == QO_AS_ERR_NO_TANGENT) {
    err = 0;
    limb[0] = pos[0], limb[1] = pos[1], limb[2] = pos[2];
    return 0.0;
  }
  if (err) return 0.0;
  // When d1 points level or downwards, d2 decides between the two tangent points, otherwise d1
  // does.
  const double* ref = -Dot(pos, d1) >= 0.0 ? d2 : d1;
  double l1[3] = {t1[0] - pos[0], t1[1] - pos[1], t1[2] - pos[2]};
  double l2[3] = {t2[0] - pos[0], t2[1] - pos[1], t2[2] - pos[2]};
  const double m1 = Mag(l1), m2 = Mag(l2);
  // The length of ref is not divided out, since it scales both values alike. The tangent point
  // whose line of sight lies closer to ref wins, and a tie goes to t1.
  const double c1 = m1 > 0.0 ? Dot(l1, ref) / m1 : -2.0;
  const double c2 = m2 > 0.0 ? Dot(l2, ref) / m2 : -2.0;
  const double* chosen = c2 > c1 ? t2 : t1;
  const double* los = c2 > c1 ? l2 : l1;
  limb[0] = chosen[0], limb[1] = chosen[1], limb[2] = chosen[2];
  const double nadir[3] = {-pos[0], -pos[1], -pos[2]};
  return AngleBetween(nadir, los);
}

int32_t QoAsProjPatMayHitBody(QoTAsCentBody* cb, const double* pos, const double* bore,
                              double halfAngle, QoErr& err) {
  err = 0;
  if (!cb || !pos || !bore) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  const double nadir[3] = {-pos[0], -pos[1], -pos[2]};
  const double a = AngleBetween(nadir, bore);
  // A cheap test against the sphere of the minimum radius comes first. At twice that radius l is
  // 30 degrees, so a half angle of 20 accepts boresights up to 50 degrees from nadir. Only beyond
  // that is the true limb in the boresight's plane worked out. From inside the sphere l is 90
  // degrees.
  const double q = QoAsCbGetMinRadius(cb, err) / Mag(pos);
  const double l = q >= 1.0 ? kPi / 2.0 : std::asin(q);
  if (l + halfAngle >= a) return 1;
  double limb[3];
  const double t = QoAsProjPatLimbPoint(cb, pos, bore, bore, limb, err);
  if (err) return 0;
  return a <= t + halfAngle ? 1 : 0;
}

// Finds where the outline edge from a to b passes over the limb. pa and pb must differ in status,
// since one of them supplies the surface point and the other the missing direction.
void QoAsProjPatCrossing(QoTAsCentBody* cb, const double* pos, const double* rot, QoTList* outlines,
                         QoTAsProjInterpFn interp, int32_t outline, int32_t a, int32_t b,
                         const QoTAsProjPt& pa, const QoTAsProjPt& pb, QoTAsProjCrossing* out,
                         QoErr& err) {
  err = 0;
  const bool aOn = pa.status == QO_AS_PROJ_ON_BODY;
  const QoTAsProjPt& on = aOn ? pa : pb;
  const QoTAsProjPt& off = aOn ? pb : pa;
  double onPt[3] = {on.v[0], on.v[1], on.v[2]};
  // Lines of sight: to the surface point, and one metre along the missing direction.
  const double offPt[3] = {pos[0] + off.v[0], pos[1] + off.v[1], pos[2] + off.v[2]};
  QoErr e = 0;
  const double gOn = QoAsCbGrazeAng(cb, pos, onPt, e);
  const double gOff = QoAsCbGrazeAng(cb, pos, offPt, e);
  const double gA = aOn ? gOn : gOff, gB = aOn ? gOff : gOn;
  // Fraction 0 is outline point a and 1 is b. The interpolated sensor-frame direction is turned by
  // rot and cast; -1 tells that no status was obtained.
  auto eval = [&](double f, double* pt, QoErr& ev) -> int32_t {
    double ds[3], d[3];
    ev = 0;
    if (interp)
      interp(outlines, outline, a, b, f, ds, ev);
    else
      ev = QO_ERR_NULL_ARG;
    if (ev) return -1;
    MatVec(rot, ds, d);
    return QoAsProjPatIntersectPoint(cb, pos, d, pt, ev);
  };
  double lo = 0.0, hi = 1.0, pt[3];
  QoErr ev = 0;
  bool failed = false;
  // One interpolated guess from the grazing angles, then halvings.
  if (gB != gA) {
    // Takes the grazing angle as linear along the edge and solves for zero: gA = 2 and gB = -6
    // give 0.25. Errors of the two grazing angles are dropped because a poor guess only costs
    // precision, the halvings still close in on the crossing.
    const double f0 = -gA / (gB - gA);
    if (f0 > 0.0 && f0 < 1.0) {
      const int32_t s = eval(f0, pt, ev);
      if (s < 0 || ev)
        failed = true;
      else {
        (s == pa.status ? lo : hi) = f0;
        if (s == QO_AS_PROJ_ON_BODY) onPt[0] = pt[0], onPt[1] = pt[1], onPt[2] = pt[2];
      }
    }
  }
  // lo keeps the status of pa and hi that of pb. onPt follows the hitting end of the bracket, so
  // the crossing lies on the surface.
  for (int k = 0; !failed && k < 36 && hi - lo > 1e-15; ++k) {
    const double f = 0.5 * (lo + hi);
    const int32_t s = eval(f, pt, ev);
    if (s < 0 || ev) {
      failed = true;
      break;
    }
    (s == pa.status ? lo : hi) = f;
    if (s == QO_AS_PROJ_ON_BODY) onPt[0] = pt[0], onPt[1] = pt[1], onPt[2] = pt[2];
  }
  // The record is filled even after a failure, with the best surface point so far, because
  // QoAsProjPatProject stores it regardless.
  if (failed) err = ev;
  out->point[0] = onPt[0], out->point[1] = onPt[1], out->point[2] = onPt[2];
  out->outline = outline;
  // -1 marks a crossing with no limb arc; QoAsProjPatHorizonArcs sets it where an arc meets the
  // crossing.
  out->arc = -1;
  out->arcStart = 0;
  out->onIndex = aOn ? a : b;
  out->offIndex = aOn ? b : a;
  out->fpUsed = 0;
  out->chainUsed = 0;
}

// Sorts the crossings by azimuth about pos, tests one gap between neighbours against the field of
// view, and lets inside and outside alternate from there. Each inside gap becomes a limb arc. The
// alternation holds because status changes around a closed ring come in pairs, so the count is
// even.
void QoAsProjPatHorizonArcs(QoTAsCentBody* cb, const double* pos, const double* rot,
                            const void* data, QoTAsProjFovFn fov, QoTAsProjWork& w, QoErr& err) {
  err = 0;
  const int32_t c = static_cast<int32_t>(w.crossings.size());
  if (c == 0) return;
  double f[9];
  QoAsProjPatLimbFrame(pos, w.crossings[0].point, f);
  std::vector<double> az(static_cast<size_t>(c));
  std::vector<int32_t> order(static_cast<size_t>(c));
  for (int32_t i = 0; i < c; ++i) {
    const double* x = w.crossings[i].point;
    // The first crossing defines azimuth 0. Computed, it could round to just below 0, wrap to
    // nearly 2 pi and sort last; the wrapping of the last gap relies on it being first.
    double a = i == 0 ? 0.0 : std::atan2(Dot(f + 3, x), Dot(f, x));
    if (a < 0.0) a += kTwoPi;
    if (a >= kTwoPi) a = 0.0;
    az[i] = a;
    // Insertion sort: equal azimuths keep their list order.
    int32_t k = i;
    while (k > 0 && az[order[k - 1]] > a) {
      order[k] = order[k - 1];
      --k;
    }
    order[k] = i;
  }
  auto next = [&](int32_t k) { return k + 1 < c ? az[order[k + 1]] : kTwoPi; };
  int32_t s = 0;
  // The gaps add up to a full turn, so one is at least the average. Testing the middle of a wide
  // gap keeps the probe away from the crossings, where the test could go either way.
  for (int32_t k = 0; k < c; ++k) {
    if (next(k) - az[order[k]] >= kTwoPi / c) {
      s = k;
      break;
    }
  }
  // With crossings at 0 and 90 degrees the average is 180, so the second gap is chosen and the
  // limb is probed at 225.
  const double mid = 0.5 * (az[order[s]] + next(s));
  const double h[3] = {std::cos(mid) * f[0] + std::sin(mid) * f[3],
                       std::cos(mid) * f[1] + std::sin(mid) * f[4],
                       std::cos(mid) * f[2] + std::sin(mid) * f[5]};
  const int32_t firstInside = QoAsProjPatLimbInFov(cb, pos, rot, h, data, fov, err);
  if (err) return;
  QoErr e = 0;
  const int32_t numPts = QoAsProjPatGetNumPts(e);
  for (int32_t g = 0; g < c; ++g) {
    const bool inside = (g % 2 == 0) == (firstInside != 0);
    if (!inside) continue;
    const int32_t k = (s + g) % c;
    const int32_t ia = order[k], ib = order[(k + 1) % c];
    const double alpha = az[ia];
    const double beta = k + 1 == c ? kTwoPi : az[ib];
    // The density follows the outline point count. A gap of 270 degrees with 91 points gives 67
    // segments, so 68 points; short arcs still get 4 segments.
    int32_t n = static_cast<int32_t>(std::floor((beta - alpha) / kTwoPi * (numPts - 1)));
    if (n < 4) n = 4;
    QoTAsProjLimbArc arc;
    arc.points.resize(static_cast<size_t>(n + 1) * 3);
    arc.count = n + 1;
    arc.start = ia;
    arc.end = ib;
    // The ends are copied from the crossings and not recomputed, so that the arc meets the
    // footprint exactly.
    for (int j = 0; j < 3; ++j) {
      arc.points[j] = w.crossings[ia].point[j];
      arc.points[3 * n + j] = w.crossings[ib].point[j];
    }
    for (int32_t i = 1; i < n; ++i) {
      const double t = alpha + i * (beta - alpha) / n;
      const double d[3] = {std::cos(t) * f[0] + std::sin(t) * f[3],
                           std::cos(t) * f[1] + std::sin(t) * f[4],
                           std::cos(t) * f[2] + std::sin(t) * f[5]};
      QoAsProjPatLimbPointInPlane(cb, pos, d, &arc.points[3 * static_cast<size_t>(i)], err);
      if (err) return;
    }
    const int32_t index = static_cast<int32_t>(w.arcs.size());
    w.arcs.push_back(std::move(arc));
    // Both crossings refer to the same arc; arcStart tells whether the arc begins or ends there.
    w.crossings[ia].arc = index;
    w.crossings[ia].arcStart = 1;
    w.crossings[ib].arc = index;
    w.crossings[ib].arcStart = 0;
  }
}

void QoAsProjPatProjectOnSphere(const double* pos, const double* rot, double radius,
                                QoTList* outlines, QoTList** result, QoErr& err) {
  err = 0;
  if (!result) {
    err = QO_ERR_NULL_OUT;
    return;
  }
  *result = nullptr;
  if (!pos || !rot || !outlines) {
    err = QO_ERR_NULL_ARG;
    return;
  }
  QoTList* list = NewResult(err);
  if (!list) return;
  *result = list;
  const double pp = Dot(pos, pos);
  std::vector<double> xyz;
  std::vector<char> reached;
  for (int32_t o = 0; o < outlines->count; ++o) {
    const QoTSnOutline* ol = OutlineAt(outlines, o);
    if (!ol || ol->count <= 0) continue;
    const int32_t n = ol->count;
    xyz.assign(static_cast<size_t>(n) * 3, 0.0);
    reached.assign(static_cast<size_t>(n), 0);
    int32_t numReached = 0;
    for (int32_t k = 0; k < n; ++k) {
      double u[3], d[3];
      OutlineDir(ol->points[k], u);
      MatVec(rot, u, d);
      if (-Dot(pos, d) > 0.0) {
        // Below the local horizontal: the horizontal direction in d's vertical plane.
        double pd[3];
        Cross(pos, d, pd);
        // This product is the part of d square to pos, scaled. A ray straight down has none and
        // yields no point.
        Cross(pd, pos, d);
        if (Unit(d) == 0.0) continue;
      }
      double t1 = 0.0, t2 = 0.0;
      QoErr e = 0;
      // d has unit length, so the leading coefficient is 1. From inside the sphere the roots have
      // opposite signs and the larger lies ahead: at distance 7000 and radius 10000 a level ray
      // gives about 7141.
      QoUtQuadraticRoots(1.0, 2.0 * Dot(pos, d), pp - radius * radius, &t1, &t2, e);
      // The sphere lies beyond this ray's reach: no point here.
      if (e || !std::isfinite(t1)) continue;
      const double t = t1 > t2 ? t1 : t2;
      for (int j = 0; j < 3; ++j) xyz[3 * k + j] = pos[j] + t * d[j];
      reached[k] = 1;
      ++numReached;
    }
    if (numReached == n) {
      xyz.insert(xyz.end(), xyz.begin(), xyz.begin() + 3);
      QoTAsProjPolyline* piece = QoAsProjPolylineNew(QO_AS_PROJ_SPHERE, n + 1, xyz.data(), err);
      QoAsProjPatAppend(list, piece, err);
      if (err) return;
      continue;
    }
    if (numReached < 2) continue;
    // Open runs between the points left out, the run across the ring's end kept whole.
    int32_t first = 0;
    while (reached[first]) ++first;
    std::vector<double> run;
    // Starts just after a point left out and ends on it, so no run is cut at the array's end. With
    // 6 points and point 2 missing the order is 3, 4, 5, 0, 1, 2: one run of five.
    for (int32_t m = 1; m <= n; ++m) {
      const int32_t k = (first + m) % n;
      if (reached[k]) run.insert(run.end(), &xyz[3 * k], &xyz[3 * k] + 3);
      if ((!reached[k] || m == n) && !run.empty()) {
        // Six doubles are two points; a lone point makes no line and is dropped.
        if (run.size() >= 6) {
          QoTAsProjPolyline* piece = QoAsProjPolylineNew(
              QO_AS_PROJ_SPHERE, static_cast<int32_t>(run.size() / 3), run.data(), err);
          QoAsProjPatAppend(list, piece, err);
          if (err) return;
        }
        run.clear();
      }
    }
  }
}

void QoAsProjPatProject(QoTAsCentBody* cb, const double* pos, const double* rot,
                        const void* patternData, QoTAsProjFovFn fov, QoTList* outlines,
                        QoTAsProjInterpFn interp, int32_t sphereMode, double radius, int32_t mayHit,
                        int32_t offBody, int32_t horizon, QoTList** result, QoErr& err) {
  err = 0;
  if (!result) {
    err = QO_ERR_NULL_OUT;
    return;
  }
  *result = nullptr;
  if (sphereMode) {
    QoAsProjPatProjectOnSphere(pos, rot, radius, outlines, result, err);
    return;
  }
  if (!cb || !pos || !rot || !outlines) {
    err = QO_ERR_NULL_ARG;
    return;
  }
  QoTList* list = NewResult(err);
  if (!list) return;
  *result = list;
  QoTAsProjWork w;
  // One entry per outline, empty ones included, so that crossings can index it by outline number.
  w.pts.resize(static_cast<size_t>(outlines->count));
  for (int32_t o = 0; o < outlines->count; ++o) {
    const QoTSnOutline* ol = OutlineAt(outlines, o);
    if (!ol || ol->count <= 0) continue;
    const int32_t n = ol->count;
    QoTAsProjPtList& pts = w.pts[o];
    pts.resize(static_cast<size_t>(n));
    bool changes = false;
    for (int32_t k = 0; k < n; ++k) {
      double u[3], d[3];
      OutlineDir(ol->points[k], u);
      MatVec(rot, u, d);
      QoTAsProjPt& pt = pts[k];
      // When the body is out of reach no ray is cast: each point keeps its direction and counts as
      // a miss, so no crossings arise.
      if (!mayHit) {
        pt.v[0] = d[0], pt.v[1] = d[1], pt.v[2] = d[2];
        pt.status = QO_AS_PROJ_MISSES;
      } else {
        QoErr e = 0;
        pt.status = QoAsProjPatIntersectPoint(cb, pos, d, pt.v, e);
        // The first error is kept and the work goes on, so *result can hold pieces although err is
        // set.
        if (e && !err) err = e;
      }
      if (k > 0 && pt.status != pts[k - 1].status) changes = true;
    }
    if (!changes) continue;
    for (int32_t k = 0; k < n; ++k) {
      // The edge from the last point back to the first is examined too. Statuses on, on, off, off,
      // on give crossings on edges 1-2 and 3-4, and none on 4-0.
      const int32_t k1 = (k + 1) % n;
      if (pts[k].status == pts[k1].status) continue;
      QoTAsProjCrossing x;
      QoErr e = 0;
      QoAsProjPatCrossing(cb, pos, rot, outlines, interp, o, k, k1, pts[k], pts[k1], &x, e);
      if (e && !err) err = e;
      w.crossings.push_back(x);
    }
  }
  // This must precede the assembly, since it adds the arcs and links them to the crossings in w.
  if (!w.crossings.empty() && horizon) {
    QoErr e = 0;
    QoAsProjPatHorizonArcs(cb, pos, rot, patternData, fov, w, e);
    if (e && !err) err = e;
  }
  QoErr e = 0;
  QoAsProjPatAssemble(cb, pos, rot, offBody, w, patternData, fov, list, e);
  if (e && !err) err = e;
}

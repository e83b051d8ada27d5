/*
 * Turns paths and areas given as latitude/longitude or body-fixed points into map drawing. In a
 * window with a map, the path, polygon and label calls store elements; otherwise areas and texts
 * are projected at once. To fill an area, its outline is unwrapped into longitudes running on past
 * the seam, closed through a pole when it goes round one, clipped to the map in copies 360 degrees
 * apart, and projected piece by piece. These steps share one scratch record per thread and build
 * on each other: LoadOutline, Pieces, RestOfMap where needed, then ProjectRing. The pieces last
 * only until the next area.
 */
#include "maps/QoGxMaArea.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/terrain/QoDbDted.h"
#include "core/QoMMem.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxRender.h"
#include "graphics/QoGxSeg.h"
#include "maps/QoGxMaProj.h"
#include "maps/QoGxMaRender.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kD2R = kPi / 180.0, kR2D = 180.0 / kPi;
// The seam edges of a filled area, just inside the back meridian.
constexpr double kEdge = 179.99;

// Brings a longitude into -180 (excluded) to 180 (included): 190 gives -170, and -180 gives 180.
// Values that are not finite come back unchanged.
double Wrap(double v) {
  if (!std::isfinite(v)) return v;
  v = std::fmod(v, 360.0);
  if (v > 180.0) return v - 360.0;
  if (v <= -180.0) return v + 360.0;
  return v;
}

QoTAsCentBody* BodyOr(QoTAsCentBody* cb) {
  if (cb) return cb;
  QoErr e;
  return QoAsCbGetDefault(e);
}

bool WindowHasMap() {
  QoTGxWindow* w = QoGxCurrentWindow();
  return w && (w->mapEntry || w->mapGfx);
}

double* NewArray(size_t n) {
  QoErr e;
  return n ? static_cast<double*>(QoMMemAllocNoZero(n, sizeof(double), e)) : nullptr;
}

// ---- great-circle sampling of body-fixed points
void Densify(const double* p, int32_t n, double spacing, std::vector<double>& out) {
  out.clear();
  // Written as a negation so that NaN is caught too. Callers pass 0 to get the default of one
  // degree.
  if (!(spacing > 0)) spacing = 1.0;
  const double step = spacing * kD2R;
  for (int32_t i = 0; i < n; ++i) {
    const double* a = p + 3 * i;
    out.insert(out.end(), a, a + 3);
    if (i + 1 == n) break;
    const double* b = a + 3;
    double ra = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    double rb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    // A point at the body's centre has no direction, so nothing is sampled beside it; the point
    // itself stays in the result.
    if (!(ra > 0) || !(rb > 0)) continue;
    double ua[3] = {a[0] / ra, a[1] / ra, a[2] / ra}, ub[3] = {b[0] / rb, b[1] / rb, b[2] / rb};
    double dot = std::clamp(ua[0] * ub[0] + ua[1] * ub[1] + ua[2] * ub[2], -1.0, 1.0);
    double ang = std::acos(dot), s = std::sin(ang);
    // Besides short legs this leaves out opposite points, whose angle of 180 degrees has a sine
    // near zero: no single great circle joins them, and the weights below would divide by it.
    if (ang <= step || s < 1e-12) continue;
    // Samples sit at whole steps from the first point, and the last gap takes the remainder. A leg
    // of 10 degrees with a spacing of 3 gives ceil(3.33) - 1 = 3 points, at 3, 6 and 9 degrees.
    int32_t k = int32_t(std::min(1e6, std::ceil(ang / step))) - 1;
    for (int32_t j = 1; j <= k; ++j) {
      double t = j * step / ang;
      if (t >= 1.0) break;
      // The two sine weights turn the direction evenly along the arc, while the radius goes
      // linearly from one end to the other, so a climbing path keeps climbing between its points.
      double fa = std::sin((1 - t) * ang) / s, fb = std::sin(t * ang) / s, r = ra + t * (rb - ra);
      for (int c = 0; c < 3; ++c) out.push_back(r * (fa * ua[c] + fb * ub[c]));
    }
  }
}

// Scales the point along its own radius, so its direction from the centre is kept. A point at the
// centre, or one for which no radius is found, stays as it is.
void ToSurface(QoTAsCentBody* cb, double* p) {
  double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  if (!(r > 0)) return;
  QoErr e = 0;
  double lat = std::asin(std::clamp(p[2] / r, -1.0, 1.0)), lon = std::atan2(p[1], p[0]);
  double R = QoAsCbRadiusCentric(cb, lat, lon, e);
  if (e || !(R > 0)) return;
  for (int c = 0; c < 3; ++c) p[c] *= R / r;
}

// ---- emitting projected runs
struct RunFlags {
  int32_t flags;
};
void DrawRunFn(const double* x, const double* y, int32_t n, void* data) {
  auto* f = static_cast<const RunFlags*>(data);
  if (f && (f->flags & QO_GX_ELEM_HIDDEN)) return;
  QoGxEmitPathPieces(x, y, n, 0);
}

// ---- area pieces
// A closed ring in relative longitudes (deg from the centre) and latitudes; the last point
// is not repeated.
struct Ring {
  std::vector<double> lon, lat;
  void clear() { lon.clear(), lat.clear(); }
  void add(double lo, double la) { lon.push_back(lo), lat.push_back(la); }
};

struct Work {
  std::vector<double> rel, lat;  // the outline, relative
  Ring open;                     // unwrapped ring, closed through a pole when it goes round
  Ring a, b, shifted;            // clipping
  std::vector<Ring> pool;        // pieces[0 .. count) in use, kept for their storage
  size_t count = 0;
  Ring hull;                 // the rest of the map
  std::vector<double> x, y;  // projection
};
// Every call in a thread gives the same record, including calls made below a function that already
// holds it as `w`. DensifyEdges uses its ring `b` and ProjectRing its `x` and `y`, so callers must
// keep nothing there across those calls.
Work& Scratch() {
  static thread_local Work w;
  return w;
}

// The outline unwrapped into continuous longitudes, started on a seam crossing when there is
// one; answers the longitude it gains going round (0, or a multiple of 360 round a pole) and
// whether it crosses the seam.
double Unwrap(const std::vector<double>& rel, const std::vector<double>& lat, Ring& out,
              bool& crosses) {
  out.clear();
  const size_t n = rel.size();
  size_t first = n;
  // Neighbours more than 180 degrees apart are taken to be joined the short way, over the seam:
  // 170 to -170 is a step of 20, not of 340. The closing edge is tested as well.
  for (size_t i = 0; i < n && first == n; ++i)
    if (std::fabs(rel[(i + 1) % n] - rel[i]) > 180.0) first = i;
  crosses = first != n;
  if (!crosses) {
    for (size_t i = 0; i < n; ++i) out.add(rel[i], lat[i]);
    return 0.0;
  }
  // the crossing from the wrapped distances of its ends to the seam
  size_t j = (first + 1) % n;
  // For 170 and -170 both distances are 10, so f is 0.5 and the crossing gets the mean of the two
  // latitudes. With both ends on the seam the sum is 0 and the first latitude is taken.
  double da = 180.0 - std::fabs(rel[first]), db = 180.0 - std::fabs(rel[j]);
  double f = da + db > 0 ? da / (da + db) : 0.0;
  double lx = lat[first] + f * (lat[j] - lat[first]);
  double u = rel[j] >= 0 ? 180.0 : -180.0, start = u;
  out.add(u, lx);
  double prev = u;
  for (size_t k = 0; k < n; ++k) {
    size_t i = (j + k) % n;
    // Adds the shortest step from the previous point, which lets longitudes run past 180: from 170
    // to a point at -175 the step is 15 and the result 185.
    double v = prev + Wrap(rel[i] - Wrap(prev));
    out.add(v, lat[i]);
    prev = v;
  }
  // The last point visited is the one before the crossing, and this carries it on to the seam.
  // From a start of -180, a ring that comes back over the seam ends at -180 again, while one round
  // a pole ends at 180, a gain of 360.
  double end = prev + ((rel[first] >= 0 ? 180.0 : -180.0) - rel[first]);
  out.add(end, lx);
  return end - start;
}

// Sutherland-Hodgman against x >= lo (side -1) or x <= hi (side 1); where the ring leaves and
// comes back the result runs along the line, which the even-odd fill leaves empty.
void ClipX(const Ring& in, Ring& out, double bound, int side) {
  out.clear();
  const size_t n = in.lon.size();
  auto inside = [&](double x) { return side > 0 ? x <= bound : x >= bound; };
  for (size_t i = 0; i < n; ++i) {
    size_t j = (i + 1) % n;
    double x0 = in.lon[i], y0 = in.lat[i], x1 = in.lon[j], y1 = in.lat[j];
    bool i0 = inside(x0), i1 = inside(x1);
    if (i0) out.add(x0, y0);
    if (i0 != i1) {
      // The ends lie on different sides of the bound, so x1 - x0 is not 0. From (170, 0) to (190,
      // 20) with the bound 179.99, t is 0.4995 and the latitude 9.99.
      double t = (bound - x0) / (x1 - x0);
      out.add(bound, y0 + t * (y1 - y0));
    }
  }
}

// Points along the ring's edges on the seam lines and the pole lines, in the step.
void DensifyEdges(Ring& r, double poleLat, double seamStep, double poleStep) {
  Ring& t = Scratch().b;
  t.clear();
  const size_t n = r.lon.size();
  for (size_t i = 0; i < n; ++i) {
    size_t j = (i + 1) % n;
    double x0 = r.lon[i], y0 = r.lat[i], x1 = r.lon[j], y1 = r.lat[j];
    t.add(x0, y0);
    // Exact comparison works because ClipX stores the bound itself, and the pole lines are stored
    // as the very value passed in. These edges need points of their own since a straight edge in
    // degrees can be a curve once projected.
    if (x0 == x1 && std::fabs(x0) == kEdge && std::fabs(y1 - y0) > seamStep) {
      double d = y1 > y0 ? seamStep : -seamStep;
      // Multiplying by d makes one test serve both directions, and the small margin keeps the end
      // point from being added twice: from 10 to 12 in steps of 1, only 11 is inserted.
      for (double v = y0 + d; (y1 - v) * d > 1e-9; v += d) t.add(x0, v);
    } else if (y0 == y1 && std::fabs(y0) == poleLat && std::fabs(x1 - x0) > poleStep) {
      double d = x1 > x0 ? poleStep : -poleStep;
      for (double v = x0 + d; (x1 - v) * d > 1e-9; v += d) t.add(v, y0);
    }
  }
  std::swap(r, t);
}

// The shoelace sum in square degrees; its sign tells the direction of the ring, so Pieces tests
// the magnitude.
double Area(const Ring& r) {
  double s = 0;
  const size_t n = r.lon.size();
  for (size_t i = 0; i < n; ++i) {
    size_t j = (i + 1) % n;
    s += r.lon[i] * r.lat[j] - r.lon[j] * r.lat[i];
  }
  return 0.5 * s;
}

// The pieces of the map the outline covers, each inside the seam edges. A ring round a pole
// is closed through the pole on the side `pole` (+1 north, -1 south) at latitude P.
void Pieces(Work& w, double P, int pole, double seamStep, double poleStep, bool& crosses,
            double& gain) {
  w.count = 0;
  gain = Unwrap(w.rel, w.lat, w.open, crosses);
  // The ring is open at the seam here, so it is led to the pole line, along it and back. For a
  // start at -180, an end at 180 and the north pole, the added points are (180, P) and (-180, P).
  if (gain != 0.0) {
    double start = w.open.lon.front(), end = w.open.lon.back();
    w.open.add(end, pole * P);
    w.open.add(start, pole * P);
  } else if (crosses) {
    w.open.lon.pop_back(), w.open.lat.pop_back();  // the end is the start again
  }
  double lo = *std::min_element(w.open.lon.begin(), w.open.lon.end());
  double hi = *std::max_element(w.open.lon.begin(), w.open.lon.end());
  // Finds the shifts that bring some of the ring into the map. A ring from -190 to -160 gives k0 =
  // 0 and k1 = 1: the first copy is clipped to -179.99 to -160, the second to 170 to 179.99.
  int k0 = int(std::ceil((-kEdge - hi) / 360.0)), k1 = int(std::floor((kEdge - lo) / 360.0));
  for (int k = k0; k <= k1; ++k) {
    w.shifted = w.open;
    for (double& v : w.shifted.lon) v += 360.0 * k;
    ClipX(w.shifted, w.a, -kEdge, -1);
    if (w.pool.size() <= w.count) w.pool.emplace_back();
    // Taken after the pool has grown, since growing moves the rings. A piece rejected below does
    // not raise the count, so the next copy overwrites it.
    Ring& clipped = w.pool[w.count];
    ClipX(w.a, clipped, kEdge, 1);
    if (clipped.lon.size() < 3 || std::fabs(Area(clipped)) < 1e-12) continue;
    DensifyEdges(clipped, P, seamStep, poleStep);
    ++w.count;
  }
}

bool Inside(const Ring& r, double lon, double lat) {
  QoErr e;
  return QoGxPointInPolygon(r.lon.data(), r.lat.data(), int32_t(r.lon.size()), lon, lat, e) == 1;
}

// The rest of the map: its edge, with each piece joined in by a cut straight up from the
// piece's northernmost point (the cut is crossed twice and so stays filled).
void RestOfMap(Work& w, double P, double seamStep, double poleStep) {
  Ring& h = w.hull;
  h.clear();
  h.add(-kEdge, P), h.add(kEdge, P), h.add(kEdge, -P), h.add(-kEdge, -P);
  // The map's edge gets its points before the cuts are added. The corner is then repeated because
  // each cut starts and ends there.
  DensifyEdges(h, P, seamStep, poleStep);
  h.add(-kEdge, P);
  for (size_t p = 0; p < w.count; ++p) {
    const Ring& r = w.pool[p];
    size_t top = size_t(std::max_element(r.lat.begin(), r.lat.end()) - r.lat.begin());
    double x = r.lon[top];
    h.add(x, P);
    // Runs one past the last point to come back to the top, where the cut goes up again.
    for (size_t k = 0; k <= r.lon.size(); ++k)
      h.add(r.lon[(top + k) % r.lon.size()], r.lat[(top + k) % r.lon.size()]);
    h.add(x, P);
    h.add(-kEdge, P);
  }
}

// Longitudes back to absolute, projected; false when nothing is left.
bool ProjectRing(const Ring& r, const QoTGxProjection* p, Work& w) {
  const size_t n = r.lon.size();
  w.x.resize(n + 1), w.y.resize(n + 1);
  // Projection works in place: longitudes and latitudes go in, map coordinates come out in the
  // same arrays, and the count may shrink.
  for (size_t i = 0; i < n; ++i) w.x[i] = Wrap(r.lon[i] + p->centerLon), w.y[i] = r.lat[i];
  w.x[n] = w.x[0], w.y[n] = w.y[0];
  int32_t c = int32_t(n + 1);
  QoGxProjectLatLon(w.x.data(), w.y.data(), &c, p);
  w.x.resize(size_t(c)), w.y.resize(size_t(c));
  // Three corners and the repeated first point are the least that encloses an area.
  return c >= 4;
}

void FillRing(const Ring& r, const QoTGxProjection* p, int32_t flags) {
  Work& w = Scratch();
  if (!ProjectRing(r, p, w) || (flags & QO_GX_ELEM_HIDDEN)) return;
  // The record points into the scratch arrays, which the next ring overwrites.
  QoTGxPolyRec rec{QoGxCode("GPGN"), int32_t(w.x.size()), 0, 0, 0, 0, w.x.data(), w.y.data(), 0};
  QoGxDrawPolygon(&rec);
}

bool Fillable(int32_t code) {
  return code == QO_GX_PROJ_EQCYL || code == QO_GX_PROJ_MERCATOR || code == QO_GX_PROJ_MILLER ||
         code == QO_GX_PROJ_MOLLWEIDE || code == QO_GX_PROJ_SINUSOIDAL || code == QO_GX_PROJ_AITOFF;
}
bool Cylindrical(int32_t code) {
  return code == QO_GX_PROJ_EQCYL || code == QO_GX_PROJ_MERCATOR || code == QO_GX_PROJ_MILLER;
}

void LoadOutline(Work& w, const double* lon, const double* lat, int32_t n, double centre) {
  w.rel.resize(size_t(n)), w.lat.resize(size_t(n));
  for (int32_t i = 0; i < n; ++i)
    w.rel[size_t(i)] = Wrap(lon[i] - centre), w.lat[size_t(i)] = lat[i];
  // a closing point that repeats the first adds nothing
  if (n > 1 && w.rel.back() == w.rel.front() && w.lat.back() == w.lat.front())
    w.rel.pop_back(), w.lat.pop_back();
}

}  // namespace

// ---- paths

void QoGxMapPathConvert(QoTAsCentBody* cb, const double* lla, const double* fixed, int32_t count,
                        int32_t densify, int32_t limit, int32_t surface, double spacing,
                        double** outLat, double** outLon, double** outAlt, double** outFixed,
                        int32_t* outCount) {
  // Cleared before any early return, so that callers can look at the outputs and the count
  // whatever happened.
  for (double** o : {outLat, outLon, outAlt, outFixed})
    if (o) *o = nullptr;
  if (outCount) *outCount = 0;
  cb = BodyOr(cb);
  if (count <= 0 || (!lla && !fixed) || !cb || !cb->FuncTable) return;
  static thread_local std::vector<double> src, pts;
  // Above the limit the path is still converted, only without points in between.
  const bool dense = densify && count <= limit;
  QoErr e = 0;
  // the body-fixed points: given, or made from the lat/lon/alt points to densify them
  const bool haveFixed = fixed != nullptr;
  if (haveFixed) {
    src.assign(fixed, fixed + 3 * size_t(count));
  } else if (dense) {
    src.resize(3 * size_t(count));
    for (int32_t i = 0; i < count && !e; ++i)
      QoAsCb1PtLLAToCart(cb, lla + 3 * i, nullptr, &src[3 * size_t(i)], nullptr, e);
    if (e) return;
  }
  int32_t n = count;
  if (haveFixed || dense) {
    if (dense)
      Densify(src.data(), count, spacing, pts);
    else
      pts = src;
    n = int32_t(pts.size() / 3);
    if (surface)
      for (int32_t i = 0; i < n; ++i) ToSurface(cb, &pts[3 * size_t(i)]);
  }
  // Stays null when latitude/longitude points come in without sampling, as no body-fixed points
  // are made then.
  if (outFixed && (haveFixed || dense)) {
    *outFixed = NewArray(pts.size());
    if (*outFixed) std::memcpy(*outFixed, pts.data(), pts.size() * sizeof(double));
  }
  if (lla) {
    double* la = NewArray(size_t(n));
    double* lo = NewArray(size_t(n));
    double* al = NewArray(size_t(n));
    for (int32_t i = 0; la && lo && al && i < n; ++i) {
      double v[3];
      // Sampled points are turned back from body-fixed ones; otherwise the input is copied, which
      // spares it the rounding of a double conversion. When both inputs are given, sampling starts
      // from `fixed`.
      if (dense) {
        QoAsCb1PtCartToLLA(cb, &pts[3 * size_t(i)], nullptr, v, nullptr, e);
      } else {
        std::memcpy(v, lla + 3 * i, sizeof v);
      }
      la[i] = v[0] * kR2D, lo[i] = v[1] * kR2D, al[i] = surface ? 0.0 : v[2];
    }
    // Each array either passes to the caller, who then owns it, or is freed here.
    if (outLat)
      *outLat = la;
    else
      QoMMemFree(la, e);
    if (outLon)
      *outLon = lo;
    else
      QoMMemFree(lo, e);
    if (outAlt)
      *outAlt = al;
    else
      QoMMemFree(al, e);
  }
  if (outCount) *outCount = n;
}

void QoGxAddMapPath(QoTAsCentBody* cb, const double* lla, const double* fixed, int32_t count,
                    int32_t densify, int32_t limit, int32_t surface, double spacing,
                    int32_t style) {
  if (count < 2 || (!lla && !fixed)) return;
  double *la, *lo, *al, *fx;
  int32_t n;
  QoGxMapPathConvert(cb, lla, fixed, count, densify, limit, surface, spacing, &la, &lo, &al, &fx,
                     &n);
  // Also reached when the conversion gave up and left a count of 0. In the other case the arrays
  // go to the element and are not freed here.
  if (n < 2) {
    QoErr e;
    for (double* a : {la, lo, al, fx}) QoMMemFree(a, e);
    return;
  }
  QoGxAppendMapLine(QoGxMapLineElemNew(n, fx, la, lo, al, style));
}

void QoGxAddMapPolygon(QoTAsCentBody* cb, const double* lla, const double* fixed, int32_t count,
                       const double* refPos, int32_t refFlag, int32_t frame, int32_t surface,
                       int32_t densify, int32_t limit) {
  if (count < 2 || (!lla && !fixed)) return;
  double *la, *lo, *al, *fx;
  int32_t n;
  QoGxMapPathConvert(cb, lla, fixed, count, densify, limit, surface, 0.0, &la, &lo, &al, &fx, &n);
  QoErr e;
  QoMMemFree(al, e);
  if (n < 2) {
    for (double* a : {la, lo, fx}) QoMMemFree(a, e);
    return;
  }
  QoGxAddMapPolygonElem(la, lo, fx, n, QoWord(frame), nullptr, refFlag ? refPos : nullptr, 0);
}

void QoGxAddMapPolygonAt(QoTAsCentBody* cb, const double* lla, const double* fixed, int32_t count,
                         int32_t frame, int32_t surface, int32_t densify, int32_t limit) {
  QoGxAddMapPolygon(cb, lla, fixed, count, nullptr, 0, frame, surface, densify, limit);
}

void QoGxMapPathCut(const double* lon, const double* lat, int32_t count, const QoTGxProjection* p,
                    int32_t flags) {
  if (!lon || !lat || !p || count < 2) return;
  RunFlags f{flags};
  // The splitter takes the latitude first, the opposite of this function's own order.
  QoGxProjSplitPolyline(lat, lon, count, 0, 0, p, DrawRunFn, &f);
}

// ---- areas

void QoGxMapAreaFill(const double* lon, const double* lat, int32_t count, const double* ref,
                     const QoTGxProjection* p, int32_t flags) {
  if (!lon || !lat || !p || count < 4 || !Fillable(p->code)) return;
  Work& w = Scratch();
  LoadOutline(w, lon, lat, count, p->centerLon);
  if (w.rel.size() < 3) return;
  // The poles of a Mercator map lie at infinity, so latitude 81 takes the place of the pole line
  // there.
  const double P = p->code == QO_GX_PROJ_MERCATOR ? 81.0 : 90.0;
  // Seam and pole lines stay straight on the cylindrical maps and need few points; on the others
  // the seam is curved, so they get one per degree.
  const double step = Cylindrical(p->code) ? 90.0 : 1.0;
  double rlat = 0, rlon = 0;
  if (ref) rlat = ref[0], rlon = Wrap(ref[1] - p->centerLon);
  bool crosses;
  double gain;
  double mean = 0;
  for (double v : w.lat) mean += v;
  // Only the sign matters, so the sum of the latitudes does as well as their mean.
  int pole = (ref ? rlat : mean) >= 0 ? 1 : -1;
  // the pole towards the reference point first, then the other one
  for (int way = 0; way < 2; ++way) {
    Pieces(w, P, way ? -pole : pole, step, step, crosses, gain);
    // Without a reference point the first result is taken. With one, some piece has to contain it,
    // since an outline alone does not say which of its two sides is meant.
    bool accepted = !ref;
    for (size_t k = 0; k < w.count; ++k) accepted = accepted || Inside(w.pool[k], rlon, rlat);
    if (accepted) {
      for (size_t k = 0; k < w.count; ++k) FillRing(w.pool[k], p, flags);
      return;
    }
    // An outline that does not go round a pole gives the same pieces for either pole, so a second
    // pass would change nothing.
    if (gain == 0.0) break;  // the poles take no part
  }
  // the rest of the map
  RestOfMap(w, P, step, step);
  // Reached only with a reference point that no piece contains, which means the outside of the
  // outline is the side to fill.
  if (Inside(w.hull, rlon, rlat)) FillRing(w.hull, p, flags);
  if (!crosses || !Inside(w.hull, rlon, rlat)) QoGxMapPathCut(lon, lat, count, p, flags);
}

void QoGxAddLatLonArea(const double* lat, const double* lon, int32_t count, int32_t densify,
                       int32_t limit, const QoTGxProjection* p) {
  if (!lat || !lon || count < 2) return;
  if (WindowHasMap()) {
    QoTGxWindow* win = QoGxCurrentWindow();
    // The map entry's graphics come before the window's own; they supply the body on which the
    // outline is sampled.
    QoTGxMapGfx* g = win->mapEntry && win->mapEntry->gfx ? win->mapEntry->gfx : win->mapGfx;
    QoTAsCentBody* cb = g && g->attr ? g->attr->proj.body : nullptr;
    double *la = nullptr, *lo = nullptr, *fx = nullptr;
    int32_t n = count;
    if (densify) {
      // Altitudes stay at the zero the vector starts with, and the conversion puts the points on
      // the surface anyway.
      std::vector<double> lla(3 * size_t(count));
      for (int32_t i = 0; i < count; ++i)
        lla[3 * size_t(i)] = lat[i] * kD2R, lla[3 * size_t(i) + 1] = lon[i] * kD2R;
      double* al;
      QoGxMapPathConvert(cb, lla.data(), nullptr, count, 1, limit, 1, 0.0, &la, &lo, &al, &fx, &n);
      QoErr e;
      QoMMemFree(al, e);
    } else {
      la = NewArray(size_t(count)), lo = NewArray(size_t(count));
      if (la) std::memcpy(la, lat, sizeof(double) * size_t(count));
      if (lo) std::memcpy(lo, lon, sizeof(double) * size_t(count));
    }
    // The new element takes the arrays over; they are freed here only when it is not made.
    if (n > 1 && la && lo) {
      QoGxAddMapPolygonElem(la, lo, fx, n, 0, nullptr, nullptr, 0);
    } else {
      QoErr e;
      for (double* a : {la, lo, fx}) QoMMemFree(a, e);
    }
    return;
  }
  if (!p) return;
  // These maps are not bounded by a back meridian, on which the clipping into pieces relies, so
  // the area is drawn as its outline.
  if (p->code == QO_GX_PROJ_AZEQ || p->code == QO_GX_PROJ_STEREO || p->code == QO_GX_PROJ_ORTHO ||
      p->code == QO_GX_PROJ_PERSPECTIVE) {
    QoGxAddLatLonPolyline(lat, lon, count, densify, limit, p);
    return;
  }
  if (count < 4) return;
  std::vector<double> la(lat, lat + count), lo(lon, lon + count);
  if (densify && count <= limit) QoGxProjDensifyLatLon(la, lo, 1.0);
  Work& w = Scratch();
  LoadOutline(w, lo.data(), la.data(), int32_t(la.size()), p->centerLon);
  if (w.rel.size() < 3) return;
  double mean = 0;
  for (double v : w.lat) mean += v;
  bool crosses;
  double gain;
  const double P = p->code == QO_GX_PROJ_MERCATOR ? 81.0 : 90.0;
  // No reference point exists here, so an outline round a pole is closed on the side where its
  // latitudes lie.
  Pieces(w, P, mean >= 0 ? 1 : -1, 0.5, 0.1, crosses, gain);
  for (size_t k = 0; k < w.count; ++k) {
    if (!ProjectRing(w.pool[k], p, w)) continue;
    QoGxAddPolygon(w.x.data(), w.y.data(), int32_t(w.x.size()));
  }
}

void QoGxAddLatLonTextEx(double lat, double lon, const char* text, int32_t placement,
                         const QoTGxProjection* p) {
  if (!text) return;
  if (WindowHasMap()) {
    QoTGxLatLon ll{lat * kD2R, lon * kD2R, 0, 0};
    QoGxAddMapLabel(p ? p->body : nullptr, &ll, nullptr, 0, 0, text, placement);
    return;
  }
  if (!p) return;
  double x = lon, y = lat;
  int32_t n = 1;
  QoGxProjectLatLon(&x, &y, &n, p);
  // The projection may drop the point, leaving a count of 0, or mark it with break values; in both
  // cases no text is added.
  if (n == 1 && x < QO_GX_BREAK && y < QO_GX_BREAK) QoGxAddTextEx(x, y, text, placement);
}

void QoGxAddLatLonText(double lat, double lon, const char* text, const QoTGxProjection* p) {
  QoGxAddLatLonTextEx(lat, lon, text, 0, p);
}

void QoGxMapDrawDtedRegions(QoTAsCentBody* cb, int32_t segId, const QoTGxProjection* p,
                            QoErr& err) {
  err = 0;
  if (!p) {
    err = QO_GX_ERR;
    return;
  }
  cb = BodyOr(cb);
  // Cleared before the sources are looked up, so old outlines vanish even when there are none to
  // draw.
  QoGxSegClear(segId);
  // a shallow copy of the source list
  QoTList* sources = cb ? QoDbDtedGetSources(cb, err) : nullptr;
  // A failed lookup is treated like an empty list and is not reported.
  err = 0;
  if (!sources) return;
  // Keeps the deletion of this list from freeing the sources it points to.
  sources->freeFn = QoUtListNoFree;
  if (sources->count == 0) {
    QoUtListDelete(sources, err);
    return;
  }
  QoGxSegOpen(segId);
  QoGxSetLineColor(4);
  QoGxSetLineStyle(0);
  QoGxSetLineWidth(1.0);
  QoErr e;
  for (int32_t i = 1; i <= sources->count; ++i) {
    auto* s = static_cast<QoTDbDtedSource*>(QoUtListGetNthEntry(i, sources, e));
    if (!s) continue;
    // The bounds are south, west, north and east in radians. The first corner is repeated below to
    // close the rectangle.
    double so = s->bounds[0] * kR2D, we = s->bounds[1] * kR2D, no = s->bounds[2] * kR2D,
           ea = s->bounds[3] * kR2D;
    const double lat[5] = {so, so, no, no, so}, lon[5] = {we, ea, ea, we, we};
    QoGxAddLatLonPolyline(lat, lon, 5, 0, 0, p);
  }
  QoGxSegClose(segId);
  QoUtListDelete(sources, err);
}

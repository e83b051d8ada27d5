/*
 * Paints markers, texts, lines, line groups and polygons through the current window's projection,
 * and builds the latitude/longitude grid as a segment. Painting splits two ways: the globe views
 * (orthographic and perspective) work from body-fixed positions, the flat maps from latitudes and
 * longitudes in degrees. An element may arrive with just one of these forms; the other is computed
 * at the first paint that needs it and kept in the element, so a switch of projection costs one
 * conversion. Polylines and outlines on the globe end in DrawRun, reached through GlobeRuns and
 * QoGxEmitPathPieces. A current window must be set before an element is painted.
 */
#include "maps/QoGxMaRender.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsSpherical.h"
#include "core/QoMMem.h"
#include "graphics/QoGfxMarker.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxRender.h"
#include "graphics/QoGxSeg.h"
#include "maps/QoGxMaArea.h"
#include "maps/QoGxMaProj.h"
#include "maps/QoMapErrors.h"

namespace {

constexpr double kR2D = 180.0 / 3.14159265358979323846;

// The graphics of the window's map entry win over the window's own mapGfx. Null means there are no
// map attributes, and the painters then draw nothing.
const QoTGxProjection* WinProj() {
  QoTGxWindow* w = QoGxCurrentWindow();
  QoTGxMapGfx* g = w->mapEntry && w->mapEntry->gfx ? w->mapEntry->gfx : w->mapGfx;
  return g && g->attr ? &g->attr->proj : nullptr;
}
// Decides which coordinate form a painter needs: true leads to body-fixed points, false to
// latitudes and longitudes.
bool Globe(const QoTGxProjection* p) {
  return p->code == QO_GX_PROJ_ORTHO || p->code == QO_GX_PROJ_PERSPECTIVE;
}

// A projection that is null or has no body falls back to the default central body.
QoTAsCentBody* Body(const QoTGxProjection* p) {
  if (p && p->body) return p->body;
  QoErr e;
  return QoAsCbGetDefault(e);
}

// The conversion yields radians, turned into degrees here; the altitude is dropped. On failure lat
// and lon are left untouched, so the caller's hasLatLon flag stays 0 and the next paint tries
// again.
bool LatLonOf(const QoTGxProjection* p, const double* pos, double& lat, double& lon) {
  QoTAsCentBody* cb = Body(p);
  if (!cb || !cb->FuncTable) return false;
  double lla[3];
  QoErr e = 0;
  QoAsCb1PtCartToLLA(cb, pos, nullptr, lla, nullptr, e);
  if (e) return false;
  lat = lla[0] * kR2D, lon = lla[1] * kR2D;
  return true;
}

// The map point of a latitude and longitude; false when the projection has no place for it.
bool Place(const QoTGxProjection* p, double lat, double lon, double& x, double& y) {
  double px = lon, py = lat;
  int32_t n = 1;
  // The projection works in place, with longitude in x and latitude in y, and may change the
  // count. Anything but one point with both coordinates below the break value counts as no place,
  // and then x and y are not written.
  QoGxProjectLatLon(&px, &py, &n, p);
  if (n != 1 || px >= QO_GX_BREAK || py >= QO_GX_BREAK) return false;
  x = px, y = py;
  return true;
}

// The body-fixed position of a latitude and longitude (deg) at the altitude (m).
bool FixedOf(const QoTGxProjection* p, double lat, double lon, double alt, double* pos) {
  QoTAsCentBody* cb = Body(p);
  if (!cb || !cb->FuncTable) return false;
  // The conversion takes radians, so a latitude of 90 goes in as about 1.5708; the altitude passes
  // through in metres.
  const double lla[3] = {lat / kR2D, lon / kR2D, alt};
  QoErr e = 0;
  QoAsCb1PtLLAToCart(cb, lla, nullptr, pos, nullptr, e);
  return !e;
}

// Latitudes and longitudes (deg) of body-fixed points, made once into the element's arrays,
// by the array conversion that makes the points a path hands over in degrees.
bool CacheLatLon(const QoTGxProjection* p, const double* fixed, int32_t n, double*& lat,
                 double*& lon) {
  QoTAsCentBody* cb = Body(p);
  if (!cb || !cb->FuncTable) return false;
  QoErr e;
  // All three arrays are allocated and the conversion is finished before the element is touched,
  // so a failure part way leaves its old arrays in place.
  auto* la = static_cast<double*>(QoMMemAllocNoZero(size_t(n), sizeof(double), e));
  auto* lo = static_cast<double*>(QoMMemAllocNoZero(size_t(n), sizeof(double), e));
  auto* lla = static_cast<double*>(QoMMemAllocNoZero(3 * size_t(n), sizeof(double), e));
  bool ok = la && lo && lla;
  if (ok) {
    QoErr ce = 0;
    QoAsCbCartToLLA(cb, fixed, nullptr, n, QO_AS_ARRAY_POS, &lla, nullptr, ce);
    ok = !ce;
  }
  // The converted points lie in threes, latitude, longitude, altitude: point 2 has its latitude in
  // lla[6] and its longitude in lla[7].
  for (int32_t i = 0; ok && i < n; ++i) la[i] = lla[3 * i] * kR2D, lo[i] = lla[3 * i + 1] * kR2D;
  QoMMemFree(lla, e);
  if (!ok) {
    QoMMemFree(la, e);
    QoMMemFree(lo, e);
    return false;
  }
  // The old arrays are released only after success. Callers come here when either one is missing,
  // so the other may still be held.
  QoMMemFree(lat, e);
  QoMMemFree(lon, e);
  lat = la, lon = lo;
  return true;
}
// And the body-fixed points of latitudes, longitudes (deg) and altitudes (m, or 0).
bool CacheFixed(const QoTGxProjection* p, const double* lat, const double* lon, const double* alt,
                int32_t n, double*& fixed) {
  QoErr e;
  auto* f = static_cast<double*>(QoMMemAlloc(3 * size_t(n), sizeof(double), e));
  bool ok = f != nullptr;
  // One point that can't be converted drops the whole array. The element's pointer then stays
  // null, which is what callers test, so the next paint starts over. Callers must pass a null
  // pointer in fixed, since an old array would not be released here.
  for (int32_t i = 0; ok && i < n; ++i)
    ok = FixedOf(p, lat[i], lon[i], alt ? alt[i] : 0.0, f + 3 * i);
  if (!ok) {
    QoMMemFree(f, e);
    return false;
  }
  fixed = f;
  return true;
}

// Scratch of the globe projections (painting runs on the one GUI thread).
std::vector<double>& GlobeX() {
  // The vector outlives the call, so its capacity is reused from one paint to the next.
  static thread_local std::vector<double> v;
  return v;
}
std::vector<double>& GlobeY() {
  static thread_local std::vector<double> v;
  return v;
}

// Projects body-fixed points into the globe view and draws the visible runs.
void GlobeRuns(const QoTGxProjection* p, const double* fixed, int32_t n, int32_t inertial) {
  std::vector<double>&x = GlobeX(), &y = GlobeY();
  // Both buffers hold n values, which is all the room the projection has for its output. The count
  // it returns, not n, is what gets drawn, and breaks within it separate the visible runs.
  x.resize(size_t(n)), y.resize(size_t(n));
  int32_t m = QoGxProjGlobePoints(p, fixed, n, inertial, x.data(), y.data());
  QoGxEmitPathPieces(x.data(), y.data(), m, 0);
}

// Draws one unbroken run. It has the signature of the callback that QoGxProjSplitPolyline takes,
// which is why there is an unused last parameter; QoGxEmitPathPieces calls it directly.
void DrawRun(const double* x, const double* y, int32_t n, void*) {
  // The box starts inside out, so the first point sets both of its ends.
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  for (int32_t i = 0; i < n; ++i) {
    x0 = std::min(x0, float(x[i])), x1 = std::max(x1, float(x[i]));
    y0 = std::min(y0, float(y[i])), y1 = std::max(y1, float(y[i]));
  }
  if (n < 2 || QoGxRectOutsideWorld(x0, x1, y0, y1)) return;
  // in chunks of the point buffer, sharing their ends
  const int32_t chunk = (QO_GX_MAX_POLY_POINTS - 3) / 2;
  // The step is chunk but chunk + 1 points are passed, so the last point of one piece is the first
  // of the next and the line has no gaps. With a chunk of 100 and 250 points, the pieces start at
  // 0, 100 and 200 and hold 101, 101 and 50 points. With 201 points the loop stops before 200, so
  // no piece of a single point is drawn.
  for (int32_t at = 0; at + 1 < n; at += chunk) {
    int32_t k = std::min(chunk + 1, n - at);
    // The record points straight into the caller's arrays, so they must stay alive during the
    // call.
    QoTGxPolyRec r{QoGxCode("GPLN"),
                   k,
                   0,
                   0,
                   0,
                   0,
                   const_cast<double*>(x + at),
                   const_cast<double*>(y + at),
                   0};
    QoGxDrawPolyline(&r);
  }
}

// A map marker's or text's place on the globe (its position made once from lat/lon).
template <class R>
bool GlobePlace(const QoTGxProjection* p, R* m, double& x, double& y) {
  // hasPos is set only when the conversion succeeds, so a failed one is tried again at the next
  // paint. The altitude is taken as 0.
  if (!m->hasPos && m->hasLatLon) m->hasPos = FixedOf(p, m->lat, m->lon, 0.0, m->pos) ? 1 : 0;
  return m->hasPos && QoGxProjGlobePoint(p, 1, m->pos, 0, &x, &y) == 1;
}

// On the globe the marker needs pos, on a flat map lat and lon; whichever is missing is derived
// from the other. A marker with neither is not drawn.
void MapMarker(QoTGxWindow*, QoTGxSegment*, QoTGxElement* el) {
  const QoTGxProjection* p = WinProj();
  auto* m = static_cast<QoTGxMapMarkerRec*>(el->data);
  if (p && Globe(p)) {
    double x, y;
    if (GlobePlace(p, m, x, y)) QoGxDrawMarker(x, y, m->style);
    return;
  }
  // Elements marked globeOnly have no picture on the flat maps.
  if (!p || m->globeOnly) return;
  if (!m->hasLatLon && m->hasPos) m->hasLatLon = LatLonOf(p, m->pos, m->lat, m->lon) ? 1 : 0;
  double x, y;
  if (m->hasLatLon && Place(p, m->lat, m->lon, x, y)) QoGxDrawMarker(x, y, m->style);
}

void MapText(QoTGxWindow*, QoTGxSegment*, QoTGxElement* el) {
  const QoTGxProjection* p = WinProj();
  auto* m = static_cast<QoTGxMapTextRec*>(el->data);
  if (!p || !m->text) return;
  if (Globe(p)) {
    double x, y;
    if (!GlobePlace(p, m, x, y)) return;
    // The record borrows the element's text for the length of the call; the placement goes along
    // unchanged.
    QoTGxTextRec t{QoGxCode("GTXT"), m->placement, x, y, m->text, 0};
    QoGxDrawText(&t);
    return;
  }
  if (m->globeOnly) return;
  if (!m->hasLatLon && m->hasPos) m->hasLatLon = LatLonOf(p, m->pos, m->lat, m->lon) ? 1 : 0;
  double x, y;
  if (!m->hasLatLon || !Place(p, m->lat, m->lon, x, y)) return;
  QoTGxTextRec t{QoGxCode("GTXT"), m->placement, x, y, m->text, 0};
  QoGxDrawText(&t);
}

// Draws one line record for both MapLine and MapLineGroup. A null record, as a list lookup may
// give, or fewer than two points draws nothing.
void Line(QoTGxMapLineRec* r, const QoTGxProjection* p) {
  if (!r || r->count < 2) return;
  if (Globe(p)) {
    // converted once: the element keeps its body-fixed points
    if (!r->fixed && r->lat && r->lon && !CacheFixed(p, r->lat, r->lon, r->alt, r->count, r->fixed))
      return;
    // The pointer is still null when the record came with neither form of its points.
    if (r->fixed) GlobeRuns(p, r->fixed, r->count, 0);
    return;
  }
  // converted once: the element keeps its latitudes and longitudes
  if ((!r->lat || !r->lon) && r->fixed && !CacheLatLon(p, r->fixed, r->count, r->lat, r->lon))
    return;
  if (!r->lat || !r->lon) return;
  // The projection splits the line where the map is cut and hands the pieces to DrawRun.
  QoGxProjSplitPolyline(r->lat, r->lon, r->count, 0, 0, p, DrawRun, nullptr);
}

void MapLine(QoTGxWindow*, QoTGxSegment*, QoTGxElement* el) {
  const QoTGxProjection* p = WinProj();
  if (p) Line(static_cast<QoTGxMapLineRec*>(el->data), p);
}

// A map polygon: outline pieces on the globe; filled on the flat maps that can show an area
// whole, its outline cut at the seam on the azimuthal ones. first, second, third: latitudes,
// longitudes (deg) and body-fixed points.
void MapPolygon(QoTGxWindow*, QoTGxSegment*, QoTGxElement* el) {
  const QoTGxProjection* p = WinProj();
  auto* r = static_cast<QoTGxMapPolygonRec*>(el->data);
  if (!p || !r || r->count < 2) return;
  if (Globe(p)) {
    if (!r->third && r->first && r->second &&
        !CacheFixed(p, r->first, r->second, nullptr, r->count, r->third))
      return;
    if (!r->third) return;
    // closed: the first point again at the end
    static thread_local std::vector<double> ring;
    // The ring is a copy, so the element keeps its open outline. Four points give 12 numbers, the
    // first point adds 3, and GlobeRuns is told of 5 points.
    ring.assign(r->third, r->third + 3 * size_t(r->count));
    ring.insert(ring.end(), r->third, r->third + 3);
    GlobeRuns(p, ring.data(), r->count + 1, 0);
    return;
  }
  if ((!r->first || !r->second) && r->third &&
      !CacheLatLon(p, r->third, r->count, r->first, r->second))
    return;
  if (!r->first || !r->second) return;
  if (!r->hasLatLon && r->hasPos) r->hasLatLon = LatLonOf(p, r->pos, r->lat, r->lon) ? 1 : 0;
  // the reference point kept just off the seam; a longitude past 180 (grid points run from
  // 0 to 360) is brought into [-180, 180] first, or it would be clamped onto the seam, outside
  // its own area, and the rest of the map would be filled instead
  const double lon = std::isfinite(r->lon) ? std::remainder(r->lon, 360.0) : r->lon;
  // A longitude of 190 has become -170 and passes unchanged; one of exactly 180 is pulled to
  // 179.98999. An infinite longitude skipped std::remainder, which would give NaN, and is clamped
  // here.
  double ref[2] = {r->lat, std::clamp(lon, -179.98999, 179.98999)};
  // The clamp sits slightly below 179.99, so longitudes up to that limit get their exact value
  // back and only those beyond it are moved.
  if (std::fabs(lon) <= 179.99) ref[1] = lon;
  if (p->code == QO_GX_PROJ_AZEQ || p->code == QO_GX_PROJ_STEREO) {
    // Copies are needed because the closed outline has one point more than the element's arrays.
    std::vector<double> lo(r->second, r->second + r->count), la(r->first, r->first + r->count);
    lo.push_back(lo.front()), la.push_back(la.front());
    QoGxMapPathCut(lo.data(), la.data(), int32_t(lo.size()), p, 0);
    return;
  }
  // The arrays go in with longitudes first, but the reference point is latitude, then longitude.
  // Without a known reference point null is passed.
  QoGxMapAreaFill(r->second, r->first, r->count, r->hasLatLon ? ref : nullptr, p, 0);
}

void MapLineGroup(QoTGxWindow*, QoTGxSegment*, QoTGxElement* el) {
  const QoTGxProjection* p = WinProj();
  auto* g = static_cast<QoTGxMapLineGroupRec*>(el->data);
  if (!p || !g->lines) return;
  QoErr e;
  // List entries count from 1. Each record keeps its own converted points, so a group converts its
  // lines once as well.
  for (int32_t i = 1; i <= g->lines->count; ++i)
    Line(static_cast<QoTGxMapLineRec*>(QoUtListGetNthEntry(i, g->lines, e)), p);
}

void Text(double x, double y, const char* s) { QoGxAddText(x, y, s); }

}  // namespace

// The painters are local to this source, so they are reached through this registration; it must
// run before map elements are painted.
void QoGxMaRenderInstall() {
  QoGxSetMapRenderer(QO_GX_GMMK, MapMarker);
  QoGxSetMapRenderer(QO_GX_GMLN, MapLine);
  QoGxSetMapRenderer(QO_GX_GMLG, MapLineGroup);
  QoGxSetMapRenderer(QO_GX_GMRE, MapText);
  QoGxSetMapRenderer(QO_GX_GMPG, MapPolygon);
}

void QoGxEmitPathPieces(const double* x, const double* y, int32_t n, int32_t flags) {
  if (!x || !y || n < 2 || (flags & QO_GX_ELEM_HIDDEN)) return;
  int32_t start = 0;
  // The loop runs one step past the end so that the last run is closed by the same branch; i == n
  // is tested first, so x[n] is never read. With a break at index 2 of six points, the runs are 0
  // to 1 and 3 to 5. A lone point between breaks is dropped.
  for (int32_t i = 0; i <= n; ++i)
    if (i == n || x[i] >= QO_GX_BREAK || y[i] >= QO_GX_BREAK) {
      if (i - start >= 2) DrawRun(x + start, y + start, i - start, nullptr);
      start = i + 1;
    }
}

int32_t QoGxPointInPolygon(const double* lon, const double* lat, int32_t n, double px, double py,
                           QoErr& err) {
  err = 0;
  if (!lon || !lat) {
    err = QO_MAP_ERR_LAYER;
    return 0;
  }
  if (n < 4) {
    err = 10001;
    return 0;
  }
  bool in = false;
  // Even-odd rule: each edge that crosses the point's latitude east of it flips the answer. For a
  // square from 0 to 10 and the point (5, 5), only the edge at longitude 10 counts, so it is
  // inside. The first test also guarantees that the two latitudes differ, so the division never
  // meets zero. Starting j at the last point closes the ring, repeated first point or not.
  // Longitudes are compared as plain numbers, so an outline across the 180 degree seam must be
  // given with continuous longitudes.
  for (int32_t i = 0, j = n - 1; i < n; j = i++)
    if ((lat[i] > py) != (lat[j] > py) &&
        px < (lon[j] - lon[i]) * (py - lat[i]) / (lat[j] - lat[i]) + lon[i])
      in = !in;
  return in ? 1 : 0;
}

void QoGxMapEdgePath(double** first, double** second, int32_t* count, double from, double to,
                     double step, double fixed, QoErr& err) {
  err = 0;
  // Written as !(step > 0), the test also rejects a NaN step. The limit of 1e7 steps keeps the
  // point count within int32_t.
  if (!first || !second || !count || !(step > 0) || !std::isfinite(from) || !std::isfinite(to) ||
      std::fabs(from - to) / step > 1e7) {
    err = QO_MAP_ERR_LAYER;
    return;
  }
  // Room for the start, the whole steps and the end. From 0 to 10 by 3 this gives 5, for 0, 3, 6,
  // 9 and 10; by 5 it gives 4, of which 3 are used.
  int32_t n = int32_t(std::fabs(from - to) / step) + 2;
  QoErr e;
  // The old arrays are released here, so on entry both pointers must be null or come from QoMMem.
  QoMMemFree(*first, e);
  QoMMemFree(*second, e);
  *first = static_cast<double*>(QoMMemAlloc(size_t(n), sizeof(double), e));
  *second = static_cast<double*>(QoMMemAlloc(size_t(n), sizeof(double), e));
  if (!*first || !*second) {
    err = 13;
    return;
  }
  double dir = to >= from ? 1.0 : -1.0;
  int32_t k = 0;
  // The tolerance stops rounding from adding a point just short of the end, and k < n - 1 keeps
  // the last slot for the end itself. Equal ends give a single point.
  for (double v = from; dir * (to - v) > 1e-12 && k < n - 1; v += dir * step)
    (*first)[k] = fixed, (*second)[k++] = v;
  (*first)[k] = fixed, (*second)[k++] = to;
  *count = k;
}

void QoGxMapDrawGrid(int32_t segId, double latStep, double lonStep, int32_t style, double width,
                     int32_t color, const double bounds[4], const QoTGxProjection* p, QoErr& err) {
  err = 0;
  if (!p || !bounds) {
    err = QO_MAP_ERR_LAYER;
    return;
  }
  // Bounds come as minimum latitude, minimum longitude, maximum latitude, maximum longitude, and
  // are held just inside the poles and the seam.
  double minLat = std::max(bounds[0], -89.9), minLon = std::max(bounds[1], -179.9);
  double maxLat = std::min(bounds[2], 89.9), maxLon = std::min(bounds[3], 179.9);
  const bool globe = Globe(p);
  // The dynamic mode is saved here and put back at the end. A return added in between would leave
  // it changed and the segment open.
  const int32_t mode = QoGxGetSegDynamicMode();
  if (globe && p->coordSys == QO_GX_CS_ECI) QoGxSetSegDynamicMode(1);
  QoGxSegOpen(segId);
  QoGxSetLineColor(color);
  QoGxSetLineStyle(style);
  QoGxSetLineWidth(width);
  QoGxSetTextColor(color);
  char label[32];
  if (latStep >= 0.001 && lonStep >= 0.001 && globe) {
    // body-fixed surface paths: parallels of 73 points, meridians of 37
    const int32_t n = int32_t(89.9999 / latStep), m = int32_t(179.9999 / lonStep);
    QoTAsCentBody* cb = Body(p);
    std::vector<double> lla;
    // Points lie 5 degrees apart: a parallel runs from -180 to 180, a meridian from -90 to 90. The
    // argument v is the fixed coordinate, in degrees.
    auto path = [&](bool parallel, double v) {
      const int32_t k = parallel ? 73 : 37;
      lla.resize(3 * size_t(k));
      for (int32_t i = 0; i < k; ++i) {
        double a = parallel ? v : -90.0 + 5 * i, b = parallel ? -180.0 + 5 * i : v;
        lla[3 * size_t(i)] = a / kR2D, lla[3 * size_t(i) + 1] = b / kR2D,
                lla[3 * size_t(i) + 2] = 0;
      }
      QoGxAddMapPath(cb, lla.data(), nullptr, k, 0, 0, 1, 0.0, 0);
    };
    // With a spacing of 30 the parallels run from -60 to 60, as the count stops short of the
    // poles.
    for (int32_t i = -n; i <= n; ++i) path(true, i * latStep);
    // Begins above -180, which is the same meridian as 180, and caps the last one: a spacing of 50
    // gives -150 to 150 and then 180 in place of 200.
    for (int32_t j = -m; j <= m + 1; ++j) path(false, std::min(180.0, j * lonStep));
  } else if (latStep >= 0.001 && lonStep >= 0.001) {
    if (p->code == QO_GX_PROJ_EQCYL || p->code == QO_GX_PROJ_MERCATOR ||
        p->code == QO_GX_PROJ_MILLER) {
      // the first meridian and parallel: multiples of the spacing from longitude and latitude
      // 0, inside the bounds (map x runs from the centre, so the bounds go back to degrees)
      auto wrap = [](double v) { return v > 180 ? v - 360 : v <= -180 ? v + 360 : v; };
      // Steps from zero to the lowest multiple within the bounds: a step of 30 between -100 and
      // 100 starts at -90. When no multiple fits, as for 30 between 10 and 20, it returns the
      // middle, 15, so one line is still drawn.
      auto first = [](double zero, double step, double lo, double hi) {
        double v = zero;
        if (v > lo)
          while (v - step > lo) v -= step;
        else
          while (v < lo) v += step;
        return v > hi || v < lo ? 0.5 * (lo + hi) : v;
      };
      double bx[2] = {minLon, maxLon}, by[2] = {minLat, maxLat};
      QoGxUnprojectXY(bx, by, 2, p);
      // Only the latitudes are taken back from the conversion. The longitude bounds stay map x,
      // measured from the centre, and centerLon is added when points are made.
      minLat = by[0], maxLat = by[1];
      double x0 = wrap(-p->centerLon);
      double lon0 = first(x0, lonStep, minLon, maxLon);
      double lat0 = first(0.0, latStep, minLat, maxLat);
      for (double la = lat0; la <= maxLat - 0.0001 + 1e-12; la += latStep) {
        double lat[4], lon[4];
        // Parallels and meridians are straight on these projections, so four points do. Over the
        // widest range they are just under 120 degrees apart. The ends stay 0.0001 inside the
        // bounds.
        for (int k = 0; k < 4; ++k) {
          lat[k] = la;
          lon[k] = wrap(std::max(-179.9999, minLon + 0.0001 + k * (maxLon - minLon - 0.0002) / 3) +
                        p->centerLon);
        }
        QoGxAddLatLonPolyline(lat, lon, 4, 0, 0, p);
        double tx = lon[0], ty = la;
        int32_t n = 1;
        QoGxProjectLatLon(&tx, &ty, &n, p);
        std::snprintf(label, sizeof label, "%.4G", std::trunc(la * 100000) * 1e-5);
        Text(tx, ty, label);
      }
      for (double lo = lon0; lo <= maxLon - 0.0001 + 1e-12; lo += lonStep) {
        double lat[4], lon[4];
        for (int k = 0; k < 4; ++k) {
          lon[k] = wrap(lo + p->centerLon);
          lat[k] = minLat + 0.0001 + k * (maxLat - minLat - 0.0002) / 3;
        }
        QoGxAddLatLonPolyline(lat, lon, 4, 0, 0, p);
        double tx = lon[0], ty = lat[0];
        int32_t n = 1;
        QoGxProjectLatLon(&tx, &ty, &n, p);
        // The label shows the true longitude, not map x. Five significant digits turn 123.456 into
        // 123.46; the latitudes get four, so 12.3456 reads 12.35.
        std::snprintf(label, sizeof label, "%.5G", std::trunc(lon[0] * 100000) * 1e-5);
        Text(tx, ty, label);
      }
    } else if (p->code == QO_GX_PROJ_AZEQ || p->code == QO_GX_PROJ_MOLLWEIDE ||
               p->code == QO_GX_PROJ_SINUSOIDAL || p->code == QO_GX_PROJ_STEREO ||
               p->code == QO_GX_PROJ_AITOFF) {
      // Grid lines can be curved on these maps, so they get a point every 5 degrees. Labels are
      // written on three of the five projections.
      int32_t n = int32_t(89.9 / latStep), m = int32_t(179.9 / lonStep);
      bool labels = p->code == QO_GX_PROJ_MOLLWEIDE || p->code == QO_GX_PROJ_SINUSOIDAL ||
                    p->code == QO_GX_PROJ_AITOFF;
      std::vector<double> la(73), lo(73);
      for (int32_t i = -n; i <= n; ++i) {
        for (int k = 0; k < 73; ++k) la[size_t(k)] = i * latStep, lo[size_t(k)] = -180 + 5 * k;
        QoGxAddLatLonPolyline(la.data(), lo.data(), 73, 0, 0, p);
        if (labels) {
          // The label sits 0.1 degrees inside the map's left edge: with the centre at 0, at
          // longitude -179.9.
          double tx = p->centerLon + 0.1 - 180, ty = i * latStep;
          int32_t c = 1;
          QoGxProjectLatLon(&tx, &ty, &c, p);
          std::snprintf(label, sizeof label, "%.4G", i * latStep);
          Text(tx, ty, label);
        }
      }
      std::vector<double> ma(37), mo(37);
      for (int32_t j = -m; j <= m + 1; ++j) {
        double v = std::min(180.0, j * lonStep);
        for (int k = 0; k < 37; ++k) ma[size_t(k)] = -90 + 5 * k, mo[size_t(k)] = v;
        QoGxAddLatLonPolyline(ma.data(), mo.data(), 37, 0, 0, p);
        if (labels) {
          double tx = v, ty = 0;
          int32_t c = 1;
          QoGxProjectLatLon(&tx, &ty, &c, p);
          std::snprintf(label, sizeof label, "%.5G", v);
          Text(tx, ty, label);
        }
      }
    }
  }
  QoGxSetLineStyle(0);
  QoGxSegClose(segId);
  QoGxSetSegDynamicMode(mode);
}

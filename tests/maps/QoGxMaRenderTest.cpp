// Map elements drawn through the projections, the grid, and the map geometry helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/terrain/QoDbDted.h"
#include "core/QoMMem.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxImage.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxRecord.h"
#include "graphics/QoGxRender.h"
#include "graphics/QoGxSeg.h"
#include "maps/QoGxMaArea.h"
#include "maps/QoGxMaAttr.h"
#include "maps/QoGxMaProj.h"
#include "maps/QoGxMaRender.h"

namespace {

class MapDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    QoErr e;
    QoGxDeviceFree(e);
    QoGxSegResetForTest();
    QoGxMaRenderInstall();
    QoGxRecordCanvasInstall();
    QoGxDeviceInit(3);
    w_ = QoGxCurrentWindow();
    attr_ = QoTGxMapAttributes{};
    gfx_ = QoTGxMapGfx{};
    gfx_.attr = &attr_;
    w_->mapGfx = &gfx_;
    attr_.proj.code = QO_GX_PROJ_EQCYL;
    QoGxWinSetClientSize(w_, 360, 180);
    QoGxSetWorldWindow(-180, -90, 180, 90);
    const char* names[] = {"black", "white"};
    QoGxSetColorTable(0, 2, names, nullptr);
  }
  void TearDown() override {
    QoErr e;
    w_->mapGfx = nullptr;
    QoGxDeviceFree(e);
    QoGxSetCanvasFactory(nullptr);
    QoGxRecordPrimitivesClear();
  }
  std::vector<std::vector<QoTGxPt>> Paint(int32_t id,
                                          QoTGxPrimitive::Op op = QoTGxPrimitive::POLYLINE) {
    QoGxRecordPrimitivesClear();
    QoGxSetForceRedraw(1);
    QoGxSegRedraw(id);
    std::vector<std::vector<QoTGxPt>> r;
    for (const auto& p : QoGxRecordedPrimitives())
      if (p.op == op) r.push_back(p.points);
    return r;
  }
  static std::vector<const QoTGxElement*> Elements(int32_t id, int32_t type) {
    std::vector<const QoTGxElement*> v;
    QoTGxSegment* s = QoGxSegFind(nullptr, id);
    for (QoTGxElement* el = s && s->elements ? s->elements->first : nullptr; el; el = el->next)
      if (el->type == type) v.push_back(el);
    return v;
  }
  QoTGxWindow* w_ = nullptr;
  QoTGxMapAttributes attr_{};
  QoTGxMapGfx gfx_{};
};

TEST_F(MapDrawing, MapLinesAreCutAtTheSeamAndMarkersPlacedByTheProjection) {
  int32_t id = QoGxSegNewId();
  QoGxSegOpen(id);
  double lat[] = {10, 30}, lon[] = {170, -170};
  QoGxAddMapLineElem(lat, lon, nullptr, 2, 0);
  QoTGxLatLon ll{20 * M_PI / 180, 90 * M_PI / 180, 0, 0};
  QoGxAddMapMarker(nullptr, &ll, nullptr, 0, 0, 5);
  QoGxSegClose(id);
  auto lines = Paint(id);
  // two pieces meeting both edges at latitude 20, and the square marker (one closed line)
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].back().x, 360);
  EXPECT_EQ(lines[0].back().y, 70);
  EXPECT_EQ(lines[1].front().x, 0);
  EXPECT_EQ(lines[1].front().y, 70);
  EXPECT_EQ(lines[2][0].x, 270 - 4);
  EXPECT_EQ(lines[2][0].y, 70 - 4);
  // the same marker on a Mollweide map centred on 90 sits on the centre meridian
  attr_.proj.code = QO_GX_PROJ_MOLLWEIDE;
  attr_.proj.centerLon = 90;
  lines = Paint(id);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back()[0].x, 180 - 4);
}

TEST_F(MapDrawing, GridLinesAndLabels) {
  struct Case {
    int32_t code;
    size_t lines, labels;
    std::vector<std::string> some;
  } cases[] = {
      {QO_GX_PROJ_EQCYL, 5 + 11, 16, {"-60", "60", "-150", "150", "0"}},
      {QO_GX_PROJ_MOLLWEIDE, 5 + 12, 17, {"-60", "180", "-150"}},
      {QO_GX_PROJ_STEREO, 0, 0, {}},
  };
  for (const Case& c : cases) {
    attr_.proj.code = c.code;
    attr_.proj.centerLon = 0;
    int32_t id = QoGxSegNewId();
    double bounds[4] = {-90, -180, 90, 180};
    QoErr err = 1;
    QoGxMapDrawGrid(id, 30, 30, 2, 1.0, 1, bounds, &attr_.proj, err);
    EXPECT_EQ(err, 0u);
    auto texts = Elements(id, QO_GX_GTXT);
    EXPECT_EQ(texts.size(), c.labels) << c.code;
    std::vector<std::string> got;
    for (const QoTGxElement* t : texts) got.push_back(static_cast<QoTGxTextRec*>(t->data)->text);
    for (const std::string& s : c.some)
      EXPECT_NE(std::find(got.begin(), got.end(), s), got.end()) << c.code << " " << s;
    if (c.code != QO_GX_PROJ_STEREO) {
      EXPECT_EQ(Elements(id, QO_GX_GPLN).size(), c.lines) << c.code;
    }
  }
  // spacings below 0.001 draw no lines
  int32_t id = QoGxSegNewId();
  double bounds[4] = {-90, -180, 90, 180};
  QoErr err;
  QoGxMapDrawGrid(id, 0.0005, 30, 2, 1.0, 1, bounds, &attr_.proj, err);
  EXPECT_TRUE(Elements(id, QO_GX_GPLN).empty());
}

TEST_F(MapDrawing, PointInPolygonAndEdgePaths) {
  double lon[] = {0, 10, 10, 0, 0}, lat[] = {0, 0, 10, 10, 0};
  QoErr err;
  EXPECT_EQ(QoGxPointInPolygon(lon, lat, 5, 5, 5, err), 1);
  EXPECT_EQ(QoGxPointInPolygon(lon, lat, 5, 15, 5, err), 0);
  EXPECT_EQ(QoGxPointInPolygon(lon, lat, 3, 5, 5, err), 0);
  EXPECT_EQ(err, 10001u);
  EXPECT_EQ(QoGxPointInPolygon(nullptr, lat, 5, 5, 5, err), 0);
  EXPECT_EQ(err, 10000u);
  double* a = nullptr;
  double* b = nullptr;
  int32_t n = 0;
  QoGxMapEdgePath(&a, &b, &n, 90, -90, 50, 179.99, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(std::vector<double>(b, b + n), (std::vector<double>{90, 40, -10, -60, -90}));
  EXPECT_EQ(a[2], 179.99);
  // a step that is not positive or an end that is not finite would never end
  for (double step : {0.0, -1.0}) {
    QoGxMapEdgePath(&a, &b, &n, 0, 10, step, 1, err);
    EXPECT_EQ(err, 10000u);
  }
  QoGxMapEdgePath(&a, &b, &n, 0, INFINITY, 1, 1, err);
  EXPECT_EQ(err, 10000u);
  QoMMemFree(a, err);
  QoMMemFree(b, err);
}

// The reference masks (tools/make_map_fill_masks.py): 255 filled, 0 empty, 128 not compared.
std::vector<uint8_t> ReadMask(const std::string& name, int& w, int& h) {
  std::ifstream f(std::string(PYX_TEST_DATA_DIR "/maps/fill_") + name + ".pgm", std::ios::binary);
  std::string magic;
  int maxv;
  f >> magic >> w >> h >> maxv;
  f.get();
  std::vector<uint8_t> m(size_t(w) * size_t(h));
  f.read(reinterpret_cast<char*>(m.data()), std::streamsize(m.size()));
  return f && magic == "P5" ? m : std::vector<uint8_t>{};
}

// Even-odd fill of each polygon at the pixel centres, the union of them.
std::vector<uint8_t> Rasterise(const std::vector<std::vector<QoTGxPt>>& polys, int w, int h) {
  std::vector<uint8_t> m(size_t(w) * size_t(h), 0);
  std::vector<double> xs;
  for (const auto& p : polys)
    for (int j = 0; j < h; ++j) {
      double yc = j + 0.5;
      xs.clear();
      for (size_t i = 0; i < p.size(); ++i) {
        const QoTGxPt &a = p[i], &b = p[(i + 1) % p.size()];
        if ((a.y > yc) != (b.y > yc))
          xs.push_back(a.x + (yc - a.y) * (b.x - a.x) / double(b.y - a.y));
      }
      std::sort(xs.begin(), xs.end());
      for (size_t k = 0; k + 1 < xs.size(); k += 2)
        for (int i = std::max(0, int(std::ceil(xs[k] - 0.5))); i < w && i + 0.5 < xs[k + 1]; ++i)
          m[size_t(j) * size_t(w) + size_t(i)] = 255;
    }
  return m;
}

// Filled map polygons against shapely: the 70 degree ring with its reference at 80 filled
// through the pole (90, or 81 on MERCATOR); a southern ring on MOLLWEIDE; a small square with
// its reference outside fills the rest of the map; squares across the seam in two pieces.
TEST_F(MapDrawing, FilledAreasMatchTheReferenceMasks) {
  struct Case {
    const char* name;
    int32_t code;
    std::vector<double> lon, lat;
    double refLat, refLon;
    size_t pieces;
  } cases[] = {
      {"eqcyl_ring70", QO_GX_PROJ_EQCYL, {}, {}, 80, 0, 1},
      {"merc_ring70", QO_GX_PROJ_MERCATOR, {}, {}, 80, 0, 1},
      {"moll_ring_south", QO_GX_PROJ_MOLLWEIDE, {}, {}, -80, 30, 1},
      {"eqcyl_rest", QO_GX_PROJ_EQCYL, {20, 50, 50, 20}, {10, 10, 30, 30}, 0, -100, 1},
      {"eqcyl_seam", QO_GX_PROJ_EQCYL, {170, -170, -170, 170}, {0, 0, 20, 20}, 10, 175, 2},
      {"moll_seam",
       QO_GX_PROJ_MOLLWEIDE,
       {160, 170, 180, -170, -160, -160, -170, 180, 170, 160},
       {10, 10, 10, 10, 10, 40, 40, 40, 40, 40},
       20,
       -175,
       2},
  };
  for (Case& c : cases) {
    if (c.lon.empty())
      for (int v = -180; v < 180; v += 10)
        c.lon.push_back(v), c.lat.push_back(c.refLat > 0 ? 70 : -60);
    attr_.proj.code = c.code;
    int32_t id = QoGxSegNewId();
    QoGxSegOpen(id);
    QoErr e;
    size_t n = c.lon.size();
    auto* la = static_cast<double*>(QoMMemAlloc(n, sizeof(double), e));
    auto* lo = static_cast<double*>(QoMMemAlloc(n, sizeof(double), e));
    std::copy(c.lat.begin(), c.lat.end(), la);
    std::copy(c.lon.begin(), c.lon.end(), lo);
    QoTGxLatLon ref{c.refLat * M_PI / 180, c.refLon * M_PI / 180, 0, 0};
    QoGxAddMapPolygonElem(la, lo, nullptr, int32_t(n), 0, &ref, nullptr, 0);
    QoGxSegClose(id);
    auto polys = Paint(id, QoTGxPrimitive::POLYGON);
    EXPECT_EQ(polys.size(), c.pieces) << c.name;
    int w, h;
    std::vector<uint8_t> want = ReadMask(c.name, w, h);
    ASSERT_EQ(want.size(), 360u * 180u) << c.name;
    std::vector<uint8_t> got = Rasterise(polys, w, h);
    int compared = 0, wrong = 0, filled = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      if (want[i] == 128) continue;
      ++compared;
      filled += want[i] == 255;
      wrong += want[i] != got[i];
    }
    EXPECT_EQ(wrong, 0) << c.name << " of " << compared;
    EXPECT_GT(filled, 200) << c.name;
  }
}

// A small square whose points and reference are given east of 180 degrees (as a coverage grid
// gives them, 0 ... 360) fills itself, as the same square given west of Greenwich does: its
// reference is not moved onto the seam, outside it, which filled the rest of the map.
TEST_F(MapDrawing, AnAreaEastOf180FillsItselfNotTheRestOfTheMap) {
  struct Case {
    double lon0, refLon;
  } cases[] = {{200, 202.5}, {-160, -157.5}, {357.5, 0}, {-2.5, 360}, {177.5, 180}, {177.5, -180}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lon0);
    int32_t id = QoGxSegNewId();
    QoGxSegOpen(id);
    QoErr e;
    auto* la = static_cast<double*>(QoMMemAlloc(5, sizeof(double), e));
    auto* lo = static_cast<double*>(QoMMemAlloc(5, sizeof(double), e));
    const double lat[5] = {40, 40, 45, 45, 40},
                 lon[5] = {c.lon0, c.lon0 + 5, c.lon0 + 5, c.lon0, c.lon0};
    std::copy(lat, lat + 5, la);
    std::copy(lon, lon + 5, lo);
    QoTGxLatLon ref{42.5 * M_PI / 180, c.refLon * M_PI / 180, 0, 0};
    QoGxAddMapPolygonElem(la, lo, nullptr, 5, 0, &ref, nullptr, 0);
    QoGxSegClose(id);
    auto polys = Paint(id, QoTGxPrimitive::POLYGON);
    ASSERT_FALSE(polys.empty());
    // one pixel a degree: the filled pieces together cover the square's 25 square degrees
    int area = 0;
    for (const std::vector<QoTGxPt>& p : polys) {
      int32_t x0 = INT32_MAX, x1 = INT32_MIN, y0 = INT32_MAX, y1 = INT32_MIN;
      for (const QoTGxPt& q : p)
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y),
        y1 = std::max(y1, q.y);
      EXPECT_LE(x1 - x0, 6);
      EXPECT_LE(y1 - y0, 6);
      area += (x1 - x0) * (y1 - y0);
    }
    EXPECT_GE(area, 20);
    EXPECT_LE(area, 30);
  }
}

// Without a map the area is made at once: two world polygons closed along +-179.99 with edge
// points every 0.5 degree; a globe projection gets only its outline; a map window keeps one
// map polygon that is cut when painted.
TEST_F(MapDrawing, AreasBuiltForAWindowWithoutAMap) {
  w_->mapGfx = nullptr;
  QoTGxProjection p{};
  p.code = QO_GX_PROJ_EQCYL;
  double lat[] = {0, 0, 10, 10}, lon[] = {170, -170, -170, 170};
  int32_t id = QoGxSegNewId();
  QoGxSegOpen(id);
  QoGxAddLatLonArea(lat, lon, 4, 0, 0, &p);
  QoGxSegClose(id);
  auto polys = Elements(id, QO_GX_GPGN);
  ASSERT_EQ(polys.size(), 2u);
  for (const QoTGxElement* el : polys) {
    auto* r = static_cast<const QoTGxPolyRec*>(el->data);
    int onEdge = 0;
    for (int32_t i = 0; i + 1 < r->count; ++i)
      if (std::fabs(std::fabs(r->x[i]) - 179.99) < 1e-9 && r->x[i] == r->x[i + 1]) {
        EXPECT_NEAR(std::fabs(r->y[i + 1] - r->y[i]), 0.5, 1e-9);
        ++onEdge;
      }
    EXPECT_EQ(onEdge, 20);
  }
  p.code = QO_GX_PROJ_ORTHO;
  id = QoGxSegNewId();
  QoGxSegOpen(id);
  QoGxAddLatLonArea(lat, lon, 4, 0, 0, &p);
  QoGxSegClose(id);
  EXPECT_TRUE(Elements(id, QO_GX_GPGN).empty());
  EXPECT_EQ(Elements(id, QO_GX_GMLN).size(), 1u);

  w_->mapGfx = &gfx_;
  id = QoGxSegNewId();
  QoGxSegOpen(id);
  QoGxAddLatLonArea(lat, lon, 4, 0, 0, &p);
  double one[3] = {0, 0, 0};
  QoGxAddMapPolygonAt(nullptr, one, nullptr, 1, 0, 1, 0, 0);
  QoGxSegClose(id);
  EXPECT_EQ(Elements(id, QO_GX_GMPG).size(), 1u);
  EXPECT_TRUE(Elements(id, QO_GX_GPGN).empty());
}

// Paths along great circles: densified at the spacing and moved to the surface; without the
// flag copied; the element holds degrees and altitudes.
TEST_F(MapDrawing, MapPathsAreDensifiedAlongGreatCircles) {
  QoErr e;
  QoTAsCentBody* cb = QoAsCbGetDefault(e);
  const double lla[6] = {0, 0, 1000, 0, 10 * M_PI / 180, 1000};
  double *la, *lo, *al, *fx;
  int32_t n;
  QoGxMapPathConvert(cb, lla, nullptr, 2, 1, 100, 1, 1.0, &la, &lo, &al, &fx, &n);
  ASSERT_EQ(n, 11);
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_NEAR(la[i], 0, 1e-9);
    EXPECT_NEAR(lo[i], i, 1e-9);
    EXPECT_EQ(al[i], 0.0);
    EXPECT_NEAR(std::hypot(fx[3 * i], fx[3 * i + 1]), 6378137.0, 1e-6);
  }
  for (double* a : {la, lo, al, fx}) QoMMemFree(a, e);
  // over the limit: as given
  QoGxMapPathConvert(cb, lla, nullptr, 2, 1, 1, 0, 1.0, &la, &lo, &al, &fx, &n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(al[1], 1000.0);
  EXPECT_NEAR(lo[1], 10, 1e-12);
  EXPECT_EQ(fx, nullptr);
  for (double* a : {la, lo, al, fx}) QoMMemFree(a, e);

  int32_t id = QoGxSegNewId();
  QoGxSegOpen(id);
  QoGxAddMapPath(cb, lla, nullptr, 2, 1, 100, 1, 2.0, 3);
  QoGxAddMapPath(cb, lla, nullptr, 1, 1, 100, 1, 2.0, 3);
  QoGxSegClose(id);
  auto lines = Elements(id, QO_GX_GMLN);
  ASSERT_EQ(lines.size(), 1u);
  auto* r = static_cast<QoTGxMapLineRec*>(lines[0]->data);
  EXPECT_EQ(r->count, 6);
  EXPECT_EQ(r->style, 3);
  EXPECT_EQ(r->xmin, 1e9f);
  EXPECT_NE(r->alt, nullptr);
  int32_t notALine = 0;
  QoGxMapLineElemFree(&notALine, e);
  EXPECT_EQ(e, 10000u);
}

// On a globe view the map elements are projected into the view: a line over the limb shows
// its near part, a marker behind the body is not drawn, a polygon is outlined.
TEST_F(MapDrawing, MapElementsOnAGlobe) {
  attr_.proj.code = QO_GX_PROJ_ORTHO;
  attr_.proj.altitude = 63621860;
  attr_.proj.centerLon = 0;
  ASSERT_EQ(QoGxProjUpdateGlobeView(&attr_.proj, 0, 1, 0), 0u);
  int32_t id = QoGxSegNewId();
  QoGxSegOpen(id);
  double lat[] = {0, 0, 0, 0}, lon[] = {-40, 40, 120, 160};
  QoGxAddMapLineElem(lat, lon, nullptr, 4, 0);
  QoTGxLatLon back{0, M_PI, 0, 0}, front{0, 0, 0, 0};
  QoGxAddMapMarker(nullptr, &back, nullptr, 0, 0, 5);
  QoGxAddMapMarker(nullptr, &front, nullptr, 0, 0, 5);
  QoGxSegClose(id);
  auto lines = Paint(id);
  // the line's two visible points, and the one marker in front
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 2u);
  QoErr e;
  QoMMemFree(attr_.proj.globe, e);
  attr_.proj.globe = nullptr;
}

// The boxes of the terrain sources, drawn as lat/lon lines; none without sources.
std::string g_header;
void FakeHeader(const char* path, double* bounds, double* res, QoErr& err) {
  err = 0;
  const double b[4] = {0.1, 0.2, 0.3, 0.4};
  std::copy(b, b + 4, bounds);
  *res = 1;
}
TEST_F(MapDrawing, TerrainRegions) {
  QoErr e;
  QoTAsCentBody* cb = QoAsCbGetDefault(e);
  int32_t id = QoGxSegNewId();
  QoGxMapDrawDtedRegions(cb, id, &attr_.proj, e);
  EXPECT_EQ(e, 0u);
  EXPECT_TRUE(Elements(id, QO_GX_GPLN).empty());
  QoDbDtedRegisterFormats(e);
  QoDbDtedSetReaders(QO_DTED_DEM, FakeHeader, nullptr, e);
  QoDbDtedAddSource(cb, QO_DTED_DEM, PYX_TEST_DATA_DIR "/maps/fill_eqcyl_seam.pgm", e);
  ASSERT_EQ(e, 0u);
  QoGxMapDrawDtedRegions(cb, id, &attr_.proj, e);
  auto lines = Elements(id, QO_GX_GPLN);
  ASSERT_EQ(lines.size(), 1u);
  auto* r = static_cast<const QoTGxPolyRec*>(lines[0]->data);
  ASSERT_EQ(r->count, 5);
  EXPECT_NEAR(r->y[0], 0.1 * 180 / M_PI, 1e-9);
  EXPECT_NEAR(r->x[1], 0.4 * 180 / M_PI, 1e-9);
  QoDbDtedFreeAll(cb, e);
}

// The ground a pixel covers near the centre, by the projection's inverse: a degree of the
// equator on a whole-world EQUIDISTANTCYLINDRICAL map of 360 pixels, 1 / 0.9003 of one on
// MOLLWEIDE, 2e7 / 180 m on an ORTHOGRAPHIC globe.
TEST_F(MapDrawing, PixelDistanceThroughTheProjection) {
  QoErr e;
  attr_.proj.body = QoAsCbGetDefault(e);
  const double degree = 6378137.0 * M_PI / 180;
  struct Case {
    int32_t code;
    double metres, tol;
  } cases[] = {{QO_GX_PROJ_EQCYL, degree, 1e-6},
               {QO_GX_PROJ_MOLLWEIDE, degree / 0.9003163162378963, 1e-4},
               {QO_GX_PROJ_ORTHO, 2e7 / 180, 1e-3}};
  for (const Case& c : cases) {
    attr_.proj.code = c.code;
    attr_.proj.altitude = 63621860;
    if (c.code == QO_GX_PROJ_ORTHO) {
      ASSERT_EQ(QoGxProjUpdateGlobeView(&attr_.proj, 0, 1, 0), 0u);
    }
    double d = QoGxMapPixelDistance(&gfx_, e);
    EXPECT_EQ(e, 0u) << c.code;
    EXPECT_NEAR(d / c.metres, 1.0, c.tol) << c.code;
  }
  QoMMemFree(attr_.proj.globe, e);
  attr_.proj.globe = nullptr;
}

// Pictures on the other projections are resampled pixel by pixel through the inverse: the
// centre longitude is honoured, and pixels off the map keep the background.
TEST_F(MapDrawing, ImagesResampledThroughTheInverse) {
  QoErr e;
  QoGxMaProjInstall();
  QoTGxImage* img = QoGxMaImageNew("world", QO_GX_IMAGE_BMP, -90, -180, 90, 180);
  img->pixels = QoGxBitmapNew(36, 18, 32);
  auto* px = reinterpret_cast<uint32_t*>(img->pixels->bits.data());
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 36; ++x) px[y * 36 + x] = x < 18 ? 0x0000ff : 0xff0000;
  px[0] = 0;  // the corner pixel is the transparent value
  QoTGxBitmap* out = QoGxBitmapNew(360, 180, 32);
  auto* o = reinterpret_cast<uint32_t*>(out->bits.data());
  std::fill(o, o + 360 * 180, 0x123456u);
  QoTGxProjection p{};
  p.code = QO_GX_PROJ_MOLLWEIDE;
  p.centerLon = 90;
  const double world[4] = {-180, 180, -90, 90};
  QoGxImageResample(img, out, world, &p, 0, p.centerLon);
  EXPECT_EQ(o[90 * 360 + 170], 0xff0000u);  // longitude 79: the eastern half
  EXPECT_EQ(o[90 * 360 + 80], 0x0000ffu);   // longitude -10
  EXPECT_EQ(o[2 * 360 + 2], 0x123456u);     // off the ellipse
  QoGxDibFree(out);
  QoGxMaImageFree(img, e);
}

}  // namespace

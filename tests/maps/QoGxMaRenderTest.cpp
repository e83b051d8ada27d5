// Map elements drawn through the projections, the grid, and the map geometry helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxRecord.h"
#include "graphics/QoGxRender.h"
#include "graphics/QoGxSeg.h"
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
  std::vector<std::vector<QoTGxPt>> Paint(int32_t id, QoTGxPrimitive::Op op = QoTGxPrimitive::POLYLINE) {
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
    for (const std::string& s : c.some) EXPECT_NE(std::find(got.begin(), got.end(), s), got.end()) << c.code << " " << s;
    if (c.code != QO_GX_PROJ_STEREO) EXPECT_EQ(Elements(id, QO_GX_GPLN).size(), c.lines) << c.code;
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

}  // namespace

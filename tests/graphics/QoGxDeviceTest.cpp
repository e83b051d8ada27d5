// The graphics device: colour table, named colours, scales, the equal-aspect fit, pixel to
// map, and painting through the recording canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/QoGfxMarker.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxRecord.h"
#include "graphics/QoGxRender.h"
#include "graphics/QoGxSeg.h"

namespace {

const std::string kData = PYX_TEST_DATA_DIR "/graphics/";

class Device : public ::testing::Test {
 protected:
  void SetUp() override {
    QoErr e;
    QoGxDeviceFree(e);
    QoGxSegResetForTest();
    QoGxSetCanvasFactory(nullptr);
    QoGxDeviceInit(7);
  }
  void TearDown() override {
    QoErr e;
    QoGxDeviceFree(e);
    QoGxSetCanvasFactory(nullptr);
    QoGxRecordPrimitivesClear();
  }
  static uint32_t Ref(int r, int g, int b) {
    return 0x02000000u | uint32_t(b) << 16 | uint32_t(g) << 8 | uint32_t(r);
  }
};

TEST_F(Device, GreenRedFadeStepsAndOutOfRangeStaysBlack) {
  const char* names[] = {"GreenRedFade0", "GreenRedFade8", "GreenRedFade16", "GreenRedFade17",
                         "GreenRedFade4"};
  QoGxSetColorTable(0, 5, names, nullptr);
  EXPECT_EQ(QoGxDeviceGet()->colorCount, 5);
  EXPECT_EQ(QoGxColorToRGB(0), Ref(0, 255, 0));
  EXPECT_EQ(QoGxColorToRGB(1), Ref(255, 255, 0));
  EXPECT_EQ(QoGxColorToRGB(2), Ref(255, 0, 0));
  EXPECT_EQ(QoGxColorToRGB(3), Ref(0, 0, 0));
  EXPECT_EQ(QoGxColorToRGB(4), Ref(128, 255, 0));
  EXPECT_EQ(QoGxGetDefaultColorCount(), 4);
}

// Every entry is counted, so an index names the same entry in the table and in the wrap:
// an unknown name (white) and a literal no longer shift the later colours.
TEST_F(Device, EveryEntryIsCountedAndIndexesWrapOverTheWholeTable) {
  const char lit[] = {0, char(200), 10, 20};
  const char* names[] = {"black", "nosuchcolour", lit, "red"};
  const char* files[] = {"/nonexistent/rgb.txt", nullptr};
  QoGxSetColorTable(0, 4, names, files);
  EXPECT_EQ(QoGxDeviceGet()->colorCount, 4);
  struct Case {
    int32_t index;
    uint32_t ref;
  } cases[] = {{0, Ref(0, 0, 0)},
               {1, Ref(255, 255, 255)},
               {2, Ref(200, 10, 20)},
               {3, Ref(255, 0, 0)},
               {4, Ref(0, 0, 0)},
               {7, Ref(255, 0, 0)},
               {-1, 0}};
  for (const Case& c : cases) EXPECT_EQ(QoGxColorToRGB(c.index), c.ref) << c.index;
}

// Without any colour file the default names still resolve (the table was empty before,
// and the wrap divided by a zero count).
TEST_F(Device, DefaultNamesResolveWithoutAColourFile) {
  const char* names[] = {"black", "green", "cyan", "magenta", "mediumblue", "pink", "red", "white"};
  QoGxSetColorTable(0, 8, names, nullptr);
  EXPECT_EQ(QoGxColorToRGB(4), Ref(0, 0, 205));
  EXPECT_EQ(QoGxColorToRGB(5), Ref(255, 192, 203));
  EXPECT_EQ(QoGxColorToRGB(8 + 6), Ref(255, 0, 0));
  QoGxSetColorTable(0, 0, names, nullptr);
  EXPECT_EQ(QoGxColorToRGB(3), 0u);
}

TEST_F(Device, ColourFilesWithCommentsAndNamesOfSeveralWords) {
  ASSERT_EQ(QoGxReadColorFile((kData + "x11_rgb.txt").c_str()), 0u);
  float c[3];
  QoGxNamedColorRGB("Ghost White", c);
  EXPECT_EQ(std::vector<float>(c, c + 3), (std::vector<float>{248, 248, 255}));
  QoGxNamedColorRGB("darkgreen", c);  // case-blind
  EXPECT_EQ(std::vector<float>(c, c + 3), (std::vector<float>{0, 100, 0}));
  // a line after the ones that are not colours is still read
  QoGxNamedColorRGB("MEDIUMBLUE", c);
  EXPECT_EQ(std::vector<float>(c, c + 3), (std::vector<float>{10, 20, 30}));
  QoGxNamedColorRGB("unheard of", c);
  EXPECT_EQ(std::vector<float>(c, c + 3), (std::vector<float>{255, 255, 255}));
  EXPECT_EQ(QoGxNamedColors().size(), 4u);
  // the shipped file: the default names and X11's multi-word ones
  const char* names[] = {"mediumblue", "light goldenrod yellow"};
  std::string shipped = std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/rgb.txt";
  const char* files[] = {"/nonexistent/rgb.txt", shipped.c_str(), nullptr};
  QoGxSetColorTable(0, 2, names, files);
  EXPECT_EQ(QoGxColorToRGB(0), Ref(0, 0, 205));
  EXPECT_EQ(QoGxColorToRGB(1), Ref(250, 250, 210));
  EXPECT_GT(QoGxNamedColors().size(), 700u);
}

TEST_F(Device, ScalesAndTheEqualAspectFit) {
  QoTGxWindow* w = QoGxCurrentWindow();
  QoGxWinSetClientSize(w, 400, 300);
  QoGxSetWorldWindow(-180, -90, 180, 90);
  EXPECT_DOUBLE_EQ(w->xScale, 400.0 / 360.0);
  EXPECT_DOUBLE_EQ(w->yScale, -300.0 / 180.0);
  EXPECT_DOUBLE_EQ(w->yOffset, 150.0);
  struct Case {
    int32_t width, height;
    double world[4];  // expected xmin, xmax, ymin, ymax
  } cases[] = {
      {800, 300, {-240, 240, -90, 90}},    // wide: latitude range kept, x widened
      {400, 300, {-180, 180, -135, 135}},  // tall enough: longitude range kept
      {360, 180, {-180, 180, -90, 90}},
  };
  for (const Case& c : cases) {
    QoGxWinSetClientSize(w, c.width, c.height);
    w->variableAspect = 0;
    QoGxSetWorldWindow(-180, -90, 180, 90);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(w->world[i], c.world[i], 1e-9) << c.width << " " << i;
    EXPECT_NEAR(w->xScale, -w->yScale, 1e-12);
    w->variableAspect = 1;
  }
}

TEST_F(Device, PixelToMapWithoutAProjection) {
  QoTGxWindow* w = QoGxCurrentWindow();
  QoGxWinSetClientSize(w, 360, 180);
  QoGxSetWorldWindow(-180, -90, 180, 90);
  QoTGxMapPoint p;
  QoGxWinPixelToMap(w, 270, 45, 3, &p);
  EXPECT_DOUBLE_EQ(p.mapX, 90.0);
  EXPECT_DOUBLE_EQ(p.mapY, 45.0);
  EXPECT_DOUBLE_EQ(p.lon, M_PI / 2);
  EXPECT_DOUBLE_EQ(p.lat, M_PI / 4);
  EXPECT_EQ(p.button, 3);
  EXPECT_EQ(p.projection, nullptr);
}

TEST_F(Device, MarkerIdsFollowTheBitmapFilesOfTheDirectories) {
  QoTList* t = nullptr;
  QoGfxMarkerTableInit(nullptr, &t);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(std::string(QoGfxMarkerStyleFind(6, t)->name), "None");
  QoGfxMarkerTableForget(t);
  QoErr e;
  QoUtListDelete(t, e);
  t = nullptr;
  std::string dir = kData + "markers";
  const char* dirs[] = {dir.c_str(), nullptr};
  QoGfxMarkerTableInit(dirs, &t);
  ASSERT_EQ(t->count, 9);
  EXPECT_EQ(std::string(QoGfxMarkerStyleFind(6, t)->name), dir + "/mcross.bmp");
  EXPECT_EQ(std::string(QoGfxMarkerStyleFind(7, t)->name), dir + "/mdiamond.bmp");
  EXPECT_EQ(std::string(QoGfxMarkerStyleFind(8, t)->name), "None");
  EXPECT_EQ(QoGfxMarkerStyleFind(7, t)->kind, QO_GFX_MARKER_BITMAP);
  // loaded at once: a drawing window is current
  EXPECT_EQ(QoGfxMarkerStyleFind(6, t)->width, 9);
  EXPECT_EQ(QoGfxMarkerTable(), t);
  QoGfxMarkerTableForget(t);
  QoUtListDelete(t, e);
  QoGfxMarkerStyleFree(nullptr, e);
  EXPECT_EQ(e, 3u);
}

// Painting through recording canvases: what the renderer hands the device.
class Painting : public Device {
 protected:
  void SetUp() override {
    Device::SetUp();
    QoGxRecordCanvasInstall();
    w_ = QoGxCurrentWindow();
    QoGxWinSetClientSize(w_, 400, 200);
    QoGxSetWorldWindow(0, 0, 400, 200);
    const char* names[] = {"black", "red", "green"};
    QoGxSetColorTable(0, 3, names, nullptr);
    root_ = QoGxSegNewId();
    QoGxSegOpen(root_);
    QoGxSegClose(root_);
  }
  std::vector<QoTGxPrimitive> Paint(int32_t id) {
    QoGxRecordPrimitivesClear();
    QoGxSegRedraw(id);
    return QoGxRecordedPrimitives();
  }
  // A segment under the root holding one line.
  void StaticLine(double x0, double y0, double x1, double y1) {
    const int32_t id = QoGxSegNewId();
    QoGxSegOpen(id);
    double x[] = {x0, x1}, y[] = {y0, y1};
    QoGxAddPolyline(x, y, 2);
    QoGxSegClose(id);
    QoGxSegAddChild(root_, id);
  }
  static std::vector<std::vector<QoTGxPt>> Of(const std::vector<QoTGxPrimitive>& v,
                                              QoTGxPrimitive::Op op) {
    std::vector<std::vector<QoTGxPt>> r;
    for (const auto& p : v)
      if (p.op == op) r.push_back(p.points);
    return r;
  }
  QoTGxWindow* w_ = nullptr;
  int32_t root_ = 0;
};

TEST_F(Painting, PolylinesBreakAtPointsPast8192Pixels) {
  struct Case {
    std::vector<double> x;
    std::vector<size_t> runs;
  } cases[] = {
      {{0, 10, 9000, 20, 30}, {2, 2}}, {{0, 10, 20, 9000}, {3}}, {{-9000, 10, 20}, {2}},
      {{0, 8191.4, 5}, {3}},           {{0, 8192, 5}, {}},
  };
  for (const Case& c : cases) {
    int32_t id = QoGxSegNewId();
    QoGxSegOpen(id);
    std::vector<double> y(c.x.size(), 100.0);
    QoGxAddPolyline(c.x.data(), y.data(), int32_t(c.x.size()));
    QoGxSegClose(id);
    std::vector<size_t> runs;
    for (const auto& r : Of(Paint(id), QoTGxPrimitive::POLYLINE)) runs.push_back(r.size());
    EXPECT_EQ(runs, c.runs) << c.x.size();
  }
}

TEST_F(Painting, PolygonsNeedFourPointsAndTextBoxesSpanTheirLines) {
  int32_t id = QoGxSegNewId();
  QoGxSegOpen(id);
  double tx[] = {10, 50, 30}, ty[] = {10, 10, 50};
  QoGxAddPolygon(tx, ty, 3);
  double qx[] = {10, 50, 30, 10}, qy[] = {10, 10, 50, 10};
  QoGxAddPolygon(qx, qy, 4);
  QoGxAddText(100, 100, "two\nlines");
  QoGxSegClose(id);
  auto prims = Paint(id);
  EXPECT_EQ(Of(prims, QoTGxPrimitive::POLYGON).size(), 1u);
  auto text = Of(prims, QoTGxPrimitive::TEXT);
  ASSERT_EQ(text.size(), 1u);
  // the recorder's font: height 12, leading 2, widest character 10; anchor at pixel (100, 100)
  EXPECT_EQ(text[0][0].x, 100);
  EXPECT_EQ(text[0][0].y, 100 - 14);
  EXPECT_EQ(text[0][1].y - text[0][0].y, 2 * 14);
  EXPECT_EQ(text[0][1].x, 100 + 9 * 10);
}

TEST_F(Painting, StaticLayerOnlyWhenChangedAndForceRedrawOfOtherWindowsKept) {
  StaticLine(1, 1, 2, 2);
  QoGxSegRedraw(root_);
  int32_t before = w_->staticRebuilds;
  QoGxSegRedraw(root_);
  EXPECT_EQ(w_->staticRebuilds, before);
  // a second window forced to redraw keeps the request while the first paints
  QoTGxWindow* other = QoGxWinNew(8);
  QoGxSetCurrentWindow(w_);
  QoGxSetForceRedraw(1);
  QoGxSegRedraw(root_);
  EXPECT_EQ(w_->staticRebuilds, before + 1);
  EXPECT_EQ(w_->forceRedraw, 0);
  EXPECT_EQ(other->forceRedraw, 1);
  // a resize remakes the layers and rebuilds
  QoGxWinSetClientSize(w_, 300, 100);
  QoGxSegRedraw(root_);
  EXPECT_EQ(w_->staticRebuilds, before + 2);
  EXPECT_EQ(w_->staticLayer->Width(), 300);
}

// With no canvas there is nothing to paint onto: the paint walks nothing, and the segments it
// leaves marked clean are all drawn by the first paint once a canvas is there.
TEST_F(Painting, NoCanvasPaintsNothingAndTheFirstCanvasPaintsEverything) {
  QoGxSetCanvasFactory(nullptr);
  StaticLine(10, 10, 20, 20);
  const int32_t before = w_->staticRebuilds;
  EXPECT_TRUE(Paint(root_).empty());
  EXPECT_EQ(w_->staticRebuilds, before);
  EXPECT_EQ(w_->staticLayer, nullptr);
  QoGxSegClearModified(QoGxSegFind(w_, root_));
  QoGxRecordCanvasInstall();
  const auto drawn = Paint(root_);
  EXPECT_EQ(w_->staticRebuilds, before + 1);
  ASSERT_EQ(Of(drawn, QoTGxPrimitive::POLYLINE).size(), 1u);
  const std::vector<QoTGxPt> line = Of(drawn, QoTGxPrimitive::POLYLINE)[0];
  ASSERT_EQ(line.size(), 2u);
  EXPECT_EQ(line[1].x - line[0].x, 10);
  EXPECT_EQ(line[0].y - line[1].y, 10);
}

// Moving a marker of a recycled segment rewrites its element: an animation step makes none.
TEST_F(Painting, RecycledMarkersAreRewrittenInPlace) {
  int32_t id = QoGxSegNewId();
  QoGxSegOpen(id);
  QoTGxElement* first = QoGxAddMarker(10, 10, 3);
  QoGxSegClose(id);
  QoGxSegRecycle(id);
  QoGxSegOpen(id);
  QoTGxElement* again = QoGxAddMarker(20, 30, 4);
  QoGxSegClose(id);
  EXPECT_EQ(again, first);
  auto* m = static_cast<QoTGxMarkerRec*>(again->data);
  EXPECT_EQ(m->x, 20);
  EXPECT_EQ(m->style, 4);
}

TEST_F(Painting, PenColourWrapsToOneForTwoColourTables) {
  const char* names[] = {"black", "red"};
  QoGxSetColorTable(0, 2, names, nullptr);
  EXPECT_EQ(QoGxPenColorIndex(5), 1);
  const char* three[] = {"black", "red", "green"};
  QoGxSetColorTable(0, 3, three, nullptr);
  EXPECT_EQ(QoGxPenColorIndex(5), 0);
  EXPECT_EQ(QoGxPenColorIndex(2), 2);
}

TEST_F(Painting, RubberBandBoxesKeepTheirRatio) {
  struct Case {
    int32_t mode;
    double to[2];
    int32_t box[4];  // left, top, width, height
  } cases[] = {
      {1, {200, 110}, {100, 100, 100, 50}},
      {1, {110, 200}, {100, 100, 200, 100}},
      {2, {130, 90}, {100, 90, 30, 10}},
  };
  QoGxSegRedraw(root_);
  for (const Case& c : cases) {
    int32_t s[8];
    double p[2] = {100, 100};
    QoGxRubberBandStart(w_, c.mode, s, p);
    double q[2] = {c.to[0], c.to[1]};
    QoGxRubberBandMove(w_, c.mode, s, q);
    EXPECT_EQ(std::vector<int32_t>(s + 4, s + 8), std::vector<int32_t>(c.box, c.box + 4)) << c.mode;
    QoGxRubberBandEnd(w_, c.mode, s, q);
    EXPECT_EQ(q[0], s[2]);
  }
}

}  // namespace

// The map windows without Qt: the map system's numbers, projection kind, callbacks and
// redraws; the frame's tool bar, scrolling, mouse dispatch, zoom and measure tools and
// placement, over a recording view.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MapsTestWorld.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoDbParser.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxMapWinOps.h"
#include "graphics/QoGxRecord.h"
#include "graphics/QoGxSeg.h"
#include "maps/QoGxMaAttr.h"
#include "maps/QoGxMaProj.h"
#include "maps/QoGxMaRender.h"
#include "maps/window/QoUiMapWin.h"

namespace {

// A CMapWndView that draws nothing. The setters keep the last value they were given, the actions
// bump a counter, and the size queries answer from public fields. A test sets those fields before
// a call and reads the results after it. Relayout counts, while Invalidate, RequestMessages and
// Band are deliberately empty.
class RecView : public CMapWndView {
 public:
  // SetPaneText indexes this array without a range check, so pane numbers must stay within 0 to 3.
  // The tests below find the latitude in pane 0, the longitude in pane 1 and the time in pane 3.
  std::string panes[4];
  std::string title, info;
  std::vector<int32_t> buttons;
  // Edges in the order left, top, right, bottom, so the starting frame is 600 wide and 300 high.
  // MoveFrame overwrites it, which lets a test read the new placement straight from here.
  QoTUiRect frame{100, 100, 700, 400};
  int32_t screenW = 1280, screenH = 1024;
  int32_t drawW = 600, drawH = 250;
  // The width and height the window border and bars add around the drawing area. The aspect test
  // relies on ncW to turn a drawing width back into a frame width.
  int32_t ncW = 10, ncH = 60;
  // An answer of 1 lets a close go ahead and 2 keeps the window, as the closing test shows.
  int32_t confirmAnswer = 1, confirms = 0, minimised = 0, restored = 0, destroyed = 0,
          relayouts = 0;
  void SetPaneText(int32_t p, const std::string& t) override { panes[p] = t; }
  void SetTitle(const std::string& t) override { title = t; }
  void SetToolButtons(const std::vector<int32_t>& ids) override { buttons = ids; }
  void Relayout() override { ++relayouts; }
  void Invalidate() override {}
  QoTUiRect FrameRect() override { return frame; }
  void MoveFrame(const QoTUiRect& r) override { frame = r; }
  void ScreenSize(int32_t& w, int32_t& h) override { w = screenW, h = screenH; }
  void Minimise() override { ++minimised; }
  void Restore() override { ++restored; }
  void DrawingSize(int32_t& w, int32_t& h) override { w = drawW, h = drawH; }
  // The two flags are ignored, so the border size is the same whatever the caller passes for them.
  void NonClientSize(bool, bool, int32_t& w, int32_t& h) override { w = ncW, h = ncH; }
  void Info(const std::string& t) override { info = t; }
  int32_t Confirm(const std::vector<std::string>&) override {
    ++confirms;
    return confirmAnswer;
  }
  void RequestMessages() override {}
  void Band(int32_t, int32_t, const int32_t*) override {}
  void Destroy() override { ++destroyed; }
};

// Starts the map system before each test and stops it afterwards, so maps opened in one test are
// not counted in the next.
class MapWindows : public ::testing::Test {
 protected:
  void SetUp() override { mapstest::StartMaps(); }
  void TearDown() override { mapstest::StopMaps(); }
  // A window-less map window (no owner path: no directories are asked for).
  QoTGxMapEntry* Open(RecView* view = nullptr) {
    // Opening does not list the map; the QoGxMapAppend below does. Without that step the counts
    // and lookups in the tests would not see it.
    QoErr e = 0;
    QoTGxMapEntry* m = QoWnMapWinOpen(nullptr, 0, view, 0, e);
    EXPECT_EQ(e, 0);
    QoGxMapAppend(m, e);
    // With the whole world in view, 720 by 360 pixels gives 2 pixels a degree. The mouse tests
    // depend on this: x 400 is longitude 400 / 2 - 180 = 20, and y 100 is latitude 90 - 100 / 2 =
    // 40.
    QoGxWinSetClientSize(m->window, 720, 360);
    QoGxSetCurrentWindow(m->window);
    const double* z = m->gfx->attr->zoom;
    // The zoom array runs south, west, north, east, but the world window takes x before y: west,
    // south, east, north. Hence the swapped indices.
    QoGxSetWorldWindow(z[1], z[0], z[3], z[2]);
    return m;
  }
  // Changes the stored zoom alone. The window's own world rectangle keeps its old values until a
  // call such as QoUiMapWinScroll brings it into line.
  static void SetZoom(QoTGxMapEntry* m, double s, double w, double n, double east) {
    double* z = m->gfx->attr->zoom;
    z[0] = s, z[1] = w, z[2] = n, z[3] = east;
  }
  // The map point of map coordinates (x longitude, y latitude).
  static QoTGxMapPoint Pt(double lon, double lat) {
    QoTGxMapPoint p{};
    p.mapX = lon, p.mapY = lat, p.button = 1;
    return p;
  }
  RecView views_[2];  // outlive the map system, which TearDown frees
};

TEST_F(MapWindows, NumbersAreTheLargestPlusOneAndCloseFreesTheNumber) {
  QoTGxMapEntry* a = Open();
  QoTGxMapEntry* b = Open();
  QoTGxMapEntry* c = Open();
  // The gap at 3 and 4 is on purpose: the next number is 5 + 1 = 6, not the first free one. Once
  // map 5 is closed the largest is 2, so the next number is 3.
  a->mapNum = 1, b->mapNum = 2, c->mapNum = 5;
  QoErr e = 0;
  EXPECT_EQ(QoGxMapNextNumber(e), 6);
  EXPECT_EQ(QoGxMapNumberIsFree(3), 1);
  EXPECT_EQ(QoGxMapNumberIsFree(5), 0);
  // No map holds 0, yet it is reported as not free, so 0 cannot be handed out as a map number.
  EXPECT_EQ(QoGxMapNumberIsFree(0), 0);
  QoUiMapWinClose(c);
  EXPECT_EQ(QoGxMapSystemFind()->count, 2);
  EXPECT_EQ(QoGxMapNextNumber(e), 3);
  EXPECT_EQ(QoGxMapFind(5, e), nullptr);
}

TEST_F(MapWindows, TheLastMapCannotBeClosedAndACancelKeepsTheWindow) {
  RecView& v1 = views_[0];
  RecView& v2 = views_[1];
  QoTGxMapEntry* a = Open(&v1);
  QoUiMapWinClose(a);
  EXPECT_EQ(v1.info, "A Scenario requires at least 1 map!");
  // The refusal comes before the question: the last map gets the message and the user is never
  // asked to confirm.
  EXPECT_EQ(v1.confirms, 0);
  EXPECT_EQ(QoGxMapSystemFind()->count, 1);
  QoTGxMapEntry* b = Open(&v2);
  // With two maps open the close reaches the confirmation. Answer 2 leaves the list at two maps,
  // and the same call with answer 1 then removes the map and destroys its view.
  v2.confirmAnswer = 2;
  QoUiMapWinClose(b);
  EXPECT_EQ(v2.confirms, 1);
  EXPECT_EQ(QoGxMapSystemFind()->count, 2);
  v2.confirmAnswer = 1;
  QoUiMapWinClose(b);
  EXPECT_EQ(QoGxMapSystemFind()->count, 1);
  EXPECT_EQ(v2.destroyed, 1);
  EXPECT_EQ(QoGxMapFirst(), a);
}

TEST_F(MapWindows, AWindowThatDoesNotOpenIsNotListed) {
  // This opener fails quietly, with no map and an error of 0. QoUiMapWinAdd must still notice the
  // null result, report 10000 itself and leave the list empty.
  QoUiMapWinSetOpener([](const char*, QoWord, QoWord, const char*, QoErr& err) -> QoTGxMapEntry* {
    err = 0;
    return nullptr;
  });
  QoUtErrorRecorder posts;
  QoErr e = 0;
  EXPECT_EQ(QoUiMapWinAdd("/Scenario/S", 1, 0, e), nullptr);
  EXPECT_EQ(e, 10000);
  EXPECT_EQ(QoGxMapSystemFind()->count, 0);
  EXPECT_FALSE(posts.posts().empty());
  // without an owner path nothing is tried
  e = 0;
  EXPECT_EQ(QoUiMapWinAdd(nullptr, 1, 0, e), nullptr);
  EXPECT_EQ(e, 10000);
}

TEST_F(MapWindows, ProjectionKindFollowsTheMaps) {
  QoTGxMapEntry* a = Open();
  QoTGxMapEntry* b = Open();
  QoGxMapUpdateProjectionKind();
  EXPECT_EQ(QoGxMapGetProjectionKind(), 0);
  // The kind covers the whole set of maps: 0 when neither special projection is in use, 2 for an
  // orthographic map, 1 for a perspective one. Perspective wins, since the result becomes 1 while
  // the first map is still orthographic.
  a->gfx->attr->proj.code = QO_GX_PROJ_ORTHO;
  QoGxMapUpdateProjectionKind();
  EXPECT_EQ(QoGxMapGetProjectionKind(), 2);
  b->gfx->attr->proj.code = QO_GX_PROJ_PERSPECTIVE;
  QoGxMapUpdateProjectionKind();
  EXPECT_EQ(QoGxMapGetProjectionKind(), 1);
}

// The callback's data word is used directly as the index, so data values must stay below 5; the
// test uses 1 to 4.
int g_calls[5] = {};
void CountA(const QoTGxMapPoint*, QoWord d) { ++g_calls[d]; }

TEST_F(MapWindows, CallbacksReplaceByNameAndIdAndKindOneRestoresThePrevious) {
  QoTGxMapEntry* m = Open();
  QoErr e = 0;
  char name[] = "pick";
  // The fields are name, id, kind, function and data. "again" matches "first" in name and id and
  // so replaces it, while "other" has the same name but id 2 and is added beside it. The differing
  // data words show which callback sits in a slot.
  QoTGxMapCallback first{name, 1, 1, CountA, 1}, again{name, 1, 1, CountA, 2},
      other{name, 2, 3, CountA, 3};
  QoGxMapAddCallback(nullptr, m, &first, e);
  QoGxMapAddCallback(nullptr, m, &again, e);
  EXPECT_EQ(m->gfx->callbacks->count, 1);
  QoGxMapAddCallback(nullptr, m, &other, e);
  EXPECT_EQ(m->gfx->callbacks->count, 2);
  // The slot index is the callback's kind. Data 2 proves that the replacement reached the window's
  // slot and not just the list.
  EXPECT_EQ(m->window->slots[1].data, 2);
  // a kind-1 callback installed over another: removing it brings the other back
  char mine[] = "mine";
  QoTGxMapCallback top{mine, 7, 1, CountA, 4};
  QoGxMapAddCallback(nullptr, m, &top, e);
  EXPECT_EQ(m->window->slots[1].data, 4);
  QoGxMapRemoveCallback(nullptr, m, &top, e);
  EXPECT_EQ(m->window->slots[1].data, 2);
  EXPECT_EQ(m->gfx->callbacks->count, 2);
}

TEST_F(MapWindows, RedrawAllLeavesEveryMapCleanSoAnUnchangedMapIsNotRebuilt) {
  QoTGxMapEntry* a = Open();
  QoTGxMapEntry* b = Open();
  // The first redraw brings both maps up to date, so the rebuild counts taken after it are a
  // baseline that a second redraw must not move.
  QoGxMapRedrawAll();
  const int32_t ra = a->window->staticRebuilds, rb = b->window->staticRebuilds;
  QoGxMapRedrawAll();
  EXPECT_EQ(a->window->staticRebuilds, ra);
  EXPECT_EQ(b->window->staticRebuilds, rb);
  // a change below the second map's own tree rebuilds that map only
  QoGxSetCurrentWindow(b->window);
  // QoGxAddPolyline names neither a window nor a segment, so the line's destination depends on the
  // current window and on this segment being open. Both must be set first, and the segment closed
  // before the redraw.
  QoGxSegOpen(b->gfx->annotSeg);
  double x[] = {0, 10}, y[] = {0, 10};
  QoGxAddPolyline(x, y, 2);
  QoGxSegClose(b->gfx->annotSeg);
  QoGxMapRedrawAll();
  EXPECT_EQ(a->window->staticRebuilds, ra);
  EXPECT_EQ(b->window->staticRebuilds, rb + 1);
}

// Zeros in the list are separators between groups. Switching off the zoom and measure flag drops
// 43010, 43011 and 43012 along with their separators, so no two separators are left side by side.
TEST_F(MapWindows, ToolBarGroupsFollowTheirFlags) {
  QoTGxMapDisplayFlags f{};
  f.flag[QO_DSP_SHOWANIMMODEBUTTONS] = 1;
  f.flag[QO_DSP_SHOWZOOMMSRBUTTONS] = 1;
  EXPECT_EQ(QoUiMapWinToolButtons(&f), (std::vector<int32_t>{32784, 32779, 32780, 0, 43010, 43011,
                                                             0, 43012, 0, 43013, 43022}));
  f.flag[QO_DSP_SHOWZOOMMSRBUTTONS] = 0;
  EXPECT_EQ(QoUiMapWinToolButtons(&f),
            (std::vector<int32_t>{32784, 32779, 32780, 0, 43013, 43022}));
  // before the map's graphics exist every group shows: 17 buttons
  std::vector<int32_t> all = QoUiMapWinToolButtons(nullptr);
  // Separators are skipped in the count, so 17 is the number of real buttons.
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](int32_t id) { return id != 0; }), 17);
  // The values are the right edges of the four panes. At width 1000 they end at 110, 230, 710 and
  // 1000, leaving the last pane 290 wide. At width 200 the second edge is cut to 200, and the
  // third, which would be 200 - 290, stops at 0.
  EXPECT_EQ(QoUiMapWinStatusEdges(1000), (std::array<int32_t, 4>{110, 230, 710, 1000}));
  EXPECT_EQ(QoUiMapWinStatusEdges(200), (std::array<int32_t, 4>{110, 200, 0, 200}));
}

// Line and page steps treat the map's edge differently. A line step moves one degree or, if that
// would cross the edge, not at all. A page step moves by the window's own height or width and is
// shortened to fit: 40 to 80 paged up would reach 120, so it moves 10 and ends at 50 to 90. The
// window's size never changes.
TEST_F(MapWindows, ScrollingKeepsTheWindowOnTheMap) {
  QoTGxMapEntry* m = Open();
  const double* z = m->gfx->attr->zoom;
  struct Case {
    bool vertical;
    int32_t action, pos;
    double s, w, n, e;      // before
    double s2, w2, n2, e2;  // after
  } cases[] = {
      {true, QO_UI_SB_LINEUP, 0, 49.5, 0, 89.5, 80, 49.5, 0, 89.5, 80},  // 1 degree would pass 90
      {true, QO_UI_SB_LINEDOWN, 0, 49.5, 0, 89.5, 80, 48.5, 0, 88.5, 80},
      {true, QO_UI_SB_PAGEUP, 0, 40, 0, 80, 80, 50, 0, 90, 80},  // at most up to 90
      {true, QO_UI_SB_PAGEDOWN, 0, -60, 0, -20, 80, -90, 0, -50, 80},
      {true, QO_UI_SB_THUMB, 0, 0, 0, 40, 80, 50, 0, 90, 80},         // thumb 0: north edge 90
      {false, QO_UI_SB_THUMB, 0, 0, 20, 40, 100, 0, -180, 40, -100},  // thumb 0: west edge -180
      {false, QO_UI_SB_LINEDOWN, 0, 0, 100, 40, 179.5, 0, 100, 40, 179.5},  // east would pass 180
      {false, QO_UI_SB_PAGEUP, 0, 0, -150, 40, -70, 0, -180, 40, -100},
  };
  for (const Case& c : cases) {
    SetZoom(m, c.s, c.w, c.n, c.e);
    QoUiMapWinScroll(m, c.vertical, c.action, c.pos);
    EXPECT_DOUBLE_EQ(z[0], c.s2) << c.action;
    EXPECT_DOUBLE_EQ(z[1], c.w2) << c.action;
    EXPECT_DOUBLE_EQ(z[2], c.n2) << c.action;
    EXPECT_DOUBLE_EQ(z[3], c.e2) << c.action;
    // The zoom array and the window's world rectangle must agree after a scroll; index 3 of the
    // world is its north edge.
    EXPECT_DOUBLE_EQ(m->window->world[3], z[2]);
  }
  SetZoom(m, 0, 0, 40, 80);
  // For a window from 0 to 40 north and 0 to 80 east, the vertical page is 40 + 1 = 41 and its
  // position 90 - 40 = 50, counted down from the north pole. The horizontal position is 0 + 180 =
  // 180, counted from the west edge.
  const QoTUiScrollInfo v = QoUiMapWinScrollInfo(z, true), h = QoUiMapWinScrollInfo(z, false);
  EXPECT_EQ(v.page, 41);
  EXPECT_EQ(v.pos, 50);
  EXPECT_TRUE(v.needed);
  EXPECT_EQ(h.pos, 180);
  // When the window shows the whole range there is nowhere to scroll, so neither bar is needed.
  SetZoom(m, -90, -180, 90, 180);
  EXPECT_FALSE(QoUiMapWinScrollInfo(z, true).needed);
  EXPECT_FALSE(QoUiMapWinScrollInfo(z, false).needed);
}

// The shorter side is widened about its centre, then the box is shifted, not clipped, back onto
// the map. Latitudes 0 to 40 with longitudes 170 to 179 need a width of 80 about 174.5, which is
// 134.5 to 214.5; moved west by 34.5 that becomes 100 to 180.
TEST_F(MapWindows, ZoomBoxesKeepTwoToOneAndStayOnTheMap) {
  const double world[4] = {-90, -180, 90, 180};
  struct Case {
    double lat1, lon1, lat2, lon2, s, w, n, e;
  } cases[] = {
      {10, 20, 30, 80, 5, 20, 35, 80},         // wide box: latitude centred, half-height 15
      {0, 170, 40, 179, 0, 100, 40, 180},      // tall box past 180: shifted west
      {0, -179, 40, -170, 0, -180, 40, -100},  // and past -180: shifted east
      {80, 0, 85, 100, 40, 0, 90, 100},        // past the pole: shifted south
      {10, 20, 10, 20, 10, 18.5, 11, 20.5},    // one point: a degree each way, then 2:1
  };
  for (const Case& c : cases) {
    double out[4];
    QoUiMapWinZoomBounds(world, c.lat1, c.lon1, c.lat2, c.lon2, out);
    EXPECT_DOUBLE_EQ(out[0], c.s);
    EXPECT_DOUBLE_EQ(out[1], c.w);
    EXPECT_DOUBLE_EQ(out[2], c.n);
    EXPECT_DOUBLE_EQ(out[3], c.e);
  }
}

TEST_F(MapWindows, EachWindowHasItsOwnZoomToolAndAClickWithoutDragWaits) {
  QoTGxMapEntry* a = Open();
  QoTGxMapEntry* b = Open();
  QoUiMapWinCommand(a, 43010);
  QoUiMapWinCommand(b, 43010);
  QoTUiMapWnd* wa = QoUiMapWnd(a);
  QoTUiMapWnd* wb = QoUiMapWnd(b);
  QoTGxMapPoint p1 = Pt(20, 10), q1 = Pt(-100, -50);
  // The callback gets its tool state through the data word, as the address of the window's own
  // zoom record. Interleaving the two windows here would mix up their corners if the state were
  // shared.
  QoUiMapWinZoomBox(&p1, reinterpret_cast<QoWord>(&wa->zoom));
  QoUiMapWinZoomBox(&q1, reinterpret_cast<QoWord>(&wb->zoom));
  // a press and a release at one place: nothing zoomed, the tool still on
  QoUiMapWinZoomBox(&q1, reinterpret_cast<QoWord>(&wb->zoom));
  EXPECT_DOUBLE_EQ(b->gfx->attr->zoom[2], 90);
  EXPECT_NE(b->window->slots[2].fn, nullptr);
  QoTGxMapPoint p2 = Pt(80, 30);
  // The second corner completes the box from (20, 10) to (80, 30). Its width of 60 calls for a
  // height of 30, so the latitudes become 5 to 35 about the centre 20.
  QoUiMapWinZoomBox(&p2, reinterpret_cast<QoWord>(&wa->zoom));
  const double* z = a->gfx->attr->zoom;
  EXPECT_DOUBLE_EQ(z[0], 5);
  EXPECT_DOUBLE_EQ(z[1], 20);
  EXPECT_DOUBLE_EQ(z[2], 35);
  EXPECT_DOUBLE_EQ(z[3], 80);
  EXPECT_EQ(a->window->slots[2].fn, nullptr);  // one zoom ends the tool
  // World index 0 is the west edge, so the zoom reached the window as well as the stored
  // attributes.
  EXPECT_DOUBLE_EQ(a->window->world[0], 20);
  // zoom back pops the stack; with it empty nothing changes
  QoUiMapWinCommand(a, 43011);
  EXPECT_DOUBLE_EQ(z[2], 90);
  EXPECT_DOUBLE_EQ(z[3], 180);
  QoUiMapWinCommand(a, 43011);
  EXPECT_DOUBLE_EQ(z[3], 180);
  // the other window's tool kept its first corner
  EXPECT_EQ(wb->zoom.have, 0);
  EXPECT_DOUBLE_EQ(b->gfx->attr->zoom[0], -90);
}

TEST_F(MapWindows, MeasureMatchesGeodesicsAndRefusesPointsOffTheMap) {
  QoTGxMapEntry* m = Open();
  // A row holds latitude and longitude of both points, then azimuth and distance. Blank lines and
  // lines starting with # are skipped.
  std::ifstream f(PYX_TEST_DATA_DIR "/maps/measure_ref.txt");
  ASSERT_TRUE(f.good());
  std::string line;
  int rows = 0;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    double lat1, lon1, lat2, lon2, azi, s12;
    in >> lat1 >> lon1 >> lat2 >> lon2 >> azi >> s12;
    // The measuring code takes points as x, y, so longitude goes first here, although the file and
    // the printed text put latitude first.
    const double p1[2] = {lon1, lat1}, p2[2] = {lon2, lat2};
    std::vector<std::string> lines;
    double dist = 0, angle = 0, bearing = 0;
    ASSERT_TRUE(QoUiMapWinMeasureText(m, nullptr, p1, p2, lines, &dist, &angle, &bearing));
    // the body's ellipsoidal distance is an approximation good to a few parts in a million
    EXPECT_NEAR(dist, s12, 5e-6 * s12) << line;
    ASSERT_EQ(lines.size(), 2u);
    ++rows;
    // Only the row along the equator has its text checked word for word: a quarter of the way
    // round, so both the central angle and the bearing are 90 degrees.
    if (lat1 == 0 && lat2 == 0) {
      EXPECT_EQ(lines[0],
                "Distance from (0.000, 10.000) to (0.000, 100.000) = 10018754.171395 m\n");
      EXPECT_EQ(lines[1],
                "  with central angle = 90.000 Deg. and azimuthal bearing = 90.000 Deg.\n");
    }
  }
  // Guards against a reference file that is empty or cut short, in which case the loop would pass
  // without checking enough.
  EXPECT_EQ(rows, 3);
  // a MOLLWEIDE map: the corner of its square lies outside the drawn ellipse
  m->gfx->attr->proj.code = QO_GX_PROJ_MOLLWEIDE;
  const double in1[2] = {0, 0}, out1[2] = {175, 85};
  std::vector<std::string> lines;
  // A refused point returns false but still fills the lines, with one message for the user in
  // place of the two result lines.
  EXPECT_FALSE(QoUiMapWinMeasureText(m, nullptr, in1, out1, lines));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Invalid point selected.\n");
}

std::vector<int> g_order;
// Records the data word, which the test sets equal to the slot's kind, so g_order reads as the
// sequence of slots called.
void Slot(const QoTGxMapPoint*, QoWord d) { g_order.push_back(static_cast<int>(d)); }

TEST_F(MapWindows, PressesGoToTheFirstArmedSlotInTheFrameOrder) {
  RecView& v = views_[0];
  QoTGxMapEntry* m = Open(&v);
  QoTGxWindow* w = m->window;
  g_order.clear();
  // All four slots are armed at once. Removing the one that answered uncovers the next in
  // priority, which reveals the order 2, 3, 1, 4 one press at a time.
  for (int kind : {1, 2, 3, 4}) QoGxWinSetEventHandler(w, kind, Slot, kind, 1);
  // order 2, 3, 1, 4: each removed after it was seen
  for (int expect : {2, 3, 1, 4}) {
    QoUiMapWinPress(m, 100, 100, 1);
    ASSERT_FALSE(g_order.empty());
    EXPECT_EQ(g_order.back(), expect);
    QoGxWinRemoveEventHandler(w, expect);
  }
  // a release calls the box and line tools again with the button
  QoGxWinSetEventHandler(w, 3, Slot, 3, 1);
  g_order.clear();
  QoUiMapWinPress(m, 10, 10, 3);
  QoUiMapWinRelease(m, 50, 50, 3);
  // Both threes are the slot's data word, one from the press and one from the release; the mouse
  // button happens to be 3 as well but is not what is recorded.
  EXPECT_EQ(g_order, (std::vector<int>{3, 3}));
}

TEST_F(MapWindows, AnUnarmedClickPicksSevenPixelsAround) {
  RecView& v = views_[0];
  QoTGxMapEntry* m = Open(&v);
  QoTGxWindow* w = m->window;
  // one pickable group makes the click a pick
  QoErr e = 0;
  // The list may not exist yet on a new window, so it is made on demand. QoUtListNoFree means the
  // list does not free the groups put in it.
  if (!w->staticPicks) w->staticPicks = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  auto* group = QoMMemNew<QoTGxPickGroup>(e);
  QoUtListAddEntry(group, w->staticPicks, e);
  QoUiMapWinPress(m, 200, 100, 1);
  // The pick rectangle reaches 7 pixels to every side of the click at (200, 100): 193 to 207
  // across and 93 to 107 down.
  EXPECT_EQ(w->pickRect[0], 193);
  EXPECT_EQ(w->pickRect[1], 93);
  EXPECT_EQ(w->pickRect[2], 207);
  EXPECT_EQ(w->pickRect[3], 107);
  QoTUiMapWnd* f = QoUiMapWnd(m);
  EXPECT_EQ(f->pickDone, 1);
  // the readout pauses until the release
  v.panes[0].clear();
  QoUiMapWinMove(m, 210, 100);
  EXPECT_TRUE(v.panes[0].empty());
  QoUiMapWinRelease(m, 210, 100, 1);
  EXPECT_EQ(f->pickDone, 0);
  QoUiMapWinMove(m, 400, 100);
  EXPECT_EQ(v.panes[0], "Lat: 40.000");
  EXPECT_EQ(v.panes[1], "Lon: 20.000");
  QoUtListClear(w->staticPicks, e);
}

// A window that fits is moved without changing its size: 900 to 1500 on a screen 1280 wide goes
// left by 220 to 680 to 1280. One too large is scaled in both directions by the same factor, so
// its shape is kept: 2000 by 4000 becomes 1000 by 2000, then 500 by 1000.
TEST_F(MapWindows, PlacementKeepsWindowsOnTheScreen) {
  struct Case {
    QoTUiRect in;
    int32_t W, H;
    QoTUiRect out;
  } cases[] = {
      {{-50, -20, 550, 280}, 1280, 1024, {0, 0, 600, 300}},
      {{900, 900, 1500, 1200}, 1280, 1024, {680, 724, 1280, 1024}},
      {{0, 0, 2000, 1000}, 1000, 1000, {0, 0, 1000, 500}},  // wider than the screen: scaled
      {{0, 0, 2000, 4000}, 1000, 1000, {0, 0, 500, 1000}},  // and then too high: scaled again
  };
  for (const Case& c : cases) {
    const QoTUiRect r = QoUiMapWinKeepOnScreen(c.in, c.W, c.H);
    EXPECT_EQ(r.left, c.out.left);
    EXPECT_EQ(r.top, c.out.top);
    EXPECT_EQ(r.right, c.out.right);
    EXPECT_EQ(r.bottom, c.out.bottom);
  }
  // On this screen the default is 960 by 480, twice as wide as high, in the lower left corner with
  // a margin of 4 pixels to the left and below.
  const QoTUiRect d = QoUiMapWinDefaultLayout(1280, 1000);
  EXPECT_EQ(d.left, 4);
  EXPECT_EQ(d.top, 1000 - 480 - 4);
  EXPECT_EQ(d.right, 964);
  EXPECT_EQ(d.bottom, 996);
}

TEST_F(MapWindows, GeometryRequestsAndTheAspectButton) {
  RecView& v = views_[0];
  v.screenW = 1000, v.screenH = 800;
  QoTGxMapEntry* m = Open(&v);
  v.frame = {100, 100, 700, 400};
  QoErr e = 0;
  QoUiMapWinGeometry(m, 0, 500, 300, e);  // size, top-left kept
  EXPECT_EQ(v.frame.left, 100);
  EXPECT_EQ(v.frame.right - v.frame.left, 500);
  EXPECT_EQ(v.frame.bottom - v.frame.top, 300);
  // The request goes through the same fitting as a placement: 2000 by 600 on a screen 1000 wide is
  // halved to 1000 by 300 and starts at the left edge.
  QoUiMapWinGeometry(m, 0, 2000, 600, e);  // wider than the screen
  EXPECT_EQ(v.frame.left, 0);
  EXPECT_EQ(v.frame.right, 1000);
  EXPECT_EQ(v.frame.bottom - v.frame.top, 300);
  QoUiMapWinGeometry(m, 1, 1200, 50, e);  // x off the screen becomes 0
  EXPECT_EQ(v.frame.left, 0);
  EXPECT_EQ(v.frame.top, 50);
  QoUiMapWinGeometry(m, 2, 0, 0, e);
  QoUiMapWinGeometry(m, 3, 0, 0, e);
  EXPECT_EQ(v.minimised, 1);
  EXPECT_EQ(v.restored, 1);
  EXPECT_EQ(e, 0);
  // The second argument selects the request: 0 size, 1 position, 2 minimise, 3 restore. Request 4
  // reports -1. The 0 after request 9 shows that the error is set anew on every call and does not
  // linger.
  QoUiMapWinGeometry(m, 4, 0, 0, e);
  EXPECT_EQ(e, -1);
  QoUiMapWinGeometry(m, 9, 0, 0, e);
  EXPECT_EQ(e, 0);
  // restore the aspect: the drawing area twice as wide as high
  v.frame = {10, 10, 610, 310};
  v.drawW = 600, v.drawH = 240;
  QoUiMapWinFixAspect(m);
  // The height is kept and the width follows from it: 2 * 240 = 480 for the drawing plus 10 for
  // the border gives a frame 490 wide, down from 600.
  EXPECT_EQ(v.frame.right - v.frame.left, v.ncW + 2 * v.drawH);
}

TEST_F(MapWindows, ViewNameTitlesAndTexts) {
  RecView& v = views_[0];
  QoTGxMapEntry* m = Open(&v);
  m->mapNum = 3;
  QoUiMapWinSetTitle(m);
  EXPECT_EQ(v.title, "2D Map Earth View 3");
  QoUiMapWinSetTimeText(m, "1 Jan 2000 12:00:00.00", "Paused");
  EXPECT_EQ(v.panes[3], "Time: 1 Jan 2000 12:00:00.00 Paused");
  // With swapResolution at 0 the text is empty whatever the scale. Set to 1, it shows the name for
  // the resolution, Medium for 2, and the scale rounded to three decimals.
  m->gfx->attr->swapResolution = 0;
  EXPECT_EQ(QoUiMapWinScaleText(m, nullptr), "");
  m->gfx->attr->swapResolution = 1;
  m->gfx->attr->resolution = 2;
  m->gfx->attr->lastScale = 12345.6789;
  EXPECT_EQ(QoUiMapWinScaleText(m, nullptr), "Medium      12345.679 m/pixel");
  EXPECT_EQ(QoUiMapWinGridFilePath("/opt/pyx home"),
            "/opt/pyx home/PyxData/CentralBodies/Earth/maps/RWDB2Panels.txt");
}

}  // namespace

namespace {

// Puts the text in a temporary file and rewinds it, so a loader reads from the start. The caller
// must close the file, which also deletes it.
FILE* Text(const std::string& t) {
  FILE* f = std::tmpfile();
  std::fputs(t.c_str(), f);
  std::rewind(f);
  return f;
}
// Saves the map data to a temporary file and returns it as text. The rewind is needed because the
// save leaves the file position at the end.
std::string Saved(int32_t noMapNum = 0) {
  FILE* f = std::tmpfile();
  QoErr e = 0;
  QoGxMapDataSave(f, nullptr, noMapNum, e);
  std::string out;
  std::rewind(f);
  // An int and not a char, so that EOF stays distinct from every byte value.
  int c;
  while ((c = std::fgetc(f)) != EOF) out += static_cast<char>(c);
  std::fclose(f);
  return out;
}

// Words are matched whole: True counts as yes, but T and ONE do not, and anything not recognised
// here means 0.
TEST_F(MapWindows, WindowLayoutWordsAndTheDefaultPlacement) {
  QoTGxMapEntry* m = Open();
  // These maps have no view to ask, so the screen size is given by hand; the default placement is
  // worked out from it.
  QoGxMapSetScreenSize(1280, 1000);
  struct Case {
    const char* value;
    int32_t aspect;
  } cases[] = {{"On", 1}, {"True", 1}, {"yes", 1}, {"No", 0}, {"N", 0}, {"T", 0}, {"ONE", 0}};
  for (const Case& c : cases) {
    FILE* f = Text(std::string("VariableAspectRatio ") + c.value +
                   " MapTop 10 MapBottom 310 MapLeft 20 MapRight 620 Status 3 END WindowLayout\n");
    EXPECT_EQ(QoGxMapWindowLayoutLoad(f, m), 0);
    std::fclose(f);
    EXPECT_EQ(m->window->variableAspect, c.aspect) << c.value;
    EXPECT_EQ(m->window->frameRight, 620);
    EXPECT_EQ(m->window->frameShow, 3);
  }
  // a Map block whose layout lacks MapRight takes the default placement
  FILE* f = Text(
      "BEGIN Map MapNum 1 BEGIN WindowLayout VariableAspectRatio No MapTop 1 MapBottom 2 MapLeft 3 "
      "Status 6 END WindowLayout END Map END MapData\n");
  QoErr e = 0;
  m->mapNum = 7;
  QoGxMapDataLoad(f, 0, e);
  std::fclose(f);
  EXPECT_EQ(m->mapNum, 1);
  // An incomplete layout is dropped as a whole. The file's No and Status 6 give way to the
  // defaults 1 and 9, along with the three edges it did give.
  EXPECT_EQ(m->window->variableAspect, 1);
  EXPECT_EQ(m->window->frameShow, 9);
  EXPECT_EQ(m->window->frameLeft, 4);
  EXPECT_EQ(m->window->frameTop, 1000 - 480 - 4);
  EXPECT_EQ(m->window->frameRight, 964);
  EXPECT_EQ(m->window->frameBottom, 996);
}

TEST_F(MapWindows, ALayoutWithoutSizeTakesTheDefaultPlacement) {
  QoTGxMapEntry* m = Open();
  QoGxMapSetScreenSize(1280, 1000);
  // a scenario made by commands and saved before its map was ever shown writes every edge as 0
  FILE* f = Text(
      "BEGIN Map MapNum 1 BEGIN WindowLayout VariableAspectRatio Yes MapTop 0 MapBottom 0 MapLeft "
      "0 "
      "MapRight 0 Status 0 END WindowLayout END Map END MapData\n");
  QoErr e = 0;
  QoGxMapDataLoad(f, 0, e);
  std::fclose(f);
  EXPECT_EQ(m->window->frameLeft, 4);
  EXPECT_EQ(m->window->frameTop, 1000 - 480 - 4);
  EXPECT_EQ(m->window->frameRight, 964);
  EXPECT_EQ(m->window->frameBottom, 996);
  EXPECT_EQ(m->window->frameShow, 9);
  // an inside-out layout is no size either
  f = Text("MapTop 300 MapBottom 10 MapLeft 20 MapRight 620 Status 3 END WindowLayout\n");
  // Top 300 lies below bottom 10, so the load fails and the frame keeps its earlier right edge of
  // 964 instead of taking 620.
  EXPECT_NE(QoGxMapWindowLayoutLoad(f, m), 0);
  std::fclose(f);
  EXPECT_EQ(m->window->frameRight, 964);
}

TEST_F(MapWindows, SoftVtrFramesAndItsRefusals) {
  QoTGxMapEntry* m = Open();
  QoUtErrorRecorder posts;
  // The directory is read to the end of its line: the space inside the name is kept and the one
  // after it is trimmed.
  FILE* f = Text(
      "Enabled 1\nDirectory /tmp/my frames \nBaseName frame\nFrame 7\nOutputFormat 3\nEND "
      "SoftVTR\n");
  EXPECT_EQ(QoGxMapSoftVtrLoad(f, m), 0);
  std::fclose(f);
  QoTGxMapSoftVtr* v = m->softVtr;
  EXPECT_STREQ(v->directory, "/tmp/my frames");
  // The frame number is padded to four digits, but a longer one is written in full, so 12345 does
  // not wrap onto an earlier name. Format 3 gives the tif ending.
  EXPECT_EQ(QoGxMapSoftVtrPath(v), "/tmp/my frames/frame0007.tif");
  ++v->frame;
  EXPECT_EQ(QoGxMapSoftVtrPath(v), "/tmp/my frames/frame0008.tif");
  v->frame = 12345;
  EXPECT_EQ(QoGxMapSoftVtrPath(v), "/tmp/my frames/frame12345.tif");
  EXPECT_TRUE(posts.posts().empty());
  // names leading out of the folder and unknown formats are refused, the old values kept
  f = Text("BaseName ../up\nBaseName a/b\nOutputFormat 7\nEND SoftVTR\n");
  // A refused value is posted as an error but does not fail the load: the result is still 0 and
  // reading goes on to the END.
  EXPECT_EQ(QoGxMapSoftVtrLoad(f, m), 0);
  std::fclose(f);
  EXPECT_STREQ(v->baseName, "frame");
  EXPECT_EQ(v->format, 3);
  EXPECT_GE(posts.posts().size(), 3u);
  // without its END the block reports the parse error
  f = Text("Frame 1\n");
  EXPECT_NE(QoGxMapSoftVtrLoad(f, m), 0);
  std::fclose(f);
}

TEST_F(MapWindows, SoftVtrDigitsComeBackAfterSaveAndReload) {
  QoTGxMapEntry* m = Open();
  QoTGxMapSoftVtr* v = m->softVtr;
  EXPECT_EQ(v->digits, 4);  // a record without the keyword, as older files are read
  // The record owns these strings and they are released through QoMMemFree elsewhere in these
  // tests, so they must be allocated copies and not literals.
  v->directory = QoUtFileNewText("/tmp/out");
  v->baseName = QoUtFileNewText("run");
  v->digits = 6;
  const std::string saved = Saved();
  EXPECT_NE(saved.find("            Digits           6\n"), std::string::npos);
  // Cleared so that the 6 found after loading can only have come from the file.
  v->digits = 0;
  FILE* f = Text(saved);
  std::string w;
  // Two words are read off first because the saved text includes the block's opening words, and
  // the loader starts after them.
  QoDbReadWord(f, w);
  QoDbReadWord(f, w);
  QoErr e = 0;
  QoGxMapDataLoad(f, 0, e);
  std::fclose(f);
  ASSERT_GE(QoGxMapSystemGet()->count, 1);
  EXPECT_EQ(QoGxMapSystemGet()->maps[0]->softVtr->digits, 6);
  // "None" is kept as none; widths the page cannot show are refused, the old one kept
  QoUtErrorRecorder posts;
  v = QoGxMapSystemGet()->maps[0]->softVtr;
  // The order matters, since a refused width leaves the value from the row before: 9 keeps the 0,
  // and 1 keeps the 3. That makes two errors in the four rows.
  for (auto [text, want] : {std::pair{"Digits 0\nEND SoftVTR\n", 0},
                            {"Digits 9\nEND SoftVTR\n", 0},
                            {"Digits 3\nEND SoftVTR\n", 3},
                            {"Digits 1\nEND SoftVTR\n", 3}}) {
    f = Text(text);
    EXPECT_EQ(QoGxMapSoftVtrLoad(f, QoGxMapSystemGet()->maps[0]), 0);
    std::fclose(f);
    EXPECT_EQ(v->digits, want) << text;
  }
  EXPECT_EQ(posts.errors(), 2);
}

TEST_F(MapWindows, MapDataSavesTwiceAlikeAndReadsBackWhatItWrote) {
  QoTGxMapEntry* m = Open();
  m->gfx->flags->flag[QO_DSP_SHOWTOOLBAR] = 1;
  m->softVtr->directory = QoUtFileNewText("/tmp/out");  // no BaseName yet: the folder is kept
  m->timeDisplay->xPosition = -150;
  // A real size of 800 by 400 is needed here. Edges left at 0 would be replaced by the default
  // placement on loading, and the text would not come back the same.
  m->window->frameTop = 5, m->window->frameBottom = 405, m->window->frameLeft = 6,
  m->window->frameRight = 806;
  m->window->frameShow = 9;
  const std::string first = Saved();
  // Saving must not change the state it writes, or the second text would differ.
  EXPECT_EQ(first, Saved());
  EXPECT_NE(first.find("            Directory        /tmp/out\n"), std::string::npos);
  EXPECT_EQ(first.find("BaseName"), std::string::npos);
  EXPECT_NE(first.find("            XPosition        -150\n"), std::string::npos);
  EXPECT_NE(first.find("            MapRight             806\n"), std::string::npos);
  EXPECT_NE(first.find("            ShowToolBar         On\n"), std::string::npos);
  // read back into a changed map: the same text again
  m->gfx->flags->flag[QO_DSP_SHOWTOOLBAR] = 0;
  m->timeDisplay->xPosition = 20;
  m->window->frameRight = 1;
  FILE* f = Text(first);
  std::string w;
  QoDbReadWord(f, w);
  QoDbReadWord(f, w);
  QoErr e = 0;
  QoGxMapDataLoad(f, 0, e);
  std::fclose(f);
  EXPECT_EQ(Saved(), first);
  // a value that is neither On nor Off leaves the flag as it was
  QoTGxMapDisplayFlags flags{};
  flags.flag[QO_DSP_SHOWTOOLBAR] = 1;
  // Neither odd entry stops the reading: Maybe leaves the tool bar flag at 1, and ShowStatusBarX
  // still turns on the status bar flag, which started at 0.
  f = Text("ShowToolBar Maybe ShowStatusBarX On END DisplayFlags\n");
  QoGxDisplayFlagsLoad(f, reinterpret_cast<QoWord>(&flags), e);
  std::fclose(f);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(flags.flag[QO_DSP_SHOWTOOLBAR], 1);
  EXPECT_EQ(flags.flag[QO_DSP_SHOWSTATUSBAR], 1);
}

// Whatever of the recorder is set comes back after SAVE and reload, and a map window whose
// recorder was never touched writes no block.
TEST_F(MapWindows, TheRecorderAsSetComesBackAfterSaveAndReload) {
  QoTGxMapEntry* m = Open();
  EXPECT_EQ(Saved().find("SoftVTR"), std::string::npos);
  struct Case {
    int32_t enabled;
    const char* directory;
    const char* baseName;
    int32_t frame, format;
  };
  // The cases fill the recorder in part, so a block must be written when just one field is set,
  // and a missing name must not upset the reading. The last one has empty strings, which differ
  // from null in memory.
  for (const Case& c : {Case{1, nullptr, nullptr, 0, 0}, Case{0, "/tmp/frames", nullptr, 0, 0},
                        Case{1, nullptr, "run", 12, 3}, Case{0, "", "", 5, 1}}) {
    QoTGxMapSoftVtr* v = m->softVtr;
    QoErr e = 0;
    QoMMemFree(v->directory, e);
    QoMMemFree(v->baseName, e);
    v->directory = c.directory ? QoUtFileNewText(c.directory) : nullptr;
    v->baseName = c.baseName ? QoUtFileNewText(c.baseName) : nullptr;
    v->enabled = c.enabled, v->frame = c.frame, v->format = c.format;
    const std::string saved = Saved();
    const std::string what = std::to_string(c.enabled) + " " + (c.directory ? c.directory : "-") +
                             " " + (c.baseName ? c.baseName : "-") + " " + std::to_string(c.frame);
    ASSERT_NE(saved.find("BEGIN SoftVTR"), std::string::npos) << what;
    // read back over a recorder that holds other values
    v->enabled = 7, v->frame = -1, v->format = 4;
    QoMMemFree(v->directory, e);
    QoMMemFree(v->baseName, e);
    // The strings were just freed, so the pointers are cleared before the loader can look at them
    // or free them again.
    v->directory = v->baseName = nullptr;
    QoUtErrorRecorder posts;
    FILE* f = Text(saved);
    std::string w;
    QoDbReadWord(f, w);
    QoDbReadWord(f, w);
    QoGxMapDataLoad(f, 0, e);
    std::fclose(f);
    EXPECT_EQ(posts.errors(), 0) << what;
    ASSERT_GE(QoGxMapSystemGet()->count, 1);
    // The map is fetched again after the load, and the next round works on this entry and not on a
    // pointer from before it.
    m = QoGxMapSystemGet()->maps[0];
    v = m->softVtr;
    EXPECT_EQ(v->enabled, c.enabled) << what;
    EXPECT_EQ(v->frame, c.frame) << what;
    EXPECT_EQ(v->format, c.format) << what;
    // An empty string and a null one count as the same after reloading: both are expected to come
    // back as no text.
    const bool dir = c.directory && *c.directory, base = c.baseName && *c.baseName;
    EXPECT_EQ(v->directory ? std::string(v->directory) : "", dir ? c.directory : "") << what;
    EXPECT_EQ(v->baseName ? std::string(v->baseName) : "", base ? c.baseName : "") << what;
  }
}

}  // namespace

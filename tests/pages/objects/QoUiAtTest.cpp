// The centroid and boundary pages of an area target: point editing as a table of cases, the
// stored polygon, the ellipse against the independent GeodSolve table, point texts in the
// hemisphere units, the auto centroid and the centroid's messages.
#include <fstream>
#include <sstream>

#include "ObjPagesWorld.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "objects/places/QoAt.h"
#include "pages/objects/QoUiAt.h"
#include "units/QoUtUnits.h"

namespace {

using namespace objpages;

class AtPages : public World {
 protected:
  std::string at;
  void SetUp() override {
    World::SetUp();
    at = Make(P("AreaTarget/At1"));
    QoErr e = 0;
    double lla[3] = {-35 * kDeg, 149 * kDeg, 0};
    ExecFirst(at.c_str(), QO_LOCAL, "SetPos", reinterpret_cast<QoWord>(lla), e);
    ASSERT_EQ(e, 0u);
  }
  QoTAreaTarget* Rec() { return QoAtRec(Data(at)); }
  // Types the point into the fields and presses the point button.
  static void Press(QoTUiAtDefn* b, double latDeg, double lonDeg) {
    b->lat.value = latDeg * kDeg;
    b->lon.value = lonDeg * kDeg;
    b->pointButton.change(b);
  }
  static std::vector<int> Selected(const QoTUiAtDefn* b) {
    std::vector<int> s;
    for (size_t i = 0; i < b->points.rows.size(); ++i)
      if (b->points.rows[i].selected) s.push_back(static_cast<int>(i));
    return s;
  }
  static std::vector<double> Lats(const QoTUiAtDefn* b) {
    std::vector<double> v;
    for (const QoTUiListItem& r : b->points.rows) {
      double x = 0;
      EXPECT_TRUE(QoUiAtDefnTextToLat(b, r.columns[0], x));
      v.push_back(std::round(x / kDeg * 1e6) / 1e6);
    }
    return v;
  }
};

TEST_F(AtPages, FourTypedPointsAreStoredAsAClosedRingOfFiveAndListedAsFourAgain) {
  QoTUiPageRec* rec = Init(at, "BasicBoundary");
  auto* b = Block<QoTUiAtDefn>(rec);
  EXPECT_EQ(b->pointButton.label, "Insert Point");
  const double pts[4][2] = {{-34, 148}, {-34, 150}, {-36, 150}, {-36, 148}};
  for (auto& p : pts) Press(b, p[0], p[1]);  // each edit goes to the object at once
  EXPECT_EQ(Lats(b), (std::vector<double>{-34, -34, -36, -36}));
  EXPECT_EQ(Selected(b), std::vector<int>{3});
  QoTAreaTarget* r = Rec();
  ASSERT_EQ(r->pointCount, 5);
  EXPECT_EQ(r->points[12], r->points[0]);
  EXPECT_EQ(r->points[13], r->points[1]);
  EXPECT_NEAR(r->points[3 * 2 + 1], 150 * kDeg, 1e-10);  // the text's ten decimals of a radian
  ASSERT_NE(r->defn, nullptr);
  EXPECT_GT(r->maxAngle, 0);
  // nothing changed: the apply still rebuilds and says so
  EXPECT_EQ(Apply(at, "BasicBoundary", rec), 0x2000B);
  Free(at, "BasicBoundary", rec);
  rec = Init(at, "BasicBoundary");
  EXPECT_EQ(Block<QoTUiAtDefn>(rec)->points.rows.size(), 4u);
  Free(at, "BasicBoundary", rec);
}

TEST_F(AtPages, PointEditsAsATable) {
  struct Case {
    const char* what;
    std::vector<int> selected;  // before the edit
    int edit;  // 0 insert, 1 modify, 2 remove, 3 field commit (modify mode), 4 (insert mode)
    std::vector<double> lats;  // after, in degrees
    std::vector<int> after;    // the selected rows after
  } cases[] = {
      {"insert with none selected appends", {}, 0, {1, 2, 3, 4, 9}, {4}},
      {"insert after the first selected only", {1, 2}, 0, {1, 2, 9, 3, 4}, {2}},
      {"modify the first selected", {2, 3}, 1, {1, 2, 9, 4}, {2, 3}},
      {"modify with none selected appends", {}, 1, {1, 2, 3, 4, 9}, {4}},
      {"remove the last: the new last is selected", {3}, 2, {1, 2, 3}, {2}},
      {"remove in the middle: the follower is selected", {1}, 2, {1, 3, 4}, {1}},
      {"a field commit without a selection does nothing", {}, 3, {1, 2, 3, 4}, {}},
      {"a field commit in modify mode modifies the selected row", {0}, 3, {9, 2, 3, 4}, {0}},
      // typing the next point after an insert: the inserted row stays as it was
      {"a field commit in insert mode waits for the button", {3}, 4, {1, 2, 3, 4}, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QoTUiPageRec* rec = Init(at, "BasicBoundary");
    auto* b = Block<QoTUiAtDefn>(rec);
    b->points.rows.clear();
    for (int i = 1; i <= 4; ++i)
      b->points.rows.push_back(
          {{QoUiAtDefnLatText(b, i * kDeg), QoUiAtDefnLonText(b, 10 * kDeg)}, 0, 0, 0});
    for (int i : c.selected) b->points.rows[i].selected = 1;
    b->lat.value = 9 * kDeg;
    b->lon.value = 10 * kDeg;
    b->mode.value = c.edit == 1 || c.edit == 3 ? 1 : 0;
    b->mode.change(b);
    if (c.edit == 1) {
      EXPECT_EQ(b->pointButton.label, "Modify Point");
    }
    if (c.edit <= 1)
      b->pointButton.change(b);
    else if (c.edit == 2)
      b->removeButton.change(b);
    else
      b->lat.change(b);
    EXPECT_EQ(Lats(b), c.lats);
    EXPECT_EQ(Selected(b), c.after);
    const bool untouched = (c.edit == 3 && c.selected.empty()) || c.edit == 4;
    EXPECT_EQ(Rec()->pointCount,
              untouched ? Rec()->pointCount : static_cast<int32_t>(c.lats.size()) + 1);
    // the fields follow the first selected row
    if (c.edit == 4)
      EXPECT_NEAR(b->lat.value, 9 * kDeg, 1e-12);  // the typed value, for the button
    else if (!c.after.empty()) {
      EXPECT_NEAR(b->lat.value, c.lats[c.after[0]] * kDeg, 1e-9);
    }
    Free(at, "BasicBoundary", rec);
  }
}

TEST_F(AtPages, TheEllipseIsTheGeodSolveRingAndListsAsPointsUnderPattern) {
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/remote/ellipse_reference.txt");
  ASSERT_TRUE(in);
  std::string line;
  while (std::getline(in, line) && line.rfind("ELLIPSE", 0) != 0) {
  }
  double lat0, lon0, a, bb, bearing;
  std::istringstream(line.substr(8)) >> lat0 >> lon0 >> a >> bb >> bearing;
  QoErr e = 0;
  double lla[3] = {lat0 * kDeg, lon0 * kDeg, 0};
  ExecFirst(at.c_str(), QO_LOCAL, "SetPos", reinterpret_cast<QoWord>(lla), e);
  QoTUiPageRec* rec = Init(at, "BasicBoundary");
  auto* b = Block<QoTUiAtDefn>(rec);
  b->type.selected = QO_AT_ELLIPSE;
  b->type.change(b);
  EXPECT_EQ(b->semiMajor.state.shown, 1);
  EXPECT_EQ(b->points.state.shown, 0);
  EXPECT_EQ(b->pointButton.state.shown, 0);
  b->semiMajor.value = a * 1000, b->semiMinor.value = bb * 1000, b->bearing.value = bearing * kDeg;
  // a pick does nothing to an ellipse
  QoUiAtDefnMapPick(b, 0, 0);
  EXPECT_TRUE(b->points.rows.empty());
  EXPECT_EQ(Apply(at, "BasicBoundary", rec), 0x2000B);
  Free(at, "BasicBoundary", rec);
  QoTAreaTarget* r = Rec();
  ASSERT_EQ(r->areaType, 1);
  ASSERT_EQ(r->pointCount, 120);
  const double tol = 0.003 * a / 111.0;  // as the remote command's ring: on the centre's sphere
  for (int k = 0; k < 120; ++k) {
    std::getline(in, line);
    double wlat = 0, wlon = 0;
    std::istringstream(line) >> wlat >> wlon;
    EXPECT_NEAR(r->points[3 * k] / kDeg, wlat, tol) << k;
    EXPECT_NEAR(std::remainder(r->points[3 * k + 1] / kDeg - wlon, 360.0) * std::cos(wlat * kDeg),
                0, tol)
        << k;
  }
  const double ring7 = r->points[3 * 7];
  // reopened under Pattern: the ring's points are the rows, closed once more as a polygon
  rec = Init(at, "BasicBoundary");
  b = Block<QoTUiAtDefn>(rec);
  EXPECT_EQ(b->points.rows.size(), 120u);
  b->type.selected = QO_AT_PATTERN;
  b->type.change(b);
  EXPECT_EQ(b->points.state.shown, 1);
  Apply(at, "BasicBoundary", rec);
  EXPECT_EQ(Rec()->areaType, 0);
  EXPECT_EQ(Rec()->pointCount, 121);
  EXPECT_NEAR(Rec()->points[3 * 7], ring7, 1e-10);
  Free(at, "BasicBoundary", rec);
}

TEST_F(AtPages, PointTextsInHemisphereUnitsReadBackToTheSameRadians) {
  QoTList* set = QoUiObjUnitSet(at.c_str());
  ASSERT_NE(set, nullptr);
  QoErr e = 0;
  const int32_t lat0 = QoUtUnitsGetUnitInSet(19, set, e), lon0 = QoUtUnitsGetUnitInSet(20, set, e);
  const struct {
    int32_t lat, lon;
    const char* latEnd;
    const char* lonEnd;
  } cases[] = {
      {142, 146, " S", " W"}, {145, 147, " S", " W"}, {140, 143, "", ""}, {141, 144, "", ""}};
  const double lat = -33.8688197 * kDeg, lon = -151.2092955 * kDeg;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lat);
    QoUtUnitsSetUnitInSet(set, 19, c.lat, e);
    QoUtUnitsSetUnitInSet(set, 20, c.lon, e);
    QoTUiPageRec* rec = Init(at, "BasicBoundary");
    auto* b = Block<QoTUiAtDefn>(rec);
    const std::string lt = QoUiAtDefnLatText(b, lat), ln = QoUiAtDefnLonText(b, lon);
    if (*c.latEnd) {
      EXPECT_EQ(lt.substr(lt.size() - 2), c.latEnd) << lt;
      EXPECT_EQ(ln.substr(ln.size() - 2), c.lonEnd) << ln;
      EXPECT_NE(lt[0], '-') << lt;
    }
    double back = 0;
    ASSERT_TRUE(QoUiAtDefnTextToLat(b, lt, back)) << lt;
    EXPECT_NEAR(back, lat, 1e-8) << lt;
    ASSERT_TRUE(QoUiAtDefnTextToLon(b, ln, back)) << ln;
    EXPECT_NEAR(back, lon, 1e-8) << ln;
    Free(at, "BasicBoundary", rec);
  }
  QoUtUnitsSetUnitInSet(set, 19, lat0, e);
  QoUtUnitsSetUnitInSet(set, 20, lon0, e);
}

TEST_F(AtPages, AutoCentroidIsReadOnlyComputedAndOffForAnEllipse) {
  QoTUiPageRec* brec = Init(at, "BasicBoundary");
  auto* bd = Block<QoTUiAtDefn>(brec);
  for (auto p : {std::pair{10.0, 20.0}, {10.0, 22.0}, {12.0, 22.0}, {12.0, 20.0}})
    Press(bd, p.first, p.second);
  QoTUiPageRec* rec = Init(at, "BasicCentroid");
  auto* c = Block<QoTUiAtPos>(rec);
  c->autoCentroid.value = 1;
  c->autoCentroid.change(c);
  EXPECT_EQ(c->pos.coord1.editable, 0);
  EXPECT_EQ(c->pos.coord2.state.disabled, 1);
  EXPECT_EQ(c->pos.system.state.disabled, 1);
  EXPECT_EQ(Apply(at, "BasicCentroid", rec), 0x2000B);
  QoTAreaTarget* r = Rec();
  ASSERT_NE(r->defn, nullptr);
  EXPECT_DOUBLE_EQ(r->latitude, r->defn->centroidLla[0]);
  EXPECT_DOUBLE_EQ(r->longitude, r->defn->centroidLla[1]);
  EXPECT_NEAR(r->latitude / kDeg, 11.0, 0.05);
  EXPECT_NEAR(c->pos.coord1.value, r->latitude, 1e-12);  // the fields show it
  // an ellipse: the tab's select clears and disables the box
  bd->type.selected = QO_AT_ELLIPSE;
  bd->semiMajor.value = 50000, bd->semiMinor.value = 20000;
  Apply(at, "BasicBoundary", brec);
  QoErr e = 0;
  ExecFirst(at.c_str(), QO_LOCAL, "UiTabSelectBasicCentroid", reinterpret_cast<QoWord>(rec), e);
  EXPECT_EQ(c->autoCentroid.value, 0);
  EXPECT_EQ(c->autoCentroid.state.disabled, 1);
  EXPECT_EQ(c->pos.coord1.editable, 1);
  ExecFirst(at.c_str(), QO_LOCAL, "UiTabDeselectBasicCentroid", reinterpret_cast<QoWord>(rec), e);
  EXPECT_EQ(r->autoCentroid, 0);
  Free(at, "BasicCentroid", rec);
  Free(at, "BasicBoundary", brec);
}

TEST_F(AtPages, CentroidMessagesAreInTheCurrentDistanceUnit) {
  QoTUiPageRec* rec = Init(at, "BasicCentroid");
  auto* c = Block<QoTUiAtPos>(rec);
  ASSERT_EQ(c->pos.distUnit, 4);  // the scenario shows kilometres
  c->pos.coord3.value = -2000;
  const QoTUiMsgLines* m = Verify(at, "BasicCentroid", rec);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->lines,
            (std::vector<std::string>{"Input Altitude of -2.000000 is invalid",
                                      "Valid Altitude Range is -1.000000 to 10000000.000000"}));
  c->pos.coord3.value = -500;
  EXPECT_EQ(Verify(at, "BasicCentroid", rec), nullptr);
  // in Cartesian the radius is said, against the surface radius there
  c->pos.system.selected = QO_FAPOS_CARTESIAN;
  QoUiFaPosSetSystem(&c->pos);
  for (QoTUiEdit* f : {&c->pos.coord1, &c->pos.coord2, &c->pos.coord3})
    f->value *= 0.999;  // ~6 km down
  m = Verify(at, "BasicCentroid", rec);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->lines[0].rfind("Input Radius of 63", 0), 0u) << m->lines[0];
  EXPECT_EQ(m->lines[1].rfind("Valid Radius Range is 63", 0), 0u) << m->lines[1];
  Free(at, "BasicCentroid", rec);
  QoErr e = 0;
  EXPECT_EQ(Apply(at, "BasicBoundary", nullptr, &e), 0);
  EXPECT_EQ(e, 3300u);
}

// A click on the scenario's map window while a page's tab is in front: the window calls the
// page's pick through the callback its tab select registered, and nothing once deselected.
TEST_F(AtPages, MapClicksReachBothPagesThroughTheScenariosMapWindow) {
  QoErr err = 0;
  auto* maps =
      reinterpret_cast<QoTGxMapSystem*>(ExecFirst(at.c_str(), QO_UPLOCAL, "MapInfo", 0, err));
  ASSERT_TRUE(maps && maps->count > 0 && maps->maps[0]->window)
      << "the default scenario has no map window";
  QoTGxWindow* win = maps->maps[0]->window;
  auto click = [&](double latDeg, double lonDeg) {
    ASSERT_NE(win->slots[1].fn, nullptr);
    QoTGxMapPoint pt{};
    pt.lat = latDeg * kDeg;
    pt.lon = lonDeg * kDeg;
    pt.button = 1;
    win->slots[1].fn(&pt, win->slots[1].data);
  };
  // the boundary: each click inserts a point and reaches the object at once
  QoTUiPageRec* rec = Init(at, "BasicBoundary");
  auto* b = Block<QoTUiAtDefn>(rec);
  ExecFirst(at.c_str(), QO_LOCAL, "UiTabSelectBasicBoundary", reinterpret_cast<QoWord>(rec), err);
  for (auto p : {std::pair{-30.0, 140.0}, {-30.0, 142.0}, {-32.0, 142.0}}) click(p.first, p.second);
  EXPECT_EQ(Lats(b), (std::vector<double>{-30, -30, -32}));
  EXPECT_EQ(Selected(b), std::vector<int>{2});
  ASSERT_EQ(Rec()->pointCount, 4);
  EXPECT_NEAR(Rec()->points[3 * 2 + 1], 142 * kDeg, 1e-10);
  EXPECT_NEAR(b->lat.value, -32 * kDeg, 1e-10);  // the fields follow the new row
  // an ellipse takes no clicks
  b->type.selected = QO_AT_ELLIPSE;
  b->type.change(b);
  click(-40, 150);
  EXPECT_EQ(b->points.rows.size(), 3u);
  EXPECT_EQ(Rec()->pointCount, 4);
  b->type.selected = QO_AT_PATTERN;
  b->type.change(b);
  ExecFirst(at.c_str(), QO_LOCAL, "UiTabDeselectBasicBoundary", reinterpret_cast<QoWord>(rec), err);
  EXPECT_EQ(win->slots[1].fn, nullptr);
  Free(at, "BasicBoundary", rec);

  // the centroid: a click moves it while it is not computed from the boundary
  rec = Init(at, "BasicCentroid");
  auto* c = Block<QoTUiAtPos>(rec);
  ExecFirst(at.c_str(), QO_LOCAL, "UiTabSelectBasicCentroid", reinterpret_cast<QoWord>(rec), err);
  c->autoCentroid.value = 0;
  c->autoCentroid.change(c);
  const double alt = Rec()->altitude;
  click(-31, 141);
  EXPECT_NEAR(Rec()->latitude, -31 * kDeg, 1e-12);
  EXPECT_NEAR(Rec()->longitude, 141 * kDeg, 1e-12);
  EXPECT_DOUBLE_EQ(Rec()->altitude, alt);
  EXPECT_NEAR(c->pos.coord1.value, -31 * kDeg, 1e-12);
  c->autoCentroid.value = 1;
  c->autoCentroid.change(c);
  click(-20, 120);  // computed: the click moves nothing
  EXPECT_NEAR(Rec()->latitude, -31 * kDeg, 1e-12);
  ExecFirst(at.c_str(), QO_LOCAL, "UiTabDeselectBasicCentroid", reinterpret_cast<QoWord>(rec), err);
  EXPECT_EQ(win->slots[1].fn, nullptr);
  Free(at, "BasicCentroid", rec);
}

}  // namespace

// The scenario's Export GIS Shapefile page: rows by shape type, names cut at 16, points and
// polygons read back, and the failures it shows.
#include <gtest/gtest.h>

#include <cmath>

#include "ScPageWorld.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsSphere.h"
#include "astro/propagators/QoAsMSGP4Ops.h"
#include "maps/shapefile/QoUtShapefileRead.h"
#include "objects/antenna/QoAntenna.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "pages/scenario/QoUiScExShp.h"

namespace {

const char* const kPageUiScExShp = "Export GIS Shapefile";

// The fixture adds one facility, one target and one area target to the scenario of the base world,
// so the point and polygon kinds each have something to export while the polyline kind has
// nothing. A test opens the page, edits its block directly in place of a user, calls Apply, then
// reads back the files from the temporary folder t or the last message box.
class ScExport : public sctest::World {
 protected:
  pyxtest::TempFolder t;
  void SetUp() override {
    sctest::World::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the lines below would run on a half-built world.
    if (HasFatalFailure()) return;
    QoErr e = 0;
    QoUtCreateInst((sc + "/Facility").c_str(), "LongFacilityName01", e);
    // Latitude and longitude are in radians here; the first test expects them back in degrees,
    // about 28.648 and -57.296.
    double lla[3] = {0.5, -1.0, 10};
    ExecFirst((sc + "/Facility/LongFacilityName01").c_str(), QO_LOCAL, "SetPos",
              reinterpret_cast<QoWord>(lla), e);
    QoUtCreateInst((sc + "/Target").c_str(), "T", e);
    QoUtCreateInst((sc + "/AreaTarget").c_str(), "A", e);
    QoTList* pts =
        QoUtListCreate([](void* p, QoErr& er) { QoMMemFree(p, er); }, nullptr, QO_LIST_APPEND, e);
    // Three corners, latitude first, with the first one not repeated at the end. The exported ring
    // has to close itself, which the first test checks.
    for (auto [lat, lon] : {std::pair{10.0, 20.0}, {10.0, 21.0}, {11.0, 21.0}}) {
      auto* p = static_cast<double*>(QoMMemAlloc(3, sizeof(double), e));
      p[0] = lat * M_PI / 180, p[1] = lon * M_PI / 180;
      QoUtListAddEntry(p, pts, e);
    }
    ExecFirst((sc + "/AreaTarget/A").c_str(), QO_LOCAL, "SetBoundary",
              reinterpret_cast<QoWord>(pts), e);
    ExecFirst((sc + "/AreaTarget/A").c_str(), QO_LOCAL, "BuildAreaDefinition", 0, e);
    QoUtListDelete(pts, e);
    ASSERT_EQ(e, 0u);
  }
  // Names come out in node order, so tests that expect more than one name sort the result before
  // comparing.
  std::vector<std::string> Enabled(const QoTUiShpScenExport* b) {
    std::vector<std::string> on;
    for (const QoTUiShpNode& n : b->nodes)
      if (n.enabled) on.push_back(n.name);
    return on;
  }
  // Selects the rows of the kind now showing. The tests call it again after each kind change,
  // before Apply.
  void SelectAll(QoTUiShpScenExport* b) {
    for (QoTUiListItem& r : b->objects.rows) r.selected = 1;
  }
};

}  // namespace

TEST_F(ScExport, PointsAndPolygons) {
  QoTUiPageRec* rec = nullptr;
  auto* b = Open<QoTUiShpScenExport>(sc, kPageUiScExShp, rec);
  ASSERT_NE(b, nullptr);
  std::vector<std::string> on = Enabled(b);
  std::sort(on.begin(), on.end());
  EXPECT_EQ(on, (std::vector<std::string>{"LongFacilityName01", "T"}));
  b->directory = t.path();
  EXPECT_EQ(Apply(sc, kPageUiScExShp, rec), static_cast<QoWord>(-1));  // no name
  EXPECT_EQ(sctest::Boxes().back(),
            (std::vector<std::string>{"Error!  Name of Shapefile must be specified."}));

  // The name has no extension here and has one in the area.shp case below; both must lead to a
  // plain .shp, .shx and .dbf set.
  b->fileName.text = "pts";
  SelectAll(b);
  EXPECT_EQ(Apply(sc, kPageUiScExShp, rec), 0u);
  QoTShapeStore store;
  std::vector<std::string> lines;
  ASSERT_TRUE(QoUtShapeReadSet(t / "pts.shp", t / "pts.shx", t / "pts.dbf", store, lines))
      << lines[0];
  ASSERT_EQ(store.recordCount, 2);
  std::vector<std::string> names = {store.records[0].values[0], store.records[1].values[0]};
  // Sorting makes the check independent of record order; L sorts before T, so names[0] is the
  // facility, whose 18 characters lose the final 01.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names[0], "LongFacilityName");  // cut at 16
  for (const QoTShapeRecord& r : store.records)
    if (r.values[0] == "LongFacilityName") {
      EXPECT_NEAR(r.points[0], 0.5 * 180 / M_PI, 1e-9);
      EXPECT_NEAR(r.points[1], -1.0 * 180 / M_PI, 1e-9);
    }

  b->kind.value = 1;
  // Setting the value alone does not run the page's handler, so the test calls change itself, and
  // only then looks at which nodes are enabled.
  b->kind.change(b);
  EXPECT_EQ(Enabled(b), (std::vector<std::string>{"A"}));
  b->fileName.text = "area.shp";
  SelectAll(b);
  EXPECT_EQ(Apply(sc, kPageUiScExShp, rec), 0u);
  ASSERT_TRUE(QoUtShapeReadSet(t / "area.shp", t / "area.shx", t / "area.dbf", store, lines))
      << lines[0];
  ASSERT_EQ(store.recordCount, 1);
  const QoTShapeRecord& a = store.records[0];
  // Three corners plus the closing vertex give at least 4; more are accepted.
  ASSERT_GE(a.pointCount, 4);
  // Points are stored as pairs, so with 4 points the last vertex sits at indices 6 and 7.
  EXPECT_DOUBLE_EQ(a.points[0], a.points[2 * (a.pointCount - 1)]);  // closed
  EXPECT_DOUBLE_EQ(a.points[1], a.points[2 * (a.pointCount - 1) + 1]);

  // the polylines have no vehicle to write; a folder that is not there is said
  b->kind.value = 2;
  b->kind.change(b);
  SelectAll(b);
  EXPECT_EQ(Apply(sc, kPageUiScExShp, rec), static_cast<QoWord>(-1));
  EXPECT_EQ(
      sctest::Boxes().back(),
      (std::vector<std::string>{"Error!  No data associated with object.", "Files not written."}));
  // Going back to points gives Apply objects it can write, so the failure that follows comes from
  // the folder and not from an empty selection.
  b->kind.value = 0;
  b->kind.change(b);
  SelectAll(b);
  b->directory = t / "missing";
  EXPECT_NE(Apply(sc, kPageUiScExShp, rec), 0u);
  EXPECT_NE(sctest::Boxes().back()[0].find("was not written"), std::string::npos);
  Free(sc, kPageUiScExShp, rec);
}

// A receiver's three antenna contours go out as three polygons R, R1 and R2 at the places
// the central body gives their body-fixed points.
TEST_F(ScExport, AntennaContoursAsPolygons) {
  QoErr e = 0;
  const std::string fac = sc + "/Facility/LongFacilityName01";
  QoUtCreateInst((fac + "/Receiver").c_str(), "R", e);
  ASSERT_EQ(e, 0u);
  const std::string rx = fac + "/Receiver/R";
  // The call yields the address of the receiver's pointer, not the graphics block itself, which
  // lets the test fill an empty slot in place.
  auto** slot = reinterpret_cast<QoTAntGfx**>(ExecFirst(rx.c_str(), QO_LOCAL, "GetAntGfx", 0, e));
  ASSERT_NE(slot, nullptr);
  if (!*slot)
    *slot = QoMMemNew<QoTAntGfx>(e);  // a simple receiver has none until asked; freed with it
  QoTAntGfx* g = *slot;
  const double radius = 6.4e6;
  // The sphere has the same radius as the contour points made below, so they lie on its surface
  // and their latitudes and longitudes come back as they went in.
  QoTAsCentBody* ball = QoAsSphereCreateBody("BallShp", nullptr, 3.986004418e14, radius, e);
  ASSERT_NE(ball, nullptr);
  // The block belongs to the receiver and outlives this test's body and list, so the old pointers
  // are kept and put back at the end.
  QoTAsCentBody* savedBody = g->body;
  QoTList* savedLines = g->projLines;
  g->body = ball;
  g->projLines = QoUtListCreate(QoAntGfxFreeProjLine, nullptr, QO_LIST_APPEND, e);
  // contour c: a triangle round latitude 10 c degrees, longitude 20 degrees
  for (int c = 0; c < 3; ++c) {
    auto* l = QoMMemNew<QoTAntProjLine>(e);
    l->n = 3;
    l->points = static_cast<double*>(QoMMemAlloc(9, sizeof(double), e));
    const double lat[3] = {10.0 * c, 10.0 * c + 1, 10.0 * c}, lon[3] = {20, 21, 22};
    for (int k = 0; k < 3; ++k) {
      const double la = lat[k] * M_PI / 180, lo = lon[k] * M_PI / 180;
      // Spherical to body-fixed Cartesian, three doubles per point. For c = 0 and k = 0, latitude
      // 0 and longitude 20 give about (6.014e6, 2.189e6, 0).
      l->points[3 * k] = radius * std::cos(la) * std::cos(lo);
      l->points[3 * k + 1] = radius * std::cos(la) * std::sin(lo);
      l->points[3 * k + 2] = radius * std::sin(la);
    }
    QoUtListAddEntry(l, g->projLines, e);
  }

  QoTUiPageRec* rec = nullptr;
  auto* b = Open<QoTUiShpScenExport>(sc, kPageUiScExShp, rec);
  ASSERT_NE(b, nullptr);
  b->directory = t.path();
  b->kind.value = 1;
  b->kind.change(b);
  std::vector<std::string> on = Enabled(b);
  std::sort(on.begin(), on.end());
  EXPECT_EQ(on, (std::vector<std::string>{"A", "R"}));
  b->fileName.text = "rx";
  // Each row's user value is an index into nodes, which is how a row is matched to its name. Area
  // target A stays unselected, so all the records in the file come from the receiver.
  for (QoTUiListItem& r : b->objects.rows)
    r.selected = b->nodes[static_cast<size_t>(r.user)].name == "R" ? 1 : 0;
  EXPECT_EQ(Apply(sc, kPageUiScExShp, rec), 0u);
  QoTShapeStore store;
  std::vector<std::string> lines;
  ASSERT_TRUE(QoUtShapeReadSet(t / "rx.shp", t / "rx.shx", t / "rx.dbf", store, lines)) << lines[0];
  ASSERT_EQ(store.recordCount, 3);
  for (int c = 0; c < 3; ++c) {
    const QoTShapeRecord& r = store.records[static_cast<size_t>(c)];
    // Names are padded with blanks to 16 characters: R takes 15 blanks, R1 and R2 take 14. Records
    // are expected in contour order, so nothing is sorted here.
    EXPECT_EQ(r.values[0],
              (c == 0 ? "R" : "R" + std::to_string(c)) + std::string(c == 0 ? 15 : 14, ' '));
    ASSERT_EQ(r.pointCount, 4);  // the ring closed
    // The starting values are the far ends of each range, so any real vertex replaces them. For c
    // = 1 the results must be 10 and 22.
    double latMin = 90, lonMax = -180;
    for (int k = 0; k < r.pointCount; ++k) {
      latMin = std::min(latMin, r.points[2 * k]);
      lonMax = std::max(lonMax, r.points[2 * k + 1]);
    }
    EXPECT_NEAR(latMin, 10.0 * c, 1e-9);
    EXPECT_NEAR(lonMax, 22.0, 1e-9);
  }
  // The test's list is deleted while g still points to it, then the saved list and body go back,
  // and only then is the sphere freed, so g never keeps a pointer to a freed body.
  QoUtListDelete(g->projLines, e);
  g->projLines = savedLines;
  g->body = savedBody;
  QoAsCbFree(ball, e);

  Free(sc, kPageUiScExShp, rec);
}

// A satellite's ground track, propagated for a day from a shipped element set, is one
// polyline that ogrinfo reads back with as many vertices as the state data has points.
TEST_F(ScExport, GroundTrackAsOgrinfoReadsIt) {
  ShipDatabases({"Satellite"});
  QoErr e = 0;
  QoUtCreateInst((sc + "/Satellite").c_str(), "S", e);
  ASSERT_EQ(e, 0u);
  const std::string sat = sc + "/Satellite/S";
  QoTList* sets = nullptr;
  QoAsMSGP4ReadTleFile((dbDir + "/Satellite/pyxAllTLE.tce").c_str(), nullptr, &sets, e);
  ASSERT_TRUE(sets && sets->count > 0);
  // This entry is borrowed from sets, so both SetMsgp4 and the parse must come before the list is
  // deleted; afterwards only the epoch copied into el is used.
  auto* tle = static_cast<QoTTle*>(sets->entries[0]);
  ExecFirst(sat.c_str(), QO_LOCAL, "SetMsgp4", reinterpret_cast<QoWord>(tle), e);
  ASSERT_EQ(e, 0u);
  QoTTleElem el{};
  QoAsMSGP4ParseTle(tle, &el, e);
  QoUtListDelete(sets, e);
  auto* v = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(sat.c_str(), e));
  // Times are in seconds, so 86400 past the element set's epoch makes one day.
  QoTUtInterval day{el.epoch, el.epoch + 86400.0, 0, nullptr};
  QoVePathPropagate(&v->path, &day, QO_VE_PATH_ORBIT, "MSGP4", e);
  ASSERT_EQ(e, 0u);
  const auto* ephem =
      reinterpret_cast<const QoTVeEphem*>(ExecFirst(sat.c_str(), QO_LOCAL, "StateData", 0, e));
  ASSERT_TRUE(ephem && ephem->count > 1);
  const int32_t count = ephem->count;

  QoTUiPageRec* rec = nullptr;
  auto* b = Open<QoTUiShpScenExport>(sc, kPageUiScExShp, rec);
  ASSERT_NE(b, nullptr);
  b->directory = t.path();
  b->kind.value = 2;
  b->kind.change(b);
  EXPECT_EQ(Enabled(b), (std::vector<std::string>{"S"}));
  b->fileName.text = "track";
  SelectAll(b);
  EXPECT_EQ(Apply(sc, kPageUiScExShp, rec), 0u);
  Free(sc, kPageUiScExShp, rec);
  // Error output is merged into the text, so if ogrinfo is absent or rejects the file, its message
  // appears in the failure printed below.
  const std::string cmd = "ogrinfo -q -al " + (t / "track.shp") + " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string text;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) text.append(buf, n);
  ::pclose(p);
  const size_t at = text.find("LINESTRING (");
  ASSERT_NE(at, std::string::npos) << text.substr(0, 400);
  const size_t end = text.find(')', at);
  const auto commas =
      std::count(text.begin() + static_cast<long>(at), text.begin() + static_cast<long>(end), ',');
  // Vertices are separated by commas, so there is one more vertex than commas: 3 vertices have 2
  // commas.
  EXPECT_EQ(commas + 1, count);
  EXPECT_NE(text.find(" = S\n"), std::string::npos) << text.substr(0, 400);
}

// The scenario's Export GIS Shapefile page: rows by shape type, names cut at 16, points and
// polygons read back, and the failures it shows.
#include <gtest/gtest.h>

#include <cmath>

#include "ScPageWorld.h"
#include "math/QoUtShapefileRead.h"
#include "ui/pages/scenario/QoUiScExShp.h"

namespace {

// Exports a small scenario of two point objects and one area target through the page, then reads
// the written shapefiles back to compare them with what was set. One page record serves the whole
// test: a refused apply leaves it usable, so the test corrects a field and applies again, and
// frees it once at the end. Changing the shape kind changes which objects can be exported, so the
// rows are selected anew after each change.
const char* const kPageUiScExShp = "Export GIS Shapefile";

class ScExport : public sctest::World {
 protected:
  pyxtest::TempFolder t;
  void SetUp() override {
    sctest::World::SetUp();
    if (HasFatalFailure()) return;
    QoErr e = 0;
    QoUtCreateInst((sc + "/Facility").c_str(), "LongFacilityName01", e);
    // Latitude and longitude are in radians, while the shapefile holds degrees.
    double lla[3] = {0.5, -1.0, 10};
    ExecFirst((sc + "/Facility/LongFacilityName01").c_str(), QO_LOCAL, "SetPos",
              reinterpret_cast<QoWord>(lla), e);
    QoUtCreateInst((sc + "/Target").c_str(), "T", e);
    QoUtCreateInst((sc + "/AreaTarget").c_str(), "A", e);
    // The list is given a function that frees its entries, to match the QoMMemAlloc of each point
    // below.
    QoTList* pts =
        QoUtListCreate([](void* p, QoErr& er) { QoMMemFree(p, er); }, nullptr, QO_LIST_APPEND, e);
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
  std::vector<std::string> Enabled(const QoTUiShpScenExport* b) {
    std::vector<std::string> on;
    for (const QoTUiShpNode& n : b->nodes)
      if (n.enabled) on.push_back(n.name);
    return on;
  }
  // Marks the rows directly, without a change call. Rows of objects that the current kind cannot
  // export are marked too, and the export has to leave them out.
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
  // Sorted because the test does not rely on the order of the nodes.
  std::sort(on.begin(), on.end());
  EXPECT_EQ(on, (std::vector<std::string>{"LongFacilityName01", "T"}));
  b->directory = t.path();
  EXPECT_EQ(Apply(sc, kPageUiScExShp, rec), static_cast<QoWord>(-1));  // no name
  EXPECT_EQ(sctest::Boxes().back(),
            (std::vector<std::string>{"Error!  Name of Shapefile must be specified."}));

  b->fileName.text = "pts";
  SelectAll(b);
  EXPECT_EQ(Apply(sc, kPageUiScExShp, rec), 0u);
  QoTShapeStore store;
  std::vector<std::string> lines;
  ASSERT_TRUE(QoUtShapeReadSet(t / "pts.shp", t / "pts.shx", t / "pts.dbf", store, lines))
      << lines[0];
  ASSERT_EQ(store.recordCount, 2);
  std::vector<std::string> names = {store.records[0].values[0], store.records[1].values[0]};
  std::sort(names.begin(), names.end());
  // "LongFacilityName01" has 18 characters, so the two digits are lost. After sorting it stands
  // before "T".
  EXPECT_EQ(names[0], "LongFacilityName");  // cut at 16
  for (const QoTShapeRecord& r : store.records)
    if (r.values[0] == "LongFacilityName") {
      // 0.5 radians come back as about 28.65 degrees and -1.0 as about -57.30.
      EXPECT_NEAR(r.points[0], 0.5 * 180 / M_PI, 1e-9);
      EXPECT_NEAR(r.points[1], -1.0 * 180 / M_PI, 1e-9);
    }

  b->kind.value = 1;
  b->kind.change(b);
  EXPECT_EQ(Enabled(b), (std::vector<std::string>{"A"}));
  // Given with its extension this time. The name must not become area.shp.shp, and the companion
  // files must still be area.shx and area.dbf.
  b->fileName.text = "area.shp";
  SelectAll(b);
  EXPECT_EQ(Apply(sc, kPageUiScExShp, rec), 0u);
  ASSERT_TRUE(QoUtShapeReadSet(t / "area.shp", t / "area.shx", t / "area.dbf", store, lines))
      << lines[0];
  // The store still held the two points, so a count of 1 also shows that reading replaces its
  // former records.
  ASSERT_EQ(store.recordCount, 1);
  const QoTShapeRecord& a = store.records[0];
  // Three corners plus the first one repeated to close the ring. Coordinates lie in pairs, so with
  // 4 points the last pair is at 6 and 7.
  ASSERT_GE(a.pointCount, 4);
  EXPECT_DOUBLE_EQ(a.points[0], a.points[2 * (a.pointCount - 1)]);  // closed
  EXPECT_DOUBLE_EQ(a.points[1], a.points[2 * (a.pointCount - 1) + 1]);

  // the polylines have no vehicle to write; a folder that is not there is said
  b->kind.value = 2;
  b->kind.change(b);
  SelectAll(b);
  // The rows are selected, yet none has data for a polyline, so the export fails as a whole and
  // says that no files were written.
  EXPECT_EQ(Apply(sc, kPageUiScExShp, rec), static_cast<QoWord>(-1));
  EXPECT_EQ(
      sctest::Boxes().back(),
      (std::vector<std::string>{"Error!  No data associated with object.", "Files not written."}));
  b->kind.value = 0;
  b->kind.change(b);
  SelectAll(b);
  b->directory = t / "missing";
  // Any nonzero answer will do here. The text of the box tells this failure from the others.
  EXPECT_NE(Apply(sc, kPageUiScExShp, rec), 0u);
  EXPECT_NE(sctest::Boxes().back()[0].find("was not written"), std::string::npos);
  Free(sc, kPageUiScExShp, rec);
}

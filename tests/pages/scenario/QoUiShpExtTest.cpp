// The Shapefiles extension of area targets through its Export GIS Shapefile page: the set
// written from the boundary, the 8-character name rule, and failures shown with their reason.
#include <gtest/gtest.h>

#include "ScPageWorld.h"
#include "maps/shapefile/QoUtShapefileRead.h"
#include "pages/scenario/QoUiShpExt.h"

namespace {

// Runs the export page against area targets built in a test scenario. The fixture creates a target
// and keeps its path, which the tests then use to open, apply and free the page. One test reads
// the written files back and compares them with a stored reference; the other checks the returned
// code, the message boxes and that the output folder stays empty.
const char* const kPageUiShpExt = "Export GIS Shapefile";

class ShpExport : public sctest::World {
 protected:
  // Path of the latest target; the next MakeArea replaces it, so a page opened on the old one has
  // to be freed first.
  std::string at;
  void MakeArea(const std::string& name, bool withBoundary) {
    QoErr e = 0;
    QoUtCreateInst((sc + "/AreaTarget").c_str(), name.c_str(), e);
    ASSERT_EQ(e, 0u);
    at = sc + "/AreaTarget/" + name;
    if (!withBoundary) return;
    // The list gets a callback that frees its entries, so deleting the list after SetBoundary
    // releases the points too.
    QoTList* pts =
        QoUtListCreate([](void* p, QoErr& er) { QoMMemFree(p, er); }, nullptr, QO_LIST_APPEND, e);
    for (auto [lat, lon] : {std::pair{10.0, 20.0}, {10.0, 21.0}, {11.0, 21.0}, {11.0, 20.0}}) {
      auto* p = static_cast<double*>(QoMMemAlloc(3, sizeof(double), e));
      // Boundary points go in as radians, latitude first: 10 degrees becomes about 0.1745.
      p[0] = lat * M_PI / 180, p[1] = lon * M_PI / 180;
      QoUtListAddEntry(p, pts, e);
    }
    ExecFirst(at.c_str(), QO_LOCAL, "SetBoundary", reinterpret_cast<QoWord>(pts), e);
    QoUtListDelete(pts, e);
    ASSERT_EQ(e, 0u);
  }
};

}  // namespace

TEST_F(ShpExport, AreaTargetBoundaryWithItsAttributes) {
  MakeArea("Area1", true);
  QoErr e = 0;
  EXPECT_EQ(QoUtClassHasExt("AreaTarget", "Shapefiles", e), 1);
  EXPECT_EQ(QoUtClassHasExt("Sensor", "Shapefiles", e), 1);
  EXPECT_NE(QoUtClassHasExt("Facility", "Shapefiles", e), 1);
  QoTUiPageRec* rec = nullptr;
  auto* b = Open<QoTUiShpObjExport>(at, kPageUiShpExt, rec);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->kind, 2);
  EXPECT_EQ(b->outline.state.shown, 0);
  EXPECT_EQ(b->fileName.text, "Area1.shp");
  pyxtest::TempFolder t;
  b->browse.directory = t.path();
  b->browse.file = "MyFootprintFile.shp";
  // Setting the fields does not run the page's reaction, so the test calls it: "MyFootprintFile"
  // is cut to "MyFootpr" and the extension stays.
  b->browse.change(b);
  EXPECT_EQ(b->fileName.text, "MyFootpr.shp");
  ASSERT_EQ(sctest::Boxes().size(), 1u);
  EXPECT_EQ(sctest::Boxes()[0][0], "Filename was truncated to 8 Characters!");
  EXPECT_EQ(Apply(at, kPageUiShpExt, rec), 1u);
  QoTShapeStore store;
  std::vector<std::string> lines;
  // lines[0] is evaluated only when the read fails.
  ASSERT_TRUE(
      QoUtShapeReadSet(t / "MyFootpr.shp", t / "MyFootpr.shx", t / "MyFootpr.dbf", store, lines))
      << lines[0];
  ASSERT_EQ(store.recordCount, 1);
  // the reader shows "N/A" as "N_A", as it does every slash
  EXPECT_EQ(store.records[0].values,
            (std::vector<std::string>{"Area1", "sc", "AreaTarget", "N_A", "0.000000000000"}));
  // Four corners plus the first one repeated, since a shapefile polygon ring is closed.
  EXPECT_EQ(store.records[0].pointCount, 5);
  // GDAL's own writing of this polygon (tools/make_shapefile_fixtures.py)
  EXPECT_EQ(pyxtest::TempFolder::read(t / "MyFootpr.shp"),
            pyxtest::TempFolder::read(std::string(PYX_TEST_DATA_DIR) + "/shapefile/area1.shp"));
  Free(at, kPageUiShpExt, rec);
}

TEST_F(ShpExport, FailuresAreShownWithTheirReason) {
  MakeArea("Empty", false);
  pyxtest::TempFolder t;
  QoTUiPageRec* rec = nullptr;
  auto* b = Open<QoTUiShpObjExport>(at, kPageUiShpExt, rec);
  ASSERT_NE(b, nullptr);
  // A real folder, so the missing boundary is what makes the export fail.
  b->directory = t.path();
  EXPECT_EQ(Apply(at, kPageUiShpExt, rec), static_cast<QoWord>(QO_SHPX_NO_POINT));
  ASSERT_EQ(sctest::Boxes().size(), 1u);
  EXPECT_EQ(sctest::Boxes()[0], (std::vector<std::string>{"Sensor must be projected!",
                                                          "Shapefiles have not been created."}));
  Free(at, kPageUiShpExt, rec);

  MakeArea("Area2", true);
  b = Open<QoTUiShpObjExport>(at, kPageUiShpExt, rec);
  b->directory = t / "missing";
  EXPECT_EQ(Apply(at, kPageUiShpExt, rec), static_cast<QoWord>(QO_SHPX_NO_FILE));
  // Boxes accumulate over the test, so this failure's box is the second, at index 1.
  ASSERT_EQ(sctest::Boxes().size(), 2u);
  EXPECT_EQ(sctest::Boxes()[1][0], "Bad Shape File Path - Check Permissions!");
  Free(at, kPageUiShpExt, rec);
  EXPECT_TRUE(std::filesystem::is_empty(t.path()));
}

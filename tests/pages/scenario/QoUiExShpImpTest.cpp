// The Import GIS Shapefile page on the sets of tests/data/shapefile (written by GDAL and
// shapelib): names, positions, parts, the constellation, the region file and Select All.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ScPageWorld.h"
#include "objects/places/QoAt.h"
#include "objects/places/QoFac.h"
#include "pages/scenario/QoUiExShpImp.h"

namespace {

const std::string kData = std::string(PYX_TEST_DATA_DIR) + "/shapefile";
// Open, Apply and Free all take this one name, so a page opened under it is also applied and
// released under it.
const char* const kPage = "Import GIS Shapefile";

// Opens the import page on a fresh scenario for each test. The tests play the dialog's part: they
// write widget values into b, call the change callback the dialog would call, then Apply with rec.
class ShpImport : public sctest::World {
 protected:
  QoTUiPageRec* rec = nullptr;
  QoTUiShpImport* b = nullptr;
  // A failed ASSERT in the base SetUp only returns from that function, so HasFatalFailure has to
  // be asked before a page is opened on a world that is not ready.
  void SetUp() override {
    sctest::World::SetUp();
    if (HasFatalFailure()) return;
    b = Open<QoTUiShpImport>(sc, kPage, rec);
    ASSERT_NE(b, nullptr);
  }
  // rec stays null when SetUp stopped early, hence the test. The page is released before the world
  // whose scenario it was opened on.
  void TearDown() override {
    if (rec) Free(sc, kPage, rec);
    sctest::World::TearDown();
  }
  // The object kind, folder and file must all be set before browse.change, which reads the set and
  // lists its shapes for that kind. Setting the fields alone lists nothing.
  void Choose(const std::string& file, int32_t kind) {
    b->importAs.selected = kind;
    b->browse.directory = kData;
    b->browse.file = file;
    b->browse.change(b);
  }
  // Adds to whatever is already selected. A row that is not listed makes at() throw, so a short
  // list fails the test instead of being written past its end.
  void Select(std::initializer_list<size_t> rows) {
    for (size_t r : rows) b->records.rows.at(r).selected = 1;
  }
  std::vector<std::string> Column() const {
    std::vector<std::string> c;
    for (const QoTUiListItem& r : b->records.rows) c.push_back(r.columns[0]);
    return c;
  }
  // The cast is unchecked: T has to suit the class of the object at path. The error code is
  // dropped, so the pointer is all a caller can test.
  template <class T>
  static T* Rec(const std::string& path) {
    QoErr e = 0;
    return reinterpret_cast<T*>(QoUtGetInstData(path.c_str(), e));
  }
};

}  // namespace

// Each refused byte becomes one underscore, so the two dots and slash taken twice in "../../etc"
// give six. Valid UTF-8 and the hyphen stay, a lead byte without its follower is replaced, and an
// empty text becomes "Blank".
TEST(ImportName, OutsideTextsBecomeSafeNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"Big_Lake", "Big_Lake"},   {"a\\b.c:d\x01", "a_b_c_d_"},
      {"../../etc", "______etc"}, {"Z\xC3\xBCrich-2", "Z\xC3\xBCrich-2"},
      {"bad\xC3", "bad_"},        {"", "Blank"},
  };
  for (auto [in, want] : cases) EXPECT_EQ(QoUiImportObjectName(in), want) << in;
}

TEST_F(ShpImport, PointsBecomeFacilitiesWithUniqueNames) {
  Choose("cities.shp", QO_SHPIMP_FACILITY);
  EXPECT_EQ(b->nameField.selected, 1);  // CITY_NAME
  // The list shows the field with its padding blanks. They are gone from the object names below,
  // where "Station    " gives Station_1, but stay in the description.
  EXPECT_EQ(Column(), (std::vector<std::string>{"New York_NY", "London     ", "Blank",
                                                "Station    ", "Station    "}));
  QoErr e = 0;
  // Takes the plain name beforehand, so the two Station rows have to move on to Station_1 and
  // Station_2.
  QoUtCreateInst((sc + "/Facility").c_str(), "Station", e);
  ASSERT_EQ(e, 0u);
  Select({0, 3, 4});
  EXPECT_EQ(Apply(sc, kPage, rec), 3u);
  std::vector<std::string> names = Names(sc + "/Facility");
  // Sorted so that the comparison does not depend on the order in which the scenario lists its
  // children.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"New_York_NY", "Station", "Station_1", "Station_2"}));
  for (const QoTUiListItem& r : b->records.rows) EXPECT_EQ(r.selected, 0);
  auto* ny = Rec<QoTFacility>(sc + "/Facility/New_York_NY");
  ASSERT_NE(ny, nullptr);
  // The file holds degrees and the record radians.
  EXPECT_DOUBLE_EQ(ny->latitude, 40.7128 * M_PI / 180);
  EXPECT_DOUBLE_EQ(ny->longitude, -74.006 * M_PI / 180);
  // Row 4, counted from zero, is described as ID 5.
  EXPECT_EQ(LongDesc("Facility/Station_2"), "ID:  5\r\nCITY_NAME:  Station    \r\n");
  EXPECT_DOUBLE_EQ(Rec<QoTFacility>(sc + "/Facility/Station_2")->longitude, 149.13 * M_PI / 180);
}

TEST_F(ShpImport, MultiPointsPartsConstellationAndRegionFile) {
  Choose("buoys.shp", QO_SHPIMP_TARGET);
  b->createConst.value = 1;
  Select({0});
  // The answer counts objects made, not rows: the one selected row holds three points and gives
  // three targets.
  EXPECT_EQ(Apply(sc, kPage, rec), 3u);
  EXPECT_EQ(Names(sc + "/Target"), (std::vector<std::string>{"Buoys", "Buoys_1", "Buoys_2"}));
  // A target is read here through the facility record, which works as long as latitude lies at the
  // same place in both.
  EXPECT_DOUBLE_EQ(Rec<QoTFacility>(sc + "/Target/Buoys_2")->latitude, 41.6 * M_PI / 180);
  EXPECT_EQ(Names(sc + "/Constellation"), (std::vector<std::string>{"Constellation"}));
  // the constellation carries no description in this build: it is not handed up to the scenario
  QoErr de = 0;
  auto* scDesc =
      reinterpret_cast<const char*>(ExecFirst(sc.c_str(), QO_LOCAL, "RetrieveDescLong", 0, de));
  EXPECT_EQ(de, 0u);
  EXPECT_EQ(std::string(scDesc ? scDesc : "").find("Buoys"), std::string::npos);

  // the same file for area targets lists nothing and says nothing
  Choose("buoys.shp", QO_SHPIMP_AREA);
  EXPECT_TRUE(b->records.rows.empty());
  EXPECT_TRUE(sctest::Boxes().empty());

  pyxtest::TempFolder t;
  Choose("lakes.shp", QO_SHPIMP_AREA);
  EXPECT_EQ(b->writeRegion.state.disabled, 0);
  // The page keeps its settings from one chosen file to the next, so the constellation box set for
  // the buoys must be cleared here.
  b->createConst.value = 0;
  b->writeRegion.value = 1;
  b->regionDirectory = t.path();
  b->regionName.text = "lakes.rl";
  Select({0});
  // One selected shape with two parts makes two area targets, the second named with the suffix _1.
  EXPECT_EQ(Apply(sc, kPage, rec), 2u);
  EXPECT_EQ(Names(sc + "/AreaTarget"), (std::vector<std::string>{"Big_Lake", "Big_Lake_1"}));
  auto* second = Rec<QoTAreaTarget>(sc + "/AreaTarget/Big_Lake_1");
  ASSERT_NE(second, nullptr);
  // The closing point counts: three corners and the first one repeated make 4.
  ASSERT_EQ(second->pointCount, 4);
  // points holds three numbers for each point, so the second point's latitude and longitude are at
  // 3 and 4.
  EXPECT_DOUBLE_EQ(second->points[3], 31 * M_PI / 180);  // the file's second point
  EXPECT_DOUBLE_EQ(second->points[4], -69 * M_PI / 180);
  EXPECT_DOUBLE_EQ(second->points[0], 30 * M_PI / 180);
  EXPECT_DOUBLE_EQ(second->points[1], -70 * M_PI / 180);
  EXPECT_EQ(LongDesc("AreaTarget/Big_Lake"), "NAME:  Big Lake\r\nAREA:  2\r\n");
  // The whole file is compared, so tabs, blank lines and number format matter. Positions are in
  // degrees, and each ring ends with its first point again: Big_Lake has four corners and five
  // lines.
  const std::string region =
      "pyx.v.4.0\nBegin RegionList\n"
      "\n\tBegin Region\n\t\tRegionName Big_Lake\n\t\tBegin BoundaryPoints\n"
      "\t\t\t4.000000e+01\t-8.000000e+01\n\t\t\t4.100000e+01\t-8.000000e+01\n"
      "\t\t\t4.100000e+01\t-7.900000e+01\n\t\t\t4.000000e+01\t-7.900000e+01\n"
      "\t\t\t4.000000e+01\t-8.000000e+01\n"
      "\t\tEnd BoundaryPoints\n\tEnd Region\n"
      "\n\tBegin Region\n\t\tRegionName Big_Lake_1\n\t\tBegin BoundaryPoints\n"
      "\t\t\t3.000000e+01\t-7.000000e+01\n\t\t\t3.100000e+01\t-6.900000e+01\n"
      "\t\t\t3.000000e+01\t-6.900000e+01\n\t\t\t3.000000e+01\t-7.000000e+01\n"
      "\t\tEnd BoundaryPoints\n\tEnd Region\n"
      "\nEnd RegionList\n";
  EXPECT_EQ(pyxtest::TempFolder::read(t / "lakes.rl"), region);
}

TEST_F(ShpImport, SelectAllLimitAndFiveLineDescriptions) {
  // 2000 rows is the largest count taken. One row more leaves the list not fully selected and
  // shows one box of three lines.
  for (size_t rows : {2000u, 2001u}) {
    b->records.rows.assign(rows, QoTUiListItem{{"x"}, 0, 0, 0});
    sctest::Boxes().clear();
    QoUiShapeSelectAll(b);
    const bool all = std::all_of(b->records.rows.begin(), b->records.rows.end(),
                                 [](auto& r) { return r.selected; });
    EXPECT_EQ(all, rows == 2000u) << rows;
    // An ASSERT, because the next check reads the first box.
    ASSERT_EQ(sctest::Boxes().size(), rows == 2000u ? 0u : 1u) << rows;
    if (rows == 2001u) {
      EXPECT_EQ(sctest::Boxes()[0].size(), 3u);
    }
  }
  Choose("wide.shp", QO_SHPIMP_TARGET);
  EXPECT_EQ(b->nameField.items.size(), 7u);
  Select({0});
  EXPECT_EQ(Apply(sc, kPage, rec), 1u);
  // The name field offers seven choices, yet the description stops after five fields.
  EXPECT_EQ(LongDesc("Target/Site"), "NAME:  Site\r\nF2:  b\r\nF3:  c\r\nF4:  d\r\nF5:  e\r\n");
}

TEST_F(ShpImport, MissingAndDamagedSetsAreShown) {
  Choose("none.shp", QO_SHPIMP_FACILITY);
  ASSERT_EQ(sctest::Boxes().size(), 1u);
  EXPECT_EQ(sctest::Boxes()[0],
            (std::vector<std::string>{"Error:  Cannot open none.shp", "Make sure file exists."}));
  pyxtest::TempFolder t;
  // The shapes and their index are copied whole and just the table is cut by 20 bytes, so the
  // message can come from the table alone.
  for (const char* ext : {".shp", ".shx"})
    std::filesystem::copy_file(kData + "/cities" + ext, t / (std::string("cut") + ext));
  const std::string dbf = pyxtest::TempFolder::read(kData + "/cities.dbf");
  t.write("cut.dbf", dbf.substr(0, dbf.size() - 20));
  Choose("cities.shp", QO_SHPIMP_FACILITY);
  // Set by hand because Choose would put the folder back to kData.
  b->browse.directory = t.path();
  b->browse.file = "cut.shp";
  b->browse.change(b);
  // The list of boxes was not cleared, so the new message is the second, after the one for
  // none.shp.
  ASSERT_EQ(sctest::Boxes().size(), 2u);
  EXPECT_NE(sctest::Boxes()[1][0].find("cut.dbf: it ends inside record 4"), std::string::npos)
      << sctest::Boxes()[1][0];
  // The damaged set must not replace the good one: the five cities read before it are still
  // listed.
  EXPECT_EQ(b->records.rows.size(), 5u);  // the set read before
}

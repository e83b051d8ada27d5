// The coverage definition file: saves that repeat byte for byte, a load that gives back the
// record, the interval texts, assets that are gone, and refused values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <filesystem>
#include <string>

#include "CoverageWorld.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbWords.h"
#include "graphics/QoGxSeg.h"

namespace {

using namespace cvtest;

// The function-local static is handed out by reference, so Tap, a plain function with no fixture
// to reach, and the tests work on one list. It lives as long as the process, so each test has to
// start by emptying it.
std::vector<std::string>& Messages() {
  static std::vector<std::string> m;
  return m;
}
// Keeps the text and drops the other arguments. A null text is stored as an empty string, because
// a std::string must not be built from a null pointer.
int32_t Tap(int, int, int, QoErr, const char*, int, const char* text) {
  Messages().push_back(text ? text : "");
  return 0;
}

// Fixture that drives the definition through its commands, as object paths and request records,
// and not by calling the file reader and writer directly. Save, Text and Load agree on one place:
// an object "cov" is the file cov.cv in dir.
class CvFile : public CoverageWorld {
 protected:
  std::string dir;
  // The base runs first because dir is built from root. The list is emptied before the tap goes
  // in, so a test sees messages from its own run and none from the test before.
  void SetUp() override {
    CoverageWorld::SetUp();
    dir = root + "/save";
    std::filesystem::create_directories(dir);
    Messages().clear();
    QoUtMsgSetTap({Tap});
  }
  // The tap comes out before the base takes the world down, so messages from that teardown are not
  // collected.
  void TearDown() override {
    QoUtMsgSetTap({nullptr});
    CoverageWorld::TearDown();
  }
  // The request holds bare pointers into p and dir and travels as a word, so both strings must
  // outlive the ExecFirst call. The returned value is the command's own error, 0 when it set none.
  QoErr Save(const std::string& name) {
    const std::string p = kCovSlot + "/" + name;
    QoTDbSaveRequest req{p.c_str(), dir.c_str(), 0, 0, 1, 0, 0};
    QoErr err = 0;
    ExecFirst(p.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&req), err);
    return err;
  }
  std::string Text(const std::string& name) { return apptest::ReadFile(dir + "/" + name + ".cv"); }
  // A fresh object of that name loaded from the folder.
  QoTCvDefinition* Load(const std::string& name, QoErr& err) {
    // An object already there is unloaded first, so nothing of its record can pass for something
    // read from the file. Any pointer to the earlier record is stale after this.
    const std::string p = kCovSlot + "/" + name;
    QoErr e = 0;
    if (Exists(p)) QoUtUnloadInst(p.c_str(), e);
    QoUtCreateInst(kCovSlot.c_str(), name.c_str(), e);
    QoTLoadRequest req{p.c_str(), dir.c_str(), 1, 0};
    err = 0;
    // Loading takes two commands in this order, LOAD and then LOADPP. The caller's err carries
    // LOAD's result alone; the other steps use their own error variables. LOADPP runs and the
    // record is returned even when LOAD fails, which the refusal cases rely on to look at what the
    // record kept.
    ExecFirst(p.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&req), err);
    QoErr pe = 0;
    ExecFirst(p.c_str(), QO_LOCAL, "LOADPP", 0, pe);
    return reinterpret_cast<QoTCvDefinition*>(Data(p));
  }
};

// Sets fields away from what MakeBand gave, saves twice, loads into a fresh object and saves
// again. The comparisons of whole files catch a lost or altered field that has no check of its own
// below.
TEST_F(CvFile, SaveLoadSaveGivesTheSameFileAndRecord) {
  QoTCvDefinition* d = MakeBand("cov", -20, 30, 4, 3 * 3600);
  const std::string path = kCovSlot + "/cov";
  QoErr err = 0;
  QoCvAddAsset(path.c_str(), d, Data(kSat1), err);
  QoCvAddAsset(path.c_str(), d, Data(kCbers), err);
  QoCvDeactivateAsset(path.c_str(), d, Data(kCbers), err);
  d->interval->startText = QoDbNewText("1 Jul 2007 13:00:00.000", err);
  d->interval->start += 3600;
  d->color = 7;
  d->markerStyle = 3;
  QoCvEnsureGfx(d, err);
  d->gfx->fillCells = 1;
  // Copied out now because Load unloads the object that d points into.
  const double stop = d->interval->stop;
  ASSERT_EQ(Save("cov"), 0u);
  const std::string first = Text("cov");
  // Nothing changed since the first save, so a difference here would mean that saving alters the
  // record or writes something that varies from run to run.
  ASSERT_EQ(Save("cov"), 0u);
  EXPECT_EQ(Text("cov"), first);
  EXPECT_NE(first.find("    AccStartStr          1 Jul 2007 13:00:00.000\n"), std::string::npos)
      << first;
  EXPECT_NE(first.find("    AccStop              "), std::string::npos);
  EXPECT_NE(first.find("    Begin                LatitudeBounds\n"), std::string::npos);
  EXPECT_NE(first.find("    Satellite/Sat1   Active\n    Satellite/Cbers2   Inactive\n"),
            std::string::npos)
      << first;
  QoTCvDefinition* back = Load("cov", err);
  ASSERT_EQ(err, 0u);
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->grid.gridClass->name, "LatitudeBounds");
  // The class record is untyped; this cast is right just because the grid class is LatitudeBounds,
  // checked on the line before.
  auto* rec = static_cast<QoTCvLatBounds*>(back->gridClassRec);
  // The record holds radians and dividing by kDeg gives degrees, so the band made from -20 to 30
  // is compared in the units it was made with. The tolerance leaves room for the trip through
  // text.
  EXPECT_NEAR(rec->minLat / kDeg, -20, 1e-6);
  EXPECT_NEAR(rec->maxLat / kDeg, 30, 1e-6);
  EXPECT_NEAR(back->grid.latRes / kDeg, 4, 1e-6);
  ASSERT_NE(back->grid.regions, nullptr);  // built when the section ended
  ASSERT_EQ(back->assets->count, 2);
  auto* a0 = static_cast<QoTCvAsset*>(back->assets->entries[0]);
  auto* a1 = static_cast<QoTCvAsset*>(back->assets->entries[1]);
  // The file holds assets by path; loading must turn each path back into the very object in the
  // world, in the order they were added.
  EXPECT_EQ(a0->object, Data(kSat1));
  EXPECT_EQ(a1->object, Data(kCbers));
  EXPECT_NE(a0->status & QO_CV_ASSET_ACTIVE, 0u);
  EXPECT_EQ(a1->status & QO_CV_ASSET_ACTIVE, 0u);
  EXPECT_STREQ(back->interval->startText, "1 Jul 2007 13:00:00.000");
  EXPECT_NEAR(back->interval->stop, stop, 1e-3);
  EXPECT_EQ(back->useScenarioInterval, 0);
  EXPECT_EQ(back->color, 7);
  EXPECT_EQ(back->markerStyle, 3);
  ASSERT_NE(back->gfx, nullptr);
  EXPECT_EQ(back->gfx->fillCells, 1);
  ASSERT_EQ(Save("cov"), 0u);
  EXPECT_EQ(Text("cov"), first);
}

// The file is written by hand, because it must name a satellite the world does not have and a stop
// an hour before its start.
TEST_F(CvFile, AMissingAssetIsPostedOnceAndDropped) {
  const std::string file = dir + "/cov.cv";
  apptest::WriteFile(
      file,
      "pyx.v.4.0\nBEGIN CoverageDefinition\nName cov\n"
      "BEGIN AssetList\n    Satellite/Nope   Active\n    Satellite/Sat1   Inactive\nEND AssetList\n"
      "BEGIN Interval\n    AccStart   1 Jul 2007 14:00:00.000\n    AccStop    1 Jul 2007 "
      "13:00:00.000\n"
      "    UseScenarioInterval No\nEND Interval\nEND CoverageDefinition\n");
  pyxtest::Posts().clear();
  QoErr err = 0;
  QoTCvDefinition* d = Load("cov", err);
  ASSERT_NE(d, nullptr);
  int missing = 0;
  // Counts the matching posts instead of asking whether there is one, so a message repeated by the
  // second loading step would fail the test.
  for (const auto& p : pyxtest::Posts())
    missing += p.text.find("Asset Satellite/Nope not loaded.") != std::string::npos;
  EXPECT_EQ(missing, 1);
  ASSERT_EQ(d->assets->count, 1);
  EXPECT_EQ(static_cast<QoTCvAsset*>(d->assets->entries[0])->status & QO_CV_ASSET_ACTIVE, 0u);
  // the stop before the start: four hours after it, and said
  EXPECT_DOUBLE_EQ(d->interval->stop - d->interval->start, 14400);
  bool warned = false;
  // One message must hold both the file's name and the hours; two messages with one half each
  // would not pass.
  for (const auto& m : Messages())
    warned =
        warned || (m.find("cov.cv") != std::string::npos && m.find("4 hours") != std::string::npos);
  EXPECT_TRUE(warned);
  // Saving again shows that the missing asset left the record for good and that the start was kept
  // as read.
  ASSERT_EQ(Save("cov"), 0u);
  EXPECT_EQ(Text("cov").find("Nope"), std::string::npos);
  EXPECT_NE(Text("cov").find("    AccStart             1 Jul 2007 14:00:00.00"), std::string::npos)
      << Text("cov");
}

// The assets ASSIGNASSET refuses are refused by the file too: a facility and the definition
// itself are said and left out, the satellite kept.
TEST_F(CvFile, AssetsNoAssignmentTakesAreSaidAndLeftOut) {
  // Load creates the object before the file is read, so CoverageDefinition/cov does name something
  // that exists. It is refused for being the definition itself, not for being missing.
  apptest::WriteFile(dir + "/cov.cv",
                     "pyx.v.4.0\nBEGIN CoverageDefinition\nName cov\nBEGIN AssetList\n"
                     "    Facility/Madrid   Active\n    CoverageDefinition/cov   Active\n"
                     "    Satellite/Sat1   Active\nEND AssetList\nEND CoverageDefinition\n");
  pyxtest::Posts().clear();
  QoErr err = 0;
  QoTCvDefinition* d = Load("cov", err);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(pyxtest::Posted("Asset Facility/Madrid: ")) << "the facility is said";
  EXPECT_TRUE(pyxtest::Posted("which is no asset class of coverage"));
  EXPECT_TRUE(pyxtest::Posted(
      "Asset CoverageDefinition/cov: the coverage definition cannot be its own asset"));
  ASSERT_NE(d->assets, nullptr);
  ASSERT_EQ(d->assets->count, 1);
  // Sat1 stands third in the file and is entry 0 here: the refused assets leave no empty places in
  // the list.
  EXPECT_EQ(static_cast<QoTCvAsset*>(d->assets->entries[0])->object, Data(kSat1));
}

TEST_F(CvFile, RefusedValuesNameTheFile) {
  // Each row is the inside of a grid section and a part of the reason expected. Equal bounds (10
  // and 10) are refused as well as reversed ones (40 and 10), so the minimum must be strictly
  // below. The last row asks for a global grid at 0.001 degrees, on the order of 180000 x 360000,
  // or 6.5e10, points.
  const struct {
    const char* grid;
    const char* why;
  } cases[] = {
      {"    LatResolution 0\n", "must be a number above 0"},
      {"    Begin LongitudeLine\n        MinLatitude 10\n        MaxLatitude 10\n    End "
       "LongitudeLine\n",
       "minimum latitude is not below"},
      {"    Begin LatitudeBounds\n        MinLatitude 40\n        MaxLatitude 10\n    End "
       "LatitudeBounds\n",
       "minimum latitude is not below"},
      {"    Begin Global\n    End Global\n    LatResolution 0.001\n    LonResolution 0.001\n",
       "this computer can hold"},
  };
  for (const auto& c : cases) {
    apptest::WriteFile(dir + "/bad.cv",
                       std::string("pyx.v.4.0\nBEGIN CoverageDefinition\nName bad\n"
                                   "BEGIN GridDefinition\n") +
                           c.grid + "END GridDefinition\nEND CoverageDefinition\n");
    // Emptied for each row, since two rows share a reason and all share the file name; a post left
    // from an earlier row would satisfy the checks of a later one.
    pyxtest::Posts().clear();
    QoErr err = 0;
    QoTCvDefinition* d = Load("bad", err);
    EXPECT_NE(err, 0u) << c.grid;
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(pyxtest::Posted(c.why)) << c.grid;
    EXPECT_TRUE(pyxtest::Posted("bad.cv")) << c.grid;
    // The refused 0 of the first row must not reach the record: the resolution stays a usable
    // positive number.
    EXPECT_GT(d->grid.latRes, 0);
  }
  // no file, no version
  QoErr err = 0;
  // A file that is absent and a file whose first line is no version give different errors, so a
  // caller can tell them apart.
  std::filesystem::remove(dir + "/bad.cv");
  Load("bad", err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_CV_ERR_FILE));
  apptest::WriteFile(dir + "/bad.cv", "not a version\n");
  Load("bad", err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_ERR_DB_VERSION));
}

// The region file of the custom-region cases: one region across 0 longitude, one refused.
void WriteTwoRegions(const std::string& dir) {
  // Boundary lines are latitude, then longitude. The first region runs from 350 through 0 to 10,
  // so it is 20 degrees wide and not 340. The second has a single point, which bounds no area.
  apptest::WriteFile(
      dir + "/two.rl",
      "pyx.v.4.0\nBEGIN RegionList\nBEGIN Region\nRegionName across\nBEGIN BoundaryPoints\n"
      "-5 350\n-5 10\n5 10\n5 350\nEND BoundaryPoints\nEND Region\n"
      "BEGIN Region\nRegionName dropped\nBEGIN BoundaryPoints\n1 1\nEND BoundaryPoints\nEND "
      "Region\n"
      "END RegionList\n");
  apptest::WriteFile(
      dir + "/cov.cv",
      "pyx.v.4.0\nBEGIN CoverageDefinition\nName cov\nBEGIN GridDefinition\n"
      "    Begin CustomRegions\n        RegionFile    two.rl\n    End CustomRegions\n"
      "    LatResolution 2\n    LonResolution 2\nEND GridDefinition\n"
      "END CoverageDefinition\n");
}

TEST_F(CvFile, CustomRegionsFromARegionFileAcrossZeroLongitude) {
  WriteTwoRegions(dir);
  QoErr err = 0;
  QoTCvDefinition* d = Load("cov", err);
  // The region that is refused does not fail the load; it is just absent from the list counted
  // below.
  ASSERT_EQ(err, 0u);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->grid.displayRegions, nullptr);
  ASSERT_EQ(d->grid.displayRegions->count, 1);
  auto* r = static_cast<QoTCvRegion*>(d->grid.displayRegions->entries[0]);
  EXPECT_STREQ(r->name, "across");
  // The western edge, 350, is held as -10, which keeps minLon below maxLon: 10 - (-10) = 20.
  EXPECT_NEAR((r->maxLon - r->minLon) / kDeg, 20, 1e-9);
  EXPECT_NEAR(r->minLon / kDeg, -10, 1e-9);
  // every point of the region lies in its box, and the cells keep only such points
  std::vector<QoTCvPoint*> pts = Points(r);
  ASSERT_GT(pts.size(), 10u);
  for (QoTCvPoint* p : pts) {
    EXPECT_LE(std::fabs(p->latitude), 5 * kDeg + 1e-12);
    // Wrapped before comparing, so a point held as 355 degrees counts as -5 and falls within the
    // 10 degrees either side of 0.
    const double lon = QoCvWrapPi(p->longitude);
    EXPECT_LE(std::fabs(lon), 10 * kDeg + 1e-12);
  }
  // Counts the points again by walking the layout's cells, where pts came from the custom region.
  // Equal totals show that the two views hold the same number of points.
  double active = 0;
  QoCvWalkPoints(HUGE_VAL, d->grid.regions, d->grid.levelCount, QoCvCountPoint, &active, err);
  EXPECT_EQ(active, static_cast<double>(pts.size()));
  ASSERT_EQ(Save("cov"), 0u);
  EXPECT_NE(Text("cov").find("        RegionFile    two.rl\n"), std::string::npos) << Text("cov");
}

// The custom regions draw themselves, named, in place of the layout's cells; the definition
// draws the points.
TEST_F(CvFile, CustomRegionsDrawTheirOwnOutlinesAndNames) {
  WriteTwoRegions(dir);
  QoErr err = 0;
  QoTCvDefinition* d = Load("cov", err);
  ASSERT_EQ(err, 0u);
  ASSERT_NE(d, nullptr);
  const std::string path = kCovSlot + "/cov";
  // without graphics the hook refuses
  pyxtest::Posts().clear();
  // This must come before InitGfx, while the definition still has no graphics record.
  ExecFirst(path.c_str(), QO_LOCAL, "CustomRegionsDrawGfx", 0, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_CV_ERR_ARG));
  EXPECT_TRUE(std::any_of(pyxtest::Posts().begin(), pyxtest::Posts().end(),
                          [](const pyxtest::Post& p) { return p.code == QO_CV_ERR_ARG; }));
  ExecFirst(path.c_str(), QO_LOCAL, "InitGfx", 0, err);
  ASSERT_EQ(err, 0u);
  ASSERT_NE(d->gfx, nullptr);
  // Counts the elements of one type in the static segment. The segment is looked up on each call,
  // so the count is of the latest drawing; a missing segment or an empty one counts as 0.
  auto count = [&](int32_t type) {
    int n = 0;
    QoTGxSegment* s = QoGxSegFindOrCreate(d->gfx->staticSeg);
    for (QoTGxElement* e = s && s->elements ? s->elements->first : nullptr; e; e = e->next)
      n += e->type == type;
    return n;
  };
  double points = 0;
  QoCvWalkPoints(HUGE_VAL, d->grid.regions, d->grid.builtLevel, QoCvCountPoint, &points, err);
  ASSERT_GT(points, 10);
  // With more than one cell, drawing the cells by mistake would give more outlines than the single
  // one expected below.
  ASSERT_GT(d->grid.regions->count, 1);  // the layout's cells, never drawn
  // Shown first and hidden second, so the second pass also proves that a redraw replaces the old
  // elements: leftovers would double the points and keep the outline.
  for (int32_t showRegions : {1, 0}) {
    d->gfx->show = d->gfx->showPoints = 1;
    d->gfx->showRegions = showRegions;
    ExecFirst(path.c_str(), QO_LOCAL, "DrawGfx", 0, err);
    ASSERT_EQ(err, 0u);
    EXPECT_EQ(count(QO_GX_GMMK), static_cast<int>(points)) << showRegions;
    EXPECT_EQ(count(QO_GX_GMLN), showRegions) << showRegions;  // the one region "across"
    EXPECT_EQ(count(QO_GX_GMRE), showRegions) << showRegions;  // and its name
  }
}

// Membership in custom regions (a notch, one across 0 longitude, a hook in the south)
// against python3-shapely's on the same projected points (tools/make_coverage_membership.py).
TEST_F(CvFile, RegionMembershipEqualsShapelysOnTheProjectedPoints) {
  const struct {
    const char* region;
    double lat, lon;
    int inside;
  } kReference[] = {
#include "QoCvMembershipReference.inc"
  };
  QoErr err = 0;
  QoTList* regions = QoCvNewRegionList(err);
  int32_t next = 1;
  QoCvReadRegionFile(PYX_TEST_DATA_DIR "/coverage/membership.rl", regions, &next, err);
  ASSERT_EQ(err, 0u);
  ASSERT_EQ(regions->count, 3);
  // Finds a region by name, passing over unnamed ones, and gives null when there is none.
  auto named = [&](const char* name) -> QoTCvRegion* {
    for (int32_t i = 0; i < regions->count; ++i) {
      auto* r = static_cast<QoTCvRegion*>(regions->entries[i]);
      if (r->name && std::string(r->name) == name) return r;
    }
    return nullptr;
  };
  int wrong = 0, inside = 0;
  for (const auto& c : kReference) {
    QoTCvRegion* r = named(c.region);
    ASSERT_NE(r, nullptr) << c.region;
    // The polygon is made when a region is first needed and then kept, so the many rows for one
    // region finish it once.
    if (!r->polygon) QoCvCustRegionFinish(r, err);
    ASSERT_NE(r->polygon, nullptr) << c.region;
    // The result is added up and compared with the table's value, so it has to be exactly 0 or 1.
    const int got = QoCvLocationInRegion(c.lat * kDeg, c.lon * kDeg, r);
    inside += got;
    // The count goes up inside the condition, so every mismatch is counted while just the first
    // nine are printed.
    if (got != c.inside && ++wrong < 10)
      ADD_FAILURE() << c.region << " " << c.lat << " " << c.lon << " " << c.inside;
  }
  EXPECT_EQ(wrong, 0);
  // Guards against a table that is empty or nearly all outside, which would agree without testing
  // much.
  EXPECT_GT(inside, 1000);
  QoUtListDelete(regions, err);
}

TEST_F(CvFile, RegionFilesLayTheirCellsAndRefuseLongLines) {
  // regions reaching 89 N and 89 S take the global layout, 50 S to 60 N a band
  const struct {
    double lo, hi;
    bool global;
  } cases[] = {{-89, 89, true}, {-50, 60, false}, {-50, 84, false}};
  for (const auto& c : cases) {
    Grid g("CustomRegions");
    // With cells of 12 degrees the bands do not divide evenly: -50 to 60 is 110 degrees, a little
    // over 9 cells. The edges checked below must still fall on the bounds asked for, not on the
    // next whole cell.
    g.d.grid.regionLatSize = g.d.grid.regionLonSize = 12 * kDeg;
    QoErr err = 0;
    QoCvLayoutCells(&g.d, c.lo * kDeg, c.hi * kDeg, err);
    ASSERT_EQ(err, 0u);
    ASSERT_NE(g.d.grid.regions, nullptr);
    // A region of 20 corners is taken as the sign of the global layout's polar cap; a band must
    // have none.
    bool cap = false;
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (int32_t i = 0; i < g.d.grid.regions->count; ++i) {
      cap = cap || g.Region(i)->cornerCount == 20;
      lo = std::min(lo, g.Region(i)->minLat);
      hi = std::max(hi, g.Region(i)->maxLat);
    }
    EXPECT_EQ(cap, c.global) << c.lo;
    if (!c.global) {
      EXPECT_NEAR(lo / kDeg, c.lo, 1e-9);
      EXPECT_NEAR(hi / kDeg, c.hi, 1e-9);
    }
    EXPECT_STREQ(g.d.grid.gridClass->name, "CustomRegions");  // its own class back
  }
  // a line longer than the reader takes is refused, with the file named
  apptest::WriteFile(dir + "/long.rl",
                     "pyx.v.4.0\nBEGIN RegionList\nBEGIN Region\nBEGIN BoundaryPoints\n" +
                         std::string(2000, '1') +
                         " 2\nEND BoundaryPoints\nEND Region\nEND RegionList\n");
  pyxtest::Posts().clear();
  QoErr err = 0;
  QoTList* regions = QoCvNewRegionList(err);
  int32_t next = 1;
  QoCvReadRegionFile((dir + "/long.rl").c_str(), regions, &next, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_ERR_DB_PARSE));
  EXPECT_TRUE(pyxtest::Posted("longer than 1023"));
  EXPECT_TRUE(pyxtest::Posted("long.rl"));
  // The region being read when the long line is met must not be left in the list half made.
  EXPECT_EQ(regions->count, 0);
  QoUtListDelete(regions, err);
}

}  // namespace

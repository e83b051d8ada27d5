// Remote commands of coverage definitions on the started program: what each command does to
// the definition, its grid, graphics record and assets, and what a refused one keeps.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "CoverageWorld.h"
#include "addons/coverage/QoCvRmtMsg.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestSave.h"

namespace {

using namespace cvtest;

// Runs remote commands against a coverage definition built anew for each test, then judges them by
// the definition's own record, grid, graphics and asset list as well as by the status, error code
// and reply. SetUp makes the definition and its graphics record, Cmd sends one command to it, and
// the tests read the result through d. Refusal tests note values and addresses before a command
// and compare them after it, so a rebuild that yields equal contents still shows. Within one test
// the commands share the definition, and many steps rely on what the step before left.
class CvRmt : public CoverageWorld {
 protected:
  std::string path = kCovSlot + "/cov";
  QoTCvDefinition* d = nullptr;
  // Cmd hands this record to every command, and it is what makes a bare distance mean kilometres:
  // RESOLUTION DISTANCE 100 is stored as 100000 m over the Earth radius in metres.
  QoTUnitsRec km{4, 40, 305, 60, 80, nullptr, nullptr, nullptr, nullptr, nullptr};
  void SetUp() override {
    CoverageWorld::SetUp();
    // A band from 30S to 30N at 6 degrees over two hours (7200 s). The tests lean on these
    // numbers: the class stays LatitudeBounds after a refusal, the area is 2 pi sr, and latitude
    // 60 lies outside.
    d = MakeBand("cov", -30, 30, 6, 2 * 3600);
    ASSERT_NE(d, nullptr);
    QoErr err = 0;
    // GraphicsWords reads and writes d->gfx directly, so the record has to exist before any test
    // body runs.
    ExecFirst(path.c_str(), QO_LOCAL, "InitGfx", 0, err);
    ASSERT_NE(d->gfx, nullptr);
  }
  // Sends to the path fixed at construction, which a rename does not update: after a successful
  // RENAME no further Cmd can reach the definition.
  CmdResult Cmd(const char* command, const std::string& args = "") {
    return Command(path, command, args, &km);
  }
  // A definition without a grid class gives an empty string, so a comparison fails with a message
  // where a null pointer would crash the test.
  std::string GridClass() const { return d->grid.gridClass ? d->grid.gridClass->name : ""; }
  // Returns the number of points and puts their lowest and highest latitude, in radians, in lo and
  // hi. An empty grid returns 0 with lo at plus and hi at minus infinity, which would satisfy
  // checks such as "lo is at least 10 degrees"; callers therefore check the count first.
  double PointLatitudeSpan(double& lo, double& hi) {
    lo = HUGE_VAL, hi = -HUGE_VAL;
    double n = 0;
    for (int32_t i = 0; i < d->grid.regions->count; ++i)
      for (QoTCvPoint* p : Points(static_cast<QoTCvRegion*>(d->grid.regions->entries[i]))) {
        lo = std::min(lo, p->latitude), hi = std::max(hi, p->latitude);
        ++n;
      }
    return n;
  }
};

// All cases run on the same definition, one after the other, and each must leave it as it was at
// the start. The command word is sent in lower case here and in capitals elsewhere: both are
// accepted.
TEST_F(CvRmt, RefusedGridWordsKeepTheGridAndResolution) {
  const double res = d->grid.latRes;
  const auto* rec = static_cast<const QoTCvLatBounds*>(d->gridClassRec);
  const double lo = rec->minLat, hi = rec->maxLat;
  // A code of 0 in this table means that any nonzero error will do, not that success is expected.
  const struct {
    const char* args;
    QoErr code;
  } cases[] = {
      {"DEFINITION LATBOUNDS 30 10", QO_CV_RMT_WORD},
      {"DEFINITION LATBOUNDS 10", QO_CV_RMT_MISSING},
      {"DEFINITION LATBOUNDS 10 95", QO_CV_RMT_WORD},
      {"DEFINITION LONGLINE 10 10 0", QO_CV_RMT_WORD},  // no span to lay points along
      {"DEFINITION LONGLINE 10 20", QO_CV_RMT_MISSING},
      {"DEFINITION SPHERE", QO_CV_RMT_WORD},
      {"DEFINITION CUSTOM", QO_CV_RMT_MISSING},
      {"DEFINITION CUSTOM REGION /nonexistent/none.rl", 9004},
      {"DEFINITION CUSTOM AREATARGET nothing", 0},  // the object lookup's own code
      {"DEFINITION CUSTOM POLYGON x", QO_CV_RMT_WORD},
      {"RESOLUTION LATLON 91", QO_CV_RMT_WORD},
      {"RESOLUTION LATLON -1", QO_CV_RMT_WORD},
      {"RESOLUTION LATLON 0", QO_CV_RMT_WORD},
      {"RESOLUTION LATLON", QO_CV_RMT_MISSING},
      {"RESOLUTION AREA 0", QO_CV_RMT_WORD},
      {"RESOLUTION AREA -4", QO_CV_RMT_WORD},
      {"RESOLUTION DISTANCE 0", QO_CV_RMT_WORD},
      {"RESOLUTION DISTANCE -3", QO_CV_RMT_WORD},
      {"RESOLUTION CELLS 3", QO_CV_RMT_WORD},
      // finer than memory holds: refused before the grid is touched
      {"RESOLUTION LATLON 0.01", QO_CV_RMT_WORD},
      {"RESOLUTION LATLON 1e-300", QO_CV_RMT_WORD},
      {"RESOLUTION DISTANCE 0.001", QO_CV_RMT_WORD},
      {"RESOLUTION AREA 1e-9", QO_CV_RMT_WORD},
      {"POINTDEF NoSuchClass", QO_CV_RMT_WORD},
      {"SHAPE GLOBAL", QO_CV_RMT_WORD},
      {"DEFINITION", QO_CV_RMT_MISSING},
  };
  for (const auto& c : cases) {
    const CmdResult r = Cmd("covgrid", c.args);
    EXPECT_EQ(r.status, QO_RMT_FAIL) << c.args;
    EXPECT_TRUE(c.code ? r.err == c.code : r.err != 0) << c.args << ": " << r.err;
    EXPECT_EQ(GridClass(), "LatitudeBounds") << c.args;
    // Has to stop the test on a mismatch: the reads of minLat and maxLat after it go through the
    // old address, which is good only while the definition still holds that record.
    ASSERT_EQ(d->gridClassRec, rec) << c.args;
    EXPECT_EQ(rec->minLat, lo) << c.args;
    EXPECT_EQ(rec->maxLat, hi) << c.args;
    // The band was made with one resolution for both directions, so the single value noted at the
    // start serves for latitude and longitude.
    EXPECT_EQ(d->grid.latRes, res) << c.args;
    EXPECT_EQ(d->grid.lonRes, res) << c.args;
  }
}

// Opening a FIFO for reading waits until something opens it for writing, and nothing here does. A
// command that opened the path would hang the test, so the kind of file has to be checked first.
TEST_F(CvRmt, AFifoAsRegionFileIsRefusedWithoutOpeningIt) {
  const std::string fifo = root + "/regions.rl";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const CmdResult r = Cmd("COVGRID", "DEFINITION CUSTOM REGION " + fifo);
  EXPECT_EQ(r.status, QO_RMT_FAIL);
  EXPECT_EQ(r.err, 1u);
  EXPECT_EQ(GridClass(), "LatitudeBounds");
  unlink(fifo.c_str());
}

// Each refused grid or asset input leaves the definition's class, record, grid and asset
// list as they were, and says why.
TEST_F(CvRmt, RefusedGridAndAssetInputsChangeNothingAndSayWhy) {
  // Gives the asset list an entry to lose: with an empty list, the refused assignments below could
  // not show that an existing asset is kept.
  ASSERT_EQ(Cmd("ASSIGNASSET", "*/Satellite/Sat1").status, QO_RMT_OK);
  // a resolution the band holds but the whole globe would not: twice the points
  const double limit = static_cast<double>(QoCvMaxGridPoints());
  // The estimate is area over resolution squared. The globe's 4 pi sr gives 1.5 times the limit
  // and is refused, the band's 2 pi sr gives 0.75 times and fits. The fields are set directly, so
  // the grid in place stays the 6 degree one.
  d->grid.latRes = d->grid.lonRes = std::sqrt(4 * M_PI / (1.5 * limit));
  const void* rec = d->gridClassRec;
  QoTCvRegion* first = static_cast<QoTCvRegion*>(d->grid.regions->entries[0]);
  const std::string noVersion = root + "/words.rl";
  const std::string garbage = root + "/garbage.rl";
  const std::string twoPoints = root + "/two.rl";
  apptest::WriteFile(noVersion, "these are no regions\n");
  // Has the version line and a region list, so it passes the check that the file before it fails
  // and is refused for its contents.
  apptest::WriteFile(garbage,
                     "pyx.v.4.0\nBEGIN RegionList\nsome words and no region\nEND RegionList\n");
  // A well-formed region with two boundary points, one short of the three that a region needs.
  apptest::WriteFile(
      twoPoints,
      "pyx.v.4.0\nBEGIN RegionList\nBEGIN Region\nRegionName r\nBEGIN BoundaryPoints\n"
      "10 10\n20 20\nEND BoundaryPoints\nEND Region\nEND RegionList\n");
  const std::string saveDir = root + "/saved";
  ASSERT_EQ(mkdir(saveDir.c_str(), 0700), 0);
  QoErr saveErr = 0;
  // The whole saved text serves as a fingerprint and catches a change in a field that no check
  // below names. It is taken after the asset and the resolution are set, since both belong to the
  // state to be kept.
  const std::string before = pyxtest::SavedFile(path, saveDir, "cov.cv", saveErr);
  ASSERT_EQ(saveErr, 0u);
  ASSERT_FALSE(before.empty());
  const struct {
    const char* command;
    std::string args;
    const char* said;
  } cases[] = {
      {"COVGRID", "DEFINITION GLOBAL", "COVGRID DEFINITION GLOBAL: a resolution of"},
      {"COVGRID", "DEFINITION LATBOUNDS -90 90", "COVGRID DEFINITION LATBOUNDS: a resolution of"},
      {"COVGRID", "DEFINITION CUSTOM REGION " + noVersion, "no valid version line"},
      {"COVGRID", "DEFINITION CUSTOM REGION " + garbage,
       "holds no region of three or more boundary points"},
      {"COVGRID", "DEFINITION CUSTOM REGION " + twoPoints,
       "holds no region of three or more boundary points"},
      {"ASSIGNASSET", "*/Facility/Madrid", "Facility, which is no asset class of coverage"},
      {"ASSIGNASSET", "*/CoverageDefinition/cov",
       "the coverage definition cannot be its own asset"},
  };
  for (const auto& c : cases) {
    // Two cases expect the same message, so one left over from an earlier case could pass for this
    // case's own.
    pyxtest::Posts().clear();
    const CmdResult r = Cmd(c.command, c.args);
    EXPECT_EQ(r.status, QO_RMT_FAIL) << c.args;
    EXPECT_TRUE(pyxtest::Posted(c.said)) << c.args;
    EXPECT_EQ(GridClass(), "LatitudeBounds") << c.args;
    EXPECT_EQ(d->gridClassRec, rec) << c.args;
    EXPECT_EQ(d->grid.regions->entries[0], first) << c.args;
    // Stops the test before entries[0] is read from a list that might be empty.
    ASSERT_EQ(d->assets->count, 1) << c.args;
    EXPECT_EQ(static_cast<QoTCvAsset*>(d->assets->entries[0])->object, Data(kSat1)) << c.args;
    EXPECT_EQ(pyxtest::SavedFile(path, saveDir, "cov.cv", saveErr), before) << c.args;
  }
}

TEST_F(CvRmt, GridDefinitionsRebuildTheGrid) {
  // Marks the grid as computed by hand; the -1 expected after the command shows that a new
  // definition drops that mark along with the old points.
  d->grid.computedLevel = 2;
  CmdResult r = Cmd("COVGRID", "DEFINITION LATBOUNDS 10 30");
  ASSERT_EQ(r.status, QO_RMT_OK);
  EXPECT_EQ(r.err, 0u);
  EXPECT_EQ(GridClass(), "LatitudeBounds");
  // Fetched again after the command, as the definition may hold another record by now.
  auto* rec = static_cast<const QoTCvLatBounds*>(d->gridClassRec);
  EXPECT_DOUBLE_EQ(rec->minLat, 10 * kDeg);
  EXPECT_DOUBLE_EQ(rec->maxLat, 30 * kDeg);
  EXPECT_EQ(d->grid.computedLevel, -1);
  double lo = 0, hi = 0;
  EXPECT_GT(PointLatitudeSpan(lo, hi), 0);
  // The margin of 1e-12 rad only absorbs rounding in the conversion from degrees.
  EXPECT_GE(lo, 10 * kDeg - 1e-12);
  EXPECT_LE(hi, 30 * kDeg + 1e-12);

  // Lower case words are accepted too. The arguments are the two end latitudes and then the
  // longitude of the line.
  r = Cmd("COVGRID", "definition longline -20 20 45");
  ASSERT_EQ(r.status, QO_RMT_OK);
  EXPECT_EQ(GridClass(), "LongitudeLine");
  auto* line = static_cast<const QoTCvLonLine*>(d->gridClassRec);
  EXPECT_DOUBLE_EQ(line->lon, 45 * kDeg);

  r = Cmd("COVGRID",
          std::string("DEFINITION CUSTOM REGION ") + PYX_TEST_DATA_DIR "/coverage/membership.rl");
  ASSERT_EQ(r.status, QO_RMT_OK) << r.err;
  EXPECT_EQ(GridClass(), "CustomRegions");
  ASSERT_NE(d->grid.displayRegions, nullptr);
  // Looks the region up by name and not by position, so the order of the file's regions does not
  // matter. A region may have no name, hence the null check.
  bool notch = false;
  for (int32_t i = 0; i < d->grid.displayRegions->count; ++i) {
    auto* reg = static_cast<QoTCvRegion*>(d->grid.displayRegions->entries[i]);
    notch = notch || (reg->name && std::string(reg->name) == "notch");
  }
  EXPECT_TRUE(notch);

  r = Cmd("COVGRID", "DEFINITION GLOBAL");
  ASSERT_EQ(r.status, QO_RMT_OK);
  EXPECT_EQ(GridClass(), "Global");
  EXPECT_GT(PointLatitudeSpan(lo, hi), 0);
  // 80 degrees and not 90, because the outermost points need not lie on the poles themselves; the
  // 10 to 30 degree band and the line from 20S to 20N reach nowhere near it.
  EXPECT_LT(lo, -80 * kDeg);
  EXPECT_GT(hi, 80 * kDeg);
}

// Each form ends as an angle in radians. 100 km over 6378137 m is about 0.0157 rad. For an area
// the side of the square counts: the root of 250000 square km is 500 km, about 0.0784 rad. LATLON
// 90 is the largest value shown to be accepted, as 91 is refused above.
TEST_F(CvRmt, ResolutionsInTheirUnits) {
  CmdResult r = Cmd("COVGRID", "RESOLUTION DISTANCE 100");  // kilometres on this connection
  ASSERT_EQ(r.status, QO_RMT_OK);
  EXPECT_DOUBLE_EQ(d->grid.latRes, 100000.0 / 6378137.0);
  EXPECT_DOUBLE_EQ(d->grid.lonRes, 100000.0 / 6378137.0);
  r = Cmd("COVGRID", "RESOLUTION LATLON 90");
  ASSERT_EQ(r.status, QO_RMT_OK);
  EXPECT_DOUBLE_EQ(d->grid.latRes, kPi / 2);
  r = Cmd("COVGRID", "RESOLUTION LATLON 3");
  ASSERT_EQ(r.status, QO_RMT_OK);
  EXPECT_DOUBLE_EQ(d->grid.lonRes, 3 * kDeg);
  // the area is in the scenario's area unit: square kilometres by default
  r = Cmd("COVGRID", "RESOLUTION AREA 250000");
  ASSERT_EQ(r.status, QO_RMT_OK);
  EXPECT_NEAR(d->grid.latRes, 500000.0 / 6378137.0, 1e-12);
}

TEST_F(CvRmt, AGridTooLargeForMemoryNamesItsCountAndTheLimit) {
  const int32_t regions = d->grid.regions->count;
  QoTCvRegion* first = static_cast<QoTCvRegion*>(d->grid.regions->entries[0]);
  pyxtest::Posts().clear();
  const CmdResult r = Cmd("COVGRID", "RESOLUTION LATLON 0.01");
  EXPECT_EQ(r.status, QO_RMT_FAIL);
  // the band of +-30 deg spans 2 pi sr: about 2.06e8 points at 0.01 deg
  EXPECT_TRUE(pyxtest::Posted(
      "RESOLUTION LATLON 0.01: a resolution of 0.01 deg makes a grid of about 206"));
  // The limit is asked for and not written out, because it depends on the computer the test runs
  // on.
  EXPECT_TRUE(pyxtest::Posted("more than the " + std::to_string(QoCvMaxGridPoints()) +
                              " this computer can hold"));
  EXPECT_EQ(d->grid.regions->count, regions);
  EXPECT_EQ(d->grid.regions->entries[0], first);  // the very grid that was there
  // the grid itself refuses one that a caller set without asking
  d->grid.latRes = d->grid.lonRes = 1e-6;
  QoErr err = 0;
  // Calls the builder without going through a command. At 1e-6 rad the band would need about
  // 6.3e12 points. The size must be checked before the old regions are released, or the first
  // region could not still be at its old address.
  QoCvBuildGrid(path.c_str(), d, err);
  EXPECT_EQ(err, QO_CV_ERR_GRID_SIZE);
  EXPECT_EQ(d->grid.regions->entries[0], first);
  // the estimate follows the area: a whole Earth at 0.05 deg fits, at 0.01 deg it does not
  QoTCvGridClass* global = QoCvCopyGridClass("Global", err);
  ASSERT_NE(global, nullptr);
  const double deg = M_PI / 180;
  EXPECT_NEAR(QoCvEstimateGridPoints(nullptr, global, nullptr, 0.05 * deg, 0.05 * deg),
              4 * M_PI / std::pow(0.05 * deg, 2), 1);
  // An empty string means that the grid fits. The whole Earth takes about 4.1e6 points at 0.1
  // degrees and about 4.1e8 at 0.01.
  EXPECT_TRUE(QoCvGridSizeRefusal(nullptr, global, nullptr, 0.1 * deg, 0.1 * deg).empty());
  EXPECT_FALSE(QoCvGridSizeRefusal(nullptr, global, nullptr, 0.01 * deg, 0.01 * deg).empty());
  QoCvFreeGridClassCopy(global, err);
}

TEST_F(CvRmt, AnOptionalSeedIsSetAsTheFileSetsIt) {
  QoErr err = 0;
  const std::string facSlot = std::string(kScen) + "/Facility";
  QoUtCreateInst(facSlot.c_str(), "f1", err);
  ASSERT_EQ(err, 0u);
  const QoWord fac = Data(facSlot + "/f1");
  ASSERT_NE(fac, 0);
  // Copies latitudes out as values, since a rebuilt grid may have new point objects and only their
  // positions can be compared.
  auto lats = [&] {
    std::vector<double> out;
    for (QoTCvPoint* p : Points(static_cast<QoTCvRegion*>(d->grid.regions->entries[0])))
      out.push_back(p->latitude);
    return out;
  };
  const std::vector<double> before = lats();
  pyxtest::Posts().clear();
  CmdResult r = Cmd("COVGRID", "POINTDEF Facility Facility/f1");
  // The last post is added to a failure's message to show the reason; back() on an empty list is
  // undefined, hence the check.
  ASSERT_EQ(r.status, QO_RMT_OK) << r.err
                                 << (pyxtest::Posts().empty() ? "" : pyxtest::Posts().back().text);
  EXPECT_STREQ(d->ptDefnClass, "Facility");
  EXPECT_EQ(d->seed, fac);
  EXPECT_EQ(d->seedFlag, 1);
  // the grid built again, the same points
  EXPECT_EQ(lats(), before);
  // Two empty lists would also have compared equal.
  EXPECT_FALSE(before.empty());
  // refused seeds say why and change nothing
  for (const char* args : {"POINTDEF Facility Facility/nobody", "POINTDEF Target Facility/f1"}) {
    pyxtest::Posts().clear();
    r = Cmd("COVGRID", args);
    EXPECT_EQ(r.status, QO_RMT_FAIL) << args;
    // Both refused seeds are spelled with Facility/, so one prefix fits both: the first names no
    // existing object, the second an existing facility under the class Target.
    EXPECT_TRUE(pyxtest::Posted("the seed Facility/")) << args;
    EXPECT_STREQ(d->ptDefnClass, "Facility") << args;
    EXPECT_EQ(d->seed, fac) << args;
  }
  // the seed named as every command names an object, from the scenario's *
  QoUtCreateInst(facSlot.c_str(), "f2", err);
  ASSERT_EQ(err, 0u);
  const QoWord f2 = Data(facSlot + "/f2");
  ASSERT_NE(f2, 0);
  r = Cmd("COVGRID", "POINTDEF Facility */Facility/f2");
  ASSERT_EQ(r.status, QO_RMT_OK) << r.err
                                 << (pyxtest::Posts().empty() ? "" : pyxtest::Posts().back().text);
  // A second facility is used so that success shows as a change of seed; with f1 the check would
  // pass even if the command did nothing.
  EXPECT_EQ(d->seed, f2);
  r = Cmd("COVGRID", "POINTDEF Facility */Facility/nobody");
  EXPECT_EQ(r.status, QO_RMT_FAIL);
  EXPECT_EQ(d->seed, f2);
}

// The seed is optional for Facility but required for Receiver, and the refusal must leave the
// class set by the command before it.
TEST_F(CvRmt, PointDefinitionAndSeed) {
  CmdResult r = Cmd("COVGRID", "POINTDEF Facility");
  ASSERT_EQ(r.status, QO_RMT_OK) << r.err;
  EXPECT_STREQ(d->ptDefnClass, "Facility");
  r = Cmd("COVGRID", "POINTDEF Receiver");  // a class that needs a seed
  EXPECT_EQ(r.status, QO_RMT_FAIL);
  EXPECT_EQ(r.err, QO_CV_RMT_MISSING);
  EXPECT_STREQ(d->ptDefnClass, "Facility");
}

TEST_F(CvRmt, GraphicsWords) {
  QoTCvGfx* g = d->gfx;
  // Clears the switches so that a 1 afterwards can only come from the command. The steps below
  // build on each other's state.
  g->showRegions = g->showPoints = g->show = 0;
  CmdResult r = Cmd("COVGFX", "STATIC POINTS ON 3");
  ASSERT_EQ(r.status, QO_RMT_OK);
  EXPECT_EQ(g->showPoints, 1);
  // Turning the points on also raises the overall show switch; with regions off as well, turning
  // the points off lowers it again further down.
  EXPECT_EQ(g->show, 1);
  EXPECT_EQ(d->color, 3);
  QoErr e = 0;
  const auto red = static_cast<int32_t>(
      ExecFirst(path.c_str(), QO_UPLOCAL, "GetColorIndex", reinterpret_cast<QoWord>("black"), e));
  ASSERT_GE(red, 0);
  // The variable red holds the index of the colour "black". It must differ from the 3 set before,
  // or the next command's effect would be invisible.
  ASSERT_NE(red, 3);
  r = Cmd("COVGFX", "STATIC POINTS ON black");
  ASSERT_EQ(r.status, QO_RMT_OK);
  EXPECT_EQ(d->color, red);
  r = Cmd("COVGFX", "STATIC POINTS ON nocolour");
  EXPECT_EQ(r.status, QO_RMT_FAIL);
  EXPECT_EQ(r.err, QO_CV_RMT_WORD);
  EXPECT_EQ(d->color, red);
  EXPECT_EQ(g->showPoints, 1);  // what was set before the failing word stays
  r = Cmd("COVGFX", "STATIC POINTS OFF");
  EXPECT_EQ(g->show, 0);
  // One command does two things: OFF clears the cell filling, and the word after it picks the
  // marker, CIRCLE being style 3.
  r = Cmd("COVGFX", "STATIC FILLPOINTS OFF CIRCLE");
  ASSERT_EQ(r.status, QO_RMT_OK);
  EXPECT_EQ(g->fillCells, 0);
  EXPECT_EQ(d->markerStyle, 3);
  r = Cmd("COVGFX", "ANIMATION ON 5");
  ASSERT_EQ(r.status, QO_RMT_OK);
  EXPECT_EQ(g->showAnimation, 1);
  EXPECT_EQ(d->satisfactionColor, 5);
  r = Cmd("COVGFX", "PROGRESS OFF");
  EXPECT_EQ(g->showProgress, 0);
  // The code tells a word left out (MISSING) from one that is present but not accepted (WORD). A
  // marker file that cannot be used counts as the latter.
  const struct {
    const char* args;
    QoErr code;
  } refused[] = {{"STATIC", QO_CV_RMT_MISSING},
                 {"STATIC POINTS", QO_CV_RMT_MISSING},
                 {"STATIC LINES ON", QO_CV_RMT_WORD},
                 {"STATIC FILLPOINTS OFF CUSTOM", QO_CV_RMT_MISSING},
                 {"STATIC FILLPOINTS OFF HEXAGON", QO_CV_RMT_WORD},
                 {"STATIC FILLPOINTS OFF CUSTOM /nonexistent.bmp", QO_CV_RMT_WORD},
                 {"STATIC FILLPOINTS OFF CUSTOM /dev/zero", QO_CV_RMT_WORD},  // no regular file
                 {"LEGEND ON", QO_CV_RMT_WORD},
                 {"ANIMATION MAYBE", QO_CV_RMT_WORD}};
  for (const auto& c : refused) {
    r = Cmd("COVGFX", c.args);
    EXPECT_EQ(r.status, QO_RMT_FAIL) << c.args;
    EXPECT_EQ(r.err, c.code) << c.args;
  }
  // None of the refused FILLPOINTS commands may have replaced the circle chosen earlier.
  EXPECT_EQ(d->markerStyle, 3);
}

// The two characters "BM" are enough content for the command to take the file as a marker.
TEST_F(CvRmt, ACustomMarkerFileJoinsTheMarkerListOnce) {
  const std::string bmp = root + "/mark.bmp";
  apptest::WriteFile(bmp, "BM");
  QoErr e = 0;
  auto* list = reinterpret_cast<QoTList*>(ExecFirst(path.c_str(), QO_UP, "MarkerList", 0, e));
  ASSERT_NE(list, nullptr);
  const int32_t before = list->count;
  ASSERT_EQ(Cmd("COVGFX", "STATIC FILLPOINTS OFF CUSTOM " + bmp).status, QO_RMT_OK);
  EXPECT_EQ(list->count, before + 1);
  // A new marker goes to the end of the list, so its index is the count before the command: with n
  // markers in the list it becomes style n.
  EXPECT_EQ(d->markerStyle, before);
  // Moves the style away so that the second command has to set it again. It must find the file
  // already in the list and select that entry.
  d->markerStyle = 0;
  ASSERT_EQ(Cmd("COVGFX", "STATIC FILLPOINTS OFF CUSTOM " + bmp).status, QO_RMT_OK);
  EXPECT_EQ(list->count, before + 1);
  EXPECT_EQ(d->markerStyle, before);
}

// The mode column is the mode after the command, and a refused row expects the one left by the row
// before: "maybe" keeps the 1 set by "True". The order of the rows therefore matters.
TEST_F(CvRmt, AutomaticRecomputation) {
  const struct {
    const char* command;
    const char* args;
    int32_t status, mode;
  } cases[] = {{"AUTORECOMPUTE", "yes", QO_RMT_OK, 1},  {"AUTORECOMPUTE", "No", QO_RMT_OK, 0},
               {"AUTORECOMPUTE", "True", QO_RMT_OK, 1}, {"AUTORECOMPUTE", "maybe", QO_RMT_FAIL, 1},
               {"AUTORECOMPUTE", "", QO_RMT_FAIL, 1},   {"AUTORECOMPUTEOFF", "", QO_RMT_OK, 0},
               {"AutoRecomputeOn", "", QO_RMT_OK, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(Cmd(c.command, c.args).status, c.status) << c.command << " " << c.args;
    EXPECT_EQ(d->updateMode, c.mode) << c.command << " " << c.args;
  }
}

TEST_F(CvRmt, AssetsComputationAndClearing) {
  CmdResult r = Cmd("ASSIGNASSET", "*/Satellite/Sat1");
  ASSERT_EQ(r.status, QO_RMT_OK) << r.err;
  ASSERT_EQ(d->assets->count, 1);
  auto* a = static_cast<QoTCvAsset*>(d->assets->entries[0]);
  EXPECT_EQ(a->object, Data(kSat1));
  r = Cmd("ASSIGNASSET", "*/Satellite/NoSuch");
  EXPECT_EQ(r.status, QO_RMT_FAIL);
  EXPECT_EQ(r.err, QO_CV_ERR_ASSET);
  r = Cmd("ASSIGNASSET");
  EXPECT_EQ(r.err, QO_CV_RMT_MISSING);
  EXPECT_EQ(d->assets->count, 1);

  r = Cmd("COMPUTEACCESSES");
  ASSERT_EQ(r.status, QO_RMT_OK) << r.err;
  // The computed level equal to the number of levels means that the grid has been computed to its
  // end.
  EXPECT_EQ(d->grid.computedLevel, d->grid.levelCount);
  double seen = 0;
  QoErr e = 0;
  QoCvWalkPointsAt(0, 0, d->grid.regions, d->grid.computedLevel, QoCvCountPoint, &seen, e);
  EXPECT_GT(seen, 0);

  r = Cmd("DEACTIVATEASSET", "/Scenario/Default/Satellite/Sat1");
  ASSERT_EQ(r.status, QO_RMT_OK) << r.err;
  // Deactivating clears a flag on the asset and leaves it in the list, so the pointer taken after
  // the assignment still serves here.
  EXPECT_FALSE(a->status & QO_CV_ASSET_ACTIVE);
  r = Cmd("ACTIVATEASSET", "*/Satellite/Sat1");
  ASSERT_EQ(r.status, QO_RMT_OK);

  r = Cmd("CLEARACCESSES");
  ASSERT_EQ(r.status, QO_RMT_OK);
  seen = 0;
  // Walks the same level as the count above, given as levelCount so that the result does not hang
  // on what clearing does to computedLevel.
  QoCvWalkPointsAt(0, 0, d->grid.regions, d->grid.levelCount, QoCvCountPoint, &seen, e);
  EXPECT_EQ(seen, 0);

  r = Cmd("DEASSIGNASSET", "*/Satellite/Sat1");
  ASSERT_EQ(r.status, QO_RMT_OK);
  // The list may be gone altogether once its last asset is removed; null counts as empty.
  EXPECT_EQ(d->assets ? d->assets->count : 0, 0);
}

// On a grid of step functions in automatic update, an asset assigned and the interval grown
// compute the grid in full: the same progress (title, messages, percents) as the computation
// asked of the cleared grid, and the same stores to the byte. A computation refused there (too
// large for the computer) is the reply's reason, the asset assigned.
TEST_F(CvRmt, AStepFunctionGridComputedAgainShowsAComputationsProgress) {
  ASSERT_EQ(Cmd("ASSIGNASSET", "*/Satellite/Sat1").status, QO_RMT_OK);
  ASSERT_EQ(Cmd("AUTORECOMPUTE", "ON").status, QO_RMT_OK);
  ASSERT_EQ(Cmd("COMPUTEACCESSES").status, QO_RMT_OK);
  // Precondition of the test: the comparisons below are meant for a grid that keeps step functions
  // only.
  ASSERT_EQ(d->stepsOnly, 1);
  ASSERT_GT(d->grid.computedLevel, 0);
  // Copies every point's store into a string by address and size, so zero bytes inside are kept,
  // and a point without a store gives an empty string. Copies are needed because the next
  // computation replaces the stores.
  const auto stores = [&] {
    std::vector<std::string> out;
    for (int32_t i = 0; i < d->grid.regions->count; ++i)
      for (QoTCvPoint* p : Points(static_cast<QoTCvRegion*>(d->grid.regions->entries[i])))
        out.emplace_back(p->store ? reinterpret_cast<const char*>(p->store) : "",
                         p->store ? p->storeSize : 0);
    return out;
  };
  const auto progress = [] {
    std::vector<std::string> out = pcttest::Rec().titles;
    for (const pcttest::Update& u : pcttest::Rec().updates)
      out.push_back(std::to_string(u.percent) + " " + u.message);
    return out;
  };
  // Compares what the last command left with a computation from a cleared grid. Progress and
  // stores are copied first, since clearing and recomputing overwrite both. The recorder is
  // installed after CLEARACCESSES, so that only the computation is recorded, and more than two
  // updates are required so that two nearly empty records cannot pass as equal.
  const auto fresh = [&](const std::string& what) {
    const std::vector<std::string> gotProgress = progress(), gotStores = stores();
    EXPECT_EQ(d->state, static_cast<uint32_t>(QO_CV_UP_TO_DATE)) << what;
    EXPECT_EQ(d->stepsOnly, 1) << what;
    ASSERT_EQ(Cmd("CLEARACCESSES").status, QO_RMT_OK);
    pcttest::Install();
    ASSERT_EQ(Cmd("COMPUTEACCESSES").status, QO_RMT_OK);
    EXPECT_GT(pcttest::Rec().updates.size(), 2u) << what;
    EXPECT_EQ(gotProgress, progress()) << what;
    EXPECT_EQ(gotStores, stores()) << what;
  };
  pcttest::Install();
  CmdResult r = Cmd("ASSIGNASSET", "*/Satellite/Cbers2");
  ASSERT_EQ(r.status, QO_RMT_OK) << r.err;
  fresh("assigned");
  QoErr err = 0;
  // Same start and one hour more: the two-hour interval becomes three hours.
  QoTCvTimePeriod longer{d->interval->start, d->interval->stop + 3600, nullptr, nullptr};
  pcttest::Install();
  EXPECT_EQ(QoCvSetCoverageInterval(path.c_str(), d, &longer, err), 1);
  ASSERT_EQ(err, 0u);
  fresh("grown");
  // refused for the computer's memory: the reply says the computation failed and why
  pyxtest::CapturePosts(false);
  pyxtest::Posts().clear();
  // Makes the computation believe in 1e6 bytes of memory, the 1 MB that the refusal quotes below.
  QoCvSetMachineMemoryForTest(1e6);
  r = Cmd("ASSIGNASSET", "*/Satellite/Sat1");  // assigned already: nothing to compute
  EXPECT_EQ(r.status, QO_RMT_OK) << r.err;
  // The command fails because of the computation it sets off, yet the asset is removed: the count
  // of 1 shows that the change to the list is not undone.
  ASSERT_EQ(Cmd("DEASSIGNASSET", "*/Satellite/Cbers2").status, QO_RMT_FAIL);
  EXPECT_TRUE(pyxtest::Posted("DEASSIGNASSET */Satellite/Cbers2: the coverage computation failed"));
  EXPECT_EQ(d->assets->count, 1);
  r = Cmd("ASSIGNASSET", "*/Satellite/Cbers2");
  // The setting is put back as soon as the last command that needs it has answered, ahead of the
  // checks.
  QoCvSetMachineMemoryForTest(0);
  EXPECT_EQ(r.status, QO_RMT_FAIL);
  EXPECT_EQ(r.err, static_cast<QoErr>(QO_CV_ERR_GRID_SIZE));
  EXPECT_TRUE(pyxtest::Posted("ASSIGNASSET */Satellite/Cbers2: the coverage computation failed"));
  EXPECT_TRUE(pyxtest::Posted("more than the 1 MB of this computer"));
  EXPECT_EQ(d->assets->count, 2);
}

TEST_F(CvRmt, GridInspectorRepliesAndFailures) {
  CmdResult r = Cmd("GRIDINSPECTOR", "REGION Nowhere");
  EXPECT_EQ(r.status, QO_RMT_FAIL);
  EXPECT_EQ(r.err, QO_CV_RMT_WORD);
  EXPECT_EQ(r.reply, "Could not find the Region: Nowhere");
  r = Cmd("GRIDINSPECTOR", "POINT 10");
  EXPECT_EQ(r.status, QO_RMT_FAIL);
  EXPECT_EQ(r.err, QO_CV_RMT_MISSING);
  EXPECT_EQ(r.reply, "Must enter Lat and Lon of the Point.");
  // A missing keyword, a keyword without arguments and an unknown keyword all get the same general
  // reply, unlike the POINT with one coordinate above.
  for (const char* args : {"", "POINT", "CIRCLE 1 2"}) {
    r = Cmd("GRIDINSPECTOR", args);
    EXPECT_EQ(r.status, QO_RMT_FAIL) << args;
    EXPECT_EQ(r.reply, "Error processing GridInspector command.") << args;
  }
  r = Cmd("GRIDINSPECTOR", "POINT 60 10");  // north of the band
  EXPECT_EQ(r.reply, "Could not find Closest Point.");
  EXPECT_EQ(d->selectedPoint, nullptr);

  r = Cmd("GRIDINSPECTOR", "point 10 -90");
  ASSERT_EQ(r.status, QO_RMT_OK);
  ASSERT_NE(d->selectedPoint, nullptr);
  // The grid's longitudes run from 0 to 360, so -90 is met by a point near 270. With points about
  // 6 degrees apart the nearest is about 3 degrees off at most in each direction, and 4 leaves
  // some room.
  EXPECT_NEAR(d->selectedPoint->longitude, 270 * kDeg, 4 * kDeg);
  EXPECT_NEAR(d->selectedPoint->latitude, 10 * kDeg, 4 * kDeg);
  // rfind with position 0 tests for a prefix: it gives 0 only if the reply starts with these
  // words.
  EXPECT_EQ(r.reply.rfind("Point Location (Lat/Lon):", 0), 0u) << r.reply;

  ASSERT_EQ(Cmd("COVGRID", std::string("DEFINITION CUSTOM REGION ") + PYX_TEST_DATA_DIR
                               "/coverage/membership.rl")
                .status,
            QO_RMT_OK);
  r = Cmd("GRIDINSPECTOR", "REGION notch");
  ASSERT_EQ(r.status, QO_RMT_OK);
  EXPECT_EQ(r.reply.rfind("Region ID: notch", 0), 0u) << r.reply;
  ASSERT_NE(d->selectedRegion, nullptr);
  EXPECT_STREQ(d->selectedRegion->name, "notch");
  EXPECT_EQ(Cmd("GRIDINSPECTOR", "REGION NOTCH").status, QO_RMT_FAIL);  // names compare exactly
}

TEST_F(CvRmt, AnUnknownWordFailsAndRenameChecksTheName) {
  // left for the connection to report as no command of the class, and for the extensions
  CmdResult r = Cmd("FLY", "away");
  EXPECT_EQ(r.status, QO_RMT_FAIL);
  // An unknown command sets no reply, which tells it from a known command that was refused.
  EXPECT_FALSE(r.set);
  // A slash separates the parts of an object path, so it cannot be part of a name. The definition
  // must still be found under its old path.
  r = Cmd("RENAME", "bad/name");
  EXPECT_EQ(r.status, QO_RMT_FAIL);
  EXPECT_TRUE(Exists(path));
  r = Cmd("RENAME", "renamed");
  EXPECT_EQ(r.status, QO_RMT_OK);
  EXPECT_TRUE(Exists(kCovSlot + "/renamed"));
}

}  // namespace

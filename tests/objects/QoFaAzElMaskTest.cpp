// Azimuth-elevation masks of places: mask files (full, simple, damaged), terrain masks,
// their files, the updates that keep them in line, and the coverage answers.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "PlacesTestTree.h"
#include "core/QoUtFile.h"

namespace {

using platest::kDeg;
using platest::kFacSlot;

std::string Fixture(const char* name) { return std::string(PYX_TEST_DATA_DIR) + "/places/" + name; }

// A ridge 0.1 degrees east of the site, 2000 m high, on flat ground at 0 m.
QoTDbDtedGrid* RidgeReader(const char*, const double*, QoErr& err) {
  // The path and the bounds are ignored, so each call builds the same grid, centred on latitude 0
  // and longitude 0, with its origin at the south-west corner.
  err = 0;
  // One post more than the 300 steps, so that both edges are on the grid.
  const int n = 301;  // 3 degrees at 0.01
  QoTDbDtedGrid* g = QoDbDtedGridCreate(n, n, err);
  g->originLat = -1.5 * kDeg, g->originLon = -1.5 * kDeg;
  g->dLat = g->dLon = 0.01 * kDeg;
  // Rows step in latitude and columns in longitude. Column 160 lies at -1.5 + 160 * 0.01 = 0.1
  // degrees east in every row, so the ridge is a wall running north to south across the whole
  // grid.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) g->posts[i * n + j] = (j == 160) ? 2000 : 0;
  return g;
}
// Gives the lower corner, then the upper corner, and the post spacing, all in radians. They must
// agree with the grid that RidgeReader builds, because the two functions together describe one
// terrain source.
void RidgeHeader(const char*, double* b, double* res, QoErr& err) {
  err = 0;
  b[0] = -1.5 * kDeg, b[1] = -1.5 * kDeg, b[2] = 1.5 * kDeg, b[3] = 1.5 * kDeg;
  *res = 0.01 * kDeg;
}

// Terrain is not set up for every test: those that compute a mask call Terrain() before the first
// update, the others work from mask files alone.
class MaskTest : public platest::PlacesTree {
 protected:
  // Registers the formats first and then puts the ridge functions in place for the DEM format. The
  // text in ridge.dem is never parsed, since neither function looks at the path it is given. An
  // ASSERT that fails here returns from this helper, not from the calling test.
  void Terrain() {
    QoErr err;
    QoDbDtedRegisterFormats(err);
    QoDbDtedSetReaders(QO_DTED_DEM, RidgeHeader, RidgeReader, err);
    QoDbDtedAddSource(Earth(), QO_DTED_DEM, tmp_.write("ridge.dem", "posts").c_str(), err);
    ASSERT_EQ(err, 0u);
  }
  // Messages are sent to this path, so a test that uses it must make its facility under the name
  // "gs".
  const std::string f_ = Path(kFacSlot, "gs");
};

TEST_F(MaskTest, AFullMaskFileGainsItsClosingPoint) {
  QoTFacility* fa = Make(kFacSlot, "gs", 1, 2, 3);
  QoErr err;
  QoFaLoadAzElMaskFile(fa, Fixture("full4.aem").c_str(), err);
  ASSERT_EQ(err, 0u);
  const QoTAzElMask* m = fa->mask;
  ASSERT_NE(m, nullptr);
  // The file holds points at 0, 90, 180 and 270 degrees. The fifth repeats the first a full turn
  // later, so that a look at 315 degrees also lies between two neighbours.
  ASSERT_EQ(m->count, 5);
  EXPECT_NEAR(m->points[4].azimuth, 2 * M_PI, 1e-12);
  EXPECT_EQ(m->points[4].elevation, m->points[0].elevation);
  ASSERT_EQ(m->points[4].count, 2);
  EXPECT_EQ(m->points[4].ranges[1], 5000.0);
  // The closing point has a profile array of its own. If it shared the first point's, two points
  // would hold one block and freeing both would release it twice.
  EXPECT_NE(m->points[4].ranges, m->points[0].ranges);
  // The file is in degrees and the record in radians.
  EXPECT_NEAR(m->points[1].elevation, 5 * kDeg, 1e-12);
  EXPECT_NEAR(m->points[3].elevations[0], 0.5 * kDeg, 1e-12);
  EXPECT_EQ(m->maxRange, 15000.0);
  // The place was made at 1, 2, 3, so these values can only have come from the file's header: a
  // full mask keeps the site it was computed for.
  EXPECT_NEAR(m->siteLat, 10 * kDeg, 1e-12);
  EXPECT_EQ(m->siteAlt, 100.0);
  EXPECT_STREQ(fa->maskFile, Fixture("full4.aem").c_str());
}

TEST_F(MaskTest, ASimpleMaskTakesThePlacesPositionAndTheDefaultRange) {
  QoTFacility* fa = Make(kFacSlot, "gs", 1, 2, 3);
  QoErr err;
  QoFaLoadAzElMaskFile(fa, Fixture("simple.aem").c_str(), err);
  const QoTAzElMask* m = fa->mask;
  ASSERT_NE(m, nullptr);
  // Three points in the file and three in the record: a simple mask gets no closing point, so the
  // evaluation itself has to wrap from the last point to the first.
  EXPECT_EQ(m->count, 3);
  EXPECT_EQ(m->points[2].count, 0);
  EXPECT_EQ(m->maxRange, 200000.0);
  // Compared exactly, because the place's own latitude is taken over without a conversion.
  EXPECT_EQ(m->siteLat, fa->latitude);
  EXPECT_EQ(m->siteAlt, 3.0);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(m->sitePos[k], fa->fixedPos[k], 1e-6);
}

// Counts and profile lengths come from outside: a file cannot make the reader allocate for
// numbers it does not hold, or read past what it has.
TEST_F(MaskTest, DamagedCountsAreRefused) {
  QoTFacility* fa = Make(kFacSlot, "gs");
  for (const char* name : {"huge-count.aem", "short-profile.aem", "truncated.aem"}) {
    // Cleared for each file, so that a message about an earlier one cannot satisfy the check
    // below.
    pyxtest::Posts().clear();
    QoErr err;
    QoFaLoadAzElMaskFile(fa, Fixture(name).c_str(), err);
    EXPECT_NE(err, 0u) << name;
    EXPECT_EQ(fa->mask, nullptr) << name;
    EXPECT_TRUE(pyxtest::Posted(Fixture(name))) << name;
  }
}

TEST_F(MaskTest, AMissingFileIsPostedTwiceAndClearsTheMask) {
  QoTFacility* fa = Make(kFacSlot, "gs");
  QoErr err;
  // A good mask is loaded first; without it the null check after the failure would pass even if
  // the old mask were left alone.
  QoFaLoadAzElMaskFile(fa, Fixture("full4.aem").c_str(), err);
  ASSERT_NE(fa->mask, nullptr);
  pyxtest::Posts().clear();
  const std::string missing = tmp_ / "none.aem";
  QoFaLoadAzElMaskFile(fa, missing.c_str(), err);
  EXPECT_EQ(err, QO_FA_ERR_FILE);
  EXPECT_EQ(fa->mask, nullptr);
  // The order matters here: first the name of the failing operation, then the path that could not
  // be opened.
  ASSERT_EQ(pyxtest::Posts().size(), 2u);
  EXPECT_EQ(pyxtest::Posts()[0].text, "QoFaLoad");
  EXPECT_EQ(pyxtest::Posts()[1].text, missing);
  // a folder is no mask file either
  QoFaLoadAzElMaskFile(fa, tmp_.path().c_str(), err);
  EXPECT_EQ(err, QO_FA_ERR_FILE);
}

// A mask file that cannot be read again at a move keeps the mask the place had; a place
// whose mask never read blocks the sky instead of opening it.
TEST_F(MaskTest, AFailedReReadKeepsTheMaskAndAMissingMaskPassesNothing) {
  QoTFacility* fa = Make(kFacSlot, "gs", 10, 20, 100);
  const std::string copy = tmp_ / "site.aem";
  // A copy is used because the test deletes the file later, and the fixture has to survive for the
  // other tests.
  std::filesystem::copy_file(Fixture("full4.aem"), copy);
  QoErr err;
  // Mode and file name are set by hand, so the mask is first read by the update and not by a
  // direct load.
  fa->maskMode = QO_FA_MASK_FILE;
  std::strcpy(fa->maskFile, copy.c_str());
  QoFaUpdateAzElMask(fa, err);
  ASSERT_EQ(err, 0u);
  ASSERT_NE(fa->mask, nullptr);
  std::filesystem::remove(copy);
  pyxtest::Posts().clear();
  // Latitude and longitude in radians, altitude in metres. One degree north of the old site is a
  // real move, which makes the facility read its mask file again.
  double lla[3] = {11 * kDeg, 20 * kDeg, 100};
  Send(f_, "SetPos", reinterpret_cast<QoWord>(lla), err);
  EXPECT_TRUE(pyxtest::Posted("ERROR: Unable to load AzElMask file!"));
  ASSERT_NE(fa->mask, nullptr);
  // Five points are the four of the file and the closing one, so the mask is still the one read
  // before the file was removed.
  EXPECT_EQ(fa->mask->count, 5);

  // Without any mask: the constraint fails everywhere.
  QoFaFreeMask(fa);
  // With the file gone and no mask to fall back on, the update leaves the mask null but keeps the
  // mode. That pair is what tells a mask that failed to read from a place that asks for none.
  QoFaUpdateAzElMask(fa, err);
  EXPECT_EQ(fa->mask, nullptr);
  EXPECT_EQ(fa->maskMode, QO_FA_MASK_FILE);
  // Prepared only now, so that the evaluation starts from the state without a mask.
  void* prep = QoFaConstraintPrepare(reinterpret_cast<QoWord>(fa), 0, err);
  QoTIvObjState own{}, other{};
  own.cache.relPosition[0] = -1000;  // north-ish and up: an open sky would pass
  own.cache.relPosition[2] = 1e6;
  // The range has to match the relative position set above, since nothing here derives one from
  // the other.
  own.cache.range = std::sqrt(1e6 + 1e12);
  QoTIvEvalArgs a{&own, &other, reinterpret_cast<QoWord>(fa), 0, nullptr, prep, 0, 0, 1};
  // A negative value means that the constraint is broken.
  EXPECT_LT(QoFaAzElMaskValue(0, &a), 0.0);
  QoFaConstraintCleanup(prep, err);
}

TEST_F(MaskTest, ATerrainMaskSeesTheRidgeAndIsRebuiltOnlyWhenTheSiteMoves) {
  Terrain();
  QoTFacility* fa = Make(kFacSlot, "gs");
  fa->maskMode = QO_FA_MASK_TERRAIN;
  QoErr err;
  QoFaUpdateAzElMask(fa, err);
  ASSERT_EQ(err, 0u);
  const QoTAzElMask* m = fa->mask;
  ASSERT_NE(m, nullptr);
  // One point for each whole degree from 0 to 360, so an index below is also the azimuth in
  // degrees: 90 is east and 270 is west.
  ASSERT_EQ(m->count, 361);
  EXPECT_NEAR(m->points[360].azimuth, 2 * M_PI, 1e-9);
  // A mask computed from terrain exists only in memory until a save writes it, and this flag
  // records that.
  EXPECT_EQ(fa->maskNeedsWriting, 1);
  // Due east the ridge top, 0.1 degrees away, rises about atan(2000 / 11 km) less the curvature.
  const double ridgeEl = m->points[90].elevation;
  // 0.1 degrees is about 11132 m, so the angle is atan(2000 / 11132), roughly 0.178 rad or 10.2
  // degrees. The tolerance of 0.02 rad leaves room for the curvature, which lowers the top by only
  // about 10 m at that distance.
  EXPECT_NEAR(ridgeEl, std::atan2(2000.0, 0.1 * kDeg * 6378137.0), 0.02);
  EXPECT_GT(m->points[90].count, 1);
  // Due west and north the land is flat: only the first point, at elevation 0.
  EXPECT_EQ(m->points[270].count, 1);
  EXPECT_EQ(m->points[270].elevation, 0.0);
  EXPECT_EQ(m->points[0].elevation, 0.0);

  // The address is compared, not the contents: a mask rebuilt for the same site would hold equal
  // values and could not be told apart by them.
  const QoTAzElMask* before = fa->mask;
  double same[3] = {0, 0, 0};
  Send(f_, "SetPos", reinterpret_cast<QoWord>(same), err);
  EXPECT_EQ(fa->mask, before);
  // About 5.6 km north, still well inside the 3 degree grid, so terrain is available all round the
  // new site.
  double moved[3] = {0.05 * kDeg, 0, 0};
  Send(f_, "SetPos", reinterpret_cast<QoWord>(moved), err);
  ASSERT_NE(fa->mask, nullptr);
  EXPECT_EQ(fa->mask->siteLat, 0.05 * kDeg);
}

TEST_F(MaskTest, TheCoarseMaskHasSeventyThreePoints) {
  Terrain();
  QoTFacility* fa = Make(kFacSlot, "gs");
  fa->maskMode = QO_FA_MASK_TERRAIN;
  fa->coarseMask = 1;
  QoErr err;
  QoFaUpdateAzElMask(fa, err);
  ASSERT_NE(fa->mask, nullptr);
  // Steps of 5 degrees give 360 / 5 = 72 points, and the closing one makes 73.
  EXPECT_EQ(fa->mask->count, 73);
}

TEST_F(MaskTest, ATerrainMaskIsWrittenBesideTheObjectFileAndReadsBack) {
  Terrain();
  QoTFacility* fa = Make(kFacSlot, "gs");
  fa->maskMode = QO_FA_MASK_TERRAIN;
  QoErr err;
  QoFaUpdateAzElMask(fa, err);
  // Only the name is needed. The mask goes into the same folder with the extension changed, so
  // gs.f leads to gs.aem.
  const std::string objectFile = tmp_ / "gs.f";
  QoFaSaveAzElMaskFile(fa, objectFile.c_str(), err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(fa->maskNeedsWriting, 0);
  EXPECT_STREQ(fa->maskFile, (tmp_ / "gs.aem").c_str());
  const std::string text = pyxtest::TempFolder::read(tmp_ / "gs.aem");
  // The file counts 360 points although the record has 361: the closing point is left out when
  // writing and added again when reading. Searching backwards from position 0 can match only at
  // the start, so this tests how the text begins.
  EXPECT_EQ(text.rfind("FullMask\n\nNumPoints\t360\n", 0), 0u) << text.substr(0, 40);
  EXPECT_NE(text.find("Begin AzElMaskData\n\n  0.000\t"), std::string::npos);

  QoTFacility* other = Make(kFacSlot, "copy");
  QoFaLoadAzElMaskFile(other, fa->maskFile, err);
  ASSERT_NE(other->mask, nullptr);
  EXPECT_EQ(other->mask->count, 361);
  // The angles go through decimal text, so they come back rounded and not bit for bit.
  EXPECT_NEAR(other->mask->points[90].elevation, fa->mask->points[90].elevation, 1e-3 * kDeg);

  // Saved again under another folder: a new file even though the mask is the same.
  std::filesystem::create_directory(tmp_ / "other");
  // The flag was cleared by the first save, so it cannot be what causes this write; the different
  // target path is.
  QoFaSaveAzElMaskFile(fa, (tmp_ / "other/gs.f").c_str(), err);
  EXPECT_TRUE(std::filesystem::exists(tmp_ / "other/gs.aem"));
}

// A mask that could not be written stays to be written, and the object file names no file:
// loading it builds the mask from terrain again.
TEST_F(MaskTest, AFailedMaskWriteIsKeptForTheNextSave) {
  Terrain();
  QoTFacility* fa = Make(kFacSlot, "gs");
  fa->maskMode = QO_FA_MASK_TERRAIN;
  QoErr err;
  QoFaUpdateAzElMask(fa, err);
  // a folder where the mask file should go: no file can be renamed over it
  std::filesystem::create_directories(tmp_ / "w/gs.aem");
  // Kept in a variable because the request below stores only the pointer, and the same request is
  // sent again at the end of the test.
  const std::string dir = tmp_ / "w";
  QoTDbSaveRequest req{f_.c_str(), dir.c_str(), 0, 0, 0, 0};
  Send(f_, "SAVE", reinterpret_cast<QoWord>(&req), err);
  // The save reports the failed mask file, yet the object file itself is written, as the next
  // checks read it.
  EXPECT_EQ(err, QO_FA_ERR_FILE);
  EXPECT_EQ(fa->maskNeedsWriting, 1);
  EXPECT_TRUE(pyxtest::Posted(tmp_ / "w/gs.aem"));
  const std::string text = pyxtest::TempFolder::read(tmp_ / "w/gs.f");
  // The mode word is there, but without a colon after it.
  EXPECT_EQ(text.find("TerrainData:"), std::string::npos) << text;
  EXPECT_NE(text.find("AzElFileMode           TerrainData"), std::string::npos) << text;

  QoTFacility* back = Make(kFacSlot, "again");
  // The saved text is copied under the second facility's name, which the load request uses.
  std::filesystem::copy_file(tmp_ / "w/gs.f", tmp_ / "w/again.f");
  const std::string again = Path(kFacSlot, "again");
  QoTLoadRequest load{again.c_str(), dir.c_str(), 0, 0};
  Send(again, "LOAD", reinterpret_cast<QoWord>(&load), err);
  EXPECT_EQ(back->maskMode, QO_FA_MASK_TERRAIN);
  ASSERT_NE(back->mask, nullptr);
  // A full terrain mask on a facility that had none: the load computed it, since the object file
  // gave it no mask file to read.
  EXPECT_EQ(back->mask->count, 361);

  // Once the way is clear the next save writes it.
  std::filesystem::remove_all(tmp_ / "w/gs.aem");
  Send(f_, "SAVE", reinterpret_cast<QoWord>(&req), err);
  EXPECT_EQ(err, 0u);
  // The flag left standing by the failed attempt is what made this second save try again.
  EXPECT_EQ(fa->maskNeedsWriting, 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(tmp_ / "w/gs.aem"));
}

TEST_F(MaskTest, TheFacilityDatabaseMaskComesFromTheHomeFolder) {
  QoTFacility* fa = Make(kFacSlot, "gs");
  // The test's temporary folder serves as the home folder, and the mask file has to carry the
  // facility's own name.
  std::filesystem::create_directories(tmp_ / "PyxData/Databases/Facility/AzEl");
  std::filesystem::copy_file(Fixture("simple.aem"),
                             tmp_ / "PyxData/Databases/Facility/AzEl/gs.aem");
  QoErr err;
  Send(f_, "LoadDbAzElMask", 0, err);
  EXPECT_EQ(err, 0u);
  // The message sets the mode as well as the mask; the test never touches it.
  EXPECT_EQ(fa->maskMode, QO_FA_MASK_FILE);
  ASSERT_NE(fa->mask, nullptr);
  EXPECT_EQ(fa->mask->count, 3);

  // A damaged database mask drops the mask and the mode.
  tmp_.write("PyxData/Databases/Facility/AzEl/gs.aem", "NumPoints 0\n");
  Send(f_, "LoadDbAzElMask", 0, err);
  EXPECT_NE(err, 0u);
  EXPECT_EQ(fa->mask, nullptr);
  EXPECT_EQ(fa->maskMode, QO_FA_MASK_NONE);

  // None at all: 3001, the mode stays.
  std::filesystem::remove(tmp_ / "PyxData/Databases/Facility/AzEl/gs.aem");
  Send(f_, "LoadDbAzElMask", 0, err);
  EXPECT_EQ(err, QO_FA_ERR_FILE);
  // The damaged file left the mode at QO_FA_MASK_NONE, so this call has set it to QO_FA_MASK_FILE
  // although it found nothing to read. An absent file and a damaged one therefore end in different
  // modes.
  EXPECT_EQ(fa->maskMode, QO_FA_MASK_FILE);
}

TEST_F(MaskTest, CoverageWithoutConstraintsDropsTheMaskAndAsksNoMinimum) {
  QoTFacility* fa = Make(kFacSlot, "gs");
  QoErr err;
  QoFaLoadAzElMaskFile(fa, Fixture("simple.aem").c_str(), err);
  fa->maskMode = QO_FA_MASK_FILE;
  // The argument 0 means that no constraints are given.
  Send(f_, "CoverageInit", 0, err);
  EXPECT_EQ(fa->mask, nullptr);
  EXPECT_EQ(fa->maskMode, QO_FA_MASK_NONE);
  auto* minEl = reinterpret_cast<double*>(Send(f_, "CoverageMinEl", 0, err));
  ASSERT_NE(minEl, nullptr);
  EXPECT_EQ(*minEl, 0.0);
  // The answer is a block allocated for the caller, who has to free it.
  QoMMemFree(minEl, err);
}

TEST_F(MaskTest, TheMaskMessageAnswersTheRecordsMask) {
  QoTFacility* fa = Make(kFacSlot, "gs");
  QoErr err;
  EXPECT_EQ(Send(f_, "AzElMask", 0, err), 0);
  QoFaLoadAzElMaskFile(fa, Fixture("simple.aem").c_str(), err);
  // The answer is the record's own pointer and not a copy, so the caller must not free it and must
  // ask again after the mask is replaced.
  EXPECT_EQ(Send(f_, "AzElMask", 0, err), reinterpret_cast<QoWord>(fa->mask));
}

}  // namespace

namespace {

// A mask file of the given point lines under the header of full4.aem.
std::string FullMaskFile(const std::string& points) {
  return "FullMask\nNumPoints\t4\nMaxRange\t15000.00\nLatitude\t10.0\nLongitude\t20."
         "0\nAltitude\t100.0\n"
         "Begin AzElMaskData\n" +
         points;
}

// Each point is a line with azimuth, elevation and profile length, followed by that many lines of
// elevation and range. The profile climbs with range and ends at the point's own elevation.
const char* const kFullPoints[] = {
    "  0.000 2.000 2\n 1.000 1000.00\n 2.000 5000.00\n", " 90.000 5.000 1\n 5.000 2000.00\n",
    "180.000 1.000 1\n 1.000 800.00\n", "270.000 3.000 2\n 0.500 300.00\n 3.000 9000.00\n"};

}  // namespace

// The points are used in increasing azimuth: the same points in any order (and an azimuth
// given a turn back) are the same mask and judge every look alike.
TEST_F(MaskTest, TheSamePointsInAnyOrderAreTheSameMask) {
  QoTFacility* fa = Make(kFacSlot, "gs", 10, 20, 100);
  QoErr err;
  QoFaLoadAzElMaskFile(fa, Fixture("full4.aem").c_str(), err);
  ASSERT_NE(fa->mask, nullptr);
  // Evaluates one facility's mask over a fixed set of 48 azimuths and 4 ranges, and returns the
  // 192 values in a fixed order, so that two masks can be compared as whole vectors.
  auto judge = [&](QoTFacility* f) {
    std::vector<double> out;
    void* prep = QoFaConstraintPrepare(reinterpret_cast<QoWord>(f), 0, err);
    for (double azDeg = 0; azDeg < 360; azDeg += 7.5)
      for (double range : {500.0, 1500.0, 4000.0, 20000.0}) {
        // The elevation of 2.2 degrees lies between the lowest and the highest mask point, so the
        // answers include both clear and blocked looks.
        const double az = azDeg * kDeg, el = 2.2 * kDeg;
        QoTIvObjState own{}, other{};
        // north, east and down along the rows of the site's frame
        const double ned[3] = {range * std::cos(el) * std::cos(az),
                               range * std::cos(el) * std::sin(az), -range * std::sin(el)};
        // The rows of the matrix are the north, east and down axes in the fixed frame. Summing the
        // rows weighted by the components turns the local vector into the fixed one, which is the
        // transpose of the usual product.
        const double* M = f->localFrame;
        for (int k = 0; k < 3; ++k)
          own.cache.relPosition[k] = ned[0] * M[k] + ned[1] * M[3 + k] + ned[2] * M[6 + k];
        own.cache.range = range;
        QoTIvEvalArgs a{&own, &other, reinterpret_cast<QoWord>(f), 0, nullptr, prep, 0, 0, 1};
        out.push_back(QoFaAzElMaskValue(0, &a));
      }
    QoFaConstraintCleanup(prep, err);
    return out;
  };
  const std::vector<double> want = judge(fa);
  QoTFacility* other = Make(kFacSlot, "shuffled", 10, 20, 100);
  // The azimuth takes up the first seven characters, so 270.000 can be swapped for -90.000 without
  // shifting the rest of the line. Adding a turn to -90 gives 270 again.
  const std::string turned = std::string(kFullPoints[3]).replace(0, 7, "-90.000");
  for (const std::string& points :
       {std::string(kFullPoints[2]) + kFullPoints[0] + kFullPoints[3] + kFullPoints[1],
        std::string(kFullPoints[3]) + kFullPoints[2] + kFullPoints[1] + kFullPoints[0],
        turned + kFullPoints[1] + kFullPoints[0] + kFullPoints[2]}) {
    SCOPED_TRACE(points);
    QoFaLoadAzElMaskFile(other, tmp_.write("shuffled.aem", FullMaskFile(points)).c_str(), err);
    ASSERT_NE(other->mask, nullptr);
    ASSERT_EQ(other->mask->count, 5);
    for (int k = 0; k < 5; ++k) {
      EXPECT_NEAR(other->mask->points[k].azimuth, fa->mask->points[k].azimuth, 1e-12) << k;
      EXPECT_EQ(other->mask->points[k].elevation, fa->mask->points[k].elevation) << k;
      EXPECT_EQ(other->mask->points[k].count, fa->mask->points[k].count) << k;
    }
    // No tolerance: every look has to give the identical value.
    EXPECT_EQ(judge(other), want);
  }
}

// A function-local list, because the tap is a plain function that cannot capture a test's
// variables.
std::vector<std::string>& Told() {
  static std::vector<std::string> told;
  return told;
}
int32_t Tell(int, int, int, QoErr, const char*, int, const char* text) {
  // A message may come without text, and a std::string must not be built from a null pointer.
  Told().push_back(text ? text : "");
  return 0;
}

// A value no mask can hold refuses the file with the line that holds it; nothing is kept.
TEST_F(MaskTest, ValuesOutOfRangeRefuseTheFileWithTheirLine) {
  const QoTMsgTap was = QoUtMsgSetTap({Tell});
  QoTFacility* fa = Make(kFacSlot, "gs", 10, 20, 100);
  const struct {
    std::string points;
    const char* why;
    int line;
  } cases[] = {
      {std::string(kFullPoints[0]) + " 90.000 95.000 1\n 5.000 2000.00\n" + kFullPoints[2] +
           kFullPoints[3],
       "the elevation 95", 11},
      {std::string(kFullPoints[0]) + kFullPoints[1] + "180.000 1e300 1\n 1.000 800.00\n" +
           kFullPoints[3],
       "the elevation 1e+300", 13},
      {std::string(kFullPoints[0]) + kFullPoints[1] + kFullPoints[2] +
           "1e300 3.000 2\n 0.500 300.00\n 3.000 9000.00\n",
       "the azimuth 1e+300", 15},
      {std::string(kFullPoints[0]) + kFullPoints[1] + "180.000 1.000 1\n -91.000 800.00\n" +
           kFullPoints[3],
       "the profile elevation -91", 14},
      {std::string(kFullPoints[0]) + " 90.000 5.000 1\n 5.000 -2000.00\n" + kFullPoints[2] +
           kFullPoints[3],
       "the profile range -2000", 12},
      {std::string(kFullPoints[0]) + " 361.000 5.000 1\n 5.000 2000.00\n" + kFullPoints[2] +
           kFullPoints[3],
       "the azimuth 361 lies outside -360 to 360 degrees", 11},
      {std::string(kFullPoints[0]) + kFullPoints[1] + "-360.5 1.000 1\n 1.000 800.00\n" +
           kFullPoints[3],
       "the azimuth -360.5", 13},
      {std::string(kFullPoints[0]) + kFullPoints[1] + "180.000 nan 1\n 1.000 800.00\n" +
           kFullPoints[3],
       "point 3 has no azimuth and elevation", 13},
      {std::string(kFullPoints[0]) + " 90.000 5.000 1\n 5.000 1.5e9\n" + kFullPoints[2] +
           kFullPoints[3],
       "the profile range 1.5e+09 m is negative or beyond 1e9 m", 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    QoErr err = 0;
    // A good mask is put back before each case, so the null check shows that the refused file
    // cleared it.
    QoFaLoadAzElMaskFile(fa, Fixture("full4.aem").c_str(), err);
    ASSERT_NE(fa->mask, nullptr);
    Told().clear();
    const std::string file = tmp_.write("bad.aem", FullMaskFile(c.points));
    QoFaLoadAzElMaskFile(fa, file.c_str(), err);
    EXPECT_NE(err, 0u);
    EXPECT_EQ(fa->mask, nullptr);
    ASSERT_EQ(Told().size(), 1u);
    // A match at position 0 means that the message starts with this text; what follows it is left
    // open.
    EXPECT_EQ(
        Told()[0].find("AzElMask file " + file + " line " + std::to_string(c.line) + ": " + c.why),
        0u)
        << Told()[0];
  }
  // the bounds themselves are values
  QoErr err = 0;
  // This covers the lowest azimuth, both elevation limits and ranges of 0 and 1e9 m.
  const std::string edges = tmp_.write(
      "edges.aem", FullMaskFile(std::string("-360.000 90.000 1\n -90.000 1e9\n") + kFullPoints[1] +
                                kFullPoints[2] + "270.000 -90.000 1\n 90.000 0\n"));
  Told().clear();
  QoFaLoadAzElMaskFile(fa, edges.c_str(), err);
  EXPECT_EQ(err, 0u);
  ASSERT_NE(fa->mask, nullptr);
  // Told()[0] is evaluated only if the expectation fails, and then the list has an entry.
  EXPECT_TRUE(Told().empty()) << Told()[0];
  // The point given at -360 degrees is found at index 0, so it was turned to azimuth 0 and sorted
  // to the front.
  EXPECT_EQ(fa->mask->points[0].ranges[0], 1e9);
  // The earlier tap is put back, so that messages of later tests do not end up in this list.
  QoUtMsgSetTap(was);
}

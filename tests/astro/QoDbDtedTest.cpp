// The terrain source list with stand-in readers: a header holds "south west
// north east resolution height" in degrees, and a tile is 3 x 3 posts over the
// source's bounds, height + 10 per row + 1 per column.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "QoAsSphereTestSupport.h"
#include "astro/terrain/QoAsDted.h"
#include "astro/terrain/QoDbDted.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"

namespace {

constexpr double kPiDbDted = 3.141592653589793;
constexpr double kDegDbDted = kPiDbDted / 180;

std::string Data(const char* name) { return std::string(PYX_TEST_DATA_DIR) + "/astro2/" + name; }

// Fails on a missing file and on one with fewer than six leading numbers, so both reach the
// readers below as the same false result.
bool ReadHdr(const char* path, double* v) {
  FILE* f = std::fopen(path, "r");
  if (!f) return false;
  int n = std::fscanf(f, "%lf %lf %lf %lf %lf %lf", v, v + 1, v + 2, v + 3, v + 4, v + 5);
  std::fclose(f);
  return n == 6;
}

// Bounds become radians in the order south, west, north, east. On failure only err is set, to
// 9001; the bounds and resolution stay unwritten.
void Header(const char* path, double* bounds, double* res, QoErr& err) {
  err = 0;
  double v[6];
  if (!ReadHdr(path, v)) return void(err = 9001);
  for (int k = 0; k < 4; ++k) bounds[k] = v[k] * kDegDbDted;
  *res = v[4];
}

// The requested region is ignored: a tile spans its whole source. Posts are stored row by row from
// the south-west corner, so with base height 100, row 2 column 1 is posts[7] and holds 121.
QoTDbDtedGrid* Data3x3(const char* path, const double*, QoErr& err) {
  double v[6];
  if (!ReadHdr(path, v)) return err = 9001, nullptr;
  QoTDbDtedGrid* g = QoDbDtedGridCreate(3, 3, err);
  g->originLat = v[0] * kDegDbDted;
  g->originLon = v[1] * kDegDbDted;
  // Three posts make two intervals, hence the division by 2: bounds of -10 to 10 degrees give a
  // spacing of 10 degrees.
  g->dLat = (v[2] - v[0]) / 2 * kDegDbDted;
  g->dLon = (v[3] - v[1]) / 2 * kDegDbDted;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) g->posts[3 * r + c] = static_cast<int16_t>(v[5] + 10 * r + c);
  return g;
}

class Terrain : public ::testing::Test {
 protected:
  // Clears whatever an earlier test left before registering, since the registry outlives each
  // fixture object.
  void SetUp() override {
    QoErr err;
    QoDbDtedFreeAll(nullptr, err);
    QoDbDtedRegisterFormats(err);
    for (int32_t code : {1, 2, 3, 4}) QoDbDtedSetReaders(code, Header, Data3x3, err);
  }
  void TearDown() override {
    QoErr err;
    QoDbDtedFreeAll(nullptr, err);
  }
  // Returns -1 when there is no list, which keeps that apart from an empty one. The shallow delete
  // drops the list but leaves the sources in the registry, where later calls still find them.
  static int32_t Sources() {
    QoErr err;
    QoTList* l = QoDbDtedGetSources(nullptr, err);
    int32_t n = l ? QoUtListNumEntries(l, err) : -1;
    QoUtListDeleteShallow(l, err);
    return n;
  }
};

TEST_F(Terrain, RegistryAndNames) {
  QoErr err;
  QoTList* f = QoDbDtedGetFormats(nullptr, err);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(QoUtListNumEntries(f, err), 4);
  // The list does not run in code order, and its entries are numbered from 1, hence the i + 1
  // below.
  const int32_t order[4] = {1, 4, 2, 3};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(static_cast<QoTDbDtedFormat*>(QoUtListGetNthEntry(i + 1, f, err))->code, order[i]);
  QoUtListDeleteShallow(f, err);
  EXPECT_EQ(QoDbDtedFormatCode(nullptr, "DEM", err), 4);
  EXPECT_EQ(err, 0u);
  // Names are matched with case, so the lower-case form is unknown.
  EXPECT_EQ(QoDbDtedFormatCode(nullptr, "dem", err), QO_DTED_NONE);
  EXPECT_EQ(err, 1001u);
  char* name = QoDbDtedFormatName(2, err);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "NIMA");
  // The name is handed over to the caller, who must free it.
  QoMMemFree(name, err);
  EXPECT_EQ(QoDbDtedFormatName(6, err), nullptr);
  EXPECT_EQ(err, 1001u);
  EXPECT_STREQ(QoDbDtedFindFormat(nullptr, 2, err)->fileName, "DMED");
  EXPECT_EQ(QoDbDtedFindFormat(nullptr, 5, err), nullptr);
  EXPECT_EQ(err, 1000u);
  // registering again changes nothing; after freeing it builds the registry again
  QoTDbDtedFormat* before = QoDbDtedFindFormat(nullptr, 1, err);
  QoDbDtedRegisterFormats(err);
  // Comparing pointers shows that the existing entry was kept, not replaced by an equal one.
  EXPECT_EQ(QoDbDtedFindFormat(nullptr, 1, err), before);
  QoDbDtedFreeAll(nullptr, err);
  EXPECT_EQ(QoDbDtedGetFormats(nullptr, err), nullptr);
  QoDbDtedRegisterFormats(err);
  EXPECT_NE(QoDbDtedFindFormat(nullptr, 3, err), nullptr);
}

TEST_F(Terrain, AddingSources) {
  QoErr err;
  QoDbDtedAddSource(nullptr, 3, Data("terrain_coarse.hdr").c_str(), err);
  EXPECT_EQ(err, 0u);
  {
    // the same file twice: the registry's code for a file it holds, read in its words by the
    // caller that says so (the terrain window)
    QoUtErrorRecorder rec;
    QoDbDtedAddSource(nullptr, 3, Data("terrain_coarse.hdr").c_str(), err);
    EXPECT_EQ(err, 1001u);
    EXPECT_EQ(err, QO_DB_ERR_DTED_LISTED);
    // Posting gets its own error variable so that err still holds the registry's code when the
    // reason is looked up.
    QoErr pe = 0;
    QoUtErrorPost(err, "QoUiDtedFl", 1, 0, pe);
    ASSERT_EQ(rec.posts().size(), 1u);
    EXPECT_EQ(rec.posts()[0].origin.module, QoErrModule::Terrain);
    EXPECT_EQ(QoUtErrorReason(rec.posts()[0].origin.module, err),
              "the terrain registry already holds that file");
  }
  QoDbDtedAddSource(nullptr, 6, Data("terrain_fine.dem").c_str(), err);
  EXPECT_EQ(err, 1000u);
  QoDbDtedAddSource(nullptr, 4, Data("no_such_file.dem").c_str(), err);
  EXPECT_EQ(err, 1000u);
  QoDbDtedAddSource(nullptr, 4, Data("terrain_bad.dem").c_str(), err);
  EXPECT_EQ(err, 1000u);
  // The duplicate and the three refused files left nothing behind.
  EXPECT_EQ(Sources(), 1);
  // Removal passes ownership to the caller, so the source stays readable here and has to be freed
  // explicitly.
  QoTDbDtedSource* s = QoDbDtedRemoveSource(nullptr, Data("terrain_coarse.hdr").c_str(), err);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->code, 3);
  EXPECT_NEAR(s->bounds[2], 10 * kDegDbDted, 1e-15);
  QoDbDtedSourceFree(s, err);
  EXPECT_EQ(Sources(), 0);
  EXPECT_EQ(QoDbDtedRemoveSource(nullptr, "nothing", err), nullptr);
}

TEST_F(Terrain, TheFinestCoveringSourceAnswers) {
  QoErr err;
  // The coarse source goes in first, so answering by order of addition would give its height and
  // fail.
  QoDbDtedAddSource(nullptr, 3, Data("terrain_coarse.hdr").c_str(), err);
  QoDbDtedAddSource(nullptr, 4, Data("terrain_fine.dem").c_str(), err);
  QoDbDtedAddSource(nullptr, 4, Data("terrain_fine_wide.dem").c_str(), err);
  ASSERT_EQ(Sources(), 3);
  // In the wide tile the posts are 4 degrees apart from -2, so 2 degrees lies (2 + 2) / 4 = 1 step
  // along both axes. The 99 must be overwritten.
  double lla[3] = {2 * kDegDbDted, 2 * kDegDbDted, 99};
  QoAsCbTerrainHeight(nullptr, lla, err);
  EXPECT_EQ(err, 0u);
  // equal resolutions and codes: the larger rectangle (-2..6, base 400) first
  // (2 deg is a quarter of the way from -2 to 6: half a post step)
  // (heights are read 0.0001 steps south-west of the point: 0.0001 x (10 + 1) lower here)
  EXPECT_NEAR(lla[2], 400 + 10 * 1.0 + 1.0 - 0.0011, 1e-9);
  // outside the fine tiles the coarse one answers: centre post of -10..10
  double far[3] = {-8 * kDegDbDted, -9 * kDegDbDted, 0};
  // With posts 10 degrees apart from -10, latitude -8 is 0.2 rows up and longitude -9 is 0.1
  // columns along: 100 + 2 + 0.1, less the small offset.
  QoAsCbTerrainHeight(nullptr, far, err);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(far[2], 100 + 10 * 0.2 + 0.1 - 0.0011, 1e-9);
  // a longitude of 3 pi / 2 is -pi / 2; pi + 1e-11 becomes pi
  EXPECT_NEAR(QoDbDtedNormalizeLon(3 * kPiDbDted / 2), -kPiDbDted / 2, 1e-15);
  // A tiny overshoot snaps to the limit it passed; plain wrapping would flip pi + 1e-11 to nearly
  // -pi, the other side of the map.
  EXPECT_EQ(QoDbDtedNormalizeLon(kPiDbDted + 1e-11), kPiDbDted);
  EXPECT_EQ(QoDbDtedNormalizeLon(-kPiDbDted - 1e-11), -kPiDbDted);
}

TEST_F(Terrain, EqualResolutionsGoByFormatCode) {
  QoErr err;
  // Code 4 is added first and also precedes 3 in the format list, yet the code-3 tile has to
  // answer, so neither order decides.
  QoDbDtedAddSource(nullptr, 4, Data("terrain_fine.dem").c_str(), err);
  QoDbDtedAddSource(nullptr, 3, Data("terrain_fine_big.dem").c_str(), err);
  QoDbDtedAddSource(nullptr, 3, Data("terrain_coarse.hdr").c_str(), err);
  double lla[3] = {2.5 * kDegDbDted, 2.5 * kDegDbDted, 0};
  QoAsCbTerrainHeight(nullptr, lla, err);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(lla[2], 300 + 10 + 1 - 0.0011, 1e-9);  // the centre post of the code-3 tile
}

TEST_F(Terrain, EdgesAreNotCovered) {
  QoErr err;
  QoDbDtedAddSource(nullptr, 4, Data("terrain_fine.dem").c_str(), err);
  // Latitude 1 is inside the source; only the longitude touches a bound, so this isolates the
  // strict comparison at the edge.
  double lla[3] = {1 * kDegDbDted, 0.0, 55};  // on the west edge of the only source
  QoAsCbTerrainHeight(nullptr, lla, err);
  EXPECT_EQ(err, 1000u);
  // A failed query overwrites the caller's height with 0, so err must be checked to tell it from
  // real ground at sea level.
  EXPECT_EQ(lla[2], 0.0);
  double region[4] = {1 * kDegDbDted, 1 * kDegDbDted, 2 * kDegDbDted, 2 * kDegDbDted};
  EXPECT_NE(QoDbDtedFindSource(nullptr, region, err), nullptr);
  // The tile belongs to the caller and is freed at the end of the test.
  QoTDbDtedGrid* tile = QoDbDtedGetTile(nullptr, region, err);
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(QoDbDtedGridHeight(tile, 6 * kDegDbDted, 1 * kDegDbDted, err),
            0.0);  // outside the tile
  EXPECT_EQ(err, QO_DB_ERR_DTED_OUTSIDE);
  QoDbDtedGridFree(tile, err);
}

}  // namespace

namespace {

// Only the tile is spoiled. The header still reads normally, so the source is accepted and the
// zero row spacing shows up first when the tile is used.
QoTDbDtedGrid* FlatSpacing(const char* path, const double* region, QoErr& err) {
  QoTDbDtedGrid* g = Data3x3(path, region, err);
  if (g) g->dLat = 0.0;
  return g;
}

class TerrainMask : public Terrain {
 protected:
  void SetUp() override {
    Terrain::SetUp();
    QoAsCbResetForTest();
    cb = QoAsTestSphere("Flat", 6378137.0, 3.986004418e14);
  }
  // Undoes the set-up in reverse: the body goes before the central-body state is reset, and the
  // terrain registry is emptied last.
  void TearDown() override {
    QoErr err;
    QoAsCbFree(cb, err);
    QoAsCbResetForTest();
    Terrain::TearDown();
  }
  QoTAsCentBody* cb = nullptr;
};

TEST_F(TerrainMask, RefusesATileWithoutSpacingAndSitesNearThePolesOrDateLine) {
  QoErr err;
  QoDbDtedSetReaders(3, Header, FlatSpacing, err);
  QoDbDtedAddSource(nullptr, 3, Data("terrain_coarse.hdr").c_str(), err);
  // The site is the centre of the coarse source, so terrain does cover it and the refusal comes
  // from the missing spacing.
  double site[3] = {0.0, 0.0, 0.0};
  EXPECT_EQ(QoAsDtedComputeMask(cb, site, 2.0, 0, 0, err), nullptr);
  EXPECT_EQ(err, QO_AS_ERR_NO_TERRAIN);
  // Pairs are latitude and longitude in degrees: one site near each pole and one a degree from the
  // date line.
  for (auto far : {std::pair{89.0, 0.0}, std::pair{0.0, 179.0}, std::pair{-88.5, 10.0}}) {
    double s[3] = {far.first * kDegDbDted, far.second * kDegDbDted, 0.0};
    EXPECT_EQ(QoAsDtedComputeMask(cb, s, 2.0, 0, 0, err), nullptr);
    EXPECT_EQ(err, QO_AS_ERR_NO_TERRAIN) << far.first << " " << far.second;
  }
}

}  // namespace

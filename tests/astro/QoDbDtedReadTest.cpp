// Heights in a grid of posts, and the terrain readers against files written by
// GDAL's own drivers (tools/make_terrain_fixtures.py; post values read back by
// gdallocationinfo, heights at random points interpolated by the script).
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "QoAsSphereTestSupport.h"
#include "astro/terrain/QoAsDted.h"
#include "astro/terrain/QoDbDted.h"
#include "astro/terrain/QoDbDtedIo.h"
#include "astro/terrain/QoDbDtedReaders.h"
#include "core/QoUtError.h"

namespace {

// Checks interpolation in a grid of posts, then the readers of four terrain formats against
// reference tables, and last a horizon mask computed over real cells. A reader takes a path and a
// south, west, north, east box in radians and returns a grid that the caller must free, which
// GridHolder does at scope end. Tests that go through the registry of formats and sources share
// its state, so they empty it, register the formats and add a source before asking for heights,
// and empty it again at the end. Spoiled files are scratch copies under the temporary directory.
// Tests that bound the amount of reading zero the shared I/O counters just before the call they
// measure.
constexpr double kDegDbDtedRead = 3.141592653589793 / 180;

std::string Data(const std::string& name) {
  return std::string(PYX_TEST_DATA_DIR) + "/terrain/" + name;
}

// Owns one grid for the length of a scope; it also takes the null that a refusing reader returns,
// so a test can wrap the result first and assert on it afterwards. Do not copy a holder: both
// would free the same grid.
struct GridHolder {
  QoTDbDtedGrid* g = nullptr;
  explicit GridHolder(QoTDbDtedGrid* grid) : g(grid) {}
  ~GridHolder() {
    QoErr e;
    QoDbDtedGridFree(g, e);
  }
};

// 3 x 4 posts, 1 rad apart from (10, 20), post(r, c) = 100 r + c
QoTDbDtedGrid* Small(int32_t rows = 3, int32_t cols = 4) {
  QoErr err;
  QoTDbDtedGrid* g = QoDbDtedGridCreate(rows, cols, err);
  // The origin is the south-west post and rows run north, so post (2, 3) lies at 12, 23 and holds
  // 203. The values are linear in row and column, which lets an expected height be worked out by
  // hand.
  g->originLat = 10;
  g->originLon = 20;
  g->dLat = g->dLon = 1;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) g->posts[r * cols + c] = static_cast<int16_t>(100 * r + c);
  return g;
}

TEST(TerrainGridHeight, EdgeCases) {
  GridHolder h(Small());
  // The interpolation moves a point 0.0001 of a spacing south and west, which is why the expected
  // values mix in a little of the neighbouring posts. At 11, 22 the point lands at row 0.9999,
  // column 1.9999 and gives 99.99 + 1.9999 = 101.9899, not 102. The same shift keeps the
  // north-east post inside the last square of the grid.
  auto at = [&](int r, int c) { return 100.0 * r + c; };
  struct Case {
    const char* what;
    double lat, lon;
    QoErr err;
    double want;
  } cases[] = {
      {"0.00005 south is inside", 10 - 0.00005, 21, 0, at(0, 1) * 0.9999 + at(0, 0) * 0.0001},
      {"0.0003 south is outside", 10 - 0.0003, 21, QO_DB_ERR_DTED_OUTSIDE, 0},
      {"0.0003 west is outside", 11, 20 - 0.0003, QO_DB_ERR_DTED_OUTSIDE, 0},
      {"an inner post", 11, 22, 0,
       0.9999 * 0.9999 * at(1, 2) + 0.0001 * 0.9999 * (at(0, 2) + at(1, 1)) + 1e-8 * at(0, 1)},
      {"on the north-east post", 12, 23, 0,
       0.9999 * 0.9999 * at(2, 3) + 0.0001 * 0.9999 * (at(1, 3) + at(2, 2)) + 1e-8 * at(1, 2)},
      {"beyond the north row", 12.001, 21, QO_DB_ERR_DTED_OUTSIDE, 0},
      {"beyond the east column", 11, 23.001, QO_DB_ERR_DTED_OUTSIDE, 0},
  };
  for (const Case& c : cases) {
    // Starts from a nonzero code, so a successful call has to write 0 itself.
    QoErr err = 7;
    const double got = QoDbDtedGridHeight(h.g, c.lat, c.lon, err);
    EXPECT_EQ(err, c.err) << c.what;
    EXPECT_NEAR(got, c.want, 1e-9) << c.what;
  }
  // halfway between four posts: their mean, but for the 0.0001 shift
  QoErr err;
  const double mid = QoDbDtedGridHeight(h.g, 11.5, 21.5, err);
  // One spacing north adds 100 and one east adds 1, so the shift in both directions lowers the
  // mean of 151.5 by 0.0001 * 101. The next check adds the shift to the point beforehand and must
  // get the mean itself.
  EXPECT_NEAR(mid, (at(1, 1) + at(1, 2) + at(2, 1) + at(2, 2)) / 4, 0.0001 * 101 + 1e-9);
  EXPECT_NEAR(QoDbDtedGridHeight(h.g, 11.5 + 0.0001, 21.5 + 0.0001, err),
              (at(1, 1) + at(1, 2) + at(2, 1) + at(2, 2)) / 4, 1e-9);
}

TEST(TerrainGridHeight, ASingleRowReadsNoRowBeyondIt) {
  GridHolder h(Small(1, 4));  // the sanitizer sees a read past the posts
  QoErr err;
  // With one row there is no northern neighbour: only the column shift shows, giving 1.9999, and
  // the slightest step north in the next query is already outside.
  EXPECT_NEAR(QoDbDtedGridHeight(h.g, 10, 22, err), 2 * 0.9999 + 1 * 0.0001, 1e-9);
  EXPECT_EQ(err, 0u);
  QoDbDtedGridHeight(h.g, 10.001, 22, err);
  EXPECT_EQ(err, QO_DB_ERR_DTED_OUTSIDE);
}

TEST(TerrainGridHeight, VoidPostsTakeNoPart) {
  GridHolder h(Small());
  h.g->posts[1 * 4 + 2] = kQoDtedVoid;  // post (1, 2)
  QoErr err;
  // between (1,1) (1,2) (2,1) (2,2) with (1,2) void: the other three, weights renormalised
  const double fu = 0.5 - 0.0001, fv = 0.25 - 0.0001;
  // fu is the way north from row 1 and fv the way east from column 1, both after the shift: 0.4999
  // and 0.2499. The weight of the void post, 0.5001 * 0.2499, is missing, so the other three add
  // up to 0.87502501 and the sum must be divided by that.
  const double w11 = (1 - fu) * (1 - fv), w21 = fu * (1 - fv), w22 = fu * fv;
  EXPECT_NEAR(QoDbDtedGridHeight(h.g, 11.5, 21.25, err),
              (w11 * 101 + w21 * 201 + w22 * 202) / (w11 + w21 + w22), 1e-9);
  EXPECT_EQ(err, 0u);
  // With the last three corners void as well nothing is left to weigh: the height is 0 and only
  // the error code tells it from real ground at sea level. After the voids are turned to zeros in
  // place, the same query gives the same 0 without an error.
  for (int k : {1 * 4 + 1, 2 * 4 + 1, 2 * 4 + 2}) h.g->posts[k] = kQoDtedVoid;
  EXPECT_EQ(QoDbDtedGridHeight(h.g, 11.5, 21.25, err), 0.0);
  EXPECT_EQ(err, QO_DB_ERR_DTED_VOID);
  QoDbDtedGridVoidToZero(h.g);
  EXPECT_EQ(QoDbDtedGridHeight(h.g, 11.5, 21.25, err), 0.0);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(h.g->posts[0 * 4 + 3], 3);  // valid posts kept
}

// ---- DMED and DTED cells

namespace fs = std::filesystem;

// Reference posts keyed by the cell's south-west corner in whole degrees, then the row counted
// from the south and the column from the west, the same indices At takes. The posts of the DEM
// file are kept under corner 0, 0, so the cell tests must filter by corner.
struct Posts {
  std::map<std::tuple<int, int, int, int>, int> v;  // lat0 lon0 i j -> value
  Posts() {
    std::ifstream in(Data("posts_gdal.txt"));
    int a, b, i, j, h;
    while (in >> a >> b >> i >> j >> h) v[{a, b, i, j}] = h;
  }
};
const Posts& Gdal() {
  // Loaded on first use and kept for the rest of the program, so the tests share one reading of
  // the table.
  static Posts p;
  return p;
}

QoTDbDtedGrid* ReadDeg(const std::string& dmed, double s, double w, double n, double e,
                       QoErr& err) {
  const double req[4] = {s * kDegDbDtedRead, w * kDegDbDtedRead, n * kDegDbDtedRead,
                         e * kDegDbDtedRead};
  return QoDbDtedNimaReadGrid(dmed.c_str(), req, err);
}

int16_t At(const QoTDbDtedGrid* g, int r, int c) {
  return g->posts[static_cast<size_t>(r) * g->nLon + c];
}

bool Posted(const QoUtErrorRecorder& rec, const std::string& text) {
  // The whole text must match, so a caller expecting a bare path fails if the message carries
  // anything more.
  for (const auto& p : rec.posts())
    if (p.text == text) return true;
  return false;
}

TEST(TerrainNima, HeaderGivesTheAreaAndTheLevelsSpacing) {
  double b[4], sp;
  QoErr err;
  QoDbDtedNimaReadHeader(Data("nima/DMED").c_str(), b, &sp, err);
  ASSERT_EQ(err, 0u);
  const double want[4] = {45, 10, 51, 12};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(b[k], want[k] * kDegDbDtedRead, 1e-15) << k;
  // The spacing comes back in radians: 30 arc seconds, or 1/120 of a degree.
  EXPECT_NEAR(sp, 0.000145444104332859, 1e-17);
  QoDbDtedNimaReadHeader(Data("nima_lower/dmed").c_str(), b, &sp, err);  // names in lower case
  ASSERT_EQ(err, 0u);
  EXPECT_NEAR(b[2], 46 * kDegDbDtedRead, 1e-15);
  EXPECT_NEAR(b[3], 11 * kDegDbDtedRead, 1e-15);

  for (const char* bad : {"dmed_no_letters", "no_such_dmed"}) {
    QoUtErrorRecorder rec;
    const std::string path = Data(bad);
    QoDbDtedNimaReadHeader(path.c_str(), b, &sp, err);
    EXPECT_EQ(err, QO_DB_ERR_DTED_HEADER) << bad;
    // The first letter of the file name picks the message: the name with d is a file that opens
    // but holds no usable corners, the other does not exist. A bad name added to the list has to
    // follow this.
    const char* why =
        bad[0] == 'd' ? "Corrupted NIMA header file: " : "Unable to read NIMA header: ";
    EXPECT_TRUE(Posted(rec, why + path)) << bad;
  }
}

TEST(TerrainNima, PostsEqualGdalsReadingOfItsOwnCells) {
  // signed-magnitude heights: the pit below sea level and the -12 m post read as GDAL reads them
  int checked = 0, negative = 0;
  for (const std::string& dmed : {Data("nima/DMED"), Data("nima_lower/dmed")}) {
    for (auto cell : {std::pair{45, 10}, std::pair{45, 11}, std::pair{49, 10}, std::pair{50, 10}}) {
      // The set with lower-case names is asked for this one cell only.
      if (dmed.find("lower") != std::string::npos && cell != std::pair{45, 10}) continue;
      QoErr err;
      GridHolder h(ReadDeg(dmed, cell.first, cell.second, cell.first + 1, cell.second + 1, err));
      ASSERT_NE(h.g, nullptr) << dmed << " " << cell.first;
      EXPECT_EQ(err, 0u);
      // The cell at 50 degrees has half as many longitude lines, 61 instead of 121, so its spacing
      // in longitude is 1/60 of a degree while its rows stay at 1/120.
      const int cols = cell.first == 50 ? 61 : 121;
      ASSERT_EQ(h.g->nLat, 121);
      ASSERT_EQ(h.g->nLon, cols);
      EXPECT_NEAR(h.g->originLat, cell.first * kDegDbDtedRead, 1e-14);
      EXPECT_NEAR(h.g->dLon, kDegDbDtedRead / (cols - 1), 1e-16);
      for (const auto& [key, value] : Gdal().v) {
        auto [a, b, i, j] = key;
        if (a != cell.first || b != cell.second) continue;
        ASSERT_EQ(At(h.g, i, j), value)
            << dmed << " cell " << a << " " << b << " post " << i << " " << j;
        ++checked;
        // Voids are large negative numbers too; the lower bound keeps them out, so this counts
        // real ground below sea level.
        negative += value < 0 && value > kQoDtedVoidBelow;
      }
    }
  }
  // Lower bounds on both counts, since a reference table that failed to load would leave the loops
  // above with nothing to compare.
  EXPECT_GT(checked, 5000);
  EXPECT_GT(negative, 10);
  EXPECT_EQ(Gdal().v.at({45, 10, 10, 10}), -12);
}

TEST(TerrainNima, HeightsAtRandomPointsEqualTheScriptsInterpolation) {
  std::ifstream in(Data("heights_n45e010.txt"));
  std::string line;
  int n = 0, voids = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    double lat, lon;
    std::string h;
    ls >> lat >> lon >> h;
    QoErr err;
    // A box of zero size: south equals north and west equals east, and the reader must still
    // return the posts needed to interpolate there.
    GridHolder g(ReadDeg(Data("nima/DMED"), lat, lon, lat, lon, err));
    ASSERT_NE(g.g, nullptr) << line;
    ASSERT_LE(g.g->nLat * g.g->nLon, 9) << "a point query reads the posts around it only";
    const double got = QoDbDtedGridHeight(g.g, lat * kDegDbDtedRead, lon * kDegDbDtedRead, err);
    if (h == "void") {
      EXPECT_EQ(err, QO_DB_ERR_DTED_VOID) << line;
      ++voids;
    } else {
      EXPECT_EQ(err, 0u) << line;
      EXPECT_NEAR(got, std::stod(h), 1e-9) << line;
    }
    ++n;
  }
  EXPECT_EQ(n, 202);
  EXPECT_EQ(voids, 1);
}

TEST(TerrainNima, AMissingCellIsVoidAndCoarserCellsAreResampled) {
  QoErr err;
  // N46 E010 has no file: its posts are void, the shared row at 46 comes from N45
  GridHolder m(ReadDeg(Data("nima/DMED"), 45.9, 10.2, 46.1, 10.3, err));
  ASSERT_NE(m.g, nullptr);
  // Finds the window's row at latitude 46 from the grid's own origin. The column offset below is
  // the window's start within the cell: 0.2 degree at 1/120 is column 24.
  const int r46 = static_cast<int>(std::lround((46 * kDegDbDtedRead - m.g->originLat) / m.g->dLat));
  const int c0 =
      static_cast<int>(std::lround((10.2 * kDegDbDtedRead - 10 * kDegDbDtedRead) / m.g->dLon));
  for (int c = 0; c < m.g->nLon; ++c) {
    // Row 120 is the northern edge of N45 and also the southern edge of the absent N46, so it has
    // heights although the rows above it are void.
    EXPECT_EQ(At(m.g, r46, c), Gdal().v.at({45, 10, 120, c0 + c})) << c;
    EXPECT_EQ(At(m.g, r46 + 1, c), kQoDtedVoid) << c;
    EXPECT_EQ(At(m.g, m.g->nLat - 1, c), kQoDtedVoid) << c;
  }
  // across 50 degrees the cell above has half the longitude lines: the finest spacing wins
  GridHolder x(ReadDeg(Data("nima/DMED"), 49.9, 10.0, 50.1, 10.5, err));
  ASSERT_NE(x.g, nullptr);
  EXPECT_NEAR(x.g->dLon, kDegDbDtedRead / 120, 1e-16);
  const int r50 = static_cast<int>(std::lround((50 * kDegDbDtedRead - x.g->originLat) / x.g->dLat));
  const int i = 10;  // a row of the upper cell the reference holds whole
  ASSERT_TRUE(Gdal().v.count({50, 10, i, 0}));
  for (int c = 0; c + 1 < x.g->nLon; c += 2) {
    const int a = Gdal().v.at({50, 10, i, c / 2});
    EXPECT_EQ(At(x.g, r50 + i, c), a) << c;
    if (c + 2 < x.g->nLon) {
      const int b = Gdal().v.at({50, 10, i, c / 2 + 1});
      EXPECT_NEAR(At(x.g, r50 + i, c + 1), (a + b) / 2.0, 0.5) << c;
    }
  }
  // Row 50 is shared, so two rows below it is row 118 of the cell at 49.
  EXPECT_EQ(At(x.g, r50 - 2, 10),
            Gdal().v.at({49, 10, 118, 10}));  // below 50 the finer cell as it is
}

// ---- point heights from decoded cells, against the reader's own tile of each point

// Points in degrees: random ones over the box, and for each degree square of it its corners,
// edges and the posts along its south-west lines (`posts` spacings a degree), each exactly on,
// within the reader's 0.0001-spacing tolerances and just beyond them.
std::vector<std::pair<double, double>> PointsOver(int south, int west, int north, int east,
                                                  int posts, int seed) {
  std::vector<std::pair<double, double>> out;
  // The seed is fixed, so a failing point turns up again on the next run of the same build.
  std::mt19937_64 rnd(seed);
  // North and east name the south-west corner of the last cell, which reaches one degree further;
  // the extra 0.1 on each side gives points off the cells too.
  std::uniform_real_distribution<double> la(south - 0.1, north + 1.1), lo(west - 0.1, east + 1.1);
  for (int k = 0; k < 3000; ++k) out.emplace_back(la(rnd), lo(rnd));
  // Offsets in post spacings, not degrees. They fall on both sides of the 0.0001 shift, and the
  // last one is the middle between two posts.
  const double near[] = {0,     1e-12,  -1e-12,  1e-9,   -1e-9,   5e-5,
                         -5e-5, 1.5e-4, -1.5e-4, 2.5e-4, -2.5e-4, 0.5};
  std::uniform_int_distribution<int> post(0, posts);
  // Each corner yields 144 pairs of offsets and two points for each pair. For a single cell that
  // is 4 corners, 1152 points, on top of the 3000 random ones.
  for (int a = south; a <= north + 1; ++a)
    for (int b = west; b <= east + 1; ++b)
      for (double da : near)
        for (double db : near) {
          out.emplace_back(a + da / posts, b + db / posts);
          const int i = post(rnd), j = post(rnd);
          out.emplace_back(a + (i + da) / posts, b + (j + db) / posts);
        }
  return out;
}

// Sorts the points by the reader's answer: a height, a tile whose posts around the point are void,
// or no tile at all. A tile that gives some other error is in none of the three, so the counts
// need not add up to the number of points.
struct PointCounts {
  int heights = 0, voids = 0, none = 0;
};

// Each point's height, error and whether it is answered, bit for bit as the reader's tile of
// the point gives them: directly, and through the registry with the DMED file as the source.
PointCounts ExpectPointsAsTheReader(const std::string& dmed,
                                    const std::vector<std::pair<double, double>>& pts) {
  PointCounts n;
  QoErr err;
  // The registry may still hold sources from an earlier test; it is emptied first so that the DMED
  // file is the only one that can answer.
  QoDbDtedFreeAll(nullptr, err);
  QoDbDtedRegisterFormats(err);
  QoDbDtedAddSource(nullptr, QO_DTED_NIMA, dmed.c_str(), err);
  EXPECT_EQ(err, 0u) << dmed;
  for (auto [latDeg, lonDeg] : pts) {
    const double lat = latDeg * kDegDbDtedRead, lon = lonDeg * kDegDbDtedRead;
    const std::string where = dmed + " " + std::to_string(latDeg) + " " + std::to_string(lonDeg);
    // The codes start different and the height below starts at -1, so a point function that leaves
    // either output unwritten fails the comparison. A point without a tile must still set the
    // height to 0.
    QoErr wantErr = 0, gotErr = 7;
    double region[4] = {lat, lon, lat, lon};
    QoTDbDtedGrid* tile = QoDbDtedNimaReadGrid(dmed.c_str(), region, wantErr);
    const double want = tile ? QoDbDtedGridHeight(tile, lat, lon, wantErr) : 0;
    double got = -1;
    const bool answered = QoDbDtedNimaPointHeight(dmed.c_str(), lat, lon, &got, gotErr);
    EXPECT_EQ(answered, tile != nullptr) << where;
    EXPECT_EQ(gotErr, wantErr) << where;
    // Compared as bit patterns, with no tolerance: the point path must do the same arithmetic in
    // the same order as the tile path, and even 0 and -0 would differ.
    EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want))
        << where << " " << got << " " << want;
    QoDbDtedGridFree(tile, err);
    // the central body's service, as it answered through the registry's tile
    QoErr oldErr = 0;
    QoTDbDtedGrid* old = QoDbDtedGetTile(nullptr, region, oldErr);
    const double oldHeight = old ? QoDbDtedGridHeight(old, lat, lon, oldErr) : 0;
    // The body's service reports a missing tile as a null argument and height 0; the expected
    // values are built the same way.
    if (!old) oldErr = QO_AS_ERR_NULL_ARG;
    QoDbDtedGridFree(old, err);
    double lla[3] = {lat, lon, -1};
    QoAsCbTerrainHeight(nullptr, lla, gotErr);
    EXPECT_EQ(gotErr, oldErr) << where;
    EXPECT_EQ(std::bit_cast<uint64_t>(lla[2]), std::bit_cast<uint64_t>(oldHeight)) << where;
    n.heights += tile && !wantErr;
    n.voids += wantErr == QO_DB_ERR_DTED_VOID;
    n.none += !tile;
  }
  QoDbDtedFreeAll(nullptr, err);
  return n;
}

TEST(TerrainNimaPoint, AnswersAsTheReadersTileOverCellsEdgesPostsAndGaps) {
  // cells 45 10, 45 11, 49 10 (121 x 121) and 50 10 (61 lines); 46 .. 48 and most of E011 missing
  std::vector<std::pair<double, double>> pts = PointsOver(45, 10, 50, 11, 120, 102);
  // 0.5041666 degree is 60.5 spacings, so the point is in the middle between rows 60 and 61 and
  // between columns 60 and 61.
  pts.emplace_back(45.50416666666667, 10.504166666666666);  // amid four void posts
  pts.emplace_back(45 + 10.0 / 120, 10 + 10.0 / 120);       // the -12 m post
  const PointCounts n = ExpectPointsAsTheReader(Data("nima/DMED"), pts);
  EXPECT_GT(n.heights, 1000);
  EXPECT_GE(n.voids, 1);
  EXPECT_GT(n.none, 500) << "missing cells and points off the cells";
  const PointCounts lower =
      ExpectPointsAsTheReader(Data("nima_lower/dmed"), PointsOver(45, 10, 45, 10, 120, 7));
  EXPECT_GT(lower.heights, 1000) << "names in lower case";
}

TEST(TerrainNima, TheRegistryReadsThroughIt) {
  QoErr err;
  QoDbDtedFreeAll(nullptr, err);
  QoDbDtedRegisterFormats(err);
  QoTDbDtedFormat* f = QoDbDtedFindFormat(nullptr, QO_DTED_NIMA, err);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->longName, "NIMA Dmed Header");
  QoDbDtedAddSource(nullptr, QO_DTED_NIMA, Data("nima/DMED").c_str(), err);
  ASSERT_EQ(err, 0u);
  double lla[3] = {45 * kDegDbDtedRead + 10 * kDegDbDtedRead / 120,
                   10 * kDegDbDtedRead + 10 * kDegDbDtedRead / 120, 0};  // the -12 m post
  QoAsCbTerrainHeight(nullptr, lla, err);
  EXPECT_EQ(err, 0u);
  // The tolerance covers the 0.0001 shift, which lets the neighbouring posts in by a trace.
  EXPECT_NEAR(lla[2], -12, 0.1);
  QoDbDtedFreeAll(nullptr, err);
}

// A scratch copy of the DMED set to spoil.
class TerrainNimaBad : public ::testing::Test {
 public:
  void SetUp() override {
    // The process id keeps runs side by side apart, and removing the directory first clears what
    // an aborted run with the same id left behind.
    dir = fs::temp_directory_path() / ("pyx_nima_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "DTED" / "E010");
    // The DMED file still names the whole area, but only cell N45 E010 is copied with it, so the
    // other squares are missing here.
    fs::copy_file(Data("nima/DMED"), dir / "DMED");
    cell = dir / "DTED" / "E010" / "N45.DT0";
    fs::copy_file(Data("nima/DTED/E010/N45.DT0"), cell);
  }
  void TearDown() override { fs::remove_all(dir); }
  void Patch(long at, const std::string& text) {
    // Opened for reading and writing, since opening for writing alone would empty the file. The
    // bytes are overwritten in place and the length stays the same if the text ends within the
    // file.
    std::fstream f(cell, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(at);
    f.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  fs::path dir, cell;
};

TEST_F(TerrainNimaBad, EachSpoiledFileGivesItsErrorWithThePath) {
  const std::string dmed = (dir / "DMED").string();
  // A whole cell takes 3428 bytes of headers and 121 lines of 254 bytes, 34162 in all, so 20000
  // cuts it among the lines and 300 within the first header. The counts of lines and of posts per
  // line are four digits each, at bytes 47 and 51.
  struct Case {
    const char* what;
    void (*spoil)(TerrainNimaBad&);
  } cases[] = {
      {"a short cell", [](TerrainNimaBad& t) { fs::resize_file(t.cell, 20000); }},
      {"a header shorter than 512 bytes", [](TerrainNimaBad& t) { fs::resize_file(t.cell, 300); }},
      {"zero longitude lines", [](TerrainNimaBad& t) { t.Patch(47, "0000"); }},
      {"a negative count", [](TerrainNimaBad& t) { t.Patch(51, "-121"); }},
      {"counts the file cannot hold", [](TerrainNimaBad& t) { t.Patch(47, "9999"); }},
      {"a corner that is not DDMMSS", [](TerrainNimaBad& t) { t.Patch(284, "45XX00N"); }},
  };
  for (const Case& c : cases) {
    // Makes a fresh copy for each case, so that one spoiling does not add to the one before.
    TearDown();
    SetUp();
    c.spoil(*this);
    QoUtErrorRecorder rec;
    QoErr err = 0;
    QoTDbDtedGrid* g = ReadDeg(dmed, 45.2, 10.2, 45.8, 10.8, err);
    EXPECT_EQ(g, nullptr) << c.what;
    EXPECT_EQ(err, QO_DB_ERR_DTED_FILE) << c.what;
    // The message names the cell that failed, not the DMED file the caller passed in.
    EXPECT_TRUE(Posted(rec, cell.string())) << c.what;
    QoDbDtedGridFree(g, err);
  }
}

TEST_F(TerrainNimaBad, ALevelAboveThreeIsRefused) {
  // The level is taken from the digit in the extension, so renaming the file is enough. The
  // spacing must keep its -1: a refused header leaves that output alone.
  fs::rename(cell, dir / "DTED" / "E010" / "N45.DT7");
  double b[4], sp = -1;
  QoErr err;
  QoUtErrorRecorder rec;
  QoDbDtedNimaReadHeader((dir / "DMED").c_str(), b, &sp, err);
  EXPECT_EQ(err, QO_DB_ERR_DTED_HEADER);
  EXPECT_EQ(sp, -1);
  EXPECT_TRUE(Posted(rec, "DTED level above 3: " + (dir / "DMED").string()));
}

TEST_F(TerrainNimaBad, ARefusedSourceLeavesTheLoadedOnesAsTheyWere) {
  QoErr err;
  QoDbDtedFreeAll(nullptr, err);
  QoDbDtedRegisterFormats(err);
  QoDbDtedAddSource(nullptr, QO_DTED_DEM, Data("n45e010.dem").c_str(), err);
  ASSERT_EQ(err, 0u);
  double before[3] = {45.3 * kDegDbDtedRead, 10.3 * kDegDbDtedRead, 0};
  QoAsCbTerrainHeight(nullptr, before, err);
  ASSERT_EQ(err, 0u);
  fs::rename(cell, dir / "DTED" / "E010" / "N45.DT7");  // a level above 3
  QoDbDtedAddSource(nullptr, QO_DTED_NIMA, (dir / "DMED").c_str(), err);
  EXPECT_NE(err, 0u);
  QoTList* l = QoDbDtedGetSources(nullptr, err);
  EXPECT_EQ(QoUtListNumEntries(l, err), 1);
  // Only the list goes. The source in it still belongs to the registry and has to answer the
  // height query that follows.
  QoUtListDeleteShallow(l, err);
  double after[3] = {45.3 * kDegDbDtedRead, 10.3 * kDegDbDtedRead, 0};
  QoAsCbTerrainHeight(nullptr, after, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(after[2], before[2]);
  QoDbDtedFreeAll(nullptr, err);
}

TEST_F(TerrainNimaBad, AQueryReadsAFewPostsOfALevelTwoCell) {
  // a 3601 x 3601 cell: the real header with level-2 counts, the heights a sparse file of zeros
  Patch(47, "36013601");
  fs::resize_file(cell, 3428 + 3601LL * (3601 * 2 + 12));
  fs::rename(cell, dir / "DTED" / "E010" / "N45.DT2");
  QoDbDtedIoStats() = {};
  QoErr err;
  const std::string dmed = (dir / "DMED").string();
  {
    GridHolder g(ReadDeg(dmed, 45.3, 10.3, 45.3, 10.3, err));
    ASSERT_NE(g.g, nullptr);
    EXPECT_EQ(g.g->nLat * g.g->nLon, 4);
    EXPECT_NEAR(g.g->dLat, kDegDbDtedRead / 3600, 1e-15);
  }
  EXPECT_LE(QoDbDtedIoStats().bytes, 512u + 2 * 2 * 2) << "header and two points of two lines";
  QoDbDtedIoStats() = {};
  {
    // The box has no width but spans 0.8 degree of latitude, about 2880 of the 3600 intervals, so
    // it wants most of each line it touches.
    GridHolder g(ReadDeg(dmed, 45.1, 10.3, 45.9, 10.3, err));  // most of a line
    ASSERT_NE(g.g, nullptr);
  }
  // A line holds 7202 bytes of posts, so a read of more than 3601 shows that posts are fetched in
  // runs and not one by one. The total must stay under four lines' worth.
  EXPECT_GT(QoDbDtedIoStats().largest, 3601u);  // more than half a line in one read
  EXPECT_LT(QoDbDtedIoStats().bytes, 3601u * 2 * 4);
}

TEST_F(TerrainNimaBad, DecodedCellsGoWhenTheSourcesOrReadersChange) {
  const std::string dmed = (dir / "DMED").string();
  QoErr err;
  // Starts the registry afresh with the DMED as its one source. The ASSERT inside returns from the
  // lambda only, not from the test.
  auto sources = [&] {
    QoDbDtedFreeAll(nullptr, err);
    QoDbDtedRegisterFormats(err);
    QoDbDtedAddSource(nullptr, QO_DTED_NIMA, dmed.c_str(), err);
    ASSERT_EQ(err, 0u);
  };
  // The point is in the middle of rows 10 and 11 and columns 20 and 21, the four posts rewritten
  // below, so no other post has a part in its height.
  const double lat = (45 + 10.5 / 120) * kDegDbDtedRead, lon = (10 + 20.5 / 120) * kDegDbDtedRead;
  auto height = [&](QoErr& e) {
    double lla[3] = {lat, lon, 0};
    QoAsCbTerrainHeight(nullptr, lla, e);
    return lla[2];
  };
  sources();
  const double before = height(err);
  ASSERT_EQ(err, 0u);
  // the four posts around the point rewritten as 1000 m: seen once the sources are set again
  for (int j : {20, 21})
    for (int i : {10, 11}) Patch(3436 + j * (121 * 2 + 12) + i * 2, std::string("\x03\xE8", 2));
  // The caller owns the source it takes out and must free it. The bytes 03 E8 are 1000 with the
  // high byte first, and a line starts with 8 bytes before its posts, hence 3436 as the base and
  // not 3428.
  QoTDbDtedSource* s = QoDbDtedRemoveSource(nullptr, dmed.c_str(), err);
  QoDbDtedSourceFree(s, err);
  QoDbDtedAddSource(nullptr, QO_DTED_NIMA, dmed.c_str(), err);
  ASSERT_EQ(err, 0u);
  EXPECT_NE(before, 1000);
  EXPECT_NEAR(height(err), 1000, 1e-9);
  EXPECT_EQ(err, 0u);
  // the cell gone from its square: the square is missing
  fs::rename(cell, dir / "DTED" / "E010" / "N46.DT0");
  sources();
  // Lines decoded before the rename must not answer any more: without a file for the square there
  // is no tile, so the height is 0 with the null-argument code.
  EXPECT_EQ(height(err), 0);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
  // another data reader installed: points are answered by it, not from the cells kept before
  fs::rename(dir / "DTED" / "E010" / "N46.DT0", cell);
  sources();
  EXPECT_NEAR(height(err), 1000, 1e-9);
  QoDbDtedSetReaders(
      QO_DTED_NIMA, QoDbDtedNimaReadHeader,
      [](const char*, const double* req, QoErr& e) {
        QoTDbDtedGrid* g = QoDbDtedGridCreate(2, 2, e);
        // The origin is set a tenth of a spacing south-west of the request, so the point falls
        // inside the small grid whatever was asked. The sources are not set again here: installing
        // the readers alone has to make the kept cells give way.
        g->originLat = req[0] - 1e-6, g->originLon = req[1] - 1e-6, g->dLat = g->dLon = 1e-5;
        for (int k = 0; k < 4; ++k) g->posts[k] = 77;
        return g;
      },
      err);
  EXPECT_NEAR(height(err), 77, 1e-9);
  EXPECT_EQ(err, 0u);
  QoDbDtedFreeAll(nullptr, err);
}

// Cell N45 E010 at levels 1 and 2, as GDAL's driver wrote it, unpacked into a DMED set.
class TerrainNimaLevel : public ::testing::TestWithParam<int> {
 public:
  void SetUp() override {
    level = GetParam();
    n = level == 1 ? 1201 : 3601;
    dir = fs::temp_directory_path() /
          ("pyx_nima_l" + std::to_string(level) + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "DTED" / "E010");
    // The text names the same cell twice, the only one the directory tree will hold.
    std::ofstream(dir / "DMED") << "N45E010N45E010 LEVEL" << level << "\n";
    const std::string gz = Data("levels/N45.DT" + std::to_string(level) + ".gz");
    gzFile in = gzopen(gz.c_str(), "rb");
    ASSERT_NE(in, nullptr) << gz;
    // The stream is closed when SetUp returns, so the unpacked cell is complete on disk before the
    // test body reads it.
    std::ofstream out(dir / "DTED" / "E010" / ("N45.DT" + std::to_string(level)), std::ios::binary);
    std::vector<char> buf(1 << 16);
    for (int got; (got = gzread(in, buf.data(), static_cast<unsigned>(buf.size()))) > 0;)
      out.write(buf.data(), got);
    gzclose(in);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Dmed() const { return (dir / "DMED").string(); }
  int level = 0, n = 0;
  fs::path dir;
};

TEST_P(TerrainNimaLevel, PostsAndHeightsEqualGdalsAndTheScripts) {
  double b[4], sp;
  QoErr err;
  QoDbDtedNimaReadHeader(Dmed().c_str(), b, &sp, err);
  ASSERT_EQ(err, 0u);
  // Level 1 posts are 3 arc seconds apart, level 2 posts 1 arc second.
  EXPECT_NEAR(sp, (level == 1 ? 3 : 1) * kDegDbDtedRead / 3600, 1e-17);
  GridHolder all(ReadDeg(Dmed(), 45, 10, 46, 11, err));
  ASSERT_NE(all.g, nullptr);
  ASSERT_EQ(all.g->nLat, n);
  ASSERT_EQ(all.g->nLon, n);
  EXPECT_NEAR(all.g->dLat, kDegDbDtedRead / (n - 1), 1e-17);

  std::ifstream in(Data("levels/n45e010_l" + std::to_string(level) + ".txt"));
  std::string line;
  int posts = 0, heights = 0, negative = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    char kind;
    ls >> kind;
    // The letter tells what a line of the table holds: R a row and C a column, each with its index
    // and then its posts, P a single post, and H a point in degrees with its height.
    if (kind == 'R' || kind == 'C') {
      int k, v;
      ls >> k;
      for (int m = 0; ls >> v; ++m, ++posts) {
        const int got = kind == 'R' ? At(all.g, k, m) : At(all.g, m, k);
        ASSERT_EQ(got, v) << kind << " " << k << " post " << m;
        negative += v < 0 && v > kQoDtedVoidBelow;
      }
    } else if (kind == 'P') {
      int i, j, v;
      ls >> i >> j >> v;
      ASSERT_EQ(At(all.g, i, j), v) << line;
      ++posts;
    } else if (kind == 'H') {
      double lat, lon, h;
      ls >> lat >> lon >> h;
      // Asks for the point twice, from a small tile read for it alone and from the grid of the
      // whole cell. Both must agree with the table, so the window's origin cannot be off by a
      // post.
      GridHolder g(ReadDeg(Dmed(), lat, lon, lat, lon, err));
      ASSERT_NE(g.g, nullptr) << line;
      EXPECT_NEAR(QoDbDtedGridHeight(g.g, lat * kDegDbDtedRead, lon * kDegDbDtedRead, err), h, 1e-9)
          << line;
      EXPECT_EQ(err, 0u) << line;
      // the whole cell answers the same
      EXPECT_NEAR(QoDbDtedGridHeight(all.g, lat * kDegDbDtedRead, lon * kDegDbDtedRead, err), h,
                  1e-9)
          << line;
      ++heights;
    }
  }
  // That is 5204 posts at level 1 and 14804 at level 2; a table cut short fails here.
  EXPECT_EQ(posts, 4 * n + 400);
  EXPECT_EQ(heights, 100);
  EXPECT_GT(negative, 0) << "the pit below sea level lies on a reference row";
}

TEST_P(TerrainNimaLevel, APointQueryReadsAFewPostsNotTheCell) {
  QoDbDtedIoStats() = {};
  QoErr err;
  GridHolder g(ReadDeg(Dmed(), 45.3, 10.3, 45.3, 10.3, err));
  ASSERT_NE(g.g, nullptr);
  EXPECT_EQ(g.g->nLat * g.g->nLon, 4);
  // The bound of 520 bytes is the same for both levels, so the cost of a point does not grow with
  // the cell.
  EXPECT_LE(QoDbDtedIoStats().bytes, 512u + 2 * 2 * 2) << "header and two points of two lines";
}

TEST_P(TerrainNimaLevel, PointHeightsAnswerAsTheReadersTile) {
  const PointCounts c = ExpectPointsAsTheReader(Dmed(), PointsOver(45, 10, 45, 10, n - 1, level));
  EXPECT_GT(c.heights, 2000);
  EXPECT_GT(c.none, 100) << "points off the cell";
}

TEST_P(TerrainNimaLevel, APointOfADecodedLineReadsNothing) {
  QoErr err;
  QoDbDtedFreeAll(nullptr, err);
  QoDbDtedRegisterFormats(err);
  QoDbDtedAddSource(nullptr, QO_DTED_NIMA, Dmed().c_str(), err);
  ASSERT_EQ(err, 0u);
  double lla[3] = {45.3 * kDegDbDtedRead, 10.3 * kDegDbDtedRead, 0};
  QoAsCbTerrainHeight(nullptr, lla, err);
  ASSERT_EQ(err, 0u);
  const double first = lla[2];
  QoDbDtedIoStats() = {};
  // A line runs from south to north at one longitude, so moving the latitude alone stays between
  // the same two lines. They were decoded whole by the first query, and even the header is not
  // read again.
  for (double dLat : {0.0, 0.01, -0.2}) {  // the same two lines, other points along them
    double again[3] = {(45.3 + dLat) * kDegDbDtedRead, 10.3 * kDegDbDtedRead, 0};
    QoAsCbTerrainHeight(nullptr, again, err);
    EXPECT_EQ(err, 0u);
    if (dLat == 0) {
      EXPECT_EQ(again[2], first);
    }
  }
  EXPECT_EQ(QoDbDtedIoStats().reads, 0u);
  double other[3] = {45.3 * kDegDbDtedRead, 10.6 * kDegDbDtedRead, 0};  // two new lines
  QoAsCbTerrainHeight(nullptr, other, err);
  EXPECT_EQ(err, 0u);
  // One read for each new line and none for the header. Each fetches the posts of a full line,
  // 2402 bytes at level 1 and 7202 at level 2, where the tile reader takes only the posts around
  // the point.
  EXPECT_EQ(QoDbDtedIoStats().reads, 2u);
  EXPECT_EQ(QoDbDtedIoStats().largest, 2u * n);
  QoDbDtedFreeAll(nullptr, err);
}

// Another level needs its packed cell and its reference table in the test data, and its post count
// in SetUp.
INSTANTIATE_TEST_SUITE_P(Levels, TerrainNimaLevel, ::testing::Values(1, 2));

// ---- USGS DEM

TEST(TerrainDem, PostsEqualGdalsReadingOfItsOwnFile) {
  const std::string dem = Data("n45e010.dem");
  double b[4], sp;
  QoErr err;
  QoDbDtedDtemReadHeader(dem.c_str(), b, &sp, err);
  ASSERT_EQ(err, 0u);
  const double want[4] = {45, 10, 46, 11};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(b[k], want[k] * kDegDbDtedRead, 1e-15) << k;
  EXPECT_NEAR(sp, kDegDbDtedRead / 120, 1e-15);
  // A null box stands for the whole file.
  GridHolder h(QoDbDtedDtemReadGrid(dem.c_str(), nullptr, err));  // the whole file
  ASSERT_NE(h.g, nullptr);
  ASSERT_EQ(h.g->nLat, 121);
  ASSERT_EQ(h.g->nLon, 121);
  int checked = 0;
  for (const auto& [key, value] : Gdal().v) {
    auto [a, bb, i, j] = key;
    // Corner 0, 0 marks the posts that were read from the DEM file.
    if (a != 0 || bb != 0) continue;
    ASSERT_EQ(At(h.g, i, j), value) << "post " << i << " " << j;
    ++checked;
  }
  EXPECT_GT(checked, 2000);
  EXPECT_EQ(At(h.g, 10, 10), -12);  // a height of -12 reads -12
  EXPECT_EQ(At(h.g, 60, 60), kQoDtedVoid);
  // a window: the index box around it, its origin on the file's posts
  const double req[4] = {45.502 * kDegDbDtedRead, 10.252 * kDegDbDtedRead, 45.52 * kDegDbDtedRead,
                         10.295 * kDegDbDtedRead};
  // The south and west edges go down to a post and the north and east edges up: 0.252 * 120 =
  // 30.24 gives column 30 and 0.295 * 120 = 35.4 gives column 36.
  GridHolder w(QoDbDtedDtemReadGrid(dem.c_str(), req, err));
  ASSERT_NE(w.g, nullptr);
  EXPECT_EQ(w.g->nLat, 4);                                     // rows 60 .. 63 (62.4 up to 63)
  EXPECT_EQ(w.g->nLon, 7);                                     // columns 30 .. 36
  EXPECT_NEAR(w.g->originLon, 10.25 * kDegDbDtedRead, 1e-12);  // column 30
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 7; ++c) EXPECT_EQ(At(w.g, r, c), At(h.g, 60 + r, 30 + c));
  const double miss[4] = {46.5 * kDegDbDtedRead, 10.2 * kDegDbDtedRead, 46.6 * kDegDbDtedRead,
                          10.3 * kDegDbDtedRead};
  EXPECT_EQ(QoDbDtedDtemReadGrid(dem.c_str(), miss, err), nullptr);
  // A box off the file has a code of its own, apart from the one for a file that cannot be read.
  EXPECT_EQ(err, QO_DB_ERR_DTED_MISS);
  // the registry reads through it
  QoDbDtedFreeAll(nullptr, err);
  QoDbDtedRegisterFormats(err);
  QoDbDtedAddSource(nullptr, QO_DTED_DEM, dem.c_str(), err);
  ASSERT_EQ(err, 0u);
  double lla[3] = {45.3 * kDegDbDtedRead, 10.3 * kDegDbDtedRead, 0};
  QoAsCbTerrainHeight(nullptr, lla, err);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(lla[2], At(h.g, 36, 36), 1.0);
  QoDbDtedFreeAll(nullptr, err);
}

TEST(TerrainDem, EachSpoiledFileGivesItsErrorWithThePath) {
  std::ifstream in(Data("n45e010.dem"), std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const fs::path path =
      fs::temp_directory_path() / ("pyx_dem_" + std::to_string(::getpid()) + ".dem");
  // A length of 0 keeps the file whole. The last case blanks the 880 bytes from byte 144 to the
  // end of a 1024-byte block, so the profile's header stays and its heights go.
  struct Case {
    const char* what;
    size_t at;
    std::string text;
    size_t length;
  } cases[] = {
      {"a short file", 0, "", 60000},
      {"no A record", 0, "", 500},
      {"zero profiles", 858, "     0", 0},
      {"a negative profile count", 858, "    -4", 0},
      {"more profiles than the file holds", 858, "  1201", 0},
      {"a corner without its exponent", 546, "   3.600000000000000 +04", 0},
      {"a profile without heights", 1024 + 5 * 1024 + 144, std::string(880, ' '), 0},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    // The cut comes before the replacement, and std::string::replace throws if its position lies
    // past the end, so the shortened cases use position 0 with an empty text.
    if (c.length) bytes.resize(c.length);
    bytes.replace(c.at, c.text.size(), c.text);
    {
      std::ofstream out(path, std::ios::binary);
      out << bytes;
    }
    QoUtErrorRecorder rec;
    QoErr err = 0;
    QoTDbDtedGrid* g = QoDbDtedDtemReadGrid(path.c_str(), nullptr, err);
    EXPECT_EQ(g, nullptr) << c.what;
    EXPECT_EQ(err, QO_DB_ERR_DTED_FILE) << c.what;
    EXPECT_TRUE(Posted(rec, path.string())) << c.what;
    QoDbDtedGridFree(g, err);
  }
  fs::remove(path);
}

// ---- MUSE raster files and world-terrain tiles (laid out by the script)

using ReadGridFn = QoTDbDtedGrid* (*)(const char*, const double*, QoErr&);

// Each line "lat lon height" (degrees, metres): the point's grid and height.
int CheckHeights(const std::string& table, const std::string& path, ReadGridFn read) {
  std::ifstream in(Data(table));
  double lat, lon, want;
  int n = 0;
  while (in >> lat >> lon >> want) {
    const double req[4] = {lat * kDegDbDtedRead, lon * kDegDbDtedRead, lat * kDegDbDtedRead,
                           lon * kDegDbDtedRead};
    QoErr err;
    GridHolder g(read(path.c_str(), req, err));
    EXPECT_NE(g.g, nullptr) << table << " " << lat << " " << lon;
    // ASSERT cannot be used in a function that returns a value, so a missing grid is recorded
    // above and skipped here before it is dereferenced.
    if (!g.g) continue;
    EXPECT_LE(g.g->nLat * g.g->nLon, 9) << table;
    EXPECT_NEAR(QoDbDtedGridHeight(g.g, lat * kDegDbDtedRead, lon * kDegDbDtedRead, err), want,
                1e-9)
        << table << " " << lat << " " << lon;
    EXPECT_EQ(err, 0u);
    ++n;
  }
  // The caller compares this with the number of lines it expects, which catches an empty table as
  // well as skipped points.
  return n;
}

TEST(TerrainMuse, HeaderHeightsAndReads) {
  const std::string path = Data("muse.dte");
  double b[4], sp;
  QoErr err;
  QoDbDtedMrasReadHeader(path.c_str(), b, &sp, err);
  ASSERT_EQ(err, 0u);
  const double want[4] = {45, 10, 45.5, 10.5};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(b[k], want[k] * kDegDbDtedRead, 1e-15) << k;
  EXPECT_NEAR(sp, kDegDbDtedRead / 120, 1e-16);
  EXPECT_EQ(CheckHeights("muse_heights.txt", path, QoDbDtedMrasReadGrid), 50);
  GridHolder all(QoDbDtedMrasReadGrid(path.c_str(), nullptr, err));
  ASSERT_NE(all.g, nullptr);
  EXPECT_EQ(all.g->nLat * all.g->nLon, 61 * 61);
  EXPECT_EQ(At(all.g, 5, 7), -12);
  // more than half a row wanted: whole rows in one read; a narrow window: a read per row
  QoDbDtedIoStats() = {};
  const double wide[4] = {45.1 * kDegDbDtedRead, 10.05 * kDegDbDtedRead, 45.2 * kDegDbDtedRead,
                          10.45 * kDegDbDtedRead};
  GridHolder w(QoDbDtedMrasReadGrid(path.c_str(), wide, err));
  ASSERT_NE(w.g, nullptr);
  // The window spans 0.4 degree, 48 of the 60 intervals, so the rows are read whole in one piece
  // and the read covers 61 posts a row, not the window's width.
  EXPECT_EQ(QoDbDtedIoStats().reads, 2u);  // the header and the rows
  EXPECT_EQ(QoDbDtedIoStats().largest, static_cast<uint64_t>(w.g->nLat) * 61 * 2);
  for (int r = 0; r < w.g->nLat; ++r)
    for (int c = 0; c < w.g->nLon; ++c)
      ASSERT_EQ(At(w.g, r, c), At(all.g, 11 + r, 5 + c)) << r << " " << c;
  QoDbDtedIoStats() = {};
  const double narrow[4] = {45.1 * kDegDbDtedRead, 10.05 * kDegDbDtedRead, 45.2 * kDegDbDtedRead,
                            10.1 * kDegDbDtedRead};
  GridHolder nw(QoDbDtedMrasReadGrid(path.c_str(), narrow, err));
  ASSERT_NE(nw.g, nullptr);
  // Only 6 intervals wide, so each row costs a read of just the wanted posts, after the 1024-byte
  // header.
  EXPECT_EQ(QoDbDtedIoStats().reads, 1u + nw.g->nLat);
  EXPECT_EQ(QoDbDtedIoStats().bytes, 1024u + 2u * nw.g->nLat * nw.g->nLon);
  const double miss[4] = {46 * kDegDbDtedRead, 10 * kDegDbDtedRead, 46.1 * kDegDbDtedRead,
                          10.1 * kDegDbDtedRead};
  EXPECT_EQ(QoDbDtedMrasReadGrid(path.c_str(), miss, err), nullptr);
  EXPECT_EQ(err, QO_DB_ERR_DTED_MISS);
}

TEST(TerrainMuse, EachSpoiledFileGivesItsErrorWithThePath) {
  std::ifstream in(Data("muse.dte"), std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const fs::path path =
      fs::temp_directory_path() / ("pyx_muse_" + std::to_string(::getpid()) + ".dte");
  // Packs a number as the file stores it, low byte first: 65536 becomes 00 00 01 00.
  auto le32 = [](int32_t v) {
    std::string s(4, '\0');
    for (int k = 0; k < 4; ++k)
      s[k] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * k)) & 0xFF);
    return s;
  };
  // The column count is at byte 184 and the row count right after it. In the last case both are
  // 65536, whose product is 2^32 and wraps to 0 in 32 bits, so the size has to be compared in
  // wider arithmetic.
  struct Case {
    const char* what;
    size_t at;
    std::string text;
    size_t length;
    bool magic;
  } cases[] = {
      {"a short file", 0, "", 5000, false},
      {"a short header", 0, "", 600, false},
      {"no magic", 2, le32(80000001), 0, true},
      {"zero columns", 184, le32(0), 0, false},
      {"negative rows", 188, le32(-61), 0, false},
      {"rows x columns beyond the file", 184, le32(65536) + le32(65536), 0, false},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    if (c.length) bytes.resize(c.length);
    bytes.replace(c.at, c.text.size(), c.text);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // reader opens it.
    std::ofstream(path, std::ios::binary) << bytes;
    QoUtErrorRecorder rec;
    QoErr err = 0;
    EXPECT_EQ(QoDbDtedMrasReadGrid(path.c_str(), nullptr, err), nullptr) << c.what;
    EXPECT_EQ(err, QO_DB_ERR_DTED_FILE) << c.what;
    EXPECT_TRUE(Posted(rec, path.string())) << c.what;
    // Checked both ways: code 52 must come first for the wrong magic number and must not come
    // first for the other cases.
    EXPECT_EQ(!rec.posts().empty() && rec.posts()[0].code == 52u, c.magic) << c.what;
  }
  fs::remove(path);
}

TEST(TerrainWorld, TilesHeightsAndFailures) {
  const std::string hdr = Data("world.hdr");
  double b[4], sp;
  QoErr err;
  QoDbDtedMtopReadHeader(hdr.c_str(), b, &sp, err);
  ASSERT_EQ(err, 0u);
  const double want[4] = {45, 10, 46, 11};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(b[k], want[k] * kDegDbDtedRead, 1e-15) << k;
  // 30 arc seconds in radians.
  EXPECT_NEAR(sp, 30 * 4.8481368110953e-6, 1e-18);
  EXPECT_EQ(CheckHeights("world_heights.txt", hdr, QoDbDtedMtopReadGrid), 50);
  QoDbDtedMtopReadHeader(Data("no_such.hdr").c_str(), b, &sp, err);
  EXPECT_EQ(err, QO_DB_ERR_DTED_HEADER);
  // only as far south as needed: a point near a tile's north edge reads a few rows of it
  QoDbDtedIoStats() = {};
  const double nearTop[4] = {45.99 * kDegDbDtedRead, 10.2 * kDegDbDtedRead, 45.99 * kDegDbDtedRead,
                             10.2 * kDegDbDtedRead};
  GridHolder g(QoDbDtedMtopReadGrid(hdr.c_str(), nearTop, err));
  ASSERT_NE(g.g, nullptr);
  // The point is 0.01 degree, 1.2 spacings, south of the edge. The bound is the 72-byte tile
  // header and three rows of 60 posts, 432 bytes.
  EXPECT_LE(QoDbDtedIoStats().bytes, 72u + 3 * 60 * 2);

  // a scratch copy: an absent tile, a tile shorter than its header says
  const fs::path dir = fs::temp_directory_path() / ("pyx_world_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Without a recursive option this copies only the files directly inside the directory, where the
  // tile used below lies.
  fs::copy(Data("world"), dir / "world");
  fs::copy_file(hdr, dir / "world.hdr");
  const std::string copy = (dir / "world.hdr").string();
  const double req[4] = {45.2 * kDegDbDtedRead, 10.2 * kDegDbDtedRead, 45.3 * kDegDbDtedRead,
                         10.3 * kDegDbDtedRead};  // tile 1-0
  {
    // The untouched copy has to read first; otherwise the refusals below could come from the
    // copying and not from the spoiled tile.
    GridHolder ok(QoDbDtedMtopReadGrid(copy.c_str(), req, err));
    ASSERT_NE(ok.g, nullptr);
  }
  {
    // the tile's own header, then 10 of the 60 rows it promises
    const std::string tile = (dir / "world" / "1-0.gz").string();
    std::vector<char> bytes(72 + 10 * 60 * 2);
    gzFile z = gzopen(tile.c_str(), "rb");
    ASSERT_EQ(gzread(z, bytes.data(), static_cast<unsigned>(bytes.size())),
              static_cast<int>(bytes.size()));
    gzclose(z);
    // Written back as a proper gzip stream, so that unpacking succeeds and only the missing rows
    // can be the reason for the refusal: 1272 bytes instead of 7272.
    z = gzopen(tile.c_str(), "wb");
    gzwrite(z, bytes.data(), static_cast<unsigned>(bytes.size()));
    gzclose(z);
  }
  // The first round meets the shortened tile, which is removed at the end of the round, so the
  // second meets an absent one. Both must give the same code and name the tile. Removing it again
  // in the second round does nothing.
  for (int round = 0; round < 2; ++round) {
    QoUtErrorRecorder rec;
    err = 0;
    QoTDbDtedGrid* bad = QoDbDtedMtopReadGrid(copy.c_str(), req, err);
    EXPECT_EQ(bad, nullptr) << round;
    EXPECT_EQ(err, QO_DB_ERR_DTED_FILE) << round;
    QoDbDtedGridFree(bad, err);
    EXPECT_TRUE(Posted(rec, (dir / "world" / "1-0.gz").string())) << round;
    fs::remove(dir / "world" / "1-0.gz");
  }
  fs::remove_all(dir);
}

TEST(TerrainWorld, TheRegistryHasItsReadersOnlyOnRequest) {
  QoErr err;
  QoDbDtedFreeAll(nullptr, err);
  QoDbDtedRegisterFormats(err);
  QoDbDtedAddSource(nullptr, QO_DTED_QRV, Data("world.hdr").c_str(), err);
  // Registering the formats gives no readers to this one, so its source is refused, while the MUSE
  // source is accepted at once. The same call succeeds after the install step.
  EXPECT_NE(err, 0u);
  QoDbDtedAddSource(nullptr, QO_DTED_MUSE, Data("muse.dte").c_str(), err);
  EXPECT_EQ(err, 0u);
  QoDbDtedInstallWorldTerrain(err);
  QoDbDtedAddSource(nullptr, QO_DTED_QRV, Data("world.hdr").c_str(), err);
  EXPECT_EQ(err, 0u);
  double lla[3] = {45.7 * kDegDbDtedRead, 10.7 * kDegDbDtedRead, 0};  // only the tiles cover it
  QoAsCbTerrainHeight(nullptr, lla, err);
  EXPECT_EQ(err, 0u);
  EXPECT_GT(lla[2], 0);
  QoDbDtedFreeAll(nullptr, err);
}

// ---- end to end: a terrain mask over the DTED cells

TEST(TerrainMaskFromCells, FollowsTheScriptsHorizon) {
  QoErr err;
  QoAsCbResetForTest();
  QoTAsCentBody* cb = QoAsTestSphere("Flat", 6378137.0, 3.986004418e14);
  QoDbDtedFreeAll(nullptr, err);
  QoDbDtedRegisterFormats(err);
  QoDbDtedAddSource(cb, QO_DTED_NIMA, Data("nima/DMED").c_str(), err);
  ASSERT_EQ(err, 0u);
  std::ifstream in(Data("horizon_n45e010.txt"));
  double siteHeight;
  ASSERT_TRUE(in >> siteHeight);
  double site[3] = {45.5 * kDegDbDtedRead, 10.45 * kDegDbDtedRead, 0};
  QoTAsDtedMask* mask = QoAsDtedComputeMask(cb, site, 2.0, 1, 0, err);
  ASSERT_NE(mask, nullptr) << err;
  // The site goes in with height 0 and the mask computation writes the ground height into it.
  EXPECT_NEAR(site[2], siteHeight, 1e-9);
  // One point for each degree from 0 to 360 with both ends kept, so the index is the azimuth in
  // degrees.
  ASSERT_EQ(mask->count, 361);
  int k, n = 0;
  double el;
  while (in >> k >> el) {
    EXPECT_NEAR(mask->points[k].elevation, el, 1e-6) << "azimuth " << k;
    ++n;
  }
  EXPECT_EQ(n, 73);
  EXPECT_GT(mask->points[90].elevation, 0.1);  // the ridge east of the site
  QoAsDtedFreeMask(mask, err);
  // The terrain source was added for this body, so the sources are released while the body still
  // exists.
  QoDbDtedFreeAll(nullptr, err);
  QoAsCbFree(cb, err);
  QoAsCbResetForTest();
}

}  // namespace

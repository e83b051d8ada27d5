// The texture converter's tiles and borders, and GeoTIFF input against GDAL's reading and
// pyproj's inverse of the corners (tools/make_geotiff_fixtures.py).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/QoUtError.h"
#include "maps/QoGx3dTexture.h"

namespace fs = std::filesystem;

namespace {

const std::string kFixtures = std::string(PYX_TEST_DATA_DIR) + "/maps/geotiff/";

// The fixtures' synthetic image (tools/make_geotiff_fixtures.py, pattern()).
std::vector<uint8_t> Pattern(int32_t h, int32_t w, int32_t c, int32_t seed) {
  std::vector<uint8_t> p(size_t(h) * w * c);
  for (int32_t i = 0; i < h; ++i)
    for (int32_t j = 0; j < w; ++j)
      for (int32_t k = 0; k < c; ++k)
        p[(size_t(i) * w + j) * c + k] =
            uint8_t((i * (7 + k) + j * (13 + 2 * k) + seed * (k + 1) + (i * j) % 17) % 256);
  return p;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const char* kind) {
  std::ifstream f(kFixtures + "reference.txt");
  std::vector<std::string> out;
  for (std::string l; std::getline(f, l);)
    if (l.rfind(kind, 0) == 0) out.push_back(l);
  return out;
}

bool Posted(const QoUtErrorRecorder& rec, const char* text) {
  for (const auto& p : rec.posts())
    if (p.code == QO_GX_TX_ERR && p.text.find(text) != std::string::npos) return true;
  return false;
}

class Texture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("pyx_tx_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

// Header length of a texture file: "P6\n# ...\n<w> <h>\n255\n".
size_t HeaderLength(const std::string& f) {
  size_t at = 0;
  for (int n = 0; n < 4; ++n) at = f.find('\n', at) + 1;
  return at;
}

}  // namespace

TEST(GeoTiff, FixturesAgainstGdalAndPyproj) {
  std::map<std::string, std::vector<std::vector<double>>> corners;
  for (const std::string& l : Lines("corner ")) {
    std::istringstream in(l.substr(7));
    std::string name;
    double i, j, lat, lon;
    in >> name >> i >> j >> lat >> lon;
    corners[name].push_back({i, j, lat, lon});
  }
  int accepted = 0, refused = 0;
  for (const std::string& l : Lines("file ")) {
    std::istringstream in(l.substr(5));
    std::string name, verdict;
    in >> name >> verdict;
    SCOPED_TRACE(name);
    const std::string path = kFixtures + name + ".tif";
    QoTGx3dGeoImage* im = QoGx3dReadGeoTiff(path.c_str());
    QoTGx3dGeoImage* hd = QoGx3dReadGeoTiffHeader(path.c_str());
    if (verdict == "refuse") {
      EXPECT_EQ(im, nullptr);
      EXPECT_EQ(hd, nullptr);
      QoGx3dGeoImageFree(im), QoGx3dGeoImageFree(hd);
      ++refused;
      continue;
    }
    ++accepted;
    int32_t w, h, c;
    std::string hex;
    in >> w >> h >> c >> hex;
    ASSERT_NE(im, nullptr);
    ASSERT_NE(hd, nullptr);
    EXPECT_EQ(hd->pixels, nullptr);
    EXPECT_EQ(im->width, w);
    EXPECT_EQ(im->height, h);
    EXPECT_EQ(im->channels, c);
    EXPECT_EQ(hd->width * hd->height * hd->channels, w * h * c);
    std::string bytes;
    for (size_t k = 0; k + 1 < hex.size(); k += 2)
      bytes.push_back(char(std::stoi(hex.substr(k, 2), nullptr, 16)));
    ASSERT_EQ(bytes.size(), size_t(w) * h * c);
    EXPECT_EQ(std::memcmp(im->pixels, bytes.data(), bytes.size()), 0)
        << "pixels differ from GDAL's reading";
    const auto& want = corners[name];
    ASSERT_EQ(im->tiePointCount, 4);
    ASSERT_EQ(want.size(), 4u);
    for (int k = 0; k < 4; ++k) {
      const QoTGx3dGeoCorner& g = im->corners[k];
      EXPECT_EQ(g.i, want[size_t(k)][0]);
      EXPECT_EQ(g.j, want[size_t(k)][1]);
      // 5 mm on the ground
      const double lat = want[size_t(k)][2] * M_PI / 180, lon = want[size_t(k)][3] * M_PI / 180;
      EXPECT_NEAR(g.lat, lat, 0.005 / 6.37e6) << "corner " << k;
      EXPECT_NEAR(g.lon, lon, 0.005 / (6.37e6 * std::cos(lat))) << "corner " << k;
      EXPECT_EQ(g.i, hd->corners[k].i);
      EXPECT_EQ(g.lat, hd->corners[k].lat);
    }
    // one tie point at (0, 0): eastings grow with the column, northings fall with the row
    EXPECT_GT(im->corners[2].lon, im->corners[1].lon);
    EXPECT_LT(im->corners[1].lat, im->corners[0].lat);
    QoGx3dGeoImageFree(im);
    uint8_t* kept = hd->pixels;
    QoGx3dGeoImageRelease(hd);
    EXPECT_EQ(kept, nullptr);
  }
  EXPECT_EQ(accepted, 5);
  EXPECT_EQ(refused, 6);
  EXPECT_EQ(QoGx3dReadGeoTiff((kFixtures + "missing.tif").c_str()), nullptr);
  EXPECT_EQ(QoGx3dReadGeoTiff((kFixtures + "reference.txt").c_str()), nullptr);
}

TEST(GeoTiff, TiePointsOfCodes) {
  const double one[6] = {0, 0, 0, 500000, 0, 0};
  int32_t n = 1;
  // a user-defined system and a projected one that is no UTM zone
  EXPECT_EQ(QoGx3dTiePointsToLatLon(32767, &n, one, 10, 10, 1, 1), nullptr);
  EXPECT_EQ(QoGx3dTiePointsToLatLon(3857, &n, one, 10, 10, 1, 1), nullptr);
  EXPECT_EQ(n, 1);
  // tie points other than one at (0, 0) are kept as they are; the central meridian on the
  // equator is exact
  const double two[12] = {5, 7, 0, 500000, 0, 0, 9, 3, 0, 500000, 1000000, 0};
  n = 2;
  QoTGx3dGeoCorner* c = QoGx3dTiePointsToLatLon(32611, &n, two, 10, 10, 1, 1);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(c[0].i, 5);
  EXPECT_EQ(c[0].j, 7);
  EXPECT_NEAR(c[0].lat, 0, 1e-15);
  EXPECT_NEAR(c[0].lon, -117 * M_PI / 180, 1e-15);
  EXPECT_EQ(c[1].i, 9);
  EXPECT_GT(c[1].lat, 0.15);
  std::free(c);
}

TEST_F(Texture, EntryChecksRefuse) {
  std::vector<uint8_t> px = Pattern(512, 512, 3, 1);
  struct Case {
    const char* name;
    std::string path;
    int32_t w, h, c, line;
    const uint8_t* px;
  } cases[] = {
      {"non-square", Path("a.txm"), 512, 256, 3, -1, px.data()},
      {"not a power of two", Path("a.txm"), 384, 384, 3, -1, px.data()},
      {"below 256", Path("a.txm"), 128, 128, 3, -1, px.data()},
      {"grey", Path("a.txm"), 256, 256, 1, -1, px.data()},
      {"line argument", Path("a.txm"), 256, 256, 3, 0, px.data()},
      {"no pixels", Path("a.txm"), 256, 256, 3, -1, nullptr},
      {"no path", "", 256, 256, 3, -1, px.data()},
      {"other extension", Path("a.png"), 256, 256, 3, -1, px.data()},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QoUtErrorRecorder rec;
    EXPECT_EQ(QoGx3dProcessTxFile(k.path.c_str(), k.w, k.h, k.c, k.px, 1, k.line, 0, 0, 1, 1, 1),
              0);
    EXPECT_TRUE(Posted(rec, "QoGx3dProcessTxFile:  Returning with an error\n"));
    EXPECT_FALSE(fs::exists(dir_ / "a.txm"));
  }
  EXPECT_EQ(QoGx3dTileCount(256), 2);
  EXPECT_EQ(QoGx3dTileCount(512), 6);
  EXPECT_EQ(QoGx3dTileCount(1024), 22);
  EXPECT_EQ(QoGx3dTileCount(4096), 342);
}

// The plain layout of a 1024-pixel image: 22 tiles, box filtered as numpy does it.
TEST_F(Texture, PlainTilesAgainstNumpy) {
  std::vector<uint8_t> px = Pattern(1024, 1024, 3, 3);
  const std::string path = Path("t.txm");
  ASSERT_EQ(
      QoGx3dProcessTxFile(path.c_str(), 1024, 1024, 3, px.data(), 1, -1, 30.5, -120, 31.5, -119, 2),
      1);
  const std::string f = ReadFile(path);
  const size_t head = HeaderLength(f);
  EXPECT_EQ(f.substr(0, head),
            "P6\n# 30.500000 -120.000000 31.500000 -119.000000\n256 5632\n255\n");
  ASSERT_EQ(f.size(), head + 22 * size_t(256 * 256 * 3));
  const auto* b = reinterpret_cast<const uint8_t*>(f.data()) + head;
  int checked = 0;
  for (const std::string& l : Lines("texel txm ")) {
    std::istringstream in(l.substr(10));
    int slot, r, c, rgb[3];
    in >> slot >> r >> c >> rgb[0] >> rgb[1] >> rgb[2];
    const int32_t side = slot == 0 ? 128 : 256;
    const uint8_t* p = b + size_t(slot) * 256 * 256 * 3 + (size_t(r) * side + size_t(c)) * 3;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(p[k], rgb[k]) << l;
    ++checked;
  }
  EXPECT_EQ(checked, 6 * 40 + 20);
  EXPECT_EQ(std::memcmp(b + 255, QoGx3dTxMark(2), 8), 0);
  // without the filter every reduced pixel is one source pixel: the root's stored row 0 is
  // source row 1020, its column j source column 4 j
  ASSERT_EQ(QoGx3dProcessTxFile(path.c_str(), 1024, 1024, 3, px.data(), 0, -1, 0, 0, 1, 1, 0), 1);
  const std::string g = ReadFile(path);
  const auto* root = reinterpret_cast<const uint8_t*>(g.data()) + HeaderLength(g) + 256 * 256 * 3;
  for (int j = 0; j < 256; j += 17)
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(root[3 * j + k], px[(1020 * 1024 + 4 * size_t(j)) * 3 + k]);
}

// The bordered layout of a 512-pixel image: leaves copied bottom row first, the root halved
// from them, borders from the neighbours' edges and, at the image's edges, the tile's own.
TEST_F(Texture, BorderedTiles) {
  std::vector<uint8_t> px = Pattern(512, 512, 3, 5);
  const std::string path = Path("t.txb");
  ASSERT_EQ(QoGx3dProcessTxFile(path.c_str(), 512, 512, 3, px.data(), 1, -1, 0, 0, 1, 1, 4), 1);
  const std::string f = ReadFile(path);
  const size_t head = HeaderLength(f);
  EXPECT_EQ(f.substr(0, head), "P6\n# 0.000000 0.000000 1.000000 1.000000\n258 1548\n255\n");
  constexpr size_t kSlot = 258 * 258 * 3;
  ASSERT_EQ(f.size(), head + 6 * kSlot);
  const auto* b = reinterpret_cast<const uint8_t*>(f.data()) + head;
  auto at = [&](int slot, int r, int c) {
    return b + slot * kSlot + (size_t(r) * 258 + size_t(c)) * 3;
  };
  auto src = [&](int r, int c) { return px.data() + (size_t(r) * 512 + size_t(c)) * 3; };
  auto same = [](const uint8_t* a, const uint8_t* z) { return std::memcmp(a, z, 3) == 0; };
  // tile 2: the lower-left leaf (rows 256-511, columns 0-255); tile 3 lower right; 5 upper left
  for (int r = 0; r < 256; r += 15)
    for (int c = 0; c < 256; c += 13) {
      EXPECT_TRUE(same(at(2, 256 - r, c + 1), src(256 + r, c)));
      EXPECT_TRUE(same(at(3, 256 - r, c + 1), src(256 + r, 256 + c)));
      EXPECT_TRUE(same(at(5, 256 - r, c + 1), src(r, c)));
    }
  // tile 2's right border is tile 3's left column; its top border tile 5's bottom row; its
  // left border and bottom border repeat its own edges; the corner towards tile 4 its pixel
  for (int k = 1; k <= 256; k += 11) {
    EXPECT_TRUE(same(at(2, k, 257), at(3, k, 1)));
    EXPECT_TRUE(same(at(2, 257, k), at(5, 1, k)));
    EXPECT_TRUE(same(at(2, k, 0), at(2, k, 1)));
    EXPECT_TRUE(same(at(2, 0, k), at(2, 1, k)));
  }
  EXPECT_TRUE(same(at(2, 257, 257), at(4, 1, 1)));
  EXPECT_TRUE(same(at(2, 0, 0), at(2, 1, 1)));
  // the root halves the source's 2 x 2 blocks: stored row i from source rows 511 - 2i, 510 - 2i
  for (int i = 0; i < 256; i += 7)
    for (int j = 0; j < 256; j += 9)
      for (int k = 0; k < 3; ++k) {
        int s = src(511 - 2 * i, 2 * j)[k] + src(511 - 2 * i, 2 * j + 1)[k] +
                src(510 - 2 * i, 2 * j)[k] + src(510 - 2 * i, 2 * j + 1)[k];
        EXPECT_EQ(at(1, i + 1, j + 1)[k], s >> 2);
      }
  // slot 0: the 128 level with its zero border first, then the mark
  auto mip = [&](int r, int c) { return b + (size_t(r) * 130 + size_t(c)) * 3; };
  EXPECT_EQ(mip(0, 0)[0] | mip(0, 1)[0] | mip(129, 129)[2] | mip(5, 0)[1], 0);
  EXPECT_EQ(std::memcmp(b + 255, QoGx3dTxMark(4), 8), 0);
  for (int k = 0; k < 3; ++k) {
    int s = at(1, 1, 1)[k] + at(1, 1, 2)[k] + at(1, 2, 1)[k] + at(1, 2, 2)[k];
    EXPECT_EQ(mip(1, 1)[k], s >> 2);
  }
}

// A failure leaves the old file as it was and no part of a new one; the steps leave a trail.
TEST_F(Texture, FailuresKeepTheOldFile) {
  std::vector<uint8_t> px = Pattern(256, 256, 3, 2);
  const std::string path = Path("keep.txb");
  ASSERT_EQ(QoGx3dProcessTxFile(path.c_str(), 256, 256, 3, px.data(), 1, -1, 0, 0, 1, 1, 0), 1);
  const std::string before = ReadFile(path);
  ASSERT_EQ(before.size(), HeaderLength(before) + 2 * size_t(258 * 258 * 3));
  {
    QoUtErrorRecorder rec;
    EXPECT_EQ(QoGx3dProcessTxFile(path.c_str(), 256, 256, 3, px.data(), 1, -1, 0, 0, 1, 1, 5), 0);
    EXPECT_TRUE(Posted(rec, "QoSc3dOutputMipmapTopNodeTxRAM:  Returning with an error\n"));
    EXPECT_TRUE(Posted(rec, "QoSc3dOutputQuadTreeTx:  Returning with an error\n"));
    EXPECT_TRUE(Posted(rec, "QoGx3dProcessTxFile:  Returning with an error\n"));
  }
  {
    QoUtErrorRecorder rec;
    EXPECT_EQ(
        QoGx3dProcessTxFile(Path("t.txm").c_str(), 256, 256, 3, px.data(), 1, -1, 0, 0, 1, 1, -1),
        0);
    EXPECT_TRUE(Posted(rec, "QoGx3dMipmapBlock:  Returning with an error\n"));
    EXPECT_TRUE(Posted(rec, "QoGx3dProcessTx:  Returning with an error\n"));
  }
  {
    QoUtErrorRecorder rec;
    const std::string none = Path("no/such/folder/t.txm");
    EXPECT_EQ(QoGx3dProcessTxFile(none.c_str(), 256, 256, 3, px.data(), 1, -1, 0, 0, 1, 1, 1), 0);
    EXPECT_TRUE(Posted(rec, "QoGx3dWriteTx:  Returning with an error\n"));
  }
  EXPECT_EQ(ReadFile(path), before);
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
  // a 256-pixel image: slot 1 is the image, bottom row first
  const auto* b =
      reinterpret_cast<const uint8_t*>(before.data()) + HeaderLength(before) + 258 * 258 * 3;
  for (int r = 0; r < 256; r += 5)
    EXPECT_EQ(
        std::memcmp(b + (size_t(256 - r) * 258 + 1) * 3, px.data() + size_t(r) * 256 * 3, 256 * 3),
        0);
}

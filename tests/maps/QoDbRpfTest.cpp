// Raster product frames, tables of contents and ADRG data sets, against what GDAL's NITF,
// RPFTOC and ADRG drivers decode from the same files (tools/make_rpf_fixtures.py).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "graphics/QoGxImage.h"
#include "maps/QoDbRpf.h"

namespace {

// Checks decoded pictures by hashing their rows and comparing the hex digest with a line of
// reference.txt, so no pixel data is stored with the expectations. The fixture loads those lines
// before each test and gives it a scratch folder for damaged copies. The tests go from whole
// frames and single sections through broken input, tables of contents and tiled images to loading
// the same files as background images. Rows and colour tables come back as separate allocations,
// and the tests release each with its own call.
const std::string kDir = PYX_TEST_DATA_DIR "/maps/rpf/";

// FNV-1a, xor first and then multiply. The running hash is passed in, so hashing separately
// allocated rows one after another gives the same value as hashing one contiguous picture.
uint64_t Fnv(uint64_t h, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}
constexpr uint64_t kFnv0 = 0xCBF29CE484222325ull;

// reference.txt: "<name> <what> <values...>"
std::map<std::string, std::vector<std::string>> Reference() {
  // Keyed by the first two words: a line "toc gdal a b" is stored as "toc gdal" -> {a, b}, and a
  // repeated key keeps its last line. A missing file gives an empty map, not an error.
  std::map<std::string, std::vector<std::string>> r;
  std::ifstream f(kDir + "reference.txt");
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream s(line);
    std::string a, b, v;
    s >> a >> b;
    std::vector<std::string> vals;
    while (s >> v) vals.push_back(v);
    r[a + " " + b] = vals;
  }
  return r;
}

std::string Read(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

class Rpf : public ::testing::Test {
 protected:
  void SetUp() override {
    ref_ = Reference();
    // The process id keeps test binaries running at the same time out of each other's folder.
    tmp_ = std::filesystem::temp_directory_path() / ("pyx_rpf_" + std::to_string(::getpid()));
    std::filesystem::create_directories(tmp_);
  }
  void TearDown() override {
    // The error code overload keeps a failed removal from throwing out of the teardown.
    std::error_code ec;
    std::filesystem::remove_all(tmp_, ec);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string p = (tmp_ / name).string();
    // The temporary stream closes at the end of this statement, so the bytes are on disc before a
    // reader gets the path. Writing the same name again replaces the old contents.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  // Needs QO_RPF_SIDE valid row pointers, so callers must have checked that the read succeeded.
  // rowBytes counts bytes, not pixels: three times the side for RGB rows.
  static uint64_t Hash(uint8_t** rows, size_t rowBytes) {
    uint64_t h = kFnv0;
    for (int y = 0; y < QO_RPF_SIDE; ++y) h = Fnv(h, rows[y], rowBytes);
    return h;
  }
  static std::string Hex(uint64_t v) {
    char b[20];
    // Padded to 16 digits because the result is compared as text; a hash with leading zeros would
    // otherwise not match.
    std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v));
    return b;
  }
  std::map<std::string, std::vector<std::string>> ref_;
  std::filesystem::path tmp_;
};

TEST_F(Rpf, FramesDecodeAsGdalDecodesThem) {
  ASSERT_FALSE(ref_.empty());
  struct Case {
    const char* name;
    int32_t kind;
  } cases[] = {{"cadrg.ntf", 4}, {"cib.ntf", 5}};
  for (const Case& c : cases) {
    std::string path = kDir + c.name;
    QoTDbRpfImageOut out{};
    // Starts as a failure, so the check for 0 also proves that the reader sets the code on
    // success.
    QoErr err = 1;
    QoDbRpfReadFrameRGB(path.c_str(), &out, err);
    ASSERT_EQ(err, 0u) << c.name;
    EXPECT_EQ(out.kind, 1);
    EXPECT_EQ(Hex(Hash(out.rows, 3 * QO_RPF_SIDE)), ref_[std::string(c.name) + " gdal"].at(0))
        << c.name;
    // the colour table, as GDAL lists it
    const auto& table = ref_[std::string(c.name) + " colours"];
    // The first value is the number of colours and the colours follow, so colour 0 is at position
    // 1. A wrong count ends the test here, before the loop can run past either list.
    ASSERT_EQ(out.colorCount, std::stoi(table.at(0)));
    for (int32_t i = 0; i < out.colorCount; ++i) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%06x", out.colors[i]);
      EXPECT_EQ(hex, table.at(size_t(i) + 1)) << c.name << " " << i;
    }
    QoErr e;
    QoDbRpfFreeFrameRGB(out.rows, e);
    QoMMemFree(out.colors, e);
    QoTDbRpfFrame* fr = QoDbRpfFrameOpen(path.c_str(), QO_RPF_ALL, err);
    ASSERT_NE(fr, nullptr);
    EXPECT_EQ(fr->productKind, c.kind);
    QoDbRpfFrameClose(fr, e);
  }
  // grey in one byte and in three
  QoTDbRpfImageOut one{}, three{};
  QoErr err;
  QoDbRpfReadFrameImage((kDir + "cib.ntf").c_str(), &one, 1, err);
  EXPECT_EQ(err, 0u);
  QoDbRpfReadFrameImage((kDir + "cib.ntf").c_str(), &three, 3, err);
  EXPECT_EQ(Hex(Hash(three.rows, 3 * QO_RPF_SIDE)), ref_["cib.ntf gdal"].at(0));
  // The same pixel is at byte x in the one-byte picture and at byte 3 * x in the other: column 300
  // is compared with byte 900. 1535 is the last column.
  for (int x : {0, 300, 1535}) EXPECT_EQ(one.rows[700][x], three.rows[700][3 * x]);
  QoDbRpfFreeFrameImage(one.rows, err);
  QoDbRpfFreeFrameImage(three.rows, err);
  QoMMemFree(one.colors, err);
  QoMMemFree(three.colors, err);
}

TEST_F(Rpf, MaskedSubframesStayBlackAndTheRestDecodeInOrder) {
  QoTDbRpfImageOut out{};
  QoErr err;
  // Subframes are 256 pixels square, six to a row, so number 7 is row 1 * 6 + column 1. The loops
  // below look at index bytes, one per pixel, not at colours.
  QoDbRpfReadFrameIndexes((kDir + "cadrg.ntf").c_str(), &out, err);
  ASSERT_EQ(err, 0u);
  // subframe 1 (row 0, column 1) is not stored; subframe 7 (row 1, column 1) is
  bool zero = true, any = false;
  for (int y = 0; y < 256; ++y)
    for (int x = 256; x < 512; ++x) zero &= out.rows[y][x] == 0;
  for (int y = 256; y < 512; ++y)
    for (int x = 256; x < 512; ++x) any |= out.rows[y][x] != 0;
  EXPECT_TRUE(zero);
  EXPECT_TRUE(any);
  QoDbRpfFreeFrameImage(out.rows, err);
  QoMMemFree(out.colors, err);
}

TEST_F(Rpf, SectionsOnlyAsAskedAndLittleEndianFramesRefused) {
  QoErr err;
  QoTDbRpfFrame* fr = QoDbRpfFrameOpen((kDir + "cadrg.ntf").c_str(), QO_RPF_COVERAGE, err);
  ASSERT_NE(fr, nullptr);
  EXPECT_EQ(err, 0u);
  ASSERT_NE(fr->sections.coverage, nullptr);
  EXPECT_EQ(fr->sections.compression, nullptr);
  EXPECT_DOUBLE_EQ(fr->sections.coverage->nwLat, 50.0);
  std::vector<uint8_t> row(QO_RPF_SIDE * 3);
  // All the row pointers share one buffer, which is enough because the decode is expected to be
  // refused.
  std::vector<uint8_t*> rows(QO_RPF_SIDE, row.data());
  QoDbRpfDecode(fr, rows.data(), 2, err);
  EXPECT_EQ(err, QO_RPF_BAD);  // nothing to decode from the coverage alone
  QoDbRpfFrameClose(fr, err);

  fr = QoDbRpfFrameOpen((kDir + "cadrg_le.ntf").c_str(), QO_RPF_ALL, err);
  ASSERT_NE(fr, nullptr);
  EXPECT_EQ(err, 0u);
  // The sections of a little-endian frame are still read with correct values, as the longitude and
  // the 32 colour records show; only reading its picture is refused, further down.
  EXPECT_TRUE(fr->header.littleEndian);
  ASSERT_NE(fr->sections.coverage, nullptr);
  EXPECT_DOUBLE_EQ(fr->sections.coverage->seLon, 11.0);
  ASSERT_NE(fr->sections.color, nullptr);
  EXPECT_EQ(fr->sections.color->tables.at(0).records, 32u);
  QoDbRpfFrameClose(fr, err);
  QoTDbRpfImageOut out{};
  QoDbRpfReadFrameRGB((kDir + "cadrg_le.ntf").c_str(), &out, err);
  EXPECT_EQ(err, QO_RPF_BAD);
  QoDbRpfFreeFrameRGB(out.rows, err);
  QoMMemFree(out.colors, err);
}

// Broken files: every one gives 9001 (or 9000), none a read out of bounds; the readers pass
// the error on instead of black rows.
TEST_F(Rpf, BrokenFramesGive9001) {
  std::string good = Read(kDir + "cadrg.ntf");
  // Overwrites in place without changing the length, so all later offsets in the file stay valid.
  // A search that found nothing passes npos, and replace then throws instead of testing an
  // undamaged file.
  auto patched = [&](size_t at, const std::string& bytes) {
    std::string s = good;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  // offsets of the parts of the fixture: the colormap offset record count and the first
  // lookup record count sit inside the RPF sections; find them by their known bytes
  size_t lookup = good.find(std::string("\x00\x01\x00\x00\x10\x00\x00\x04\x00\x08", 10));
  size_t colormap = good.find(std::string("\x00\x02\x00\x00\x00\x20\x04", 7));
  ASSERT_NE(lookup, std::string::npos);
  ASSERT_NE(colormap, std::string::npos);
  // The two count patches skip a two-byte field and replace the big-endian four-byte number after
  // it: 0x00001000 (4096) becomes 0x7FFFFFFF for the lookups, and 0x20 (32) becomes 8 for the
  // colours.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"not NITF", "JUNK" + good.substr(4)},
      {"no RPFHDR", patched(good.find("RPFHDR"), "RPFXXX")},
      {"truncated in the sections", good.substr(0, 2000)},
      {"truncated in the image", good.substr(0, good.size() - 100)},
      {"empty", ""},
      {"lookup table longer than the file",
       patched(lookup + 2, std::string("\x7f\xff\xff\xff", 4))},
      {"fewer colours than the lookups use",
       patched(colormap + 2, std::string("\x00\x00\x00\x08", 4))},
      {"more colour tables than written",
       patched(good.find(std::string("\x01\x00", 2) + std::string(12, ' ')),
               std::string("\x09", 1))},
  };
  for (const Case& c : cases) {
    std::string p = Write("broken.ntf", c.bytes);
    QoTDbRpfImageOut out{};
    QoErr err = 0;
    QoDbRpfReadFrameRGB(p.c_str(), &out, err);
    EXPECT_EQ(err, QO_RPF_BAD) << c.what;
    // a frame refused at its opening gives no picture rows
    if (c.bytes.size() < 4 || c.bytes.compare(0, 4, "NITF") != 0) {
      // Only the "JUNK" and the empty file get here. The other cases keep their NITF signature and
      // may fail after rows were allocated, so nothing is claimed about their rows.
      EXPECT_EQ(out.rows, nullptr) << c.what;
    }
    QoDbRpfFreeFrameRGB(out.rows, err);
    QoMMemFree(out.colors, err);
  }
  QoErr err = 0;
  EXPECT_EQ(QoDbRpfFrameOpen((tmp_ / "missing.ntf").c_str(), QO_RPF_ALL, err), nullptr);
  EXPECT_EQ(err, QO_RPF_BAD);
  // A null argument has its own code, distinct from the one for an unreadable file.
  QoDbRpfReadFrameRGB(nullptr, nullptr, err);
  EXPECT_EQ(err, QO_RPF_NULL);
}

TEST_F(Rpf, TableOfContentsFindsTheFramesOnDisc) {
  QoErr err;
  std::string ds = kDir + "dataset";
  QoTDbRpfToc* toc = QoDbRpfTocOpen((ds + "/A.TOC").c_str(), err);
  ASSERT_NE(toc, nullptr);
  EXPECT_EQ(err, 0u);
  ASSERT_NE(toc->sections.boundary, nullptr);
  EXPECT_EQ(toc->sections.boundary->rects.at(0).framesEW, 2u);
  EXPECT_STREQ(toc->sections.boundary->rects.at(0).productType, "CADRG");
  QoTList* frames = QoDbRpfTocFindFrames(ds.c_str(), toc, err);
  ASSERT_NE(frames, nullptr);
  std::vector<std::string> got;
  // List entries are numbered from 1 to count. Each path is copied into a string, made relative to
  // the data set, before the list is deleted.
  for (int32_t i = 1; i <= frames->count; ++i)
    got.push_back(
        std::filesystem::relative(static_cast<const char*>(QoUtListGetNthEntry(i, frames, err)), ds)
            .string());
  EXPECT_EQ(got,
            ref_["toc gdal"]);  // the upper-case name found in lower case; the absent one left out
  QoUtListDelete(frames, err);
  QoDbRpfTocClose(toc, err);
  for (const char* name : {"A_DOTDOT.TOC", "A_ABSOLUTE.TOC"}) {
    // These tables open normally; the refusal comes only when their frame paths are looked up.
    toc = QoDbRpfTocOpen((kDir + name).c_str(), err);
    ASSERT_NE(toc, nullptr);
    EXPECT_EQ(QoDbRpfTocFindFrames(ds.c_str(), toc, err), nullptr) << name;
    QoDbRpfTocClose(toc, err);
  }
  toc = QoDbRpfTocOpen((kDir + "cadrg.ntf").c_str(), err);  // a frame has no index
  EXPECT_EQ(QoDbRpfTocFindFrames(ds.c_str(), toc, err), nullptr);
  QoDbRpfTocClose(toc, err);
}

TEST_F(Rpf, AdrgSetsReadAsGdalDecodesThem) {
  QoErr err;
  std::string thf = kDir + "adrg/TRANSH01.THF";
  QoTDbAdrgSet* set = QoDbAdrgReadThf(thf.c_str(), err);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->rects.size(), 1u);
  // A reference into the set, so the images that QoDbAdrgReadGen adds below show up through it. It
  // must not be used after QoDbAdrgFree.
  const QoTDbAdrgRect& r = set->rects[0];
  EXPECT_EQ(r.genPath, kDir + "adrg/abcdef01/abcdef01.gen");
  // Longitudes take 11 characters and latitudes 10, since longitude has three digits of degrees.
  EXPECT_DOUBLE_EQ(QoDbAdrgAngle(r.cornerText[0], 11), 10.0);
  EXPECT_DOUBLE_EQ(QoDbAdrgAngle(r.cornerText[1], 10), 48.0);
  ASSERT_EQ(QoDbAdrgReadGen(set), 0u);
  ASSERT_EQ(r.images.size(), 1u);
  const QoTDbAdrgImage& im = r.images[0];
  EXPECT_EQ(im.six[4], 2);
  EXPECT_EQ(im.six[5], 3);
  EXPECT_EQ(im.tileIndex, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_DOUBLE_EQ(im.corner[2], 13.0);
  const auto& g = ref_["adrg gdal"];
  QoTGxMaTileContext ctx{&r, 0, 0};
  QoTGxMaTileImage out{};
  // The suffix names the first tile to read as _column_row, counted from 0, so _0_0 reads the
  // whole image.
  std::string tiles = im.path + "_0_0";
  QoGxMaImageReadTiles(tiles.c_str(), &ctx, &out, err);
  ASSERT_EQ(err, 0u);
  // Tiles are 128 pixels square: 2 rows by 3 columns make 256 lines of 384 pixels. The reference
  // holds width, height and hash in that order, and one tile's line takes 128 * 3 = 384 bytes.
  EXPECT_EQ(ctx.rowsRead * 128, std::stoi(g.at(1)));
  EXPECT_EQ(ctx.columnsRead * 128, std::stoi(g.at(0)));
  uint64_t h = kFnv0;
  for (int y = 0; y < ctx.rowsRead * 128; ++y)
    h = Fnv(h, out.rows[y], size_t(ctx.columnsRead) * 384);
  EXPECT_EQ(Hex(h), g.at(2));
  QoDbRpfFreeRows(out.rows, ctx.rowsRead * 128, err);

  // the edges of the image, an unstored tile, storage order without an index, bad names
  QoTDbAdrgRect copy = r;
  QoTDbAdrgImage& ci = copy.images[0];
  ctx.rect = &copy;
  // With 3 columns and 2 rows, _2_1 leaves one tile, while column 3 and row -1 are outside. Index
  // entry 99 points past the stored tiles; that read fails but still reports its 2 by 3 extent.
  struct Case {
    const char* suffix;
    std::vector<int32_t> index;
    QoErr err;
    int32_t rows, cols;
  } cases[] = {
      {"_2_1", {1, 2, 3, 4, 5, 6}, 0, 1, 1},
      {"_0_0", {1, 0, 3, 4, 5, 6}, 0, 2, 3},
      {"_0_0", {}, 0, 2, 3},
      {"_3_0", {1, 2, 3, 4, 5, 6}, QO_RPF_NULL, 0, 0},
      {"_0_-1", {1, 2, 3, 4, 5, 6}, QO_RPF_NULL, 0, 0},
      {"_0_0", {1, 2, 99, 4, 5, 6}, QO_RPF_BAD, 2, 3},
  };
  for (const Case& c : cases) {
    ci.tileIndex = c.index;
    ci.hasTileIndex = !c.index.empty();
    // Cleared so that counts from the previous case cannot pass for this one's, and so that a
    // refused name frees zero rows.
    ctx.rowsRead = ctx.columnsRead = 0;
    QoTGxMaTileImage o{};
    std::string name = im.path + c.suffix;
    QoGxMaImageReadTiles(name.c_str(), &ctx, &o, err);
    EXPECT_EQ(err, c.err) << c.suffix;
    EXPECT_EQ(ctx.rowsRead, c.rows) << c.suffix;
    EXPECT_EQ(ctx.columnsRead, c.cols) << c.suffix;
    if (o.rows && c.index.size() == 6 && c.index[1] == 0) {
      // Entry 0 marks the second tile as not stored, and its pixels read as 192. Byte 384 + 7 lies
      // in that tile; byte 7 is the same place in the first tile, which is stored.
      EXPECT_EQ(o.rows[5][384 + 7], 192);
      EXPECT_NE(o.rows[5][7], 192);
    }
    if (o.rows && c.index.empty()) {
      // Without an index the tiles are taken in stored order, which here equals the index 1 to 6,
      // so the hash must match the full reference.
      uint64_t hh = kFnv0;
      for (int y = 0; y < 256; ++y) hh = Fnv(hh, o.rows[y], 3 * 384);
      EXPECT_EQ(Hex(hh), g.at(2));
    }
    QoDbRpfFreeRows(o.rows, ctx.rowsRead * 128, err);
  }
  QoDbAdrgFree(set);
  EXPECT_EQ(QoDbAdrgReadThf((tmp_ / "none.thf").c_str(), err), nullptr);
  EXPECT_EQ(err, QO_RPF_BAD);
  EXPECT_EQ(QoDbAdrgReadGen(nullptr), QO_RPF_BAD);
}

TEST_F(Rpf, AdrgAngles) {
  // The text is sign, degrees, minutes, seconds and hundredths: 45, 12, 30 and 50 give 45.20847,
  // and the sign applies to the whole sum, not just to the degrees.
  EXPECT_DOUBLE_EQ(QoDbAdrgAngle("-451230.50", 10),
                   -(45 + 12 / 60.0 + 30 / 3600.0 + 50 / 360000.0));
  EXPECT_NEAR(QoDbAdrgAngle("+1234500.00", 11), 123 + 45 / 60.0, 1e-12);
}

TEST_F(Rpf, FramesAndTilesAsBackgroundImages) {
  QoGxMaRasterInstall();
  // The corners go in as south, west, north, east, in degrees.
  QoTGxImage* img =
      QoGxMaImageNew((kDir + "cadrg.ntf").c_str(), QO_GX_IMAGE_RPF_RGB, 49, 10, 50, 11);
  ASSERT_EQ(QoGxImageLoadPixels(img), 0u);
  EXPECT_EQ(img->width, 1536);
  EXPECT_EQ(img->pixels->colorCount, 32);
  EXPECT_EQ(img->cornerPixel, img->pixels->Index(0, 0));
  QoErr e;
  QoGxMaImageFree(img, e);
  std::string tiles = kDir + "adrg/abcdef01/abcdef01.img_1_0";
  img = QoGxMaImageNew(tiles.c_str(), QO_GX_IMAGE_TILED, 48, 10, 50, 13);
  ASSERT_EQ(QoGxImageLoadPixels(img), 0u);
  // Starting at column 1 leaves 2 of the 3 columns and both rows, so 2 * 128 = 256 each way.
  EXPECT_EQ(img->width, 256);
  EXPECT_EQ(img->height, 256);
  QoGxMaImageFree(img, e);
  // The loader is shared by the whole process, so it is taken out again before other tests run.
  QoGxSetRasterLoader(nullptr);
}

}  // namespace

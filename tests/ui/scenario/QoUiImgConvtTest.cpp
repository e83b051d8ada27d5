// The image converter on inputs GDAL wrote (tools/make_image_converter_fixtures.py): the
// folder scan with GeoTIFF corners as gdalinfo reports them, output names, the texture size
// rule, ".pos" files, the position checks and map picks.
#include <gtest/gtest.h>

#include <fstream>

#include "ScPageWorld.h"
#include "graphics/QoGxImageFile.h"
#include "ui/pages/scenario/QoUiImgConvt.h"

namespace {

// Drives the image converter through one request record, b, which the fixture fills afresh for
// every test with the scenario, the data folder, a temporary output folder and the scanned inputs.
// A test then picks inputs, formats and sizes, converts, and judges the result by the count
// returned, the files in the output folder and the message boxes collected by sctest::Boxes().
// Position setting and map picks are called directly on input records, without a conversion.
const std::string kDataUiImgConvt = std::string(PYX_TEST_DATA_DIR) + "/imgconv";

class ImgConv : public sctest::World {
 protected:
  pyxtest::TempFolder out;
  QoTUiImgConvert b;
  void SetUp() override {
    sctest::World::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so without this test the
    // lines below would run on a half-built world.
    if (HasFatalFailure()) return;
    b.scenario = sc;
    b.inputDirectory = kDataUiImgConvt;
    b.outputDirectory = out.path();
    b.inputs = QoUiImgConvScan(kDataUiImgConvt);
  }
  // Looks an input up by path, so the tests do not depend on the order of the scan. A missing name
  // is recorded as a failure but still gives 0, so the caller goes on with the first input.
  size_t Index(const char* name) const {
    for (size_t i = 0; i < b.inputs.size(); ++i)
      if (b.inputs[i].path == kDataUiImgConvt + "/" + name) return i;
    ADD_FAILURE() << name;
    return 0;
  }
};

}  // namespace

TEST_F(ImgConv, ScanPlacesTheInputs) {
  ASSERT_EQ(b.inputs.size(), 2u);
  const QoTImgConvInput& ppm = b.inputs[Index("coast.ppm")];
  EXPECT_EQ(ppm.width, 64);
  EXPECT_EQ(ppm.height, 32);
  EXPECT_TRUE(ppm.hasPosition && ppm.positionEditable);
  const QoTImgConvInput& tif = b.inputs[Index("geo.tif")];
  EXPECT_TRUE(tif.hasPosition);
  EXPECT_FALSE(tif.positionEditable);
  std::ifstream c(kDataUiImgConvt + "/corners.txt");
  double s, w, n, e;
  ASSERT_TRUE(c >> s >> w >> n >> e);
  EXPECT_NEAR(tif.south, s, 1e-9);
  EXPECT_NEAR(tif.west, w, 1e-9);
  EXPECT_NEAR(tif.north, n, 1e-9);
  EXPECT_NEAR(tif.east, e, 1e-9);
}

TEST_F(ImgConv, NamesSizesAndPositionFiles) {
  // Equal sides are written once (1024), unequal ones as width x height.
  EXPECT_EQ(QoUiImgConvOutputName("d", "coast", 1024, 1024, ".txm"), "d/coast_1024.txm");
  EXPECT_EQ(QoUiImgConvOutputName("d", "coast", 512, 256, ".bmp"), "d/coast_512x256.bmp");
  b.toConvert = {Index("coast.ppm")};
  b.formats = {QO_IMGCONV_TXM, QO_IMGCONV_BMP, QO_IMGCONV_PPM};
  b.sizes = {{512, 256}, {128, 128}, {256, 256}};
  // 512x256 and 128 are no texture sizes: bmp and ppm of all three, txm of 256 only
  EXPECT_EQ(QoUiImgConvConvert(&b), 7);
  int sizeMessages = 0;
  for (const auto& box : sctest::Boxes())
    if (box.size() == 3 && box[1] == "Image width and height must be powers of 2 and equal.")
      ++sizeMessages;
  // One box for each size refused as a texture. 128x128 gets the same text although it is square
  // and a power of 2.
  EXPECT_EQ(sizeMessages, 2);
  EXPECT_TRUE(std::filesystem::exists(out / "coast_256.txm"));
  EXPECT_FALSE(std::filesystem::exists(out / "coast_128.txm"));
  EXPECT_EQ(pyxtest::TempFolder::read(out / "coast_512x256.pos"),
            "10.000000 20.000000 18.000000 36.000000\n");
  int32_t w = 0, h = 0;
  uint8_t* px = nullptr;
  // The reader hands over a pixel buffer of 3 bytes a pixel, which the test releases with
  // QoMMemFree below.
  ASSERT_EQ(
      QoGxImageReadPxM((out / "coast_128.ppm").c_str(), 3, 3, 0, &w, &h, nullptr, nullptr, &px), 1);
  EXPECT_EQ(w, 128);
  EXPECT_EQ(h, 128);
  // the pixel at output (x, y) is the input's at (x / 2, y / 4), the scaler's nearest pixel
  const int x = 40, y = 100;
  // The 64x32 input is stretched by 2 across and 4 down, so output (40, 100) comes from input (20,
  // 25): first byte 20 * 4 = 80, second 25 * 8 = 200.
  EXPECT_EQ(px[(y * 128 + x) * 3 + 0], (x / 2 * 4) % 256);
  EXPECT_EQ(px[(y * 128 + x) * 3 + 1], (y / 4 * 8) % 256);
  QoErr e = 0;
  QoMMemFree(px, e);
}

TEST_F(ImgConv, ChecksBeforeConverting) {
  b.formats.clear();
  b.toConvert = {0};
  EXPECT_EQ(QoUiImgConvConvert(&b), 0);
  EXPECT_EQ(sctest::Boxes().back(),
            (std::vector<std::string>{"At least one output format must be selected"}));
  b.formats = {QO_IMGCONV_PPM};
  b.outputDirectory = out / "none";
  EXPECT_EQ(QoUiImgConvConvert(&b), 0);
  EXPECT_EQ(sctest::Boxes().back()[0], "Output directory cannot be written to!");

  QoTImgConvInput in = b.inputs[0];
  std::vector<std::string> lines;
  // The numbers are south, west, north, east. North equal to south (5 and 5) is already refused,
  // as is east equal to west below.
  EXPECT_FALSE(QoUiImgConvSetPosition(in, 5, 0, 5, 10, lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"North latitude must be greater",
                                             "than input south latitude!"}));
  EXPECT_FALSE(QoUiImgConvSetPosition(in, 0, 10, 5, 10, lines));
  // Comparing the whole vector also shows that the lines of the previous refusal are gone, not
  // added to.
  EXPECT_EQ(lines, (std::vector<std::string>{"East longitude must be greater",
                                             "than input west longitude!"}));
  EXPECT_DOUBLE_EQ(in.south, 10);  // the old position kept
  EXPECT_TRUE(QoUiImgConvSetPosition(in, 0, 0, 5, 10, lines));
  EXPECT_DOUBLE_EQ(in.north, 5);
}

TEST_F(ImgConv, PicksCycleAmongTheBoxesHoldingTheClick) {
  std::vector<QoTImgConvInput> in(3);
  std::vector<std::string> lines;
  QoUiImgConvSetPosition(in[0], 0, 0, 10, 10, lines);
  QoUiImgConvSetPosition(in[1], 5, 5, 15, 15, lines);
  QoUiImgConvSetPosition(in[2], 20, 20, 30, 30, lines);
  const std::vector<size_t> all = {0, 1, 2};
  EXPECT_EQ(QoUiImgConvPick(in, all, 7, 7, -1), 0);
  // The last argument is the current pick: the search goes on after it and wraps, passing over box
  // 2, which does not hold (7, 7).
  EXPECT_EQ(QoUiImgConvPick(in, all, 7, 7, 0), 1);
  EXPECT_EQ(QoUiImgConvPick(in, all, 7, 7, 1), 0);     // round again
  EXPECT_EQ(QoUiImgConvPick(in, all, 10, 3, -1), -1);  // north is outside
  EXPECT_EQ(QoUiImgConvPick(in, all, 0, 0, -1), 0);    // south and west are inside
  EXPECT_EQ(QoUiImgConvPick(in, {2}, 7, 7, -1), -1);
}

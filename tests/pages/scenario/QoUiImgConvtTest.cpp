// The image converter on inputs GDAL wrote (tools/make_image_converter_fixtures.py): the
// folder scan with GeoTIFF corners as gdalinfo reports them, output names, the texture size
// rule, ".pos" files, the position checks and map picks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "ScPageWorld.h"
#include "core/QoUtError.h"
#include "graphics/QoGxImageFile.h"
#include "graphics/QoGxSeg.h"
#include "objects/common/QoUtPctCmplt.h"
#include "pages/scenario/QoUiImgConvt.h"

namespace {

const std::string kDataUiImgConvt = std::string(PYX_TEST_DATA_DIR) + "/imgconv";
// the raster product and ADRG sets of the map readers, with the hashes of GDAL's decoding
const std::string kRpfUiImgConvt = std::string(PYX_TEST_DATA_DIR) + "/maps/rpf";

std::map<std::string, std::vector<std::string>> GdalHashesUiImgConvt() {
  std::map<std::string, std::vector<std::string>> r;
  std::ifstream f(kRpfUiImgConvt + "/reference.txt");
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string a, b, v;
    in >> a >> b;
    while (in >> v) r[a + " " + b].push_back(v);
  }
  return r;
}

// FNV-1a of a ppm's pixels, as the map readers' tests hash GDAL's rows; "" when it does not read.
std::string PpmHashUiImgConvt(const std::string& path, int32_t& w, int32_t& h) {
  uint8_t* px = nullptr;
  if (QoGxImageReadPxM(path.c_str(), 3, 3, 0, &w, &h, nullptr, nullptr, &px) != 1) return "";
  uint64_t v = 0xCBF29CE484222325ull;
  for (size_t i = 0; i < size_t(w) * size_t(h) * 3; ++i) v = (v ^ px[i]) * 0x100000001B3ull;
  QoErr e = 0;
  QoMMemFree(px, e);
  char b[20];
  std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v));
  return b;
}

class ImgConv : public sctest::World {
 protected:
  pyxtest::TempFolder out;
  QoTUiImgConvert b;
  void SetUp() override {
    sctest::World::SetUp();
    if (HasFatalFailure()) return;
    b.scenario = sc;
    b.inputDirectory = kDataUiImgConvt;
    b.outputDirectory = out.path();
    b.inputs = QoUiImgConvScan(kDataUiImgConvt);
  }
  size_t Index(const char* name) const {
    for (size_t i = 0; i < b.inputs.size(); ++i)
      if (b.inputs[i].path == kDataUiImgConvt + "/" + name) return i;
    ADD_FAILURE() << name;
    return 0;
  }
};

}  // namespace

TEST_F(ImgConv, ScanPlacesTheInputs) {
  ASSERT_EQ(b.inputs.size(), 3u);
  // a TIFF without geo-reference keys: its size from libtiff, its place from its ".pos" file
  const QoTImgConvInput& plain = b.inputs[Index("plain.tif")];
  EXPECT_EQ(plain.kind, QO_IMGCONV_IN_TIFF);
  EXPECT_EQ(plain.width, 64);
  EXPECT_EQ(plain.height, 32);
  EXPECT_TRUE(plain.hasPosition && plain.positionEditable);
  EXPECT_DOUBLE_EQ(plain.west, 100);
  EXPECT_DOUBLE_EQ(plain.north, 5);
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
  EXPECT_EQ(sizeMessages, 2);
  EXPECT_TRUE(std::filesystem::exists(out / "coast_256.txm"));
  EXPECT_FALSE(std::filesystem::exists(out / "coast_128.txm"));
  EXPECT_EQ(pyxtest::TempFolder::read(out / "coast_512x256.pos"),
            "10.000000 20.000000 18.000000 36.000000\n");
  int32_t w = 0, h = 0;
  uint8_t* px = nullptr;
  ASSERT_EQ(
      QoGxImageReadPxM((out / "coast_128.ppm").c_str(), 3, 3, 0, &w, &h, nullptr, nullptr, &px), 1);
  EXPECT_EQ(w, 128);
  EXPECT_EQ(h, 128);
  // the pixel at output (x, y) is the input's at (x / 2, y / 4), the scaler's nearest pixel
  const int x = 40, y = 100;
  EXPECT_EQ(px[(y * 128 + x) * 3 + 0], (x / 2 * 4) % 256);
  EXPECT_EQ(px[(y * 128 + x) * 3 + 1], (y / 4 * 8) % 256);
  QoErr e = 0;
  QoMMemFree(px, e);
  // GDAL reads the bitmap as the size asked, with the same pixel
  const std::string cmd = "gdallocationinfo -valonly " + (out / "coast_128.bmp") + " " +
                          std::to_string(x) + " " + std::to_string(y) + " 2>&1; gdalinfo " +
                          (out / "coast_512x256.bmp") + " 2>&1";
  std::string text;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) text.append(buf, n);
    ::pclose(p);
  }
  std::istringstream values(text);
  int r = -1, g = -1, bl = -1;
  values >> r >> g >> bl;
  EXPECT_EQ(r, (x / 2 * 4) % 256) << text.substr(0, 300);
  EXPECT_EQ(g, (y / 4 * 8) % 256);
  EXPECT_EQ(bl, (x / 2 * (y / 4)) % 256);
  EXPECT_NE(text.find("Size is 512, 256"), std::string::npos) << text.substr(0, 300);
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
  EXPECT_FALSE(QoUiImgConvSetPosition(in, 5, 0, 5, 10, lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"North latitude must be greater",
                                             "than input south latitude!"}));
  EXPECT_FALSE(QoUiImgConvSetPosition(in, 0, 10, 5, 10, lines));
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
  EXPECT_EQ(QoUiImgConvPick(in, all, 7, 7, 0), 1);
  EXPECT_EQ(QoUiImgConvPick(in, all, 7, 7, 1), 0);     // round again
  EXPECT_EQ(QoUiImgConvPick(in, all, 10, 3, -1), -1);  // north is outside
  EXPECT_EQ(QoUiImgConvPick(in, all, 0, 0, -1), 0);    // south and west are inside
  EXPECT_EQ(QoUiImgConvPick(in, {2}, 7, 7, -1), -1);
}

// The frames a table of contents lists and the images of an ADRG set are inputs placed by
// their own sections; converted at their own size they hold what GDAL decodes from them. A
// plain TIFF converts through libtiff to the pixels of the PPM made from the same raster.
TEST_F(ImgConv, RasterProductsAdrgAndPlainTiffAsGdalReadsThem) {
  const auto ref = GdalHashesUiImgConvt();
  ASSERT_FALSE(ref.empty());
  b.inputs = QoUiImgConvScan(kRpfUiImgConvt + "/dataset");
  ASSERT_EQ(b.inputs.size(), 1u);
  const QoTImgConvInput& frame = b.inputs[0];
  EXPECT_EQ(frame.path, kRpfUiImgConvt + "/dataset/" + ref.at("toc gdal").at(0));
  EXPECT_EQ(frame.kind, QO_IMGCONV_IN_RPF_RGB);
  EXPECT_FALSE(frame.positionEditable);
  EXPECT_DOUBLE_EQ(frame.north, 50);
  EXPECT_DOUBLE_EQ(frame.east, 11);
  EXPECT_EQ(frame.width, 1536);
  std::vector<QoTImgConvInput> adrg = QoUiImgConvScan(kRpfUiImgConvt + "/adrg");
  ASSERT_EQ(adrg.size(), 1u);
  EXPECT_EQ(adrg[0].kind, QO_IMGCONV_IN_ADRG);
  EXPECT_EQ(adrg[0].path, kRpfUiImgConvt + "/adrg/abcdef01/abcdef01.img_");
  EXPECT_EQ(adrg[0].width, std::stoi(ref.at("adrg gdal").at(0)));
  EXPECT_EQ(adrg[0].height, std::stoi(ref.at("adrg gdal").at(1)));
  EXPECT_DOUBLE_EQ(adrg[0].south, 48);
  EXPECT_DOUBLE_EQ(adrg[0].west, 10);
  EXPECT_DOUBLE_EQ(adrg[0].north, 50);
  EXPECT_DOUBLE_EQ(adrg[0].east, 13);
  b.inputs.push_back(adrg[0]);
  const std::vector<QoTImgConvInput> own = QoUiImgConvScan(kDataUiImgConvt);
  for (const QoTImgConvInput& in : own)
    if (in.path == kDataUiImgConvt + "/plain.tif" || in.path == kDataUiImgConvt + "/coast.ppm")
      b.inputs.push_back(in);
  ASSERT_EQ(b.inputs.size(), 4u);
  b.toConvert = {0, 1, 2, 3};
  b.formats = {QO_IMGCONV_PPM};
  b.sizes = {{1536, 1536}, {384, 256}, {64, 32}};
  // each input at every size; the hashes below are of the sizes that are the inputs' own
  EXPECT_EQ(QoUiImgConvConvert(&b), 12);
  int32_t w = 0, h = 0;
  EXPECT_EQ(PpmHashUiImgConvt(out / "frame001_1536.ppm", w, h), ref.at("cadrg.ntf gdal").at(0));
  EXPECT_EQ(PpmHashUiImgConvt(out / "abcdef01_384x256.ppm", w, h), ref.at("adrg gdal").at(2));
  EXPECT_EQ(pyxtest::TempFolder::read(out / "abcdef01_384x256.pos"),
            "48.000000 10.000000 50.000000 13.000000\n");
  EXPECT_EQ(PpmHashUiImgConvt(out / "plain_64x32.ppm", w, h),
            PpmHashUiImgConvt(out / "coast_64x32.ppm", w, h));
  EXPECT_EQ(pyxtest::TempFolder::read(out / "plain_64x32.pos"),
            "-5.000000 100.000000 5.000000 120.000000\n");
  EXPECT_EQ(PpmHashUiImgConvt(out / "frame001_64x32.ppm", w, h).size(), 16u);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 32);
}

// A cancel in the percent-complete display stops the conversion once the output being
// written is whole: the first file is there and complete, nothing after it.
TEST_F(ImgConv, CancelStopsAfterTheCurrentOutput) {
  static int updatesUiImgConvt = 0;
  updatesUiImgConvt = 0;
  static const QoTPctView view{[](const char*, int32_t) {},
                               [](double, const char*, int32_t) -> int32_t {
                                 ++updatesUiImgConvt;
                                 return 1;
                               },
                               [](int32_t) {}};
  QoUtPctCmpltSetView(&view);
  b.toConvert = {Index("coast.ppm"), Index("geo.tif")};
  b.formats = {QO_IMGCONV_BMP, QO_IMGCONV_PPM};
  b.sizes = {{32, 16}, {16, 16}};
  EXPECT_EQ(QoUiImgConvConvert(&b), 1);
  QoUtPctCmpltResetForTest();
  EXPECT_EQ(updatesUiImgConvt, 1);
  std::vector<std::filesystem::path> made;
  for (const auto& f : std::filesystem::directory_iterator(out.path()))
    made.push_back(f.path().filename());
  std::sort(made.begin(), made.end());
  EXPECT_EQ(made, (std::vector<std::filesystem::path>{"coast_32x16.bmp", "coast_32x16.pos"}));
  // 54 bytes of headers and 16 rows of 32 pixels
  EXPECT_EQ(std::filesystem::file_size(out / "coast_32x16.bmp"), 54u + 16u * 32u * 3u);
}

// The page as its dialog drives it: the Width and Height ranges, a chosen input folder
// listed with sizes and corners, the position edits of one editable input and the
// north/south check, the size list, the conversion list, map picks on every second notice,
// the replace question, and the folders and sizes kept for the next opening.
TEST_F(ImgConv, PageWidgetsAndTheirCallbacks) {
  const char* page = "Image Converter";
  QoTUiPageRec* rec = nullptr;
  auto* p = Open<QoTUiImgConvert>(sc, page, rec);
  ASSERT_NE(p, nullptr);
  EXPECT_DOUBLE_EQ(p->width.value, 1024);
  for (const char* bad : {"4", "8193"}) {
    const std::vector<std::string> why = QoUiEditParse(p->width, bad);
    ASSERT_FALSE(why.empty()) << bad;
    const std::string all = why[0] + (why.size() > 1 ? why[1] : "");
    EXPECT_NE(all.find('5'), std::string::npos) << all;
    EXPECT_NE(all.find("8192"), std::string::npos) << all;
  }
  EXPECT_TRUE(QoUiEditParse(p->width, "512").empty());
  EXPECT_TRUE(QoUiEditParse(p->height, "256").empty());

  p->inputBrowse.directory = kDataUiImgConvt;
  p->inputBrowse.change(p);
  ASSERT_EQ(p->inputList.rows.size(), 3u);
  size_t coast = 0;
  for (size_t i = 0; i < p->inputs.size(); ++i)
    if (p->inputList.rows[i].columns[0] == "coast.ppm") coast = i;
  EXPECT_EQ(p->inputList.rows[coast].columns[1], "64x32");
  EXPECT_NE(p->inputList.rows[coast].columns[2].find("10.000"), std::string::npos);
  EXPECT_EQ(p->setPosition.state.disabled, 1);
  p->inputList.rows[coast].selected = 1;
  p->inputList.change(p);
  EXPECT_EQ(p->setPosition.state.disabled, 0);
  EXPECT_NEAR(p->north.value, 18 * M_PI / 180, 1e-12);
  p->north.value = p->south.value;
  p->setPosition.change(p);
  EXPECT_EQ(sctest::Boxes().back(), (std::vector<std::string>{"North latitude must be greater",
                                                              "than input south latitude!"}));
  EXPECT_DOUBLE_EQ(p->inputs[coast].north, 18);
  p->north.value = 19 * M_PI / 180;
  p->setPosition.change(p);
  EXPECT_NEAR(p->inputs[coast].north, 19, 1e-12);

  // sizes: 512x256 added once and selected; removing it selects the last and loads it
  p->addSize.change(p);
  p->addSize.change(p);
  ASSERT_EQ(p->sizes.size(), 2u);
  EXPECT_EQ(p->sizeList.current, 2);
  EXPECT_EQ(p->sizeList.rows[1].columns, (std::vector<std::string>{"512", "256"}));
  p->removeSize.change(p);
  ASSERT_EQ(p->sizes.size(), 1u);
  EXPECT_EQ(p->sizeList.current, 1);
  EXPECT_DOUBLE_EQ(p->width.value, 1024);
  p->width.value = 32, p->height.value = 16;
  p->changeSize.change(p);
  EXPECT_EQ(p->sizes[0].width, 32);

  // the conversion list; a map pick on every second notice toggles the selection
  p->add.change(p);
  p->add.change(p);
  EXPECT_EQ(p->toConvert, (std::vector<size_t>{coast}));
  p->deselect.change(p);
  EXPECT_TRUE(p->selected.empty());
  p->pickOnMap.value = 1;
  p->pickOnMap.change(p);
  EXPECT_EQ(p->showOutlines.value, 1);
  QoTGxMapPoint click{};
  click.lat = 12 * M_PI / 180, click.lon = 30 * M_PI / 180, click.button = 1;
  QoUiImgConvClick(&click, reinterpret_cast<QoWord>(p));
  EXPECT_TRUE(p->selected.empty());
  QoUiImgConvClick(&click, reinterpret_cast<QoWord>(p));
  EXPECT_EQ(p->selected, (std::vector<size_t>{coast}));
  EXPECT_EQ(p->inputList.rows[coast].selected, 1);
  click.button = 3;  // the other button: the conversion list
  QoUiImgConvClick(&click, reinterpret_cast<QoWord>(p));
  QoUiImgConvClick(&click, reinterpret_cast<QoWord>(p));
  EXPECT_TRUE(p->toConvert.empty());
  p->add.change(p);
  // the outlines: three boxes in colour 1 width 1, the selected one in 2 width 3, the image
  // to convert in 2 width 3 over a fill of style 7
  ASSERT_NE(p->segments[0], 0);
  for (int k = 1; k <= 3; ++k) {
    const QoTGxSegment* seg = QoGxSegFindOrCreate(p->segments[k]);
    ASSERT_TRUE(seg && seg->elements) << k;
    std::vector<int32_t> colours, fills;
    std::vector<float> widths;
    int lines = 0;
    for (const QoTGxElement* el = seg->elements->first; el; el = el->next) {
      if (el->type == QO_GX_GCOL)
        colours.push_back(static_cast<const QoTGxIntRec*>(el->data)->value);
      if (el->type == QO_GX_GFIS) fills.push_back(static_cast<const QoTGxIntRec*>(el->data)->value);
      if (el->type == QO_GX_GLNW)
        widths.push_back(static_cast<const QoTGxFloatRec*>(el->data)->value);
      if (el->type == QO_GX_GPLN || el->type == QO_GX_GMLN) ++lines;
    }
    EXPECT_EQ(lines, k == 1 ? 3 : 1) << k;
    for (int32_t c : colours) EXPECT_EQ(c, k == 1 ? 1 : 2) << k;
    for (float w : widths) EXPECT_FLOAT_EQ(w, k == 1 ? 1.0f : 3.0f) << k;
    EXPECT_EQ(fills, k == 3 ? std::vector<int32_t>{7} : std::vector<int32_t>{}) << k;
  }
  // labelled: each file name without folder and extension at its box's centre
  p->labelOutlines.value = 1;
  p->labelOutlines.change(p);
  std::vector<std::string> labels;
  for (const QoTGxElement* el = QoGxSegFindOrCreate(p->segments[1])->elements->first; el;
       el = el->next)
    if (el->type == QO_GX_GMRE) {
      const auto* t = static_cast<const QoTGxMapTextRec*>(el->data);
      labels.push_back(t->text);
      if (labels.back() == "coast") {
        EXPECT_NEAR(t->lat, 14.5, 1e-9);
      }  // (10 + 19) / 2
    }
  std::sort(labels.begin(), labels.end());
  EXPECT_EQ(labels, (std::vector<std::string>{"coast", "geo", "plain"}));

  // convert: ppm written; a second time the replace question is asked and No keeps the file
  p->outputBrowse.directory = out.path();
  p->outputBrowse.change(p);
  EXPECT_EQ(p->outputDirectory, out.path());
  p->formatList.rows[QO_IMGCONV_PPM].selected = 1;
  p->convert.change(p);
  ASSERT_TRUE(std::filesystem::exists(out / "coast_32x16.ppm"));
  std::filesystem::resize_file(out / "coast_32x16.ppm", 10);
  sctest::YesNoAnswer() = false;
  p->convert.change(p);
  ASSERT_FALSE(sctest::Questions().empty());
  EXPECT_EQ(
      sctest::Questions().back(),
      (std::vector<std::string>{out / "coast_32x16.ppm" + " exists!", "Replace existing file?"}));
  EXPECT_EQ(std::filesystem::file_size(out / "coast_32x16.ppm"), 10u);
  p->outputBrowse.directory = out / "none";
  p->outputBrowse.change(p);
  EXPECT_EQ(sctest::Boxes().back(),
            (std::vector<std::string>{"Output directory cannot be written to!",
                                      "Check file permissions."}));
  EXPECT_EQ(p->outputDirectory, out.path());
  Free(sc, page, rec);

  // the next opening starts from the folders and sizes of this one
  p = Open<QoTUiImgConvert>(sc, page, rec);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->inputDirectory, kDataUiImgConvt);
  EXPECT_EQ(p->outputDirectory, out.path());
  ASSERT_EQ(p->sizes.size(), 1u);
  EXPECT_EQ(p->sizes[0].height, 16);
  EXPECT_EQ(p->inputs.size(), 3u);
  Free(sc, page, rec);
}

// A grey GeoTIFF is converted with its one band in each of the three channels, where it
// was refused before; GDAL wrote it from the red band of the raster the other inputs hold.
TEST_F(ImgConv, AGreyGeoTiffGivesItsBandInEveryChannel) {
  b.inputs = QoUiImgConvScan(std::string(PYX_TEST_DATA_DIR) + "/imgconv-grey");
  ASSERT_EQ(b.inputs.size(), 1u);
  EXPECT_EQ(b.inputs[0].kind, QO_IMGCONV_IN_TIFF);
  EXPECT_EQ(b.inputs[0].width, 64);
  EXPECT_EQ(b.inputs[0].height, 32);
  b.toConvert = {0};
  b.formats = {QO_IMGCONV_PPM};
  b.sizes = {{64, 32}};
  EXPECT_EQ(QoUiImgConvConvert(&b), 1);
  int32_t w = 0, h = 0;
  uint8_t* px = nullptr;
  ASSERT_EQ(
      QoGxImageReadPxM((out / "grey_64x32.ppm").c_str(), 3, 3, 0, &w, &h, nullptr, nullptr, &px),
      1);
  ASSERT_EQ(w, 64);
  ASSERT_EQ(h, 32);
  int wrong = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = px + (y * w + x) * 3;
      const int want = (x * 4) % 256;
      if (p[0] != want || p[1] != want || p[2] != want) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  QoErr e = 0;
  QoMMemFree(px, e);
}

// An ADRG set whose general file does not read lists none of its images and says which
// set it is, with the reader's own words.
TEST_F(ImgConv, AnAdrgSetWithoutItsGeneralFileIsSaidAndListsNothing) {
  namespace fs = std::filesystem;
  const fs::path set = fs::path(out.path()) / "adrg";
  fs::copy(kRpfUiImgConvt + "/adrg", set, fs::copy_options::recursive);
  fs::resize_file(set / "abcdef01" / "abcdef01.gen", 10);
  QoUtErrorRecorder posts;
  EXPECT_TRUE(QoUiImgConvScan(set.string()).empty());
  bool said = false;
  for (const auto& p : posts.posts())
    if (p.code == 9001 &&
        p.text.find("ADRG File problem opening/reading .gen file") != std::string::npos)
      said = true;
  EXPECT_TRUE(said);
  bool named = false;
  for (const auto& p : posts.posts())
    if (p.text.find((set / "TRANSH01.THF").string()) != std::string::npos) named = true;
  EXPECT_TRUE(named);
}

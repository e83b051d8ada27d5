// Saving a window's picture and printing it to PDF, checked with other programs' decoders
// (GDAL, netpbm, poppler's pdftoppm).
#include <cerrno>

#include "RenderSupport.h"
#include "core/QoMMem.h"
#include "graphics/QoGxImageFile.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxPrint.h"
#include "graphics/QoGxRecord.h"

namespace {

using namespace rt;

// Paints one small scene and checks what the image writers make of it. SetUp makes world units
// equal to the pixels of a 300 by 200 window with y growing downwards, so y 0 is the top row and y
// 199 the bottom one. After Paint, LayerRgb takes the expected bytes from the window and Decode
// brings a saved file back into the same packed red-green-blue layout, so the two strings can be
// compared directly.
class Saving : public Window {
 protected:
  void SetUp() override {
    Window::SetUp();
    QoGxWinSetClientSize(w_, 300, 200);
    QoGxSetWorldWindow(0, 200, 300, 0);
    Seg([] {
      QoGxSetLineColor(RED);
      double x[] = {0, 300}, y[] = {0, 0};
      QoGxAddPolyline(x, y, 2);  // the top row
      QoGxSetLineColor(BLUE);
      double y2[] = {199, 199};
      QoGxAddPolyline(x, y2, 2);  // the bottom row
      QoGxSetFillColor(GREEN);
      QoGxSetFillStyle(0);
      double px[] = {20, 120, 60, 20}, py[] = {30, 30, 150, 30};
      QoGxAddPolygon(px, py, 4);
    });
  }
  void TearDown() override {
    // A fault left armed would reach the saves of later tests, so it is cleared even when a test
    // stops early.
    QoGxImageSetWriteFault(0, 0);
    Window::TearDown();
  }
  std::string LayerRgb() {
    // Rows are packed without padding, 300 * 3 = 900 bytes each, so row 199 starts at byte 179100.
    std::string s(300 * 200 * 3, '\0');
    for (int y = 0; y < 200; ++y)
      w_->dynamicLayer->ReadRow(y, reinterpret_cast<uint8_t*>(&s[size_t(y) * 900]));
    return s;
  }
  std::string Decode(const std::string& file, const std::string& tool) {
    std::string ppm = file + ".ppm";
    // gdal_translate takes the name of its output file, while the other tools write to standard
    // output and need the redirection.
    std::string cmd = tool == "gdal" ? "gdal_translate -q -of PNM '" + file + "' '" + ppm + "'"
                                     : tool + " '" + file + "' > '" + ppm + "'";
    EXPECT_EQ(Run("(" + cmd + ")"), 0) << cmd;
    int32_t w = 0, h = 0, fw, fh;
    uint8_t* px = nullptr;
    // An unreadable picture gives an empty string, which cannot equal the 180000 bytes of
    // LayerRgb.
    if (!QoGxImageReadPxM(ppm.c_str(), 3, 3, 0, &w, &h, &fw, &fh, &px)) return "";
    std::string s(reinterpret_cast<char*>(px), size_t(w) * h * 3);
    QoErr e;
    QoMMemFree(px, e);
    return s;
  }
};

TEST_F(Saving, EveryFormatHoldsTheLastPaintedPicture) {
  Paint();
  std::string want = LayerRgb();
  ASSERT_EQ(want.substr(0, 3), std::string("\xff\0\0", 3));
  struct Case {
    int32_t format;
    const char* ext;
    const char* tool;
  } cases[] = {{0, ".bmp", "gdal"},
               {1, ".ras", "rasttopnm"},
               {2, ".rgb", "gdal"},
               {3, ".tif", "gdal"},
               {4, ".png", "gdal"}};
  for (const Case& c : cases) {
    std::string file = Tmp(std::string("frame") + c.ext);
    // err starts non-zero so that a call that leaves it untouched fails the check; the refused
    // format below starts from 0 for the same reason.
    QoErr err = 1;
    QoGxSaveWindowImage(c.format, file.c_str(), err);
    ASSERT_EQ(err, 0u) << c.format;
    EXPECT_TRUE(Decode(file, c.tool) == want) << c.format;
    EXPECT_STREQ(QoGxImageExtension(c.format), c.ext);
  }
  // a Windows bitmap holds the bottom row first
  std::string bmp = Read(Tmp("frame.bmp"));
  EXPECT_EQ(bmp.substr(54, 3), std::string("\xff\0\0", 3));  // blue, in blue-green-red order
  // The pixels follow 54 header bytes, and 900 is already a multiple of four, so rows carry no
  // padding: the last stored row, the red top one, starts at 54 + 900 * 199 = 179154.
  EXPECT_EQ(bmp.substr(54 + 900 * 199, 3), std::string("\0\0\xff", 3));
  QoErr err = 0;
  QoGxSaveWindowImage(5, Tmp("frame.xyz").c_str(), err);
  EXPECT_EQ(err, 10003u);
  EXPECT_FALSE(std::filesystem::exists(Tmp("frame.xyz")));
}

TEST_F(Saving, WriteFailuresLeaveNoFileAndSayWhy) {
  Paint();
  struct Case {
    int errnoValue;
    QoErr code;
  } cases[] = {{ENOSPC, 10004}, {EIO, 10005}};
  for (const Case& c : cases)
    for (int32_t format : {0, 1, 2, 3, 4}) {
      std::string file = Tmp("fail" + std::to_string(format));
      QoGxImageSetWriteFault(c.errnoValue, 40);
      QoErr err = 0;
      QoGxSaveWindowImage(format, file.c_str(), err);
      QoGxImageSetWriteFault(0, 0);
      EXPECT_EQ(err, c.code) << format;
      EXPECT_FALSE(std::filesystem::exists(file)) << format;
    }
  // The folder must be quite empty after the ten failed saves, which also catches a leftover under
  // another name.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp_), {}), 0);
}

TEST_F(Saving, TheMapWindowWriterSavesThroughTheWindowOfTheMap) {
  Paint();
  QoTGxMapEntry entry{};
  entry.window = w_;
  std::string file = Tmp("map.tif");
  EXPECT_EQ(QoGxMapImageWriter(file.c_str(), &entry, 3), 0u);
  EXPECT_TRUE(Decode(file, "gdal") == LayerRgb());
}

// Printing: the band of the page, every segment drawn (a dynamic marker too), no highlight.
class Printing : public Window {
 protected:
  std::string PrintToPdf(bool highlight, QoTGxPrintJob& job) {
    QoErr e;
    // The fixture has already set up a window, and one test calls this method twice, so the old
    // device goes before a new one is made.
    QoGxDeviceFree(e);
    Window::SetUp();
    QoGxWinSetClientSize(w_, 400, 200);
    QoGxSetWorldWindow(-180, -90, 180, 90);
    Seg([] {
      QoGxSetFillColor(WHITE);
      QoGxSetFillStyle(0);
      double x[] = {-180, 0, 0, -180, -180}, y[] = {-90, -90, 90, 90, -90};
      QoGxAddPolygon(x, y, 5);
    });
    Seg(
        [&] {
          QoGxSetMarkerColor(RED);
          if (highlight) QoGxSetHighlight(2);
          QoGxAddMarker(90, 0, highlight ? -5 : 5);
        },
        true);
    Paint();
    std::string pdf = Tmp(highlight ? "h.pdf" : "p.pdf");
    job = QoTGxPrintJob{};
    job.printer = QoGxQtPdfOpen(pdf.c_str(), 8, 11, 600);
    job.ppiX = job.ppiY = 600;
    QoGxPrintWindow(w_, root_, &job);
    EXPECT_EQ(QoGxQtPdfClose(job.printer), 0u);
    std::string base = Tmp(highlight ? "h" : "p");
    EXPECT_EQ(Run("pdftoppm -r 60 -singlefile -aa no -aaVector no '" + pdf + "' '" + base + "'"),
              0);
    return Read(base + ".ppm");
  }
};

TEST_F(Printing, TheBandDynamicMarkersAndNoHighlight) {
  QoTGxPrintJob job;
  std::string page = PrintToPdf(false, job);
  EXPECT_EQ(job.left, 0);
  EXPECT_EQ(job.right, 4800);
  // The page is 8 * 600 = 4800 wide and 11 * 600 = 6600 high. A 400 by 200 window fills the width
  // at half that height, 2400, and is centred: (6600 - 2400) / 2 = 2100 to 4500.
  EXPECT_EQ(job.top, 2100);
  EXPECT_EQ(job.bottom, 4500);
  std::string ppm = Tmp("p.ppm");
  int32_t w, h, fw, fh;
  uint8_t* px = nullptr;
  ASSERT_EQ(QoGxImageReadPxM(ppm.c_str(), 3, 3, 0, &w, &h, &fw, &fh, &px), 1);
  ASSERT_EQ(w, 480);
  ASSERT_EQ(h, 660);
  auto at = [&](int x, int y) {
    const uint8_t* p = px + (size_t(y) * w + x) * 3;
    return uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
  };
  // At 60 dots to the inch one picture pixel is ten printer units, so row 300 is unit 3000, inside
  // the band, and rows 100 and 600 lie outside it.
  EXPECT_EQ(at(100, 100), kWhite);  // paper above the band
  EXPECT_EQ(at(100, 300), kWhite);  // the white half of the map
  EXPECT_EQ(at(350, 300), kBlack);  // the black background of the other half
  EXPECT_EQ(at(100, 600), kWhite);  // paper below
  // the marker at longitude 90: x = 3/4 of 4790 px, y = the middle of the band (printer size 5)
  int mx = int(0.75 * 4790 / 10), my = (2100 + 4490) / 2 / 10;
  // The search covers 13 by 13 pixels around (359, 329), since the exact outline of the marker is
  // not fixed here.
  int red = 0;
  for (int y = my - 6; y <= my + 6; ++y)
    for (int x = mx - 6; x <= mx + 6; ++x)
      red += (at(x, y) >> 16) > 128 && (at(x, y) & 0xffff) < 0x4040;
  EXPECT_GT(red, 8);
  QoErr e;
  QoMMemFree(px, e);
  // a highlighted marker prints the same picture
  EXPECT_TRUE(PrintToPdf(true, job) == page);
}

TEST_F(Printing, PenWidthsAreTripledOnPrinters) {
  Seg([] {
    QoGxSetLineColor(RED);
    QoGxSetLineWidth(2);
    double x[] = {0, 100}, y[] = {0, 50};
    QoGxAddPolyline(x, y, 2);
  });
  QoGxCanvas* page = QoGxRecordCanvasNew(4800, 6600, QO_GX_CANVAS_PRINTER);
  QoTGxPrintJob job{};
  job.printer = page;
  job.ppiX = job.ppiY = 600;
  // Forgets earlier primitives, so that the widest pen found below comes from this print alone.
  QoGxRecordPrimitivesClear();
  QoGxPrintWindow(w_, root_, &job);
  int widest = 0;
  for (const QoTGxPrimitive& p : QoGxRecordedPrimitives())
    if (p.op == QoTGxPrimitive::PEN) widest = std::max(widest, p.width);
  EXPECT_EQ(widest, 6);
  delete page;
}

}  // namespace

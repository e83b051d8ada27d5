// Charts drawn with QPainter, looked at as a person would: the plot frame where the layout
// says, the series colour at its data points, the ground elsewhere; the same picture as PNG,
// BMP and PDF (read back with poppler's pdftoppm); mapping and picking on the drawn layout.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "platform/PxConfig.h"
#include "render/QoGxQtCanvas.h"
#include "render/QoXrtQtDraw.h"
#include "render/chart/QoXrtChart.h"

namespace {

namespace fs = std::filesystem;

// Red sits in the low byte here but in the high byte of a QRgb, which is why the image checks look
// for 0xff0000.
constexpr int32_t kRed = 0x0000ff;  // 0x00bbggrr

// Gives each test a chart of the line y = x from 0 to 10 on both axes, with a hole at 6. SetUp
// also paints it once into a 400 by 300 image, because the pixel positions that At, XrtUnmap and
// XrtPick work with come from the layout of a painting. Tests that paint at another size or change
// the limits therefore change what At answers.
class XrtDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    QoXrtQtInstall();
    // The process number keeps test programs running at the same time out of each other's folder.
    tmp_ = fs::temp_directory_path() / ("pyx_xrt_" + std::to_string(::getpid()));
    fs::create_directories(tmp_);
    for (int i = 0; i <= 10; ++i) {
      x_[i] = i;
      y_[i] = i;
    }
    y_[6] = XRT_HOLE;  // a gap between 5 and 7
    series_ = {11, x_, y_};
    set_ = {2, 0, XRT_HOLE, 1, &series_};
    // One pixel wide and red: the dense series test draws its reference with a pen of the same
    // width and colour.
    style_ = {0, 2, kRed, 1, 1, kRed, 0, 0, 0};
    styles_[0] = &style_;
    chart_ = XrtCreate();
    // The list of pairs ends with 0. The limits must be written as doubles (0.0, not 0), because a
    // variable argument list does not convert an int to the double that is read.
    XrtSetValues(chart_, XRT_DATA1, &set_, XRT_STYLES1, styles_, XRT_X_MIN, 0.0, XRT_X_MAX, 10.0,
                 XRT_Y_MIN, 0.0, XRT_Y_MAX, 10.0, 0);
    // the layout of a 400 by 300 window
    QImage scratch(400, 300, QImage::Format_RGB32);
    QPainter p(&scratch);
    QoXrtQtPaint(chart_, p, scratch.rect(), true);
  }
  void TearDown() override {
    XrtDestroy(chart_);
    // Recording is switched on by one test and is not tied to its chart, so it is switched off
    // here for the tests that follow.
    XrtRecord(false);
    // With an error code remove_all reports a failure instead of throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(tmp_, ec);
  }
  QPoint At(double x, double y) const {
    double px = 0, py = 0;
    // Maps data values through the layout in force now, without looking at the series, so it also
    // gives a pixel for (6, 6), where the series has a hole.
    XrtUnmap(chart_, 1, x, y, &px, &py);
    return {static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py))};
  }
  // The colour within one pixel of p that is nearest to `want`.
  static bool Near(const QImage& img, QPoint p, QRgb want, int slack = 1) {
    // Wants an exact match of the colour, alpha left out, in a square around p: 3 by 3 pixels for
    // slack 1, 5 by 5 for slack 2, and p alone for 0. Pixels outside the image are skipped.
    for (int dy = -slack; dy <= slack; ++dy)
      for (int dx = -slack; dx <= slack; ++dx) {
        const QPoint q = p + QPoint(dx, dy);
        if (img.rect().contains(q) && (img.pixel(q) & 0xffffff) == (want & 0xffffff)) return true;
      }
    return false;
  }
  // What a person sees: frame, red points on the line, the gap empty, white ground.
  void LooksRight(const QImage& img, int slack) {
    // A failed ASSERT leaves only this helper; the calling test goes on with its next statement.
    ASSERT_FALSE(img.isNull());
    ASSERT_EQ(img.width(), 400);
    const QoTXrtLayout& L = XrtLayout(chart_);
    // the frame: black along its four sides
    for (int i = 5; i < L.plotWidth; i += 37) {
      EXPECT_TRUE(Near(img, {L.left + i, L.top}, qRgb(0, 0, 0), slack)) << "top side at " << i;
      EXPECT_TRUE(Near(img, {L.left + i, L.top + L.plotHeight}, qRgb(0, 0, 0), slack))
          << "bottom side at " << i;
    }
    for (int i = 5; i < L.plotHeight; i += 31) {
      EXPECT_TRUE(Near(img, {L.left, L.top + i}, qRgb(0, 0, 0), slack)) << "left side at " << i;
      EXPECT_TRUE(Near(img, {L.left + L.plotWidth, L.top + i}, qRgb(0, 0, 0), slack))
          << "right side at " << i;
    }
    // Points 0 and 10 fall on the corners of the frame and 6 is the hole, so these three are left
    // out.
    for (int v : {1, 2, 3, 4, 5, 7, 8, 9})
      EXPECT_TRUE(Near(img, At(v, v), qRgb(255, 0, 0), slack)) << "point " << v;
    // halfway along the gap, and well away from the line
    EXPECT_FALSE(Near(img, At(6, 6), qRgb(255, 0, 0), 0));
    // (2, 8) and (8, 2) lie far on either side of the line y = x, so both must show the bare
    // ground.
    EXPECT_EQ(img.pixel(At(2, 8)) & 0xffffff, 0xffffffu);
    EXPECT_EQ(img.pixel(At(8, 2)) & 0xffffff, 0xffffffu);
  }
  XrtChart* chart_ = nullptr;
  double x_[11], y_[11];
  QoTXrtSeries series_;
  QoTXrtDataSet set_;
  QoTXrtSeriesStyle style_;
  QoTXrtSeriesStyle* styles_[2] = {nullptr, nullptr};
  fs::path tmp_;
};

TEST_F(XrtDraw, PngShowsFrameSeriesAndGapAtTheirPixels) {
  const std::string file = (tmp_ / "chart.png").string();
  ASSERT_EQ(XrtDrawToFile(chart_, file.c_str(), 1), 1);
  // Naming the format makes the read fail if the file holds some other kind of picture.
  QImage img(QString::fromStdString(file), "PNG");
  LooksRight(img, 1);
  // nothing of the new file is left beside it
  int entries = 0;
  // A temporary file that was not renamed or removed would make this count 2.
  for (const auto& e : fs::directory_iterator(tmp_)) entries += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 1);
}

TEST_F(XrtDraw, OtherExtensionsWriteBmpAndPdfReadsBackTheSame) {
  const std::string bmp = (tmp_ / "chart.bmp").string();
  ASSERT_EQ(XrtDrawToFile(chart_, bmp.c_str(), 1), 1);
  {
    std::ifstream f(bmp, std::ios::binary);
    char magic[2] = {};
    f.read(magic, 2);
    EXPECT_EQ(std::string(magic, 2), "BM");
  }
  LooksRight(QImage(QString::fromStdString(bmp), "BMP"), 1);

  const std::string pdf = (tmp_ / "chart.pdf").string();
  ASSERT_EQ(XrtDrawToFile(chart_, pdf.c_str(), 1), 1);
  const std::string base = (tmp_ / "page").string();
  // 96 pixels to the inch: the page's pixels are the chart's
  const std::string cmd =
      "pdftoppm -r 96 -singlefile -png -aa no -aaVector no '" + pdf + "' '" + base + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  QImage page(QString::fromStdString(base + ".png"));
  // Another program has drawn these pixels, so lines may stand one pixel further off than in the
  // PNG and BMP. LooksRight still wants the page exactly 400 pixels wide.
  LooksRight(page, 2);
}

TEST_F(XrtDraw, GridLinesStandAtTheirSpacingAndNowhereElse) {
  // Over the range 0 to 10 this gives vertical lines inside the plot at 2.5, 5 and 7.5, and one
  // horizontal line at 5.
  XrtSetValues(chart_, XRT_X_GRID, 2.5, XRT_Y_GRID, 5.0, 0);
  QImage img(400, 300, QImage::Format_RGB32);
  {
    QPainter p(&img);
    QoXrtQtPaint(chart_, p, img.rect(), true);
  }
  const QoTXrtLayout& L = XrtLayout(chart_);
  // Counts the pixels of the exact grid grey in the column of data value v, staying two pixels
  // clear of the frame at both ends.
  auto grayInColumn = [&](double v) {
    const int x = At(v, 0).x();
    int n = 0;
    for (int y = L.top + 2; y < L.top + L.plotHeight - 2; ++y)
      n += (img.pixel(x, y) & 0xffffff) == 0xc0c0c0u;
    return n;
  };
  auto grayInRow = [&](double v) {
    const int y = At(0, v).y();
    int n = 0;
    for (int x = L.left + 2; x < L.left + L.plotWidth - 2; ++x)
      n += (img.pixel(x, y) & 0xffffff) == 0xc0c0c0u;
    return n;
  };
  // dotted: about every other pixel along the line
  for (double v : {2.5, 5.0, 7.5}) EXPECT_GT(grayInColumn(v), L.plotHeight / 4) << v;
  // between them only where the lines of the other axis cross
  for (double v : {1.25, 6.25}) EXPECT_LE(grayInColumn(v), 1) << v;
  EXPECT_GT(grayInRow(5.0), L.plotWidth / 4);
  // Row 2.5 has no line of its own and only meets the three vertical ones, hence at most 3 grey
  // pixels; a column between lines meets the single horizontal one, hence at most 1.
  EXPECT_LE(grayInRow(2.5), 3);
}

TEST_F(XrtDraw, ADenseSeriesCoversThePixelsOfEveryOneOfItsSegments) {
  // 4 000 points jumping up and down, about a dozen to a pixel column
  std::vector<double> x(4000), y(4000);
  for (size_t i = 0; i < x.size(); ++i) {
    // Dividing by 3999, not 4000, puts the last point exactly on the right limit, 10.
    x[i] = 10.0 * static_cast<double>(i) / static_cast<double>(x.size() - 1);
    // The product of sine and cosine stays within -1 and 1, so y stays within 0.5 and 9.5 and no
    // segment leaves the plot. A step of 0.7 radians makes about nine points to a swing.
    y[i] = 5 +
           4.5 * std::sin(static_cast<double>(i) * 0.7) * std::cos(static_cast<double>(i) * 0.0013);
  }
  QoTXrtSeries dense{static_cast<int32_t>(x.size()), x.data(), y.data()};
  QoTXrtDataSet set{2, 0, XRT_HOLE, 1, &dense};
  // Only the data are replaced; the red style from SetUp stays in force and gives the colour
  // counted below.
  XrtSetValues(chart_, XRT_DATA1, &set, 0);
  QImage img(400, 300, QImage::Format_RGB32);
  {
    QPainter p(&img);
    QoXrtQtPaint(chart_, p, img.rect(), true);
  }
  // every segment drawn on its own
  QImage all(400, 300, QImage::Format_RGB32);
  all.fill(Qt::white);
  {
    QPainter p(&all);
    QPen pen(QColor(255, 0, 0));
    pen.setWidthF(1);
    // A flat cap adds nothing beyond the end points, so the reference covers just the segments
    // themselves.
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    std::vector<QPointF> pts;
    for (size_t i = 0; i < x.size(); ++i) {
      double px = 0, py = 0;
      // The positions stay unrounded, unlike those of At, and come from the layout of the picture
      // just painted, so both images share one mapping.
      XrtUnmap(chart_, 1, x[i], y[i], &px, &py);
      pts.emplace_back(px, py);
    }
    p.drawPolyline(pts.data(), static_cast<int>(pts.size()));
  }
  const QoTXrtLayout& L = XrtLayout(chart_);
  int red = 0, differ = 0;
  // Starts one pixel inside the frame, whose pixels are not part of the comparison.
  for (int py = L.top + 1; py < L.top + L.plotHeight; ++py)
    for (int px = L.left + 1; px < L.left + L.plotWidth; ++px) {
      const bool a = (img.pixel(px, py) & 0xffffff) == 0xff0000u,
                 b = (all.pixel(px, py) & 0xffffff) == 0xff0000u;
      red += b;
      // Counts pixels missing from the chart's picture as well as pixels it has too many.
      differ += a != b;
    }
  // Without a good share of red, more than a quarter of the plot, two nearly empty pictures would
  // pass the next check.
  EXPECT_GT(red, L.plotWidth * L.plotHeight / 4);
  // Fewer than one pixel in 200 may differ: with 40000 red pixels, at most 199.
  EXPECT_LT(differ, red / 200) << differ << " of " << red;
}

TEST_F(XrtDraw, PicturesRefuseFoldersAndMissingFoldersAndReplaceFiles) {
  EXPECT_EQ(XrtDrawToFile(chart_, tmp_.string().c_str(), 1), 0);
  EXPECT_EQ(XrtDrawToFile(chart_, (tmp_ / "no" / "such.png").string().c_str(), 1), 0);
  const std::string file = (tmp_ / "old.png").string();
  // The stream is a temporary, so the old file is written and closed at the end of this statement,
  // before the chart replaces it.
  std::ofstream(file) << "old";
  ASSERT_EQ(XrtDrawToFile(chart_, file.c_str(), 1), 1);
  EXPECT_FALSE(QImage(QString::fromStdString(file)).isNull());
  EXPECT_EQ(XrtDrawToFile(chart_, "", 1), 0);
}

namespace faults {
// kind chooses the call that fails: 0 for write, 1 for fsync, 2 for close, and -1 for none. code
// is the errno it leaves. They are globals because the replaced calls are plain functions with no
// place for a state of their own.
int kind = -1, code = 0;
ssize_t Write(int fd, const void* p, size_t n) {
  return kind == 0 ? (errno = code, -1) : ::write(fd, p, n);
}
int Fsync(int fd) { return kind == 1 ? (errno = code, -1) : ::fsync(fd); }
int Close(int fd) {
  // The real close runs even when a failure is to be reported, so no descriptor is left open, and
  // errno is set after it so that it cannot be overwritten.
  const int r = ::close(fd);
  return kind == 2 ? (errno = code, -1) : r;
}
}  // namespace faults

// A picture or a printed page that the disk fails (a write, fsync or close with ENOSPC or
// EIO) fails the call: the old file stays byte for byte, no temporary is left.
TEST_F(XrtDraw, APictureTheDiskFailsKeepsTheOldFile) {
  std::vector<std::string> files;
  // The first three files are written by XrtDrawToFile and the last by XrtPrintPage; the test i <
  // 3 below depends on this order.
  for (const char* name : {"old.png", "old.bmp", "old.pdf", "page.pdf"}) {
    files.push_back((tmp_ / name).string());
    std::ofstream(files.back(), std::ios::binary) << "the old picture " << name;
  }
  // Static, so that the address handed over stays valid for the whole test.
  static const pyx::platform::SaveSysCalls calls{faults::Write, faults::Fsync, faults::Close};
  for (int kind = 0; kind < 3; ++kind)
    for (int code : {ENOSPC, EIO}) {
      faults::kind = kind, faults::code = code;
      pyx::platform::setSaveSysCallsForTest(&calls);
      for (size_t i = 0; i < files.size(); ++i) {
        const int32_t rc = i < 3 ? XrtDrawToFile(chart_, files[i].c_str(), 1)
                                 : XrtPrintPage(chart_, files[i].c_str(), 4.0, 3.0, 96);
        EXPECT_EQ(rc, 0) << files[i] << " call " << kind << " errno " << code;
      }
      // The replaced calls are taken out before the files are looked at, and before the next round
      // sets another fault.
      pyx::platform::setSaveSysCallsForTest(nullptr);
      for (const std::string& f : files) {
        std::ifstream in(f, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(text, "the old picture " + fs::path(f).filename().string()) << f;
      }
      // Just the four old files may be there, so a temporary left by any of the failed calls shows
      // up here.
      EXPECT_EQ(std::distance(fs::directory_iterator(tmp_), fs::directory_iterator{}), 4);
    }
  // faults::kind is still 2 at this point, so these saves can succeed only if the real calls are
  // back in place.
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(XrtDrawToFile(chart_, files[i].c_str(), 1), 1) << files[i];
}

TEST_F(XrtDraw, MapAndPickWorkOnTheDrawnLayout) {
  QoTXrtMapResult m{};
  const QPoint p = At(3, 4);
  EXPECT_EQ(XrtMap(chart_, 1, p.x(), p.y(), &m), XRT_REGION_IN_PLOT);
  // At rounds to whole pixels, so the value read back can be off by half a pixel: on a plot 200
  // pixels high that is 10 / 200 / 2 = 0.025, within the tolerance.
  EXPECT_NEAR(m.x, 3, 0.05);
  EXPECT_NEAR(m.y, 4, 0.05);
  EXPECT_NE(XrtMap(chart_, 1, 1, 1, &m), XRT_REGION_IN_PLOT);
  QoTXrtPickResult r{};
  const QPoint q = At(7.1, 6.8);
  EXPECT_EQ(XrtPick(chart_, 3, q.x(), q.y(), &r, 3), XRT_REGION_IN_PLOT);
  // Data sets count from 1, series and points from 0: the answer 1, 0, 7 is the point (7, 7) of
  // the first series of set 1.
  EXPECT_EQ(r.dataSet, 1);
  EXPECT_EQ(r.series, 0);
  EXPECT_EQ(r.point, 7);
  // the gap is never picked: nearest to (6, 6) are its neighbours
  const QPoint g = At(6, 6);
  XrtPick(chart_, 3, g.x(), g.y(), &r, 3);
  // (5, 5) and (7, 7) are equally far from (6, 6), and the rounding in At may favour either, so
  // both are accepted.
  EXPECT_TRUE(r.point == 5 || r.point == 7) << r.point;
}

// The pick answers the point nearest by the chart's own data-to-pixel mapping, first of equals,
// on linear and log axes, with a second set on y2, gaps, and limits given or taken from the data.
TEST_F(XrtDraw, PickAnswersTheNearestPointByTheMapping) {
  std::vector<double> x1, y1, x2, y2, xb, yb;
  for (int i = 0; i < 300; ++i) {
    x1.push_back(i * 0.37);
    // Holes stand at i = 5, 22, 39 and so on. The other values are at least 1.5 - 1 = 0.5, which
    // keeps them positive as the log axis needs.
    y1.push_back(i % 17 == 5 ? XRT_HOLE : 1.5 + std::sin(i * 0.21) + (i % 7) * 0.3);
    x2.push_back(100 - i * 0.29);
    // Set 2 marks its gaps with a hole value of its own, -5.0, which d2 passes on; the real values
    // run between 10 and 30.
    y2.push_back(i % 23 == 3 ? -5.0 : 20 + 10 * std::cos(i * 0.13));
  }
  for (int i = 0; i < 40; ++i) {  // a second series of set 1, points repeated to give ties
    // The integer division gives each x twice: 0, 0, 2.5, 2.5 and so on up to 47.5. With y
    // constant, each pair is an exact tie.
    xb.push_back((i / 2) * 2.5);
    yb.push_back(2.0);
  }
  QoTXrtSeries s1[2] = {{300, x1.data(), y1.data()}, {40, xb.data(), yb.data()}};
  QoTXrtSeries s2{300, x2.data(), y2.data()};
  QoTXrtDataSet d1{2, 0, XRT_HOLE, 2, s1}, d2{2, 0, -5.0, 1, &s2};
  struct Case {
    const char* name;
    bool log, limits, second;
    // A bit for each set: 1 is the first, 2 the second, 3 both.
    int32_t sets;
  } cases[] = {
      {"linear, data limits, one set", false, false, false, 1},
      {"linear, data limits, both sets", false, false, true, 3},
      {"linear, given limits, set 2 only", false, true, true, 2},
      {"log y, given limits, both sets", true, true, true, 3},
      {"log y, data limits, set 1", true, false, false, 1},
  };
  for (const Case& k : cases) {
    XrtChart* c = XrtCreate();
    XrtSetValues(c, XRT_DATA1, &d1, XRT_Y_LOG, k.log ? 1 : 0, 0);
    if (k.second) XrtSetValues(c, XRT_DATA2, &d2, 0);
    if (k.limits)
      XrtSetValues(c, XRT_X_MIN, 5.0, XRT_X_MAX, 90.0, XRT_Y_MIN, 0.5, XRT_Y_MAX, 4.0, XRT_Y2_MIN,
                   8.0, XRT_Y2_MAX, 32.0, 0);
    // The layout comes from the fixture's chart, so this chart can map and pick without being
    // painted.
    XrtSetLayout(c, XrtLayout(chart_));
    const QoTXrtLayout& L = XrtLayout(c);
    for (int px = L.left - 20; px <= L.left + L.plotWidth + 20; px += 37)
      for (int py = L.top - 10; py <= L.top + L.plotHeight + 10; py += 29) {
        // The expected answer is found by trying every point, in the order of sets, series and
        // points. Points beyond the given limits take part as well, since nothing here leaves them
        // out.
        QoTXrtPickResult want{1, 0, -1, 0};
        double best = std::numeric_limits<double>::infinity();
        for (int32_t n = 1; n <= 2; ++n) {
          const QoTXrtDataSet* d = n == 1 ? &d1 : (k.second ? &d2 : nullptr);
          if (!(k.sets & n) || !d) continue;
          for (int32_t s = 0; s < d->count; ++s)
            for (int32_t i = 0; i < d->series[s].count; ++i) {
              if (d->series[s].y[i] == d->hole) continue;
              double ux = 0, uy = 0;
              XrtUnmap(c, n, d->series[s].x[i], d->series[s].y[i], &ux, &uy);
              const double dist = std::hypot(ux - px, uy - py);
              // A strict comparison keeps the first of several equally near points, so of a
              // repeated pair the lower index wins.
              if (dist < best) {
                best = dist;
                // The distance is cut to a whole number, not rounded: 3.9 pixels become 3.
                want = {n, s, i, static_cast<int32_t>(dist)};
              }
            }
        }
        QoTXrtPickResult got{};
        const bool inside =
            px >= L.left && px <= L.left + L.plotWidth && py >= L.top && py <= L.top + L.plotHeight;
        // The grid of positions reaches past the plot on all sides. There the region says outside,
        // yet the nearest point must still be filled in, as the next check asks for it at every
        // position.
        EXPECT_EQ(XrtPick(c, k.sets, px, py, &got, 3),
                  inside ? XRT_REGION_IN_PLOT : XRT_REGION_OUTSIDE);
        EXPECT_TRUE(got.dataSet == want.dataSet && got.series == want.series &&
                    got.point == want.point && got.distance == want.distance)
            << k.name << " at " << px << "," << py << ": got " << got.dataSet << "/" << got.series
            << "/" << got.point << " want " << want.dataSet << "/" << want.series << "/"
            << want.point;
      }
    XrtDestroy(c);
  }
}

TEST_F(XrtDraw, LogAxisPutsDecadesEvenlyAndY2SetUsesItsOwnRange) {
  double ly[3] = {1, 10, 100}, lx[3] = {0, 5, 10};
  QoTXrtSeries s{3, lx, ly};
  QoTXrtDataSet d{2, 0, XRT_HOLE, 1, &s};
  XrtSetValues(chart_, XRT_DATA1, &d, XRT_Y_LOG, 1, XRT_Y_MIN, 1.0, XRT_Y_MAX, 100.0, 0);
  double p1 = 0, p10 = 0, p100 = 0;
  // Each of the two results may be left out by passing null.
  XrtUnmap(chart_, 1, 0, 1, nullptr, &p1);
  XrtUnmap(chart_, 1, 0, 10, nullptr, &p10);
  XrtUnmap(chart_, 1, 0, 100, nullptr, &p100);
  // 1, 10 and 100 have the logarithms 0, 1 and 2, so the two steps must be equally high. Pixel
  // rows grow downwards, hence the smaller value is the minuend.
  EXPECT_NEAR(p1 - p10, p10 - p100, 0.5);
  XrtSetValues(chart_, XRT_Y2_MIN, -1.0, XRT_Y2_MAX, 1.0, 0);
  double mid = 0;
  // Set 2 is measured on y2, where 0 is halfway between -1 and 1. The log setting made above for y
  // does not apply to it; a negative limit has no logarithm.
  XrtUnmap(chart_, 2, 0, 0, nullptr, &mid);
  const QoTXrtLayout& L = XrtLayout(chart_);
  EXPECT_NEAR(mid, L.top + L.plotHeight / 2.0, 1.0);
}

TEST_F(XrtDraw, RecordingSinkKeepsEachCallWithDoublesAsNumbers) {
  // Recording starts after the calls of SetUp, so the two calls below are the only ones counted.
  XrtRecord(true);
  XrtSetValues(chart_, XRT_X_MIN, 1.5, XRT_DATA1, &set_, 0);
  // This holds the repaints until the value is set to 1 near the end of the test.
  XrtSetValues(chart_, XRT_REPAINT, 0, 0);
  ASSERT_EQ(XrtRecorded().size(), 2u);
  const QoTXrtCall& c = XrtRecorded()[0];
  EXPECT_EQ(c.name, "XrtSetValues");
  // The closing 0 of the argument list is not kept as an argument.
  ASSERT_EQ(c.args.size(), 2u);
  EXPECT_EQ(c.args[0].id, XRT_X_MIN);
  EXPECT_EQ(c.args[0].number, 1.5);
  EXPECT_EQ(c.args[1].word, reinterpret_cast<QoWord>(&set_));
  double got = 0;
  XrtGetValues(chart_, XRT_X_MIN, &got, 0);
  EXPECT_EQ(got, 1.5);
  // texts, labels and styles are the chart's own copies: the caller may rebuild its arrays
  char title[] = "Alpha";
  QoTXrtSeriesStyle st{2, 2, 0x00ff00, 3, 1, 0, 0, 0, 0};
  QoTXrtSeriesStyle* sts[] = {&st, nullptr};
  XrtSetValues(chart_, XRT_X_TITLE, title, XRT_STYLES2, sts, 0);
  // Changing the caller's text and style after the call must not reach the chart, which still
  // answers "Alpha" and width 3.
  title[0] = 'Z';
  st.lineWidth = 9;
  EXPECT_STREQ(reinterpret_cast<const char*>(XrtProperty(chart_, XRT_X_TITLE)), "Alpha");
  EXPECT_EQ(reinterpret_cast<QoTXrtSeriesStyle**>(XrtProperty(chart_, XRT_STYLES2))[0]->lineWidth,
            3);
  // 0x111 = 0 holds the repaints of the window
  const int32_t before = XrtRepaints(chart_);
  // Repaints are still held, so a new limit alone must leave the count as it was; releasing them
  // then adds exactly one.
  XrtSetValues(chart_, XRT_X_MAX, 9.0, 0);
  EXPECT_EQ(XrtRepaints(chart_), before);
  XrtSetValues(chart_, XRT_REPAINT, 1, 0);
  EXPECT_EQ(XrtRepaints(chart_), before + 1);
}

TEST_F(XrtDraw, MissingFontFaceFallsBackAndTheHeaderIsDrawn) {
  ASSERT_EQ(XrtSetPropString(chart_, XRT_FONT_HEADER, "Courier New,14"), 1);
  char* text = nullptr;
  ASSERT_EQ(XrtGetPropString(chart_, XRT_FONT_HEADER, &text), 1);
  EXPECT_STREQ(text, "Courier New,14");
  // The text handed out belongs to the caller and goes back through the library's own function.
  XrtFreePropString(text);
  EXPECT_EQ(XrtSetPropString(chart_, 0x804, "x,1"), 0);
  char h[] = "HEADER LINE";
  char* header[] = {h, nullptr};
  XrtSetValues(chart_, XRT_HEADER, header, 0);
  QImage img(400, 300, QImage::Format_RGB32);
  QPainter p(&img);
  ASSERT_EQ(XrtDrawToDC(chart_, &p, 2, 2, 0, 0, 400, 1), 1);
  // The painter must be finished before the pixels are read.
  p.end();
  int dark = 0;
  // Counts dark pixels in the middle of the top 30 rows rather than comparing letters, since the
  // face that stands in depends on the system.
  for (int y = 0; y < 30; ++y)
    for (int x = 100; x < 300; ++x) dark += qGray(img.pixel(x, y)) < 128 ? 1 : 0;
  EXPECT_GT(dark, 40);
}

TEST_F(XrtDraw, ALongHeaderWrapsWithinThePicture) {
  char h[] =
      "Sat1 Access to Canberra, Goldstone and Madrid: Elevation Angle, Range and Range Rate over "
      "the week";
  char* header[] = {h, nullptr};
  XrtSetValues(chart_, XRT_HEADER, header, 0);
  constexpr int kW = 300, kH = 300;
  // A new QImage has undefined pixels, so the checks also rely on the drawing to paint the ground.
  QImage img(kW, kH, QImage::Format_RGB32);
  QPainter p(&img);
  ASSERT_EQ(XrtDrawToDC(chart_, &p, 2, 2, 0, 0, kW, 1), 1);
  p.end();
  // no ink at the picture's sides, where a title wider than it would be cut
  for (int y = 0; y < kH / 2; ++y)
    for (int x : {0, 1, 2, kW - 3, kW - 2, kW - 1})
      ASSERT_GE(qGray(img.pixel(x, y)), 128) << x << " " << y;
  // the title stands on several lines of text above the plot (rows of ink, the frame's full
  // dark rows left out)
  int lines = 0;
  bool inLine = false;
  for (int y = 0; y < kH / 2; ++y) {
    int dark = 0;
    for (int x = 0; x < kW; ++x) dark += qGray(img.pixel(x, y)) < 128 ? 1 : 0;
    // A row with 300 * 3 / 5 = 180 or more dark pixels is taken for the frame, one with fewer for
    // text.
    const bool text = dark > 0 && dark < kW * 3 / 5;
    // A line is counted where a row with ink follows one without: dark counts of 0, 5, 9, 0, 4
    // make two lines.
    if (text && !inLine) ++lines;
    inLine = text;
    if (dark >= kW * 3 / 5) break;  // the plot's frame
  }
  EXPECT_GE(lines, 2);
}

TEST_F(XrtDraw, TextsSitAtTheirPointsAndGoWhenDestroyed) {
  char t[] = "T";
  char* lines[] = {t, nullptr};
  QoTXrtTextDesc d{2, 1, 0, 3, 0, 0, lines, 0x100, 10, 1, 3, -1, -1, 0, 0, 0};
  // The handle is never 0 for a text that was made, and it is what XrtTextDestroy needs to find
  // the text again.
  const QoWord h = XrtTextCreate(chart_, &d);
  ASSERT_NE(h, 0);
  ASSERT_EQ(XrtTexts(chart_).size(), 1u);
  EXPECT_EQ(XrtTexts(chart_)[0].lines[0], "T");
  XrtTextDestroy(chart_, h);
  EXPECT_TRUE(XrtTexts(chart_).empty());
}

// A device that keeps the texts drawn on it, each with the rectangle it takes on the device.
class TextRecorder : public QPaintDevice {
 public:
  // The box is in device coordinates, with the painter's transformation already applied.
  struct Drawn {
    QString text;
    QRectF box;
  };
  TextRecorder(int w, int h) : w_(w), h_(h) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  std::vector<Drawn> drawn;

 protected:
  // A fixed 96 dots to the inch keeps the size of the texts independent of the screen the test
  // runs on.
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
        return w_;
      case PdmHeight:
        return h_;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDepth:
        return 32;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        // Qt expects this ratio multiplied by its own scale factor, so a ratio of 1 is the factor
        // itself.
        return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
      default:
        return 0;
    }
  }

 private:
  class Engine : public QPaintEngine {
   public:
    // Claiming all features makes the painter pass texts on as they are, without applying
    // transformations first; drawTextItem therefore does the mapping itself.
    explicit Engine(TextRecorder* d) : QPaintEngine(AllFeatures), d_(d) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    // (the base class draws the other shapes as polygons, and polygons as the other kind)
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    Type type() const override { return User; }
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
      const QFontMetricsF fm(item.font());
      // The given point lies on the baseline, so the box begins one ascent above it: baseline 100
      // and ascent 12 put the top at 88. For turned text, mapRect gives the upright rectangle
      // around it.
      const QRectF local(at.x(), at.y() - fm.ascent(), fm.horizontalAdvance(item.text()),
                         fm.height());
      d_->drawn.push_back({item.text(), painter()->worldTransform().mapRect(local)});
    }

   private:
    TextRecorder* d_;
  };
  int w_, h_;
  // Mutable because paintEngine is const but must hand out an engine that can be changed. The
  // engine only stores the pointer while the recorder is being built.
  mutable Engine engine_{this};
};

// Time labels too many for the axis' width: as many are drawn as fit side by side, none
// running into the next and none past the picture's edges, each with its tick.
TEST_F(XrtDraw, XLabelsTooManyForTheWidthAreThinnedAndStayInside) {
  std::vector<std::string> texts;
  for (int i = 0; i <= 10; ++i)
    texts.push_back("1 Jul 2007 " + std::to_string(10 + i) + ":00:00.000");
  // Sized once, because the list below keeps addresses of its elements, and growing the vector
  // would move them.
  std::vector<QoTXrtValueLabel> labels(texts.size());
  std::vector<QoTXrtValueLabel*> list;
  for (size_t i = 0; i < texts.size(); ++i) {
    labels[i] = {static_cast<double>(i), texts[i].data()};
    list.push_back(&labels[i]);
  }
  // The list of labels is ended by a null pointer.
  list.push_back(nullptr);
  XrtSetValues(chart_, XRT_X_ANNO, 2, XRT_X_VALUE_LABELS, list.data(), 0);
  for (const int width : {400, 900}) {
    TextRecorder dev(width, 300);
    {
      QPainter p(&dev);
      QoXrtQtPaint(chart_, p, QRect(0, 0, width, 300), false);
    }
    std::vector<TextRecorder::Drawn> x;
    // Picks out the time labels by their common beginning, leaving aside any other text the chart
    // draws.
    for (const auto& d : dev.drawn)
      if (d.text.startsWith("1 Jul 2007")) x.push_back(d);
    // Sorted from left to right, so that comparing each label with the one before it is enough to
    // find an overlap.
    std::sort(x.begin(), x.end(),
              [](const auto& a, const auto& b) { return a.box.left() < b.box.left(); });
    ASSERT_GE(x.size(), 2u) << width << " px: the axis keeps some of its labels";
    EXPECT_LT(x.size(), texts.size())
        << width << " px: eleven such labels cannot stand side by side";
    for (size_t i = 0; i < x.size(); ++i) {
      // Half a pixel is allowed at the edges of the picture, but none between two neighbours,
      // which may at most touch.
      EXPECT_GE(x[i].box.left(), -0.5) << x[i].text.toStdString() << " is cut at the left edge";
      EXPECT_LE(x[i].box.right(), width + 0.5)
          << x[i].text.toStdString() << " is cut at the right edge";
      if (i > 0) {
        EXPECT_GE(x[i].box.left(), x[i - 1].box.right())
            << x[i].text.toStdString() << " runs into " << x[i - 1].text.toStdString() << " at "
            << width << " px";
      }
    }
    if (width == 900) {
      // Paints the same chart again at 400 pixels, so that the two counts differ through the width
      // alone.
      TextRecorder narrow(400, 300);
      QPainter p(&narrow);
      QoXrtQtPaint(chart_, p, QRect(0, 0, 400, 300), false);
      p.end();
      const auto n = std::count_if(narrow.drawn.begin(), narrow.drawn.end(),
                                   [](const auto& d) { return d.text.startsWith("1 Jul 2007"); });
      EXPECT_GT(x.size(), static_cast<size_t>(n)) << "a wider picture has room for more labels";
    }
  }
}

}  // namespace

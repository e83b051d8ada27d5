// What the elements set on a QImage layer.
#include <QFont>
#include <QPainter>
#include <cmath>
#include <cstring>
#include <string>

#include "RenderSupport.h"
#include "graphics/QoGxImage.h"

namespace {

using rt::Window;
using namespace rt;

// Draws through the graphics calls into a test window and reads the picture back pixel by pixel.
// The tests record their drawing inside Seg, let Paint bring the layer's image up to date, then
// look at single pixels with Px or gather the pixels of one colour with Set. Paint hands back a
// reference to the layer's image, so a test that compares two states copies the first one. Where
// one test needs several empty pictures, it frees the device and calls SetUp again.
class Pixels : public Window {};

TEST_F(Pixels, PolylinesAndPolygons) {
  Seg([] {
    QoGxSetLineColor(RED);
    // The point at x = 9000 splits the line in two: one run from (10, 10) to (30, 10), another
    // from (50, 20) to (70, 20), with no stroke joining them.
    double x[] = {10, 30, 9000, 50, 70}, y[] = {10, 10, 10, 20, 20};
    QoGxAddPolyline(x, y, 5);
    QoGxSetFillColor(GREEN);
    QoGxSetFillStyle(0);
    double tx[] = {100, 140, 120}, ty[] = {10, 10, 40};  // three points: nothing
    QoGxAddPolygon(tx, ty, 3);
    double qx[] = {100, 140, 120, 100}, qy[] = {50, 50, 90, 50};
    QoGxAddPolygon(qx, qy, 4);
    // a pentagram: even-odd leaves its centre empty
    std::vector<double> sx, sy;
    // Each step turns by 144 degrees, so the path visits every second corner of a pentagon and
    // crosses itself; k = 5 lands on the first corner again and closes it. The outline winds twice
    // round the centre, which even-odd counts as outside.
    for (int k = 0; k <= 5; ++k) {
      double a = M_PI / 2 + k * 4 * M_PI / 5;
      sx.push_back(170 + 25 * std::cos(a));
      sy.push_back(50 - 25 * std::sin(a));
    }
    QoGxAddPolygon(sx.data(), sy.data(), 6);
  });
  const QImage& img = Paint();
  // the first run ends before its last point; nothing towards the far point
  EXPECT_EQ(Px(img, 10, 10), kRed);
  EXPECT_EQ(Px(img, 29, 10), kRed);
  EXPECT_EQ(Px(img, 30, 10), kBlack);
  EXPECT_EQ(Px(img, 40, 10), kBlack);
  EXPECT_EQ(Px(img, 60, 20), kRed);
  EXPECT_EQ(Px(img, 120, 20), kBlack);
  EXPECT_EQ(Px(img, 120, 60), kGreen);
  EXPECT_EQ(Px(img, 170, 50), kBlack);  // the centre
  EXPECT_EQ(Px(img, 170, 30), kGreen);  // a point
}

// Hatches by direction: inside the shape, the pattern repeats along its lines.
TEST_F(Pixels, HatchedFillsRunAlongTheirDirections) {
  // Each hatch is described by the steps that leave it unchanged. Style 1 looks the same one pixel
  // further down, so its lines are vertical; the crossed styles 5 and 6 repeat only after 8
  // pixels.
  struct Case {
    int32_t style;
    std::vector<std::pair<int, int>> repeats;  // steps along which a pixel repeats
  } cases[] = {
      {1, {{0, 1}}},  {2, {{1, 0}}},         {3, {{1, 1}}},
      {4, {{1, -1}}}, {5, {{0, 8}, {8, 0}}}, {6, {{8, 8}}},
  };
  for (const Case& c : cases) {
    QoErr e;
    QoGxDeviceFree(e);
    SetUp();
    Seg([&] {
      QoGxSetFillColor(WHITE);
      QoGxSetFillStyle(c.style);
      double x[] = {20, 180, 180, 20, 20}, y[] = {10, 10, 90, 90, 10};
      QoGxAddPolygon(x, y, 5);
    });
    const QImage& img = Paint();
    int white = 0;
    // The sampled block stays clear of the outline even after the longest step: 159 + 8 is below
    // 180 and 69 + 8 is below 90, so every comparison falls inside the shape.
    for (int y = 30; y < 70; ++y)
      for (int x = 40; x < 160; ++x) {
        white += Px(img, x, y) == kWhite;
        for (auto [dx, dy] : c.repeats)
          ASSERT_EQ(Px(img, x, y), Px(img, x + dx, y + dy)) << c.style << " " << x << "," << y;
      }
    // An empty or a solid fill would also repeat perfectly, so the count rules both out: some
    // white, but under half of the 4800 sampled pixels.
    EXPECT_GT(white, 100) << c.style;
    EXPECT_LT(white, 120 * 40 / 2) << c.style;
  }
}

TEST_F(Pixels, FillStyleSevenSetsEveryOtherPixelInsideTheShapeOnly) {
  Seg([] {
    QoGxSetLineColor(WHITE);
    QoGxSetFillStyle(7);
    double x[] = {20, 120, 120, 20, 20}, y[] = {20, 20, 80, 80, 20};
    QoGxAddPolygon(x, y, 5);
  });
  const QImage& img = Paint();
  // Which half of the checkerboard is lit is not fixed beforehand. The first white pixel decides
  // it, for example (26, 25) gives parity 1, and from there on each pixel must be white exactly
  // when x + y has that parity.
  int parity = -1;
  for (int y = 25; y < 75; ++y)
    for (int x = 25; x < 115; ++x) {
      bool on = Px(img, x, y) == kWhite;
      if (on && parity < 0) parity = (x + y) % 2;
      ASSERT_EQ(on, parity >= 0 && (x + y) % 2 == parity) << x << "," << y;
    }
  EXPECT_GE(parity, 0);
  // Looks at the whole picture, not just the interior, and allows one pixel of margin around the
  // shape for its edge.
  for (auto [x, y] : Set(img, kWhite))
    EXPECT_TRUE(x >= 19 && x <= 121 && y >= 19 && y <= 81) << x << "," << y;
}

// Cells side by side, each screened in its own colour: each keeps its colour.
TEST_F(Pixels, ScreenedCellsSideBySideKeepTheirOwnColours) {
  Seg([] {
    const int32_t colours[3] = {RED, GREEN, BLUE};
    for (int k = 0; k < 3; ++k) {
      QoGxSetMarkerColor(colours[k]);
      QoGxSetFillColor(colours[k]);
      QoGxSetFillStyle(7);
      // Neighbouring cells share an edge, at x = 60 and x = 100, so a screen spilling over its
      // cell would land in the next one.
      const double x0 = 20 + 40 * k;
      double x[] = {x0, x0 + 40, x0 + 40, x0, x0}, y[] = {20, 20, 60, 60, 20};
      QoGxAddPolygon(x, y, 5);
      QoGxSetFillStyle(0);
    }
  });
  const QImage& img = Paint();
  const uint32_t want[3] = {kRed, kGreen, kBlue};
  for (int k = 0; k < 3; ++k) {
    int own = 0;
    for (int y = 25; y < 55; ++y)
      for (int x = 25 + 40 * k; x < 55 + 40 * k; ++x) own += Px(img, x, y) == want[k];
    // The 30 by 30 sample would hold about 450 pixels of its own colour under an every-other-pixel
    // screen; more than 300 are required, which a cell overpainted by its neighbour would miss.
    EXPECT_GT(own, 30 * 30 / 3) << k;
  }
}

TEST_F(Pixels, PenStylesWidthsTextAndTheTwoColourWrap) {
  Seg([] {
    QoGxSetLineColor(RED);
    QoGxSetLineStyle(1);
    double x[] = {10, 190}, y[] = {10, 10};
    QoGxAddPolyline(x, y, 2);
    QoGxSetLineStyle(0);
    QoGxSetLineWidth(5);
    double y2[] = {30, 30};
    QoGxAddPolyline(x, y2, 2);
    QoGxSetLineWidth(1);
    QoGxSetTextColor(WHITE);
    QoGxAddText(20, 80, "Ab\nCd");
  });
  const QImage& img = Paint();
  int red = 0;
  for (int x = 10; x < 190; ++x) red += Px(img, x, 10) == kRed;
  EXPECT_GT(red, 40);
  EXPECT_LT(red, 170);  // dashes leave gaps
  // A width of 5 centred on y = 30 covers rows 28 to 32, so both outer rows are checked, and row
  // 34 must stay black.
  EXPECT_EQ(Px(img, 100, 28), kRed);
  EXPECT_EQ(Px(img, 100, 32), kRed);
  EXPECT_EQ(Px(img, 100, 34), kBlack);
  auto text = Set(img, kWhite);
  ASSERT_FALSE(text.empty());
  QoTGxTextMetrics m = w_->dynamicLayer->Metrics();
  // The y given to a label is the bottom of its first line. With two lines at y = 80, the text
  // must stay within one line height above and one below, and must light pixels on both sides.
  int lh = m.height + m.externalLeading;
  bool upper = false, lower = false;
  for (auto [x, y] : text) {
    EXPECT_GE(y, 80 - lh);
    EXPECT_LT(y, 80 + lh);
    upper |= y < 80, lower |= y >= 80;
  }
  EXPECT_TRUE(upper && lower);

  // with two colours an index past the table draws in colour 1
  QoErr e;
  QoGxDeviceFree(e);
  SetUp();
  const char* two[] = {"black", "green"};
  QoGxSetColorTable(0, 2, two, nullptr);
  Seg([] {
    QoGxSetLineColor(7);
    double x[] = {10, 100}, y[] = {50, 50};
    QoGxAddPolyline(x, y, 2);
  });
  EXPECT_EQ(Px(Paint(), 50, 50), kGreen);
}

// A layer lays each label out once and draws it again from that wherever it stands: what it
// draws is what QPainter's own text drawing draws, for one line and several, at the layer's
// edges and beyond them, drawn first and drawn again (markers between the labels end the
// layer's painter). The reference is QPainter on a plain image with the layer's font and the
// text box the device gives a label.
TEST_F(Pixels, LabelsDrawnFromTheirLayoutMatchQPainterText) {
  struct Label {
    double x, y;
    const char* text;
  };
  // The labels cover the cases that differ in clipping: inside, two lines, cut by the left, bottom
  // right and top edges, and wholly outside at x = 300. "tle-10000" appears twice so the same text
  // is drawn at two places.
  const Label labels[] = {{20, 30, "tle-10000"}, {120, 60, "Ab\nCd gj"}, {-15, 12, "edge"},
                          {185, 99, "corner"},   {60, 5, "top"},         {20, 80, "tle-10000"},
                          {300, 40, "off"}};
  auto draw = [&](int shift) {
    Seg([&] {
      for (const Label& l : labels) {
        QoGxSetTextColor(WHITE);
        QoGxAddPixelText(l.x + shift, l.y, l.text);
        QoGxSetMarkerColor(RED);
        QoGxAddMarker(100, 95, 0);  // between the labels, away from them
      }
    });
  };
  for (int shift : {0, 3}) {
    SCOPED_TRACE(shift);
    // Replaces the root segment with an empty one, so the labels of the first shift do not remain
    // in the picture when the same texts are drawn 3 pixels further right.
    QoGxSegDelete(root_);
    root_ = QoGxSegNewId();
    QoGxSegOpen(root_);
    QoGxSegClose(root_);
    draw(shift);
    const QImage& img = Paint();
    QoTGxTextMetrics m = w_->dynamicLayer->Metrics();
    ASSERT_GT(m.height, 0);
    QImage ref(img.width(), img.height(), QImage::Format_RGB32);
    ref.fill(0xff000000u);
    {
      QPainter q(&ref);
      q.setRenderHint(QPainter::Antialiasing, false);
      q.setRenderHint(QPainter::TextAntialiasing, false);
      QFont f(QStringLiteral("DejaVu Sans"));
      f.setStyleHint(QFont::SansSerif);
      f.setPixelSize(12);
      q.setFont(f);
      q.setPen(Qt::white);
      for (const Label& l : labels) {
        const int lh = m.height + m.externalLeading;
        const int lines = std::string(l.text).find('\n') == std::string::npos ? 1 : 2;
        // The box starts one line height above the label's y. Its width counts the characters of
        // the whole string, line feed included, which may be more than needed, but left alignment
        // and TextDontClip keep that from changing the pixels.
        const int x = int(l.x) + shift, top = int(l.y) - lh;
        q.drawText(QRect(x, top, int(std::strlen(l.text)) * m.maxCharWidth, lh * lines),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, QString::fromUtf8(l.text));
      }
    }
    if (std::getenv("PYX_KEEP_TMP")) {
      img.save(QString::fromStdString(Tmp("labels" + std::to_string(shift) + ".png")));
      ref.save(QString::fromStdString(Tmp("ref" + std::to_string(shift) + ".png")));
    }
    int lit = 0, differ = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        // The reference picture has no markers, so the area around (100, 95) is left out of both
        // counts.
        if (x >= 90 && x < 110 && y >= 85) continue;  // the markers
        lit += Px(ref, x, y) != kBlack;
        differ += Px(img, x, y) != Px(ref, x, y);
      }
    // Two blank pictures would match as well, so the reference must first prove to contain text.
    EXPECT_GT(lit, 150);
    EXPECT_EQ(differ, 0);
  }
}

// Labels blended over a ground of many colours draw what QPainter's text draws over the same
// ground, in either colour and at the edges; each is laid out once, however often it is
// drawn, and one wholly off the picture costs no pixel.
TEST_F(Pixels, LabelsOverAColouredGroundMatchQPainterAndCostOnlyTheirBox) {
  Seg([] {
    for (int x = 0; x < 200; ++x) {
      // Neighbouring columns get different colours in a cycle of four, so text blended at the
      // wrong place, or over a ground that was not kept, shows up as differing pixels.
      QoGxSetLineColor(1 + x % 4);
      double xs[] = {double(x), double(x)}, ys[] = {0, 100};
      QoGxAddPolyline(xs, ys, 2);
    }
  });
  const QImage ground = Paint().copy();
  struct Label {
    double x, y;
    const char* text;
    int32_t color;
  };
  const Label labels[] = {{20, 30, "tle-10000", WHITE},
                          {-15, 12, "edge", GREEN},
                          {185, 99, "corner", WHITE},
                          {60, 5, "top", RED},
                          {120, 60, "tle-10000", GREEN}};
  // The id is kept so that these five labels can be hidden later, leaving the far one, which has a
  // segment of its own.
  const int32_t shown = Seg(
      [&] {
        for (const Label& l : labels) {
          QoGxSetTextColor(l.color);
          QoGxAddPixelText(l.x, l.y, l.text);
        }
      },
      true);
  Seg(
      [] {
        QoGxSetTextColor(WHITE);
        QoGxAddPixelText(5000, 50, "far");
      },
      true);
  const QoTGxQtLabelCounts c0 = QoGxQtCanvasLabelCounts(w_->dynamicLayer);
  const QImage img = Paint().copy();
  const QoTGxQtLabelCounts c1 = QoGxQtCanvasLabelCounts(w_->dynamicLayer);
  // Five labels on the picture and the far one make six. The two "tle-10000" labels differ in
  // place and colour and count separately.
  EXPECT_EQ(c1.laidOut - c0.laidOut, 6);
  EXPECT_EQ(c1.blended - c0.blended, 6);
  EXPECT_GT(c1.pixels - c0.pixels, 150);
  QoTGxTextMetrics m = w_->dynamicLayer->Metrics();
  ASSERT_GT(m.height, 0);
  QImage ref = ground.copy();
  {
    QPainter q(&ref);
    q.setRenderHint(QPainter::Antialiasing, false);
    q.setRenderHint(QPainter::TextAntialiasing, false);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(12);
    q.setFont(f);
    for (const Label& l : labels) {
      const uint32_t rgb = l.color == WHITE ? kWhite : l.color == GREEN ? kGreen : kRed;
      q.setPen(QColor::fromRgb(rgb));
      const int lh = m.height + m.externalLeading;
      q.drawText(QRect(int(l.x), int(l.y) - lh, int(std::strlen(l.text)) * m.maxCharWidth, lh),
                 Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, QString::fromUtf8(l.text));
    }
  }
  int changed = 0, differ = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      changed += Px(ref, x, y) != Px(ground, x, y);
      differ += Px(img, x, y) != Px(ref, x, y);
    }
  // Guards the comparison below: the reference text must really have altered the ground.
  EXPECT_GT(changed, 150);
  EXPECT_EQ(differ, 0);
  // drawn again: nothing laid out, the same pixels blended
  Paint();
  const QoTGxQtLabelCounts c2 = QoGxQtCanvasLabelCounts(w_->dynamicLayer);
  EXPECT_EQ(c2.laidOut, c1.laidOut);
  EXPECT_EQ(c2.blended - c1.blended, 6);
  EXPECT_EQ(c2.pixels - c1.pixels, c1.pixels - c0.pixels);
  // the label off the picture alone: drawn, no pixel blended
  QoGxSegSetVisible(shown, 0);
  Paint();
  const QoTGxQtLabelCounts c3 = QoGxQtCanvasLabelCounts(w_->dynamicLayer);
  EXPECT_EQ(c3.blended - c2.blended, 1);
  EXPECT_EQ(c3.pixels, c2.pixels);
}

// The built-in shapes at their offsets: lines without their last point.
TEST_F(Pixels, BuiltInMarkersSetTheirOffsets) {
  // Steps along the longer axis and stops before the end point: from (-4, 0) to (4, 0) there are 8
  // steps, giving x from -4 to 3. The shapes here use only horizontal, vertical and 45 degree
  // lines, so the integer division is exact. A line of no length adds nothing.
  auto line = [](std::set<std::pair<int, int>>& s, int x1, int y1, int x2, int y2) {
    int n = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
    for (int i = 0; i < n; ++i) s.insert({x1 + (x2 - x1) * i / n, y1 + (y2 - y1) * i / n});
  };
  std::vector<std::set<std::pair<int, int>>> want(6);
  for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}})
    want[0].insert({x, y});
  // The plus is not symmetric: its horizontal bar ends at x = 3, while the vertical one is taken
  // to 5 and so includes y = 4.
  line(want[1], -4, 0, 4, 0), line(want[1], 0, -4, 0, 5);
  line(want[2], -4, -4, 4, 4), line(want[2], 4, -4, -4, 4), line(want[2], -4, 0, 4, 0),
      line(want[2], 0, -4, 0, 4);
  const int circle[][2] = {{-3, -3}, {-4, -2}, {-4, -1}, {-4, 0}, {-4, 1},  {-4, 2},
                           {-3, 3},  {-2, 4},  {-1, 4},  {0, 4},  {1, 4},   {2, 4},
                           {3, 3},   {4, 2},   {4, 1},   {4, 0},  {4, -1},  {4, -2},
                           {3, -3},  {2, -4},  {1, -4},  {0, -4}, {-1, -4}, {-2, -4}};
  for (auto& p : circle) want[3].insert({p[0], p[1]});
  line(want[4], -3, -3, 4, 4), line(want[4], 3, -3, -4, 4);
  // Each side omits its last corner, but the next side begins there, so the square comes out
  // closed.
  line(want[5], -4, -4, 4, -4), line(want[5], 4, -4, 4, 4), line(want[5], 4, 4, -4, 4),
      line(want[5], -4, 4, -4, -4);
  for (int k = 0; k < 6; ++k) {
    QoErr e;
    QoGxDeviceFree(e);
    SetUp();
    Seg([&] {
      QoGxSetMarkerColor(WHITE);
      QoGxAddMarker(50, 50, k);
    });
    std::set<std::pair<int, int>> got;
    // Positions are taken relative to the marker, and whole sets are compared, so a stray pixel
    // fails the test just as a missing one does.
    for (auto [x, y] : Set(Paint(), kWhite)) got.insert({x - 50, y - 50});
    EXPECT_EQ(got, want[k]) << k;
  }
}

TEST_F(Pixels, HighlightFramesAndTheNoneStyle) {
  // Returns the white pixels of one marker on a fresh picture. The calls below show two ways to
  // get a frame: a negative style puts a square one around the marker of that number, and
  // highlight 2 gives a round one.
  auto frame = [&](int32_t style, int32_t highlight) {
    QoErr e;
    QoGxDeviceFree(e);
    SetUp();
    Seg([&] {
      QoGxSetMarkerColor(WHITE);
      if (highlight) QoGxSetHighlight(highlight);
      QoGxAddMarker(100, 50, style);
    });
    return Set(Paint(), kWhite);
  };
  // square frames at 6 and 7 pixels out (8 x 8 marker)
  auto sq = frame(-3, 0);
  for (int d : {6, 7}) {
    // The right side lies one pixel nearer than the left: for d = 6 the corners checked are (94,
    // 44) and (105, 56).
    EXPECT_TRUE(sq.count({100 - d, 50 - d}) && sq.count({100 + d - 1, 50 + d})) << d;
  }
  EXPECT_TRUE(sq.count({96, 50}));  // the circle itself
  // round frame: 12-gon vertices at radius sqrt(72) + 1 and + 2
  auto round = frame(3, 2);
  // sqrt(72) + 1 is about 9.49, so the inner ring is looked for at (100, 59) and the outer one, a
  // pixel further out, at (110, 50).
  double r1 = std::sqrt(72.0) + 1;
  EXPECT_TRUE(round.count({100, 50 + int(std::lround(r1))}));
  EXPECT_TRUE(round.count({100 + int(std::lround(r1 + 1)), 50}));
  EXPECT_FALSE(round.count({100 - 6, 50 - 6}));
  // "None" draws nothing, or only its frame when highlighted
  EXPECT_TRUE(frame(6, 0).empty());
  auto none = frame(-6, 0);
  EXPECT_FALSE(none.empty());
  EXPECT_FALSE(none.count({100, 50}));
}

TEST_F(Pixels, BitmapMarkersSkipTheirTopLeftColour) {
  std::string dir = PYX_TEST_DATA_DIR "/graphics/markers";
  // The list of directories ends with a null pointer.
  const char* dirs[] = {dir.c_str(), nullptr};
  QoTList* table = nullptr;
  // With this table loaded, style 6 draws a bitmap, whereas in the highlight test it draws
  // nothing.
  QoGfxMarkerTableInit(dirs, &table);
  const QImage& before = Paint();
  QImage base = before.copy();
  Seg([] {
    QoGxSetFillColor(GREEN);
    // The ground is green because the bitmap's own background is black, like the empty picture; on
    // black, a skipped pixel could not be told from a drawn one.
    QoGxSetFillStyle(0);
    double x[] = {80, 120, 120, 80, 80}, y[] = {30, 30, 70, 70, 30};
    QoGxAddPolygon(x, y, 5);
    QoGxAddMarker(100, 50, 6);  // mcross: a red X on a black ground
  });
  const QImage& img = Paint();
  EXPECT_EQ(Px(img, 100 - 3, 50 - 3), kRed);
  EXPECT_EQ(Px(img, 100 + 3, 50 + 3), kRed);
  EXPECT_EQ(Px(img, 100 - 4, 50 - 4), kGreen);  // background of the bitmap left out
  EXPECT_EQ(Px(img, 100, 50 - 3), kGreen);
  // The table is passed to Forget while the list still exists, and deleted only afterwards.
  QoGfxMarkerTableForget(table);
  QoErr e;
  QoUtListDelete(table, e);
}

TEST_F(Pixels, MovingADynamicMarkerChangesOnlyPixelsNearIt) {
  double x[] = {0, 200}, y[] = {0, 100};
  Seg([&] {
    QoGxSetLineColor(BLUE);
    QoGxAddPolyline(x, y, 2);
  });
  int32_t dyn = Seg(
      [] {
        QoGxSetMarkerColor(WHITE);
        QoGxAddMarker(40, 40, 5);
      },
      true);
  // A copy is needed here, as the next Paint updates the image this reference points to.
  QImage a = Paint().copy();
  int32_t rebuilds = w_->staticRebuilds;
  // The marker is moved by opening its segment again and drawing it at the new place; the blue
  // line's segment is not touched, so the static part must not be rebuilt.
  QoGxSegOpen(dyn);
  QoGxSetMarkerColor(WHITE);
  QoGxAddMarker(150, 60, 5);
  QoGxSegClose(dyn);
  const QImage& b = Paint();
  EXPECT_EQ(w_->staticRebuilds, rebuilds);
  for (int yy = 0; yy < 100; ++yy)
    for (int xx = 0; xx < 200; ++xx)
      if (Px(a, xx, yy) != Px(b, xx, yy)) {
        // Marker 5 is a square reaching 4 pixels from its position, which sets the area allowed to
        // change around the old and new places.
        bool nearOld = std::abs(xx - 40) <= 4 && std::abs(yy - 40) <= 4;
        bool nearNew = std::abs(xx - 150) <= 4 && std::abs(yy - 60) <= 4;
        ASSERT_TRUE(nearOld || nearNew) << xx << "," << yy;
      }
  // The loop would also pass if nothing had moved; this top left corner, 4 pixels up and left of
  // (150, 60), shows that the marker arrived.
  EXPECT_EQ(Px(b, 146, 56), kWhite);
}

TEST_F(Pixels, RubberBandRestoresThePictureExactly) {
  Seg([] {
    QoGxSetFillColor(GREEN);
    // A hatched ground makes the check strict: a band that put back one plain colour would leave a
    // trace.
    QoGxSetFillStyle(3);
    double x[] = {0, 200, 200, 0, 0}, y[] = {0, 0, 100, 100, 0};
    QoGxAddPolygon(x, y, 5);
  });
  QImage before = Paint().copy();
  for (int32_t mode : {0, 1, 2}) {
    // The same array goes through Start, Move and End of one band; Start receives it unset.
    int32_t s[8];
    double p[2] = {30, 20};
    QoGxRubberBandStart(w_, mode, s, p);
    // Refers to the layer's own image without a repaint, so it shows the band as drawn by Start,
    // and it must differ from the copy taken before.
    const QImage& mid = *QoGxQtCanvasImage(w_->dynamicLayer);
    EXPECT_NE(mid, before);
    for (double q : {60.0, 90.0, 120.0}) {
      double m[2] = {q, q / 2};
      QoGxRubberBandMove(w_, mode, s, m);
    }
    double end[2] = {125, 70};
    QoGxRubberBandEnd(w_, mode, s, end);
    EXPECT_EQ(*QoGxQtCanvasImage(w_->dynamicLayer), before) << mode;
  }
}

}  // namespace

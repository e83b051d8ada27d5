// Looks at a screen taken during the user walk (a PPM from xwd and xwdtopnm): finds the
// browser's class icons by exact match with the bitmaps the program draws, checks their
// order down the tree and that each label beside them is the text drawn in the tree's font,
// white, on the browser colour; prints where the class bar's Satellite button is, for the
// walk's next click. Runs on the walk's own display, so it draws text as the program does.
//   ui_walk_check SHOT.ppm LABEL...      the browser, as above
//   ui_walk_check --find SHOT.ppm CLASS TEXT
//                                        where TEXT stands, drawn in the font of the widget
//                                        class CLASS in one colour: prints "x y w h" of its
//                                        ink and "greyed" (the grey of disabled controls) or
//                                        "plain", or fails
//   ui_walk_check --du WIDTH HEIGHT      dialog units in pixels of the application font
//   ui_walk_check --bands SHOT.ppm X Y W H
//                                        the lines of text in that strip, from its top down
//                                        to the first pixel row without its background (a
//                                        frame or a scroll bar): prints their number and
//                                        their pitch in pixels
//   ui_walk_check --ink SHOT.ppm X Y W H the darkest colour in that box and whether it is the
//                                        grey of disabled text ("greyed") or not ("plain")
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include "ui/shell/QoUiQt.h"
#include "ui/shell/QoUiQtSheet.h"

namespace {

struct Hit {
  int bitmap, x, y;
};

// Every place where the bitmap's opaque pixels match the screen exactly.
std::vector<Hit> Find(const QImage& shot, int bitmap, const QImage& icon) {
  std::vector<Hit> hits;
  for (int y = 0; y + icon.height() <= shot.height(); ++y)
    for (int x = 0; x + icon.width() <= shot.width(); ++x) {
      bool same = true;
      for (int iy = 0; iy < icon.height() && same; ++iy)
        for (int ix = 0; ix < icon.width() && same; ++ix) {
          const QRgb p = icon.pixel(ix, iy);
          if (qAlpha(p) != 255) continue;
          same = (shot.pixel(x + ix, y + iy) & 0xffffff) == (p & 0xffffff);
        }
      if (same) hits.push_back({bitmap, x, y});
    }
  return hits;
}

// The ink of a region: pixels that are not the background, as a mask cut to its bounds.
std::vector<std::string> Ink(const QImage& img, QRect r, QRgb background) {
  r = r.intersected(img.rect());
  int top = r.bottom() + 1, bottom = r.top() - 1, left = r.right() + 1, right = r.left() - 1;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if ((img.pixel(x, y) & 0xffffff) != (background & 0xffffff)) {
        top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x), right = std::max(right, x);
      }
  std::vector<std::string> rows;
  for (int y = top; y <= bottom; ++y) {
    std::string row;
    for (int x = left; x <= right; ++x) {
      const QRgb p = img.pixel(x, y) & 0xffffff;
      row += p == (background & 0xffffff) ? '.' : p == 0xffffff ? '#' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

// Where the text stands on the screen: every pixel of its ink in one colour, and none of the
// other pixels of its box in that colour.
int FindText(const QImage& shot, const char* cls, const QString& text) {
  QFont font = QApplication::font(cls);
  font.setStyleStrategy(QFont::NoAntialias);
  const QFontMetrics fm(font);
  QImage mine(fm.horizontalAdvance(text) + 8, fm.height() + 8, QImage::Format_RGB32);
  mine.fill(Qt::white);
  {
    QPainter p(&mine);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPoint(4, 4 + fm.ascent()), text);
  }
  std::vector<QPoint> ink, blank;
  QRect box;
  for (int y = 0; y < mine.height(); ++y)
    for (int x = 0; x < mine.width(); ++x)
      if ((mine.pixel(x, y) & 0xffffff) != 0xffffff) box |= QRect(x, y, 1, 1);
  if (box.isEmpty()) return 1;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x)
      ((mine.pixel(x, y) & 0xffffff) != 0xffffff ? ink : blank).push_back(QPoint(x, y) - box.topLeft());
  for (int y = 0; y + box.height() <= shot.height(); ++y)
    for (int x = 0; x + box.width() <= shot.width(); ++x) {
      const QRgb c = shot.pixel(x + ink[0].x(), y + ink[0].y()) & 0xffffff;
      bool same = true;
      for (size_t i = 1; i < ink.size() && same; ++i) same = (shot.pixel(x + ink[i].x(), y + ink[i].y()) & 0xffffff) == c;
      for (size_t i = 0; i < blank.size() && same; ++i)
        same = (shot.pixel(x + blank[i].x(), y + blank[i].y()) & 0xffffff) != c;
      if (same) {
        // and whether it is the class's grey of a disabled control
        const QRgb grey = QApplication::palette(cls).color(QPalette::Disabled, QPalette::Text).rgb() & 0xffffff;
        const QRgb greyWin = QApplication::palette(cls).color(QPalette::Disabled, QPalette::WindowText).rgb() & 0xffffff;
        std::printf("%d %d %d %d %s\n", x, y, box.width(), box.height(), c == grey || c == greyWin ? "greyed" : "plain");
        return 0;
      }
    }
  std::fprintf(stderr, "\"%s\" is nowhere on the screen in the %s font\n", text.toUtf8().constData(), cls);
  return 1;
}

// The rows of ink in a strip of a list: runs of pixel rows with something other than the
// background (the colour of the strip's top-left pixel) in them.
int Bands(const QImage& shot, QRect r) {
  r = r.intersected(shot.rect());
  if (r.isEmpty()) return 1;
  const QRgb back = shot.pixel(r.topLeft()) & 0xffffff;
  int bands = 0, firstTop = -1, lastTop = -1;
  bool inBand = false;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    int ink = 0;
    for (int x = r.left(); x <= r.right(); ++x) ink += (shot.pixel(x, y) & 0xffffff) != back;
    if (ink == r.width()) break;  // the list's frame or scroll bar: its text ends here
    if (ink && !inBand) {
      ++bands;
      if (firstTop < 0) firstTop = y;
      lastTop = y;
    }
    inBand = ink > 0;
  }
  std::printf("%d %d\n", bands, bands > 1 ? (lastTop - firstTop) / (bands - 1) : 0);
  return 0;
}

int Darkest(const QImage& shot, QRect r) {
  r = r.intersected(shot.rect());
  if (r.isEmpty()) return 1;
  QRgb darkest = 0xffffff;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (qGray(shot.pixel(x, y)) < qGray(darkest)) darkest = shot.pixel(x, y) & 0xffffff;
  const QPalette pal = QApplication::palette();
  const bool greyed = darkest == (pal.color(QPalette::Disabled, QPalette::WindowText).rgb() & 0xffffff) ||
                      darkest == (pal.color(QPalette::Disabled, QPalette::ButtonText).rgb() & 0xffffff);
  std::printf("%06x %s\n", static_cast<unsigned>(darkest), greyed ? "greyed" : "plain");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s SHOT.ppm LABEL... | --find SHOT.ppm CLASS TEXT | --du WIDTH HEIGHT\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  if (std::string(argv[1]) == "--du" && argc == 4) {
    int px = 0, py = 0;
    QoUiDialogUnitsToPixels(std::atoi(argv[2]), std::atoi(argv[3]), px, py);
    std::printf("%d %d\n", px, py);
    return 0;
  }
  if ((std::string(argv[1]) == "--bands" || std::string(argv[1]) == "--ink") && argc == 7) {
    const QImage shot = QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
    if (shot.isNull()) {
      std::fprintf(stderr, "cannot read %s\n", argv[2]);
      return 1;
    }
    const QRect r(std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
    return std::string(argv[1]) == "--bands" ? Bands(shot, r) : Darkest(shot, r);
  }
  if (std::string(argv[1]) == "--find") {
    if (argc != 5) return 2;
    const QImage shot = QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
    if (shot.isNull()) {
      std::fprintf(stderr, "cannot read %s\n", argv[2]);
      return 1;
    }
    return FindText(shot, argv[3], QString::fromUtf8(argv[4]));
  }
  const QImage shot = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
  if (shot.isNull()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<std::string> labels(argv + 2, argv + argc);
  const QRgb blue = qRgb(0, 0, 255);
  // the icons: the tree lies right of the class bar, whose buttons hold the same bitmaps
  std::vector<Hit> all;
  for (int b : {273, 280, 277, 290, 283}) {
    const QImage icon = QoUiClassBitmapImage(b);
    for (const Hit& h : Find(shot, b, icon)) all.push_back(h);
  }
  // the Application has no class-bar button: the tree's icons lie from its column rightwards
  int treeLeft = shot.width();
  for (const Hit& h : all)
    if (h.bitmap == 273) treeLeft = std::min(treeLeft, h.x);
  std::vector<Hit> tree, bar;
  for (const Hit& h : all) (h.x >= treeLeft ? tree : bar).push_back(h);
  std::sort(tree.begin(), tree.end(), [](const Hit& a, const Hit& b) { return a.y < b.y; });
  const std::vector<int> want = {273, 280, 277, 277, 277, 277, 277, 290, 290, 283, 283};
  std::vector<int> got;
  for (const Hit& h : tree) got.push_back(h.bitmap);
  int bad = 0;
  if (got != want) {
    std::fprintf(stderr, "browser icons, top to bottom:");
    for (int g : got) std::fprintf(stderr, " %d", g);
    std::fprintf(stderr, " (want Application, Scenario, 5 Facility, 2 Satellite, 2 Target)\n");
    bad = 1;
  }
  // each label: drawn here in the tree's font, white, without antialiasing (the walk's font
  // configuration turns it off for both), and its ink compared with the screen's
  QFont font = QApplication::font("QTreeWidget");
  font.setStyleStrategy(QFont::NoAntialias);
  const QFontMetrics fm(font);
  int highlighted = 0;
  for (size_t i = 0; i < tree.size() && i < labels.size(); ++i) {
    const Hit& h = tree[i];
    const QRect region(h.x + 21, h.y, fm.horizontalAdvance(QString::fromStdString(labels[i])) + 12, 16);
    const QRgb under = shot.pixel(region.right(), h.y + 8);
    if ((under & 0xffffff) != (blue & 0xffffff)) {
      // the current object's row is highlighted; one at most
      if (++highlighted > 1) {
        std::fprintf(stderr, "label %s is not on the browser colour\n", labels[i].c_str());
        bad = 1;
      }
      continue;
    }
    QImage mine(region.width(), fm.height() + 8, QImage::Format_RGB32);
    mine.fill(blue);
    {
      QPainter p(&mine);
      p.setFont(font);
      p.setPen(Qt::white);
      p.drawText(QPoint(4, 3 + fm.ascent()), QString::fromStdString(labels[i]));
    }
    const auto a = Ink(shot, region, blue), b = Ink(mine, mine.rect(), blue);
    if (a != b) {
      std::fprintf(stderr, "label %s differs from its rendering:\n", labels[i].c_str());
      for (const auto& r : a) std::fprintf(stderr, "  screen %s\n", r.c_str());
      for (const auto& r : b) std::fprintf(stderr, "  drawn  %s\n", r.c_str());
      bad = 1;
    }
  }
  // the class bar's Satellite button, for the next click
  for (const Hit& h : bar)
    if (h.bitmap == 290) {
      std::printf("%d %d\n", h.x + 10, h.y + 8);
      break;
    }
  return bad;
}

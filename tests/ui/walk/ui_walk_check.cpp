// Looks at a screen taken during the user walk (a PPM from xwd and xwdtopnm): finds the
// browser's class icons by exact match with the bitmaps the program draws, checks their
// order down the tree and that each label beside them is the text drawn in the tree's font,
// white, on the browser colour; prints where the class bar's Satellite button is, for the
// walk's next click. Runs on the walk's own display, so it draws text as the program does.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "ui/shell/QoUiQt.h"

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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s SHOT.ppm LABEL...\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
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

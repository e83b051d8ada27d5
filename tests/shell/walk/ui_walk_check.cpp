// Looks at a screen taken during the user walk (a PPM from xwd and xwdtopnm): finds the
// browser's class icons by exact match with the bitmaps the program draws, checks their
// order down the tree and that each label beside them is the text drawn in the tree's font,
// white, on the browser colour; prints where the class bar's Satellite button is, for the
// walk's next click. Runs on the walk's own display, so it draws text as the program does.
//   ui_walk_check SHOT.ppm LABEL...      the browser, as above
//   ui_walk_check --find SHOT.ppm CLASS TEXT [X Y W H]
//                                        where TEXT stands (first from the top, within that
//                                        part of the screen), drawn in the font of the widget
//                                        class CLASS in one colour: prints "x y w h" of its
//                                        ink and "greyed" (the grey of disabled controls) or
//                                        "plain", or fails
//   ui_walk_check --rows SHOT.ppm CLASS TEXT...
//                                        the texts as the rows of one list, in that order:
//                                        one under the other at the same left, evenly
//                                        spaced, and no further row under the last
//   ui_walk_check --bitmap SHOT.ppm FILE where the picture of that file stands, drawn at any
//                                        size with its proportions kept: "x y w h", or fails
//   ui_walk_check --png SHOT.ppm OUT.png the screen as PNG, to be looked at
//   ui_walk_check --du WIDTH HEIGHT      dialog units in pixels of the application font
//   ui_walk_check --bands SHOT.ppm X Y W H
//                                        the lines of text in that strip, from its top down
//                                        to the first pixel row without its background (a
//                                        frame or a scroll bar): prints their number and
//                                        their pitch in pixels
//   ui_walk_check --ink SHOT.ppm X Y W H the darkest colour in that box and whether it is the
//                                        grey of disabled text ("greyed") or not ("plain")
// coverage walk: legend boxes, coloured cells and what a click changed
//   ui_walk_check --legend-box           the legend's default colour box: "width height"
//   ui_walk_check --colour-patches SHOT.ppm X Y W H
//                                        the patches of one colour in that box that are no
//                                        grey, four-connected, 16 pixels or more: "x y w h
//                                        rrggbb n" of each (bounds and pixel count)
//   ui_walk_check --changed A.ppm B.ppm [X Y W H]
//                                        the bounds of the pixels that differ (within that
//                                        box): "x y w h n"
//   ui_walk_check --colour-count SHOT.ppm X Y W H RRGGBB
//                                        how many pixels of that box have that colour
//   ui_walk_check --find-report SHOT.ppm TEXT
//                                        where TEXT stands in a report window's fixed-pitch
//                                        face, at its own size or one from 6 to 16 points:
//                                        "x y w h points"
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "addons/coverage/fom/QoFmContour.h"
#include "shell/QoUiQt.h"
#include "shell/QoUiQtSheet.h"

namespace {

struct Hit {
  int bitmap, x, y;
};

// Every place where the bitmap's opaque pixels match the screen exactly (both RGB32 or
// ARGB32: the colour is the word's low 24 bits).
std::vector<Hit> Find(const QImage& shot, int bitmap, const QImage& icon) {
  struct Ink {
    int x, y;
    QRgb c;
  };
  std::vector<Ink> inks;
  for (int iy = 0; iy < icon.height(); ++iy)
    for (int ix = 0; ix < icon.width(); ++ix)
      if (qAlpha(icon.pixel(ix, iy)) == 255)
        inks.push_back({ix, iy, icon.pixel(ix, iy) & 0xffffff});
  std::vector<Hit> hits;
  if (inks.empty()) return hits;
  std::vector<const QRgb*> rows(static_cast<size_t>(shot.height()));
  for (int y = 0; y < shot.height(); ++y)
    rows[static_cast<size_t>(y)] = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
  for (int y = 0; y + icon.height() <= shot.height(); ++y)
    for (int x = 0; x + icon.width() <= shot.width(); ++x) {
      bool same = true;
      for (size_t i = 0; i < inks.size() && same; ++i)
        same = (rows[static_cast<size_t>(y + inks[i].y)][x + inks[i].x] & 0xffffff) == inks[i].c;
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
        top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x),
        right = std::max(right, x);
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
// other pixels of its box in that colour. The first place from the top.
struct TextAt {
  QRect ink;      // on the screen
  QPoint origin;  // the pen's place it was drawn from: left end of the baseline
  QRgb colour = 0;
  bool greyed = false;  // the class's grey of a disabled control
};

QFont ClassFont(const char* cls) {
  QFont font = QApplication::font(cls);
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

bool FindText(const QImage& shot, const char* cls, const QString& text, TextAt& at, QRect area = {},
              const QFont* given = nullptr) {
  area = area.isNull() ? shot.rect() : area.intersected(shot.rect());
  const QFont font = given ? *given : ClassFont(cls);
  const QFontMetrics fm(font);
  const QPoint pen(4, 4 + fm.ascent());
  QImage mine(fm.horizontalAdvance(text) + 8, fm.height() + 8, QImage::Format_RGB32);
  mine.fill(Qt::white);
  {
    QPainter p(&mine);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(pen, text);
  }
  std::vector<QPoint> ink, blank;
  QRect box;
  for (int y = 0; y < mine.height(); ++y)
    for (int x = 0; x < mine.width(); ++x)
      if ((mine.pixel(x, y) & 0xffffff) != 0xffffff) box |= QRect(x, y, 1, 1);
  if (box.isEmpty()) return false;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x)
      ((mine.pixel(x, y) & 0xffffff) != 0xffffff ? ink : blank)
          .push_back(QPoint(x, y) - box.topLeft());
  for (int y = area.top(); y + box.height() <= area.bottom() + 1; ++y)
    for (int x = area.left(); x + box.width() <= area.right() + 1; ++x) {
      const QRgb c = shot.pixel(x + ink[0].x(), y + ink[0].y()) & 0xffffff;
      bool same = true;
      for (size_t i = 1; i < ink.size() && same; ++i)
        same = (shot.pixel(x + ink[i].x(), y + ink[i].y()) & 0xffffff) == c;
      for (size_t i = 0; i < blank.size() && same; ++i)
        same = (shot.pixel(x + blank[i].x(), y + blank[i].y()) & 0xffffff) != c;
      if (same) {
        const QRgb grey =
            QApplication::palette(cls).color(QPalette::Disabled, QPalette::Text).rgb() & 0xffffff;
        const QRgb greyWin =
            QApplication::palette(cls).color(QPalette::Disabled, QPalette::WindowText).rgb() &
            0xffffff;
        at.ink = QRect(x, y, box.width(), box.height());
        at.origin = QPoint(x, y) - box.topLeft() + pen;
        at.colour = c;
        at.greyed = c == grey || c == greyWin;
        return true;
      }
    }
  std::fprintf(stderr, "\"%s\" is nowhere in %d %d %d %d of the screen in the %s font\n",
               text.toUtf8().constData(), area.x(), area.y(), area.width(), area.height(), cls);
  return false;
}

// The texts as the rows of one list: drawn from the same left, their baselines one row height
// apart (the font's height, with at most half of it again between rows), and the place of a
// further row holding no pixel of their colour.
int ListRows(const QImage& shot, const char* cls, const std::vector<QString>& texts) {
  std::vector<TextAt> rows;
  for (const QString& t : texts) {
    TextAt at;
    if (!FindText(shot, cls, t, at)) return 1;
    rows.push_back(at);
  }
  const QFontMetrics fm(ClassFont(cls));
  const int step = rows.size() > 1 ? rows[1].origin.y() - rows[0].origin.y() : fm.height();
  if (step < fm.height() || step > fm.height() * 3 / 2) {
    std::fprintf(
        stderr,
        "\"%s\" stands %d pixels under \"%s\": not the next row of a list in a font %d high\n",
        texts.size() > 1 ? texts[1].toUtf8().constData() : "", step, texts[0].toUtf8().constData(),
        fm.height());
    return 1;
  }
  int widest = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const TextAt& r = rows[i];
    std::printf("%s at %d %d\n", texts[i].toUtf8().constData(), r.origin.x(), r.origin.y());
    widest = std::max(widest, r.ink.width());
    if (r.origin.x() != rows[0].origin.x() ||
        r.origin.y() != rows[0].origin.y() + static_cast<int>(i) * step) {
      std::fprintf(stderr,
                   "\"%s\" is drawn from %d %d: not the list's row %zu under the first at %d %d\n",
                   texts[i].toUtf8().constData(), r.origin.x(), r.origin.y(), i + 1,
                   rows[0].origin.x(), rows[0].origin.y());
      return 1;
    }
  }
  const QRect next(rows[0].origin.x(), rows.back().origin.y() + step - fm.ascent(), widest,
                   fm.height());
  for (int y = next.top(); y <= next.bottom(); ++y)
    for (int x = next.left(); x <= next.right(); ++x)
      if (shot.valid(x, y) && (shot.pixel(x, y) & 0xffffff) == rows[0].colour) {
        std::fprintf(stderr, "a further row under \"%s\": ink at %d %d\n",
                     texts.back().toUtf8().constData(), x, y);
        return 1;
      }
  return 0;
}

// Where the bitmap is drawn at some size from 64 down to 8 pixels high, scaled as the shell's
// painter scales it (proportions kept): its opaque pixels in their colours, and none of its
// clear pixels in one of those colours (a smaller copy would fit inside a larger one).
int FindBitmap(const QImage& shot, const char* file) {
  const QImage bitmap(QString::fromLocal8Bit(file));
  if (bitmap.isNull()) {
    std::fprintf(stderr, "cannot read %s\n", file);
    return 1;
  }
  for (int h = 64; h >= 8; --h) {
    const int w = bitmap.width() * h / bitmap.height();
    QImage scaled(w, h, QImage::Format_ARGB32_Premultiplied);
    scaled.fill(Qt::transparent);
    {
      QPainter p(&scaled);
      p.drawImage(QRect(0, 0, w, h), bitmap);
    }
    const QImage icon = scaled.convertToFormat(QImage::Format_ARGB32);
    std::vector<QRgb> inks;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (qAlpha(icon.pixel(x, y)) == 255) inks.push_back(icon.pixel(x, y) & 0xffffff);
    for (const Hit& hit : Find(shot, 0, icon)) {
      bool clear = true;
      for (int y = 0; y < h && clear; ++y)
        for (int x = 0; x < w && clear; ++x)
          clear = qAlpha(icon.pixel(x, y)) != 0 ||
                  std::find(inks.begin(), inks.end(),
                            shot.pixel(hit.x + x, hit.y + y) & 0xffffff) == inks.end();
      if (clear) {
        std::printf("%d %d %d %d\n", hit.x, hit.y, w, h);
        return 0;
      }
    }
  }
  std::fprintf(stderr, "%s is drawn nowhere on the screen with its proportions kept\n", file);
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
  const bool greyed =
      darkest == (pal.color(QPalette::Disabled, QPalette::WindowText).rgb() & 0xffffff) ||
      darkest == (pal.color(QPalette::Disabled, QPalette::ButtonText).rgb() & 0xffffff);
  std::printf("%06x %s\n", static_cast<unsigned>(darkest), greyed ? "greyed" : "plain");
  return 0;
}

// coverage walk: legend boxes, coloured cells and what a click changed
// Patches of one colour, four-connected, that are no grey: each with its bounds.
int ColourPatches(const QImage& shot, QRect r) {
  r = r.intersected(shot.rect());
  const int W = shot.width();
  std::vector<char> seen(static_cast<size_t>(W) * shot.height(), 0);
  std::vector<QPoint> todo;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb c = shot.pixel(x, y) & 0xffffff;
      if (seen[static_cast<size_t>(y) * W + x] || (qRed(c) == qGreen(c) && qGreen(c) == qBlue(c)))
        continue;
      QRect box(x, y, 1, 1);
      int n = 0;
      todo.assign(1, QPoint(x, y));
      seen[static_cast<size_t>(y) * W + x] = 1;
      while (!todo.empty()) {
        const QPoint p = todo.back();
        todo.pop_back();
        ++n;
        box |= QRect(p, QSize(1, 1));
        for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
          const QPoint q = p + d;
          if (!r.contains(q) || seen[static_cast<size_t>(q.y()) * W + q.x()] ||
              (shot.pixel(q) & 0xffffff) != c)
            continue;
          seen[static_cast<size_t>(q.y()) * W + q.x()] = 1;
          todo.push_back(q);
        }
      }
      if (n >= 16)
        std::printf("%d %d %d %d %06x %d\n", box.x(), box.y(), box.width(), box.height(), c, n);
    }
  return 0;
}
int Changed(const QImage& a, const QImage& b, QRect area) {
  if (a.size() != b.size()) {
    std::fprintf(stderr, "the two screens differ in size\n");
    return 1;
  }
  area = area.isNull() ? a.rect() : area.intersected(a.rect());
  QRect box;
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if ((a.pixel(x, y) & 0xffffff) != (b.pixel(x, y) & 0xffffff)) box |= QRect(x, y, 1, 1), ++n;
  std::printf("%d %d %d %d %d\n", box.x(), box.y(), box.width(), box.height(), n);
  return 0;
}
int CoverageModes(int argc, char** argv) {
  const std::string mode = argv[1];
  if (mode == "--legend-box") {
    const QoTFmLegend d = QoFmLegendDefaults();
    std::printf("%g %g\n", d.colorWidth, d.colorHeight);
    return 0;
  }
  std::vector<QImage> shots;
  for (int i = 2; i < (mode == "--changed" ? 4 : 3) && i < argc; ++i) {
    shots.push_back(QImage(QString::fromLocal8Bit(argv[i])).convertToFormat(QImage::Format_RGB32));
    if (shots.back().isNull()) return std::fprintf(stderr, "cannot read %s\n", argv[i]), 1;
  }
  if (mode == "--colour-patches" && argc == 7)
    return ColourPatches(shots[0], QRect(std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                                         std::atoi(argv[6])));
  if (mode == "--changed" && (argc == 4 || argc == 8))
    return Changed(shots[0], shots[1],
                   argc == 8 ? QRect(std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]),
                                     std::atoi(argv[7]))
                             : QRect());
  if (mode == "--colour-count" && argc == 8) {
    const QRect r =
        QRect(std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]))
            .intersected(shots[0].rect());
    const QRgb want = static_cast<QRgb>(std::strtoul(argv[7], nullptr, 16)) & 0xffffff;
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += (shots[0].pixel(x, y) & 0xffffff) == want;
    std::printf("%d\n", n);
    return 0;
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 &&
      (std::string(argv[1]) == "--legend-box" || std::string(argv[1]) == "--colour-patches" ||
       std::string(argv[1]) == "--changed" || std::string(argv[1]) == "--colour-count")) {
    QApplication app(argc, argv);
    return CoverageModes(argc, argv);
  }
  if (argc < 3) {
    std::fprintf(
        stderr,
        "usage: %s SHOT.ppm LABEL... | --find SHOT.ppm CLASS TEXT [X Y W H] | --rows SHOT.ppm "
        "CLASS TEXT... | --bitmap SHOT.ppm NAME | --png SHOT.ppm OUT.png | --du WIDTH HEIGHT\n",
        argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  if (std::string(argv[1]) == "--du" && argc == 4) {
    int px = 0, py = 0;
    QoUiDialogUnitsToPixels(std::atoi(argv[2]), std::atoi(argv[3]), px, py);
    std::printf("%d %d\n", px, py);
    return 0;
  }
  // ---- the sensor walk's modes: the class bar's buttons and the colours a map draws
  //   --classbitmap SHOT.ppm ID   the middle of the leftmost place where the class bitmap ID
  //                               stands (the class bar lies left of the tree)
  //   --colour SHOT.ppm COLOUR X Y W H [BEFORE.ppm]
  //                               the pixels of that colour (a name or #rrggbb) in that box,
  //                               only those not of it on BEFORE when given: their number and
  //                               the middle of their bounds
  if (std::string(argv[1]) == "--classbitmap" || std::string(argv[1]) == "--colour") {
    const QImage shot =
        QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
    if (shot.isNull()) {
      std::fprintf(stderr, "cannot read %s\n", argv[2]);
      return 1;
    }
    if (std::string(argv[1]) == "--classbitmap") {
      if (argc != 4) return 2;
      const QImage icon = QoUiClassBitmapImage(std::atoi(argv[3]));
      const std::vector<Hit> hits = Find(shot, 0, icon);
      if (hits.empty()) {
        std::fprintf(stderr, "the class bitmap %s is nowhere on %s\n", argv[3], argv[2]);
        return 1;
      }
      const Hit h = *std::min_element(hits.begin(), hits.end(),
                                      [](const Hit& a, const Hit& b) { return a.x < b.x; });
      std::printf("%d %d\n", h.x + icon.width() / 2, h.y + icon.height() / 2);
      return 0;
    }
    if (argc != 8 && argc != 9) return 2;
    const QColor named(QString::fromUtf8(argv[3]));
    if (!named.isValid()) {
      std::fprintf(stderr, "no colour is named %s\n", argv[3]);
      return 2;
    }
    const QRgb want = named.rgb() & 0xffffff;
    QImage before;
    if (argc == 9) {
      before = QImage(QString::fromLocal8Bit(argv[8])).convertToFormat(QImage::Format_RGB32);
      if (before.size() != shot.size()) {
        std::fprintf(stderr, "cannot read %s as a screen of the size of %s\n", argv[8], argv[2]);
        return 1;
      }
    }
    const QRect r =
        QRect(std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7]))
            .intersected(shot.rect());
    int count = 0;
    QRect bounds;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if ((shot.pixel(x, y) & 0xffffff) == want &&
            (before.isNull() || (before.pixel(x, y) & 0xffffff) != want))
          ++count, bounds |= QRect(x, y, 1, 1);
    std::printf("%d %d %d\n", count, count ? bounds.center().x() : -1,
                count ? bounds.center().y() : -1);
    return 0;
  }
  if ((std::string(argv[1]) == "--bands" || std::string(argv[1]) == "--ink") && argc == 7) {
    const QImage shot =
        QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
    if (shot.isNull()) {
      std::fprintf(stderr, "cannot read %s\n", argv[2]);
      return 1;
    }
    const QRect r(std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
    return std::string(argv[1]) == "--bands" ? Bands(shot, r) : Darkest(shot, r);
  }
  if (std::string(argv[1]) == "--find-report") {
    if (argc != 4) return 2;
    const QImage shot =
        QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
    if (shot.isNull()) {
      std::fprintf(stderr, "cannot read %s\n", argv[2]);
      return 1;
    }
    // the report windows' fixed-pitch face, at whichever size the user's settings give it
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    if (!QFontInfo(font).fixedPitch()) font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleStrategy(QFont::NoAntialias);
    TextAt at;
    const QString text = QString::fromUtf8(argv[3]);
    if (FindText(shot, "QWidget", text, at, QRect(), &font)) {
      std::printf("%d %d %d %d %g\n", at.ink.x(), at.ink.y(), at.ink.width(), at.ink.height(),
                  font.pointSizeF());
      return 0;
    }
    for (int tenths = 60; tenths <= 160; tenths += 5) {
      font.setPointSizeF(tenths / 10.0);
      if (FindText(shot, "QWidget", text, at, QRect(), &font)) {
        std::printf("%d %d %d %d %g\n", at.ink.x(), at.ink.y(), at.ink.width(), at.ink.height(),
                    tenths / 10.0);
        return 0;
      }
    }
    return 1;
  }
  if (std::string(argv[1]) == "--find") {
    if (argc != 5 && argc != 9) return 2;
    const QImage shot =
        QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
    if (shot.isNull()) {
      std::fprintf(stderr, "cannot read %s\n", argv[2]);
      return 1;
    }
    TextAt at;
    const QRect area = argc == 9 ? QRect(std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7]),
                                         std::atoi(argv[8]))
                                 : QRect();
    if (!FindText(shot, argv[3], QString::fromUtf8(argv[4]), at, area)) return 1;
    std::printf("%d %d %d %d %s\n", at.ink.x(), at.ink.y(), at.ink.width(), at.ink.height(),
                at.greyed ? "greyed" : "plain");
    return 0;
  }
  const std::string mode = argv[1];
  if (mode == "--rows" || mode == "--bitmap" || mode == "--png") {
    const QImage shot =
        QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
    if (shot.isNull()) {
      std::fprintf(stderr, "cannot read %s\n", argv[2]);
      return 1;
    }
    if (mode == "--png") {
      if (argc != 4) return 2;
      if (shot.save(QString::fromLocal8Bit(argv[3]), "PNG")) return 0;
      std::fprintf(stderr, "cannot write %s\n", argv[3]);
      return 1;
    }
    if (mode == "--bitmap") return argc == 4 ? FindBitmap(shot, argv[3]) : 2;
    if (argc < 5) return 2;
    std::vector<QString> texts;
    for (int i = 4; i < argc; ++i) texts.push_back(QString::fromUtf8(argv[i]));
    return ListRows(shot, argv[3], texts);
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
  const QFont font = ClassFont("QTreeWidget");
  const QFontMetrics fm(font);
  int highlighted = 0;
  for (size_t i = 0; i < tree.size() && i < labels.size(); ++i) {
    const Hit& h = tree[i];
    const QRect region(h.x + 21, h.y, fm.horizontalAdvance(QString::fromStdString(labels[i])) + 12,
                       16);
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

// The map-bars walk's look at a map window's grab (PPM from xwd and xwdtopnm). Runs on the
// walk's display, so its palette is the program's.
//   map_bars_check SHOT.ppm BUTTONS
//     the tool bar: along the window's top, the framed glyphs of at least BUTTONS buttons
//     (each a 22 by 22 frame in the glyphs' ink); the status bar: along its bottom, the top
//     edge of the sunken panes in the palette's dark colour across most of the width, with
//     the panes' light bottom edge below it. Prints what it found; 0 when both are there.
#include <QApplication>
#include <QImage>
#include <QPalette>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr QRgb kGlyphInk = 0x14145a;  // the map frame's glyph colour (20, 20, 90)
constexpr int kStatusHeight = 22;     // the map frame's status bar
constexpr int kGlyphFrame = 4 * 21;   // the pixels of one glyph's frame

int Count(const QImage& shot, int y, QRgb c) {
  int n = 0;
  for (int x = 0; x < shot.width(); ++x) n += (shot.pixel(x, y) & 0xffffff) == c;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SHOT.ppm BUTTONS\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  const QImage shot = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
  if (shot.isNull() || shot.height() < 3 * kStatusHeight) {
    std::fprintf(stderr, "cannot read %s, or it is too small for a map window\n", argv[1]);
    return 1;
  }
  const int buttons = std::atoi(argv[2]);
  int ink = 0;
  for (int y = 0; y < 40; ++y) ink += Count(shot, y, kGlyphInk);
  const QPalette pal = QApplication::palette();
  const QRgb dark = pal.color(QPalette::Active, QPalette::Dark).rgb() & 0xffffff;
  const QRgb light = pal.color(QPalette::Active, QPalette::Light).rgb() & 0xffffff;
  // the panes' top edge, within a few rows of where the status bar begins
  int top = -1;
  for (int y = shot.height() - kStatusHeight - 2; y < shot.height() - kStatusHeight + 3 && top < 0;
       ++y)
    if (2 * Count(shot, y, dark) > shot.width()) top = y;
  int bottom = -1;
  for (int y = top < 0 ? shot.height() : top + 1; y < shot.height() && bottom < 0; ++y)
    if (2 * Count(shot, y, light) > shot.width()) bottom = y;
  std::printf(
      "tool bar ink %d pixels (%d buttons want %d); status panes' edges at rows %d and %d of %d\n",
      ink, buttons, buttons * kGlyphFrame, top, bottom, shot.height());
  bool ok = true;
  if (ink < buttons * kGlyphFrame) {
    std::fprintf(stderr, "the window's top shows no tool bar of %d buttons\n", buttons);
    ok = false;
  }
  if (top < 0 || bottom < 0) {
    std::fprintf(stderr, "the window's bottom shows no status bar of sunken panes\n");
    ok = false;
  }
  return ok ? 0 : 1;
}

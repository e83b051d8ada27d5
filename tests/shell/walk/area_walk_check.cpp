// The area-target and icon walk's own looks at its screens (PPM from xwd and xwdtopnm). Runs
// on the walk's display, so its palette is the program's.
//   area_walk_check --class-icon BITMAP OUT.png
//                                 the class bar's picture of that class bitmap, to be found
//   area_walk_check --make-icon OUT.bmp
//                                 a 16 by 16 picture of its own, for a facility's icon line
//   area_walk_check --highlight SHOT.ppm X Y W H
//                                 the bands of the style's highlight colour in that box (a
//                                 pixel row belongs to one when most of its pixels have the
//                                 colour): prints their number, then "top bottom" of each
#include <QApplication>
#include <QImage>
#include <QPalette>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/QoUiQt.h"

namespace {

int Highlight(const QImage& shot, QRect r) {
  r = r.intersected(shot.rect());
  if (r.isEmpty()) return 1;
  const QPalette pal = QApplication::palette();
  // the list's selection: the active colour, or the inactive one when the sheet is not the
  // window the keys go to
  const QRgb active = pal.color(QPalette::Active, QPalette::Highlight).rgb() & 0xffffff;
  const QRgb inactive = pal.color(QPalette::Inactive, QPalette::Highlight).rgb() & 0xffffff;
  std::vector<std::pair<int, int>> bands;
  bool in = false;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    int n = 0;
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb c = shot.pixel(x, y) & 0xffffff;
      n += c == active || c == inactive;
    }
    const bool row = 2 * n > r.width();
    if (row && !in) bands.push_back({y, y});
    if (row) bands.back().second = y;
    in = row;
  }
  std::printf("%zu\n", bands.size());
  for (const auto& [top, bottom] : bands) std::printf("%d %d\n", top, bottom);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: %s --class-icon BITMAP OUT.png | --make-icon OUT.bmp | --highlight "
                 "SHOT.ppm X Y W H\n",
                 argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  const std::string mode = argv[1];
  if (mode == "--class-icon" && argc == 4) {
    const QImage icon = QoUiClassBitmapImage(std::atoi(argv[2]));
    if (!icon.isNull() && icon.save(QString::fromLocal8Bit(argv[3]), "PNG")) return 0;
    std::fprintf(stderr, "no picture of class bitmap %s\n", argv[2]);
    return 1;
  }
  if (mode == "--make-icon" && argc == 3) {
    // quarters of four colours no class picture uses, with a white cross between them
    QImage icon(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        QRgb c = x < 8 ? (y < 8 ? qRgb(201, 37, 113) : qRgb(23, 171, 97))
                       : (y < 8 ? qRgb(241, 163, 19) : qRgb(61, 19, 173));
        if (x == 7 || x == 8 || y == 7 || y == 8) c = qRgb(255, 255, 255);
        icon.setPixel(x, y, c);
      }
    if (icon.save(QString::fromLocal8Bit(argv[2]), "BMP")) return 0;
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  if (mode == "--highlight" && argc == 7) {
    const QImage shot =
        QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
    if (shot.isNull()) {
      std::fprintf(stderr, "cannot read %s\n", argv[2]);
      return 1;
    }
    return Highlight(shot, QRect(std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                                 std::atoi(argv[6])));
  }
  return 2;
}

// Counts what a drawing added to a window grab: the pixels where two binary PPM grabs of
// one size differ, and among them those of the "after" grab in a given colour.
//   bistatic_pixels BEFORE.ppm AFTER.ppm R G B
// Prints "<changed> <in colour> <r> <g> <b> <x0> <y0> <x1> <y1>": r g b the commonest colour
// of the changed pixels in the after grab, x0 y0 x1 y1 the box around the changed pixels (all
// -1 when none changed); answers 0, or 2 when a grab cannot be read.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

struct Grab {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
};

// the next number of a PPM header, past blanks and comments
bool HeaderNumber(std::istream& in, int& v) {
  for (;;) {
    const int c = in.peek();
    if (c == '#') {
      std::string skip;
      std::getline(in, skip);
    } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      in.get();
    } else {
      break;
    }
  }
  return static_cast<bool>(in >> v);
}

bool Read(const char* file, Grab& g) {
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  int maxv = 0;
  if (!(in >> magic) || magic != "P6" || !HeaderNumber(in, g.w) || !HeaderNumber(in, g.h) ||
      !HeaderNumber(in, maxv) || maxv != 255 || g.w <= 0 || g.h <= 0)
    return false;
  in.get();  // the one blank before the pixels
  g.rgb.resize(static_cast<size_t>(g.w) * g.h * 3);
  in.read(reinterpret_cast<char*>(g.rgb.data()), static_cast<std::streamsize>(g.rgb.size()));
  return in.gcount() == static_cast<std::streamsize>(g.rgb.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s BEFORE.ppm AFTER.ppm R G B\n", argv[0]);
    return 2;
  }
  Grab a, b;
  if (!Read(argv[1], a) || !Read(argv[2], b)) {
    std::fprintf(stderr, "%s or %s is no binary PPM of 8-bit samples\n", argv[1], argv[2]);
    return 2;
  }
  if (a.w != b.w || a.h != b.h) {
    std::fprintf(stderr, "the grabs differ in size: %dx%d and %dx%d\n", a.w, a.h, b.w, b.h);
    return 2;
  }
  const int want[3] = {std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])};
  long changed = 0, inColour = 0;
  int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
  std::map<long, long> colours;
  for (size_t i = 0; i < a.rgb.size(); i += 3) {
    if (a.rgb[i] == b.rgb[i] && a.rgb[i + 1] == b.rgb[i + 1] && a.rgb[i + 2] == b.rgb[i + 2])
      continue;
    ++changed;
    const int x = static_cast<int>((i / 3) % a.w), y = static_cast<int>((i / 3) / a.w);
    if (x0 < 0 || x < x0) x0 = x;
    if (y0 < 0) y0 = y;
    if (x > x1) x1 = x;
    y1 = y;
    if (b.rgb[i] == want[0] && b.rgb[i + 1] == want[1] && b.rgb[i + 2] == want[2]) ++inColour;
    ++colours[(long(b.rgb[i]) << 16) | (long(b.rgb[i + 1]) << 8) | b.rgb[i + 2]];
  }
  long top = -1, topCount = 0;
  for (const auto& [c, n] : colours)
    if (n > topCount) top = c, topCount = n;
  if (top < 0) top = 0;
  std::printf("%ld %ld %ld %ld %ld %d %d %d %d\n", changed, inColour, top >> 16, (top >> 8) & 255,
              top & 255, x0, y0, x1, y1);
  return 0;
}

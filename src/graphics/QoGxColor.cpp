// The colour table, the named colours and the device palette.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/QoGxDevice.h"

namespace {

std::vector<QoTGxNamedColor> g_named;

std::string Upper(const char* s) {
  std::string u(s ? s : "");
  for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Values of the default colour names, so that the table never comes out empty or white
// where no colour file could be read.
struct Builtin {
  const char* name;
  int32_t r, g, b;
};
constexpr Builtin kBuiltin[] = {
    {"BLACK", 0, 0, 0},       {"GREEN", 0, 255, 0},      {"CYAN", 0, 255, 255},
    {"MAGENTA", 255, 0, 255}, {"MEDIUMBLUE", 0, 0, 205}, {"PINK", 255, 192, 203},
    {"RED", 255, 0, 0},       {"WHITE", 255, 255, 255},  {"YELLOW", 255, 255, 0},
    {"BLUE", 0, 0, 255},
};

const QoTGxNamedColor* FindNamed(const std::string& u) {
  for (const QoTGxNamedColor& c : g_named)
    if (c.name == u) return &c;
  return nullptr;
}

bool Lookup(const char* name, int32_t rgb[3]) {
  std::string u = Upper(name);
  if (const QoTGxNamedColor* c = FindNamed(u)) {
    rgb[0] = c->red, rgb[1] = c->green, rgb[2] = c->blue;
    return true;
  }
  for (const Builtin& b : kBuiltin)
    if (u == b.name) {
      rgb[0] = b.r, rgb[1] = b.g, rgb[2] = b.b;
      return true;
    }
  return false;
}

constexpr int32_t kFadeRed[17] = {0,   32,  64,  96,  128, 160, 192, 224, 255,
                                  255, 255, 255, 255, 255, 255, 255, 255};
constexpr int32_t kFadeGreen[17] = {255, 255, 255, 255, 255, 255, 255, 255, 255,
                                    224, 192, 160, 128, 96,  64,  32,  0};

uint8_t Byte(float v) { return uint8_t(int32_t(std::lround(v)) & 0xff); }

}  // namespace

// Lines of red, green, blue and a name; the name is the rest of the line (X11 files have
// names of several words). Lines beginning with '!' or '#' are comments; a line that does
// not begin with three numbers is passed over rather than ending the file.
QoErr QoGxReadColorFile(const char* path) {
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return 16;
  g_named.clear();
  char line[1024];
  while (std::fgets(line, sizeof line, f)) {
    size_t n = std::strlen(line);
    // a line longer than the buffer: drop its rest
    if (n == sizeof line - 1 && line[n - 1] != '\n') {
      int c;
      while ((c = std::fgetc(f)) != EOF && c != '\n') {
      }
    }
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '!' || *p == '#' || *p == '\0' || *p == '\r' || *p == '\n') continue;
    int r, g, b, used = 0;
    if (std::sscanf(p, "%d %d %d %n", &r, &g, &b, &used) != 3 || used == 0) continue;
    std::string name(p + used);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
    if (name.empty()) continue;
    if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) continue;
    g_named.push_back({Upper(name.c_str()), r, g, b});
  }
  std::fclose(f);
  return 0;
}

const std::vector<QoTGxNamedColor>& QoGxNamedColors() { return g_named; }
void QoGxNamedColorsClear() {
  g_named.clear();
  g_named.shrink_to_fit();
}

void QoGxSetColorTable(QoWord, int32_t count, const char* const* names, const char* const* files) {
  QoTGxDevice* d = QoGxDeviceGet();
  if (!d) d = QoGxDeviceInit(0);
  for (int32_t i = 0; files && files[i]; ++i)
    if (QoGxReadColorFile(files[i]) == 0) break;
  if (count < 0 || !names) count = 0;
  d->colors.assign(size_t(count), QoTGxColor{0, 0, 0});
  // Every entry counts, whatever it resolved to: an index must name the same entry in the
  // table and in the wrap of QoGxColorToRGB.
  d->colorCount = count;
  for (int32_t i = 0; i < count; ++i) {
    const char* s = names[i];
    QoTGxColor& c = d->colors[size_t(i)];
    if (!s) {
      c = {255, 255, 255};
      continue;
    }
    if (s[0] == 0) {
      c = {float(int8_t(s[1])), float(int8_t(s[2])), float(int8_t(s[3]))};
      continue;
    }
    if (std::strncmp(s, "GreenRedFade", 12) == 0) {
      char* end = nullptr;
      long n = std::strtol(s + 12, &end, 10);
      if (end != s + 12 && n >= 0 && n <= 16) c = {float(kFadeRed[n]), float(kFadeGreen[n]), 0};
      continue;
    }
    int32_t rgb[3];
    if (Lookup(s, rgb))
      c = {float(rgb[0]), float(rgb[1]), float(rgb[2])};
    else
      c = {255, 255, 255};
  }
  QoGxSetDefaultColorCount(count - 1);
}

uint32_t QoGxColorToRGB(int32_t index) {
  QoTGxDevice* d = QoGxDeviceGet();
  if (!d || index < 0 || d->colorCount <= 0 || d->colors.empty()) return 0;
  int32_t n = std::min<int32_t>(d->colorCount, int32_t(d->colors.size()));
  const QoTGxColor& c = d->colors[size_t(index % n)];
  return 0x02000000u | (uint32_t(Byte(c.blue)) << 16) | (uint32_t(Byte(c.green)) << 8) |
         uint32_t(Byte(c.red));
}

void QoGxNamedColorRGB(const char* name, float rgb[3]) {
  int32_t v[3];
  if (name && Lookup(name, v)) {
    rgb[0] = float(v[0]), rgb[1] = float(v[1]), rgb[2] = float(v[2]);
  } else {
    rgb[0] = rgb[1] = rgb[2] = 255.0f;
  }
}

// The twenty system colours at both ends; a ramp of red and green (steps of 33) with four
// blue levels between.
void QoGxPaletteInit(uint32_t pal[256]) {
  static const uint32_t low[10] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
                                   0x800080, 0x008080, 0xc0c0c0, 0xc0dcc0, 0xa6caf0};
  static const uint32_t high[10] = {0xfffbf0, 0xa0a0a4, 0x808080, 0xff0000, 0x00ff00,
                                    0xffff00, 0x0000ff, 0xff00ff, 0x00ffff, 0xffffff};
  for (int i = 0; i < 10; ++i) pal[i] = low[i], pal[246 + i] = high[i];
  for (int i = 10; i < 246; ++i) {
    int k = i - 10;
    uint32_t r = uint32_t(33 * (k % 8)), g = uint32_t(33 * ((k / 8) % 8)),
             b = uint32_t(std::min(255, 85 * (k / 64)));
    pal[i] = (r << 16) | (g << 8) | b;
  }
}

// USGS DEM files of one degree in arc-second coordinates: an A record with the
// corners and the profile count, then one profile (a column of posts from the
// south) per run of 1024-byte blocks, read only for the wanted columns.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "astro/terrain/QoDbDtedIo.h"
#include "astro/terrain/QoDbDtedReaders.h"
#include "core/QoUtError.h"

namespace {

constexpr char kSource[] = "QoDbDtedDtem";
// One thousandth of an arc-second in radians, the step to which ReadDem rounds the corners.
constexpr double kMilliArcSec = 4.8481368110953594e-9;
constexpr int64_t kBlock = 1024;
constexpr int64_t kProfileHead = 144;  // the B record's fields before the heights
// Keeps the size arithmetic small; a file at this limit still spans over 2 GB, so the stride and
// offsets are 64-bit.
constexpr int kMaxProfiles = 20000;

// Posts the code with its place in this source, then again with the path as the location. Errors
// from the posting itself go to a local, so the caller's err is untouched.
void Post(QoErr code, int line, const char* path) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
  if (path) QoUtErrorPost(code, path, 0, 0, e);
}

// "  3.600000000000000D+04": mantissa and exponent, in arc-seconds.
bool DNumber(const char* field, size_t n, double* v) {
  // The field has no terminator and strtod does not know the D exponent, so a copy is split at the
  // D. The example above gives 3.6 and 4, hence 36000.
  std::string s(field, n);
  const size_t d = s.find_first_of("Dd");
  if (d == std::string::npos) return false;
  char* end = nullptr;
  const double m = std::strtod(s.substr(0, d).c_str(), &end);
  if (end == s.c_str() || !std::isfinite(m)) return false;
  const long x = std::strtol(s.c_str() + d + 1, &end, 10);
  if (x < -10 || x > 10) return false;
  *v = m * std::pow(10.0, static_cast<double>(x));
  return std::isfinite(*v);
}

// One count serves both directions. It spans count - 1 intervals: 1201 posts over one degree are 3
// arc-seconds apart. ReadDem's minimum of 2 keeps the divisors above zero.
struct Dem {
  double south, west, north, east;  // rad
  int count;                        // profiles, and posts in each
  int64_t stride;                   // bytes from one profile to the next
  double dLat() const { return (north - south) / (count - 1); }
  double dLon() const { return (east - west) / (count - 1); }
};

// The header; false (posted with the path) for a missing, short or malformed file.
bool ReadDem(QoDbDtedFile& f, const char* path, Dem& d) {
  char a[kBlock];
  if (!f.ok() || !f.ReadAt(0, a, sizeof a)) {
    Post(QO_DB_ERR_DTED_FILE, __LINE__, path);
    return false;
  }
  double x0, y0, x1, y1;
  char count[7] = {0};
  // Six characters go into a zeroed seven-byte buffer, so strtol stops at the end of the field.
  std::memcpy(count, a + 858, 6);
  char* end = nullptr;
  const long n = std::strtol(count, &end, 10);
  // Two opposite corners fix the rectangle, south-west and north-east, each with x (longitude)
  // before y (latitude). The corner between them, at 594 and 618, is skipped.
  if (!DNumber(a + 546, 24, &x0) || !DNumber(a + 570, 24, &y0) || !DNumber(a + 642, 24, &x1) ||
      !DNumber(a + 666, 24, &y1) || end == count || n < 2 || n > kMaxProfiles) {
    Post(QO_DB_ERR_DTED_FILE, __LINE__, path);
    return false;
  }
  // Rounding to whole milli-arc-seconds drops decimal noise: 36000 arc-seconds become 36000000
  // steps, about 0.17453 rad or 10 degrees.
  auto rad = [](double arcSec) { return std::round(arcSec * 1000) * kMilliArcSec; };
  d = {rad(y0), rad(x0), rad(y1), rad(x1), static_cast<int>(n), 0};
  // 146 heights in a profile's first block, 170 in each further one
  const int64_t blocks = 1 + (d.count > 146 ? (d.count - 146 + 169) / 170 : 0);
  // For 1201 posts, 1055 remain after the first block; (1055 + 169) / 170 gives 7 more, so 8
  // blocks and a stride of 8192 bytes.
  d.stride = blocks * kBlock;
  // Requiring room for the A record and every whole profile here means a later column offset
  // cannot lie past the measured size.
  if (!(d.north > d.south) || !(d.east > d.west) || kBlock + d.count * d.stride > f.size()) {
    Post(QO_DB_ERR_DTED_FILE, __LINE__, path);
    return false;
  }
  return true;
}

}  // namespace

void QoDbDtedDtemReadHeader(const char* path, double* bounds, double* spacing, QoErr& err) {
  err = 0;
  if (!path || !bounds || !spacing) return void(err = QO_AS_ERR_NULL_ARG);
  QoDbDtedFile f(path);
  Dem d;
  if (!ReadDem(f, path, d)) return void(err = QO_DB_ERR_DTED_FILE);
  bounds[0] = d.south;
  bounds[1] = d.west;
  bounds[2] = d.north;
  bounds[3] = d.east;
  *spacing = d.dLat();
}

// A null request reads the whole file. The returned tile belongs to the caller.
QoTDbDtedGrid* QoDbDtedDtemReadGrid(const char* path, const double* request, QoErr& err) {
  err = 0;
  if (!path) return err = QO_AS_ERR_NULL_ARG, nullptr;
  QoDbDtedFile f(path);
  Dem d;
  if (!ReadDem(f, path, d)) return err = QO_DB_ERR_DTED_FILE, nullptr;
  int r0 = 0, c0 = 0, r1 = d.count - 1, c1 = d.count - 1;
  if (request) {
    for (int k = 0; k < 4; ++k)
      if (!std::isfinite(request[k])) return err = QO_AS_ERR_NULL_ARG, nullptr;
    const double s = std::fmin(request[0], request[2]), n = std::fmax(request[0], request[2]);
    const double w = std::fmin(request[1], request[3]), e = std::fmax(request[1], request[3]);
    // Limits the index before the cast to int, which a far request would overflow. Both limits
    // still lie outside the posts, so the miss test below recognises them.
    auto idx = [&](double v) { return std::clamp(v, -1.0, d.count + 1.0); };
    // Rounds outward so that posts enclose the request: indices 10.3 to 12.6 give rows 10 to 13.
    r0 = std::max(0, static_cast<int>(std::floor(idx((s - d.south) / d.dLat()))));
    c0 = std::max(0, static_cast<int>(std::floor(idx((w - d.west) / d.dLon()))));
    r1 = std::min(d.count - 1, static_cast<int>(std::ceil(idx((n - d.south) / d.dLat()))));
    c1 = std::min(d.count - 1, static_cast<int>(std::ceil(idx((e - d.west) / d.dLon()))));
    // A request that merely touches the outer edge is a miss too: with its north side on the
    // file's south edge, r1 is 0.
    if (r1 < 1 || c1 < 1 || r0 >= d.count - 1 || c0 >= d.count - 1)
      return err = QO_DB_ERR_DTED_MISS, nullptr;
  }
  QoTDbDtedGrid* g = QoDbDtedGridCreate(r1 - r0 + 1, c1 - c0 + 1, err);
  if (!g) {
    Post(QO_ERR_NO_MEMORY, __LINE__, path);
    return err = QO_ERR_NO_MEMORY, nullptr;
  }
  g->originLat = d.south + r0 * d.dLat();
  g->originLon = d.west + c0 * d.dLon();
  g->dLat = d.dLat();
  g->dLon = d.dLon();
  // The extra byte holds a terminator, which stops strtol at the end of the profile.
  std::vector<char> text(static_cast<size_t>(d.stride - kProfileHead) + 1);
  for (int j = c0; j <= c1; ++j) {
    bool ok = f.ReadAt(kBlock + j * d.stride + kProfileHead, text.data(), text.size() - 1);
    text.back() = '\0';
    const char* p = text.data();
    // Heights are text without an index, so those south of r0 must be parsed to be stepped over;
    // parsing ends at r1.
    for (int k = 0; ok && k <= r1; ++k) {
      char* end = nullptr;
      const long v = std::strtol(p, &end, 10);
      if (end == p) ok = false;
      p = end;
      // A profile is a column while the tile is stored by rows, so consecutive heights land nLon
      // posts apart. Values that int16_t cannot hold become void instead of wrapping.
      if (ok && k >= r0)
        g->posts[static_cast<size_t>(k - r0) * g->nLon + (j - c0)] =
            static_cast<int16_t>(v < kQoDtedVoidBelow || v > 32767 ? kQoDtedVoid : v);
    }
    if (!ok) {
      Post(QO_DB_ERR_DTED_FILE, __LINE__, path);
      QoErr e;
      QoDbDtedGridFree(g, e);
      return err = QO_DB_ERR_DTED_FILE, nullptr;
    }
  }
  return g;
}

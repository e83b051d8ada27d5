// MUSE raster files: a 1024-byte little-endian header (magic, extent in degrees,
// counts), then the posts row by row from the south. A query reads the wanted
// rows, whole when more than half of a row is wanted.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "astro/terrain/QoDbDtedErrors.h"
#include "astro/terrain/QoDbDtedIo.h"
#include "astro/terrain/QoDbDtedReaders.h"
#include "core/QoUtError.h"

namespace {

constexpr char kSource[] = "QoDbDtedMras";
constexpr double kDeg = 3.141592653589793 / 180;
constexpr int64_t kHeader = 1024;
constexpr uint32_t kMagic = 80000000;
// Bounds each count so that rows times columns times 2 stays within 2^41, well inside int64_t.
constexpr int32_t kMaxCount = 1 << 20;

// Two entries per error, the place in this source and the path; a failure to post stays in the
// local.
void Post(QoErr code, int line, const char* path) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
  if (path) QoUtErrorPost(code, path, 0, 0, e);
}

// Assembled byte by byte because the header fields are unaligned and the host's byte order must
// not matter. The top byte is widened first, as shifting it as an int could reach the sign bit.
uint32_t U32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
// Starts at the last byte, the most significant one, then copies the bit pattern into a double.
double F64(const unsigned char* p) {
  uint64_t v = 0;
  for (int k = 7; k >= 0; --k) v = v << 8 | p[k];
  double d;
  std::memcpy(&d, &v, sizeof d);
  return d;
}

// Extent as stored, in degrees; callers convert to radians. The spacings divide by the intervals,
// one fewer than the posts.
struct Mras {
  double west, east, south, north;  // degrees
  int32_t cols, rows;
  double dLon() const { return (east - west) / (cols - 1); }
  double dLat() const { return (north - south) / (rows - 1); }
};

bool ReadMras(QoDbDtedFile& f, const char* path, Mras& m, QoErr& err) {
  unsigned char h[kHeader];
  if (!f.ok() || !f.ReadAt(0, h, sizeof h)) {
    Post(QO_DB_ERR_DTED_FILE, __LINE__, path);
    return err = QO_DB_ERR_DTED_FILE, false;
  }
  // A wrong magic posts its own code first, but the caller receives the general file error.
  if (U32(h + 2) != kMagic) {
    Post(QO_DB_ERR_DTED_MAGIC, __LINE__, path);
    Post(QO_DB_ERR_DTED_FILE, __LINE__, path);
    return err = QO_DB_ERR_DTED_FILE, false;
  }
  m = {F64(h + 74),
       F64(h + 82),
       F64(h + 90),
       F64(h + 98),
       static_cast<int32_t>(U32(h + 184)),
       static_cast<int32_t>(U32(h + 188))};
  // At least two posts each way keep the spacing divisors above zero. A stored count of 2^31 or
  // more turns negative in the cast and fails here.
  const bool sane = m.cols >= 2 && m.rows >= 2 && m.cols <= kMaxCount && m.rows <= kMaxCount &&
                    std::isfinite(m.west) && std::isfinite(m.east) && std::isfinite(m.south) &&
                    std::isfinite(m.north) && m.east > m.west && m.north > m.south &&
                    m.south >= -90 && m.north <= 90 && m.west >= -360 && m.east <= 360;
  // Multiplied in 64 bits: 3601 by 3601 posts need 25935426 bytes with the header. A longer file
  // is accepted.
  if (!sane || kHeader + int64_t{m.cols} * m.rows * 2 > f.size()) {
    Post(QO_DB_ERR_DTED_FILE, __LINE__, path);
    return err = QO_DB_ERR_DTED_FILE, false;
  }
  return true;
}

// The cast restores the sign: bytes 38 FF (hex) make FF38, which is -200.
int16_t Le16(const unsigned char* p) {
  const int16_t v = static_cast<int16_t>(p[0] | p[1] << 8);
  return v < kQoDtedVoidBelow ? kQoDtedVoid : v;
}

}  // namespace

void QoDbDtedMrasReadHeader(const char* path, double* bounds, double* spacing, QoErr& err) {
  err = 0;
  if (!path || !bounds || !spacing) return void(err = QO_AS_ERR_NULL_ARG);
  QoDbDtedFile f(path);
  Mras m;
  if (!ReadMras(f, path, m, err)) return;
  bounds[0] = m.south * kDeg;
  bounds[1] = m.west * kDeg;
  bounds[2] = m.north * kDeg;
  bounds[3] = m.east * kDeg;
  *spacing = m.dLat() * kDeg;
}

// A null request reads all posts; otherwise it holds two opposite corners in radians, in either
// order. The caller frees the tile.
QoTDbDtedGrid* QoDbDtedMrasReadGrid(const char* path, const double* request, QoErr& err) {
  err = 0;
  if (!path) return err = QO_AS_ERR_NULL_ARG, nullptr;
  QoDbDtedFile f(path);
  Mras m;
  if (!ReadMras(f, path, m, err)) return nullptr;
  int32_t r0 = 0, c0 = 0, r1 = m.rows - 1, c1 = m.cols - 1;
  if (request) {
    for (int k = 0; k < 4; ++k)
      if (!std::isfinite(request[k])) return err = QO_AS_ERR_NULL_ARG, nullptr;
    const double s = std::fmin(request[0], request[2]) / kDeg,
                 n = std::fmax(request[0], request[2]) / kDeg;
    const double w = std::fmin(request[1], request[3]) / kDeg,
                 e = std::fmax(request[1], request[3]) / kDeg;
    // Clamped before the cast to avoid integer overflow, to limits that still count as outside in
    // the miss test.
    auto idx = [](double v, int32_t count) { return std::clamp(v, -1.0, count + 1.0); };
    // The 0.0001 steps widen the range past a post the request lies on: index 100 gives rows 99 to
    // 101. The interpolation's small south-west shift thus stays inside the tile.
    r0 = std::max(0,
                  static_cast<int32_t>(std::floor(idx((s - m.south) / m.dLat() - 0.0001, m.rows))));
    c0 = std::max(0,
                  static_cast<int32_t>(std::floor(idx((w - m.west) / m.dLon() - 0.0001, m.cols))));
    r1 = std::min(m.rows - 1,
                  static_cast<int32_t>(std::ceil(idx((n - m.south) / m.dLat() + 0.0001, m.rows))));
    c1 = std::min(m.cols - 1,
                  static_cast<int32_t>(std::ceil(idx((e - m.west) / m.dLon() + 0.0001, m.cols))));
    // What passes has at least two rows and two columns, and a request exactly on the file's edge
    // still passes: index 0 gives rows 0 to 1.
    if (r1 < 1 || c1 < 1 || r0 >= m.rows - 1 || c0 >= m.cols - 1)
      return err = QO_DB_ERR_DTED_MISS, nullptr;
  }
  QoTDbDtedGrid* g = QoDbDtedGridCreate(r1 - r0 + 1, c1 - c0 + 1, err);
  if (!g) {
    Post(QO_ERR_NO_MEMORY, __LINE__, path);
    return err = QO_ERR_NO_MEMORY, nullptr;
  }
  g->originLat = (m.south + r0 * m.dLat()) * kDeg;
  g->originLon = (m.west + c0 * m.dLon()) * kDeg;
  g->dLat = m.dLat() * kDeg;
  g->dLon = m.dLon() * kDeg;
  const int32_t width = c1 - c0 + 1;
  // Above half the width, one read of complete rows replaces a read per row, at the price of
  // unwanted columns. With 1201 columns this starts at 601.
  const bool wholeRows = width > m.cols / 2;
  // Holds all wanted rows at full file width for the single read, or else one row's wanted part,
  // reused for each row.
  std::vector<unsigned char> buf(
      static_cast<size_t>(wholeRows ? int64_t{r1 - r0 + 1} * m.cols : width) * 2);
  bool ok = true;
  if (wholeRows) {
    ok = f.ReadAt(kHeader + int64_t{r0} * m.cols * 2, buf.data(), buf.size());
    // Rows in the buffer are m.cols posts apart but width apart in the tile, so c0 is skipped in
    // each.
    for (int32_t r = r0; ok && r <= r1; ++r)
      for (int32_t c = 0; c < width; ++c)
        g->posts[static_cast<size_t>(r - r0) * width + c] =
            Le16(&buf[(size_t{static_cast<size_t>(r - r0)} * m.cols + c0 + c) * 2]);
  } else {
    for (int32_t r = r0; ok && r <= r1; ++r) {
      ok = f.ReadAt(kHeader + (int64_t{r} * m.cols + c0) * 2, buf.data(), buf.size());
      for (int32_t c = 0; ok && c < width; ++c)
        g->posts[static_cast<size_t>(r - r0) * width + c] = Le16(&buf[c * 2]);
    }
  }
  if (!ok) {
    Post(QO_DB_ERR_DTED_FILE, __LINE__, path);
    // The free reports into a local, and err is set afterwards, so the caller sees the read error.
    QoErr e;
    QoDbDtedGridFree(g, e);
    return err = QO_DB_ERR_DTED_FILE, nullptr;
  }
  return g;
}

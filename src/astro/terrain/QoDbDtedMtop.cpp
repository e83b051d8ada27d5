// World terrain: a text header (extent, post spacing, tile size) and a folder of
// gzip-compressed tiles named "row-column.gz" from the north-west, each a 72-byte
// big-endian header and its posts row by row from the north. A query opens only
// the tiles it touches and reads each only as far south as it needs.
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "astro/terrain/QoDbDtedIo.h"
#include "astro/terrain/QoDbDtedReaders.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"

namespace {

constexpr char kSource[] = "QoDbDtedMtop";
constexpr double kDeg = 3.141592653589793 / 180;
constexpr double kArcSecRad = 4.8481368110953e-6;
constexpr int kTileHeader = 72;
constexpr int kBlock = 2048;
// 2^26 posts of two bytes are 128 MiB, the most one request may allocate for its tile.
constexpr size_t kMaxGridPosts = size_t{1} << 26;
// Finer than any product of this format; keeps a tile's side (tile / spacing) an int.
constexpr double kMinSpacingSec = 0.01;
// No deflate stream inflates by more than this: what a tile of so many bytes can hold.
constexpr uint64_t kMaxInflate = 1032;

void Post(QoErr code, int line, const std::string& what) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
  if (!what.empty()) QoUtErrorPost(code, what.c_str(), 0, 0, e);
}

// The file lists north, south, west, east, spacing and tile size in that order; the spacing is in
// arc-seconds there, so 30 becomes 0.00833 degrees.
struct Header {
  double north, south, west, east, spacing, tile;  // degrees (spacing in degrees too)
};

bool ReadHeader(const char* path, Header& h) {
  FILE* f = std::fopen(path, "r");
  if (!f) return false;
  double sec;
  const int n = std::fscanf(f, "%lf %lf %lf %lf %lf %lf", &h.north, &h.south, &h.west, &h.east,
                            &sec, &h.tile);
  std::fclose(f);
  h.spacing = sec / 3600;
  // The comparisons also keep later conversions in range: fewer than 1e5 tiles each way fit an
  // int, and a positive spacing and tile size can be divided by.
  return n == 6 && std::isfinite(h.north) && std::isfinite(h.south) && std::isfinite(h.west) &&
         std::isfinite(h.east) && h.north > h.south && h.east > h.west && h.south >= -90 &&
         h.north <= 90 && sec >= kMinSpacingSec && sec < 3600 * 10 && h.tile > 0 && h.tile <= 360 &&
         h.tile >= h.spacing && (h.north - h.south) / h.tile < 1e5 &&
         (h.east - h.west) / h.tile < 1e5;
}

int32_t Be32(const unsigned char* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]);
}
double BeF64(const unsigned char* p) {
  uint64_t v = 0;
  for (int k = 0; k < 8; ++k) v = v << 8 | p[k];
  double d;
  std::memcpy(&d, &v, sizeof d);
  return d;
}

// gzread exactly n bytes.
bool GzRead(gzFile z, unsigned char* to, size_t n) {
  while (n) {
    // Asks for at most kBlock bytes at a time; an early end and a damaged stream both return
    // false, with the buffer perhaps partly filled.
    const int got = gzread(z, to, static_cast<unsigned>(std::min<size_t>(n, kBlock)));
    if (got <= 0) return false;
    // These are inflated bytes, not the compressed ones taken from disk.
    QoTDbDtedIoStats& s = QoDbDtedIoStats();
    s.bytes += static_cast<uint64_t>(got);
    ++s.reads;
    s.largest = std::max<uint64_t>(s.largest, static_cast<uint64_t>(got));
    to += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

void QoDbDtedMtopReadHeader(const char* path, double* bounds, double* spacing, QoErr& err) {
  err = 0;
  if (!path || !bounds || !spacing) return void(err = QO_AS_ERR_NULL_ARG);
  Header h;
  if (!ReadHeader(path, h)) {
    Post(QO_DB_ERR_DTED_HEADER, __LINE__, path);
    return void(err = QO_DB_ERR_DTED_HEADER);
  }
  bounds[0] = h.south * kDeg;
  bounds[1] = h.west * kDeg;
  bounds[2] = h.north * kDeg;
  bounds[3] = h.east * kDeg;
  *spacing = h.spacing * 3600 * kArcSecRad;
}

// Needs a request, since there is no form that reads the whole world. Posts that no tile covers
// keep the zero from QoDbDtedGridCreate.
QoTDbDtedGrid* QoDbDtedMtopReadGrid(const char* path, const double* request, QoErr& err) {
  err = 0;
  if (!path || !request) return err = QO_AS_ERR_NULL_ARG, nullptr;
  Header h;
  if (!ReadHeader(path, h)) {
    Post(QO_DB_ERR_DTED_FILE, __LINE__, path);
    return err = QO_DB_ERR_DTED_FILE, nullptr;
  }
  for (int k = 0; k < 4; ++k)
    if (!std::isfinite(request[k])) return err = QO_AS_ERR_NULL_ARG, nullptr;
  const double lonA = QoDbDtedNormalizeLon(request[1]) / kDeg,
               lonB = QoDbDtedNormalizeLon(request[3]) / kDeg;
  const double sp = h.spacing, eps = 0.0001 * sp;
  double s = std::fmin(request[0], request[2]) / kDeg, n = std::fmax(request[0], request[2]) / kDeg;
  double w = std::fmin(lonA, lonB), e = std::fmax(lonA, lonB);
  // Snaps the region outward to multiples of the spacing counted from zero degrees. With a spacing
  // of 0.5, latitudes 10.2 to 10.6 become 10.0 to 11.0. The 0.0001 slack stops rounding noise from
  // adding a step when a side already lies on a multiple.
  s = std::floor(s / sp + 0.0001) * sp;
  w = std::floor(w / sp + 0.0001) * sp;
  n = std::ceil(n / sp - 0.0001) * sp;
  e = std::ceil(e / sp - 0.0001) * sp;
  // A point on a grid line collapses to zero extent; one step more gives the two rows or columns
  // that interpolation needs.
  if (n <= s) n = s + sp;
  if (e <= w) e = w + sp;
  const double rowsD = std::round((n - s) / sp) + 1, colsD = std::round((e - w) / sp) + 1;
  // Checked as doubles, before the casts to int32_t, so a huge region is refused without
  // overflowing.
  if (!(rowsD * colsD <= static_cast<double>(kMaxGridPosts))) {
    Post(QO_ERR_NO_MEMORY, __LINE__, path);
    return err = QO_ERR_NO_MEMORY, nullptr;
  }
  const int tileRows = std::max(1, static_cast<int>(std::lround((h.north - h.south) / h.tile)));
  const int tileCols = std::max(1, static_cast<int>(std::lround((h.east - h.west) / h.tile)));
  // The clamp keeps the index within the existing tiles and precedes the cast; posts outside the
  // request are discarded later.
  auto clampTo = [](double v, int count) {
    return static_cast<int>(std::clamp(std::floor(v), 0.0, count - 1.0));
  };
  // Tile rows count from the north, so the south side has the larger index. The added step brings
  // in the next tile when s lies on a tile boundary: north 90, tile 10, spacing 0.5 and s 80 give
  // 1.045, hence row 1.
  const int trSouth = clampTo((h.north - s - eps + sp) / h.tile, tileRows);
  const int trNorth = clampTo((h.north - n + eps) / h.tile, tileRows);
  const int tcWest = clampTo((w - h.west + eps) / h.tile, tileCols);
  const int tcEast = clampTo((e - h.west - eps + sp) / h.tile, tileCols);
  QoTDbDtedGrid* g =
      QoDbDtedGridCreate(static_cast<int32_t>(rowsD), static_cast<int32_t>(colsD), err);
  if (!g) {
    Post(QO_ERR_NO_MEMORY, __LINE__, path);
    return err = QO_ERR_NO_MEMORY, nullptr;
  }
  g->originLat = s * kDeg;
  g->originLon = w * kDeg;
  g->dLat = g->dLon = sp * kDeg;
  std::string dir = path;
  // The tile folder is the header's path without its extension: "world/terrain.hdr" leads to
  // "world/terrain". A dot before the last slash belongs to a folder name and stays.
  const size_t dot = dir.find_last_of('.'), slash = dir.find_last_of('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) dir.resize(dot);
  // Frees only the grid, so a tile's stream must be closed before this is called.
  auto fail = [&](QoErr code, int line, const std::string& what) {
    Post(code, line, what);
    QoErr fe;
    QoDbDtedGridFree(g, fe);
    err = code;
    return nullptr;
  };
  // Allows for posts on both edges: 10 degrees at 30 arc-seconds are 1200 steps, so the limit is
  // 1202.
  const int maxSide = static_cast<int>(std::lround(h.tile / sp)) + 2;
  std::vector<unsigned char> row;
  // Goes from south to north and west to east; where tiles share posts, the one read later
  // overwrites the earlier.
  for (int tr = trSouth; tr >= trNorth; --tr) {
    for (int tc = tcWest; tc <= tcEast; ++tc) {
      char name[48];
      std::snprintf(name, sizeof name, "/%d-%d.gz", tr, tc);
      const std::string tile = dir + name;
      int32_t kind = 0;
      // One absent or unreadable tile fails the whole request rather than leaving a gap.
      if (QoUtFileIsReadable(tile.c_str(), &kind) != 1 || kind != QO_FILE_KIND_FILE)
        return fail(QO_DB_ERR_DTED_FILE, __LINE__, tile);
      struct stat st;
      if (::stat(tile.c_str(), &st) != 0) return fail(QO_DB_ERR_DTED_FILE, __LINE__, tile);
      const uint64_t mostBytes = static_cast<uint64_t>(st.st_size) * kMaxInflate;
      gzFile z = gzopen(tile.c_str(), "rb");
      if (!z) return fail(QO_DB_ERR_DTED_FILE, __LINE__, tile);
      unsigned char th[kTileHeader];
      bool ok = GzRead(z, th, sizeof th);
      const int32_t rows = ok ? Be32(th + 8) : 0, cols = ok ? Be32(th + 12) : 0;
      const double tn = BeF64(th + 40), tw = BeF64(th + 64);
      // edges from the tile itself: beyond the globe they would place posts nowhere sane;
      // a row longer than the whole tile could inflate to is refused before its buffer is made
      ok = ok && rows >= 1 && cols >= 1 && rows <= maxSide && cols <= maxSide &&
           static_cast<uint64_t>(cols) * 2 <= mostBytes && std::fabs(tn) <= 90 &&
           std::fabs(tw) <= 360;
      // rows from the tile's north edge down to the request's south only
      int32_t last =
          ok ? std::min<int32_t>(rows - 1, static_cast<int32_t>(std::ceil((tn - s) / sp - 0.0001)))
             : -1;
      if (ok) row.resize(static_cast<size_t>(cols) * 2);
      // With the tile's north edge at 90, s at 85 and a spacing of 0.5, last is 10. A tile wholly
      // south of the request gets a negative last and reads no rows.
      for (int32_t r = 0; ok && r <= last; ++r) {
        ok = GzRead(z, row.data(), row.size());
        if (!ok) break;
        // Turns the tile's north-first rows into the grid's south-first ones: in that example r =
        // 10 lands on row 0 and r = 9 on row 1.
        const int64_t gr = std::llround((tn - r * sp - s) / sp);
        // Rows north of the request are inflated all the same, because the stream is read in
        // sequence.
        if (gr < 0 || gr >= g->nLat) continue;
        for (int32_t c = 0; c < cols; ++c) {
          const int64_t gc = std::llround((tw + c * sp - w) / sp);
          if (gc < 0 || gc >= g->nLon) continue;
          const int16_t v = static_cast<int16_t>(row[2 * c] << 8 | row[2 * c + 1]);
          g->posts[gr * g->nLon + gc] = v < kQoDtedVoidBelow ? kQoDtedVoid : v;
        }
      }
      // Closed on success and failure alike, ahead of the check that may leave the function.
      gzclose(z);
      if (!ok) return fail(QO_DB_ERR_DTED_FILE, __LINE__, tile);
    }
  }
  return g;
}

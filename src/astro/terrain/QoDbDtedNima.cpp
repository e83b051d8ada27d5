// DMED files and DTED cells: the DMED file gives the area, the cells under the
// "DTED" folder beside it (one folder per longitude, one file per degree square,
// names in any case) give the posts, read line by line.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "astro/terrain/QoDbDtedIo.h"
#include "astro/terrain/QoDbDtedReaders.h"
#include "core/QoMMem.h"
#include "core/QoUtDir.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"

namespace {

constexpr char kSource[] = "QoDbDtedNima";
constexpr double kDeg = 3.141592653589793 / 180;
constexpr double kArcSec = 4.8481368110953594e-6;
constexpr int kHeaderBytes = 512;
constexpr int64_t kFirstHeight = 3436;  // heights of the first data record
constexpr int64_t kRecordExtra = 12;    // 8 bytes before the heights, 4 after
constexpr int kMaxCount = 20000;        // posts along a cell side, above the finest level
constexpr size_t kMaxGridPosts = size_t{1} << 26;

void Post(QoErr code, int line, const std::string& text) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
  if (!text.empty()) QoUtErrorPost(code, text.c_str(), 0, 0, e);
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string DirOf(const char* path) {
  std::string d = path;
  size_t cut = d.find_last_of('/');
  return cut == std::string::npos ? std::string("./") : d.substr(0, cut + 1);
}

std::vector<std::string> Names(QoTList* l) {
  std::vector<std::string> out;
  QoErr e;
  const int32_t n = l ? QoUtListNumEntries(l, e) : 0;
  for (int32_t i = 1; i <= n; ++i)
    out.emplace_back(static_cast<const char*>(QoUtListGetNthEntry(i, l, e)));
  QoUtListDelete(l, e);
  std::sort(out.begin(), out.end());
  return out;
}

bool Exists(const std::string& path, bool folder) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode));
}

// The entry of `dir` spelled `name`, as it stands or else in any case; empty when there is
// none. The exact name is tried first: a query then costs no folder listing.
std::string FindNoCase(const std::string& dir, const std::string& name, bool folder) {
  if (Exists(dir + name, folder)) return name;
  QoErr e;
  for (const std::string& s :
       Names(folder ? QoUtDirListSubdirs(dir.c_str(), e) : QoUtDirListFiles(dir.c_str(), e)))
    if (Upper(s) == name) return s;
  return {};
}

// The path of a cell's file: "N45.DT?" in "E010", any case; empty when there is none.
std::string CellPath(const std::string& dted, int lat, int lon) {
  char sub[16], stem[16];
  std::snprintf(sub, sizeof sub, "%c%03d", lon < 0 ? 'W' : 'E', std::abs(lon));
  std::snprintf(stem, sizeof stem, "%c%02d.DT", lat < 0 ? 'S' : 'N', std::abs(lat));
  const std::string d = FindNoCase(dted, sub, true);
  if (d.empty()) return {};
  const std::string folder = dted + d + "/";
  for (char level = '0'; level <= '3'; ++level)
    if (Exists(folder + stem + level, false)) return folder + stem + level;
  QoErr e;
  for (const std::string& f : Names(QoUtDirListFiles(folder.c_str(), e)))
    if (f.size() == 7 && Upper(f).compare(0, 6, stem) == 0) return folder + f;
  return {};
}

bool Digits(const char* p, int n, int* value) {
  int v = 0;
  for (int k = 0; k < n; ++k) {
    if (!std::isdigit(static_cast<unsigned char>(p[k]))) return false;
    v = v * 10 + (p[k] - '0');
  }
  *value = v;
  return true;
}

// DDMMSS (latitude, 6) or DDDMMSS (longitude, 7) followed by its hemisphere letter.
bool Angle(const char* p, int degDigits, double* deg) {
  int d, m, s;
  if (!Digits(p, degDigits, &d) || !Digits(p + degDigits, 2, &m) ||
      !Digits(p + degDigits + 2, 2, &s))
    return false;
  const char h = static_cast<char>(std::toupper(static_cast<unsigned char>(p[degDigits + 4])));
  if (h != 'N' && h != 'S' && h != 'E' && h != 'W') return false;
  *deg = (d + m / 60.0 + s / 3600.0) * (h == 'S' || h == 'W' ? -1 : 1);
  return true;
}

struct Cell {
  int lat, lon;  // degree square
  std::string path;
  std::unique_ptr<QoDbDtedFile> file;  // open from its header to its posts
  int cols = 0, rows = 0;              // longitude lines, latitude points
  double south, west, north, east;     // degrees
  double dLat() const { return (north - south) / (rows - 1); }
  double dLon() const { return (east - west) / (cols - 1); }
};

// The cell's latitude points i0..i1 and longitude lines j0..j1 within the grid's edges
// (degrees); false when the cell lies beyond them.
struct Box {
  int i0, i1, j0, j1;
};
bool CellBox(const Cell& c, double gs, double gn, double gw, double ge, Box* b) {
  if (gn < c.south - 1e-9 || gs > c.north + 1e-9 || ge < c.west - 1e-9 || gw > c.east + 1e-9)
    return false;
  auto clampIdx = [](double x, int count) {
    return static_cast<int>(std::clamp<double>(std::round(x), 0, count - 1));
  };
  const double cdLat = c.dLat(), cdLon = c.dLon();
  b->i0 = clampIdx((std::fmax(gs, c.south) - c.south) / cdLat, c.rows);
  b->i1 = clampIdx((std::fmin(gn, c.north) - c.south) / cdLat, c.rows);
  b->j0 = clampIdx((std::fmax(gw, c.west) - c.west) / cdLon, c.cols);
  b->j1 = clampIdx((std::fmin(ge, c.east) - c.west) / cdLon, c.cols);
  return true;
}

// A cell's counts and corners; false (posted with the path, unless quiet) for a short or
// malformed header or counts the file's length does not hold.
bool ReadCell(Cell& c, bool quiet = false) {
  c.file = std::make_unique<QoDbDtedFile>(c.path.c_str());
  QoDbDtedFile& f = *c.file;
  char h[kHeaderBytes];
  if (!f.ok() || !f.ReadAt(0, h, sizeof h)) {
    if (!quiet) Post(QO_DB_ERR_DTED_FILE, __LINE__, c.path);
    return false;
  }
  if (!Digits(h + 47, 4, &c.cols) || !Digits(h + 51, 4, &c.rows) || c.cols < 2 || c.rows < 2 ||
      c.cols > kMaxCount || c.rows > kMaxCount || !Angle(h + 284, 2, &c.south) ||
      !Angle(h + 291, 3, &c.west) || !Angle(h + 314, 2, &c.north) || !Angle(h + 321, 3, &c.east) ||
      !(c.north > c.south) || !(c.east > c.west) ||
      kFirstHeight - 8 + int64_t{c.cols} * (int64_t{c.rows} * 2 + kRecordExtra) > f.size()) {
    if (!quiet) Post(QO_DB_ERR_DTED_FILE, __LINE__, c.path);
    return false;
  }
  return true;
}

int16_t Decode(const unsigned char* p) {
  // heights are signed magnitude; 0xFFFF is the void value -32767
  const int v = ((p[0] & 0x7F) << 8) | p[1];
  const int h = (p[0] & 0x80) ? -v : v;
  return static_cast<int16_t>(h < kQoDtedVoidBelow ? kQoDtedVoid : h);
}

struct Area {
  int south = 0, west = 0, north = 0, east = 0;  // cell degrees
};

// The DMED text: the first N/S with two digits is the south cell, the second the north cell;
// E/W with three digits likewise. 1 unreadable, 2 no letters, 0 read.
int ReadDmed(const char* path, Area* a) {
  QoDbDtedFile f(path);
  char buf[33] = {0};
  if (!f.ok()) return 1;
  const size_t n = static_cast<size_t>(std::min<int64_t>(f.size(), 32));
  if (n == 0 || !f.ReadAt(0, buf, n)) return 1;
  std::string text = Upper(std::string(buf, n)).substr(0, 30);
  text = text.substr(0, text.find('%'));
  int lats[2], lons[2], nl = 0, nw = 0;
  bool letters = false;
  for (size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (c != 'N' && c != 'S' && c != 'E' && c != 'W') continue;
    letters = true;
    int v;
    if ((c == 'N' || c == 'S') && nl < 2 && Digits(text.c_str() + k + 1, 2, &v))
      lats[nl++] = c == 'S' ? -v : v;
    else if ((c == 'E' || c == 'W') && nw < 2 && Digits(text.c_str() + k + 1, 3, &v))
      lons[nw++] = c == 'W' ? -v : v;
  }
  if (!letters || nl < 2 || nw < 2) return 2;
  *a = {lats[0], lons[0], lats[1], lons[1]};
  if (a->south > a->north || a->west > a->east || a->south < -90 || a->north > 89 ||
      a->west < -180 || a->east > 179)
    return 2;
  return 0;
}

std::string DtedDir(const char* path) {
  const std::string dir = DirOf(path);
  const std::string d = FindNoCase(dir, "DTED", true);
  return d.empty() ? std::string() : dir + d + "/";
}

}  // namespace

void QoDbDtedNimaReadHeader(const char* path, double* bounds, double* spacing, QoErr& err) {
  err = 0;
  if (!path || !bounds || !spacing) return void(err = QO_AS_ERR_NULL_ARG);
  Area a;
  const int r = ReadDmed(path, &a);
  if (r == 1) {
    Post(QO_DB_ERR_DTED_HEADER, __LINE__, std::string("Unable to read NIMA header: ") + path);
    return void(err = QO_DB_ERR_DTED_HEADER);
  }
  if (r == 2) {
    Post(QO_DB_ERR_DTED_HEADER, __LINE__, std::string("Corrupted NIMA header file: ") + path);
    return void(err = QO_DB_ERR_DTED_HEADER);
  }
  // the level comes from the first cell's extension: "DT0" .. "DT3"
  const std::string dted = DtedDir(path);
  int level = -1;
  QoErr e;
  for (const std::string& sub :
       dted.empty() ? std::vector<std::string>() : Names(QoUtDirListSubdirs(dted.c_str(), e))) {
    const std::string num =
        sub.substr(1, sub.find('.') == std::string::npos ? std::string::npos : sub.find('.') - 1);
    int v;
    if (num.empty() || num.size() > 3 || !Digits(num.c_str(), static_cast<int>(num.size()), &v) ||
        v > 180)
      continue;
    for (const std::string& f : Names(QoUtDirListFiles((dted + sub).c_str(), e))) {
      const size_t dot = f.rfind('.');
      if (dot == std::string::npos || f.size() - dot - 1 != 3) continue;
      level = std::isdigit(static_cast<unsigned char>(f[dot + 3])) ? f[dot + 3] - '0' : 99;
      break;
    }
    break;
  }
  if (level < 0 || level > 3) {
    Post(QO_DB_ERR_DTED_HEADER, __LINE__,
         std::string(level < 0 ? "No DTED cell beside the NIMA header: " : "DTED level above 3: ") +
             path);
    return void(err = QO_DB_ERR_DTED_HEADER);
  }
  static const double kSpacing[4] = {30, 3, 1, 0.2};
  bounds[0] = a.south * kDeg;
  bounds[1] = a.west * kDeg;
  bounds[2] = (a.north + 1) * kDeg;
  bounds[3] = (a.east + 1) * kDeg;
  *spacing = kSpacing[level] * kArcSec;
}

QoTDbDtedGrid* QoDbDtedNimaReadGrid(const char* path, const double* request, QoErr& err) {
  err = 0;
  if (!path || !request) return err = QO_AS_ERR_NULL_ARG, nullptr;
  for (int k = 0; k < 4; ++k)
    if (!std::isfinite(request[k])) return err = QO_AS_ERR_NULL_ARG, nullptr;
  const double s = std::fmin(request[0], request[2]) / kDeg,
               n = std::fmax(request[0], request[2]) / kDeg;
  const double w = std::fmin(request[1], request[3]) / kDeg,
               east = std::fmax(request[1], request[3]) / kDeg;
  if (s < -90 || n > 90 || w < -180 || east > 180) return err = QO_DB_ERR_DTED_MISS, nullptr;
  const std::string dted = DtedDir(path);
  if (dted.empty()) {
    Post(QO_DB_ERR_DTED_FILE, __LINE__, path);
    return err = QO_DB_ERR_DTED_FILE, nullptr;
  }
  const int lat0 = static_cast<int>(std::floor(s + 1e-8)),
            lon0 = static_cast<int>(std::floor(w + 1e-8));
  const int lat1 = std::max(lat0, static_cast<int>(std::floor(n - 1e-8)));
  const int lon1 = std::max(lon0, static_cast<int>(std::floor(east - 1e-8)));
  std::vector<Cell> cells, missing;
  for (int la = lat0; la <= lat1; ++la)
    for (int lo = lon0; lo <= lon1; ++lo) {
      Cell c;
      c.lat = la;
      c.lon = lo;
      c.path = CellPath(dted, la, lo);
      if (c.path.empty()) {
        missing.push_back(std::move(c));
        continue;
      }
      if (!ReadCell(c)) return err = QO_DB_ERR_DTED_FILE, nullptr;
      cells.push_back(std::move(c));
    }
  if (cells.empty()) return err = QO_DB_ERR_DTED_MISS, nullptr;
  // the finest longitude spacing first: the grid takes it
  std::stable_sort(cells.begin(), cells.end(),
                   [](const Cell& a, const Cell& b) { return a.cols > b.cols; });
  const double dLat = cells[0].dLat(), dLon = cells[0].dLon();
  double gs = std::floor(s / dLat + 0.0001) * dLat, gn = std::ceil(n / dLat - 0.0001) * dLat;
  double gw = std::floor(w / dLon + 0.0001) * dLon, ge = std::ceil(east / dLon - 0.0001) * dLon;
  if (gn <= gs) gn = gs + dLat;
  if (ge <= gw) ge = gw + dLon;
  const double rowsD = std::round((gn - gs) / dLat) + 1, colsD = std::round((ge - gw) / dLon) + 1;
  if (!(rowsD * colsD <= static_cast<double>(kMaxGridPosts))) {
    Post(QO_ERR_NO_MEMORY, __LINE__, path);
    return err = QO_ERR_NO_MEMORY, nullptr;
  }
  QoTDbDtedGrid* g =
      QoDbDtedGridCreate(static_cast<int32_t>(rowsD), static_cast<int32_t>(colsD), err);
  if (!g) {
    Post(QO_ERR_NO_MEMORY, __LINE__, path);
    return err = QO_ERR_NO_MEMORY, nullptr;
  }
  g->originLat = gs * kDeg;
  g->originLon = gw * kDeg;
  g->dLat = dLat * kDeg;
  g->dLon = dLon * kDeg;
  auto rowOf = [&](double lat) { return static_cast<int64_t>(std::llround((lat - gs) / dLat)); };
  auto colOf = [&](double lon) { return static_cast<int64_t>(std::llround((lon - gw) / dLon)); };
  // a missing cell's square is void (its shared edges are filled by the cells that exist)
  for (const Cell& c : missing) {
    const int64_t r0 = std::max<int64_t>(0, rowOf(c.lat)),
                  r1 = std::min<int64_t>(g->nLat - 1, rowOf(c.lat + 1));
    const int64_t c0 = std::max<int64_t>(0, colOf(c.lon)),
                  c1 = std::min<int64_t>(g->nLon - 1, colOf(c.lon + 1));
    for (int64_t r = r0; r <= r1; ++r)
      for (int64_t k = c0; k <= c1; ++k) g->posts[r * g->nLon + k] = kQoDtedVoid;
  }
  std::vector<unsigned char> raw;
  std::vector<int16_t> lines;
  for (const Cell& c : cells) {
    const double cdLat = c.dLat(), cdLon = c.dLon();
    Box b;
    if (!CellBox(c, gs, gn, gw, ge, &b)) continue;
    const int i0 = b.i0, i1 = b.i1, j0 = b.j0, j1 = b.j1;
    const int pts = i1 - i0 + 1, nlines = j1 - j0 + 1;
    raw.resize(static_cast<size_t>(pts) * 2);
    lines.resize(static_cast<size_t>(pts) * nlines);
    QoDbDtedFile& f = *c.file;
    for (int j = j0; j <= j1; ++j) {
      const int64_t at =
          kFirstHeight + int64_t{j} * (int64_t{c.rows} * 2 + kRecordExtra) + int64_t{i0} * 2;
      if (!f.ReadAt(at, raw.data(), raw.size())) {
        Post(QO_DB_ERR_DTED_FILE, __LINE__, c.path);
        QoErr e;
        QoDbDtedGridFree(g, e);
        return err = QO_DB_ERR_DTED_FILE, nullptr;
      }
      for (int p = 0; p < pts; ++p)
        lines[static_cast<size_t>(j - j0) * pts + p] = Decode(&raw[2 * p]);
    }
    // onto the grid's longitude spacing, linearly between the cell's lines
    const double ratio = cdLon / dLon;
    const int64_t m1 = std::llround((nlines - 1) * ratio);
    const int64_t col0 = colOf(c.west + j0 * cdLon);
    for (int64_t m = 0; m <= m1; ++m) {
      const int64_t gc = col0 + m;
      if (gc < 0 || gc >= g->nLon) continue;
      const double x = m / ratio;
      int k = static_cast<int>(std::floor(x + 1e-9));
      k = std::min(k, nlines - 1);
      const double t = std::fmax(x - k, 0.0);
      for (int p = 0; p < pts; ++p) {
        const int64_t gr = rowOf(c.south + (i0 + p) * cdLat);
        if (gr < 0 || gr >= g->nLat) continue;
        const int16_t a = lines[static_cast<size_t>(k) * pts + p];
        int16_t v = a;
        if (k + 1 < nlines && t > 1e-9) {
          const int16_t b = lines[static_cast<size_t>(k + 1) * pts + p];
          // a void neighbour is not averaged in: the nearer line answers
          if (a < kQoDtedVoidBelow || b < kQoDtedVoidBelow)
            v = t < 0.5 ? a : b;
          else
            v = static_cast<int16_t>(std::lround((1 - t) * a + t * b));
        }
        g->posts[gr * g->nLon + gc] = v;
      }
    }
  }
  return g;
}

namespace {

// Cells decoded for point queries, by DMED file and degree square. A cell's longitude lines
// are decoded when a query first needs them; a cell that has no file is kept as missing.
// Everything is dropped when the readers or the source list change.
struct Decoded {
  std::string dmed;
  int lat = 0, lon = 0;
  bool missing = false;
  Cell cell;                          // header values and the open file
  std::unique_ptr<int16_t[]> posts;   // cols x rows, line by line from the west line
  std::vector<unsigned char> loaded;  // per line
  uint64_t used = 0;
  size_t Posts() const { return missing ? 0 : static_cast<size_t>(cell.cols) * cell.rows; }
};

constexpr size_t kCachePosts = size_t{1} << 25;  // 64 MB of posts: 22 level-1 or 2 level-2 cells
constexpr size_t kCacheCells = 64;

struct Cells {
  std::vector<std::unique_ptr<Decoded>> held;
  size_t posts = 0;
  uint64_t generation = ~uint64_t{0}, clock = 0;
  Decoded* last = nullptr;
  std::vector<unsigned char> raw;  // a line as read
};
Cells& TheCells() {
  static Cells c;
  return c;
}

Decoded* FindDecoded(Cells& cache, const char* dmed, int lat, int lon) {
  auto same = [&](const Decoded* d) { return d->lat == lat && d->lon == lon && d->dmed == dmed; };
  if (cache.last && same(cache.last)) return cache.last;
  for (const auto& d : cache.held)
    if (same(d.get())) return cache.last = d.get();
  return nullptr;
}

// Room for `posts` more posts and one more cell, the least recently used going first.
void MakeRoom(Cells& cache, size_t posts) {
  while (!cache.held.empty() &&
         (cache.held.size() >= kCacheCells || cache.posts + posts > kCachePosts)) {
    auto oldest = std::min_element(cache.held.begin(), cache.held.end(),
                                   [](const auto& a, const auto& b) { return a->used < b->used; });
    cache.posts -= (*oldest)->Posts();
    if (cache.last == oldest->get()) cache.last = nullptr;
    cache.held.erase(oldest);
  }
}

// The cell of the degree square as the reader finds it; null where the reader itself has to
// answer (no DTED folder, a cell it cannot read, a cell larger than the whole cache).
Decoded* Load(Cells& cache, const char* dmed, int lat, int lon) {
  const std::string dted = DtedDir(dmed);
  if (dted.empty()) return nullptr;
  auto d = std::make_unique<Decoded>();
  d->dmed = dmed;
  d->lat = lat;
  d->lon = lon;
  d->cell.lat = lat;
  d->cell.lon = lon;
  d->cell.path = CellPath(dted, lat, lon);
  d->missing = d->cell.path.empty();
  if (!d->missing) {
    // the reader posts the failure when it answers
    if (!ReadCell(d->cell, true) || d->Posts() > kCachePosts) return nullptr;
    d->posts.reset(new int16_t[d->Posts()]);
    d->loaded.assign(static_cast<size_t>(d->cell.cols), 0);
  }
  MakeRoom(cache, d->Posts());
  cache.posts += d->Posts();
  cache.held.push_back(std::move(d));
  return cache.last = cache.held.back().get();
}

// The decoded points of line j; null when the file no longer holds them.
const int16_t* Line(Decoded& d, int j) {
  int16_t* line = d.posts.get() + static_cast<size_t>(j) * d.cell.rows;
  if (d.loaded[j]) return line;
  std::vector<unsigned char>& raw = TheCells().raw;
  raw.resize(static_cast<size_t>(d.cell.rows) * 2);
  const int64_t at = kFirstHeight + int64_t{j} * (int64_t{d.cell.rows} * 2 + kRecordExtra);
  if (!d.cell.file->ReadAt(at, raw.data(), raw.size())) return nullptr;
  for (int p = 0; p < d.cell.rows; ++p) line[p] = Decode(&raw[2 * p]);
  d.loaded[j] = 1;
  return line;
}

bool FromTheReader(const char* path, double lat, double lon, double* height, QoErr& err) {
  const double req[4] = {lat, lon, lat, lon};
  QoTDbDtedGrid* g = QoDbDtedNimaReadGrid(path, req, err);
  if (!g) return false;
  *height = QoDbDtedGridHeight(g, lat, lon, err);
  QoErr e;
  QoDbDtedGridFree(g, e);
  return true;
}

}  // namespace

bool QoDbDtedNimaPointHeight(const char* path, double lat, double lon, double* height, QoErr& err) {
  err = 0;
  *height = 0;
  if (!path || !std::isfinite(lat) || !std::isfinite(lon))
    return FromTheReader(path, lat, lon, height, err);
  // the reader's steps for the request {lat, lon, lat, lon}, its grid of 2 x 2 posts on the stack
  const double s = lat / kDeg, w = lon / kDeg;
  if (s < -90 || s > 90 || w < -180 || w > 180) return FromTheReader(path, lat, lon, height, err);
  const int lat0 = static_cast<int>(std::floor(s + 1e-8)),
            lon0 = static_cast<int>(std::floor(w + 1e-8));
  Cells& cache = TheCells();
  if (cache.generation != QoDbDtedSourcesGeneration()) {
    cache.held.clear();
    cache.posts = 0;
    cache.last = nullptr;
    cache.generation = QoDbDtedSourcesGeneration();
  }
  Decoded* d = FindDecoded(cache, path, lat0, lon0);
  if (!d) d = Load(cache, path, lat0, lon0);
  if (!d) return FromTheReader(path, lat, lon, height, err);
  d->used = ++cache.clock;
  if (d->missing) return err = QO_DB_ERR_DTED_MISS, false;
  const Cell& c = d->cell;
  const double dLat = c.dLat(), dLon = c.dLon();
  double gs = std::floor(s / dLat + 0.0001) * dLat, gn = std::ceil(s / dLat - 0.0001) * dLat;
  double gw = std::floor(w / dLon + 0.0001) * dLon, ge = std::ceil(w / dLon - 0.0001) * dLon;
  if (gn <= gs) gn = gs + dLat;
  if (ge <= gw) ge = gw + dLon;
  if (std::round((gn - gs) / dLat) != 1 || std::round((ge - gw) / dLon) != 1)
    return FromTheReader(path, lat, lon, height, err);
  int16_t posts[4] = {0, 0, 0, 0};
  const QoTDbDtedGrid g{gs * kDeg, gw * kDeg, 2, 2, dLat * kDeg, dLon * kDeg, posts};
  auto rowOf = [&](double x) { return static_cast<int64_t>(std::llround((x - gs) / dLat)); };
  auto colOf = [&](double x) { return static_cast<int64_t>(std::llround((x - gw) / dLon)); };
  Box b;
  if (CellBox(c, gs, gn, gw, ge, &b)) {
    const int i0 = b.i0, i1 = b.i1, j0 = b.j0, j1 = b.j1;
    // one cell: its lines fall on the grid's columns one to one
    const int64_t col0 = colOf(c.west + j0 * dLon);
    for (int j = j0; j <= j1; ++j) {
      const int16_t* line = Line(*d, j);
      if (!line) return FromTheReader(path, lat, lon, height, err);
      const int64_t gc = col0 + (j - j0);
      if (gc < 0 || gc >= 2) continue;
      for (int i = i0; i <= i1; ++i) {
        const int64_t gr = rowOf(c.south + i * dLat);
        if (gr >= 0 && gr < 2) posts[gr * 2 + gc] = line[i];
      }
    }
  }
  *height = QoDbDtedGridHeight(&g, lat, lon, err);
  return true;
}

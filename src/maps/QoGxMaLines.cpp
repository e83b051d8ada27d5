/*
 * Draws the map line layers into display segments, one segment per layer. For each shown layer it
 * looks for line files at the wanted resolution, binary before text, parses them record by record
 * and hands every record to the projection as a polyline; when no layer finds files, the
 * resolution drops a step and all layers are tried again. The panel grid says which numbered files
 * a window needs. QoGxMaMarkVisibleFiles turns it into flags that the file search reads, so it
 * must run before the layers are drawn, and the grid path must be set before the first drawing.
 */
#include "maps/QoGxMaLines.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/QoMMem.h"
#include "core/QoUtDir.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "graphics/QoGxSeg.h"
#include "maps/QoGxMaAttr.h"
#include "maps/QoGxMaProj.h"

namespace {

std::string g_gridPath;
// One list of file numbers per panel of 20 by 20 degrees: 9 rows from the north, 18 columns from
// longitude -180, row by row, 162 in all.
std::vector<std::vector<int32_t>> g_cells;
int32_t g_gridLoaded = 0;
// The first drawing of layers tries to read the grid, and a failed try is not repeated by later
// drawings.
bool g_gridTried = false;
// Indexed by file number from 1, hence the extra element; index 0 stays unused.
std::vector<uint8_t> g_needed(QO_GX_MAP_FILES + 1, 0);

// Two bytes are enough to decide. A little-endian binary file starts with a count of at most 250,
// so its second byte is 0: a count of 50 gives '2' and then 0, which is not text, whereas "12" is.
bool IsText(const uint8_t* b, size_t n) {
  if (n < 2) return n == 1 && (b[0] == ' ' || std::isdigit(b[0]));
  return (b[0] == ' ' || std::isdigit(b[0])) && (b[1] == ' ' || std::isdigit(b[1]) || b[1] == '\n');
}

// Appends to out. An empty file is a success with no bytes, so only a file that cannot be opened
// gives false.
bool ReadAll(const char* path, std::vector<uint8_t>& out) {
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return false;
  uint8_t buf[65536];
  size_t k;
  while ((k = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + k);
  std::fclose(f);
  return true;
}

struct DrawCtx {
  const QoTGxProjection* proj;
};
void DrawFn(const QoTGxMapRecord* r, void* d) {
  QoGxMapsDrawRecord(r, static_cast<DrawCtx*>(d)->proj);
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Returns how many records reached the callback. Records before a damaged one have already been
// delivered by the time the error is posted.
int32_t QoGxMapsParseLineFile(const uint8_t* b, size_t n, const char* name, QoTGxMapRecordFn fn,
                              void* data) {
  if (!b || !fn) return 0;
  // Reused for every record, so a callback must copy what it wants to keep.
  QoTGxMapRecord rec;
  int32_t records = 0;
  auto refuse = [&](const char* why) {
    QoUtErrorPost(QO_GX_ERR, __FILE__, __LINE__, name ? name : "(map line file)", why);
  };
  if (IsText(b, n)) {
    // strtol and strtof need a terminating zero, which the raw bytes lack and the string supplies.
    std::string text(reinterpret_cast<const char*>(b), n);
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end) {
      char* q = nullptr;
      long count = std::strtol(p, &q, 10);
      // No further number, for instance only blanks at the end, finishes the file without an
      // error.
      if (q == p) break;
      p = q;
      // Checked before any point is read, because it keeps the loop below inside rec.points.
      if (count < 0 || count > QO_GX_MAP_RECORD_MAX) {
        refuse("a record holds more points than a map line record can (250), or a negative count");
        break;
      }
      rec.count = int32_t(count);
      bool ok = true;
      // Two numbers per point, so a count of 3 reads 6. Line breaks are just white space here and
      // need not match the records.
      for (int32_t i = 0; i < 2 * rec.count; ++i) {
        float v = std::strtof(p, &q);
        if (q == p) {
          ok = false;
          break;
        }
        rec.points[i] = v;
        p = q;
      }
      if (!ok) {
        refuse("the file ends inside a record");
        break;
      }
      fn(&rec, data);
      ++records;
    }
    return records;
  }
  size_t at = 0;
  // The offset at never passes n, so the unsigned difference cannot wrap. One to three bytes left
  // at the end are ignored.
  while (n - at >= 4) {
    int32_t count;
    std::memcpy(&count, b + at, 4);  // host order: the folder says which
    at += 4;
    if (count < 0 || count > QO_GX_MAP_RECORD_MAX) {
      refuse("a record holds more points than a map line record can (250), or a negative count");
      break;
    }
    // A point takes 8 bytes. With n = 30 and a count of 3, 26 bytes remain after the count and 24
    // are needed, so the record is taken and the last 2 bytes end the loop.
    if (size_t(count) * 8 > n - at) {
      refuse("the file ends inside a record");
      break;
    }
    rec.count = count;
    std::memcpy(rec.points, b + at, size_t(count) * 8);
    at += size_t(count) * 8;
    fn(&rec, data);
    ++records;
  }
  return records;
}

void QoGxMapsDrawRecord(const QoTGxMapRecord* r, const QoTGxProjection* p) {
  // A line needs two points. The count must also not exceed QO_GX_MAP_RECORD_MAX, the size of the
  // arrays below, which the parser ensures for its records.
  if (!r || !p || r->count < 2) return;
  double lat[QO_GX_MAP_RECORD_MAX], lon[QO_GX_MAP_RECORD_MAX];
  for (int32_t i = 0; i < r->count; ++i) lat[i] = r->points[2 * i], lon[i] = r->points[2 * i + 1];
  QoGxAddLatLonPolyline(lat, lon, r->count, 0, 200, p);
}

void QoGxMapsReadLineFile(const char*, const char*, const char*, const char* path,
                          const QoTGxProjection* p) {
  std::vector<uint8_t> bytes;
  if (!ReadAll(path, bytes)) {
    // Only reported, so that the remaining files of the layer are still drawn.
    std::fprintf(stderr, "build_map: can't open %s!  Continuing.\n", path ? path : "(null)");
    return;
  }
  DrawCtx ctx{p};
  QoGxMapsParseLineFile(bytes.data(), bytes.size(), path, DrawFn, &ctx);
}

QoTList* QoGxMapsListResFiles(const char* folder, const char* res, QoErr& err) {
  err = 0;
  if (!folder || !res) return nullptr;
  std::string r = Lower(res);
  if (r == "vlow" || r == "low" || r == "med" || r == "high" || r == "vhigh") {
    const char* ends[] = {".map", nullptr};
    QoTList* l = QoUtDirListFilesBySuffix(folder, ends, err);
    err = 0;
    // No files counts as no list, which lets the caller go on to the next root or a lower
    // resolution.
    if (l && l->count == 0) {
      QoUtListDelete(l, err);
      return nullptr;
    }
    return l;
  }
  QoTList* l = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
  char name[32];
  // For other resolution names the files are chosen by number from the flags, not by scanning the
  // folder. File 17 may exist as "17.map", "17a.map" or both. Unlike the branch above, this one
  // returns its list even when it is empty.
  for (int32_t k = 1; l && k <= QO_GX_MAP_FILES; ++k) {
    if (!g_needed[size_t(k)]) continue;
    for (const char* fmt : {"%d.map", "%da.map"}) {
      std::snprintf(name, sizeof name, fmt, k);
      std::string path = std::string(folder) + "/" + name;
      int32_t kind = 0;
      if (QoUtFileIsReadable(path.c_str(), &kind) && kind == 1)
        QoUtListAddEntry(QoUtFileNewText(name), l, err);
    }
  }
  return l;
}

std::string QoGxMapsLayerDir(const char* mapDir, const char* root, const char* layer,
                             const char* res) {
  std::string lay = layer ? layer : "";
  for (char& c : lay)
    if (c == '\\') c = '/';  // children were joined with a backslash in older files
  return std::string(mapDir) + "/" + root + "/" + lay + "/" + res;
}

QoTList* QoGxMapsListLayerFiles(const char* mapDir, const char* layer, const char* res,
                                std::string& folder) {
  QoErr e;
  // The first root with a list wins, and folder is then the one its file names belong to.
  for (const char* root : {"binary/lendian", "ascii"}) {
    folder = QoGxMapsLayerDir(mapDir, root, layer, res);
    QoTList* l = QoGxMapsListResFiles(folder.c_str(), res, e);
    if (l) return l;
  }
  return nullptr;
}

void QoGxMapsDrawGlobe(QoTGxMapAttributes* a, int32_t mapSeg) {
  if (!a) return;
  QoTGxProjection* p = &a->proj;
  if (p->code != QO_GX_PROJ_ORTHO && p->code != QO_GX_PROJ_PERSPECTIVE) {
    // After a change to a flat projection the old globe outline would otherwise stay on the map.
    if (p->globe && p->globe->segId > 0) QoGxSegClear(p->globe->segId);
    return;
  }
  if (!p->globe && QoGxProjUpdateGlobeView(p, 0.0, 1, mapSeg) != 0) return;
  if (!p->globe || p->globe->segId <= 0) return;
  QoGxSegClear(p->globe->segId);
  QoGxSegOpen(p->globe->segId);
  QoGxSetLineColor(a->gridColor);
  QoGxSetLineWidth(1.0);
  QoGxSetLineStyle(0);
  QoGxMapsDrawOutline(p);
  QoGxSegClose(p->globe->segId);
}

void QoGxMakeMapsDrawLayers(const char* mapDir, QoTGxMapAttributes* a, int32_t mapSeg, QoErr& err) {
  err = 0;
  if (!mapDir || !a) {
    err = QO_GX_ERR;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return;
  }
  QoErr e;
  if (!g_gridTried) {
    g_gridTried = true;
    QoGxMaGridCreate(e);
    QoGxMaGridRead(e);
  }
  QoGxMapsDrawGlobe(a, mapSeg);
  std::vector<QoTGxMapLayer*> flat;
  // Takes itself as a parameter because a lambda cannot name itself. Parents come before their
  // children, and each layer is later judged by its own shown flag, so a hidden parent does not
  // hide its children.
  auto walk = [&](auto&& self, QoTList* l) -> void {
    for (int32_t i = 1; l && i <= l->count; ++i) {
      auto* m = static_cast<QoTGxMapLayer*>(QoUtListGetNthEntry(i, l, e));
      if (!m) continue;
      flat.push_back(m);
      self(self, m->children);
    }
  };
  walk(walk, a->layers);
  int32_t r = std::clamp(a->resolution, 0, 5);
  while (true) {
    bool drawn = false;
    for (QoTGxMapLayer* m : flat) {
      // Runs for hidden layers too, so lines from an earlier drawing disappear. The segment is
      // made and attached to the map once and only cleared afterwards.
      if (!m->made) {
        m->segId = QoGxSegNewId();
        QoGxSegOpen(m->segId);
        QoGxSegClose(m->segId);
        QoGxSegAddChild(mapSeg, m->segId);
        m->made = 1;
      } else {
        QoGxSegClear(m->segId);
      }
      if (!m->shown || !m->fileName) continue;
      QoErr ne;
      const char* res = QoGxMaResolutionName(r, ne);
      std::string folder;
      QoTList* files = QoGxMapsListLayerFiles(mapDir, m->fileName, res, folder);
      if (!files) continue;
      QoGxSegOpen(m->segId);
      QoGxSetLineColor(m->color);
      QoGxSetLineWidth(1.0);
      QoGxSetLineStyle(0);
      for (int32_t i = 1; i <= files->count; ++i) {
        auto* f = static_cast<const char*>(QoUtListGetNthEntry(i, files, e));
        std::string path = folder + "/" + f;
        QoGxMapsReadLineFile(m->fileName, res, f, path.c_str(), &a->proj);
      }
      QoGxSegClose(m->segId);
      QoUtListDelete(files, e);
      drawn = true;
    }
    // One layer with files is enough to stay at this resolution; the others then remain empty.
    if (drawn || r == 0) break;
    // The lower value is written back to the map. Starting at 3 with files only for 1, the passes
    // run at 3, 2 and 1, and the attribute ends at 1.
    a->resolution = --r;
  }
  bool globe = a->proj.code == QO_GX_PROJ_ORTHO || a->proj.code == QO_GX_PROJ_PERSPECTIVE;
  // Done after the loop because every pass clears the layer segments. Globe views have their
  // outline in a segment of their own.
  if (!globe && !flat.empty()) {
    QoGxSegOpen(flat[0]->segId);
    QoGxSetLineColor(a->gridColor);
    QoGxMapsDrawOutline(&a->proj);
    QoGxSegClose(flat[0]->segId);
  }
}

// ---- the panel grid
void QoGxMaSetGridFilePath(const char* path) { g_gridPath = path ? path : ""; }
// The pointer goes into the stored string and holds only until the path is set again.
const char* QoGxMaGridFilePath(QoErr& err) {
  err = 0;
  return g_gridPath.c_str();
}
void QoGxMaGridCreate(QoErr& err) {
  err = 0;
  g_cells.assign(162, {});
}
void QoGxMaGridRead(QoErr& err) {
  err = 0;
  if (g_cells.size() != 162) g_cells.assign(162, {});
  // Emptied first, so reading again replaces the old numbers instead of adding to them.
  for (auto& c : g_cells) c.clear();
  FILE* f = g_gridPath.empty() ? nullptr : std::fopen(g_gridPath.c_str(), "r");
  if (!f) {
    // Without a loaded grid, QoGxMaMarkVisibleFiles marks every file as needed.
    g_gridLoaded = 0;
    err = QoErr(-2);
    return;
  }
  g_gridLoaded = 1;
  // whole lines, however long: a long line stays with its own cell
  std::string line;
  int c;
  size_t cell = 0;
  // Line number and cell number go together, so a blank line also uses up a cell. Lines after the
  // 162nd are ignored.
  auto take = [&]() {
    if (cell < 162) {
      const char* p = line.c_str();
      char* q;
      while (true) {
        long v = std::strtol(p, &q, 10);
        if (q == p) break;
        // This range check is what allows the numbers to index g_needed directly later on.
        if (v >= 1 && v <= QO_GX_MAP_FILES) g_cells[cell].push_back(int32_t(v));
        p = q;
      }
    }
    ++cell;
    line.clear();
  };
  while ((c = std::fgetc(f)) != EOF) {
    if (c == '\n')
      take();
    else
      line.push_back(char(c));
  }
  // The last line may lack its line break.
  if (!line.empty()) take();
  std::fclose(f);
}
// An index outside the grid gives a shared empty list, so callers can loop over the result without
// testing it.
const std::vector<int32_t>& QoGxMaGridCell(int32_t cell) {
  static const std::vector<int32_t> none;
  return cell >= 0 && size_t(cell) < g_cells.size() ? g_cells[size_t(cell)] : none;
}
int32_t QoGxMaGridLoaded() { return g_gridLoaded; }
int32_t QoGxMaFileNeeded(int32_t n) {
  return n >= 1 && n <= QO_GX_MAP_FILES ? g_needed[size_t(n)] : 0;
}

void QoGxMaMarkVisibleFiles(const double z[4], const QoTGxProjection* p, int32_t res, QoErr& err) {
  err = 0;
  // Below resolution 5 the flags are left as they are.
  if (!z || !p || res < 5) return;
  if (!g_gridLoaded) {
    std::fill(g_needed.begin(), g_needed.end(), 1);
    return;
  }
  // the window's corners, then points where each edge leaves the map
  const double cx[4] = {z[1], z[3], z[3], z[1]}, cy[4] = {z[2], z[2], z[0], z[0]};
  std::vector<std::pair<double, double>> pts;  // lon, lat
  bool crossing = false;
  auto back = [&](double x, double y, double& lon, double& lat) {
    double la, lo;
    if (!QoGxMaInverse(p, x, y, &la, &lo)) return false;
    lon = lo, lat = la;
    return true;
  };
  bool in[4];
  double clon[4], clat[4];
  for (int i = 0; i < 4; ++i) in[i] = back(cx[i], cy[i], clon[i], clat[i]);
  for (int i = 0; i < 4; ++i) {
    int j = (i + 1) % 4;
    if (in[i]) pts.push_back({clon[i], clat[i]});
    if (in[i] && in[j]) continue;
    // An edge with one end on the map crosses its border once; with both ends off it may enter and
    // leave again, so two crossings are sought.
    int want = in[i] || in[j] ? 1 : 2, got = 0;
    double px = cx[i], py = cy[i], lon = 0, lat = 0;
    bool prev = back(px, py, lon, lat);
    for (int s = 1; s <= 100 && got < want; ++s) {
      double x = cx[i] + (cx[j] - cx[i]) * s / 100.0, y = cy[i] + (cy[j] - cy[i]) * s / 100.0;
      double lo2 = 0, la2 = 0;
      bool ok = back(x, y, lo2, la2);
      // Keeps the point on the map side of a crossing: the new one when entering, the previous one
      // when leaving. If step 37 is on the map and step 38 is not, the point of step 37 is stored.
      if (ok != prev) {
        if (ok)
          pts.push_back({lo2, la2});
        else
          pts.push_back({lon, lat});
        ++got;
        crossing = true;
      }
      prev = ok, lon = lo2, lat = la2;
    }
    // A horizontal edge wholly off the map stands for the farthest latitude in view on the central
    // meridian. With centerLat 40 the upper edge gives min(90, 130) = 90 and the lower one
    // max(-90, -50) = -50.
    if (!in[i] && !in[j] && got == 0 && std::fabs(cy[i] - cy[j]) < 0.001) {
      double ny = p->centerLat + 90, sy = p->centerLat - 90;
      pts.push_back({p->centerLon, cy[i] < 0 ? std::max(-90.0, sy) : std::min(90.0, ny)});
    }
  }
  // With no point to go by, the earlier flags stay in force.
  if (pts.empty()) return;
  double lo0 = 1e9, lo1 = -1e9, la0 = 1e9, la1 = -1e9;
  for (auto [lo, la] : pts)
    lo0 = std::min(lo0, lo), lo1 = std::max(lo1, lo), la0 = std::min(la0, la),
    la1 = std::max(la1, la);
  // a view round the whole map (no corner on it, no edge crossing it) shows every longitude
  if (!crossing && !in[0] && !in[1] && !in[2] && !in[3]) lo0 = -180, lo1 = 179.999;
  // Latitudes 35 to -10 give rows 55 / 20 = 2 to 100 / 20 = 5, and longitudes -75 to -30 give
  // columns 5 to 7, so cells 41 to 97 are touched. The upper limits put latitude -90 and longitude
  // 180 into the last row and column.
  int r0 = std::min(8, int(int(90 - la1) / 20)), r1 = std::min(8, int(int(90 - la0) / 20));
  int c0 = std::min(17, int(int(lo0 + 180) / 20)), c1 = std::min(17, int(int(lo1 + 180) / 20));
  // Cleared only now that a new range is known, so the early returns above do not lose the old
  // flags.
  std::fill(g_needed.begin(), g_needed.end(), 0);
  for (int r = std::max(0, r0); r <= r1; ++r)
    for (int c = std::max(0, c0); c <= c1; ++c)
      for (int32_t n : QoGxMaGridCell(18 * r + c)) g_needed[size_t(n)] = 1;
}

void QoGxMaLinesResetForTest() {
  g_gridPath.clear();
  g_cells.clear();
  g_gridLoaded = 0;
  // Lets the next drawing of layers read the grid again.
  g_gridTried = false;
  std::fill(g_needed.begin(), g_needed.end(), 0);
}

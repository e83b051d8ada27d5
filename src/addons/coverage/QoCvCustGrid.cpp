// The CustomRegions grid class: regions read from region files and taken from area
// targets, the cells laid out under them, and its coverage-definition hooks.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "addons/coverage/QoCov.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoDbFile.h"
#include "core/QoDbParser.h"
#include "core/QoDbVersnOps.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "graphics/QoGxSeg.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kDeg = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr char kSource[] = "QoCvCustGrid";
constexpr size_t kLineMax = 1023;
constexpr size_t kMaxPoints = 100000;   // boundary points of one region
constexpr size_t kMaxRegions = 100000;  // regions of one file

void FreeText(void* p, QoErr& err) { QoMMemFree(p, err); }
int CmpText(const void* a, const void* b) {
  return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
}
void FreeTarget(void* p, QoErr& err) {
  auto* t = static_cast<QoTCvCustTarget*>(p);
  if (!t) return;
  QoMMemFree(t->path, err);
  QoMMemFree(t, err);
}
// A resolved and an unresolved target give 1 in either order, so the result tells equality but
// gives no usable sort order; the target lists are created with QO_LIST_APPEND.
int CmpTarget(const void* a, const void* b) {
  auto* x = static_cast<const QoTCvCustTarget*>(a);
  auto* y = static_cast<const QoTCvCustTarget*>(b);
  if (x->object && y->object) return x->object == y->object ? 0 : (x->object < y->object ? -1 : 1);
  if (!x->object && !y->object && x->path && y->path) return std::strcmp(x->path, y->path);
  return 1;
}

// Gives an empty string for a null word, a failed lookup or a missing path, so callers test only
// for empty. The path text is freed here.
std::string PathOf(QoWord data) {
  QoErr e = 0;
  char* p = data ? QoUtGetInstPath(data, e) : nullptr;
  std::string out = p && !e ? p : "";
  if (p) QoMMemFree(p, e);
  return out;
}

// Corners {lat, lon} (lon in [0, 2 pi)); an extent above pi is wrapped into [-pi, pi]; the
// ring is closed. Sets the corners and the bounding box.
void SetRing(QoTCvRegion* r, std::vector<double>& ll, QoErr& err) {
  auto extent = [&] {
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (size_t i = 1; i < ll.size(); i += 2) lo = std::min(lo, ll[i]), hi = std::max(hi, ll[i]);
    return hi - lo;
  };
  // Corners at 350 and 10 degrees have an extent of 340, which means the ring crosses longitude 0;
  // wrapped they are -10 and 10, with an extent of 20. An empty ring gives minus infinity and is
  // left alone.
  if (extent() > kPi)
    for (size_t i = 1; i < ll.size(); i += 2) ll[i] = QoCvWrapPi(ll[i]);
  // The closing corner is added after the wrap so that it repeats the first corner's final value.
  // The comparison is exact; three distinct corners are stored as four.
  if (ll.size() >= 4 && (ll[0] != ll[ll.size() - 2] || ll[1] != ll[ll.size() - 1])) {
    ll.push_back(ll[0]);
    ll.push_back(ll[1]);
  }
  const size_t n = ll.size() / 2;
  r->corners = static_cast<double*>(QoMMemAlloc(ll.size(), sizeof(double), err));
  if (!r->corners) return;
  std::memcpy(r->corners, ll.data(), ll.size() * sizeof(double));
  r->cornerCount = static_cast<int32_t>(n);
  r->minLat = r->minLon = HUGE_VAL;
  r->maxLat = r->maxLon = -HUGE_VAL;
  for (size_t i = 0; i < n; ++i) {
    r->minLat = std::min(r->minLat, ll[2 * i]);
    r->maxLat = std::max(r->maxLat, ll[2 * i]);
    r->minLon = std::min(r->minLon, ll[2 * i + 1]);
    r->maxLon = std::max(r->maxLon, ll[2 * i + 1]);
  }
}

// Both boxes must be set first: the region's by SetRing, the grid's to the inverted infinite box
// that Generate and New start from.
void Widen(QoTCvCustGrid* g, const QoTCvRegion* r) {
  g->minLat = std::min(g->minLat, r->minLat);
  g->minLon = std::min(g->minLon, r->minLon);
  g->maxLat = std::max(g->maxLat, r->maxLat);
  g->maxLon = std::max(g->maxLon, r->maxLon);
}

// Reads one line into `line` (without its end); false at the end of the stream; a line
// longer than the limit sets `tooLong` and is consumed whole.
bool ReadLine(FILE* f, std::string& line, bool& tooLong) {
  line.clear();
  tooLong = false;
  int c;
  // Tells an empty line, which returns true, from the end of the stream. A last line without a
  // newline is returned as well.
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (line.size() < kLineMax)
      line.push_back(static_cast<char>(c));
    else
      tooLong = true;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

bool Contains(const std::string& s, const char* w) { return s.find(w) != std::string::npos; }

// Box overlap of a cell C and a custom region R (working copies of the longitudes).
bool BoxesOverlap(const QoTCvRegion* c, const QoTCvRegion* r) {
  // Boxes that only touch count as overlapping, here and in the longitude test at the end.
  if (!(c->minLat <= r->maxLat && c->maxLat >= r->minLat)) return false;
  double cmin = c->minLon, cmax = c->maxLon, rmin = r->minLon, rmax = r->maxLon;
  // A positive minimum with a negative maximum marks a box across longitude pi: 170 to -170
  // degrees becomes 170 to 190.
  if (cmin > 0 && cmax < 0) cmax = QoCvReduce2Pi(cmax);
  if (rmin > 0 && rmax < 0) rmax = QoCvReduce2Pi(rmax);
  // Brings the region to the turn the cell lies in. A region from 170 to 190 degrees gets the
  // maximum -170, and its minimum then drops a turn to -190, so the interval stays in order.
  if (cmin <= 0 && 0.5 * (cmin + cmax) > kPi) {
    if (rmax > kPi) rmax = QoCvWrapPi(rmax);
    if (rmax < rmin) rmin -= 2 * kPi;
  }
  // The same for a cell in the eastern turn. For a cell from 340 to 360 degrees, a region from -10
  // to 10 becomes 350 to 370 and overlaps; left as it was, it would be missed.
  if (cmin > 0) {
    if (cmax < cmin) cmax += 2 * kPi;
    if (0.5 * (cmin + cmax) > kPi) {
      if (rmin < 0) rmin = QoCvReduce2Pi(rmin);
      if (rmax < rmin) rmax += 2 * kPi;
    }
  }
  return cmin <= rmax && cmax >= rmin;
}

// The cast checks no type, so the hooks also ask IsCustom before they use the record.
QoTCvCustGrid* Rec(QoTCvDefinition* d) {
  return d ? static_cast<QoTCvCustGrid*>(d->gridClassRec) : nullptr;
}

bool IsCustom(const QoTCvDefinition* d) {
  return d && d->grid.gridClass && d->grid.gridClass->name &&
         std::strcmp(d->grid.gridClass->name, "CustomRegions") == 0;
}

// Turns the paths of targets into instance words. A target that is not found is reported and
// removed from the list, and the rest are still resolved; err is not set for it.
void ResolveTargets(const char* defPath, QoTCvCustGrid* g, QoErr& err) {
  const std::string root = QoCvRootPath(defPath);
  for (int32_t i = 0; g->targets && i < g->targets->count;) {
    auto* t = static_cast<QoTCvCustTarget*>(g->targets->entries[i]);
    if (!t->object) {
      QoErr e = 0;
      char* full =
          t->path ? QoUtPathToFull(t->path, root.empty() ? nullptr : root.c_str(), e) : nullptr;
      QoErr ge = 0;
      const QoWord data = full ? QoUtGetInstData(full, ge) : 0;
      if (full) QoMMemFree(full, e);
      if (!data || ge) {
        QoErr pe = 0;
        QoUtErrorPost(QO_CV_ERR_ARG, kSource, __LINE__, 0, pe);
        QoUtErrorPost(QO_CV_ERR_ARG, "Area Target for Custom Grid Definition not found", 0, 0, pe);
        QoUtErrorPost(QO_CV_ERR_ARG, t->path ? t->path : "", 0, 0, pe);
        // The list call counts from 1, entries from 0. The path had to be posted before this,
        // because FreeTarget frees it with the entry; i stays, as the next entry moves into its
        // place.
        QoUtListDeleteNthEntry(i + 1, g->targets, e);
        continue;
      }
      t->object = data;
      // From here the target is known by its object alone; CmpTarget and Save choose between
      // object and path by whether object is set.
      QoMMemFree(t->path, e);
      t->path = nullptr;
    }
    ++i;
  }
  (void)err;
}

// Asks each resolved target for its boundary and makes one region of it. A target without a path,
// without a boundary or with fewer than three points is passed over without an error.
void AddTargetRegions(const char* defPath, QoTCvCustGrid* g, QoErr& err) {
  for (int32_t i = 0; g->targets && i < g->targets->count; ++i) {
    auto* t = static_cast<QoTCvCustTarget*>(g->targets->entries[i]);
    const std::string p = PathOf(t->object);
    if (p.empty()) continue;
    QoErr e = 0;
    // QoCvCustGridFree removes this referrer again, under the same two paths.
    if (defPath) QoUtAddReferrer(defPath, p.c_str(), 0, e);
    e = 0;
    auto* b = reinterpret_cast<QoTList*>(ExecFirst(p.c_str(), QO_LOCAL, "GetBoundary", 0, e));
    if (!b || e) continue;
    std::vector<double> ll;
    for (int32_t k = 0; k < b->count; ++k) {
      auto* v = static_cast<double*>(b->entries[k]);
      // SetRing expects longitudes in [0, 2 pi); it decides for itself whether to wrap them.
      v[1] = QoCvReduce2Pi(v[1]);
      ll.push_back(v[0]);
      ll.push_back(v[1]);
    }
    QoErr de = 0;
    // The count is taken before the list is deleted, as it is still needed for the test below.
    const int32_t n = b->count;
    QoUtListDelete(b, de);
    if (n < 3) continue;
    QoTCvRegion* r = QoCvNewRegion(err);
    if (!r) return;
    const char* name = QoUtGetInstName(p.c_str(), de);
    r->name = QoDbNewText(name ? name : "", de);
    r->flags = QO_CV_CUSTOM;
    SetRing(r, ll, err);
    Widen(g, r);
    QoUtListAddEntry(r, g->regions, err);
  }
}

}  // namespace

// The list holds its own copy of the name and is sorted by text, which lets QoCvCustGridDiffers
// compare two lists entry by entry. The file is not opened until the grid is generated.
void QoCvCustGridAddRegionFile(QoTCvCustGrid* g, const char* file, QoErr& err) {
  err = 0;
  if (!g || !file) return void(err = QO_CV_ERR_ARG);
  if (!g->regionFiles) g->regionFiles = QoUtListCreate(FreeText, CmpText, QO_LIST_SORTED, err);
  char* copy = g->regionFiles ? QoDbNewText(file, err) : nullptr;
  if (copy) QoUtListAddEntry(copy, g->regionFiles, err);
}

// The target is stored already resolved, without a path, so ResolveTargets leaves it as it is.
void QoCvCustGridAddTarget(QoTCvCustGrid* g, QoWord object, QoErr& err) {
  err = 0;
  if (!g || !object) return void(err = QO_CV_ERR_ARG);
  if (!g->targets) g->targets = QoUtListCreate(FreeTarget, CmpTarget, QO_LIST_APPEND, err);
  auto* t = g->targets ? QoMMemNew<QoTCvCustTarget>(err) : nullptr;
  if (!t) return;
  t->object = object;
  QoUtListAddEntry(t, g->targets, err);
}

// Reads the file word by word, except for boundary points, which are read by line. Finished
// regions are appended to `regions` as they come, so after an error the list may hold those before
// the fault and the caller must discard them. `nextId` runs on from file to file; a region left
// out still uses up its id.
void QoCvReadRegionFile(const char* file, QoTList* regions, int32_t* nextId, QoErr& err) {
  err = 0;
  if (!file || !regions || !nextId) return void(err = QO_ERR_DB_ARG);
  FILE* f = std::fopen(file, "rb");
  if (!f) {
    QoUtErrorPost(QO_CV_ERR_FILE, kSource, __LINE__, file, "the region file cannot be opened");
    return void(err = QO_CV_ERR_FILE);
  }
  int32_t version = 0;
  QoDbVersionRead(f, &version, err);
  if (err) {
    std::fclose(f);
    QoUtErrorPost(QO_ERR_DB_VERSION, kSource, __LINE__, file,
                  "the region file has no valid version line");
    return void(err = QO_ERR_DB_VERSION);
  }
  // A non-empty `refused` both ends the outer loop and becomes the message posted after the file
  // is closed.
  std::string w, refused;
  QoTCvRegion* cur = nullptr;
  std::vector<double> ll;
  size_t made = 0;
  auto dropCurrent = [&] {
    QoErr e = 0;
    QoCvFreeRegion(cur, e);
    cur = nullptr;
  };
  while (refused.empty() && QoDbReadWord(f, w)) {
    if (w[0] == '#') {
      QoDbSkipLine(f);
      continue;
    }
    const std::string u = QoDbUpper(w);
    if (u == "BEGIN") {
      if (!QoDbReadWord(f, w)) break;
      const std::string what = QoDbUpper(w);
      if (what == "REGION") {
        // A region still open when the next one begins has had no END and is discarded; the call
        // after the loop does the same for one cut off by the end of the file.
        dropCurrent();
        // Counts regions later left out too, and serves as the name of an unnamed region in the
        // warning. The 100000th region is accepted, the next refuses the file.
        if (++made > kMaxRegions) {
          refused = "the region file holds more than " + std::to_string(kMaxRegions) + " regions";
          break;
        }
        cur = QoCvNewRegion(err);
        if (!cur) break;
        cur->flags = QO_CV_CUSTOM;
        cur->id = (*nextId)++;
        // Cleared here and not at BEGIN BOUNDARYPOINTS, so several point blocks in one region add
        // up to a single ring.
        ll.clear();
      } else if (what == "BOUNDARYPOINTS") {
        QoDbSkipLine(f);
        std::string line;
        bool tooLong = false;
        while (ReadLine(f, line, tooLong)) {
          if (tooLong) {
            refused = "a boundary-point line is longer than 1023 characters";
            break;
          }
          const std::string up = QoDbUpper(line);
          size_t s = up.find_first_not_of(" \t");
          if (s != std::string::npos && up[s] == '#') continue;
          // END is looked for anywhere in the line. Only a line that also holds BOUNDARYPOINTS
          // closes the block; other END lines are passed over and the block goes on.
          if (Contains(up, "END")) {
            if (Contains(up, "BOUNDARYPOINTS")) break;
            continue;
          }
          double lat = 0, lon = 0;
          // Lines that do not start with two numbers are ignored. The scan also accepts "nan" and
          // "inf", which the next test keeps out of the ring.
          if (std::sscanf(line.c_str(), "%lf %lf", &lat, &lon) != 2) continue;
          if (!std::isfinite(lat) || !std::isfinite(lon)) continue;
          if (!cur) continue;
          // `ll` holds two values for each point. The break leaves only the line loop; the outer
          // loop then stops because `refused` is set.
          if (ll.size() / 2 >= kMaxPoints) {
            refused = "a region holds more than " + std::to_string(kMaxPoints) + " boundary points";
            break;
          }
          ll.push_back(lat * kDeg);
          // The file gives degrees, the grid works in radians: a longitude of -75 is stored as 285
          // degrees, about 4.974.
          ll.push_back(QoCvReduce2Pi(lon * kDeg));
        }
      }
    } else if (u == "REGIONNAME") {
      if (!QoDbReadWord(f, w)) break;
      if (cur) {
        QoErr e = 0;
        QoMMemFree(cur->name, e);
        cur->name = QoDbNewText(w, e);
      }
    } else if (u.compare(0, 3, "END") == 0) {
      if (!QoDbReadWord(f, w)) break;
      const std::string what = QoDbUpper(w);
      if (what == "REGION") {
        // a ring of fewer than three corners (the closing repeat of the first not counted)
        // encloses nothing
        size_t corners = ll.size() / 2;
        // Four points whose last repeats the first count as three corners and are kept; three such
        // points count as two and are left out.
        if (corners >= 2 && ll[0] == ll[ll.size() - 2] && ll[1] == ll[ll.size() - 1]) --corners;
        if (cur && corners < 3) {
          QoUtMsgPost(
              QO_MSG_WARNING, 1, 0, 0, kSource, __LINE__,
              "%s: region %s has %zu boundary points; a region needs three or more, it is left out",
              file, cur->name ? cur->name : std::to_string(made).c_str(), corners);
          dropCurrent();
        } else if (cur) {
          SetRing(cur, ll, err);
          // The list owns the region from here on; `cur` is cleared so that dropCurrent after the
          // loop does not free it.
          QoUtListAddEntry(cur, regions, err);
          cur = nullptr;
        } else {
          dropCurrent();
        }
      } else if (what == "REGIONLIST") {
        // Anything after END REGIONLIST is not read.
        break;
      }
    }
  }
  dropCurrent();
  std::fclose(f);
  if (!refused.empty()) {
    QoUtErrorPost(QO_ERR_DB_PARSE, kSource, __LINE__, file, refused.c_str());
    err = QO_ERR_DB_PARSE;
  }
}

// Derives the centre, the local frame and the projected outline from the box and corners, so
// SetRing must have run. A region without corners gets centre and frame but no polygon.
void QoCvCustRegionFinish(QoTCvRegion* r, QoErr& err) {
  err = 0;
  r->centreLat = 0.5 * (r->minLat + r->maxLat);
  r->centreLon = 0.5 * (r->minLon + r->maxLon);
  if (r->maxLon - r->minLon > kPi) r->centreLon = QoCvReduce2Pi(r->centreLon);
  const double cl = std::cos(r->centreLat), sl = std::sin(r->centreLat);
  const double co = std::cos(r->centreLon), so = std::sin(r->centreLon);
  const double north[3] = {-sl * co, -sl * so, cl};
  const double radial[3] = {cl * co, cl * so, sl};
  // Radial cross north. At latitude 0, longitude 0 the radial is (1, 0, 0) and north (0, 0, 1),
  // which gives (0, -1, 0): the second axis points west, and the three form a right-handed frame.
  const double cross[3] = {radial[1] * north[2] - radial[2] * north[1],
                           radial[2] * north[0] - radial[0] * north[2],
                           radial[0] * north[1] - radial[1] * north[0]};
  for (int k = 0; k < 3; ++k) {
    r->frame[k] = north[k];
    r->frame[3 + k] = cross[k];
    r->frame[6 + k] = radial[k];
  }
  const int32_t n = r->cornerCount;
  if (n < 1) return;
  std::vector<double> lons(n), lats(n);
  for (int32_t i = 0; i < n; ++i) {
    lats[i] = r->corners[2 * i] * kRadToDeg;
    lons[i] = r->corners[2 * i + 1] * kRadToDeg;
  }
  QoErr e = 0;
  QoTAsCentBody* b = QoAsCbGetDefault(e);
  e = 0;
  const double ref = b ? QoAsCbGetRefDistance(b, e) : 6378137.0;
  // The projection works in place: degrees go in, and afterwards `lons` holds x and `lats` holds y
  // about the region's centre.
  QoCvProject(lons.data(), lats.data(), n, r->centreLat * kRadToDeg, r->centreLon * kRadToDeg, ref);
  QoTUtPointList pl{
      n, static_cast<QoTUtBoundaryPoint*>(QoMMemAlloc(n, sizeof(QoTUtBoundaryPoint), err))};
  if (!pl.points) return;
  for (int32_t i = 0; i < n; ++i) {
    // The factor is twice kDeg. Each corner is then stored as a distance from the centre and a
    // unit direction.
    const double x = lons[i] * 0.03490658503988659, y = lats[i] * 0.03490658503988659;
    const double d = std::hypot(x, y);
    QoTUtBoundaryPoint& p = pl.points[i];
    p.r = d;
    // A corner at the centre has no direction, and dividing by its distance could give NaN, so a
    // fixed unit direction is used.
    if (d < 1e-6) {
      p.cx = 0;
      p.cy = 1;
    } else {
      p.cx = x / d;
      p.cy = y / d;
    }
  }
  // A region may be finished more than once; the former polygon is released before it is replaced.
  if (r->polygon) QoUtPolygonFree(r->polygon, e);
  r->polygon = QoMMemNew<QoTUtPolygon>(err);
  if (r->polygon) QoUtPolygonBuild(&pl, r->polygon, err);
  QoMMemFree(pl.points, e);
}

void* QoCvCustGridNew(QoTCvDefinition* d, QoErr& err) {
  auto* g = QoMMemNew<QoTCvCustGrid>(err);
  if (!g) return nullptr;
  g->def = d;
  g->minLat = g->minLon = HUGE_VAL;
  g->maxLat = g->maxLon = -HUGE_VAL;
  return g;
}

// The order matters: referrers are removed while the targets still exist, and the display list,
// which borrows its entries from `regions`, goes before `regions` does.
void QoCvCustGridFree(void* rec, QoErr& err) {
  err = 0;
  auto* g = static_cast<QoTCvCustGrid*>(rec);
  if (!g) return;
  QoUtListDelete(g->regionFiles, err);
  std::string defPath;
  if (g->def) {
    QoErr e = 0;
    char* p = QoUtGetInstPath(reinterpret_cast<QoWord>(g->def), e);
    if (p) defPath = p;
    QoMMemFree(p, e);
  }
  for (int32_t i = 0; g->targets && i < g->targets->count; ++i) {
    auto* t = static_cast<QoTCvCustTarget*>(g->targets->entries[i]);
    const std::string p = PathOf(t->object);
    QoErr e = 0;
    if (!p.empty() && !defPath.empty()) QoUtRemoveReferrer(defPath.c_str(), p.c_str(), e);
  }
  QoUtListDelete(g->targets, err);
  // When both names point to one list, that list belongs to the definition and is not deleted
  // here. Otherwise the pointer falls back to `grid.regions`, so it does not dangle.
  if (g->def && g->def->grid.displayRegions &&
      g->def->grid.displayRegions != g->def->grid.regions) {
    QoUtListDelete(g->def->grid.displayRegions, err);
    g->def->grid.displayRegions = g->def->grid.regions;
  }
  QoUtListDelete(g->regions, err);
  QoMMemFree(g, err);
}

// Compares only the sources, region files and targets, and not the regions made from them. Returns
// 0 for equal; two null records are equal, one null differs.
int32_t QoCvCustGridDiffers(const void* a, const void* b, QoErr& err) {
  err = 0;
  auto* x = static_cast<const QoTCvCustGrid*>(a);
  auto* y = static_cast<const QoTCvCustGrid*>(b);
  if (!x || !y) return x != y;
  QoErr e = 0;
  if (QoUtListNumEntries(x->regionFiles, e) != QoUtListNumEntries(y->regionFiles, e)) return 1;
  if (QoUtListNumEntries(x->targets, e) != QoUtListNumEntries(y->targets, e)) return 1;
  for (int32_t i = 0; x->regionFiles && i < x->regionFiles->count; ++i)
    if (std::strcmp(static_cast<char*>(x->regionFiles->entries[i]),
                    static_cast<char*>(y->regionFiles->entries[i])) != 0)
      return 1;
  // Targets are kept in the order they were added, so each is searched for in the whole other
  // list. A resolved target does not match an unresolved one, even if both mean the same object.
  for (int32_t i = 0; x->targets && i < x->targets->count; ++i) {
    bool found = false;
    for (int32_t k = 0; y->targets && k < y->targets->count && !found; ++k)
      found = CmpTarget(x->targets->entries[i], y->targets->entries[k]) == 0;
    if (!found) return 1;
  }
  return 0;
}

// Makes no copy: the result is null and err stays 0.
void* QoCvCustGridCopy(const void*, QoErr& err) { return err = 0, nullptr; }

// Rebuilds everything from the sources: regions first, then cells under their boxes, then the
// points, of which those inside a region are made active. Regions borrow their points from the
// cells, and the display list borrows the regions.
void QoCvCustGridGenerate(QoTCvDefinition* d, int32_t levels, QoErr& err) {
  err = 0;
  QoTCvCustGrid* g = Rec(d);
  if (!g) return void(err = QO_ERR_DB_ARG);
  // Set by Load and cleared by LoadPPHook just before it builds, so a request in between changes
  // nothing and reports no error.
  if (g->pending) return;
  std::string defPath;
  {
    QoErr e = 0;
    char* p = QoUtGetInstPath(reinterpret_cast<QoWord>(d), e);
    if (p) defPath = p;
    QoMMemFree(p, e);
  }
  g->minLat = g->minLon = HUGE_VAL;
  g->maxLat = g->maxLon = -HUGE_VAL;
  QoErr e = 0;
  // The display list points into `g->regions` and must go before that list is deleted below.
  if (d->grid.displayRegions && d->grid.displayRegions != d->grid.regions) {
    QoUtListDelete(d->grid.displayRegions, e);
    d->grid.displayRegions = nullptr;
  }
  QoUtListDelete(g->regions, e);
  g->regions = QoUtListCreate(QoCvFreeRegion, nullptr, QO_LIST_APPEND, err);
  int32_t nextId = 1;
  bool refusedFile = false;
  for (int32_t i = 0; g->regionFiles && i < g->regionFiles->count; ++i) {
    QoTList* got = QoUtListCreate(QoCvFreeRegion, nullptr, QO_LIST_APPEND, e);
    QoErr fe = 0;
    QoCvReadRegionFile(static_cast<char*>(g->regionFiles->entries[i]), got, &nextId, fe);
    // a refused file (said by the reader) gives no regions, not those before its fault
    while (got && !fe && got->count > 0) {
      // Removing an entry hands the region over to `g->regions`. What is left in `got`, the
      // regions of a refused file, is freed with it.
      auto* r = static_cast<QoTCvRegion*>(QoUtListRemoveNthEntry(1, got, e));
      Widen(g, r);
      QoUtListAddEntry(r, g->regions, e);
    }
    QoUtListDelete(got, e);
    // The loop goes on, so that each refused file gets its own message before the command fails.
    if (fe) refusedFile = true;
  }
  // a grid short of a region file is no grid of the definition: its command fails
  if (refusedFile) return void(err = QO_ERR_DB_PARSE);
  // AddTargetRegions looks only at `object`, so the paths must be resolved first.
  ResolveTargets(defPath.empty() ? nullptr : defPath.c_str(), g, err);
  AddTargetRegions(defPath.empty() ? nullptr : defPath.c_str(), g, err);
  if (!d->grid.regions) d->grid.regions = QoCvNewRegionList(err);
  if (g->regions->count == 0) return;
  d->grid.displayRegions = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
  for (int32_t i = 0; i < g->regions->count; ++i)
    QoUtListAddEntry(g->regions->entries[i], d->grid.displayRegions, e);
  // Cells are twice the latitude resolution but at least 10 degrees: 3 degrees would give 6 and is
  // raised to 10, while 8 gives 16.
  const double size = std::max(2 * d->grid.latRes, 0.17453292519943295);
  d->grid.regionLatSize = d->grid.regionLonSize = size;
  QoCvLayoutCells(d, g->minLat, g->maxLat, err);
  if (err) return;
  // cells outside the regions' latitudes or under no region's box are dropped
  for (int32_t i = 0; i < d->grid.regions->count;) {
    auto* c = static_cast<QoTCvRegion*>(d->grid.regions->entries[i]);
    bool keep = !(c->minLat > g->maxLat || c->maxLat < g->minLat);
    if (keep) {
      keep = false;
      for (int32_t k = 0; k < g->regions->count && !keep; ++k)
        keep = BoxesOverlap(c, static_cast<QoTCvRegion*>(g->regions->entries[k]));
    }
    if (keep)
      ++i;
    else
      QoUtListDeleteNthEntry(i + 1, d->grid.regions, e);
  }
  for (int32_t k = 0; k < g->regions->count; ++k) {
    auto* r = static_cast<QoTCvRegion*>(g->regions->entries[k]);
    QoCvCustRegionFinish(r, err);
    auto* l = QoMMemNew<QoTCvLevel>(err);
    if (!l) return;
    l->number = 1;
    l->kind = 1;
    // The points belong to the cells, so this list must not free them. The region's single level
    // only collects the points found inside it.
    l->items = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
    r->levels = QoUtListCreate(
        [](void* p, QoErr& fe) {
          auto* lv = static_cast<QoTCvLevel*>(p);
          QoUtListDelete(lv->items, fe);
          QoMMemFree(lv, fe);
        },
        nullptr, QO_LIST_APPEND, err);
    QoUtListAddEntry(l, r->levels, err);
  }
  // `levels` serves only as a switch: 0 stops with regions and cells but no refinement, and any
  // other value refines up to `d->grid.levelCount`.
  if (levels == 0) return;
  for (int32_t L = 1; L <= d->grid.levelCount && !err; ++L) QoCvRefineLevel(d, L, err);
  for (int32_t i = 0; i < d->grid.regions->count; ++i) {
    auto* c = static_cast<QoTCvRegion*>(d->grid.regions->entries[i]);
    for (int32_t li = 0; c->levels && li < c->levels->count; ++li) {
      auto* lv = static_cast<QoTCvLevel*>(c->levels->entries[li]);
      if (lv->kind != 1) continue;
      for (int32_t pi = 0; lv->items && pi < lv->items->count; ++pi) {
        auto* p = static_cast<QoTCvPoint*>(lv->items->entries[pi]);
        // Points start inactive and become active with the first region that contains them. The
        // loop does not stop there, so a point in two overlapping regions is listed in both.
        p->flags &= ~QO_CV_ACTIVE;
        for (int32_t k = 0; k < g->regions->count; ++k) {
          auto* r = static_cast<QoTCvRegion*>(g->regions->entries[k]);
          if (!QoCvLocationInRegion(p->latitude, p->longitude, r)) continue;
          p->flags |= QO_CV_ACTIVE;
          QoUtListAddEntry(p, static_cast<QoTCvLevel*>(r->levels->entries[0])->items, e);
        }
      }
    }
  }
  // A cell may overlap a region's box and still have no point inside the region; such cells are
  // removed now.
  for (int32_t i = 0; i < d->grid.regions->count;) {
    int32_t active = 0;
    QoCvWalkRegionPoints(HUGE_VAL, static_cast<QoTCvRegion*>(d->grid.regions->entries[i]),
                         d->grid.levelCount, QoCvCountActivePoint, &active, e);
    if (active > 0)
      ++i;
    else
      QoUtListDeleteNthEntry(i + 1, d->grid.regions, e);
  }
}

// Only records file names and target paths, up to END CUSTOMREGIONS. Nothing is read or looked up
// yet, and `pending` holds back Generate until LoadPPHook.
void QoCvCustGridLoad(FILE* f, const QoTCvGcFileArg* a, QoErr& err) {
  err = 0;
  QoTCvCustGrid* g = a ? Rec(a->def) : nullptr;
  if (!f || !g) return void(err = QO_ERR_DB_ARG);
  std::string w;
  while (QoDbReadWord(f, w)) {
    if (w[0] == '#') {
      QoDbSkipLine(f);
      continue;
    }
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      if (!QoDbReadWord(f, w) || QoDbUpper(w) == "CUSTOMREGIONS") break;
      continue;
    }
    if (u == "REGIONFILE") {
      std::string name;
      if (!QoDbReadWord(f, name)) break;
      std::string found = name;
      // A relative name is tried in the definition's directory first: "a.rgn" with the directory
      // "/data" becomes "/data/a.rgn" if that opens. Otherwise the name is kept as written.
      if (a->dir && name[0] != '/') {
        const std::string inDir = std::string(a->dir) + "/" + name;
        if (FILE* t = std::fopen(inDir.c_str(), "rb")) {
          std::fclose(t);
          found = inDir;
        }
      }
      QoErr e = 0;
      if (!g->regionFiles) g->regionFiles = QoUtListCreate(FreeText, CmpText, QO_LIST_SORTED, e);
      QoUtListAddEntry(QoDbNewText(found, e), g->regionFiles, e);
    } else if (u == "AREATARGET") {
      std::string name;
      if (!QoDbReadWord(f, name)) break;
      QoErr e = 0;
      if (!g->targets) g->targets = QoUtListCreate(FreeTarget, CmpTarget, QO_LIST_APPEND, e);
      auto* t = QoMMemNew<QoTCvCustTarget>(e);
      if (!t) break;
      t->path = QoDbNewText(name, e);
      QoUtListAddEntry(t, g->targets, e);
    }
  }
  g->pending = 1;
}

// Writes the keywords that Load reads. Names inside the directory and targets under the root are
// shortened, and Load and ResolveTargets complete them again.
void QoCvCustGridSave(FILE* f, const QoTCvGcFileArg* a, QoErr& err) {
  err = 0;
  QoTCvCustGrid* g = a ? Rec(a->def) : nullptr;
  if (!f || !g) return void(err = QO_ERR_DB_ARG);
  const std::string dir = a->dir ? std::string(a->dir) + "/" : "";
  for (int32_t i = 0; g->regionFiles && i < g->regionFiles->count; ++i) {
    std::string name = static_cast<char*>(g->regionFiles->entries[i]);
    if (!dir.empty() && name.compare(0, dir.size(), dir) == 0) name = name.substr(dir.size());
    std::fprintf(f, "        RegionFile    %s\n", name.c_str());
  }
  const std::string root = QoCvRootPath(a->path);
  for (int32_t i = 0; g->targets && i < g->targets->count; ++i) {
    auto* t = static_cast<QoTCvCustTarget*>(g->targets->entries[i]);
    std::string p = t->object ? PathOf(t->object) : (t->path ? t->path : "");
    // The slash is part of the comparison: with the root "/A", "/A/B" is written as "B" but
    // "/AB/C" stays whole.
    if (t->object && !root.empty() && p.compare(0, root.size() + 1, root + "/") == 0)
      p = p.substr(root.size() + 1);
    if (!p.empty()) std::fprintf(f, "        AreaTarget    %s\n", p.c_str());
  }
}

namespace {

QoWord LoadPPHook(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* d = reinterpret_cast<QoTCvDefinition*>(data);
  QoTCvCustGrid* g = Rec(d);
  if (!g || !IsCustom(d)) return 0;
  // Must be cleared before the build, or Generate would return at once.
  g->pending = 0;
  QoCvBuildGrid(path, d, err);
  return 0;
}

// Reacts only to objects in the target list; a notice about another object returns 0 and changes
// nothing.
QoWord RefNotifyHook(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* d = reinterpret_cast<QoTCvDefinition*>(data);
  auto* rn = reinterpret_cast<const QoTRefNotify*>(arg);
  if (!path || !d || !rn) {
    QoErr e = 0;
    QoUtErrorPost(QO_CV_ERR_ARG, kSource, __LINE__, 0, e);
    return err = QO_CV_ERR_ARG, 0;
  }
  QoTCvCustGrid* g = Rec(d);
  if (!g || !IsCustom(d)) return 0;
  int32_t index = -1;
  for (int32_t i = 0; g->targets && i < g->targets->count; ++i)
    if (static_cast<QoTCvCustTarget*>(g->targets->entries[i])->object == rn->objData) index = i;
  if (index < 0) return 0;
  QoErr e = 0;
  // The target's data changed: the grid is rebuilt first, so that the drawing shows the new
  // regions.
  if (rn->event == QO_REF_DATA) {
    QoCvBuildGrid(path, d, err);
    ExecFirst(path, QO_LOCAL, "DrawGfx", 0, e);
    e = 0;
    ExecFirst(path, QO_UP, "UpdateGfx", 0, e);
    return 0;
  }
  if (rn->event == QO_REF_UNLOAD) {
    // The target is removed before the rebuild, or AddTargetRegions would ask the object being
    // unloaded for its boundary.
    QoUtListDeleteNthEntry(index + 1, g->targets, e);
    QoCvBuildGrid(path, d, err);
    return 1;
  }
  return 0;
}

// The definition draws its points; the custom regions are drawn here, with their names.
QoWord DrawGfxHook(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* d = reinterpret_cast<QoTCvDefinition*>(data);
  if (!d || !d->gfx) {
    QoErr e = 0;
    QoUtErrorPost(QO_CV_ERR_ARG, kSource, __LINE__, 0, e);
    return err = QO_CV_ERR_ARG, 0;
  }
  QoGxSetLineColor(d->color);
  QoGxSetLineStyle(0);
  QoGxSetLineWidth(1.0);
  // Line colour, style and width are set for any definition; only one of this grid class goes on
  // to draw regions, and only with showRegions equal to 1.
  QoTCvCustGrid* g = IsCustom(d) ? Rec(d) : nullptr;
  if (g && g->regions && g->regions->count > 0 && d->gfx->showRegions == 1)
    QoCvDrawRegionsAndLabels(d, g->regions, err);
  return data;
}

// Each name starts with the class name that IsCustom tests for, so the two must be changed
// together.
constexpr QoTMethod kHooks[] = {
    {"CustomRegionsDrawGfx", DrawGfxHook, 0},
    {"CustomRegionsLoadPP", LoadPPHook, 0},
    {"CustomRegionsREFNOTIFY", RefNotifyHook, 0},
};

}  // namespace

// The table is static and must not be freed; `count` may be null.
const QoTMethod* QoCvCustGridHooks(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kHooks));
  return kHooks;
}

/*
 * Keeps a process-wide registry of terrain formats and of the terrain files added under them, and
 * answers heights from those files. Formats are registered first, each with reader functions;
 * adding a source then reads just its header, for bounds and resolution, and files it in a sorted
 * list. A query takes the first listed source that overlaps its region and has the format's reader
 * load a grid, or its point reader answer directly. Heights within a grid are interpolated between
 * posts, leaving voids out. Angles are in radians, and regions and bounds run south, west, north,
 * east.
 */
#include "astro/terrain/QoDbDted.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "astro/terrain/QoDbDtedReaders.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// Both are null until QoDbDtedRegisterFormats and again after QoDbDtedFreeAll. Source records hold
// plain pointers to entries of gFormats, so the formats must outlive the sources.
QoTList* gFormats = nullptr;
QoTList* gSources = nullptr;
uint64_t gGeneration = 0;
// beside the format entries, whose layout stays as the readers' registry has it
QoTDbDtedPointHeightFn gPoint[QO_DTED_NONE + 1] = {};

int CmpFormat(const void* a, const void* b) {
  return std::strcmp(static_cast<const QoTDbDtedFormat*>(a)->shortName,
                     static_cast<const QoTDbDtedFormat*>(b)->shortName);
}

void FreeFormat(void* f, QoErr& err) { QoMMemFree(f, err); }

// Cuts an overlong string to N - 1 characters; strncpy writes no terminator in that case, hence
// the explicit one.
template <size_t N>
void Copy(char (&dst)[N], const char* src) {
  std::strncpy(dst, src, N - 1);
  dst[N - 1] = '\0';
}

// A list that does not exist yet counts as empty, so the lookup loops simply find nothing before
// registration.
int32_t Count(const QoTList* l) {
  QoErr e = 0;
  return l ? QoUtListNumEntries(l, e) : 0;
}

// List positions start at 1, which is why the loops here run from 1 to Count inclusive.
template <class T>
T* Nth(const QoTList* l, int32_t i) {
  QoErr e = 0;
  return static_cast<T*>(QoUtListGetNthEntry(i, l, e));
}

}  // namespace

// Brings a longitude into -pi to pi by whole turns: 3.5 becomes 3.5 - 6.2832 = -2.7832. Values
// within 1e-10 beyond either limit snap to that limit instead of jumping to the other side, so an
// edge at +pi stays east and one at -pi stays west.
double QoDbDtedNormalizeLon(double lon) {
  // An infinity would never leave the loops below, as subtracting a turn does not change it.
  if (!std::isfinite(lon)) return lon;
  while (lon < -kPi - 1e-10) lon += kTwoPi;
  if (lon < -kPi) lon = -kPi;
  while (lon > kPi + 1e-10) lon -= kTwoPi;
  if (lon > kPi) lon = kPi;
  return lon;
}

// Sets up the counts and the post array; the origin and spacing are left to the caller, and
// QoDbDtedGridHeight refuses the grid until both spacings are positive.
QoTDbDtedGrid* QoDbDtedGridCreate(int32_t nLat, int32_t nLon, QoErr& err) {
  err = 0;
  if (nLat < 1 || nLon < 1) return err = QO_AS_ERR_NULL_ARG, nullptr;
  auto* g = static_cast<QoTDbDtedGrid*>(QoMMemAlloc(1, sizeof(QoTDbDtedGrid), err));
  if (!g) return nullptr;
  g->posts = static_cast<int16_t*>(
      QoMMemAlloc(static_cast<size_t>(nLat) * static_cast<size_t>(nLon), sizeof(int16_t), err));
  if (!g->posts) {
    // The free gets its own error variable so that err still reports the failed allocation.
    QoErr e;
    QoMMemFree(g, e);
    return nullptr;
  }
  g->nLat = nLat;
  g->nLon = nLon;
  return g;
}

void QoDbDtedGridFree(QoTDbDtedGrid* tile, QoErr& err) {
  err = 0;
  if (!tile) return;
  QoMMemFree(tile->posts, err);
  QoMMemFree(tile, err);
}

// Weights the four posts around the point bilinearly. Posts are stored row by row, with latitude
// growing from row to row and longitude along a row, both from the origin.
double QoDbDtedGridHeight(const QoTDbDtedGrid* g, double lat, double lon, QoErr& err) {
  err = 0;
  if (!g || !g->posts || g->nLat < 1 || g->nLon < 1 || !(g->dLat > 0) || !(g->dLon > 0))
    return err = QO_AS_ERR_NULL_ARG, 0.0;
  // Position in post units, moved back by 0.0001 of a post. A point exactly on post 5 gives
  // 4.9999, so it reads cell 4 with weight 0.9999 on post 5; a point on the origin gives -0.0001,
  // which is taken as 0 below.
  const double u = (lat - g->originLat) / g->dLat - 0.0001;
  const double v = (lon - g->originLon) / g->dLon - 0.0001;
  // Written as a negated test so that a NaN coordinate, which fails every comparison, is refused
  // too.
  if (!(u >= -0.0002 && v >= -0.0002 && u <= g->nLat - 1 && v <= g->nLon - 1))
    return err = QO_DB_ERR_DTED_OUTSIDE, 0.0;
  const int32_t i = u > 0 ? static_cast<int32_t>(u) : 0;
  const int32_t j = v > 0 ? static_cast<int32_t>(v) : 0;
  // within the tolerance south or west of the edge the point reads the edge, not beyond it
  const double fu = std::fmax(u - i, 0.0), fv = std::fmax(v - j, 0.0);
  const int16_t* row = g->posts + static_cast<size_t>(i) * g->nLon;
  // beyond the last row or column the weight is 0, so that neighbour is never read
  const bool up = i + 1 < g->nLat, right = j + 1 < g->nLon;
  // With fu = 0.25 and fv = 0.5 the weights are 0.375, 0.375, 0.125 and 0.125. If the last post is
  // void, the sum of the others is divided by 0.875, so a gap does not pull the height down.
  const double w[4] = {(1 - fu) * (1 - fv), (1 - fu) * fv, fu * (1 - fv), fu * fv};
  const int16_t h[4] = {row[j], right ? row[j + 1] : kQoDtedVoid,
                        up ? row[g->nLon + j] : kQoDtedVoid,
                        up && right ? row[g->nLon + j + 1] : kQoDtedVoid};
  double sum = 0, weight = 0;
  for (int k = 0; k < 4; ++k) {
    if (h[k] < kQoDtedVoidBelow || w[k] <= 0) continue;
    sum += w[k] * h[k];
    weight += w[k];
  }
  // No post with any weight had a value, so there is nothing to divide by.
  if (!(weight > 0)) return err = QO_DB_ERR_DTED_VOID, 0.0;
  return sum / weight;
}

void QoDbDtedGridVoidToZero(QoTDbDtedGrid* g) {
  if (!g || !g->posts) return;
  const size_t n = static_cast<size_t>(g->nLat) * static_cast<size_t>(g->nLon);
  for (size_t k = 0; k < n; ++k)
    if (g->posts[k] < kQoDtedVoidBelow) g->posts[k] = 0;
}

// Sets the search priority: smaller resolution value first, then lower format code, then larger
// area. Resolutions within 1e-6 count as equal. QoDbDtedFindSource takes the first match, so this
// order decides which of several overlapping files answers.
int QoDbDtedCompareSources(const void* pa, const void* pb) {
  auto* a = static_cast<const QoTDbDtedSource*>(pa);
  auto* b = static_cast<const QoTDbDtedSource*>(pb);
  if (std::fabs(a->resolution - b->resolution) > 1e-6)
    return a->resolution < b->resolution ? -1 : 1;
  if (a->code != b->code) return a->code < b->code ? -1 : 1;
  const double areaA = (a->bounds[2] - a->bounds[0]) * (a->bounds[3] - a->bounds[1]);
  const double areaB = (b->bounds[2] - b->bounds[0]) * (b->bounds[3] - b->bounds[1]);
  if (areaA != areaB) return areaA > areaB ? -1 : 1;  // larger first
  return 0;
}

// Frees the path and the record but not the format, which belongs to gFormats.
void QoDbDtedSourceFree(void* p, QoErr& err) {
  err = 0;
  auto* s = static_cast<QoTDbDtedSource*>(p);
  if (!s) return;
  QoMMemFree(s->path, err);
  QoMMemFree(s, err);
}

// The number grows whenever the formats, readers or sources change, so a caller can compare it
// with a remembered value to tell whether results kept from earlier are out of date.
uint64_t QoDbDtedSourcesGeneration() { return gGeneration; }

// Does nothing while a registry exists; after QoDbDtedFreeAll it builds a new one.
void QoDbDtedRegisterFormats(QoErr& err) {
  err = 0;
  if (gFormats || gSources) return;
  ++gGeneration;
  gFormats = QoUtListCreate(FreeFormat, CmpFormat, QO_LIST_APPEND, err);
  gSources = QoUtListCreate(QoDbDtedSourceFree, QoDbDtedCompareSources, QO_LIST_SORTED, err);
  struct Def {
    int32_t code;
    const char *shortName, *longName, *fileName, *ext;
  };
  static const Def kDefs[] = {{1, "MUSE", "MUSE Raster File", "", "dte"},
                              {4, "DEM", "Digital Elevation Map", "", "dem"},
                              {2, "NIMA", "NIMA Dmed Header", "DMED", ""},
                              {3, "QRV", "QRV World Terrain", "", "hdr"}};
  for (const Def& d : kDefs) {
    auto* f = static_cast<QoTDbDtedFormat*>(QoMMemAlloc(1, sizeof(QoTDbDtedFormat), err));
    if (!f) return;
    f->code = d.code;
    Copy(f->shortName, d.shortName);
    Copy(f->longName, d.longName);
    Copy(f->fileName, d.fileName);
    Copy(f->extension, d.ext);
    QoUtListAddEntry(f, gFormats, err);
  }
  // Readers are attached to entries looked up by code, so the formats must be in the list before
  // this call.
  QoDbDtedInstallReaders(err);
  err = 0;
}

// Also drops the format's point reader, which belonged to the previous readers;
// QoDbDtedSetPointReader must therefore be called after this, not before.
void QoDbDtedSetReaders(int32_t code, QoTDbDtedReadHeaderFn header, QoTDbDtedReadDataFn data,
                        QoErr& err) {
  QoTDbDtedFormat* f = QoDbDtedFindFormat(nullptr, code, err);
  if (!f) return;
  f->readHeader = header;
  f->readData = data;
  if (code >= 0 && code <= QO_DTED_NONE) gPoint[code] = nullptr;
  ++gGeneration;
}

void QoDbDtedSetPointReader(int32_t code, QoTDbDtedPointHeightFn point, QoErr& err) {
  if (!QoDbDtedFindFormat(nullptr, code, err)) return;
  if (code < 0 || code > QO_DTED_NONE) return void(err = QO_AS_ERR_NULL_ARG);
  gPoint[code] = point;
  ++gGeneration;
}

void QoDbDtedFreeAll(QoTAsCentBody*, QoErr& err) {
  err = 0;
  // Sources go first because they point to the format entries.
  QoUtListDelete(gSources, err);
  QoUtListDelete(gFormats, err);
  gSources = gFormats = nullptr;
  for (QoTDbDtedPointHeightFn& p : gPoint) p = nullptr;
  ++gGeneration;
  err = 0;
}

QoTDbDtedFormat* QoDbDtedFindFormat(QoTAsCentBody*, int32_t code, QoErr& err) {
  err = 0;
  for (int32_t i = 1; i <= Count(gFormats); ++i) {
    auto* f = Nth<QoTDbDtedFormat>(gFormats, i);
    if (f && f->code == code) return f;
  }
  err = QO_AS_ERR_NULL_ARG;
  return nullptr;
}

// The checks run from cheap to costly, and the file is opened for its header last. A source enters
// the list only when its header was read without error.
void QoDbDtedAddSource(QoTAsCentBody* cb, int32_t code, const char* path, QoErr& err) {
  err = 0;
  int32_t kind = 0;
  if (code == QO_DTED_NONE || !path) return void(err = QO_AS_ERR_NULL_ARG);
  if (!QoUtFileIsReadable(path, &kind) || kind != QO_FILE_KIND_FILE) {
    // no reader sees it: say which file, and why
    QoUtErrorPost(QO_DB_ERR_DTED_FILE, __FILE__, __LINE__, path,
                  kind == QO_FILE_KIND_DIR    ? "it is a folder, not a file"
                  : kind == QO_FILE_KIND_FILE ? "it cannot be read (no permission)"
                                              : "there is no such file");
    return void(err = QO_AS_ERR_NULL_ARG);
  }
  // a file listed already: the registry's own code, for its callers to say so
  for (int32_t i = 1; i <= Count(gSources); ++i)
    if (std::strcmp(Nth<QoTDbDtedSource>(gSources, i)->path, path) == 0)
      return void(err = QoUtErrorRaise(QoErrModule::Terrain, QO_DB_ERR_DTED_LISTED));
  QoTDbDtedFormat* f = QoDbDtedFindFormat(cb, code, err);
  if (!f) return void(err = QO_AS_ERR_NULL_ARG);
  if (!f->readHeader) {
    const std::string why = std::string("no reader of ") + f->longName + " terrain is installed";
    QoUtErrorPost(QO_DB_ERR_DTED_HEADER, __FILE__, __LINE__, path, why.c_str());
    return void(err = QO_AS_ERR_NULL_ARG);
  }
  auto* s = static_cast<QoTDbDtedSource*>(QoMMemAlloc(1, sizeof(QoTDbDtedSource), err));
  if (!s) return;
  const size_t n = std::strlen(path) + 1;
  s->path = static_cast<char*>(QoMMemAlloc(n, 1, err));
  if (!s->path) {
    QoErr e;
    QoMMemFree(s, e);
    return;
  }
  std::memcpy(s->path, path, n);
  s->code = code;
  s->format = f;
  QoErr he = 0;
  f->readHeader(path, s->bounds, &s->resolution, he);
  if (he) {
    QoErr e;
    QoDbDtedSourceFree(s, e);
    return void(err = QO_AS_ERR_NULL_ARG);
  }
  // The sorted list places the record by resolution, code and bounds, so all of them must be
  // filled in by now.
  QoUtListAddEntry(s, gSources, err);
  ++gGeneration;
  err = 0;
}

// Takes the record out of the list and hands it to the caller, who frees it with
// QoDbDtedSourceFree. A null path or one that is not listed gives null with err 0.
QoTDbDtedSource* QoDbDtedRemoveSource(QoTAsCentBody*, const char* path, QoErr& err) {
  err = 0;
  if (!path) return nullptr;
  for (int32_t i = 1; i <= Count(gSources); ++i) {
    if (std::strcmp(Nth<QoTDbDtedSource>(gSources, i)->path, path) == 0) {
      ++gGeneration;
      return static_cast<QoTDbDtedSource*>(QoUtListRemoveNthEntry(i, gSources, err));
    }
  }
  return nullptr;
}

int32_t QoDbDtedFormatCode(QoTAsCentBody*, const char* shortName, QoErr& err) {
  err = 0;
  for (int32_t i = 1; shortName && i <= Count(gFormats); ++i) {
    auto* f = Nth<QoTDbDtedFormat>(gFormats, i);
    if (std::strcmp(f->shortName, shortName) == 0) return f->code;
  }
  err = QO_AS_ERR_NULL_OUT;
  return QO_DTED_NONE;
}

char* QoDbDtedFormatName(int32_t code, QoErr& err) {
  QoTDbDtedFormat* f = QoDbDtedFindFormat(nullptr, code, err);
  if (!f) {
    err = QO_AS_ERR_NULL_OUT;
    return nullptr;
  }
  // The copy takes the whole shortName field, so that field must not grow beyond these 16 bytes.
  // The caller frees the string.
  char* s = static_cast<char*>(QoMMemAlloc(16, 1, err));
  if (s) std::memcpy(s, f->shortName, sizeof f->shortName);
  return s;
}

QoTList* QoDbDtedGetFormats(QoTAsCentBody*, QoErr& err) {
  err = 0;
  return gFormats ? QoUtListCopyShallow(gFormats, err) : nullptr;
}

QoTList* QoDbDtedGetSources(QoTAsCentBody*, QoErr& err) {
  err = 0;
  return gSources ? QoUtListCopyShallow(gSources, err) : nullptr;
}

// Overlap is enough: the source need not cover the whole region. The normalized longitudes are
// written back into the caller's array.
QoTDbDtedSource* QoDbDtedFindSource(QoTAsCentBody*, double* region, QoErr& err) {
  err = 0;
  if (!region) return err = QO_AS_ERR_NULL_ARG, nullptr;
  region[1] = QoDbDtedNormalizeLon(region[1]);
  region[3] = QoDbDtedNormalizeLon(region[3]);
  for (int32_t i = 1; i <= Count(gSources); ++i) {
    auto* s = Nth<QoTDbDtedSource>(gSources, i);
    // strict on every side: a tile's own edge is not covered by it
    if (s->bounds[3] > region[1] && s->bounds[2] > region[0] && s->bounds[1] < region[3] &&
        s->bounds[0] < region[2])
      return s;
  }
  err = QO_AS_ERR_NULL_ARG;
  return nullptr;
}

// The grid belongs to the caller, who releases it with QoDbDtedGridFree.
QoTDbDtedGrid* QoDbDtedGetTile(QoTAsCentBody* cb, double* region, QoErr& err) {
  QoTDbDtedSource* s = QoDbDtedFindSource(cb, region, err);
  if (!s) return nullptr;
  if (!s->format || !s->format->readData) return err = QO_AS_ERR_NULL_ARG, nullptr;
  return s->format->readData(s->path, region, err);
}

// Works in place: the longitude is normalized and the altitude replaced by the terrain height, or
// by 0 on failure. A grid lookup passes on its own outside or void code; the earlier failures give
// QO_AS_ERR_NULL_ARG.
void QoAsCbTerrainHeight(QoTAsCentBody* cb, double* lla, QoErr& err) {
  err = 0;
  if (!lla) return void(err = QO_AS_ERR_NULL_ARG);
  lla[2] = 0.0;
  lla[1] = QoDbDtedNormalizeLon(lla[1]);
  // A region of no extent still matches under the strict comparisons when it lies inside a
  // source's bounds.
  double region[4] = {lla[0], lla[1], lla[0], lla[1]};
  QoTDbDtedSource* s = QoDbDtedFindSource(cb, region, err);
  if (!s || !s->format) return void(err = QO_AS_ERR_NULL_ARG);
  // a format that can answer a point without a tile of its own does
  QoTDbDtedPointHeightFn point =
      s->code >= 0 && s->code <= QO_DTED_NONE ? gPoint[s->code] : nullptr;
  if (point) {
    double h = 0;
    if (!point(s->path, lla[0], lla[1], &h, err)) return void(err = QO_AS_ERR_NULL_ARG);
    lla[2] = h;
    return;
  }
  QoTDbDtedGrid* tile = s->format->readData ? s->format->readData(s->path, region, err) : nullptr;
  if (!tile) return void(err = QO_AS_ERR_NULL_ARG);
  lla[2] = QoDbDtedGridHeight(tile, lla[0], lla[1], err);
  // QoDbDtedGridFree clears the error it is given, so passing err here would lose the lookup's
  // result.
  QoErr e;
  QoDbDtedGridFree(tile, e);
}

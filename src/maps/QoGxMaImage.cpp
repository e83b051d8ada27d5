/*
 * Keeps one shared record per picture file name for all maps and holds its pixels while its user
 * count is above zero. Picture names from a scenario are first turned into the path where the file
 * was found, and that path is the key in the cache. Drawing only looks the background up by this
 * key, so resolving has to come before drawing, and the renderer fetches pixels by name through
 * the callback that QoGxMaImageInstall sets. Extents are read from position files beside the
 * pictures and written back where that is allowed. Lists built here for a map borrow their records
 * from the cache.
 */
#include "maps/QoGxMaImage.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCentBody.h"
#include "core/QoDbFile.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxSeg.h"
#include "maps/QoGxMaArea.h"
#include "maps/QoGxMaAttr.h"
#include "maps/QoGxMaProj.h"
#include "platform/PxConfig.h"
#include "platform/PxDirs.h"
#include "platform/PxPath.h"

namespace px = pyx::platform;

namespace {

// Null until QoGxMaImageCache first makes it, and null again after QoGxMaImageCacheDelete. The
// lookups accept null and find nothing, so a mere query need not make the list.
QoTList* g_cache = nullptr;

bool RegularFile(const std::string& path) {
  int32_t kind = 0;
  return !path.empty() && QoUtFileIsReadable(path.c_str(), &kind) && kind == QO_FILE_KIND_FILE;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
// Compares the last n characters, folding ASCII letters only, so the result does not depend on the
// locale. For "map.BMP" and ".bmp" n is 4 and the comparison starts at index 3.
bool EndsCaseBlind(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (Lower(s[s.size() - n + i]) != Lower(tail[i])) return false;
  return true;
}

// The file the readability test looks at: for a tiled name x.img_C_R, x.img.
std::string TestedFile(const char* fileName) {
  std::string name = fileName;
  const size_t at = name.find(".img_");
  // The 4 keeps ".img" itself: in "x.img_3_4" the match is at 1, so the name is cut to 5
  // characters, "x.img".
  if (at != std::string::npos) name.resize(at + 4);
  return name;
}

// Looks a picture up as the data files of the scenario are looked up (its database folder,
// the home folder with the body's picture folder); without a scenario the name itself.
std::string FindPicture(const char* scenarioPath, const std::string& name, const char* folder) {
  // An empty result means "not found" to the callers, so the branch without a scenario also turns
  // a path that is no regular file into an empty string.
  if (scenarioPath && *scenarioPath) {
    std::string n = name;
    const std::string sub = QoGxMaImageSubDir(folder);
    return QoDbFileFind(scenarioPath, 1, 1, sub.c_str(), nullptr, n);
  }
  const std::string p = px::resolve(name);
  return RegularFile(p) ? p : std::string();
}

void PostWhy(const char* subject, const char* reason) {
  QoUtErrorPost(QO_GX_ERR, __FILE__, __LINE__, subject, reason);
}

// Gives null both for a name that is not cached and for a record without loaded pixels. The bitmap
// still belongs to the record and goes when its last user is released.
const QoTGxBitmap* CachedPixels(const char* fileName) {
  const QoTGxImage* r = QoGxMaImageCached(fileName);
  return r ? r->pixels : nullptr;
}

}  // namespace

// ---- the cache
QoTList* QoGxMaImageCache() {
  if (!g_cache) {
    QoErr e = 0;
    // QoGxMaImageFree is handed over as the list's free function, which is how the cache comes to
    // own its records.
    g_cache = QoUtListCreate(QoGxMaImageFree, nullptr, QO_LIST_APPEND, e);
  }
  return g_cache;
}

QoTList* QoGxMaImageCacheIfAny() { return g_cache; }

// Record pointers kept in map lists are borrowed, so they must not be used after this call.
void QoGxMaImageCacheDelete() {
  if (!g_cache) return;
  QoErr e = 0;
  QoUtListDelete(g_cache, e);
  g_cache = nullptr;
}

QoTGxImage* QoGxMaImageCached(const char* fileName) {
  if (!g_cache || !fileName) return nullptr;
  QoErr e = 0;
  // List positions run from 1 to count. The names are compared byte for byte, so two spellings of
  // one path make two records.
  for (int32_t i = 1; i <= g_cache->count; ++i) {
    auto* r = static_cast<QoTGxImage*>(QoUtListGetNthEntry(i, g_cache, e));
    if (r && r->fileName && std::strcmp(r->fileName, fileName) == 0) return r;
  }
  return nullptr;
}

int32_t QoGxMaImageSame(const QoTGxImage* a, const QoTGxImage* b) {
  // Missing records or names never count as equal, not even two nulls. The extents below are
  // compared exactly, without a tolerance.
  if (!a || !b || !a->fileName || !b->fileName || std::strcmp(a->fileName, b->fileName) != 0)
    return 0;
  return a->type == b->type && a->south == b->south && a->north == b->north && a->west == b->west &&
                 a->east == b->east && a->bitsPerPixel == b->bitsPerPixel &&
                 a->cornerPixel == b->cornerPixel && a->width == b->width && a->height == b->height
             ? 1
             : 0;
}

// Makes no check for an existing record of that name. Callers look with QoGxMaImageCached first,
// otherwise the cache would hold the picture twice and lookups would see only the first entry.
QoTGxImage* QoGxMaImageCreateCached(const char* fileName, int32_t type, const QoTGxImage* tmpl) {
  QoTList* cache = QoGxMaImageCache();
  if (!cache || !fileName || !RegularFile(px::resolve(TestedFile(fileName)))) return nullptr;
  double s = -90, w = -180, n = 90, e = 180;
  QoErr err = 0;
  QoGxMaImageReadPos(fileName, ".bmp", &s, &w, &n, &e, err);
  bool given = false;
  // The template matters only when the position file gave no extent, so a readable position file
  // wins over the extent in the scenario.
  if (err) {
    if (tmpl && tmpl->extentGiven) {
      s = tmpl->south, w = tmpl->west, n = tmpl->north, e = tmpl->east;
      given = true;
    } else {
      s = -90, w = -180, n = 90, e = 180;
    }
  }
  QoTGxImage* r = QoGxMaImageNew(fileName, type, s, w, n, e);
  if (!r) return nullptr;
  // Set only for an extent taken from the template; one read from a position file and the
  // whole-world default both leave it 0.
  r->extentGiven = given ? 1 : 0;
  QoUtListAddEntry(r, cache, err);
  return r;
}

QoTGxImage* QoGxMaImageAddCached(const char* fileName, int32_t type, double south, double west,
                                 double north, double east, QoTGxBitmap* tiles) {
  QoTList* cache = QoGxMaImageCache();
  if (!cache || !fileName || !RegularFile(px::resolve(TestedFile(fileName)))) return nullptr;
  QoTGxImage* r = QoGxMaImageNew(fileName, type, south, west, north, east);
  if (!r) return nullptr;
  r->extentGiven = 1;
  // Ownership of the tiles passes only here. For another type, or when null is returned, the
  // record has not taken them and they stay with the caller.
  if (type == QO_GX_IMAGE_TILED) r->tiles = tiles;
  QoErr e = 0;
  QoUtListAddEntry(r, cache, e);
  return r;
}

QoTGxImage* QoGxMaImageFind(const char* fileName, const QoTGxImage* tmpl) {
  if (QoTGxImage* r = QoGxMaImageCached(fileName)) return r;
  // an inlay keeps the type its line gave (a raster frame is no bitmap)
  return QoGxMaImageCreateCached(fileName, tmpl ? tmpl->type : QO_GX_IMAGE_BMP, tmpl);
}

// Each call needs a matching release. With users going 0 to 1 the pixels are loaded; from 1 to 2
// they are already there. If a load left them null, the next user tries again.
void QoGxMaImageAddRef(QoTGxImage* r) {
  if (!r) return;
  ++r->users;
  // loaded once: a tiled image's tile data stays apart from its bitmap
  if (r->users > 0 && !r->pixels) QoGxImageLoadPixels(r);
}

// Returns null for a name that is not cached, and then no user has been counted.
QoTGxImage* QoGxMaImageUseByName(const char* fileName) {
  QoTGxImage* r = QoGxMaImageCached(fileName);
  QoGxMaImageAddRef(r);
  return r;
}

void QoGxMaImageRelease(QoTGxImage* r) {
  if (!r) return;
  --r->users;
  // The record stays in the cache with its extent; only the pixels go. Setting the count back to 0
  // absorbs a surplus release: left at -1, the next user would raise it only to 0 and no pixels
  // would be loaded.
  if (r->users < 1) {
    QoGxDibFree(r->pixels);
    r->pixels = nullptr;
    r->users = 0;
  }
}

void QoGxMaImageReleaseByName(const char* fileName) {
  QoGxMaImageRelease(QoGxMaImageCached(fileName));
}

// Takes one user off per list entry, so a record that stands in the list twice loses two.
void QoGxMaImagesRelease(QoTList* images) {
  QoErr e = 0;
  for (int32_t i = 1; images && i <= images->count; ++i)
    QoGxMaImageRelease(static_cast<QoTGxImage*>(QoUtListGetNthEntry(i, images, e)));
}

void QoGxMaImageUncache(QoTGxImage* r) {
  if (!r || !g_cache || r->users != 0) return;
  QoErr e = 0;
  for (int32_t i = 1; i <= g_cache->count; ++i)
    if (QoUtListGetNthEntry(i, g_cache, e) == r) {
      QoUtListRemoveNthEntry(i, g_cache, e);
      QoGxMaImageFree(r, e);
      return;
    }
}

void QoGxMaImageListCopyInto(QoTList* source, QoTList* destination, QoErr& err) {
  err = 0;
  if (!source || !destination) {
    err = QO_GX_ERR;
    return;
  }
  for (int32_t i = 1; i <= source->count; ++i)
    QoUtListAddEntry(QoUtListGetNthEntry(i, source, err), destination, err);
}

// ---- position files
std::string QoGxMaImagePosPath(const char* fileName, const char* ext) {
  std::string p = fileName ? fileName : "";
  // With ext ".bmp", "a.BMP" becomes "a.pos", while "x.img_1_2" keeps its whole name and becomes
  // "x.img_1_2.pos".
  if (ext && EndsCaseBlind(p, ext)) p.resize(p.size() - std::strlen(ext));
  return p + ".pos";
}

void QoGxMaImageReadPos(const char* fileName, const char* ext, double* s, double* w, double* n,
                        double* e, QoErr& err) {
  err = 0;
  if (!fileName || !s || !w || !n || !e) {
    err = QO_GX_ERR;
    return;
  }
  FILE* f = px::openFile(QoGxMaImagePosPath(fileName, ext), "r");
  if (!f) {
    err = QO_GX_ERR;
    return;
  }
  // Read into a local array first, so the caller's four values stay untouched unless the whole
  // line is good.
  double v[4];
  const int got = std::fscanf(f, "%lf%lf%lf%lf", &v[0], &v[1], &v[2], &v[3]);
  std::fclose(f);
  // The finite test is needed because %lf also accepts "inf" and "nan". A line such as "10 20 30
  // nan" yields four numbers and is still refused.
  if (got != 4 || !std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]) ||
      !std::isfinite(v[3])) {
    err = QO_GX_ERR;
    return;
  }
  *s = v[0], *w = v[1], *n = v[2], *e = v[3];
}

void QoGxMaImageWritePos(const char* fileName, const char* ext, double s, double w, double n,
                         double e, QoErr& err) {
  err = 0;
  if (!fileName) {
    err = QO_GX_ERR;
    return;
  }
  char text[256];
  // Same order as QoGxMaImageReadPos expects. %f keeps six decimals, so 12.3456789 is stored as
  // 12.345679.
  std::snprintf(text, sizeof text, "%f %f %f %f", s, w, n, e);
  const std::string path = QoGxMaImagePosPath(fileName, ext);
  if (px::saveFileAtomically(px::resolveForWrite(path), text) != 0) err = QO_GX_ERR;
}

int32_t QoGxMaImageSyncPos(QoTGxImage* r) {
  if (!r || !r->fileName) return 1;
  // A picture that was never found has no extent of its own yet (the whole world stands in
  // until its position file is read): its line is written as it was read, and its position
  // file is left alone.
  if (QoGxMaImageCached(r->fileName) != r) return r->extentGiven ? 1 : 0;
  // the same position file the cache reads the extent from
  double v[4];
  QoErr e = 0;
  QoGxMaImageReadPos(r->fileName, ".bmp", &v[0], &v[1], &v[2], &v[3], e);
  // The array is filled only when e is 0, so e has to be tested first. An equal extent means there
  // is nothing to write.
  if (!e && v[0] == r->south && v[1] == r->west && v[2] == r->north && v[3] == r->east) return 0;
  // Written only beside a picture that is there, by its full name, outside the
  // installation; elsewhere the scenario keeps the extent.
  const std::string picture = px::resolve(TestedFile(r->fileName));
  // For a tiled name it is the base file x.img that must exist, while the position file is named
  // after the tile.
  if (!px::isAbsolute(r->fileName) || !RegularFile(picture)) return 1;
  // The real path is used so that a link leading into the home folder is recognised too.
  if (QoGxMaPathBelow(QoGxMaRealPath(picture), px::homeDir())) return 1;
  QoGxMaImageWritePos(r->fileName, ".bmp", r->south, r->west, r->north, r->east, e);
  // When the write fails the answer is 1, so the extent is not lost: the scenario keeps it.
  return e ? 1 : 0;
}

std::string QoGxMaRealPath(const std::string& p) {
  char buf[PATH_MAX];
  return ::realpath(p.c_str(), buf) ? std::string(buf) : p;
}

// Resolves only the folder; the caller must pass a path that has already been through
// QoGxMaRealPath. The folder itself does not count as below itself.
bool QoGxMaPathBelow(const std::string& path, const std::string& folder) {
  if (folder.empty()) return false;
  std::string r = QoGxMaRealPath(folder);
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  // The character after the prefix must be a slash, so "/data/pyx2/a" is not taken to be below
  // "/data/pyx".
  return path.size() > r.size() && path.compare(0, r.size(), r) == 0 && path[r.size()] == '/';
}

// ---- finding the pictures
std::string QoGxMaImageSubDir(const char* folder) {
  QoErr e = 0;
  QoTAsCentBody* cb = QoAsCbGetDefault(e);
  // Without a default body, or when it has no name, the Earth folder is used, for example
  // "PyxData/CentralBodies/Earth/Images".
  const char* body = cb && cb->Name ? cb->Name : "Earth";
  return std::string("PyxData/CentralBodies/") + body + "/" + folder;
}

void QoGxMaImagePreloadPixmaps(const char* home, QoErr& err) {
  err = 0;
  if (!home) {
    err = QO_GX_ERR;
    return;
  }
  QoTList* names = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
  if (!names) return;
  QoGxMapsScanPixmaps(home, names, err);
  // A separate error variable keeps the result of the folder scan in err for the caller.
  QoErr e = 0;
  for (int32_t i = 1; i <= names->count; ++i) {
    auto* n = static_cast<const char*>(QoUtListGetNthEntry(i, names, e));
    if (n && !QoGxMaImageCached(n)) QoGxMaImageCreateCached(n, QO_GX_IMAGE_BMP, nullptr);
  }
  QoUtListDelete(names, e);
}

char* QoGxMaResolveBackgroundImage(const char* scenarioPath, char* name, QoTList* pixmapNames,
                                   QoErr& err) {
  err = 0;
  if (!name) return nullptr;
  // Copied before the text is freed. From here on the caller's pointer is gone on every path, so
  // it has to be replaced by the result, even when that is null.
  const std::string given = name;
  QoMMemFree(name, err);
  err = 0;
  const std::string found = FindPicture(scenarioPath, given, "Pixmaps");
  if (found.empty()) {
    PostWhy(given.c_str(), "the background image is not found: the map is drawn without it");
    return nullptr;
  }
  if (pixmapNames) QoGxMapsAddImageFile(found.c_str(), QO_GX_IMAGE_BMP, pixmapNames);
  // The record is keyed by the path that is returned below. QoGxMakeMapsDrawImages later finds it
  // by exactly this text.
  if (!QoGxMaImageCached(found.c_str()))
    QoGxMaImageCreateCached(found.c_str(), QO_GX_IMAGE_BMP, nullptr);
  return QoUtFileNewText(found.c_str());
}

QoTList* QoGxMaResolveImageInlays(const char* scenarioPath, QoTList* inlays, QoErr& err) {
  err = 0;
  QoTList* out = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
  if (!out || !inlays) return out;
  QoErr e = 0;
  for (int32_t i = 1; i <= inlays->count; ++i) {
    auto* in = static_cast<QoTGxImage*>(QoUtListGetNthEntry(i, inlays, e));
    if (!in || !in->fileName) continue;
    std::string name = in->fileName;
    std::string found = FindPicture(scenarioPath, name, "Images");
    // On file systems that respect case "city.bmp" may be stored as "city.BMP", so a failed lookup
    // is tried once more with the upper-case ending. Only an ending of exactly ".bmp" gets this
    // second try.
    if (found.empty() && name.size() >= 4 && name.compare(name.size() - 4, 4, ".bmp") == 0) {
      name.replace(name.size() - 4, 4, ".BMP");
      found = FindPicture(scenarioPath, name, "Images");
    }
    if (found.empty()) {
      PostWhy(in->fileName, "the image inlay is not found: it is left off the map");
      continue;
    }
    QoTGxImage* r = QoGxMaImageFind(found.c_str(), in);
    if (!r) continue;
    // the same picture twice on one map is drawn and counted once
    bool listed = false;
    for (int32_t k = 1; k <= out->count && !listed; ++k)
      listed = QoUtListGetNthEntry(k, out, e) == r;
    if (!listed) QoUtListAddEntry(r, out, e);
    // The inlay takes the found path, so its name agrees with the cache key. This also happens for
    // an inlay that was already listed; one for which no record could be made keeps its old name.
    if (std::strcmp(in->fileName, found.c_str()) != 0) {
      QoMMemFree(in->fileName, e);
      in->fileName = QoUtFileNewText(found.c_str());
    }
  }
  return out;
}

// ---- drawing
void QoGxMakeMapsDrawImageList(QoTList* images, int32_t segId, QoErr& err) {
  err = 0;
  if (!QoGxSegOpen(segId)) {
    err = QO_GX_ERR;
    return;
  }
  // A null list draws nothing, yet the segment is still opened and closed as a pair.
  if (images) QoGxAddImageList(images, err);
  QoGxSegClose(segId);
}

void QoGxMakeMapsDrawImages(const QoTGxMapAttributes* a, int32_t segId, QoErr& err) {
  err = 0;
  if (!a) {
    err = QO_GX_ERR;
    return;
  }
  // found (and cached) when the map's pictures were resolved; a name not found draws nothing
  QoTGxImage* bg = a->backgroundImage ? QoGxMaImageCached(a->backgroundImage) : nullptr;
  if (!bg) {
    QoGxMakeMapsDrawImageList(a->inlays, segId, err);
    return;
  }
  // the background last: the renderer draws the list from its end, under the inlays
  QoTList* list = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
  if (!list) return;
  QoErr e = 0;
  for (int32_t i = 1; a->inlays && i <= a->inlays->count; ++i) {
    void* r = QoUtListGetNthEntry(i, a->inlays, e);
    // A picture that is both inlay and background must appear once, and at the end: inlays [bg, A]
    // give the list [A, bg].
    if (r != bg) QoUtListAddEntry(r, list, e);
  }
  QoUtListAddEntry(bg, list, e);
  QoGxMakeMapsDrawImageList(list, segId, err);
  QoUtListDelete(list, e);
}

void QoGxAddLatLonBox(const char* name, double s, double w, double n, double e, int32_t label,
                      int32_t color, int32_t style, double width, int32_t placement,
                      const QoTGxProjection* proj, QoErr& err) {
  err = 0;
  // Written as negated comparisons so that NaN is refused too. East must be greater than west, so
  // a box from 170 to -170 is an error.
  if (!(n > s) || !(e > w)) {
    err = QO_GX_ERR;
    return;
  }
  QoGxSetLineColor(color);
  QoGxSetLineStyle(style);
  QoGxSetLineWidth(width);
  std::vector<double> lat, lon;
  // Adds the start of an edge and its inner points but not its end, which the next edge adds as
  // its own start. The whole world gets 4 + 8 + 4 + 8 points, and the closing point makes 25.
  auto edge = [&](double lat0, double lon0, double lat1, double lon1) {
    const double span = std::max(std::fabs(lat1 - lat0), std::fabs(lon1 - lon0));
    const int steps = std::max(1, int(std::ceil(span / 45.0)));
    for (int k = 0; k < steps; ++k) {
      lat.push_back(lat0 + (lat1 - lat0) * k / steps);
      lon.push_back(lon0 + (lon1 - lon0) * k / steps);
    }
  };
  edge(s, w, n, w);
  edge(n, w, n, e);
  edge(n, e, s, e);
  edge(s, e, s, w);
  lat.push_back(s), lon.push_back(w);
  QoGxAddLatLonPolyline(lat.data(), lon.data(), int32_t(lat.size()), 0, 0, proj);
  if (label && name) {
    const char* slash = std::strrchr(name, '/');
    const char* back = std::strrchr(name, '\\');
    // Cuts after whichever separator comes last: "a/b\c" gives "c", "a\b/c" also gives "c", and a
    // name without separators is used whole.
    const char* base = slash && (!back || slash > back) ? slash + 1 : back ? back + 1 : name;
    QoGxAddLatLonTextEx((s + n) / 2, (w + e) / 2, base, placement, proj);
  }
}

void QoGxDrawImageOutlines(int32_t segId, QoTList* images, int32_t color, int32_t style,
                           double width, int32_t label, int32_t placement,
                           const QoTGxProjection* proj, QoErr& err) {
  err = 0;
  QoGxSegClear(segId);
  if (!QoGxSegOpen(segId)) {
    err = QO_GX_ERR;
    return;
  }
  // Errors of single boxes go into this variable and are dropped, so one bad extent does not stop
  // the other outlines or fail the call.
  QoErr e = 0;
  for (int32_t i = 1; images && i <= images->count; ++i) {
    auto* r = static_cast<QoTGxImage*>(QoUtListGetNthEntry(i, images, e));
    if (r)
      QoGxAddLatLonBox(r->fileName, r->south, r->west, r->north, r->east, label, color, style,
                       width, placement, proj, e);
  }
  QoGxSegClose(segId);
}

// Must have run before image elements can draw from the cache.
void QoGxMaImageInstall() { QoGxSetPixelSource(CachedPixels); }

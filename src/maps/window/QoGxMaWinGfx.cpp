// A map window's graphics: made when the window opens, rebuilt for a new projection, zoom or
// resolution, and re-derived after a scenario load.
#include <cctype>
#include <cstring>
#include <string>

#include "astro/bodies/QoAsCentBody.h"
#include "core/QoDbFile.h"
#include "core/QoDbParser.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxMapWinOps.h"
#include "graphics/QoGxSeg.h"
#include "maps/QoGxMaAnnot.h"
#include "maps/QoGxMaArea.h"
#include "maps/QoGxMaAttr.h"
#include "maps/QoGxMaImage.h"
#include "maps/QoGxMaLines.h"
#include "maps/QoGxMaProj.h"
#include "maps/QoGxMaRender.h"
#include "maps/window/QoUiMapWin.h"

namespace {

constexpr const char* kFile = "QoGxMapWin";

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kFile, line, 0, e);
}

// The orthographic and perspective projections need a viewpoint and a globe update before drawing;
// the callers test for them here and skip both steps for the others.
bool Globe(const QoTGxProjection& p) {
  return p.code == QO_GX_PROJ_ORTHO || p.code == QO_GX_PROJ_PERSPECTIVE;
}
// A globe view in coordinate system 2. DrawOverlays leaves out the grid, terrain regions, outlines
// and annotations for it, and Rebuild turns the grid flag off.
bool TrueEci(const QoTGxProjection& p) { return Globe(p) && p.coordSys == 2; }

// "MapDir" of the owner's parents, the high-resolution folder with the flag; null on failure.
const char* MapDir(const char* ownerPath, int32_t high) {
  // Without an owner there is no object to ask, so the answer is null just as for a failed
  // message; callers tell the two apart by testing the path themselves.
  if (!ownerPath || !*ownerPath) return nullptr;
  QoErr e = 0;
  // The message takes the address of the flag, so the value is copied into a local that lives
  // through the call.
  int32_t flag = high;
  auto* dir = reinterpret_cast<const char*>(
      ExecFirst(ownerPath, QO_UP, "MapDir", reinterpret_cast<QoWord>(&flag), e));
  return e || !dir || !*dir ? nullptr : dir;
}

// The drawing directory for the resolution; resolutions 4 and 5 fall back to 3 when the
// high-resolution maps are missing.
const char* DrawDir(const char* ownerPath, QoTGxMapAttributes* a) {
  // The choice of 3 is written back into the attributes, not just used for the lookup, so the
  // layers drawn next match the folder. With resolution 5 and no high-resolution folder the map
  // continues at 3, and stays at 3 even when the ordinary folder is missing too.
  const bool high = a->resolution == 4 || a->resolution == 5;
  const char* dir = MapDir(ownerPath, high ? 1 : 0);
  if (!dir && high) {
    a->resolution = 3;
    dir = MapDir(ownerPath, 0);
  }
  return dir;
}

// Lets go of the references the map holds on its pictures.
void ReleaseImages(QoTGxMapGfx* g) {
  // A second call finds a null list and does nothing, so both a new resolve and the freeing of the
  // map may call this. The references go before the list, because the list is what says which
  // pictures are held.
  if (!g || !g->imageRefs) return;
  QoErr e = 0;
  QoGxMaImagesRelease(g->imageRefs);
  QoUtListDelete(g->imageRefs, e);
  g->imageRefs = nullptr;
}

// The inlay list of the attributes replaced by a list of cached records it does not own.
void ReplaceInlays(QoTGxMapAttributes* a, QoTList* resolved) {
  QoErr e = 0;
  if (a->inlays) {
    // Records that belong to the picture cache must outlive this list. Switching its free function
    // to the one that frees nothing makes the delete below drop the list alone; an owned list
    // keeps its own free function and takes its records with it.
    if (!a->ownsInlays) a->inlays->freeFn = QoUtListNoFree;
    QoUtListDelete(a->inlays, e);
  }
  a->inlays = resolved;
  // From here on the list borrows its records, which the next replacement and QoGxMapShowImage
  // read from this flag.
  a->ownsInlays = 0;
}

// Finds the background picture and the inlays the attributes name, and holds one reference
// on each picture the map now shows (the old ones let go first).
void ResolveImages(const char* ownerPath, QoTGxMapEntry* m) {
  QoTGxMapGfx* g = m->gfx;
  QoTGxMapAttributes* a = g->attr;
  QoErr e = 0;
  ReleaseImages(g);
  if (a->backgroundImage)
    a->backgroundImage =
        QoGxMaResolveBackgroundImage(ownerPath, a->backgroundImage, a->pixmapNames, e);
  // A null answer leaves the old inlay list and its ownership flag as they were.
  if (QoTList* resolved = QoGxMaResolveImageInlays(ownerPath, a->inlays, e))
    ReplaceInlays(a, resolved);
  // The reference list points at cached records, so it is made with the free function that frees
  // nothing; the counts are handled by the add and release calls.
  g->imageRefs = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  if (!g->imageRefs) return;
  if (a->backgroundImage)
    if (QoTGxImage* bg = QoGxMaImageCached(a->backgroundImage))
      QoUtListAddEntry(bg, g->imageRefs, e);
  QoGxMaImageListCopyInto(a->inlays, g->imageRefs, e);
  // List positions run from 1 to count. The references are taken after the list is complete, one
  // for each entry in it, so that ReleaseImages can later give them back from the same list.
  for (int32_t i = 1; i <= g->imageRefs->count; ++i)
    QoGxMaImageAddRef(static_cast<QoTGxImage*>(QoUtListGetNthEntry(i, g->imageRefs, e)));
}

void DrawImages(QoTGxMapEntry* m) {
  QoTGxMapGfx* g = m->gfx;
  QoErr e = 0;
  // The segment is emptied first, so a redraw replaces the pictures instead of adding a second
  // set.
  QoGxSegClear(g->imagesSeg);
  QoGxMakeMapsDrawImages(g->attr, g->imagesSeg, e);
}

void DrawAnnotations(QoTGxMapEntry* m) {
  QoTGxMapGfx* g = m->gfx;
  QoErr e = 0;
  // The annotation record is made on first need; when that fails the map is drawn without
  // annotations.
  if (!g->annot) g->annot = QoGxMaAnnotCreate(e);
  if (g->annot) QoGxMaAnnotDraw(g->annot, g->annotSeg, &g->attr->proj, e);
}

void DrawOverlays(QoTGxMapEntry* m) {
  QoTGxMapGfx* g = m->gfx;
  QoTGxMapAttributes* a = g->attr;
  QoErr e = 0;
  // The grid has its own test because it depends on a flag of its own; the return below covers the
  // rest of the overlays.
  if (a->showGrid && !TrueEci(a->proj))
    QoGxMapDrawGrid(g->gridSeg, a->latSpacing, a->lonSpacing, 0, 1.0, a->gridColor, a->zoom,
                    &a->proj, e);
  if (TrueEci(a->proj)) return;
  if (g->flags && g->flags->flag[QO_DSP_SHOWDTEDREGIONS]) {
    e = 0;
    QoGxMapDrawDtedRegions(a->proj.body, g->terrainSeg, &a->proj, e);
  }
  if (a->showImageExtents) {
    // A passing list of borrowed records: the inlays first, then the background when it is in the
    // cache. Deleting it at the end leaves the pictures alone.
    QoTList* list = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    if (list) {
      QoGxMaImageListCopyInto(a->inlays, list, e);
      if (QoTGxImage* bg = a->backgroundImage ? QoGxMaImageCached(a->backgroundImage) : nullptr)
        QoUtListAddEntry(bg, list, e);
      QoGxDrawImageOutlines(g->outlinesSeg, list, a->imageExtentColor, a->imageExtentStyle,
                            a->imageExtentWidth, a->showImageNames, a->imageNameFont, &a->proj, e);
      QoUtListDelete(list, e);
    }
  }
  DrawAnnotations(m);
}

// Layers, grid, terrain regions and the rest from the map directory.
void DrawAll(const char* ownerPath, QoTGxMapEntry* m, QoErr& err) {
  // Sets err when an owner is given but has no map directory, and otherwise leaves it untouched,
  // so the caller clears it first. Pictures and overlays are drawn in either case; only the map
  // lines are missing.
  QoTGxMapAttributes* a = m->gfx->attr;
  DrawImages(m);
  // Must come before the layers are drawn, since it may lower the resolution in the attributes
  // that the layer drawing receives.
  const char* dir = DrawDir(ownerPath, a);
  if (dir) {
    QoErr e = 0;
    QoGxMakeMapsDrawLayers(dir, a, m->gfx->linesSeg, e);
  } else if (ownerPath && *ownerPath) {
    err = QO_GX_ERR;
    Post(err, __LINE__);
    QoUtErrorPost(err, "No map directory: the map lines are not drawn", 0);
  }
  DrawOverlays(m);
}

// The tool buttons are refreshed first, then a hide message goes out for each bar whose flag is
// off. Bars that are on get no message. The handlers in QoUiMapWin.cpp take the map entry as the
// argument, which is why it is passed as a word.
void Bars(const char* ownerPath, QoTGxMapEntry* m) {
  if (!ownerPath || !*ownerPath) return;
  QoErr e = 0;
  const auto arg = reinterpret_cast<QoWord>(m);
  ExecFirst(ownerPath, QO_UPLOCAL, "Update2DMapTB", arg, e);
  const int32_t* f = m->gfx->flags->flag;
  if (!f[QO_DSP_SHOWSCROLLBARS]) ExecFirst(ownerPath, QO_LOCAL, "Hide2DMapScrollBars", arg, e);
  if (!f[QO_DSP_SHOWTOOLBAR]) ExecFirst(ownerPath, QO_LOCAL, "Hide2DMapToolBar", arg, e);
  if (!f[QO_DSP_SHOWSTATUSBAR]) ExecFirst(ownerPath, QO_LOCAL, "Hide2DMapStatusBar", arg, e);
}

// Redraws the map from its present attributes without looking up layers or pictures again; Refresh
// does that and then ends here. An incomplete entry is reported as an error.
void Rebuild(const char* ownerPath, QoTGxMapEntry* m, QoErr& err) {
  err = 0;
  if (!m || !m->gfx || !m->gfx->attr) {
    err = QO_GX_ERR;
    Post(err, __LINE__);
    return;
  }
  // The segment and world window calls below name no window, so the map's own must be made current
  // first.
  QoGxSetCurrentWindow(m->window);
  QoTGxMapAttributes* a = m->gfx->attr;
  const double* z = a->zoom;
  // The zoom is {south, west, north, east} while the world window wants west, south, east, north:
  // {-90, -180, 90, 180} becomes (-180, -90, 180, 90). An empty or reversed box is skipped and the
  // former world window stays.
  if (z[2] > z[0] && z[3] > z[1]) QoGxSetWorldWindow(z[1], z[0], z[3], z[2]);
  // The resolution is chosen after the world window is set and before DrawAll, which picks the
  // folder by it.
  if (a->swapResolution) QoGxMapPickResolution(m);
  if (Globe(a->proj)) {
    QoGxProjSetViewpoint(&a->proj);
    // The globe is turned to the time it already holds, or to 0 when there is no globe record yet.
    QoGxProjUpdateGlobeView(&a->proj, a->proj.globe ? a->proj.globe->time : 0.0, 1,
                            m->gfx->rootSeg);
  }
  QoTGxMapGfx* g = m->gfx;
  QoGxSegClear(g->gridSeg);
  // The flag is changed in the attributes themselves, so the grid stays off after a later change
  // to another projection until something sets it again.
  if (TrueEci(a->proj)) a->showGrid = 0;
  // DrawOverlays may skip terrain and outlines, so they are cleared here whatever the flags say;
  // otherwise the old ones would stay on the map after being switched off.
  for (int32_t id : {g->terrainSeg, g->outlinesSeg, g->spareSeg}) QoGxSegClear(id);
  DrawAll(ownerPath, m, err);
  QoGxWinSetForceRedraw(m->window, 1);
  if (ownerPath && *ownerPath) {
    QoErr e = 0;
    // Sent after the drawing so that the text shows the resolution really used, including a fall
    // back to 3. Its error is kept apart from err.
    ExecFirst(ownerPath, QO_UPLOCAL, "SetZoomLodInfoMsg", reinterpret_cast<QoWord>(m), e);
  }
}

// Builds the layers and resolves the pictures again before the redraw. Unlike Rebuild, it passes
// over a missing map or graphics record without an error.
void Refresh(const char* ownerPath, QoTGxMapEntry* m, QoErr& err) {
  err = 0;
  if (!m || !m->gfx) return;
  QoGxSetCurrentWindow(m->window);
  QoTGxMapAttributes* a = m->gfx->attr;
  if (Globe(a->proj)) {
    QoErr e = 0;
    double t = 0.0;
    if (ownerPath && *ownerPath) {
      auto* anim =
          reinterpret_cast<const double*>(ExecFirst(ownerPath, QO_UPLOCAL, "UiAnimTime", 0, e));
      // The reply points at numbers of which the first is the time; a failed message or no reply
      // leaves 0.
      if (!e && anim) t = anim[0];
    }
    QoGxProjSetViewpoint(&a->proj);
    QoGxProjUpdateGlobeView(&a->proj, t, 1, m->gfx->rootSeg);
  }
  Bars(ownerPath, m);
  const double* z = a->zoom;
  if (z[2] > z[0] && z[3] > z[1]) QoGxSetWorldWindow(z[1], z[0], z[3], z[2]);
  const char* dir = MapDir(ownerPath, 0);
  const char* hi = MapDir(ownerPath, 1);
  // A map without an owner path goes on to the redraw; only an owner that fails to name a folder
  // stops here.
  if (!dir && ownerPath && *ownerPath) {
    // the map keeps its old layers and nothing is redrawn
    err = QO_GX_ERR;
    return;
  }
  if (dir) {
    QoErr e = 0;
    QoGxMaLayersBuild(a, dir, hi, e);
  }
  // Rebuild draws the pictures from the attributes, so the names must have been resolved to cached
  // records before it runs.
  ResolveImages(ownerPath, m);
  Rebuild(ownerPath, m, err);
}

// A picture's name as the scenario keeps it: relative to the body's picture folder when the
// file lies below it (the database or home folder), else the full path.
std::string StoredName(const char* ownerPath, const char* full, const char* folder) {
  // A null name gives an empty text, and a map without an owner keeps the full path, since there
  // is no object to look up the folders from.
  if (!ownerPath || !*ownerPath || !full) return full ? full : "";
  const std::string sub = QoGxMaImageSubDir(folder);
  const char* rel = QoDbFileRelName(ownerPath, 1, 1, sub.c_str(), nullptr, full);
  return rel ? rel : full;
}

// The map's attributes (picture names relative where they can be), layers and annotations.
void SaveBlocks(FILE* f, QoTGxMapEntry* m) {
  // Writes three blocks in a fixed order: attributes, layers, annotations. The attributes must go
  // through the copy made below, or the file would hold the full path of the background.
  QoErr e = 0;
  if (!m || !m->gfx || !m->gfx->attr) return;
  QoTGxMapAttributes* a = m->gfx->attr;
  char* owner = m->owner ? QoUtGetInstPath(m->owner, e) : nullptr;
  for (int32_t i = 1; a->inlays && i <= a->inlays->count; ++i) {
    auto* img = static_cast<QoTGxImage*>(QoUtListGetNthEntry(i, a->inlays, e));
    if (!img || !img->fileName) continue;
    const std::string stored = StoredName(owner, img->fileName, "Images");
    // The name from an earlier save is freed before the new one takes its place, so repeated saves
    // do not pile up texts.
    QoMMemFree(img->storedName, e);
    img->storedName = QoUtFileNewText(stored.c_str());
  }
  // A shallow copy: its lists and texts are still those of the map, so it serves for writing and
  // must not be freed.
  QoTGxMapAttributes shown = *a;  // the same record, with the background's stored name
  const std::string bg =
      a->backgroundImage ? StoredName(owner, a->backgroundImage, "Pixmaps") : std::string();
  // Points into the local text above, which has to live until the attributes are written.
  shown.backgroundImage = a->backgroundImage ? const_cast<char*>(bg.c_str()) : nullptr;
  QoGxMapAttrSave(f, &shown, e);
  QoGxMapsSave(f, a->layers, e);
  if (!m->gfx->annot) m->gfx->annot = QoGxMaAnnotCreate(e);
  if (m->gfx->annot) QoGxMaAnnotSave(f, m->gfx->annot, QoGxMapSaveDir(), e);
  // The path was made for this call and is released here; the pictures' stored names are separate
  // copies and stay.
  QoMMemFree(owner, e);
}

// What the maps keep of a map beside its graphics record.
void FreeMapParts(QoTGxMapEntry* m) {
  // Runs as the hook for a map that is being freed. Both pointers end up null, so running it twice
  // on one record does no harm.
  if (!m || !m->gfx) return;
  ReleaseImages(m->gfx);
  QoErr e = 0;
  if (m->gfx->annot) QoGxMaAnnotFree(m->gfx->annot, e);
  m->gfx->annot = nullptr;
}

}  // namespace

// Hands back the entry it was given, even a null or incomplete one; err tells whether the set-up
// could run.
QoTGxMapEntry* QoGxMapInitGfx(const char* ownerPath, QoTGxMapEntry* m, QoErr& err) {
  err = 0;
  if (!m || !m->gfx || !m->gfx->attr) {
    err = QO_GX_ERR;
    Post(err, __LINE__);
    return m;
  }
  QoTGxMapAttributes* a = m->gfx->attr;
  QoGxSetCurrentWindow(m->window);
  // the layers the folders hold, with the defaults' choice applied
  const char* dir = MapDir(ownerPath, 0);
  const char* hi = MapDir(ownerPath, 1);
  // Without a high-resolution folder a default of 4 or 5 is lowered to 3 before the layers are
  // built from it.
  if (!hi && a->resolution > 3) a->resolution = 3;
  if (dir) {
    QoErr e = 0;
    QoGxMaLayersBuild(a, dir, hi, e);
  }
  QoErr e = 0;
  if (!m->gfx->annot) m->gfx->annot = QoGxMaAnnotCreate(e);
  ResolveImages(ownerPath, m);
  e = 0;
  if (!a->proj.body) a->proj.body = QoAsCbGetDefault(e);
  e = 0;
  // The radius is taken from the body at every opening, whatever the attributes held, and before
  // the globe is set up.
  if (a->proj.body) a->proj.eqRadius = QoAsCbGetRefDistance(a->proj.body, e);
  const double* z = a->zoom;
  if (z[2] > z[0] && z[3] > z[1]) QoGxSetWorldWindow(z[1], z[0], z[3], z[2]);
  Bars(ownerPath, m);
  if (Globe(a->proj)) {
    QoGxProjSetViewpoint(&a->proj);
    // A new globe starts at time 0; Refresh later asks the owner for the animation time.
    QoGxProjUpdateGlobeView(&a->proj, 0.0, 1, m->gfx->rootSeg);
  }
  // A drawing error stays in this local on purpose of flow: QoWnMapWinOpen frees the map when err
  // is set, so passing it on would make a map without a map directory impossible to open.
  QoErr de = 0;
  DrawAll(ownerPath, m, de);
  return m;
}

void QoUiMapWinInstall() {
  QoGxMapSetTimeTextSetter(QoUiMapWinSetTimeText);
  // The first function reads one named block into the map and the second writes them all. A name
  // that matches none of the three reads nothing and returns 0; an incomplete map is an error.
  QoGxMapSetBlockIo(
      [](FILE* f, const char* name, QoTGxMapEntry* m) -> QoErr {
        QoErr e = 0;
        if (!m || !m->gfx || !m->gfx->attr) return QO_GX_ERR;
        const std::string b = name;
        if (b == "MAPATTRIBUTES") {
          QoGxMapAttrLoad(f, m->gfx->attr, e);
        } else if (b == "MAPS") {
          QoGxMapsLoad(f, &m->gfx->attr->layers, e);
        } else if (b == "MAPANNOTATIONS") {
          if (!m->gfx->annot) m->gfx->annot = QoGxMaAnnotCreate(e);
          if (m->gfx->annot) QoGxMaAnnotLoad(f, m->gfx->annot, e);
        }
        return e;
      },
      SaveBlocks);
  QoGxMapSetGfxHooks(FreeMapParts, QoGxMaImageCacheDelete);
  QoGxMaImageInstall();
  QoGxMapSetRebuilder(Rebuild, Refresh);
  QoGxMapSetWindowAdder(QoUiMapWinAdd);
  QoGxMapSetFrameFree(QoUiMapWndFree);
}

// The full file names are compared byte for byte, so a different spelling of the same path counts
// as another picture.
int32_t QoGxMapImageShown(const QoTGxMapEntry* m, const char* path) {
  if (!m || !m->gfx || !m->gfx->attr || !path) return 0;
  const QoTList* l = m->gfx->attr->inlays;
  QoErr e = 0;
  for (int32_t i = 1; l && i <= l->count; ++i) {
    auto* r = static_cast<const QoTGxImage*>(QoUtListGetNthEntry(i, l, e));
    if (r && r->fileName && std::strcmp(r->fileName, path) == 0) return 1;
  }
  return 0;
}

namespace {
// The cheap redraw for a change of pictures: only the picture segment is rebuilt, while lines,
// grid and annotations stay as drawn.
void RedrawImages(QoTGxMapEntry* m) {
  QoGxSetCurrentWindow(m->window);
  QoGxWinSetForceRedraw(m->window, 1);
  DrawImages(m);
  QoGxMapRedraw(m);
}
}  // namespace

QoErr QoGxMapShowImage(const char* ownerPath, QoTGxMapEntry* m, const char* path, const double* b) {
  if (!m || !m->gfx || !m->gfx->attr || !path) return QO_GX_ERR;
  QoTGxMapAttributes* a = m->gfx->attr;
  QoErr e = 0;
  // the inlays the map holds are cached records before one more is added to them
  if (a->ownsInlays) ResolveImages(ownerPath, m);
  // A picture already on the map is a success and takes no second reference, so one hide is enough
  // to undo any number of shows.
  if (QoGxMapImageShown(m, path)) return 0;
  if (!QoGxMaImageCached(path)) {
    if (b)
      QoGxMaImageAddCached(path, QO_GX_IMAGE_BMP, b[0], b[1], b[2], b[3], nullptr);
    else
      QoGxMaImageCreateCached(path, QO_GX_IMAGE_BMP, nullptr);
  }
  if (!a->imageNames) a->imageNames = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
  if (a->imageNames) QoGxMapsAddImageFile(path, QO_GX_IMAGE_BMP, a->imageNames);
  // The results of the cache calls above are not looked at; whether the picture is usable is
  // decided by finding its record here.
  QoTGxImage* r = QoGxMaImageFind(path, nullptr);
  if (!r) {
    QoUtErrorPost(QO_GX_ERR, __FILE__, __LINE__, path,
                  "the picture is no readable file: it is not shown");
    return QO_GX_ERR;
  }
  if (!a->inlays) a->inlays = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  if (!m->gfx->imageRefs)
    m->gfx->imageRefs = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  if (!a->inlays || !m->gfx->imageRefs) return 13;
  // The record goes into both lists and gains one reference. QoGxMapHideImage takes back the same
  // three things, so the two must be changed together.
  QoUtListAddEntry(r, a->inlays, e);
  QoUtListAddEntry(r, m->gfx->imageRefs, e);
  QoGxMaImageAddRef(r);
  RedrawImages(m);
  return 0;
}

QoErr QoGxMapHideImage(QoTGxMapEntry* m, const char* path) {
  if (!m || !m->gfx || !m->gfx->attr || !path) return QO_GX_ERR;
  QoTGxMapAttributes* a = m->gfx->attr;
  QoTGxImage* r = QoGxMaImageCached(path);
  QoErr e = 0;
  // Positions start at 1, which leaves 0 free to mean not found. A path with no cached record
  // skips the search and ends in the same message.
  int32_t at = 0;
  for (int32_t i = 1; r && a->inlays && i <= a->inlays->count && !at; ++i)
    if (QoUtListGetNthEntry(i, a->inlays, e) == r) at = i;
  if (!at) {
    QoUtErrorPost(QO_GX_ERR, __FILE__, __LINE__, path, "the picture is not shown on this map");
    return QO_GX_ERR;
  }
  QoUtListRemoveNthEntry(at, a->inlays, e);
  // Gives back one reference and stops at once: the removal shifts the entries behind it, and the
  // record is not touched after its release.
  for (int32_t i = 1; m->gfx->imageRefs && i <= m->gfx->imageRefs->count; ++i)
    if (QoUtListGetNthEntry(i, m->gfx->imageRefs, e) == r) {
      QoUtListRemoveNthEntry(i, m->gfx->imageRefs, e);
      QoGxMaImageRelease(r);
      break;
    }
  RedrawImages(m);
  return 0;
}

void QoGxMapHoldCachedImages(const char* ownerPath, QoTGxMapEntry* m) {
  // Does work only while the map still owns its inlay records, as after loading; once they are
  // replaced by cached ones the flag is 0 and a further call changes nothing.
  if (m && m->gfx && m->gfx->attr && m->gfx->attr->ownsInlays) ResolveImages(ownerPath, m);
}

void QoGxMapRedrawImages(QoTGxMapEntry* m) {
  if (m && m->gfx && m->gfx->attr && m->window) RedrawImages(m);
}

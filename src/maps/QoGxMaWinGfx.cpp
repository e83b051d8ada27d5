// A map window's graphics: made when the window opens, rebuilt for a new projection, zoom or
// resolution, and re-derived after a scenario load.
#include <cctype>
#include <string>

#include "core/QoDbParser.h"

#include "astro/bodies/QoAsCentBody.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxMapWinOps.h"
#include "graphics/QoGxSeg.h"
#include "maps/QoGxMaArea.h"
#include "maps/QoGxMaAttr.h"
#include "maps/QoGxMaLines.h"
#include "maps/QoGxMaProj.h"
#include "maps/QoGxMaRender.h"
#include "maps/QoUiMapWin.h"

namespace {

constexpr const char* kFile = "QoGxMapWin";

// The posting call gets an error variable of its own, so it can't overwrite the code the caller is
// about to return.
void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kFile, line, 0, e);
}

bool Globe(const QoTGxProjection& p) { return p.code == QO_GX_PROJ_ORTHO || p.code == QO_GX_PROJ_PERSPECTIVE; }
// In this state the grid, the terrain regions and the other overlays are left out.
bool TrueEci(const QoTGxProjection& p) { return Globe(p) && p.coordSys == 2; }

// "MapDir" of the owner's parents, the high-resolution folder with the flag; null on failure.
const char* MapDir(const char* ownerPath, int32_t high) {
  if (!ownerPath || !*ownerPath) return nullptr;
  QoErr e = 0;
  int32_t flag = high;
  // The flag is passed by address, so it must live until the command returns. The reply is a word
  // read as a pointer to text, and an empty text counts as no directory.
  auto* dir = reinterpret_cast<const char*>(ExecFirst(ownerPath, QO_UP, "MapDir", reinterpret_cast<QoWord>(&flag), e));
  return e || !dir || !*dir ? nullptr : dir;
}

// The drawing directory for the resolution; resolutions 4 and 5 fall back to 3 when the
// high-resolution maps are missing.
const char* DrawDir(const char* ownerPath, QoTGxMapAttributes* a) {
  const bool high = a->resolution == 4 || a->resolution == 5;
  const char* dir = MapDir(ownerPath, high ? 1 : 0);
  if (!dir && high) {
    // The lower resolution is written back to the attributes, so the fallback lasts: a map at 5
    // without the high-resolution folder is at 3 from then on.
    a->resolution = 3;
    dir = MapDir(ownerPath, 0);
  }
  return dir;
}

void DrawOverlays(QoTGxMapEntry* m) {
  QoTGxMapGfx* g = m->gfx;
  QoTGxMapAttributes* a = g->attr;
  QoErr e = 0;
  // The error stays local, so a grid that fails doesn't keep the terrain regions from being drawn.
  if (a->showGrid && !TrueEci(a->proj))
    QoGxMapDrawGrid(g->gridSeg, a->latSpacing, a->lonSpacing, 0, 1.0, a->gridColor, a->zoom, &a->proj, e);
  if (TrueEci(a->proj)) return;
  if (g->flags && g->flags->flag[QO_DSP_SHOWDTEDREGIONS]) {
    e = 0;
    QoGxMapDrawDtedRegions(a->proj.body, g->terrainSeg, &a->proj, e);
  }
}

// Layers, grid, terrain regions and the rest from the map directory.
void DrawAll(const char* ownerPath, QoTGxMapEntry* m, QoErr& err) {
  QoTGxMapAttributes* a = m->gfx->attr;
  const char* dir = DrawDir(ownerPath, a);
  // A missing directory is an error only when there is an owner to ask. Without an owner path the
  // lines are skipped silently, and the overlays are drawn in either case.
  if (dir) {
    QoErr e = 0;
    QoGxMakeMapsDrawLayers(dir, a, m->gfx->linesSeg, e);
  } else if (ownerPath && *ownerPath) {
    err = QO_GX_ERR;
    Post(err, __LINE__);
    QO_POST_MORE(err, "No map directory: the map lines are not drawn");
  }
  DrawOverlays(m);
}

void Bars(const char* ownerPath, QoTGxMapEntry* m) {
  if (!ownerPath || !*ownerPath) return;
  QoErr e = 0;
  const auto arg = reinterpret_cast<QoWord>(m);
  // The toolbar update comes first and the hide commands follow, each sent only for a bar whose
  // flag is off.
  ExecFirst(ownerPath, QO_UPLOCAL, "Update2DMapTB", arg, e);
  const int32_t* f = m->gfx->flags->flag;
  if (!f[QO_DSP_SHOWSCROLLBARS]) ExecFirst(ownerPath, QO_LOCAL, "Hide2DMapScrollBars", arg, e);
  if (!f[QO_DSP_SHOWTOOLBAR]) ExecFirst(ownerPath, QO_LOCAL, "Hide2DMapToolBar", arg, e);
  if (!f[QO_DSP_SHOWSTATUSBAR]) ExecFirst(ownerPath, QO_LOCAL, "Hide2DMapStatusBar", arg, e);
}

void Rebuild(const char* ownerPath, QoTGxMapEntry* m, QoErr& err) {
  err = 0;
  if (!m || !m->gfx || !m->gfx->attr) {
    err = QO_GX_ERR;
    Post(err, __LINE__);
    return;
  }
  // The calls below that set the world window and draw take no window argument, so the current
  // window has to be set first.
  QoGxSetCurrentWindow(m->window);
  QoTGxMapAttributes* a = m->gfx->attr;
  const double* z = a->zoom;
  // Zoom is stored latitude first, the world window takes x first: {-90, -180, 90, 180} becomes
  // (-180, -90, 180, 90). An empty or inverted zoom is skipped and the window keeps its previous
  // extent.
  if (z[2] > z[0] && z[3] > z[1]) QoGxSetWorldWindow(z[1], z[0], z[3], z[2]);
  // Must come before DrawAll, which chooses the map directory by the resolution.
  if (a->swapResolution) QoGxMapPickResolution(m);
  if (Globe(a->proj)) {
    QoGxProjSetViewpoint(&a->proj);
    // The globe keeps the time it was last shown at; without a globe record the time is 0.
    QoGxProjUpdateGlobeView(&a->proj, a->proj.globe ? a->proj.globe->time : 0.0, 1, m->gfx->rootSeg);
  }
  QoTGxMapGfx* g = m->gfx;
  // Cleared even when the grid is switched off, so that an old grid disappears.
  QoGxSegClear(g->gridSeg);
  // This changes the stored setting: leaving this frame does not bring the grid back by itself.
  if (TrueEci(a->proj)) a->showGrid = 0;
  for (int32_t id : {g->terrainSeg, g->outlinesSeg, g->spareSeg}) QoGxSegClear(id);
  DrawAll(ownerPath, m, err);
  QoGxWinSetForceRedraw(m->window, 1);
  if (ownerPath && *ownerPath) {
    QoErr e = 0;
    ExecFirst(ownerPath, QO_UPLOCAL, "SetZoomLodInfoMsg", reinterpret_cast<QoWord>(m), e);
  }
}

void Refresh(const char* ownerPath, QoTGxMapEntry* m, QoErr& err) {
  err = 0;
  if (!m || !m->gfx) return;
  QoGxSetCurrentWindow(m->window);
  QoTGxMapAttributes* a = m->gfx->attr;
  if (Globe(a->proj)) {
    QoErr e = 0;
    double t = 0.0;
    // The globe is turned to the owner's animation time; without an owner, or when the command
    // fails, the time stays 0.
    if (ownerPath && *ownerPath) {
      auto* anim = reinterpret_cast<const double*>(ExecFirst(ownerPath, QO_UPLOCAL, "UiAnimTime", 0, e));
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
  // This check stands before the layers are built, so that a failed lookup can't empty them.
  if (!dir && ownerPath && *ownerPath) {
    // the map keeps its old layers and nothing is redrawn
    err = QO_GX_ERR;
    return;
  }
  if (dir) {
    QoErr e = 0;
    QoGxMaLayersBuild(a, dir, hi, e);
  }
  // Comes last because it draws the layers just built, and it clears the old segments first.
  Rebuild(ownerPath, m, err);
}

}  // namespace

// Prepares a new window in order: layers, body and radius, world window, bars, globe view, and
// then the drawing. The entry is returned on failure too, so callers must look at err.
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
  // Resolutions above 3 need the high-resolution folder. Lowering the value here lets the layer
  // build below already see the right one.
  if (!hi && a->resolution > 3) a->resolution = 3;
  if (dir) {
    QoErr e = 0;
    QoGxMaLayersBuild(a, dir, hi, e);
  }
  QoErr e = 0;
  if (!a->proj.body) a->proj.body = QoAsCbGetDefault(e);
  e = 0;
  // The radius must match the body, so it is fetched after the default body has been filled in and
  // before the globe view is set up.
  if (a->proj.body) a->proj.eqRadius = QoAsCbGetRefDistance(a->proj.body, e);
  const double* z = a->zoom;
  if (z[2] > z[0] && z[3] > z[1]) QoGxSetWorldWindow(z[1], z[0], z[3], z[2]);
  Bars(ownerPath, m);
  if (Globe(a->proj)) {
    QoGxProjSetViewpoint(&a->proj);
    QoGxProjUpdateGlobeView(&a->proj, 0.0, 1, m->gfx->rootSeg);
  }
  // A drawing error goes into its own variable: DrawAll has already posted it, and the window
  // still opens, without its map lines.
  QoErr de = 0;
  DrawAll(ownerPath, m, de);
  return m;
}

void QoUiMapWinInstall() {
  QoGxMapSetBlockIo(
      [](FILE* f, const char* name, QoTGxMapEntry* m) -> QoErr {
        QoErr e = 0;
        if (!m || !m->gfx || !m->gfx->attr) return QO_GX_ERR;
        const std::string b = name;
        // A block name that matches none of the cases reads nothing and returns 0.
        if (b == "MAPATTRIBUTES") {
          QoGxMapAttrLoad(f, m->gfx->attr, e);
        } else if (b == "MAPS") {
          QoGxMapsLoad(f, &m->gfx->attr->layers, e);
        } else if (b == "MAPANNOTATIONS") {
          // annotations are not kept yet: the section is passed over whole, and said so
          std::string w, prev;
          // Words are compared in upper case, and the section ends at END followed by a word that
          // begins with MAPANNOTATIONS. Without such an end the loop consumes the rest of the
          // file.
          while (QoDbReadWord(f, w)) {
            std::string u = w;
            for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (prev == "END" && u.rfind("MAPANNOTATIONS", 0) == 0) break;
            prev = u;
          }
          Post(QO_GX_ERR, __LINE__);
          QO_POST_MORE(QO_GX_ERR, "Map annotations are not read yet: the MapAnnotations section was passed over");
          // Returns success although an error was posted, so the passed-over section does not
          // count as a failed load.
          e = 0;
        }
        return e;
      },
      [](FILE* f, QoTGxMapEntry* m) {
        QoErr e = 0;
        if (!m || !m->gfx || !m->gfx->attr) return;
        // Attributes and layers are written one after the other; annotations are not written.
        QoGxMapAttrSave(f, m->gfx->attr, e);
        QoGxMapsSave(f, m->gfx->attr->layers, e);
      });
  // Registers both paths: Rebuild redraws with the layers the window has, while Refresh first
  // reads the layers from their folders again and then calls Rebuild.
  QoGxMapSetRebuilder(Rebuild, Refresh);
  QoGxMapSetWindowAdder(QoUiMapWinAdd);
  QoGxMapSetFrameFree(QoUiMapWndFree);
}

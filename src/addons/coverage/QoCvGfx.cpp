// Coverage graphics: the segments of a coverage definition, its grid points, regions and
// labels on the maps, the progress of a computation, the picked point or region, and the
// texts that describe them.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "addons/coverage/QoCov.h"
#include "addons/coverage/fom/QoFom.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxSeg.h"
#include "objects/scenario/QoScen.h"
#include "units/QoUtUnits.h"

namespace {

// Draws a coverage definition's grid, its computation progress and the picked item into map
// segments, and words the text shown for a pick. The handlers in kMethods receive the definition
// as a word. InitGfx makes the graphics record and its tree of segments, the drawing handlers then
// clear and refill segments of that tree, and RemoveGfx frees the record, after which InitGfx has
// to run again. Points and regions of the grid reach the map through QoCvDrawPoint and
// QoCvDrawRegion, which take colour, style, projection and body from a QoTCvDrawCtx. Grid,
// progress and picks are drawn only while the definition's body is the default body.
constexpr char kSource[] = "QoCvGfx";
constexpr double kRadToDeg = 57.29577951308232;

struct Label {
  std::string text;
  double lat, lon;
};

// The word handed to a handler is the definition's address, so a zero word becomes the null that
// the handlers test for.
QoTCvDefinition* Def(QoWord data) { return reinterpret_cast<QoTCvDefinition*>(data); }

// The caller's line comes in as an argument because __LINE__ written here would name this
// function. The code is also returned, so a handler can write "return err = Posted(__LINE__), 0":
// the assignment binds first and the 0 after the comma is the handler's answer.
QoErr Posted(int line) {
  QoErr e = 0;
  QoUtErrorPost(QO_CV_ERR_ARG, kSource, line, 0, e);
  return QO_CV_ERR_ARG;
}

// Bodies are compared by address. A definition without a body counts as not on the default body,
// so nothing is drawn for it.
bool OnDefaultBody(const QoTCvDefinition* d) {
  QoErr e = 0;
  return d->body && d->body == QoAsCbGetDefault(e);
}

// The projection is read from the map at the time of the call, so a context must be made anew for
// each drawing. A definition without a graphics record gets unfilled cells.
QoTCvDrawCtx Context(const QoTCvDefinition* d, int32_t color, void* labels) {
  return {d->gfx ? d->gfx->fillCells : 0, color,  d->markerStyle, 200,
          QoGxMapGetProjectionKind(),     labels, d->body};
}

void DrawPointCb(double, void* item, void* data, QoErr& err) {
  QoCvDrawPoint(static_cast<QoTCvPoint*>(item), static_cast<QoTCvDrawCtx*>(data), err);
}
void DrawRegionCb(double, void* item, void* data, QoErr& err) {
  QoCvDrawRegion(static_cast<QoTCvRegion*>(item), static_cast<QoTCvDrawCtx*>(data), err);
}
// A region without a name is labelled by its number. The text is copied into the Label's string,
// so neither buf nor the region has to outlive the call.
void LabelCb(double, void* item, void* data, QoErr& err) {
  err = 0;
  auto* r = static_cast<QoTCvRegion*>(item);
  auto* ctx = static_cast<QoTCvDrawCtx*>(data);
  auto* labels = static_cast<std::vector<Label>*>(ctx->labels);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d", r->id);
  labels->push_back({r->name ? r->name : buf, r->centreLat, r->centreLon});
}

// Needs d->gfx to exist. Everything hangs below rootSeg, which is why showing or hiding that one
// segment is enough for ShowGfx and HideGfx.
void MakeSegments(const char* path, QoTCvDefinition* d) {
  QoTCvGfx* g = d->gfx;
  QoErr e = 0;
  // The object above answers with the segment to hang under. The ParentSeg handler below answers
  // -1 on failure, hence the test for a positive number before the root is attached.
  const auto parentSeg = static_cast<int32_t>(ExecFirst(path, QO_UP, "ParentSeg", 0, e));
  g->rootSeg = QoGxSegNewId();
  g->childSeg = QoGxSegNewId();
  g->animSeg = QoGxSegNewId();
  g->staticSeg = QoGxSegNewId();
  g->progressSeg = QoGxSegNewId();
  g->selectSeg = QoGxSegNewId();
  QoGxSetSegSharedMode(1);
  if (!e && parentSeg > 0) QoGxSegAddChild(parentSeg, g->rootSeg);
  QoGxSegAddChild(g->rootSeg, g->childSeg);
  // Dynamic mode is on just for animSeg and progressSeg, the two that are refilled while an
  // animation or a computation runs. It has to be off again before staticSeg and selectSeg are
  // added.
  QoGxSetSegDynamicMode(1);
  QoGxSegAddChild(g->rootSeg, g->animSeg);
  QoGxSegAddChild(g->rootSeg, g->progressSeg);
  QoGxSetSegDynamicMode(0);
  QoGxSegAddChild(g->rootSeg, g->staticSeg);
  QoGxSegAddChild(g->rootSeg, g->selectSeg);
  QoGxSetSegSharedMode(0);
}

QoWord InitGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  if (!d) return err = QO_CV_ERR_ARG, 0;
  // The flags are set for a newly made record alone. A record that exists already keeps what was
  // chosen for it.
  if (!d->gfx) {
    QoCvEnsureGfx(d, err);
    if (!d->gfx) return 0;
    d->gfx->showAnimation = 0;
    d->gfx->show = d->gfx->showPoints || d->gfx->showRegions ? 1 : 0;
  }
  // A root of 0 means that the segments are not made yet, so a second InitGfx does not build a
  // second tree.
  if (!d->gfx->rootSeg) MakeSegments(path, d);
  QoErr e = 0;
  // The objects below come last, because one that asks upward for ParentSeg needs childSeg to
  // exist by then.
  Exec(path, QO_DOWN, "InitGfx", 0, nullptr, e);
  return data;
}

}  // namespace

// Walks the regions twice, first for the outlines and then to gather the labels, so that all text
// is added after all lines. The err returned is that of the outline walk; trouble while gathering
// labels stays in e.
void QoCvDrawRegionsAndLabels(QoTCvDefinition* d, QoTList* regions, QoErr& err) {
  err = 0;
  if (!d || !regions) return void(err = QO_CV_ERR_ARG);
  std::vector<Label> labels;
  QoTCvDrawCtx ctx = Context(d, d->color, &labels);
  QoCvWalkRegions(HUGE_VAL, regions, d->grid.builtLevel, DrawRegionCb, &ctx, err);
  labels.clear();
  QoErr e = 0;
  QoCvWalkRegions(HUGE_VAL, regions, d->grid.builtLevel, LabelCb, &ctx, e);
  if (labels.empty()) return;
  QoGxSetTextColor(d->color);
  for (const Label& l : labels) {
    // Label and marker positions are passed in radians as the grid holds them, while the line and
    // polygon arrays below are converted to degrees.
    QoTGxLatLon ll{l.lat, l.lon, 0, 0};
    QoGxAddMapLabel(d->body, &ll, nullptr, 0, 0, l.text.c_str(), 0);
  }
}

namespace {

QoWord DrawGfx(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  if (!d || !d->gfx) return err = QO_CV_ERR_ARG, 0;
  QoTCvGfx* g = d->gfx;
  QoGxSetSegSharedMode(1);
  // The old drawing goes even when nothing new follows, so a definition that is hidden or has lost
  // its grid leaves no stale points behind.
  QoGxSegClear(g->staticSeg);
  QoGxSegClear(g->animSeg);
  QoGxSegClear(g->progressSeg);
  QoErr e = 0;
  if (g->show && OnDefaultBody(d) && d->grid.regions) {
    // the grid's points and regions as they stand when the segment is filled: now, or where
    // nothing paints until a picture is made, then
    const std::string at = path;
    // The fill may run after this handler has returned. It therefore owns a copy of the path, but
    // it holds d as a plain pointer, so the definition has to outlive a waiting fill.
    QoGxSegFill(g->staticSeg, [d, at, arg]() {
      QoTCvGfx* g = d->gfx;
      // Graphics and grid are looked up again here, since either may have been removed between the
      // request and the fill.
      if (!g || !d->grid.regions) return;
      QoTCvDrawCtx ctx = Context(d, d->color, nullptr);
      QoErr fe = 0;
      QoGxSetSegSharedMode(1);
      QoGxSegOpen(g->staticSeg);
      // a grid class may draw its regions itself; it answers how the points are drawn
      bool ownRegions = false;
      if (d->grid.gridClass && d->grid.gridClass->name) {
        // The hook's name is the class name followed by DrawGfx, so a class named Global is asked
        // for GlobalDrawGfx.
        const std::string hook = std::string(d->grid.gridClass->name) + "DrawGfx";
        if (QoUtHasHandler(at.c_str(), QO_LOCAL, hook.c_str(), fe)) {
          ExecFirst(at.c_str(), QO_LOCAL, hook.c_str(), arg, fe);
          // Set once the hook exists, whatever it reports. It suppresses the outlines and labels
          // below; the points are still drawn here.
          ownRegions = true;
        }
      }
      QoGxSetMarkerColor(d->color);
      if (g->showPoints)
        QoCvWalkPoints(HUGE_VAL, d->grid.regions, d->grid.builtLevel, DrawPointCb, &ctx, fe);
      if (!ownRegions) {
        QoGxSetLineColor(d->color);
        QoGxSetLineStyle(0);
        QoGxSetLineWidth(1.0);
        if (g->showRegions) QoCvDrawRegionsAndLabels(d, d->grid.regions, fe);
      }
      QoGxSegClose(g->staticSeg);
    });
  }
  QoGxSetSegSharedMode(0);
  e = 0;
  // Runs also when this object itself draws nothing, so the objects below decide for themselves.
  Exec(path, QO_DOWN, "DrawGfx", 0, nullptr, e);
  return data;
}

QoWord ShowGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  if (!d || !d->gfx) return err = Posted(__LINE__), 0;
  // The flag must be set before DrawGfx is called, because DrawGfx fills the static segment only
  // when it finds show set.
  d->gfx->show = 1;
  QoGxSegSetVisible(d->gfx->rootSeg, 1);
  return DrawGfx(path, data, 0, err);
}

// Empties the segments but keeps the record, the flags and the selected point or region. The
// animation segment is left as it is.
QoWord ClearGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  if (!d || !d->gfx) return err = QO_CV_ERR_ARG, 0;
  QoGxSetSegSharedMode(1);
  QoGxSegClear(d->gfx->staticSeg);
  QoGxSegClear(d->gfx->progressSeg);
  QoGxSegClear(d->gfx->selectSeg);
  QoGxSetSegSharedMode(0);
  return data;
}

// With the animation shown, the points every figure of merit finds satisfied at the cycle's
// time are drawn in the satisfaction colour; otherwise the figures of merit animate themselves.
QoWord AnimCycle(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  auto* cycle = reinterpret_cast<const QoTAnimCycleData*>(arg);
  if (!d || !cycle) return err = Posted(__LINE__), 0;
  if (!d->gfx || !OnDefaultBody(d)) return 0;
  QoErr e = 0;
  if (!d->gfx->showAnimation) {
    // The objects below get a copy, so whatever they write into it does not reach the caller's
    // record.
    QoTAnimCycleData copy = *cycle;
    Exec(path, QO_DOWN, "AnimCycle", reinterpret_cast<QoWord>(&copy), nullptr, e);
    return 0;
  }
  const int32_t level = d->grid.builtLevel;
  // The null data reaches QoCvMarkPointStatus as bits of 0, which resets the status of the active
  // points. Without this, marks of the previous cycle would stay, since later marks are combined
  // with those already there.
  if (d->grid.regions)
    QoCvWalkPoints(cycle->time, d->grid.regions, level, QoCvMarkPointStatus, nullptr, e);
  QoTFmSatisfyRequest req{d->grid.regions, level, 1, cycle->time, 0, 0};
  e = 0;
  if (d->grid.regions)
    Exec(path, QO_DOWN, "EvaluateSatisfaction", reinterpret_cast<QoWord>(&req), nullptr, e);
  QoGxSetSegSharedMode(1);
  // Cleared before the result is looked at, so points of the last cycle vanish when no figure of
  // merit answers with any bits.
  QoGxSegClear(d->gfx->animSeg);
  QoGxSegOpen(d->gfx->animSeg);
  if (req.resultBits != 0) {
    QoGxSetMarkerColor(d->satisfactionColor);
    // Built by hand instead of by Context, because the cycle brings its own projection kind.
    QoTCvDrawCtx ctx{d->gfx->fillCells,
                     d->satisfactionColor,
                     d->markerStyle,
                     200,
                     cycle->projKind,
                     nullptr,
                     d->body};
    // A point is drawn when its status equals resultBits exactly. If the figures of merit came
    // back with 3, a point marked 1 is left out and one marked 3 is drawn.
    QoTCvIfStatus sel{req.resultBits, DrawPointCb, &ctx};
    e = 0;
    QoCvWalkPoints(cycle->time, d->grid.regions, level, QoCvIfPointStatus, &sel, e);
  }
  QoGxSegClose(d->gfx->animSeg);
  QoGxSetSegSharedMode(0);
  return 0;
}

// Hiding an object without graphics is no error: it answers 0 and leaves err at 0. The cleared
// flag keeps a later DrawGfx from filling the grid again.
QoWord HideGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  if (!d || !d->gfx) return 0;
  d->gfx->show = 0;
  QoGxSegSetVisible(d->gfx->rootSeg, 0);
  QoErr e = 0;
  ExecFirst(path, QO_LOCAL, "ClearGfx", 0, e);
  e = 0;
  ExecFirst(path, QO_DOWN, "ClearGfx", 0, e);
  return data;
}

// Changes the flag alone. Neither the root's visibility nor the drawn content follows until
// ShowGfx, HideGfx or DrawGfx runs.
QoWord SetShowFlag(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  if (!d || !d->gfx) return err = Posted(__LINE__), 0;
  d->gfx->show = arg ? 1 : 0;
  return data;
}

QoWord RemoveGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  if (!d || !d->gfx) return err = QO_CV_ERR_ARG, 0;
  QoCvGfxFree(d->gfx);
  // The other handlers take a null gfx as "no graphics", so the pointer must not outlive the
  // record.
  d->gfx = nullptr;
  return data;
}

QoWord ParentSeg(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  // Failure is -1 because 0 and below are what MakeSegments refuses as a parent.
  if (!d || !d->gfx) return err = Posted(__LINE__), -1;
  return d->gfx->childSeg;
}

QoWord Color(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return Def(data) ? Def(data)->color : 0;
}

QoWord ProgressGraphics(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  auto* rec = reinterpret_cast<const QoTCvProgressRecord*>(arg);
  if (!d || !d->gfx || !rec) return err = Posted(__LINE__), 0;
  // With progress hidden, or on another body, the drawing is skipped but the update request at the
  // end is still sent.
  if (d->gfx->showProgress && OnDefaultBody(d)) {
    const int32_t seg = d->gfx->progressSeg;
    const QoTCvDrawCtx ctx = Context(d, d->progressColor, nullptr);
    const int32_t color = d->progressColor;
    // Captures plain values, so the same opening steps serve the immediate drawing and a fill that
    // runs later.
    auto open = [seg, color]() {
      QoGxSetSegSharedMode(1);
      QoGxSegOpen(seg);
      QoGxSetLineWidth(2.0);
      QoGxSetMarkerColor(color);
      QoGxSetLineColor(color);
    };
    QoErr e = 0;
    if (rec->points && QoGxSegFillsWait()) {
      // where nothing paints until a picture is made, the points' places wait for it (the
      // places alone: the grid may be made again before)
      std::vector<std::array<double, 4>> places;
      // The active points are counted first, so that the vector is allocated once at its final
      // size.
      int32_t active = 0;
      for (int32_t i = 0; i < rec->points->count; ++i)
        active +=
            (static_cast<const QoTCvPoint*>(rec->points->entries[i])->flags & QO_CV_ACTIVE) ? 1 : 0;
      places.reserve(static_cast<size_t>(active));
      for (int32_t i = 0; i < rec->points->count; ++i) {
        auto* p = static_cast<const QoTCvPoint*>(rec->points->entries[i]);
        if (p->flags & QO_CV_ACTIVE)
          places.push_back({p->latitude, p->longitude, p->halfHeight, p->halfWidth});
      }
      QoGxSegFill(seg, [open, ctx, places = std::move(places), seg]() {
        open();
        QoErr fe = 0;
        // QoCvDrawPoint wants a point, so one record on the stack is refilled for each saved
        // place. It must carry the active flag, or QoCvDrawPoint would return without drawing.
        QoTCvPoint at{};
        at.flags = QO_CV_ACTIVE;
        for (const auto& p : places) {
          at.latitude = p[0], at.longitude = p[1], at.halfHeight = p[2], at.halfWidth = p[3];
          QoCvDrawPoint(&at, &ctx, fe);
        }
        QoGxSegClose(seg);
        QoGxSetSegSharedMode(0);
      });
    } else {
      open();
      // Points take precedence: a record that has both points and a region shows the points.
      if (rec->points) {
        for (int32_t i = 0; i < rec->points->count; ++i) {
          auto* p = static_cast<const QoTCvPoint*>(rec->points->entries[i]);
          if (p->flags & QO_CV_ACTIVE) QoCvDrawPoint(p, &ctx, e);
        }
      } else if (rec->region) {
        QoCvDrawRegion(rec->region, &ctx, e);
      }
      QoGxSegClose(seg);
      QoGxSetSegSharedMode(0);
    }
  }
  QoErr e = 0;
  ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, e);
  return data;
}

QoWord PointSelectGfx(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  auto* p = reinterpret_cast<QoTCvPoint*>(arg);
  if (!d || !d->gfx || !p) return 0;
  QoGxSetSegSharedMode(1);
  // The new pick replaces the old one, whether that was a point or a region, because both share
  // selectSeg.
  QoGxSegClear(d->gfx->selectSeg);
  if (OnDefaultBody(d)) {
    QoGxSegOpen(d->gfx->selectSeg);
    QoGxSetMarkerColor(d->color);
    QoGxSetHighlight(1);
    QoTGxLatLon ll{p->latitude, p->longitude, 0, 0};
    QoGxAddMapMarker(d->body, &ll, nullptr, 0, 0, d->markerStyle);
    QoGxSetHighlight(0);
    QoGxSegClose(d->gfx->selectSeg);
  }
  QoGxSetSegSharedMode(0);
  // The pick is remembered even if the body kept it from being drawn. At most one of the two
  // pointers is set; both point into the grid, and QoCvFreeGrid resets them.
  d->selectedPoint = p;
  d->selectedRegion = nullptr;
  return data;
}

QoWord RegionSelectGfx(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  auto* r = reinterpret_cast<QoTCvRegion*>(arg);
  if (!d || !d->gfx || !r) return 0;
  QoGxSetSegSharedMode(1);
  QoGxSegClear(d->gfx->selectSeg);
  if (OnDefaultBody(d)) {
    QoGxSegOpen(d->gfx->selectSeg);
    QoGxSetLineColor(d->color);
    QoGxSetLineStyle(0);
    // Three times the width DrawGfx uses for the grid's outlines, so the picked region stands out
    // from the same line drawn below it.
    QoGxSetLineWidth(3.0);
    QoTCvDrawCtx ctx = Context(d, d->color, nullptr);
    QoErr e = 0;
    QoCvDrawRegion(r, &ctx, e);
    QoGxSegClose(d->gfx->selectSeg);
  }
  QoGxSetSegSharedMode(0);
  d->selectedRegion = r;
  d->selectedPoint = nullptr;
  return data;
}

QoWord ClearSelectGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  if (!d || !d->gfx) return err = Posted(__LINE__), 0;
  QoGxSetSegSharedMode(1);
  QoGxSegClear(d->gfx->selectSeg);
  QoGxSetSegSharedMode(0);
  d->selectedRegion = nullptr;
  d->selectedPoint = nullptr;
  return data;
}

// The area in the unit of the object's current area dimension, with its abbreviation.
std::string Area(const char* path, double area) {
  QoErr e = 0;
  auto* set = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "CurrUnits", 0, e));
  double v = area;
  std::string abbrev = "m^2";
  if (set && !e) {
    QoTList* internal = QoUtUnitsCreateInternalSet(e);
    double out = area;
    QoErr ce = 0;
    QoUtUnitsConvertDerived(12, internal, &area, set, &out, ce);
    // A failed or non-finite conversion leaves the value as it came in.
    if (!ce && std::isfinite(out)) v = out;
    char* a = QoUtUnitsGetSetAbbrev(12, set, ce);
    if (a && *a) abbrev = a;
    QoErr fe = 0;
    // The abbreviation and the internal set were obtained here and are released here. The object's
    // own unit set is left alone.
    QoMMemFree(a, fe);
    QoUtListDelete(internal, fe);
  }
  char buf[128];
  // An area of 1234567 with no unit set found reads "1.23456700e+06 m^2".
  std::snprintf(buf, sizeof buf, "%.8le %s", v, abbrev.c_str());
  return buf;
}

// Length of time covered by at least one interval, with overlaps counted once. Intervals must be
// sorted by start: 0-10, 5-12 and 20-25 add 10, 2 and 5 for a total of 17, whereas 5-12 followed
// by 0-10 would add 7 and nothing. A null list gives 0.
double UnionLength(const QoTList* l) {
  double covered = 0, running = -HUGE_VAL;
  for (int32_t i = 0; l && i < l->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(l->entries[i]);
    const double from = std::max(iv->start, running);
    if (iv->stop > from) covered += iv->stop - from;
    running = std::max(running, iv->stop);
  }
  return covered;
}

QoWord PointSelectMessage(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  auto* p = reinterpret_cast<QoTCvPoint*>(arg);
  if (!d || !p) return 0;
  char buf[256];
  std::string text;
  std::snprintf(buf, sizeof buf, "Point Location (Lat/Lon): %.4lf / %.4lf\n",
                p->latitude * kRadToDeg, p->longitude * kRadToDeg);
  text += buf;
  text += "Point Area: " + Area(path, p->area) + "\n";
  if (!QoCvPointAccesses(p) || QoCvPointAccesses(p)->count == 0) {
    text += "Point is not covered\n";
  } else {
    const double span = d->interval ? d->interval->stop - d->interval->start : 0.0;
    // The union is used so that two assets in view together do not count twice. A missing or
    // zero-length interval gives 0 instead of a division by zero.
    const double pct = span > 0 ? UnionLength(QoCvPointAccesses(p)) / span * 100.0 : 0.0;
    QoErr e = 0;
    const int32_t most = QoCvMaxCount(QoCvPointAccesses(p), HUGE_VAL, nullptr, e);
    std::snprintf(buf, sizeof buf, "Point is Covered %.2lf %% of the time by up to %d assets\n",
                  pct, most);
    text += buf;
  }
  text += "\n";
  return reinterpret_cast<QoWord>(QoDbNewText(text, err));
}

QoWord RegionSelectMessage(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTCvDefinition* d = Def(data);
  auto* r = reinterpret_cast<QoTCvRegion*>(arg);
  if (!d || !r) return 0;
  char buf[256];
  std::string text;
  if (r->name)
    std::snprintf(buf, sizeof buf, "Region ID: %s\n", r->name);
  else
    std::snprintf(buf, sizeof buf, "Region ID: %d\n", r->id);
  text += buf;
  text += "Region Area: " + Area(path, r->area) + "\n";
  QoErr e = 0;
  // Has to run before r->pointAccesses is read, as the text below is based on that list and not on
  // the region's own accesses.
  QoCvRegionPointAccesses(HUGE_VAL, r, d, e);
  if (!r->pointAccesses || r->pointAccesses->count == 0) {
    text += "Region is not covered\n";
  } else if (r->area > 0) {
    // the point-derived accesses stand in for the region's own while the points are walked
    QoTList* own = r->accesses;
    // The walk below returns at once when r->accesses is null or empty, so the region needs a
    // filled list there for its points to be visited.
    r->accesses = r->pointAccesses;
    double covered = 0;
    // Mode 0 takes each active point with at least one access, at whatever time, so t has no
    // effect here.
    QoCvWalkRegionPointsAt(0, 0, r, d->grid.levelCount, QoCvSumPointArea, &covered, e);
    // Must be put back before returning. Otherwise both members would name one list, and
    // QoCvFreeRegion would delete it twice.
    r->accesses = own;
    std::snprintf(buf, sizeof buf, "Percentage of Region Covered: %.2lf\n",
                  covered * 100.0 / r->area);
    text += buf;
  }
  text += "\n";
  return reinterpret_cast<QoWord>(QoDbNewText(text, err));
}

// The strings are the names used in Exec and ExecFirst calls, so renaming one breaks its callers
// silently. UpdateProjGfx is DrawGfx itself, since a full redraw picks up the new projection.
constexpr QoTMethod kMethods[] = {
    {"ClearSelectGfx", ClearSelectGfx, 0},
    {"PointSelectMessage", PointSelectMessage, 0},
    {"PointSelectGfx", PointSelectGfx, 0},
    {"RegionSelectMessage", RegionSelectMessage, 0},
    {"RegionSelectGfx", RegionSelectGfx, 0},
    {"InitGfx", InitGfx, 0},
    {"ClearGfx", ClearGfx, 0},
    {"Color", Color, 0},
    {"AnimCycle", AnimCycle, 0},
    {"DrawGfx", DrawGfx, 0},
    {"ParentSeg", ParentSeg, 0},
    {"SetShowFlag", SetShowFlag, 0},
    {"UpdateProjGfx", DrawGfx, 0},
    {"RemoveGfx", RemoveGfx, 0},
    {"ShowGfx", ShowGfx, 0},
    {"HideGfx", HideGfx, 0},
    {"ProgressGraphics", ProgressGraphics, 0},
};

}  // namespace

// Draws a cell or a marker. For projection kinds 1 and 2 the place is also given as body-fixed
// Cartesian coordinates, computed at height 0.
void QoCvDrawPoint(const QoTCvPoint* p, const QoTCvDrawCtx* ctx, QoErr& err) {
  err = 0;
  if (!p || !ctx || !(p->flags & QO_CV_ACTIVE)) return;
  const bool globe = ctx->projectionKind == 1 || ctx->projectionKind == 2;
  if (ctx->fillCells) {
    QoGxSetFillStyle(7);
    const double h = p->halfHeight, w = p->halfWidth;
    // Five corners with the last repeating the first, so the polygon is closed.
    const double la[5] = {p->latitude - h, p->latitude - h, p->latitude + h, p->latitude + h,
                          p->latitude - h};
    const double lo[5] = {p->longitude - w, p->longitude + w, p->longitude + w, p->longitude - w,
                          p->longitude - w};
    // These come from the heap because the polygon call takes them over. After that call they must
    // not be freed or used here; the else branch frees them when no polygon is made.
    auto* lat = static_cast<double*>(QoMMemAlloc(5, sizeof(double), err));
    auto* lon = static_cast<double*>(QoMMemAlloc(5, sizeof(double), err));
    auto* fixed = globe ? static_cast<double*>(QoMMemAlloc(15, sizeof(double), err)) : nullptr;
    if (lat && lon) {
      for (int k = 0; k < 5; ++k) {
        lat[k] = la[k] * kRadToDeg;
        lon[k] = lo[k] * kRadToDeg;
        if (fixed) {
          const double lla[3] = {la[k], lo[k], 0};
          QoErr e = 0;
          QoAsCb1PtLLAToCart(ctx->body, lla, nullptr, fixed + 3 * k, nullptr, e);
        }
      }
      QoTGxLatLon ll{p->latitude, p->longitude, 0, 0};
      QoGxAddMapPolygonElem(lat, lon, fixed, 5, 0, &ll, nullptr, 0);  // takes the arrays
    } else {
      QoErr e = 0;
      QoMMemFree(lat, e);
      QoMMemFree(lon, e);
      QoMMemFree(fixed, e);
    }
    // The fill style is shared drawing state and is put back so that later elements are not
    // filled.
    QoGxSetFillStyle(0);
    return;
  }
  QoTGxLatLon ll{p->latitude, p->longitude, 0, 0};
  double pos[3] = {0, 0, 0};
  if (globe) {
    const double lla[3] = {p->latitude, p->longitude, 0};
    QoErr e = 0;
    QoAsCb1PtLLAToCart(ctx->body, lla, nullptr, pos, nullptr, e);
  }
  QoGxAddMapMarker(ctx->body, &ll, globe ? pos : nullptr, 0, globe ? 1 : 0, ctx->markerStyle);
}

// Outlines a region as one closed line. A custom region keeps its corners as they are; the edges
// of other regions are subdivided so that they follow the grid on a curved projection.
void QoCvDrawRegion(const QoTCvRegion* r, const QoTCvDrawCtx* ctx, QoErr& err) {
  err = 0;
  if (!r || !ctx || r->cornerCount < 1) return;
  const int32_t n = r->cornerCount;
  const bool custom = (r->flags & QO_CV_CUSTOM) != 0;
  std::vector<double> lat, lon;
  for (int32_t i = 0; i < n; ++i) {
    const double a0 = r->corners[2 * i], o0 = r->corners[2 * i + 1];
    lat.push_back(a0 * kRadToDeg);
    lon.push_back(o0 * kRadToDeg);
    if (custom) continue;
    const int32_t j = (i + 1) % n;
    const double a1 = r->corners[2 * j], o1 = r->corners[2 * j + 1];
    // Eight points between two corners cut the edge into nine equal parts: from 0 to 18 degrees
    // they fall at 2, 4 and so on to 16. A region of four corners thus becomes 4 x 9 + 1 = 37
    // vertices.
    for (int k = 1; k <= 8; ++k) {
      lat.push_back((a0 + (a1 - a0) * k / 9.0) * kRadToDeg);
      lon.push_back((o0 + (o1 - o0) * k / 9.0) * kRadToDeg);
    }
  }
  // a custom region's ring is closed already
  if (!(custom && n > 1 && lat.back() == lat.front() && lon.back() == lon.front())) {
    lat.push_back(lat.front());
    lon.push_back(lon.front());
  }
  std::vector<double> fixed;
  if (ctx->projectionKind == 1 || ctx->projectionKind == 2) {
    for (size_t k = 0; k < lat.size(); ++k) {
      // The arrays are in degrees by now, whereas the conversion to Cartesian takes radians.
      const double lla[3] = {lat[k] / kRadToDeg, lon[k] / kRadToDeg, 0};
      double pos[3];
      QoErr e = 0;
      QoAsCb1PtLLAToCart(ctx->body, lla, nullptr, pos, nullptr, e);
      fixed.insert(fixed.end(), pos, pos + 3);
    }
  }
  QoGxAddMapLineElem(lat.data(), lon.data(), fixed.empty() ? nullptr : fixed.data(),
                     static_cast<int32_t>(lat.size()), 1);
}

void QoCvGfxFree(QoTCvGfx* g) {
  if (!g) return;
  // A root of 0 means MakeSegments never ran for this record, so there is just the memory to free.
  if (g->rootSeg) {
    QoGxSetSegSharedMode(1);
    QoGxSegDelete(g->rootSeg);
    QoGxSetSegSharedMode(0);
  }
  QoErr e = 0;
  QoMMemFree(g, e);
}

const QoTMethod* QoCvGfxMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}

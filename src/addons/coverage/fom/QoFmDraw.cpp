// Drawing of a figure of merit's layers: the requests of the types' display hooks, the point
// filters, satisfied points, and points coloured by the band of contour levels that holds
// their value.
#include <cmath>
#include <cstring>
#include <string>

#include "addons/coverage/fom/QoFmGfx.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxSeg.h"
#include "objects/scenario/QoScen.h"

namespace {

constexpr char kSource[] = "QoFmGfxOps";

QoTFmDefinition* Fm(QoWord data) { return reinterpret_cast<QoTFmDefinition*>(data); }

bool HasAccess(const QoTCvPoint* p) { return p->accesses && p->accesses->count > 0; }
bool InAny(const QoTCvPoint* p, double t) {
  for (int32_t i = 0; p->accesses && i < p->accesses->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(p->accesses->entries[i]);
    if (iv->start > t) break;
    if (t <= iv->stop) return true;
  }
  return false;
}

std::string TypeName(const QoTFmDefinition* fm) { return fm->type && fm->type->name ? fm->type->name : ""; }

// The request of the static layer (animation false) or of the animation layer at t.
QoTFmDrawRequest* NewRequest(const char* path, QoTFmDefinition* fm, double t, bool animation, QoErr& err) {
  err = 0;
  if (!fm->type || !fm->gfx) return nullptr;
  QoTFmGfx* g = fm->gfx;
  auto* r = QoMMemNew<QoTFmDrawRequest>(err);
  if (!r) return nullptr;
  QoErr e = 0;
  QoTAsCentBody* body = fm->parent ? fm->parent->body : QoAsCbGetDefault(e);
  r->ctx = {animation ? g->animFill : g->staticFill, animation ? g->animColor : g->staticColor,
            animation ? g->animMarker : g->staticMarker, 200, QoGxMapGetProjectionKind(), nullptr, body};
  r->satisfactionType = fm->applySatisfaction ? fm->satisfactionType : 0;
  r->threshold = fm->threshold;
  if (!animation) {
    r->displayMode = 3;
  } else {
    r->displayMode = g->showAnimContours && g->animContours && g->animContours->count > 0 ? 0 : g->accumulation;
  }
  const bool timeDep = animation && (r->displayMode == 0 || r->displayMode == 1 || r->displayMode == 4);
  r->valueFn = timeDep ? fm->type->timeFn : fm->type->staticFn;
  double time = t;
  const std::string hook = TypeName(fm) + (timeDep ? "TimeDepData" : "StaticData");
  if (QoUtHasHandler(path, QO_LOCAL, hook.c_str(), e))
    r->typeData = reinterpret_cast<void*>(ExecFirst(path, QO_LOCAL, hook.c_str(), reinterpret_cast<QoWord>(&time), e));
  r->filter = QoFmAccessFilter;
  return r;
}

void FilterPoint(double t, void* item, void* data, QoErr& err) {
  auto* p = static_cast<QoTCvPoint*>(item);
  auto* pair = static_cast<std::pair<QoTFmDrawRequest*, uint32_t>*>(data);
  QoTFmDrawRequest* r = pair->first;
  const uint32_t bit = pair->second;
  QoTFmPointTest test{r->displayMode, r->filter, r->typeData, bit};
  const int32_t mode = r->displayMode;
  if (mode == 0 || mode == 1 || mode == 4) p->status &= ~bit;
  const bool passes = r->filter(t, p, &test, err) != 0;
  if (mode >= 0 && mode <= 3) {
    if (passes) {
      p->status |= bit;
      QoCvDrawPoint(p, &r->ctx, err);
    }
  } else if (mode >= 4 && mode <= 6) {
    if (!passes) p->status |= bit;
    else QoCvDrawPoint(p, &r->ctx, err);
  }
}

struct SatisfyData {
  QoTFmSatisfyTest test;
  QoTFmDrawRequest* req;
};
void SatisfyAndDraw(double t, void* item, void* data, QoErr& err) {
  auto* s = static_cast<SatisfyData*>(data);
  QoFmSatisfyPoint(
      t, static_cast<QoTCvPoint*>(item), &s->test,
      [](double, void* pt, void* d, QoErr& e) { QoCvDrawPoint(static_cast<QoTCvPoint*>(pt), static_cast<QoTCvDrawCtx*>(d), e); },
      &s->req->ctx, err);
}

struct ContourData {
  QoTFmDrawRequest* req;
  const QoTList* levels;
};
void ContourPoint(double t, void* item, void* data, QoErr& err) {
  auto* c = static_cast<ContourData*>(data);
  auto* p = static_cast<QoTCvPoint*>(item);
  QoErr e = 0;
  const double v = c->req->valueFn(t, p, c->req->typeData, e);
  if (e) return;
  const int32_t band = QoFmContourBand(c->levels, v);
  if (band < 0) return;
  auto* lv = static_cast<const QoTFmContourLevel*>(c->levels->entries[band]);
  QoGxSetMarkerColor(lv->color);
  QoGxSetFillColor(lv->color);
  QoTCvDrawCtx ctx = c->req->ctx;
  ctx.fillCells = lv->fill;
  ctx.color = lv->color;
  ctx.markerStyle = lv->drawMarker;
  QoCvDrawPoint(p, &ctx, err);
}

void DrawLayer(const char* path, QoTFmDefinition* fm, double t, bool animation, QoErr& err) {
  QoTFmGfx* g = fm->gfx;
  QoTFmDrawRequest* r = NewRequest(path, fm, t, animation, err);
  if (!r) return;
  const bool contours = animation ? g->showAnimContours : g->showStaticContours;
  const QoTList* levels = animation ? g->animContours : g->staticContours;
  if (!animation && (!fm->applySatisfaction || contours) && r->displayMode != 0 && r->displayMode != 3 &&
      r->displayMode != 6)
    r->displayMode = 0;
  if (fm->applySatisfaction && !contours) r->satisfactionType = fm->satisfactionType;
  else if (!fm->applySatisfaction) r->satisfactionType = 0;
  QoFmDraw(r, t, fm->statusBit, (!fm->applySatisfaction || contours) ? levels : nullptr, contours ? 1 : 0,
           fm->parent ? &fm->parent->grid : nullptr, err);
  QoErr e = 0;
  QoMMemFree(r, e);
}

QoWord DrawGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFmDefinition* fm = Fm(data);
  if (!fm || !fm->gfx) return err = QO_CV_ERR_ARG, 0;
  QoTFmGfx* g = fm->gfx;
  QoGxSetSegSharedMode(1);
  QoGxSegClear(g->staticSeg);
  QoGxSegClear(g->animSeg);
  QoErr e = 0;
  if (g->showStatic && fm->type) {
    QoGxSegOpen(g->staticSeg);
    QoGxSetMarkerColor(g->staticColor);
    QoGxSetLineColor(g->staticColor);
    QoGxSetLineStyle(0);
    QoGxSetLineWidth(1.0);
    DrawLayer(path, fm, HUGE_VAL, false, e);
    QoGxSegClose(g->staticSeg);
  }
  QoGxSetSegSharedMode(0);
  e = 0;
  Exec(path, QO_DOWN, "DrawGfx", 0, nullptr, e);
  return 0;
}

QoWord AnimCycle(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFmDefinition* fm = Fm(data);
  auto* cycle = reinterpret_cast<const QoTAnimCycleData*>(arg);
  if (!cycle) {
    QoErr e = 0;
    QoUtErrorPost(QO_CV_ERR_ARG, kSource, __LINE__, 0, e);
    return err = QO_CV_ERR_ARG, 0;
  }
  if (!fm || !fm->gfx || !fm->type || !fm->type->name || !fm->gfx->showAnim) return 0;
  QoTFmGfx* g = fm->gfx;
  QoGxSetSegSharedMode(1);
  QoGxSegClear(g->animSeg);
  QoGxSetSegDynamicMode(1);
  QoGxSegOpen(g->animSeg);
  QoGxSetMarkerColor(g->animColor);
  QoGxSetLineColor(g->animColor);
  QoGxSetLineStyle(0);
  QoGxSetLineWidth(1.0);
  QoErr e = 0;
  DrawLayer(path, fm, cycle->time, true, e);
  QoGxSegClose(g->animSeg);
  QoGxSetSegDynamicMode(0);
  QoGxSetSegSharedMode(0);
  e = 0;
  Exec(path, QO_DOWN, "AnimCycle", arg, nullptr, e);
  return 0;
}

constexpr QoTMethod kMethods[] = {
    {"DrawGfx", DrawGfx, 0},
    {"UpdateProjGfx", DrawGfx, 0},
    {"AnimCycle", AnimCycle, 0},
};

}  // namespace

int32_t QoFmAccessFilter(double t, const QoTCvPoint* p, const QoTFmPointTest* test, QoErr& err) {
  err = 0;
  if (!p || !test) return 0;
  switch (test->displayMode) {
    case 0:
    case 3: return HasAccess(p);
    case 1: return InAny(p, t);
    case 2: return HasAccess(p) && static_cast<const QoTUtInterval*>(p->accesses->entries[0])->start <= t;
    case 4: return !InAny(p, t);
    case 5: return !p->accesses || !HasAccess(p) || static_cast<const QoTUtInterval*>(p->accesses->entries[0])->start > t;
    case 6: return !HasAccess(p);
    default: return p->accesses != nullptr;
  }
}

void QoFmDraw(QoTFmDrawRequest* r, double t, uint32_t bit, const QoTList* levels, int32_t showContours,
              const QoTCvGrid* grid, QoErr& err) {
  err = 0;
  if (!r || !grid || !grid->regions) return;
  const int32_t deepest = grid->computedLevel >= 0 ? grid->computedLevel : grid->builtLevel;
  if (showContours && levels && levels->count > 0 && r->valueFn) {
    ContourData c{r, levels};
    QoCvWalkPoints(t, grid->regions, deepest, ContourPoint, &c, err);
    return;
  }
  if (r->satisfactionType == 0) {
    if (!r->filter) return;
    std::pair<QoTFmDrawRequest*, uint32_t> pair{r, bit};
    QoCvWalkPoints(t, grid->regions, deepest, FilterPoint, &pair, err);
    return;
  }
  SatisfyData s{{r->satisfactionType, r->threshold, r->valueFn, r->typeData, r->displayMode, bit}, r};
  QoCvWalkPoints(t, grid->regions, deepest, SatisfyAndDraw, &s, err);
}

const QoTMethod* QoFmDrawMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}


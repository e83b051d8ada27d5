// Drawing of a figure of merit's layers: the requests of the types' display hooks, the point
// filters, satisfied points, and points coloured by the band of contour levels that holds
// their value.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "addons/coverage/fom/QoFmDop.h"
#include "addons/coverage/fom/QoFmGfx.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxSeg.h"
#include "objects/scenario/QoScen.h"
#include "platform/PxWorkers.h"

namespace {

constexpr char kSource[] = "QoFmGfxOps";

// An unchecked cast of the hook's data word. A zero word gives null, so the callers test the
// result before using it.
QoTFmDefinition* Fm(QoWord data) { return reinterpret_cast<QoTFmDefinition*>(data); }

// A point with no list and a point with an empty list both count as having no access.
bool HasAccess(const QoTCvPoint* p) {
  const QoTList* accesses = QoCvPointAccesses(p);
  return accesses && accesses->count > 0;
}
// The early break relies on the intervals being ordered by start. Both ends count as inside: with
// accesses [10, 20] and [30, 40], t = 20 is in access, and t = 25 stops at the second interval,
// whose start is already later.
bool InAny(const QoTCvPoint* p, double t) {
  const QoTList* pa = QoCvPointAccesses(p);
  for (int32_t i = 0; pa && i < pa->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(pa->entries[i]);
    if (iv->start > t) break;
    if (t <= iv->stop) return true;
  }
  return false;
}

// An empty name stands for both a missing type and a type without a name; HookRequest turns it
// into the no-handler error.
std::string TypeName(const QoTFmDefinition* fm) {
  return fm->type && fm->type->name ? fm->type->name : "";
}

// The request of the static layer (animation false) or of the animation layer at t.
QoTFmDrawRequest* NewRequest(const char* path, QoTFmDefinition* fm, double t, bool animation,
                             QoErr& err) {
  // A definition without a type or graphics gives null with err still 0, so a caller must test the
  // pointer and not only the error.
  err = 0;
  if (!fm->type || !fm->gfx) return nullptr;
  QoTFmGfx* g = fm->gfx;
  auto* r = QoMMemNew<QoTFmDrawRequest>(err);
  if (!r) return nullptr;
  QoErr e = 0;
  // Without a parent the default central body is used. An error from that lookup stays in the
  // local e and does not reach the caller.
  QoTAsCentBody* body = fm->parent ? fm->parent->body : QoAsCbGetDefault(e);
  r->ctx = {animation ? g->animFill : g->staticFill,
            animation ? g->animColor : g->staticColor,
            animation ? g->animMarker : g->staticMarker,
            200,
            QoGxMapGetProjectionKind(),
            nullptr,
            body};
  r->satisfactionType = fm->applySatisfaction ? fm->satisfactionType : 0;
  r->threshold = fm->threshold;
  if (!animation) {
    r->displayMode = 3;
  } else {
    // Contours that are shown and have levels force mode 0, which selects the time-dependent value
    // function below whatever the accumulation is. DrawRequest puts the accumulation back once
    // that choice is made.
    r->displayMode =
        g->showAnimContours && g->animContours && g->animContours->count > 0 ? 0 : g->accumulation;
  }
  // Animation modes 0, 1 and 4 read the value at the current time. Animation modes such as 2 and
  // 5, and the static layer, use the static function and the "StaticData" hook.
  const bool timeDep =
      animation && (r->displayMode == 0 || r->displayMode == 1 || r->displayMode == 4);
  r->valueFn = timeDep ? fm->type->timeFn : fm->type->staticFn;
  // The hook gets the address of this local copy, so the pointer is good only during the call. For
  // the static layer the time it finds there is HUGE_VAL.
  double time = t;
  const std::string hook = TypeName(fm) + (timeDep ? "TimeDepData" : "StaticData");
  if (QoUtHasHandler(path, QO_LOCAL, hook.c_str(), e))
    r->typeData = reinterpret_cast<void*>(
        ExecFirst(path, QO_LOCAL, hook.c_str(), reinterpret_cast<QoWord>(&time), e));
  return r;
}

// The display hooks: a request of the layer with the type's point filter.
template <QoTFmFilterFn Filter, const char* Source>
QoWord AnimHook(const char* path, QoWord data, QoWord arg, QoErr& err) {
  // A null arg is posted as an error, but a missing definition or missing graphics just means
  // there is nothing to draw. The returned word is a request the receiver must release with
  // QoFmDrawRequestFree.
  err = 0;
  QoTFmDefinition* fm = Fm(data);
  if (!arg) {
    QoErr e = 0;
    QoUtErrorPost(QO_CV_ERR_ARG, Source, __LINE__, 0, e);
    return err = QO_CV_ERR_ARG, 0;
  }
  if (!fm || !fm->gfx) return 0;
  QoTFmDrawRequest* r =
      QoFmAnimDrawRequest(path, fm, reinterpret_cast<const QoTAnimCycleData*>(arg), err);
  if (r) r->filter = Filter;
  return reinterpret_cast<QoWord>(r);
}
template <QoTFmFilterFn Filter, const char* Source>
QoWord StaticHook(const char* path, QoWord data, QoWord arg, QoErr& err) {
  // Here arg may be 0, as DrawGfx passes it. The check for the graphics is left to QoFmGfxOrPost,
  // which is given this hook's source name.
  err = 0;
  QoTFmDefinition* fm = Fm(data);
  if (!QoFmGfxOrPost(fm, Source, err)) return 0;
  QoTFmDrawRequest* r = QoFmStaticDrawRequest(path, fm, arg, err);
  if (r) r->filter = Filter;
  return reinterpret_cast<QoWord>(r);
}
// These are named arrays because a string literal cannot be a template argument, and the hooks
// take their source name as one.
constexpr char kSmpCov[] = "QoFmSmpCov", kNumAcc[] = "QoFmNumAcc", kNumGap[] = "QoFmNumGap",
               kAvgGap[] = "QoFmAvgGap", kRevisit[] = "QoFmRevisit", kDop[] = "QoFmDop";

// Draws the hook's request into the open segment: contours (or the filter) when satisfaction
// is not applied or contours are shown, else the satisfaction rule.
void DrawRequest(QoTFmDefinition* fm, QoTFmDrawRequest* r, double t, bool animation, QoErr& err) {
  QoTFmGfx* g = fm->gfx;
  const int32_t contours = animation ? g->showAnimContours : g->showStaticContours;
  const QoTList* levels = animation ? g->animContours : g->staticContours;
  // NewRequest has already picked the value function, so this changes only how the filter or the
  // satisfaction rule treats the points. The contour branch of QoFmDraw does not look at the mode.
  if (animation) r->displayMode = g->accumulation;
  const QoTCvGrid* grid = fm->parent ? &fm->parent->grid : nullptr;
  // Showing contours wins over satisfaction here, but the request keeps its satisfaction type. If
  // the level list turns out empty, QoFmDraw falls through to the satisfaction rule, or to the
  // filter when that type is 0.
  if (!fm->applySatisfaction || contours) {
    // The static layer has no current time, so a mode that compares with one is replaced: a
    // request arriving with mode 4 is drawn as mode 0.
    if (!animation && r->displayMode != 0 && r->displayMode != 3 && r->displayMode != 6)
      r->displayMode = 0;
    QoFmDraw(r, t, fm->statusBit, levels, contours, grid, err);
  } else {
    r->satisfactionType = fm->satisfactionType;
    r->threshold = fm->threshold;
    // Null levels and a zero flag keep QoFmDraw out of its contour branch.
    QoFmDraw(r, t, fm->statusBit, nullptr, 0, grid, err);
  }
}

// The type's display hook; 42 when it has none.
QoTFmDrawRequest* HookRequest(const char* path, const QoTFmDefinition* fm, const char* suffix,
                              QoWord arg, QoErr& err) {
  if (TypeName(fm).empty()) return err = QO_ERR_NO_HANDLER, nullptr;
  // The message is the type's name plus the suffix, so a type named NumberOfGaps with "DrawGfx"
  // reaches the NumberOfGapsDrawGfx entry of kMethods. The caller owns the request that comes
  // back.
  const std::string msg = TypeName(fm) + suffix;
  return reinterpret_cast<QoTFmDrawRequest*>(ExecFirst(path, QO_LOCAL, msg.c_str(), arg, err));
}

QoWord DrawGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFmDefinition* fm = Fm(data);
  if (!fm || !fm->gfx) return err = QO_CV_ERR_ARG, 0;
  QoTFmGfx* g = fm->gfx;
  QoErr e = 0;
  // The map attributes are fetched before any segment is touched, so a failure here leaves the
  // earlier drawing as it was.
  g->mapAttr = reinterpret_cast<void*>(ExecFirst(path, QO_UPLOCAL, "MapAttr", 0, e));
  if (!g->mapAttr) return err = QO_CV_ERR_ARG, 0;
  const auto* attr = static_cast<const QoTGxMapAttributes*>(g->mapAttr);
  // Shared mode stays on until the matching call with 0 below. An early return added in between
  // would leave it on for later drawing.
  QoGxSetSegSharedMode(1);
  QoFmLegendDraw(g->staticLegend, attr, e);
  QoFmLegendDraw(g->dynamicLegend, attr, e);
  // Both segments are cleared before showStatic is tested, so hiding the static layer also removes
  // what it drew before. The animation segment is filled again by AnimCycle.
  QoGxSegClear(g->staticSeg);
  QoGxSegClear(g->animSeg);
  if (g->showStatic) {
    QoGxSegOpen(g->staticSeg);
    QoGxSetMarkerColor(g->staticColor);
    QoGxSetLineColor(g->staticColor);
    QoGxSetLineStyle(0);
    QoGxSetLineWidth(1.0);
    QoTFmDrawRequest* r = HookRequest(path, fm, "DrawGfx", 0, err);
    if (r) {
      e = 0;
      // HUGE_VAL as the time does more than mean "no time": JudgeAll recognises the static drawing
      // by it and shares the points among the processes.
      DrawRequest(fm, r, HUGE_VAL, false, e);
      QoFmDrawRequestFree(r, e);
    }
    // The close stands outside the test of the request, so the segment is closed even when the
    // type's hook gave nothing.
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
  // Shared mode encloses dynamic mode, and both are undone in reverse order after the segment is
  // closed. A return between here and there would leave them set.
  QoGxSetSegSharedMode(1);
  QoGxSegClear(g->animSeg);
  QoGxSetSegDynamicMode(1);
  QoGxSegOpen(g->animSeg);
  QoGxSetMarkerColor(g->animColor);
  QoGxSetLineColor(g->animColor);
  QoGxSetLineStyle(0);
  QoGxSetLineWidth(1.0);
  QoTFmDrawRequest* r = HookRequest(path, fm, "AnimGfx", arg, err);
  QoErr e = 0;
  if (r) {
    DrawRequest(fm, r, cycle->time, true, e);
    QoFmDrawRequestFree(r, e);
  }
  QoGxSegClose(g->animSeg);
  QoGxSetSegDynamicMode(0);
  QoGxSetSegSharedMode(0);
  e = 0;
  Exec(path, QO_DOWN, "AnimCycle", arg, nullptr, e);
  return 0;
}

// HookRequest builds the names it looks up, so an entry must be spelt as the type's name followed
// by AnimGfx or DrawGfx. CoverageTime and TimeAverageGap have only a static entry in this table.
constexpr QoTMethod kMethods[] = {
    {"DrawGfx", DrawGfx, 0},
    {"UpdateProjGfx", DrawGfx, 0},
    {"AnimCycle", AnimCycle, 0},
    {"SimpleCoverageAnimGfx", AnimHook<QoFmAccessFilter, kSmpCov>, 0},
    {"SimpleCoverageDrawGfx", StaticHook<QoFmAccessFilter, kSmpCov>, 0},
    {"NAssetCoverageAnimGfx", AnimHook<QoFmAccessFilter, kSmpCov>, 0},
    {"NAssetCoverageDrawGfx", StaticHook<QoFmAccessFilter, kSmpCov>, 0},
    {"AccessDurationAnimGfx", AnimHook<QoFmAccessFilter, kSmpCov>, 0},
    {"AccessDurationDrawGfx", StaticHook<QoFmAccessFilter, kSmpCov>, 0},
    {"CoverageTimeDrawGfx", StaticHook<QoFmAccessFilter, kSmpCov>, 0},
    {"NumberOfAccessesAnimGfx", AnimHook<QoFmNumAccFilter, kNumAcc>, 0},
    {"NumberOfAccessesDrawGfx", StaticHook<QoFmNumAccFilter, kNumAcc>, 0},
    {"NumberOfGapsAnimGfx", AnimHook<QoFmNumGapFilter, kNumGap>, 0},
    {"NumberOfGapsDrawGfx", StaticHook<QoFmNumGapFilter, kNumGap>, 0},
    {"TimeAverageGapDrawGfx", StaticHook<QoFmAvgGapFilter, kAvgGap>, 0},
    {"ResponseTimeAnimGfx", AnimHook<QoFmGapTimeFilter, kRevisit>, 0},
    {"ResponseTimeDrawGfx", StaticHook<QoFmGapTimeFilter, kRevisit>, 0},
    {"RevisitTimeAnimGfx", AnimHook<QoFmGapTimeFilter, kRevisit>, 0},
    {"RevisitTimeDrawGfx", StaticHook<QoFmGapTimeFilter, kRevisit>, 0},
    // the DOP draws statically only by satisfaction or contours: no filter
    {"DilutionOfPrecisionAnimGfx", AnimHook<QoFmAccessFilter, kSmpCov>, 0},
    {"DilutionOfPrecisionDrawGfx", StaticHook<nullptr, kDop>, 0},
};

}  // namespace

QoTFmDrawRequest* QoFmAnimDrawRequest(const char* path, QoTFmDefinition* fm,
                                      const QoTAnimCycleData* cycle, QoErr& err) {
  // A null cycle is posted as an error, while a missing definition or missing graphics gives null
  // with err 0.
  err = 0;
  if (!cycle) {
    QoErr e = 0;
    QoUtErrorPost(QO_CV_ERR_ARG, kSource, __LINE__, 0, e);
    return err = QO_CV_ERR_ARG, nullptr;
  }
  return fm && fm->gfx ? NewRequest(path, fm, cycle->time, true, err) : nullptr;
}

QoTFmDrawRequest* QoFmStaticDrawRequest(const char* path, QoTFmDefinition* fm, QoWord, QoErr& err) {
  err = 0;
  if (!fm) {
    QoErr e = 0;
    QoUtErrorPost(QO_CV_ERR_ARG, kSource, __LINE__, 0, e);
    return err = QO_CV_ERR_ARG, nullptr;
  }
  return fm->gfx ? NewRequest(path, fm, HUGE_VAL, false, err) : nullptr;
}

void QoFmDrawRequestFree(QoTFmDrawRequest* r, QoErr& err) {
  err = 0;
  if (!r) return;
  // The type data goes first because its release function is stored in the request itself. Without
  // such a function the data is left alone.
  if (r->typeDataRelease) r->typeDataRelease(r->typeData, err);
  QoMMemFree(r, err);
}

int32_t QoFmAccessFilter(double t, const QoTCvPoint* p, const QoTFmPointTest* test, QoErr& err) {
  err = 0;
  if (!p || !test) return 0;
  // Modes 4, 5 and 6 are the opposites of 1, 2 and 3. With accesses [10, 20] and [30, 40] at t =
  // 25, mode 1 fails and 4 passes (not in access now), 2 passes and 5 fails (one has begun), 3
  // passes and 6 fails (there is an access).
  switch (test->displayMode) {
    case 0:
    case 3:
      return HasAccess(p);
    case 1:
      return InAny(p, t);
    case 2:
      // HasAccess must come first, since it guards the read of entries[0]. That entry stands for
      // the earliest access, which again relies on the order by start.
      return HasAccess(p) &&
             static_cast<const QoTUtInterval*>(QoCvPointAccesses(p)->entries[0])->start <= t;
    case 4:
      return !InAny(p, t);
    case 5:
      return !QoCvPointAccesses(p) || !HasAccess(p) ||
             static_cast<const QoTUtInterval*>(QoCvPointAccesses(p)->entries[0])->start > t;
    case 6:
      return !HasAccess(p);
    default:
      // An unknown mode passes on the mere presence of a list, even an empty one, but the filter
      // branch of QoFmDraw neither draws nor marks for modes outside 0 to 6.
      return QoCvPointAccesses(p) != nullptr;
  }
}

namespace {

// The count types' rule: static counts for modes 0, 2, 3, 5 and 6, time-dependent ones for 1
// and 4.
int32_t CountFilter(double t, const QoTCvPoint* p, const QoTFmPointTest* test,
                    QoTFmValueFn staticFn, QoTFmValueFn timeFn, QoErr& err) {
  err = 0;
  if (!p || !test) return 0;
  // The two groups test for > 0 and == 0, so a negative value passes neither.
  switch (test->displayMode) {
    case 0:
    case 2:
    case 3:
      return staticFn(t, p, test->typeData, err) > 0;
    case 5:
    case 6:
      return staticFn(t, p, test->typeData, err) == 0;
    case 1:
      return timeFn(t, p, test->typeData, err) > 0;
    case 4:
      return timeFn(t, p, test->typeData, err) == 0;
    default:
      return QoCvPointAccesses(p) != nullptr;
  }
}

// Whether the point waits at some time up to `upTo`: none in progress then.
bool Waits(const QoTCvPoint* p, const QoTUtInterval* window, double upTo, QoErr& err) {
  // Without a window a null pointer goes to QoCvMinCount and the fallback bounds are not used.
  // With window [0, 20], accesses [0, 10] and [12, 20] leave a wait at 11, while [0, 10] and [5,
  // 20] overlap and leave none.
  const double w[2] = {window ? window->start : 0.0, window ? window->stop : HUGE_VAL};
  return QoCvMinCount(QoCvPointAccesses(p), window ? w : nullptr, upTo, err) == 0;
}

int32_t GapFilter(double t, const QoTCvPoint* p, const QoTFmPointTest* test,
                  const QoTUtInterval* window, bool average, QoErr& err) {
  err = 0;
  if (!p || !test) return 0;
  const int32_t mode = test->displayMode;
  // HUGE_VAL makes modes 0, 3 and 6 judge the whole window, whatever t is.
  if (mode == 0 || mode == 3) return Waits(p, window, HUGE_VAL, err);
  if (mode == 6) return !Waits(p, window, HUGE_VAL, err);
  // An average has no state at a moment, so the modes that depend on t only ask whether the point
  // has an access list.
  if (average) return QoCvPointAccesses(p) != nullptr;
  switch (mode) {
    case 1:
      // The sense is the reverse of QoFmAccessFilter: a point passes mode 1 while it is in no
      // access. Modes 1 and 4 look at t alone and ignore the window.
      return !InAny(p, t);
    case 2:
      return Waits(p, window, t, err);
    case 4:
      return InAny(p, t);
    case 5:
      return !Waits(p, window, t, err);
    default:
      return QoCvPointAccesses(p) != nullptr;
  }
}

}  // namespace

int32_t QoFmNumAccFilter(double t, const QoTCvPoint* p, const QoTFmPointTest* test, QoErr& err) {
  return CountFilter(t, p, test, QoFmNumAccStaticValue, QoFmNumAccValueAt, err);
}
int32_t QoFmNumGapFilter(double t, const QoTCvPoint* p, const QoTFmPointTest* test, QoErr& err) {
  return CountFilter(t, p, test, QoFmNumGapStaticValue, QoFmNumGapValueAt, err);
}
int32_t QoFmGapTimeFilter(double t, const QoTCvPoint* p, const QoTFmPointTest* test, QoErr& err) {
  // The cast trusts that the request's type data is a QoTFmStatDefn, so this filter fits only
  // types whose data hook returns one. Null data means no window.
  const auto* d = test ? static_cast<const QoTFmStatDefn*>(test->typeData) : nullptr;
  return GapFilter(t, p, test, d ? &d->interval : nullptr, false, err);
}
int32_t QoFmAvgGapFilter(double t, const QoTCvPoint* p, const QoTFmPointTest* test, QoErr& err) {
  // This filter expects a QoTFmIntervalDefn, not the definition QoFmGapTimeFilter reads, so the
  // two cannot be swapped in kMethods without matching type data.
  const auto* d = test ? static_cast<const QoTFmIntervalDefn*>(test->typeData) : nullptr;
  return GapFilter(t, p, test, d ? &d->interval : nullptr, true, err);
}

namespace {

// What a worker found at one point: the status the point takes, whether it is drawn (and in
// which contour band) and the error its value or filter gave.
struct PointOutcome {
  // Keep this struct plain data without pointers: its records pass between processes as bytes.
  uint32_t status;
  int32_t draw;  // -1 not drawn; else 1, or the contour band
  QoErr err;
};

// Set back to 0 at the start of each drawing, so a drawing that returns early or has no points
// reports 0.
int32_t gThreadsUsed = 0;

// The DOP's value keeps its scratch in the type's data and asks the scenario: it runs here.
bool ValueRunsAnywhere(QoTFmValueFn fn) { return fn != QoFmDopValueAt && fn != QoFmDopStaticValue; }

// The outcome of every point of the walk's order. `judge(t, p, out)` reads the point only and
// fills the outcome; the workers run it a block of points at a time when `anywhere`. The static
// drawing, which every process of a spread run makes at the same command, shares the points
// out among them (an animation's frames are each process's own).
template <class Judge>
void JudgeAll(double t, const std::vector<QoTCvPoint*>& points, bool anywhere,
              std::vector<PointOutcome>& out, const Judge& judge) {
  // The job count is rounded up: 600 points give (600 + 255) / 256 = 3 blocks of 256, 256 and 88,
  // and so at most 3 threads.
  constexpr size_t kBlock = 256;
  // The outcomes start as not drawn and without error, so a judge sets draw only for a point that
  // is to appear.
  out.assign(points.size(), PointOutcome{0, -1, 0});
  gThreadsUsed = 0;
  auto work = [&](size_t begin, size_t end) {
    const auto jobs = static_cast<int32_t>((end - begin + kBlock - 1) / kBlock);
    PxWorkers workers(anywhere ? std::max(1, std::min(QoCvThreadCount(), jobs)) : 1);
    workers.Run(jobs, [&](int32_t job, int32_t) {
      // Each job writes only the outcomes of its own block, so the workers need no lock.
      const size_t from = begin + static_cast<size_t>(job) * kBlock;
      for (size_t i = from; i < std::min(end, from + kBlock); ++i) judge(t, points[i], out[i]);
    });
    // the threads the blocks were shared over: which of them took a block is the scheduler's
    if (jobs > 0) gThreadsUsed = std::max(gThreadsUsed, workers.Count());
  };
  // A finite time is an animation frame, and this process judges all of its points itself.
  if (t != HUGE_VAL) return work(0, points.size());
  std::vector<double> cost(points.size());
  for (size_t i = 0; i < points.size(); ++i) cost[i] = QoCvPointWork(points[i]);
  QoCvSpreadRecords<PointOutcome>(
      "the figure-of-merit drawing of " + std::to_string(points.size()) + " points", out, cost,
      work);
}

// The grid's active points region by region in the walk's order, then judged, then marked and
// drawn in that order here: as a walk does, a region's points stop at the first that fails and
// the error left is the last region's.
template <class Judge, class Draw>
void WalkJudged(double t, const QoTCvGrid* grid, int32_t deepest, bool anywhere, const Judge& judge,
                const Draw& draw, QoErr& err) {
  std::vector<QoTCvPoint*> points;
  std::vector<std::pair<size_t, QoErr>> ends;  // each region's end and the error it began with
  // The error is fresh for each region, so a region that cannot be walked does not keep the next
  // ones from being collected.
  for (int32_t i = 0; i < grid->regions->count; ++i) {
    QoErr e = 0;
    QoCvWalkRegionPoints(t, static_cast<QoTCvRegion*>(grid->regions->entries[i]), deepest,
                         QoCvCollectPoint, &points, e);
    ends.emplace_back(points.size(), e);
  }
  std::vector<PointOutcome> out;
  JudgeAll(t, points, anywhere, out, judge);
  size_t k = 0;
  for (const auto& [end, first] : ends) {
    // A region whose walk failed starts with that error, so none of its collected points is marked
    // or drawn.
    err = first;
    for (; k < end && !err; ++k) {
      QoTCvPoint* p = points[k];
      const PointOutcome& o = out[k];
      err = o.err;
      // Status is written here and not in the workers, which only read the points. The point that
      // fails still gets its status before the loop stops.
      p->status = o.status;
      if (o.draw >= 0) draw(p, o.draw, err);
    }
    // This skips what is left of a failed region. If regions end at 4 and 9 and point 2 fails, k
    // stands at 3 and must move to 4, or point 3 would be handled as part of the second region.
    k = end;
  }
}

}  // namespace

int32_t QoFmDrawThreadsUsed() { return gThreadsUsed; }

void QoFmDraw(QoTFmDrawRequest* r, double t, uint32_t bit, const QoTList* levels,
              int32_t showContours, const QoTCvGrid* grid, QoErr& err) {
  err = 0;
  gThreadsUsed = 0;
  if (!r || !grid || !grid->regions) return;
  // A negative computedLevel means no level has been computed, and the walk then goes down to the
  // level that was built.
  const int32_t deepest = grid->computedLevel >= 0 ? grid->computedLevel : grid->builtLevel;
  auto plainDraw = [r](QoTCvPoint* p, int32_t, QoErr& e) { QoCvDrawPoint(p, &r->ctx, e); };
  // The order of choice is contours, then the filter, then the satisfaction rule. Contours need
  // the flag, at least one level and a value function; if one is lacking, the later branches
  // decide.
  if (showContours && levels && levels->count > 0 && r->valueFn) {
    const auto judge = [r, levels](double at, const QoTCvPoint* p, PointOutcome& o) {
      o.status = p->status;
      // A value error stays local: the point is just not drawn and the rest of its region goes on.
      // With levels 10 and 20, a value of 15 falls in band 0, 20 in band 1, and 5 gives -1 and is
      // not drawn.
      QoErr e = 0;
      const double v = r->valueFn(at, p, r->typeData, e);
      if (!e) o.draw = QoFmContourBand(levels, v);
    };
    const auto draw = [r, levels](QoTCvPoint* p, int32_t band, QoErr& e) {
      // a band another process sent is read as bytes: one no level has is not drawn
      if (band >= levels->count) return;
      auto* lv = static_cast<const QoTFmContourLevel*>(levels->entries[band]);
      QoGxSetMarkerColor(lv->color);
      QoGxSetFillColor(lv->color);
      // The context is copied for each point, so one level's colour and marker do not carry over
      // into the request.
      QoTCvDrawCtx ctx = r->ctx;
      ctx.fillCells = lv->fill;
      ctx.color = lv->color;
      ctx.markerStyle = lv->drawMarker;
      QoCvDrawPoint(p, &ctx, e);
    };
    WalkJudged(t, grid, deepest, ValueRunsAnywhere(r->valueFn), judge, draw, err);
    return;
  }
  if (r->satisfactionType == 0) {
    // A request without a filter draws nothing here, which is the case of the static
    // DilutionOfPrecision hook when neither contours nor satisfaction apply.
    if (!r->filter) return;
    const auto judge = [r, bit](double at, const QoTCvPoint* p, PointOutcome& o) {
      QoTFmPointTest test{r->displayMode, r->filter, r->typeData, bit};
      const int32_t mode = r->displayMode;
      o.status = p->status;
      // Modes 0, 1 and 4 are judged afresh, so the bit is cleared first. The other modes keep a
      // bit set by an earlier drawing.
      if (mode == 0 || mode == 1 || mode == 4) o.status &= ~bit;
      const bool passes = r->filter(at, p, &test, o.err) != 0;
      if (mode >= 0 && mode <= 3) {
        if (passes) o.status |= bit, o.draw = 1;
      } else if (mode >= 4 && mode <= 6) {
        // For modes 4 to 6 the filter answers the opposite question, so a failing point gets the
        // bit. A point in access now gets it in mode 1, where it is drawn, and also in mode 4,
        // where it is not.
        if (!passes)
          o.status |= bit;
        else
          o.draw = 1;
      }
    };
    // Filters are run on the workers without a check like ValueRunsAnywhere, so a new filter must
    // only read the point and the type data they all share.
    WalkJudged(t, grid, deepest, true, judge, plainDraw, err);
    return;
  }
  const QoTFmSatisfyTest test{r->satisfactionType, r->threshold,   r->valueFn,
                              r->typeData,         r->displayMode, bit};
  const auto judge = [&test](double at, const QoTCvPoint* p, PointOutcome& o) {
    o.status = p->status;
    const int32_t mode = test.displayMode;
    bool satisfied = true;
    if (test.type != 0) {
      // Without a value function the rule is applied to QO_FM_NO_VALUE, so QoFmSatisfied decides
      // what a missing value means.
      const double v = test.fn ? test.fn(at, p, test.data, o.err) : QO_FM_NO_VALUE;
      satisfied = QoFmSatisfied(test.type, test.threshold, v);
    }
    if (mode >= 0 && mode <= 3) {
      if (satisfied) o.status |= test.statusBit, o.draw = 1;
    } else if (mode >= 4 && mode <= 6) {
      // Modes 4 to 6 draw the points that do not satisfy the rule and leave their status as it
      // was.
      if (!satisfied) o.draw = 1;
    }
  };
  WalkJudged(t, grid, deepest, !test.fn || ValueRunsAnywhere(test.fn), judge, plainDraw, err);
}

const QoTMethod* QoFmDrawMethods(int32_t* count) {
  // The count may be null. The table is static, so the caller must not free it.
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}

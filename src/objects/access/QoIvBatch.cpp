#include "objects/access/QoIvBatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvConstrnt.h"
#include "objects/access/QoIvIntrpData.h"
#include "objects/places/QoAt.h"
#include "objects/places/QoFac.h"
#include "objects/places/QoFaConstraint.h"
#include "objects/vehicles/QoVeAccessStates.h"
#include "objects/vehicles/QoVeConstr.h"
#include "platform/PxCpus.h"
#include "platform/PxWorkers.h"

namespace {

// Beyond this distance apart two ends could be a light second away: the relative state then
// turns the body's fixed frame over the light time, whose rotation is cached for the main
// thread alone.
constexpr double kNearSum = 2.9e8;  // m

// One pair handed to the batch: its computation begun on the main thread.
struct Job {
  QoTIvComputeRun run;
  QoErr err = 0;
  int64_t points = 0;  // grid points a worker thread visited
  bool helper = false;
};

struct Batch {
  std::unique_ptr<PxWorkers> workers;
  std::vector<Job> jobs;
  std::vector<const QoTIvAccess*> pending;
};

Batch*& Open() {
  static Batch* b = nullptr;  // the main thread's; one at a time
  return b;
}

QoTHandlerFn FacilityStates() {
  static QoTHandlerFn fn = [] {
    int32_t n = 0;
    const QoTMethod* t = QoFaAccessMethods(&n);
    for (int32_t i = 0; t && i < n; ++i)
      if (std::strcmp(t[i].name, "DynStateData") == 0) return t[i].handler;
    return static_cast<QoTHandlerFn>(nullptr);
  }();
  return fn;
}

// 1: a vehicle's tables (its ephemeris, lent; its attitude sampled over the intervals asked);
// 2: a place's single state; 0: any other end, searched in place.
int32_t EndKind(const char* path) {
  QoErr e = 0;
  const QoTHandlerFn fn = QoUtFindHandler(path, QO_UPLOCAL, "DynStateData", e);
  if (!fn || e) return 0;
  if (fn == QoVeDynStateData) return 1;
  return fn == FacilityStates() ? 2 : 0;
}

double Reach(const QoTIvDynStateData* t) {
  double most = 0;
  const int32_t n = std::max(t->posCount, 1);
  for (int32_t i = 0; i < n; ++i) {
    const double* r = t->positions + 3 * i;
    most = std::max(most, r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  }
  return std::sqrt(most);
}

// Tables whose relative states are the differences of the two ends' states.
bool Plain(const QoTIvDynStateData* a, const QoTIvDynStateData* b) {
  if (!a || !b || !a->positions || !b->positions) return false;
  if (a->frame != 0 || b->frame != 0 || a->directionOnly || b->directionOnly) return false;
  if (a->centralBody != b->centralBody) return false;
  return Reach(a) + Reach(b) < kNearSum;
}

void Flush(Batch& b) {
  if (b.jobs.empty()) return;
  ++QoIvBatchCounts().flushes;
  b.workers->Run(static_cast<int32_t>(b.jobs.size()), [&b](int32_t j, int32_t worker) {
    Job& job = b.jobs[static_cast<size_t>(j)];
    // every computation starts and ends its table builds afresh, as one of the main thread does
    QoIvLastGridStep() = 1e20;
    const int64_t before = QoIvGridPointCount();
    QoIvComputeStages(job.run, job.err);
    job.points = QoIvGridPointCount() - before;
    job.helper = worker != 0;
    QoIvLastGridStep() = 1e20;
  });
  for (Job& job : b.jobs) {
    // the main thread counts the grid points of its searches: those of the helpers too
    if (job.helper) QoIvGridPointCount() += job.points;
    QoIvComputeEnd(job.run, job.err);
  }
  QoIvBatchCounts().searched += static_cast<int64_t>(b.jobs.size());
  b.jobs.clear();
  b.pending.clear();
}

}  // namespace

bool QoIvPureEvaluator(const QoTIvConstraint* c) {
  if (!c || c->kind < QO_IV_KIND_BOOLEAN || c->kind > QO_IV_KIND_MINMAX) return false;
  static const QoTIvSampledFn kPure[] = {QoFaLineOfSight,   QoFaElevationAngle, QoFaAzimuthAngle,
                                         QoFaElevationRate, QoFaAzimuthRate,    QoVeLineOfSightEval,
                                         QoIvRangeEval,     QoIvRangeRateEval,  QoIvPropDelayEval,
                                         QoAtLineOfSight,   QoAtElevationAngle};
  for (QoTIvSampledFn f : kPure)
    if (c->evaluator.sampled == f) return true;
  return false;
}

QoIvAccessBatch::QoIvAccessBatch() {
  if (Open()) return;
  const int32_t threads = PxWorkerCount(256);
  if (threads < 2) return;
  auto* b = new Batch;
  b->workers = std::make_unique<PxWorkers>(threads);
  QoIvBatchCounts().threads = b->workers->Count();
  Open() = b;
  outer_ = true;
}

QoIvAccessBatch::~QoIvAccessBatch() {
  if (!outer_) return;
  Batch* b = Open();
  Flush(*b);
  Open() = nullptr;
  delete b;
}

bool QoIvBatchTake(QoTIvAccess* rec, const char* fromPath, const char* toPath, QoTList* stages,
                   QoTList* considered, int32_t stageMode) {
  Batch* b = Open();
  if (!b || !rec || !fromPath || !toPath || !stages) return false;
  const int32_t kinds[2] = {EndKind(fromPath), EndKind(toPath)};
  bool pure = kinds[0] && kinds[1];
  // the states each end is asked for, widened as the stages widen them
  uint32_t fs = 0, ts = 0;
  for (int32_t si = 0; pure && si < stages->count; ++si) {
    auto* st = static_cast<const QoTIvStage*>(stages->entries[si]);
    for (int32_t ci = 0; pure && st->constraints && ci < st->constraints->count; ++ci) {
      auto* c = static_cast<const QoTIvConstraint*>(st->constraints->entries[ci]);
      pure = QoIvPureEvaluator(c);
      (c->fromFlag ? fs : ts) |= c->statesNeeded;
    }
  }
  if ((fs | ts) & QO_IV_STATE_POS) fs |= QO_IV_STATE_POS, ts |= QO_IV_STATE_POS;
  if ((fs | ts) & QO_IV_STATE_VEL) fs |= QO_IV_STATE_VEL, ts |= QO_IV_STATE_VEL;
  if (fs & QO_IV_NEED_OTHER_ATT) ts |= QO_IV_STATE_ATT;
  if (ts & QO_IV_NEED_OTHER_ATT) fs |= QO_IV_STATE_ATT;
  // a vehicle's attitude is sampled over the intervals of each stage's own request
  if ((kinds[0] == 1 && (fs & QO_IV_STATE_ATT)) || (kinds[1] == 1 && (ts & QO_IV_STATE_ATT))) pure = false;
  if (!pure) {
    ++QoIvBatchCounts().inPlace;
    return false;
  }
  QoTIvAccess* record = rec;
  QoTIvComputeRun run;
  QoErr err = 0;
  if (!QoIvComputeBegin(considered, fromPath, toPath, stages, 0, stageMode, 0, &record, run, err)) return true;
  // the tables the first stage's build would ask for; neither end's depends on the intervals
  QoTIvObjState* ends[2] = {rec->fromState, rec->toState};
  const uint32_t flags[2] = {fs, ts};
  const char* paths[2] = {fromPath, toPath};
  QoTIvDynStateData* tables[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; ++i) {
    QoTIvDynStateReq req{static_cast<int32_t>(flags[i]), run.working, ends[1 - i]->data, 0, 0.0};
    QoErr e = 0;
    tables[i] = reinterpret_cast<QoTIvDynStateData*>(
        ExecFirst(paths[i], QO_UPLOCAL, "DynStateData", reinterpret_cast<QoWord>(&req), e));
    if (e && tables[i]) {
      QoIvStateDataFree(tables[i], e);
      tables[i] = nullptr;
    }
  }
  if (!Plain(tables[0], tables[1])) {
    // the main thread's own road: its builds ask for the tables again and post what fails
    QoErr e = 0;
    for (QoTIvDynStateData* t : tables)
      if (t) QoIvStateDataFree(t, e);
    ++QoIvBatchCounts().inPlace;
    QoIvComputeStages(run, err);
    QoIvComputeEnd(run, err);
    return true;
  }
  for (int i = 0; i < 2; ++i) {
    QoErr e = 0;
    ends[i]->stateData = tables[i];
    // a record without a path is searched on the tables it holds
    QoMMemFree(ends[i]->path, e);
    ends[i]->path = nullptr;
  }
  b->jobs.emplace_back();
  b->jobs.back().run = run;
  b->pending.push_back(rec);
  return true;
}

void QoIvBatchSettle(const QoTIvAccess* rec) {
  Batch* b = Open();
  if (!b || !rec) return;
  if (std::find(b->pending.begin(), b->pending.end(), rec) != b->pending.end()) Flush(*b);
}

QoTIvBatchCounts& QoIvBatchCounts() {
  static QoTIvBatchCounts c;
  return c;
}

void QoIvBatchResetForTest() { QoIvBatchCounts() = QoTIvBatchCounts{}; }

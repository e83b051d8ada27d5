#include "objects/access/QoIvBatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "astro/geometry/QoAsPosVel.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvConstrnt.h"
#include "objects/access/QoIvIntrpData.h"
#include "objects/places/QoAt.h"
#include "objects/places/QoFaConstraint.h"
#include "objects/places/QoFac.h"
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
  int64_t points = 0;  // grid points a helper thread visited
  bool helper = false;
  std::function<QoErr()> after;  // the main thread's step once the result is stored
};

// The pairs stream to the workers as they are begun; the main thread stores them in order
// once they are all searched.
struct Batch {
  std::unique_ptr<PxWorkers> workers;
  std::mutex m;
  std::vector<std::unique_ptr<Job>> jobs;  // grown under m: the workers take theirs under it
  std::unordered_map<const QoTIvAccess*, Job*> pending;  // the main thread's
  std::function<void(int32_t, int32_t)> search;
  std::vector<std::string> withdrawn;  // the paths of requests that failed after all
  // the reach of each vehicle's lent positions, found once: they stand while the batch is open
  std::unordered_map<const double*, std::pair<int32_t, double>> reach;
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

double Reach(Batch& b, const QoTIvDynStateData* t) {
  const int32_t n = std::max(t->posCount, 1);
  const bool lent = !t->ownsPositions && n > 1;
  if (lent) {
    const auto at = b.reach.find(t->positions);
    if (at != b.reach.end() && at->second.first == n) return at->second.second;
  }
  double most = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double* r = t->positions + 3 * i;
    most = std::max(most, r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  }
  most = std::sqrt(most);
  if (lent) b.reach[t->positions] = {n, most};
  return most;
}

// Tables whose relative states are the differences of the two ends' states.
bool Plain(Batch& b, const QoTIvDynStateData* t0, const QoTIvDynStateData* t1) {
  if (!t0 || !t1 || !t0->positions || !t1->positions) return false;
  if (t0->frame != 0 || t1->frame != 0 || t0->directionOnly || t1->directionOnly) return false;
  if (t0->centralBody != t1->centralBody) return false;
  return Reach(b, t0) + Reach(b, t1) < kNearSum;
}

void Search(Batch& b, int32_t j, int32_t worker) {
  Job* job = nullptr;
  {
    std::lock_guard<std::mutex> lock(b.m);
    job = b.jobs[static_cast<size_t>(j)].get();
  }
  // every computation starts and ends its table builds afresh, as one of the main thread does
  QoIvLastGridStep() = 1e20;
  const int64_t before = QoIvGridPointCount();
  QoIvComputeStages(job->run, job->err);
  job->points = QoIvGridPointCount() - before;
  job->helper = worker != 0;
  QoIvLastGridStep() = 1e20;
  // the grid is of no use once searched: what waits to be stored holds only its result
  QoErr e = 0;
  QoIvObjGridFree(job->run.record->fromState, job->run.record->toState, e);
}

// Waits for every pair begun and stores them in order; the stream starts again.
void Flush(Batch& b) {
  b.workers->End();
  std::vector<std::unique_ptr<Job>> jobs;
  {
    std::lock_guard<std::mutex> lock(b.m);
    jobs.swap(b.jobs);
  }
  b.pending.clear();
  b.workers->Begin(b.search);
  if (jobs.empty()) return;
  ++QoIvBatchCounts().flushes;
  QoIvBatchCounts().searched += static_cast<int64_t>(jobs.size());
  for (const std::unique_ptr<Job>& job : jobs) {
    // the main thread counts the grid points of its searches: those of the helpers too
    if (job->helper) QoIvGridPointCount() += job->points;
    QoTIvAccess* rec = job->run.record;
    QoIvComputeEnd(job->run, job->err);
    // a request answers its path only when its computation succeeded
    std::vector<QoErr> outcomes{job->err};
    if (job->after) outcomes.push_back(job->after());
    QoErr e = 0;
    char* path = QoUtGetInstPath(reinterpret_cast<QoWord>(rec), e);
    for (QoErr o : outcomes)
      if (o && path) b.withdrawn.emplace_back(path);
    if (path) QoMMemFree(path, e);
  }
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
  QoAsPosVelReadSettings();
  auto* b = new Batch;
  b->workers = std::make_unique<PxWorkers>(threads);
  b->search = [b](int32_t j, int32_t worker) { Search(*b, j, worker); };
  b->workers->Begin(b->search);
  QoIvBatchCounts().threads = b->workers->Count();
  Open() = b;
  outer_ = true;
}

QoIvAccessBatch::~QoIvAccessBatch() { Close(); }

std::vector<std::string> QoIvAccessBatch::Close() {
  if (!outer_) return {};
  outer_ = false;
  Batch* b = Open();
  Flush(*b);
  b->workers->End();
  Open() = nullptr;
  std::vector<std::string> out = std::move(b->withdrawn);
  delete b;
  return out;
}

bool QoIvBatchTake(QoTIvAccess* rec, const char* fromPath, const char* toPath, QoTList* stages,
                   QoTList* considered, int32_t stageMode, QoErr& err) {
  err = 0;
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
  QoIvWidenStageStates(fs, ts);
  // a vehicle's attitude is sampled over the intervals of each stage's own request
  if ((kinds[0] == 1 && (fs & QO_IV_STATE_ATT)) || (kinds[1] == 1 && (ts & QO_IV_STATE_ATT)))
    pure = false;
  if (!pure) {
    ++QoIvBatchCounts().inPlace;
    return false;
  }
  QoTIvAccess* record = rec;
  QoTIvComputeRun run;
  if (!QoIvComputeBegin(considered, fromPath, toPath, stages, 0, stageMode, 0, &record, run, err))
    return true;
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
  if (!Plain(*b, tables[0], tables[1])) {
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
  auto job = std::make_unique<Job>();
  job->run = run;
  b->pending[rec] = job.get();
  int32_t posted = 0;
  {
    std::lock_guard<std::mutex> lock(b->m);
    b->jobs.push_back(std::move(job));
    posted = static_cast<int32_t>(b->jobs.size());
  }
  b->workers->Post(posted);
  return true;
}

void QoIvBatchSettle(const QoTIvAccess* rec) {
  Batch* b = Open();
  if (b && rec && b->pending.count(rec)) Flush(*b);
}

bool QoIvBatchAfter(const QoTIvAccess* rec, std::function<QoErr()> step) {
  Batch* b = Open();
  if (!b || !rec) return false;
  const auto it = b->pending.find(rec);
  if (it == b->pending.end()) return false;
  // the helpers never touch this step
  Job& job = *it->second;
  if (job.after) {
    // steps asked one after another run in that order; each request keeps its own outcome
    // (the first step's failure is withdrawn with the second's, which tries again)
    std::function<QoErr()> first = std::move(job.after);
    job.after = [first, step] {
      const QoErr a = first();
      const QoErr c = step();
      return a ? a : c;
    };
  } else {
    job.after = std::move(step);
  }
  return true;
}

QoTIvBatchCounts& QoIvBatchCounts() {
  static QoTIvBatchCounts c;
  return c;
}

void QoIvBatchResetForTest() { QoIvBatchCounts() = QoTIvBatchCounts{}; }

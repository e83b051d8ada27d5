// The orbit-determination report providers on a scenario's results: Residuals, Estimates
// and ResidSumm over 9 iterations of 500 blocks of 200 observations (the last iteration
// reported), each beside a floor that copies the same doubles into row blocks of the report
// engine; and TrkBlockInfo over 1 000 tracking blocks with 10 and with 100 tracked
// satellites and facilities (each identifier's name is looked up once per call).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "addons/od/QoFaOD.h"
#include "addons/od/QoScOD.h"
#include "addons/od/QoVeOD.h"
#include "app/QoPyx.h"
#include "app/QoPyxInit.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "core/QoUtObjectState.h"
#include "reports/QoRpData.h"

namespace {

// Path of the one scenario instance that the set-up fills and the providers are called on. Its
// last part must match the name given to QoUtCreateInst in World.
constexpr const char* kSc = "/Application/PYX/Scenario/bench";
// 9 x 500 gives 4500 residual blocks, but the last iteration alone holds 500 x 200 = 100 000
// observations, the item count of the residual benchmarks.
constexpr int kIters = 9, kBlocks = 500, kObs = 200;

// Finds the instance's extension named "KELM" and returns its data as T, or null when the instance
// or the extension is missing. Nothing checks T, so the caller must name the type that belongs to
// the class in the path. List entries count from 1.
template <class T>
T* Ext(const std::string& path) {
  QoErr e = 0;
  QoTInst* in = QoObjResolveInst(path.c_str(), e);
  if (!in || !in->exts) return nullptr;
  for (int32_t i = 1, n = QoUtListNumEntries(in->exts, e); i <= n; ++i) {
    auto* x = static_cast<QoTExtInst*>(QoUtListGetNthEntry(i, in->exts, e));
    if (x && x->ext && std::string(x->ext->name) == "KELM") return reinterpret_cast<T*>(x->data);
  }
  return nullptr;
}

// For lists that only borrow their entries, such as the string literals in Request.
void NoFree(void*, QoErr& e) { e = 0; }

// The results that all benchmarks share, built once through W(). sc stays null when the
// application does not start.
struct World {
  std::string tmp;
  QoTODScenario* sc = nullptr;
  int objects = 0;
  World() {
    char dir[] = "/tmp/pyxbenchodrXXXXXX";
    tmp = mkdtemp(dir) ? dir : "/tmp";
    // Set before QoPyxInit, so that a start which reads these variables finds the temporary
    // directories and not the user's own.
    setenv("XDG_DATA_HOME", (tmp + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    if (QoPyxInit() != 0 || !QoPyxGetApp()) return;
    QoErr e = 0;
    QoUtCreateInst("/Application/PYX/Scenario", "bench", e);
    sc = Ext<QoTODScenario>(kSc);
    // Makes tracking IDs 1 to 10 and 101 to 110, the ones the residual blocks below refer to.
    Objects(10);
    QoErr le = 0;
    sc->residuals = QoUtListCreate(QoScODResidualFree, QoUtListCmpPtr, 1, le);
    sc->estimates = QoUtListCreate(QoScODEstimateFree, QoUtListCmpPtr, 1, le);
    sc->residualSumms = QoUtListCreate(QoScODResidualSummFree, QoUtListCmpPtr, 1, le);
    for (int g = 1; g <= kIters; ++g)
      for (int b = 0; b < kBlocks; ++b) {
        auto* r = new QoTODResidBlock;
        r->measCode = b % 2 ? 51 : 52, r->arcIter = 1, r->globalIter = g;
        // Block 13, for example, gets satellite 4 and station 104.
        r->sats[0] = 1 + b % 10, r->stas[0] = 101 + b % 10;
        r->points.resize(kObs);
        for (int k = 0; k < kObs; ++k) {
          QoTODResidObs& p = r->points[size_t(k)];
          p.time = 60.0 * k, p.observed = 1e6 + k, p.residual = 0.1 * k, p.ratio = 0.5,
          p.elevation = 0.3;
          // Marks k = 0, 17, ... 187, which is 12 of the 200 observations, so both editing texts
          // occur in a report.
          p.edited = k % 17 == 0;
        }
        QoUtListAddEntry(r, sc->residuals, le);
        auto* x = new QoTODEstimate;
        x->objectName = "s" + std::to_string(1 + b % 10), x->paramName = "X Position",
        x->arcIter = 1, x->globalIter = g;
        x->finalValue = b;
        QoUtListAddEntry(x, sc->estimates, le);
        auto* s = new QoTODResidSumm;
        s->kind = 1, s->arcIter = 1, s->globalIter = g, s->v2 = kObs, s->v3 = 0.1, s->measCode = 51;
        QoUtListAddEntry(s, sc->residualSumms, le);
      }
    // Must equal the iteration numbers stored above: the floors compare records with these two to
    // pick the latest solution.
    sc->lastArcIter = 1, sc->lastGlobalIter = kIters;
  }
  // n satellites s1.. and facilities f1.. with tracking IDs 1.. and 101..
  void Objects(int n) {
    QoErr e = 0;
    // Starts after the last object made, so a call with 100 after one with 10 creates only numbers
    // 11 to 100.
    for (int i = objects + 1; i <= n; ++i) {
      const std::string s = "s" + std::to_string(i), f = "f" + std::to_string(i);
      QoUtCreateInst((std::string(kSc) + "/Satellite").c_str(), s.c_str(), e);
      QoUtCreateInst((std::string(kSc) + "/Facility").c_str(), f.c_str(), e);
      if (auto* v = Ext<QoTODVehicle>(std::string(kSc) + "/Satellite/" + s)) v->trackingId = i;
      if (auto* a = Ext<QoTODFacility>(std::string(kSc) + "/Facility/" + f))
        a->trackingId = 100 + i;
    }
    objects = n;
  }
  // 1 000 blocks naming tracked objects among the first n
  void Blocks(int n) {
    // The benchmark library may run a benchmark function several times, and each run builds a new
    // summary, so the former one is released first.
    QoODTrkSummFree(sc->trkSumm);
    QoErr e = 0;
    sc->trkSumm = static_cast<QoTODTrkSumm*>(QoMMemAlloc(1, sizeof(QoTODTrkSumm), e));
    std::strcpy(sc->trkSumm->earliest, " 1 Jul 2007 12:00:00.00");
    // tail points at the link to fill next, so blocks are appended in order without walking the
    // chain and the first needs no special case.
    QoTODTrkBlock** tail = &sc->trkSumm->elements;
    for (int b = 0; b < 1000; ++b) {
      auto* el = static_cast<QoTODTrkBlock*>(QoMMemAlloc(1, sizeof(QoTODTrkBlock), e));
      el->number = b + 1, el->ninth = 51, el->values[0] = 10;
      std::strcpy(el->start, " 1 Jul 2007 12:00:00.00");
      std::strcpy(el->stop, " 1 Jul 2007 13:00:00.00");
      // With n = 10, block 13 names facility ID 104 and satellite ID 1 + 91 % 10 = 2. As 7 shares
      // no factor with 10 or 100, every satellite up to n is used.
      el->values[1] = 101 + b % n, el->values[2] = 1 + (b * 7) % n;
      *tail = el, tail = &el->next;
    }
  }
  ~World() {
    QoErr e = 0;
    QoPyxStop(e);
    std::filesystem::remove_all(tmp);
  }
};

// The first call builds the world. Benchmarks call this ahead of their timed loop, which keeps the
// set-up out of the measured time.
World& W() {
  static World* w = new World;
  return *w;
}

// A data request for the named elements. The list holds the caller's pointers, so the names must
// outlive the request.
struct Request {
  QoTRpDataRequest rq{};
  explicit Request(const std::vector<const char*>& names) {
    QoErr e = 0;
    rq.wantData = 1;
    rq.elements = QoUtListCreate(NoFree, QoUtListCmpPtr, 1, e);
    for (const char* n : names) QoUtListAddEntry(const_cast<char*>(n), rq.elements, e);
  }
  ~Request() {
    QoErr e = 0;
    QoUtListDelete(rq.elements, e);
  }
};

// Times one provider call together with the release of its answer. rows affects only the reported
// items per second and must be the number of rows one call stands for.
void Provider(benchmark::State& state, const char* service, const std::vector<const char*>& names,
              int64_t rows) {
  World& w = W();
  if (!w.sc) return state.SkipWithError("no world");
  Request r(names);
  for (auto _ : state) {
    QoErr e = 0;
    auto* a = reinterpret_cast<QoTRpDataResult*>(
        ExecFirst(kSc, QO_LOCAL, service, reinterpret_cast<QoWord>(&r.rq), e));
    if (!a) return state.SkipWithError("no answer");
    // Freed inside the loop because the floors also delete their rows there; both sides then carry
    // the cost of release.
    QoRpDataAnswerFree(a, 0, e);
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

const std::vector<const char*> kResid = {"Time",           "Obs Value", "Resid Value",
                                         "Ratio to Sigma", "Editing",   "Elevation"};

void BM_Residuals(benchmark::State& s) {
  Provider(s, "Residuals", kResid, int64_t(kBlocks) * kObs);
}
void BM_Estimates(benchmark::State& s) {
  Provider(s, "Estimates",
           {"Object", "Label", "Final Solution", "A Priori Value", "Delta", "A Priori Sigma"},
           kBlocks);
}
void BM_ResidSumm(benchmark::State& s) {
  // Counts 500 x 9 = 4500 records, in step with the floor below, whose filter keeps every
  // iteration.
  Provider(s, "ResidSumm",
           {"Glb Iter", "Arc Iter", "Num Obs", "Resid Mean", "Resid RMS", "Measurement Type"},
           int64_t(kBlocks) * kIters);
}

// The floor: the latest iteration's doubles (and the editing texts) copied into row blocks.
void BM_ResidualsFloor(benchmark::State& state) {
  World& w = W();
  if (!w.sc) return state.SkipWithError("no world");
  for (auto _ : state) {
    QoErr e = 0;
    QoTList* rows = QoUtListCreate(QoRpDataRowFree, QoRpDataRowCompare, 1, e);
    for (int32_t i = 1, n = QoUtListNumEntries(w.sc->residuals, e); i <= n; ++i) {
      auto* b = static_cast<const QoTODResidBlock*>(QoUtListGetNthEntry(i, w.sc->residuals, e));
      // Skips 4000 of the 4500 blocks. The global iteration is enough here, since every block has
      // arc iteration 1.
      if (b->globalIter != w.sc->lastGlobalIter) continue;
      const int32_t m = int32_t(b->points.size());
      for (int k = 0; k < 5; ++k) {
        QoTRpDataRow* r = QoRpDataRowNew(kResid[size_t(k)], QO_RP_REAL, m, e);
        auto* v = static_cast<double*>(r->values);
        // Reads five consecutive doubles starting at time, so k = 0 is the time itself. Those
        // fields must stay adjacent doubles in QoTODResidObs.
        for (int32_t j = 0; j < m; ++j) v[j] = (&b->points[size_t(j)].time)[k];
        QoUtListAddEntry(r, rows, e);
      }
      QoTRpDataRow* t = QoRpDataRowNew("Editing", QO_RP_TEXT, m, e);
      for (int32_t j = 0; j < m; ++j)
        QoRpDataRowSetText(t, j, b->points[size_t(j)].edited ? "*" : " ", 1, e);
      QoUtListAddEntry(t, rows, e);
    }
    // The list was created with QoRpDataRowFree, so this also frees the rows added to it.
    QoUtListDelete(rows, e);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kBlocks) * kObs);
}

// Floors of the two others: the kept records' values copied into rows of the same kinds.
template <class T, class Keep, class Fill>
void Floor(benchmark::State& state, QoTList* list, int texts, int reals, Keep keep, Fill fill) {
  int64_t items = 0;
  for (auto _ : state) {
    QoErr e = 0;
    // Records are gathered first because a row needs its length when it is created.
    std::vector<const T*> kept;
    for (int32_t i = 1, n = QoUtListNumEntries(list, e); i <= n; ++i) {
      auto* x = static_cast<const T*>(QoUtListGetNthEntry(i, list, e));
      if (keep(*x)) kept.push_back(x);
    }
    const int32_t m = int32_t(kept.size());
    QoTList* rows = QoUtListCreate(QoRpDataRowFree, QoRpDataRowCompare, 1, e);
    for (int k = 0; k < texts + reals; ++k) {
      // Text rows come first, then the reals. The fill function receives the same k and must split
      // at the same point, or it would write one kind of value into the other kind of row.
      QoTRpDataRow* r = QoRpDataRowNew("x", k < texts ? QO_RP_TEXT : QO_RP_REAL, m, e);
      for (int32_t j = 0; j < m; ++j) fill(*kept[size_t(j)], k, r, j);
      QoUtListAddEntry(r, rows, e);
    }
    QoUtListDelete(rows, e);
    items = m;
  }
  state.SetItemsProcessed(state.iterations() * items);
}
void BM_EstimatesFloor(benchmark::State& state) {
  World& w = W();
  Floor<QoTODEstimate>(
      state, w.sc->estimates, 2, 4,
      [&](const QoTODEstimate& x) {
        // Keeps 500 of the 4500 estimates, one for each block of the last iteration.
        return x.arcIter == w.sc->lastArcIter && x.globalIter == w.sc->lastGlobalIter;
      },
      [](const QoTODEstimate& x, int k, QoTRpDataRow* r, int32_t j) {
        QoErr e = 0;
        if (k < 2) {
          const std::string& t = k == 0 ? x.objectName : x.paramName;
          QoRpDataRowSetText(r, j, t.data(), t.size(), e);
        } else {
          // k = 2 to 5 reads four consecutive doubles from value1 on, so their order in
          // QoTODEstimate matters.
          static_cast<double*>(r->values)[j] = (&x.value1)[k - 2];
        }
      });
}
void BM_ResidSummFloor(benchmark::State& state) {
  World& w = W();
  Floor<QoTODResidSumm>(
      state, w.sc->residualSumms, 1, 5, [](const QoTODResidSumm&) { return true; },
      [](const QoTODResidSumm& x, int k, QoTRpDataRow* r, int32_t j) {
        QoErr e = 0;
        if (k == 0) {
          // A fixed text stands in for the measurement name, so the floor pays for storing the
          // text but not for finding it.
          QoRpDataRowSetText(r, j, "Two-Way Range", e);
        } else {
          // The count v2 is converted because the row holds doubles.
          static_cast<double*>(r->values)[j] = k == 1   ? x.v3
                                               : k == 2 ? x.v4
                                               : k == 3 ? x.v6
                                               : k == 4 ? x.v7
                                                        : double(x.v2);
        }
      });
}

void BM_TrkBlockInfo(benchmark::State& state) {
  World& w = W();
  if (!w.sc) return state.SkipWithError("no world");
  const int n = int(state.range(0));
  // Objects must exist before blocks name their IDs. Both steps run ahead of Provider's loop and
  // are not timed.
  w.Objects(n);
  w.Blocks(n);
  Provider(state, "TrkBlockInfo",
           {"Block", "Start Time", "Measurement Type", "Facility", "Satellite"}, 1000);
}

BENCHMARK(BM_Residuals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResidualsFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Estimates)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EstimatesFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResidSumm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResidSummFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrkBlockInfo)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

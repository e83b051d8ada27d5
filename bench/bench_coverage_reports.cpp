// The coverage report providers over a Global 1-degree grid whose points hold a day of
// accesses of 24 assets (the generator of bench_fom.cpp, so tools/bench_coverage_reports_peer.py
// makes the same intervals): PercentCov over the day at 60 s, CoverageByAsset, CoverageGaps
// (about a million gaps) and ValByPoint of a NumberOfAccesses figure of merit.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchCoverageGrid.h"
#include "addons/coverage/QoCov.h"
#include "addons/coverage/fom/QoFom.h"
#include "addons/coverage/reports/QoCvRpt.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "reports/QoRpData.h"
#include "time/QoUtInterval.h"

namespace {

using benchcov::kDay;
// Class and instance names alternate in these paths, and they have to match the class tree and the
// instances that Classes() makes.
constexpr char kCov[] = "/Bench/B/CoverageDefinition/cov";
constexpr char kFom[] = "/Bench/B/CoverageDefinition/cov/FigureOfMerit/fom";

// The coverage instance's data is this global itself, so whatever World writes into it is what the
// providers read through the path.
QoTCvDefinition g_def{};
QoTFmDefinition g_fm{};
QoTCvTimePeriod g_interval{0, kDay, nullptr, nullptr};

// Hands out the global's address instead of allocating, so creating the instance neither copies
// nor resets the definition World has already filled.
QoWord NewCov(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(&g_def);
}
QoWord NewFom(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(&g_fm);
}
// The root instance holds a small heap record of its own, which the Bench class's UNLOAD frees;
// the other two classes hand out globals.
QoWord NewBench(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoMMemNew<int32_t>(err));
}
// Frees nothing, because the data of the classes that use it are globals.
QoWord Unload(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }
// Each call allocates a fresh pair of start and stop, and returns null when the allocation fails.
QoWord Interval(const char*, QoWord, QoWord, QoErr& err) {
  auto* out = static_cast<double*>(QoMMemAlloc(2, sizeof(double), err));
  if (out) out[0] = 0, out[1] = kDay;
  return reinterpret_cast<QoWord>(out);
}

// The same generator as bench_fom.cpp: about four passes a day of each of 24 assets, 5 to 15
// minutes each; the assets are records of their own here, so that CoverageByAsset finds them.
struct World {
  std::vector<QoTCvPoint*> points;
  // Only the addresses matter: the points' accesses and the asset list name an asset by the same
  // record address. World must therefore stay where it was built, which the static in W() ensures.
  int32_t assetRecords[24] = {};
  World() {
    QoErr e = 0;
    QoUtObjectInit(e);
    QoCvRegisterAll(e);
    QoFmRegisterTypes(e);
    g_def.interval = &g_interval;
    // The generator's asset numbers start at 1, so asset 1 maps to record 0 and asset 24 to record
    // 23.
    benchcov::BuildDayGrid(
        g_def, points, [this](int a) { return reinterpret_cast<QoWord>(&assetRecords[a - 1]); });
    // every region holds an access, so that the walks take it
    for (int32_t i = 0; i < g_def.grid.regions->count; ++i) {
      auto* r = static_cast<QoTCvRegion*>(g_def.grid.regions->entries[i]);
      if (!r->accesses) r->accesses = QoCvNewAccessList(e);
      // The added access covers the whole day under the first asset and goes on the region's list,
      // not on any point's.
      QoCvAddAccess(&r->accesses, 0, kDay, reinterpret_cast<QoWord>(&assetRecords[0]), e);
    }
    // the cell areas, for the peer's percentages
    if (const char* file = std::getenv("PYX_BENCH_AREAS"))
      if (FILE* f = std::fopen(file, "w")) {
        // Seventeen significant digits let a double be read back exactly.
        for (const QoTCvPoint* p : points) std::fprintf(f, "%.17g\n", p->area);
        std::fclose(f);
      }
    g_def.assets = QoCvNewAssetList(e);
    for (int32_t& rec : assetRecords)
      QoUtListAddEntry(QoCvNewAsset(reinterpret_cast<QoWord>(&rec), nullptr, QO_CV_ASSET_ACTIVE, e),
                       g_def.assets, e);
    g_fm.parent = &g_def;
    // The lookup by name relies on the types registered at the top of this constructor.
    g_fm.type = QoFmTypeLookup("NumberOfAccesses", e);
    auto* c = QoMMemNew<QoTFmCountDefn>(e);
    c->interval = {0, kDay, 0, nullptr};
    c->spanDays = 1;
    g_fm.defn = c;
    Classes();
  }
  // Defines three classes, nests them as the paths require and creates one instance of each. It
  // runs last in the constructor, once both globals are filled.
  void Classes() {
    QoErr e = 0;
    int32_t n = 0;
    const QoTMethod* rpt = QoCvReportMethods(&n);
    std::vector<QoTMethod> cov = {{"NEW", NewCov, 0},
                                  {"UNLOAD", Unload, 0},
                                  {"GetCoverageInterval", Interval, 0},
                                  {"GetAssets", QoCvGetAssets, 0}};
    cov.insert(cov.end(), rpt, rpt + n);
    // The method tables are static so that the pointers given to QoUtDefineClass stay valid after
    // this method returns.
    static std::vector<QoTMethod> covTable = cov;
    const QoTMethod* frpt = QoFmReportMethods(&n);
    static std::vector<QoTMethod> fomTable = {{"NEW", NewFom, 0}, {"UNLOAD", Unload, 0}};
    fomTable.insert(fomTable.end(), frpt, frpt + n);
    const QoTMethod* hooks = QoFmTypeHooks(&n);  // the types' data of a time
    // Both inserts come before data() is taken below, since growing the vector can move its
    // entries.
    fomTable.insert(fomTable.end(), hooks, hooks + n);
    static const QoTMethod bench[] = {{"NEW", NewBench, 0},
                                      {"UNLOAD",
                                       [](const char*, QoWord d, QoWord, QoErr& err) {
                                         QoMMemFree(reinterpret_cast<void*>(d), err);
                                         return QoWord{0};
                                       },
                                       0}};
    // The count 2 must agree with the entries of the bench table.
    QoUtDefineClass("Bench", bench, 2, e);
    QoUtDefineClass("CoverageDefinition", covTable.data(), static_cast<int32_t>(covTable.size()),
                    e);
    QoUtDefineClass("FigureOfMerit", fomTable.data(), static_cast<int32_t>(fomTable.size()), e);
    // Each further group is opened right after a class is added, which puts the next class beneath
    // it: Bench, then CoverageDefinition, then FigureOfMerit. Three pops match the three groups,
    // and only the outermost handle is kept to build the tree.
    QoTHandle top = QoUtCreateGroup(1, e);
    QoUtAddToGroup(QoUtCreateClass("Bench", e), e);
    QoUtCreateGroup(1, e);
    QoUtAddToGroup(QoUtCreateClass("CoverageDefinition", e), e);
    QoUtCreateGroup(1, e);
    QoUtAddToGroup(QoUtCreateClass("FigureOfMerit", e), e);
    QoUtPopGroup(e);
    QoUtPopGroup(e);
    QoUtPopGroup(e);
    QoUtBuildClassTree(top, e);
    // Parents come first, as each path runs through the instance made before it.
    QoUtCreateInst("/Bench", "B", e);
    QoUtCreateInst("/Bench/B/CoverageDefinition", "cov", e);
    QoUtCreateInst("/Bench/B/CoverageDefinition/cov/FigureOfMerit", "fom", e);
    // The figure of merit lies beneath the other two instances, so the process stops here rather
    // than time providers on a missing tree.
    if (!QoUtGetInstData(kFom, e)) std::abort();
  }
};

// Built on the first call and shared by all four benchmarks.
World& W() {
  static World w;
  return w;
}

// The element list points into the strings of names, and rq points at step, so a Request must not
// be copied or moved, nor its names changed, once built.
struct Request {
  std::vector<std::string> names;
  QoTList* elements = nullptr;
  QoTList* intervals = nullptr;
  // In seconds: a day holds 1440 such steps.
  double step = 60;
  QoTRpDataRequest rq{};
  explicit Request(std::vector<std::string> n) : names(std::move(n)) {
    QoErr e = 0;
    // The list does not free its entries, because the strings belong to names.
    elements = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    for (std::string& s : names) QoUtListAddEntry(s.data(), elements, e);
    intervals = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
    auto* iv = QoMMemNew<QoTUtInterval>(e);
    *iv = {0, kDay, 0, nullptr};
    QoUtListAddEntry(iv, intervals, e);
    rq = {1, intervals, &step, nullptr, elements, {}};
  }
};

// The first value of the named row of the first piece, and the rows' length.
double First(const QoTRpDataResult* a, const char* name, int32_t* count) {
  // A null answer or an empty list leaves piece null, which skips the loop and ends in NAN.
  auto* piece = a && a->list && a->list->count
                    ? static_cast<const QoTUtInterval*>(a->list->entries[0])
                    : nullptr;
  auto* rows = piece ? static_cast<const QoTList*>(piece->extra) : nullptr;
  for (int32_t i = 0; rows && i < rows->count; ++i) {
    auto* r = static_cast<const QoTRpDataRow*>(rows->entries[i]);
    if (std::strcmp(r->name, name) != 0) continue;
    *count = r->count;
    // Any row not marked integer is read as doubles, so the caller must name a numeric row.
    return r->valueType == QO_RP_INTEGER ? static_cast<const int32_t*>(r->values)[0]
                                         : static_cast<const double*>(r->values)[0];
  }
  // Without a matching row, count keeps the value the caller gave it.
  return NAN;
}

void Provider(benchmark::State& state, const char* path, const char* service,
              std::vector<std::string> names, const char* check) {
  // Builds the world before the timed loop, so that its cost stays out of the first measurement.
  W();
  Request r(std::move(names));
  double first = 0;
  int32_t count = 0;
  // One request serves every iteration; the time covers the provider's call, the search for the
  // checked row and the freeing of the answer.
  for (auto _ : state) {
    QoErr e = 0;
    auto* a = reinterpret_cast<QoTRpDataResult*>(
        ExecFirst(path, QO_LOCAL, service, reinterpret_cast<QoWord>(&r.rq), e));
    if (!a) {
      state.SkipWithError("no answer");
      return;
    }
    first = First(a, check, &count);
    QoRpDataAnswerFree(a, 0, e);
  }
  // Both counters come from the last iteration and show that the provider really answered: a
  // missing row gives 0 rows and a first value of NAN.
  state.counters["rows"] = count;
  state.counters["first"] = first;
}

void BM_PercentCov(benchmark::State& s) {
  Provider(s, kCov, "PercentCov", {"Time", "Percent Coverage", "Percent Accum Coverage"},
           "Percent Coverage");
}
void BM_CoverageByAsset(benchmark::State& s) {
  // The checked row is a percentage, as the asset names are text and First reads numbers.
  Provider(s, kCov, "CoverageByAsset",
           {"Asset Name", "Minimum % Coverage", "Average % Coverage", "Accumulated % Coverage"},
           "Average % Coverage");
}
void BM_CoverageGaps(benchmark::State& s) {
  Provider(s, kCov, "CoverageGaps", {"Duration", "Percent Under", "Percent Over"}, "Duration");
}
void BM_ValByPoint(benchmark::State& s) {
  // This provider is asked on the figure of merit's path, the other three on the coverage
  // definition's.
  Provider(s, kFom, "ValByPoint", {"Latitude", "Longitude", "FOM Value"}, "FOM Value");
}
BENCHMARK(BM_PercentCov)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoverageByAsset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoverageGaps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValByPoint)->Unit(benchmark::kMillisecond);

}  // namespace

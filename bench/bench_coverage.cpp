// Coverage computation on the started program's default scenario: a Global grid over a
// Walker constellation made from Sat1 (6 planes), computed level by level, against the
// naive road (every point's access over the whole interval, no region windows); and the
// computation with the scenario's map painted at each report of progress, as on a display.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "BenchAllocs.h"
#include "addons/coverage/QoCov.h"
#include "app/QoPyx.h"
#include "app/QoPyxInit.h"
#include "app/QoPyxStartScen.h"
#include "core/QoDbSubObj.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxMapWinOps.h"
#include "graphics/QoGxRender.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/access/QoIvIntrpData.h"
#include "objects/vehicles/paths/QoVeWalker.h"
#include "render/QoGxQtCanvas.h"

namespace {

constexpr const char* kScen = "/Application/PYX/Scenario/Default";
constexpr double kDeg = 0.017453292519943295;
const std::string kSlot = std::string(kScen) + "/CoverageDefinition";

// A copy of Sat1 propagated over two days at the given step (s), loaded as `name`: Sat1's file
// with its stop times a day later and its time step replaced. Empty when it fails.
std::string TwoDaySeed(const std::string& tmp, const std::string& name, int step) {
  const std::string sat1 = std::string(kScen) + "/Satellite/Sat1";
  const std::string dir = tmp + "/" + name;
  std::filesystem::create_directories(dir);
  QoTDbSaveRequest save{sat1.c_str(), dir.c_str(), 0, 0, 0, 0, 0};
  QoErr e = 0;
  ExecFirst(sat1.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&save), e);
  std::ifstream in(dir + "/Sat1.sa");
  std::stringstream text;
  text << in.rdbuf();
  std::string file = text.str();
  const std::string before = file;
  file = std::regex_replace(file, std::regex("(StopTime\\s+)2 Jul 2007"), "$013 Jul 2007");
  file = std::regex_replace(file, std::regex("(TimeStep\\s+)60\\.0+"),
                            "$01" + std::to_string(step) + ".0",
                            std::regex_constants::format_first_only);
  file = std::regex_replace(file, std::regex("(Name\\s+)Sat1"), "$01" + name);
  if (file == before) return "";
  std::ofstream(dir + "/" + name + ".sa") << file;
  const std::string classPath = std::string(kScen) + "/Satellite";
  QoUtCreateInst(classPath.c_str(), name.c_str(), e);
  if (e) return "";
  std::string path = classPath + "/" + name;
  QoTLoadRequest load{path.c_str(), dir.c_str(), 0, 0};
  ExecFirst(path.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&load), e);
  if (e) return "";
  Exec(path.c_str(), QO_DOWN, "LoadPP", 0, nullptr, e);
  e = 0;
  ExecFirst(path.c_str(), QO_LOCAL, "LoadPP", 0, e);
  return path;
}

struct World {
  bool ok = false;
  std::vector<QoWord> sats;  // the Walker copies, 24
  // four Walker copies (2 planes of 2) of a two-day seed, by its time step (s)
  std::map<int, std::vector<QoWord>> twoDay;
  World() {
    char dir[] = "/tmp/pyxbenchcovXXXXXX";
    const std::string tmp = mkdtemp(dir) ? dir : "/tmp";
    setenv("XDG_DATA_HOME", (tmp + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    if (QoPyxInit() != 0) return;
    QoErr err = 0;
    QoPyxStartScenario(err);
    if (err) return;
    const std::string seed = std::string(kScen) + "/Satellite/Sat1";
    QoTList* l = QoVeWalkerCreate(seed.c_str(), 6, 4, 0, 1, 0, 6.283185307179586, 0, err);
    for (int32_t i = 0; l && i < l->count; ++i)
      sats.push_back(reinterpret_cast<QoWord>(l->entries[i]));
    if (l) QoUtListDeleteShallow(l, err);
    ok = sats.size() == 24;
    for (int step : {60, 30}) {
      const std::string seed2 = TwoDaySeed(tmp, "Twoday" + std::to_string(step), step);
      if (seed2.empty()) continue;
      QoErr we = 0;
      QoTList* w = QoVeWalkerCreate(seed2.c_str(), 2, 2, 0, 1, 0, 6.283185307179586, 0, we);
      for (int32_t i = 0; w && i < w->count; ++i) {
        // the copies' tables must have the asked step and two days, or the comparison says nothing
        const QoWord sat = reinterpret_cast<QoWord>(w->entries[i]);
        QoErr se = 0;
        char* sp = QoUtGetInstPath(sat, se);
        const std::string p = sp ? sp : "";
        QoMMemFree(sp, se);
        auto* got = reinterpret_cast<double*>(ExecFirst(p.c_str(), QO_LOCAL, "StepSize", 0, se));
        auto* span =
            reinterpret_cast<QoTUtInterval*>(ExecFirst(p.c_str(), QO_LOCAL, "TimePeriod", 0, se));
        const bool fit = got && span && std::fabs(*got - step) < 1e-6 &&
                         span->stop - span->start >= 2 * 86400.0 - 1;
        if (!fit)
          std::fprintf(stderr, "%s: step %g s over %g s, not %d s over two days\n", p.c_str(),
                       got ? *got : -1.0, span ? span->stop - span->start : -1.0, step);
        QoMMemFree(got, se);
        QoMMemFree(span, se);
        if (fit) twoDay[step].push_back(sat);
      }
      if (w) QoUtListDeleteShallow(w, we);
    }
  }
};

World& W() {
  static World w;
  return w;
}

int gCount = 0;

int64_t& Presents() {
  static int64_t n = 0;
  return n;
}

// A new Global definition at the resolution with the first n satellites, manual update,
// over [start, start + span]; built, not computed.
std::string Make(double resDeg, int n, double span, const std::vector<QoWord>* assets = nullptr) {
  const std::string name = "b" + std::to_string(gCount++);
  QoErr err = 0;
  QoUtCreateInst(kSlot.c_str(), name.c_str(), err);
  std::string path = kSlot + "/" + name;
  auto* d = reinterpret_cast<QoTCvDefinition*>(QoUtGetInstData(path.c_str(), err));
  d->updateMode = 0;
  d->grid.latRes = d->grid.lonRes = resDeg * kDeg;
  d->useScenarioInterval = 0;
  d->interval->stop = d->interval->start + span;
  QoCvBuildGrid(path.c_str(), d, err);
  for (int i = 0; i < n; ++i) QoCvAddAsset(path.c_str(), d, (assets ? *assets : W().sats)[i], err);
  return path;
}

QoTCvDefinition* Def(const std::string& path) {
  QoErr e = 0;
  return reinterpret_cast<QoTCvDefinition*>(QoUtGetInstData(path.c_str(), e));
}

double Points(QoTCvDefinition* d) {
  double n = 0;
  QoErr e = 0;
  QoCvWalkPoints(HUGE_VAL, d->grid.regions, d->grid.builtLevel, QoCvCountPoint, &n, e);
  return n;
}

// A computation's definition from the args: resolution (tenths of a degree), satellites,
// span (hours), threads (0: PYX_JOBS when set, else the processors the process may run on,
// 2 under taskset -c 0,1)
struct Case {
  int n;
  double span;
  std::string path;
  QoTCvDefinition* d;
};
Case MakeCase(benchmark::State& state) {
  const int n = static_cast<int>(state.range(1));
  const double span = state.range(2) * 3600.0;
  QoCvSetThreadCount(static_cast<int32_t>(state.range(3)));
  state.counters["threads"] = QoCvThreadCount();
  const std::string path = Make(state.range(0) / 10.0, n, span);
  return {n, span, path, Def(path)};
}

void BM_CoverageCompute(benchmark::State& state) {
  if (!W().ok) return state.SkipWithError("the program or the constellation did not start");
  const auto [n, span, path, d] = MakeCase(state);
  double points = 0, samples = 0;
  for (auto _ : state) {
    QoErr err = 0;
    QoCvClearAccesses(path.c_str(), d, 0, err);
    const int64_t grid = QoIvGridPointCount();
    QoCvComputeAccesses(path.c_str(), d, nullptr, err);
    if (err) return state.SkipWithError("the computation failed");
    samples = static_cast<double>(QoIvGridPointCount() - grid);
    points = Points(d);
  }
  state.counters["points"] = points;
  // what the point searches had to look at: the search's samples (counted on the calling
  // thread, so with one thread only), and the share of the interval the regions' windows
  // leave each asset
  if (QoCvThreadCount() == 1) state.counters["samples_per_point_asset"] = samples / (points * n);
  double windows = 0;
  for (int32_t r = 0; r < d->grid.regions->count; ++r) {
    const QoTList* a = static_cast<QoTCvRegion*>(d->grid.regions->entries[r])->accesses;
    for (int32_t i = 0; a && i < a->count; ++i) {
      const auto* iv = static_cast<const QoTUtInterval*>(a->entries[i]);
      windows += iv->stop - iv->start;
    }
  }
  state.counters["region_window_share"] = windows / (d->grid.regions->count * n * span);
  state.counters["point_asset_days"] = benchmark::Counter(
      points * n * span / 86400.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  QoCvSetThreadCount(0);
  QoErr e = 0;
  QoUtUnloadInst(path.c_str(), e);
}
BENCHMARK(BM_CoverageCompute)
    ->Args({50, 24, 24, 1})
    ->Args({50, 24, 24, 0})
    ->Args({20, 12, 24, 0})
    ->Args({20, 24, 24, 0})
    ->Args({20, 24, 12, 0})
    ->Args({10, 24, 24, 0})
    ->Args({10, 24, 24, 1})
    ->Args({10, 24, 24, 8})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// The computation as a user meets it on a display: the map of the scenario painted as each
// region and each region's points report their progress (the default map at 1920 x 1080 on
// the drawing device), the definition's progress shown. Registered last: once the drawing
// device is there, it stays. args as above
void BM_CoverageComputeShown(benchmark::State& state) {
  if (!W().ok) return state.SkipWithError("the program or the constellation did not start");
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QoGxQtInstall();
  QoTGxMapEntry* map = QoGxMapFirst();
  if (!map || !map->window) return state.SkipWithError("the scenario has no map");
  QoGxMapSetDrawingSize(map, 1920, 1080);
  QoGxMapRedraw(map);
  const Case c = MakeCase(state);
  const std::string& path = c.path;
  QoTCvDefinition* d = c.d;
  {
    // its map graphics, as a definition the program makes has them
    QoErr e = 0;
    ExecFirst(path.c_str(), QO_LOCAL, "InitGfx", 0, e);
    if (e || !d->gfx) return state.SkipWithError("the definition has no map graphics");
  }
  const int32_t painted = map->window->staticRebuilds;
  int64_t presents = 0;
  QoGxSetPresent([](QoTGxWindow*, QoGxCanvas*) { ++Presents(); });
  for (auto _ : state) {
    QoErr err = 0;
    QoCvClearAccesses(path.c_str(), d, 0, err);
    const int64_t before = Presents();
    QoCvComputeAccesses(path.c_str(), d, nullptr, err);
    if (err) return state.SkipWithError("the computation failed");
    presents += Presents() - before;
  }
  QoGxSetPresent(nullptr);
  state.counters["map_paints"] = static_cast<double>(presents);
  state.counters["static_rebuilds"] = map->window->staticRebuilds - painted;
  QoCvSetThreadCount(0);
  QoErr e = 0;
  QoUtUnloadInst(path.c_str(), e);
}

// The peer: the naive road on the same grid, every point asked over the whole interval, on
// the main thread (the messages of the asking keep it there).
void BM_CoverageNaive(benchmark::State& state) {
  if (!W().ok) return state.SkipWithError("the program or the constellation did not start");
  const double res = state.range(0) / 10.0;
  const int n = static_cast<int>(state.range(1));
  const double span = state.range(2) * 3600.0;
  const std::string path = Make(res, n, span);
  QoTCvDefinition* d = Def(path);
  const std::string probe = std::string(kScen) + "/Target/naiveprobe";
  QoErr err = 0;
  QoUtCreateInst((std::string(kScen) + "/Target").c_str(), "naiveprobe", err);
  for (auto _ : state) {
    const int64_t grid = QoIvGridPointCount();
    QoTList* w = nullptr;
    QoCvAddAccess(&w, d->interval->start, d->interval->stop, 0, err);
    std::vector<QoTList*> caches(n, nullptr);
    long found = 0;
    for (int32_t r = 0; r < d->grid.regions->count; ++r) {
      auto* reg = static_cast<QoTCvRegion*>(d->grid.regions->entries[r]);
      for (int32_t li = 0; reg->levels && li < reg->levels->count; ++li) {
        auto* lv = static_cast<QoTCvLevel*>(reg->levels->entries[li]);
        for (int32_t k = 0; lv->kind == 1 && k < lv->items->count; ++k) {
          auto* p = static_cast<QoTCvPoint*>(lv->items->entries[k]);
          const double pos[3] = {p->latitude, p->longitude, 0};
          ExecFirst(probe.c_str(), QO_LOCAL, "SetPos", reinterpret_cast<QoWord>(pos), err);
          for (int s = 0; s < n; ++s) {
            const std::string sat = [&] {
              QoErr e = 0;
              char* sp = QoUtGetInstPath(W().sats[s], e);
              std::string out = sp ? sp : "";
              QoMMemFree(sp, e);
              return out;
            }();
            QoTCvComputeRequest req{probe.c_str(), 1, 1, 1, w, 1, caches[s], nullptr};
            auto* got = reinterpret_cast<QoTList*>(ExecFirst(
                sat.c_str(), QO_LOCAL, "ComputeCoverage", reinterpret_cast<QoWord>(&req), err));
            caches[s] = req.constraintCache;
            found += got ? got->count : 0;
            QoUtListDelete(got, err);
          }
        }
      }
    }
    for (QoTList* c : caches) QoUtListDelete(c, err);
    QoUtListDelete(w, err);
    benchmark::DoNotOptimize(found);
    state.counters["samples_per_point_asset"] =
        static_cast<double>(QoIvGridPointCount() - grid) / (Points(d) * n);
  }
  QoUtUnloadInst(probe.c_str(), err);
  QoUtUnloadInst(path.c_str(), err);
}
BENCHMARK(BM_CoverageNaive)->Args({50, 24, 24})->Unit(benchmark::kSecond)->Iterations(1);

// Allocations of the level pass per point and asset, once the grid and caches exist, over
// 6 h, 1 day and 2 days of four satellites whose tables have a 60 s or a 30 s step, and with
// the search's own step as registered or halved (the grid point's line of sight, which sets
// it, given half its angle step: twice the samples over the same windows). Beside them the
// accesses (windows) and the search's grid samples per point and asset: allocations follow
// the windows and stay the same when either step halves. One thread, so that the calling
// thread's sample count holds every search. args: span (hours), table step (s), divisor of
// the search step
void BM_CoverageAllocsPerPointAsset(benchmark::State& state) {
  if (!W().ok) return state.SkipWithError("the program or the constellation did not start");
  const auto sats = W().twoDay.find(static_cast<int>(state.range(1)));
  if (sats == W().twoDay.end() || sats->second.size() != 4)
    return state.SkipWithError("the two-day satellites were not made");
  auto* los = const_cast<QoTIvConstraintType*>(QoIvFindConstraintType("Target", "LineOfSight"));
  if (!los) return state.SkipWithError("no line of sight is registered for targets");
  const double registered = los->step;
  los->step = registered / static_cast<double>(state.range(2));  // the temporary point copies it
  QoCvSetThreadCount(1);
  const std::string path = Make(2.0, 4, state.range(0) * 3600.0, &sats->second);
  QoTCvDefinition* d = Def(path);
  QoErr err = 0;
  QoCvComputeAccesses(path.c_str(), d, nullptr, err);
  double per = 0, windows = 0, samples = 0;
  for (auto _ : state) {
    QoCvClearAccesses(path.c_str(), d, 0, err);
    const long before = g_allocs;
    const int64_t grid = QoIvGridPointCount();
    QoCvComputeAccesses(path.c_str(), d, nullptr, err);
    const double pa = Points(d) * 4;
    per = static_cast<double>(g_allocs - before) / pa;
    samples = static_cast<double>(QoIvGridPointCount() - grid) / pa;
    double n = 0;
    QoCvWalkPoints(
        HUGE_VAL, d->grid.regions, d->grid.builtLevel,
        [](double, void* item, void* data, QoErr& e) {
          e = 0;
          const QoTList* l = QoCvPointAccesses(static_cast<QoTCvPoint*>(item));
          *static_cast<double*>(data) += l ? l->count : 0;
        },
        &n, err);
    windows = n / pa;
  }
  if (err) state.SkipWithError("the computation failed");
  state.counters["allocs_per_point_asset"] = per;
  state.counters["windows_per_point_asset"] = windows;
  state.counters["samples_per_point_asset"] = samples;
  state.counters["allocs_per_window"] = windows > 0 ? per / windows : 0;
  los->step = registered;
  QoCvSetThreadCount(0);
  QoUtUnloadInst(path.c_str(), err);
}
BENCHMARK(BM_CoverageAllocsPerPointAsset)
    ->ArgsProduct({{6, 24, 48}, {60, 30}, {1}})
    ->Args({24, 60, 2})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK(BM_CoverageComputeShown)
    ->Args({50, 24, 24, 0})
    ->Args({10, 24, 24, 0})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace

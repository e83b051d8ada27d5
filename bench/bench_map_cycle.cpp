// The scenario's animation cycle as the program runs it (the step of the animation clock:
// the time display, AnimCycle down the tree, AnimCycleEnd painting every map) on the
// started program's default scenario with 100 to 5 000 more SGP4 satellites (bench/sgp4_mix.h's
// near-Earth sets, each with its ground track and label; loaded by TLEFILELOAD as the sizes
// grow), one map window of 1920 x 1080 without a screen, high-resolution coastlines.
// Counted: frames shown a second (the map's presents), how often the static layer
// (background, coastlines, grid, ground tracks) was rebuilt a frame, the segments drawn a
// frame into each layer, and the program's peak memory. Beside it the same cycle with the
// static layer forced every frame, which is what a cycle costs when something in it marks
// the static layer changed.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchRemote.h"
#include "app/QoPyx.h"
#include "app/QoPyxInit.h"
#include "app/QoPyxQtModule.h"
#include "app/QoPyxStartScen.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxMapWinOps.h"
#include "maps/QoGxMaAttr.h"
#include "render/QoGxQtCanvas.h"
#include "sgp4_mix.h"
#include "time/QoUtAnim.h"

namespace {

constexpr const char* kScen = "/Application/PYX/Scenario/Default";
constexpr int W = 1920, H = 1080;

using benchrmt::Send;

struct World {
  std::string tmp;
  QoTGxMapEntry* map = nullptr;
  bool ok = false;
  int loaded = 0;  // satellites loaded so far
  World() {
    char dir[] = "/tmp/pyxbenchcycleXXXXXX";
    tmp = mkdtemp(dir) ? dir : "/tmp";
    setenv("XDG_DATA_HOME", (tmp + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // as a run without windows starts: the maps draw in the Application's colours on Qt
    QoGxMapSetCanvasInstaller(QoGxQtInstall);
    if (QoPyxInit() != 0) return;
    QoUiInitAppColors(0);
    QoErr err = 0;
    QoPyxStartScenario(err);
    if (err) return;
    map = QoGxMapFirst();
    if (!map || !map->window) return;
    QoGxMapNeedCanvas(map);
    QoGxMapSetDrawingSize(map, W, H);
    // high-resolution coastlines at every zoom, as "Resolution High" and "SwapMapResolution No"
    // in the scenario's map section give them; the map made again as after a new projection
    QoTGxMapAttributes* a = map->gfx->attr;
    a->swapResolution = 0;
    a->resolution = 3;
    ExecFirst(kScen, QO_LOCAL, "UpdateProjGfx", 0, err);
    if (err) return;
    QoUtAnimReset();
    ok = map->window->clientWidth == W && map->window->clientHeight == H;
  }
  // Loads satellites up to n in all.
  bool Grow(int n) {
    if (!ok) return false;
    if (n <= loaded) return true;
    // the sets' epoch moved to the scenario's start, numbered 30000 on
    const std::string file = tmp + "/more.tce";
    FILE* f = std::fopen(file.c_str(), "w");
    if (!f) return false;
    std::string l1, l2;
    for (int k = loaded; k < n; ++k) {
      Sgp4MixSet(kSgp4NearEarth[k % 5], k, l1, l2);
      char n[12];
      std::snprintf(n, sizeof n, "%05d", 30000 + k);
      l1.replace(2, 5, n);
      l2.replace(2, 5, n);
      l1.replace(18, 14, "07182.50000000");
      l1.resize(68);
      l2.resize(68);
      std::fprintf(f, "%s%d\n%s%d\n", l1.c_str(), benchrmt::TleChecksum(l1), l2.c_str(),
                   benchrmt::TleChecksum(l2));
    }
    std::fclose(f);
    if (Send(kScen, "TLEFILELOAD", file) != QO_RMT_OK) return false;
    loaded = n;
    return true;
  }
  ~World() {
    QoErr e = 0;
    QoPyxStop(e);
    std::filesystem::remove_all(tmp);
  }
};

World& TheWorld() {
  static World w;
  return w;
}

// One step of the animation clock a frame (60 s of scenario time), as the step button and
// the running clock's timer both make it.
void Cycle(benchmark::State& state, bool forceStatic) {
  World& w = TheWorld();
  if (!w.ok) return state.SkipWithError("the program or the map window did not start");
  if (!w.Grow(static_cast<int>(state.range(0))))
    return state.SkipWithError("the satellites did not load");
  QoUtAnimSetTimeStep(60);
  QoUtAnimReset();
  QoTGxWindow* win = w.map->window;
  QoUtAnimStepForward();  // the first frame after a load draws everything
  const int32_t rebuilds = win->staticRebuilds;
  const int64_t staticSegs = win->staticSegmentsDrawn, dynamicSegs = win->dynamicSegmentsDrawn;
  int64_t frames = 0;
  for (auto _ : state) {
    if (forceStatic) QoGxWinSetForceRedraw(win, 1);
    if (!QoUtAnimStepForward()) return state.SkipWithError("the clock did not step");
    ++frames;
  }
  {
    QoErr e = 0;
    int32_t n = 0;
    char** names = QoUtGetInstNames((std::string(kScen) + "/Satellite").c_str(), &n, e);
    if (names) QoUtFreeNames(names, n);
    state.counters["satellites"] = n;
  }
  state.counters["frames_per_s"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  const double f = frames ? static_cast<double>(frames) : 1.0;
  state.counters["static_rebuilds_per_frame"] =
      static_cast<double>(win->staticRebuilds - rebuilds) / f;
  state.counters["static_segments_per_frame"] =
      static_cast<double>(win->staticSegmentsDrawn - staticSegs) / f;
  state.counters["dynamic_segments_per_frame"] =
      static_cast<double>(win->dynamicSegmentsDrawn - dynamicSegs) / f;
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
}

void BM_AnimCycle(benchmark::State& state) { Cycle(state, false); }
void BM_AnimCycleStaticEveryFrame(benchmark::State& state) { Cycle(state, true); }

// the sizes grow in this order: each loads only the satellites it adds
BENCHMARK(BM_AnimCycle)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_AnimCycleStaticEveryFrame)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

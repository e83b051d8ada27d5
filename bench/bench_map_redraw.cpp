// Redrawing a whole-world map window of 1920 x 1080 with the coastlines (very low and high)
// and the ground tracks of 100 SGP4 satellites (bench/sgp4_mix.h): the static rebuild beside a
// bare QPainter drawing the same projected points, an animation frame of the satellites'
// markers over the cached layer, and two maps of which only the changed one is rebuilt.
#include <QImage>
#include <QPainter>
#include <QPen>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "astro/propagators/QoAsMSGP4_90.h"
#include "bench_peer.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxMapWinOps.h"
#include "graphics/QoGxSeg.h"
#include "maps/QoGxMaAttr.h"
#include "maps/QoGxMaLines.h"
#include "maps/QoGxMaProj.h"
#include "maps/QoGxMaRender.h"
#include "maps/window/QoUiMapWin.h"
#include "render/QoGxQtCanvas.h"
#include "sgp4_mix.h"

namespace {

// Times redraws of two map windows that share one set of satellite tracks and markers. The tracks
// are computed once, and a World records them into a static segment and the markers into a dynamic
// one, both under the shared root. Each benchmark fetches the World for its coastline resolution
// before its timed loop, so the set-up stays out of the figures. The graphics state belongs to the
// whole process, so one World stands at a time, and recording and point conversion depend on which
// window is current.
constexpr int W = 1920, H = 1080, kSats = 100, kSteps = 145;  // a day every 10 minutes

std::string MapDir() {
  return std::string(PYX_BENCH_SOURCE_DIR) + "/../data/PyxData/CentralBodies/Earth/maps";
}

// Ground tracks (degrees) of the mix's near-Earth sets: the inertial longitude less the
// Earth's turn, which is what a track looks like on the map.
struct Tracks {
  std::vector<std::vector<double>> lat, lon;
};
// Built on the first call and kept for the run, so a World made again for another resolution draws
// the same tracks.
const Tracks& TheTracks() {
  static const Tracks t = [] {
    Tracks out;
    std::vector<double> times(kSteps), r(3 * kSteps), v(3 * kSteps);
    std::string l1, l2;
    for (int k = 0; k < kSats; ++k) {
      Sgp4MixSet(kSgp4NearEarth[k % 5], k, l1, l2);
      QoTTle tle{};
      std::strncpy(tle.line1, l1.c_str(), 79);
      std::strncpy(tle.line2, l2.c_str(), 79);
      QoTTleElem e{};
      QoErr err = 0;
      QoAsMSGP4ParseTle(&tle, &e, err);
      // From 0 to 144 * 600 = 86400 s in steps of 600 s gives 145 times, which is what the three
      // arrays have room for.
      e.epoch = 0.0, e.second = (kSteps - 1) * 600.0, e.third = 600.0;
      int32_t n = kSteps;
      QoAsMSGP4Eval(&e, times.data(), r.data(), v.data(), &n, 0, err);
      std::vector<double> lat, lon;
      for (int32_t i = 0; i < n; ++i) {
        const double* p = &r[3 * size_t(i)];
        const double d = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        // Written as a negation so that NaN is skipped as well as zero; either would spoil the
        // division in the latitude below.
        if (!(d > 0)) continue;
        double l = std::atan2(p[1], p[0]) - 7.2921159e-5 * times[size_t(i)];
        // Folds the longitude into -180 to 180 degrees, for example 200 becomes -160, since the
        // Earth's turn keeps lowering it over the day.
        l = std::remainder(l, 2 * M_PI);
        lat.push_back(std::asin(p[2] / d) * 180 / M_PI);
        lon.push_back(l * 180 / M_PI);
      }
      out.lat.push_back(std::move(lat));
      out.lon.push_back(std::move(lon));
    }
    return out;
  }();
  return t;
}

// Two map windows with the coastlines at one resolution, the tracks under the shared root
// (static) and the satellites' markers (dynamic).
struct World {
  QoTGxMapEntry* maps[2] = {};
  int32_t trackSeg = 0, satSeg = 0;
  explicit World(int32_t resolution) {
    QoErr e = 0;
    // The map and device systems are global, so what stands from before is released first and the
    // installers and QoGxDeviceInit then start afresh.
    QoGxMapSystemFree(e);
    QoGxDeviceFree(e);
    QoGxQtInstall();
    QoGxMaProjInstall();
    QoGxMaRenderInstall();
    QoGxMaAttrInstall();
    QoUiMapWinInstall();
    QoGxDeviceInit(1);
    const char* names[] = {"black", "white", "red", "green", "blue", "yellow", "cyan", "gray"};
    QoGxSetColorTable(0, 8, names, nullptr);
    QoGxMapSystemGet();
    const std::string dir = MapDir();
    for (QoTGxMapEntry*& m : maps) {
      m = QoWnMapWinOpen(nullptr, 0, nullptr, 0, e);
      QoGxMapAppend(m, e);
      QoGxWinSetClientSize(m->window, W, H);
      QoGxSetCurrentWindow(m->window);
      QoGxSetWorldWindow(-180, -90, 180, 90);
      QoTGxMapAttributes* a = m->gfx->attr;
      // With swapping off, the resolution set on the next line holds at every zoom, so the
      // benchmark's label stays true.
      a->swapResolution = 0;
      a->resolution = resolution;
      QoGxMaLayersBuild(a, dir.c_str(), dir.c_str(), e);
      QoErr le = 0;
      // The list counts from 1, hence the inclusive upper bound.
      for (int32_t i = 1; a->layers && i <= a->layers->count; ++i) {
        auto* l = static_cast<QoTGxMapLayer*>(QoUtListGetNthEntry(i, a->layers, le));
        // Hides every layer but the coastlines; a layer without a file name is hidden too.
        l->shown = l->fileName && std::strcmp(l->fileName, "RWDB2_Coastlines") == 0;
        l->color = 3;
      }
      QoGxMakeMapsDrawLayers(dir.c_str(), a, m->gfx->linesSeg, e);
    }
    const Tracks& t = TheTracks();
    trackSeg = QoGxSegNewId();
    QoGxSegOpen(trackSeg);
    QoGxSetLineColor(5);
    for (size_t k = 0; k < t.lat.size(); ++k)
      QoGxAddLatLonPolyline(t.lat[k].data(), t.lon[k].data(), int32_t(t.lat[k].size()), 0, 0,
                            &maps[0]->gfx->attr->proj);
    QoGxSegClose(trackSeg);
    QoGxSegAddChild(QoGxSharedRootSegId(), trackSeg);
    // The marker segment is created while dynamic mode is on, which keeps it out of the cached
    // static layer. The mode goes back to 0 afterwards so that later segments are static again.
    QoGxSetSegDynamicMode(1);
    satSeg = QoGxSegNewId();
    QoGxSegOpen(satSeg);
    QoGxSegClose(satSeg);
    QoGxSegAddChild(QoGxSharedRootSegId(), satSeg);
    QoGxSetSegDynamicMode(0);
    // Draws both maps once, so the timed loops don't start with the first full build.
    QoGxMapRedrawAll();
  }
  ~World() {
    QoErr e;
    QoGxMapSystemFree(e);
    QoGxDeviceFree(e);
  }
  // The markers at step `frame` of the tracks.
  void MoveSatellites(int frame) {
    const Tracks& t = TheTracks();
    QoGxSetCurrentWindow(maps[0]->window);
    // Empties the segment but keeps its id, so it stays attached to the shared root and can be
    // refilled each frame.
    QoGxSegRecycle(satSeg);
    QoGxSegOpen(satSeg);
    QoGxSetMarkerColor(1);
    for (size_t k = 0; k < t.lat.size(); ++k) {
      // Wraps at the track's own length, as skipped points can make it shorter than 145: with 145
      // points, frame 145 is back at point 0. Each track needs at least one point.
      const size_t i = size_t(frame) % t.lat[k].size();
      QoGxAddMarker(t.lon[k][i], t.lat[k][i], 1);
    }
    QoGxSegClose(satSeg);
  }
};

// Returns the World for this resolution, making it again when the resolution differs from the last
// one. A reference from an earlier call is dead after such a change.
World& TheWorld(int32_t resolution) {
  static std::unique_ptr<World> w;
  static int32_t made = -1;
  if (!w || made != resolution) {
    // The old World must go before the new one is made: its destructor frees the global map and
    // device systems, and run later it would take down those the new World had just set up.
    w.reset();
    w = std::make_unique<World>(resolution);
    made = resolution;
  }
  return *w;
}

const char* Label(int64_t r) { return r == 0 ? "vlow coastlines" : "high coastlines"; }

// The points the map draws statically, in window pixels.
void Collect(QoTGxSegment*, QoTGxElement* el, QoWord data) {
  // Only polylines are gathered; other element types are passed over.
  if (el->type != QO_GX_GPLN) return;
  auto* out = reinterpret_cast<std::vector<std::vector<QPointF>>*>(data);
  const auto* p = static_cast<const QoTGxPolyRec*>(el->data);
  // The scale and offset come from the current window, so the caller has to select the right map
  // before walking. Points already in pixels are copied as they are.
  const QoTGxWindow* w = QoGxCurrentWindow();
  std::vector<QPointF> pts(size_t(p->count));
  for (int32_t i = 0; i < p->count; ++i)
    pts[size_t(i)] =
        p->pixel ? QPointF(p->x[i], p->y[i])
                 : QPointF(p->x[i] * w->xScale + w->xOffset, p->y[i] * w->yScale + w->yOffset);
  out->push_back(std::move(pts));
}

void BM_StaticRebuild(benchmark::State& state) {
  World& world = TheWorld(int32_t(state.range(0)));
  state.SetLabel(Label(state.range(0)));
  long long allocs = 0;
  for (auto _ : state) {
    const long long before = pyx_bench::Allocs();
    // Set again in every pass; without it, an unchanged map would paint its cached layer and the
    // rebuild would not be measured.
    QoGxWinSetForceRedraw(world.maps[0]->window, 1);
    QoGxMapRedraw(world.maps[0]);
    allocs += pyx_bench::Allocs() - before;
  }
  pyx_bench::Finish(state, allocs, 1);
}

void BM_BareQPainterSamePoints(benchmark::State& state) {
  World& world = TheWorld(int32_t(state.range(0)));
  state.SetLabel(Label(state.range(0)));
  std::vector<std::vector<QPointF>> lines;
  // Collect converts with the current window's scale, so the first map is selected before the
  // walk. Gathering ends before the timed loop, leaving only QPainter's work in it.
  QoGxSetCurrentWindow(world.maps[0]->window);
  QoGxSegWalk(QoGxSegFind(world.maps[0]->window, world.maps[0]->gfx->rootSeg), QO_GX_WALK_STATIC,
              Collect, reinterpret_cast<QoWord>(&lines));
  long long points = 0;
  for (const auto& l : lines) points += static_cast<long long>(l.size());
  QImage img(W, H, QImage::Format_RGB32);
  for (auto _ : state) {
    // Clearing to opaque black is timed, since a rebuilt layer has its background to paint too.
    img.fill(0xff000000u);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(QColor(0, 255, 0));
    pen.setCosmetic(true);
    p.setPen(pen);
    for (const auto& l : lines) p.drawPolyline(l.data(), int(l.size()));
    p.end();
  }
  state.counters["points"] = double(points);
}

void BM_AnimationFrame(benchmark::State& state) {
  World& world = TheWorld(int32_t(state.range(0)));
  state.SetLabel(Label(state.range(0)));
  long long allocs = 0;
  int frame = 0;
  for (auto _ : state) {
    const long long before = pyx_bench::Allocs();
    // Only the dynamic segment changes, so the redraw can reuse the static layer; recording the
    // markers is part of the measured frame.
    world.MoveSatellites(frame++);
    QoGxMapRedraw(world.maps[0]);
    allocs += pyx_bench::Allocs() - before;
  }
  pyx_bench::Finish(state, allocs, 1);
}

// Only the first map's own segment changes: the second map paints its cached layer.
void BM_TwoMapsOneChanged(benchmark::State& state) {
  World& world = TheWorld(0);
  long long rebuiltUnchanged = 0;
  int frame = 0;
  for (auto _ : state) {
    QoTGxMapEntry* changed = world.maps[0];
    QoGxSetCurrentWindow(changed->window);
    QoGxSegClear(changed->gfx->spareSeg);
    QoGxSegOpen(changed->gfx->spareSeg);
    // The marker moves one degree a pass, from -180 to 179 and round again, so the first map's
    // segment has new content each time.
    QoGxAddMarker(double(frame++ % 360 - 180), 0.0, 1);
    QoGxSegClose(changed->gfx->spareSeg);
    QoTGxWindow* other = world.maps[1]->window;
    // Asked before QoGxMapRedrawAll, because the redraw would settle the answer. The sum counts
    // the passes in which the second map's tree wanted a rebuild, so 0 means its cache held
    // throughout.
    rebuiltUnchanged += QoGxSegNeedsRedraw(QoGxSegFind(other, world.maps[1]->gfx->rootSeg), 0) != 0;
    QoGxMapRedrawAll();
  }
  state.counters["unchanged_map_rebuilds"] = double(rebuiltUnchanged);
}

// The arguments are the resolutions handed to TheWorld, 0 for very low and 3 for high. Going from
// one to the other makes the World again, before the timed loop.
BENCHMARK(BM_StaticRebuild)
    ->Arg(0)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_BareQPainterSamePoints)
    ->Arg(0)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_AnimationFrame)
    ->Arg(0)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
// Takes no argument, as the benchmark always uses resolution 0.
BENCHMARK(BM_TwoMapsOneChanged)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

}  // namespace

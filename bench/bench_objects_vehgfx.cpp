// Vehicle graphics: drawing the static graphics of a one-day satellite sampled every 10 s,
// and one animation tick of 1000 vehicles (allocations counted once warm).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "BenchAllocs.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxSeg.h"
#include "objects/scenario/QoScen.h"
#include "objects/vehicles/graphics/QoVeGfx.h"
#include "objects/vehicles/paths/QoVePath.h"

namespace {

// Times the drawing of one satellite's static graphics and an animation tick over 1000 vehicles.
// The first call of Earth also starts the object system and the graphics device and makes a map
// window current, so it has to come before any drawing; NewVehicle sees to that by calling it
// while filling the path. Each vehicle then gets its own ephemeris and graphics record, and the
// benchmarks pass the vehicle to the drawing calls as a word.
QoTAsCentBody* Earth() {
  static QoTAsCentBody* cb = [] {
    QoErr e = 0;
    QoUtObjectInit(e);
    QoGxDeviceInit(1);
    QoTGxWindow* w = QoGxWinNew(1);
    w->mapWindow = 1;
    QoGxSetCurrentWindow(w);
    return QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, e);
  }();
  return cb;
}

// A circular orbit sampled every `step` seconds, with a graphics record of its own.
QoTVehicle* NewVehicle(int32_t points, double step, double phase) {
  QoErr e = 0;
  auto* v = QoMMemNew<QoTVehicle>(e);
  v->path.kind = QO_VE_PATH_ORBIT;
  v->path.ephem.cb = Earth();
  v->path.ephem.blocking = 20;
  v->attr = QoTVeAttr{1, 1, 1, 0, 4, 0, 1.0, 1};
  auto* t = static_cast<double*>(QoMMemAlloc(points, sizeof(double), e));
  auto* p = static_cast<double*>(QoMMemAlloc(3 * points, sizeof(double), e));
  auto* vel = static_cast<double*>(QoMMemAlloc(3 * points, sizeof(double), e));
  const double r = 7.0e6, n = std::sqrt(3.986004418e14 / (r * r * r)), ci = std::cos(0.9),
               si = std::sin(0.9);
  for (int32_t i = 0; i < points; ++i) {
    const double a = n * step * i + phase, c = std::cos(a), s = std::sin(a);
    t[i] = step * i;
    p[3 * i] = r * c, p[3 * i + 1] = r * s * ci, p[3 * i + 2] = r * s * si;
    vel[3 * i] = -r * n * s, vel[3 * i + 1] = r * n * c * ci, vel[3 * i + 2] = r * n * c * si;
  }
  QoVePathInstallEphem(&v->path, points, t, p, vel, e);
  // The default is shared, so it is made just once however many vehicles are built; each record
  // then takes a copy of it by value.
  if (!QoVeDefaultLeadTrail()) QoVeMakeDefaultLeadTrail(0);
  auto* g = QoMMemNew<QoTVeGfx>(e);
  g->shown = g->ShowGndTrack = g->ShowLabel = g->swathShown = g->shownInAnim = g->gtOn = 1;
  g->leadTrail = *QoVeDefaultLeadTrail();
  // Shared mode is on only while the ids are drawn and linked. Segment 0 becomes the parent of the
  // others, so all ids must exist before the linking loop.
  QoGxSetSegSharedMode(1);
  for (auto& s : g->seg) s.id = QoGxSegNewId();
  for (int32_t i = 1; i < QO_VE_SEG_COUNT; ++i) QoGxSegAddChild(g->seg[0].id, g->seg[i].id);
  QoGxSetSegSharedMode(0);
  g->contours = QoVeContourListNew(e);
  v->gfx = g;
  return v;
}

void BM_DrawGfxOneDaySatellite(benchmark::State& state) {
  QoTVehicle* v = NewVehicle(8641, 10.0, 0.0);
  v->swath = QoTVeSwath{QO_VE_SWATH_ELEV, QO_VE_EDGESWATH, 0, 0.2, 0, 0};
  QoErr e = 0;
  for (auto _ : state) {
    QoVeDrawGfx("/bench/sat", reinterpret_cast<QoWord>(v), 0, e);
    benchmark::DoNotOptimize(v->gfx);
  }
}
BENCHMARK(BM_DrawGfxOneDaySatellite)->Unit(benchmark::kMillisecond);

void BM_AnimTick1000Vehicles(benchmark::State& state) {
  std::vector<QoTVehicle*> vs;
  // Each vehicle has samples from 0 to 11940 s, and the phases run from 0 to 0.999 rad, so no two
  // vehicles are at the same place.
  for (int i = 0; i < 1000; ++i) vs.push_back(NewVehicle(200, 60.0, 0.001 * i));
  QoTAnimCycleData rec{};
  rec.time = 3000;
  QoErr e = 0;
  auto tick = [&] {
    for (QoTVehicle* v : vs)
      QoVeAnimCycle("/bench/v", reinterpret_cast<QoWord>(v), reinterpret_cast<QoWord>(&rec), e);
  };
  // Three ticks at the fixed time 3000 let first-time allocations happen before the counter is
  // read; without them they would be charged to the timed ticks.
  for (int k = 0; k < 3; ++k) tick();
  const long before = g_allocs;
  for (auto _ : state) {
    // The time moves before the tick, so the first timed tick is at 3001 and no tick repeats the
    // time of the last.
    rec.time += 1.0;
    tick();
  }
  CountAllocs(state, before);
}
BENCHMARK(BM_AnimTick1000Vehicles)->Unit(benchmark::kMillisecond);

}  // namespace

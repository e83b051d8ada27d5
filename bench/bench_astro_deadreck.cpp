// Dead-reckoning states of a long track, a great-arc route of many waypoints and the
// simple-ascent table: what a propagation of each costs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "astro/bodies/QoAsSphere.h"
#include "astro/geometry/QoAsArcRoute.h"
#include "astro/geometry/QoAsDeadReckon.h"
#include "astro/geometry/QoAsRocket.h"
#include "core/QoMMem.h"

namespace {

// Times three trajectory builders, each on input made up in its own benchmark: dead-reckoned
// states, a great-arc route and a rocket ascent table. The dead-reckoning and ascent inputs are
// set up once before the loop, while the route's waypoints are rebuilt in every pass and count in
// its time. Each loop hands a result to DoNotOptimize so that the call is kept.
constexpr double kR = 6378137.0;
constexpr double kDeg = 0.017453292519943295;

// 1000 reports, 10 s apart, of every moving code, states at 100 000 times over the track.
void BM_DeadReckonStates(benchmark::State& state) {
  QoErr e = 0;
  QoTList* list =
      QoUtListCreate(QoAsDeadReckonSegFree, QoAsDeadReckonSegCompare, QO_LIST_SORTED, e);
  for (int k = 0; k < 1000; ++k) {
    auto* s = QoMMemNew<QoTDeadReckonSeg>(e);
    s->time = 10.0 * k;
    // The codes cycle through 2 to 9: k = 7 gives 9 and k = 8 starts again at 2.
    s->algorithm = 2 + k % 8;
    s->position[0] = kR + k;
    s->velocity[0] = 200;
    s->acceleration[1] = 0.5;
    s->angVelocity[2] = 0.01;
    s->orientation[0] = 0.001 * k;
    QoAsDeadReckonInit(s, e);
    QoUtListAddEntry(s, list, e);
  }
  std::vector<double> times(100000);
  // The times run from 0 to 9999.9 s while the last report is at 9990 s, so the final samples lie
  // beyond it.
  for (size_t i = 0; i < times.size(); ++i) times[i] = i * 0.1;
  std::vector<double> pos(3 * times.size()), vel(3 * times.size());
  for (auto _ : state) {
    double* p = pos.data();
    double* v = vel.data();
    QoAsDeadReckonStates(list, 2.0, times.data(), static_cast<int32_t>(times.size()), &p, &v, e);
    benchmark::DoNotOptimize(p[3 * 99999]);
  }
  QoUtListDestroy(list, e);
}
BENCHMARK(BM_DeadReckonStates)->Unit(benchmark::kMillisecond);

// A 50-waypoint route at 0.1 degree sampling.
void BM_GreatArcRoute50(benchmark::State& state) {
  QoErr e = 0;
  QoTAsCentBody* cb = QoAsSphereCreateBody("Ball", nullptr, 3.986e14, kR, e);
  for (auto _ : state) {
    std::vector<QoTAsArcWaypoint> wps(50);
    for (int k = 0; k < 50; ++k) {
      wps[k] = QoTAsArcWaypoint{};
      wps[k].lat = (10 + 0.5 * k) * kDeg;
      // The odd waypoints are pushed one degree east, so the legs zigzag: the longitudes start 20,
      // 21.7, 21.4, 23.1 degrees.
      wps[k].lon = (20 + 0.7 * k + (k % 2)) * kDeg;
      wps[k].speed = 200 + k;
      wps[k].index = -1;
    }
    // The pointers start null in each pass and the arrays that come back are freed in the same
    // pass, so memory does not grow with the iterations.
    double *t = nullptr, *p = nullptr, *v = nullptr;
    int32_t n = 0;
    QoAsArcBuildRoute(cb, wps.data(), 50, 1, &t, &p, &v, 0.1 * kDeg, 0.0, &n, e);
    benchmark::DoNotOptimize(n);
    QoMMemFree(t, e);
    QoMMemFree(p, e);
    QoMMemFree(v, e);
  }
  QoAsCbFree(cb, e);
}
BENCHMARK(BM_GreatArcRoute50)->Unit(benchmark::kMicrosecond);

// The 600-sample ascent table of a 600 km, 150 km ascent.
void BM_AscentTable600(benchmark::State& state) {
  auto* a = new QoTAsRocketAscent();
  a->D = 400;
  a->R = kR;
  a->h2 = 150e3;
  a->finalSpeed = 2500;
  a->u1[0] = 1;
  // The two directions are unit vectors separated by arc length over radius: 600 km / 6378.137 km
  // is about 0.0941 rad, or 5.39 degrees.
  a->u2[0] = std::cos(600e3 / kR);
  a->u2[1] = std::sin(600e3 / kR);
  for (auto _ : state) {
    QoAsRocketTable(a);
    benchmark::DoNotOptimize(a->positions[3 * 599]);
  }
  delete a;
}
BENCHMARK(BM_AscentTable600)->Unit(benchmark::kMicrosecond);

}  // namespace

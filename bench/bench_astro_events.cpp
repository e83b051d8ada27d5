// Passes of a J2 orbit over a week at 60 s, and its lighting history over a day at 60 s
// against the Earth with the Sun registered.
#include <benchmark/benchmark.h>

#include <vector>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/geometry/QoAsEclipse.h"
#include "astro/geometry/QoAsPass.h"
#include "astro/propagators/QoAsJ2Prop.h"
#include "core/QoMMem.h"

namespace {

// Times the pass search and the eclipse search over a sampled J2 orbit. Make propagates the orbit
// and turns it into the body's fixed frame before the timed loop, so the loops hold just the
// search and the deletion of its list. Both benchmarks use the one body from Earth, which has to
// be set up before an orbit can be converted.
constexpr double kMu = 3.986004418e14;

struct Orbit {
  std::vector<double> t, p, v;
};

// Both ends of the span are sampled: a day gives 86400 / 60 + 1 = 1441 states and a week 10081.
// The propagator's arrays are freed here once each state has been rotated at its own time.
Orbit Make(QoTAsCentBody* cb, double span) {
  Orbit o;
  for (double x = 0; x <= span; x += 60) o.t.push_back(x);
  const int32_t n = static_cast<int32_t>(o.t.size());
  QoTAsClassical el{6900e3, 0.01, 0.9, 0.3, 0.2, 0.1};
  double *p = nullptr, *v = nullptr;
  QoErr err = 0;
  QoAsJ2Ephem(&el, 0.0, o.t.data(), n, kMu, 1.0826e-3, 6378137.0, &p, &v, nullptr, -1, err);
  o.p.resize(3 * n);
  o.v.resize(3 * n);
  for (int32_t i = 0; i < n; ++i)
    QoAsCbInertialToFixed1Pt(cb, p + 3 * i, v + 3 * i, o.t[i], &o.p[3 * i], &o.v[3 * i], err);
  QoMMemFree(p, err);
  QoMMemFree(v, err);
  return o;
}

QoTAsCentBody* Earth() {
  QoErr err = 0;
  // Runs once, on the first call. Both bodies are created before they are linked, and the
  // benchmarks share the result, so neither may free it.
  static QoTAsCentBody* earth = [] {
    QoErr e = 0;
    QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, e);
    QoAsSunCreate(nullptr, e);
    QoAsCbLinkBodies(e);
    return QoAsCbGetDefault(e);
  }();
  (void)err;
  return earth;
}

void BM_PassesOverAWeek(benchmark::State& state) {
  QoTAsCentBody* cb = Earth();
  const Orbit o = Make(cb, 7 * 86400.0);
  const QoTAsPassBreak defn{1, 1, 0.0, 1, 1};
  for (auto _ : state) {
    QoTList* list = nullptr;
    QoErr err = 0;
    QoAsPassCompute(cb, &defn, o.p.data(), o.v.data(), o.t.data(), static_cast<int32_t>(o.t.size()),
                    5, &list, err);
    benchmark::DoNotOptimize(list);
    QoUtListDelete(list, err);
  }
}
BENCHMARK(BM_PassesOverAWeek)->Unit(benchmark::kMillisecond);

void BM_EclipseOverADay(benchmark::State& state) {
  QoTAsCentBody* cb = Earth();
  const Orbit o = Make(cb, 86400.0);
  for (auto _ : state) {
    QoErr err = 0;
    QoTList* list =
        QoAsEclipseCompute(o.t.data(), o.p.data(), static_cast<int32_t>(o.t.size()), cb, err);
    benchmark::DoNotOptimize(list);
    QoUtListDelete(list, err);
  }
}
BENCHMARK(BM_EclipseOverADay)->Unit(benchmark::kMillisecond);

}  // namespace

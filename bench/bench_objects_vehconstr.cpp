// A vehicle's time-slip range constraint, one evaluation per call: the range sampled over a
// window about the time, its least value found and compared with the threshold.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsEarthValues.h"
#include "objects/access/QoIvState.h"
#include "objects/vehicles/QoVeConstr.h"

namespace {

// Two circular orbits a few degrees apart, sampled every 60 s for a day.
struct Pair {
  std::vector<double> times, a, b;
  QoTIvDynStateData da{}, db{};
  QoTIvObjState own{}, other{};
  explicit Pair(QoTAsCentBody* cb) {
    const double r = 7.0e6, rate = std::sqrt(3.986004418e14 / (r * r * r));
    for (int i = 0; i <= 1440; ++i) {
      const double t = 60.0 * i;
      times.push_back(t);
      for (double lag : {0.0, 0.05}) {
        std::vector<double>& p = lag == 0.0 ? a : b;
        const double u = rate * t - lag;
        p.insert(p.end(), {r * std::cos(u), r * std::sin(u) * std::cos(0.9),
                           r * std::sin(u) * std::sin(0.9)});
      }
    }
    for (QoTIvDynStateData* d : {&da, &db}) {
      d->posTimes = times.data();
      d->posCount = static_cast<int32_t>(times.size());
      d->order = 5;
      d->centralBody = cb;
    }
    da.positions = a.data();
    db.positions = b.data();
    own.stateData = &da;
    other.stateData = &db;
  }
};

void BM_TimeSlipRangeEval(benchmark::State& state) {
  QoErr e = 0;
  static QoTAsCentBody* cb = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, e);
  Pair p(cb);
  QoTVeTimeSlip slip{-static_cast<double>(state.range(0)) / 2,
                     static_cast<double>(state.range(0)) / 2,
                     400000.0,
                     0,
                     0,
                     0,
                     1,
                     1};
  QoTIvEvalArgs args{};
  args.own = &p.own;
  args.other = &p.other;
  args.value = &slip;
  args.fromFlag = 1;
  double t = 3600.0, sum = 0;
  for (auto _ : state) {
    sum += QoVeTimeSlipRangeEval(t, &args);
    t += 7.0;
    if (t > 80000.0) t = 3600.0;
  }
  benchmark::DoNotOptimize(sum);
  state.counters["evals/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// a short window sampled in tenths, and a long one by the minute
BENCHMARK(BM_TimeSlipRangeEval)->Arg(300)->Arg(1800);

}  // namespace

// The swath outline of a 20-degree nadir cone (91 outline points) over a day of a 700 km
// circular orbit sampled every 60 s, on the default (WGS84) Earth, with both caps.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "astro/bodies/QoAsCentBody.h"
#include "astro/geometry/QoAsProjPat.h"
#include "astro/geometry/QoAsProjPatSwath.h"
#include "core/QoMMem.h"

namespace {

// Builds one day of satellite states and a cone outline, then times the swath computation over
// them. Day's constructor rotates each inertial state into Earth-fixed axes and appends it to flat
// arrays, three doubles per position or velocity. The benchmark holds Day as a static local, so it
// is built once, before the timed loop. Each pass hands the same arrays to QoAsProjPatSwath and
// frees the outline it gets back, so that release is timed too.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

struct Day {
  std::vector<double> t, p, v;
  QoTSnOutline* cone = nullptr;
  Day() {
    // The angular rate of a circular orbit is sqrt(GM / r^3), here about 0.00106 rad/s or one turn
    // in 5926 s.
    const double rho = 6378137.0 + 700e3, w = std::sqrt(3.986004418e14 / (rho * rho * rho));
    const double inc = 98 * kDeg, earth = 7.292115e-5;
    // Both ends of the day are sampled: 86400 / 60 = 1440 steps give 1441 states.
    for (double x = 0; x <= 86400.0 + 1e-9; x += 60.0) {
      // an inclined circle seen from the rotating Earth
      const double u = w * x, g = -earth * x;
      const double in[3] = {rho * std::cos(u), rho * std::sin(u) * std::cos(inc),
                            rho * std::sin(u) * std::sin(inc)};
      const double vin[3] = {-rho * w * std::sin(u), rho * w * std::cos(u) * std::cos(inc),
                             rho * w * std::cos(u) * std::sin(inc)};
      const double c = std::cos(g), s = std::sin(g);
      const double p[3] = {c * in[0] - s * in[1], s * in[0] + c * in[1], in[2]};
      // The velocity in the rotating frame is the rotated inertial one minus earth x p, so x gains
      // earth * p[1] and y loses earth * p[0].
      const double vr[3] = {c * vin[0] - s * vin[1] + earth * p[1],
                            s * vin[0] + c * vin[1] - earth * p[0], vin[2]};
      t.push_back(x);
      this->p.insert(this->p.end(), p, p + 3);
      v.insert(v.end(), vr, vr + 3);
    }
    QoErr e = 0;
    cone = QoSnOutlineNew(e);
    QoAsProjPatCircleOutline(20 * kDeg, cone, e);
    QoAsCbGetDefault(e);
  }
  ~Day() {
    QoErr e;
    QoSnOutlineFree(cone, e);
  }
};

void BM_SwathOutlineOfADayAt60s(benchmark::State& state) {
  static Day day;
  const double bore[3] = {0, 0, 1}, x[3] = {1, 0, 0};
  int32_t points = 0;
  for (auto _ : state) {
    double* out = nullptr;
    QoErr e = 0;
    QoAsProjPatSwath(0, 86400, 1, 1, day.cone, QO_AS_SWATH_NO_LIMIT, bore, x, day.p.data(),
                     day.v.data(), day.t.data(), static_cast<int32_t>(day.t.size()), &out, &points,
                     e);
    benchmark::DoNotOptimize(out);
    QoMMemFree(out, e);
  }
  state.counters["points"] = points;
}
BENCHMARK(BM_SwathOutlineOfADayAt60s)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

// Cartesian <-> classical element conversion of 1 000 000 states, and fixed <->
// inertial conversion of 100 000 Earth states through the body's slots. The
// point conversion Cartesian -> classical is also timed beside a textbook one
// (arc cosines and quadrant tests, no special cases) on states that have a node
// and a periapsis, both followed by the same way back for their round trip.
#include <algorithm>
#include <cmath>
#include <vector>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/orbits/QoAsConvElm.h"
#include "bench_peer.h"
#include "core/QoMMem.h"
#include "time/QoUtDate.h"

namespace {

// Every benchmark here starts from states generated out of classical elements, so the inputs are
// bound elliptic orbits in metres and seconds. The array benchmarks convert a whole set per
// iteration into buffers allocated before the timed loop. The two point benchmarks pass their
// converter to RunToClassical, which times it over one shared set of states and then measures its
// round-trip error after the timing. The two Earth benchmarks share RunEarthArray and differ just
// in the function pointer they hand it.
constexpr double kMu = 3.986004418e14;
constexpr int kStates = 1000000;
constexpr int kFixed = 100000;

// States spread over eccentricity, inclination and anomaly.
void MakeStates(int n, std::vector<double>& r, std::vector<double>& v) {
  r.resize(3 * n);
  v.resize(3 * n);
  for (int k = 0; k < n; ++k) {
    // The periods 1000, 97 and 89 have no common factor, so a combination of size, eccentricity
    // and inclination comes back only after 8 633 000 states, more than are made here.
    // Eccentricity stays below 0.7 and inclination below pi. Multiples of 97 are circular and
    // multiples of 89 equatorial, so the special cases are part of the load.
    QoTAsClassical c{6.8e6 + 1e3 * (k % 1000),
                     0.7 * (k % 97) / 97.0,
                     3.1 * (k % 89) / 89.0,
                     0.01 * k,
                     0.003 * k,
                     0.007 * k};
    QoErr err;
    QoAsClassicalToCart(&c, kMu, &r[3 * k], &v[3 * k], nullptr, err);
  }
}

void BM_CartToClassical(benchmark::State& state) {
  std::vector<double> r, v;
  MakeStates(kStates, r, v);
  std::vector<double> out(6 * kStates);
  double* held = out.data();
  QoErr err;
  for (auto _ : state) {
    QoAsCartToClassicalArray(r.data(), v.data(), kMu, kStates, &held, err);
    benchmark::DoNotOptimize(held[5]);
  }
  state.SetItemsProcessed(state.iterations() * kStates);
}
BENCHMARK(BM_CartToClassical)->Unit(benchmark::kMillisecond);

void BM_ClassicalToCart(benchmark::State& state) {
  std::vector<double> r, v;
  MakeStates(kStates, r, v);
  std::vector<double> el(6 * kStates);
  double* held = el.data();
  QoErr err;
  // The elements are made once, before timing. The loop then overwrites r and v through pos and
  // vel but leaves el alone, so each iteration converts the same input.
  QoAsCartToClassicalArray(r.data(), v.data(), kMu, kStates, &held, err);
  double* pos = r.data();
  double* vel = v.data();
  for (auto _ : state) {
    QoAsClassicalToCartArray(el.data(), kMu, kStates, 3, &pos, &vel, nullptr, err);
    benchmark::DoNotOptimize(pos[0]);
  }
  state.SetItemsProcessed(state.iterations() * kStates);
}
BENCHMARK(BM_ClassicalToCart)->Unit(benchmark::kMillisecond);

constexpr int kPointStates = 4096;

// Inclined, eccentric orbits only: the textbook conversion has no answer elsewhere.
const std::vector<double>& PointStates() {
  // Built on the first call and kept, so both point benchmarks and their round trips see identical
  // states.
  static const std::vector<double> rv = [] {
    std::vector<double> s(6 * kPointStates);
    for (int k = 0; k < kPointStates; ++k) {
      QoTAsClassical c{6.8e6 + 1e3 * (k % 1000),
                       0.001 + 0.7 * (k % 97) / 97.0,
                       0.01 + 3.1 * (k % 89) / 89.0,
                       0.01 * k,
                       0.003 * k,
                       0.007 * k};
      QoErr err;
      QoAsClassicalToCart(&c, kMu, &s[6 * k], &s[6 * k + 3], nullptr, err);
    }
    return s;
  }();
  return rv;
}

// Rounding can push a cosine just past 1, where acos would return NaN; the clamp turns such a
// value into an angle of 0 or pi.
double Acos(double x) { return std::acos(std::clamp(x, -1.0, 1.0)); }

// Works from three vectors: angular momentum h, node direction n and eccentricity e, with the
// angles taken from dot products between them. It divides by the lengths of n and e, so the orbit
// must be both inclined and eccentric.
void TextbookCartToClassical(const double* r, const double* v, double mu, QoTAsClassical* out) {
  const double h[3] = {r[1] * v[2] - r[2] * v[1], r[2] * v[0] - r[0] * v[2],
                       r[0] * v[1] - r[1] * v[0]};
  const double hm = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
  // This is the z axis crossed with h. Its third component is zero, which is why the dot products
  // with n below have two terms.
  const double n[2] = {-h[1], h[0]};
  const double nm = std::sqrt(n[0] * n[0] + n[1] * n[1]);
  const double rm = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  const double v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  const double rv = r[0] * v[0] + r[1] * v[1] + r[2] * v[2];
  double e[3];
  // The eccentricity vector points to periapsis and its length is the eccentricity.
  for (int k = 0; k < 3; ++k) e[k] = ((v2 - mu / rm) * r[k] - rv * v[k]) / mu;
  const double em = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
  out->e = em;
  // The semi-latus rectum h²/mu over 1 + e gives the periapsis radius: 7.92e6 m with e = 0.1 gives
  // 7.2e6 m.
  out->rp = hm * hm / mu / (1 + em);
  out->i = Acos(h[2] / hm);
  out->node = Acos(n[0] / nm);
  // An arc cosine covers only 0 to pi, so a sign picks the half turn. With n along -y the arc
  // cosine is pi/2 and the node becomes 3pi/2.
  if (n[1] < 0) out->node = 2 * M_PI - out->node;
  out->w = Acos((n[0] * e[0] + n[1] * e[1]) / (nm * em));
  if (e[2] < 0) out->w = 2 * M_PI - out->w;
  out->nu = Acos((e[0] * r[0] + e[1] * r[1] + e[2] * r[2]) / (em * rm));
  // A negative r·v means the body is moving inward, on the half of the orbit from apoapsis back to
  // periapsis.
  if (rv < 0) out->nu = 2 * M_PI - out->nu;
}

// Worst position error, in metres, of the states through the conversion and back.
template <class Fn>
double RoundTrip(Fn toClassical) {
  const std::vector<double>& s = PointStates();
  double worst = 0;
  for (int k = 0; k < kPointStates; ++k) {
    QoTAsClassical c;
    toClassical(&s[6 * k], &s[6 * k + 3], &c);
    double p[3];
    QoErr err;
    QoAsClassicalToCart(&c, kMu, p, nullptr, nullptr, err);
    // The error is the largest difference along a single axis, not the length of the difference
    // vector.
    for (int j = 0; j < 3; ++j) worst = std::max(worst, std::fabs(p[j] - s[6 * k + j]));
  }
  return worst;
}

// Times a Cartesian -> classical conversion over the states, then its round trip.
template <class Fn>
void RunToClassical(benchmark::State& state, Fn toClassical) {
  const std::vector<double>& s = PointStates();
  pyx_bench::TimeItems(state, kPointStates, [&](int k) {
    QoTAsClassical c;
    toClassical(&s[6 * k], &s[6 * k + 3], &c);
    return c.nu + c.w;
  });
  state.counters["roundtrip_m"] = RoundTrip(toClassical);
}

void BM_CartToClassicalPoint(benchmark::State& state) {
  RunToClassical(state, [](const double* r, const double* v, QoTAsClassical* c) {
    QoErr err;
    QoAsCartToClassical(r, v, kMu, c, err);
  });
}
BENCHMARK(BM_CartToClassicalPoint);

void BM_CartToClassicalTextbook(benchmark::State& state) {
  RunToClassical(state, [](const double* r, const double* v, QoTAsClassical* c) {
    TextbookCartToClassical(r, v, kMu, c);
  });
}
BENCHMARK(BM_CartToClassicalTextbook);

// The constant exists for the call in its initializer, which runs at program start. The strings
// must match the benchmark function names, so rename them together.
[[maybe_unused]] const bool kPair =
    pyx_bench::AddPair("Cartesian -> classical", "BM_CartToClassicalPoint", "textbook conversion",
                       "BM_CartToClassicalTextbook");

struct EarthStates {
  QoTAsCentBody* earth = nullptr;
  std::vector<double> r, v, t;
  EarthStates() {
    QoErr err;
    earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
    MakeStates(kFixed, r, v);
    t.resize(kFixed);
    const double t0 = QoUtDateJDToEpSec(2458000.5, err);
    // One state a minute makes the times span about 69.4 days, so the rotation differs from state
    // to state.
    for (int k = 0; k < kFixed; ++k) t[k] = t0 + 60.0 * k;
  }
};

using EarthArrayFn = void (*)(QoTAsCentBody*, const double*, const double*, const double*, int32_t,
                              int32_t, double**, double**, QoErr&);

void RunEarthArray(benchmark::State& state, EarthArrayFn fn) {
  EarthStates s;
  std::vector<double> po(3 * kFixed), vo(3 * kFixed);
  double* p = po.data();
  double* v = vo.data();
  QoErr err;
  for (auto _ : state) {
    fn(s.earth, s.r.data(), s.v.data(), s.t.data(), kFixed, 3, &p, &v, err);
    benchmark::DoNotOptimize(p[0]);
  }
  state.SetItemsProcessed(state.iterations() * kFixed);
}

void BM_FixedToInertial(benchmark::State& state) {
  RunEarthArray(state, QoAsCbFixedToInertialArray);
}
BENCHMARK(BM_FixedToInertial)->Unit(benchmark::kMillisecond);

void BM_InertialToFixed(benchmark::State& state) {
  RunEarthArray(state, QoAsCbInertialToFixedArray);
}
BENCHMARK(BM_InertialToFixed)->Unit(benchmark::kMillisecond);

}  // namespace

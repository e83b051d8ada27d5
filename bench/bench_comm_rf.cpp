// Communications models on the link hot path: bit error rates (a closed form and a table
// model), Parabolic antenna gains, and a complex receiver's G/T with the Sun and the Earth
// in view (two mean-gain integrals of 100 gains each). Peer of the gains: the same pattern
// vectorised in numpy over the same directions (bench/peers/parabolic_numpy.py).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "addons/comm/QoCoMod.h"
#include "addons/comm/rf/QoRf.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbToCb.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "bench_peer.h"
#include "objects/antenna/QoAntenna.h"

namespace {

// Times single model calls on inputs prepared in advance, so that neither building the inputs nor
// reading the modulation table is measured. Each benchmark fetches the shared World through W()
// before timing starts, then passes a function that picks its input by item index. kN sizes both
// input arrays and is also handed to the numpy peer, which runs as a separate process and reports
// its own time. The pair at the end joins the two gain results by benchmark name.
constexpr int kN = 1000;

struct World {
  QoTCoMod* bpsk = nullptr;
  QoTCoMod* table = nullptr;
  QoTAntenna* dish = nullptr;
  std::vector<QoTAntGainQuery> queries;
  std::vector<double> ratios;
  QoTAsCentBody* earth = nullptr;
  QoTIvStateCache rx{};
  QoTRfNoiseData noise{1, 1, 0, 0, nullptr, nullptr, 0, nullptr};
  World() {
    QoErr e = 0;
    QoCoRegisterBuiltinModulations(e);
    bpsk = QoCoGetModulation("BPSK", e);
    table = QoCoGetModulation("External", e);
    QoCoModSetFile(table, "bench.mod", e);
    std::string text = "NUMBEROFSIGNALS 2 NUMBEROFPOINTS 20\n";
    // Twenty rows, matching NUMBEROFPOINTS above: the first column runs from 0 to 11.4 in steps of
    // 0.6, the second falls from 0.5 to about 0.0017.
    for (int i = 0; i < 20; ++i)
      text += std::to_string(i * 0.6) + " " + std::to_string(0.5 * std::exp(-0.3 * i)) + "\n";
    // The stream reads text's own buffer, so text must stay alive and unchanged until fclose.
    FILE* f = fmemopen(text.data(), text.size(), "r");
    QoCoModReadFile(f, table, e);
    std::fclose(f);
    for (int i = 0; i < kN; ++i) ratios.push_back(std::pow(10.0, 0.012 * i));
    QoAntennaRegisterBuiltinTypes(e);
    dish = QoAntennaNew("Parabolic", nullptr, e);
    for (int i = 0; i < kN; ++i) {
      // The angle from +z grows from 0 to just under 90 degrees while ph advances 0.37 rad per
      // item, so the unit vectors spiral outwards over the half space.
      const double th = 0.5 * M_PI * i / kN, ph = 0.37 * i;
      queries.push_back(
          QoTAntGainQuery{0,
                          14.5e9,
                          {std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)},
                          {},
                          0});
    }
    earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, e);
    // a receiver in a high orbit on the Sun's side, its antenna towards the Earth's limb
    double si[3], sf[3];
    QoAsCbSunPos(earth, 0.0, si, nullptr, e);
    QoAsCbInertialToFixed1Pt(earth, si, nullptr, 0.0, sf, nullptr, e);
    const double n = std::sqrt(sf[0] * sf[0] + sf[1] * sf[1] + sf[2] * sf[2]);
    for (int k = 0; k < 3; ++k) rx.position[k] = 2.6e7 * sf[k] / n;
    // (-y, x) is the position's x-y part turned by a quarter circle, so only the z terms
    // contribute to the dot product of the two vectors.
    rx.relPosition[0] = -rx.position[1], rx.relPosition[1] = rx.position[0],
    rx.relPosition[2] = 3e6;
    rx.centralBody = earth;
    rx.attitude[3] = 1;
    rx.attFrame = 1;
  }
};
// Built on the first call and kept until exit, so pointers into it stay valid for every benchmark.
World& W() {
  static World w;
  return w;
}

void BM_BerBpsk(benchmark::State& state) {
  World& w = W();
  pyx_bench::TimeItems(state, kN, [&](int i) {
    QoErr e = 0;
    return QoCoComputeBER(w.bpsk, w.ratios[size_t(i)], e);
  });
}
BENCHMARK(BM_BerBpsk);

void BM_BerTable(benchmark::State& state) {
  World& w = W();
  pyx_bench::TimeItems(state, kN, [&](int i) {
    QoErr e = 0;
    return QoCoComputeBER(w.table, w.ratios[size_t(i)] * 0.01, e);
  });
}
BENCHMARK(BM_BerTable);

void BM_ParabolicGain(benchmark::State& state) {
  World& w = W();
  pyx_bench::TimeItems(state, kN, [&](int i) {
    QoErr e = 0;
    return QoAntennaGain(w.dish, &w.queries[size_t(i)], e);
  });
}
BENCHMARK(BM_ParabolicGain);

void BM_ComplexReceiverGt(benchmark::State& state) {
  World& w = W();
  // The request holds pointers to rx, noise and the dish rather than copies of them.
  QoTRcGtRequest req{&w.rx, 0.0, 12e9, 290.0, 1.5, 1, 0, 0, &w.noise, w.dish, nullptr, 0};
  pyx_bench::TimeItems(state, 1, [&](int) {
    QoTRfGtResult out{};
    QoErr e = 0;
    QoRfAntennaNoiseTemperature("rx", nullptr, &req, &out, e);
    return out.gt;
  });
}
BENCHMARK(BM_ComplexReceiverGt);

void BM_ParabolicNumpy(benchmark::State& state) {
  const std::string cmd = "/usr/bin/python3 " PYX_BENCH_SOURCE_DIR "/peers/parabolic_numpy.py " +
                          std::to_string(kN) + " 2000";
  long long items = 0;
  for (auto _ : state) {
    FILE* p = popen(cmd.c_str(), "r");
    long long ns = 0, n = 0;
    const bool ok = p && std::fscanf(p, "%lld %lld", &ns, &n) == 2;
    // Closed before ok is tested, so the child is reaped on the failure path too.
    if (p) pclose(p);
    if (!ok) return state.SkipWithError("the numpy peer did not answer");
    // Manual time is in seconds: 2,000,000 ns becomes 0.002 s. Interpreter start-up counts only if
    // the peer includes it in its figure.
    state.SetIterationTime(static_cast<double>(ns) * 1e-9);
    items += n;
  }
  state.SetItemsProcessed(items);
}
BENCHMARK(BM_ParabolicNumpy)->UseManualTime()->Iterations(1);

// Initialised before main for the sake of the AddPair call. The peer's name carries the suffixes
// that Iterations(1) and UseManualTime() add, so changing either means changing this string.
const bool kPairs =
    pyx_bench::AddPair("Parabolic gain, 1000 directions", "BM_ParabolicGain", "numpy + scipy j1",
                       "BM_ParabolicNumpy/iterations:1/manual_time");

}  // namespace

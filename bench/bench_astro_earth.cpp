// J2000 to Earth-fixed rotation, the precession-nutation grid and planetary ephemeris
// positions over a sweep of times. The ephemeris is measured against a direct Chebyshev
// evaluation of the same coefficients, the two sides taking turns in one run.
// "allocs" counts heap allocations per call of the project's side (C and C++).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchAllocs.h"
#include "astro/bodies/QoAsEarthValues.h"
#include "astro/bodies/QoAsJCrdOps.h"
#include "astro/bodies/QoAsJTfmMtx.h"
#include "astro/bodies/QoAsJpl.h"
#include "platform/PxDirs.h"
#include "time/QoUtDate.h"

namespace {

constexpr int kTimes = 100000;

std::string EphemerisPath() {
  return pyx::platform::homeDir() + "/PyxData/Astro/PlanetEphem/lendian/plneph.403";
}

// 100 000 times 60 s apart (about 69 days), as a propagated ephemeris would ask.
void BM_J2000ToFixed(benchmark::State& state) {
  QoErr err;
  std::string eop = pyx::platform::homeDir() + "/PyxData/CentralBodies/Earth/EOP.dat";
  QoAsReadEopFile(eop.c_str(), err);
  double t0 = QoUtDateJDToEpSec(2458000.5, err);
  double m[9];
  QoAsEarthInertialToFixedMtx(t0, 106, m, nullptr, nullptr, nullptr, err);  // opens the file
  long before = g_allocs;
  for (auto _ : state) {
    QoAsJTfmMtxResetForTest();
    for (int i = 0; i < kTimes; ++i) {
      QoAsEarthInertialToFixedMtx(t0 + 60.0 * i, 106, m, nullptr, nullptr, nullptr, err);
      benchmark::DoNotOptimize(m[0]);
    }
  }
  state.counters["allocs"] =
      benchmark::Counter(double(g_allocs - before) / kTimes, benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * kTimes);
}
BENCHMARK(BM_J2000ToFixed)->Unit(benchmark::kMillisecond);

// One precession-nutation update per grid step (one hour) without the ephemeris file:
// the nutation series, precession and polar motion.
void BM_PrecNutGridSeries(benchmark::State& state) {
  QoAsJplResetForTest();
  setenv("PYX_JPL_EPH_FILE", "/nonexistent/plneph.403", 1);
  constexpr int kSteps = 10000;
  QoAsEarthPrecNutUpdate(2451545.0);  // the first request looks for the file
  long before = g_allocs;
  for (auto _ : state) {
    QoAsJTfmMtxResetForTest();
    for (int i = 0; i < kSteps; ++i)
      benchmark::DoNotOptimize(QoAsEarthPrecNutUpdate(2458000.5 + i * QoAsEarth.nutInterval));
  }
  state.counters["allocs"] =
      benchmark::Counter(double(g_allocs - before) / kSteps, benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * kSteps);
  QoAsJplResetForTest();
  unsetenv("PYX_JPL_EPH_FILE");
}
BENCHMARK(BM_PrecNutGridSeries)->Unit(benchmark::kMillisecond);

// The floor: the file's data records held in memory and evaluated by the textbook
// recurrences, no caches.
struct Floor {
  double start = 0, end = 0, span = 0, emrat = 0;
  int32_t ipt[13][3] = {};
  std::vector<double> data;  // records of 1018 doubles
  int64_t records = 0;

  bool Load(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<unsigned char> head(QO_JPL_RECORD_BYTES);
    bool ok = std::fread(head.data(), 1, head.size(), f) == head.size();
    auto at = [&](size_t off, void* out, size_t n) { std::memcpy(out, &head[off], n); };
    double ss[3];
    at(2652, ss, sizeof ss);
    start = ss[0];
    end = ss[1];
    span = ss[2];
    at(2688, &emrat, 8);
    at(2696, ipt, 12 * 3 * 4);
    at(2844, ipt[12], 3 * 4);
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    records = size / QO_JPL_RECORD_BYTES - 2;
    data.resize(size_t(records) * QO_JPL_NCOEFF);
    std::fseek(f, 2L * QO_JPL_RECORD_BYTES, SEEK_SET);
    for (int64_t r = 0; ok && r < records; ++r) {
      ok = std::fread(&data[size_t(r) * QO_JPL_NCOEFF], sizeof(double), QO_JPL_NCOEFF, f) ==
           size_t(QO_JPL_NCOEFF);
      std::fseek(f, QO_JPL_RECORD_BYTES - QO_JPL_NCOEFF * 8, SEEK_CUR);
    }
    std::fclose(f);
    return ok && records > 0;
  }

  // Position and velocity (km, km/s) of one three-component item.
  void Item(int item, double jed, double* pv) const {
    int64_t r = int64_t((jed - start) / span);
    if (r >= records) r = records - 1;
    double t = (jed - (start + double(r) * span)) / span;
    const double* rec = &data[size_t(r) * QO_JPL_NCOEFF];
    int f = ipt[item][0], ncf = ipt[item][1], na = ipt[item][2];
    double x = t * na;
    int l = std::min(int(x), na - 1);
    double tc = 2 * (x - l) - 1;
    double T[18], D[18];
    T[0] = 1;
    T[1] = tc;
    D[0] = 0;
    D[1] = 1;
    for (int k = 2; k < ncf; ++k) {
      T[k] = 2 * tc * T[k - 1] - T[k - 2];
      D[k] = 2 * tc * D[k - 1] + 2 * T[k - 1] - D[k - 2];
    }
    const double* c = rec + f - 1 + size_t(l) * 3 * ncf;
    double vfac = 2.0 * na / (span * 86400.0);
    for (int i = 0; i < 3; ++i) {
      double p = 0, v = 0;
      for (int j = 0; j < ncf; ++j) {
        p += T[j] * c[i * ncf + j];
        v += D[j] * c[i * ncf + j];
      }
      pv[i] = p;
      pv[3 + i] = v * vfac;
    }
  }
};

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Moon about the Earth and Mars about the Sun at 100 000 times one hour apart, with
// velocities; each iteration runs the reader's sweep, then the floor's.
void BM_DePositions(benchmark::State& state) {
  QoErr err;
  QoAsJplResetForTest();
  int32_t size;
  QoAsJplOpen(EphemerisPath().c_str(), &size, err);
  Floor floor;
  if (err || !floor.Load(EphemerisPath())) {
    state.SkipWithError("no planetary ephemeris file");
    return;
  }
  std::vector<double> ours, theirs;
  ours.reserve(1000);
  theirs.reserve(1000);
  double pos[3], vel[3], sum = 0, check = 0;
  int32_t inside;
  long allocs = 0;
  for (auto _ : state) {
    long before = g_allocs;
    auto a = std::chrono::steady_clock::now();
    for (int i = 0; i < kTimes; ++i) {
      double jed = 2451545.0 + i / 24.0;
      QoAsJplGetPosVel(jed, i & 1 ? QO_JPL_MOON : QO_JPL_MARS, i & 1 ? QO_JPL_EARTH : QO_JPL_SUN,
                       pos, vel, &inside, err);
      sum += pos[0] + vel[2];
    }
    auto b = std::chrono::steady_clock::now();
    allocs += g_allocs - before;
    for (int i = 0; i < kTimes; ++i) {
      double jed = 2451545.0 + i / 24.0;
      double p[6], q[6];
      if (i & 1) {
        floor.Item(9, jed, p);
        for (int k = 0; k < 6; ++k) p[k] *= 1000.0;
      } else {
        floor.Item(3, jed, p);
        floor.Item(10, jed, q);
        for (int k = 0; k < 6; ++k) p[k] = (p[k] - q[k]) * 1000.0;
      }
      check += p[0] + p[5];
    }
    auto c = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(check);
    if (ours.size() < ours.capacity()) {
      ours.push_back(Seconds(a, b));
      theirs.push_back(Seconds(b, c));
    }
  }
  // the two sides must have computed the same states
  if (std::abs(sum - check) > 1e-6 * std::abs(check)) state.SkipWithError("results differ");
  double mo = Median(ours) / kTimes * 1e9, mt = Median(theirs) / kTimes * 1e9;
  state.counters["pyx_ns"] = mo;
  state.counters["cheb_ns"] = mt;
  state.counters["ratio"] = mo / mt;
  state.counters["allocs"] = double(allocs) / double(state.iterations()) / kTimes;
  state.SetItemsProcessed(state.iterations() * kTimes);
  QoAsJplResetForTest();
}
BENCHMARK(BM_DePositions)->Unit(benchmark::kMillisecond);

}  // namespace

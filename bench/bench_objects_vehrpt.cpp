// Vehicle report providers over long ephemerides: Cartesian position in the fixed and an
// inertial system and the acceleration at 100 000 report times, and 1 000 short intervals
// without a step over a 100 000-point ephemeris.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "astro/bodies/QoAsCbEarth.h"
#include "core/QoMMem.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/reports/QoVeRpt.h"
#include "reports/QoRpData.h"
#include "time/QoUtInterval.h"

namespace {

// Times report handlers of the satellite class by calling them directly, with no report engine
// between. Run finds the handler by name, builds a Request holding the intervals and column names,
// and calls the handler on one vehicle shared by all the benchmarks. Each answer is counted and
// freed inside the timed loop, so both are part of the measured time. The benchmarks differ in
// service, coordinate system, number of intervals and span.
constexpr int kPoints = 100000;

QoTAsCentBody* Earth() {
  static QoTAsCentBody* cb = [] {
    QoErr e = 0;
    return QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, e);
  }();
  return cb;
}

// A circular orbit sampled every second, in the fixed frame.
QoTVehicle* Vehicle() {
  static QoTVehicle* v = [] {
    QoErr e = 0;
    auto* veh = QoMMemNew<QoTVehicle>(e);
    veh->path.kind = QO_VE_PATH_ORBIT;
    veh->path.ephem.cb = Earth();
    auto* t = static_cast<double*>(QoMMemAlloc(kPoints, sizeof(double), e));
    auto* p = static_cast<double*>(QoMMemAlloc(3 * kPoints, sizeof(double), e));
    auto* w = static_cast<double*>(QoMMemAlloc(3 * kPoints, sizeof(double), e));
    const double r = 7.0e6, n = std::sqrt(3.986004418e14 / (r * r * r));
    for (int i = 0; i < kPoints; ++i) {
      const double c = std::cos(n * i), s = std::sin(n * i);
      t[i] = i;
      // 0.6 and 0.8 act as the cosine and sine of the orbit's tilt: 0.36 + 0.64 = 1, so the radius
      // stays r at every sample.
      p[3 * i] = r * c, p[3 * i + 1] = 0.6 * r * s, p[3 * i + 2] = 0.8 * r * s;
      w[3 * i] = -r * n * s, w[3 * i + 1] = 0.6 * r * n * c, w[3 * i + 2] = 0.8 * r * n * c;
    }
    QoVePathInstallEphem(&veh->path, kPoints, t, p, w, e);
    return veh;
  }();
  return v;
}

// Searches the satellite method table and gives null for an unknown name. Run calls the result
// unchecked, so a service named in a benchmark must be in that table.
QoTHandlerFn Handler(const char* name) {
  int32_t n = 0;
  const QoTMethod* m = QoVeRptSatelliteMethods(&n);
  for (int32_t i = 0; i < n; ++i)
    if (std::strcmp(m[i].name, name) == 0) return m[i].handler;
  return nullptr;
}

// Owns the two lists and lends them to rq, so it must outlive every handler call made with rq.
struct Request {
  QoTList* intervals = nullptr;
  QoTList* names = nullptr;
  QoTRpDataRequest rq{};
  // one piece covers the first `span` ephemeris times
  Request(const char* group, int pieces, double length, int span = kPoints) {
    QoErr e = 0;
    intervals = QoUtListCreate(QoUtIntervalFree, nullptr, QO_LIST_APPEND, e);
    for (int k = 0; k < pieces; ++k) {
      auto* iv = QoMMemNew<QoTUtInterval>(e);
      // A single piece runs from 0 to span - 1, the time of the last sample wanted, and ignores
      // length. Several pieces start 99 s apart and half way between samples: with length 50 the
      // first is 0.5 to 50.5 and the 1000th 98901.5 to 98951.5, still inside the ephemeris.
      iv->start = pieces == 1 ? 0.0 : k * 99.0 + 0.5;
      iv->stop = pieces == 1 ? span - 1.0 : iv->start + length;
      QoUtListAddEntry(iv, intervals, e);
    }
    // The entries are string literals, so this list must not free them; the interval list above
    // does free its own.
    names = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    for (const char* n : {"Time", "x", "y", "z"}) QoUtListAddEntry(const_cast<char*>(n), names, e);
    rq = QoTRpDataRequest{1, intervals, nullptr, group, names, {}};
  }
  ~Request() {
    QoErr e = 0;
    QoUtListDelete(intervals, e);
    QoUtListDelete(names, e);
  }
};

void Run(benchmark::State& state, const char* service, const char* group, int pieces, double length,
         int span = kPoints) {
  QoTVehicle* v = Vehicle();
  QoTHandlerFn fn = Handler(service);
  Request r(group, pieces, length, span);
  int64_t rows = 0;
  for (auto _ : state) {
    QoErr e = 0;
    auto* a = reinterpret_cast<QoTRpDataResult*>(
        fn("/bench", reinterpret_cast<QoWord>(v), reinterpret_cast<QoWord>(&r.rq), e));
    // Reset on each run, so the counter reports the rows of one answer and not a sum over
    // iterations. A null answer leaves it at 0, which makes a failed request visible in the
    // output.
    rows = 0;
    if (a) {
      for (int32_t i = 0; i < a->list->count; ++i) {
        auto* iv = static_cast<QoTUtInterval*>(a->list->entries[i]);
        // The interval's extra field holds a list of columns. The first column's count stands for
        // the number of times in that interval, so the other columns are not added.
        auto* first = static_cast<QoTRpDataRow*>(static_cast<QoTList*>(iv->extra)->entries[0]);
        rows += first->count;
      }
      QoRpDataAnswerFree(a, 0, e);
    }
  }
  state.counters["times"] = static_cast<double>(rows);
}

void BM_CartPosFixed100000Times(benchmark::State& s) { Run(s, "CartPos", "Fixed", 1, 0); }
void BM_CartPosJ2000_100000Times(benchmark::State& s) { Run(s, "CartPos", "J2000", 1, 0); }
void BM_CartAccJ2000_100000Times(benchmark::State& s) { Run(s, "CartAcc", "J2000", 1, 0); }
void BM_CartPos1000IntervalsNoStep(benchmark::State& s) { Run(s, "CartPos", "Fixed", 1000, 50); }
BENCHMARK(BM_CartPosFixed100000Times)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CartPosJ2000_100000Times)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CartAccJ2000_100000Times)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CartPos1000IntervalsNoStep)->Unit(benchmark::kMillisecond);

// Linear in rows: the same requests over the first 10 000 and all 100 000 ephemeris times.
void BM_CartPosJ2000Rows(benchmark::State& s) {
  Run(s, "CartPos", "J2000", 1, 0, static_cast<int>(s.range(0)));
}
void BM_CartAccJ2000Rows(benchmark::State& s) {
  Run(s, "CartAcc", "J2000", 1, 0, static_cast<int>(s.range(0)));
}
// With one sample a second, 10000 asks for the times 0 to 9999 and 100000 for the whole ephemeris.
// Comparing the two timings shows how the cost grows with the rows.
BENCHMARK(BM_CartPosJ2000Rows)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CartAccJ2000Rows)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

// Close-approach screening of 20 000 seeded synthetic element sets (low, medium,
// geosynchronous and Molniya-like orbits, a few planted beside the primary) against a
// low-Earth primary over one day: the filter chain with 1, 2 and all worker threads, and
// brute force (every pair sampled each 10 s, minima refined) on all threads. Both answers are
// compared at the end: the same catalogue numbers, the closest approaches within 0.1 s.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "addons/catalog/QoCaFilters.h"
#include "app/QoPyx.h"
#include "app/QoPyxInit.h"
#include "astro/propagators/QoAsMSGP4_90.h"
#include "core/QoUtError.h"
#include "time/QoUtInterval.h"

namespace {

// kRange is the distance an approach must reach to be reported. kPad widens only the coarse
// filters, which work with kPad + kRange = 35000, so a pair is not lost to their approximations
// before the range filter applies kRange alone.
constexpr double kRange = 5000.0, kPad = 30000.0, kDay = 86400.0;

// Sums the digits of the first 68 columns, counting a minus as 1 and other characters as 0, and
// keeps the last digit: "1 00002U" gives 1 + 2 = 3.
int Checksum(const std::string& l) {
  int s = 0;
  for (size_t i = 0; i < 68 && i < l.size(); ++i)
    s += l[i] == '-' ? 1 : (l[i] >= '0' && l[i] <= '9' ? l[i] - '0' : 0);
  return s % 10;
}

// Prints both lines of an element set with angles in degrees and mean motion in revolutions per
// day. The format has no decimal point for the eccentricity: 0.0005 becomes lround(5000) and
// prints as 0005000, so ecc must stay below 1.
QoTTle* Set(int num, double inc, double node, double ecc, double argp, double ma, double mm) {
  char l1[80], l2[80];
  std::snprintf(l1, sizeof l1,
                "1 %05dU 24001A   24074.50000000  .00000000  00000-0  00000-0 0  999", num);
  std::snprintf(l2, sizeof l2, "2 %05d %8.4f %8.4f %07ld %8.4f %8.4f %11.8f    1", num, inc,
                std::fmod(node, 360.0), std::lround(ecc * 1e7), std::fmod(argp, 360.0),
                std::fmod(ma, 360.0), mm);
  std::string a(l1), b(l2);
  // Exactly 68 columns before the checksum put its digit in column 69, where the format expects
  // it.
  a.resize(68, ' ');
  b.resize(68, ' ');
  a += static_cast<char>('0' + Checksum(a));
  b += static_cast<char>('0' + Checksum(b));
  auto* t = new QoTTle();
  std::strncpy(t->line1, a.c_str(), 79);
  std::strncpy(t->line2, b.c_str(), 79);
  t->name = std::to_string(num);
  return t;
}

struct World {
  std::vector<QoTTle*> sets;  // the primary (1) first
  double epoch = 0;
  std::string tmp;
  World() {
    // a started program: the mean elements convert their epochs with its date services
    char dir[] = "/tmp/pyxbenchXXXXXX";
    tmp = mkdtemp(dir) ? dir : "/tmp";
    setenv("XDG_DATA_HOME", (tmp + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    QoPyxInit();
    // The fixed seed makes repeated runs of one build draw the same catalogue. The order in which
    // the arguments of Set call u is up to the compiler, so another toolchain may draw a different
    // one.
    std::mt19937_64 rng(20261216);
    auto u = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    sets.push_back(Set(1, 51.6, 120.0, 0.0005, 80.0, 10.0, 15.5));
    for (int k = 0; k < 20000; ++k) {
      const int n = 2 + k;
      // The planted sets share the primary's node, shape and mean motion and differ slightly in
      // inclination and phase: k = 0 gets 51.8 and 10.002 degrees, k = 9 gets 52.25 and 10.02.
      if (k < 10)
        sets.push_back(Set(n, 51.8 + 0.05 * k, 120.0, 0.0005, 80.0, 10.0 + 0.002 * (k + 1), 15.5));
      else if (k % 4 == 0)
        sets.push_back(
            Set(n, u(0, 110), u(0, 360), u(0, 0.02), u(0, 360), u(0, 360), u(13.5, 16.0)));
      else if (k % 4 == 1)
        sets.push_back(Set(n, u(50, 65), u(0, 360), u(0, 0.01), u(0, 360), u(0, 360), u(1.9, 2.1)));
      else if (k % 4 == 2)
        sets.push_back(
            Set(n, u(0, 5), u(0, 360), u(0, 0.001), u(0, 360), u(0, 360), u(0.99, 1.01)));
      else
        sets.push_back(Set(n, u(62, 65), u(0, 360), u(0.65, 0.74), 270.0, u(0, 360), u(2.0, 2.01)));
    }
    QoTTleElem el{};
    QoErr e = 0;
    QoAsMSGP4ParseTle(sets[0], &el, e);
    // Set prints the same epoch into every element set, so the primary's serves as the start of
    // the day for both searches.
    epoch = el.epoch;
  }
  // Makes fresh copies on each call, since a run consumes its list while sets must last for the
  // next one. Appending keeps the primary at the head, where both runs look for it.
  QoTList* List() const {
    QoErr e = 0;
    QoTList* l = QoUtListCreate(QoAsMSGP4TleFree, nullptr, QO_LIST_APPEND, e);
    for (const QoTTle* t : sets) QoUtListAddEntry(QoAsMSGP4CopyTle(t, e), l, e);
    return l;
  }
};

World& TheWorld() {
  static World w;
  return w;
}

double RangeAt(double t, QoTCaCandidate* a, QoTCaCandidate* b) {
  double ra[3], va[3], rb[3], vb[3];
  // An infinite range loses every comparison, so a time without a state for both objects cannot
  // become the minimum.
  if (!QoCaStateAt(a, t, ra, va) || !QoCaStateAt(b, t, rb, vb)) return INFINITY;
  return std::hypot(ra[0] - rb[0], ra[1] - rb[1], ra[2] - rb[2]);
}

// The least distance inside [a, b], sampled each 10 s and refined.
void Least(QoTCaCandidate* p, QoTCaCandidate* c, double a, double b, double& best, double& when) {
  for (double t = a; t <= b + 1e-9; t += 10.0) {
    const double d = RangeAt(t, p, c);
    if (d < best) best = d, when = t;
  }
  // Golden-section search around the best sample, assuming a single dip there. A full 20 s bracket
  // shrinks by 0.618 a step and falls below 1e-4 s after 26 steps, well under the cap of 60. If
  // best came from a distant earlier interval, hi ends below lo and the loop does not run.
  double lo = std::max(a, when - 10.0), hi = std::min(b, when + 10.0);
  for (int it = 0; it < 60 && hi - lo > 1e-4; ++it) {
    const double m1 = lo + 0.381966 * (hi - lo), m2 = lo + 0.618034 * (hi - lo);
    if (RangeAt(m1, p, c) < RangeAt(m2, p, c))
      hi = m2;
    else
      lo = m1;
  }
  const double t = 0.5 * (lo + hi), d = RangeAt(t, p, c);
  // The refined point counts only if it beats the samples, so refinement cannot worsen the answer.
  if (d < best) best = d, when = t;
}

std::map<int32_t, double> g_chain, g_brute;  // catalogue number -> time of closest approach
QoTList* g_sets = nullptr;  // the element sets of the next chain run, made outside the timing

// Passes one candidate list through the filters in turn, each leaving fewer for the next. With
// print set it also shows the counts and fills g_chain, work that the timed runs leave out.
void RunChain(int32_t workers, bool print) {
  World& w = TheWorld();
  QoCaSetWorkers(workers);
  QoErr e = 0;
  const double s = w.epoch, t = w.epoch + kDay;
  QoTList* cands = QoCaDateTest(g_sets ? g_sets : w.List(), s, t, 2592000.0, e);
  g_sets = nullptr;
  // Positions count from 1, so this takes the head entry. Off the list, the primary is not
  // screened against itself, but it must be freed separately below.
  auto* prim = static_cast<QoTCaCandidate*>(QoUtListRemoveNthEntry(1, cands, e));
  if (print) std::printf("date and propagation test: %d\n", cands->count);
  // the primary's radial band from its own sets (the run samples its path)
  double hi = 0, lo = INFINITY;
  for (const QoTAsClassical& c : prim->sets) {
    // The apogee radius follows from the perigee radius as rp (1 + e) / (1 - e): 7000 with e =
    // 0.0005 gives about 7007.
    hi = std::max(hi, c.rp * (1 + c.e) / (1 - c.e));
    lo = std::min(lo, c.rp);
  }
  QoCaApoPeriFilter(cands, hi + kPad + kRange, lo - kPad - kRange, e);
  if (print) std::printf("apogee-perigee filter: %d\n", cands->count);
  QoCaMeanElements(cands, 0, s, t, e);
  // The primary is no longer in cands, so the call above does not reach it; its sets for the
  // middle and end of the day are made here, before the path filter takes it.
  QoCaMeanSet(prim->sets[1], s + kDay / 2, e);
  QoCaMeanSet(prim->sets[2], t, e);
  QoCaOrbitPathFilter(prim, cands, kPad + kRange, e);
  if (print) std::printf("orbit-path filter: %d\n", cands->count);
  QoCaTimeFilter(prim, cands, kPad + kRange, s, t, e);
  if (print) std::printf("time filter: %d\n", cands->count);
  QoCaRangeFilter(prim, cands, kRange, s, t, nullptr, nullptr, e);
  if (print) std::printf("range filter: %d\n", cands->count);
  if (print) {
    g_chain.clear();
    for (int32_t i = 0; i < cands->count; ++i) {
      auto* c = static_cast<QoTCaCandidate*>(cands->entries[i]);
      double best = INFINITY, when = 0;
      for (int32_t k = 0; c->intervals && k < c->intervals->count; ++k) {
        auto* iv = static_cast<QoTUtInterval*>(c->intervals->entries[k]);
        Least(prim, c, iv->start, iv->stop, best, when);
      }
      // A candidate without intervals keeps an infinite best and is left out.
      if (best <= kRange) g_chain[c->catalog] = when;
    }
  }
  QoCaCandidateFree(prim, e);
  QoUtListDelete(cands, e);
  QoCaSetWorkers(0);
}

void RunBrute() {
  World& w = TheWorld();
  QoErr e = 0;
  const double s = w.epoch, t = w.epoch + kDay;
  QoTList* cands = QoCaDateTest(w.List(), s, t, 2592000.0, e);
  auto* prim = static_cast<QoTCaCandidate*>(QoUtListRemoveNthEntry(1, cands, e));
  std::vector<double> tp, pp, vp;
  QoCaEphemeris(prim, s, t, 10.0, 0, tp, pp, vp, e);
  const int32_t n = cands->count;
  std::vector<double> least(n, INFINITY), when(n, 0);
  // Each index is handed out once, so threads write to separate elements of least and when and
  // need no lock.
  std::atomic<int32_t> next{0};
  auto work = [&] {
    std::vector<double> tc, pc, vc;
    QoTCaCandidate pr = *prim;
    for (int32_t i; (i = next.fetch_add(1)) < n;) {
      auto* c = static_cast<QoTCaCandidate*>(cands->entries[i]);
      QoErr ee = 0;
      QoCaEphemeris(c, s, t, 10.0, 0, tc, pc, vc, ee);
      // Both ephemerides start at s with the same step, so index j is the same moment in both;
      // only the samples they share are compared.
      const size_t m = std::min(tc.size(), tp.size());
      for (size_t j = 0; j < m; ++j) {
        const double d = std::hypot(pp[3 * j] - pc[3 * j], pp[3 * j + 1] - pc[3 * j + 1],
                                    pp[3 * j + 2] - pc[3 * j + 2]);
        if (d < least[i]) least[i] = d, when[i] = tp[j];
      }
      if (least[i] < kRange + 20000.0) {
        double b = least[i], wt = when[i];
        Least(&pr, c, std::max(s, when[i] - 10.0), std::min(t, when[i] + 10.0), b, wt);
        least[i] = b, when[i] = wt;
      }
    }
  };
  std::vector<std::thread> th;
  // Sized before the threads start, so the address each thread registers stays valid and no two
  // threads share a sink.
  std::vector<std::vector<QoUtErrorRecorder::Post>> sinks(std::thread::hardware_concurrency());
  for (unsigned k = 0; k < std::thread::hardware_concurrency(); ++k)
    th.emplace_back([&, k] {
      QoUtErrorSetThreadSink(&sinks[k]);
      work();
      QoUtErrorSetThreadSink(nullptr);
    });
  // The results may be read only after every worker has finished.
  for (auto& x : th) x.join();
  g_brute.clear();
  for (int32_t i = 0; i < n; ++i)
    if (least[i] <= kRange)
      g_brute[static_cast<QoTCaCandidate*>(cands->entries[i])->catalog] = when[i];
  QoCaCandidateFree(prim, e);
  QoUtListDelete(cands, e);
}

// Sends error output to a callback that discards it, keeping messages out of the results and the
// timing.
void Quiet() {
  QoTErrorOutput out{nullptr, [](QoErr, const char*, int, QoWord) -> int32_t { return 0; }, 0};
  QoErr e;
  QoUtErrorSetOutput(QO_ERROUT_ON | QO_ERROUT_CALLBACK, &out, e);
}

void BM_Chain(benchmark::State& state) {
  Quiet();
  // Builds the world before the loop, so program start and catalogue generation are not timed.
  TheWorld();
  const int32_t workers = state.range(0) > 0
                              ? static_cast<int32_t>(state.range(0))
                              : static_cast<int32_t>(std::thread::hardware_concurrency());
  for (auto _ : state) {
    state.PauseTiming();
    g_sets = TheWorld().List();
    state.ResumeTiming();
    RunChain(workers, false);
  }
  state.counters["workers"] = workers;
}
// Real time is measured because the work is spread over worker threads, whose CPU time the main
// thread's clock would miss. Arg 0 stands for the hardware thread count.
BENCHMARK(BM_Chain)
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);

// Unlike BM_Chain, this timing includes copying the element sets, as RunBrute makes its own list.
void BM_BruteForceAllThreads(benchmark::State& state) {
  Quiet();
  TheWorld();
  for (auto _ : state) RunBrute();
}
BENCHMARK(BM_BruteForceAllThreads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Quiet();
  benchmark::RunSpecifiedBenchmarks();
  // the two answers side by side
  RunChain(0, true);
  // The benchmark may have been filtered out on the command line, leaving nothing to compare with.
  if (g_brute.empty()) RunBrute();
  size_t same = 0;
  double worst = 0;
  // Only numbers found by both enter the time difference; a number found by one alone shows as a
  // gap between the counts.
  for (const auto& [num, t] : g_brute) {
    auto it = g_chain.find(num);
    if (it == g_chain.end()) continue;
    ++same;
    worst = std::max(worst, std::fabs(it->second - t));
  }
  std::printf("chain %zu, brute force %zu, in both %zu; closest-approach times within %.4f s\n",
              g_chain.size(), g_brute.size(), same, worst);
  benchmark::Shutdown();
  QoErr e = 0;
  // World has no destructor, so the program is stopped here, before its data and configuration
  // directories are removed.
  QoPyxStop(e);
  std::filesystem::remove_all(TheWorld().tmp);
  return 0;
}

// Side-by-side benchmarks: each of our routines is timed next to a peer library's
// or a plain floor's, and the program ends with both medians and their ratio.
// The two sides alternate (random interleaving, five repetitions unless asked
// otherwise), so that a slow patch of the machine does not fall on one side.
//
// Allocations inside the timed loops are counted by replacing the global operator
// new and, outside sanitizer builds, malloc: include this header in exactly one
// file of a benchmark program (each program here is one file) and define no main.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace pyx_bench {

inline long long g_allocs = 0;

// Allocations made so far by this program.
inline long long Allocs() { return g_allocs; }

// Ends a benchmark: items per second, and the allocations per item that its
// timed work made (counted around the work of each iteration, not the loop's own).
inline void Finish(benchmark::State& state, long long allocs, long long itemsPerIteration) {
  const long long items = static_cast<long long>(state.iterations()) * itemsPerIteration;
  state.SetItemsProcessed(items);
  state.counters["allocs_per_item"] =
      items > 0 ? static_cast<double>(allocs) / static_cast<double>(items) : 0.0;
}

// Times one(i) for i = 0 .. n-1 in each iteration (one returns a value that is
// summed, so that the work is kept), counting the allocations of that work.
template <class One>
void TimeItems(benchmark::State& state, int n, One one) {
  double sum = 0;
  long long allocs = 0;
  for (auto _ : state) {
    const long long before = Allocs();
    for (int i = 0; i < n; ++i) sum += one(i);
    benchmark::DoNotOptimize(sum);
    allocs += Allocs() - before;
  }
  Finish(state, allocs, n);
}

struct Pair {
  std::string label, ours, peerLabel, peer;
};

inline std::vector<Pair>& Pairs() {
  static std::vector<Pair> pairs;
  return pairs;
}

// Names one comparison: the benchmark names of our side and the peer's side.
inline bool AddPair(const char* label, const char* ours, const char* peerLabel, const char* peer) {
  Pairs().push_back({label, ours, peerLabel, peer});
  return true;
}

struct Median {
  double nsPerItem = 0, allocsPerItem = 0, roundTrip = -1;
};

// Keeps the median (or the only run) of every benchmark as it is reported.
class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, Median> medians;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
      if (!median && !single) continue;
      Median m;
      auto ips = r.counters.find("items_per_second");
      if (ips != r.counters.end() && ips->second.value > 0) m.nsPerItem = 1e9 / ips->second.value;
      auto al = r.counters.find("allocs_per_item");
      if (al != r.counters.end()) m.allocsPerItem = al->second.value;
      auto rt = r.counters.find("roundtrip_m");
      if (rt != r.counters.end()) m.roundTrip = rt->second.value;
      medians[r.run_name.str()] = m;
    }
  }
};

inline void PrintPairs(const Collector& c) {
  bool header = false;
  for (const Pair& p : Pairs()) {
    auto a = c.medians.find(p.ours), b = c.medians.find(p.peer);
    if (a == c.medians.end() || b == c.medians.end()) continue;  // filtered out
    if (!header) {
      header = true;
      std::printf("\n%-34s %12s %12s %8s  %s\n", "median ns per item", "ours", "peer", "ratio",
                  "allocs per item (ours / peer)");
    }
    const double ratio = b->second.nsPerItem > 0 ? a->second.nsPerItem / b->second.nsPerItem : 0;
    std::printf("%-34s %12.2f %12.2f %8.2f  %g / %g   (peer: %s)\n", p.label.c_str(),
                a->second.nsPerItem, b->second.nsPerItem, ratio, a->second.allocsPerItem,
                b->second.allocsPerItem, p.peerLabel.c_str());
    if (a->second.roundTrip >= 0 && b->second.roundTrip >= 0)
      std::printf("%-34s %12.3g %12.3g   worst round trip, m\n", "", a->second.roundTrip,
                  b->second.roundTrip);
  }
}

inline bool HasFlag(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
  return false;
}

}  // namespace pyx_bench

#if !defined(__SANITIZE_ADDRESS__)
// glibc lets a program supply malloc; these count and hand on to its own allocator.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
}
#define PYX_BENCH_RAW_MALLOC __libc_malloc
#else
#define PYX_BENCH_RAW_MALLOC std::malloc
#endif

void* operator new(std::size_t n) {
  ++pyx_bench::g_allocs;
  if (void* p = PYX_BENCH_RAW_MALLOC(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void* malloc(std::size_t n) {
  ++pyx_bench::g_allocs;
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
  ++pyx_bench::g_allocs;
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
  ++pyx_bench::g_allocs;
  return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
}
#endif

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  std::string reps = "--benchmark_repetitions=5",
              mix = "--benchmark_enable_random_interleaving=true";
  if (!pyx_bench::HasFlag(argc, argv, "--benchmark_repetitions")) args.push_back(reps.data());
  if (!pyx_bench::HasFlag(argc, argv, "--benchmark_enable_random_interleaving"))
    args.push_back(mix.data());
  int n = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  pyx_bench::Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  pyx_bench::PrintPairs(collector);
  benchmark::Shutdown();
  return 0;
}

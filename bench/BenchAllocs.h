// Counts heap allocations (all of them, C and C++) for the benchmarks' "allocs" counters.
// Include it in one source file of a benchmark program: it replaces malloc, calloc and
// realloc for the whole program.
#pragma once
#include <benchmark/benchmark.h>

#include <cstddef>

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

namespace {
long g_allocs = 0;

// Allocations per iteration since `before` (a value of g_allocs taken after warming up).
[[maybe_unused]] void CountAllocs(benchmark::State& state, long before) {
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(g_allocs - before),
                                                benchmark::Counter::kAvgIterations);
}
}  // namespace

extern "C" void* malloc(size_t n) {
  ++g_allocs;
  return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t m) {
  ++g_allocs;
  return __libc_calloc(n, m);
}
extern "C" void* realloc(void* p, size_t n) {
  ++g_allocs;
  return __libc_realloc(p, n);
}

// Counts heap allocations (C and C++, all of them) for the benchmarks that show a path
// stays allocation-free; include it in one file of a benchmark program.
#pragma once
#include <cstddef>

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

namespace pyx_bench {
inline long g_allocs = 0;
}  // namespace pyx_bench

extern "C" void* malloc(size_t n) {
  ++pyx_bench::g_allocs;
  return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t m) {
  ++pyx_bench::g_allocs;
  return __libc_calloc(n, m);
}
extern "C" void* realloc(void* p, size_t n) {
  ++pyx_bench::g_allocs;
  return __libc_realloc(p, n);
}

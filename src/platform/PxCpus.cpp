/*
 * Picks a number of threads from the process's CPU affinity, lets the PYX_JOBS variable override
 * it, and caps either at the caller's limit.
 */
#include "platform/PxCpus.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

int32_t PxUsableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  const int n = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  return std::max(1, n);
}

int32_t PxWorkerCount(int32_t most) {
  most = std::max(1, most);
  if (const char* jobs = std::getenv("PYX_JOBS")) {
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(jobs, &end, 10);
    // "8x", "0" and numbers too large for a long fall through to the CPU count.
    if (end != jobs && *end == '\0' && errno == 0 && n >= 1)
      return static_cast<int32_t>(std::min<long>(n, most));
  }
  return std::min(PxUsableCpus(), most);
}

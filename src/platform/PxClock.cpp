/*
 * Reads the system's monotonic and wall clocks and the kernel's release numbers. Both clock
 * functions look at one shared switch first, so a test that fixes the time fixes both together.
 */
#include "platform/PxClock.h"

#include <sys/utsname.h>

#include <cstdlib>
#include <ctime>

namespace pyx::platform {

namespace {
bool g_fixed = false;
uint64_t g_millis = 0;
double g_wall = 0;
}  // namespace

uint64_t monotonicMillis() {
  if (g_fixed) return g_millis;
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Whole milliseconds, the rest cut off: 2 s and 345678901 ns give 2345.
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

double wallSeconds() {
  if (g_fixed) return g_wall;
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

void setFixedClockForTest(uint64_t millis, double wall) {
  g_fixed = true;
  g_millis = millis;
  g_wall = wall;
}

void clearFixedClockForTest() { g_fixed = false; }

void osVersion(int& major, int& minor) {
  major = minor = 0;
  utsname u;
  if (uname(&u) != 0) return;
  char* end = nullptr;
  // Parsing stops at the first character that is no digit, so a suffix does no harm; both numbers
  // stay 0 when uname fails.
  major = static_cast<int>(std::strtol(u.release, &end, 10));
  if (end && *end == '.') minor = static_cast<int>(std::strtol(end + 1, nullptr, 10));
}

}  // namespace pyx::platform

// Clocks, with a fixed clock for tests.
#pragma once
#include <cstdint>

namespace pyx::platform {

// Milliseconds since an arbitrary start (monotonic, 64-bit: it does not wrap).
uint64_t monotonicMillis();
// Seconds since 1970-01-01 UTC, with fractions.
double wallSeconds();

// Fixes both clocks (tests); clearFixedClockForTest goes back to the real ones.
void setFixedClockForTest(uint64_t millis, double wall);
void clearFixedClockForTest();

// The kernel's release numbers ("6.1.0-..." gives 6 and 1).
void osVersion(int& major, int& minor);

}  // namespace pyx::platform

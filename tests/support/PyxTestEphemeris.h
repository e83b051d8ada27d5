// Tests that need the planetary ephemeris file set-up generates: without it they are
// skipped with the reason, as the README says; under CI (CI=true) they fail instead,
// so that a missing file never passes unnoticed there.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>

namespace pyxtest {

inline std::string PlanetEphemerisFile() {
  return std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Astro/PlanetEphem/" +
         (std::endian::native == std::endian::big ? "bendian" : "lendian") + "/plneph.403";
}

inline bool UnderCi() {
  const char* ci = std::getenv("CI");
  return ci && std::strcmp(ci, "true") == 0;
}

// Empty when the file is there, else why the test cannot run.
inline std::string PlanetEphemerisMissing() {
  const std::string f = PlanetEphemerisFile();
  if (access(f.c_str(), R_OK) == 0) return "";
  return "the planetary ephemeris file " + f + " has not been generated (set-up makes it)";
}

}  // namespace pyxtest

// At the head of a test body: skip (or fail under CI) when the file is missing.
#define PYX_NEED_PLANET_EPHEMERIS()                                   \
  do {                                                                \
    const std::string pyx_missing_ = pyxtest::PlanetEphemerisMissing(); \
    if (!pyx_missing_.empty()) {                                      \
      if (pyxtest::UnderCi()) FAIL() << pyx_missing_ << " under CI";  \
      GTEST_SKIP() << pyx_missing_;                                   \
    }                                                                 \
  } while (0)

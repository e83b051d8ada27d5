// Tests that need the planetary ephemeris file set-up generates: without it they are
// skipped with the reason, as the README says; under CI (CI set to anything but "false"
// or "0") or with PYX_TEST_NEED_DATA=1 they fail instead, naming the file, so that a
// missing file never passes unnoticed there.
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
  if (ci && *ci && std::strcmp(ci, "false") != 0 && std::strcmp(ci, "0") != 0) return true;
  const char* need = std::getenv("PYX_TEST_NEED_DATA");
  return need && std::strcmp(need, "1") == 0;
}

// Empty when the file is there, else why the test cannot run.
inline std::string PlanetEphemerisMissing() {
  const std::string f = PlanetEphemerisFile();
  if (access(f.c_str(), R_OK) == 0) return "";
  return "the planetary ephemeris file " + f + " has not been generated (set-up makes it)";
}

}  // namespace pyxtest

// At the head of a test body: skip (or fail under CI) when the file is missing.
#define PYX_NEED_PLANET_EPHEMERIS()                                     \
  do {                                                                  \
    const std::string pyx_missing_ = pyxtest::PlanetEphemerisMissing(); \
    if (!pyx_missing_.empty()) {                                        \
      if (pyxtest::UnderCi()) FAIL() << pyx_missing_ << " under CI";    \
      GTEST_SKIP() << pyx_missing_;                                     \
    }                                                                   \
  } while (0)

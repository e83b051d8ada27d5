// Shared fixture of the ephemeris and Earth orientation tests: captures error posts and
// returns every process-wide state of these modules to its start.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsBTfmMtx.h"
#include "astro/bodies/QoAsCbFolder.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsEarthValues.h"
#include "astro/bodies/QoAsJCrdOps.h"
#include "astro/bodies/QoAsJTfmMtx.h"
#include "astro/bodies/QoAsJpl.h"
#include "astro/bodies/QoAsSAOTfm.h"
#include "core/QoUtError.h"
#include "time/QoUtDate.h"

// The planetary ephemeris file that set-up makes from the packaged DE405 table.
inline std::string QoAsDe405Path() {
  return std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Astro/PlanetEphem/lendian/plneph.403";
}

// A test that needs a data file made at set-up skips without it, but under CI=true a
// missing generated file is a failure: the checks must not drop out silently there.
#define QO_AS_NEED_GENERATED_FILE(path)                                              \
  do {                                                                               \
    const std::string& qoAsNeeded = (path);                                          \
    if (access(qoAsNeeded.c_str(), R_OK) != 0) {                                     \
      const char* ci = std::getenv("CI");                                            \
      if (ci && std::strcmp(ci, "true") == 0)                                        \
        FAIL() << "generated data file missing under CI: " << qoAsNeeded;            \
      GTEST_SKIP() << "no " << qoAsNeeded << " (made at set-up by scripts/deps.sh)"; \
    }                                                                                \
  } while (0)

struct QoAsPost {
  QoErr code;
  std::string text;
  int line;
};

inline std::vector<QoAsPost>& QoAsPosts() {
  static std::vector<QoAsPost> posts;
  return posts;
}

inline int32_t QoAsCapturePost(QoErr code, const char* text, int line, QoWord) {
  QoAsPosts().push_back({code, text ? text : "", line});
  return 0;
}

class EarthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    QoTErrorOutput out{nullptr, QoAsCapturePost, 0};
    QoErr err;
    QoUtErrorSetOutput(QO_ERROUT_ON | QO_ERROUT_CALLBACK, &out, err);
    // No ephemeris file unless a test names one: the nutation series is used.
    setenv("PYX_JPL_EPH_FILE", "/nonexistent/plneph.403", 1);
  }
  void TearDown() override {
    ResetAll();
    unsetenv("PYX_JPL_EPH_FILE");
    QoUtErrorResetForTest();
  }
  static void ResetAll() {
    QoErr err;
    QoAsJplResetForTest();
    QoAsEopFree(err);
    QoAsJTfmMtxResetForTest();
    QoAsBTfmMtxResetForTest();
    QoAsSAOTfmResetForTest();
    QoAsEarthValuesResetForTest();
    QoAsPosts().clear();
  }
  static bool Posted(QoErr code, const char* text = nullptr) {
    for (const auto& p : QoAsPosts())
      if (p.code == code && (!text || p.text == text)) return true;
    return false;
  }
  // Epoch seconds of a UTC Julian date.
  static double EpSec(double utcJd) {
    QoErr err;
    return QoUtDateJDToEpSec(utcJd, err);
  }
};

// The same with the central-body registry emptied after each test, for tests that make
// bodies.
class EarthBodiesTest : public EarthTest {
 protected:
  void TearDown() override {
    QoErr e;
    QoAsCbShutdown(e);
    QoAsCbResetForTest();
    EarthTest::TearDown();
  }
};

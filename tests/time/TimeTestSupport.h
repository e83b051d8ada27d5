// Shared fixture pieces of the time tests: error-post capture and state reset.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "support/PyxTestPosts.h"
#include "time/QoUtDate.h"

using pyxtest::Posts;

class TimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QoUtErrorResetForTest();
    QoUtMsgResetForTest();
    QoUtDateResetForTest();
    pyxtest::CapturePosts(false);
  }
  void TearDown() override {
    QoUtDateResetForTest();
    QoUtErrorResetForTest();
    QoUtMsgResetForTest();
  }
};

// A calendar record in UTC (day of month 1-based as people write it).
inline QoTUtDate Utc(int y, int month1, double dom1, double h = 0, double mi = 0, double s = 0) {
  return QoTUtDate{y, month1 - 1, dom1 - 1, h, mi, s, nullptr, 0};
}

// Runs a block with the given TZ, restoring the old one after.
class ScopedTZ {
 public:
  explicit ScopedTZ(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTZ() {
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

// A zone name the way records own them.
inline char* NewText(const char* s) {
  QoErr e;
  char* t = static_cast<char*>(QoMMemAlloc(std::strlen(s) + 1, 1, e));
  std::strcpy(t, s);
  return t;
}

// Shared fixture pieces of the time tests: error-post capture and state reset.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestText.h"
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

using pyxtest::ScopedTZ;

// A zone name the way records own them.
inline char* NewText(const char* s) {
  QoErr e;
  char* t = static_cast<char*>(QoMMemAlloc(std::strlen(s) + 1, 1, e));
  std::strcpy(t, s);
  return t;
}

// Shared fixture pieces of the tests of file blocks that carry units: a stream over a text,
// what a stream holds, and the units catalogue registered as at start-up.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "time/QoUtDateText.h"
#include "time/TimeTestSupport.h"
#include "units/QoUtUnits.h"
#include "units/QoUtUnitsCatalog.h"

namespace pyxtest {

// A stream over a text, read from its start.
inline FILE* Stream(const std::string& text) {
  FILE* f = std::tmpfile();
  std::fputs(text.c_str(), f);
  std::rewind(f);
  return f;
}

inline std::string Contents(FILE* f) {
  std::string s;
  std::rewind(f);
  for (int c; (c = std::getc(f)) != EOF;) s.push_back(static_cast<char>(c));
  return s;
}

}  // namespace pyxtest

// The units catalogue registered as at start-up, and the date texts reset around each test.
class UnitsCatalogTest : public TimeTest {
 protected:
  void SetUp() override {
    TimeTest::SetUp();
    QoUtUnitsResetForTest();
    QoUtDateTextResetForTest();
    QoErr err;
    QoPyxInitUnits(err);
    ASSERT_EQ(err, 0u);
  }
  void TearDown() override {
    QoUtUnitsResetForTest();
    QoUtDateTextResetForTest();
    TimeTest::TearDown();
  }
};

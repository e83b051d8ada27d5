// Fixture of the tests that use the built-in bodies: every registry, built-in
// body and constant set back at its start before and after each test.
#pragma once
#include "QoAsEarthTestSupport.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFolder.h"

class BuiltinBodiesTest : public EarthTest {
 protected:
  void SetUp() override {
    EarthTest::SetUp();
    ResetBodies();
  }
  void TearDown() override {
    ResetBodies();
    EarthTest::TearDown();
  }
  static void ResetBodies() {
    QoErr e;
    QoAsCbShutdown(e);
    QoAsCbResetForTest();
    QoAsCbBuiltinResetForTest();
    QoAsSetConstResetForTest();
    QoAsCbFolderResetForTest();
    QoAsEarthValuesResetForTest();
    QoAsCbSetMoonFallback(nullptr);
  }
};

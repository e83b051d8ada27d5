// The map window's texts in its owner's units: the measure and scale texts take the distance
// unit of the owner's current unit set ("CurrUnits"), the cursor readout its latitude and
// longitude units. The owner also answers "Units" with its units record, which is not a set;
// its date unit reads a time typed for the map.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MapsTestWorld.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxMapWinOps.h"
#include "maps/QoGxMaAttr.h"
#include "maps/window/QoUiMapWin.h"
#include "support/PyxTestTree.h"
#include "time/QoUtAnim.h"
#include "time/QoUtDate.h"
#include "time/QoUtDateText.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"
#include "units/QoUtUnitsCatalog.h"

namespace {

// Checks the map window's texts against an owner object built for the purpose, and the way a typed
// time reaches the animation clock. The fixture defines a small class tree whose Scenario instance
// answers "CurrUnits" and "Units" from two file-scope objects. A test changes one of those
// objects, calls the window function and compares the text or time that comes back. Units and the
// object system must be running before the instance and its set are created, and the map window
// comes last.
constexpr const char* kUnitsOwner = "/Application/PYX/Scenario/u1";
constexpr double kUnitsDeg = 0.017453292519943295;

// Lives at file scope because the method handlers are plain functions with no access to the
// fixture. SetUp creates the set, and TearDown deletes it and puts back null.
QoTList* g_ownerSet = nullptr;
// Shared by the tests and not rebuilt by SetUp, so a test that changes dateUnit has to put 300
// back.
QoTUnitsRec g_ownerRecord{4, 40, 300, 61, 80, nullptr, nullptr, nullptr, nullptr, nullptr};

QoWord UnitsOwnerNewH(const char*, QoWord, QoWord, QoErr& err) {
  // The instance data is a 16-byte block handed back as a word. The UNLOAD handler frees the same
  // block, so the two must be defined together for each class.
  return reinterpret_cast<QoWord>(QoMMemAlloc(1, 16, err));
}
QoWord UnitsOwnerUnloadH(const char*, QoWord data, QoWord, QoErr& err) {
  QoMMemFree(reinterpret_cast<void*>(data), err);
  return 0;
}
QoWord UnitsOwnerCurrH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  // Hands out the set itself, so a unit changed in g_ownerSet is what the next text sees.
  return reinterpret_cast<QoWord>(g_ownerSet);
}
QoWord UnitsOwnerRecordH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(&g_ownerRecord);
}

class MapOwnerUnits : public ::testing::Test {
 protected:
  void SetUp() override {
    QoErr err = 0;
    QoUtUnitsResetForTest();
    QoUtDateResetForTest();
    QoUtDateTextResetForTest();
    QoPyxInitUnits(err);
    ASSERT_EQ(err, 0u);
    QoUtObjectInit(err);
    // The counts passed to QoUtDefineClass below, 2 and 4, must follow the lengths of these
    // tables.
    static const QoTMethod app[] = {{"NEW", UnitsOwnerNewH, 0}, {"UNLOAD", UnitsOwnerUnloadH, 0}};
    static const QoTMethod scen[] = {{"NEW", UnitsOwnerNewH, 0},
                                     {"UNLOAD", UnitsOwnerUnloadH, 0},
                                     {"CurrUnits", UnitsOwnerCurrH, 0},
                                     {"Units", UnitsOwnerRecordH, 0}};
    QoUtDefineClass("Application", app, 2, err);
    QoUtDefineClass("Scenario", scen, 4, err);
    // Scenario is placed under Application, which the instance path /Application/PYX/Scenario/u1
    // relies on. PYX has to be created before u1 for the same reason.
    pyxtest::BuildClassChain({{"Application"}, {"Scenario"}});
    QoUtCreateInst("/Application", "PYX", err);
    QoUtCreateInst("/Application/PYX/Scenario", "u1", err);
    ASSERT_EQ(err, 0u);
    g_ownerSet = QoUtUnitsCreateDefaultSet(err);
    ASSERT_NE(g_ownerSet, nullptr);
    mapstest::StartMaps();
    m_ = QoWnMapWinOpen(nullptr, 0, nullptr, 0, err);
    ASSERT_NE(m_, nullptr);
    QoGxMapAppend(m_, err);
  }
  void TearDown() override {
    QoErr err = 0;
    // Teardown runs backwards: maps stop while the owner and its set still exist, then the set
    // goes, then the object system, and last the unit and date tables.
    mapstest::StopMaps();
    QoUtListDelete(g_ownerSet, err);
    g_ownerSet = nullptr;
    QoUtObjectShutdown(err);
    QoUtUnitsResetForTest();
    QoUtDateTextResetForTest();
    QoUtDateResetForTest();
  }
  QoTGxMapEntry* m_ = nullptr;
};

TEST_F(MapOwnerUnits, MeasureAndScaleTextsAreInTheOwnersDistanceUnit) {
  struct Case {
    int32_t unit;
    const char* distance;  // the distance of (0, 10) to (0, 100) as written
    const char* scale;     // 12345.6789 m a pixel as written
  } const cases[] = {
      {4, "10018.754171 km", "Medium      12.346 km/pixel"},
      {3, "10018754.171395 m", "Medium      12345.679 m/pixel"},
      {2, "5409.694477 nm", "Medium      6.666 nm/pixel"},
  };
  // Points are {longitude, latitude} in degrees, while the text writes latitude first. The two lie
  // 90 degrees apart on the equator: 6378137 m * pi / 2 = 10018754.171 m, which divided by 1852
  // gives 5409.694 nm.
  const double p1[2] = {10, 0}, p2[2] = {100, 0};
  m_->gfx->attr->swapResolution = 1;
  m_->gfx->attr->resolution = 2;
  m_->gfx->attr->lastScale = 12345.6789;
  for (const Case& c : cases) {
    QoErr err = 0;
    // Entry 0 of the set is the distance unit. The same 12345.6789 m a pixel becomes 12.346 km or
    // 6.666 nm, so only the unit differs between rows.
    QoUtUnitsSetUnitInSet(g_ownerSet, 0, c.unit, err);
    ASSERT_EQ(err, 0u) << c.unit;
    std::vector<std::string> lines;
    ASSERT_TRUE(QoUiMapWinMeasureText(m_, kUnitsOwner, p1, p2, lines)) << c.unit;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string("Distance from (0.000, 10.000) to (0.000, 100.000) = ") +
                            c.distance + "\n");
    EXPECT_EQ(QoUiMapWinScaleText(m_, kUnitsOwner), c.scale);
  }
}

TEST_F(MapOwnerUnits, TheReadoutWritesDegreesRadiansAndHemispheres) {
  struct Case {
    double deg;
    int32_t unit;
    bool latitude;
    const char* text;
  } const cases[] = {
      {-12.5, 140, true, "-12.500"},
      {-12.5, 141, true, "-0.218"},
      {-12.5, 143, false, "-12.500"},
  };
  // The angle goes in as radians whatever the unit, so -12.5 degrees is passed as about -0.218,
  // which is also the text expected for unit 141.
  for (const Case& c : cases)
    EXPECT_EQ(QoUiMapWinAngleText(c.deg * kUnitsDeg, c.unit, c.latitude), c.text) << c.unit;
  // sexagesimal texts carry the hemisphere, not a sign
  const std::string south = QoUiMapWinAngleText(-12.5 * kUnitsDeg, 142, true);
  const std::string north = QoUiMapWinAngleText(12.5 * kUnitsDeg, 142, true);
  const std::string west = QoUiMapWinAngleText(-12.5 * kUnitsDeg, 146, false);
  // Guards the substr below: on a text under two characters, size() - 2 would wrap round and
  // substr would throw.
  ASSERT_GE(south.size(), 3u);
  EXPECT_EQ(south.substr(south.size() - 2), " S") << south;
  EXPECT_EQ(north.substr(north.size() - 2), " N") << north;
  EXPECT_EQ(west.substr(west.size() - 2), " W") << west;
  // Without the hemisphere letter, both signs of 12.5 degrees must give the same text.
  EXPECT_EQ(south.substr(0, south.size() - 2), north.substr(0, north.size() - 2));
  EXPECT_EQ(south.find('-'), std::string::npos) << south;
  EXPECT_EQ(south.rfind("12", 0), 0u) << south;
}

}  // namespace

namespace {

int g_unitsOwnerCycles = 0;
QoWord UnitsOwnerCycleH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  ++g_unitsOwnerCycles;
  // Returns the instance data unchanged; the counter alone shows that a cycle was run.
  return data;
}

TEST_F(MapOwnerUnits, ATypedTimeInTheOwnersDateUnitBecomesTheAnimationTime) {
  QoErr err = 0;
  static const QoTMethod cycle[] = {{"AnimCycle", UnitsOwnerCycleH, 0}};
  // Added after SetUp has already created u1, so the existing instance must answer the new method
  // too.
  QoUtAddClassMethods("Scenario", cycle, 1, err);
  QoUtAnimResetForTest();
  m_->owner = QoUtGetInstData(kUnitsOwner, err);
  QoUtAnimSetRootObject(m_->owner);
  // The rows depend on their order. A refused text must leave the time alone, so each refused row
  // expects the 9999999999.9 set by the last accepted one. Accepted values are converted to
  // seconds: 2.5 minutes is 150, and -1 hour is -3600.
  struct Case {
    int32_t dateUnit;
    const char* text;
    bool taken;
    double seconds;  // the animation time after it
  } const cases[] = {
      {QO_DATE_EPMIN, "2.5", true, 150.0},
      {QO_DATE_EPHR, "-1", true, -3600.0},
      {QO_DATE_EPSEC, "9999999999.9", true, 9999999999.9},
      {QO_DATE_EPDAY, "200000", false, 9999999999.9},  // 1.728e10 s: beyond the limit
      {QO_DATE_EPMIN, "soon", false, 9999999999.9},
      {QO_DATE_EPMIN, "", false, 9999999999.9},
      {QO_DATE_EPMIN, "  ", false, 9999999999.9},
  };
  for (const Case& c : cases) {
    g_ownerRecord.dateUnit = c.dateUnit;
    g_unitsOwnerCycles = 0;
    err = 0;
    {
      // Must exist before the call to catch its posts, and the block ends its life before the next
      // row.
      QoUtErrorRecorder posts;
      QoUiMapWinSetAnimTime(m_, c.text, err);
      bool said = false;
      for (const QoUtErrorRecorder::Post& p : posts.posts())
        said = said || p.text.find(std::string("\"") + c.text + "\"") != std::string::npos;
      EXPECT_EQ(said, !c.taken) << c.text;
    }
    EXPECT_EQ(err == 0, c.taken) << c.text;
    EXPECT_DOUBLE_EQ(QoUtAnimGetTime(), c.seconds) << c.text;
    // An accepted time runs exactly one animation cycle, a refused one none.
    EXPECT_EQ(g_unitsOwnerCycles, c.taken ? 1 : 0) << c.text;
  }
  // The animation time is global and would otherwise stay at the last accepted value for later
  // tests.
  QoUtAnimResetForTest();
  g_ownerRecord.dateUnit = 300;
}

}  // namespace

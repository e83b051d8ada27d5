// The vehicles at start-up: their classes under the scenario (missiles also under missile
// systems), the propagator rows with the other spellings of three names, and the bundled
// default scenario's satellite, propagated at load.
#include <cmath>
#include <cstring>

#include "AppTestSupport.h"
#include "StartUpReset.h"
#include "app/QoApAutoSv.h"
#include "app/QoPyxInit.h"
#include "app/QoPyxStartScen.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFolder.h"
#include "astro/bodies/QoAsJpl.h"
#include "core/QoDbSubObj.h"
#include "objects/vehicles/QoVeRegistry.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/graphics/QoVeGfx.h"
#include "objects/vehicles/paths/QoVePath.h"

namespace {

constexpr const char* kApp = "/Application/PYX";
// Class and instance names alternate along a path: Application PYX, Scenario Default, Satellite
// Sat1.
constexpr const char* kSat = "/Application/PYX/Scenario/Default/Satellite/Sat1";

// Gives each test a private install holding the default scenario's files, with start-up reset but
// not yet run. Each test calls QoPyxInit itself, and those that need the default scenario then
// call QoPyxStartScenario.
class VehicleStartUp : public apptest::AppWorld {
 protected:
  void SetUp() override {
    // The base set-up comes first because the copies below are written under its install
    // directory.
    AppWorld::SetUp();
    const std::string src = std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/";
    for (const char* f :
         {"Astro/LeapSecond.dat", "Scenarios/Default/Default.sc", "Scenarios/Default/Sat1.sa",
          "Scenarios/Default/Cbers2.sa", "Scenarios/Default/Cbers2.tce"})
      apptest::WriteFile(install + "/PyxData/" + f, apptest::ReadFile(src + f));
    apptest::WriteDefaultScenarioPrefs(install);
    // Start-up state outlives a single test in the process, so it is reset here for QoPyxInit to
    // run afresh against this test's install.
    QoPyxInitResetForTest();
  }
  void TearDown() override {
    // Start-up is stopped while the base world still exists; the base tear-down follows.
    apptest::StopAndResetStartUp();
    AppWorld::TearDown();
  }
};

TEST_F(VehicleStartUp, RowsAndClassesAreRegistered) {
  ASSERT_EQ(QoPyxInit(), 0u);
  // The streamed message is evaluated only when the expectation fails, so front() is never called
  // on an empty list.
  EXPECT_TRUE(QoPyxRegFailures().empty()) << QoPyxRegFailures().front().what;
  QoErr err = 0;
  auto* rows = reinterpret_cast<QoTList*>(ExecFirst(kApp, QO_LOCAL, "Propagators", 0, err));
  ASSERT_NE(rows, nullptr);
  // The table below also has 16 entries, so the count and the lookups together show that no
  // further row was registered.
  EXPECT_EQ(QoUtListNumEntries(rows, err), 16);
  struct Row {
    const char* name;
    int32_t kind;
  };
  for (const Row& r :
       {Row{"GreatArc", 0}, Row{"TwoBody", 2}, Row{"J2Perturbation", 2}, Row{"J4Perturbation", 2},
        Row{"MSGP4", 2}, Row{"KELM", 2}, Row{"KelmPropagator", 2}, Row{"ExternalMSGP4", 2},
        Row{"VORL", 2}, Row{"TOLVIK", 3}, Row{"Rocket", 1}, Row{"SimpleAscent", 1},
        Row{"PyxExternal", 2}, Row{"ExternalArc", 0}, Row{"DeadReckon", 4}, Row{"UnknownProp", 2}})
    EXPECT_NE(QoVeFindPropagator(rows, r.name, r.kind), nullptr) << r.name;
  // These differ from the registered VORL, TOLVIK and KelmPropagator only in letter case, so the
  // lookup by name has to be case-sensitive and no row may exist under these spellings.
  for (const char* other : {"Vorl", "Tolvik", "KELMPropagator"})
    EXPECT_EQ(QoVeFindPropagatorByName(rows, other), nullptr) << other;
  const QoTPropagator* j2 = QoVeFindPropagator(rows, "J2Perturbation", 2);
  EXPECT_NE(j2->propagate, nullptr);
  EXPECT_NE(j2->load, nullptr);
  const QoTPropagator* unknown = QoVeFindPropagator(rows, "UnknownProp", 2);
  // This row is registered without functions, so code that takes a row from the list must test
  // load and propagate for null before calling them.
  EXPECT_EQ(unknown->load, nullptr);
  EXPECT_EQ(unknown->propagate, nullptr);
  // A missile lives under a missile system or directly under the scenario.
  QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
  ASSERT_EQ(err, 0u);
  // The order matters: the last slot runs through the instance ms, which the MissileSystem entry
  // creates two steps earlier.
  for (const char* slot :
       {"/Application/PYX/Scenario/s1/Satellite", "/Application/PYX/Scenario/s1/Ship",
        "/Application/PYX/Scenario/s1/MissileSystem", "/Application/PYX/Scenario/s1/Missile",
        "/Application/PYX/Scenario/s1/MissileSystem/ms/Missile"}) {
    // Only the MissileSystem slot ends in the letter m, so it alone gets an instance named ms; the
    // others get v.
    QoUtCreateInst(slot, slot[std::strlen(slot) - 1] == 'm' ? "ms" : "v", err);
    EXPECT_EQ(err, 0u) << slot;
  }
}

TEST_F(VehicleStartUp, TheSixClassesShareTheGraphicsTableAndVehicleHasTwoEntries) {
  ASSERT_EQ(QoPyxInit(), 0u);
  QoErr err = 0;
  QoUtCreateInst("/Application/PYX/Scenario", "g1", err);
  ASSERT_EQ(err, 0u);
  for (const char* cls :
       {"Satellite", "Missile", "LaunchVehicle", "Aircraft", "Ship", "GroundVehicle"}) {
    const std::string slot = std::string("/Application/PYX/Scenario/g1/") + cls;
    QoUtCreateInst(slot.c_str(), "v", err);
    ASSERT_EQ(err, 0u) << cls;
    const std::string p = slot + "/v";
    // The handlers are looked up on a live instance of each class, which shows that the table was
    // attached to the class and not merely defined.
    for (const char* m :
         {"InitGfx", "RemoveGfx", "DrawGfx", "BlinkGfx", "DrawSwath", "ObjectPicked", "IsViewDest"})
      EXPECT_TRUE(QoUtHasHandler(p.c_str(), QO_LOCAL, m, err)) << cls << " " << m;
  }
  int32_t n = 0;
  QoVeGfxMethods(&n);
  EXPECT_EQ(n, 26);
  // The generic table holds just the set-up and removal entries, and n is overwritten with its own
  // length.
  const QoTMethod* generic = QoVeGenericGfxMethods(&n);
  ASSERT_EQ(n, 2);
  EXPECT_STREQ(generic[0].name, "InitGfx");
  EXPECT_STREQ(generic[1].name, "RemoveGfx");
}

TEST_F(VehicleStartUp, TheDefaultScenariosSatelliteIsPropagatedAtLoad) {
  ASSERT_EQ(QoPyxInit(), 0u);
  QoErr err = 0;
  std::vector<std::string> lines = QoPyxStartScenario(err);
  EXPECT_EQ(err, 0u);
  bool said = false;
  // The report may hold other lines and other text around this one, so a substring match in any
  // line is enough.
  for (const auto& l : lines)
    said = said || l.find("Satellite Sat1: J2Perturbation, 1441 points from 1 Jul 2007 12:00:00") !=
                       std::string::npos;
  EXPECT_TRUE(said);
  auto* sat = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(kSat, err));
  ASSERT_NE(sat, nullptr);
  // One day at 60 s steps is 86400 / 60 = 1440 intervals, hence 1441 points with both ends
  // counted. This is an assertion because times[1440] is read next.
  ASSERT_EQ(sat->path.ephem.count, 1441);
  EXPECT_EQ(sat->path.ephem.times[0], 0.0);
  EXPECT_EQ(sat->path.ephem.times[1440], 86400.0);
  // Near-circular at 700 km: the radius stays within the ellipse's ends (and J2's short
  // terms), the body-fixed speed near 7.5 km/s give or take the Earth's turning.
  for (double t : {0.0, 1234.5, 43200.0, 86400.0}) {
    // 1234.5 s is not a multiple of 60, so that state must come from between two stored points; 0
    // and 86400 test the two ends of the span.
    double r[3], v[3];
    QoVePathGetState(t, &sat->path, r, v, err);
    EXPECT_EQ(err, 0u);
    const double radius = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    // 7078137 m is the equatorial radius 6378137 plus 700 km. The 0.1 percent is about 7 km and
    // the fixed margin 20 km, so the radius may stray roughly 27 km either way.
    EXPECT_GT(radius, 7078137.0 * 0.999 - 20e3) << t;
    EXPECT_LT(radius, 7078137.0 * 1.001 + 20e3) << t;
    const double speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // The circular speed at this radius is about 7504 m/s, and the bounds leave room on both sides
    // for the rotating frame.
    EXPECT_GT(speed, 7350.0) << t;
    EXPECT_LT(speed, 7700.0) << t;
  }
  // The saved scenario writes the satellite's file back with its J2 set.
  const std::string sat1 = App()->database + std::string("/Sat1.sa");
  // The request is passed as a word holding its address, so it and the strings it points to must
  // stay alive until the call returns.
  QoTDbSaveRequest req{kSat, App()->database, 0, 0, 0, 0};
  ExecFirst(kSat, QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&req), err);
  EXPECT_EQ(err, 0u);
  EXPECT_NE(apptest::ReadFile(sat1).find("BEGIN J2Perturbation"), std::string::npos);
}

TEST_F(VehicleStartUp, TheDefaultScenariosElementSetSatelliteLoadsItsSetsAndPropagates) {
  ASSERT_EQ(QoPyxInit(), 0u);
  QoErr err = 0;
  auto* rows = reinterpret_cast<QoTList*>(ExecFirst(kApp, QO_LOCAL, "Propagators", 0, err));
  for (const char* name : {"MSGP4", "ExternalMSGP4"}) {
    const QoTPropagator* row = QoVeFindPropagator(rows, name, 2);
    ASSERT_NE(row, nullptr) << name;
    EXPECT_NE(row->propagate, nullptr) << name;
    EXPECT_NE(row->compare, nullptr) << name;
    EXPECT_NE(row->copy, nullptr) << name;
  }
  // The extension belongs to the Scenario class, not to the satellite, and is already in place
  // before any scenario is loaded.
  EXPECT_EQ(QoUtClassHasExt("Scenario", "Msgp4Ext", err), 1);
  std::vector<std::string> lines = QoPyxStartScenario(err);
  EXPECT_EQ(err, 0u);
  bool said = false;
  for (const auto& l : lines)
    said =
        said || l.find("Satellite Cbers2: ExternalMSGP4, 1441 points from 1 Jul 2007 12:00:00") !=
                    std::string::npos;
  EXPECT_TRUE(said);
  const char* path = "/Application/PYX/Scenario/Default/Satellite/Cbers2";
  auto* sat = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(path, err));
  ASSERT_NE(sat, nullptr);
  ASSERT_EQ(sat->path.ephem.count, 1441);
  EXPECT_EQ(sat->path.ephem.times[0], 0.0);
  EXPECT_EQ(sat->path.ephem.times[1440], 86400.0);
  // a near-circular sun-synchronous orbit near 778 km
  for (double t : {0.0, 43200.0, 86400.0}) {
    double r[3], v[3];
    QoVePathGetState(t, &sat->path, r, v, err);
    EXPECT_EQ(err, 0u);
    const double radius = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    // The expected radius is 7156137 m, so 7126137 to 7186137 m passes.
    EXPECT_NEAR(radius, 6378137.0 + 778e3, 30e3) << t;
  }
  // the path's set came from the file, its epoch that of the file's set
  QoWord a = ExecFirst(path, QO_LOCAL, "GetEpoch", 0, err);
  ASSERT_NE(a, 0);
  // Seconds from the scenario's start back to the set's epoch, negative because the set is older.
  // From day 177.78615833 to the end of a 365-day year is 187.21384167 days, and noon on 1 July is
  // day 182.5 of the next, which makes 369.71384167 days or about -31943276 s. The tolerance of 1
  // ms is just above the 0.86 ms that the eighth decimal of a day is worth.
  EXPECT_NEAR(*reinterpret_cast<const double*>(a), -(365.0 - 177.78615833 + 182.5) * 86400.0, 1e-3);
}

}  // namespace

namespace {

// A round trip: set the text, save it, discard the instance, create an empty one under the same
// path and load the file into it.
TEST_F(VehicleStartUp, MissileSystemsCarryTheirDescriptionThroughTheirFile) {
  ASSERT_EQ(QoPyxInit(), 0u);
  QoErr err = 0;
  EXPECT_EQ(QoUtClassHasExt("MissileSystem", "Desc", err), 1);
  QoUtCreateInst("/Application/PYX/Scenario", "d1", err);
  ASSERT_EQ(err, 0u);
  const std::string slot = "/Application/PYX/Scenario/d1/MissileSystem";
  const std::string ms = slot + "/ms";
  QoUtCreateInst(slot.c_str(), "ms", err);
  ASSERT_EQ(err, 0u);
  const std::string text = "Two stages from the northern site";
  ExecFirst(ms.c_str(), QO_LOCAL, "SetShortDesc", reinterpret_cast<QoWord>(text.c_str()), err);
  ASSERT_EQ(err, 0u);
  const std::string dir = root + "/ms";
  std::filesystem::create_directories(dir);
  QoTDbSaveRequest save{ms.c_str(), dir.c_str(), 0, 0, 0, 0};
  ExecFirst(ms.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&save), err);
  ASSERT_EQ(err, 0u);
  const std::string file = apptest::ReadFile(dir + "/ms.ms");
  // 33 is the length of the text in characters, without the newline, so changing the text means
  // changing this number.
  EXPECT_NE(file.find("ShortText    33\n" + text + "\n"), std::string::npos) << file;
  // Unloading and creating again drops the text held in memory, so what is read at the end can
  // only have come from the file.
  QoUtUnloadInst(ms.c_str(), err);
  QoUtCreateInst(slot.c_str(), "ms", err);
  ASSERT_EQ(err, 0u);
  // A new instance answers 0 for a missing description. Without this check, text left over from
  // before the unload would pass for a successful load.
  EXPECT_EQ(ExecFirst(ms.c_str(), QO_LOCAL, "RetrieveDescShort", 0, err), 0);
  QoTLoadRequest load{ms.c_str(), dir.c_str(), 0, 0};
  ExecFirst(ms.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&load), err);
  ASSERT_EQ(err, 0u);
  auto* back =
      reinterpret_cast<const char*>(ExecFirst(ms.c_str(), QO_LOCAL, "RetrieveDescShort", 0, err));
  // Asserted first, because building a std::string from a null pointer is undefined.
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::string(back), text);
}

}  // namespace

// The errors a user meets through commands: each refusal's cause names the error in the words
// of the module that raised its code (also where the code passed up through the units or file
// layers), and the object or value refused. This file holds the first area of the table and
// the ledger that holds the whole table to the catalogue.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "RmtErrorTexts.h"

namespace rmt_error_texts {

namespace {

void BaseSetUp(ErrorTexts& t) {
  t.Write("notsection.f", "this is no section file\n");
  t.Write("short.f", "stk.v.4.0\nBEGIN Facility\nName g\n");
  ASSERT_EQ(t.Cmd("NEW / */Satellite/s/Sensor sn\nNEW / */Facility/f/Radar rd\n"
                  "NEW / */CoverageDefinition cv\n"),
            "");
  const std::string span = "\"1 Jul 2007 12:00:00.00\" \"2 Jul 2007 12:00:00.00\" 60 ";
  // a satellite with a path, whose close-approach database lacks its element set file
  t.Write("db.sd", "junk\n");
  t.Write("db.gd", "junk\n");
  ASSERT_EQ(t.Cmd("NEW / */Satellite c\nSETSTATECLASSICAL */Satellite/c TwoBody " + span +
                  "J2000 \"1 Jul 2007 12:00:00.00\" 7000000 0.01 45 0 0 0\nSETKAZDATABASE "
                  "*/Satellite/c " +
                  t.dir + "/db.sd\n"),
            "");
}

std::vector<Row> BaseRows(const std::string& dir) {
  const std::string sat = std::string(kScPath) + "/Satellite/s";
  const std::string span = "\"1 Jul 2007 12:00:00.00\" \"2 Jul 2007 12:00:00.00\" 60 ";
  return {
      // a date text the date reader refuses, passed up through the units layer
      {"POSITION */Facility/f \"junk\"", QoErrModule::DateText, 26, "'junk'"},
      {"POSITION */Facility/f \"45 Jul 2007 12:00:00.00\"", QoErrModule::DateText, 47,
       "'45 Jul 2007 12:00:00.00'"},
      {"POSITION */Facility/f \"1 Foo 2007 12:00:00.00\"", QoErrModule::DateText, 24,
       "'1 Foo 2007 12:00:00.00'"},
      {"POSITION */Facility/f \"1 Jul 20x7 12:00:00.00\"", QoErrModule::DateText, 25,
       "'1 Jul 20x7 12:00:00.00'"},
      {"POSITION */Facility/f \"1 Jul 2007 25:00:00.00\"", QoErrModule::DateText, 48,
       "'1 Jul 2007 25:00:00.00'"},
      {"POSITION */Facility/f \"1 Jul 2007 12:61:00.00\"", QoErrModule::DateText, 49,
       "'1 Jul 2007 12:61:00.00'"},
      {"POSITION */Facility/f \"1 Jul 2007 12:00:75.00\"", QoErrModule::DateText, 50,
       "'1 Jul 2007 12:00:75.00'"},
      {"CONVERTDATE */ YYDDD GREGUTC \"07400.5\"", QoErrModule::DateText, 28, "07400.5"},
      {"CONVERTDATE */ YYYYMMDD GREGUTC \"20071301.5\"", QoErrModule::DateText, 24, "20071301.5"},
      {"CONVERTDATE */ GREGUTC EPOCHSEC \"1 Jul 99999 00:00:00.00\"", QoErrModule::DateText, 25,
       "99999"},
      {"SETEPOCH */ \"junk\"", QoErrModule::DateText, 26, "junk"},
      {"SETEPOCH */ \"1 Jul 1066 12:00:00.00\"", QoErrModule::DateText, 25, "1066"},
      {"SETTIMEPERIOD */ \"1 Jul 2007 12:00:00.00\" \"1e30\"", QoErrModule::DateText, 26, "'1e30'"},
      {"PROPAGATE */Satellite/s \"junk\" \"2 Jul 2007 12:00:00.00\"", QoErrModule::DateText, 26,
       "'junk'"},
      {"SETATTITUDEDATA */Satellite/s \"junk\" 0 0 0 1", QoErrModule::DateText, 26, "'junk'"},
      {"SWATH */Satellite/s/Sensor/sn \"junk\" \"2 Jul 2007 12:00:00.00\"", QoErrModule::DateText,
       26, "'junk'"},
      {"LOADDSPINTERVALS */Satellite/s 1 \"junk\" \"2 Jul 2007 12:00:00.00\"",
       QoErrModule::DateText, 26, "'junk'"},
      {"SETTIMEPERIOD */ \"junk\" \"2 Jul 2007 12:00:00.00\"", QoErrModule::DateText, 26, "junk"},
      {"GETREPORT */Satellite/s \"Fixed Position\" \"junk\" \"2 Jul 2007 12:00:00.00\" 60",
       QoErrModule::DateText, 26, "junk"},
      // the calendar and the number reader, through the same layer
      {"CONVERTDATE */ EPOCHSEC GREGUTC \"1e300\"", QoErrModule::Dates, 20, "1e300"},
      {"CONVERTDATE */ JULDATE GREGUTC \"x\"", QoErrModule::Numbers, 19, "'x'"},
      {"CONVERTDATE */ EPOCHMIN GREGUTC \"1e300\"", QoErrModule::Numbers, 20, "1e300"},
      // files each class refuses, and a code the file layer hands on unposted
      {"LOAD / */Facility " + dir + "/notsection.f", QoErrModule::Core, 9003,
       dir + "/notsection.f"},
      {"LOAD / */Facility " + dir + "/short.f", QoErrModule::Places, 3001, dir + "/short.f"},
      {"LOAD / */Target " + dir + "/short.f", QoErrModule::Places, 3001, dir + "/short.f"},
      {"LOAD / */AreaTarget " + dir + "/short.f", QoErrModule::Places, 3301, dir + "/short.f"},
      {"LOAD / */Planet " + dir + "/short.f", QoErrModule::Places, 12401, dir + "/short.f"},
      {"LOAD / */Star " + dir + "/short.f", QoErrModule::Places, 12501, dir + "/short.f"},
      {"LOAD / */Satellite " + dir + "/short.f", QoErrModule::Vehicles, 4001, dir + "/short.f"},
      {"LOAD / */Satellite/s/Sensor " + dir + "/short.f", QoErrModule::Sensors, 7002,
       dir + "/short.f"},
      {"LOAD / */Chain " + dir + "/short.f", QoErrModule::Chains, 8003, dir + "/short.f"},
      {"LOAD / */Satellite/s/Transmitter " + dir + "/short.f", QoErrModule::Transmitters, 3,
       dir + "/short.f"},
      {"LOAD / */Satellite/s/Receiver " + dir + "/short.f", QoErrModule::Transmitters, 3,
       dir + "/short.f"},
      {"LOAD / */Facility/f/Radar " + dir + "/short.f", QoErrModule::Radar, 4001, dir + "/short.f"},
      {"LOAD / */CoverageDefinition " + dir + "/short.f", QoErrModule::Coverage, 9001,
       dir + "/short.f"},
      {"SETSTATEFILE */Satellite/s " + dir + "/short.f", QoErrModule::Vehicles, 4001,
       dir + "/short.f"},
      {"DEFINE */Satellite/s/Sensor/sn CUSTOM " + dir + "/none.pattern", QoErrModule::Sensors, 7002,
       dir + "/none.pattern"},
      {"SETANTENNA */Facility/f/Radar/rd EXTERNAL " + dir + "/none.ant", QoErrModule::Antenna, 16,
       dir + "/none.ant"},
      {"SAVE / */Facility/f " + dir + "/nodir/f.f", QoErrModule::Core, 16, dir + "/nodir/f.f"},
      {"TLEFILELOAD * " + dir + "/none.tce", QoErrModule::Vehicles, 5000, dir + "/none.tce"},
      {"SAVEMAP * " + dir + "/nodir/x.png", QoErrModule::Graphics, 10003, dir + "/nodir/x.png"},
      // computations the scenario cannot make: the satellite has no path yet, an element set
      // that has decayed, a coverage without its grid
      {"ACCESS */Satellite/s */Facility/f", QoErrModule::Access, 2012, sat},
      {"POSITION */Satellite/s \"1 Jul 2007 13:00:00.00\"", QoErrModule::Vehicles, 4000, sat},
      {"SETSTATEMSGP4 */Satellite/s " + span + "11111 07182.5 16.9 0.9 45 0 0 0 0 0 0.9",
       QoErrModule::Sgp4, 1005, sat},
      {"COMPUTEACCESSES */CoverageDefinition/cv", QoErrModule::Coverage, 31001,
       std::string(kScPath) + "/CoverageDefinition/cv"},
      // the element set file the close-approach search reads, and the search that needs it
      {"CLOSEAPPROACH */Satellite/c RANGE 50000", QoErrModule::Sgp4, 1006, dir + "/db.tce"},
      {"CLOSEAPPROACH */Satellite/c RANGE 50000", QoErrModule::Catalog, 1006, dir + "/db.tce"},
      // a scenario saved where no folder is
      {"QUICKSAVE * " + dir + "/nodir", QoErrModule::Scenario, 5001, dir + "/nodir/sc.sc"},
      // the object tree
      {"NEW / */Satellite s", QoErrModule::Core, 44, "/Satellite/s"},
  };
}

}  // namespace

Area BaseArea() {
  return {"base", {}, BaseSetUp, BaseRows, [] { return std::vector<Unmet>{}; }};
}

TEST_F(ErrorTexts, EachRefusalNamesItsModulesTextAndTheValue) {
  RunArea(*this, BaseArea());
  // the date reader's own words, whichever layer the date passed through
  const Said bad = Run("POSITION */Facility/f \"junk\"");
  EXPECT_NE(bad.cause.find("date text not recognised"), std::string::npos) << Shown(bad);
  EXPECT_EQ(bad.cause.find("QoUtUnits"), std::string::npos) << Shown(bad);
}

// Whether this program holds the test "Suite.Name".
bool TestNamed(const std::string& name) {
  const ::testing::UnitTest& all = *::testing::UnitTest::GetInstance();
  for (int i = 0; i < all.total_test_suite_count(); ++i) {
    const ::testing::TestSuite& suite = *all.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j)
      if (name == std::string(suite.name()) + "." + suite.GetTestInfo(j)->name()) return true;
  }
  return false;
}

// Every module of the catalogue is owned by an area, and every code of it is met by a refusal
// of the table or is listed, with why, as one no command meets; no code is both, and every
// listed code is in the catalogue.
TEST(ErrorTextLedger, EveryCodeOfEveryModuleIsMetOrSaidUnmet) {
  const std::vector<Area> areas = {BaseArea(), AstroArea(), ObjectsArea(), AddonsArea()};
  std::set<QoErrModule> owned;
  std::set<std::pair<QoErrModule, QoErr>> met;
  std::map<std::pair<QoErrModule, QoErr>, std::string> unmet;
  for (const Area& a : areas) {
    for (QoErrModule m : a.owns) EXPECT_TRUE(owned.insert(m).second) << a.name;
    for (const Row& r : a.rows("/d")) met.insert({r.module, r.code});
    for (const Unmet& u : a.unmet()) {
      EXPECT_NE(QoUtErrorFind(u.module, u.code), nullptr)
          << a.name << ": " << QoUtErrorModuleName(u.module) << " " << u.code;
      EXPECT_TRUE(u.why != nullptr && *u.why) << a.name << ": " << u.code;
      // a code met by a test of its own (a set-up the area's one cannot hold) names the test
      if (u.why && std::strncmp(u.why, "met by ", 7) == 0) {
        EXPECT_TRUE(TestNamed(std::string(u.why + 7, std::strcspn(u.why + 7, ", "))))
            << a.name << ": " << u.why;
      }
      unmet[{u.module, u.code}] = a.name;
    }
  }
  for (const auto& [key, area] : unmet)
    EXPECT_EQ(met.count(key), 0u) << area << " lists " << QoUtErrorModuleName(key.first) << " "
                                  << key.second << " as unmet, yet a refusal meets it";
  size_t count = 0;
  const QoTErrorEntry* all = QoUtErrorCatalog(count);
  for (size_t i = 0; i < count; ++i) {
    const QoTErrorEntry& e = all[i];
    // every module of the catalogue is some area's
    EXPECT_TRUE(owned.count(e.module)) << QoUtErrorModuleName(e.module) << " is no area's";
    if (!owned.count(e.module)) continue;
    const std::pair<QoErrModule, QoErr> key{e.module, e.code};
    EXPECT_TRUE(met.count(key) || unmet.count(key))
        << QoUtErrorModuleName(e.module) << " " << e.code << " (" << e.names
        << "): no refusal meets it and no area says why none can";
  }
}

}  // namespace rmt_error_texts

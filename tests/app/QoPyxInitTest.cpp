/*
 * Runs the program's whole start-up, QoPyxInit, in throw-away installations and checks the report
 * on its 24 numbered steps, the registries it fills and what is left after shutdown. The Startup
 * fixture lays out folders and environment; a case then spoils a file, a setting or the class
 * catalogue, starts, and reads Step(n), the failure lists and the posted errors. Much of this
 * state is process-wide, so TearDown stops the program and runs a row of resets. The later cases
 * go on to save and load objects and to compare computed access times with stored reference
 * values.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "addons/chains/QoChAvailType.h"
#include "app/QoPyxInit.h"
#include "app/QoPyxInitUi.h"
#include "app/QoPyxRegister.h"
#include "app/QoUiRegistry.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFolder.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsJpl.h"
#include "astro/propagators/QoAsMSGP4Ops.h"
#include "core/QoDbSubObj.h"
#include "core/QoMMem.h"
#include "core/QoUtDir.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvAccess.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/access/QoIvConstrnt.h"
#include "objects/access/QoIvExt.h"
#include "objects/access/QoIvOps.h"
#include "objects/places/QoFac.h"
#include "objects/scenario/QoScen.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVeMsgp4.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "reports/QoRpData.h"
#include "time/QoUtDate.h"

namespace {

using apptest::Posted;
using apptest::Posts;

// Start-up in the Application test world: an installation with the leap-second file, the
// user's folders in a temporary folder.
class Startup : public apptest::AppWorld {
 protected:
  void SetUp() override {
    AppWorld::SetUp();
    // The leap-second file is a real copy, so a case may delete it without touching the source
    // data.
    apptest::WriteFile(
        install + "/PyxData/Astro/LeapSecond.dat",
        apptest::ReadFile(std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Astro/LeapSecond.dat"));
    // The body folder is a link into the source data, so writing below Bodies() would change the
    // source files. A case that alters a body file calls OwnBodies first; removing Bodies() itself
    // takes away just the link.
    std::filesystem::create_directory_symlink(
        std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/CentralBodies", Bodies());
    // Clears settings inherited from the shell that runs the tests: CHAINS30 would turn on step
    // 19, and PYX_IMPORT_TOOL would add an entry to the Tools menu.
    unsetenv("CHAINS30");
    unsetenv("PYX_IMPORT_TOOL");
    QoPyxInitResetForTest();
  }
  // Stops the program first, while its registries still stand, then resets the modules and takes
  // the folders away last. The err of QoPyxStop is not looked at, because a case may have stopped
  // the program itself or its start-up may have ended early. Fresh calls this in the middle of a
  // case too.
  void TearDown() override {
    QoErr err = 0;
    QoPyxStop(err);
    QoPyxInitResetForTest();
    QoAsCbResetForTest();
    QoAsCbFolderResetForTest();
    QoAsCbBuiltinResetForTest();
    QoAsJplResetForTest();
    QoUtDateResetForTest();
    unsetenv("CHAINS30");
    unsetenv("PYX_IMPORT_TOOL");
    AppWorld::TearDown();
  }

  // Steps are numbered from 1 and stored from 0, so Step(17) is entry 16. at() throws when the
  // report is shorter than that, for instance before a start.
  static const QoTPyxStepResult& Step(int number) { return QoPyxInitReport().at(number - 1); }

 public:  // for the cases' lambdas
  std::string Bodies() const { return install + "/PyxData/CentralBodies"; }
  // A central-body folder of its own with the Earth and the Moon, for tests that spoil it.
  void OwnBodies() {
    // remove() deletes the link that SetUp made and leaves its target alone. A second call in the
    // same world would throw, because Bodies() is then a folder with contents.
    std::filesystem::remove(Bodies());
    for (const char* b : {"Earth", "Moon"})
      apptest::WriteFile(Bodies() + "/" + b + "/" + b + ".cb",
                         apptest::ReadFile(std::string(PYX_SOURCE_DATA_DIR) +
                                           "/PyxData/CentralBodies/" + b + "/" + b + ".cb"));
  }
  std::string Prefs() const { return install + "/PyxData/Defaults/_Default.ap"; }
  // The folder follows the byte order of the machine running the test: a little-endian one looks
  // in lendian. SetUp puts no file there, so a plain start warns at step 17.
  std::string Ephemeris() const {
    return install + "/PyxData/Astro/PlanetEphem/" +
           (std::endian::native == std::endian::big ? "bendian" : "lendian") + "/plneph.403";
  }

 protected:
  // Starts again in an empty world (for tables of cases).
  void Fresh() {
    // The root folder itself stays and just its contents go. remove_all does not follow links, so
    // the source data behind Bodies() is left as it was.
    TearDown();
    for (const auto& e : std::filesystem::directory_iterator(root))
      std::filesystem::remove_all(e.path());
    SetUp();
  }
  // Looks for a part of the note, so a case can check one statement in a note that carries
  // several.
  static bool Has(const QoTPyxStepResult& r, const std::string& part) {
    return r.note.find(part) != std::string::npos;
  }
  // Also a search for a part: Failed("DIS") is true for a failure text that merely contains DIS,
  // which makes EXPECT_FALSE on a short word a wide check.
  static bool Failed(const std::string& what) {
    for (const QoTPyxRegFailure& f : QoPyxRegFailures())
      if (f.what.find(what) != std::string::npos) return true;
    return false;
  }
};

// ---- a small catalogue of fake classes for the registration machinery

QoWord FakeNew(const char*, QoWord, QoWord, QoErr& err) {
  // Instances made through this method all share the address of one static int as their data. The
  // address has to be non-null to pass for a record, and the fake tables hold no method that would
  // fill or free it.
  err = 0;
  static int record;
  return reinterpret_cast<QoWord>(&record);
}
// Names the source data folder as home, so that start-up with the fake Application finds the real
// data files.
QoWord FakeHome(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(PYX_SOURCE_DATA_DIR);
}
// Answers with a body other than the usual Earth, so that a default of Moon proves that the
// Application was asked.
QoWord FakeMoon(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>("Moon");
}
const QoTMethod kFakeApp[] = {
    {"NEW", FakeNew, 0}, {"Home", FakeHome, 0}, {"CentralBodyName", FakeMoon, 0}};
// Without a NEW entry the class can be defined, but creating its instance fails with
// QO_ERR_NO_NEW.
const QoTMethod kFakeAppNoNew[] = {{"Home", FakeHome, 0}};
const QoTMethod kFakeObj[] = {{"NEW", FakeNew, 0}};
// The count goes out through n and must match the length of the array returned: 3 here, 1 for each
// of the two tables that follow.
const QoTMethod* FakeAppTable(int32_t* n) {
  *n = 3;
  return kFakeApp;
}
const QoTMethod* FakeAppNoNewTable(int32_t* n) {
  *n = 1;
  return kFakeAppNoNew;
}
const QoTMethod* FakeObjTable(int32_t* n) {
  *n = 1;
  return kFakeObj;
}

TEST(ObjectNames, LettersDigitsHyphensAndUnderscoresOnly) {
  struct Case {
    const char* name;
    int valid;
  };
  // Bytes from 0x80 up are accepted only as well-formed UTF-8: c3 a9 is one character, while ff
  // occurs in no character, c0 af is an overlong form of the slash, and e2 82 is a three-byte
  // character that lacks its last byte.
  const Case cases[] = {
      {"Sat_1-a", 1},  {"ISS", 1},
      {"42", 1},       {"Sat\xc3\xa9lite", 1},  // outside 7-bit ASCII: accepted
      {"", 0},         {"a b", 0},
      {"a\tb", 0},     {"a\nb", 0},
      {"a.b", 0},      {"a/b", 0},
      {"..", 0},       {"a;rm", 0},
      {"a\x01", 0},    {"a\x1b[2J", 0},
      {"a\x7f", 0},    {"\x08", 0},
      {"a\rb", 0},     {"a\xff", 0},
      {"\xc0\xaf", 0}, {"a\xe2\x82", 0},  // bytes of no UTF-8 character
  };
  for (const Case& c : cases) EXPECT_EQ(QoUiIsValidName(c.name), c.valid) << c.name;
  EXPECT_EQ(QoUiIsValidName(nullptr), 0);
}

TEST(ObjectNames, IntegerCompare) {
  int32_t a = -5, b = 7, c = 7;
  EXPECT_EQ(QoUiCompareInt(&a, &b), -1);
  EXPECT_EQ(QoUiCompareInt(&b, &a), 1);
  EXPECT_EQ(QoUiCompareInt(&b, &c), 0);
  // The extreme pair rules out comparing by subtraction: INT32_MIN - INT32_MAX does not fit in 32
  // bits and would wrap round to 1, the wrong sign.
  int32_t lo = INT32_MIN, hi = INT32_MAX;
  EXPECT_EQ(QoUiCompareInt(&lo, &hi), -1);
}

TEST_F(Startup, RunsEveryStepInOrderAndStopsCleanly) {
  ASSERT_EQ(QoPyxInit(), 0u);
  const auto& report = QoPyxInitReport();
  ASSERT_EQ(report.size(), 24u);
  // Ties position to number, on which Step() depends.
  for (size_t i = 0; i < report.size(); ++i) EXPECT_EQ(report[i].number, static_cast<int>(i) + 1);
  EXPECT_EQ(Step(1).status, QO_STEP_DONE);
  EXPECT_EQ(Step(2).status, QO_STEP_DONE);
  EXPECT_EQ(Step(5).status, QO_STEP_DONE) << Step(5).note;
  EXPECT_EQ(Step(10).status, QO_STEP_DONE);
  EXPECT_EQ(Step(11).status, QO_STEP_DONE) << Step(11).note;
  EXPECT_EQ(Step(13).status, QO_STEP_DONE) << Step(13).note;
  // no ephemeris file in this installation: the analytic series stand in
  EXPECT_EQ(Step(17).status, QO_STEP_WARNING) << Step(17).note;
  EXPECT_TRUE(Has(Step(17), "no planetary ephemeris file " + Ephemeris())) << Step(17).note;
  EXPECT_TRUE(Has(Step(17), "default body Earth")) << Step(17).note;
  // A warning is not a failure: step 17 has just been seen with QO_STEP_WARNING, and this list is
  // still empty.
  EXPECT_TRUE(QoPyxInitFailures().empty());
  EXPECT_EQ(Step(19).status, QO_STEP_SKIPPED);  // CHAINS30 unset
  EXPECT_EQ(Step(15).status, QO_STEP_DONE) << Step(15).note;
  EXPECT_EQ(Step(18).status, QO_STEP_DONE) << Step(18).note;
  // Constraint types are registered per class: GSD is known for Target but not for Facility,
  // although both are ground objects.
  EXPECT_NE(QoIvFindConstraintType("Facility", "AzElMask"), nullptr);
  EXPECT_NE(QoIvFindConstraintType("Target", "GSD"), nullptr);
  EXPECT_EQ(QoIvFindConstraintType("Facility", "GSD"), nullptr);
  EXPECT_TRUE(QoPyxInitStoppedAt().empty());
  // The text after << is evaluated only when the check fails, so front() is not called on the
  // empty list.
  EXPECT_TRUE(QoPyxRegFailures().empty()) << QoPyxRegFailures().front().what;

  // The extensions and module messages other subsystems add to the Application.
  QoErr e = 0;
  EXPECT_EQ(QoUtClassHasExt("Application", "Units", e), 1);
  EXPECT_EQ(QoUtHasHandler("/Application/PYX", QO_LOCAL, "HaveExtModule", e), 1);
  EXPECT_EQ(QoUtHasHandler("/Application/PYX", QO_LOCAL, "AutoSaveInit", e), 1);

  // The Application lives at its fixed path, whatever the preferences say.
  QoErr err = 0;
  EXPECT_NE(QoUtGetInstData("/Application/PYX", err), 0);
  EXPECT_EQ(err, 0u);
  char* path = nullptr;
  QoAppGetPath(&path, err);
  ASSERT_NE(path, nullptr);
  EXPECT_STREQ(path, "/Application/PYX");
  QoMMemFree(path, err);
  EXPECT_EQ(QoPyxInitHome(), install);

  // The propagators of the build are in the Application's list.
  auto* props =
      reinterpret_cast<QoTList*>(ExecFirst("/Application/PYX", QO_LOCAL, "Propagators", 0, err));
  ASSERT_NE(props, nullptr);
  // An otherwise zeroed record with its name filled in serves as the search key.
  QoTPropagator key{};
  key.name = "UnknownProp";
  EXPECT_NE(QoUtListGetEntry(&key, props, err), nullptr);

  // Central bodies: the Earth by default; no ephemeris file in this installation, so
  // three posts name the missing file.
  QoTAsCentBody* body = QoAsCbGetDefault(err);
  ASSERT_NE(body, nullptr);
  EXPECT_STREQ(body->Name, "Earth");
  EXPECT_TRUE(Posted("The JPL planetary ephemeris file was not found"));
  bool pathPosted = false;
  for (const auto& p : Posts())
    pathPosted = pathPosted || p.text.ends_with("PlanetEphem/lendian/plneph.403");
  EXPECT_TRUE(pathPosted);

  // The Application's unload frees the registries; nothing is left afterwards.
  QoPyxStop(err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QoAsCbGetRegistry(), nullptr);
  EXPECT_EQ(QoIvConstraintTypesOf("Facility"), nullptr);
  EXPECT_EQ(QoPyxBrowser().menuBar, nullptr);
  // err is 0 from the stop just above, so a value other than 0 afterwards comes from this lookup:
  // the instance path no longer leads anywhere.
  QoUtGetInstData("/Application/PYX", err);
  EXPECT_NE(err, 0u);
}

TEST_F(Startup, ChainsSettingTurnsOnTheAvailabilityStepAndTheLargerConstraintsTab) {
  setenv("CHAINS30", "", 1);  // set to any value, even an empty one
  ASSERT_EQ(QoPyxInit(), 0u);
  EXPECT_EQ(Step(19).status, QO_STEP_DONE) << Step(19).note;
  EXPECT_TRUE(Has(Step(19), "5 of the 5 chain availability types registered")) << Step(19).note;
  const QoTChAvailType* intervals = QoChFindAvailType("Intervals");
  // The entry is used through its pointer right after this, so a missing type has to end the case
  // here.
  ASSERT_NE(intervals, nullptr);
  EXPECT_EQ(intervals->code, 4);
  EXPECT_EQ(intervals->mask, 1);
  const QoTChAvailType* lat = QoChFindAvailType("latbounds");
  ASSERT_NE(lat, nullptr);
  EXPECT_EQ(lat->code, 8);
  EXPECT_EQ(lat->mask, 2);
  EXPECT_NE(lat->intervals, nullptr);
  const QoTUiSheetTab* tabs = QoUiGetPropSheet("Constellation");
  ASSERT_NE(tabs, nullptr);
  EXPECT_STREQ(tabs[1].name, "Constraints");
  EXPECT_EQ(tabs[1].width, 750);
  EXPECT_EQ(tabs[1].height, 485);
  // The same tab has one page when CHAINS30 is not set, as the case on the property sheets checks.
  EXPECT_EQ(tabs[1].pageCount, 3);
}

TEST_F(Startup, FailingObjectCreationStopsStartUp) {
  const QoTPyxClassImpl classes[] = {{"Application", FakeAppNoNewTable, nullptr}};
  QoPyxCatalog().classes = classes;
  // The return value is the code of the error that ended start-up, and 0 when it ran to its end.
  // Failed steps that do not end it show up in the report alone.
  QoErr stop = QoPyxInit();
  EXPECT_EQ(stop, QO_ERR_NO_NEW);
  EXPECT_EQ(QoPyxInitStoppedAt(), "Application object");
  EXPECT_EQ(Step(10).status, QO_STEP_DONE);
  EXPECT_EQ(Step(11).status, QO_STEP_FAILED);
  // The report keeps its 24 entries after an early stop; steps that were not reached are there as
  // QO_STEP_NOT_RUN rather than missing.
  for (int n = 12; n <= 24; ++n) EXPECT_EQ(Step(n).status, QO_STEP_NOT_RUN) << n;
  // nothing after the Application ran on nothing
  EXPECT_EQ(QoAsCbGetRegistry(), nullptr);
}

TEST_F(Startup, ApplicationThatDoesNotRegisterStopsAtTheClasses) {
  // Defined beforehand, the second definition of the class fails.
  QoErr err = 0;
  // QoPyxInit has not run yet, so the object system is brought up by hand before a class is
  // defined in it.
  QoUtObjectInit(err);
  const QoTPyxClassImpl classes[] = {{"Application", FakeAppTable, nullptr}};
  QoPyxCatalog().classes = classes;
  QoUtDefineClass("Application", kFakeApp, 3, err);
  ASSERT_EQ(err, 0u);
  QoErr stop = QoPyxInit();
  EXPECT_NE(stop, 0u);
  // In the next case this same step records a failed Rocket and start-up goes on. Here the class
  // that fails is Application, on which the later steps depend.
  EXPECT_EQ(QoPyxInitStoppedAt(), "object classes");
  EXPECT_TRUE(Failed("class Application"));
  EXPECT_EQ(Step(3).status, QO_STEP_NOT_RUN);
}

TEST_F(Startup, FailedRegistrationsAreCollectedEachWithItsOwnCode) {
  const QoTPyxClassImpl classes[] = {
      {"Application", FakeAppTable, nullptr},
      {"Scenario", FakeObjTable, nullptr},
      {"Missile", FakeObjTable, nullptr},
      {"Rocket", FakeObjTable, nullptr},  // not in the class tree
  };
  const QoTPyxTableRow pages[] = {
      {"Satellite", nullptr, 0, FakeObjTable},  // a class that is not there
      {"Scenario", "Nope", 1, FakeObjTable},    // an extension the class does not carry
      {"Scenario", nullptr, 0, nullptr},        // no table
  };
  QoPyxCatalog().classes = classes;
  QoPyxCatalog().pages = pages;
  ASSERT_EQ(QoPyxInit(), 0u);  // none of these is foundational
  // A step counts as failed when one of its rows fails, even though its other rows were
  // registered: step 2 defines Scenario and Missile and still fails over Rocket.
  EXPECT_EQ(Step(2).status, QO_STEP_FAILED);
  EXPECT_EQ(Step(7).status, QO_STEP_FAILED);
  EXPECT_EQ(Step(11).status, QO_STEP_DONE);
  EXPECT_TRUE(Failed("class Rocket"));
  EXPECT_TRUE(Failed("page methods of Satellite"));
  EXPECT_TRUE(Failed("page Nope of Scenario"));
  EXPECT_TRUE(Failed("page methods of Scenario"));
  // At least 4, not exactly: tables of the catalogue that this case does not replace may name
  // classes outside its small class list and add failures of their own.
  EXPECT_GE(QoPyxRegFailures().size(), 4u);
  std::vector<QoErr> codes;
  // The two codes are looked for anywhere in the list, since neither the order nor the number of
  // the failures is fixed here.
  for (const auto& f : QoPyxRegFailures()) codes.push_back(f.code);
  EXPECT_NE(std::find(codes.begin(), codes.end(), QO_ERR_NO_CLASS), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), QO_ERR_NULL_ARG), codes.end());

  // Missile has two parents; the missile system is not in the build, so missiles live
  // directly under the scenario.
  QoErr err = 0;
  // Parents come first: the missile's path runs through the scenario s1 that is made here.
  QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
  ASSERT_EQ(err, 0u);
  QoUtCreateInst("/Application/PYX/Scenario/s1/Missile", "m1", err);
  EXPECT_EQ(err, 0u);
  // The home folder and the default body come from the Application.
  EXPECT_EQ(QoPyxInitHome(), PYX_SOURCE_DATA_DIR);
  QoTAsCentBody* body = QoAsCbGetDefault(err);
  ASSERT_NE(body, nullptr);
  // The fake Application's CentralBodyName answered Moon, so the default body was taken from it.
  EXPECT_STREQ(body->Name, "Moon");
}

TEST_F(Startup, ExtensionTablesAndTheirLaterMethodsGoOnTheClass) {
  const QoTPyxClassImpl classes[] = {{"Application", FakeAppTable, nullptr},
                                     {"Scenario", FakeObjTable, nullptr}};
  // Order counts: the row with 0 brings the DIS extension to the class, and the row with 1 adds
  // methods to an extension that must be there by then. Without the first row the second would
  // fail like the "Nope" page in the case before.
  const QoTPyxTableRow dis[] = {{"Scenario", "DIS", 0, FakeObjTable},
                                {"Scenario", "DIS", 1, FakeObjTable}};
  QoPyxCatalog().classes = classes;
  QoPyxCatalog().dis = dis;
  QoPyxCatalog().pages = {};  // the DIS pages of the build's vehicle classes would not find them
  ASSERT_EQ(QoPyxInit(), 0u);
  EXPECT_EQ(Step(6).status, QO_STEP_DONE) << Step(6).note;
  QoErr err = 0;
  EXPECT_EQ(QoUtClassHasExt("Scenario", "DIS", err), 1);
  EXPECT_EQ(QoUtClassHasExt("Application", "DIS", err), 0);
  EXPECT_FALSE(Failed("DIS"));
  // the units routine reaches the Scenario of this build too
  EXPECT_EQ(QoUtClassHasExt("Scenario", "ReportUnits", err), 1);
}

// A registrar that registers nothing and leaves an error code. The check that follows looks on the
// class for the extension the row promises.
void AddsNothing(QoErr& err) { err = 7; }

TEST_F(Startup, RegistrarsAreCheckedOnTheClassesOfTheBuild) {
  const QoTPyxClassImpl classes[] = {{"Application", FakeAppTable, nullptr}};
  // Lists what the registrar should have left behind, as pairs of class and extension. A pair
  // whose class is not defined is passed over, so one list can serve builds with different
  // classes.
  const QoTPyxExtCheck leaves[] = {{"Application", "Units"}, {"Scenario", "Units"}};
  const QoTPyxRegistrarRow registrars[] = {{"units extensions", AddsNothing, leaves}};
  QoPyxCatalog().classes = classes;
  QoPyxCatalog().extensionRegistrars = registrars;
  ASSERT_EQ(QoPyxInit(), 0u);
  EXPECT_EQ(Step(3).status, QO_STEP_FAILED);
  EXPECT_TRUE(Failed("extension Units of Application"));
  // the Scenario is not in this build: not a failure
  EXPECT_FALSE(Failed("extension Units of Scenario"));
}

TEST_F(Startup, WithoutTheLeapSecondFileStartUpGoesOn) {
  std::filesystem::remove(install + "/PyxData/Astro/LeapSecond.dat");
  ASSERT_EQ(QoPyxInit(), 0u);
  EXPECT_EQ(Step(13).status, QO_STEP_FAILED);
  EXPECT_TRUE(Has(Step(13), "no file " + install + "/PyxData/Astro/LeapSecond.dat"))
      << Step(13).note;
  EXPECT_EQ(Step(17).status, QO_STEP_WARNING) << Step(17).note;
  // Step 17 only warned, so the failed leap-second step stands alone in the list.
  ASSERT_EQ(QoPyxInitFailures().size(), 1u);
  EXPECT_EQ(QoPyxInitFailures()[0]->number, 13);
}

// The leap seconds come from the installation the Application found, even when its settings
// put that elsewhere than the program's data folder.
TEST_F(Startup, LeapSecondsAreReadFromTheApplicationsHome) {
  // The other home holds just the leap-second file. Steps that need more data from there are not
  // checked in this case.
  const std::string other = root + "/other";
  apptest::WriteFile(other + "/PyxData/Astro/LeapSecond.dat",
                     apptest::ReadFile(install + "/PyxData/Astro/LeapSecond.dat"));
  // With the installation's own copy gone, reading from the wrong folder cannot succeed by chance.
  std::filesystem::remove(install + "/PyxData/Astro/LeapSecond.dat");
  // The settings file plays the part of the registry here: the section is the program's key, and
  // PyxHome moves the home folder.
  apptest::WriteFile(root + "/system.ini",
                     std::string("[") + QO_APP_REG_KEY + "]\nPyxHome=" + other + "\n");
  ASSERT_EQ(QoPyxInit(), 0u);
  EXPECT_NE(Step(11).note.find(other), std::string::npos);
  EXPECT_EQ(Step(13).status, QO_STEP_DONE);
}

TEST_F(Startup, PropertySheetsTabsInRegistrationOrder) {
  ASSERT_EQ(QoPyxInit(), 0u);
  auto names = [](const char* cls) {
    std::vector<std::string> out;
    // The tabs form an array that ends at an entry with a null name. A class without a sheet gives
    // a null array and so an empty result.
    for (const QoTUiSheetTab* t = QoUiGetPropSheet(cls); t && t->name; ++t) out.push_back(t->name);
    return out;
  };
  EXPECT_EQ(names("Scenario"),
            (std::vector<std::string>{"MapPropSheets", "Basic", "Graphics", "DIS", "KELM"}));
  EXPECT_EQ(names("Satellite"),
            (std::vector<std::string>{"Basic", "Graphics", "Constraints", "Orbit Wizard", "DIS",
                                      "Close Approach", "Close Approach Advanced", "KELM"}));
  EXPECT_EQ(names("Constellation"), (std::vector<std::string>{"Basic", "Constraints"}));
  EXPECT_EQ(QoUiGetPropSheet("Constellation")[1].pageCount, 1);
  EXPECT_EQ(QoUiGetPropSheet("Vehicle"), nullptr);
  const QoTUiSheetTab* sat = QoUiGetPropSheet("Satellite");
  // Tabs count from 0, so sat[3] is the fourth name in the list above, "Orbit Wizard", and its
  // tenth and last page is "Circular".
  EXPECT_EQ(sat[3].pageCount, 10);
  EXPECT_STREQ(sat[3].pages[9].name, "Circular");
  const QoTUiSheetTab* rep = QoUiGetPropSheet("Report");
  ASSERT_NE(rep, nullptr);
  EXPECT_STREQ(rep[2].name, "Report Style");
  EXPECT_EQ(rep[2].pageCount, 3);
  // a tab by its name: the registry's own entry, whichever registration added it
  QoErr err = 99;
  // Compares addresses: the function must give out the entry inside the registry's array, not a
  // copy of it.
  EXPECT_EQ(QoUiGetSheetTab("Satellite", "Basic", err), &sat[0]);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QoUiGetSheetTab("Satellite", "Orbit Wizard", err), &sat[3]);
  // Near misses of real names: wrong case, a leading part, a trailing blank and nothing at all. A
  // tab is found by its exact name only.
  for (const char* missing : {"basic", "Orbit", "Basic ", ""})
    EXPECT_EQ(QoUiGetSheetTab("Satellite", missing, err), nullptr) << missing;
  EXPECT_EQ(QoUiGetSheetTab("Vehicle", "Basic", err), nullptr);
  EXPECT_EQ(QoUiGetSheetTab(nullptr, "Basic", err), nullptr);
  EXPECT_EQ(QoUiGetSheetTab("Satellite", nullptr, err), nullptr);
}

TEST_F(Startup, BrowserFlagsPanelsQueriesAndIcons) {
  ASSERT_EQ(QoPyxInit(), 0u);
  EXPECT_EQ(QoUiGetBrowserFlags("Access"), 1);
  EXPECT_EQ(QoUiGetBrowserFlags("Vehicle"), 3);
  EXPECT_EQ(QoUiGetBrowserFlags("Satellite"), 0);

  const auto* sat = QoUiGetPropagators("Satellite");
  ASSERT_NE(sat, nullptr);
  ASSERT_EQ(sat->size(), 8u);
  EXPECT_EQ((*sat)[7].name, "KELM");
  // position counts from 1 and the vector from 0, so the entry at index 7 has position 8.
  EXPECT_EQ((*sat)[7].position, 8);
  EXPECT_EQ((*sat)[4].kind, 2);  // MSGP4
  const auto* ship = QoUiGetPropagators("Ship");
  ASSERT_NE(ship, nullptr);
  ASSERT_EQ(ship->size(), 2u);
  EXPECT_EQ((*ship)[1].name, "ExternalArc");
  EXPECT_EQ((*ship)[1].flags, 16);
  // a second registration of a name is not added
  QoErr err = 0;
  // ship still points at the registry's own vector, so an entry added by this call would show in
  // its size.
  QoUiRegPropagator("GreatArc", 9, "Ship", 0, err);
  EXPECT_EQ(ship->size(), 2u);

  const auto& queries = QoUiGdQueryPages();
  ASSERT_EQ(queries.size(), 4u);
  EXPECT_EQ(queries[0].page, "GdSatDb");
  EXPECT_EQ(queries[0].flag, 1);
  EXPECT_EQ(queries[3].database, "City");

  QoTList* icons = QoPyxBrowser().classIcons;
  ASSERT_NE(icons, nullptr);
  ASSERT_EQ(QoUtListNumEntries(icons, err), 23);
  bool radar = false, vehicle = false;
  // QoUtListGetNthEntry counts from 1, unlike the entries array that other cases index from 0.
  for (int32_t i = 1; i <= 23; ++i) {
    auto* icon = static_cast<QoTUiClassIcon*>(QoUtListGetNthEntry(i, icons, err));
    EXPECT_STREQ(icon->library, "pyxres.dll");
    // The flag becomes true only if a Radar row exists and its bitmap is 312, so one check covers
    // both.
    if (std::strcmp(icon->className, "Radar") == 0) radar = icon->bitmap == 312;
    vehicle = vehicle || std::strcmp(icon->className, "Vehicle") == 0;
  }
  EXPECT_TRUE(radar);
  EXPECT_FALSE(vehicle);
  // sorted by name, so a class is found by the list's own search; a class the table does not
  // hold is not found (the browser then takes the default bitmap)
  for (int32_t i = 2; i <= 23; ++i)
    EXPECT_LT(
        std::strcmp(static_cast<QoTUiClassIcon*>(QoUtListGetNthEntry(i - 1, icons, err))->className,
                    static_cast<QoTUiClassIcon*>(QoUtListGetNthEntry(i, icons, err))->className),
        0);
  // The search relies on the sorted order just checked. The key needs the class name alone; its
  // bitmap and library are not compared.
  QoTUiClassIcon key{"Satellite", 0, nullptr};
  auto* satIcon = static_cast<QoTUiClassIcon*>(QoUtListFindEntry(&key, icons, nullptr, err));
  ASSERT_NE(satIcon, nullptr);
  EXPECT_EQ(satIcon->bitmap, 290);
  key.className = "ExternalWidget";
  EXPECT_EQ(QoUtListFindEntry(&key, icons, nullptr, err), nullptr);
  // A null record compares as equal instead of being read.
  EXPECT_EQ(QoUiClassIconCompare(&key, nullptr), 0);
  // the rows end at the first bitmap 0
  const QoTUiClassIcon rows[] = {{"B", 2, "x"}, {"A", 1, "y"}, {"C", 0, "z"}, {"D", 4, "w"}};
  QoTList* t = QoUiClassIconTable(rows, err);
  ASSERT_EQ(err, 0u);
  ASSERT_EQ(QoUtListNumEntries(t, err), 2);
  EXPECT_STREQ(static_cast<QoTUiClassIcon*>(QoUtListGetNthEntry(1, t, err))->className, "A");
  QoUiClassIconFree(nullptr, err);
  QoUiClassIconListFree(t, err);
}

// ---- menus

std::vector<QoTUiMenuItem*> Children(const QoTUiMenuItem* menu) {
  std::vector<QoTUiMenuItem*> out;
  QoErr e = 0;
  // A null menu, or an item without a list below it, gives an empty result. Calls can therefore be
  // nested, as in Find(Find(bar, "Edit"), "Paste"), and end in null instead of a crash inside
  // these helpers.
  int32_t n = menu && menu->subItems ? QoUtListNumEntries(menu->subItems, e) : 0;
  for (int32_t i = 1; i <= n; ++i)
    out.push_back(static_cast<QoTUiMenuItem*>(QoUtListGetNthEntry(i, menu->subItems, e)));
  return out;
}
std::vector<std::string> Labels(const QoTUiMenuItem* menu) {
  std::vector<std::string> out;
  // An item without a label still takes a place as "", so positions in the result match those in
  // the menu.
  for (auto* c : Children(menu)) out.push_back(c->label ? c->label : "");
  return out;
}
// Searches direct children only and gives the first match, or null. Labels can repeat, "Sep2" in
// the Help menu for one, and the later item cannot be reached this way.
QoTUiMenuItem* Find(const QoTUiMenuItem* menu, const char* label) {
  for (auto* c : Children(menu))
    if (c->label && std::strcmp(c->label, label) == 0) return c;
  return nullptr;
}
int Count(const std::vector<std::string>& labels, const char* label) {
  return static_cast<int>(std::count(labels.begin(), labels.end(), label));
}

TEST_F(Startup, MenuBarPopupsAndFileItems) {
  ASSERT_EQ(QoPyxInit(), 0u);
  QoTUiMenuItem* bar = QoPyxBrowser().menuBar;
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(Labels(bar),
            (std::vector<std::string>{"File", "Edit", "Properties", "Tools", "Window", "Help"}));
  QoTUiMenuItem* help = Find(bar, "Help");
  EXPECT_EQ(help->rootSwitch, 1);
  EXPECT_EQ(Find(bar, "Tools")->placement, 5);

  QoTUiMenuItem* file = Find(bar, "File");
  // Separators are items with labels of their own, so this list fixes their places as well as
  // those of the commands.
  EXPECT_EQ(Labels(file), (std::vector<std::string>{"New",
                                                    "Open/Insert",
                                                    "Insert Link...",
                                                    "Sep1",
                                                    "Close/Remove",
                                                    "Sep2",
                                                    "Save",
                                                    "Save As...",
                                                    "Sep3",
                                                    "Save (No Children)",
                                                    "Save As... (No Children)",
                                                    "Sep3.1",
                                                    "Set as Default",
                                                    "Sep4",
                                                    "Last Loaded",
                                                    "Print Setup",
                                                    "Print Map",
                                                    "Sep5",
                                                    "Advanced Menu Items",
                                                    "Sep6"}));
  QoTUiMenuItem* printMap = Find(file, "Print Map");
  EXPECT_EQ(printMap->ctrlLetter, 0);
  EXPECT_EQ(printMap->commandData, 0x1000000);
  QoTUiMenuItem* closeRemove = Find(file, "Close/Remove");
  EXPECT_EQ(closeRemove->mnemonic, 0);
  EXPECT_EQ(closeRemove->ctrlLetter, 0);
  // An item carries a list of classes, each with its own flag, so the same command can behave
  // differently for a Scenario and for another class.
  const QoTUiMenuClass* sc = QoUiMenuItemFindClass(closeRemove, "Scenario");
  ASSERT_NE(sc, nullptr);
  EXPECT_EQ(sc->flag, 3);
  for (const char* adv :
       {"Insert Link...", "Save (No Children)", "Save As... (No Children)", "Sep3.1"})
    EXPECT_EQ(Find(file, adv)->advanced, 1) << adv;
  EXPECT_EQ(Find(file, "Save")->advanced, 0);
  EXPECT_EQ(Labels(Find(file, "Print Setup")),
            (std::vector<std::string>{"2D Map & Graphs", "Reports"}));
  EXPECT_EQ(Find(file, "Advanced Menu Items")->type, QO_MENU_CHECK);
  EXPECT_EQ(Find(Find(bar, "Edit"), "Paste")->ctrlLetter, 'V');
}

TEST_F(Startup, PropertiesToolsHelpAndTheContextMenu) {
  ASSERT_EQ(QoPyxInit(), 0u);
  QoTUiMenuItem* bar = QoPyxBrowser().menuBar;
  QoTUiMenuItem* props = Find(bar, "Properties");
  EXPECT_EQ(Labels(props),
            (std::vector<std::string>{"Basic", "Graphics", "Constraints", "DIS", "KELM"}));
  QoTUiMenuItem* graphics = Find(props, "Graphics");
  // A flag of 0 is an entry of its own, read here through the pointer returned, and not the same
  // as a class without an entry.
  EXPECT_EQ(QoUiMenuItemFindClass(graphics, "CoverageDefinition")->flag, 0);
  EXPECT_EQ(QoUiMenuItemFindClass(graphics, "Satellite")->flag, 1);
  EXPECT_EQ(graphics->mnemonic, 'G');
  EXPECT_EQ(QoUiMenuItemFindClass(Find(props, "KELM"), "Facility")->flag, 1);

  QoTUiMenuItem* tools = Find(bar, "Tools");
  std::vector<std::string> t = Labels(tools);
  EXPECT_EQ(t.back(), "Determine Orbit");
  EXPECT_EQ(Count(t, "Import Data"), 0);       // PYX_IMPORT_TOOL unset
  EXPECT_EQ(Count(t, "Set Central Body"), 0);  // no registry value
  QoTUiMenuItem* graph = Find(tools, "Graph");
  EXPECT_EQ(QoUiMenuItemFindClass(graph, "Chain")->flag, 3);
  EXPECT_EQ(QoUiMenuItemFindClass(graph, "Scenario")->flag, 0);
  // commandData is one word with several uses: here it is the address of a string, and for "DIS
  // Help" below it is the number 12. The std::string on the right makes this a comparison of text,
  // not of addresses.
  EXPECT_EQ(reinterpret_cast<const char*>(Find(tools, "Report")->commandData),
            std::string("PYX Report Tool"));

  std::vector<std::string> h = Labels(Find(bar, "Help"));
  // Two separators share this label, so they are counted instead of looked up.
  EXPECT_EQ(Count(h, "Sep2"), 2);
  EXPECT_EQ(h.back(), "About PYX...");
  EXPECT_EQ(Find(Find(bar, "Help"), "DIS Help")->commandData, 12);

  std::vector<std::string> ctx = Labels(QoPyxBrowser().contextMenu);
  // KELM and Determine Orbit also stand in the menus of the bar; in the context menu each must
  // appear once and not be doubled.
  EXPECT_EQ(Count(ctx, "KELM"), 1);
  EXPECT_EQ(Count(ctx, "Determine Orbit"), 1);
  EXPECT_EQ(Count(ctx, "popUpSep"), 1);
  EXPECT_EQ(ctx.front(), "Basic");
}

TEST_F(Startup, OptionalToolsFollowTheirSettings) {
  // Both settings have to be in place before QoPyxInit, which builds the menus and looks at them
  // while doing so.
  setenv("PYX_IMPORT_TOOL", "1", 1);
  QoUtRegSetString(QO_REG_CURRENT_USER, "SOFTWARE\\QRV\\PYX\\4.0\\Pyxarion", "PYX_SHOW_CB_TOOL",
                   "yes");
  ASSERT_EQ(QoPyxInit(), 0u);
  std::vector<std::string> t = Labels(Find(QoPyxBrowser().menuBar, "Tools"));
  EXPECT_EQ(t.front(), "Set Central Body");
  auto at = std::find(t.begin(), t.end(), "Import Data");
  // Needed before the next line: with the entry missing, at + 1 would step beyond the end of the
  // vector.
  ASSERT_NE(at, t.end());
  EXPECT_EQ(*(at + 1), "Import Data Sep");
}

TEST_F(Startup, ShutdownFreesTheRegistriesEvenWhenCalledTwice) {
  ASSERT_EQ(QoPyxInit(), 0u);
  QoErr err = 0;
  QoPyxShutdown(err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QoAsCbGetRegistry(), nullptr);
  // The second call meets registries that are already gone and must still report success. TearDown
  // then calls QoPyxStop on top of both.
  QoPyxShutdown(err);
  EXPECT_EQ(err, 0u);
}

// ---- what start-up says about a broken installation

TEST_F(Startup, CentralBodyProblemsAreReportedAtTheirStep) {
  struct Case {
    const char* what;
    // A plain function pointer takes only lambdas without captures, which is why the fixture comes
    // in as an argument and why the helpers they use are public.
    void (*spoil)(Startup&);
    int32_t status;
    std::vector<std::string> notes;  // each with the folder for %F and the ephemeris for %E
  };
  // The table parts what is absent from what is damaged: no ephemeris file is a warning, because
  // the analytic series stand in, while one that exists but cannot be read is a failure. A default
  // body that is not registered is a warning, since Earth takes its place.
  const Case cases[] = {
      {"no folder",
       [](Startup& t) { std::filesystem::remove(t.Bodies()); },
       QO_STEP_FAILED,
       {"no central-body folder %F"}},
      {"missing Earth.cb",
       [](Startup& t) {
         // Puts real copies in place of the link, so that removing Earth.cb does not reach into
         // the source data.
         t.OwnBodies();
         std::filesystem::remove(t.Bodies() + "/Earth/Earth.cb");
       },
       QO_STEP_FAILED,
       {"missing in %F: Earth/Earth.cb"}},
      {"Earth.cb cut after its name",
       [](Startup& t) {
         t.OwnBodies();
         // The text breaks off inside a line, with no END for the section, so the reader meets the
         // end of the file while the body is still incomplete.
         apptest::WriteFile(t.Bodies() + "/Earth/Earth.cb",
                            "pyx.v.4.0\nBEGIN CentralBody\n    Name  Earth\n    Gm 3.9");
       },
       QO_STEP_FAILED,
       {"1 error while reading %F"}},
      {"ephemeris that is no ephemeris",
       [](Startup& t) { apptest::WriteFile(t.Ephemeris(), std::string(5000, 'x')); },
       QO_STEP_FAILED,
       {"the planetary ephemeris file %E cannot be read"}},
      {"no ephemeris", [](Startup&) {}, QO_STEP_WARNING, {"no planetary ephemeris file %E"}},
      {"default body not there",
       [](Startup& t) {
         apptest::WriteFile(t.Prefs(),
                            "pyx.v.4.0\nBEGIN Application\nBEGIN DefaultCentralBody\n"
                            "    CentralBody Nowhere\nEND DefaultCentralBody\nEND Application\n");
       },
       QO_STEP_WARNING,
       {"the default central body Nowhere is not registered; Earth stands in"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Gives each case a world of its own; otherwise the damage done by one row would still be
    // there for the next.
    Fresh();
    c.spoil(*this);
    ASSERT_EQ(QoPyxInit(), 0u);  // none of these stops start-up
    const QoTPyxStepResult& r = Step(17);
    EXPECT_EQ(r.status, c.status) << r.note;
    // n is a copy, so filling in the placeholders leaves the table unchanged.
    for (std::string n : c.notes) {
      // The paths are filled in after the world is set up: "missing in %F: Earth/Earth.cb" becomes
      // "missing in <install>/PyxData/CentralBodies: Earth/Earth.cb". Only the first %F and the
      // first %E of a note are replaced.
      if (size_t at = n.find("%F"); at != std::string::npos) n.replace(at, 2, Bodies());
      if (size_t at = n.find("%E"); at != std::string::npos) n.replace(at, 2, Ephemeris());
      EXPECT_TRUE(Has(r, n)) << r.note << "\n  lacks: " << n;
    }
    // Compares two truth values. A failed step 17 must be the single entry in the failure list;
    // for a warning the check asks just that the list does not have exactly one entry.
    EXPECT_EQ(r.status == QO_STEP_FAILED, QoPyxInitFailures().size() == 1);
    // the steps after it ran
    EXPECT_EQ(Step(19).status, QO_STEP_SKIPPED);
    // a file that is there is never called missing
    if (std::filesystem::exists(Ephemeris())) {
      EXPECT_FALSE(Posted("was not found"));
    }
  }
}

TEST_F(Startup, PreferencesCutShortAreReportedWithTheApplication) {
  std::string prefs =
      apptest::ReadFile(std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Defaults/_Default.ap");
  // Makes sure that cutting at 700 bytes really shortens the file; with a smaller file substr
  // would return it whole and nothing would be cut.
  ASSERT_GT(prefs.size(), 700u);
  const std::string file = install + "/PyxData/Defaults/_Default.ap";
  apptest::WriteFile(file, prefs.substr(0, 700));  // inside the Ipc section
  ASSERT_EQ(QoPyxInit(), 0u);
  EXPECT_EQ(Step(11).status, QO_STEP_WARNING);
  EXPECT_TRUE(
      Has(Step(11), file + ": the file ends before END Application; the last section read was Ipc"))
      << Step(11).note;
  EXPECT_TRUE(Posted(file));
  EXPECT_TRUE(Posted("the file ends before END Application"));
  // what was read before the cut is in force
  EXPECT_EQ(QoPyxGetApp()->rmh.pollPeriod, 1000);

  // a section that must end but does not is named
  Fresh();
  // PrinterCmd is opened and the file ends before its END, so the message has to name that section
  // and not just the missing END Application.
  apptest::WriteFile(file, "pyx.v.4.0\nBEGIN Application\nBEGIN PrinterCmd\n    PrinterCmd lp\n");
  ASSERT_EQ(QoPyxInit(), 0u);
  EXPECT_TRUE(Has(Step(11), "the section PrinterCmd has no END PrinterCmd")) << Step(11).note;
  // Broken preferences leave step 11 at a warning, so the list of failures stays empty.
  EXPECT_TRUE(QoPyxInitFailures().empty());
}

TEST_F(Startup, AMissingInstallationFolderFailsTheApplicationStepButStartUpGoesOn) {
  const std::string gone = root + "/gone";
  setenv("PYX_HOME", gone.c_str(), 1);
  ASSERT_EQ(QoPyxInit(), 0u);
  EXPECT_EQ(Step(11).status, QO_STEP_FAILED);
  EXPECT_TRUE(Has(Step(11), "the installation folder " + gone + " (PYX_HOME) does not exist"))
      << Step(11).note;
  EXPECT_TRUE(QoPyxInitStoppedAt().empty());
  EXPECT_EQ(Step(13).status, QO_STEP_FAILED);
  EXPECT_EQ(Step(17).status, QO_STEP_FAILED);
  EXPECT_TRUE(Has(Step(17), "no central-body folder " + gone + "/PyxData/CentralBodies"));
  std::vector<int32_t> failed;
  for (const QoTPyxStepResult* r : QoPyxInitFailures()) failed.push_back(r->number);
  // One missing folder shows up at the three steps that read from it: the Application, the leap
  // seconds and the central bodies. The list comes in step order and holds nothing else.
  EXPECT_EQ(failed, (std::vector<int32_t>{11, 13, 17}));
}

TEST_F(Startup, AUserFolderThatCannotBeMadeIsNamed) {
  struct Case {
    const char* what;
    bool dataHomeIsAFile;  // else a file stands where the user data folder goes
    std::string why;
  };
  // These paths are built before the first Fresh and used after it, so the case relies on root and
  // dataHome being the same after each SetUp.
  const std::string file = root + "/a-file";
  // The two rows meet different errors of the system: making a folder below a plain file gives
  // "Not a directory", and making one where a plain file already stands gives "File exists".
  const Case cases[] = {
      {"per-user folder", true, "cannot create " + file + "/pyx: Not a directory"},
      {"user data folder", false, "cannot create " + dataHome + "/pyx/UserData: File exists"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    // root may write anywhere, but makes no folder out of a file
    if (c.dataHomeIsAFile) {
      apptest::WriteFile(file, "x");
      // Points the per-user data folder at a plain file, so the pyx folder below it cannot be
      // made.
      setenv("XDG_DATA_HOME", file.c_str(), 1);
    } else {
      apptest::WriteFile(dataHome + "/pyx/UserData", "x");
    }
    ASSERT_EQ(QoPyxInit(), 0u);
    EXPECT_TRUE(Posted(c.why)) << c.why;
    EXPECT_EQ(Step(11).status, QO_STEP_WARNING);
    EXPECT_TRUE(Has(Step(11), c.why)) << Step(11).note;
    // the folder is named, not the setting that could have named another
    EXPECT_FALSE(Posted("Expected to find it"));
    EXPECT_FALSE(Posted(QO_APP_REG_KEY));
  }
}

void PostsButSucceeds(QoErr& err) {
  err = 0;
  // The third argument tells the two posts apart: 1 opens an error and 0 adds a line to it. Two
  // calls therefore count as the "1 error posted" that the step reports.
  QoUtErrorPost(16, "PyxTest", 1, 0, err);
  QoUtErrorPost(16, "/some/file", 0, 0, err);
  // Clears err last, so the registrar looks successful and its posts alone can lower the step's
  // status.
  err = 0;
}

TEST_F(Startup, AStepThatPostsErrorsIsNotDone) {
  const QoTPyxClassImpl classes[] = {{"Application", FakeAppTable, nullptr}};
  const QoTPyxRegistrarRow registrars[] = {{"noisy tables", PostsButSucceeds, {}}};
  QoPyxCatalog().classes = classes;
  // only the noisy registrar: the other tables name classes this test leaves out
  QoPyxCatalog().extensions = {};
  QoPyxCatalog().extensionRegistrars = registrars;
  QoPyxCatalog().gfx = {};
  ASSERT_EQ(QoPyxInit(), 0u);
  EXPECT_EQ(Step(3).status, QO_STEP_WARNING);
  EXPECT_TRUE(Has(Step(3), "1 error posted")) << Step(3).note;
  EXPECT_EQ(Step(5).status, QO_STEP_DONE);  // the steps after it are no worse for it
}

// The watch hears of each step before what it posts and of its end after.
std::vector<std::string>& Heard() {
  // A static vector, because the watch's lambdas have no captures and HearPost is a plain
  // function; all of them write their events here in the order in which they happen.
  static std::vector<std::string> h;
  return h;
}
int32_t HearPost(QoErr, const char* text, int line, QoWord) {
  // Keeps lines numbered 1 and up and drops continuation lines, which come as 0. A null text is
  // recorded as an empty one.
  if (line >= 1) Heard().push_back(std::string("post ") + (text ? text : ""));
  return 0;
}

TEST_F(Startup, TheWatchFramesWhatEachStepPosts) {
  Heard().clear();
  QoTErrorOutput out{nullptr, HearPost, 0};
  QoErr err = 0;
  // The callback is set before start-up begins, so that posts of the first steps would be heard as
  // well.
  QoUtErrorSetOutput(QO_ERROUT_ON | QO_ERROUT_CALLBACK, &out, err);
  // Gives step 13 something to post; without a fault somewhere there would be no post to frame.
  std::filesystem::remove(install + "/PyxData/Astro/LeapSecond.dat");
  const QoTPyxInitWatch watch{
      [](int32_t n, const char*) { Heard().push_back("begin " + std::to_string(n)); },
      [](const QoTPyxStepResult& r) {
        Heard().push_back("end " + std::to_string(r.number) + " " + QoPyxStepStatusText(r.status));
      }};
  ASSERT_EQ(QoPyxInit(&watch), 0u);
  auto at = [](const std::string& h) {
    // Turns an event into its position. One that was not heard gives the size of the vector, which
    // lies past the last real position.
    return std::find(Heard().begin(), Heard().end(), h) - Heard().begin();
  };
  auto post = std::find_if(Heard().begin(), Heard().end(),
                           [](const std::string& h) { return h.rfind("post ", 0) == 0; });
  ASSERT_NE(post, Heard().end());
  // post is the first post of the whole run, so this also says that steps 1 to 12 posted nothing.
  EXPECT_LT(at("begin 13"), post - Heard().begin());
  EXPECT_GT(at("end 13 FAILED"), post - Heard().begin());
  EXPECT_LT(at("end 12 done"), at("begin 13"));
  // The end of step 24 is the very last event, so nothing is posted after the final step has
  // closed.
  EXPECT_EQ(at("end 24 done"), static_cast<long>(Heard().size()) - 1);  // the coverage registries
}

// The provider registry start-up fills: counts per class, the optional Access and Chain
// providers by their variables, byte order and the first registration kept.
TEST_F(Startup, ReportDataProvidersFollowTheirVariables) {
  struct Case {
    bool stages, chains;
    int32_t access, chain;
  };
  // Each variable adds 3 providers to its own class and leaves the other alone: Access goes from
  // 23 to 26 and Chain from 13 to 16.
  const Case cases[] = {
      {false, false, 23, 13}, {true, false, 26, 13}, {false, true, 23, 16}, {true, true, 26, 16}};
  for (const Case& c : cases) {
    Fresh();
    if (c.stages)
      setenv("QRVSHOWSTAGES", "", 1);  // any value, even an empty one
    else
      unsetenv("QRVSHOWSTAGES");
    // SetUp has already unset CHAINS30, so no else branch is needed here, unlike QRVSHOWSTAGES,
    // which SetUp does not touch.
    if (c.chains) setenv("CHAINS30", "1", 1);
    ASSERT_EQ(QoPyxInit(), 0u);
    // Start-up has read the variable by now; removing it at once keeps it from reaching later
    // cases.
    unsetenv("QRVSHOWSTAGES");
    EXPECT_EQ(Step(15).status, QO_STEP_DONE) << Step(15).note;
    QoErr err = 0;
    // Asks the Application for one class's list of providers and counts it, so the check goes
    // through the same message as the program's other users of the registry.
    auto count = [&](const char* cls) {
      return QoUtListNumEntries(
          reinterpret_cast<QoTList*>(ExecFirst("/Application/PYX", QO_UPLOCAL, "ClassDataRegistry",
                                               reinterpret_cast<QoWord>(cls), err)),
          err);
    };
    EXPECT_EQ(count("Access"), c.access) << c.stages;
    EXPECT_EQ(count("Chain"), c.chain) << c.chains;
    const std::pair<const char*, int32_t> others[] = {
        {"Aircraft", 16},      {"GroundVehicle", 15}, {"Ship", 15},
        {"LaunchVehicle", 27}, {"Missile", 27},       {"Satellite", 44},
        {"Facility", 15},      {"Planet", 14},        {"Scenario", 17},
        {"Sensor", 3},         {"Star", 2},           {"Target", 11},
        {"Receiver", 3},       {"Transmitter", 3},    {"CoverageDefinition", 8},
        {"FigureOfMerit", 14}, {"Radar", 5},          {"AreaTarget", 0}};
    for (const auto& [cls, n] : others) EXPECT_EQ(count(cls), n) << cls;
    // 239 is the sum of the counts in the table above. With neither variable set the note has to
    // say 23 + 13 + 239 = 275 providers, and with both 26 + 16 + 239 = 281.
    EXPECT_TRUE(Has(Step(15), std::to_string(c.access + c.chain + 239) + " providers"))
        << Step(15).note;
  }
  // From here on the checks run in the world of the last row, {true, true}, where both optional
  // sets are registered.
  QoErr err = 0;
  auto* reg = reinterpret_cast<QoTList*>(
      ExecFirst("/Application/PYX", QO_LOCAL, "AppDataRegistry", 0, err));
  ASSERT_NE(reg, nullptr);
  std::vector<std::string> classes;
  // QoUtListIterate puts the list's own cursor at its start, and QoUtListNextEntry returns null at
  // the end. The position belongs to the list, so the inner loop over another list does not
  // disturb the outer one.
  QoUtListIterate(reg, err);
  while (auto* cls = static_cast<QoTRpDataClass*>(QoUtListNextEntry(reg, err))) {
    classes.push_back(cls->name);
    std::vector<std::string> names;
    QoUtListIterate(cls->providers, err);
    while (auto* p = static_cast<QoTRpDataProvider*>(QoUtListNextEntry(cls->providers, err)))
      names.push_back(p->displayName);
    // std::string compares byte by byte, so this asks for byte order, in which capitals come
    // before small letters.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << cls->name;
  }
  EXPECT_TRUE(std::is_sorted(classes.begin(), classes.end()));
  EXPECT_EQ(classes.front(), "Access");
  auto find = [&](const char* cls, const char* display) -> const QoTRpDataProvider* {
    auto* list = reinterpret_cast<QoTList*>(ExecFirst(
        "/Application/PYX", QO_UPLOCAL, "ClassDataRegistry", reinterpret_cast<QoWord>(cls), err));
    // The key's field is a non-const pointer, hence the cast; the search needs the display name
    // alone.
    QoTRpDataProvider key{const_cast<char*>(display), nullptr, 0};
    return static_cast<const QoTRpDataProvider*>(QoUtListGetEntry(&key, list, err));
  };
  // Registers a name that is already there, with another service and other flags. The entry must
  // keep its first values, service CartPos and flags 17, rather than X and 1.
  QoRpDataRegAddService("Facility", "Cartesian Position", "X", 1, err);
  ASSERT_NE(find("Facility", "Cartesian Position"), nullptr);
  EXPECT_STREQ(find("Facility", "Cartesian Position")->service, "CartPos");
  EXPECT_EQ(find("Facility", "Cartesian Position")->flags, 17u);
  EXPECT_STREQ(find("Star", "J2000 Cartesian Position")->service, "CartPos");
  EXPECT_EQ(find("Ship", "Swath Points"), nullptr);
  EXPECT_EQ(find("Ship", "Classical Elements"), nullptr);
  EXPECT_NE(find("Aircraft", "Swath Points"), nullptr);
  EXPECT_EQ(find("Aircraft", "Beta Angle"), nullptr);
  EXPECT_EQ(find("Satellite", "LaunchBlackout"), nullptr);
  EXPECT_NE(find("Missile", "LaunchBlackout"), nullptr);
  EXPECT_EQ(find("Chain", "Link Information")->flags, 2u);
  EXPECT_STREQ(find("Receiver", "Basic Properties")->service, "BasicProps");
  EXPECT_STREQ(find("Transmitter", "Basic Properties")->service, "BasicProps");
}

// Every class of the build that reports carries the Report extension; the Application and
// the missile system do not.
TEST_F(Startup, ReportingClassesCarryTheReportExtension) {
  ASSERT_EQ(QoPyxInit(), 0u);
  QoErr err = 0;
  for (const char* cls : {"Facility",
                          "Planet",
                          "Star",
                          "Target",
                          "AreaTarget",
                          "Satellite",
                          "Missile",
                          "LaunchVehicle",
                          "Aircraft",
                          "Ship",
                          "GroundVehicle",
                          "Scenario",
                          "Access",
                          "Sensor",
                          "Radar",
                          "Receiver",
                          "Transmitter",
                          "Chain",
                          "CoverageDefinition",
                          "FigureOfMerit"})
    EXPECT_EQ(QoUtClassHasExt(cls, "Report", err), 1) << cls;
  EXPECT_EQ(QoUtClassHasExt("Application", "Report", err), 0);
  EXPECT_EQ(QoUtClassHasExt("MissileSystem", "Report", err), 0);
  EXPECT_FALSE(Failed("Report"));
}

// Every class that may be in a group carries the Group extension, and a group written in
// an object's file reads into it and is written back.
TEST_F(Startup, GroupedClassesCarryTheGroupExtension) {
  ASSERT_EQ(QoPyxInit(), 0u);
  QoErr err = 0;
  for (const char* cls :
       {"Facility", "Planet", "Star", "Sensor", "Target", "AreaTarget", "Satellite", "Missile",
        "LaunchVehicle", "Aircraft", "Ship", "GroundVehicle"})
    EXPECT_EQ(QoUtClassHasExt(cls, "Group", err), 1) << cls;
  EXPECT_EQ(QoUtClassHasExt("Scenario", "Group", err), 0);
  EXPECT_FALSE(Failed("Group"));
  // Each object has to exist before something is created below it: first the scenario, then the
  // satellite, then the sensor on the satellite.
  QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
  ASSERT_EQ(err, 0u);
  const std::string sat = "/Application/PYX/Scenario/s1/Satellite/sat1";
  QoUtCreateInst("/Application/PYX/Scenario/s1/Satellite", "sat1", err);
  ASSERT_EQ(err, 0u);
  const std::string sen = sat + "/Sensor/sen1";
  QoUtCreateInst((sat + "/Sensor").c_str(), "sen1", err);
  ASSERT_EQ(err, 0u);
  for (const std::string& path : {sat, sen}) {
    // Begins after the "BEGIN Extensions" line, which the caller of the reader has already
    // consumed, and so ends with that block's END. The string is not const because fmemopen takes
    // a writable buffer, and it has to outlive the stream.
    std::string text =
        "    BEGIN Group\n        red\n        blue\n    END Group\nEND Extensions\n";
    FILE* f = fmemopen(text.data(), text.size(), "r");
    QoTLoadRequest req{path.c_str(), "/tmp", 0, 0};
    QoDbExtLoad(f, reinterpret_cast<QoWord>(&req), err);
    std::fclose(f);
    EXPECT_EQ(err, 0u) << path;
    QoErr e = 0;
    // The name found is an allocated copy that belongs to the caller, so it is released with
    // QoMMemFree below.
    char* name = reinterpret_cast<char*>(
        ExecFirst(path.c_str(), QO_LOCAL, "FindGroup", reinterpret_cast<QoWord>("blue"), e));
    ASSERT_NE(name, nullptr) << path;
    QoMMemFree(name, e);
    char* buf = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buf, &size);
    QoTDbSaveRequest sr{path.c_str(), "/tmp", 0, 0, 0, 0};
    QoDbExtSave(&sr, out, err);
    // open_memstream sets buf and size for certain only on a flush or close, so the stream is
    // closed before they are read. The buffer comes from the C library and goes back with free,
    // not with QoMMemFree.
    std::fclose(out);
    const std::string saved(buf, size);
    std::free(buf);
    // The groups went in as red, blue and are written as blue, red: the save does not keep the
    // order of the file.
    EXPECT_NE(saved.find("BEGIN Group\n        blue\n        red\n    END Group\n"),
              std::string::npos)
        << path << "\n"
        << saved;
  }
}

// What an object's save writes for its extensions reads back without a block left unclaimed:
// the empty block of an extension that stores nothing is not an unknown block.
std::vector<std::string>& Unclaimed() {
  static std::vector<std::string> texts;
  return texts;
}

TEST_F(Startup, SavedExtensionsReadBackWithoutUnclaimedBlocks) {
  ASSERT_EQ(QoPyxInit(), 0u);
  Unclaimed().clear();
  // Installed after start-up, so that only messages from this case's loads and saves are looked
  // at. The lambda has no captures and therefore collects into the static vector.
  QoUtMsgSetHandler(0, 0, [](int, int, int, QoErr, const char*, int, const char* t) -> int32_t {
    if (t && std::strstr(t, "no reader for its")) Unclaimed().push_back(t);
    return 0;
  });
  QoErr err = 0;
  QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
  QoUtCreateInst("/Application/PYX/Scenario/s1/Satellite", "sat1", err);
  const std::string sat = "/Application/PYX/Scenario/s1/Satellite/sat1";
  QoUtCreateInst((sat + "/Sensor").c_str(), "sen1", err);
  ASSERT_EQ(err, 0u);
  for (const std::string& path : {sat, sat + "/Sensor/sen1"}) {
    char* buf = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buf, &size);
    QoTDbSaveRequest sr{path.c_str(), "/tmp", 0, 0, 0, 0};
    QoDbExtSave(&sr, out, err);
    std::fclose(out);
    std::string saved(buf, size);
    std::free(buf);
    // Without this check an empty save would read back with no complaints, and the case would pass
    // while testing nothing.
    ASSERT_NE(saved.find("BEGIN Report"), std::string::npos) << saved;
    // the reader starts after the Extensions line, as the file parser hands it over
    saved = saved.substr(saved.find("BEGIN Extensions") + std::strlen("BEGIN Extensions"));
    FILE* f = fmemopen(saved.data(), saved.size(), "r");
    QoTLoadRequest req{path.c_str(), "/tmp", 0, 0};
    QoDbExtLoad(f, reinterpret_cast<QoWord>(&req), err);
    std::fclose(f);
    // As the collector is not emptied between the two paths, a block left over from the satellite
    // would fail the sensor's check too. front() is evaluated only when the check fails.
    EXPECT_TRUE(Unclaimed().empty()) << path << ": " << Unclaimed().front();
  }
  // Takes the collecting handler out again, so later messages do not go to this case's vector.
  QoUtMsgSetHandler(0, 0, nullptr);
}

// The 7-day facility-to-satellite case through the program's own classes: the satellite
// takes the reference ephemeris (skyfield's SGP4, Earth-fixed, 60 s), the facility the
// elevation and range limits, and every access edge lies within 2.5 us of the edges that
// tools/make_access_reference.py refined with brentq to 1 us (and wrote to 1 us): the
// worst edge is about 2 us off.
TEST_F(Startup, SevenDaysOfAccessWithTheProgramsClassesMeetTheReference) {
  ASSERT_EQ(QoPyxInit(), 0u);
  struct Edge {
    double start, stop;
  };
  std::vector<Edge> ref;
  double lat = 0, lon = 0, alt = 0, minEl = 0, maxRange = 0;
  {
    std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/access/fac_sat_access.txt");
    std::string line, key;
    // Each line starts with a word that says what follows. Angles are kept in degrees, as in the
    // file, and turned into radians where they are used.
    while (std::getline(in, line)) {
      std::istringstream s(line);
      s >> key;
      if (key == "SITE")
        s >> lat >> lon >> alt;
      else if (key == "MINEL")
        s >> minEl;
      else if (key == "MAXRANGE")
        s >> maxRange;
      else if (key == "ACCESS")
        ref.push_back({}), s >> ref.back().start >> ref.back().stop;
    }
  }
  // A file that cannot be opened yields no lines and no error here, so the count is what reveals
  // it.
  ASSERT_EQ(ref.size(), 28u);
  std::vector<double> t, p, v;
  {
    std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/access/iss_ecf.e");
    std::string line;
    bool points = false;
    // Lines up to the marker are header and are skipped; END Ephemeris ends the points.
    while (std::getline(in, line)) {
      if (line.find("EphemerisEcfTimePosVel") != std::string::npos)
        points = true;
      else if (line.find("END Ephemeris") != std::string::npos)
        break;
      else if (points && !line.empty()) {
        std::istringstream s(line);
        double x[7];
        for (double& y : x) s >> y;
        // A line that does not hold seven numbers is passed over, so no partly read point gets
        // into the vectors.
        if (!s) continue;
        t.push_back(x[0]);
        // Of the seven numbers, x[0] is the time, x[1] to x[3] the position and x[4] to x[6] the
        // velocity. p and v hold three values per point, so point i starts at 3 * i.
        p.insert(p.end(), x + 1, x + 4);
        v.insert(v.end(), x + 4, x + 7);
      }
    }
  }
  // 7 days of 86400 s in steps of 60 s are 10080 steps, and with the point at each end 10081
  // points.
  ASSERT_EQ(t.size(), 10081u);
  QoErr err = 0;
  QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
  ASSERT_EQ(err, 0u);
  const std::string scen = "/Application/PYX/Scenario/s1";
  auto* sc = reinterpret_cast<QoTScenario*>(QoUtGetInstData(scen.c_str(), err));
  ASSERT_NE(sc, nullptr);
  // The scenario covers the same seconds as the ephemeris, 0 to 604800, so the edges found can be
  // compared with the reference without shifting the times.
  sc->interval.start = 0;
  sc->interval.stop = 7 * 86400.0;
  const std::string fac = scen + "/Facility/fac1", sat = scen + "/Satellite/sat1";
  QoUtCreateInst((scen + "/Facility").c_str(), "fac1", err);
  QoUtCreateInst((scen + "/Satellite").c_str(), "sat1", err);
  ASSERT_EQ(err, 0u);
  // Radians per degree, pi / 180. The altitude is passed on as the file gives it.
  constexpr double kDeg = 0.017453292519943295;
  double lla[3] = {lat * kDeg, lon * kDeg, alt};
  QoFaSetPosition(QoFaRec(QoUtGetInstData(fac.c_str(), err)), lla, err);
  ASSERT_EQ(err, 0u);
  auto* veh = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(sat.c_str(), err));
  ASSERT_NE(veh, nullptr);
  // The points installed below carry no body of their own, so the vehicle's path must already
  // refer to the Earth, for which the file was made.
  ASSERT_NE(veh->path.ephem.cb, nullptr);
  ASSERT_STREQ(veh->path.ephem.cb->Name, "Earth");
  const int32_t n = static_cast<int32_t>(t.size());
  // The path is given arrays from the program's own allocator rather than the vectors' storage,
  // and they are not freed here after the hand-over.
  auto* tt = static_cast<double*>(QoMMemAlloc(n, sizeof(double), err));
  auto* pp = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
  auto* vv = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
  std::memcpy(tt, t.data(), n * sizeof(double));
  std::memcpy(pp, p.data(), 3 * n * sizeof(double));
  std::memcpy(vv, v.data(), 3 * n * sizeof(double));
  // No propagator runs in this case, so the kind of path is set by hand before the points are
  // installed.
  veh->path.kind = QO_VE_PATH_ORBIT;
  QoVePathInstallEphem(&veh->path, n, tt, pp, vv, err);
  ASSERT_EQ(err, 0u);
  // The last two fields switch the limits on: the elevation has a minimum only and the range a
  // maximum only, so the 0 in the unused place is not taken as a limit.
  QoTIvMinMax el{minEl * kDeg, 0, 1, 0}, range{0, maxRange, 0, 1};
  for (auto [name, value] : {std::pair{"ElevationAngle", &el}, std::pair{"Range", &range}}) {
    QoTIvConstraintEdit ed{name, value, 0};
    ExecFirst(fac.c_str(), QO_LOCAL, "SetConstraint", reinterpret_cast<QoWord>(&ed), err);
    ASSERT_EQ(err, 0u) << name;
  }
  QoTIvAccess* acc = QoIvGetAccess(fac.c_str(), sat.c_str(), nullptr, 1, 0, 0, err);
  ASSERT_EQ(err, 0u);
  ASSERT_NE(acc, nullptr);
  std::vector<Edge> got;
  // intervals may be null when there is no access. The loop then leaves got empty, and the
  // comparison of counts reports it.
  for (int32_t i = 0; acc->intervals && i < acc->intervals->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(acc->intervals->entries[i]);
    got.push_back({iv->start, iv->stop});
  }
  // An ASSERT, because the loop below indexes ref with the positions of got.
  ASSERT_EQ(got.size(), ref.size());
  double worst = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].start, ref[i].start, 2.5e-6) << "start of access " << i;
    EXPECT_NEAR(got[i].stop, ref[i].stop, 2.5e-6) << "stop of access " << i;
    worst = std::max(
        {worst, std::fabs(got[i].start - ref[i].start), std::fabs(got[i].stop - ref[i].stop)});
  }
  // Stores the worst error with the test result, in microseconds: std::to_string gives six
  // decimals, which would leave 2e-6 s with a single digit.
  RecordProperty("worst_edge_error_us", std::to_string(worst * 1e6));
}

}  // namespace

namespace {

// Access of satellites the program propagates from their element sets (its SGP4, Earth-fixed
// at UT1 from the shipped orientation file): a slightly inclined geostationary satellite
// from a site near the edge of its coverage, where the elevation crosses the limit slowly,
// and a Molniya orbit from 70 deg N, against skyfield's find_events refined with brentq
// on skyfield's geometry with the light time (tests/data/access/sgp4_access_reference.txt,
// tools/make_sgp4_access_reference.py): every edge within 10 ms, the same count.
struct SgpCase {
  std::string name;
  QoTTle tle{};
  // Angles are in degrees; span is in seconds and counts from the epoch of the element set.
  double lat = 0, lon = 0, alt = 0, minEl = 0, span = 0;
  // Start and stop of each access in seconds after the epoch, which is why the test subtracts the
  // epoch from what it computes.
  std::vector<std::pair<double, double>> access;
};
std::vector<SgpCase> LoadSgpAccess() {
  std::vector<SgpCase> cases;
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/access/sgp4_access_reference.txt");
  std::string line, key;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    s >> key;
    if (key == "CASE") {
      cases.emplace_back();
      s >> cases.back().name;
      std::string l1, l2;
      // The two lines after CASE are read whole, since a line of an element set has fixed columns
      // and its blanks matter. Taking them here also keeps them from being read as keys.
      std::getline(in, l1);
      std::getline(in, l2);
      // An element line has 69 characters; the precision cuts off whatever follows, such as a
      // carriage return, and snprintf ends the text with a zero.
      std::snprintf(cases.back().tle.line1, sizeof cases.back().tle.line1, "%.69s", l1.c_str());
      std::snprintf(cases.back().tle.line2, sizeof cases.back().tle.line2, "%.69s", l2.c_str());
      cases.back().tle.name = cases.back().name;
    } else if (cases.empty()) {
      // Lines before the first CASE are skipped, because cases.back() on an empty vector is
      // undefined.
      continue;
    } else if (key == "SITE") {
      s >> cases.back().lat >> cases.back().lon >> cases.back().alt;
    } else if (key == "MINEL") {
      s >> cases.back().minEl;
    } else if (key == "SPAN") {
      s >> cases.back().span;
    } else if (key == "ACCESS") {
      double a = 0, b = 0;
      s >> a >> b;
      cases.back().access.emplace_back(a, b);
    }
  }
  return cases;
}

}  // namespace

TEST_F(Startup, AccessOfElementSetSatellitesMeetsTheReference) {
  ASSERT_EQ(QoPyxInit(), 0u);
  const std::vector<SgpCase> cases = LoadSgpAccess();
  ASSERT_EQ(cases.size(), 2u);
  QoErr err = 0;
  QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
  ASSERT_EQ(err, 0u);
  const std::string scen = "/Application/PYX/Scenario/s1";
  auto* sc = reinterpret_cast<QoTScenario*>(QoUtGetInstData(scen.c_str(), err));
  ASSERT_NE(sc, nullptr);
  constexpr double kDeg = 0.017453292519943295;
  // Both cases share one scenario; each adds a facility and a satellite under its own name, so the
  // paths do not clash.
  for (const SgpCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fac = scen + "/Facility/" + c.name, sat = scen + "/Satellite/" + c.name;
    QoUtCreateInst((scen + "/Facility").c_str(), c.name.c_str(), err);
    QoUtCreateInst((scen + "/Satellite").c_str(), c.name.c_str(), err);
    ASSERT_EQ(err, 0u);
    double lla[3] = {c.lat * kDeg, c.lon * kDeg, c.alt};
    QoFaSetPosition(QoFaRec(QoUtGetInstData(fac.c_str(), err)), lla, err);
    ASSERT_EQ(err, 0u);
    auto* veh = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(sat.c_str(), err));
    ASSERT_NE(veh, nullptr);
    // Has to come before propData is read: the message puts the element record there, and the cast
    // to QoTMsgp4Elem relies on it.
    ExecFirst(sat.c_str(), QO_LOCAL, "SetMsgp4", reinterpret_cast<QoWord>(&c.tle), err);
    ASSERT_EQ(err, 0u);
    auto* set = static_cast<QoTMsgp4Elem*>(veh->path.propData);
    ASSERT_NE(set, nullptr);
    set->timeStep = 60.0;
    // Gives the element set's epoch in the scenario's seconds, the zero point of the reference
    // times.
    const double epoch = QoVeMsgp4EpochSec(set, err);
    // The scenario interval is moved for each case, as the two element sets have epochs of their
    // own. It covers the same span as the propagation request below.
    sc->interval.start = epoch;
    sc->interval.stop = epoch + c.span;
    QoTUtInterval req{epoch, epoch + c.span, 0, nullptr};
    QoVePathPropagate(&veh->path, &req, QO_VE_PATH_ORBIT, "MSGP4", err);
    ASSERT_EQ(err, 0u);
    // A minimum without a maximum; this reference has no range limit.
    QoTIvMinMax el{c.minEl * kDeg, 0, 1, 0};
    QoTIvConstraintEdit ed{"ElevationAngle", &el, 0};
    ExecFirst(fac.c_str(), QO_LOCAL, "SetConstraint", reinterpret_cast<QoWord>(&ed), err);
    ASSERT_EQ(err, 0u);
    QoTIvAccess* acc = QoIvGetAccess(fac.c_str(), sat.c_str(), nullptr, 1, 0, 0, err);
    ASSERT_EQ(err, 0u);
    ASSERT_NE(acc, nullptr);
    std::vector<std::pair<double, double>> got;
    for (int32_t i = 0; acc->intervals && i < acc->intervals->count; ++i) {
      auto* iv = static_cast<const QoTUtInterval*>(acc->intervals->entries[i]);
      got.emplace_back(iv->start - epoch, iv->stop - epoch);
    }
    ASSERT_EQ(got.size(), c.access.size());
    double worst = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      // 0.01 s is the 10 ms promised above, far wider than the 2.5 us of the case with the
      // ready-made ephemeris, since the program's own propagation and Earth orientation enter
      // here.
      EXPECT_NEAR(got[i].first, c.access[i].first, 0.01) << "start of access " << i;
      EXPECT_NEAR(got[i].second, c.access[i].second, 0.01) << "stop of access " << i;
      worst = std::max({worst, std::fabs(got[i].first - c.access[i].first),
                        std::fabs(got[i].second - c.access[i].second)});
    }
    // The case's name is part of the key, so the second case does not overwrite the first one's
    // figure. The factor 1e3 turns seconds into milliseconds.
    RecordProperty(c.name + "_worst_edge_ms", std::to_string(worst * 1e3));
  }
}

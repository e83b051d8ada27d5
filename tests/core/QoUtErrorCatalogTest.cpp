/*
 * Checks the error catalogue, a table of rows keyed by module and code that yields a constant's
 * name and a reason for the user. The tests cover the table's own order and uniqueness, the
 * lookups by module and by source file, and the fallback from a module to the core's reasons.
 * Fixed numbers and texts are spelled out here on purpose, so that a changed row fails a test. The
 * last test expands the modules' list macros in this file and compares them with the table in both
 * directions, so a new module has to be entered there as well.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/QoDbParser.h"
#include "core/QoUtError.h"
#include "core/QoUtErrorCatalog.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "core/QoUtOnline.h"
// every module's list: header only, so the core's tests read them without their libraries
#include "addons/catalog/QoGdErrors.h"
#include "addons/chains/QoChErrors.h"
#include "addons/comm/QoCoModErrors.h"
#include "addons/comm/QoCommErrors.h"
#include "addons/comm/QoXmtrErrors.h"
#include "addons/comm/rf/QoRfErrors.h"
#include "addons/coverage/QoCvErrors.h"
#include "addons/dis/QoDISErrors.h"
#include "addons/od/QoODErrors.h"
#include "addons/radar/QoRdrErrors.h"
#include "addons/radar/QoRdrRcsErrors.h"
#include "addons/radar/QoRdrSurvErrors.h"
#include "app/QoApAutoSvErrors.h"
#include "app/QoApErrors.h"
#include "astro/bodies/QoAsCbErrors.h"
#include "astro/bodies/QoAsJplErrors.h"
#include "astro/geometry/QoAsGeomErrors.h"
#include "astro/orbits/QoAsOrbitErrors.h"
#include "astro/propagators/QoAsPropErrors.h"
#include "astro/propagators/QoAsSgp4Errors.h"
#include "astro/propagators/vorl/QoVorlErrors.h"
#include "astro/terrain/QoDbDtedErrors.h"
#include "core/QoUtErrors.h"
#include "core/QoUtOnlineErrors.h"
#include "graphics/QoGxErrors.h"
#include "maps/QoMapErrors.h"
#include "math/QoUtMathErrors.h"
#include "objects/access/QoIvErrors.h"
#include "objects/antenna/QoAntErrors.h"
#include "objects/common/QoObjErrors.h"
#include "objects/places/QoPlaceErrors.h"
#include "objects/scenario/QoScErrors.h"
#include "objects/sensors/QoSnErrors.h"
#include "objects/vehicles/QoVeErrors.h"
#include "pages/QoUiErrors.h"
#include "remote/QoRmtErrors.h"
#include "reports/QoRptErrors.h"
#include "time/QoUtDateErrors.h"
#include "time/QoUtDateTextErrors.h"
#include "units/QoUtNumbersErrors.h"
#include "units/QoUtUnitsErrors.h"

namespace error_catalog_test {

// Copies the rows so that tests can loop over them by range. The copies lie at other addresses
// than the table, so checks on the identity of a row must go to QoUtErrorCatalog itself.
std::vector<QoTErrorEntry> Entries() {
  size_t n = 0;
  const QoTErrorEntry* all = QoUtErrorCatalog(n);
  return std::vector<QoTErrorEntry>(all, all + n);
}

// Builds the label for failure messages, such as "Core 20 (QO_ERR_BAD_COUNT)". It is called before
// the names have been checked, so it has to cope with a null name.
std::string At(const QoTErrorEntry& e) {
  return std::string(QoUtErrorModuleName(e.module)) + " " + std::to_string(e.code) + " (" +
         (e.names ? e.names : "no name") + ")";
}

// Every module's list made the rows: one a code, in order, each with its constant's name and
// a reason a user can act on, and the lookup by module finds each.
TEST(ErrorCatalog, EveryCodeOnceWithItsNameAndReason) {
  const auto all = Entries();
  // A lower bound and not an exact count: new codes may be added freely, but rows that vanish are
  // noticed.
  ASSERT_GE(all.size(), 367u);
  size_t count = 0;
  // The table itself is needed beside the copy, because the lookup is expected to return a pointer
  // into it.
  const QoTErrorEntry* table = QoUtErrorCatalog(count);
  // The same number may stand in several modules, so a row is identified by module and code
  // together. The constants' names, in contrast, must be unique across all modules.
  std::set<std::pair<int, QoErr>> seen;
  std::set<std::string> names;
  std::set<int> modules;
  const std::regex constant("[A-Z][A-Z0-9_]*");
  // a reason that only repeats the number tells the user nothing
  const std::regex bare(".*\\b(error|code) -?[0-9]+.*", std::regex::icase);
  for (size_t i = 0; i < all.size(); ++i) {
    const QoTErrorEntry& e = all[i];
    const std::string at = At(e);
    modules.insert(static_cast<int>(e.module));
    EXPECT_TRUE(seen.insert({static_cast<int>(e.module), e.code}).second) << "twice: " << at;
    if (i > 0) {
      const QoTErrorEntry& p = all[i - 1];
      // Each row is compared with the one before: the module must rise, or stay the same while the
      // code rises. Core 16 before Core 20 passes; two rows with the same module and code fail
      // here as well as in the set above.
      EXPECT_TRUE(p.module < e.module || (p.module == e.module && p.code < e.code))
          << "out of order: " << at;
    }
    // Has to stop the test, since the regular expression and the set below would read through the
    // null pointer. The same goes for the text further down.
    ASSERT_NE(e.names, nullptr) << at;
    EXPECT_TRUE(std::regex_match(e.names, constant)) << at;
    EXPECT_TRUE(names.insert(e.names).second) << e.names << " names two codes";
    ASSERT_NE(e.text, nullptr) << at;
    const std::string text(e.text);
    // Eight characters is a floor that rules out empty or token reasons; the next check rules out
    // those that merely quote a number.
    EXPECT_GE(text.size(), 8u) << at << ": " << text;
    EXPECT_FALSE(std::regex_match(text, bare)) << at << ": " << text;
    // Compares addresses: the lookup must return this very row, which also proves that it finds
    // the first, the last and each row between.
    EXPECT_EQ(QoUtErrorFind(e.module, e.code), table + i) << at;
    EXPECT_STREQ(QoUtErrorText(e.module, e.code), e.text) << at;
  }
  // every module has its list
  EXPECT_EQ(modules.size(), static_cast<size_t>(QoErrModule::Od) + 1);
  // Neither a code without a row nor 0, the value for no error, may yield an entry.
  EXPECT_EQ(QoUtErrorFind(QoErrModule::Core, 12345), nullptr);
  EXPECT_EQ(QoUtErrorFind(QoErrModule::Core, 0), nullptr);
}

// One value, a meaning per module: each module's lookup finds its own reason.
TEST(ErrorCatalog, OneValueReadsByItsModule) {
  // The value 20 is listed for four modules, and 28 and 4 for two each. A lookup that went by the
  // number alone would return the wrong name for at least one row in each of these groups.
  struct Case {
    QoErrModule module;
    QoErr code;
    const char* name;
    const char* text;
  } cases[] = {
      {QoErrModule::Core, 20, "QO_ERR_BAD_COUNT", "bad count or size"},
      {QoErrModule::Math, 20, "QO_ERR_NO_CONVERGE", "the iteration does not converge"},
      {QoErrModule::Numbers, 20, "QO_ERR_VERIFY_RANGE", "the value is outside its range"},
      {QoErrModule::Dates, 20, "QO_ERR_DATE_RANGE",
       "the date is outside the years a calendar record can hold"},
      {QoErrModule::Dates, 28, "QO_ERR_DATE_LEAPFILE", "the leap-second file is not valid"},
      {QoErrModule::DateText, 28, "QO_ERR_DATE_YYDDD", "the YYDDD value is not valid"},
      {QoErrModule::DateText, 26, "QO_ERR_DATE_MISSING", "date text not recognised"},
      {QoErrModule::Units, 1, "QO_ERR_UNITS_CONV",
       "the value cannot be converted: no such conversion or abbreviation"},
      {QoErrModule::Modulation, 4, "QO_CO_ERR_UNKNOWN", "the modulation is not registered"},
      {QoErrModule::Antenna, 4, "QO_ANT_ERR_UNKNOWN", "the antenna type is not registered"},
  };
  for (const Case& c : cases) {
    const QoTErrorEntry* e = QoUtErrorFind(c.module, c.code);
    ASSERT_NE(e, nullptr) << QoUtErrorModuleName(c.module) << " " << c.code;
    EXPECT_STREQ(e->names, c.name);
    EXPECT_STREQ(e->text, c.text);
  }
}

// Codes that files hold and peers read keep their values: the core's through its constants,
// the others through their rows (the constants are made from the same rows).
TEST(ErrorCatalog, StoredAndSentCodesKeepTheirValues) {
  // The numbers are written out instead of being taken from the lists, so renumbering a constant
  // fails here before it reaches stored files or peers.
  EXPECT_EQ(QO_ERR_NULL_ARG, 3u);
  EXPECT_EQ(QO_ERR_OPEN_FILE, 16u);
  EXPECT_EQ(QO_ERR_NO_PATH, 40u);
  EXPECT_EQ(QO_ERR_NO_HANDLER, 42u);
  EXPECT_EQ(QO_ERR_NOT_LIST, 10001u);
  EXPECT_EQ(QO_ERR_DB_PARSE, 9003u);
  EXPECT_EQ(QO_ERR_FILE_MISSING, 9004u);
  // The negative code is compared after a cast to QoErr, the form in which callers hold it. The
  // Dis module uses the same value under a name of its own in the table below.
  EXPECT_EQ(QO_ERR_FILE_OP, static_cast<QoErr>(-1));
  EXPECT_EQ(QO_ONLINE_CONNECT, 90000u);
  EXPECT_EQ(QO_ONLINE_CLOSED, 90007u);
  struct Case {
    QoErrModule module;
    const char* name;
    QoErr code;
  } cases[] = {
      {QoErrModule::Remote, "QO_RMT_ERR_NOT_ALLOWED", 14007},
      {QoErrModule::Remote, "QO_RMT_ERR_BIND", 14008},
      {QoErrModule::Coverage, "QO_CV_ERR_FILE", 9001},
      {QoErrModule::Terrain, "QO_DB_ERR_DTED_MISS", 80000001},
      {QoErrModule::Geometry, "QO_AS_SWATH_ERR_PAST_LIMB", static_cast<QoErr>(-999999)},
      {QoErrModule::Vehicles, "QO_VE_ERR_BEFORE", 1021},
      {QoErrModule::Vehicles, "QO_VE_ERR_AFTER", 1022},
      {QoErrModule::Online, "QO_ONLINE_NO_DATA", 90006},
      {QoErrModule::Dis, "QO_DIS_ERR_FAIL", static_cast<QoErr>(-1)},
  };
  for (const Case& c : cases) {
    // Looks up by number and then compares the name. If a code is renumbered, the old number finds
    // either no row or one with another name, and both fail.
    const QoTErrorEntry* e = QoUtErrorFind(c.module, c.code);
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_STREQ(e->names, c.name);
  }
}

// A source may come as a relative or absolute path, with slashes or backslashes, or as a bare name
// without folder and extension. The folder alone does not decide: "src/math/QoUtUnits.cpp" belongs
// to Units and "src/time/QoUtUnitsCatalog.cpp" to Numbers. Nor does a short prefix, as QoUtUnitsP
// and QoUtUnitsCatalog start alike and part ways. A "pages" folder inside an add-on goes with the
// add-on, so QoUiODVe is Od and not Pages.
TEST(ErrorCatalog, SourcesPostTheirModulesCodes) {
  struct Case {
    const char* source;
    QoErrModule module;
  } cases[] = {
      {"src/core/QoUtFile.cpp", QoErrModule::Core},
      {"src/core/QoUtOnline.cpp", QoErrModule::Online},
      {"src/time/QoUtDateOps.cpp", QoErrModule::Dates},
      {"QoUtDateOps", QoErrModule::Dates},
      {"src/time/QoUtDateText.cpp", QoErrModule::DateText},
      {"src/time/QoUtUnitsCatalog.cpp", QoErrModule::Numbers},
      {"src/math/QoUtUnits.cpp", QoErrModule::Units},
      {"src/units/QoUtUnitsP.cpp", QoErrModule::Units},
      {"src/units/catalog/QoUtUnitsCatalog.cpp", QoErrModule::Numbers},
      {"src/addons/od/pages/QoUiODVe.cpp", QoErrModule::Od},
      {"src/math/QoUtCompress.cpp", QoErrModule::Math},
      // files that raise one value in two meanings stay the core's
      {"src/math/QoUtScalar.cpp", QoErrModule::Core},
      {"src/time/QoUtInterval.cpp", QoErrModule::Core},
      {"src/astro/bodies/QoAsJpl.cpp", QoErrModule::Ephemeris},
      {"/home/u/pyx/src/astro/bodies/QoAsCbFile.cpp", QoErrModule::Bodies},
      {"QoAsCentBody", QoErrModule::Bodies},
      {"src/astro/propagators/vorl/QoVorlForces.cpp", QoErrModule::Vorl},
      {"src/objects/vehicles/QoVeFile.cpp", QoErrModule::Vehicles},
      {"QoVeLoad", QoErrModule::Vehicles},
      {"QoScSDbase", QoErrModule::Vehicles},
      {"src/addons/coverage/fom/QoFmFile.cpp", QoErrModule::Coverage},
      {"src/addons/comm/rf/QoRfEnviron.cpp", QoErrModule::Rf},
      {"src/addons/comm/QoXmtr.cpp", QoErrModule::Transmitters},
      {"src/addons/catalog/pages/QoUiGdTleLd.cpp", QoErrModule::Catalog},
      {"src/pages/scenario/QoUiScGfx.cpp", QoErrModule::Pages},
      {"QoRdrSurv", QoErrModule::RadarSurv},
      {"QoRdrDataPrv", QoErrModule::Radar},
      {"src\\remote\\QoApRmtMsg.cpp", QoErrModule::Remote},
      // only whole folder names count; what the catalogue does not place is the core's
      {"src/noremote/QoX.cpp", QoErrModule::Core},
      {"QoSomethingElse", QoErrModule::Core},
      {"", QoErrModule::Core},
      {nullptr, QoErrModule::Core},
  };
  // Compares the modules' names and not the enumerators, so that a failure prints readable words.
  // The right side is a std::string, which makes this a comparison of characters and not of
  // pointers.
  for (const Case& c : cases)
    EXPECT_EQ(QoUtErrorModuleName(QoUtErrorModuleOf(c.source)),
              std::string(QoUtErrorModuleName(c.module)))
        << (c.source ? c.source : "(null)");
}

TEST(ErrorCatalog, TextsComeFromTheModulesEntry) {
  // Marks the rows for which no text may be found; the loop below branches on it.
  const char* kNone = nullptr;
  // The rows trace the order of the search: the module's own entry first, then the core's, then
  // nothing. Math 71 has its own reason, Vehicles 16 falls back to the core's, and Radar 12345 is
  // in neither, so it gives null.
  struct Case {
    QoErrModule module;
    QoErr code;
    const char* text;
  } cases[] = {
      // the core's reasons, as posts and replies have always shown them
      {QoErrModule::Core, 3, "a required argument is missing"},
      {QoErrModule::Core, 13, "out of memory"},
      {QoErrModule::Core, 16, "the file cannot be opened"},
      {QoErrModule::Core, 40, "no object has that path"},
      {QoErrModule::Core, 9000, "nothing to read or write: no stream, table or name"},
      {QoErrModule::Core, 9002, "not a section file: the first word is no known version"},
      {QoErrModule::Core, 9003, "the file ends before the END of its section"},
      {QoErrModule::Core, 9004, "file not found"},
      {QoErrModule::Core, 0, kNone},
      // a module's own code shows its own reason, not the core's of the same value
      {QoErrModule::Math, 71, "the file cannot be compressed or uncompressed"},
      {QoErrModule::Core, 71, "the file could not be read completely"},
      {QoErrModule::Vehicles, 4000, "a required argument is missing"},
      {QoErrModule::Units, 10001, "a unit of that name is already registered"},
      // a core code passing up through a module keeps the core's reason
      {QoErrModule::Vehicles, 16, "the file cannot be opened"},
      {QoErrModule::Remote, 40, "no object has that path"},
      {QoErrModule::Radar, 12345, kNone},
  };
  for (const Case& c : cases) {
    const char* t = QoUtErrorText(c.module, c.code);
    const std::string at =
        std::string(QoUtErrorModuleName(c.module)) + " " + std::to_string(c.code);
    if (!c.text) {
      EXPECT_EQ(t, nullptr) << at << ": " << t;
    } else {
      // Ends the test on a null, because the string comparison after it is meant for a text that
      // exists.
      ASSERT_NE(t, nullptr) << at;
      EXPECT_STREQ(t, c.text) << at;
    }
  }
  // the code-only reader is the core's
  for (const QoTErrorEntry& e : Entries())
    if (e.module == QoErrModule::Core) {
      // Both sides are character pointers, so this compares addresses: the reader that takes just
      // a code has to return the text of the core's own row and not a copy.
      EXPECT_EQ(QoUtErrorText(e.code), e.text) << e.code;
    }
  // This variant first finds the module of the source file and then reads the text there. With the
  // same code 20, QoUtDateOps gives the Dates reason, QoUtVerify the one of Numbers, and
  // QoUtString and QoUtScalar the core's.
  EXPECT_STREQ(QoUtErrorTextOf("src/time/QoUtDateOps.cpp", 20),
               QoUtErrorText(QoErrModule::Dates, 20));
  EXPECT_STREQ(QoUtErrorTextOf("src/core/QoUtString.cpp", 20), "bad count or size");
  EXPECT_STREQ(QoUtErrorTextOf("src/time/QoUtVerify.cpp", 20), "the value is outside its range");
  EXPECT_STREQ(QoUtErrorTextOf("src/math/QoUtScalar.cpp", 20), "bad count or size");
}

// The build reads the modules' lists into the catalogue's table; here the compiler reads the
// same lists, and the two readings must agree row for row.
struct Item {
  // One row as the compiler sees it, in the order of the macro's arguments.
  const char* name;
  QoErr value;
  const char* text;
};

// Passed to a module's list macro, which applies it to each of its rows. A row with
// QO_ERR_BAD_COUNT, 20 and its text becomes an Item whose name is the string "QO_ERR_BAD_COUNT".
// The cast lets negative values such as -1 into a braced initializer, and the comma at the end
// lets the rows follow one another inside the braces.
#define PYX_ITEM(name, value, text) Item{#name, static_cast<QoErr>(value), text},

// The rows of one module, paired with the enumerator under which the table must hold them.
struct List {
  QoErrModule module;
  std::vector<Item> items;
};

TEST(ErrorCatalog, HoldsEveryRowOfEveryModulesList) {
  // Ties each enumerator to its list macro by hand. A module paired with the wrong macro fails on
  // its row count or on the names, and one left out fails on the two totals at the end.
  const List lists[] = {
      {QoErrModule::Catalog, {QO_ERRORS_CATALOG(PYX_ITEM)}},
      {QoErrModule::Chains, {QO_ERRORS_CHAINS(PYX_ITEM)}},
      {QoErrModule::Modulation, {QO_ERRORS_MODULATION(PYX_ITEM)}},
      {QoErrModule::Comm, {QO_ERRORS_COMM(PYX_ITEM)}},
      {QoErrModule::Transmitters, {QO_ERRORS_TRANSMITTERS(PYX_ITEM)}},
      {QoErrModule::Rf, {QO_ERRORS_RF(PYX_ITEM)}},
      {QoErrModule::Coverage, {QO_ERRORS_COVERAGE(PYX_ITEM)}},
      {QoErrModule::Dis, {QO_ERRORS_DIS(PYX_ITEM)}},
      {QoErrModule::Od, {QO_ERRORS_OD(PYX_ITEM)}},
      {QoErrModule::Radar, {QO_ERRORS_RADAR(PYX_ITEM)}},
      {QoErrModule::RadarRcs, {QO_ERRORS_RADARRCS(PYX_ITEM)}},
      {QoErrModule::RadarSurv, {QO_ERRORS_RADARSURV(PYX_ITEM)}},
      {QoErrModule::AutoSave, {QO_ERRORS_AUTOSAVE(PYX_ITEM)}},
      {QoErrModule::App, {QO_ERRORS_APP(PYX_ITEM)}},
      {QoErrModule::Bodies, {QO_ERRORS_BODIES(PYX_ITEM)}},
      {QoErrModule::Ephemeris, {QO_ERRORS_EPHEMERIS(PYX_ITEM)}},
      {QoErrModule::Geometry, {QO_ERRORS_GEOMETRY(PYX_ITEM)}},
      {QoErrModule::Orbits, {QO_ERRORS_ORBITS(PYX_ITEM)}},
      {QoErrModule::Propagators, {QO_ERRORS_PROPAGATORS(PYX_ITEM)}},
      {QoErrModule::Sgp4, {QO_ERRORS_SGP4(PYX_ITEM)}},
      {QoErrModule::Vorl, {QO_ERRORS_VORL(PYX_ITEM)}},
      {QoErrModule::Terrain, {QO_ERRORS_TERRAIN(PYX_ITEM)}},
      {QoErrModule::Core, {QO_ERRORS_CORE(PYX_ITEM)}},
      {QoErrModule::Online, {QO_ERRORS_ONLINE(PYX_ITEM)}},
      {QoErrModule::Graphics, {QO_ERRORS_GRAPHICS(PYX_ITEM)}},
      {QoErrModule::Maps, {QO_ERRORS_MAPS(PYX_ITEM)}},
      {QoErrModule::Math, {QO_ERRORS_MATH(PYX_ITEM)}},
      {QoErrModule::Access, {QO_ERRORS_ACCESS(PYX_ITEM)}},
      {QoErrModule::Antenna, {QO_ERRORS_ANTENNA(PYX_ITEM)}},
      {QoErrModule::ObjectsCommon, {QO_ERRORS_OBJECTSCOMMON(PYX_ITEM)}},
      {QoErrModule::Places, {QO_ERRORS_PLACES(PYX_ITEM)}},
      {QoErrModule::Scenario, {QO_ERRORS_SCENARIO(PYX_ITEM)}},
      {QoErrModule::Sensors, {QO_ERRORS_SENSORS(PYX_ITEM)}},
      {QoErrModule::Vehicles, {QO_ERRORS_VEHICLES(PYX_ITEM)}},
      {QoErrModule::Pages, {QO_ERRORS_PAGES(PYX_ITEM)}},
      {QoErrModule::Remote, {QO_ERRORS_REMOTE(PYX_ITEM)}},
      {QoErrModule::Reports, {QO_ERRORS_REPORTS(PYX_ITEM)}},
      {QoErrModule::Dates, {QO_ERRORS_DATES(PYX_ITEM)}},
      {QoErrModule::DateText, {QO_ERRORS_DATETEXT(PYX_ITEM)}},
      {QoErrModule::Numbers, {QO_ERRORS_NUMBERS(PYX_ITEM)}},
      {QoErrModule::Units, {QO_ERRORS_UNITS(PYX_ITEM)}},
  };
  // Counts the table's rows for each module. A module without rows reads as 0 through the index
  // operator, so it shows up as a count mismatch.
  std::map<int, size_t> perModule;
  size_t n = 0;
  const QoTErrorEntry* all = QoUtErrorCatalog(n);
  for (size_t i = 0; i < n; ++i) ++perModule[static_cast<int>(all[i].module)];
  size_t rows = 0;
  for (const List& l : lists) {
    const std::string module = QoUtErrorModuleName(l.module);
    // The inner loop proves that each listed row is in the table; the equal count proves that the
    // table has no further rows for that module. Neither check is enough without the other.
    EXPECT_EQ(perModule[static_cast<int>(l.module)], l.items.size()) << module;
    for (const Item& it : l.items) {
      ++rows;
      const QoTErrorEntry* e = QoUtErrorFind(l.module, it.value);
      // Stops the whole test at the first missing row, since the two comparisons below read
      // through the pointer.
      ASSERT_NE(e, nullptr) << module << " " << it.name;
      EXPECT_STREQ(e->names, it.name) << module;
      EXPECT_STREQ(e->text, it.text) << module << " " << it.name;
    }
  }
  // Catches table rows whose module does not occur in the lists above, which the counts per module
  // never look at.
  EXPECT_EQ(rows, n);
  // Relies on Od being the last enumerator and on the values running from 0 without gaps. A module
  // added after Od needs this line changed, along with the same sum in
  // EveryCodeOnceWithItsNameAndReason.
  EXPECT_EQ(std::size(lists), static_cast<size_t>(QoErrModule::Od) + 1);
}

#undef PYX_ITEM

}  // namespace error_catalog_test

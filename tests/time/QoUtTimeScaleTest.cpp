// Time scales, leap seconds and the scenario epoch.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "TimeTestSupport.h"
#include "core/QoMMem.h"

namespace {

using TimeScaleTest = TimeTest;

// The data folder is a compile-time macro, so fixtures are found whatever directory the tests run
// from.
std::string Fixture(const char* name) { return std::string(PYX_TEST_DATA_DIR) + "/time/" + name; }
std::string ShippedLeapFile() {
  return std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Astro/LeapSecond.dat";
}

// Takes the month and day as people write them, counted from 1, while the records hold both from
// 0. The error code is dropped, so a failed conversion shows up only as a wrong number in the
// caller's check.
double JD(int y, int m1, double d1, double h = 0, double mi = 0, double s = 0) {
  QoTUtDate r = Utc(y, m1, d1, h, mi, s);
  QoErr err;
  return QoUtDateCalToJD(&r, err);
}

// The result counts from the epoch in force at the call, so the same date gives another value
// after QoUtDateSetEpoch. Unlike JD it can name a leap second, as 23:59:60.
double EpSec(int y, int m1, double d1, double h = 0, double mi = 0, double s = 0) {
  QoTUtDate r = Utc(y, m1, d1, h, mi, s);
  QoErr err;
  return QoUtDateCalToEpSec(&r, err);
}

// The record's month and day count from 0, so 1 January reads as month 0, day 0.0. The zone text
// filled in by QoUtDateGetEpoch is the caller's to free, and a null record asks for the Julian
// date alone.
TEST_F(TimeScaleTest, InitialEpochIsStartOf1972) {
  QoErr err;
  EXPECT_EQ(QoUtDateJDToEpSec(2441317.5, err), 0.0);
  EXPECT_EQ(QoUtDateEpSecToJD(0.0, err), 2441317.5);
  QoTUtDate e{};
  EXPECT_EQ(QoUtDateGetEpoch(&e, err), 2441317.5);
  EXPECT_EQ(e.year, 1972);
  EXPECT_EQ(e.month, 0);
  EXPECT_EQ(e.day, 0.0);
  QoUtDateFreeZone(&e);
  EXPECT_EQ(QoUtDateGetEpoch(nullptr, err), 2441317.5);
}

// Dates before the first row get its value, 10, and dates after the last row keep 37. The noon
// cases on the last day of 2005 and 2016 show that a step does not take effect early in the day
// before it.
TEST_F(TimeScaleTest, BuiltInTableIsCurrent) {
  QoErr err;
  struct Case {
    double jd;
    double dat;
  } cases[] = {
      {JD(1960, 1, 1), 10},   {JD(1971, 12, 31), 10},     {JD(1972, 7, 1), 11},
      {JD(1998, 12, 31), 31}, {JD(1999, 1, 1), 32},       {JD(2005, 12, 31, 12), 32},
      {JD(2006, 1, 1), 33},   {JD(2009, 1, 1), 34},       {JD(2012, 7, 1), 35},
      {JD(2015, 7, 1), 36},   {JD(2016, 12, 31, 12), 36}, {JD(2017, 1, 1), 37},
      {JD(2026, 12, 15), 37}, {JD(3000, 1, 1), 37},
  };
  for (const Case& c : cases) EXPECT_EQ(QoUtDateGetDeltaAT(c.jd, err), c.dat) << c.jd;
  int32_t n = 0;
  double *jd = nullptr, *dat = nullptr;
  QoUtDateGetLeapSecondTable(&n, &jd, &dat, err);
  EXPECT_EQ(err, 0u);
  // The first row holds 10 for 1972-01-01 and 27 steps of one second follow, so row 27 holds 37,
  // valid from 2017-01-01 (2457754.5).
  ASSERT_EQ(n, 28);
  EXPECT_EQ(jd[27], 2457754.5);
  EXPECT_EQ(dat[27], 37.0);
  // The table comes back as two arrays owned by the caller, each released on its own.
  QoMMemFree(jd, err);
  QoMMemFree(dat, err);
  QoUtDateGetLeapSecondTable(&n, &jd, nullptr, err);
  EXPECT_EQ(err, 4u);
  EXPECT_TRUE(Posts().empty());
}

TEST_F(TimeScaleTest, ShippedFileEqualsBuiltInTable) {
  QoErr err;
  int32_t n0 = 0;
  double *jd0 = nullptr, *dat0 = nullptr;
  QoUtDateGetLeapSecondTable(&n0, &jd0, &dat0, err);
  // Cuts the table to its first row. If the read below did nothing, n would be 1 and could not
  // match n0.
  QoUtDateSetLeapSecondTable(1, jd0, dat0, err);  // something else in force first
  QoUtDateReadLeapSecondFile(ShippedLeapFile().c_str(), err);
  ASSERT_EQ(err, 0u);
  int32_t n = 0;
  double *jd = nullptr, *dat = nullptr;
  QoUtDateGetLeapSecondTable(&n, &jd, &dat, err);
  ASSERT_EQ(n, n0);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(jd[i], jd0[i]);
    EXPECT_EQ(dat[i], dat0[i]);
  }
  for (double* p : {jd, dat, jd0, dat0}) QoMMemFree(p, err);
}

// The one-row table puts TAI-UTC at 10 for 2020, so the 37 at the end has to come from the file.
TEST_F(TimeScaleTest, DefaultFileIsFoundThroughPyxHome) {
  QoErr err;
  double one = 2441317.5, ten = 10.0;
  QoUtDateSetLeapSecondTable(1, &one, &ten, err);
  QoUtDateReadDefaultLeapSecondFile(err);  // CTest sets PYX_HOME to the data folder
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QoUtDateGetDeltaAT(JD(2020, 1, 1), err), 37.0);
}

// The handler is a plain function pointer and cannot capture locals, so it reports through these
// globals. A test that uses them has to reset the count first.
int gWarnings = 0;
std::string gWarning;
int32_t CountWarnings(int severity, int, int, QoErr, const char*, int, const char* text) {
  if (severity == QO_MSG_WARNING) {
    ++gWarnings;
    gWarning = text ? text : "";
  }
  return 0;
}

TEST_F(TimeScaleTest, MissingDefaultFileWarnsOnceAndKeepsBuiltInTable) {
  const char* old = std::getenv("PYX_HOME");
  // Copied because setenv may invalidate the text getenv returned. Afterwards the old pointer
  // serves only to tell whether the variable was set at all.
  std::string saved = old ? old : "";
  setenv("PYX_HOME", "/nonexistent-pyx-home", 1);
  QoUtMsgSetHandler(0, 0, CountWarnings);
  gWarnings = 0;
  QoErr err;
  QoUtDateReadDefaultLeapSecondFile(err);
  EXPECT_EQ(err, 16u);
  // The second failure must stay quiet, so the count remains 1 after two calls.
  QoUtDateReadDefaultLeapSecondFile(err);
  EXPECT_EQ(gWarnings, 1);
  EXPECT_NE(gWarning.find("/nonexistent-pyx-home/PyxData/Astro/LeapSecond.dat"), std::string::npos);
  EXPECT_EQ(QoUtDateGetDeltaAT(JD(2020, 1, 1), err), 37.0);
  if (old)
    setenv("PYX_HOME", saved.c_str(), 1);
  else
    unsetenv("PYX_HOME");
}

TEST_F(TimeScaleTest, BadLeapFilesChangeNothing) {
  QoErr err;
  // The values 1 and 2 are deliberately unlike real TAI-UTC. At JD 2450000, in October 1995, the
  // built-in table gives 29, so reading 2 proves that this table survived, and not that the
  // built-in one came back.
  double jds[] = {2441317.5, 2441499.5};
  double dats[] = {1.0, 2.0};
  struct Case {
    const char* file;
    QoErr code;
  } cases[] = {
      {"leap_count_too_big.dat", 28},  // count says 24, 23 rows
      {"leap_descending.dat", 28},    {"leap_long_month.dat", 28},
      {"leap_short_row.dat", 28},     {"no_such_file.dat", 16},
  };
  for (const Case& c : cases) {
    QoUtDateSetLeapSecondTable(2, jds, dats, err);
    // Each case expects exactly two messages, so those of the previous case must go first.
    Posts().clear();
    std::string path = Fixture(c.file);
    QoUtDateReadLeapSecondFile(path.c_str(), err);
    EXPECT_EQ(err, c.code) << c.file;
    ASSERT_EQ(Posts().size(), 2u) << c.file;
    EXPECT_EQ(Posts()[0].code, c.code);
    EXPECT_NE(Posts()[0].text.find("QoUtDateOps"), std::string::npos);
    EXPECT_GE(Posts()[0].line, 1);
    EXPECT_EQ(Posts()[1].text, path);
    EXPECT_EQ(Posts()[1].line, 0);
    EXPECT_EQ(QoUtDateGetDeltaAT(2450000.0, err), 2.0) << c.file;
  }
  QoUtDateReadLeapSecondFile(nullptr, err);
  EXPECT_EQ(err, 3u);
}

// The count says how many rows are read; what follows them is not, and a count below 1
// installs nothing, without an error.
TEST_F(TimeScaleTest, LeapFileRowsFollowTheCount) {
  QoErr err;
  double jds[] = {2441317.5, 2441499.5};
  double dats[] = {1.0, 2.0};
  struct Case {
    const char* file;
    double before1973, after1973;  // TAI-UTC on either side of 1973-01-01
  } cases[] = {
      {"leap_extra_rows.dat", 11.0, 11.0},     // 2 rows counted, 3 in the file
      {"leap_trailing_text.dat", 11.0, 11.0},  // a note after the rows
      {"leap_count_zero.dat", 2.0, 2.0},       // the table in force stays
      {"leap_count_negative.dat", 2.0, 2.0},
  };
  for (const Case& c : cases) {
    // Reinstalled for each case, since the earlier files in the list do replace the table. Its
    // second row starts on 1972-07-01, so both probe dates read 2 while it is in force.
    QoUtDateSetLeapSecondTable(2, jds, dats, err);
    Posts().clear();
    QoUtDateReadLeapSecondFile(Fixture(c.file).c_str(), err);
    EXPECT_EQ(err, 0u) << c.file;
    EXPECT_TRUE(Posts().empty()) << c.file;
    EXPECT_EQ(QoUtDateGetDeltaAT(JD(1972, 12, 1), err), c.before1973) << c.file;
    // This date lies past the start of 1973. Reading 11 here as well as in December 1972 shows
    // that no further step was installed.
    EXPECT_EQ(QoUtDateGetDeltaAT(JD(1974, 1, 1), err), c.after1973) << c.file;
  }
}

// Rows dated in the future are accepted and take effect on their own date: noon on 2039-12-31
// still gives 19, and the next midnight gives 40.
TEST_F(TimeScaleTest, LeapFileWithCrLfTabsAndAFutureStepIsRead) {
  QoErr err;
  QoUtDateReadLeapSecondFile(Fixture("leap_crlf_future.dat").c_str(), err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(QoUtDateGetDeltaAT(JD(1979, 6, 1), err), 10.0);
  EXPECT_EQ(QoUtDateGetDeltaAT(JD(1980, 1, 1), err), 19.0);
  EXPECT_EQ(QoUtDateGetDeltaAT(JD(2039, 12, 31, 12), err), 19.0);
  EXPECT_EQ(QoUtDateGetDeltaAT(JD(2040, 1, 1), err), 40.0);
}

TEST_F(TimeScaleTest, SetTableRefusesUnorderedRows) {
  QoErr err;
  double jds[] = {2441499.5, 2441317.5};
  double dats[] = {1.0, 2.0};
  QoUtDateSetLeapSecondTable(2, jds, dats, err);
  EXPECT_EQ(err, 28u);
  // An empty table is an error here, whereas a file with a count of 0 is passed over without one.
  QoUtDateSetLeapSecondTable(0, jds, dats, err);
  EXPECT_EQ(err, 3u);
  // Shows that both refusals left the built-in table alone. It also prepares the next check,
  // because this lookup ends on a late row that the one-row table does not have.
  EXPECT_EQ(QoUtDateGetDeltaAT(JD(2020, 1, 1), err), 37.0);
  // A cached row beyond a new, shorter table is stale.
  double one = 2441317.5, v = 5.0;
  QoUtDateSetLeapSecondTable(1, &one, &v, err);
  EXPECT_EQ(QoUtDateGetDeltaAT(JD(2020, 1, 1), err), 5.0);
}

TEST_F(TimeScaleTest, LeapSecondAtTheEndOf1998) {
  QoErr err;
  // By Julian date the new value applies from slightly before 23:59:59, somewhere between 58.9 and
  // 58.95 seconds.
  EXPECT_EQ(QoUtDateGetDeltaAT(JD(1998, 12, 31, 23, 59, 58.9), err), 31.0);
  EXPECT_EQ(QoUtDateGetDeltaAT(JD(1998, 12, 31, 23, 59, 58.95), err), 32.0);
  // Julian dates cannot name the leap second: 23:59:59 already counts it
  double s58 = QoUtDateJDToEpSec(JD(1998, 12, 31, 23, 59, 58), err);
  double s59 = QoUtDateJDToEpSec(JD(1998, 12, 31, 23, 59, 59), err);
  double s00 = EpSec(1999, 1, 1);
  // One second of clock time plus the step from 31 to 32 makes 2. The last second then has no step
  // left in it, so midnight is s58 + 3 by either route.
  EXPECT_EQ(s59 - s58, 2.0);
  EXPECT_EQ(s00 - s59, 1.0);
  // calendar records can: 23:59:59, then the leap second 23:59:60, then midnight
  EXPECT_EQ(EpSec(1998, 12, 31, 23, 59, 58), s58);
  EXPECT_EQ(EpSec(1998, 12, 31, 23, 59, 59), s58 + 1.0);
  EXPECT_EQ(EpSec(1998, 12, 31, 23, 59, 60.25), s58 + 2.25);
  QoTUtDate r{};
  QoUtDateEpSecToCal(s58 + 2.25, &r, err);
  // Day 30 is the 31st, counted from 0. The leap second stays on the old day as second 60 and does
  // not spill into 1 January.
  EXPECT_EQ(r.day, 30.0);
  EXPECT_EQ(r.hour, 23.0);
  EXPECT_NEAR(r.second, 60.25, 1e-6);
  QoUtDateEpSecToCal(s58 + 1.5, &r, err);
  EXPECT_NEAR(r.second, 59.5, 1e-6);
  QoUtDateFreeZone(&r);
  // Both of the last two epoch seconds before midnight read 23:59:59 to 24:00.
  for (double s : {s00 - 2.0, s00 - 1.5, s00 - 1.0, s00 - 0.25}) {
    double sod = QoUtDateEpSecToSecOfDay(s, err);
    EXPECT_GE(sod, 86399.0 - 1e-4) << s;
    EXPECT_LE(sod, 86400.0 + 1e-4) << s;
  }
  EXPECT_NEAR(QoUtDateEpSecToSecOfDay(s58, err), 86398.0, 1e-4);
  EXPECT_NEAR(QoUtDateEpSecToSecOfDay(s00, err), 0.0, 1e-4);
  // Counted from the 10 seconds in force at the 1972 epoch: 31 - 10 = 21 before the step and 32 -
  // 10 = 22 after it.
  EXPECT_EQ(QoUtDateLeapSecondsSinceEpoch(s58, err), 21.0);
  EXPECT_EQ(QoUtDateLeapSecondsSinceEpoch(s00, err), 22.0);
}

TEST_F(TimeScaleTest, MillisecondsSurviveRoundTripsInAnyYear) {
  QoErr err;
  for (double s : {0.0, 1.0, -1.0, 0.001, 123456789.123, -987654321.987, 1.5e9 + 0.5, 4e9,
                   -6e10 + 0.25, 3.15e13 + 0.125, 1e16, -1e15}) {
    double jd = QoUtDateEpSecToJD(s, err);
    double back = QoUtDateJDToEpSec(jd, err);
    // A double JD resolves about 1e-16 of its value; beyond that milliseconds cannot survive.
    double tol = std::max(0.0, std::fabs(jd) * 86400.0 * 4e-16);
    EXPECT_NEAR(back, s, tol) << s;
    // Near the epoch tol is about 8.4e-5, so present-day values must come back exactly; for
    // 3.15e13 it is about 0.013 and only the looser check applies.
    if (tol < 1e-4) {
      // Exact equality depends on the conversion rounding its result. A double JD moves in steps
      // of about 40 microseconds here, so 0.001 s is stored as 25 steps and would otherwise return
      // as about 0.001006.
      EXPECT_EQ(back, s) << s;
    }
    double jed = QoUtDateEpSecToJED(s, nullptr, err);
    EXPECT_NEAR(QoUtDateJEDToEpSec(jed, err), s, tol) << s;
    EXPECT_NEAR(QoUtDateJEDToJD(jed, err), jd, 1e-9 * std::max(1.0, std::fabs(jd) / 1e7));
    QoTUtDate r{};
    QoUtDateEpSecToCal(s, &r, err);
    EXPECT_EQ(err, 0u);
    EXPECT_NEAR(QoUtDateCalToEpSec(&r, err), s, std::max(tol, 1e-3)) << s;
    QoUtDateFreeZone(&r);
  }
  EXPECT_EQ(QoUtDateMJDToJD(QoUtDateJDToMJD(2451545.0, err), err), 2451545.0);
  EXPECT_EQ(QoUtDateJDToMJD(2441317.5, err), 41317.0);
}

TEST_F(TimeScaleTest, JulianEphemerisDateAndOffsets) {
  QoErr err;
  double jd = 0;
  // Ephemeris time is TAI plus 32.184 s, so the offset from UTC is 10 + 32.184 = 42.184 s in 1972
  // and 37 + 32.184 = 69.184 s in 2020.
  EXPECT_DOUBLE_EQ(QoUtDateEpSecToJED(0.0, &jd, err), 2441317.5 + 42.184 / 86400.0);
  EXPECT_EQ(jd, 2441317.5);
  EXPECT_DOUBLE_EQ(QoUtDateJDToJED(JD(2020, 1, 1), err), JD(2020, 1, 1) + 69.184 / 86400.0);
  EXPECT_EQ(QoUtDateJDOffsetToEpSec(0.5, 2441317.0, err), 0.0);
  EXPECT_DOUBLE_EQ(QoUtDateEpSecToJDOffset(86400.0, 2441317.0, err), 1.5);
  // Julian days turn over at noon, so midnights end in .5. A midnight maps to itself, and other
  // values go back to the earlier one, below zero too: -0.2 gives -0.5.
  EXPECT_EQ(QoUtDateJDToMidnight(2451545.0, err), 2451544.5);
  EXPECT_EQ(QoUtDateJDToMidnight(2451544.5, err), 2451544.5);
  EXPECT_EQ(QoUtDateJDToMidnight(2451544.4, err), 2451543.5);
  EXPECT_EQ(QoUtDateJDToMidnight(-0.2, err), -0.5);
}

// Reference values from ERFA, generated by tools/make_time_reference.py.
TEST_F(TimeScaleTest, MatchesErfaAcrossLeapSeconds) {
  std::ifstream f(Fixture("utc_tai_tt.txt"));
  ASSERT_TRUE(f) << "missing reference table";
  std::string line;
  int rows = 0;
  QoErr err;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    int y, mo, d, h, mi, flag;
    double s, dat, ep, tt1, tt2;
    in >> y >> mo >> d >> h >> mi >> s >> flag >> dat >> ep >> tt1 >> tt2;
    double tt = tt1 + tt2;
    // the labels of a leap day, 23:59:59 and 23:59:60 among them, are ERFA's
    double mine = EpSec(y, mo, d, h, mi, s);
    EXPECT_NEAR(mine, ep, 1e-3) << line;
    // The tolerance is in days; 2e-9 is about 0.17 ms.
    EXPECT_NEAR(QoUtDateEpSecToJED(mine, nullptr, err), tt, 2e-9) << line;
    // The Julian date checks leave out the end of a day from 23:59:58.9, where the lookup by JD
    // may already use the next day's value, as well as rows with a nonzero flag.
    if (flag == 0 && !(h == 23 && mi == 59 && s >= 58.9)) {
      EXPECT_EQ(QoUtDateGetDeltaAT(JD(y, mo, d, h, mi, s), err), dat) << line;
      EXPECT_NEAR(QoUtDateJDToJED(JD(y, mo, d, h, mi, s), err), tt, 2e-9) << line;
    }
    ++rows;
  }
  // Keeps a cut-down or empty table from passing merely because the loop had little to compare.
  EXPECT_GT(rows, 350);
}

// 19:00 EST on 31 December 1991 is midnight UTC on 1 January 1992, and the epoch reads back in UTC
// with zone Z. TAI-UTC was 26 then and 32 in 1999, hence the 6 leap seconds below.
TEST_F(TimeScaleTest, SetEpochFromAZonedRecord) {
  QoErr err;
  QoTUtDate r = Utc(1991, 12, 31, 19, 0, 0);
  r.zone = NewText("EST");
  QoUtDateSetEpoch(&r, err);
  EXPECT_EQ(err, 0u);
  QoUtDateFreeZone(&r);
  QoTUtDate e{};
  EXPECT_EQ(QoUtDateGetEpoch(&e, err), JD(1992, 1, 1));
  EXPECT_EQ(e.year, 1992);
  EXPECT_EQ(e.month, 0);
  EXPECT_EQ(e.day, 0.0);
  EXPECT_EQ(e.hour, 0.0);
  EXPECT_STREQ(e.zone, "Z");
  QoUtDateFreeZone(&e);
  EXPECT_EQ(QoUtDateJDToEpSec(JD(1992, 1, 1), err), 0.0);
  // A second before 1999 is counted from the new epoch with 6 leap seconds between.
  EXPECT_EQ(EpSec(1999, 1, 1), (JD(1999, 1, 1) - JD(1992, 1, 1)) * 86400.0 + 6.0);
  // A refused call must leave the epoch set above in force.
  QoUtDateSetEpoch(nullptr, err);
  EXPECT_EQ(err, 3u);
  EXPECT_EQ(QoUtDateGetEpoch(nullptr, err), JD(1992, 1, 1));
}

// A missing output record gives code 4 and a missing input record gives 3. Each of the three
// refusals posts one message.
TEST_F(TimeScaleTest, NullRecordsAreRefused) {
  QoErr err;
  QoUtDateEpSecToCal(0.0, nullptr, err);
  EXPECT_EQ(err, 4u);
  EXPECT_EQ(QoUtDateCalToEpSec(nullptr, err), 0.0);
  EXPECT_EQ(err, 3u);
  QoUtDateSetEarliestValid(nullptr, err);
  EXPECT_EQ(err, 3u);
  EXPECT_EQ(Posts().size(), 3u);
}

TEST_F(TimeScaleTest, ValidRange) {
  QoErr err;
  QoTUtDate r{};
  // The default range runs from the start of 1950 to the start of 2049, not to the end of that
  // year.
  EXPECT_EQ(QoUtDateGetEarliestValid(&r, err), QoUtDateJDToEpSec(2433282.5, err));
  EXPECT_EQ(r.year, 1950);
  EXPECT_EQ(QoUtDateGetLatestValid(&r, err), QoUtDateJDToEpSec(2469442.5, err));
  EXPECT_EQ(r.year, 2049);
  QoUtDateFreeZone(&r);
  QoTUtDate late = Utc(2100, 1, 1, 19);
  late.zone = NewText("EST");
  QoUtDateSetLatestValid(&late, err);
  EXPECT_EQ(err, 0u);
  // The limit is stored as an instant: 19:00 EST on 1 January is midnight UTC on 2 January.
  EXPECT_EQ(QoUtDateGetLatestValid(nullptr, err), EpSec(2100, 1, 2));
  QoUtDateFreeZone(&late);
  late = Utc(2200, 1, 1);
  late.zone = NewText("J");
  QoUtDateSetLatestValid(&late, err);  // an error stores nothing
  EXPECT_EQ(err, 23u);
  EXPECT_EQ(QoUtDateGetLatestValid(nullptr, err), EpSec(2100, 1, 2));
  QoUtDateFreeZone(&late);
  QoTUtDate early = Utc(1900, 1, 1);
  QoUtDateSetEarliestValid(&early, err);
  EXPECT_EQ(QoUtDateGetEarliestValid(nullptr, err), EpSec(1900, 1, 1));
}

TEST_F(TimeScaleTest, UnixTimeIsUtcInEveryZone) {
  QoErr err;
  // 2021-11-07 05:30:00.250 UTC: 01:30 of the repeated fall-back hour in New York.
  const double t = 1636263000.25;
  const double expected = EpSec(2021, 11, 7, 5, 30, 0.25);
  EXPECT_EQ(QoUtDateUnixToEpSec(0.0, err), QoUtDateJDToEpSec(2440587.5, err));
  EXPECT_EQ(QoUtDateUnixToEpSec(915148800.0, err), EpSec(1999, 1, 1));
  // Times before 1970 must keep their fraction: one day back is 31 December 00:00, and half a
  // second less is 23:59:59.5 on the 30th.
  EXPECT_EQ(QoUtDateUnixToEpSec(-86400.5, err), EpSec(1969, 12, 30, 23, 59, 59.5));
  // The zones cover half-hour offsets and daylight saving on both hemispheres, so a conversion
  // that went through local time would show up.
  for (const char* tz :
       {"UTC", "Asia/Kolkata", "America/New_York", "Australia/Adelaide", "America/St_Johns"}) {
    ScopedTZ z(tz);
    EXPECT_DOUBLE_EQ(QoUtDateUnixToEpSec(t, err), expected) << tz;
    EXPECT_EQ(err, 0u);
    // An hour later New York's clock reads 01:30 again, now in standard time. The two instants
    // must still differ by 3600 s.
    EXPECT_DOUBLE_EQ(QoUtDateUnixToEpSec(t + 3600.0, err), expected + 3600.0) << tz;
  }
  QoUtDateUnixToEpSec(NAN, err);
  EXPECT_EQ(err, 27u);
}

TEST_F(TimeScaleTest, NowFollowsTheSystemClock) {
  QoErr err;
  time_t before = time(nullptr);
  double sys = QoUtDateGetSysTime(err);
  EXPECT_EQ(err, 0u);
  // The time in before was taken first and is cut to whole seconds, so it is a lower bound; the 5
  // s above it allow for a slow machine.
  EXPECT_GE(sys, static_cast<double>(before));
  EXPECT_LT(sys, static_cast<double>(before) + 5.0);
  EXPECT_NEAR(sys * 1000.0, std::round(sys * 1000.0), 1e-3);  // whole milliseconds
  double now = QoUtDateNow(err);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(now, QoUtDateUnixToEpSec(static_cast<double>(time(nullptr)), err), 5.0);
}

}  // namespace

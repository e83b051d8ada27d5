#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "TimeTestSupport.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnits.h"
#include "units/QoUtUnitsCatalog.h"

namespace {

// Gives a test freshly registered units and UTC as the local zone, so local formats read like UTC
// ones until a test sets another zone.
class DateText : public TimeTest {
 protected:
  void SetUp() override {
    TimeTest::SetUp();
    // Both resets come before QoPyxInitUnits, so that parameters and units left by an earlier test
    // are gone when the units are registered again.
    QoUtUnitsResetForTest();
    QoUtDateTextResetForTest();
    // Starting from 99 proves that the call itself reported success by storing 0.
    QoErr err = 99;
    QoPyxInitUnits(err);
    ASSERT_EQ(err, 0u);
    QoUtDateSetLocalZone("Z", 0, err);
  }
  void TearDown() override {
    QoUtUnitsResetForTest();
    QoUtDateTextResetForTest();
    TimeTest::TearDown();
  }
  // Converts and answers the text, checking that it succeeded.
  static std::string Conv(const std::string& in, int32_t from, int32_t to) {
    QoErr err = 99;
    char out[QO_UT_TEXT_SIZE];
    QoUtDateConvert(in.c_str(), from, out, to, err);
    EXPECT_EQ(err, 0u) << "'" << in << "' " << from << "->" << to;
    return out;
  }
  // Expects a refusal and returns its code. The buffer starts as "stale", so the check shows that
  // a failed conversion blanks the output; the error starts at 0, so a conversion that reports
  // nothing shows up as 0 in the caller's comparison.
  static QoErr Fails(const std::string& in, int32_t from, int32_t to) {
    QoErr err = 0;
    char out[QO_UT_TEXT_SIZE];
    std::strcpy(out, "stale");
    QoUtDateConvert(in.c_str(), from, out, to, err);
    EXPECT_STREQ(out, "") << "'" << in << "' wrote a date beside error " << err;
    return err;
  }
  // Goes through the written form of epoch seconds, so the value has the precision of that text
  // and not that of the reader's double.
  static double EpSec(const std::string& in, int32_t from) {
    return std::atof(Conv(in, from, QO_DATE_EPSEC).c_str());
  }
  static std::string Write(double ep, int32_t to) { return Conv(QoUtRealToString(ep), 300, to); }
};

// One time of the reference table, with month and day counted from 1 and the epoch seconds it must
// convert to.
struct Row {
  int y, mo, d, h, mi;
  double s, epsec;
  bool leap;  // a leap-day label: 23:59:59 or 23:59:60 of a day that ends with a leap second
};

// Reference epoch seconds from ERFA (tests/data/time/utc_tai_tt.txt, made by
// tools/make_time_reference.py), every row.
std::vector<Row> ReferenceRows() {
  // If the table cannot be opened the result is empty and no error is raised here; the tests that
  // use the rows therefore demand a minimum number of rows or checks.
  std::ifstream f(std::string(PYX_TEST_DATA_DIR) + "/time/utc_tai_tt.txt");
  std::vector<Row> rows;
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    Row r{};
    int flag;
    // These columns are read to get past them to the epoch seconds and the end of the row; they
    // are not kept.
    double dat, tt1, tt2;
    in >> r.y >> r.mo >> r.d >> r.h >> r.mi >> r.s >> flag >> dat >> r.epsec >> tt1 >> tt2;
    r.leap = flag != 0;
    rows.push_back(r);
  }
  return rows;
}

// The reference rows, leap-second labels left out (a test of their own reads them).
std::vector<Row> ErfaRows() {
  std::vector<Row> rows;
  for (const Row& r : ReferenceRows())
    if (!r.leap) rows.push_back(r);
  return rows;
}

std::string Gregorian(const Row& r) {
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buf[64];
  // The width 06.3 pads the seconds to two digits and three decimals, so 5.25 becomes "05.250" and
  // a leap second "60.000".
  std::snprintf(buf, sizeof buf, "%d %s %d %02d:%02d:%06.3f", r.d, months[r.mo - 1], r.y, r.h, r.mi,
                r.s);
  return buf;
}

}  // namespace

TEST_F(DateText, ReadsGregorianAsErfa) {
  std::vector<Row> rows = ErfaRows();
  ASSERT_GT(rows.size(), 300u);
  for (const Row& r : rows)
    EXPECT_NEAR(EpSec(Gregorian(r), QO_DATE_UTCG), r.epsec, 1e-3) << Gregorian(r);
}

TEST_F(DateText, RoundTripsThroughEveryFormat) {
  std::vector<Row> rows = ErfaRows();
  // centuries and the ends of the two-digit-year window
  for (Row r : {Row{1900, 3, 1, 12, 0, 0, 0, false}, Row{1950, 1, 1, 0, 0, 0, 0, false},
                Row{2000, 2, 29, 6, 30, 15.25, 0, false}, Row{2049, 12, 31, 23, 59, 59, 0, false},
                Row{2100, 2, 28, 23, 59, 58, 0, false}, Row{1969, 7, 20, 20, 17, 40, 0, false}}) {
    // The added rows have no reference value. Their seconds come from the reader under test, so
    // they check that formats agree with each other and not that they agree with ERFA.
    r.epsec = EpSec(Gregorian(r), QO_DATE_UTCG);
    rows.push_back(r);
  }
  QoErr err;
  double start = 12345.0;
  // The offset and elapsed formats measure from a parameter, which has to be set before the loop
  // writes or reads them.
  QoUtUnitsSetParameter(2, QO_DATE_JDATEOFF, &start, err);  // offset in days
  QoUtUnitsSetParameterText(2, QO_DATE_MISELAP, "1 Jan 1980 00:00:00.00", err);
  // tolerance: half the written step, plus the millisecond that epoch seconds keep
  struct {
    int32_t unit;
    // Epoch days are written with four decimals, so half a step is 0.00005 * 86400 = 4.32 seconds,
    // and 2 ms on top make 4.322. Hours give 0.18 + 0.002 = 0.182 in the same way.
    double tolerance;  // seconds
    bool twoDigitYears;
    bool labelRounding;  // rounds the calendar label, not the instant
  } units[] = {{300, 1e-6, false, false},  {301, 0.005, false, false}, {302, 0.182, false, false},
               {303, 4.322, false, false}, {304, 0.007, false, true},  {305, 0.007, false, true},
               {306, 0.002, true, true},   {307, 0.002, true, true},   {308, 0.002, true, false},
               {309, 0.002, false, true},  {310, 1e-3, false, false},  {312, 1.001, false, false},
               {313, 1e-3, false, false},  {314, 1e-3, false, false},  {315, 0.0065, false, false},
               {316, 0.007, false, true},  {317, 0.502, true, true},   {318, 1e-3, false, false},
               {319, 1e-3, false, false}};
  int checked = 0;
  for (const Row& r : rows) {
    // the label 23:59:59 repeats over a leap second: a label rounded up into the next day
    // skips the repeated second
    bool beforeLeap = r.h == 23 && r.mi == 59 && r.s >= 58 &&
                      ((r.mo == 6 && r.d == 30) || (r.mo == 12 && r.d == 31));
    for (auto& u : units) {
      // Outside 1950 to 2049 these formats refuse the date, so there is no text to read back.
      if (u.twoDigitYears && (r.y < 1950 || r.y > 2049)) continue;
      // The extra second applies on 30 June and 31 December of every year, whether or not a leap
      // second followed, and just to formats that round the label.
      double tolerance = u.tolerance + (beforeLeap && u.labelRounding ? 1.0 : 0.0);
      std::string t = Write(r.epsec, u.unit);
      ASSERT_FALSE(t.empty()) << u.unit << " " << Gregorian(r);
      double back = EpSec(t, u.unit);
      EXPECT_NEAR(back, r.epsec, tolerance) << u.unit << " '" << t << "' " << Gregorian(r);
      ++checked;
    }
  }
  // Guards against a short table or a skip condition that leaves out too much.
  EXPECT_GT(checked, 6000);
}

// A writer of many dates finds the unit's writer once and calls it for each: over every time
// of the reference table (the leap seconds and the seconds beside them among them), each moved
// onto the edges where the written seconds round, it writes the converter's bytes and fails
// as the converter does.
TEST_F(DateText, BaseWriterWritesTheConvertersBytes) {
  std::vector<double> times;
  int leapRows = 0;
  for (const Row& r : ReferenceRows()) {
    // Counts the leap labels, so the test can insist below that times around leap seconds really
    // took part.
    leapRows += r.leap;
    // the hundredths round at .005, the ten-thousandths at .00005, the minute at 59.995
    for (double dt : {0.0, 0.004, 0.005, 0.0049999, 0.00005, -0.005, 0.995, 0.99499, -0.001})
      times.push_back(r.epsec + dt);
  }
  ASSERT_GT(leapRows, 40);
  // The first instant after the leap second that ended 2016. Offsets from -1 up to 0 fall inside
  // 23:59:60, lower ones in 23:59:59.
  const double after = EpSec("1 Jan 2017 00:00:00.00", QO_DATE_UTCG);
  // The positive offsets sit where hundredths round up into the next minute (59.995) and the next
  // hour (3599.995).
  for (double dt : {-1.005, -1.0, -0.995, -0.9951, -0.005, -0.0049, 59.995, 3599.995})
    times.push_back(after + dt);
  // the far reaches of the calendar, and beyond it
  for (double v : {-7.0e10, 2.5e11, 1.0e300, -1.0e300}) times.push_back(v);
  const int32_t units[] = {QO_DATE_UTCG,  QO_DATE_UTCJ,     QO_DATE_UTCJ4, QO_DATE_LCLG,
                           QO_DATE_EPSEC, QO_DATE_YMDSLASH, QO_DATE_GMT};
  int64_t compared = 0, failed = 0;
  for (int32_t unit : units) {
    const QoTUtBaseToTextFn writer = QoUtUnitsBaseWriter(QO_DATE_EPSEC, unit);
    ASSERT_NE(writer, nullptr) << unit;
    for (double v : times) {
      char viaConverter[QO_UT_TEXT_SIZE] = {}, direct[QO_UT_TEXT_SIZE] = {};
      QoErr ce = 0, de = 0;
      QoUtUnitsConvertBase(v, QO_DATE_EPSEC, viaConverter, unit, ce);
      writer(&v, direct, de);
      EXPECT_EQ(de, ce) << unit << " " << v;
      // The texts are compared when the conversion succeeded; after a failure the two need to
      // agree on the error code alone.
      if (!ce) {
        EXPECT_STREQ(direct, viaConverter) << unit << " " << v;
      }
      ++compared;
      failed += ce != 0;
    }
  }
  EXPECT_EQ(compared, static_cast<int64_t>(std::size(units) * times.size()));
  EXPECT_GT(failed, 0);  // the times beyond the calendar were among them
  // Together with the check above this brackets the failures: the impossible times were refused,
  // yet at least nine in ten comparisons were of real texts.
  EXPECT_LT(failed, compared / 10);
  // a leap second and the rounding beside it, written as themselves
  char out[QO_UT_TEXT_SIZE] = {};
  QoErr e = 0;
  const QoTUtBaseToTextFn utcg = QoUtUnitsBaseWriter(QO_DATE_EPSEC, QO_DATE_UTCG);
  // At -0.004 the second is 60.996, which rounds to 61.00 and so becomes midnight of the next day,
  // while -0.99 gives 60.01 and stays within the leap second.
  for (const auto& [dt, want] : {std::pair<double, const char*>{-0.5, "31 Dec 2016 23:59:60.50"},
                                 {-0.99, "31 Dec 2016 23:59:60.01"},
                                 {-0.004, "1 Jan 2017 00:00:00.00"},
                                 {-1.01, "31 Dec 2016 23:59:59.99"}}) {
    const double v = after + dt;
    utcg(&v, out, e);
    EXPECT_EQ(e, 0u);
    EXPECT_STREQ(out, want) << dt;
  }
  // a unit that is no date, or a pair of dimensions, has no writer
  EXPECT_EQ(QoUtUnitsBaseWriter(QO_DATE_EPSEC, 9999), nullptr);
  EXPECT_EQ(QoUtUnitsBaseWriter(9999, QO_DATE_UTCG), nullptr);
}

// The writers that keep the day of the date before write what the general way writes, date
// after date in the orders a report takes them: runs at steps across a leap second, the ends
// of months and years (a leap year's February among them), the hundredths and ten-thousandths
// that round up into the next second, minute and day, runs that go back in time or jump
// between days, and every date unit of the program. Most of the dates are written the quick
// way (they are no use unless they are).
TEST_F(DateText, QuickWritersWriteTheGeneralWaysText) {
  const std::pair<const char*, double> starts[] = {
      {"31 Dec 2016 23:58:30.00", 0.25},     // the leap second at the end of 2016
      {"30 Jun 2015 23:59:50.00", 0.01},     // and of June 2015, in hundredths
      {"30 Jun 2015 23:59:58.00", 0.00005},  // and in ten-thousandths
      {"28 Feb 2024 23:59:00.00", 0.995},    // a leap year's February
      {"28 Feb 2023 23:59:00.00", 1.005},    // and a common year's
      {"31 Dec 2025 23:58:00.00", 0.333},    // the end of a year without a leap second
      {"30 Apr 2026 23:59:59.00", 0.0049999},
      {"1 Jul 2007 12:00:00.00", 1.728},  // a report's step: dates on one day
      {"31 Jan 1950 23:59:30.00", 0.5},   // the first year of two digits
      {"31 Dec 2049 23:59:30.00", 0.5},   // and its last
      {"31 Dec 1999 23:59:59.00", 0.0001},
      {"9 Sep 2001 01:46:39.99", 0.001},
  };
  std::vector<double> times;
  for (const auto& [text, step] : starts) {
    const double t0 = EpSec(text, QO_DATE_UTCG);
    for (int i = 0; i < 400; ++i) times.push_back(t0 + i * step);
    // back in time over the same edge, and a jump to another day and back
    for (int i = 0; i < 100; ++i) times.push_back(t0 + (400 - 4 * i) * step);
    for (double dt : {86400.0 * 40, 0.0, -86400.0 * 400, 0.005, 60.0 - 0.005, 3600.0 - 0.0049})
      times.push_back(t0 + dt);
  }
  // days and hours at random across the centuries a report writes
  uint64_t x = 12345;
  for (int i = 0; i < 3000; ++i) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    times.push_back(-7.0e8 + static_cast<double>(x >> 11) * (4.8e9 / 9007199254740992.0));
  }
  for (double v : {-7.0e10, 2.5e11, 1.0e300, std::nan("")}) times.push_back(v);
  QoErr pe = 0;
  QoUtUnitsSetParameterText(2, QO_DATE_MISELAP, "1 Jan 1980 00:00:00.00", pe);
  std::vector<int32_t> units;
  for (int32_t u = 300; u <= 319; ++u)
    if (QoUtUnitsBaseWriter(QO_DATE_EPSEC, u)) units.push_back(u);
  ASSERT_GE(units.size(), 18u);
  int64_t compared = 0;
  for (int32_t unit : units) {
    const QoTUtBaseToTextFn writer = QoUtUnitsBaseWriter(QO_DATE_EPSEC, unit);
    std::vector<std::string> general, quick;
    std::vector<QoErr> generalErr, quickErr;
    for (bool on : {false, true}) {
      QoUtDateQuickWritersForTest(on);
      for (double v : times) {
        char out[QO_UT_TEXT_SIZE] = {};
        QoErr e = 0;
        writer(&v, out, e);
        (on ? quick : general).emplace_back(out);
        (on ? quickErr : generalErr).push_back(e);
      }
    }
    QoUtDateQuickWritersForTest(true);
    for (size_t i = 0; i < times.size(); ++i) {
      EXPECT_EQ(quick[i], general[i]) << unit << " at " << times[i];
      EXPECT_EQ(quickErr[i], generalErr[i]) << unit << " at " << times[i];
      ++compared;
    }
  }
  EXPECT_EQ(compared, static_cast<int64_t>(units.size() * times.size()));
  // the Gregorian and Julian UTC writers take most of them the quick way
  const int64_t before = QoUtDateQuickWrittenForTest();
  for (int32_t unit : {QO_DATE_UTCG, QO_DATE_UTCJ4, QO_DATE_UTCJ})
    for (double v : times) {
      char out[QO_UT_TEXT_SIZE];
      QoErr e = 0;
      QoUtUnitsBaseWriter(QO_DATE_EPSEC, unit)(&v, out, e);
    }
  EXPECT_GT(QoUtDateQuickWrittenForTest() - before, static_cast<int64_t>(times.size() * 2));
  // and the leap second itself is the general way's, as it was
  const double after = EpSec("1 Jan 2017 00:00:00.00", QO_DATE_UTCG);
  EXPECT_EQ(Write(after - 0.5, QO_DATE_UTCG), "31 Dec 2016 23:59:60.50");
  EXPECT_EQ(Write(after - 1.5, QO_DATE_UTCJ4), "366/2016 23:59:59.5000");
  EXPECT_EQ(Write(after - 30.5, QO_DATE_UTCG), "31 Dec 2016 23:59:30.50");
}

// Every leap-day label of the reference table, 23:59:59 and the leap second 23:59:60 among
// them, reads as ERFA counts it and is written back as itself.
TEST_F(DateText, LeapSecondsReadAndWriteAsErfa) {
  int leapRows = 0;
  for (const Row& r : ReferenceRows()) {
    if (!r.leap) continue;
    ++leapRows;
    EXPECT_NEAR(EpSec(Gregorian(r), QO_DATE_UTCG), r.epsec, 1e-3) << Gregorian(r);
    char want[64];
    // Two decimals match what the format writes. The time is searched for inside the text, so the
    // date in front of it does not matter.
    std::snprintf(want, sizeof want, "%02d:%02d:%05.2f", r.h, r.mi, r.s);
    EXPECT_NE(Write(r.epsec, QO_DATE_UTCG).find(want), std::string::npos)
        << Gregorian(r) << " written " << Write(r.epsec, QO_DATE_UTCG);
  }
  EXPECT_GT(leapRows, 40);
  double after = EpSec("1 Jan 1999 00:00:00.00", QO_DATE_UTCG);
  // 1998 ended with a leap second, so 23:59:58, 23:59:59 and 23:59:60 all pass before midnight, 3
  // seconds. June 1973 had none, which leaves the 2 seconds checked below.
  EXPECT_NEAR(after - EpSec("31 Dec 1998 23:59:58.00", QO_DATE_UTCG), 3.0, 1e-6);
  EXPECT_NEAR(after - EpSec("31 Dec 1998 23:59:60.00", QO_DATE_UTCG), 1.0, 1e-6);
  EXPECT_NEAR(EpSec("1 Jul 1973 00:00:00.00", 305) - EpSec("30 Jun 1973 23:59:58.00", 305), 2.0,
              1e-6);
  EXPECT_EQ(Write(after, QO_DATE_UTCG), "1 Jan 1999 00:00:00.00");
  EXPECT_EQ(Write(after - 2.0, QO_DATE_UTCJ4), "365/1998 23:59:59.0000");
  EXPECT_EQ(Write(after - 1.0, QO_DATE_UTCJ4), "365/1998 23:59:60.0000");
  // 60.999 rounds to 61.00 in hundredths, one more than the leap second can show, so the text
  // moves on to midnight.
  EXPECT_EQ(Write(after - 0.001, QO_DATE_UTCG), "1 Jan 1999 00:00:00.00");
  EXPECT_EQ(Write(after - 3.0, QO_DATE_YMDSLASH), "1998/12/31 23:59:58.000");
  EXPECT_EQ(Conv("365/1998 23:59:60.5", QO_DATE_UTCJ4, QO_DATE_UTCG), "31 Dec 1998 23:59:60.50");
  // a second 60 where no leap second was inserted is no time
  EXPECT_EQ(Fails("30 Jun 1973 23:59:60.00", 305, 300), 50u);
  // Even on a day with a leap second, 60 is accepted in the last minute alone, and 61 is too much
  // there as well.
  EXPECT_EQ(Fails("31 Dec 1998 23:58:60.00", 305, 300), 50u);
  EXPECT_EQ(Fails("31 Dec 1998 23:59:61.00", 305, 300), 50u);
}

TEST_F(DateText, WrittenForms) {
  double ep1992 = EpSec("1 Jan 1992 00:00:00.00", QO_DATE_UTCG);
  // Offsets are seconds from the start of 1992. Unit 312 packs hhmmss behind the point and cuts
  // the fraction, so 3723.9 gives .010203; unit 316 rounds to hundredths and pads a zero, so
  // 56.125 gives 56.130; unit 308 writes the fraction of the day, 43200 / 86400 = 0.5.
  struct {
    int32_t unit;
    double offset;
    const char* text;
  } cases[] = {
      {305, 0, "1 Jan 1992 00:00:00.00"},
      {305, 86400 * 20 + 3723.456, "21 Jan 1992 01:02:03.46"},
      {307, 0, "001/92 00:00:00.0000"},
      {309, 0, "001/1992 00:00:00.0000"},
      {308, 0, "92001.0000000000"},
      {308, 43200, "92001.5000000000"},
      {312, 3723.9, "1992001.010203"},
      {315, 43200, "19920101.5000000"},
      {316, 5.5, "1992/01/01 00:00:05.500"},
      {316, 45296.125, "1992/01/01 12:34:56.130"},
      {317, 0, "001/00000 1992"},
      {310, 0, "2448622.500000000000"},
      {318, 0, "48622.000000000000"},
  };
  for (auto& c : cases) EXPECT_EQ(Write(ep1992 + c.offset, c.unit), c.text) << c.unit;
  // J2000 is JD 2451545.0 (12:00 UTC here)
  EXPECT_EQ(Conv("1 Jan 2000 12:00:00.00", 305, 310), "2451545.000000000000");
  // the modified Julian date of the initial epoch, and back to 0
  EXPECT_EQ(Write(0, QO_DATE_MODJDATE), "41317.000000000000");
  // Modified Julian date 41317 is 1 January 1972, the zero point of the epoch seconds.
  EXPECT_EQ(EpSec("41317.000000000000", QO_DATE_MODJDATE), 0.0);
  EXPECT_EQ(Write(0, QO_DATE_EPSEC), "0.000000");
  EXPECT_EQ(Write(90, QO_DATE_EPMIN), "1.5000");
  EXPECT_EQ(Write(-7200, QO_DATE_EPHR), "-2.0000");
  // Four decimals of a day are steps of 8.64 seconds, so the 4 extra seconds, 0.000046 day, round
  // away.
  EXPECT_EQ(Write(86400 * 3 + 4, QO_DATE_EPDAY), "3.0000");
  // the Gregorian seconds round into the next day
  EXPECT_EQ(Conv("31 Dec 1991 23:59:59.996", 305, 305), "1 Jan 1992 00:00:00.00");
  EXPECT_EQ(Conv("1 Jan 1950 12:00:00", 305, 317), "001/43200 1950");
  EXPECT_EQ(Conv("001/43200 1950", 317, 305), "1 Jan 1950 12:00:00.00");
  // This format has whole seconds of the day: 86399.7 rounds to 86400, which is no valid second
  // and becomes second 0 of the next day, here of the next year.
  EXPECT_EQ(Conv("31 Dec 1999 23:59:59.7", 305, 317), "001/00000 2000");
}

TEST_F(DateText, GregorianReader) {
  // The month may be written in full and in either case, and a date without a time means midnight.
  double a = EpSec("1 JANUARY 1992", 305);
  EXPECT_EQ(EpSec("1 jan 1992 00:00:00", 305), a);
  EXPECT_EQ(EpSec("1-Jan-1992", 305), a);
  // impossible calendar fields are refused, not rolled into the next day or month
  const struct {
    const char* text;
    // The code tells which field was wrong: 47 day, 48 hour, 49 minute, 50 second. Further down 24
    // is an unknown month, 25 a year out of range and 26 a text with too few fields.
    QoErr err;
  } impossible[] = {{"1 January 1992 25:00:00", 48},
                    {"1 Jan 1992 24:00:00", 48},
                    {"32 Jan 2024", 47},
                    {"30 Feb 2024", 47},
                    {"29 Feb 2023", 47},
                    {"0 Jan 2024", 47},
                    {"31 Apr 2024 00:00:00", 47},
                    {"1 Jan 2024 00:60:00", 49},
                    {"1 Jan 2024 00:00:60", 50},
                    {"1 Jan 2024 -1:00:00", 48},
                    {"1 Jan 2024 00:00:-0.5", 50}};
  for (auto& c : impossible) EXPECT_EQ(Fails(c.text, 305, 300), c.err) << c.text;
  EXPECT_EQ(Conv("29 Feb 2024 23:59:59.99", 305, 305), "29 Feb 2024 23:59:59.99");
  // A fraction of the day is taken as time: 31.5 is noon of the 31st.
  EXPECT_EQ(Conv("31.5 Dec 2023", 305, 305), "31 Dec 2023 12:00:00.00");
  // Extra letters after the month's abbreviation and words after the time are ignored.
  EXPECT_EQ(EpSec("1 Sept 1992 00:00:00 trailing words", 305), EpSec("1 Sep 1992", 305));
  EXPECT_EQ(Fails("1 Jan 1899 00:00:00", 305, 300), 25u);
  EXPECT_EQ(Fails("1 Foo 1992", 305, 300), 24u);
  EXPECT_EQ(Fails("1 Jan", 305, 300), 26u);
  EXPECT_EQ(Fails("x Jan 1992", 305, 300), 47u);
  EXPECT_EQ(Fails("1 Jan 1992 1h:00:00", 305, 300), 48u);
  EXPECT_EQ(Fails("1 Jan 1992 00:1m:00", 305, 300), 49u);
  EXPECT_EQ(Fails("1 Jan 1992 00:00:1s", 305, 300), 50u);
  // the local form takes the local zone
  QoErr err;
  QoUtDateSetLocalZone("EST", 0, err);
  // Midnight in EST is 05:00 UTC, so the same label read as local time lies 5 hours later than
  // when read as UTC.
  EXPECT_NEAR(EpSec("1 Jan 1992 00:00:00", 304) - a, 5 * 3600.0, 1e-6);
  EXPECT_EQ(Write(a, 304), "31 Dec 1991 19:00:00.00");
  EXPECT_EQ(Write(a, 306), "365/91 19:00:00.0000");
}

TEST_F(DateText, JulianReaders) {
  // Two-digit years span 1950 to 2049: 50 is the first year of that window and 49 the last.
  EXPECT_EQ(Conv("001/50 00:00:00", 307, 305), "1 Jan 1950 00:00:00.00");
  EXPECT_EQ(Conv("001/49 00:00:00", 307, 305), "1 Jan 2049 00:00:00.00");
  EXPECT_EQ(Conv("060/00 12:00:00", 307, 305), "29 Feb 2000 12:00:00.00");
  EXPECT_EQ(Conv("366/2096", 309, 305), "31 Dec 2096 00:00:00.00");
  EXPECT_EQ(Fails("366/2100", 309, 300), 47u);  // 2100 is a common year
  EXPECT_EQ(Fails("000/2024", 309, 300), 47u);
  EXPECT_EQ(Fails("367/24 00:00:00", 307, 300), 47u);
  EXPECT_EQ(Fails("001/24 24:00:00", 307, 300), 48u);
  EXPECT_EQ(Fails("001/100 00:00:00", 307, 300), 25u);
  EXPECT_EQ(Fails("001/-1 00:00:00", 307, 300), 25u);
  EXPECT_EQ(Fails("001", 307, 300), 26u);
  // The writers refuse 1949 because its two digits would read back as 2049. Unit 317 writes four
  // digits but keeps to the same lower limit.
  EXPECT_EQ(Fails("1 Jan 1949 00:00:00", 305, 307), 25u);
  EXPECT_EQ(Fails("1 Jan 1949 00:00:00", 305, 317), 25u);
  EXPECT_EQ(Fails("1 Jan 1949 00:00:00", 305, 308), 25u);
}

TEST_F(DateText, FailedReadsLeaveNoStaleDate) {
  // a good read first, so that a reader keeping its value would have one to show
  Conv("001/43200 1992", 317, 305);
  EXPECT_EQ(Fails("001/43200", 317, 305), 26u);
  EXPECT_EQ(Fails("001/43200 1940", 317, 305), 25u);
  QoErr err = 0;
  // The reader returns a pointer that can be followed even after an error. It must then show 0 and
  // not the value of the previous good read.
  double* v = QoUtDateFromTextGMT("garbage", err);
  EXPECT_NE(err, 0u);
  EXPECT_EQ(*v, 0.0);
  Conv("1992/01/01 00:00:05.500", 316, 305);
  v = QoUtDateFromTextYMDSlash("1992/01", err);
  EXPECT_EQ(err, 26u);
  EXPECT_EQ(*v, 0.0);
  EXPECT_EQ(Fails("1992/01", 316, 305), 26u);
}

TEST_F(DateText, SlashedDateFieldsMustBeInRange) {
  EXPECT_EQ(Conv("1992/01/01 00:00:05.500", 316, 305), "1 Jan 1992 00:00:05.50");
  EXPECT_EQ(Conv("2024/02/29 23:59:59.99", 316, 316), "2024/02/29 23:59:59.990");
  // Unlike the Gregorian reader, this one needs the time of day, so a bare "2024/01/01" is refused
  // with 26, and it knows no keywords: "NOW" fails with the same code.
  struct {
    const char* text;
    QoErr err;
  } bad[] = {{"2024/13/01 00:00:00", 24},
             {"2024/00/01 00:00:00", 24},
             {"2023/02/29 00:00:00", 47},
             {"2024/04/31 00:00:00", 47},
             {"2024/01/00 00:00:00", 47},
             {"2024/01/01 24:00:00", 48},
             {"2024/01/01 00:60:00", 49},
             {"2024/01/01 00:00:60", 50},
             {"0/01/01 00:00:00", 25},
             {"2024/01/01", 26},
             {"NOW", 26}};
  for (auto& c : bad) EXPECT_EQ(Fails(c.text, 316, 300), c.err) << c.text;
}

TEST_F(DateText, Keywords) {
  ScopedTZ utc("UTC");
  QoErr err;
  double now = QoUtDateNow(err);
  // The clock moves on between the two calls, so the comparison leaves 1.5 seconds.
  for (const char* k : {"NOW", "now", " Now "}) EXPECT_NEAR(EpSec(k, 305), now, 1.5) << k;
  EXPECT_NEAR(EpSec("NOW", 310), now, 1.5);
  double today = EpSec("TODAY", 305);
  // Today's midnight lies at most one day back; the second added on both sides covers the clock
  // moving on and rounding.
  EXPECT_LE(today, now + 1);
  EXPECT_GT(today, now - 86401);
  EXPECT_NEAR(EpSec("TOMORROW", 307) - today, 86400.0, 1.0);
  EXPECT_EQ(EpSec("EPOCH", 305), 0.0);
  EXPECT_EQ(EpSec("epoch", 300), 0.0);
  EXPECT_NEAR(std::atof(Conv("NOW", 305, 300).c_str()), now, 1.5);
  // keywords are whole words
  EXPECT_EQ(Fails("NOWHERE", 305, 300), 26u);
  // Not being a lone keyword, the text goes to the field reader, where "NOW" stands in the day's
  // place and gives 47. A single unknown word has too few fields and gives 26.
  EXPECT_EQ(Fails("NOW 1 Jan 1992", 305, 300), 47u);
  EXPECT_EQ(Fails("TODAYS", 307, 300), 26u);
  EXPECT_EQ(Fails("EPOCHS", 305, 300), 26u);
  QoTUtDate r{};
  // Returns 1 for a keyword and 0 for other text, without needing an error to say so. TODAY then
  // fills the record with midnight.
  EXPECT_EQ(QoUtDateParseKeyword("NOW!", &r, err), 0);
  EXPECT_EQ(QoUtDateParseKeyword("TODAY", &r, err), 1);
  EXPECT_EQ(r.hour, 0.0);
  QoUtDateFreeZone(&r);
  EXPECT_EQ(QoUtDateParseKeyword(nullptr, &r, err), 0);
  EXPECT_EQ(err, 3u);
}

// The readers of numbers take a whole number or refuse the text: no word reads as 0.
TEST_F(DateText, TextsThatAreNoNumbersAreRefused) {
  // Plain numbers fail with 19, the compact year and day form with 28, and texts made of several
  // fields with 26 or the code of the bad field. "0x10" is among them because the C library's
  // number parser would take it as 16.
  const struct {
    const char* text;
    int32_t unit;
    QoErr err;
  } cases[] = {
      {"junk", 300, 19},
      {"", 300, 19},
      {"abc", 300, 19},
      {"12abc", 300, 19},
      {"1 2", 300, 19},
      {"0x10", 300, 19},
      {"not a number", 310, 19},
      {"2451545.0x", 310, 19},
      {"def", 318, 19},
      {"JD", 319, 19},
      {"junk", 313, 19},
      {"junk", 308, 28},
      {"92001.5junk", 308, 28},
      {"99400.0", 308, 28},
      {"92000.5", 308, 28},
      {"abcdefg", 312, 26},
      {"1992001.xx0203", 312, 26},
      {"2024xx01", 315, 26},
      {"20241301", 315, 24},
      {"20240230", 315, 47},
      {"a/43200 1992", 317, 26},
      {"001/86400 1992", 317, 50},
      {"400/00000 1992", 317, 47},
      {"2024/01/01 1x:00:00", 316, 26},
  };
  for (auto& c : cases) EXPECT_EQ(Fails(c.text, c.unit, 305), c.err) << c.text << " " << c.unit;
  // numbers with blanks around them are numbers
  EXPECT_EQ(EpSec("  86400.5 ", 300), 86400.5);
  EXPECT_EQ(EpSec("1e3", 300), 1000.0);
  QoErr err = 0;
  QoUtDurationFromTextSec("ten", err);
  EXPECT_EQ(err, 19u);
  EXPECT_EQ(*QoUtDurationFromTextSec(" 12.5", err), 12.5);
  EXPECT_EQ(err, 0u);
  // elapsed texts: D/hh:mm:ss.sss or refused
  QoUtUnitsSetParameterText(2, QO_DATE_MISELAP, "1 Jan 1992", err);
  // The start of the elapsed time has just been set to a valid date, so error 26 can come from the
  // elapsed text alone.
  EXPECT_EQ(Fails("x/01:00:00", 314, 300), 26u);
  EXPECT_EQ(Fails("0/ab:00:00", 314, 300), 26u);
  EXPECT_EQ(Fails("0/01:00:zz", 314, 300), 26u);
  EXPECT_EQ(Fails("0/01:00:00:00", 314, 300), 26u);
}

TEST_F(DateText, EpochMultiplesAreChecked) {
  EXPECT_EQ(EpSec("1.5", 301), 90.0);
  EXPECT_EQ(EpSec("-2", 302), -7200.0);
  EXPECT_EQ(EpSec("1", 303), 86400.0);
  // 2e8 minutes are 1.2e10 seconds, which is refused for a multiple, while plain epoch seconds
  // still take 1e300 below.
  EXPECT_EQ(Fails("2e8", 301, 300), 20u);
  EXPECT_EQ(Fails("12x", 302, 300), 19u);
  EXPECT_EQ(EpSec("1e300", 300), 1e300);
  std::string t = Write(1e300, 300);  // far past any calendar, still a bounded text
  // Written out in plain digits, 1e300 would need 301 of them, so the writer has to choose a form
  // that fits the buffer.
  EXPECT_LT(t.size(), static_cast<size_t>(QO_UT_TEXT_SIZE));
}

TEST_F(DateText, TwoLineElementEpochs) {
  // epochs of element sets printed in public descriptions of the two-line format
  struct {
    const char* epoch;
    const char* utcg;
  } cases[] = {
      {"08264.51782528", "20 Sep 2008 12:25:40.104"},  // ISS (ZARYA)
      {"80275.98708465", "1 Oct 1980 23:41:24.114"},   // the worked example of the SGP4 report
      {"00179.78495062", "27 Jun 2000 18:50:19.734"},  // VANGUARD 1
  };
  for (auto& c : cases) {
    double ep = EpSec(c.epoch, QO_DATE_YYDDD);
    // The digits are a two-digit year, a day of the year and a fraction: 08264.51782528 is day 264
    // of 2008, 20 September, plus 0.51782528 * 86400 = 44740.104 seconds, 12:25:40.104.
    EXPECT_NEAR(ep, EpSec(c.utcg, QO_DATE_UTCG), 1.5e-3) << c.epoch;
    // epoch seconds hold the millisecond: the written epoch agrees to that
    EXPECT_NEAR(std::atof(Write(ep, QO_DATE_YYDDD).c_str()), std::atof(c.epoch), 1.5e-3 / 86400)
        << c.epoch;
  }
  // the day fraction as it stands (0.864 ms steps), not rounded to the millisecond
  const struct {
    const char* epoch;
    const char* midnight;
    double sod;  // the fraction's digits times 86400, exactly
  } exact[] = {
      {"16325.30208333", "20 Nov 2016 00:00:00.000", 26099.999712},
      {"08264.51782528", "20 Sep 2008 00:00:00.000", 44740.104192},
      {"80275.98708465", "1 Oct 1980 00:00:00.000", 85284.11376},
      {"00179.78495062", "27 Jun 2000 00:00:00.000", 67819.733568},
      {"1.6325302083e4", "20 Nov 2016 00:00:00.000",
       26099.9712},  // an exponent: the value's fraction
  };
  for (auto& c : exact) {
    QoErr e = 99;
    const double ep = QoUtDateYYDDDToEpSec(c.epoch, e);
    ASSERT_EQ(e, 0u) << c.epoch;
    // Calls the reader without the detour through text, since the difference matters here:
    // 0.30208333 * 86400 is 26099.999712, and a value rounded to the millisecond would be
    // 26100.000, outside this tolerance.
    EXPECT_NEAR(ep - EpSec(c.midnight, QO_DATE_UTCG), c.sod, 1e-6) << c.epoch;
  }
  QoTUtDate r{};
  QoErr err = 99;
  // As a number the epoch has lost its leading zero: 8264.5 splits into year 8 and day 264.5. The
  // record counts from 0, so 20 September is month 8, day 19, and the writer puts the zero back.
  QoUtDateYYDDDValueToCal(8264.5, &r, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(r.year, 2008);
  EXPECT_EQ(r.month, 8);
  EXPECT_EQ(r.day, 19.0);
  EXPECT_NEAR(r.hour * 3600 + r.minute * 60 + r.second, 43200.0, 1e-6);
  EXPECT_STREQ(r.zone, "Z");
  char out[QO_UT_TEXT_SIZE];
  QoUtDateCalToYYDDD(&r, out, err);
  EXPECT_STREQ(out, "08264.50000000");
  // Day 366 is accepted here even for a common year and carried over, where the Julian text
  // readers refuse it with 47.
  QoUtDateYYDDDValueToCal(99366.25, &r, err);  // the last day of a leap year
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(r.year, 1999 + 1);  // 1999 has 365 days: day 366 is 1 Jan 2000
  QoUtDateYYDDDValueToCal(-5, &r, err);
  EXPECT_EQ(err, 28u);
  QoUtDateYYDDDValueToCal(92000.5, &r, err);
  EXPECT_EQ(err, 28u);
  QoUtDateFreeZone(&r);
}

TEST_F(DateText, MissionElapsed) {
  QoErr err;
  QoUtUnitsSetParameterText(2, QO_DATE_MISELAP, "1 Jan 1992 00:00:00.00 UTCG   ", err);
  double start = EpSec("1 Jan 1992", 305);
  EXPECT_EQ(Write(start + 3600, 314), "0/01:00:00.000");
  EXPECT_EQ(EpSec("0/01:00:00.000", 314), start + 3600);
  // 93784.5 seconds are 86400 + 2 * 3600 + 3 * 60 + 4.5. Before the start the sign stands in front
  // of the day count, so that it survives when the count is 0.
  EXPECT_EQ(Write(start + 93784.5, 314), "1/02:03:04.500");
  EXPECT_EQ(Write(start - 5, 314), "-0/00:00:05.000");
  EXPECT_EQ(EpSec("-0/00:00:05.000", 314), start - 5);
  EXPECT_EQ(Write(start + 59.9996, 314), "0/00:01:00.000");
  // The keyword means second 0 of the epoch scale, not the start that elapsed time is counted
  // from.
  EXPECT_EQ(EpSec("EPOCH", 314), 0.0);
  // the trailing blanks went, the abbreviation stays
  EXPECT_STREQ(QoUtUnitsSetParameter(2, 314, nullptr, err)->paramText,
               "1 Jan 1992 00:00:00.00 UTCG");
  // a start in another date unit, and a plain Gregorian one
  QoUtUnitsSetParameterText(2, QO_DATE_MISELAP, "2448622.5 JDate", err);
  EXPECT_EQ(Write(start + 60, 314), "0/00:01:00.000");
  QoUtUnitsSetParameterText(2, QO_DATE_MISELAP, "2 Jan 1992", err);
  // With the start one day later the same instant is 86400 - 60 = 86340 seconds before it,
  // 23:59:00.
  EXPECT_EQ(Write(start + 60, 314), "-0/23:59:00.000");
  // a start given in elapsed time cannot be resolved: no text, and the last good start back
  QoUtUnitsSetParameterText(2, QO_DATE_MISELAP, "0/00:00:00 MisElap", err);
  EXPECT_NE(Fails(QoUtRealToString(start), 300, 314), 0u);
  // The rejected text is replaced by the last start that could be resolved, so later conversions
  // work again without setting the parameter anew.
  EXPECT_STREQ(QoUtUnitsSetParameter(2, 314, nullptr, err)->paramText, "2 Jan 1992");
  QoUtUnitsSetParameterText(2, QO_DATE_MISELAP, "1 Jan 1992", err);
  EXPECT_EQ(Fails("01:00:00", 314, 300), 26u);
  QoUtUnitsSetParameterText(2, QO_DATE_MISELAP, "1 Jan 1992 Nonsense", err);
  EXPECT_NE(Fails("0/01:00:00.000", 314, 300), 0u);
  // Returns an allocated text, which the caller releases with QoMMemFree.
  char* t = QoUtDateFormatElapsed(-93784.5, err);
  EXPECT_STREQ(t, "-1/02:03:04.500");
  QoMMemFree(t, err);
}

TEST_F(DateText, Durations) {
  auto conv = [](const char* in, int32_t from, int32_t to) {
    QoErr err = 99;
    char out[QO_UT_TEXT_SIZE];
    QoUtUnitsConvertString(in, from, out, to, err);
    EXPECT_EQ(err, 0u) << in;
    return std::string(out);
  };
  EXPECT_EQ(conv("-01:30:00", 171, 170), "-5400.0000000000");
  EXPECT_EQ(conv("3661.5", 170, 171), "01:01:01.5000");
  EXPECT_EQ(conv("45296.25", 170, 171), "12:34:56.2500");
  // The rounding to four decimals has to come before the split into fields; otherwise this would
  // read 00:59:60.0000.
  EXPECT_EQ(conv("3599.99999", 170, 171), "01:00:00.0000");
  EXPECT_EQ(conv("-5400", 170, 171), "-01:30:00.0000");
  // Hours are not limited to a day: 99 * 3600 = 356400.
  EXPECT_EQ(conv("99:00:00", 171, 170), "356400.0000000000");
  QoErr err = 0;
  char out[QO_UT_TEXT_SIZE] = "stale";
  QoUtUnitsConvertString("01:30", 171, out, 170, err);
  EXPECT_EQ(err, 1u);
  EXPECT_STREQ(out, "");
}

// Values that no field of their text or record can hold: too large, infinite or not a
// number. Each is refused with its reader's or writer's error and leaves nothing behind (no
// value, no text), where before some became dates or texts of undefined conversions.
TEST_F(DateText, ValuesBeyondTheirFieldsAreRefused) {
  // Stands for 1e5000, a well-formed number beyond the largest double.
  const std::string digits5000 = "1" + std::string(5000, '0');
  using Run = std::function<QoErr(bool& clean)>;
  auto reader = [](double* (*fn)(const char*, QoErr&), const std::string& text) -> Run {
    // The runs are called after these helpers have returned, so the captures are copies;
    // references to the parameters would dangle by then.
    return [=](bool& clean) {
      QoErr e = 0;
      double* v = fn(text.c_str(), e);
      clean = *v == 0.0;
      return e;
    };
  };
  auto converted = [](const std::string& text, int32_t from, int32_t to) -> Run {
    return [=](bool& clean) {
      QoErr e = 0;
      char out[QO_UT_TEXT_SIZE] = "stale";
      QoUtDateConvert(text.c_str(), from, out, to, e);
      clean = out[0] == 0;
      return e;
    };
  };
  auto elapsed = [](double x) -> Run {
    return [=](bool& clean) {
      QoErr e = 0, f;
      // The release reports into an error of its own, so it cannot overwrite the one being tested.
      char* t = QoUtDateFormatElapsed(x, e);
      clean = t == nullptr;
      QoMMemFree(t, f);
      return e;
    };
  };
  auto written = [](int32_t (*fn)(const double*, char*, QoErr&), double x) -> Run {
    return [=](bool& clean) {
      QoErr e = 0;
      char out[QO_UT_TEXT_SIZE] = "stale";
      fn(&x, out, e);
      // These writers leave the buffer as it was on failure, so "stale" must still be there, while
      // the converter above has to blank it.
      clean = std::strcmp(out, "stale") == 0;
      return e;
    };
  };
  auto yyddd = [](double x) -> Run {
    return [=](bool& clean) {
      QoErr e = 0;
      QoTUtDate r = Utc(2000, 1, 1);
      QoUtDateYYDDDValueToCal(x, &r, e);
      // The record starts as 2000 with no zone; a reader that stored some fields before noticing
      // the bad value would change one of the two.
      clean = r.year == 2000 && r.zone == nullptr;
      return e;
    };
  };
  auto verified = [](const char* text, double lo, double hi) -> Run {
    return [=](bool& clean) {
      QoErr e = 0;
      double v = -1;
      QoUtVerifyReal(text, lo, hi, &v, e);
      clean = v == 0.0;
      return e;
    };
  };
  const double nan = std::nan(""), inf = HUGE_VAL;
  struct Case {
    const char* what;
    QoErr want;
    Run run;
  } cases[] = {
      {"EpSec of 5000 digits", 20, reader(QoUtDateFromTextEpSec, digits5000)},
      {"EpSec nan", 20, reader(QoUtDateFromTextEpSec, "nan")},
      {"EpSec -inf", 20, reader(QoUtDateFromTextEpSec, "-inf")},
      {"JDate 1e306", 20, reader(QoUtDateFromTextJDate, "1e306")},
      {"JDate inf", 20, reader(QoUtDateFromTextJDate, "inf")},
      {"ModJDate 1e999", 20, reader(QoUtDateFromTextModJDate, "1e999")},
      {"JED -inf", 20, reader(QoUtDateFromTextJED, "-inf")},
      {"JDateOff nan", 20, reader(QoUtDateFromTextJDateOff, "nan")},
      {"duration sec nan", 20, reader(QoUtDurationFromTextSec, "nan")},
      {"duration sec -inf", 20, reader(QoUtDurationFromTextSec, "-inf")},
      {"duration sec of 5000 digits", 20, reader(QoUtDurationFromTextSec, digits5000)},
      {"EpSec to UTCG, 5000 digits", 20, converted(digits5000, 300, 305)},
      {"YYDDD 1e300", 28, converted("1e300", 308, 300)},
      {"YYDDD -1e300", 28, converted("-1e300", 308, 300)},
      {"YYDDD nan", 28, converted("nan", 308, 300)},
      {"YYDDD of 5000 digits", 28, converted(digits5000, 308, 300)},
      {"YYDDD value nan", 28, yyddd(nan)},
      {"YYDDD value 1e307", 28, yyddd(1e307)},
      {"elapsed nan", 20, elapsed(nan)},
      {"elapsed inf", 20, elapsed(inf)},
      {"elapsed -1e307", 20, elapsed(-1e307)},
      {"elapsed beyond the day count", 20, elapsed(86400.0 * 3e9)},
      {"MisElap of 1e307", 20, converted("1e307", 300, 314)},
      {"DMS nan", 1, written(QoUtAngleToTextDMS, nan)},
      {"DMS 1e307", 1, written(QoUtAngleToTextDMS, 1e307)},
      {"DMS 1e10 degrees", 1, written(QoUtAngleToTextDMS, 1e10 * M_PI / 180)},
      {"HMS -inf", 1, written(QoUtAngleToTextHMS, -inf)},
      {"HMS 1e307", 1, written(QoUtAngleToTextHMS, 1e307)},
      {"duration HMS nan", 1, written(QoUtDurationToHMS, nan)},
      {"duration HMS 1e20 s", 1, written(QoUtDurationToHMS, 1e20)},
      {"verify above the maximum", 20, verified("1e3", 0, 100)},
      {"verify beyond a double", 20, verified("99999999999999999999e307", -HUGE_VAL, HUGE_VAL)},
  };
  for (const Case& c : cases) {
    // Starts as false, so a run has to establish a clean result itself.
    bool clean = false;
    EXPECT_EQ(c.run(clean), c.want) << c.what;
    EXPECT_TRUE(clean) << c.what;
  }
  QoTUtDate r = Utc(2000, 1, 1);
  r.day = 1e300;
  int32_t yymmdd = 7;
  QoErr err = 0;
  QoUtDateCalToYYMMDD(&r, &yymmdd, err);
  EXPECT_EQ(err, QO_ERR_DATE_COMPACT);
  // The destination keeps the 7 it started with, so a refused date cannot pass for a packed one.
  EXPECT_EQ(yymmdd, 7);
  // the largest values that do fit are still written
  char* t = QoUtDateFormatElapsed(86400.0 * 2e9, err);
  // 2e9 days fit the signed 32-bit range that the 3e9 days refused above exceed.
  EXPECT_STREQ(t, "2000000000/00:00:00.000");
  QoMMemFree(t, err);
  char out[QO_UT_TEXT_SIZE];
  double deg = 2e9 * M_PI / 180;
  QoUtAngleToTextDMS(&deg, out, err);
  EXPECT_EQ(err, 0u);
  // Compares the degrees alone, since at this size the conversion to radians and back disturbs the
  // minutes and seconds.
  EXPECT_EQ(std::string(out).substr(0, 11), "2000000000:");
}

TEST_F(DateText, FormatAbbreviations) {
  QoErr err;
  EXPECT_STREQ(QoUtDateFormatAbbrev(316, err), "YYYY/MM/DD");
  EXPECT_STREQ(QoUtDateFormatAbbrev(305, err), "UTCG");
  // 4 is no unit of the date dimension, so that is the error. After the reset below the dimension
  // itself is gone, which has a code of its own.
  EXPECT_EQ(QoUtDateFormatAbbrev(4, err), nullptr);
  EXPECT_EQ(err, QO_ERR_UNITS_NO_UNIT);
  QoUtUnitsResetForTest();
  EXPECT_EQ(QoUtDateFormatAbbrev(305, err), nullptr);
  EXPECT_EQ(err, QO_ERR_UNITS_NO_DIM);
}

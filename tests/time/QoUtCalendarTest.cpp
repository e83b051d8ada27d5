// Calendar records, Julian dates and time zones.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "TimeTestSupport.h"
#include "core/QoMMem.h"

namespace {

using CalendarTest = TimeTest;

// Owns the zone name of its record and releases it when the scope ends, also when a failed ASSERT
// leaves the test early. A record that gets a zone from NewText or from a conversion belongs in
// one; an owned zone pointer copied by hand into a second guard would be freed twice.
struct RecordGuard {
  QoTUtDate r{};
  ~RecordGuard() { QoUtDateFreeZone(&r); }
};

// Takes month and day counted from 1, while the record counts both from 0: 29 February is passed
// as 2, 29 and compared with month 1, day 28. The tolerance covers the seconds alone, so a result
// of 23:59:59.9999999 fails against an expected midnight.
void ExpectRecord(const QoTUtDate& r, int y, int month1, int dom1, int h, int mi, double s,
                  double tol = 1e-6) {
  EXPECT_EQ(r.year, y);
  EXPECT_EQ(r.month, month1 - 1);
  EXPECT_EQ(r.day, dom1 - 1);
  EXPECT_EQ(r.hour, h);
  EXPECT_EQ(r.minute, mi);
  EXPECT_NEAR(r.second, s, tol);
}

TEST_F(CalendarTest, LeapYearsFollowTheGregorianRule) {
  QoErr err;
  // Years run through 0 without a gap, so 0, -4 and -400 are leap years, while -100, divisible by
  // 100 but not by 400, is common.
  for (int y : {1900, 2100, 1, 2001, -100, 1999}) EXPECT_EQ(QoUtDateIsLeapYear(y), 0) << y;
  for (int y : {2000, 1996, 2400, 0, -4, -400}) EXPECT_EQ(QoUtDateIsLeapYear(y), 1) << y;
  QoTUtDate mar1900 = Utc(1900, 3, 1), jan1900 = Utc(1900, 1, 1);
  // January and February of 1900 have 31 + 28 = 59 days, those of 2000 have 31 + 29 = 60. Julian
  // days start at noon, so these midnights end in .5, which a double holds exactly; that is why
  // EXPECT_EQ can compare them.
  EXPECT_EQ(QoUtDateCalToJD(&mar1900, err) - QoUtDateCalToJD(&jan1900, err), 59.0);
  QoTUtDate mar2000 = Utc(2000, 3, 1), jan2000 = Utc(2000, 1, 1);
  EXPECT_EQ(QoUtDateCalToJD(&jan2000, err), 2451544.5);
  EXPECT_EQ(QoUtDateCalToJD(&mar2000, err) - QoUtDateCalToJD(&jan2000, err), 60.0);
  // The month argument counts from 0 like the record's, so 1 is February and 10 is November. A
  // month outside 0 to 11 moves the year: 13 of 1999 is 13 - 12 = 1 of 2000, and -11 of 2001 is
  // -11 + 12 = 1 of 2000.
  EXPECT_EQ(QoUtDateDaysInMonth(1, 2000), 29);
  EXPECT_EQ(QoUtDateDaysInMonth(13, 1999), 29);   // February 2000
  EXPECT_EQ(QoUtDateDaysInMonth(-11, 2001), 29);  // February 2000, counted backwards
  EXPECT_EQ(QoUtDateDaysInMonth(10, 2000), 30);
}

TEST_F(CalendarTest, NormalizeBringsFieldsIntoCanonicalForm) {
  // The input is a raw record, the expected fields count month and day from 1. The inputs overflow
  // or underflow one field at a time: month 14 of 1999 is 14 - 12 = 2, March 2000, and 59.99995
  // seconds must snap to the next full minute instead of staying just below 60.
  struct Case {
    QoTUtDate in;
    int y, m1, d1, h, mi;
    double s;
  } cases[] = {
      {Utc(2000, 3, 0), 2000, 2, 29, 0, 0, 0},                    // day -1 of March
      {{1999, 14, 0, 0, 0, 0, nullptr, 0}, 2000, 3, 1, 0, 0, 0},  // month 14
      {Utc(2000, 1, 1, 0, 0, 59.99995), 2000, 1, 1, 0, 1, 0},
      {Utc(2000, 1, 1, 0, 75, 0), 2000, 1, 1, 1, 15, 0},
      {Utc(2000, 1, 1.5), 2000, 1, 1, 12, 0, 0},
      {Utc(2000, 1, 1, 0, 0, -1), 1999, 12, 31, 23, 59, 59},
      {{2000, -1, 0, 0, 0, 0, nullptr, 0}, 1999, 12, 1, 0, 0, 0},
      {{2000, -12, 0, 0, 0, 0, nullptr, 0}, 1999, 1, 1, 0, 0, 0},
      {Utc(2001, 1, 1 - 366), 2000, 1, 1, 0, 0, 0},
      {Utc(2000, 1, 1, -0.5), 1999, 12, 31, 23, 30, 0},
      {Utc(2000, 1, 1 + 146097.0 * 10), 6000, 1, 1, 0, 0, 0},  // ten 400-year cycles
      {Utc(2000, 1, 1, 0, 0, 86400.0 * 366), 2001, 1, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    QoTUtDate out = c.in;
    QoErr err;
    QoUtDateNormalize(&c.in, &out, err);
    EXPECT_EQ(err, 0u);
    // ExpectRecord reports its own source position for each case, so the trace with the expected
    // date is what tells the failing case apart.
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.m1 << "-" << c.d1);
    ExpectRecord(out, c.y, c.m1, c.d1, c.h, c.mi, c.s);
  }
  QoErr err;
  QoTUtDate out{};
  QoUtDateNormalize(nullptr, &out, err);
  // Error 3 stands for a null source and 4 for a null destination, the same pair that the copy,
  // rounding and struct tm tests expect.
  EXPECT_EQ(err, 3u);
  QoTUtDate r = Utc(2000, 1, 1);
  QoUtDateNormalize(&r, nullptr, err);
  EXPECT_EQ(err, 4u);
}

TEST_F(CalendarTest, NormalizeOfHugeOrNonFiniteFieldsEndsAndReportsRange) {
  QoErr err;
  // A day count of 1e15 is about 2.7e12 years, far more than the 32-bit year can hold. The output
  // starts as year 1, so that a partial write would show.
  QoTUtDate r = Utc(2000, 1, 1e15);
  QoTUtDate out = Utc(1, 1, 1);
  QoUtDateNormalize(&r, &out, err);
  EXPECT_EQ(err, 20u);
  EXPECT_EQ(out.year, 1);  // output left as it was
  r = Utc(2000, 1, 1, 0, 0, NAN);
  QoUtDateNormalize(&r, &out, err);
  EXPECT_EQ(err, 20u);
  // A record near the top of the year range still normalises.
  r = QoTUtDate{2147483647, 11, 30, 23, 59, 59, nullptr, 0};
  out = r;
  QoUtDateNormalize(&r, &out, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(out.year, 2147483647);
  // Days count from 0, so 30 is 31 December and 31 is 1 January of year 2147483648, one more than
  // the year field can represent.
  r.day = 31;  // one day beyond
  QoUtDateNormalize(&r, &out, err);
  EXPECT_EQ(err, 20u);
}

TEST_F(CalendarTest, ZoneOffsetsFollowTheTable) {
  struct Case {
    const char* name;
    int flag;
    int hours;
    QoErr err;
  } cases[] = {
      {"Z", 0, 0, 0},   {"utc", 0, 0, 0}, {"Zulu", 0, 0, 0},  {"A", 0, -1, 0},  {"I", 0, -9, 0},
      {"K", 0, -10, 0}, {"M", 0, -12, 0}, {"N", 0, 1, 0},     {"R", 0, 5, 0},   {"R", 1, 4, 0},
      {"Y", 0, 12, 0},  {"EST", 0, 5, 0}, {"EST", 1, 5, 0},   {"EDT", 0, 4, 0}, {"pdt", 0, 7, 0},
      {"MST", 2, 7, 0}, {"J", 0, 0, 23},  {"ESTX", 0, 0, 23}, {"", 0, 0, 23},
  };
  for (const Case& c : cases) {
    // The value 99 shows whether the outputs are written. They must be even for an unknown name,
    // where error 23 comes with zero hours, minutes and seconds. Offsets are what is added to zone
    // time to reach UTC, so they are positive in the west: 5 hours for EST.
    int32_t h = 99, m = 99;
    QoErr err;
    int32_t s = QoUtDateZoneOffset(c.name, c.flag, &h, &m, err);
    EXPECT_EQ(err, c.err) << c.name;
    EXPECT_EQ(h, c.hours) << c.name;
    EXPECT_EQ(m, c.hours * 60) << c.name;
    EXPECT_EQ(s, c.hours * 3600) << c.name;
  }
  QoErr err;
  EXPECT_EQ(QoUtDateZoneOffset(nullptr, 0, nullptr, nullptr, err), 0);
  EXPECT_EQ(err, 3u);
  // The three unknown names above returned error 23 without a post; the null name is what posts.
  // ASSERT is needed here because the next check indexes the first post.
  ASSERT_EQ(Posts().size(), 1u);
  EXPECT_NE(Posts()[0].text.find("QoUtDateOps"), std::string::npos);
}

TEST_F(CalendarTest, ZonedRecordsConvertToUtc) {
  for (const char* zone : {"EST", "est", "R"}) {
    RecordGuard g;
    // 19:00 plus the 5 hours of EST or of the letter R is 24:00, which has to carry through day,
    // month and year into 2000.
    g.r = Utc(1999, 12, 31, 19, 0, 0);
    g.r.zone = NewText(zone);
    RecordGuard u;
    QoErr err;
    QoUtDateCalToUTC(&g.r, &u.r, err);
    EXPECT_EQ(err, 0u);
    ExpectRecord(u.r, 2000, 1, 1, 0, 0, 0);
    EXPECT_STREQ(u.r.zone, "Z");
    EXPECT_STREQ(g.r.zone, zone);  // the source keeps its zone
    EXPECT_EQ(QoUtDateCalToJD(&g.r, err), 2451544.5);
  }
  RecordGuard j;
  j.r = Utc(2000, 1, 1, 12);
  j.r.zone = NewText("J");
  QoErr err;
  // An unknown zone gives error 23 but still a usable result: the offset is taken as 0, so noon
  // stays at 2451545.0.
  EXPECT_EQ(QoUtDateCalToJD(&j.r, err), 2451545.0);  // counted as UTC
  EXPECT_EQ(err, 23u);
  // Source and destination may be the same record here, unlike QoUtDateCopy, which refuses that
  // with error 4.
  QoUtDateCalToUTC(&j.r, &j.r, err);  // in place
  EXPECT_EQ(err, 23u);
  EXPECT_STREQ(j.r.zone, "Z");
  ExpectRecord(j.r, 2000, 1, 1, 12, 0, 0);
}

// Records in UTC share one zone name: copying, converting and freeing them in any order
// frees nothing twice (the sanitizer run checks), and "Z" still counts the daylight flag.
TEST_F(CalendarTest, UtcRecordsShareTheirZoneName) {
  QoErr err;
  RecordGuard a, b, c;
  QoUtDateJDToCal(2451545.0, &a.r, err);
  EXPECT_EQ(a.r.zone, QoUtDateUtcZone());
  QoUtDateCopy(&a.r, &b.r, err);
  QoUtDateCalToUTC(&b.r, &c.r, err);
  // Releasing the first record must leave the name readable through the other two. The guards
  // release all three again at the end of the test, so a second release has to be harmless too.
  QoUtDateFreeZone(&a.r);
  EXPECT_STREQ(b.r.zone, "Z");
  EXPECT_STREQ(c.r.zone, "Z");
  QoUtDateJDToCal(2451545.0, &b.r, err);  // over the shared name
  c.r.zone = NewText("EST");
  QoUtDateJDToCal(2451545.0, &c.r, err);  // over an owned name, which goes
  EXPECT_EQ(c.r.zone, QoUtDateUtcZone());

  struct {
    char* zone;
    // Flag 1 takes one hour off the zone's offset: for "Z" that makes it -1 hour, so noon counts
    // as 11:00 UTC, 1/24 day earlier. Flag 2 changes nothing.
    int32_t daylight;
    double jd;
  } cases[] = {
      {QoUtDateUtcZone(), 0, 2451545.0},
      {QoUtDateUtcZone(), 2, 2451545.0},
      {QoUtDateUtcZone(), 1, 2451545.0 - 1.0 / 24},  // one hour off, as any zone letter
      {NewText("Z"), 1, 2451545.0 - 1.0 / 24},
      {nullptr, 1, 2451545.0},  // no zone is UTC, whatever the flag
  };
  for (auto& k : cases) {
    RecordGuard g;
    g.r = Utc(2000, 1, 1, 12);
    g.r.zone = k.zone;
    g.r.daylight = k.daylight;
    EXPECT_DOUBLE_EQ(QoUtDateCalToJD(&g.r, err), k.jd) << k.daylight;
    RecordGuard u;
    QoUtDateCalToUTC(&g.r, &u.r, err);
    EXPECT_DOUBLE_EQ(QoUtDateCalToJD(&u.r, err), k.jd) << k.daylight;
    // The conversion works the daylight hour into the time itself. The flag must be cleared with
    // it, or the next QoUtDateCalToJD would take the hour off a second time.
    EXPECT_EQ(u.r.daylight, 0);
  }
}

TEST_F(CalendarTest, LocalZoneIsSetReadAndUsed) {
  QoErr err;
  char* name = nullptr;
  int32_t flag = 7;
  EXPECT_EQ(QoUtDateGetLocalZone(&name, &flag, err), 0);  // "Z" installed on first use
  EXPECT_STREQ(name, "Z");
  EXPECT_EQ(flag, 0);
  // The name handed out is the caller's own copy and has to be released with QoMMemFree.
  QoMMemFree(name, err);

  EXPECT_EQ(QoUtDateSetLocalZone("EDT", 0, err), 4 * 3600);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QoUtDateSetLocalZone("J", 0, err), 4 * 3600);  // unknown: stored zone stays
  EXPECT_EQ(err, 0u);

  RecordGuard u, l;
  u.r = Utc(2000, 1, 1, 2, 30, 0);
  // The offset is subtracted on the way to local time: 02:30 minus 4 hours is 22:30 of the day
  // before, which is also the year before.
  QoUtDateCalToLocal(&u.r, &l.r, err);
  EXPECT_EQ(err, 0u);
  ExpectRecord(l.r, 1999, 12, 31, 22, 30, 0);
  EXPECT_STREQ(l.r.zone, "EDT");
  EXPECT_EQ(QoUtDateCalToJD(&l.r, err), QoUtDateCalToJD(&u.r, err));

  // Drops the stored zone. Without it "J" would fall back to EDT as above, and the case of an
  // unknown name with nothing to fall back on would not be reached.
  QoUtDateResetForTest();
  EXPECT_EQ(QoUtDateSetLocalZone("J", 0, err), 0);  // unknown with none stored
  EXPECT_EQ(err, 23u);
  EXPECT_EQ(QoUtDateGetLocalZone(nullptr, nullptr, err), 0);
}

TEST_F(CalendarTest, RoundSecondsCarriesIntoTheNextYear) {
  QoErr err;
  RecordGuard in, out;
  in.r = Utc(1999, 12, 31, 23, 59, 59.996);
  // The second argument is a power of ten: -2 rounds to hundredths and 0 to whole seconds. 59.996
  // becomes 60.00, which has to carry through every field up to the year.
  QoUtDateRoundSeconds(&in.r, -2, &out.r, err);
  EXPECT_EQ(err, 0u);
  ExpectRecord(out.r, 2000, 1, 1, 0, 0, 0);
  in.r = Utc(2000, 2, 29, 23, 59, 59.6);
  QoUtDateRoundSeconds(&in.r, 0, &in.r, err);  // in place, whole seconds
  ExpectRecord(in.r, 2000, 3, 1, 0, 0, 0);
  in.r = Utc(2000, 1, 1, 10, 20, 34.4449);
  QoUtDateRoundSeconds(&in.r, 5, &out.r, err);  // n >= 2 rounds to 10 s
  ExpectRecord(out.r, 2000, 1, 1, 10, 20, 30);
  QoUtDateRoundSeconds(nullptr, 0, &out.r, err);
  EXPECT_EQ(err, 3u);
  QoUtDateRoundSeconds(&in.r, 0, nullptr, err);
  EXPECT_EQ(err, 4u);
  EXPECT_EQ(Posts().size(), 2u);
}

TEST_F(CalendarTest, CopyOwnsItsZoneName) {
  QoErr err;
  RecordGuard a, b;
  a.r = Utc(2001, 5, 6, 7, 8, 9.5);
  a.r.zone = NewText("PST");
  a.r.daylight = 1;
  QoUtDateCopy(&a.r, &b.r, err);
  EXPECT_EQ(err, 0u);
  EXPECT_STREQ(b.r.zone, "PST");
  // Both guards release their zone, so an owned name must be duplicated; a shared pointer would be
  // freed twice.
  EXPECT_NE(b.r.zone, a.r.zone);
  EXPECT_EQ(b.r.daylight, 1);
  EXPECT_EQ(b.r.second, 9.5);
  QoUtDateCopy(&a.r, &a.r, err);  // same record: refused, unchanged
  EXPECT_EQ(err, 4u);
  EXPECT_STREQ(a.r.zone, "PST");
  QoUtDateCopy(nullptr, &b.r, err);
  EXPECT_EQ(err, 3u);
}

TEST_F(CalendarTest, JulianDateToCalendar) {
  QoErr err;
  RecordGuard g;
  // 1950 starts at 2433282.5, so 0.1 day less is 2.4 hours before midnight, 21:36. A double of
  // this size has steps of about 4e-5 seconds, hence the wider tolerance.
  QoUtDateJDToCal(2433282.4, &g.r, err);  // just before 1950
  EXPECT_EQ(err, 0u);
  ExpectRecord(g.r, 1949, 12, 31, 21, 36, 0, 1e-4);
  EXPECT_STREQ(g.r.zone, "Z");
  QoUtDateJDToCal(2451545.0, &g.r, err);
  ExpectRecord(g.r, 2000, 1, 1, 12, 0, 0);
  QoUtDateJDToCal(2469807.5 + 365.75, &g.r, err);  // after 2050
  ExpectRecord(g.r, 2051, 1, 1, 18, 0, 0, 1e-4);
  QoUtDateJDToCal(0.0, &g.r, err);  // JD 0 is noon of 24 November -4713
  ExpectRecord(g.r, -4713, 11, 24, 12, 0, 0);
  QoUtDateJDToCal(1.0, nullptr, err);
  EXPECT_EQ(err, 4u);
}

TEST_F(CalendarTest, GarbageJulianDatesEndAtOnce) {
  QoErr err;
  RecordGuard g;
  auto t0 = std::chrono::steady_clock::now();
  // 1e12 days are about 2.7e9 years. The year is clamped to the end of its range on the side of
  // the overflow, and error 20 tells this from a real date.
  QoUtDateJDToCal(1e12, &g.r, err);
  EXPECT_EQ(err, 20u);
  EXPECT_EQ(g.r.year, 2147483647);
  QoUtDateJDToCal(-1e300, &g.r, err);
  EXPECT_EQ(err, 20u);
  // Written as a subtraction because 2147483648 does not fit an int, so the lowest value cannot be
  // written as one negated literal.
  EXPECT_EQ(g.r.year, -2147483647 - 1);
  QoUtDateJDToCal(NAN, &g.r, err);
  EXPECT_EQ(err, 20u);
  // Huge but representable: year about 2.7 million.
  QoUtDateJDToCal(1e9, &g.r, err);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(g.r.year, 1e9 / 365.2425 - 4713, 2);
  EXPECT_DOUBLE_EQ(QoUtDateCalToJD(&g.r, err), 1e9);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

TEST_F(CalendarTest, ClosedFormHoldsForEveryYearARecordCanHold) {
  QoErr err;
  // Every 400 years hold 146097 days, far beyond any table of century starts.
  for (int y : {-2000000000, -4713, 0, 2799, 2800, 2801, 10000, 123456789, 2000000000}) {
    QoTUtDate a = Utc(y, 3, 1), b = Utc(y + 400, 3, 1);
    // 400 years hold 400 * 365 + 97 leap days = 146097 days, whatever year they start in.
    EXPECT_EQ(QoUtDateCalToJD(&b, err) - QoUtDateCalToJD(&a, err), 146097.0) << y;
    QoTUtDate nextYear = Utc(y + 1, 1, 1), thisYear = Utc(y, 1, 1);
    EXPECT_EQ(QoUtDateCalToJD(&nextYear, err) - QoUtDateCalToJD(&thisYear, err),
              365.0 + QoUtDateIsLeapYear(y))
        << y;
    // And back.
    RecordGuard g;
    // Midnight plus 0.25 day is 06:00, and both parts are exact in a double. The tolerance grows
    // with the year, as the steps of a double do: 2 ms up to a million years, 4 seconds at year
    // 2000000000.
    QoUtDateJDToCal(QoUtDateCalToJD(&a, err) + 0.25, &g.r, err);
    EXPECT_EQ(err, 0u);
    ExpectRecord(g.r, y, 3, 1, 6, 0, 0, 2e-3 * std::max(1.0, std::fabs(y) / 1e6));
  }
}

// Reference values from ERFA, generated by tools/make_time_reference.py.
TEST_F(CalendarTest, MatchesErfaCalendarTable) {
  std::ifstream f(std::string(PYX_TEST_DATA_DIR) + "/time/cal_jd.txt");
  ASSERT_TRUE(f) << "missing reference table";
  std::string line;
  int rows = 0;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    char kind;
    in >> kind;
    QoErr err;
    if (kind == 'C') {
      int y, m, d;
      double jd;
      in >> y >> m >> d >> jd;
      QoTUtDate r = Utc(y, m, d);
      EXPECT_EQ(QoUtDateCalToJD(&r, err), jd) << line;
      QoTUtDate doy = Utc(y, 1, 1);
      // Both dates are midnights, so their difference is a whole number of days; 1 January itself
      // gives 0 + 1 = 1.
      EXPECT_EQ(QoUtDateDayOfYear(&r, err), static_cast<int>(jd - QoUtDateCalToJD(&doy, err)) + 1)
          << line;
    } else {
      double jd1, frac, fd;
      int y, m, d;
      in >> jd1 >> frac >> y >> m >> d >> fd;
      RecordGuard g;
      // The table splits the date into two parts to keep precision. Adding them into one double
      // loses some of it, which is why the comparison below allows 1 ms.
      QoUtDateJDToCal(jd1 + frac, &g.r, err);
      EXPECT_EQ(err, 0u);
      // ERFA's day starts at midnight like ours; compare the instant within 1 ms.
      double mine = g.r.hour * 3600 + g.r.minute * 60 + g.r.second;
      bool sameDay = g.r.year == y && g.r.month == m - 1 && g.r.day == d - 1;
      if (!sameDay) {  // a fraction within a rounding step of midnight may land either side
        // Accepts a differing day when our time is within 1 ms after midnight, or when the
        // reference lies within 1e-8 day, 0.864 ms, before it. Such rows are not counted.
        EXPECT_TRUE(mine < 1e-3 || fd > 1 - 1e-8) << line;
        continue;
      }
      EXPECT_NEAR(mine, fd * 86400.0, 1e-3) << line;
    }
    ++rows;
  }
  // Keeps an empty or cut-off table from passing without having compared anything.
  EXPECT_GT(rows, 900);
}

TEST_F(CalendarTest, DayOfYearAndCompactForms) {
  QoErr err;
  QoTUtDate r = Utc(2000, 12, 31, 23, 59, 59);
  EXPECT_EQ(QoUtDateDayOfYear(&r, err), 366);
  r = Utc(2000, 3, 0.5);  // normalised first: 29 February
  EXPECT_EQ(QoUtDateDayOfYear(&r, err), 60);
  EXPECT_EQ(QoUtDateDayOfYear(nullptr, err), 1);
  EXPECT_EQ(err, 3u);

  QoTUtDate c{};
  QoUtDateYYMMDDToCal(920101, &c, err);
  EXPECT_EQ(err, 0u);
  ExpectRecord(c, 1992, 1, 1, 0, 0, 0);
  QoUtDateYYMMDDToCal(490229, &c, err);  // 2049 is common
  EXPECT_EQ(err, static_cast<QoErr>(-1));
  QoUtDateYYMMDDToCal(480229, &c, err);
  EXPECT_EQ(err, 0u);
  ExpectRecord(c, 2048, 2, 29, 0, 0, 0);
  QoUtDateYYMMDDToCal(51231, &c, err);  // 2005 written without its leading zero
  ExpectRecord(c, 2005, 12, 31, 0, 0, 0);
  QoUtDateYYMMDDToCal(921301, &c, err);
  EXPECT_EQ(err, static_cast<QoErr>(-1));
  QoUtDateYYMMDDToCal(920101, nullptr, err);
  EXPECT_EQ(err, static_cast<QoErr>(-1));

  int32_t v = 0;
  r = Utc(2007, 3, 9.75);
  // 2007-03-09 packs as 7 * 10000 + 3 * 100 + 9 = 70309: the leading zero of the year is lost and
  // the 0.75 day is dropped.
  QoUtDateCalToYYMMDD(&r, &v, err);
  EXPECT_EQ(v, 70309);
  r = Utc(1999, 12, 31);
  QoUtDateCalToYYMMDD(&r, &v, err);
  EXPECT_EQ(v, 991231);
  QoUtDateCalToYYMMDD(&r, nullptr, err);
  EXPECT_EQ(err, static_cast<QoErr>(-1));
}

TEST_F(CalendarTest, FromBrokenDownTime) {
  QoErr err;
  struct tm t {};
  // struct tm counts years from 1900, months from 0 but days from 1, so the day is the field that
  // needs shifting for the record.
  t.tm_year = 99;
  t.tm_mon = 11;
  t.tm_mday = 31;
  t.tm_hour = 19;
  t.tm_min = 5;
  t.tm_sec = 7;
  t.tm_isdst = -1;
  RecordGuard g;
  QoUtDateFromTm(&t, 0, "EST", 1, 0, &g.r, err);
  EXPECT_EQ(err, 0u);
  ExpectRecord(g.r, 1999, 12, 31, 19, 5, 7);
  EXPECT_STREQ(g.r.zone, "EST");
  EXPECT_EQ(g.r.daylight, 0);  // unknown flag takes the default
  t.tm_isdst = 3;
  QoUtDateFromTm(&t, 0, nullptr, 1, 0, &g.r, err);
  EXPECT_STREQ(g.r.zone, "Z");
  EXPECT_EQ(g.r.daylight, 1);
  // The same positive tm_isdst gave daylight 1 when the fourth argument was 1; with 0 there it is
  // ignored.
  QoUtDateFromTm(&t, 0, nullptr, 0, 0, &g.r, err);
  EXPECT_EQ(g.r.daylight, 0);
  QoUtDateFromTm(nullptr, 0, nullptr, 0, 0, &g.r, err);
  EXPECT_EQ(err, 3u);
  QoUtDateFromTm(&t, 0, nullptr, 0, 0, nullptr, err);
  EXPECT_EQ(err, 4u);
}

TEST_F(CalendarTest, SystemZoneKeepsMinutesOfHalfHourZones) {
  QoErr err;
  struct Case {
    // The letter can stand for whole hours up to 12, the offset is exact: Kolkata, 5:30 ahead,
    // gets the letter for 5 hours but -19800 seconds, and Kiritimati, 14 hours ahead, falls back
    // to "Z" with -50400.
    const char* tz;
    int32_t offset;
    const char* letter;
  } cases[] = {{"UTC", 0, "Z"},
               {"Asia/Kolkata", -19800, "E"},
               {"Asia/Tokyo", -32400, "I"},
               {"Pacific/Kiritimati", -50400, "Z"}};
  for (const Case& c : cases) {
    ScopedTZ tz(c.tz);
    char* name = nullptr;
    int32_t flag = 5;
    EXPECT_EQ(QoUtDateGetSystemZone(&name, &flag, err), c.offset) << c.tz;
    EXPECT_EQ(err, 0u);
    EXPECT_STREQ(name, c.letter) << c.tz;
    EXPECT_EQ(flag, 0);
    QoMMemFree(name, err);
  }
}

}  // namespace

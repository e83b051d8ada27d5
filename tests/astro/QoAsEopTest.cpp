// Earth orientation file: reading, the leap-second step of UT1-UTC, and the lookups.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "QoAsEarthTestSupport.h"
#include "core/QoMMem.h"

namespace {

std::string Fixture(const char* name) { return std::string(PYX_TEST_DATA_DIR) + "/astro/" + name; }

double Tt(double utcJd) {
  QoErr err;
  return QoUtDateJDToJED(utcJd, err);
}

constexpr double kArcsec = 4.84813681109536e-6;
constexpr double kLeapJd = 2457754.5;  // 2017-01-01, TAI-UTC 36 -> 37 s

using EopTest = EarthTest;

TEST_F(EopTest, UT1StepsAtTheLeapSecond) {
  QoErr err;
  QoAsReadEopFile(Fixture("eop_leap.dat").c_str(), err);
  ASSERT_EQ(err, 0u);
  // nine records and the copy that carries the step
  EXPECT_EQ(QoUtListNumEntries(QoAsEopGetList(), err), 10);
  // the leap record's installed date: its TT date less one second
  double leapTt = Tt(kLeapJd) - QO_DAY_PER_SEC;
  EXPECT_NEAR(QoAsEopUt1MinusUtc(leapTt - 1e-6, err), -0.408, 2e-3);
  EXPECT_NEAR(QoAsEopUt1MinusUtc(leapTt + 1e-6, err), 0.5913, 1e-3);
  // halfway through the day before the leap, the tabulated values are interpolated
  EXPECT_NEAR(QoAsEopUt1MinusUtc(Tt(kLeapJd - 0.5), err), (-0.4077492 + 0.5912977 - 1) / 2, 1e-6);
  // on a record after the leap: that record's values
  double x, y;
  QoAsEopPolarMotion(Tt(2457757.5), &x, &y, err);
  EXPECT_NEAR(x, 0.080085 * kArcsec, 1e-15);
  EXPECT_NEAR(y, 0.264248 * kArcsec, 1e-15);
  EXPECT_NEAR(QoAsEopUt1MinusUtc(Tt(2457757.5), err), 0.5875560, 1e-12);
  // outside the table: the end records' values
  EXPECT_EQ(QoAsEopUt1MinusUtc(Tt(2457700.5), err), -0.4052887);
  QoAsEopPolarMotion(Tt(2457700.5), &x, &y, err);
  EXPECT_EQ(x, 0.086769 * kArcsec);
  EXPECT_EQ(QoAsEopUt1MinusUtc(Tt(2457800.5), err), 0.5860113);
  QoAsEopPolarMotion(Tt(2457800.5), &x, &y, err);
  EXPECT_EQ(y, 0.264771 * kArcsec);
  // walking back after a late lookup still brackets correctly
  EXPECT_NEAR(QoAsEopUt1MinusUtc(Tt(2457751.5), err), -0.4060978, 1e-12);
  QoErr code;
  QoAsEopLocate(Tt(2457751.75), code);
  EXPECT_EQ(code, QO_EOP_BRACKETED);
  QoAsEopLocate(Tt(2457600.5), code);
  EXPECT_EQ(code, QO_EOP_BEFORE);
  QoAsEopLocate(Tt(2457900.5), code);
  EXPECT_EQ(code, QO_EOP_AFTER);
}

// The lookup of many dates gives each date's own lookup bit for bit, in any order of dates
// (rising, on the records, at the leap copy, outside the table, falling back), and so does
// the rotation angle of many times against the angle of each.
TEST_F(EopTest, ManyDatesLookUpAsEachDoes) {
  QoErr err;
  QoAsReadEopFile(Fixture("eop_leap.dat").c_str(), err);
  ASSERT_EQ(err, 0u);
  const double leapTt = Tt(kLeapJd) - QO_DAY_PER_SEC;
  std::vector<double> dates;
  for (double jd = 2457748.5; jd < 2457760.5; jd += 1.0 / 96) dates.push_back(Tt(jd));
  for (double jd = 2457750.5; jd <= 2457758.5; jd += 1.0)
    dates.push_back(Tt(jd));  // on the records
  for (double d : {leapTt - 1e-6, leapTt, leapTt + 1e-6, leapTt, Tt(2457700.5), Tt(2457800.5),
                   Tt(2457752.25), Tt(2457751.75), Tt(2457752.25), std::nan("")})
    dates.push_back(d);
  for (double jd = 2457758.0; jd > 2457749.0; jd -= 0.37) dates.push_back(Tt(jd));
  const auto restart = [] {
    QoErr code;
    QoAsEopLocate(0.0, code);  // before the table: the first bracket again
  };
  restart();
  std::vector<double> each;
  for (double d : dates) each.push_back(QoAsEopUt1MinusUtc(d, err));
  restart();
  std::vector<double> many(dates.size(), 7.0);
  QoAsEopUt1MinusUtcMany(dates.data(), static_cast<int32_t>(dates.size()), many.data(), err);
  EXPECT_EQ(err, 0u);
  for (size_t i = 0; i < dates.size(); ++i) {
    if (std::isnan(each[i])) {
      EXPECT_TRUE(std::isnan(many[i])) << i;
    } else {
      EXPECT_EQ(std::memcmp(&each[i], &many[i], sizeof(double)), 0)
          << i << ": " << each[i] << " " << many[i];
    }
  }
  // in place, as the angles use it
  restart();
  std::vector<double> inPlace = dates;
  QoAsEopUt1MinusUtcMany(inPlace.data(), static_cast<int32_t>(inPlace.size()), inPlace.data(), err);
  for (size_t i = 0; i < dates.size(); ++i) {
    if (!std::isnan(each[i])) {
      EXPECT_EQ(inPlace[i], each[i]) << i;
    }
  }

  // four days at a minute across the leap second, more than one block, then back
  std::vector<double> times;
  for (double t = EpSec(kLeapJd - 2.0); t <= EpSec(kLeapJd + 2.0); t += 60.0) times.push_back(t);
  for (double t = EpSec(kLeapJd + 1.0); t > EpSec(kLeapJd - 1.0); t -= 997.0) times.push_back(t);
  restart();
  std::vector<double> angles(times.size());
  QoAsMeTeUt1Angles(times.data(), static_cast<int32_t>(times.size()), angles.data(), err);
  EXPECT_EQ(err, 0u);
  restart();
  for (size_t i = 0; i < times.size(); ++i) {
    const double one = QoAsMeTeUt1Angle(times[i], err);
    EXPECT_EQ(std::memcmp(&one, &angles[i], sizeof(double)), 0)
        << i << ": " << one << " " << angles[i];
  }
}

TEST_F(EopTest, EmptyBadAndMissingFiles) {
  QoErr err;
  QoAsReadEopFile(Fixture("eop_empty.dat").c_str(), err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QoAsEopUt1MinusUtc(2458000.5, err), 0.0);
  double x = 1, y = 1;
  QoAsEopPolarMotion(2458000.5, &x, &y, err);
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(y, 0.0);
  QoErr code;
  QoAsEopLocate(2458000.5, code);
  EXPECT_EQ(code, QO_EOP_TOO_FEW);

  // a short record: the records before it are kept, the short one is not
  std::string bad = Fixture("eop_bad.dat");
  QoAsReadEopFile(bad.c_str(), err);
  EXPECT_EQ(err, QO_AS_ERR_FORMAT);
  EXPECT_TRUE(Posted(QO_AS_ERR_FORMAT, "QoAsJCrdOps"));
  EXPECT_TRUE(Posted(QO_AS_ERR_FORMAT, bad.c_str()));
  EXPECT_EQ(QoUtListNumEntries(QoAsEopGetList(), err), 2);
  EXPECT_EQ(QoAsEopUt1MinusUtc(Tt(2457751.5), err), -0.4060978);

  QoAsReadEopFile("/nonexistent/EOP.dat", err);
  EXPECT_EQ(err, QO_AS_ERR_OPEN);
  EXPECT_TRUE(Posted(QO_AS_ERR_OPEN, "/nonexistent/EOP.dat"));
  EXPECT_EQ(QoUtListNumEntries(QoAsEopGetList(), err), 2);  // the list stays
  QoAsReadEopFile(nullptr, err);
  EXPECT_EQ(err, QO_ERR_NULL_ARG);
}

// Words that scan as numbers but are none: the record is bad, those before it stay, and
// every lookup still answers from them.
TEST_F(EopTest, NonFiniteFieldsEndTheReading) {
  const struct {
    const char* name;
    const char* third;  // the record that is refused
  } cases[] = {
      {"nan UT1-UTC", "57752 0.08 0 0.26 0 nan 0\n"},
      {"infinite pole", "57752 inf 0 0.26 0 -0.4 0\n"},
      {"nan date", "nan 0.08 0 0.26 0 -0.4 0\n"},
      {"nan sigma", "57752 0.08 nan 0.26 0 -0.4 0\n"},
      {"negative infinity", "57752 0.08 0 -inf 0 -0.4 0\n"},
  };
  for (const auto& c : cases) {
    ResetAll();
    std::string path = ::testing::TempDir() + "/pyx_eop_nonfinite.dat";
    {
      FILE* f = std::fopen(path.c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fputs(
          "4\n57750 0.086769 0 0.264747 0 -0.4052887 0\n"
          "57751 0.084557 0 0.264197 0 -0.4060978 0\n",
          f);
      std::fputs(c.third, f);
      std::fputs("57753 0.08 0 0.26 0 -0.41 0\n", f);
      std::fclose(f);
    }
    QoErr err;
    QoAsReadEopFile(path.c_str(), err);
    EXPECT_EQ(err, QO_AS_ERR_FORMAT) << c.name;
    bool named = false;
    for (const auto& p : QoAsPosts()) named = named || (p.text == path && p.line == 3);
    EXPECT_TRUE(named) << c.name << ": the post names the file and the record";
    EXPECT_EQ(QoUtListNumEntries(QoAsEopGetList(), err), 2) << c.name;
    for (double jd : {2457700.5, 2457750.5, 2457751.25, 2457751.5, 2457760.5, 2457800.5, 2457751.5,
                      2457900.5, 2457600.5}) {
      double ut1 = QoAsEopUt1MinusUtc(Tt(jd), err);
      double x = 9, y = 9;
      QoAsEopPolarMotion(Tt(jd), &x, &y, err);
      EXPECT_TRUE(std::isfinite(ut1) && std::isfinite(x) && std::isfinite(y)) << c.name << jd;
      EXPECT_GE(ut1, -0.4060978) << c.name << " at " << jd;
      EXPECT_LE(ut1, -0.4052887) << c.name << " at " << jd;
    }
    std::remove(path.c_str());
  }
}

// A list handed over with records that hold no finite values installs the others only.
TEST_F(EopTest, InstallSkipsNonFiniteRecords) {
  QoErr err;
  QoTList* list = QoUtListCreate(nullptr, QoAsEopCompare, QO_LIST_SORTED, err);
  const double nan = std::nan("");
  const QoTAsEopEntry recs[] = {{2457750.5, 1e-6, 1e-6, -0.2},
                                {2457751.5, 1e-6, 1e-6, -0.3},
                                {nan, 1e-6, 1e-6, -0.4},
                                {2457752.5, nan, 1e-6, -0.5}};
  for (const QoTAsEopEntry& r : recs) {
    auto* e = static_cast<QoTAsEopEntry*>(QoMMemAlloc(1, sizeof(QoTAsEopEntry), err));
    *e = r;
    QoUtListAddEntry(e, list, err);
  }
  QoAsEopInstall(list, err);
  QoUtListDelete(list, err);
  EXPECT_EQ(QoUtListNumEntries(QoAsEopGetList(), err), 2);
  // lookups past the end, twice, stay on the last two records
  EXPECT_EQ(QoAsEopUt1MinusUtc(Tt(2457760.5), err), -0.3);
  EXPECT_EQ(QoAsEopUt1MinusUtc(Tt(2457761.5), err), -0.3);
  EXPECT_NEAR(QoAsEopUt1MinusUtc(Tt(2457751.0), err), -0.25, 1e-9);
}

TEST_F(EopTest, ShippedFileReadsWhole) {
  QoErr err;
  std::string path = std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/CentralBodies/Earth/EOP.dat";
  QoAsReadEopFile(path.c_str(), err);
  ASSERT_EQ(err, 0u);
  EXPECT_GT(QoUtListNumEntries(QoAsEopGetList(), err), 22000);
  // 2017-01-05, IERS C04
  EXPECT_NEAR(QoAsEopUt1MinusUtc(Tt(2457758.5), err), 0.5860113, 1e-9);
  // no jump of a whole second at the fractional step of 1972-01-01
  double before = QoAsEopUt1MinusUtc(Tt(2441317.5) - 0.25, err);
  EXPECT_GT(before, -0.16);
  EXPECT_LT(before, -0.04);
}

// Dates in any order over the whole shipped table (back across decades, forth by a day, on
// the records, at the leap seconds) are bracketed as a walk from the table's first record
// brackets them: the same two records, so the same interpolated values.
TEST_F(EopTest, DatesInAnyOrderFindTheBracketAWalkFinds) {
  QoErr err;
  std::string path = std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/CentralBodies/Earth/EOP.dat";
  QoAsReadEopFile(path.c_str(), err);
  ASSERT_EQ(err, 0u);
  QoTList* list = QoAsEopGetList();
  const int32_t n = QoUtListNumEntries(list, err);
  ASSERT_GT(n, 22000);
  std::vector<QoTAsEopEntry> rec(static_cast<size_t>(n) + 1);
  for (int32_t i = 1; i <= n; ++i)
    rec[static_cast<size_t>(i)] = *static_cast<QoTAsEopEntry*>(QoUtListGetNthEntry(i, list, err));
  // the walk's bracket of a date inside the table and its value
  const auto walked = [&](double jd) {
    int32_t i = 1;
    while (i < n - 1 && rec[static_cast<size_t>(i) + 1].date < jd) ++i;
    const QoTAsEopEntry &a = rec[static_cast<size_t>(i)], &b = rec[static_cast<size_t>(i) + 1];
    if (a.date == b.date) return b.ut1MinusUtc;
    return a.ut1MinusUtc + (b.ut1MinusUtc - a.ut1MinusUtc) * (jd - a.date) / (b.date - a.date);
  };
  const double first = rec[1].date, last = rec[static_cast<size_t>(n)].date;
  std::vector<double> dates;
  uint64_t seed = 20261229;
  for (int k = 0; k < 400; ++k) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const double u = static_cast<double>(seed >> 11) / 9007199254740992.0;
    const double d = first + 0.3 + u * (last - first - 1.3);
    dates.push_back(d);
    dates.push_back(d + 1.0);  // a day on
    dates.push_back(d - 0.3);  // a little back
  }
  for (int32_t i = 1; i <= n; i += 997) dates.push_back(rec[static_cast<size_t>(i)].date);
  dates.push_back(first);
  dates.push_back(last);
  // either side of every doubled record (a leap second's step)
  size_t leaps = 0;
  for (int32_t i = 2; i <= n; ++i)
    if (rec[static_cast<size_t>(i)].date == rec[static_cast<size_t>(i) - 1].date) {
      ++leaps;
      for (double dt : {-1e-6, 0.0, 1e-6}) dates.push_back(rec[static_cast<size_t>(i)].date + dt);
    }
  EXPECT_GT(leaps, 20u);
  size_t checked = 0;
  for (double jd : dates) {
    if (!(jd >= first && jd <= last)) continue;
    const double got = QoAsEopUt1MinusUtc(jd, err);
    const double want = walked(jd);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << std::setprecision(17) << jd;
    ++checked;
  }
  EXPECT_EQ(checked, dates.size());  // every date lay inside the table
}

// The reading as the plain scanner does it: the whole text, each number by strtod after
// white space as fscanf's %lf takes it, each record its own block, then installed. The
// reader must give the same records, bit for bit, and refuse the same record.
struct EopReading {
  QoErr err = 0;
  int32_t refusedAt = -1;  // the line the refusal names
  std::vector<QoTAsEopEntry> records;
};

std::vector<QoTAsEopEntry> Installed() {
  std::vector<QoTAsEopEntry> out;
  QoErr err;
  QoTList* list = QoAsEopGetList();
  const int32_t n = list ? QoUtListNumEntries(list, err) : 0;
  for (int32_t i = 1; i <= n; ++i)
    out.push_back(*static_cast<QoTAsEopEntry*>(QoUtListGetNthEntry(i, list, err)));
  return out;
}

EopReading ScanReference(const std::string& text) {
  EopReading r;
  const char* p = text.c_str();
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  char* stop = nullptr;
  errno = 0;
  const long long n = *p == '+' && p[1] == '-' ? 0 : std::strtoll(p, &stop, 10);
  if (!stop || stop == p || errno == ERANGE) {
    r.err = QO_AS_ERR_FORMAT;
    r.refusedAt = 1;
    return r;
  }
  p = stop;
  QoErr e;
  QoTList* list = QoUtListCreate(nullptr, QoAsEopCompare, QO_LIST_SORTED, e);
  for (long long i = 0; i < n; ++i) {
    double v[7] = {0, 0, 0, 0, 0, 0, 0};
    int got = 0;
    for (; got < 7; ++got) {
      while (std::isspace(static_cast<unsigned char>(*p))) ++p;
      char* end = nullptr;
      v[got] = std::strtod(p, &end);
      if (end == p) break;
      p = end;
    }
    bool finite = true;
    for (double x : v) finite = finite && std::isfinite(x);
    if (got != 7 || !finite) {
      r.err = QO_AS_ERR_FORMAT;
      r.refusedAt = static_cast<int32_t>(i + 1);
      break;
    }
    auto* rec = static_cast<QoTAsEopEntry*>(QoMMemAlloc(1, sizeof(QoTAsEopEntry), e));
    rec->date = v[0] + 2400000.5;
    rec->x = v[1] * kArcsec;
    rec->y = v[3] * kArcsec;
    rec->ut1MinusUtc = v[5];
    QoUtListAddEntry(rec, list, e);
  }
  QoAsEopInstall(list, e);
  QoUtListDelete(list, e);
  r.records = Installed();
  return r;
}

EopReading ReadFile(const std::string& path) {
  EopReading r;
  QoAsPosts().clear();
  QoAsReadEopFile(path.c_str(), r.err);
  for (const auto& post : QoAsPosts())
    if (post.text == path) r.refusedAt = post.line;
  r.records = Installed();
  return r;
}

void ExpectSameReading(const EopReading& got, const EopReading& want, const std::string& name) {
  EXPECT_EQ(got.err, want.err) << name;
  EXPECT_EQ(got.refusedAt, want.refusedAt) << name;
  ASSERT_EQ(got.records.size(), want.records.size()) << name;
  for (size_t i = 0; i < got.records.size(); ++i)
    ASSERT_EQ(std::memcmp(&got.records[i], &want.records[i], sizeof(QoTAsEopEntry)), 0)
        << name << ": record " << i + 1 << " differs";
}

TEST_F(EopTest, ShippedFileReadsAsThePlainScannerReadsIt) {
  const std::string path =
      std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/CentralBodies/Earth/EOP.dat";
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const EopReading want = ScanReference(text.str());
  ASSERT_EQ(want.err, 0u);
  ASSERT_GT(want.records.size(), 22000u);
  ResetAll();
  ExpectSameReading(ReadFile(path), want, "EOP.dat");
  // read again over the first: the old records go, the new are the same
  ExpectSameReading(ReadFile(path), want, "EOP.dat read twice");
}

// Texts the file's own words do not show: other number forms, records across lines, words
// longer than the reader's buffer, refusals and where they are said.
TEST_F(EopTest, OddAndBadTextsReadAsThePlainScannerReadsThem) {
  const std::string r1 = "57750 0.086769 0 0.264747 0 -0.4052887 0\n";
  const std::string r2 = "57751 0.084557 0 0.264197 0 -0.4060978 0\n";
  const std::string r3 = "57752 0.08 0 0.26 0 -0.41 0\n";
  const std::string longZeros = "0." + std::string(70000, '0') + "1";
  const std::string longDigits = "0.0" + std::string(70000, '7');
  std::string many = "3000\n";
  for (int i = 0; i < 3000; ++i) {
    char line[160];
    // widths that vary, so that numbers straddle every buffer boundary
    std::snprintf(line, sizeof line, "%d %.*f 0.0 %.*f 0 %.*f 0.0001\n", 50000 + i, 1 + i % 9,
                  0.001 * i, 2 + i % 7, 0.3 - 1e-4 * i, 3 + i % 11, -0.2 + 1e-5 * i * (i % 3));
    many += line;
  }
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"plain records", "3\n" + r1 + r2 + r3},
      {"CR LF, tabs and a record across lines",
       "3\r\n" + r1 + "57751\t0.084557 0\n0.264197 0\r\n-0.4060978 0\r\n" + r3},
      {"no line end after the last number",
       "2\n" + r1 + "57751 0.084557 0 0.264197 0 -0.4060978 0"},
      {"plus signs, exponents, hexadecimal, bare points",
       "3\n" + r1 +
           "+57751 8.4557e-2 0 .264197 0x0p0 -4060978E-7 5.\n57752 0x1.47ae147ae147bp-4 -0 0.26 "
           "-.0 -0.41 0\n"},
      {"more digits than a double holds",
       "2\n" + r1 +
           "57751 0.08455700000000000000001 0 0.26419712345678901234 0 -0.40609781234567890123 "
           "0\n"},
      {"fractions past 22 digits",
       "2\n" + r1 + "57751 0.0845570000000000000000001 0 0.264197 0 -0.4060978 0\n"},
      {"words longer than the buffer",
       "3\n" + r1 + "57751 " + longZeros + " 0 " + longDigits + " 0 -0.4 0\n" + r3},
      {"numbers across buffer boundaries", many},
      {"a count with a fraction", "2.57750 0.086769 0 0.264747 0 -0.4052887 0\n" + r2},
      {"records out of date order", "3\n" + r2 + r1 + r3},
      {"more records than the count", "2\n" + r1 + r2 + r3},
      {"a negative count", "-2\n" + r1 + r2},
      {"a short file", "3\n" + r1 + r2},
      {"a word running into letters",
       "3\n" + r1 + "57751 0.084557x 0 0.264197 0 -0.4060978 0\n" + r3},
      {"a lone minus", "2\n" + r1 + "57751 - 0 0.264197 0 -0.4060978 0\n"},
      {"a count of letters", "many\n" + r1},
      {"a count of plus minus", "+-2\n" + r1 + r2},
      {"a count too large", "99999999999999999999\n" + r1},
      {"nothing but white space", " \n\t\n"},
      {"nan in a field", "2\n" + r1 + "57751 nan 0 0.26 0 -0.4 0\n"},
  };
  const std::string path = ::testing::TempDir() + "/pyx_eop_odd.dat";
  for (const auto& c : cases) {
    ResetAll();
    const EopReading want = ScanReference(c.text);
    ResetAll();
    {
      std::ofstream out(path, std::ios::binary);
      out << c.text;
    }
    ExpectSameReading(ReadFile(path), want, c.name);
  }
  std::remove(path.c_str());
}

// A checked file says what it refuses at once, as the reader does, and gives its records on
// the first question: the same records the reader keeps. A list handed over, a free or a
// file that does not open settle what a checked file would have given.
TEST_F(EopTest, CheckedFileSaysItsRefusalsAndReadsOnFirstUse) {
  const std::string r1 = "57750 0.086769 0 0.264747 0 -0.4052887 0\n";
  const std::string r2 = "57751 0.084557 0 0.264197 0 -0.4060978 0\n";
  const std::string path = ::testing::TempDir() + "/pyx_eop_checked.dat";
  const struct {
    const char* name;
    std::string text;
    int32_t records;
  } cases[] = {
      {"whole", "3\n" + r1 + r2 + "57752 0.08 0 0.26 0 -0.41 0\n", 3},
      {"a bad third record", "3\n" + r1 + r2 + "57752 0.08 zero 0.26 0 -0.41 0\n", 2},
      {"a count of letters", "many\n" + r1, 0},
  };
  for (const auto& c : cases) {
    {
      std::ofstream out(path, std::ios::binary);
      out << c.text;
    }
    ResetAll();
    const EopReading want = ReadFile(path);
    ResetAll();
    QoErr err;
    EXPECT_EQ(QoAsCheckEopFile(path.c_str(), err), c.records) << c.name;
    EXPECT_EQ(err, want.err) << c.name;
    int32_t said = -1;
    for (const auto& post : QoAsPosts())
      if (post.text == path) said = post.line;
    EXPECT_EQ(said, want.refusedAt) << c.name << ": the refusal is said when the file is checked";
    // the first lookup reads the records
    QoAsPosts().clear();
    const double ut1 = QoAsEopUt1MinusUtc(Tt(2457751.0), err);
    EopReading got;
    got.err = want.err;
    got.refusedAt = want.refusedAt;
    got.records = Installed();
    ExpectSameReading(got, want, c.name);
    if (c.records >= 2) {
      EXPECT_NEAR(ut1, (-0.4052887 - 0.4060978) / 2, 1e-9) << c.name;
    }
  }
  // a list handed over before the first question is the one that stands
  std::ofstream(path, std::ios::binary) << "2\n" + r1 + r2;
  ResetAll();
  QoErr err;
  ASSERT_EQ(QoAsCheckEopFile(path.c_str(), err), 2);
  QoTList* list = QoUtListCreate(nullptr, QoAsEopCompare, QO_LIST_SORTED, err);
  for (double d : {2457000.5, 2457001.5, 2457002.5}) {
    auto* rec = static_cast<QoTAsEopEntry*>(QoMMemAlloc(1, sizeof(QoTAsEopEntry), err));
    *rec = {d, 0, 0, 0.25};
    QoUtListAddEntry(rec, list, err);
  }
  QoAsEopInstall(list, err);
  QoUtListDelete(list, err);
  EXPECT_EQ(QoUtListNumEntries(QoAsEopGetList(), err), 3);
  EXPECT_EQ(QoAsEopUt1MinusUtc(Tt(2457750.5), err), 0.25);
  // freed before the first question: nothing is read afterwards
  ASSERT_EQ(QoAsCheckEopFile(path.c_str(), err), 2);
  QoAsEopFree(err);
  EXPECT_EQ(QoAsEopGetList(), nullptr);
  EXPECT_EQ(QoAsEopUt1MinusUtc(Tt(2457750.5), err), 0.0);
  // a file that does not open leaves the list as it was, and says so: a list read, or a
  // checked file still to be read
  QoAsReadEopFile(path.c_str(), err);
  QoAsPosts().clear();
  EXPECT_EQ(QoAsCheckEopFile("/nonexistent/EOP.dat", err), 0);
  EXPECT_EQ(err, QO_AS_ERR_OPEN);
  EXPECT_TRUE(Posted(QO_AS_ERR_OPEN, "/nonexistent/EOP.dat"));
  EXPECT_EQ(QoUtListNumEntries(QoAsEopGetList(), err), 2);
  ResetAll();
  ASSERT_EQ(QoAsCheckEopFile(path.c_str(), err), 2);
  QoAsReadEopFile("/nonexistent/EOP.dat", err);
  EXPECT_EQ(err, QO_AS_ERR_OPEN);
  EXPECT_EQ(QoUtListNumEntries(QoAsEopGetList(), err), 2);
  std::remove(path.c_str());
}

}  // namespace

namespace {

std::vector<std::string>& Said() {
  static std::vector<std::string> said;
  return said;
}
int32_t TakeSaid(int severity, int, int, QoErr, const char*, int, const char* text) {
  if (severity == QO_MSG_WARNING && text && std::strstr(text, "Earth orientation"))
    Said().push_back(text);
  return 0;
}

// A date past the last record holds that record's values, which is a guess: the first
// lookup of a run past it says so with the date held, and a scenario reaching past it is
// said once as well; other data start the count again.
TEST_F(EopTest, DatesPastTheDataAreSaidOnceARun) {
  QoErr err;
  const std::string file = Fixture("eop_leap.dat");  // its last record: MJD 57758, 5 Jan 2017
  QoAsReadEopFile(file.c_str(), err);
  ASSERT_EQ(err, 0u);
  const QoTMsgTap was = QoUtMsgSetTap({TakeSaid});
  Said().clear();
  QoAsEopUt1MinusUtc(Tt(2457751.5), err);
  QoAsEopSayPastSpan("Scenario sc", 2457759.0);  // within the last record's day and the next
  EXPECT_TRUE(Said().empty());
  EXPECT_EQ(QoAsEopUt1MinusUtc(Tt(2457800.5), err), 0.5860113);
  ASSERT_EQ(Said().size(), 1u);
  EXPECT_EQ(Said()[0],
            "Earth orientation for 16 Feb 2017 lies past the last record of " + file +
                " (5 Jan 2017): UT1 - UTC 0.5860113 s and the pole (x 0.078979\", y 0.264771\") of "
                "that day are held");
  double x, y;
  QoAsEopPolarMotion(Tt(2457900.5), &x, &y, err);
  EXPECT_EQ(QoAsEopUt1MinusUtc(Tt(2458000.5), err), 0.5860113);
  EXPECT_EQ(Said().size(), 1u);
  QoAsEopSayPastSpan("Scenario sc", 2457800.5);
  ASSERT_EQ(Said().size(), 2u);
  EXPECT_EQ(
      Said()[1].rfind(
          "Scenario sc reaches 16 Feb 2017, past the last record of the Earth orientation data " +
              file + " (5 Jan 2017): later dates hold its UT1 - UTC (0.5860113 s)",
          0),
      0u)
      << Said()[1];
  QoAsEopSayPastSpan("Scenario sc", 2457900.5);
  EXPECT_EQ(Said().size(), 2u);
  // the same file read again is other data
  QoAsReadEopFile(file.c_str(), err);
  QoAsEopUt1MinusUtc(Tt(2457800.5), err);
  EXPECT_EQ(Said().size(), 3u);
  QoUtMsgSetTap(was);
}

}  // namespace

// Earth orientation file: reading, the leap-second step of UT1-UTC, and the lookups.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "QoAsEarthTestSupport.h"
#include "core/QoMMem.h"

namespace {

std::string Fixture(const char* name) {
  return std::string(PYX_TEST_DATA_DIR) + "/astro/" + name;
}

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
  EXPECT_NEAR(QoAsEopUt1MinusUtc(Tt(kLeapJd - 0.5), err), (-0.4077492 + 0.5912977 - 1) / 2,
              1e-6);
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
  for (double jd = 2457750.5; jd <= 2457758.5; jd += 1.0) dates.push_back(Tt(jd));  // on the records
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
      EXPECT_EQ(std::memcmp(&each[i], &many[i], sizeof(double)), 0) << i << ": " << each[i] << " " << many[i];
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
    EXPECT_EQ(std::memcmp(&one, &angles[i], sizeof(double)), 0) << i << ": " << one << " " << angles[i];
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
      std::fputs("4\n57750 0.086769 0 0.264747 0 -0.4052887 0\n"
                 "57751 0.084557 0 0.264197 0 -0.4060978 0\n", f);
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
    for (double jd : {2457700.5, 2457750.5, 2457751.25, 2457751.5, 2457760.5, 2457800.5,
                      2457751.5, 2457900.5, 2457600.5}) {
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

}  // namespace

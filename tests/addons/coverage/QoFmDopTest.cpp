// The dilution-of-precision type: the closed form of one satellite overhead and three on the
// horizon, the cases without a value, and the sample times.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "CoverageTestGrid.h"
#include "addons/coverage/fom/QoFmDop.h"

namespace {

using namespace cvtest;

struct DopFixture {
  QoTFmDefinition fm{};
  void* defn = nullptr;
  QoTCvPoint p{};
  DopFixture() {
    QoErr e = 0;
    defn = QoFmDopNew(&fm, e);
    fm.defn = defn;
    // the point at 0 N 0 E: north is +z, east +y, down -x
    const double a = 6378137.0, r = 2.0e7;
    std::vector<double> pos = {a + r, 0, 0};
    for (double deg : {0.0, 120.0, 240.0}) {
      const double az = deg * kDeg;
      pos.insert(pos.end(), {a, r * std::sin(az), r * std::cos(az)});
    }
    pos.insert(pos.end(), {a + r, 0, 0});  // a fifth, the same as the first
    const QoWord ids[5] = {1, 2, 3, 4, 5};
    QoFmDopSetAssets(defn, ids, pos.data(), 5);
    p.latitude = p.longitude = 0;
  }
  ~DopFixture() {
    QoErr e = 0;
    QoUtListDelete(p.accesses, e);
    QoFmDopFree(defn, e);
  }
  void See(QoWord asset, double start, double stop) {
    QoErr e = 0;
    QoCvAddAccess(&p.accesses, start, stop, asset, e);
  }
  double Value(int32_t kind, double t = 50, int32_t method = 0) {
    auto* d = static_cast<QoTFmDopDefn*>(defn);
    d->dopKind = kind;
    d->computeMethod = method;
    QoErr e = 0;
    return QoFmDopValueAt(t, &p, defn, e);
  }
};

TEST(QoFmDop, OneOverheadAndThreeOnTheHorizon) {
  DopFixture f;
  for (QoWord a : {1, 2, 3, 4}) f.See(a, 0, 100);
  const double want[5] = {1.7320508, 1.6329932, 1.1547005, 1.1547005, 0.5773503};
  for (int32_t k = 0; k < 5; ++k) {
    EXPECT_NEAR(f.Value(k), want[k], 1e-6) << k;
    EXPECT_NEAR(f.Value(k, 50, 1), want[k], 1e-6) << k;  // the best four are the four
  }
  EXPECT_NEAR(f.Value(0, 100), want[0], 1e-6);  // an access ending at t still counts
  EXPECT_EQ(f.Value(0, 100.5), 1000.0);
  // an access of an object that is not among the assets is left out
  f.See(99, 0, 100);
  EXPECT_NEAR(f.Value(0), want[0], 1e-6);
}

TEST(QoFmDop, NoValueWithoutFourInViewOrWithADegenerateFour) {
  DopFixture three;
  for (QoWord a : {1, 2, 3}) three.See(a, 0, 100);
  EXPECT_EQ(three.Value(0), 1000.0);
  DopFixture twin;  // 1 and 5 are the same direction, 2 and 3 with them span no volume
  for (QoWord a : {1, 5, 2, 3}) twin.See(a, 0, 100);
  EXPECT_EQ(twin.Value(0), 1000.0);
  DopFixture none;
  none.p.accesses = nullptr;
  EXPECT_EQ(none.Value(0), 1000.0);
}

const char* NoEnv(const char*) { return nullptr; }
const char* Sixty(const char* name) {
  return std::strcmp(name, "QRV_DOP_STEPSIZE") == 0 ? "60" : nullptr;
}

TEST(QoFmDop, SampleTimesAndTheNominalStep) {
  std::vector<double> t;
  QoFmDopSetEnvironment(NoEnv);
  QoFmDopSampleTimes(0, 3600, HUGE_VAL, QO_FM_STAT_AVG, t);
  ASSERT_EQ(t.size(), 12u);
  EXPECT_DOUBLE_EQ(t.front(), 150);
  EXPECT_DOUBLE_EQ(t.back(), 3450);
  QoFmDopSampleTimes(0, 3600, HUGE_VAL, QO_FM_STAT_MAX, t);
  ASSERT_EQ(t.size(), 13u);
  EXPECT_DOUBLE_EQ(t.front(), 0);
  EXPECT_DOUBLE_EQ(t.back(), 3600);
  QoFmDopSampleTimes(0, 100, HUGE_VAL, QO_FM_STAT_MIN, t);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_DOUBLE_EQ(t[0], 0);
  QoFmDopSampleTimes(0, 100, HUGE_VAL, QO_FM_STAT_AVG, t);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_DOUBLE_EQ(t[0], 50);
  // what ran before does not change the samples of the next construction
  EXPECT_EQ(QoFmDopNominalStep(), 300.0);
  QoFmDopSampleTimes(0, 3600, HUGE_VAL, QO_FM_STAT_AVG, t);
  EXPECT_EQ(t.size(), 12u);
  // the variable, read through the environment once
  QoFmDopSetEnvironment(Sixty);
  QoFmDopSampleTimes(0, 1000, HUGE_VAL, QO_FM_STAT_MAX, t);
  EXPECT_EQ(t.size(), 18u);  // 17 steps of 1000/17 s, both ends
  EXPECT_EQ(QoFmDopNominalStep(), 60.0);
  QoFmDopSampleTimes(0, 3600, 1800, QO_FM_STAT_MAX, t);  // up to a time inside
  EXPECT_EQ(t.size(), 31u);
  EXPECT_DOUBLE_EQ(t.back(), 1800);
  QoFmDopSetEnvironment(nullptr);
}

TEST(QoFmDop, StaticStatisticsOverTheSamples) {
  DopFixture f;
  for (QoWord a : {1, 2, 3, 4}) f.See(a, 0, 100);
  f.See(5, 150, 300);  // only at the last sample
  auto* d = static_cast<QoTFmDopDefn*>(f.defn);
  d->staticStat = QO_FM_STAT_MAX;
  QoErr e = 0;
  // without samples there is nothing to judge
  EXPECT_EQ(QoFmDopStaticValue(HUGE_VAL, &f.p, f.defn, e), 1000.0);
  // samples at 0 and 100 with the closed-form geometry, at 200 only the fifth in view
  const double a = 6378137.0, r = 2.0e7;
  std::vector<double> at[5];
  at[0] = {a + r, 0, 0, a + r, 0, 0, a + r, 0, 0};
  for (int k = 0; k < 3; ++k) {
    const double az = 120.0 * k * kDeg;
    at[k + 1] = {a, r * std::sin(az), r * std::cos(az), a, r * std::sin(az), r * std::cos(az), a, 0,
                 r};
  }
  at[4] = {a + r, 0, 0, a + r, 0, 0, a + r, 0, 0};
  std::vector<double> positions;
  for (const auto& v : at) positions.insert(positions.end(), v.begin(), v.end());
  const double times[3] = {0, 100, 200};
  QoFmDopSetSamples(f.defn, times, 3, positions.data());
  const struct {
    int32_t stat, kind;
    double want;
  } cases[] = {
      {QO_FM_STAT_MAX, 0, 1000.0},
      {QO_FM_STAT_MIN, 0, 1.7320508},
      {QO_FM_STAT_AVG, 0, (2 * 1.7320508 + 1000.0) / 3},
      {QO_FM_STAT_MIN, 2, 1.1547005},  // horizontal: in the point's North-East-Down frame
      {QO_FM_STAT_MIN, 3, 1.1547005},
      {QO_FM_STAT_MIN, 4, 0.5773503},
  };
  for (const auto& c : cases) {
    d->staticStat = c.stat;
    d->dopKind = c.kind;
    EXPECT_NEAR(QoFmDopStaticValue(HUGE_VAL, &f.p, f.defn, e), c.want, 1e-6)
        << c.stat << " " << c.kind;
  }
  // the assets stay where the last sample put them
  d->dopKind = 0;
  EXPECT_EQ(QoFmDopValueAt(50, &f.p, f.defn, e), 1000.0);  // three of the four at one place
}

}  // namespace

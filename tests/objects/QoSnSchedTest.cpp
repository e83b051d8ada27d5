// Schedule pointing on a sensor of a satellite: which point holds when, a place on the body
// seen straight below, the block read and written, the old PointList section, and the point
// times following the scenario epoch and limiting the sensor's available times.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "../platform/TempFolder.h"
#include "SensorAccessTree.h"
#include "SensorTestText.h"
#include "astro/bodies/QoAsDefaultBody.h"
#include "core/QoDbSubObj.h"
#include "objects/sensors/QoSensor.h"
#include "objects/sensors/QoSnAccess.h"
#include "objects/sensors/QoSnSched.h"

namespace ivtest {
namespace {

// The satellite stands over latitude 10, longitude 20 degrees at 500 km, its body +z at nadir.
const double kStill[3] = {0, 0, 0};
double gSatPos[3];
QoTAsQuat gSatBody;

QoWord SatEcfPosition(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(gSatPos);
}
QoWord SatBodyQuat(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(&gSatBody);
}

class SnSched : public SensorTree {
 protected:
  void ParentMethods() override {
    static const QoTMethod sat[] = {{"ECFPosition", SatEcfPosition, 0},
                                    {"CBFToBodyQuat", SatBodyQuat, 0}};
    QoErr e = 0;
    QoUtAddClassMethods("Satellite", sat, 2, e);
    ASSERT_EQ(e, 0u);
  }
  void SetUp() override {
    SensorTree::SetUp();
    W().interval = {0.0, 1200.0, 0, nullptr};
    const double lla[3] = {10 * kDeg, 20 * kDeg, 500000.0};
    double vel[3];
    QoErr e = 0;
    QoAsLLAToCartDefault(lla, kStill, gSatPos, vel, e);
    // nadir is along the surface normal, down to the place below
    const double below[3] = {10 * kDeg, 20 * kDeg, 0.0};
    double ground[3];
    QoAsLLAToCartDefault(below, kStill, ground, vel, e);
    const double down[3] = {ground[0] - gSatPos[0], ground[1] - gSatPos[1], ground[2] - gSatPos[2]};
    const double n = std::sqrt(down[0] * down[0] + down[1] * down[1] + down[2] * down[2]);
    const double z[3] = {down[0] / n, down[1] / n, down[2] / n};
    const double hint[3] = {0, 0, 1};
    gSatBody = AxesWithZ(z, hint);
    ASSERT_EQ(e, 0u);
  }
  // Reads a Schedule block (its text up to the END line) into the sensor.
  void ReadBlock(const std::string& text) {
    FILE* f = std::tmpfile();
    std::fputs(("\n    BEGIN Schedule\n" + text + "\n    END Schedule\nEND Pointing\n").c_str(), f);
    std::rewind(f);
    QoTSnFileCtx ctx{sn, path.c_str(), nullptr};
    QoSnLoadPointing(f, &ctx, err);
    std::fclose(f);
  }
  QoTSnPtSchedule* Data() const {
    return sn->orient.pointing && std::string(sn->orient.pointing->method->name) == "Schedule"
               ? static_cast<QoTSnPtSchedule*>(sn->orient.pointing->data)
               : nullptr;
  }
  std::vector<std::pair<double, double>> Available() {
    auto* l =
        reinterpret_cast<QoTList*>(ExecFirst(path.c_str(), QO_LOCAL, "AvailableTimes", 0, err));
    auto out = Intervals(l);
    if (l) QoUtListDelete(l, err);
    return out;
  }
  QoErr err = 0;
};

TEST_F(SnSched, EachPointHoldsUntilTheNext) {
  ReadBlock("    UsePointList   True\n    AzEl  0 90 0\n    AzEl  90 45 600\n");
  QoTSnPtSchedule* d = Data();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->points->count, 2);
  // the last point lasts to the end of the scenario's interval
  EXPECT_EQ(Intervals(d->points), (std::vector<std::pair<double, double>>{{0, 600}, {600, 1200}}));
  const double ae2[3] = {std::cos(45 * kDeg) * std::cos(90 * kDeg),
                         std::cos(45 * kDeg) * std::sin(90 * kDeg), std::sin(45 * kDeg)};
  struct Row {
    double t;
    int32_t answer;
    double bore[3];
  } rows[] = {{300, 1, {0, 0, 1}},
              {600, 1, {0, 0, 1}},
              {601, 1, {ae2[0], ae2[1], ae2[2]}},
              {1200, 1, {ae2[0], ae2[1], ae2[2]}}};
  for (const Row& r : rows) {
    EXPECT_EQ(QoSnUpdateAtTime(sn, &r.t, err), r.answer) << r.t;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(sn->orient.boresight[i], r.bore[i], 1e-12) << r.t;
  }
  // outside every point the orientation stays as it was
  const QoTAsQuat kept = sn->orient.o.quat;
  for (double t : {-1.0, 1200.5}) {
    EXPECT_EQ(QoSnUpdateAtTime(sn, &t, err), 0) << t;
    EXPECT_EQ(sn->orient.o.quat.q1, kept.q1);
    EXPECT_EQ(sn->orient.o.quat.q2, kept.q2);
    EXPECT_EQ(sn->orient.o.quat.q3, kept.q3);
    EXPECT_EQ(sn->orient.o.quat.q4, kept.q4);
  }
}

TEST_F(SnSched, APlaceStraightBelowIsAtElevation90) {
  // the place under the satellite, and one off to the side
  ReadBlock("    LLA   10 20 0 0\n    LLA   10 25 0 100\n");
  const double t = 50;
  EXPECT_EQ(QoSnUpdateAtTime(sn, &t, err), 1);
  EXPECT_NEAR(sn->orient.o.elevation, 90 * kDeg, 1e-9);
  EXPECT_NEAR(sn->orient.boresight[2], 1.0, 1e-12);
  // the boresight off to the side points at that place: along the body direction to it
  const double t2 = 150;
  EXPECT_EQ(QoSnUpdateAtTime(sn, &t2, err), 1);
  const double lla[3] = {10 * kDeg, 25 * kDeg, 0};
  double p[3], v[3], m[9];
  QoAsLLAToCartDefault(lla, kStill, p, v, err);
  ASSERT_EQ(err, 0u);
  QoAsQuatToMtx(&gSatBody, m, err);
  double d[3] = {p[0] - gSatPos[0], p[1] - gSatPos[1], p[2] - gSatPos[2]};
  const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int i = 0; i < 3; ++i) {
    const double b = (m[3 * i] * d[0] + m[3 * i + 1] * d[1] + m[3 * i + 2] * d[2]) / n;
    EXPECT_NEAR(sn->orient.boresight[i], b, 1e-9) << i;
  }
  EXPECT_LT(sn->orient.o.elevation, 80 * kDeg);
}

TEST_F(SnSched, BlockRoundTripKeepsPointsAndTheFlag) {
  ReadBlock(
      "    UsePointList   False\n    AzEl  -30.5 12.25 10.5\n    LLA   -33.5 151.25 1250 700\n");
  QoTSnPtSchedule* d = Data();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->usePointList, 0);
  QoTSnFileCtx ctx{sn, path.c_str(), nullptr};
  FILE* f = std::tmpfile();
  QoSnSavePointing(f, &ctx, err);
  const std::string text = SensorStreamText(f);
  std::fclose(f);
  EXPECT_NE(text.find("    UsePointList   False\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    AzEl  -3.050000000000e+01 1.225000000000e+01 10.500000\n"),
            std::string::npos)
      << text;
  EXPECT_NE(
      text.find("    LLA   -3.350000000000e+01 1.512500000000e+02 1.250000000000e+03 700.000000\n"),
      std::string::npos)
      << text;
  void* copy = QoSnPtScheduleCopy(d, err);
  // read back into another binding: equal data
  ReadBlock(text.substr(text.find("UsePointList") - 4,
                        text.find("\n    END Schedule") - text.find("UsePointList") + 4));
  EXPECT_EQ(QoSnPtScheduleCompare(copy, Data(), err), 0);
  EXPECT_EQ(Data()->usePointList, 0);
  // one point's kind, value or start makes them differ; the stops do not
  auto* first =
      static_cast<QoTUtInterval*>(static_cast<QoTSnPtSchedule*>(copy)->points->entries[0]);
  first->stop += 5;
  EXPECT_EQ(QoSnPtScheduleCompare(copy, Data(), err), 0);
  static_cast<QoTSnPtSchedPoint*>(first->extra)->second += 1e-12;
  EXPECT_EQ(QoSnPtScheduleCompare(copy, Data(), err), 1);
  QoSnPtScheduleFree(copy, err);
}

TEST_F(SnSched, AddingAPointSplitsOrReplacesAnInterval) {
  ReadBlock("    AzEl  0 90 0\n    AzEl  90 45 600\n");
  QoTSnPtSchedule* d = Data();
  const QoTSnPtSchedPoint p{1, 0.5, 0.25, 0};
  QoSnSchedAddPoint(d, 300, &p, 1200, err);
  EXPECT_EQ(Intervals(d->points),
            (std::vector<std::pair<double, double>>{{0, 300}, {300, 600}, {600, 1200}}));
  QoSnSchedAddPoint(d, 900, &p, 1500, err);
  QoSnSchedAddPoint(d, 2000, &p, 2400, err);
  EXPECT_EQ(Intervals(d->points),
            (std::vector<std::pair<double, double>>{
                {0, 300}, {300, 600}, {600, 900}, {900, 2000}, {2000, 2400}}));
  const QoTSnPtSchedPoint q{0, 0.1, 0.2, 30};
  QoSnSchedAddPoint(d, 600, &q, 0, err);
  EXPECT_EQ(d->points->count, 5);
  EXPECT_EQ(
      static_cast<QoTSnPtSchedPoint*>(static_cast<QoTUtInterval*>(d->points->entries[2])->extra)
          ->kind,
      0);
}

TEST_F(SnSched, PointTimesFollowTheEpochAndLimitTheAvailableTimes) {
  ReadBlock("    AzEl  0 90 0\n    AzEl  90 45 600\n");
  // the point intervals, a start on the previous stop moved just after it
  EXPECT_EQ(Available(), (std::vector<std::pair<double, double>>{{0, 600}, {600.001, 1200}}));
  const double shift = 60;
  ExecFirst(path.c_str(), QO_LOCAL, "EpochUpdate", reinterpret_cast<QoWord>(&shift), err);
  EXPECT_EQ(Intervals(Data()->points),
            (std::vector<std::pair<double, double>>{{60, 660}, {660, 1260}}));
  EXPECT_EQ(Available(), (std::vector<std::pair<double, double>>{{60, 660}, {660.001, 1260}}));
  // the parent's own limits still hold
  W().satAvailable = {{0, 300, 0, nullptr}};
  EXPECT_EQ(Available(), (std::vector<std::pair<double, double>>{{60, 300}}));
  // a point-less schedule is never pointed, so never available
  QoUtListClear(Data()->points, err);
  W().satAvailable.clear();
  EXPECT_TRUE(Available().empty());
}

TEST_F(SnSched, OldPointListSectionEndsAtItsOwnEnd) {
  pyxtest::TempFolder dir;
  dir.write("sn1.sn",
            "pyx.v.3.0\n\nBEGIN Sensor\n    Name sn1\n"
            "BEGIN PointList\n    AzEl  10 20 5\n    AzEl  30 40 50\nEND PointList\n"
            "BEGIN Optics\n    FocalLength 250\nEND Optics\n"
            "END Sensor\n");
  QoTLoadRequest req{path.c_str(), dir.path().c_str(), 0, 0};
  ExecFirst(path.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&req), err);
  ASSERT_NE(Data(), nullptr);
  EXPECT_EQ(Intervals(Data()->points),
            (std::vector<std::pair<double, double>>{{5, 50}, {50, 1200}}));
  // the section after it is read too
  EXPECT_EQ(sn->optics.focalLength, 250.0);
}

}  // namespace
}  // namespace ivtest

namespace {

TEST(SnSchedBare, ASensorOutsideTheTreeTakesItsDirections) {
  QoTSensor sn{};
  sn.orient.handedness = 1;
  sn.orient.o.mounting = QoTAsQuat{0, 0, 0, 1};
  sn.orient.o.sequence = 999;
  QoErr e = 0;
  void* data = nullptr;
  QoSnPtScheduleNew(nullptr, &sn, &data, e);
  auto* d = static_cast<QoTSnPtSchedule*>(data);
  const QoTSnPtSchedPoint p{1, 30 * ivtest::kDeg, 10 * ivtest::kDeg, 0};
  QoSnSchedAddPoint(d, 0, &p, 100, e);
  EXPECT_EQ(QoSnPtScheduleUpdate(&sn, 50, d, e), 1);
  EXPECT_EQ(sn.orient.o.type, 0);
  EXPECT_EQ(sn.orient.o.sequence, 323);
  EXPECT_NEAR(sn.orient.boresight[0], std::cos(10 * ivtest::kDeg) * std::cos(30 * ivtest::kDeg),
              1e-12);
  EXPECT_NEAR(sn.orient.boresight[2], std::sin(10 * ivtest::kDeg), 1e-12);
  EXPECT_EQ(QoSnPtScheduleUpdate(&sn, 100.5, d, e), 0);
  QoSnPtScheduleFree(d, e);
}

}  // namespace

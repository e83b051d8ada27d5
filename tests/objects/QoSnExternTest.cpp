// External attitude-file pointing: the four table forms against the independent rotation
// table of the orientation tests, interpolation and repetition, rates from consecutive rows,
// the refused tables, available times, and the file on a sensor of a satellite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "SensorAccessTree.h"
#include "SensorTestText.h"
#include "SnPointingTree.h"
#include "core/QoDbSubObj.h"
#include "core/QoMMem.h"
#include "objects/sensors/QoSensor.h"
#include "objects/sensors/QoSnAccess.h"
#include "objects/sensors/QoSnExtern.h"
#include "time/QoUtDate.h"
#include "units/QoUtUnitsCatalog.h"

namespace {

constexpr double kPiSnExtern = 3.14159265358979323846;
// Radians per degree. The reference rows hold radians, so they are divided by this to give the
// degrees an attitude file takes; expected angles and rates in degrees are multiplied by it.
constexpr double kDegSnExtern = kPiSnExtern / 180.0;

using snpoint::kRows;
using snpoint::OrientRow;

// Seventeen significant digits bring a double back unchanged from text, so the tight tolerances
// below measure the reader and the interpolation, not the printing.
std::string Num(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

// A bare sensor bound to a fresh External binding.
class SnExtern : public snpoint::BareSensorTest {
 protected:
  SnExtern() : BareSensorTest({QoSnRegisterExternal}) {}
  // The pointing record must exist before its method and data can be set, and Data() has nothing
  // to return until this has run.
  void SetUp() override {
    BareSensorTest::SetUp();
    QoErr e;
    sensor.orient.pointing = QoMMemNew<QoTSnPointing>(e);
    sensor.orient.pointing->method = QoSnFindPointingMethod("External", e);
    QoSnPtExternalNew(nullptr, &sensor, &sensor.orient.pointing->data, e);
  }
  QoTSnPtExternal* Data() { return static_cast<QoTSnPtExternal*>(sensor.orient.pointing->data); }
  // Reads the text as an attitude file.
  QoErr Read(const std::string& body) {
    // The request holds only a pointer to the characters, so this string has to live until the
    // read returns. Each call writes the same file name again.
    const std::string name = dir / "att.a";
    dir.write("att.a", "pyx.v.4.0\nBEGIN Attitude\n" + body + "\nEND Attitude\n");
    const QoTSnAttFileName fn{nullptr, name.c_str()};
    QoErr e = 0;
    QoSnReadAttitudeFile(nullptr, &sensor, &fn, e);
    return e;
  }
  // Returns 1 when the table covers the time and 0 when it does not. The attitude itself is left
  // in sensor.orient.o, which the next call overwrites.
  int32_t At(double t) {
    QoErr e = 0;
    return QoSnPtExternalUpdate(&sensor, t, Data(), e);
  }
  pyxtest::TempFolder dir;
};

TEST_F(SnExtern, FourTableFormsMatchTheIndependentRotations) {
  int checked = 0;
  for (const OrientRow& r : kRows) {
    for (int form = 0; form < 2; ++form) {
      // every row as its own form, and every row as quaternions
      std::string table, row;
      // Kinds 0, 1 and 2 are az-el, Euler and yaw-pitch-roll; 3 is quaternions. The second pass
      // forces 3, so a row already given as a quaternion is simply read twice.
      const int kind = form == 0 ? r.kind : 3;
      QoErr e = 0;
      if (kind == 0) {
        table = "AttitudeTimeAzElAngles";
        row = Num(r.a1 / kDegSnExtern) + " " + Num(r.a2 / kDegSnExtern);
      } else if (kind == 1 || kind == 2) {
        table = kind == 1 ? "AttitudeTimeEulerAngles" : "AttitudeTimeYPRAngles";
        row = Num(r.a1 / kDegSnExtern) + " " + Num(r.a2 / kDegSnExtern) + " " +
              Num(r.a3 / kDegSnExtern);
      } else {
        // the file holds the orientation without the mounting
        QoTAsQuat q, mc{-r.mounting[0], -r.mounting[1], -r.mounting[2], r.mounting[3]}, q0;
        // The reference matrix includes the mounting. Multiplying by the mounting's conjugate
        // takes it out again, and the sensor has to put it back to reach r.m.
        QoAsMtxToQuat(r.m, &q, e);
        QoAsQuatMult(&q, &mc, &q0, e);
        table = "AttitudeTimeQuaternions";
        row = Num(q0.q1) + " " + Num(q0.q2) + " " + Num(q0.q3) + " " + Num(q0.q4);
      }
      SCOPED_TRACE(table + " seq " + std::to_string(r.sequence) + ": " + row);
      sensor.orient.handedness = r.handedness;
      sensor.orient.o.mounting =
          QoTAsQuat{r.mounting[0], r.mounting[1], r.mounting[2], r.mounting[3]};
      // Both rows carry the same attitude, so at 5 s interpolation has nothing to change and the
      // comparison tests the conversion of the table form alone.
      ASSERT_EQ(Read("NumberOfAttitudePoints 2\nSequence " + std::to_string(r.sequence) + "\n" +
                     table + "\n0 " + row + "\n10 " + row + "\n"),
                0u);
      EXPECT_EQ(sensor.orient.o.type, 1);
      EXPECT_EQ(sensor.orient.o.sequence, r.sequence);
      EXPECT_EQ(At(5.0), 1);
      // Matrix elements are compared because a quaternion and its negative are the same rotation,
      // while the matrix has no such ambiguity.
      for (int i = 0; i < 9; ++i) EXPECT_NEAR(sensor.orient.o.matrix[i], r.m[i], 1e-12) << i;
      ++checked;
    }
  }
  // Guards against an empty or shortened loop passing unnoticed: each reference row must have been
  // checked in both passes.
  EXPECT_EQ(checked, 2 * static_cast<int>(sizeof kRows / sizeof kRows[0]));
}

TEST_F(SnExtern, InterpolatesInsideAndHoldsTheEndsOutside) {
  // a turn of 90 degrees about z between 0 and 60 s, then none; fewer rows than declared
  const double s = std::sin(kPiSnExtern / 4), c = std::cos(kPiSnExtern / 4);
  ASSERT_EQ(
      Read("NumberOfAttitudePoints 5\n# rows follow\nAttitudeTimeQuaternions\n0 0 0 0 1\n60 0 0 " +
           Num(s) + " " + Num(c) + "\n90 0 0 " + Num(s) + " " + Num(c) + "\n"),
      0u);
  // The count is of the rows found, 3, not of the 5 announced; the announced number is kept
  // separately.
  EXPECT_EQ(Data()->count, 3);
  EXPECT_EQ(Data()->declaredCount, 5);
  struct Row {
    double t;
    int32_t answer;
    double angle;  // about z, degrees
  } rows[] = {{-5, 0, 0},  {0, 1, 0},   {30, 1, 45}, {45, 1, 67.5},
              {75, 1, 90}, {90, 1, 90}, {91, 0, 90}};
  // The angle must grow evenly with time: 45 of 60 s gives 67.5 degrees. Blending the quaternion
  // components linearly and normalising would give about 68.4 there, yet exactly 45 at 30 s, so
  // the midpoint alone could not tell the two apart. Outside the span the answer is 0, but the
  // attitude of the nearest end is still set.
  for (const Row& r : rows) {
    EXPECT_EQ(At(r.t), r.answer) << r.t;
    EXPECT_NEAR(sensor.orient.o.quat.q3, std::sin(r.angle * kDegSnExtern / 2), 1e-12) << r.t;
    EXPECT_NEAR(sensor.orient.o.quat.q4, std::cos(r.angle * kDegSnExtern / 2), 1e-12) << r.t;
  }
}

TEST_F(SnExtern, RatesComeFromConsecutiveRows) {
  // 10 degrees about z in 5 s, then 300 degrees about x in 10 s, taken the short way round
  const double a = 10 * kDegSnExtern, b = 300 * kDegSnExtern;
  QoTAsQuat q0{0, 0, 0, 1}, q1{0, 0, std::sin(a / 2), std::cos(a / 2)},
      rx{std::sin(b / 2), 0, 0, std::cos(b / 2)}, q2;
  QoErr e;
  // Multiplying on this side makes the second turn one about the x axis of the already turned
  // body, so the expected rate has an x component only.
  QoAsQuatMult(&q1, &rx, &q2, e);
  auto row = [](double t, const QoTAsQuat& q) {
    return Num(t) + " " + Num(q.q1) + " " + Num(q.q2) + " " + Num(q.q3) + " " + Num(q.q4) + "\n";
  };
  ASSERT_EQ(Read("NumberOfAttitudePoints 3\nAttitudeTimeQuaternions\n" + row(0, q0) + row(5, q1) +
                 row(15, q2)),
            0u);
  // Three components for each row, in radians per second: r[0..2] belong to the step from row 0 to
  // row 1, r[3..5] to the step from row 1 to row 2.
  const double* r = Data()->rates;
  EXPECT_NEAR(r[0], 0, 1e-12);
  // 10 degrees in 5 s is 2 degrees per second.
  EXPECT_NEAR(r[2], 2 * kDegSnExtern, 1e-12);
  // 300 degrees one way is 60 the other: axis reversed
  EXPECT_NEAR(r[3], -6 * kDegSnExtern, 1e-12);
  EXPECT_NEAR(r[4], 0, 1e-12);
  EXPECT_NEAR(r[5], 0, 1e-12);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(r[6 + k], r[3 + k]);  // the last row keeps the last rate
  // 2.5 s lies in the first step and 10 s in the second, so each update must report the rate of
  // the row that begins its step.
  At(2.5);
  EXPECT_NEAR(sensor.orient.o.angVel[2], 2 * kDegSnExtern, 1e-12);
  At(10);
  EXPECT_NEAR(sensor.orient.o.angVel[0], -6 * kDegSnExtern, 1e-12);
  // one row: no rate
  ASSERT_EQ(Read("NumberOfAttitudePoints 1\nAttitudeTimeQuaternions\n" + row(3, q1)), 0u);
  // Read through Data() again, because r was taken from the previous table. The single row is
  // itself turned by 10 degrees, which must not count as motion.
  EXPECT_EQ(Data()->rates[2], 0.0);
}

TEST_F(SnExtern, RepeatingTableMapsTimesIntoItsSpan) {
  std::string rows;
  // Five rows from 100 to 200 s whose first Euler angle runs from 0 to 100 degrees. With the other
  // two angles zero, sequence 313 is a plain turn about z, so q3 and q4 describe it fully.
  for (int t = 100; t <= 200; t += 25)
    rows += std::to_string(t) + " " + std::to_string(t - 100) + " 0 0\n";
  ASSERT_EQ(
      Read("NumberOfAttitudePoints 5\nSequence 313\nRepeatPattern\nAttitudeTimeEulerAngles\n" +
           rows),
      0u);
  EXPECT_EQ(Data()->period, 100.0);
  // Whole periods of 100 s are added or taken away: 250 less one is 150, 377.5 less two is 177.5,
  // and -1000 plus eleven is 100. That last one falls on the seam and must give the first row, 0
  // degrees, not the last, 100 degrees.
  for (auto [t, same] :
       {std::pair{250.0, 150.0}, {30.0, 130.0}, {-1000.0, 100.0}, {377.5, 177.5}}) {
    EXPECT_EQ(At(same), 1);
    // A copy is needed, since the next update writes into the same quaternion.
    const QoTAsQuat want = sensor.orient.o.quat;
    EXPECT_EQ(At(t), 1) << t;
    EXPECT_NEAR(sensor.orient.o.quat.q3, want.q3, 1e-12) << t;
    EXPECT_NEAR(sensor.orient.o.quat.q4, want.q4, 1e-12) << t;
  }
}

TEST_F(SnExtern, ARepeatingTableWithoutASpanHoldsItsRow) {
  const double s = std::sin(0.3), c = std::cos(0.3);
  ASSERT_EQ(Read("NumberOfAttitudePoints 1\nRepeatPattern\nAttitudeTimeQuaternions\n100 " + Num(s) +
                 " 0 0 " + Num(c) + "\n"),
            0u);
  // One row spans no time, so the period is 0 and no time can be reduced by it. The table then
  // answers like one that does not repeat: 1 only at 100 s, with the row's attitude held on both
  // sides.
  EXPECT_EQ(Data()->period, 0.0);
  for (double t : {50.0, 100.0, 300.0}) {
    EXPECT_EQ(At(t), t == 100.0 ? 1 : 0) << t;
    EXPECT_NEAR(sensor.orient.o.quat.q1, s, 1e-15) << t;
    EXPECT_NEAR(sensor.orient.o.quat.q4, c, 1e-15) << t;
  }
}

TEST_F(SnExtern, RefusedTablesLeaveTheOldOne) {
  ASSERT_EQ(Read("NumberOfAttitudePoints 2\nAttitudeTimeQuaternions\n0 0 0 0 1\n10 0 0 0 1\n"), 0u);
  // Comparing this pointer later shows that a refused read leaves the very same array in place,
  // not merely equal values.
  const double* before = Data()->times;
  // NaN compares false with everything, so a plain test for descending times would let it through.
  // 4000000000 does not fit a signed 32-bit count.
  const std::string bodies[] = {
      // the search needs ascending times
      "NumberOfAttitudePoints 3\nAttitudeTimeQuaternions\n0 0 0 0 1\n20 0 0 0 1\n10 0 0 0 1\n",
      "NumberOfAttitudePoints 2\nAttitudeTimeEulerAngles\nnan 1 2 3\n10 1 2 3\n",
      // a count that cannot be a table's
      "NumberOfAttitudePoints -3\nAttitudeTimeQuaternions\n0 0 0 0 1\n",
      "NumberOfAttitudePoints 4000000000\nAttitudeTimeQuaternions\n0 0 0 0 1\n",
  };
  for (const std::string& body : bodies) {
    // Cleared for each body, so the message found afterwards must come from this read.
    pyxtest::Posts().clear();
    EXPECT_EQ(Read(body), 7002u) << body;
    EXPECT_EQ(Data()->times, before);
    EXPECT_EQ(Data()->count, 2);
    EXPECT_FALSE(pyxtest::Posts().empty());
  }
  // equal times are a table still
  EXPECT_EQ(
      Read(
          "NumberOfAttitudePoints 3\nAttitudeTimeQuaternions\n0 0 0 0 1\n10 0 0 0 1\n10 0 0 0 1\n"),
      0u);
  // no file at all, and no name
  const std::string missing = dir / "none.a";
  QoTSnAttFileName fn{nullptr, missing.c_str()};
  QoErr e = 0;
  QoSnReadAttitudeFile(nullptr, &sensor, &fn, e);
  EXPECT_EQ(e, 7002u);
  // A null request gives a different code, 3, from a file that cannot be read, 7002.
  QoSnReadAttitudeFile(nullptr, &sensor, nullptr, e);
  EXPECT_EQ(e, 3u);
  // Three rows remain from the table with equal times, so neither failed read touched it.
  EXPECT_EQ(Data()->count, 3);
}

TEST_F(SnExtern, AvailableTimesCopyAndCompare) {
  // Null and an empty list mean different things: null is no limit, empty is never available. The
  // flag keeps them apart once the list has been turned into intervals and deleted, which is the
  // caller's duty.
  auto available = [this](bool* isNull) {
    QoErr e = 0;
    auto* l = reinterpret_cast<QoTList*>(
        QoSnExternalAvailableTimes(nullptr, reinterpret_cast<QoWord>(&sensor), 0, e));
    *isNull = l == nullptr;
    auto out = ivtest::Intervals(l);
    if (l) QoUtListDelete(l, e);
    return out;
  };
  bool isNull = false;
  EXPECT_TRUE(available(&isNull).empty());  // no table: never available
  EXPECT_FALSE(isNull);
  ASSERT_EQ(Read("NumberOfAttitudePoints 2\nAttitudeTimeQuaternions\n40 0 0 0 1\n90 0 0 0 1\n"),
            0u);
  EXPECT_EQ(available(&isNull), (std::vector<std::pair<double, double>>{{40, 90}}));
  const double shift = -15;
  QoErr se = 0;
  QoSnExternalEpochUpdate(nullptr, reinterpret_cast<QoWord>(&sensor),
                          reinterpret_cast<QoWord>(&shift), se);
  // The shift is added to the stored times: 40 - 15 = 25 and 90 - 15 = 75.
  EXPECT_EQ(available(&isNull), (std::vector<std::pair<double, double>>{{25, 75}}));
  QoErr e = 0;
  auto* copy = static_cast<QoTSnPtExternal*>(QoSnPtExternalCopy(Data(), e));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->count, 2);
  EXPECT_EQ(copy->times[1], 75.0);
  // The copy must own its arrays, since it is freed separately while the sensor's table stays in
  // use.
  EXPECT_NE(copy->times, Data()->times);
  EXPECT_EQ(QoSnPtExternalCompare(copy, Data(), e), 0);
  // Changes one bit of the first character, so the tables differ in the file name alone. Were the
  // string shared, both would change and the comparison would still say equal.
  copy->fileName[0] ^= 1;
  EXPECT_EQ(QoSnPtExternalCompare(copy, Data(), e), 1);
  QoSnPtExternalFree(copy, e);
  ASSERT_EQ(Read("NumberOfAttitudePoints 2\nRepeatPattern\nAttitudeTimeQuaternions\n40 0 0 0 1\n90 "
                 "0 0 0 1\n"),
            0u);
  available(&isNull);
  EXPECT_TRUE(isNull);  // repeating: no limit of its own
}

}  // namespace

namespace ivtest {
namespace {

QoWord ScenarioEpoch(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>("1 Jan 2000 12:00:00.00");
}

// The file named in a sensor file, on a sensor of a satellite.
class SnExternFile : public SensorTree {
 protected:
  void ParentMethods() override {
    // Gives the scenario an epoch to answer with, against which the ScenarioEpoch line of the
    // attitude file can be measured.
    static const QoTMethod scen[] = {{"Epoch", ScenarioEpoch, 0}};
    QoErr e = 0;
    QoUtAddClassMethods("Scenario", scen, 1, e);
    ASSERT_EQ(e, 0u);
  }
  void SetUp() override {
    SensorTree::SetUp();
    // dates in files are read in the units of the date dimension
    QoErr u = 0;
    QoPyxInitUnits(u);
    QoUtDateSetLocalZone("Z", 0, u);
    ASSERT_EQ(u, 0u);
  }
  void Load() {
    QoTLoadRequest req{path.c_str(), dir.path().c_str(), 0, 0};
    ExecFirst(path.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&req), err);
  }
  QoTSnPtExternal* Data() const { return static_cast<QoTSnPtExternal*>(sn->orient.pointing->data); }
  pyxtest::TempFolder dir;
  QoErr err = 0;
};

TEST_F(SnExternFile, SensorFileNamesItsAttitudeFile) {
  dir.write("sn1.sn",
            "pyx.v.4.0\nBEGIN Sensor\n    Name sn1\nBEGIN Pointing\n    BEGIN External\n"
            "    Filename                spin.a\n    END External\nEND Pointing\nEND Sensor\n");
  // a minute after the scenario's epoch
  dir.write(
      "spin.a",
      "pyx.v.4.0\nBEGIN Attitude\nNumberOfAttitudePoints 2\nScenarioEpoch 1 Jan 2000 12:01:00.00\n"
      "AttitudeTimeAzElAngles\n0 0 90\n100 90 0\nEND Attitude\n");
  Load();
  ASSERT_STREQ(sn->orient.pointing->method->name, "External");
  ASSERT_EQ(Data()->count, 2);
  // The sensor file gives a bare name; the stored one includes the folder the sensor was loaded
  // from.
  EXPECT_EQ(Data()->fileName, dir / "spin.a");
  // The file's epoch is 60 s after the scenario's, so rows at 0 and 100 s are stored as 60 and
  // 160.
  EXPECT_NEAR(Data()->times[0], 60.0, 1e-6);
  EXPECT_NEAR(Data()->times[1], 160.0, 1e-6);
  // the sensor's available times are the table's, inside the parent's
  auto* l = reinterpret_cast<QoTList*>(ExecFirst(path.c_str(), QO_LOCAL, "AvailableTimes", 0, err));
  const auto times = Intervals(l);
  ASSERT_EQ(times.size(), 1u);
  EXPECT_NEAR(times[0].first, 60.0, 1e-6);
  QoUtListDelete(l, err);
  // the epoch moves: so does the table
  const double shift = 30;
  ExecFirst(path.c_str(), QO_LOCAL, "EpochUpdate", reinterpret_cast<QoWord>(&shift), err);
  EXPECT_NEAR(Data()->times[0], 90.0, 1e-6);
  // the pointing of a time inside the table
  const double t = 90.0;
  // After the shift, 90 s is the time of the first row, whose elevation is 90 degrees. The answer
  // is in radians, and the caller frees the record.
  auto* o = reinterpret_cast<QoTSnOrientExchange*>(
      ExecFirst(path.c_str(), QO_LOCAL, "GetOrientation", reinterpret_cast<QoWord>(&t), err));
  ASSERT_NE(o, nullptr);
  EXPECT_NEAR(o->elevation, 90 * kDegSnExtern, 1e-9);
  QoMMemFree(o, err);
}

TEST_F(SnExternFile, AnUnreadableFileStaysNamed) {
  dir.write("sn1.sn",
            "pyx.v.4.0\nBEGIN Sensor\n    Name sn1\nBEGIN Pointing\n    BEGIN External\n"
            "    Filename                gone.a\n    END External\nEND Pointing\nEND Sensor\n");
  Load();
  EXPECT_TRUE(PostedCode(7002));
  ASSERT_STREQ(sn->orient.pointing->method->name, "External");
  // Checked first, because the next line compares the characters with a string and needs a valid
  // pointer.
  ASSERT_NE(Data()->fileName, nullptr);
  EXPECT_EQ(Data()->fileName, dir / "gone.a");
  EXPECT_EQ(Data()->count, 0);
  // saving keeps the name
  QoTSnFileCtx ctx{sn, path.c_str(), dir.path().c_str()};
  FILE* f = std::tmpfile();
  QoSnSavePointing(f, &ctx, err);
  const std::string text = SensorStreamText(f);
  std::fclose(f);
  // Label and name are looked for separately, so the test does not depend on how the folder is
  // written between them.
  EXPECT_NE(text.find("    Filename                "), std::string::npos) << text;
  EXPECT_NE(text.find("gone.a\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace ivtest

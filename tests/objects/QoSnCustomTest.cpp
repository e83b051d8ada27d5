// The custom pattern: the three row forms of its file, the polygon distance of its field of
// view (closing side included), rows that stop early, the ring's closing clock, and the
// pattern in a sensor file: found in <home>/PyxData/Patterns, saved relative to it, and
// replaced by the default pattern when its file is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "SnPatternTree.h"
#include "astro/geometry/QoAsProjPat.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "objects/sensors/QoSensor.h"
#include "objects/sensors/QoSnCustom.h"
#include "objects/sensors/QoSnFile.h"
#include "objects/sensors/QoSnTypes.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestTree.h"

namespace fs = std::filesystem;

namespace {

// Exercises the custom sensor pattern on two levels. SnCustomData writes pattern text to a
// temporary file, reads it into a bare sensor, builds the outline and then checks points, margins
// and copies. SnCustomFile loads and saves a whole sensor object in a test tree that has its own
// home folder. Both fixtures send messages through RecordMessage into one shared warning list,
// which each SetUp clears, while error posts are checked through pyxtest.
constexpr double kPiSnCustom = 3.14159265358979323846;
constexpr double kDegSnCustom = kPiSnCustom / 180.0;

// The message handler is a plain function with no context argument, so what it records lives in a
// static that the tests can reach too.
std::vector<std::string>& Warnings() {
  static std::vector<std::string> w;
  return w;
}
// Keeps warnings and drops other severities. A null text is stored as an empty string, since a
// std::string cannot be built from null.
int32_t RecordMessage(int severity, int, int, QoErr, const char*, int, const char* text) {
  if (severity == QO_MSG_WARNING) Warnings().push_back(text ? text : "");
  return 0;
}

// Each row is a cone angle followed by a clock angle, in degrees.
const char kFour[] =
    "pyx.v.4.0\n# four corners\nNumberPoints 4\nHalfAngleAzimuthData\n10 0\n10 90\n10 180\n10 270\n"
    "EndHalfAngleAzimuthData\n";

class SnCustomData : public pyxtest::PostsTest {
 protected:
  void SetUp() override {
    PostsTest::SetUp();
    Warnings().clear();
    QoUtMsgSetHandler(0, 0, RecordMessage);
    QoErr e = 0;
    // The type list is emptied first so that Custom is the one type this fixture registers itself.
    QoSnPatternTypesFree(e);
    QoSnResetPrefs();
    QoSnRegisterCustom(e);
    ASSERT_EQ(e, 0u);
  }
  void TearDown() override {
    QoErr e;
    Drop();
    QoSnPatternTypesFree(e);
    PostsTest::TearDown();
  }
  // Runs before every Read and again in TearDown, so the pointers are cleared after the release
  // and nothing is freed twice.
  void Drop() {
    QoErr e;
    QoSnPatternFree(sensor.pattern, e);
    sensor.pattern = nullptr;
    if (sensor.outlines) QoUtListDelete(sensor.outlines, e);
    sensor.outlines = nullptr;
  }
  // A custom pattern read from the text; the outline (and so the polygon) built.
  QoTSnCustom* Read(const std::string& text, QoErr& e) {
    Drop();
    sensor.pattern = QoMMemNew<QoTSnPattern>(e);
    sensor.pattern->type = QoSnFindPatternType("Custom", e);
    sensor.pattern->type->newData(nullptr, &sensor, &sensor.pattern->data, e);
    const std::string file = dir.write("p.pat", text);
    // Starting from an error value shows that a successful read sets e to 0 itself.
    e = 1;
    QoSnCustomReadPattern(Data(), file.c_str(), e);
    // The outline build reports into its own variable, so the caller still sees the reader's
    // result in e.
    QoErr b = 0;
    QoSnBuildPatternOutline(nullptr, reinterpret_cast<QoWord>(&sensor), 0, b);
    return Data();
  }
  QoTSnCustom* Data() { return static_cast<QoTSnCustom*>(sensor.pattern->data); }
  // Turns cone and clock into a unit vector with the boresight along +z: cone 0 gives (0, 0, 1),
  // and clock 90 leans towards +y. The result is positive inside the pattern and negative outside.
  double Fov(double coneDeg, double clockDeg) {
    const double c = coneDeg * kDegSnCustom, k = clockDeg * kDegSnCustom;
    const double v[3] = {std::sin(c) * std::cos(k), std::sin(c) * std::sin(k), std::cos(c)};
    QoErr e = 1;
    const double m = QoSnCustomFov(Data(), v, e);
    EXPECT_EQ(e, 0u);
    return m;
  }
  QoTSensor sensor{};
  pyxtest::TempFolder dir;
};

TEST_F(SnCustomData, TheThreeRowFormsGiveConesAndTheHalfAngle) {
  // Mask rows are azimuth and elevation, and the cone is 90 less the elevation, so 60 gives 30.
  // PatternData rows are a distance and a clock, and the cone is the arctangent of distance over
  // reference distance: 20 / 20 gives 45. With no ReferenceDistance line, 1.763269807 gives 10
  // degrees, which corresponds to a reference of 10.
  const struct {
    const char* text;
    double cone, clock;  // of the second row, degrees
  } cases[] = {
      {kFour, 10, 90},
      {"pyx.v.4.0\nNumberPoints 4\nAzElMaskData\n0 60\n90 60\n180 60\n270 60\nEndAzElMaskData\n",
       30, 90},
      {"pyx.v.4.0\nReferenceDistance 20\nNumberPoints 3\nPatternData\n20 0\n20 120\n20 240\n", 45,
       120},
      {"pyx.v.4.0\nNumberPoints 3\nPatternData\n1.763269807 0\n1.763269807 120\n1.763269807 240\n",
       10, 120},
      // a later data keyword replaces the rows of an earlier one
      {"pyx.v.4.0\nNumberPoints 2\nAzElMaskData\n0 0\n90 0\nNumberPoints 3\nHalfAngleAzimuthData\n"
       "5 0\n7 100\n5 200\n",
       7, 100},
  };
  for (const auto& c : cases) {
    QoErr e;
    const QoTSnCustom* d = Read(c.text, e);
    EXPECT_EQ(e, 0u) << c.text;
    ASSERT_GE(d->count, 2) << c.text;
    EXPECT_NEAR(d->points[1].cone, c.cone * kDegSnCustom, 1e-9) << c.text;
    EXPECT_NEAR(d->points[1].clock, c.clock * kDegSnCustom, 1e-12) << c.text;
    // polar holds two numbers per point, the cone angle laid out flat along the clock direction,
    // so entries 2 and 3 belong to the second point.
    EXPECT_NEAR(d->polar[2], d->points[1].cone * std::cos(c.clock * kDegSnCustom), 1e-15);
    EXPECT_NEAR(d->polar[3], d->points[1].cone * std::sin(c.clock * kDegSnCustom), 1e-15);
    double most = 0;
    for (int32_t k = 0; k < d->count; ++k) most = std::max(most, d->points[k].cone);
    // The half angle is the widest cone among the rows, compared exactly because it is one of
    // those values and not a new calculation.
    EXPECT_EQ(d->halfAngle, most) << c.text;
    ASSERT_EQ(sensor.outlines->count, 1);
    EXPECT_EQ(static_cast<const QoTSnOutline*>(sensor.outlines->entries[0])->count, d->count);
    EXPECT_TRUE(Warnings().empty()) << Warnings()[0];
  }
  EXPECT_EQ(sensor.pattern->type->flag, 0);
}

TEST_F(SnCustomData, FieldOfViewIsThePolygonDistanceWithItsClosingSide) {
  QoErr e;
  Read(kFour, e);
  ASSERT_EQ(e, 0u);
  // a diamond of corners 10 degrees out: the boresight lies 10/sqrt(2) degrees from each side
  const double side = 10 / std::sqrt(2.0) * kDegSnCustom;
  // The margin is 100 times the squared distance to the nearest side, in radians. Here 7.07
  // degrees is 0.1234 rad, giving about 1.523.
  EXPECT_NEAR(Fov(0, 0), 100 * side * side, 1e-12);
  EXPECT_LT(Fov(20, 0), 0.0);
  // Along clock 45 the side is crossed at 7.07 degrees, so 6 lies inside and 8 outside.
  EXPECT_GT(Fov(6, 45), 0.0);
  EXPECT_LT(Fov(8, 45), 0.0);
  // near the side from the last corner back to the first
  const double gap = (10 / std::sqrt(2.0) - 6.5) * kDegSnCustom;
  // Clock 315 is halfway between the corners at 270 and 0, where the closing side is nearest.
  // Leaving that side out would give a larger distance here.
  EXPECT_NEAR(Fov(6.5, 315), 100 * gap * gap, 1e-12);
  const double over = (7.5 - 10 / std::sqrt(2.0)) * kDegSnCustom;
  EXPECT_NEAR(Fov(7.5, 315), -100 * over * over, 1e-12);
  // a file that repeats its first point closes the ring itself: the same margins
  Read("pyx.v.4.0\nNumberPoints 5\nHalfAngleAzimuthData\n10 0\n10 90\n10 180\n10 270\n10 0\n", e);
  // The repeated point is kept as a fifth point and not merged with the first.
  ASSERT_EQ(Data()->count, 5);
  EXPECT_NEAR(Fov(6.5, 315), 100 * gap * gap, 1e-12);
  EXPECT_NEAR(Fov(0, 0), 100 * side * side, 1e-12);
  // the last point closes a turn further on; its sines, cosines and polar point stay
  const QoTSnOutlinePt& last = Data()->points[4];
  EXPECT_NEAR(last.clock, 2 * kPiSnCustom, 1e-15);
  // The sine of a floating-point 2 pi is not exactly zero, so an exact 0.0 shows that the value
  // still comes from the clock of 0 in the file.
  EXPECT_EQ(last.sinClock, 0.0);
  EXPECT_EQ(Data()->polar[8], Data()->polar[0]);
  // a ring running the other way closes a turn back
  Read("pyx.v.4.0\nNumberPoints 5\nHalfAngleAzimuthData\n10 0\n10 -90\n10 -180\n10 -270\n10 0\n",
       e);
  // The clocks fall from 0 to -270, so the closing point continues downwards to -360 and does not
  // jump back to 0.
  EXPECT_NEAR(Data()->points[4].clock, -2 * kPiSnCustom, 1e-15);
  EXPECT_GT(Fov(3, 200), 0.0);
  // no points: outside everywhere
  Read("pyx.v.4.0\nNumberPoints 0\nHalfAngleAzimuthData\n", e);
  EXPECT_EQ(Data()->count, 0);
  // With no polygon to measure against, the answer is a plain -1 even on the boresight, and no
  // outline is added to the list.
  EXPECT_EQ(Fov(0, 0), -1.0);
  EXPECT_EQ(sensor.outlines->count, 0);
}

TEST_F(SnCustomData, RowsThatStopEarlyAreTheRowsRead) {
  // Reading ends at the first row that is missing, not a number or out of range. In the second
  // case the valid row after "oops" is not picked up, so the count is 3. The last case announces
  // more points than an int32_t can hold and still gives the three rows present.
  const struct {
    const char* text;
    int32_t count;
  } cases[] = {
      {"pyx.v.4.0\nNumberPoints 6\nHalfAngleAzimuthData\n10 0\n10 90\n10 180\n10 270\n", 4},
      {"pyx.v.4.0\nNumberPoints 6\nHalfAngleAzimuthData\n10 0\n10 90\n10 180\n10 oops\n10 0\n", 3},
      {"pyx.v.4.0\nNumberPoints 6\nHalfAngleAzimuthData\n10 0\n10 90\n10 180\n1e300 270\n", 3},
      {"pyx.v.4.0\nNumberPoints 999999999999\nAzElMaskData\n0 80\n120 80\n240 80\n", 3},
  };
  for (const auto& c : cases) {
    Warnings().clear();
    QoErr e;
    const QoTSnCustom* d = Read(c.text, e);
    EXPECT_EQ(e, 0u);
    EXPECT_EQ(d->count, c.count) << c.text;
    ASSERT_EQ(sensor.outlines->count, 1);
    const auto* o = static_cast<const QoTSnOutline*>(sensor.outlines->entries[0]);
    ASSERT_EQ(o->count, c.count);
    // A zero cone would mean that the outline had picked up entries beyond the rows really read.
    for (int32_t k = 0; k < o->count; ++k) EXPECT_GT(o->points[k].cone, 0.0) << k;
    // One warning per file, naming the file and the number of rows it holds.
    ASSERT_EQ(Warnings().size(), 1u) << c.text;
    EXPECT_NE(Warnings()[0].find(dir / "p.pat"), std::string::npos) << Warnings()[0];
    EXPECT_NE(Warnings()[0].find(" holds " + std::to_string(c.count)), std::string::npos)
        << Warnings()[0];
  }
}

TEST_F(SnCustomData, UnreadableFilesChangeNothing) {
  QoErr e;
  QoTSnCustom* d = Read(kFour, e);
  ASSERT_EQ(d->count, 4);
  // The bad text goes into data that already holds four points. If its 50 degree row got through,
  // both the count and the half angle would change.
  for (const char* text : {"not a version\nNumberPoints 1\nHalfAngleAzimuthData\n50 0\n", ""}) {
    pyxtest::Posts().clear();
    const std::string file = dir.write("bad.pat", text);
    // Cleared before each read so that 7002 has to come from this call.
    e = 0;
    QoSnCustomReadPattern(d, file.c_str(), e);
    EXPECT_EQ(e, 7002u);
    EXPECT_EQ(d->count, 4);
    EXPECT_EQ(d->halfAngle, 10 * kDegSnCustom);
    EXPECT_TRUE(pyxtest::Posted(file));
  }
  QoSnCustomReadPattern(d, (dir / "none.pat").c_str(), e);
  EXPECT_EQ(e, 7002u);
  QoSnCustomReadPattern(d, nullptr, e);
  EXPECT_EQ(e, 7002u);
  EXPECT_TRUE(pyxtest::Posted("Null input file"));

  // a copy has the points and no polygon until its outline is built; names compare exactly
  d->fileName = QoDbNewText("/a/four.pat", e);
  auto* c = static_cast<QoTSnCustom*>(sensor.pattern->type->copyData(d, e));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->count, 4);
  // The copy has its own block of points, so either pattern can be freed without touching the
  // other.
  EXPECT_NE(c->points, d->points);
  EXPECT_EQ(c->points[2].clock, d->points[2].clock);
  EXPECT_EQ(c->polygon, nullptr);
  EXPECT_NE(d->polygon, nullptr);
  EXPECT_EQ(sensor.pattern->type->compare(c, d, e), 0);
  c->halfAngle = 1;
  // A different half angle does not make the patterns differ; the file name does, and changing one
  // letter's case is enough.
  EXPECT_EQ(sensor.pattern->type->compare(c, d, e), 0);
  c->fileName[1] = 'A';
  EXPECT_EQ(sensor.pattern->type->compare(c, d, e), 1);
  // The copy was never attached to the sensor, so Drop would not release it.
  sensor.pattern->type->freeData(c, e);
}

// ---- in a sensor file

std::string& HomeDir() {
  // Home hands out a pointer to this string's characters, so the string has to outlive the call.
  static std::string h;
  return h;
}
QoWord Home(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(HomeDir().c_str());
}

using sntest::kSn;

class SnCustomFile : public pyxtest::PostsTest {
 protected:
  void SetUp() override {
    PostsTest::SetUp();
    Warnings().clear();
    QoUtMsgSetHandler(0, 0, RecordMessage);
    // The home path and its pattern folder are in place before the tree is made, so a lookup
    // through Home finds them.
    HomeDir() = home.path();
    fs::create_directories(home / "PyxData/Patterns/fans");
    QoErr err = 0;
    ASSERT_EQ(sntest::MakeSensorTree({{"Home", Home, 0}}, {}), 0u);
    // The sensor belongs to the tree, so TearDown removes the tree and does not free sn itself.
    sn = reinterpret_cast<QoTSensor*>(QoUtGetInstData(kSn, err));
    ASSERT_NE(sn, nullptr);
  }
  void TearDown() override {
    sntest::RemoveSensorTree();
    PostsTest::TearDown();
  }
  // Returns the load's error without checking it, because the fallback test judges the outcome by
  // the pattern and the posts.
  QoErr Load() {
    QoTLoadRequest req{kSn, dir.path().c_str(), 0, 0};
    QoErr err = 0;
    QoSnLoad(kSn, reinterpret_cast<QoWord>(sn), reinterpret_cast<QoWord>(&req), err);
    return err;
  }
  std::string Save() {
    QoTDbSaveRequest req{kSn, dir.path().c_str(), 0, 0, 0, 0};
    QoErr err = 0;
    QoSnSave(kSn, reinterpret_cast<QoWord>(sn), reinterpret_cast<QoWord>(&req), err);
    EXPECT_EQ(err, 0u);
    return pyxtest::TempFolder::read(dir / "sn1.sn");
  }
  // The block states a half angle of 4 while kFour reaches 10, so a test can tell which of the two
  // was kept.
  void SensorFile(const std::string& patternFile) {
    dir.write("sn1.sn",
              "pyx.v.4.0\nBEGIN Sensor\n    Name sn1\nBEGIN Pattern\n  BEGIN Custom\n"
              "    CustomPatternFile   " +
                  patternFile +
                  "\n    InviewHalfAngle 4\n"
                  "  END Custom\nEND Pattern\nEND Sensor\n");
  }
  const QoTSnCustom* Custom() {
    EXPECT_STREQ(sn->pattern->type->name, "Custom");
    return static_cast<const QoTSnCustom*>(sn->pattern->data);
  }
  pyxtest::TempFolder home, dir;
  QoTSensor* sn = nullptr;
};

TEST_F(SnCustomFile, PatternFilesStayRelativeToThePatternFolder) {
  const std::string inHome = home.write("PyxData/Patterns/fans/four.pat", kFour);
  // The name is given with a backslash, yet the full name and the saved text below both use
  // forward slashes.
  SensorFile("fans\\four.pat");
  EXPECT_EQ(Load(), 0u);
  ASSERT_STREQ(Custom()->fileName, inHome.c_str());
  EXPECT_EQ(Custom()->count, 4);
  EXPECT_EQ(Custom()->halfAngle, 10 * kDegSnCustom);  // the file's widest point over the block's 4
  ASSERT_EQ(sn->outlines->count, 1);
  const double bore[3] = {0, 0, 1};
  QoErr e = 0;
  EXPECT_GT(sn->pattern->type->fov(sn->pattern->data, bore, e), 0.0);

  const std::string first = Save();
  EXPECT_NE(
      first.find(
          "\n    BEGIN Custom\n\n\nBEGIN Custom\n\n    CustomPatternFile       fans/four.pat\n"
          "    InviewHalfAngle             1.000000000000e+01\n\nEND Custom\n\n    END Custom\n"),
      std::string::npos)
      << first;
  // the saved file loads into the same pattern and saves the same
  ASSERT_EQ(Load(), 0u);
  // The second load goes into the same sensor, so it also covers replacing a pattern that is
  // already there.
  EXPECT_STREQ(Custom()->fileName, inHome.c_str());
  EXPECT_EQ(Save(), first);

  // a file elsewhere keeps its full name
  const std::string beside = dir.write("mine.pat", kFour);
  SensorFile(beside);
  ASSERT_EQ(Load(), 0u);
  EXPECT_STREQ(Custom()->fileName, beside.c_str());
  EXPECT_NE(Save().find("    CustomPatternFile       " + beside + "\n"), std::string::npos);
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(SnCustomFile, MissingOrUnreadableFileFallsBackToTheDefaultPattern) {
  SensorFile("fans/gone.pat");
  Load();
  EXPECT_STREQ(sn->pattern->type->name, "Conical");
  ASSERT_EQ(sn->outlines->count, 1);
  // the four posts, in order
  const std::vector<pyxtest::Post>& p = pyxtest::Posts();
  const char* want[] = {"QoSnCustom", kSn, "Pattern file not found.",
                        "Setting to Default Sensor Definition."};
  // The position only moves forward, so the texts must appear in this order, though other posts
  // may lie between them.
  size_t at = 0;
  for (const char* w : want) {
    while (at < p.size() && p[at].text.find(w) == std::string::npos) ++at;
    // Stops the test before p[at] could be read past the end.
    ASSERT_LT(at, p.size()) << w;
    EXPECT_EQ(p[at].code, 7002u) << w;
    ++at;
  }
  // The loop above would accept further 7002 posts, so the total is checked separately.
  EXPECT_EQ(
      std::count_if(p.begin(), p.end(), [](const pyxtest::Post& x) { return x.code == 7002u; }), 4);

  // a file that is there but is not a pattern file: named, then the same fallback
  pyxtest::Posts().clear();
  // The text lacks the version line that the pattern files above begin with, so the file is found
  // but cannot be read as a pattern.
  const std::string bad = home.write("PyxData/Patterns/bad.pat", "NumberPoints 3\n");
  SensorFile("bad.pat");
  Load();
  EXPECT_STREQ(sn->pattern->type->name, "Conical");
  EXPECT_TRUE(pyxtest::Posted(bad));
  EXPECT_TRUE(pyxtest::Posted("Setting to Default Sensor Definition."));
}

}  // namespace

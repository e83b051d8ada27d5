// The RCS extension: table look-up against scipy and numpy, aspect angles, the file reader's
// faults, the block, inheritance, limits, the bistatic limit and the radar state's use of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "../../platform/TempFolder.h"
#include "RadarScene.h"
#include "addons/radar/QoRdrRcs.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoDbSubObj.h"
#include "core/QoMMem.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestScenario.h"

namespace {

// The tables and records hold angles in radians while the files list degrees: a BistatLimitAngle
// of 30 is expected back as kPi / 6.
constexpr double kPi = 3.14159265358979323846;
const std::string kData = PYX_TEST_DATA_DIR "/radar/";
const char* kScenRdrRcs = "/Application/PYX/Scenario/s1";
const std::string kSatRdrRcs = std::string(kScenRdrRcs) + "/Satellite/v1";
const std::string kFacRdrRcs = std::string(kScenRdrRcs) + "/Facility/f1";

// The file name is the same for each text, so one text is loaded before the next is written. The
// table returned belongs to the test, which gives it back with QoRdrRcsFreeTable.
QoTRdrRcsTable* ReadText(const pyxtest::TempFolder& dir, const std::string& body, QoErr& err) {
  const std::string p = dir.write("t.rcs", body);
  return QoRdrRcsReadFile(p.c_str(), err);
}

// The numbers of each line of a reference table (comment lines passed over).
std::vector<std::vector<double>> Rows(const std::string& file) {
  // A file that does not open gives no rows and no error, which is why the callers assert a least
  // number of rows before they loop.
  std::vector<std::vector<double>> rows;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::vector<double> row;
    // Reading stops at the first word that is not a number; what came before it stays in the row.
    for (double v; s >> v;) row.push_back(v);
    rows.push_back(row);
  }
  return rows;
}

// Each reference row holds rho, theta and the value expected there, both angles in the unit the
// aspect uses, so the numbers go in without conversion.
TEST(RcsTable, GridAgreesWithScipyAndClampsAtItsEdges) {
  QoErr e;
  QoTRdrRcsTable* t = QoRdrRcsReadFile((kData + "grid.rcs").c_str(), e);
  ASSERT_EQ(e, 0u);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->grid, nullptr);
  EXPECT_EQ(t->rhoFromZ, 0);
  EXPECT_EQ(t->grid->nRho, 8);
  EXPECT_EQ(t->grid->nTheta, 8);
  const auto rows = Rows(kData + "grid_ref.txt");
  ASSERT_GT(rows.size(), 200u);
  for (const auto& row : rows) {
    // The members are set in the order rhoFromZ, rho, theta, value; the value starts at zero and
    // is filled in by the look-up.
    QoTRdrRcsAspect a{0, row[0], row[1], 0};
    QoRdrRcsTableValue(t, &a, e);
    ASSERT_EQ(e, 0u);
    EXPECT_NEAR(a.value, row[2], 1e-12) << a.rho << " " << a.theta;
  }
  QoRdrRcsFreeTable(t, e);
}

TEST(RcsTable, CurveIsSortedByRhoAndAgreesWithNumpy) {
  QoErr e;
  QoTRdrRcsTable* t = QoRdrRcsReadFile((kData + "curve.rcs").c_str(), e);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->curve, nullptr);
  EXPECT_EQ(t->rhoFromZ, 1);
  // The comparison is strict, so two points with an equal rho would fail as well as two out of
  // order.
  for (int i = 1; i < t->curve->count; ++i) EXPECT_LT(t->curve->rho[i - 1], t->curve->rho[i]);
  const auto rows = Rows(kData + "curve_ref.txt");
  ASSERT_GT(rows.size(), 50u);
  for (const auto& row : rows) {
    // A curve has no theta, so its reference rows have two columns and theta is left at zero.
    QoTRdrRcsAspect a{1, row[0], 0, 0};
    QoRdrRcsTableValue(t, &a, e);
    EXPECT_NEAR(a.value, row[1], 1e-12) << a.rho;
  }
  QoRdrRcsFreeTable(t, e);
}

TEST(RcsTable, AspectAngles) {
  // The curve holds no points: the angles follow from the direction and the axis alone, and the
  // pointer just has to be set. The end of the test shows that a null one gives 5001.
  QoTRdrRcsCurve curve{};
  QoTRdrRcsTable t{};
  t.isSymmetric = 1;
  t.curve = &curve;
  struct Case {
    int fromZ;
    double v[3];
    double rho, theta;
  };
  // Rho is the angle between the direction and the chosen axis, and theta the angle about that
  // axis. For {0, 1, 0} from X, rho is acos(0) = pi/2 and theta is atan2(1, 0) = pi/2, z being the
  // second argument. For {0, -1e-9, -1} a plain atan2 would give -pi + 1e-9, outside the 1e-12
  // allowed below, so the expected -pi needs the small component to be treated as zero with its
  // sign kept. For {-1, 1, 0} from Z, atan2(1, -1) is 3 pi / 4.
  const Case cases[] = {
      {0, {5, 0, 0}, 0, 0},                   // along the X axis
      {0, {-2, 0, 0}, kPi, 0},                // opposite it
      {1, {0, 0, 3}, 0, 0},                   // along Z
      {1, {0, 0, -3}, kPi, 0},                // opposite Z
      {0, {0, 1, 0}, kPi / 2, kPi / 2},       // theta from the other component (z for X)
      {0, {0, 0, -1}, kPi / 2, kPi},          // o negative, v_y zero
      {0, {0, -1e-9, -1}, kPi / 2, -kPi},     // o and v_y negative, v_y below 1e-6 of |v|
      {1, {-1, 1, 0}, kPi / 2, 3 * kPi / 4},  // the Z axis measures theta from x
  };
  for (const Case& c : cases) {
    // One table serves the whole list; just its axis changes from case to case.
    t.rhoFromZ = c.fromZ;
    QoTRdrRcsAspect a{};
    QoErr e;
    QoRdrRcsAspectAngles(&t, c.v, &a, e);
    ASSERT_EQ(e, 0u);
    EXPECT_NEAR(a.rho, c.rho, 1e-12) << c.v[0] << " " << c.v[1] << " " << c.v[2];
    EXPECT_NEAR(a.theta, c.theta, 1e-12) << c.v[0] << " " << c.v[1] << " " << c.v[2];
    // The aspect carries the axis its rho was measured from, so a caller can tell which axis the
    // angles refer to without the table.
    EXPECT_EQ(a.rhoFromZ, c.fromZ);
  }
  t.curve = nullptr;  // a symmetric table without its curve
  QoTRdrRcsAspect a{};
  QoErr e;
  const double v[3] = {1, 0, 0};
  QoRdrRcsAspectAngles(&t, v, &a, e);
  EXPECT_EQ(e, 5001u);
}

// gtest builds the fixture anew for each test, so no test finds the files of another in this
// folder.
class RcsFile : public pyxtest::PostsTest {
 protected:
  pyxtest::TempFolder dir;
};

TEST_F(RcsFile, Faults) {
  const std::string head = "pyx.v.4.0\nBEGIN RCS\n";
  // This opening announces a two by two grid, so the reader expects four data lines of rho, theta
  // and value after it.
  const std::string grid = head + "IsSymmetric No\nRhoPoints 2\nThetaPoints 2\nRCSData\n";
  struct Case {
    const char* what;
    std::string text;
    QoErr code;
    const char* posted;
  };
  // The text posted is checked beside the code because most of these faults share 5002. In "a pair
  // missing" the lines give rho 0 and 10 and theta 0 and 10, but the fourth repeats 0 0 where 10
  // 10 is needed, hence 5003. The count 46341 is the smallest whose square, 2147488281, is beyond
  // the largest 32-bit signed integer, 2147483647.
  const Case cases[] = {
      {"no version line", "BEGIN RCS\nIsSymmetric Yes\nRhoPoints 1\nRCSData\n0 1\nEND RCS\n", 5002,
       "version"},
      {"RhoPoints first", head + "RhoPoints 2\nIsSymmetric Yes\nRCSData\n0 1\n9 2\n", 5002,
       "before IsSymmetric"},
      {"ThetaPoints of a curve",
       head + "IsSymmetric Yes\nThetaPoints 2\nRhoPoints 1\nRCSData\n0 1\n", 5002, "symmetric"},
      {"no data", head + "IsSymmetric No\nRhoPoints 2\nThetaPoints 2\nEND RCS\n", 5002, "no table"},
      {"a pair missing", grid + "0 0 1\n0 10 2\n10 0 3\n0 0 4\nEND RCS\n", 5003,
       "Matrix not evenly spaced"},
      {"product too large",
       head + "IsSymmetric No\nRhoPoints 46341\nThetaPoints 46341\nRCSData\n0 0 1\n", 5002,
       "too large"},
      {"bad number", grid + "0 0 1\n0 x 2\n", 5002, "does not read"},
      {"negative count", head + "IsSymmetric Yes\nRhoPoints -3\nRCSData\n0 1\n", 5002,
       "not a count"},
  };
  for (const Case& c : cases) {
    // Without this a post left by the case before could satisfy the checks of this one.
    pyxtest::Posts().clear();
    QoErr e;
    QoTRdrRcsTable* t = ReadText(dir, c.text, e);
    EXPECT_EQ(t, nullptr) << c.what;
    EXPECT_EQ(e, c.code) << c.what;
    EXPECT_TRUE(pyxtest::Posted(c.posted)) << c.what;
    EXPECT_TRUE(pyxtest::Posted(dir.path())) << c.what << ": the post names the file";
    // When the case passes, t is null and the call has nothing to free; when it fails, this gives
    // back the table that was loaded.
    QoRdrRcsFreeTable(t, e);
  }
  QoErr e;
  // A null path is answered with 3, a path that does not open with 5002, and neither gives a
  // table.
  EXPECT_EQ(QoRdrRcsReadFile(nullptr, e), nullptr);
  EXPECT_EQ(e, 3u);
  EXPECT_EQ(QoRdrRcsReadFile((dir.path() + "/missing.rcs").c_str(), e), nullptr);
  EXPECT_EQ(e, 5002u);
}

TEST_F(RcsFile, AcceptedShapes) {
  const std::string head = "pyx.v.4.0\nBEGIN RCS\n";
  QoErr e;
  // a pair listed twice still loads (the counts only say how many lines to read; the axes
  // come from the data), and the first line's value stands
  QoTRdrRcsTable* t = ReadText(dir,
                               head +
                                   "IsSymmetric No\nRhoPoints 5\nThetaPoints 1\nRCSData\n"
                                   "0 0 1\n0 0 7\n0 90 2\n90 0 3\n90 90 4\nEND RCS\n",
                               e);
  ASSERT_NE(t, nullptr);
  QoTRdrRcsAspect a{0, 0, 0, 0};
  QoRdrRcsTableValue(t, &a, e);
  EXPECT_DOUBLE_EQ(a.value, 1);
  // The middle of the cell: at 45 degrees of theta the two rho lines give 1.5 and 3.5, and halfway
  // between them is 2.5.
  a = {0, kPi / 4, kPi / 4, 0};
  QoRdrRcsTableValue(t, &a, e);
  EXPECT_NEAR(a.value, 2.5, 1e-12);
  QoRdrRcsFreeTable(t, e);

  // counts far beyond the lines present: only the lines read are kept
  t = ReadText(dir,
               head +
                   "IsSymmetric No\nRhoPoints 1000000\nThetaPoints 2000\nRCSData\n"
                   "# comment line\n0 0 1\n0 90 2\n90 0 3\n90 90 4\n",
               e);
  ASSERT_NE(t, nullptr);
  // The product of the counts, 1000000 x 2000 = 2000000000, still fits a 32-bit signed integer, so
  // it is not refused as 46341 x 46341 is. The four lines give two values on each axis.
  EXPECT_EQ(t->grid->nRho, 2);
  EXPECT_EQ(t->grid->nTheta, 2);
  QoRdrRcsFreeTable(t, e);

  // one rho value: constant along rho, linear in theta; a one-line curve: constant
  t = ReadText(
      dir,
      head + "IsSymmetric No\nRhoPoints 1\nThetaPoints 2\nRCSData\n30 0 -4\n30 90 6\nEND RCS\n", e);
  ASSERT_NE(t, nullptr);
  // Rho is 2 radians, about 115 degrees, far from the table's single 30, and has no effect. Theta
  // is halfway from 0 to 90 degrees, so the value is halfway from -4 to 6, which is 1.
  a = {0, 2.0, kPi / 4, 0};
  QoRdrRcsTableValue(t, &a, e);
  EXPECT_NEAR(a.value, 1, 1e-12);
  QoRdrRcsFreeTable(t, e);
  t = ReadText(
      dir, head + "RhoAxis RhoFromZ\nIsSymmetric True\nRhoPoints 1\nRCSData\n45 -3.5\nEND RCS\n",
      e);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->rhoFromZ, 1);
  // The single point is at 45 degrees, about 0.785 radians, so these lie below and above it. There
  // is no second point to interpolate towards, and a division by a zero width would show as a
  // value that is not finite.
  for (double rho : {0.0, 0.7, 3.0}) {
    a = {0, rho, 0, 0};
    QoRdrRcsTableValue(t, &a, e);
    EXPECT_DOUBLE_EQ(a.value, -3.5);
    EXPECT_TRUE(std::isfinite(a.value));
  }
  // the data stop early at the end of the block
  QoRdrRcsFreeTable(t, e);
  t = ReadText(dir, head + "IsSymmetric Yes\nRhoPoints 5\nRCSData\n0 1\n90 3\nEND RCS\n", e);
  ASSERT_NE(t, nullptr);
  // Five points were announced, but END RCS after two ends the data without a fault, and the count
  // is that of the lines read.
  EXPECT_EQ(t->curve->count, 2);
  QoRdrRcsFreeTable(t, e);
}

// A scenario with a satellite and a facility, each carrying the extension.
class RcsObjects : public pyxtest::PostsTest {
 protected:
  pyxtest::TempFolder dir;
  static QoWord New(const char*, QoWord, QoWord, QoErr& err) {
    err = 0;
    return reinterpret_cast<QoWord>(QoMMemAlloc(1, 16, err));
  }
  static QoWord Free(const char*, QoWord data, QoWord, QoErr& err) {
    QoMMemFree(reinterpret_cast<void*>(data), err);
    return 0;
  }
  void SetUp() override {
    // The base is set up first and, in TearDown, torn down last, so the scenario lives wholly
    // inside the base fixture's own set-up.
    PostsTest::SetUp();
    pyxtest::ScenarioBuilder b;
    for (const char* c : {"Application", "Scenario", "Satellite", "Facility"})
      b.StandIn(c, {{"NEW", New, 0}, {"UNLOAD", Free, 0}});
    // Application gets no extension, so the scenario is the topmost object with a definition for
    // the others to inherit.
    for (const char* c : {"Scenario", "Satellite", "Facility"})
      b.Extension(c, "RCS", QoRdrRcsMethods);
    // Satellite and Facility share one level, directly under the scenario. The names v1 and f1
    // have to agree with the path constants at the top.
    b.Levels({{"Satellite", "Facility"}}).Object("Satellite", "v1").Object("Facility", "f1");
    // A failed assertion here skips the test body, but gtest still calls TearDown, so what was
    // built so far is removed.
    ASSERT_EQ(b.Build(), 0u) << b.Failure();
  }
  void TearDown() override {
    pyxtest::ScenarioBuilder::Remove();
    PostsTest::TearDown();
  }
  // This is the object's live record and not a copy: what a test writes through it is what the
  // next ComputeRCS sees.
  static QoTRdrRcsExt* Ext(const std::string& path) {
    return reinterpret_cast<QoTRdrRcsExt*>(pyxtest::ExtData(path, "RCS"));
  }
  // The method answers with an allocated result, which is copied out and freed here so that the
  // tests have nothing to release. When there is no result, the copy returned is zero throughout,
  // so a value of 0 means something just when e is looked at too.
  static QoTRdrRcsResult Compute(const std::string& path, const QoTRdrRcsGeom& g, QoErr& e) {
    QoTRdrRcsRequest req{0.1, nullptr, &g};
    auto* r = reinterpret_cast<QoTRdrRcsResult*>(
        ExecFirst(path.c_str(), QO_LOCAL, "ComputeRCS", reinterpret_cast<QoWord>(&req), e));
    QoTRdrRcsResult out{};
    if (r) out = *r;
    // The free gets an error variable of its own; with e it could overwrite the code that the
    // caller is to check.
    QoErr fe;
    QoMMemFree(r, fe);
    return out;
  }
  // Reads an RCS block into an object's record, as the Extensions reader hands it over.
  static void LoadBlock(const std::string& path, const std::string& dirPath,
                        const std::string& text) {
    // END RCS is added here, so the tests write just the words of the block. The text must stay in
    // place until the stream is closed, since fmemopen reads straight from this buffer.
    std::string body = text + "\nEND RCS\n";
    FILE* f = fmemopen(body.data(), body.size(), "r");
    QoTDbExtLoadRequest req{path.c_str(), dirPath.c_str(), f, 0};
    QoErr e;
    ExecFirst(path.c_str(), QO_LOCAL, "LoadRCSExt", reinterpret_cast<QoWord>(&req), e);
    std::fclose(f);
  }
  static std::string SaveBlock(const std::string& path) {
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    QoTDbExtSaveRequest req{path.c_str(), nullptr, f, 0, 0};
    QoErr e;
    ExecFirst(path.c_str(), QO_LOCAL, "SaveRCSExt", reinterpret_cast<QoWord>(&req), e);
    // open_memstream settles the buffer and its length at a flush or close, so the string is made
    // after fclose. The buffer is then the caller's to free.
    std::fclose(f);
    std::string s(buf, len);
    std::free(buf);
    return s;
  }
};

TEST_F(RcsObjects, DefaultsInheritanceAndLimits) {
  const QoTRdrRcsGeom g{{1, 0, 0}, 0, 0, 0};
  QoTRdrRcsExt* scen = Ext(kScenRdrRcs);
  QoTRdrRcsExt* sat = Ext(kSatRdrRcs);
  ASSERT_NE(scen, nullptr);
  ASSERT_NE(sat, nullptr);
  EXPECT_EQ(scen->inherited, 0);
  EXPECT_EQ(sat->inherited, 1);
  // The default limit is half a turn, the largest angle two directions can make, so no bistatic
  // angle lies beyond it.
  EXPECT_DOUBLE_EQ(sat->bistatLimitAngle, kPi);
  QoErr e;
  EXPECT_EQ(Compute(kScenRdrRcs, g, e).value, 0.0);  // a new scenario: a constant 0 dBsm
  scen->constantValue = 12.5;
  scen->clutterCoef = -7;
  QoTRdrRcsResult r = Compute(kSatRdrRcs, g, e);
  EXPECT_EQ(e, 0u);
  EXPECT_DOUBLE_EQ(r.value, 12.5);  // the satellite answers its scenario's definition
  EXPECT_DOUBLE_EQ(r.clutterCoef, -7);
  sat->inherited = 0;
  // Both values are outside the range the answer is held to: 300 is to come back as 200 and -250
  // as -200.
  sat->constantValue = 300;
  sat->clutterCoef = -250;
  r = Compute(kSatRdrRcs, g, e);
  EXPECT_DOUBLE_EQ(r.value, 200);
  EXPECT_DOUBLE_EQ(r.clutterCoef, -200);
  sat->constantValue = -1e9;
  EXPECT_DOUBLE_EQ(Compute(kSatRdrRcs, g, e).value, -200);
  // no geometry block: 4000 and no result
  QoTRdrRcsRequest req{0.1, nullptr, nullptr};
  EXPECT_EQ(
      ExecFirst(kSatRdrRcs.c_str(), QO_LOCAL, "ComputeRCS", reinterpret_cast<QoWord>(&req), e), 0);
  EXPECT_EQ(e, 4000u);
}

TEST_F(RcsObjects, BistaticLimitKeepsTheTableAngles) {
  std::ifstream src(kData + "curve.rcs");
  std::stringstream body;
  body << src.rdbuf();
  // The table is put into the folder handed over with the block, because the block names it by a
  // bare file name.
  dir.write("curve.rcs", body.str());
  LoadBlock(
      kSatRdrRcs, dir.path(),
      "\tInherited No\n\tExternalFile curve.rcs\n\tBistaticLimited Yes\n\tBistatLimitValue -33\n"
      "\tBistatLimitAngle 30\n\tClutterCoef -10");
  QoTRdrRcsExt* sat = Ext(kSatRdrRcs);
  ASSERT_NE(sat->table, nullptr);
  EXPECT_EQ(sat->useConstant, 0);
  EXPECT_NEAR(sat->bistatLimitAngle, kPi / 6, 1e-15);
  QoTRdrRcsGeom g{{0, 0, -1}, 0, 0, 0.1};  // opposite the table's Z axis
  QoErr e;
  QoTRdrRcsResult in = Compute(kSatRdrRcs, g, e);
  EXPECT_EQ(in.hasTable, 1);
  EXPECT_NEAR(in.rho, kPi, 1e-12);
  // The same aspect is looked up straight in the table, so the value expected follows the data
  // file and is not written down here.
  QoTRdrRcsAspect a{1, kPi, 0, 0};
  QoRdrRcsTableValue(sat->table, &a, e);
  EXPECT_DOUBLE_EQ(in.value, a.value);
  // 0.6 radians is about 34.4 degrees and over the limit, where 0.1 was about 5.7 and under it.
  // The limit value takes the place of the table's value, while the table flag, the axis and rho
  // are still filled in.
  g.bistaticAngle = 0.6;  // beyond 30 degrees
  QoTRdrRcsResult out = Compute(kSatRdrRcs, g, e);
  EXPECT_DOUBLE_EQ(out.value, -33);
  EXPECT_EQ(out.hasTable, 1);
  EXPECT_EQ(out.rhoFromZ, 1);
  EXPECT_NEAR(out.rho, kPi, 1e-12);
  EXPECT_DOUBLE_EQ(out.clutterCoef, -10);
}

TEST_F(RcsObjects, BlockReadAndWritten) {
  // This tries the loose spellings: a comment line, "false" and "on" as switches, and a word the
  // reader does not know, which is passed over. The angle -200 is out of range and is expected to
  // become half a turn.
  LoadBlock(kSatRdrRcs, dir.path(),
            "# a comment line\n\tInherited false\n\tConstantValue 4.5\n\tBistaticLimited on\n"
            "\tBistatLimitValue 1.25\n\tBistatLimitAngle -200\n\tClutterCoef -20\n\tUnknownWord 3");
  QoTRdrRcsExt* sat = Ext(kSatRdrRcs);
  EXPECT_EQ(sat->inherited, 0);
  EXPECT_EQ(sat->bistaticLimited, 1);
  EXPECT_DOUBLE_EQ(sat->bistatLimitAngle, kPi);
  const std::string saved = SaveBlock(kSatRdrRcs);
  // The text is compared whole, so the column widths, the order and the six decimals are part of
  // the check. The switches come out as True and False whatever spelling was read, the angle goes
  // back to degrees, and the unknown word is gone.
  EXPECT_EQ(
      saved,
      "\tInherited          False\n\tConstantValue      4.500000e+00\n\tBistaticLimited    True\n"
      "\tBistatLimitValue   1.250000e+00\n\tBistatLimitAngle   1.800000e+02\n\tClutterCoef        "
      "-2.000000e+01\n");
  // read back, the record is the same
  QoTRdrRcsExt before = *sat;
  // The text goes into the facility, a different object, so equal values can have come just from
  // the block. Exact equality holds because 4.5, 180 and -20 lose nothing in six decimals.
  LoadBlock(kFacRdrRcs, dir.path(), saved);
  QoTRdrRcsExt* fac = Ext(kFacRdrRcs);
  EXPECT_EQ(fac->inherited, before.inherited);
  EXPECT_EQ(fac->constantValue, before.constantValue);
  EXPECT_EQ(fac->bistatLimitAngle, before.bistatLimitAngle);
  EXPECT_EQ(fac->clutterCoef, before.clutterCoef);

  // the scenario never inherits
  LoadBlock(kScenRdrRcs, dir.path(), "\tInherited True");
  EXPECT_EQ(Ext(kScenRdrRcs)->inherited, 0);

  // a file that cannot be read: 5001, constant 0
  pyxtest::Posts().clear();
  LoadBlock(kFacRdrRcs, dir.path(), "\tExternalFile no such.rcs\n\tInherited No");
  // The post has to name the file, blank included: the name runs on to the end of its line and not
  // to the first space.
  EXPECT_TRUE(pyxtest::Posted("no such.rcs"));
  EXPECT_EQ(fac->useConstant, 1);
  EXPECT_EQ(fac->constantValue, 0.0);
  EXPECT_EQ(fac->table, nullptr);

  // file mode without a table is saved as a constant, with 5001
  fac->useConstant = 0;
  pyxtest::Posts().clear();
  EXPECT_NE(SaveBlock(kFacRdrRcs).find("ConstantValue"), std::string::npos);
  // Asserted, because the next line reads the first post by its index.
  ASSERT_FALSE(pyxtest::FirstPosts().empty());
  EXPECT_EQ(pyxtest::FirstPosts()[0].code, 5001u);
  // Saving changes the record itself: it is left in constant mode, in agreement with what was
  // written.
  EXPECT_EQ(fac->useConstant, 1);

  // a table file is written by the name relative to the data folders it was found in
  std::ifstream src(kData + "grid.rcs");
  std::stringstream body;
  body << src.rdbuf();
  dir.write("grid.rcs", body.str());
  LoadBlock(kFacRdrRcs, dir.path(), "\tExternalFile grid.rcs");
  ASSERT_NE(fac->table, nullptr);
  EXPECT_NE(SaveBlock(kFacRdrRcs).find("\tExternalFile       "), std::string::npos);
}

// The page's apply of the scenario's definition: every object that inherits it tells its
// referrers that its data changed; one with its own definition does not.
TEST_F(RcsObjects, ScenarioUpdateReachesTheInheritorsReferrers) {
  // The vector is static because the method below has to be a plain function, and a lambda that
  // becomes one cannot capture a local. Being static, it also outlives a run of the test, hence
  // the clear.
  static std::vector<int32_t> events;
  events.clear();
  static const QoTMethod rec[] = {{"REFNOTIFY",
                                   [](const char*, QoWord, QoWord arg, QoErr& err) -> QoWord {
                                     err = 0;
                                     events.push_back(
                                         reinterpret_cast<const QoTRefNotify*>(arg)->event);
                                     return 0;
                                   },
                                   0}};
  QoErr e;
  QoUtAddClassMethods("Facility", rec, 1, e);
  QoUtAddReferrer(kFacRdrRcs.c_str(), kSatRdrRcs.c_str(), 0,
                  e);  // the facility refers to the satellite
  Exec(kScenRdrRcs, QO_DOWN, "ScenarioRcsUpdate", 0, nullptr, e);
  // Exactly one notice with event 2 is expected: the satellite inherits, and the facility is the
  // one referrer set up here.
  EXPECT_EQ(events, std::vector<int32_t>{2});
  events.clear();
  // With a definition of its own the satellite is not touched by the scenario's change, so its
  // referrer hears nothing.
  Ext(kSatRdrRcs)->inherited = 0;
  Exec(kScenRdrRcs, QO_DOWN, "ScenarioRcsUpdate", 0, nullptr, e);
  EXPECT_TRUE(events.empty());
}

TEST_F(RcsObjects, SetCopiesTheTable) {
  QoErr e;
  QoTRdrRcsExt src{};
  src.table = QoRdrRcsReadFile((kData + "grid.rcs").c_str(), e);
  src.clutterCoef = -3;
  // With a null destination a new record is made and returned, and the test has to free it.
  QoTRdrRcsExt* d = QoRdrRcsSet(&src, nullptr, e);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->table, nullptr);
  // The table and its matrix are at new addresses with equal contents. Sharing them would free the
  // same memory twice, as the copy and the source are released separately below.
  EXPECT_NE(d->table, src.table);
  EXPECT_NE(d->table->grid->matrix, src.table->grid->matrix);
  EXPECT_EQ(d->table->grid->matrix[5], src.table->grid->matrix[5]);
  EXPECT_EQ(d->clutterCoef, -3);
  // A null source is refused with 4000, and the destination is still the test's to free
  // afterwards.
  QoRdrRcsSet(nullptr, d, e);
  EXPECT_EQ(e, 4000u);
  QoRdrRcsFree(d, e);
  QoRdrRcsFreeTable(src.table, e);
}

// The radar state takes the target's cross-section from the extension.
TEST_F(RcsObjects, RadarStateUsesTheTargetsCrossSection) {
  // The radar is on the X axis at the equatorial radius and the target 100 km away along Z, both
  // with the identity attitude, so the geometry stays the same and just the cross-section changes
  // between the calls.
  double radarPos[3] = {6378137.0, 0, 0}, targetPos[3] = {6378137.0, 0, 1.0e5},
         ident[4] = {0, 0, 0, 1};
  QoErr e;
  QoTIvDynStateData rt{}, tt{};
  for (auto [d, p] : {std::pair{&rt, radarPos}, {&tt, targetPos}}) rdrtest::FixedTable(d, p, ident);
  QoTRadar radar{};
  radar.system = QoRdrSystemNew(e);
  QoTRdrState st{};
  const QoWord target = QoUtGetInstData(kSatRdrRcs.c_str(), e);
  // The state is computed three times with just the records changed in between, which shows that
  // the cross-section is looked up anew each time: 0 and 17 through the scenario, then -8 from the
  // satellite itself.
  Ext(kScenRdrRcs)->constantValue = 0;
  QoRdrComputeState(&radar, 0, target, &rt, &tt, nullptr, 3, &st, e);
  ASSERT_EQ(e, 0u);
  EXPECT_EQ(st.rcsResult->value, 0);
  Ext(kScenRdrRcs)->constantValue = 17;  // inherited by the satellite
  QoRdrComputeState(&radar, 0, target, &rt, &tt, nullptr, 3, &st, e);
  EXPECT_EQ(st.rcsResult->value, 17);
  Ext(kSatRdrRcs)->inherited = 0;
  Ext(kSatRdrRcs)->constantValue = -8;
  QoRdrComputeState(&radar, 0, target, &rt, &tt, nullptr, 3, &st, e);
  EXPECT_EQ(st.rcsResult->value, -8);
  // One clear at the end is enough, as the same state block is filled again by each call.
  QoRdrStateClear(&st, e);
  QoRdrSystemFree(radar.system, e);
}

}  // namespace

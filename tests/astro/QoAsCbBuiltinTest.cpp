// Built-in Earth, Moon and Sun, the Earth constant sets, the central-body and gravity-field
// files, the central-body folder and the start-up registration.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "QoAsEarthTestSupport.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFile.h"
#include "astro/bodies/QoAsCbFolder.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCbText.h"
#include "astro/bodies/QoPyxInitCb.h"
#include "core/QoMMem.h"
#include "core/QoUtDir.h"
#include "math/QoUtVector.h"
#include "platform/PxConfig.h"

namespace {

// The fixture gives each test an empty registry and a new temporary folder as PYX_HOME. The
// bodies, the Earth constants and the folder search are process-wide state, so they are cleared on
// the way in and on the way out; a test that leaves them set would change the results of the next
// one.
class BodyTest : public EarthTest {
 protected:
  void SetUp() override {
    EarthTest::SetUp();
    Reset();
    // an empty home: no central-body folder unless a test makes one
    char dir[] = "/tmp/pyx_cbXXXXXX";
    // mkdtemp overwrites the XXXXXX in place with the name it made, so the template must be a
    // writable array and home_ can be set only afterwards.
    ASSERT_NE(mkdtemp(dir), nullptr);
    home_ = dir;
    setenv("PYX_HOME", home_.c_str(), 1);
    oldHome_ = std::getenv("PYX_HOME_SAVED") ? std::getenv("PYX_HOME_SAVED") : "";
  }
  void TearDown() override {
    Reset();
    std::string cmd = "rm -rf '" + home_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    setenv("PYX_HOME", PYX_SOURCE_DATA_DIR, 1);
    // OldWgs84FromTheEnvironment sets this variable; clearing it here keeps the choice out of
    // later tests even if that test stops early.
    unsetenv("QRV_USE_OLD_WGS84");
    EarthTest::TearDown();
  }
  // Shuts the registry down first, which frees the registered bodies, and then clears what the
  // single modules remember. Error codes are ignored, as there may be nothing to shut down. Tests
  // also call it between the passes of a loop; body pointers taken before the call are dangling
  // after it and must be looked up again.
  static void Reset() {
    QoErr e;
    QoAsCbShutdown(e);
    QoAsCbResetForTest();
    QoAsCbBuiltinResetForTest();
    QoAsSetConstResetForTest();
    QoAsCbFolderResetForTest();
    QoAsEarthValuesResetForTest();
  }
  // Puts a text at a path relative to home_, making the folders above it and replacing an old
  // file. The stream is a temporary, so it is closed at the end of its statement and the text is
  // on disk before the code under test opens it. An ASSERT here leaves only this helper: the
  // calling test goes on, with a failure recorded.
  void Write(const std::string& rel, const std::string& text) {
    std::string path = home_ + "/" + rel;
    std::string dir = path.substr(0, path.rfind('/'));
    std::string cmd = "mkdir -p '" + dir + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ofstream(path) << text;
  }
  // A stream over a text (closed by the caller).
  static FILE* Text(const std::string& s) {
    FILE* f = tmpfile();
    std::fputs(s.c_str(), f);
    // The stream has just been written; it has to be repositioned before it may be read, and the
    // reader must start at the first byte.
    std::rewind(f);
    return f;
  }
  // Returns null for a name that is not registered. The lookup has its own error variable, so a
  // failed search does not overwrite the code a test is about to check.
  static QoTAsCentBody* Find(const char* name) {
    QoErr e;
    return QoAsCbFind(name, e);
  }
  // A null list counts as empty, so a body without systems gives 0 instead of a call on null.
  static int32_t Count(QoTList* l) {
    QoErr e;
    return l ? QoUtListNumEntries(l, e) : 0;
  }
  // home_ is an absolute path without a trailing slash; paths below it are built as home_ + "/" +
  // name.
  std::string home_, oldHome_;
};

// ---------------------------------------------------------------- Earth

TEST_F(BodyTest, EarthCreatedOnDemand) {
  QoErr err;
  QoTAsCentBody* earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  ASSERT_NE(earth, nullptr);
  EXPECT_EQ(err, 0u);  // no central-body folder in this home: nothing to read
  EXPECT_EQ(earth->RefDistance, 6378137.0);
  // (1 - 0.00335281066475) * 6378137 is about 6356752.31424; the expected value is rounded to five
  // decimals, hence the tolerance.
  EXPECT_NEAR(earth->MinRadius, 6356752.31424, 1e-5);
  EXPECT_EQ(Count(earth->CoordSystems), 9);
  EXPECT_STREQ(earth->ParentName, "Sun");
  EXPECT_STREQ(earth->Prefix, "Geo");
  // The test never asks for these two: creating the Earth registers the Sun as its parent and the
  // Moon as its child.
  QoTAsCentBody* sun = Find("Sun");
  QoTAsCentBody* moon = Find("Moon");
  ASSERT_NE(sun, nullptr);
  ASSERT_NE(moon, nullptr);
  EXPECT_EQ(earth->Parent, sun);
  // List entries are numbered from 1, so 1 is the first child and, below, 9 is the last of the
  // nine systems.
  EXPECT_EQ(QoUtListGetNthEntry(1, earth->Children, err), moon);
  EXPECT_EQ(moon->Parent, earth);
  EXPECT_EQ(QoAsCbProcessSun(), sun);
  // the systems are sorted by code, J2000 and B1950 carry their epochs
  auto* cs = static_cast<QoTAsCoordSys*>(QoUtListGetNthEntry(9, earth->CoordSystems, err));
  EXPECT_STREQ(cs->name, "AlignmentAtEpoch");
  cs = static_cast<QoTAsCoordSys*>(QoUtListGetNthEntry(2, earth->CoordSystems, err));
  EXPECT_EQ(cs->hasEpoch, 1);
  // 2451545.0 is the Julian date of the J2000 epoch; the body holds it converted to epoch seconds,
  // so the tolerance is a millisecond.
  EXPECT_NEAR(cs->epoch, QoUtDateJEDToEpSec(2451545.0, err), 1e-3);
  // the getters find it
  EXPECT_EQ(QoAsGetEarthRadius(err), 6378137.0);
  EXPECT_EQ(QoAsGetEarthRotRate(err), 7.2921151467e-5);
  EXPECT_EQ(QoAsGetEarthNutInterval(err), 3600.0);
  // 3 is the number of the WGS84 set with which the Earth was created; ConstantSets selects the
  // same set by this number.
  EXPECT_EQ(QoAsGetEarthConstType(err), 3);
  EXPECT_EQ(QoAsGetEarthJ2(err), 1.08263e-3);
  EXPECT_EQ(QoAsGetSunRadius(err), 6.96e8);
}

TEST_F(BodyTest, GettersCreateTheEarth) {
  QoErr err;
  // This check must come before the getter: a lookup creates nothing, while the first getter
  // builds and registers the Earth.
  EXPECT_EQ(Find("Earth"), nullptr);
  EXPECT_EQ(QoAsGetEarthRadius(err), 6378137.0);
  EXPECT_NE(Find("Earth"), nullptr);
}

// Feeds keyword blocks straight to EarthLoad and checks that each value reaches every place that
// holds a copy of it: the body, its gravity model, its BodyData and the global QoAsEarth.
TEST_F(BodyTest, EarthBlockKeywords) {
  QoErr err;
  QoTAsCentBody* earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  // Only END EARTH, in any case, closes the block: "END other" and the same words in a # comment
  // are passed over. Keywords are matched in any case too, and one line may hold several, as
  // GravCoeff and j2harmonic do here.
  FILE* f = Text(
      "EquatorialRadius 6400000\nFlatteningFactor 0.01\nEND other\n"
      "# END EARTH in a comment\nApplyPoleWander maybe\nRotationRate 7.3e-5\n"
      "GravCoeff 4.0e14 j2harmonic 0.0011\nEND earth\nPolarRadius 1\n");
  EarthLoad(earth, f, nullptr, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(earth->RefDistance, 6400000.0);
  // The flattening of 0.01 comes after the radius, so the polar radius is 0.99 * 6400000 =
  // 6336000.
  EXPECT_DOUBLE_EQ(earth->MinRadius, 0.99 * 6400000.0);
  EXPECT_DOUBLE_EQ(earth->ShapeParams[1], 0.99 * 6400000.0);
  EXPECT_EQ(QoAsEarth.applyPoleWander, 1);  // an unknown word leaves the switch
  EXPECT_EQ(static_cast<QoTAsEarthConst*>(earth->BodyData)->rotRate, 7.3e-5);
  EXPECT_EQ(earth->Gm, 4.0e14);
  // The gravitational constant is held twice, in the body and in its model; one keyword has to
  // change both or the two would disagree.
  EXPECT_EQ(earth->GravModel->GM, 4.0e14);
  EXPECT_EQ(earth->GravModel->zonals[2], 0.0011);
  // the block ended at END earth: the polar radius after it was not read
  std::string rest(20, 0);
  // A successful read shows that the loader left the stream open and stopped short of its end, so
  // a caller can go on reading after the block.
  EXPECT_NE(std::fgets(rest.data(), 20, f), nullptr);
  std::fclose(f);

  // the flattening before the radius works from the radius held before the block
  f = Text("FlatteningFactor 0.5 EquatorialRadius 7000000 ApplyPoleWander OFF END EARTH");
  // Has to be saved before the load, because the block changes the radius. FlatteningFactor is
  // applied at once with the radius held at that moment, and the EquatorialRadius after it does
  // not work the polar radius out again: the result is half of this value, not 3500000.
  double before = earth->ShapeParams[0];
  EarthLoad(earth, f, nullptr, err);
  std::fclose(f);
  EXPECT_DOUBLE_EQ(earth->MinRadius, 0.5 * before);
  EXPECT_EQ(earth->RefDistance, 7000000.0);
  EXPECT_EQ(QoAsEarth.applyPoleWander, 0);
  // a constant set by name, in any case
  f = Text("ConstantType wgs72\nNutationUpdateInterval 7200\nEND EARTH\n");
  EarthLoad(earth, f, nullptr, err);
  std::fclose(f);
  // A named set replaces the radius of 7000000 from the block before; 6378135 belongs to set 2,
  // WGS72.
  EXPECT_EQ(earth->RefDistance, 6378135.0);
  EXPECT_EQ(QoAsEarth.eqRadius, 6378135.0);
  EXPECT_EQ(QoAsGetEarthConstType(err), 2);
  EXPECT_EQ(QoAsGetEarthNutInterval(err), 7200.0);
  // The interval is kept in two units: seconds for the getter and days in QoAsEarth, so 7200 s is
  // 7200 / 86400 = 1/12.
  EXPECT_DOUBLE_EQ(QoAsEarth.nutInterval, 1.0 / 12);
}

TEST_F(BodyTest, EarthGravityAndEphemerisFallbacks) {
  QoErr err;
  QoTAsCentBody* earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  // The zonal terms are stored as J values, and the coefficient of order 0 is their negative: J2 =
  // 1.08263e-3 is returned as -1.08263e-3.
  EXPECT_EQ(EarthGravCoef(earth, 0, 2, 0, 0, err), -1.08263e-3);
  EXPECT_EQ(err, 0u);
  QoAsGravModelFree(earth->GravModel, err);
  // The pointer must be cleared after the free, or the calls below and the shut-down would use
  // released memory. Degrees 2 and 4 are still answered without a model.
  earth->GravModel = nullptr;  // a model without zonal terms
  EXPECT_EQ(QoAsCbGravCoef(earth, 0, 2, 0, 0, err), -1.08263e-3);
  EXPECT_EQ(err, 0u);
  // The last argument asks for the normalized value. At order 0 that divides by sqrt(2n + 1),
  // which is 3 for degree 4, and the sign turns as above, so a J4 of -1.61e-6 gives 1.61e-6 / 3.
  EXPECT_NEAR(QoAsCbGravCoef(earth, 0, 4, 0, 1, err), 1.61e-6 / 3, 1e-20);
  // No degree 3 term is available, so the answer is 0 together with an error; the code is what
  // tells this from a term that is really zero.
  EXPECT_EQ(QoAsCbGravCoef(earth, 0, 3, 0, 0, err), 0.0);
  EXPECT_EQ(err, QO_AS_ERR_NO_GRAV_COEF);
  // no ephemeris file: the analytic Sun
  for (double days : {0.0, 91.0, 182.0, 273.0, 5000.0}) {
    double pos[3], vel[3] = {1, 1, 1};
    double t = EpSec(2458000.5 + days);
    QoAsCbRelEphemeris(earth, t, pos, vel, err);
    double r = std::sqrt(pos[0] * pos[0] + pos[1] * pos[1] + pos[2] * pos[2]);
    EXPECT_GT(r, 1.47e11);
    EXPECT_LT(r, 1.522e11);
    // vel starts as ones, so a zero shows that the fallback wrote it: the analytic Sun supplies a
    // position and no motion.
    EXPECT_EQ(vel[0], 0.0);
    EXPECT_EQ(vel[2], 0.0);
    double bary[3];
    QoAsCbEphemeris(earth, t, bary, nullptr, err);
    // The Sun is the origin here, so the position relative to the parent and the absolute one are
    // the same. This call also shows that the velocity may be null.
    EXPECT_EQ(bary[1], pos[1]);
  }
  double w[3];
  QoAsCbAngularVel(earth, 0, w, err);
  EXPECT_EQ(w[2], 7.2921151467e-5);
  EarthEphemeris(earth, 0, nullptr, nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_OUT);
}

// Without the ephemeris file the analytic Sun stands in for it, so it must come in the file's
// J2000 axes: against ERFA's heliocentric Earth from 1962 to 2050 (away from 2000 the axes of
// date differ from J2000 by up to 0.7 degree of precession).
TEST_F(BodyTest, AnalyticSunIsInTheFilesAxes) {
  QoErr err;
  QoTAsCentBody* earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  // With an ephemeris open the loop would compare the file with the table and say nothing about
  // the analytic formula.
  ASSERT_EQ(QoAsJplIsOpen(), 0);
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/astro/erfa_ephemeris.txt");
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    double tt, r[3];
    std::string body;
    // Comment lines, lines that do not parse and rows of other bodies are skipped; only the
    // EarthSun rows are compared.
    if (line[0] == '#' || !(s >> tt >> body >> r[0] >> r[1] >> r[2]) || body != "EarthSun")
      continue;
    double pos[3];
    QoAsCbRelEphemeris(earth, QoUtDateJEDToEpSec(tt, err), pos, nullptr, err);
    // The cosine of the angle between both directions. The lengths divide out, so the unit of the
    // table does not matter and only the axes are tested.
    const double c = (pos[0] * r[0] + pos[1] * r[1] + pos[2] * r[2]) /
                     (std::sqrt(pos[0] * pos[0] + pos[1] * pos[1] + pos[2] * pos[2]) *
                      std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]));
    // the formula's own error (a hundredth of a degree) and the aberration it holds
    EXPECT_LT(std::acos(std::min(1.0, c)) * 57.29577951308232, 0.015) << std::fixed << tt;
    ++rows;
  }
  // Without this count a missing table would pass, since the loop would then compare nothing.
  EXPECT_EQ(rows, 19);
}

TEST_F(BodyTest, EarthCoordinateConversions) {
  QoErr err;
  QoTAsCentBody* earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  // Two different epochs, so that systems that move with time are converted between dates and not
  // only between codes.
  double t = EpSec(2458000.3), e = EpSec(2457990.6);
  double M[9], w[3];
  int32_t k = -1;
  // Same system and same epoch: the matrix is the identity and the rotation rate is zero. In the
  // calls checked here k receives the code converted from.
  EXPECT_EQ(QoAsCbCoordXForm(earth, 2, t, 2, t, M, w, &k, err), 2);
  EXPECT_EQ(k, 2);
  // The 3 by 3 matrix is stored as nine numbers in a row; i % 4 == 0 picks 0, 4 and 8, its
  // diagonal.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(M[i], i % 4 == 0 ? 1.0 : 0.0);
  EXPECT_EQ(w[2], 0.0);
  QoAsCbCoordXForm(earth, 0, t, 1, t, M, w, &k, err);
  EXPECT_EQ(k, 0);
  EXPECT_EQ(w[2], QoAsEarth.rotRate);
  double E[9], Et[9];
  QoAsEarthInertialToFixedMtx(t, 106, E, nullptr, nullptr, nullptr, err);
  // The conversion from 0 to 1 is the way back from inertial to fixed, and the inverse of a
  // rotation is its transpose. The comparison is exact, so both paths must do the same arithmetic.
  QoUtMatTranspose(E, Et, err);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(M[i], Et[i]);
  // Each pair has one code that the Earth does not convert, on either side. A refusal must leave
  // the caller's matrix as it was, which the fives show, but it does set the rotation rate to
  // zero.
  for (auto [f, to] : {std::pair{13, 1}, std::pair{8, 0}, std::pair{1, 9}, std::pair{-1, 0}}) {
    double keep[9] = {5, 5, 5, 5, 5, 5, 5, 5, 5};
    QoAsCbCoordXForm(earth, f, t, to, t, keep, w, &k, err);
    EXPECT_EQ(err, QO_AS_ERR_COORD_SYS) << f << " to " << to;
    EXPECT_EQ(keep[0], 5.0);
    EXPECT_EQ(w[2], 0.0);
  }
  // every conversion and its way back give the identity
  const int codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12};
  // All 121 ordered pairs, those of a code with itself included: going from epoch t to epoch e is
  // then still a conversion for systems that change with time.
  for (int a : codes)
    for (int b : codes) {
      double there[9], back[9], prod[9];
      QoAsCbCoordXForm(earth, a, t, b, e, there, nullptr, nullptr, err);
      ASSERT_EQ(err, 0u);
      QoAsCbCoordXForm(earth, b, e, a, t, back, nullptr, nullptr, err);
      // First there, then back: the matrix applied first stands on the right of the product.
      QoUtMatMult(back, there, prod, err);
      for (int i = 0; i < 9; ++i)
        // the published B1950 matrix is orthogonal to its ten digits only
        EXPECT_NEAR(prod[i], i % 4 == 0 ? 1.0 : 0.0, a == 6 || b == 6 ? 2e-10 : 1e-12)
            << a << " and " << b;
    }
  QoAsCbCoordXForm(earth, 0, t, 1, t, nullptr, w, &k, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_OUT);
}

// The copy must own its BodyData. If both bodies shared one block, freeing the copy would leave
// the registered Earth with released memory.
TEST_F(BodyTest, EarthCopyAndFree) {
  QoErr err;
  QoTAsCentBody* earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  QoTAsCentBody* copy = QoAsCbCopy(earth, err);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->BodyData, nullptr);
  EXPECT_NE(copy->BodyData, earth->BodyData);
  EXPECT_EQ(static_cast<QoTAsEarthConst*>(copy->BodyData)->rotRate, 7.2921151467e-5);
  EXPECT_EQ(copy->ShapeParams[2], 0.00335281066475);
  QoAsCbFree(copy, err);
}

// ---------------------------------------------------------------- Moon and Sun

TEST_F(BodyTest, MoonAndSunWithoutTheEphemeris) {
  // What the Moon and the Sun answer with no ephemeris open: definite values, not errors. Output
  // arrays that are checked for zero or for staying untouched are preset where that matters.
  QoErr err;
  QoTAsCentBody* earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  QoTAsCentBody* moon = Find("Moon");
  QoTAsCentBody* sun = Find("Sun");
  ASSERT_TRUE(moon && sun);
  EXPECT_STREQ(moon->ShortDescription, "Blue Moon");
  EXPECT_STREQ(sun->Prefix, "Helio");
  EXPECT_EQ(moon->ShapeCode, QO_AS_SHAPE_SPHERE);
  double t = EpSec(2458000.5), M[9], w[3] = {1, 1, 1}, p[3], v[3], q[3], u[3];
  QoAsCbInertialToFixed(moon, t, M, err);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(M[i], i % 4 == 0 ? 1.0 : 0.0);
  QoAsCbAngularVel(moon, t, w, err);
  EXPECT_EQ(w[0], 0.0);
  EXPECT_EQ(w[2], 0.0);
  QoAsCbEphemeris(sun, t, p, v, err);
  EXPECT_EQ(p[0], 0.0);
  EXPECT_EQ(v[2], 0.0);
  QoAsCbEphemeris(moon, t, p, v, err);
  QoAsCbEphemeris(earth, t, q, u, err);
  // Created this way and without an ephemeris, the Moon is given the Earth's position exactly,
  // component for component.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(p[i], q[i]);
  // The Moon's terms are held normalized and returned as they stand when the last argument is 1.
  // With 0 they are multiplied by sqrt(2n + 1), which is 3 for the degree 4 term below.
  EXPECT_EQ(QoAsCbGravCoef(moon, 0, 2, 0, 1, err), -9.1225352820883e-05);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(QoAsCbGravCoef(moon, 0, 4, 0, 0, err), 3.1111290768396e-06 * 3, 1e-18);
  EXPECT_EQ(QoAsCbGravCoef(moon, 0, 3, 0, 1, err), 0.0);
  EXPECT_EQ(err, QO_AS_ERR_NO_GRAV_COEF);
  EXPECT_EQ(QoAsCb1PtEclipse(sun, p, q, 1.0, u, err), 0);
  // the Sun's three systems
  int32_t k;
  QoAsCbCoordXForm(sun, 1, t, 8, t, M, w, &k, err);
  EXPECT_EQ(k, 1);
  // 0.4090928042 rad is about 23.44 degrees, the tilt of the ecliptic at J2000. Going from system
  // 1 to system 8 is a turn about the x axis by that angle, so the cosine stands on the diagonal
  // and the sine, positive, to its right.
  EXPECT_NEAR(M[4], std::cos(0.4090928042), 1e-12);
  EXPECT_NEAR(M[5], std::sin(0.4090928042), 1e-12);
  QoAsCbCoordXForm(sun, 8, t, 8, t, M, w, &k, err);
  EXPECT_EQ(k, 8);
  EXPECT_EQ(M[0], 1.0);
  double keep[9] = {3};
  // System 2 exists for the Earth but not for the Sun, and a refusal leaves the matrix alone here
  // as well.
  QoAsCbCoordXForm(sun, 2, t, 1, t, keep, w, &k, err);
  EXPECT_EQ(err, QO_AS_ERR_COORD_SYS);
  EXPECT_EQ(keep[0], 3.0);
}

TEST_F(BodyTest, MoonFromTheEphemerisFile) {
  std::string de = QoAsDe405Path();
  QO_AS_NEED_GENERATED_FILE(de);
  setenv("PYX_JPL_EPH_FILE", de.c_str(), 1);
  QoErr err;
  QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  QoTAsCentBody* moon = Find("Moon");
  double t = EpSec(2458000.5), M[9], w[3], p[3];
  QoAsCbInertialToFixed(moon, t, M, err);
  // The fallback of the test above is the identity, with exactly 1 here; a smaller value shows
  // that the orientation came from the file.
  EXPECT_LT(M[0], 0.99);  // a real orientation
  double det;
  det = QoUtMatDet(M, err);
  // A determinant of 1 means a proper rotation, neither scaled nor mirrored.
  EXPECT_NEAR(det, 1.0, 1e-12);
  QoAsCbAngularVel(moon, t, w, err);
  // The Moon turns once in about 27.32 days: 2 pi / (27.32 * 86400) is 2.6617e-6 rad/s. The
  // tolerance leaves room for its small swings about that mean.
  EXPECT_NEAR(std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]), 2.6617e-6, 2e-8);
  QoAsCbRelEphemeris(moon, t, p, nullptr, err);
  double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  // The limits are the Moon's nearest and farthest distances from the Earth, in metres.
  EXPECT_GT(r, 3.56e8);
  EXPECT_LT(r, 4.07e8);
}

// ---------------------------------------------------------------- constant sets

TEST_F(BodyTest, ConstantSets) {
  QoErr err;
  QoTAsCentBody* earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  // Changing the set works on the registered Earth in place: the pointer taken above stays valid
  // and sees the new values, as does QoAsEarth.
  QoAsSetEarthConstType(2, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(earth->Gm, 398600800000000.0);
  EXPECT_EQ(QoAsEarth.rotRate, 7.292115147e-05);
  QoAsSetEarthConstType(3, err);
  EXPECT_EQ(earth->RefDistance, 6378137.0);
  EXPECT_EQ(earth->MinRadius, (1 - 0.00335281066475) * 6378137.0);
  EXPECT_EQ(earth->ShapeParams[1], earth->MinRadius);
  EXPECT_EQ(earth->Gm, 398600441800000.0);
  EXPECT_EQ(earth->GravModel->zonals[2], 0.00108263);
  // The length of the day is derived from the rotation rate, 2 pi / 7.2921151467e-5 or about
  // 86164.1 s, so it must follow each change of the rate.
  EXPECT_DOUBLE_EQ(QoAsEarth.siderealDay, 2 * M_PI / 7.2921151467e-05);
  QoAsSetEarthConstType(6, err);
  EXPECT_EQ(err, QO_AS_ERR_CONST_TYPE);
  EXPECT_TRUE(Posted(QO_AS_ERR_CONST_TYPE, "QoAsSetConst"));
  // A flattening of 1 would bring the polar radius down to 0. It is refused and the old value
  // stays, while 0 is accepted below and makes a sphere.
  QoAsSetEarthFlattening(1.0, err);
  EXPECT_EQ(err, QO_AS_ERR_BAD_FLATTENING);
  EXPECT_EQ(earth->ShapeParams[2], 0.00335281066475);
  QoAsSetEarthFlattening(0.0, err);
  EXPECT_EQ(earth->MinRadius, earth->RefDistance);
  QoAsSetEarthEqRadius(0, err);
  EXPECT_EQ(err, QO_AS_ERR_EQ_RADIUS);
  QoAsSetEarthGm(-1, err);
  EXPECT_EQ(err, QO_AS_ERR_GM);
  QoAsSetEarthNutInterval(7200, err);
  EXPECT_EQ(static_cast<QoTAsEarthConst*>(earth->BodyData)->nutInterval, 7200.0);
  EXPECT_DOUBLE_EQ(QoAsEarth.nutInterval, 1.0 / 12);
  // a whole record: user values, then filled back from the Earth
  QoTAsConst rec = {6400000, 0, 0.004, 4e14, 1e-3, -2e-6, 7e-5, 1};
  QoAsSetEarthConst(&rec, err);
  EXPECT_EQ(err, 0u);
  // The record is also an output: its polar radius comes back as 0.996 * 6400000 = 6374400.
  EXPECT_EQ(rec.polarRadius, (1 - 0.004) * 6400000);
  EXPECT_EQ(earth->GravModel->zonals[4], -2e-6);
  EXPECT_EQ(QoAsGetEarthConstType(err), 1);
  rec.flattening = 2;  // refused, and said so
  QoAsSetEarthConst(&rec, err);
  EXPECT_EQ(err, QO_AS_ERR_BAD_FLATTENING);
  rec.constType = 9;
  QoAsSetEarthConst(&rec, err);
  EXPECT_EQ(err, QO_AS_ERR_CONST_TYPE);
  QoAsSetEarthConst(nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
  // With the type of a named set the numbers in the record are not used but overwritten, so the
  // radius becomes 6378160.
  rec.constType = 4;
  QoAsSetEarthConst(&rec, err);
  EXPECT_EQ(rec.eqRadius, 6378160.0);
}

TEST_F(BodyTest, OldWgs84FromTheEnvironment) {
  // Must be set before the Earth is created, because the choice is made then. It swaps the
  // gravitational constant 398600441800000 for 398600500000000, and choosing set 3 again after the
  // variable is gone does not bring the other value back.
  setenv("QRV_USE_OLD_WGS84", "", 1);
  QoErr err;
  QoTAsCentBody* earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  EXPECT_EQ(earth->Gm, 398600500000000.0);
  unsetenv("QRV_USE_OLD_WGS84");
  QoAsSetEarthConstType(3, err);
  EXPECT_EQ(earth->Gm, 398600500000000.0);  // read once per process
}

// ---------------------------------------------------------------- files

TEST_F(BodyTest, CentralBodyFileReading) {
  QoErr err;
  QoTAsCentBody* earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  // a file of the registered Earth changes it in place; what precedes Name is lost
  FILE* f = Text(
      "begin centralbody\n Prefix Lost\n Name Earth\n Description Third rock\n"
      " BEGIN AstroDefinition\n  GM 3.9e14\n FUNCRADIUSCENTRIC OblLclRadC\n"
      " END AstroDefinition\nEND CentralBody\n");
  QoTAsCentBody* read = QoAsCbReadStream(nullptr, f, nullptr, err);
  std::fclose(f);
  EXPECT_EQ(err, 0u);
  // The same address comes back, so pointers that others hold to the Earth stay good; this result
  // must not be freed by the caller.
  EXPECT_EQ(read, earth);
  EXPECT_EQ(earth->Gm, 3.9e14);
  EXPECT_STREQ(earth->Prefix, "Geo");
  EXPECT_STREQ(earth->Description, "Third rock");
  // A file without CoordSystem lines does not empty the list of a body that is already registered.
  EXPECT_EQ(Count(earth->CoordSystems), 9);

  f = Text(
      "BEGIN CentralBody\nName Vulcan\nType Planet\nFuncCbInit NoSuchInit\n"
      "BEGIN AstroDefinition\nRefDistance 1000\nMinRadius 900\nShape oblatespheroid\n"
      "MajorAxis 2000\nCoordSystem Inertial 1 1 0\nCoordSystem Epochal 3 1 1 1 2451545.0\n"
      "CoordSystem Bare\nParentName Sun\nEND AstroDefinition\nReadOnly no\n"
      "END CentralBody\n");
  // Posts from the earlier reading are dropped, so that a match below can only come from this one.
  QoAsPosts().clear();
  QoTAsCentBody* v = QoAsCbReadStream(nullptr, f, nullptr, err);
  std::fclose(f);
  ASSERT_NE(v, nullptr);
  // An unknown function name is reported but does not stop the reading: the body is still made.
  EXPECT_TRUE(Posted(QO_AS_ERR_FUNC_NOT_REGISTERED, "NoSuchInit"));
  EXPECT_STREQ(v->Prefix, "Planet");
  EXPECT_EQ(v->ShapeCode, QO_AS_SHAPE_OBLATE);
  EXPECT_EQ(v->ShapeParams[0], 2000.0);
  // Flattening is taken from the polar radius and MajorAxis, not from RefDistance: 1 - 900 / 2000
  // = 0.55.
  EXPECT_DOUBLE_EQ(v->ShapeParams[2], 1 - 900.0 / 2000.0);
  EXPECT_EQ(v->ReadOnly, 0);
  // The line "CoordSystem Bare" has a name but no numbers and is dropped; the other two stay.
  EXPECT_EQ(Count(v->CoordSystems), 2);
  auto* cs = static_cast<QoTAsCoordSys*>(QoUtListGetNthEntry(2, v->CoordSystems, err));
  EXPECT_STREQ(cs->name, "Epochal");
  EXPECT_NEAR(cs->epoch, QoUtDateJEDToEpSec(2451545.0, err), 1e-3);
  // every slot answers: the ones the file left empty hold the defaults
  for (int s = 0; s < QO_AS_CB_NUM_SLOTS; ++s) EXPECT_NE(v->FuncTable->slot[s], nullptr) << s;
  double pos[3] = {1, 2, 3};
  // Calls an ephemeris slot that the file left empty; the default must also accept a null
  // velocity.
  QoAsCbEphemeris(v, 0, pos, nullptr, err);
  QoAsCbFree(v, err);

  // no CoordSystem line: Inertial and Fixed; the file ends early: 9003, the body stands
  f = Text("BEGIN CentralBody\nName Rock\nBEGIN AstroDefinition\nGm 5\nEND AstroDefinition\n");
  v = QoAsCbReadStream(nullptr, f, nullptr, err);
  std::fclose(f);
  EXPECT_EQ(err, QO_AS_ERR_EOF);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(Count(v->CoordSystems), 2);
  EXPECT_EQ(v->Gm, 5.0);
  QoAsCbFree(v, err);
  EXPECT_EQ(QoAsCbReadFile(home_.c_str(), "Nowhere", nullptr, err), nullptr);
  EXPECT_EQ(err, QO_AS_ERR_NOT_REGISTERED);
}

// Name lines that would rename a registered body, free it, or make a path: refused, the
// registry stays as it was, and a file that names no body leaves nothing behind.
TEST_F(BodyTest, NameLinesThatWouldBreakTheRegistry) {
  QoErr err;
  // Once Name has picked a registered body, each further Name is refused, even one that repeats
  // the same name. A new body may still be renamed, so Ceres ends as Pallas with no refusal. After
  // a Name that holds a path is refused, reading goes on, and a good Name may follow.
  const struct {
    const char* name;
    const char* text;
    const char* reads;    // the body returned, or null for none
    const char* refused;  // the part of the post that says what was refused, or null
  } cases[] = {
      {"a second Name of another registered body", "Name Earth\nName Moon\n", "Earth", "Name Moon"},
      {"a second Name of a new body", "Name Earth\nName Terra\n", "Earth", "Name Terra"},
      {"the same Name again", "Name Earth\nName EARTH\n", "Earth", "Name EARTH"},
      {"a Name that walks out of the folder", "Name ../../evil\n", nullptr, "Name ../../evil"},
      {"a Name with a back slash", "Name ..\\evil\nName Vesta\n", "Vesta", "Name ..\\evil"},
      {"no Name at all",
       "Prefix Lost\nBEGIN AstroDefinition\nCoordSystem A 1 1 0\n"
       "END AstroDefinition\n",
       nullptr, "without a Name"},
      {"two Names of new bodies", "Name Ceres\nName Pallas\n", "Pallas", nullptr},
  };
  for (const auto& c : cases) {
    // Each case starts from an empty registry; the Earth and Moon of the pass before are gone, so
    // both are fetched again.
    Reset();
    QoTAsCentBody* earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
    QoTAsCentBody* moon = Find("Moon");
    ASSERT_NE(moon, nullptr);
    QoAsPosts().clear();
    FILE* f = Text(std::string("BEGIN CentralBody\n") + c.text + "END CentralBody\n");
    QoTAsCentBody* read = QoAsCbReadStream(nullptr, f, nullptr, err);
    std::fclose(f);
    if (c.reads) {
      ASSERT_NE(read, nullptr) << c.name;
      EXPECT_STREQ(read->Name, c.reads) << c.name;
    } else {
      EXPECT_EQ(read, nullptr) << c.name;
      // A block that ends without a usable Name gives no body and a format error.
      EXPECT_EQ(err, QO_AS_ERR_FORMAT) << c.name;
    }
    if (c.refused) {
      bool said = false;
      for (const auto& p : QoAsPosts()) said = said || p.text.find(c.refused) != std::string::npos;
      EXPECT_TRUE(said) << c.name;
    }
    // the registered bodies keep their names and places
    EXPECT_EQ(Find("Earth"), earth) << c.name;
    EXPECT_STREQ(earth->Name, "Earth") << c.name;
    EXPECT_EQ(Find("Moon"), moon) << c.name;
    EXPECT_STREQ(moon->Name, "Moon") << c.name;
    EXPECT_EQ(Find("Terra"), nullptr) << c.name;
    // a new body is the caller's: registered, it is freed once at shut-down
    if (read && read != earth) QoAsCbRegister(read, err);
  }
}

// The gravity writer replaces its file through a new one of its own: a planted link at
// the old fixed temporary name is not followed, and nothing is left beside the file.
TEST_F(BodyTest, GravityWriterReplacesItsFileWhole) {
  QoErr err;
  QoTAsCentBody* earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  std::string dir = home_ + "/grv";
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  std::string out = dir + "/Earth.grv";
  std::string target = home_ + "/target";
  std::ofstream(target) << "keep\n";
  ASSERT_EQ(symlink(target.c_str(), (out + ".tmp").c_str()), 0);
  QoAsCbWriteGravFile(earth->GravModel, out.c_str(), err);
  EXPECT_EQ(err, 0u);
  std::ifstream t(target);
  std::string kept;
  std::getline(t, kept);
  // Had the writer opened the old temporary name, it would have followed the link and replaced
  // this line.
  EXPECT_EQ(kept, "keep");
  QoTAsGravModel* back = nullptr;
  QoAsCbReadGravFile(&back, out.c_str(), 10, 10, err);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->zonals[2], earth->GravModel->zonals[2]);
  QoAsGravModelFree(back, err);
  // The link was put there by the test and has to go before the folder is listed; unlink removes
  // the link and not its target.
  unlink((out + ".tmp").c_str());
  // a folder that cannot take the file: 1061 with the path, and no file
  std::string none = home_ + "/no/such/folder/Earth.grv";
  QoAsCbWriteGravFile(earth->GravModel, none.c_str(), err);
  EXPECT_EQ(err, QO_AS_ERR_GRAV_FILE);
  EXPECT_TRUE(Posted(QO_AS_ERR_GRAV_FILE, none.c_str()));
  std::string listing;
  {
    // With -A the names that begin with a dot are listed as well, so a hidden temporary file would
    // be noticed.
    std::string cmd = "ls -A '" + dir + "'";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[256];
    while (p && std::fgets(buf, sizeof buf, p)) listing += buf;
    if (p) pclose(p);
  }
  EXPECT_EQ(listing, "Earth.grv\n");
}

TEST_F(BodyTest, CentralBodyFileRoundTrip) {
  QoErr err;
  // The file holds function names while a body holds pointers. The functions must be registered
  // before writing and reading, so that names can be found for pointers and pointers for names.
  QoPyxRegisterCbFuncs(err);
  QoTAsCentBody* earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  QoTAsCentBody* copy = QoAsCbCopy(earth, err);
  // Under its old name the copy would read back into the registered Earth and change it in place;
  // under a new name the reader makes a body of its own.
  QoAsCbRename(copy, "Terra", err);
  FILE* f = tmpfile();
  QoAsCbWriteStream(home_.c_str(), f, copy, err);
  EXPECT_EQ(err, 0u);
  std::rewind(f);
  std::string text(1 << 16, 0);
  text.resize(std::fread(text.data(), 1, text.size(), f));
  EXPECT_NE(text.find("FuncCbInit      EarthInit"), std::string::npos);
  EXPECT_NE(text.find("FuncRadiusCentric      OblLclRadC"), std::string::npos);
  EXPECT_NE(text.find("FuncEphemeris      EarthEphemeris"), std::string::npos);
  EXPECT_NE(text.find("CoordSystem     J2000 1 1 0 1 2451545.0"), std::string::npos);
  // The stream was just read to its end for the text checks and is now read a second time.
  std::rewind(f);
  QoTAsCentBody* back = QoAsCbReadStream(home_.c_str(), f, nullptr, err);
  std::fclose(f);
  EXPECT_EQ(err, 0u);
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->Name, "Terra");
  // Equality is exact here because 3.986004418e14 has only ten significant digits and so survives
  // being written with fourteen; the polar radius below does not.
  EXPECT_EQ(back->Gm, earth->Gm);
  EXPECT_NEAR(back->ShapeParams[1], earth->ShapeParams[1], 1e-6);  // "%.14g"
  EXPECT_EQ(back->CbInit, earth->CbInit);
  for (int s = 6; s < QO_AS_CB_NUM_SLOTS; ++s)
    EXPECT_EQ(back->FuncTable->slot[s], earth->FuncTable->slot[s]) << s;
  EXPECT_EQ(Count(back->CoordSystems), 9);
  QoAsCbFree(back, err);
  QoAsCbFree(copy, err);
  QoAsCbWriteStream(nullptr, nullptr, earth, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
}

// Makes a keyed gravity file whose numbers can be foretold: C(n, m) = n * 1e-6 and S(n, m) = m *
// 1e-7, from degree 2 up, with m no larger than n or the order. A test can thus tell from a value
// which row it came from.
std::string KeyedGravity(int degree, int order) {
  std::string s = "pyx.v.4.0\nModel Test field\nDegree " + std::to_string(degree) + "\nOrder " +
                  std::to_string(order) +
                  "\nGM 3.986e14\nRefDistance 6378136.3\nNormalized yes\nBEGIN Coefficients\n";
  for (int n = 2; n <= degree; ++n)
    for (int m = 0; m <= std::min(n, order); ++m) {
      char row[100];
      std::snprintf(row, sizeof row, "%d %d %.10g %.10g\n", n, m, n * 1e-6, m * 1e-7);
      s += row;
    }
  return s + "END Coefficients\n";
}

TEST_F(BodyTest, GravityFieldFiles) {
  QoErr err;
  Write("g70.grv", KeyedGravity(70, 70));
  QoTAsGravModel* g = nullptr;
  QoAsPosts().clear();
  // The two numbers cap the degree and order: the file goes to 70 and the model keeps 21. Leaving
  // out rows because of the cap is normal and posts nothing, unlike rows beyond the size the file
  // declares.
  QoAsCbReadGravFile(&g, (home_ + "/g70.grv").c_str(), 21, 21, err);
  EXPECT_EQ(err, 0u);
  EXPECT_TRUE(QoAsPosts().empty());
  ASSERT_NE(g, nullptr);
  EXPECT_STREQ(g->name, "Test field");
  EXPECT_EQ(g->zonalDegree, 21);
  EXPECT_EQ(g->order, 21);
  EXPECT_EQ(g->normalized, 1);
  EXPECT_DOUBLE_EQ(g->zonals[21], -21e-6);
  // Tesseral terms are packed by degree, with (n, m) at n(n - 1)/2 + m - 1. Thus (21, 21) is at
  // 230 and, below, (5, 3) at 12. Order 0 has no place here; it goes to zonals with its sign
  // turned, as the line above shows.
  EXPECT_DOUBLE_EQ(g->C[21 * 20 / 2 + 21 - 1], 21e-6);
  EXPECT_DOUBLE_EQ(g->S[5 * 4 / 2 + 3 - 1], 3e-7);
  // rows beyond the declared size are reported and skipped
  Write("g5.grv", KeyedGravity(5, 5) + "");
  std::string extra = KeyedGravity(5, 5);
  extra.insert(extra.find("END Coefficients"), "9 1 1.0 2.0\n");
  Write("g5x.grv", extra);
  // g still holds the model of the first reading. The reader takes the address of the pointer and
  // puts the new model in place of the old one.
  QoAsCbReadGravFile(&g, (home_ + "/g5x.grv").c_str(), 10, 10, err);
  EXPECT_EQ(err, 0u);
  EXPECT_TRUE(Posted(QO_AS_ERR_GRAV_EXTRA));
  EXPECT_EQ(g->zonalDegree, 5);
  // a field too small for coefficients leaves no model
  Write("g2.grv", KeyedGravity(2, 2));
  QoAsCbReadGravFile(&g, (home_ + "/g2.grv").c_str(), 10, 10, err);
  EXPECT_EQ(err, QO_AS_ERR_GRAV_SIZE);
  // A failed reading leaves null and not the earlier model, so there is nothing here for the test
  // to free.
  EXPECT_EQ(g, nullptr);
  QoAsCbReadGravFile(&g, (home_ + "/none.grv").c_str(), 10, 10, err);
  EXPECT_EQ(err, QO_AS_ERR_GRAV_FILE);
  // written and read back
  QoAsCbReadGravFile(&g, (home_ + "/g5.grv").c_str(), 10, 10, err);
  ASSERT_NE(g, nullptr);
  QoAsCbSetText(g->name, "Five");
  std::string out = home_ + "/five.grv";
  QoAsCbWriteGravFile(g, out.c_str(), err);
  EXPECT_EQ(err, 0u);
  QoTAsGravModel* h = nullptr;
  QoAsCbReadGravFile(&h, out.c_str(), 10, 10, err);
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(h->name, "Five");
  EXPECT_EQ(h->tesseralDegree, 5);
  EXPECT_EQ(h->order, 5);
  EXPECT_EQ(h->GM, g->GM);
  EXPECT_EQ(h->RefDistance, g->RefDistance);
  EXPECT_EQ(h->normalized, 1);
  // Degrees 1 to 5 take 1 + 2 + 3 + 4 + 5 = 15 places in the packed arrays. Equality is exact, so
  // the writer must give enough digits to restore each number.
  for (int i = 0; i < 5 * 4 / 2 + 5; ++i) {
    EXPECT_EQ(h->C[i], g->C[i]);
    EXPECT_EQ(h->S[i], g->S[i]);
  }
  for (int n = 2; n <= 5; ++n) EXPECT_EQ(h->zonals[n], g->zonals[n]);
  // the built-in Earth's zonal-only model keeps its zonal terms through a file
  QoTAsCentBody* earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  QoAsCbWriteGravFile(earth->GravModel, out.c_str(), err);
  QoAsCbReadGravFile(&h, out.c_str(), 10, 10, err);
  EXPECT_EQ(h->zonals[2], 1.08263e-3);
  EXPECT_EQ(h->zonals[4], -1.61e-6);
  QoAsGravModelFree(g, err);
  QoAsGravModelFree(h, err);
  QoAsCbWriteGravFile(nullptr, out.c_str(), err);
  EXPECT_EQ(err, QO_AS_ERR_REFUSED);
}

TEST_F(BodyTest, GravitySizesTooLargeForAnIntegerAreRefusedNamingTheFile) {
  // Changes only the Degree line of an otherwise good file, so a refusal can have no other cause.
  auto degree = [](const char* d) {
    std::string s = KeyedGravity(5, 5);
    return s.replace(s.find("Degree 5"), 8, std::string("Degree ") + d);
  };
  const struct {
    const char* name;
    std::string text;
    const char* why;
  } cases[] = {
      {"keyed degree 1e10", "pyx.v.4.0\nDegree 1e10\n", "Degree 1e10 is too large"},
      {"keyed order nan", "pyx.v.4.0\nDegree 5\nOrder nan\n", "Order nan is too large"},
      {"keyed order -inf", "pyx.v.4.0\nOrder -inf\n", "Order -inf is too large"},
      {"keyed degree 2^31", degree("2147483648"), "Degree 2147483648 is too large"},
      {"unkeyed degree 2^32+5", "Field\n4294967301 4\n1\n1\nNormalized\n",
       "degree 4294967301 and order 4 must be sizes"},
  };
  // 2147483648 is one more than a 32-bit integer holds, and 4294967301 is 2^32 + 5, which would
  // pass for 5 if it were cut to 32 bits. The size must be checked before it is converted. NaN and
  // infinity have no integer value at all.
  for (const auto& c : cases) {
    Write("big.grv", c.text);
    const std::string path = home_ + "/big.grv";
    QoErr err;
    // Starting with a model shows that a refusal also releases the one the caller held and sets
    // the pointer to null.
    auto* g = QoMMemNew<QoTAsGravModel>(err);  // the model held goes too
    QoAsPosts().clear();
    QoAsCbReadGravFile(&g, path.c_str(), 1000, 1000, err);
    EXPECT_EQ(err, QO_AS_ERR_GRAV_SIZE) << c.name;
    EXPECT_EQ(g, nullptr) << c.name;
    EXPECT_TRUE(Posted(QO_AS_ERR_GRAV_SIZE, path.c_str())) << c.name;
    bool said = false;
    for (const auto& p : QoAsPosts()) said = said || p.text.find(c.why) != std::string::npos;
    EXPECT_TRUE(said) << c.name;
  }
  // the largest size an integer holds is a size: the caps apply
  Write("big.grv", degree("2147483647"));
  QoTAsGravModel* g = nullptr;
  QoErr err;
  QoAsCbReadGravFile(&g, (home_ + "/big.grv").c_str(), 10, 10, err);
  EXPECT_EQ(err, 0u);
  ASSERT_NE(g, nullptr);
  // The declared degree is 2147483647 and the cap is 10, so the model is sized to 10 although the
  // rows of the file end at degree 5.
  EXPECT_EQ(g->zonalDegree, 10);
  QoAsGravModelFree(g, err);
}

TEST_F(BodyTest, UnkeyedGravityRowsReadThroughBlankLines) {
  // blank and blank-only lines between rows, and a last row without its line end
  Write("rows.grv",
        "Field\n4 2\n3.9e14\n6.4e6\nNormalized\n\n2 0 -0.001\n  \n\n"
        "2 1 1e-9 2e-9\n\t\n3 0 0.002\n4 2 3e-7 4e-7");
  QoTAsGravModel* g = nullptr;
  QoErr err;
  QoAsCbReadGravFile(&g, (home_ + "/rows.grv").c_str(), 10, 10, err);
  EXPECT_EQ(err, 0u);
  ASSERT_NE(g, nullptr);
  // Rows of order 0 may leave out the second coefficient; -0.001 is stored with its sign turned.
  EXPECT_EQ(g->zonals[2], 0.001);
  EXPECT_EQ(g->zonals[3], -0.002);
  EXPECT_EQ(g->C[2 * 1 / 2 + 1 - 1], 1e-9);
  EXPECT_EQ(g->S[2 * 1 / 2 + 1 - 1], 2e-9);
  // From the last row of the file, which has no line end: (4, 2) is at 4 * 3 / 2 + 2 - 1 = 7.
  EXPECT_EQ(g->C[4 * 3 / 2 + 2 - 1], 3e-7);
  QoAsGravModelFree(g, err);
}

// ---------------------------------------------------------------- folders and start-up

const char* kBody =
    "BEGIN CentralBody\nName %s\nBEGIN AstroDefinition\nGm 7\nRefDistance 10\nMinRadius 10\n"
    "Shape Sphere\nParentName Sun\n%s\nEND AstroDefinition\nEND CentralBody\n";

// A complete body file for a sphere with the Sun as parent. The extra text becomes a line of its
// own inside AstroDefinition, which is where a GravityModel line belongs.
std::string Body(const char* name, const char* extra = "") {
  char buf[1024];
  std::snprintf(buf, sizeof buf, kBody, name, extra);
  return buf;
}

// The message handler is a plain function and cannot reach into a test, so what it hears is kept
// in a static list. Tests must clear the list before each start-up they check.
std::vector<std::string>& EopWarnings() {
  static std::vector<std::string> w;
  return w;
}
// Keeps only warnings that speak of the Earth orientation, since a start-up can say other things
// too. The text may be null and is checked before it is searched.
int32_t TakeEopWarning(int severity, int, int, QoErr, const char*, int, const char* text) {
  if (severity == QO_MSG_WARNING && text && std::strstr(text, "Earth orientation"))
    EopWarnings().push_back(text);
  return 0;
}

// Gravity models and their files stay in the central-body folders.
TEST_F(BodyTest, GravityModelsStayInTheirFolders) {
  QoErr err;
  Write("PyxData/CentralBodies/Alpha/Alpha.cb", Body("Alpha", "GravityModel ../Outside"));
  Write("PyxData/CentralBodies/Outside.grv", KeyedGravity(4, 4));
  Write("PyxData/CentralBodies/Beta/Beta.cb", Body("Beta", "GravityModel Inside"));
  Write("PyxData/CentralBodies/Beta/Inside.grv", KeyedGravity(4, 4));
  QoAsPosts().clear();
  EopWarnings().clear();
  QoUtMsgSetHandler(0, 0, TakeEopWarning);
  QoAsCbStartup(home_.c_str(), nullptr, err);
  QoUtMsgResetForTest();
  ASSERT_EQ(EopWarnings().size(), 1u);  // no EOP.dat: said once
  EXPECT_NE(EopWarnings()[0].find(
                "EOP.dat was not found in the central-body folders): UT1 - UTC and the pole "
                "coordinates are taken as 0"),
            std::string::npos)
      << EopWarnings()[0];
  ASSERT_NE(Find("Alpha"), nullptr);
  // The refused model does not cost the body: Alpha is registered, only without a gravity field.
  EXPECT_EQ(Find("Alpha")->GravModel, nullptr);
  EXPECT_TRUE(Posted(QO_AS_ERR_FORMAT, "GravityModel ../Outside: a model is named, not a path"));
  ASSERT_NE(Find("Beta"), nullptr);
  EXPECT_NE(Find("Beta")->GravModel, nullptr);
  // The file does exist one level above the sub-folders, so joining a sub-folder and this name
  // would reach it; the name itself has to be refused.
  EXPECT_EQ(QoAsCbFindFile("../Outside.grv", err), nullptr);

  // a body whose name holds a path and spaces writes its model inside the folder, under
  // a name that reads back as one word
  QoTAsCentBody* beta = Find("Beta");
  QoTAsCentBody* copy = QoAsCbCopy(beta, err);
  QoAsCbRename(copy, "../Far away", err);
  // With no name in the model the writer falls back on the body's name for the file, which is the
  // case wanted here.
  QoAsCbSetText(copy->GravModel->name, nullptr);
  std::string folder = home_ + "/out";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  FILE* f = tmpfile();
  QoAsCbWriteStream(folder.c_str(), f, copy, err);
  std::rewind(f);
  std::string text(1 << 16, 0);
  text.resize(std::fread(text.data(), 1, text.size(), f));
  std::fclose(f);
  // The slash and the space each become an underscore, so "../Far away" turns into ".._Far_away":
  // one file name and one word.
  EXPECT_NE(text.find("GravityModel        .._Far_away\n"), std::string::npos);
  EXPECT_EQ(access((folder + "/.._Far_away.grv").c_str(), R_OK), 0);
  // This is where the file would land if the body's name were joined to the folder unchanged.
  EXPECT_NE(access((home_ + "/Far away.grv").c_str(), F_OK), 0);
  QoAsCbFree(copy, err);
}

TEST_F(BodyTest, CentralBodyFolder) {
  QoErr err;
  // The layout mixes good and odd cases: Alpha's model lies in Gamma's sub-folder, Beta has no
  // body file, planetephem is a folder that is not a body, and EOP.dat stands both in Earth and at
  // the top.
  Write("PyxData/CentralBodies/Alpha/Alpha.cb", Body("Alpha", "GravityModel Field"));
  Write("PyxData/CentralBodies/Beta/notes.txt", "none");
  Write("PyxData/CentralBodies/Gamma/Gamma.cb", Body("Gamma"));
  Write("PyxData/CentralBodies/planetephem/planetephem.cb", Body("Ephem"));
  Write("PyxData/CentralBodies/Gamma/Field.grv", KeyedGravity(4, 4));
  Write("PyxData/CentralBodies/Earth/EOP.dat",
        "2\n57750 0.1 0 0.2 0 -0.4 0\n57751 0.1 0 0.2 0 -0.41 0\n");
  Write("PyxData/CentralBodies/EOP.dat", "0\n");
  char* sys = QoAsCbGetSysFolder(home_.c_str(), err);
  ASSERT_NE(sys, nullptr);
  char* again = QoAsCbGetSysFolder(nullptr, err);
  EXPECT_STREQ(sys, again);
  char* eop = QoAsCbFindFile("EOP.dat", err);
  ASSERT_NE(eop, nullptr);
  // The search returns the folder that holds the file and not the path of the file; the sub-folder
  // Earth is found and not the EOP.dat at the top.
  EXPECT_EQ(std::string(eop), std::string(sys) + "/Earth");
  QoAsPosts().clear();
  EopWarnings().clear();
  QoUtMsgSetHandler(0, 0, TakeEopWarning);
  QoAsCbStartup(home_.c_str(), nullptr, err);
  QoUtMsgResetForTest();
  EXPECT_TRUE(EopWarnings().empty());  // two records read
  EXPECT_EQ(err, 0u);
  // Beta's missing body file is reported, while planetephem is passed over silently and its file
  // is not read.
  EXPECT_TRUE(Posted(QO_AS_ERR_NOT_REGISTERED, "Central Body file not found"));
  EXPECT_FALSE(
      Posted(QO_AS_ERR_NOT_REGISTERED, (std::string(sys) + "/planetephem/planetephem.cb").c_str()));
  EXPECT_EQ(Find("Ephem"), nullptr);
  QoTAsCentBody* alpha = Find("Alpha");
  ASSERT_NE(alpha, nullptr);
  ASSERT_NE(alpha->GravModel, nullptr);  // found in another body's sub-folder
  EXPECT_EQ(alpha->GravModel->zonalDegree, 4);
  EXPECT_NE(Find("Gamma"), nullptr);
  EXPECT_EQ(Count(QoAsEopGetList()), 2);
  EXPECT_EQ(QoAsCbFindFile("nothing.dat", err), nullptr);
  // The strings returned by the folder functions belong to the caller and are released with
  // QoMMemFree.
  QoMMemFree(sys, err);
  QoMMemFree(again, err);
  QoMMemFree(eop, err);
  QoAsCbShutdown(err);
  EXPECT_EQ(QoAsCbGetRegistry(), nullptr);
  EXPECT_EQ(QoAsEopGetList(), nullptr);
  // The folder search has to start afresh before PYX_HOME changes, or the folder found earlier
  // could still be the answer.
  QoAsCbFolderResetForTest();
  setenv("PYX_HOME", "/nonexistent", 1);
  EXPECT_EQ(QoAsCbGetSysFolder("/nonexistent", err), nullptr);
  EXPECT_EQ(err, QO_AS_ERR_NO_FOLDER);
  EXPECT_EQ(QoAsCbGetUserFolder(err), nullptr);
  EXPECT_EQ(err, QO_AS_ERR_NO_FOLDER);
}

TEST_F(BodyTest, StartupWithoutEphemeris) {
  QoErr err;
  Write("PyxData/CentralBodies/Vulcan/Vulcan.cb", Body("Vulcan"));
  QoAsPosts().clear();
  // The last argument names the default body. The second start-up below passes an unknown name and
  // gets the Earth.
  QoPyxInitCentralBodies(home_.c_str(), nullptr, "Moon");
  QoTAsCentBody* def = QoAsCbGetDefault(err);
  ASSERT_NE(def, nullptr);
  EXPECT_STREQ(def->Name, "Moon");
  EXPECT_NE(Find("Vulcan"), nullptr);
  // The file gives its parent only by name; start-up has to link it to the registered Sun.
  EXPECT_EQ(Find("Vulcan")->Parent, Find("Sun"));
  EXPECT_EQ(Find("Moon")->Parent, Find("Earth"));
  EXPECT_TRUE(Posted(QO_AS_ERR_OPEN, "QoPyxInitCb"));
  EXPECT_TRUE(Posted(QO_AS_ERR_OPEN, "The JPL planetary ephemeris file was not found"));
  EXPECT_TRUE(
      Posted(QO_AS_ERR_OPEN, (home_ + "/PyxData/Astro/PlanetEphem/lendian/plneph.403").c_str()));
  EXPECT_NE(QoAsCbFindFunc(31, "MoonFromEarthEph"), nullptr);
  EXPECT_NE(QoAsCbFindFunc(27, "SphRadius"), nullptr);
  {  // no ephemeris file: the Moon still stands at its distance from the Earth
    double pos[3], vel[3];
    QoAsCbRelEphemeris(Find("Moon"), 0.0, pos, vel, err);
    double r = std::sqrt(pos[0] * pos[0] + pos[1] * pos[1] + pos[2] * pos[2]);
    EXPECT_GT(r, 3.5e8);
    EXPECT_LT(r, 4.1e8);
  }
  // The first start-up must be undone in full before the second, which then builds its own bodies;
  // def is fetched again because the old pointer is no longer valid.
  QoPyxFreeCentralBodies(err);
  QoAsCbResetForTest();
  QoPyxInitCentralBodies(home_.c_str(), nullptr, "Nowhere");
  def = QoAsCbGetDefault(err);
  ASSERT_NE(def, nullptr);
  EXPECT_STREQ(def->Name, "Earth");
  QoPyxFreeCentralBodies(err);
}

// A file that is there but no ephemeris is reported for what it is, once.
TEST_F(BodyTest, StartupWithAnUnreadableEphemeris) {
  QoErr err;
  std::string path = home_ + "/PyxData/Astro/PlanetEphem/lendian/plneph.403";
  Write("PyxData/Astro/PlanetEphem/lendian/plneph.403", std::string(20000, 'x'));
  QoAsPosts().clear();
  QoPyxInitCentralBodies(home_.c_str(), nullptr, nullptr);
  EXPECT_TRUE(Posted(QO_AS_ERR_OPEN, "Not a planetary ephemeris file"));
  EXPECT_FALSE(Posted(QO_AS_ERR_OPEN, "The JPL planetary ephemeris file was not found"));
  int naming = 0;
  // Adds 1 for each post whose text is exactly the path. More than one would mean that several
  // steps of the start-up complain about the same file.
  for (const auto& p : QoAsPosts()) naming += p.text == path;
  EXPECT_EQ(naming, 1);
  QoPyxFreeCentralBodies(err);
}

TEST_F(BodyTest, StartupWithTheShippedData) {
  std::string de = QoAsDe405Path();
  QoErr err;
  setenv("PYX_HOME", PYX_SOURCE_DATA_DIR, 1);
  QoPyxInitCentralBodies(PYX_SOURCE_DATA_DIR, nullptr, nullptr);
  for (const char* n : {"Earth", "Mars", "Mercury", "Moon", "Jupiter", "Neptune", "Pluto", "Saturn",
                        "Sun", "Uranus", "Venus"})
    EXPECT_NE(Find(n), nullptr) << n;
  QoTAsCentBody* earth = Find("Earth");
  EXPECT_EQ(QoAsCbGetDefault(err), earth);
  EXPECT_EQ(earth->RefDistance, 6378137.0);
  EXPECT_EQ(Find("Mars")->Parent, Find("Sun"));
  EXPECT_EQ(Find("Mars")->ShapeCode, QO_AS_SHAPE_OBLATE);
  EXPECT_GT(Count(QoAsEopGetList()), 20000);
  // The ephemeris file is generated and may be absent, so the test asks only that it is open
  // exactly when it can be read.
  EXPECT_EQ(QoAsJplIsOpen(), access(de.c_str(), R_OK) == 0 ? 1 : 0);
  QoPyxFreeCentralBodies(err);
}

}  // namespace

// The user settings may name a newer Earth orientation file (EOPFile): it stands before the
// shipped one; a named file that does not read leaves the shipped one, and says so.
TEST_F(BodyTest, TheUserSettingsNameTheEarthOrientationFile) {
  QoErr err;
  Write("PyxData/CentralBodies/Earth/Earth.cb", Body("Earth"));
  Write("PyxData/CentralBodies/Earth/EOP.dat",
        "2\n57750 0.1 0 0.2 0 -0.4 0\n57751 0.1 0 0.2 0 -0.41 0\n");
  Write("newer/EOP.dat",
        "3\n57750 0.1 0 0.2 0 -0.4 0\n57751 0.1 0 0.2 0 -0.41 0\n57760 0.3 0 0.4 0 -0.5 0\n");
  // Sends the settings to files in the temporary home, so that writing EOPFile below does not
  // touch the settings of whoever runs the test. The last line of the test undoes this.
  pyx::platform::configStoreSetFilesForTest(home_ + "/system.ini", home_ + "/user.ini");
  const double late = QoUtDateJDToJED(2457759.5, err);  // between the newer file's last two records
  for (const std::string& named : {home_ + "/newer/EOP.dat", home_ + "/none/EOP.dat"}) {
    SCOPED_TRACE(named);
    ASSERT_EQ(
        QoUtRegSetString(QO_REG_CURRENT_USER, "SOFTWARE\\QRV\\PYX\\4.0", "EOPFile", named.c_str()),
        0);
    EopWarnings().clear();
    QoUtMsgSetHandler(0, 0, TakeEopWarning);
    QoAsCbStartup(home_.c_str(), nullptr, err);
    QoUtMsgResetForTest();
    if (named.find("newer") != std::string::npos) {
      EXPECT_TRUE(EopWarnings().empty());
      // The date is 57759 in the days used by the file, 8 of the 9 days from 57751 to 57760, which
      // gives -0.41 - 0.08 = -0.49.
      EXPECT_NEAR(QoAsEopUt1MinusUtc(late, err), -0.41 - 0.09 * 8 / 9,
                  1e-7);  // the leap second between
    } else {
      ASSERT_EQ(EopWarnings().size(), 1u);
      EXPECT_EQ(EopWarnings()[0],
                "The Earth orientation file " + named +
                    " named in the user settings (EOPFile) is not readable; the shipped file is "
                    "read instead");
      EXPECT_EQ(QoAsEopUt1MinusUtc(late, err), -0.41);  // the shipped file's last value, held
    }
    // The second pass needs an empty registry and no orientation records; otherwise values of the
    // newer file could hide a failure to read the shipped one.
    Reset();
  }
  pyx::platform::configStoreSetFilesForTest("", "");
}

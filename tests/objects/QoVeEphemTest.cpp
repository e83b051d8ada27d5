// Paths from tables: every data form of the PyxPL file against one trajectory written by
// tools/make_ephem_fixtures.py (pyproj and erfa), the RuvovEzav file, the Ephemeris block
// in text and binary, the PyxPL export, available times and dead-reckoning appends.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <random>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsEarthValues.h"
#include "astro/bodies/QoAsJCrdOps.h"
#include "astro/geometry/QoAsDeadReckon.h"
#include "objects/VehicleTestTree.h"
#include "objects/scenario/QoScFile.h"
#include "objects/vehicles/paths/QoVeDeadReckon.h"
#include "objects/vehicles/paths/QoVeEphem.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"

using namespace vetest;

namespace {

// A post of that code whose text holds `part`.
bool PostedCode(QoErr code, const std::string& part) {
  for (const auto& p : pyxtest::Posts())
    if (p.code == code && p.text.find(part) != std::string::npos) return true;
  return false;
}

const std::string kFixtures = std::string(PYX_TEST_DATA_DIR) + "/vehicles/ephem";

struct Truth {
  std::vector<double> t, p, v;
};
const Truth& TheTruth() {
  static const Truth truth = [] {
    Truth tr;
    std::ifstream in(kFixtures + "/truth.txt");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream s(line);
      double r[7];
      for (double& x : r) s >> x;
      tr.t.push_back(r[0]);
      tr.p.insert(tr.p.end(), r + 1, r + 4);
      tr.v.insert(tr.v.end(), r + 4, r + 7);
    }
    return tr;
  }();
  return truth;
}

QoTScSavePrefs& Prefs() {
  static QoTScSavePrefs p{};
  return p;
}

class EphemTest : public VehicleTree {
 protected:
  void SetUp() override {
    VehicleTree::SetUp();
    QoErr err = 0;
    Prefs() = QoTScSavePrefs{};
    TheApp().savePrefs = &Prefs();
    Prefs().saveEphemeris = 1;
    // the fixtures' Earth-fixed frame is the full sidereal model at every time, with UT1 = UTC
    QoAsEarth.nutInterval = 0;
    QoAsEopFree(err);
    QoAsEarthOrientChanged();
  }
  EphemTest() : VehicleTree({QoVeRegisterDeadReckonRow, QoVeRegisterExtEphemRows}) {}
  QoErr LoadFile(const std::string& path, const char* msg, const std::string& dir,
                 const std::string& name) {
    QoTVeEphemFileArg arg{dir.c_str(), name.c_str()};
    QoErr err = 0;
    ExecFirst(path.c_str(), QO_LOCAL, msg, reinterpret_cast<QoWord>(&arg), err);
    return err;
  }
  std::string Fixture(const std::string& name, const std::string& text) {
    Write(File(name), text);
    return name;
  }
};

// ---- PyxPL data forms

struct FormCase {
  const char* file;
  double posTol;  // m
  double velTol;  // m/s; derived velocities carry the interpolation's error
};

TEST_F(EphemTest, EveryPyxPLFormGivesTheEarthFixedTrajectory) {
  const Truth& truth = TheTruth();
  ASSERT_EQ(truth.t.size(), 41u);
  const FormCase cases[] = {
      {"ecf.e", 1e-3, 1e-3},    {"eci.e", 1e-3, 1e-3},    {"j2000.e", 1e-3, 1e-3},
      {"llr.e", 1e-3, 1e-3},    {"lla.e", 1e-3, 1e-3},    {"gllr.e", 1e-3, 1e-3},
      {"llrpos.e", 1e-3, 0.05}, {"llapos.e", 1e-3, 0.05}, {"gllrpos.e", 1e-3, 0.05},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.file);
    QoTVehicle* v = Make("Satellite", std::string("s_") + std::to_string(&c - cases));
    const std::string path = PathOf("Satellite", std::string("s_") + std::to_string(&c - cases));
    ASSERT_EQ(LoadFile(path, "LoadPyxPLEphem", kFixtures, c.file), 0u);
    const QoTVeEphem& ep = v->path.ephem;
    ASSERT_EQ(ep.count, 41);
    EXPECT_EQ(ep.fileEphem, 1);
    EXPECT_GE(ep.capacity, ep.count);
    double worstP = 0, worstV = 0;
    for (int i = 0; i < ep.count; ++i) {
      EXPECT_NEAR(ep.times[i], truth.t[i], 1e-9);
      for (int k = 0; k < 3; ++k) {
        worstP = std::max(worstP, std::fabs(ep.positions[3 * i + k] - truth.p[3 * i + k]));
        worstV = std::max(worstV, std::fabs(ep.velocities[3 * i + k] - truth.v[3 * i + k]));
      }
    }
    EXPECT_LT(worstP, c.posTol);
    EXPECT_LT(worstV, c.velTol);
    // one display interval over the points
    ASSERT_NE(ep.displayIntervals, nullptr);
    QoErr e = 0;
    auto* iv = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(1, ep.displayIntervals, e));
    ASSERT_NE(iv, nullptr);
    EXPECT_DOUBLE_EQ(iv->stop, 2400.0);
  }
}

TEST_F(EphemTest, PositionOnlyFileOfThreePointsInterpolatesWithOrderTwo) {
  // positions on a quadratic in time: an order-2 derivative is exact, order 5 is not asked
  std::string text =
      "pyx.v.4.0\nBEGIN Ephemeris\nNumberOfEphemerisPoints 3\nInterpolationOrder 5\n"
      "EphemerisLLRTimePos\n";
  const double t[3] = {0, 10, 30};
  for (double x : t) {
    const double lat = 1 + 0.1 * x + 0.002 * x * x;  // degrees
    char line[128];
    std::snprintf(line, sizeof line, "%.17g 0 %.17g 7000000\n", x, lat);
    text += line;
  }
  text += "END Ephemeris\n";
  Fixture("three.e", text);
  QoTVehicle* v = Make("Satellite", "q");
  ASSERT_EQ(LoadFile(PathOf("Satellite", "q"), "LoadPyxPLEphem", tmp_.path(), "three.e"), 0u);
  ASSERT_EQ(v->path.ephem.count, 3);
  // the z component: r sin(lat); its derivative from the quadratic through the 3 points
  const double* p = v->path.ephem.positions;
  const double z0 = p[2], z1 = p[5], z2 = p[8];
  // Lagrange derivative at t = 10 of the parabola through (0, z0), (10, z1), (30, z2)
  const double d = z0 * (10 - 30) / ((0 - 10) * (0 - 30)) +
                   z1 * ((10 - 0) + (10 - 30)) / ((10 - 0) * (10 - 30)) +
                   z2 * (10 - 0) / ((30 - 0) * (30 - 10));
  EXPECT_NEAR(v->path.ephem.velocities[5], d, 1e-6 * std::fabs(d));
}

TEST_F(EphemTest, EqualTimesKeepTheLaterPoint) {
  Fixture("dup.e",
          "pyx.v.4.0\nBEGIN Ephemeris\nNumberOfEphemerisPoints 3\nEphemerisEcfTimePosVel\n"
          "0 7000000 0 0 0 7500 0\n60 7000000 450000 0 0 7500 0\n60 1 2 3 4 5 6\n"
          "END Ephemeris\n");
  QoTVehicle* v = Make("Satellite", "d");
  ASSERT_EQ(LoadFile(PathOf("Satellite", "d"), "LoadPyxPLEphem", tmp_.path(), "dup.e"), 0u);
  const QoTVeEphem& ep = v->path.ephem;
  ASSERT_EQ(ep.count, 2);
  EXPECT_DOUBLE_EQ(ep.positions[3], 1.0);
  EXPECT_DOUBLE_EQ(ep.velocities[5], 6.0);
}

TEST_F(EphemTest, EphemerisFormVelocitiesArePerSecond) {
  // positions 100 m apart over 10 s and then over 20 s
  Fixture("xyz.e",
          "pyx.v.4.0\nBEGIN Ephemeris\nEphemeris 3\n0 0 0 0\n10 100 0 0\n30 300 0 0\n"
          "END Ephemeris\n");
  Fixture("one.e", "pyx.v.4.0\nBEGIN Ephemeris\nEphemeris 1\n0 7000000 0 0\nEND Ephemeris\n");
  QoTVehicle* v = Make("Satellite", "x");
  ASSERT_EQ(LoadFile(PathOf("Satellite", "x"), "LoadPyxPLEphem", tmp_.path(), "xyz.e"), 0u);
  ASSERT_EQ(v->path.ephem.count, 3);
  EXPECT_DOUBLE_EQ(v->path.ephem.velocities[0], 10.0);
  EXPECT_DOUBLE_EQ(v->path.ephem.velocities[3], 10.0);
  EXPECT_DOUBLE_EQ(v->path.ephem.velocities[6], 10.0);  // the last repeats the one before
  ASSERT_EQ(LoadFile(PathOf("Satellite", "x"), "LoadPyxPLEphem", tmp_.path(), "one.e"), 0u);
  ASSERT_EQ(v->path.ephem.count, 1);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(v->path.ephem.velocities[k], 0.0);
  // a single RuvovEzav point stands still too
  Fixture("one.rv", "BEGIN Ephemeris\nEphemeris 1\n0 10 20 100\nEND Ephemeris\n");
  ASSERT_EQ(LoadFile(PathOf("Satellite", "x"), "LoadRuvovEzavEphem", tmp_.path(), "one.rv"), 0u);
  ASSERT_EQ(v->path.ephem.count, 1);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(v->path.ephem.velocities[k], 0.0);
  // the fixture trajectory in this form: differences over the 60 s between points
  ASSERT_EQ(LoadFile(PathOf("Satellite", "x"), "LoadPyxPLEphem", kFixtures, "xyz.e"), 0u);
  const Truth& tr = TheTruth();
  ASSERT_EQ(v->path.ephem.count, 41);
  EXPECT_NEAR(v->path.ephem.velocities[0], (tr.p[3] - tr.p[0]) / 60.0, 1e-6);
}

TEST_F(EphemTest, RuvovEzavAltitudesAreNauticalMiles) {
  QoTVehicle* v = Make("Satellite", "r");
  ASSERT_EQ(LoadFile(PathOf("Satellite", "r"), "LoadRuvovEzavEphem", kFixtures, "ruvov.txt"), 0u);
  const Truth& tr = TheTruth();
  const QoTVeEphem& ep = v->path.ephem;
  ASSERT_EQ(ep.count, 41);
  EXPECT_EQ(ep.fileEphem, 1);
  double worst = 0;
  for (int i = 0; i < 3 * ep.count; ++i)
    worst = std::max(worst, std::fabs(ep.positions[i] - tr.p[i]));
  EXPECT_LT(worst, 1e-3);
  // velocity: the difference to the next point over the 60 s between them
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(ep.velocities[3 + k], (ep.positions[6 + k] - ep.positions[3 + k]) / 60.0, 1e-9);
  // the Ship has no RuvovEzav reader
  Make("Ship", "sh");
  QoErr err = LoadFile(PathOf("Ship", "sh"), "LoadRuvovEzavEphem", kFixtures, "ruvov.txt");
  EXPECT_NE(err, 0u);
}

// ---- declared counts and bad input

TEST_F(EphemTest, DeclaredCountsAreCheckedAgainstTheData) {
  QoTVehicle* v = Make("Satellite", "c");
  const std::string path = PathOf("Satellite", "c");
  ASSERT_EQ(LoadFile(path, "LoadPyxPLEphem", kFixtures, "ecf.e"), 0u);
  ASSERT_EQ(v->path.ephem.count, 41);
  // a count the file cannot hold: refused, the old points stay
  Fixture("huge.e",
          "pyx.v.4.0\nBEGIN Ephemeris\nNumberOfEphemerisPoints 2000000000\n"
          "EphemerisEcfTimePosVel\n0 1 2 3 4 5 6\nEND Ephemeris\n");
  EXPECT_EQ(LoadFile(path, "LoadPyxPLEphem", tmp_.path(), "huge.e"), QO_VE_ERR_FILE);
  EXPECT_EQ(v->path.ephem.count, 41);
  // fewer points than declared: the points read, with a warning
  Messages().clear();
  Fixture("short.e",
          "pyx.v.4.0\nBEGIN Ephemeris\nNumberOfEphemerisPoints 5\n"
          "EphemerisEcfTimePosVel\n0 1 2 3 4 5 6\n60 1 2 3 4 5 6\nEND Ephemeris\n" +
              std::string(200, '#') + "\n");
  EXPECT_EQ(LoadFile(path, "LoadPyxPLEphem", tmp_.path(), "short.e"), 0u);
  EXPECT_EQ(v->path.ephem.count, 2);
  EXPECT_TRUE(Said("declares 5 ephemeris points but holds 2"));
  // a folder, a missing file and a file without version line: 4001, points kept
  ::mkdir(File("dir.e").c_str(), 0700);
  EXPECT_EQ(LoadFile(path, "LoadPyxPLEphem", tmp_.path(), "dir.e"), QO_VE_ERR_FILE);
  EXPECT_EQ(LoadFile(path, "LoadPyxPLEphem", tmp_.path(), "none.e"), QO_VE_ERR_FILE);
  Fixture("nover.e", "BEGIN Ephemeris\nEND Ephemeris\n");
  EXPECT_EQ(LoadFile(path, "LoadPyxPLEphem", tmp_.path(), "nover.e"), QO_VE_ERR_FILE);
  EXPECT_EQ(v->path.ephem.count, 2);
  // an unknown body: 1046 posted with its name, the path's body kept
  pyxtest::Posts().clear();
  Fixture("body.e",
          "pyx.v.4.0\nBEGIN Ephemeris\nCentralBody Vulcan\nNumberOfEphemerisPoints 1\n"
          "EphemerisEcfTimePosVel\n0 1 2 3 4 5 6\nEND Ephemeris\n");
  QoTAsCentBody* cb = v->path.ephem.cb;
  EXPECT_EQ(LoadFile(path, "LoadPyxPLEphem", tmp_.path(), "body.e"), 0u);
  EXPECT_EQ(v->path.ephem.cb, cb);
  EXPECT_TRUE(PostedCode(QO_VE_ERR_NO_BODY, "Unknown central body"));
  EXPECT_TRUE(PostedCode(QO_VE_ERR_NO_BODY, "Vulcan"));
}

// A point that is no number, or times that run back (or repeat, where the form takes no
// equal times): the file is refused in one post naming the file, line, keyword and field,
// and the path keeps the points it had.
TEST_F(EphemTest, PointsThatAreNoneOrOutOfOrderAreRefusedAndThePathKept) {
  QoTVehicle* v = Make("Satellite", "n");
  const std::string path = PathOf("Satellite", "n");
  ASSERT_EQ(LoadFile(path, "LoadPyxPLEphem", kFixtures, "ecf.e"), 0u);
  ASSERT_EQ(v->path.ephem.count, 41);
  const double first = v->path.ephem.positions[0];
  const std::string head =
      "pyx.v.4.0\nBEGIN Ephemeris\nNumberOfEphemerisPoints 3\nEphemerisEcfTimePosVel\n";
  const std::string good = "0 7000000 0 0 0 7500 0\n";
  const struct {
    const char* name;
    const char* msg;
    std::string text;
    const char* where;  // the place and field the post names
  } kCases[] = {
      {"nan.e", "LoadPyxPLEphem", head + good + "60 nan 0 0 0 7500 0\n",
       "nan.e: line 6: EPHEMERISECFTIMEPOSVEL: x nan is not a finite number"},
      {"inf.e", "LoadPyxPLEphem", head + good + "inf 7000000 0 0 0 7500 0\n",
       "inf.e: line 6: EPHEMERISECFTIMEPOSVEL: time inf is not"},
      {"vz.e", "LoadPyxPLEphem", head + good + "60 7000000 0 0 0 7500 -1e999\n",
       "line 6: EPHEMERISECFTIMEPOSVEL: vz -inf"},
      {"back.e", "LoadPyxPLEphem",
       head + good + "60 7000000 0 0 0 7500 0\n30 7000000 0 0 0 7500 0\n",
       "back.e: line 7: EPHEMERISECFTIMEPOSVEL: time 30 is before the time 60"},
      {"lla.e", "LoadPyxPLEphem",
       "pyx.v.4.0\nBEGIN Ephemeris\nNumberOfEphemerisPoints 2\nEphemerisLLATimePos\n0 10 20 "
       "1000\n5 10 nan 1000\n",
       "lla.e: line 6: EPHEMERISLLATIMEPOS: longitude nan"},
      {"big.e", "LoadPyxPLEphem",
       "pyx.v.4.0\nBEGIN Ephemeris\nNumberOfEphemerisPoints 1\nEphemerisLLRTimePosVel\n0 10 20 "
       "1e308 1e308 1e308 1e308\n",
       "big.e: line 5: EPHEMERISLLRTIMEPOSVEL: the point at time 0 gives no finite state"},
      {"xyz.e", "LoadPyxPLEphem",
       "pyx.v.4.0\nBEGIN Ephemeris\nEphemeris 3\n0 1 2 3\n10 4 5 6\n10 7 8 9\n",
       "xyz.e: line 6: EPHEMERIS: time 10 repeats the time"},
      {"back.rv", "LoadRuvovEzavEphem", "BEGIN Ephemeris\nEphemeris 2\n60 10 20 100\n0 10 20 100\n",
       "back.rv: line 4: EPHEMERIS: time 0 is before the time 60"},
      {"nan.rv", "LoadRuvovEzavEphem", "BEGIN Ephemeris\nEphemeris 2\n0 10 20 100\n60 10 20 nan\n",
       "nan.rv: line 4: EPHEMERIS: altitude nan"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Fixture(c.name, c.text);
    pyxtest::Posts().clear();
    EXPECT_EQ(LoadFile(path, c.msg, tmp_.path(), c.name), QO_VE_ERR_FILE);
    EXPECT_TRUE(PostedCode(QO_VE_ERR_FILE, c.where));
    EXPECT_EQ(v->path.ephem.count, 41);
    EXPECT_EQ(v->path.ephem.positions[0], first);
  }
  // the data forms take a repeated time as the later point (EqualTimesKeepTheLaterPoint)
  Fixture("again.e", head + good + "0 7000001 0 0 0 7500 0\n");
  EXPECT_EQ(LoadFile(path, "LoadPyxPLEphem", tmp_.path(), "again.e"), 0u);
  EXPECT_EQ(v->path.ephem.count, 1);
}

TEST_F(EphemTest, EphemerisBlockRefusesPointsThatAreNoneOrOutOfOrder) {
  const struct {
    const char* name;
    const char* points;
    const char* where;
  } kCases[] = {
      {"b1", "0 7000000 0 0 0 1 0\n10 7000000 nan 0 0 1 0\n",
       "b1.sa: line 10: EPHEMERISECFTIMEPOSVEL: y nan"},
      {"b2", "10 7000000 0 0 0 1 0\n0 7000000 0 0 0 1 0\n",
       "b2.sa: line 10: EPHEMERISECFTIMEPOSVEL: time 0 is before"},
      {"b3", "10 7000000 0 0 0 1 0\n10 7000000 0 0 0 1 inf\n",
       "b3.sa: line 10: EPHEMERISECFTIMEPOSVEL: vz inf"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    QoTVehicle* v = Make("Satellite", c.name);
    Write(File(std::string(c.name) + ".sa"),
          std::string("pyx.v.4.0\nBEGIN Satellite\nName ") + c.name +
              "\nBEGIN Ephemeris\nNumberOfEphemerisPoints 2\n\nEphemerisEcfTimePosVel\n\n" +
              c.points + "END Ephemeris\n# room for the points\nEND Satellite\n");
    pyxtest::Posts().clear();
    Load("Satellite", c.name);
    EXPECT_EQ(v->path.ephem.count, 0);
    EXPECT_TRUE(PostedCode(QO_VE_ERR_FILE, c.where));
  }
  // a repeated time (a boundary of a path propagated in segments) keeps the later point
  QoTVehicle* v = Make("Satellite", "b4");
  Write(File("b4.sa"),
        "pyx.v.4.0\nBEGIN Satellite\nName b4\nBEGIN Ephemeris\nNumberOfEphemerisPoints 2\n"
        "EphemerisEcfTimePosVel\n10 7000000 0 0 0 1 0\n10 7000001 0 0 0 1 0\nEND Ephemeris\n"
        "# room for the points\nEND Satellite\n");
  Load("Satellite", "b4");
  ASSERT_EQ(v->path.ephem.count, 1);
  EXPECT_EQ(v->path.ephem.positions[0], 7000001.0);
}

// A point list longer than the reader takes in one piece: numbers of every form a word may
// take (plain, scientific, a leading '+' or hexadecimal for strtod, blanks of every kind,
// CR LF) give what strtod gives each word, wherever a piece ends in them; the block's
// keywords after the points are still read, and a refusal far down names its own line.
TEST_F(EphemTest, LongPointListsReadWordByWordAcrossTheirPieces) {
  constexpr int kPoints = 2600;  // some 400 KB of text
  std::vector<std::string> words;
  std::string points;
  for (int i = 0; i < kPoints; ++i) {
    for (int k = 0; k < 7; ++k) {
      char w[64];
      const double x = 7.0e6 * std::sin(0.37 * i + k) + (k == 0 ? 0.0 : 1.0 / (i + k));
      if (k == 0)
        std::snprintf(w, sizeof w, "%d.5", 10 * i);
      else if ((i + k) % 5 == 0)
        std::snprintf(w, sizeof w, "%.16le", x);
      else if ((i + k) % 5 == 1)
        std::snprintf(w, sizeof w, "+%.9e", std::fabs(x));
      else if ((i + k) % 5 == 2)
        std::snprintf(w, sizeof w, "%a", x);
      else if ((i + k) % 5 == 3)
        std::snprintf(w, sizeof w, "%.3f", x);
      else
        std::snprintf(w, sizeof w, "%.17g", x);
      words.emplace_back(w);
      points += w;
      points += k == 6 ? (i % 2 ? "\r\n" : "\n") : (k % 3 ? " " : " \t ");
    }
  }
  auto head = [&](const std::string& name) {
    return "pyx.v.4.0\nBEGIN Satellite\nName " + name +
           "\nBEGIN Ephemeris\nNumberOfEphemerisPoints " + std::to_string(kPoints) +
           "\nEphemerisEcfTimePosVel\n";
  };
  const std::string tail = "BlockingFactor 7\nEND Ephemeris\nEND Satellite\n";
  // blanks before the first point move every piece's end through the numbers' characters
  for (int pad = 0; pad < 24; ++pad) {
    SCOPED_TRACE(pad);
    const std::string name = "n" + std::to_string(pad);
    QoTVehicle* v = Make("Satellite", name);
    Write(File(name + ".sa"), head(name) + std::string(pad, ' ') + points + tail);
    ASSERT_EQ(Load("Satellite", name), 0u);
    const QoTVeEphem& ep = v->path.ephem;
    ASSERT_EQ(ep.count, kPoints);
    EXPECT_EQ(ep.blocking, 7);
    EXPECT_EQ(ep.capacity, QoVeEphemCapacity(kPoints, 7));
    int wrong = 0;
    for (int i = 0; i < kPoints; ++i) {
      const double* want[7] = {&ep.times[i],
                               &ep.positions[3 * i],
                               &ep.positions[3 * i + 1],
                               &ep.positions[3 * i + 2],
                               &ep.velocities[3 * i],
                               &ep.velocities[3 * i + 1],
                               &ep.velocities[3 * i + 2]};
      for (int k = 0; k < 7; ++k)
        if (*want[k] != std::strtod(words[7 * i + k].c_str(), nullptr)) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
  }
  // the 2501st point's vy is none: the post names the point's line
  std::string bad = points;
  size_t at = 0;
  for (int line = 0; line < 2500; ++line) at = bad.find('\n', at) + 1;
  for (int k = 0; k < 5; ++k) at = bad.find_first_of(" \t", bad.find_first_not_of(" \t", at));
  at = bad.find_first_not_of(" \t", at);
  bad.replace(at, bad.find_first_of(" \t", at) - at, "nan");
  QoTVehicle* v = Make("Satellite", "r");
  Write(File("r.sa"), head("r") + "   " + bad + tail);
  pyxtest::Posts().clear();
  Load("Satellite", "r");
  EXPECT_EQ(v->path.ephem.count, 0);
  EXPECT_TRUE(PostedCode(QO_VE_ERR_FILE, "r.sa: line 2507: EPHEMERISECFTIMEPOSVEL: vy nan"));
}

// ---- the Ephemeris block

TEST_F(EphemTest, EphemerisBlockRoundTripsInTextAndBinary) {
  for (int binary = 0; binary < 2; ++binary) {
    SCOPED_TRACE(binary ? "binary" : "text");
    Prefs().saveBinary = binary;
    const std::string name = binary ? "b1" : "t1";
    QoTVehicle* v = Make("Satellite", name);
    QoErr err = 0;
    QoVePathSetProp(&v->path, 2, "TestProp", NewSet(0, 600, 60, 7.5), 1, err);
    QoVePathPropagate(&v->path, nullptr, 2, "TestProp", err);
    ASSERT_EQ(v->path.ephem.count, 11);
    ASSERT_EQ(Save("Satellite", name), 0u);
    const std::string text = Slurp(File(name + ".sa"));
    EXPECT_NE(text.find("BEGIN Ephemeris"), std::string::npos);
    EXPECT_EQ(text.find("BinaryFileName") != std::string::npos, binary == 1);
    EXPECT_EQ(text.find("7.0004500000000000e+06") != std::string::npos, binary == 0);
    struct stat st {};
    EXPECT_EQ(::stat(File(name + ".vb").c_str(), &st) == 0, binary == 1);
    if (binary) {
      EXPECT_EQ(st.st_size, 11 * 7 * 8);
    }
    // a second object reads the points back from the block (no propagation)
    std::rename(File(name + ".sa").c_str(), File(name + "x.sa").c_str());
    QoTVehicle* w = Make("Satellite", name + "x");
    Count().propagations = 0;
    ASSERT_EQ(Load("Satellite", name + "x"), 0u);
    EXPECT_EQ(Count().propagations, 0);
    ASSERT_EQ(w->path.ephem.count, 11);
    for (int i = 0; i < 11; ++i) {
      EXPECT_DOUBLE_EQ(w->path.ephem.times[i], v->path.ephem.times[i]);
      EXPECT_NEAR(w->path.ephem.positions[3 * i], v->path.ephem.positions[3 * i], 1e-5);
      EXPECT_NEAR(w->path.ephem.velocities[3 * i], 7.5, 1e-9);
    }
    EXPECT_EQ(w->path.ephem.fileEphem, 0);
  }
}

TEST_F(EphemTest, EphemerisBlockShiftsTimesAndGuardsItsCounts) {
  QoTVehicle* v = Make("Satellite", "e1");
  // points stored against an epoch 60 s later than the scenario's; a blocking factor of 0
  Write(File("e1.sa"),
        "pyx.v.4.0\nBEGIN Satellite\nName e1\nBEGIN Ephemeris\nBlockingFactor 0\n"
        "NumberOfEphemerisPoints 3\nScenarioEpoch 1 Jul 2007 12:01:00.000\n"
        "EphemerisEcfTimePosVel\n0 7000000 0 0 0 1 0\n10 7000000 10 0 0 1 0\n"
        "END Ephemeris\nBEGIN Eclipse\n# the rest of the file is long enough for three points\n"
        "END Eclipse\nEND Satellite\n");
  Messages().clear();
  ASSERT_EQ(Load("Satellite", "e1"), 0u);
  const QoTVeEphem& ep = v->path.ephem;
  EXPECT_EQ(ep.blocking, 20);
  EXPECT_TRUE(Said("BlockingFactor 0 is below 1"));
  ASSERT_EQ(ep.count, 2);  // declared 3, two read
  EXPECT_TRUE(Said("declares 3 ephemeris points but holds 2"));
  EXPECT_EQ(ep.capacity, 20);
  EXPECT_DOUBLE_EQ(ep.times[0], 60.0);
  EXPECT_DOUBLE_EQ(ep.times[1], 70.0);
  ASSERT_NE(ep.available, nullptr);
  EXPECT_DOUBLE_EQ(ep.available->start, 60.0);
  // a declared count beyond the file: 4001, no points
  QoTVehicle* w = Make("Satellite", "e2");
  Write(File("e2.sa"),
        "pyx.v.4.0\nBEGIN Satellite\nName e2\nBEGIN Ephemeris\nNumberOfEphemerisPoints 900000000\n"
        "EphemerisEcfTimePosVel\n0 7000000 0 0 0 1 0\nEND Ephemeris\nEND Satellite\n");
  pyxtest::Posts().clear();
  Load("Satellite", "e2");
  EXPECT_EQ(w->path.ephem.count, 0);
  EXPECT_TRUE(PostedCode(QO_VE_ERR_FILE, "can hold"));
}

TEST_F(EphemTest, ExternalEphemNamesAKnownFormatAndAFileBesideTheVehicle) {
  ::mkdir(File("data").c_str(), 0700);
  Write(File("data/track.x"), Slurp(kFixtures + "/ecf.e"));
  Write(File("track.e"), Slurp(kFixtures + "/lla.e"));
  struct Case {
    const char* line;
    int32_t count;
  };
  const Case cases[] = {
      {"EXTERNALEPHEM PyxPL track", 41},         // ".e" added, the vehicle's folder
      {"EXTERNALEPHEM pyxpl data/track.x", 41},  // relative to the vehicle's folder
      {"EXTERNALEPHEM Position track.e", 0},     // not a format: nothing read
      {"EXTERNALEPHEM PyxPL", 0},                // one word: nothing happens
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string name = "x" + std::to_string(n++);
    QoTVehicle* v = Make("Satellite", name);
    Write(File(name + ".sa"), "pyx.v.4.0\nBEGIN Satellite\nName " + name + "\nBEGIN Ephemeris\n" +
                                  c.line + "\nEND Ephemeris\nEND Satellite\n");
    Load("Satellite", name);
    EXPECT_EQ(v->path.ephem.count, c.count);
    if (c.count) {
      ASSERT_NE(v->path.propName, nullptr);
      EXPECT_STREQ(v->path.propName, "PyxExternal");
      EXPECT_EQ(v->path.kind, QO_VE_PATH_ORBIT);
      EXPECT_EQ(v->path.ephem.fileEphem, 1);
    }
  }
  // the row's propagate reads the file again through the format's handler
  QoTVehicle* v = Rec(PathOf("Satellite", "x0"));
  QoErr err = 0;
  QoVePathInstallEphem(&v->path, 0, nullptr, nullptr, nullptr, err);
  QoVePathPropagate(&v->path, nullptr, QO_VE_PATH_ORBIT, "PyxExternal", err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(v->path.ephem.count, 41);
}

// ---- export, available times, dead reckoning

TEST_F(EphemTest, WrittenEphemerisFileReadsBack) {
  QoTVehicle* v = Make("Satellite", "w");
  const std::string path = PathOf("Satellite", "w");
  ASSERT_EQ(LoadFile(path, "LoadPyxPLEphem", kFixtures, "ecf.e"), 0u);
  QoErr err = 0;
  QoVeWriteEphemFile(path.c_str(), v, "out.e", err);  // into the database folder
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(v->path.ephem.fileEphem, 1);  // restored after the export
  QoTVehicle* w = Make("Satellite", "w2");
  ASSERT_EQ(LoadFile(PathOf("Satellite", "w2"), "LoadPyxPLEphem", tmp_.path(), "out.e"), 0u);
  ASSERT_EQ(w->path.ephem.count, 41);
  for (int i = 0; i < 3 * 41; ++i) {
    EXPECT_EQ(w->path.ephem.positions[i], v->path.ephem.positions[i]);
    EXPECT_EQ(w->path.ephem.velocities[i], v->path.ephem.velocities[i]);
  }
  QoVeWriteEphemFile(path.c_str(), v, File("no/such/dir/out.e").c_str(), err);
  EXPECT_EQ(err, QO_VE_ERR_FILE);
  // a new file takes the old one's name: another name of the old file keeps what it held
  const std::string out = File("out.e"), other = File("other.e");
  const std::string before = Slurp(out);
  ASSERT_EQ(::link(out.c_str(), other.c_str()), 0);
  w->path.ephem.positions[0] += 1.0;
  QoVeWriteEphemFile(PathOf("Satellite", "w2").c_str(), w, out.c_str(), err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(Slurp(other), before);
  EXPECT_NE(Slurp(out), before);
  struct stat a {
  }, b{};
  ASSERT_EQ(::stat(out.c_str(), &a), 0);
  ASSERT_EQ(::stat(other.c_str(), &b), 0);
  EXPECT_NE(a.st_ino, b.st_ino);
}

// The point lines come out as printf's "%.16le" text, byte for byte, for awkward values too,
// and read back to the same doubles.
TEST_F(EphemTest, PointLinesAreTheTextOfPrintfAndReadBackExactly) {
  QoTVehicle* v = Make("Satellite", "p");
  const std::string path = PathOf("Satellite", "p");
  ASSERT_EQ(LoadFile(path, "LoadPyxPLEphem", kFixtures, "ecf.e"), 0u);
  QoTVeEphem& ep = v->path.ephem;
  ASSERT_GE(ep.count, 3);
  const double awkward[] = {-0.0,
                            5e-324,
                            2.2250738585072014e-308,
                            1.7976931348623157e308,
                            0.1,
                            -1.0 / 3.0,
                            6378137.0,
                            1e22,
                            9.999999999999999e22,
                            7.0e-5,
                            -123456789.123456789};
  for (size_t k = 0; k < std::size(awkward); ++k) ep.positions[k] = awkward[k] * (k % 2 ? 1 : -1);
  QoErr err = 0;
  QoVeWriteEphemFile(path.c_str(), v, "pts.e", err);
  ASSERT_EQ(err, 0u);
  const std::string text = Slurp(File("pts.e"));
  for (int32_t i = 0; i < ep.count; ++i) {
    char line[256];
    std::snprintf(line, sizeof line, "%.16le %.16le %.16le %.16le %.16le %.16le %.16le\n",
                  ep.times[i], ep.positions[3 * i], ep.positions[3 * i + 1],
                  ep.positions[3 * i + 2], ep.velocities[3 * i], ep.velocities[3 * i + 1],
                  ep.velocities[3 * i + 2]);
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  QoTVehicle* w = Make("Satellite", "p2");
  ASSERT_EQ(LoadFile(PathOf("Satellite", "p2"), "LoadPyxPLEphem", tmp_.path(), "pts.e"), 0u);
  ASSERT_EQ(w->path.ephem.count, ep.count);
  for (int i = 0; i < 3 * ep.count; ++i) {
    EXPECT_EQ(std::signbit(w->path.ephem.positions[i]), std::signbit(ep.positions[i])) << i;
    EXPECT_EQ(w->path.ephem.positions[i], ep.positions[i]) << i;
    EXPECT_EQ(w->path.ephem.velocities[i], ep.velocities[i]) << i;
  }
}

// The same for values of every magnitude and sign, the neighbours of powers of ten, and
// halfway values (a quarter or an eighth of an odd mantissa near 2^53, whose exact decimal
// ends in 5 one digit beyond the seventeenth): printf rounds them half to even.
TEST_F(EphemTest, PointTextIsPrintfsForEveryMagnitudeAndHalfwayValue) {
  std::vector<double> values = {0.0, -0.0, 5e-324, 1e-300, 1.7976931348623157e308, 9.5e-7, 1e16};
  std::mt19937_64 rng(20071231);
  std::uniform_real_distribution<double> unit(1.0, 10.0);
  std::uniform_int_distribution<int> power(-9, 17);
  for (int i = 0; i < 100000; ++i)
    values.push_back((i % 2 ? -1 : 1) * unit(rng) * std::pow(10.0, power(rng)));
  for (int k = -8; k <= 17; ++k) {
    const double p = std::pow(10.0, k);
    values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300), -p});
  }
  for (uint64_t n = (uint64_t{1} << 53) - 41; n < (uint64_t{1} << 53); n += 2)
    values.insert(values.end(), {static_cast<double>(n) / 4, static_cast<double>(n) / 8,
                                 -static_cast<double>(n) / 16});
  while (values.size() % 7) values.push_back(0.5);
  const auto n = static_cast<int32_t>(values.size() / 7);
  QoTVehicle* v = Make("Satellite", "m");
  QoErr err = 0;
  auto* t = static_cast<double*>(QoMMemAlloc(n, sizeof(double), err));
  auto* p = static_cast<double*>(QoMMemAlloc(3 * static_cast<size_t>(n), sizeof(double), err));
  auto* w = static_cast<double*>(QoMMemAlloc(3 * static_cast<size_t>(n), sizeof(double), err));
  ASSERT_TRUE(t && p && w);
  for (int32_t i = 0; i < n; ++i) {
    t[i] = values[7 * i];
    for (int k = 0; k < 3; ++k)
      p[3 * i + k] = values[7 * i + 1 + k], w[3 * i + k] = values[7 * i + 4 + k];
  }
  QoVePathInstallEphem(&v->path, n, t, p, w, err);
  ASSERT_EQ(err, 0u);
  QoVeWriteEphemFile(PathOf("Satellite", "m").c_str(), v, "mag.e", err);
  ASSERT_EQ(err, 0u);
  const std::string text = Slurp(File("mag.e"));
  std::string want;
  for (size_t i = 0; i < values.size(); ++i) {
    char word[40];
    std::snprintf(word, sizeof word, "%.16le", values[i]);
    want += word;
    want += i % 7 == 6 ? '\n' : ' ';
  }
  const size_t at = text.find(want.substr(0, want.find('\n') + 1));
  ASSERT_NE(at, std::string::npos);
  std::istringstream got(text.substr(at)), expected(want);
  std::string a, b, first;
  int wrong = 0;
  while (std::getline(expected, b)) {
    std::getline(got, a);
    if (a != b && wrong++ == 0) first = b + " written as " + a;
  }
  EXPECT_EQ(wrong, 0) << first;
}

TEST_F(EphemTest, AvailableTimesFollowThePathKind) {
  QoTVehicle* v = Make("Satellite", "a");
  const std::string path = PathOf("Satellite", "a");
  ASSERT_EQ(LoadFile(path, "LoadPyxPLEphem", kFixtures, "ecf.e"), 0u);
  struct Case {
    int32_t kind;
    int32_t intervals;
  };
  for (const Case c : {Case{QO_VE_PATH_ORBIT, 1}, Case{QO_VE_PATH_LONGTERM, 0}}) {
    v->path.kind = c.kind;
    QoErr err = 0;
    auto* l = reinterpret_cast<QoTList*>(
        QoVeAvailableTimes(path.c_str(), reinterpret_cast<QoWord>(v), 0, err));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(QoUtListNumEntries(l, err), c.intervals);
    if (c.intervals) {
      auto* iv = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(1, l, err));
      EXPECT_DOUBLE_EQ(iv->start, 0.0);
      EXPECT_DOUBLE_EQ(iv->stop, 2400.0);
    }
    QoUtListDestroy(l, err);
  }
  // a path without points answers no list, so that an access search cannot take it for a
  // span without access
  Make("Satellite", "empty");
  QoErr err = 0;
  EXPECT_EQ(QoVeAvailableTimes(PathOf("Satellite", "empty").c_str(),
                               reinterpret_cast<QoWord>(Rec(PathOf("Satellite", "empty"))), 0, err),
            0);
  EXPECT_EQ(err, 4008u);
}

TEST_F(EphemTest, DeadReckoningAppendsSetStepAndTimeConstant) {
  QoTVehicle* v = Make("Ship", "dr");
  QoErr err = 0;
  for (int i = 0; i < 3; ++i) {
    QoTDeadReckonSeg s{};
    s.time = 100.0 + 0.2 * i;
    s.algorithm = 2;
    s.position[0] = 6378137.0 + 10.0 * s.time;
    s.velocity[0] = 10.0;
    QoVeDeadReckonAddState(v, &s, err);
    ASSERT_TRUE(err == 0 || QoVeStateOk(err)) << err;
  }
  ASSERT_NE(v->path.propName, nullptr);
  EXPECT_STREQ(v->path.propName, "DeadReckon");
  QoTVeDeadReckon* set =
      static_cast<QoTVeDeadReckon*>(QoUtListGetNthEntry(1, v->path.elemSets, err));
  ASSERT_NE(set, nullptr);
  EXPECT_DOUBLE_EQ(set->timeStep, 0.5);
  EXPECT_NEAR(set->timeConstant, 0.04, 1e-12);
  EXPECT_EQ(set->maxEntries, 1000);
  EXPECT_EQ(QoUtListNumEntries(set->segments, err), 3);
  ASSERT_GE(v->path.ephem.count, 1);
  EXPECT_DOUBLE_EQ(v->path.ephem.times[0], 100.0);
  auto* iv =
      static_cast<QoTUtInterval*>(QoUtListGetNthEntry(1, v->path.ephem.displayIntervals, err));
  ASSERT_NE(iv, nullptr);
  EXPECT_DOUBLE_EQ(iv->start, 100.0);
  EXPECT_NEAR(iv->stop, 100.4, 1e-12);
}

}  // namespace

namespace {

TEST_F(EphemTest, PyxExternalSaveExportsThePointsWhenAsked) {
  QoTVehicle* v = Make("Satellite", "ex");
  const std::string path = PathOf("Satellite", "ex");
  ASSERT_EQ(LoadFile(path, "LoadPyxPLEphem", kFixtures, "ecf.e"), 0u);
  auto* rec = new QoTVeExtEphem();
  rec->format = "PyxPL";
  rec->fileName = File("export.e");
  rec->exportFlag = 1;
  QoErr err = 0;
  QoVePathSetProp(&v->path, QO_VE_PATH_ORBIT, "PyxExternal", rec, 1, err);
  ASSERT_EQ(Save("Satellite", "ex"), 0u);
  // the file-ephemeris points stay out of the vehicle file but go to the export
  EXPECT_EQ(Slurp(File("ex.sa")).find("EphemerisEcfTimePosVel"), std::string::npos);
  QoTVehicle* w = Make("Satellite", "ex2");
  ASSERT_EQ(LoadFile(PathOf("Satellite", "ex2"), "LoadPyxPLEphem", tmp_.path(), "export.e"), 0u);
  ASSERT_EQ(w->path.ephem.count, 41);
  EXPECT_EQ(w->path.ephem.positions[40 * 3 + 2], v->path.ephem.positions[40 * 3 + 2]);
}

}  // namespace

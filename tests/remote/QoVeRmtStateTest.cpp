// The vehicle state commands over a loopback connection: orbits from states against the
// element conversions of tools/make_remote_state_reference.py, SGP4 orbits against the
// python3-sgp4 states of tools/make_remote_tle_reference.py, ephemeris files and PROPAGATE.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RmtVehicleWorld.h"
#include "RunFolders.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoUtList.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "remote/QoVeRmtState.h"
#include "time/QoUtDateText.h"

namespace {

using rmttest::Numbers;
using rmttest::Vehicles;

constexpr const char* kSatVeRmtState = "*/Satellite/s";
// Start, stop and step in seconds, as the state commands take them. Two hours at 60 s make 120
// steps, and with the first point 121 points, the count the tests expect.
const std::string kSpan = "\"1 Jul 2007 12:00:00.00\" \"1 Jul 2007 14:00:00.00\" 60";

// One reference orbit written three ways: six classical elements, six Cartesian numbers and six
// equinoctial ones, with the direction word the equinoctial command needs at its end.
struct RefRow {
  std::string name;
  double classical[6], cart[6], equi[6];
  std::string dir;
};

// A file that cannot be opened simply yields no rows; the caller has to check the row count before
// it loops, or its loop would test nothing.
std::vector<RefRow> ReadStateReference() {
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/remote/state_reference.txt");
  std::vector<RefRow> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    // The bars in a row become blanks, so the stream extraction below can read straight through
    // it.
    for (char& c : line)
      if (c == '|') c = ' ';
    std::istringstream s(line);
    RefRow r;
    s >> r.name;
    for (double& x : r.classical) s >> x;
    for (double& x : r.cart) s >> x;
    for (double& x : r.equi) s >> x;
    s >> r.dir;
    rows.push_back(r);
  }
  return rows;
}

// Puts a blank before each number, the first included, so the result can be added directly behind
// the command's fixed part.
std::string Join(const double* v, int n) {
  std::string out;
  char buf[64];
  for (int i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, " %.12g", v[i]);
    out += buf;
  }
  return out;
}

// What identifies a vehicle's path: propagator, point count, first position.
struct PathMark {
  std::string prop;
  int32_t count;
  double x;
  // Compares the position exactly. That works because an untouched path gives back the very same
  // bits; a path made anew with almost the same start counts as changed.
  bool operator==(const PathMark&) const = default;
};
// Takes copies, the name as text too, so a mark stays usable after a command has replaced the path
// it describes. No propagator gives an empty name, and no points give 0.0.
PathMark Mark(const QoTVehicle* v) {
  return {v->path.propName ? v->path.propName : "", v->path.ephem.count,
          v->path.ephem.count > 0 ? v->path.ephem.positions[0] : 0.0};
}

TEST_F(Vehicles, StatesGiveTheEnteredStateBackAtEpoch) {
  ASSERT_EQ(Say("SETUNITS / km\n"), "ACK");
  const std::vector<RefRow> rows = ReadStateReference();
  ASSERT_EQ(rows.size(), 5u);
  for (const RefRow& r : rows) {
    // The orbit epoch equals the start of the span, so the state asked for at 12:00 is the entered
    // one, before any propagation.
    const std::string head = " TwoBody " + kSpan + " J2000 \"1 Jul 2007 12:00:00.00\"";
    const std::string forms[] = {
        "SETSTATECLASSICAL " + std::string(kSatVeRmtState) + head + Join(r.classical, 6),
        "SETSTATECART " + std::string(kSatVeRmtState) + head + Join(r.cart, 6),
        "SETSTATEEQUI " + std::string(kSatVeRmtState) + head + Join(r.equi, 6) + " " + r.dir,
    };
    // The three forms run on the same satellite and each replaces the path of the one before; all
    // are compared with the same Cartesian numbers, so a row checks the element conversions
    // against each other.
    for (const std::string& cmd : forms) {
      SCOPED_TRACE(cmd);
      ASSERT_EQ(Say(cmd + "\n"), "ACK");
      QoTVehicle* v = Veh();
      ASSERT_NE(v, nullptr);
      EXPECT_STREQ(v->path.propName, "TwoBody");
      EXPECT_EQ(v->path.ephem.count, 121);
      const std::vector<double> got =
          Numbers(Reply("POSITION */Satellite/s \"1 Jul 2007 12:00:00.00\""));
      ASSERT_EQ(got.size(), 18u);
      for (int i = 0; i < 3; ++i) {
        // Numbers 12 to 17 of the reply are the inertial position and velocity. The allowance is
        // relative plus a floor for components near zero: a 7000 km component may be off by 0.142
        // km, a zero one by 0.002 km.
        EXPECT_NEAR(got[12 + i], r.cart[i], 2e-5 * std::fabs(r.cart[i]) + 2e-3) << i;
        EXPECT_NEAR(got[15 + i], r.cart[3 + i], 2e-8 * std::fabs(r.cart[3 + i]) + 2e-6) << i;
      }
    }
  }
}

// The cases each refusal text names; every refusal leaves the path as it was.
TEST_F(Vehicles, StateEdgeCases) {
  ASSERT_EQ(Say("SETUNITS / km\n"), "ACK");
  const std::string ep = " \"1 Jul 2007 12:00:00.00\"";
  const std::string tb = std::string(" ") + kSatVeRmtState + " TwoBody " + kSpan + " J2000" + ep;
  const struct {
    const char* units;  // SETUNITS keyword before the command, or null
    std::string cmd;
    // An empty text means refused with no wording to check, as in the KELM row. Neighbouring rows
    // mark the limits: RAAN -180 passes and -181 does not; a 120 s step passes over a 120 s span
    // and is refused over 60 s.
    const char* post;  // exact refusal text, or null for an accepted command
  } cases[] = {
      {nullptr, "SETSTATECLASSICAL" + tb + " 7000 0 28.5 0 0 0", nullptr},
      {"METER", "SETSTATECLASSICAL" + tb + " 7000 0 28.5 0 0 0",
       "Error in Classical values entered. Check the values and the Units.\n"},
      {"KM", "SETSTATECLASSICAL" + tb + " 7000 1 28.5 0 0 0",
       "Invalid Eccentricity Value entered: 1.\n"},
      {nullptr, "SETSTATECLASSICAL" + tb + " 7000 0.01 28.5 0 -180 0", nullptr},
      {nullptr, "SETSTATECLASSICAL" + tb + " 7000 0.01 28.5 0 -181 0",
       "Invalid RAAN Value entered: -181.\n"},
      {nullptr, "SETSTATECLASSICAL" + tb + " 7000 0.01 181 0 0 0",
       "Invalid Inclination Value entered: 181.\n"},
      {nullptr, "SETSTATECLASSICAL" + tb + " 7000 0.01 28.5 0 0 abc",
       "Invalid Mean Anomaly Value entered: abc.\n"},
      {nullptr, "SETSTATECLASSICAL" + tb + " 0.0005 0.01 28.5 0 0 0",
       "Invalid Semi-Major Axis Value entered: 0.0005.\n"},
      {nullptr,
       std::string("SETSTATECART ") + kSatVeRmtState + " TwoBody " + kSpan + " MeanOfEpoch" + ep +
           " 7000 0 0 0 7.5 0",
       "Coordinate Epoch required for Coordinate System entered: MeanOfEpoch.\n"},
      {nullptr,
       std::string("SETSTATECART ") + kSatVeRmtState + " TwoBody " + kSpan + " MeanOfEpoch" + ep +
           " 7000 0 0 0 7.5 0 1 Jul 2007",
       "Invalid Coordinate Epoch entered: 1 Jul 2007.\n"},
      {nullptr,
       std::string("SETSTATECART ") + kSatVeRmtState +
           " TwoBody \"1 Jul 2007 12:00:00.00\" \"1 Jul 2007 12:01:00.00\" 120 J2000" + ep +
           " 7000 0 0 0 7.5 0",
       "Step size is greater than ephemeris span.\n"},
      {nullptr,
       std::string("SETSTATECART ") + kSatVeRmtState +
           " TwoBody \"1 Jul 2007 12:00:00.00\" \"1 Jul 2007 12:02:00.00\" 120 J2000" + ep +
           " 7000 0 0 0 7.5 0",
       nullptr},
      {nullptr,
       std::string("SETSTATECART ") + kSatVeRmtState +
           " TwoBody \"1 Jul 2007 14:00:00.00\" \"1 Jul 2007 12:00:00.00\" 60 J2000" + ep +
           " 7000 0 0 0 7.5 0",
       "Orbit Start time is greater than Stop time.\n"},
      {nullptr,
       std::string("SETSTATECART ") + kSatVeRmtState + " Kepler " + kSpan + " J2000" + ep +
           " 7000 0 0 0 7.5 0",
       "Invalid Propagator entered: Kepler.\n"},
      {nullptr,
       std::string("SETSTATECART ") + kSatVeRmtState + " TwoBody " + kSpan + " Bogus" + ep +
           " 7000 0 0 0 7.5 0",
       "Invalid Coordinate System entered: Bogus.\n"},
      {nullptr,
       std::string("SETSTATECART ") + kSatVeRmtState + " TwoBody " + kSpan +
           " J2000 \"yesterday\" 7000 0 0 0 7.5 0",
       "Invalid Orbit Epoch entered: yesterday.\n"},
      {nullptr,
       std::string("SETSTATECART ") + kSatVeRmtState + " TwoBody " + kSpan +
           " J2000 1 Jul 2007 7000 0 0 0 7.5 0",
       "Invalid or Missing Parameter.\n"},
      {nullptr,
       std::string("SETSTATECART ") + kSatVeRmtState + " TwoBody " + kSpan + " J2000" + ep +
           " 7000 0 0 0 7.5",
       "Invalid or Missing Parameter.\n"},
      {nullptr,
       std::string("SETSTATECART ") + kSatVeRmtState + " TwoBody " + kSpan + " J2000" + ep +
           " 7000 0 0 0 1e30 0",
       "Invalid vY Value entered: 1e30.\n"},
      {nullptr,
       std::string("SETSTATECART ") + kSatVeRmtState + " TwoBody " + kSpan + " J2000" + ep +
           " 6000 0 0 0 0.1 0",
       "Error in Cartesian values entered. Check the values and the Units.\n"},
      {nullptr,
       std::string("SETSTATEEQUI ") + kSatVeRmtState + " TwoBody " + kSpan + " J2000" + ep +
           " 7000 0 0 0 0 0 SIDEWAYS",
       "Invalid Direction Value entered: SIDEWAYS.\n"},
      {nullptr,
       std::string("SETSTATEEQUI ") + kSatVeRmtState + " TwoBody " + kSpan + " J2000" + ep +
           " 7000 1.5 0 0 0 0 POSIGRADE",
       "Invalid h Value entered: 1.5.\n"},
      // nothing answers the orbit-determination form yet
      {nullptr,
       std::string("SETSTATECART ") + kSatVeRmtState + " KELM " + kSpan + " J2000" + ep +
           " 7000 0 0 0 7.5 0",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cmd);
    // The unit stays set for the rows that follow, so the METER row, where 7000 means 7 km, has to
    // be followed by one that sets KM again.
    if (c.units) {
      ASSERT_EQ(Say(std::string("SETUNITS / ") + c.units + "\n"), "ACK");
    }
    // Taken anew for each row, because accepted rows replace the path that later refusals must
    // leave alone.
    const PathMark before = Mark(Veh());
    pyxtest::CapturePosts(false);
    EXPECT_EQ(Say(c.cmd + "\n"), c.post ? "NACK" : "ACK");
    if (c.post && *c.post) {
      EXPECT_TRUE(PostedExactly(c.post));
    }
    if (c.post) {
      EXPECT_TRUE(Mark(Veh()) == before);
    }
  }
  EXPECT_EQ(Say("ZEPCONTROL / PING\n"), "Pyx is aliveACK");
}

// The coordinate epoch of a state belongs to the vehicle: the central body's entry is shared.
TEST_F(Vehicles, CoordinateEpochStaysWithTheVehicle) {
  ASSERT_EQ(Say("SETUNITS / km\n"), "ACK");
  QoTVehicle* v = Veh();
  ASSERT_NE(v, nullptr);
  QoErr e = 0;
  QoTList* systems = QoAsCbGetCoordSysList(v->path.ephem.cb, e);
  const QoTAsCoordSys* moe = nullptr;
  // The central body's list holds the entry that vehicles share; the test keeps a pointer to it
  // and watches its fields. Entries are counted from 1, so the last index equals the number of
  // entries.
  for (int32_t k = 1; k <= QoUtListNumEntries(systems, e); ++k) {
    auto* s = static_cast<const QoTAsCoordSys*>(QoUtListGetNthEntry(k, systems, e));
    if (s && s->name && std::string(s->name) == "MeanOfEpoch") moe = s;
  }
  ASSERT_NE(moe, nullptr);
  // Values are kept for the comparison, since moe itself goes on pointing at the live entry.
  const double epochBefore = moe->epoch;
  const int32_t hasBefore = moe->hasEpoch;
  // The last character is the 0 of the mean anomaly. The refusal below cuts it off and puts x
  // there, which spoils that one item while the coordinate epoch after it stays readable.
  const std::string cmd = std::string("SETSTATECLASSICAL ") + kSatVeRmtState + " TwoBody " + kSpan +
                          " MeanOfEpoch \"1 Jul 2007 12:00:00.00\" 7000 0.01 28.5 0 0 0";
  // refused after the epoch was read: nothing anywhere moves
  EXPECT_EQ(Say(cmd.substr(0, cmd.size() - 1) + "x \"1 Jan 1990 00:00:00.00\"\n"), "NACK");
  EXPECT_EQ(moe->epoch, epochBefore);
  EXPECT_EQ(moe->hasEpoch, hasBefore);
  ASSERT_EQ(Say(cmd + " \"1 Jan 1990 00:00:00.00\"\n"), "ACK");
  EXPECT_EQ(moe->epoch, epochBefore);
  EXPECT_EQ(moe->hasEpoch, hasBefore);
  auto* rec = static_cast<const QoTVeOrbitElem*>(Veh()->path.propData);
  ASSERT_NE(rec, nullptr);
  // Read out now, because the next SETSTATECLASSICAL gives the vehicle a new path and rec may no
  // longer be valid after it.
  const double raanOfEpoch = rec->raan;
  EXPECT_EQ(rec->displayCoordSys, moe->code);
  EXPECT_EQ(rec->displayEpochGiven, 1);
  char sec[QO_UT_TEXT_SIZE] = "";
  QoUtDateConvert("1 Jan 1990 00:00:00.00", QO_DATE_UTCG, sec, QO_DATE_EPSEC, e);
  EXPECT_NEAR(rec->displayCoordEpoch, std::atof(sec), 1e-6);
  // the orbit is the one entered in that system: 17.5 years of precession from J2000's
  ASSERT_EQ(Say(std::string("SETSTATECLASSICAL ") + kSatVeRmtState + " TwoBody " + kSpan +
                " J2000 \"1 Jul 2007 12:00:00.00\" 7000 0.01 28.5 0 0 0\n"),
            "ACK");
  const double raanJ2000 = static_cast<const QoTVeOrbitElem*>(Veh()->path.propData)->raan;
  // The remainder folds the difference into -pi to pi, so two nodes on either side of zero count
  // as close and the test cannot pass on a mere full turn.
  EXPECT_GT(std::fabs(std::remainder(raanJ2000 - raanOfEpoch, 6.283185307179586)), 2e-4);
}

TEST_F(Vehicles, Msgp4FromElementSetFieldsMatchesSgp4) {
  std::ifstream sets(std::string(PYX_TEST_DATA_DIR) + "/remote/tle_sets.tce");
  std::ifstream ref(std::string(PYX_TEST_DATA_DIR) + "/remote/tle_reference.txt");
  ASSERT_TRUE(sets && ref);
  std::vector<std::string> lines;
  for (std::string l; std::getline(sets, l);)
    if (l.size() > 60 && (l[0] == '1' || l[0] == '2')) lines.push_back(l);
  ASSERT_EQ(Say("SETUNITS / EPOCHSEC\n"), "ACK");
  ASSERT_EQ(Say("SETUNITS / km\n"), "ACK");
  int rows = 0;
  for (std::string line; std::getline(ref, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::string ssc = line.substr(0, 5);
    const size_t q1 = line.find('"'), q2 = line.find('"', q1 + 1);
    double r = 0, rz = 0, vmag = 0, vz = 0;
    std::istringstream(line.substr(q2 + 1)) >> r >> rz >> vmag >> vz;
    char sec[QO_UT_TEXT_SIZE] = "";
    QoErr de = 0;
    QoUtDateConvert(line.substr(q1 + 1, q2 - q1 - 1).c_str(), QO_DATE_UTCG, sec, QO_DATE_EPSEC, de);
    const double epoch = std::atof(sec);
    std::string l1, l2;
    // Finds the first line by the number in its columns 3 to 7 and takes the line right after it
    // as its partner, so the two must stay adjacent in the file.
    for (size_t k = 0; k + 1 < lines.size(); ++k)
      if (lines[k][0] == '1' && lines[k].compare(2, 5, ssc) == 0) l1 = lines[k], l2 = lines[k + 1];
    ASSERT_FALSE(l1.empty()) << ssc;
    // Takes columns a to b, counted from 1 with both ends included, the way element set columns
    // are numbered: field(l, 27, 33) starts at index 26 and is seven characters long. Blanks at
    // the ends are trimmed.
    auto field = [](const std::string& l, size_t a, size_t b) {
      std::string f = l.substr(a - 1, b - a + 1);
      while (!f.empty() && f.front() == ' ') f.erase(0, 1);
      while (!f.empty() && f.back() == ' ') f.pop_back();
      return f;
    };
    // the element set's fields as another program would pass them
    const std::string e = "0." + field(l2, 27, 33);
    // Element sets leave out the decimal point and write the exponent as a bare signed digit:
    // 11606-4 means 0.11606e-4. The sign of the number itself stands in column 54, which is index
    // 53.
    const std::string bstar = std::to_string(std::atof(("0." + field(l1, 55, 59)).c_str()) *
                                             std::pow(10.0, std::atoi(field(l1, 60, 61).c_str())) *
                                             (l1[53] == '-' ? -1.0 : 1.0));
    const std::string nddot = std::to_string(std::atof(("0." + field(l1, 46, 50)).c_str()) *
                                             std::pow(10.0, std::atoi(field(l1, 51, 52).c_str())));
    char span[128];
    // One minute to either side at 30 s gives five points, the middle one at the epoch itself,
    // which is the time asked for below.
    std::snprintf(span, sizeof span, "\"%.3f\" \"%.3f\" 30 ", epoch - 60, epoch + 60);
    // The order matters: the command wants the argument of perigee before the ascending node,
    // though the element line has them the other way round, hence columns 35 to 42 ahead of 18 to
    // 25.
    const std::string cmd = "SETSTATEMSGP4 " + std::string(kSatVeRmtState) + " " + span + ssc +
                            " " + field(l1, 19, 32) + " " + field(l2, 53, 63) + " " + e + " " +
                            field(l2, 9, 16) + " " + field(l2, 35, 42) + " " + field(l2, 18, 25) +
                            " " + field(l2, 44, 51) + " " + field(l1, 34, 43) + " " + nddot + " " +
                            bstar;
    SCOPED_TRACE(cmd);
    ASSERT_EQ(Say(cmd + "\n"), "ACK");
    EXPECT_STREQ(Veh()->path.propName, "MSGP4");
    char at[64];
    std::snprintf(at, sizeof at, "\"%.3f\"", epoch);
    const std::vector<double> got = Numbers(Reply("POSITION */Satellite/s " + std::string(at)));
    ASSERT_EQ(got.size(), 18u);
    // The length of the position does not depend on the frame's rotation, so the fixed numbers 6
    // to 8 serve. The speed does depend on it, because the Earth's turning enters, so it is taken
    // from the inertial velocity, numbers 15 to 17.
    EXPECT_NEAR(std::hypot(got[6], got[7], got[8]), r, 2e-3);
    EXPECT_NEAR(got[8], rz, 0.3);
    EXPECT_NEAR(std::hypot(got[15], got[16], got[17]), vmag, 2e-6);
    EXPECT_NEAR(got[11], vz, 1e-3);
    ++rows;
  }
  // Guards the loop itself: a reference file that held nothing but comments would otherwise pass.
  EXPECT_EQ(rows, 3);
}

TEST_F(Vehicles, Msgp4ItemChecks) {
  const std::string span = std::string(" ") + kSatVeRmtState +
                           " \"1 Jul 2007 12:00:00.00\" \"1 Jul 2007 14:00:00.00\" 60 ";
  const std::string tail =
      " 15.72125391 0.0006703 51.6416 130.5360 247.4627 325.0288 -0.00002182 0 -0.11606e-4";
  const struct {
    std::string items;
    // Null for the accepted rows. Their last items, -0.11606e-4 and -1.1606E-5, are the same
    // number in two spellings, and both must be read.
    const char* post;
  } cases[] = {
      {"25544 08264.51782528" + tail, nullptr},
      {"25544 08264.5178x528" + tail, "Epoch contains invalid characters: 08264.5178x528.\n"},
      {"25544 08264.51782528 15.72125391 0.0006703 51.6416 130.5360 247.4627 325.0288 -0.00002182 "
       "0 -1.1606E-5",
       nullptr},
      {"255#44 08264.51782528" + tail, "SSCNum contains invalid characters.\n"},
      {"25544123 08264.51782528" + tail, "Invalid SSCNum entered: 25544123.\n"},
      {"25544 08264.51782528 17.5 0.0006703 51.6416 130.5360 247.4627 325.0288 -0.00002182 0 "
       "-0.11606e-4",
       "Invalid Mean entered: 17.5.\n"},
      {"25544 08264.51782528 15.72125391 0.0006703 181 130.5360 247.4627 325.0288 -0.00002182 0 "
       "-0.11606e-4",
       "Invalid Inclination entered: 181.\n"},
      {"25544 08264.51782528 15.72125391 0.0006703 51.6416 130.5360 247.4627 325.0288 -0.00002182 "
       "0 2",
       "Invalid BStar entered: 2.\n"},
      {"25544 08264.51782528 15.72125391 0.0006703 51.6416 130.5360 247.4627 325.0288 -0.00002182 "
       "0",
       "Missing parameters.\n"},
      {"25544 0.5" + tail, "Invalid Epoch entered: 0.5.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.items);
    const PathMark before = Mark(Veh());
    pyxtest::CapturePosts(false);
    EXPECT_EQ(Say("SETSTATEMSGP4" + span + c.items + "\n"), c.post ? "NACK" : "ACK");
    if (c.post) {
      EXPECT_TRUE(PostedExactly(c.post));
      EXPECT_TRUE(Mark(Veh()) == before);
    } else {
      auto* rec = static_cast<const QoTMsgp4Elem*>(Veh()->path.propData);
      ASSERT_NE(rec, nullptr);
      EXPECT_EQ(rec->sscNumber, "25544");
      EXPECT_GT(Veh()->path.ephem.count, 100);
    }
  }
}

TEST_F(Vehicles, EphemerisFilesAndRoutes) {
  const std::string file = std::string(PYX_TEST_DATA_DIR) + "/vehicles/ephem/ecf.e";
  ASSERT_EQ(Say("NEW / */Ship sh\nNEW / */Missile m\n"), "ACKACK");
  const struct {
    std::string cmd;
    // Empty for the two accepted rows, which stand last, so the refusals run first on an untouched
    // satellite. The first refusal text speaks of a Satellite, yet the missile row is accepted
    // too.
    std::string post;
  } cases[] = {
      {"SETSTATEFILE */Ship/sh " + file, "SetStateFile requires a Satellite.\n"},
      {"SETSTATEGREATARC */Satellite/s " + file,
       "SetStateGreatArc requires a Great Arc vehicle.\n"},
      {"SETSTATEFILE */Satellite/s", "Filename has not been entered.\n"},
      {"SETSTATEFILE */Satellite/s " + file + ".missing",
       "Error Setting or Generating vehicle path. " + file +
           ".missing cannot be read (no such file, or no "
           "permission); /Application/PYX/Scenario/sc/Satellite/s keeps its path.\n"},
      {"SETGREATARCSTART */Satellite/s \"1 Jul 2007 12:00:00.00\"", "Vehicle must be Great Arc.\n"},
      {"SETGREATARCSTART */Ship/sh 1 Jul 2007", "Invalid Start Date has been entered.\n"},
      {"SETGREATARCSTART */Ship/sh \"\"", "Invalid Start Date has been entered.\n"},
      {"SETGREATARCSTART */Ship/sh \"yesterday\"", "Error converting date, check units.\n"},
      {"SETSTATEFILE */Missile/m " + file, ""},
      {"SETSTATEFILE */Satellite/s " + file, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cmd);
    // Both vehicles are marked in each round, as the rows address now one and now the other; a
    // refusal must leave both alone.
    const PathMark ship = Mark(Veh("Ship/sh")), sat = Mark(Veh());
    pyxtest::CapturePosts(false);
    EXPECT_EQ(Say(c.cmd + "\n"), !c.post.empty() ? "NACK" : "ACK");
    if (!c.post.empty()) {
      EXPECT_TRUE(PostedExactly(c.post));
      EXPECT_TRUE(Mark(Veh("Ship/sh")) == ship);
      EXPECT_TRUE(Mark(Veh()) == sat);
    }
  }
  QoTVehicle* s = Veh();
  EXPECT_STREQ(s->path.propName, "PyxExternal");
  EXPECT_EQ(s->path.ephem.count, 41);
  EXPECT_STREQ(Veh("Missile/m")->path.propName, "PyxExternal");
  // A path that comes from a file has 0 here, where streamed points leave 1.
  EXPECT_EQ(static_cast<const QoTVeExtEphem*>(s->path.propData)->exportFlag, 0);
  EXPECT_EQ(Reply("GETTIMEPERIOD */Satellite/s"),
            "\"1 Jul 2007 12:00:00.00\", \"1 Jul 2007 12:40:00.00\"");
  // the first point of the fixture, through POSITION
  const std::vector<double> got =
      Numbers(Reply("POSITION */Satellite/s \"1 Jul 2007 12:00:00.00\""));
  ASSERT_EQ(got.size(), 18u);
  // No SETUNITS was sent in this test, so the reply is in metres and metres per second; numbers 6
  // and 11 are the fixed x and the fixed z velocity.
  EXPECT_NEAR(got[6], 2500924.9211046435, 1e-6);
  EXPECT_NEAR(got[11], 5912.2095883556913, 1e-6);
}

// Files that give no path: each refusal names the file and what is wrong with it, and the
// vehicle keeps the path it had; a name without a folder is found where the command runs.
TEST_F(Vehicles, AStateFileThatGivesNoPathIsRefusedWithItsReasonAndThePathStays) {
  const std::string dir = pyxtest::ScratchFolder() + "/statefile";
  std::filesystem::create_directories(dir);
  // Gives back the full path for use in a command. The stream is a temporary and closes at the end
  // of its statement, so the text is written out before a command opens the file.
  const auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir + "/" + name) << text;
    return dir + "/" + name;
  };
  const std::string garbage = write("garbage.e", "this is no ephemeris\n");
  // Starts with a proper version line and block but announces zero points, so it gets past the
  // version check and reaches the one for points.
  const std::string empty = write("empty.e",
                                  "pyx.v.4.0\nBEGIN Ephemeris\nNumberOfEphemerisPoints 0\n"
                                  "EphemerisEcfTimePosVel\nEND Ephemeris\n");
  const std::string route =
      write("route.gta",
            "pyx.v.4.0\nTimeOfFirstWaypoint 1 Jul 2007 12:00:00.000\n"
            "NumberOfWaypoints 3\nBEGIN Waypoints\n40 -105 10000 250\n"
            "41 -100 10000 250\n42 -95 10000 250\nEND Waypoints\nEND GreatArc\n");
  const std::string oneWaypoint = write("one.gta",
                                        "pyx.v.4.0\nNumberOfWaypoints 1\nBEGIN Waypoints\n"
                                        "40 -105 10000 250\nEND Waypoints\nEND GreatArc\n");
  const std::string ecf = std::string(PYX_TEST_DATA_DIR) + "/vehicles/ephem/ecf.e";
  // Both vehicles need a path first, or "keeps its path" would have nothing to prove. The
  // satellite's 12 hours differ from the 40 minutes of ecf.e, so a path replaced by mistake shows
  // in GETTIMEPERIOD.
  ASSERT_EQ(
      Say(std::string("SETSTATECLASSICAL */Satellite/s J2Perturbation \"1 Jul 2007 12:00:00.00\" "
                      "\"2 Jul 2007 00:00:00.00\" 60 J2000 \"1 Jul 2007 12:00:00.00\" 7000000 "
                      "0.001 98 0 0 0\n")),
      "ACK");
  ASSERT_EQ(Say("NEW / */Aircraft a\nSETSTATEGREATARC */Aircraft/a " + route + "\n"), "ACKACK");
  const std::string sat = " /Application/PYX/Scenario/sc/Satellite/s keeps its path.\n";
  const std::string air = " /Application/PYX/Scenario/sc/Aircraft/a keeps its path.\n";
  const std::string head = "Error Setting or Generating vehicle path. ";
  const std::string noPoints =
      " holds no ephemeris points (NumberOfEphemerisPoints, a point format such as "
      "EphemerisEcfTimePosVel and its lines, in BEGIN Ephemeris);";
  const std::string noVersion = " does not start with the version line (such as pyx.v.4.0);";
  const std::string fewWaypoints =
      " waypoints; a route needs at least two (lines of latitude, longitude, altitude "
      "and speed in BEGIN Waypoints);";
  const struct {
    // The texts are put together from the file, the reason and the vehicle, since the refusal has
    // to name all three. Empty for no-such.e, whose text names folders and is searched in parts
    // further down.
    std::string cmd, post;
  } cases[] = {
      {"SETSTATEFILE */Satellite/s " + garbage, head + garbage + noVersion + sat},
      {"SETSTATEFILE */Satellite/s " + empty, head + empty + noPoints + sat},
      {"SETSTATEFILE */Satellite/s " + route, head + route + noPoints + sat},
      {"SETSTATEFILE */Satellite/s " + dir,
       head + dir + " is no file (a folder or a device);" + sat},
      {"SETSTATEFILE */Satellite/s no-such.e", ""},
      {"SETSTATEGREATARC */Aircraft/a " + ecf, head + ecf + " holds 0" + fewWaypoints + air},
      {"SETSTATEGREATARC */Aircraft/a " + oneWaypoint,
       head + oneWaypoint + " holds 1" + fewWaypoints + air},
      {"SETSTATEGREATARC */Aircraft/a " + garbage, head + garbage + noVersion + air},
  };
  const std::string satSpan = Reply("GETTIMEPERIOD */Satellite/s");
  ASSERT_EQ(satSpan, "\"1 Jul 2007 12:00:00.00\", \"2 Jul 2007 00:00:00.00\"");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cmd);
    const PathMark s0 = Mark(Veh()), a0 = Mark(Veh("Aircraft/a"));
    pyxtest::CapturePosts(false);
    EXPECT_EQ(Say(c.cmd + "\n"), "NACK");
    if (!c.post.empty())
      EXPECT_TRUE(PostedExactly(c.post));
    else
      EXPECT_FALSE(pyxtest::Posts().empty());
    EXPECT_TRUE(Mark(Veh()) == s0);
    EXPECT_TRUE(Mark(Veh("Aircraft/a")) == a0);
    // A mark covers the propagator, the count and the first position; the span would show a change
    // of times that leaves those three alike.
    EXPECT_EQ(Reply("GETTIMEPERIOD */Satellite/s"), satSpan);
    EXPECT_STREQ(Veh()->path.propName, "J2Perturbation");
    EXPECT_STREQ(Veh("Aircraft/a")->path.propName, "GreatArc");
  }
  // the refusal of a name without a folder says where it was looked for
  bool said = false;
  pyxtest::CapturePosts(false);
  EXPECT_EQ(Say("SETSTATEFILE */Satellite/s no-such.e\n"), "NACK");
  for (const auto& p : pyxtest::Posts())
    said |= p.text.find("No ephemeris file no-such.e: looked for in ") != std::string::npos &&
            p.text.find("and in the default folder ") != std::string::npos;
  EXPECT_TRUE(said);
  // the aircraft flies the route: 250 m/s from 40N 105W at 12:00
  const std::vector<double> at = Numbers(Reply("POSITION */Aircraft/a \"1 Jul 2007 12:10:00.00\""));
  ASSERT_EQ(at.size(), 18u);
  // Ten minutes at 250 m/s is 150 km, well short of the first leg's end at 41N 100W, some 440 km
  // off, so the latitude lies between those of the first two waypoints.
  EXPECT_GT(at[0], 40.0);
  EXPECT_LT(at[0], 41.0);
  EXPECT_NEAR(at[2], 10000.0, 1e-6);
  // a name without a folder, from the folder the command runs in
  const auto here = std::filesystem::current_path();
  std::filesystem::copy_file(ecf, dir + "/here.e");
  // The working folder belongs to the whole process, so it holds for the command handler as well;
  // it is put back before the reply is checked.
  std::filesystem::current_path(dir);
  const std::string got = Say("SETSTATEFILE */Satellite/s here.e\n");
  std::filesystem::current_path(here);
  EXPECT_EQ(got, "ACK");
  EXPECT_STREQ(Veh()->path.propName, "PyxExternal");
  EXPECT_EQ(Veh()->path.ephem.count, 41);
  // The full path is kept, not the bare name that was typed, so the file can still be found from
  // another folder.
  EXPECT_EQ(static_cast<const QoTVeExtEphem*>(Veh()->path.propData)->fileName, dir + "/here.e");
}

TEST_F(Vehicles, PropagateChecksItsDates) {
  ASSERT_EQ(Say("SETUNITS / km\n"), "ACK");
  ASSERT_EQ(Say(std::string("SETSTATECLASSICAL ") + kSatVeRmtState + " J2Perturbation " + kSpan +
                " J2000 \"1 Jul 2007 12:00:00.00\" 7000 0.01 28.5 0 0 0\n"),
            "ACK");
  const std::string before = "\"1 Jul 2007 12:00:00.00\", \"1 Jul 2007 14:00:00.00\"";
  ASSERT_EQ(Reply("GETTIMEPERIOD */Satellite/s"), before);
  // Dates without quotes, a bad stop, a bad start, a missing stop and a stop before the start, in
  // this order.
  const char* refused[] = {
      "PROPAGATE */Satellite/s 1 Jul 2007 13:00:00.00 1 Jul 2007 15:00:00.00",
      "PROPAGATE */Satellite/s \"1 Jul 2007 13:00:00.00\" \"noon\"",
      "PROPAGATE */Satellite/s \"yesterday\" \"1 Jul 2007 15:00:00.00\"",
      "PROPAGATE */Satellite/s \"1 Jul 2007 13:00:00.00\"",
      "PROPAGATE */Satellite/s \"1 Jul 2007 15:00:00.00\" \"1 Jul 2007 13:00:00.00\"",
  };
  for (const char* cmd : refused) {
    SCOPED_TRACE(cmd);
    EXPECT_EQ(Say(std::string(cmd) + "\n"), "NACK");
    // Asked after each refusal, so a half-applied command, such as a start moved before the stop
    // was found bad, cannot hide behind the next row.
    EXPECT_EQ(Reply("GETTIMEPERIOD */Satellite/s"), before);
  }
  ASSERT_EQ(Say("PROPAGATE */Satellite/s \"1 Jul 2007 13:00:00.00\" \"1 Jul 2007 15:00:00.00\"\n"),
            "ACK");
  EXPECT_EQ(Reply("GETTIMEPERIOD */Satellite/s"),
            "\"1 Jul 2007 13:00:00.00\", \"1 Jul 2007 15:00:00.00\"");
  // PROPAGATE moves the span by an hour but keeps the propagator that the state command chose.
  EXPECT_STREQ(Veh()->path.propName, "J2Perturbation");
}

}  // namespace

namespace {

// Files and routes are read over the scenario's analysis interval, not a fixed four hours.
TEST_F(Vehicles, FilesAndRoutesUseTheAnalysisInterval) {
  // Two days, 172800 s, is far from four hours, so a fixed default cannot match by chance.
  ASSERT_EQ(Say("SETTIMEPERIOD */ \"1 Jul 2007 12:00:00.00\" \"3 Jul 2007 12:00:00.00\"\n"), "ACK");
  // Neither value is a right answer here, so a call that returned true without filling them in
  // would fail below.
  double start = -1, stop = -1;
  ASSERT_TRUE(QoVeRmtAnalysisInterval((std::string(rmttest::kScPath) + "/Satellite/s").c_str(),
                                      start, stop));
  EXPECT_EQ(start, 0.0);
  EXPECT_EQ(stop, 172800.0);
}

}  // namespace

namespace {

// Paths keep their times within 999999999.9 s of the scenario epoch: a state beyond says so,
// with the epoch and the command that moves it, and changes nothing; once moved it is made.
TEST_F(Vehicles, AStateBeyondTheEpochSpanNamesTheLimitTheEpochAndSetEpoch) {
  ASSERT_EQ(Say("SETUNITS / km\n"), "ACK");
  // From 1 Jan 1992 to 1 Jan 2026 there are 34 years with nine leap days, 12419 days or 1073001600
  // s, just over the limit.
  ASSERT_EQ(Say("SETEPOCH * \"1 Jan 1992 00:00:00.00\"\n"), "ACK");
  const std::string state =
      std::string("SETSTATECLASSICAL ") + kSatVeRmtState +
      " TwoBody \"1 Jan 2026 00:00:00.00\" \"1 Jan 2026 02:00:00.00\" 60 J2000 "
      "\"1 Jan 2026 00:00:00.00\" 7000 0.001 45 0 0 0\n";
  const PathMark before = Mark(Veh());
  pyxtest::CapturePosts(false);
  EXPECT_EQ(Say(state), "NACK");
  // The match stops after the first digit of the epoch, so the exact form of that date is left
  // open here; its year is looked for separately.
  EXPECT_TRUE(pyxtest::Posted(
      "Error creating vehicle path: 1 Jan 2026 00:00:00.00 is more than 999999999.9 s "
      "from the scenario epoch 1"));
  EXPECT_TRUE(pyxtest::Posted("1992"));
  EXPECT_TRUE(pyxtest::Posted("move the scenario epoch nearer with SETEPOCH"));
  EXPECT_TRUE(Mark(Veh()) == before);
  // With the epoch on the start of the span, the same command text lies 0 s from it and is
  // accepted; it then makes the 121 points of two hours at 60 s.
  ASSERT_EQ(Say("SETEPOCH * \"1 Jan 2026 00:00:00.00\"\n"), "ACK");
  EXPECT_EQ(Say(state), "ACK");
  EXPECT_EQ(Veh()->path.ephem.count, 121);
}

}  // namespace

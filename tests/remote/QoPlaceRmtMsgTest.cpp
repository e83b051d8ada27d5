// The facility, target, area-target and planet commands over a loopback connection, against
// reference tables made by tools/make_remote_place_reference.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RemoteWorld.h"
#include "core/QoUtObject.h"
#include "graphics/QoGfxMarker.h"
#include "objects/places/QoAt.h"
#include "objects/places/QoFac.h"
#include "objects/places/QoPl.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestSave.h"

namespace {

using rmttest::Remote;

constexpr const char* kSc = "/Application/PYX/Scenario/sc";
// Degrees in one radian. The records hold angles in radians and the commands take degrees, so a
// field is multiplied by this before it is compared with a typed value.
constexpr double kDeg = 57.29577951308232;

// Difference of two longitudes by the shorter way round, between -180 and 180. Plain subtraction
// of 359.9999999 and 0 would give nearly 360; this gives -1e-7, so a longitude written on the
// other side of the wrap still passes a small tolerance.
double LonDiff(double a, double b) { return std::remainder(a - b, 360.0); }

// Each test sends command text with Say and checks the answer, then often reads the object's
// record through Rec to see what the command really changed. The base class sets up the connection
// first, because the scenario is itself made by a command.
class Places : public Remote {
 protected:
  void SetUp() override {
    Remote::SetUp();
    ASSERT_EQ(Say("NEW / Scenario sc\n"), "ACK");
  }
  // Reads an object's record by its path below the scenario. The cast is unchecked, so T has to be
  // the record type of the class named in the path. The pointer leads to the live record: a test
  // can keep it and see later commands change its fields, but must fetch it again after the object
  // is unloaded and loaded anew.
  template <class T>
  T* Rec(const std::string& rel) {
    QoErr e = 0;
    return reinterpret_cast<T*>(QoUtGetInstData((std::string(kSc) + "/" + rel).c_str(), e));
  }
  // The data of a one-reply answer.
  std::string Reply(const std::string& cmd) {
    std::string got = Say(cmd + "\n");
    // An answer too short to hold data is treated like a refusal. The NACK: prefix makes Numbers
    // return an empty list, so the caller's check of the count fails with the raw answer at hand.
    if (got.compare(0, 3, "ACK") != 0 || got.size() < 43) return "NACK:" + got;
    // The first 43 characters, ACK among them, come before the data and are dropped.
    return got.substr(43);
  }
};

// Reads numbers until the first word that is none and ignores the rest without a sign: "1 2 x 3"
// gives two values. Callers therefore check the count before they index the result.
std::vector<double> Numbers(const std::string& s) {
  std::istringstream in(s);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

// Each table row holds a system, three coordinates in it, and the six numbers POSITION should
// answer: latitude, longitude, altitude, then the Cartesian position. The coordinates stay strings
// so that the command carries them exactly as the table writes them.
TEST_F(Places, SetPositionInEachSystemMatchesTheGeodeticReference) {
  // Two commands sent at once are answered in order with nothing between, hence ACKACK. The later
  // comparisons rely on the kilometre setting made here.
  ASSERT_EQ(Say("NEW / */Facility f\nSETUNITS / km\n"), "ACKACK");
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/remote/setposition_reference.txt");
  ASSERT_TRUE(in) << "setposition_reference.txt";
  int rows = 0;
  // The order matters: a system's place in this list is the number the record keeps in
  // displayCoords, so GEODETIC is 0 and CARTESIAN is 2.
  static const std::vector<std::string> kKinds = {"GEODETIC", "SPHERICAL", "CARTESIAN",
                                                  "CYLINDRICAL", "GEOCENTRIC"};
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream r(line);
    std::string sys, a, b, c;
    double want[6];
    r >> sys >> a >> b >> c;
    for (double& w : want) r >> w;
    SCOPED_TRACE(line);
    ASSERT_EQ(Say("SETPOSITION */Facility/f " + sys + " " + a + " " + b + " " + c + "\n"), "ACK");
    const std::string pos = Reply("POSITION */Facility/f");
    ASSERT_EQ(pos.back(), '\n') << pos;
    std::vector<double> got = Numbers(pos);
    ASSERT_EQ(got.size(), 6u) << pos;
    EXPECT_NEAR(got[0], want[0], 2e-6);
    // Compared round the circle, since the answer and the table may write the same meridian 360
    // degrees apart.
    EXPECT_NEAR(LonDiff(got[1], want[1]), 0.0, 2e-6);
    EXPECT_NEAR(got[2], want[2], 2e-6);
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(got[i], want[i], 2e-6);
    const auto* fa = Rec<QoTFacility>("Facility/f");
    ASSERT_NE(fa, nullptr);
    EXPECT_EQ(fa->displayCoords, std::find(kKinds.begin(), kKinds.end(), sys) - kKinds.begin());
    ++rows;
  }
  // Without this count, a table that is empty or cut short would pass, as the loop would have
  // nothing to compare.
  EXPECT_EQ(rows, 10);
  // with a date the inertial position follows: same radius, same z
  std::vector<double> nine = Numbers(Reply("POSITION */Facility/f \"1 Jul 2007 12:00:00.00\""));
  ASSERT_EQ(nine.size(), 9u);
  // Values 3 to 5 are the position without the date and 6 to 8 the one the date adds. Turning the
  // axes may change the components but not the distance from the centre.
  EXPECT_NEAR(std::hypot(nine[6], nine[7], nine[8]), std::hypot(nine[3], nine[4], nine[5]), 1e-5);
  EXPECT_EQ(Say("POSITION */Facility/f \"not a date\"\n").substr(0, 4), "NACK");
  // the date without its quotes is the same date; a word that is none is refused
  EXPECT_EQ(Numbers(Reply("POSITION */Facility/f 1 Jul 2007 12:00:00.00")), nine);
  EXPECT_EQ(Say("POSITION */Facility/f notadate\n").substr(0, 4), "NACK");
}

// Refused positions change nothing: neither the place nor the system it was last given in.
TEST_F(Places, RefusedSetPositionChangesNothing) {
  ASSERT_EQ(Say("NEW / */Facility f\nNEW / */Target t\n"), "ACKACK");
  // Leaves the facility with system 2, Cartesian. The refused GEODETIC rows would show if they
  // stored their system before checking the numbers, and the three-number form further down is
  // expected to keep this 2.
  ASSERT_EQ(Say("SETPOSITION */Facility/f CARTESIAN 4000000 3000000 4000000\n"), "ACK");
  ASSERT_EQ(Say("SETPOSITION */Target/t 10 20 30\n"), "ACK");
  struct Case {
    const char* args;
    const char* want;
  } cases[] = {
      {"GEODETIC 91 0 0", "NACK"},
      {"GEODETIC 45 400 0", "NACK"},
      {"GEODETIC 0 0 -1500", "NACK"},
      {"GEODETIC 0 0 1e11", "NACK"},
      {"GEOCENTRIC -90.5 0 0", "NACK"},
      {"CARTESIAN 0 0 0", "NACK"},
      {"CARTESIAN 1e11 0 0", "NACK"},
      {"CYLINDRICAL -1 0 0", "NACK"},
      {"SPHERICAL 0 0 6000000", "NACK"},
      {"POLAR 1 2 3", "NACK"},
      {"GEODETIC 1 2", "NACK"},
      {"GEODETIC one 2 3", "NACK"},
      {"1 2", "NACK"},
      {"", "NACK"},
      {"GEODETIC 1 2 x", "NACK"},
      {"\x01\xff\x02 1 2 3", "NACK"},
  };
  // A target is read through the facility's record type as well, so one loop serves both.
  for (const char* obj : {"Facility/f", "Target/t"}) {
    auto* fa = Rec<QoTFacility>(obj);
    ASSERT_NE(fa, nullptr);
    // A copy by value, taken before the first refused command. Every row is compared with it
    // exactly, with no tolerance, because a refused command should not write the fields at all.
    const QoTFacility before = *fa;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(obj) + " " + c.args);
      EXPECT_EQ(Say(std::string("SETPOSITION */") + obj + " " + c.args + "\n"), c.want);
      EXPECT_EQ(fa->latitude, before.latitude);
      EXPECT_EQ(fa->longitude, before.longitude);
      EXPECT_EQ(fa->altitude, before.altitude);
      EXPECT_EQ(fa->displayCoords, before.displayCoords);
    }
  }
  // accepted edges; three numbers keep the system recorded before
  auto* fa = Rec<QoTFacility>("Facility/f");
  // The numbers are read as latitude, longitude and altitude although the recorded system is
  // Cartesian: the latitude becomes 45 degrees and displayCoords stays 2. A longitude of -360 is
  // still within range.
  EXPECT_EQ(Say("SETPOSITION */Facility/f 45 -360 0\n"), "ACK");
  EXPECT_EQ(fa->displayCoords, 2);
  EXPECT_NEAR(fa->latitude * kDeg, 45.0, 1e-12);
  // The system's name is accepted in small letters, and naming it does change the record, from 2
  // to 0.
  EXPECT_EQ(Say("SETPOSITION */Facility/f geodetic 45 -360 -999\n"), "ACK");
  EXPECT_EQ(fa->displayCoords, 0);
  // A last exchange shows that the connection still answers after the refused lines, one of which
  // held bytes that are no text.
  EXPECT_EQ(Say("ZEPCONTROL / PING\n"), "Pyx is aliveACK");
}

TEST_F(Places, ColourMarkerAndConstraintWords) {
  ASSERT_EQ(Say("NEW / */Facility f\nNEW / */AreaTarget a\n"), "ACKACK");
  auto* fa = Rec<QoTFacility>("Facility/f");
  auto* at = Rec<QoTAreaTarget>("AreaTarget/a");
  ASSERT_TRUE(fa && at);
  // Both colours start from a known value, so that the next command can be seen to change the
  // label alone.
  fa->markerColor = fa->labelColor = 1;
  EXPECT_EQ(Say("SETCOLOR */Facility/f 3 LABEL\n"), "ACK");
  EXPECT_EQ(fa->labelColor, 3);
  EXPECT_EQ(fa->markerColor, 1);
  EXPECT_EQ(Say("SETCOLOR */Facility/f 4\n"), "ACK");
  EXPECT_EQ(fa->labelColor, 4);
  EXPECT_EQ(fa->markerColor, 4);
  // Three different refusals: a facility has no polygon to colour, the colour name is unknown, and
  // the colour is missing. The marker colour checked next must still be 4.
  EXPECT_EQ(Say("SETCOLOR */Facility/f 5 POLYGON\nSETCOLOR */Facility/f nosuchcolour\nSETCOLOR "
                "*/Facility/f\n"),
            "NACKNACKNACK");
  EXPECT_EQ(fa->markerColor, 4);
  at->attr.markerColor = at->attr.labelColor = at->attr.polygonColor = 1;
  EXPECT_EQ(Say("SETCOLOR */AreaTarget/a 5 POLYGON\n"), "ACK");
  EXPECT_EQ(at->attr.polygonColor, 5);
  EXPECT_EQ(at->attr.markerColor, 1);
  EXPECT_EQ(at->attr.labelColor, 1);
  EXPECT_EQ(Say("SETCOLOR */AreaTarget/a 7\n"), "ACK");
  // With no part named, all three colours are set: 7 + 7 + 7 = 21.
  EXPECT_EQ(at->attr.polygonColor + at->attr.markerColor + at->attr.labelColor, 21);

  EXPECT_EQ(Say("MARKER */Facility/f square\n"), "ACK");
  EXPECT_EQ(fa->markerStyle, 5);
  EXPECT_EQ(Say("MARKER */Facility/f TRIANGLE\nMARKER */Facility/f CUSTOM /no/such.bmp\n"),
            "NACKNACK");
  EXPECT_EQ(fa->markerStyle, 5);
  // a bitmap file: a new style numbered by the list's count, then the same style again
  const std::string bmp = install + "/mark.bmp";
  // Two letters are the whole file, which is enough for MARKER to take it as a custom style.
  apptest::WriteFile(bmp, "BM");
  QoErr e = 0;
  // The numbers below depend on the list holding a single marker here: the first custom file then
  // becomes style 1. The second object names the same file and gets style 1 again, so the count
  // ends at 2 and not 3.
  QoTList* markers = rmttest::OnlyThePointMarker();
  EXPECT_EQ(Say("MARKER */Facility/f CUSTOM " + bmp + "\n"), "ACK");
  EXPECT_EQ(fa->markerStyle, 1);
  EXPECT_EQ(Say("MARKER */AreaTarget/a CUSTOM " + bmp + "\n"), "ACK");
  EXPECT_EQ(at->attr.markerStyle, 1);
  EXPECT_EQ(QoUtListNumEntries(markers, e), 2);

  // the constraint words route to the setter of their kind; the post names the words
  EXPECT_EQ(Say("SETCONSTRAINT */Facility/f LIGHTING DIRECTSUN\n"), "ACK");
  EXPECT_EQ(Say("SETCONSTRAINT */Facility/f MINDURATION 60\n"), "ACK");
  EXPECT_EQ(Say("SETCONSTRAINT */Facility/f frob 1\n"), "NACK");
  EXPECT_EQ(Say("SETCONSTRAINT */AreaTarget/a LIGHTING DIRECTSUN\n"), "NACK");  // no sun routing
  EXPECT_EQ(Say("SETCONSTRAINT */AreaTarget/a MINDURATION 60\n"), "ACK");
  EXPECT_EQ(Say("ZEPCONTROL / PING\n"), "Pyx is aliveACK");
}

// LABEL: exact words for the scenario and places, beginnings for planets and area targets.
TEST_F(Places, LabelVariants) {
  ASSERT_EQ(Say("NEW / */Facility f\nNEW / */AreaTarget a\nNEW / */Planet p\nNEW / */Target t\n"),
            "ACKACKACKACK");
  // Fetches the record anew on each call and picks the type by the object's name. A name it does
  // not list is read as a planet, so a new kind of object in the table needs its own branch here.
  auto flag = [&](const std::string& obj) -> int {
    if (obj == "Facility/f" || obj == "Target/t") return Rec<QoTFacility>(obj)->gfx->showLabel;
    if (obj == "AreaTarget/a") return Rec<QoTAreaTarget>(obj)->gfx->showLabel;
    return Rec<QoTPlanet>(obj)->gfx->showLabel;
  };
  struct Case {
    const char* obj;
    const char* word;
    const char* want;
    int after;  // -1: as before
  } cases[] = {
      {"Facility/f", "OFF", "ACK", 0},       {"Facility/f", "on", "ACK", 1},
      {"Facility/f", "ON", "ACK", 1},        {"Facility/f", "ONWARD", "NACK", -1},
      {"Facility/f", "TOGGLE", "ACK", 0},    {"Facility/f", "", "NACK", -1},
      {"Target/t", "OFF", "ACK", 0},         {"Target/t", "TOGGLES", "NACK", -1},
      {"AreaTarget/a", "OFF", "ACK", 0},     {"AreaTarget/a", "ONWARD", "ACK", 1},
      {"AreaTarget/a", "TOGGLEX", "ACK", 0}, {"AreaTarget/a", "OF", "NACK", -1},
      {"Planet/p", "OFFICE", "ACK", 0},      {"Planet/p", "onward", "ACK", 1},
      {"Planet/p", "TOGGLE", "ACK", 0},      {"Planet/p", "MAYBE", "NACK", -1},
  };
  // The rows run in order and build on each other. The facility goes 0, 1, 1, stays 1 on the
  // refused ONWARD, and TOGGLE then gives 0; moving a row can change what a later TOGGLE should
  // leave. Each object's first row sets the flag outright, so its starting value does not matter.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.obj) + " " + c.word);
    const int before = flag(c.obj);
    EXPECT_EQ(Say(std::string("LABEL */") + c.obj + " " + c.word + "\n"), c.want);
    EXPECT_EQ(flag(c.obj), c.after < 0 ? before : c.after);
  }
  // the planet takes LABELS and SETCONSTRAINTS too; its constraint words are the basic ones
  EXPECT_EQ(Say("LABELS */Planet/p ON\n"), "ACK");
  EXPECT_EQ(flag("Planet/p"), 1);
  EXPECT_EQ(Say("SETCONSTRAINTS */Planet/p LIGHTING DIRECTSUN\n"), "NACK");
  EXPECT_EQ(Say("NOSUCH */Planet/p\n"), "NACK");
  // the scenario's exact words reach every object below it
  EXPECT_EQ(Say("LABEL */ ONWARD\n"), "NACK");
  EXPECT_EQ(Say("LABEL */ OFF\n"), "ACK");
  QoErr e = 0;
  // The pointer is fetched once and read again after TOGGLE, so the second check sees the
  // scenario's own flags change in place.
  auto* flags = reinterpret_cast<const int32_t*>(ExecFirst(kSc, QO_UPLOCAL, "GetDspFlgs", 0, e));
  ASSERT_NE(flags, nullptr);
  EXPECT_EQ(flags[0], 0);
  EXPECT_EQ(Say("LABEL */ TOGGLE\n"), "ACK");
  EXPECT_EQ(flags[0], 1);
}

TEST_F(Places, RenameAndSubObjUnloadKeepsAccesses) {
  ASSERT_EQ(Say("NEW / */Facility f\nNEW / */Facility g\nNEW / */Planet p\n"), "ACKACKACK");
  // Only the first word is the new name; the word after it is ignored and the command still
  // succeeds.
  EXPECT_EQ(Say("RENAME */Facility/f f2 more\n"), "ACK");
  // Refused in turn: a name with a dot, a name another facility already has, and no name at all.
  EXPECT_EQ(Say("RENAME */Facility/f2 a.b\nRENAME */Facility/f2 g\nRENAME */Planet/p\n"),
            "NACKNACKNACK");
  QoErr e = 0;
  EXPECT_EQ(QoUtGetInstData((std::string(kSc) + "/Facility/f2").c_str(), e) != 0, true);
  // Only the first three letters are compared, because the answer carries the access data after
  // them.
  ASSERT_EQ(Say("ACCESS */Facility/f2 */Facility/g\n").substr(0, 3), "ACK");
  ASSERT_EQ(Say("NEW / */Facility/f2/Sensor s1\n"), "ACK");
  const std::string access = std::string(kSc) + "/Access";
  // The count is kept rather than a fixed number expected: the check after SUBOBJUNLOAD is that it
  // has not changed.
  const int32_t accesses = QoUtGetNumInst(access.c_str(), e);
  ASSERT_GT(accesses, 0);
  // below a facility: its sensor goes, its access stays
  EXPECT_EQ(Say("SUBOBJUNLOAD */Facility/f2\n"), "ACK");
  e = 0;
  EXPECT_EQ(QoUtGetNumInst((std::string(kSc) + "/Facility/f2/Sensor").c_str(), e), 0);
  EXPECT_EQ(QoUtGetNumInst(access.c_str(), e), accesses);
  // below the scenario: every place goes (and the accesses between them with them)
  EXPECT_EQ(Say("SUBOBJUNLOAD */\n"), "ACK");
  e = 0;
  EXPECT_EQ(QoUtGetNumInst((std::string(kSc) + "/Facility").c_str(), e), 0);
  EXPECT_EQ(QoUtGetNumInst((std::string(kSc) + "/Planet").c_str(), e), 0);
  EXPECT_EQ(Say("SUBOBJUNLOAD */\n"), "ACK");  // nothing left: still done
}

// Area-target boundaries: points as typed, ellipses in 3° steps against GeodSolve.
TEST_F(Places, AreaTargetBoundaries) {
  ASSERT_EQ(Say("NEW / */AreaTarget a\nSETUNITS / km\n"), "ACKACK");
  auto* at = Rec<QoTAreaTarget>("AreaTarget/a");
  ASSERT_NE(at, nullptr);
  // The word PATTERN may be left out; both forms have to give the same ring.
  for (const char* cmd : {"SETBOUNDARY */AreaTarget/a PATTERN 3 10 20 10 21 11 21",
                          "SETBOUNDARY */AreaTarget/a 3 10 20 10 21 11 21"}) {
    SCOPED_TRACE(cmd);
    ASSERT_EQ(Say(std::string(cmd) + "\n"), "ACK");
    ASSERT_EQ(at->pointCount, 4);  // the ring is closed
    const double want[] = {10, 20, 10, 21, 11, 21, 10, 20};
    // Each point takes three values in the array, latitude and longitude first, hence the step of
    // 3. The fourth point repeats the first.
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(at->points[3 * k] * kDeg, want[2 * k], 1e-12);
      EXPECT_NEAR(at->points[3 * k + 1] * kDeg, want[2 * k + 1], 1e-12);
    }
  }
  // The last good pattern is the state each refused command must leave alone, down to the exact
  // first latitude.
  const int32_t n = at->pointCount;
  const double lat0 = at->points[0];
  for (const char* bad :
       {"PATTERN 3 10 20 10 21", "PATTERN 0", "CIRCLE 10", "", "PATTERN", "ELLIPSE 100 50",
        "PATTERN 3 10 20 10 21 11 x", "ELLIPSE -100 50 45", "99999999999 1 2"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Say(std::string("SETBOUNDARY */AreaTarget/a ") + bad + "\n"), "NACK");
    EXPECT_EQ(at->pointCount, n);
    EXPECT_EQ(at->points[0], lat0);
    EXPECT_EQ(at->areaType, 0);
  }
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/remote/ellipse_reference.txt");
  ASSERT_TRUE(in);
  int ellipses = 0;
  for (std::string line; std::getline(in, line);) {
    // Skips whatever is not the head of an ellipse. The 120 lines of points after a head are read
    // by the inner loop below.
    if (line.rfind("ELLIPSE", 0) != 0) continue;
    std::istringstream r(line.substr(8));
    std::string lat, lon, a, b, bearing;
    r >> lat >> lon >> a >> b >> bearing;
    SCOPED_TRACE(line);
    // SETBOUNDARY ELLIPSE gives only the axes and the bearing; the centre is the target's
    // position, so that has to be set first.
    ASSERT_EQ(Say("SETPOSITION */AreaTarget/a " + lat + " " + lon + " 0\n"), "ACK");
    ASSERT_EQ(Say("SETBOUNDARY */AreaTarget/a ELLIPSE " + a + " " + b + " " + bearing + "\n"),
              "ACK");
    ASSERT_EQ(at->areaType, 1);
    ASSERT_EQ(at->pointCount, 120);  // 1 + 360/3 truncated: the ring closes on its first point
    // The table and the command give the axis in kilometres, the record keeps metres.
    EXPECT_NEAR(at->semiMajor, std::stod(a) * 1000, 1e-6);
    // the boundary is drawn on the sphere of the centre's radius: within 0.3% of the
    // axis from the geodesic point
    const double tol = 0.003 * std::stod(a) / 111.0;
    for (int k = 0; k < 120; ++k) {
      // Reads on in the same file, one line for each boundary point, so that the outer loop goes
      // on at the next ellipse. The check for 120 points above keeps the two in step.
      std::getline(in, line);
      double wlat = 0, wlon = 0;
      std::istringstream(line) >> wlat >> wlon;
      EXPECT_NEAR(at->points[3 * k] * kDeg, wlat, tol) << k;
      // A degree of longitude shrinks with the cosine of the latitude. Scaled so, a difference of
      // 0.002 degrees at latitude 60 counts as 0.001, and the same tolerance fits both directions.
      EXPECT_NEAR(LonDiff(at->points[3 * k + 1] * kDeg, wlon) * std::cos(wlat / kDeg), 0.0, tol)
          << k;
    }
    ++ellipses;
  }
  EXPECT_EQ(ellipses, 3);
  // moving the centre carries the ellipse along
  const double far0 = at->points[0];
  ASSERT_EQ(Say("SETPOSITION */AreaTarget/a 20 60 0\n"), "ACK");
  EXPECT_EQ(at->pointCount, 120);
  // In radians: the first point has to move by more than about 0.06 degrees, which shows that the
  // ring was computed again and not just the centre stored.
  EXPECT_GT(std::fabs(at->points[0] - far0), 1e-3);
  EXPECT_NEAR(at->latitude * kDeg, 20.0, 1e-4);  // the ring's centroid
}

// A centre outside the facility's geodetic ranges is refused and the area target stays.
TEST_F(Places, AreaTargetSetPositionChecksRanges) {
  ASSERT_EQ(Say("NEW / */AreaTarget a\n"), "ACK");
  ASSERT_EQ(Say("SETPOSITION */AreaTarget/a 10 20 0\n"), "ACK");
  auto* at = Rec<QoTAreaTarget>("AreaTarget/a");
  for (const char* bad : {"1000 0 0", "0 361 0", "0 0 -1500", "10 20", "10 x 0", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Say(std::string("SETPOSITION */AreaTarget/a ") + bad + "\n"), "NACK");
    EXPECT_NEAR(at->latitude * kDeg, 10.0, 1e-12);
    EXPECT_NEAR(at->longitude * kDeg, 20.0, 1e-12);
  }
  // The lower limits themselves are accepted: -90, -360 and -1000 all belong to their ranges.
  EXPECT_EQ(Say("SETPOSITION */AreaTarget/a -90 -360 -1000\n"), "ACK");
}

}  // namespace

namespace {

// A facility file naming a mask file that is refused loads with its AzElMask constraint
// switched off (and says so), instead of keeping a constraint nothing can meet; a mask whose
// points come out of azimuth order loads sorted and keeps it.
TEST_F(Places, ARefusedMaskFileSwitchesTheMaskConstraintOff) {
  ASSERT_EQ(Say("NEW / */Facility gs\n"), "ACK");
  ASSERT_EQ(Say("SETPOSITION */Facility/gs GEODETIC 10 20 100\n"), "ACK");
  // Switched on before the save, so that the file asks for the constraint and each LOAD below has
  // something to keep or to switch off.
  ASSERT_EQ(Say("SETCONSTRAINT */Facility/gs AZELMASK On\n"), "ACK");
  const std::string dir = install + "/masks";
  std::filesystem::create_directories(dir);
  ASSERT_EQ(Say("SAVE / */Facility/gs " + dir + "\n"), "ACK");
  std::string text = apptest::ReadFile(dir + "/gs.f");
  const size_t end = text.find("END CentroidPosition");
  ASSERT_NE(end, std::string::npos) << text;
  // Placed just before the end of the CentroidPosition block, so the line falls inside it. The
  // mask is named without a folder and is found beside the facility file, where each case writes
  // it.
  text.insert(end, "    AzElMask               AzElMaskFile: mask.aem\n");
  apptest::WriteFile(dir + "/gs.f", text);
  ASSERT_EQ(Say("UNLOAD / */Facility/gs\n"), "ACK");
  // True only when the constraint is there and its first value is not zero; a missing one counts
  // as off.
  auto maskOn = [&] {
    QoErr e = 0;
    auto* set = reinterpret_cast<const int32_t*>(
        ExecFirst((std::string(kSc) + "/Facility/gs").c_str(), QO_LOCAL, "ConstraintSet",
                  reinterpret_cast<QoWord>("AzElMask"), e));
    return set && set[0] != 0;
  };
  const struct {
    const char* mask;
    bool kept;
  } cases[] = {
      {"NumberOfPoints 3\nAzElMaskData\n 240 2\n 10 4\n 120 6\n", true},
      {"NumberOfPoints 3\nAzElMaskData\n 10 4\n 120 95\n 240 2\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    apptest::WriteFile(dir + "/mask.aem", c.mask);
    // The load is acknowledged in both cases: a refused mask costs the facility its mask and the
    // constraint, not the load.
    ASSERT_EQ(Say("LOAD / */Facility " + dir + "/gs.f\n"), "ACK");
    const auto* fa = Rec<QoTFacility>("Facility/gs");
    ASSERT_NE(fa, nullptr);
    EXPECT_EQ(maskOn(), c.kept);
    EXPECT_EQ(fa->mask != nullptr, c.kept);
    if (c.kept) {
      ASSERT_EQ(fa->mask->count, 3);
      // The file gives the azimuths as 240, 10, 120. After sorting, 10 comes first and 240 last.
      EXPECT_NEAR(fa->mask->points[0].azimuth * kDeg, 10, 1e-9);
      EXPECT_NEAR(fa->mask->points[2].azimuth * kDeg, 240, 1e-9);
    }
    ASSERT_EQ(Say("UNLOAD / */Facility/gs\n"), "ACK");
  }
}

}  // namespace

namespace {

// Each row no mask can hold, read through LOAD of the facility file that names its mask file:
// the refusal names the mask file and the line, the constraint goes off, and the facility
// saves as it did before it was given the mask.
TEST_F(Places, EachImpossibleMaskRowIsRefusedByLoadWithItsLine) {
  ASSERT_EQ(Say("NEW / */Facility gs\n"), "ACK");
  ASSERT_EQ(Say("SETPOSITION */Facility/gs GEODETIC 10 20 100\n"), "ACK");
  const std::string dir = install + "/badmasks", out = install + "/badmasks-out";
  std::filesystem::create_directories(dir);
  std::filesystem::create_directories(out);
  const std::string path = std::string(kSc) + "/Facility/gs";
  QoErr e = 0;
  // Saved before the constraint is switched on and before any mask is named. Each case compares
  // its own save with this text, so taking it later would make the comparison expect the
  // constraint.
  const std::string before = pyxtest::SavedFile(path, out, "gs.f", e);
  ASSERT_EQ(e, 0u);
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(Say("SETCONSTRAINT */Facility/gs AZELMASK On\n"), "ACK");
  ASSERT_EQ(Say("SAVE / */Facility/gs " + dir + "\n"), "ACK");
  std::string text = apptest::ReadFile(dir + "/gs.f");
  const size_t end = text.find("END CentroidPosition");
  ASSERT_NE(end, std::string::npos) << text;
  text.insert(end, "    AzElMask               AzElMaskFile: mask.aem\n");
  apptest::WriteFile(dir + "/gs.f", text);
  ASSERT_EQ(Say("UNLOAD / */Facility/gs\n"), "ACK");
  const std::string full = "FullMask\nNumberOfPoints 3\nAzElMaskData\n";
  const struct {
    std::string mask;
    int line;
    const char* why;
  } cases[] = {
      {"NumberOfPoints 3\nAzElMaskData\n 10 4\n 120 95\n 240 2\n", 4,
       "the elevation 95 lies outside -90 to 90"},
      {"NumberOfPoints 3\nAzElMaskData\n 10 -90.5\n 120 4\n 240 2\n", 3, "the elevation -90.5"},
      {"NumberOfPoints 3\nAzElMaskData\n 10 4\n 361 4\n 240 2\n", 4,
       "the azimuth 361 lies outside -360 to 360"},
      {"NumberOfPoints 3\nAzElMaskData\n -400 4\n 120 4\n 240 2\n", 3, "the azimuth -400"},
      {"NumberOfPoints 3\nAzElMaskData\n 10 4\n 120 nan\n 240 2\n", 4,
       "point 2 has no azimuth and elevation"},
      {full + " 10 4 1\n 4 -1\n 120 4 0\n 240 2 0\n", 5,
       "the profile range -1 m is negative or beyond 1e9 m"},
      {full + " 10 4 0\n 120 4 1\n 4 2e9\n 240 2 0\n", 6, "the profile range 2e+09 m"},
      {full + " 10 4 0\n 120 4 0\n 240 2 1\n 91 500\n", 7, "the profile elevation 91"},
      {"MaxRange -5\nNumberOfPoints 3\nAzElMaskData\n 10 4\n 120 4\n 240 2\n", 1,
       "the MaxRange -5 m"},
      {"MaxRange inf\nNumberOfPoints 3\nAzElMaskData\n 10 4\n 120 4\n 240 2\n", 1,
       "the value of MaxRange cannot be read"},
  };
  pyxtest::MessageTap tap;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    apptest::WriteFile(dir + "/mask.aem", c.mask);
    // Emptied for each case, so that a message left by an earlier row cannot satisfy the check
    // below.
    pyxtest::Told().clear();
    ASSERT_EQ(Say("LOAD / */Facility " + dir + "/gs.f\n"), "ACK");
    const auto* fa = Rec<QoTFacility>("Facility/gs");
    ASSERT_NE(fa, nullptr);
    EXPECT_EQ(fa->mask, nullptr);
    const std::string want =
        "AzElMask file " + dir + "/mask.aem line " + std::to_string(c.line) + ": " + c.why;
    EXPECT_TRUE(pyxtest::ToldStarting(want)) << want;
    e = 0;
    auto* set = reinterpret_cast<const int32_t*>(ExecFirst(
        path.c_str(), QO_LOCAL, "ConstraintSet", reinterpret_cast<QoWord>("AzElMask"), e));
    EXPECT_TRUE(!set || set[0] == 0);
    // The whole saved text is compared, so any trace of the refused mask or of the constraint in
    // the file would show.
    EXPECT_EQ(pyxtest::SavedFile(path, out, "gs.f", e), before);
    ASSERT_EQ(Say("UNLOAD / */Facility/gs\n"), "ACK");
  }
}

// A facility file whose elevation limit is no number loads as a file whose limit is not a
// finite number does: the constraint is kept as written and holds nowhere until it is set
// again, and the posts name the file and its line, the keyword and the value.
TEST_F(Places, AnElevationLimitThatIsNoNumberIsNamedWithItsFile) {
  ASSERT_EQ(Say("NEW / */Facility gs\n"), "ACK");
  ASSERT_EQ(Say("SETCONSTRAINT */Facility/gs MINELEVATION 10\n"), "ACK");
  const std::string dir = install + "/limits";
  std::filesystem::create_directories(dir);
  ASSERT_EQ(Say("SAVE / */Facility/gs " + dir + "\n"), "ACK");
  std::string text = apptest::ReadFile(dir + "/gs.f");
  const size_t at = text.find("ElevationAngle");
  ASSERT_NE(at, std::string::npos) << text;
  const size_t eol = text.find('\n', at);
  // Replaces the text from the keyword up to the line's end and keeps the newline, so the file's
  // line numbers stay as they were.
  text.replace(at, eol - at, "ElevationAngle\t\tMin abc");
  apptest::WriteFile(dir + "/gs.f", text);
  const int line = static_cast<int>(std::count(text.begin(), text.begin() + at, '\n')) + 1;
  ASSERT_EQ(Say("UNLOAD / */Facility/gs\n"), "ACK");
  // Starts to record only now, so the posts looked at below come from the load and not from the
  // commands that prepared the file.
  QoUtErrorRecorder rec;
  ASSERT_EQ(Say("LOAD / */Facility " + dir + "/gs.f\n"), "ACK");
  // Each flag may be met by a different post, in any order. The place must match the file and line
  // exactly, while the keyword and value need only begin a post's text.
  bool refused = false, place = false, named = false;
  for (const auto& p : rec.posts()) {
    refused = refused || (p.code == 2013 && p.origin.module == QoErrModule::Access &&
                          p.origin.begins && p.line >= 1);
    place = place || p.text == dir + "/gs.f: line " + std::to_string(line);
    named = named || p.text.find("ElevationAngle 'Min abc'") == 0;
  }
  EXPECT_TRUE(refused);
  EXPECT_TRUE(place);
  EXPECT_TRUE(named);
  EXPECT_NE(QoUtErrorReason(QoErrModule::Access, 2013).rfind("error ", 0), 0u);
  ASSERT_EQ(Say("UNLOAD / */Facility/gs\n"), "ACK");
}

}  // namespace

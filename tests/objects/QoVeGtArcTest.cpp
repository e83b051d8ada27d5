// The GreatArc row: its block in both waypoint-line forms, the timing methods against leg
// lengths from an independent geodesic (tests/data/vehicles/gtarc_legs.txt,
// tools/make_route_reference.py), and what propagation tells the referrers.
#include <algorithm>
#include <cmath>
#include <fstream>

#include "astro/bodies/QoAsSphere.h"
#include "objects/VehicleTestTree.h"
#include "objects/vehicles/paths/QoVeGtArc.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"

using namespace vetest;

namespace {

// Each test makes a QoTVeArc record, either by parsing block text through a temporary file or by
// filling in waypoints by hand. The propagation tests hang that record on a ship as its route
// data, point the ship at a spherical body and run the path. Results are then read from two
// places: the waypoints of the record held in the path's propData, and the samples in path.ephem.
// Angles are stored in radians and times in epoch seconds, so the tests convert degrees on the way
// in and subtract the first waypoint's time on the way out.
constexpr double kDeg = 0.017453292519943295;

class GtArcRow : public VehicleTree {
 protected:
  void SetUp() override {
    VehicleTree::SetUp();
    QoErr err = 0;
    // The radius has to stay equal to the factor that turns angles into metres in the spline test,
    // or the distance sums there no longer match.
    ball_ = QoAsSphereCreateBody("Ball", nullptr, 3.986e14, 6378137.0, err);
    ASSERT_EQ(err, 0u);
  }
  GtArcRow() : VehicleTree({QoVeRegisterGtArcRow}) {}
  void TearDown() override {
    QoErr err = 0;
    QoAsCbFree(ball_, err);
    VehicleTree::TearDown();
  }
  // The loader reads from a FILE, so the text goes through an unnamed temporary file; the rewind
  // is needed between writing and reading. The caller owns the returned record and hands it to
  // Free. It is null if the loader sets nothing.
  static QoTVeArc* Read(const std::string& text, QoErr& err, std::string* after = nullptr) {
    FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    void* rec = nullptr;
    QoVeArcLoad(f, &rec, err);
    // The next word is taken from where the loader stopped, which shows whether it consumed its
    // own block's END and nothing beyond.
    if (after) *after = QoVeReadWord(f);
    std::fclose(f);
    return static_cast<QoTVeArc*>(rec);
  }
  // Saves the record to a temporary file and reads it back byte by byte. The loop variable is an
  // int so that EOF stays distinct from every character value.
  static std::string Written(const QoTVeArc* r) {
    FILE* f = std::tmpfile();
    QoErr err = 0;
    QoVeArcSave(f, r, err);
    EXPECT_EQ(err, 0u);
    std::rewind(f);
    std::string text;
    for (int c; (c = std::getc(f)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(f);
    return text;
  }
  static void Free(QoTVeArc* r) {
    QoErr err = 0;
    QoVeFreeGreatArcData(r, err);
  }
  // Takes latitude and longitude in degrees and stores radians. The value-initialised struct
  // leaves altitude, acceleration and turn data at zero or null, so a waypoint made here lies on
  // the surface and has no turn.
  static QoTVeWaypoint Wp(double time, double lat, double lon, double speed) {
    QoTVeWaypoint w{};
    w.time = time;
    w.lat = lat * kDeg;
    w.lon = lon * kDeg;
    w.speed = speed;
    w.index = -1;
    return w;
  }
  // A route vehicle on the spherical body, with a watcher that hears its data changes.
  QoTVehicle* Route(const std::string& name, QoTVeArc* data) {
    // After this call the tests look at results through Current, not through the pointer they
    // passed in. The body is set after the route data but before any propagation, since the run
    // needs it to measure the legs.
    QoTVehicle* v = Make("Ship", name);
    QoErr err = 0;
    QoVePathSetProp(&v->path, QO_VE_PATH_ROUTE, "GreatArc", data, 1, err);
    EXPECT_EQ(err, 0u);
    v->path.ephem.cb = ball_;
    Make("Ship", name + "w");
    QoUtAddReferrer(PathOf("Ship", name + "w").c_str(), PathOf("Ship", name).c_str(), 0, err);
    return v;
  }
  // Counts log lines that begin with the notice's name; rfind with position 0 matches at the start
  // only. The count is a running total, so a later check that still finds 1 means no further
  // notice was sent.
  static int Notices() {
    int n = 0;
    for (const std::string& l : Log()) n += l.rfind("RecalcDisplayTm", 0) == 0;
    return n;
  }
  // A CubicSpline route record without waypoints, its first waypoint's time in t0.
  static QoTVeArc* SplineRoute(double granularityDeg, double& t0) {
    // The caller must still add the waypoints, with times built on t0, and set numWaypoints to
    // match.
    auto* r = new QoTVeArc();
    r->method = QO_AS_ROUTE_CUBIC_SPLINE;
    r->arcGranularity = granularityDeg * kDeg;
    r->timeOfFirstWaypoint = "1 Jul 2007 12:00:00.000";
    r->hasTimeText = true;
    QoErr err = 0;
    t0 = QoVeDateToEpSec(r->timeOfFirstWaypoint, err);
    return r;
  }
  // The record propagation runs: the path's propagator data.
  static QoTVeArc* Current(QoTVehicle* v) { return static_cast<QoTVeArc*>(v->path.propData); }
  // Owned by the fixture: made in SetUp and freed in TearDown, while the vehicles merely point at
  // it.
  QoTAsCentBody* ball_ = nullptr;
};

// The three waypoint lines hold 6, 20 and 8 values. The long one is time, latitude, longitude,
// altitude, speed, acceleration, turn radius and turn mode, then entry, centre and exit points of
// four values each: 8 + 3 * 4 = 20. The last line has turn mode 0 and so no turn points.
const char kBothForms[] =
    "        Method              DetTimeFromVelAcc\n\n"
    "        TimeOfFirstWaypoint 1 Jul 2007 12:00:00.000\n\n"
    "        ArcGranularity      5.000000000000e-01\n"
    "        NumberOfWaypoints   3\n"
    "\n        BEGIN Waypoints\n\n"
    "# a comment line counts for nothing\n"
    "        0 10.125 20.0625 100 50 0\n"
    "        600 11.5 21.25 200 60 0.5 3000 1 590 11.4 21.2 200 600 11.5 21.25 210 610 11.6 21.3 "
    "220\n"
    "        1200 12 22 0 70 0 0 0\n"
    "\n        END Waypoints\n"
    "    END GreatArc\n"
    "AFTER\n";

TEST_F(GtArcRow, BothLineFormsReadAndWriteBack) {
  QoErr err = 0;
  std::string after;
  QoTVeArc* r = Read(kBothForms, err, &after);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(after, "AFTER");
  EXPECT_EQ(r->method, 0);
  ASSERT_EQ(r->numWaypoints, 3);
  ASSERT_EQ(r->waypoints.size(), 3u);
  const QoTVeWaypoint& a = r->waypoints[0];
  EXPECT_EQ(a.vehicleWord, 1);  // six values: the short form
  EXPECT_DOUBLE_EQ(a.lat, 10.125 * kDeg);
  EXPECT_EQ(a.speed, 50.0);
  const QoTVeWaypoint& b = r->waypoints[1];
  EXPECT_EQ(b.vehicleWord, 0);
  EXPECT_EQ(b.turnRadius, 3000.0);
  EXPECT_EQ(b.turnMode, 1);
  EXPECT_EQ(b.accel, 0.5);
  ASSERT_NE(b.turnExit, nullptr);
  // Stored times include the first waypoint's date, so only differences can be compared with the
  // text: 600 - 0 here.
  EXPECT_DOUBLE_EQ(b.turnCentre->time - a.time, 600.0);
  EXPECT_EQ(b.turnExit->alt, 220.0);
  EXPECT_EQ(b.turnEntry->speed, 60.0);  // the waypoint's own
  EXPECT_EQ(r->waypoints[2].turnEntry, nullptr);
  // written back, the text reads as the same record and writes the same text again
  const std::string first = Written(r);
  EXPECT_NE(first.find("        Method              DetTimeFromVelAcc\n\n"), std::string::npos);
  EXPECT_NE(first.find(" 1.012500000000e+01 2.006250000000e+01 "), std::string::npos) << first;
  // The test adds the END line itself, because the loader needs it to close the block.
  QoTVeArc* r2 = Read(first + "    END GreatArc\n", err);
  ASSERT_EQ(r2->waypoints.size(), 3u);
  for (size_t k = 0; k < 3; ++k) {
    const QoTVeWaypoint &x = r->waypoints[k], &y = r2->waypoints[k];
    // The text keeps twelve decimals of degrees in exponent form. For 11.5 degrees half the last
    // digit is 5e-12 degrees, about 8.7e-14 radians, which just fits the tolerance. Altitudes and
    // times here are whole numbers and must come back exactly.
    EXPECT_NEAR(y.lat, x.lat, 1e-13);
    EXPECT_NEAR(y.lon, x.lon, 1e-13);
    EXPECT_EQ(y.alt, x.alt);
    EXPECT_EQ(y.time, x.time);
    EXPECT_EQ(y.vehicleWord, x.vehicleWord);
    EXPECT_EQ(y.turnEntry != nullptr, x.turnEntry != nullptr);
  }
  EXPECT_EQ(r2->waypoints[1].turnExit->alt, 220.0);
  EXPECT_EQ(Written(r2), first);
  // a deep copy owns its turn points
  void* copy = nullptr;
  QoVeArcCopy(r2, &copy, err);
  // The source is freed before the copy is read, so a copy that shared turn points would be
  // reading released memory.
  Free(r2);
  EXPECT_EQ(static_cast<QoTVeArc*>(copy)->waypoints[1].turnCentre->alt, 210.0);
  Free(static_cast<QoTVeArc*>(copy));
  Free(r);
}

// Without a Method line the values start at latitude, not time, and the method becomes 1. Six
// values are then the full form (vehicleWord 0) and four the short one, whereas six are the short
// form once a method has been given.
TEST_F(GtArcRow, LinesBeforeAnyMethodAreTheOlderFormAndGetTheirTimes) {
  QoErr err = 0;
  QoTVeArc* r = Read(
      "    ArcGranularity 0.5\n    NumberOfWaypoints 2\n    BEGIN Waypoints\n"
      "    10 20 0 100 0 0\n    12 25 0 200\n    END Waypoints\n    END GreatArc\n",
      err);
  ASSERT_EQ(r->waypoints.size(), 2u);
  EXPECT_EQ(r->method, 1);
  EXPECT_EQ(r->waypoints[0].vehicleWord, 0);
  EXPECT_EQ(r->waypoints[1].vehicleWord, 1);  // four values
  EXPECT_NEAR(r->waypoints[1].speed, 200.0, 1e-9);
  // the builder ran once and gave the second waypoint its time
  EXPECT_GT(r->waypoints[1].time, r->waypoints[0].time + 100.0);
  // no time of first waypoint: the scenario epoch's text
  const std::string epoch = QoVeEpSecToDate(0.0, err);
  ASSERT_FALSE(epoch.empty());
  EXPECT_NE(Written(r).find("        TimeOfFirstWaypoint " + epoch + "\n\n"), std::string::npos);
  Free(r);
}

// The count in the text is a claim, not a size to rely on: numWaypoints must end up as the number
// of lines actually read, whether the block closes early or the file just stops.
TEST_F(GtArcRow, DeclaredCountIsCheckedAgainstTheLines) {
  QoErr err = 0;
  std::string after;
  QoTVeArc* r = Read(
      "    Method DetVelFromTime\n    NumberOfWaypoints 2000000000\n    BEGIN Waypoints\n"
      "    0 10 20 0 0 0\n    50 10.1 20.1 0 0 0\n    END Waypoints\n    END GreatArc\nAFTER\n",
      err, &after);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(r->numWaypoints, 2);
  ASSERT_EQ(r->waypoints.size(), 2u);
  EXPECT_EQ(after, "AFTER");  // the block's own END still ends it
  EXPECT_TRUE(Said("declares 2000000000 waypoints but holds 2"));
  Free(r);
  // a file that ends early leaves no point at 0, 0
  r = Read(
      "    Method DetVelFromTime\n    NumberOfWaypoints 3\n    BEGIN Waypoints\n"
      "    0 10 20 0 0 0\n",
      err);
  EXPECT_EQ(r->numWaypoints, 1);
  ASSERT_EQ(r->waypoints.size(), 1u);
  EXPECT_NE(r->waypoints[0].lat, 0.0);
  Free(r);
  // a long line is read whole
  std::string longLine = "    0 10 20 0 0 0 0 0" + std::string(600, ' ') + "\n";
  r = Read("    Method DetVelFromTime\n    NumberOfWaypoints 2\n    BEGIN Waypoints\n" + longLine +
               "    60 10.2 20.2 0 0 0 0 0\n    END Waypoints\n    END GreatArc\n",
           err);
  ASSERT_EQ(r->waypoints.size(), 2u);
  EXPECT_DOUBLE_EQ(r->waypoints[1].lat, 10.2 * kDeg);
  Free(r);
}

TEST_F(GtArcRow, TimingMethodsFollowTheLegLengths) {
  std::ifstream in(PYX_TEST_DATA_DIR "/vehicles/gtarc_legs.txt");
  ASSERT_TRUE(in);
  std::vector<double> L;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    double a, b, c, d, len;
    std::sscanf(line.c_str(), "%lf %lf %lf %lf %lf", &a, &b, &c, &d, &len);
    // Only the fifth column, the leg length, is used; the four values before it are read to reach
    // it.
    L.push_back(len);
  }
  ASSERT_EQ(L.size(), 3u);
  const double v[4] = {100, 200, 150, 120};
  struct Case {
    int32_t method;
    std::vector<double> times;  // of the waypoints after propagation, from the first
  } cases[] = {
      // method 0 with no acceleration: the length at the first waypoint's speed
      {0, {0, L[0] / v[0], L[0] / v[0] + L[1] / v[1], L[0] / v[0] + L[1] / v[1] + L[2] / v[2]}},
      // method 1: each leg at the mean of its end speeds
      {1,
       {0, 2 * L[0] / (v[0] + v[1]), 2 * L[0] / (v[0] + v[1]) + 2 * L[1] / (v[1] + v[2]),
        2 * L[0] / (v[0] + v[1]) + 2 * L[1] / (v[1] + v[2]) + 2 * L[2] / (v[2] + v[3])}},
      // method 2: the times are given
      {2, {0, 4000, 6000, 7000}},
  };
  for (const Case& c : cases) {
    auto* r = new QoTVeArc();
    r->method = c.method;
    r->arcGranularity = 0.1 * kDeg;
    QoErr err = 0;
    r->timeOfFirstWaypoint = "1 Jul 2007 12:00:00.000";
    r->hasTimeText = true;
    const double t0 = QoVeDateToEpSec(r->timeOfFirstWaypoint, err);
    // Every case starts with these times. Methods 0 and 1 must overwrite them, so a time left
    // untouched shows up as a mismatch; method 2 must keep them.
    const double given[4] = {0, 4000, 6000, 7000};
    const double pts[4][2] = {{10, 20}, {12, 25}, {15, 22}, {15.5, 21}};
    for (int k = 0; k < 4; ++k)
      r->waypoints.push_back(Wp(t0 + given[k], pts[k][0], pts[k][1], v[k]));
    r->numWaypoints = 4;
    const std::string name = "route" + std::to_string(c.method);
    QoTVehicle* veh = Route(name, r);
    QoVePathPropagate(&veh->path, nullptr, QO_VE_PATH_ROUTE, "GreatArc", err);
    ASSERT_EQ(err, 0u) << "method " << c.method;
    const QoTVeArc* run = Current(veh);
    // The tolerance grows with the time but never falls to zero: 1e-6 s at the first waypoint,
    // about 4e-3 s at 4000 s.
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(run->waypoints[k].time - t0, c.times[k], 1e-6 * (1 + c.times[k]))
          << "method " << c.method << " waypoint " << k;
    if (c.method == 1) {
      EXPECT_NEAR(run->waypoints[0].accel, (v[1] - v[0]) / c.times[1], 1e-9);
    }
    if (c.method == 2) {
      // Speed is derived from the leg that follows, for example L[1] / (6000 - 4000) at the second
      // waypoint. The last waypoint has no such leg and is left out.
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(run->waypoints[k].speed, L[k] / (given[k + 1] - given[k]), 1e-6);
    }
    const QoTVeEphem& ep = veh->path.ephem;
    ASSERT_GT(ep.count, 3);
    EXPECT_NEAR(ep.times[ep.count - 1] - t0, c.times[3], 1e-6 * c.times[3]);
    ASSERT_NE(ep.displayIntervals, nullptr);
    // List entries are numbered from 1. The first display interval must span the whole ephemeris.
    auto* iv = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(1, ep.displayIntervals, err));
    EXPECT_EQ(iv->start, ep.times[0]);
    EXPECT_EQ(iv->stop, ep.times[ep.count - 1]);
  }
}

// CubicSpline: the waypoint times are kept and the distance run follows a monotone cubic
// through them, so the speed is continuous across the waypoints; against scipy's
// PchipInterpolator of the geodesic leg lengths (tests/data/vehicles/gtarc_spline.txt).
TEST_F(GtArcRow, CubicSplineRunsTheMonotoneCurveThroughTheTimes) {
  std::ifstream in(PYX_TEST_DATA_DIR "/vehicles/gtarc_spline.txt");
  ASSERT_TRUE(in);
  std::vector<double> run, speed;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    double t, d, v;
    std::sscanf(line.c_str(), "%lf %lf %lf", &t, &d, &v);
    run.push_back(d);
    speed.push_back(v);
  }
  // One row every 10 s from 0 to 7000 s makes 701 rows.
  ASSERT_EQ(run.size(), 701u);
  // Interpolates linearly between rows. The index is capped at the last but one row so that the
  // end still has a right neighbour: t = 7000 gives i = 699 and f = 1, which is exactly the last
  // row. t must not be negative, as it is cast to an unsigned index.
  auto at = [](const std::vector<double>& tab, double t) {  // the table is every 10 s
    const size_t i = std::min<size_t>(tab.size() - 2, static_cast<size_t>(t / 10.0));
    const double f = t / 10.0 - double(i);
    return tab[i] + f * (tab[i + 1] - tab[i]);
  };
  double t0 = 0;
  QoTVeArc* r = SplineRoute(0.1, t0);
  QoErr err = 0;
  const double given[4] = {0, 4000, 6000, 7000};
  const double pts[4][2] = {{10, 20}, {12, 25}, {15, 22}, {15.5, 21}};
  // The speed of 1 is a dummy; the run has to replace it with the slope of the curve, which is
  // checked below.
  for (int k = 0; k < 4; ++k) r->waypoints.push_back(Wp(t0 + given[k], pts[k][0], pts[k][1], 1.0));
  r->numWaypoints = 4;
  QoTVehicle* veh = Route("spline", r);
  QoVePathPropagate(&veh->path, nullptr, QO_VE_PATH_ROUTE, "GreatArc", err);
  ASSERT_EQ(err, 0u);
  const QoTVeArc* done = Current(veh);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(done->waypoints[k].time - t0, given[k], 1e-9) << k;
    EXPECT_NEAR(done->waypoints[k].speed, at(speed, given[k]), 1e-3) << k;
  }
  const QoTVeEphem& ep = veh->path.ephem;
  ASSERT_GT(ep.count, 60);
  EXPECT_NEAR(ep.times[ep.count - 1] - t0, 7000.0, 1e-9);
  // Distance is rebuilt from the samples alone: the angle between neighbouring position vectors
  // times the sphere's radius, summed up. The cosine is capped at 1 because rounding can lift it
  // slightly above, and acos would then give NaN.
  double covered = 0.0;
  for (int32_t k = 0; k < ep.count; ++k) {
    const double* p = ep.positions + 3 * k;
    if (k > 0) {
      const double* q = p - 3;
      const double c = (p[0] * q[0] + p[1] * q[1] + p[2] * q[2]) /
                       (std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) *
                        std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]));
      covered += 6378137.0 * std::acos(std::min(1.0, c));
    }
    const double t = ep.times[k] - t0;
    // Times may not run backwards, and the first may not lie before t0. This also keeps the table
    // lookups below within their range.
    ASSERT_GE(t, k ? ep.times[k - 1] - t0 : 0.0) << k;
    const double* v = ep.velocities + 3 * k;
    EXPECT_NEAR(covered, at(run, t), 5.0) << "sample " << k << " at " << t;
    EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), at(speed, t), 0.02)
        << "sample " << k << " at " << t;
  }
}

// A spline route cannot cover a leg in no time.
TEST_F(GtArcRow, CubicSplineRefusesALegWithoutTime) {
  double t0 = 0;
  QoTVeArc* r = SplineRoute(0.5, t0);
  QoErr err = 0;
  // The first leg has 100 s, but the second starts and ends at t0 + 100. That one leg must fail
  // the whole route and leave no samples.
  r->waypoints = {Wp(t0, 10, 20, 1), Wp(t0 + 100, 11, 20, 1), Wp(t0 + 100, 12, 20, 1)};
  r->numWaypoints = 3;
  QoTVehicle* veh = Route("nospline", r);
  QoVePathPropagate(&veh->path, nullptr, QO_VE_PATH_ROUTE, "GreatArc", err);
  EXPECT_EQ(err, QO_AS_ERR_GEOMETRY);
  EXPECT_EQ(veh->path.ephem.count, 0);
}

TEST_F(GtArcRow, ReferrersHearOnlyOfANewRoute) {
  auto* r = new QoTVeArc();
  QoErr err = 0;
  r->timeOfFirstWaypoint = "1 Jul 2007 12:00:00.000";
  r->hasTimeText = true;
  r->arcGranularity = 0.5 * kDeg;
  r->waypoints = {Wp(0, 10, 20, 100), Wp(0, 11, 21, 100)};
  r->numWaypoints = 2;
  QoTVehicle* v = Route("r1", r);
  QoVePathPropagate(&v->path, nullptr, QO_VE_PATH_ROUTE, "GreatArc", err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(Notices(), 1);
  // The raw address is kept so that later checks can tell an untouched ephemeris from one rebuilt
  // with equal values.
  double* times = v->path.ephem.times;
  const int32_t count = v->path.ephem.count;
  // one waypoint propagates to nothing: the old route stays and nobody is told
  Current(v)->numWaypoints = 1;
  QoVePathPropagate(&v->path, nullptr, QO_VE_PATH_ROUTE, "GreatArc", err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(Notices(), 1);
  EXPECT_EQ(v->path.ephem.times, times);
  EXPECT_EQ(v->path.ephem.count, count);
  // the builder's error is returned, and the old route stays
  Current(v)->numWaypoints = 2;
  Current(v)->method = 7;  // no such method
  QoVePathPropagate(&v->path, nullptr, QO_VE_PATH_ROUTE, "GreatArc", err);
  EXPECT_EQ(err, 1056u);
  EXPECT_EQ(Notices(), 1);
  EXPECT_EQ(v->path.ephem.times, times);
  // kinds and missing data
  QoVeArcPropagate(nullptr, nullptr, err);
  EXPECT_EQ(err, 4000u);
  // Done last, since from here on the path no longer counts as a route.
  v->path.kind = QO_VE_PATH_ORBIT;
  QoVeArcPropagate(&v->path, nullptr, err);
  EXPECT_EQ(err, 4002u);
}

// The dates are picked so that text order gives the opposite answer: "1 Feb" sorts before "10 Jan"
// as a string, yet it is the later instant, so a must rank above b.
TEST_F(GtArcRow, CompareOrdersByTheInstant) {
  QoTVeArc a, b;
  a.hasTimeText = b.hasTimeText = true;
  a.timeOfFirstWaypoint = "1 Feb 1997 00:00:00.000";
  b.timeOfFirstWaypoint = "10 Jan 1997 00:00:00.000";
  EXPECT_EQ(QoVeArcCompare(&a, &b), 1);
  EXPECT_EQ(QoVeArcCompare(&b, &a), -1);
  EXPECT_EQ(QoVeArcCompare(&a, &a), 0);
  EXPECT_EQ(QoVeArcCompare(&a, nullptr), 0);
  b.hasTimeText = false;
  EXPECT_EQ(QoVeArcCompare(&a, &b), 1);
}

}  // namespace

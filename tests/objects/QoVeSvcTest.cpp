// The services a vehicle answers by message: position and frames at a time, pass fraction,
// default sensor pointing, swath, target slews, great-arc ephemeris files and the list
// callbacks.
#include <algorithm>
#include <cmath>

#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsQuat.h"
#include "astro/geometry/QoAsOrbitDesign.h"
#include "astro/geometry/QoAsPass.h"
#include "astro/orbits/QoAsConvElm.h"
#include "objects/VehicleTestTree.h"
#include "objects/vehicles/QoVeSvc.h"
#include "objects/vehicles/attitude/QoVeAttitude.h"
#include "objects/vehicles/paths/QoVeEphem.h"
#include "objects/vehicles/paths/QoVeGtArc.h"
#include "objects/vehicles/paths/QoVePass.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"

using namespace vetest;

namespace {

// Radians in one degree: angles written in degrees are multiplied by it, and waypoint latitudes
// are compared through it.
constexpr double kDegVeSvc = 0.017453292519943295;
// The Earth's gravitational parameter in m^3/s^2. At a radius of 7000e3 m it gives a circular
// speed of about 7546 m/s and a period of about 5828 s.
constexpr double kMuVeSvc = 3.986004418e14;

// Takes the place of the graphics' ClearGfx and leaves "ClearGfx <path>" in the log, which the
// great-arc test searches for. The comma operator clears err before the logged value is returned.
QoWord LogClearGfx(const char* p, QoWord, QoWord, QoErr& err) {
  return err = 0, Logged(p, "ClearGfx");
}

// Vehicle tree whose classes answer the service messages, with helpers to send a message, to give
// a vehicle a computed orbit and to make intervals for lists.
class VeSvc : public VehicleTree {
 protected:
  void SetUp() override {
    VehicleTree::SetUp();
    QoErr err = 0;
    // Each class gets its own method table, since QoVeSvcMethods answers by class name: a
    // satellite's table, for one, lacks LoadGtArcEphem.
    for (const char* cls : {"Satellite", "Aircraft", "Ship", "GroundVehicle", "LaunchVehicle",
                            "Missile", "Vehicle"}) {
      int32_t n = 0;
      const QoTMethod* m = QoVeSvcMethods(cls, &n);
      ASSERT_NE(m, nullptr) << cls;
      QoUtAddClassMethods(cls, m, n, err);
      ASSERT_EQ(err, 0u) << cls;
      // Static, so the table's address stays good after SetUp returns.
      static const QoTMethod clear[] = {{"ClearGfx", LogClearGfx, 0}};
      QoUtAddClassMethods(cls, clear, 1, err);
    }
    QoVeRegisterGtArcRow(err);
  }
  // Arguments and answers both travel as QoWord: the caller casts a pointer in and must cast the
  // answer back to the type that this message gives.
  static QoWord Send(const std::string& path, const char* msg, QoWord arg, QoErr& err) {
    return ExecFirst(path.c_str(), QO_LOCAL, msg, arg, err);
  }
  // A Keplerian orbit in Earth-fixed axes, sampled from t = 0.
  static void Orbit(QoTVehicle* v, double a, double e, double inc, double span, double step) {
    // Both ends are sampled: 7200 s at 60 s gives 121 points. When the step does not divide the
    // span the quotient is cut, so the last point falls short of the span's end.
    const int32_t n = static_cast<int32_t>(span / step) + 1;
    QoErr err = 0;
    // One time and three position and velocity components per point. The arrays are handed to
    // QoVePathInstallEphem below and must not be freed here.
    auto* t = static_cast<double*>(QoMMemAlloc(n, sizeof(double), err));
    auto* p = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
    auto* w = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
    // Mean motion in rad/s, about 0.001078 for a = 7000e3.
    const double mm = std::sqrt(kMuVeSvc / (a * a * a));
    for (int32_t i = 0; i < n; ++i) {
      t[i] = i * step;
      // The first element is the perigee radius a(1 - e), not the semi-major axis. The last one,
      // the true anomaly, is only a placeholder until el.nu is set below.
      QoTAsClassical el{a * (1 - e), e, inc, 0.3, 0.2, 0.0};
      double M = mm * t[i], E = M;
      // Solves Kepler's equation E = M + e sin E by repeated substitution. The error shrinks by at
      // least the factor e each time, so 30 rounds are ample for the eccentricities used here
      // (0.001 at most); a much more eccentric orbit would need more.
      for (int k = 0; k < 30; ++k) E = M + e * std::sin(E);
      // The half-angle form with atan2 keeps the right quadrant all the way round; with e = 0 it
      // gives back E as an angle.
      el.nu =
          2 * std::atan2(std::sqrt(1 + e) * std::sin(E / 2), std::sqrt(1 - e) * std::cos(E / 2));
      double r[3], vel[3];
      QoAsClassicalToCart(&el, kMuVeSvc, r, vel, nullptr, err);
      // The elements give inertial vectors, while the ephemeris holds Earth-fixed ones, so each
      // point is turned at its own time t[i].
      QoAsCbInertialToFixed1Pt(v->path.ephem.cb, r, vel, t[i], p + 3 * i, w + 3 * i, err);
    }
    QoVePathInstallEphem(&v->path, n, t, p, w, err);
  }
  // Makes a heap interval for a list created with QoUtIntervalFree, which then has the job of
  // freeing it.
  static QoTUtInterval* Iv(double a, double b) {
    QoErr err = 0;
    auto* iv = QoMMemNew<QoTUtInterval>(err);
    iv->start = a;
    iv->stop = b;
    return iv;
  }
};

// One table of the services' cases: what each message answers and the code it leaves.
TEST_F(VeSvc, ClassServicesAnswerTheirCases) {
  QoTVehicle* sat = Make("Satellite", "s");
  Orbit(sat, 7000e3, 0.0, 50 * kDegVeSvc, 7200, 60);
  Make("Satellite", "bare");
  Make("Aircraft", "plane");
  Make("Ship", "boat");
  const std::string s = PathOf("Satellite", "s"), bare = PathOf("Satellite", "bare");
  // The first time lies ahead of the ephemeris, which starts at 0; the second lies midway between
  // the samples at 60 and 120 s, so an answer there cannot be a stored point.
  double before = -100, inside = 90;

  // before the ephemeris: the first point, with 1021
  QoErr err = 0;
  auto* pos =
      reinterpret_cast<const double*>(Send(s, "Position", reinterpret_cast<QoWord>(&before), err));
  ASSERT_NE(pos, nullptr);
  EXPECT_EQ(err, 1021u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(pos[k], sat->path.ephem.positions[k]);
  // no ephemeris: null with 4000
  EXPECT_EQ(Send(bare, "ECFPosition", reinterpret_cast<QoWord>(&inside), err), 0);
  EXPECT_EQ(err, 4000u);

  // inertial: the same radius; the speed adds the Earth's turn to the fixed velocity
  auto* fix =
      reinterpret_cast<const double*>(Send(s, "Position", reinterpret_cast<QoWord>(&inside), err));
  double f[6];
  // Copied out so that the later messages cannot change the fixed position and velocity that their
  // answers are compared with.
  std::copy(fix, fix + 6, f);
  auto* eci = reinterpret_cast<const double*>(
      Send(s, "ECIPosition", reinterpret_cast<QoWord>(&inside), err));
  ASSERT_NE(eci, nullptr);
  EXPECT_EQ(err, 0u);
  // Turning the axes keeps the distance from the centre, so the radii must agree. The inertial
  // speed must be that of a circular orbit, sqrt(mu / r), about 7546 m/s.
  EXPECT_NEAR(std::hypot(eci[0], eci[1], eci[2]), std::hypot(f[0], f[1], f[2]), 1e-3);
  EXPECT_NEAR(std::hypot(eci[3], eci[4], eci[5]), std::sqrt(kMuVeSvc / 7000e3), 0.05);

  // the local frame: third row towards nadir, second across the fixed velocity
  auto* m = reinterpret_cast<const double*>(
      Send(s, "CBFToLocal", reinterpret_cast<QoWord>(&inside), err));
  const double r = std::hypot(f[0], f[1], f[2]);
  // The nine values run row by row: 6 to 8 are the third row, the unit vector opposite to the
  // position, and 3 to 5 the second row, whose dot product with the velocity must vanish.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(m[6 + k], -f[k] / r, 1e-12);
  EXPECT_NEAR(m[3] * f[3] + m[4] * f[4] + m[5] * f[5], 0.0, 1e-9);

  // attitude: none without ephemeris, the identity for the body-fixed form
  EXPECT_EQ(Send(bare, "Attitude", reinterpret_cast<QoWord>(&inside), err), 0);
  auto* q = reinterpret_cast<const QoTAsQuat*>(
      Send(bare, "CBFToBodyQuat", reinterpret_cast<QoWord>(&inside), err));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->q1, 0.0);
  EXPECT_EQ(q->q2, 0.0);
  EXPECT_EQ(q->q3, 0.0);
  // The scalar part comes last, so the identity is (0, 0, 0, 1).
  EXPECT_EQ(q->q4, 1.0);

  // default pointing: aircraft look down, the others up
  struct Pointing {
    std::string path;
    double elevation;
  };
  // Azimuth comes first and elevation second, in radians; negative elevation is down.
  for (const Pointing& p : {Pointing{PathOf("Aircraft", "plane"), -M_PI / 2},
                            Pointing{PathOf("Ship", "boat"), M_PI / 2}, Pointing{s, M_PI / 2}}) {
    auto* ae = reinterpret_cast<const double*>(Send(p.path, "SensorDefPointing", 0, err));
    ASSERT_NE(ae, nullptr) << p.path;
    EXPECT_EQ(ae[0], 0.0);
    EXPECT_DOUBLE_EQ(ae[1], p.elevation) << p.path;
  }
  EXPECT_EQ(*reinterpret_cast<const int32_t*>(Send(s, "GetShapeType", 0, err)), 3);
  EXPECT_EQ(*reinterpret_cast<const int32_t*>(Send(s, "SensorHandedness", 0, err)), 1);
  double azel[2] = {0.5, 0.25};
  // Works in place on the caller's pair: the elevation 0.25 comes back as -0.25.
  Send(s, "Convert3.0AzEl", reinterpret_cast<QoWord>(azel), err);
  EXPECT_EQ(azel[1], -0.25);
  EXPECT_EQ(reinterpret_cast<QoTAsCentBody*>(Send(s, "CentralBody", 0, err)), sat->path.ephem.cb);
  // only the classes that can carry such a load read great-arc files
  for (const char* cls : {"Satellite", "Ship", "Vehicle"}) {
    int32_t n = 0;
    const QoTMethod* t = QoVeSvcMethods(cls, &n);
    bool reads = false;
    for (int32_t i = 0; i < n; ++i) reads = reads || std::string(t[i].name) == "LoadGtArcEphem";
    EXPECT_EQ(reads, std::string(cls) != "Satellite") << cls;
  }
}

// A satellite turning with the Earth sweeps no swath; tilted by 2 degrees it does.
TEST_F(VeSvc, AGeostationarySatelliteHasNoSwath) {
  struct Case {
    double inc;
    QoWord swath;
  };
  int k = 0;
  for (const Case& c : {Case{0.5 * kDegVeSvc, 0}, Case{2 * kDegVeSvc, 1}}) {
    const std::string name = "geo" + std::to_string(k++);
    QoTVehicle* v = Make("Satellite", name);
    QoTAsCentBody* cb = v->path.ephem.cb;
    double j2 = 0;
    // J2 is read only if the body's gravity model reaches degree 2; otherwise it stays 0 and the
    // period is that of a plain Keplerian orbit.
    if (cb->GravModel && cb->GravModel->zonals && cb->GravModel->zonalDegree >= 2)
      j2 = cb->GravModel->zonals[2];
    QoErr err = 0;
    // 86164 s is the sidereal day, so the satellite keeps pace with the turning Earth at either
    // inclination. That leaves the inclination alone to decide the answer: 0.5 degrees gives 0, 2
    // degrees gives 1.
    const double a = QoAsSmaFromPeriodJ2(86164.0, 0.0005, c.inc, cb->Gm, j2, cb->RefDistance, err);
    ASSERT_EQ(err, 0u);
    Orbit(v, a, 0.0005, c.inc, 3600, 600);
    EXPECT_EQ(Send(PathOf("Satellite", name), "SatelliteHasSwath", 0, err), c.swath) << c.inc;
  }
  // not a satellite: always a swath
  QoTVehicle* ship = Make("Ship", "boat");
  (void)ship;
  QoErr err = 0;
  // Called directly rather than by message, with the ship itself as the instance.
  EXPECT_EQ(
      QoVeSatelliteHasSwath(PathOf("Ship", "boat").c_str(), reinterpret_cast<QoWord>(ship), 0, err),
      1);
}

TEST_F(VeSvc, PassDecimalInTheMiddleOfPassSeven) {
  QoTVehicle* v = Make("Satellite", "p");
  const double period = 2 * M_PI * std::sqrt(std::pow(7000e3, 3) / kMuVeSvc);
  v->path.kind = QO_VE_PATH_ORBIT;
  Orbit(v, 7000e3, 0.001, 60 * kDegVeSvc, 4 * period, 30);
  QoErr err = 0;
  QoVePathCalcPasses(&v->path, err);
  ASSERT_NE(v->path.passDefn, nullptr);
  // The first calculation creates the pass definition, so firstPass can be set only after it. The
  // second one numbers the passes anew from 6, which puts pass 7 inside the four revolutions
  // sampled.
  v->path.passDefn->firstPass = 6;
  QoVePathCalcPasses(&v->path, err);
  auto* list = reinterpret_cast<QoTList*>(Send(PathOf("Satellite", "p"), "PassList", 0, err));
  ASSERT_EQ(list, v->path.passDefn->passList);
  const QoTAsPass* seven = nullptr;
  for (int32_t k = 1; k <= QoUtListNumEntries(list, err); ++k) {
    auto* iv = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(k, list, err));
    auto* p = static_cast<const QoTAsPass*>(iv->extra);
    // A pass may lack its start or its end; only one with both has a midpoint to ask for.
    if (p && p->passNumber == 7 && p->start && p->end) seven = p;
  }
  ASSERT_NE(seven, nullptr);
  double mid = 0.5 * (seven->start->time + seven->end->time);
  auto* d = reinterpret_cast<const double*>(
      Send(PathOf("Satellite", "p"), "PassDecimal", reinterpret_cast<QoWord>(&mid), err));
  ASSERT_NE(d, nullptr);
  // The whole part is the pass number and the fraction the share of the pass gone by: halfway
  // through pass 7 is 7.5.
  EXPECT_NEAR(*d, 7.5, 0.01);
  // no points, so no pass definition: no list, and 0.0 with the pass number's 4003
  Make("Satellite", "none");
  const std::string none = PathOf("Satellite", "none");
  EXPECT_EQ(Send(none, "PassList", 0, err), 0);
  d = reinterpret_cast<const double*>(
      Send(none, "PassDecimal", reinterpret_cast<QoWord>(&mid), err));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(*d, 0.0);
  EXPECT_EQ(err, 4003u);
}

// Neighbouring target accesses share the slew time in proportion to their lengths.
TEST_F(VeSvc, SlewTimeIsSharedInProportionToTheTwoAccesses) {
  QoErr err = 0;
  QoTList* l = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  // Added out of order on purpose: the list sorts by time, so entries 1, 2 and 3, counted from 1,
  // are those starting at 0, 105 and 400.
  QoUtListAddEntry(Iv(105, 200), l, err);
  QoUtListAddEntry(Iv(0, 100), l, err);
  QoUtListAddEntry(Iv(400, 410), l, err);  // far from the others: untouched
  QoVeShareSlewTime(l, 20.0, err);
  auto* A = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(1, l, err));
  auto* B = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(2, l, err));
  auto* C = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(3, l, err));
  EXPECT_DOUBLE_EQ(A->start, 0.0);
  // The lengths are 100 and 95, together 195. The first access gives up 100/195 of the 20 s
  // (10.26) at its end and the second 95/195 (9.74) at its start; their outer ends stay put.
  EXPECT_NEAR(A->stop, 100 - 100.0 / 195 * 20, 1e-12);  // 89.74...
  EXPECT_NEAR(B->start, 105 + 95.0 / 195 * 20, 1e-12);  // 114.74...
  EXPECT_DOUBLE_EQ(B->stop, 200.0);
  EXPECT_DOUBLE_EQ(C->start, 400.0);
  EXPECT_DOUBLE_EQ(C->stop, 410.0);
  // too short for the slew: each keeps one second at its far end
  QoTList* s = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  QoUtListAddEntry(Iv(0, 5), s, err);
  QoUtListAddEntry(Iv(8, 12), s, err);
  QoVeShareSlewTime(s, 20.0, err);
  // Shares of 20 s by lengths 5 and 4 would be 11.1 and 8.9, more than either access holds. Both
  // are therefore held to one second: 0 to 1 and 11 to 12.
  EXPECT_DOUBLE_EQ(static_cast<QoTUtInterval*>(QoUtListGetNthEntry(1, s, err))->stop, 1.0);
  EXPECT_DOUBLE_EQ(static_cast<QoTUtInterval*>(QoUtListGetNthEntry(2, s, err))->start, 11.0);
  QoUtListDestroy(l, err);
  QoUtListDestroy(s, err);
}

TEST_F(VeSvc, ScheduleKeepsOnlyAssignedTargets) {
  QoTVehicle* v = Make("Satellite", "t");
  QoErr err = 0;
  auto* tg = QoVeTargetingNew(err);
  v->attitude.targeting = tg;
  tg->assignedTargets = QoUtListCreate(QoVeTargetRefFree, nullptr, QO_LIST_APPEND, err);
  // Only the addresses of these two matter: they serve as the identities of two target instances.
  int dummyA = 0, dummyB = 0;
  auto* assigned = QoMMemNew<QoTVeTargetRef>(err);
  assigned->instance = &dummyA;
  QoUtListAddEntry(assigned, tg->assignedTargets, err);
  QoTVeTargetRef keyA{nullptr, &dummyA, 0}, keyB{nullptr, &dummyB, 0};
  // The entries added to this list live on the stack, hence QoUtListNoFree here and the shallow
  // delete further down.
  QoTList* given = QoUtListCreate(QoUtListNoFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  QoTUtInterval a{}, b{};
  a.start = 10, a.stop = 20, a.extra = &keyA;
  b.start = 30, b.stop = 40, b.extra = &keyB;
  QoUtListAddEntry(&a, given, err);
  QoUtListAddEntry(&b, given, err);
  const std::string path = PathOf("Satellite", "t");
  Send(path, "SetTgtSchedule", reinterpret_cast<QoWord>(given), err);
  EXPECT_EQ(err, 0u);
  ASSERT_EQ(QoUtListNumEntries(tg->assignedTargets, err), 1);
  // The caller's list still has both entries, so the unassigned target is dropped from the
  // vehicle's schedule and not from the list passed in.
  ASSERT_EQ(QoUtListNumEntries(given, err), 2);
  ASSERT_EQ(QoUtListNumEntries(tg->schedule, err), 1);
  auto* e = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(1, tg->schedule, err));
  EXPECT_EQ(e->start, 10.0);
  auto* ref = static_cast<QoTVeTargetRef*>(e->extra);
  // If the schedule kept the caller's reference it would point at keyA, a local of this test. The
  // new reference names the same instance.
  ASSERT_NE(ref, &keyA);  // a reference of its own
  EXPECT_EQ(ref->instance, &dummyA);
  int32_t use = 1;
  Send(path, "SetUseSchedule", reinterpret_cast<QoWord>(&use), err);
  auto* rec = reinterpret_cast<QoTVeTargetTimes*>(Send(path, "GetTargetTimesData", 0, err));
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->useSchedule, 1);
  EXPECT_EQ(rec->schedule, tg->schedule);
  EXPECT_EQ(rec->assignedTargets, tg->assignedTargets);
  // The record is the caller's to free, but its list pointers are the vehicle's own, as the
  // comparisons above show, so the lists must not be freed with it.
  QoMMemFree(rec, err);
  QoUtListDeleteShallow(given, err);
  // without a targeting record: all zero after the first word
  Make("Satellite", "u");
  rec = reinterpret_cast<QoTVeTargetTimes*>(
      Send(PathOf("Satellite", "u"), "GetTargetTimesData", 0, err));
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->useSchedule, 0);
  EXPECT_EQ(rec->schedule, nullptr);
  QoMMemFree(rec, err);
}

// Great-arc ephemeris files: the waypoint lines, a short file and a count that promises more
// lines than the file holds.
TEST_F(VeSvc, GreatArcEphemerisFiles) {
  // The file's text, the number of waypoints that should be read from it, and whether these are
  // enough to yield an ephemeris.
  struct Case {
    const char* name;
    std::string body;
    int32_t waypoints;
    bool propagated;
  };
  // The line ends are mixed on purpose: the carriage return after the time must not show up in
  // timeOfFirstWaypoint.
  const std::string head = "pyx.v.4.0\nTimeOfFirstWaypoint 1 Jul 2007 12:00:00.000\r\n";
  const std::string longLine = "# " + std::string(600, 'x') + "\n";
  const Case cases[] = {
      {"two.ga",
       head + "NumberOfWaypoints 2\nBEGIN Waypoints\n10 20 1000 50\n#skip\n\n11 21 1000 50 2\nEND "
              "GreatArc\n",
       2, true},
      {"one.ga", head + "NumberOfWaypoints 1\nBEGIN Waypoints\n10 20 1000 50\nEND GreatArc\n", 1,
       false},
      // the count promises five; three lines are there (one beyond 500 characters skipped)
      {"short.ga",
       head + "NumberOfWaypoints 5\nBEGIN Waypoints\n" + longLine +
           "10 20 0 50\n10.5 20 0 50\n11 20 0 50\nEND GreatArc\n",
       3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("g") + c.name[0];
    QoTVehicle* v = Make("Ship", name);
    Write(File(c.name), c.body);
    // Emptied for each case, so that a ClearGfx found below comes from this load.
    Log().clear();
    QoTVeEphemFileArg arg{tmp_.path().c_str(), c.name};
    QoErr err = 0;
    Send(PathOf("Ship", name), "LoadGtArcEphem", reinterpret_cast<QoWord>(&arg), err);
    ASSERT_STREQ(v->path.propName, "GreatArc");
    auto* r = static_cast<QoTVeArc*>(v->path.propData);
    // The count is that of the lines read, not the one in the header: short.ga promises 5 and
    // gives 3. Comment lines and blank ones do not count.
    ASSERT_EQ(r->numWaypoints, c.waypoints);
    EXPECT_EQ(r->method, 0);
    EXPECT_EQ(r->arcGranularity, 0.01);
    EXPECT_EQ(r->timeOfFirstWaypoint, "1 Jul 2007 12:00:00.000");
    const QoTVeWaypoint& w = r->waypoints[0];
    EXPECT_DOUBLE_EQ(w.lat, 10 * kDegVeSvc);
    EXPECT_DOUBLE_EQ(w.lon, 20 * kDegVeSvc);
    EXPECT_EQ(w.speed, 50.0);
    EXPECT_EQ(w.vehicleWord, 1);
    if (c.waypoints == 2) {
      EXPECT_EQ(w.alt, 1000.0);
      // The fifth number on a waypoint line is optional: without it the acceleration is 0, and the
      // second line's 2 is kept.
      EXPECT_EQ(w.accel, 0.0);
      EXPECT_EQ(r->waypoints[1].accel, 2.0);
    }
    const bool cleared =
        std::find(Log().begin(), Log().end(), "ClearGfx " + PathOf("Ship", name)) != Log().end();
    // One waypoint makes no arc: the vehicle is left without ephemeris points and its graphics are
    // cleared. With two or more it is propagated and no ClearGfx is sent.
    EXPECT_EQ(cleared, !c.propagated);
    EXPECT_EQ(v->path.ephem.count > 0, c.propagated);
  }
  // a folder where the file should be: refused with 4001
  QoTVehicle* v = Make("Ship", "dir");
  (void)v;
  QoTVeEphemFileArg arg{"/", "tmp"};
  QoErr err = 0;
  Send(PathOf("Ship", "dir"), "LoadGtArcEphem", reinterpret_cast<QoWord>(&arg), err);
  EXPECT_EQ(err, 4001u);
}

// Records keyed by their first double: lookups need all three answers.
TEST_F(VeSvc, TimeCompareOrdersBothWays) {
  const double a = 1.0, b = 2.0;
  EXPECT_EQ(QoVeTimeCompare(&a, &b), -1);
  EXPECT_EQ(QoVeTimeCompare(&b, &a), 1);
  EXPECT_EQ(QoVeTimeCompare(&a, &a), 0);
  // a sorted list finds and deletes the entry of a key, not its neighbour
  QoErr err = 0;
  QoTList* l = QoUtListCreate(QoVeTimedRecFree, QoVeTimeCompare, QO_LIST_SORTED, err);
  // Sorted, the entries stand as 10, 20, 30, so the key 20 must be found at position 2.
  for (double t : {30.0, 10.0, 20.0}) {
    auto* r = QoMMemNew<QoTVeTimedRec>(err);
    r->time = t;
    // Each record gets a block and a list of its own, so destroying the list takes
    // QoVeTimedRecFree through records with both parts filled.
    r->block = QoMMemAlloc(4, sizeof(double), err);
    r->list = QoUtListCreate(QoUtIntervalFree, nullptr, QO_LIST_APPEND, err);
    QoUtListAddEntry(r, l, err);
  }
  const double key = 20.0;
  int32_t at = 0;
  // A bare double can be the key because the comparison reads only the double at the start of each
  // record.
  auto* found = static_cast<QoTVeTimedRec*>(QoUtListFindEntry(&key, l, &at, err));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->time, 20.0);
  EXPECT_EQ(at, 2);
  QoUtListDestroy(l, err);
}

TEST_F(VeSvc, LinearInterpolationOfThreeVectors) {
  double times[] = {0, 10, 20};
  double vecs[] = {0, 0, 0, 10, 20, 30, 10, 20, 40};
  QoTVeTable3 tab{3, times, vecs};
  double out[6];
  QoErr err = 0;
  QoVeLinearInterp3(&tab, 5, out, err);
  EXPECT_EQ(err, 0u);
  // The output is the vector and then its rate. Time 5 is halfway from (0, 0, 0) to (10, 20, 30),
  // giving (5, 10, 15), and the difference over 10 s gives (1, 2, 3).
  const double want[6] = {5, 10, 15, 1, 2, 3};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(out[k], want[k], 1e-12) << k;
  QoVeLinearInterp3(&tab, 15, out, err);
  // In the second span the third component goes from 30 to 40, so at 15 it is 35 with a rate of 1.
  EXPECT_NEAR(out[2], 35, 1e-12);
  EXPECT_NEAR(out[5], 1, 1e-12);
  QoTVeTable3 empty{0, nullptr, nullptr};
  QoVeLinearInterp3(&empty, 5, out, err);
  EXPECT_NE(err, 0u);
  // out still held the previous answer, so the zeros show that a table without points clears all
  // six values besides setting an error.
  for (double o : out) EXPECT_EQ(o, 0.0);
}

}  // namespace

// Report data of the vehicles: report times, the describe and data answers of the frame, the
// Cartesian, position, heading, relative-motion and element providers against closed forms
// and an independent reference table, and the two-line element text.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include "VehicleTestTree.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbToCb.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsQuat.h"
#include "astro/geometry/QoAsEclipse.h"
#include "astro/orbits/QoAsConvElm.h"
#include "math/QoUtVector.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "objects/vehicles/paths/QoVeVorl.h"
#include "objects/vehicles/reports/QoVeRpt.h"
#include "reports/QoRpData.h"
#include "reports/QoRptLib.h"
#include "reports/QoRptStyle.h"
#include "support/PyxTestEphemeris.h"

namespace vetest {
namespace {

constexpr double kPiVeRpt = 3.141592653589793, kDegVeRpt = kPiVeRpt / 180;
constexpr double kMuVeRpt = 3.986004418e14;
constexpr double kOmega = 7.292115146706979e-5;  // the Earth's rotation rate, rad/s

// ---- report times
struct TimeCase {
  const char* what;
  double start, stop;
  double step;  // 0: no step
  std::vector<double> want;
};

TEST(QoVeRptTimeList, EdgeCases) {
  double times[] = {0, 60, 120, 180, 240};
  QoTVePath path{};
  path.ephem.count = 5;
  path.ephem.times = times;
  const TimeCase cases[] = {
      {"the whole span", 0, 240, 0, {0, 60, 120, 180, 240}},
      {"the span within eps", 5e-7, 240 - 5e-7, 0, {0, 60, 120, 180, 240}},
      {"[a, a]", 100, 100, 0, {100}},
      {"shorter than eps", 100, 100 + 5e-7, 0, {100}},
      {"between two times", 61, 119, 0, {61, 119}},
      {"ends not added", 30, 150, 0, {60, 120}},
      {"a time within eps of each end", 60 + 5e-7, 180 + 5e-7, 0, {60, 120, 180}},
      {"a time within eps before the stop", 60, 180 - 5e-7, 0, {60, 120, 180}},
      {"fixed steps from the whole second before the start", 10.5, 130, 50, {10.5, 60, 110, 130}},
      {"a step point within eps of the stop is dropped", 0, 100 + 5e-7, 50, {0, 50, 100 + 5e-7}},
  };
  for (const TimeCase& c : cases) {
    QoTUtInterval iv{c.start, c.stop, 0, nullptr};
    int32_t n = -1;
    QoErr err = 0;
    double step = c.step;
    double* t = QoVeRptTimeList(&path, &iv, c.step > 0 ? &step : nullptr, &n, err);
    EXPECT_EQ(err, 0u) << c.what;
    ASSERT_NE(t, nullptr) << c.what;
    ASSERT_EQ(n, static_cast<int32_t>(c.want.size())) << c.what;
    for (int32_t i = 0; i < n; ++i) EXPECT_DOUBLE_EQ(t[i], c.want[i]) << c.what << " #" << i;
    QoMMemFree(t, err);
  }
  QoTUtInterval iv{0, 10, 0, nullptr};
  int32_t n = 0;
  QoErr err = 0;
  double tiny = 1e-7;
  EXPECT_EQ(QoVeRptTimeList(&path, &iv, &tiny, &n, err), nullptr);
  EXPECT_EQ(err, 4u);
}

// ---- the reference table
struct OrbitRow {
  std::string name;
  double t;
  double gcrs[6], itrs[6], lla[3], elem[6];
};
struct TleRow {
  QoTMsgp4Elem set;
  std::string want1, want2;
};
struct Reference {
  std::vector<OrbitRow> orbits;
  std::vector<TleRow> tles;
};

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string part;
  while (std::getline(in, part, sep)) out.push_back(part);
  return out;
}

const Reference& Ref() {
  static Reference r = [] {
    Reference out;
    std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/vehicles/vehicle_report_reference.txt");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("ORBIT ", 0) == 0) {
        std::istringstream s(line.substr(6));
        OrbitRow o;
        s >> o.name >> o.t;
        for (double& v : o.gcrs) s >> v;
        for (double& v : o.itrs) s >> v;
        for (double& v : o.lla) s >> v;
        for (double& v : o.elem) s >> v;
        out.orbits.push_back(o);
      } else if (line.rfind("TLE ", 0) == 0) {
        const std::vector<std::string> parts = Split(line.substr(4), '|');
        if (parts.size() != 5) continue;
        std::istringstream s(parts[0]);
        TleRow t;
        QoTMsgp4Elem& e = t.set;
        s >> e.sscNumber >> e.epoch >> e.meanMotionDot >> e.meanMotionDotDot >> e.iexp >> e.bstar >>
            e.ibexp >> e.inclination >> e.raan >> e.eccentricity >> e.argOfPerigee >>
            e.meanAnomaly >> e.meanMotion;
        e.line1 = parts[1] + "\r\n";  // stored lines may keep their line ends
        e.line2 = parts[2];
        t.want1 = parts[3];
        t.want2 = parts[4];
        out.tles.push_back(t);
      }
    }
    return out;
  }();
  return r;
}

std::vector<const OrbitRow*> Orbit(const std::string& name) {
  std::vector<const OrbitRow*> out;
  for (const OrbitRow& o : Ref().orbits)
    if (o.name == name) out.push_back(&o);
  return out;
}

// ---- the provider fixture
class VeRptTest : public VehicleTree {
 protected:
  void SetUp() override {
    VehicleTree::SetUp();
    QoAsEclipseForgetSun();  // the body registry is new
    // the tables go in before any message is sent, as at start-up
    QoErr err = 0;
    pyxtest::AddClassTables("Satellite", {QoVeRptSatelliteMethods}, err);
    ASSERT_EQ(err, 0u);
    pyxtest::AddClassTables("Missile", {QoVeRptLaunchMethods}, err);
    ASSERT_EQ(err, 0u);
    pyxtest::AddClassTables("Ship", {QoVeRptGroundMethods}, err);
    ASSERT_EQ(err, 0u);
    sat = Make("Satellite", "sat");
    ASSERT_NE(sat, nullptr);
  }
  void TearDown() override {
    QoErr e;
    QoUtListDelete(names_, e);
    QoUtListDelete(intervals_, e);
    VehicleTree::TearDown();
    QoAsEclipseForgetSun();
  }
  // An ephemeris from inertial (J2000) states, stored in the Fixed system as paths keep it.
  static void InstallInertial(QoTVehicle* v, const std::vector<double>& t,
                              const std::vector<std::array<double, 6>>& s) {
    std::vector<std::array<double, 6>> fixed(s.size());
    QoErr err = 0;
    for (size_t i = 0; i < s.size(); ++i)
      QoAsCbInertialToFixed1Pt(v->path.ephem.cb, s[i].data(), s[i].data() + 3, t[i],
                               fixed[i].data(), fixed[i].data() + 3, err);
    v->path.kind = QO_VE_PATH_ORBIT;
    InstallFixed(v, t, fixed);
  }
  static void InstallFixed(QoTVehicle* v, const std::vector<double>& t,
                           const std::vector<std::array<double, 6>>& s) {
    const int32_t n = static_cast<int32_t>(t.size());
    QoErr err = 0;
    auto* tt = static_cast<double*>(QoMMemAlloc(n, sizeof(double), err));
    auto* fp = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
    auto* fv = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
    for (int32_t i = 0; i < n; ++i) {
      tt[i] = t[i];
      std::memcpy(fp + 3 * i, s[i].data(), 3 * sizeof(double));
      std::memcpy(fv + 3 * i, s[i].data() + 3, 3 * sizeof(double));
    }
    QoVePathInstallEphem(&v->path, n, tt, fp, fv, err);
    ASSERT_EQ(err, 0u);
  }
  // A two-body orbit sampled every `step` seconds over `span`, from classical elements.
  static void InstallKepler(QoTVehicle* v, double a, double e, double i, double raan, double w,
                            double nu0, double span, double step, double t0 = 0) {
    std::vector<double> t;
    std::vector<std::array<double, 6>> s;
    for (double x = 0; x <= span + 1e-9; x += step) {
      t.push_back(t0 + x);
      s.push_back(Kepler(a, e, i, raan, w, nu0, x));
    }
    InstallInertial(v, t, s);
  }
  static std::array<double, 6> Kepler(double a, double e, double i, double raan, double w,
                                      double nu0, double dt) {
    QoErr err = 0;
    const double M0 = QoAsTrueToMeanAnom(nu0, e, err);
    const double M = M0 + std::sqrt(kMuVeRpt / (a * a * a)) * dt;
    const double nu = QoAsMeanToTrueAnom(M, e, err);
    QoTAsClassical c{a * (1 - e), e, i, raan, w, nu};
    std::array<double, 6> out{};
    QoAsClassicalToCart(&c, kMuVeRpt, out.data(), out.data() + 3, nullptr, err);
    return out;
  }
  // The reference orbit's GCRS states as the vehicle's J2000 ephemeris, asked for over its span.
  void InstallReference(QoTVehicle* v, const std::vector<const OrbitRow*>& rows) {
    std::vector<double> t;
    std::vector<std::array<double, 6>> s;
    for (const OrbitRow* o : rows) {
      t.push_back(o->t);
      std::array<double, 6> x;
      std::copy(o->gcrs, o->gcrs + 6, x.begin());
      s.push_back(x);
    }
    InstallInertial(v, t, s);
    QoErr e;
    QoUtListDelete(intervals_, e);
    intervals_ = nullptr;
    Span(t.front(), t.back());
  }
  void Span(double start, double stop) {
    QoErr err;
    if (!intervals_) intervals_ = QoUtListCreate(QoUtIntervalFree, nullptr, QO_LIST_APPEND, err);
    auto* iv = QoMMemNew<QoTUtInterval>(err);
    iv->start = start, iv->stop = stop;
    QoUtListAddEntry(iv, intervals_, err);
  }
  QoTRpDataResult* Ask(const std::string& path, const char* service,
                       std::initializer_list<const char*> elements, const char* group,
                       double* step = nullptr, bool describe = false,
                       QoTRpSecondObject second = {}) {
    QoErr err;
    QoUtListDelete(names_, err);
    names_ = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
    for (const char* n : elements) QoUtListAddEntry(const_cast<char*>(n), names_, err);
    QoTRpDataRequest req{describe ? 0 : 1, intervals_, step, group, names_, second};
    err = 0;
    auto* a = reinterpret_cast<QoTRpDataResult*>(
        ExecFirst(path.c_str(), QO_LOCAL, service, reinterpret_cast<QoWord>(&req), err));
    EXPECT_EQ(err, 0u) << service;
    return a;
  }
  QoTRpDataResult* AskSat(const char* service, std::initializer_list<const char*> elements,
                          const char* group, double* step = nullptr) {
    return Ask(PathOf("Satellite", "sat"), service, elements, group, step);
  }
  static int32_t Pieces(QoTRpDataResult* a) {
    QoErr e;
    return a ? QoUtListNumEntries(a->list, e) : 0;
  }
  static QoTUtInterval* PieceOf(QoTRpDataResult* a, int n) {
    QoErr e;
    return static_cast<QoTUtInterval*>(QoUtListGetNthEntry(n, a->list, e));
  }
  static QoTRpDataRow* Row(QoTRpDataResult* a, int n, int piece = 1) {
    QoErr e;
    return static_cast<QoTRpDataRow*>(
        QoUtListGetNthEntry(n, static_cast<QoTList*>(PieceOf(a, piece)->extra), e));
  }
  static double V(QoTRpDataRow* r, int i) { return static_cast<double*>(r->values)[i]; }
  static void Free(QoTRpDataResult* a, bool describe = false) {
    QoErr err;
    if (a) QoRpDataAnswerFree(a, describe, err);
  }
  static std::vector<std::string> GroupNames(QoTRpDataResult* a) {
    std::vector<std::string> out;
    QoErr e;
    auto* l = reinterpret_cast<QoTList*>(a->head);
    for (int32_t i = 1; l && i <= QoUtListNumEntries(l, e); ++i)
      out.push_back(static_cast<QoTRpDataGroup*>(QoUtListGetNthEntry(i, l, e))->name);
    return out;
  }
  static std::vector<std::string> SystemNames(int32_t type, int inertial /* -1 any */) {
    std::vector<std::string> out;
    QoErr e = 0;
    QoTAsCentBody* cb = QoAsCbGetDefault(e);
    for (int32_t i = 1; i <= QoUtListNumEntries(cb->CoordSystems, e); ++i) {
      auto* s = static_cast<QoTAsCoordSys*>(QoUtListGetNthEntry(i, cb->CoordSystems, e));
      (void)type;
      if (inertial < 0 || s->inertial == inertial) out.push_back(s->name);
    }
    return out;
  }

  QoTVehicle* sat = nullptr;
  QoTList* names_ = nullptr;
  QoTList* intervals_ = nullptr;
};

// ---- describe
TEST_F(VeRptTest, DescribeWithoutEphemerisListsGroupsAndElements) {
  ASSERT_EQ(sat->path.ephem.count, 0);
  struct Case {
    const char* service;
    int inertial;  // which systems are groups: -1 all, 0 not inertial, 1 inertial
    std::vector<std::string> names, titles;
    std::vector<int32_t> units;
  };
  const Case cases[] = {
      {"CartPos", -1, {"Time", "x", "y", "z"}, {"Time", "x", "y", "z"}, {2, 0, 0, 0}},
      {"CartVel",
       -1,
       {"Time", "x", "y", "z", "speed"},
       {"Time", "vx", "vy", "vz", "speed"},
       {2, 4, 4, 4, 4}},
      {"CartAcc", -1, {"Time", "x", "y", "z"}, {"Time", "ax", "ay", "az"}, {2, 11, 11, 11}},
      {"LLRState",
       -1,
       {"Time", "Lat", "Lon", "Rad", "Lat Rate", "Lon Rate", "Rad Rate"},
       {},
       {2, 19, 20, 0, 7, 7, 4}},
      {"LLAState",
       0,
       {"Time", "Lat", "Lon", "Alt", "Lat Rate", "Lon Rate", "Alt Rate"},
       {},
       {2, 19, 20, 0, 7, 7, 4}},
      {"Heading",
       0,
       {"Time", "Azimuth", "Elevation", "Horiz Rate", "Velocity"},
       {},
       {2, 3, 3, 4, 4}},
      {"Ric",
       0,
       {"Time", "Radial", "In-Track", "Cross-Track", "Range", "Radial Rate", "In-Track Rate",
        "Cross-Track Rate", "Range Rate"},
       {},
       {2, 0, 0, 0, 0, 4, 4, 4, 4}},
      {"ModOrbElem", 1, {}, {}, {}},
      {"EqctlElem", 1, {}, {}, {}},
  };
  for (const Case& c : cases) {
    QoTRpDataResult* a = Ask(PathOf("Satellite", "sat"), c.service, {}, nullptr, nullptr, true);
    ASSERT_NE(a, nullptr) << c.service;
    EXPECT_EQ(GroupNames(a), SystemNames(0, c.inertial)) << c.service;
    QoErr e;
    for (size_t i = 0; i < c.names.size(); ++i) {
      auto* el =
          static_cast<QoTRpDataElem*>(QoUtListGetNthEntry(static_cast<int32_t>(i + 1), a->list, e));
      ASSERT_NE(el, nullptr) << c.service;
      EXPECT_STREQ(el->name, c.names[i].c_str()) << c.service;
      EXPECT_STREQ(el->title, (c.titles.empty() ? c.names[i] : c.titles[i]).c_str()) << c.service;
      EXPECT_EQ(el->unitType, c.units[i]) << c.service << " " << c.names[i];
      EXPECT_EQ(el->independent, i == 0 ? 1 : 0);
      EXPECT_EQ(el->statistics, std::string(c.service) == "Ric" ? 23u : 0u);
    }
    Free(a, true);
  }
  // the equinoctial direction is text
  QoTRpDataResult* a = Ask(PathOf("Satellite", "sat"), "EqctlElem", {}, nullptr, nullptr, true);
  QoErr e;
  auto* dir = static_cast<QoTRpDataElem*>(QoUtListGetNthEntry(8, a->list, e));
  EXPECT_STREQ(dir->name, "Direction");
  EXPECT_EQ(dir->dataType, QO_RP_TEXT);
  Free(a, true);
}

TEST_F(VeRptTest, TablesOfTheThreeClassKinds) {
  const auto has = [](const QoTMethod* (*table)(int32_t*), const char* name) {
    int32_t n = 0;
    const QoTMethod* m = table(&n);
    for (int32_t i = 0; i < n; ++i)
      if (std::strcmp(m[i].name, name) == 0) return true;
    return false;
  };
  struct Case {
    const char* name;
    bool satellite, launch, ground;
  };
  const Case cases[] = {{"CartPos", 1, 1, 1},           {"Heading", 1, 1, 1},
                        {"BetaAngle", 1, 1, 0},         {"ModOrbElem", 1, 1, 0},
                        {"DelnyElem", 1, 1, 0},         {"SolarAER", 1, 1, 1},
                        {"ApparentSolar", 1, 0, 0},     {"Ric", 1, 0, 0},
                        {"SwathPoints", 1, 1, 1},       {"CloseApproachRpt", 1, 1, 0},
                        {"CloseApproachDefn", 1, 1, 0}, {"LaunchBlackout", 0, 1, 0},
                        {"LifetimeData", 0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(has(QoVeRptSatelliteMethods, c.name), c.satellite) << c.name;
    EXPECT_EQ(has(QoVeRptLaunchMethods, c.name), c.launch) << c.name;
    EXPECT_EQ(has(QoVeRptGroundMethods, c.name), c.ground) << c.name;
  }
  int32_t n = 0;
  EXPECT_STREQ(QoVeRptSatelliteMethods(&n)[0].name, "CartPos");
}

// ---- the frame's data answers
TEST_F(VeRptTest, NoDataCases) {
  Span(0, 600);
  // no ephemeris
  EXPECT_EQ(AskSat("CartPos", {"Time", "x"}, "Fixed"), nullptr);
  InstallKepler(sat, 7000e3, 0.001, 50 * kDegVeRpt, 0.3, 0.2, 0.1, 600, 60);
  // a group of another body
  EXPECT_EQ(AskSat("CartPos", {"Time", "x"}, "fixed"), nullptr);
  EXPECT_EQ(AskSat("CartPos", {"Time", "x"}, "ICRF"), nullptr);
  // an element group of a system that does not take the type
  EXPECT_EQ(AskSat("ModOrbElem", {"Time"}, "Fixed"), nullptr);
  // a Lighting AER group it does not know
  EXPECT_EQ(AskSat("SolarAER", {"Time", "Azimuth"}, "J2000"), nullptr);
  // intervals that miss the span
  QoErr e;
  QoUtListDelete(intervals_, e);
  intervals_ = nullptr;
  Span(700, 900);
  EXPECT_EQ(AskSat("CartPos", {"Time", "x"}, "Fixed"), nullptr);
}

TEST_F(VeRptTest, PiecesRowsAndNamesInRequestOrder) {
  InstallKepler(sat, 7000e3, 0.001, 50 * kDegVeRpt, 0.3, 0.2, 0.1, 600, 60);
  Span(-100, 130);  // cut to start at the first time
  Span(300, 300);   // [a, a]
  QoTRpDataResult* a = AskSat("CartPos", {"z", "Time", "bogus", "Time", "x"}, "Fixed");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->head, 0);
  ASSERT_EQ(Pieces(a), 2);
  EXPECT_EQ(PieceOf(a, 1)->start, 0.0);
  EXPECT_EQ(PieceOf(a, 1)->stop, 130.0);
  const char* order[] = {"z", "Time", "bogus", "Time", "x"};
  for (int r = 1; r <= 5; ++r) EXPECT_STREQ(Row(a, r)->name, order[r - 1]);
  // times: the ephemeris times of the piece, with the stop not added
  ASSERT_EQ(Row(a, 2)->count, 3);
  EXPECT_EQ(V(Row(a, 2), 2), 120.0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(V(Row(a, 4), i), V(Row(a, 2), i));  // a second Time row, equal
    EXPECT_EQ(V(Row(a, 3), i), 0.0);              // an unknown name gives zeros
    EXPECT_EQ(V(Row(a, 5), i), sat->path.ephem.positions[3 * i]);
    EXPECT_EQ(V(Row(a, 1), i), sat->path.ephem.positions[3 * i + 2]);
  }
  ASSERT_EQ(Row(a, 1, 2)->count, 1);
  EXPECT_EQ(V(Row(a, 2, 2), 0), 300.0);
  EXPECT_EQ(V(Row(a, 5, 2), 0), sat->path.ephem.positions[3 * 5]);
  Free(a);
  // with a step the times are the step's
  double step = 25;
  a = AskSat("CartPos", {"Time"}, "J2000", &step);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(Row(a, 1)->count, 7);  // 0, 25, ... 125, 130
  EXPECT_EQ(V(Row(a, 1), 6), 130.0);
  Free(a);
}

// ---- against the independent reference
TEST_F(VeRptTest, CartesianAndGeodeticStatesAgainstTheReference) {
  ASSERT_FALSE(Ref().orbits.empty());
  for (const char* name : {"LEO", "MOLNIYA", "EQUATORIAL"}) {
    const std::vector<const OrbitRow*> rows = Orbit(name);
    ASSERT_EQ(rows.size(), 5u) << name;
    InstallReference(Make("Satellite", name), rows);
    const std::string p = PathOf("Satellite", name);
    QoTRpDataResult* j2000 = Ask(p, "CartPos", {"x", "y", "z"}, "J2000");
    QoTRpDataResult* fixed = Ask(p, "CartPos", {"x", "y", "z"}, "Fixed");
    QoTRpDataResult* fvel = Ask(p, "CartVel", {"x", "y", "z", "speed"}, "Fixed");
    QoTRpDataResult* lla = Ask(p, "LLAState", {"Lat", "Lon", "Alt"}, "Fixed");
    QoTRpDataResult* el = Ask(p, "ModOrbElem",
                              {"Semi-major Axis", "Eccentricity", "Inclination", "RAAN",
                               "Arg of Perigee", "True Anomaly"},
                              "J2000");
    ASSERT_TRUE(j2000 && fixed && fvel && lla && el) << name;
    for (size_t i = 0; i < rows.size(); ++i) {
      const OrbitRow& o = *rows[i];
      const double r =
          std::sqrt(o.gcrs[0] * o.gcrs[0] + o.gcrs[1] * o.gcrs[1] + o.gcrs[2] * o.gcrs[2]);
      // J2000 back from the stored Fixed states: the same rotation both ways, so only
      // rounding separates them.
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(V(Row(j2000, k + 1), i), o.gcrs[k], 1e-6 * r / 1e6) << name;
      // Fixed against the reference's ITRS: the reference rotates the Earth with UT1 and
      // starts from GCRS axes, this Earth with UTC from J2000 axes. The frame bias (23 mas)
      // and the model differences of precession and nutation stay below 3e-7 rad; the
      // 2007 UT1 - UTC (about -0.14 s) turns the Earth by 1e-5 rad, so the tolerance is
      // 1.2e-5 rad of the radius (85 m in low orbit, 0.5 km at the geostationary radius).
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(V(Row(fixed, k + 1), i), o.itrs[k], 1.2e-5 * r) << name << " t=" << o.t;
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(V(Row(fvel, k + 1), i), o.itrs[3 + k], 1.2e-5 * r * kOmega + 1.2e-5 * 8e3)
            << name;
      const double speed =
          std::sqrt(o.itrs[3] * o.itrs[3] + o.itrs[4] * o.itrs[4] + o.itrs[5] * o.itrs[5]);
      EXPECT_NEAR(V(Row(fvel, 4), i), speed, 1e-2) << name;
      // geodetic latitude and height on the same ellipsoid: the rotation does not enter
      // them, only the model differences (3e-7 rad); longitude takes the UT1 rotation.
      EXPECT_NEAR(V(Row(lla, 1), i), o.lla[0], 3e-7) << name;
      EXPECT_NEAR(std::remainder(V(Row(lla, 2), i) - o.lla[1], 2 * kPiVeRpt), 0.0, 1.2e-5) << name;
      EXPECT_NEAR(V(Row(lla, 3), i), o.lla[2], 3e-7 * r) << name;
      // osculating elements of the same inertial state; skyfield's Earth GM differs by
      // 1.6e-8 relative, and the J2000 and GCRS axes by the frame bias.
      EXPECT_NEAR(V(Row(el, 1), i), o.elem[0], 1e-7 * o.elem[0]) << name;
      EXPECT_NEAR(V(Row(el, 2), i), o.elem[1], 1e-7) << name;
      EXPECT_NEAR(V(Row(el, 3), i), o.elem[2], 3e-7) << name;
      if (std::string(name) != "EQUATORIAL") {  // node and periapsis undefined there
        EXPECT_NEAR(std::remainder(V(Row(el, 4), i) - o.elem[3], 2 * kPiVeRpt), 0.0, 3e-7) << name;
        // periapsis and true anomaly each lose conditioning as e goes to 0 (error ~ 3e-8 / e);
        // their sum does not
        const double tol = 3e-8 / o.elem[1] + 1e-7;
        EXPECT_NEAR(std::remainder(V(Row(el, 5), i) - o.elem[4], 2 * kPiVeRpt), 0.0, tol) << name;
        EXPECT_NEAR(std::remainder(V(Row(el, 6), i) - o.elem[5], 2 * kPiVeRpt), 0.0, tol) << name;
        EXPECT_NEAR(std::remainder(V(Row(el, 5), i) + V(Row(el, 6), i) - o.elem[4] - o.elem[5],
                                   2 * kPiVeRpt),
                    0.0, 3e-7)
            << name;
      }
    }
    for (auto* a : {j2000, fixed, fvel, lla, el}) Free(a);
  }
}

TEST_F(VeRptTest, CartesianAccelerationIsTheTwoBodyPullInJ2000) {
  // Dense samples of a two-body orbit: the interpolated derivative of the velocity is the
  // gravity of a point mass, -mu r / r^3, to the order-4 interpolation error at 30 s steps
  // (about 1e-5 of the 8 m/s^2).
  InstallKepler(sat, 7000e3, 0.01, 40 * kDegVeRpt, 0.3, 0.2, 0.1, 1800, 30);
  Span(100, 1700);
  double step = 37;
  QoTRpDataResult* a = AskSat("CartAcc", {"Time", "x", "y", "z"}, "J2000", &step);
  QoTRpDataResult* p = AskSat("CartPos", {"x", "y", "z"}, "J2000", &step);
  ASSERT_TRUE(a && p);
  const int32_t n = Row(a, 1)->count;
  ASSERT_GT(n, 40);
  for (int32_t i = 0; i < n; ++i) {
    const double r[3] = {V(Row(p, 1), i), V(Row(p, 2), i), V(Row(p, 3), i)};
    const double rr = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(V(Row(a, k + 2), i), -kMuVeRpt * r[k] / (rr * rr * rr), 1e-4);
  }
  Free(a);
  Free(p);
  // In Fixed the acceleration is the rotating frame's: its size differs from the inertial
  // pull by the centrifugal and Coriolis terms (tens of mm/s^2 in low orbit).
  a = AskSat("CartAcc", {"x", "y", "z"}, "Fixed", &step);
  ASSERT_NE(a, nullptr);
  const double ax = V(Row(a, 1), 0), ay = V(Row(a, 2), 0), az = V(Row(a, 3), 0);
  const double g = kMuVeRpt / (7000e3 * 7000e3);
  EXPECT_GT(std::fabs(std::sqrt(ax * ax + ay * ay + az * az) - g), 1e-2);
  Free(a);
}

// ---- heading
TEST_F(VeRptTest, HeadingDueWestAtRestAndVelocityAlone) {
  QoTVehicle* ship = Make("Ship", "boat");
  const double R = 6378137.0;
  // on the equator at longitude 0 east is +y: moving along -y is due west
  InstallFixed(ship, {0, 60, 120},
               {{R, 0, 0, 0, -10, 0}, {R, -600, 0, 0, -10, 0}, {R, -1200, 0, 0, 0, 0}});
  Span(0, 120);
  QoTRpDataResult* a = Ask(PathOf("Ship", "boat"), "Heading",
                           {"Azimuth", "Elevation", "Horiz Rate", "Velocity"}, "Fixed");
  ASSERT_NE(a, nullptr);
  EXPECT_NEAR(V(Row(a, 1), 0), 3 * kPiVeRpt / 2, 1e-6);
  EXPECT_NEAR(V(Row(a, 2), 0), 0.0, 1e-6);
  EXPECT_NEAR(V(Row(a, 3), 0), 10.0, 1e-6);
  EXPECT_NEAR(V(Row(a, 4), 0), 10.0, 1e-9);
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(V(Row(a, r), 2), 0.0) << r;  // at rest
  Free(a);
  a = Ask(PathOf("Ship", "boat"), "Heading", {"Velocity"}, "Fixed");
  ASSERT_NE(a, nullptr);
  EXPECT_NEAR(V(Row(a, 1), 1), 10.0, 1e-9);
  Free(a);
}

// ---- RIC
QoTRpSecondObject RecordOf(QoTVehicle* v) {
  return QoTRpSecondObject{QO_RP_SECOND_RECORD, nullptr, reinterpret_cast<QoWord>(v)};
}

TEST_F(VeRptTest, RicClosedForms) {
  const double a0 = 7000e3;
  const double n0 = std::sqrt(kMuVeRpt / (a0 * a0 * a0));
  InstallKepler(sat, a0, 0.0, 50 * kDegVeRpt, 0.3, 0.0, 0.0, 1200, 60);
  QoTVehicle* lead = Make("Satellite", "lead");
  const double dTheta = 5000.0 / a0;  // 5 km ahead in the same circular orbit
  InstallKepler(lead, a0, 0.0, 50 * kDegVeRpt, 0.3, 0.0, dTheta, 1200, 60);
  QoTVehicle* high = Make("Satellite", "high");
  InstallKepler(high, a0 + 1000.0, 0.0, 50 * kDegVeRpt, 0.3, 0.0, 0.0, 600, 60);  // half the span
  Span(0, 1200);
  const char* all[] = {"Radial",      "In-Track",      "Cross-Track",      "Range",
                       "Radial Rate", "In-Track Rate", "Cross-Track Rate", "Range Rate"};
  const std::string p = PathOf("Satellite", "sat");
  // itself: zeros everywhere
  QoTRpDataResult* a =
      Ask(p, "Ric", {all[0], all[1], all[2], all[3], all[4], all[5], all[6], all[7]}, "Fixed",
          nullptr, false, RecordOf(sat));
  ASSERT_NE(a, nullptr);
  for (int r = 1; r <= 8; ++r)
    for (int i = 0; i < Row(a, r)->count; ++i)
      EXPECT_NEAR(V(Row(a, r), i), 0.0, 1e-6) << all[r - 1];
  Free(a);
  // co-orbital, 5 km ahead: in-track about the chord, radial the sagitta below, and a
  // range rate near zero though the inertial velocities differ by v * dTheta (5.4 m/s)
  a = Ask(p, "Ric", {"Radial", "In-Track", "Cross-Track", "Range", "Range Rate"}, "Fixed", nullptr,
          false, RecordOf(lead));
  ASSERT_NE(a, nullptr);
  for (int i = 0; i < Row(a, 1)->count; ++i) {
    EXPECT_NEAR(V(Row(a, 1), i), -a0 * (1 - std::cos(dTheta)), 1e-3);
    EXPECT_NEAR(V(Row(a, 2), i), a0 * std::sin(dTheta), 1e-3);
    EXPECT_NEAR(V(Row(a, 3), i), 0.0, 1e-3);
    EXPECT_NEAR(V(Row(a, 5), i), 0.0, 1e-6);
  }
  Free(a);
  // 1 km higher, starting above: radial 1 km at the start, then the drift of Hill's
  // equations: in-track -3/2 n dr t, radial rate 0 to first order
  a = Ask(p, "Ric", {"Time", "Radial", "In-Track", "In-Track Rate"}, "Fixed", nullptr, false,
          RecordOf(high));
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(Pieces(a), 1);
  EXPECT_EQ(PieceOf(a, 1)->stop, 600.0);  // only the common span
  ASSERT_EQ(Row(a, 1)->count, 11);
  EXPECT_NEAR(V(Row(a, 2), 0), 1000.0, 1e-6);
  EXPECT_NEAR(V(Row(a, 4), 0), -1.5 * n0 * 1000.0, 2e-3);
  const double t = V(Row(a, 1), 10);
  EXPECT_NEAR(V(Row(a, 3), 10), -1.5 * n0 * 1000.0 * t, 5.0);
  Free(a);
  // no reference, a path (as access reports set), a record that is not a vehicle's
  EXPECT_EQ(Ask(p, "Ric", {"Range"}, "Fixed"), nullptr);
  const std::string leadPath = PathOf("Satellite", "lead");
  EXPECT_EQ(Ask(p, "Ric", {"Range"}, "Fixed", nullptr, false,
                QoTRpSecondObject{QO_RP_SECOND_PATH, leadPath.c_str(), 0}),
            nullptr);
  QoErr e = 0;
  QoWord scen = QoUtGetInstData(kScen, e);
  EXPECT_EQ(Ask(p, "Ric", {"Range"}, "Fixed", nullptr, false,
                QoTRpSecondObject{QO_RP_SECOND_RECORD, nullptr, scen}),
            nullptr);
}

std::vector<std::string>& RicOffered() {
  static std::vector<std::string> v;
  return v;
}
std::string& RicChoice() {
  static std::string c;
  return c;
}

TEST_F(VeRptTest, PreGetSvcRicPutsTheChosenReferenceInTheRequest) {
  const double a0 = 7000e3;
  InstallKepler(sat, a0, 0.0, 50 * kDegVeRpt, 0.3, 0.0, 0.0, 1200, 60);
  QoTVehicle* lead = Make("Satellite", "lead");
  InstallKepler(lead, a0, 0.0, 50 * kDegVeRpt, 0.3, 0.0, 5000.0 / a0, 1200, 60);
  Make("Ship", "boat");
  Span(0, 1200);
  const std::string p = PathOf("Satellite", "sat");
  char service[] = "Ric";
  QoErr e = 0;
  // nobody to ask: nothing offered, nothing chosen, and the provider finds no reference
  QoVeSetRicAsk(nullptr);
  QoTRpSvcRequest svc{service, nullptr, nullptr, 0, nullptr};
  ExecFirst(p.c_str(), QO_UPLOCAL, "PreGetSvcRic", reinterpret_cast<QoWord>(&svc), e);
  EXPECT_EQ(svc.data, nullptr);
  // a scripted choice: the other vehicles offered, the chosen one's record in the request
  QoVeSetRicAsk([](const char*, const std::vector<std::string>& v) {
    RicOffered() = v;
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i] == RicChoice()) return static_cast<int32_t>(i);
    return -1;
  });
  RicChoice() = PathOf("Satellite", "lead");
  e = 0;
  ExecFirst(p.c_str(), QO_UPLOCAL, "PreGetSvcRic", reinterpret_cast<QoWord>(&svc), e);
  EXPECT_EQ(RicOffered(),
            (std::vector<std::string>{PathOf("Satellite", "lead"), PathOf("Ship", "boat")}));
  ASSERT_EQ(svc.data, static_cast<void*>(lead));
  // the provider's rows for the chosen reference are those for that vehicle
  QoTRpDataResult* chosen =
      Ask(p, "Ric", {"Radial", "In-Track", "Range"}, "Fixed", nullptr, false,
          QoTRpSecondObject{QO_RP_SECOND_RECORD, nullptr, reinterpret_cast<QoWord>(svc.data)});
  QoTRpDataResult* direct =
      Ask(p, "Ric", {"Radial", "In-Track", "Range"}, "Fixed", nullptr, false, RecordOf(lead));
  ASSERT_NE(chosen, nullptr);
  ASSERT_NE(direct, nullptr);
  for (int r = 1; r <= 3; ++r) {
    ASSERT_EQ(Row(chosen, r)->count, Row(direct, r)->count);
    for (int i = 0; i < Row(chosen, r)->count; ++i)
      EXPECT_EQ(V(Row(chosen, r), i), V(Row(direct, r), i));
  }
  EXPECT_NEAR(V(Row(chosen, 2), 0), a0 * std::sin(5000.0 / a0), 1e-3);
  Free(chosen);
  Free(direct);
  // a cancelled choice keeps what the request had
  RicChoice().clear();
  e = 0;
  ExecFirst(p.c_str(), QO_UPLOCAL, "PreGetSvcRic", reinterpret_cast<QoWord>(&svc), e);
  EXPECT_EQ(svc.data, static_cast<void*>(lead));
  QoVeSetRicAsk(nullptr);
}

// ---- elements
TEST_F(VeRptTest, ClassicalAndEquinoctialRows) {
  // retrograde, so the direction reads "Retrograde"; a Molniya-type ellipse
  const double a0 = 26554e3, e0 = 0.72, i0 = 116.6 * kDegVeRpt;
  InstallKepler(sat, a0, e0, i0, 1.0, 4.7, 0.5, 600, 300);
  Span(0, 600);
  QoTRpDataResult* a =
      AskSat("ModOrbElem",
             {"Semi-major Axis", "Apogee Radius", "Perigee Altitude", "Mean Motion (Revs/Day)",
              "Period", "Arg of Latitude", "Time Past Perigee", "Mean Anomaly"},
             "J2000");
  ASSERT_NE(a, nullptr);
  const double n0 = std::sqrt(kMuVeRpt / (a0 * a0 * a0));
  EXPECT_NEAR(V(Row(a, 1), 0), a0, 1e-3);
  EXPECT_NEAR(V(Row(a, 2), 0), a0 * (1 + e0), 1e-3);
  EXPECT_NEAR(V(Row(a, 3), 0), a0 * (1 - e0) - 6378137.0, 1e-3);
  EXPECT_NEAR(V(Row(a, 4), 0), n0 * 86400 / (2 * kPiVeRpt), 1e-9);
  EXPECT_NEAR(V(Row(a, 5), 0), 2 * kPiVeRpt / n0, 1e-6);
  EXPECT_NEAR(V(Row(a, 6), 0), std::fmod(4.7 + 0.5, 2 * kPiVeRpt), 1e-9);
  // Kepler's time: mean anomaly advances with n, the time past perigee with it
  EXPECT_NEAR(V(Row(a, 8), 1) - V(Row(a, 8), 0), n0 * 300, 1e-9);
  EXPECT_NEAR(V(Row(a, 7), 1) - V(Row(a, 7), 0), 300, 1e-6);
  Free(a);
  a = AskSat("EqctlElem", {"Semi-Major Axis", "Direction"}, "J2000");
  ASSERT_NE(a, nullptr);
  EXPECT_NEAR(V(Row(a, 1), 0), a0, 1e-3);
  ASSERT_EQ(Row(a, 2)->count, 3);
  // the direction follows the equinoctial setting: retrograde sets only when it allows them
  const char* dir = QoAsGetEquinoctialPrograde() ? "Posigrade" : "Retrograde";
  for (int i = 0; i < 3; ++i) EXPECT_STREQ(static_cast<char**>(Row(a, 2)->values)[i], dir);
  Free(a);
}

TEST_F(VeRptTest, AFailingSampleIsNaNWithOneWarning) {
  // a sample at the body's centre has no orbit: its elements cannot be formed
  InstallFixed(
      sat, {0, 60, 120, 180},
      {{7e6, 0, 0, 0, 7.5e3, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {7e6, 0, 0, 0, 7.5e3, 0}});
  Span(0, 180);
  Messages().clear();
  QoTRpDataResult* a = AskSat("ModOrbElem", {"Time", "Eccentricity"}, "J2000");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(V(Row(a, 1), 1), 60.0);  // the time stays
  EXPECT_FALSE(std::isnan(V(Row(a, 2), 0)));
  EXPECT_TRUE(std::isnan(V(Row(a, 2), 1)));
  EXPECT_TRUE(std::isnan(V(Row(a, 2), 2)));
  int warnings = 0;
  for (const std::string& m : Messages())
    if (m[0] == 'W' && m.find("2 of 4") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 1);
  Free(a);
}

// ---- two-line element text
QoTMsgp4Elem Set(const char* ssc, double epoch, double ndot, double nddm, int nde, double bm,
                 int be, double ecc) {
  QoTMsgp4Elem e;
  e.sscNumber = ssc;
  e.epoch = epoch;
  e.meanMotionDot = ndot;
  e.meanMotionDotDot = nddm;
  e.iexp = nde;
  e.bstar = bm;
  e.ibexp = be;
  e.inclination = 98.7;
  e.raan = 10.5;
  e.eccentricity = ecc;
  e.argOfPerigee = 270.25;
  e.meanAnomaly = 5.125;
  e.meanMotion = 14.5;
  return e;
}

TEST(QoVeFormatTle, FieldsOfTheLines) {
  struct Case {
    QoTMsgp4Elem set;
    const char* ndotField;   // columns 34-43
    const char* nddField;    // 45-52
    const char* dragField;   // 54-61
    const char* eccField;    // line 2, 27-33
    const char* sscField;    // 3-7
    const char* epochField;  // 19-32
  };
  const Case cases[] = {
      {Set("12345", 7123.5, 0.00001234, 0.12345, -4, 0.0, 0, 0.0001234567), "+.00001234",
       "+12345-4", "+00000+0", "0001234", "12345", "07123.50000000"},
      {Set("42", 99001.25, -0.00001234, -0.35, -1, 0.1, 0, 0.5), "-.00001234", "-35000-1",
       "+10000-0", "5000000", "   42", "99001.25000000"},
      {Set("7", 12.0, 0.0, 0.25, 1, 0.0, 0, 0.1859667), "+.00000000", "+25000+1", "+00000+0",
       "1859667", "    7", "00012.00000000"},
      {Set("7", 12.0, 0.0, 0.0, 0, 0.0, 0, 0.7069051), "+.00000000", "+00000+0", "+00000+0",
       "7069051", "    7", "00012.00000000"},
  };
  for (const Case& c : cases) {
    char l1[96], l2[96];
    QoErr err = 1;
    QoVeFormatTle(l1, l2, &c.set, err);
    EXPECT_EQ(err, 0u);
    const std::string a = l1, b = l2;
    ASSERT_EQ(a.size(), 69u) << a;
    ASSERT_EQ(b.size(), 69u) << b;
    EXPECT_EQ(a.substr(33, 10), c.ndotField) << a;
    EXPECT_EQ(a.substr(44, 8), c.nddField) << a;
    EXPECT_EQ(a.substr(53, 8), c.dragField) << a;
    EXPECT_EQ(b.substr(26, 7), c.eccField) << b;
    EXPECT_EQ(a.substr(2, 5), c.sscField) << a;
    EXPECT_EQ(b.substr(2, 5), c.sscField) << b;
    EXPECT_EQ(a.substr(18, 14), c.epochField) << a;
    EXPECT_EQ(a[7], 'U');
    // without stored lines: blank designator, element number 0, revolution number 0
    EXPECT_EQ(a.substr(9, 8), "        ");
    EXPECT_EQ(a.substr(64, 4), "   0");
    EXPECT_EQ(b.substr(63, 5), "    0");
    // the mod-10 checksum of columns 1-68 (a minus counts one)
    for (const std::string* line : {&a, &b}) {
      int sum = 0;
      for (int k = 0; k < 68; ++k)
        sum += std::isdigit(static_cast<unsigned char>((*line)[k])) ? (*line)[k] - '0'
                                                                    : (*line)[k] == '-';
      EXPECT_EQ((*line)[68] - '0', sum % 10) << *line;
    }
  }
}

TEST_F(VeRptTest, TleValuesTheFieldCannotHoldAreClampedWithAWarning) {
  struct Case {
    double mantissa;
    int power;
    const char* field;
    bool warned;
  };
  const Case cases[] = {
      {0.5, -12, "+00000+0", true},   // 5e-13 rounds to zero
      {-0.7, -10, "-10000-9", true},  // 7e-11: nearer the smallest value the field holds
      {0.3, 11, "+99999+9", true},    // 3e10: the largest
      {0.99999, 9, "+99999+9", false}, {0.1, -9, "+10000-9", false},
  };
  for (const Case& c : cases) {
    QoTMsgp4Elem e = Set("1", 7001.0, 0.0, 0.0, 0, c.mantissa, c.power, 0.1);
    Messages().clear();
    char l1[96], l2[96];
    QoErr err = 0;
    QoVeFormatTle(l1, l2, &e, err);
    EXPECT_EQ(std::string(l1).substr(53, 8), c.field) << c.mantissa << "e" << c.power;
    EXPECT_EQ(Said("does not fit"), c.warned) << c.mantissa << "e" << c.power;
  }
}

TEST(QoVeFormatTle, EveryVerificationSetMatchesTheReference) {
  ASSERT_GE(Ref().tles.size(), 30u);
  for (const TleRow& t : Ref().tles) {
    char l1[96], l2[96];
    QoErr err = 0;
    QoVeFormatTle(l1, l2, &t.set, err);
    EXPECT_EQ(std::string(l1), t.want1);
    EXPECT_EQ(std::string(l2), t.want2);
  }
}

}  // namespace
}  // namespace vetest

namespace vetest {
namespace {

// ---- Sun and shadow: closed forms around the Sun's direction
class VeRptSunTest : public VeRptTest {
 protected:
  // The unit direction to the Sun at t (inertial) and a unit vector across it.
  static void SunAxes(double t, double s[3], double across[3]) {
    QoErr e = 0;
    QoAsCbSunPos(QoAsCbGetDefault(e), t, s, nullptr, e);
    const double n = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (int k = 0; k < 3; ++k) s[k] /= n;
    const double z[3] = {0, 0, 1};
    QoUtVecCross(s, z, across, e);
    const double m =
        std::sqrt(across[0] * across[0] + across[1] * across[1] + across[2] * across[2]);
    for (int k = 0; k < 3; ++k) across[k] /= m;
  }
  // A vehicle at `r` metres along the direction `u` (inertial), moving along `w` at 7.5 km/s.
  void Place(QoTVehicle* v, const double u[3], const double w[3], double r) {
    std::array<double, 6> x{};
    for (int k = 0; k < 3; ++k) x[k] = r * u[k], x[3 + k] = 7.5e3 * w[k];
    InstallInertial(v, {0.0, 0.0 + 1e-3}, {x, x});
  }
};

TEST_F(VeRptSunTest, SunOverheadAndTheDefaultGroup) {
  double s[3], c[3];
  SunAxes(0, s, c);
  Place(sat, s, c, 7000e3);
  Span(0, 0);
  for (const char* group : {"ECIVVLH", static_cast<const char*>(nullptr)}) {
    QoTRpDataResult* a = AskSat("SolarAER", {"Azimuth", "Elevation", "Range"}, group);
    ASSERT_NE(a, nullptr);
    EXPECT_NEAR(V(Row(a, 2), 0), kPiVeRpt / 2, 1e-6);  // the azimuth is undefined overhead
    EXPECT_GT(V(Row(a, 3), 0), 1.4e11);
    Free(a);
  }
}

TEST_F(VeRptSunTest, ShadowPointOrTheMarkedSubpoint) {
  double s[3], c[3];
  SunAxes(0, s, c);
  Span(0, 0);
  // on the day side the anti-Sun ray from the satellite meets the surface below it
  Place(sat, s, c, 7000e3);
  QoTRpDataResult* a = AskSat("ShadowVec", {"Lat", "Lon", "Alt"}, "Fixed");
  ASSERT_NE(a, nullptr);
  EXPECT_NEAR(V(Row(a, 3), 0), 0.0, 1.0);
  Free(a);
  // across the Sun line, 7000 km out: the anti-Sun ray misses, so the subpoint at -100 m
  QoTVehicle* side = Make("Satellite", "side");
  Place(side, c, s, 7000e3);
  a = Ask(PathOf("Satellite", "side"), "ShadowVec", {"Lat", "Lon", "Alt"}, "Fixed");
  QoTRpDataResult* own = Ask(PathOf("Satellite", "side"), "LLAState", {"Lat", "Lon"}, "Fixed");
  ASSERT_TRUE(a && own);
  EXPECT_EQ(V(Row(a, 3), 0), -100.0);
  EXPECT_NEAR(V(Row(a, 1), 0), V(Row(own, 1), 0), 1e-12);
  EXPECT_NEAR(V(Row(a, 2), 0), V(Row(own, 2), 0), 1e-12);
  Free(a);
  Free(own);
  // a group that is not a geodetic system gives no answer
  EXPECT_EQ(AskSat("ShadowVec", {"Lat"}, "J2000"), nullptr);
}

TEST_F(VeRptSunTest, BetaAngleIsTheSunAboveTheOrbitPlane) {
  double s[3], c[3];
  SunAxes(0, s, c);
  Span(0, 0);
  struct Case {
    double tilt;  // angle of the orbit normal from the Sun direction
  };
  for (const Case k : {Case{0.0}, Case{0.4}, Case{kPiVeRpt / 2}, Case{2.0}}) {
    // r along c and v in the plane of s and s x c: h = r x v is a unit vector with h . s =
    // cos(tilt)
    double sc[3];
    QoErr e = 0;
    QoUtVecCross(s, c, sc, e);
    double v[3];
    for (int i = 0; i < 3; ++i) v[i] = -std::sin(k.tilt) * s[i] + std::cos(k.tilt) * sc[i];
    double h[3];
    QoUtVecCross(c, v, h, e);
    const double hs = h[0] * s[0] + h[1] * s[1] + h[2] * s[2];
    QoTVehicle* veh = Make("Satellite", "b" + std::to_string(static_cast<int>(k.tilt * 100)));
    Place(veh, c, v, 7000e3);
    QoTRpDataResult* a =
        Ask(PathOf("Satellite", "b" + std::to_string(static_cast<int>(k.tilt * 100))), "BetaAngle",
            {"Beta Angle"}, nullptr);
    ASSERT_NE(a, nullptr);
    // the Sun's direction from the Earth's centre: asin(h . s) with h of unit length
    EXPECT_NEAR(V(Row(a, 1), 0), std::asin(std::max(-1.0, std::min(1.0, hs))), 1e-6) << k.tilt;
    Free(a);
  }
}

TEST_F(VeRptSunTest, ApparentSolarTimeIsNoonUnderTheSun) {
  double s[3], c[3];
  SunAxes(0, s, c);
  Span(0, 0);
  struct Case {
    const char* name;
    double sign;
    const char* text;
  };
  for (const Case& k : {Case{"noon", 1.0, "12:00:00"}, Case{"midnight", -1.0, "00:00:00"}}) {
    const double u[3] = {k.sign * s[0], k.sign * s[1], k.sign * s[2]};
    QoTVehicle* v = Make("Satellite", k.name);
    Place(v, u, c, 7000e3);
    QoTRpDataResult* a =
        Ask(PathOf("Satellite", k.name), "ApparentSolar", {"Time", "Apparent Time"}, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(Row(a, 2)->count, 1);
    const std::string text = static_cast<char**>(Row(a, 2)->values)[0];
    EXPECT_NE(text.find(k.text), std::string::npos) << text;
    Free(a);
  }
}

TEST_F(VeRptSunTest, SolarIntensityStaysInsideTheEphemeris) {
  // a low orbit through the Earth's shadow, reported with a request reaching past the table
  InstallKepler(sat, 7000e3, 0.0, 0.0, 0.0, 0.0, 0.0, 6000, 60);
  Span(-600, 9000);
  QoTRpDataResult* a = AskSat("SolarIntensity", {"Time", "Intensity"}, nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(Pieces(a), 1);
  EXPECT_EQ(PieceOf(a, 1)->start, 0.0);
  EXPECT_EQ(PieceOf(a, 1)->stop, 6000.0);
  const int32_t n = Row(a, 1)->count;
  EXPECT_EQ(n, 101);
  bool full = false, dark = false;
  for (int32_t i = 0; i < n; ++i) {
    const double x = V(Row(a, 2), i);
    EXPECT_GE(x, 0.0);
    EXPECT_LE(x, 100.0);
    full = full || x == 100.0;
    dark = dark || x == 0.0;
  }
  EXPECT_TRUE(full);
  EXPECT_TRUE(dark);
  Free(a);
  // a long-term prediction path gives none
  sat->path.kind = QO_VE_PATH_LONGTERM;
  EXPECT_EQ(AskSat("SolarIntensity", {"Intensity"}, nullptr), nullptr);
}

}  // namespace
}  // namespace vetest

namespace vetest {
namespace {

// ---- passes
TEST_F(VeRptTest, PassesOfACircularOrbitAndAPartialPass) {
  const double a0 = 7000e3, period = 2 * kPiVeRpt * std::sqrt(a0 * a0 * a0 / kMuVeRpt);
  InstallKepler(sat, a0, 0.0, 50 * kDegVeRpt, 0.3, 0.0, 0.0, 3.5 * period, 60);
  sat->path.kind = QO_VE_PATH_ORBIT;
  Span(0.5 * period, 3.5 * period);
  QoTRpDataResult* a = AskSat(
      "Passes", {"Pass Number", "Start Time", "Apogee", "Time of Perigee", "Period", "Right Ascen"},
      nullptr);
  ASSERT_NE(a, nullptr);
  const int32_t n = Row(a, 1)->count;
  ASSERT_GE(n, 3);
  const auto text = [&](int row, int i) {
    return std::string(static_cast<char**>(Row(a, row)->values)[i]);
  };
  // the interval starts inside a pass: its start, and a partial period
  EXPECT_EQ(V(Row(a, 2), 0), 0.5 * period);
  EXPECT_EQ(text(5, 0), "Partial Pass");
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(text(3, i), "Circular") << i;
    EXPECT_EQ(text(4, i), "Circular") << i;
  }
  // a whole pass inside: the period as a number, about the orbit's
  bool whole = false;
  for (int32_t i = 1; i < n; ++i)
    if (text(5, i) != "Partial Pass") {
      whole = true;
      EXPECT_NEAR(std::stod(text(5, i)), period, 30.0) << i;
      EXPECT_NE(text(6, i), "Not in Pass");
    }
  EXPECT_TRUE(whole);
  EXPECT_EQ(static_cast<int32_t*>(Row(a, 1)->values)[1],
            static_cast<int32_t*>(Row(a, 1)->values)[0] + 1);
  Free(a);
}

TEST_F(VeRptTest, TrueAnomalyStepsAtKeplersTimes) {
  const double a0 = 8000e3, e0 = 0.1, n0 = std::sqrt(kMuVeRpt / (a0 * a0 * a0));
  const double period = 2 * kPiVeRpt / n0, nu0 = 0.2;
  InstallKepler(sat, a0, e0, 30 * kDegVeRpt, 0.3, 0.4, nu0, period + 120, 30);
  Span(0, period - 1);
  QoTRpDataResult* a = AskSat("TrueAnomStep", {"Time", "True Anomaly", "Semi-major Axis"}, "J2000");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(Row(a, 1)->count, 72);
  QoErr e = 0;
  const double m0 = QoAsTrueToMeanAnom(nu0, e0, e);
  for (int k = 0; k < 72; ++k) {
    const double nu = nu0 + k * 5 * kDegVeRpt;
    double dm = QoAsTrueToMeanAnom(nu, e0, e) - m0;
    dm = std::fmod(dm + 4 * kPiVeRpt, 2 * kPiVeRpt);
    EXPECT_NEAR(V(Row(a, 1), k), dm / n0, 0.05) << k;  // order-4 interpolation of 30 s samples
    EXPECT_NEAR(std::remainder(V(Row(a, 2), k) - nu, 2 * kPiVeRpt), 0.0, 2e-5) << k;
    EXPECT_NEAR(V(Row(a, 3), k), a0, 1e-2);  // the path's interpolation between samples
  }
  Free(a);
  // fewer than five report times: the interpolation stays within them
  QoUtListDelete(intervals_, e);
  intervals_ = nullptr;
  Span(30, 90);  // three ephemeris times, about 3 degrees apart at periapsis
  a = AskSat("TrueAnomStep", {"Time"}, "J2000");
  ASSERT_NE(a, nullptr);
  ASSERT_GE(Row(a, 1)->count, 1);
  for (int k = 0; k < Row(a, 1)->count; ++k) {
    EXPECT_GE(V(Row(a, 1), k), 30.0);
    EXPECT_LE(V(Row(a, 1), k), 90.0);
  }
  Free(a);
}

}  // namespace
}  // namespace vetest

namespace vetest {
namespace {

// A propagator name and element sets on a path, as a propagator row would leave them.
void SetProp(QoTVehicle* v, const char* name, const std::vector<void*>& sets,
             void (*freeFn)(void*, QoErr&)) {
  QoErr e = 0;
  v->path.propName = static_cast<char*>(QoMMemAlloc(std::strlen(name) + 1, 1, e));
  std::memcpy(v->path.propName, name, std::strlen(name) + 1);
  v->path.elemSets = QoUtListCreate(freeFn, nullptr, QO_LIST_APPEND, e);
  for (void* s : sets) QoUtListAddEntry(s, v->path.elemSets, e);
  v->path.elemIndex = sets.empty() ? 0 : 1;
}

std::vector<std::string> Texts(QoTRpDataRow* r) {
  std::vector<std::string> out;
  for (int i = 0; i < r->count; ++i) out.emplace_back(static_cast<char**>(r->values)[i]);
  return out;
}

TEST_F(VeRptTest, PropagatorInputTexts) {
  InstallKepler(sat, 7000e3, 0.001, 50 * kDegVeRpt, 0.3, 0.2, 0.1, 600, 60);
  Span(100, 200);
  auto* set = new QoTVeOrbitElem();
  set->epoch = "1 Jul 2007 12:00:00.000";
  set->perigeeRad = 6993000.0;
  set->eccentricity = 0.001;
  set->inclination = 50 * kDegVeRpt;
  set->raan = 0.3;
  set->argOfPerigee = 0.2;
  set->trueAnomaly = 0.1;
  SetProp(sat, "TwoBody", {set}, QoVeFreeTwoBodyData);
  QoTRpDataResult* a = AskSat("PropInputs", {"Initial Conditions"}, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(PieceOf(a, 1)->start, 0.0);
  EXPECT_EQ(PieceOf(a, 1)->stop, 0.0);
  const std::vector<std::string> two = Texts(Row(a, 1));
  ASSERT_EQ(two.size(), 14u);
  EXPECT_EQ(two[0], "Propagator Name = TwoBody");
  EXPECT_EQ(two[1], " ");
  EXPECT_EQ(two[2], "Orbit Epoch = 1 Jul 2007 12:00:00.000");
  EXPECT_EQ(two[4], "Radius of Periapsis = 6993000.00000000");
  EXPECT_EQ(two[6], "Inclination         = 50.00000000");
  EXPECT_EQ(two[11], "Reference Distance  = 6378137.00000000");
  EXPECT_EQ(two[13].rfind("J2 Coefficient      = 0.00108", 0), 0u) << two[13];
  Free(a);

  // high precision without drag and radiation pressure
  QoTVehicle* hp = Make("Satellite", "hp");
  InstallKepler(hp, 7000e3, 0.001, 50 * kDegVeRpt, 0.3, 0.2, 0.1, 600, 60);
  auto* vc = new QoTVorlConfig();
  vc->EphemEpoch = "1 Jul 2007 12:00:00.000";
  vc->UseDrag = 0;
  vc->UseSRP = 0;
  vc->UseLunarGravity = 0;
  SetProp(hp, "Vorl", {vc}, QoVeVorlFree);
  a = Ask(PathOf("Satellite", "hp"), "PropInputs", {"Initial Conditions"}, nullptr);
  ASSERT_NE(a, nullptr);
  const std::vector<std::string> hpl = Texts(Row(a, 1));
  const std::vector<std::string> tail = {"Include Drag?  No",
                                         " ",
                                         "Include Solar Radiation Pressure?  No",
                                         " ",
                                         "Include Solar Gravity?  Yes",
                                         "Include Lunar Gravity?  No"};
  ASSERT_GE(hpl.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(hpl.end() - tail.size(), hpl.end()), tail);
  EXPECT_EQ(hpl[12], "MaxDegree = 21   MaxOrder = 21");
  Free(a);

  // a propagator without an input message, one line per element set
  QoTVehicle* tle = Make("Satellite", "tle");
  InstallKepler(tle, 7000e3, 0.001, 50 * kDegVeRpt, 0.3, 0.2, 0.1, 600, 60);
  SetProp(tle, "MSGP4", {new QoTMsgp4Elem(), new QoTMsgp4Elem()}, QoVeMsgp4Free);
  a = Ask(PathOf("Satellite", "tle"), "PropInputs", {"Initial Conditions"}, nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(Pieces(a), 2);
  for (int p = 1; p <= 2; ++p)
    EXPECT_EQ(Texts(Row(a, 1, p)),
              std::vector<std::string>{"This propagator, MSGP4, is not currently supported"});
  Free(a);
}

TEST_F(VeRptTest, ElementSetLinesAndMass) {
  InstallKepler(sat, 7000e3, 0.001, 50 * kDegVeRpt, 0.3, 0.2, 0.1, 600, 60);
  Span(100, 200);
  // not SGP4
  QoTRpDataResult* a = AskSat("ElSet", {"Two Line"}, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Texts(Row(a, 1)), std::vector<std::string>{"Vehicle is not SGP4"});
  Free(a);
  // stored lines keep their text without line ends; a set without them is formatted
  const TleRow& ref = Ref().tles.at(0);
  auto* stored = new QoTMsgp4Elem(ref.set);
  stored->line3 = "\r\n";  // empty once the line end is gone
  auto* bare = new QoTMsgp4Elem(ref.set);
  bare->line1.clear();
  bare->line2.clear();
  QoTVehicle* s = Make("Satellite", "sgp");
  InstallKepler(s, 7000e3, 0.001, 50 * kDegVeRpt, 0.3, 0.2, 0.1, 600, 60);
  SetProp(s, "MSGP4", {stored, bare}, QoVeMsgp4Free);
  a = Ask(PathOf("Satellite", "sgp"), "ElSet", {"Two Line"}, nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(Pieces(a), 2);
  const std::vector<std::string> one = Texts(Row(a, 1, 1)), two = Texts(Row(a, 1, 2));
  ASSERT_EQ(one.size(), 2u);
  EXPECT_EQ(one[0], ref.set.line1.substr(0, ref.set.line1.size() - 2));
  EXPECT_EQ(one[1], ref.set.line2);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].substr(0, 7), ref.want1.substr(0, 7));
  EXPECT_EQ(two[0][7], 'U');
  Free(a);
  // the mass, once, over the scenario interval
  a = AskSat("MassData", {"Mass", "Other"}, nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(Row(a, 1)->count, 1);
  EXPECT_EQ(V(Row(a, 1), 0), 1000.0);
  EXPECT_EQ(V(Row(a, 2), 0), 0.0);
  Free(a);
}

TEST_F(VeRptTest, AttitudeQuaternionsAndAngles) {
  InstallKepler(sat, 7000e3, 0.001, 50 * kDegVeRpt, 0.3, 0.2, 0.1, 600, 60);
  Span(0, 600);
  QoTRpDataResult* q = AskSat("Quats", {"q1", "q2", "q3", "q4"}, "any");
  QoTRpDataResult* eu = AskSat("Euler", {"A", "B", "C"}, nullptr);
  QoTRpDataResult* ypr = AskSat("YPR", {"Yaw", "Pitch", "Roll"}, nullptr);
  ASSERT_TRUE(q && eu && ypr);
  for (int i = 0; i < Row(q, 1)->count; ++i) {
    const QoTAsQuat quat{V(Row(q, 1), i), V(Row(q, 2), i), V(Row(q, 3), i), V(Row(q, 4), i)};
    EXPECT_NEAR(quat.q1 * quat.q1 + quat.q2 * quat.q2 + quat.q3 * quat.q3 + quat.q4 * quat.q4, 1.0,
                1e-12);
    double m[9];
    QoErr e = 0;
    QoAsQuatToMtx(&quat, m, e);
    // 3-1-3: A = R3(C) R1(B) R3(A): m[8] = cos B, m[2] = sin B sin C ... checked through m[8]
    EXPECT_NEAR(std::cos(V(Row(eu, 2), i)), m[8], 1e-9);
    // 3-2-1: the pitch is the one angle whose sine stands alone in the matrix
    EXPECT_TRUE(std::fabs(std::fabs(std::sin(V(Row(ypr, 2), i))) - std::fabs(m[2])) < 1e-9 ||
                std::fabs(std::fabs(std::sin(V(Row(ypr, 2), i))) - std::fabs(m[6])) < 1e-9);
  }
  Free(q);
  Free(eu);
  Free(ypr);
}

}  // namespace
}  // namespace vetest

namespace vetest {
namespace {

// Every element of the shipped satellite styles names a provider's group and element.
TEST_F(VeRptTest, ShippedSatelliteStylesNameWhatTheProvidersOffer) {
  const std::string dir = std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Styles/Satellite";
  int styles = 0;
  for (const char* name : {"Fixed Position", "Classical Elements", "Lighting AER", "Passes"}) {
    QoErr err = 0;
    QoTRptStyleRef* ref = QoRptStyleRefNew(dir.c_str(), name, ".rst", err);
    QoTRptStyle* style = QoRptStyleNew(err);
    ASSERT_TRUE(ref && style);
    ASSERT_NE(QoRptLoadStyle(PathOf("Satellite", "sat").c_str(), style, ref, err), nullptr) << name;
    ASSERT_EQ(err, 0u) << name;
    ++styles;
    QoErr e = 0;
    int elements = 0;
    for (int32_t s = 1; s <= QoUtListNumEntries(style->Sections, e); ++s) {
      auto* sec = static_cast<QoTRptSection*>(QoUtListGetNthEntry(s, style->Sections, e));
      for (int32_t l = 1; l <= QoUtListNumEntries(sec->Lines, e); ++l) {
        auto* line = static_cast<QoTRptLine*>(QoUtListGetNthEntry(l, sec->Lines, e));
        for (int32_t k = 1; k <= QoUtListNumEntries(line->Elements, e); ++k) {
          auto* el = static_cast<QoTRptElement*>(QoUtListGetNthEntry(k, line->Elements, e));
          QoTRpDataResult* a =
              Ask(PathOf("Satellite", "sat"), el->Service, {}, nullptr, nullptr, true);
          ASSERT_NE(a, nullptr) << name << " " << el->Service;
          if (el->Type) {
            const std::vector<std::string> groups = GroupNames(a);
            EXPECT_NE(std::find(groups.begin(), groups.end(), el->Type), groups.end()) << el->Type;
          }
          bool found = false;
          for (int32_t j = 1; j <= QoUtListNumEntries(a->list, e); ++j) {
            auto* d = static_cast<QoTRpDataElem*>(QoUtListGetNthEntry(j, a->list, e));
            if (std::strcmp(d->name, el->Element) == 0) {
              found = true;
              EXPECT_EQ(d->unitType, el->UnitType) << name << " " << el->Element;
              // stored alike: both numbers of one kind, or both texts
              EXPECT_TRUE(d->dataType == el->DataType || (d->dataType >= 2 && el->DataType >= 2))
                  << name << " " << el->Element << " " << d->dataType << " " << el->DataType;
            }
          }
          EXPECT_TRUE(found) << name << " " << el->Service << " " << el->Element;
          ++elements;
          Free(a, true);
        }
      }
    }
    EXPECT_GT(elements, 2) << name;
    QoRptStyleFree(style, err);
    QoRptStyleRefFree(ref, err);
  }
  EXPECT_EQ(styles, 4);
}

}  // namespace
}  // namespace vetest

namespace vetest {
namespace {

// ---- lighting and eclipses of a low equatorial orbit through the Earth's shadow
class VeRptLightTest : public VeRptTest {
 protected:
  void SetUp() override {
    VeRptTest::SetUp();
    InstallKepler(sat, 7000e3, 0.0, 0.0, 0.0, 0.0, 0.0, 12000, 30);
  }
  static std::vector<std::string> TextsOf(QoTRpDataRow* r) {
    std::vector<std::string> out;
    for (int i = 0; i < r->count; ++i) out.emplace_back(static_cast<char**>(r->values)[i]);
    return out;
  }
};

TEST_F(VeRptLightTest, LightingTimesWithObstructionAndCutPieces) {
  Span(1000, 11000);
  QoTRpDataResult* a = AskSat(
      "LightingData", {"Start Time", "Stop Time", "Duration", "Obstruction", "Start Pass Number"},
      "Sunlight");
  ASSERT_NE(a, nullptr);
  const int32_t n = Row(a, 1)->count;
  ASSERT_GE(n, 2);
  EXPECT_EQ(PieceOf(a, 1)->start, 1000.0);
  for (const std::string& t : TextsOf(Row(a, 4))) EXPECT_EQ(t, "None");
  // the pieces the request cut are listed with the Duration row
  QoTRpDataRow* dur = Row(a, 3);
  std::vector<intptr_t> cut;
  for (int32_t i = 0; dur->extra && i < dur->extra->count; ++i)
    cut.push_back(reinterpret_cast<intptr_t>(dur->extra->entries[i]));
  for (int32_t k = 0; k < n; ++k) {
    const bool atEnd = V(Row(a, 1), k) == 1000.0 || V(Row(a, 2), k) == 11000.0;
    EXPECT_EQ(std::find(cut.begin(), cut.end(), k) != cut.end(), atEnd) << k;
    EXPECT_NEAR(V(dur, k), V(Row(a, 2), k) - V(Row(a, 1), k), 1e-9);
  }
  Free(a);
  a = AskSat("LightingData", {"Obstruction"}, "Umbra");
  ASSERT_NE(a, nullptr);
  for (const std::string& t : TextsOf(Row(a, 1))) EXPECT_EQ(t, "Earth");
  Free(a);
  EXPECT_EQ(AskSat("LightingData", {"Obstruction"}, "Twilight"), nullptr);
}

TEST_F(VeRptLightTest, EclipseEventsAndTheirIntensity) {
  Span(-5000, 20000);  // reaches past the ephemeris: cut to it
  QoTRpDataResult* a =
      AskSat("EclipseData",
             {"Start Time", "Stop Time", "Current Condition", "Worst Condition", "Total Duration"},
             nullptr);
  ASSERT_NE(a, nullptr);
  const int32_t n = Row(a, 1)->count;
  const std::vector<std::string> cur = TextsOf(Row(a, 3)), worst = TextsOf(Row(a, 4));
  // every whole eclipse goes penumbra, umbra, penumbra: one event of three rows
  int events = 0;
  for (int32_t k = 0; k + 2 < n; ++k) {
    if (cur[k] == "Penumbra" && cur[k + 1] == "Umbra" && cur[k + 2] == "Penumbra") {
      ++events;
      const double sum = V(Row(a, 2), k + 2) - V(Row(a, 1), k);
      for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(worst[k + j], "Umbra");
        EXPECT_NEAR(V(Row(a, 5), k + j), sum, 1e-6);
      }
    }
  }
  EXPECT_GE(events, 1);
  for (int32_t k = 0; k < n; ++k) {
    EXPECT_GE(V(Row(a, 1), k), 0.0);
    EXPECT_LE(V(Row(a, 2), k), 12000.0);
  }
  Free(a);
  // through each piece: 0 inside umbra, between 0 and 100 in penumbra
  double step = 10;
  a = AskSat("EclipseSolarInt", {"Time", "Intensity", "Percent Shadow", "Current Condition"},
             nullptr, &step);
  ASSERT_NE(a, nullptr);
  bool umbra = false;
  for (int p = 1; p <= Pieces(a); ++p) {
    const std::vector<std::string> c = TextsOf(Row(a, 4, p));
    for (int i = 0; i < Row(a, 1, p)->count; ++i) {
      EXPECT_NEAR(V(Row(a, 2, p), i) + V(Row(a, 3, p), i), 100.0, 1e-9);
      if (c[i] == "Umbra" && i > 0 && i + 1 < Row(a, 1, p)->count) {
        umbra = true;
        EXPECT_EQ(V(Row(a, 2, p), i), 0.0);
        EXPECT_EQ(V(Row(a, 3, p), i), 100.0);
      }
    }
  }
  EXPECT_TRUE(umbra);
  Free(a);
  // the Earth's shadow is no lunar eclipse
  EXPECT_EQ(AskSat("LunEclipseSolarInt", {"Time", "Intensity"}, nullptr, &step), nullptr);
}

}  // namespace
}  // namespace vetest

// ---- lifetime, close-approach and launch-blackout providers, from stand-in extensions
#include "objects/vehicles/paths/QoVeLifetime.h"
#include "objects/vehicles/reports/QoCaDetail.h"
#include "units/QoUtUnits.h"

namespace vetest {
namespace {

// What the close-approach extension holds for a vehicle.
struct CaStandIn {
  std::vector<QoTCaDetail> details;
  double interval[2] = {0, 0};
  double range[5] = {0, 0, 0, 0, 0};
  double winStart = 0, winStop = 0;
  int detailLists = 0;  // lists handed out
};
CaStandIn& Ca() {
  static CaStandIn c;
  return c;
}
QoTVeLifetime& Lt() {
  static QoTVeLifetime lt{};
  return lt;
}
QoTList*& Units() {
  static QoTList* u = nullptr;
  return u;
}

QoWord W(const void* p) { return reinterpret_cast<QoWord>(p); }
void FreeDetail(void* p, QoErr& e) { QoMMemFree(p, e); }

QoWord CaNew(const char*, QoWord, QoWord, QoErr& err) { return err = 0, W(&Ca()); }
QoWord CaDetails(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  ++Ca().detailLists;
  QoTList* l = QoUtListCreate(FreeDetail, nullptr, QO_LIST_APPEND, err);
  for (const QoTCaDetail& d : Ca().details) {
    auto* c = QoMMemNew<QoTCaDetail>(err);
    *c = d;
    QoUtListAddEntry(c, l, err);
  }
  return W(l);
}
QoWord CaRange(const char*, QoWord, QoWord, QoErr& err) { return err = 0, W(Ca().range); }
QoWord CaInterval(const char*, QoWord, QoWord, QoErr& err) { return err = 0, W(Ca().interval); }
QoWord CaWinStart(const char*, QoWord, QoWord, QoErr& err) { return err = 0, W(&Ca().winStart); }
QoWord CaWinStop(const char*, QoWord, QoWord, QoErr& err) { return err = 0, W(&Ca().winStop); }
QoWord LtNew(const char*, QoWord, QoWord, QoErr& err) { return err = 0, W(&Lt()); }
QoWord CurrUnits(const char*, QoWord, QoWord, QoErr& err) { return err = 0, W(Units()); }

class VeRptCaTest : public VeRptTest {
 protected:
  void SetUp() override {
    VeRptTest::SetUp();
    Ca() = CaStandIn{};
    QoErr err = 0;
    Lt() = QoTVeLifetime{};
    Lt().history = QoUtListCreate(FreeDetail, nullptr, QO_LIST_APPEND, err);
    static const QoTMethod ca[] = {{"NEW", CaNew, 0},
                                   {"DetailsList", CaDetails, 0},
                                   {"ClsAppRange", CaRange, 0},
                                   {"ClsAppInterval", CaInterval, 0},
                                   {"LaunchWinStart", CaWinStart, 0},
                                   {"LaunchWinStop", CaWinStop, 0}};
    static const QoTMethod lt[] = {{"NEW", LtNew, 0}};
    for (const char* cls : {"Satellite", "Missile"}) {
      const QoTHandle h{QO_HANDLE_CLASS, QoUtGetClassDef(cls)};
      QoUtAddClassExt(h, "ClsApp", ca, std::size(ca), err);
      ASSERT_EQ(err, 0u);
    }
    const QoTHandle sh{QO_HANDLE_CLASS, QoUtGetClassDef("Satellite")};
    QoUtAddClassExt(sh, "Lifetime", lt, std::size(lt), err);
    int32_t n = 0;
    const QoTMethod* m = QoVeRptLifetimeMethods(&n);
    QoUtAddExtMethods(sh, "Lifetime", m, n, err);
    ASSERT_EQ(err, 0u);
    Units() = QoUtUnitsCreateInternalSet(err);
    QoUtUnitsSetUnitInSet(Units(), 0, 4, err);    // km
    QoUtUnitsSetUnitInSet(Units(), 2, 305, err);  // Gregorian UTC
    static const QoTMethod units[] = {{"CurrUnits", CurrUnits, 0}};
    QoUtAddClassMethods("Satellite", units, 1, err);
    primary = Make("Satellite", "primary");
    other = Make("Satellite", "debris");
    missile = Make("Missile", "msl");
    ASSERT_TRUE(primary && other && missile);
  }
  void TearDown() override {
    QoErr e = 0;
    QoUtListDelete(Units(), e);
    Units() = nullptr;
    VeRptTest::TearDown();
    QoUtListDelete(Lt().history, e);
    Lt().history = nullptr;
  }
  static std::vector<std::string> Texts(QoTRpDataRow* r) {
    std::vector<std::string> out;
    for (int i = 0; r && i < r->count; ++i) out.emplace_back(static_cast<char**>(r->values)[i]);
    return out;
  }
  static QoTRpDataElem* Elem(QoTRpDataResult* a, int n) {
    QoErr e = 0;
    return static_cast<QoTRpDataElem*>(QoUtListGetNthEntry(n, a->list, e));
  }
  static void AddPoint(double t, double a, double e, int32_t orbit) {
    QoErr err = 0;
    auto* p = QoMMemNew<QoTVeLtRecord>(err);
    *p = QoTVeLtRecord{t, a, e, 0.9, 0.2, 0.4, orbit};
    QoUtListAddEntry(p, Lt().history, err);
  }
  QoTVehicle* primary = nullptr;
  QoTVehicle* other = nullptr;
  QoTVehicle* missile = nullptr;
};

TEST_F(VeRptCaTest, DescriptionsCarryFormatsMasksAndEventWords) {
  struct Case {
    const char* service;
    std::string cls;
    int elem;
    const char* name;
    int32_t dataType, unit;
    uint32_t mask;
    int32_t last;
    const char* format;
  };
  const Case cases[] = {
      {"LifetimeData", "Satellite", 1, "Time", QO_RP_REAL, 2, 0, 0, nullptr},
      {"LifetimeData", "Satellite", 4, "Eccentricity", QO_RP_REAL, 6, 7, 0, "%.8f"},
      {"LifetimeData", "Satellite", 10, "Sidereal Period", QO_RP_REAL, 1, 7, 0, "%.6f"},
      {"LifetimeData", "Satellite", 11, "Orbit Count", QO_RP_INTEGER, 6, 7, 0, "%d"},
      {"CloseApproachRpt", "Satellite", 1, "Object Name", QO_RP_TEXT, 6, 0, 16, nullptr},
      {"CloseApproachRpt", "Satellite", 2, "Start Time", QO_RP_REAL, 2, 0, 48, nullptr},
      {"CloseApproachRpt", "Satellite", 3, "End Time", QO_RP_REAL, 2, 0, 80, nullptr},
      {"CloseApproachRpt", "Satellite", 4, "Min Range", QO_RP_REAL, 0, 7, 16, nullptr},
      {"CloseApproachRpt", "Missile", 6, "Window Blackout Start", QO_RP_NUMBER_TEXT, 2, 0, 16,
       nullptr},
      {"CloseApproachRpt", "Missile", 11, "Duration", QO_RP_REAL, 1, 7, 16, nullptr},
      {"LaunchBlackout", "Missile", 2, "Blackout Start Time", QO_RP_REAL, 2, 0, 48, nullptr},
      {"LaunchBlackout", "Missile", 3, "Blackout End Time", QO_RP_REAL, 2, 0, 80, nullptr},
      {"CloseApproachDefn", "Missile", 1, "Close Approach Definition", QO_RP_TEXT, 6, 0, 0,
       nullptr},
  };
  for (const Case& c : cases) {
    const std::string path =
        c.cls == "Missile" ? PathOf("Missile", "msl") : PathOf("Satellite", "primary");
    QoTRpDataResult* a = Ask(path, c.service, {}, nullptr, nullptr, true);
    ASSERT_NE(a, nullptr) << c.service;
    EXPECT_EQ(a->head, 0) << c.service << ": no groups";
    QoTRpDataElem* el = Elem(a, c.elem);
    ASSERT_NE(el, nullptr) << c.service << " " << c.name;
    EXPECT_STREQ(el->name, c.name);
    EXPECT_STREQ(el->title, c.name);
    EXPECT_EQ(el->independent, std::string(c.name) == "Time" ? 1 : 0) << c.name;
    EXPECT_EQ(el->dataType, c.dataType) << c.name;
    EXPECT_EQ(el->unitType, c.unit) << c.name;
    EXPECT_EQ(el->statistics, c.mask) << c.name;
    EXPECT_EQ(el->last, c.last) << c.name;
    if (c.format)
      EXPECT_STREQ(el->format, c.format) << c.name;
    else
      EXPECT_EQ(el->format, nullptr) << c.name;
    Free(a, true);
  }
}

TEST_F(VeRptCaTest, LifetimePointsWithTheProvidersOwnConstants) {
  const std::string path = PathOf("Satellite", "primary");
  Span(0, 1);  // not read: the points make the interval
  EXPECT_EQ(Ask(path, "LifetimeData", {"Time"}, nullptr), nullptr) << "no points";
  AddPoint(100, 7000e3, 0.01, 1);
  QoTRpDataResult* one = Ask(path, "LifetimeData", {"Time", "Orbit Count"}, nullptr);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(PieceOf(one, 1)->start, 100.0);
  EXPECT_EQ(PieceOf(one, 1)->stop, 100.0);
  EXPECT_EQ(Row(one, 1)->count, 1);
  Free(one);
  AddPoint(5000, 6900e3, 0.005, 12);
  AddPoint(9000, -1e7, 1.2, 13);  // not an ellipse: the two-body heights are 0
  QoTRpDataResult* a = Ask(path, "LifetimeData",
                           {"Orbit Count", "Semi-parameter", "Height of Apogee",
                            "Height of Perigee", "Sidereal Period", "RAAN", "Nonsense"},
                           nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(Pieces(a), 1);
  EXPECT_EQ(PieceOf(a, 1)->start, 100.0);
  EXPECT_EQ(PieceOf(a, 1)->stop, 9000.0);
  const int32_t* orbits = static_cast<int32_t*>(Row(a, 1)->values);
  ASSERT_EQ(Row(a, 1)->count, 3);
  EXPECT_EQ(orbits[0], 1);
  EXPECT_EQ(orbits[1], 12);
  EXPECT_EQ(orbits[2], 13);
  EXPECT_NEAR(V(Row(a, 2), 1), (1 - 0.005 * 0.005) * 6900e3, 1e-6);
  EXPECT_NEAR(V(Row(a, 3), 0), 7000e3 * 1.01 - 6378145.0, 1e-6);
  EXPECT_NEAR(V(Row(a, 4), 1), 6900e3 * 0.995 - 6378145.0, 1e-6);
  EXPECT_EQ(V(Row(a, 3), 2), 0.0);
  EXPECT_EQ(V(Row(a, 4), 2), 0.0);
  // 2 pi sqrt(a^3 / 3.9863e14): the body's mu would give 5828.5166
  EXPECT_NEAR(V(Row(a, 5), 0), 5828.3005, 1e-3);
  EXPECT_EQ(V(Row(a, 6), 1), 0.4);
  EXPECT_EQ(V(Row(a, 7), 0), 0.0);
  Free(a);
}

TEST_F(VeRptCaTest, CloseApproachRowsKeepTheDetailsOrderAndMarkInvalidOffsets) {
  const std::string path = PathOf("Satellite", "primary");
  Span(0, 1);
  EXPECT_EQ(Ask(path, "CloseApproachRpt", {"Start Time"}, nullptr), nullptr) << "no details";
  EXPECT_EQ(Ca().detailLists, 1);
  Ca().interval[0] = 1000, Ca().interval[1] = 90000;
  Ca().details = {{W(other), 5000, 5600, 5300, 1200, 10, 70, 40, 1},
                  {0, 2000, 2300, 2100, 800, 0, 0, 0, 0},
                  {W(other), 8000, 8100, 8050, 300, -30, 5, -10, 1}};
  // without a time period the past-launch times are 0
  QoTRpDataResult* a =
      Ask(path, "CloseApproachRpt",
          {"Object Name", "Start Time", "Window Blackout Start", "Min Range Launch Time",
           "Start Time Past Launch", "Duration", "Min Range", "Nonsense"},
          nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(Pieces(a), 1);
  EXPECT_EQ(PieceOf(a, 1)->start, 1000.0);
  EXPECT_EQ(PieceOf(a, 1)->stop, 90000.0);
  EXPECT_EQ(Texts(Row(a, 1)), (std::vector<std::string>{"debris", "N/A", "debris"}));
  EXPECT_EQ(V(Row(a, 2), 0), 5000.0);
  EXPECT_EQ(V(Row(a, 2), 1), 2000.0);
  EXPECT_EQ(Texts(Row(a, 3)), (std::vector<std::string>{"1010.000000", "N/A", "970.000000"}));
  EXPECT_EQ(Texts(Row(a, 4)), (std::vector<std::string>{"1040.000000", "N/A", "990.000000"}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(V(Row(a, 5), i), 0.0);
  EXPECT_EQ(V(Row(a, 6), 0), 600.0);
  EXPECT_EQ(V(Row(a, 7), 2), 300.0);
  EXPECT_EQ(Row(a, 8)->count, 3);
  EXPECT_EQ(V(Row(a, 8), 1), 0.0);
  Free(a);
  // with a time period they count from the vehicle's start
  InstallKepler(primary, 7000e3, 0.001, 0.5, 0, 0, 0, 600, 60, 400);
  a = Ask(path, "CloseApproachRpt", {"Start Time Past Launch", "End Time Past Launch"}, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(V(Row(a, 1), 0), 4600.0);
  EXPECT_EQ(V(Row(a, 2), 1), 1900.0);
  Free(a);
  EXPECT_EQ(Ca().detailLists, 3);
}

TEST_F(VeRptCaTest, BlackoutRowsGoByBlackoutStart) {
  const std::string path = PathOf("Missile", "msl");
  Span(0, 1);
  Ca().interval[0] = 1000, Ca().interval[1] = 9000;
  Ca().details = {{W(other), 5000, 5600, 5300, 1200, 300, 360, 330, 1},
                  {0, 2000, 2300, 2100, 800, 100, 150, 0, 0},  // not valid: listed all the same
                  {W(other), 8000, 8100, 8050, 300, -20, 10, 0, 1}};
  QoTRpDataResult* a = Ask(
      path, "LaunchBlackout",
      {"Blackout Start Time", "Object Name", "Blackout End Time", "Blackout Duration"}, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(V(Row(a, 1), 0), 980.0);
  EXPECT_EQ(V(Row(a, 1), 1), 1100.0);
  EXPECT_EQ(V(Row(a, 1), 2), 1300.0);
  EXPECT_EQ(Texts(Row(a, 2)), (std::vector<std::string>{"debris", "N/A", "debris"}));
  EXPECT_EQ(V(Row(a, 3), 0), 1010.0);
  EXPECT_EQ(V(Row(a, 4), 0), 30.0);
  EXPECT_EQ(V(Row(a, 4), 1), 50.0);
  Free(a);
  // satellites do not answer it
  QoErr err = 0;
  QoTRpDataRequest req{1, intervals_, nullptr, nullptr, names_, {}};
  ExecFirst(PathOf("Satellite", "primary").c_str(), QO_LOCAL, "LaunchBlackout", W(&req), err);
  EXPECT_NE(err, 0u);
}

TEST_F(VeRptCaTest, DefinitionLinesArePaddedToTheLongest) {
  const std::string path = PathOf("Satellite", "primary");
  Span(0, 1);
  Ca().range[0] = 25000;
  Ca().interval[0] = 0, Ca().interval[1] = 86400;
  Ca().winStart = 10, Ca().winStop = 10.0005;  // within 0.001 s: no launch window
  QoTRpDataResult* a =
      Ask(path, "CloseApproachDefn", {"Nonsense", "Close Approach Definition"}, nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(Pieces(a), 1);
  EXPECT_EQ(PieceOf(a, 1)->start, 0.0);
  EXPECT_EQ(PieceOf(a, 1)->stop, 0.0);
  QoErr e = 0;
  ASSERT_EQ(QoUtListNumEntries(static_cast<QoTList*>(PieceOf(a, 1)->extra), e), 1)
      << "other names make no row";
  std::vector<std::string> lines = Texts(Row(a, 1));
  ASSERT_EQ(lines.size(), 3u);
  const std::string want[] = {
      "    Close Approach Primary Vehicle: primary",
      "    Close Approach Range Threshold: 25.000000 (km)",
      "    Close Approach Time Interval: 1 Jul 2007 12:00:00.00 to 2 Jul 2007 12:00:00.00"};
  const size_t width = want[2].size();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i].size(), width) << lines[i];
    EXPECT_EQ(lines[i].substr(0, want[i].size()), want[i]);
    EXPECT_EQ(lines[i].find_last_not_of(' ') + 1, want[i].size()) << lines[i];
  }
  Free(a);
  // a launch window counts from the vehicle's start time
  InstallKepler(primary, 7000e3, 0.001, 0.5, 0, 0, 0, 600, 60, 3600);
  Ca().winStart = 0, Ca().winStop = 1800;
  a = Ask(path, "CloseApproachDefn", {"Close Approach Definition"}, nullptr);
  ASSERT_NE(a, nullptr);
  lines = Texts(Row(a, 1));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3].substr(0, lines[3].find_last_not_of(' ') + 1),
            "    Launch Window Interval: 1 Jul 2007 13:00:00.00 to 1 Jul 2007 13:30:00.00");
  EXPECT_EQ(lines[3].size(), lines[2].size());
  Free(a);
  // without the element the interval holds no rows
  a = Ask(path, "CloseApproachDefn", {"Time"}, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(QoUtListNumEntries(static_cast<QoTList*>(PieceOf(a, 1)->extra), e), 0);
  Free(a);
}

TEST_F(VeRptCaTest, TheLifetimeExtensionsTable) {
  // the vehicle tables leave it out (see TablesOfTheThreeClassKinds)
  int32_t n = 0;
  const QoTMethod* m = QoVeRptLifetimeMethods(&n);
  ASSERT_EQ(n, 1);
  EXPECT_STREQ(m[0].name, "LifetimeData");
}

// ---- swath points
class VeRptSwathTest : public VeRptTest {
 protected:
  void SetUp() override {
    VeRptTest::SetUp();
    // eastward along the equator at 700 km: north is to the left
    InstallKepler(sat, 7078137.0, 0.0, 0.0, 0.0, 0.0, 0.0, 600, 60);
    Span(0, 600);
  }
};

TEST_F(VeRptSwathTest, EachKindReportsItsOwnLimitOnBothSides) {
  struct Case {
    int32_t kind;
    double limit;
    int row;  // the row that must show the limit (the first is Time)
    double tol;
  };
  // The row measures the half angle from the geodetic vertical at the vehicle, the edge search
  // from the geocentric one: they part by e^2 sin(lat) cos(lat), 1.3e-5 rad at the 2e-3 rad
  // this orbit reaches from the equator of date. The distance row measures between the
  // planetocentric points, the search on its own surface distance: 1e-5 of the range apart.
  // The elevation row takes the vertical at the point from its planetocentric coordinates
  // and stays within 1e-5 rad of the search's target as well.
  const Case cases[] = {
      {2, 30 * kDegVeRpt, 6, 2e-5}, {3, 800e3, 7, 8.0}, {1, 20 * kDegVeRpt, 5, 1e-5}};
  for (const Case& c : cases) {
    sat->swath = QoTVeSwath{};
    sat->swath.type = c.kind;
    if (c.kind == 1) sat->swath.elevAngle = c.limit;
    if (c.kind == 2) sat->swath.halfAngle = c.limit;
    if (c.kind == 3) sat->swath.distance = c.limit;
    QoTRpDataResult* l =
        AskSat("SwathPoints", {"Time", "Lat", "Lon", "Rad", "Elevation", "Half Angle", "Distance"},
               "Left Swath");
    QoTRpDataResult* r =
        AskSat("SwathPoints", {"Time", "Lat", "Lon", "Rad", "Elevation", "Half Angle", "Distance"},
               "Right Swath");
    ASSERT_TRUE(l && r) << c.kind;
    ASSERT_EQ(Row(l, 1)->count, 11);
    for (int i = 0; i < 11; ++i) {
      EXPECT_NEAR(V(Row(l, c.row), i), c.limit, c.tol) << c.kind << " left #" << i;
      EXPECT_NEAR(V(Row(r, c.row), i), c.limit, c.tol) << c.kind << " right #" << i;
      EXPECT_GT(V(Row(l, 2), i), 0.01) << "left of an eastward track is north";
      // mirror images about the track, but for the tilt of the J2000 equator to the equator of
      // date the orbit was set in (precession since 2000, about 2e-3 rad)
      EXPECT_NEAR(V(Row(r, 2), i), -V(Row(l, 2), i), 3e-3);
      // on the surface: the radius of the ellipsoid at that latitude, within 30 km of the equator's
      EXPECT_NEAR(V(Row(l, 4), i), 6378137.0, 30e3);
    }
    // the three angles and the distance of one point agree on a sphere-like Earth to first order
    const double h = 700e3, R = 6378137.0;
    const double eta = V(Row(l, 6), 0), el = V(Row(l, 5), 0);
    EXPECT_NEAR(std::cos(el) / std::sin(eta), (R + h) / R, 0.01) << c.kind;  // the sine rule
    Free(l);
    Free(r);
  }
}

TEST_F(VeRptSwathTest, NoDataCases) {
  EXPECT_EQ(AskSat("SwathPoints", {"Lat"}, "Left Swath"), nullptr) << "no swath";
  sat->swath.type = 2;
  sat->swath.halfAngle = 0.3;
  EXPECT_EQ(AskSat("SwathPoints", {"Lat"}, "Middle Swath"), nullptr) << "a group that is no side";
  QoTRpDataResult* d = Ask(PathOf("Satellite", "sat"), "SwathPoints", {}, nullptr, nullptr, true);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(GroupNames(d), (std::vector<std::string>{"Left Swath", "Right Swath"}));
  QoErr e = 0;
  EXPECT_STREQ(static_cast<QoTRpDataElem*>(QoUtListGetNthEntry(6, d->list, e))->title,
               "Half_Angle");
  Free(d, true);
  sat->path.kind = QO_VE_PATH_LONGTERM;
  EXPECT_EQ(AskSat("SwathPoints", {"Lat"}, "Left Swath"), nullptr) << "long-term prediction";
  // ships answer it too
  QoTVehicle* ship = Make("Ship", "boat");
  ship->swath.type = 3;
  ship->swath.distance = 1e5;
  InstallFixed(ship, {0, 60}, {{6378137.0, 0, 0, 0, 10, 0}, {6378137.0, 600, 0, 0, 10, 0}});
  // on the surface its swath points are its own: overhead, nothing off nadir, no distance
  QoTRpDataResult* a = Ask(PathOf("Ship", "boat"), "SwathPoints",
                           {"Lat", "Elevation", "Half Angle", "Distance"}, "Left Swath");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Row(a, 1)->count, 2);
  EXPECT_NEAR(V(Row(a, 1), 0), 0.0, 1e-12);
  EXPECT_NEAR(V(Row(a, 2), 0), kPiVeRpt / 2, 1e-12);
  EXPECT_EQ(V(Row(a, 3), 0), 0.0);
  EXPECT_NEAR(V(Row(a, 4), 0), 0.0, 1e-6);
  Free(a);
}

}  // namespace
}  // namespace vetest

// ---- the Sun, the Moon, element sets and attitude angles against the reference table
#include "objects/vehicles/attitude/QoVeAttitude.h"

namespace vetest {
namespace {

struct TableRows {
  std::map<std::string, std::vector<std::vector<double>>> rows;  // by tag and orbit
  std::vector<double> bodyQ;
};

const TableRows& Table() {
  static TableRows r = [] {
    TableRows out;
    std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/vehicles/vehicle_report_reference.txt");
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream s(line);
      std::string tag, name;
      s >> tag;
      if (tag == "BODY" || tag == "ELEM")
        s >> name;
      else if (tag != "ATT" && tag != "BODYQ")
        continue;
      std::vector<double> v;
      double x;
      while (s >> x) v.push_back(x);
      if (tag == "BODYQ")
        out.bodyQ = v;
      else
        out.rows[tag + " " + name].push_back(v);
    }
    return out;
  }();
  return r;
}

const char* const kOrbits[] = {"LEO", "MOLNIYA", "EQUATORIAL"};

// A fixed attitude in inertial axes.
void FixAttitude(QoTVehicle* v, const double q[4]) {
  QoErr e = 0;
  if (v->attitude.type != DEADRECKONATT) QoMMemFree(v->attitude.params, e);
  auto* p = QoMMemNew<QoTVeFixedEciParams>(e);
  p->fixedQuat = QoTAsQuat{q[0], q[1], q[2], q[3]};
  v->attitude.type = YPRFIXEDECI;
  v->attitude.params = p;
}

TEST_F(VeRptTest, SunMoonAndLightingAerAgainstErfaAndSkyfield) {
  PYX_NEED_PLANET_EPHEMERIS();
  ASSERT_EQ(Table().bodyQ.size(), 4u);
  for (const char* name : kOrbits) {
    const std::vector<const OrbitRow*> orbit = Orbit(name);
    const auto& body = Table().rows.at(std::string("BODY ") + name);
    ASSERT_EQ(body.size(), orbit.size());
    QoTVehicle* v = Make("Satellite", name);
    InstallReference(v, orbit);
    FixAttitude(v, Table().bodyQ.data());
    const std::string p = PathOf("Satellite", name);
    QoTRpDataResult* sun = Ask(p, "SunVec", {"x", "y", "z"}, "J2000");
    QoTRpDataResult* moon = Ask(p, "MoonVec", {"x", "y", "z"}, "J2000");
    QoTRpDataResult* ecf = Ask(p, "SolarAER", {"Azimuth", "Elevation", "Range"}, "ECFVVLH");
    QoTRpDataResult* bf = Ask(p, "SolarAER", {"Azimuth", "Elevation", "Range"}, "BodyFixed");
    ASSERT_TRUE(sun && moon && ecf && bf) << name;
    for (size_t i = 0; i < orbit.size(); ++i) {
      const std::vector<double>& b = body[i];  // t, Sun(3), Moon(3), ECF aer(3), body aer(3)
      ASSERT_EQ(b.size(), 13u);
      ASSERT_EQ(b[0], orbit[i]->t);
      // The Sun: erfa's epv00 (3e-8 rad), the frame bias between J2000 and ICRS axes (1.1e-7
      // rad) and the planetary ephemeris stay below 5e-7 rad of 1 AU, 75 km. The light-time
      // convention is well inside that: leaving out the Earth's velocity times the light time
      // would move the Sun by 15000 km.
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(V(Row(sun, k + 1), i), b[1 + k] - orbit[i]->gcrs[k], 75e3)
            << name << " Sun " << k;
      // The Moon: moon98's worst error over 1950-2100 is 31.7 km in position.
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(V(Row(moon, k + 1), i), b[4 + k] - orbit[i]->gcrs[k], 40e3)
            << name << " Moon " << k;
      // The Fixed local vertical: a rotation error common to the Sun and the vehicle cancels.
      // The elevation agrees within 3e-5 rad; the azimuth (whose error grows as
      // 1 / cos(elevation) towards the frame's pole) is held to 5e-5 rad, of which the
      // frames' velocities (0.1 m/s apart, see the Cartesian test) explain 1.3e-5: the low
      // orbit shows up to 4.6e-5, a residual not yet accounted for.
      EXPECT_NEAR(std::remainder(V(Row(ecf, 1), i) - b[7], 2 * kPiVeRpt), 0.0,
                  5e-5 / std::cos(b[8]))
          << name << " t=" << b[0];
      EXPECT_NEAR(V(Row(ecf, 2), i), b[8], 3e-5) << name;
      EXPECT_NEAR(V(Row(ecf, 3), i), b[9], 75e3) << name;
      // The body frame is inertial: only the Sun's 5e-7 rad.
      EXPECT_NEAR(V(Row(bf, 1), i), b[10], 1e-6) << name;
      EXPECT_GE(V(Row(bf, 1), i), -kPiVeRpt);
      EXPECT_LE(V(Row(bf, 1), i), kPiVeRpt);
      EXPECT_NEAR(V(Row(bf, 2), i), b[11], 1e-6) << name;
      EXPECT_NEAR(V(Row(bf, 3), i), b[12], 75e3) << name;
    }
    for (auto* a : {sun, moon, ecf, bf}) Free(a);
  }
}

TEST_F(VeRptTest, SphericalEquinoctialAndMixedElementsAgainstTheReference) {
  for (const char* name : kOrbits) {
    const std::vector<const OrbitRow*> orbit = Orbit(name);
    const auto& ref = Table().rows.at(std::string("ELEM ") + name);
    ASSERT_EQ(ref.size(), orbit.size());
    InstallReference(Make("Satellite", name), orbit);
    const std::string p = PathOf("Satellite", name);
    QoTRpDataResult* sph = Ask(p, "SphElem",
                               {"Right Ascen", "Declination", "Radius", "Horiz Flt Path Ang",
                                "Inertial Flt Path Azi", "Inertial Vel"},
                               "J2000");
    QoTRpDataResult* eq = Ask(p, "EqctlElem",
                              {"Semi-Major Axis", "e * sin(omegaBar)", "e * cos(omegaBar)",
                               "tan(i/2) * sin(raan)", "tan(i/2) * cos(raan)", "Mean Lon"},
                              "J2000");
    QoTRpDataResult* mix = Ask(
        p, "DODSElem",
        {"Detic Lat", "Detic Lon", "Detic Alt", "Horiz Flt Path Ang", "Flt Path Azi", "Velocity"},
        "J2000");
    ASSERT_TRUE(sph && eq && mix) << name;
    for (size_t i = 0; i < orbit.size(); ++i) {
      const std::vector<double>& e = ref[i];  // t, spherical(6), equinoctial(6)
      ASSERT_EQ(e.size(), 13u);
      const double r = e[3];
      // The states are the reference's own (J2000 back from Fixed within rounding), so the
      // spherical forms agree to rounding: 1e-9 rad and 1e-9 relative.
      for (int k = 0; k < 6; ++k) {
        const double tol = (k == 2 || k == 5) ? 1e-9 * e[1 + k] : 1e-9;
        double d = V(Row(sph, k + 1), i) - e[1 + k];
        if (k == 0 || k == 4) d = std::remainder(d, 2 * kPiVeRpt);
        EXPECT_NEAR(d, 0.0, tol) << name << " spherical " << k << " t=" << e[0];
      }
      // Equinoctial from skyfield's osculating elements: its Earth GM differs by 1.6e-8
      // relative and its axes by the frame bias (1.1e-7 rad).
      EXPECT_NEAR(V(Row(eq, 1), i), e[7], 1e-7 * e[7]) << name;
      for (int k = 2; k <= 5; ++k)
        EXPECT_NEAR(V(Row(eq, k), i), e[6 + k], 3e-7) << name << " eq " << k;
      EXPECT_NEAR(std::remainder(V(Row(eq, 6), i) - e[12], 2 * kPiVeRpt), 0.0, 3e-7) << name;
      // Mixed: the geodetic position as the Fixed states' (see the Cartesian test for the
      // UT1 tolerances), the inertial flight path as the spherical one.
      EXPECT_NEAR(V(Row(mix, 1), i), orbit[i]->lla[0], 3e-7) << name;
      EXPECT_NEAR(std::remainder(V(Row(mix, 2), i) - orbit[i]->lla[1], 2 * kPiVeRpt), 0.0, 1.2e-5)
          << name;
      EXPECT_NEAR(V(Row(mix, 3), i), orbit[i]->lla[2], 3e-7 * r) << name;
      EXPECT_NEAR(V(Row(mix, 4), i), e[4], 1e-9) << name;
      EXPECT_NEAR(std::remainder(V(Row(mix, 5), i) - e[5], 2 * kPiVeRpt), 0.0, 1e-9) << name;
      EXPECT_NEAR(V(Row(mix, 6), i), e[6], 1e-9 * e[6]) << name;
    }
    for (auto* a : {sph, eq, mix}) Free(a);
  }
}

TEST_F(VeRptTest, EulerAndYprAnglesAgainstScipyWithGimbalLock) {
  const auto& rows = Table().rows.at("ATT ");
  ASSERT_EQ(rows.size(), 8u);
  InstallKepler(sat, 7000e3, 0.001, 50 * kDegVeRpt, 0.3, 0.2, 0.1, 60, 60);
  Span(0, 0);
  // the matrix of three angles: 3-1-3 is R3(C) R1(B) R3(A); 3-2-1, as the yaw-pitch-roll
  // codes name their product, R3(yaw) R2(pitch) R1(roll)
  const auto rot = [](int axis, double a, double* m) {
    const double c = std::cos(a), s = std::sin(a);
    const int i = (axis % 3), j = ((axis + 1) % 3);  // the plane the axis turns
    for (int k = 0; k < 9; ++k) m[k] = k % 4 == 0 ? 1.0 : 0.0;
    m[3 * i + i] = c, m[3 * i + j] = s, m[3 * j + i] = -s, m[3 * j + j] = c;
  };
  const auto mul = [](const double* a, const double* b, double* out) {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        out[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
  };
  for (const std::vector<double>& r : rows) {  // sequence, q(4), matrix(9), scipy's angles(3), lock
    ASSERT_EQ(r.size(), 18u);
    const bool e313 = r[0] == 313;
    FixAttitude(sat, &r[1]);
    QoTRpDataResult* a = e313 ? AskSat("Euler", {"A", "B", "C"}, nullptr)
                              : AskSat("YPR", {"Yaw", "Pitch", "Roll"}, nullptr);
    ASSERT_NE(a, nullptr);
    const double x = V(Row(a, 1), 0), y = V(Row(a, 2), 0), z = V(Row(a, 3), 0);
    const std::string what = std::to_string(static_cast<int>(r[0])) + " q1=" + std::to_string(r[1]);
    ASSERT_TRUE(std::isfinite(x) && std::isfinite(y) && std::isfinite(z)) << what;
    // the reported angles make the attitude's matrix again, in gimbal lock too (where the
    // middle angle comes from the sine or cosine at 1, within the square root of the rounding)
    double m1[9], m2[9], m3[9], t[9], m[9];
    if (e313)
      rot(3, z, m1), rot(1, y, m2), rot(3, x, m3);
    else
      rot(3, x, m1), rot(2, y, m2), rot(1, z, m3);
    mul(m1, m2, t);
    mul(t, m3, m);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(m[k], r[5 + k], 5e-8) << what << " m" << k;
    EXPECT_NEAR(y, r[15], 1e-7) << what;
    if (r[17] == 0) {
      EXPECT_NEAR(std::remainder(x - r[14], 2 * kPiVeRpt), 0.0, 1e-9) << what;
      EXPECT_NEAR(std::remainder(z - r[16], 2 * kPiVeRpt), 0.0, 1e-9) << what;
    } else if (!e313) {
      EXPECT_EQ(z, 0.0) << what << ": the roll is 0 in gimbal lock";
    }
    Free(a);
  }
}

}  // namespace
}  // namespace vetest

namespace vetest {
namespace {

class VeRptShadowTest : public VeRptTest {
 protected:
  // A circular orbit of radius r whose night-side point passes the Earth's shadow axis at
  // `offset` metres, the offset lying in the equatorial plane where the Earth's outline is
  // its equatorial radius; the closest approach is at t = 0.
  static void InstallGrazing(QoTVehicle* v, double r, double offset) {
    QoErr e = 0;
    double s[3];
    QoAsCbSunPos(QoAsCbGetDefault(e), 0.0, s, nullptr, e);
    const double sn = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (double& x : s) x /= sn;
    const double z[3] = {0, 0, 1};
    double u[3], w[3];
    QoUtVecCross(z, s, u, e);
    const double un = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (double& x : u) x /= un;
    QoUtVecCross(s, u, w, e);
    const double sb = offset / r, cb = std::sqrt(1 - sb * sb);
    double a[3];
    for (int k = 0; k < 3; ++k) a[k] = -cb * s[k] + sb * u[k];
    const double n = std::sqrt(kMuVeRpt / (r * r * r)), speed = n * r;
    std::vector<double> t;
    std::vector<std::array<double, 6>> x;
    for (double ti = -3000; ti <= 3000; ti += 20) {
      const double th = n * ti;
      std::array<double, 6> st{};
      for (int k = 0; k < 3; ++k) {
        st[k] = r * (std::cos(th) * a[k] + std::sin(th) * w[k]);
        st[3 + k] = speed * (-std::sin(th) * a[k] + std::cos(th) * w[k]);
      }
      t.push_back(ti);
      x.push_back(st);
    }
    InstallInertial(v, t, x);
  }
};

TEST_F(VeRptShadowTest, APenumbraOnlyEclipseIsOneGrazingEvent) {
  // At 7000 km and this geometry the shadow axis lies 2900 km behind the Earth's centre, where
  // the umbra's edge is 13 km inside the equatorial radius and the penumbra's 13.5 km outside
  // it: 4 km outside passes through penumbra alone, 40 km inside through the umbra.
  const double R = 6378137.0;
  QoTVehicle* graze = Make("Satellite", "graze");
  QoTVehicle* deep = Make("Satellite", "deep");
  InstallGrazing(graze, 7000e3, R + 4e3);
  InstallGrazing(deep, 7000e3, R - 40e3);
  Span(-3000, 3000);
  QoTRpDataResult* g =
      Ask(PathOf("Satellite", "graze"), "EclipseData",
          {"Current Condition", "Worst Condition", "Start Time", "Stop Time"}, nullptr);
  QoTRpDataResult* d = Ask(PathOf("Satellite", "deep"), "EclipseData",
                           {"Current Condition", "Worst Condition"}, nullptr);
  ASSERT_TRUE(g && d);
  const auto texts = [](QoTRpDataRow* r) {
    std::vector<std::string> out;
    for (int i = 0; i < r->count; ++i) out.emplace_back(static_cast<char**>(r->values)[i]);
    return out;
  };
  EXPECT_EQ(texts(Row(g, 1)), std::vector<std::string>{"Penumbra"});
  EXPECT_EQ(texts(Row(g, 2)), std::vector<std::string>{"Penumbra"});
  EXPECT_LT(V(Row(g, 3), 0), 0.0);  // about the closest approach
  EXPECT_GT(V(Row(g, 4), 0), 0.0);
  EXPECT_EQ(texts(Row(d, 1)), (std::vector<std::string>{"Penumbra", "Umbra", "Penumbra"}));
  EXPECT_EQ(texts(Row(d, 2)), (std::vector<std::string>{"Umbra", "Umbra", "Umbra"}));
  Free(g);
  Free(d);
  // through the grazing event the Sun is never wholly hidden nor wholly seen
  double step = 5;
  QoTRpDataResult* s =
      Ask(PathOf("Satellite", "graze"), "EclipseSolarInt", {"Intensity"}, nullptr, &step);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(Pieces(s), 1);
  double least = 100;
  for (int i = 1; i + 1 < Row(s, 1)->count; ++i) {
    EXPECT_GT(V(Row(s, 1), i), 0.0) << i;
    EXPECT_LE(V(Row(s, 1), i), 100.0) << i;
    least = std::min(least, V(Row(s, 1), i));
  }
  EXPECT_LT(least, 90.0);
  Free(s);
}

TEST_F(VeRptTest, PassesOfAnEquatorialOrbitHaveNoNodes) {
  const double a0 = 7000e3, period = 2 * kPiVeRpt * std::sqrt(a0 * a0 * a0 / kMuVeRpt);
  InstallKepler(sat, a0, 0.01, 0.0, 0.0, 0.0, 0.0, 3.5 * period, 60);
  Span(0, 3.5 * period);
  QoTRpDataResult* a = AskSat(
      "Passes", {"Right Ascen", "Lon Ascen Node", "Time of Descen Node", "Perigee"}, nullptr);
  ASSERT_NE(a, nullptr);
  const int32_t n = Row(a, 1)->count;
  ASSERT_GE(n, 1);
  for (int32_t i = 0; i < n; ++i) {
    for (int row = 1; row <= 3; ++row)
      EXPECT_STREQ(static_cast<char**>(Row(a, row)->values)[i], "Equatorial") << row << " #" << i;
    EXPECT_STRNE(static_cast<char**>(Row(a, 4)->values)[i], "Circular")
        << "an ellipse has a perigee";
  }
  Free(a);
}

}  // namespace
}  // namespace vetest

#include "reports/QoReportOps.h"
#include "support/PyxTestClasses.h"

namespace vetest {
namespace {

// A user's style that declares a numeric element as text (DataType 3 over x of CartPos) is
// refused with the element named: its numbers would otherwise be read as text pointers.
TEST_F(VeRptTest, AStyleDeclaringANumberAsTextIsRefused) {
  InstallKepler(sat, 7000e3, 0.001, 50 * kDegVeRpt, 0.3, 0.2, 0.1, 600, 60);
  std::ifstream in(std::string(PYX_SOURCE_DATA_DIR) +
                   "/PyxData/Styles/Satellite/Fixed_Position.rst");
  std::stringstream text;
  text << in.rdbuf();
  std::string style = text.str();
  const size_t x = style.find("Name\t\tCartesian Position-Fixed-x");
  ASSERT_NE(x, std::string::npos);
  const size_t type = style.find("DataType\t\t0", x);
  ASSERT_NE(type, std::string::npos);
  style.replace(type, std::strlen("DataType\t\t0"), "DataType\t\t3");
  std::ofstream(File("Typed.rst")) << style;
  const std::string path = PathOf("Satellite", "sat");
  for (const bool typed : {false, true}) {
    QoErr err = 0;
    QoTRptStyleRef* ref =
        typed ? QoRptStyleRefNew(tmp_.path().c_str(), "Typed", ".rst", err)
              : QoRptStyleRefNew(
                    (std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Styles/Satellite").c_str(),
                    "Fixed_Position", ".rst", err);
    QoTRptStyle* s = QoRptStyleNew(err);
    ASSERT_NE(QoRptLoadStyle(path.c_str(), s, ref, err), nullptr);
    ASSERT_EQ(err, 0u);
    // the objects of the report, as the report command places them
    QoTList* objects = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
    QoUtListAddEntry(sat, objects, err);
    QoRptExpandSections(s, objects, err);
    QoUtListDeleteShallow(objects, err);
    pyxtest::Posts().clear();
    char* report = QoRptBuildReport(path.c_str(), s, 1, 0, err);
    if (typed) {
      EXPECT_EQ(err, QO_RPT_ERR_DATA_TYPE);
      bool named = false;
      for (const auto& p : pyxtest::Posts())
        named |= p.text.find("element \"x\" of CartPos") != std::string::npos;
      EXPECT_TRUE(named);
    } else {
      EXPECT_EQ(err, 0u);
      ASSERT_NE(report, nullptr);
      EXPECT_EQ(std::string(report).find("Data Unavailable"), std::string::npos) << report;
    }
    QoErr e = 0;
    QoMMemFree(report, e);
    QoRptStyleFree(s, e);
    QoRptStyleRefFree(ref, e);
  }
}

}  // namespace
}  // namespace vetest

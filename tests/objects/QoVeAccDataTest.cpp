// What a vehicle gives the access search beyond its points: attitude samples of the state
// tables, and the Lat Bounds activity mode with its band intervals and text block.
#include <cmath>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsEarthValues.h"
#include "astro/geometry/QoAsRelAER.h"
#include "objects/VehicleTestTree.h"
#include "objects/access/QoIvState.h"
#include "objects/vehicles/QoVeAccData.h"
#include "objects/vehicles/QoVeAccessStates.h"
#include "objects/vehicles/attitude/QoVeAttitude.h"
#include "objects/vehicles/paths/QoVeGtArc.h"
#include "objects/vehicles/paths/QoVePath.h"

using namespace vetest;

namespace {

constexpr double kDeg = 0.017453292519943295;

class AccData : public VehicleTree {
 protected:
  // A circular orbit of the given inclination, in Earth-fixed axes turning at the Earth's rate.
  static void CircularOrbit(QoTVehicle* v, double inc, double hours, double step,
                            double phase = 0.0) {
    const int32_t n = static_cast<int32_t>(hours * 3600 / step) + 1;
    QoErr err = 0;
    auto* t = static_cast<double*>(QoMMemAlloc(n, sizeof(double), err));
    auto* p = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
    auto* w = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
    const double a = 7000e3, nn = std::sqrt(3.986004418e14 / (a * a * a));
    const double we = QoAsEarth.rotRate;
    for (int32_t i = 0; i < n; ++i) {
      const double ti = i * step, u = nn * ti + phase, th = we * ti;
      const double xi = a * std::cos(u), yi = a * std::sin(u) * std::cos(inc),
                   zi = a * std::sin(u) * std::sin(inc);
      const double vxi = -a * nn * std::sin(u), vyi = a * nn * std::cos(u) * std::cos(inc),
                   vzi = a * nn * std::cos(u) * std::sin(inc);
      const double c = std::cos(th), s = std::sin(th);
      t[i] = ti;
      p[3 * i] = c * xi + s * yi;
      p[3 * i + 1] = -s * xi + c * yi;
      p[3 * i + 2] = zi;
      // fixed-frame velocity: R v - w x r
      w[3 * i] = c * vxi + s * vyi + we * p[3 * i + 1];
      w[3 * i + 1] = -s * vxi + c * vyi - we * p[3 * i];
      w[3 * i + 2] = vzi;
    }
    QoVePathInstallEphem(&v->path, n, t, p, w, err);
  }
};

TEST_F(AccData, SpinningSatelliteSamplesMeetTheStepRuleAndCarryTheSpinRate) {
  QoTVehicle* v = Make("Satellite", "spin");
  CircularOrbit(v, 30 * kDeg, 0.5, 60);
  v->path.kind = QO_VE_PATH_ORBIT;  // a route would sample at a quarter of the step
  QoErr err = 0;
  auto* sp = QoMMemNew<QoTVeSpinParams>(err);
  sp->spinRate = 2 * 2 * M_PI / 60;  // 2 rpm about the inertial z axis
  QoVeEuler123ToQuat(0, 0, 0, &sp->baseQuat, sp->baseMatrix, sp->spinAxis, err);
  QoVeAttParamsFree(v);
  v->attitude.type = SPINNING;
  v->attitude.params = sp;
  QoTList* ivs = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  iv->start = 100;
  iv->stop = 400;
  QoUtListAddEntry(iv, ivs, err);
  const double step = 0.3;  // rad
  QoTIvDynStateReq req{QO_IV_STATE_POS | QO_IV_STATE_ATT, ivs, 0, 0, step};
  auto* t = reinterpret_cast<QoTIvDynStateData*>(
      QoVeDynStateData(PathOf("Satellite", "spin").c_str(), reinterpret_cast<QoWord>(v),
                       reinterpret_cast<QoWord>(&req), err));
  ASSERT_EQ(err, 0u);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->positions, v->path.ephem.positions);  // lent
  EXPECT_EQ(t->ownsPositions, 0);
  ASSERT_GT(t->attCount, 10);
  EXPECT_EQ(t->ownsAttitudes & t->ownsAttTimes & t->ownsAngVels, 1);
  EXPECT_DOUBLE_EQ(t->attTimes[0], 100.0);
  EXPECT_DOUBLE_EQ(t->attTimes[t->attCount - 1], 400.0);
  // relative to the fixed frame the body turns at the spin rate less the Earth's
  const double rel = sp->spinRate - QoAsEarth.rotRate;
  for (int32_t i = 0; i < t->attCount; ++i) {
    const double* w = t->angVels + 3 * i;
    EXPECT_NEAR(std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]), rel, 1e-6) << i;
    if (i == 0) continue;
    const double* a = t->attitudes + 4 * (i - 1);
    const double* b = t->attitudes + 4 * i;
    const double dot = std::fabs(a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]);
    EXPECT_GE(dot, std::cos(0.6 * step) - 1e-12) << i;
    if (i + 1 < t->attCount) {
      EXPECT_NEAR(t->attTimes[i] - t->attTimes[i - 1], step / rel, 1e-5 * step / rel) << i;
    }
  }
  QoIvStateDataFree(t, err);
  EXPECT_NE(v->path.ephem.positions, nullptr);
  QoUtListDestroy(ivs, err);
}

TEST_F(AccData, LatBoundsOnAnAscendingLegGiveOneIntervalPerRevolution) {
  QoTVehicle* v = Make("Satellite", "lb");
  QoTVehicle* w = Make("Satellite", "lb2");
  const double period = 2 * M_PI * std::sqrt(std::pow(7000e3, 3) / 3.986004418e14);
  CircularOrbit(v, 30 * kDeg, 3 * period / 3600, 30);
  CircularOrbit(w, 30 * kDeg, 3 * period / 3600, 30);
  QoErr err = 0;
  QoTVeLatBounds* s = QoVeLatBoundsNew(err);
  s->from = QoTVeLatBoundsHalf{0, 10 * kDeg, 20 * kDeg, 10 * kDeg, 20 * kDeg, 1};
  s->to = s->from;
  QoTList* l = QoVeLatBoundsCompute(v, w, s, err);
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(QoUtListNumEntries(l, err), 3);
  for (int32_t k = 1; k <= 3; ++k) {
    auto* iv = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(k, l, err));
    // the northbound leg crosses 10 and 20 degrees of geodetic latitude
    double pos[3], vel[3], lla[3];
    for (double at : {iv->start, iv->stop}) {
      QoVePathGetState(at, &v->path, pos, vel, err);
      QoAsCb1PtCartToLLA(v->path.ephem.cb, pos, nullptr, lla, nullptr, err);
      EXPECT_GT(vel[2], 0.0);
      EXPECT_TRUE(std::fabs(lla[0] - 10 * kDeg) < 1e-6 || std::fabs(lla[0] - 20 * kDeg) < 1e-6)
          << lla[0] / kDeg;
    }
    EXPECT_GT(iv->stop - iv->start, 60.0);
    EXPECT_LT(iv->stop - iv->start, 0.2 * period);
  }
  QoUtListDestroy(l, err);
  s->to.direction = 3;
  l = QoVeLatBoundsCompute(v, w, s, err);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(QoUtListNumEntries(l, err), 0);
  QoUtListDestroy(l, err);
  QoVeLatBoundsFree(s, err);
}

TEST_F(AccData, BandIntervalsKeepEveryCrossing) {
  // 200 samples of a wave crossing the band 100 times: far more than a twentieth
  std::vector<double> t(200), y(200);
  for (int i = 0; i < 200; ++i) t[i] = i, y[i] = std::sin(M_PI * (i + 0.5) / 2.0);
  QoErr err = 0;
  QoTList* l = QoVeBandIntervals(t.data(), y.data(), 200, 0.0, 2.0, nullptr, nullptr, err);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(QoUtListNumEntries(l, err), 50);
  QoUtListDestroy(l, err);
}

TEST_F(AccData, LatBoundsBlockRoundTripsAtFullPrecision) {
  QoErr err = 0;
  QoTVeLatBounds* s = QoVeLatBoundsNew(err);
  s->from.ascMin = 0.123456789012345678;
  s->toSameAsFrom = 0;
  s->to = QoTVeLatBoundsHalf{1, 0, 0, -0.3, 0.7, 0};
  FILE* f = std::fopen(File("lb.txt").c_str(), "w+");
  QoVeLatBoundsSave(f, s, err);
  std::fputs("END LatBounds\n", f);
  std::rewind(f);
  QoTVeLatBounds* r = QoVeLatBoundsNew(err);
  QoVeLatBoundsLoad(f, r, err);
  std::fclose(f);
  EXPECT_NEAR(r->from.ascMin, s->from.ascMin, 1e-16);  // six decimals would lose 1e-8
  EXPECT_EQ(r->from.direction, 2);
  EXPECT_EQ(r->toSameAsFrom, 0);
  EXPECT_EQ(r->to.direction, 1);
  EXPECT_NEAR(r->to.descMin, -0.3, 1e-16);
  EXPECT_NEAR(r->to.descMax, 0.7, 1e-16);
  // the old "%lf" form of six decimals is read as well
  FILE* g = std::fopen(File("lb6.txt").c_str(), "w+");
  std::fputs(
      "        FromValidDirection Ascending\n        FromAscMinLat      10.000000\n"
      "        FromAscMaxLat      20.000000\nEND LatBounds\n",
      g);
  std::rewind(g);
  QoTVeLatBounds* o = QoVeLatBoundsNew(err);
  QoVeLatBoundsLoad(g, o, err);
  std::fclose(g);
  EXPECT_EQ(o->from.direction, 0);
  EXPECT_NEAR(o->from.ascMax, 20 * kDeg, 1e-15);
  EXPECT_EQ(o->to.direction, 0);  // To follows From
  EXPECT_NEAR(o->to.descMin, 10 * kDeg, 1e-15);
  for (QoTVeLatBounds* x : {s, r, o}) QoVeLatBoundsFree(x, err);
}

// A route's attitude samples never step over an interior waypoint, and a waypoint on a
// sample itself (here the window's start) moves the next sample on by at most 1 s.
TEST_F(AccData, RouteSamplesLandOnEveryInteriorWaypoint) {
  QoTVehicle* v = Make("Satellite", "route");
  CircularOrbit(v, 30 * kDeg, 0.5, 10);
  QoErr err = 0;
  auto* arc = new QoTVeArc();
  for (double t : {0.0, 150.0, 237.5, 400.0, 1800.0}) {
    QoTVeWaypoint w{};
    w.time = t;
    arc->waypoints.push_back(w);
  }
  arc->numWaypoints = 5;
  QoVePathSetProp(&v->path, QO_VE_PATH_ROUTE, "GreatArc", arc, 0, err);
  v->path.propDataFree = QoVeFreeGreatArcData;
  QoTList* ivs = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  iv->start = 150;
  iv->stop = 600;
  QoUtListAddEntry(iv, ivs, err);
  QoTIvDynStateReq req{QO_IV_STATE_POS | QO_IV_STATE_ATT, ivs, 0, 0, 0.0};
  auto* t = reinterpret_cast<QoTIvDynStateData*>(
      QoVeDynStateData(PathOf("Satellite", "route").c_str(), reinterpret_cast<QoWord>(v),
                       reinterpret_cast<QoWord>(&req), err));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->order, 1);
  ASSERT_EQ(t->extraCount, 3);  // the interior waypoints
  EXPECT_DOUBLE_EQ(t->extraTimes[1], 237.5);
  ASSERT_GT(t->attCount, 3);
  EXPECT_DOUBLE_EQ(t->attTimes[0], 150.0);
  EXPECT_GT(t->attTimes[1], 150.0);
  EXPECT_LE(t->attTimes[1], 151.0);
  EXPECT_DOUBLE_EQ(t->attTimes[t->attCount - 1], 600.0);
  for (int32_t i = 1; i < t->attCount; ++i) EXPECT_GT(t->attTimes[i], t->attTimes[i - 1]) << i;
  for (double w : {237.5, 400.0}) {
    bool at = false, before = false;
    for (int32_t i = 0; i < t->attCount; ++i) {
      at = at || t->attTimes[i] == w;
      before = before || std::fabs(t->attTimes[i] - (w - 0.02)) < 1e-9;
      // no step jumps over the waypoint
      if (i > 0) {
        EXPECT_FALSE(t->attTimes[i - 1] < w - 0.02 - 1e-9 && t->attTimes[i] > w) << w;
      }
    }
    EXPECT_TRUE(at) << w;
    EXPECT_TRUE(before) << w;
  }
  QoIvStateDataFree(t, err);
  QoUtListDestroy(ivs, err);
}

// ---- relative geometry over access windows

constexpr double kA = 7000e3;
constexpr double kMu = 3.986004418e14;
constexpr double kDelta = 10 * kDeg;  // the other satellite's lead

class AccGeom : public AccData {
 protected:
  void SetUp() override {
    AccData::SetUp();
    QoErr err = 0;
    int32_t n = 0;
    const QoTMethod* m = QoVeAccessStateMethods(&n);
    QoUtAddClassMethods("Satellite", m, n, err);
    windows_ = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  }
  void TearDown() override {
    QoErr err = 0;
    QoUtListDestroy(windows_, err);
    AccData::TearDown();
  }
  void Window(double a, double b) {
    QoErr err = 0;
    auto* iv = QoMMemNew<QoTUtInterval>(err);
    iv->start = a;
    iv->stop = b;
    QoUtListAddEntry(iv, windows_, err);
  }
  // Sends a geometry message from "a" about "b" over the windows at a 60 s step.
  QoTList* Ask(QoWord (*fn)(const char*, QoWord, QoWord, QoErr&), QoErr& err) {
    const std::string other = PathOf("Satellite", bName_);
    QoTIvAERRequest req{other.c_str(), windows_, &step_};
    return reinterpret_cast<QoTList*>(fn(PathOf("Satellite", aName_).c_str(),
                                         reinterpret_cast<QoWord>(a_),
                                         reinterpret_cast<QoWord>(&req), err));
  }
  static const QoTAsRelAER* First(QoTList* l) {
    QoErr err = 0;
    return static_cast<const QoTAsRelAER*>(QoUtListGetNthEntry(1, l, err));
  }
  QoTVehicle* a_ = nullptr;
  std::string aName_ = "a", bName_ = "b";
  QoTList* windows_ = nullptr;
  double step_ = 60.0;
};

double Wrap(double az) { return az > M_PI ? az - 2 * M_PI : az; }

// A polar orbiter "a" and a second one 10 degrees ahead on the same orbit, at the moment "a"
// crosses the equator: in the inertial local vertical frame the other is dead ahead, half the
// lead below the horizontal, at the chord's length; in the fixed frame's the track is turned by
// the Earth's rotation, atan(we / n).
TEST_F(AccGeom, AerFramesAgreeWithTheChordOfTwoSatellitesOnOneOrbit) {
  a_ = Make("Satellite", "a");
  CircularOrbit(a_, 90 * kDeg, 1, 30);
  CircularOrbit(Make("Satellite", "b"), 90 * kDeg, 1, 30, kDelta);
  Window(0, 600);
  Window(1200, 1500);
  const double chord = 2 * kA * std::sin(kDelta / 2);
  const double n = std::sqrt(kMu / (kA * kA * kA));
  const double turn = std::atan(QoAsEarth.rotRate / n);
  struct Case {
    const char* name;
    QoWord (*fn)(const char*, QoWord, QoWord, QoErr&);
    double first, second;  // the first sample's angles
  };
  const Case cases[] = {
      {"inertial", QoVeCalcAccessAERData, 0.0, -kDelta / 2},
      {"fixed", QoVeCalcAccessCBFAERData, -turn, -kDelta / 2},
      // the default attitude is the fixed frame's local vertical: elevations negated
      {"body", QoVeCalcAccessBFAERData, -turn, kDelta / 2},
      {"along/cross", QoVeCalcAccessAlgCrsRngData, M_PI / 2 - kDelta / 2, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QoErr err = 0;
    QoTList* l = Ask(c.fn, err);
    EXPECT_EQ(err, 0u);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(QoUtListNumEntries(l, err), 2);  // one record per window
    const QoTAsRelAER* r = First(l);
    ASSERT_EQ(r->count, 11);  // 0, 60, ... 600
    EXPECT_DOUBLE_EQ(r->times[10], 600.0);
    double az = r->triples[0];
    if (c.fn != QoVeCalcAccessAlgCrsRngData) az = Wrap(az);
    // turned one way or the other by the Earth's rotation
    EXPECT_NEAR(std::fabs(az), std::fabs(c.first), 2e-4) << az;
    EXPECT_NEAR(r->triples[1], c.second, 2e-4);
    EXPECT_NEAR(r->triples[2], chord, 100.0);
    if (c.fn == QoVeCalcAccessBFAERData || c.fn == QoVeCalcAccessAlgCrsRngData) {
      // rewritten rows carry their own extremes
      for (int32_t i = 0; i < r->count; ++i) {
        EXPECT_LE(r->extremes.minEl[1], r->triples[3 * i + 1]);
        EXPECT_GE(r->extremes.maxEl[1], r->triples[3 * i + 1]);
        EXPECT_GE(r->triples[3 * i], -M_PI);
        EXPECT_LE(r->triples[3 * i], M_PI);
      }
    }
    const QoTAsRelAER* second = static_cast<const QoTAsRelAER*>(QoUtListGetNthEntry(2, l, err));
    EXPECT_DOUBLE_EQ(second->times[0], 1200.0);
    QoUtListDestroy(l, err);
  }
}

// A retrograde equatorial orbiter leaving "a" behind: the separation grows at 2n, so the
// range rate is 2 a n cos(phi / 2).
TEST_F(AccGeom, AerRateOfCounterRotatingSatellites) {
  a_ = Make("Satellite", "a");
  CircularOrbit(a_, 0, 1, 10);
  CircularOrbit(Make("Satellite", "b"), M_PI, 1, 10, kDelta);
  Window(0, 300);
  QoErr err = 0;
  QoTList* l = Ask(QoVeCalcAccessAERRate, err);
  ASSERT_NE(l, nullptr);
  const QoTAsRelAER* r = First(l);
  ASSERT_EQ(r->count, 6);
  const double n = std::sqrt(kMu / (kA * kA * kA));
  for (int32_t i = 0; i < r->count; ++i) {
    const double sep = kDelta + 2 * n * r->times[i];
    EXPECT_NEAR(r->triples[3 * i + 2], 2 * kA * n * std::cos(sep / 2), 2.0) << i;
  }
  QoUtListDestroy(l, err);
}

// Targets on a great circle through the vehicle at heading gamma from its ground track: the
// squint is gamma, and the right spherical triangle gives the cross-track and down-track
// ranges (sin x = sin c sin gamma, tan d = tan c cos gamma).
TEST_F(AccGeom, TargetingRowsFollowTheRightSphericalTriangle) {
  const double R = 6378137.0;
  for (double gamma : {0.0, 30 * kDeg}) {
    SCOPED_TRACE(gamma);
    aName_ = gamma == 0.0 ? "a0" : "a1";
    bName_ = gamma == 0.0 ? "b0" : "b1";
    a_ = Make("Satellite", aName_);
    CircularOrbit(a_, 0, 1, 10);
    QoTVehicle* b = Make("Satellite", bName_);
    CircularOrbit(b, gamma, 1, 10, kDelta);
    Window(0, 10);
    QoErr err = 0;
    QoTList* l = Ask(QoVeCalcAccessTargetingData, err);
    EXPECT_EQ(err, 0u);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(QoUtListNumEntries(l, err), 1);
    auto* row = static_cast<const QoTVeTargetingRow*>(QoUtListGetNthEntry(1, l, err));
    ASSERT_EQ(row->count, 2);
    const double* v = row->values;  // the sample at 0
    const double x = std::asin(std::sin(kDelta) * std::sin(gamma));
    EXPECT_NEAR(v[4], gamma, 1e-4);
    EXPECT_NEAR(v[3], x * R, 100.0);
    EXPECT_NEAR(v[2], kDelta * R, 100.0);
    EXPECT_NEAR(v[0], std::atan(std::tan(kDelta) * std::cos(gamma)) * R, 100.0);
    EXPECT_NEAR(v[1], 2 * kA * std::sin(kDelta / 2), 100.0);
    QoUtListDestroy(l, err);
    QoUtListDestroy(windows_, err);
    windows_ = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  }
}

TEST_F(AccGeom, MissingArgumentsOrStatesAnswerNoList) {
  a_ = Make("Satellite", "a");
  CircularOrbit(a_, 0, 1, 10);
  Make("Satellite", "b");  // no ephemeris: no state tables
  Window(0, 60);
  QoErr err = 0;
  EXPECT_EQ(Ask(QoVeCalcAccessAERData, err), nullptr);
  EXPECT_EQ(err, QO_IV_ERR_NO_STATE_DATA);
  EXPECT_EQ(Ask(QoVeCalcAccessTargetingData, err), nullptr);
  EXPECT_EQ(err, QO_IV_ERR_NO_STATE_DATA);
  EXPECT_EQ(QoVeCalcAccessAERData("x", reinterpret_cast<QoWord>(a_), 0, err), 0);
  EXPECT_EQ(err, QO_VE_ERR_NULL);
}

}  // namespace

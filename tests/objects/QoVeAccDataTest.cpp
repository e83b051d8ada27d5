// What a vehicle gives the access search beyond its points: attitude samples of the state
// tables, and the Lat Bounds activity mode with its band intervals and text block.
#include <cmath>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsEarthValues.h"
#include "objects/VehicleTestTree.h"
#include "objects/access/QoIvState.h"
#include "objects/vehicles/QoVeAccData.h"
#include "objects/vehicles/QoVeAccessStates.h"
#include "objects/vehicles/QoVeAttitude.h"

using namespace vetest;

namespace {

constexpr double kDeg = 0.017453292519943295;

class AccData : public VehicleTree {
 protected:
  // A circular orbit of the given inclination, in Earth-fixed axes turning at the Earth's rate.
  static void CircularOrbit(QoTVehicle* v, double inc, double hours, double step) {
    const int32_t n = static_cast<int32_t>(hours * 3600 / step) + 1;
    QoErr err = 0;
    auto* t = static_cast<double*>(QoMMemAlloc(n, sizeof(double), err));
    auto* p = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
    auto* w = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
    const double a = 7000e3, nn = std::sqrt(3.986004418e14 / (a * a * a));
    const double we = QoAsEarth.rotRate;
    for (int32_t i = 0; i < n; ++i) {
      const double ti = i * step, u = nn * ti, th = we * ti;
      const double xi = a * std::cos(u), yi = a * std::sin(u) * std::cos(inc), zi = a * std::sin(u) * std::sin(inc);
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
  std::fputs("        FromValidDirection Ascending\n        FromAscMinLat      10.000000\n"
             "        FromAscMaxLat      20.000000\nEND LatBounds\n", g);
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

}  // namespace

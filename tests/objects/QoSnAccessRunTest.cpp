// A real sensor on a satellite in a real access search: its field-of-view intervals against
// the closed-form times at which a facility enters and leaves a nadir cone, and the
// sensor's body-axes azimuth-elevation-range over them.
#include <gtest/gtest.h>

#include <cmath>

#include "AccessTestTree.h"
#include "SensorAccessTree.h"
#include "astro/geometry/QoAsRelAER.h"
#include "objects/sensors/QoSensor.h"
#include "objects/sensors/QoSnAccess.h"
#include "objects/sensors/QoSnShapes.h"
#include "objects/sensors/QoSnTypes.h"

namespace ivtest {
namespace {

constexpr double kRho = kNadirRho;
constexpr double kOmega = kNadirOmega;

class SnAccessRun : public SensorTree {
 protected:
  void ParentMethods() override {
    QoErr e = 0;
    static const QoTMethod sat[] = {{"CBFToBodyQuat", NadirBodyQuat, 0}};
    QoUtAddClassMethods("Satellite", sat, 1, e);
    ASSERT_EQ(e, 0u);
  }
  // sat1 on its circle for 900 s, sampled every 10 s
  void FillWorld() override {
    CircularSatellite(900, 10);
    W().interval = {0.0, 900.0, 0, nullptr};
  }
  void RegisterTypes() override {
    AccessTree::RegisterTypes();
    QoErr e = 0;
    QoIvRegisterConstraintType("FieldOfView", "Sensor", Sampled(QoSnFovValue), 2, 6, QoSnFovPrepare,
                               QoSnPreparedFree, nullptr, nullptr, nullptr, nullptr, 4, 0.17, 1, 1,
                               nullptr, 5, Classes({"Facility", "Target", "Satellite"}), e);
    ASSERT_EQ(e, 0u);
  }
  // An equatorial circle in the fixed frame, its body axes x along the track and z at nadir.
  static void CircularSatellite(double t1, double step) {
    Table t;
    t.hasAttitude = 1;
    for (double x = 0; x <= t1 + 1e-9; x += step) {
      const double c = std::cos(kOmega * x), s = std::sin(kOmega * x);
      t.times.push_back(x);
      t.pos.insert(t.pos.end(), {kRho * c, kRho * s, 0});
      t.vel.insert(t.vel.end(), {-kRho * kOmega * s, kRho * kOmega * c, 0});
      const QoTAsQuat q = NadirBodyAt(x);
      t.attTimes.push_back(x);
      t.att.insert(t.att.end(), {q.q1, q.q2, q.q3, q.q4});
      t.angVel.insert(t.angVel.end(), {0, -kOmega, 0});
    }
    W().sat = t;
  }
};

// The angle of g off the nadir of the satellite at t.
double OffNadir(const double* g, double t) {
  const double r[3] = {kRho * std::cos(kOmega * t), kRho * std::sin(kOmega * t), 0};
  const double d[3] = {g[0] - r[0], g[1] - r[1], g[2] - r[2]};
  const double dn = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  return std::acos(-(d[0] * r[0] + d[1] * r[1] + d[2] * r[2]) / (dn * kRho));
}

// The two times at which g stands at the cone angle eta off nadir: with psi the satellite's
// angle from g's meridian, cos(off nadir) = (rho - G cos psi) / |r - g|, a quadratic in cos psi.
std::pair<double, double> ClosedFormEnds(const double* g, double eta) {
  const double G = std::hypot(g[0], g[1]);
  const double g2 = g[0] * g[0] + g[1] * g[1] + g[2] * g[2];
  const double k = std::cos(eta) * std::cos(eta);
  const double a = G * G, b = -2 * kRho * G * (1 - k), c = kRho * kRho * (1 - k) - k * g2;
  const double disc = std::sqrt(b * b - 4 * a * c);
  double cosPsi = (-b + disc) / (2 * a);
  if (cosPsi > 1 || kRho - G * cosPsi <= 0) cosPsi = (-b - disc) / (2 * a);
  const double alpha = std::atan2(g[1], g[0]), psi = std::acos(cosPsi);
  return {(alpha - psi) / kOmega, (alpha + psi) / kOmega};
}

TEST_F(SnAccessRun, FieldOfViewIntervalEndsWhereTheFacilityMeetsTheCone) {
  const std::string fac = MakeFacility("fac1", 0.8, 10, 0);
  const std::string& sn = path;
  QoErr err = 0;
  const double eta = 20 * kDeg;
  QoTSnPattern want{QoSnFindPatternType("SimpleCone", err), nullptr};
  QoTSnSimpleCone cone{eta};
  want.data = &cone;
  EXPECT_EQ(ExecFirst(sn.c_str(), QO_LOCAL, "SetPatternType", reinterpret_cast<QoWord>(&want), err),
            1u);
  QoSnPatternTypeFree(want.type, err);

  // the sensor's own name for the lookup of its constraint types
  EXPECT_EQ(reinterpret_cast<const QoTIvConstraintType*>(
                ExecFirst(sn.c_str(), QO_LOCAL, "SensorConstraintDef",
                          reinterpret_cast<QoWord>("FieldOfView"), err)),
            QoIvFindConstraintType("Sensor", "FieldOfView"));

  QoTIvAccess* acc = QoIvGetAccess(sn.c_str(), fac.c_str(), nullptr, 1, 0, 0, err);
  ASSERT_EQ(err, 0u);
  ASSERT_NE(acc, nullptr);
  const auto got = Intervals(acc->intervals);
  ASSERT_EQ(got.size(), 1u);
  const double* g = QoFaRec(QoUtGetInstData(fac.c_str(), err))->fixedPos;
  const auto [t0, t1] = ClosedFormEnds(g, eta);
  ASSERT_GT(t0, 0.0);
  ASSERT_LT(t1, 900.0);
  EXPECT_NEAR(OffNadir(g, t0), eta, 1e-12);  // the closed form itself
  for (double t : {got[0].first, got[0].second}) EXPECT_NEAR(OffNadir(g, t), eta, 1e-6) << t;
  EXPECT_NEAR(got[0].first, t0, 1e-3);
  EXPECT_NEAR(got[0].second, t1, 1e-3);

  // the same geometry in the sensor's body axes: the facility stands 90 degrees less its
  // angle off the boresight above the sensor's x-y plane
  double step = 30;
  QoTIvAERRequest req{fac.c_str(), acc->intervals, &step};
  auto* aer = reinterpret_cast<QoTList*>(
      ExecFirst(sn.c_str(), QO_LOCAL, "CalcAccessBFAERData", reinterpret_cast<QoWord>(&req), err));
  ASSERT_EQ(err, 0u);
  ASSERT_NE(aer, nullptr);
  int checked = 0;
  for (int32_t i = 0; i < aer->count; ++i) {
    const auto* r = static_cast<const QoTAsRelAER*>(aer->entries[i]);
    for (int32_t k = 0; k < r->count; ++k) {
      const double* v = r->triples + 3 * k;
      EXPECT_NEAR(v[1], kPi() / 2 - OffNadir(g, r->times[k]), 1e-6) << r->times[k];
      EXPECT_GE(v[0], -kPi());
      EXPECT_LE(v[0], kPi());
      ++checked;
    }
  }
  EXPECT_GE(checked, 3);
  QoUtListDelete(aer, err);
}

}  // namespace
}  // namespace ivtest

// The acceleration of a vehicle's state at a time, from its interpolated ephemeris.
#include <cmath>

#include "astro/propagators/QoAsTwoBody.h"
#include "objects/VehicleTestTree.h"

using namespace vetest;

namespace {

class QoVePathAccTest : public VehicleTree {};

double Norm(const double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// A two-body ellipse sampled every 60 s: between the samples the acceleration must be the
// point mass's -mu r / |r|^3 to the accuracy of the interpolation, far better than a one-second
// difference of velocities (whose error is half the jerk, some 1e-4 of the acceleration here).
TEST_F(QoVePathAccTest, OrbitAccelerationIsTheDerivativeOfTheInterpolatedVelocity) {
  constexpr double mu = 3.986004418e14;
  const double r0[3] = {6.3e6, 0.0, 0.0};
  const double v0[3] = {0.0, 8.6e3, 1.2e3};  // perigee of an ellipse with e ~ 0.18
  constexpr int32_t n = 121;
  QoErr err = 0;
  auto* t = static_cast<double*>(QoMMemAlloc(n, sizeof(double), err));
  for (int32_t i = 0; i < n; ++i) t[i] = 60.0 * i;
  double *p = nullptr, *v = nullptr;
  QoAsTwoBodyProp(r0, v0, 0.0, t, n, mu, &p, &v, nullptr, err);
  ASSERT_EQ(err, 0u);
  QoTVehicle* sat = Make("Satellite", "sat");
  QoVePathSetProp(&sat->path, QO_VE_PATH_ORBIT, "TestProp", NewSet(0, 7200, 60, 0), 1, err);
  QoVePathInstallEphem(&sat->path, n, t, p, v, err);
  double worst = 0;
  for (double time : {95.5, 1234.5, 2999.9, 4321.0, 6543.2}) {
    double pos[3], vel[3], acc[3];
    QoVePathGetStateAcc(time, &sat->path, pos, vel, acc, err);
    ASSERT_TRUE(QoVeStateOk(err)) << time;
    const double r = Norm(pos);
    double diff[3];
    for (int k = 0; k < 3; ++k) diff[k] = acc[k] + mu * pos[k] / (r * r * r);
    worst = std::max(worst, Norm(diff) / (mu / (r * r)));
  }
  EXPECT_LT(worst, 1e-6);
  // At a sample the answer is the same, and without an acceleration the state is unchanged.
  double pos[3], vel[3], acc[3], pos2[3], vel2[3];
  QoVePathGetStateAcc(1800.0, &sat->path, pos, vel, acc, err);
  QoVePathGetState(1800.0, &sat->path, pos2, vel2, err);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(pos[k], p[3 * 30 + k], 1e-6);
    EXPECT_NEAR(vel[k], vel2[k], 1e-9);
    EXPECT_NEAR(pos[k], pos2[k], 1e-9);
  }
}

}  // namespace

// Shadow outlines on a shell about the Earth: both rings lie on the shell, the umbra inside
// the penumbra around the anti-solar axis.
#include <gtest/gtest.h>

#include <cmath>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/geometry/QoAsShadowBnd.h"
#include "core/QoMMem.h"

namespace {

TEST(ShadowBoundary, RingsLieOnTheShellAroundTheShadowAxis) {
  QoErr err;
  QoAsCbResetForTest();
  QoAsCbBuiltinResetForTest();
  QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  QoTAsCentBody* earth = QoAsCbGetDefault(err);
  ASSERT_NE(earth, nullptr);
  const double sun[3] = {1.496e11, 0, 0};
  for (double shell : {earth->RefDistance, earth->RefDistance + 20000e3}) {
    double *u = nullptr, *p = nullptr;
    int32_t status = 0;
    QoAsShadowBoundary(sun, 6.96e8, nullptr, earth, shell, 361, &u, &p, &status, err);
    ASSERT_EQ(err, 0u);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(status, 1);
    for (int i = 0; i < 361; ++i) {
      const double* a = u + 3 * i;
      const double* b = p + 3 * i;
      const double ra = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
      const double rb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
      if (shell > earth->RefDistance) {
        EXPECT_NEAR(ra, shell, 1.0);
        EXPECT_NEAR(rb, shell, 1.0);
        // on the night side, the umbra nearer the axis than the penumbra
        EXPECT_LT(a[0], 0);
        EXPECT_LT(std::hypot(a[1], a[2]), std::hypot(b[1], b[2]));
      } else {
        EXPECT_NEAR(ra, shell, 30e3);  // tangent points of the ellipsoid
      }
    }
    QoMMemFree(u, err);
    QoMMemFree(p, err);
  }
  double* u = nullptr;
  QoAsShadowBoundary(nullptr, 1, nullptr, earth, 1, 361, &u, &u, nullptr, err);
  EXPECT_EQ(err, 1000u);
  QoAsCbResetForTest();
  QoAsCbBuiltinResetForTest();
}

}  // namespace

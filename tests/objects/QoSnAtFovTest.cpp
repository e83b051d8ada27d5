// AtFieldOfView over a real area target: a nadir cone above points of a long east-west
// strip, the strip's edge seen by its boundary points, its inside by the pattern's rays.
#include <gtest/gtest.h>

#include <cmath>

#include "AreaTargetTestTree.h"
#include "SensorTestText.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "core/QoMMem.h"
#include "objects/sensors/QoSnAccess.h"
#include "objects/sensors/QoSnShapes.h"
#include "objects/sensors/QoSnTypes.h"

namespace {

// Evaluates QoSnAtFovValue for a nadir-looking simple cone placed over or beside a strip 30
// degrees long and 2 degrees wide. SetUp builds the strip and gathers its access data, the outline
// list and the pattern in d_, which the value function receives as args.prepared. Cone has to run
// before Above, because it fills in the outline and half angle that belong to the current cone.
// Above then places the sensor and returns the value.
class SnAtFovTest : public attest::AreaTree {
 protected:
  void SetUp() override {
    AreaTree::SetUp();
    at_ = MakeAt("strip");
    // 30 degrees east to west, 2 degrees north to south
    ASSERT_EQ(Ring(AtPath("strip"), {{-1, -15}, {-1, 15}, {1, 15}, {1, -15}}), 0u);
    QoErr e = 0;
    QoSnPatternTypesFree(e);
    QoSnRegisterSimpleCone(e);
    pattern_.type = QoSnFindPatternType("SimpleCone", e);
    pattern_.type->newData(nullptr, nullptr, &pattern_.data, e);
    outlines_ = QoUtListCreate(QoSnOutlineFree, nullptr, QO_LIST_APPEND, e);
    ExecFirst(AtPath("strip").c_str(), QO_LOCAL, "AtToSnAccessInit",
              reinterpret_cast<QoWord>(&d_.area), e);
    ASSERT_EQ(e, 0u);
    d_.outlines = outlines_;
    d_.fov = QoTSnFovData{1, &pattern_};
  }
  void TearDown() override {
    QoErr e;
    QoMMemFree(d_.area.normals, e);
    QoUtListDelete(outlines_, e);
    pattern_.type->freeData(pattern_.data, e);
    // pattern_ is a member and not a heap block, so its data and type are released one by one,
    // before the type list goes.
    QoSnPatternTypeFree(pattern_.type, e);
    QoSnPatternTypesFree(e);
    AreaTree::TearDown();
  }
  // The outline, half angle and cosine in d_ all derive from the cone, so they change together;
  // setting the cone alone would leave them describing the previous case.
  void Cone(double eta) {
    static_cast<QoTSnSimpleCone*>(pattern_.data)->cone = eta;
    QoErr e = 0;
    QoUtListClear(outlines_, e);
    pattern_.type->outline(pattern_.data, outlines_, e);
    d_.halfAngle = eta;
    d_.cosHalfAngle = std::cos(eta);
    d_.circleSet = 0;
  }
  // The value of a sensor at height h above (lat, lon), looking at its nadir.
  double Above(double lat, double lon, double h, bool attitude = true) {
    QoErr e = 0;
    double lla[3] = {lat * attest::kDeg, lon * attest::kDeg, h}, p[3];
    QoAsCb1PtLLAToCart(Earth(), lla, nullptr, p, nullptr, e);
    QoTIvObjState own{}, other{};
    QoTIvStateCache& c = own.cache;
    const double* centroid = at_->defn->centroid;
    const double n = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    // Nadir here points at the body's centre. North serves as the second axis, which works because
    // the cases stay away from the poles, where the two would be parallel.
    const double nadir[3] = {-p[0] / n, -p[1] / n, -p[2] / n}, north[3] = {0, 0, 1};
    const QoTAsQuat q = AxesWithZ(nadir, north);
    for (int i = 0; i < 3; ++i) {
      c.position[i] = p[i];
      c.relPosition[i] = centroid[i] - p[i];
    }
    if (attitude) {
      // When skipped, the quaternion keeps the zeros of its initialisation, and that stands for a
      // missing attitude.
      c.attitude[0] = q.q1, c.attitude[1] = q.q2, c.attitude[2] = q.q3, c.attitude[3] = q.q4;
    }
    c.attFrame = 1;
    c.centralBody = other.cache.centralBody = Earth();
    QoTIvEvalArgs args{};
    args.own = &own;
    args.other = &other;
    args.prepared = &d_;
    return QoSnAtFovValue(0.0, &args);
  }
  QoTAreaTarget* at_ = nullptr;
  QoTSnPattern pattern_{};
  QoTList* outlines_ = nullptr;
  QoTSnAtFovData d_{};
};

TEST_F(SnAtFovTest, AnyPartOfTheAreaInsideThePattern) {
  struct Case {
    double lat, lon, h, coneDeg;
    double want;
    const char* why;
  };
  // At 15.1 degrees east the edge is 0.1 degree away, about 11.1 km on the ground. From 500 km up
  // that is atan(11.1 / 500), about 1.3 degrees off nadir: inside a 2 degree cone, outside a 0.5
  // degree one.
  const Case cases[] = {
      {0, 0, 500e3, 1, 1, "over the middle: the rays meet the ground inside"},
      {0, 10, 500e3, 1, 1, "ten degrees east along the strip, still inside"},
      {10, 0, 500e3, 1, 0, "ten degrees north: off the narrow side"},
      {0, 15.1, 500e3, 2, 1, "just past the east edge: the edge's points are in the cone"},
      {0, 15.1, 500e3, 0.5, 0, "the same with a cone too narrow to reach the edge"},
      {0, 40, 500e3, 10, 0, "far to the east"},
      {0, 0, 10 * 6378137.0, 30, 1, "far out: the whole body inside the pattern"},
  };
  for (const Case& c : cases) {
    Cone(c.coneDeg * attest::kDeg);
    EXPECT_EQ(Above(c.lat, c.lon, c.h), c.want) << c.why;
  }
  // no attitude: nothing is seen
  Cone(1 * attest::kDeg);
  EXPECT_EQ(Above(0, 0, 500e3, false), 0.0);
  // the edge seen steeply enough, or not, with the area's minimum elevation
  Cone(2 * attest::kDeg);
  // The nearest edge point sees the sensor at about 88.6 degrees elevation, so a minimum of 80
  // passes and 89.9 fails.
  d_.sinMinElevation = std::sin(80 * attest::kDeg);
  EXPECT_EQ(Above(0, 15.1, 500e3), 1.0);
  d_.sinMinElevation = std::sin(89.9 * attest::kDeg);
  EXPECT_EQ(Above(0, 15.1, 500e3), 0.0);
}

}  // namespace

// A vehicle's own constraint on a real access search: the intervals end where the
// constraint's value crosses its bound.
#include "AccessTestTree.h"
#include "astro/bodies/QoAsCbToCb.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "objects/vehicles/QoVeConstr.h"

namespace ivtest {
namespace {

class VehicleConstraintAccess : public AccessTree {
 protected:
  void RegisterTypes() override {
    AccessTree::RegisterTypes();
    QoErr e = 0;
    QoVeRegisterConstraints(Sets, e);
    ASSERT_EQ(e, 0u);
  }
  // every vehicle type applies to facilities here
  static QoTList* Sets(char) {
    static QoTList* l = nullptr;
    l = Classes({"Facility", "Target", "Satellite"});
    return l;
  }
};

// The Sun's elevation over the local horizontal of a point fixed in the Earth's frame.
double SunElevation(const double* r, double t) {
  QoErr e = 0;
  QoTAsCentBody* cb = QoAsCbGetDefault(e);
  double si[3], sf[3];
  QoAsCbSunPos(cb, t, si, nullptr, e);
  QoAsCbInertialToFixed1Pt(cb, si, nullptr, t, sf, nullptr, e);
  const double d[3] = {sf[0] - r[0], sf[1] - r[1], sf[2] - r[2]};
  const double c = (d[0] * r[0] + d[1] * r[1] + d[2] * r[2]) /
                   (std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) *
                    std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]));
  return kPi() / 2 - std::acos(c);
}

TEST_F(VehicleConstraintAccess, SunElevationBoundsTheAccessOfAStillSatellite) {
  // a satellite held 20 000 km above a facility for a day: the facility always sees it,
  // and the satellite's own limit keeps the hours the Sun stands 10 degrees over its horizon
  const double p[3] = {2.0e7, 0, 0}, v[3] = {0, 0, 0};
  W().sat = Line(p, v, 0, 86400, 3600);
  W().interval = {0.0, 86400.0, 0, nullptr};
  const std::string fac = MakeFacility("fac1", 0, 0, 0);
  const std::string sat = Make(kSatSlot, "sat1");
  const double bound = 10 * kDeg;
  SetLimits(sat, "SunElevationAngle", true, bound, false, 0);
  QoErr err = 0;
  QoTIvAccess* acc = QoIvGetAccess(fac.c_str(), sat.c_str(), nullptr, 1, 0, 0, err);
  ASSERT_EQ(err, 0u);
  ASSERT_NE(acc, nullptr);
  const auto got = Intervals(acc->intervals);
  ASSERT_FALSE(got.empty());
  int edges = 0;
  for (auto [a, b] : got) {
    EXPECT_GT(SunElevation(p, 0.5 * (a + b)), bound);
    for (double t : {a, b}) {
      if (t <= 0 || t >= 86400) continue;
      EXPECT_NEAR(SunElevation(p, t), bound, 1e-6) << t;
      ++edges;
    }
  }
  EXPECT_GE(edges, 1);
  // the gaps between are below the bound
  for (size_t i = 1; i < got.size(); ++i)
    EXPECT_LT(SunElevation(p, 0.5 * (got[i - 1].second + got[i].first)), bound);
}

}  // namespace
}  // namespace ivtest

// Facility to satellite over 7 days against the reference of tools/make_access_reference.py
// (skyfield's SGP4 and find_events, every edge refined with scipy's brentq to 1 us).
#include <cstring>
#include <fstream>
#include <sstream>

#include "AccessTestTree.h"
#include "FacSatAccessRef.h"
#include "astro/geometry/QoAsPosVel.h"

namespace ivtest {
namespace {

using Reference = FacSatAccessRef;
// Computes a week of facility-to-satellite access and compares each interval, and the constraint
// that ends it, with an independently made reference. The ephemeris must be loaded and the
// interval set before the access is asked for. The first test checks the interpolation of that
// ephemeris separately, so an edge error in the second can be told from a fixture error.
Reference ReadReference() { return ReadFacSatAccessRef(); }

// The constraint that ends the access at t: the first one, in stage order, whose own
// intervals have an edge there (later stages only see the intervals earlier ones left).
std::string LimitAt(const QoTIvAccess* acc, double t, bool start) {
  // Stays empty when no constraint has an edge at t, and the comparison with the reference's limit
  // name then fails.
  std::string found;
  for (int32_t i = 0; acc->stages && i < acc->stages->count; ++i) {
    auto* st = static_cast<const QoTIvStage*>(acc->stages->entries[i]);
    for (int32_t j = 0; st->constraints && j < st->constraints->count; ++j) {
      auto* c = static_cast<const QoTIvConstraint*>(st->constraints->entries[j]);
      // Compares starts with starts and stops with stops, so an interval that merely ends at t
      // does not explain an access that begins there.
      for (auto [a, b] : Intervals(c->intervals))
        if (std::fabs((start ? a : b) - t) < 1e-9) return c->name;
    }
  }
  return found;
}

class ReferenceAccess : public AccessTree {};

TEST_F(ReferenceAccess, FixtureInterpolatesBelowOneMillimetre) {
  std::vector<std::vector<double>> mids;
  ASSERT_TRUE(ReadEphemeris(std::string(PYX_TEST_DATA_DIR) + "/access/iss_ecf.e", W().sat, &mids));
  ASSERT_EQ(mids.size(), 4u);
  const Table& t = W().sat;
  // Each row holds a time and then x, y and z, hence the offset of one between m and p.
  for (const auto& m : mids) {
    double p[3], v[3];
    QoErr err = 0;
    QoAsPosVelInterp(m[0], t.times.data(), t.pos.data(), t.vel.data(),
                     static_cast<int32_t>(t.times.size()), 0, t.order, p, v, err);
    ASSERT_EQ(err, 0u);
    const double d = std::hypot(p[0] - m[1], p[1] - m[2], p[2] - m[3]);
    EXPECT_LT(d, 1e-3) << "at " << m[0];
  }
}

TEST_F(ReferenceAccess, SevenDaysAgreeToAMillisecond) {
  ASSERT_TRUE(
      ReadEphemeris(std::string(PYX_TEST_DATA_DIR) + "/access/iss_ecf.e", W().sat, nullptr));
  const Reference ref = ReadReference();
  ASSERT_EQ(ref.accesses.size(), 28u);
  W().interval = {0.0, 7 * 86400.0, 0, nullptr};
  const std::string fac = MakeFacility("fac1", ref.lat, ref.lon, ref.alt);
  const std::string sat = Make(kSatSlot, "sat1");
  SetLimits(fac, "ElevationAngle", true, ref.minEl * kDeg, false, 0);
  SetLimits(fac, "Range", false, 0, true, ref.maxRange);
  QoErr err = 0;
  QoTIvAccess* acc = QoIvGetAccess(fac.c_str(), sat.c_str(), nullptr, 1, 0, 0, err);
  ASSERT_EQ(err, 0u);
  ASSERT_NE(acc, nullptr);
  const auto got = Intervals(acc->intervals);
  // Equal sizes are asserted first, because the loop uses one index for both lists.
  ASSERT_EQ(got.size(), ref.accesses.size());
  double worst = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    const auto& r = ref.accesses[i];
    EXPECT_NEAR(got[i].first, r.start, 1e-3) << "start of access " << i;
    EXPECT_NEAR(got[i].second, r.stop, 1e-3) << "stop of access " << i;
    // Keeps the largest error of either edge, so the recorded property shows how much of the 1 ms
    // is used.
    worst = std::max({worst, std::fabs(got[i].first - r.start), std::fabs(got[i].second - r.stop)});
    EXPECT_EQ(LimitAt(acc, got[i].first, true), r.startLimit) << "access " << i;
    EXPECT_EQ(LimitAt(acc, got[i].second, false), r.stopLimit) << "access " << i;
  }
  RecordProperty("worst_edge_error_us", std::to_string(worst * 1e6));
}

}  // namespace
}  // namespace ivtest

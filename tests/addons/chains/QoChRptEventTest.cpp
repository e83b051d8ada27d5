// The chain's event reports over Fac1 -> Sat1 and Sat1 -> Sat4.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ChainWorld.h"
#include "addons/chains/QoChain.h"
#include "core/QoMMem.h"
#include "reports/QoRpData.h"
#include "time/QoUtInterval.h"

namespace {

using chtest::Ivs;

using ReqChRptEvent = chtest::Request;

// Reads the first piece of the first strand's set only, so it fits answers with head 1. T must be
// the row's real value type. A missing name gives an empty vector. For char* the pointers are
// copied but not the texts, so these must be used before Free(a).
template <class T>
std::vector<T> Col(const QoTRpDataResult* a, const char* name) {
  std::vector<T> out;
  auto* set = static_cast<const QoTRpDataSet*>(a->list->entries[0]);
  auto* rows =
      static_cast<const QoTList*>(static_cast<const QoTUtInterval*>(set->list->entries[0])->extra);
  for (int32_t i = 0; i < rows->count; ++i) {
    auto* r = static_cast<const QoTRpDataRow*>(rows->entries[i]);
    if (std::string(r->name) != name) continue;
    for (int32_t k = 0; k < r->count; ++k) out.push_back(static_cast<const T*>(r->values)[k]);
  }
  return out;
}

class ChainEventReports : public chtest::World {
 protected:
  void SetUp() override {
    World::SetUp();
    Objects();
    // One strand has a ground end and the other has none, which decides whether a Sun elevation
    // can be given.
    Make("Chain", "fs", {"Facility/Fac1", "Satellite/Sat1"});
    Make("Chain", "ss", {"Satellite/Sat1", "Satellite/Sat4"});
  }
  QoTRpDataResult* Ask(const std::string& rel, const char* service, QoTRpDataRequest* rq) {
    QoErr e = 0;
    return reinterpret_cast<QoTRpDataResult*>(
        ExecFirst(P(rel).c_str(), QO_LOCAL, service, reinterpret_cast<QoWord>(rq), e));
  }
  // Message texts (head 2) are freed one at a time before their list and record; sets of strands
  // go through the library's release function.
  static void Free(QoTRpDataResult* a) {
    QoErr e = 0;
    if (a && a->head == 2) {
      for (int32_t i = 0; i < a->list->count; ++i) QoMMemFree(a->list->entries[i], e);
      QoUtListDeleteShallow(a->list, e);
      QoMMemFree(a, e);
    } else if (a) {
      QoRpDataAnswerFree(a, 0, e);
    }
  }
};

TEST_F(ChainEventReports, OneEventPerPiece) {
  const Ivs& acc = chtest::Ref().links.at({"Fac1", "Sat1"});
  // the second period cuts the second access: its acquisition is the period's start
  const double cut = 0.5 * (acc[1].start + acc[1].stop);
  const Ivs periods = {{0, acc[0].stop + 1}, {cut, 86400}};
  const std::vector<const char*> names = {"Strand Name", "Event",     "ETime",
                                          "Elevation",   "Range",     "Solar Elev",
                                          "From Lat",    "From Pass", "To Pass"};
  ReqChRptEvent aos(periods, "AOS", names);
  QoTRpDataResult* a = Ask("Chain/fs", "EventData", &aos.rq);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->head, 1);
  EXPECT_STREQ(static_cast<QoTRpDataSet*>(a->list->entries[0])->name, "Fac1 to Sat1");
  const auto t = Col<double>(a, "ETime");
  ASSERT_EQ(t.size(), acc.size());
  EXPECT_NEAR(t[0], acc[0].start, 1e-3);
  // The period's start is handed through as it is, so it must match almost to the last bit, unlike
  // a computed edge, which gets a millisecond.
  EXPECT_DOUBLE_EQ(t[1], cut);
  const auto el = Col<double>(a, "Elevation");
  // The first access begins as the satellite climbs through 10 degrees. The cut one begins in
  // mid-pass, so its elevation must be higher.
  EXPECT_NEAR(el[0], 10 * chtest::kDeg, 2e-4);
  EXPECT_GT(el[1], 10 * chtest::kDeg);
  // The bound is just above pi/2 in radians. It also rules out the -91 that is answered when no
  // end is on the ground.
  for (double s : Col<double>(a, "Solar Elev")) EXPECT_LT(std::fabs(s), 1.5708);
  EXPECT_NEAR(Col<double>(a, "From Lat")[0], 38.0 * chtest::kDeg, 1e-9);
  EXPECT_STREQ(Col<char*>(a, "From Pass")[0], "N/A");
  EXPECT_STRNE(Col<char*>(a, "To Pass")[0], "N/A");
  EXPECT_STREQ(Col<char*>(a, "Event")[0], "AOS");
  // Copied out now because the comparison with the closest approach comes after this answer is
  // freed.
  const auto aosRange = Col<double>(a, "Range");
  Free(a);
  ReqChRptEvent tca(periods, "TCA", names);
  a = Ask("Chain/fs", "EventData", &tca.rq);
  const auto tcaRange = Col<double>(a, "Range");
  const auto tcaT = Col<double>(a, "ETime");
  ASSERT_EQ(tcaRange.size(), aosRange.size());
  // a whole pass comes closest inside it; a cut one may be closest at its cut start
  EXPECT_LT(tcaRange[0], aosRange[0]);
  EXPECT_GT(tcaT[0], acc[0].start);
  // The acquisition is itself a moment of the piece, so the closest approach can never be farther
  // away, only equal when the piece is closest at its start.
  for (size_t k = 0; k < tcaRange.size(); ++k) EXPECT_LE(tcaRange[k], aosRange[k]);
  Free(a);
}

TEST_F(ChainEventReports, ClosestApproachWithBothEnds) {
  ReqChRptEvent r({{0, 86400}}, nullptr,
                  {"Strand Name", "Time of Closest Approach", "Range", "From Object-vX",
                   "To Object-vX", "To Object-vY", "To Object-X"});
  QoTRpDataResult* a = Ask("Chain/fs", "TCAEphData", &r.rq);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->head, 1);
  const auto fv = Col<double>(a, "From Object-vX");
  const auto vx = Col<double>(a, "To Object-vX");
  const auto vy = Col<double>(a, "To Object-vY");
  ASSERT_FALSE(fv.empty());
  for (size_t k = 0; k < fv.size(); ++k) {
    EXPECT_EQ(fv[k], 0.0);  // a facility answers no velocity
    // x and y are taken together because either one alone may pass through zero while the
    // satellite moves at full speed.
    EXPECT_GT(std::hypot(vx[k], vy[k]), 1000.0);
  }
  Free(a);
  // neither end on the ground: no sun elevation
  ReqChRptEvent s({{0, 86400}}, "AOS", {"Solar Elev"});
  a = Ask("Chain/ss", "EventData", &s.rq);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->head, 1);
  // -91 lies outside the range of an elevation in degrees as well as in radians, so it cannot be
  // mistaken for a real value.
  for (double v : Col<double>(a, "Solar Elev")) EXPECT_EQ(v, -91.0);
  Free(a);
  Make("Chain", "fsf", {"Facility/Fac1", "Satellite/Sat1", "Facility/Fac2"});
  // The same request on a chain of three members: its strands have three objects, so the event
  // service answers with a message.
  a = Ask("Chain/fsf", "EventData", &s.rq);
  ASSERT_EQ(a->head, 2);
  EXPECT_STREQ(static_cast<const char*>(a->list->entries[0]),
               "There are no 2 object strands in this chain");
  Free(a);
}

TEST_F(ChainEventReports, SunElevationAtTheGroundEndAgainstErfa) {
  Make("Chain", "sf", {"Satellite/Sat1", "Facility/Fac1"});
  const Ivs& acc = chtest::Ref().links.at({"Fac1", "Sat1"});
  // the script's Sun elevations at Fac1 at each start and stop, from python3-erfa's Sun as
  // tools/make_sun_angle_reference.py takes it
  const auto sun = chtest::AngleRefRows("SUN");
  // Two rows per access, the start and then the stop. The index further down relies on this order.
  ASSERT_EQ(sun.size(), 2 * acc.size());
  // the site at either end of the strand
  for (const char* chain : {"Chain/fs", "Chain/sf"})
    for (const auto& [group, end] : {std::pair{"AOS", 0}, std::pair{"LOS", 1}}) {
      SCOPED_TRACE(std::string(chain) + " " + group);
      ReqChRptEvent r({{0, 86400}}, group, {"ETime", "Solar Elev"});
      QoTRpDataResult* a = Ask(chain, "EventData", &r.rq);
      ASSERT_NE(a, nullptr);
      ASSERT_EQ(a->head, 1);
      const auto t = Col<double>(a, "ETime");
      const auto el = Col<double>(a, "Solar Elev");
      // t and el are copies, so the answer can go before the checks, and a failed ASSERT below
      // leaves nothing behind.
      Free(a);
      ASSERT_EQ(t.size(), acc.size());
      ASSERT_EQ(el.size(), acc.size());
      for (size_t k = 0; k < t.size(); ++k) {
        // For the second access (k = 1) at LOS, end is 1 and the row is sun[3]. want[0] is the
        // time and want[1] the elevation in radians.
        const std::vector<double>& want = sun[2 * k + static_cast<size_t>(end)];
        // The times must agree first, because an elevation taken at another moment would say
        // nothing about the Sun's position.
        ASSERT_NEAR(t[k], want[0], 1e-3) << k;
        EXPECT_NEAR(el[k], want[1], 1e-5) << k;
      }
    }
}

}  // namespace

// Chains and constellations as coverage assets, over a stand-in of the coverage module's
// generic asset computation that covers wherever it is let.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../coverage/CoverageTestGrid.h"
#include "ChainWorld.h"
#include "addons/chains/QoChCoverage.h"
#include "addons/chains/QoChain.h"
#include "core/QoMMem.h"
#include "time/QoUtInterval.h"

namespace {

using chtest::Ivs;
using chtest::Near;
using chtest::Of;

struct Call {
  std::string path;
  bool restricted;
  uintptr_t status;
};
// The list is static and so outlives a test; SetUp empties it, or the call counts of one test
// would include those of the test before.
std::vector<Call>& Calls() {
  static std::vector<Call> c;
  return c;
}
// The constraint caches only pass through the chain: plain numbers stand for them.
QoTList* Cache(uintptr_t n) { return reinterpret_cast<QoTList*>(n); }
// Undoes Cache: the pointer is only a number in disguise and must never be followed.
uintptr_t Number(const QoTList* c) { return reinterpret_cast<uintptr_t>(c); }

// Covers all day, inside the restriction when there is one; answers cache + 100.
QoTList* Everywhere(const char* path, QoWord, QoTCvComputeRequest* rq, QoErr& err) {
  err = 0;
  // One check for three flags: with each at 1 the sum is 3, and one left at 0 beside two ones
  // gives 2.
  EXPECT_EQ(rq->flags + rq->secondFlag + rq->noReference, 3);
  Calls().push_back({path, rq->availability != nullptr, Number(rq->constraintCache)});
  QoTList* l = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  // The union with nothing gives the answer a list of its own, so a test can delete both the
  // answer and the availability it passed in.
  if (rq->availability) {
    QoUtIntervalListUnion(rq->availability, nullptr, l, err);
  } else {
    auto* iv = QoMMemNew<QoTUtInterval>(err);
    iv->stop = 86400;
    QoUtListAddEntry(iv, l, err);
  }
  // The tests start from numbers below 100, so a value above 100 afterwards shows that this cache
  // went in and came back: 3 becomes 103.
  rq->constraintCache = Cache(Number(rq->constraintCache) + 100);
  return l;
}

class ChainCoverage : public chtest::World {
 protected:
  void SetUp() override {
    World::SetUp();
    Objects();
    Calls().clear();
    // The function set here is shared by the whole program. TearDown takes it out again, so that
    // ChainCoverageGrid runs on the module's own computation.
    QoChSetCoverageAssetFn(Everywhere);
  }
  void TearDown() override {
    QoChSetCoverageAssetFn(nullptr);
    World::TearDown();
  }
  // Sends the request by address, so what the callee writes into rq is seen by the test. The list
  // that comes back is the caller's to delete.
  QoTList* Cover(const std::string& rel, QoTCvComputeRequest& rq, QoErr& e) {
    e = 0;
    return reinterpret_cast<QoTList*>(
        ExecFirst(P(rel).c_str(), QO_LOCAL, "ComputeCoverage", reinterpret_cast<QoWord>(&rq), e));
  }
};

TEST_F(ChainCoverage, AChainCoversThroughItsLastObjectWhileComplete) {
  Make("Chain", "fs", {"Facility/Fac1", "Satellite/Sat1"});
  QoTChain* c = Ch("Chain/fs");
  // With automatic computing off the chain has no results yet, so the coverage call itself must
  // get them computed and then leave this setting at 0.
  c->autoCompute = 0;
  QoTCvComputeRequest rq{"x", 0, 0, 0, nullptr, 1, Cache(3), nullptr};
  QoErr e = 0;
  QoTList* got = Cover("Chain/fs", rq, e);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(c->autoCompute, 0);  // the state it had
  EXPECT_TRUE(Near(Of(got), chtest::Ref().links.at({"Fac1", "Sat1"}), 1e-3));
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].path, P("Satellite/Sat1"));
  EXPECT_EQ(Number(rq.constraintCache), 103u);  // written back
  QoUtListDelete(got, e);
  // the request's availability cuts it further
  QoTList* avail = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  auto* iv = QoMMemNew<QoTUtInterval>(e);
  iv->stop = 50000;
  QoUtListAddEntry(iv, avail, e);
  rq.availability = avail;
  got = Cover("Chain/fs", rq, e);
  for (const auto& x : Of(got)) EXPECT_LE(x.stop, 50000.0);
  // A strictly smaller count means that at least one access was dropped whole; merely cutting one
  // short at 50000 would leave the count as it was.
  EXPECT_LT(got->count, static_cast<int32_t>(chtest::Ref().links.at({"Fac1", "Sat1"}).size()));
  QoUtListDelete(got, e);
  QoUtListDelete(avail, e);
  EXPECT_EQ(ExecFirst(P("Chain/fs").c_str(), QO_LOCAL, "CoverageChildren", 0, e), 0);
}

TEST_F(ChainCoverage, AChainEndingInAConstellationCoversThroughItsStrands) {
  Make("Constellation", "con", {"Satellite/Sat2", "Satellite/Sat3", "Satellite/Sat1"});
  Make("Chain", "fc", {"Facility/Fac2", "Satellite/Sat4", "Constellation/con"});
  // the coverage module's sub-asset entries, by object; the region caches are asked
  QoTCvAsset entries[3] = {};
  QoErr e = 0;
  // The entries live on the stack, so the list must not own them: deleting it frees the list
  // alone.
  QoTList* el = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  const char* sats[3] = {"Satellite/Sat2", "Satellite/Sat3", "Satellite/Sat1"};
  for (int k = 0; k < 3; ++k) {
    entries[k].object = reinterpret_cast<QoWord>(QoUtGetInstData(P(sats[k]).c_str(), e));
    // Point caches get the odd numbers 1, 3, 5 and region caches the even 2, 4, 6, so no two
    // caches can be mistaken for each other.
    entries[k].pointCache = Cache(2 * k + 1);
    entries[k].regionCache = Cache(2 * k + 2);
    QoUtListAddEntry(&entries[k], el, e);
  }
  QoTCvComputeRequest rq{"x", 0, 0, 0, nullptr, 0, nullptr, el};
  QoTList* got = Cover("Chain/fc", rq, e);
  ASSERT_NE(got, nullptr);
  QoTChain* c = Ch("Chain/fc");
  // each member covers inside its object strand; one in no strand is not asked
  std::vector<std::string> asked;
  for (const Call& x : Calls()) asked.push_back(x.path);
  std::vector<std::string> want;
  // The expected members come from the chain's own object strands. Fac2 falls out by the prefix,
  // and Sat4 by name because it is a chain member of its own and not part of the constellation.
  for (int32_t i = 0; i < c->objectStrands->count; ++i) {
    auto* s = static_cast<const QoTChStrand*>(c->objectStrands->entries[i]);
    if (std::string(s->name).rfind("Satellite/Sat", 0) == 0 &&
        std::string(s->name) != "Satellite/Sat4")
      want.push_back(P(s->name));
  }
  // Without this, two empty lists would compare equal and the test would pass with nobody asked.
  ASSERT_FALSE(want.empty());
  // Both lists are sorted because the order in which members are asked is not part of the check.
  std::sort(asked.begin(), asked.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(asked, want);
  for (int32_t i = 0; i < got->count; ++i)
    EXPECT_NE(static_cast<const QoTUtInterval*>(got->entries[i])->extra, nullptr);
  // the second status words, written back for the members asked
  int32_t written = 0;
  // An asked member's region cache has gone up by 100, for example from 2 to 102, while one not
  // asked stays at 6 or less. Point caches must keep their small numbers.
  for (const auto& x : entries) {
    written += Number(x.regionCache) > 100 ? 1 : 0;
    EXPECT_LT(Number(x.pointCache), 100u);
  }
  EXPECT_EQ(written, static_cast<int32_t>(want.size()));
  QoUtListDelete(got, e);
  auto* children = reinterpret_cast<QoTList*>(
      ExecFirst(P("Chain/fc").c_str(), QO_LOCAL, "CoverageChildren", 0, e));
  ASSERT_NE(children, nullptr);
  // All three members are listed, whether or not they are in a strand.
  EXPECT_EQ(children->count, 3);
  QoUtListDelete(children, e);
  QoUtListDelete(el, e);
  EXPECT_EQ(ExecFirst(P("Chain/fc").c_str(), QO_LOCAL, "AvailableTimes", 0, e), 0);
}

TEST_F(ChainCoverage, ConstellationsCoverThroughEachMember) {
  ASSERT_TRUE(New("Constellation", "empty"));
  QoTCvComputeRequest rq{"x", 0, 0, 0, nullptr, 1, nullptr, nullptr};
  QoErr e = 0;
  EXPECT_EQ(Cover("Constellation/empty", rq, e), nullptr);
  Make("Constellation", "two", {"Satellite/Sat2", "Satellite/Sat3"});
  QoTList* got = Cover("Constellation/two", rq, e);
  ASSERT_NE(got, nullptr);
  // Both members answer the same span, 0 to 86400, and the count of 2 shows that equal intervals
  // are kept side by side and not merged.
  EXPECT_EQ(got->count, 2);
  // The calls were not cleared after the empty constellation, so exactly two also proves that it
  // asked nobody.
  ASSERT_EQ(Calls().size(), 2u);
  EXPECT_FALSE(Calls()[0].restricted);
  QoUtListDelete(got, e);
  EXPECT_EQ(ExecFirst(P("Constellation/two").c_str(), QO_LOCAL, "ValidCoverageObject", 0, e), 1);
}

}  // namespace

namespace {

// The same entries on the coverage module's own computation: a band of grid points around the
// first site covered by the chain Fac1 -> Sat1.
class ChainCoverageGrid : public chtest::World {
 protected:
  void SetUp() override {
    World::SetUp();
    Objects();
  }
  // The satellite's accesses to a target standing at the point, over the definition's interval.
  chtest::Ivs Direct(const QoTCvDefinition* d, double lat, double lon) {
    const std::string probe = P("Target/probe");
    QoErr e = 0;
    // One target serves every grid point: the first call creates it and later calls only move it.
    // The error of a failed lookup is cleared before the creation.
    if (!QoUtGetInstData(probe.c_str(), e) || e) {
      e = 0;
      QoUtCreateInst(P("Target").c_str(), "probe", e);
    }
    const double pos[3] = {lat, lon, 0};
    e = 0;
    ExecFirst(probe.c_str(), QO_LOCAL, "SetPos", reinterpret_cast<QoWord>(pos), e);
    QoTList* w = nullptr;
    QoCvAddAccess(&w, d->interval->start, d->interval->stop, 0, e);
    QoTCvComputeRequest req{probe.c_str(), 1, 1, 1, w, 1, nullptr, nullptr};
    auto* got = reinterpret_cast<QoTList*>(
        QoCvComputeCoverage(P("Satellite/Sat1").c_str(), 0, reinterpret_cast<QoWord>(&req), e));
    // The spans are copied out as plain values before the lists they came from are deleted.
    chtest::Ivs out = Of(got);
    QoUtListDelete(got, e);
    QoUtListDelete(req.constraintCache, e);
    QoUtListDelete(w, e);
    return out;
  }
};

// Compares every pair, so {0, 10} with {5, 8} and {9, 20} gives {5, 8} and {9, 10}. The result is
// in time order when both inputs are sorted and free of overlaps.
chtest::Ivs Intersect(const chtest::Ivs& a, const chtest::Ivs& b) {
  chtest::Ivs out;
  for (const auto& x : a)
    for (const auto& y : b) {
      const double s = std::max(x.start, y.start), t = std::min(x.stop, y.stop);
      // Pairs that do not meet give a negative length and are dropped here too, along with
      // overlaps of a millisecond or less.
      if (t - s > 0.001) out.push_back({s, t});
    }
  return out;
}

TEST_F(ChainCoverageGrid, APointIsCoveredByTheAccessWithinTheCompleteIntervals) {
  Make("Chain", "fs", {"Facility/Fac1", "Satellite/Sat1"});
  QoTChain* c = Ch("Chain/fs");
  c->autoCompute = 0;
  QoErr err = 0;
  QoUtCreateInst(P("CoverageDefinition").c_str(), "cov", err);
  ASSERT_EQ(err, 0u);
  const std::string path = P("CoverageDefinition/cov");
  auto* d = reinterpret_cast<QoTCvDefinition*>(QoUtGetInstData(path.c_str(), err));
  ASSERT_NE(d, nullptr);
  // The site is in degrees, while grid points and resolutions are in radians; kDeg converts
  // between them.
  const double lat = chtest::Ref().sites.at("Fac1")[0];
  const double lon = chtest::Ref().sites.at("Fac1")[1];
  cvtest::LatitudeBand(d, lat - 5, lat + 5);
  d->grid.latRes = d->grid.lonRes = 3.4 * chtest::kDeg;  // one level of points
  QoCvBuildGrid(path.c_str(), d, err);
  ASSERT_EQ(err, 0u);
  QoCvAddAsset(path.c_str(), d, reinterpret_cast<QoWord>(c), err);
  ASSERT_EQ(err, 0u);
  QoCvComputeAccesses(path.c_str(), d, nullptr, err);
  ASSERT_EQ(err, 0u);
  ASSERT_NE(d->grid.regions, nullptr);
  EXPECT_EQ(c->autoCompute, 0);  // put back after the chain computed for the grid
  // Read only after the accesses are computed, since that step makes the chain compute its
  // complete intervals.
  const chtest::Ivs complete = Of(c->complete);
  ASSERT_FALSE(complete.empty());
  int32_t covered = 0, points = 0;
  // The longitude difference is folded into -180 to 180 before its size is tested, so 359 against
  // -2 counts as 1 degree apart and not 361.
  for (int32_t i = 0; i < d->grid.regions->count; ++i)
    for (QoTCvPoint* p : cvtest::Points(static_cast<QoTCvRegion*>(d->grid.regions->entries[i]))) {
      // the points near the site, where the satellite is seen while the site sees it
      if (std::fabs(std::remainder(p->longitude / chtest::kDeg - lon, 360.0)) > 12) continue;
      const chtest::Ivs got = Of(QoCvPointAccesses(p));
      const chtest::Ivs want = Intersect(Direct(d, p->latitude, p->longitude), complete);
      // A difference in size ends the test here, which keeps want[k] below within its bounds.
      ASSERT_EQ(got.size(), want.size()) << points;
      for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_NEAR(got[k].start, want[k].start, 1e-3);
        EXPECT_NEAR(got[k].stop, want[k].stop, 1e-3);
      }
      covered += !got.empty();
      ++points;
    }
  // These two guard against an empty pass: enough points must have been compared, and at least one
  // must have had an access.
  EXPECT_GT(points, 5);
  EXPECT_GT(covered, 0);
}

}  // namespace

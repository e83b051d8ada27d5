// The availability matrix and the cost strands: the matrix operations on small matrices, and
// the cost strands of Fac1 -> constellation -> Fac2 against the least-hop paths that
// tools/make_chain_reference.py finds with scipy at every event time of the same links.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ChainWorld.h"
#include "addons/chains/QoChAvailMtx.h"
#include "addons/chains/QoChain.h"
#include "core/QoMMem.h"
#include "time/QoUtInterval.h"

namespace {

using chtest::Ivs;
using chtest::Of;

QoTList* List(const Ivs& v) {
  QoErr e = 0;
  QoTList* l = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  for (const auto& iv : v) {
    auto* c = QoMMemNew<QoTUtInterval>(e);
    c->start = iv.start;
    c->stop = iv.stop;
    QoUtListAddEntry(c, l, e);
  }
  return l;
}

const QoTChAvailType* T(const char* name) { return QoChFindAvailType(name); }

class ChainAvail : public chtest::World {
 protected:
  void SetUp() override {
    World::SetUp();
    chtest::Chains30() = true;
    RegisterAvailTypes();
  }
};

TEST_F(ChainAvail, MatrixOperations) {
  QoErr e = 0;
  QoTChAvailCell** m = QoChAvailMatrixNew(3, e);
  ASSERT_NE(m, nullptr);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(m[i][j].type, T(i == j ? "Always Active" : "Always Inactive"));
      EXPECT_EQ(m[i][j].defaultIn, i == j ? T("Access") : nullptr);
      EXPECT_EQ(m[i][j].data, nullptr);
    }
  // node 1 gets its own intervals and an outgoing default; a link gets a list
  m[1][1].type = T("Intervals");
  m[1][1].data = T("Intervals")->create(0, e);
  QoTList* own = List({{10, 20}, {30, 40}});
  QoUtIntervalListUnion(own, nullptr, static_cast<QoTList*>(m[1][1].data), e);
  QoUtListDelete(own, e);
  m[1][1].defaultOut = T("Always Active");
  m[0][1].type = T("Intervals");
  m[0][1].data = T("Intervals")->create(0, e);
  QoTList* lk = List({{15, 35}});
  QoUtIntervalListUnion(lk, nullptr, static_cast<QoTList*>(m[0][1].data), e);
  QoUtListDelete(lk, e);
  m[2][0].type = T("Always Active");

  // copy: deep, the type data too
  QoTChAvailCell** c = QoChAvailMatrixCopy(m, 3, e);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c[1][1].data, m[1][1].data);
  EXPECT_EQ(Of(static_cast<QoTList*>(c[1][1].data)).size(), 2u);

  // compute: a link into an "Intervals" node keeps only the node's times
  QoChAvailMatrixCompute(c, 3, {0, 0, 0}, e);
  ASSERT_NE(c[0][1].intervals, nullptr);
  const Ivs got = Of(c[0][1].intervals);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].start, 15);
  EXPECT_EQ(got[0].stop, 20);
  EXPECT_EQ(got[1].start, 30);
  EXPECT_EQ(got[1].stop, 35);
  EXPECT_EQ(c[2][0].intervals, nullptr);  // always active: no list
  EXPECT_EQ(c[0][2].intervals, nullptr);  // always inactive
  // cost at a time: the link of a list where the list holds it; always-active links always
  double cost[9];
  QoChCostMatrixFill(c, 3, 16, cost);
  EXPECT_EQ(cost[0 * 3 + 1], 1.0);
  EXPECT_EQ(cost[2 * 3 + 0], 1.0);
  EXPECT_EQ(cost[0 * 3 + 2], HUGE_VAL);
  QoChCostMatrixFill(c, 3, 25, cost);
  EXPECT_EQ(cost[0 * 3 + 1], HUGE_VAL);

  // restrict: lists cut to the times, always-active links take a copy of them
  QoTList* within = List({{0, 17}});
  QoChAvailMatrixRestrict(c, 3, within, e);
  EXPECT_EQ(Of(c[0][1].intervals).size(), 1u);
  ASSERT_NE(c[2][0].intervals, nullptr);
  EXPECT_EQ(Of(c[2][0].intervals)[0].stop, 17);
  QoUtListDelete(within, e);

  // discard: row and column of the node go; an "Intervals" node keeps its own list when kept
  QoChAvailMatrixDiscard(c, 3, 1, 0, e);
  EXPECT_EQ(c[0][1].intervals, nullptr);
  EXPECT_NE(c[1][1].intervals, nullptr);
  EXPECT_NE(c[2][0].intervals, nullptr);
  QoChAvailMatrixDiscard(c, 3, 1, 1, e);
  EXPECT_EQ(c[1][1].intervals, nullptr);
  QoChAvailMatrixFree(c, 3, e);

  // removal: the rows and columns left, in order
  QoTChAvailCell** r = QoChAvailMatrixRemove(m, 3, {0}, e);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r[0][0].type, T("Intervals"));
  EXPECT_EQ(r[1][0].type, T("Always Inactive"));
  QoChAvailMatrixFree(r, 2, e);
  EXPECT_EQ(QoChAvailMatrixRemove(m, 3, {0, 1, 2}, e), nullptr);

  // growth by the two ends of a chain with the default "Access": old nodes' defaults first
  QoTChAvailCell** g = QoChAvailMatrixGrow(m, 3, "Access", {0, 4}, e);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g[2][2].type, T("Intervals"));        // old node 1 is now node 2
  EXPECT_EQ(g[1][2].type, T("Intervals"));        // old link 0 -> 1
  EXPECT_EQ(g[2][4].type, T("Always Active"));    // node 1's default outgoing type
  EXPECT_EQ(g[1][4].type, T("Access"));           // no default of its own: the named one
  EXPECT_EQ(g[0][1].type, T("Access"));           // old node 0's default incoming
  EXPECT_EQ(g[0][4].type, T("Always Inactive"));  // no link between the two new ends
  EXPECT_EQ(g[4][1].type, T("Always Inactive"));
  QoChAvailMatrixFree(g, 5, e);
  // without the switch nothing grows
  chtest::Chains30() = false;
  EXPECT_EQ(QoChAvailMatrixGrow(m, 3, "Access", {3}, e), nullptr);
  QoChAvailMatrixFree(m, 3, e);
}

class ChainCost : public ChainAvail {
 protected:
  // The chain relay from Fac1 through the constellation con (Sat2 to Sat4) to Fac2, computed
  // with its cost strands (in ch).
  void ComputedRelay(QoTChain*& ch) {
    Make("Constellation", "con", {"Satellite/Sat2", "Satellite/Sat3", "Satellite/Sat4"});
    Make("Chain", "relay", {"Facility/Fac1", "Constellation/con", "Facility/Fac2"});
    QoErr err = 0;
    ASSERT_NE(Compute("Chain/relay", err), 0);
    ch = Ch("Chain/relay");
    ASSERT_NE(ch->costStrands, nullptr);
  }
  void SetUp() override {
    ChainAvail::SetUp();
    Objects();
  }
};

TEST_F(ChainCost, CostStrandsMeetTheLeastHopPaths) {
  QoTChain* ch = nullptr;
  ASSERT_NO_FATAL_FAILURE(ComputedRelay(ch));
  QoErr err = 0;
  EXPECT_EQ(ch->matrixSize, 5);
  const auto& ref = chtest::Ref().cost;
  ASSERT_EQ(ch->costStrands->count, static_cast<int32_t>(ref.size()));
  for (size_t i = 0; i < ref.size(); ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(ch->costStrands->entries[i]);
    EXPECT_NEAR(iv->start, ref[i].start, 1e-3) << i;
    EXPECT_NEAR(iv->stop, ref[i].stop, 1e-3) << i;
    auto* nodes = static_cast<const QoTList*>(iv->extra);
    ASSERT_NE(nodes, nullptr);
    ASSERT_EQ(nodes->count, ref[i].hops + 1) << i;
    for (int32_t k = 0; k < nodes->count; ++k) {
      QoErr e = 0;
      char* p = QoUtGetInstPath(reinterpret_cast<QoWord>(nodes->entries[k]), e);
      ASSERT_NE(p, nullptr);
      const std::string path = p;
      QoMMemFree(p, e);
      EXPECT_EQ(path.substr(path.rfind('/') + 1), ref[i].path[static_cast<size_t>(k)]) << i;
    }
  }
  // complete intervals merge the touching strands; the gaps are the rest of the period
  auto* merged = reinterpret_cast<QoTList*>(
      ExecFirst(P("Chain/relay").c_str(), QO_LOCAL, "GetCompleteIntervals", 0, err));
  auto* gaps =
      reinterpret_cast<QoTList*>(ExecFirst(P("Chain/relay").c_str(), QO_LOCAL, "GetGaps", 0, err));
  ASSERT_NE(merged, nullptr);
  ASSERT_NE(gaps, nullptr);
  double covered = 0, open = 0;
  for (const auto& iv : Of(merged)) covered += iv.stop - iv.start;
  for (const auto& iv : Of(gaps)) open += iv.stop - iv.start;
  EXPECT_NEAR(covered + open, 86400.0, 1e-6);
  EXPECT_LT(merged->count, ch->costStrands->count);
  QoUtListDelete(merged, err);
  QoUtListDelete(gaps, err);

  // a member whose own rule is "Always Inactive" is on no path
  auto** cm = reinterpret_cast<QoTChAvailCell**>(
      ExecFirst(P("Constellation/con").c_str(), QO_LOCAL, "GetAvailMtx", 0, err));
  ASSERT_NE(cm, nullptr);
  cm[0][0].type = T("Always Inactive");
  QoChFreeCostResults(ch);
  auto* strands = reinterpret_cast<QoTList*>(
      ExecFirst(P("Chain/relay").c_str(), QO_LOCAL, "GetCostStrandIntervals", 0, err));
  ASSERT_NE(strands, nullptr);
  const QoWord sat2 = QoUtGetInstData(P("Satellite/Sat2").c_str(), err);
  int32_t n = 0;
  for (int32_t i = 0; i < strands->count; ++i) {
    auto* nodes =
        static_cast<const QoTList*>(static_cast<const QoTUtInterval*>(strands->entries[i])->extra);
    for (int32_t k = 0; k < nodes->count; ++k)
      EXPECT_NE(reinterpret_cast<QoWord>(nodes->entries[k]), sat2);
    ++n;
  }
  EXPECT_GT(n, 0);
}

TEST_F(ChainCost, CostStrandEdgeCases) {
  QoErr err = 0;
  // a chain of four members gets no cost strands, and so no gaps
  Make("Constellation", "con", {"Satellite/Sat2", "Satellite/Sat3"});
  Make("Chain", "four", {"Facility/Fac1", "Constellation/con", "Satellite/Sat1", "Facility/Fac2"});
  EXPECT_EQ(ExecFirst(P("Chain/four").c_str(), QO_LOCAL, "GetCostStrandIntervals", 0, err), 0);
  EXPECT_EQ(ExecFirst(P("Chain/four").c_str(), QO_LOCAL, "GetGaps", 0, err), 0);
  EXPECT_EQ(Ch("Chain/four")->matrix, nullptr);

  // two links of the path that both end at t: the first is dropped, the search stays at t,
  // then the second; no strand of zero length is made
  Make("Chain", "tie", {"Facility/Fac1", "Constellation/con", "Facility/Fac2"});
  QoTChain* ch = Ch("Chain/tie");
  QoChFreeCostResults(ch);
  ch->matrix = QoChAvailMatrixNew(4, err);
  ch->matrixSize = 4;
  for (int i = 0; i < 4; ++i) ch->matrix[i][i].defaultIn = ch->matrix[i][i].defaultOut = nullptr;
  auto set = [&](int i, int j, const Ivs& v) {
    ch->matrix[i][j].type = T("Intervals");
    ch->matrix[i][j].data = List(v);
  };
  set(0, 1, {{0, 10}, {10, 20}});
  set(1, 3, {{5, 10}, {12, 30}});
  set(0, 2, {{10, 25}});
  set(2, 3, {{0, 40}});
  QoChComputeCostStrands(P("Chain/tie").c_str(), ch, err);
  ASSERT_NE(ch->costStrands, nullptr);
  std::vector<std::pair<double, double>> got;
  std::vector<int> via;
  for (int32_t i = 0; i < ch->costStrands->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(ch->costStrands->entries[i]);
    got.emplace_back(iv->start, iv->stop);
    auto* nodes = static_cast<const QoTList*>(iv->extra);
    via.push_back(reinterpret_cast<QoWord>(nodes->entries[1]) ==
                          QoUtGetInstData(P("Satellite/Sat2").c_str(), err)
                      ? 1
                      : 2);
  }
  // [5,10] through node 1; at 10 both of its links end: they are dropped one at a time with
  // the search staying at 10, and the path goes through node 2 until 25
  const std::vector<std::pair<double, double>> want = {{5, 10}, {10, 25}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(via, (std::vector<int>{1, 2}));
}

}  // namespace

namespace {

// A member's change drops the chain's cost strands and matrix; a chain that computes
// whenever needed has them again right after.
TEST_F(ChainCost, AChangeOfAMemberMakesTheCostStrandsAgain) {
  QoTChain* ch = nullptr;
  ASSERT_NO_FATAL_FAILURE(ComputedRelay(ch));
  QoErr err = 0;
  ch->autoCompute = 1;
  QoTList* before = ch->costStrands;
  const int32_t count = before->count;
  QoUtRefNotify(P("Facility/Fac2").c_str(), QO_REF_DATA, err);
  EXPECT_EQ(ch->computed, 1);
  ASSERT_NE(ch->costStrands, nullptr);
  EXPECT_EQ(ch->costStrands->count, count);
  // on request only: the results are stale and the cost strands wait for the next request
  ch->autoCompute = 0;
  QoUtRefNotify(P("Facility/Fac2").c_str(), QO_REF_DATA, err);
  EXPECT_EQ(ch->computed, 0);
  EXPECT_EQ(ch->costStrands, nullptr);
  EXPECT_EQ(ch->matrix, nullptr);
}

}  // namespace

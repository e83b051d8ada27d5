// The cost reports of Fac1 -> constellation -> Fac2 with the availability matrix switched on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ChainWorld.h"
#include "addons/chains/QoChAvailMtx.h"
#include "addons/chains/QoChain.h"
#include "core/QoMMem.h"
#include "reports/QoRpData.h"
#include "time/QoUtInterval.h"

namespace {

using chtest::Ivs;

// These services are asked without a group, so only the periods and the row names vary between
// tests.
struct ReqChRptCost : chtest::Request {
  ReqChRptCost(const Ivs& periods, const std::vector<const char*>& names)
      : Request(periods, nullptr, names, 30) {}
};

// Returns the first row of that name in one piece, or null if there is none. The caller casts the
// values to the row's type: int32_t for "Access Number", double for costs and char* for texts.
const QoTRpDataRow* Row(const QoTRpDataResult* a, int32_t piece, const char* name) {
  auto* rows = static_cast<const QoTList*>(
      static_cast<const QoTUtInterval*>(a->list->entries[piece])->extra);
  for (int32_t i = 0; i < rows->count; ++i)
    if (std::string(static_cast<const QoTRpDataRow*>(rows->entries[i])->name) == name)
      return static_cast<const QoTRpDataRow*>(rows->entries[i]);
  return nullptr;
}

class ChainCostReports : public chtest::World {
 protected:
  void SetUp() override {
    World::SetUp();
    // Both the switch and the availability types are set before any object is made. The types must
    // be registered for the later lookup of "Always Inactive" by name.
    chtest::Chains30() = true;
    RegisterAvailTypes();
    Objects();
    // Built from the inside out: the constellation has to exist before the chain that names it as
    // a member.
    Make("Constellation", "con", {"Satellite/Sat2", "Satellite/Sat3", "Satellite/Sat4"});
    Make("Chain", "relay", {"Facility/Fac1", "Constellation/con", "Facility/Fac2"});
    Make("Chain", "two", {"Facility/Fac1", "Satellite/Sat1"});
  }
  QoTRpDataResult* Ask(const char* service, const QoTRpDataRequest* rq,
                       const char* rel = "Chain/relay") {
    QoErr e = 0;
    return reinterpret_cast<QoTRpDataResult*>(
        ExecFirst(P(rel).c_str(), QO_LOCAL, service, reinterpret_cast<QoWord>(rq), e));
  }
  // With head 2 the entries are message texts and are freed singly; a report is handed to the
  // library's release function with its nested records.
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

TEST_F(ChainCostReports, RoutedIntervalsAndTheirNumbering) {
  const auto& cost = chtest::Ref().cost;
  // The periods below are split between cost[1] and cost[2], so four intervals leave at least two
  // on each side.
  ASSERT_GE(cost.size(), 4u);
  // two periods: numbering per period in Complete Cost Access, across the answer in Cost Data
  const Ivs periods = {{0, cost[1].stop + 1}, {cost[2].start - 1, 86400}};
  // The one-second margins keep the ends of the periods off the edges of the routed intervals.
  ReqChRptCost r(periods, {"Access Number", "Start Time", "Stop Time", "Duration"});
  QoTRpDataResult* a = Ask("CostAcc", &r.rq);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->head, 0);
  ASSERT_EQ(a->list->count, 2);
  // The second piece starts again at 1, although intervals were already counted in the first.
  EXPECT_EQ(static_cast<const int32_t*>(Row(a, 1, "Access Number")->values)[0], 1);
  Free(a);
  ReqChRptCost all({{0, 10}}, {"Access Number", "Start Time", "Strand Name"});
  a = Ask("CostStrandAcc", &all.rq);
  ASSERT_NE(a, nullptr);
  // every routed interval, also outside the period
  const QoTRpDataRow* names = Row(a, 0, "Strand Name");
  ASSERT_EQ(names->count, static_cast<int32_t>(cost.size()));
  for (size_t i = 0; i < cost.size(); ++i)
    EXPECT_EQ(std::string(static_cast<char* const*>(names->values)[i]),
              cost[i].path[0] + " to " + cost[i].path[1] + " to " + cost[i].path[2]);
  Free(a);
  ReqChRptCost data(periods,
                    {"Access Number", "Time", "Total Cost", "Least Cost Path", "Cost Type"});
  a = Ask("CostData", &data.rq);
  ASSERT_NE(a, nullptr);
  ASSERT_GE(a->list->count, 2);
  const int32_t last = a->list->count - 1;
  // Here the count runs on over both periods: with five pieces, last is 4 and its number must be
  // 5.
  EXPECT_EQ(static_cast<const int32_t*>(Row(a, last, "Access Number")->values)[0], last + 1);
  // The cost type is the number of hops, and Fac1 to a satellite to Fac2 makes two.
  EXPECT_EQ(static_cast<const double*>(Row(a, 0, "Total Cost")->values)[0], 2.0);
  EXPECT_STREQ(static_cast<char* const*>(Row(a, 0, "Cost Type")->values)[0], "Number Of Hops");
  Free(a);
  // the relays out of service: the last node is not reached; its cost is HUGE_VAL, the
  // route its two ends
  QoTChain* ch = Ch("Chain/relay");
  // Leaves out index 0 and the last index, the two end nodes, and changes the type on the
  // diagonal, where a node stands against itself. With a matrixSize of 5, k takes 1, 2 and 3.
  for (int32_t k = 1; k + 1 < ch->matrixSize; ++k)
    ch->matrix[k][k].type = QoChFindAvailType("Always Inactive");
  a = Ask("CostData", &data.rq);
  ASSERT_NE(a, nullptr);
  // Compared with EXPECT_EQ because HUGE_VAL is normally infinity: infinity equals itself, but the
  // difference that EXPECT_NEAR takes would not be a number.
  EXPECT_EQ(static_cast<const double*>(Row(a, 0, "Total Cost")->values)[0], HUGE_VAL);
  EXPECT_STREQ(static_cast<char* const*>(Row(a, 0, "Least Cost Path")->values)[0], "Fac1 to Fac2");
  Free(a);
}

TEST_F(ChainCostReports, OnlyChainsOfThreeMembers) {
  ReqChRptCost r({{0, 86400}}, {"Access Number"});
  for (const char* s : {"CostAcc", "CostStrandAcc", "CostData"}) {
    QoTRpDataResult* a = Ask(s, &r.rq, "Chain/two");
    ASSERT_NE(a, nullptr);
    // The kind of answer is settled first, since only with head 2 may an entry be read as text.
    ASSERT_EQ(a->head, 2) << s;
    EXPECT_STREQ(static_cast<const char*>(a->list->entries[0]),
                 "Costing can't be determined on this chain");
    Free(a);
  }
}

}  // namespace

// Chains and constellations as coverage assets, over a stand-in of the coverage module's
// generic asset computation that covers wherever it is let.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
  int32_t status;
};
std::vector<Call>& Calls() {
  static std::vector<Call> c;
  return c;
}

// Covers all day, inside the restriction when there is one; answers status + 100.
QoTList* Everywhere(const char* path, QoWord, QoTChCovAssetRequest* rq, QoErr& err) {
  err = 0;
  Calls().push_back({path, rq->restriction != nullptr, rq->status});
  QoTList* l = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  if (rq->restriction) {
    QoUtIntervalListUnion(rq->restriction, nullptr, l, err);
  } else {
    auto* iv = QoMMemNew<QoTUtInterval>(err);
    iv->stop = 86400;
    QoUtListAddEntry(iv, l, err);
  }
  rq->status += 100;
  return l;
}

class ChainCoverage : public chtest::World {
 protected:
  void SetUp() override {
    World::SetUp();
    Objects();
    Calls().clear();
    QoChSetCoverageAssetFn(Everywhere);
    // the entries are not registered at start-up until the coverage module's computation
    // is wired in; the tests add them
    int32_t n = 0;
    QoErr e = 0;
    const QoTMethod* t = QoChChainCoverageMethods(&n);
    QoUtAddClassMethods("Chain", t, n, e);
    t = QoChConstellationCoverageMethods(&n);
    QoUtAddClassMethods("Constellation", t, n, e);
    ASSERT_EQ(e, 0u);
  }
  void TearDown() override {
    QoChSetCoverageAssetFn(nullptr);
    World::TearDown();
  }
  QoTList* Cover(const std::string& rel, QoTChCovRequest& rq, QoErr& e) {
    e = 0;
    return reinterpret_cast<QoTList*>(ExecFirst(P(rel).c_str(), QO_LOCAL, "ComputeCoverage", reinterpret_cast<QoWord>(&rq), e));
  }
};

TEST_F(ChainCoverage, AChainCoversThroughItsLastObjectWhileComplete) {
  Make("Chain", "fs", {"Facility/Fac1", "Satellite/Sat1"});
  QoTChain* c = Ch("Chain/fs");
  c->autoCompute = 0;
  QoTChCovRequest rq{7, nullptr, nullptr, 1, 3};
  QoErr e = 0;
  QoTList* got = Cover("Chain/fs", rq, e);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(c->autoCompute, 0);  // the state it had
  EXPECT_TRUE(Near(Of(got), chtest::Ref().links.at({"Fac1", "Sat1"}), 1e-3));
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].path, P("Satellite/Sat1"));
  EXPECT_EQ(rq.status, 103);  // written back
  QoUtListDelete(got, e);
  // the request's availability cuts it further
  QoTList* avail = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  auto* iv = QoMMemNew<QoTUtInterval>(e);
  iv->stop = 50000;
  QoUtListAddEntry(iv, avail, e);
  rq.availability = avail;
  got = Cover("Chain/fs", rq, e);
  for (const auto& x : Of(got)) EXPECT_LE(x.stop, 50000.0);
  EXPECT_LT(got->count, static_cast<int32_t>(chtest::Ref().links.at({"Fac1", "Sat1"}).size()));
  QoUtListDelete(got, e);
  QoUtListDelete(avail, e);
  EXPECT_EQ(ExecFirst(P("Chain/fs").c_str(), QO_LOCAL, "CoverageChildren", 0, e), 0);
}

TEST_F(ChainCoverage, AChainEndingInAConstellationCoversThroughItsStrands) {
  Make("Constellation", "con", {"Satellite/Sat2", "Satellite/Sat3", "Satellite/Sat1"});
  Make("Chain", "fc", {"Facility/Fac2", "Satellite/Sat4", "Constellation/con"});
  QoTChCovEntry entries[3] = {{1, 2}, {3, 4}, {5, 6}};
  QoErr e = 0;
  QoTList* el = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  for (auto& x : entries) QoUtListAddEntry(&x, el, e);
  QoTChCovRequest rq{0, nullptr, el, 2, 0};
  QoTList* got = Cover("Chain/fc", rq, e);
  ASSERT_NE(got, nullptr);
  QoTChain* c = Ch("Chain/fc");
  // each member covers inside its object strand; one in no strand is not asked
  std::vector<std::string> asked;
  for (const Call& x : Calls()) asked.push_back(x.path);
  std::vector<std::string> want;
  for (int32_t i = 0; i < c->objectStrands->count; ++i) {
    auto* s = static_cast<const QoTChStrand*>(c->objectStrands->entries[i]);
    if (std::string(s->name).rfind("Satellite/Sat", 0) == 0 && std::string(s->name) != "Satellite/Sat4")
      want.push_back(P(s->name));
  }
  ASSERT_FALSE(want.empty());
  std::sort(asked.begin(), asked.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(asked, want);
  for (int32_t i = 0; i < got->count; ++i) EXPECT_NE(static_cast<const QoTUtInterval*>(got->entries[i])->extra, nullptr);
  // the second status words, written back for the members asked
  int32_t written = 0;
  for (const auto& x : entries) written += x.status2 > 100 ? 1 : 0;
  EXPECT_EQ(written, static_cast<int32_t>(want.size()));
  QoUtListDelete(got, e);
  auto* children = reinterpret_cast<QoTList*>(ExecFirst(P("Chain/fc").c_str(), QO_LOCAL, "CoverageChildren", 0, e));
  ASSERT_NE(children, nullptr);
  EXPECT_EQ(children->count, 3);
  QoUtListDelete(children, e);
  QoUtListDelete(el, e);
  EXPECT_EQ(ExecFirst(P("Chain/fc").c_str(), QO_LOCAL, "AvailableTimes", 0, e), 0);
}

TEST_F(ChainCoverage, ConstellationsCoverThroughEachMember) {
  ASSERT_TRUE(New("Constellation", "empty"));
  QoTChCovRequest rq{0, nullptr, nullptr, 1, 0};
  QoErr e = 0;
  EXPECT_EQ(Cover("Constellation/empty", rq, e), nullptr);
  Make("Constellation", "two", {"Satellite/Sat2", "Satellite/Sat3"});
  QoTList* got = Cover("Constellation/two", rq, e);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->count, 2);
  ASSERT_EQ(Calls().size(), 2u);
  EXPECT_FALSE(Calls()[0].restricted);
  QoUtListDelete(got, e);
  EXPECT_EQ(ExecFirst(P("Constellation/two").c_str(), QO_LOCAL, "ValidCoverageObject", 0, e), 1);
}

}  // namespace

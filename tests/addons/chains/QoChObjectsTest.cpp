// Chain and constellation objects: members and their editing, the queries, the reference
// events, the interval text, the update hooks and the platform test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChainWorld.h"
#include "addons/chains/QoChAvailMtx.h"
#include "addons/chains/QoChain.h"
#include "core/QoMMem.h"
#include "time/QoUtDateText.h"
#include "time/QoUtInterval.h"

namespace {

class ChainObjects : public chtest::World {
 protected:
  void SetUp() override {
    World::SetUp();
    for (const char* f : {"f1", "f2", "f3", "sc1"}) ASSERT_TRUE(New("Facility", f));
    for (const char* s : {"sat1", "sat10"}) ASSERT_TRUE(New("Satellite", s));
  }
  std::vector<std::string> Members(const std::string& rel) {
    std::vector<std::string> out;
    QoTChain* ch = Ch(rel);
    for (int32_t i = 1; i <= QoChMemberCount(ch); ++i)
      out.push_back(QoChMemberRelPath(QoChMemberAt(ch, i)));
    return out;
  }
  QoWord Send(const std::string& rel, const char* msg, QoWord arg, QoErr& e) {
    e = 0;
    return ExecFirst(P(rel).c_str(), QO_LOCAL, msg, arg, e);
  }
  QoWord Ipc(const std::string& rel, const char* msg, const char* text, QoErr& e) {
    QoTChIpcArg a{0, 0, text};
    return Send(rel, msg, reinterpret_cast<QoWord>(&a), e);
  }
};

using Names = std::vector<std::string>;

TEST_F(ChainObjects, QueriesOfMembers) {
  Make("Constellation", "con", {"Facility/f1", "Facility/f2", "Facility/f3"});
  Make("Chain", "c", {"Satellite/sat1", "Constellation/con"});
  QoErr e = 0;
  int32_t zero = 0, one = 1;
  // the object itself and its plain members, or the members alone
  EXPECT_EQ(Send("Constellation/con", "NumberOfObjects", 0, e), 4);
  EXPECT_EQ(Send("Constellation/con", "NumberOfObjects", reinterpret_cast<QoWord>(&zero), e), 3);
  // itself, sat1, and the constellation's own count
  EXPECT_EQ(Send("Chain/c", "NumberOfObjects", reinterpret_cast<QoWord>(&one), e), 6);
  EXPECT_EQ(Send("Chain/c", "NumberOfObjects", reinterpret_cast<QoWord>(&zero), e), 2);
  auto paths = [&](QoWord arg) {
    Names out;
    auto* l = reinterpret_cast<QoTList*>(Send("Chain/c", "ObjectPaths", arg, e));
    for (int32_t i = 0; l && i < l->count; ++i)
      out.emplace_back(static_cast<const char*>(l->entries[i]));
    if (l) QoUtListDelete(l, e);
    return out;
  };
  EXPECT_EQ(paths(0),
            (Names{P("Satellite/sat1"), P("Facility/f1"), P("Facility/f2"), P("Facility/f3")}));
  EXPECT_EQ(paths(reinterpret_cast<QoWord>(&zero)),
            (Names{P("Satellite/sat1"), P("Constellation/con")}));
  auto* insts = reinterpret_cast<QoTList*>(Send("Chain/c", "GetInsts", 0, e));
  ASSERT_NE(insts, nullptr);
  ASSERT_EQ(insts->count, 4);
  EXPECT_EQ(reinterpret_cast<QoWord>(insts->entries[1]),
            QoUtGetInstData(P("Facility/f1").c_str(), e));
  QoUtListDelete(insts, e);
  auto* loaded = reinterpret_cast<QoTList*>(Send("Chain/c", "Loaded", 0, e));
  ASSERT_NE(loaded, nullptr);
  Names got;
  for (int32_t i = 0; i < loaded->count; ++i)
    got.emplace_back(static_cast<const char*>(loaded->entries[i]));
  QoUtListDelete(loaded, e);
  EXPECT_EQ(got, (Names{"Satellite/sat1", "Constellation/con", "Facility/f1", "Facility/f2",
                        "Facility/f3"}));
  EXPECT_EQ(Send("Chain/c", "NotLoaded", 0, e), 0);
  // a constellation answers no interval text, nor does a chain not computed
  EXPECT_EQ(Send("Constellation/con", "GetIntervals", 0, e), 0);
  EXPECT_EQ(Send("Chain/c", "GetIntervals", 0, e), 0);
  EXPECT_EQ(Send("Chain/c", "GetStrands", 0, e), 0);
}

TEST_F(ChainObjects, TimePeriodSpansTheMembersOrIsTheScenarios) {
  Make("Chain", "c", {"Facility/f1", "Facility/f2"});
  QoErr e = 0;
  auto* tp = reinterpret_cast<double*>(Send("Chain/c", "TimePeriod", 0, e));
  ASSERT_NE(tp, nullptr);
  EXPECT_EQ(tp[0], 0.0);
  EXPECT_EQ(tp[1], 86400.0);
  QoMMemFree(tp, e);
  // members whose objects are gone: the scenario's period
  for (const char* f : {"f1", "f2"}) QoUtUnloadInst(P(std::string("Facility/") + f).c_str(), e);
  EXPECT_EQ(QoChMemberCount(Ch("Chain/c")), 0);
  tp = reinterpret_cast<double*>(Send("Chain/c", "TimePeriod", 0, e));
  ASSERT_NE(tp, nullptr);
  EXPECT_EQ(tp[1], 86400.0);
  QoMMemFree(tp, e);
}

TEST_F(ChainObjects, MemberEditsByPath) {
  Make("Chain", "c", {"Satellite/sat1", "Satellite/sat10", "Facility/f1", "Facility/f1"});
  QoErr e = 0;
  // the member whose completed path is the one named: sat10 is not sat1
  EXPECT_NE(Ipc("Chain/c", "RemChainObjectIPC", "Satellite/sat10", e), 0);
  EXPECT_EQ(Members("Chain/c"), (Names{"Satellite/sat1", "Facility/f1", "Facility/f1"}));
  EXPECT_EQ(Ipc("Chain/c", "RemChainObjectIPC", "Satellite/sat10", e), 0);
  EXPECT_EQ(e, 8006u);
  // one object that is two members: its unload removes both
  QoUtUnloadInst(P("Facility/f1").c_str(), e);
  EXPECT_EQ(Members("Chain/c"), (Names{"Satellite/sat1"}));
  // an exact root prefix is stripped; a scenario name met inside a path is part of it
  const struct {
    std::string word;
    QoErr err;
  } kAdds[] = {
      {P("Facility/f2"), 0},
      {"*/Facility/f3", 0},
      {"Satellite/sat10  trailing", 0},
      {"/sc/Facility/f2", 8006},
      {"Facility/nothere", 8006},
      {"", 8006},
      // the scenario's name inside a name is no prefix
      {"Facility/sc1", 0},
  };
  for (const auto& a : kAdds) {
    Ipc("Chain/c", "AddObjectToChainIPC", a.word.c_str(), e);
    EXPECT_EQ(e, a.err) << a.word;
  }
  EXPECT_EQ(Members("Chain/c"), (Names{"Satellite/sat1", "Facility/f2", "Facility/f3",
                                       "Satellite/sat10", "Facility/sc1"}));
  EXPECT_EQ(Ch("Chain/c")->computed, 0);
}

TEST_F(ChainObjects, JoinedNamesOfAnyLength) {
  // names as long as an object's name may be, enough of them to join past 2 055 characters
  std::vector<std::string> members;
  for (int i = 0; i < 24; ++i) {
    const std::string name = "f" + std::to_string(i) + std::string(QO_OBJECT_NAME_MAX - 3, 'x');
    ASSERT_TRUE(New("Facility", name));
    members.push_back("Facility/" + name);
  }
  Make("Chain", "long", members);
  QoErr e = 0;
  Compute("Chain/long", e);
  ASSERT_EQ(Ch("Chain/long")->computed, 1);
  QoTUnitsRec units{};
  units.dateUnit = 300;
  auto* text = reinterpret_cast<char*>(
      Send("Chain/long", "GetIntervals", reinterpret_cast<QoWord>(&units), e));
  ASSERT_NE(text, nullptr);
  std::string joined;
  for (const std::string& m : members) joined += (joined.empty() ? "" : " to ") + m;
  ASSERT_GT(joined.size(), 2055u);
  const std::string head = joined + "  " + P("Chain/long") + "  ";
  EXPECT_EQ(std::string(text).substr(0, head.size()), head);
  QoMMemFree(text, e);
}

TEST_F(ChainObjects, SetOperatorWords) {
  Make("Constellation", "con", {"Facility/f1", "Facility/f2"});
  Make("Chain", "c", {"Satellite/sat1", "Constellation/con"});
  QoTChain* con = Ch("Constellation/con");
  const struct {
    const char* text;
    int32_t op, n;
  } kCases[] = {
      {"ATLEAST 2", 2, 2}, {"exactly 3", 3, 3}, {"NONEOF", 3, 0}, {"AnyThing", 0, 1},
      {"ALL 5", 1, 5},     {"atleast", 2, 1},   {"SOME 4", 2, 1}, {"EXACTLYX 2", 3, 2},
  };
  QoErr e = 0;
  for (const auto& c : kCases) {
    Ipc("Constellation/con", "CnSetOpIPC", c.text, e);
    EXPECT_EQ(con->setOperator, c.op) << c.text;
    EXPECT_EQ(con->order, c.n) << c.text;
  }
  // a chain is not changed by it
  Ipc("Chain/c", "CnSetOpIPC", "ALL", e);
  EXPECT_EQ(Ch("Chain/c")->setOperator, 0);
}

TEST_F(ChainObjects, ReferenceEventsReachChainsAndMatrices) {
  Make("Constellation", "con", {"Facility/f1", "Facility/f2", "Facility/f3"});
  Make("Chain", "c", {"Satellite/sat1", "Constellation/con"});
  QoTChain* con = Ch("Constellation/con");
  QoTChain* c = Ch("Chain/c");
  QoErr e = 0;
  // without CHAINS30 no matrix is made
  EXPECT_EQ(Send("Constellation/con", "GetAvailMtx", 0, e), 0);
  chtest::Chains30() = true;
  RegisterAvailTypes();
  auto** m = reinterpret_cast<QoTChAvailCell**>(Send("Constellation/con", "GetAvailMtx", 0, e));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(con->matrixSize, 3);
  // the node f3 gets a rule of its own, to see which rows stay
  m[2][2].type = QoChFindAvailType("Always Inactive");
  auto list = [] {
    QoErr le = 0;
    QoTList* l = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, le);
    auto* iv = QoMMemNew<QoTUtInterval>(le);
    iv->stop = 1;
    QoUtListAddEntry(iv, l, le);
    return l;
  };
  m[0][1].intervals = list();
  m[2][1].intervals = list();
  // the chain computes only on request here, so that its flag shows what it heard
  c->autoCompute = 0;
  c->computed = 1;
  // data changed (2) and constraints changed (16): the node's computed lists go
  for (int32_t event : {2, 16}) {
    m[1][0].intervals = m[1][0].intervals ? m[1][0].intervals : list();
    QoTRefNotify n{event, 0, QoUtGetInstData(P("Facility/f1").c_str(), e)};
    Send("Constellation/con", "REFNOTIFY", reinterpret_cast<QoWord>(&n), e);
    EXPECT_EQ(m[0][1].intervals, nullptr) << event;
    EXPECT_EQ(m[1][0].intervals, nullptr) << event;
    EXPECT_NE(m[2][1].intervals, nullptr) << event;
    EXPECT_EQ(c->computed, 0) << "the chain hears of it: " << event;
    c->computed = 1;
  }
  // renamed (32): the flag drops and the referrers hear of it
  QoTRefNotify ren{32, 0, 0};
  Send("Constellation/con", "REFNOTIFY", reinterpret_cast<QoWord>(&ren), e);
  EXPECT_EQ(con->computed, 0);
  // unloaded (8): the member goes and its row and column with it
  QoUtUnloadInst(P("Facility/f2").c_str(), e);
  ASSERT_EQ(con->matrixSize, 2);
  EXPECT_EQ(QoChMemberCount(con), 2);
  EXPECT_EQ(con->matrix[1][1].type, QoChFindAvailType("Always Inactive"));
  EXPECT_EQ(con->matrix[0][0].type, QoChFindAvailType("Always Active"));
  // remote member edits keep the matrix the size of the member list
  ASSERT_TRUE(New("Facility", "f4"));
  ASSERT_EQ(Say("ADDOBJECT */Constellation/con Facility/f4\n"), "ACK");
  EXPECT_EQ(con->matrixSize, 3);
  EXPECT_EQ(con->matrix[1][1].type, QoChFindAvailType("Always Inactive"));
  EXPECT_EQ(con->matrix[2][2].type, QoChFindAvailType("Always Active"));
  ASSERT_EQ(Say("REMOVEOBJECT */Constellation/con Facility/f1\n"), "ACK");
  EXPECT_EQ(con->matrixSize, 2);
  EXPECT_EQ(con->matrix[0][0].type, QoChFindAvailType("Always Inactive"));
  QoTList* rem = QoUtListCreate(QoUtListNoFree, QoUtListCmpPtr, QO_LIST_APPEND, e);
  QoUtListAddEntry(reinterpret_cast<void*>(QoUtGetInstData(P("Facility/f3").c_str(), e)), rem, e);
  Send("Constellation/con", "RemInstsFromConst", reinterpret_cast<QoWord>(rem), e);
  QoUtListDeleteShallow(rem, e);
  EXPECT_EQ(con->matrixSize, 1);
  EXPECT_EQ(QoChMemberCount(con), 1);
}

TEST_F(ChainObjects, UpdateHooksSuspendAutomaticComputing) {
  Make("Chain", "c", {"Facility/f1", "Facility/f2"});
  QoTChain* c = Ch("Chain/c");
  QoErr e = 0;
  const struct {
    const char* msg;
    int32_t from, to;
  } kSteps[] = {
      {"PreIntervalUpdate", 1, 2},  {"PostIntervalUpdate", 2, 1}, {"PreMultiObjUpdate", 1, 2},
      {"PostMultiObjUpdate", 2, 1}, {"PreIntervalUpdate", 0, 0},  {"PostIntervalUpdate", 0, 0},
  };
  for (const auto& s : kSteps) {
    c->autoCompute = s.from;
    c->computed = 0;
    Send("Chain/c", s.msg, 0, e);
    EXPECT_EQ(c->autoCompute, s.to) << s.msg;
    EXPECT_EQ(e, 0u);
  }
  // back in state 1 an uncomputed chain is computed again
  c->autoCompute = 2;
  Send("Chain/c", "PostIntervalUpdate", 0, e);
  EXPECT_EQ(c->computed, 1);
}

TEST_F(ChainObjects, IntervalsTextPadsDaysAndGrows) {
  ASSERT_EQ(Say("SETEPOCH */ \"1 Jul 2007 12:00:00.00\"\n"), "ACK");
  QoErr e = 0;
  QoTList* l = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  for (int i = 0; i < 40; ++i) {
    auto* iv = QoMMemNew<QoTUtInterval>(e);
    iv->start = i * 3600.0;
    iv->stop = i * 3600.0 + 60;
    QoUtListAddEntry(iv, l, e);
  }
  char* text = QoChIntervalsText(l, QO_DATE_UTCG, e);
  ASSERT_NE(text, nullptr);
  const std::string t = text;
  QoMMemFree(text, e);
  EXPECT_GT(t.size(), 1024u);
  EXPECT_EQ(t.compare(0, 3, "40 "), 0) << t.substr(0, 40);
  EXPECT_EQ(t.back(), '\n');
  // the day numbers below 10 get " 0" in front, the others stay
  ASSERT_EQ(t.compare(0, 19, "40  01 Jul 2007 12:"), 0) << t.substr(0, 40);
  EXPECT_NE(t.find(" 02 Jul 2007 11:01:00"), std::string::npos) << t;
  // epoch seconds carry no day and stay as they are
  text = QoChIntervalsText(l, QO_DATE_EPSEC, e);
  EXPECT_EQ(std::string(text).substr(0, 5), "40 0.");
  QoMMemFree(text, e);
  QoUtListDelete(l, e);
}

TEST(QoChSamePlatform, ByWholeComponents) {
  const struct {
    const char *a, *b;
    bool same;
  } kCases[] = {
      {"Satellite/sat1", "Satellite/sat1", true},
      {"Satellite/sat1", "Satellite/sat1/Sensor/s", true},
      {"Satellite/sat1/Sensor/s", "Satellite/sat1", true},
      {"Satellite/sat1", "Satellite/sat10", false},
      {"Satellite/sat1", "Satellite/sat10/Sensor/s", false},
      {"Satellite/sat1/Sensor/a", "Satellite/sat1/Sensor/b", true},
      {"Satellite/sat1/Sensor/a", "Satellite/sat10/Sensor/b", false},
      {"Facility/f1", "Satellite/f1", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(QoChSamePlatform(c.a, c.b), c.same) << c.a << " | " << c.b;
}

}  // namespace

namespace {

// What the constellation commands do to the constellation and to the chain that uses it.
TEST_F(ChainObjects, OperatorCommandsChangeOnlyWhatTheySay) {
  Make("Constellation", "con", {"Facility/f1", "Facility/f2"});
  Make("Chain", "c", {"Satellite/sat1", "Constellation/con"});
  QoTChain* con = Ch("Constellation/con");
  QoTChain* c = Ch("Chain/c");
  c->autoCompute = 0;
  const struct {
    const char* cmd;
    bool ack;
    int32_t op, n;
    bool heard;  // the chain heard of a change
  } kCases[] = {
      {"SETCONSTRAINT */Constellation/con OPERATOR ANY", true, 0, 1, false},
      {"SETCONSTRAINT */Constellation/con OPERATOR ATLEAST 2", true, 2, 2, true},
      {"SETCONSTRAINT */Constellation/con OPERATOR ATLEAST 2", true, 2, 2, false},
      {"SETCONSTRAINT */Constellation/con OPERATOR ATLEAST", false, 2, 2, false},
      {"SETCONSTRAINT */Constellation/con OPERATOR ATLEAST 0", false, 2, 2, false},
      {"SETCONSTRAINT */Constellation/con OPERATOR EXACTLY 1x", false, 2, 2, false},
      {"SETOPERATOR */Constellation/con ATLEAST -3", false, 2, 2, false},
      {"SETOPERATOR */Constellation/con NONEOF", true, 3, 0, true},
      {"SETCONSTRAINT */Constellation/con OPERATOR EXACTLY 1", true, 3, 1, true},
  };
  for (const auto& k : kCases) {
    c->computed = 1;
    EXPECT_EQ(Say(std::string(k.cmd) + "\n"), k.ack ? "ACK" : "NACK") << k.cmd;
    EXPECT_EQ(con->setOperator, k.op) << k.cmd;
    EXPECT_EQ(con->order, k.n) << k.cmd;
    EXPECT_EQ(c->computed == 0, k.heard) << k.cmd;
  }
}

}  // namespace

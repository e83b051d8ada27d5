// The constraints page: a constellation's set condition and a chain's angle limits, read
// from the record, edited through the callbacks and applied; the record, the file and the
// referrers show what changed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ChPagesWorld.h"

namespace {

class ChCnstPage : public chpages::World {
 protected:
  QoTUiPageRec* Open(const std::string& path, const char* page) {
    QoTUiPageRec* rec = Init(path, page);
    EXPECT_NE(rec, nullptr);
    return rec;
  }
  static void Choose(QoTUiChCnst* b, int32_t value) {
    ASSERT_TRUE(QoUiChoiceSetByValue(&b->condition, value));
    QoUiChCnstConditionChanged(b);
  }
};

// Each case: the stored operator and N, what the page shows, the choice made, the operator
// and N stored after the apply, and whether the constellation's referrers were told.
TEST_F(ChCnstPage, TheConditionOfAConstellation) {
  struct Case {
    int32_t op, n;
    int32_t shown;
    bool nEnabled;
    int32_t choose, typed;
    int32_t opAfter, nAfter;
    bool notified;
    const char* fileOperator;
  } cases[] = {
      {QO_CH_OP_ANY, 1, QO_UI_CH_ANY_OF, false, QO_UI_CH_ALL_OF, 0, QO_CH_OP_ALL, 1, true, "And"},
      {QO_CH_OP_ALL, 1, QO_UI_CH_ALL_OF, false, QO_UI_CH_AT_LEAST, 3, QO_CH_OP_ATLEAST, 3, true,
       "NofM"},
      {QO_CH_OP_ATLEAST, 2, QO_UI_CH_AT_LEAST, true, QO_UI_CH_EXACTLY, 2, QO_CH_OP_EXACTLY, 2, true,
       "XNofM"},
      {QO_CH_OP_EXACTLY, 2, QO_UI_CH_EXACTLY, true, QO_UI_CH_NONE_OF, 0, QO_CH_OP_EXACTLY, 0, true,
       "XNofM"},
      // Exactly 0 is None Of: choosing it again changes nothing and tells nobody
      {QO_CH_OP_EXACTLY, 0, QO_UI_CH_NONE_OF, false, QO_UI_CH_NONE_OF, 0, QO_CH_OP_EXACTLY, 0,
       false, "XNofM"},
      {QO_CH_OP_ATLEAST, 2, QO_UI_CH_AT_LEAST, true, QO_UI_CH_AT_LEAST, 2, QO_CH_OP_ATLEAST, 2,
       false, "NofM"},
      {QO_CH_OP_PASSTHRU, 1, QO_UI_CH_ANY_OF, false, QO_UI_CH_ANY_OF, 0, QO_CH_OP_ANY, 1, true,
       "Or"},
  };
  const std::string k = MakeSet("Constellation", "k", {"Facility/Canberra", "Facility/Madrid"});
  const std::string w = MakeSet("Chain", "w", {"Constellation/k", "Facility/Kourou"});
  for (const Case& t : cases) {
    SCOPED_TRACE(std::to_string(t.op) + " " + std::to_string(t.n) + " -> " +
                 std::to_string(t.choose));
    QoTChain* ch = Rec(k);
    ch->setOperator = t.op;
    ch->order = t.n;
    Rec(w)->autoCompute = 0;
    Rec(w)->computed = 1;
    QoTUiPageRec* rec = Open(k, "ConstraintsBasic");
    auto* b = Block<QoTUiChCnst>(rec);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(QoUiObjChoiceValue(&b->condition, -1), t.shown);
    EXPECT_EQ(b->n.state.disabled == 0, t.nEnabled);
    EXPECT_TRUE(b->condition.state.shown);
    EXPECT_FALSE(b->maxAngleOn.state.shown);
    EXPECT_FALSE(b->maxDist.state.shown);
    Choose(b, t.choose);
    EXPECT_EQ(b->n.state.disabled == 0,
              t.choose == QO_UI_CH_AT_LEAST || t.choose == QO_UI_CH_EXACTLY);
    if (t.typed) b->n.value = t.typed;
    EXPECT_EQ(Apply(k, "ConstraintsBasic", rec), 0);
    Free(k, "ConstraintsBasic", rec);
    EXPECT_EQ(ch->setOperator, t.opAfter);
    EXPECT_EQ(ch->order, t.nAfter);
    EXPECT_EQ(Rec(w)->computed == 0, t.notified);
    const std::string file = Saved(k);
    EXPECT_NE(file.find(std::string("Operator    ") + t.fileOperator + "\n"), std::string::npos)
        << file;
    EXPECT_NE(file.find("Order       " + std::to_string(t.nAfter) + "\n"), std::string::npos)
        << file;
  }
}

TEST_F(ChCnstPage, TheAngleLimitsOfAChain) {
  const std::string c = MakeSet("Chain", "c", {"Facility/Canberra", "Satellite/Sat1"});
  QoTUiPageRec* rec = Open(c, "ConstraintsReport");
  auto* b = Block<QoTUiChCnst>(rec);
  ASSERT_NE(b, nullptr);
  // none set: pi and 0 shown, both off and their fields disabled; only the angle group shown
  EXPECT_FALSE(b->condition.state.shown);
  EXPECT_TRUE(b->maxAngleOn.state.shown);
  EXPECT_FALSE(b->minTime.state.shown);
  EXPECT_EQ(b->maxAngleOn.value, 0);
  EXPECT_DOUBLE_EQ(b->maxAngle.value, M_PI);
  EXPECT_EQ(b->maxAngle.state.disabled, 1);
  EXPECT_DOUBLE_EQ(b->minAngle.value, 0);
  EXPECT_DOUBLE_EQ(b->maxAngle.maximum, M_PI);
  b->maxAngleOn.value = 1;
  QoUiChCnstAngleChanged(b);
  EXPECT_EQ(b->maxAngle.state.disabled, 0);
  b->maxAngle.value = 30 * objpages::kDeg;
  b->minAngleOn.value = 1;
  b->minAngle.value = 5 * objpages::kDeg;
  EXPECT_EQ(Apply(c, "ConstraintsReport", rec), 0);
  Free(c, "ConstraintsReport", rec);
  QoTChain* ch = Rec(c);
  ASSERT_NE(ch->maxAngle, nullptr);
  ASSERT_NE(ch->minAngle, nullptr);
  EXPECT_DOUBLE_EQ(*ch->maxAngle, 30 * objpages::kDeg);
  EXPECT_NE(Saved(c).find("MaxAngle"), std::string::npos);

  // shown as set; the maximum switched off is removed and leaves the file
  rec = Open(c, "ConstraintsReport");
  b = Block<QoTUiChCnst>(rec);
  EXPECT_EQ(b->maxAngleOn.value, 1);
  EXPECT_DOUBLE_EQ(b->maxAngle.value, 30 * objpages::kDeg);
  b->maxAngleOn.value = 0;
  QoUiChCnstAngleChanged(b);
  Apply(c, "ConstraintsReport", rec);
  Free(c, "ConstraintsReport", rec);
  EXPECT_EQ(ch->maxAngle, nullptr);
  ASSERT_NE(ch->minAngle, nullptr);
  const std::string file = Saved(c);
  EXPECT_EQ(file.find("MaxAngle"), std::string::npos) << file;
  EXPECT_NE(file.find("MinAngle"), std::string::npos) << file;

  using pagekit::Help;
  const std::string k = MakeSet("Constellation", "k", {});
  EXPECT_EQ(Help(c, "UiHelpConstraintsReport"), "Chain_Report_Constraint");
  EXPECT_EQ(Help(k, "UiHelpConstraintsBasic"), "Constellation_Basic_Constraint");
}

}  // namespace

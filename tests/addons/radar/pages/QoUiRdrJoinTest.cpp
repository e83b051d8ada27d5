// The pages the radar's sheet takes from the communications pages: the System page's antenna
// section and its parameter pages, the post-transmit gains and losses dialog "RfGL", and the
// Options page with its refraction model choice; each read back from the radar and its SAVE.
#include <cstring>

#include "../../../pages/PageKit.h"
#include "RdrPagesWorld.h"
#include "addons/comm/pages/QoUiCoGL.h"
#include "addons/comm/pages/QoUiRfOptions.h"
#include "addons/comm/rf/QoRf.h"
#include "core/QoMMem.h"
#include "core/QoUtFile.h"

namespace {

using namespace rdrpages;

class RdrJoinPage : public World {
 protected:
  std::string rj;
  void SetUp() override {
    World::SetUp();
    rj = Radar(kCanberra, "rj");
    InternalUnits(rj);
  }
  // A page the System page opens through a dialog button, as the framework opens it on the
  // button's argument, and its apply.
  QoTUiPageRec* OpenOn(const std::string& page, QoWord argument) const {
    return pagekit::OpenPage(rj, "UiInit" + page, argument);
  }
  void ApplyOn(const std::string& page, QoTUiPageRec* rec, QoWord argument) const {
    QoTUiStandaloneArg a{0, argument, rec->valueBlock};
    QoErr e = 0;
    ExecFirst(rj.c_str(), QO_LOCAL, ("UiApply" + page).c_str(), reinterpret_cast<QoWord>(&a), e);
    EXPECT_EQ(e, 0u) << page;
  }
  // A type chosen on the System page as the framework tells it: the page's block to the callback.
  static void ChooseType(QoTUiRdrDefn* b, const char* name) {
    QoTUiAntPanel& p = b->ant;
    int32_t at = -1;
    for (size_t i = 0; i < p.type.items.size(); ++i)
      if (p.type.items[i].text == name) at = static_cast<int32_t>(i);
    ASSERT_GE(at, 0) << name;
    QoUiChoiceSetIndex(&p.type, at);
    ASSERT_NE(p.type.change, nullptr);
    p.type.change(b);
  }
  static void AddGainLoss(QoTList*& list, const char* name, double value) {
    QoErr e = 0;
    if (!list) list = QoUtListCreate(QoRfGainLossFree, nullptr, QO_LIST_APPEND, e);
    auto* g = static_cast<QoTRfGainLoss*>(QoMMemAlloc(1, sizeof(QoTRfGainLoss), e));
    g->description = QoUtFileNewText(name);
    g->value = value;
    QoUtListAddEntry(g, list, e);
  }
};

TEST_F(RdrJoinPage, TheRadarAnswersTheCommunicationPagesItsSheetOpens) {
  QoErr e = 0;
  for (const char* msg :
       {"UiInitBasicOptions", "UiApplyBasicOptions", "UiVerifyBasicOptions", "UiInitRfGL",
        "UiApplyRfGL", "UiInitCoGL", "UiInitPencilBeam", "UiInitRectangularPattern",
        "UiInitParabolic", "UiVerifyExternal", "UiInitExternal"})
    EXPECT_EQ(QoUtHasHandler(rj.c_str(), QO_LOCAL, msg, e), 1) << msg;
  // the radar's table keeps its own flag for the dialog's help
  int32_t n = 0;
  const QoTMethod* t = QoUiRdrPageMethods(&n);
  bool found = false;
  for (int32_t i = 0; i < n; ++i)
    if (std::strcmp(t[i].name, "UiHelpRfGL") == 0) {
      found = true;
      EXPECT_EQ(t[i].flag, 1);
      EXPECT_NE(t[i].handler, nullptr);
    }
  EXPECT_TRUE(found);
}

TEST_F(RdrJoinPage, AParabolicAntennaEditedOnItsPageIsStoredAndSaved) {
  QoTUiPageRec* rec = Init(rj, "BasicSystem");
  auto* b = Block<QoTUiRdrDefn>(rec);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->ant.typeLabel.text, "Type:");
  // the radar's types, the pencil beam and rectangular pattern among them
  std::vector<std::string> names;
  for (const auto& item : b->ant.type.items) names.push_back(item.text);
  for (const char* type : {"PencilBeam", "RectangularPattern", "Parabolic", "External"})
    EXPECT_NE(std::find(names.begin(), names.end(), type), names.end()) << type;
  ChooseType(b, "Parabolic");
  EXPECT_EQ(b->ant.details.page, "Parabolic");
  EXPECT_EQ(b->ant.details.title, "Parabolic Antenna Parameters - rj");
  // the parameter page on the section's prototype
  QoTUiPageRec* par = OpenOn("Parabolic", b->ant.details.argument);
  auto* p = Block<QoTUiAntParam>(par);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->labels[1].text, "Diameter:");
  p->fields[0].value = 0.62;
  p->fields[1].value = 4.5;
  ApplyOn("Parabolic", par, b->ant.details.argument);
  Free(rj, "Parabolic", par);
  EXPECT_EQ(R(rj)->system->antenna, nullptr) << "nothing reaches the radar before the page applies";
  EXPECT_EQ(Verify(rj, "BasicSystem", rec), nullptr);
  QoErr e = 0;
  EXPECT_EQ(Apply(rj, "BasicSystem", rec, &e), 2 * 65536 + 1);
  EXPECT_EQ(e, 0u);
  Free(rj, "BasicSystem", rec);
  const QoTAntenna* a = R(rj)->system->antenna;
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->type->name, "Parabolic");
  const auto* d = static_cast<const QoTAntApertureData*>(a->data);
  EXPECT_EQ(d->efficiency, 0.62);
  EXPECT_EQ(d->dimension, 4.5);
  const std::string saved = Saved(rj);
  EXPECT_NE(saved.find("BEGIN RadarAntenna"), std::string::npos) << saved;
  EXPECT_NE(saved.find("BEGIN Parabolic"), std::string::npos) << saved;
  EXPECT_DOUBLE_EQ(Value(saved, "Dimension"), 4.5);
  EXPECT_DOUBLE_EQ(Value(saved, "Efficiency"), 0.62);

  // opened again: the stored type is shown; an External type without a file keeps the page
  rec = Init(rj, "BasicSystem");
  b = Block<QoTUiRdrDefn>(rec);
  ASSERT_NE(b->ant.current, nullptr);
  EXPECT_STREQ(b->ant.current->type->name, "Parabolic");
  ChooseType(b, "External");
  const QoTUiMsgLines* m = Verify(rj, "BasicSystem", rec);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->lines, std::vector<std::string>{"Missing antenna data file"});
  Free(rj, "BasicSystem", rec);
  EXPECT_STREQ(R(rj)->system->antenna->type->name, "Parabolic");
}

TEST_F(RdrJoinPage, TheGainsAndLossesDialogEditsAPageCopyUntilTheRadarApplies) {
  AddGainLoss(R(rj)->system->postXmtGainLoss, "feed", -1.25);
  R(rj)->system->postXmtGainLossTotal = -1.25;
  QoTList* stored = R(rj)->system->postXmtGainLoss;
  QoTUiPageRec* rec = Init(rj, "BasicSystem");
  auto* b = Block<QoTUiRdrDefn>(rec);
  ASSERT_EQ(b->details.page, "RfGL");
  ASSERT_NE(b->gainLoss, nullptr);
  EXPECT_NE(b->gainLoss, stored) << "the dialog edits the page's copy";
  const QoWord arg = b->details.argument;
  EXPECT_EQ(arg, reinterpret_cast<QoWord>(&b->gainLoss));

  // Cancel: the dialog is freed without its apply
  ASSERT_EQ(QoUiRdrDefnBeforeDetails(b), 1);
  QoTUiPageRec* gl = OpenOn("RfGL", arg);
  auto* d = Block<QoTUiCoGL>(gl);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->list.rows.size(), 1u);
  EXPECT_EQ(d->list.rows[0].columns[0], "feed");
  d->name.text = "radome";
  d->value.value = -0.5;
  QoUiCoGLAdd(d);
  Free(rj, "RfGL", gl);
  QoUiRdrDefnAfterDetails(b);
  EXPECT_DOUBLE_EQ(b->total.value, -1.25);
  ASSERT_EQ(b->gainLoss->count, 1);

  // OK: the added row comes back into the page's list and its Total
  ASSERT_EQ(QoUiRdrDefnBeforeDetails(b), 1);
  EXPECT_EQ(b->details.title, "Post-Transmit Gains & Losses - rj");
  gl = OpenOn("RfGL", arg);
  d = Block<QoTUiCoGL>(gl);
  d->name.text = "radome";
  d->value.value = -0.5;
  QoUiCoGLAdd(d);
  EXPECT_TRUE(boxes.empty());
  ApplyOn("RfGL", gl, arg);
  Free(rj, "RfGL", gl);
  QoUiRdrDefnAfterDetails(b);
  EXPECT_DOUBLE_EQ(b->total.value, -1.75);
  ASSERT_EQ(b->gainLoss->count, 2);
  // the radar keeps its own list until the page applies
  EXPECT_EQ(R(rj)->system->postXmtGainLoss, stored);
  ASSERT_EQ(stored->count, 1);
  EXPECT_DOUBLE_EQ(R(rj)->system->postXmtGainLossTotal, -1.25);
  Apply(rj, "BasicSystem", rec);
  Free(rj, "BasicSystem", rec);
  const QoTList* now = R(rj)->system->postXmtGainLoss;
  ASSERT_NE(now, nullptr);
  ASSERT_EQ(now->count, 2);
  EXPECT_STREQ(static_cast<const QoTRfGainLoss*>(now->entries[1])->description, "radome");
  EXPECT_DOUBLE_EQ(static_cast<const QoTRfGainLoss*>(now->entries[1])->value, -0.5);
  EXPECT_DOUBLE_EQ(R(rj)->system->postXmtGainLossTotal, -1.75);
}

TEST_F(RdrJoinPage, TheOptionsPageChangesTheRadarsRefractionModel) {
  const QoTRfRefraction& r = R(rj)->refraction;
  ASSERT_NE(r.model, nullptr);
  const std::string before = r.model->name;
  QoTUiPageRec* rec = Init(rj, "BasicOptions");
  auto* b = Block<QoTUiRfNoise>(rec);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->refr.label.text, "Refraction Model:");
  EXPECT_EQ(b->refr.setting, &R(rj)->refraction);
  ASSERT_GE(b->refr.model.items.size(), 2u);
  // the other registered model
  int32_t other = -1;
  for (size_t i = 0; i < b->refr.names.size(); ++i)
    if (b->refr.names[i] != before) other = static_cast<int32_t>(i);
  ASSERT_GE(other, 0);
  const std::string chosen = b->refr.names[size_t(other)];
  QoUiChoiceSetIndex(&b->refr.model, other);
  ASSERT_NE(b->refr.model.change, nullptr);
  b->refr.model.change(b);
  EXPECT_STREQ(R(rj)->refraction.model->name, before.c_str()) << "not before the apply";
  EXPECT_EQ(Verify(rj, "BasicOptions", rec), nullptr);
  QoErr e = 0;
  EXPECT_EQ(Apply(rj, "BasicOptions", rec, &e), 2 * 65536 + 1);
  EXPECT_EQ(e, 0u);
  Free(rj, "BasicOptions", rec);
  EXPECT_STREQ(R(rj)->refraction.model->name, chosen.c_str());
  const std::string saved = Saved(rj);
  EXPECT_NE(saved.find("RefractionModel\t" + chosen), std::string::npos) << saved;
}

}  // namespace

// The vehicles' DIS pages: what Entity Output writes into the published entity state, and
// what Entity Received sends, asks and adds to the scenario's entity translations.
#include <functional>

#include "DisPageWorld.h"
#include "support/PyxTestTree.h"

namespace distest {
namespace {

// Applies the two DIS pages of vehicles, Entity Output and Entity Received, and reads the results
// from the vehicle's DIS record and the scenario's translation list. The received pages need an
// aircraft that was first given an entity identity, and the answers to their questions must be
// queued in TheBoxes before the apply asks. One test goes through a whole sheet over two vehicles
// instead of a single page. NullHost lets that sheet open without a window: it has no controls to
// offer and drops errors and messages.
class NullHost : public CPyxSheetHost {
 public:
  CQoControl* Control(int32_t) override { return nullptr; }
  void EntryError(const std::vector<std::string>&) override {}
  void ShowMessage(const QoTUiMsgLines&) override {}
};

class VeDisPages : public DisPages {
 protected:
  static std::string Path(const std::string& name) {
    return std::string(kScen) + "/Aircraft/" + name;
  }
  // An aircraft made from a received entity: identifier, type and model.
  std::string Received(const std::string& name, const char* model) {
    // The checks here are EXPECT, since ASSERT can't be used in a function that returns a value. A
    // failure is recorded and the path is still returned.
    EXPECT_EQ(Say("NEW / */Aircraft " + name + "\n"), "ACK");
    QoTDISEntity ent;
    ent.idText = "1_2_3";
    ent.modelName = model;
    ent.type = {1, 2, 225, 1, 3, 0, 0};
    QoErr e = 0;
    ExecFirst(Path(name).c_str(), QO_LOCAL, "SetDISEntityData", reinterpret_cast<QoWord>(&ent), e);
    EXPECT_EQ(e, 0u);
    return Path(name);
  }
  static QoTDISVehicle* Rec(const std::string& path) {
    // The cast checks nothing, so the path must name a vehicle, whose DIS data has this layout.
    return reinterpret_cast<QoTDISVehicle*>(pyxtest::ExtData(path, "DIS"));
  }
  static int32_t Defs() {
    QoErr e = 0;
    return QoUtListNumEntries(Info()->typeDefs, e);
  }
};

// Checks the field limits first, then writes all eighteen fields in one apply and reads them back
// from the record and from a reopened page.
TEST_F(VeDisPages, EntityOutputWritesTheEntityStateWithWholeOctetsAndAnElevenCharacterMarking) {
  ASSERT_EQ(Say("NEW / */Aircraft Pub\n"), "ACK");
  const std::string p = Path("Pub");
  QoTUiPageRec* rec = Open("Entity Output", p.c_str());
  auto* b = Blk<QoTUiVeDisOut>(rec);
  // the octet codes and the force take 0-255, as DIS carries them
  for (int k : {0, 4, 5, 7, 8, 9, 10, 11, 17}) {
    EXPECT_EQ(b->fields[k].maximum, 255) << b->fields[k].name;
    EXPECT_TRUE(QoUiEditParse(b->fields[k], "200").empty()) << b->fields[k].name;
    EXPECT_FALSE(QoUiEditParse(b->fields[k], "256").empty()) << b->fields[k].name;
  }
  // Site, application, entity and the two country codes are wider than an octet.
  for (int k : {1, 2, 3, 6, 13}) EXPECT_EQ(b->fields[k].maximum, 65535) << b->fields[k].name;
  b->enable.value = 1;
  // In field order: force, then site, application and entity, then seven codes of the entity type
  // from index 4 and seven of the alternate type from index 11. The values 60000 and 250 would
  // come back as -5536 and -6 from signed 16-bit and 8-bit members.
  const double values[18] = {17, 1, 2, 60000, 1, 2, 225, 1, 3, 4, 250, 2, 3, 840, 5, 6, 7, 8};
  for (int k = 0; k < 18; ++k) b->fields[k].value = values[k];
  // Twelve characters, one more than the marking holds, so the final L must be dropped.
  b->marking.text = "ABCDEFGHIJKL";
  QoErr err = 1;
  EXPECT_EQ(Apply("Entity Output", rec, &err, p.c_str()), 1);
  EXPECT_EQ(err, 0u);
  Close("Entity Output", rec, p.c_str());
  QoTDISVehicle* v = Rec(p);
  const QoTDISEState& s = v->estate;
  EXPECT_EQ(v->outputEnable, 1);
  EXPECT_EQ(s.force, 17);
  EXPECT_EQ(s.site, 1);
  EXPECT_EQ(s.application, 2);
  EXPECT_EQ(s.entity, 60000);
  EXPECT_EQ(s.entityType.kind, 1);
  EXPECT_EQ(s.entityType.country, 225);
  EXPECT_EQ(s.entityType.extra, 250);
  EXPECT_EQ(s.altEntityType.kind, 2);
  EXPECT_EQ(s.altEntityType.country, 840);
  EXPECT_EQ(s.altEntityType.extra, 8);
  // The length is given, so the check does not rely on a terminator after the eleventh character.
  EXPECT_EQ(std::string(s.marking, 11), "ABCDEFGHIJK");
  // the page shows back what it wrote
  rec = Open("Entity Output", p.c_str());
  EXPECT_EQ(Blk<QoTUiVeDisOut>(rec)->marking.text, "ABCDEFGHIJK");
  EXPECT_EQ(Blk<QoTUiVeDisOut>(rec)->fields[10].value, 250);
  Close("Entity Output", rec, p.c_str());
}

// The new model reaches the vehicle whatever the answer is; Yes or No decides only whether a
// translation is added to the scenario.
TEST_F(VeDisPages, EntityReceivedSendsTheNewModelAndAddsTheTranslationOnlyOnYes) {
  struct Case {
    const char* what;
    std::function<void(QoTUiVeDisRcv*)> edit;
    int answer;
    int32_t boxes;           // questions asked
    const char* modelAfter;  // the vehicle's model file
    int32_t defsAfter;
    // The seven codes from kind to extra, with -1 where the page shows an asterisk.
    std::vector<int32_t> def;  // the definition added, when one is
  };
  const Case cases[] = {
      {"the model as it is", [](QoTUiVeDisRcv*) {}, QO_UI_DIS_ANSWER_YES, 0, "f16.mdl", 0, {}},
      {"the same file by its path",
       [](QoTUiVeDisRcv* b) { b->model.text = "/data/Models/f16.mdl"; },
       QO_UI_DIS_ANSWER_YES,
       0,
       "f16.mdl",
       0,
       {}},
      {"codes edited without a new model",
       [](QoTUiVeDisRcv* b) {
         b->codes[2].text = "*";
         // Assigning the text does not run the cascade, so it is called here; the last case
         // reaches it through the field's change callback.
         QoUiDisCascade(b->codes);
       },
       QO_UI_DIS_ANSWER_YES,
       0,
       "f16.mdl",
       0,
       {}},
      {"a new model, No",
       [](QoTUiVeDisRcv* b) { QoUiFileChosen(b->file, {"/m/b 52.mdl"}, b); },
       QO_UI_DIS_ANSWER_NO,
       1,
       "b 52.mdl",
       0,
       {}},
      {"a new model, Yes",
       [](QoTUiVeDisRcv* b) { QoUiFileChosen(b->file, {"/m/b 52.mdl"}, b); },
       QO_UI_DIS_ANSWER_YES,
       1,
       "b 52.mdl",
       1,
       {1, 2, 225, 1, 3, 0, 0}},
      {"a new model with a wildcard from Country",
       [](QoTUiVeDisRcv* b) {
         QoUiFileChosen(b->file, {"/m/c5.mdl"}, b);
         b->codes[2].text = "*";
         b->codes[2].change(b);
       },
       QO_UI_DIS_ANSWER_YES,
       1,
       "c5.mdl",
       1,
       {1, 2, -1, -1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    const std::string p = Received("Rx", "f16.mdl");
    TheBoxes() = {};
    TheBoxes().answers = {c.answer};
    QoTUiPageRec* rec = Open("Entity Received", p.c_str());
    auto* b = Blk<QoTUiVeDisRcv>(rec);
    EXPECT_EQ(b->entityId.text, "1_2_3");
    EXPECT_EQ(b->entityId.editable, 0);
    EXPECT_EQ(b->codes[2].text, "225");
    EXPECT_EQ(b->model.text, "f16.mdl");
    c.edit(b);
    // Zeroed after the setup so that the later check sees only what this apply does to the flag.
    Info()->changed = 0;
    EXPECT_EQ(Apply("Entity Received", rec, nullptr, p.c_str()), 1);
    Close("Entity Received", rec, p.c_str());
    QoTDISVehicle* v = Rec(p);
    EXPECT_STREQ(v->modelFile, c.modelAfter);
    EXPECT_EQ(static_cast<int32_t>(TheBoxes().shown.size()), c.boxes);
    EXPECT_EQ(Defs(), c.defsAfter);
    EXPECT_EQ(Info()->changed, 0);  // a new definition restarts nothing
    // the received identity stays whatever the code fields showed
    EXPECT_EQ(v->entityType->country, 225);
    if (!c.def.empty()) {
      QoErr e = 0;
      // List entries are counted from 1.
      auto* d = static_cast<QoTDISEntityTypeDef*>(QoUtListGetNthEntry(1, Info()->typeDefs, e));
      // Reads seven members in a row from kind, so the definition must keep its codes adjacent, in
      // this order and of one type.
      EXPECT_EQ(std::vector<int32_t>(&d->kind, &d->kind + 7), c.def);
      EXPECT_STREQ(d->className, "Aircraft");
      // The translation keeps the full path of the chosen file, while the vehicle record holds
      // only its name, such as b 52.mdl.
      EXPECT_STREQ(d->modelName, c.def[2] == -1 ? "/m/c5.mdl" : "/m/b 52.mdl");
      EXPECT_EQ(TheBoxes().shown[0],
                std::string("Would you like to update the DIS Entity Translation for 1:2:") +
                    (c.def[2] == -1 ? "*:*:*:*:*" : "225:1:3:0:0") + " ?");
    }
  }
}

TEST_F(VeDisPages, SeveralSelectedVehiclesAreEachAskedOnceForTheirNewModel) {
  const std::string a = Received("RxA", "f16.mdl");
  const std::string b = Received("RxB", "f16.mdl");
  NullHost host;
  CPyxSheet sheet({a, b}, "DIS", {{"DIS", "Entity Received", 0, 0}}, &host);
  ASSERT_TRUE(sheet.Open());
  ASSERT_EQ(sheet.Page(0)->Records(), 2u);
  auto* first = static_cast<QoTUiVeDisRcv*>(sheet.Page(0)->ValueBlock(0));
  // Only the first vehicle's block is edited, yet the sheet apply must carry the model to both.
  QoUiFileChosen(first->file, {"/m/c130.mdl"}, first);
  // One answer for each vehicle, as each asks its own question.
  TheBoxes().answers = {QO_UI_DIS_ANSWER_NO, QO_UI_DIS_ANSWER_NO};
  ASSERT_TRUE(sheet.Apply());
  EXPECT_EQ(TheBoxes().shown.size(), 2u);
  EXPECT_STREQ(Rec(a)->modelFile, "c130.mdl");
  EXPECT_STREQ(Rec(b)->modelFile, "c130.mdl");
  // applied again, nothing differs any more: nobody is asked
  ASSERT_TRUE(sheet.Apply());
  EXPECT_EQ(TheBoxes().shown.size(), 2u);
  sheet.Close();
}

}  // namespace
}  // namespace distest

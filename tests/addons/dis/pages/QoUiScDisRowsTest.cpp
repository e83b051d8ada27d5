// The row-editing pages of the scenario's DIS tab: the shared row editor over its three
// pages, and what each Apply leaves in the scenario's DIS settings.
#include <functional>

#include "DisPageWorld.h"

namespace distest {
namespace {

// Works the row pages as a user would, by filling the value block behind an open page and calling
// the editor's handlers, then checks rows, question boxes and DIS settings. Open loads the
// settings into rows; Type and Pick prepare fields and selection; insert, modify and delete change
// only the rows; Apply carries them into the settings. Answers to question boxes must be queued
// before the handler that asks, since an empty queue counts as No. Settings have to be in place
// before Open, because the page reads them there.
class Rows : public DisPages {
 protected:
  static QoTUiDisRows* R(QoTUiPageRec* rec) { return Blk<QoTUiDisRows>(rec); }
  // Fills the fields from the first on and runs each field's change handler, as typing would.
  // Fields beyond the given texts keep their content: after picking 1:2:225:1:*:*:*, typing only
  // "3" gives 3:2:225:1:*:*:*. There must not be more texts than fields.
  static void Type(QoTUiDisRows* b, const std::vector<std::string>& texts) {
    for (size_t k = 0; k < texts.size(); ++k) {
      b->fields[k].text = texts[k];
      if (b->fields[k].change) b->fields[k].change(b);
    }
  }
  // Leaves exactly one row selected. The row argument counts from 0 but list.current from 1, with
  // 0 for no selection, so Pick(b, 2) sets current to 3. The select handler then copies the row
  // into the fields.
  static void Pick(QoTUiDisRows* b, int row) {
    for (auto& r : b->list.rows) r.selected = 0;
    b->list.rows[row].selected = 1;
    b->list.current = row + 1;
    QoUiDisRowsSelect(b);
  }
  // Turns each row into a short text for comparison: the key columns without their padding, joined
  // by colons, and "<" if the row is selected.
  static std::vector<std::string> RowKeys(const QoTUiDisRows* b) {
    std::vector<std::string> k;
    for (const auto& r : b->list.rows) {
      std::string s;
      for (int32_t c = 0; c < b->keyCount; ++c)
        s += (c ? ":" : "") + qouidis::Trimmed(r.columns[c]);
      k.push_back(s + (r.selected ? "<" : ""));
    }
    return k;
  }
  static int32_t Defs() {
    QoErr e = 0;
    return QoUtListNumEntries(Info()->typeDefs, e);
  }
  // Entries are counted from 1, so Def(1) is the first definition.
  static QoTDISEntityTypeDef* Def(int32_t n) {
    QoErr e = 0;
    return static_cast<QoTDISEntityTypeDef*>(QoUtListGetNthEntry(n, Info()->typeDefs, e));
  }
};

using Keys = std::vector<std::string>;

// Each case starts from fresh settings, opens one page, acts on it and compares the rows, the
// modified flag and the last box. Nothing is applied here, so modified tells only whether the rows
// were changed.
TEST_F(Rows, TheRowEditorOverItsThreePages) {
  struct Case {
    const char* what;
    const char* page;
    std::function<void(QoTDISInfo*)> settings;
    std::vector<int> answers;  // Yes 5 / No 6 for the questions in turn
    std::function<void(QoTUiDisRows*)> act;
    Keys rows;  // after the act, "<" marks the selected row
    int32_t modified;
    std::string box;  // the last box shown, "" for none
  };
  // A code of -1 in a definition appears as "*" in its row, so these two load as 1:2:225:1:*:*:*
  // and 1:2:225:2:*:*:*.
  auto twoDefs = [](QoTDISInfo*) {
    Define("1:2:225:1:-1:-1:-1", "Aircraft");
    Define("1:2:225:2:-1:-1:-1", "Ship");
  };
  const Case cases[] = {
      {"a duplicate insert",
       "Entity Translation",
       twoDefs,
       {},
       [](QoTUiDisRows* b) {
         Type(b, {"1", "2", "225", "1", "*", "", ""});
         QoUiDisRowsInsertModify(b);
       },
       {"1:2:225:1:*:*:*", "1:2:225:2:*:*:*"},
       0,
       "Entry 1:2:225:1:*:*:* already exists! "},
      {"an insert, kept in key order and selected",
       "Entity Translation",
       twoDefs,
       {},
       [](QoTUiDisRows* b) {
         // In insert mode the picked row only supplies the field contents and is not replaced. The
         // new key sorts between the two old ones, as "*" comes before 5, and the selection moves
         // to it.
         Pick(b, 1);
         Type(b, {"1", "2", "225", "1", "5", "*"});
         QoUiDisRowsInsertModify(b);
       },
       {"1:2:225:1:*:*:*", "1:2:225:1:5:*:*<", "1:2:225:2:*:*:*"},
       1,
       ""},
      {"a modify onto another row's key",
       "Entity Translation",
       twoDefs,
       {QO_UI_DIS_ANSWER_YES},
       [](QoTUiDisRows* b) {
         // The new key would be that of the second row. A Yes is queued, so it is the duplicate
         // check and not the answer that keeps the row as it was.
         Pick(b, 0);
         b->mode.value = 1;
         Type(b, {"1", "2", "225", "2", "*"});
         QoUiDisRowsInsertModify(b);
       },
       {"1:2:225:1:*:*:*<", "1:2:225:2:*:*:*"},
       0,
       "Entry 1:2:225:2:*:*:* already exists! "},
      {"a modify answered No",
       "Entity Translation",
       twoDefs,
       {QO_UI_DIS_ANSWER_NO},
       [](QoTUiDisRows* b) {
         Pick(b, 0);
         b->mode.value = 1;
         Type(b, {"3"});
         QoUiDisRowsInsertModify(b);
       },
       {"1:2:225:1:*:*:*<", "1:2:225:2:*:*:*"},
       0,
       "Modify 1:2:225:1:*:*:* Aircraft ?"},
      {"a modify",
       "Entity Translation",
       twoDefs,
       {QO_UI_DIS_ANSWER_YES},
       [](QoTUiDisRows* b) {
         // The changed key 3:2:225:1 now sorts after 1:2:225:2, so the row moves to the end and
         // the selection goes with it. The question still names the row by its old key and class.
         Pick(b, 0);
         b->mode.value = 1;
         Type(b, {"3"});
         QoUiDisRowsInsertModify(b);
       },
       {"1:2:225:2:*:*:*", "3:2:225:1:*:*:*<"},
       1,
       "Modify 1:2:225:1:*:*:* Aircraft ?"},
      {"deleting the last row",
       "Entity Filter",
       [](QoTDISInfo* i) {
         QoDISAddFilter(i, "1", "2", "3");
         QoDISAddFilter(i, "1", "4", "*");
         QoDISAddFilter(i, "7", "*", "*");
       },
       {QO_UI_DIS_ANSWER_YES},
       [](QoTUiDisRows* b) {
         // Picking index 2 makes current 3. After the delete only two rows remain, so the
         // selection falls back to the new last one, current 2.
         Pick(b, 2);
         QoUiDisRowsDelete(b);
         EXPECT_EQ(b->list.current, 2);
         EXPECT_EQ(b->fields[1].text, "4");  // the fields show the row that took its place
       },
       {"1:2:3", "1:4:*<"},
       1,
       "Remove 7:*:* ?"},
      {"deleting the only row",
       "Parameters",
       [](QoTDISInfo* i) { QoDISAddParm(i, "HeartBeat", "5"); },
       {QO_UI_DIS_ANSWER_YES},
       [](QoTUiDisRows* b) {
         Pick(b, 0);
         QoUiDisRowsDelete(b);
         // With no rows left, current returns to 0 and the delete button is disabled.
         EXPECT_EQ(b->list.current, 0);
         EXPECT_EQ(b->remove.state.disabled, 1);
       },
       {},
       1,
       "Remove HEARTBEAT ?"},
      {"modify and delete with nothing selected",
       "Parameters",
       [](QoTDISInfo* i) { QoDISAddParm(i, "A", "1"); },
       {QO_UI_DIS_ANSWER_YES, QO_UI_DIS_ANSWER_YES},
       [](QoTUiDisRows* b) {
         // A page opens with nothing selected, so delete is disabled from the start; switching to
         // modify mode disables the other button as well.
         EXPECT_EQ(b->remove.state.disabled, 1);
         b->mode.value = 1;
         QoUiDisRowsMode(b);
         EXPECT_EQ(b->insertModify.state.disabled, 1);
         Type(b, {"B", "2"});
         // The handlers are called although their buttons are disabled. They must do nothing by
         // themselves: the queued Yes answers stay unused and no box appears.
         QoUiDisRowsInsertModify(b);
         QoUiDisRowsDelete(b);
       },
       {"A"},
       0,
       ""},
      {"an empty key field",
       "Entity Filter",
       nullptr,
       {},
       [](QoTUiDisRows* b) {
         // A key field of blanks counts as empty. The insert is refused, and the box names the
         // field.
         Type(b, {"1", "  ", "3"});
         QoUiDisRowsInsertModify(b);
       },
       {},
       0,
       "Entry not added: the Application field is empty; every key field needs a value."},
      {"numbers below 1 shown as any",
       "Entity Filter",
       [](QoTDISInfo* i) { QoDISAddFilter(i, "0", "5", "0"); },
       {},
       nullptr,
       {"*:5:*"},
       0,
       ""},
      {"the filter-all row",
       "Entity Filter",
       [](QoTDISInfo* i) { i->filterAll = 1; },
       {},
       nullptr,
       {"*:*:*"},
       0,
       ""},
      {"parameter names upper-cased, so one name is one row",
       "Parameters",
       [](QoTDISInfo* i) { QoDISAddParm(i, "heartbeat", "5"); },
       {},
       [](QoTUiDisRows* b) {
         // The typed name is upper-cased before the comparison, so it meets the loaded HEARTBEAT
         // and is refused although the value differs.
         Type(b, {"HeartBeat", "7"});
         QoUiDisRowsInsertModify(b);
       },
       {"HEARTBEAT"},
       0,
       "Entry HEARTBEAT already exists! "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    if (c.settings) c.settings(Info());
    // The boxes are shared by all cases, so texts and unused answers of the previous one must be
    // cleared first.
    TheBoxes() = {};
    TheBoxes().answers.assign(c.answers.begin(), c.answers.end());
    QoTUiPageRec* rec = Open(c.page);
    ASSERT_NE(rec, nullptr);
    QoTUiDisRows* b = R(rec);
    if (c.act) c.act(b);
    EXPECT_EQ(RowKeys(b), c.rows);
    EXPECT_EQ(b->modified, c.modified);
    EXPECT_EQ(TheBoxes().shown.empty() ? "" : TheBoxes().shown.back(), c.box);
    Close(c.page, rec);
  }
}

TEST_F(Rows, TheWildcardRunsFromCountryOnAndLoadedAndTypedRowsAreEqual) {
  Define("1:2:225:1:-1:-1:-1", "Aircraft", "f16.mdl");
  QoTUiPageRec* rec = Open("Entity Translation");
  QoTUiDisRows* b = R(rec);
  ASSERT_EQ(b->list.rows.size(), 1u);
  // Refers into the list itself, so it is read before any handler gets a chance to change the
  // rows.
  const auto& loaded = b->list.rows[0].columns;
  // Codes are right-aligned in nine characters, while the model cell is padded on the right to 30.
  // Keys must therefore be compared without padding, or a typed "1" would not match a loaded one.
  EXPECT_EQ(loaded[4], "        *");
  EXPECT_EQ(loaded[0], "        1");
  EXPECT_EQ(loaded[7], " Aircraft            ");
  EXPECT_EQ(loaded[8].substr(0, 7), "f16.mdl");
  EXPECT_EQ(loaded[8].size(), 30u);
  Type(b, {"3", "4", "1", "9", "9", "9", "9"});
  // Set directly, without the change handler, so that the cascade call below is what fills the
  // fields. A "*" anywhere in the country field is enough: fields 3 to 6 turn from 9 to "*", and
  // the two before it stay.
  b->fields[2].text = "1*";
  QoUiDisRowsCascade(b);
  for (int k = 3; k < 7; ++k) EXPECT_EQ(b->fields[k].text, "*") << k;
  EXPECT_EQ(b->fields[0].text, "3");
  EXPECT_EQ(b->fields[1].text, "4");
  // typed with blanks around, the codes of the loaded row are its key
  Type(b, {" 1", "2 ", "225", "1", "*"});
  QoUiDisRowsInsertModify(b);
  EXPECT_EQ(b->list.rows.size(), 1u);
  EXPECT_EQ(TheBoxes().shown.back(), "Entry 1:2:225:1:*:*:* already exists! ");
  Close("Entity Translation", rec);
}

// Checks that this Apply is all or nothing: one unreadable row leaves the old definitions in
// place, and only after its removal do the rows replace them.
TEST_F(Rows, EntityTranslationApplyReplacesTheDefinitionsOnlyWhenEveryRowReads) {
  Define("1:2:225:1:-1:-1:-1", "Aircraft", "f16.mdl");
  Define("1:1:225:1:-1:-1:-1", "Facility");  // a class none of the six items hold
  QoTUiPageRec* rec = Open("Entity Translation");
  QoTUiDisRows* b = R(rec);
  ASSERT_EQ(b->list.rows.size(), 2u);
  // the row of the unknown class keeps it when rebuilt from the fields
  Pick(b, 0);
  // Picking the row makes its class available in the menu, although it is not among the usual
  // items. Otherwise the modify below would rebuild the row with another class.
  EXPECT_EQ(b->cls.items[b->cls.selected].text, "Facility");
  b->mode.value = 1;
  TheBoxes().answers = {QO_UI_DIS_ANSWER_YES};
  Type(b, {"1", "1", "225", "2"});
  QoUiDisRowsInsertModify(b);
  ASSERT_EQ(b->list.rows.size(), 2u);
  EXPECT_EQ(qouidis::FirstWord(b->list.rows[0].columns[7]), "Facility");
  // a model path with a blank is kept whole
  b->mode.value = 0;
  Type(b, {"2", "3", "4", "5", "6", "7", "8"});
  // Item 4 is Satellite, as the class name checked at the end of the test shows.
  b->cls.selected = 4;
  b->model.text = "/models/big ship.mdl";
  QoUiDisRowsInsertModify(b);
  // a bad row: nothing of the settings changes
  Type(b, {"x", "1", "1", "1", "1", "1", "1"});
  // The editor accepts "x" as a code, since an insert checks only for empty and duplicate keys
  // here. Whether a code is a number is found out at Apply.
  QoUiDisRowsInsertModify(b);
  ASSERT_EQ(b->list.rows.size(), 4u);
  MsgCapture msgs;
  Info()->changed = 0;
  QoErr err = 0;
  EXPECT_EQ(Apply("Entity Translation", rec, &err), 1);
  EXPECT_EQ(err, static_cast<QoErr>(-1));
  EXPECT_TRUE(MsgCapture::Has("E Error adding Entity Type: x:1:...")) << MsgCapture::All();
  // Both old definitions are still there. The first has category 1, while the edited row already
  // says 2, so nothing was carried over before the bad row was met.
  EXPECT_EQ(Defs(), 2);
  EXPECT_EQ(Def(1)->domain, 1);
  EXPECT_EQ(Def(1)->category, 1);
  EXPECT_EQ(Info()->changed, 0);
  // without the bad row the rows become the definitions
  for (size_t k = 0; k < b->list.rows.size(); ++k)
    if (qouidis::Trimmed(b->list.rows[k].columns[0]) == "x") Pick(b, static_cast<int>(k));
  // The bad row was found by its first column, because its place depends on the sort order. The
  // Yes answers the question that the delete asks.
  TheBoxes().answers = {QO_UI_DIS_ANSWER_YES};
  QoUiDisRowsDelete(b);
  err = 1;
  Apply("Entity Translation", rec, &err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(Info()->changed, 1);
  EXPECT_EQ(b->modified, 0);
  // The definitions follow the order of the rows: the edited Facility, the untouched Aircraft,
  // then the new Satellite. A "*" is turned back into -1 on the way.
  ASSERT_EQ(Defs(), 3);
  EXPECT_EQ(Def(1)->category, 2);
  EXPECT_STREQ(Def(1)->className, "Facility");
  EXPECT_EQ(Def(2)->specific, -1);
  EXPECT_STREQ(Def(2)->modelName, "f16.mdl");
  EXPECT_STREQ(Def(3)->className, "Satellite");
  EXPECT_STREQ(Def(3)->modelName, "/models/big ship.mdl");
  Close("Entity Translation", rec);
}

// Unlike the entity definitions, filters are taken row by row: Apply reports the bad row as an
// error but still stores the good ones.
TEST_F(Rows, FilterAndParameterAppliesRebuildTheSettingsFromTheRows) {
  QoTDISInfo* i = Info();
  // The filter-all setting is loaded as the single row *:*:*, so deleting that row and applying is
  // what switches it off.
  i->filterAll = 1;
  QoTUiPageRec* rec = Open("Entity Filter");
  QoTUiDisRows* b = R(rec);
  TheBoxes().answers = {QO_UI_DIS_ANSWER_YES};
  Pick(b, 0);
  QoUiDisRowsDelete(b);
  Type(b, {"3", "*", "*"});
  QoUiDisRowsInsertModify(b);
  Type(b, {"4", "5", "6"});
  QoUiDisRowsInsertModify(b);
  Type(b, {"q", "1", "1"});
  QoUiDisRowsInsertModify(b);
  QoErr err = 0;
  MsgCapture msgs;
  Apply("Entity Filter", rec, &err);
  EXPECT_EQ(err, static_cast<QoErr>(-1));
  EXPECT_TRUE(MsgCapture::Has("E Error adding Entity filter q:1:1")) << MsgCapture::All();
  EXPECT_EQ(i->filterAll, 0);
  EXPECT_EQ(i->changed, 0);  // a filter needs no restart
  // The failed row leaves the page marked as modified, whereas a successful Apply of the
  // definitions clears the mark.
  EXPECT_EQ(b->modified, 1);
  Close("Entity Filter", rec);
  // Opening the page again loads the rows from the settings, which shows what was really stored:
  // q:1:1 is missing.
  rec = Open("Entity Filter");
  EXPECT_EQ(RowKeys(R(rec)), (Keys{"3:*:*", "4:5:6"}));
  Close("Entity Filter", rec);

  // Parameters: the rows replace the settings' parameters
  QoDISAddParm(i, "OLD", "1");
  rec = Open("Parameters");
  b = R(rec);
  TheBoxes().answers = {QO_UI_DIS_ANSWER_YES};
  Pick(b, 0);
  QoUiDisRowsDelete(b);
  // Only the first word of a value is kept, so this one ends up as "9".
  Type(b, {"zeta", "9 extra words"});
  QoUiDisRowsInsertModify(b);
  Type(b, {"Alpha", ""});
  QoUiDisRowsInsertModify(b);
  // Cleared first so that the check below sees only this Apply. Parameters set the flag, which
  // filters do not.
  i->changed = 0;
  Apply("Parameters", rec);
  EXPECT_EQ(i->changed, 1);
  QoErr e = 0;
  // OLD is gone because its row was deleted. The two new names come out upper-cased and in key
  // order, ALPHA first although it was typed last.
  ASSERT_EQ(QoUtListNumEntries(i->parms, e), 2);
  auto* p1 = static_cast<QoTDISParm*>(QoUtListGetNthEntry(1, i->parms, e));
  auto* p2 = static_cast<QoTDISParm*>(QoUtListGetNthEntry(2, i->parms, e));
  EXPECT_STREQ(p1->name, "ALPHA");
  EXPECT_STREQ(p1->value, "");
  EXPECT_STREQ(p2->name, "ZETA");
  EXPECT_STREQ(p2->value, "9");
  Close("Parameters", rec);
}

}  // namespace
}  // namespace distest

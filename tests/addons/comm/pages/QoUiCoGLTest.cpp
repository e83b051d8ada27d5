// The gains-and-losses editor and the coefficient editor: refusals, totals, row moves, and
// what comes back to the caller's list after apply.
#include <cmath>

#include "CommPagesWorld.h"
#include "addons/comm/pages/QoUiCoGL.h"
#include "addons/comm/pages/QoUiPolyEdit.h"
#include "addons/comm/rf/QoRf.h"

namespace {

using namespace commpages;

// Drives the two list editors as tool pages working on a list that belongs to the caller, with the
// fixture playing the caller. OpenTool receives the address of the list pointer, so Apply can hand
// back a list where there was none. Between opening and applying, the edits stay in the page's
// block and the caller sees nothing of them. The coefficient tests reuse the same pointer and its
// cleanup through inheritance.
class CoGLPages : public World {
 protected:
  // A test may end without applying, which leaves the pointer null, hence the check. The list goes
  // before the world is torn down.
  void TearDown() override {
    QoErr e = 0;
    if (list) QoUtListDelete(list, e);
    World::TearDown();
  }
  // The record comes back through the reference because the test has to free it, while the
  // returned block is only a view into that record.
  QoTUiCoGL* OpenGL(QoTUiPageRec*& rec) {
    rec = OpenTool(kXmtr, "CoGL", reinterpret_cast<QoWord>(&list));
    return Block<QoTUiCoGL>(rec);
  }
  // Neither the list nor the index is checked here, so callers assert the list and its count
  // first.
  const QoTRfGainLoss* Entry(int i) const {
    return static_cast<const QoTRfGainLoss*>(list->entries[i]);
  }
  QoTList* list = nullptr;
};

TEST_F(CoGLPages, AddRefusesAnEmptyLabelAndValuesBelowOneMillionth) {
  QoTUiPageRec* rec = nullptr;
  QoTUiCoGL* b = OpenGL(rec);
  ASSERT_NE(b, nullptr);
  // The limit applies to the magnitude and includes its end: 9e-7 and -9e-7 are refused, 1e-6 is
  // added. Negative values are fine, since a loss is simply a negative entry.
  struct Case {
    const char* name;
    double value;
    std::vector<std::string> box;  // empty: added
  } cases[] = {
      {"", 3.0, {"Please specify", "a label"}},
      {"cable", 0.0, {"Please specify a", "non-zero value"}},
      {"cable", 9e-7, {"Please specify a", "non-zero value"}},
      {"cable", -9e-7, {"Please specify a", "non-zero value"}},
      {"cable", -2.5, {}},
      {"amp", 1e-6, {}},
  };
  // Counts the accepted cases, so a refused one also has to leave the list at its former length.
  size_t rows = 0;
  for (const Case& c : cases) {
    boxes.clear();
    b->name.text = c.name;
    b->value.value = c.value;
    QoUiCoGLAdd(b);
    if (c.box.empty()) {
      EXPECT_TRUE(boxes.empty()) << c.name << " " << c.value;
      ++rows;
    } else {
      ASSERT_EQ(boxes.size(), 1u) << c.value;
      EXPECT_EQ(boxes[0], c.box);
    }
    EXPECT_EQ(b->list.rows.size(), rows);
  }
  // The total follows the accepted rows alone: -2.5 plus 0.000001 gives -2.499999.
  EXPECT_NEAR(b->total.value, -2.5 + 1e-6, 1e-15);
  EXPECT_EQ(b->list.rows[0].columns[1], "-2.5000");
  Free(kXmtr, "CoGL", rec);
}

TEST_F(CoGLPages, ValuesComeBackAsTypedNotAsTheirFourDecimalText) {
  QoTUiPageRec* rec = nullptr;
  QoTUiCoGL* b = OpenGL(rec);
  b->name.text = "feed";
  b->value.value = 1.23456;
  QoUiCoGLAdd(b);
  b->name.text = "radome";
  b->value.value = -0.123456789;
  QoUiCoGLAdd(b);
  EXPECT_EQ(b->list.rows[0].columns[1], "1.2346");  // the row shows four decimals
  // The list pointer was null until now. Apply creates the list and stores it through the address
  // that was passed in.
  ASSERT_EQ(ApplyTool(kXmtr, "CoGL", rec, reinterpret_cast<QoWord>(&list)), 0u);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 2);
  EXPECT_STREQ(Entry(0)->description, "feed");
  EXPECT_EQ(Entry(0)->value, 1.23456);
  EXPECT_EQ(Entry(1)->value, -0.123456789);
  Free(kXmtr, "CoGL", rec);

  // the list reopened: selecting, changing and the total follow the stored numbers
  b = OpenGL(rec);
  // 1.23456 - 0.123456789 is 1.111103211. Summing the texts 1.2346 and -0.1235 would give 1.1111
  // instead.
  EXPECT_DOUBLE_EQ(b->total.value, 1.23456 - 0.123456789);
  // Setting the flag stands in for a click. The handler then loads the row into the fields and
  // enables the Change button.
  b->list.rows[1].selected = 1;
  QoUiCoGLSelect(b);
  EXPECT_EQ(b->name.text, "radome");
  EXPECT_EQ(b->value.value, -0.123456789);
  EXPECT_EQ(b->change.state.disabled, 0);
  b->value.value = 2.0;
  QoUiCoGLChange(b);
  // Changing a row replaces its share of the total, so -0.123456789 leaves and 2.0 comes in.
  EXPECT_DOUBLE_EQ(b->total.value, 1.23456 + 2.0);
  b->name.text = "";  // an empty name leaves the row alone
  b->value.value = 7.0;
  QoUiCoGLChange(b);
  // The row still shows 2.0000, so the 7.0 typed with the empty name was not taken.
  EXPECT_EQ(b->list.rows[1].columns, (std::vector<std::string>{"radome", "2.0000"}));
  Free(kXmtr, "CoGL", rec);
}

TEST_F(CoGLPages, RemovingEveryRowLeavesTheCallerAnEmptyList) {
  QoTUiPageRec* rec = nullptr;
  QoTUiCoGL* b = OpenGL(rec);
  for (double v : {1.0, 2.0, 4.0}) {
    b->name.text = "g";
    b->value.value = v;
    QoUiCoGLAdd(b);
  }
  // Several rows can go in one call. Removing 1 and 4 leaves the 2 in the middle, which would fail
  // if indexes slipped during removal.
  b->list.rows[0].selected = b->list.rows[2].selected = 1;
  QoUiCoGLRemove(b);
  ASSERT_EQ(b->list.rows.size(), 1u);
  EXPECT_DOUBLE_EQ(b->total.value, 2.0);
  QoUiCoGLRemove(b);  // the only row goes without a selection
  EXPECT_TRUE(b->list.rows.empty());
  EXPECT_EQ(b->total.value, 0.0);
  ASSERT_EQ(ApplyTool(kXmtr, "CoGL", rec, reinterpret_cast<QoWord>(&list)), 0u);
  // Empty does not mean null: the caller gets a real list with no entries.
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 0);
  Free(kXmtr, "CoGL", rec);
}

TEST_F(CoGLPages, TheRadarNameLeadsToTheSameEditor) {
  EXPECT_EQ(Help(kXmtr, "CoGL"), "Additional_Gains__Losses");
  EXPECT_EQ(Help(kRcvr, "RfGL"), "Additional_Gains__Losses");
  EXPECT_EQ(Help(kXmtr, "PolyEdit"), "<comm>Transfer_Function_Coefficients");
}

// Uses the list and the cleanup of the fixture above, but opens the coefficient editor on it.
class PolyPages : public CoGLPages {
 protected:
  QoTUiPolyEdit* Open(QoTUiPageRec*& rec) {
    rec = OpenTool(kXmtr, "PolyEdit", reinterpret_cast<QoWord>(&list));
    return Block<QoTUiPolyEdit>(rec);
  }
  // Joins order and coefficient, as in 0=2.000000e+00, so one comparison covers both the
  // renumbering and the values.
  static std::vector<std::string> Orders(const QoTUiPolyEdit* b) {
    std::vector<std::string> v;
    for (const auto& r : b->list.rows) v.push_back(r.columns[0] + "=" + r.columns[1]);
    return v;
  }
};

TEST_F(PolyPages, RowsInsertAfterTheSelectionAndMoveWithinTheEnds) {
  QoErr e = 0;
  const double c[3] = {1.23456789, 2.0, 3.0};
  // The fixture's pointer takes the new list, so TearDown frees it and the editor opens on
  // existing coefficients.
  list = QoUiPolyFromArray(c, 3, e);
  QoTUiPageRec* rec = nullptr;
  QoTUiPolyEdit* b = Open(rec);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->list.rows[0].columns[1], "1.234568e+00");
  // the first row up and the last row down change nothing
  b->list.rows[0].selected = 1;
  QoUiPolyEditSelect(b);
  EXPECT_EQ(b->up.state.disabled, 1);
  const auto before = Orders(b);
  // Up is greyed for the first row, yet the handler is called anyway to show that it guards the
  // end by itself.
  QoUiPolyEditUp(b);
  EXPECT_EQ(Orders(b), before);
  b->list.rows[0].selected = 0;
  b->list.rows[2].selected = 1;
  QoUiPolyEditSelect(b);
  QoUiPolyEditDown(b);
  EXPECT_EQ(Orders(b), before);
  // down from the first row swaps and renumbers
  b->list.rows[2].selected = 0;
  b->list.rows[0].selected = 1;
  // The coefficients trade places while the orders stay 0, 1, 2 from top to bottom. The selection
  // moves along with the coefficient, so the same row can be moved again.
  QoUiPolyEditDown(b);
  EXPECT_EQ(Orders(b),
            (std::vector<std::string>{"0=2.000000e+00", "1=1.234568e+00", "2=3.000000e+00"}));
  EXPECT_EQ(b->list.rows[1].selected, 1);
  // add goes right after the selection and selects the new row
  b->value.value = 9.5;
  QoUiPolyEditAdd(b);
  EXPECT_EQ(b->list.rows[2].columns[1], "9.500000e+00");
  EXPECT_EQ(b->list.rows[2].selected, 1);
  EXPECT_EQ(b->list.rows[1].selected, 0);
  ASSERT_EQ(ApplyTool(kXmtr, "PolyEdit", rec, reinterpret_cast<QoWord>(&list)), 0u);
  // The first coefficient comes back as 1.23456789 and not as the rounded 1.234568 of its row, so
  // moving rows carries the stored numbers along.
  EXPECT_EQ(QoUiPolyToVector(list), (std::vector<double>{2.0, 1.23456789, 9.5, 3.0}));
  Free(kXmtr, "PolyEdit", rec);
}

}  // namespace

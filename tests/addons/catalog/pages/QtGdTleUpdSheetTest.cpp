// The Update TLE tool as Qt makes it from the page's bindings (offscreen in the test run):
// two SGP4 satellites listed, "Update" greyed until a row gets a method, and the tool sheet's
// buttons Cancel and Help only.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTreeWidget>

#include "../../../shell/QtPageShots.h"
#include "../CatalogWorld.h"
#include "GdInfoHost.h"
#include "astro/propagators/QoAsMSGP4Ops.h"
#include "pages/QoUiPageFramework.h"
#include "shell/QoUiQtSheet.h"
#include "shell/QoUiWindows.h"

namespace {

// Each test opens the tool as a real Qt dialog over a booted scenario with two satellites, then
// works its list and combo box and reads back the row texts and the enabled states. SetUp has to
// make the satellites before a dialog opens, since they are the rows the tests address by index.
// The dialogs belong to the tests, which delete them before TearDown takes the message box host
// away.
class QtTleUpd : public cattest::World {
 protected:
  gdui::InfoHost host;
  void SetUp() override {
    qtshots::QtApp("test_catalog_pages");
    World::SetUp();
    ShipDatabases({"Satellite"});
    Boot();
    if (HasFatalFailure()) return;
    QoUiSetWndHost(&host);
    QoErr err = 0;
    QTleUpdSets(err);
  }
  void TearDown() override {
    QoUiSetWndHost(nullptr);
    World::TearDown();
  }
  // Two satellites on the shipped element sets 5 and 6251.
  void QTleUpdSets(QoErr& err) {
    // The list read from the file belongs to this function. Each t given to SetMsgp4 points into
    // it, so it is deleted only after the loop.
    QoTList* sets = nullptr;
    QoAsMSGP4ReadTleFile((dbDir + "/Satellite/pyxAllTLE.tce").c_str(), nullptr, &sets, err);
    ASSERT_NE(sets, nullptr);
    int made = 0;
    for (int32_t i = 0; i < sets->count && made < 2; ++i) {
      auto* t = static_cast<QoTTle*>(sets->entries[i]);
      const int32_t n = QoAsMSGP4CatalogNumber(t->line1);
      // The satellites are picked by the number in their first line, not by place in the file, and
      // come out named s5 and s6251. The loop ends once two are made.
      if (n != 5 && n != 6251) continue;
      const std::string name = "s" + std::to_string(n);
      QoUtCreateInst((std::string(cattest::kSc) + "/Satellite").c_str(), name.c_str(), err);
      ExecFirst((std::string(cattest::kSc) + "/Satellite/" + name).c_str(), QO_LOCAL, "SetMsgp4",
                reinterpret_cast<QoWord>(t), err);
      ASSERT_EQ(err, 0u);
      ++made;
    }
    QoUtListDelete(sets, err);
    // The tests use rows 0 and 1, so a file lacking either number has to stop here.
    ASSERT_EQ(made, 2);
  }
  // Looks through the children at any depth for the exact text. Null means no such button, which
  // the test relies on to show that OK and Apply are absent.
  static QPushButton* QTleUpdButton(QWidget* top, const QString& text) {
    for (QPushButton* b : top->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
};

TEST_F(QtTleUpd, UpdateIsGreyedUntilARowHasAMethod) {
  const int32_t buttons = QoUiDialogButtons(cattest::kSc, "Update TLE");
  EXPECT_EQ(buttons, 12);
  QDialog* d =
      QoUiQtOpenPages({cattest::kSc}, "Update TLE", {{"", "Update TLE", QO_UI_PAGE_STANDALONE, 0}},
                      0, 0, "sc - Update TLE", false, nullptr, buttons);
  ASSERT_NE(d, nullptr);
  d->show();
  QTreeWidget* list = d->findChild<QTreeWidget*>();
  QComboBox* method = d->findChild<QComboBox*>();
  QPushButton* update = QTleUpdButton(d, "Update");
  ASSERT_TRUE(list && method && update);
  EXPECT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->headerItem()->text(0), "Satellite");
  EXPECT_EQ(list->headerItem()->text(1), "Status");
  EXPECT_FALSE(update->isEnabled());
  EXPECT_FALSE(method->isEnabled());
  EXPECT_EQ(QTleUpdButton(d, "OK"), nullptr);
  EXPECT_EQ(QTleUpdButton(d, "Apply"), nullptr);

  list->topLevelItem(1)->setSelected(true);
  EXPECT_TRUE(method->isEnabled());
  // In Qt, setCurrentIndex does not emit activated, which is kept for the user's own choice, so
  // the signal is raised by hand on the next line.
  method->setCurrentIndex(2);
  method->activated(2);  // as a user's choice signals it
  EXPECT_TRUE(update->isEnabled());
  EXPECT_EQ(list->topLevelItem(1)->text(1), "Online");
  // The row that was not selected keeps its old method, so the choice went to the selection and
  // not to the whole list.
  EXPECT_EQ(list->topLevelItem(0)->text(1), "Don't Update");
  qtshots::Shot(d, PYX_TEST_OUTPUT_DIR, "update_tle.png");
  d->close();
  delete d;
}

// The list takes several rows at once, as a user shift-clicks them, and the method chosen
// goes to each.
TEST_F(QtTleUpd, TwoRowsSelectedTakeTheMethodChosen) {
  QDialog* d = QoUiQtOpenPages(
      {cattest::kSc}, "Update TLE", {{"", "Update TLE", QO_UI_PAGE_STANDALONE, 0}}, 0, 0,
      "sc - Update TLE", false, nullptr, QoUiDialogButtons(cattest::kSc, "Update TLE"));
  ASSERT_NE(d, nullptr);
  d->show();
  QTreeWidget* list = d->findChild<QTreeWidget*>();
  QComboBox* method = d->findChild<QComboBox*>();
  ASSERT_TRUE(list && method);
  // This mode is what lets the second setSelected below add to the first; with single selection it
  // would replace it, and row 0 would miss the method.
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
  list->topLevelItem(0)->setSelected(true);
  list->topLevelItem(1)->setSelected(true);
  method->setCurrentIndex(2);
  method->activated(2);
  EXPECT_EQ(list->topLevelItem(0)->text(1), "Online");
  EXPECT_EQ(list->topLevelItem(1)->text(1), "Online");
  d->close();
  delete d;
}

}  // namespace

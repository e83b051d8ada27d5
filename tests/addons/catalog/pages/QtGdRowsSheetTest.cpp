// The Satellite Database search page as Qt makes it from the page's bindings (offscreen in
// the test run): a check box per search row whose click enables that row's own fields only,
// and the Mission list filled from the combo file. The grab is written next to the program.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "../../../shell/QtPageShots.h"
#include "GdQueryWorld.h"
#include "shell/QoUiQtSheet.h"

namespace gdqw {
namespace {

class QtGdRows : public GdQueryWorld {
 protected:
  void SetUp() override {
    qtshots::QtApp("test_catalog_pages");
    GdQueryWorld::SetUp();
  }
  void Prepare() override {
    cattest::Write(dbDir + "/Satellite/pyxAllTLE.sdc",
                   "BEGIN GdComboSearchList\nBEGIN Mission\nViking\nLuna\nEND Mission\nEND "
                   "GdComboSearchList\n");
  }
  static int Enabled(QWidget* top) {
    int n = 0;
    for (QLineEdit* e : top->findChildren<QLineEdit*>())
      if (e->isEnabled() && !e->isReadOnly()) ++n;
    return n;
  }
  static QCheckBox* Check(QWidget* top, const QString& text) {
    for (QCheckBox* c : top->findChildren<QCheckBox*>())
      if (c->text() == text) return c;
    return nullptr;
  }
};

TEST_F(QtGdRows, ACheckBoxEnablesOnlyItsOwnRow) {
  QDialog* d =
      QoUiQtOpenPages({cattest::kSc}, "", {{"", "Satellite Database", QO_UI_PAGE_STANDALONE, 0}},
                      420, 320, "Satellite Database", false, nullptr, 12);
  ASSERT_NE(d, nullptr);
  d->show();
  QApplication::processEvents();
  for (const char* label :
       {"SSC Number", "Common Name", "Mission", "Status", "Apogee", "Perigee", "Inclination"})
    EXPECT_NE(Check(d, label), nullptr) << label;
  QComboBox* mission = nullptr;
  for (QComboBox* c : d->findChildren<QComboBox*>())
    if (c->count() == 2 && c->itemText(0) == "Luna") mission = c;
  ASSERT_NE(mission, nullptr) << "no Mission list from the combo file";
  EXPECT_EQ(mission->itemText(1), "Viking");
  EXPECT_FALSE(mission->isEnabled());
  const int before = Enabled(d);
  Check(d, "Apogee")->click();
  QApplication::processEvents();
  EXPECT_EQ(Enabled(d), before + 2);  // its Min and Max
  Check(d, "Mission")->click();
  QApplication::processEvents();
  EXPECT_TRUE(mission->isEnabled());
  Check(d, "Apogee")->click();
  QApplication::processEvents();
  EXPECT_EQ(Enabled(d), before);
  qtshots::Shot(d, PYX_TEST_OUTPUT_DIR, "satellite_database_page.png");
  d->close();
  delete d;
}

}  // namespace
}  // namespace gdqw

namespace gdqw {
namespace {

// The Query Open tool on a satellite search: the frame's and the panel's widgets on one page,
// the result rows in the list, Deselect All greyed until a row is selected.
TEST_F(QtGdRows, TheQueryOpenToolShowsTheRowsAndGreysDeselectAll) {
  QoTUiPageRec* page = Open("Satellite Database");
  auto* b = Blk<QoTUiGdQuPage>(page);
  ASSERT_NE(b, nullptr);
  Tick(b, "Common Name");
  Row(b, "Common Name")->edit->text = "*";
  ASSERT_EQ(b->search.before(b), 1);
  const int found = b->query.results->count;
  QDialog* d = QoUiQtOpenPages({cattest::kSc}, "",
                               {{"", "GdQueryOpen", QO_UI_PAGE_STANDALONE, b->search.argument}},
                               480, 330, "Satellite Database Search Results", false, nullptr, 15);
  ASSERT_NE(d, nullptr);
  d->show();
  QApplication::processEvents();
  // the tool's tab is titled as its launcher titles it, not by the page's name
  auto* tabs = d->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 1);
  EXPECT_EQ(tabs->tabText(0).toStdString(), "Satellite Database Search Results");
  EXPECT_EQ(d->windowTitle().toStdString(), "Satellite Database Search Results");
  QTreeWidget* rows = d->findChild<QTreeWidget*>();
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->topLevelItemCount(), found);
  EXPECT_EQ(rows->headerItem()->text(rows->columnCount() - 1), "TLE Epoch");
  QPushButton *all = nullptr, *none = nullptr;
  for (QPushButton* p : d->findChildren<QPushButton*>()) {
    if (p->text() == "Select All") all = p;
    if (p->text() == "Deselect All") none = p;
  }
  ASSERT_TRUE(all && none);
  EXPECT_TRUE(all->isEnabled());
  EXPECT_FALSE(none->isEnabled());
  EXPECT_NE(Check(d, "Propagate"), nullptr);  // the satellite panel's widgets on the same page
  int constellations = 0;
  for (QCheckBox* c : d->findChildren<QCheckBox*>())
    constellations += c->text() == "Constellation" && c->isVisible();
  EXPECT_EQ(constellations, 1);  // the other panels stay hidden
  rows->topLevelItem(0)->setSelected(true);
  QApplication::processEvents();
  EXPECT_TRUE(none->isEnabled());
  EXPECT_TRUE(Check(d, "Propagate")->isEnabled());
  qtshots::Shot(d, PYX_TEST_OUTPUT_DIR, "query_open_satellites.png");
  d->close();
  delete d;
  Close("Satellite Database", page);
}

}  // namespace
}  // namespace gdqw

// The scenario's Terrain page as Qt makes it from the page's bindings (offscreen in the test
// run): the list view's column headers and rows, and Remove greyed until a row is selected.
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <filesystem>

#include "../../shell/QtPageShots.h"
#include "ScPageWorld.h"
#include "astro/terrain/QoDbDted.h"
#include "shell/QoUiQtSheet.h"

namespace {

class QtDtedFl : public sctest::World {
 protected:
  void SetUp() override {
    qtshots::QtApp("test_pages_scenario");
    sctest::World::SetUp();
  }
  // The Terrain tab of a new Basic sheet, with its list view and buttons.
  QWidget* TerrainTab(QDialog* d) {
    auto* tabs = d->findChild<QTabWidget*>();
    if (!tabs) return nullptr;
    for (int k = 0; k < tabs->count(); ++k)
      if (tabs->tabText(k) == "Terrain") {
        tabs->setCurrentIndex(k);
        return tabs->widget(k);
      }
    return nullptr;
  }
  static QPushButton* Button(QWidget* page, const QString& text) {
    for (QPushButton* b : page->findChildren<QPushButton*>())
      if (b->text().remove('&') == text) return b;
    return nullptr;
  }
};

TEST_F(QtDtedFl, TheTerrainPageShowsItsColumnsAndGreysRemoveWithoutASelection) {
  QDialog* d = QoUiQtOpenSheet({sc}, "Scenario", "Basic", "sc - Basic", false, nullptr);
  ASSERT_NE(d, nullptr);
  QWidget* page = TerrainTab(d);
  ASSERT_NE(page, nullptr);
  auto* list = page->findChild<QTreeWidget*>();
  QPushButton* add = Button(page, "Add...");
  QPushButton* remove = Button(page, "Remove");
  ASSERT_TRUE(list && add && remove);
  QStringList heads;
  for (int c = 0; c < list->headerItem()->columnCount(); ++c) heads << list->headerItem()->text(c);
  EXPECT_EQ(heads.join("|").toStdString(),
            "SW Latitude|SW Longitude|NE Latitude|NE Longitude|Resolution|Location");
  EXPECT_EQ(list->topLevelItemCount(), 0);
  EXPECT_TRUE(add->isEnabled());
  EXPECT_FALSE(remove->isEnabled());
  d->close();
  delete d;

  // with a source listed: its row, and Remove on once the row is clicked
  const std::string dem = install + "/n46e011.dem";
  std::filesystem::copy_file(std::string(PYX_TEST_DATA_DIR) + "/terrain_page/n46e011.dem", dem);
  QoErr e = 0;
  QoDbDtedAddSource(nullptr, QO_DTED_DEM, dem.c_str(), e);
  ASSERT_EQ(e, 0u);
  d = QoUiQtOpenSheet({sc}, "Scenario", "Basic", "sc - Basic", false, nullptr);
  ASSERT_NE(d, nullptr);
  page = TerrainTab(d);
  ASSERT_NE(page, nullptr);
  list = page->findChild<QTreeWidget*>();
  remove = Button(page, "Remove");
  ASSERT_TRUE(list && remove);
  ASSERT_EQ(list->topLevelItemCount(), 1);
  QStringList cells;
  for (int c = 0; c < 6; ++c) cells << list->topLevelItem(0)->text(c);
  EXPECT_EQ(cells.join("|").toStdString(),
            " 46.000000|  11.000000| 46.250000|  11.250000| 30.0 |n46e011.dem");
  EXPECT_FALSE(remove->isEnabled());
  list->setCurrentItem(list->topLevelItem(0));
  QApplication::processEvents();
  EXPECT_TRUE(remove->isEnabled());
  remove->click();
  QApplication::processEvents();
  EXPECT_EQ(list->topLevelItemCount(), 0);
  EXPECT_FALSE(remove->isEnabled());
  d->close();
  delete d;
}

}  // namespace

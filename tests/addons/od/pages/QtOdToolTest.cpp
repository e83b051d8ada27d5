// The Determine Orbit tool as Qt makes it from its bindings: the two lists of the satellites
// that take part (offscreen: the rows, Add and Remove through their buttons, Perform OD's
// refusal in the shell's information box), and on a real X display (the test is run on Xvfb)
// a grab in which each satellite name is drawn in its row band of both lists, and the
// selected list is blank once every row is removed.
#include <QGuiApplication>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QWindow>
#include <algorithm>

#include "OdQtWorld.h"
#include "addons/od/QoODRead.h"
#include "addons/od/engine/QoODError.h"
#include "addons/od/pages/QoUiODTool.h"
#include "shell/QoUiWndHost.h"

namespace {

class QtOdTool : public odqt::World {
 protected:
  QDialog* tool = nullptr;
  void SetUp() override {
    odqt::World::SetUp();
    Make("Satellite", "s2");
    Make("Satellite", "s3");  // no tracking-data identifier: not in the tool
    od->trackingId = 1001;
    Ext<QoTODVehicle>(Path("Satellite", "s2"))->trackingId = 1002;
  }
  void TearDown() override {
    Close(tool);
    QoUiInstallWndHost(false);
    odqt::World::TearDown();
  }
  // The tool as the Scenario's "Determine Orbit" menu item opens it: its one stand-alone page.
  QDialog* Open() {
    tool = QoUiQtOpenPages({odtest::kSc}, "Determine Orbit",
                           {{"", "Determine Orbit", QO_UI_PAGE_STANDALONE, 0}}, 0, 0,
                           "sc-Determine Orbit", false, nullptr, 12);
    return tool;
  }
  // The page's lists and buttons by their bindings.
  QListWidget* List(int id) const {
    return tool->findChild<QListWidget*>(QStringLiteral("id%1").arg(id));
  }
  QPushButton* Button(int id) const {
    return tool->findChild<QPushButton*>(QStringLiteral("id%1").arg(id));
  }
  static std::vector<std::string> Texts(QListWidget* l) {
    std::vector<std::string> out;
    for (int i = 0; l && i < l->count(); ++i) out.push_back(l->item(i)->text().toStdString());
    return out;
  }
};

TEST_F(QtOdTool, ListsAddRemoveAndPerformOdRefusalInABox) {
  ASSERT_NE(Open(), nullptr);
  QListWidget* available = List(2);
  QListWidget* selected = List(6);
  QPushButton* add = Button(3);
  QPushButton* remove = Button(4);
  QPushButton* perform = Button(7);
  ASSERT_TRUE(available && selected && add && remove && perform);
  EXPECT_EQ(perform->text(), "Perform OD");
  for (int id : {8, 9, 10}) ASSERT_NE(Button(id), nullptr) << id;
  EXPECT_EQ(Button(8)->text(), "Conv Summ");
  EXPECT_EQ(Button(9)->text(), "Estimates");
  EXPECT_EQ(Button(10)->text(), "Residuals");
  EXPECT_EQ(Texts(available), (std::vector<std::string>{"s1", "s2"}));
  EXPECT_EQ(Texts(selected), (std::vector<std::string>{"s1", "s2"}));
  EXPECT_TRUE(available->item(0)->isSelected());
  EXPECT_TRUE(selected->item(0)->isSelected());
  // s2 taken out of the selected list, then put back from the available one
  selected->clearSelection();
  selected->item(1)->setSelected(true);
  QApplication::processEvents();
  remove->click();
  QApplication::processEvents();
  EXPECT_EQ(Texts(selected), (std::vector<std::string>{"s1"}));
  available->clearSelection();
  available->item(0)->setSelected(true);
  available->item(1)->setSelected(true);
  QApplication::processEvents();
  add->click();
  QApplication::processEvents();
  EXPECT_EQ(Texts(selected), (std::vector<std::string>{"s1", "s2"})) << "s1 is there once";
  // Perform OD without a flux file: nothing runs, and the lines come in the shell's
  // information box (here with no one to ask, so in the log, answered OK)
  QoUiInstallWndHost(true);
  QoODSetText(Sc()->fluxFile, "");
  Sc()->arcIter = 3;
  odtest::Messages().clear();
  perform->click();
  QApplication::processEvents();
  EXPECT_EQ(Sc()->arcIter, 3);
  EXPECT_TRUE(Said("The Flux, Polar Motion, and UT1 File has not been specified:"))
      << odtest::Messages().size();
  EXPECT_TRUE(Said("(answered OK: no one to ask)"));
}

// The darkest pixels of each row band of a list in the grab: text drawn there is much darker
// than the list's base.
struct OdToolInk {
  static int Dark(const QImage& shot, const QRect& band) {
    int n = 0;
    for (int y = band.top(); y <= band.bottom(); ++y)
      for (int x = band.left(); x <= band.right(); ++x)
        if (qGray(shot.pixel(x, y)) < 110) ++n;
    return n;
  }
  // The band of row i in the dialog's coordinates, inside the list's viewport.
  static QRect Band(QListWidget* l, int row, QWidget* top) {
    const QRect r = l->visualItemRect(l->item(row));
    return QRect(l->viewport()->mapTo(top, r.topLeft()), r.size())
        .intersected(QRect(l->viewport()->mapTo(top, QPoint(0, 0)), l->viewport()->size()));
  }
  static QRect Viewport(QListWidget* l, QWidget* top) {
    return QRect(l->viewport()->mapTo(top, QPoint(0, 0)), l->viewport()->size());
  }
};

class QtOdToolShot : public QtOdTool {};

TEST_F(QtOdToolShot, NamesDrawnInBothListsAndTheSelectedListBlankAfterRemovingAll) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "runs on an X display (test_od_pages.DetermineOrbitOnXvfb), not on "
                 << QGuiApplication::platformName().toStdString();
  ASSERT_NE(Open(), nullptr);
  QListWidget* available = List(2);
  QListWidget* selected = List(6);
  QPushButton* remove = Button(4);
  ASSERT_TRUE(available && selected && remove);
  // rows not selected, so that their names are drawn on the list's own base
  available->clearSelection();
  selected->clearSelection();
  tool->raise();
  qtshots::WaitExposed(tool);
  ASSERT_TRUE(tool->windowHandle()->isExposed()) << "the tool was not shown on the display in time";
  QImage shot = qtshots::Shot(tool, PYX_TEST_OUTPUT_DIR, "kelm_determine_orbit.png");
  for (QListWidget* l : {available, selected}) {
    ASSERT_EQ(l->count(), 2);
    for (int row = 0; row < 2; ++row) {
      const QRect band = OdToolInk::Band(l, row, tool);
      ASSERT_FALSE(band.isEmpty())
          << l->objectName().toStdString() << " row " << row << " is not in view";
      EXPECT_GT(OdToolInk::Dark(shot, band), 20)
          << l->objectName().toStdString() << ": no name drawn in the band of "
          << l->item(row)->text().toStdString();
    }
    // below the two rows the list is blank
    const QRect below(OdToolInk::Band(l, 1, tool).bottomLeft() + QPoint(0, 2),
                      OdToolInk::Viewport(l, tool).bottomRight());
    EXPECT_EQ(OdToolInk::Dark(shot, below), 0) << l->objectName().toStdString();
  }
  // every row of the selected list removed
  selected->selectAll();
  QApplication::processEvents();
  remove->click();
  QApplication::processEvents();
  EXPECT_EQ(selected->count(), 0);
  shot = qtshots::Shot(tool, PYX_TEST_OUTPUT_DIR, "kelm_determine_orbit_none.png");
  EXPECT_EQ(OdToolInk::Dark(shot, OdToolInk::Viewport(selected, tool)), 0)
      << "the selected list is not blank";
  for (int row = 0; row < 2; ++row)
    EXPECT_GT(OdToolInk::Dark(shot, OdToolInk::Band(available, row, tool)), 20) << row;
}

}  // namespace

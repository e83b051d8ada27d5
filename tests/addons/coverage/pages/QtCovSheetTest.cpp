// The figure of merit's and the coverage definition's Basic sheets as Qt makes them
// (offscreen): values and enabling as shown, a value beyond the field's range refused in the
// Entry ERROR box, and a verify refusal kept on the page with nothing applied.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <filesystem>

#include "../../../shell/QtPageShots.h"
#include "CovPagesWorld.h"
#include "addons/coverage/QoCov.h"
#include "app/QoPyxRunFile.h"
#include "shell/QoUiQtSheet.h"

namespace {

class QtCovSheet : public covpages::World {
 protected:
  QPointer<QDialog> d;
  QString boxText;
  void SetUp() override {
    qtshots::QtApp("test_coverage_pages");
    covpages::World::SetUp();
  }
  void TearDown() override {
    if (!d.isNull()) {
      d->reject();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    covpages::World::TearDown();
  }
  QWidget* OpenPage(const std::string& path, const char* cls, const char* page) {
    d = QoUiQtOpenSheet({path}, cls, "Basic", "Basic", false, nullptr);
    if (d.isNull()) return nullptr;
    auto* tabs = d->findChild<QTabWidget*>();
    for (int k = 0; tabs && k < tabs->count(); ++k)
      if (tabs->tabText(k) == page) {
        tabs->setCurrentIndex(k);
        return tabs->widget(k);
      }
    return nullptr;
  }
  // The next message box's text, read and closed as a person would.
  void CatchBox() {
    boxText.clear();
    QTimer::singleShot(0, [this] {
      if (auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxText = m->text();
        m->accept();
      }
    });
  }
  void Type(QLineEdit* f, const QString& text) {
    f->setText(text);
    CatchBox();
    Q_EMIT f->editingFinished();
    QApplication::processEvents();
  }
  void PressApply() {
    auto* box = d->findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    QPushButton* apply = box->button(QDialogButtonBox::Apply);
    ASSERT_NE(apply, nullptr);
    CatchBox();
    apply->click();
    QApplication::processEvents();
  }
};

TEST_F(QtCovSheet, TheThresholdShowsAsItsTypeCountsAndRefusesValuesBeyondItsRange) {
  SetType("Number Of Accesses");
  Fm()->applySatisfaction = 1;
  Fm()->satisfactionType = 2;
  Fm()->threshold = 2.9;
  QWidget* page = OpenPage(fom, "FigureOfMerit", "Define");
  ASSERT_NE(page, nullptr);
  QLineEdit* threshold = qtshots::Field(page, "Threshold:");
  ASSERT_NE(threshold, nullptr);
  EXPECT_EQ(threshold->text().toStdString(), "2");
  EXPECT_TRUE(threshold->isEnabled());
  auto* apply = page->findChild<QCheckBox*>();
  ASSERT_NE(apply, nullptr);
  EXPECT_TRUE(apply->isChecked());
  PressApply();
  EXPECT_TRUE(boxText.isEmpty()) << boxText.toStdString();
  EXPECT_DOUBLE_EQ(Fm()->threshold, 2.9);
  // Coverage Time in percent: at most 100
  QComboBox* type = nullptr;
  for (QComboBox* c : page->findChildren<QComboBox*>())
    if (c->findText("Coverage Time") >= 0) type = c;
  ASSERT_NE(type, nullptr);
  const int ct = type->findText("Coverage Time");
  type->setCurrentIndex(ct);
  Q_EMIT type->activated(ct);
  QApplication::processEvents();
  Type(threshold, "150");
  EXPECT_TRUE(boxText.contains("Valid range is 0 to 100.")) << boxText.toStdString();
  Type(threshold, "40");
  EXPECT_TRUE(boxText.isEmpty()) << boxText.toStdString();
  PressApply();
  EXPECT_STREQ(Fm()->type->name, "CoverageTime");
  EXPECT_DOUBLE_EQ(Fm()->threshold, 40.0);
  // unticked, the threshold is greyed
  apply->click();
  QApplication::processEvents();
  EXPECT_FALSE(threshold->isEnabled());
}

TEST_F(QtCovSheet, AGridWithTheMinimumAboveTheMaximumIsNotApplied) {
  QWidget* page = OpenPage(cov, "CoverageDefinition", "Grid");
  ASSERT_NE(page, nullptr);
  QComboBox* cls = page->findChild<QComboBox*>();
  ASSERT_NE(cls, nullptr);
  const int bounds = cls->findText("Latitude Bounds");
  ASSERT_GE(bounds, 0);
  cls->setCurrentIndex(bounds);
  Q_EMIT cls->activated(bounds);
  QApplication::processEvents();
  QLineEdit* lo = qtshots::Field(page, "Min. Latitude:");
  QLineEdit* hi = qtshots::Field(page, "Max. Latitude:");
  ASSERT_NE(lo, nullptr);
  ASSERT_NE(hi, nullptr);
  EXPECT_TRUE(lo->isVisible());
  Type(lo, "95");
  EXPECT_TRUE(boxText.contains("Valid range is")) << boxText.toStdString();
  Type(lo, "40");
  Type(hi, "10");
  void* before = Cv()->gridClassRec;
  PressApply();
  EXPECT_TRUE(boxText.contains("Minimum Latitude must be less than Maximum Latitude"))
      << boxText.toStdString();
  EXPECT_EQ(Cv()->gridClassRec, before);
  EXPECT_FALSE(Cv()->grid.gridClass && Cv()->grid.gridClass->label &&
               std::string(Cv()->grid.gridClass->label) == "Latitude Bounds" && Cv()->grid.regions);
}

// A resolution finer than the grid can hold, typed into the real Grid page, is refused by
// the field with its range; Apply then builds nothing and the definition keeps its grid.
TEST_F(QtCovSheet, TheGridPageRefusesAResolutionTooFineAndKeepsTheGrid) {
  QoTCvDefinition* def = Cv();
  def->grid.latRes = def->grid.lonRes = 10 * covpages::kDeg;
  QoErr be = 0;
  QoCvBuildGrid(cov.c_str(), def, be);
  ASSERT_EQ(be, 0u);
  const double res = def->grid.latRes;
  const std::string cls =
      def->grid.gridClass && def->grid.gridClass->name ? def->grid.gridClass->name : "";
  const void* regions = def->grid.regions;
  QWidget* page = OpenPage(cov, "CoverageDefinition", "Grid");
  ASSERT_NE(page, nullptr);
  // the resolution field has no label of its own: the shown one holding the resolution
  QLineEdit* field = nullptr;
  for (QLineEdit* f : page->findChildren<QLineEdit*>())
    if (f->isVisible() && std::fabs(f->text().toDouble() - res * 180 / M_PI) < 1e-6) field = f;
  ASSERT_NE(field, nullptr) << res * 180 / M_PI;
  const QString shown = field->text();
  for (const char* typed : {"0.01", "1e-300", "0"}) {
    field->selectAll();
    QTest::keyClicks(field, typed);
    CatchBox();
    Q_EMIT field->editingFinished();  // as leaving the field does; Return would press OK
    QApplication::processEvents();
    EXPECT_TRUE(boxText.contains("Valid range is 0.05")) << typed << ": " << boxText.toStdString();
  }
  auto* box = d->findChild<QDialogButtonBox*>();
  ASSERT_NE(box, nullptr);
  CatchBox();
  QTest::mouseClick(box->button(QDialogButtonBox::Apply), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(def->grid.latRes, res);
  EXPECT_EQ(def->grid.lonRes, res);
  EXPECT_EQ(def->grid.regions, regions);
  EXPECT_EQ(def->grid.gridClass && def->grid.gridClass->name ? def->grid.gridClass->name : "", cls);
}

// The Point Definition tool as the Grid page's button opens it, in a real dialog, over a
// definition whose seed came from its file: the seed's row is the chosen one and OK keeps the
// seed; another row clicked and OK make that object the seed.
TEST_F(QtCovSheet, PointDefinitionShowsTheSeedAndOkKeepsIt) {
  const QoWord madrid = Data(covpages::P("Facility/Madrid")),
               kourou = Data(covpages::P("Facility/Kourou"));
  ASSERT_NE(madrid, 0u);
  ASSERT_NE(kourou, 0u);
  // the seed set, saved, and the definition read back from its file
  const std::string dir = root + "/cv";
  std::filesystem::create_directories(dir);
  apptest::WriteFile(root + "/commands",
                     "COVGRID */CoverageDefinition/Cov POINTDEF Facility Facility/Madrid\n"
                     "SAVE / */CoverageDefinition/Cov " +
                         dir +
                         "\n"
                         "UNLOAD / */CoverageDefinition/Cov\n"
                         "LOAD / */CoverageDefinition " +
                         dir + "/Cov.cv\n");
  ::testing::internal::CaptureStdout();
  const int ran = QoPyxRunCommandFile(root + "/commands");
  const std::string said = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(ran, 0) << said;
  ASSERT_NE(Cv(), nullptr);
  ASSERT_EQ(Cv()->seed, madrid) << "the file gives the seed";
  QoTUiPageRec* grid = Init(cov, "BasicGrid");
  auto* g = Block<QoTUiCvGrid>(grid);
  ASSERT_NE(g, nullptr);
  auto openTool = [&] {
    QoTUiPageDesc desc{"", "Point Definition", QO_UI_PAGE_STANDALONE, reinterpret_cast<QoWord>(g)};
    d = QoUiQtOpenPages({cov}, "", {desc}, 0, 0, "Point Definition", false, nullptr, 1 | 4);
    QApplication::processEvents();
    return d.isNull() ? nullptr : d->findChild<QAbstractItemView*>("id12929");
  };
  auto chosen = [](QAbstractItemView* v) {
    std::vector<std::string> out;
    for (const QModelIndex& i : v->selectionModel()->selectedIndexes())
      out.push_back(i.data().toString().toStdString());
    return out;
  };
  auto ok = [&] {
    QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  QAbstractItemView* rows = openTool();
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(chosen(rows), std::vector<std::string>{"Madrid"}) << "the seed's row is chosen";
  ok();
  EXPECT_EQ(g->seed, madrid) << "OK on the shown choice keeps the seed";
  EXPECT_EQ(g->ptDefnClass, "Facility");
  rows = openTool();
  ASSERT_NE(rows, nullptr);
  for (int r = 0; r < rows->model()->rowCount(); ++r) {
    const QModelIndex i = rows->model()->index(r, 0);
    if (i.data().toString() == "Kourou")
      QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(i).center());
  }
  QApplication::processEvents();
  EXPECT_EQ(chosen(rows), std::vector<std::string>{"Kourou"});
  ok();
  EXPECT_EQ(g->seed, kourou);
  // the Grid page's apply carries it to the definition
  Apply(cov, "BasicGrid", grid);
  Free(cov, "BasicGrid", grid);
  EXPECT_EQ(Cv()->seed, kourou);
}

// The sensors and radios below vehicles and facilities are listed beside the vehicles, and one
// chosen and assigned on the page is the definition's asset after Apply.
TEST_F(QtCovSheet, TheAssetsPageListsSensorsAndRadiosBelowTheirObjects) {
  const std::string cone = Make(objpages::kSat1 + "/Sensor/Cone");
  const std::string rx = Make(objpages::kCanberra + "/Receiver/Rx");
  QWidget* page = OpenPage(cov, "CoverageDefinition", "Assets");
  ASSERT_NE(page, nullptr);
  auto* tree = page->findChild<QListWidget*>();
  ASSERT_NE(tree, nullptr);
  QListWidgetItem* coneItem = nullptr;
  bool sat = false, receiver = false;
  for (int i = 0; i < tree->count(); ++i) {
    const QString t = tree->item(i)->text().trimmed();
    sat = sat || t == "Sat1";
    receiver = receiver || t == "Canberra/Rx";
    if (t == "Sat1/Cone") coneItem = tree->item(i);
  }
  EXPECT_TRUE(sat);
  EXPECT_TRUE(receiver);
  ASSERT_NE(coneItem, nullptr);
  tree->clearSelection();
  coneItem->setSelected(true);
  QApplication::processEvents();
  QPushButton* assign = nullptr;
  for (QPushButton* b : page->findChildren<QPushButton*>())
    if (b->text() == "Assign") assign = b;
  ASSERT_NE(assign, nullptr);
  ASSERT_TRUE(assign->isEnabled());
  assign->click();
  QApplication::processEvents();
  PressApply();
  ASSERT_NE(Cv()->assets, nullptr);
  ASSERT_EQ(Cv()->assets->count, 1);
  EXPECT_EQ(static_cast<const QoTCvAsset*>(Cv()->assets->entries[0])->object, Data(cone));
}

}  // namespace

// The Graphics sheet's Attributes page: each label beside the choice it names.
TEST_F(QtCovSheet, TheAttributesLabelsStandBesideTheirChoices) {
  SetType("Revisit Time");
  d = QoUiQtOpenSheet({fom}, "FigureOfMerit", "Graphics", "Graphics", false, nullptr);
  ASSERT_FALSE(d.isNull());
  auto* tabs = d->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  QWidget* page = nullptr;
  for (int k = 0; k < tabs->count(); ++k)
    if (tabs->tabText(k) == "Attributes") page = tabs->widget(k);
  ASSERT_NE(page, nullptr);
  for (const char* label : {"Color:", "Marker Style:", "Accumulation:"}) {
    auto* choice = qobject_cast<QComboBox*>(qtshots::Labelled(page, label));
    ASSERT_NE(choice, nullptr) << label;
    EXPECT_GT(choice->count(), 0) << label;
  }
  EXPECT_GE(
      qobject_cast<QComboBox*>(qtshots::Labelled(page, "Accumulation:"))->findText("Current Time"),
      0);
}

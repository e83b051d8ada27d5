// The KELM Force Model page and the facility's KELM Bias page as Qt makes them (offscreen):
// the computed-quantity boxes and the recomputed fields, a refused entry's box, and a new
// bias row's defaults, each read from the widgets as the user sees them.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cmath>

#include "OdQtWorld.h"
#include "addons/od/pages/QoUiODVe.h"
#include "pages/objects/QoUiObjUtil.h"
#include "pages/objects/QoUiVeOrb.h"
#include "units/QoUtUnits.h"

namespace {

class QtOdPages : public odqt::World {
 protected:
  QoTUiVeOrb orb;  // the satellite's Orbit page block the sub-panel lives in
  QoTUiODOrbPage* SubPanel() {
    orb.path = sat;
    orb.isCurrent = 1;
    orb.step.value = 60;
    orb.stop.value = 86400;
    QoErr e = 0;
    for (const char* m : {"UiInitKelm", "UiSetKelm"}) {
      ExecFirst(sat.c_str(), QO_LOCAL, m, reinterpret_cast<QoWord>(&orb), e);
      EXPECT_EQ(e, 0u) << m;
    }
    return orb.form ? static_cast<QoTUiODOrbPage*>(orb.form->propRecord) : nullptr;
  }
  void TearDown() override {
    if (orb.form) {
      QoErr e = 0;
      ExecFirst(sat.c_str(), QO_LOCAL, "UiFreeKelm", reinterpret_cast<QoWord>(&orb), e);
      QoUiVeOrbStateFormFree(orb.form);
      orb.form = nullptr;
    }
    odqt::World::TearDown();
  }
  // Every modal box that comes up while it runs, closed at once: its title and text.
  struct Boxes {
    std::vector<std::pair<QString, QString>> seen;
    QTimer timer;
    void Catch() {
      timer.setInterval(10);
      QObject::connect(&timer, &QTimer::timeout, [this] {
        if (auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          seen.emplace_back(m->windowTitle(), m->text());
          m->done(QMessageBox::Ok);
        }
      });
      timer.start();
    }
  };
};

TEST_F(QtOdPages, ForceModelComputedQuantityBoxesAndFields) {
  QoTUiODOrbPage* page = SubPanel();
  ASSERT_TRUE(page && page->form && page->form->frc);
  QDialog* d = QoUiQtOpenPages(
      {sat}, "", {{"", "KELM Force Model", QO_UI_PAGE_STANDALONE, reinterpret_cast<QoWord>(page)}},
      0, 0, "KELM Force Model", false, nullptr);
  ASSERT_NE(d, nullptr);
  // each field named on the page
  for (const char* label : {"Maximum Degree:", "Cd:", "Cd sigma:", "Cp:", "Cp sigma:"})
    EXPECT_NE(qtshots::Field(d, label), nullptr) << label;
  EXPECT_EQ(Shown(qtshots::Field(d, "Maximum Degree:")), od->state.maxDegree);
  const char* const names[3] = {"Area", "Mass", "Area to Mass Ratio"};
  QCheckBox* box[3];
  QLineEdit* field[3];
  for (int i = 0; i < 3; ++i) {
    box[i] = Captioned<QCheckBox>(d, names[i]);
    ASSERT_NE(box[i], nullptr) << names[i];
    field[i] = Below(box[i]);
    ASSERT_NE(field[i], nullptr) << names[i];
  }
  // the computed one's box cleared and off, its field read-only; the others ticked and on
  auto computedIs = [&](int c) {
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(box[i]->isChecked(), i != c) << names[i] << ", computed " << names[c];
      EXPECT_EQ(box[i]->isEnabled(), i != c) << names[i] << ", computed " << names[c];
      EXPECT_EQ(field[i]->isReadOnly(), i == c) << names[i] << ", computed " << names[c];
    }
  };
  computedIs(1);  // mass, at opening
  EXPECT_EQ(Shown(field[1]), 1000) << field[1]->text().toStdString();
  EXPECT_NEAR(Shown(field[2]), Shown(field[0]) / 1000, 1e-8);
  const double ratio = Shown(field[2]);

  // another box cleared makes its quantity the computed one; a typed value recomputes it
  const struct {
    int clear, typed;
    const char* text;
    double computed;  // what the computed field then shows
  } steps[] = {
      {0, 1, "500", ratio * 500},  // area = ratio x mass
      {2, 0, "8", 8.0 / 500},      // ratio = area / mass
      {1, 2, "0.004", 8 / 0.004},  // mass = area / ratio
  };
  for (const auto& s : steps) {
    box[s.clear]->click();
    computedIs(s.clear);
    Type(field[s.typed], s.text);
    EXPECT_EQ(Shown(field[s.typed]), QString(s.text).toDouble()) << names[s.typed];
    EXPECT_NEAR(Shown(field[s.clear]), s.computed, 1e-6 * s.computed)
        << names[s.clear] << ": " << field[s.clear]->text().toStdString();
  }

  // a mass outside its range: the entry box says so and the field shows its value again
  box[0]->click();  // area computed, mass editable
  computedIs(0);
  const QString area = field[0]->text();
  Boxes refused;
  refused.Catch();
  Type(field[1], "0");
  refused.timer.stop();
  // one box: the focus it takes from the field reads no second entry
  ASSERT_EQ(refused.seen.size(), 1u);
  EXPECT_EQ(refused.seen[0].first, "Entry ERROR");
  EXPECT_EQ(refused.seen[0].second, "Mass:\nValid range is 0.001 to 99999 kg.\n");
  EXPECT_EQ(Shown(field[1]), 2000) << field[1]->text().toStdString();
  EXPECT_EQ(field[0]->text(), area);

  qtshots::Shot(d, PYX_TEST_OUTPUT_DIR, "kelm_force_model.png");  // to be looked at
  // OK writes what the fields show into the sub-panel's record
  auto* buttons = d->findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  buttons->button(QDialogButtonBox::Ok)->click();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_NEAR(page->form->frc->mass, 2000, 1e-9);
  EXPECT_NEAR(page->form->frc->ratio, 0.004, 1e-12);
  EXPECT_NEAR(page->form->frc->area, 8, 1e-9);
}

TEST_F(QtOdPages, NewBiasRowDefaultsInTheUsersAngleUnit) {
  const struct {
    int32_t angleUnit;  // of the scenario
    double sigma;       // 0.1 degree, as shown
  } units[] = {{60, 0.1}, {61, 0.1 * M_PI / 180}};
  for (const auto& u : units) {
    QoErr e = 0;
    QoUtUnitsSetUnitInSet(QoUiObjUnitSet(fac.c_str()), 3, u.angleUnit, e);
    ASSERT_EQ(e, 0u);
    QDialog* d = QoUiQtOpenSheet({fac}, "Facility", "KELM", "f1 - KELM", false, nullptr);
    ASSERT_NE(d, nullptr);
    QWidget* page = Tab(d, "Bias");
    ASSERT_NE(page, nullptr);
    auto* measType = qobject_cast<QComboBox*>(qtshots::Labelled(page, "Measurement Type:"));
    auto* kind = qobject_cast<QComboBox*>(qtshots::Labelled(page, "Bias Type:"));
    QLineEdit* sigma = qtshots::Field(page, "Initial Sigma:");
    auto* pass = Captioned<QCheckBox>(page, "Pass by pass");
    auto* add = Captioned<QPushButton>(page, "Add");
    auto* rows = page->findChild<QListWidget*>();
    ASSERT_TRUE(measType && kind && sigma && pass && add && rows);
    // nothing to edit before there is a row
    EXPECT_EQ(rows->count(), 0);
    EXPECT_FALSE(measType->isEnabled());
    EXPECT_FALSE(sigma->isEnabled());
    add->click();
    ASSERT_EQ(rows->count(), 1);
    EXPECT_EQ(rows->item(0)->text(), "1");
    EXPECT_TRUE(rows->item(0)->isSelected());
    EXPECT_TRUE(measType->isEnabled());
    EXPECT_EQ(measType->currentText(), "Right Ascension");
    EXPECT_EQ(kind->currentText(), "Simple Meas");
    EXPECT_TRUE(pass->isChecked());
    EXPECT_TRUE(sigma->isEnabled());
    EXPECT_NEAR(sigma->text().toDouble(), u.sigma, 1e-6) << sigma->text().toStdString();
    // a second row gets its own number and is the one shown
    add->click();
    ASSERT_EQ(rows->count(), 2);
    EXPECT_EQ(rows->item(1)->text(), "2");
    EXPECT_TRUE(rows->item(1)->isSelected());
    EXPECT_FALSE(rows->item(0)->isSelected());
    // a sigma typed on the second row stays with it while the first is looked at
    const double typed = 5 * u.sigma;
    Type(sigma, QString::number(typed, 'g', 10));
    const struct {
      int row;
      double sigma;
    } looks[] = {{0, u.sigma}, {1, typed}, {0, u.sigma}};
    for (const auto& l : looks) {
      rows->setCurrentRow(l.row);
      QApplication::processEvents();
      EXPECT_TRUE(rows->item(l.row)->isSelected()) << l.row;
      EXPECT_EQ(rows->selectedItems().size(), 1) << l.row;
      EXPECT_NEAR(sigma->text().toDouble(), l.sigma, 1e-6)
          << l.row << ": " << sigma->text().toStdString();
    }
    if (u.angleUnit == 61) qtshots::Shot(d, PYX_TEST_OUTPUT_DIR, "kelm_bias.png");
    Close(d);
  }
}

}  // namespace

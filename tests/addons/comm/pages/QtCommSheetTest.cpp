// The transmitter's Basic sheet as Qt makes it (offscreen): the values and enabling of the
// generated Definition page, a field's range refusal and the page's verify refusal as the
// boxes a person sees.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "../../../platform/TempFolder.h"
#include "../../../shell/QtPageShots.h"
#include "../../../shell/QtSheetInput.h"
#include "CommPagesWorld.h"
#include "objects/access/QoIvState.h"
#include "objects/antenna/QoAntenna.h"
#include "shell/QoUiQtSheet.h"
#include "support/PyxTestSave.h"

namespace {

using namespace commpages;

using QtCommBoxes = qtinput::Boxes;

class QtCommSheet : public World {
 protected:
  void SetUp() override {
    qtshots::QtApp("test_comm_pages");
    World::SetUp();
  }
  static QWidget* Page(QDialog* d, const char* name) { return qtshots::SelectTab(d, name); }
  static QComboBox* ComboWith(QWidget* page, const char* item) {
    for (QComboBox* c : page->findChildren<QComboBox*>())
      if (c->findText(item) >= 0) return c;
    return nullptr;
  }
  static QRadioButton* Radio(QWidget* page, const char* text) {
    for (QRadioButton* r : page->findChildren<QRadioButton*>())
      if (r->text() == text) return r;
    return nullptr;
  }
  static void Choose(QComboBox* c, const char* item) {
    c->setCurrentIndex(c->findText(item));
    c->activated(c->currentIndex());
    QApplication::processEvents();
  }
  // Types into the field as a person does, leaves it and presses the dialog's button;
  // answers the texts of the boxes that showed, joined by "|".
  static std::string TypeAndPress(QDialog* d, QLineEdit* field, const char* typed,
                                  QDialogButtonBox::StandardButton b) {
    QtCommBoxes boxes;
    field->selectAll();
    QTest::keyClicks(field, typed);
    Q_EMIT field->editingFinished();
    QApplication::processEvents();
    QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(b), Qt::LeftButton);
    QApplication::processEvents();
    std::string all;
    for (const std::string& t : boxes.texts) all += t + "|";
    return all;
  }
  static void Type(QLineEdit* e, const char* text) {
    e->setText(text);
    e->editingFinished();
    QApplication::processEvents();
  }
};

TEST_F(QtCommSheet, DefinitionPageShowsEnablesAndRefusesAsTheLogicSays) {
  QPointer<QDialog> d =
      QoUiQtOpenSheet({kXmtr}, "Transmitter", "Basic", "Tx1 - Basic", false, nullptr);
  ASSERT_FALSE(d.isNull());
  QWidget* page = Page(d, "Definition");
  ASSERT_NE(page, nullptr);
  QApplication::processEvents();
  QLineEdit* eirp = qtshots::Field(page, "EIRP:");
  QLineEdit* gain = qtshots::Field(page, "Gain (dBi):");
  ASSERT_NE(eirp, nullptr);
  ASSERT_NE(gain, nullptr);
  EXPECT_TRUE(eirp->isEnabled());   // the simple model gives the EIRP
  EXPECT_FALSE(gain->isEnabled());  // and no gain
  EXPECT_EQ(eirp->text().toDouble(), 30.0);

  QtCommBoxes boxes;
  // a re-transmitter: the first field is the saturated flux density, within -1000 .. 1000
  QRadioButton* re = Radio(page, "Re-Transmitter");
  ASSERT_NE(re, nullptr);
  re->click();
  QApplication::processEvents();
  QLineEdit* flux = qtshots::Field(page, "Sat. Flux Density:");
  ASSERT_NE(flux, nullptr);
  EXPECT_EQ(flux->text().toDouble(), -90.0);
  Type(flux, "2000");
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_NE(boxes.texts[0].find("Valid range is -1000"), std::string::npos) << boxes.texts[0];
  QComboBox* mod = ComboWith(page, "External");
  ASSERT_NE(mod, nullptr);
  EXPECT_FALSE(mod->isEnabled());  // no modulation for a re-transmitter

  // back to a source with the External modulation and no file: Apply is refused
  Type(flux, "-90");
  QRadioButton* src = Radio(page, "Source");
  ASSERT_NE(src, nullptr);
  src->click();
  QApplication::processEvents();
  EXPECT_TRUE(mod->isEnabled());
  Choose(mod, "External");
  boxes.texts.clear();
  QPushButton* apply = d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply);
  ASSERT_NE(apply, nullptr);
  apply->click();
  QApplication::processEvents();
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_NE(boxes.texts[0].find("Missing modulation data file"), std::string::npos);
  EXPECT_STREQ(Xmtr()->modulation->name, "BPSK");  // nothing applied
  Choose(mod, "QPSK");
  apply->click();
  QApplication::processEvents();
  EXPECT_STREQ(Xmtr()->modulation->name, "QPSK");
  d->reject();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(QtCommSheet, CommConstraintsBandFillsTheFrequencyRowTheBoxesEnable) {
  QPointer<QDialog> d =
      QoUiQtOpenSheet({kRcvr}, "Receiver", "Constraints", "Rx1 - Constraints", false, nullptr);
  ASSERT_FALSE(d.isNull());
  QWidget* page = Page(d, "Comm");
  ASSERT_NE(page, nullptr);
  QApplication::processEvents();
  // the page says that the receiver's own constraints apply, not its station's mask
  int notes = 0;
  for (QLabel* l : page->findChildren<QLabel*>())
    notes += l->text().contains("The receiver's own constraints apply") &&
             l->text().contains("line of sight only");
  EXPECT_EQ(notes, 1);
  QCheckBox* minBox = nullptr;
  QCheckBox* maxBox = nullptr;
  for (QCheckBox* c : page->findChildren<QCheckBox*>()) {
    if (c->text() == "Min Frequency") minBox = c;
    if (c->text() == "Max Frequency") maxBox = c;
  }
  ASSERT_NE(minBox, nullptr);
  ASSERT_NE(maxBox, nullptr);
  // the value fields follow their boxes: find them as the enabled line edits after a click
  const auto enabledEdits = [page] {
    int n = 0;
    for (QLineEdit* e : page->findChildren<QLineEdit*>()) n += e->isEnabled() ? 1 : 0;
    return n;
  };
  const int before = enabledEdits();
  minBox->click();
  maxBox->click();
  QApplication::processEvents();
  EXPECT_EQ(enabledEdits(), before + 2);
  QComboBox* band = ComboWith(page, "Ku");
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->currentText(), "Custom");
  Choose(band, "Ku");
  d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply)->click();
  QApplication::processEvents();
  const QoTIvObjConstraint* c = Entry(kRcvr, "Frequency");
  ASSERT_NE(c, nullptr);
  const auto* v = static_cast<const QoTIvMinMax*>(c->value);
  EXPECT_NEAR(v->min, 11.2e9, 1.0);
  EXPECT_NEAR(v->max, 14.5e9, 1.0);
  d->reject();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Impossible radio values typed into the real Definition pages: a value outside the field's
// bounds is refused by the field, one the bounds let through (0 where only more is
// possible) by Apply; either way the object's saved file stays the same byte for byte.
TEST_F(QtCommSheet, DefinitionPagesRefuseImpossibleValuesAndApplyNothing) {
  pyxtest::TempFolder dir;
  auto saved = [&](const std::string& path, const char* file) {
    QoErr e = 0;
    std::string text = pyxtest::SavedFile(path, dir.path(), file, e);
    EXPECT_EQ(e, 0u) << path;
    return text;
  };
  Rcvr()->autoscale = 0;  // the bandwidth field is open
  struct Case {
    bool receiver;
    const char* label;
    const char* typed;
    const char* said;  // in the field's or the Apply's box
  };
  const Case kCases[] = {
      {false, "Frequency:", "0", "Frequency 0 is refused: it must be above 0"},
      {false, "Frequency:", "-3", "Valid range is 0"},
      {false, "Data Rate (Kbps):", "0", "Data Rate 0 is refused: it must be above 0"},
      {false, "Data Rate (Kbps):", "-16", "Valid range is 0"},
      {true, "Bandwidth:", "0", "Bandwidth 0 is refused: it must be above 0"},
      {true, "Bandwidth:", "-1", "Valid range is 0"},
      // the decibel fields take the commands' ranges
      {false, "EIRP:", "1e300", "Valid range is"},
      {true, "g/T (dB/K):", "1e300", "Valid range is -300"},
  };
  const std::string tx = saved(kXmtr, "Tx1.x"), rx = saved(kRcvr, "Rx1.r");
  for (const Case& c : kCases) {
    QPointer<QDialog> d =
        c.receiver
            ? QoUiQtOpenSheet({kRcvr}, "Receiver", "Basic", "Rx1 - Basic", false, nullptr)
            : QoUiQtOpenSheet({kXmtr}, "Transmitter", "Basic", "Tx1 - Basic", false, nullptr);
    ASSERT_FALSE(d.isNull()) << c.label;
    QWidget* page = Page(d, "Definition");
    ASSERT_NE(page, nullptr);
    QApplication::processEvents();
    QLineEdit* field = qtshots::Field(page, c.label);
    ASSERT_NE(field, nullptr) << c.label;
    ASSERT_TRUE(field->isEnabled()) << c.label;
    const std::string all = TypeAndPress(d, field, c.typed, QDialogButtonBox::Apply);
    EXPECT_NE(all.find(c.said), std::string::npos) << c.label << " " << c.typed << ": " << all;
    EXPECT_EQ(saved(kXmtr, "Tx1.x"), tx) << c.label << " " << c.typed;
    EXPECT_EQ(saved(kRcvr, "Rx1.r"), rx) << c.label << " " << c.typed;
    d->reject();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The aperture antenna's page in a real dialog: an efficiency above 1 is refused by its
// field, an efficiency or diameter of 0 by OK; the antenna keeps its values.
TEST_F(QtCommSheet, ApertureAntennaPageRefusesImpossibleValues) {
  QoErr e = 0;
  QoTAntenna* a = QoAntennaNew("Parabolic", kXmtr.c_str(), e);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->type->pageLabel, nullptr);
  auto* data = static_cast<QoTAntApertureData*>(a->data);
  const double eff = data->efficiency, dim = data->dimension;
  struct Case {
    int field;  // 0 efficiency, 1 diameter
    const char* typed;
    const char* said;
  };
  for (const Case& c : {Case{0, "5", "Valid range is 0"},
                        Case{0, "0", "Efficiency 0 is refused: it must be above 0"},
                        Case{1, "0", "Diameter 0 is refused: it must be above 0 m"}}) {
    QoTUiPageDesc desc{"", a->type->pageLabel, QO_UI_PAGE_STANDALONE, reinterpret_cast<QoWord>(a)};
    QPointer<QDialog> d =
        QoUiQtOpenPages({kXmtr}, "", {desc}, 0, 0, "Antenna", false, nullptr, 1 | 4);
    ASSERT_FALSE(d.isNull());
    QApplication::processEvents();
    QLineEdit* field = qtshots::Field(d, c.field == 0 ? "Efficiency:" : "Diameter:");
    ASSERT_NE(field, nullptr) << c.typed;
    const std::string all = TypeAndPress(d, field, c.typed, QDialogButtonBox::Ok);
    EXPECT_NE(all.find(c.said), std::string::npos) << c.typed << ": " << all;
    EXPECT_EQ(data->efficiency, eff) << c.typed;
    EXPECT_EQ(data->dimension, dim) << c.typed;
    if (!d.isNull()) d->reject();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QoAntennaFree(a, e);
}

}  // namespace

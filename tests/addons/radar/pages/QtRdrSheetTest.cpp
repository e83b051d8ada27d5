// The radar's Basic sheet as Qt makes it (offscreen): the System page's generated widgets
// carry the labels, checks and enabled states of their descriptors, and a power outside its
// range is answered with the range in the field's unit.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>

#include "../../../platform/TempFolder.h"
#include "../../../shell/QtOrientRows.h"
#include "../../../shell/QtPageShots.h"
#include "RdrPagesWorld.h"
#include "shell/QoUiQtSheet.h"
#include "support/PyxTestSave.h"

namespace {

using namespace rdrpages;

class QtRdrSheet : public World {
 protected:
  void SetUp() override {
    qtshots::QtApp("test_radar_pages");
    World::SetUp();
  }
  static QWidget* PageOf(QDialog* d, const char* name) {
    auto* tabs = d->findChild<QTabWidget*>();
    for (int k = 0; tabs && k < tabs->count(); ++k)
      if (tabs->tabText(k) == name) return tabs->widget(k);
    return nullptr;
  }
  static QComboBox* ComboHolding(QWidget* page, const char* item) {
    for (QComboBox* c : page->findChildren<QComboBox*>())
      if (c->findText(item) >= 0) return c;
    return nullptr;
  }
  static void Pick(QComboBox* c, const char* item) {
    c->setCurrentIndex(c->findText(item));
    Q_EMIT c->activated(c->currentIndex());
    QApplication::processEvents();
  }
  // The text of the next message box, which is closed.
  static QString NextBox(const std::function<void()>& act) {
    QString text;
    QTimer t;
    QObject::connect(&t, &QTimer::timeout, [&] {
      if (auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        text = m->text();
        m->done(0);
      }
    });
    t.start(10);
    act();
    t.stop();
    return text;
  }
};

TEST_F(QtRdrSheet, TheSystemPageShowsAMonostaticRadarsFields) {
  const std::string r = Radar(kCanberra, "rq");
  InternalUnits(r);
  QPointer<QDialog> d = QoUiQtOpenSheet({r}, "Radar", "Basic", "rq - Basic", false, nullptr);
  ASSERT_FALSE(d.isNull());
  QWidget* page = PageOf(d, "System");
  ASSERT_NE(page, nullptr);
  const QList<QRadioButton*> radios = page->findChildren<QRadioButton*>();
  ASSERT_EQ(radios.size(), 2);
  EXPECT_EQ(radios[0]->text(), "Monostatic");
  EXPECT_TRUE(radios[0]->isChecked());
  EXPECT_FALSE(radios[1]->isChecked());
  auto* tree = page->findChild<QListWidget*>();
  ASSERT_NE(tree, nullptr);
  EXPECT_FALSE(tree->isEnabled()) << "a monostatic radar picks no transmitter";
  QLineEdit* wave = qtshots::Field(page, "Wavelength:");
  QLineEdit* power = qtshots::Field(page, "Transmitter Power:");
  QLineEdit* loss = qtshots::Field(page, "Transmission Line Loss:");
  QLineEdit* total = qtshots::Field(page, "Total:");
  ASSERT_NE(wave, nullptr);
  ASSERT_NE(power, nullptr);
  ASSERT_NE(loss, nullptr);
  ASSERT_NE(total, nullptr);
  EXPECT_TRUE(wave->isEnabled());
  EXPECT_TRUE(power->isEnabled());
  EXPECT_FALSE(wave->text().isEmpty());
  EXPECT_TRUE(wave->text().contains(QRegularExpression("[0-9]")));
  EXPECT_TRUE(total->isReadOnly() || !total->isEnabled());
  // a gain where only losses go: refused in dB, and the radar keeps its value
  const double before = R(r)->system->rcvTranLineLoss;
  loss->setText("1");
  const QString box = NextBox([&] { Q_EMIT loss->editingFinished(); });
  EXPECT_TRUE(box.contains("Valid range is")) << box.toStdString();
  EXPECT_TRUE(box.contains("-100")) << box.toStdString();
  // a power of 0 dBW is taken, and applied by the sheet's OK
  power->setText("0");
  Q_EMIT power->editingFinished();
  EXPECT_DOUBLE_EQ(R(r)->system->peakPower, 40.0) << "not before OK";
  auto* buttons = d->findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  buttons->button(QDialogButtonBox::Ok)->click();
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(R(r)->system->rcvTranLineLoss, before);
  EXPECT_DOUBLE_EQ(R(r)->system->peakPower, 0.0);
  if (!d.isNull()) d->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The antenna's orientation on the System page, each form chosen in turn: the sequence choice
// is captioned alone, the fourth field's caption goes with it, no hidden row leaves a gap.
TEST_F(QtRdrSheet, TheAntennaOrientationShowsEachFormsOwnCaptionedRows) {
  const std::string r = Radar(kCanberra, "ro");
  QPointer<QDialog> d = QoUiQtOpenSheet({r}, "Radar", "Basic", "ro - Basic", false, nullptr);
  ASSERT_FALSE(d.isNull());
  QWidget* page = qtshots::SelectTab(d, "System");
  ASSERT_NE(page, nullptr);
  qtorient::Editor e;
  e.method = page->findChild<QComboBox*>("id21573");
  const int fields[] = {21574, 21575, 21576, 21600};
  for (int i = 0; i < 4; ++i)
    e.fields[i] = page->findChild<QLineEdit*>(QStringLiteral("id%1").arg(fields[i]));
  e.sequence = page->findChild<QComboBox*>("id21577");
  qtorient::CheckEveryForm(page, e);
  d->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(QtRdrSheet, TheBasicTabCarriesTheAntennaSectionAndTheOptionsPage) {
  const std::string r = Radar(kCanberra, "ro");
  const std::string model = R(r)->refraction.model ? R(r)->refraction.model->name : "";
  const char* other = model == "ITU Method" ? "4/3 Earth Radius Method" : "ITU Method";
  QPointer<QDialog> d = QoUiQtOpenSheet({r}, "Radar", "Basic", "ro - Basic", false, nullptr);
  ASSERT_FALSE(d.isNull());
  QWidget* system = PageOf(d, "System");
  ASSERT_NE(system, nullptr);
  QComboBox* type = ComboHolding(system, "Parabolic");
  ASSERT_NE(type, nullptr) << "the antenna section's type choice";
  EXPECT_TRUE(type->isEnabled());
  EXPECT_GE(type->findText("PencilBeam"), 0);
  Pick(type, "Parabolic");
  QWidget* options = PageOf(d, "Options");
  ASSERT_NE(options, nullptr);
  QComboBox* refraction = ComboHolding(options, other);
  ASSERT_NE(refraction, nullptr) << "the refraction model choice";
  Pick(refraction, other);
  auto* buttons = d->findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  buttons->button(QDialogButtonBox::Ok)->click();
  QApplication::processEvents();
  ASSERT_NE(R(r)->system->antenna, nullptr);
  EXPECT_STREQ(R(r)->system->antenna->type->name, "Parabolic");
  ASSERT_NE(R(r)->refraction.model, nullptr);
  EXPECT_STREQ(R(r)->refraction.model->name, other);
  if (!d.isNull()) d->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The values the commands and the ".rd" reader refuse, typed into the real System page: each
// is refused by its field with its range, and the radar's saved file stays the same byte for
// byte after OK.
TEST_F(QtRdrSheet, TheSystemPageRefusesWhatTheCommandsAndTheFileRefuse) {
  const std::string r = Radar(kCanberra, "rv");
  InternalUnits(r);
  pyxtest::TempFolder dir;
  auto saved = [&] {
    QoErr e = 0;
    std::string text = pyxtest::SavedFile(r, dir.path(), "rv.rd", e);
    EXPECT_EQ(e, 0u);
    return text;
  };
  // the sheet's first OK gives the new radar the antenna the page shows
  {
    QPointer<QDialog> d = QoUiQtOpenSheet({r}, "Radar", "Basic", "rv - Basic", false, nullptr);
    ASSERT_FALSE(d.isNull());
    QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  const std::string before = saved();
  ASSERT_FALSE(before.empty());
  const struct {
    const char* label;
    const char* typed;
    const char* range;
  } kCases[] = {{"Wavelength:", "0", "1e-06 to"},
                {"Wavelength:", "-0.1", "1e-06 to"},
                {"Transmission Line Loss:", "3", "-100"},
                {"Antenna Ohmic Loss:", "-200", "-100"}};
  for (const auto& c : kCases) {
    QPointer<QDialog> d = QoUiQtOpenSheet({r}, "Radar", "Basic", "rv - Basic", false, nullptr);
    ASSERT_FALSE(d.isNull());
    QWidget* page = PageOf(d, "System");
    ASSERT_NE(page, nullptr);
    QLineEdit* field = qtshots::Field(page, c.label);
    ASSERT_NE(field, nullptr) << c.label;
    field->selectAll();
    QTest::keyClicks(field, c.typed);
    const QString box = NextBox([&] { Q_EMIT field->editingFinished(); });
    EXPECT_TRUE(box.contains("Valid range is"))
        << c.label << " " << c.typed << ": " << box.toStdString();
    EXPECT_TRUE(box.contains(c.range)) << c.label << " " << c.typed << ": " << box.toStdString();
    QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(saved(), before) << c.label << " " << c.typed;
    if (!d.isNull()) d->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace

// The scenario's DIS sheet as Qt makes it from the pages' bindings (offscreen in the test run):
// the pages in their order, the mode switch that greys the multicast address, the wildcard
// cascade of the codes, and Apply reaching the settings. The grabs are written next to the
// test program.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "DisPageWorld.h"
#include "ui/shell/QoUiQtSheet.h"

namespace distest {
namespace {

// Opens the scenario's DIS sheet and works its widgets by code, once on the Network tab and once
// on Entity Translation. Fields are found by their form labels, and signals that Qt sends only for
// a person's input are emitted by hand. Greying is judged both by isEnabled() and by the mean
// colour in a grab, with the Port field as the yardstick. The application is made once, on first
// use, and its argc and argv are static because QApplication refers to them for as long as it
// lives.
QApplication& QtApp() {
  static int argc = 1;
  static char name[] = "test_ui_dis";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class QtDisSheet : public DisPages {
 protected:
  void SetUp() override {
    QtApp();
    DisPages::SetUp();
  }
  // The field a form label names on the page.
  static QLineEdit* Field(QWidget* page, const QString& label) {
    // Rows without a label or a field are passed over. A matching row whose widget is not a line
    // edit gives null, as does a label that is not found.
    for (QFormLayout* f : page->findChildren<QFormLayout*>())
      for (int r = 0; r < f->rowCount(); ++r) {
        QLayoutItem* l = f->itemAt(r, QFormLayout::LabelRole);
        QLayoutItem* w = f->itemAt(r, QFormLayout::FieldRole);
        auto* text = l ? qobject_cast<QLabel*>(l->widget()) : nullptr;
        if (text && w && text->text() == label) return qobject_cast<QLineEdit*>(w->widget());
      }
    return nullptr;
  }
  // The mean colour inside a field, its frame left out.
  static QColor Mean(const QImage& shot, QWidget* field, QWidget* top) {
    // The field's corner is mapped to the dialog because the grab shows the whole dialog. Four
    // pixels go on each side: a 120 by 24 field is sampled over 112 by 16. Widget coordinates
    // serve as image pixels, which holds at a device pixel ratio of 1.
    const QRect r(field->mapTo(top, QPoint(4, 4)), field->size() - QSize(8, 8));
    double c[3] = {0, 0, 0};
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        const QColor p = shot.pixelColor(x, y);
        c[0] += p.red(), c[1] += p.green(), c[2] += p.blue();
        ++n;
      }
    // A field no more than 8 pixels wide or high leaves nothing to sample, and the result is an
    // invalid colour instead of a division by zero.
    return n ? QColor(int(c[0] / n), int(c[1] / n), int(c[2] / n)) : QColor();
  }
  static QImage Shot(QDialog* d, const char* file) {
    // Pending layout and state changes are handled first, so that the grab shows the current look.
    QApplication::processEvents();
    QImage shot = d->grab().toImage();
    shot.save(QString::fromStdString(std::string(PYX_TEST_OUTPUT_DIR) + "/" + file));
    return shot;
  }
};

TEST_F(QtDisSheet, TheNetworkPageGreysTheMulticastAddressWhileBroadcastIsChosen) {
  QoTDISInfo* i = Info();
  // Set before the sheet opens, since the page takes its first state from these settings; mode 0
  // shows as Broadcast.
  i->netMode = 0;
  ScSetText(i->mcastAddr, "239.1.1.1");
  QDialog* d = QoUiQtOpenSheet({kScen}, "Scenario", "DIS", "s1 - DIS", false, nullptr);
  ASSERT_NE(d, nullptr);
  auto* tabs = d->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  std::vector<std::string> names;
  for (int k = 0; k < tabs->count(); ++k) names.push_back(tabs->tabText(k).toStdString());
  // The order matters to the tests as well: they reach Network as tab 1 and Entity Translation as
  // tab 2.
  EXPECT_EQ(names, (std::vector<std::string>{"Input", "Network", "Entity Translation", "Entity Filter", "Output",
                                             "Parameters"}));
  tabs->setCurrentIndex(1);
  QWidget* net = tabs->widget(1);
  QLineEdit* mcast = Field(net, "Multicast Addr:");
  QLineEdit* port = Field(net, "Port:");
  auto* mode = net->findChild<QComboBox*>();
  ASSERT_TRUE(mcast && port && mode);
  EXPECT_EQ(mcast->text().toStdString(), "239.1.1.1");
  EXPECT_EQ(mode->currentText().toStdString(), "Broadcast");
  EXPECT_FALSE(mcast->isEnabled());
  QImage shot = Shot(d, "dis_network_broadcast.png");
  EXPECT_NE(Mean(shot, mcast, d), Mean(shot, port, d)) << "the multicast field is not greyed";

  mode->setCurrentIndex(1);
  // setCurrentIndex() alone does not emit activated, so it is sent by hand, as a person's choice
  // would do.
  mode->activated(1);
  EXPECT_TRUE(mcast->isEnabled());
  shot = Shot(d, "dis_network_multicast.png");
  EXPECT_EQ(Mean(shot, mcast, d), Mean(shot, port, d)) << "the multicast field stays greyed";

  // Apply: the mode reaches the settings and the sheet apply consumes the flag
  d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply)->click();
  // The settings now hold 1, the index chosen in the combo box, and the address typed for
  // multicast is unchanged.
  EXPECT_EQ(i->netMode, 1);
  EXPECT_STREQ(i->mcastAddr, "239.1.1.1");
  EXPECT_EQ(i->changed, 0);
  d->close();
  delete d;
}

TEST_F(QtDisSheet, AWildcardInCountryFillsTheLaterCodesOnLeavingTheField) {
  QDialog* d = QoUiQtOpenSheet({kScen}, "Scenario", "DIS", "s1 - DIS", false, nullptr);
  ASSERT_NE(d, nullptr);
  auto* tabs = d->findChild<QTabWidget*>();
  tabs->setCurrentIndex(2);
  QWidget* et = tabs->widget(2);
  QLineEdit* kind = Field(et, "Kind:");
  QLineEdit* country = Field(et, "Country:");
  ASSERT_TRUE(kind && country);
  kind->setText("1");
  kind->editingFinished();
  country->setText("*");
  // The cascade is expected once the field is left, and setText() does not emit that signal.
  country->editingFinished();
  // The wildcard runs forward only: with Kind 1 and Country *, the four codes after Country become
  // *, while Kind stays 1 and Domain stays empty.
  for (const char* later : {"Category:", "Sub Category:", "Specific:", "Extra:"}) {
    QLineEdit* f = Field(et, later);
    ASSERT_NE(f, nullptr) << later;
    EXPECT_EQ(f->text().toStdString(), "*") << later;
  }
  EXPECT_EQ(kind->text().toStdString(), "1");
  EXPECT_EQ(Field(et, "Domain:")->text().toStdString(), "");
  Shot(d, "dis_entity_translation.png");
  d->close();
  delete d;
}

}  // namespace
}  // namespace distest

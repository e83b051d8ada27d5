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

#include "../../../shell/QtPageShots.h"
#include "DisPageWorld.h"
#include "shell/QoUiQtSheet.h"

namespace distest {
namespace {

using qtshots::Field;
using qtshots::Mean;

class QtDisSheet : public DisPages {
 protected:
  void SetUp() override {
    qtshots::QtApp("test_dis_pages");
    DisPages::SetUp();
  }
  static QImage Shot(QDialog* d, const char* file) {
    return qtshots::Shot(d, PYX_TEST_OUTPUT_DIR, file);
  }
};

TEST_F(QtDisSheet, TheNetworkPageGreysTheMulticastAddressWhileBroadcastIsChosen) {
  QoTDISInfo* i = Info();
  i->netMode = 0;
  ScSetText(i->mcastAddr, "239.1.1.1");
  QDialog* d = QoUiQtOpenSheet({kScen}, "Scenario", "DIS", "s1 - DIS", false, nullptr);
  ASSERT_NE(d, nullptr);
  auto* tabs = d->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  std::vector<std::string> names;
  for (int k = 0; k < tabs->count(); ++k) names.push_back(tabs->tabText(k).toStdString());
  EXPECT_EQ(names, (std::vector<std::string>{"Input", "Network", "Entity Translation",
                                             "Entity Filter", "Output", "Parameters"}));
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
  // the fields differ in width: their backgrounds (at their right ends, past the text) are compared
  auto ground = [&](const QImage& img, QWidget* f) {
    return img.pixelColor(f->mapTo(d, QPoint(f->width() - 6, f->height() / 2)));
  };
  EXPECT_NE(ground(shot, mcast), ground(shot, port)) << "the multicast field is not greyed";

  mode->setCurrentIndex(1);
  mode->activated(1);
  EXPECT_TRUE(mcast->isEnabled());
  shot = Shot(d, "dis_network_multicast.png");
  EXPECT_EQ(ground(shot, mcast), ground(shot, port)) << "the multicast field stays greyed";

  // Apply: the mode reaches the settings and the sheet apply consumes the flag
  d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply)->click();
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
  country->editingFinished();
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

// The transmitter's and receiver's Definition pages as Qt makes them (offscreen), in a
// scenario whose angles are in degrees: the antenna's orientation is typed and shown in
// degrees, and the receiver's two gain-and-loss totals have captions of their own.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <cmath>
#include <set>

#include "../../../shell/QtPageShots.h"
#include "../../../shell/QtSheetInput.h"
#include "CommPagesWorld.h"
#include "addons/comm/pages/QoUiAntPanel.h"
#include "addons/comm/pages/QoUiCommPages.h"
#include "objects/antenna/QoAntenna.h"
#include "pages/objects/QoUiOrient.h"
#include "shell/QoUiQtSheet.h"

namespace communits {

using namespace commpages;
constexpr double kDeg = M_PI / 180.0;

QComboBox* ComboWith(QWidget* page, const char* item) {
  for (QComboBox* c : page->findChildren<QComboBox*>())
    if (c->findText(item) >= 0) return c;
  return nullptr;
}

void Choose(QComboBox* c, const char* item) {
  c->setCurrentIndex(c->findText(item));
  c->activated(c->currentIndex());
  QApplication::processEvents();
}

// The elevation of the antenna's orientation relative to its parent, radians.
double Elevation(const QoTAntOrientation& o) {
  QoTUiOrient ed;
  QoUiOrientInit(&ed, QO_UI_ORIENT_AZEL, o.sequence, 1, &o.parentOffset, &o.quat);
  double az = 0, el = 0;
  QoUiOrientGetAzEl(&ed, 1, &az, &el);
  return el;
}

class QtCommUnits : public World {
 protected:
  void SetUp() override {
    qtshots::QtApp("test_comm_pages");
    World::SetUp();
  }
  // The object's Basic sheet on its Definition page.
  static QWidget* Definition(QPointer<QDialog>& d, const std::string& path, const char* cls,
                             const char* title) {
    d = QoUiQtOpenSheet({path}, cls, "Basic", title, false, nullptr);
    QWidget* page = d.isNull() ? nullptr : qtshots::SelectTab(d, "Definition");
    QApplication::processEvents();
    return page;
  }
  static void Close(QPointer<QDialog>& d) {
    d->reject();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

TEST_F(QtCommUnits, TheAntennaElevationIsTypedAndShownInDegrees) {
  QPointer<QDialog> d;
  QWidget* page = Definition(d, kXmtr, "Transmitter", "Tx1 - Basic");
  ASSERT_NE(page, nullptr);
  QComboBox* model = ComboWith(page, "Complex");
  ASSERT_NE(model, nullptr);
  Choose(model, "Complex");
  QLineEdit* el = qtshots::Field(page, "Elevation:");
  ASSERT_NE(el, nullptr);
  EXPECT_NEAR(el->text().toDouble(), 90.0, 1e-6) << "a new antenna looks straight up, in degrees";

  qtinput::TypeElevationAndApply(d, el);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_NE(Xmtr()->antenna, nullptr);
  EXPECT_NEAR(Elevation(Xmtr()->antenna->orientation), 60 * kDeg, 1e-9) << "stored as 60 degrees";
  Close(d);

  page = Definition(d, kXmtr, "Transmitter", "Tx1 - Basic");
  ASSERT_NE(page, nullptr);
  el = qtshots::Field(page, "Elevation:");
  ASSERT_NE(el, nullptr);
  EXPECT_NEAR(el->text().toDouble(), 60.0, 1e-6) << el->text().toStdString();
  Close(d);
}

TEST_F(QtCommUnits, TheReceiversTwoTotalsAreToldApart) {
  QPointer<QDialog> d;
  QWidget* page = Definition(d, kRcvr, "Receiver", "Rx1 - Basic");
  ASSERT_NE(page, nullptr);
  std::multiset<std::string> captions;
  for (QLabel* l : page->findChildren<QLabel*>()) captions.insert(l->text().toStdString());
  EXPECT_EQ(captions.count("Total:"), 0u);
  QLineEdit* pre = qtshots::Field(page, "Pre-Receive Total:");
  QLineEdit* demod = qtshots::Field(page, "Pre-Demod Total:");
  ASSERT_NE(pre, nullptr);
  ASSERT_NE(demod, nullptr);
  EXPECT_NE(pre, demod);
  Close(d);
}

// The fields with a dimension name the unit they show: the frequency, the powers and the dish
// diameter, the diameter in the scenario's distance unit (a 0.5 m dish in km is 0.0005 km).
TEST_F(QtCommUnits, FrequencyPowerAndDiameterNameTheirUnits) {
  QoTUiPageRec* rec = Init(kXmtr, "BasicDefinition");
  auto* b = Block<QoTUiXmDefn>(rec);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(QoUiEditUnitText(b->first), "GHz");
  EXPECT_EQ(QoUiEditUnitText(b->second), "dBW");
  EXPECT_EQ(QoUiEditUnitText(b->third), "dBW");
  for (size_t i = 0; i < b->ant.type.items.size(); ++i)
    if (b->ant.type.items[i].text == "Parabolic")
      QoUiChoiceSetIndex(&b->ant.type, static_cast<int32_t>(i));
  QoUiAntPanelChoose(&b->ant);
  QoTUiPageRec* par = OpenTool(kXmtr, "Parabolic", b->ant.details.argument);
  auto* p = Block<QoTUiAntParam>(par);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(QoUiEditUnitText(p->fields[1]), "km");
  EXPECT_EQ(QoUiEditUnitText(p->fields[0]), "") << "the efficiency is a plain number";
  p->fields[1].value = 0.5;
  EXPECT_EQ(QoUiEditFormat(p->fields[1]), "0.0005");
  Free(kXmtr, "Parabolic", par);
  Free(kXmtr, "BasicDefinition", rec);
}

}  // namespace communits

// The transmitter's and receiver's Definition pages as Qt makes them (offscreen), in a
// scenario whose angles are in degrees: the antenna's orientation is typed and shown in
// degrees, and the receiver's two gain-and-loss totals have captions of their own.
#include <cmath>
#include <set>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "../QtPageShots.h"
#include "CommPagesWorld.h"
#include "objects/antenna/QoAntenna.h"
#include "ui/pages/objects/QoUiOrient.h"
#include "ui/shell/QoUiQtSheet.h"

namespace communits {

using namespace commpages;
// Drives the transmitter's and receiver's sheets through their Qt widgets and compares what the
// fields show with what the object stores. Input is set by code, so the helpers also emit the
// signals that a person's typing or choosing would cause, while a timer accepts message boxes and
// keeps their texts. The stored antenna orientation is turned back into an elevation in radians,
// hence this factor for the comparison in degrees.
constexpr double kDeg = M_PI / 180.0;

// A message box run with exec() holds its caller in a nested event loop, where this timer still
// fires, so the box is accepted and the test goes on. The timer is declared after texts and is
// therefore destroyed first, so no tick can reach a vector that is gone.
class Boxes {
 public:
  Boxes() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        texts.push_back(m->text().toStdString());
        m->accept();
      }
    });
    timer_.start();
  }
  std::vector<std::string> texts;

 private:
  QTimer timer_;
};

void Type(QLineEdit* e, const char* text) {
  e->setText(text);
  // setText() does not emit editingFinished by itself, so without this the sheet would not learn
  // that the field was left.
  e->editingFinished();
  QApplication::processEvents();
}

QComboBox* ComboWith(QWidget* page, const char* item) {
  for (QComboBox* c : page->findChildren<QComboBox*>())
    if (c->findText(item) >= 0) return c;
  return nullptr;
}

void Choose(QComboBox* c, const char* item) {
  c->setCurrentIndex(c->findText(item));
  // setCurrentIndex() does not emit activated, which Qt keeps for a person's choice. The item must
  // exist: findText() gives -1 otherwise, which clears the selection.
  c->activated(c->currentIndex());
  QApplication::processEvents();
}

// The elevation of the antenna's orientation relative to its parent, radians.
double Elevation(const QoTAntOrientation& o) {
  QoTUiOrient ed;
  // The stored quaternion is loaded into an orientation editor set to azimuth and elevation, which
  // then does the conversion; the azimuth is dropped.
  QoUiOrientInit(&ed, QO_UI_ORIENT_AZEL, o.sequence, 1, &o.parentOffset, &o.quat);
  double az = 0, el = 0;
  QoUiOrientGetAzEl(&ed, 1, &az, &el);
  return el;
}

class QtCommUnits : public World {
 protected:
  void SetUp() override {
    // Qt needs its QApplication before any widget is made, so this comes first.
    qtshots::QtApp("test_ui_comm");
    World::SetUp();
  }
};

TEST_F(QtCommUnits, TheAntennaElevationIsTypedAndShownInDegrees) {
  QPointer<QDialog> d = QoUiQtOpenSheet({kXmtr}, "Transmitter", "Basic", "Tx1 - Basic", false, nullptr);
  ASSERT_FALSE(d.isNull());
  QWidget* page = qtshots::SelectTab(d, "Definition");
  ASSERT_NE(page, nullptr);
  QApplication::processEvents();
  QComboBox* model = ComboWith(page, "Complex");
  ASSERT_NE(model, nullptr);
  Choose(model, "Complex");
  QLineEdit* el = qtshots::Field(page, "Elevation:");
  ASSERT_NE(el, nullptr);
  EXPECT_NEAR(el->text().toDouble(), 90.0, 1e-6) << "a new antenna looks straight up, in degrees";

  // The texts add up over the whole test: 91 lies outside -90 to 90 and adds one, then 60 and
  // Apply must leave the count at one.
  Boxes boxes;
  Type(el, "91");
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_NE(boxes.texts[0].find("Valid range is -90 to 90 deg."), std::string::npos) << boxes.texts[0];
  Type(el, "60");
  EXPECT_EQ(boxes.texts.size(), 1u) << "60 is accepted";
  d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply)->click();
  QApplication::processEvents();
  ASSERT_EQ(boxes.texts.size(), 1u) << boxes.texts.back();
  ASSERT_NE(Xmtr()->antenna, nullptr);
  // 60 * kDeg is about 1.0472 radians; a value stored without conversion would be 60.
  EXPECT_NEAR(Elevation(Xmtr()->antenna->orientation), 60 * kDeg, 1e-9) << "stored as 60 degrees";
  d->reject();
  // Deletions put off with deleteLater() wait for an event loop that the test body does not return
  // to, so they are carried out here before the sheet is opened again.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // A new sheet fills its fields from the stored object, so this checks the way back from radians
  // to degrees.
  d = QoUiQtOpenSheet({kXmtr}, "Transmitter", "Basic", "Tx1 - Basic", false, nullptr);
  ASSERT_FALSE(d.isNull());
  page = qtshots::SelectTab(d, "Definition");
  QApplication::processEvents();
  el = qtshots::Field(page, "Elevation:");
  ASSERT_NE(el, nullptr);
  EXPECT_NEAR(el->text().toDouble(), 60.0, 1e-6) << el->text().toStdString();
  d->reject();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(QtCommUnits, TheReceiversTwoTotalsAreToldApart) {
  QPointer<QDialog> d = QoUiQtOpenSheet({kRcvr}, "Receiver", "Basic", "Rx1 - Basic", false, nullptr);
  ASSERT_FALSE(d.isNull());
  QWidget* page = qtshots::SelectTab(d, "Definition");
  ASSERT_NE(page, nullptr);
  QApplication::processEvents();
  // The search goes through nested widgets too, so a bare "Total:" anywhere on the page would be
  // found.
  std::multiset<std::string> captions;
  for (QLabel* l : page->findChildren<QLabel*>()) captions.insert(l->text().toStdString());
  EXPECT_EQ(captions.count("Total:"), 0u);
  QLineEdit* pre = qtshots::Field(page, "Pre-Receive Total:");
  QLineEdit* demod = qtshots::Field(page, "Pre-Demod Total:");
  ASSERT_NE(pre, nullptr);
  ASSERT_NE(demod, nullptr);
  EXPECT_NE(pre, demod);
  d->reject();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace communits

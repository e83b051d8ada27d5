// The sensor's Pointing page as Qt makes it (offscreen), in a scenario whose angles are in
// degrees: the orientation editor shows and reads degrees, and its range refusal says them.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "../../shell/QtOrientRows.h"
#include "../../shell/QtPageShots.h"
#include "../../shell/QtSheetInput.h"
#include "ObjPagesWorld.h"
#include "core/QoMMem.h"
#include "objects/sensors/QoSensor.h"
#include "pages/objects/QoUiObjUtil.h"
#include "shell/QoUiQtSheet.h"
#include "units/QoUtUnits.h"

namespace orientunits {

using namespace objpages;
constexpr double kDeg = M_PI / 180.0;

class QtOrientUnits : public World {
 protected:
  void SetUp() override {
    qtshots::QtApp("test_pages_objects");
    World::SetUp();
    sn = Make(kSat1 + "/Sensor/SnU");
  }
  std::string sn;
};

TEST_F(QtOrientUnits, TheSensorsElevationIsTypedAndShownInDegrees) {
  QoErr e = 0;
  char* angle = QoUtUnitsGetSetAbbrev(3, QoUiObjUnitSet(sn.c_str()), e);
  ASSERT_STREQ(angle, "deg") << "a scenario in degrees";
  QoMMemFree(angle, e);
  QPointer<QDialog> d = QoUiQtOpenSheet({sn}, "Sensor", "Basic", "SnU - Basic", false, nullptr);
  ASSERT_FALSE(d.isNull());
  QWidget* page = qtshots::SelectTab(d, "Pointing");
  ASSERT_NE(page, nullptr);
  QApplication::processEvents();
  auto* sensor = reinterpret_cast<QoTSensor*>(Data(sn));
  ASSERT_NE(sensor, nullptr);
  QLineEdit* el = qtshots::Field(page, "Elevation:");
  ASSERT_NE(el, nullptr);
  EXPECT_NEAR(el->text().toDouble(), sensor->orient.o.elevation / kDeg, 1e-6)
      << el->text().toStdString();

  qtinput::TypeElevationAndApply(d, el);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_NEAR(sensor->orient.o.elevation, 60 * kDeg, 1e-9) << "stored as 60 degrees";
  d->reject();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // opened again, the field shows the degrees it was given
  d = QoUiQtOpenSheet({sn}, "Sensor", "Basic", "SnU - Basic", false, nullptr);
  ASSERT_FALSE(d.isNull());
  page = qtshots::SelectTab(d, "Pointing");
  QApplication::processEvents();
  el = qtshots::Field(page, "Elevation:");
  ASSERT_NE(el, nullptr);
  EXPECT_NEAR(el->text().toDouble(), 60.0, 1e-6) << el->text().toStdString();
  d->reject();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The Pointing page's orientation editor, each form chosen in turn: the sequence choice is
// captioned alone ("About Boresight:", "Sequence:"), the fourth field's caption goes with it.
TEST_F(QtOrientUnits, EachFormShowsItsOwnCaptionedRowsAndNoGap) {
  QPointer<QDialog> d = QoUiQtOpenSheet({sn}, "Sensor", "Basic", "SnU - Basic", false, nullptr);
  ASSERT_FALSE(d.isNull());
  QWidget* page = qtshots::SelectTab(d, "Pointing");
  ASSERT_NE(page, nullptr);
  QApplication::processEvents();
  qtorient::Editor e;
  e.method = page->findChild<QComboBox*>("id3");
  for (int i = 0; i < 4; ++i)
    e.fields[i] = page->findChild<QLineEdit*>(QStringLiteral("id%1").arg(5 + 2 * i));
  e.sequence = page->findChild<QComboBox*>("id12");
  qtorient::CheckEveryForm(page, e);
  d->reject();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace orientunits

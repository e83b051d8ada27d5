// The scenario's Animation tab as Qt makes it (offscreen): a value outside a field's range is
// refused with the bounds in the field's unit and form, every digit of them kept.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>

#include "../../shell/QtPageShots.h"
#include "../../shell/QtSheetInput.h"
#include "ScPageWorld.h"
#include "shell/QoUiQtSheet.h"

namespace sctimerange {

using qtinput::Boxes;
using qtinput::Type;

class QtScTimeRange : public sctest::World {
 protected:
  void SetUp() override {
    qtshots::QtApp("test_pages_scenario");
    sctest::World::SetUp();
  }
};

TEST_F(QtScTimeRange, ARefusedTimeStepGivesItsMinimumWithItsDigitsAndUnit) {
  QDialog* d = QoUiQtOpenSheet({sc}, "Scenario", "Basic", "sc - Basic", false, nullptr);
  ASSERT_NE(d, nullptr);
  QWidget* an = qtshots::SelectTab(d, "Animation");
  ASSERT_NE(an, nullptr);
  QLineEdit* step = qtshots::Field(an, "Time Step:");
  ASSERT_NE(step, nullptr);
  const QString before = step->text();
  Boxes boxes;
  Type(step, "0");
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0].rfind("Time Step:\nValid range is 0.0001 to ", 0), 0u) << boxes.texts[0];
  EXPECT_NE(boxes.texts[0].find(" sec."), std::string::npos) << boxes.texts[0];
  EXPECT_EQ(step->text(), before) << "the refused value is not taken";
  d->close();
  delete d;
}

}  // namespace sctimerange

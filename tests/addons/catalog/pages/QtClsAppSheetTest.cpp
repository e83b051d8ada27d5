// The close-approach tool as Qt makes it from the page's bindings (offscreen in the test run):
// on a satellite propagated by TOLVIK its fields come up greyed, which the grab shows against
// the same tool on an SGP4 satellite. The grabs are written next to the test program.
#include <QApplication>
#include <QDialog>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "../../../shell/QtPageShots.h"
#include "ClsAppPageWorld.h"
#include "shell/QoUiQtSheet.h"

namespace caui {
namespace {

using qtshots::Field;
using qtshots::Mean;

class QtClsApp : public ClsAppPages {
 protected:
  void SetUp() override {
    qtshots::QtApp("test_catalog_pages");
    ClsAppPages::SetUp();
  }
  static QPushButton* Button(QWidget* top, const QString& text) {
    for (QPushButton* b : top->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
  static QImage Shot(QDialog* d, const char* file) {
    d->show();
    return qtshots::Shot(d, PYX_TEST_OUTPUT_DIR, file);
  }
  struct Look {
    QColor start, range;
    bool enabled[4];
  };
  Look Open(const char* file) {
    Look out{};
    QDialog* d = QoUiQtOpenSheet({sat}, "Satellite", "Close Approach", "prim-Close Approach", false,
                                 nullptr);
    EXPECT_NE(d, nullptr);
    if (!d) return out;
    QLineEdit* start = Field(d, "Start Time:");
    QLineEdit* stop = Field(d, "Stop Time:");
    QLineEdit* range = Field(d, "Range Constraint:");
    QPushButton* compute = Button(d, "Compute");
    EXPECT_TRUE(start && stop && range && compute);
    if (start && stop && range && compute) {
      const QImage shot = Shot(d, file);
      out.start = Mean(shot, start, d);
      out.range = Mean(shot, range, d);
      out.enabled[0] = start->isEnabled();
      out.enabled[1] = stop->isEnabled();
      out.enabled[2] = range->isEnabled();
      out.enabled[3] = compute->isEnabled();
    }
    d->close();
    delete d;
    return out;
  }
};

TEST_F(QtClsApp, OnATolvikSatelliteTheToolsFieldsAreGreyed) {
  const Look sgp4 = Open("close_approach_sgp4.png");
  for (bool on : sgp4.enabled) EXPECT_TRUE(on);
  EXPECT_TRUE(Boxes().empty());

  Relabel(veh, QO_VE_PATH_LONGTERM, "TOLVIK");
  const Look tolvik = Open("close_approach_tolvik.png");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].front(), "The Close Approach Tool does not apply to");
  for (bool on : tolvik.enabled) EXPECT_FALSE(on);
  // greyed on the screen: the fields' insides differ from the enabled ones' in colour
  EXPECT_NE(tolvik.start, sgp4.start) << "the start field is not greyed";
  EXPECT_NE(tolvik.range, sgp4.range) << "the range field is not greyed";
}

}  // namespace
}  // namespace caui

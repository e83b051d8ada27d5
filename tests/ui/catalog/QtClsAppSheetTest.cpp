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

#include "ClsAppPageWorld.h"
#include "ui/shell/QoUiQtSheet.h"

namespace caui {
namespace {

QApplication& QtApp() {
  static int argc = 1;
  static char name[] = "test_ui_catalog";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class QtClsApp : public ClsAppPages {
 protected:
  void SetUp() override {
    QtApp();
    ClsAppPages::SetUp();
  }
  static QLineEdit* Field(QWidget* top, const QString& label) {
    for (QFormLayout* f : top->findChildren<QFormLayout*>())
      for (int r = 0; r < f->rowCount(); ++r) {
        QLayoutItem* l = f->itemAt(r, QFormLayout::LabelRole);
        QLayoutItem* w = f->itemAt(r, QFormLayout::FieldRole);
        auto* text = l ? qobject_cast<QLabel*>(l->widget()) : nullptr;
        if (text && w && text->text() == label) return qobject_cast<QLineEdit*>(w->widget());
      }
    return nullptr;
  }
  static QPushButton* Button(QWidget* top, const QString& text) {
    for (QPushButton* b : top->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
  // The mean colour inside a widget, its frame left out.
  static QColor Mean(const QImage& shot, QWidget* field, QWidget* top) {
    const QRect r(field->mapTo(top, QPoint(4, 4)), field->size() - QSize(8, 8));
    double c[3] = {0, 0, 0};
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        const QColor p = shot.pixelColor(x, y);
        c[0] += p.red(), c[1] += p.green(), c[2] += p.blue();
        ++n;
      }
    return n ? QColor(int(c[0] / n), int(c[1] / n), int(c[2] / n)) : QColor();
  }
  static QImage Shot(QDialog* d, const char* file) {
    d->show();
    QApplication::processEvents();
    QImage shot = d->grab().toImage();
    shot.save(QString::fromStdString(std::string(PYX_TEST_OUTPUT_DIR) + "/" + file));
    return shot;
  }
  struct Look {
    QColor start, range;
    bool enabled[4];
  };
  Look Open(const char* file) {
    Look out{};
    QDialog* d = QoUiQtOpenSheet({sat}, "Satellite", "Close Approach", "prim-Close Approach", false, nullptr);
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
  // the disabled fields look alike
  EXPECT_EQ(tolvik.start, tolvik.range);
}

}  // namespace
}  // namespace caui

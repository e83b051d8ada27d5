// A satellite's KELM sheet on its Covariance page, on a real X display (the test is run on
// Xvfb; elsewhere it says why it does not run): the grab is written next to the test
// program, and in it "Set to A Priori" is drawn greyed, without an a priori state, and
// "Set to Defaults" is not. A caption is told by its darkest pixels inside its button.
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QPushButton>
#include <QWindow>
#include <algorithm>

#include "OdQtWorld.h"

namespace {

class QtOdCovShot : public odqt::World {
 protected:
  // The colour of a button's caption in the grab: the darkest pixels inside its frame
  // (text darker than the face), averaged, with how many there were.
  struct OdCovInk {
    QColor colour;
    int pixels = 0;
  };
  static OdCovInk Caption(const QImage& shot, QPushButton* b, QWidget* top) {
    const QRect r(b->mapTo(top, QPoint(4, 4)), b->size() - QSize(8, 8));
    const QColor face = shot.pixelColor(r.topLeft());
    int darkest = 255;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        darkest = std::min(darkest, qGray(shot.pixel(x, y)));
    OdCovInk ink;
    if (darkest >= qGray(face.rgb()) - 40) return ink;  // nothing drawn
    double c[3] = {0, 0, 0};
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (qGray(shot.pixel(x, y)) <= darkest + 16) {
          const QColor p = shot.pixelColor(x, y);
          c[0] += p.red(), c[1] += p.green(), c[2] += p.blue();
          ++ink.pixels;
        }
    ink.colour = QColor(int(c[0] / ink.pixels), int(c[1] / ink.pixels), int(c[2] / ink.pixels));
    return ink;
  }
  static int Distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
  }
};

TEST_F(QtOdCovShot, SetToAPrioriGreyedAndSetToDefaultsNot) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "runs on an X display (test_od_pages.KelmCovarianceOnXvfb), not on "
                 << QGuiApplication::platformName().toStdString();
  ASSERT_EQ(od->apriori, nullptr);
  QDialog* d = QoUiQtOpenSheet({sat}, "Satellite", "KELM", "s1 - KELM", false, nullptr);
  ASSERT_NE(d, nullptr);
  QWidget* page = Tab(d, "Covariance");
  ASSERT_NE(page, nullptr);
  auto* apriori = Captioned<QPushButton>(page, "Set to A Priori");
  auto* defaults = Captioned<QPushButton>(page, "Set to Defaults");
  ASSERT_TRUE(apriori && defaults);
  EXPECT_FALSE(apriori->isEnabled());
  EXPECT_TRUE(defaults->isEnabled());
  // the entries in the scenario's units: a position variance of 1e14 m^2 is 1e8 km^2
  QLineEdit* xx = qtshots::Field(page, "Variance X:");
  ASSERT_NE(xx, nullptr);
  EXPECT_NEAR(xx->text().toDouble(), 1e8, 1) << xx->text().toStdString();

  // on the screen: the window mapped, then grabbed
  d->raise();
  qtshots::WaitExposed(d);
  ASSERT_TRUE(d->windowHandle()->isExposed()) << "the sheet was not shown on the display in time";
  const QImage shot = qtshots::Shot(d, PYX_TEST_OUTPUT_DIR, "kelm_covariance.png");
  const OdCovInk greyed = Caption(shot, apriori, d), normal = Caption(shot, defaults, d);
  ASSERT_GT(greyed.pixels, 10) << "no caption drawn on \"Set to A Priori\"";
  ASSERT_GT(normal.pixels, 10) << "no caption drawn on \"Set to Defaults\"";
  const QColor off = d->palette().color(QPalette::Disabled, QPalette::ButtonText);
  const QColor on = d->palette().color(QPalette::Active, QPalette::ButtonText);
  ASSERT_GT(Distance(off, on), 60) << "the style draws greyed captions like the others";
  EXPECT_LT(Distance(greyed.colour, off), Distance(greyed.colour, on))
      << "\"Set to A Priori\" caption " << greyed.colour.name().toStdString() << " is not greyed";
  EXPECT_LT(Distance(normal.colour, on), Distance(normal.colour, off))
      << "\"Set to Defaults\" caption " << normal.colour.name().toStdString() << " is greyed";
  Close(d);
}

}  // namespace

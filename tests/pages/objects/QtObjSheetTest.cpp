// The facility's Graphics sheet as Qt makes it (offscreen): Enter in a field of the az-el
// mask page stays in the field, while on the Attributes page it is the sheet's OK.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>

#include "../../shell/QtPageShots.h"
#include "ObjPagesWorld.h"
#include "shell/QoUiQtSheet.h"

namespace {

using namespace objpages;

class QtObjSheet : public World {
 protected:
  void SetUp() override {
    qtshots::QtApp("test_pages_objects");
    World::SetUp();
  }
  static void Press(QWidget* w, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &up);
    QApplication::processEvents();
  }
  static int TabOf(QTabWidget* tabs, const char* name) {
    for (int k = 0; k < tabs->count(); ++k)
      if (tabs->tabText(k) == name) return k;
    return -1;
  }
};

// The tabs read the pages' names as a person reads them, not the short forms the pages are
// registered under.
TEST_F(QtObjSheet, TabsShowThePagesNamesAsTheUserReadsThem) {
  const std::string sn = Make(kSat1 + "/Sensor/SnT");
  const struct {
    std::string object;
    const char* cls;
    const char* tab;
    std::vector<std::string> titles;
    // (a page with no layout is not offered: this world registers none for the Position and
    // Description pages, and the Display Times page is not built)
  } sheets[] = {{kCanberra, "Facility", "Basic", {"Az-El Mask", "RCS", "Atmosphere"}},
                {kCanberra, "Facility", "Graphics", {"Attributes", "Az-El Mask"}},
                {sn, "Sensor", "Basic", {"Definition", "Pointing", "Resolution", "Az-El Mask"}}};
  for (const auto& s : sheets) {
    QPointer<QDialog> d = QoUiQtOpenSheet({s.object}, s.cls, s.tab, "", false, nullptr);
    ASSERT_FALSE(d.isNull()) << s.cls << " " << s.tab;
    auto* tabs = d->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    std::vector<std::string> seen;
    for (int k = 0; k < tabs->count(); ++k) seen.push_back(tabs->tabText(k).toStdString());
    EXPECT_EQ(seen, s.titles) << s.cls << " " << s.tab;
    d->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(QtObjSheet, EnterInAFieldOfTheGraphicsMaskPageDoesNotCloseTheSheet) {
  QPointer<QDialog> d =
      QoUiQtOpenSheet({kCanberra}, "Facility", "Graphics", "Canberra - Graphics", false, nullptr);
  ASSERT_FALSE(d.isNull());
  auto* tabs = d->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  const int mask = TabOf(tabs, "Az-El Mask"), attr = TabOf(tabs, "Attributes");
  ASSERT_GE(mask, 0);
  ASSERT_GE(attr, 0);
  tabs->setCurrentIndex(mask);
  auto* field = tabs->widget(mask)->findChild<QLineEdit*>();
  ASSERT_NE(field, nullptr);
  field->setFocus();
  for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    Press(field, key);
    ASSERT_FALSE(d.isNull()) << key;
    EXPECT_TRUE(d->isVisible()) << key;
  }
  // elsewhere Enter is the sheet's OK
  tabs->setCurrentIndex(attr);
  auto* box = tabs->widget(attr)->findChild<QCheckBox*>();
  ASSERT_NE(box, nullptr);
  box->setFocus();
  Press(box, Qt::Key_Return);
  EXPECT_TRUE(d.isNull() || !d->isVisible());
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(d.isNull());
}

}  // namespace

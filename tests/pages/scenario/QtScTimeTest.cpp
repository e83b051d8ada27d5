// The scenario's time pages as Qt makes them from their bindings (offscreen in the test run):
// the Basic sheet's Time Period and Animation tabs, typed into and applied, and the Animation
// tool's buttons, slider, time field and box; the tool's slider drawn with the time at the
// interval's middle (again on a real X server: test_pages_scenario.QtAnimToolShotsOnXvfb).
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <filesystem>

#include "../../shell/QtPageShots.h"
#include "../../shell/RecWindowFactory.h"
#include "ScPageWorld.h"
#include "app/QoPyx.h"
#include "app/QoPyxInitUi.h"
#include "app/QoUiMenu.h"
#include "core/QoUtDir.h"
#include "objects/scenario/QoScen.h"
#include "shell/QoUiDocument.h"
#include "shell/QoUiQtDraw.h"
#include "shell/QoUiQtSheet.h"
#include "shell/QoUiShell.h"
#include "shell/QoUiWindows.h"
#include "time/QoUtAnim.h"

namespace {

class QtScTime : public sctest::World {
 protected:
  void SetUp() override {
    qtshots::QtApp("test_pages_scenario");
    sctest::World::SetUp();
    if (HasFatalFailure()) return;
    QoErr e = 0;
    QoUtAnimSetRootObject(QoUtGetInstData(sc.c_str(), e));
  }
  QoTScenario* Sc() {
    QoErr e = 0;
    return reinterpret_cast<QoTScenario*>(QoUtGetInstData(sc.c_str(), e));
  }
  static QWidget* QtScTimeTab(QDialog* d, const QString& name) {
    return qtshots::SelectTab(d, name);
  }
  template <class W>
  static W* Id(QWidget* page, int id) {
    return page ? page->findChild<W*>(QStringLiteral("id%1").arg(id)) : nullptr;
  }
  // The tool as the shell opens it: the scenario's page of that name, without sheet buttons.
  QDialog* OpenTool() {
    return QoUiQtOpenPages({sc}, "Animation", {{"", "Animation", QO_UI_PAGE_STANDALONE, 0}}, 0, 0,
                           "sc-Animation", false, nullptr, 0);
  }
  static void Close(QDialog* d) {
    d->close();
    delete d;
  }
};

TEST_F(QtScTime, TheBasicTimeTabsShowTheScenarioAndTypedTimesReachIt) {
  const double start = Sc()->interval.start, stop = Sc()->interval.stop;
  QDialog* d = QoUiQtOpenSheet({sc}, "Scenario", "Basic", "sc - Basic", false, nullptr);
  ASSERT_NE(d, nullptr);
  QWidget* tp = QtScTimeTab(d, "Time Period");
  ASSERT_NE(tp, nullptr);
  auto* epoch = Id<QLineEdit>(tp, 1);
  auto* from = Id<QLineEdit>(tp, 2);
  auto* to = Id<QLineEdit>(tp, 3);
  auto* body = Id<QLabel>(tp, 4);
  ASSERT_TRUE(epoch && from && to && body);
  qtshots::Shot(d, PYX_TEST_OUTPUT_DIR, "time_period_tab.png");
  // each field after its caption, the central body after its own
  EXPECT_EQ(qtshots::Field(tp, "Epoch:"), epoch);
  EXPECT_EQ(qtshots::Field(tp, "Start Time:"), from);
  EXPECT_EQ(qtshots::Field(tp, "Stop Time:"), to);
  EXPECT_EQ(qtshots::Labelled(tp, "Central Body:"), body);
  EXPECT_EQ(body->text().toStdString(), "Earth");
  EXPECT_FALSE(from->text().isEmpty());
  EXPECT_NE(from->text(), to->text());
  // the old stop typed as the start and the stop an hour after it, then Apply
  const QString oldStop = to->text();
  from->setText(oldStop);
  Q_EMIT from->editingFinished();
  to->setText("+3600");
  Q_EMIT to->editingFinished();
  QPushButton* apply = d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply);
  ASSERT_NE(apply, nullptr);
  apply->click();
  QApplication::processEvents();
  EXPECT_NEAR(Sc()->interval.start, stop, 1e-3);
  EXPECT_NEAR(Sc()->interval.stop, stop + 3600, 1e-3);
  EXPECT_EQ(from->text(), oldStop);
  (void)start;

  // Animation: Real Time greys the start and shows the offset label
  QWidget* an = QtScTimeTab(d, "Animation");
  ASSERT_NE(an, nullptr);
  auto* mode = Id<QComboBox>(an, 4);
  auto* animStart = Id<QLineEdit>(an, 6);
  auto* offset = Id<QLabel>(an, 2);
  auto* end = Id<QCheckBox>(an, 10);
  ASSERT_TRUE(mode && animStart && offset && end);
  qtshots::Shot(d, PYX_TEST_OUTPUT_DIR, "animation_tab.png");
  const char* captions[] = {"Start Time:", "End Time:", "Time Step:", "Refresh Delta:"};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(qtshots::Field(an, captions[i]), Id<QLineEdit>(an, 6 + i)) << captions[i];
  QStringList modes;
  for (int i = 0; i < mode->count(); ++i) modes << mode->itemText(i);
  EXPECT_EQ(modes.join("|").toStdString(), "Time Step|X Real Time|Real Time");
  EXPECT_EQ(end->text().toStdString(), "End");
  EXPECT_TRUE(animStart->isEnabled());
  mode->setCurrentIndex(2);
  Q_EMIT mode->activated(2);
  QApplication::processEvents();
  EXPECT_FALSE(animStart->isEnabled());
  EXPECT_FALSE(offset->isHidden());
  EXPECT_EQ(offset->text().toStdString(), "(Offset)");
  mode->setCurrentIndex(0);
  Q_EMIT mode->activated(0);
  QApplication::processEvents();
  EXPECT_TRUE(animStart->isEnabled());
  EXPECT_TRUE(offset->isHidden());
  Close(d);
}

TEST_F(QtScTime, TheAnimationToolsWidgetsDriveTheClock) {
  QoUtAnimSetStartTime(0);
  QoUtAnimSetEndTime(1000);
  QoUtAnimSetTimeStep(50);
  QoUtAnimSetTime(300);
  QDialog* d = OpenTool();
  ASSERT_NE(d, nullptr);
  QApplication::processEvents();
  // eight buttons, no picture in this installation: each shows its picture's name
  // and the tip the pointer resting on it shows
  const char* names[] = {"rff", "rstep", "rplay", "pause", "reset", "play", "step", "ff"};
  const char* tips[] = {"Decrease Animation Time Step", "Step Animation in Reverse",
                        "Start Animation in Reverse",   "Pause Animation",
                        "Reset to Animation Start",     "Start Animation Forward",
                        "Step Animation Forward",       "Increase Animation Time Step"};
  for (int i = 0; i < 8; ++i) {
    auto* b = Id<QtBitmapButton>(d, i + 1);
    ASSERT_NE(b, nullptr) << i;
    EXPECT_EQ(b->text().toStdString(), names[i]);
    EXPECT_EQ(b->toolTip().toStdString(), tips[i]);
    EXPECT_TRUE(b->isEnabled()) << names[i];
  }
  auto* slider = Id<QSlider>(d, 9);
  auto* time = Id<QLineEdit>(d, 10);
  auto* live = Id<QCheckBox>(d, 11);
  ASSERT_TRUE(slider && time && live);
  EXPECT_EQ(live->text().toStdString(), "Live Update");
  // N = 1000 / 50 = 20 steps, 300 s is step 6
  EXPECT_EQ(slider->minimum(), 0);
  EXPECT_EQ(slider->maximum(), 20);
  EXPECT_EQ(slider->value(), 6);
  // a button without its picture still works: Reset puts the clock at the start
  Id<QtBitmapButton>(d, 5)->click();
  QApplication::processEvents();
  EXPECT_EQ(QoUtAnimGetTime(), 0);
  EXPECT_EQ(QoUtAnimGetState(), QO_ANIM_PAUSED);
  // a step forward moves the clock by the step and the scenario's cycle moves the slider
  Id<QtBitmapButton>(d, 7)->click();
  QApplication::processEvents();
  EXPECT_EQ(QoUtAnimGetTime(), 50);
  EXPECT_EQ(slider->value(), 1);
  // the thumb let go at step 10 sets the clock there
  slider->setValue(10);
  Q_EMIT slider->sliderReleased();
  QApplication::processEvents();
  EXPECT_EQ(QoUtAnimGetTime(), 500);
  Close(d);
  EXPECT_EQ(Sc()->cycleHook, nullptr);
}

// The Application's and the scenario's dialog pages as the shell's tool opener makes them (a
// page of that name on the object): Set Central Body, Start Up and Change Icon.
TEST_F(QtScTime, TheSetCentralBodyStartUpAndChangeIconDialogsShowTheirPages) {
  const std::string app = "/Application/PYX";
  const auto open = [](const std::string& path, const char* page, int32_t buttons) {
    return QoUiQtOpenPages({path}, page, {{"", page, QO_UI_PAGE_STANDALONE, 0}}, 0, 0, page, false,
                           nullptr, buttons);
  };
  // Set Central Body: the bodies, the default one chosen
  QDialog* d = open(app, "Set Central Body", 5);
  ASSERT_NE(d, nullptr);
  auto* bodies = Id<QComboBox>(d, 2);
  ASSERT_NE(bodies, nullptr);
  EXPECT_GT(bodies->count(), 1);
  EXPECT_EQ(bodies->currentText().toStdString(), "Earth");
  Close(d);
  // Start Up: OK and Cancel, as its page asks; its show box and its lists
  EXPECT_EQ(QoUiDialogButtons(app, "Start Up"), 5);
  d = open(app, "Start Up", 5);
  ASSERT_NE(d, nullptr);
  auto* show = Id<QCheckBox>(d, 2);
  ASSERT_NE(show, nullptr);
  EXPECT_EQ(show->text().toStdString(), "Show this page at start up");
  EXPECT_NE(Id<QWidget>(d, 3), nullptr);
  EXPECT_NE(Id<QWidget>(d, 4), nullptr);
  Close(d);
  // Change Icon: the pictures of the pixmap folder, the scenario's class picture chosen
  QoErr e = 0;
  auto* home = reinterpret_cast<const char*>(ExecFirst(app.c_str(), QO_LOCAL, "Home", 0, e));
  ASSERT_NE(home, nullptr);
  const std::string folder = std::string(home) + "/PyxData/Pixmaps";
  std::filesystem::create_directories(folder);
  for (const char* f : {"Facility.bmp", "Scenario.bmp"}) apptest::WriteFile(folder + "/" + f, "x");
  d = open(sc, "Change Icon", 5);
  ASSERT_NE(d, nullptr);
  auto* icons = Id<QComboBox>(d, 1);
  ASSERT_NE(icons, nullptr);
  ASSERT_EQ(icons->count(), 2);
  EXPECT_EQ(icons->currentIndex(), 1);
  Close(d);
}

const QoTUiMenuItem* ScMenuItem(const QoTUiMenuItem* menu, const std::string& label) {
  for (int32_t i = 0; menu && menu->subItems && i < menu->subItems->count; ++i) {
    auto* it = static_cast<const QoTUiMenuItem*>(menu->subItems->entries[i]);
    if (it->label && label == it->label) return it;
  }
  return nullptr;
}

TEST_F(QtScTime, TheSetCentralBodyItemOfTheToolsMenuOpensTheApplicationsTool) {
  const char* key = "SOFTWARE\\QRV\\PYX\\4.0\\Pyxarion";
  ASSERT_EQ(QoUtRegSetString(QO_REG_CURRENT_USER, key, "PYX_SHOW_CB_TOOL", "yes"), 0);
  QoUiFillMenuRoutines();
  QoPyxInitMenus();
  const QoTUiMenuItem* item =
      ScMenuItem(ScMenuItem(QoPyxBrowser().menuBar, "Tools"), "Set Central Body");
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->command, nullptr);
  const bool ownShell = QoUiShellGet() == nullptr;
  QoTUiShell* shell = ownShell ? QoUiShellCreate() : QoUiShellGet();
  std::snprintf(shell->selectedPath, sizeof shell->selectedPath, "%s", "/Application/PYX");
  uitest::RecFactory f;
  QoUiSetWindowFactory(&f);
  item->command(0, item->commandData, const_cast<QoTUiMenuItem*>(item));
  ASSERT_EQ(f.made.size(), 1u);
  EXPECT_EQ(f.made[0].objects, std::vector<std::string>{"/Application/PYX"});
  EXPECT_EQ(f.made[0].what, "Set Central Body");
  // the window's record: kept by the shell's window registry where the Application has one,
  // else this test's to free
  QoErr he = 0;
  if (QoUtHasHandler("/Application/PYX", QO_LOCAL, "UiRegWin", he) != 1)
    for (const auto& p : QoUiOpenWindows())
      if (p->link) QoUiWinRecFree(p->link);
  QoUiWindowsResetForTest();
  if (ownShell) QoUiShellFree();
  QoUtRegSetString(QO_REG_CURRENT_USER, key, "PYX_SHOW_CB_TOOL", "");
  QoPyxInitMenus();
}

class QtAnimToolShots : public QtScTime {};

// The pixels of the tool: with the time at the interval's middle the slider's handle stands
// in the middle of its groove. The handle is what the grab at the middle has where the grabs
// with the handle at either end both differ from it.
TEST_F(QtAnimToolShots, TheHandleStandsMidGrooveAtTheIntervalsMiddle) {
  QoUtAnimSetStartTime(0);
  QoUtAnimSetEndTime(1000);
  QoUtAnimSetTimeStep(50);
  QoUtAnimSetTime(500);
  QDialog* d = OpenTool();
  ASSERT_NE(d, nullptr);
  const QSize want(480, d->sizeHint().height());
  auto* slider = Id<QSlider>(d, 9);
  ASSERT_NE(slider, nullptr);
  ASSERT_EQ(slider->maximum(), 20);
  ASSERT_EQ(slider->value(), 10);
  // the three grabs at one size: on a busy X server a late confirmation of the window's first
  // size can still lay the dialog out again between two of them, and they are taken again
  QImage mid, first, last;
  for (int attempt = 0; attempt < 5; ++attempt) {
    ASSERT_TRUE(qtshots::ResizeShown(d, want)) << "the tool is " << d->width() << "x" << d->height()
                                               << ", not " << want.width() << "x" << want.height();
    slider->setValue(10);
    mid = qtshots::Shot(d, PYX_TEST_OUTPUT_DIR, "anim_tool_mid.png");
    slider->setValue(0);
    first = qtshots::Shot(d, PYX_TEST_OUTPUT_DIR, "anim_tool_first.png");
    slider->setValue(20);
    last = qtshots::Shot(d, PYX_TEST_OUTPUT_DIR, "anim_tool_last.png");
    if (d->size() == want && mid.size() == first.size() && first.size() == last.size()) break;
  }
  slider->setValue(10);
  ASSERT_EQ(d->size(), want);
  ASSERT_EQ(mid.size(), first.size());
  ASSERT_EQ(first.size(), last.size());
  const QRect r(slider->mapTo(d, QPoint(0, 0)), slider->size());
  ASSERT_GT(r.width(), 100) << "the slider is too narrow to tell its middle";
  int lo = -1, hi = -1;
  for (int x = r.left(); x <= r.right(); ++x)
    for (int y = r.top(); y <= r.bottom(); ++y)
      if (mid.pixel(x, y) != first.pixel(x, y) && mid.pixel(x, y) != last.pixel(x, y)) {
        if (lo < 0) lo = x;
        hi = x;
        break;
      }
  ASSERT_GE(lo, 0) << "no handle drawn in the grab";
  EXPECT_LT(hi - lo, r.width() / 4) << "more than a handle differs";
  const double handle = (lo + hi) / 2.0, groove = r.left() + (r.width() - 1) / 2.0;
  EXPECT_NEAR(handle, groove, 2.0)
      << "handle columns " << lo << "-" << hi << " in " << r.left() << "-" << r.right();
  Close(d);
}

}  // namespace

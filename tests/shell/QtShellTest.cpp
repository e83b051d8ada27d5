// The Qt side: the event loop's Qt backend, and the whole shell started as a user starts it
// (on the offscreen platform in the test run), its window grabbed and looked at.
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "../app/StartUpReset.h"
#include "QtShellWorld.h"
#include "RunFolders.h"
#include "UiWorld.h"
#include "app/QoPyxRunFile.h"
#include "core/QoUtDir.h"
#include "core/QoUtError.h"
#include "objects/common/QoUtPctCmplt.h"
#include "platform/PxClock.h"
#include "shell/QoUiDocument.h"
#include "shell/QoUiQt.h"
#include "shell/QoUiShell.h"
#include "shell/QoUiWindows.h"
#include "shell/QtEventLoop.h"

// The font library keeps its caches for the process's life.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

QApplication& QtApp() {
  static int argc = 1;
  static char name[] = "test_shell";
  static char* argv[] = {name, nullptr};
  // one QApplication for every test file of the program
  static QApplication* app = qApp ? qApp : new QApplication(argc, argv);
  return *app;
}

TEST(QtLoop, TimersTickAndMayBeRemovedInTheirOwnCallback) {
  QtApp();
  pyx::QtEventLoop loop;
  int a = 0, b = 0;
  pyx::TimerId ta = loop.AddTimer(5, [&](pyx::TimerId id) {
    if (++a == 3) loop.RemoveTimer(id);
  });
  loop.AddTimer(7, [&](pyx::TimerId) {
    if (++b == 5) loop.Quit(42);
  });
  EXPECT_NE(ta, 0u);
  EXPECT_EQ(loop.Run(), 42);
  EXPECT_EQ(a, 3);  // removed inside its own tick: no fourth
  EXPECT_EQ(b, 5);
  EXPECT_FALSE(loop.RemoveTimer(ta));
  EXPECT_EQ(loop.TimerCount(), 1u);
}

TEST(QtLoop, DescriptorsReportReadinessAndHangUp) {
  QtApp();
  pyx::QtEventLoop loop;
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0);
  std::vector<unsigned> seen;
  std::string got;
  loop.WatchFd(fds[0], pyx::kFdRead, [&](int fd, unsigned ev) {
    seen.push_back(ev);
    char buf[16];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<size_t>(n));
    if (ev & pyx::kFdClosed) {
      loop.UnwatchFd(fd);
      loop.Quit(0);
    }
  });
  ASSERT_EQ(::write(fds[1], "abc", 3), 3);
  EXPECT_GE(loop.WaitAndDispatch(2000), 1);
  EXPECT_EQ(got, "abc");
  ::close(fds[1]);
  pyx::TimerId guard = loop.AddTimer(3000, [&](pyx::TimerId) { loop.Quit(9); });
  EXPECT_EQ(loop.Run(), 0);
  loop.RemoveTimer(guard);
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(seen.back() & pyx::kFdClosed);
  ::close(fds[0]);
  // a quit before the run ends it at once
  loop.Quit(5);
  EXPECT_TRUE(loop.QuitPending());
  EXPECT_EQ(loop.Run(), 5);
  EXPECT_FALSE(loop.QuitPending());
  // nothing ready: the wait ends by its time-out
  EXPECT_EQ(loop.WaitAndDispatch(20), 0);
}

TEST(QtIcons, ClassBitmapsAreTwentyBySixteenAndTellTheClassesApart) {
  QtApp();
  std::set<std::string> seen;
  for (int b : {273, 274, 275, 276, 277, 278, 279, 280, 281, 282, 283, 284, 285,
                286, 287, 288, 289, 290, 291, 292, 293, 294, 295, 296, 312}) {
    QImage i = QoUiClassBitmapImage(b);
    EXPECT_EQ(i.size(), QSize(20, 16)) << b;
    seen.insert(std::string(reinterpret_cast<const char*>(i.constBits()),
                            static_cast<size_t>(i.sizeInBytes())));
  }
  EXPECT_EQ(seen.size(), 25u);
  // a number of no class draws the default bitmap
  EXPECT_EQ(QoUiClassBitmapImage(999), QoUiClassBitmapImage(285));
}

// The percent-complete windows, as real windows with their bars: drawn when the computation
// pumps the loop (at most every QO_PCT_PUMP_MS), the Cancel button reaching the running
// computation as 1001 through that pumping, and no window at all for a display that begins and
// ends between two pumps (a load of thousands of satellites has one for each).
int PctWindows(QDialog** last = nullptr) {
  int n = 0;
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->objectName() == "PctCmplt") {
      ++n;
      if (last) *last = qobject_cast<QDialog*>(t);
    }
  return n;
}

TEST(QtPct, DrawnAtThePumpsAndTheCancelButtonStopsTheComputation) {
  QtApp();
  pyx::QtEventLoop loop;
  pyx::SetCurrentEventLoop(&loop);
  uint64_t now = 100000;
  pyx::platform::setFixedClockForTest(now, 0);
  {
    CQtShell shell;
    QoErr st = 0;
    QoWord h = QoUtPctCmpltBegin("Computing Chain", 0, st);
    EXPECT_EQ(PctWindows(), 0);  // nothing is drawn before the loop is pumped
    QoUtPctCmpltUpdate(37.5, "Sat1 to Goldstone", h, st);  // the first update pumps
    EXPECT_EQ(st, 0u);
    QDialog* win = nullptr;
    ASSERT_EQ(PctWindows(&win), 1);
    EXPECT_EQ(win->windowTitle().toStdString(), "Computing Chain");
    EXPECT_TRUE(win->isVisible());
    auto* bar = win->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value(), 37);
    EXPECT_EQ(win->findChild<QLabel*>()->text().toStdString(), "Sat1 to Goldstone");
    // within the period the bar waits for the next pump
    QoUtPctCmpltUpdate(60, "Sat2 to Goldstone", h, st);
    EXPECT_EQ(bar->value(), 37);
    now += QO_PCT_PUMP_MS;
    pyx::platform::setFixedClockForTest(now, 0);
    QoUtPctCmpltUpdate(61, "Sat2 to Goldstone", h, st);
    EXPECT_EQ(bar->value(), 61);
    EXPECT_EQ(win->findChild<QLabel*>()->text().toStdString(), "Sat2 to Goldstone");
    QPushButton* cancel = win->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text().toStdString(), "Cancel");
    // the click is queued as a user's would be: the next pump delivers it, and the update
    // after that answers the cancel
    QMetaObject::invokeMethod(cancel, "click", Qt::QueuedConnection);
    QoUtPctCmpltUpdate(62, "", h, st);
    EXPECT_EQ(st, 0u);  // no pump yet: the click waits
    now += QO_PCT_PUMP_MS;
    pyx::platform::setFixedClockForTest(now, 0);
    QoUtPctCmpltUpdate(63, "", h, st);
    QoUtPctCmpltUpdate(64, "", h, st);
    EXPECT_EQ(st, QO_PCT_CANCELLED);
    QoUtPctCmpltEnd(h);
    // the ended display's window goes a moment after the computation
    for (int i = 0; i < 200 && PctWindows() > 0; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      usleep(5000);
    }
    EXPECT_EQ(PctWindows(), 0);

    // a thousand displays begun and ended between two pumps: no window; those of a run of
    // displays share one window, retitled at each pump
    now += 10 * QO_PCT_PUMP_MS;
    pyx::platform::setFixedClockForTest(now, 0);
    QoWord first = QoUtPctCmpltBegin("Processing tle-10000", 0, st);
    QoUtPctCmpltUpdate(0, "", first, st);  // pumps: one window
    QoUtPctCmpltEnd(first);
    for (int k = 1; k < 1000; ++k) {
      QoWord d = QoUtPctCmpltBegin(("Processing tle-" + std::to_string(10000 + k)).c_str(), 0, st);
      QoUtPctCmpltUpdate(50, "", d, st);
      QoUtPctCmpltEnd(d);
    }
    EXPECT_EQ(PctWindows(&win), 1);
    EXPECT_EQ(win->windowTitle().toStdString(), "Processing tle-10000");
    now += QO_PCT_PUMP_MS;
    pyx::platform::setFixedClockForTest(now, 0);
    QoWord next = QoUtPctCmpltBegin("Processing tle-11000", 0, st);
    QoUtPctCmpltUpdate(10, "", next, st);
    QDialog* again = nullptr;
    EXPECT_EQ(PctWindows(&again), 1);
    EXPECT_EQ(again, win);
    EXPECT_EQ(again->windowTitle().toStdString(), "Processing tle-11000");
    EXPECT_EQ(again->findChild<QProgressBar*>()->value(), 10);
    QoUtPctCmpltEnd(next);
  }
  EXPECT_EQ(PctWindows(), 0);  // the shell takes its windows with it
  pyx::platform::clearFixedClockForTest();
  QoUtPctCmpltResetForTest();
  pyx::SetCurrentEventLoop(nullptr);
}

// The real start-up with the bundled default scenario, as a new user gets it.
class QtShell : public qtshell::World {};

TEST_F(QtShell, StartsWithTheDefaultScenarioInTheBrowser) {
  qtshell::ShellOnLoop run;
  CQtShell& shell = run.shell;
  ASSERT_TRUE(shell.Start({}));
  QMainWindow* w = shell.MainWindow();
  ASSERT_NE(w, nullptr);
  // the classes' own user-interface rows joined the start-up's classes
  auto has = [](const char* cls, const char* msg) {
    QoTClassDef* d = QoUtGetClassDef(cls);
    for (int32_t i = 0; d && d->table.methods && i < d->table.methods->count; ++i)
      if (strcasecmp(static_cast<const QoTMethodEntry*>(d->table.methods->entries[i])->name, msg) ==
          0)
        return true;
    return false;
  };
  for (const char* cls : {"Chain", "Constellation"}) EXPECT_TRUE(has(cls, "UiLoadSubObjs")) << cls;
  EXPECT_TRUE(has("Application", "InitGfx"));
  EXPECT_TRUE(has("Application", "SaveGfx"));
  EXPECT_EQ(w->windowTitle().toStdString(), "Pyxarion");
  // the class bar is titled as the users know it, and the menu bar has its six menus
  auto bars = w->findChildren<QToolBar*>();
  ASSERT_EQ(bars.size(), 1);
  EXPECT_EQ(bars[0]->windowTitle().toStdString(), "Create New Objects");
  std::vector<std::string> menus;
  for (QAction* a : w->menuBar()->actions()) menus.push_back(a->text().toStdString());
  EXPECT_EQ(menus, (std::vector<std::string>{"&File", "&Edit", "&Properties", "&Tools", "&Window",
                                             "&Help"}));
  // the browser shows Application, Scenario, the five facilities, two satellites, two targets
  QTreeWidget* tree = shell.Tree();
  tree->expandAll();
  std::vector<std::string> labels;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) labels.push_back((*it)->text(0).toStdString());
  EXPECT_EQ(labels,
            (std::vector<std::string>{"Pyx", "Default", "Canberra", "Goldstone", "Kourou", "Madrid",
                                      "Svalbard", "Cbers2", "Sat1", "Greenwich", "MaunaKea"}));
  // each row carries its class's bitmap: Canberra a facility's, Sat1 a satellite's
  QTreeWidgetItemIterator it(tree);
  for (; *it && (*it)->text(0) != "Sat1"; ++it) {
  }
  ASSERT_TRUE(*it);
  EXPECT_EQ((*it)->icon(0).pixmap(20, 16).toImage().convertToFormat(QImage::Format_ARGB32),
            QoUiClassBitmapImage(290));
  // a press on the class bar hints at Ctrl in the status bar, and its release puts
  // "Ready" back once idle
  {
    QToolBar* bar = bars[0];
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), bar->mapToGlobal(QPointF(3, 3)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    EXPECT_EQ(w->statusBar()->currentMessage().toStdString(), "Press Ctrl key to prevent docking.");
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), bar->mapToGlobal(QPointF(3, 3)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &release);
    QApplication::processEvents();
    EXPECT_EQ(w->statusBar()->currentMessage().toStdString(), "Ready");
  }
  // sized too low for its menu bar's rows, the frame is made taller once the sizing ends
  {
    w->resize(420, 40);
    QEventLoop settle;
    QTimer::singleShot(700, &settle, &QEventLoop::quit);
    settle.exec();
    const int rows = static_cast<int>(w->menuBar()->actions().size());
    const int least = w->style()->pixelMetric(QStyle::PM_SmallIconSize) +
                      w->style()->pixelMetric(QStyle::PM_TitleBarHeight) +
                      rows * w->menuBar()->sizeHint().height();
    EXPECT_GE(w->height(), least) << w->minimumSizeHint().height();
  }
  // the background is the browser colour
  w->resize(420, 460);
  QImage shot = w->grab().toImage();
  const std::string png = std::string(PYX_TEST_OUTPUT_DIR) + "/shell.png";
  shot.save(QString::fromStdString(png));
  const QRect r = tree->viewport()->geometry();
  const QPoint inside = tree->viewport()->mapTo(w, QPoint(r.width() - 5, r.height() - 5));
  EXPECT_EQ(shot.pixelColor(inside), QColor(0, 0, 255)) << png;
  // the facility's Basic sheet: its Description page edits the object's long text
  const std::string canberra = "/Application/PYX/Scenario/Default/Facility/Canberra";
  QoErr err = 0;
  ExecFirst(QO_APP_PATH, QO_LOCAL, "BrowserSelect", reinterpret_cast<QoWord>(canberra.c_str()),
            err);
  EXPECT_EQ(QoUtClassHasExt("Facility", "Desc", err), 1);
  QoUiOpenDefaultSheet();
  QDialog* sheet = nullptr;
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->windowTitle() == "Canberra - Basic Properties" && t->isVisible())
      sheet = qobject_cast<QDialog*>(t);
  ASSERT_NE(sheet, nullptr);
  auto* tabs = sheet->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  int desc = -1;
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->tabText(i) == "Description") desc = i;
  ASSERT_GE(desc, 0);
  tabs->setCurrentIndex(desc);
  auto* text = tabs->widget(desc)->findChild<QPlainTextEdit*>();
  sheet->grab().toImage().save(
      QString::fromStdString(std::string(PYX_TEST_OUTPUT_DIR) + "/sheet.png"));
  ASSERT_NE(text, nullptr);
  text->setPlainText("Deep space station");
  sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply)->click();
  // the Position page shows Canberra's latitude in the user's unit
  tabs->setCurrentIndex(0);
  EXPECT_EQ(tabs->tabText(0).toStdString(), "Position");
  std::vector<std::string> fields;
  for (QLineEdit* e : tabs->widget(0)->findChildren<QLineEdit*>())
    fields.push_back(e->text().toStdString());
  ASSERT_GE(fields.size(), 3u);
  EXPECT_EQ(fields[0].substr(0, 6), "-35.40") << fields[0];
  sheet->grab().toImage().save(
      QString::fromStdString(std::string(PYX_TEST_OUTPUT_DIR) + "/position.png"));
  auto* got = reinterpret_cast<const char*>(
      ExecFirst(canberra.c_str(), QO_LOCAL, "RetrieveDescLong", 0, err));
  ASSERT_NE(got, nullptr);
  EXPECT_STREQ(got, "Deep space station");
  // it is listed in the Window menu
  bool listed = false;
  for (QAction* m : w->menuBar()->actions())
    if (m->menu() && m->text() == "&Window")
      for (QAction* a : m->menu()->actions()) listed |= a->text() == "Canberra-Basic";
  EXPECT_TRUE(listed);
  sheet->grab().toImage().save(
      QString::fromStdString(std::string(PYX_TEST_OUTPUT_DIR) + "/sheet.png"));
  sheet->close();
  // closing asks nothing of an unchanged scenario that needs no save, and ends the run
  w->close();
}

// One object of every class the menus name, made below the default scenario and listed in
// the browser as a load lists it; their paths.
std::vector<std::string> ShellObjectOfEveryClass() {
  const std::string sc = "/Application/PYX/Scenario/Default";
  const std::string fac = sc + "/Facility/Canberra";
  const std::vector<std::pair<std::string, std::string>> made = {
      {sc + "/AreaTarget", "At1"},
      {sc + "/Planet", "Pl1"},
      {sc + "/Star", "St1"},
      {sc + "/Missile", "Mi1"},
      {sc + "/LaunchVehicle", "Lv1"},
      {sc + "/Aircraft", "Ac1"},
      {sc + "/Ship", "Sh1"},
      {sc + "/GroundVehicle", "Gv1"},
      {sc + "/Chain", "Ch1"},
      {sc + "/Constellation", "Co1"},
      {sc + "/CoverageDefinition", "Cv1"},
      {sc + "/CoverageDefinition/Cv1/FigureOfMerit", "Fm1"},
      {fac + "/Sensor", "Sn1"},
      {fac + "/Receiver", "Rx1"},
      {fac + "/Transmitter", "Tx1"},
      {fac + "/Radar", "Rd1"},
  };
  std::vector<std::string> paths = {QO_APP_PATH, sc, fac, sc + "/Target/Greenwich",
                                    sc + "/Satellite/Sat1"};
  for (const auto& [slot, name] : made) {
    QoErr e = 0;
    QoUtCreateInst(slot.c_str(), name.c_str(), e);
    EXPECT_EQ(e, 0u) << slot << "/" << name;
    const std::string path = slot + "/" + name;
    const QoWord data = QoUtGetInstData(path.c_str(), e);
    const QoWord add[4] = {0, data, 0, 0};
    ExecFirst(QO_APP_PATH, QO_LOCAL, "UiAddObjectToOutline", reinterpret_cast<QoWord>(add), e);
    paths.push_back(path);
  }
  return paths;
}

// Every action of the menu and its sub-menus, each menu readied as it is before it opens.
void ShellMenuActions(QMenu* m, std::vector<QAction*>& out) {
  Q_EMIT m->aboutToShow();
  for (QAction* a : m->actions()) {
    if (a->isSeparator()) continue;
    if (a->menu())
      ShellMenuActions(a->menu(), out);
    else
      out.push_back(a);
  }
}

// Runs `body` in the started program's shell, then closes its window.
void WithShell(const std::function<void(CQtShell&, QMainWindow*)>& body) {
  qtshell::ShellOnLoop run;
  CQtShell& shell = run.shell;
  ASSERT_TRUE(shell.Start({}));
  body(shell, shell.MainWindow());
  shell.MainWindow()->close();
}
// The text of the message window.
QPlainTextEdit* ShellMessages(CQtShell& shell) {
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t != shell.MainWindow())
      if (auto* text = t->findChild<QPlainTextEdit*>()) return text;
  return nullptr;
}

// Selects the object in the browser as a click does; whether it is the selection now.
bool ShellSelect(CQtShell& shell, const std::string& path) {
  QoErr err = 0;
  // the Application's row is the tree's first, named otherwise than its path
  if (path == QO_APP_PATH)
    shell.Tree()->setCurrentItem(shell.Tree()->topLevelItem(0));
  else
    ExecFirst(QO_APP_PATH, QO_LOCAL, "BrowserSelect", reinterpret_cast<QoWord>(path.c_str()), err);
  QApplication::processEvents();
  QoTUiShell* sh = QoUiShellGet();
  return sh && path == sh->selectedPath;
}
// Every action of the main window's menus, readied for the selection.
std::vector<QAction*> ShellActions(QMainWindow* w) {
  std::vector<QAction*> all;
  for (QAction* m : w->menuBar()->actions())
    if (m->menu()) ShellMenuActions(m->menu(), all);
  return all;
}
// The action whose label, without its mnemonic mark and hint, is `plain`.
QAction* ShellAction(QMainWindow* w, const QString& plain) {
  for (QAction* a : ShellActions(w))
    if (QString(a->text()).remove('&').section('\t', 0, 0) == plain) return a;
  return nullptr;
}

// A tool that cannot open for the selection says why once: its refusal, and no second
// window saying that the page could not be made.
TEST_F(QtShell, ASwathToolThatCannotOpenSaysWhyOnce) {
  WithShell([](CQtShell& shell, QMainWindow* w) {
    QPlainTextEdit* messages = ShellMessages(shell);
    ASSERT_NE(messages, nullptr);
    const std::string sensor = ShellObjectOfEveryClass()[17];  // on the facility Canberra
    ASSERT_EQ(sensor.substr(sensor.rfind('/') + 1), "Sn1");
    ASSERT_TRUE(ShellSelect(shell, sensor));
    std::set<QWidget*> before;
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t->isVisible()) before.insert(t);
    QAction* swath = ShellAction(w, "Swath");
    ASSERT_NE(swath, nullptr);
    ASSERT_TRUE(swath->isEnabled());
    swath->trigger();
    QApplication::processEvents();
    for (QWidget* t : QApplication::topLevelWidgets())
      EXPECT_TRUE(!t->isVisible() || before.count(t))
          << "a window opened: " << t->windowTitle().toStdString();
    const QString text = messages->toPlainText();
    EXPECT_EQ(text.count("Swaths cannot be generated for non-vehicle sensors"), 1)
        << text.toStdString();
    EXPECT_FALSE(text.contains("could not be made")) << text.toStdString();
  });
}

// The items whose label a callback replaces keep their mnemonic and Ctrl hint; for every
// class, no key of the main window has two enabled owners (Qt would take it as ambiguous and
// run neither), every Ctrl hint of its menus is a key the window runs, and Ctrl+N on a chain
// or a constellation opens its Constraints sheet.
TEST_F(QtShell, MenuItemsKeepTheirHintsAndEachKeyHasOneOwner) {
  WithShell([](CQtShell& shell, QMainWindow* w) {
    const std::vector<std::string> objects = ShellObjectOfEveryClass();
    auto select = [&](const std::string& path) { return ShellSelect(shell, path); };
    auto actions = [&] { return ShellActions(w); };
    auto find = [&](const QString& plain) { return ShellAction(w, plain); };
    // the labels the File menu's callbacks give, with their letters
    struct Relabel {
      std::string object;
      const char* plain;
      const char* text;
    } relabels[] = {
        {QO_APP_PATH, "Open", "&Open\tCtrl+O"},
        {objects[2], "Insert...", "&Insert...\tCtrl+I"},
        {objects[1], "Close", "Close\tCtrl+Q"},  // its letter Q is not in the word
        {objects[2], "Remove", "&Remove\tCtrl+R"},
        // back again: the hint follows the label
        {QO_APP_PATH, "Open", "&Open\tCtrl+O"},
        {objects[1], "Insert...", "&Insert...\tCtrl+I"},
    };
    for (const Relabel& r : relabels) {
      SCOPED_TRACE(r.object + " " + r.plain);
      ASSERT_TRUE(select(r.object));
      QAction* a = find(r.plain);
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(a->text().toStdString(), r.text);
    }
    // the keys the window runs itself
    std::map<std::string, QShortcut*> frameKeys;
    for (QShortcut* k : w->findChildren<QShortcut*>())
      if (k->isEnabled()) frameKeys[k->key().toString().toStdString()] = k;
    for (const std::string& path : objects) {
      SCOPED_TRACE(path);
      ASSERT_TRUE(select(path)) << "the browser does not list it";
      std::map<std::string, std::vector<std::string>> owners;
      for (QShortcut* k : w->findChildren<QShortcut*>())
        if (k->isEnabled())
          owners[k->key().toString().toStdString()].push_back("the window's own key");
      for (QAction* a : actions()) {
        if (!a->isEnabled() || !a->isVisible()) continue;
        if (!a->shortcut().isEmpty())
          owners[a->shortcut().toString().toStdString()].push_back(a->text().toStdString());
        const QString hint = a->text().section('\t', 1);
        if (!hint.isEmpty()) {
          EXPECT_TRUE(frameKeys.count(hint.toStdString())) << hint.toStdString() << " runs nothing";
        }
      }
      for (const auto& [key, who] : owners)
        EXPECT_EQ(who.size(), 1u) << key << " is owned by " << ::testing::PrintToString(who);
    }
    // Ctrl+N on a chain and on a constellation: their Constraints sheet
    ASSERT_TRUE(frameKeys.count("Ctrl+N"));
    for (const std::string& path : {objects[13], objects[14]}) {
      SCOPED_TRACE(path);
      ASSERT_TRUE(select(path));
      Q_EMIT frameKeys["Ctrl+N"]->activated();
      QApplication::processEvents();
      const QString title =
          QString::fromStdString(path.substr(path.rfind('/') + 1)) + " - Constraints Properties";
      bool shown = false;
      for (QWidget* t : QApplication::topLevelWidgets())
        shown |= t->isVisible() && t->windowTitle() == title;
      EXPECT_TRUE(shown) << title.toStdString();
    }
  });
}

// The message window's text takes the whole window at the size the shell places it at and
// at any size its user gives it.
TEST_F(QtShell, TheMessageWindowsTextFillsItsWindow) {
  qtshell::ShellOnLoop run;
  CQtShell& shell = run.shell;
  ASSERT_TRUE(shell.Start({}));
  QPlainTextEdit* text = ShellMessages(shell);
  ASSERT_NE(text, nullptr);
  QWidget* w = text->window();
  ASSERT_NE(w, text);
  w->showNormal();
  for (const QSize size : {QSize(640, 216), QSize(900, 400)}) {
    w->resize(size);
    QApplication::processEvents();
    EXPECT_EQ(text->geometry(), w->rect()) << size.width() << "x" << size.height();
  }
}

// The message window follows its newest line until its reader scrolls away, then keeps the
// reader's place.
TEST_F(QtShell, TheMessageWindowShowsTheNewestMessageUntilItsReaderScrollsAway) {
  qtshell::ShellOnLoop run;
  CQtShell& shell = run.shell;
  ASSERT_TRUE(shell.Start({}));
  QPlainTextEdit* text = ShellMessages(shell);
  ASSERT_NE(text, nullptr);
  text->window()->resize(300, 120);
  text->resize(300, 120);
  for (int i = 0; i < 40; ++i)
    QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, "QtShellTest", __LINE__, "message %d", i);
  QApplication::processEvents();
  QScrollBar* bar = text->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_TRUE(text->textCursor().atEnd());
  // a reader at the top keeps the place
  QTextCursor top = text->textCursor();
  top.setPosition(0);
  text->setTextCursor(top);
  bar->setValue(0);
  QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, "QtShellTest", __LINE__, "one more");
  QApplication::processEvents();
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(text->textCursor().position(), 0);
  EXPECT_TRUE(text->toPlainText().endsWith("one more"));
}

// With a decimal-comma locale (as Qt takes it from the user) a saved scenario reads back
// identical and replies keep their decimal point.
TEST_F(QtShell, ADecimalCommaLocaleChangesNoFileAndNoReply) {
  QtApp();
  const std::string loc = root + "/locale";
  std::filesystem::create_directories(loc);
  ASSERT_EQ(std::system(
                ("localedef -i de_DE -f UTF-8 '" + loc + "/de_DE.UTF-8' >/dev/null 2>&1").c_str()) &
                0xff00,
            0)
      << "localedef (scripts/deps.sh installs the locales package)";
  setenv("LOCPATH", loc.c_str(), 1);
  const std::string before = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  QoUiKeepCNumbers();
  EXPECT_STREQ(std::localeconv()->decimal_point, ".");
  EXPECT_STREQ(std::setlocale(LC_MONETARY, nullptr), "de_DE.UTF-8");  // the rest stays the user's
  pyx::QtEventLoop loop;
  pyx::SetCurrentEventLoop(&loop);
  {
    CQtShell shell;
    ASSERT_TRUE(shell.Start({}));
    const std::string sc = "/Application/PYX/Scenario/Default";
    auto saveTo = [&](const std::string& dir) {
      std::filesystem::create_directories(dir);
      QoErr err = 0;
      ExecFirst(sc.c_str(), QO_UPLOCAL, "SetDBase", reinterpret_cast<QoWord>(dir.c_str()), err);
      // the File menu's Save of the selected scenario, with its children
      ExecFirst(QO_APP_PATH, QO_LOCAL, "BrowserSelect", reinterpret_cast<QoWord>(sc.c_str()), err);
      QoUiFileCommand(0, QO_MENU_CMD_SAVE, nullptr);
    };
    const std::string a = root + "/saved-a", b = root + "/saved-b";
    saveTo(a);
    // read back from what was saved, and saved again: the same bytes
    QoErr err = 0;
    ExecFirst(QO_APP_PATH, QO_LOCAL, "BrowserSelect", reinterpret_cast<QoWord>(sc.c_str()), err);
    QoUiFileCommand(0, QO_MENU_CMD_CLOSE, nullptr);
    ASSERT_EQ(QoUtGetInstData(sc.c_str(), err), 0u);
    err = 0;
    std::string made;
    QoUiLoadObjectFile("Default", "Scenario", (a + "/Default.sc").c_str(), a.c_str(), QO_APP_PATH,
                       nullptr, 1, 1, 0, 0, made, err);
    ASSERT_EQ(err, 0u);
    ASSERT_EQ(made, sc);
    saveTo(b);
    int files = 0;
    for (const auto& f : std::filesystem::recursive_directory_iterator(a)) {
      if (!f.is_regular_file()) continue;
      const std::string name = std::filesystem::relative(f.path(), a).string();
      const std::string first = apptest::ReadFile(f.path().string());
      EXPECT_EQ(first, apptest::ReadFile(b + "/" + name)) << name;
      // numbers written with a point: no digit, comma, digit anywhere
      for (size_t i = 1; i + 1 < first.size(); ++i)
        if (first[i] == ',' && std::isdigit(static_cast<unsigned char>(first[i - 1])) &&
            std::isdigit(static_cast<unsigned char>(first[i + 1]))) {
          ADD_FAILURE() << name
                        << " holds a decimal comma: " << first.substr(i - 8 < i ? i - 8 : 0, 16);
          break;
        }
      ++files;
    }
    EXPECT_GE(files, 1);
    std::printf("saved files: %d\n", files);
    // a reply with decimals
    const std::string cmds = root + "/cmds";
    apptest::WriteFile(cmds, "SETEPOCH * \"1 Jan 2026 00:00:00.00\"\nGETEPOCH *\n");
    ::testing::internal::CaptureStdout();
    QoPyxRunCommandFile(cmds);
    const std::string replies = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(replies.find("00:00:00.00"), std::string::npos) << replies;
    EXPECT_EQ(replies.find("00:00:00,00"), std::string::npos) << replies;
    shell.MainWindow()->close();
  }
  pyx::SetCurrentEventLoop(nullptr);
  std::setlocale(LC_ALL, before.c_str());
  unsetenv("LOCPATH");
}

}  // namespace

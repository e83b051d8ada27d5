// The program's windows over a scenario's life, pressed as a person presses them: a graph
// saved under a bare name in the filter's format, access windows that go with their objects,
// changes made by command that count as unsaved, the class bar after a close and a load, the
// map's first screen, and the shapefile export's folder and failures.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../pages/reports/GraphStyles.h"
#include "QtShellWorld.h"
#include "app/QoPyxRunFile.h"
#include "app/QoUiMenu.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxMapWin.h"
#include "objects/scenario/QoScen.h"
#include "pages/QoUiWnd.h"
#include "render/QoXrtQtDraw.h"
#include "reports/QoRptIpc.h"
#include "reports/QoRptLib.h"
#include "shell/QoUiDocument.h"
#include "shell/QoUiMapFrame.h"
#include "shell/QoUiQt.h"
#include "shell/QoUiQtGraph.h"
#include "shell/QoUiShell.h"
#include "shell/QoUiWindows.h"
#include "shell/QoUiWndHost.h"
#include "shell/QtEventLoop.h"

namespace scenariolife {

const std::string kSc = "/Application/PYX/Scenario/Default";
const std::string kSat = kSc + "/Satellite/Sat1";

void Settle() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

QPushButton* Button(QWidget* w, QDialogButtonBox::StandardButton which) {
  auto* box = w ? w->findChild<QDialogButtonBox*>() : nullptr;
  return box ? box->button(which) : nullptr;
}

// What the program told the user (its message boxes and notes), while a test runs.
using qtshell::Told;

// The report and graph windows open now (the shell's requested windows).
std::vector<CQoWnd*> RequestedWindows() {
  std::vector<CQoWnd*> out;
  for (const auto& p : QoUiOpenWindows())
    if (p->link && QoUiIsRequestedWindow(p->link->window))
      out.push_back(reinterpret_cast<CQoWnd*>(p->link->window));
  return out;
}

class Life : public qtshell::ShellWorld {
 protected:
  void SetUp() override {
    World::SetUp();
    CopyShippedStyles();
    StartShell();
  }
  void TearDown() override {
    StopShell(true);  // the question of an unsaved scenario, on a display
    World::TearDown();
  }
  // Runs remote commands as a command file does; answers what they replied.
  std::string Run(const std::string& commands) { return qtshell::RunCommands(root, commands); }
};

// The action of the window's menu bar with that text.
QAction* MenuAction(QMainWindow* win, const QString& text) {
  for (QAction* top : win->menuBar()->actions())
    if (top->menu())
      for (QAction* a : top->menu()->actions())
        if (a->text().remove('&') == text) return a;
  return nullptr;
}

// Graph > File > Save As, the "PNG files" filter chosen in the chooser and a bare name typed:
// the picture is a PNG named with the filter's extension, and nothing is written under the
// bare name. The chooser is the program's own Qt dialog, which needs a display.
TEST_F(Life, GraphSaveAsWithThePngFilterAndABareNameWritesAPng) {
  if (!QoUiCanAskUser())
    GTEST_SKIP() << "the file chooser is shown only on a display (test_shell.LifeOnXvfb)";
  QoXrtQtInstall();  // as the windowed program does: pictures are drawn with QPainter
  QoTRptIpcRequest req{"Position Graph", nullptr, QO_RPT_IPC_DISPLAY, nullptr, nullptr, nullptr};
  QoErr e = 0;
  ASSERT_NE(ExecFirst(kSat.c_str(), QO_LOCAL, "DisplayGraphIPC", reinterpret_cast<QoWord>(&req), e),
            0u);
  Settle();
  std::vector<CQoWnd*> wins = RequestedWindows();
  ASSERT_EQ(wins.size(), 1u);
  QMainWindow* win = QoUiQtGraphWindow(wins[0]->View());
  ASSERT_NE(win, nullptr);
  QAction* save = MenuAction(win, "Save As...");
  ASSERT_NE(save, nullptr);
  const std::string dir = root + "/pictures";
  std::filesystem::create_directories(dir);
  std::vector<std::string> filters;
  bool answered = false;
  QTimer::singleShot(200, [&] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!d) return;
    filters.clear();
    for (const QString& f : d->nameFilters()) filters.push_back(f.toStdString());
    for (const QString& f : d->nameFilters())
      if (f.startsWith("PNG")) d->selectNameFilter(f);
    d->setDirectory(QString::fromStdString(dir));
    auto* name = d->findChild<QLineEdit*>("fileNameEdit");
    if (!name) return d->reject();
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "orbit");
    QTest::keyClick(name, Qt::Key_Return);
    answered = true;
  });
  // what the program tells afterwards is answered, not waited for
  std::vector<std::string> boxes;
  QTimer closer;
  closer.setInterval(50);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxes.push_back(box->text().toStdString());
      box->reject();
    }
  });
  closer.start();
  save->trigger();
  Settle();
  closer.stop();
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  ASSERT_TRUE(answered) << "the chooser was shown";
  EXPECT_NE(std::find_if(filters.begin(), filters.end(),
                         [](const std::string& f) { return f.rfind("PNG", 0) == 0; }),
            filters.end());
  EXPECT_FALSE(std::filesystem::exists(dir + "/orbit")) << "nothing under the bare name";
  ASSERT_TRUE(std::filesystem::exists(dir + "/orbit.png"));
  const std::string bytes = apptest::ReadFile(dir + "/orbit.png");
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << "a PNG, not a BMP";
}

// Opens the object's tool as its Tools menu item does; the window it showed, or null.
QWidget* OpenTool(const std::string& path, const char* tool) {
  std::set<QWidget*> before;
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->isVisible()) before.insert(t);
  QoErr e = 0;
  ExecFirst(QO_APP_PATH, QO_LOCAL, "BrowserSelect", reinterpret_cast<QoWord>(path.c_str()), e);
  Settle();
  QoUiOpenToolCmd(0, reinterpret_cast<QoWord>(tool), nullptr);
  Settle();
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->isVisible() && !before.count(t)) return t;
  return nullptr;
}

QPushButton* Labelled(QWidget* top, const QString& text) {
  for (QPushButton* b : top ? top->findChildren<QPushButton*>() : QList<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

void Select(const std::string& path) {
  QoErr e = 0;
  ExecFirst(QO_APP_PATH, QO_LOCAL, "BrowserSelect", reinterpret_cast<QoWord>(path.c_str()), e);
  Settle();
}

// The Access tool of the vehicle: the place picked, Compute, Report... and Graph...; the tool
// closed again.
void OpenAccessWindows(const std::string& vehicle, const char* place) {
  QWidget* tool = OpenTool(vehicle, "Access");
  ASSERT_NE(tool, nullptr);
  auto* tree = tool->findChild<QTreeWidget*>();
  ASSERT_NE(tree, nullptr);
  const QList<QTreeWidgetItem*> items =
      tree->findItems(place, Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(items.size(), 1);
  tree->scrollToItem(items[0]);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(items[0]).center());
  Settle();
  for (const char* b : {"Compute", "Report...", "Graph..."}) {
    QPushButton* button = Labelled(tool, b);
    ASSERT_TRUE(button && button->isEnabled()) << b;
    QTest::mouseClick(button, Qt::LeftButton);
    Settle();
  }
  tool->close();
  Settle();
}

// The Access tool's report and graph windows are titled by their two objects (in the window
// and in the Window menu), and close with either end of their access, as the objects' own
// windows do: the vehicle removed by command, the place removed with File > Remove, the
// scenario closed and another loaded.
TEST_F(Life, AccessWindowsAreTitledByTheirObjectsAndCloseWithEitherEnd) {
  qtshell::ModalCloser modal;
  const std::string cbers = kSc + "/Satellite/Cbers2";
  const std::string scFile = root + "/db/Default.sc";
  ASSERT_TRUE(std::filesystem::exists(scFile));
  const struct {
    const char* what;
    std::string vehicle;
    const char* place;
    const char* label;
    std::function<void()> end;
  } cases[] = {
      {"the satellite unloaded by command", kSat, "Canberra", "Satellite-Sat1-To-Facility-Canberra",
       [&] { Run("UNLOAD / */Satellite/Sat1\n"); }},
      {"the facility removed with File > Remove", cbers, "Canberra",
       "Satellite-Cbers2-To-Facility-Canberra",
       [&] {
         Select(kSc + "/Facility/Canberra");
         QoUiFileCommand(0, QO_MENU_CMD_REMOVE, nullptr);
         Settle();
       }},
      {"the scenario closed and loaded again", cbers, "Goldstone",
       "Satellite-Cbers2-To-Facility-Goldstone",
       [&] {
         Select(kSc);
         // taken as saved, so that Close asks nothing
         QoErr se = 0;
         reinterpret_cast<QoTScenario*>(QoUtGetInstData(kSc.c_str(), se))->needSave = 0;
         QoUiFileCommand(0, QO_MENU_CMD_CLOSE, nullptr);
         Settle();
         ASSERT_EQ(QoUtGetInstData(kSc.c_str(), se), 0u) << "closed";
         for (QWidget* t : QApplication::topLevelWidgets())
           if (t->isVisible() && t->windowTitle().contains("Start Up")) t->close();
         QoErr e = 0;
         std::string made;
         QoUiLoadObjectFile("Default", "Scenario", scFile.c_str(), (root + "/db").c_str(),
                            QO_APP_PATH, nullptr, 1, 1, 0, 0, made, e);
         Settle();
         ASSERT_EQ(made, kSc);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(RequestedWindows().empty());
    OpenAccessWindows(c.vehicle, c.place);
    std::vector<std::string> titles;
    for (CQoWnd* w : RequestedWindows()) titles.push_back(w->Title());
    std::sort(titles.begin(), titles.end());
    const std::string label = c.label;
    EXPECT_EQ(titles, (std::vector<std::string>{"Graph:  " + label + " - AER",
                                                "Report:  " + label + " - Access"}));
    for (const auto& p : QoUiOpenWindows())
      EXPECT_EQ(p->title.find("Ox"), std::string::npos) << p->title;
    c.end();
    EXPECT_TRUE(RequestedWindows().empty()) << "the access windows went with their object";
    for (QWidget* t : QApplication::topLevelWidgets())
      EXPECT_FALSE(t->isVisible() && t->windowTitle().contains("-To-"))
          << t->windowTitle().toStdString();
    for (const auto& p : QoUiOpenWindows())
      EXPECT_EQ(p->title.find("-To-"), std::string::npos) << p->title;
  }
  EXPECT_EQ(
      std::count_if(Told().begin(), Told().end(),
                    [](const std::string& t) { return t.find("has been") != std::string::npos; }),
      0);
}

// A facility made over the command interface counts as unsaved: File > Exit asks its question
// (declined, the program and the facility stay); questions by command change nothing.
TEST_F(Life, ANewFacilityByCommandIsUnsavedAndExitAsks) {
  qtshell::ModalCloser modal;
  QoErr e = 0;
  ASSERT_EQ(ExecFirst(kSc.c_str(), QO_LOCAL, "NeedSave", 0, e), 0u)
      << "the scenario as it was loaded";
  // each question answered, and none of them counts as a change
  const char* const questions[] = {"DOESOBJEXIST / */Facility/Canberra",
                                   "GETREPORT */Facility/Canberra \"LLA Position\"",
                                   "ALLINSTANCENAMES /",
                                   "CHECKSCENARIO /",
                                   "GETEPOCH *",
                                   "GETTIMEPERIOD *",
                                   "GETDEFAULTDIR /",
                                   "GETANIMTIME *"};
  for (const char* q : questions) {
    const std::string replies = Run(std::string(q) + "\n");
    EXPECT_EQ(replies.find("' failed:"), std::string::npos) << q << ": " << replies;
    EXPECT_EQ(ExecFirst(kSc.c_str(), QO_LOCAL, "NeedSave", 0, e), 0u)
        << q << " counted as a change";
  }
  Run("NEW / */Facility Fnew\n");
  ASSERT_NE(QoUtGetInstData((kSc + "/Facility/Fnew").c_str(), e), 0u);
  ASSERT_EQ(ExecFirst(kSc.c_str(), QO_LOCAL, "NeedSave", 0, e), 1u)
      << "the new facility is unsaved";
  modal.seen.clear();
  EXPECT_EQ(QoUiConfirmQuit(e), 0)
      << "File > Exit asks, and the question declined keeps the program";
  if (QoUiCanAskUser()) {  // on a display the question is shown (and declined)
    ASSERT_EQ(modal.seen.size(), 1u);
    EXPECT_NE(modal.seen[0].find("All unsaved data will be lost!"), std::string::npos)
        << modal.seen[0];
  }
  EXPECT_NE(QoUtGetInstData((kSc + "/Facility/Fnew").c_str(), e), 0u);
}

// After File > Close and a load from the Start Up page, the class bar answers the scenario
// row selected: its Facility icon is enabled and a press on it makes a facility.
TEST_F(Life, AfterACloseAndALoadFromTheStartUpPageTheClassBarMakesObjects) {
  qtshell::ModalCloser modal;
  apptest::WriteFile(install + "/PyxData/demoScenarios",
                     "Scenarios/Default/Default\tThe default scenario.\n");
  Select(kSc);
  // the load's progress window, kept for a next display, goes a moment after the load: the
  // keys are pressed once it has, as a person reaching for them would
  QTest::qWait(400);
  Settle();
  std::set<QWidget*> before;
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->isVisible()) before.insert(t);
  // Ctrl+Q, File > Close's letter
  shell->MainWindow()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(shell->MainWindow()));
  shell->Tree()->setFocus();
  QTest::keyClick(shell->Tree(), Qt::Key_Q, Qt::ControlModifier);
  Settle();
  QoErr e = 0;
  ASSERT_EQ(QoUtGetInstData(kSc.c_str(), e), 0u) << "closed";
  QWidget* startUp = nullptr;
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->isVisible() && !before.count(t) && t->findChild<QListWidget*>("id3")) startUp = t;
  ASSERT_NE(startUp, nullptr) << "the Start Up page after the close";
  auto* demos = startUp->findChild<QListWidget*>("id3");
  ASSERT_GE(demos->count(), 1);
  QTest::mouseClick(demos->viewport(), Qt::LeftButton, {},
                    demos->visualItemRect(demos->item(0)).center());
  Settle();
  QTest::mouseClick(Button(startUp, QDialogButtonBox::Ok), Qt::LeftButton);
  Settle();
  ASSERT_NE(QoUtGetInstData(kSc.c_str(), e), 0u) << "the demo scenario loaded";
  EXPECT_EQ(ExecFirst(kSc.c_str(), QO_LOCAL, "NeedSave", 0, e), 0u)
      << "a scenario just loaded is unchanged";
  auto* bar = shell->MainWindow()->findChild<QToolBar*>("ClassBar");
  ASSERT_NE(bar, nullptr);
  QAction* facility = nullptr;
  for (QAction* a : bar->actions())
    if (a->text() == "Facility") facility = a;
  ASSERT_NE(facility, nullptr);
  const int32_t facilities = QoUtGetNumInst((kSc + "/Facility").c_str(), e);
  EXPECT_TRUE(facility->isEnabled()) << "the class bar is grey";
  shell->MainWindow()->grab().save(QString(PYX_TEST_OUTPUT_DIR) + "/class_bar_after_load.png");
  facility->trigger();
  Settle();
  EXPECT_EQ(QoUtGetNumInst((kSc + "/Facility").c_str(), e), facilities + 1)
      << "the icon made a facility";
}

bool TypeInto(QWidget* w, const char* id, const QString& text) {
  auto* edit = w ? w->findChild<QLineEdit*>(id) : nullptr;
  if (!edit) return false;
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, text);
  QTest::keyClick(edit, Qt::Key_Tab);
  Settle();
  return true;
}

// The scenario's Export GIS Shapefile tool: a full path typed is written as it stands (with
// the coordinate system beside it), a relative name under the scenario's folder; a folder
// that is not there fails, said so, and the tool stays open with its selection.
TEST_F(Life, ShapefileExportTakesTheTypedPathAndKeepsTheToolOnAFailure) {
  qtshell::ModalCloser modal;
  QoErr e = 0;
  auto* dbText =
      reinterpret_cast<const char*>(ExecFirst(kSc.c_str(), QO_UPLOCAL, "Database", 0, e));
  ASSERT_TRUE(dbText && *dbText);
  const std::string db = dbText, out = root + "/exports";
  std::filesystem::create_directories(out);
  auto open = [&](QAbstractItemView*& list) -> QWidget* {
    QWidget* w = OpenTool(kSc, "Export GIS Shapefile");
    list = w ? w->findChild<QAbstractItemView*>("id4") : nullptr;
    if (list) modal.keep = w;
    return list ? w : nullptr;
  };
  auto pick = [&](QAbstractItemView* list, const char* name) {
    for (int r = 0; r < list->model()->rowCount(); ++r)
      if (list->model()->index(r, 0).data().toString() == name) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(r, 0)).center());
        Settle();
        return list->selectionModel()->isRowSelected(r, QModelIndex());
      }
    return false;
  };
  auto selected = [](QAbstractItemView* list) {
    return list->selectionModel()->selectedRows().size();
  };
  QAbstractItemView* list = nullptr;
  QWidget* w = open(list);
  ASSERT_NE(w, nullptr);
  QPointer<QWidget> tool = w;
  ASSERT_TRUE(pick(list, "Canberra"));
  // into a folder that is not there: refused, the tool open with its selection
  const std::string missing = root + "/no-such-folder/places.shp";
  ASSERT_TRUE(TypeInto(w, "id6", QString::fromStdString(missing)));
  Told().clear();
  QTest::mouseClick(Button(w, QDialogButtonBox::Ok), Qt::LeftButton);
  Settle();
  EXPECT_TRUE(std::any_of(Told().begin(), Told().end(), [&](const std::string& t) {
    return t.find(missing) != std::string::npos;
  })) << "the failure names the file";
  ASSERT_TRUE(tool && tool->isVisible()) << "a failure keeps the tool";
  EXPECT_EQ(selected(list), 1) << "and its selection";
  EXPECT_FALSE(std::filesystem::exists(db + "/no-such-folder"));
  // a full path: written there, not under the scenario's folder
  const std::string full = out + "/places.shp";
  ASSERT_TRUE(TypeInto(w, "id6", QString::fromStdString(full)));
  QTest::mouseClick(Button(w, QDialogButtonBox::Ok), Qt::LeftButton);
  Settle();
  EXPECT_TRUE(!tool || !tool->isVisible()) << "OK closes the tool once written";
  for (const char* ext : {".shp", ".shx", ".dbf", ".prj"})
    EXPECT_TRUE(std::filesystem::exists(out + "/places" + ext)) << ext;
  EXPECT_NE(apptest::ReadFile(out + "/places.prj").find("WGS_1984"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(db + out + "/places.shp"));
  // a relative name: under the scenario's folder
  w = open(list);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(pick(list, "Goldstone"));
  ASSERT_TRUE(TypeInto(w, "id6", "near.shp"));
  QTest::mouseClick(Button(w, QDialogButtonBox::Ok), Qt::LeftButton);
  Settle();
  EXPECT_TRUE(std::filesystem::exists(db + "/near.shp"));
  EXPECT_TRUE(std::filesystem::exists(db + "/near.prj"));
}

// The map's first screen after the start-up load: the animation time in its status bar, and
// every vehicle drawn at that time (an animation cycle ran); a satellite made from the class
// bar is drawn at the time at once.
TEST_F(Life, TheFirstMapScreenIsDrawnAtTheAnimationTimeAndSoIsANewSatellite) {
  qtshell::ModalCloser modal;
  QoTGxMapSystem* sys = QoGxMapSystemFind();
  ASSERT_TRUE(sys && sys->count >= 1);
  CQtMapFrame* frame = QoUiQtMapFrame(sys->maps[0]);
  ASSERT_NE(frame, nullptr);
  frame->show();
  Settle();
  EXPECT_FALSE(frame->panes[3]->text().isEmpty()) << "the status bar's time";
  frame->grab().save(QString(PYX_TEST_OUTPUT_DIR) + "/map_first_screen.png");
  QoErr e = 0;
  auto* sc = reinterpret_cast<QoTScenario*>(QoUtGetInstData(kSc.c_str(), e));
  ASSERT_NE(sc, nullptr);
  EXPECT_EQ(sc->lastCycle.cycled, 1) << "the vehicles drawn at the animation time";
  // a satellite from the class bar
  sc->lastCycle.cycled = 0;
  Select(kSc);
  shell->UpdateButtons();
  auto* bar = shell->MainWindow()->findChild<QToolBar*>("ClassBar");
  ASSERT_NE(bar, nullptr);
  QAction* satellite = nullptr;
  for (QAction* a : bar->actions())
    if (a->text() == "Satellite") satellite = a;
  ASSERT_TRUE(satellite && satellite->isEnabled());
  const int32_t before = QoUtGetNumInst((kSc + "/Satellite").c_str(), e);
  satellite->trigger();
  Settle();
  ASSERT_EQ(QoUtGetNumInst((kSc + "/Satellite").c_str(), e), before + 1);
  EXPECT_EQ(sc->lastCycle.cycled, 1) << "the new satellite drawn at the animation time";
}

// A page the user changed leaves the scenario unsaved: Canberra's description typed and OK.
TEST_F(Life, APageChangedAndAppliedMarksTheScenarioUnsaved) {
  qtshell::ModalCloser modal;
  const std::string fac = kSc + "/Facility/Canberra";
  QoErr e = 0;
  ASSERT_EQ(ExecFirst(kSc.c_str(), QO_LOCAL, "NeedSave", 0, e), 0u);
  auto open = [&]() -> QDialog* {
    Select(fac);
    QoUiOpenDefaultSheet();
    Settle();
    QDialog* d = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t->isVisible() && t->windowTitle() == "Canberra - Basic Properties")
        d = qobject_cast<QDialog*>(t);
    if (d) modal.keep = d;
    return d;
  };
  QDialog* d = open();
  ASSERT_NE(d, nullptr);
  auto* tabs = d->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->tabText(i) == "Description") tabs->setCurrentIndex(i);
  Settle();
  ASSERT_EQ(tabs->tabText(tabs->currentIndex()).toStdString(), "Description");
  QLineEdit* line = nullptr;
  for (QLineEdit* f : tabs->currentWidget()->findChildren<QLineEdit*>())
    if (f->isVisibleTo(tabs->currentWidget()) && !f->isReadOnly() && !line) line = f;
  ASSERT_NE(line, nullptr);
  line->setFocus();
  line->selectAll();
  QTest::keyClicks(line, "a dish in the hills");
  QTest::keyClick(line, Qt::Key_Tab);
  Settle();
  QTest::mouseClick(Button(d, QDialogButtonBox::Ok), Qt::LeftButton);
  Settle();
  EXPECT_TRUE(modal.seen.empty()) << modal.seen.front();
  EXPECT_EQ(ExecFirst(kSc.c_str(), QO_LOCAL, "NeedSave", 0, e), 1u)
      << "the description typed is unsaved";
}

}  // namespace scenariolife

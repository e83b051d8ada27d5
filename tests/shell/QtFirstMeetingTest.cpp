// What a new user meets first in the real shell: the report and graph tools' captions, the
// first-run folder dialog, the maps of every shipped and every new scenario, the places of new
// windows on the screen. Windows are opened as their menu items open them and read back; the
// grabs are kept in the run's folder to be looked at.
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "QtCensusWalk.h"
#include "QtShellWorld.h"
#include "app/QoPyxRunFile.h"
#include "graphics/QoGxMapWin.h"
#include "maps/QoGxMaAttr.h"
#include "objects/sensors/QoSn.h"
#include "pages/reports/QoUiRpGraph.h"
#include "platform/PxProcess.h"
#include "render/QoGxQtCanvas.h"
#include "render/QoXrtQtDraw.h"
#include "render/chart/QoXrtChart.h"
#include "reports/QoRptLib.h"
#include "shell/QoUiDocument.h"
#include "shell/QoUiMapFrame.h"
#include "shell/QoUiQt.h"
#include "shell/QoUiQtGraph.h"
#include "shell/QoUiQtSheet.h"
#include "shell/QoUiWindows.h"
#include "shell/QoUiWndHost.h"
#include "shell/QtEventLoop.h"

namespace firstmeeting {

namespace fs = std::filesystem;

const std::string kSc = censuswalk::kScenario;

// The window a Tools item of the object opened, or null.
QWidget* OpenTool(CQtShell& shell, const std::string& path, const char* tool) {
  const std::set<QWidget*> before = censuswalk::Shown();
  QoErr e = 0;
  if (path == QO_APP_PATH)
    shell.Tree()->setCurrentItem(shell.Tree()->topLevelItem(0));
  else
    ExecFirst(QO_APP_PATH, QO_LOCAL, "BrowserSelect", reinterpret_cast<QoWord>(path.c_str()), e);
  censuswalk::Settle();
  QoUiOpenToolCmd(0, reinterpret_cast<QoWord>(tool), nullptr);
  censuswalk::Settle();
  for (QWidget* t : censuswalk::Shown())
    if (!before.count(t)) return t;
  return nullptr;
}

class QtFirstMeeting : public qtshell::World {
 protected:
  void SetUp() override {
    World::SetUp();
    // saved pictures are drawn through the QPainter device, as the windowed program installs it
    QoGxQtInstall();
    const std::string src = std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/";
    for (const char* d : {"Styles", "Help", "Scenarios"})
      fs::copy(src + d, install + "/PyxData/" + d,
               fs::copy_options::recursive | fs::copy_options::skip_existing);
    fs::copy_file(src + "demoScenarios", install + "/PyxData/demoScenarios",
                  fs::copy_options::skip_existing);
    // the Earth's map layers, read where they are shipped
    fs::create_directories(install + "/PyxData/CentralBodies/Earth");
    fs::create_directory_symlink(src + "CentralBodies/Earth/maps",
                                 install + "/PyxData/CentralBodies/Earth/maps");
    QoRptLibResetForTest();
    QDir().mkpath(QString(PYX_TEST_OUTPUT_DIR) + "/first_meeting");
    qtshots::QtApp("test_shell");
    pyx::SetCurrentEventLoop(&loop);
    shell = std::make_unique<CQtShell>();
    ASSERT_TRUE(shell->Start({}));
    censuswalk::Settle();
  }
  void TearDown() override {
    // what the test changed goes unasked: a closing main window asks about unsaved changes,
    // and on a real display that question would wait for a person
    if (shell) Run("UNLOAD / *\n");
    if (shell) shell->MainWindow()->close();
    shell.reset();
    censuswalk::Settle();
    pyx::SetCurrentEventLoop(nullptr);
    World::TearDown();
  }
  // Runs commands as a command file does; answers what they printed.
  std::string Run(const std::string& commands) { return qtshell::RunCommands(root, commands); }
  // The first map window of the scenario, its frame, or null.
  static QoTGxMapEntry* FirstMap() {
    QoTGxMapSystem* s = QoGxMapSystemFind();
    return s && s->count > 0 ? s->maps[0] : nullptr;
  }
  pyx::QtEventLoop loop;
  std::unique_ptr<CQtShell> shell;
};

// The layers a map shows, by display name.
std::set<std::string> ShownLayers(const QoTList* layers) {
  std::set<std::string> out;
  QoErr e = 0;
  for (int32_t i = 1; layers && i <= layers->count; ++i) {
    auto* l =
        static_cast<const QoTGxMapLayer*>(QoUtListGetNthEntry(i, const_cast<QoTList*>(layers), e));
    if (l && l->shown == 1 && l->displayName) out.insert(l->displayName);
  }
  return out;
}

// The four style tools: the style list's caption stands whole above the list, the name field
// has a caption a person reads (no "styleName:"), and the tab names the tool as its menu does.
TEST_F(QtFirstMeeting, TheStyleToolsCaptionTheirListAndNameField) {
  const std::string replies = censuswalk::MakeObjects(root);
  qtshell::ModalCloser modal;
  struct Case {
    const char* tool;
    const char* tab;
  } cases[] = {{"PYX Report Tool", "Report"},
               {"PYX Graph Tool", "Graph"},
               {"PYX Strip Chart Tool", "Strip Chart"},
               {"PYX Dynamic Display Tool", "Dynamic Display"}};
  const QString shots = QString(PYX_TEST_OUTPUT_DIR) + "/first_meeting";
  for (const Case& c : cases) {
    QWidget* w = OpenTool(*shell, kSc + "/Satellite/Sat1", c.tool);
    ASSERT_NE(w, nullptr) << c.tool << ": " << replies;
    auto* tabs = w->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr) << c.tool;
    EXPECT_EQ(tabs->tabText(0).toStdString(), c.tab) << c.tool;
    QWidget* page = tabs->widget(0);
    QStringList labels;
    QLabel* styles = nullptr;
    for (QLabel* l : page->findChildren<QLabel*>()) {
      if (!l->isVisibleTo(page)) continue;
      labels << l->text();
      if (l->text() == "Styles:") styles = l;
    }
    EXPECT_FALSE(labels.contains("styleName:"))
        << c.tool << ": " << labels.join(" | ").toStdString();
    EXPECT_TRUE(labels.contains("Name:")) << c.tool << ": " << labels.join(" | ").toStdString();
    auto* list = page->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr) << c.tool;
    ASSERT_NE(styles, nullptr) << c.tool << ": " << labels.join(" | ").toStdString();
    // the caption above its list, on one line, as wide as its text
    const QRect cap(styles->mapTo(w, QPoint(0, 0)), styles->size());
    const QRect lst(list->mapTo(w, QPoint(0, 0)), list->size());
    EXPECT_LE(cap.bottom(), lst.top()) << c.tool;
    EXPECT_LE(styles->height(), styles->fontMetrics().height() + 4) << c.tool;
    EXPECT_GE(styles->width(), styles->fontMetrics().horizontalAdvance("Styles:")) << c.tool;
    w->grab().save(shots + "/" + QString(c.tab).replace(' ', '_') + "_tool.png");
    w->close();
    censuswalk::Settle();
  }
}

// Help inside the program: the Help menu's contents opens the shipped contents page in the
// help window, a link of it is followed there and Back returns; a web address is left to the
// desktop's opener, the only page that goes there.
TEST_F(QtFirstMeeting, HelpShowsTheShippedPagesInItsOwnWindow) {
  pyx::platform::RecordingLauncher launcher;
  pyx::platform::setLauncherForTest(&launcher);
  QAction* contents = nullptr;
  for (QAction* a : shell->MainWindow()->menuBar()->actions())
    if (a->menu() && a->text() == "&Help") {
      std::vector<QAction*> items;
      censuswalk::Items(a->menu(), items);
      for (QAction* i : items)
        if (i->text().remove(QLatin1Char('&')).endsWith("Help Topics")) contents = i;
    }
  ASSERT_NE(contents, nullptr) << "no contents item in the Help menu";
  contents->trigger();
  censuswalk::Settle();
  auto* text = [] {
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t->isVisible())
        if (auto* b = t->findChild<QTextBrowser*>("helpText")) return b;
    return static_cast<QTextBrowser*>(nullptr);
  }();
  ASSERT_NE(text, nullptr) << "no help window";
  const std::string dir = install + "/PyxData/Help/";
  EXPECT_EQ(text->source().toLocalFile().toStdString(), dir + "index.html");
  EXPECT_EQ(text->documentTitle().toStdString(), "Pyx help");
  EXPECT_TRUE(text->toPlainText().contains("Object properties"));
  QWidget* win = text->window();
  EXPECT_TRUE(win->windowTitle().startsWith("Pyx Help"));
  win->grab().save(QString(PYX_TEST_OUTPUT_DIR) + "/first_meeting/help_contents.png");
  // a link of the contents, followed in the window
  Q_EMIT text->anchorClicked(QUrl("Access.html"));
  censuswalk::Settle();
  EXPECT_EQ(text->source().toLocalFile().toStdString(), dir + "Access.html");
  EXPECT_TRUE(text->isBackwardAvailable());
  text->backward();
  EXPECT_EQ(text->source().toLocalFile().toStdString(), dir + "index.html");
  // a page in a help file's folder, by its topic
  QoErr err = 0;
  QoUiShowHelp("<dis>Network", err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(text->source().toLocalFile().toStdString(), dir + "dis/Network.html");
  EXPECT_TRUE(launcher.calls.empty()) << "a shipped page went to the desktop's opener";
  // what the window cannot show
  Q_EMIT text->anchorClicked(QUrl("https://example.org/manual"));
  ASSERT_EQ(launcher.calls.size(), 1u);
  EXPECT_EQ(launcher.calls[0].back(), "https://example.org/manual");
  EXPECT_EQ(text->source().toLocalFile().toStdString(), dir + "dis/Network.html");
  pyx::platform::setLauncherForTest(nullptr);
}

// Every shipped scenario (those the Start Up page offers) and a new one open on the default
// map: coastlines, borders, islands and lakes shown, and the tool and status bars.
TEST_F(QtFirstMeeting, EveryShippedScenarioAndANewOneHaveTheDefaultMapsLayersAndBars) {
  qtshell::ModalCloser modal;
  std::vector<std::string> scenarios;
  {
    std::istringstream list(apptest::ReadFile(install + "/PyxData/demoScenarios"));
    for (std::string line; std::getline(list, line);)
      if (!line.empty())
        scenarios.push_back(install + "/PyxData/" + line.substr(0, line.find('\t')) + ".sc");
  }
  ASSERT_GE(scenarios.size(), 2u);
  scenarios.push_back("");  // a new one
  const std::set<std::string> want = {"RWDB2_Coastlines", "RWDB2_International_Borders",
                                      "RWDB2_Islands", "RWDB2_Lakes"};
  for (const std::string& file : scenarios) {
    const std::string replies =
        Run("UNLOAD / *\n" + (file.empty() ? std::string("NEW / Scenario Fresh\n")
                                           : "LOAD / Scenario " + file + "\n"));
    const std::string what = file.empty() ? "a new scenario" : file;
    if (!file.empty()) {
      // the layers the loader filled in are no change of the user's: closing it asks nothing
      QoErr e = 0;
      const std::string sc =
          std::string(QO_APP_PATH) + "/Scenario/" + fs::path(file).stem().string();
      ASSERT_NE(QoUtGetInstData(sc.c_str(), e), 0u) << what << ": " << replies;
      EXPECT_EQ(ExecFirst(sc.c_str(), QO_LOCAL, "NeedSave", 0, e), 0u)
          << what << " is unsaved as loaded";
    }
    QoTGxMapEntry* m = FirstMap();
    if (!m && file.empty()) {
      QoErr e = 0;
      ExecFirst("/Application/PYX/Scenario/Fresh", QO_LOCAL, "UiCreateNewMapWindow", 0, e);
      censuswalk::Settle();
      m = FirstMap();
    }
    ASSERT_NE(m, nullptr) << what << " has no map: " << replies;
    ASSERT_TRUE(m->gfx && m->gfx->attr && m->gfx->flags) << what;
    const std::set<std::string> shown = ShownLayers(m->gfx->attr->layers);
    for (const std::string& layer : want)
      EXPECT_TRUE(shown.count(layer)) << what << " does not show " << layer;
    EXPECT_EQ(m->gfx->flags->flag[QO_DSP_SHOWTOOLBAR], 1) << what;
    EXPECT_EQ(m->gfx->flags->flag[QO_DSP_SHOWSTATUSBAR], 1) << what;
    CQtMapFrame* frame = QoUiQtMapFrame(m);
    ASSERT_NE(frame, nullptr) << what << " opens no map window";
    EXPECT_TRUE(frame->toolBar->isVisibleTo(frame)) << what;
    EXPECT_TRUE(frame->statusBar->isVisibleTo(frame)) << what;
    frame->grab().save(
        QString(PYX_TEST_OUTPUT_DIR) + "/first_meeting/map_" +
        QString::fromStdString(file.empty() ? "new" : fs::path(file).stem().string()) + ".png");
  }
}

// New windows stand inside the screen's available area, the first map window beside (not
// over) the main window; sheets are sized to what they show, never past the screen.
TEST_F(QtFirstMeeting, NewWindowsStandInsideTheScreenAndBesideTheMainWindow) {
  const std::string replies = censuswalk::MakeObjects(root);
  qtshell::ModalCloser modal;
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect room = screen->availableGeometry();
  const QRect main = shell->MainWindow()->frameGeometry();
  std::printf("first meeting: screen %d x %d, main window %d,%d %d x %d\n", room.width(),
              room.height(), main.x(), main.y(), main.width(), main.height());
  EXPECT_TRUE(room.contains(main)) << "the main window is not inside the screen";
  QoTGxMapEntry* m = FirstMap();
  ASSERT_NE(m, nullptr);
  CQtMapFrame* frame = QoUiQtMapFrame(m);
  ASSERT_NE(frame, nullptr);
  const QRect map = frame->frameGeometry();
  std::printf("first meeting: map window %d,%d %d x %d\n", map.x(), map.y(), map.width(),
              map.height());
  EXPECT_TRUE(room.contains(map)) << "the map window reaches past the screen";
  EXPECT_FALSE(map.intersects(main)) << "the map window covers the main window";
  // the sheets and tools of a few objects, as their menu items open them
  struct Open {
    std::string object;
    const char* window;
    bool tool;
  } opens[] = {{kSc + "/Satellite/Sat1", "Basic", false},
               {kSc + "/Facility/Canberra", "Basic", false},
               {kSc, "KELM", false},
               {kSc, "Image Converter", true},
               {kSc + "/Facility/Kourou/Radar/Rd1", "Basic", false},
               {kSc + "/Satellite/Sat1", "PYX Strip Chart Tool", true}};
  for (const Open& o : opens) {
    QWidget* w = nullptr;
    if (o.tool) {
      w = OpenTool(*shell, o.object, o.window);
    } else {
      QoErr e = 0;
      const char* cls = QoUtGetClassName(o.object.c_str(), e);
      w = QoUiQtOpenSheet({o.object}, cls ? cls : "", o.window, "", false, nullptr);
      censuswalk::Settle();
    }
    ASSERT_NE(w, nullptr) << o.object << " " << o.window << ": " << replies;
    const QRect g = w->frameGeometry();
    std::printf("first meeting: %s %s at %d,%d %d x %d\n", o.object.c_str(), o.window, g.x(), g.y(),
                g.width(), g.height());
    EXPECT_TRUE(room.contains(g)) << o.object << " " << o.window << " reaches past the screen";
    // sized to its pages: no more than a tab's room around its largest page
    if (auto* tabs = w->findChild<QTabWidget*>()) {
      int need = 0;
      for (int i = 0; i < tabs->count(); ++i) {
        QWidget* page = tabs->widget(i);
        if (auto* scroll = qobject_cast<QScrollArea*>(page); scroll && scroll->widget())
          page = scroll->widget();
        need = std::max(need, page->sizeHint().height());
      }
      EXPECT_LE(w->height(), need + 160)
          << o.object << " " << o.window << " is far taller than its pages";
    }
    w->close();
    censuswalk::Settle();
  }
  // the report, graph and strip-chart windows of the satellite, opened by command
  const std::set<QWidget*> before = censuswalk::Shown();
  const std::string opened =
      Run("REPORT */Satellite/Sat1 DISPLAY \"Fixed Position\"\n"
          "GRAPH */Satellite/Sat1 DISPLAY \"Altitude\"\n");
  int windows = 0;
  for (QWidget* t : censuswalk::Shown()) {
    // a computation's progress window stands over its owner for a moment: not a window placed
    if (before.count(t) || t->objectName() == "PctCmplt") continue;
    ++windows;
    const QRect g = t->frameGeometry();
    std::printf("first meeting: \"%s\" at %d,%d %d x %d\n", t->windowTitle().toUtf8().constData(),
                g.x(), g.y(), g.width(), g.height());
    EXPECT_TRUE(room.contains(g)) << t->windowTitle().toStdString() << " reaches past the screen";
    // off the main window where the screen has room beside it
    if (room.right() - main.right() >= g.width() || room.bottom() - main.bottom() >= g.height()) {
      EXPECT_FALSE(g.intersects(main))
          << t->windowTitle().toStdString() << " covers the main window";
    }
  }
  EXPECT_GE(windows, 2) << opened;
}

// SAVEMAP writes the map as its window draws it, at the size asked, as PNG or PDF, and leaves
// the window as it was; a name of another kind, a lone width or no such map is refused.
TEST_F(QtFirstMeeting, SaveMapWritesTheMapWindowAsItDrawsIt) {
  QoTGxMapEntry* m = FirstMap();
  ASSERT_NE(m, nullptr);
  CQtMapFrame* frame = QoUiQtMapFrame(m);
  ASSERT_NE(frame, nullptr);
  const QSize before = frame->drawing->size();
  const std::string png = root + "/map.png", pdf = root + "/map.pdf", small = root + "/small.png";
  QoErr e = 0;
  ASSERT_EQ(ExecFirst(kSc.c_str(), QO_LOCAL, "NeedSave", 0, e), 0u)
      << "the scenario as it was loaded";
  std::string replies = Run("SAVEMAP * " + png + " 800 400\nSAVEMAP * " + pdf + "\nSAVEMAP * 1 " +
                            small + " 300 150\n");
  EXPECT_EQ(replies.find("failed:"), std::string::npos) << replies;
  EXPECT_EQ(ExecFirst(kSc.c_str(), QO_LOCAL, "NeedSave", 0, e), 0u)
      << "a saved picture changed the scenario";
  const QImage shot(QString::fromStdString(png));
  ASSERT_FALSE(shot.isNull()) << replies;
  EXPECT_EQ(shot.size(), QSize(800, 400));
  EXPECT_EQ(QImage(QString::fromStdString(small)).size(), QSize(300, 150));
  // the map shows its coastlines and tracks: many pixels besides the background
  const QRgb bg = shot.pixel(1, shot.height() / 2 + 7);
  int drawn = 0;
  for (int y = 0; y < shot.height(); y += 2)
    for (int x = 0; x < shot.width(); x += 2) drawn += shot.pixel(x, y) != bg;
  EXPECT_GT(drawn, 2000) << "the saved map shows hardly more than its background";
  EXPECT_EQ(apptest::ReadFile(pdf).substr(0, 5), "%PDF-");
  EXPECT_EQ(frame->drawing->size(), before) << "the window did not keep its size";
  struct Refused {
    std::string args, why;
  } refused[] = {{root + "/map.bmp", "names no .png or .pdf file"},
                 {root + "/map.png 800", "give a file, and a width and height or neither"},
                 {"99 " + root + "/x.png", "no open map window has the number 99"},
                 {root + "/x.png 8 8", "16 to 8192 pixels"}};
  for (const Refused& r : refused) {
    replies = Run("SAVEMAP * " + r.args + "\n");
    EXPECT_NE(replies.find("' failed:"), std::string::npos) << r.args << ": " << replies;
    EXPECT_NE(replies.find(r.why), std::string::npos) << r.args << ": " << replies;
  }
  EXPECT_FALSE(fs::exists(root + "/map.bmp"));
  EXPECT_FALSE(fs::exists(root + "/x.png"));
}

// A graph shows its axes in their units and one legend entry a series: the access's AER
// graph puts degrees on the y axis and kilometres on the second, and lists azimuth,
// elevation and range once each however many passes the access has; its time labels do not
// run into each other.
TEST_F(QtFirstMeeting, TheAerGraphHasAnAxisAUnitAndOneLegendEntryASeries) {
  qtshell::ModalCloser modal;
  const std::string replies = Run("GRAPH */Facility/Canberra DISPLAY \"AER\" */Satellite/Sat1\n");
  CReportGraphData* g = nullptr;
  for (const auto& p : QoUiOpenWindows())
    if (p->link && QoUiIsRequestedWindow(p->link->window))
      if (auto* w = dynamic_cast<CReportGraphData*>(reinterpret_cast<CQoWnd*>(p->link->window)))
        g = w;
  ASSERT_NE(g, nullptr) << replies;
  ASSERT_TRUE(g->Data() && g->Data()->chart && g->Data()->chart->chart);
  XrtChart* c = g->Data()->chart->chart;
  const auto text = [c](int32_t id) {
    const char* t = reinterpret_cast<const char*>(XrtProperty(c, id, 0));
    return std::string(t ? t : "");
  };
  EXPECT_EQ(text(XRT_Y_TITLE), "Azimuth and elevation (deg)");
  EXPECT_EQ(text(XRT_Y2_TITLE), "Range (km)");
  EXPECT_EQ(text(XRT_X_TITLE), "Time (UTCG)");
  EXPECT_EQ(QoXrtQtLegend(c),
            (std::vector<std::string>{"Azimuth (deg)", "Elevation (deg)", "Range (km)"}));
  // the access has several passes, each its own piece of every series
  const auto* d1 = reinterpret_cast<const QoTXrtDataSet*>(XrtProperty(c, XRT_DATA1, 0));
  ASSERT_NE(d1, nullptr);
  EXPECT_GT(d1->count, 2);
  QWidget* chart = QoUiQtGraphChart(g->View());
  ASSERT_NE(chart, nullptr);
  QoUiQtGraphWindow(g->View())->resize(640, 480);
  censuswalk::Settle();
  chart->grab().save(QString(PYX_TEST_OUTPUT_DIR) + "/first_meeting/aer_graph.png");
}

// Every shipped graph style of the vehicles, shown over its vehicle, titles its axes with the
// units of what they plot: the time axis with its time unit, the y axis (and a second one)
// with the units of its series.
TEST_F(QtFirstMeeting, EveryShippedVehicleGraphTitlesItsAxesWithTheirUnits) {
  qtshell::ModalCloser modal;
  fs::copy(std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Examples", install + "/PyxData/Examples",
           fs::copy_options::recursive | fs::copy_options::skip_existing);
  const std::string made =
      Run("NEW / */Aircraft Ac1\nNEW / */Ship Sh1\nNEW / */GroundVehicle Gv1\nNEW / */Missile Mi1\n"
          "NEW / */LaunchVehicle Lv1\n"
          "SETSTATEGREATARC */Aircraft/Ac1 ${PYX_HOME}/PyxData/Examples/Route.gta\n"
          "SETSTATEGREATARC */Ship/Sh1 ${PYX_HOME}/PyxData/Examples/Route.gta\n"
          "SETSTATEGREATARC */GroundVehicle/Gv1 ${PYX_HOME}/PyxData/Examples/Route.gta\n"
          "SETSTATEFILE */Missile/Mi1 ${PYX_HOME}/PyxData/Examples/Track.e\n"
          "SETSTATEFILE */LaunchVehicle/Lv1 ${PYX_HOME}/PyxData/Examples/Track.e\n");
  ASSERT_EQ(made.find("' failed:"), std::string::npos) << made;
  const std::map<std::string, std::string> objects = {
      {"Satellite", "Sat1"},    {"Aircraft", "Ac1"}, {"Ship", "Sh1"},
      {"GroundVehicle", "Gv1"}, {"Missile", "Mi1"},  {"LaunchVehicle", "Lv1"}};
  const QRegularExpression unit(R"(\S \([^()]+\)$)");  // "Altitude (km)", "Lat, Lon (deg)"
  int graphs = 0;
  for (const auto& [cls, name] : objects) {
    for (const auto& f : fs::directory_iterator(install + "/PyxData/Styles/" + cls)) {
      if (f.path().extension() != ".rsg") continue;
      std::string style;
      {
        std::istringstream in(apptest::ReadFile(f.path().string()));
        for (std::string line; std::getline(in, line) && style.empty();)
          if (line.rfind("Name", 0) == 0) style = line.substr(line.find_first_not_of(" \t", 4));
      }
      const std::string what = cls + " \"" + style + "\"";
      Run("REMOVERPTWINS */" + cls + "/" + name + "\n");
      const std::string replies =
          Run("GRAPH */" + cls + "/" + name + " DISPLAY \"" + style + "\"\n");
      CReportGraphData* g = nullptr;
      for (const auto& p : QoUiOpenWindows())
        if (p->link && QoUiIsRequestedWindow(p->link->window))
          if (auto* w = dynamic_cast<CReportGraphData*>(reinterpret_cast<CQoWnd*>(p->link->window)))
            g = w;
      ASSERT_NE(g, nullptr) << what << ": " << replies;
      ASSERT_TRUE(g->Data() && g->Data()->chart && g->Data()->chart->chart) << what;
      XrtChart* c = g->Data()->chart->chart;
      const auto text = [c](int32_t id) {
        const char* t = reinterpret_cast<const char*>(XrtProperty(c, id, 0));
        return QString::fromUtf8(t ? t : "");
      };
      EXPECT_TRUE(text(XRT_X_TITLE).startsWith("Time ("))
          << what << ": x titled \"" << text(XRT_X_TITLE).toStdString() << "\"";
      EXPECT_TRUE(unit.match(text(XRT_Y_TITLE)).hasMatch())
          << what << ": y titled \"" << text(XRT_Y_TITLE).toStdString() << "\"";
      if (XrtProperty(c, XRT_DATA2, 0)) {
        EXPECT_TRUE(unit.match(text(XRT_Y2_TITLE)).hasMatch())
            << what << ": y2 titled \"" << text(XRT_Y2_TITLE).toStdString() << "\"";
      }
      ++graphs;
    }
    Run("REMOVERPTWINS */" + cls + "/" + name + "\n");
  }
  EXPECT_EQ(graphs, 14) << "four satellite graphs and two of each other vehicle class";
}

// A menu item whose window would show nothing this build has is greyed, and its tip says what
// to use instead; one whose window works stays offered.
TEST_F(QtFirstMeeting, DeadEndItemsAreGreyedWithWhatToUseInstead) {
  const std::string replies = censuswalk::MakeObjects(root);
  struct Case {
    std::string object;
    const char* bar;
    const char* item;  // the label, without its accelerator marks
    bool offered;
    const char* tip;  // a part of a greyed item's tip
  } cases[] = {
      {kSc + "/Satellite/Sat1", "&Tools", "Walker", false, "WALKER"},
      {kSc + "/Satellite/Sat1", "&Tools", "Lifetime", false, "LIFETIME"},
      {kSc + "/Satellite/Sat1", "&Tools", "Orbit Wizard", false, "SETSTATECLASSICAL"},
      {kSc + "/Satellite/Sat1", "&Tools", "Access", true, ""},
      {kSc + "/Aircraft/Ac1", "&Properties", "Graphics", false, "SETCOLOR"},
      {kSc + "/Aircraft/Ac1", "&Tools", "Report", true, ""},
      {kSc + "/Aircraft/Ac1", "&Tools", "Graph", true, ""},
      {kSc + "/Planet/Pl1", "&Tools", "Graph", false, "no graph styles for the Planet class"},
      {kSc + "/Facility/Canberra/Transmitter/Tx1", "&Tools", "Report", true, ""},
      {kSc + "/Facility/Canberra", "&Properties", "Graphics", true, ""},
  };
  for (const Case& c : cases) {
    QoErr e = 0;
    ExecFirst(QO_APP_PATH, QO_LOCAL, "BrowserSelect", reinterpret_cast<QoWord>(c.object.c_str()),
              e);
    censuswalk::Settle();
    QMenu* bar = censuswalk::BarMenu(shell->MainWindow(), c.bar);
    ASSERT_NE(bar, nullptr) << c.bar;
    std::vector<QMenu*> menus{bar};
    QAction* found = nullptr;
    for (size_t m = 0; m < menus.size() && !found; ++m) {
      Q_EMIT menus[m]->aboutToShow();
      for (QAction* a : menus[m]->actions()) {
        if (a->menu())
          menus.push_back(a->menu());
        else if (a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0) == c.item)
          found = a;
      }
    }
    QStringList seen;
    for (QMenu* m : menus)
      for (QAction* a : m->actions()) seen << a->text();
    ASSERT_NE(found, nullptr) << c.object << " has no " << c.item
                              << " item: " << seen.join("|").toStdString();
    EXPECT_EQ(found->isEnabled(), c.offered) << c.object << " " << c.item;
    if (!c.offered) {
      EXPECT_NE(found->toolTip().toStdString().find(c.tip), std::string::npos)
          << c.object << " " << c.item << ": \"" << found->toolTip().toStdString() << "\"";
    }
  }
}

// The small things of the pages: no "-0.000000", no colon inside a list's item, captions
// with one colon each, the orbit-determination lists headed and both sigmas with their unit,
// the Image Converter within a small screen, and an old sensor file keeps its tracked object.
TEST_F(QtFirstMeeting, ThePagesReadAsAPersonExpects) {
  const std::string replies = censuswalk::MakeObjects(root);
  qtshell::ModalCloser modal;
  const QString shots = QString(PYX_TEST_OUTPUT_DIR) + "/first_meeting";
  auto sheet = [&](const std::string& obj, const char* tab, const char* page) -> QWidget* {
    QoErr e = 0;
    const char* cls = QoUtGetClassName(obj.c_str(), e);
    QDialog* d = QoUiQtOpenSheet({obj}, cls ? cls : "", tab, "", false, nullptr);
    censuswalk::Settle();
    if (!d) return nullptr;
    modal.keep = d;
    QWidget* p = qtshots::SelectTab(d, page);
    if (!p) return nullptr;
    if (auto* scroll = qobject_cast<QScrollArea*>(p); scroll && scroll->widget())
      p = scroll->widget();
    d->grab().save(shots + "/" + QString(tab) + "_" + QString(page).replace('/', '_') + ".png");
    return p;
  };
  // the radar's frequency choice names its items without a caption's colon
  {
    QWidget* p = sheet(kSc + "/Facility/Kourou/Radar/Rd1", "Basic", "System");
    ASSERT_NE(p, nullptr) << replies;
    QStringList items;
    for (QComboBox* c : p->findChildren<QComboBox*>())
      for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
    EXPECT_TRUE(items.contains("Wavelength") && items.contains("Frequency"))
        << items.join("|").toStdString();
    for (const QString& i : items) EXPECT_FALSE(i.endsWith(':')) << i.toStdString();
    p->window()->close();
  }
  // no field reads a negative zero; a caption of the page's own has its colon like the others
  for (const auto& [obj, page] : std::vector<std::pair<std::string, const char*>>{
           {kSc + "/Facility/Canberra/Transmitter/Tx1", "Definition"},
           {kSc + "/Satellite/Sat1", "Orbit"}}) {
    QWidget* p = sheet(obj, "Basic", page);
    ASSERT_NE(p, nullptr) << obj;
    for (QLineEdit* e : p->findChildren<QLineEdit*>())
      EXPECT_FALSE(e->text().trimmed().startsWith("-0.000000") || e->text().trimmed() == "-0")
          << obj << " " << e->objectName().toStdString() << ": " << e->text().toStdString();
    for (QFormLayout* f : p->findChildren<QFormLayout*>())
      for (int r = 0; r < f->rowCount(); ++r) {
        QLayoutItem* l = f->itemAt(r, QFormLayout::LabelRole);
        auto* label = l ? qobject_cast<QLabel*>(l->widget()) : nullptr;
        if (label && label->isVisibleTo(p) && !label->text().isEmpty()) {
          EXPECT_TRUE(label->text().endsWith(':'))
              << obj << " " << page << ": \"" << label->text().toStdString() << "\"";
        }
      }
    p->window()->close();
  }
  // the orbit-determination sigmas: each list under its heading, both sigmas in the unit of
  // the measurement type
  {
    QWidget* p = sheet(kSc, "KELM", "Observation Sigmas");
    ASSERT_NE(p, nullptr);
    QStringList labels;
    for (QLabel* l : p->findChildren<QLabel*>())
      if (l->isVisibleTo(p)) labels << l->text();
    for (const char* heading : {"Entry:", "Vehicle:", "Facility:", "Measurement Type:"})
      EXPECT_TRUE(labels.contains(heading)) << heading << " in " << labels.join("|").toStdString();
    // a new entry of a range type: both sigmas in the small-distance unit
    QPushButton* add = nullptr;
    for (QPushButton* b : p->findChildren<QPushButton*>())
      if (b->text() == "Add") add = b;
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    censuswalk::Settle();
    auto* type = p->findChild<QComboBox*>();
    ASSERT_NE(type, nullptr);
    const int range = type->findText("Two-Way Range");
    ASSERT_GE(range, 0);
    type->setCurrentIndex(range);
    Q_EMIT type->activated(range);
    censuswalk::Settle();
    std::map<std::string, std::string> units;
    for (QFormLayout* f : p->findChildren<QFormLayout*>())
      for (int r = 0; r < f->rowCount(); ++r) {
        QLayoutItem* l = f->itemAt(r, QFormLayout::LabelRole);
        QLayoutItem* item = f->itemAt(r, QFormLayout::FieldRole);
        auto* label = l ? qobject_cast<QLabel*>(l->widget()) : nullptr;
        if (!label || !item || !item->layout()) continue;
        for (int i = 1; i < item->layout()->count(); ++i)
          if (auto* u = qobject_cast<QLabel*>(item->layout()->itemAt(i)->widget());
              u && u->isVisibleTo(p))
            units[label->text().toStdString()] = u->text().toStdString();
      }
    EXPECT_FALSE(units["Normal Equation Sigma:"].empty());
    EXPECT_EQ(units["Data Editing Sigma:"], units["Normal Equation Sigma:"]);
    p->window()->close();
  }
  // the Image Converter needs no more than a small screen's height
  {
    QWidget* w = OpenTool(*shell, kSc, "Image Converter");
    ASSERT_NE(w, nullptr);
    auto* tabs = w->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    QWidget* page = tabs->widget(0);
    if (auto* scroll = qobject_cast<QScrollArea*>(page); scroll && scroll->widget())
      page = scroll->widget();
    EXPECT_LE(page->sizeHint().height(), 640)
        << "the Image Converter's page needs " << page->sizeHint().height() << " px";
    w->grab().save(shots + "/image_converter.png");
    w->close();
  }
  censuswalk::Settle();
}

// A sensor file written before the tracked object was kept below the scenario holds its whole
// path, in the scenario it was saved in: read into another scenario, it still tracks that
// object, shown checked on its Projection page, and is saved the new way.
TEST_F(QtFirstMeeting, AnOldSensorFileKeepsItsTrackedObject) {
  qtshell::ModalCloser modal;
  const std::string dir = root + "/old";
  fs::create_directories(dir);
  std::string replies =
      Run("NEW / */Satellite/Sat1/Sensor Old\nSAVE / */Satellite/Sat1/Sensor/Old " + dir +
          "\nUNLOAD / */Satellite/Sat1/Sensor/Old\n");
  const std::string file = dir + "/Old.sn";
  std::string text = apptest::ReadFile(file);
  const size_t end = text.find("END Display");
  ASSERT_NE(end, std::string::npos) << replies;
  text.insert(
      end, "    TrackAtAltitude         /Application/PYX/Scenario/Elsewhere/Facility/Canberra\n");
  apptest::WriteFile(file, text);
  replies = Run("LOAD / */Satellite/Sat1/Sensor " + file + "\n");
  const std::string sn = kSc + "/Satellite/Sat1/Sensor/Old";
  QoErr e = 0;
  auto* s = reinterpret_cast<QoTSensor*>(QoUtGetInstData(sn.c_str(), e));
  ASSERT_NE(s, nullptr) << replies;
  EXPECT_EQ(s->display.trackAtAlt, 1) << replies;
  EXPECT_EQ(s->display.trackData, QoUtGetInstData((kSc + "/Facility/Canberra").c_str(), e))
      << replies;
  ASSERT_NE(s->display.trackPath, nullptr);
  EXPECT_STREQ(s->display.trackPath, "Facility/Canberra");
  QDialog* d = QoUiQtOpenSheet({sn}, "Sensor", "Graphics", "", false, nullptr);
  ASSERT_NE(d, nullptr);
  QWidget* page = qtshots::SelectTab(d, "Projection");
  ASSERT_NE(page, nullptr);
  QStringList checked;
  for (QTreeWidget* t : page->findChildren<QTreeWidget*>())
    for (QTreeWidgetItemIterator it(t); *it; ++it)
      if ((*it)->isSelected() || (*it)->checkState(0) == Qt::Checked) checked << (*it)->text(0);
  // (the tracked object's row, marked as the page marks it)
  EXPECT_FALSE(checked.filter(QRegularExpression("^\\W*Canberra$")).isEmpty())
      << checked.join("|").toStdString();
  d->close();
  censuswalk::Settle();
}

// The first run's folder dialog says what the folder is for and that the demonstration
// scenario goes there, proposes a folder of its own under the home folder, and makes the
// folder taken; the home folder itself is never taken bare.
TEST(QtWorkDirDialog, SaysWhatTheFolderHoldsAndMakesAFolderOfItsOwn) {
  qtshots::QtApp("test_shell");
  const fs::path home = fs::temp_directory_path() / ("pyx_workdir_" + std::to_string(::getpid()));
  fs::remove_all(home);
  fs::create_directories(home);
  apptest::WriteFile((home / "a-file").string(), "in the way\n");
  struct Case {
    const char* typed;  // null: the field as proposed; "": Cancel pressed
    fs::path want;      // the folder answered (empty: none)
  } cases[] = {{nullptr, home / "Pyx"},
               {"~/Work/Missions", home / "Work" / "Missions"},
               {"HOME", home / "Pyx"},
               {"", {}}};
  for (const Case& c : cases) {
    CWorkDirDialog d(nullptr, "tester", home.string());
    EXPECT_EQ(d.windowTitle().toStdString(), "Working directory for tester");
    EXPECT_EQ(fs::path(d.Field()->text().toStdString()), home / "Pyx");
    auto* text = d.findChild<QLabel*>("explanation");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().contains("demonstration scenario is copied into this folder"))
        << text->text().toStdString();
    const bool cancel = c.typed && !*c.typed;
    if (c.typed && *c.typed)
      d.Field()->setText(std::string(c.typed) == "HOME" ? QString::fromStdString(home.string())
                                                        : c.typed);
    QTimer::singleShot(0, &d, [&d, cancel] {
      auto* box = d.findChild<QDialogButtonBox*>();
      QTest::mouseClick(box->button(cancel ? QDialogButtonBox::Cancel : QDialogButtonBox::Ok),
                        Qt::LeftButton);
    });
    const std::string got = d.Run();
    EXPECT_EQ(fs::path(got), c.want) << (c.typed ? c.typed : "(proposed)");
    if (!c.want.empty()) {
      EXPECT_TRUE(fs::is_directory(c.want)) << c.want;
    }
  }
  // a file where the folder would be: said, and the dialog stays until Cancel
  {
    CWorkDirDialog d(nullptr, "tester", home.string());
    d.Field()->setText(QString::fromStdString((home / "a-file").string()));
    std::string told;
    QTimer::singleShot(0, &d, [&d, &told] {
      auto* box = d.findChild<QDialogButtonBox*>();
      QTimer::singleShot(0, [&d, &told] {
        if (auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          told = m->text().toStdString();
          m->accept();
        }
        QTimer::singleShot(0, &d, [&d] { d.reject(); });
      });
      QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(d.Run(), "");
    EXPECT_NE(told.find("cannot be made"), std::string::npos) << told;
  }
  fs::remove_all(home);
}

}  // namespace firstmeeting

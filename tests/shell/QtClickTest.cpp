// The real shell's windows pressed as a person presses them (QTest on the real widgets), and
// the objects read back afterwards: a new map window's bars, the windows of a removed object,
// a report window opened by command, and a list page's Add and Delete.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include "../pages/reports/GraphStyles.h"
#include "QtShellWorld.h"
#include "addons/od/QoScOD.h"
#include "app/QoPyxRunFile.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "core/QoUtObjectState.h"
#include "core/QoUtPrinterInfo.h"
#include "graphics/QoGxMapWin.h"
#include "maps/shapefile/QoUtShapefileRead.h"
#include "objects/access/QoIvOps.h"
#include "objects/places/QoFac.h"
#include "objects/sensors/QoSn.h"
#include "objects/sensors/QoSnCustom.h"
#include "objects/sensors/QoSnSwath.h"
#include "objects/sensors/QoSnTarget.h"
#include "objects/vehicles/QoVehicle.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiWnd.h"
#include "pages/reports/QoUiRpUtil.h"
#include "reports/QoRptIpc.h"
#include "reports/QoRptLib.h"
#include "shell/QoUiMapFrame.h"
#include "shell/QoUiQt.h"
#include "shell/QoUiWindows.h"
#include "shell/QoUiWndHost.h"
#include "shell/QtEventLoop.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnits.h"

namespace clicks {

const std::string kSc = "/Application/PYX/Scenario/Default";
const std::string kSat = kSc + "/Satellite/Sat1";

void Settle() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The shown top-level window of that title, or null.
QWidget* Shown(const std::string& title) {
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->isVisible() && t->windowTitle().toStdString() == title) return t;
  return nullptr;
}

QPushButton* Button(QWidget* w, QDialogButtonBox::StandardButton which) {
  auto* box = w ? w->findChild<QDialogButtonBox*>() : nullptr;
  return box ? box->button(which) : nullptr;
}

// Opened windows of the object, whatever their kind (the shell's open-window list).
int WindowsOf(const std::string& path) {
  QoErr e = 0;
  const QoWord data = QoUtGetInstData(path.c_str(), e);
  int n = 0;
  for (const auto& p : QoUiOpenWindows())
    if (p->link && data && p->link->objData == data) ++n;
  return n;
}

// What the program told the user (its message boxes and notes), while a fixture runs.
using qtshell::Tell;
using qtshell::Told;
bool WasTold(const std::string& part) {
  return std::any_of(Told().begin(), Told().end(),
                     [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

// Opens the object's tool as its Tools menu item does; the window it showed, or null.
QWidget* OpenTool(CQtShell& shell, const std::string& path, const char* tool) {
  std::set<QWidget*> before;
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->isVisible()) before.insert(t);
  QoErr e = 0;
  if (path == QO_APP_PATH) {
    shell.Tree()->setCurrentItem(shell.Tree()->topLevelItem(0));  // the tree's top row
  } else {
    ExecFirst(QO_APP_PATH, QO_LOCAL, "BrowserSelect", reinterpret_cast<QoWord>(path.c_str()), e);
  }
  Settle();
  QoUiOpenToolCmd(0, reinterpret_cast<QoWord>(tool), nullptr);
  Settle();
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->isVisible() && !before.count(t)) return t;
  return nullptr;
}

class QtClicks : public qtshell::ShellWorld {
 protected:
  void SetUp() override {
    World::SetUp();
    CopyShippedStyles();
    StartShell();
  }
  void TearDown() override {
    StopShell();
    World::TearDown();
  }
  // Runs remote commands as a command file does; answers what they replied.
  std::string Run(const std::string& commands) { return qtshell::RunCommands(root, commands); }
};

// The Application's switches reach a new map window flag by flag: its tool bar and status bar
// show, and so do every button group.
TEST_F(QtClicks, ANewMapWindowOpensWithItsBarsAndEveryFlagTheMapReads) {
  QoErr err = 0;
  ExecFirst(kSc.c_str(), QO_LOCAL, "UiToolNew Map Window", 0, err);
  Settle();
  QoTGxMapSystem* sys = QoGxMapSystemFind();
  ASSERT_TRUE(sys && sys->count >= 2);
  QoTGxMapEntry* m = sys->maps[sys->count - 1];
  ASSERT_TRUE(m && m->gfx && m->gfx->flags);
  const int32_t* f = m->gfx->flags->flag;
  struct Flag {
    int32_t index, want;
    const char* name;
  } flags[] = {{QO_DSP_SHOWTOOLBAR, 1, "ShowToolBar"},
               {QO_DSP_SHOWSTATUSBAR, 1, "ShowStatusBar"},
               {QO_DSP_SHOWSCROLLBARS, 1, "ShowScrollBars"},
               {QO_DSP_SHOWPRINTBUTTON, 1, "ShowPrintButton"},
               {QO_DSP_SHOWANIMBUTTONS, 1, "ShowAnimButtons"},
               {QO_DSP_SHOWANIMMODEBUTTONS, 1, "ShowAnimModeButtons"},
               {QO_DSP_SHOWZOOMMSRBUTTONS, 1, "ShowZoomMsrButtons"},
               {QO_DSP_SHOWDTEDREGIONS, 0, "ShowDtedRegions"},
               {QO_DSP_SHOWLABELS, 1, "ShowLabels"},
               {QO_DSP_SHOWGNDTRACKS, 1, "ShowGndTracks"},
               {QO_DSP_SHOWELSETNUM, 0, "ShowElsetNum"},
               {QO_DSP_SHOWORBITS, 1, "ShowOrbits"},
               {QO_DSP_BLINKONSELECT, 0, "BlinkOnSelect"},
               {QO_DSP_ACCSHOWLINE, 1, "AccShowLine"},
               {QO_DSP_ACCANIMHIGH, 1, "AccAnimHigh"},
               {QO_DSP_ACCSTATHIGH, 1, "AccStatHigh"}};
  for (const Flag& x : flags) EXPECT_EQ(f[x.index], x.want) << x.name;
  CQtMapFrame* frame = QoUiQtMapFrame(m);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->toolBar->isVisibleTo(frame));
  EXPECT_TRUE(frame->statusBar->isVisibleTo(frame));
  int buttons = 0;
  for (QAction* a : frame->toolBar->actions()) buttons += !a->isSeparator() && a->isVisible();
  EXPECT_EQ(buttons, 17);  // every group
}

// A report opened by command shows the persistent access: its window still answers after the
// command, and its title names the two objects, not a temporary access.
TEST_F(QtClicks, AReportDisplayedByCommandShowsThePersistentAccess) {
  const std::string replies =
      Run("REPORT */Satellite/Sat1 DISPLAY \"Access\" */Facility/Canberra\n");
  CQoWnd* report = nullptr;
  for (const auto& p : QoUiOpenWindows())
    if (p->link && QoUiIsRequestedWindow(p->link->window))
      report = reinterpret_cast<CQoWnd*>(p->link->window);
  ASSERT_NE(report, nullptr) << replies;
  EXPECT_TRUE(report->ObjectAlive()) << report->Path();
  // the scenario's own access of the two objects, still there once the command is done
  QoErr e = 0;
  auto* access = reinterpret_cast<QoTIvAccess*>(QoUtGetInstData(report->Path().c_str(), e));
  ASSERT_NE(access, nullptr) << report->Path();
  EXPECT_EQ(report->Path().rfind(kSc + "/Access/", 0), 0u) << report->Path();
  EXPECT_EQ(report->Path().find("Temp"), std::string::npos) << report->Path();
  EXPECT_EQ(access->fromData, QoUtGetInstData(kSat.c_str(), e));
  EXPECT_EQ(access->toData, QoUtGetInstData((kSc + "/Facility/Canberra").c_str(), e));
  // the same command again reuses the same access: no temporary piles up
  Run("REPORT */Satellite/Sat1 DISPLAY \"Access\" */Facility/Canberra\n");
  std::set<std::string> paths;
  for (const auto& p : QoUiOpenWindows())
    if (p->link && QoUiIsRequestedWindow(p->link->window))
      paths.insert(reinterpret_cast<CQoWnd*>(p->link->window)->Path());
  EXPECT_EQ(paths.size(), 1u);
}

// Removing an object with a window of each kind open closes each through its kind: the
// windows are gone with the object, nothing is printed, and the sanitizer sees no wrong delete.
TEST_F(QtClicks, UnloadAndCloseTakeEveryKindOfWindowOfTheObjectWithThem) {
  auto openAll = [&](const std::string& obj, const char* cls) {
    QoErr e = 0;
    // a report, a graph and a dynamic display, as their tools and commands open them
    QoTRptIpcRequest graph{"Position Graph", nullptr, QO_RPT_IPC_DISPLAY,
                           nullptr,          nullptr, nullptr};
    if (std::string(cls) == "Satellite")
      ExecFirst(obj.c_str(), QO_LOCAL, "DisplayGraphIPC", reinterpret_cast<QoWord>(&graph), e);
    e = 0;
    QoTRptIpcRequest rpt{std::string(cls) == "Satellite" ? "Fixed Position" : "LLA Position",
                         nullptr,
                         QO_RPT_IPC_DISPLAY,
                         nullptr,
                         nullptr,
                         nullptr};
    ExecFirst(obj.c_str(), QO_LOCAL, "DisplayRptIPC", reinterpret_cast<QoWord>(&rpt), e);
    auto* req = new QoTUiWinRequest;
    e = 0;
    if (QoUiRpCreateDynDisplay(obj.c_str(), rpt.styleName, req,
                               obj.substr(obj.rfind('/') + 1).c_str(), e) == 1) {
      const char* type = "ReportDynText";
      auto* name = static_cast<char*>(QoMMemAlloc(std::strlen(type) + 1, 1, e));
      std::strcpy(name, type);
      QoTUiPanelMgrArg pm{req, name};
      ExecFirst(obj.c_str(), QO_UPLOCAL, "UiPanelMgrIPC", reinterpret_cast<QoWord>(&pm), e);
    } else {
      delete req;
    }
    // and a sheet
    ExecFirst(QO_APP_PATH, QO_LOCAL, "BrowserSelect", reinterpret_cast<QoWord>(obj.c_str()), e);
    QoUiOpenDefaultSheet();
    Settle();
  };
  openAll(kSat, "Satellite");
  int requested = 0;
  for (const auto& p : QoUiOpenWindows())
    requested += p->link && QoUiIsRequestedWindow(p->link->window);
  EXPECT_EQ(requested, 3) << "a report, a graph and a dynamic display";
  EXPECT_EQ(WindowsOf(kSat), 4);
  EXPECT_NE(Shown("Sat1 - Basic Properties"), nullptr);
  apptest::Log().clear();
  // the remote UNLOAD
  Run("UNLOAD / */Satellite/Sat1\n");
  QoErr e = 0;
  EXPECT_EQ(QoUtGetInstData(kSat.c_str(), e), 0u);
  EXPECT_EQ(Shown("Sat1 - Basic Properties"), nullptr);
  for (QWidget* t : QApplication::topLevelWidgets())
    EXPECT_FALSE(t->isVisible() && t->windowTitle().contains("Sat1"))
        << t->windowTitle().toStdString();
  for (const auto& p : QoUiOpenWindows())
    EXPECT_FALSE(p->link && QoUiIsRequestedWindow(p->link->window)) << p->title;
  EXPECT_FALSE(WasTold("not be printed"));
  // File > Remove of a facility with its windows open
  const std::string fac = kSc + "/Facility/Canberra";
  openAll(fac, "Facility");
  EXPECT_EQ(WindowsOf(fac), 3) << "a report, a dynamic display and a sheet";
  ExecFirst(QO_APP_PATH, QO_LOCAL, "BrowserSelect", reinterpret_cast<QoWord>(fac.c_str()), e);
  QoUiFileCommand(0, QO_MENU_CMD_REMOVE, nullptr);
  Settle();
  EXPECT_EQ(QoUtGetInstData(fac.c_str(), e), 0u);
  EXPECT_EQ(WindowsOf(fac), 0);
  for (QWidget* t : QApplication::topLevelWidgets())
    EXPECT_FALSE(t->isVisible() && t->windowTitle().contains("Canberra"))
        << t->windowTitle().toStdString();
  for (const auto& p : QoUiOpenWindows())
    EXPECT_FALSE(p->link && QoUiIsRequestedWindow(p->link->window)) << p->title;
  EXPECT_FALSE(WasTold("not be printed"));
}

// The scenario's KELM sheet: Add on the Observation Sigmas page, OK, and the sheet opened
// again over the stored sigma; a row selected, Delete, OK: the scenario holds none again.
TEST_F(QtClicks, ObservationSigmasAddSelectDeleteAndReopen) {
  QoErr e = 0;
  auto open = [&]() -> QDialog* {
    ExecFirst(QO_APP_PATH, QO_LOCAL, "BrowserSelect", reinterpret_cast<QoWord>(kSc.c_str()), e);
    QoUiOpenWindow(kSc.c_str(), QO_WIN_SHEET, "KELM", 0, 0, e);
    Settle();
    auto* d = qobject_cast<QDialog*>(Shown("Default - KELM Properties"));
    if (!d) return nullptr;
    auto* tabs = d->findChild<QTabWidget*>();
    for (int i = 0; tabs && i < tabs->count(); ++i)
      if (tabs->tabText(i) == "Observation Sigmas") tabs->setCurrentIndex(i);
    Settle();
    return d;
  };
  auto sigmas = [&] {
    QoTInst* in = QoObjResolveInst(kSc.c_str(), e);
    for (int32_t i = 1, n = in && in->exts ? QoUtListNumEntries(in->exts, e) : 0; i <= n; ++i) {
      auto* x = static_cast<QoTExtInst*>(QoUtListGetNthEntry(i, in->exts, e));
      if (x && x->ext && std::strcmp(x->ext->name, "KELM") == 0) {
        auto* sc = reinterpret_cast<QoTODScenario*>(x->data);
        return sc->sigmas ? QoUtListNumEntries(sc->sigmas, e) : 0;
      }
    }
    return -1;
  };
  QDialog* d = open();
  ASSERT_NE(d, nullptr);
  auto* tabs = d->findChild<QTabWidget*>();
  QWidget* page = tabs->currentWidget();
  ASSERT_EQ(tabs->tabText(tabs->currentIndex()).toStdString(), "Observation Sigmas");
  QPushButton* add = nullptr;
  for (QPushButton* b : page->findChildren<QPushButton*>())
    if (b->text() == "Add") add = b;
  ASSERT_NE(add, nullptr);
  QTest::mouseClick(add, Qt::LeftButton);
  QTest::mouseClick(add, Qt::LeftButton);
  Settle();
  QListWidget* rows = page->findChild<QListWidget*>("id1");
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->count(), 2);
  QTest::mouseClick(Button(d, QDialogButtonBox::Ok), Qt::LeftButton);
  Settle();
  EXPECT_EQ(sigmas(), 2);
  // opened again over the stored sigmas, a row picked and deleted
  d = open();
  ASSERT_NE(d, nullptr);
  page = d->findChild<QTabWidget*>()->currentWidget();
  rows = page->findChild<QListWidget*>("id1");
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->count(), 2);
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                    rows->visualItemRect(rows->item(1)).center());
  Settle();
  EXPECT_TRUE(rows->item(1)->isSelected());
  for (QPushButton* b : page->findChildren<QPushButton*>())
    if (b->text() == "Delete") QTest::mouseClick(b, Qt::LeftButton);
  Settle();
  EXPECT_EQ(rows->count(), 1);
  QTest::mouseClick(Button(d, QDialogButtonBox::Ok), Qt::LeftButton);
  Settle();
  EXPECT_EQ(sigmas(), 1);
  d = open();
  ASSERT_NE(d, nullptr);
  QTest::mouseClick(Button(d, QDialogButtonBox::Cancel), Qt::LeftButton);
  Settle();
}

// The sensor's Swath tool: OK stores the swath the page shows, Cancel leaves it as it was.
TEST_F(QtClicks, SwathToolOkStoresTheSwathAndCancelKeepsIt) {
  const std::string sn = kSat + "/Sensor/Sn1";
  Run("NEW / */Satellite/Sat1/Sensor Sn1\n");
  QoErr e = 0;
  ASSERT_NE(QoUtGetInstData(sn.c_str(), e), 0u);
  auto swath = [&] {
    QoErr se = 0;
    auto* sw = reinterpret_cast<QoTSnSwath*>(ExecFirst(sn.c_str(), QO_UPLOCAL, "SwathInst", 0, se));
    return sw && sw->gfx ? sw->gfx : nullptr;
  };
  auto showBox = [](QWidget* w) -> QCheckBox* {
    for (QCheckBox* c : w->findChildren<QCheckBox*>())
      if (c->text() == "Show Swath") return c;
    return nullptr;
  };
  ASSERT_NE(swath(), nullptr);
  EXPECT_EQ(swath()->show, 0);
  QWidget* w = OpenTool(*shell, sn, "Swath");
  ASSERT_NE(w, nullptr);
  ASSERT_NE(Button(w, QDialogButtonBox::Ok), nullptr) << "the tool applies with OK";
  ASSERT_NE(Button(w, QDialogButtonBox::Cancel), nullptr);
  QCheckBox* show = showBox(w);
  ASSERT_NE(show, nullptr);
  QTest::mouseClick(show, Qt::LeftButton);
  Settle();
  EXPECT_TRUE(show->isChecked());
  QPointer<QWidget> closed = w;
  QTest::mouseClick(Button(w, QDialogButtonBox::Ok), Qt::LeftButton);
  Settle();
  EXPECT_TRUE(!closed || !closed->isVisible()) << "OK closes the tool";
  ASSERT_NE(swath(), nullptr);
  EXPECT_EQ(swath()->show, 1);
  ASSERT_NE(swath()->intervals, nullptr);
  EXPECT_GT(QoUtListNumEntries(swath()->intervals, e), 0) << "the swath's times are stored";
  // unticked and cancelled: still shown
  w = OpenTool(*shell, sn, "Swath");
  ASSERT_NE(w, nullptr);
  show = showBox(w);
  ASSERT_NE(show, nullptr);
  EXPECT_TRUE(show->isChecked()) << "the page shows what is stored";
  QTest::mouseClick(show, Qt::LeftButton);
  QTest::mouseClick(Button(w, QDialogButtonBox::Cancel), Qt::LeftButton);
  Settle();
  EXPECT_EQ(swath()->show, 1);
}

// The Application's Set Central Body tool: the body picked and OK becomes the default body,
// stored in the Application; Cancel changes nothing.
TEST_F(QtClicks, SetCentralBodyOkMakesThePickedBodyTheDefault) {
  // no scenario open, so that nothing asks first
  Run("UNLOAD / *\n");
  QoErr e = 0;
  ASSERT_EQ(QoUtGetNumInst((std::string(QO_APP_PATH) + "/Scenario").c_str(), e), 0);
  auto current = [] {
    QoErr ce = 0;
    auto* name =
        reinterpret_cast<const char*>(ExecFirst(QO_APP_PATH, QO_LOCAL, "CentralBodyName", 0, ce));
    return std::string(name ? name : "");
  };
  const std::string before = current();
  // the tool opened and the next body in its list picked from the keyboard; the body picked,
  // or "!" and what is wrong
  auto pickNext = [&](QWidget*& w) -> std::string {
    w = OpenTool(*shell, QO_APP_PATH, "Set Central Body");
    if (!w || !Button(w, QDialogButtonBox::Ok)) return "! no tool with OK";
    auto* bodies = w->findChild<QComboBox*>("id2");
    if (!bodies || bodies->count() < 2) return "! no list of bodies";
    if (bodies->currentText().toStdString() != before)
      return "! the list does not show the current body";
    bodies->setFocus();
    QTest::keyClick(bodies,
                    bodies->currentIndex() + 1 < bodies->count() ? Qt::Key_Down : Qt::Key_Up);
    Settle();
    return bodies->currentText().toStdString();
  };
  QWidget* w = nullptr;
  const std::string picked = pickNext(w);
  ASSERT_NE(picked.rfind('!', 0), 0u) << picked;
  ASSERT_NE(picked, before);
  QTest::mouseClick(Button(w, QDialogButtonBox::Cancel), Qt::LeftButton);
  Settle();
  EXPECT_EQ(current(), before) << "Cancel applies nothing";
  ASSERT_EQ(pickNext(w), picked);
  QTest::mouseClick(Button(w, QDialogButtonBox::Ok), Qt::LeftButton);
  Settle();
  EXPECT_EQ(current(), picked);
  QoTAsCentBody* cb = QoAsCbGetDefault(e);
  ASSERT_NE(cb, nullptr);
  EXPECT_STREQ(cb->Name, picked.c_str());
  // put back for what follows
  QoAsCbSetDefault(before.c_str(), e);
  ExecFirst(QO_APP_PATH, QO_LOCAL, "SetCentralBodyName", reinterpret_cast<QoWord>(before.c_str()),
            e);
}

// PRINT by command prints the map window as its tool bar's button does: here to the PDF file
// the print settings name, one page.
TEST_F(QtClicks, PrintByCommandWritesTheMapToThePrintSettingsFile) {
  const std::string pdf = root + "/map.pdf";
  QoErr e = 0;
  ASSERT_NE(QoUtPrinterInfoGet(e), nullptr);
  std::string block =
      "ORIENTATION Landscape OUTPUTDEVICE File FILENAME " + pdf + "\nEND GraphicsPrinterInfo\n";
  FILE* f = fmemopen(block.data(), block.size(), "r");
  ASSERT_NE(f, nullptr);
  QoUtGfxPrinterInfoLoad(f, e);
  std::fclose(f);
  ASSERT_EQ(e, 0u);
  const std::string replies = Run("PRINT */\n");
  EXPECT_EQ(replies.find("failed:"), std::string::npos) << replies;
  ASSERT_TRUE(std::filesystem::exists(pdf)) << replies;
  std::string info;
  if (FILE* p = popen(("pdfinfo '" + pdf + "'").c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) info += buf;
    pclose(p);
  }
  EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
  // a map number no window has is refused, and nothing is written
  std::filesystem::remove(pdf);
  const std::string refused = Run("PRINT */ 9\n");
  EXPECT_NE(refused.find("failed: PRINT refused '9'"), std::string::npos) << refused;
  EXPECT_FALSE(std::filesystem::exists(pdf));
  QoUtPrinterInfoFree(e);
}

// The satellite's Orbit page: its propagator list and field labels are there, choosing KELM
// shows KELM's sub-panel, and OK without the engine's data files is refused and keeps the sheet.
TEST_F(QtClicks, OrbitPageListsThePropagatorsAndShowsTheChosenOnesSubPanel) {
  qtshell::ModalCloser modal;
  QoErr e = 0;
  ExecFirst(QO_APP_PATH, QO_LOCAL, "BrowserSelect", reinterpret_cast<QoWord>(kSat.c_str()), e);
  QoUiOpenDefaultSheet();
  Settle();
  auto* d = qobject_cast<QDialog*>(Shown("Sat1 - Basic Properties"));
  ASSERT_NE(d, nullptr);
  modal.keep = d;
  auto* tabs = d->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->tabText(tabs->currentIndex()).toStdString(), "Orbit");
  QWidget* page = tabs->currentWidget();
  auto* props = page->findChild<QComboBox*>("id2");
  ASSERT_NE(props, nullptr);
  ASSERT_GE(props->count(), 2) << "the propagators the satellite may have";
  auto* v = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(kSat.c_str(), e));
  ASSERT_TRUE(v && v->path.propName);
  const std::string first = v->path.propName;
  EXPECT_EQ(props->currentText().toStdString(), first);
  auto shownLabels = [&] {
    std::set<std::string> labels;
    for (QLabel* l : page->findChildren<QLabel*>())
      if (l->isVisibleTo(page) && !l->text().isEmpty()) labels.insert(l->text().toStdString());
    return labels;
  };
  const std::set<std::string> before = shownLabels();
  for (const char* label : {"Start Time:", "Stop Time:", "Step Size:"})
    EXPECT_TRUE(before.count(label)) << label;
  // the orbit-determination propagator, picked from the keyboard
  props->setFocus();
  for (int i = 0;
       i < props->count() && props->currentText().compare("Kelm", Qt::CaseInsensitive) != 0; ++i) {
    QTest::keyClick(props, Qt::Key_Down);
    Settle();
  }
  const std::string chosen = props->currentText().toStdString();
  ASSERT_EQ(QString::fromStdString(chosen).compare("Kelm", Qt::CaseInsensitive), 0) << chosen;
  EXPECT_NE(shownLabels(), before) << "choosing " << chosen << " shows its own sub-panel";
  // OK: KELM's sub-panel refuses without the engine's data files, so the sheet stays open
  // and the satellite keeps its propagator
  QPointer<QDialog> sheet = d;
  QTest::mouseClick(Button(d, QDialogButtonBox::Ok), Qt::LeftButton);
  Settle();
  ASSERT_EQ(modal.seen.size(), 1u);
  EXPECT_NE(modal.seen[0].find("is not valid"), std::string::npos) << modal.seen[0];
  ASSERT_TRUE(sheet && sheet->isVisible()) << "a refusal keeps the sheet open";
  v = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(kSat.c_str(), e));
  ASSERT_TRUE(v && v->path.propName);
  EXPECT_EQ(std::string(v->path.propName), first);
  QTest::mouseClick(Button(d, QDialogButtonBox::Cancel), Qt::LeftButton);
  Settle();
}

// Opens a tool page that another page's button opens (the pattern tool of the sensor's
// Definition page, the target times of its Pointing page), as that button does.
QWidget* OpenPageTool(const std::string& path, const char* tool) {
  std::set<QWidget*> before;
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->isVisible()) before.insert(t);
  QoErr e = 0;
  QoUiToolDialogRequest(path.c_str(), tool, 0, 0, e);
  Settle();
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->isVisible() && !before.count(t)) return t;
  return nullptr;
}

// Types the text into the tool's edit field and leaves the field, as a person does.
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

int Rows(QWidget* w, const char* id) {
  auto* view = w ? w->findChild<QAbstractItemView*>(id) : nullptr;
  return view && view->model() ? view->model()->rowCount() : -1;
}

// Picks the choice's entry of that text from the keyboard.
bool Choose(QWidget* w, const char* id, const std::string& text) {
  auto* box = w ? w->findChild<QComboBox*>(id) : nullptr;
  if (!box) return false;
  const int want = box->findText(QString::fromStdString(text));
  if (want < 0) return false;
  box->setFocus();
  for (int n = 0; n < box->count() && box->currentIndex() != want; ++n)
    QTest::keyClick(box, box->currentIndex() < want ? Qt::Key_Down : Qt::Key_Up);
  Settle();
  return box->currentIndex() == want;
}

QPushButton* Labelled(QWidget* w, const QString& label) {
  for (QPushButton* b : w->findChildren<QPushButton*>())
    if (b->text() == label) return b;
  return nullptr;
}

// The sensor's pattern tool: the points typed and OK become the sensor's Custom pattern; points
// added and then cancelled leave the stored pattern as it was.
TEST_F(QtClicks, PatternToolOkStoresThePointsAndCancelKeepsThem) {
  const std::string sn = kSat + "/Sensor/Sn1";
  Run("NEW / */Satellite/Sat1/Sensor Sn1\n");
  QoErr e = 0;
  auto* sensor = reinterpret_cast<QoTSensor*>(QoUtGetInstData(sn.c_str(), e));
  ASSERT_NE(sensor, nullptr);
  auto custom = [&]() -> const QoTSnCustom* {
    if (!sensor->pattern || !sensor->pattern->type ||
        std::strcmp(sensor->pattern->type->name, "Custom") != 0)
      return nullptr;
    return static_cast<const QoTSnCustom*>(sensor->pattern->data);
  };
  ASSERT_EQ(custom(), nullptr) << "a new sensor is not custom";
  const double points[3][2] = {{0, 60}, {120, 50}, {240, 40}};  // azimuth, elevation (deg)
  auto insert = [&](QWidget* w, double az, double el) {
    ASSERT_TRUE(TypeInto(w, "id6", QString::number(az)));
    ASSERT_TRUE(TypeInto(w, "id8", QString::number(el)));
    QPushButton* add = Labelled(w, "Insert Point");
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    Settle();
  };
  QWidget* w = OpenPageTool(sn, "PtrnTool");
  ASSERT_NE(w, nullptr);
  // the point list's columns say what they hold in either entry mode
  auto* list = w->findChild<QTreeWidget*>("id1");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->columnCount(), 2);
  EXPECT_FALSE(list->isHeaderHidden());
  EXPECT_EQ(list->headerItem()->text(0).toStdString(), "Az / Lat");
  EXPECT_EQ(list->headerItem()->text(1).toStdString(), "El / Lon");
  ASSERT_NE(Button(w, QDialogButtonBox::Ok), nullptr) << "the tool applies with OK";
  ASSERT_NE(Button(w, QDialogButtonBox::Cancel), nullptr);
  ASSERT_TRUE(Choose(w, "id2", "Azimuth, Elevation"));
  for (const auto& p : points) insert(w, p[0], p[1]);
  ASSERT_EQ(Rows(w, "id1"), 3);
  QPointer<QWidget> closed = w;
  QTest::mouseClick(Button(w, QDialogButtonBox::Ok), Qt::LeftButton);
  Settle();
  EXPECT_TRUE(!closed || !closed->isVisible()) << "OK closes the tool";
  const QoTSnCustom* d = custom();
  ASSERT_NE(d, nullptr) << "OK makes the pattern the sensor's Custom one";
  ASSERT_NE(d->fileName, nullptr);
  const std::string saved = d->fileName;
  EXPECT_TRUE(std::filesystem::exists(saved)) << saved;
  ASSERT_EQ(d->count, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(d->points[i].clock * 180 / M_PI, points[i][0], 1e-6) << i;
    EXPECT_NEAR(90 - d->points[i].cone * 180 / M_PI, points[i][1], 1e-6) << i;
  }
  // reopened, it shows the stored points; one more, and Cancel
  w = OpenPageTool(sn, "PtrnTool");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Rows(w, "id1"), 3) << "the tool shows the stored pattern";
  ASSERT_TRUE(Choose(w, "id2", "Azimuth, Elevation"));
  insert(w, 300, 30);
  ASSERT_EQ(Rows(w, "id1"), 4);
  QTest::mouseClick(Button(w, QDialogButtonBox::Cancel), Qt::LeftButton);
  Settle();
  d = custom();
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->fileName, nullptr);
  EXPECT_EQ(std::string(d->fileName), saved);
  EXPECT_EQ(d->count, 3) << "Cancel keeps the stored pattern";
}

// The sensor's target times: a time span of the target's in-views added to the schedule and
// OK store the schedule in the sensor, with Use Schedule.
TEST_F(QtClicks, TargetTimesOkStoresTheSchedule) {
  const std::string sn = kSat + "/Sensor/Sn1";
  Run("NEW / */Satellite/Sat1/Sensor Sn1\nNEW / */Target T1\nPOINT */Satellite/Sat1/Sensor/Sn1 "
      "TARGETTRACK Target/T1\n");
  QoErr e = 0;
  auto* sensor = reinterpret_cast<QoTSensor*>(QoUtGetInstData(sn.c_str(), e));
  ASSERT_NE(sensor, nullptr);
  ASSERT_TRUE(sensor->orient.pointing && sensor->orient.pointing->method &&
              std::strcmp(sensor->orient.pointing->method->name, "Targeted") == 0);
  auto* td = static_cast<QoTSnPtTargeted*>(sensor->orient.pointing->data);
  ASSERT_TRUE(td->assigned && td->assigned->count == 1);
  EXPECT_EQ(td->useSchedule, 0);
  EXPECT_TRUE(!td->schedule || td->schedule->count == 0);
  QWidget* w = OpenPageTool(sn, "TgtTimes");
  ASSERT_NE(w, nullptr);
  ASSERT_NE(Button(w, QDialogButtonBox::Ok), nullptr) << "the tool applies with OK";
  ASSERT_NE(Button(w, QDialogButtonBox::Cancel), nullptr);
  // the span typed as the fields show times, a part of the scenario's first hour
  auto* start = w->findChild<QLineEdit*>("id6");
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(TypeInto(w, "id6", start->text()));  // the field's own text, unchanged
  const std::string startText = start->text().toStdString();
  QoErr ue = 0;
  char epsec[QO_UT_TEXT_SIZE] = "";
  QoUtUnitsConvertString(startText.c_str(), QO_DATE_UTCG, epsec, QO_DATE_EPSEC, ue);
  ASSERT_EQ(ue, 0u) << startText;
  const double from = std::atof(epsec);
  char to[QO_UT_TEXT_SIZE] = "";
  const std::string stopSec = std::to_string(from + 600);
  QoUtUnitsConvertString(stopSec.c_str(), QO_DATE_EPSEC, to, QO_DATE_UTCG, ue);
  ASSERT_EQ(ue, 0u);
  ASSERT_TRUE(TypeInto(w, "id7", QString::fromLatin1(to)));
  QPushButton* add = Labelled(w, "Add");
  ASSERT_NE(add, nullptr);
  QTest::mouseClick(add, Qt::LeftButton);
  Settle();
  ASSERT_EQ(Rows(w, "id10"), 1);
  auto* use = w->findChild<QCheckBox*>("id2");
  ASSERT_NE(use, nullptr);
  if (!use->isChecked())
    QTest::mouseClick(use, Qt::LeftButton, {}, QPoint(6, use->height() / 2));  // on its box
  Settle();
  ASSERT_TRUE(use->isChecked());
  // Cancel stores nothing
  QTest::mouseClick(Button(w, QDialogButtonBox::Cancel), Qt::LeftButton);
  Settle();
  EXPECT_EQ(td->useSchedule, 0);
  EXPECT_TRUE(!td->schedule || td->schedule->count == 0) << "Cancel stores nothing";
  w = OpenPageTool(sn, "TgtTimes");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(TypeInto(w, "id6", QString::fromStdString(startText)));
  ASSERT_TRUE(TypeInto(w, "id7", QString::fromLatin1(to)));
  add = Labelled(w, "Add");
  ASSERT_NE(add, nullptr);
  QTest::mouseClick(add, Qt::LeftButton);
  Settle();
  ASSERT_EQ(Rows(w, "id10"), 1);
  use = w->findChild<QCheckBox*>("id2");
  ASSERT_NE(use, nullptr);
  if (!use->isChecked())
    QTest::mouseClick(use, Qt::LeftButton, {}, QPoint(6, use->height() / 2));  // on its box
  Settle();
  QTest::mouseClick(Button(w, QDialogButtonBox::Ok), Qt::LeftButton);
  Settle();
  td = static_cast<QoTSnPtTargeted*>(sensor->orient.pointing->data);
  EXPECT_EQ(td->useSchedule, 1);
  ASSERT_NE(td->schedule, nullptr);
  ASSERT_EQ(td->schedule->count, 1) << "OK stores the schedule";
  const auto* iv = static_cast<const QoTUtInterval*>(td->schedule->entries[0]);
  EXPECT_NEAR(iv->start, from, 1e-3);
  EXPECT_NEAR(iv->stop, from + 600, 1e-3);
  ASSERT_NE(iv->extra, nullptr);
  EXPECT_EQ(static_cast<const QoTSnTarget*>(iv->extra)->targetData,
            QoUtGetInstData((kSc + "/Target/T1").c_str(), e));
}

// The area target's Export GIS Shapefile tool: the name typed and OK write the shapefile, and
// the project's reader finds the area's boundary in it.
TEST_F(QtClicks, ExportShapefileOkWritesTheAreaBoundary) {
  const std::string at = kSc + "/AreaTarget/At1";
  Run("NEW / */AreaTarget At1\n");
  QoErr e = 0;
  ASSERT_NE(QoUtGetInstData(at.c_str(), e), 0u);
  const double corners[3][2] = {{10, 20}, {10, 21}, {11, 21}};  // latitude, longitude (deg)
  QoTList* pts =
      QoUtListCreate([](void* p, QoErr& er) { QoMMemFree(p, er); }, nullptr, QO_LIST_APPEND, e);
  for (const auto& c : corners) {
    auto* p = static_cast<double*>(QoMMemAlloc(3, sizeof(double), e));
    p[0] = c[0] * M_PI / 180, p[1] = c[1] * M_PI / 180, p[2] = 0;
    QoUtListAddEntry(p, pts, e);
  }
  ExecFirst(at.c_str(), QO_LOCAL, "SetBoundary", reinterpret_cast<QoWord>(pts), e);
  ExecFirst(at.c_str(), QO_LOCAL, "BuildAreaDefinition", 0, e);
  QoUtListDelete(pts, e);
  ASSERT_EQ(e, 0u);
  auto* db = reinterpret_cast<const char*>(ExecFirst(at.c_str(), QO_UPLOCAL, "Database", 0, e));
  ASSERT_TRUE(db && *db && !e);
  const std::filesystem::path dir = db;
  ASSERT_TRUE(dir.string().rfind(root, 0) == 0 || dir.string().rfind(install, 0) == 0)
      << dir << ": a test folder";
  // Cancel writes nothing
  QWidget* w = OpenTool(*shell, at, "Export GIS Shapefile");
  ASSERT_NE(w, nullptr);
  ASSERT_NE(Button(w, QDialogButtonBox::Ok), nullptr) << "the tool applies with OK";
  ASSERT_NE(Button(w, QDialogButtonBox::Cancel), nullptr);
  ASSERT_TRUE(TypeInto(w, "id5", "area.shp"));
  QTest::mouseClick(Button(w, QDialogButtonBox::Cancel), Qt::LeftButton);
  Settle();
  EXPECT_FALSE(std::filesystem::exists(dir / "area.shp"));
  w = OpenTool(*shell, at, "Export GIS Shapefile");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(TypeInto(w, "id5", "area.shp"));
  QPointer<QWidget> closed = w;
  QTest::mouseClick(Button(w, QDialogButtonBox::Ok), Qt::LeftButton);
  Settle();
  EXPECT_TRUE(!closed || !closed->isVisible()) << "OK closes the tool";
  QoTShapeStore store;
  std::vector<std::string> lines;
  ASSERT_TRUE(QoUtShapeReadSet((dir / "area.shp").string(), (dir / "area.shx").string(),
                               (dir / "area.dbf").string(), store, lines))
      << (lines.empty() ? "" : lines[0]);
  ASSERT_EQ(store.recordCount, 1);
  const QoTShapeRecord& r = store.records[0];
  ASSERT_GE(r.pointCount, 3);
  for (const auto& c : corners) {
    bool found = false;
    for (int32_t i = 0; i < r.pointCount; ++i)
      found = found || (std::abs(r.points[2 * i] - c[0]) < 1e-6 &&
                        std::abs(r.points[2 * i + 1] - c[1]) < 1e-6);
    EXPECT_TRUE(found) << "the corner " << c[0] << ", " << c[1] << " is in the shapefile";
  }
  for (int32_t i = 0; i < r.pointCount; ++i) {
    EXPECT_GE(r.points[2 * i], 10 - 1e-6);
    EXPECT_LE(r.points[2 * i], 11 + 1e-6);
    EXPECT_GE(r.points[2 * i + 1], 20 - 1e-6);
    EXPECT_LE(r.points[2 * i + 1], 21 + 1e-6);
  }
}

// Clicks the view's row as a person selects it.
bool ClickRow(QWidget* w, const char* id, int row) {
  auto* view = w ? w->findChild<QAbstractItemView*>(id) : nullptr;
  if (!view || !view->model() || row >= view->model()->rowCount()) return false;
  const QRect r = view->visualRect(view->model()->index(row, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
  Settle();
  return view->selectionModel() && view->selectionModel()->isRowSelected(row, QModelIndex());
}

// The scenario's Import GIS Shapefile tool: the file picked, a record selected and OK make a
// facility at the record's point; Cancel makes none.
TEST_F(QtClicks, ImportShapefileOkMakesTheFacilityOfTheSelectedRecord) {
  // the fixture set in the scenario's database folder, where the tool looks (its file chooser
  // is not offered offscreen, so the name is typed)
  QoErr de = 0;
  auto* db = reinterpret_cast<const char*>(ExecFirst(kSc.c_str(), QO_UPLOCAL, "Database", 0, de));
  ASSERT_TRUE(db && *db && !de);
  const std::string dir = db;
  ASSERT_TRUE(dir.rfind(root, 0) == 0) << dir << ": a test folder";
  for (const char* ext : {".shp", ".shx", ".dbf"})
    std::filesystem::copy_file(std::string(PYX_TEST_DATA_DIR) + "/shapefile/cities" + ext,
                               dir + "/cities" + ext,
                               std::filesystem::copy_options::overwrite_existing);
  QoTShapeStore store;
  std::vector<std::string> lines;
  ASSERT_TRUE(QoUtShapeReadSet(dir + "/cities.shp", dir + "/cities.shx", dir + "/cities.dbf", store,
                               lines));
  ASSERT_GE(store.recordCount, 1);
  ASSERT_GE(store.records[0].pointCount, 1);
  const std::string fac = kSc + "/Facility/New_York_NY";
  QoErr e = 0;
  auto open = [&](QWidget*& w) -> std::string {
    w = OpenTool(*shell, kSc, "Import GIS Shapefile");
    if (!w) return "no tool";
    if (!Button(w, QDialogButtonBox::Ok) || !Button(w, QDialogButtonBox::Cancel))
      return "no OK and Cancel";
    if (!TypeInto(w, "id2", "cities.shp")) return "no file name field";
    // the kind chosen again reads the named set
    if (!Choose(w, "id4", "Target") || !Choose(w, "id4", "Facility"))
      return "no kinds to import as";
    if (Rows(w, "id6") != store.recordCount)
      return "the records are not listed: " + std::to_string(Rows(w, "id6"));
    if (!ClickRow(w, "id6", 0)) return "the first record is not selected";
    return "";
  };
  QWidget* w = nullptr;
  ASSERT_EQ(open(w), "");
  QTest::mouseClick(Button(w, QDialogButtonBox::Cancel), Qt::LeftButton);
  Settle();
  EXPECT_EQ(QoUtGetInstData(fac.c_str(), e), 0u) << "Cancel imports nothing";
  e = 0;
  ASSERT_EQ(open(w), "");
  QTest::mouseClick(Button(w, QDialogButtonBox::Ok), Qt::LeftButton);
  Settle();
  auto* f = reinterpret_cast<QoTFacility*>(QoUtGetInstData(fac.c_str(), e));
  ASSERT_NE(f, nullptr) << "OK makes the facility of the selected record";
  EXPECT_NEAR(f->latitude * 180 / M_PI, store.records[0].points[0], 1e-9);
  EXPECT_NEAR(f->longitude * 180 / M_PI, store.records[0].points[1], 1e-9);
  EXPECT_EQ(QoUtGetNumInst((kSc + "/Facility").c_str(), e), 5 + 1)
      << "only the selected record is imported";
}

// The scenario's Import Data tool: the file named and OK make the objects of its records, at
// their positions; Cancel makes none.
TEST_F(QtClicks, ImportDataOkMakesTheObjectsOfTheFile) {
  QoErr de = 0;
  auto* db = reinterpret_cast<const char*>(ExecFirst(kSc.c_str(), QO_UPLOCAL, "Database", 0, de));
  ASSERT_TRUE(db && *db && !de);
  const std::string dir = db;
  ASSERT_TRUE(dir.rfind(root, 0) == 0) << dir << ": a test folder";
  apptest::WriteFile(dir + "/records.txt",
                     "pyxImport\n"
                     "CLASS Facility\nNAME Ground Site 1\nDATA 40.5 -75.25 120\nDESC 1\nan "
                     "imported site\nCSED\nSSALC\n"
                     "CLASS Target\nNAME Buoy\nDATA -12.25 130.5 0\nDESC 0\nCSED\nSSALC\n");
  const std::string fac = kSc + "/Facility/Ground_Site_1", tgt = kSc + "/Target/Buoy";
  QoErr e = 0;
  auto name = [&](QWidget*& w) -> std::string {
    w = OpenTool(*shell, kSc, "Import Data");
    if (!w) return "no tool";
    if (!Button(w, QDialogButtonBox::Ok) || !Button(w, QDialogButtonBox::Cancel))
      return "no OK and Cancel";
    if (!TypeInto(w, "id2", "records.txt")) return "no file name field";
    return "";
  };
  QWidget* w = nullptr;
  ASSERT_EQ(name(w), "");
  QTest::mouseClick(Button(w, QDialogButtonBox::Cancel), Qt::LeftButton);
  Settle();
  EXPECT_EQ(QoUtGetInstData(fac.c_str(), e), 0u) << "Cancel imports nothing";
  e = 0;
  EXPECT_EQ(QoUtGetInstData(tgt.c_str(), e), 0u);
  e = 0;
  ASSERT_EQ(name(w), "");
  QPointer<QWidget> closed = w;
  QTest::mouseClick(Button(w, QDialogButtonBox::Ok), Qt::LeftButton);
  Settle();
  EXPECT_TRUE(!closed || !closed->isVisible()) << "OK closes the tool";
  auto* f = reinterpret_cast<QoTFacility*>(QoUtGetInstData(fac.c_str(), e));
  ASSERT_NE(f, nullptr) << "OK imports the facility";
  EXPECT_DOUBLE_EQ(f->latitude, 40.5 * M_PI / 180);
  EXPECT_DOUBLE_EQ(f->longitude, -75.25 * M_PI / 180);
  EXPECT_NEAR(f->altitude, 120, 1e-6);
  e = 0;
  auto* t = reinterpret_cast<QoTFacility*>(QoUtGetInstData(tgt.c_str(), e));
  ASSERT_NE(t, nullptr) << "OK imports the target";
  EXPECT_NE(t->isTarget, 0);
  EXPECT_DOUBLE_EQ(t->latitude, -12.25 * M_PI / 180);
  EXPECT_DOUBLE_EQ(t->longitude, 130.5 * M_PI / 180);
}

}  // namespace clicks

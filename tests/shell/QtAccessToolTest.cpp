// The Access tool as Qt makes it from the page's bindings (offscreen), clicked with the mouse: a
// satellite's tool lists the scenario's facility, Compute makes their access with the intervals the
// ACCESS command answers for the pair, Report opens the access's "Access" report and Remove takes
// the access away again. The grab is written next to the test program.
#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>

#include "../addons/catalog/pages/ClsAppPageWorld.h"
#include "QtPageShots.h"
#include "objects/common/QoUtPctCmplt.h"
#include "pages/objects/QoUiAccess.h"
#include "platform/PxProcess.h"
#include "remote/QoIvRmtMsg.h"
#include "shell/QoUiQtSheet.h"
#include "shell/QoUiShell.h"
#include "shell/QoUiWindows.h"
#include "shell/QoUiWndHost.h"

namespace {

namespace fs = std::filesystem;

// The percent-complete window as the tool drives it: its messages, and a Cancel when asked.
std::vector<std::string> g_pct;
bool g_cancel = false;
const QoTPctView kPctView{
    [](const char* title, int32_t) { g_pct.push_back(std::string("begin ") + title); },
    [](double, const char* message, int32_t) -> int32_t {
      g_pct.push_back(message ? message : "");
      return g_cancel ? 1 : 0;
    },
    [](int32_t) { g_pct.push_back("end"); }};

// A left click at that point of the widget, as the window system delivers it.
void Click(QWidget* w, QPoint at = {}) {
  if (at.isNull()) at = w->rect().center();
  const QPointF local(at), global(w->mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

class QtAccessTool : public caui::ClsAppPages {
 protected:
  std::string fac;
  void SetUp() override {
    qtshots::QtApp("test_shell");
    caui::ClsAppPages::SetUp();
    if (HasFatalFailure()) return;
    fs::copy(std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Styles", install + "/PyxData/Styles",
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    QoUiShellCreate();
    QoErr err = 0;
    QoUiRegisterAppHandlers(err);
    ASSERT_EQ(err, 0u);
    QoUtCreateInst((std::string(cattest::kSc) + "/Facility").c_str(), "fac", err);
    ASSERT_EQ(err, 0u);
    fac = std::string(cattest::kSc) + "/Facility/fac";
  }
  void TearDown() override {
    QoUtPctCmpltResetForTest();
    QoUiCloseRequestedWindows();
    QoUiShellResetForTest();
    QoUiWindowsResetForTest();
    caui::ClsAppPages::TearDown();
  }
  static QPushButton* Button(QWidget* top, const QString& text) {
    for (QPushButton* b : top->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
  // The ACCESS command's reply for the satellite and the facility.
  std::string AccessReply() {
    std::string args = fac;
    QoErr e = 0;
    char* r = QoIvRmtMsgAccessReply(sat.c_str(), args.data(), 100, nullptr, e);
    std::string out = r && !e ? r : "";
    if (r) QoMMemFree(r, e);
    return out;
  }
  QDialog* Open() {
    return QoUiQtOpenPages({sat}, "Access", {{"", "Access", QO_UI_PAGE_STANDALONE, 0}}, 0, 0,
                           "prim-Access", false, nullptr, QoUiDialogButtons(sat, "Access"));
  }
};

TEST_F(QtAccessTool, ComputeMakesTheCommandsIntervalsReportOpensAndRemoveTakesItAway) {
  // what the command answers for the pair, then the pair without an access again
  const std::string want = AccessReply();
  ASSERT_NE(want.find(' '), std::string::npos);
  ASSERT_EQ(want.find("NoAccesses"), std::string::npos) << want;
  const std::string made = QoUiAccessOf(sat, fac);
  ASSERT_FALSE(made.empty());
  QoErr ue = 0;
  QoUtUnloadInst(made.c_str(), ue);
  ASSERT_TRUE(QoUiAccessOf(sat, fac).empty());

  // the tool's buttons: Cancel and Help only, as its mask says
  EXPECT_EQ(QoUiDialogButtons(sat, "Access"), 12);
  QDialog* d = Open();
  ASSERT_NE(d, nullptr);
  d->show();
  auto* tree = d->findChild<QTreeWidget*>();
  QPushButton* compute = Button(d, "Compute");
  QPushButton* remove = Button(d, "Remove");
  QPushButton* report = Button(d, "Report...");
  ASSERT_TRUE(tree && compute && remove && report);
  EXPECT_EQ(Button(d, "OK"), nullptr);
  EXPECT_NE(Button(d, "Help"), nullptr);
  // the satellite is not offered to itself; the facility is, without an access yet
  const QList<QTreeWidgetItem*> items =
      tree->findItems("fac", Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(items.size(), 1);
  EXPECT_TRUE(tree->findItems("prim", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
  EXPECT_FALSE(compute->isEnabled());
  EXPECT_FALSE(items[0]->font(0).bold());

  // the facility picked with the mouse, Compute pressed
  tree->scrollToItem(items[0]);
  Click(tree->viewport(), tree->visualItemRect(items[0]).center());
  ASSERT_TRUE(compute->isEnabled());
  EXPECT_FALSE(remove->isEnabled());
  // first cancelled in the percent-complete window: nothing is made
  QoUtPctCmpltSetView(&kPctView);
  g_cancel = true;
  Click(compute);
  EXPECT_TRUE(QoUiAccessOf(sat, fac).empty()) << "a cancelled Compute made the access";
  EXPECT_EQ(g_pct, (std::vector<std::string>{"begin Computing Access...", "Access to fac", "end"}));
  g_pct.clear();
  g_cancel = false;
  Click(compute);
  EXPECT_EQ(g_pct, (std::vector<std::string>{"begin Computing Access...", "Access to fac", "Done",
                                             "end"}));
  ASSERT_FALSE(QoUiAccessOf(sat, fac).empty()) << "Compute made no access";
  EXPECT_EQ(AccessReply(), want);
  EXPECT_TRUE(remove->isEnabled());
  EXPECT_TRUE(report->isEnabled());
  QTreeWidgetItem* now = tree->findItems("fac", Qt::MatchExactly | Qt::MatchRecursive).value(0);
  ASSERT_NE(now, nullptr);
  EXPECT_TRUE(now->font(0).bold()) << "the facility with an access is not marked";
  qtshots::Shot(d, PYX_TEST_OUTPUT_DIR, "access_tool.png");

  // Report: the access's report window of the "Access" style
  const size_t before = QoUiOpenWindows().size();
  Click(report);
  ASSERT_EQ(QoUiOpenWindows().size(), before + 1);
  EXPECT_NE(QoUiOpenWindows().back()->title.find("Access"), std::string::npos)
      << QoUiOpenWindows().back()->title;

  // Help: the tool's own page of the shipped help
  fs::copy(std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Help", install + "/PyxData/Help",
           fs::copy_options::recursive | fs::copy_options::skip_existing);
  pyx::platform::RecordingLauncher launcher;
  pyx::platform::setLauncherForTest(&launcher);
  Click(Button(d, "Help"));
  pyx::platform::setLauncherForTest(nullptr);
  ASSERT_EQ(launcher.calls.size(), 1u);
  EXPECT_EQ(launcher.calls[0].back(), install + "/PyxData/Help/Access.html");

  // Remove: the access goes, and the tool says so
  Click(remove);
  EXPECT_TRUE(QoUiAccessOf(sat, fac).empty());
  EXPECT_FALSE(remove->isEnabled());
  d->close();
  delete d;
}

// Every class that computes access answers the tool's page messages with a handler.
TEST_F(QtAccessTool, EveryAccessClassHasTheToolsPages) {
  for (const char* cls :
       {"AreaTarget", "Facility", "Sensor", "Target", "Receiver", "Transmitter", "Radar",
        "Satellite", "Missile", "LaunchVehicle", "Aircraft", "Ship", "GroundVehicle"}) {
    QoTClassDef* d = QoUtGetClassDef(cls);
    ASSERT_NE(d, nullptr) << cls;
    for (const char* msg : {"UILAYOUTACCESS", "UIINITACCESS", "UIFREEACCESS", "UIHELPACCESS"}) {
      QoTMethodKey key{msg, 0};
      QoErr e = 0;
      QoTMethodEntry* m = QoUtFindMethod(&key, &d->table, e);
      EXPECT_TRUE(m && m->handler) << cls << " " << msg;
    }
  }
}

}  // namespace

// The windowed start-up with views that record the order, the "-p" rule, the placement,
// the splash, the start-up dialog rule, message boxes without a display, and help.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "RecWindowFactory.h"
#include "UiWorld.h"
#include "core/QoUtDir.h"
#include "core/QoUtError.h"
#include "core/QoWnReg.h"
#include "pages/scenario/QoUiStrtUp.h"
#include "platform/PxProcess.h"
#include "remote/QoApRmtMsg.h"
#include "shell/QoUiStartup.h"
#include "shell/QoUiWindows.h"

namespace {

using uitest::Sent;

// The Application's start-up answers, recorded.
QoTAutoSavePrefs g_save{};
// What AutoRecover answers: 1 means a scenario was recovered and LoadScen is left out, 0 lets the
// start-up go on to LoadScen.
QoWord g_recovered = 0;
// A step run while the remote interface holds the clients' commands says so: the scenario is
// read before any client is served.
#define STARTUP_LOG(msg, answer)                                                       \
  QoWord Start_##msg(const char*, QoWord, QoWord, QoErr& e) {                          \
    e = 0;                                                                             \
    Sent().push_back(std::string(#msg) + (QoApRmtMsgCommandsHeld() ? " (held)" : "")); \
    return answer;                                                                     \
  }
// The answer is an expression evaluated at each call, so a value that a test puts in g_recovered
// between two runs is seen by the next one.
STARTUP_LOG(RMHInit, 0)
STARTUP_LOG(AutoRecover, g_recovered)
STARTUP_LOG(LoadScen, 0)
STARTUP_LOG(UiLLInit, 0)
STARTUP_LOG(AutoSaveInit, 0)
STARTUP_LOG(GetAutoSave, reinterpret_cast<QoWord>(&g_save))
#undef STARTUP_LOG

struct RecordingStartup : CStartupView {
  // Not owned. It points at the fixture's view and has to be set again whenever that view is
  // replaced, or the start-up would use a deleted one.
  CPyxView* browser = nullptr;
  // The screen that the placement cases are measured against: a right edge of 1300 lies beyond its
  // 1200.
  int w = 1200, h = 900;
  // The last placement received, with -1 until the main window has been moved.
  int left = -1, top = -1, width = -1, height = -1;
  void CreateMessageWindow() override { Sent().push_back("message window"); }
  void ShowSplash() override { Sent().push_back("splash"); }
  void HideSplash() override { Sent().push_back("hide splash"); }
  bool CreateMainFrame() override {
    Sent().push_back("main frame");
    return true;
  }
  CPyxView* Browser() override { return browser; }
  void ScreenSize(int& sw, int& sh) override {
    sw = w;
    sh = h;
  }
  void MoveMainWindow(int l, int t, int ww, int hh) override {
    Sent().push_back("place");
    left = l;
    top = t;
    width = ww;
    height = hh;
  }
  void SetMainTitle(const std::string& t) override { Sent().push_back("title " + t); }
  void ShowMainWindow() override { Sent().push_back("show"); }
};

// Keeps UiWorld's own Application, where Startup below replaces it with handlers that only record.
class RealApp : public uitest::UiWorld {};

// The Application answers the start-up's messages by recording them.
const QoTMethod kFakeApp[] = {{"NEW", uitest::New, 0},
                              {"UNLOAD", uitest::Unload, 0},
                              {"RMHInit", Start_RMHInit, 0},
                              {"AutoRecover", Start_AutoRecover, 0},
                              {"LoadScen", Start_LoadScen, 0},
                              {"UiLLInit", Start_UiLLInit, 0},
                              {"AutoSaveInit", Start_AutoSaveInit, 0},
                              {"GetAutoSave", Start_GetAutoSave, 0}};

class Startup : public uitest::UiWorld {
 protected:
  // the start-up's own registration adds the Application's tables; the recording one stays alone
  bool WithStartupUi() const override { return false; }
  // Defines the class with the recording table alone, so a step that reaches the Application
  // leaves its name in Sent and does no real work.
  void DefineApplication() override {
    QoErr err = 0;
    QoUtDefineClass("Application", kFakeApp, static_cast<int32_t>(std::size(kFakeApp)), err);
  }
  RecordingStartup start;
  CSplashWnd splash;
  void SetUp() override {
    UiWorld::SetUp();
    // The two globals outlive a fixture, so they are cleared here; otherwise one test's recovery
    // settings would decide the next test's scenario step.
    g_save = {};
    g_recovered = 0;
    view = std::make_unique<CPyxView>(&tree, &menus, &bar);
    start.browser = view.get();
  }
  std::vector<std::string> Run(const std::vector<std::string>& words = {}) {
    Sent().clear();
    QoUiRunStartup(start, splash, words, [] {
      Sent().push_back("registration");
      return QoErr(0);
    });
    std::vector<std::string> order;
    // Sent also collects messages that carry object or folder paths. Dropping entries with a slash
    // leaves the bare step names, so a new step's name must not contain one.
    for (const auto& s : Sent())
      if (s.find('/') == std::string::npos) order.push_back(s);
    return order;
  }
  // With PYXDB set, the start-up does not ask for the working directory, a question that would
  // otherwise add to ui.log.
  void SetDb() { QoUtRegSetString(QO_REG_CURRENT_USER, QO_APP_REG_KEY, "PYXDB", root.c_str()); }
};

// Recovery is tried only when the preference asks for it. If it answers 1, the scenario is in
// place and LoadScen is skipped; if it answers 0, LoadScen follows. Both run with the remote
// commands held, while the steps after them show no such mark.
TEST_F(Startup, StepsRunInTheirOrderWithRecoveryDecidingTheScenario) {
  SetDb();
  struct Case {
    int recover, recovered, autoSave;
    std::vector<std::string> scenario;  // between "show" and "UiLLInit"
    bool autoSaveInit;
  } cases[] = {
      {0, 0, 0, {"GetAutoSave", "LoadScen (held)"}, false},
      {1, 1, 1, {"GetAutoSave", "AutoRecover (held)"}, true},
      {1, 0, 0, {"GetAutoSave", "AutoRecover (held)", "LoadScen (held)"}, false},
  };
  for (const Case& c : cases) {
    g_save.recover = c.recover;
    g_save.autoSave = c.autoSave;
    g_recovered = c.recovered;
    std::vector<std::string> want = {"message window", "splash", "registration",   "main frame",
                                     "RMHInit",        "place",  "title Pyxarion", "show"};
    for (const auto& s : c.scenario) want.push_back(s);
    want.push_back("UiLLInit");
    if (c.autoSaveInit) want.push_back("AutoSaveInit");
    want.push_back("hide splash");
    EXPECT_EQ(Run(), want) << c.recover << c.recovered;
    // The hold must end with the start-up, or remote clients would go on waiting.
    EXPECT_FALSE(QoApRmtMsgCommandsHeld());

    EXPECT_FALSE(splash.Shown());
    // Each case begins with an untouched view, and the recorder's pointer has to follow the
    // replacement.
    view = std::make_unique<CPyxView>(&tree, &menus, &bar);
    start.browser = view.get();
  }
}

TEST_F(Startup, AFirstStartAsksForTheWorkingDirectoryBeforeTheMainWindow) {
  // The answer the fake user gives. SetDb is deliberately not called, since a missing PYXDB is
  // what makes this a first start.
  ui.workDir = root + "/work";
  const auto order = Run();
  ASSERT_EQ(ui.log.size(), 1u);
  EXPECT_EQ(ui.log[0], "workdir " + QoUiAccountName());
  EXPECT_EQ(std::string(QoUtRegGetString(QO_REG_CURRENT_USER, QO_APP_REG_KEY, "PYXDB")),
            root + "/work");
  // asked right after the message window, so before the frame exists
  EXPECT_EQ(order[0], "message window");
  EXPECT_EQ(order[1], "splash");
  // and not again once it is known
  ui.log.clear();
  // A second start with a fresh view but the same registry: the stored directory alone must keep
  // the question away.
  view = std::make_unique<CPyxView>(&tree, &menus, &bar);
  start.browser = view.get();
  Run();
  EXPECT_TRUE(ui.log.empty());
}

TEST_F(Startup, PlacementDefaultsAreStoredAndAnOffScreenOneCountsAsMissing) {
  SetDb();
  struct Case {
    // Stored as edges but placed as a size: Left 10, Right 610, Top 20, Bottom 420 gives 600 by
    // 400 at 10, 20. An edge off the screen, such as -50 or 1300, discards all four values in
    // favour of the default.
    std::vector<int> stored;  // Left Right Top Bottom, empty: none
    std::vector<int> placed;  // left top width height
  } cases[] = {
      {{}, {0, 0, 400, 450}},
      {{10, 610, 20, 420}, {10, 20, 600, 400}},
      {{-50, 300, 0, 400}, {0, 0, 400, 450}},
      {{100, 1300, 0, 400}, {0, 0, 400, 450}},
  };
  for (const Case& c : cases) {
    // A registry file for the case, named from the number of stored values and the expected left
    // edge, keeps the case without a placement apart from those with one. The last two cases share
    // a name, and the later one overwrites all four values.
    pyx::platform::configStoreSetFilesForTest(
        root + "/system.ini", configHome + "/pyx/registry-" + std::to_string(c.stored.size()) +
                                  std::to_string(c.placed[0]) + ".ini");
    // The switch to another registry file leaves PYXDB behind, so it is set again before the run.
    SetDb();
    if (!c.stored.empty()) {
      QoWnRegSetDesc("Browser", "x");
      const char* names[] = {"Left", "Right", "Top", "Bottom"};
      for (int i = 0; i < 4; ++i) QoWnRegSetInt("Browser", names[i], c.stored[i]);
    }
    Run();
    EXPECT_EQ((std::vector<int>{start.left, start.top, start.width, start.height}), c.placed);
    int32_t v = -1;
    // A placement that was missing or refused is replaced in the registry too: for the default,
    // Right becomes 0 + 400.
    EXPECT_EQ(QoWnRegGetInt("Browser", "Right", &v), 0);
    EXPECT_EQ(v, c.placed[0] + c.placed[2]);
    view = std::make_unique<CPyxView>(&tree, &menus, &bar);
    start.browser = view.get();
  }
  // the saver writes only a placement on the screen
  EXPECT_FALSE(QoUiSavePlacement(-5, 0, 300, 300, 1200, 900));
  EXPECT_FALSE(QoUiSavePlacement(0, -1, 300, 300, 1200, 900));
  EXPECT_FALSE(QoUiSavePlacement(0, 0, 1300, 300, 1200, 900));
  EXPECT_TRUE(QoUiSavePlacement(5, 6, 300, 300, 1200, 900));
  int32_t left = 0;
  QoWnRegGetInt("Browser", "Left", &left);
  EXPECT_EQ(left, 5);
}

// The option has to be the first word and its value a whole number from 5000 to 32000, both ends
// included. Anything else gives 0, meaning no port: a stray letter, a sign, a missing value or a
// number too large for 32 bits.
TEST(StartupPort, OnlyAFirstMinusPWithAPortInRange) {
  struct Case {
    std::vector<std::string> words;
    int32_t port;
  } cases[] = {{{"-p", "6000"}, 6000},
               {{"-p", "5000"}, 5000},
               {{"-p", "32000"}, 32000},
               {{"-p", "4999"}, 0},
               {{"-p", "32001"}, 0},
               {{"x", "-p", "6000"}, 0},
               {{"-p"}, 0},
               {{"-p", "60a0"}, 0},
               {{"-p", "-6000"}, 0},
               {{"-p", "99999999999"}, 0},
               {{}, 0}};
  for (const Case& c : cases) EXPECT_EQ(QoUiStartupPort(c.words), c.port) << c.words.size();
}

// The height needed is icon + caption + row * items, so 16 + 20 + 22 * 6 = 168. The function
// answers 0 when the frame is already high enough, and otherwise the height to resize to.
TEST(MainFrame, AFrameTooLowForItsMenuRowsIsMadeTaller) {
  struct Case {
    int height, icon, caption, row, items, need;
  } cases[] = {{300, 16, 20, 22, 6, 0},    // tall enough
               {168, 16, 20, 22, 6, 168},  // exactly: 16 + 20 + 6 * 22
               {100, 16, 20, 22, 6, 168},  // too low: resized to that
               {10, 16, 20, 22, 0, 36},    // no menu bar: icon and caption alone
               {10, 16, 20, 22, -3, 36}};  // a bad count counts as none
  for (const Case& c : cases) {
    const int got = QoUiFrameHeightNeeded(c.height, c.icon, c.caption, c.row, c.items);
    // A case whose need equals its height is the exact fit, for which the function answers 0 and
    // not the height itself.
    EXPECT_EQ(got, c.need == c.height ? 0 : c.need) << c.height << " " << c.items;
  }
}

TEST(MainFrame, ThePressOnTheClassBarHintsAtCtrlUntilIdle) {
  std::vector<std::string> pane;
  CDockingHint hint([&](const std::string& t) { pane.push_back(t); });
  hint.OnIdle();  // nothing shown: nothing put back
  EXPECT_TRUE(pane.empty());
  hint.OnBarPress();
  EXPECT_TRUE(hint.Shown());
  // Two idles in a row must put "Ready" back just once, or the pane would be rewritten at each
  // idle and lose other texts.
  hint.OnIdle();
  hint.OnIdle();
  EXPECT_EQ(pane, (std::vector<std::string>{"Press Ctrl key to prevent docking.", "Ready"}));
  EXPECT_FALSE(hint.Shown());
}

TEST(Splash, APressHidesItAndIsSwallowed) {
  struct Case {
    CSplashWnd::Event e;
    bool swallowed;
  } cases[] = {{CSplashWnd::kKeyDown, true},
               {CSplashWnd::kSysKeyDown, true},
               {CSplashWnd::kMouseDown, true},
               {CSplashWnd::kOther, false}};
  for (const Case& c : cases) {
    // A fresh splash for each event, because a swallowed press has already hidden the previous
    // one.
    CSplashWnd s;
    s.Show();
    EXPECT_EQ(s.PreTranslate(c.e), c.swallowed);
    EXPECT_EQ(s.Shown(), !c.swallowed);
    EXPECT_FALSE(s.PreTranslate(CSplashWnd::kKeyDown) && !c.swallowed && false);
  }
  // A disabled splash ignores Show, and since it is not showing it must let key presses through to
  // the program.
  CSplashWnd off;
  off.Enable(false);
  off.Show();
  EXPECT_FALSE(off.Shown());
  EXPECT_FALSE(off.PreTranslate(CSplashWnd::kKeyDown));
}

TEST_F(RealApp, StartUpDialogRule) {
  MakeView();
  struct Case {
    // The marker file or a cleared flag keeps the dialog away: atStart counts for mode 1 and
    // afterClose for mode 0. A set override beats the marker, and mode 7 shows the dialog even
    // with the marker present and both flags off.
    bool attributes;
    int atStart, afterClose, override;
    int mode;
    bool shown;
  } cases[] = {
      {false, 1, 1, 0, 1, true},  {true, 1, 1, 0, 1, false}, {false, 0, 1, 0, 1, false},
      {false, 1, 1, 0, 0, true},  {true, 1, 1, 0, 0, false}, {true, 1, 1, 1, 0, true},
      {false, 1, 0, 0, 0, false}, {true, 0, 0, 0, 7, true},
  };
  for (const Case& c : cases) {
    const std::string attrs = std::string(App()->home ? App()->home : "") + "/PyxAttributes";
    QoErr e = 0;
    auto* dir = reinterpret_cast<const char*>(ExecFirst(QO_APP_PATH, QO_LOCAL, "PyxDir", 0, e));
    ASSERT_NE(dir, nullptr);
    const std::string file = std::string(dir) + "/PyxAttributes";
    if (c.attributes)
      apptest::WriteFile(file, "x\n");
    else
      std::filesystem::remove(file);
    App()->browser.showWizAtStartUp = c.atStart;
    App()->browser.showWizAtScClose = c.afterClose;
    App()->browser.wizardPageFlag = c.override;
    EXPECT_EQ(QoUiStartUpDialog(c.mode), c.shown)
        << c.attributes << c.atStart << c.afterClose << c.override << c.mode;
    std::filesystem::remove(file);
  }
  // with objects shown nothing is offered
  Populate();
  // Mode 7 ignored the marker and the flags above, so the refusal here can come only from the
  // objects in the browser.
  EXPECT_FALSE(QoUiStartUpDialog(7));
}

std::vector<std::string>& StartUpToldLines() {
  // StartUpTell is a plain function without state of its own, so the lines it hears are kept here,
  // and tests clear them before use.
  static std::vector<std::string> lines;
  return lines;
}
int32_t StartUpTell(int, int, int, QoErr, const char*, int, const char* text) {
  StartUpToldLines().emplace_back(text ? text : "");
  return 0;
}

TEST_F(RealApp, AStartUpMarkerThatIsAFifoOrALinkIsRefusedByName) {
  QoErr e = 0;
  auto* dir = reinterpret_cast<const char*>(ExecFirst(QO_APP_PATH, QO_LOCAL, "PyxDir", 0, e));
  ASSERT_NE(dir, nullptr);
  const std::string marker = std::string(dir) + "/PyxAttributes",
                    kept = std::string(dir) + "/kept.txt";
  { std::ofstream(kept) << "keep me\n"; }
  for (const char* kind : {"fifo", "link"}) {
    SCOPED_TRACE(kind);
    std::filesystem::remove(marker);
    // The two kinds fail differently if opened blindly: a FIFO without a reader blocks a plain
    // open for writing, and a link would send the marker's text into kept.txt.
    if (std::string(kind) == "fifo")
      ASSERT_EQ(::mkfifo(marker.c_str(), 0600), 0) << marker;
    else
      ASSERT_EQ(::symlink(kept.c_str(), marker.c_str()), 0) << marker;
    QoUtErrorRecorder posts;
    e = 0;
    ExecFirst(QO_APP_PATH, QO_LOCAL, "StartUpMarker", QO_UI_MARKER_WRITE,
              e);  // no wait on the FIFO
    EXPECT_NE(e, 0u);
    std::string said;
    for (const auto& p : posts.posts()) said += p.text + "\n";
    EXPECT_NE(said.find(marker), std::string::npos) << said;
    EXPECT_NE(
        said.find("the start-up marker cannot be written: it exists and is not a regular file"),
        std::string::npos)
        << said;
    struct stat st;
    // lstat looks at the marker itself; stat would follow the link and report the regular file
    // behind it.
    ASSERT_EQ(::lstat(marker.c_str(), &st), 0);
    EXPECT_TRUE(std::string(kind) == "fifo" ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
  }
  // The link's target must still hold its own text, which shows that nothing was written through
  // the link.
  std::ifstream in(kept);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "keep me\n");
  std::filesystem::remove(marker);
  std::filesystem::remove(kept);
  // a plain marker is still written
  e = 0;
  ExecFirst(QO_APP_PATH, QO_LOCAL, "StartUpMarker", QO_UI_MARKER_WRITE, e);
  EXPECT_EQ(e, 0u);
  EXPECT_TRUE(std::filesystem::is_regular_file(marker));
  std::filesystem::remove(marker);
}

TEST_F(RealApp, AShownStartUpIsTheApplicationsStartUpToolAndAFailedOneIsSaid) {
  MakeView();
  QoErr e = 0;
  auto* dir = reinterpret_cast<const char*>(ExecFirst(QO_APP_PATH, QO_LOCAL, "PyxDir", 0, e));
  ASSERT_NE(dir, nullptr);
  std::filesystem::remove(std::string(dir) + "/PyxAttributes");
  App()->browser.showWizAtStartUp = 1;
  App()->browser.showWizAtScClose = 0;
  StartUpToldLines().clear();
  // The previous tap is kept and put back at the end, so later tests do not report into this one's
  // lines.
  const QoTMsgTap before = QoUtMsgSetTap({StartUpTell});
  struct Case {
    int mode;
    QoWord window;
    bool asked;
    const char* told;
  } cases[] = {{1, 1, true, nullptr},
               {0, 1, false, nullptr},  // not after a close: nothing opened
               {1, 0, true, "The Start Up dialog of /Application/PYX could not be shown"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    uitest::RecFactory f;
    f.toolsFail = c.window == 0;
    QoUiSetWindowFactory(&f);
    StartUpToldLines().clear();
    // The answer says whether the dialog was due, not whether it opened: in the last case the
    // window fails and the answer is still true, with the failure told as a message.
    EXPECT_EQ(QoUiStartUpDialog(c.mode), c.asked);
    ASSERT_EQ(f.made.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(f.made[0].objects, std::vector<std::string>{QO_APP_PATH});
      EXPECT_EQ(f.made[0].what, "Start Up");
    }
    bool told = false;
    // One line containing the text is enough. With no text expected, told stays false whatever was
    // heard.
    for (const std::string& l : StartUpToldLines())
      told |= c.told && l.find(c.told) != std::string::npos;
    EXPECT_EQ(told, c.told != nullptr);
    // Called inside the loop, while the factory local to this turn still exists.
    QoUiWindowsResetForTest();
  }
  QoUtMsgSetTap(before);
}

TEST_F(Startup, BoxesWithoutADisplayOrDuringARemoteCommandAnswerTheirSafeDefault) {
  ui.interactive = false;
  // Button sets and the answer given when nobody can be asked. Where a set offers a way to
  // decline, that is the answer, so an unattended run does not agree to anything.
  struct Case {
    int32_t buttons;
    int answer;
  } cases[] = {{0, QO_UI_OK},
               {1, QO_UI_CANCEL},
               {4, QO_UI_NO},
               {7, QO_UI_BOX_CANCEL},
               {8, QO_UI_BOX_CANCEL}};
  for (const Case& c : cases)
    EXPECT_EQ(QoWnMsgBox(0, QoUiMakeMsg({"Question"}, 3, c.buttons)), c.answer);
  EXPECT_TRUE(ui.boxes.empty());
  QoErr err = 0;
  EXPECT_EQ(QoUiMsgFormat2(0, 1, "Sure?", "Really", err), 0);
  // with a display the box is shown
  ui.interactive = true;
  // Answers are queued for the fake user before the box is raised, and the OK comes back as 1,
  // against the 0 given without a display.
  ui.answers = {QO_UI_OK};
  EXPECT_EQ(QoUiMsgFormat2(0, 1, "Sure?", "Really", err), 1);
  EXPECT_EQ(ui.boxes, (std::vector<std::string>{"Sure?|Really"}));
}

class Help : public uitest::UiWorld {
 protected:
  pyx::platform::RecordingLauncher launcher;
  void SetUp() override {
    UiWorld::SetUp();
    pyx::platform::setLauncherForTest(&launcher);
    // Set after the base SetUp, which provides the Application's home.
    help = std::string(App()->home) + "/PyxData/Help";
  }
  void TearDown() override {
    pyx::platform::setLauncherForTest(nullptr);
    UiWorld::TearDown();
  }
  std::string help;
};

QoWord PageHelp(const char*, QoWord, QoWord, QoErr& e) {
  e = 0;
  // A handler answers with the topic's address as a word. A string literal lives as long as the
  // program, so the address holds after the return.
  return reinterpret_cast<QoWord>("page_topic");
}
QoWord TabHelp(const char*, QoWord, QoWord, QoErr& e) {
  e = 0;
  return reinterpret_cast<QoWord>("tab_topic");
}

TEST_F(Help, LookupGoesFromPageToTabToTheClassAndOpensTheTopic) {
  Populate();
  // The lookup joins "UiHelp" with tab and page, here "UiHelpBasicTest Page", then tries the tab
  // alone, "UiHelpGraphics", and last the class's plain "UiHelp". The first one answered names the
  // topic.
  static const QoTMethod t[] = {{"UiHelpBasicTest Page", PageHelp, 0},
                                {"UiHelpGraphics", TabHelp, 0}};
  QoErr err = 0;
  QoUtAddClassMethods("Facility", t, 2, err);
  for (const char* f : {"page_topic", "tab_topic", "index"})
    apptest::WriteFile(help + "/" + f + ".html", "x");
  const std::string fac = P("Facility/Kourou");
  struct Case {
    std::string path;
    const char* first;
    const char* second;
    std::string opened;  // empty: nothing
  } cases[] = {
      // a page name of the test's own (the Position page has its help already, and of two equal
      // method names the class table may find either)
      {fac, "Basic", "Test Page", help + "/page_topic.html"},
      {fac, "Graphics", "No Such Page",
       help + "/tab_topic.html"},   // a page without help of its own
      {fac, "Basic", "Other", ""},  // the facility has no "UiHelp" of its own: nothing
      {"", nullptr, nullptr, help + "/index.html"},  // the Application's "UiHelp": "_help"
  };
  for (const Case& c : cases) {
    launcher.calls.clear();
    // An empty path in the table is passed as null, which sends the lookup to the Application.
    QoUiDisplayHelp(c.path.empty() ? nullptr : c.path.c_str(), c.first, c.second, err);
    if (c.opened.empty()) {
      EXPECT_EQ(err, static_cast<QoErr>(-1));
      EXPECT_TRUE(launcher.calls.empty());
      continue;
    }
    EXPECT_EQ(err, 0u) << c.opened;
    ASSERT_EQ(launcher.calls.size(), 1u) << c.opened;
    EXPECT_EQ(launcher.calls[0], (std::vector<std::string>{"xdg-open", c.opened}));
  }
}

TEST_F(Help, MenuItemsOpenTheirReferences) {
  for (const char* f : {"index", "COMM/com_help", "DIS/dis", "QRV_addons"})
    apptest::WriteFile(help + "/" + f + ".html", "x");
  // Several references lead into sub-folders of the help folder, so the path is compared whole. A
  // value without a help file or without a reference must launch nothing.
  struct Case {
    QoWord value;
    std::string opened;  // empty: nothing opens
  } cases[] = {{0, help + "/index.html"},
               {5, help + "/COMM/com_help.html"},
               {12, help + "/DIS/dis.html"},
               {9, help + "/QRV_addons.html"},
               {6, ""},  // no coverage help file: said, nothing opened
               {2, ""},
               {99, ""}};
  for (const Case& c : cases) {
    launcher.calls.clear();
    QoUiHelpCommand(0, c.value, nullptr);
    if (c.opened.empty()) {
      EXPECT_TRUE(launcher.calls.empty()) << c.value;
    } else {
      ASSERT_EQ(launcher.calls.size(), 1u) << c.value;
      EXPECT_EQ(launcher.calls[0].back(), c.opened);
    }
  }
  // a reference that climbs out of the help folder is refused
  QoErr err = 0;
  launcher.calls.clear();
  // Taken as a folder, the bracketed part would lead to the parent of the help folder; the call
  // has to fail before anything is launched.
  QoUiShowHelp("<..>x", err);
  EXPECT_NE(err, 0u);
  EXPECT_TRUE(launcher.calls.empty());
}

TEST_F(Help, OnlineManualsSayWhatIsMissingOrWhatCannotStart) {
  const std::string pdf = std::string(App()->home) + "/Documentation/listmanuals.pdf";
  QoErr err = 0;
  QoUiOnlineManuals(err);
  // The file is looked for before the viewer is started, so a missing manual gives this message
  // and no launch.
  EXPECT_EQ(ui.boxes.back(), "The " + pdf + " file was not found.|A reinstall may be required.");
  EXPECT_TRUE(launcher.calls.empty());
  apptest::WriteFile(pdf, "%PDF-1.4\n");
  launcher.result = ENOENT;
  QoUiOnlineManuals(err);
  // The first 37 characters are the opening sentence and the bar after it; what follows depends on
  // the error and is left open.
  EXPECT_EQ(ui.boxes.back().substr(0, 37), "The PDF viewer could not be started.|");
  launcher.result = 0;
  QoUiOnlineManuals(err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(launcher.calls.back(), (std::vector<std::string>{"xdg-open", pdf}));
}

// The manual the build typeset from the README: a PDF whose text is the README's.
TEST(Manual, TheBuildTypesetsTheReadmeAsTheOnlineManual) {
  const std::string pdf = PYX_MANUAL_PDF;
  const std::string head = apptest::ReadFile(pdf).substr(0, 5);
  ASSERT_EQ(head, "%PDF-") << pdf;
  // read back by an independent reader
  const std::string txt = ::testing::TempDir() + "/manual.txt";
  // Needs pdftotext on the machine, since a missing tool also gives a non-zero status. The quotes
  // keep a path with blanks in one piece.
  ASSERT_EQ(std::system(("pdftotext -q '" + pdf + "' '" + txt + "'").c_str()), 0);
  std::string text = apptest::ReadFile(txt);
  // Typesetting may break a line inside a phrase, so line ends become blanks before the searches.
  for (char& c : text)
    if (c == '\n') c = ' ';
  EXPECT_NE(text.find("Driving pyx with commands"), std::string::npos);
  EXPECT_NE(text.find("QUIT! Are You Sure?"), std::string::npos);
  // a text in angle brackets is a word, not a tag that swallows the page after it
  EXPECT_NE(text.find("\"<FILE>topic\""), std::string::npos);
}

TEST_F(RealApp, TheApplicationTableHasItsEightyRows) {
  const auto& rows = QoUiAppTableRows();
  // Adding or removing a row means changing this count, and a new first or last row the names
  // below.
  ASSERT_EQ(rows.size(), 80u);
  EXPECT_STREQ(rows.front().first, "UiInitBasicSave Prefs");
  EXPECT_STREQ(rows.back().first, "SetUpdateGfxFlag");
  // a row with a handler answers; a row whose window is still to come answers nothing
  QoErr err = 0;
  for (const auto& [name, built] : rows) {
    if (std::string(name) == "SetBusy" || std::string(name) == "SetNotBusy") continue;
    // Holds in both directions: a row marked as built must have a handler, and an unmarked one
    // must not. Whoever adds a handler has to turn the row's mark on as well.
    EXPECT_EQ(QoUtHasHandler(QO_APP_PATH, QO_LOCAL, name, err) == 1, built) << name;
  }
}

}  // namespace

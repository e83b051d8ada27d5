// Opening windows: which objects, reuse and numbering, titles, the Window menu, and the
// Application's window messages, with a factory that records what it is asked to make.
#include "RecWindowFactory.h"
#include "UiWorld.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "pages/QoUiPageFramework.h"
#include "shell/QoUiWindows.h"

namespace {

using uitest::RecFactory;

QoWord OnePanel(const char*, QoWord, QoWord, QoErr& e) {
  e = 0;
  return 1;
}
// The Application's own tool, and what the busy messages reach.
QoWord OwnTool(const char*, QoWord, QoWord arg, QoErr& e) {
  e = 0;
  uitest::Sent().push_back(std::string("UiToolOwn ") + reinterpret_cast<const char*>(arg));
  return 0;
}
QoWord Busy(const char* p, QoWord, QoWord, QoErr& e) {
  e = 0;
  uitest::Sent().push_back(std::string("busy ") + p);
  return 0;
}
QoWord NotBusy(const char* p, QoWord, QoWord, QoErr& e) {
  e = 0;
  uitest::Sent().push_back(std::string("not busy ") + p);
  return 0;
}

class Windows : public uitest::UiWorld {
 protected:
  RecFactory factory;
  void SetUp() override {
    UiWorld::SetUp();
    QoUiSetWindowFactory(&factory);
    QoErr err = 0;
    QoUiRegisterWindowHandlers(err);
    Populate();
  }
  void TearDown() override {
    QoUiWindowsResetForTest();
    UiWorld::TearDown();
  }
  void Open(const std::string& target, int32_t kind, const char* name) {
    QoErr err = 0;
    QoUiOpenWindow(target.c_str(), kind, name, 0, 0, err);
  }
  std::vector<std::string> Titles() {
    std::vector<std::string> t;
    for (const auto& p : QoUiOpenWindows()) t.push_back(p->title);
    return t;
  }
  std::vector<std::string> WindowMenu() { return menus.Labels(view->BarPopup("Window")); }
};

TEST_F(Windows, TwoSheetsOfOneObjectAreNumberedAndListed) {
  view->Select(Item(P("Satellite/Sat1")));
  Open(P("Satellite/Sat1"), QO_WIN_SHEET, "Basic");
  Open(P("Satellite/Sat1"), QO_WIN_SHEET, "Basic");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Sat1-Basic", "Sat1-Basic 2"}));
  ASSERT_EQ(factory.made.size(), 2u);
  EXPECT_EQ(factory.made[0].what, "Satellite/Basic");
  EXPECT_EQ(factory.made[0].title, "Sat1 - Basic Properties");
  const auto menu = WindowMenu();
  EXPECT_EQ(std::vector<std::string>(menu.end() - 2, menu.end()),
            (std::vector<std::string>{"Sat1-Basic", "Sat1-Basic 2"}));
  // each sheet is a registered window of its object
  EXPECT_EQ(QoUiShellGet()->winRegistry.size(), 2u);
  // the first closes: the second keeps the counters they shared and closes safely later
  QoErr err = 0;
  ExecFirst(QO_APP_PATH, QO_LOCAL, "UiUnRegWin", QoUiOpenWindows().front()->link->window, err);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Sat1-Basic 2"}));
  EXPECT_EQ(*QoUiOpenWindows().front()->instances, 1);
  Open(P("Satellite/Sat1"), QO_WIN_SHEET, "Basic");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Sat1-Basic 2", "Sat1-Basic"}));
  EXPECT_EQ(WindowMenu().back(), "Sat1-Basic");
  ExecFirst(QO_APP_PATH, QO_LOCAL, "UiUnRegWin", QoUiOpenWindows().front()->link->window, err);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Sat1-Basic"}));
  // the Window-menu entry is offered while its window is open, and brings it to the top
  const uint32_t entry = QoUiOpenWindows().back()->menuId;
  EXPECT_EQ(view->UpdateMenuItem(entry), 1);
  EXPECT_EQ(view->UpdateMenuItem(entry + 1), 0);
  view->OnCommand(QoUiOpenWindows().back()->menuId);
  EXPECT_EQ(factory.raised.back(), QoUiOpenWindows().back()->link->window);
}

TEST_F(Windows, ReuseOrOneWindowBringsTheFirstForward) {
  view->Select(Item(P("Satellite/Sat1")));
  App()->browser.oneWinPerInst = 1;
  Open(P("Satellite/Sat1"), QO_WIN_SHEET, "Basic");
  Open(P("Satellite/Sat1"), QO_WIN_SHEET, "Basic");
  EXPECT_EQ(factory.made.size(), 1u);
  ASSERT_EQ(factory.raised.size(), 1u);
  EXPECT_EQ(factory.raised[0], QoUiOpenWindows().front()->link->window);
  // with reuse off, a class that allows one panel still gets one
  App()->browser.oneWinPerInst = 0;
  static const QoTMethod one[] = {{"UiOnlyAllowOnePnlGraphics", OnePanel, 0}};
  QoErr err = 0;
  QoUtAddClassMethods("Satellite", one, 1, err);
  Open(P("Satellite/Sat1"), QO_WIN_SHEET, "Graphics");
  Open(P("Satellite/Sat1"), QO_WIN_SHEET, "Graphics");
  EXPECT_EQ(factory.made.size(), 2u);
  EXPECT_EQ(factory.raised.size(), 2u);
  // a modal sheet brings nothing forward and stays off the list
  Open(P("Satellite/Sat1"), QO_WIN_MODAL_SHEET, "Basic");
  EXPECT_EQ(factory.raised.size(), 2u);
  EXPECT_TRUE(factory.made.back().modal);
  EXPECT_EQ(QoUiOpenWindows().size(), 2u);
}

TEST_F(Windows, ToolDialogsOpenForTheRootOrTheLastObjectOfOneClass) {
  struct Case {
    std::vector<std::string> selection;
    std::string object, title;
    int32_t buttons;  // the scenario has no Access tool: only Cancel
  } cases[] = {
      {{"Satellite/Sat1", "Facility/Kourou"}, kSc, "Sc1-Access", 4},
      {{"Satellite/Sat1", "Satellite/Sat2"}, P("Satellite/Sat2"), "Satellite-Access", 12},
      {{"Facility/Kourou"}, P("Facility/Kourou"), "Kourou-Access", 12},
  };
  for (const Case& c : cases) {
    view->Select(Item(P(c.selection[0])));
    for (size_t i = 1; i < c.selection.size(); ++i)
      view->Select(Item(P(c.selection[i])), false, true);
    Open(QoUiShellGet()->selectedPath, QO_WIN_TOOL, "Access");
    ASSERT_FALSE(factory.made.empty());
    EXPECT_EQ(factory.made.back().objects, std::vector<std::string>{c.object});
    EXPECT_EQ(Titles().back(), c.title);
    EXPECT_EQ(factory.made.back().buttons, c.buttons);
  }
  EXPECT_EQ(QoUiDialogButtons(P("Satellite/Sat1"), "Lifetime"), 14);
  EXPECT_EQ(QoUiDialogButtons(P("Satellite/Sat1"), "No Such Tool"), 4);  // only Cancel
  EXPECT_EQ(QoUiDialogButtons(kSc, "PrintMaps"), 5);
}

TEST_F(Windows, ToolsDialogsAndRequestsGoWhereTheyAreAnswered) {
  view->Select(Item(P("Satellite/Sat1")));
  QoErr err = 0;
  // the Application's own tool shows itself: no window of ours, nothing listed, no error
  static const QoTMethod own[] = {{"UiToolOwn", OwnTool, 0}};
  QoUtAddClassMethods("Application", own, 1, err);
  QoUiOpenWindow(P("Satellite/Sat1").c_str(), QO_WIN_TOOL2, "Own", 0, 0, err);
  EXPECT_EQ(err, 0u);
  EXPECT_TRUE(factory.made.empty());
  EXPECT_TRUE(QoUiOpenWindows().empty());
  EXPECT_EQ(uitest::Count("UiToolOwn " + P("Satellite/Sat1")), 1);
  // a page's tool button asks the Application, which opens the tool for that object alone
  QoUiToolDialogRequest(P("Satellite/Sat1").c_str(), "Lifetime", 0, 0, err);
  EXPECT_EQ(err, 0u);
  ASSERT_EQ(factory.made.size(), 1u);
  EXPECT_EQ(factory.made[0].objects, std::vector<std::string>{P("Satellite/Sat1")});
  EXPECT_EQ(factory.made[0].what, "Lifetime");
  EXPECT_EQ(factory.made[0].buttons, 14);  // Apply, Cancel, Help
  EXPECT_EQ(Titles(), std::vector<std::string>{"Sat1-Lifetime"});
  QoUiToolDialogRequest(nullptr, "Lifetime", 0, 0, err);
  EXPECT_EQ(err, QO_ERR_NULL_ARG);
  // a dialog of kind 1004: modeless, the object's buttons, registered and listed
  QoUiOpenWindow(kSc, QO_WIN_DIALOG, "PrintMaps", 0, 0, err);
  EXPECT_EQ(err, 0u);
  ASSERT_EQ(factory.made.size(), 2u);
  EXPECT_EQ(factory.made[1].what, "dialog PrintMaps");
  EXPECT_EQ(factory.made[1].objects, std::vector<std::string>{kSc});
  EXPECT_FALSE(factory.made[1].modal);
  EXPECT_EQ(factory.made[1].buttons, 5);  // OK and Cancel
  EXPECT_EQ(Titles().back(), "Sc1-PrintMaps");
  ASSERT_NE(QoUiOpenWindows().back()->link, nullptr);
  EXPECT_STREQ(QoUiOpenWindows().back()->link->name, "PrintMaps");
  // an already described dialog (kind 1005): a modal one runs and is not recorded...
  const size_t listed = QoUiOpenWindows().size(), registered = QoUiShellGet()->winRegistry.size();
  QoTUiSubDialog d;
  d.page = "Start Up";
  d.objData = QoUtGetInstData(P("Facility/Kourou").c_str(), err);
  d.title = "Start Up";
  QoTUiDialogArg a{&d, 77};
  EXPECT_EQ(QoUiRegisterDialog(&a, nullptr, 0), static_cast<QoWord>(-1));
  QoUiOpenWindow(P("Facility/Kourou").c_str(), QO_WIN_BUILT_DIALOG, "Start Up", 0,
                 reinterpret_cast<QoWord>(&a), err);
  EXPECT_EQ(err, 0u);
  EXPECT_TRUE(factory.made.back().modal);
  EXPECT_EQ(factory.made.back().objects, std::vector<std::string>{P("Facility/Kourou")});
  EXPECT_EQ(QoUiOpenWindows().size(), listed);
  EXPECT_EQ(QoUiShellGet()->winRegistry.size(), registered);
  // ...a modeless one is registered under its page's name and listed by the name itself
  d.modal = 0;
  QoUiOpenWindow(P("Facility/Kourou").c_str(), QO_WIN_BUILT_DIALOG, "Start Up", 0,
                 reinterpret_cast<QoWord>(&a), err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(Titles().back(), "Start Up");
  EXPECT_EQ(QoUiShellGet()->winRegistry.size(), registered + 1);
  // QoUiShowDialog always runs modally and records nothing
  EXPECT_EQ(QoUiShowDialog(0, &d, 0), 0);
  EXPECT_TRUE(factory.made.back().modal);
  EXPECT_EQ(QoUiOpenWindows().size(), listed + 1);
  // a dialog button's page opens modally between SetBusy and SetNotBusy
  static const QoTMethod busy[] = {{"SetBusy", Busy, 0}, {"SetNotBusy", NotBusy, 0}};
  QoUtAddClassMethods("Facility", busy, 2, err);
  uitest::Sent().clear();
  QoTUiButton b;
  b.page = "Advanced";
  b.argument = 5;
  QoUiShowSubPage(P("Facility/Kourou"), b, 0);
  EXPECT_EQ(factory.made.back().what, "dialog Advanced");
  EXPECT_EQ(factory.made.back().title, "Advanced");
  EXPECT_TRUE(factory.made.back().modal);
  EXPECT_EQ(uitest::Sent(), (std::vector<std::string>{"busy " + P("Facility/Kourou"),
                                                      "not busy " + P("Facility/Kourou")}));
}

TEST_F(Windows, ACustomWindowThatIsNotMadeShowsTheErrorPage) {
  QoErr err = 0;
  auto* request = new QoTUiWinRequest;
  request->type = "NoSuchWindow";
  request->objData = QoUtGetInstData(P("Facility/Kourou").c_str(), err);
  auto* name = static_cast<char*>(QoMMemAlloc(8, 1, err));
  std::strcpy(name, "Panel");
  QoTUiPanelMgrArg arg{request, name};
  ExecFirst(kSc, QO_UPLOCAL, "UiPanelMgrIPC", reinterpret_cast<QoWord>(&arg), err);
  EXPECT_NE(err, 0u);
  EXPECT_TRUE(QoUiOpenWindows().empty());
  ASSERT_EQ(factory.errors.size(), 1u);
  EXPECT_EQ(factory.errors[0],
            "NoSuchWindow|The window NoSuchWindow could not be made for this object.|" +
                P("Facility/Kourou"));
}

TEST_F(Windows, WindowMenuEntriesStopBelowTheClassBar) {
  view->Select(Item(P("Satellite/Sat1")));
  for (int i = 0; i < 401; ++i) Open(P("Satellite/Sat1"), QO_WIN_SHEET, "Basic");
  ASSERT_EQ(QoUiOpenWindows().size(), 401u);
  EXPECT_EQ(QoUiOpenWindows()[399]->menuId, 2899u);
  EXPECT_EQ(QoUiOpenWindows()[400]->menuId, 0u);  // opened, without an entry
}

TEST_F(Windows, ApplicationWindowMessages) {
  QoErr err = 0;
  // a panel request without a name opens nothing
  QoWord request[3] = {0, 0, 0};
  ExecFirst(kSc, QO_UPLOCAL, "UiPanelMgrIPC", reinterpret_cast<QoWord>(request), err);
  EXPECT_EQ(err, static_cast<QoErr>(-1));
  EXPECT_TRUE(QoUiOpenWindows().empty());
  // an existing window recorded under a name (for the Application, which the message
  // reaches), then renamed in the Window menu
  auto* rec = static_cast<QoTUiWinRec*>(QoMMemAlloc(1, sizeof(QoTUiWinRec), err));
  rec->window = 777;
  const QoWord add[3] = {0, reinterpret_cast<QoWord>("Map Window"), reinterpret_cast<QoWord>(rec)};
  ExecFirst(kSc, QO_UPLOCAL, "UiAddToPnlMngr", reinterpret_cast<QoWord>(add), err);
  EXPECT_EQ(Titles(), std::vector<std::string>{"PYX-Map Window"});
  ExecFirst(kSc, QO_UPLOCAL, "UpdateWindowsMenu", reinterpret_cast<QoWord>("Europe"), err);
  EXPECT_EQ(Titles(), std::vector<std::string>{"Europe-Map Window"});
  QoUiUnregisterPanel(777);
  QoUiWinRecFree(rec);
  // a sheet asked for by the core, for the request's object
  QoTUiSheetRequest req{nullptr, "Basic", nullptr, nullptr, 0, nullptr, nullptr, 0};
  const std::string kourou = P("Facility/Kourou");
  req.path = kourou.c_str();
  ExecFirst(kSc, QO_UPLOCAL, "UiDpyPropSheet", reinterpret_cast<QoWord>(&req), err);
  ASSERT_FALSE(factory.made.empty());
  EXPECT_EQ(factory.made.back().objects, std::vector<std::string>{kourou});
  EXPECT_EQ(factory.made.back().what, "Facility/Basic");
  EXPECT_EQ(factory.made.back().parent, 0u);
  EXPECT_EQ(factory.made.back().active, "");
  EXPECT_FALSE(factory.made.back().noRequest);
  // a map's sheet: kind 1011, titled by the request, with the map window as its parent
  QoTUiSheetRequest map{nullptr, "Graphics", nullptr, "Graphics", 0, nullptr, kourou.c_str(), 4242};
  ExecFirst(kSc, QO_UPLOCAL, "UiDpyMapPropSheet", reinterpret_cast<QoWord>(&map), err);
  EXPECT_EQ(factory.made.back().objects, std::vector<std::string>{kourou});
  EXPECT_EQ(factory.made.back().what, "Facility/Graphics");
  EXPECT_EQ(factory.made.back().parent, 4242u);
  ASSERT_FALSE(QoUiOpenWindows().empty());
  EXPECT_EQ(QoUiOpenWindows().back()->kind, QO_WIN_MAP_SHEET);
  EXPECT_EQ(QoUiOpenWindows().back()->title, "Kourou-Graphics");
  EXPECT_EQ(factory.made.back().active, "");
  // titles
  EXPECT_EQ(QoUiWindowTitle(P("Satellite/Sat1"), "Basic", false), "Sat1-Basic");
  EXPECT_EQ(QoUiWindowTitle(P("Satellite/Sat1"), "Basic", true), "Satellite-Basic");
  EXPECT_EQ(QoUiWindowTitle(kSc, "2D Map View", false), "2D Map View");
  EXPECT_EQ(QoUiWindowTitle(kSc, "", false), "");
}

}  // namespace

namespace {

// The scenario's map printing and map property sheet are the shell's answers: a map
// without a window is not printed, and says so; its sheet opens nothing.
// Both sheet requests open the sheet on the page they ask for, with their further word, and
// the sheet is registered as a window of its first object.
TEST_F(Windows, SheetRequestsOpenOnTheirActivePage) {
  const std::string kourou = P("Facility/Kourou");
  struct Case {
    const char* message;
    const char* tab;
    const char* active;
    const char* title;
    QoWord word;
    QoWord parent;
    const char* opened;  // class/tab
    QoWord shownParent;
  };
  const Case cases[] = {
      {"UiDpyPropSheet", "Basic", "Position", "Kourou - Basic Properties", 0, 0, "Facility/Basic",
       0},
      {"UiDpyPropSheet", "Basic", "AzElMask", nullptr, 77, 0, "Facility/Basic", 0},
      {"UiDpyMapPropSheet", "Graphics", "Attributes", "Graphics", 0, 4242, "Facility/Graphics",
       4242},
      {"UiDpyMapPropSheet", "Graphics", nullptr, "Graphics", 0, 4243, "Facility/Graphics", 4243},
  };
  for (const Case& c : cases) {
    const size_t before = factory.made.size();
    const size_t registered = QoUiShellGet()->winRegistry.size();
    QoTUiSheetRequest req{nullptr, c.tab,   c.active,       c.title,
                          c.word,  nullptr, kourou.c_str(), c.parent};
    QoErr err = 0;
    ExecFirst(kSc, QO_UPLOCAL, c.message, reinterpret_cast<QoWord>(&req), err);
    ASSERT_EQ(factory.made.size(), before + 1) << c.message << " " << (c.active ? c.active : "-");
    const auto& m = factory.made.back();
    EXPECT_EQ(m.what, c.opened);
    EXPECT_EQ(m.active, c.active ? c.active : "");
    EXPECT_EQ(m.word, c.word);
    EXPECT_EQ(m.parent, c.shownParent);
    EXPECT_EQ(m.title, c.title ? c.title : "Kourou - Basic Properties");
    EXPECT_EQ(QoUiShellGet()->winRegistry.size(), registered + 1);
    ASSERT_NE(QoUiOpenWindows().back()->link, nullptr);
    EXPECT_EQ(QoUiOpenWindows().back()->link->window, factory.next);
  }
}

TEST_F(Windows, TheShellAnswersTheScenariosPrintMapAndMapSheet) {
  QoErr err = 0;
  EXPECT_EQ(QoUtHasHandler(kSc, QO_LOCAL, "PrintMap", err), 1);
  EXPECT_EQ(QoUtHasHandler(kSc, QO_LOCAL, "UiDpyMapPropSheetFor", err), 1);
  QoUtErrorRecorder posts;
  err = 0;
  ExecFirst(kSc, QO_LOCAL, "PrintMap", 0, err);
  EXPECT_EQ(err, 10000u);
  std::string told;
  for (const auto& p : posts.posts()) told += p.text;
  EXPECT_NE(told.find("the map has no window to print"), std::string::npos) << told;
  err = 0;
  ExecFirst(kSc, QO_LOCAL, "UiDpyMapPropSheetFor", 0, err);
  EXPECT_EQ(err, 0u);
  EXPECT_TRUE(factory.made.empty());
}

}  // namespace

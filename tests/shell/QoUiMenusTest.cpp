// The run-time menus: labels, identifiers, advanced items, the Tools popup, enabling for
// the selection, Ctrl letters, the computed sub-menus and the class-bar buttons.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "UiWorld.h"
#include "platform/PxProcess.h"
#include "shell/QoUiMenuRules.h"

namespace {

// Drives the browser view's menus through a recording menu bar and tool bar and checks which items
// are numbered, shown, enabled and run. A test builds the view, with or without Populate's
// objects, selects tree items, then asks UpdateMenuItem about an identifier; that call answers the
// enable state and also brings the item's label and command up to date. Id searches the item
// tables and Shown the drawn popups, so the two can differ for one item. ExtApps, further down,
// adds a recording program launcher and fills the Application's list before the view is built.
class Menus : public uitest::UiWorld {
 protected:
  // The identifier of the item with that label below the top-level popup.
  uint32_t Id(const char* popup, const char* label) {
    // Reads the item tables, so an advanced item that is not drawn is found too. Labels are
    // compared whole and without marks: "Insert Link..." here, but "Insert &Link..." for Shown.
    QoTUiMenuItem* bar = QoPyxBrowser().menuBar;
    for (int32_t i = 0; i < bar->subItems->count; ++i) {
      auto* p = static_cast<QoTUiMenuItem*>(bar->subItems->entries[i]);
      if (std::strcmp(p->label, popup) != 0) continue;
      for (int32_t j = 0; j < p->subItems->count; ++j) {
        auto* it = static_cast<QoTUiMenuItem*>(p->subItems->entries[j]);
        if (it->label && std::strcmp(it->label, label) == 0)
          return static_cast<uint32_t>(it->commandId);
      }
    }
    // Zero means not found. Run-time identifiers start at 2000, so it cannot be mistaken for one
    // of them.
    return 0;
  }
  bool Shown(QoWord popup, const std::string& label) {
    // The drawn text is cut at its tab, so "&Save\tCtrl+S" matches "&Save"; without a tab, find
    // gives npos and substr keeps the whole label. The ampersand stays and must be in the label
    // asked for.
    for (const auto& l : menus.Labels(popup))
      if (l.substr(0, l.find('\t')) == label) return true;
    return false;
  }
};

// The mark goes before the mnemonic, and a literal ampersand ahead of it is doubled so that it is
// drawn and not taken as a mark: "Save & Exit" with x gives "Save && E&xit". In "A & B & C" the
// ampersand behind the marked B stays single. With no mnemonic, or one the label lacks, the label
// comes back unchanged.
TEST(MenuLabels, MnemonicAndAmpersandRule) {
  struct Case {
    const char* label;
    char mnemonic;
    const char* shown;
  } cases[] = {{"Save & Exit", 'x', "Save && E&xit"},    {"Open", 'O', "&Open"},
               {"Coverage Help", 'o', "C&overage Help"}, {"Close", 'Q', "Close"},
               {"A & B & C", 'B', "A && &B & C"},        {"Plain", 0, "Plain"}};
  for (const Case& c : cases) EXPECT_EQ(QoUiMenuMarkAccel(c.mnemonic, c.label), c.shown) << c.label;
}

TEST_F(Menus, BarPopupsIdentifiersAndAdvancedItems) {
  MakeView();
  std::vector<std::string> bar;
  for (auto& [p, l] : menus.bar) bar.push_back(l);
  // The order matters beyond this test: Tools is at index 3, and the Tools popup test reads
  // barEnabled[3].
  EXPECT_EQ(bar, (std::vector<std::string>{"&File", "&Edit", "&Properties", "&Tools", "&Window",
                                           "&Help"}));
  // run-time identifiers from 2000, in the order the builder meets the items
  const uint32_t save = Id("File", "Save"), saveAs = Id("File", "Save As...");
  EXPECT_GE(save, 2000u);
  EXPECT_EQ(saveAs, save + 1);
  // Run-time identifiers have to end below the range kept for windows, or one number could stand
  // for both.
  EXPECT_LT(view->NextRuntimeId(), static_cast<uint32_t>(QO_UI_FIRST_WINDOW_ID));
  EXPECT_EQ(menus.Labels(view->BarPopup("File"))[0].substr(0, 3), "New");
  // an advanced item has its identifier but no entry until the option is on
  const uint32_t link = Id("File", "Insert Link...");
  ASSERT_NE(link, 0u);
  const QoWord file = view->BarPopup("File");
  EXPECT_FALSE(Shown(file, "Insert &Link..."));
  // Turning the option on may draw the item but must not number it again: its identifier was given
  // when the menus were built, so the counter has to stand still over the refresh.
  const uint32_t next = view->NextRuntimeId();
  App()->browser.advancedMenuItems = 1;
  view->RefreshFileMenu();
  EXPECT_TRUE(Shown(file, "Insert &Link..."));
  EXPECT_EQ(Id("File", "Insert Link..."), link);
  EXPECT_EQ(view->NextRuntimeId(), next);
  // the shell's own Exit with its lower-case x
  EXPECT_TRUE(Shown(file, "E&xit"));
  // a label with a Ctrl letter shows it
  EXPECT_TRUE(Shown(file, "&Save")) << menus.Labels(file)[5];
  bool ctrlS = false;
  for (const auto& l : menus.Labels(file)) ctrlS |= l == "&Save\tCtrl+S";
  EXPECT_TRUE(ctrlS);
}

TEST_F(Menus, ToolsPopupKeepsNoLeadingOrDoubledSeparatorsAndGreysWhenEmpty) {
  Populate();
  const QoWord tools = view->ToolsPopup();
  for (const char* obj : {"Satellite/Sat1", "Facility/Kourou", "Satellite/Sat1/Sensor/Sn1"}) {
    view->Select(Item(P(obj)));
    const auto labels = menus.Labels(tools);
    ASSERT_FALSE(labels.empty()) << obj;
    EXPECT_NE(labels.front(), "-") << obj;
    // Starts at the second label because each is compared with the one before it; the check on
    // front covers a leading separator.
    for (size_t i = 1; i < labels.size(); ++i)
      EXPECT_FALSE(labels[i] == "-" && labels[i - 1] == "-") << obj;
  }
  // the Application offers no tool: the Tools entry is greyed
  view->Select(view->Root());
  // The popup has to be empty for the grey state to follow, and selecting the scenario afterwards
  // must bring the entry back, so the state is worked out anew with each selection.
  EXPECT_TRUE(menus.Labels(tools).empty());
  EXPECT_FALSE(menus.barEnabled[3]);
  view->Select(Item(kSc));
  EXPECT_TRUE(menus.barEnabled[3]);
}

TEST_F(Menus, EnableRuleBySelectionKind) {
  Populate();
  uitest::BuildPages("Satellite", {"UiLayoutGraphicsAttributes"});
  // Save (rule 0), Graphics (rule 1), Close/Remove (rule 3), Set as Default (rule 4)
  struct Case {
    std::vector<std::string> selection;
    // Expected answers for the four rules. Save accepts a single object, Graphics also accepts
    // several of one class, even below different parents, and the last two accept a mix of classes
    // as well.
    bool save, graphics, remove, setDefault;
  } cases[] = {
      {{"Satellite/Sat1"}, true, true, true, true},
      {{"Satellite/Sat1", "Satellite/Sat2"}, false, true, true, true},  // kind 2
      {{"Satellite/Sat1/Sensor/Sn1", "Satellite/Sat2/Sensor/Sn2"},
       false,
       true,
       true,
       true},                                                             // kind 1
      {{"Satellite/Sat1", "Facility/Kourou"}, false, false, true, true},  // kind 4
  };
  // The third case selects a sensor below each of two satellites. Item finds only what the tree
  // holds, so Sn2 is created and then added to the tree before the loop.
  Obj(P("Satellite/Sat2/Sensor/Sn2"));
  view->AddTreeObject(Item(P("Satellite/Sat2")), Data(P("Satellite/Sat2/Sensor/Sn2")), false);
  const uint32_t save = Id("File", "Save"), graphics = Id("Properties", "Graphics"),
                 remove = Id("File", "Close/Remove"), setDefault = Id("File", "Set as Default");
  for (const Case& c : cases) {
    view->Select(Item(P(c.selection[0])));
    // The first Select replaces the selection of the previous case; the last argument, true here,
    // adds to it instead.
    for (size_t i = 1; i < c.selection.size(); ++i)
      view->Select(Item(P(c.selection[i])), false, true);
    const std::string what = c.selection.back();
    EXPECT_EQ(view->UpdateMenuItem(save), c.save) << what;
    EXPECT_EQ(view->UpdateMenuItem(graphics), c.graphics) << what;
    EXPECT_EQ(view->UpdateMenuItem(remove), c.remove) << what;
    EXPECT_EQ(view->UpdateMenuItem(setDefault), c.setDefault) << what;
  }
  // kinds 3 and 5 (with the scenario) refuse all but rule 4
  view->Select(Item(kSc));
  view->Select(Item(P("Satellite/Sat1")), false, true);
  EXPECT_EQ(view->SelectionKind(), 5);
  EXPECT_FALSE(view->UpdateMenuItem(remove));
  EXPECT_TRUE(view->UpdateMenuItem(setDefault));
  // an identifier no item has is disabled
  EXPECT_EQ(view->UpdateMenuItem(2499), 0);
}

TEST_F(Menus, UiDisableQuestionAndLabelCallbacks) {
  Populate();
  // The identifier is fetched under the table's label before any update, because the label
  // callback renames the item to Open or Insert... according to the selection.
  const uint32_t open = Id("File", "Open/Insert");
  ASSERT_NE(open, 0u);
  // with the Application selected the item is Open, refused while a scenario is loaded
  view->Select(view->Root());
  EXPECT_EQ(view->UpdateMenuItem(open), 0);
  EXPECT_STREQ(view->MenuItem(open)->label, "Open");
  EXPECT_EQ(QoUiMenuDisableMessage(view->MenuItem(open)), "UiDisableFileOpen");
  view->Select(Item(kSc));
  EXPECT_EQ(view->UpdateMenuItem(open), 1);
  EXPECT_STREQ(view->MenuItem(open)->label, "Insert...");
  EXPECT_EQ(view->MenuItem(open)->commandData, QO_MENU_CMD_INSERT);
  const uint32_t close = Id("File", "Close/Remove");
  // Called for its effect on the label, so the answer is dropped; without it the label would still
  // be that of the earlier selection.
  view->UpdateMenuItem(close);
  EXPECT_STREQ(view->MenuItem(close)->label, "Close");
  view->Select(Item(P("Target/Greenwich")));
  view->UpdateMenuItem(close);
  EXPECT_STREQ(view->MenuItem(close)->label, "Remove");
  EXPECT_EQ(view->MenuItem(close)->commandData, QO_MENU_CMD_REMOVE);
  // the status prompt: label, parent menu and the current object
  EXPECT_EQ(view->CommandPrompt(Id("File", "Save")), "Save \nFile for Greenwich");
  // The next free identifier belongs to no item yet, which makes it a sure way to get the idle
  // prompt.
  EXPECT_EQ(view->CommandPrompt(view->NextRuntimeId()), "Ready");
}

TEST_F(Menus, CtrlLetterRunsTheFirstEnabledItemOfThatLetter) {
  MakeView();
  // the Application without a scenario: Ctrl+O is Open
  view->Select(view->Root());
  uint32_t id = view->CtrlLetterTarget('o');
  ASSERT_NE(id, 0u);
  EXPECT_STREQ(view->MenuItem(id)->label, "Open");
  Populate();
  uitest::BuildPages("Satellite", {"UiLayoutOrbit WizardIntro"});
  view->Select(Item(P("Satellite/Sat1")));
  // Upper case here and lower case above: the letter's case makes no difference. With a satellite
  // selected the target moves from Open to Orbit Wizard.
  id = view->CtrlLetterTarget('O');
  ASSERT_NE(id, 0u);
  EXPECT_STREQ(view->MenuItem(id)->label, "Orbit Wizard");
  // Ctrl+S saves the selection
  id = view->CtrlLetterTarget('S');
  EXPECT_STREQ(view->MenuItem(id)->label, "Save");
  uitest::Sent().clear();
  EXPECT_TRUE(view->OnCtrlLetter('s'));
  EXPECT_EQ(uitest::CountPrefix("SAVE " + P("Satellite/Sat1")), 1);
  // a letter nothing carries does nothing
  EXPECT_FALSE(view->OnCtrlLetter('y'));
}

TEST_F(Menus, ToolBarItemIsEnabledOnlyWhileTheBarIsHidden) {
  MakeView();
  uint32_t id = Id("Window", "ToolBar");
  ASSERT_NE(id, 0u);
  // This is the fixture's recording tool bar, not the menu bar. The item can only bring a hidden
  // bar back, so it has nothing to do while the bar is visible.
  bar.visible = true;
  EXPECT_EQ(view->UpdateMenuItem(id), 0);
  bar.visible = false;
  EXPECT_EQ(view->UpdateMenuItem(id), 1);
}

TEST_F(Menus, NewAndLastLoadedSubMenus) {
  Populate();
  view->Select(Item(kSc));
  QoErr err = 0;
  // Takes a null list as an empty one, so a builder that answers 0 compares as no labels.
  auto labels = [&](QoTList* l) {
    std::vector<std::string> out;
    for (int32_t i = 0; l && i < l->count; ++i)
      out.push_back(static_cast<QoTUiMenuItem*>(l->entries[i])->label);
    return out;
  };
  // The builder hands over a list as a word. The caller owns it and deletes it, and 0 means there
  // is nothing to offer.
  auto* made = reinterpret_cast<QoTList*>(QoUiBuildNewMenu(nullptr, err));
  // Sensor is missing because it goes below a satellite or facility, not directly below the
  // scenario.
  EXPECT_EQ(labels(made), (std::vector<std::string>{"Facility", "Satellite", "Target"}));
  QoUtListDelete(made, err);
  // the Application with a scenario loaded: nothing new
  view->Select(view->Root());
  EXPECT_EQ(QoUiBuildNewMenu(nullptr, err), 0);
  // two objects selected: nothing
  view->Select(Item(P("Satellite/Sat1")));
  view->Select(Item(P("Satellite/Sat2")), false, true);
  EXPECT_EQ(QoUiBuildNewMenu(nullptr, err), 0);
  // Last Loaded leaves out scenario files while a scenario is loaded
  ExecFirst(QO_APP_PATH, QO_LOCAL, "UiLLInit", 0, err);
  apptest::WriteFile(root + "/Sc1.sc", "x\n");
  apptest::WriteFile(root + "/Sat1.sa", "x\n");
  QoUiLastLoadedAdd(kSc, root.c_str(), "Scenario");
  QoUiLastLoadedAdd(P("Satellite/Sat1").c_str(), root.c_str(), "Satellite");
  view->Select(Item(kSc));
  made = reinterpret_cast<QoTList*>(QoUiBuildLastLoadedMenu(nullptr, err));
  EXPECT_EQ(labels(made), (std::vector<std::string>{root + "/Sat1.sa"}));
  QoUtListDelete(made, err);
  // rebuilding again and again reuses the identifiers
  const uint32_t next = view->NextRuntimeId();
  // Six hundred rounds make even one identifier lost per rebuild show up as a counter 600 too
  // high.
  for (int i = 0; i < 600; ++i) QoUiRebuildMenus();
  EXPECT_EQ(view->NextRuntimeId(), next);
}

TEST_F(Menus, ClassBarButtonsFollowTheSelection) {
  Populate();
  auto button = [&](const char* cls) {
    for (auto& [id, b] : bar.buttons)
      if (b.cls == cls) return id;
    return 0u;
  };
  // A satellite or facility selection allows a sibling or a sensor below it. A selected sensor
  // allows only another sensor, a mixed selection nothing, and Scenario stays off while one is
  // loaded.
  struct Case {
    std::vector<std::string> selection;
    bool satellite, sensor, facility, scenario;
  } cases[] = {
      {{"Satellite/Sat1"}, true, true, true, false},
      {{"Facility/Kourou"}, true, true, true, false},
      {{"Satellite/Sat1/Sensor/Sn1"}, false, true, false, false},
      {{"Satellite/Sat1", "Facility/Kourou"}, false, false, false, false},
  };
  for (const Case& c : cases) {
    view->Select(Item(P(c.selection[0])));
    for (size_t i = 1; i < c.selection.size(); ++i)
      view->Select(Item(P(c.selection[i])), false, true);
    EXPECT_EQ(view->IsNewButtonEnabled(button("Satellite")), c.satellite) << c.selection.back();
    EXPECT_EQ(view->IsNewButtonEnabled(button("Sensor")), c.sensor) << c.selection.back();
    EXPECT_EQ(view->IsNewButtonEnabled(button("Facility")), c.facility) << c.selection.back();
    EXPECT_EQ(view->IsNewButtonEnabled(button("Scenario")), c.scenario) << c.selection.back();
  }
  // the Application with its scenario: every button off
  view->Select(view->Root());
  for (auto& [id, b] : bar.buttons) EXPECT_FALSE(view->IsNewButtonEnabled(id)) << b.cls;
}

}  // namespace

namespace {

class ExtApps : public Menus {
 protected:
  pyx::platform::RecordingLauncher launcher;
  void SetUp() override {
    Menus::SetUp();
    pyx::platform::setLauncherForTest(&launcher);
  }
  void TearDown() override {
    // The platform holds the address of a member of this fixture, so it is taken back before the
    // fixture goes.
    pyx::platform::setLauncherForTest(nullptr);
    Menus::TearDown();
  }
  // The entries stay the test's own: the Application's list only points at them.
  void AddApp(QoTExtApp* app) {
    QoErr err = 0;
    // The list is made with the first entry, since NoListNoSubMenu depends on a null list giving
    // no sub-menu. QoUtListNoFree keeps the list from freeing entries that are static in the test.
    if (!App()->extApps)
      App()->extApps = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
    QoUtListAddEntry(app, App()->extApps, err);
  }
  QoTUiMenuItem* Sub(const char* popup, const char* label) {
    QoTUiMenuItem* bar = QoPyxBrowser().menuBar;
    for (int32_t i = 0; i < bar->subItems->count; ++i) {
      auto* p = static_cast<QoTUiMenuItem*>(bar->subItems->entries[i]);
      // The popup's name is part of the loop condition, so other popups are passed over without a
      // step, and one without items is not read.
      for (int32_t j = 0;
           std::strcmp(p->label, popup) == 0 && p->subItems && j < p->subItems->count; ++j) {
        auto* it = static_cast<QoTUiMenuItem*>(p->subItems->entries[j]);
        if (it->label && std::strcmp(it->label, label) == 0) return it;
      }
    }
    return nullptr;
  }
};

TEST_F(ExtApps, NoListNoSubMenu) {
  MakeView();
  EXPECT_EQ(Sub("File", "External Apps"), nullptr);
  EXPECT_FALSE(Shown(view->BarPopup("File"), "External Apps"));
}

TEST_F(ExtApps, SubMenuListsTheApplicationsBeforeExitAndRunsTheirCommandLines) {
  // Static, because the Application's list keeps pointers to these entries and does not copy them.
  static char plotter[] = "Plotter", plotLine[] = "gnuplot -persist \"my plot.gp\"";
  static char notes[] = "Notes", edit[] = "mousepad notes.txt";
  static QoTExtApp apps[] = {{plotter, plotLine}, {notes, edit}};
  AddApp(&apps[0]);
  AddApp(&apps[1]);
  MakeView();
  const std::vector<std::string> file = menus.Labels(view->BarPopup("File"));
  const auto at = std::find(file.begin(), file.end(), "External Apps");
  ASSERT_NE(at, file.end());
  // Guards at[1] and at[2] below: the sub-menu, a separator and Exit must still follow within the
  // list.
  ASSERT_GE(file.end() - at, 3);
  EXPECT_EQ(at[1], "-");
  EXPECT_EQ(at[2], "E&xit");
  QoTUiMenuItem* sub = Sub("File", "External Apps");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->type, QO_MENU_POPUP);
  EXPECT_EQ(menus.Labels(sub->menuObject), (std::vector<std::string>{"Plotter", "Notes"}));
  // offered whatever is selected, and run as the user typed it, without a shell
  auto* plot = static_cast<QoTUiMenuItem*>(sub->subItems->entries[0]);
  Populate();
  view->Select(Item(P("Satellite/Sat1")));
  EXPECT_EQ(view->UpdateMenuItem(static_cast<uint32_t>(plot->commandId)), 1);
  EXPECT_TRUE(view->OnCommand(static_cast<uint32_t>(plot->commandId)));
  ASSERT_EQ(launcher.calls.size(), 1u);
  // The quotes group "my plot.gp" into one argument and are themselves dropped, so the line
  // becomes three words.
  EXPECT_EQ(launcher.calls[0], (std::vector<std::string>{"gnuplot", "-persist", "my plot.gp"}));
  // a program that cannot start is said, not taken as run
  launcher.result = ENOENT;
  EXPECT_EQ(QoUiRunExternalApp(0, plot->commandData, plot), 0u);
}

}  // namespace

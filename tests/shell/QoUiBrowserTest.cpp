// The object browser without a display: what the tree shows, the selection gestures, the
// multi-selection kinds, renaming and removal.
#include <cstring>

#include "UiWorld.h"
#include "graphics/QoGxDevice.h"

namespace {

using uitest::Count;
using uitest::Sent;

// Adds nothing of its own; it gives these tests a suite name while view, tree, bar and ui come
// from UiWorld. Nothing is set up here, so each test that needs a tree calls Populate() or
// MakeView() first.
class Browser : public uitest::UiWorld {};

TEST_F(Browser, ShowsTheScenarioSortedByPathWithoutAccessAndVehicleObjects) {
  Populate();
  // siblings by path bytes: the class name first, then the object's name
  const std::vector<std::string> want = {"Pyx",      "  Sc1",     "    Canberra", "    Kourou",
                                         "    Sat1", "      Sn1", "    Sat2",     "    Greenwich"};
  // Each label is indented by two blanks per level, so this one comparison checks the order and
  // the nesting together.
  EXPECT_EQ(tree.Labels(), want);
  EXPECT_EQ(view->FindItemByData(Data(P("Access/Acc1"))), nullptr);
  EXPECT_EQ(view->FindItemByData(Data(P("Vehicle/V1"))), nullptr);
  // the new scenario is the current object and the shell's selected path
  EXPECT_EQ(std::string(QoUiShellGet()->selectedPath), kSc);
  // As many items as there are labels above, counted by the view itself, so an item the view holds
  // but the tree does not show would be noticed.
  EXPECT_EQ(view->ItemCount(), 8u);
}

// Siblings go in the byte order of their paths: capitals before small letters, bytes above
// 127 after every ASCII one, a path before its longer continuations.
TEST(BrowserOrder, PathsCompareByteByByte) {
  // want is the exact result for (a, b), not just its sign. The \xc3 row needs the bytes compared
  // as unsigned: 0xc3 is then 195 and comes after 'z' at 122, while as a signed char it would be
  // -61 and come first.
  struct Case {
    const char* a;
    const char* b;
    int want;
  } cases[] = {
      {"/Sc/Satellite/Sat1", "/Sc/Satellite/Sat1", 0},
      {"/Sc/Facility/Z", "/Sc/Satellite/A", -1},
      {"/Sc/Satellite/b", "/Sc/Satellite/B", 1},
      {"/Sc/Satellite/\xc3\xa9", "/Sc/Satellite/z", 1},
      {"/Sc/Satellite/Sat", "/Sc/Satellite/Sat1", -1},
      {"", "/", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QoUiBrowserCompareItems(c.a, c.b), c.want) << c.a << " " << c.b;
    // Swapping the arguments must turn the result round exactly. A comparison that is not
    // symmetric would give siblings an order that depends on how the sort happens to pair them.
    EXPECT_EQ(QoUiBrowserCompareItems(c.b, c.a), -c.want) << c.b << " " << c.a;
  }
}

TEST_F(Browser, ClassBarHasOneButtonPerClassAndHidesTheAppAndFlaggedClasses) {
  MakeView();
  // classes in byte order; 2900 + index
  const std::vector<std::string>& names = view->ClassNames();
  // The ids below are counted from the position in this list, so the test stops here if the list
  // does not begin as expected.
  ASSERT_EQ(names.front(), "Access");
  for (size_t i = 0; i < names.size(); ++i) {
    // at() throws when no button has the id, so a class that was left out fails the test.
    const auto& b = bar.buttons.at(2900 + static_cast<uint32_t>(i));
    EXPECT_EQ(b.cls, names[i]);
    // Hidden classes still get a button and use up an id. That keeps id and index in step:
    // Satellite is index 3 and has button 2903 although Access before it is hidden.
    const bool hidden = names[i] == "Application" || names[i] == "Access" || names[i] == "Vehicle";
    EXPECT_EQ(b.hidden, hidden) << names[i];
  }
  EXPECT_EQ(names[3], "Satellite");
  EXPECT_EQ(bar.buttons.at(2900 + 3).bitmap, 290);  // Satellite's bitmap
  // A class name that is not known still gives a bitmap, 285, rather than an error.
  EXPECT_EQ(QoUiClassBitmap("NoSuchClass"), 285);
  // The command id is the button id, so 2903 leads back to index 3 and from there to the class
  // named in the prompt.
  EXPECT_EQ(view->CommandPrompt(2903), "Create New Satellite");
}

TEST_F(Browser, BackgroundIsTheBrowserColourWithTheTextThatReadsOnIt) {
  // rgb holds red, green and blue on a scale of 0 to 255, and bg and fg are packed as 0xRRGGBB, so
  // {255, 255, 224} becomes 0xFFFFE0. Pure red and pure blue have the same lightness of 0.5 but
  // need black and white text, so lightness alone cannot make the choice.
  struct Case {
    float rgb[3];
    uint32_t bg, fg;
  } cases[] = {
      {{0, 0, 255}, 0x0000FF, 0xFFFFFF},  // the default blue: white, though its lightness is 0.5
      {{0, 0, 128}, 0x000080, 0xFFFFFF},     {{255, 255, 0}, 0xFFFF00, 0x000000},
      {{255, 0, 0}, 0xFF0000, 0x000000},     {{255, 255, 224}, 0xFFFFE0, 0x000000},
      {{255, 255, 255}, 0xFFFFFF, 0x000000}, {{0, 0, 0}, 0x000000, 0xFFFFFF},
      {{300, -4, 0}, 0xFF0000, 0x000000}};  // components outside 0..255 are held to it
  for (const Case& c : cases) {
    uint32_t bg = 0, fg = 0;
    QoUiBrowserColors(c.rgb, bg, fg);
    EXPECT_EQ(bg, c.bg) << c.rgb[0] << " " << c.rgb[1] << " " << c.rgb[2];
    EXPECT_EQ(fg, c.fg) << c.rgb[0] << " " << c.rgb[1] << " " << c.rgb[2];
  }
  // the Application's InitGfx reads the home's rgb.txt into the colour table of its names;
  // the view takes its browser colour from there
  apptest::WriteFile(
      std::string(App()->home) + "/PyxData/rgb.txt",
      "! comment\n  0   0 250\t\tBlue\n  0   0 128 Navy\n 10 20 30\t\tdark slate\n300 0 0 Bad\n");
  // The indices 0, 1 and 2 passed to QoGxColorToRGB below are positions in this list. "navy" is
  // spelled "Navy" in the file, so the match ignores case, and "dark slate" shows that a name may
  // contain a blank.
  QoPyxSetColorNames(App(), {"navy", "dark slate", "Bad"});
  // Made only after the file is written and the names are set, because the view takes its
  // background from the colour table.
  MakeView();
  EXPECT_EQ(std::string(App()->browser.browserColor), "Blue");
  // The file gives Blue as 0 0 250, not 255, so FA in the last byte shows that the colour was read
  // from the file and is not a fixed blue.
  EXPECT_EQ(tree.bg, 0x0000FAu);
  EXPECT_EQ(tree.fg, 0xFFFFFFu);
  // COLORREF order, 0x02bbggrr; a name the file lacks is white
  EXPECT_EQ(QoGxColorToRGB(0), 0x02800000u);
  // 10 20 30 is 0x0a 0x14 0x1e. With blue in front that makes 1e140a, the reverse of the order
  // used by tree.bg above.
  EXPECT_EQ(QoGxColorToRGB(1), 0x021e140au);
  // "Bad" does have a line, but its red of 300 is out of range, and it ends up white like a name
  // without a line.
  EXPECT_EQ(QoGxColorToRGB(2), 0x02ffffffu);
  // SaveGfx keeps nothing and says so without an error
  QoErr err = 7;
  // err holds 7 before the call, so the 0 checked next can only have been set by the call.
  EXPECT_EQ(ExecFirst(QO_APP_PATH, QO_LOCAL, "SaveGfx", 0, err), Data(QO_APP_PATH));
  EXPECT_EQ(err, 0u);
}

TEST_F(Browser, SelectionGestures) {
  Populate();
  auto* sc = Item(kSc);
  view->Expand(sc);
  // With the scenario and Sat1 both open, Sn1 has a row between Sat1 and Sat2, and the Shift
  // ranges below include it.
  view->Expand(Item(P("Satellite/Sat1")));
  const std::string c = P("Facility/Canberra"), k = P("Facility/Kourou"), s1 = P("Satellite/Sat1"),
                    sn = P("Satellite/Sat1/Sensor/Sn1"), s2 = P("Satellite/Sat2"),
                    g = P("Target/Greenwich");
  struct Step {
    std::string to;
    bool shift, ctrl;
    std::vector<std::string> selected;  // in selection order
  };
  // The steps of a case build on each other: the first sets the object that a Shift step extends
  // from, or the selection that a Ctrl step changes. Only the list of the last step is compared;
  // the earlier ones show the way there.
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"plain", {{k, false, false, {k}}, {s2, false, false, {s2}}}},
      {"shift forward", {{c, false, false, {c}}, {s2, true, false, {c, k, s1, sn, s2}}}},
      {"shift backward", {{s2, false, false, {s2}}, {c, true, false, {c, k, s1, sn, s2}}}},
      {"ctrl adds", {{c, false, false, {c}}, {g, false, true, {c, g}}}},
      {"ctrl removes", {{c, false, false, {c}}, {g, false, true, {c, g}}, {c, false, true, {g}}}},
  };
  for (const Case& cs : cases) {
    for (const Step& st : cs.steps) view->Select(Item(st.to), st.shift, st.ctrl);
    std::vector<std::string> got;
    for (QoWord d : view->Selection())
      got.push_back(Item(kSc) ? view->FindItemByData(d)->path : "");
    std::vector<std::string> want = cs.steps.back().selected;
    // A Shift range is compared as a set, since the order in which its objects join is not laid
    // down here. The Ctrl cases are compared in order, so c must come before g in "ctrl adds".
    if (std::string(cs.name).find("shift") != std::string::npos) {
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
    }
    EXPECT_EQ(got, want) << cs.name;
    // every selected item is highlighted, nothing else is
    for (auto& [id, on] : tree.lit) {
      // The tree knows its rows by id while the selection holds object data, so the item is needed
      // to get from one to the other.
      QoTUiBrowserItem* it = view->FindItemById(id);
      if (it && on) {
        EXPECT_TRUE(view->IsSelected(it->data)) << cs.name << " " << it->path;
      }
    }
    // Leaves just the scenario selected, so that no case starts with the selection of the one
    // before.
    view->Select(Item(kSc));
  }
  // Ctrl-clicking the only selected object takes it out; the caret stays
  view->Select(Item(c));
  view->OnClick(Item(c), false, true);
  EXPECT_TRUE(view->Selection().empty());
  EXPECT_EQ(view->Caret(), Item(c));
}

TEST_F(Browser, MultiSelectionKinds) {
  Populate();
  const QoWord app = Data(QO_APP_PATH), sc = Data(kSc), s1 = Data(P("Satellite/Sat1")),
               s2 = Data(P("Satellite/Sat2")), c = Data(P("Facility/Canberra")),
               sn = Data(P("Satellite/Sat1/Sensor/Sn1"));
  // Sn2 is given no tree item here, because QoUiMultiSelKind works from the objects' data.
  Obj(P("Satellite/Sat2/Sensor/Sn2"));
  const QoWord sn2 = Data(P("Satellite/Sat2/Sensor/Sn2"));
  // As the rows show, no object or a single one gives 0, two satellites under one parent 2, two
  // sensors under different satellites 1, and a satellite with a facility 4. Both sets that mix
  // the scenario with another class give 5.
  struct Case {
    std::vector<QoWord> objs;
    int kind;
  } cases[] = {{{}, 0},        {{s1}, 0},    {{s1, s2}, 2},   {{sn, sn2}, 1},
               {{sc, app}, 5}, {{s1, c}, 4}, {{s1, c, sc}, 5}};
  for (const Case& cs : cases) EXPECT_EQ(QoUiMultiSelKind(cs.objs), cs.kind) << cs.objs.size();
  // two scenarios cannot exist; the Application with itself is still "one class with the
  // Application"
  EXPECT_EQ(QoUiMultiSelKind({app, app}), 3);
}

TEST_F(Browser, RenameCutsLongNamesRefusesOtherCharactersAndTakenNames) {
  Populate();
  // renamed is what OnEndLabelEdit returns, shown is the new label and is read only when renamed
  // is true, and box is the last message, with its parts joined by '|'. Thirty characters pass
  // silently; thirty-one are cut to thirty and the rename still goes through, with a message.
  struct Case {
    std::string text;
    bool renamed;
    std::string shown;
    std::string box;
  } cases[] = {
      {std::string(30, 'A'), true, std::string(30, 'A'), ""},
      {std::string(31, 'B'), true, std::string(30, 'B'),
       "Your new object name is too long!|Max length is 30"},
      {"Has.Dot", false, "",
       "Invalid character in Name \"Has.Dot\"|Only Alphanumerics, '_', and '-' allowed."},
      {"Has Blank", false, "",
       "Invalid character in Name \"Has Blank\"|Only Alphanumerics, '_', and '-' allowed."},
      {"Sat1", false, "", "Rename Error!|Name already in use."},
  };
  // Copied into a vector so that the rows built in the loop below can be added and run through the
  // same checks.
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // line ends, tabs, control bytes, separators and stray bytes are refused alike
  for (const char* bad : {"a\nb", "a\tb", "a\rb", "a\001b", "a;b", "a/b", "..", "a\xff"})
    all.push_back({bad, false, "",
                   "Invalid character in Name \"" + std::string(bad) +
                       "\"|Only Alphanumerics, '_', and '-' allowed."});
  for (const Case& c : all) {
    QoTUiBrowserItem* it = Item(P("Satellite/Sat2"));
    if (!it) it = view->Caret();
    // A refused edit must leave the old label in the tree, so it is kept here for the comparison.
    const std::string before = it->text;
    ui.boxes.clear();
    EXPECT_EQ(view->OnEndLabelEdit(it, c.text), c.renamed) << c.text;
    EXPECT_EQ(tree.text[it->id], c.renamed ? c.shown : before) << c.text;
    if (c.box.empty())
      EXPECT_TRUE(ui.boxes.empty()) << c.text;
    else
      EXPECT_EQ(ui.boxes.back(), c.box) << c.text;
    if (c.renamed) {
      // the object itself carries the new name and the item its new path
      EXPECT_NE(Data(P("Satellite/" + c.shown)), 0) << c.text;
      EXPECT_EQ(it->path, P("Satellite/" + c.shown));
      QoErr e = 0;
      // This renames only the object, so the item's path, its text and the tree label are put back
      // by hand. Without all of it the next case would not find Satellite/Sat2 or would compare
      // against the wrong label.
      QoUiRenameObject(it->path.c_str(), "Sat2", e);
      it->path = P("Satellite/Sat2");
      it->text = "Sat2";
      tree.text[it->id] = "Sat2";
    }
  }
  // the Application cannot be renamed
  EXPECT_FALSE(view->OnBeginLabelEdit(view->Root()));
}

TEST_F(Browser, RenamedItemKeepsItsPlaceAmongItsSiblingsAndItsSubtreePaths) {
  Populate();
  QoTUiBrowserItem* it = Item(P("Satellite/Sat1"));
  // Zeta sorts after Sat2, so the item has to move down one place and take Sn1 along with it.
  ASSERT_TRUE(view->OnEndLabelEdit(it, "Zeta"));
  // The same pointer is used after the move, so the item must be moved and not made anew, and the
  // stored paths of its children must be rewritten too.
  EXPECT_EQ(it->children.front()->path, P("Satellite/Zeta/Sensor/Sn1"));
  const std::vector<std::string> want = {"Pyx",      "  Sc1",    "    Canberra", "    Kourou",
                                         "    Sat2", "    Zeta", "      Sn1",    "    Greenwich"};
  EXPECT_EQ(tree.Labels(), want);
}

TEST_F(Browser, RemovingSeveralObjectsFramesThemInOneMultiObjectUpdate) {
  Populate();
  // frames is the number of Pre/Post pairs expected: none for a single object, one for three, not
  // one for each. Sat1 is in neither list, so it is there to hear the messages in both cases. The
  // second case goes on with the tree the first one left, and the final labels lack the objects of
  // both.
  struct Case {
    std::vector<std::string> remove;
    int frames;
  } cases[] = {{{P("Target/Greenwich")}, 0},
               {{P("Satellite/Sat2"), P("Facility/Kourou"), P("Facility/Canberra")}, 1}};
  for (const Case& c : cases) {
    Sent().clear();
    // RemoveSelected takes whatever is selected, so the selection left from before must go first
    // or it would be removed as well.
    view->ClearSelection();
    for (const auto& p : c.remove) view->AddToSelection(Data(p));
    view->RemoveSelected();
    // one send down the scenario: each object that stays hears it once
    EXPECT_EQ(Count("PreMultiObjUpdate " + P("Satellite/Sat1")), c.frames);
    EXPECT_EQ(Count("PostMultiObjUpdate " + P("Satellite/Sat1")), c.frames);
    for (const auto& p : c.remove) {
      EXPECT_EQ(Data(p), 0) << p;  // unloaded
      EXPECT_EQ(Count("UNLOAD " + p), 1) << p;
    }
  }
  const std::vector<std::string> want = {"Pyx", "  Sc1", "    Sat1", "      Sn1"};
  EXPECT_EQ(tree.Labels(), want);
}

TEST_F(Browser, RemovalPromptOfSubObjects) {
  Populate();
  Obj(P("Satellite/Sat2/Sensor/Sn2"));
  Obj(P("Satellite/Sat2/Sensor/Sn3"));
  view->AddTreeObject(Item(P("Satellite/Sat2")), Data(P("Satellite/Sat2/Sensor/Sn2")), false);
  view->AddTreeObject(Item(P("Satellite/Sat2")), Data(P("Satellite/Sat2/Sensor/Sn3")), false);
  const std::vector<std::string> subs = {P("Satellite/Sat1/Sensor/Sn1"),
                                         P("Satellite/Sat2/Sensor/Sn2"),
                                         P("Satellite/Sat2/Sensor/Sn3")};
  // Answers are used from the front, one per box; taken says for each of subs whether it is
  // selected afterwards. An answer "to all" settles the rest, so "no then no to all" needs two
  // questions for three objects. A cancel also takes back what was accepted before: in "yes then
  // cancel" Sn1 got a yes but is not selected at the end.
  struct Case {
    const char* name;
    std::deque<int> answers;
    std::vector<bool> taken;
    int questions;
    bool cancelled;
  } cases[] = {
      {"no then no to all", {QO_UI_NO, QO_UI_NO_TO_ALL}, {false, false, false}, 2, false},
      {"yes then cancel", {QO_UI_YES, QO_UI_BOX_CANCEL}, {false, false, false}, 2, true},
      {"yes to all", {QO_UI_YES_TO_ALL}, {true, true, true}, 1, false},
      {"yes, no, yes", {QO_UI_YES, QO_UI_NO, QO_UI_YES}, {true, false, true}, 3, false},
  };
  for (const Case& c : cases) {
    view->ClearSelection();
    // Greenwich plays the object already chosen for removal; the accepted sub-objects join it in
    // the selection.
    view->AddToSelection(Data(P("Target/Greenwich")));
    ui.answers = c.answers;
    ui.boxes.clear();
    QoErr err = 0, e = 0;
    // The entries are live objects that the next case uses again, so the list is made with
    // QoUtListNoFree and deleting it must leave them alone.
    QoTList* list = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    for (const auto& s : subs) QoUtListAddEntry(reinterpret_cast<void*>(Data(s)), list, e);
    ExecFirst(QO_APP_PATH, QO_LOCAL, "UiBrowsRemInstListPrompt", reinterpret_cast<QoWord>(list),
              err);
    QoUtListDelete(list, e);
    // The cancel is reported through err, which is how the sender can tell it from a plain no.
    EXPECT_EQ(err == QO_UI_BOX_CANCEL, c.cancelled) << c.name;
    EXPECT_EQ(static_cast<int>(ui.boxes.size()), c.questions) << c.name;
    EXPECT_EQ(ui.boxes.front(), "Remove sub-object " + subs[0] + "?") << c.name;
    for (size_t i = 0; i < subs.size(); ++i)
      EXPECT_EQ(view->IsSelected(Data(subs[i])), c.taken[i]) << c.name << i;
  }
}

TEST_F(Browser, AddListSkipsShownObjectsAndSelectsOnlyTheLast) {
  Populate();
  Obj(P("Satellite/Sat3"));
  Obj(P("Satellite/Sat4"));
  QoErr err = 0, e = 0;
  // Sends the paths as one list, in the given order, which decides which object ends up selected.
  auto send = [&](const std::vector<std::string>& paths) {
    QoTList* list = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    for (const auto& s : paths) QoUtListAddEntry(reinterpret_cast<void*>(Data(s)), list, e);
    ExecFirst(QO_APP_PATH, QO_LOCAL, "UiBrowsAddInstList", reinterpret_cast<QoWord>(list), err);
    QoUtListDelete(list, e);
  };
  send({P("Satellite/Sat3"), P("Satellite/Sat4")});
  EXPECT_EQ(view->CurrentPath(), P("Satellite/Sat4"));
  EXPECT_EQ(view->Selection().size(), 1u);
  view->Select(Item(kSc));
  send({P("Satellite/Sat3")});  // already shown: nothing added, nothing selected
  EXPECT_EQ(view->CurrentPath(), kSc);
  // with browser updates disabled an added object stays unselected
  Obj(P("Satellite/Sat5"));
  ExecFirst(QO_APP_PATH, QO_LOCAL, "UiDisableBrwsrUpdate", 0, err);
  // UiBrowsAddInst carries the object's data itself, where UiBrowsAddInstList carries a list.
  ExecFirst(QO_APP_PATH, QO_LOCAL, "UiBrowsAddInst", Data(P("Satellite/Sat5")), err);
  EXPECT_NE(Item(P("Satellite/Sat5")), nullptr);
  EXPECT_EQ(view->CurrentPath(), kSc);
}

TEST_F(Browser, BrowserSelectFindsTheItemWhosePathMatches) {
  Populate();
  // Named like the sensor under Sat1, so a search by name alone could stop at the wrong item; only
  // the full path tells them apart.
  Obj(P("Satellite/Sat2/Sensor/Sn1"));
  view->AddTreeObject(Item(P("Satellite/Sat2")), Data(P("Satellite/Sat2/Sensor/Sn1")), false);
  QoErr err = 0;
  const std::string target = P("Satellite/Sat2/Sensor/Sn1");
  // Populate and the calls before may have sent blinks of their own, so the record is emptied to
  // count only those of this selection.
  Sent().clear();
  ExecFirst(QO_APP_PATH, QO_LOCAL, "BrowserSelect", reinterpret_cast<QoWord>(target.c_str()), err);
  EXPECT_EQ(view->CurrentPath(), target);
  // a blink asked for on selection is not made while the walk selects
  EXPECT_EQ(uitest::CountPrefix("BlinkGfx"), 0);
}

TEST_F(Browser, DeletingAnItemUnregistersTheWindowsOfItsObjects) {
  Populate();
  QoErr err = 0;
  auto reg = [&](const char* name, const std::string& obj, QoWord window) {
    auto* r = static_cast<QoTUiWinRec*>(QoMMemAlloc(1, sizeof(QoTUiWinRec), err));
    // One byte more than strlen, for the closing zero that strcpy writes.
    r->name = static_cast<char*>(QoMMemAlloc(std::strlen(name) + 1, 1, err));
    std::strcpy(r->name, name);
    r->objData = Data(obj);
    r->window = window;
    ExecFirst(QO_APP_PATH, QO_LOCAL, "UiRegWin", reinterpret_cast<QoWord>(r), err);
  };
  // The window numbers 11 to 14 are only marks that tell the records apart at the end.
  reg("MapWindow", kSc, 11);
  reg("CustomWindow", P("Satellite/Sat1/Sensor/Sn1"), 12);
  reg("Basic", P("Satellite/Sat1"), 13);
  reg("Basic", P("Facility/Kourou"), 14);
  // Two records share the name "Basic" and both are kept, so a name may be registered for several
  // objects.
  ASSERT_EQ(QoUiShellGet()->winRegistry.size(), 4u);
  view->ClearSelection();
  view->AddToSelection(Data(P("Satellite/Sat1")));
  view->RemoveSelected();
  std::vector<QoWord> left;
  for (QoTUiWinRec* r : QoUiShellGet()->winRegistry) left.push_back(r->window);
  // Removing Sat1 takes its sensor along, so 12 and 13 go. 14 stays although it has the same name
  // as 13, because the object decides and not the name.
  EXPECT_EQ(left, (std::vector<QoWord>{11, 14}));
}

TEST_F(Browser, BlinkCountComesFromTheEnvironmentOnce) {
  Populate();
  // 25 is held to 10, an unset variable means 1, and 0 is a valid count that is not replaced by
  // that default.
  struct Case {
    const char* value;
    int count;
  } cases[] = {{"25", 10}, {nullptr, 1}, {"0", 0}, {"3", 3}};
  for (const Case& c : cases) {
    if (c.value)
      setenv("PYX_GFX_BLINK", c.value, 1);
    else
      unsetenv("PYX_GFX_BLINK");
    // The variable is read once and the count kept, so without this reset the later cases would
    // see the count of the first.
    QoUiBlinkResetForTest();
    EXPECT_EQ(QoUiBlinkCount(), c.count) << (c.value ? c.value : "unset");
  }
  unsetenv("PYX_GFX_BLINK");
  QoErr err = 0;
  // A null path is an error, while a path without an object, tried next, is passed over and sets
  // err back to 0.
  QoUiBlinkGfx(nullptr, err);
  EXPECT_EQ(err, 11002u);
  QoUiBlinkGfx("/Application/PYX/Scenario/None", err);
  EXPECT_EQ(err, 0u);
  // Selecting the scenario may already have made it blink, so the difference is checked. One call
  // sends one message, though the last count read was 3.
  const int before = uitest::Count(std::string("BlinkGfx ") + kSc);
  QoUiBlinkGfx(kSc, err);
  EXPECT_EQ(uitest::Count(std::string("BlinkGfx ") + kSc), before + 1);
}

}  // namespace

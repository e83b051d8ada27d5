/*
 * Checks how the menu tree is built, merged, copied and queried. The fixture sets up a root with
 * one File menu, and templates are then turned into items below it; a second call with the same
 * label normally extends the existing item by further classes. Each class entry has its own flag,
 * which together with the kind of selection decides whether the item is enabled. The pop-up list
 * and the identifier map are shared by the whole process, so they are reset around the tests that
 * use them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/QoUiMenu.h"

namespace {

// Holds the tree Browser > File that the tests add to. Only the root is released at the end, since
// File hangs below it in its list of sub-items.
class Menus : public testing::Test {
 protected:
  void SetUp() override {
    QoUiMenuResetForTest();
    QoTUiMenuItem t;
    QoUiMenuItemInit(&t, QO_MENU_KIND_TOP, err_);
    t.label = const_cast<char*>("Browser");
    t.classFlag = 4;
    browser_ = QoUiMenuCreateFromTemplate(&t, err_);
    ASSERT_EQ(err_, 0u);
    t.label = const_cast<char*>("File");
    // The same template serves for both menus, so the class flag 4 set for the root carries over
    // to File. The root has to be created first, because its address is the parent here.
    t.parent = browser_;
    t.mnemonic = 'F';
    file_ = QoUiMenuCreateFromTemplate(&t, err_);
    ASSERT_EQ(err_, 0u);
  }
  void TearDown() override {
    QoUiMenuItemFree(browser_, err_);
    QoUiMenuResetForTest();
  }

  // Gives an item below File with no class flag and no letters set. Tests change the returned
  // record before adding it, for example to move it below another parent.
  QoTUiMenuItem Template(const char* label, int kind = QO_MENU_KIND_COMMAND) {
    QoTUiMenuItem t;
    QoErr e;
    QoUiMenuItemInit(&t, kind, e);
    t.label = const_cast<char*>(label);
    t.parent = file_;
    return t;
  }
  // The template is a by-value copy that ends with this call, so the item made from it has to keep
  // its own label and lists.
  QoTUiMenuItem* Add(QoTUiMenuItem t, std::vector<const char*> classes) {
    return QoUiMenuAddItem(&t, classes.data(), static_cast<int32_t>(classes.size()), err_);
  }
  static std::vector<std::string> Classes(const QoTUiMenuItem* item) {
    std::vector<std::string> out;
    QoErr e;
    int32_t n = QoUtListNumEntries(item->classes, e);
    // List positions count from 1 to n, not from 0. The names come out in alphabetical order,
    // whatever order they were added in.
    for (int32_t i = 1; i <= n; ++i)
      out.push_back(static_cast<QoTUiMenuClass*>(QoUtListGetNthEntry(i, item->classes, e))->name);
    return out;
  }
  // Returns the items themselves, not copies, in the order they were added, so tests can compare
  // addresses.
  static std::vector<QoTUiMenuItem*> Children(const QoTUiMenuItem* menu) {
    std::vector<QoTUiMenuItem*> out;
    QoErr e;
    int32_t n = QoUtListNumEntries(menu->subItems, e);
    for (int32_t i = 1; i <= n; ++i)
      out.push_back(static_cast<QoTUiMenuItem*>(QoUtListGetNthEntry(i, menu->subItems, e)));
    return out;
  }

  QoErr err_ = 0;
  QoTUiMenuItem* browser_ = nullptr;
  QoTUiMenuItem* file_ = nullptr;
};

// Used for its address, to check that an item keeps its command; these tests do not call it.
QoWord DummyUiMenu(uint32_t, QoWord, QoTUiMenuItem*) { return 0; }

}  // namespace

TEST_F(Menus, InitKinds) {
  QoTUiMenuItem t;
  // A leftover value shows that the init call clears the whole record and does not rely on the
  // caller having done so.
  t.label = const_cast<char*>("stale");
  QoUiMenuItemInit(&t, QO_MENU_KIND_SEPARATOR, err_);
  EXPECT_EQ(err_, 0u);
  EXPECT_EQ(t.type, QO_MENU_SEPARATOR);
  EXPECT_EQ(t.label, nullptr);
  QoUiMenuItemInit(&t, QO_MENU_KIND_COMMAND, err_);
  EXPECT_EQ(t.type, QO_MENU_COMMAND);
  EXPECT_EQ(t.placement, 0);
  QoUiMenuItemInit(&t, QO_MENU_KIND_TOP, err_);
  EXPECT_EQ(t.type, QO_MENU_COMMAND);
  EXPECT_EQ(t.placement, 4);
  t.commandData = 99;
  // An unknown kind gives error 1, yet the record is still cleared: the 99 in the data word is
  // gone afterwards.
  QoUiMenuItemInit(&t, 3, err_);
  EXPECT_EQ(err_, 1u);
  EXPECT_EQ(t.type, QO_MENU_COMMAND);  // left cleared
  EXPECT_EQ(t.commandData, 0);
}

TEST_F(Menus, RootsAndTopMenus) {
  QoTUiMenuItem* root = QoUiMenuCreateRoot(5, err_);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->label, nullptr);
  EXPECT_EQ(root->parent, nullptr);
  EXPECT_EQ(root->rootSwitch, 1);
  EXPECT_EQ(root->placement, 5);
  EXPECT_EQ(Classes(root), std::vector<std::string>{"All"});
  EXPECT_EQ(QoUtListNumEntries(root->subItems, err_), 0);
  // This root is not part of the fixture's tree, so the test must release it itself.
  QoUiMenuItemFree(root, err_);

  EXPECT_STREQ(file_->label, "File");
  EXPECT_EQ(file_->parent, browser_);
  EXPECT_EQ(file_->mnemonic, 'F');
  EXPECT_EQ(file_->placement, 4);
  ASSERT_EQ(Children(browser_).size(), 1u);
  EXPECT_EQ(Children(browser_)[0], file_);
  // The menu was created without naming Satellite; its "All" entry answers for that class and
  // brings the flag 4 from the template.
  const QoTUiMenuClass* all = QoUiMenuItemFindClass(file_, "Satellite");
  ASSERT_NE(all, nullptr);
  EXPECT_STREQ(all->name, "All");
  EXPECT_EQ(all->flag, 4);
}

TEST_F(Menus, CallsForTwoClassesMergeIntoOneItem) {
  QoTUiMenuItem t = Template("Save");
  t.ctrlLetter = 'S';
  t.mnemonic = 'S';
  t.command = DummyUiMenu;
  t.commandData = QO_MENU_CMD_SAVE;
  QoTUiMenuItem* a = Add(t, {"Satellite"});
  // a later call keeps the first call's letters and data, adding its class and flag
  QoTUiMenuItem t2 = Template("Save");
  t2.ctrlLetter = 'X';
  t2.classFlag = 3;
  // The label matches, so the existing item is returned with two more classes. Flag 3 applies to
  // Missile and Facility, while Satellite keeps 0. The letter X is ignored because the first call
  // has already set S.
  QoTUiMenuItem* b = Add(t2, {"Missile", "Facility"});
  EXPECT_EQ(err_, 0u);
  EXPECT_EQ(a, b);
  ASSERT_EQ(Children(file_).size(), 1u);
  EXPECT_EQ(Classes(a), (std::vector<std::string>{"Facility", "Missile", "Satellite"}));
  EXPECT_EQ(a->ctrlLetter, 'S');
  EXPECT_EQ(a->commandData, static_cast<QoWord>(QO_MENU_CMD_SAVE));
  EXPECT_EQ(a->command, &DummyUiMenu);
  // Placement comes from the parent: File has 4, although a command template starts with 0.
  EXPECT_EQ(a->placement, file_->placement);
  EXPECT_EQ(a->parent, file_);
  EXPECT_EQ(QoUiMenuItemFindClass(a, "Missile")->flag, 3);
  EXPECT_EQ(QoUiMenuItemFindClass(a, "Satellite")->flag, 0);
  EXPECT_EQ(QoUiMenuItemFindClass(a, "Ship"), nullptr);
  EXPECT_EQ(a->label == t.label, false);  // own copy
}

TEST_F(Menus, AnItemForAllIsNeverNarrowed) {
  QoTUiMenuItem* all = Add(Template("Sep1", QO_MENU_KIND_SEPARATOR), {"All"});
  // Same label, parent and kind as the item above, yet a second item is made, because an item for
  // "All" is not merged with one for a single class.
  QoTUiMenuItem* fac = Add(Template("Sep1", QO_MENU_KIND_SEPARATOR), {"Facility"});
  EXPECT_NE(all, fac);
  auto kids = Children(file_);
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_STREQ(kids[0]->label, "Sep1");
  EXPECT_STREQ(kids[1]->label, "Sep1");
  EXPECT_EQ(Classes(all), std::vector<std::string>{"All"});
  EXPECT_EQ(Classes(fac), std::vector<std::string>{"Facility"});
  EXPECT_EQ(fac->type, QO_MENU_SEPARATOR);
  EXPECT_EQ(fac->subItems, nullptr);
  // a class given to the "All" label matches every class
  EXPECT_STREQ(QoUiMenuItemFindClass(all, "Anything")->name, "All");
}

TEST_F(Menus, AddItemEdges) {
  QoTUiMenuItem t = Template("Open");
  const char* none[] = {"Satellite"};
  // The count decides, not the array: with 0 classes nothing is added and that is no error. A
  // missing parent or a missing template, by contrast, gives error 3.
  EXPECT_EQ(QoUiMenuAddItem(&t, none, 0, err_), nullptr);
  EXPECT_EQ(err_, 0u);
  EXPECT_TRUE(Children(file_).empty());
  t.parent = nullptr;
  EXPECT_EQ(QoUiMenuAddItem(&t, none, 1, err_), nullptr);
  EXPECT_EQ(err_, 3u);
  EXPECT_EQ(QoUiMenuAddItem(nullptr, none, 1, err_), nullptr);
  EXPECT_EQ(err_, 3u);
}

TEST_F(Menus, PopupsAreListedAndRefuseCopies) {
  QoTUiMenuItem t = Template("Print Setup");
  t.type = QO_MENU_POPUP;
  QoTUiMenuItem* pop = Add(t, {"All"});
  ASSERT_NE(pop, nullptr);
  // The list of sub-items exists as soon as the pop-up is added, so children can be put below it
  // straight away.
  ASSERT_NE(pop->subItems, nullptr);
  QoTUiMenuItem c = Template("Reports");
  c.parent = pop;
  c.commandData = reinterpret_cast<QoWord>("Print SetupReports");
  ASSERT_NE(Add(c, {"All"}), nullptr);

  QoTList* pops = QoUiMenuPopupList();
  ASSERT_EQ(QoUtListNumEntries(pops, err_), 1);
  QoTUiMenuItem key{};
  key.label = const_cast<char*>("Print Setup");
  // Pop-ups are looked up by label, so a blank record with just the label filled in is enough as a
  // key.
  EXPECT_EQ(QoUtListGetEntry(&key, pops, err_), pop);

  EXPECT_EQ(QoUiMenuItemCopy(pop, err_), nullptr);
  // The error type is unsigned, so the -1 has to be cast before it can be compared.
  EXPECT_EQ(err_, static_cast<QoErr>(-1));

  // freeing a pop-up takes it off the list
  QoUtListDeleteEntry(pop, file_->subItems, err_);
  EXPECT_EQ(QoUtListNumEntries(pops, err_), 0);
  // the second sub-menu kind owns a list as well but is not a listed pop-up
  QoTUiMenuItem t7 = Template("Other");
  t7.type = QO_MENU_POPUP2;
  QoTUiMenuItem* other = Add(t7, {"All"});
  EXPECT_NE(other->subItems, nullptr);
  EXPECT_EQ(QoUtListNumEntries(pops, err_), 0);
}

TEST_F(Menus, CopiesAreIndependent) {
  QoTUiMenuItem t = Template("Save As...");
  t.mnemonic = 'A';
  t.commandData = QO_MENU_CMD_SAVE_AS;
  t.advanced = 1;
  QoTUiMenuItem* item = Add(t, {"Satellite", "Ship"});
  QoTUiMenuItem* copy = QoUiMenuItemCopy(item, err_);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(err_, 0u);
  EXPECT_NE(copy->label, item->label);
  EXPECT_STREQ(copy->label, "Save As...");
  EXPECT_NE(copy->classes, item->classes);
  EXPECT_EQ(Classes(copy), Classes(item));
  EXPECT_EQ(copy->mnemonic, 'A');
  EXPECT_EQ(copy->advanced, 1);
  EXPECT_EQ(copy->commandData, item->commandData);
  // Releasing the copy must leave the item's classes readable, which would fail if both shared one
  // list.
  QoUiMenuItemFree(copy, err_);
  EXPECT_EQ(Classes(item), (std::vector<std::string>{"Satellite", "Ship"}));
}

TEST_F(Menus, CopyItemsBuildsTheContextMenu) {
  Add(Template("Properties..."), {"Satellite"});
  Add(Template("Sep1", QO_MENU_KIND_SEPARATOR), {"All"});
  QoTUiMenuItem t = Template("New");
  t.type = QO_MENU_POPUP;
  Add(t, {"All"});
  QoTUiMenuItem* ctx = QoUiMenuCreateRoot(5, err_);
  // Properties... and Sep1 are copied in order with ctx as their new parent. An error here
  // therefore does not mean that nothing was copied, and the source menu keeps its three items.
  QoUiMenuCopyItems(ctx, file_, err_);
  // the sub-menu is left out and reported
  EXPECT_EQ(err_, static_cast<QoErr>(-1));
  auto kids = Children(ctx);
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_STREQ(kids[0]->label, "Properties...");
  EXPECT_STREQ(kids[1]->label, "Sep1");
  EXPECT_EQ(kids[0]->parent, ctx);
  EXPECT_EQ(Children(file_).size(), 3u);
  QoUiMenuItemFree(ctx, err_);
}

// The flags are not a rising scale: flag 1 allows kind 1 but flag 2 does not, though both allow
// kind 2. That is why the full table of 30 pairs is checked and not just its limits.
TEST(MenuRules, SelectionKindsByClassFlag) {
  // rows: flag; columns: selection kinds 0..5
  const bool allowed[5][6] = {
      {true, false, false, false, false, false},  // 0: a single object
      {true, true, true, false, false, false},    // 1
      {true, false, true, false, false, false},   // 2
      {true, true, true, false, true, false},     // 3: all but 3 and 5
      {true, true, true, true, true, true},       // 4: every selection
  };
  for (int flag = 0; flag < 5; ++flag)
    for (int k = 0; k < 6; ++k)
      EXPECT_EQ(QoUiMenuClassFlagAllows(static_cast<uint8_t>(flag), k), allowed[flag][k])
          << "flag " << flag << " kind " << k;
}

TEST_F(Menus, EnabledByClassAndSelection) {
  QoTUiMenuItem t = Template("Close/Remove");
  t.classFlag = 3;
  QoTUiMenuItem* item = Add(t, {"Satellite"});
  QoTUiMenuItem t2 = Template("Close/Remove");
  t2.classFlag = 0;
  // Merges into the same item, which then holds flag 3 for Satellite and 0 for Scenario. Selection
  // kind 4 is therefore enabled for the first and not for the second, while a class without an
  // entry is refused even for kind 0.
  Add(t2, {"Scenario"});
  EXPECT_TRUE(QoUiMenuItemClassEnabled(item, "Satellite", 4));
  EXPECT_FALSE(QoUiMenuItemClassEnabled(item, "Scenario", 4));
  EXPECT_TRUE(QoUiMenuItemClassEnabled(item, "Scenario", 0));
  EXPECT_FALSE(QoUiMenuItemClassEnabled(item, "Ship", 0));
  EXPECT_FALSE(QoUiMenuItemClassEnabled(item, nullptr, 0));
  EXPECT_TRUE(QoUiMenuItemClassEnabled(file_, "Ship", 5));  // "All" with flag 4
}

TEST_F(Menus, DisableMessageLeavesTheRootOut) {
  QoTUiMenuItem* open = Add(Template("Open"), {"All"});
  // The message is "UiDisable" followed by the labels on the way down, without the root's and with
  // their spaces kept: File and Open give "UiDisableFileOpen". For the root itself nothing follows
  // the prefix.
  EXPECT_EQ(QoUiMenuDisableMessage(open), "UiDisableFileOpen");
  QoTUiMenuItem t = Template("Print Setup");
  t.type = QO_MENU_POPUP;
  QoTUiMenuItem* pop = Add(t, {"All"});
  QoTUiMenuItem c = Template("Reports");
  c.parent = pop;
  EXPECT_EQ(QoUiMenuDisableMessage(Add(c, {"All"})), "UiDisableFilePrint SetupReports");
  EXPECT_EQ(QoUiMenuDisableMessage(browser_), "UiDisable");
}

TEST(MenuMap, CommandIdentifiers) {
  // There is no fixture here, so the test empties the shared map itself before using it.
  QoUiMenuResetForTest();
  QoTUiMenuItem a{}, b{};
  QoUiMenuMapSet(32768, &a);
  QoUiMenuMapSet(32769, &b);
  EXPECT_EQ(QoUiMenuMapFind(32768), &a);
  EXPECT_EQ(QoUiMenuMapFind(32769), &b);
  EXPECT_EQ(QoUiMenuMapFind(1), nullptr);
  QoUiMenuMapRemove(32768);
  EXPECT_EQ(QoUiMenuMapFind(32768), nullptr);
  // The map holds the addresses of the two local records, so clearing it also leaves no pointer to
  // them behind when the test ends.
  QoUiMenuMapClear();
  EXPECT_EQ(QoUiMenuMapFind(32769), nullptr);
}

// Classes, groups, method tables and the class tree.
#include <gtest/gtest.h>

#include <cstring>

#include "QoObjTestTree.h"
#include "core/QoUtObjectState.h"

using namespace qotest;

namespace {

QoWord H1(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return 1;
}

// Lists the cached names from index 0 upward, which is oldest first. A table without a cache gives
// an empty list.
std::vector<std::string> CacheNames(const QoTMethodTable& t) {
  std::vector<std::string> out;
  for (int32_t i = 0; t.cache && i < t.cache->count; ++i)
    out.push_back(static_cast<QoTMethodEntry*>(t.cache->entries[i])->name);
  return out;
}

// Starts and shuts down the object services around each test, so that class names registered in
// one, such as "K", are not duplicates in the next.
class ObjectServices : public ::testing::Test {
 protected:
  void SetUp() override {
    QoErr err;
    QoUtObjectInit(err);
  }
  void TearDown() override {
    QoErr err;
    QoUtObjectShutdown(err);
  }
};

TEST_F(ObjectServices, LookupIgnoresCaseAndCachesTheTenMostRecent) {
  std::vector<std::string> names;
  std::vector<QoTMethod> table;
  for (int i = 0; i < 11; ++i) names.push_back("Msg" + std::string(1, char('A' + i)));
  // Must stay a second loop. The table keeps pointers into the strings, and growing names would
  // move short strings and leave those pointers dangling.
  for (auto& n : names) table.push_back({n.c_str(), H1, 0});
  table.push_back({"NEW", H1, 0});
  QoErr err;
  QoTHandle h = QoUtDefineClass("K", table.data(), static_cast<int32_t>(table.size()), err);
  ASSERT_EQ(err, 0u);
  auto* def = static_cast<QoTClassDef*>(h.ptr);

  QoTMethodKey key{"new", 0};
  char lower[] = "new";
  key.name = lower;
  EXPECT_EQ(QoUtFindMethod(&key, &def->table, err), nullptr);  // keys come upper-cased
  // The stored names are upper-cased but the key is not folded by the lookup, so "new" fails and
  // "NEW" is found. The length passed as 0 is filled in by the lookup, here with 3.
  QoTMethodKey upper{"NEW", 0};
  QoTMethodEntry* m = QoUtFindMethod(&upper, &def->table, err);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(upper.length, 3);
  EXPECT_STREQ(m->name, "NEW");

  // NEW and these eleven names make twelve lookups for ten cache places, so the first two drop out
  // and MSGB to MSGK remain.
  for (auto& n : names) {
    std::string u = n;
    for (char& c : u) c = static_cast<char>(std::toupper(c));
    QoTMethodKey k{u.c_str(), 0};
    ASSERT_NE(QoUtFindMethod(&k, &def->table, err), nullptr) << u;
  }
  auto cached = CacheNames(def->table);
  ASSERT_EQ(cached.size(), 10u);
  EXPECT_EQ(cached.front(), "MSGB");  // NEW and MSGA were pushed out, oldest first
  EXPECT_EQ(cached.back(), "MSGK");

  // A miss must leave the cache as it was, neither adding an entry nor changing the order.
  QoTMethodKey miss{"NOPE", 0};
  EXPECT_EQ(QoUtFindMethod(&miss, &def->table, err), nullptr);
  EXPECT_EQ(CacheNames(def->table), cached);
}

// Adding methods empties the lookup cache; the entry the last lookup found must not survive
// it (a dangling entry is what the sanitizer build would catch here).
TEST_F(ObjectServices, AddingMethodsForgetsTheLastFoundEntry) {
  const QoTMethod table[] = {{"NEW", H1, 0}, {"MsgA", H1, 0}};
  QoErr err;
  QoTHandle h = QoUtDefineClass("K", table, 2, err);
  auto* def = static_cast<QoTClassDef*>(h.ptr);
  QoTMethodKey a{"MSGA", 0};
  // This lookup and the next put MSGA in the cache and in table.last before the methods are added,
  // so there is something to forget.
  ASSERT_NE(QoUtFindMethod(&a, &def->table, err), nullptr);
  ASSERT_NE(QoObjLookupMsg(&def->table, "MSGA", 4), nullptr);
  const QoTMethod more[] = {{"MsgB", H1, 0}};
  QoUtAddClassMethods("K", more, 1, err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(def->table.last, nullptr);
  QoTMethodEntry* again = QoObjLookupMsg(&def->table, "MSGA", 4);
  ASSERT_NE(again, nullptr);
  EXPECT_STREQ(again->name, "MSGA");
}

TEST_F(ObjectServices, RegistrationErrors) {
  QoErr err;
  QoTMethod t[] = {{"NEW", H1, 0}};
  QoTHandle def = QoUtDefineClass("A", t, 1, err);
  EXPECT_EQ(err, 0u);
  QoUtDefineClass("A", t, 1, err);
  EXPECT_EQ(err, QO_ERR_CLASS_REGISTER);
  QoUtAddClassMethods("Nope", t, 1, err);
  EXPECT_EQ(err, QO_ERR_NO_CLASS);
  QoUtCreateClass("Nope", err);
  EXPECT_EQ(err, QO_ERR_NO_CLASS);

  QoTHandle slot = QoUtCreateClass("A", err);
  // With no current group the add fails, and the slot must not count a membership it did not get.
  QoUtAddToGroup(slot, err);
  EXPECT_EQ(err, QO_ERR_NO_GROUP);
  EXPECT_EQ(static_cast<QoTClass*>(slot.ptr)->groupCount, 0);

  QoUtPushGroup(slot, err);
  EXPECT_EQ(err, QO_ERR_NOT_GROUP);
  QoUtBuildClassTree(slot, err);
  EXPECT_EQ(err, QO_ERR_NO_TREE);

  // The new group is current and has none above it. Popping it reports an empty stack, yet still
  // leaves no group current, as the add after it shows.
  QoUtCreateGroup(1, err);
  QoUtPopGroup(err);
  EXPECT_EQ(err, QO_ERR_STACK_EMPTY);
  QoUtAddToGroup(slot, err);
  EXPECT_EQ(err, QO_ERR_NO_GROUP);  // nothing is current any more

  QoUtAddClassExt(slot, "X", t, 1, err);  // a slot is not a definition
  EXPECT_EQ(err, QO_ERR_NULL_ARG);
  QoUtAddClassExt(def, nullptr, t, 1, err);
  EXPECT_EQ(err, QO_ERR_NULL_ARG);
  QoUtAddClassExt(def, "X", nullptr, 2, err);
  EXPECT_EQ(err, QO_ERR_NULL_ARG);
  EXPECT_NE(QoUtAddClassExt(def, "Gfx", t, 1, err), nullptr);
  EXPECT_EQ(QoUtClassHasExt("A", "Gfx", err), 1);
  EXPECT_EQ(QoUtClassHasExt("A", "Other", err), 0);
  QoUtClassHasExt("B", "Gfx", err);
  EXPECT_EQ(err, QO_ERR_NO_CLASS);
  // Methods can only be added to an extension the class already has: "Other" was never added,
  // "Gfx" was.
  QoUtAddExtMethods(def, "Other", t, 1, err);
  EXPECT_EQ(err, QO_ERR_NULL_ARG);
  QoUtAddExtMethods(def, "Gfx", t, 1, err);
  EXPECT_EQ(err, 0u);

  int32_t n = 0;
  // Only one name, so the refused second definition of A left nothing behind. The array is
  // released with a single free; the names in it are not freed here.
  const char** names = QoUtGetClassDefNames(&n, err);
  ASSERT_EQ(n, 1);
  EXPECT_STREQ(names[0], "A");
  QoMMemFree(names, err);
}

// The fixture starts the services but builds no tree, so parsing has to stop with an error even
// for a well-formed path.
TEST_F(ObjectServices, ParsingNeedsTheClassTree) {
  QoErr err;
  QoTStack* st = QoUtStackCreate(sizeof(QoTHandle), err);
  QoUtParsePath("/Application/PYX", st, err);
  EXPECT_EQ(err, QO_ERR_NO_TREE);
  QoUtStackDelete(st, err);
}

// A class that sits in two groups takes the child classes of the first one visited,
// and may sit below the classes of both parents.
TEST_F(ObjectServices, ClassInTwoGroupsKeepsTheFirstChildList) {
  QoErr err;
  QoTMethod t[] = {{"NEW", H1, 0}};
  for (const char* c : {"Root", "P1", "P2", "X", "Y", "Z"}) QoUtDefineClass(c, t, 1, err);
  // A new group holds the children of the class last added to the current one, and a pop goes back
  // up. Three pops after Y return to the top group, so the next group is a second one under Root.
  // That gives Root > P1 > X > Y and Root > P2 > X > Z, with the same slot x in both branches.
  QoTHandle top = QoUtCreateGroup(1, err);
  QoUtAddToGroup(QoUtCreateClass("Root", err), err);
  QoUtCreateGroup(1, err);
  QoUtAddToGroup(QoUtCreateClass("P1", err), err);
  QoTHandle x = QoUtCreateClass("X", err);
  QoUtCreateGroup(1, err);
  QoUtAddToGroup(x, err);
  QoUtCreateGroup(1, err);
  QoUtAddToGroup(QoUtCreateClass("Y", err), err);
  QoUtPopGroup(err);
  QoUtPopGroup(err);
  QoUtPopGroup(err);
  QoUtCreateGroup(1, err);
  QoUtAddToGroup(QoUtCreateClass("P2", err), err);
  QoUtCreateGroup(1, err);
  QoUtAddToGroup(x, err);
  QoUtCreateGroup(1, err);
  QoUtAddToGroup(QoUtCreateClass("Z", err), err);
  QoUtPopGroup(err);
  QoUtPopGroup(err);
  QoUtPopGroup(err);
  QoUtPopGroup(err);
  EXPECT_EQ(static_cast<QoTClass*>(x.ptr)->groupCount, 2);
  QoUtBuildClassTree(top, err);
  ASSERT_EQ(err, 0u);

  int32_t n = 0;
  char** names = nullptr;
  // Paths alternate class and instance name: "/Root/r/P1" is class P1 below instance r, and "a" is
  // the new instance. Parents must be created before their children.
  QoUtCreateInst("/Root", "r", err);
  QoUtCreateInst("/Root/r/P1", "a", err);
  QoUtCreateInst("/Root/r/P2", "b", err);
  QoUtCreateInst("/Root/r/P1/a/X", "x1", err);
  EXPECT_EQ(err, 0u);
  QoUtCreateInst("/Root/r/P2/b/X", "x2", err);
  EXPECT_EQ(err, 0u);
  // Works although Y was grouped under X in the P1 branch: the child classes belong to X, not to
  // the branch. Z, from the group visited second, is refused.
  QoUtCreateInst("/Root/r/P2/b/X/x2/Y", "y", err);
  EXPECT_EQ(err, 0u);
  QoUtCreateInst("/Root/r/P2/b/X/x2/Z", "z", err);
  EXPECT_EQ(err, QO_ERR_NO_PATH);
  // Root has two groups of children, and the classes of both are listed in the order they were
  // added.
  names = QoUtGetChildClassNames("/Root", &n, err);
  ASSERT_EQ(n, 2);
  EXPECT_STREQ(names[0], "P1");
  EXPECT_STREQ(names[1], "P2");
  QoUtFreeNames(names, n);
  QoTClassDef* xd = QoUtGetClassDef("X");
  ASSERT_NE(xd->childClasses, nullptr);
  ASSERT_EQ(xd->childClasses->count, 1);
  EXPECT_STREQ(static_cast<QoTClass*>(xd->childClasses->entries[0])->def->name, "Y");
  EXPECT_EQ(QoUtGetClassDef("P1")->childClasses->count, 1);
  EXPECT_EQ(QoUtGetClassDef("P2")->childClasses->count, 1);
}

// Compares the whole text, so spacing and service order count. Names are printed upper-cased.
TEST_F(ObjectTree, ClassDumpListsTheServices) {
  QoErr err;
  QoTHandle h{QO_HANDLE_CLASS, QoUtGetClassDef("Scenario")};
  testing::internal::CaptureStdout();
  QoUtPrintHandle(&h, err);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "Object Information\n----- ------------------\n"
            "   Class: Scenario\n"
            "       Services (5)\n"
            "           NEW\n           PING\n           UNLOAD\n           ROOTPATH\n"
            "           REFNOTIFY\n");
}

TEST_F(ObjectTree, ExtensionNamesOfAPath) {
  QoErr err;
  QoTMethod t[] = {{"Draw", PingH, 0}};
  QoTHandle def{QO_HANDLE_CLASS, QoUtGetClassDef("Facility")};
  QoUtAddClassExt(def, "Gfx", t, 1, err);
  QoUtAddClassExt(def, "Od", t, 1, err);
  Make(In("Facility"), "f1");
  int32_t n = 0;
  // A path to a class and a path to one of its instances give the same names, in the order the
  // extensions were added. The caller frees the names with their count.
  for (const std::string& p : {In("Facility"), In("Facility/f1")}) {
    char** names = QoUtGetClassExtNames(p.c_str(), &n, err);
    ASSERT_EQ(n, 2) << p;
    EXPECT_STREQ(names[0], "Gfx");
    EXPECT_STREQ(names[1], "Od");
    QoUtFreeNames(names, n);
  }
  QoUtGetClassExtNames("/Application/PYX/Nope", &n, err);
  EXPECT_EQ(err, QO_ERR_NO_PATH);
}

}  // namespace

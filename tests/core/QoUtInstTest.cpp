// The object tree: resolution, creation, unloading and the path services.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "QoObjTestTree.h"
#include "support/PyxTestText.h"

using namespace qotest;

namespace {

// Drives the object tree through its path calls and checks three things after a step: the error
// code, what the tree now holds, and the log that the class handlers write. Tests build objects
// with Make below the scenario path that In extends, then look them up by path or by data word.
// Where the order of handlers matters, the log is cleared just before the step, so it holds that
// step alone. Returned strings pass through Take, which shows a lookup without a result as
// "(none)".
std::string Take(char* s) { return pyxtest::Take(s, "(none)"); }

TEST_F(ObjectTree, ResolutionAndItsCache) {
  QoErr err;
  // The element size must be that of QoTHandle, because elems is read below as an array of these
  // handles.
  QoTStack* st = QoUtStackCreate(sizeof(QoTHandle), err);
  QoUtClearPathCache();
  QoUtParsePath("/Application/PYX/Scenario/s1/", st, err);
  ASSERT_EQ(err, 0u);
  // The root counts as an item, so the handles are root, Application, PYX, Scenario and s1. Behind
  // the root, classes and objects alternate, which puts objects at the even indexes.
  ASSERT_EQ(st->count, 5u);
  auto* items = reinterpret_cast<QoTHandle*>(st->elems);
  EXPECT_EQ(items[0].kind, QO_HANDLE_OBJECT);
  EXPECT_EQ(items[1].kind, QO_HANDLE_CLASS);
  EXPECT_EQ(items[4].kind, QO_HANDLE_OBJECT);
  // Kept so that each other spelling can be shown to reach this same object, not just one of the
  // same name.
  void* s1 = items[4].ptr;
  EXPECT_EQ(QoUtPathCacheSize(), 1);  // stored without the trailing '/'
  for (const char* p : {"/Application/PYX/Scenario/s1", "//Application//PYX/Scenario/s1/",
                        "/Application/PYX/Scenario/s1/"}) {
    QoUtParsePath(p, st, err);
    ASSERT_EQ(err, 0u) << p;
    EXPECT_EQ(reinterpret_cast<QoTHandle*>(st->elems)[st->count - 1].ptr, s1) << p;
  }
  // Doubled slashes resolve but are not folded in the cache key, so that one spelling adds the
  // second entry. The other two share the first entry.
  EXPECT_EQ(QoUtPathCacheSize(), 2);

  // The depth includes the component that failed: "/Application/pyx" gives the root, Application
  // and the unmatched pyx, so 3.
  struct Bad {
    const char* path;
    QoErr code;
    uint32_t depth;
  } bad[] = {{"/Application/pyx", QO_ERR_NO_PATH, 3},  // exact case
             {"/Scenario/s1", QO_ERR_NO_PATH, 2},
             {"/Application/PYX/Scenario/s2/Satellite", QO_ERR_NO_PATH, 5},
             {"/Application/PYX/Satellite", QO_ERR_NO_PATH, 4}};
  for (const Bad& b : bad) {
    QoUtParsePath(b.path, st, err);
    EXPECT_EQ(err, b.code) << b.path;
    EXPECT_EQ(st->count, b.depth) << b.path;  // items pushed so far stay
  }
  QoUtParsePath(nullptr, st, err);
  EXPECT_EQ(err, QO_ERR_NULL_ARG);

  Make(In("Satellite"), "sat1");
  QoUtParsePath(In("Satellite/sat1").c_str(), st, err);
  EXPECT_GT(QoUtPathCacheSize(), 0);
  QoUtUnloadInst(In("Satellite/sat1").c_str(), err);
  // Unloading one object empties the whole cache, not only its own entry. A handle kept from
  // before could otherwise still point at the unloaded object.
  EXPECT_EQ(QoUtPathCacheSize(), 0);
  QoUtStackDelete(st, err);
}

TEST_F(ObjectTree, CreationRules) {
  QoErr err;
  Make(In("Satellite"), "sat1");
  // The id tells objects of the same name apart: if the refused creation replaced sat1, the path
  // would still exist but the id would differ.
  int first = Id(In("Satellite/sat1"));
  QoUtCreateInst(In("Satellite").c_str(), "sat1", err);
  EXPECT_EQ(err, QO_ERR_NAME_TAKEN);
  EXPECT_EQ(Id(In("Satellite/sat1")), first);
  // The name is checked before the handler runs, so the refused duplicate adds no second NEW
  // entry.
  EXPECT_EQ(Count("NEW"), 1u);

  QoUtCreateInst(In("Satellite").c_str(), "", err);
  EXPECT_EQ(err, QO_ERR_NO_NAME);
  QoUtCreateInst(In("Satellite").c_str(), nullptr, err);
  EXPECT_EQ(err, QO_ERR_NO_NAME);
  // names become path components and file names: no separators in them
  for (const char* bad : {"../../etc/x", "a/b", "..\\x"}) {
    QoUtCreateInst(In("Satellite").c_str(), bad, err);
    EXPECT_EQ(err, QO_ERR_NO_NAME) << bad;
    QoUtRenameInst(In("Satellite/sat1").c_str(), bad, err);
    EXPECT_EQ(err, QO_ERR_NO_NAME) << bad;
  }
  // The refused renames must leave the object reachable under its old name.
  EXPECT_TRUE(Exists(In("Satellite/sat1")));
  QoUtCreateInst(In("Sensor").c_str(), "x", err);  // no Sensor below a scenario
  EXPECT_EQ(err, QO_ERR_NO_PATH);
  // an object path is taken as its slot
  QoUtCreateInst(In("Satellite/sat1").c_str(), "sat2", err);
  EXPECT_EQ(err, 0u);
  EXPECT_TRUE(Exists(In("Satellite/sat2")));
  // The new object is a sibling of sat1, not its child: the last name is dropped from the given
  // path and sat2 is made in the Satellite slot.
  EXPECT_EQ(Log().back(), "NEW " + In("Satellite/sat2"));

  QoTMethod none[] = {{"Ping", PingH, 0}};
  QoUtDefineClass("Bare", none, 1, err);  // defined but without NEW: not in the tree either
  QoUtCreateInst("/Bare", "b", err);
  EXPECT_EQ(err, QO_ERR_NO_PATH);

  // long names from files or commands are not cut
  std::string longName(3000, 'n');
  Make(In("Facility"), longName);
  QoWord data = QoUtGetInstData(In("Facility/" + longName).c_str(), err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(Take(QoUtGetInstPath(data, err)), In("Facility/" + longName));
  EXPECT_EQ(QoUtGetInstName(In("Facility/" + longName).c_str(), err), longName);
  Make(In("Facility/" + longName + "/Sensor"), longName);
  // The short path keeps object names only and joins them with '-', so the result here has 3000 +
  // 1 + 3000 = 6001 characters and must come back whole.
  EXPECT_EQ(
      Take(QoUtShortPath(In("Facility/" + longName + "/Sensor/" + longName).c_str(), kScen, err)),
      longName + "-" + longName);
}

// NEW handler for an extension. The data word arrives as a pointer to a QoTExtNewArg, and the log
// line records whether object data and extension data were set at that moment. The returned record
// pointer becomes the extension's own data; its id of 1000 lets a test recognise it.
QoWord ExtNew(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* pair = reinterpret_cast<QoTExtNewArg*>(data);
  Log().push_back(std::string("EXTNEW ") + path + (pair->objData ? " obj" : " none") +
                  (pair->extData ? " ext" : " 0"));
  auto* r = QoMMemNew<Rec>(err);
  r->id = 1000;
  return reinterpret_cast<QoWord>(r);
}
// Fails only after the record exists, so the caller gets an error together with a valid pointer.
// This checks that the returned word is still handed to UNLOAD and not dropped because of the
// error.
QoWord ExtNewFails(const char* path, QoWord data, QoWord a, QoErr& err) {
  QoWord r = ExtNew(path, data, a, err);
  err = 78;
  return r;
}
// Frees the record that ExtNew allocated; data is the pointer ExtNew returned.
QoWord ExtUnload(const char* path, QoWord data, QoWord, QoErr& err) {
  Log().push_back(std::string("EXTUNLOAD ") + path);
  QoMMemFree(reinterpret_cast<void*>(data), err);
  return 0;
}

TEST_F(ObjectTree, ExtensionsAreMadeWithTheObjectAndFoundByTheirData) {
  QoErr err;
  QoTMethod ext[] = {{"NEW", ExtNew, 0}, {"UNLOAD", ExtUnload, 0}};
  QoTHandle def{QO_HANDLE_CLASS, QoUtGetClassDef("Ship")};
  QoUtAddClassExt(def, "Gfx", ext, 2, err);
  Make(In("Ship"), "boat");
  ASSERT_EQ(Log().size(), 2u);
  // The extension comes second, after the object's own NEW. "obj" shows that the object's data was
  // already there, and "0" that the extension had none yet.
  EXPECT_EQ(Log()[1], "EXTNEW " + In("Ship/boat") + " obj 0");
  QoTInst* inst = InstOf(In("Ship/boat"));
  ASSERT_NE(inst, nullptr);
  QoWord extData = static_cast<QoTExtInst*>(inst->exts->entries[0])->data;
  EXPECT_EQ(reinterpret_cast<Rec*>(extData)->id, 1000);
  // An extension's data word leads to the object it belongs to, just as the object's own data word
  // does.
  EXPECT_EQ(Take(QoUtGetInstPath(extData, err)), In("Ship/boat"));
  // Neither an unknown word nor 0 names an owner, and both give the same error.
  QoUtGetInstPath(12345, err);
  EXPECT_EQ(err, QO_ERR_NULL_OUT);
  QoUtGetInstPath(0, err);
  EXPECT_EQ(err, QO_ERR_NULL_OUT);
  Log().clear();
  QoUtUnloadInst(In("Ship/boat").c_str(), err);
  // The extension goes first, the reverse of creation, so its handler runs before the object's own
  // UNLOAD.
  EXPECT_EQ(Log(), (std::vector<std::string>{"EXTUNLOAD " + In("Ship/boat"),
                                             "UNLOAD " + In("Ship/boat")}));
}

// A NEW handler that fails makes the creation fail and leaves nothing behind.
TEST_F(ObjectTree, FailingNewHandlersFailTheCreation) {
  QoErr err;
  // Fails only for paths below a Missile slot. The number 77 is the handler's own and must reach
  // the caller unchanged.
  NewHook() = [](const char* path, QoWord, QoWord, QoErr& e) -> QoWord {
    if (std::strstr(path, "/Missile/")) e = 77;
    return 0;
  };
  QoUtCreateInst(In("Missile").c_str(), "m1", err);
  EXPECT_EQ(err, 77u);
  EXPECT_FALSE(Exists(In("Missile/m1")));
  EXPECT_EQ(QoUtIsInstNameFree(In("Missile").c_str(), "m1", err), 1);
  EXPECT_EQ(Log().back(), "UNLOAD " + In("Missile/m1"));  // its record was given back
  // With the hook gone, the failure below can come only from an extension handler.
  NewHook() = nullptr;

  QoTMethod ext[] = {{"NEW", ExtNew, 0}, {"UNLOAD", ExtUnload, 0}};
  QoTMethod bad[] = {{"NEW", ExtNewFails, 0}, {"UNLOAD", ExtUnload, 0}};
  QoTHandle def{QO_HANDLE_CLASS, QoUtGetClassDef("Ship")};
  // Good is added before Bad and succeeds, so its record already exists when Bad fails. The two
  // EXTUNLOAD entries are for Good's record and for the one Bad returned with its error.
  QoUtAddClassExt(def, "Good", ext, 2, err);
  QoUtAddClassExt(def, "Bad", bad, 2, err);
  Log().clear();
  QoUtCreateInst(In("Ship").c_str(), "boat", err);
  EXPECT_EQ(err, 78u);
  EXPECT_FALSE(Exists(In("Ship/boat")));
  // everything made so far was given back through the UNLOAD handlers
  EXPECT_EQ(Count("EXTUNLOAD"), 2u);
  // Only the object's own entry counts here; the two EXTUNLOAD lines are not taken for UNLOAD
  // ones.
  EXPECT_EQ(Count("UNLOAD"), 1u);
}

TEST_F(ObjectTree, UnloadTellsReferrersFirstAndFreesChildrenFirst) {
  QoErr err;
  Make(In("Satellite"), "sat1");
  Make(In("Satellite/sat1/Sensor"), "a");
  Make(In("Satellite/sat1/Sensor"), "b");
  Make(In("Facility"), "f1");
  // The last number is the referrer's own value and comes back at the end of its REF line, which
  // shows which of the two references is being reported.
  QoUtAddReferrer(In("Facility/f1").c_str(), In("Satellite/sat1").c_str(), 5, err);
  QoUtAddReferrer(In("Facility/f1").c_str(), In("Satellite/sat1/Sensor/a").c_str(), 6, err);
  Log().clear();
  QoUtUnloadInst(In("Satellite/sat1").c_str(), err);
  EXPECT_EQ(err, 0u);
  // One call covers the whole subtree in two passes. Referrers hear about sat1 and then its sensor
  // while nothing has been unloaded yet; after that the sensors a and b go before their parent.
  std::vector<std::string> want = {
      "REF " + In("Facility/f1") + " 8 5", "REF " + In("Facility/f1") + " 8 6",
      "UNLOAD " + In("Satellite/sat1/Sensor/a"), "UNLOAD " + In("Satellite/sat1/Sensor/b"),
      "UNLOAD " + In("Satellite/sat1")};
  EXPECT_EQ(Log(), want);
  EXPECT_FALSE(Exists(In("Satellite/sat1")));
  QoUtUnloadInst(In("Satellite/sat1").c_str(), err);
  EXPECT_EQ(err, QO_ERR_NO_PATH);
}

TEST_F(ObjectTree, Names) {
  QoErr err;
  EXPECT_EQ(Take(QoUtMakeUniqueInstName(In("Satellite").c_str(), "Sat", err)), "Sat");
  Make(In("Satellite"), "Sat");
  Make(In("Satellite"), "Sat1");
  // Sat and Sat1 are taken, so the first free number is 2. The path names an object here and is
  // again taken as its slot.
  EXPECT_EQ(Take(QoUtMakeUniqueInstName(In("Satellite/Sat").c_str(), "Sat", err)), "Sat2");
  QoUtMakeUniqueInstName(In("Nope").c_str(), "Sat", err);
  EXPECT_EQ(err, QO_ERR_NO_PATH);

  EXPECT_EQ(QoUtIsInstNameFree(In("Satellite").c_str(), "Sat", err), 0);
  EXPECT_EQ(err, QO_ERR_NAME_TAKEN);
  // The return value and err answer different questions: no object holds the empty name, hence 1,
  // but err says it is no name. A caller needs both, as a missing slot gives 0 with its own error.
  EXPECT_EQ(QoUtIsInstNameFree(In("Satellite").c_str(), "", err), 1);
  EXPECT_EQ(err, QO_ERR_NO_NAME);
  EXPECT_EQ(QoUtIsInstNameFree(In("Nope").c_str(), "x", err), 0);
  EXPECT_EQ(err, QO_ERR_NO_PATH);

  // Trailing blanks are cut, while other unfit bytes are replaced one for one: in "ISS (ZARYA)"
  // the blank and the bracket give two underscores. Well-formed UTF-8 stays, and a sequence cut
  // after two bytes gives two underscores.
  struct {
    const char* in;
    const char* out;
  } fix[] = {{"my sat/2  ", "my_sat_2"},
             {" ", ""},
             {"a ", "a"},
             {"  ", ""},
             {"x", "x"},
             // every byte that is no name character becomes one '_'
             {"a\nb\tc\rd", "a_b_c_d"},
             {"x;y", "x_y"},
             {"F.16\x01\x7f", "F_16__"},
             {"ISS (ZARYA)", "ISS__ZARYA_"},
             {"Sat\xc3\xa9", "Sat\xc3\xa9"},
             // stray, overlong and cut UTF-8
             {"a\xff", "a_"},
             {"\xc0\xaf", "__"},
             {"b\xe2\x82", "b__"},
             {"\xed\xa0\x80", "___"}};
  for (auto& f : fix) {
    std::string s = f.in;
    // The text is edited in place and can only get shorter. The string object keeps its old size,
    // so the result is read through c_str() up to the new terminator.
    QoUtFixObjectName(s.data());
    EXPECT_STREQ(s.c_str(), f.out) << "'" << f.in << "'";
    // what the fix leaves is a name, unless nothing is left
    EXPECT_EQ(QoUtIsValidObjectName(s.c_str()), *f.out ? 1 : 0) << "'" << f.in << "'";
  }
}

TEST_F(ObjectTree, PathServices) {
  QoErr err;
  Make(In("Satellite"), "sat1");
  Make(In("Satellite/sat1/Sensor"), "sen1");
  const std::string sen = In("Satellite/sat1/Sensor/sen1");

  EXPECT_STREQ(QoUtGetInstName(sen.c_str(), err), "sen1");
  QoUtGetInstName(In("Satellite").c_str(), err);
  EXPECT_EQ(err, QO_ERR_NO_PATH);
  EXPECT_STREQ(QoUtGetClassName(sen.c_str(), err), "Sensor");
  EXPECT_STREQ(QoUtGetClassName(In("Satellite").c_str(), err), "Satellite");
  // Works on the text alone, since none of these names is in the tree. Components alternate
  // between class and object, so in "/A/b/C/d/" the last class is the third one, C.
  EXPECT_STREQ(QoUtGetClassNameText("/A/b/C", err), "C");
  EXPECT_STREQ(QoUtGetClassNameText("/A/b/C/d/", err), "C");
  QoUtGetClassNameText("/", err);
  EXPECT_EQ(err, QO_ERR_NO_PATH);

  // An object's parent path drops both its name and its class, while a class path drops only the
  // class. The call also cuts a trailing '/' from the caller's own buffer, which inPlace checks.
  struct {
    const char* in;
    const char* parent;
    const char* inPlace;
  } parents[] = {
      {"/Application/PYX", "/", "/Application/PYX"},
      {"/Application/PYX/Scenario", "/Application/PYX", "/Application/PYX/Scenario"},
      {"/Application/PYX/Scenario/s1/", "/Application/PYX", "/Application/PYX/Scenario/s1"},
      {"/Application", "/", "/Application"}};
  for (auto& p : parents) {
    std::string s = p.in;
    EXPECT_EQ(Take(QoUtGetParentPath(s.data(), err)), p.parent) << p.in;
    EXPECT_STREQ(s.c_str(), p.inPlace);
  }
  QoUtGetParentPath(nullptr, err);
  EXPECT_EQ(err, QO_ERR_NULL_ARG);

  EXPECT_STREQ(QoUtGetParentName(sen.c_str(), err), "sat1");
  EXPECT_STREQ(QoUtGetParentClassName(sen.c_str(), err), "Satellite");
  EXPECT_STREQ(QoUtGetParentName(In("Satellite").c_str(), err), "s1");
  // Above kApp there is no named object: the name comes back as null, and the class name reports
  // an empty stack.
  EXPECT_EQ(QoUtGetParentName(kApp, err), nullptr);
  QoUtGetParentClassName(kApp, err);
  EXPECT_EQ(err, QO_ERR_STACK_EMPTY);

  QoWord senData = QoUtGetInstData(sen.c_str(), err);
  QoWord satData = QoUtGetInstData(In("Satellite/sat1").c_str(), err);
  QoWord appData = QoUtGetInstData(kApp, err);
  // These calls take data words instead of paths, so the object is first found by its data. 999
  // belongs to none and gives an error, not a plain 0.
  EXPECT_EQ(QoUtGetParentData(senData, err), satData);
  EXPECT_EQ(QoUtGetParentData(appData, err), 0);
  EXPECT_EQ(QoUtIsDescendant(senData, appData, err), 1);
  EXPECT_EQ(QoUtIsDescendant(appData, senData, err), 0);
  QoUtIsDescendant(senData, 999, err);
  EXPECT_EQ(err, QO_ERR_NO_PATH);
  EXPECT_EQ(QoUtHasAncestorOfClass(sen.c_str(), "Scenario", err), 1);
  // The object itself does not count as its own ancestor: sen1 is a Sensor, yet the answer is 0.
  EXPECT_EQ(QoUtHasAncestorOfClass(sen.c_str(), "Sensor", err), 0);

  QoUtSetInstData(sen.c_str(), 0, err);
  EXPECT_EQ(QoUtGetInstData(sen.c_str(), err), 0);
  // Put back so that the object holds the word from its creation again before it is unloaded.
  QoUtSetInstData(sen.c_str(), senData, err);
  QoUtGetInstData(In("Satellite").c_str(), err);
  EXPECT_EQ(err, QO_ERR_NO_PATH);

  std::string strip = sen + "/";
  QoUtStripObjectName(strip.data());
  EXPECT_STREQ(strip.c_str(), In("Satellite/sat1/Sensor").c_str());
  // A path that already ends in a class has no object name to strip, so a second call changes
  // nothing.
  QoUtStripObjectName(strip.data());
  EXPECT_STREQ(strip.c_str(), In("Satellite/sat1/Sensor").c_str());
}

// Objects are found by their data after their data change, while another object shares the
// value, and not after their unload.
TEST_F(ObjectTree, DataLookupFollowsChangesSharingAndUnload) {
  QoErr err;
  Make(In("Satellite"), "a");
  Make(In("Satellite"), "b");
  const std::string a = In("Satellite/a"), b = In("Satellite/b");
  const QoWord da = QoUtGetInstData(a.c_str(), err), db = QoUtGetInstData(b.c_str(), err);
  ASSERT_NE(da, 0);
  ASSERT_NE(db, 0);
  // The lambda writes the shared err, so a check of err after it refers to the latest lookup.
  auto owner = [&](QoWord d) { return Take(QoUtGetInstPath(d, err)); };
  EXPECT_EQ(owner(da), a);
  EXPECT_EQ(owner(db), b);

  QoUtSetInstData(b.c_str(), da, err);  // both hold da: the first made answers
  EXPECT_EQ(owner(da), a);
  // No object holds db any more, so the lookup must not answer with its former holder b.
  EXPECT_EQ(owner(db), "(none)");
  QoUtSetInstData(a.c_str(), db, err);  // a gives da up: b holds it alone now
  EXPECT_EQ(owner(da), b);
  EXPECT_EQ(owner(db), a);
  // Undone one step at a time: after this line both hold da again, and the next gives b its own
  // word back.
  QoUtSetInstData(a.c_str(), da, err);
  QoUtSetInstData(b.c_str(), db, err);
  EXPECT_EQ(owner(da), a);
  EXPECT_EQ(owner(db), b);

  QoUtUnloadInst(b.c_str(), err);
  EXPECT_EQ(owner(db), "(none)");
  EXPECT_EQ(err, QO_ERR_NULL_OUT);
  EXPECT_EQ(owner(da), a);

  // many siblings: each found by its own data, none after the unload
  std::vector<QoWord> data;
  for (int k = 0; k < 300; ++k) {
    Make(In("Satellite"), "s" + std::to_string(k));
    data.push_back(QoUtGetInstData(In("Satellite/s" + std::to_string(k)).c_str(), err));
  }
  // Every 37th object is sampled, k = 0, 37 and so on up to 296, which makes nine lookups across
  // the whole range.
  for (int k = 0; k < 300; k += 37)
    EXPECT_EQ(owner(data[k]), In("Satellite/s" + std::to_string(k)));
  for (int k = 0; k < 300; ++k) QoUtUnloadInst(In("Satellite/s" + std::to_string(k)).c_str(), err);
  for (int k = 0; k < 300; k += 37) EXPECT_EQ(owner(data[k]), "(none)");
}

TEST_F(ObjectTree, RenameKeepsNameOrder) {
  QoErr err;
  for (const char* n : {"b", "c", "d"}) Make(In("Target"), n);
  // The rename moves the object from last to first among its siblings, so the order has to be
  // renewed and not just the name replaced.
  QoUtRenameInst(In("Target/d").c_str(), "a", err);
  ASSERT_EQ(err, 0u);
  QoUtRenameInst(In("Target/b").c_str(), "c", err);
  EXPECT_EQ(err, QO_ERR_NAME_TAKEN);
  QoUtRenameInst(In("Target/zz").c_str(), "e", err);
  EXPECT_EQ(err, QO_ERR_NO_PATH);
  EXPECT_FALSE(Exists(In("Target/d")));
  int32_t n = 0;
  // An object path again stands for its slot, so this lists a and its siblings. The array belongs
  // to the caller and is freed with the count returned here.
  char** names = QoUtGetInstNames(In("Target/a").c_str(), &n, err);
  ASSERT_EQ(n, 3);
  EXPECT_STREQ(names[0], "a");
  EXPECT_STREQ(names[1], "b");
  EXPECT_STREQ(names[2], "c");
  QoUtFreeNames(names, n);
  EXPECT_EQ(QoUtGetNumInst(In("Target").c_str(), err), 3);
  EXPECT_EQ(QoUtGetNumInst(In("Target/b").c_str(), err), 3);
}

TEST_F(ObjectTree, ChildClassesAndSubtreeSearch) {
  QoErr err;
  Make(In("Satellite"), "sat1");
  Make(In("Satellite/sat1/Sensor"), "s");
  Make(In("Facility"), "f");
  Make(In("Facility/f/Sensor"), "t");
  EXPECT_EQ(QoUtGetNumChildClasses(In("Satellite").c_str(), err), 1);
  EXPECT_EQ(QoUtGetNumChildClasses(kScen, err), 11);
  int32_t n = 0;
  char** names = QoUtGetChildClassNames(In("Facility/f").c_str(), &n, err);
  ASSERT_EQ(n, 1);
  EXPECT_STREQ(names[0], "Sensor");
  QoUtFreeNames(names, n);
  // Without child classes the result is null and n is set back from 1 to 0, so there is nothing to
  // free.
  EXPECT_EQ(QoUtGetChildClassNames(In("Target").c_str(), &n, err), nullptr);
  EXPECT_EQ(n, 0);

  // The names are chosen so that t would sort after s. Getting t first shows that the order
  // follows the walk through the tree, not the objects' own names.
  QoTList* l = QoUtFindInstsOfClass(kApp, "Sensor", err);
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->count, 2);
  EXPECT_STREQ(static_cast<QoTInst*>(l->entries[0])->name, "t");  // Facility sorts first
  EXPECT_STREQ(static_cast<QoTInst*>(l->entries[1])->name, "s");
  QoUtListDelete(l, err);
  // The search includes its starting object, unlike the ancestor test, which leaves the object
  // itself out.
  l = QoUtFindInstsOfClass(kScen, "Scenario", err);
  EXPECT_EQ(l->count, 1);
  QoUtListDelete(l, err);
}

TEST_F(ObjectTree, GenericFamilyNames) {
  QoErr err;
  Make(In("Aircraft"), "plane1");
  Make(In("AreaTarget"), "zone");
  Make(In("Constellation"), "con");
  Make(In("Chain"), "ch");
  // A family name is replaced by the class that really holds the object. If none does, strict
  // reports an error and leaves the path alone; otherwise Vehicle falls back to Satellite, while
  // Target and Ship stay as they are.
  struct {
    std::string in;
    int strict;
    std::string out;
    QoErr code;
  } cases[] = {
      {In("Vehicle/plane1"), 1, In("Aircraft/plane1"), 0},
      {In("Vehicle/plane2"), 0, In("Satellite/plane2"), 0},
      {In("Vehicle/plane2"), 1, In("Vehicle/plane2"), QO_ERR_NO_PATH},
      {In("Target/zone"), 1, In("AreaTarget/zone"), 0},
      {In("Target/nowhere"), 0, In("Target/nowhere"), 0},
      {In("Chain/con"), 1, In("Constellation/con"), 0},
      {In("Chain/ch"), 1, In("Chain/ch"), 0},
      {In("Chain/none"), 1, In("Chain/none"), QO_ERR_NO_PATH},
      {In("Aircraft/plane1"), 1, In("Aircraft/plane1"), 0},
      {In("Ship/none"), 1, In("Ship/none"), QO_ERR_NO_PATH},
      {In("Ship/none"), 0, In("Ship/none"), 0},
  };
  for (auto& c : cases) {
    std::string p = c.in;
    QoUtResolvePathAlias(p, c.strict, err);
    EXPECT_EQ(err, c.code) << c.in;
    EXPECT_EQ(p, c.out) << c.in;
  }
  std::string src = In("Vehicle/plane1");
  // The buffer fits the input and its terminator exactly. "Aircraft" is one letter longer than
  // "Vehicle", so the answer cannot fit, and the text must be left unchanged rather than cut.
  std::vector<char> small(src.begin(), src.end());
  small.push_back('\0');
  QoUtResolvePathAlias(small.data(), small.size(), 1, err);  // the answer is longer
  EXPECT_EQ(err, QO_ERR_BAD_COUNT);
  EXPECT_STREQ(small.data(), src.c_str());
  char big[1024];
  std::strcpy(big, src.c_str());
  QoUtResolvePathAlias(big, sizeof big, 1, err);
  EXPECT_STREQ(big, In("Aircraft/plane1").c_str());
}

TEST_F(ObjectTree, RelativeFullAndShortPaths) {
  QoErr err;
  Make(In("Satellite"), "sat1");
  Make(In("Satellite/sat1/Sensor"), "sen1");
  Make(In("Aircraft"), "plane1");
  const std::string sen = In("Satellite/sat1/Sensor/sen1");
  EXPECT_EQ(Take(QoUtPathToRelative(sen.c_str(), kScen, err)), "Satellite/sat1/Sensor/sen1");
  // without a root the scenario answers RootPath
  EXPECT_EQ(Take(QoUtPathToRelative(sen.c_str(), nullptr, err)), "Satellite/sat1/Sensor/sen1");
  // The given root must lie above the path; s9 does not.
  QoUtPathToRelative(sen.c_str(), "/Application/PYX/Scenario/s9", err);
  EXPECT_EQ(err, QO_ERR_NO_PATH);
  EXPECT_EQ(Take(QoUtShortPath(sen.c_str(), kScen, err)), "sat1-sen1");
  EXPECT_EQ(Take(QoUtShortPath(sen.c_str(), nullptr, err)), "sat1-sen1");
  // Root and path are the same here, so no name is left to build a short path from.
  QoUtShortPath(kScen, kScen, err);
  EXPECT_EQ(err, QO_ERR_NO_PATH);
  EXPECT_EQ(Take(QoUtPathToFull("Vehicle/plane1", kScen, err)), In("Aircraft/plane1"));
  // Family names are resolved strictly here: the missing object is an error and does not turn into
  // "Satellite/none".
  QoUtPathToFull("Vehicle/none", kScen, err);
  EXPECT_EQ(err, QO_ERR_NO_PATH);
  // Unlike the two calls above, this one does not fall back to the scenario when the root is null.
  QoUtPathToFull("Satellite/sat1", nullptr, err);
  EXPECT_EQ(err, QO_ERR_NULL_ARG);
}

}  // namespace

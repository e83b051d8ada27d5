// Sending messages: directions, first-only and collecting sends, busy objects, trace.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

#include "QoObjTestTree.h"

using namespace qotest;

namespace {

// The logged word tells what the handler was given: "data" for a call on an object, which passes
// its nonzero data word, and "nodata" for a call on a slot, where that word is 0. The result 7
// sets it apart from the Ping handlers, which return the object's id.
QoWord Answer7(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  Log().push_back(std::string("ANSWER ") + path + (data ? " data" : " nodata"));
  return 7;
}
// ExtA and ExtB differ in both result and error, 11 with 61 and 12 with 62, so a test can tell
// which of them answered and whose error was passed on.
QoWord ExtA(const char* path, QoWord, QoWord, QoErr& err) {
  Log().push_back(std::string("EXTA ") + path);
  err = 61;
  return 11;
}
QoWord ExtB(const char* path, QoWord, QoWord, QoErr& err) {
  Log().push_back(std::string("EXTB ") + path);
  err = 62;
  return 12;
}

// Handler results are kept in the list as pointer-sized entries; this casts them back to words in
// list order and leaves the list untouched.
std::vector<QoWord> Entries(QoTList* l) {
  std::vector<QoWord> out;
  for (int32_t i = 0; i < l->count; ++i) out.push_back(reinterpret_cast<QoWord>(l->entries[i]));
  return out;
}

// Adds two branches below the scenario, sat1 with sensor sen1 and fac1 with sensor sen2, so that a
// walk has siblings, descendants and more than one slot to cross.
class Exec : public ObjectTree {
 protected:
  void SetUp() override {
    ObjectTree::SetUp();
    // Parents come before their children, because a sensor's path runs through the object that
    // holds it. Satellite is filled before Facility although down walks visit Facility first, so
    // the visiting order seen in the tests is not the order of creation.
    Make(In("Satellite"), "sat1");
    Make(In("Satellite/sat1/Sensor"), "sen1");
    Make(In("Facility"), "fac1");
    Make(In("Facility/fac1/Sensor"), "sen2");
    // Making the objects may log lines of its own; the tests compare the whole log, so it has to
    // start empty.
    Log().clear();
  }
  static std::string Sat() { return In("Satellite/sat1"); }
  static std::string Sen() { return In("Satellite/sat1/Sensor/sen1"); }
};

// An upward walk that finds no handler ends past the application, and so reports a missing path
// rather than a missing handler.
TEST_F(Exec, UpLocalFirstStopsAtTheFirstHandler) {
  QoErr err;
  QoTMethod t[] = {{"Answer", Answer7, 0}};
  QoUtAddClassMethods("Scenario", t, 1, err);
  // sat1 has no Answer handler, so the walk goes one object up to the scenario, whose 7 ends it.
  EXPECT_EQ(ExecFirst(Sat().c_str(), QO_UPLOCAL, "Answer", 0, err), 7);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(Log(), std::vector<std::string>{"ANSWER " + std::string(kScen) + " data"});

  Log().clear();
  EXPECT_EQ(ExecFirst(Sat().c_str(), QO_UP, "Ping", 0, err), Id(kScen));  // the start is skipped
  EXPECT_EQ(Log(), std::vector<std::string>{"PING " + std::string(kScen)});
  ExecFirst(Sat().c_str(), QO_UPLOCAL, "Nobody", 0, err);
  EXPECT_EQ(err, QO_ERR_NO_PATH);
  // Nothing lies above the application and QO_UP skips the start, so no object is asked even
  // though the application itself answers Ping.
  ExecFirst(kApp, QO_UP, "Ping", 0, err);
  EXPECT_EQ(err, QO_ERR_NO_PATH);
}

TEST_F(Exec, AHandlerAddedAfterALookupWinsAndTheOldEntryIsNotUsed) {
  QoErr err;
  // This send resolves Ping to the scenario's first handler, which gives any lookup cache an entry
  // that the next registration must make stale.
  EXPECT_EQ(ExecFirst(Sat().c_str(), QO_UP, "Ping", 0, err), Id(kScen));
  QoTMethod t[] = {{"Ping", Answer7, 0}};
  // The class already answers Ping, so this is a second entry under the same name. The 7 below
  // shows that the newer one is called, and the single log line that the older one is not.
  QoUtAddClassMethods("Scenario", t, 1, err);
  Log().clear();
  EXPECT_EQ(ExecFirst(Sat().c_str(), QO_UP, "Ping", 0, err), 7);
  EXPECT_EQ(Log(), std::vector<std::string>{"ANSWER " + std::string(kScen) + " data"});
}

// A collecting walk does not stop at an object that answers. It runs on from the sensor through
// the application and then finds no further parent, so the error is set although four handlers ran
// and their results are all in the list.
TEST_F(Exec, CollectingUpLocalReportsPassingTheTop) {
  QoErr err;
  // The entries are plain result words and not allocated memory, hence the free function that
  // frees nothing.
  QoTList* results = QoUtListCreate(QoUtListNoFree, QoUtListCmpPtr, QO_LIST_APPEND, err);
  ::Exec(Sen().c_str(), QO_UPLOCAL, "Ping", 0, results, err);
  EXPECT_EQ(err, QO_ERR_NO_PATH);
  EXPECT_EQ(Log(),
            (std::vector<std::string>{"PING " + Sen(), "PING " + Sat(),
                                      "PING " + std::string(kScen), "PING " + std::string(kApp)}));
  EXPECT_EQ(Entries(results), (std::vector<QoWord>{Id(Sen()), Id(Sat()), Id(kScen), Id(kApp)}));
  QoUtListDelete(results, err);
}

// In a first-only down walk an object that answers ends the walk for its own branch only. fac1 has
// no Shield handler, so its sensor sen2 is reached; sat1 has one, so sen1 below it is not called
// although its class has the handler too.
TEST_F(Exec, FirstOnlyDownLetsAHandlingObjectShieldItsSubtree) {
  QoErr err;
  QoTMethod t[] = {{"Shield", PingH, 0}};
  QoUtAddClassMethods("Satellite", t, 1, err);
  QoUtAddClassMethods("Sensor", t, 1, err);
  ExecFirst(kScen, QO_DOWN, "shield", 0, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(Log(),
            (std::vector<std::string>{"PING " + In("Facility/fac1/Sensor/sen2"), "PING " + Sat()}));
}

// The target of a down walk is not called itself: the scenario handles Ping, yet no line for it
// appears. Each parent is logged directly before its own children.
TEST_F(Exec, CollectingDownVisitsEverythingAndReportsAFailure) {
  QoErr err;
  ::Exec(kScen, QO_DOWN, "PING", 0, nullptr, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(Log(), (std::vector<std::string>{"PING " + In("Facility/fac1"),
                                             "PING " + In("Facility/fac1/Sensor/sen2"),
                                             "PING " + Sat(), "PING " + Sen()}));
  ::Exec(kScen, QO_DOWN, "NoSuchMessage", 0, nullptr, err);
  EXPECT_EQ(err, 0u);  // a broadcast nobody handles is not a failure

  PingHook() = [](const char* path, QoWord, QoWord, QoErr& e) -> QoWord {
    // Of the four paths only sen2's contains this text, so a single handler fails, the second one
    // called. The four PING lines below show that the walk goes on after it, and the 5 that the
    // error is still reported at the end.
    if (std::strstr(path, "fac1/Sensor")) e = 5;
    return 1;
  };
  Log().clear();
  ::Exec(kScen, QO_DOWN, "Ping", 0, nullptr, err);
  EXPECT_EQ(err, 5u);
  EXPECT_EQ(Count("PING"), 4u);
}

TEST_F(Exec, LocalOnASlotCallsOnlyClassLevelHandlers) {
  QoErr err;
  // The third field is 1 here and 0 in the other method tables of these tests. It marks a handler
  // that may be called on a slot, where there is no object and so no data.
  QoTMethod t[] = {{"FILELOADSUFFIXES", Answer7, 1}};
  QoUtAddClassMethods("Satellite", t, 1, err);
  EXPECT_EQ(ExecFirst(In("Satellite").c_str(), QO_LOCAL, "FileLoadSuffixes", 0, err), 7);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(Log(), std::vector<std::string>{"ANSWER " + In("Satellite") + " nodata"});
  // Objects of this class answer Ping, but that handler is not marked for the class level, so a
  // send to the slot finds none.
  ExecFirst(In("Satellite").c_str(), QO_LOCAL, "Ping", 0, err);
  EXPECT_EQ(err, QO_ERR_NO_HANDLER);
  ExecFirst(Sat().c_str(), QO_LOCAL, "Nothing", 0, err);
  EXPECT_EQ(err, QO_ERR_NO_HANDLER);
  // The error tells the two failures apart: an existing object without the handler gives
  // QO_ERR_NO_HANDLER, an object that is not there gives QO_ERR_NO_PATH.
  ExecFirst(In("Satellite/none").c_str(), QO_LOCAL, "Ping", 0, err);
  EXPECT_EQ(err, QO_ERR_NO_PATH);
}

TEST_F(Exec, WildcardReachesEveryObjectOfTheSlotInNameOrder) {
  QoErr err;
  // Made in the order c, a, b, so a walk in creation order would fail the check for a, b, c.
  for (const char* n : {"c", "a", "b"}) Make(In("Target"), n);
  Log().clear();
  ::Exec(In("Target/*").c_str(), QO_LOCAL, "Ping", 0, nullptr, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(Log(), (std::vector<std::string>{"PING " + In("Target/a"), "PING " + In("Target/b"),
                                             "PING " + In("Target/c")}));
  ::Exec(In("Ship/*").c_str(), QO_LOCAL, "Ping", 0, nullptr, err);
  // No Ship object was made, and a wildcard that matches nothing counts as a missing path, unlike
  // a down broadcast that nobody handles.
  EXPECT_EQ(err, QO_ERR_NO_PATH);
}

TEST_F(Exec, LetterCaseOfTheMessageDoesNotMatter) {
  QoErr err;
  for (const char* m : {"Ping", "PING", "ping", "pInG"}) {
    Log().clear();
    EXPECT_EQ(ExecFirst(Sat().c_str(), QO_LOCAL, m, 0, err), Id(Sat())) << m;
    EXPECT_EQ(Log().size(), 1u) << m;
  }
}

TEST_F(Exec, AHandlerUnloadingItsOwnObject) {
  QoErr err;
  PingHook() = [](const char* path, QoWord data, QoWord, QoErr& e) -> QoWord {
    // The unload is accepted at once but carried out only after the handler returns, because the
    // handler still uses the path and the record behind data.
    QoUtUnloadInst(path, e);
    EXPECT_TRUE(Exists(path));                // still there while its handler runs
    return reinterpret_cast<Rec*>(data)->id;  // and its data still readable
  };
  ExecFirst(Sat().c_str(), QO_LOCAL, "Ping", 0, err);
  EXPECT_EQ(err, 0u);
  EXPECT_FALSE(Exists(Sat()));
  EXPECT_FALSE(Exists(Sen()));
  // One line is for sat1 and one for sen1, which goes with its parent.
  EXPECT_EQ(Count("UNLOAD"), 2u);
}

// Unloading an ancestor from a handler running on a descendant waits for that handler.
TEST_F(Exec, UnloadWaitsForBusyDescendants) {
  QoErr err;
  PingHook() = [](const char* path, QoWord data, QoWord, QoErr& e) -> QoWord {
    // The handler runs on sen1 and asks for its parent sat1 to go. The request reports no error,
    // yet neither object is unloaded until the handler is done, as the zero UNLOAD count shows.
    QoUtUnloadInst(Sat().c_str(), e);
    EXPECT_EQ(e, 0u);
    EXPECT_TRUE(Exists(Sat()));
    EXPECT_EQ(Count("UNLOAD"), 0u);
    // If the path had vanished, 1000 would be added to the id and the comparison after the send
    // would fail.
    return reinterpret_cast<Rec*>(data)->id + (Exists(path) ? 0 : 1000);
  };
  const auto id = Id(Sen());  // before the send unloads it, whatever the compiler's order
  EXPECT_EQ(ExecFirst(Sen().c_str(), QO_LOCAL, "Ping", 0, err), id);
  EXPECT_FALSE(Exists(Sat()));
  EXPECT_FALSE(Exists(Sen()));
  // The parent's line comes last, so the child is unloaded before the object that holds it.
  EXPECT_EQ(Log().back(), "UNLOAD " + Sat());
}

// A handler in a Down walk that unloads objects the walk has yet to reach.
TEST_F(Exec, DownWalkSkipsObjectsUnloadedOnTheWay) {
  QoErr err;
  Make(In("Facility"), "fac2");
  Make(In("Facility/fac2/Sensor"), "sen3");
  Log().clear();
  // The hook acts only on the call for fac1, the first object of the walk, and removes objects
  // from three places the walk has still to visit. None of them is being called at that moment,
  // but the walk must not follow what it noted about them earlier.
  PingHook() = [](const char* path, QoWord, QoWord, QoErr& e) -> QoWord {
    if (std::string(path) == In("Facility/fac1")) {
      QoUtUnloadInst(In("Facility/fac1/Sensor/sen2").c_str(), e);  // a descendant
      QoUtUnloadInst(In("Facility/fac2").c_str(), e);              // a sibling
      QoUtUnloadInst(Sen().c_str(), e);                            // in a later slot
    }
    return 1;
  };
  ::Exec(kScen, QO_DOWN, "Ping", 0, nullptr, err);
  EXPECT_EQ(err, 0u);
  std::vector<std::string> pings;
  // Unloads write to the same log, so the PING lines are picked out by their prefix before they
  // are compared.
  for (auto& l : Log())
    if (l.rfind("PING", 0) == 0) pings.push_back(l);
  EXPECT_EQ(pings, (std::vector<std::string>{"PING " + In("Facility/fac1"), "PING " + Sat()}));
  EXPECT_FALSE(Exists(In("Facility/fac2")));
  EXPECT_FALSE(Exists(In("Facility/fac1/Sensor/sen2")));
  EXPECT_FALSE(Exists(Sen()));
  EXPECT_TRUE(Exists(In("Facility/fac1")));
  // The four are sen2, fac2, the sensor sen3 that goes with fac2, and sen1. fac1 and sat1 stay.
  EXPECT_EQ(Count("UNLOAD"), 4u);
}

// The target of a walk, and the objects above a walk upwards, outlive the walk.
TEST_F(Exec, WalksKeepTheirPathAlive) {
  QoErr err;
  PingHook() = [](const char* path, QoWord, QoWord, QoErr& e) -> QoWord {
    // The walk's own target is unloaded from the first object it calls. The walk holds the
    // scenario, so the removal waits until all four objects have been called.
    if (std::string(path) == In("Facility/fac1")) QoUtUnloadInst(kScen, e);
    return 1;
  };
  ::Exec(kScen, QO_DOWN, "Ping", 0, nullptr, err);
  EXPECT_EQ(Count("PING"), 4u);  // the whole walk ran
  EXPECT_FALSE(Exists(kScen));
  // The scenario takes everything below it along: itself, fac1, sen2, sat1 and sen1.
  EXPECT_EQ(Count("UNLOAD"), 5u);

  // The first half removed the whole scenario, so the chain is built again. An upward walk from
  // sen1 needs no Facility branch.
  Make("/Application/PYX/Scenario", "s1");
  Make(In("Satellite"), "sat1");
  Make(In("Satellite/sat1/Sensor"), "sen1");
  Log().clear();
  PingHook() = [](const char* path, QoWord, QoWord, QoErr& e) -> QoWord {
    // sat1 is the next object on the way up. It has to stay until the walk has passed it, so the
    // count is still four: sen1, sat1, the scenario and the application.
    if (std::string(path) == Sen()) QoUtUnloadInst(Sat().c_str(), e);
    return 1;
  };
  ::Exec(Sen().c_str(), QO_UPLOCAL, "Ping", 0, nullptr, err);
  EXPECT_EQ(err, QO_ERR_NO_PATH);
  EXPECT_EQ(Count("PING"), 4u);
  EXPECT_FALSE(Exists(Sat()));
  EXPECT_TRUE(Exists(kScen));
}

// Two extensions of one class answer the same message. Both are called in the order they were
// added, both results are collected, and the send returns the last one, 12.
TEST_F(Exec, ExtensionHandlersAndTheirErrors) {
  QoErr err;
  QoTMethod a[] = {{"Ext", ExtA, 0}};
  QoTMethod b[] = {{"Ext", ExtB, 0}, {"OnlyB", ExtB, 0}};
  QoTHandle def{QO_HANDLE_CLASS, QoUtGetClassDef("Ship")};
  QoUtAddClassExt(def, "A", a, 1, err);
  QoUtAddClassExt(def, "B", b, 2, err);
  // The object is made after both extensions were added to the class, since an object has only the
  // extensions its class had when it was made.
  Make(In("Ship"), "boat");
  const std::string boat = In("Ship/boat");
  QoTList* results = QoUtListCreate(QoUtListNoFree, QoUtListCmpPtr, QO_LIST_APPEND, err);
  EXPECT_EQ(::Exec(boat.c_str(), QO_LOCAL, "Ext", 0, results, err), 12);
  EXPECT_EQ(err, 0u);  // several extensions answered: no single error to pass on
  EXPECT_EQ(Entries(results), (std::vector<QoWord>{11, 12}));
  EXPECT_EQ(ExecFirst(boat.c_str(), QO_LOCAL, "OnlyB", 0, err), 12);
  // Only B knows this message, so a single extension answers and its error 62 reaches the sender,
  // whereas the two answers to Ext above leave the error at 0.
  EXPECT_EQ(err, 62u);
  ExecFirst(boat.c_str(), QO_LOCAL, "None", 0, err);
  EXPECT_EQ(err, QO_ERR_NO_HANDLER);
  // a class handler alone answers; extensions without the message change nothing
  Log().clear();
  QoUtListClear(results, err);
  EXPECT_EQ(::Exec(boat.c_str(), QO_LOCAL, "Ping", 0, results, err), Id(boat));
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(Log(), std::vector<std::string>{"PING " + boat});
  // an extension answering stops a first-only walk upwards
  EXPECT_EQ(ExecFirst(boat.c_str(), QO_UPLOCAL, "OnlyB", 0, err), 12);
  QoUtListDelete(results, err);
}

// A down walk looks the extensions' handlers up once a slot: every object still gets the
// handlers of its own extensions, an extension added to the class after an object was made
// reaches only the objects made since, and a handler added between walks is found.
TEST_F(Exec, DownWalkReachesEachObjectsExtensions) {
  QoErr err;
  QoTMethod a[] = {{"Other", ExtA, 0}};
  QoTMethod b[] = {{"Ext", ExtB, 0}};
  QoTHandle def{QO_HANDLE_CLASS, QoUtGetClassDef("Ship")};
  QoUtAddClassExt(def, "A", a, 1, err);
  Make(In("Ship"), "early");
  // "early" already exists and so never gets B. At this point A knows only the message Other,
  // which is why "early" is missing from the first walk's log.
  QoUtAddClassExt(def, "B", b, 1, err);
  Make(In("Ship"), "late");
  Make(In("Ship"), "later");
  Log().clear();
  ::Exec(kScen, QO_DOWN, "Ext", 0, nullptr, err);
  EXPECT_EQ(Log(),
            (std::vector<std::string>{"EXTB " + In("Ship/late"), "EXTB " + In("Ship/later")}));
  QoTMethod more[] = {{"Ext", ExtA, 0}};
  // The method goes into extension A itself, which all three objects have, so "early" is reached
  // as well. "late" and "later" have both extensions and are called twice, A before B.
  QoUtAddExtMethods(def, "A", more, 1, err);
  Log().clear();
  ::Exec(kScen, QO_DOWN, "Ext", 0, nullptr, err);
  EXPECT_EQ(Log(), (std::vector<std::string>{"EXTA " + In("Ship/early"), "EXTA " + In("Ship/late"),
                                             "EXTB " + In("Ship/late"), "EXTA " + In("Ship/later"),
                                             "EXTB " + In("Ship/later")}));
}

// The message's argument has to point to a C string; it becomes the start of the log line, so
// lines from nested sends can be told from the others.
QoWord LogMessage(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  Log().push_back(std::string(reinterpret_cast<const char*>(arg)) + " " + path);
  return 5;
}

// The handlers a walk takes for a slot stay the message's own while the handlers it calls
// send a dozen other messages to the same class and extension (more than their tables'
// lookup caches keep); handlers added to an extension later are found by the next send.
TEST_F(Exec, HandlersStayTheMessagesOwnWhileHandlersSendOthers) {
  QoErr err;
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) names.push_back("M" + std::to_string(i));
  std::vector<QoTMethod> many;
  // The table holds pointers into names, which is complete by now. Another push_back into names
  // could move its strings and leave these pointers dangling.
  for (const std::string& n : names) many.push_back({n.c_str(), LogMessage, 0});
  QoUtAddClassMethods("Ship", many.data(), static_cast<int32_t>(many.size()), err);
  QoTMethod ping[] = {{"Ping", ExtA, 0}};
  QoTHandle def{QO_HANDLE_CLASS, QoUtGetClassDef("Ship")};
  QoUtAddClassExt(def, "X", many.data(), static_cast<int32_t>(many.size()), err);
  QoUtAddExtMethods(def, "X", ping, 1, err);
  for (const char* n : {"a", "b", "c"}) Make(In("Ship"), n);
  // The down walk also pings the satellite and facility branches, so the path test limits the
  // nested sends to the three ships. Each ship sends all twelve messages to itself while the walk
  // is between its class handler and its extension handler.
  PingHook() = [&names](const char* path, QoWord data, QoWord, QoErr& e) -> QoWord {
    if (std::strstr(path, "/Ship/"))
      for (const std::string& n : names)
        ExecFirst(path, QO_LOCAL, n.c_str(), reinterpret_cast<QoWord>("sent"), e);
    // The nested sends write their errors into e; clearing it keeps them out of the outer send's
    // result.
    e = 0;
    return reinterpret_cast<Rec*>(data)->id;
  };
  // Drops the lines of the nested sends and those of objects outside the Ship slot, which leaves
  // the Ping calls on ships in the order they happened.
  auto pings = [] {
    std::vector<std::string> out;
    for (const std::string& l : Log())
      if (l.rfind("sent", 0) != 0 && l.find("/Ship/") != std::string::npos) out.push_back(l);
    return out;
  };
  Log().clear();
  ::Exec(kScen, QO_DOWN, "Ping", 0, nullptr, err);
  // each object's class handler, then its extension's: never one of the messages sent between
  std::vector<std::string> want;
  for (const char* n : {"a", "b", "c"}) {
    want.push_back("PING " + In(std::string("Ship/") + n));
    want.push_back("EXTA " + In(std::string("Ship/") + n));
  }
  EXPECT_EQ(pings(), want);
  EXPECT_EQ(Count("sent"), 3u * 2u * 12u);  // each message to the class and to the extension
  // The same check with one local send for each ship, so the handlers are looked up by separate
  // sends instead of once for a walk.
  Log().clear();
  for (const char* n : {"a", "b", "c"})
    ExecFirst(In(std::string("Ship/") + n).c_str(), QO_LOCAL, "Ping", 0, err);
  EXPECT_EQ(pings(), want);
  // a handler added to the extension after the sends above is found by the next send
  QoTMethod later[] = {{"Later", ExtB, 0}};
  // This send fails first on purpose: a remembered "not found" must not hide the handler that is
  // added next.
  ExecFirst(In("Ship/a").c_str(), QO_LOCAL, "Later", 0, err);
  EXPECT_EQ(err, QO_ERR_NO_HANDLER);
  QoUtAddExtMethods(def, "X", later, 1, err);
  EXPECT_EQ(ExecFirst(In("Ship/a").c_str(), QO_LOCAL, "Later", 0, err), 12);
  EXPECT_EQ(err, 62u);
}

// Unlike a down walk, this direction calls the target too, after its children. Each handler sets
// error 9, yet the send ends with 0.
TEST_F(Exec, BottomUpVisitsChildrenFirstAndIgnoresErrors) {
  QoErr err;
  PingHook() = [](const char*, QoWord, QoWord, QoErr& e) -> QoWord {
    e = 9;
    return 1;
  };
  ::Exec(In("Satellite/sat1").c_str(), QO_BOTTOMUP, "Ping", 0, nullptr, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(Log(), (std::vector<std::string>{"PING " + Sen(), "PING " + Sat()}));
}

TEST_F(Exec, HandlerTest) {
  QoErr err;
  QoTMethod t[] = {{"Answer", Answer7, 0}, {"IsThing", QoUtAnswerOne, 0}};
  QoUtAddClassMethods("Scenario", t, 2, err);
  // sat1 does not handle the message, so the search goes up and returns the scenario's function
  // without calling it.
  EXPECT_EQ(QoUtFindHandler(Sat().c_str(), QO_UPLOCAL, "answer", err), &Answer7);
  // QO_UP leaves out the scenario, which has the handler, and the application above it has none,
  // so the search ends past the top.
  EXPECT_EQ(QoUtHasHandler(kScen, QO_UP, "Answer", err), 0);
  EXPECT_EQ(err, QO_ERR_NO_PATH);
  EXPECT_EQ(QoUtHasHandler(kScen, QO_LOCAL, "Answer", err), 1);
  EXPECT_EQ(QoUtHasHandler(Sat().c_str(), QO_LOCAL, "Answer", err), 0);
  EXPECT_EQ(err, QO_ERR_NO_HANDLER);
  // Bottom-up answers 0 without an error even though sat1 and its sensor both handle Ping, so 0 in
  // this direction does not mean that no handler exists.
  EXPECT_EQ(QoUtHasHandler(Sat().c_str(), QO_BOTTOMUP, "Ping", err), 0);
  EXPECT_EQ(err, 0u);
  EXPECT_TRUE(Log().empty());  // nothing was called
  EXPECT_EQ(ExecFirst(kScen, QO_LOCAL, "IsThing", 0, err), 1);
}

// Sends that were answered before a change of the tree reach the right object after it:
// nothing that the cached resolutions, kept paths or the last-found method remember may
// outlive the change.
TEST_F(Exec, SendsResolveAfterTreeChanges) {
  // One send after the change and what it must give: the error, the path the handler sees, and
  // whether an old or a new object answers.
  struct Probe {
    int32_t direction;
    std::string path;
    const char* message;
    QoErr err;
    std::string calledWith;  // the path the handler sees, "" for no call
    const char* wasAt;       // where the answering object was before, none for a new one
  };
  struct Case {
    const char* name;
    std::function<void()> change;
    std::vector<Probe> probes;
  };
  const std::string sat2 = In("Satellite/sat2");
  const std::string sen2 = In("Facility/fac1/Sensor/sen2");
  const std::string moved = In("Facility/fac1/Sensor/sen1");
  // ASSERT_EQ can only leave a function returning void, here this lambda; the case that called it
  // still runs its probes.
  auto rename = [](const std::string& path, const char* name) {
    QoErr e;
    QoUtRenameInst(path.c_str(), name, e);
    ASSERT_EQ(e, 0u) << path;
  };
  auto unload = [](const std::string& path) {
    QoErr e;
    QoUtUnloadInst(path.c_str(), e);
    ASSERT_EQ(e, 0u) << path;
  };
  const std::vector<Case> cases = {
      {"rename of an ancestor",
       [&] { rename(Sat(), "sat2"); },
       {{QO_LOCAL, sat2 + "/Sensor/sen1", "Ping", 0, sat2 + "/Sensor/sen1", "sen1"},
        {QO_LOCAL, Sen(), "Ping", QO_ERR_NO_PATH, "", nullptr},
        {QO_UP, sat2 + "/Sensor/sen1", "Ping", 0, sat2, "sat1"},
        {QO_DOWN, sat2, "Ping", 0, sat2 + "/Sensor/sen1", "sen1"}}},
      {"rename, then a new object under the old name",
       [&] {
         // Only the satellite is made again. sen1 stays with the renamed object, so the old sensor
         // path must fail although its parent's path exists once more.
         rename(Sat(), "sat2");
         Make(In("Satellite"), "sat1");
       },
       {{QO_LOCAL, Sat(), "Ping", 0, Sat(), nullptr},
        {QO_LOCAL, Sen(), "Ping", QO_ERR_NO_PATH, "", nullptr},
        {QO_LOCAL, sat2, "Ping", 0, sat2, "sat1"}}},
      {"unload and re-create at the same path",
       [&] {
         // Unloading sat1 takes sen1 along, so both are made anew at identical paths. Only their
         // ids tell them from the objects that earlier sends resolved.
         unload(Sat());
         Make(In("Satellite"), "sat1");
         Make(In("Satellite/sat1/Sensor"), "sen1");
       },
       {{QO_LOCAL, Sen(), "Ping", 0, Sen(), nullptr},
        {QO_UPLOCAL, Sen(), "Ping", 0, Sen(), nullptr},
        {QO_UP, Sen(), "Ping", 0, Sat(), nullptr}}},
      {"moved to another parent",
       [&] {
         unload(Sen());
         Make(In("Facility/fac1/Sensor"), "sen1");
       },
       {{QO_LOCAL, Sen(), "Ping", QO_ERR_NO_PATH, "", nullptr},
        {QO_LOCAL, moved, "Ping", 0, moved, nullptr},
        {QO_UP, moved, "Ping", 0, In("Facility/fac1"), "fac1"}}},
      {"message names in any letter case",
       [] {},
       {{QO_LOCAL, Sat(), "PING", 0, Sat(), "sat1"},
        {QO_LOCAL, Sat(), "pInG", 0, Sat(), "sat1"},
        {QO_LOCAL, Sat(), "Pin", QO_ERR_NO_HANDLER, "", nullptr},
        {QO_LOCAL, Sat(), "Pings", QO_ERR_NO_HANDLER, "", nullptr},
        {QO_LOCAL, Sat(), "Pinh", QO_ERR_NO_HANDLER, "", nullptr},
        // only the 26 letters fold: '`' is not '@' in another case
        {QO_LOCAL, Sat(), "pi`g", QO_ERR_NO_HANDLER, "", nullptr},
        {QO_LOCAL, Sat(), "pi@g", 0, Sat(), "sat1"},
        {QO_LOCAL, sen2, "ping", 0, sen2, "sen2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already called SetUp for this test and will call TearDown at its end, so
    // each case first tears the tree down and then builds a fresh one.
    TearDown();
    SetUp();
    QoErr err;
    // In ASCII '`' and '@' differ by the same bit as a lower-case and an upper-case letter.
    // Folding by that bit alone would let "pi`g" find this handler.
    QoTMethod odd[] = {{"Pi@g", PingH, 0}};
    QoUtAddClassMethods("Satellite", odd, 1, err);
    // fill every cache with the tree as it is
    std::map<std::string, int> idOf;
    // Local and upward sends from four objects, followed by a whole down walk, resolve paths,
    // parents and handlers before anything changes.
    for (const std::string& p : {Sat(), Sen(), In("Facility/fac1"), sen2}) {
      ExecFirst(p.c_str(), QO_LOCAL, "Ping", 0, err);
      ExecFirst(p.c_str(), QO_UP, "ping", 0, err);
      ASSERT_EQ(err, 0u) << p;
      // The id is filed under the last part of the path, such as "sen1", which is the key a probe
      // names in wasAt. A rename keeps the id, so it identifies the object afterwards.
      idOf[p.substr(p.rfind('/') + 1)] = Id(p);
    }
    ::Exec(kScen, QO_DOWN, "Ping", 0, nullptr, err);
    // Taken before the change, so an object the change makes must answer with a higher id.
    int newest = NextId();
    c.change();
    for (const Probe& p : c.probes) {
      SCOPED_TRACE(p.path + " " + p.message + " direction " + std::to_string(p.direction));
      Log().clear();
      QoWord r = ExecFirst(p.path.c_str(), p.direction, p.message, 0, err);
      EXPECT_EQ(err, p.err);
      if (p.calledWith.empty()) {
        EXPECT_TRUE(Log().empty());
        continue;
      }
      ASSERT_EQ(Log(), std::vector<std::string>{"PING " + p.calledWith});
      if (p.wasAt)
        EXPECT_EQ(r, idOf.at(p.wasAt));
      else
        EXPECT_GT(r, newest);  // a new object, not the one that was there
    }
  }
}

// A handler that renames its own object keeps the path it was called with intact.
TEST_F(Exec, ARenameInsideAHandlerLeavesItsPathArgumentIntact) {
  QoErr err;
  PingHook() = [](const char* path, QoWord, QoWord, QoErr& e) -> QoWord {
    // A copy of the text is needed for the comparison, since path points at memory the handler
    // does not own and the rename could alter.
    std::string before = path;
    QoUtRenameInst(path, "satR", e);
    EXPECT_EQ(e, 0u);
    EXPECT_EQ(before, path);
    return 1;
  };
  ::Exec(In("Satellite/*").c_str(), QO_LOCAL, "Ping", 0, nullptr, err);
  // The hook would otherwise rename the object that answers the next Ping too.
  PingHook() = nullptr;
  EXPECT_FALSE(Exists(Sat()));
  Log().clear();
  // The sensor is found below the new name, and the step up from it leads to the renamed parent.
  ExecFirst(In("Satellite/satR/Sensor/sen1").c_str(), QO_UP, "Ping", 0, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(Log(), std::vector<std::string>{"PING " + In("Satellite/satR")});
}

TEST_F(Exec, TraceLines) {
  QoErr err;
  // Level 1 prints a line for successful and failing sends alike, with the error in it.
  QoUtSetTraceLevel(1);
  testing::internal::CaptureStdout();
  ExecFirst(Sen().c_str(), QO_LOCAL, "Ping", 0, err);
  ::Exec("/Application/PYX/Nope", QO_DOWN, "Ping", 0, nullptr, err);
  std::string out = testing::internal::GetCapturedStdout();
  // label, tick seconds, message, direction, error, path less its first 26 characters
  EXPECT_THAT(out,
              testing::MatchesRegex(
                  "ExecFirst: +[0-9]+\\.[0-9]{6} Ping {27}Local    0000000 "
                  "s1/Satellite/sat1/Sensor/sen1\n"
                  "Exec: +[0-9]+\\.[0-9]{6} Ping {27}Down     0000040 /Application/PYX/Nope\n"));
  // Level 2 prints only sends that end with an error. Ping succeeds and the bottom-up send reports
  // none even without a handler, so one line remains of the three sends. The pattern has to match
  // the whole output, so an extra line would fail.
  QoUtSetTraceLevel(2);
  testing::internal::CaptureStdout();
  ExecFirst(Sen().c_str(), QO_LOCAL, "Ping", 0, err);
  ExecFirst(Sen().c_str(), QO_BOTTOMUP, "Nope", 0, err);
  ExecFirst(Sen().c_str(), QO_UP, "Nope", 0, err);
  out = testing::internal::GetCapturedStdout();
  EXPECT_THAT(out, testing::MatchesRegex("ExecFirst: +[0-9.]+ Nope {27}Up       0000040 [^ ]+\n"));
  QoUtSetTraceLevel(3);
  PingHook() = [](const char* path, QoWord, QoWord, QoErr& e) -> QoWord {
    // The test for the scenario's path also keeps the nested Ping, whose handler runs this same
    // hook, from sending again.
    if (std::string(path) == kScen) ExecFirst(kApp, QO_LOCAL, "Ping", 0, e);
    return 1;
  };
  testing::internal::CaptureStdout();
  ExecFirst(kScen, QO_LOCAL, "Ping", 0, err);
  out = testing::internal::GetCapturedStdout();
  // The level outlives this test's sends, so it goes back to 0 before anything else runs.
  QoUtSetTraceLevel(0);
  // Level 3 prints the outer send before the nested one, without an error field, and indents by
  // two more spaces for each depth: four before the first Ping, six before the second. The
  // application's path is shorter than the 26 characters cut elsewhere and is shown whole.
  EXPECT_THAT(out, testing::MatchesRegex("ExecFirst: +[0-9.]+    Ping {27}Local    "
                                         "s1\n"
                                         "ExecFirst: +[0-9.]+      Ping {27}Local    "
                                         "/Application/PYX\n"));
}

}  // namespace

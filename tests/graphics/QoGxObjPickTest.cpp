// A pick on the map handed to the object that drew the segment, and what every object answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/QoGxObjPick.h"
#include "support/PyxTestScenario.h"

namespace {

constexpr const char* kThing = "/Application/PYX/Scenario/s1/Thing/t1";

struct PickWorld {
  std::vector<std::string> log;
  const QoTGxPickArg* menuArg = nullptr;
  // Neither of the two real answers, 0 and 1, so a handler that did not run is noticed.
  int32_t answer = -1;
};
// The handlers are plain functions and cannot reach the fixture, so they share this one object.
PickWorld& PW() {
  static PickWorld w;
  return w;
}

// The argument word carries the address of a text. The return expression first clears err and then
// yields 0, as in the handlers below.
QoWord InfoMsg(const char*, QoWord, QoWord arg, QoErr& err) {
  PW().log.push_back(std::string("UiSetInfoMsg ") + reinterpret_cast<const char*>(arg));
  return err = 0, 0;
}
QoWord Select(const char*, QoWord, QoWord arg, QoErr& err) {
  PW().log.push_back(std::string("BrowserSelect ") + reinterpret_cast<const char*>(arg));
  return err = 0, 0;
}
QoWord Menu(const char*, QoWord, QoWord arg, QoErr& err) {
  PW().log.emplace_back("ContextMenu");
  // Keeps the address alone, so the tests can check that the caller's own pick arrives and not a
  // copy.
  PW().menuArg = reinterpret_cast<const QoTGxPickArg*>(arg);
  return err = 0, 0;
}
// the thing's own data, which no stand-in shares
QoWord ThingNew(const char*, QoWord, QoWord, QoErr& err) {
  // The address serves as the object's instance data and must be unique to it, because
  // QoGxPickToObject finds the object from this word. Static storage keeps it valid after the
  // return.
  static int32_t thing;
  return err = 0, reinterpret_cast<QoWord>(&thing);
}
QoWord Picked(const char* path, QoWord, QoWord arg, QoErr& err) {
  // Logged before the call, so this entry precedes the messages that the call sends.
  PW().log.push_back(std::string("ObjectPicked ") + path);
  PW().answer = QoGxShowPickedObject(path, reinterpret_cast<QoTGxPickArg*>(arg));
  return err = 0, 0;
}

class ObjectPickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PW() = PickWorld{};
    pyxtest::ScenarioBuilder b;
    b.StandIn("Application")
        .StandIn(
            "Scenario",
            {{"UiSetInfoMsg", InfoMsg, 0}, {"BrowserSelect", Select, 0}, {"ContextMenu", Menu, 0}})
        .StandIn("Thing", {{"NEW", ThingNew, 0},
                           {"UNLOAD", pyxtest::StandInUnload, 0},
                           {"ObjectPicked", Picked, 0}})
        .Levels({{"Thing"}})
        .Object("Thing", "t1");
    // A fatal failure here keeps the test body from running without a scenario.
    ASSERT_EQ(b.Build(), 0u) << b.Failure();
  }
  void TearDown() override { pyxtest::ScenarioBuilder::Remove(); }
};

TEST_F(ObjectPickTest, TheButtonOfTheClickAloneAsksForTheMenu) {
  struct Case {
    const char* what;
    QoWord segment;
    int32_t button;
    bool menu;
  };
  // the pick's first word is the segment's id: a segment numbered 3 is no right click
  const Case cases[] = {
      {"left click", 7, 1, false},
      {"left click on segment 3", 3, 1, false},
      {"right click", 7, 3, true},
      {"no button", 3, 0, false},
  };
  for (const Case& c : cases) {
    PW() = PickWorld{};
    QoTGxPickArg pick{};
    pick.word = c.segment;
    pick.point.button = c.button;
    QoErr err = 0;
    // Sent as a message, so the pick passes through the Thing's handler as it would from a
    // segment.
    ExecFirst(kThing, QO_LOCAL, "ObjectPicked", reinterpret_cast<QoWord>(&pick), err);
    // The information line gets the short name and the browser the full path; the menu, when asked
    // for, comes last.
    std::vector<std::string> want = {std::string("ObjectPicked ") + kThing, "UiSetInfoMsg t1",
                                     std::string("BrowserSelect ") + kThing};
    if (c.menu) want.emplace_back("ContextMenu");
    EXPECT_EQ(PW().log, want) << c.what;
    EXPECT_EQ(PW().answer, c.menu ? 1 : 0) << c.what;
    EXPECT_EQ(PW().menuArg, c.menu ? &pick : nullptr) << c.what;
  }
}

// A missing pick and a missing path are each answered with 0 before a message goes out.
TEST_F(ObjectPickTest, WithoutAPickNothingIsSent) {
  EXPECT_EQ(QoGxShowPickedObject(kThing, nullptr), 0);
  QoTGxPickArg pick{};
  EXPECT_EQ(QoGxShowPickedObject(nullptr, &pick), 0);
  EXPECT_TRUE(PW().log.empty());
}

TEST_F(ObjectPickTest, TheSegmentsPickReachesTheObjectOfItsData) {
  QoErr err = 0;
  // This is the address that ThingNew returned, the same word a segment would carry as its pick
  // data.
  const QoWord data = QoUtGetInstData(kThing, err);
  ASSERT_EQ(err, 0u);
  QoTGxPickArg pick{};
  pick.point.button = 3;
  QoGxPickToObject(&pick, data);
  // Four entries: the pick itself, the information line, the selection and, for button 3, the
  // menu.
  ASSERT_EQ(PW().log.size(), 4u);
  EXPECT_EQ(PW().log[0], std::string("ObjectPicked ") + kThing);
  EXPECT_EQ(PW().menuArg, &pick);
  // data that is no object's: nothing is sent
  PW() = PickWorld{};
  int32_t stray = 0;
  QoGxPickToObject(&pick, reinterpret_cast<QoWord>(&stray));
  EXPECT_TRUE(PW().log.empty());
}

}  // namespace

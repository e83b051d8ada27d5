// The display-time commands on a facility, over a loopback connection: one table of steps,
// each checked on the facility's display record.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "RmtScenarioWorld.h"
#include "objects/common/QoDbLoadOps.h"
#include "time/QoUtInterval.h"

namespace {

using rmttest::Reply;
using rmttest::ScenarioRemote;
using Spans = std::vector<std::pair<double, double>>;

const char* const kFacRmtDispTimes = "/Application/PYX/Scenario/sc1/Facility/f1";

// Fetches the record anew on each call, so a step does not depend on a pointer taken before its
// command ran.
QoTDisplayIntvls* Display() {
  QoErr e = 0;
  return reinterpret_cast<QoTDisplayIntvls*>(
      ExecFirst(kFacRmtDispTimes, QO_LOCAL, "GetDisplayData", 0, e));
}

// Keeps the list's order, so a comparison checks order as well as values. A missing list and an
// empty one both give an empty result; the steps tell them apart with hasList.
Spans Intervals(const QoTDisplayIntvls* d) {
  Spans s;
  for (int32_t i = 0; d->intervals && i < d->intervals->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(d->intervals->entries[i]);
    s.emplace_back(iv->start, iv->stop);
  }
  return s;
}

// Gives a time on 1 Jan 2000 with its quotes, so that it stays one word of a command. The expected
// intervals are seconds from that midnight: Q(1) is 3600 and Q(0, 30) is 1800.
std::string Q(int h, int m = 0) {
  char t[64];
  std::snprintf(t, sizeof t, "\"1 Jan 2000 %02d:%02d:00.00\"", h, m);
  return t;
}

// All steps act on the same facility in table order, and each row states what is left after the
// rows before it. Moving or dropping one row changes what the later rows must expect.
TEST_F(ScenarioRemote, DisplayTimeCommands) {
  ASSERT_EQ(Say("NEW / */Facility f1\n"), "ACK");
  ASSERT_EQ(Say("NEW / */Facility f2\n"), "ACK");
  ASSERT_NE(Display(), nullptr);
  // No month is named Foo, so this has the shape of a time but does not convert.
  const std::string bad = "\"1 Foo 2000 00:00:00.00\"";
  const Spans none;
  const Spans two = {{3600, 7200}, {10800, 14400}};
  // from the first access object on, the display intervals are the accesses' own
  const Spans acc = {{-1, -1}};
  // Each row gives the whole state expected, also after a NACK, so a refused command that still
  // changes something is caught.
  struct Step {
    std::string cmd;
    std::string answer;
    // In start order and not merged: adding 60 to 1800 to {0, 60} and {120, 180} gives three
    // entries, although the new one covers the last.
    Spans intervals;
    bool hasList;  // the interval list exists
    // Both use the same numbers: 0 for INTERVAL, 1 for on, 2 for ALWAYSOFF, 3 for ACCESS.
    // SETDSPFLAG takes mode from its first word and gtMode from its second, so ACCESS ALWAYSOFF
    // gives 3 and 2. Clearing the access objects turns a 3 in either into 1 and leaves other
    // values alone.
    int32_t mode, gtMode;
    int32_t accessObjects;
  } steps[] = {
      {"SETDSPFLAG */Facility/f1 ALWAYSOFF INTERVAL", "ACK", none, false, 2, 0, 0},
      {"GETDSPFLAG */Facility/f1", Reply("GETDSPFLAG", "ALWAYSOFF"), none, false, 2, 0, 0},
      // a count of 2 with three pairs loads two
      {"LOADDSPINTERVALS */Facility/f1 2 " + Q(1) + " " + Q(2) + " " + Q(3) + " " + Q(4) + " " +
           Q(5) + " " + Q(6),
       "ACK", two, true, 2, 0, 0},
      // a count of 3 with two pairs loads two and succeeds; the old list goes
      {"LOADDSPINTERVALS */Facility/f1 3 " + Q(0) + Q(0, 1) + " " + Q(0, 2) + ", " + Q(0, 3),
       "ACK",
       {{0, 60}, {120, 180}},
       true,
       2,
       0,
       0},
      {"LOADDSPINTERVALS */Facility/f1 0 " + Q(1) + " " + Q(2),
       "NACK",
       {{0, 60}, {120, 180}},
       true,
       2,
       0,
       0},
      // a count past a 32-bit number, or not a number, is refused before anything changes
      {"LOADDSPINTERVALS */Facility/f1 4294967297 " + Q(1) + " " + Q(2),
       "NACK",
       {{0, 60}, {120, 180}},
       true,
       2,
       0,
       0},
      {"LOADDSPINTERVALS */Facility/f1 1x " + Q(1) + " " + Q(2),
       "NACK",
       {{0, 60}, {120, 180}},
       true,
       2,
       0,
       0},
      {"ADDDSPINTERVALS */Facility/f1 1 " + Q(0, 1) + " " + Q(0, 30),
       "ACK",
       {{0, 60}, {60, 1800}, {120, 180}},
       true,
       2,
       0,
       0},
      // a second stop that does not convert: ADD keeps what came before, LOAD keeps nothing
      {"ADDDSPINTERVALS */Facility/f1 2 " + Q(1) + " " + Q(2) + " " + Q(3) + " " + bad,
       "NACK",
       {{0, 60}, {60, 1800}, {120, 180}, {3600, 7200}},
       true,
       2,
       0,
       0},
      {"LOADDSPINTERVALS */Facility/f1 2 " + Q(1) + " " + Q(2) + " " + Q(3) + " " + bad, "NACK",
       none, false, 2, 0, 0},
      {"ADDDSPINTERVALS */Facility/f1 1 " + bad + " " + Q(2), "NACK", none, false, 2, 0, 0},
      {"ADDDSPINTERVALS */Facility/f1 1 " + Q(1) + " 1 Jan 2000", "NACK", none, false, 2, 0, 0},
      {"ADDDSPINTERVALS */Facility/f1 1 " + Q(1) + " " + Q(2),
       "ACK",
       {{3600, 7200}},
       true,
       2,
       0,
       0},
      {"CLEARDSPINTERVALS */Facility/f1", "ACK", none, false, 2, 0, 0},
      {"SHOW */Facility/f1 on", "ACK", none, false, 1, 0, 0},
      {"SHOW */Facility/f1 TOGGLE", "ACK", none, false, 2, 0, 0},
      {"SHOW */Facility/f1 TOGGLE", "ACK", none, false, 1, 0, 0},
      {"SHOW */Facility/f1 INTERVALS", "ACK", none, false, 0, 0, 0},
      {"SHOW */Facility/f1 ONN", "NACK", none, false, 0, 0, 0},
      {"SHOW */Facility/f1", "NACK", none, false, 0, 0, 0},
      {"SETDSPFLAG */Facility/f1 ACCESS ALWAYSOFF", "ACK", none, false, 3, 2, 0},
      {"SHOW */Facility/f1 TOGGLE", "ACK", none, false, 3, 2, 0},
      {"GETDSPFLAG */Facility/f1", Reply("GETDSPFLAG", "ACCESS"), none, false, 3, 2, 0},
      {"ADDDSPACCESSOBJ */Facility/f1 */Facility/f2", "ACK", acc, true, 3, 2, 1},
      {"ADDDSPACCESSOBJ */Facility/f1 */Facility/none", "NACK", acc, true, 3, 2, 1},
      {"ADDDSPACCESSOBJ */Facility/f1", "NACK", acc, true, 3, 2, 1},
      {"SETDSPFLAG */Facility/f1 ALWAYSOFF ACCESS", "ACK", acc, true, 2, 3, 1},
      {"ADDDSPACCESSOBJ */Facility/f1 cLeAr", "ACK", acc, true, 2, 1, 0},
      {"SETDSPFLAG */Facility/f1 ACCESS", "ACK", acc, true, 3, 1, 0},
      {"ADDDSPACCESSOBJ */Facility/f1 Clear", "ACK", acc, true, 1, 1, 0},
      {"SETDSPFLAG */Facility/f1 TOGGLE FROB", "ACK", acc, true, 2, 1, 0},
      {"SETDSPFLAG */Facility/f1 FROB ALWAYSOFF", "NACK", acc, true, 2, 1, 0},
      {"SETDSPFLAG */Facility/f1", "NACK", acc, true, 2, 1, 0},
      {"SETDSPFLAG */Facility/f1 INTERVALX", "ACK", acc, true, 0, 1, 0},
      {"GETDSPFLAG */Facility/f1", Reply("GETDSPFLAG", "INTERVAL"), acc, true, 0, 1, 0},
      // words that only begin with one of the seven are not these commands
      {"SHOWX */Facility/f1 OFF", "NACK", acc, true, 0, 1, 0},
      {"SETDSPFLAGS */Facility/f1 ALWAYSOFF", "NACK", acc, true, 0, 1, 0},
      {"SHOW */Facility/nosuch OFF", "NACK", acc, true, 0, 1, 0},
  };
  for (const Step& s : steps) {
    // Puts the command into each failure message; otherwise a failure in the loop would not say
    // which row it came from.
    SCOPED_TRACE(s.cmd);
    EXPECT_EQ(Say(s.cmd + "\n"), s.answer);
    QoTDisplayIntvls* d = Display();
    ASSERT_NE(d, nullptr);
    // The pair {-1, -1} is only a mark for rows whose interval values are not compared. Their list
    // must still exist, which the check after this one covers.
    if (s.intervals != acc) {
      EXPECT_EQ(Intervals(d), s.intervals);
    }
    EXPECT_EQ(d->intervals != nullptr, s.hasList);
    EXPECT_EQ(d->displayType, s.mode);
    EXPECT_EQ(d->gtDisplayType, s.gtMode);
    QoErr e = 0;
    // A record without an access list counts as 0, the same as a list that has been emptied, and
    // the count function is not called on null.
    EXPECT_EQ(d->accessObjects ? QoUtListNumEntries(d->accessObjects, e) : 0, s.accessObjects);
  }
  // After all the refusals the connection must still answer, the reply text coming straight before
  // its ACK.
  EXPECT_EQ(Say("ZEPCONTROL / PING\n"), "Pyx is aliveACK");
}

// The extension is on the classes drawn on the maps.
TEST_F(ScenarioRemote, DisplayTimesExtensionIsOnItsClasses) {
  for (const char* cls : {"Satellite", "Facility", "Target", "Sensor", "Missile", "LaunchVehicle",
                          "Aircraft", "Ship", "GroundVehicle", "AreaTarget"}) {
    QoErr e = 0;
    EXPECT_EQ(QoUtClassHasExt(cls, "DisplayTimes", e), 1) << cls;
  }
  QoErr e = 0;
  // Compared with not 1 instead of 0, so the check holds however the lookup reports an extension
  // the class lacks.
  EXPECT_NE(QoUtClassHasExt("Planet", "DisplayTimes", e), 1);
}

}  // namespace

// The interface inside a started program: a loopback peer served by polls driven here.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "RemoteWorld.h"
#include "../app/AppTestSupport.h"
#include "app/QoPyxInit.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFolder.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsJpl.h"
#include "core/QoUtFile.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/access/QoIvExt.h"
#include "platform/PxSocket.h"
#include "remote/QoApRmtMsg.h"
#include "remote/QoRmtAsync.h"
#include "remote/QoRmtConstraint.h"

int32_t& QoApRmtMsgInProgressFlag();

namespace {

using rmttest::kApp;
using rmttest::Remote;

TEST_F(Remote, ObjectsMadeInBatchModeLeaveThePendingListWhenUnloaded) {
  ASSERT_EQ(Say("NEW / Scenario sc1\n"), "ACK");
  Conn()->graphics = 0;
  ASSERT_EQ(Say("NEW / */Facility f1\nNEW / */Facility f2\n"), "ACKACK");
  QoErr e = 0;
  ASSERT_EQ(QoUtListNumEntries(Conn()->pending, e), 2);
  ASSERT_EQ(Say("UNLOAD / */Facility/f1\n"), "ACK");
  ASSERT_EQ(QoUtListNumEntries(Conn()->pending, e), 1);
  QoWord f2 = QoUtGetInstData("/Application/PYX/Scenario/sc1/Facility/f2", e);
  EXPECT_EQ(reinterpret_cast<QoWord>(QoUtListGetNthEntry(1, Conn()->pending, e)), f2);
  // the scenario's unload takes its facility with it, and turns graphics on again
  ASSERT_EQ(Say("UNLOAD / */\n"), "ACK");
  EXPECT_EQ(QoUtListNumEntries(Conn()->pending, e), 0);
  EXPECT_EQ(Conn()->graphics, 1);
}

TEST_F(Remote, PickRequestsGoWithTheirConnection) {
  ASSERT_EQ(Say("ZEPCONTROL / ASYNCON\n").size(), 42u + 10u);
  char cmd[] = "ASYNCLATLONPICK", args[] = " ON";
  QoTRmtMsg m{};
  m.command = cmd;
  m.args = args;
  m.identifier = "000007";
  m.connection = Conn();
  ASSERT_EQ(QoRmtAsyncPickRequest(0, &m, QoRmtAsyncPickStack()), 1);
  ASSERT_NE(*QoRmtAsyncPickStack(), nullptr);
  ::close(peer);  // the peer goes; its slot is free for the next one
  peer = -1;
  Poll();
  EXPECT_EQ(Conn(), nullptr);
  EXPECT_EQ(*QoRmtAsyncPickStack(), nullptr);
}

TEST_F(Remote, APollInsideARunningCommandServesNothing) {
  QoApRmtMsgInProgressFlag() = 1;
  EXPECT_EQ(Say("ZEPCONTROL / PING\n"), "");
  QoApRmtMsgInProgressFlag() = 0;
  EXPECT_EQ(Say(""), "Pyx is aliveACK");
}

TEST_F(Remote, AReplyWithTextAndListSendsTheTextAndFreesBoth) {
  QoTRmtMsg m{};
  char cmd[] = "X";
  m.command = cmd;
  m.status = QO_RMT_OK;
  m.reply = QoUtFileNewText("t");
  QoErr e = 0;
  m.replies = QoUtListCreate([](void* p, QoErr& err) { QoMMemFree(p, err); }, nullptr, 0, e);
  QoUtListAddEntry(QoUtFileNewText("l"), m.replies, e);
  QoApRmtMsgSendReply(Conn(), &m);
  EXPECT_EQ(m.reply, nullptr);
  EXPECT_EQ(m.replies, nullptr);  // a leak of either fails the sanitized run
  EXPECT_EQ(Say(""), std::string("X 1").append(37, ' ') + "t");
}

TEST_F(Remote, RenameNoticesNameBothPathsAndOnlyForARealRename) {
  ASSERT_EQ(Say("NEW / Scenario sc1\nNEW / */Facility f1\n"), "ACKACK");
  ASSERT_EQ(Say("ZEPCONTROL / ASYNCON\n").size(), 52u);
  // the registration's dump of what exists, then the acknowledgement
  std::string got = Say("ASYNCCONTROL {r} / PROVIDE PRESENCE\n");
  ASSERT_NE(got.find("INIT /Scenario/sc1 /Scenario/sc1/Facility/f1"), std::string::npos) << got;
  const std::string old = "/Application/PYX/Scenario/sc1/Facility/f1";
  const std::string now = "/Application/PYX/Scenario/sc1/Facility/f2";
  QoErr e = 0;
  Exec(old.c_str(), QO_LOCAL, "RENAME", reinterpret_cast<QoWord>(old.c_str()), nullptr, e);
  EXPECT_EQ(Say(""), "");  // the same name: nothing to tell
  QoUtRenameInst(old.c_str(), "f2", e);
  ASSERT_EQ(e, 0u);
  Exec(now.c_str(), QO_LOCAL, "RENAME", reinterpret_cast<QoWord>(now.c_str()), nullptr, e);
  const std::string text = "RENAME " + old + " " + now;
  char header[43];
  QoApRmtMsgFormatAsyncHeader(header, "ASYNCCONTROL", "R", 1, 1, static_cast<int32_t>(text.size()));
  EXPECT_EQ(Say(""), std::string(header, 42) + text);
}

// ---- the setters on a facility whose constraint messages are recorded here
struct Sent {
  std::string message, name;
  QoTRmtCnstrRange range{};
  double value = 0;
  int32_t enumValue = -1;
};
std::vector<Sent>& SentLog() {
  static std::vector<Sent> s;
  return s;
}
QoWord Avail(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  QoErr e = 0;
  QoTList* l = QoUtListCreate(nullptr, nullptr, 0, e);
  static QoTIvConstraintType types[8];
  const char* names[] = {"Range", "ElevationAngle", "Lighting", "LineOfSight", "LocalTime", "Intervals"};
  for (int i = 0; i < 6; ++i) {
    types[i].name = const_cast<char*>(names[i]);
    QoUtListAddEntry(&types[i], l, e);
  }
  l->shallow = 1;
  return reinterpret_cast<QoWord>(l);
}
QoWord NoCurrent(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return 0;
}
QoWord Record(const char* message, QoWord arg) {
  auto* r = reinterpret_cast<const QoTIvConstraintEdit*>(arg);
  Sent s{message, r->name ? r->name : ""};
  if (r->value && (s.name == "Range" || s.name == "ElevationAngle" || s.name == "LocalTime"))
    s.range = *static_cast<const QoTRmtCnstrRange*>(r->value);
  if (r->value && s.name == "Lighting") s.enumValue = *static_cast<const int32_t*>(r->value);
  SentLog().push_back(s);
  return 0;
}
QoWord SetC(const char*, QoWord, QoWord arg, QoErr& err) { err = 0; return Record("SetConstraint", arg); }
QoWord DelC(const char*, QoWord, QoWord arg, QoErr& err) { err = 0; return Record("DelConstraint", arg); }
const QoTMethod kRecorder[] = {{"GetAvailConstraints", Avail, 0}, {"Constraints", NoCurrent, 0},
                               {"SetConstraint", SetC, 0}, {"DelConstraint", DelC, 0}};

// The recorder stood in for the constraint messages before start-up registered the real
// AccessConstraints extension, which now answers first; the setters are to be checked against
// that extension once start-up registers the common constraint types (Range among them).
TEST_F(Remote, DISABLED_ConstraintSettersReadValuesInTheConnectionsUnits) {
  QoErr e = 0;
  QoUtAddClassMethods("Facility", kRecorder, 4, e);
  ASSERT_EQ(e, 0u);
  ASSERT_EQ(Say("NEW / Scenario sc1\nNEW / */Facility f1\n"), "ACKACK");
  const char* fac = "/Application/PYX/Scenario/sc1/Facility/f1";
  QoTUnitsRec km{};
  km.distUnit = 4;
  km.timeUnit = 40;
  km.dateUnit = 305;
  struct Case {
    const char* text;
    QoErr err;
    const char* message;  // what reached the object, or "" for nothing
  } cases[] = {
      {"MINRANGE 10", 0, "SetConstraint"},
      {"MINRANGE abc", QO_RMT_ERR_CNSTR_VALUE, ""},  // not read as 0
      {"MINRANGE", QO_RMT_ERR_CNSTR_MISSING, ""},
      {"MAXRANGE OFF", 0, "DelConstraint"},
      {"MINELEVATION 100", QO_RMT_ERR_CNSTR_VALUE, ""},
      {"FROBNICATE 1", QO_RMT_ERR_CNSTR_WORD, ""},
      {"LINEOFSIGHT maybe", static_cast<QoErr>(-1), ""},
      {"MINALTITUDE 5", static_cast<QoErr>(-1), ""},  // not available to this object
  };
  for (const Case& c : cases) {
    SentLog().clear();
    char text[128];
    std::snprintf(text, sizeof text, "%s", c.text);
    QoTRmtCnstrCmd cmd{0, &km, text};
    QoErr se = 0;
    ExecFirst(fac, QO_LOCAL, "SetBscConstraintIPC", reinterpret_cast<QoWord>(&cmd), se);
    EXPECT_EQ(se, c.err) << c.text;
    if (*c.message) {
      ASSERT_EQ(SentLog().size(), 1u) << c.text;
      EXPECT_EQ(SentLog()[0].message, c.message) << c.text;
    } else {
      EXPECT_TRUE(SentLog().empty()) << c.text;
    }
    if (std::string(c.text) == "MINRANGE 10") {
      EXPECT_DOUBLE_EQ(SentLog()[0].range.min, 10000.0);
      EXPECT_EQ(SentLog()[0].range.minOn, 1);
      EXPECT_DOUBLE_EQ(SentLog()[0].range.max, 4e7);
      EXPECT_EQ(SentLog()[0].range.maxOn, 0);
    }
  }
  struct EnumCase {
    const char* text;
    int32_t value;
  } lighting[] = {{"LIGHTING UMBRA", 1}, {"LIGHTING penumbraumbra", 2}, {"LIGHTING PENUMBRAXYZ", 3},
                  {"LIGHTING DIRECTSUN", 5}, {"LIGHTING nothing", -2}};
  for (const EnumCase& c : lighting) {
    SentLog().clear();
    char text[64];
    std::snprintf(text, sizeof text, "%s", c.text);
    QoTRmtCnstrCmd cmd{0, &km, text};
    QoErr se = 0;
    ExecFirst(fac, QO_LOCAL, "SetSunConstraintIPC", reinterpret_cast<QoWord>(&cmd), se);
    if (c.value == -2) {
      EXPECT_EQ(se, QO_RMT_ERR_CNSTR_VALUE);
      EXPECT_TRUE(SentLog().empty());
    } else {
      ASSERT_EQ(SentLog().size(), 1u) << c.text;
      EXPECT_EQ(SentLog()[0].enumValue, c.value) << c.text;
    }
  }
  // time windows and interval files
  struct TmpCase {
    const char* text;
    QoErr err;
    size_t sent;
  } tmp[] = {{"LOCALTIME 3600", QO_RMT_ERR_CNSTR_MISSING, 0}, {"LOCALTIME OFF", 0, 1},
             {"INTERVALS INCLUDE", static_cast<QoErr>(-1), 0},
             {"INTERVALS EXCLUDE /no/such/intervals.int", QO_RMT_ERR_CNSTR_FILE, 0},
             {"INTERVALS MAYBE x", QO_RMT_ERR_CNSTR_VALUE, 0}};
  for (const TmpCase& c : tmp) {
    SentLog().clear();
    char text[128];
    std::snprintf(text, sizeof text, "%s", c.text);
    QoTRmtCnstrCmd cmd{0, &km, text};
    QoErr se = 0;
    ExecFirst(fac, QO_LOCAL, "SetTmpConstraintIPC", reinterpret_cast<QoWord>(&cmd), se);
    EXPECT_EQ(se, c.err) << c.text;
    EXPECT_EQ(SentLog().size(), c.sent) << c.text;  // an unreadable file keeps the old setting
  }
}

}  // namespace

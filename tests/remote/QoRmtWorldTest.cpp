// The interface inside a started program: a loopback peer served by polls driven here.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../app/AppTestSupport.h"
#include "RemoteWorld.h"
#include "app/QoPyxInit.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFolder.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsJpl.h"
#include "core/QoUtFile.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/access/QoIvConstrnt.h"
#include "objects/access/QoIvExt.h"
#include "platform/PxSocket.h"
#include "remote/QoApRmtMsg.h"
#include "remote/QoRmtAsync.h"
#include "remote/QoRmtConstraint.h"

// Drives the remote command interface inside a started program through a loopback peer. Say sends
// command lines and returns the bytes that came back, so Say with an empty string picks up replies
// and notices produced in between, while Conn gives the connection's record for inspection. The
// in-progress flag declared here is shared with the served code, so a test that sets it must clear
// it before commands are answered again. The constraint test leaves the wire out: Set hands a
// setter message straight to the facility and Entry reads back what the facility then holds.
int32_t& QoApRmtMsgInProgressFlag();

namespace {

using rmttest::kApp;
using rmttest::Remote;

TEST_F(Remote, ObjectsMadeInBatchModeLeaveThePendingListWhenUnloaded) {
  ASSERT_EQ(Say("NEW / Scenario sc1\n"), "ACK");
  // Batch mode is entered by clearing the flag directly. The scenario was made before that, so the
  // list below holds the two facilities and not three objects.
  Conn()->graphics = 0;
  ASSERT_EQ(Say("NEW / */Facility f1\nNEW / */Facility f2\n"), "ACKACK");
  QoErr e = 0;
  ASSERT_EQ(QoUtListNumEntries(Conn()->pending, e), 2);
  ASSERT_EQ(Say("UNLOAD / */Facility/f1\n"), "ACK");
  ASSERT_EQ(QoUtListNumEntries(Conn()->pending, e), 1);
  QoWord f2 = QoUtGetInstData("/Application/PYX/Scenario/sc1/Facility/f2", e);
  // A count of one would also hold if the wrong object had been dropped, so the entry left is
  // compared with f2 itself. List positions start at 1.
  EXPECT_EQ(reinterpret_cast<QoWord>(QoUtListGetNthEntry(1, Conn()->pending, e)), f2);
  // the scenario's unload takes its facility with it, and turns graphics on again
  ASSERT_EQ(Say("UNLOAD / */\n"), "ACK");
  EXPECT_EQ(QoUtListNumEntries(Conn()->pending, e), 0);
  EXPECT_EQ(Conn()->graphics, 1);
}

TEST_F(Remote, PickRequestsGoWithTheirConnection) {
  // One packet comes back: the 42-byte header and ten bytes of data.
  ASSERT_EQ(Say("ZEPCONTROL / ASYNCON\n").size(), 42u + 10u);
  char cmd[] = "ASYNCLATLONPICK", args[] = " ON";
  QoTRmtMsg m{};
  m.command = cmd;
  m.args = args;
  m.identifier = "000007";
  m.connection = Conn();
  // The request is entered directly with a hand-built message, whose connection field ties it to
  // this peer.
  ASSERT_EQ(QoRmtAsyncPickRequest(0, &m, QoRmtAsyncPickStack()), 1);
  ASSERT_NE(*QoRmtAsyncPickStack(), nullptr);
  ::close(peer);  // the peer goes; its slot is free for the next one
  // Once closed, the descriptor's number may be given to another file, so it is not kept.
  peer = -1;
  // Closing the peer changes nothing in the program by itself; the poll is where the loss is
  // noticed. A request left on the stack would still point to a connection that is gone.
  Poll();
  EXPECT_EQ(Conn(), nullptr);
  EXPECT_EQ(*QoRmtAsyncPickStack(), nullptr);
}

TEST_F(Remote, APollInsideARunningCommandServesNothing) {
  QoApRmtMsgInProgressFlag() = 1;
  EXPECT_EQ(Say("ZEPCONTROL / PING\n"), "");
  QoApRmtMsgInProgressFlag() = 0;
  // The PING was written while the flag was set and stayed unread. With the flag cleared, an empty
  // Say is enough to get its answer, so a held-off command is delayed and not lost.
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
  // The header is the command word and the data length, padded to 40 characters: "X 1" takes 3, so
  // 37 blanks follow. The length 1 counts the "t" alone; the list's "l" is not sent.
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
  // Neither the path nor the argument names the old path here, so the notice expected below has to
  // take it from what was recorded earlier.
  Exec(now.c_str(), QO_LOCAL, "RENAME", reinterpret_cast<QoWord>(now.c_str()), nullptr, e);
  const std::string text = "RENAME " + old + " " + now;
  char header[43];
  // The identifier was sent as {r} and comes back in upper case. The length field counts the text
  // after the 42 header bytes.
  QoApRmtMsgFormatAsyncHeader(header, "ASYNCCONTROL", "R", 1, 1, static_cast<int32_t>(text.size()));
  EXPECT_EQ(Say(""), std::string(header, 42) + text);
}

// ---- the setters on a facility, through its AccessConstraints extension
const QoTIvObjConstraint* Entry(const char* path, const char* name) {
  QoErr e = 0;
  auto* l = reinterpret_cast<QoTList*>(ExecFirst(path, QO_LOCAL, "Constraints", 0, e));
  // A null list skips the loop, so null means either no list or no entry of that name. The result
  // points into the object's own list; look it up again after each setter.
  for (int32_t i = 0; l && i < l->count; ++i) {
    auto* c = static_cast<const QoTIvObjConstraint*>(l->entries[i]);
    if (std::strcmp(c->name, name) == 0) return c;
  }
  return nullptr;
}

// The command takes a writable text, so the literal is copied first. Anything past 127 characters
// is cut off, which matters for texts that carry a file path.
QoErr Set(const char* path, const char* message, const char* text, const QoTUnitsRec* units) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%s", text);
  QoTRmtCnstrCmd cmd{0, units, buf};
  QoErr se = 0;
  ExecFirst(path, QO_LOCAL, message, reinterpret_cast<QoWord>(&cmd), se);
  return se;
}

TEST_F(Remote, ConstraintSettersReadValuesInTheConnectionsUnits) {
  ASSERT_EQ(Say("NEW / Scenario sc1\nNEW / */Facility f1\n"), "ACKACK");
  const char* fac = "/Application/PYX/Scenario/sc1/Facility/f1";
  QoTUnitsRec km{};
  // Distance unit 4 is kilometres, so MINRANGE 10 has to be stored as 10000 metres.
  km.distUnit = 4;
  km.timeUnit = 40;
  km.dateUnit = 305;
  // The rows build on each other on one facility and must stay in this order. MINRANGE abc, for
  // example, expects a Range entry because the first row made it.
  struct Case {
    const char* text;
    QoErr err;
    bool present;  // a Range entry afterwards
  } cases[] = {
      {"MINRANGE 10", 0, true},
      {"MINRANGE abc", QO_RMT_ERR_CNSTR_VALUE, true},  // not read as 0, nothing changed
      {"MINRANGE", QO_RMT_ERR_CNSTR_MISSING, true},
      {"MAXRANGE 2000", 0, true},
      {"MAXRANGE OFF", 0, true},
      {"MINALTITUDE 5", 0, true},
      {"MINRANGE OFF", 0, false},  // neither limit left: the constraint goes, and no other
      {"MINELEVATION 100", QO_RMT_ERR_CNSTR_VALUE, false},
      {"FROBNICATE 1", QO_RMT_ERR_CNSTR_WORD, false},
      {"LINEOFSIGHT maybe", static_cast<QoErr>(-1), false},
      {"FIELDOFVIEW ON", static_cast<QoErr>(-1), false},  // not available to this object
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Set(fac, "SetBscConstraintIPC", c.text, &km), c.err) << c.text;
    const QoTIvObjConstraint* range = Entry(fac, "Range");
    EXPECT_EQ(range != nullptr, c.present) << c.text;
    if (!range) continue;
    auto* v = static_cast<const QoTIvMinMax*>(range->value);
    ASSERT_NE(v, nullptr) << c.text;
    // the value is the object's own copy, in metres
    EXPECT_DOUBLE_EQ(v->min, 10000.0) << c.text;
    EXPECT_EQ(v->useMin, 1) << c.text;
    // MAXRANGE 2000 gives 2,000,000 metres. The next row switches off the maximum alone, and the
    // minimum keeps the entry in place until MINRANGE OFF.
    const bool maxOn = std::strcmp(c.text, "MAXRANGE 2000") == 0;
    EXPECT_EQ(v->useMax, maxOn ? 1 : 0) << c.text;
    if (maxOn) {
      EXPECT_DOUBLE_EQ(v->max, 2e6);
    }
  }
  // The refused MINELEVATION 100 must not leave a half-made entry behind.
  EXPECT_EQ(Entry(fac, "ElevationAngle"), nullptr);
  EXPECT_NE(Entry(fac, "LineOfSight"), nullptr);
  ASSERT_NE(Entry(fac, "Altitude"), nullptr);
  // 5 km in metres, untouched by the later MINRANGE OFF.
  EXPECT_DOUBLE_EQ(static_cast<const QoTIvMinMax*>(Entry(fac, "Altitude")->value)->min, 5000.0);
  // The value -2 is no setting; it marks the row whose word is refused. Case does not matter and
  // letters after a known word are ignored: PENUMBRAXYZ gives 3. Since penumbraumbra must give 2,
  // the longer word has to be recognised before its shorter beginning.
  struct EnumCase {
    const char* text;
    int32_t value;
  } lighting[] = {{"LIGHTING UMBRA", 1},
                  {"LIGHTING penumbraumbra", 2},
                  {"LIGHTING PENUMBRAXYZ", 3},
                  {"LIGHTING DIRECTSUN", 5},
                  {"LIGHTING nothing", -2}};
  for (const EnumCase& c : lighting) {
    const QoErr se = Set(fac, "SetSunConstraintIPC", c.text, &km);
    const QoTIvObjConstraint* l = Entry(fac, "Lighting");
    ASSERT_NE(l, nullptr) << c.text;
    ASSERT_NE(l->value, nullptr) << c.text;
    if (c.value == -2) {
      EXPECT_EQ(se, QO_RMT_ERR_CNSTR_VALUE);
      EXPECT_EQ(*static_cast<const int32_t*>(l->value), 5);  // the last setting stays
    } else {
      EXPECT_EQ(se, 0u) << c.text;
      EXPECT_EQ(*static_cast<const int32_t*>(l->value), c.value) << c.text;
    }
  }
  // time windows and interval files
  const std::string file = root + "/ok.int";
  apptest::WriteFile(file,
                     "pyx.v.4.0\nBEGIN IntervalList\n  BEGIN Intervals\n  100 200\n"
                     "  END Intervals\nEND IntervalList\n");
  // These rows also run in order: the first two are refused before any Intervals entry exists, the
  // third makes it, and the last removes it.
  struct TmpCase {
    std::string text;
    QoErr err;
    bool present;  // an Intervals entry afterwards
  } tmp[] = {{"LOCALTIME 3600", QO_RMT_ERR_CNSTR_MISSING, false},
             {"INTERVALS INCLUDE", static_cast<QoErr>(-1), false},
             {"INTERVALS EXCLUDE " + file, 0, true},
             {"INTERVALS EXCLUDE /no/such/intervals.int", QO_RMT_ERR_CNSTR_FILE, true},
             {"INTERVALS MAYBE x", QO_RMT_ERR_CNSTR_VALUE, true},
             {"INTERVALS OFF", 0, false}};
  for (const TmpCase& c : tmp) {
    EXPECT_EQ(Set(fac, "SetTmpConstraintIPC", c.text.c_str(), &km), c.err) << c.text;
    const QoTIvObjConstraint* iv = Entry(fac, "Intervals");
    EXPECT_EQ(iv != nullptr, c.present) << c.text;
    // an unreadable file keeps the old setting, held in the object's own copy
    if (iv) {
      auto* v = static_cast<const QoTIvIntervalsValue*>(iv->value);
      ASSERT_NE(v, nullptr);
      // The one accepted setting is EXCLUDE with the file written above, so every row that still
      // has an entry must show exactly that.
      EXPECT_EQ(v->exclude, 1);
      EXPECT_STREQ(v->file, file.c_str());
    }
  }
}

}  // namespace

// The scenario's commands inside a started program.
#include <gtest/gtest.h>

#include "RemoteWorld.h"
#include "support/PyxTestPosts.h"

namespace {

using rmttest::Remote;

// A second BATCHGRAPHICS ON keeps the objects the first one gathered, so that OFF hands the
// whole batch to the browser.
TEST_F(Remote, ASecondBatchGraphicsOnKeepsTheFirstBatch) {
  ASSERT_EQ(Say("NEW / Scenario sc1\n"), "ACK");
  ASSERT_EQ(Say("BATCHGRAPHICS */ ON\nNEW / */Facility f1\n"), "ACKACK");
  ASSERT_EQ(Say("BATCHGRAPHICS */ ON\nNEW / */Facility f2\n"), "ACKACK");
  QoErr e = 0;
  ASSERT_NE(Conn()->pending, nullptr);
  EXPECT_EQ(QoUtListNumEntries(Conn()->pending, e), 2);
  EXPECT_EQ(Conn()->graphics, 0);
  ASSERT_EQ(Say("BATCHGRAPHICS */ OFF\n"), "ACK");
  EXPECT_EQ(Conn()->pending, nullptr);
  EXPECT_EQ(Conn()->graphics, 1);
  EXPECT_EQ(Say("BATCHGRAPHICS */ SOMETIMES\n"), "NACK");
}

}  // namespace

#include <cctype>
#include <filesystem>

#include "RmtScenarioWorld.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "remote/QoScRmtMsg.h"

namespace {

using rmttest::ScenarioRemote;

// What the browser was handed by the last UiBrowsAddInstList.
std::vector<QoWord> g_added;
int g_addCalls = 0;
QoWord AddInstList(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  ++g_addCalls;
  g_added.clear();
  auto* l = reinterpret_cast<QoTList*>(arg);
  for (int32_t i = 0; l && i < l->count; ++i)
    g_added.push_back(reinterpret_cast<QoWord>(l->entries[i]));
  return 0;
}

// Objects unloaded while a batch was gathered are not handed to the browser.
TEST_F(ScenarioRemote, BatchGraphicsOffDropsObjectsUnloadedMeanwhile) {
  static const QoTMethod t[] = {{"UiBrowsAddInstList", AddInstList, 0}};
  QoErr e = 0;
  QoUtAddClassMethods("Application", t, 1, e);
  ASSERT_EQ(e, 0u);
  g_addCalls = 0;
  ASSERT_EQ(Say("BATCHGRAPHICS */ ON\nNEW / */Facility f1\nNEW / */Facility f2\n"), "ACKACKACK");
  const QoWord f2 = QoUtGetInstData("/Application/PYX/Scenario/sc1/Facility/f2", e);
  ASSERT_EQ(Say("BATCHGRAPHICS */ ON\nNEW / */Facility f3\nUNLOAD / */Facility/f1\n"), "ACKACKACK");
  const QoWord f3 = QoUtGetInstData("/Application/PYX/Scenario/sc1/Facility/f3", e);
  ASSERT_EQ(Say("BATCHGRAPHICS */ OFF\n"), "ACK");
  EXPECT_EQ(g_addCalls, 1);
  EXPECT_EQ(g_added, (std::vector<QoWord>{f2, f3}));
}

// QUICKSAVE into a folder; a save that fails is refused and the database folder stays.
TEST_F(ScenarioRemote, QuickSave) {
  const std::string dir = root + "/quick";
  std::filesystem::create_directories(dir);
  QoErr e = 0;
  // a scenario made over the connection has its report units, so it can be saved
  const std::string db =
      reinterpret_cast<const char*>(ExecFirst(rmttest::kApp, QO_LOCAL, "Database", 0, e));
  EXPECT_EQ(Say("QUICKSAVE */ " + dir + "\n"), "ACK");
  EXPECT_TRUE(std::filesystem::exists(dir + "/sc1.sc"));
  EXPECT_EQ(Say("QUICKSAVE */ " + dir + "/no/such/folder\n"), "NACK");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(
                ExecFirst(rmttest::kApp, QO_LOCAL, "Database", 0, e))),
            db);
  EXPECT_EQ(Say("ZEPCONTROL / PING\n"), "Pyx is aliveACK");
}

// REMOVEALLACCESS answers what the removal reports.
TEST_F(ScenarioRemote, RemoveAllAccessRefusesWhatFails) {
  ASSERT_EQ(Say("NEW / */Facility f1\nNEW / */Facility f2\n"), "ACKACK");
  ASSERT_EQ(Say("ACCESS */Facility/f1 */Facility/f2\n").substr(0, 3), "ACK");
  int32_t n = 0;
  QoErr e = 0;
  char** names = QoUtGetInstNames("/Application/PYX/Scenario/sc1/Access", &n, e);
  QoUtFreeNames(names, n);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(Say("REMOVEALLACCESS */\n"), "ACK");
  names = QoUtGetInstNames("/Application/PYX/Scenario/sc1/Access", &n, e);
  QoUtFreeNames(names, n);
  EXPECT_EQ(n, 0);
  // an object up whose way nobody removes accesses reports it
  char word[] = "REMOVEALLACCESS";
  char args[] = "";
  QoTRmtMsg m{word, args, QO_RMT_FAIL, nullptr, 0, nullptr};
  QoScRmtMsgRemoteMessage(rmttest::kApp, 0, reinterpret_cast<QoWord>(&m), e);
  EXPECT_EQ(m.status, QO_RMT_FAIL);
}

// An interval end the connection's date unit cannot write (Julian dates of two-digit years
// run from 1950 to 2049) fails ALLACCESS, ACCESS and GETACCESSES with the writer's cause,
// rather than an ACK with an empty date or with the access left out of the listing; in a unit
// that writes it the same accesses are answered.
TEST_F(ScenarioRemote, AccessesWhoseDatesTheUnitCannotWriteAreRefused) {
  const std::string orbit =
      "SETSTATECLASSICAL */Satellite/s TwoBody \"1 Jan 2060 00:00:00.000\" \"2 Jan 2060 "
      "00:00:00.000\" 60 J2000 \"1 Jan 2060 00:00:00.000\" 7000 0.001 56 0 30 10\n";
  for (const std::string& c :
       {std::string("SETUNITS / km\n"), std::string("SETEPOCH */ \"1 Jan 2060 00:00:00.00\"\n"),
        std::string("SETTIMEPERIOD */ \"1 Jan 2060 00:00:00.00\" \"2 Jan 2060 00:00:00.00\"\n"),
        std::string("NEW / */Facility f\n"),
        std::string("SETPOSITION */Facility/f GEODETIC 40.0 -105.0 1.6\n"),
        std::string("NEW / */Satellite s\n"), orbit})
    ASSERT_EQ(Say(c), "ACK") << c;
  const std::string allAccess = Text("ALLACCESS */\n");
  ASSERT_NE(allAccess.find("Satellite/s"), std::string::npos) << allAccess;
  const std::string listed = Text("GETACCESSES /\n");
  ASSERT_NE(listed.find("Satellite/s"), std::string::npos) << listed;
  ASSERT_EQ(Say("SETUNITS / JULIAN\n"), "ACK");
  for (const char* cmd :
       {"ALLACCESS */\n", "ACCESS */Facility/f */Satellite/s\n", "GETACCESSES /\n"}) {
    SCOPED_TRACE(cmd);
    QoUtErrorRecorder rec;
    EXPECT_EQ(Say(cmd), "NACK");
    // the writer's code, read in its module, with the access and the date
    bool year = false, said = false, named = false;
    for (const auto& p : rec.posts()) {
      // the access named by its two ends, not by its own object's name
      named = named || (p.text.find("the access of ") == 0 &&
                        p.text.find("/Facility/f") != std::string::npos &&
                        p.text.find("/Satellite/s") != std::string::npos &&
                        p.text.find(" to ") != std::string::npos);
      year = year || (p.code == 25 && p.origin.module == QoErrModule::DateText && p.origin.begins &&
                      p.line >= 1);
      said = said ||
             (p.code == 25 && p.text.find("the interval end 1 Jan 2060") == 0 &&
              p.text.find("cannot be written in the connection's date unit") != std::string::npos);
    }
    EXPECT_TRUE(year);
    EXPECT_TRUE(said);
    EXPECT_TRUE(named);
  }
  ASSERT_EQ(Say("SETUNITS / GREGORIAN\n"), "ACK");
  EXPECT_EQ(Text("ALLACCESS */\n"), allAccess);
  EXPECT_EQ(Text("GETACCESSES /\n"), listed);
}

TEST_F(ScenarioRemote, SetCentralBodyMapAttribsAndUnknownWords) {
  pyxtest::CapturePosts(false);
  struct Case {
    const char* cmd;
    const char* want;
    const char* why;  // the refusal's reason, in the log
  } cases[] = {
      {"SETCENTRALBODY */ Earth\n", "ACK", nullptr},
      {"SETCENTRALBODY */ Earth\r\n", "ACK", nullptr},
      {"SETCENTRALBODY */ Vulcan\n", "NACK",
       "SETCENTRALBODY: Vulcan is no central body; the bodies are "},
      {"SETCENTRALBODY */\n", "NACK", nullptr},
      {"SHOWUNITS */ JUNK\n", "NACK", "SHOWUNITS: 'JUNK' is none of GUI, REPORT and CONNECT"},
      {"MAPATTRIBS */ SHOWGRID ON\n", "NACK", "MAPATTRIBS needs three words"},
      {"NOSUCHWORD */ x\n", "NACK", nullptr},
      {"GETEPOCHS */\n", "NACK", nullptr},
  };
  for (const Case& c : cases) {
    const std::string reply = Say(c.cmd);
    if (!c.why) {
      EXPECT_EQ(reply, c.want) << c.cmd;
      continue;
    }
    // a bare NACK, as every refusal is answered; the log says why
    EXPECT_EQ(reply, c.want) << c.cmd;
    EXPECT_TRUE(pyxtest::Posted(c.why)) << c.cmd;
  }
  EXPECT_EQ(Say("ZEPCONTROL / PING\n"), "Pyx is aliveACK");
}

// MAPATTRIBS over the connection on the scenario's map window: each command checked whole
// before it changes anything, a refusal NACKed and its reason logged, the record read back.
TEST_F(ScenarioRemote, MapAttribsChangeTheTimeDisplayAllOrNothing) {
  QoErr e = 0;
  auto* m = reinterpret_cast<QoTGxMapEntry*>(
      ExecFirst(rmttest::kScenario, QO_LOCAL, "UiCreateNewMapWindow", 0, e));
  ASSERT_TRUE(m && m->timeDisplay && m->window && m->gfx && m->gfx->attr);
  m->window->clientWidth = 300;
  m->window->clientHeight = 100;
  QoGxSetCurrentWindow(m->window);  // the command acts on the current map window
  auto* names = reinterpret_cast<const char* const*>(
      ExecFirst(rmttest::kScenario, QO_UPLOCAL, "ColorNames", 0, e));
  ASSERT_TRUE(names && names[0] && names[1]);
  std::string second = names[1];
  for (char& ch : second) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  QoTGxMapTimeDisplay& t = *m->timeDisplay;
  t = {0, 0, 0, 0, 5, 5, t.segMade, t.segId};
  struct Case {
    std::string cmd;
    bool ok;
    int32_t show, transparent, backColor, textColor, x, y;
  } cases[] = {
      {"SCENTIME DISP ON", true, 1, 0, 0, 0, 5, 5},
      {"scentime back off " + second, true, 1, 1, 1, 0, 5, 5},
      {"SCENTIME BACK ON 0", true, 1, 0, 0, 0, 5, 5},
      {"SCENTIME XY 10 -20", true, 1, 0, 0, 0, 10, -20},
      {"SCENTIME XY 10", false, 1, 0, 0, 0, 10, -20},         // no y: x not set either
      {"SCENTIME XY -300 100", true, 1, 0, 0, 0, -300, 100},  // the window's edges
      {"SCENTIME XY -301 0", false, 1, 0, 0, 0, -300, 100},
      {"SCENTIME DISP OFF 9999", false, 1, 0, 0, 0, -300, 100},  // no such colour: not even OFF
      {"SCENTIME DISP MAYBE", false, 1, 0, 0, 0, -300, 100},
      {"SCENTIME FONT ON", false, 1, 0, 0, 0, -300, 100},
      {"DISPLAY IMGEXTS ON", true, 1, 0, 0, 0, -300, 100},
  };
  for (const Case& c : cases) {
    const std::string reply = Say("MAPATTRIBS */ " + c.cmd + "\n");
    if (c.ok) {
      EXPECT_EQ(reply, "ACK") << c.cmd;
    } else {
      EXPECT_EQ(reply, "NACK") << c.cmd;
    }
    EXPECT_EQ(t.show, c.show) << c.cmd;
    EXPECT_EQ(t.transparent, c.transparent) << c.cmd;
    EXPECT_EQ(t.backColor, c.backColor) << c.cmd;
    EXPECT_EQ(t.textColor, c.textColor) << c.cmd;
    EXPECT_EQ(t.xPosition, c.x) << c.cmd;
    EXPECT_EQ(t.yPosition, c.y) << c.cmd;
  }
  EXPECT_EQ(m->gfx->attr->showImageExtents, 1);
}

// One 42-byte packet: its name, identifier and data.
struct Packet {
  std::string name, id, data;
};
std::vector<Packet> Packets(std::string bytes) {
  std::vector<Packet> out;
  while (bytes.size() >= 42) {
    const int nlen = std::stoi(bytes.substr(7, 2));
    const size_t len = std::stoul(bytes.substr(38, 4));
    std::string id = bytes.substr(24, 6);
    id.erase(id.find_last_not_of(' ') + 1);
    out.push_back({bytes.substr(9, static_cast<size_t>(nlen)), id, bytes.substr(42, len)});
    bytes.erase(0, 42 + len);
  }
  return out;
}

// A pick on the scenario's first map window, as the window would make it.
void Pick(QoTScenario* sc, double latDeg, double lonDeg) {
  QoTGxMapEntry* m = sc->mapSystem->maps[0];
  QoTGxEventSlot s = m->window->slots[1];
  QoTGxMapPoint p{};
  p.lat = latDeg / 57.29577951308232;
  p.lon = lonDeg / 57.29577951308232;
  if (s.fn) s.fn(&p, s.data);
}

TEST_F(ScenarioRemote, AsyncLatLonPick) {
  ASSERT_NE(Scenario()->mapSystem, nullptr);
  ASSERT_GE(Scenario()->mapSystem->count, 1);
  ASSERT_EQ(Packets(Say("ZEPCONTROL / ASYNCON\n")).size(), 1u);
  // a one-shot request is answered once
  auto p = Packets(Say("ASYNCLATLONPICK {p1} */ ONCE\n"));
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].name, "ACK");
  Pick(Scenario(), 12.5, -45.25);
  p = Packets(Say(""));
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].name, "ASYNCLATLONPICK");
  EXPECT_EQ(p[0].id, "P1");
  EXPECT_EQ(p[0].data, "12.50000 -45.25000");
  Pick(Scenario(), 1, 2);
  EXPECT_TRUE(Packets(Say("")).empty());
  // a repeating one answers each pick until OFF
  ASSERT_EQ(Packets(Say("ASYNCLATLONPICK {p2} */ ON\n")).size(), 1u);
  Pick(Scenario(), -3, 4);
  Pick(Scenario(), 5.123456, 179.999999);
  p = Packets(Say(""));
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].data, "-3.00000  4.00000");
  EXPECT_EQ(p[1].data, " 5.12346 180.00000");
  ASSERT_EQ(Packets(Say("ASYNCLATLONPICK {p3} */ OFF\n")).size(), 1u);
  Pick(Scenario(), 7, 8);
  EXPECT_TRUE(Packets(Say("")).empty());
  // OFF with nothing in effect and an unknown word are refused
  p = Packets(Say("ASYNCLATLONPICK {p4} */ OFF\nASYNCLATLONPICK {p5} */ TWICE\n"));
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].name, "NACK");
  EXPECT_EQ(p[1].name, "NACK");
}

// Without an asynchronous connection a pick cannot be asked for.
TEST_F(ScenarioRemote, AsyncLatLonPickNeedsAnAsyncConnection) {
  EXPECT_EQ(Say("ASYNCLATLONPICK */ ONCE\n"), "NACK");
  EXPECT_EQ(Scenario()->mapSystem->maps[0]->window->slots[1].fn, nullptr);
}

}  // namespace

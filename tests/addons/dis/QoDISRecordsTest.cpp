// The DIS blocks in the object files of a started program: the scenario's eight blocks, the
// vehicles' Input and Output blocks, the sensors' transmitter, saved and read back; what
// loading and unloading start and stop; renames and the extra vehicle entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "DisWorld.h"
#include "core/QoUtObjectState.h"

namespace {

using distest::DisWorld;
using distest::MsgCapture;
namespace fs = std::filesystem;

// The bytes are taken unchanged, so blocks can be compared exactly. A file that can't be opened
// reads as empty text and shows up as a failed comparison in the test.
std::string Read(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
void Write(const std::string& p, const std::string& t) { std::ofstream(p, std::ios::binary) << t; }

// The text between the lines "BEGIN DIS" and "END DIS" of an object file.
std::string DisBlock(const std::string& file) {
  // The offset 14 below is the length of the BEGIN line: four spaces, nine characters and the
  // newline. The result starts right after that line and stops before the four spaces of the END
  // line.
  const std::string t = Read(file);
  const size_t a = t.find("    BEGIN DIS\n");
  const size_t b = t.find("    END DIS\n");
  // A missing block gets a text of its own, because a block with nothing in it is a valid result
  // and comes back as "".
  if (a == std::string::npos || b == std::string::npos) return "<none>";
  return t.substr(a + 14, b - a - 14);
}

std::string Fixture(const char* name) {
  return Read(std::string(PYX_TEST_DATA_DIR) + "/dis/" + name);
}

// The word is the address of the object's DIS record. Its type depends on the object's class, and
// the caller's cast is unchecked: QoTDISVehicle for a vehicle, QoTDISSensor for a sensor.
QoWord ExtDataDISRecords(const std::string& path) { return pyxtest::ExtData(path, "DIS"); }

class Records : public DisWorld {
 protected:
  std::string dir;
  void SetUp() override {
    // The base set-up comes first, since the folder below is built from its root.
    DisWorld::SetUp();
    dir = root + "/scen";
    fs::create_directories(dir);
  }
  void SaveScenario() {
    QoTDbSaveRequest req{};
    req.path = distest::kScen;
    req.dir = dir.c_str();
    QoErr e = 0;
    ExecFirst(distest::kScen, QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&req), e);
    // A failed ASSERT in a helper leaves only the helper. The test that called it goes on and
    // reports its own failures as well.
    ASSERT_EQ(e, 0u);
  }
  // Loads s1 from the folder as the Application does.
  void LoadScenario() {
    QoErr e = 0;
    // An instance still loaded is removed first, so what is found afterwards comes from the files
    // and not from the old record. Pointers taken from Info() or VehRec() before this call are
    // stale and must be fetched again.
    if (QoUtGetInstData(distest::kScen, e) && !e) QoUtUnloadInst(distest::kScen, e);
    e = 0;
    QoUtCreateInst("/Application/PYX/Scenario", "s1", e);
    ASSERT_EQ(e, 0u);
    QoTLoadRequest req{distest::kScen, dir.c_str(), 0, 0};
    Exec(distest::kScen, QO_LOCAL, "Load", reinterpret_cast<QoWord>(&req), nullptr, e);
    ASSERT_EQ(e, 0u);
    // LoadPP follows Load, with QO_DOWN before QO_LOCAL. Its result isn't asserted here; the tests
    // check what loading brought about.
    Exec(distest::kScen, QO_DOWN, "LoadPP", 0, nullptr, e);
    Exec(distest::kScen, QO_LOCAL, "LoadPP", 0, nullptr, e);
  }
  std::string Obj(const std::string& rel) { return std::string(distest::kScen) + "/" + rel; }
  // The record belongs to the loaded object, so ask for it again after each LoadScenario().
  QoTDISVehicle* VehRec(const std::string& rel) {
    return reinterpret_cast<QoTDISVehicle*>(ExtDataDISRecords(Obj(rel)));
  }
};

TEST_F(Records, AScenarioWithoutItsBlockSavesAllEightAndSavesWhatItRead) {
  SaveScenario();
  const std::string file = dir + "/s1.sc";
  EXPECT_EQ(DisBlock(file), Fixture("default_block.txt"));
  // the same file without the block reads every default
  std::string t = Read(file);
  // The search text includes the line of four spaces before the block, so that line goes too and
  // the file looks as if no block had been written.
  const size_t a = t.find("    \n    BEGIN DIS\n");
  const size_t b = t.find("    END DIS\n");
  ASSERT_NE(a, std::string::npos);
  // The 12 is the length of the END line with its newline. erase() changes t and returns it, so
  // the shortened text is what gets written.
  Write(file, t.erase(a, b + 12 - a));
  ASSERT_EQ(DisBlock(file), "<none>");
  LoadScenario();
  SaveScenario();
  EXPECT_EQ(DisBlock(file), Fixture("default_block.txt"));
  // settings changed, saved, read and saved again: the same bytes
  QoTDISInfo* i = Info();
  // The changes reach several blocks: version, network mode, a parameter, a type definition and a
  // filter. Defaults alone would not show that a reader takes its values.
  i->version = 3;
  i->netMode = 1;
  QoDISAddParm(i, "gap", "12 s");
  Define("1:2:225:-1:-1:-1:-1", "Ship", "hull.mdl");
  QoDISAddFilter(i, "3", "4", "*");
  SaveScenario();
  const std::string first = DisBlock(file);
  LoadScenario();
  SaveScenario();
  EXPECT_EQ(DisBlock(file), first);
  // Equal bytes show that both saves agree. This shows that the loaded record really holds the 3,
  // which is not the default.
  EXPECT_EQ(Info()->version, 3);
}

TEST_F(Records, LoadingStartsWhatTheBlocksSwitchOnAndUnloadingStopsIt) {
  QoTDISInfo* i = Info();
  ScSetText(i->netIf, "127.0.0.1");
  i->port = port;
  // Both switches are set in the record and saved, so it is the loaded block that has to start the
  // channels.
  i->inputState = 1;
  i->outputState = 1;
  SaveScenario();
  LoadScenario();
  // Loading replaced the scenario, so the earlier pointer must not be used again.
  i = Info();
  ASSERT_NE(i, nullptr);
  EXPECT_NE(i->inChannel, nullptr);
  EXPECT_NE(i->outChannel, nullptr);
  EXPECT_EQ(i->inputRequest, 1);
  EXPECT_EQ(i->outputRequest, 1);
  EXPECT_NE(i->insertTimer, 0u);
  EXPECT_EQ(loop->TimerCount() > 0, true);
  // Counted while input and output run, to compare with the count after unloading.
  const size_t timers = loop->TimerCount();
  // the port is held: a socket without address reuse cannot have it
  auto bindable = [this] {
    // The probe socket is closed at once, so that it doesn't hold the port itself and spoil the
    // second call. Any failure to bind counts as not bindable.
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
  };
  EXPECT_FALSE(bindable());
  QoErr e = 0;
  QoUtUnloadInst(distest::kScen, e);
  EXPECT_TRUE(bindable());
  // Exactly one timer goes with the scenario; the others in the loop stay.
  EXPECT_EQ(loop->TimerCount(), timers - 1);
  // switched off in the blocks: nothing starts
  ASSERT_EQ(Say("NEW / Scenario s1\n"), "ACK");
  // The new scenario's save overwrites the file that had both switches on.
  SaveScenario();
  LoadScenario();
  EXPECT_EQ(Info()->inChannel, nullptr);
  EXPECT_EQ(Info()->outChannel, nullptr);
}

TEST_F(Records, InputThatCannotStartIsLeftOffWithItsMessages) {
  QoTDISInfo* i = Info();
  ScSetText(i->netIf, "192.0.2.77");  // no interface of this host
  i->inputState = 1;
  SaveScenario();
  MsgCapture cap;
  LoadScenario();
  // The block said 1, but a failed start sets both the state and the request back to 0, so the
  // record shows what is really running.
  EXPECT_EQ(Info()->inputState, 0);
  EXPECT_EQ(Info()->inputRequest, 0);
  for (const char* m :
       {"E Unable to open Receiving DIS Socket", "E Couldn't initiate DIS Receive Environment",
        "E Couldn't initiate DIS Input processing"})
    EXPECT_TRUE(MsgCapture::Has(m)) << m << "\n" << MsgCapture::All();
}

TEST_F(Records, VehicleBlocksSaveAndLoadBack) {
  ASSERT_EQ(Say("NEW / */Aircraft a1\n"), "ACK");
  ASSERT_EQ(Say("NEW / */Satellite sat\n"), "ACK");
  ASSERT_EQ(Say("NEW / */Aircraft/a1/Sensor radio\n"), "ACK");
  SaveScenario();
  // a vehicle never published
  EXPECT_EQ(
      DisBlock(dir + "/a1.ac"),
      "\n\t\tBegin Input\n\n\n\t\tEnd Input\n\n\n\t\tBegin Output\n\n"
      "\t\t\tEnable                     Off\n\t\t\tForceID                    1\n"
      "\t\t\tEntityID                   0:0:0\n\t\t\tPriEntityType              0:0:0:0:0:0:0\n"
      "\t\t\tAltEntityType              0:0:0:0:0:0:0\n\t\t\tDistanceThresh             1.000000\n"
      "\n\t\tEnd Output\n\n");
  // The sensor has no transmitter yet. Its block is written, but with nothing between the two
  // lines.
  EXPECT_EQ(DisBlock(dir + "/radio.sn"), "");
  // the files as a user edits them: markings of two words and of more than 11 characters,
  // types and identifiers, a received entity, a transmitter
  auto edit = [&](const std::string& file, const std::string& block) {
    // Only the text between the marker lines is replaced. The file must already hold a block,
    // which the save above provides.
    std::string t = Read(file);
    const size_t a = t.find("    BEGIN DIS\n") + 14;
    const size_t b = t.find("    END DIS\n");
    Write(file, t.replace(a, b - a, block));
  };
  // Spacing and blank lines differ from what saving writes. The reader goes by the words, and the
  // later save brings the fixed layout back.
  edit(dir + "/a1.ac",
       "\t\tBegin Input\n\t\t\tEntityID 1_3_12\n\t\t\tEntityType 1:2:225:1:3:4:0\n\t\t\tModel "
       "f16.mdl\n\t\tEnd Input\n"
       "\t\tBegin Output\n\t\t\tEnable On\n\t\t\tForceID 2\n\t\t\tEntityID 10:20:30\n"
       "\t\t\tPriEntityType 1:2:225:1:3:4:0\n\t\t\tAltEntityType 1:2:222:1:1:0:0\n"
       "\t\t\tMarking    F16 LEAD\n\t\t\tDistanceThresh 2.5\n\t\tEnd Output\n");
  // There is no Input part here, and the marking has 16 characters where the record keeps 11.
  edit(dir + "/sat.sa",
       "\t\tBegin Output\n\t\t\tMarking ABCDEFGHIJKLMNOP\n\t\t\tForceID 999\n\t\tEnd Output\n");
  edit(dir + "/radio.sn", "\t\tTransmitterID              3\n");
  LoadScenario();
  QoTDISVehicle* a1 = VehRec("Aircraft/a1");
  ASSERT_NE(a1, nullptr);
  EXPECT_STREQ(a1->entityId, "1_3_12");
  EXPECT_STREQ(a1->modelFile, "f16.mdl");
  // The marking is a field of bytes, so the length is given instead of relying on a terminating
  // zero.
  EXPECT_EQ(std::string(a1->estate.marking, 8), "F16 LEAD");
  EXPECT_EQ(a1->estate.markingCharSet, 1);  // sent as ASCII
  EXPECT_EQ(VehRec("Aircraft/a1") != nullptr, true);
  EXPECT_EQ(a1->outputEnable, 1);
  EXPECT_EQ(a1->estate.force, 2);
  EXPECT_EQ(a1->estate.site, 10);
  EXPECT_EQ(a1->estate.entity, 30);
  EXPECT_EQ(a1->estate.altEntityType.country, 222);
  EXPECT_FLOAT_EQ(a1->distThresh, 2.5f);
  QoTDISVehicle* sat = VehRec("Satellite/sat");
  EXPECT_EQ(std::string(sat->estate.marking, 11), "ABCDEFGHIJK");
  EXPECT_EQ(sat->estate.force, 1);  // 999 is no octet: kept
  auto* radio = reinterpret_cast<QoTDISSensor*>(ExtDataDISRecords(Obj("Aircraft/a1/Sensor/radio")));
  ASSERT_NE(radio, nullptr);
  EXPECT_EQ(radio->xmitter, 3);
  // loaded, the received entity has its record again
  EXPECT_EQ(Entities(), 1);
  // Saving now writes the Marking line, which the unpublished vehicle's block above lacks, and 2.5
  // comes out with six decimals.
  SaveScenario();
  EXPECT_EQ(
      DisBlock(dir + "/a1.ac"),
      "\n\t\tBegin Input\n\n\t\t\tEntityID                   1_3_12\n"
      "\t\t\tEntityType                 1:2:225:1:3:4:0\n\t\t\tModel                      f16.mdl\n"
      "\n\t\tEnd Input\n\n\n\t\tBegin Output\n\n"
      "\t\t\tEnable                     On\n\t\t\tForceID                    2\n"
      "\t\t\tEntityID                   10:20:30\n\t\t\tPriEntityType              "
      "1:2:225:1:3:4:0\n"
      "\t\t\tAltEntityType              1:2:222:1:1:0:0\n\t\t\tMarking                    F16 "
      "LEAD\n"
      "\t\t\tDistanceThresh             2.500000\n\n\t\tEnd Output\n\n");
  EXPECT_EQ(DisBlock(dir + "/radio.sn"), "\t\tTransmitterID              3\n");
  // This time the program's own padded text is read, and a marking of two words must survive that
  // too.
  LoadScenario();
  EXPECT_EQ(std::string(VehRec("Aircraft/a1")->estate.marking, 8), "F16 LEAD");
}

TEST_F(Records, ARenamedEntityKeepsItsRecordInStepAndOnlyFiveClassesCorrectTheirModel) {
  // The -1 places match any number: type 1:2:225:1:3:4:0 agrees in its first four numbers and so
  // becomes an Aircraft.
  Define("1:2:225:1:-1:-1:-1", "Aircraft");
  StartInput();
  Send(distest::EState(1, 3, 12, {1, 2, 225, 1, 3, 4, 0}, "F16"), distest::ClockNow());
  ASSERT_TRUE(Exists("Aircraft/F16_1_3_12"));
  ASSERT_EQ(Say("RENAME */Aircraft/F16_1_3_12 B\n"), "ACK");
  ASSERT_TRUE(Exists("Aircraft/B"));
  QoErr e = 0;
  // The shared key record carries the search text, so it is set right before the lookup. The
  // entity is filed under its identifier, which a rename leaves alone; only the object name in the
  // record changes.
  Info()->key->idText = "1_3_12";
  auto* ent = static_cast<QoTDISEntity*>(QoUtListGetEntry(Info()->key, Info()->entities, e));
  ASSERT_NE(ent, nullptr);
  EXPECT_EQ(ent->objectName, "B");
  EXPECT_EQ(ent->className, "Aircraft");
  // the next PDU moves B
  Send(distest::EState(1, 3, 12, {1, 2, 225, 1, 3, 4, 0}, "F16"), distest::ClockNow() + 1);
  // One state dates from before the rename and one from after. The second PDU is a second later,
  // because one with the same time would be out of date and add nothing.
  EXPECT_EQ(Segments(Veh("Aircraft/B")), 2);
  EXPECT_FALSE(Exists("Aircraft/F16_1_3_12"));

  ASSERT_EQ(Say("NEW / */Satellite sat\n"), "ACK");
  e = 0;
  ExecFirst(Obj("Satellite/sat").c_str(), QO_LOCAL, "DISCorrectModel", 0, e);
  // A class without this handler answers with an error of its own, which tells it apart from a
  // handler that ran and found nothing to do.
  EXPECT_EQ(e, QO_ERR_NO_HANDLER);
  // an Aircraft has it; without a 3-D module its rotation offset finds no taker, quietly
  e = 0;
  ExecFirst(Obj("Aircraft/B").c_str(), QO_LOCAL, "DISCorrectModel", 0, e);
  EXPECT_EQ(e, 0u);
  // the class name is borrowed, the same text every time
  e = 0;
  const QoWord n1 = ExecFirst(Obj("Aircraft/B").c_str(), QO_LOCAL, "DISIsValidVClass", 0, e);
  ASSERT_NE(n1, 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(n1), "Aircraft");
}

TEST_F(Records, MarkingsOfAnyBytesMakeObjectNamesThatSaveAndLoadAgain) {
  Define("1:2:225:1:-1:-1:-1", "Aircraft");
  StartInput();
  struct Case {
    const char* marking;
    uint16_t entity;
    const char* object;
  };
  // Each byte that can't stand in a name becomes one underscore, then site, application and entity
  // follow. The fourth marking has six bytes: two control bytes and the bracket give three
  // underscores, "2J" stays, and the last byte gives another, hence "___2J_" and then "_1_1_4".
  const Case cases[] = {
      {"EAGLE\n1", 1, "EAGLE_1_1_1_1"},  {"TAB\tA", 2, "TAB_A_1_1_2"},
      {"CR\rLF\n", 3, "CR_LF__1_1_3"},   {"\x01\x1b[2J\x7f", 4, "___2J__1_1_4"},
      {"A;UNLOAD", 5, "A_UNLOAD_1_1_5"}, {"../x/y", 6, "___x_y_1_1_6"},
      {"A/B", 7, "A_B_1_1_7"},           {"\xff\xfeZ", 10, "__Z_1_1_10"},
  };
  for (const Case& c : cases)
    Send(distest::EState(1, 1, c.entity, {1, 2, 225, 1, 3, 4, 0}, c.marking), distest::ClockNow());
  for (const Case& c : cases) EXPECT_TRUE(Exists(std::string("Aircraft/") + c.object)) << c.object;
  // a command naming the object reaches it, and only it
  ASSERT_EQ(Say("RENAME */Aircraft/A_UNLOAD_1_1_5 A_B_1_1_9\n"), "ACK");
  EXPECT_FALSE(Exists("Aircraft/A_UNLOAD_1_1_5"));
  // the renamed entity holds the name entity 1:1:9's marking cleans to: it gets another
  Send(distest::EState(1, 1, 9, {1, 2, 225, 1, 3, 4, 0}, "A;B"), distest::ClockNow());
  EXPECT_TRUE(Exists("Aircraft/A_B_1_1_9-2"));
  QoErr e = 0;
  // Eight cases and entity 9 make nine. The rename changed a name, not the count.
  EXPECT_EQ(QoUtGetNumInst(Obj("Aircraft").c_str(), e), 9);
  EXPECT_EQ(Entities(), 9);

  SaveScenario();
  LoadScenario();
  // Entity 5 is left out because it was renamed; its new name is checked after the loop.
  for (const Case& c : cases)
    if (c.entity != 5) {
      EXPECT_TRUE(Exists(std::string("Aircraft/") + c.object)) << c.object;
    }
  EXPECT_TRUE(Exists("Aircraft/A_B_1_1_9"));
  EXPECT_TRUE(Exists("Aircraft/A_B_1_1_9-2"));
  EXPECT_EQ(QoUtGetNumInst(Obj("Aircraft").c_str(), e), 9);
  // the loaded objects took their entities back
  EXPECT_EQ(Entities(), 9);
}

}  // namespace

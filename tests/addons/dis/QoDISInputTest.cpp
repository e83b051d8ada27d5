// Received Entity States on 127.0.0.1 and what they do to the scenario: which entities become
// objects, of what class and name, when the browser hears of them, and that every later PDU
// moves its object.
#include <gtest/gtest.h>

#include <string>

#include "DisWorld.h"
#include "objects/scenario/QoScen.h"

namespace {

using distest::DisWorld;
using distest::EState;
using distest::MsgCapture;

const QoTDISEntityType kF16{1, 2, 225, 1, 3, 4, 0};
const QoTDISEntityType kFrigate{1, 2, 225, 2, 0, 0, 0};

using Input = DisWorld;

TEST_F(Input, EntitiesBecomeObjectsOfTheirDefinitionsClassAndName) {
  struct Case {
    const char* what;
    std::function<void()> setUp;  // settings before input starts
    QoTDISEState pdu;
    const char* object;  // made, or null when the PDU makes none
    int32_t records;     // entity records afterwards
  };
  const std::vector<Case> cases = {
      {"filtered site",
       [] {
         QoDISAddFilter(Info(), "7", "*", "*");
         Define("1:2:225:1:-1:-1:-1", "Aircraft");
       },
       EState(7, 1, 1, kF16, "A"), nullptr, 0},
      {"another site past the filter",
       [] {
         QoDISAddFilter(Info(), "7", "*", "*");
         Define("1:2:225:1:-1:-1:-1", "Aircraft");
       },
       EState(8, 1, 1, kF16, "A"), "Aircraft/A_8_1_1", 1},
      {"category 1 is an Aircraft",
       [] {
         Define("1:2:225:1:-1:-1:-1", "Aircraft");
         Define("1:2:225:-1:-1:-1:-1", "Ship");
       },
       EState(1, 3, 12, kF16, "F16 LEAD   "), "Aircraft/F16_LEAD_1_3_12", 1},
      {"any other category a Ship",
       [] {
         Define("1:2:225:1:-1:-1:-1", "Aircraft");
         Define("1:2:225:-1:-1:-1:-1", "Ship");
       },
       EState(2, 2, 2, kFrigate, "DD/51"), "Ship/DD_51_2_2_2", 1},
      {"no definition of kind 1", [] { Define("3:-1:-1:-1:-1:-1:-1", "Aircraft"); },
       EState(1, 1, 1, kF16, "X"), nullptr, 1},
      {"a definition of a class that is no vehicle",
       [] { Define("1:2:225:1:-1:-1:-1", "Facility"); }, EState(1, 1, 2, kF16, "X"), nullptr, 1},
      {"another force is classified by its alternative type",
       [] {
         Info()->inForce = 1;
         Define("1:2:225:1:-1:-1:-1", "Aircraft");
         Define("1:2:225:2:-1:-1:-1", "Ship");
       },
       [] {
         QoTDISEState s = EState(4, 4, 4, kF16, "RED", 2);
         s.altEntityType = kFrigate;
         return s;
       }(),
       "Ship/RED_4_4_4", 1},
      {"another exercise is not for us",
       [] {
         Info()->inExercise = 2;
         Define("1:2:225:1:-1:-1:-1", "Aircraft");
       },
       EState(1, 1, 1, kF16, "A"), nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    c.setUp();
    StartInput();
    QoErr se = 0;
    auto* sc = reinterpret_cast<QoTScenario*>(QoUtGetInstData(distest::kScen, se));
    ASSERT_NE(sc, nullptr);
    sc->needSave = 0;  // as saved
    Send(c.pdu, distest::ClockNow());
    if (c.object) {
      EXPECT_TRUE(Exists(c.object));
      EXPECT_EQ(Segments(Veh(c.object)), 1);  // the first PDU reached the new object too
    }
    // an object made from the network is a change the scenario has not saved
    EXPECT_EQ(sc->needSave, c.object ? 1 : 0);
    QoErr e = 0;
    int32_t vehicles = 0;
    for (const char* cls : {"Aircraft", "Ship"})
      vehicles += QoUtGetNumInst((std::string(distest::kScen) + "/" + cls).c_str(), e);
    EXPECT_EQ(vehicles, c.object ? 1 : 0);
    EXPECT_EQ(Entities(), c.records);
  }
}

TEST_F(Input, AnUnwantedEntityIsDroppedAtItsLookUpFromThenOn) {
  Define("3:-1:-1:-1:-1:-1:-1", "Aircraft");
  StartInput();
  Info()->verbose = 1;
  MsgCapture cap;
  Send(EState(1, 1, 1, kF16, "X"), distest::ClockNow());
  EXPECT_TRUE(MsgCapture::Has("I Entity: 1_1_1 statused as not for us")) << MsgCapture::All();
  distest::Msgs().clear();
  Send(EState(1, 1, 1, kF16, "X"), distest::ClockNow() + 1);
  EXPECT_TRUE(MsgCapture::Has("I Entity: 1_1_1 already determined as not for us"));
  EXPECT_EQ(Entities(), 1);
}

TEST_F(Input, OneObjectPerEntityShownAtTheNextTickAndEveryPduMovesIt) {
  Define("1:2:225:1:-1:-1:-1", "Aircraft");
  StartInput();
  const double t0 = distest::ClockNow();
  QoTDISEState s = EState(1, 3, 12, kF16, "F16 LEAD");
  Send(s, t0);
  s.location[0] += 100.0;
  Send(s, t0 + 1.0);
  EXPECT_EQ(Entities(), 1);
  QoErr e = 0;
  EXPECT_EQ(QoUtGetNumInst((std::string(distest::kScen) + "/Aircraft").c_str(), e), 1);
  QoTVehicle* v = Veh("Aircraft/F16_LEAD_1_3_12");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(Segments(v), 2);
  // listed for the browser at the next insertion tick, not before
  EXPECT_EQ(Pending(), 1);
  Tick(4999);
  EXPECT_EQ(Pending(), 1);
  Tick(1);
  EXPECT_EQ(Pending(), 0);
  // a later PDU moves the object to where the entity says it is
  s.location[0] += 100.0;
  Send(s, t0 + 2.0);
  EXPECT_EQ(Segments(v), 3);
  // (half a second on: past the hand-over from the state before)
  double pos[3], vel[3];
  QoVePathGetState(QoUtDateUnixToEpSec(t0 + 2.5, e), &v->path, pos, vel, e);
  EXPECT_NEAR(pos[0], s.location[0], 1e-3);
  EXPECT_NEAR(pos[1], 50.0, 1e-3);
  EXPECT_NEAR(vel[1], 100.0, 1e-3);
}

TEST_F(Input, StatisticsReportTheRateOnceMoreThanThreeSecondsHavePassed) {
  Define("1:2:225:1:-1:-1:-1", "Aircraft");
  StartInput();
  Info()->statistics = 1;
  MsgCapture cap;
  const QoTDISEState s = EState(1, 3, 12, kF16, "F16");
  Send(s, distest::ClockNow());
  distest::ClockNow() += 2;
  Send(s, distest::ClockNow());
  EXPECT_EQ(MsgCapture::All(), "");
  distest::ClockNow() += 2;
  Send(s, distest::ClockNow());
  EXPECT_EQ(MsgCapture::All(), "I DIS PDUs/Sec: 0.750000\n");  // three PDUs in four seconds
}

TEST_F(Input, ARenamedScenarioTakesItsEntitiesUnderItsNewName) {
  Define("1:2:225:1:-1:-1:-1", "Aircraft");
  StartInput();
  Send(EState(1, 3, 12, kF16, "F16"), distest::ClockNow());
  ASSERT_EQ(Say("RENAME */ s2\n"), "ACK");
  const std::string s2 = "/Application/PYX/Scenario/s2";
  QoErr e = 0;
  auto* info = reinterpret_cast<QoTDISInfo*>(ExecFirst(s2.c_str(), QO_LOCAL, "GetDISInfo", 0, e));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(std::string(info->scenPath), s2);
  // the entity already seen moves on under the new path, a new one is made there
  Send(EState(1, 3, 12, kF16, "F16"), distest::ClockNow() + 1);
  Send(EState(2, 2, 2, kF16, "NEW"), distest::ClockNow() + 1);
  auto* moved =
      reinterpret_cast<QoTVehicle*>(QoUtGetInstData((s2 + "/Aircraft/F16_1_3_12").c_str(), e));
  EXPECT_EQ(Segments(moved), 2);
  e = 0;
  EXPECT_NE(QoUtGetInstData((s2 + "/Aircraft/NEW_2_2_2").c_str(), e), 0);
  // the scenario goes under its new name at the end
  QoUtUnloadInst(s2.c_str(), e);
}

TEST_F(Input, AnUnloadedEntityComesBackAsANewObjectOfTheSameName) {
  Define("1:2:225:1:-1:-1:-1", "Aircraft");
  StartInput();
  const QoTDISEState s = EState(1, 3, 12, kF16, "F16 LEAD");
  Send(s, distest::ClockNow());
  const std::string obj = std::string(distest::kScen) + "/Aircraft/F16_LEAD_1_3_12";
  QoErr e = 0;
  QoUtUnloadInst(obj.c_str(), e);  // its extension forgets the entity record
  EXPECT_EQ(Entities(), 0);
  Send(s, distest::ClockNow() + 1);
  EXPECT_TRUE(Exists("Aircraft/F16_LEAD_1_3_12"));
  EXPECT_EQ(Segments(Veh("Aircraft/F16_LEAD_1_3_12")), 1);
  EXPECT_EQ(Entities(), 1);
}

TEST_F(Input, AFailedCreationLeavesNoRecordAndTheNextPduTriesAgain) {
  Define("1:2:225:1:-1:-1:-1", "Aircraft");
  StartInput();
  ASSERT_EQ(Say("NEW / */Aircraft F16_1_3_12\n"), "ACK");  // the name is taken
  MsgCapture cap;
  Send(EState(1, 3, 12, kF16, "F16"), distest::ClockNow());
  EXPECT_TRUE(MsgCapture::Has(
      "E Error creating PYX Object /Application/PYX/Scenario/s1/Aircraft/F16_1_3_12"))
      << MsgCapture::All();
  EXPECT_EQ(Entities(), 0);
  EXPECT_EQ(Pending(), 0);
  EXPECT_EQ(Segments(Veh("Aircraft/F16_1_3_12")), -1);  // the other object is not moved
  QoErr e = 0;
  QoUtUnloadInst((std::string(distest::kScen) + "/Aircraft/F16_1_3_12").c_str(), e);
  Send(EState(1, 3, 12, kF16, "F16"), distest::ClockNow() + 1);
  EXPECT_TRUE(Exists("Aircraft/F16_1_3_12"));
  EXPECT_EQ(Segments(Veh("Aircraft/F16_1_3_12")), 1);
}

TEST_F(Input, ShortAndForeignDatagramsChangeNothing) {
  Define("1:2:225:1:-1:-1:-1", "Aircraft");
  StartInput();
  Send(EState(1, 3, 12, kF16, "F16"), distest::ClockNow());
  QoTVehicle* v = Veh("Aircraft/F16_1_3_12");
  ASSERT_NE(v, nullptr);
  // the same Entity State cut short, a header alone, one octet, a foreign version
  QoTDISEState s = EState(1, 3, 12, kF16, "F16");
  s.location[0] += 500;
  out->estate = s;
  QoErr e = 0;
  QoDISTimestampMake(QoUtDateUnixToEpSec(distest::ClockNow() + 5, e), &out->timestamp);
  ASSERT_EQ(QoDISPduGenerate(nullptr, out), 0);
  SendRaw(out->octets, 143);
  SendRaw(out->octets, 12);
  SendRaw(out->octets, 1);
  unsigned char foreign[144];
  std::memcpy(foreign, out->octets, 144);
  foreign[0] = 6;
  SendRaw(foreign, 144);
  foreign[0] = 5;
  foreign[8] = 0;
  foreign[9] = 100;  // says 100 octets: too short for an Entity State
  SendRaw(foreign, 144);
  EXPECT_EQ(Segments(v), 1);
  EXPECT_EQ(Entities(), 1);
}

// Entity States no entity can send make no object: each is dropped with one post that names
// its sender and the field.
TEST_F(Input, InvalidEntityStatesAreDroppedWithThePostOfTheirField) {
  Define("1:2:225:1:-1:-1:-1", "Aircraft");
  StartInput();
  struct Case {
    const char* what;
    std::function<void(QoTDISEState&)> spoil;
    int articulations;  // written into the PDU's count octet
    const char* field;
  };
  const std::vector<Case> cases = {
      {"2 articulation parameters in 144 octets", [](QoTDISEState&) {}, 2,
       "number of articulation parameters 2, room for 0 in 144 octets"},
      {"255 articulation parameters", [](QoTDISEState&) {}, 255,
       "number of articulation parameters 255, room for 0 in 144 octets"},
      {"a location of 1e300 m", [](QoTDISEState& s) { s.location[1] = 1e300; }, 0,
       "entity location 1e+300 m from the Earth's centre"},
      {"algorithm 0", [](QoTDISEState& s) { s.drAlgorithm = 0; }, 0, "dead reckoning algorithm 0"},
      {"algorithm 200", [](QoTDISEState& s) { s.drAlgorithm = 200; }, 0,
       "dead reckoning algorithm 200"},
  };
  uint16_t entity = 20;
  for (const Case& c : cases) {
    QoTDISEState s = EState(1, 3, ++entity, kF16, "BAD");
    c.spoil(s);
    out->version = 5;
    out->exercise = 1;
    out->type = 1;
    out->family = 1;
    out->estate = s;
    QoErr e = 0;
    ASSERT_EQ(QoDISTimestampMake(QoUtDateUnixToEpSec(distest::ClockNow(), e), &out->timestamp), 0u);
    ASSERT_EQ(QoDISPduGenerate(nullptr, out), 0);
    out->octets[19] = static_cast<unsigned char>(c.articulations);
    MsgCapture cap;
    SendRaw(out->octets, out->length);
    sockaddr_in self{};
    socklen_t len = sizeof self;
    getsockname(peer, reinterpret_cast<sockaddr*>(&self), &len);
    const std::string post = "E DIS Entity State PDU from 127.0.0.1 " +
                             std::to_string(ntohs(self.sin_port)) + " dropped, invalid " + c.field;
    EXPECT_EQ(MsgCapture::Count(post), 1) << c.what << "\n" << MsgCapture::All();
    EXPECT_EQ(Entities(), 0) << c.what;
    EXPECT_FALSE(Exists("Aircraft/BAD_1_3_" + std::to_string(entity))) << c.what;
  }
  // articulation parameters the PDU holds are taken; the record itself stays as it was
  QoTDISEState s = EState(1, 3, 40, kF16, "ART");
  out->estate = s;
  ASSERT_EQ(QoDISPduGenerate(nullptr, out), 0);
  unsigned char longer[144 + 32] = {};
  std::memcpy(longer, out->octets, 144);
  longer[19] = 2;
  longer[8] = 0;
  longer[9] = sizeof longer;
  SendRaw(longer, sizeof longer);
  EXPECT_TRUE(Exists("Aircraft/ART_1_3_40"));
}

TEST_F(Input, AReloadedEntityTakesItsNextPduOnItsOwnObject) {
  Define("1:2:225:1:-1:-1:-1", "Aircraft");
  StartInput();
  Send(EState(1, 3, 12, kF16, "F16"), distest::ClockNow());
  ASSERT_TRUE(Exists("Aircraft/F16_1_3_12"));
  // the entity's object as it comes back from its file: a vehicle with the entity's input id
  const std::string obj = std::string(distest::kScen) + "/Aircraft/F16_1_3_12";
  QoErr e = 0;
  Exec(distest::kScen, QO_LOCAL, "RemDISEntity", reinterpret_cast<QoWord>("1_3_12"), nullptr, e);
  EXPECT_EQ(Entities(), 0);
  ExecFirst(obj.c_str(), QO_LOCAL, "LOADPP", 0, e);
  EXPECT_EQ(Entities(), 1);
  MsgCapture cap;
  Send(EState(1, 3, 12, kF16, "F16"), distest::ClockNow() + 1);
  EXPECT_EQ(MsgCapture::All(), "");
  EXPECT_EQ(Segments(Veh("Aircraft/F16_1_3_12")), 2);
}

// A handler that pumps the loop while it works, as a long computation does.
pyx::PollEventLoop* g_pumped = nullptr;
QoWord PumpingWork(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  for (int i = 0; i < 50 && g_pumped->WaitAndDispatch(20) == 0; ++i) {
  }
  return 0;
}
const QoTMethod kPumping[] = {{"TestPumpingWork", PumpingWork, 0}};

TEST_F(Input, DatagramsArrivingWhileAHandlerPumpsWaitUntilItHasReturned) {
  Define("1:2:225:1:-1:-1:-1", "Aircraft");
  StartInput();
  QoErr e = 0;
  QoUtAddClassMethods("Scenario", kPumping, 1, e);
  ASSERT_EQ(e, 0u);
  g_pumped = loop;
  out->version = 5;
  out->exercise = 1;
  out->type = 1;
  out->family = 1;
  out->estate = EState(1, 3, 12, kF16, "F16");
  QoDISTimestampMake(QoUtDateUnixToEpSec(distest::ClockNow(), e), &out->timestamp);
  ASSERT_EQ(QoDISPduGenerate(nullptr, out), 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(static_cast<uint16_t>(port));
  ASSERT_EQ(sendto(peer, out->octets, 144, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 144);
  ExecFirst(distest::kScen, QO_LOCAL, "TestPumpingWork", 0, e);
  ASSERT_EQ(e, 0u);
  EXPECT_EQ(Info()->heldCount, 1);  // read during the work, and nothing made inside it
  EXPECT_FALSE(Exists("Aircraft/F16_1_3_12"));
  Tick(5000);  // the next insertion tick, outside any handler
  EXPECT_EQ(Info()->heldCount, 0);
  EXPECT_TRUE(Exists("Aircraft/F16_1_3_12"));
  EXPECT_EQ(Segments(Veh("Aircraft/F16_1_3_12")), 1);
}

TEST_F(Input, RecordsStopAtTheirCapAndUnwantedOnesExpireAfterAnHour) {
  StartInput();  // no definitions: every entity is unwanted
  QoTDISInfo* i = Info();
  QoTDISPdu* pdu = i->rxPdu;
  MsgCapture cap;
  for (int k = 0; k <= QO_DIS_MAX_ENTITIES; ++k) {
    pdu->rec = QoTDISPduRec{};
    pdu->rec.estate =
        EState(static_cast<uint16_t>(k / 1000 + 1), static_cast<uint16_t>(k % 1000), 1, kF16);
    pdu->rec.type = 1;
    QoDISEStateProcess(i, &pdu->rec);
  }
  EXPECT_EQ(Entities(), QO_DIS_MAX_ENTITIES);
  EXPECT_EQ(distest::MsgCapture::Count("E DIS entity records are full (10000): entity 11_0_1 and "
                                       "later new entities are dropped"),
            1);
  pdu->rec.estate = EState(50, 50, 50, kF16);
  QoDISEStateProcess(i, &pdu->rec);
  EXPECT_EQ(distest::Msgs().size(), 1u);  // posted once
  // an hour later the unwanted records go and a new entity is taken
  distest::ClockNow() += 3601;
  QoDISEStateProcess(i, &pdu->rec);
  EXPECT_EQ(Entities(), 1);
}

}  // namespace

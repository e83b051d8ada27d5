// A received entity's object taking the PDUs routed to it: time order, dead-reckoning states
// of its path, its cap, transmitters as sensors, and the types it does not take.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DisWorld.h"
#include "core/QoUtObjectState.h"
#include "objects/vehicles/paths/QoVeEphem.h"
#include "time/QoUtDateText.h"

namespace {

using distest::DisWorld;
using distest::MsgCapture;

QoWord ExtDataDISVehicleIn(const std::string& path) { return pyxtest::ExtData(path, "DIS"); }

class VehicleIn : public DisWorld {
 protected:
  const std::string obj = std::string(distest::kScen) + "/Aircraft/A_1_1_1";
  QoTVehicle* v = nullptr;
  void SetUp() override {
    DisWorld::SetUp();
    ASSERT_EQ(Say("NEW / */Aircraft A_1_1_1\n"), "ACK");
    v = Veh("Aircraft/A_1_1_1");
    QoErr e = 0;
    QoVeSetDeadReckon(v, Info()->maxDrElSets, e);
  }
  // A PDU of the type at epoch seconds t, as the receive record holds it after decoding.
  int32_t Take(int32_t type, double t, double x = 7.0e5, uint32_t appearance = 0) {
    QoTDISPdu* pdu = Info()->rxPdu;
    pdu->rec = QoTDISPduRec{};
    pdu->rec.type = type;
    pdu->rec.time = t;
    pdu->rec.estate = distest::EState(1, 1, 1, {1, 2, 225, 1, 0, 0, 0}, "A");
    pdu->rec.estate.location[0] = x;
    pdu->rec.estate.appearance = appearance;
    QoErr e = 0;
    return static_cast<int32_t>(
        ExecFirst(obj.c_str(), QO_LOCAL, "DISProcessPDU", reinterpret_cast<QoWord>(pdu), e));
  }
  QoTVeDeadReckon* Set() {
    QoErr e = 0;
    return static_cast<QoTVeDeadReckon*>(QoUtListGetNthEntry(1, v->path.elemSets, e));
  }
  const QoTDeadReckonSeg* Nth(int n) {
    QoErr e = 0;
    return static_cast<const QoTDeadReckonSeg*>(QoUtListGetNthEntry(n, Set()->segments, e));
  }
};

TEST_F(VehicleIn, EntityStatesInTimeOrderBecomeStatesOfThePath) {
  struct Step {
    double t;
    uint32_t appearance;
    int32_t segments;  // afterwards
  };
  const Step steps[] = {
      {100.0, 0, 1},
      {100.0, 0, 1},  // the same time: out of date
      {90.0, 0, 1},   // earlier: out of date
      {99.9, 0, 1},
      {101.0, QO_DIS_DEACTIVATED, 2},  // deactivated: still a state, the track's end
      {102.0, 0, 3},
      {102.0 - 1801.0, 0, 4},  // from an hour misjudged: the order starts afresh
      {102.0 - 1800.5, 0, 5},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(Take(1, s.t, 7.0e5 + s.t, s.appearance), 0) << s.t;
    EXPECT_EQ(Segments(v), s.segments) << s.t;
  }
  const QoTDeadReckonSeg* end = Nth(4);  // sorted by time: 101 is the fourth
  ASSERT_NE(end, nullptr);
  EXPECT_DOUBLE_EQ(end->time, 101.0);
  EXPECT_NE(end->endFlag, 0);
  EXPECT_DOUBLE_EQ(end->position[0], 7.0e5 + 101.0);
  // the path answers the states of its segments
  for (double t : {-1698.4, 100.5, 101.7, 102.0, 105.0}) {
    double p[3], vv[3], q[3], w[3];
    QoErr e1 = 0, e2 = 0;
    QoVePathGetState(t, &v->path, p, vv, e1);
    int32_t cursor = 0;
    QoAsDeadReckonState(Set()->segments, Set()->timeConstant, &cursor, t, q, w, e2);
    EXPECT_EQ(e1, e2) << t;
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(p[k], q[k]) << t;
  }
}

TEST_F(VehicleIn, ThePathKeepsItsMostStatesAndDropsTheOldest) {
  QoErr e = 0;
  QoVeSetDeadReckon(v, 3, e);
  for (int k = 0; k < 5; ++k) ASSERT_EQ(Take(1, 100.0 + k), 0);
  EXPECT_EQ(Segments(v), 3);
  EXPECT_DOUBLE_EQ(Nth(1)->time, 102.0);
  EXPECT_DOUBLE_EQ(Nth(3)->time, 104.0);
}

TEST_F(VehicleIn, ATransmitterIsASensorMadeOnceAndOtherTypesAreRefused) {
  QoTDISPdu* pdu = Info()->rxPdu;
  auto transmit = [&](uint16_t radio) {
    pdu->rec = QoTDISPduRec{};
    pdu->rec.type = 25;
    pdu->rec.octets[18] = static_cast<unsigned char>(radio >> 8);
    pdu->rec.octets[19] = static_cast<unsigned char>(radio);
    QoErr e = 0;
    ExecFirst(obj.c_str(), QO_LOCAL, "DISProcessPDU", reinterpret_cast<QoWord>(pdu), e);
    return e;
  };
  EXPECT_EQ(transmit(3), 0u);
  const std::string sensor = obj + "/Sensor/T3";
  QoErr e = 0;
  ASSERT_TRUE(QoUtGetInstData(sensor.c_str(), e) && !e);
  auto* sn = reinterpret_cast<QoTDISSensor*>(ExtDataDISVehicleIn(sensor));
  ASSERT_NE(sn, nullptr);
  EXPECT_EQ(sn->xmitter, 3);  // the sensor took the radio's number
  EXPECT_EQ(transmit(3), 0u);
  EXPECT_EQ(QoUtGetNumInst((obj + "/Sensor").c_str(), e), 1);
  EXPECT_EQ(transmit(4), 0u);
  EXPECT_EQ(QoUtGetNumInst((obj + "/Sensor").c_str(), e), 2);
  // a second sensor for radio 3 is refused; its removal forgets it
  QoTDISXmitterArg arg{3, 0};
  MsgCapture cap;
  e = 0;
  ExecFirst(obj.c_str(), QO_LOCAL, "SetDISXmitterData", reinterpret_cast<QoWord>(&arg), e);
  EXPECT_EQ(e, static_cast<QoErr>(-1));
  EXPECT_TRUE(MsgCapture::Has("E DIS Transmitter 3 already exists for " + obj +
                              ", new transmitter not utilized"));
  QoTDISXmitterArg five{5, 0};
  e = 0;
  ExecFirst(obj.c_str(), QO_LOCAL, "SetDISXmitterData", reinterpret_cast<QoWord>(&five), e);
  EXPECT_EQ(e, 0u);
  ExecFirst(obj.c_str(), QO_LOCAL, "RemDISXmitterData", reinterpret_cast<QoWord>(&five), e);
  ExecFirst(obj.c_str(), QO_LOCAL, "SetDISXmitterData", reinterpret_cast<QoWord>(&five), e);
  EXPECT_EQ(e, 0u);
  // a type the vehicle knows nothing of
  distest::Msgs().clear();
  EXPECT_EQ(Take(2, 100.0), -1);
  EXPECT_EQ(MsgCapture::All(), "E Vehicle PDU Processing doesn't support PDU Type 2\n");
  // detonations keep their own order and move nothing
  EXPECT_EQ(Take(3, 100.0), 0);
  EXPECT_EQ(Segments(v), 0);
}

// POSITION asks the path: a received entity is where its last report puts it by now, for
// each of the nine algorithms, against tools/make_dis_position_reference.py.
TEST_F(VehicleIn, PositionAfterTheLastReportIsTheExtrapolatedState) {
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/dis/position_reference.txt");
  std::string line;
  int checked = 0;
  const double t0 = 1000.0;
  auto date = [](double epSec) {
    char text[64], out[QO_UT_TEXT_SIZE] = "";
    std::snprintf(text, sizeof text, "%.6f", epSec);
    QoErr e = 0;
    QoUtDateConvert(text, QO_DATE_EPSEC, out, QO_DATE_UTCG, e);
    return std::string(out);
  };
  auto position = [&](double t) {
    std::string got = Say("POSITION */Aircraft/A_1_1_1 \"" + date(t) + "\"\n");
    std::vector<double> v;
    if (got.compare(0, 3, "ACK") != 0 || got.size() < 43) return v;
    std::istringstream ss(got.substr(43));
    for (double x; ss >> x;) v.push_back(x);
    return v;
  };
  int lastCode = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    int code = 0;
    double dt = 0, want[6];
    ASSERT_EQ(std::sscanf(line.c_str(), "%d %lf %lf %lf %lf %lf %lf %lf", &code, &dt, &want[0],
                          &want[1], &want[2], &want[3], &want[4], &want[5]),
              8);
    if (code != lastCode) {
      // a fresh path holding one report of this algorithm
      QoErr e = 0;
      QoVeSetDeadReckon(v, Info()->maxDrElSets, e);
      QoTDISPdu* pdu = Info()->rxPdu;
      pdu->rec = QoTDISPduRec{};
      pdu->rec.type = 1;
      pdu->rec.time = t0 + code;  // strictly later than the report before
      QoTDISEState& s = pdu->rec.estate;
      s = distest::EState(1, 1, 1, {1, 2, 225, 1, 0, 0, 0}, "A");
      const double p0[3] = {4510731.0, 4510731.0, 1.0e5};
      const float vel[3] = {120.0f, -35.0f, 8.0f}, acc[3] = {1.5f, 0.4f, -0.8f},
                  w[3] = {0.02f, -0.05f, 0.12f}, eul[3] = {0.7f, -0.3f, 0.2f};
      for (int k = 0; k < 3; ++k) {
        s.location[k] = p0[k];
        s.linearVelocity[k] = vel[k];
        s.linearAcceleration[k] = acc[k];
        s.angularVelocity[k] = w[k];
        s.orientation[k] = eul[k];
      }
      s.drAlgorithm = static_cast<uint8_t>(code);
      ASSERT_EQ(ExecFirst(obj.c_str(), QO_LOCAL, "DISProcessPDU", reinterpret_cast<QoWord>(pdu), e),
                0u);
      ASSERT_EQ(Segments(v), 1) << code;
      lastCode = code;
      // before its only report the vehicle has no state to give
      EXPECT_EQ(Say("POSITION */Aircraft/A_1_1_1 \"" + date(t0 + code - 1.0) + "\"\n").substr(0, 4),
                "NACK")
          << code;
    }
    const std::vector<double> got = position(t0 + code + dt);
    ASSERT_EQ(got.size(), 18u) << code << " " << dt;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(got[6 + k], want[k], 1e-3) << "code " << code << " dt " << dt << " axis " << k;
      EXPECT_NEAR(got[9 + k], want[3 + k], 1e-3)
          << "code " << code << " dt " << dt << " axis " << k;
    }
    ++checked;
  }
  EXPECT_EQ(checked, 18);
  // a deactivated report ends the track: nothing to give after it
  ASSERT_EQ(Take(1, t0 + 20.0, 7.0e6, QO_DIS_DEACTIVATED), 0);
  EXPECT_EQ(Say("POSITION */Aircraft/A_1_1_1 \"" + date(t0 + 22.0) + "\"\n").substr(0, 4), "NACK");
}

}  // namespace

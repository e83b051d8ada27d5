// Published vehicles: element sets against closed forms, and what the animation cycles send
// to a receiver on 127.0.0.1 (first cycle, heartbeat, drift, deactivation, unload, failures).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DisWorld.h"
#include "addons/dis/QoDISVehOut.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoUtObjectState.h"
#include "objects/scenario/QoScen.h"
#include "objects/vehicles/attitude/QoVeAttitude.h"
#include "objects/vehicles/paths/QoVeEphem.h"

namespace {

using distest::DisWorld;
using distest::MsgCapture;

// Drives vehicles through animation cycles and checks what their DIS output puts on the wire, or
// calls QoDISMakeElementSet directly and compares the result with closed forms. The fixture first
// binds a plain UDP socket on the loopback; StartOutput then starts the output towards it, Track
// builds a vehicle, Cycle runs one animation step, and Received drains and decodes what has
// arrived. Datagrams stay queued until Received takes them, so a test with several phases must
// drain the socket between them or its counts run together.
QoWord ExtDataDISOutput(const std::string& path) { return pyxtest::ExtData(path, "DIS"); }

// Builds a state on a line parallel to the x axis, with fixed nonzero angles. Value initialisation
// leaves the other velocity components and the angular velocity at zero, so only x changes with
// time. A state with end set to 1 closes the track.
QoTDeadReckonSeg Seg(double t, double x, double vx, int32_t alg, int32_t end = 0) {
  QoTDeadReckonSeg s{};
  s.time = t;
  s.position[0] = x;
  s.position[1] = 1000.0;
  s.position[2] = 6.0e6;
  s.velocity[0] = vx;
  s.algorithm = alg;
  s.endFlag = end;
  s.orientation[0] = 0.3;
  s.orientation[1] = -0.2;
  s.orientation[2] = 0.1;
  return s;
}

// The values of one decoded PDU that the tests compare. They are copied out because Received
// decodes each datagram into the same rxPdu, which the next one overwrites.
struct Got {
  uint32_t word;
  uint32_t appearance;
  double x;
  uint8_t algorithm;
};

class Output : public DisWorld {
 protected:
  // Stays -1 until SetUp opens the socket, so that TearDown closes only a real descriptor.
  int rx = -1;
  void SetUp() override {
    DisWorld::SetUp();
    rx = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    // The bind has to come before any output: a datagram sent to a port nobody holds is lost, and
    // the send counts would come up short.
    ASSERT_EQ(bind(rx, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  }
  void TearDown() override {
    if (rx >= 0) close(rx);
    DisWorld::TearDown();
  }
  // With on set to false the state is 0 and the initialisation is skipped altogether, so e stays 0
  // and the final assertion holds trivially.
  void StartOutput(bool on = true) {
    QoTDISInfo* i = Info();
    i->port = port;
    i->outputState = on ? 1 : 0;
    // The override of the send target covers only the initialisation call. It is cleared before
    // the assertion, since a failing ASSERT returns at once and would leave the override in place
    // for later tests.
    QoUtIOSetSendTargetForTest("127.0.0.1");
    QoErr e = 0;
    if (on) ExecFirst(distest::kScen, QO_LOCAL, "InitDISOutputProcessing", 0, e);
    QoUtIOSetSendTargetForTest(nullptr);
    ASSERT_EQ(e, 0u);
  }
  std::string Path(const std::string& name) {
    return std::string(distest::kScen) + "/Aircraft/" + name;
  }
  // An aircraft on a dead-reckoning track of the given states, published.
  QoTVehicle* Track(const std::string& name, const std::vector<QoTDeadReckonSeg>& segs,
                    bool publish = true) {
    // Creates the aircraft, gives it a dead-reckoning path and appends the states in the order
    // given, so the caller lists them by rising time. With publish set to false the vehicle has
    // its track but outputEnable is left alone, for tests that ask for an element set directly.
    EXPECT_EQ(Say("NEW / */Aircraft " + name + "\n"), "ACK");
    QoTVehicle* v = Veh("Aircraft/" + name);
    QoErr e = 0;
    QoVeSetDeadReckon(v, 1000, e);
    for (const QoTDeadReckonSeg& s : segs) QoVeDeadReckonAddState(v, &s, e);
    // the attitude of the track's own states; the aircraft's law parameters go
    QoMMemFree(v->attitude.params, e);
    // The pointer is cleared together with the free, so nothing that looks at the attitude
    // afterwards, such as the unload of the vehicle, finds the released block.
    v->attitude.params = nullptr;
    v->attitude.type = DEADRECKONATT;
    if (publish) Rec(name)->outputEnable = 1;
    return v;
  }
  QoTDISVehicle* Rec(const std::string& name) {
    return reinterpret_cast<QoTDISVehicle*>(ExtDataDISOutput(Path(name)));
  }
  // Runs the vehicle's AnimCycle command at epoch time t. The command gets the address of a local
  // record, valid only during this call. The error word is not checked, which lets a test go on
  // after a send that fails.
  void Cycle(const std::string& name, double t) {
    QoTAnimCycleData c{};
    c.time = t;
    QoErr e = 0;
    Exec(Path(name).c_str(), QO_LOCAL, "AnimCycle", reinterpret_cast<QoWord>(&c), nullptr, e);
  }
  // Returns the queued datagrams in order of arrival and leaves the socket empty. A second call
  // with no cycle in between gives an empty vector.
  std::vector<Got> Received() {
    std::vector<Got> got;
    unsigned char b[512];
    for (;;) {
      // MSG_DONTWAIT makes recv return -1 on an empty queue instead of blocking, and that ends the
      // loop. The buffer is larger than 144 octets, so a PDU that is too long shows up as a wrong
      // n rather than being cut to the expected size.
      const ssize_t n = recv(rx, b, sizeof b, MSG_DONTWAIT);
      if (n <= 0) break;
      EXPECT_EQ(n, 144);
      QoTDISPdu* pdu = Info()->rxPdu;
      std::memcpy(pdu->rec.octets, b, static_cast<size_t>(n));
      pdu->rec.length = static_cast<int32_t>(n);
      // The octets, length and state must all be set before decoding, and the header is decoded
      // before the data. Here the decoders get no settings, so the received octets are judged by
      // themselves.
      pdu->state = QO_DIS_HAVE_OCTETS;
      EXPECT_EQ(QoDISPduHeaderDecode(nullptr, pdu), 0);
      EXPECT_EQ(QoDISPduDataDecode(nullptr, pdu), 0);
      got.push_back({pdu->rec.timestamp, pdu->rec.estate.appearance, pdu->rec.estate.location[0],
                     pdu->rec.estate.drAlgorithm});
    }
    return got;
  }
  // The timestamp word that a send at epoch time t carries. Comparing words exactly pins down the
  // cycle that sent, not just the number of sends.
  static uint32_t Word(double t) {
    uint32_t w = 0;
    QoDISTimestampMake(t, &w);
    return w;
  }
};

// The cycles that send, for each case: times from the first cycle on at a fixed step.
TEST_F(Output, CyclesSendOnTheFirstTheHeartbeatAndTheDrift) {
  StartOutput();
  const double t0 = 1000.0;
  // constant velocity along its own dead-reckoned line: the heartbeat alone
  Track("steady", {Seg(t0, 7.0e5, 100.0, 2)});
  // Thirteen cycles, from t0 to t0 + 12. The first sends, then those 5 s and 10 s later; the next
  // heartbeat would fall at t0 + 15, so three PDUs are expected.
  for (int k = 0; k <= 12; ++k) Cycle("steady", t0 + k);
  std::vector<Got> got = Received();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].word, Word(t0));
  EXPECT_EQ(got[1].word, Word(t0 + 5));
  EXPECT_EQ(got[2].word, Word(t0 + 10));
  EXPECT_NEAR(got[1].x, 7.0e5 + 500.0, 1e-6);
  // steps of the heartbeat or longer send every cycle
  for (int k = 0; k < 3; ++k) Cycle("steady", t0 + 20 + 6 * k);
  // The cycles ran at t0 + 20, 26 and 32. The first is 10 s after the last send at t0 + 10 and the
  // others 6 s apart, so each is past the 5 s heartbeat.
  EXPECT_EQ(Received().size(), 3u);
}

TEST_F(Output, AnAcceleratingVehicleSendsAtTheFirstCycleThatMissesByMoreThanTheThreshold) {
  StartOutput();
  // x(t) = x0 + k (t - t0)^3 on a table of one point a second (interpolation is exact for it)
  const double t0 = 1000.0, k = 0.05, x0 = 7.0e5;
  ASSERT_EQ(Say("NEW / */Aircraft jerk\n"), "ACK");
  QoTVehicle* v = Veh("Aircraft/jerk");
  const int n = 120;
  QoErr e = 0;
  auto* times = static_cast<double*>(QoMMemAlloc(n, sizeof(double), e));
  auto* pos = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), e));
  auto* vel = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), e));
  for (int i = 0; i < n; ++i) {
    const double dt = i;
    times[i] = t0 + dt;
    pos[3 * i] = x0 + k * dt * dt * dt;
    pos[3 * i + 1] = 0;
    pos[3 * i + 2] = 6.0e6;
    vel[3 * i] = 3 * k * dt * dt;
  }
  v->path.kind = QO_VE_PATH_ORBIT;
  QoVePathInstallEphem(&v->path, n, times, pos, vel, e);
  Rec("jerk")->outputEnable = 1;
  // the closed form of the rule: the element set at ts carries x, v and the acceleration
  // of the velocity 0.1 s on; sent when its extrapolation misses x(t) by more than 1 m
  std::vector<double> expected;
  // The zero state is not used for a prediction: the first pass sends because c is 0, and that
  // replaces all four values.
  double ts = t0, xs = 0, vs = 0, as = 0;
  auto x = [&](double t) { return x0 + k * std::pow(t - t0, 3); };
  auto vx = [&](double t) { return 3 * k * std::pow(t - t0, 2); };
  // Half-second steps are exact in binary, so t is the same number for the closed form and for the
  // vehicle, and the words can be compared without a tolerance.
  for (int c = 0; c <= 100; ++c) {
    const double t = t0 + 0.5 * c;
    const double dt = t - ts;
    const bool send =
        c == 0 || dt >= 5.0 || std::fabs(xs + vs * dt + 0.5 * as * dt * dt - x(t)) > 1.0;
    if (send) {
      expected.push_back(t);
      ts = t;
      xs = x(t);
      vs = vx(t);
      as = (vx(t + 0.1) - vs) * 10.0;
    }
    Cycle("jerk", t);
  }
  // Guards against a rule that yields hardly any sends, which would leave little for the
  // comparison below to prove.
  ASSERT_GT(expected.size(), 3u);
  std::vector<Got> got = Received();
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].word, Word(expected[i])) << i;
}

TEST_F(Output, PastTheEndOfItsTrackAVehicleSendsOneDeactivationAndTheStateBackClearsIt) {
  StartOutput();
  const double t0 = 1000.0;
  // The second state lies where the first one's motion leads, 100 m/s for 10 s being 1000 m. The
  // join causes no drift, and the sends up to the end come from the first cycle and the heartbeat.
  QoTVehicle* v =
      Track("ends", {Seg(t0, 7.0e5, 100.0, 2), Seg(t0 + 10, 7.0e5 + 1000, 100.0, 2, 1)});
  // Ten of these cycles lie past the end of the track. Four PDUs in total mean that one of them
  // sent the deactivation and the others nothing.
  for (int k = 0; k <= 20; ++k) Cycle("ends", t0 + k);
  std::vector<Got> got = Received();
  ASSERT_EQ(got.size(), 4u);  // t0, t0+5, t0+10, then the deactivation
  for (int i = 0; i < 3; ++i) EXPECT_EQ(got[i].appearance & QO_DIS_DEACTIVATED, 0u) << i;
  EXPECT_NE(got[3].appearance & QO_DIS_DEACTIVATED, 0u);
  // the track goes on: the first send clears the bit, and the sends go on from there
  QoErr e = 0;
  // The new state continues the old line, 3000 m on after 30 s. The heartbeat is then counted from
  // the send at t0 + 30, which puts the next one at t0 + 35.
  const QoTDeadReckonSeg back = Seg(t0 + 30, 7.0e5 + 3000, 100.0, 2);
  QoVeDeadReckonAddState(v, &back, e);
  for (int k = 30; k <= 36; ++k) Cycle("ends", t0 + k);
  got = Received();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].word, Word(t0 + 30));
  EXPECT_EQ(got[0].appearance & QO_DIS_DEACTIVATED, 0u);
  EXPECT_EQ(got[1].word, Word(t0 + 35));
}

TEST_F(Output, UnloadsSendTheLastStateOnlyForAVehicleThatSent) {
  StartOutput();
  Info()->verbose = 1;
  const double t0 = 1000.0;
  Track("quiet", {Seg(t0, 7.0e5, 100.0, 2)});
  Track("talker", {Seg(t0, 8.0e5, 100.0, 2)});
  // Only this vehicle gets a cycle. The other is published too, which shows that outputEnable
  // alone does not earn a last PDU on unload.
  Cycle("talker", t0);
  // Also empties the socket, so that what arrives after the unloads comes from the unloads.
  ASSERT_EQ(Received().size(), 1u);
  MsgCapture cap;
  QoErr e = 0;
  QoUtUnloadInst(Path("quiet").c_str(), e);
  EXPECT_TRUE(Received().empty());
  EXPECT_TRUE(MsgCapture::Has("I Vehicle: " + Path("quiet") +
                              " never produced DIS output, No Shutdown required"))
      << MsgCapture::All();
  QoUtUnloadInst(Path("talker").c_str(), e);
  std::vector<Got> got = Received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].appearance & QO_DIS_DEACTIVATED, 0u);
}

TEST_F(Output, WithOutputOffNoVehicleEncodesAPdu) {
  StartOutput(false);
  // The vehicle itself is published, so the scenario's outputState is the only thing holding the
  // output back.
  Track("idle", {Seg(1000.0, 7.0e5, 100.0, 2)});
  for (int k = 0; k < 3; ++k) Cycle("idle", 1000.0 + k);
  ASSERT_NE(Info()->txRec, nullptr);
  // A generated PDU sets the length to 144. Zero shows that no encoding took place, which an empty
  // socket alone could not tell from a send that was lost.
  EXPECT_EQ(Info()->txRec->length, 0);
  EXPECT_EQ(Rec("idle")->outputStarted, 0);
  EXPECT_TRUE(Received().empty());
}

TEST_F(Output, AFailedSendKeepsTheElementSet) {
  StartOutput();
  const double t0 = 1000.0;
  Track("lost", {Seg(t0, 7.0e5, 100.0, 2)});
  QoTDISInfo* i = Info();
  const uint16_t good = i->outChannel->peer.sin_port;
  i->outChannel->peer.sin_port = 0;  // refused by the host
  MsgCapture cap;
  Cycle("lost", t0);
  EXPECT_TRUE(MsgCapture::Has("E Couldn't send DIS PDU")) << MsgCapture::All();
  // The element set is recorded although the send failed, so the vehicle counts as started and its
  // heartbeat runs from t0. The cycles at t0 + 1 to t0 + 4 therefore do not retry.
  EXPECT_EQ(Rec("lost")->outputStarted, 1);
  EXPECT_DOUBLE_EQ(Rec("lost")->dr.time, t0);
  i->outChannel->peer.sin_port = good;
  for (int k = 1; k <= 5; ++k) Cycle("lost", t0 + k);
  std::vector<Got> got = Received();
  ASSERT_EQ(got.size(), 1u);  // the heartbeat after the lost one, nothing before it
  EXPECT_EQ(got[0].word, Word(t0 + 5));
}

// ---- element sets against closed forms
TEST_F(Output, AnAttitudeFixedToTheEarthIsAlgorithmFiveAndReadsBackItsAngles) {
  QoTVehicle* v = Track("fixed", {Seg(1000.0, 7.0e5, 100.0, 2)}, false);
  double pos[3], vel[3];
  QoErr e = 0;
  QoVePathGetState(1003.0, &v->path, pos, vel, e);
  ASSERT_EQ(e, 0u);
  QoTDeadReckonSeg dr{};
  QoDISMakeElementSet(v, 1003.0, pos, vel, &dr, e);
  // In DIS, algorithm 5 keeps the orientation fixed and extrapolates the position with velocity
  // and acceleration. That is why the angular velocity must be exactly zero and the angles those
  // that Seg put in.
  EXPECT_EQ(dr.algorithm, 5);
  for (double w : dr.angVelocity) EXPECT_EQ(w, 0.0);
  EXPECT_NEAR(dr.orientation[0], 0.3, 1e-9);
  EXPECT_NEAR(dr.orientation[1], -0.2, 1e-9);
  EXPECT_NEAR(dr.orientation[2], 0.1, 1e-9);
  for (double a : dr.acceleration) EXPECT_NEAR(a, 0.0, 1e-9);  // constant velocity
}

TEST_F(Output, AnAttitudeFixedInInertialSpaceSpinsAtTheEarthsRateInTheFixedFrame) {
  QoTVehicle* v = Track("inertial", {Seg(1000.0, 7.0e5, 100.0, 2)}, false);
  auto* tb = new QoTVeAttTable{};
  QoErr e = 0;
  tb->use = 1;
  tb->count = 2;
  tb->times = static_cast<double*>(QoMMemAlloc(2, sizeof(double), e));
  tb->quats = static_cast<QoTAsQuat*>(QoMMemAlloc(2, sizeof(QoTAsQuat), e));
  tb->times[0] = 900.0;
  tb->times[1] = 1100.0;
  // The last component makes the quaternion a unit one, the square root of 0.86. Equal entries at
  // 900 and 1100 keep the attitude constant in inertial space over the whole interval around 1003.
  tb->quats[0] = tb->quats[1] = QoTAsQuat{0.2, -0.1, 0.3, std::sqrt(1 - 0.04 - 0.01 - 0.09)};
  v->attitude.type = YPRFIXEDECI;
  v->attitude.table = tb;
  double pos[3], vel[3];
  QoVePathGetState(1003.0, &v->path, pos, vel, e);
  QoTDeadReckonSeg dr{};
  QoDISMakeElementSet(v, 1003.0, pos, vel, &dr, e);
  // The table is detached before it is freed, as the vehicle outlives it. The arrays go back to
  // QoMMemFree and the struct to delete, each matching its allocation.
  v->attitude.table = nullptr;
  QoMMemFree(tb->times, e);
  QoMMemFree(tb->quats, e);
  delete tb;
  EXPECT_EQ(dr.algorithm, 4);
  // Only the magnitude is compared, since the components depend on how the body's axes are turned.
  const double rate =
      std::sqrt(dr.angVelocity[0] * dr.angVelocity[0] + dr.angVelocity[1] * dr.angVelocity[1] +
                dr.angVelocity[2] * dr.angVelocity[2]);
  EXPECT_NEAR(rate, 7.292115e-5, 1e-6);
}

TEST_F(Output, TheAccelerationOfACircularPathIsOmegaSquaredR) {
  ASSERT_EQ(Say("NEW / */Aircraft circle\n"), "ACK");
  QoTVehicle* v = Veh("Aircraft/circle");
  const double r = 7.0e6, w = 1.0e-3, t0 = 1000.0;
  const int n = 200;
  QoErr e = 0;
  auto* times = static_cast<double*>(QoMMemAlloc(n, sizeof(double), e));
  auto* pos = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), e));
  auto* vel = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), e));
  for (int i = 0; i < n; ++i) {
    const double a = w * i;
    times[i] = t0 + i;
    pos[3 * i] = r * std::cos(a);
    pos[3 * i + 1] = r * std::sin(a);
    vel[3 * i] = -r * w * std::sin(a);
    vel[3 * i + 1] = r * w * std::cos(a);
  }
  v->path.kind = QO_VE_PATH_ORBIT;
  QoVePathInstallEphem(&v->path, n, times, pos, vel, e);
  // inside the ephemeris, and at its last point, where the state's derivatives look back
  double rate = -1;
  // The second time is 1199, the last point of the table, with no data 0.1 s later to take a
  // difference from.
  for (double t : {t0 + 50.0, t0 + n - 1.0}) {
    double p[3], vv[3];
    QoVePathGetState(t, &v->path, p, vv, e);
    ASSERT_EQ(e, 0u) << t;
    QoTDeadReckonSeg dr{};
    QoDISMakeElementSet(v, t, p, vv, &dr, e);
    const double a = std::hypot(dr.acceleration[0], dr.acceleration[1]);
    // With w = 1.0e-3 and r = 7.0e6 the acceleration is 7 m/s^2. The error of the quotient is
    // about 3e-9 here, so the added 1e-6 makes up nearly all of the tolerance.
    const double h = 0.1;
    // the difference quotient over 0.1 s is w^2 r sin(w h / 2) / (w h / 2)
    EXPECT_NEAR(a, w * w * r, w * w * r * (w * h) * (w * h) / 24 + 1e-6) << t;
    // pointing at the centre
    EXPECT_NEAR((dr.acceleration[0] * p[0] + dr.acceleration[1] * p[1]) / (a * r), -1.0, 1e-3) << t;
    // the body turns with its velocity: the same rate at both times
    EXPECT_EQ(dr.algorithm, 4) << t;
    const double turn = std::hypot(dr.angVelocity[0], dr.angVelocity[1], dr.angVelocity[2]);
    EXPECT_GT(turn, 0.5 * w) << t;
    // A negative rate means that none has been stored, as a magnitude cannot be negative. The
    // first time stores its rate and the second is held against it.
    if (rate < 0)
      rate = turn;
    else
      EXPECT_NEAR(turn, rate, 1e-7) << t;
  }
}

// The DIS angles of bodies set by heading, pitch and roll in the local north-east-down frame,
// against tests/data/dis/euler_reference.txt (tools/make_dis_euler_reference.py, scipy).
TEST_F(Output, OrientationsAreTheEulerAnglesFromTheFixedAxesToTheBody) {
  std::ifstream f(std::string(PYX_TEST_DATA_DIR) + "/dis/euler_reference.txt");
  std::string line;
  int cases = 0;
  QoTVehicle* v = Track("turned", {Seg(1000.0, 7.0e5, 100.0, 2)}, false);
  QoErr e = 0;
  // The matrix below must come from the same body that the path uses, or the rotation taken out by
  // the element set would differ from the one put in here.
  QoTAsCentBody* cb = v->path.ephem.cb ? v->path.ephem.cb : QoAsCbGetDefault(e);
  ASSERT_NE(cb, nullptr);
  const double t = 1003.0;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    // Elements 5 to 7 are the expected angles and 8 to 16 the matrix A by rows. The first five are
    // not used in the calculation.
    double x[17];
    for (double& d : x) in >> d;
    SCOPED_TRACE(line.substr(0, 40));
    // A: Earth-fixed components to body components; its rows are the body's axes
    double a[9];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) a[3 * r + c] = x[8 + 3 * r + c];
    double m[9];  // fixed to inertial
    QoAsCbFixedToInertial(cb, t, m, e);
    double att[9];  // inertial to body: A M^T
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        att[3 * r + c] =
            a[3 * r] * m[3 * c] + a[3 * r + 1] * m[3 * c + 1] + a[3 * r + 2] * m[3 * c + 2];
    auto* tb = new QoTVeAttTable{};
    tb->use = 1;
    tb->count = 2;
    tb->times = static_cast<double*>(QoMMemAlloc(2, sizeof(double), e));
    tb->quats = static_cast<QoTAsQuat*>(QoMMemAlloc(2, sizeof(QoTAsQuat), e));
    // Both entries hold the same quaternion, so interpolation at t returns exactly the case's
    // attitude.
    tb->times[0] = t - 1;
    tb->times[1] = t + 1;
    QoAsMtxToQuat(att, &tb->quats[0], e);
    tb->quats[1] = tb->quats[0];
    v->attitude.table = tb;
    double pos[3], vel[3];
    QoVePathGetState(t, &v->path, pos, vel, e);
    QoTDeadReckonSeg dr{};
    QoDISMakeElementSet(v, t, pos, vel, &dr, e);
    v->attitude.table = nullptr;
    QoMMemFree(tb->times, e);
    QoMMemFree(tb->quats, e);
    delete tb;
    for (int k = 0; k < 3; ++k) {
      // Sine and cosine together fix an angle up to whole turns. The sine alone would also accept
      // pi minus the angle, and a direct difference would reject two equal angles written a turn
      // apart.
      EXPECT_NEAR(std::sin(dr.orientation[k]), std::sin(x[5 + k]), 1e-9) << k;
      EXPECT_NEAR(std::cos(dr.orientation[k]), std::cos(x[5 + k]), 1e-9) << k;
    }
    ++cases;
  }
  // A data file that cannot be opened ends the loop before its first pass, and without this count
  // the test would pass having checked nothing.
  EXPECT_EQ(cases, 6);
}

}  // namespace

// A started program with a scenario s1 whose DIS settings the tests set, a poll loop with a
// hand-stepped clock for the socket and the insertion timer, a fixed DIS clock, and a peer
// on 127.0.0.1 that sends the Entity States the tests build.
#pragma once
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "../../remote/RemoteWorld.h"
#include "DisPorts.h"
#include "DisTestMessages.h"
#include "addons/dis/QoDIS.h"
#include "addons/dis/QoDISIO.h"
#include "addons/dis/QoDISPDU.h"
#include "addons/dis/QoDISVehicle.h"
#include "addons/dis/QoUtIO.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "platform/PyxEventLoop.h"
#include "support/PyxTestTree.h"
#include "time/QoUtDate.h"

namespace distest {

constexpr const char* kScen = "/Application/PYX/Scenario/s1";

// Returns a reference to one shared static, so tests set or step the time by assignment. The value
// outlives a test, which is why SetUp and Fresh both put it back.
inline double& ClockNow() {
  static double now = 1781786415.5;  // 2026-06-18 12:40:15.5 UTC
  return now;
}
inline double DisClock() { return ClockNow(); }

// An Entity State as a sender would fill it.
inline QoTDISEState EState(uint16_t site, uint16_t app, uint16_t ent, QoTDISEntityType type,
                           const char* marking = "", uint8_t force = 1) {
  // Value-initialised, so fields not set here are zero. With velocity on the second axis alone,
  // half a second of extrapolation moves that coordinate by 50 and leaves the first unchanged.
  QoTDISEState s{};
  s.site = site;
  s.application = app;
  s.entity = ent;
  s.force = force;
  s.entityType = type;
  s.location[0] = 6378137.0 + 1000.0;
  s.linearVelocity[1] = 100.0f;
  s.drAlgorithm = 2;
  s.markingCharSet = 1;
  // Copies at most 11 characters and pads a shorter marking with zeros; one of 11, such as "F16
  // LEAD   ", gets no terminator from this copy.
  std::strncpy(s.marking, marking, 11);
  return s;
}

class DisWorld : public rmttest::Remote {
 protected:
  // Time as the loop sees it, moved only by Tick and independent of ClockNow: stepping one clock
  // leaves the other where it was.
  int64_t loopMs = 0;
  pyx::PollEventLoop* loop = nullptr;
  int peer = -1;
  int port = 0;
  QoTDISPduRec* out = nullptr;

  void SetUp() override {
    Remote::SetUp();
    // A fatal assertion in Remote::SetUp returns only from that function, so the failure has to be
    // tested for here.
    if (HasFatalFailure()) return;
    ClockNow() = 1781786415.5;
    QoDISSetClock(DisClock);
    loop = new pyx::PollEventLoop([this] { return loopMs; });
    pyx::SetCurrentEventLoop(loop);
    ASSERT_EQ(Say("NEW / Scenario s1\n"), "ACK");
    peer = socket(AF_INET, SOCK_DGRAM, 0);
    port = FreePort();
    out = new QoTDISPduRec{};
    pyxtest::CapturePosts(false);
  }
  void TearDown() override {
    if (peer >= 0) close(peer);
    delete out;
    QoErr e = 0;
    // Looked up first because a test may have renamed s1 and unloaded it under its new name.
    if (QoUtGetInstData(kScen, e) && !e) {
      QoUtUnloadInst(kScen, e);
    }
    // Deregistered before the delete, so the current-loop pointer never refers to a freed loop.
    pyx::SetCurrentEventLoop(nullptr);
    delete loop;
    QoDISSetClock(nullptr);
    QoUtIOSetSendTargetForTest(nullptr);
    Remote::TearDown();
  }
  // A new scenario s1 on a new port: the cases of a table start from nothing.
  void Fresh() {
    QoErr e = 0;
    if (QoUtGetInstData(kScen, e) && !e) QoUtUnloadInst(kScen, e);
    ASSERT_EQ(Say("NEW / Scenario s1\n"), "ACK");
    port = FreePort();
    ClockNow() = 1781786415.5;
  }
  static QoTDISInfo* Info() {
    QoErr e = 0;
    // The method's result is an address carried in an integer word. Fetch it again after Fresh,
    // which replaces the scenario.
    return reinterpret_cast<QoTDISInfo*>(ExecFirst(kScen, QO_LOCAL, "GetDISInfo", 0, e));
  }
  // Input on 127.0.0.1 at the test's port.
  void StartInput() {
    QoTDISInfo* i = Info();
    ASSERT_NE(i, nullptr);
    QoErr e = 0;
    e = 0;
    QoScSetText(i->netIf, "127.0.0.1");
    i->port = port;
    i->inputState = 1;
    // Interface, port and state are set before this call, which opens the channel from them.
    ExecFirst(kScen, QO_LOCAL, "InitDISInputProcessing", 0, e);
    ASSERT_EQ(e, 0u);
    ASSERT_NE(i->inChannel, nullptr);
  }
  static void ScSetText(char*& field, const char* text) {
    QoErr e = 0;
    // The old text is freed before the new one is made, so text must not point into field.
    QoMMemFree(field, e);
    field = QoUtFileNewText(text);
  }
  void QoScSetText(char*& field, const char* text) { ScSetText(field, text); }
  static void Define(const char* numbers, const char* cls, const char* model = nullptr) {
    int32_t n[7];
    // All seven numbers must be present. A -1 matches any value: "1:2:225:1:-1:-1:-1" takes
    // 1:2:225:1:3:4:0.
    std::sscanf(numbers, "%d:%d:%d:%d:%d:%d:%d", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6]);
    QoDISAddEntityTypeDef(Info(), n, cls, model);
  }
  // Sends one Entity State to the input and lets the loop deliver it.
  void Send(const QoTDISEState& s, double unixTime, int exercise = 1) {
    out->version = 5;
    out->exercise = exercise;
    out->type = 1;
    out->family = 1;
    out->estate = s;
    QoErr e = 0;
    // The stamp comes from unixTime, not ClockNow, so a test can send a state dated ahead of the
    // clock.
    ASSERT_EQ(QoDISTimestampMake(QoUtDateUnixToEpSec(unixTime, e), &out->timestamp), 0u);
    ASSERT_EQ(QoDISPduGenerate(nullptr, out), 0);
    SendRaw(out->octets, out->length);
  }
  void SendRaw(const void* data, int32_t len) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    ASSERT_EQ(sendto(peer, data, static_cast<size_t>(len), 0, reinterpret_cast<sockaddr*>(&to),
                     sizeof to),
              len);
    Deliver();
  }
  // Runs the loop until the datagram has been read (bounded).
  void Deliver() {
    // Up to 50 waits of 20 ms, about one second. loopMs stands still meanwhile, so waiting does
    // not bring the insertion timer closer.
    for (int i = 0; i < 50; ++i) {
      if (loop->WaitAndDispatch(20) > 0) return;
    }
    ADD_FAILURE() << "no datagram arrived";
  }
  void Tick(int64_t ms) {
    // Tick(4999) then Tick(1) reaches 5000, when the insertion timer falls due.
    loopMs += ms;
    loop->PumpPending();
  }
  static bool Exists(const std::string& rel) {
    QoErr e = 0;
    return QoUtGetInstData((std::string(kScen) + "/" + rel).c_str(), e) && !e;
  }
  static QoTVehicle* Veh(const std::string& rel) {
    QoErr e = 0;
    return reinterpret_cast<QoTVehicle*>(
        QoUtGetInstData((std::string(kScen) + "/" + rel).c_str(), e));
  }
  static int32_t Segments(QoTVehicle* v) {
    // -1 means no vehicle or a path of another kind; 0 means a dead-reckoning path that holds no
    // states yet.
    if (!v || !v->path.propName || std::strcmp(v->path.propName, "DeadReckon") != 0) return -1;
    QoErr e = 0;
    // The first element set, counted from 1, takes precedence; propData serves only when the list
    // is absent or empty.
    auto* set = v->path.elemSets && QoUtListNumEntries(v->path.elemSets, e) > 0
                    ? static_cast<QoTVeDeadReckon*>(QoUtListGetNthEntry(1, v->path.elemSets, e))
                    : static_cast<QoTVeDeadReckon*>(v->path.propData);
    return set && set->segments ? QoUtListNumEntries(set->segments, e) : 0;
  }
  static int32_t Entities() {
    QoErr e = 0;
    // Counts unwanted entities too, so it can be 1 when no object was made.
    return QoUtListNumEntries(Info()->entities, e);
  }
  static int32_t Pending() {
    QoErr e = 0;
    return QoUtListNumEntries(Info()->pending, e);
  }
};

}  // namespace distest

// A scenario's output read back by its own input on one loopback port: the received entity
// follows the published vehicle over an hour of animation at 1 s steps, and the PDUs come
// exactly when the heartbeat and threshold rule says.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DisWorld.h"
#include "core/QoUtObjectState.h"
#include "objects/scenario/QoScen.h"
#include "objects/vehicles/paths/QoVeEphem.h"

namespace {

using distest::DisWorld;

QoWord ExtData(const std::string& path) { return pyxtest::ExtData(path, "DIS"); }

using Loop = DisWorld;

TEST_F(Loop, TheReceivedEntityFollowsThePublishedVehicleForAnHour) {
  const double r = 7.0e6, w = 2.5e-3;  // a turn whose drift crosses 1 m within the heartbeat
  const int seconds = 3600;
  // epoch seconds of the clock's instant, and the clock that follows the animation
  QoErr e = 0;
  const double u0 = distest::ClockNow();
  const double t0 = QoUtDateUnixToEpSec(u0, e);
  ASSERT_EQ(Say("NEW / */Aircraft a\n"), "ACK");
  QoTVehicle* v = Veh("Aircraft/a");
  const int n = seconds + 10;
  auto* times = static_cast<double*>(QoMMemAlloc(n, sizeof(double), e));
  auto* pos = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), e));
  auto* vel = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), e));
  auto truth = [&](double t, double* p, double* vv) {
    const double a = w * (t - t0);
    p[0] = r * std::cos(a);
    p[1] = r * std::sin(a);
    p[2] = 0;
    if (vv) {
      vv[0] = -r * w * std::sin(a);
      vv[1] = r * w * std::cos(a);
      vv[2] = 0;
    }
  };
  for (int i = 0; i < n; ++i) {
    times[i] = t0 + i;
    truth(times[i], pos + 3 * i, vel + 3 * i);
  }
  v->path.kind = QO_VE_PATH_ORBIT;
  QoVePathInstallEphem(&v->path, n, times, pos, vel, e);
  auto* rec =
      reinterpret_cast<QoTDISVehicle*>(ExtData(std::string(distest::kScen) + "/Aircraft/a"));
  ASSERT_NE(rec, nullptr);
  rec->outputEnable = 1;
  rec->estate.site = 1;
  rec->estate.application = 2;
  rec->estate.entity = 3;
  rec->estate.entityType = {1, 2, 225, 1, 0, 0, 0};
  std::memcpy(rec->estate.marking, "LOOP", 4);
  // input and output on one port of 127.0.0.1
  Define("1:2:225:-1:-1:-1:-1", "Aircraft");
  StartInput();
  QoTDISInfo* info = Info();
  info->outputState = 1;
  QoUtIOSetSendTargetForTest("127.0.0.1");
  ExecFirst(distest::kScen, QO_LOCAL, "InitDISOutputProcessing", 0, e);
  QoUtIOSetSendTargetForTest(nullptr);
  ASSERT_EQ(e, 0u);

  // the rule in closed form: sent at the first cycle, after 5 s, or when the element set's
  // extrapolation misses the truth by more than 1 m
  std::vector<double> expected;
  double worstMiss = 0;  // what the receiver may show at a send, before it takes the new state
  double ts = 0, ps[3] = {0, 0, 0}, vs[3] = {0, 0, 0}, as[3] = {0, 0, 0};
  double worst = 0;
  int sent = 0;
  for (int k = 0; k <= seconds; ++k) {
    const double t = t0 + k;
    distest::ClockNow() = u0 + k;
    double p[3], vv[3];
    truth(t, p, vv);
    const double dt = t - ts;
    double miss = 0;
    for (int c = 0; c < 3; ++c)
      miss += std::pow(ps[c] + vs[c] * dt + 0.5 * as[c] * dt * dt - p[c], 2);
    miss = std::sqrt(miss);
    if (k == 0 || dt >= 5.0 || miss > 1.0) {
      if (k > 0) worstMiss = std::max(worstMiss, miss);
      expected.push_back(t);
      ts = t;
      double p1[3], v1[3];
      truth(t + 0.1, p1, v1);
      for (int c = 0; c < 3; ++c) {
        ps[c] = p[c];
        vs[c] = vv[c];
        as[c] = (v1[c] - vv[c]) * 10.0;
      }
    }
    QoTAnimCycleData cycle{};
    cycle.time = t;
    Exec((std::string(distest::kScen) + "/Aircraft/a").c_str(), QO_LOCAL, "AnimCycle",
         reinterpret_cast<QoWord>(&cycle), nullptr, e);
    while (loop->PumpPending() > 0) ++sent;
    QoTVehicle* ent = Veh("Aircraft/LOOP_1_2_3");
    ASSERT_NE(ent, nullptr) << k;
    double q[3], qv[3];
    QoErr se = 0;
    QoVePathGetState(t, &ent->path, q, qv, se);
    ASSERT_TRUE(QoVeStateOk(se)) << k;
    worst = std::max(worst, std::sqrt(std::pow(q[0] - p[0], 2) + std::pow(q[1] - p[1], 2) +
                                      std::pow(q[2] - p[2], 2)));
  }
  EXPECT_EQ(sent, static_cast<int>(expected.size()));
  EXPECT_GT(expected.size(), 720u);  // more often than the heartbeat alone
  EXPECT_LT(expected.size(), 3600u);
  EXPECT_EQ(Segments(Veh("Aircraft/LOOP_1_2_3")),
            std::min<int32_t>(static_cast<int32_t>(expected.size()), 1000));
  // the receiver is within the threshold, or within the miss that made the last send
  EXPECT_LE(worst, std::max(1.0, worstMiss) + 0.05) << "worst miss at a send " << worstMiss;
}

}  // namespace

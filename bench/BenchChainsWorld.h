// What the chain benchmarks share: the benchmark scenario's paths, the sites that
// tools/bench_chains_peer.py has (the last one ends its chain), remote messages sent in
// process, and a site made with its 10 deg elevation limit.
#pragma once
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchRemote.h"
#include "core/QoMMem.h"
#include "core/QoRmtMsg.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvExt.h"
#include "objects/places/QoFac.h"

namespace benchch {

constexpr const char* kApp = "/Application/PYX";
constexpr const char* kSc = "/Application/PYX/Scenario/bench";
constexpr double kDeg = 0.017453292519943295;
constexpr double kSites[11][2] = {{38.0, -77.0}, {40.4, -3.7},   {35.7, 139.7}, {-33.9, 151.2},
                                  {51.5, -0.1},  {-23.5, -46.6}, {19.4, -99.1}, {55.8, 37.6},
                                  {1.35, 103.8}, {64.1, -21.9},  {-34.6, -58.4}};

using benchrmt::Send;

inline std::string P(const std::string& rel) { return std::string(kSc) + "/" + rel; }

// Facility s<i> at the i-th site, seeing from 10 deg of elevation; false on an error.
inline bool AddSite(int i) {
  const std::string name = "s" + std::to_string(i);
  QoErr e = 0;
  QoUtCreateInst(P("Facility").c_str(), name.c_str(), e);
  double lla[3] = {kSites[i][0] * kDeg, kSites[i][1] * kDeg, 0};
  QoFaSetPosition(QoFaRec(QoUtGetInstData(P("Facility/" + name).c_str(), e)), lla, e);
  QoTIvMinMax el{10 * kDeg, 0, 1, 0};
  QoTIvConstraintEdit ed{"ElevationAngle", &el, 0};
  ExecFirst(P("Facility/" + name).c_str(), QO_LOCAL, "SetConstraint", reinterpret_cast<QoWord>(&ed),
            e);
  return e == 0;
}

// The Walker satellites of bench/chains_walker.tce over the scenario's period (a text of two
// quoted dates), and the constellations "sites" (s0 .. s9) and "sats" (the 24) of the sites
// made before.
inline bool LoadWalker(const std::string& period) {
  const std::string tce = std::string(PYX_BENCH_SOURCE_DIR) + "/chains_walker.tce";
  return Send(kSc, "SETTIMEPERIOD", period) == QO_RMT_OK &&
         Send(kSc, "TLEFILELOAD", tce + " PROPON 60 " + period) == QO_RMT_OK;
}
inline bool AddConstellations() {
  QoErr e = 0;
  QoUtCreateInst(P("Constellation").c_str(), "sites", e);
  QoUtCreateInst(P("Constellation").c_str(), "sats", e);
  bool ok = e == 0;
  for (int i = 0; i < 10; ++i)
    ok = ok && Send(P("Constellation/sites").c_str(), "ADDOBJECT",
                    "Facility/s" + std::to_string(i)) == QO_RMT_OK;
  for (int k = 0; k < 24; ++k)
    ok = ok && Send(P("Constellation/sats").c_str(), "ADDOBJECT",
                    "Satellite/tle-" + std::to_string(40001 + k)) == QO_RMT_OK;
  return ok;
}

}  // namespace benchch

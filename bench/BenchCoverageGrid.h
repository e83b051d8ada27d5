// The coverage benchmarks' grid: a Global 1-degree grid whose points hold a day of accesses of
// 24 assets, about four passes of each a day, 5 to 15 minutes long, drawn by a 64-bit LCG from
// one seed (tools/bench_fom_peer.py draws the same).
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "addons/coverage/QoCov.h"
#include "astro/bodies/QoAsCentBody.h"

namespace benchcov {

constexpr double kDeg = 0.017453292519943295;
constexpr double kDay = 86400;

// Lays the grid out in d (registries filled) and fills points in walk order; asset(a) is the
// object word of asset a, 1 to 24.
template <class Asset>
void BuildDayGrid(QoTCvDefinition& d, std::vector<QoTCvPoint*>& points, Asset asset) {
  QoErr e = 0;
  d.body = QoAsCbGetDefault(e);
  d.grid.gridClass = QoCvCopyGridClass("Global", e);
  d.grid.latRes = d.grid.lonRes = 1 * kDeg;
  d.grid.regionLatSize = d.grid.regionLonSize = 20 * kDeg;
  d.grid.computedLevel = -1;
  QoCvBuildGrid(nullptr, &d, e);
  uint64_t seed = 12345;
  auto next = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(seed >> 11) / 9007199254740992.0;
  };
  QoCvWalkPoints(HUGE_VAL, d.grid.regions, d.grid.builtLevel, QoCvCollectPoint, &points, e);
  for (QoTCvPoint* p : points) {
    p->accesses = QoCvNewAccessList(e);
    for (int a = 1; a <= 24; ++a)
      for (int k = 0; k < 4; ++k) {
        if (next() < 0.5) continue;
        const double start = next() * (kDay - 900);
        QoCvAddAccess(&p->accesses, start, start + 300 + 600 * next(), asset(a), e);
      }
    // as a computation leaves each point it searched: in the store
    QoCvSealPoint(p);
  }
  d.grid.computedLevel = d.grid.builtLevel;
}

}  // namespace benchcov

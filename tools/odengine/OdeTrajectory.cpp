#include "OdeTrajectory.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace ode {

namespace {

constexpr size_t kRecord = 128, kGroup = 16 * kRecord;
// Points per data group: their times from value 5 on, their values from 2d + 5 on.
constexpr size_t kPerGroup = 250, kD = 125, kValues = 6;

bool PutGroup(FILE* f, const std::vector<double>& g) {
  for (size_t r = 0; r < 16; ++r) {
    if (std::fwrite(g.data() + r * kRecord, 8, kRecord, f) != kRecord) return false;
    const int32_t marks[2] = {1024, 1024};
    if (std::fwrite(marks, 4, 2, f) != 2) return false;
  }
  return true;
}

}  // namespace

bool WriteTrajectory(const std::string& path, int32_t id, const std::vector<TrajectoryPoint>& pts) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const int32_t first = 1024;
  bool ok = std::fwrite(&first, 4, 1, f) == 1;
  std::vector<double> g(kGroup, 0.0);
  g[1] = 0;  // no groups to skip
  g[6] = 1;  // one satellite
  g[7] = kValues;
  g[9] = kD;
  g[19] = static_cast<double>(pts.size());
  g[300] = id;
  ok = ok && PutGroup(f, g);
  for (size_t at = 0; ok && at < pts.size(); at += kPerGroup) {
    const size_t m = std::min(kPerGroup, pts.size() - at);
    std::fill(g.begin(), g.end(), 0.0);
    // the base: the whole TT Julian day at or before the group's first point, as seconds
    // from 2430000.5 in value 3 (value 2 holds no offset)
    const double base = std::floor(pts[at].jed - 0.5) + 0.5;
    g[0] = 1.0;
    g[2] = 0.0;
    g[3] = (base - 2430000.5) * 86400.0;
    g[4] = static_cast<double>(m);
    for (size_t i = 0; i < m; ++i) {
      const TrajectoryPoint& p = pts[at + i];
      g[5 + i] = (p.jed - base) * 86400.0;
      double* v = g.data() + 2 * kD + 5 + i * kValues;
      std::memcpy(v, p.r, sizeof p.r);
      std::memcpy(v + 3, p.v, sizeof p.v);
    }
    ok = PutGroup(f, g);
  }
  std::fill(g.begin(), g.end(), 0.0);
  g[0] = 9.5e9;
  ok = ok && PutGroup(f, g);
  return std::fclose(f) == 0 && ok;
}

}  // namespace ode

// Trajectory files PE_Trj<unit>.bin: unformatted sequential records of 128 little-endian
// doubles with their 4-byte markers, in groups of 16 records: a header group, the data
// groups (times in seconds from a base date, then each point's six values) and an end group.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ode {

struct TrajectoryPoint {
  double jed;         // TT Julian date
  double r[3], v[3];  // metres, m/s
};

bool WriteTrajectory(const std::string& path, int32_t trackingId,
                     const std::vector<TrajectoryPoint>& points);

}  // namespace ode

/*
 * Holds the one record of current Earth values and the generation counter that rotation caches
 * compare against. A setter whose value feeds the Earth rotation must also advance the counter.
 */
#include "astro/bodies/QoAsEarthValues.h"

namespace {
// Filled by position, so the order must follow the struct's fields.
constexpr QoTAsEarthValues kStartup = {
    6378137.0,
    0.00335281066475,
    398600441800000.0,
    0.00108263,
    -1.61e-06,
    6356752.31424,
    7.2921151467e-05,
    696000000.0,
    86164.09890377283,
    3,
    1.0 / 24.0,
    299792458.0,
    1,
};
}  // namespace

QoTAsEarthValues QoAsEarth = kStartup;
uint64_t QoAsEarthOrientGen = 1;

void QoAsSetEarthPoleWander(int32_t on, QoErr& err) {
  err = 0;
  QoAsEarth.applyPoleWander = on;
  QoAsEarthOrientChanged();
}

void QoAsSetSpeedOfLight(double c, QoErr& err) {
  err = 0;
  QoAsEarth.speedOfLight = c;
}

double QoAsGetSpeedOfLight(QoErr& err) {
  err = 0;
  return QoAsEarth.speedOfLight;
}

void QoAsEarthValuesResetForTest() {
  QoAsEarth = kStartup;
  QoAsEarthOrientChanged();
}

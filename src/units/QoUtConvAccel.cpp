// Acceleration between two (distance unit, time unit) pairs.
#include "math/QoUtCompress.h"
#include "units/QoUtUnits.h"

double QoUtConvAccel(int32_t fromDistUnit, int32_t fromTimeUnit, const double* value,
                     int32_t toDistUnit, int32_t toTimeUnit, double* out, QoErr& err) {
  // dimension 11: distance^1 time^-2
  return QoUtUnitsConvertOverTime(11, 0, fromDistUnit, fromTimeUnit, value, toDistUnit, toTimeUnit,
                                  out, "QoUtConvAccel", err);
}

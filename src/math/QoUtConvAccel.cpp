// Acceleration between two (distance unit, time unit) pairs.
#include <limits>

#include "core/QoUtError.h"
#include "math/QoUtCompress.h"
#include "math/QoUtUnits.h"

double QoUtConvAccel(int32_t fromDistUnit, int32_t fromTimeUnit, const double* value,
                     int32_t toDistUnit, int32_t toTimeUnit, double* out, QoErr& err) {
  // Only the conversion below or a failure to make the sets changes err; the setters and deletes
  // report into e.
  err = 0;
  QoErr e = 0;
  QoTList* a = QoUtUnitsCreateInternalSet(e);
  // The second set is not tried once the first has failed.
  QoTList* b = a ? QoUtUnitsCreateInternalSet(e) : nullptr;
  if (!a || !b) {
    QoUtListDelete(a, e);
    err = QO_ERR_UNITS_CONV;
    QoUtErrorPost(err, "QoUtConvAccel", __LINE__, 0, e);
    if (out) *out = std::numeric_limits<double>::quiet_NaN();
    return 1.0;
  }
  // In both sets slot 0 takes the distance unit and slot 1 the time unit.
  QoUtUnitsSetUnitInSet(a, 0, fromDistUnit, e);
  QoUtUnitsSetUnitInSet(a, 1, fromTimeUnit, e);
  QoUtUnitsSetUnitInSet(b, 0, toDistUnit, e);
  QoUtUnitsSetUnitInSet(b, 1, toTimeUnit, e);
  double f = QoUtUnitsConvertDerived(11, a, value, b, out, err);
  QoUtListDelete(a, e);
  QoUtListDelete(b, e);
  return f;
}

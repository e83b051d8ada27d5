// Conversion of a value held as text, for commands that carry values as texts.
#include <cstdlib>
#include <cstring>

#include "core/QoUtError.h"
#include "math/QoUtDecibel.h"
#include "units/QoUtUnits.h"

double QoUtConvTime(const char* in, int32_t fromUnit, char* out, int32_t toUnit, QoErr& err) {
  err = 0;
  QoErr e;
  if (!in || !out) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, "QoUtConvTime", __LINE__, 0, e);
    return 1.0;
  }
  if (fromUnit == toUnit) {
    std::memmove(out, in, std::strlen(in) + 1);
    return 1.0;
  }
  QoTUtDimension* d = QoUtUnitsFindDimensionOfUnit(fromUnit, err);
  if (!d) return 1.0;
  if (!QoUtUnitsFindUnit(fromUnit, d, err) || !QoUtUnitsFindUnit(toUnit, d, err)) return 1.0;
  double v = std::atof(in), r = 0.0;
  double f = QoUtUnitsConvert(&v, fromUnit, &r, toUnit, err);
  if (err) {
    out[0] = '\0';
    return f;
  }
  // "%.18f" of a large value runs to hundreds of characters: bounded by the exponent form
  QoUtUnitsWriteFixed(r, 18, out);
  return f;
}

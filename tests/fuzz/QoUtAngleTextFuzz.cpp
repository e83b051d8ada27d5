// Angle, latitude and longitude texts: degrees, radians and the sexagesimal forms with
// their hemisphere letters, converted between the units of their dimensions.
#include "UnitTextFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::UnitChoice c;
  if (!pyxfuzz::StartText(QO_DIM_ANGLE, data, size, c)) return 0;
  const char* t = c.text.c_str();
  for (int32_t width : {2, 3}) {
    double first = 0, minutes = 0, seconds = 0, value = 0;
    int32_t negative = 0, bad = 0;
    QoUtUnitsParseDMS(t, &first, &minutes, &seconds, width, &negative, &bad);
    QoUtReadSexagesimal(t, width, &value);
  }
  QoUtErrorResetForTest();
  return 0;
}

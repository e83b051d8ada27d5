// Numbers and unit names as users type them and files write them: converted between the
// units of a numeric dimension, checked as typed numbers, and looked up as abbreviations.
#include "UnitTextFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::UnitChoice c;
  if (!pyxfuzz::StartText(QO_DIM_NUMERIC, data, size, c)) return 0;
  const char* t = c.text.c_str();
  QoErr err;
  QoUtUnitsFindByAbbrev(c.dim, t, err);
  double real = 0;
  QoUtVerifyReal(t, -1e10, 1e10, &real, err);
  int32_t whole = 0;
  QoUtVerifyInt(t, -1000000, 1000000, &whole, err);
  QoUtErrorResetForTest();
  return 0;
}

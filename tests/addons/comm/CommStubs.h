// Handlers of the stand-in parent classes the transmitter and receiver tests build on.
#pragma once
#include <gtest/gtest.h>

#include "addons/comm/QoCoMod.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "objects/antenna/QoAntenna.h"

namespace commtest {

// A record of its own, so that the object can be found from it.
inline QoWord Own(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoMMemNew<int32_t>(err));
}
inline QoWord FreeOwn(const char*, QoWord data, QoWord, QoErr& err) {
  QoMMemFree(reinterpret_cast<void*>(data), err);
  return 0;
}

// The built-in modulations and antenna types a radio is made with.
inline void RegisterRadioTypes() {
  QoErr e = 0;
  QoCoRegisterBuiltinModulations(e);
  EXPECT_EQ(e, 0u);
  QoAntennaRegisterBuiltinTypes(e);
  EXPECT_EQ(e, 0u);
}
// The modulations a test starts from: the built-in ones alone; the error of their making.
inline QoErr BuiltinModulationsOnly() {
  QoErr e = 0;
  QoCoFreeModulations(e);
  QoCoRegisterBuiltinModulations(e);
  return e;
}
// The built-in types freed again, and the errors the test posted forgotten.
inline void FreeRadioTypes() {
  QoErr e = 0;
  QoAntennaFreeTypes(e);
  QoCoFreeModulations(e);
  QoUtErrorResetForTest();
}

}  // namespace commtest

// Handlers of the stand-in parent classes the transmitter and receiver tests build on.
#pragma once
#include "core/QoMMem.h"
#include "core/QoUtObject.h"

namespace commtest {

inline QoWord Word(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  static int32_t w;
  return reinterpret_cast<QoWord>(&w);
}
inline QoWord Zero(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }
// A record of its own, so that the object can be found from it.
inline QoWord Own(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoMMemNew<int32_t>(err));
}
inline QoWord FreeOwn(const char*, QoWord data, QoWord, QoErr& err) {
  QoMMemFree(reinterpret_cast<void*>(data), err);
  return 0;
}

}  // namespace commtest

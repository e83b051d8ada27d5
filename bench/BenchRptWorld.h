// What the report benchmarks' small object trees share: records of one word, and the
// installation (Home) and user (PyxDir) folders the Application answers.
#pragma once
#include <string>

#include "core/QoMMem.h"
#include "core/QoUtObject.h"

namespace benchrpt {

inline std::string g_home, g_user;

inline QoWord NewH(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoMMemNew<int32_t>(err));
}
inline QoWord UnloadH(const char*, QoWord data, QoWord, QoErr& err) {
  QoMMemFree(reinterpret_cast<void*>(data), err);
  return 0;
}
inline QoWord HomeH(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(g_home.c_str());
}
inline QoWord PyxDirH(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(g_user.c_str());
}

}  // namespace benchrpt

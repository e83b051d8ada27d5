// Small helpers of the scenario's run lists and object paths.
#pragma once
#include <string>

#include "core/QoUtList.h"

// The instance name of an object path ("…/Satellite/s1/" gives "s1").
inline std::string QoODInstName(const char* path) {
  std::string p = path ? path : "";
  while (!p.empty() && p.back() == '/') p.pop_back();
  const size_t s = p.rfind('/');
  return s == std::string::npos ? p : p.substr(s + 1);
}
template <class T>
T* QoODNth(QoTList* l, int32_t i) {
  QoErr e = 0;
  return static_cast<T*>(QoUtListGetNthEntry(i, l, e));
}
inline int32_t QoODCount(QoTList* l) {
  QoErr e = 0;
  return l ? QoUtListNumEntries(l, e) : 0;
}

// The texts of an object the shell shows: its path from its instance data, and its class and
// name from its path.
#pragma once
#include <string>

#include "core/QoMMem.h"
#include "core/QoUtObject.h"

namespace qoshell {

// A text of the library, empty where there is none.
inline std::string Str(const char* s) { return s ? s : ""; }

// The path of the object whose instance data this is; empty for data of no object.
inline std::string PathOf(QoWord data) {
  QoErr e = 0;
  char* p = QoUtGetInstPath(data, e);
  std::string s = p && !e ? p : "";
  QoMMemFree(p, e);
  return s;
}

inline std::string ClassOf(const std::string& path) {
  QoErr e = 0;
  return Str(QoUtGetClassName(path.c_str(), e));
}

// The last part of a path.
inline std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace qoshell

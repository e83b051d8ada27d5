// Class trees for the harnesses whose readers are object methods.
#pragma once
#include <initializer_list>

#include "core/QoUtObject.h"
#include "FuzzSupport.h"

namespace pyxfuzz {

// Installs nested groups, one a level, each under the last class of the level before; the
// classes must be defined already.
inline void InstallClassTree(std::initializer_list<std::initializer_list<const char*>> levels) {
  QoErr err;
  QoTHandle top{};
  int open = 0;
  for (const auto& level : levels) {
    QoTHandle group = QoUtCreateGroup(1, err);
    if (open++ == 0) top = group;
    for (const char* name : level) QoUtAddToGroup(QoUtCreateClass(name, err), err);
  }
  while (open-- > 0) QoUtPopGroup(err);
  QoUtBuildClassTree(top, err);
  if (err) Fault("the class tree cannot be built");
}

}  // namespace pyxfuzz

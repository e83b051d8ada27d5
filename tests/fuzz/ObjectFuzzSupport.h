// Class trees for the harnesses whose readers are object methods.
#pragma once
#include <filesystem>
#include <initializer_list>
#include <string>

#include "FuzzSupport.h"
#include "core/QoDbSubObj.h"
#include "core/QoUtObject.h"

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

// The scratch folders of a load-save-load harness: "in" for the input's files (removed) and an
// empty "out" for what the objects save.
struct InOut {
  std::string in = Scratch() + "/in";
  std::string out = Scratch() + "/out";
  InOut() {
    std::error_code ec;
    std::filesystem::remove_all(in, ec);
    std::filesystem::remove_all(out, ec);
    std::filesystem::create_directories(out, ec);
  }
};

// Saves the object at `path` into the folder; answers the save's status.
inline QoErr SaveObject(const std::string& path, const std::string& dir) {
  QoErr err;
  QoTDbSaveRequest req{path.c_str(), dir.c_str(), 0, 0, 0, 0};
  ExecFirst(path.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&req), err);
  return err;
}

}  // namespace pyxfuzz

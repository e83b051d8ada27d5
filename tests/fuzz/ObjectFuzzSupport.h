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

// Makes the object `name` under the class slot and loads it from the folder as the scenario
// does: its graphics first when asked, then LOAD and the class's post-load message (`post`).
// Answers the error of making it, or of LOAD; `made`, when given, says whether it was made.
inline QoErr LoadObject(const std::string& slot, const char* name, const std::string& dir, bool gfx,
                        const char* post, bool* made = nullptr) {
  QoErr err = 0;
  QoUtCreateInst(slot.c_str(), name, err);
  if (made) *made = !err;
  if (err) return err;
  const std::string p = slot + "/" + name;
  QoTLoadRequest req{p.c_str(), dir.c_str(), 0, 0};
  QoErr e = 0;
  if (gfx) ExecFirst(p.c_str(), QO_LOCAL, "InitGfx", 0, e);
  ExecFirst(p.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&req), err);
  ExecFirst(p.c_str(), QO_LOCAL, post, 0, e);
  return err;
}

// Saves the object at `path` into the folder; answers the save's status.
inline QoErr SaveObject(const std::string& path, const std::string& dir) {
  QoErr err;
  QoTDbSaveRequest req{path.c_str(), dir.c_str(), 0, 0, 0, 0};
  ExecFirst(path.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&req), err);
  return err;
}

// The round trip of a load-save-load harness: `load(slot, name, dir)` loads the object from the
// input folder, it is saved into the output folder, and the saved file, under the name `back`,
// is loaded again; `suffix` is the ending of the class's files.
template <class Load>
void LoadSaveLoad(const std::string& slot, const char* name, const char* back, const char* suffix,
                  const InOut& dirs, Load load) {
  if (load(slot, name, dirs.in) != 0) return;
  if (SaveObject(slot + "/" + name, dirs.out) != 0) return;
  std::error_code ec;
  std::filesystem::rename(dirs.out + "/" + name + suffix, dirs.out + "/" + back + suffix, ec);
  if (!ec) load(slot, back, dirs.out);
}
// The round trip of objects that load as LoadObject does.
inline void LoadSaveLoad(const std::string& slot, const char* name, const char* back,
                         const char* suffix, const InOut& dirs, bool gfx, const char* post) {
  LoadSaveLoad(slot, name, back, suffix, dirs,
               [gfx, post](const std::string& s, const char* n, const std::string& dir) {
                 return LoadObject(s, n, dir, gfx, post);
               });
}

}  // namespace pyxfuzz

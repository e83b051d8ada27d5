// An object's file as its SAVE writes it, for tests that check a refused input left the
// object the same file byte for byte.
#pragma once
#include <fstream>
#include <iterator>
#include <string>

#include "core/QoDbSubObj.h"
#include "core/QoUtObject.h"

namespace pyxtest {

// Sends SAVE to the object with the folder; answers the file's text (empty when it was not
// written) and the SAVE's error in `err`.
inline std::string SavedFile(const std::string& path, const std::string& dir,
                             const std::string& file, QoErr& err) {
  QoTDbSaveRequest req{};
  req.path = path.c_str();
  req.dir = dir.c_str();
  err = 0;
  ExecFirst(path.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&req), err);
  std::ifstream f(dir + "/" + file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace pyxtest

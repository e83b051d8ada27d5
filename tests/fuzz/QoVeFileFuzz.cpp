// Vehicle files: the input is read as a satellite's .sa file and as an aircraft's .ac file
// (the orbit and the route readers, with the propagation a load runs), each object is saved
// to another folder, and the saved file is read back by a second object of its class.
#include <filesystem>
#include <string>

#include "VehicleFuzzSupport.h"

namespace fs = std::filesystem;

namespace {

using namespace pyxfuzz::vehicles;

QoErr Load(const std::string& slot, const char* name, const std::string& dir) {
  QoErr err;
  QoUtCreateInst(slot.c_str(), name, err);
  if (err) return err;
  const std::string p = slot + "/" + name;
  QoTLoadRequest req{p.c_str(), dir.c_str(), 0, 0};
  ExecFirst(p.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&req), err);
  QoErr e;
  ExecFirst(p.c_str(), QO_LOCAL, "LOADPP", 0, e);
  return err;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const pyxfuzz::InOut dirs;
  const std::string& in = dirs.in;
  const std::string& out = dirs.out;
  std::error_code ec;
  const std::string text = pyxfuzz::Bytes(data, size);
  pyxfuzz::WriteFile(in + "/sv.sa", text);
  pyxfuzz::WriteFile(in + "/ac.ac", text);
  Install(in);
  const struct {
    const char* cls;
    const char* name;
    const char* back;
    const char* suffix;
  } vehicles[] = {{"Satellite", "sv", "sv2", ".sa"}, {"Aircraft", "ac", "ac2", ".ac"}};
  for (const auto& v : vehicles) {
    const std::string slot = std::string(kScen) + "/" + v.cls;
    if (Load(slot, v.name, in) != 0) continue;
    if (pyxfuzz::SaveObject(slot + "/" + v.name, out) != 0) continue;
    fs::rename(out + "/" + v.name + v.suffix, out + "/" + v.back + v.suffix, ec);
    if (!ec) Load(slot, v.back, out);
  }
  Remove();
  QoUtErrorResetForTest();
  return 0;
}

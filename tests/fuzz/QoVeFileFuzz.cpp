// Vehicle files: the input is read as a satellite's .sa file and as an aircraft's .ac file
// (the orbit and the route readers, with the propagation a load runs), each object is saved
// to another folder, and the saved file is read back by a second object of its class.
#include <string>

#include "VehicleFuzzSupport.h"

namespace {

using namespace pyxfuzz::vehicles;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const pyxfuzz::InOut dirs;
  const std::string& in = dirs.in;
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
  for (const auto& v : vehicles)
    pyxfuzz::LoadSaveLoad(std::string(kScen) + "/" + v.cls, v.name, v.back, v.suffix, dirs, false,
                          "LOADPP");
  Remove();
  QoUtErrorResetForTest();
  return 0;
}

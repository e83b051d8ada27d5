// Facility and target files: the input is read as a facility's .f file and as a target's
// .t file, each object is saved to another folder, and the saved file is read back by a
// second object of its class.
#include <filesystem>

#include "PlacesFuzzSupport.h"
#include "core/QoDbSubObj.h"

namespace fs = std::filesystem;

namespace {

QoErr Load(const char* slot, const char* name, const std::string& dir) {
  QoErr err;
  QoUtCreateInst(slot, name, err);
  if (err) return err;
  const std::string p = std::string(slot) + "/" + name;
  QoTLoadRequest req{p.c_str(), dir.c_str(), 0, 0};
  pyxfuzz::Send(p, "InitGfx", 0, err);
  pyxfuzz::Send(p, "LOAD", reinterpret_cast<QoWord>(&req), err);
  QoErr e;
  pyxfuzz::Send(p, "LoadPP", 0, e);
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
  pyxfuzz::WriteFile(in + "/gs.f", text);
  pyxfuzz::WriteFile(in + "/tg.t", text);
  pyxfuzz::InstallPlaces(in);
  const struct {
    const char* slot;
    const char* name;
    const char* back;
    const char* suffix;
  } places[] = {{pyxfuzz::kFacSlot, "gs", "gs2", ".f"}, {pyxfuzz::kTgtSlot, "tg", "tg2", ".t"}};
  for (const auto& p : places) {
    if (Load(p.slot, p.name, in) != 0) continue;
    if (pyxfuzz::SaveObject(std::string(p.slot) + "/" + p.name, out) != 0) continue;
    fs::rename(out + "/" + p.name + p.suffix, out + "/" + p.back + p.suffix, ec);
    if (!ec) Load(p.slot, p.back, out);
  }
  pyxfuzz::RemovePlaces();
  QoUtErrorResetForTest();
  return 0;
}

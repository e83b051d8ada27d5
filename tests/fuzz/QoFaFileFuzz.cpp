// Facility and target files: the input is read as a facility's .f file and as a target's
// .t file, each object is saved to another folder, and the saved file is read back by a
// second object of its class.

#include "PlacesFuzzSupport.h"
#include "core/QoDbSubObj.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const pyxfuzz::InOut dirs;
  const std::string& in = dirs.in;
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
  for (const auto& p : places)
    pyxfuzz::LoadSaveLoad(p.slot, p.name, p.back, p.suffix, dirs, true, "LoadPP");
  pyxfuzz::RemovePlaces();
  QoUtErrorResetForTest();
  return 0;
}

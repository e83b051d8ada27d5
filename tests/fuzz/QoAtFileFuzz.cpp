// Area target files: the input is read as an area target's .at file, the object is saved
// to another folder, and the saved file is read back by a second area target. The ring read
// must hold as many points as its count says, each finite. The place tree and its Earth are
// made once; both area targets are unloaded after each input and what they left is cleared.
#include <cmath>
#include <cstdlib>

#include "PlacesFuzzSupport.h"
#include "objects/places/QoAt.h"

namespace {

constexpr const char* kAtSlot = "/Application/PYX/Scenario/s1/AreaTarget";

QoErr Load(const char* name, const std::string& dir) {
  bool made = false;
  const QoErr err = pyxfuzz::LoadObject(kAtSlot, name, dir, true, "LoadPP", &made);
  if (!made) return err;
  const std::string p = std::string(kAtSlot) + "/" + name;
  QoErr e;
  const QoTAreaTarget* at = QoAtRec(QoUtGetInstData(p.c_str(), e));
  if (at) {
    if (!std::isfinite(at->latitude) || !std::isfinite(at->longitude) ||
        !std::isfinite(at->altitude))
      if (!err) pyxfuzz::Fault("an area target loaded without a finite position");
    for (int32_t i = 0; i < 3 * at->pointCount; ++i)
      if (!std::isfinite(at->points[i])) pyxfuzz::Fault("a ring point that is not finite");
  }
  return err;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const pyxfuzz::InOut dirs;
  pyxfuzz::WriteFile(dirs.in + "/at.at", pyxfuzz::Bytes(data, size));
  static const bool installed = [&] {
    pyxfuzz::InstallPlaces(dirs.in, true);
    std::atexit(pyxfuzz::RemovePlaces);
    return true;
  }();
  (void)installed;
  pyxfuzz::LoadSaveLoad(
      kAtSlot, "at", "at2", ".at", dirs,
      [](const std::string&, const char* name, const std::string& dir) { return Load(name, dir); });
  QoErr e;
  for (const char* name : {"at", "at2"}) {
    const std::string p = std::string(kAtSlot) + "/" + name;
    if (QoUtGetInstData(p.c_str(), e)) QoUtUnloadInst(p.c_str(), e);
  }
  if (QoUtGetNumInst(kAtSlot, e) != 0) pyxfuzz::Fault("an area target outlived its input");
  pyxfuzz::ForgetPlaceInputs();
  QoUtErrorResetForTest();
  return 0;
}

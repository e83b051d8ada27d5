// Azimuth-elevation mask files: the input is read as a facility's mask file, the mask is
// drawn as the facility's mask graphics (both as elevation and as range rings), written
// beside another object file and read back.
#include <filesystem>

#include "PlacesFuzzSupport.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const std::string in = pyxfuzz::InputFile("in/mask.aem", data, size);
  const std::string out = pyxfuzz::Scratch() + "/out";
  std::error_code ec;
  fs::remove_all(out, ec);
  fs::create_directories(out, ec);
  pyxfuzz::InstallPlaces(pyxfuzz::Scratch());
  QoErr err;
  QoUtCreateInst(pyxfuzz::kFacSlot, "gs", err);
  const std::string path = std::string(pyxfuzz::kFacSlot) + "/gs";
  QoTFacility* fa = QoFaRec(QoUtGetInstData(path.c_str(), err));
  if (!fa) pyxfuzz::Fault("no facility record");
  pyxfuzz::Send(path, "InitGfx", 0, err);
  QoFaLoadAzElMaskFile(fa, in.c_str(), err);
  if (fa->mask && fa->gfx) {
    QoTFaGfx* g = fa->gfx;
    g->show = g->showMask = 1;
    g->maskSteps = 3;
    g->minDisplayAlt = 0;
    g->maxDisplayAlt = 20000;
    for (int32_t asRange : {0, 1}) {
      g->showMaskAsRange = asRange;
      pyxfuzz::Send(path, "DrawGfx", 0, err);
    }
    QoFaSaveAzElMaskFile(fa, (out + "/gs.f").c_str(), err);
    if (!err) QoFaLoadAzElMaskFile(fa, (out + "/gs.aem").c_str(), err);
  }
  pyxfuzz::RemovePlaces();
  QoUtErrorResetForTest();
  return 0;
}

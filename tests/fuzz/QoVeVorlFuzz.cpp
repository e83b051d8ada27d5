// The high-precision propagator's configuration block: the input is read as a VORL block of
// a vehicle file, the record is written as the vehicle file writes it and read back; the
// step must come back as the same double.
#include <cmath>
#include <cstdio>
#include <string>

#include "VehicleFuzzSupport.h"
#include "objects/vehicles/paths/QoVeVorl.h"

namespace {

using namespace pyxfuzz::vehicles;

FILE* Stream(const std::string& text) {
  FILE* f = std::tmpfile();
  if (!f) pyxfuzz::Fault("no temporary file");
  std::fwrite(text.data(), 1, text.size(), f);
  std::rewind(f);
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const pyxfuzz::InOut dirs;
  Install(dirs.in);
  FILE* in = Stream(pyxfuzz::Bytes(data, size));
  void* rec = nullptr;
  QoErr err = 0;
  QoVeVorlLoad(in, &rec, err);
  std::fclose(in);
  if (rec) {
    FILE* out = std::tmpfile();
    QoErr se = 0;
    if (out && QoVeVorlSave(out, rec, se) == 0) {
      std::fputs("END VORL\n", out);
      std::rewind(out);
      void* back = nullptr;
      QoVeVorlLoad(out, &back, se);
      const auto* a = static_cast<const QoTVorlConfig*>(rec);
      const auto* b = static_cast<const QoTVorlConfig*>(back);
      if (!b) pyxfuzz::Fault("a saved block that does not read back");
      if (std::isfinite(a->TimeStep) && b->TimeStep != a->TimeStep)
        pyxfuzz::Fault("the step does not read back as written");
      QoVeVorlFree(back, se);
    }
    if (out) std::fclose(out);
    QoVeVorlFree(rec, err);
  }
  Remove();
  QoUtErrorResetForTest();
  return 0;
}

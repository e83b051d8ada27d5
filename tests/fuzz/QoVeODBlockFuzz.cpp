// The satellite's KELM block: read into a record without a satellite (element forms and
// coordinate systems on the default Earth), written, read again.
#include "OdFuzzSupport.h"
#include "addons/od/QoVeOD.h"
#include "core/QoUtList.h"

namespace {
void Free(QoTODVehicle& od) {
  QoVeODStateFree(&od.state);
  QoErr e = 0;
  if (od.apriori) QoVeODStateDelete(od.apriori, e);
  if (od.accels) QoUtListDelete(od.accels, e);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  QoUtMsgSetTap({[](int, int, int, QoErr, const char*, int, const char*) -> int32_t { return 0; }});
  pyxfuzz::OdInput in(data, size);
  if (!in.f) return 0;
  QoTODVehicle a{}, b{};
  QoVeODReadBlock(in.f, &a, nullptr);
  FILE* w = std::tmpfile();
  if (w) {
    QoVeODWriteBlock(w, &a);
    std::fputs("END KELM\n", w);
    QoVeODReadBlock(pyxfuzz::OdInput::Rewound(w), &b, nullptr);
    std::fclose(w);
  }
  Free(a);
  Free(b);
  QoUtErrorResetForTest();
  return 0;
}

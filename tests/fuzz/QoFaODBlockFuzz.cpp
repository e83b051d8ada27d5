// The facility's KELM block: read into a record without a facility, written, read again.
#include "OdFuzzSupport.h"
#include "addons/od/QoFaOD.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  pyxfuzz::OdInput in(data, size);
  if (!in.f) return 0;
  QoTODFacility a{}, b{};
  QoFaODReadBlock(in.f, &a, in.version, nullptr);
  FILE* w = std::tmpfile();
  if (w) {
    QoFaODWriteBlock(w, &a);
    std::fputs("END KELM\n", w);
    QoFaODReadBlock(pyxfuzz::OdInput::Rewound(w), &b, 40, nullptr);
    std::fclose(w);
  }
  QoErr e = 0;
  if (a.biases) QoUtListDelete(a.biases, e);
  if (b.biases) QoUtListDelete(b.biases, e);
  QoUtErrorResetForTest();
  return 0;
}

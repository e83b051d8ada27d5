// The scenario's KELM block: the input is read into a fresh record, written, and the written
// block read into a second record.
#include "OdFuzzSupport.h"
#include "addons/od/QoScOD.h"
#include "addons/od/engine/QoODEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  pyxfuzz::OdInput in(data, size);
  if (!in.f) return 0;
  QoErr e = 0;
  auto* a = reinterpret_cast<QoTODScenario*>(QoScODNew(nullptr, 0, 0, e));
  auto* b = reinterpret_cast<QoTODScenario*>(QoScODNew(nullptr, 0, 0, e));
  a->cleanup = b->cleanup = 0;
  QoScODReadBlock(in.f, a, in.version);
  FILE* w = std::tmpfile();
  if (w) {
    QoScODWriteBlock(w, a);
    std::fputs("END KELM\n", w);
    QoScODReadBlock(pyxfuzz::OdInput::Rewound(w), b, 40);
    std::fclose(w);
  }
  QoScODUnload(nullptr, reinterpret_cast<QoWord>(a), 0, e);
  QoScODUnload(nullptr, reinterpret_cast<QoWord>(b), 0, e);
  QoUtErrorResetForTest();
  return 0;
}

// Raster product frames: the input is a frame file, opened with every section and decoded
// as RGB, grey and colour indexes.
#include "FuzzSupport.h"
#include "core/QoMMem.h"
#include "maps/QoDbRpf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  std::string path = pyxfuzz::InputFile("frame.ntf", data, size);
  QoErr e;
  QoTDbRpfFrame* fr = QoDbRpfFrameOpen(path.c_str(), QO_RPF_ALL, e);
  if (fr && fr->openMarker == QO_RPF_OPEN)
    QoDbRpfFrameClose(fr, e);
  else
    delete fr;
  for (int k = 0; k < 3; ++k) {
    QoTDbRpfImageOut out{};
    if (k == 0) QoDbRpfReadFrameRGB(path.c_str(), &out, e);
    if (k == 1) QoDbRpfReadFrameImage(path.c_str(), &out, 3, e);
    if (k == 2) QoDbRpfReadFrameIndexes(path.c_str(), &out, e);
    QoDbRpfFreeFrameRGB(out.rows, e);
    QoMMemFree(out.colors, e);
  }
  QoUtErrorResetForTest();
  return 0;
}

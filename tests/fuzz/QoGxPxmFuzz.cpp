// PGM and PPM files: the input is read in the four modes, as grey and as colour.
#include "FuzzSupport.h"
#include "core/QoMMem.h"
#include "graphics/QoGxImageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  for (int32_t bpp : {1, 3})
    for (int32_t mode : {0, 1, 2, 3}) {
      int32_t w = 0, h = 0, fw = 0, fh = 0;
      uint8_t* px = nullptr;
      if (QoGxImageParsePxM(data, size, "input", bpp, mode, mode == 2, &w, &h, &fw, &fh, &px)) {
        volatile uint8_t last = px[size_t(w) * size_t(h) * size_t(bpp) - 1];
        (void)last;
        QoErr e;
        QoMMemFree(px, e);
      }
    }
  QoUtErrorResetForTest();
  return 0;
}

// Windows bitmaps: the input is a bitmap file, read as a background image and as an 8-bit
// marker bitmap; every pixel of what comes back is visited.
#include "FuzzSupport.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  QoTGxBitmap* b = QoGxBitmapParse(data, size, "input.bmp");
  if (b) {
    uint32_t sum = 0;
    for (int32_t y = 0; y < b->height; ++y)
      for (int32_t x = 0; x < b->width; ++x) sum += b->Rgb(x, y);
    if (b->bits.size() != size_t(b->width) * b->height * (b->depth == 8 ? 1 : 4))
      pyxfuzz::Fault("bitmap size");
    (void)sum;
    QoGxDibFree(b);
  }
  std::string path = pyxfuzz::InputFile("input.bmp", data, size);
  QoGxDibFree(QoGxBitmapLoad256(path.c_str(), 1));
  QoErr e;
  QoGxDeviceFree(e);
  QoUtErrorResetForTest();
  return 0;
}

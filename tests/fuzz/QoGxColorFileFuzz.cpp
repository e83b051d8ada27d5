// Named-colour files: the input is an rgb.txt, read and then asked for colours.
#include "FuzzSupport.h"
#include "graphics/QoGxDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  std::string path = pyxfuzz::InputFile("rgb.txt", data, size);
  const char* names[] = {"black", "snow", "ghost white", "GreenRedFade9", "red"};
  const char* files[] = {path.c_str(), nullptr};
  QoGxSetColorTable(0, 5, names, files);
  for (int32_t i = -1; i < 12; ++i) QoGxColorToRGB(i);
  float c[3];
  for (const auto& n : QoGxNamedColors()) QoGxNamedColorRGB(n.name.c_str(), c);
  QoErr e;
  QoGxDeviceFree(e);
  QoUtErrorResetForTest();
  return 0;
}

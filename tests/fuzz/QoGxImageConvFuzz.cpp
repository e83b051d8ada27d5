// The ImageConversion block of a scenario file: the input is the block after its BEGIN
// line, read and written again.
#include "FuzzSupport.h"
#include "graphics/QoGxImageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  std::string path = pyxfuzz::InputFile("conv.txt", data, size);
  QoTGxImageConv* c = QoGxImageConvNew();
  FILE* f = std::fopen(path.c_str(), "r");
  QoErr e;
  if (f) {
    QoGxImageConvLoad(f, c, e);
    std::fclose(f);
  }
  FILE* out = std::fopen((pyxfuzz::Scratch() + "/conv.out").c_str(), "w");
  if (out) {
    QoGxImageConvSave(out, c, e);
    std::fclose(out);
  }
  QoGxImageConvFree(c, e);
  QoUtErrorResetForTest();
  return 0;
}

// Gravity-field files: the input is read as a .grv file at the sizes the central-body
// reader and the propagators ask for, written back and read again.
#include <cstdio>
#include <utility>

#include "FuzzSupport.h"
#include "astro/bodies/QoAsCbFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const std::string path = pyxfuzz::InputFile("Field.grv", data, size);
  const std::string copy = pyxfuzz::Scratch() + "/Copy.grv";
  for (auto [degree, order] : {std::pair{1000, 1000}, std::pair{21, 21}, std::pair{2, 0}}) {
    QoTAsGravModel* g = nullptr;
    QoErr err;
    QoAsCbReadGravFile(&g, path.c_str(), degree, order, err);
    if (g) {
      QoAsCbWriteGravFile(g, copy.c_str(), err);
      QoTAsGravModel* back = nullptr;
      if (!err) QoAsCbReadGravFile(&back, copy.c_str(), degree, order, err);
      QoAsGravModelFree(back, err);
    }
    QoAsGravModelFree(g, err);
  }
  std::remove(copy.c_str());
  QoUtErrorResetForTest();
  return 0;
}

// GeoTIFF images for globe textures: the input is the file, read for its header and then
// whole (tags, geo keys, tie points, strips).
#include "FuzzSupport.h"
#include "maps/QoGx3dTexture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  std::string path = pyxfuzz::InputFile("image.tif", data, size);
  QoGx3dGeoImageFree(QoGx3dReadGeoTiffHeader(path.c_str()));
  QoGx3dGeoImageFree(QoGx3dReadGeoTiff(path.c_str()));
  QoUtErrorResetForTest();
  return 0;
}

// GeoTIFF images for globe textures: the input is the file, read for its header and then
// whole (tags, geo keys, tie points, strips); and the same file as a plain TIFF without
// geo-reference, as the image converter reads one beside its ".pos" file.
#include "FuzzSupport.h"
#include "maps/QoGx3dTexture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  std::string path = pyxfuzz::InputFile("image.tif", data, size);
  QoGx3dGeoImageFree(QoGx3dReadGeoTiffHeader(path.c_str()));
  QoGx3dGeoImageFree(QoGx3dReadGeoTiff(path.c_str()));
  QoGx3dGeoImageFree(QoGx3dReadTiffRgb(path.c_str(), 1));
  QoGx3dGeoImageFree(QoGx3dReadTiffRgb(path.c_str(), 0));
  QoUtErrorResetForTest();
  return 0;
}

// Map line files: the input is a ".map" file (text or binary by its first bytes), read record
// by record and drawn into a segment of an equidistant map; the same input is also read as a
// panel grid file.
#include "FuzzSupport.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxSeg.h"
#include "maps/QoGxMaLines.h"
#include "maps/QoGxMaProj.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  QoGxDeviceInit(1);
  QoTGxProjection p{};
  p.code = QO_GX_PROJ_EQCYL;
  int32_t id = QoGxSegNewId();
  QoGxSegOpen(id);
  std::string path = pyxfuzz::InputFile("lines.map", data, size);
  QoGxMapsReadLineFile("layer", "low", "lines.map", path.c_str(), &p);
  QoGxSegClose(id);
  QoErr e;
  QoGxMaSetGridFilePath(path.c_str());
  QoGxMaGridCreate(e);
  QoGxMaGridRead(e);
  double z[4] = {-30, -40, 30, 40};
  QoGxMaMarkVisibleFiles(z, &p, 5, e);
  QoGxMaLinesResetForTest();
  QoGxDeviceFree(e);
  QoUtErrorResetForTest();
  return 0;
}

// USGS DEM terrain files: the input is read by the header reader and by the grid reader
// for the whole file and for a window, with heights asked in each grid.
#include "TerrainFuzzSupport.h"

namespace {

void Query(const std::string& path, const double* req) {
  pyxfuzz::QueryTerrain(QoDbDtedDtemReadGrid, path, req);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const std::string path = pyxfuzz::InputFile("in/cell.dem", data, size);
  double b[4], sp;
  QoErr err;
  QoDbDtedDtemReadHeader(path.c_str(), b, &sp, err);
  Query(path, nullptr);
  if (!err) {
    const double req[4] = {b[0] + 0.3 * (b[2] - b[0]), b[1] + 0.6 * (b[3] - b[1]),
                           b[0] + 0.35 * (b[2] - b[0]), b[1] + 0.7 * (b[3] - b[1])};
    Query(path, req);
  }
  QoUtErrorResetForTest();
  return 0;
}

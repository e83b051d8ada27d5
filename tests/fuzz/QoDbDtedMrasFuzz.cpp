// MUSE raster terrain files: the input is read by the header reader and by the grid reader
// for the whole file, a wide and a narrow window, with heights asked in each grid.
#include "TerrainFuzzSupport.h"

namespace {

void Query(const std::string& path, const double* req) {
  pyxfuzz::QueryTerrain(QoDbDtedMrasReadGrid, path, req);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const std::string path = pyxfuzz::InputFile("in/raster.dte", data, size);
  double b[4], sp;
  QoErr err;
  QoDbDtedMrasReadHeader(path.c_str(), b, &sp, err);
  Query(path, nullptr);
  if (!err) {
    const double wide[4] = {b[0] + 0.3 * (b[2] - b[0]), b[1] + 0.05 * (b[3] - b[1]),
                            b[0] + 0.4 * (b[2] - b[0]), b[1] + 0.95 * (b[3] - b[1])};
    const double narrow[4] = {b[0] + 0.3 * (b[2] - b[0]), b[1] + 0.4 * (b[3] - b[1]),
                              b[0] + 0.4 * (b[2] - b[0]), b[1] + 0.45 * (b[3] - b[1])};
    Query(path, wide);
    Query(path, narrow);
  }
  QoUtErrorResetForTest();
  return 0;
}

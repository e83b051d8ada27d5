// DTED cells: the input is the cell N45 E010 of a DMED set (the DMED file fixed), read by
// the header reader and by the grid reader for a point, a window and the whole cell, with
// heights asked in each grid.
#include <filesystem>

#include "TerrainFuzzSupport.h"
#include "astro/terrain/QoDbDtedReaders.h"

namespace {

constexpr double kDeg = 3.141592653589793 / 180;

void Query(const std::string& path, double s, double w, double n, double e) {
  const double req[4] = {s * kDeg, w * kDeg, n * kDeg, e * kDeg};
  pyxfuzz::QueryTerrain(QoDbDtedNimaReadGrid, path, req);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const std::string dir = pyxfuzz::Scratch() + "/nima";
  pyxfuzz::WriteFile(dir + "/DMED", "N45E010N45E010\n");
  pyxfuzz::InputFile("nima/DTED/E010/N45.DT0", data, size);
  const std::string dmed = dir + "/DMED";
  double b[4], sp;
  QoErr err;
  QoDbDtedNimaReadHeader(dmed.c_str(), b, &sp, err);
  Query(dmed, 45.3, 10.3, 45.3, 10.3);
  Query(dmed, 45.1, 10.6, 45.4, 10.9);
  Query(dmed, 45, 10, 46, 11);
  QoUtErrorResetForTest();
  return 0;
}

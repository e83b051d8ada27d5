// DTED cells: the input is the cell N45 E010 of a DMED set (the DMED file fixed), read by
// the header reader and by the grid reader for a point, a window and the whole cell, with
// heights asked in each grid.
#include <filesystem>

#include "FuzzSupport.h"
#include "astro/terrain/QoDbDtedReaders.h"

namespace {

constexpr double kDeg = 3.141592653589793 / 180;

void Query(const std::string& dmed, double s, double w, double n, double e) {
  const double req[4] = {s * kDeg, w * kDeg, n * kDeg, e * kDeg};
  QoErr err;
  QoTDbDtedGrid* g = QoDbDtedNimaReadGrid(dmed.c_str(), req, err);
  if (!g) return;
  if (g->nLat < 1 || g->nLon < 1 || !g->posts) pyxfuzz::Fault("a grid without posts");
  QoDbDtedGridHeight(g, (s + n) / 2 * kDeg, (w + e) / 2 * kDeg, err);
  QoDbDtedGridHeight(g, s * kDeg, w * kDeg, err);
  QoDbDtedGridVoidToZero(g);
  QoDbDtedGridFree(g, err);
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

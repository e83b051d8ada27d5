// World-terrain tiles: the input is a tile's content (its 72-byte header and posts), written
// gzip-compressed as each of the four tiles of a fixed header, then read by the grid reader
// for a point, a window across the tiles and the whole area.
#include <sys/resource.h>
#include <zlib.h>

#include "TerrainFuzzSupport.h"
#include "astro/terrain/QoDbDtedReaders.h"

namespace {

constexpr double kDeg = 3.141592653589793 / 180;

void Query(const std::string& path, double s, double w, double n, double e) {
  const double req[4] = {s * kDeg, w * kDeg, n * kDeg, e * kDeg};
  pyxfuzz::QueryTerrain(QoDbDtedMtopReadGrid, path, req);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const std::string dir = pyxfuzz::Scratch() + "/world";
  pyxfuzz::WriteFile(dir + ".hdr", "46 45 10 11 30 0.5\n");
  for (const char* name : {"0-0.gz", "0-1.gz", "1-0.gz", "1-1.gz"}) {
    pyxfuzz::WriteFile(dir + "/" + name, "");
    gzFile z = gzopen((dir + "/" + name).c_str(), "wb");
    if (!z) pyxfuzz::Fault("cannot write a tile");
    if (size) gzwrite(z, data, static_cast<unsigned>(size));
    gzclose(z);
  }
  const std::string hdr = dir + ".hdr";
  struct rusage before {};
  getrusage(RUSAGE_SELF, &before);
  Query(hdr, 45.7, 10.2, 45.7, 10.2);
  Query(hdr, 45.3, 10.3, 45.8, 10.8);
  Query(hdr, 45, 10, 46, 11);
  // four tiles of this input inflate to a few megabytes at most: a reader that sized its
  // buffers from a count in a header before checking it raises the peak by far more
  struct rusage after {};
  getrusage(RUSAGE_SELF, &after);
  if (after.ru_maxrss - before.ru_maxrss > 512L * 1024)
    pyxfuzz::Fault("a tile took over 512 MB to read");
  QoUtErrorResetForTest();
  return 0;
}

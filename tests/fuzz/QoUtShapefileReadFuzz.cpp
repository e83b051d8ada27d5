// Shapefile sets: the input holds the main file's and the index file's lengths (32-bit
// little-endian each), then the main file, the index file and the attribute table. The set
// is read into a store and every point and value it answers is touched.
#include <cstring>

#include "FuzzSupport.h"
#include "maps/shapefile/QoUtShapefileRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  if (size < 8) return 0;
  uint32_t lens[2];
  std::memcpy(lens, data, 8);
  const std::string in = pyxfuzz::Bytes(data + 8, size - 8);
  const size_t shpLen = std::min<size_t>(lens[0], in.size());
  const size_t shxLen = std::min<size_t>(lens[1], in.size() - shpLen);
  const std::string shp = in.substr(0, shpLen), shx = in.substr(shpLen, shxLen),
                    dbf = in.substr(shpLen + shxLen);
  QoTShapeStore store;
  std::vector<std::string> lines;
  if (QoUtShapeParseSet(shp, shx, dbf, {"in", "in.shp", "in.shx", "in.dbf"}, store, lines)) {
    volatile double sum = 0;
    for (const QoTShapeRecord& r : store.records) {
      for (int32_t k = 0; k < r.pointCount; ++k) sum = sum + r.points[2 * k] + r.points[2 * k + 1];
      for (int32_t k = 0; k < r.partCount; ++k) sum = sum + r.partStarts[k] + r.partSizes[k];
      for (int32_t f = 0; f < store.fieldCount; ++f)
        sum = sum + static_cast<double>(r.values.at(f).size());
    }
  }
  QoUtErrorResetForTest();
  return 0;
}

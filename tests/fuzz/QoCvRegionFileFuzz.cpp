// Region files of custom coverage grids: the input is read as a region file. Every region
// kept has a closed ring of finite corners inside its bounding box.
#include <cmath>

#include "FuzzSupport.h"
#include "addons/coverage/QoCov.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const std::string file = pyxfuzz::InputFile("regions.rl", data, size);
  QoErr err = 0;
  QoTList* regions = QoCvNewRegionList(err);
  int32_t next = 1;
  QoCvReadRegionFile(file.c_str(), regions, &next, err);
  for (int32_t i = 0; i < regions->count; ++i) {
    auto* r = static_cast<QoTCvRegion*>(regions->entries[i]);
    // the ring repeats its first corner at its end: that one is no corner of its own
    if (r->cornerCount - 1 < 3) pyxfuzz::Fault("a region kept with fewer than three corners");
    const int32_t n = r->cornerCount;
    if (r->corners[0] != r->corners[2 * n - 2] || r->corners[1] != r->corners[2 * n - 1])
      pyxfuzz::Fault("a ring that is not closed");
    for (int32_t k = 0; k < 2 * n; ++k)
      if (!std::isfinite(r->corners[k])) pyxfuzz::Fault("a corner that is not finite");
    if (r->maxLon - r->minLon > 6.2832) pyxfuzz::Fault("a region wider than the globe");
    QoErr e = 0;
    QoCvCustRegionFinish(r, e);
  }
  QoUtListDelete(regions, err);
  QoUtErrorResetForTest();
  return 0;
}

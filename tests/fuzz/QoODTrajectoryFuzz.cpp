// The engine's trajectory files: the input is read as PE_Trj<unit>.bin for the two
// satellite IDs of the seeds and for one no seed holds.
#include "FuzzSupport.h"
#include "addons/od/engine/QoODTrajectory.h"
#include "core/QoMMem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const std::string path = pyxfuzz::InputFile("PE_Trj21.bin", data, size);
  for (int32_t id : {5, 21, 7}) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    int32_t count = 0, error = 0;
    double *t = nullptr, *p = nullptr, *v = nullptr;
    QoODReadTrajectory(f, id, &count, &t, &p, &v, &error);
    std::fclose(f);
    QoErr e = 0;
    if (!error) {
      double sum = 0;
      for (int32_t i = 0; i < count; ++i) sum += t[i] + p[3 * i + 2] + v[3 * i + 2];
      (void)sum;
    }
    for (double* x : {t, p, v})
      if (x) QoMMemFree(x, e);
  }
  QoUtErrorResetForTest();
  return 0;
}

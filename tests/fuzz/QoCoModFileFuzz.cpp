// Custom modulation files: the input is read into a copy of the "External" model. A read
// leaves either no points or a table of at least two ascending ratios, and the bit error
// rate is defined everywhere on it.
#include <cmath>
#include <cstdio>

#include "FuzzSupport.h"
#include "addons/comm/QoCoMod.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const std::string in = pyxfuzz::InputFile("in/custom.mod", data, size);
  QoErr err = 0;
  QoCoRegisterBuiltinModulations(err);
  QoTCoMod* m = QoCoGetModulation("External", err);
  QoCoModSetFile(m, in.c_str(), err);
  FILE* f = std::fopen(in.c_str(), "rb");
  if (f) {
    QoCoModReadFile(f, m, err);
    std::fclose(f);
  }
  const QoTCoModTable* t = m->table;
  if (t->n != 0 && (t->n < 2 || !t->ratios || !t->probs))
    pyxfuzz::Fault("a table of fewer than two points");
  for (int32_t i = 1; i < t->n; ++i)
    if (!(t->ratios[i] > t->ratios[i - 1])) pyxfuzz::Fault("ratios that do not ascend");
  if (t->n > 0)
    for (double x :
         {0.0, t->ratios[0], 0.5 * (t->ratios[0] + t->ratios[t->n - 1]), t->ratios[t->n - 1] * 2}) {
      QoErr e = 0;
      const double b = QoCoComputeBER(m, x, e);
      if (!e && !std::isfinite(b) && std::isfinite(t->probs[0]))
        pyxfuzz::Fault("an undefined bit error rate");
    }
  QoCoModFree(m, err);
  QoCoFreeModulations(err);
  QoUtErrorResetForTest();
  return 0;
}

// The RF data files: the input is put in a scratch RF data folder under every one of the
// names (GACoeff.dat, SpecAtten.dat, the rain rates, the isotherms and both climate maps)
// and read as an antenna noise file; then every computation that reads them runs. A file
// either loads whole or its failure is reported by every computation that needs it.
#include <cmath>
#include <cstdio>

#include "FuzzSupport.h"
#include "addons/comm/rf/QoRf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const std::string dir = pyxfuzz::Scratch() + "/comm";
  for (const char* name : {"GACoeff.dat", "SpecAtten.dat", "CraneRates.dat", "CCIRRates.dat",
                           "Isotherms.dat", "CraneMap.dat", "CCIRMap.dat"})
    pyxfuzz::WriteFile(dir + "/" + name, pyxfuzz::Bytes(data, size));
  QoRfSetCommDataDir(dir.c_str());
  QoErr err = 0;
  double z = 0;
  for (double f : {1e9, 12e9, 30e9}) QoRfGasAbsorption(f, 0.3, 7.5, 20, &z, err);
  double k = 0, a = 0;
  QoRfSpecAttenCoeff(14e9, &k, &a, err);
  for (int32_t model : {0, 1}) {
    for (double lat : {-1.6, -0.3, 0.0, 0.7, 1.6})
      for (double lon : {-3.2, 0.0, 1.0, 3.2}) {
        QoErr e = 0;
        const char* region = QoRfRainRegion(lat, lon, model, e);
        if (!region) continue;
        QoRfRainRate(model, region, 0.01, e);
        if (model == 0)
          QoRfRainCrane1982(14e9, region, lat, lon, 100, 0.4, 0.01, e);
        else
          QoRfRainCCIR1983(14e9, region, lat, lon, 100, 0.4, 0.05, e);
      }
    QoRfRainRate(model, "A", 0.1, err);
  }
  QoRfIsothermHeight(0.5, 0.1, err);
  QoTRfNoiseData n{};
  FILE* f = std::fopen((dir + "/GACoeff.dat").c_str(), "rb");
  if (f) {
    QoRfReadAntennaNoiseFile(f, &n, err);
    std::fclose(f);
  }
  if (n.count < 0 || (n.count > 0 && (!n.elevations || !n.temperatures)))
    pyxfuzz::Fault("a noise table without values");
  for (int32_t i = 1; i < n.count; ++i)
    if (!(n.elevations[i] > n.elevations[i - 1]))
      pyxfuzz::Fault("noise elevations that do not ascend");
  QoRfNoiseDataClear(&n);
  QoRfFreeRegistries(err);
  QoRfSetCommDataDir(nullptr);
  QoUtErrorResetForTest();
  return 0;
}

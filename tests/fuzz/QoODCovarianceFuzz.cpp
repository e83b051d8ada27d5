// The engine's covariance file: the input is read as PE_SEMat.bin and each satellite's block
// of the seeds is asked for.
#include "FuzzSupport.h"
#include "addons/od/engine/QoODCovariance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const std::string path = pyxfuzz::InputFile("PE_SEMat.bin", data, size);
  QoTODCovMatrix m;
  if (QoODReadCovarianceFile(path, m) == 0) {
    double c[21];
    for (int32_t id : {5, 9, 0}) QoODSatelliteCovariance(m, id, c);
    for (double code : m.codes) QoODDecodeParamCode(code);
  }
  QoUtErrorResetForTest();
  return 0;
}

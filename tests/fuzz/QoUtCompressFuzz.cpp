// gzip streams: the input is a compressed file that is restored beside itself; what comes
// out must survive compressing and restoring again unchanged.
#include <cstdio>

#include "FuzzSupport.h"
#include "math/QoUtCompress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const std::string gz = pyxfuzz::InputFile("stream.dat.gz", data, size);
  const std::string plain = gz.substr(0, gz.size() - 3);
  std::remove(plain.c_str());
  QoErr err;
  QoUtUncompressFile(gz.c_str(), err);
  if (!err) {
    const std::string first = pyxfuzz::ReadFile(plain);
    QoUtCompressFile(plain.c_str(), err);
    if (err) pyxfuzz::Fault("a restored file cannot be compressed again");
    QoUtUncompressFile(plain.c_str(), err);
    if (err || pyxfuzz::ReadFile(plain) != first)
      pyxfuzz::Fault("compressing and restoring changed the file");
  }
  std::remove(plain.c_str());
  std::remove(gz.c_str());
  QoUtErrorResetForTest();
  return 0;
}

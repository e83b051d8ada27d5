// Antenna pattern files: the input is read as an External and as an Intelsat pattern file
// into the same record, twice each. A read leaves either no table or a whole one: every
// angle and gain of its rows and columns present.
#include <cstring>

#include "FuzzSupport.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "objects/antenna/QoAntenna.h"

namespace {

void CheckTable(const QoTAntFileData& d) {
  if (d.rows < 0 || d.cols < 0) pyxfuzz::Fault("a table of negative size");
  if (d.rows > 0 && d.cols > 0 && (!d.first || !d.second || !d.table))
    pyxfuzz::Fault("a table whose angles or gains are not there");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const std::string in = pyxfuzz::InputFile("in/pattern.ant", data, size);
  QoTAntFileData d{};
  QoErr err = 0;
  d.fileName = static_cast<char*>(QoMMemAlloc(in.size() + 1, 1, err));
  if (!d.fileName) return 0;
  std::memcpy(d.fileName, in.c_str(), in.size() + 1);
  for (int pass = 0; pass < 4; ++pass) {
    if (pass % 2 == 0)
      QoAntennaReadExternal(&d, err);
    else
      QoAntennaReadIntelsat(&d, err);
    CheckTable(d);
  }
  QoMMemFree(d.first, err);
  QoMMemFree(d.second, err);
  QoMMemFree(d.table, err);
  QoMMemFree(d.fileName, err);
  QoUtErrorResetForTest();
  return 0;
}

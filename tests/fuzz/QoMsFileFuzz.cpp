// The trajectory and attribute blocks of missile-system files: the input is read as each
// block's body; a count outside the reader's bound is refused, and what was read saves to a
// text that reads back to the same text.
#include <cstdio>
#include <string>

#include "FuzzSupport.h"
#include "objects/vehicles/QoMsSystem.h"

namespace {

using pyxfuzz::Stream;

std::string Saved(const QoTMSSystem& ms) {
  FILE* f = std::tmpfile();
  if (!f) pyxfuzz::Fault("no scratch stream");
  QoMSSaveAttributes(f, &ms.attr);
  QoMSSaveJoxSpec(f, &ms, "fuzz");
  std::string s;
  std::rewind(f);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

// Reads a saved text's two blocks back (each after its BEGIN line).
QoTMSSystem Reread(const std::string& text) {
  QoTMSSystem ms;
  QoMSSetAttrDefaults(&ms.attr);
  const size_t a = text.find("BEGIN Attributes");
  const size_t j = text.find("BEGIN JoxSpec");
  QoErr err = 0;
  if (a != std::string::npos) {
    FILE* f = Stream(text.substr(a + 16));
    QoMSLoadAttributes(f, &ms.attr, err);
    std::fclose(f);
  }
  if (j != std::string::npos) {
    FILE* f = Stream(text.substr(j + 13));
    QoMSLoadJoxSpec(f, &ms, err);
    std::fclose(f);
  }
  return ms;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const std::string input = pyxfuzz::Bytes(data, size);
  QoTMSSystem ms;
  QoMSSetAttrDefaults(&ms.attr);
  QoErr err = 0;
  FILE* f = Stream(input);
  QoMSLoadJoxSpec(f, &ms, err);
  std::fclose(f);
  if (ms.rvCount < 0 || ms.rvCount > QO_MS_MAX_RV)
    pyxfuzz::Fault("an RV count outside the bound kept");
  if (ms.rv.size() > size_t(QO_MS_MAX_RV)) pyxfuzz::Fault("more RV points than the bound");
  f = Stream(input);
  QoMSLoadAttributes(f, &ms.attr, err);
  std::fclose(f);
  const std::string once = Saved(ms);
  const std::string twice = Saved(Reread(once));
  if (once != twice) pyxfuzz::Fault("a saved missile system does not read back as saved");
  QoUtErrorResetForTest();
  QoUtMsgResetForTest();
  return 0;
}

// Not a reader's harness: a probe that shows a harness reports a crash in program code. It
// makes a temporary file as the program does (which installs the program's fatal-signal
// handler outside harnesses), then an input starting with "SEGV" writes through a null
// pointer. Its test expects the sanitizer's report, not the program's own "Pyx stopped on".
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "platform/PxTemp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path;
  if (pyx::platform::makeTempFile(pyxfuzz::Scratch(), path) != 0)
    pyxfuzz::Fault("no temporary file");
  if (size >= 4 && std::memcmp(data, "SEGV", 4) == 0) {
    // an address no mapping holds, and not null (which the undefined-behaviour check would
    // report first)
    auto* volatile nowhere = reinterpret_cast<int*>(static_cast<uintptr_t>(16));
    *nowhere = 1;
  }
  pyx::platform::removeTempFiles();
  return 0;
}

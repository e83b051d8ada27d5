// The engine's words: the input is a step's shell output file, scanned for each step kind
// with and without a failed run before it, and a control printout.
#include "FuzzSupport.h"
#include "addons/od/engine/QoODEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const std::string dir = pyxfuzz::Scratch() + "/od";
  for (int32_t kind : {QO_OD_STEP_TDF, QO_OD_STEP_CNTL, QO_OD_STEP_EXEC, QO_OD_STEP_MERGE}) {
    pyxfuzz::WriteFile(dir + "/" + QoODShellOutputName(kind), pyxfuzz::Bytes(data, size));
    for (int32_t entry : {0, 3}) {
      QoTODError e{};
      e.code = entry;
      QoODScanShellOutput(dir.c_str(), kind, &e);
      QoODPresentError(&e);
    }
  }
  const std::string printout = pyxfuzz::InputFile("PC_RunFi.txt", data, size);
  QoTODError e{};
  QoODCheckCntlPrintout(printout.c_str(), &e);
  QoODPresentError(&e);
  QoUtErrorResetForTest();
  return 0;
}

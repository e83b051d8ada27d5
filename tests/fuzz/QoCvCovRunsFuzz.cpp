// Percent Coverage's runs of samples another process of a spread run sends: the input is read
// as the block of seven points over forty samples, on one worker and on three. What reads is
// inside the samples, each point's runs in order and apart; what does not is refused, said why.
#include "ExchangeFuzzSupport.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  for (int32_t threads : {1, 3}) {
    const std::string fault = pyxexchange::CheckRunsBlock(data, size, threads);
    if (!fault.empty()) pyxfuzz::Fault(fault.c_str());
  }
  QoUtErrorResetForTest();
  return 0;
}

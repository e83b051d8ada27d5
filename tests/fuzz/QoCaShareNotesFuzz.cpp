// The checks of a close-approach catalogue another process of a spread run sends process 0:
// the input is read as process 1's message beside valid ones of processes 0 and 2, of a catalogue
// of ten sets. What reads keeps no more sets than process 1's share and faults of lines of a
// file; what does not is refused naming process 1, the faults gathered before left as they were.
#include "ExchangeFuzzSupport.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const std::string fault = pyxexchange::CheckShareNotes(data, size);
  if (!fault.empty()) pyxfuzz::Fault(fault.c_str());
  QoUtErrorResetForTest();
  return 0;
}

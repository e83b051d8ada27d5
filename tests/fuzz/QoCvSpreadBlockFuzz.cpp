// The block of a level's regions and points another process of a spread coverage run sends:
// the input is read as such a block into two regions and six points, as it came and again with
// the checksums of its parts made for its bytes (so that a mutation of a part reaches the reading
// of its items). What reads holds together; a refused block leaves the items as they were.
#include "ExchangeFuzzSupport.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  // the seeds name the objects by the indices a process that has seen no others gives them
  static const bool named = [] {
    std::vector<uint64_t> indices;
    return QoCvRestObjectIndices(pyxexchange::SpreadObjects(), indices);
  }();
  if (!named) pyxfuzz::Fault("the objects could not be named");
  std::string fault = pyxexchange::CheckSpreadBlock(data, size, false);
  if (!fault.empty()) pyxfuzz::Fault(fault.c_str());
  std::vector<uint8_t> resealed = pyxexchange::Exact(data, size);
  if (pyxexchange::Reseal(resealed)) {
    fault = pyxexchange::CheckSpreadBlock(resealed.data(), resealed.size(), true);
    if (!fault.empty()) pyxfuzz::Fault(fault.c_str());
  }
  QoUtErrorResetForTest();
  return 0;
}

// Facility site files (".aft"): the input is read as a site file into the sorted site list,
// whose names are made unique, and each site is described.
#include <string>

#include "FuzzSupport.h"
#include "addons/catalog/QoGdFacDb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const std::string in = pyxfuzz::InputFile("in/sites.aft", data, size);
  QoErr err = 0;
  QoTList* sites = QoGdFacReadSiteFile(in.c_str(), 0, err);
  for (int32_t i = 0; sites && i < sites->count; ++i) {
    auto* s = static_cast<const QoTGdFacSite*>(sites->entries[i]);
    if (i > 0 && static_cast<const QoTGdFacSite*>(sites->entries[i - 1])->name == s->name)
      pyxfuzz::Fault("two sites kept one name");
    if (s->az1 > s->az2) pyxfuzz::Fault("azimuth limits left the wrong way round");
    if (QoGdFacSiteText(*s).size() > 1023) pyxfuzz::Fault("a description longer than its buffer");
  }
  QoUtListDelete(sites, err);
  QoUtErrorResetForTest();
  return 0;
}

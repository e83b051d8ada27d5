// The compact store of coverage points, as another process sends it: the input is read as one
// point's bytes, as a point's store at rest and as a block of points. What reads is written back to
// the same bytes, its step function alone to the same steps, and a block that does not read leaves
// its points be.
#include <vector>

#include "FuzzSupport.h"
#include "addons/coverage/QoCov.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const std::vector<QoWord> objects = {0x1000, 0x2000, 0x3000, 0x4000};
  QoErr e = 0;
  size_t pos = 0;
  QoTList* list = nullptr;
  std::string why;
  if (QoCvDecodeAccesses(data, size, pos, objects, &list, why)) {
    if (pos > size) pyxfuzz::Fault("read past the end");
    std::vector<uint8_t> again;
    if (!QoCvEncodeAccesses(list, objects, true, again, why))
      pyxfuzz::Fault("a point read that cannot be written");
    if (again != std::vector<uint8_t>(data, data + pos))
      pyxfuzz::Fault("a point written back to other bytes");
    std::vector<QoTCvStep> steps, fromList;
    size_t at = 0;
    if (!QoCvDecodeSteps(data, size, at, steps, why) || at != pos)
      pyxfuzz::Fault("the steps of a point that reads do not");
    std::vector<uint8_t> bare;
    QoCvEncodeAccesses(list, objects, false, bare, why);
    at = 0;
    if (!QoCvDecodeSteps(bare.data(), bare.size(), at, fromList, why) ||
        fromList.size() != steps.size())
      pyxfuzz::Fault("the steps written from a point's list differ");
    for (size_t k = 0; k < steps.size(); ++k)
      if (steps[k].time != fromList[k].time || steps[k].count != fromList[k].count)
        pyxfuzz::Fault("the steps written from a point's list differ");
  } else if (list) {
    pyxfuzz::Fault("a point refused with a list made");
  }
  QoUtListDelete(list, e);
  // as a point's store at rest, as another process of a spread run sends it: what reads is of
  // no asset throughout when held as a step function alone, and goes into the store again
  QoTCvPoint rest{};
  if (QoCvInstallRestStore(&rest, data, size)) {
    if (const QoTList* l = QoCvPointAccesses(&rest)) {
      const bool assets = QoCvStoreHoldsAssets(&rest);
      for (int32_t i = 0; i < l->count; ++i)
        if (!assets && static_cast<const QoTUtInterval*>(l->entries[i])->extra)
          pyxfuzz::Fault("a step function read with an asset");
      QoCvOpenPoint(&rest);
      QoCvSealPoint(&rest, assets);
      QoCvPointAccesses(&rest);
    }
    QoCvClearPoint(&rest);
  }
  // as a block of up to four points, each with a list of its own before
  const std::vector<uint8_t> block(data, data + size);
  for (size_t n = 0; n <= 4; ++n) {
    std::vector<QoTCvPoint> pts(n);
    std::vector<QoTCvPoint*> into;
    for (QoTCvPoint& p : pts) {
      QoCvAddAccess(&p.accesses, 1, 2, objects[0], e);
      into.push_back(&p);
    }
    const bool read = QoCvDecodePointBlock(block, into, objects, why);
    for (QoTCvPoint& p : pts) {
      if (!read && (!p.accesses || p.accesses->count != 1))
        pyxfuzz::Fault("a block refused changed its points");
      QoUtListDelete(p.accesses, e);
    }
  }
  QoUtErrorResetForTest();
  return 0;
}

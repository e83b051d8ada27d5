// The two-line element reader: the input is read as an element-set file, every set it keeps
// is parsed and run through the model for a few steps; a run may never write past its room
// nor keep a state that is not finite.
#include <cmath>
#include <vector>

#include "FuzzSupport.h"
#include "astro/propagators/QoAsMSGP4Ops.h"
#include "astro/propagators/QoAsMSGP4_90.h"
#include "core/QoUtList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const std::string path = pyxfuzz::InputFile("sets.tce", data, size);
  QoTList* list = nullptr;
  QoErr err = 0;
  QoAsMSGP4ReadTleFile(path.c_str(), "tle-", &list, err);
  if (!list) return 0;
  const int32_t n = QoUtListNumEntries(list, err);
  for (int32_t k = 1; k <= n && k <= 32; ++k) {
    auto* t = static_cast<const QoTTle*>(QoUtListGetNthEntry(k, list, err));
    if (!t) pyxfuzz::Fault("a null entry in the list");
    QoAsMSGP4CatalogNumber(t->line1);
    QoTTleElem el{};
    QoAsMSGP4ParseTle(t, &el, err);
    if (err) continue;
    for (double start : {-3600.0, 0.0, 86400.0}) {
      el.epoch = start;
      el.second = start + 1800.0;
      el.third = 600.0;
      const int32_t room = QoAsMSGP4GridCount(el.epoch, el.second, el.third);
      // one guard slot past the room
      std::vector<double> tt(room + 1, -7.0), r(3 * (room + 1), -7.0), v(3 * (room + 1), -7.0);
      int32_t count = room;
      QoAsMSGP4StateAt(&el, tt.data(), r.data(), v.data(), &count, err);
      if (count < 0 || count > room || tt[room] != -7.0)
        pyxfuzz::Fault("a run wrote past its room");
      for (int32_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c)
          if (!std::isfinite(r[3 * i + c]) || !std::isfinite(v[3 * i + c]))
            pyxfuzz::Fault("a state kept that is not finite");
    }
  }
  QoUtListDelete(list, err);
  QoUtErrorResetForTest();
  return 0;
}

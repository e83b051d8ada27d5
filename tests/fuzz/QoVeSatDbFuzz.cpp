// Satellite-database records: the input is a record file and, after its first form feed
// (0x0c), the element-set file beside it (without one the input is both). The band search
// reads the records of the sets it keeps and describes each; the element-set search reads
// the sets alone.
#include <string>

#include "AstroFuzzSupport.h"
#include "FuzzSupport.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "core/QoMMem.h"
#include "objects/vehicles/QoVeSatDb.h"
#include "time/QoUtDateText.h"

namespace {

void Describe(QoWord answer) {
  auto* list = reinterpret_cast<QoTList*>(answer);
  if (!list) return;
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(list, e);
  for (int32_t k = 1; k <= n; ++k) {
    auto* x = static_cast<const QoTScSdbEntry*>(QoUtListGetNthEntry(k, list, e));
    char* text = QoScSdbDescription(x, e);
    QoMMemFree(text, e);
  }
  QoUtListDelete(list, e);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  pyxfuzz::ResetAstro();
  QoErr err;
  QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  const std::string text = pyxfuzz::Bytes(data, size);
  const size_t cut = text.find('\f');
  const std::string db = pyxfuzz::Scratch() + "/cat.sd", tce = pyxfuzz::Scratch() + "/cat.tce";
  pyxfuzz::WriteFile(db, text.substr(0, cut));
  pyxfuzz::WriteFile(tce, cut == std::string::npos ? text : text.substr(cut + 1));
  QoErr e = 0;
  const double span[2] = {QoUtDateYYDDDToEpSec("06177.0", e), QoUtDateYYDDDToEpSec("06177.5", e)};
  // every height: each set in the file is propagated at both ends of the span
  QoTScSdbQuery band{1e6, -1e4, db.c_str(), span};
  static int32_t scenario;
  const QoWord self = reinterpret_cast<QoWord>(&scenario);
  Describe(
      QoScSDBSearch("/Application/PYX/Scenario/s1", self, reinterpret_cast<QoWord>(&band), err));
  QoTScSdbTleQuery sets{nullptr, tce.c_str()};
  Describe(
      QoScSDBTLESearch("/Application/PYX/Scenario/s1", self, reinterpret_cast<QoWord>(&sets), err));
  pyxfuzz::ResetAstro();
  QoUtErrorResetForTest();
  return 0;
}

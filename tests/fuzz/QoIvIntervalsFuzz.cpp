// Interval files of the Intervals access constraint: the input is read as the constraint's
// file; every interval it keeps must be a record, and a failed load keeps no list half made.
#include "FuzzSupport.h"
#include "core/QoUtList.h"
#include "objects/access/QoIvConstrnt.h"
#include "time/QoUtInterval.h"
#include "units/QoUtUnitsCatalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  static const bool units = [] {
    QoErr e = 0;
    QoPyxInitUnits(e);
    return e == 0;
  }();
  if (!units) pyxfuzz::Fault("the date units did not start");
  std::string path = pyxfuzz::InputFile("limits.int", data, size);
  QoTIvIntervalsValue v{path.data(), nullptr, 0};
  QoErr err = 0;
  QoIvLoadIntervalsFile(&v, err);
  if (v.list) {
    QoErr e = 0;
    const int32_t n = QoUtListNumEntries(v.list, e);
    for (int32_t k = 1; k <= n; ++k)
      if (!QoUtListGetNthEntry(k, v.list, e)) pyxfuzz::Fault("a null interval in the list");
    QoUtListDelete(v.list, e);
  }
  QoUtErrorResetForTest();
  return 0;
}

// Replies of the online element-set server: a loopback server answers the fetch with the
// input as its whole reply (head and body). Whatever it says, the fetch ends within its
// bound, and it answers either element sets without an error or an error without any.
#include "FuzzSupport.h"
#include "core/QoUtList.h"
#include "core/QoUtOnline.h"
#include "objects/vehicles/paths/QoVeOnline.h"
#include "support/PyxTestHttp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  static const bool ready = [] {
    QoVeOnlineSetFolderForTest(pyxfuzz::Scratch() + "/online");
    QoUtOnlineSetTimeoutMs(500);
    return true;
  }();
  (void)ready;
  pyxtest::LoopbackHttp server({pyxfuzz::Bytes(data, size)});
  QoVeOnlineSetServerForTest("127.0.0.1", server.port());
  QoTVeOnlineRequest req{};
  req.kind = 1;
  req.satellite = 25544;
  req.startDate = "20070701";
  req.stopDate = "20070702";
  req.startTime = "000000";
  req.stopTime = "000000";
  QoErr err = 0;
  QoTList* sets = QoVeOnlineFetch(0, 0, &req, err);
  if (sets) {
    if (err) pyxfuzz::Fault("element sets beside an error");
    QoErr e = 0;
    const int32_t n = QoUtListNumEntries(sets, e);
    for (int32_t k = 1; k <= n; ++k)
      if (!QoUtListGetNthEntry(k, sets, e)) pyxfuzz::Fault("a null element set in the list");
    QoUtListDelete(sets, e);
  }
  QoUtErrorResetForTest();
  return 0;
}

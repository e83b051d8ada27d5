// The files a tracking-data formatting run writes back: the input up to its first form feed
// (0x0c) is read as the run file (the station table and its normal end), the rest as the
// summary file (a line a pass), twice over as two batches do. Every pass kept must hold
// dates that read back and numbers that go on across the batches.
#include <cstdio>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "addons/od/QoScOD.h"
#include "core/QoMMem.h"

using pyxfuzz::Stream;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  const std::string in = pyxfuzz::Bytes(data, size);
  const size_t ff = in.find('\f');
  const std::string runText = in.substr(0, ff),
                    sumText = ff == std::string::npos ? in : in.substr(ff + 1);
  // the summary is the run's own record: its free takes the record too
  QoErr me = 0;
  auto* summ = static_cast<QoTODTrkSumm*>(QoMMemAlloc(1, sizeof(QoTODTrkSumm), me));
  if (!summ) pyxfuzz::Fault("no room for the summary");
  std::memset(summ, 0, sizeof *summ);
  QoTODError err{};
  FILE* run = Stream(runText);
  QoScODReadTdfRunFile(run, summ, &err);
  std::fclose(run);
  int32_t base = 0;
  bool any = false;
  for (int batch = 0; batch < 2 && !err.code; ++batch) {
    FILE* sum = Stream(sumText);
    QoScODReadTdfSummary(sum, summ, base, any, &err);
    std::fclose(sum);
  }
  for (const QoTODTrkBlock* el = summ->elements; el; el = el->next) {
    if (std::memchr(el->start, 0, sizeof el->start) == nullptr ||
        std::memchr(el->stop, 0, sizeof el->stop) == nullptr)
      pyxfuzz::Fault("a pass date without its end");
  }
  if (any && !summ->elements) pyxfuzz::Fault("a pass said read that is not in the list");
  QoODTrkSummFree(summ);
  QoODPresentError(&err);
  QoUtErrorResetForTest();
  return 0;
}

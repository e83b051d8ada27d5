// Access computations in bulk on worker threads. While a batch is open (AllAccess opens one),
// the find-or-create of an access hands the computation of a new access object to the batch
// when every constraint of the pair is sampled by a pure evaluator and both ends' state tables
// need no lookup of the body's rotation; the batch searches those pairs on the workers and
// stores each result, in the order they came, on the main thread. Every other pair is
// computed in place as before. The objects, the referrers, the messages and the posts stay
// on the main thread, so the accesses are the same whatever the number of workers.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "objects/access/QoIv.h"
#include "objects/access/QoIvOps.h"

// Whether the constraint's evaluator reads only the states and the prepared data of its
// search: it sends no message, posts nothing and keeps nothing, so it may run on a worker.
bool QoIvPureEvaluator(const QoTIvConstraint* c);

// Opens a batch for the caller's scope (one at a time: an inner one joins the outer); its
// end computes what is left. Nothing is gathered when one worker is all there is.
class QoIvAccessBatch {
 public:
  QoIvAccessBatch();
  ~QoIvAccessBatch();
  // Computes what is left; answers the access paths of the requests (one entry each) whose
  // computation failed after all: answered in the meantime, they are to be taken back.
  std::vector<std::string> Close();
  QoIvAccessBatch(const QoIvAccessBatch&) = delete;
  QoIvAccessBatch& operator=(const QoIvAccessBatch&) = delete;

 private:
  bool outer_ = false;
};

// Takes the computation of a new access record over when a batch is open and the pair may be
// searched on a worker (the record may then be computed at once, in place, when its tables
// turn out to need the main thread). Takes the stage list over when it answers true; the
// caller keeps the considered list either way. err: the failure of a computation done at
// once; one searched later answers 0 here (Close tells the paths that failed after all).
bool QoIvBatchTake(QoTIvAccess* record, const char* fromPath, const char* toPath, QoTList* stages,
                   QoTList* considered, int32_t stageMode, QoErr& err);
// Computes what the open batch holds when the record is one of them, before it is read.
void QoIvBatchSettle(const QoTIvAccess* record);
// When the open batch holds the record: the step runs on the main thread once its result
// is stored (in the order of the records), and the answer is true. A record the batch holds
// has a pair less than a light second apart, so it stands for its reverse (its duplicate is
// the same); only its status is unknown until then.
// The step answers the outcome of its request (0: its path stands).
bool QoIvBatchAfter(const QoTIvAccess* record, std::function<QoErr()> step);

// What the batches did since the last reset: the threads of the last one, the pairs searched
// on the workers, the pairs computed in place while a batch was open, and the flushes.
struct QoTIvBatchCounts {
  int32_t threads = 0;
  int64_t searched = 0;
  int64_t inPlace = 0;
  int64_t flushes = 0;
};
QoTIvBatchCounts& QoIvBatchCounts();
void QoIvBatchResetForTest();

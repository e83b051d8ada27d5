// Access between two objects: the access record, the constraints of one computation, the
// find-or-create of the access object of a pair and the computation driver.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/access/QoIvErrors.h"
#include "objects/access/QoIvState.h"

// Written by the Access class's NEW into its records.
constexpr uint32_t QO_IV_ACCESS_TAG = 0x01000011u;

struct QoTIvAccessGfx;

// One access of an ordered object pair: the data record of an Access object, or a record
// of the compute operation's own.
struct QoTIvAccess {
  uint32_t typeWord;
  int32_t stageMode;
  void* owned;
  QoWord fromData;
  int32_t fromTableStates;  // -1 before the first build, 0 after the computation
  QoTIvObjState* fromState;
  double fromAnimPos[3];
  int32_t fromPosValid;
  QoWord toData;
  int32_t toTableStates;
  QoTIvObjState* toState;
  double toAnimPos[3];
  int32_t toPosValid;
  QoTList* stages;      // QoTIvStage
  QoTList* intervals;   // the access intervals
  QoTList* considered;  // the intervals the computation started from
  int32_t updateOnReference;
  int32_t dupIsDifferent;
  int32_t uiOrderReversed;
  QoTIvAccessGfx* gfx;
  QoErr lastStatus;  // of the last computation; a failed record is computed again when found
};

// One constraint of one computation, copied from an object's active constraint.
struct QoTIvConstraint {
  char* name;  // owned
  int32_t kind;
  uint32_t statesNeeded;
  int32_t priority;
  double step;
  QoTIvEvaluator evaluator;
  QoTIvPrepareFn prepare;
  QoTIvCleanupFn cleanup;
  double* sampleTimes;   // the stage's, not owned
  double* sampleValues;  // owned while a stage runs
  QoTIvObjState* own;
  QoTIvObjState* other;
  QoWord ownData;
  QoWord otherData;
  void* value;  // not owned
  void* prepared;
  QoTList* intervals;  // where the constraint holds, over the whole computation
  int32_t scratch;
  int32_t fromFlag;
};

// Slot path "<root>/Access" and the pair's unique object name; either output may be null,
// not both. Texts longer than their buffers fail with 2001 and leave the buffer empty.
void QoIvAccessPath(const char* fromPath, const char* toPath, char* slotPath, size_t slotSize,
                    char* name, size_t nameSize, QoErr& err);
// The same slot path and a readable label such as "Facility-fac1-To-Satellite-sat1".
void QoIvAccessLabel(const char* fromPath, const char* toPath, char* slotPath, size_t slotSize,
                     char* label, size_t labelSize, QoErr& err);
// Finds or creates the pair's access object and computes it. The record belongs to the
// object. A failed computation answers the record and its status.
QoTIvAccess* QoIvGetAccess(const char* fromPath, const char* toPath, const QoTList* considered,
                           int32_t stageMode, int32_t temporary, int32_t reuse, QoErr& err);
// Computes into *record (a zeroed record of its own when null); takes the stage list over.
void QoIvComputeAccess(QoTList* considered, const char* fromPath, const char* toPath,
                       QoTList* stages, int32_t firstStage, int32_t stageMode, int32_t noReferrer,
                       QoTIvAccess** record, QoErr& err);
// The three steps of QoIvComputeAccess, for a caller that runs the middle one elsewhere.
// Begin (main thread: the referrers, the considered times, the prepared constraints and the
// first stage's interval constraints) answers false when the computation failed and is over;
// Stages sends no message, posts nothing and touches no object when the ends' records hold
// lent tables (no paths, their state data in place) and every constraint is sampled by a
// pure evaluator; End (main thread) stores the result and tells the referrers.
struct QoTIvComputeRun {
  QoTIvAccess* record = nullptr;
  QoTList* stages = nullptr;
  int32_t first = 0;
  QoTList* working = nullptr;
  char* self = nullptr;
};
bool QoIvComputeBegin(QoTList* considered, const char* fromPath, const char* toPath,
                      QoTList* stages, int32_t firstStage, int32_t stageMode, int32_t noReferrer,
                      QoTIvAccess** record, QoTIvComputeRun& run, QoErr& err);
void QoIvComputeStages(QoTIvComputeRun& run, QoErr& err);
void QoIvComputeEnd(QoTIvComputeRun& run, QoErr status);

// What a successful computation left in its record (each stage's result, each constraint's
// intervals, the access intervals), in bytes another process installs in place of the search:
// the record it installs them into is then the one the search would have left. Empty when the
// computation failed (its posts are made where it runs) or the record holds what the bytes
// cannot carry.
std::vector<uint8_t> QoIvOutcomeBytes(const QoTIvAccess* record);
// While one lives, the next computation of a record from `fromData` to `toData` from its first
// stage installs the bytes instead of searching, when they fit the record's stages and
// constraints; otherwise it searches as ever. One at a time, on the main thread.
class QoIvGivenOutcome {
 public:
  QoIvGivenOutcome(QoWord fromData, QoWord toData, const std::vector<uint8_t>& bytes);
  ~QoIvGivenOutcome();
  QoIvGivenOutcome(const QoIvGivenOutcome&) = delete;
  QoIvGivenOutcome& operator=(const QoIvGivenOutcome&) = delete;

  QoWord from, to;
  const std::vector<uint8_t>& bytes;
  bool installed = false;  // a computation installed the bytes
};
QoTList* QoIvBuildConstraintList(const char* fromPath, const char* toPath, QoErr& err);
int32_t QoIvConstraintApplies(const char* otherPath, const QoTIvObjConstraint* c, QoErr& err);
QoTList* QoIvGetAvailableTimes(const char* fromPath, const char* toPath, QoErr& err);
void QoIvAccessFree(QoTIvAccess* record, QoErr& err);

int QoIvConstraintCompare(const void* a, const void* b);
QoTIvConstraint* QoIvConstraintCopy(const QoTIvConstraint* c, QoErr& err);
void QoIvConstraintFree(void* c, QoErr& err);

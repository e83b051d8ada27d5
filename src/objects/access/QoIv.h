// Stages of an access computation, their evaluation over the working intervals, and the
// crossing searches that refine sampled constraints between grid points.
#pragma once
#include <utility>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "math/QoUtScalar.h"
#include "objects/access/QoIvOps.h"

// Bits of the states a constraint needs; 8 asks for the other object's attitude.
enum : uint32_t { QO_IV_NEED_OTHER_ATT = 8 };

struct QoTIvStage {
  uint32_t fromStates;
  uint32_t toStates;
  int32_t number;
  int32_t tablesIncomplete;
  double step;
  QoTList* constraints;  // QoTIvConstraint, owned
  QoTList* input;        // not owned
  QoTList* output;       // owned
};

// New stage list (sorted by number); takes the constraint entries over. Mode 0: one stage;
// 1: ordered stages; the environment's fast-access switch overrides the mode.
QoTList* QoIvBuildStages(const char* fromPath, const char* toPath, QoTList* constraints,
                         int32_t stageMode, QoErr& err);
int QoIvStageCompare(const void* a, const void* b);
void QoIvStageFree(void* stage, QoErr& err);
void QoIvPrepareStages(const char* fromPath, const char* toPath, QoTList* working,
                       QoTIvAccess* access, QoTList* stages, int32_t firstStage, QoErr& err);
// What the two ends of a stage give beside what its constraints ask: positions, and
// velocities, at both ends when either needs them, and an end's attitude where the other's
// constraints need it.
void QoIvWidenStageStates(uint32_t& fromStates, uint32_t& toStates);
// Narrows the working list in place to where every constraint of the stage holds.
void QoIvEvaluateStage(QoTIvStage* stage, QoTIvAccess* access, QoTList* working, QoErr& err);
void QoIvGetDynStateData(const char* fromPath, const char* toPath, QoTList* intervals,
                         QoTIvDynStateData** fromTables, QoTIvDynStateData** toTables,
                         uint32_t extraStates, QoErr& err);
// The step of the last table build; back to 1e20 at the end of every computation.
double& QoIvLastGridStep();
// Forgets the fast-access switch (read again at the next stage build).
void QoIvStagesResetForTest();

// Crossing searches over one working interval's samples; each answers a new list of the
// closed intervals where the constraint holds.
QoTList* QoIvBooleanCrossings(const double* times, const double* values, int32_t n,
                              QoTIvSampledFn evaluator, QoTIvEvalArgs* args, QoErr& err);
QoTList* QoIvSignCrossings(const double* times, const double* values, int32_t n,
                           QoTIvSampledFn evaluator, QoTIvEvalArgs* args, QoErr& err);
// The sign search with the refinement's values from at(time, atData), a quicker road to the
// evaluator's own values (null: QoIvEvalAtTime on the arguments); where at cannot answer, it
// answers QoIvEvalAtTime(time, args), whose evaluator is the one given.
QoTList* QoIvSignCrossingsBy(const double* times, const double* values, int32_t n,
                             QoTIvSampledFn evaluator, QoTIvEvalArgs* args, QoTUtScalarFn at,
                             void* atData, QoErr& err);
// The same search's spans {start, stop}, in the order of their crossings (the list above holds
// them sorted by start), into a vector the caller keeps; false (err set, no spans) on a failure.
bool QoIvSignSpans(const double* times, const double* values, int32_t n, QoTIvSampledFn evaluator,
                   QoTIvEvalArgs* args, QoTUtScalarFn at, void* atData,
                   std::vector<std::pair<double, double>>& spans, QoErr& err);
QoTList* QoIvMinMaxCrossings(const double* times, const double* values, int32_t n,
                             QoTIvSampledFn evaluator, QoTIvEvalArgs* args, QoErr& err);
// Both caches at the time, then the current evaluator's value. A failed relative state
// answers NaN and leaves its status for QoIvEvalStatus.
double QoIvEvalAtTime(double time, void* args);
// The status of the relative states since the last search began (0 or the first failure).
QoErr QoIvEvalStatus();
// Capacity of the crossing buffers of one limit (they grow on demand).
int32_t QoIvCrossingCapacity();

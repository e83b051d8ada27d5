// Evaluators of the constraint types several classes share, and the value forms of the
// constraints' limits: read from an object file, printed back, copied and freed.
#pragma once
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "objects/access/QoIvConstraintReg.h"

// Lighting conditions.
enum : int32_t {
  QO_IV_UMBRA = 1,
  QO_IV_PENUMBRA_UMBRA = 2,
  QO_IV_PENUMBRA = 3,
  QO_IV_DIRECT_SUN_PENUMBRA = 4,
  QO_IV_DIRECT_SUN = 5,
  QO_IV_DIRECT_SUN_UMBRA = 6,
};

// The intervals form.
struct QoTIvIntervalsValue {
  char* file;     // owned
  QoTList* list;  // loaded on first use, or null
  int32_t exclude;
};

// These evaluators have the call shape of the sampled function the crossing searches take. During
// a search's refinement, QoIvEvalAtTime first brings the relative state and both objects' caches
// to the time t, then calls the function with the same arguments.
double QoIvRangeEval(double t, QoTIvEvalArgs* a);
double QoIvPropDelayEval(double t, QoTIvEvalArgs* a);
double QoIvRangeRateEval(double t, QoTIvEvalArgs* a);
double QoIvAngularRateEval(double t, QoTIvEvalArgs* a);
double QoIvSunExclusion(double t, QoTIvEvalArgs* a);
double QoIvLunarExclusion(double t, QoTIvEvalArgs* a);
double QoIvThirdBodyEval(double t, QoTIvEvalArgs* a);
// Unlike the evaluators above, these take no time: they are given a path, a list of considered
// intervals and a result list to work on.
double QoIvDurationEval(const char* path, QoTList* considered, QoTIvEvalArgs* a, QoTList* result);
double QoIvGmtEval(const char* path, QoTList* considered, QoTIvEvalArgs* a, QoTList* result);
double QoIvIntervalsEval(const char* path, QoTList* considered, QoTIvEvalArgs* a, QoTList* result);

void* QoIvReadRange(const QoTDbExtLoadRequest* context, QoErr& err);
void* QoIvReadAngleRange(const QoTDbExtLoadRequest* context, QoErr& err);
void* QoIvReadAngle(const QoTDbExtLoadRequest* context, QoErr& err);
void* QoIvReadLighting(const QoTDbExtLoadRequest* context, QoErr& err);
void* QoIvReadBody(const QoTDbExtLoadRequest* context, QoErr& err);
void* QoIvReadIntervals(const QoTDbExtLoadRequest* context, QoErr& err);
char* QoIvPrintRange(void* value, const QoTDbExtSaveRequest* context, QoErr& err);
char* QoIvPrintAngleRange(void* value, const QoTDbExtSaveRequest* context, QoErr& err);
char* QoIvPrintAngle(void* value, const QoTDbExtSaveRequest* context, QoErr& err);
char* QoIvPrintLighting(void* value, const QoTDbExtSaveRequest* context, QoErr& err);
char* QoIvPrintBody(void* value, const QoTDbExtSaveRequest* context, QoErr& err);
char* QoIvPrintIntervals(void* value, const QoTDbExtSaveRequest* context, QoErr& err);
// The copy functions fit an entry's valueCopy hook: dest is the address of the entry's value slot,
// which the callers in QoIvExt.cpp have set to null beforehand.
void QoIvCopyRange(const void* source, void** dest, QoErr& err);
void QoIvCopyDouble(const void* source, void** dest, QoErr& err);
void QoIvCopyInt(const void* source, void** dest, QoErr& err);
void QoIvCopyBody(const void* source, void** dest, QoErr& err);
void QoIvCopyIntervals(const void* source, void** dest, QoErr& err);
// A type whose value is not heap memory needs a hook like this one. A null valueFree does not mean
// "nothing to free", because releasing an entry's value then falls back to QoMMemFree.
void QoIvFreeNothing(void* value, QoErr& err);
void QoIvFreeIntervals(void* value, QoErr& err);
void QoIvLoadIntervalsFile(QoTIvIntervalsValue* value, QoErr& err);

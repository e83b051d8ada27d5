// The catalogue of constraint types per object class, filled once at start-up.
#pragma once
#include <cstdio>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "objects/access/QoIvState.h"

// Constraint kinds.
enum : int32_t {
  QO_IV_KIND_INTERVAL = 0,
  QO_IV_KIND_BOOLEAN = 1,
  QO_IV_KIND_SIGN = 2,
  QO_IV_KIND_MINMAX = 3,
  QO_IV_KIND_INTERVAL_AFTER = 4,
};

using QoTIvSampledFn = double (*)(double time, QoTIvEvalArgs* args);
using QoTIvIntervalFn = double (*)(const char* path, QoTList* considered, QoTIvEvalArgs* args,
                                   QoTList* result);
using QoTIvPrepareFn = void* (*)(QoWord ownData, QoWord otherData, QoErr& err);
using QoTIvCleanupFn = void (*)(void* prepared, QoErr& err);
struct QoTDbExtLoadRequest;
struct QoTDbExtSaveRequest;
// The reader reads the rest of the current line of the context's stream; the printer's
// context (or null) makes file names relative to the file being written.
using QoTIvPrintFn = char* (*)(void* value, const QoTDbExtSaveRequest* context, QoErr& err);
using QoTIvReadFn = void* (*)(const QoTDbExtLoadRequest* context, QoErr& err);
using QoTIvValueFreeFn = void (*)(void* value, QoErr& err);
using QoTIvValueCopyFn = void (*)(const void* source, void** dest, QoErr& err);

// The evaluator of a type: a sampled function (kinds 1 to 3) or an interval function (0, 4).
union QoTIvEvaluator {
  QoTIvSampledFn sampled;
  QoTIvIntervalFn interval;
  void (*any)();
};

struct QoTIvConstraintType {
  char* name;  // owned
  int32_t kind;
  int32_t keepBoth;
  int32_t defaultPresent;
  int32_t reserved;
  uint32_t statesNeeded;
  int32_t priority;
  int32_t dimension;
  double step;
  QoTIvEvaluator evaluator;
  QoTIvPrepareFn prepare;
  QoTIvCleanupFn cleanup;
  QoTIvPrintFn printer;
  QoTIvReadFn reader;
  QoTIvValueFreeFn valueFree;
  QoTIvValueCopyFn valueCopy;
  QoTList* classes;  // names of the other object's classes; not owned
  void* value;
  int32_t scratch;
};
// The entries of an object's constraint list have the same fields.
using QoTIvObjConstraint = QoTIvConstraintType;

// Arguments in the order the catalogue gives them; the step is clamped to 0.001 .. 0.51.
// 2000 (posted) for a null class name.
void QoIvRegisterConstraintType(const char* name, const char* className, QoTIvEvaluator evaluator,
                                int32_t kind, int32_t dimension, QoTIvPrepareFn prepare,
                                QoTIvCleanupFn cleanup, QoTIvReadFn reader, QoTIvPrintFn printer,
                                QoTIvValueCopyFn valueCopy, QoTIvValueFreeFn valueFree,
                                int32_t priority, double step, int32_t keepBoth,
                                int32_t defaultPresent, void* value, uint32_t statesNeeded,
                                QoTList* classes, QoErr& err);
// The types of a class, sorted by name (not a copy), or null.
QoTList* QoIvConstraintTypesOf(const char* className);
// The first type of that name of the class, or null.
const QoTIvConstraintType* QoIvFindConstraintType(const char* className, const char* name);
int QoIvConstraintNameCompare(const void* a, const void* b);
void QoIvObjConstraintFree(void* entry, QoErr& err);
QoTIvObjConstraint* QoIvObjConstraintCopy(const QoTIvObjConstraint* entry, QoErr& err);
void QoIvFreeConstraintTypes(QoErr& err);

// Figures of merit: children of a coverage definition that turn each grid point's accesses
// into one value by a registered type, judge it by a satisfaction rule and mark the points.
#pragma once
#include <cstdint>
#include <cstdio>

#include "addons/coverage/QoCov.h"

constexpr double QO_FM_NO_VALUE = -9.99999e30;

struct QoTFmDefinition;

using QoTFmValueFn = double (*)(double t, const QoTCvPoint* p, void* data, QoErr& err);
using QoTFmNewFn = void* (*)(QoTFmDefinition* fm, QoErr& err);
using QoTFmFreeFn = void (*)(void* defn, QoErr& err);
using QoTFmCompareFn = int32_t (*)(const void* a, const void* b, QoErr& err);

// What a type's load and save callbacks receive.
struct QoTFmFilePair {
  QoTFmDefinition* fm;
  QoWord arg;
};
using QoTFmFileFn = void (*)(FILE* f, QoTFmFilePair* pair, QoErr& err);

struct QoTFmType {
  int32_t valueKind;  // 0 flag, 1 count, 2 real
  char* name;
  int32_t mask;       // bit 1 static, bit 0 time-dependent
  int32_t dimension;  // 1 time, 6 none
  QoTFmNewFn newFn;
  QoTFmFreeFn freeFn;
  QoTFmCompareFn compareFn;
  QoTFmFileFn loadFn;
  QoTFmFileFn saveFn;
  QoTFmValueFn staticFn;
  QoTFmValueFn timeFn;
  char* label;
  int32_t isDefault;
};

struct QoTFmGfx;

struct QoTFmDefinition {
  QoTFmType* type;
  void* defn;
  uint32_t statusBit;
  int32_t applySatisfaction;
  int32_t satisfactionType;  // 0 none, 1 Above, 2 AtLeast, 3 Exactly, 4 AtMost, 5 Below
  double threshold;
  QoTFmGfx* gfx;
  QoTCvDefinition* parent;
};

// The request of EvaluateSatisfaction.
struct QoTFmSatisfyRequest {
  QoTList* regions;
  int32_t level;
  int32_t displayMode;
  double time;
  int32_t isStatic;
  uint32_t resultBits;
};

struct QoTFmSatisfyTest {
  int32_t type;
  double threshold;
  QoTFmValueFn fn;
  void* data;
  int32_t displayMode;
  uint32_t statusBit;
};
// Tests the point; marks it (modes 0 to 3) and calls the action as the display mode says.
double QoFmSatisfyPoint(double t, QoTCvPoint* p, const QoTFmSatisfyTest* test, QoTCvWalkFn action,
                        void* actionData, QoErr& err);
bool QoFmSatisfied(int32_t type, double threshold, double value);

// ---- registry
void QoFmRegisterType(const char* name, int32_t kind, int32_t mask, int32_t dimension,
                      QoTFmNewFn newFn, QoTFmFreeFn freeFn, QoTFmCompareFn compare,
                      QoTFmFileFn load, QoTFmFileFn save, QoTFmValueFn staticFn,
                      QoTFmValueFn timeFn, const char* label, int32_t isDefault, QoErr& err);
QoTFmType* QoFmTypeLookup(const char* key, QoErr& err);
void QoFmTypeFree(void* type, QoErr& err);
int QoFmTypeCompare(const void* a, const void* b);
QoTList* QoFmTypeLabels(QoErr& err);
QoTList* QoFmGetTypeList();
void QoFmFreeTypes();
// The types of this build in their order, and their hook handlers' table.
void QoFmRegisterTypes(QoErr& err);
const QoTMethod* QoFmTypeHooks(int32_t* count);

// The report texts "<label>GenInfo" of the types.
const QoTMethod* QoFmGenInfoMethods(int32_t* count);

// ---- the object
const QoTMethod* QoFmMethods(int32_t* count);
void QoFmSetType(const char* path, QoTFmDefinition* fm, const char* key, void* defn, QoErr& err);
void QoFmRemoveType(const char* path, QoTFmDefinition* fm, QoErr& err);
// The figure of merit's type counted in (by 1) or out (by -1) of its definition's figures of
// merit that read which asset each access is of (QoCvTypeReadsAssets), when it is one.
void QoFmCountAssetReader(const QoTFmDefinition* fm, int32_t by);

// ---- remote commands (QoFmRmtMsg.cpp): FOMDEFINE, FOMGFX, GRIDINSPECTOR, RENAME
QoWord QoFmRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err);

// ---- file (QoFmFile.cpp)
QoWord QoFmLoad(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoFmSave(const char* path, QoWord data, QoWord arg, QoErr& err);

// ---- types (QoFmTypes.cpp)
enum : int32_t { QO_FM_STAT_MIN = 1, QO_FM_STAT_MAX = 2, QO_FM_STAT_AVG = 4 };
enum : int32_t {
  QO_FM_COUNT_TOTAL = 0,
  QO_FM_COUNT_INSPAN = 1,
  QO_FM_COUNT_PERDAY = 2,
  QO_FM_COUNT_PERDAYINSPAN = 3
};
enum : int32_t { QO_FM_TIME_PERCENT = 0, QO_FM_TIME_ABSOLUTE = 1, QO_FM_TIME_PERDAY = 2 };

struct QoTFmCountDefn {
  int32_t countType;
  double minimum, maximum;
  int32_t useMinimum, useMaximum;
  double spanDays;
  QoTUtInterval interval;
};
struct QoTFmStatDefn {
  int32_t staticStat;
  QoTUtInterval interval;
};
struct QoTFmIntervalDefn {
  QoTUtInterval interval;
};
struct QoTFmTimeDefn {
  int32_t timeType;
  QoTUtInterval interval;
  double span;
};
struct QoTFmNAssetDefn {
  QoTUtInterval interval;
  int32_t staticStat;
};

// Whether t lies in the interval, its ends by the interval's kind.
bool QoFmInInterval(const QoTUtInterval* iv, double t);

double QoFmSmpCovStaticValue(double t, const QoTCvPoint* p, void* data, QoErr& err);
double QoFmSmpCovValueAt(double t, const QoTCvPoint* p, void* data, QoErr& err);
double QoFmNAssetStaticValue(double t, const QoTCvPoint* p, void* data, QoErr& err);
double QoFmNAssetValueAt(double t, const QoTCvPoint* p, void* data, QoErr& err);
double QoFmNumAccStaticValue(double t, const QoTCvPoint* p, void* data, QoErr& err);
double QoFmNumAccValueAt(double t, const QoTCvPoint* p, void* data, QoErr& err);
double QoFmNumGapStaticValue(double t, const QoTCvPoint* p, void* data, QoErr& err);
double QoFmNumGapValueAt(double t, const QoTCvPoint* p, void* data, QoErr& err);
double QoFmAccDurStaticValue(double t, const QoTCvPoint* p, void* data, QoErr& err);
double QoFmAccDurValueAt(double t, const QoTCvPoint* p, void* data, QoErr& err);
double QoFmAvgGapStaticValue(double t, const QoTCvPoint* p, void* data, QoErr& err);
double QoFmRevisitStaticValue(double t, const QoTCvPoint* p, void* data, QoErr& err);
double QoFmRevisitValueAt(double t, const QoTCvPoint* p, void* data, QoErr& err);
double QoFmRspTimeStaticValue(double t, const QoTCvPoint* p, void* data, QoErr& err);
double QoFmRspTimeValueAt(double t, const QoTCvPoint* p, void* data, QoErr& err);
double QoFmCovTimeStaticValue(double t, const QoTCvPoint* p, void* data, QoErr& err);

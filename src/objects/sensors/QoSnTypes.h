// The registry of sensor pattern types and the pattern instances sensors hold.
#pragma once
#include "objects/sensors/QoSn.h"

void QoSnAddPatternType(const char* name, int32_t flag, QoTSnOutlineFn outline, QoTSnFovFn fov,
                        QoTSnHalfAngleFn halfAngle, QoTSnInterpFn interp, QoTSnBlockIoFn save,
                        QoTSnBlockIoFn load, QoTSnFreeFn freeData, QoTSnNewFn newData,
                        QoTSnCopyFn copyData, QoTSnCompareFn compare, const char* displayName,
                        QoErr& err);
// A new copy of the registered type (case-blind name), or null: 7005 no registry (posted),
// 7006 no such type.
QoTSnPatternType* QoSnFindPatternType(const char* name, QoErr& err);
QoTSnPatternType* QoSnFirstPatternType(QoErr& err);
QoTList* QoSnPatternTypeList(QoErr& err);
QoTSnPatternType* QoSnPatternTypeCopy(const QoTSnPatternType* type, QoErr& err);
void QoSnPatternTypeFree(void* type, QoErr& err);
void QoSnPatternTypesFree(QoErr& err);

void QoSnPatternFree(QoTSnPattern* pattern, QoErr& err);
QoTSnPattern* QoSnPatternCopy(const QoTSnPattern* pattern, QoErr& err);
int32_t QoSnPatternDiffers(const QoTSnPattern* a, const QoTSnPattern* b, QoErr& err);
// Rebuilds the sensor's outline list with the class's circular point count.
QoWord QoSnBuildPatternOutline(const char* path, QoWord sensor, QoWord arg, QoErr& err);
// Sensor method: replaces the pattern by the argument's (a QoTSnPattern); answers 1 on change.
QoWord QoSnSetPatternType(const char* path, QoWord sensor, QoWord arg, QoErr& err);

// The Pattern block of the sensor file.
void QoSnSavePattern(FILE* stream, void* ctx, QoErr& err);
void QoSnLoadPattern(FILE* stream, void* ctx, QoErr& err);

// The sensor class preferences.
struct QoTSnPrefs {
  int32_t saveTargetSched;
  int32_t saveTargetInViews;
  int32_t pointsInCircularPattern;
};
QoTSnPrefs* QoSnGetPrefs();
// mask: 1 SaveTargetSched, 16 SaveTargetInViews, 256 PointsInCircularPattern.
void QoSnSetPrefs(int32_t mask, const int32_t* values, QoErr& err);
void QoSnResetPrefs();

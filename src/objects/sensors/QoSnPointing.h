// The registry of pointing methods, a sensor's binding to one, the orientation fields every
// method writes and the "Fixed" method.
#pragma once
#include "objects/sensors/QoSn.h"

void QoSnAddPointingMethod(const char* name, int32_t flag, QoTSnUpdateFn update,
                           QoTSnActivateFn activate, QoTSnNewFn newData, QoTSnFreeFn freeData,
                           QoTSnBlockIoFn save, QoTSnBlockIoFn load, QoTSnCopyFn copyData,
                           QoTSnCompareFn compare, const char* displayName, QoErr& err);
// A copy the caller owns, or null: 7007 nothing registered (posted), 7008 unknown name.
QoTSnPointingMethod* QoSnFindPointingMethod(const char* name, QoErr& err);
QoTSnPointingMethod* QoSnPointingMethodCopy(const QoTSnPointingMethod* m, QoErr& err);
void QoSnPointingMethodFree(void* m, QoErr& err);
void QoSnPointingFree(QoTSnPointing* binding, QoErr& err);
void QoSnPointingMethodsFree(QoErr& err);
// Sensor method: binds the argument's (a QoTSnPointing) method and data; answers 1 on change.
QoWord QoSnSetPointingMethod(const char* path, QoWord sensor, QoWord arg, QoErr& err);
void QoSnSavePointing(FILE* stream, void* ctx, QoErr& err);
// The Pointing (or BoreSight) block of the sensor file.
void QoSnLoadPointing(FILE* stream, void* ctx, QoErr& err);

// Makes every orientation field agree with the one the orientation type names.
void QoSnComputeOrientation(QoTSnOrientation* o, QoErr& err);

struct QoTSnPtFixed {
  int32_t entryForm;  // 0 AzEl, 1 Quat, 2 Euler, 3 YPR
  int32_t sequence;
  QoTAsQuat quat;  // mounting included
};

void QoSnPtFixedNew(const char* path, QoTSensor* sensor, void** data, QoErr& err);
void QoSnPtFixedFree(void* data, QoErr& err);
void* QoSnPtFixedCopy(const void* data, QoErr& err);
int32_t QoSnPtFixedCompare(const void* a, const void* b, QoErr& err);
void QoSnPtFixedSave(FILE* stream, void* ctx, QoErr& err);
void QoSnPtFixedLoad(FILE* stream, void* ctx, QoErr& err);
void QoSnPtFixedActivate(QoTSensor* sensor, void* data, QoErr& err);
int32_t QoSnPtFixedUpdate(QoTSensor* sensor, double time, void* data, QoErr& err);
// The Fixed block's keywords on a Fixed record (shared by the methods that embed one).
void QoSnPtFixedWrite(FILE* stream, const QoTSnPtFixed* d, const QoTAsQuat* mounting, QoErr& err);
void QoSnPtFixedRead(FILE* stream, QoTSnPtFixed* d, const QoTAsQuat* mounting, QoErr& err);

void QoSnRegisterFixed(QoErr& err);

// The "Targeted" pointing method: a sensor aimed at its assigned targets, available only while
// one of them is in view.
#pragma once
#include <cstdio>
#include <string>

#include "core/QoUtObject.h"
#include "objects/sensors/QoSnPointing.h"

struct QoTList;
struct QoTUtInterval;

// An assigned target: its path relative to the scenario's root (may be null in a copy) and the
// target object's data (borrowed; 0 until resolved). Also the reference a schedule interval's
// extra word owns.
struct QoTSnTarget {
  char* path;
  QoWord targetData;
};

enum : int32_t {
  QO_SN_TGT_TRACKING = 0,
  QO_SN_TGT_FIXED = 1,
};

struct QoTSnPtTargeted {
  int32_t mode;        // first word: 0 tracking, 1 fixed
  QoTList* assigned;   // QoTSnTarget, owned
  QoTList* inviews;    // QoTUtInterval sorted by start; extra: the QoTSnTarget entry (borrowed)
  QoTList* schedule;   // QoTUtInterval sorted by start; extra: an owned QoTSnTarget reference
  QoTSnPtFixed fixed;  // orientation of the fixed mode; its sequence is also the tracking one
  int32_t useSchedule;
  int32_t computingInviews;
  int32_t pendingPostLoad;
  int32_t reassignGuard;
  QoWord currentTarget;  // target data of the last update, 0 when none
  double targetPos[3];   // central-body-fixed, metres
  int32_t inviewsFromFile;
};

// What GetTargetTimesData answers (owned by the caller, the lists borrowed).
struct QoTSnTargetTimes {
  int32_t valid;  // 1
  int32_t useSchedule;
  QoTList* inviews;
  QoTList* schedule;
  QoTList* assigned;
};

// List functions of the target lists.
int QoSnTargetCompare(const void* a, const void* b);
void QoSnTargetFree(void* entry, QoErr& err);
void QoSnTargetIntervalFree(void* interval, QoErr& err);
void QoSnInviewFree(void* interval, QoErr& err);
QoTList* QoSnNewTargetList(QoErr& err);
QoTList* QoSnNewTargetIntervalList(QoTListFreeFn freeFn, QoErr& err);
// A new entry with its own copy of the path.
QoTSnTarget* QoSnNewTarget(const char* path, QoWord targetData, QoErr& err);

// Method operations.
void QoSnPtTargetedNew(const char* path, QoTSensor* sensor, void** data, QoErr& err);
void QoSnPtTargetedFree(void* data, QoErr& err);
void* QoSnPtTargetedCopy(const void* data, QoErr& err);
int32_t QoSnPtTargetedCompare(const void* a, const void* b, QoErr& err);
void QoSnPtTargetedSave(FILE* stream, void* ctx, QoErr& err);
void QoSnPtTargetedLoad(FILE* stream, void* ctx, QoErr& err);
void QoSnPtTargetedActivate(QoTSensor* sensor, void* data, QoErr& err);
int32_t QoSnPtTargetedUpdate(QoTSensor* sensor, double time, void* data, QoErr& err);
void QoSnRegisterTargeted(QoErr& err);

// The target sections of the sensor file (the context is a QoTSnFileCtx).
void QoSnLoadAssignedTargets(FILE* stream, void* ctx, QoErr& err);
void QoSnLoadTargetSchedule(FILE* stream, void* ctx, QoErr& err);
void QoSnLoadTargetInViews(FILE* stream, QoTSensor* sensor, QoErr& err);
void QoSnSaveTargetLists(FILE* stream, const QoTSnPtTargeted* data, const char* rootPath,
                         QoErr& err);

// Aims the sensor from parent position p (velocity v, may be null) with parent body matrix b
// (fixed frame to body axes) at target position t (velocity w, may be null). The caller's
// arrays are not changed. los: 3 doubles, frame: 9 doubles (x, y, z rows), both optional.
void QoSnPointAtTarget(double time, const double* p, const double* v, const double* b,
                       QoTSensor* sensor, const double* t, const double* w, double* los,
                       double* frame, QoErr& err);
// The intervals (not owned) whose target is resolved and that hold time t; null when none.
QoTList* QoSnTargetsAtTime(double time, const QoTSnPtTargeted* data, int32_t useSchedule,
                           QoErr& err);
// A new list (not owning its entries' extras) in which target's intervals win over the others.
QoTList* QoSnPrioritizeTarget(const QoTSnPtTargeted* data, QoWord target, const QoTList* list,
                              QoErr& err);
void QoSnReassignTargets(const char* path, QoTSensor* sensor, QoErr& err);
// An owned text as a string, the text freed (empty for null).
std::string QoSnTakeText(char* text);
// The root path of the scenario the object at `path` is in; empty when there is none.
std::string QoSnRootPath(const char* path);

// Sensor class methods.
QoWord QoSnAssignTarget(const char* path, QoWord sensor, QoWord arg, QoErr& err);
QoWord QoSnRemoveTarget(const char* path, QoWord sensor, QoWord arg, QoErr& err);
QoWord QoSnSetTgtSchedule(const char* path, QoWord sensor, QoWord arg, QoErr& err);
QoWord QoSnSetUseSchedule(const char* path, QoWord sensor, QoWord arg, QoErr& err);
QoWord QoSnGetTargetTimesData(const char* path, QoWord sensor, QoWord arg, QoErr& err);
QoWord QoSnTargetedLoadPP(const char* path, QoWord sensor, QoWord arg, QoErr& err);
QoWord QoSnTargetedPostIntervalUpdate(const char* path, QoWord sensor, QoWord arg, QoErr& err);
QoWord QoSnTargetedEpochUpdate(const char* path, QoWord sensor, QoWord arg, QoErr& err);
QoWord QoSnTargetedRefNotify(const char* path, QoWord sensor, QoWord arg, QoErr& err);
QoWord QoSnScheduling(const char* path, QoWord sensor, QoWord arg, QoErr& err);
// Access-table methods.
QoWord QoSnTargetedAvailableTimes(const char* path, QoWord sensor, QoWord arg, QoErr& err);
QoWord QoSnTargetedDynStateData(const char* path, QoWord sensor, QoWord arg, QoErr& err);

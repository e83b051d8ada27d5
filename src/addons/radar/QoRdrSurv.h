// Surveillance: at each time, which of an object's radars (or of a radar's targets) does best
// by one criterion, in order. The Surveillance extension keeps the criterion and the objects
// to rank; the criteria are a process-wide registry of named values read from the radar state.
#pragma once
#include <cstdint>
#include <cstdio>

#include "addons/radar/QoRdrGfx.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"

struct QoTRdrSurvIO {
  QoWord objectData;
  QoWord context;
};
using QoTRdrSurvNewFn = void* (*)(QoWord objectData, QoErr& err);
using QoTRdrSurvFreeFn = void (*)(void* data, QoErr& err);
using QoTRdrSurvLoadFn = void (*)(FILE* stream, QoTRdrSurvIO* io, QoErr& err);
using QoTRdrSurvSaveFn = void (*)(FILE* stream, QoTRdrSurvIO* io, QoErr& err);

struct QoTRdrSurvCriterion {
  char* name;     // owned; compared without regard to case
  int32_t sense;  // 0 smaller is better ("Min"), 1 larger ("Max")
  QoTRdrSurvNewFn newData;
  QoTRdrSurvFreeFn freeData;
  QoWord reserved1, reserved2;
  QoTRdrSurvGetFn getValue;
  int32_t valueType;  // 0 real, 1 integer
  int32_t unitDim;
  QoTRdrSurvLoadFn loadData;
  QoTRdrSurvSaveFn saveData;
};

// The extension record. The listed objects are held by their paths relative to the scenario
// root and looked up when they are used, so an object unloaded since is never ranked.
struct QoTRdrSurvExt {
  const QoTRdrSurvCriterion* criterion;  // not owned, or null
  void* criterionData;
  int32_t enabled;
  int32_t useAll;
  int32_t listResolved;  // 0 until the scenario's objects have been looked up after loading
  QoTList* objects;      // owned relative paths, or null
};

// One time of a ranking: its entries best first.
struct QoTRdrSurvEntry {
  QoWord object;  // the ranked object's data record (not owned)
  double value;
};
struct QoTRdrSurvItem {
  double time;
  QoTList* entries;  // QoTRdrSurvEntry, owned
};

// The registry. A name already registered (in any case) changes nothing; null name: 4000.
void QoRdrSurvRegisterCriterion(const char* name, int32_t sense, QoTRdrSurvNewFn newData,
                                QoTRdrSurvFreeFn freeData, QoWord reserved1, QoWord reserved2,
                                QoTRdrSurvGetFn getValue, int32_t valueType, int32_t unitDim,
                                QoTRdrSurvLoadFn loadData, QoTRdrSurvSaveFn saveData, QoErr& err);
// The 13 built-in criteria, in their order.
void QoRdrSurvRegisterBuiltins(QoErr& err);
void QoRdrSurvFreeCriteria(QoErr& err);
const QoTRdrSurvCriterion* QoRdrSurvFindCriterion(const char* name);
// The registered criteria in order (borrowed), or null.
const QoTList* QoRdrSurvCriteria();

// 1 when exactly one of the two is a radar, they lie on different branches, and the other
// answers "SurvListValidObj<criterion>" with a nonzero value.
int32_t QoRdrSurvValidPair(const char* path, const char* otherPath, const char* criterion);
// 1 when one path is the other or lies under it.
int32_t QoRdrSurvSameBranch(const char* a, const char* b);

// The extension's table (NEW, UNLOAD, LoadSurveillanceExt, LOADPP, SaveSurveillanceExt,
// GetSurvCriteria, SurvDataList), and the class methods of the classes that carry it:
// SurvTreeValidObj, the SurvListValidObj answers of the 13 criteria and the provider
// RadarSurveillance.
const QoTMethod* QoRdrSurvExtMethods(int32_t* count);
const QoTMethod* QoRdrSurvClassMethods(int32_t* count);
// The classes that carry the extension.
extern const char* const QoRdrSurvClasses[9];

// The extension block's reader (the stream just past "BEGIN Surveillance") and writer.
void QoRdrSurvReadBlock(FILE* stream, QoTRdrSurvExt* ext, QoWord objectData, QoErr& err);
void QoRdrSurvWriteBlock(FILE* stream, const QoTRdrSurvExt* ext, QoWord objectData,
                         const char* rootPath, QoErr& err);
// Sets the criterion by name (null or an unknown name: none), freeing and making its data.
void QoRdrSurvSetCriterion(QoTRdrSurvExt* ext, const char* name, QoWord objectData, QoErr& err);
// Frees a ranking list.
void QoRdrSurvFreeList(QoTList* list);

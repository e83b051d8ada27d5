// The radar's graphics (the bistatic transmitter's lines to the radar and, during access
// animation, to the target) and the value getters of the surveillance criteria.
#pragma once
#include <cstdint>

#include "addons/radar/QoRdr.h"
#include "core/QoUtObject.h"

// The graphics table (InitGfx, RemoveGfx, ParentSeg, ClearGfx, ClearAnimGfx, UpdateProjGfx,
// RemoveAnimGfx, ObjectPicked, Color).
const QoTMethod* QoRdrGfxMethods(int32_t* count);
// AnimCycle of the class and InviewAnimGfxFrom of its access table.
QoWord QoRdrAnimCycle(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoRdrInviewAnimGfxFrom(const char* path, QoWord data, QoWord arg, QoErr& err);

// A criterion's value at one state: (criterion data, state, time, target data, radar data).
using QoTRdrSurvGetFn = double (*)(void* criterionData, const QoTRdrState* state, double time,
                                   QoWord target, QoWord radar, QoErr& err);
struct QoTRdrGetter {
  const char* name;
  QoTRdrSurvGetFn get;
  int32_t sense;      // 0 smaller is better, 1 larger
  int32_t valueType;  // 0 real, 1 integer
  int32_t unitDim;
  int32_t sar;  // 1: a SAR criterion, 0 search/track
};
// The 13 getters in the order of their registration.
const QoTRdrGetter* QoRdrGetters(int32_t* count);

// "SurvListValidObj<criterion>": a radar answers its search/track (or SAR) switch, any other
// object its ValidSrchTrkTarget (or ValidSarTarget).
QoWord QoRdrSurvValidSrchTrk(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoRdrSurvValidSar(const char* path, QoWord data, QoWord arg, QoErr& err);

// Access in bulk: from an object (and the access-capable objects below it) to every other
// access-capable object of its scenario.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"

// The argument of AllAccess.
struct QoTIvAllAccessRequest {
  QoTList* result;     // path texts, filled in
  int32_t stageMode;   // passed on
  int32_t reuse;       // passed on; removes duplicates when the list is made here
  int32_t createList;  // 1: make a new sorted text list into `result` (reset to 0)
};

// Handler of AllAccess for the AccessConstraints extension and the scenario; answers the list.
QoWord QoIvAllAccess(const char* path, QoWord data, QoWord arg, QoErr& err);
// AllAccess alone, for the scenario's table.
const QoTMethod* QoIvAllAccessMethods(int32_t* count);
// AccessClasses and AllAccess, for the scenario's table.
const QoTMethod* QoIvScenarioAccessMethods(int32_t* count);

// TLEFILELOAD: satellites, or one vehicle's element sets, from a two-line element file; and
// the satellite database's making of propagated satellites from element sets.
#pragma once
#include "core/QoRmtMsg.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"

struct QoTTleLoadOptions {
  int32_t propagate;  // 1 PROPON, 0 PROPOFF
  int32_t unused;
  double step;       // s
  double* interval;  // start, stop (epoch seconds), or null
  int32_t constellation;
  const char* constellationName;  // or null
  int32_t merge;                  // a satellite of the same name takes the set as a further one
};

// The scenario's TLEFILELOAD <file> [key | PROPON step "start" "stop" | PROPOFF] ...; sets the
// command's status.
void QoScRmtTleFileLoad(const char* path, QoTRmtMsg* msg);

// One satellite per element set (QoTTle) of the list below the scenario, named after the
// set; with the merge flag an existing satellite of that name gets the set as a further one.
// Propagates them over the options' interval with its step when asked, and gathers the new
// ones into the named constellation when asked and there are two or more. Answers the list
// of the new satellites' data (entries not owned) or null; err the first failure.
QoTList* QoGdLoadTleVehicles(const char* scenarioPath, QoTList* sets,
                             const QoTTleLoadOptions* options, QoErr& err);

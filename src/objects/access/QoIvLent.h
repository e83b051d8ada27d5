// The access search of one pair on state tables the caller lends, for worker threads.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "objects/access/QoIvState.h"

// The two ends of a search on lent tables: data records (handed to the evaluators only) and
// state tables the caller owns.
struct QoTIvLentEnds {
  QoWord fromData, toData;
  const QoTIvDynStateData* fromTables;
  const QoTIvDynStateData* toTables;
};

// One pair's access over the considered list on lent tables: it sends no message, posts no
// error and touches no object, so every evaluator of the constraints must be one that does
// none of these either; interval constraints are refused (2011). Takes the constraint list
// over (copies whose prepared data the caller lends: it is never freed here). The scratch
// records (zeroed at first, their paths null) keep their arrays from one search to the
// next; free them with QoIvObjGridFree. Answers the intervals; err 2016 when the tables fall
// short, as QoIvComputeAccess.
QoTList* QoIvSearchLent(const QoTList* considered, QoTList* constraints, int32_t stageMode,
                        const QoTIvLentEnds* ends, QoTIvObjState* fromScratch,
                        QoTIvObjState* toScratch, QoErr& err);

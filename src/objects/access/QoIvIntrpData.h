// State tables of the two objects of a computation on one adaptive time grid.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "objects/access/QoIv.h"

// Builds both records' tables over the working list: 0, 2012 or 2016 (tables in part).
void QoIvBuildStateTables(QoTList* working, QoTIvStage* stage, QoTIvObjState* from,
                          QoTIvObjState* to, QoErr& err);
// Rebuilds the tables over a working list inside the tabulated one, keeping interior points.
void QoIvNarrowStateTables(QoTList* working, QoTIvStage* stage, QoTIvObjState* from,
                           QoTIvObjState* to, QoErr& err);
double QoIvGridStep(double time, uint32_t fromStates, uint32_t toStates,
                    const QoTIvStateCache* from, const QoTIvStateCache* to, double angleStep,
                    QoErr& err);
void QoIvObjTablesAlloc(int32_t capacity, QoTIvObjState* from, QoTIvObjState* to,
                        uint32_t fromStates, uint32_t toStates, int32_t grow, QoErr& err);
// The record's per-point arrays (not the shared times and ranges).
void QoIvObjTablesFree(QoTIvObjState* record, QoErr& err);
// The shared times and ranges too, and the capacity.
void QoIvObjGridFree(QoTIvObjState* from, QoTIvObjState* to, QoErr& err);
// Grid points stored by the table builds and narrowings since the caller last zeroed it.
int64_t& QoIvGridPointCount();

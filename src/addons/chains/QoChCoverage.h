// Chains and constellations as coverage assets: a constellation covers through each of its
// members; a chain through its last object while the whole chain is available, or, ending in
// a constellation, through each member while it takes part in a complete strand. The
// covered times of one object come from the coverage module's generic asset computation.
#pragma once
#include "addons/coverage/QoCov.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"

// The request is the coverage module's (QoTCvComputeRequest): its availability list names an
// asset in each interval's extra word (0 for all), its sub-asset list holds the per-member
// entries whose point and region constraint caches are the two status words, the target
// kind selects between them, and the constraint cache is the asset's own status word.

// The generic asset computation: a new interval list of the times the object covers; the
// callee writes the request's constraint cache.
using QoTChCovAssetFn = QoTList* (*)(const char* path, QoWord data, QoTCvComputeRequest* request,
                                     QoErr& err);
// Tests put a stand-in in place of the coverage module's own computation (null: the module's).
void QoChSetCoverageAssetFn(QoTChCovAssetFn fn);

// The coverage entries of Chain (ValidCoverageObject, ComputeCoverage, CoverageChildren,
// AvailableTimes) and of Constellation (the first three).
const QoTMethod* QoChChainCoverageMethods(int32_t* count);
const QoTMethod* QoChConstellationCoverageMethods(int32_t* count);

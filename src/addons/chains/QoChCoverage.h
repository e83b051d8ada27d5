// Chains and constellations as coverage assets: a constellation covers through each of its
// members; a chain through its last object while the whole chain is available, or, ending in
// a constellation, through each member while it takes part in a complete strand. The
// covered times of one object come from the coverage module's generic asset computation,
// reached through the small interface below.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"

// One asset's two status words in the caller's request.
struct QoTChCovEntry {
  int32_t status1;
  int32_t status2;
};

// What the chain entries read of the caller's coverage request.
struct QoTChCovRequest {
  QoWord first;
  QoTList* availability;  // intervals; extra: the asset's data record, 0 for all assets
  QoTList* entries;       // QoTChCovEntry per sub-asset, in member order
  int32_t selector;       // 1: the first status word of each entry
  int32_t status;         // the asset's own status word (a chain ending in an object)
};

// The request of one object handed to the generic computation; the callee writes the status.
struct QoTChCovAssetRequest {
  QoWord first;
  int32_t flags[3];        // 1, 1, 1
  QoTList* restriction;    // the times the object may cover in; null: no restriction
  int32_t selector;
  int32_t status;
};

// The generic asset computation: a new interval list of the times the object covers.
using QoTChCovAssetFn = QoTList* (*)(const char* path, QoWord data, QoTChCovAssetRequest* request, QoErr& err);
// The coverage module installs its computation (null: none; ComputeCoverage answers null).
void QoChSetCoverageAssetFn(QoTChCovAssetFn fn);

// The coverage entries of Chain (ValidCoverageObject, ComputeCoverage, CoverageChildren,
// AvailableTimes) and of Constellation (the first three).
const QoTMethod* QoChChainCoverageMethods(int32_t* count);
const QoTMethod* QoChConstellationCoverageMethods(int32_t* count);

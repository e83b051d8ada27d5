// The rest of the Access class: reaction to changes of its ends, recomputation, the time
// period, step and epoch shift, its block of the scenario's access file, and the bulk
// removal of accesses.
#pragma once
#include <cstdio>
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"

// REFNOTIFY, AccessSave, AccessLoad, Compute, Recompute, TimePeriod, StepSize and
// EpochUpdate, added to the class beside its NEW, UNLOAD and readers.
const QoTMethod* QoIvAccFileMethods(int32_t* count);
// RemoveAllAccess and its browser tool "UiToolRemove Accesses", for the scenario's table.
const QoTMethod* QoIvRemoveAllAccessMethods(int32_t* count);
QoWord QoIvRemoveAllAccess(const char* path, QoWord data, QoWord arg, QoErr& err);

// Reads the access blocks of an open access file (after its version line). A block whose
// pair cannot be computed is posted as a warning naming both paths and passed over; the
// answer is the first such failure, 0 when every block was read.
void QoIvAccessFileLoad(FILE* stream, QoErr& err);

// The hooks of the report commands over object paths: the computed (temporary) access of
// the pair, and the readable label of a pair.
QoWord QoIvAccessFinder(const char* fromPath, const char* toPath, int32_t* temporary, QoErr& err);
std::string QoIvAccessLabeler(const char* fromPath, const char* toPath);

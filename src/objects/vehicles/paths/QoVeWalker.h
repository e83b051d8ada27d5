// The Walker constellation generator: copies of one satellite (the seed) placed in a pattern
// of planes and phases, and their removal.
#pragma once
#include <cstdint>
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtList.h"

// Creates P x S copies of the seed beside it and propagates them over the seed's interval.
// The caller owns the list (QoUtListDeleteShallow); the objects own the records.
QoTList* QoVeWalkerCreate(const char* seedPath, int32_t planes, int32_t satsPerPlane, int32_t mode,
                          int32_t phasing, double phaseValue, double nodeValue,
                          int32_t colorByPlane, QoErr& err);

// Satellite method: removes the copies of the seed (or of a copy's seed).
QoWord QoVeUnloadWalker(const char* path, QoWord data, QoWord arg, QoErr& err);

// Rewrites the Name line of the top block of dir/newName+suffix to the new name.
void QoVeWalkerRenameInFile(const char* dir, const char* prevName, const char* newName,
                            const char* suffix, QoErr& err);

// The scratch folder of the last run (gone once the run ends); for tests.
const std::string& QoVeWalkerLastScratch();

// The animation cycle's record and the frame-capture file names.
#pragma once
#include <string>

#include "objects/scenario/QoScen.h"

// The record of one cycle at time t: the map fields from the first map window, zero
// without one.
void QoScFillAnimData(const QoTScenario* sc, double t, QoTAnimCycleData* rec);
// The base name followed by the frame number padded with zeros to `digits` characters;
// the base name alone when digits is below 1.
std::string QoScFrameFileName(const char* baseName, int32_t digits, int32_t frame);

// Forgets the cached IsCST answer (tests).
void QoScAnimResetForTest();

// The animation cycle's record and the frame-capture file names.
#pragma once
#include <cstdint>
#include <string>

#include "objects/scenario/QoScen.h"

// The record of one cycle at time t: the map fields from the first map window, zero
// without one.
void QoScFillAnimData(const QoTScenario* sc, double t, QoTAnimCycleData* rec);
// AnimCycle sent to the scenario at `root` for time t by a sender that changed the graphics
// of the object at `changed` alone. When the last cycle was for the same time and the same
// map, the other objects already show that time: the cycle reaches only the scenario's child
// that holds the changed object (and what lies below it); otherwise it reaches every object.
QoWord QoScAnimCycleChanged(const char* root, const char* changed, double t, QoErr& err);
// The base name followed by the frame number padded with zeros to `digits` characters;
// the base name alone when digits is below 1.
std::string QoScFrameFileName(const char* baseName, int32_t digits, int32_t frame);

// The word the map windows show for the animation's state and mode bits: "Inactive",
// "Paused", "Realtime", "X Realtime", "Loop Mode", "Stop Mode", "Running", decided in that
// order.
const char* QoScAnimStateText(int32_t state, int32_t mode);

// Recordings stopped by a frame that could not be written (a count that only grows), and
// the text of the last: the map, the file and why. A failed frame switches its map's
// recording off and is posted once.
uint32_t QoScAnimFrameFailures();
const std::string& QoScAnimFrameFailure();

// Forgets the cached IsCST answer (tests).
void QoScAnimResetForTest();

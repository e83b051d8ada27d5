// Ephemeris interpolation: the state of a sampled table at any time.
#pragma once
#include "core/QoTypes.h"

enum : QoErr {
  QO_AS_ERR_BEFORE_TABLE = 1021,  // the time lies before the first sample
  QO_AS_ERR_AFTER_TABLE = 1022,   // the time lies after the last sample
};

// Lagrange interpolation of order `order` over the samples around `time`, starting the
// search at `cachedIndex`; answers the sample index found (times[i] <= time < times[i+1]).
// Outside the table the end sample, with 1021 or 1022 (POSVELEXTRAP allows extrapolation);
// 1000 (posted) without times, without both tables, or for a count of 0.
int32_t QoAsPosVelInterp(double time, const double* times, const double* positions,
                         const double* velocities, int32_t count, int32_t cachedIndex,
                         int32_t order, double* posOut, double* velOut, QoErr& err);
// Forgets the environment settings read on the first call (tests).
void QoAsPosVelResetForTest();

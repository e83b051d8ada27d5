// A time grid: t0, t0 + step, ... with t1 itself as the last entry; also any other grid of
// values from start to stop.
#pragma once
#include "core/QoTypes.h"

// The step's sign follows t1 - t0 (its magnitude is used). The count is n + 1 when the span
// is a whole number n of steps, else n + 2; t0 == t1 gives the one time t1. *times receives
// a new array (QoMMemAlloc, the caller's) when times is not null; count may be null.
// 3 for a zero or non-finite step or a non-finite end, 4 when both outputs are null, 1 when
// the grid would not fit a 32-bit count.
void QoUtTimeGrid(double t0, double t1, double step, double** times, int32_t* count, QoErr& err);
// The same grid under the name the geometry callers use: start to stop by |step|, the
// direction taken from start and stop, stop itself last; 3 for a zero step.
void QoUtMakeGrid(double start, double stop, double step, double** values, int32_t* count,
                  QoErr& err);

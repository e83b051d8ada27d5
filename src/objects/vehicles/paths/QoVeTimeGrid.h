// The propagation time grid: start, start + step, ... up to and exactly including stop.
#pragma once
#include "core/QoTypes.h"

// A new array (QoMMemAlloc, the caller's) in *times and its length in *count. A step that is
// not positive (or not finite) takes 60 s; a stop before start is refused with 4000.
void QoVeTimeGrid(double start, double stop, double step, double** times, int32_t* count,
                  QoErr& err);

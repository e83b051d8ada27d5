// Sampling an interval into the caller's buffer: the times QoUtIntervalSampleTimes gives, for
// providers that sample piece after piece and keep one buffer for all of them.
#pragma once
#include <vector>

#include "time/QoUtInterval.h"

// The times of the element at the step in `times` (cleared first); false with err set where
// QoUtIntervalSampleTimes fails.
bool QoUtIntervalSampleTimesInto(QoTUtInterval* element, double step, std::vector<double>& times,
                                 QoErr& err);

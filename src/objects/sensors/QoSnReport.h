// The Sensor class's report data providers: SwathPts, BoreIntersectPts and AzElMaskData.
#pragma once
#include "core/QoUtObject.h"

const QoTMethod* QoSnReportMethods(int32_t* count);

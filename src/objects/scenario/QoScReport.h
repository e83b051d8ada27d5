// Report data providers of the scenario.
#pragma once
#include <cstdint>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"

struct QoTScReportProvider {
  const char* display;
  const char* service;
  uint32_t flags;
};

// The handlers of the providers in the build, for the Scenario class.
const QoTMethod* QoScReportMethods(int32_t* count);
// Their registry rows, in registration order.
const QoTScReportProvider* QoScReportProviders(int32_t* count);

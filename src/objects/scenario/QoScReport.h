// Report data providers of the scenario.
#pragma once
#include <cstdint>
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"

struct QoTScReportProvider {
  const char* display;
  const char* service;
  uint32_t flags;
};

// What "Out Of Date TLE" reports on: the sets of the file whose epoch lies before the time.
// One per process; a request carries it as its data and never frees it.
struct QoTRpOldTleCriteria {
  std::string file;
  double criteriaTime = 0;  // epoch seconds
  int32_t made = 0;         // the file has been given its default
};
QoTRpOldTleCriteria& QoScOldTleCriteria();
// Asks the user for the criteria of a request whose data is the criteria record (installed
// by the windows; without it the record is used as it is).
struct QoTRpSvcRequest;
using QoTScOldTleAsk = void (*)(const char* path, QoTRpSvcRequest* request);
void QoScSetOldTleAsk(QoTScOldTleAsk ask);
void QoScOldTleCriteriaResetForTest();

// The handlers of the providers in the build, for the Scenario class.
const QoTMethod* QoScReportMethods(int32_t* count);
// Their registry rows, in registration order.
const QoTScReportProvider* QoScReportProviders(int32_t* count);

// The scenario's epoch, time period and date commands: SETEPOCH, GETTIMEPERIOD,
// SETTIMEPERIOD and CONVERTDATE. Dates come and go in the connection's date format, except
// that CONVERTDATE names both formats.
#pragma once
#include <cstdint>

#include "core/QoRmtMsg.h"

void QoRmtTimeSetEpoch(const char* path, QoTRmtMsg* msg);
void QoRmtTimeGetTimePeriod(const char* path, QoTRmtMsg* msg);
void QoRmtTimeSetTimePeriod(const char* path, QoTRmtMsg* msg);
void QoRmtTimeConvertDate(QoTRmtMsg* msg);
// The date-format unit a CONVERTDATE keyword (upper case) names, or -1.
int32_t QoRmtTimeDateKeyword(const char* keyword);

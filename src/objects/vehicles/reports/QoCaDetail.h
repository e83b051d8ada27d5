// One close approach of a vehicle, as the close-approach extension's DetailsList gives it:
// one record per interval of a kept access; the caller owns the list and its records.
#pragma once
#include <cstdint>

#include "core/QoTypes.h"

struct QoTCaDetail {
  QoWord target;  // the other object's data record, or 0
  double start;   // epoch seconds
  double stop;
  double minRangeTime;
  double minRange;       // m
  double blackoutStart;  // launch-window offsets, seconds from the close-approach interval start
  double blackoutStop;
  double minRangeLaunch;
  int32_t launchWindow;  // 1: the three offsets above are valid
};

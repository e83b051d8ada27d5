// The animation clock's record: one process-wide clock, and a copy in the scenario's data
// and in the Application's defaults.
#pragma once
#include "core/QoTypes.h"

// Mode bits.
enum : int32_t {
  QO_ANIM_NORMAL = 1,
  QO_ANIM_REALTIME = 2,
  QO_ANIM_LOOP = 4,
  QO_ANIM_STOP_AT_END = 8,
  QO_ANIM_HIGHSPEED = 16,
  QO_ANIM_XREALTIME = 32,
};

struct QoTAnimAttr {
  QoWord root;          // data record of the animation root
  double startTime;     // epoch seconds
  char* startTimeText;  // owned or null
  double runWallStart;
  double endTime;
  char* endTimeText;  // owned or null
  double currentTime;
  double timeStep;
  double refreshDelta;
  double xRealTime;
  int32_t state;      // 0 stopped, 1 running, 2 paused
  int32_t direction;  // 0 forward, 1 reverse
  int32_t mode;
  int32_t frameCount;
  double realTimeOffset;
  int32_t timeJump;
  double timeAtRunStart;
};

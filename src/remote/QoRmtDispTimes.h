// The DisplayTimes extension: the commands that tell an object drawn on the maps when to show
// itself (always, never, inside display intervals or while it has access to chosen objects).
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtObject.h"

// RemoteMessage: CLEARDSPINTERVALS, LOADDSPINTERVALS, ADDDSPINTERVALS, SHOW, SETDSPFLAG,
// GETDSPFLAG and ADDDSPACCESSOBJ; other words are left to the class's own handler.
QoWord QoRmtDispTimesRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err);
const QoTMethod* QoRmtDispTimesMethods(int32_t* count);

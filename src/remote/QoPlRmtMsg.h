// The command handler of planets.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtObject.h"

QoWord QoPlRmtMsgRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err);
const QoTMethod* QoPlRmtMsgMethods(int32_t* count);  // RemoteMessage

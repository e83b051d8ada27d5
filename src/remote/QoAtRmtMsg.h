// The command handler of area targets.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtObject.h"

struct QoTAreaTarget;

QoWord QoAtRmtMsgRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err);
const QoTMethod* QoAtRmtMsgMethods(int32_t* count);  // RemoteMessage
// Rebuilds the boundary points of an ellipse boundary around the centre, in 3° steps.
void QoAtRmtBuildEllipse(QoTAreaTarget* at, QoErr& err);

// The command handler of sensors: colour, projection, persistence, optics, constraints,
// swaths and renaming here; pattern definition and pointing in QoSnRmtDefine.h and
// QoSnRmtPoint.h.
#pragma once
#include "core/QoRmtMsg.h"
#include "core/QoTypes.h"
#include "core/QoUtObject.h"

QoWord QoSnRmtMsgRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err);
// The Sensor class rows: RemoteMessage and the definition and pointing handlers.
const QoTMethod* QoSnRmtMsgMethods(int32_t* count);

// The setter message SETCONSTRAINT sends for the (upper-case) constraint word.
const char* QoSnRmtConstraintSetter(const char* word);

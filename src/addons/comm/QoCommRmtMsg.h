// The RemoteMessage handlers of the Transmitter and Receiver classes.
#pragma once
#include "core/QoUtObject.h"

const QoTMethod* QoXmtrRmtMethods(int32_t* count);
const QoTMethod* QoRcvrRmtMethods(int32_t* count);

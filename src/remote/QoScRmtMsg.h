// The scenario's command handler: the words whose subsystems are in the build.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtObject.h"

QoWord QoScRmtMsgRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err);
const QoTMethod* QoScRmtMsgMethods(int32_t* count);  // RemoteMessage
// Forgets the window information kept by BATCHGRAPHICS OFF.
void QoScRmtMsgResetForTest();

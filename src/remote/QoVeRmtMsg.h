// The command handler the six vehicle classes share: it routes each command word to its
// group (state, position, attitude, event) and carries out the small commands itself.
#pragma once
#include "core/QoRmtMsg.h"
#include "core/QoTypes.h"
#include "core/QoUtObject.h"

// RemoteMessage (vehicle path, vehicle record, QoTRmtMsg, &err). Only a failing POSITION
// sets err (4000) and answers null.
QoWord QoVeRmtMsgRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err);
const QoTMethod* QoVeRmtMsgMethods(int32_t* count);  // RemoteMessage

// A vehicle command carried out by a group of its own.
using QoVeRmtCmdFn = void (*)(const char* path, QoWord data, QoTRmtMsg* msg);

// The redraw after a change to animated graphics, when the connection asks for redraws: the
// vehicle and its children draw, then, unless the animation says it redraws itself, the
// animated graphics are cleared and the windows updated.
void QoVeRmtRedrawAnimated(const char* path, const QoTRmtMsg* msg);

// 1 when PYX_IPCPASSPROCESS was set at the first vehicle command of the run: each streamed
// point then recomputes the passes in place of stretching the display interval.
int32_t QoVeRmtPassProcess();
// The pass-process flag is read again at the next command (tests).
void QoVeRmtMsgResetForTest();

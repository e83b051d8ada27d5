// The window-system services the core is written against, on the program's event loop: a
// blocking pump step, timers without a window, and socket activity delivered as the socket
// message to QoUiSocketDispatch. The animation clock's tick driver is the clock's own
// (time/QoUtAnim.h).
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtIOChannel.h"
#include "core/QoUtList.h"

// Timer procedure: (window, message, timer id, time); the services pass 0, 0, id, 0.
using QoTUiTimerProc = void (*)(QoWord window, uint32_t message, QoUWord id, uint32_t time);

// The message that carries socket activity; wParam the socket, lParam the event.
constexpr uint32_t QO_UI_SOCKET_MSG = 0x470;
enum : uint32_t { QO_UI_FD_READ = 0x01, QO_UI_FD_CLOSE = 0x20 };

// A socket registration, owned by these services and handed to the registrant as its handle.
struct QoTUiSocketReg {
  int32_t socket;
  QoTUtIOChannel* channel;
  QoWord userData;
};
// Called with the registration in all three places; the result is ignored.
using QoTUiSocketFn = int32_t (*)(QoTUiSocketReg* a, QoTUiSocketReg* b, QoTUiSocketReg* c);

// Blocks until something is ready and dispatches it; answers how many callbacks ran.
int32_t QoUiWaitMessage();
uint32_t QoUiSetTimer(uint32_t periodMs, QoTUiTimerProc proc, QoWord unused);
// 1 for id 0 (nothing to do), else 0.
int32_t QoUiKillTimer(uint32_t id);

int32_t QoUiSocketRegister(QoTUtIOChannel* channel, QoTUiSocketFn callback, QoWord userData,
                           QoTUiSocketReg** registration);
int32_t QoUiSocketDispatch(uint32_t message, QoUWord wParam, QoWord lParam);
int32_t QoUiSocketUnregister(QoTUiSocketReg** registration);

// Forgets the socket list (tests; the registrations themselves stay the registrants').
void QoUiPyxSystemResetForTest();

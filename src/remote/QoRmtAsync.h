// Asynchronous notices of objects that appear, go and are renamed, for connections that
// asked for them, and the pick requests of asynchronous connections.
#pragma once
#include "core/QoRmtMsg.h"
#include "core/QoTypes.h"
#include "core/QoUtObject.h"

struct QoTRmtAsyncReg {
  char* name;
  char* identifier;
  int32_t kind;  // 0 all, 1 presence, 2 state
};
struct QoTRmtAsyncNotice {
  char* path;
  char* previous;
  int32_t kind;
  int32_t event;  // 0 created, 1 unloaded, 2 renamed
};
struct QoTRmtAsyncPick {
  QoTRmtAsyncPick* next;
  int32_t repeat;
  char* name;
  QoWord requester;
  char* identifier;
  QoTRmtConnection* conn;
};

// The Application's AsyncIPC table and the one shared by the object classes.
const QoTMethod* QoRmtAsyncAppMethods(int32_t* count);
const QoTMethod* QoRmtAsyncObjMethods(int32_t* count);
QoTRmtAsyncReg* QoRmtAsyncRegister(int32_t kind, QoTList* regs, const char* appPath, QoTRmtMsg* m);
// 0 failed or nothing to do, 1 a request was pushed, 2 the newest one was cancelled.
int32_t QoRmtAsyncPickRequest(QoWord requester, QoTRmtMsg* m, QoTRmtAsyncPick** head);
// The pick requests of the scenario's picks.
QoTRmtAsyncPick** QoRmtAsyncPickStack();
void QoRmtAsyncResetForTest();

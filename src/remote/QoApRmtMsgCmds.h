// The Application's commands and the object creation and removal commands behind them.
#pragma once
#include <string>

#include "core/QoRmtMsg.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"

// The Application's RemoteMessage and AddBranchToString (argument: char** text).
QoWord QoApRmtMsgAppRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoApRmtMsgAddBranchToString(const char* path, QoWord data, QoWord arg, QoErr& err);

// Each answers 0 on success.
int32_t QoApRmtMsgNew(const char* path, const char* args, int32_t graphics, QoTList** pending);
int32_t QoApRmtMsgLoad(const char* path, const char* args, int32_t graphics, QoTList** pending,
                       QoTRmtConnection* conn);
// RELOAD of an object that exists: its state and attitude read anew from the file, which
// must be the one the vehicle reads (<folder>/<name><class suffix>); the file is read through
// before anything is deleted, and the former path is kept when the new one does not load.
int32_t QoApRmtMsgReloadState(const char* app, const std::string& objPath, const std::string& file,
                              int32_t graphics);
int32_t QoApRmtMsgSave(const char* path, QoWord data, const char* args);
int32_t QoApRmtMsgUnload(const char* path, const char* args, QoTRmtConnection* conn);
int32_t QoApRmtMsgRemoveReportWindows(const char* path, const char* args, QoTRmtConnection* conn);
int32_t QoApRmtMsgBrowserObject(const char* path, const char* args, QoTRmtConnection* conn);
// The rule for new object names (the Application's); until one is set any name is taken.
void QoApRmtMsgSetNameCheck(int (*check)(const char* name));
// 1 when the name passes that rule.
int32_t QoApRmtMsgValidName(const char* name);
// Takes an unloaded object's data record out of every connection's pending-object list.
void QoApRmtMsgForgetPending(QoWord data);

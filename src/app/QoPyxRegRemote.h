// Start-up rows of the remote command interface: the Application's remote methods, the
// asynchronous-command extension, the constraint setters and access commands of the
// classes of the build, and the Star's commands.
#pragma once
#include <span>
#include <vector>

#include "app/QoPyxRegister.h"
#include "core/QoTypes.h"

// The Application's RemoteMessage, RMHInit, RMHCheck, RMHClean, IPCAsyncWrite,
// IPCCmdInProgress and AddBranchToString.
const QoTMethod* QoPyxRemoteAppMethods(int32_t* count);
// The AsyncIPC rows of the given classes (Application first).
std::vector<QoTPyxTableRow> QoPyxRemoteAsyncRows(std::span<const QoTPyxClassImpl> classes);
// Adds the setters, access commands and Star commands to the classes that are registered.
void QoPyxRegisterRemote(QoErr& err);

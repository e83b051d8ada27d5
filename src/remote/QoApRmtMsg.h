// The remote command interface: the table of connections (TCP peers and command files), the
// poll that accepts and serves them, control words, dispatch to the object a command names,
// and the acknowledgements, replies and asynchronous packets sent back. A connection's own
// reading, framing and output queue are in QoRmtConnection.h.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/QoRmtMsg.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "remote/QoRmtConnection.h"
#include "remote/QoRmtSettings.h"
#include "units/QoDbUnitsBlock.h"

// Codes of the connection layer.
enum : QoErr {
  QO_RMT_ERR_CONTROL = 14006,      // invalid control path or word
  QO_RMT_ERR_NOT_ALLOWED = 14007,  // not allowed, not listening, table full, socket failure
  QO_RMT_ERR_BIND = 14008,
  QO_RMT_ERR_READ = 14009,
};
// ---- Application methods
QoWord QoApRmtMsgRMHInit(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoApRmtMsgRMHCheck(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoApRmtMsgRMHClean(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoApRmtMsgInProgress(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoApRmtMsgAsyncWrite(const char* path, QoWord data, QoWord arg, QoErr& err);

// ---- connections
// The command line's port: a TCP listener on that port (the text kept as the socket name);
// -1 and nothing changed for a port outside the range. Connections are allowed elsewhere.
int32_t QoApRmtMsgSetPort(QoTRmhInfo* settings, const char* port);
void QoApRmtMsgOpenServer(QoTRmhInfo* settings, QoErr& err);
void QoApRmtMsgPollTimer(uint32_t timerId);
void QoApRmtMsgAccept(const char* path, QoWord data, QoTRmhInfo* settings, QoErr& err);
void QoApRmtMsgAddConnection(QoTRmhInfo* settings, QoTRmtConnection* conn);
int32_t QoApRmtMsgAddFileConnection(const char* appPath, QoWord data, const char* fileName,
                                    QoErr& err);
void QoApRmtMsgServeConnections(const char* path, QoWord data, QoTRmhInfo* settings, QoErr& err);
void QoApRmtMsgCloseConnection(QoTRmtConnection* conn, QoErr& err);
void QoApRmtMsgDisconnectAll(QoErr& err);
void QoApRmtMsgShutdown(QoTRmhInfo* settings, QoErr& err);

// Watches a socket connection on the event loop for what it waits for now: its commands, or
// the peer taking its queued output.
void QoApRmtMsgWatchConnection(QoTRmtConnection* conn);

// ---- one command
// Takes one command apart and answers it: by the connection itself (its unit and control
// words) or by the object its path names. False when the rest of the read must not be served.
bool QoApRmtMsgRunCommand(const char* path, QoTRmtConnection* conn, char* command, QoErr& err);
// Answers the line the framing found too long (a NACK, the cause in the log).
void QoApRmtMsgRefuseLine(QoTRmtConnection* conn);
int32_t QoUtRmtMsgSetUnits(const char* keyword, int32_t* timeUnit, int32_t* dateUnit,
                           int32_t* distUnit);

// ---- replies
struct QoTRmtAsyncMsg {
  int32_t nameLength;
  const char* name;
  const char* identifier;
  int32_t dataLength;
  const char* data;
  QoTRmtConnection* conn;
};
constexpr int32_t QO_RMT_ASYNC_HEADER = 42;
constexpr int32_t QO_RMT_ASYNC_MAX = 9999;
constexpr int32_t QO_RMT_REPLY_HEADER = 40;
void QoApRmtMsgSendAck(QoTRmtConnection* conn, const QoTRmtMsg* msg, char* header);
// Sends what the handler left in the record and frees it (text and list, both).
void QoApRmtMsgSendReply(QoTRmtConnection* conn, QoTRmtMsg* msg);
int32_t QoApRmtMsgSendAsync(const QoTRmtAsyncMsg* req, int32_t count, int32_t number);
// Fills a 42-byte packet header; names over 15 and identifiers over 6 characters are cut.
void QoApRmtMsgFormatAsyncHeader(char* header, const char* name, const char* identifier,
                                 int32_t count, int32_t number, int32_t length);

// ---- start-up
// Holds every connection's commands back while the start-up load runs (nested calls count):
// peers are accepted and wait, their commands are read and run once the last hold is let go.
// A load pumps the event loop (its progress); a command served under it could unload the
// scenario being read.
void QoApRmtMsgHoldCommands(bool hold);
bool QoApRmtMsgCommandsHeld();

// ---- state for the program and tests
// The connection table (MaxConnections entries) and its size; null before the first accept.
QoTRmtConnection* QoApRmtMsgTable(int32_t* count);
// The port the listener is bound to, or -1.
int QoApRmtMsgListenPort();
// 1 while the interface listens or has an open connection.
int32_t QoApRmtMsgRunning();
// Counts of the commands run through the file connections of this run, and of those that
// failed (pyx --run answers from them).
void QoApRmtMsgFileCounts(int32_t* run, int32_t* failed);
// Called when TERMINATE has stopped the interface (a headless program then ends).
void QoApRmtMsgSetStopHook(void (*fn)());
// Called after each command of a command file with the command, whether it succeeded and
// the cause of a failure; answering false ends the file there (a run spread over several
// processes stops where they do not agree). Null: none.
using QoTRmtFileCommandHook = bool (*)(const char* command, bool ok, const char* cause);
void QoApRmtMsgSetFileCommandHook(QoTRmtFileCommandHook fn);
bool QoApRmtMsgFileCommandDone(const char* command, bool ok, const char* cause);
void QoApRmtMsgRunStopHook();
// Stands in for the lookup of a peer's owner (1 found with uid, 0 another host, -1 unknown).
void QoApRmtMsgSetPeerOwnerForTest(int (*fn)(int fd, unsigned* uid));
void QoApRmtMsgResetForTest();

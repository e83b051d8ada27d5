// The remote command interface: connections (TCP peers and command files), the poll that
// accepts and serves them, framing of the commands, control words, dispatch to the object a
// command names, and the acknowledgements, replies and asynchronous packets sent back.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "remote/QoRmtSettings.h"
#include "core/QoRmtMsg.h"
#include "units/QoDbUnitsBlock.h"

// Codes of the connection layer.
enum : QoErr {
  QO_RMT_ERR_CONTROL = 14006,    // invalid control path or word
  QO_RMT_ERR_NOT_ALLOWED = 14007,  // not allowed, not listening, table full, socket failure
  QO_RMT_ERR_BIND = 14008,
  QO_RMT_ERR_READ = 14009,
};
enum : int32_t { QO_RMT_TYPE_UNIX = 0, QO_RMT_TYPE_TCP = 1, QO_RMT_TYPE_FILE = 5 };
constexpr int32_t QO_RMT_BUFFER = 1024;

struct QoTRmtReadBuffer {
  char* fill;        // next free byte of buffer
  int32_t capacity;  // 1024
  char buffer[QO_RMT_BUFFER + 1];
  char output[QO_RMT_BUFFER + 1];  // the complete text last taken
  int32_t discarding;  // an over-long line is being dropped up to its line end
  int32_t refuse;      // that line ended: refuse it once
};

struct QoTRmtConnection {
  int32_t number;
  int32_t active;
  int32_t async;
  int32_t asyncAllowed;
  int32_t verbose;
  int32_t echo;
  int32_t acknowledge;
  int32_t dataReady;
  int32_t writeRetries;
  int32_t graphics;
  QoTList* pending;  // data records of objects made while graphics is 0; entries not owned
  int32_t type;
  char* ackString;
  int32_t ackLength;
  char* nackString;
  int32_t nackLength;
  int32_t error;
  QoTRmtReadBuffer* readBuffer;
  int32_t versionMajor;
  int32_t versionMinor;
  QoTUnitsRec units;  // distance, time and date ids; no abbreviations
  double swStart, swSplit, swTotal;
  int32_t swRunning;  // STOP adds the time since START once
  int socket;
  FILE* cmdFile;
  char* cmdFileName;
  FILE* outFile;
  char* outFileName;
  // Output the peer has not taken yet: sent when the socket is writable again. The bytes
  // before outHead have gone already (a long reply is not moved up after every send).
  std::string* outQueue;
  size_t outHead;
  // The queue may grow to this (0: the plain limit) before the peer counts as reading no
  // replies: a command's own answer is queued whole, however long, and the limit applies
  // to what comes on top of it.
  size_t outLimit;
  int64_t stallSince;  // monotonic ms of the last byte the peer took while output waits
  int32_t readDeferred;  // data came while a command ran: served when it ends
};

// ---- Application methods
QoWord QoApRmtMsgRMHInit(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoApRmtMsgRMHCheck(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoApRmtMsgRMHClean(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoApRmtMsgInProgress(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoApRmtMsgAsyncWrite(const char* path, QoWord data, QoWord arg, QoErr& err);

// ---- connections
void QoApRmtMsgOpenServer(QoTRmhInfo* settings, QoErr& err);
void QoApRmtMsgPollTimer(uint32_t timerId);
void QoApRmtMsgAccept(const char* path, QoWord data, QoTRmhInfo* settings, QoErr& err);
void QoApRmtMsgAddConnection(QoTRmhInfo* settings, QoTRmtConnection* conn);
int32_t QoApRmtMsgAddFileConnection(const char* appPath, QoWord data, const char* fileName,
                                    QoErr& err);
void QoApRmtMsgServeConnections(const char* path, QoWord data, QoTRmhInfo* settings, QoErr& err);
void QoApRmtMsgWrite(QoTRmtConnection* conn, const char* bytes, long length, QoErr& err);
void QoApRmtMsgCloseConnection(QoTRmtConnection* conn, QoErr& err);
void QoApRmtMsgDisconnectAll(QoErr& err);
void QoApRmtMsgShutdown(QoTRmhInfo* settings, QoErr& err);
void QoApRmtMsgNewReadBuffer(QoTRmtConnection* conn, QoErr& err);
char* QoApRmtMsgReadSpace(QoTRmtConnection* conn, int32_t* space);
void QoApRmtMsgFreeReadBuffer(QoTRmtConnection* conn);

// ---- framing and dispatch
void QoApRmtMsgProcessConnection(const char* path, QoWord data, QoTRmtConnection* conn,
                                 QoErr& err);
long QoApRmtMsgRead(QoTRmtConnection* conn, char** text, QoErr& err);
char* QoApRmtMsgExtractText(QoTRmtConnection* conn, long bytes);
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

// ---- state for the program and tests
// The connection table (MaxConnections entries) and its size; null before the first accept.
QoTRmtConnection* QoApRmtMsgTable(int32_t* count);
// The port the listener is bound to, or -1.
int QoApRmtMsgListenPort();
// 1 while the interface listens or has an open connection.
int32_t QoApRmtMsgRunning();
// A socket connection's output still waiting for the peer, in bytes.
size_t QoApRmtMsgQueued(const QoTRmtConnection* conn);
// Counts of the commands run through the file connections of this run, and of those that
// failed (pyx --run answers from them).
void QoApRmtMsgFileCounts(int32_t* run, int32_t* failed);
// Called with each line written to a command file's output (pyx --run prints them).
void QoApRmtMsgSetFileEcho(void (*fn)(const char* text));
// Called when TERMINATE has stopped the interface (a headless program then ends).
void QoApRmtMsgSetStopHook(void (*fn)());
void QoApRmtMsgRunStopHook();
// Stands in for the lookup of a peer's owner (1 found with uid, 0 another host, -1 unknown).
void QoApRmtMsgSetPeerOwnerForTest(int (*fn)(int fd, unsigned* uid));
// Between these, what is written to a socket connection is gathered and leaves in one send.
void QoApRmtMsgBatchBegin(QoTRmtConnection* conn);
void QoApRmtMsgBatchEnd(QoTRmtConnection* conn);
// The queued output beyond which a peer that takes nothing counts as reading no replies
// (0 restores the default of 64 MiB).
void QoApRmtMsgSetQueueLimitForTest(size_t bytes);
void QoApRmtMsgResetForTest();

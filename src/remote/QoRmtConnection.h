// One connection of the remote command interface (a TCP peer or a command file): its record,
// its read buffer and the framing of what it reads into commands, the serving of a read, and
// the output a socket's peer has not taken yet.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "units/QoDbUnitsBlock.h"

enum : int32_t { QO_RMT_TYPE_UNIX = 0, QO_RMT_TYPE_TCP = 1, QO_RMT_TYPE_FILE = 5 };
constexpr int32_t QO_RMT_BUFFER = 1024;

struct QoTRmtReadBuffer {
  char* fill;        // next free byte of buffer
  int32_t capacity;  // 1024
  char buffer[QO_RMT_BUFFER + 1];
  char output[QO_RMT_BUFFER + 1];  // the complete text last taken
  int32_t discarding;              // an over-long line is being dropped up to its line end
  int32_t refuse;                  // that line ended: refuse it once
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
  // Output still to be made, a piece at a time as the peer takes the queue (a long reply
  // list): it appends a piece to the queue and answers 1 while more follows, 0 after the
  // last, -1 when the rest cannot be made (the connection is then closed). Or null.
  std::function<int(std::string&)>* outMore;
  int64_t stallSince;    // monotonic ms of the last byte the peer took while output waits
  int32_t readDeferred;  // data came while a command ran: served when it ends
  int64_t lastHeard;     // monotonic ms of the last bytes from the peer, or of its accept
};

// ---- reading and framing
void QoApRmtMsgNewReadBuffer(QoTRmtConnection* conn, QoErr& err);
char* QoApRmtMsgReadSpace(QoTRmtConnection* conn, int32_t* space);
void QoApRmtMsgFreeReadBuffer(QoTRmtConnection* conn);
// Reads what the connection has (a socket's bytes, a command file's next line) into the read
// buffer; *text is the complete text framed so far, when dataReady is set.
long QoApRmtMsgRead(QoTRmtConnection* conn, char** text, QoErr& err);
char* QoApRmtMsgExtractText(QoTRmtConnection* conn, long bytes);
// Reads and serves the commands of one wake-up: a socket until it holds nothing more (or a
// few milliseconds have gone), a command file one line.
void QoApRmtMsgProcessConnection(const char* path, QoWord data, QoTRmtConnection* conn, QoErr& err);

// ---- output
void QoApRmtMsgWrite(QoTRmtConnection* conn, const char* bytes, long length, QoErr& err);
// Between these, what is written to a socket connection is gathered and leaves in one send.
void QoApRmtMsgBatchBegin(QoTRmtConnection* conn);
void QoApRmtMsgBatchEnd(QoTRmtConnection* conn);
// Output made a piece at a time as the peer takes what went before it: it goes after all
// written so far and before all written later; `more` appends a piece of about 256 KiB and
// answers as outMore does. A socket holds no more than a few pieces at once; any other
// connection takes it all at once.
void QoApRmtMsgWriteFrom(QoTRmtConnection* conn, std::function<int(std::string&)> more);
// A socket connection's output still waiting for the peer, in bytes (1 at least while output
// is still to be made).
size_t QoApRmtMsgQueued(const QoTRmtConnection* conn);
// Sends what waits for the peer; closes the connection when the peer is gone or has taken
// nothing for too long.
void QoRmtConnFlush(QoTRmtConnection* conn);
// Before a socket closes: the gathered output of the command that closes it, then one last
// chance for what the peer has not taken.
void QoRmtConnDrain(QoTRmtConnection* conn);
// Called with each line written to a command file's output (pyx --run prints them).
void QoApRmtMsgSetFileEcho(void (*fn)(const char* text));
// The queued output beyond which a peer that takes nothing counts as reading no replies
// (0 restores the default of 64 MiB).
void QoApRmtMsgSetQueueLimitForTest(size_t bytes);
void QoRmtConnResetForTest();

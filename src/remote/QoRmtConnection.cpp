// One connection of the remote command interface, a socket or a command file: its reading
// into the read buffer, the framing of what was read into commands, the serving of them one by
// one (through the same path for both kinds) and the output queue of a socket.
#include "remote/QoRmtConnection.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/QoMMem.h"
#include "platform/PxSocket.h"
#include "platform/PyxEventLoop.h"
#include "remote/QoApRmtMsg.h"
#include "remote/QoUtRmtMsg.h"

namespace {

// A socket connection whose peer takes nothing for this long while output waits is closed:
// the time the old retry loop slept (1 + 2 + ... + limit + 1 seconds).
int64_t StallLimitMs(const QoTRmtConnection* c) {
  int64_t n = c->writeRetries + 1;
  return n * (n + 1) / 2 * 1000;
}
// Beyond this a peer that sends commands but reads no replies is dropped.
constexpr size_t kMaxQueued = 64u << 20;
// What has gone from the front of a queue is cut away only once it is this much and half
// the queue: a long reply is not moved up after every send.
constexpr size_t kCompactAt = 1u << 20;

// Output made a piece at a time is made again once the queue is below this.
constexpr size_t kRefillBelow = 256u << 10;

struct State {
  // Output of one command gathered so that the acknowledgement and the reply leave together.
  QoTRmtConnection* batchConn = nullptr;
  std::string batch;
  std::function<int(std::string&)> batchMore;  // goes after the batch, when it ends
  size_t queueLimit = kMaxQueued;
  void (*fileEcho)(const char*) = nullptr;
};
State& S() {
  static State s;
  return s;
}

size_t Queued(const QoTRmtConnection* c) {
  return c->outQueue ? c->outQueue->size() - c->outHead : 0;
}

// The peer took the first `sent` bytes of the queue.
void Taken(QoTRmtConnection* c, size_t sent) {
  std::string& q = *c->outQueue;
  c->outHead += sent;
  if (c->outHead >= q.size()) {
    q.clear();  // its block is kept: fresh pages cost more here than the copy they save
    c->outHead = 0;
    c->outLimit = 0;
  } else if (c->outHead >= kCompactAt && c->outHead * 2 >= q.size()) {
    q.erase(0, c->outHead);
    c->outHead = 0;
  }
}

// The output still to be made, made into the queue until it holds `below` bytes (all of it,
// with SIZE_MAX). When the rest cannot be made the connection is closed (with `close`): what
// its peer waits for would never come.
void MakeMore(QoTRmtConnection* c, size_t below, bool close = true) {
  // made whole, it is one command's answer queued whole: the limit is for what comes on top
  if (c->outMore && below == SIZE_MAX)
    c->outLimit = std::max(c->outLimit, Queued(c) + S().queueLimit);
  while (c->outMore && Queued(c) < below) {
    if (!c->outQueue) c->outQueue = new std::string;
    const size_t before = Queued(c);
    const int r = (*c->outMore)(*c->outQueue);
    if (below == SIZE_MAX) c->outLimit += Queued(c) - before;
    if (r > 0) continue;
    delete c->outMore;
    c->outMore = nullptr;
    if (r < 0 && close) {
      QoErr e = 0;
      QoApRmtMsgCloseConnection(c, e);
    }
  }
}

// Makes a batch's output to be made whole into `out`.
void MakeAll(std::function<int(std::string&)>& more, std::string& out) {
  while (more && more(out) > 0) {
  }
  more = nullptr;
}

}  // namespace

void QoRmtConnFlush(QoTRmtConnection* c) {
  if (!c->active || (!Queued(c) && !c->outMore)) return;
  size_t sent = 0;
  int sysErr = 0;
  for (bool more = true; more;) {
    MakeMore(c, kRefillBelow);
    if (!c->active) return;
    const std::string& q = *c->outQueue;
    const size_t waiting = Queued(c);
    size_t took = 0;
    while (took < waiting) {
      long n = pyx::PxSocketSend(c->socket, q.data() + c->outHead + took, waiting - took, sysErr);
      if (n <= 0) break;
      took += static_cast<size_t>(n);
    }
    if (took) Taken(c, took);
    sent += took;
    // the socket took all that was made: make the next piece while it still takes
    more = took == waiting && c->outMore && !sysErr;
  }
  if (sent) c->stallSince = pyx::MonotonicMs();
  QoErr e;
  if (sysErr && sysErr != EAGAIN) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "Connection %d: Error writing to socket, %d",
                   c->number, sysErr);
    QoApRmtMsgCloseConnection(c, e);
    return;
  }
  if (!Queued(c) && !c->outMore) {
    QoApRmtMsgWatchConnection(c);
    return;
  }
  if (pyx::MonotonicMs() - c->stallSince > StallLimitMs(c)) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "Connection %d: Giving up after %d attempts",
                   c->number, c->writeRetries);
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                   "Connection %d: Remote application takes no data, connection closed", c->number);
    c->outQueue->clear();  // it took nothing for so long: no last chance at the close either
    c->outHead = 0;
    delete c->outMore;
    c->outMore = nullptr;
    QoApRmtMsgCloseConnection(c, e);
  }
}

// ---- reading and framing
void QoApRmtMsgNewReadBuffer(QoTRmtConnection* conn, QoErr& err) {
  err = 0;
  auto* b = QoMMemNew<QoTRmtReadBuffer>(err);
  if (!b) return;
  b->capacity = QO_RMT_BUFFER;
  b->fill = b->buffer;
  conn->readBuffer = b;
}

char* QoApRmtMsgReadSpace(QoTRmtConnection* conn, int32_t* space) {
  QoTRmtReadBuffer* b = conn->readBuffer;
  if (!b) {
    if (space) *space = 0;
    return nullptr;
  }
  if (space) *space = b->capacity - static_cast<int32_t>(b->fill - b->buffer);
  return b->fill;
}

void QoApRmtMsgFreeReadBuffer(QoTRmtConnection* conn) {
  QoErr e;
  if (conn->readBuffer) QoMMemFree(conn->readBuffer, e);
  conn->readBuffer = nullptr;
}

long QoApRmtMsgRead(QoTRmtConnection* c, char** text, QoErr& err) {
  err = 0;
  *text = nullptr;
  c->dataReady = 0;
  int32_t space = 0;
  char* at = QoApRmtMsgReadSpace(c, &space);
  if (!at) return -1;
  if (c->type == QO_RMT_TYPE_TCP || c->type == QO_RMT_TYPE_UNIX) {
    int sysErr = 0;
    long n = pyx::PxSocketRecv(c->socket, at, static_cast<size_t>(space), sysErr);
    if (n < 0) {
      if (sysErr == EAGAIN) return -1;
      err = QO_RMT_ERR_READ;
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_RMT_ERR_READ, "Socket read error: %d", sysErr);
      QoErr e;
      QoApRmtMsgCloseConnection(c, e);
      return -1;
    }
    if (n == 0) {
      // the peer has gone: its entry is free for the next one
      QoErr e;
      QoApRmtMsgCloseConnection(c, e);
      return 0;
    }
    c->lastHeard = pyx::MonotonicMs();
    *text = QoApRmtMsgExtractText(c, n);
    return n;
  }
  if (c->type == QO_RMT_TYPE_FILE) {
    for (;;) {
      if (!c->cmdFile || !std::fgets(at, space + 1, c->cmdFile)) {
        QoErr e;
        QoApRmtMsgCloseConnection(c, e);
        return -1;
      }
      long n = static_cast<long>(std::strlen(at));
      const char* p = at;
      while (*p == ' ' || *p == '\t') ++p;
      if (*p == '#' || *p == '\n' || *p == '\r' || *p == 0) {
        // a comment or a blank line, and the rest of it when it was long
        while (n > 0 && at[n - 1] != '\n' && std::fgets(at, space + 1, c->cmdFile))
          n = static_cast<long>(std::strlen(at));
        at[0] = 0;
        continue;
      }
      if (at[n - 1] != '\n' && n >= space) {
        // Longer than the buffer: the rest of it is passed over up to its own line end, so
        // that it cannot swallow the next command, and the line is refused once.
        char rest[256];
        bool ended = false;
        while (!ended && std::fgets(rest, sizeof rest, c->cmdFile))
          ended = std::strchr(rest, '\n') != nullptr;
        QoTRmtReadBuffer* b = c->readBuffer;
        b->fill = b->buffer;
        b->output[0] = 0;
        b->refuse = 1;
        c->dataReady = 1;
        *text = b->output;
        return n;
      }
      // a last line without its line end is complete too
      if (at[n - 1] != '\n' && n < space) {
        at[n++] = '\n';
        at[n] = 0;
      }
      *text = QoApRmtMsgExtractText(c, n);
      return n;
    }
  }
  return -1;
}

char* QoApRmtMsgExtractText(QoTRmtConnection* c, long bytes) {
  QoTRmtReadBuffer* b = c->readBuffer;
  char* start = b->fill;
  b->output[0] = 0;
  if (b->discarding) {
    // the rest of an over-long line is dropped through its line end
    long k = 0;
    while (k < bytes && start[k] != '\n' && start[k] != 0) ++k;
    if (k == bytes) {
      b->fill = b->buffer;
      c->dataReady = 0;
      return b->output;
    }
    b->discarding = 0;
    b->refuse = 1;
    long rest = bytes - k - 1;
    std::memmove(b->buffer, start + k + 1, static_cast<size_t>(rest));
    b->fill = b->buffer;
    start = b->buffer;
    bytes = rest;
    if (bytes == 0) {
      c->dataReady = 1;
      return b->output;
    }
  }
  long lf = -1, nul = -1;
  for (long k = bytes - 1; k >= 0; --k) {
    if (start[k] == '\n') {
      lf = k;
      break;
    }
    if (nul < 0 && start[k] == 0) nul = k;
  }
  long end = -1;  // index within the buffer of the terminator
  if (lf >= 0) {
    end = (start - b->buffer) + lf;
    for (long k = 0; k < end; ++k) {
      char ch = b->buffer[k];
      b->output[k] = ch == 0 || ch == '\r' ? ' ' : ch;
    }
  } else if (nul >= 0) {
    end = (start - b->buffer) + nul;
    for (long k = 0; k < end; ++k) {
      char ch = b->buffer[k];
      b->output[k] = ch == 0 ? '\n' : ch == '\r' ? ' ' : ch;
    }
  } else {
    b->fill = start + bytes;
    c->dataReady = 0;
    if (b->fill - b->buffer >= b->capacity) {
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                     "Connection %d: %s working input buffer overflowed, buffer reset", c->number,
                     "ZEP");
      b->fill = b->buffer;
      b->discarding = 1;
    }
    return b->output;
  }
  b->output[end] = 0;
  long held = (start - b->buffer) + bytes;
  long rest = held - end - 1;
  if (rest > 0) std::memmove(b->buffer, b->buffer + end + 1, static_cast<size_t>(rest));
  b->fill = b->buffer + (rest > 0 ? rest : 0);
  c->dataReady = 1;
  return b->output;
}

namespace {

// Reads once and runs the commands completed by it. Answers the bytes read; `stop` when a
// control word ends the serving of this connection.
long ServeRead(const char* path, QoTRmtConnection* c, QoErr& err, bool& stop) {
  char* text = nullptr;
  long n = QoApRmtMsgRead(c, &text, err);
  if (!c->active || !c->dataReady) return n;
  // The commands are served from a copy: a write that fails on the way closes the
  // connection, and its buffers go with it.
  char work[QO_RMT_BUFFER + 1];
  std::snprintf(work, sizeof work, "%s", text ? text : "");
  if (c->readBuffer->refuse) {
    c->readBuffer->refuse = 0;
    QoApRmtMsgRefuseLine(c);
  }
  // the echo carries the commands taken from this read
  if (c->echo && c->active && n > 0 && *work) {
    QoErr e;
    QoApRmtMsgWrite(c, work, static_cast<long>(std::strlen(work)), e);
  }
  char* rest = work;
  while (rest && c->active && *rest) {
    char* cmd = rest;
    char* sep = std::strchr(rest, ';');
    if (!sep) sep = std::strpbrk(rest, "\n\r");
    if (sep) {
      *sep = 0;
      rest = sep + 1;
    } else {
      rest = nullptr;
    }
    const bool goOn = QoApRmtMsgRunCommand(path, c, cmd, err);
    if (!goOn) stop = true;
    if (!goOn || !c->active) break;
    if (rest && std::strlen(rest) <= 2) break;
  }
  return n;
}

// What one wake-up of a socket reads at most before the other connections get their turn.
constexpr int kReadsPerServe = 64;
constexpr int64_t kServeSliceMs = 5;

}  // namespace

void QoApRmtMsgProcessConnection(const char* path, QoWord, QoTRmtConnection* c, QoErr& err) {
  err = 0;
  // A socket is read until it holds nothing more (a read that did not fill the space left);
  // a command file gives one line per poll.
  // A wake-up also ends after a few milliseconds of commands: the socket stays readable, so
  // the loop comes back to it after the other connections had their turn.
  const int64_t until = pyx::MonotonicMs() + kServeSliceMs;
  for (int round = 0; round < kReadsPerServe && c->active; ++round) {
    int32_t space = 0;
    QoApRmtMsgReadSpace(c, &space);
    bool stop = false;
    long n = ServeRead(path, c, err, stop);
    if (stop || c->type == QO_RMT_TYPE_FILE || n <= 0 || n < space || QoApRmtMsgQueued(c) > 0 ||
        pyx::MonotonicMs() >= until)
      break;
  }
}

// ---- the output queue
namespace {

// Sends what the socket takes now. Answers the bytes sent, or -1 when the socket failed (the
// connection is closed then).
long SendNow(QoTRmtConnection* c, const char* bytes, size_t length) {
  size_t sent = 0;
  int sysErr = 0;
  while (sent < length) {
    long n = pyx::PxSocketSend(c->socket, bytes + sent, length - sent, sysErr);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  if (sysErr && sysErr != EAGAIN) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "Connection %d: Error writing to socket, %d",
                   c->number, sysErr);
    QoErr e;
    QoApRmtMsgCloseConnection(c, e);
    return -1;
  }
  return static_cast<long>(sent);
}

// After output was added to the queue: a peer whose queue passes its limit reads no replies.
// A command's answer that finds the queue empty (the peer took all before) is kept whole
// however long (the peer asked for it); what comes on top of it may add the plain limit.
bool WithinLimit(QoTRmtConnection* c, bool freshAnswer, QoErr& err) {
  const size_t limit = S().queueLimit;
  if (freshAnswer) {
    c->outLimit = Queued(c) + limit;
    return true;
  }
  if (Queued(c) <= std::max(limit, c->outLimit)) return true;
  QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                 "Connection %d: Remote application reads no replies, connection closed",
                 c->number);
  QoErr e;
  QoApRmtMsgCloseConnection(c, e);
  err = -1;
  return false;
}

}  // namespace

void QoApRmtMsgWrite(QoTRmtConnection* c, const char* bytes, long length, QoErr& err) {
  err = 0;
  if (!c->active) {
    err = -1;
    if (c->verbose)
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "Attempting write to disconnected socket");
    return;
  }
  if (c->verbose && length > 0)
    for (long at = 0; at < length; at += QO_RMT_BUFFER)
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, 0, "Connection %d: Returning '%.*s'", c->number,
                     static_cast<int>(std::min<long>(QO_RMT_BUFFER, length - at)), bytes + at);
  if (c->type == QO_RMT_TYPE_FILE) {
    std::string line(bytes, static_cast<size_t>(length > 0 ? length : 0));
    line = line.c_str();  // NOLINT(readability-redundant-string-cstr): written as a string, up to
                          // its first NUL
    if (c->outFile) {
      std::fputs(line.c_str(), c->outFile);
      std::fputc('\n', c->outFile);
      std::fflush(c->outFile);
    }
    if (S().fileEcho) S().fileEcho(line.c_str());
    return;
  }
  if (c->type != QO_RMT_TYPE_TCP && c->type != QO_RMT_TYPE_UNIX) return;
  if (length <= 0) return;
  State& s = S();
  if (s.batchConn == c) {
    s.batch.append(bytes, static_cast<size_t>(length));
    return;
  }
  const size_t total = static_cast<size_t>(length);
  // what is still to be made was written before this
  MakeMore(c, SIZE_MAX);
  if (!c->active) {
    err = -1;
    return;
  }
  const bool waiting = Queued(c) > 0;
  size_t sent = 0;
  if (!waiting) {
    const long n = SendNow(c, bytes, total);
    if (n < 0) {
      err = -1;
      return;
    }
    sent = static_cast<size_t>(n);
    if (sent == total) return;
    c->stallSince = pyx::MonotonicMs();
  }
  // The peer's window is full: keep the rest in order and send it when it can take more.
  if (!c->outQueue) c->outQueue = new std::string;
  c->outQueue->append(bytes + sent, total - sent);
  if (!WithinLimit(c, false, err)) return;
  if (!waiting) QoApRmtMsgWatchConnection(c);
}

size_t QoApRmtMsgQueued(const QoTRmtConnection* c) {
  return c ? Queued(c) + (c->outMore ? 1 : 0) : 0;
}

void QoApRmtMsgWriteFrom(QoTRmtConnection* c, std::function<int(std::string&)> more) {
  if (!c->active || !more) return;
  State& s = S();
  if (s.batchConn == c) {
    MakeAll(s.batchMore, s.batch);  // one after another: the earlier whole first
    s.batchMore = std::move(more);
    return;
  }
  if (c->type != QO_RMT_TYPE_TCP && c->type != QO_RMT_TYPE_UNIX) {
    std::string piece;
    for (bool go = true; go && c->active;) {
      piece.clear();
      go = more(piece) > 0;
      QoErr e = 0;
      if (!piece.empty()) QoApRmtMsgWrite(c, piece.data(), static_cast<long>(piece.size()), e);
      if (e) break;
    }
    return;
  }
  MakeMore(c, SIZE_MAX);  // an earlier one goes whole before it
  if (!c->active) return;
  c->outMore = new std::function<int(std::string&)>(std::move(more));
  c->stallSince = pyx::MonotonicMs();
  QoRmtConnFlush(c);
  if (c->active) QoApRmtMsgWatchConnection(c);
}

void QoApRmtMsgBatchBegin(QoTRmtConnection* c) {
  State& s = S();
  // one batch at a time: a connection served inside a command's pumping writes directly
  if (s.batchConn || (c->type != QO_RMT_TYPE_TCP && c->type != QO_RMT_TYPE_UNIX)) return;
  s.batchConn = c;
  s.batch.clear();
}
void QoApRmtMsgBatchEnd(QoTRmtConnection* c) {
  State& s = S();
  if (s.batchConn != c) return;
  s.batchConn = nullptr;
  std::function<int(std::string&)> more = std::move(s.batchMore);
  s.batchMore = nullptr;
  struct After {
    QoTRmtConnection* c;
    std::function<int(std::string&)>& more;
    ~After() {
      if (more && c->active) QoApRmtMsgWriteFrom(c, std::move(more));
    }
  } after{c, more};
  if (s.batch.empty() || !c->active) {
    s.batch.clear();
    return;
  }
  QoErr e = 0;
  if (!Queued(c) && !c->outMore) {
    // What the socket does not take now waits in the gathered block itself: a long reply is
    // not copied again.
    const long n = SendNow(c, s.batch.data(), s.batch.size());
    if (n >= 0 && static_cast<size_t>(n) < s.batch.size()) {
      if (!c->outQueue) c->outQueue = new std::string;
      c->outQueue->swap(s.batch);
      c->outHead = static_cast<size_t>(n);
      c->stallSince = pyx::MonotonicMs();
      WithinLimit(c, true, e);
      QoApRmtMsgWatchConnection(c);
    }
  } else {
    const bool verbose = c->verbose;
    c->verbose = 0;  // each piece was logged as it was gathered
    QoApRmtMsgWrite(c, s.batch.data(), static_cast<long>(s.batch.size()), e);
    c->verbose = verbose;
  }
  s.batch.clear();
}

// What the command that closes the connection wrote goes first, and what the peer has not
// taken yet gets one last chance before the close.
void QoRmtConnDrain(QoTRmtConnection* c) {
  State& s = S();
  MakeMore(c, SIZE_MAX, false);
  if (s.batchConn == c) {
    s.batchConn = nullptr;
    if (!c->outQueue) c->outQueue = new std::string;
    c->outQueue->append(s.batch);
    s.batch.clear();
    MakeAll(s.batchMore, *c->outQueue);
  }
  if (Queued(c)) {
    int sysErr = 0;
    size_t at = c->outHead;
    const int64_t until = pyx::MonotonicMs() + 200;
    while (at < c->outQueue->size() && pyx::MonotonicMs() < until) {
      long n =
          pyx::PxSocketSend(c->socket, c->outQueue->data() + at, c->outQueue->size() - at, sysErr);
      if (n > 0)
        at += static_cast<size_t>(n);
      else if (sysErr == EAGAIN)
        pyx::PxSocketWaitWritable(c->socket, 20);
      else
        break;
    }
  }
}

void QoApRmtMsgSetFileEcho(void (*fn)(const char*)) { S().fileEcho = fn; }
void QoApRmtMsgSetQueueLimitForTest(size_t bytes) { S().queueLimit = bytes ? bytes : kMaxQueued; }
void QoRmtConnResetForTest() { S() = State{}; }

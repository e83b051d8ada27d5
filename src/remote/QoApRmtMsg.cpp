// Connections and the poll loop.
#include "remote/QoApRmtMsg.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "platform/PxSocket.h"
#include "platform/PyxEventLoop.h"
#include "remote/QoScRmtMsg.h"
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

struct State {
  uint32_t timer = 0;
  int32_t cursor = 0;
  int32_t started = 0;
  int32_t acceptingMsg = 1;  // "Accepting" may be posted
  int32_t fullMsg = 1;       // "Maximum Connections" may be posted
  QoTRmhInfo* settings = nullptr;
  std::string appPath;
  int listener = -1;
  std::vector<QoTRmtConnection> table;
  int32_t inProgress = 0;
  int32_t fileRun = 0, fileFailed = 0;
  void (*fileEcho)(const char*) = nullptr;
};
State& S() {
  static State s;
  return s;
}

char* Copy(const char* t) { return QoUtFileNewText(t ? t : ""); }
void Free(char*& p) {
  QoErr e;
  if (p) QoMMemFree(p, e);
  p = nullptr;
}

QoTRmhInfo* Settings(const char* appPath) {
  State& s = S();
  if (s.settings) return s.settings;
  const char* p = appPath && *appPath ? appPath : (s.appPath.empty() ? nullptr : s.appPath.c_str());
  if (!p) return nullptr;
  QoErr e = 0;
  auto* r = reinterpret_cast<QoTRmhInfo*>(ExecFirst(p, QO_LOCAL, "GetRMHInfo", 0, e));
  if (!e && r) s.settings = r;
  return s.settings;
}

void BaseRecord(QoTRmtConnection& c, const QoTRmhInfo* r) {
  c = QoTRmtConnection{};
  c.active = 1;
  c.verbose = r->verbose;
  c.versionMajor = r->versionMajor;
  c.versionMinor = r->versionMinor;
  c.writeRetries = r->maxWriteRetries;
  c.graphics = 1;
  c.ackString = Copy(r->ackString ? r->ackString : "ACK");
  c.ackLength = static_cast<int32_t>(std::strlen(c.ackString));
  c.nackString = Copy(r->nackString ? r->nackString : "NACK");
  c.nackLength = static_cast<int32_t>(std::strlen(c.nackString));
  c.units.distUnit = 3;
  c.units.timeUnit = 40;
  c.units.dateUnit = 305;
  c.units.angleUnit = 60;
  c.units.massUnit = 80;
  c.socket = -1;
}

void FreeRecordTexts(QoTRmtConnection& c) {
  Free(c.ackString);
  Free(c.nackString);
  Free(c.cmdFileName);
  Free(c.outFileName);
  delete c.outQueue;
  c.outQueue = nullptr;
}

// Sends what waits for the peer; closes the connection when the peer is gone or has taken
// nothing for too long.
void Flush(QoTRmtConnection* c) {
  if (!c->active || !c->outQueue || c->outQueue->empty()) return;
  std::string& q = *c->outQueue;
  size_t sent = 0;
  int sysErr = 0;
  while (sent < q.size()) {
    long n = pyx::PxSocketSend(c->socket, q.data() + sent, q.size() - sent, sysErr);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  if (sent) {
    q.erase(0, sent);
    c->stallSince = pyx::MonotonicMs();
  }
  QoErr e;
  if (sysErr && sysErr != EAGAIN) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "Connection %d: Error writing to socket, %d",
                   c->number, sysErr);
    QoApRmtMsgCloseConnection(c, e);
    return;
  }
  if (q.empty()) {
    pyx::CurrentEventLoop().UnwatchFd(c->socket);
    return;
  }
  if (pyx::MonotonicMs() - c->stallSince > StallLimitMs(c)) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "Connection %d: Giving up after %d attempts",
                   c->number, c->writeRetries);
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                   "Connection %d: Remote application takes no data, connection closed",
                   c->number);
    QoApRmtMsgCloseConnection(c, e);
  }
}

void WatchWritable(QoTRmtConnection* c) {
  const int32_t number = c->number;
  const int fd = c->socket;
  pyx::CurrentEventLoop().WatchFd(fd, pyx::kFdWrite, [number, fd](int, unsigned) {
    State& s = S();
    if (number < 0 || number >= static_cast<int32_t>(s.table.size())) return;
    QoTRmtConnection* c = &s.table[number];
    if (!c->active || c->socket != fd) {
      pyx::CurrentEventLoop().UnwatchFd(fd);
      return;
    }
    Flush(c);
  });
}

void StopTimer() {
  State& s = S();
  if (s.timer) pyx::CurrentEventLoop().RemoveTimer(s.timer);
  s.timer = 0;
}

}  // namespace

// ---- read buffers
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

// ---- start, poll, stop
QoWord QoApRmtMsgRMHInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  State& s = S();
  QoErr e = 0;
  auto* r = reinterpret_cast<QoTRmhInfo*>(ExecFirst(path, QO_LOCAL, "GetRMHInfo", 0, e));
  if (e || !r) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, e, "Service to get RMH info failed");
    err = e ? e : QO_RMT_ERR_NOT_ALLOWED;
    return data;
  }
  s.settings = r;
  if (!r->allowConnect) return data;
  s.started = 1;
  s.appPath = path;
  Free(r->handlerPath);
  r->handlerPath = Copy(path);
  QoUtRmtMsgPost(__FILE__, __LINE__, 0, 0, "Initializing %s/%s module.", "Pyx", "ZEP");
  r->rmhField2 = 0;
  QoApRmtMsgOpenServer(r, err);
  if (err) return data;
  if (r->pollPeriod >= 1) QoApRmtMsgPollTimer(0);
  return data;
}

void QoApRmtMsgOpenServer(QoTRmhInfo* r, QoErr& err) {
  err = 0;
  State& s = S();
  r->rmhField2 = 0;
  if (r->connectType == QO_RMT_TYPE_FILE) {
    r->rmhField2 = 1;
    return;
  }
  if (r->connectType != QO_RMT_TYPE_TCP) return;
  auto fail = [&](QoErr code, const char* fmt, int v) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, code, fmt, v);
    err = code;
  };
  const char* name = r->socketName;
  if (!name || !*name) return fail(QO_RMT_ERR_NOT_ALLOWED, "Null socketName (TCP port) field%.0d", 0);
  if (!std::isdigit(static_cast<unsigned char>(name[0]))) {
    fail(QO_RMT_ERR_NOT_ALLOWED, "Non-number socketName (TCP port) field%.0d", 0);
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, 0, "For TCP, it's a port number from 1024 --> 32000");
    return;
  }
  long port = std::strtol(name, nullptr, 10);
  if (port < 1024) return fail(QO_RMT_ERR_NOT_ALLOWED, "Port to run on must be > 1024%.0d", 0);
  if (port > 65535) return fail(QO_RMT_ERR_NOT_ALLOWED, "Port %d is not a TCP port", static_cast<int>(port));
  if (r->verbose) QoUtRmtMsgPost(__FILE__, __LINE__, 0, 0, "Creating server-side socket...");
  std::string stage;
  int sysErr = 0;
  const char* addr = r->listenAddress && *r->listenAddress ? r->listenAddress : QO_RMH_DEFAULT_LISTEN;
  int fd = pyx::PxSocketListen(addr, static_cast<int>(port), r->maxConnections, stage, sysErr);
  if (fd < 0) {
    if (stage == "bind") {
      fail(QO_RMT_ERR_BIND, "Error binding to socket, %d", sysErr);
    } else if (stage == "address") {
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_RMT_ERR_NOT_ALLOWED,
                     "ListenAddress %s is not an IPv4 address", addr);
      err = QO_RMT_ERR_NOT_ALLOWED;
    } else if (stage == "listen") {
      fail(QO_RMT_ERR_NOT_ALLOWED, "Error listening on socket, %d", sysErr);
    } else {
      fail(QO_RMT_ERR_NOT_ALLOWED, "Error creating socket, %d", sysErr);
    }
    return;
  }
  if (r->verbose) QoUtRmtMsgPost(__FILE__, __LINE__, 0, 0, "Server-side TCP socket created");
  s.listener = fd;
  r->rmhField2 = 1;
}

void QoApRmtMsgPollTimer(uint32_t) {
  State& s = S();
  QoTRmhInfo* r = Settings(nullptr);
  if (!r || !r->allowConnect) return;
  QoErr e = 0;
  const char* target = r->handlerPath ? r->handlerPath : s.appPath.c_str();
  ExecFirst(target, QO_LOCAL, "RMHCheck", reinterpret_cast<QoWord>(r), e);
  if (!s.timer && r->pollPeriod >= 1 && r->allowConnect) {
    s.timer = pyx::CurrentEventLoop().AddTimer(static_cast<uint32_t>(r->pollPeriod),
                                                [](pyx::TimerId id) { QoApRmtMsgPollTimer(id); });
  }
}

QoWord QoApRmtMsgRMHCheck(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  State& s = S();
  auto* r = arg ? reinterpret_cast<QoTRmhInfo*>(arg) : Settings(path);
  // A command that pumps the loop (a progress window) must not have its own connection
  // served again under it.
  if (!r || !r->allowConnect || s.inProgress) return data;
  QoErr e = 0;
  QoApRmtMsgAccept(path, data, r, e);
  // output that waits and a stalled peer are looked at on every poll
  for (QoTRmtConnection& c : s.table)
    if (c.active && c.outQueue && !c.outQueue->empty()) Flush(&c);
  if (r->rmhField1 >= 1) QoApRmtMsgServeConnections(path, data, r, err);
  return data;
}

void QoApRmtMsgAccept(const char* path, QoWord, QoTRmhInfo* r, QoErr& err) {
  err = 0;
  State& s = S();
  if (!r->allowConnect || !r->rmhField2) {
    err = QO_RMT_ERR_NOT_ALLOWED;
    return;
  }
  if (r->rmhField1 >= r->maxConnections) {
    err = QO_RMT_ERR_NOT_ALLOWED;
    if (s.fullMsg) {
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_RMT_ERR_NOT_ALLOWED,
                     "Maximum Connections reached (%d),  No more connection attempts serviced",
                     r->maxConnections);
      s.fullMsg = 0;
      s.acceptingMsg = 1;
    }
    return;
  }
  if (s.acceptingMsg) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, 0, "Accepting connection requests");
    s.acceptingMsg = 0;
    s.fullMsg = 1;
  }
  if (r->connectType != QO_RMT_TYPE_TCP && r->connectType != QO_RMT_TYPE_UNIX) return;
  if (s.listener < 0) return;
  int sysErr = 0;
  int ready = pyx::PxSocketReadable(s.listener, sysErr);
  if (ready < 0) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_RMT_ERR_NOT_ALLOWED, "Socket select failed, %d", sysErr);
    err = QO_RMT_ERR_NOT_ALLOWED;
    return;
  }
  if (!ready) return;
  int fd = pyx::PxSocketAccept(s.listener, sysErr);
  if (fd == -2) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_RMT_ERR_NOT_ALLOWED, "Error from Socket fcntl, %d", sysErr);
    err = QO_RMT_ERR_NOT_ALLOWED;
    return;
  }
  if (fd < 0) {
    if (sysErr == EAGAIN) return;
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_RMT_ERR_NOT_ALLOWED, "Error from Socket accept, %d", sysErr);
    err = QO_RMT_ERR_NOT_ALLOWED;
    return;
  }
  QoTRmtConnection c;
  BaseRecord(c, r);
  c.asyncAllowed = r->allowAsync;
  c.echo = r->echo;
  c.acknowledge = r->acknowledge;
  c.error = r->error;
  c.type = r->connectType;
  c.socket = fd;
  QoApRmtMsgAddConnection(r, &c);
}

void QoApRmtMsgAddConnection(QoTRmhInfo* r, QoTRmtConnection* conn) {
  State& s = S();
  QoErr e = 0;
  int32_t open = 0;
  for (const QoTRmtConnection& c : s.table) open += c.active ? 1 : 0;
  // The table keeps its entries in place while connections point into it.
  if (open == 0 && static_cast<int32_t>(s.table.size()) != r->maxConnections)
    s.table.assign(static_cast<size_t>(r->maxConnections > 0 ? r->maxConnections : 0),
                   QoTRmtConnection{});
  for (size_t i = 0; i < s.table.size(); ++i) {
    if (s.table[i].active) continue;
    QoApRmtMsgNewReadBuffer(conn, e);
    conn->number = static_cast<int32_t>(i);
    s.table[i] = *conn;
    ++r->rmhField1;
    if (conn->verbose)
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, 0, "Connection %d established", conn->number);
    return;
  }
  QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "No storage found for connection");
  // not in the table: close its socket or files and free its texts here
  if (conn->socket >= 0) pyx::PxSocketClose(conn->socket);
  if (conn->cmdFile) std::fclose(conn->cmdFile);
  if (conn->outFile) std::fclose(conn->outFile);
  FreeRecordTexts(*conn);
}

int32_t QoApRmtMsgAddFileConnection(const char* appPath, QoWord, const char* fileName, QoErr& err) {
  err = 0;
  FILE* f = fileName ? std::fopen(fileName, "rb") : nullptr;
  if (!f) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "Error opening file %s", fileName ? fileName : "");
    err = -1;
    return 0;
  }
  QoTRmhInfo* r = Settings(appPath);
  if (!r) {
    std::fclose(f);
    err = -1;
    return 0;
  }
  if (S().appPath.empty() && appPath) S().appPath = appPath;
  if (r->rmhField1 >= r->maxConnections) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "No connection slots left");
    std::fclose(f);
    err = -1;
    return 0;
  }
  QoTRmtConnection c;
  BaseRecord(c, r);
  c.type = QO_RMT_TYPE_FILE;
  c.error = 1;
  c.cmdFile = f;
  c.cmdFileName = Copy(fileName);
  std::string out = std::string(fileName) + ".out";
  c.outFile = std::fopen(out.c_str(), "wb");
  if (!c.outFile)
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "Cannot write the replies to %s: %s; they are dropped",
                   out.c_str(), std::strerror(errno));
  c.outFileName = Copy(out.c_str());
  QoApRmtMsgAddConnection(r, &c);
  return 1;
}

void QoApRmtMsgServeConnections(const char* path, QoWord data, QoTRmhInfo* r, QoErr& err) {
  err = 0;
  State& s = S();
  if (r->maxConnections <= 0 || s.table.empty()) return;
  const int32_t n = static_cast<int32_t>(s.table.size());
  int32_t served = 0;
  for (int32_t i = 0; i < n; ++i) {
    s.cursor = (s.cursor + 1) % n;
    QoTRmtConnection* c = &s.table[s.cursor];
    if (!c->active) continue;
    QoErr e = 0;
    QoApRmtMsgProcessConnection(path, data, c, e);
    if (e) err = e;
    if (++served == r->maxConnectionPoll) break;
  }
}

void QoApRmtMsgWrite(QoTRmtConnection* c, const char* bytes, long length, QoErr& err) {
  err = 0;
  if (!c->active) {
    err = -1;
    if (c->verbose) QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "Attempting write to disconnected socket");
    return;
  }
  if (c->verbose && length > 0)
    for (long at = 0; at < length; at += QO_RMT_BUFFER)
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, 0, "Connection %d: Returning '%.*s'", c->number,
                     static_cast<int>(std::min<long>(QO_RMT_BUFFER, length - at)), bytes + at);
  if (c->type == QO_RMT_TYPE_FILE) {
    std::string line(bytes, static_cast<size_t>(length > 0 ? length : 0));
    line = line.c_str();  // written as a string: up to its first NUL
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
  size_t sent = 0;
  int sysErr = 0;
  if (!c->outQueue || c->outQueue->empty()) {
    while (sent < static_cast<size_t>(length)) {
      long n = pyx::PxSocketSend(c->socket, bytes + sent, static_cast<size_t>(length) - sent, sysErr);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    if (sysErr && sysErr != EAGAIN) {
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "Connection %d: Error writing to socket, %d",
                     c->number, sysErr);
      QoErr e;
      QoApRmtMsgCloseConnection(c, e);
      err = -1;
      return;
    }
    if (sent == static_cast<size_t>(length)) return;
    c->stallSince = pyx::MonotonicMs();
  }
  // The peer's window is full: keep the rest in order and send it when it can take more.
  if (!c->outQueue) c->outQueue = new std::string;
  bool wasEmpty = c->outQueue->empty();
  c->outQueue->append(bytes + sent, static_cast<size_t>(length) - sent);
  if (c->outQueue->size() > kMaxQueued) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                   "Connection %d: Remote application reads no replies, connection closed", c->number);
    QoErr e;
    QoApRmtMsgCloseConnection(c, e);
    err = -1;
    return;
  }
  if (wasEmpty) WatchWritable(c);
}

void QoApRmtMsgCloseConnection(QoTRmtConnection* c, QoErr& err) {
  err = 0;
  State& s = S();
  if (!c || !c->active) return;
  QoErr e = 0;
  if (!s.appPath.empty())
    ExecFirst(s.appPath.c_str(), QO_UPLOCAL, "ConnectionLost", static_cast<QoWord>(c->number), e);
  if (c->type == QO_RMT_TYPE_FILE) {
    if (c->cmdFile) std::fclose(c->cmdFile);
    if (c->outFile) std::fclose(c->outFile);
    c->cmdFile = c->outFile = nullptr;
  } else if (c->type == QO_RMT_TYPE_TCP || c->type == QO_RMT_TYPE_UNIX) {
    if (c->socket >= 0) {
      pyx::CurrentEventLoop().UnwatchFd(c->socket);
      // what the peer has not taken yet gets one last chance before the close
      if (c->outQueue && !c->outQueue->empty()) {
        int sysErr = 0;
        size_t at = 0;
        const int64_t until = pyx::MonotonicMs() + 200;
        while (at < c->outQueue->size() && pyx::MonotonicMs() < until) {
          long n = pyx::PxSocketSend(c->socket, c->outQueue->data() + at, c->outQueue->size() - at, sysErr);
          if (n > 0) at += static_cast<size_t>(n);
          else if (sysErr == EAGAIN) pyx::PxSocketWaitWritable(c->socket, 20);
          else break;
        }
      }
      pyx::PxSocketClose(c->socket);
    }
    c->socket = -1;
  } else {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "Socket Connection type %d unrecognized", c->type);
    return;
  }
  c->active = 0;
  if (c->verbose) QoUtRmtMsgPost(__FILE__, __LINE__, 0, 0, "Connection %d: Connection terminated", c->number);
  if (c->pending) QoUtListDestroyShallow(c->pending, e);
  c->pending = nullptr;
  FreeRecordTexts(*c);
  QoApRmtMsgFreeReadBuffer(c);
  QoTRmhInfo* r = Settings(nullptr);
  if (r && r->rmhField1 > 0) --r->rmhField1;
}

void QoApRmtMsgDisconnectAll(QoErr& err) {
  err = 0;
  QoTRmhInfo* r = Settings(nullptr);
  if (!r) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "Disconnection of all %s Sockets failed", "ZEP");
    err = -1;
    return;
  }
  QoErr e;
  for (QoTRmtConnection& c : S().table)
    if (c.active) QoApRmtMsgCloseConnection(&c, e);
}

void QoApRmtMsgShutdown(QoTRmhInfo* r, QoErr& err) {
  err = 0;
  State& s = S();
  StopTimer();
  if (!r) return;
  QoErr e;
  QoApRmtMsgDisconnectAll(e);
  if (s.listener >= 0) {
    pyx::PxSocketClose(s.listener);
    s.listener = -1;
  }
  if (r->verbose && s.started)
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, 0, "%s Communications terminated", "ZEP");
  r->rmhField2 = 0;
}

QoWord QoApRmtMsgRMHClean(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* r = arg ? reinterpret_cast<QoTRmhInfo*>(arg) : Settings(path);
  if (!r) return data;
  r->allowConnect = 0;
  QoErr e;
  QoApRmtMsgDisconnectAll(e);
  QoApRmtMsgShutdown(r, e);
  Free(r->handlerPath);
  S().started = 0;
  return data;
}

QoWord QoApRmtMsgInProgress(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return S().inProgress;
}

// ---- state shared with the framing
int32_t& QoApRmtMsgInProgressFlag() { return S().inProgress; }
void QoApRmtMsgCountFileCommand(bool ok) {
  ++S().fileRun;
  if (!ok) ++S().fileFailed;
}

QoTRmtConnection* QoApRmtMsgTable(int32_t* count) {
  State& s = S();
  if (count) *count = static_cast<int32_t>(s.table.size());
  return s.table.empty() ? nullptr : s.table.data();
}
int QoApRmtMsgListenPort() { return S().listener >= 0 ? pyx::PxSocketPort(S().listener) : -1; }
int32_t QoApRmtMsgRunning() {
  State& s = S();
  if (s.listener >= 0 || s.timer) return 1;
  for (const QoTRmtConnection& c : s.table)
    if (c.active) return 1;
  return 0;
}
size_t QoApRmtMsgQueued(const QoTRmtConnection* c) { return c && c->outQueue ? c->outQueue->size() : 0; }
void QoApRmtMsgFileCounts(int32_t* run, int32_t* failed) {
  if (run) *run = S().fileRun;
  if (failed) *failed = S().fileFailed;
}
void QoApRmtMsgSetFileEcho(void (*fn)(const char*)) { S().fileEcho = fn; }

void QoApRmtMsgResetForTest() {
  State& s = S();
  QoErr e;
  for (QoTRmtConnection& c : s.table)
    if (c.active) {
      if (c.socket >= 0) {
        pyx::CurrentEventLoop().UnwatchFd(c.socket);
        pyx::PxSocketClose(c.socket);
      }
      if (c.cmdFile) std::fclose(c.cmdFile);
      if (c.outFile) std::fclose(c.outFile);
      if (c.pending) QoUtListDestroyShallow(c.pending, e);
      FreeRecordTexts(c);
      QoApRmtMsgFreeReadBuffer(&c);
    }
  StopTimer();
  if (s.listener >= 0) pyx::PxSocketClose(s.listener);
  if (s.settings) s.settings->rmhField1 = s.settings->rmhField2 = 0;
  s = State{};
  QoScRmtMsgResetForTest();
}

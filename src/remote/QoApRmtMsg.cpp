// Connections and the poll loop.
#include "remote/QoApRmtMsg.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "platform/PxConfig.h"
#include "platform/PxSocket.h"
#include "platform/PyxEventLoop.h"
#include "remote/QoScRmtMsg.h"
#include "remote/QoUtRmtMsg.h"

namespace {

// Peers waiting on the listener taken in one go before other work gets its turn.
constexpr int kAcceptsPerWake = 16;
// Without a command file to read, the timer only looks at stalled output and missed
// wake-ups: it need not come more often than this.
constexpr uint32_t kIdlePeriodMs = 1000;

// Everything the connections share, reached through S(). The settings are borrowed from the
// GetRMHInfo service and are not freed here, while active table records own their descriptors,
// texts and queues. A non-zero inProgress or held keeps new commands from being read.
struct State {
  uint32_t timer = 0;
  uint32_t timerPeriod = 0;
  void (*stopHook)() = nullptr;
  int (*peerOwner)(int fd, unsigned* uid) = nullptr;  // tests stand in for /proc/net/tcp
  // The slot served last. QoApRmtMsgServeConnections steps it before use, so with four slots and
  // cursor 0 the order is 1, 2, 3, 0.
  int32_t cursor = 0;
  int32_t started = 0;
  int32_t acceptingMsg = 1;  // "Accepting" may be posted
  int32_t fullMsg = 1;       // "Maximum Connections" may be posted
  QoTRmhInfo* settings = nullptr;
  std::string appPath;
  int listener = -1;
  std::vector<QoTRmtConnection> table;
  int32_t inProgress = 0;
  int32_t held = 0;  // start-up holds (QoApRmtMsgHoldCommands)
  int32_t fileRun = 0, fileFailed = 0;
  QoTRmtFileCommandHook fileCommandHook = nullptr;
};
State& S() {
  static State s;
  return s;
}

void OnConnectionReady(int32_t number, int fd, unsigned events);
int AcceptOne(const char* path, QoTRmhInfo* r, QoErr& err);

char* Copy(const char* t) { return QoUtFileNewText(t ? t : ""); }
// Takes the pointer by reference and nulls it, so freeing the same field twice does nothing the
// second time.
void Free(char*& p) {
  QoErr e;
  if (p) QoMMemFree(p, e);
  p = nullptr;
}

// Answers the cached settings, or asks the service for them by the given path, else by the
// remembered one. A failed lookup is not cached, so the next call tries again; without any path
// the answer is null.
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

// Overwrites the record without releasing what it held, so it must be given a fresh one. The two
// reply texts are copies, which lets FreeRecordTexts free them without touching the settings.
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

// Frees the texts and output queues only: descriptors, files, the pending list and the read buffer
// are left to the caller. The pointers are nulled because the record may stay in its table slot.
void FreeRecordTexts(QoTRmtConnection& c) {
  Free(c.ackString);
  Free(c.nackString);
  Free(c.cmdFileName);
  Free(c.outFileName);
  delete c.outQueue;
  c.outQueue = nullptr;
  delete c.outMore;
  c.outMore = nullptr;
  c.outHead = 0;
  c.outLimit = 0;
}

}  // namespace

void QoApRmtMsgWatchConnection(QoTRmtConnection* c) {
  if (c->socket < 0 || (c->type != QO_RMT_TYPE_TCP && c->type != QO_RMT_TYPE_UNIX)) return;
  // A peer that leaves its replies unread sends no more commands until it takes them: its
  // commands would only grow the queue and hold up the other connections.
  const bool backlog = QoApRmtMsgQueued(c) > 0;
  // An idle connection asks for reading (1), one with queued output for writing alone (2), and a
  // deferred one with an empty queue for nothing (0). That last case has to drop the watch, since
  // a hang-up is reported whatever events were asked for.
  unsigned events = c->readDeferred || backlog ? 0u : static_cast<unsigned>(pyx::kFdRead);
  if (backlog) events |= pyx::kFdWrite;
  if (!events) {
    pyx::CurrentEventLoop().UnwatchFd(c->socket);
    return;
  }
  // The callback keeps the slot number and not the record's address: the slot may be reused or the
  // table rebuilt before the event comes, and OnConnectionReady checks the number against the
  // descriptor.
  const int32_t number = c->number;
  pyx::CurrentEventLoop().WatchFd(
      c->socket, events, [number](int fd, unsigned ev) { OnConnectionReady(number, fd, ev); });
}

namespace {

void StopTimer() {
  State& s = S();
  if (s.timer) pyx::CurrentEventLoop().RemoveTimer(s.timer);
  s.timer = 0;
  s.timerPeriod = 0;
}

// Command files get no descriptor watch, so an open one needs the configured period. With
// pollPeriod 50, a file connection gives 50 ms and sockets alone give 1000; a pollPeriod of 5000
// stays 5000 in both cases.
uint32_t WantedPeriod(const QoTRmhInfo* r) {
  const uint32_t p = static_cast<uint32_t>(r->pollPeriod);
  for (const QoTRmtConnection& c : S().table)
    if (c.active && c.type == QO_RMT_TYPE_FILE) return p;
  return std::max(p, kIdlePeriodMs);
}

// Starts the poll timer, or changes its period when a command file opens or closes.
void ArmTimer(bool start) {
  State& s = S();
  QoTRmhInfo* r = s.settings;
  // Without `start` this can change a running timer but not create one, so opening or closing a
  // connection does not begin polling by itself.
  if (!r || r->pollPeriod < 1 || !r->allowConnect || (!s.timer && !start)) return;
  const uint32_t want = WantedPeriod(r);
  // An unchanged period leaves the timer alone; adding it anew would push the next tick a full
  // period away each time a connection opens or closes.
  if (s.timer && s.timerPeriod == want) return;
  if (s.timer) pyx::CurrentEventLoop().RemoveTimer(s.timer);
  s.timer =
      pyx::CurrentEventLoop().AddTimer(want, [](pyx::TimerId id) { QoApRmtMsgPollTimer(id); });
  s.timerPeriod = want;
}

const char* HandlerPath() {
  State& s = S();
  return s.settings && s.settings->handlerPath ? s.settings->handlerPath : s.appPath.c_str();
}

// Gives back the read watches that OnConnectionReady dropped while a command ran or a hold was
// set. It does nothing until both have ended, so it can be called after either one.
void RearmDeferred() {
  State& s = S();
  if (s.inProgress || s.held) return;
  for (QoTRmtConnection& c : s.table)
    if (c.active && c.readDeferred) {
      // Cleared first, because QoApRmtMsgWatchConnection asks for no reading while the flag is
      // set.
      c.readDeferred = 0;
      QoApRmtMsgWatchConnection(&c);
    }
}

// A socket is served as soon as it has data: everything that arrived is read and run.
void OnConnectionReady(int32_t number, int fd, unsigned events) {
  State& s = S();
  // An event may arrive for a slot that was closed or given to another peer. Number, active flag
  // and descriptor must all agree, else the stale watch is removed and nothing is read.
  if (number < 0 || number >= static_cast<int32_t>(s.table.size()) || !s.table[number].active ||
      s.table[number].socket != fd) {
    pyx::CurrentEventLoop().UnwatchFd(fd);
    return;
  }
  QoTRmtConnection* c = &s.table[number];
  if (events & pyx::kFdWrite) QoRmtConnFlush(c);
  // The active flag is looked at again because the record may have been closed during the flush.
  // An event for writing alone also ends here.
  if (!c->active || !(events & (pyx::kFdRead | pyx::kFdClosed))) return;
  if (s.inProgress || s.held) {
    // A command or the start-up load pumps the loop (a progress window): this connection
    // waits until it ends.
    c->readDeferred = 1;
    pyx::CurrentEventLoop().UnwatchFd(fd);
    return;
  }
  QoTRmhInfo* r = s.settings;
  if (!r || !r->allowConnect) return;
  QoErr e = 0;
  QoApRmtMsgProcessConnection(HandlerPath(), 0, c, e);
  // Other connections may have been deferred while this one's commands ran, and this is where they
  // are watched again without waiting for the next poll.
  RearmDeferred();
}

void OnListenReady() {
  State& s = S();
  QoTRmhInfo* r = s.settings;
  if (!r || !r->allowConnect) return;
  // A refused peer counts towards the 16 as well. The listener is tested on each round in case it
  // was closed meanwhile; peers still queued keep it readable, so a later wake takes them.
  for (int k = 0; k < kAcceptsPerWake && s.listener >= 0; ++k) {
    QoErr e = 0;
    if (!AcceptOne(HandlerPath(), r, e)) break;
  }
}

// Sends the peer one line saying why, and closes.
void Refuse(int fd, const std::string& reason) {
  QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_RMT_ERR_NOT_ALLOWED, "Connection refused: %s",
                 reason.c_str());
  std::string line = "Pyx: connection refused: " + reason + "\n";
  int sysErr = 0;
  pyx::PxSocketSend(fd, line.data(), line.size(), sysErr);
  // Ends the sending side after the line, so the peer reads the reason followed by end of stream.
  pyx::PxSocketShutdownWrite(fd);
  // what the peer sent already is taken, so that the close does not reset the line away
  char scratch[4096];
  // Bounded to 16 reads of 4096 bytes, 64 KiB in all, so a peer that keeps sending cannot hold the
  // loop here.
  for (int k = 0; k < 16 && pyx::PxSocketRecv(fd, scratch, sizeof scratch, sysErr) > 0; ++k) {
  }
  ::close(fd);
}

// Who may drive the program: on loopback only clients of this program's user, unless the
// settings allow others; a peer on another host reaches the listener only when ListenAddress
// names an address other than loopback.
bool PeerAllowed(int fd, const QoTRmhInfo* r, std::string& reason) {
  // Each path that answers false fills `reason` first, since the caller sends that text to the
  // peer.
  if (r->acceptOtherUsers) return true;
  unsigned uid = 0;
  const int found = S().peerOwner ? S().peerOwner(fd, &uid) : pyx::PxSocketPeerOwner(fd, &uid);
  if (found == 1) {
    if (uid == static_cast<unsigned>(::geteuid())) return true;
    reason = "the client runs as user " + std::to_string(uid) + ", not as this program's user " +
             std::to_string(::geteuid()) + " (Ipc AcceptOtherUsers On allows other users)";
    return false;
  }
  // An owner that was not found is accepted only for a peer off loopback, whose user this host
  // cannot list. On loopback the same answer falls through to the refusal, as does any answer
  // other than 0 or 1.
  if (found == 0 && !pyx::PxSocketPeerIsLoopback(fd)) return true;
  reason =
      "the user of the client cannot be told from /proc/net/tcp (Ipc AcceptOtherUsers On "
      "allows any local user)";
  return false;
}

}  // namespace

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
  // Kept even when connections are not allowed, so later calls find the settings without asking
  // the service again.
  s.settings = r;
  if (!r->allowConnect) return data;
  s.started = 1;
  s.appPath = path;
  // The old copy is released before the new one is stored, so starting the interface again does
  // not leak it.
  Free(r->handlerPath);
  r->handlerPath = Copy(path);
  QoUtRmtMsgPost(__FILE__, __LINE__, 0, 0, "Initializing %s/%s module.", "Pyx", "ZEP");
  r->rmhField2 = 0;
  QoApRmtMsgOpenServer(r, err);
  if (err) return data;
  // Runs the first poll at once, and that poll arms the timer. The server has to be open by now,
  // because the timer is armed only when rmhField2 is set.
  if (r->pollPeriod >= 1) QoApRmtMsgPollTimer(0);
  return data;
}

int32_t QoApRmtMsgSetPort(QoTRmhInfo* settings, const char* port) {
  if (!settings || !port || !*port) return -1;
  char* end = nullptr;
  // strtol reports overflow through errno and does not clear it on success, so an old value would
  // reject a good port. Trailing text is caught by *end: "5000x" stops at the x and gives -1.
  errno = 0;
  const long v = std::strtol(port, &end, 10);
  if (errno || *end || v < QO_APP_PORT_MIN || v > QO_APP_PORT_MAX) return -1;
  // The copy is made before the old name is freed: a failed copy leaves the settings unchanged,
  // and `port` may even point at the old name.
  char* copy = Copy(port);
  if (!copy) return -1;
  Free(settings->socketName);
  settings->socketName = copy;
  settings->connectType = 1;
  return 0;
}

void QoApRmtMsgOpenServer(QoTRmhInfo* r, QoErr& err) {
  err = 0;
  State& s = S();
  // rmhField2 is 1 only once the interface can take commands, by file or by a listening socket.
  // Clearing it first means that every early return below leaves it 0.
  r->rmhField2 = 0;
  if (r->connectType == QO_RMT_TYPE_FILE) {
    r->rmhField2 = 1;
    return;
  }
  if (r->connectType != QO_RMT_TYPE_TCP) return;
  // All formats passed here take one int. Those with nothing to show use %.0d with 0, which prints
  // no characters at all.
  auto fail = [&](QoErr code, const char* fmt, int v) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, code, fmt, v);
    err = code;
  };
  const char* name = r->socketName;
  if (!name || !*name)
    return fail(QO_RMT_ERR_NOT_ALLOWED, "Null socketName (TCP port) field%.0d", 0);
  // strtol would accept leading blanks or a sign, so the first character is tested beforehand. The
  // cast keeps isdigit defined for bytes that are negative as plain char.
  if (!std::isdigit(static_cast<unsigned char>(name[0]))) {
    fail(QO_RMT_ERR_NOT_ALLOWED, "Non-number socketName (TCP port) field%.0d", 0);
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, 0, "For TCP, it's a port number from 1024 --> 32000");
    return;
  }
  long port = std::strtol(name, nullptr, 10);
  if (port < 1024) return fail(QO_RMT_ERR_NOT_ALLOWED, "Port to run on must be > 1024%.0d", 0);
  if (port > 65535)
    return fail(QO_RMT_ERR_NOT_ALLOWED, "Port %d is not a TCP port", static_cast<int>(port));
  if (r->verbose) QoUtRmtMsgPost(__FILE__, __LINE__, 0, 0, "Creating server-side socket...");
  std::string stage;
  int sysErr = 0;
  const char* addr =
      r->listenAddress && *r->listenAddress ? r->listenAddress : QO_RMH_DEFAULT_LISTEN;
  // the system's backlog, not the slot count: under a burst the kernel would drop the
  // handshakes past the slots unheard, where the program refuses them with its line
  int fd = pyx::PxSocketListen(addr, static_cast<int>(port), SOMAXCONN, stage, sysErr);
  if (fd < 0) {
    // `stage` names the step that failed. A bind failure has its own error code, so the caller can
    // tell it from the other failures.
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
  pyx::CurrentEventLoop().WatchFd(fd, pyx::kFdRead, [](int, unsigned) { OnListenReady(); });
}

// Serves both as the timer's callback and as the first poll from QoApRmtMsgRMHInit; the id is not
// used. After the poll it arms the timer, or adjusts its period to the connections now open.
void QoApRmtMsgPollTimer(uint32_t) {
  State& s = S();
  QoTRmhInfo* r = Settings(nullptr);
  if (!r || !r->allowConnect) return;
  QoErr e = 0;
  const char* target = r->handlerPath ? r->handlerPath : s.appPath.c_str();
  ExecFirst(target, QO_LOCAL, "RMHCheck", reinterpret_cast<QoWord>(r), e);
  // TERMINATE or UNLOAD in that poll may have stopped the interface
  if (s.settings == r && r->allowConnect && r->rmhField2) ArmTimer(true);
}

// One poll: closes idle sockets, takes a waiting peer, flushes waiting output, serves connections
// in turn and restores deferred watches. Errors from closing and accepting stay in the local `e`;
// only serving sets `err`.
QoWord QoApRmtMsgRMHCheck(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  State& s = S();
  auto* r = arg ? reinterpret_cast<QoTRmhInfo*>(arg) : Settings(path);
  // A command that pumps the loop (a progress window) must not have its own connection
  // served again under it.
  if (!r || !r->allowConnect || s.inProgress || s.held) return data;
  QoErr e = 0;
  // a socket client silent past the idle limit gives up its slot before the next is taken
  if (r->idleLimit > 0) {
    const int64_t now = pyx::MonotonicMs();
    // Closing inside the loop keeps the iteration valid, because a closed record stays in its slot
    // and is only marked inactive.
    for (QoTRmtConnection& c : s.table) {
      if (!c.active || (c.type != QO_RMT_TYPE_TCP && c.type != QO_RMT_TYPE_UNIX)) continue;
      // The limit is in seconds and the clock in milliseconds: with a limit of 30, a silence of
      // 30000 ms is kept and 30001 ms is closed. The product is computed in 64 bits so that a
      // large limit does not overflow.
      if (now - c.lastHeard <= static_cast<int64_t>(r->idleLimit) * 1000) continue;
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                     "Connection %d: nothing heard for %d s (Ipc IdleLimit %d), connection closed",
                     c.number, static_cast<int>((now - c.lastHeard) / 1000), r->idleLimit);
      QoApRmtMsgCloseConnection(&c, e);
    }
  }
  QoApRmtMsgAccept(path, data, r, e);
  // output that waits and a stalled peer are looked at on every poll
  for (QoTRmtConnection& c : s.table)
    if (c.active && QoApRmtMsgQueued(&c)) QoRmtConnFlush(&c);
  if (r->rmhField1 >= 1) QoApRmtMsgServeConnections(path, data, r, err);
  RearmDeferred();
  return data;
}

void QoApRmtMsgAccept(const char* path, QoWord, QoTRmhInfo* r, QoErr& err) {
  AcceptOne(path, r, err);
}

namespace {

// Takes one peer from the listener: answers 1 when one was taken (served or refused), 0
// when none waits or the interface takes none.
int AcceptOne(const char*, QoTRmhInfo* r, QoErr& err) {
  err = 0;
  State& s = S();
  if (!r->allowConnect || !r->rmhField2) {
    err = QO_RMT_ERR_NOT_ALLOWED;
    return 0;
  }
  // Being full does not end the call: the peer is still accepted further down, so that it can be
  // told the reason.
  const bool full = r->rmhField1 >= r->maxConnections;
  if (full) {
    err = QO_RMT_ERR_NOT_ALLOWED;
    // The two flags work as a pair: posting one message turns it off and the other on. The log
    // thus gets one line per change between full and accepting, not one per poll.
    if (s.fullMsg) {
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_RMT_ERR_NOT_ALLOWED,
                     "Maximum Connections reached (%d),  No more connection attempts serviced",
                     r->maxConnections);
      s.fullMsg = 0;
      s.acceptingMsg = 1;
    }
  } else if (s.acceptingMsg) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, 0, "Accepting connection requests");
    s.acceptingMsg = 0;
    s.fullMsg = 1;
  }
  if (r->connectType != QO_RMT_TYPE_TCP && r->connectType != QO_RMT_TYPE_UNIX) return 0;
  if (s.listener < 0) return 0;
  int sysErr = 0;
  int ready = pyx::PxSocketReadable(s.listener, sysErr);
  if (ready < 0) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_RMT_ERR_NOT_ALLOWED, "Socket select failed, %d",
                   sysErr);
    err = QO_RMT_ERR_NOT_ALLOWED;
    return 0;
  }
  if (!ready) return 0;
  int fd = pyx::PxSocketAccept(s.listener, sysErr);
  // For -2 the answer is 1 although no connection results, so OnListenReady goes on to the next
  // waiting peer.
  if (fd == -2) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_RMT_ERR_NOT_ALLOWED, "Error from Socket fcntl, %d",
                   sysErr);
    err = QO_RMT_ERR_NOT_ALLOWED;
    return 1;
  }
  if (fd < 0) {
    // The peer may have gone between the readiness check and the accept. That is no error, so
    // nothing is posted.
    if (sysErr == EAGAIN) return 0;
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_RMT_ERR_NOT_ALLOWED, "Error from Socket accept, %d",
                   sysErr);
    err = QO_RMT_ERR_NOT_ALLOWED;
    return 0;
  }
  // A peer past the table hears why at once instead of waiting unserved.
  if (full) {
    Refuse(fd, "all " + std::to_string(r->maxConnections) +
                   " connection slots are in use (Ipc MaxConnections)");
    return 1;
  }
  std::string reason;
  if (!PeerAllowed(fd, r, reason)) {
    Refuse(fd, reason);
    err = QO_RMT_ERR_NOT_ALLOWED;
    return 1;
  }
  QoTRmtConnection c;
  BaseRecord(c, r);
  c.asyncAllowed = r->allowAsync;
  c.echo = r->echo;
  c.acknowledge = r->acknowledge;
  c.error = r->error;
  c.type = r->connectType;
  c.socket = fd;
  // From here the socket and the copied texts belong to QoApRmtMsgAddConnection, which stores them
  // in a slot or releases them.
  QoApRmtMsgAddConnection(r, &c);
  return 1;
}

}  // namespace

// Takes over what `conn` holds. The record is copied with its pointers, so the caller must not
// free them afterwards, whether or not a slot was found.
void QoApRmtMsgAddConnection(QoTRmhInfo* r, QoTRmtConnection* conn) {
  State& s = S();
  QoErr e = 0;
  int32_t open = 0;
  for (const QoTRmtConnection& c : s.table) open += c.active ? 1 : 0;
  // The table keeps its entries in place while connections point into it.
  if (open == 0 && static_cast<int32_t>(s.table.size()) != r->maxConnections)
    s.table.assign(static_cast<size_t>(r->maxConnections > 0 ? r->maxConnections : 0),
                   QoTRmtConnection{});
  // The first inactive slot is taken, and its index becomes the connection number. The read buffer
  // and number are set before the copy so that the slot receives them; the watch comes after it,
  // because its callback looks in the table.
  for (size_t i = 0; i < s.table.size(); ++i) {
    if (s.table[i].active) continue;
    QoApRmtMsgNewReadBuffer(conn, e);
    conn->number = static_cast<int32_t>(i);
    // Starts the idle count at the moment of connecting, so a new client is not closed before it
    // has had its time.
    conn->lastHeard = pyx::MonotonicMs();
    s.table[i] = *conn;
    ++r->rmhField1;
    QoApRmtMsgWatchConnection(&s.table[i]);
    // A new command file may need a shorter period than the running timer has.
    ArmTimer(false);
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

// Answers 1 when the file was taken as a connection and 0 with err -1 otherwise. The file is
// opened first, so each later failure has to close it.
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
  // Remembered only when no path is set, so a file opened later does not replace the path given at
  // start.
  if (S().appPath.empty() && appPath) S().appPath = appPath;
  if (r->rmhField1 >= r->maxConnections) {
    QoUtRmtMsgRefuse(__FILE__, __LINE__, QO_RMT_ERR_NOT_ALLOWED,
                     "No connection slots left for %s: %d of %d in use (Ipc MaxConnections)",
                     fileName, r->rmhField1, r->maxConnections);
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
  // The replies go beside the commands: "run.cmd" gets "run.cmd.out". If that file cannot be
  // written, outFile stays null and the commands are still taken.
  std::string out = std::string(fileName) + ".out";
  // never blocks on a FIFO nor writes through a link or into a device
  int why = 0;
  c.outFile = pyx::platform::openWriteTarget(out, "wb", why);
  if (!c.outFile)
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                   "Cannot write the replies to %s: %s; they are dropped", out.c_str(),
                   pyx::platform::saveErrorText(why).c_str());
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
    // Moving on from the last slot served gives all connections their turn. With four active
    // slots, cursor 1 and maxConnectionPoll 2, this poll serves 2 and 3 and the next serves 0 and
    // 1.
    s.cursor = (s.cursor + 1) % n;
    QoTRmtConnection* c = &s.table[s.cursor];
    if (!c->active) continue;
    QoErr e = 0;
    QoApRmtMsgProcessConnection(path, data, c, e);
    // One connection's error does not stop the round; the last error seen is the one reported.
    if (e) err = e;
    // Inactive slots do not count towards the limit. A limit of 0 is never matched, so each active
    // slot is then served once.
    if (++served == r->maxConnectionPoll) break;
  }
}

void QoApRmtMsgCloseConnection(QoTRmtConnection* c, QoErr& err) {
  err = 0;
  State& s = S();
  if (!c || !c->active) return;
  QoErr e = 0;
  // The service is told while the record is still active and complete, so the number it receives
  // still names this connection.
  if (!s.appPath.empty())
    ExecFirst(s.appPath.c_str(), QO_UPLOCAL, "ConnectionLost", static_cast<QoWord>(c->number), e);
  if (c->type == QO_RMT_TYPE_FILE) {
    if (c->cmdFile) std::fclose(c->cmdFile);
    if (c->outFile) std::fclose(c->outFile);
    c->cmdFile = c->outFile = nullptr;
  } else if (c->type == QO_RMT_TYPE_TCP || c->type == QO_RMT_TYPE_UNIX) {
    if (c->socket >= 0) {
      // The watch goes before the descriptor is closed, since the system may give the same number
      // to the next socket. Draining has to come before the close too, while waiting output can
      // still be sent.
      pyx::CurrentEventLoop().UnwatchFd(c->socket);
      QoRmtConnDrain(c);
      pyx::PxSocketClose(c->socket);
    }
    c->socket = -1;
  } else {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "Socket Connection type %d unrecognized", c->type);
    // An unknown type leaves the record active and the connection count unchanged.
    return;
  }
  c->active = 0;
  if (c->verbose)
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, 0, "Connection %d: Connection terminated", c->number);
  if (c->pending) QoUtListDestroyShallow(c->pending, e);
  c->pending = nullptr;
  FreeRecordTexts(*c);
  QoApRmtMsgFreeReadBuffer(c);
  QoTRmhInfo* r = Settings(nullptr);
  // rmhField1 counts the open connections and is compared with the maximum on accepting, so this
  // frees the slot for the next peer. The test keeps it from going below zero.
  if (r && r->rmhField1 > 0) --r->rmhField1;
  // When the last command file closes, the timer can return to the slower idle period.
  ArmTimer(false);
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
  // Comes before the test of `r`, so the timer stops even without settings.
  StopTimer();
  if (!r) return;
  QoErr e;
  QoApRmtMsgDisconnectAll(e);
  if (s.listener >= 0) {
    pyx::CurrentEventLoop().UnwatchFd(s.listener);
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
  // Cleared before anything is closed, so a poll or socket event that comes in during the shutdown
  // returns without serving.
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

// Holds nest: two holds need two releases before commands are read again. A release without a hold
// is ignored, and the deferred connections are watched again at the last one.
void QoApRmtMsgHoldCommands(bool hold) {
  State& s = S();
  if (hold) {
    ++s.held;
    return;
  }
  if (s.held > 0) --s.held;
  RearmDeferred();
}

bool QoApRmtMsgCommandsHeld() { return S().held > 0; }

// ---- state shared with the framing
int32_t& QoApRmtMsgInProgressFlag() { return S().inProgress; }
// The run count includes the failures, so the commands that succeeded are run minus failed.
void QoApRmtMsgCountFileCommand(bool ok) {
  ++S().fileRun;
  if (!ok) ++S().fileFailed;
}

// The count covers inactive slots, so the caller has to test each record's active flag. The
// pointer lasts until the table is rebuilt, which happens when a connection is added while none is
// open, or on a reset.
QoTRmtConnection* QoApRmtMsgTable(int32_t* count) {
  State& s = S();
  if (count) *count = static_cast<int32_t>(s.table.size());
  return s.table.empty() ? nullptr : s.table.data();
}
int QoApRmtMsgListenPort() { return S().listener >= 0 ? pyx::PxSocketPort(S().listener) : -1; }
// A listener, a timer or one open connection is enough, so a command file counts as running
// without any server.
int32_t QoApRmtMsgRunning() {
  State& s = S();
  if (s.listener >= 0 || s.timer) return 1;
  for (const QoTRmtConnection& c : s.table)
    if (c.active) return 1;
  return 0;
}
void QoApRmtMsgFileCounts(int32_t* run, int32_t* failed) {
  if (run) *run = S().fileRun;
  if (failed) *failed = S().fileFailed;
}
void QoApRmtMsgSetStopHook(void (*fn)()) { S().stopHook = fn; }
void QoApRmtMsgSetFileCommandHook(QoTRmtFileCommandHook fn) { S().fileCommandHook = fn; }
// Without a hook the answer is true; with one, the hook's own answer is passed on.
bool QoApRmtMsgFileCommandDone(const char* command, bool ok, const char* cause) {
  return !S().fileCommandHook || S().fileCommandHook(command, ok, cause);
}
void QoApRmtMsgRunStopHook() {
  if (S().stopHook) S().stopHook();
}
void QoApRmtMsgSetPeerOwnerForTest(int (*fn)(int fd, unsigned* uid)) { S().peerOwner = fn; }

// Releases the records directly and not through QoApRmtMsgCloseConnection, so no ConnectionLost is
// sent and no output is drained.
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
  // The timer and the listener must go before the state is replaced, or their id and descriptor
  // would be lost while still registered with the loop.
  StopTimer();
  if (s.listener >= 0) {
    pyx::CurrentEventLoop().UnwatchFd(s.listener);
    pyx::PxSocketClose(s.listener);
  }
  // The settings object outlives this state, so its connection count and open flag are reset in
  // place.
  if (s.settings) s.settings->rmhField1 = s.settings->rmhField2 = 0;
  s = State{};
  QoRmtConnResetForTest();
  QoScRmtMsgResetForTest();
}

// Round trips of remote commands over loopback against a started program that serves on its
// own event loop (in a child process, as a client program meets it), on one connection and
// on four, at PollPeriod 1000 and 1. Beside it the floor: a minimal echo server with the same
// framing (commands end at a line feed, the same answer bytes), one poll() loop, no work.
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/QoPyx.h"
#include "app/QoPyxInit.h"
#include "bench_peer.h"
#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "platform/PxSocket.h"
#include "platform/PyxEventLoop.h"
#include "remote/QoApRmtMsg.h"

namespace {

constexpr const char* kCmd = "ZEPCONTROL / PING\n";
constexpr const char* kAnswer = "Pyx is aliveACK";

// A server in a child process: answers its port on a pipe, ends when the pipe closes.
struct Server {
  pid_t pid = -1;
  int control = -1;  // the parent's end: closing it ends the child
  int port = -1;
};

void ServePyx(int pollPeriod, int toParent, int fromParent) {
  char dir[] = "/tmp/pyxbenchXXXXXX";
  std::string tmp = mkdtemp(dir) ? dir : "/tmp";
  setenv("XDG_DATA_HOME", (tmp + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (tmp + "/config").c_str(), 1);
  int port = -1;
  if (QoPyxInit() == 0 && QoPyxGetApp()) {
    QoTRmhInfo* r = &QoPyxGetApp()->rmh;
    r->allowConnect = 1;
    r->acknowledge = 1;
    r->maxConnections = 4;
    r->pollPeriod = pollPeriod;
    r->connectType = 1;
    for (int p = 21000 + getpid() % 9000; p < 32000 && port < 0; p += 41) {
      QoErr e = 0;
      if (r->socketName) QoMMemFree(r->socketName, e);
      r->socketName = QoUtFileNewText(std::to_string(p).c_str());
      ExecFirst("/Application/PYX", QO_LOCAL, "RMHInit", 0, e);
      if (!e) port = QoApRmtMsgListenPort();
    }
  }
  if (::write(toParent, &port, sizeof port) != sizeof port || port < 0) return;
  pyx::EventLoop& loop = pyx::CurrentEventLoop();
  loop.WatchFd(fromParent, pyx::kFdRead, [&loop](int, unsigned) { loop.Quit(0); });
  loop.Run();
  QoErr e = 0;
  ExecFirst("/Application/PYX", QO_LOCAL, "RMHClean", 0, e);
  std::filesystem::remove_all(tmp);
}

// The floor: reads what is there, answers every complete line, one send per read.
void ServeEcho(int toParent, int fromParent) {
  std::string stage;
  int err = 0, port = -1, listener = -1;
  for (int p = 21500 + getpid() % 9000; p < 32000 && listener < 0; p += 43) {
    listener = pyx::PxSocketListen("127.0.0.1", p, 8, stage, err);
    if (listener >= 0) port = p;
  }
  if (::write(toParent, &port, sizeof port) != sizeof port || port < 0) return;
  std::vector<pollfd> fds{{fromParent, POLLIN, 0}, {listener, POLLIN, 0}};
  std::map<int, std::string> held;
  std::string out;
  char buf[4096];
  const size_t answer = std::strlen(kAnswer);
  for (;;) {
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents) return;
    if (fds[1].revents) {
      int c = pyx::PxSocketAccept(listener, err);
      if (c >= 0) fds.push_back({c, POLLIN, 0});
    }
    for (size_t i = 2; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      long n = pyx::PxSocketRecv(fds[i].fd, buf, sizeof buf, err);
      if (n < 0 && err == EAGAIN) continue;
      if (n <= 0) {  // the client has gone
        held.erase(fds[i].fd);
        ::close(fds[i].fd);
        fds.erase(fds.begin() + static_cast<long>(i--));
        continue;
      }
      std::string& h = held[fds[i].fd];
      h.append(buf, static_cast<size_t>(n));
      out.clear();
      size_t at = 0, lf;
      while ((lf = h.find('\n', at)) != std::string::npos) {
        out.append(kAnswer, answer);
        at = lf + 1;
      }
      h.erase(0, at);
      if (!out.empty()) pyx::PxSocketSend(fds[i].fd, out.data(), out.size(), err);
    }
  }
}

Server Start(bool pyx, int pollPeriod, const std::map<int, Server>& others) {
  int up[2], down[2];
  Server s;
  if (::pipe(up) != 0 || ::pipe(down) != 0) return s;
  s.pid = ::fork();
  if (s.pid == 0) {
    ::close(up[0]);
    ::close(down[1]);
    // the other servers end when their pipes close: hold none of them open
    for (const auto& [k, o] : others) ::close(o.control);
    if (pyx)
      ServePyx(pollPeriod, up[1], down[0]);
    else
      ServeEcho(up[1], down[0]);
    ::_exit(0);
  }
  ::close(up[1]);
  ::close(down[0]);
  s.control = down[1];
  if (::read(up[0], &s.port, sizeof s.port) != sizeof s.port) s.port = -1;
  ::close(up[0]);
  return s;
}

struct Servers {
  std::map<int, Server> all;  // key: pyx ? pollPeriod : -1
  ~Servers() {
    for (auto& [k, s] : all) {
      ::close(s.control);
      if (s.pid > 0) ::waitpid(s.pid, nullptr, 0);
    }
  }
  const Server& Get(bool pyx, int pollPeriod) {
    const int key = pyx ? pollPeriod : -1;
    auto it = all.find(key);
    if (it == all.end()) it = all.emplace(key, Start(pyx, pollPeriod, all)).first;
    return it->second;
  }
};
Servers& TheServers() {
  static Servers s;
  return s;
}

bool ReadAll(int fd, size_t want) {
  char buf[512];
  size_t got = 0;
  while (got < want) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return got == want;
}

// One command on each connection, then every answer: `conns` round trips per iteration.
void RoundTrips(benchmark::State& state, bool pyx, int pollPeriod, int conns) {
  const Server& srv = TheServers().Get(pyx, pollPeriod);
  if (srv.port < 0) {
    state.SkipWithError("the server did not start");
    return;
  }
  std::vector<int> fds;
  for (int i = 0; i < conns; ++i) {
    int fd = pyx::PxSocketConnect("127.0.0.1", srv.port);
    if (fd < 0) break;
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    fds.push_back(fd);
  }
  const size_t len = std::strlen(kCmd), answer = std::strlen(kAnswer);
  bool ok = static_cast<int>(fds.size()) == conns;
  for (auto _ : state) {
    if (!ok) break;
    for (int fd : fds) ok = ok && ::send(fd, kCmd, len, MSG_NOSIGNAL) == static_cast<ssize_t>(len);
    for (int fd : fds) ok = ok && ReadAll(fd, answer);
  }
  if (!ok) state.SkipWithError("an answer did not come");
  for (int fd : fds) ::close(fd);
  // the program notices each close before the next benchmark connects
  ::usleep(20000);
  pyx_bench::Finish(state, 0, conns);
}

void BM_PyxRoundTrips(benchmark::State& s) {
  RoundTrips(s, true, static_cast<int>(s.range(0)), static_cast<int>(s.range(1)));
}
void BM_EchoRoundTrips(benchmark::State& s) {
  RoundTrips(s, false, 0, static_cast<int>(s.range(1)));
}

BENCHMARK(BM_PyxRoundTrips)
    ->ArgNames({"period", "conns"})
    ->Args({1000, 1})
    ->Args({1, 1})
    ->Args({1000, 4})
    ->Args({1, 4})
    ->UseRealTime();
BENCHMARK(BM_EchoRoundTrips)
    ->ArgNames({"period", "conns"})
    ->Args({0, 1})
    ->Args({0, 4})
    ->UseRealTime();

const bool kPairs[] = {
    pyx_bench::AddPair("ping, 1 connection, PollPeriod 1000",
                       "BM_PyxRoundTrips/period:1000/conns:1/real_time",
                       "echo server, same framing", "BM_EchoRoundTrips/period:0/conns:1/real_time"),
    pyx_bench::AddPair("ping, 1 connection, PollPeriod 1",
                       "BM_PyxRoundTrips/period:1/conns:1/real_time", "echo server, same framing",
                       "BM_EchoRoundTrips/period:0/conns:1/real_time"),
    pyx_bench::AddPair("ping, 4 connections, PollPeriod 1000",
                       "BM_PyxRoundTrips/period:1000/conns:4/real_time",
                       "echo server, same framing", "BM_EchoRoundTrips/period:0/conns:4/real_time"),
    pyx_bench::AddPair("ping, 4 connections, PollPeriod 1",
                       "BM_PyxRoundTrips/period:1/conns:4/real_time", "echo server, same framing",
                       "BM_EchoRoundTrips/period:0/conns:4/real_time"),
};

}  // namespace

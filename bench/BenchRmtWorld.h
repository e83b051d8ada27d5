// A started program whose remote interface listens on loopback with one peer connected; the
// benchmark drives the polls itself.
#pragma once
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "app/QoPyx.h"
#include "app/QoPyxInit.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "platform/PxSocket.h"
#include "remote/QoApRmtMsg.h"

namespace benchrmt {

constexpr const char* kApp = "/Application/PYX";

struct World {
  int peer = -1;
  QoTRmhInfo* rmh = nullptr;
  std::string tmp;

  // peer stays -1 if start-up fails or no port connects, so peer >= 0 is the sign that the link is
  // up.
  World() {
    char dir[] = "/tmp/pyxbenchXXXXXX";
    tmp = mkdtemp(dir) ? dir : "/tmp";
    // Both folders are set before QoPyxInit so that start-up already sees them.
    setenv("XDG_DATA_HOME", (tmp + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    if (QoPyxInit() != 0 || !QoPyxGetApp()) return;
    rmh = &QoPyxGetApp()->rmh;
    rmh->allowConnect = 1;
    rmh->acknowledge = 1;
    rmh->maxConnections = 1;
    rmh->pollPeriod = 0;
    rmh->connectType = 1;
    // The process id spreads the first port over 24000 to 30999, so programs running side by side
    // seldom start on the same one. Id 12345 tries 29345, then 29398, until a connection succeeds
    // or 32000 is reached.
    for (int port = 24000 + getpid() % 7000; port < 32000 && peer < 0; port += 53) {
      QoErr e = 0;
      if (rmh->socketName) QoMMemFree(rmh->socketName, e);
      rmh->socketName = QoUtFileNewText(std::to_string(port).c_str());
      ExecFirst(kApp, QO_LOCAL, "RMHInit", 0, e);
      if (!e) peer = pyx::PxSocketConnect("127.0.0.1", QoApRmtMsgListenPort());
    }
    Poll();
  }
  ~World() {
    if (peer >= 0) ::close(peer);
    QoErr e = 0;
    ExecFirst(kApp, QO_LOCAL, "RMHClean", 0, e);
    QoPyxStop(e);
    std::filesystem::remove_all(tmp);
  }
  void Poll() {
    QoErr e = 0;
    ExecFirst(kApp, QO_LOCAL, "RMHCheck", reinterpret_cast<QoWord>(rmh), e);
  }
  // One command and its whole answer of `expect` bytes.
  bool RoundTrip(const char* cmd, size_t len, size_t expect) {
    if (::send(peer, cmd, len, MSG_NOSIGNAL) != static_cast<ssize_t>(len)) return false;
    char buf[256];
    size_t got = 0;
    // Client and program share this thread, so each try first lets the program run, then reads
    // without blocking; a blocking read would stop the polls that produce the answer. The tries
    // end after 1000, and more bytes than expected also give false.
    for (int tries = 0; got < expect && tries < 1000; ++tries) {
      Poll();
      ssize_t n = ::recv(peer, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) got += static_cast<size_t>(n);
    }
    return got == expect;
  }
};

inline World& TheWorld() {
  static World w;
  return w;
}

}  // namespace benchrmt

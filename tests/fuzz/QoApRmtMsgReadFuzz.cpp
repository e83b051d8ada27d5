// The remote command reader: the input arrives on a connection as a peer sends it (in pieces
// whose sizes the first two bytes choose) or, when the first byte is odd, as a command file;
// it is served poll by poll as the program serves it, under a stand-in Application whose
// handler answers every command. The read buffer must never point outside itself, a command
// record must be whole, and a packet or reply header must be what its peer parses.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "ObjectFuzzSupport.h"
#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "platform/PyxEventLoop.h"
#include "remote/QoApRmtMsg.h"
#include "remote/RmtSocketConnection.h"

namespace {

constexpr const char* kApp = "/Application/PYX";

// The peer's end of the socket connection; DROP closes it, as a peer that goes away while
// its commands are still served.
int g_peer = -1;

QoTRmhInfo& Settings() {
  static QoTRmhInfo r{};
  return r;
}

QoWord AppNew(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 1; }
QoWord Zero(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }
QoWord GetRmhInfo(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(&Settings());
}

// Paths of commands are under the Application, as in the program.
QoWord PrefixApStr(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  const char* p = reinterpret_cast<const char*>(arg);
  std::string full = std::string(kApp) + (p && *p && *p != '/' ? "/" : "") + (p ? p : "");
  return reinterpret_cast<QoWord>(QoUtFileNewText(full.c_str()));
}

// Answers a command by its word: TEXT replies its arguments, LIST one entry per word, FAIL
// fails, DROP makes the peer leave; everything else succeeds without data.
QoWord Remote(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  if (!m || !m->command || !m->args || !m->identifier || !m->units || !m->connection)
    pyxfuzz::Fault("a command record with a field missing");
  const size_t w = std::strlen(m->command);
  if (w == 0 || w > 31) pyxfuzz::Fault("a command word of the wrong length");
  for (const char* p = m->command; *p; ++p)
    if (std::islower(static_cast<unsigned char>(*p)) || *p == ' ')
      pyxfuzz::Fault("a command word not upper-cased or holding a blank");
  if (std::strlen(m->identifier) > 35) pyxfuzz::Fault("an identifier over its 35 characters");
  if (std::strlen(m->args) >= QO_RMT_BUFFER) pyxfuzz::Fault("arguments longer than a command");
  m->status = std::strcmp(m->command, "FAIL") == 0 ? QO_RMT_FAIL : QO_RMT_OK;
  QoErr e = 0;
  if (std::strcmp(m->command, "TEXT") == 0) {
    m->reply = QoUtFileNewText(m->args);
  } else if (std::strcmp(m->command, "DROP") == 0 && g_peer >= 0) {
    ::close(g_peer);
    g_peer = -1;
  } else if (std::strcmp(m->command, "LIST") == 0) {
    m->replies =
        QoUtListCreate([](void* p, QoErr& fe) { QoMMemFree(p, fe); }, nullptr, QO_LIST_APPEND, e);
    std::string a = m->args;
    size_t at = 0;
    while ((at = a.find_first_not_of(" \t\n", at)) != std::string::npos) {
      size_t end = a.find_first_of(" \t\n", at);
      std::string word = a.substr(at, end == std::string::npos ? std::string::npos : end - at);
      QoUtListAddEntry(QoUtFileNewText(word.c_str()), m->replies, e);
      at = end;
    }
  }
  return data;
}

void Install() {
  QoErr err = 0;
  QoUtObjectInit(err);
  static const QoTMethod app[] = {{"NEW", AppNew, 0},
                                  {"UNLOAD", Zero, 0},
                                  {"GetRMHInfo", GetRmhInfo, 0},
                                  {"RemoteMessage", Remote, 0},
                                  {"ConnectionLost", Zero, 0},
                                  {"AppShutdown", Zero, 0},
                                  {"RMHCheck", QoApRmtMsgRMHCheck, 0},
                                  {"PrefixApStr", PrefixApStr, 0}};
  QoUtDefineClass("Application", app, sizeof app / sizeof app[0], err);
  pyxfuzz::InstallClassTree({{"Application"}});
  QoUtCreateInst("/Application", "PYX", err);
  if (err) pyxfuzz::Fault("the stand-in Application cannot be made");
  QoTRmhInfo& r = Settings();
  QoErr e;
  if (r.ackString) QoMMemFree(r.ackString, e);
  if (r.nackString) QoMMemFree(r.nackString, e);
  if (r.handlerPath) QoMMemFree(r.handlerPath, e);
  r = QoTRmhInfo{};
  r.connectType = QO_RMT_TYPE_FILE;  // no listener: the connection is made here
  r.maxConnections = 2;
  r.allowConnect = 1;
  r.allowAsync = 1;
  r.acknowledge = 1;
  r.error = 1;
  r.maxWriteRetries = 10;
  r.versionMajor = 4;
  r.ackString = QoUtFileNewText("ACK");
  r.ackLength = 3;
  r.nackString = QoUtFileNewText("NACK");
  r.nackLength = 4;
  ExecFirst(kApp, QO_LOCAL, "RMHInit", 0, err);
}

void Remove() {
  QoErr err;
  QoApRmtMsgResetForTest();
  QoUtObjectShutdown(err);
  QoTRmhInfo& r = Settings();
  if (r.ackString) QoMMemFree(r.ackString, err);
  if (r.nackString) QoMMemFree(r.nackString, err);
  if (r.handlerPath) QoMMemFree(r.handlerPath, err);
  r = QoTRmhInfo{};
}

QoTRmtConnection* Open() {
  int32_t n = 0;
  QoTRmtConnection* t = QoApRmtMsgTable(&n);
  for (int32_t i = 0; i < n; ++i)
    if (t[i].active) return &t[i];
  return nullptr;
}

void CheckBuffer(const QoTRmtConnection* c) {
  if (!c || !c->active) return;
  const QoTRmtReadBuffer* b = c->readBuffer;
  if (!b) pyxfuzz::Fault("an open connection without its read buffer");
  if (b->fill < b->buffer || b->fill > b->buffer + b->capacity)
    pyxfuzz::Fault("the fill position left the read buffer");
  if (b->capacity != QO_RMT_BUFFER) pyxfuzz::Fault("the read buffer changed its size");
  if (std::memchr(b->output, 0, sizeof b->output) == nullptr)
    pyxfuzz::Fault("the taken text is not terminated");
}

// Walks the bytes the peer got: words, 40-byte reply headers and 42-byte packets, each
// header naming the length of what follows. A packet header must be whole, its numbers
// digits and its name length its name's; the walk stops at what it does not know (an echo of the
// input).
void CheckReplies(const std::string& got) {
  size_t at = 0;
  while (at < got.size()) {
    if (got.compare(at, 7, "QRV4210") == 0) {
      if (at + 42 > got.size()) pyxfuzz::Fault("a packet header cut short");
      const std::string h = got.substr(at, 42);
      for (size_t k : {7u, 8u, 30u, 31u, 32u, 33u, 34u, 35u, 36u, 37u, 38u, 39u, 40u, 41u})
        if (!std::isdigit(static_cast<unsigned char>(h[k])))
          pyxfuzz::Fault("a packet number field not digits");
      const size_t nameLen = static_cast<size_t>(std::stoi(h.substr(7, 2)));
      if (nameLen > 15 || (nameLen < 15 && h[9 + nameLen] != ' '))
        pyxfuzz::Fault("a packet name length that is not its name's");
      at += 42 + static_cast<size_t>(std::stoi(h.substr(38, 4)));
      continue;
    }
    if (got.compare(at, 4, "NACK") == 0) {
      at += 4;
      continue;
    }
    if (got.compare(at, 3, "ACK") == 0) {
      at += 3;
      continue;
    }
    if (got.compare(at, 12, "Pyx is alive") == 0) {
      at += 12;
      continue;
    }
    if (at + 40 > got.size()) return;
    const std::string h = got.substr(at, 40);
    const size_t blank = h.find(' ');
    if (blank == std::string::npos || blank == 0) return;
    size_t k = blank + 1;
    size_t len = 0;
    while (k < h.size() && std::isdigit(static_cast<unsigned char>(h[k])))
      len = len * 10 + (h[k++] - '0');
    if (k == blank + 1) return;
    if (k < h.size() && h[k] == '\n') ++k;
    if (h.find_first_not_of(' ', k) != std::string::npos) return;
    at += 40 + len;
  }
}

std::string Drain(int fd, std::string& all) {
  char buf[8192];
  std::string got;
  for (;;) {
    ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  all += got;
  return got;
}

void Poll() {
  QoErr e = 0;
  ExecFirst(kApp, QO_LOCAL, "RMHCheck", reinterpret_cast<QoWord>(&Settings()), e);
  CheckBuffer(Open());
}

void OverSocket(const uint8_t* data, size_t size) {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) pyxfuzz::Fault("no socket pair");
  ::fcntl(sv[0], F_SETFL, ::fcntl(sv[0], F_GETFL) | O_NONBLOCK);
  ::fcntl(sv[1], F_SETFL, ::fcntl(sv[1], F_GETFL) | O_NONBLOCK);
  QoTRmtConnection c = rmttest::SocketConnection(sv[0]);
  c.asyncAllowed = 1;
  QoApRmtMsgAddConnection(&Settings(), &c);
  g_peer = sv[1];
  const size_t piece = 1 + ((size > 1 ? data[1] : 0) * 7 % 1100);
  std::string all;
  for (size_t at = 2; at < size && Open() && g_peer >= 0;) {
    const size_t n = std::min(piece, size - at);
    ssize_t sent = ::send(g_peer, data + at, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) at += static_cast<size_t>(sent);
    // serve until the connection has taken what waits
    for (int k = 0; k < 64 && Open() && g_peer >= 0; ++k) {
      int pending = 0;
      ::ioctl(sv[0], FIONREAD, &pending);
      Poll();
      Drain(g_peer, all);
      if (pending == 0) break;
    }
  }
  if (g_peer >= 0) {
    Poll();
    Drain(g_peer, all);
    // the echo sends back what came in as it stands: past an ECHOON the bytes follow no grammar
    std::string words(reinterpret_cast<const char*>(data), size);
    for (char& ch : words) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (words.find("ECHOON") == std::string::npos) CheckReplies(all);
    ::close(g_peer);
    g_peer = -1;
  }
  // the peer has gone: once what it sent is read, the connection closes
  for (int k = 0; k < 4096 && Open(); ++k) Poll();
  if (Open()) pyxfuzz::Fault("a connection kept after its peer left");
}

void FromFile(const uint8_t* data, size_t size) {
  const std::string path = pyxfuzz::InputFile("commands.cmd", data + 1, size - 1);
  QoErr err = 0;
  if (!QoApRmtMsgAddFileConnection(kApp, 0, path.c_str(), err))
    pyxfuzz::Fault("no file connection");
  // one line a poll; the file ends within as many polls as it has bytes
  for (size_t k = 0; k <= size + 2 && Open(); ++k) Poll();
  if (Open()) pyxfuzz::Fault("a command file not closed at its end");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pyxfuzz::QuietPosts();
  Install();
  if (size > 0 && (data[0] & 1))
    FromFile(data, size);
  else
    OverSocket(data, size);
  Remove();
  QoUtErrorResetForTest();
  return 0;
}

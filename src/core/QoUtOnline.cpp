/*
 * Fetches data from a server with a single HTTP/1.0 GET per request, directly or through a proxy,
 * and keeps the connection settings that go with it. QoUtOnlineRequest drives the exchange:
 * connect, build and send the request, read the header, receive the body, then check its data
 * type. Settings, user id, version, time-out and progress callbacks are process-wide state shared
 * by every request. The settings come from QoUtOnlineInit, can be changed by QoUtOnlineLoad and
 * are written back by QoUtOnlineSave. Request calls Init itself when no settings exist yet.
 */
#include "core/QoUtOnline.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "platform/PxSocket.h"

namespace {

// The update server has no public host yet: the Online block's Server line names it.
constexpr char kDefaultServer[] = "online.pyx.invalid";
// Limits each single wait on the socket, not the whole request, so a slow but steady transfer may
// last longer.
constexpr int32_t kDefaultTimeoutMs = 30000;

QoTUtOnline* g_settings = nullptr;
std::string g_version = "v4.0";
std::string g_userId = "guest";
int32_t g_timeoutMs = kDefaultTimeoutMs;
// Borrowed from the caller, so the struct must stay alive until another one or null is set.
const QoTUtOnlineProgress* g_progress = nullptr;

char* Copy(const char* s) {
  if (!s) return nullptr;
  QoErr e = 0;
  return QoDbNewText(s, e);
}

// Takes the pointer by reference and nulls it, so freeing the same field twice does nothing the
// second time.
void Free(char*& s) {
  QoErr e = 0;
  if (s) QoMMemFree(s, e);
  s = nullptr;
}

// Uses its own error variable, so posting a message never overwrites the error code the caller is
// about to return.
void Post(QoErr code, const std::string& text) {
  QoErr e = 0;
  QoUtErrorPost(code, text.c_str(), 0, 0, e);
}

// Cancellation latches: once a callback answers QO_ONLINE_CANCELLED, the state stays so and no
// further callback runs. Other codes from a callback are ignored. Nothing is interrupted here; the
// request has to ask cancelled() at its own checkpoints.
struct Progress {
  QoWord handle;
  QoErr state = 0;
  void message(const char* text) {
    if (g_progress && g_progress->message && state != QO_ONLINE_CANCELLED) {
      QoErr s = 0;
      g_progress->message(text, handle, s);
      if (s == QO_ONLINE_CANCELLED) state = s;
    }
  }
  void update(double pct, const char* text) {
    if (g_progress && g_progress->update && state != QO_ONLINE_CANCELLED) {
      QoErr s = 0;
      g_progress->update(pct, text, handle, s);
      if (s == QO_ONLINE_CANCELLED) state = s;
    }
  }
  bool cancelled() const { return state == QO_ONLINE_CANCELLED; }
};

// Drops spaces and tabs, because a blank inside the address would end it early in the HTTP request
// line.
std::string NoBlanks(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\t') out.push_back(c);
  return out;
}

// Waits for the socket to be ready; false on time-out or error (errno set).
bool Wait(int fd, bool forWrite) {
  const int r = pyx::PxSocketWait(fd, forWrite, g_timeoutMs);
  if (r > 0) return true;
  // A time-out sets no errno by itself; filling it in lets the callers' messages report a reason.
  if (r == 0) errno = ETIMEDOUT;
  return false;
}

// One bounded receive: bytes, 0 when the peer closed, -1 on error or time-out.
long Recv(int fd, char* buf, size_t len) {
  // A socket reported ready can still answer EAGAIN, so the loop waits again, with a fresh
  // time-out each round.
  for (;;) {
    if (!Wait(fd, false)) return -1;
    int why = 0;
    const long n = pyx::PxSocketRecv(fd, buf, len, why);
    if (n >= 0) return n;
    errno = why;
    if (why != EAGAIN) return -1;
  }
}

// With a proxy, both host and port are the proxy's; the real server then appears only in the
// request line. Returns the socket, which the caller must close, or -1 with err set.
int Connect(const QoTUtOnlineConn& c, QoErr& err) {
  err = 0;
  const char* host = c.proxyHost ? c.proxyHost : c.serverHost;
  const int port = c.proxyHost ? c.proxyPort : c.serverPort;
  std::string stage;
  int why = 0;
  const int fd = pyx::PxSocketConnectHost(host, port, g_timeoutMs, stage, why);
  if (fd >= 0) return fd;
  err = QO_ONLINE_CONNECT;
  if (stage == "address")
    Post(QO_ONLINE_CONNECT, "Error connecting to server\n");
  else if (stage == "socket")
    Post(QO_ONLINE_CONNECT, "Error creating socket, " + std::to_string(why) + "\n");
  else
    Post(QO_ONLINE_CONNECT, "Can't connect to server");
  return -1;
}

// Returns the number of bytes sent. A count below the text's size is the only sign of failure, so
// the caller must compare the two.
long SendAll(int fd, const std::string& text) {
  size_t sent = 0;
  while (sent < text.size()) {
    if (!Wait(fd, true)) break;
    int why = 0;
    const long n = pyx::PxSocketSend(fd, text.data() + sent, text.size() - sent, why);
    if (n < 0) {
      errno = why;
      if (why == EAGAIN) continue;
      break;
    }
    // A send may take only part of the text; the next round continues at this offset.
    sent += size_t(n);
  }
  if (sent < text.size())
    Post(QO_ONLINE_SEND, "Error writing stream message: " + std::to_string(errno) + "\n");
  return long(sent);
}

// Bytes one at a time up to a line feed (kept) or 511 bytes: count, 0 closed, -1 error.
long ReadLine(int fd, std::string& line) {
  // Reading single bytes ensures that nothing of the body is consumed along with the header's last
  // line. A line longer than 511 bytes comes back in pieces over successive calls.
  line.clear();
  while (line.size() < 511) {
    char c;
    const long n = Recv(fd, &c, 1);
    if (n < 0) return -1;
    if (n == 0) break;
    line.push_back(c);
    if (c == '\n') break;
  }
  return long(line.size());
}

struct Header {
  bool hasType = false, hasDataType = false;
  std::string contentType, dataType;
  int32_t length = 0;
};

// Reads lines up to the blank line or until the peer closes. A close is no error here; the caller
// notices missing fields through hasType and hasDataType.
QoErr ReadHeader(int fd, Header& h) {
  QoErr status = 0;
  std::string line;
  for (;;) {
    const long n = ReadLine(fd, line);
    if (n == 0) break;
    if (n < 0) return QO_ONLINE_READ;
    std::string up = QoDbUpper(line);
    const size_t colon = line.rfind(':');
    auto after = [&](size_t skip) {
      // The bounds test matters because substr throws when its start lies beyond the end of the
      // line.
      return colon + skip <= line.size() ? line.substr(colon + skip) : std::string();
    };
    if (up.rfind("CONTENT-TYPE", 0) == 0) {
      if (colon != std::string::npos) h.hasType = true, h.contentType = after(2);
    } else if (up.rfind("CONTENT-LENGTH", 0) == 0) {
      // For "Content-Length: 120\r\n", skipping the colon and the blank leaves "120\r\n", and atoi
      // stops at the line end, giving 120.
      if (colon != std::string::npos) h.length = std::atoi(after(2).c_str());
    } else if (up.rfind("DATA-TYPE", 0) == 0) {
      if (colon != std::string::npos) {
        // " List\r\n" becomes "List": the first non-blank is at 1, the next blank at 5, so four
        // characters are taken. Without trailing blanks the count is huge and substr stops at the
        // end of the text.
        const std::string rest = after(1);
        const size_t a = rest.find_first_not_of(" \t\r\n");
        h.hasDataType = true;
        h.dataType =
            a == std::string::npos ? "" : rest.substr(a, rest.find_first_of(" \t\r\n", a) - a);
      }
    } else if (line.size() >= 2 && line[0] == '\r' && line[1] == '\n') {
      break;
    } else if (line.find("Error") != std::string::npos) {
      // The failure is only remembered, and reading goes on to the end of the header.
      status = QO_ONLINE_READ;
    }
  }
  return status;
}

// Receives exactly count bytes unless an error, a close or a cancel ends it early; then status
// tells why and the result is the number of bytes already in buf.
long RecvData(int fd, char* buf, int32_t count, Progress& pr, QoErr& status) {
  status = 0;
  if (count < 1) return 0;
  long got = 0;
  while (got < count) {
    const long n = Recv(fd, buf + got, size_t(count - got));
    if (n < 0) {
      Post(QO_ONLINE_READ, "Error reading stream message: " + std::to_string(errno) + "\n");
      status = QO_ONLINE_READ;
      return got;
    }
    if (n == 0) {
      Post(QO_ONLINE_CLOSED, "Connection closed by remote host.");
      status = QO_ONLINE_CLOSED;
      return got;
    }
    got += n;
    char text[96];
    std::snprintf(text, sizeof text, "Received %ld of %d bytes.", got, count);
    // The percentage is cut to a whole number: 2 of 3 bytes reports 66.
    pr.update(double(int64_t(double(got) / count * 100.0)), text);
    // Checked after every chunk, the last included, so a cancel on the final update still discards
    // a complete body.
    if (pr.cancelled()) {
      status = QO_ONLINE_CANCELLED;
      return got;
    }
  }
  return got;
}

}  // namespace

void QoUtOnlineSetProgress(const QoTUtOnlineProgress* p) { g_progress = p; }
void QoUtOnlineSetUserId(const char* id) { g_userId = id ? id : ""; }
void QoUtOnlineSetTimeoutMs(int32_t ms) { g_timeoutMs = ms > 0 ? ms : kDefaultTimeoutMs; }
QoTUtOnline* QoUtOnlineSettings() { return g_settings; }

// Resets the settings to their defaults, reusing an existing block so that pointers from
// QoUtOnlineSettings stay valid. A null version keeps the one set before.
QoTUtOnline* QoUtOnlineInit(const char* version, QoErr& err) {
  err = 0;
  if (!g_settings) {
    g_settings = QoMMemNew<QoTUtOnline>(err);
    if (!g_settings) return nullptr;
  }
  Free(g_settings->Server);
  Free(g_settings->HTTPProxyServer);
  g_settings->AllowOnline = 0;
  g_settings->Server = Copy(kDefaultServer);
  g_settings->ServerPort = 80;
  g_settings->UseProxy = 0;
  g_settings->HTTPProxyPort = 0;
  if (version) g_version = version;
  return g_settings;
}

// Fills the settings block passed as data, or the shared one when data is 0, creating it if
// needed. Words it does not know are skipped, and fields not named in the file keep their values.
// The result is 0 in every case; err is not used to report a bad value.
QoWord QoUtOnlineLoad(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  QoErr e = 0;
  auto* s = reinterpret_cast<QoTUtOnline*>(data);
  if (!s) s = g_settings ? g_settings : QoUtOnlineInit(nullptr, e);
  if (!s || !f) return 0;
  std::string w, v;
  while (QoDbNextWord(f, w)) {
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      // Only "END Online" or the end of the file finishes the block; END before another word is
      // skipped together with that word.
      if (!QoDbNextWord(f, v) || QoDbUpper(v) == "ONLINE") break;
    } else if (u == "ALLOWONLINE" || u == "USEPROXY") {
      if (!QoDbNextWord(f, v)) break;
      (u == "ALLOWONLINE" ? s->AllowOnline : s->UseProxy) = QoDbYesWord(v) ? 1 : 0;
    } else if (u == "SERVER" || u == "HTTPPROXYSERVER") {
      if (!QoDbNextWord(f, v)) break;
      if (v.size() > 95) v.resize(95);
      // A reference to the chosen field, so that freeing the old text and storing the new one act
      // on the settings themselves.
      char*& slot = u == "SERVER" ? s->Server : s->HTTPProxyServer;
      Free(slot);
      slot = Copy(v.c_str());
    } else if (u == "SERVERPORT" || u == "HTTPPROXYPORT") {
      if (!QoDbNextWord(f, v)) break;
      // a port is a whole number 0-65535; any other word leaves the port as it was
      char* end = nullptr;
      // strtol sets errno on overflow but never clears it, so an old value would reject a good
      // port.
      errno = 0;
      const long port = std::strtol(v.c_str(), &end, 10);
      // "80" passes; "80x" fails because end stops at the x, and "70000" fails the range test.
      if (end != v.c_str() && !*end && errno == 0 && port >= 0 && port <= 65535)
        (u == "SERVERPORT" ? s->ServerPort : s->HTTPProxyPort) = static_cast<int32_t>(port);
    }
  }
  return 0;
}

// Writes the keywords QoUtOnlineLoad reads. Host lines are left out when their text is null, since
// null must not be printed with %s.
void QoUtOnlineSave(FILE* f, QoErr& err) {
  err = 0;
  const QoTUtOnline* s = g_settings;
  if (!s || !f) return;
  std::fprintf(f, "\nBEGIN Online\n\n");
  std::fprintf(f, "    AllowOnline               %s\n", s->AllowOnline ? "On" : "Off");
  if (s->Server) std::fprintf(f, "    Server                    %s\n", s->Server);
  std::fprintf(f, "    ServerPort                %d\n", s->ServerPort);
  std::fprintf(f, "    UseProxy              %s\n", s->UseProxy ? "On" : "Off");
  if (s->HTTPProxyServer) std::fprintf(f, "    HTTPProxyServer           %s\n", s->HTTPProxyServer);
  std::fprintf(f, "    HTTPProxyPort         %d\n", s->HTTPProxyPort);
  std::fprintf(f, "\nEND Online\n");
}

// Pointers obtained earlier from QoUtOnlineSettings are invalid afterwards. Freeing when there are
// no settings reports QO_ONLINE_NO_PATH.
void QoUtOnlineFree(QoErr& err) {
  err = 0;
  if (!g_settings) {
    err = QO_ONLINE_NO_PATH;
    return;
  }
  Free(g_settings->Server);
  Free(g_settings->HTTPProxyServer);
  QoMMemFree(g_settings, err);
  g_settings = nullptr;
}

// Copies both texts, so the caller keeps its own; null becomes an empty text. QoUtOnlineFreePair
// releases the pair and its copies.
void QoUtOnlineAddPair(QoTList* pairs, const char* name, const char* value, QoErr& err) {
  err = 0;
  auto* p = QoMMemNew<QoTUtOnlinePair>(err);
  if (!p) return;
  p->name = Copy(name ? name : "");
  p->value = Copy(value ? value : "");
  QoUtListAddEntry(p, pairs, err);
}

void QoUtOnlineFreePair(void* pair, QoErr& err) {
  err = 0;
  auto* p = static_cast<QoTUtOnlinePair*>(pair);
  if (!p) return;
  Free(p->name);
  Free(p->value);
  QoMMemFree(p, err);
}

// Needed for every non-null reply, also when the request reported an error.
void QoUtOnlineFreeReply(QoTUtOnlineReply* r) {
  if (!r) return;
  QoErr e = 0;
  Free(r->data);
  QoMMemFree(r, e);
}

// Turns each listed character into % and two hex digits: "a b&c" becomes "a%20b%26c". All other
// bytes pass unchanged, including those beyond ASCII.
std::string QoUtOnlineEncode(const char* text) {
  static const char kReserved[] = " <>#%{}|\\^~[]`;/?:@=&";
  std::string out;
  for (const char* c = text ? text : ""; *c; ++c) {
    if (std::strchr(kReserved, *c)) {
      char hex[4];
      // The listed characters are all 0x20 or above, so %2X always yields two digits and never
      // pads with a blank; with the terminator that fills the four bytes.
      std::snprintf(hex, sizeof hex, "%%%2X", static_cast<unsigned char>(*c));
      out += hex;
    } else {
      out.push_back(*c);
    }
  }
  return out;
}

std::string QoUtOnlineBuildRequest(const QoTUtOnlineConn* c, const char* path, const QoTList* pairs,
                                   QoErr& err) {
  err = 0;
  if (!c || !path || !pairs) {
    err = QO_ONLINE_BUILD;
    Post(err, "Unable to build HTTP command\n");
    return {};
  }
  if (!c->serverHost) {
    err = QO_ONLINE_NO_HOST;
    Post(err, "No host name available for HTTP command.\n");
    return {};
  }
  std::string r = c->proxyHost ? std::string("GET http://") + c->serverHost + "/" + path + "?"
                               : std::string("GET /") + path + "?";
  // The version sent starts at the first lower-case v: "Release v4.0" gives "v4.0", and a text
  // without one gives an empty value.
  const size_t v = g_version.find('v');
  r += "UserId=" + NoBlanks(g_userId) + "&";
  r += "VersionId=" + NoBlanks(v == std::string::npos ? std::string() : g_version.substr(v)) + "&";
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(pairs, e);
  // List positions count from 1.
  for (int32_t k = 1; k <= n; ++k) {
    auto* p = static_cast<const QoTUtOnlinePair*>(QoUtListGetNthEntry(k, pairs, e));
    if (!p) continue;
    r += QoUtOnlineEncode(p->name) + "=" + QoUtOnlineEncode(p->value) + "&";
  }
  // Every parameter above ends in '&'; the last one is removed.
  if (!r.empty() && r.back() == '&') r.pop_back();
  r += " HTTP/1.0\r\n\r\n";
  return r;
}

// Returns null when it fails before the reply exists: no path, no connection, request not built or
// sent, cancelled before sending, or no memory for the reply. After that it returns a reply even
// on failure, so callers must check err and not just the pointer, and free the reply in both
// cases.
QoTUtOnlineReply* QoUtOnlineRequest(const char* path, QoTList* pairs, const char* dataType,
                                    QoWord progress, const char* hostOverride, int32_t port,
                                    QoErr& err) {
  err = 0;
  if (!path) {
    err = QO_ONLINE_NO_PATH;
    Post(QO_ONLINE_CONNECT, "QoUtOnline");
    return nullptr;
  }
  QoErr e = 0;
  if (!g_settings) QoUtOnlineInit(nullptr, e);
  const QoTUtOnline* s = g_settings;
  QoTUtOnlineConn conn{};
  conn.serverHost = hostOverride ? hostOverride : (s ? s->Server : nullptr);
  // Port 1000 is a marker for "use the port from the settings"; any other value is taken as it is,
  // whether or not the host is overridden.
  conn.serverPort = port != 1000 ? port : (s ? s->ServerPort : 80);
  if (s && s->UseProxy && s->HTTPProxyServer) {
    conn.proxyHost = s->HTTPProxyServer;
    conn.proxyPort = s->HTTPProxyPort;
  }
  Progress pr{progress};
  pr.message("Attempting to connect to server...");
  const int fd = Connect(conn, err);
  if (fd < 0) {
    err = QO_ONLINE_CONNECT;
    Post(QO_ONLINE_CONNECT, "Error connecting to socket, closing socket");
    pr.message("Unable to connect...");
    return nullptr;
  }
  pr.message("Connected to server...");
  const std::string request = QoUtOnlineBuildRequest(&conn, path, pairs, err);
  if (err) {
    pyx::PxSocketClose(fd);
    return nullptr;
  }
  pr.message("Sending Online Request...");
  // The last point at which a cancel keeps the request from being sent; later ones take effect
  // during or after receiving.
  if (pr.cancelled()) {
    pyx::PxSocketClose(fd);
    err = QO_ONLINE_CANCELLED;
    return nullptr;
  }
  if (SendAll(fd, request) < long(request.size())) {
    err = QO_ONLINE_SEND;
    Post(QO_ONLINE_SEND, "Error writing to socket, closing socket");
    pyx::PxSocketClose(fd);
    pr.message("Error sending online request...");
    return nullptr;
  }
  pr.message("Processing Request...");
  Header h;
  QoErr status = ReadHeader(fd, h);
  auto* reply = QoMMemNew<QoTUtOnlineReply>(e);
  if (!reply) {
    pyx::PxSocketClose(fd);
    err = e;
    return nullptr;
  }
  if (status || !h.hasType || !h.hasDataType) {
    status = QO_ONLINE_READ;
  } else if (h.length > 0) {
    pr.message("Receiving Requested Data...");
    // One byte more than the body, for the terminator that lets text replies be used as C strings;
    // reply->bytes does not count it.
    char* buf = static_cast<char*>(QoMMemAlloc(size_t(h.length) + 1, 1, e));
    if (!buf) {
      status = e ? e : QoErr{QO_ERR_NO_MEMORY};
    } else {
      QoErr rs = 0;
      const long got = RecvData(fd, buf, h.length, pr, rs);
      reply->bytes = int32_t(got);
      if (rs || got < h.length) {
        status = rs ? rs : QoErr{QO_ONLINE_CLOSED};
        char* b = buf;
        Free(b);
      } else {
        buf[h.length] = '\0';
        reply->data = buf;
      }
    }
  } else if (h.length == 0) {
    status = QO_ONLINE_NO_DATA;
  }
  if (!status) {
    // Catches a cancel given in a message callback when no body chunk followed to notice it.
    if (pr.cancelled()) {
      status = QO_ONLINE_CANCELLED;
    } else if (h.dataType != (dataType ? dataType : "")) {
      Free(reply->data);
      status = QO_ONLINE_READ;
    }
  }
  if (status == QO_ONLINE_READ) Post(QO_ONLINE_READ, "Error reading from socket");
  // Keeps the rule that a reply returned with an error carries no data, whichever step failed;
  // bytes may still hold the count received.
  if (status) Free(reply->data);
  err = status;
  pyx::PxSocketClose(fd);
  return reply;
}

// Returns all shared state to its starting values; the next request or load creates the settings
// again.
void QoUtOnlineResetForTest() {
  QoErr e = 0;
  if (g_settings) QoUtOnlineFree(e);
  g_version = "v4.0";
  g_userId = "guest";
  g_timeoutMs = kDefaultTimeoutMs;
  g_progress = nullptr;
}

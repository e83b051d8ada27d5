// Framing of the commands, control words, unit words and dispatch.
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "platform/PxSocket.h"
#include "platform/PyxEventLoop.h"
#include "remote/QoApRmtMsg.h"
#include "remote/QoRmtUsage.h"
#include "remote/QoUtRmtMsg.h"

int32_t& QoApRmtMsgInProgressFlag();
void QoApRmtMsgCountFileCommand(bool ok);

namespace {

int32_t g_counter = -1;
char g_ackHeader[QO_RMT_ASYNC_HEADER + 1];
int32_t g_ackHeaderReady = 0;

constexpr int kWordMax = 31;
constexpr int kIdMax = 35;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }
void Upper(char* t) {
  for (; *t; ++t) *t = static_cast<char>(std::toupper(static_cast<unsigned char>(*t)));
}

struct Parsed {
  char word[kWordMax + 1];
  char id[kIdMax + 1];
  int32_t hasId;
  char path[QO_RMT_BUFFER];
  char* args;
};

// 0, or -1 when the command cannot be taken apart.
int ParseCommand(char* cmd, Parsed& p) {
  p.word[0] = p.id[0] = p.path[0] = 0;
  p.hasId = 0;
  size_t n = std::strlen(cmd);
  size_t i = 0;
  while (i < n && IsBlank(cmd[i])) ++i;
  size_t w = i;
  while (i < n && cmd[i] != ' ') ++i;
  // the word must end with a blank and fit its 31 characters
  if (i >= n || i == w || i - w > kWordMax) return -1;
  std::memcpy(p.word, cmd + w, i - w);
  p.word[i - w] = 0;
  while (i < n && cmd[i] == ' ') ++i;
  if (i < n && cmd[i] == '{') {
    size_t close = i + 1;
    while (close < n && cmd[close] != '}') ++close;
    if (close >= n || close - i - 1 > kIdMax) return -1;
    std::memcpy(p.id, cmd + i + 1, close - i - 1);
    p.id[close - i - 1] = 0;
    Upper(p.id);
    p.hasId = 1;
    i = close + 1;
    while (i < n && cmd[i] == ' ') ++i;
  }
  size_t s = i;
  while (i < n && cmd[i] != ' ' && !IsLineEnd(cmd[i]) && cmd[i] != '\t') {
    ++i;
    if (i - s >= QO_RMT_BUFFER - 1) return -1;
  }
  std::memcpy(p.path, cmd + s, i - s);
  p.path[i - s] = 0;
  p.args = cmd + i;
  // trailing white space goes while more than one character remains
  size_t len = std::strlen(p.args);
  while (len > 1 && std::isspace(static_cast<unsigned char>(p.args[len - 1]))) p.args[--len] = 0;
  if (len == 1 && p.args[0] == ' ') p.args[0] = 0;
  return 0;
}

void NextNumber(char* out) {
  g_counter = g_counter >= 99999 ? 0 : g_counter + 1;
  std::snprintf(out, kIdMax + 1, "%.*d", 6, g_counter);
}

// Applies the control words; answers false when the rest of the read must not be processed.
bool Control(const char* appPath, QoTRmtConnection* c, QoTRmtMsg& m, const char* path, char* args,
             QoErr& err) {
  m.status = QO_RMT_OK;
  if (std::strcmp(path, "/") != 0) {
    m.status = QO_RMT_FAIL;
    err = QO_RMT_ERR_CONTROL;
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_RMT_ERR_CONTROL,
                   "Connection %d: Invalid Command Path '%s'", c->number, path);
    return true;
  }
  char* t = args;
  while (*t) {
    while (*t && IsBlank(*t)) ++t;
    if (!*t || IsLineEnd(*t)) break;
    char* w = t;
    while (*t && !IsBlank(*t) && !IsLineEnd(*t)) ++t;
    std::string word(w, static_cast<size_t>(t - w));
    if (word.size() >= QO_RMT_BUFFER - 1) {
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_RMT_FAIL,
                     "Connection %d: %s couldn't extract Control command data", c->number, "ZEP");
      m.status = QO_RMT_FAIL;
      err = QO_RMT_FAIL;
      break;
    }
    for (char& ch : word) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    QoErr e = 0;
    // the words that end the connection, the interface or the program end the command too:
    // anything after them is refused, as a word no control knows is, and nothing is ended
    if (word == "DISCONNECT" || word == "TERMINATE" || word == "QUITPYX") {
      const char* rest = t;
      while (*rest && IsBlank(*rest)) ++rest;
      if (*rest && !IsLineEnd(*rest)) {
        m.status = QO_RMT_ERR_CONTROL;
        err = QO_RMT_ERR_CONTROL;
        QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_RMT_ERR_CONTROL,
                       "Connection %d: Control %s takes nothing after it; '%s' refused", c->number,
                       word.c_str(), std::string(rest, std::strcspn(rest, "\r\n")).c_str());
        break;
      }
    }
    if (word == "ACKON") c->acknowledge = 1;
    else if (word == "ACKOFF") c->acknowledge = 0;
    else if (word == "ASYNCON") {
      if (c->asyncAllowed) c->async = 1;
      else {
        m.status = QO_RMT_FAIL;
        err = QO_RMT_FAIL;
        QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_RMT_FAIL, "Async Prosessing Disabled");
      }
    } else if (word == "ASYNCOFF") c->async = 0;
    else if (word == "VERBOSEON") c->verbose = 1;
    else if (word == "VERBOSEOFF") c->verbose = 0;
    else if (word == "ECHOON") c->echo = 1;
    else if (word == "ECHOOFF") c->echo = 0;
    else if (word == "ERRORON") c->error = 1;
    else if (word == "ERROROFF") c->error = 0;
    else if (word == "DISCONNECT") {
      QoApRmtMsgCloseConnection(c, e);
      return false;
    } else if (word == "TERMINATE") {
      QoErr se = 0;
      auto* r = reinterpret_cast<QoTRmhInfo*>(ExecFirst(appPath, QO_LOCAL, "GetRMHInfo", 0, se));
      QoApRmtMsgDisconnectAll(e);
      QoApRmtMsgShutdown(r, e);
      QoApRmtMsgRunStopHook();
      return false;
    } else if (word == "PING") {
      QoApRmtMsgWrite(c, "Pyx is alive", 12, e);
    } else if (word == "QUITPYX") {
      ExecFirst(appPath, QO_LOCAL, "AppShutdown", 2, e);
      return false;
    } else {
      m.status = QO_RMT_ERR_CONTROL;
      err = QO_RMT_ERR_CONTROL;
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_RMT_ERR_CONTROL,
                     "Connection %d: Unrecognized Control %s", c->number, word.c_str());
    }
    if (!c->active) return false;
  }
  return true;
}

// Sends the command to the object its path names. `why` says what the connection layer
// knows when the command could not be handed over or no handler took it.
void Dispatch(const char* appPath, QoTRmtMsg& m, const char* path, QoErr& err, std::string& why, std::string& cls) {
  QoErr e = 0;
  char* full = QoUtRmtMsgResolvePath(appPath, path, e);
  if (!full && std::strstr(path, "//")) {
    err = -1;
    why = std::string("no object ") + path;
    return;
  }
  std::string target = full ? full : path;
  if (full) QoMMemFree(full, e);
  if (QoApRmtMsgResolveVehiclePath(target) != 0) {
    err = -1;
    why = std::string("no vehicle ") + path;
    return;
  }
  int32_t& busy = QoApRmtMsgInProgressFlag();
  busy = 1;
  e = 0;
  Exec(target.c_str(), QO_LOCAL, "RemoteMessage", reinterpret_cast<QoWord>(&m), nullptr, e);
  busy = 0;
  err = e;
  QoErr ke = 0;
  const char* kind = QoUtGetClassName(target.c_str(), ke);
  cls = kind && !ke ? kind : "";
  if (m.status.Set()) return;
  QoErr ce = 0;
  const char* name = e ? nullptr : QoUtGetClassName(target.c_str(), ce);
  if (e == QO_ERR_NO_PATH || (!e && !QoUtGetInstData(target.c_str(), ce) && std::strcmp(path, "/") != 0))
    why = std::string("no object ") + path;
  else if (e == QO_ERR_NO_HANDLER)
    why = std::string(path) + " takes no commands";
  else if (!e)
    why = std::string("no command ") + m.command + " for " + (name && *name ? name : "the object") + " " + path;
}

// The cause of a failed command in the system's words: what was posted while it ran (the
// remote module's texts, and the reasons of other posts), else what the connection layer knows.
std::string FailureCause(const QoUtErrorRecorder& rec, const std::vector<std::string>& messages,
                         const std::string& why) {
  std::string out;
  auto add = [&out](const std::string& t) {
    std::string piece = t;
    while (!piece.empty() && (piece.back() == '\n' || piece.back() == ' ')) piece.pop_back();
    size_t a = piece.find_first_not_of(" \n");
    if (a == std::string::npos) return;
    piece = piece.substr(a);
    for (char& ch : piece)
      if (ch == '\n') ch = ' ';
    if (out.find(piece) != std::string::npos) return;
    if (!out.empty()) out += "; ";
    out += piece;
  };
  static const std::string kPrefix = "Pyx/ZEP: ";
  const auto& posts = rec.posts();
  for (size_t i = 0; i < posts.size(); ++i) {
    const auto& p = posts[i];
    if (p.code == 0) continue;  // information, the verbose echo among it
    if (p.text.compare(0, kPrefix.size(), kPrefix) == 0) {
      add(p.text.substr(kPrefix.size()));
    } else if (p.line < 1) {
      add(p.text);  // the file, object or reason behind a post
    } else if (i + 1 >= posts.size() || posts[i + 1].line >= 1) {
      // a first post alone names only the source: its code, read in that source's module,
      // says the rest
      const char* t = QoUtErrorTextOf(p.text.c_str(), p.code);
      add(t ? t : "error " + std::to_string(static_cast<long>(static_cast<int32_t>(p.code))) + " in " + p.text);
    }
  }
  for (const std::string& t : messages) add(t);
  if (out.empty()) add(why);
  if (out.size() > 700) out = out.substr(0, 697) + "...";
  return out;
}

// User messages of warning and error severity posted while a command runs, handed on to
// the tap that was there before.
std::vector<std::string>* g_messages = nullptr;
QoTMsgTap g_outerTap{};
int32_t TakeMessage(int severity, int flush, int id, QoErr code, const char* file, int line, const char* text) {
  if (g_messages && severity >= QO_MSG_WARNING && text) g_messages->push_back(text);
  if (g_outerTap.fn && g_outerTap.fn != TakeMessage) g_outerTap.fn(severity, flush, id, code, file, line, text);
  return 0;
}

}  // namespace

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
        while (!ended && std::fgets(rest, sizeof rest, c->cmdFile)) ended = std::strchr(rest, '\n') != nullptr;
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

int32_t QoUtRmtMsgSetUnits(const char* keyword, int32_t* timeUnit, int32_t* dateUnit,
                           int32_t* distUnit) {
  if (!keyword || !*keyword) return -1;
  std::string k = keyword;
  for (char& ch : k) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  auto is = [&](const char* w) { return k.compare(0, std::strlen(w), w) == 0; };
  const int32_t d = *dateUnit;
  const bool local = d == 304 || d == 306;
  const bool julian = d == 306 || d == 307;
  if (is("FEET") || is("FT")) *distUnit = 0;
  else if (is("METER")) *distUnit = 3;
  else if (is("NAUTICALMILE") || is("NM")) *distUnit = 2;
  else if (is("KILOMETER") || is("KM")) *distUnit = 4;
  else if (is("STATUTEMILE") || is("SM")) *distUnit = 1;
  else if (is("SECOND") || is("SEC")) *timeUnit = 40;
  else if (is("MINUTE") || is("MIN")) *timeUnit = 41;
  else if (is("HOUR")) *timeUnit = 42;
  else if (is("DAY")) *timeUnit = 43;
  else if (is("GREGORIAN") || is("GREG")) *dateUnit = local ? 304 : 305;
  else if (is("JULIAN") || is("JUL")) *dateUnit = local ? 306 : 307;
  else if (is("LOCAL") || is("LOC")) *dateUnit = julian ? 306 : 304;
  else if (is("GMT") || is("ZULU")) *dateUnit = julian ? 307 : 305;
  else if (is("EPOCHSEC") || is("EPOCHSECOND")) *dateUnit = 300;
  else return -1;
  return 0;
}

namespace {

// An asynchronous connection carries each reply-list entry in one packet of at most 9999
// bytes: a list with a longer entry is refused before anything of it is sent.
void RefuseOversizedList(QoTRmtConnection* c, QoTRmtMsg& m) {
  if (!c->async || m.reply || !m.replies || m.status != QO_RMT_OK) return;
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(m.replies, e);
  for (int32_t i = 1; i <= n; ++i) {
    const char* t = static_cast<const char*>(QoUtListGetNthEntry(i, m.replies, e));
    const size_t len = t ? std::strlen(t) : 0;
    if (len <= static_cast<size_t>(QO_RMT_ASYNC_MAX)) continue;
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                   "Connection %d: %s reply line %d: Async data length %zu exceeds maximum %d",
                   c->number, m.command ? m.command : "", i, len, QO_RMT_ASYNC_MAX);
    QoUtListDestroy(m.replies, e);
    m.replies = nullptr;
    m.status = QO_RMT_FAIL;
    return;
  }
}

// Sends the acknowledgement and the reply of one command together.
void Answer(QoTRmtConnection* c, QoTRmtMsg& m) {
  QoApRmtMsgBatchBegin(c);
  QoApRmtMsgSendAck(c, &m, g_ackHeader);
  QoApRmtMsgSendReply(c, &m);
  QoApRmtMsgBatchEnd(c);
}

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
    QoTRmtMsg m{};
    m.status = QO_RMT_FAIL;
    m.command = const_cast<char*>("");
    char id[kIdMax + 1];
    NextNumber(id);
    m.identifier = id;
    m.connection = c;
    if (c->type == QO_RMT_TYPE_FILE)
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                     "Connection %d: a line of %s longer than %d characters was refused", c->number,
                     c->cmdFileName ? c->cmdFileName : "the command file", QO_RMT_BUFFER - 1);
    else
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "Connection %d: over-long command refused", c->number);
    if (c->type == QO_RMT_TYPE_FILE) QoApRmtMsgCountFileCommand(false);
    Answer(c, m);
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
    if (c->verbose)
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, 0, "Connection %d: Received '%.*s'", c->number,
                     QO_RMT_BUFFER, cmd);
    char copy[QO_RMT_BUFFER + 1];
    std::snprintf(copy, sizeof copy, "%s", cmd);
    // the copy goes into the log: no control bytes of a peer's there
    for (char* q = copy; *q; ++q)
      if (static_cast<unsigned char>(*q) < 0x20 || static_cast<unsigned char>(*q) == 0x7f) *q = '?';
    // all the command writes to its own connection leaves with its acknowledgement
    QoApRmtMsgBatchBegin(c);
    Parsed p;
    char id[kIdMax + 1];
    QoTRmtMsg m{};
    m.status = QoTRmtStatus(QO_RMT_FAIL);  // failure, and not yet set by a handler
    m.connection = c;
    // what is posted while the command runs names the cause when it fails
    QoUtErrorRecorder posts;
    std::vector<std::string> messages;
    std::vector<std::string>* outerMessages = g_messages;
    g_messages = &messages;
    const QoTMsgTap outerTap = g_outerTap;
    g_outerTap = QoUtMsgSetTap({TakeMessage});
    std::string why, cls, usage;
    m.redraw = c->graphics;
    m.units = &c->units;
    NextNumber(id);
    m.identifier = id;
    QoErr cerr = 0;
    bool goOn = true;
    if (ParseCommand(cmd, p) != 0) {
      cerr = QO_RMT_FAIL;
      m.command = const_cast<char*>("");
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_RMT_FAIL,
                     "Connection %d: %s Couldn't extract command and/or command path", c->number, "ZEP");
    } else {
      Upper(p.word);
      m.command = p.word;
      m.args = p.args;
      if (p.hasId) m.identifier = p.id;
      if (p.hasId && c->async && std::strlen(p.id) > 6) {
        // the packet header has six characters for it
        cerr = QO_RMT_FAIL;
        QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_RMT_FAIL,
                       "Connection %d: identifier %s longer than 6 characters", c->number, p.id);
      } else if (std::strcmp(p.word, "SETUNITS") == 0) {
        m.status = QO_RMT_OK;
        char* a = p.args;
        while (*a && std::isspace(static_cast<unsigned char>(*a))) ++a;
        std::string kw;
        while (*a && !std::isspace(static_cast<unsigned char>(*a))) kw += *a++;
        if (QoUtRmtMsgSetUnits(kw.c_str(), &c->units.timeUnit, &c->units.dateUnit,
                               &c->units.distUnit) != 0) {
          m.status = QO_RMT_FAIL;
          why = (kw.empty() ? std::string("SETUNITS needs a unit word") : "no unit " + kw) +
                "; the unit words are FEET (FT), METER, NAUTICALMILE (NM), KILOMETER (KM), "
                "STATUTEMILE (SM), SECOND (SEC), MINUTE (MIN), HOUR, DAY, GREGORIAN (GREG), "
                "JULIAN (JUL), LOCAL (LOC), GMT, ZULU, EPOCHSEC";
        }
      } else if (std::strcmp(p.word, "ZEPCONTROL") == 0 || std::strcmp(p.word, "IPCCONTROL") == 0) {
        goOn = Control(path, c, m, p.path, p.args, cerr);
      } else {
        char given[QO_RMT_BUFFER + 1];  // handlers cut the text in place
        std::snprintf(given, sizeof given, "%s", p.args);
        Dispatch(path, m, p.path, cerr, why, cls);
        if (why.empty() && m.status != QO_RMT_OK) {
          // a word the object took and refused: the reference's usage goes with the reason
          usage = QoRmtUsage(p.word, std::strcmp(p.path, "/") == 0 ? "Application" : cls.c_str());
          const char* a = given + std::strspn(given, " \t\r\n");
          if (m.reply && m.reply[std::strspn(m.reply, " \t\r\n")])
            why = std::string(p.word) + ": " + m.reply;  // the handler's own answer says why
          else
            why = !*a ? std::string(p.word) + " needs arguments" : std::string(p.word) + " refused '" + a + "'";
        }
      }
    }
    QoUtMsgSetTap(g_outerTap);
    g_outerTap = outerTap;
    g_messages = outerMessages;
    if (cerr) err = cerr;
    RefuseOversizedList(c, m);
    const bool ok = m.status == QO_RMT_OK;
    if (c->type == QO_RMT_TYPE_FILE) QoApRmtMsgCountFileCommand(ok);
    // An acknowledging peer has had every post in the log already; a cause that only the
    // connection layer knows is logged for it as well.
    const std::string cause = FailureCause(posts, messages, why);
    // a handler whose answer already gives its usage keeps that one
    if (cause.find("usage: ") != std::string::npos) usage.clear();
    const std::string usageText = usage.empty() ? "" : "; usage: " + usage;
    if (c->error && !ok && (!c->acknowledge || (posts.errors() == 0 && messages.empty() && !why.empty())))
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, cerr, "Connection %d: %s cmd: '%s' failed: %s%s", c->number,
                     "ZEP", copy, cause.c_str(), usageText.c_str());
    else if (c->error && !ok && !usage.empty())
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, cerr, "Connection %d: %s cmd: '%s' usage: %s", c->number, "ZEP", copy,
                     usage.c_str());
    if (c->active) {
      Answer(c, m);
    } else {
      QoApRmtMsgSendReply(c, &m);  // frees what the handler left
    }
    QoApRmtMsgBatchEnd(c);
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
  if (!g_ackHeaderReady) {
    std::memcpy(g_ackHeader, "QRV4210", 7);
    g_ackHeaderReady = 1;
  }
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

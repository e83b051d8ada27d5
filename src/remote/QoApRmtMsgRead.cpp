// One command of a connection: taken apart, answered by the connection itself (its unit and
// control words) or sent to the object its path names, and its acknowledgement and reply.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "remote/QoApRmtMsg.h"
#include "remote/QoRmtCmdTable.h"
#include "remote/QoRmtUsage.h"
#include "remote/QoUtRmtMsg.h"
#include "units/QoUtUnitsErrors.h"

int32_t& QoApRmtMsgInProgressFlag();
void QoApRmtMsgCountFileCommand(bool ok);

namespace {

int32_t g_counter = -1;
char g_ackHeader[QO_RMT_ASYNC_HEADER + 1] = "QRV4210";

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

// A control word's turn: the connection, the command's record and its error out.
struct ControlCall {
  const char* appPath;
  QoTRmtConnection* c;
  QoTRmtMsg& m;
  QoErr& err;
};
// Answers false when the rest of the read must not be processed.
using ControlFn = bool (*)(ControlCall& k);

bool AsyncOn(ControlCall& k) {
  if (k.c->asyncAllowed) {
    k.c->async = 1;
  } else {
    k.m.status = QO_RMT_FAIL;
    k.err = QO_RMT_FAIL;
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_RMT_FAIL, "Async Prosessing Disabled");
  }
  return true;
}
bool Disconnect(ControlCall& k) {
  QoErr e = 0;
  QoApRmtMsgCloseConnection(k.c, e);
  return false;
}
bool Terminate(ControlCall& k) {
  QoErr se = 0, e = 0;
  auto* r = reinterpret_cast<QoTRmhInfo*>(ExecFirst(k.appPath, QO_LOCAL, "GetRMHInfo", 0, se));
  QoApRmtMsgDisconnectAll(e);
  QoApRmtMsgShutdown(r, e);
  QoApRmtMsgRunStopHook();
  return false;
}
bool Ping(ControlCall& k) {
  QoErr e = 0;
  QoApRmtMsgWrite(k.c, "Pyx is alive", 12, e);
  return true;
}
bool QuitPyx(ControlCall& k) {
  QoErr e = 0;
  ExecFirst(k.appPath, QO_LOCAL, "AppShutdown", 2, e);
  return false;
}

// The words of ZEPCONTROL (and IPCCONTROL), taken in turn.
const QoTRmtCmdRow<ControlFn> kControlWords[] = {
    {"ACKON", [](ControlCall& k) { return k.c->acknowledge = 1, true; }},
    {"ACKOFF", [](ControlCall& k) { return k.c->acknowledge = 0, true; }},
    {"ASYNCON", AsyncOn},
    {"ASYNCOFF", [](ControlCall& k) { return k.c->async = 0, true; }},
    {"VERBOSEON", [](ControlCall& k) { return k.c->verbose = 1, true; }},
    {"VERBOSEOFF", [](ControlCall& k) { return k.c->verbose = 0, true; }},
    {"ECHOON", [](ControlCall& k) { return k.c->echo = 1, true; }},
    {"ECHOOFF", [](ControlCall& k) { return k.c->echo = 0, true; }},
    {"ERRORON", [](ControlCall& k) { return k.c->error = 1, true; }},
    {"ERROROFF", [](ControlCall& k) { return k.c->error = 0, true; }},
    {"DISCONNECT", Disconnect},
    {"TERMINATE", Terminate},
    {"PING", Ping},
    {"QUITPYX", QuitPyx},
};

// Applies the control words; answers false when the rest of the read must not be processed.
bool Control(const char* appPath, QoTRmtConnection* c, QoTRmtMsg& m, const char* path, char* args,
             QoErr& err) {
  m.status = QO_RMT_OK;
  if (std::strcmp(path, "/") != 0) {
    m.status = QO_RMT_FAIL;
    err = QO_RMT_ERR_CONTROL;
    QoUtRmtMsgRefuse(__FILE__, __LINE__, QO_RMT_ERR_CONTROL,
                     "Connection %d: Invalid Command Path '%s'", c->number, path);
    return true;
  }
  ControlCall call{appPath, c, m, err};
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
    // the words that end the connection, the interface or the program end the command too:
    // anything after them is refused, as a word no control knows is, and nothing is ended
    if (word == "DISCONNECT" || word == "TERMINATE" || word == "QUITPYX") {
      const char* rest = t;
      while (*rest && IsBlank(*rest)) ++rest;
      if (*rest && !IsLineEnd(*rest)) {
        m.status = QO_RMT_ERR_CONTROL;
        err = QO_RMT_ERR_CONTROL;
        QoUtRmtMsgRefuse(__FILE__, __LINE__, QO_RMT_ERR_CONTROL,
                         "Connection %d: Control %s takes nothing after it; '%s' refused",
                         c->number, word.c_str(),
                         std::string(rest, std::strcspn(rest, "\r\n")).c_str());
        break;
      }
    }
    if (const QoTRmtCmdRow<ControlFn>* row = QoRmtFindCmd(kControlWords, word.c_str())) {
      if (!row->fn(call)) return false;
    } else {
      m.status = QO_RMT_ERR_CONTROL;
      err = QO_RMT_ERR_CONTROL;
      QoUtRmtMsgRefuse(__FILE__, __LINE__, QO_RMT_ERR_CONTROL,
                       "Connection %d: Unrecognized Control %s", c->number, word.c_str());
    }
    if (!c->active) return false;
  }
  return true;
}

// Sends the command to the object its path names. `why` says what the connection layer
// knows when the command could not be handed over or no handler took it.
void Dispatch(const char* appPath, QoTRmtMsg& m, const char* path, QoErr& err, std::string& why,
              std::string& cls) {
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
  if (e == QO_ERR_NO_PATH ||
      (!e && !QoUtGetInstData(target.c_str(), ce) && std::strcmp(path, "/") != 0))
    why = std::string("no object ") + path;
  else if (e == QO_ERR_NO_HANDLER)
    why = std::string(path) + " takes no commands";
  else if (!e)
    why = std::string("no command ") + m.command + " for " + (name && *name ? name : "the object") +
          " " + path;
}

// Whether a command that succeeded changed what its scenario would save: everything but the
// words that only ask, save, show, print or pace the clock and the maps, and a LOAD of a whole
// scenario (which comes in as its file holds it).
bool ChangesScenario(const char* word, const char* args) {
  static const char* const kReadOnly[] = {"DOESOBJEXIST",
                                          "GETACCESSES",
                                          "GETREPORT",
                                          "CHAINGETACCESSES",
                                          "CONVERTDATE",
                                          "SHOWUNITS",
                                          "STOPWATCH",
                                          "STOPWATCHGET",
                                          "REPORT",
                                          "GRAPH",
                                          "SAVE",
                                          "QUICKSAVE",
                                          "IPCFILE",
                                          "ZEPFILE",
                                          "BROWSEROBJECT",
                                          "ASYNCCONTROL",
                                          "REMOVERPTWINS",
                                          "PRINT",
                                          "SETIPCVERSION",
                                          "SETCONVERSION",
                                          "SETDEFAULTDIR",
                                          "ANIMATE",
                                          "ZOOM",
                                          "MEASURE",
                                          "ASYNCLATLONPICK",
                                          "SENSORQUERY",
                                          "ROTATIONSBETWEENQUATS",
                                          "POSITION",
                                          "GRIDINSPECTOR",
                                          "LISTOPERATOR",
                                          "CLOSEAPPROACH",
                                          "OLDCLOSEAPPROACH",
                                          "LIFETIME",
                                          "WINDOW2D",
                                          "SAVEMAP",
                                          "ALLINSTANCENAMES",
                                          "CHECKSCENARIO",
                                          "GETIPCVERSION",
                                          "GETCONVERSION",
                                          "GETDB",
                                          "GETDEFAULTDIR",
                                          "GETEPOCH",
                                          "GETTIMEPERIOD",
                                          "GETANIMTIME",
                                          "ANIMFRAMERATE",
                                          "GETDSPFLAG",
                                          "CHAINGETINTERVALS",
                                          "CHAINGETSTRANDS",
                                          "LISTSUBOBJECTS"};
  for (const char* w : kReadOnly)
    if (std::strcmp(word, w) == 0) return false;
  if (std::strcmp(word, "LOAD") == 0) {
    const char* a = args + std::strspn(args, " \t");
    return !(strncasecmp(a, "Scenario", 8) == 0 && (a[8] == ' ' || a[8] == '\t'));
  }
  return true;
}

// Every scenario of the Application counts as changed (its File > Exit and Close ask).
void MarkScenarioChanged(const char* appPath) {
  const std::string slot = std::string(appPath) + "/Scenario";
  QoErr e = 0;
  int32_t n = 0;
  char** names = QoUtGetInstNames(slot.c_str(), &n, e);
  for (int32_t i = 0; names && i < n; ++i) {
    QoErr ce = 0;
    ExecFirst((slot + "/" + names[i]).c_str(), QO_LOCAL, "ChildChanged", 0, ce);
  }
  if (names) QoUtFreeNames(names, n);
}

// The cause of a failed command in the system's words: what was posted while it ran (each
// error's text in the module that raised it, the file, object or value its continuations
// name, the remote module's texts), else what the connection layer knows.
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
  // the codes whose errors began while the command ran: their reasons are given
  std::vector<QoErr> explained;
  for (const auto& p : posts)
    if (p.line >= 1 && p.origin.begins) explained.push_back(p.code);
  for (const auto& p : posts) {
    if (p.code == 0) continue;  // information, the verbose echo among it
    if (p.text.compare(0, kPrefix.size(), kPrefix) == 0) {
      add(p.text.substr(kPrefix.size()));
    } else if (p.line < 1) {
      add(p.text);  // the file, object or reason behind a post
    } else if (p.origin.begins) {
      // the first post names only the source: the code, read in the module that raised it,
      // says what failed
      add(QoUtErrorReason(p.origin.module, p.code));
    }
    if (p.line < 1 && p.code != static_cast<QoErr>(-1) && p.code != QO_RMT_FAIL &&
        std::find(explained.begin(), explained.end(), p.code) == explained.end()) {
      // a code handed on unposted, that a continuation carries, read in the module of its
      // post (-1 and the connection's failure say only that something failed)
      explained.push_back(p.code);
      add(QoUtErrorReason(p.origin.module, p.code));
    }
  }
  for (const std::string& t : messages) add(t);
  if (out.empty()) add(why);
  if (out.size() > 700) out = out.substr(0, 697) + "...";
  return out;
}

// A command the connection answers itself, as its handler sees it.
struct CommandCall {
  const char* appPath;
  QoTRmtConnection* c;
  QoTRmtMsg& m;
  Parsed& p;
  QoErr& err;
  std::string& why;
};
// Answers false when the rest of the read must not be processed.
using ConnectionWordFn = bool (*)(CommandCall& k);

bool SetUnits(CommandCall& k) {
  QoTRmtConnection* c = k.c;
  k.m.status = QO_RMT_OK;
  char* a = k.p.args;
  while (*a && std::isspace(static_cast<unsigned char>(*a))) ++a;
  std::string kw;
  while (*a && !std::isspace(static_cast<unsigned char>(*a))) kw += *a++;
  if (QoUtRmtMsgSetUnits(kw.c_str(), &c->units.timeUnit, &c->units.dateUnit, &c->units.distUnit) !=
      0) {
    k.m.status = QO_RMT_FAIL;
    k.why = (kw.empty() ? std::string("SETUNITS needs a unit word") : "no unit " + kw) +
            "; the unit words are FEET (FT), METER, NAUTICALMILE (NM), KILOMETER (KM), "
            "STATUTEMILE (SM), SECOND (SEC), MINUTE (MIN), HOUR, DAY, GREGORIAN (GREG), "
            "JULIAN (JUL), LOCAL (LOC), GMT, ZULU, EPOCHSEC";
    // a word the units have no conversion for: their code, with the words there are
    if (!kw.empty())
      QoUtErrorPost(QoUtErrorRaise(QoErrModule::Units, QO_ERR_UNITS_CONV), __FILE__, __LINE__,
                    kw.c_str(), k.why.c_str());
  }
  return true;
}

bool ControlWords(CommandCall& k) {
  return Control(k.appPath, k.c, k.m, k.p.path, k.p.args, k.err);
}

// The words the connection takes itself, before a command goes to the object its path names.
const QoTRmtCmdRow<ConnectionWordFn> kConnectionWords[] = {
    {"SETUNITS", SetUnits},
    {"ZEPCONTROL", ControlWords},
    {"IPCCONTROL", ControlWords},
};

// User messages of warning and error severity posted while a command runs, handed on to
// the tap that was there before.
std::vector<std::string>* g_messages = nullptr;
QoTMsgTap g_outerTap{};
int32_t TakeMessage(int severity, int flush, int id, QoErr code, const char* file, int line,
                    const char* text) {
  if (g_messages && severity >= QO_MSG_WARNING && text) g_messages->push_back(text);
  if (g_outerTap.fn && g_outerTap.fn != TakeMessage)
    g_outerTap.fn(severity, flush, id, code, file, line, text);
  return 0;
}

// An asynchronous connection carries each reply-list entry in one packet of at most 9999
// bytes: a list with a longer entry is refused before anything of it is sent.
void RefuseOversizedList(QoTRmtConnection* c, QoTRmtMsg& m) {
  if (!c->async || m.reply || m.status != QO_RMT_OK) return;
  if (m.replyLines && !m.replies) {
    if (m.replyLines->Longest() <= static_cast<size_t>(QO_RMT_ASYNC_MAX)) return;
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                   "Connection %d: %s reply line: Async data length %zu exceeds maximum %d",
                   c->number, m.command ? m.command : "", m.replyLines->Longest(),
                   QO_RMT_ASYNC_MAX);
    delete m.replyLines;
    m.replyLines = nullptr;
    m.status = QO_RMT_FAIL;
    return;
  }
  if (!m.replies) return;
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

}  // namespace

int32_t QoUtRmtMsgSetUnits(const char* keyword, int32_t* timeUnit, int32_t* dateUnit,
                           int32_t* distUnit) {
  if (!keyword || !*keyword) return -1;
  std::string k = keyword;
  for (char& ch : k) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  auto is = [&](const char* w) { return k.compare(0, std::strlen(w), w) == 0; };
  const int32_t d = *dateUnit;
  const bool local = d == 304 || d == 306;
  const bool julian = d == 306 || d == 307;
  if (is("FEET") || is("FT"))
    *distUnit = 0;
  else if (is("METER"))
    *distUnit = 3;
  else if (is("NAUTICALMILE") || is("NM"))
    *distUnit = 2;
  else if (is("KILOMETER") || is("KM"))
    *distUnit = 4;
  else if (is("STATUTEMILE") || is("SM"))
    *distUnit = 1;
  else if (is("SECOND") || is("SEC"))
    *timeUnit = 40;
  else if (is("MINUTE") || is("MIN"))
    *timeUnit = 41;
  else if (is("HOUR"))
    *timeUnit = 42;
  else if (is("DAY"))
    *timeUnit = 43;
  else if (is("GREGORIAN") || is("GREG"))
    *dateUnit = local ? 304 : 305;
  else if (is("JULIAN") || is("JUL"))
    *dateUnit = local ? 306 : 307;
  else if (is("LOCAL") || is("LOC"))
    *dateUnit = julian ? 306 : 304;
  else if (is("GMT") || is("ZULU"))
    *dateUnit = julian ? 307 : 305;
  else if (is("EPOCHSEC") || is("EPOCHSECOND"))
    *dateUnit = 300;
  else
    return -1;
  return 0;
}

void QoApRmtMsgRefuseLine(QoTRmtConnection* c) {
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
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "Connection %d: over-long command refused",
                   c->number);
  if (c->type == QO_RMT_TYPE_FILE) QoApRmtMsgCountFileCommand(false);
  Answer(c, m);
}

bool QoApRmtMsgRunCommand(const char* path, QoTRmtConnection* c, char* cmd, QoErr& err) {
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
                   "Connection %d: %s Couldn't extract command and/or command path", c->number,
                   "ZEP");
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
    } else if (const QoTRmtCmdRow<ConnectionWordFn>* row = QoRmtFindCmd(kConnectionWords, p.word)) {
      CommandCall call{path, c, m, p, cerr, why};
      goOn = row->fn(call);
    } else {
      char given[QO_RMT_BUFFER + 1];  // handlers cut the text in place
      std::snprintf(given, sizeof given, "%s", p.args);
      Dispatch(path, m, p.path, cerr, why, cls);
      if (m.status == QO_RMT_OK && ChangesScenario(p.word, given)) MarkScenarioChanged(path);
      if (why.empty() && m.status != QO_RMT_OK) {
        // a word the object took and refused: the reference's usage goes with the reason
        usage = QoRmtUsage(p.word, std::strcmp(p.path, "/") == 0 ? "Application" : cls.c_str());
        const char* a = given + std::strspn(given, " \t\r\n");
        if (m.reply && m.reply[std::strspn(m.reply, " \t\r\n")])
          why = std::string(p.word) + ": " + m.reply;  // the handler's own answer says why
        else
          why = !*a ? std::string(p.word) + " needs arguments"
                    : std::string(p.word) + " refused '" + a + "'";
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
  if (c->error && !ok &&
      (!c->acknowledge || (posts.errors() == 0 && messages.empty() && !why.empty())))
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, cerr, "Connection %d: %s cmd: '%s' failed: %s%s",
                   c->number, "ZEP", copy, cause.c_str(), usageText.c_str());
  else if (c->error && !ok && !usage.empty())
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, cerr, "Connection %d: %s cmd: '%s' usage: %s", c->number,
                   "ZEP", copy, usage.c_str());
  if (c->active) {
    Answer(c, m);
  } else {
    QoApRmtMsgSendReply(c, &m);  // frees what the handler left
  }
  QoApRmtMsgBatchEnd(c);
  if (c->type == QO_RMT_TYPE_FILE && !QoApRmtMsgFileCommandDone(copy, ok, cause.c_str()))
    goOn = false;
  return goOn;
}

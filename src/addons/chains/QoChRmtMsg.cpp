// Remote commands of chains and constellations. Failures are told through the status word
// only; a command that fails changes nothing it reaches.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "addons/chains/QoChGfx.h"
#include "addons/chains/QoChain.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "remote/QoRmtRename.h"
#include "remote/QoUtRmtMsg.h"
#include "core/QoRmtMsg.h"

namespace {

constexpr double kDeg = 0.017453292519943295;
constexpr double kPi = 3.14159265358979323846;

std::string Upper(std::string s) { return QoDbUpper(std::move(s)); }

void UpperInPlace(char* s) {
  for (; s && *s; ++s) *s = static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
}

// Whole word, or its leading letters when a length is given.
bool Is(const std::string& cmd, const char* word, size_t len = 0) {
  if (len == 0) return cmd == word;
  return cmd.size() >= len && cmd.compare(0, len, word, len) == 0;
}

bool Degrees(const std::string& w, double& v) { return QoDbNumberWord(w, v); }

bool Integer(const std::string& w, int32_t& v) {
  if (w.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long x = std::strtol(w.c_str(), &end, 10);
  if (*end || errno || x < INT32_MIN || x > INT32_MAX) return false;
  v = static_cast<int32_t>(x);
  return true;
}


void MemberIpc(const char* path, QoTRmtMsg* m, const char* message) {
  QoTChIpcArg a{0, 0, m->args ? m->args : ""};
  QoErr e = 0;
  const QoWord r = ExecFirst(path, QO_LOCAL, message, reinterpret_cast<QoWord>(&a), e);
  m->status = !e && r ? QO_RMT_OK : QO_RMT_FAIL;
}

void ListSubObjects(QoTChain* ch, QoTRmtMsg* m) {
  std::string text;
  for (int32_t i = 1; i <= QoChMemberCount(ch); ++i) {
    const std::string rel = QoChMemberRelPath(QoChMemberAt(ch, i));
    if (!rel.empty()) text += rel + " ";
  }
  QoRmtSetReply(m, text.empty() ? "No objects found" : text);
  m->status = QO_RMT_OK;
}

// Graphics switched on make the chain compute whenever they need it; all off, on request.
void SetGfx(const char* path, QoTChain* ch, bool animation, bool on) {
  QoTChGfx* g = ch->gfx;
  if (animation) g->showAnimationHighlight = g->showAnimationLine = on ? 1 : 0;
  else g->showStatic = on ? 1 : 0;
  const bool any = g->showStatic || g->showAnimationHighlight || g->showAnimationLine;
  if (any && ch->autoCompute == 0) ch->autoCompute = 1;
  if (!any && ch->autoCompute == 1) ch->autoCompute = 0;
  QoErr e = 0;
  ExecFirst(path, QO_LOCAL, "DrawGfx", 0, e);
  e = 0;
  ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, e);
}

double*& Limit(QoTChain* ch, bool max) { return max ? ch->maxAngle : ch->minAngle; }

void LimitOn(QoTChain* ch, bool max) {
  double*& l = Limit(ch, max);
  if (l) return;
  QoErr e = 0;
  l = static_cast<double*>(QoMMemAlloc(1, sizeof(double), e));
  if (l) *l = max ? kPi : 0.0;
}

void LimitOff(QoTChain* ch, bool max) {
  double*& l = Limit(ch, max);
  QoErr e = 0;
  QoMMemFree(l, e);
  l = nullptr;
}

// An existing limit set to a value in [0, 180] degrees.
bool LimitSet(QoTChain* ch, bool max, const std::string& word) {
  double v = 0;
  double* l = Limit(ch, max);
  if (!l || !Degrees(word, v) || v < 0 || v > 180) return false;
  *l = v * kDeg;
  return true;
}

}  // namespace

QoWord QoChRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  QoTChain* ch = QoChRec(data);
  if (!m || !m->command || !ch) return data;
  UpperInPlace(m->command);
  const std::string cmd = m->command;
  const std::vector<std::string> w = QoRmtArgWords(m->args ? m->args : "");
  auto word = [&](size_t i) { return i < w.size() ? Upper(w[i]) : std::string(); };
  if (cmd == "ADDOBJECT") {
    MemberIpc(path, m, "AddObjectToChainIPC");
  } else if (cmd == "REMOVEOBJECT") {
    MemberIpc(path, m, "RemChainObjectIPC");
  } else if (cmd == "SETCHAINSGFX") {
    const std::string kind = word(0), on = word(1);
    if (!ch->gfx || (kind != "ANIMATION" && kind != "STATIC") || (on != "ON" && on != "OFF")) {
      m->status = QO_RMT_FAIL;
      return data;
    }
    SetGfx(path, ch, kind == "ANIMATION", on == "ON");
    m->status = QO_RMT_OK;
  } else if (cmd == "SETCONSTRAINT") {
    const std::string which = word(0), value = word(1);
    const bool max = which == "MAXANGLEBETWEEN";
    if ((!max && which != "MINANGLEBETWEEN") || value.empty()) {
      m->status = QO_RMT_FAIL;
      return data;
    }
    if (value == "ON") LimitOn(ch, max);
    else if (value == "OFF") LimitOff(ch, max);
    else if (!LimitSet(ch, max, value)) {
      m->status = QO_RMT_FAIL;
      return data;
    }
    m->status = QO_RMT_OK;
  } else if (cmd == "LISTSUBOBJECTS") {
    ListSubObjects(ch, m);
  } else if (cmd == "RENAME") {
    QoRmtRename(path, m);
  } else if (cmd == "STATICGRAPHICSON" || cmd == "STATICGRAPHICSOFF" || cmd == "ANIMATIONGRAPHICSON" ||
             Is(cmd, "ANIMATIONGRAPHICSOFF", 20)) {
    if (!ch->gfx) {
      m->status = QO_RMT_FAIL;
      return data;
    }
    const bool animation = cmd.compare(0, 9, "ANIMATION") == 0;
    SetGfx(path, ch, animation, cmd == "STATICGRAPHICSON" || cmd == "ANIMATIONGRAPHICSON");
    m->status = QO_RMT_OK;
  } else if (Is(cmd, "MINANGLEBETWEENON", 17) || Is(cmd, "MAXANGLEBETWEENON", 17)) {
    LimitOn(ch, cmd[1] == 'A');
    m->status = QO_RMT_OK;
  } else if (Is(cmd, "MINANGLEBETWEENOFF", 18) || Is(cmd, "MAXANGLEBETWEENOFF", 18)) {
    LimitOff(ch, cmd[1] == 'A');
    m->status = QO_RMT_OK;
  } else if (Is(cmd, "SETMINANGLEBETWEEN", 18) || Is(cmd, "SETMAXANGLEBETWEEN", 18)) {
    m->status = LimitSet(ch, cmd[4] == 'A', word(0)) ? QO_RMT_OK : QO_RMT_FAIL;
  }
  return data;
}

namespace {

// The operator words of a constellation: false when they name no condition or carry an N
// that is no whole number (at least N needs N of 1 or more, exactly N one of 0 or more).
bool ParseOperator(const std::vector<std::string>& w, size_t at, int32_t& op, int32_t& n) {
  const std::string o = at < w.size() ? Upper(w[at]) : std::string();
  n = 1;
  if (o == "ANY") op = QO_CH_OP_ANY;
  else if (o == "ALL") op = QO_CH_OP_ALL;
  else if (o == "NONEOF") op = QO_CH_OP_EXACTLY, n = 0;
  else if (o == "ATLEAST" || o == "EXACTLY") {
    op = o == "ATLEAST" ? QO_CH_OP_ATLEAST : QO_CH_OP_EXACTLY;
    if (at + 1 >= w.size() || !Integer(w[at + 1], n)) return false;
    if (op == QO_CH_OP_ATLEAST ? n < 1 : n < 0) return false;
  } else {
    return false;
  }
  return true;
}

void ToolSend(const char* path, QoTRmtMsg* m, const char* message) {
  QoErr e = 0;
  ExecFirst(path, QO_LOCAL, message, 0, e);
  m->status = e ? QO_RMT_FAIL : QO_RMT_OK;
}

}  // namespace

QoWord QoCnRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  QoTChain* ch = QoChRec(data);
  if (!m || !m->command || !ch) return data;
  UpperInPlace(m->command);
  const std::string cmd = m->command;
  const std::vector<std::string> w = QoRmtArgWords(m->args ? m->args : "");
  auto word = [&](size_t i) { return i < w.size() ? Upper(w[i]) : std::string(); };
  if (cmd == "ADDOBJECT") {
    MemberIpc(path, m, "AddObjectToChainIPC");
  } else if (cmd == "REMOVEOBJECT") {
    MemberIpc(path, m, "RemChainObjectIPC");
  } else if (cmd == "SETCHAINSGFX") {
    const std::string v = word(0);
    if (v == "CONHIDE") ToolSend(path, m, "UiToolHide Graphics");
    else if (v == "CONRESTORE") ToolSend(path, m, "UiToolRestore Graphics");
    else m->status = QO_RMT_FAIL;
  } else if (cmd == "SETCONSTRAINT") {
    int32_t op = 0, n = 1;
    if (word(0) != "OPERATOR" || !ParseOperator(w, 1, op, n)) {
      m->status = QO_RMT_FAIL;
      return data;
    }
    if (op == QO_CH_OP_ANY || op == QO_CH_OP_ALL) n = ch->order;
    if (op != ch->setOperator || n != ch->order) {
      ch->setOperator = op;
      ch->order = n;
      ch->computed = 0;
      int32_t one = 1;
      QoErr e = 0;
      ExecFirst(path, QO_UPLOCAL, "Validate", reinterpret_cast<QoWord>(&one), e);
      e = 0;
      QoUtRefNotify(path, QO_REF_DATA, e);
    }
    m->status = QO_RMT_OK;
  } else if (cmd == "LISTSUBOBJECTS") {
    ListSubObjects(ch, m);
  } else if (cmd == "LISTOPERATOR") {
    std::string text;
    switch (ch->setOperator) {
      case QO_CH_OP_ANY: text = "ANY"; break;
      case QO_CH_OP_ALL: text = "ALL"; break;
      case QO_CH_OP_ATLEAST: text = "ATLEAST " + std::to_string(ch->order); break;
      case QO_CH_OP_EXACTLY: text = ch->order == 0 ? "NONEOF" : "EXACTLY " + std::to_string(ch->order); break;
      default: text = "PASSTHRU"; break;
    }
    QoUtMsgPost(2, 1, 0, 0, __FILE__, __LINE__, "%s", text.c_str());
    m->status = QO_RMT_OK;
  } else if (cmd == "RENAME") {
    QoRmtRename(path, m);
  } else if (cmd == "SETOPERATOR") {
    int32_t op = 0, n = 1;
    if (!ParseOperator(w, 0, op, n)) {
      m->status = QO_RMT_FAIL;
      return data;
    }
    QoTChIpcArg a{0, 0, m->args ? m->args : ""};
    QoErr e = 0;
    const QoWord r = ExecFirst(path, QO_UPLOCAL, "CnSetOpIPC", reinterpret_cast<QoWord>(&a), e);
    m->status = !e && r ? QO_RMT_OK : QO_RMT_FAIL;
  } else if (cmd == "HIDEALLGRAPHICS") {
    ToolSend(path, m, "UiToolHide Graphics");
  } else if (cmd == "RESTOREGRAPHICS") {
    ToolSend(path, m, "UiToolRestore Graphics");
  }
  return data;
}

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
#include "core/QoRmtMsg.h"
#include "core/QoUtError.h"
#include "remote/QoRmtCmdTable.h"
#include "remote/QoRmtRename.h"
#include "remote/QoUtRmtMsg.h"

namespace {

// Turns a text command for a chain or a constellation into a change of its record or a message to
// another method. Both entry points go through RunChainCommand, which finds the command word in
// the table it is given and calls the row's handler with a ChainCall holding path, record, message
// and split words. Handlers either edit the record directly or hand the work on through ExecFirst
// or a helper, and the outcome goes back in the message's status.
constexpr double kDeg = 0.017453292519943295;
constexpr double kPi = 3.14159265358979323846;

std::string Upper(std::string s) { return QoDbUpper(std::move(s)); }

void UpperInPlace(char* s) {
  for (; s && *s; ++s) *s = static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
}

bool Degrees(const std::string& w, double& v) { return QoDbNumberWord(w, v); }

// The whole word must be a decimal number that fits 32 bits: "12" gives 12, while "12x" stops at
// the x and is refused. v is written only on success.
bool Integer(const std::string& w, int32_t& v) {
  if (w.empty()) return false;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old value would make a
  // good number look bad.
  errno = 0;
  const long x = std::strtol(w.c_str(), &end, 10);
  if (*end || errno || x < INT32_MIN || x > INT32_MAX) return false;
  v = static_cast<int32_t>(x);
  return true;
}

// Passes the argument text on unparsed. Success needs both no error and a nonzero answer, because
// the called method can refuse without raising an error.
void MemberIpc(const char* path, QoTRmtMsg* m, const char* message) {
  QoTChIpcArg a{0, 0, m->args ? m->args : ""};
  QoErr e = 0;
  const QoWord r = ExecFirst(path, QO_LOCAL, message, reinterpret_cast<QoWord>(&a), e);
  m->status = !e && r ? QO_RMT_OK : QO_RMT_FAIL;
}

void ListSubObjects(QoTChain* ch, QoTRmtMsg* m) {
  std::string text;
  // Members are numbered from 1, so the loop includes the count itself. A member with no relative
  // path is left out, and each name is followed by a space.
  for (int32_t i = 1; i <= QoChMemberCount(ch); ++i) {
    const std::string rel = QoChMemberRelPath(QoChMemberAt(ch, i));
    if (!rel.empty()) text += rel + " ";
  }
  QoRmtSetReply(m, text.empty() ? "No objects found" : text);
  m->status = QO_RMT_OK;
}

// Graphics switched on make the chain compute whenever they need it; all off, on request.
void SetGfx(const char* path, QoTChain* ch, bool animation, bool on) {
  // Callers check ch->gfx first; it is used here without a test.
  QoTChGfx* g = ch->gfx;
  if (animation)
    g->showAnimationHighlight = g->showAnimationLine = on ? 1 : 0;
  else
    g->showStatic = on ? 1 : 0;
  // The switches are looked at together, so turning animation off while static graphics stay on
  // leaves automatic computing on.
  const bool any = g->showStatic || g->showAnimationHighlight || g->showAnimationLine;
  // Only 0 and 1 are swapped here; any other autoCompute value is left as it was.
  if (any && ch->autoCompute == 0) ch->autoCompute = 1;
  if (!any && ch->autoCompute == 1) ch->autoCompute = 0;
  QoErr e = 0;
  // The switches and autoCompute are already stored when the messages go out, so the drawing
  // methods see the new state. Errors from drawing are dropped and do not fail the command.
  ExecFirst(path, QO_LOCAL, "DrawGfx", 0, e);
  e = 0;
  ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, e);
}

// Returns a reference to the pointer itself, so LimitOn and LimitOff can replace it in the record.
// A null pointer means the limit is off.
double*& Limit(QoTChain* ch, bool max) { return max ? ch->maxAngle : ch->minAngle; }

void LimitOn(QoTChain* ch, bool max) {
  double*& l = Limit(ch, max);
  // Switching on a limit that already exists keeps its value instead of resetting it.
  if (l) return;
  QoErr e = 0;
  l = static_cast<double*>(QoMMemAlloc(1, sizeof(double), e));
  // A new limit starts at the end of its range, 180 degrees for the maximum and 0 for the minimum,
  // in radians.
  if (l) *l = max ? kPi : 0.0;
}

void LimitOff(QoTChain* ch, bool max) {
  double*& l = Limit(ch, max);
  QoErr e = 0;
  QoMMemFree(l, e);
  // The null marks the limit as off and keeps a later LimitOn or LimitOff from using freed memory.
  l = nullptr;
}

// An existing limit set to a value in [0, 180] degrees.
bool LimitSet(QoTChain* ch, bool max, const std::string& word) {
  double v = 0;
  double* l = Limit(ch, max);
  // A limit must be switched on before it can be set. Degrees are checked before conversion, so 90
  // is stored as about 1.5708 and 181 leaves the old value in place.
  if (!l || !Degrees(word, v) || v < 0 || v > 180) return false;
  *l = v * kDeg;
  return true;
}

}  // namespace

namespace {

// One command of a chain or a constellation as its handler sees it.
struct ChainCall {
  const char* path;
  QoTChain* ch;
  QoTRmtMsg* m;
  std::vector<std::string> w;
  // A missing word reads as empty, so handlers can compare words without checking the count. The
  // words in w keep their case.
  std::string word(size_t i) const { return i < w.size() ? Upper(w[i]) : std::string(); }
};
using ChainCmdFn = void (*)(ChainCall& k);

void AddObject(ChainCall& k) { MemberIpc(k.path, k.m, "AddObjectToChainIPC"); }
void RemoveObject(ChainCall& k) { MemberIpc(k.path, k.m, "RemChainObjectIPC"); }
void ListSubObjectsCmd(ChainCall& k) { ListSubObjects(k.ch, k.m); }
void RenameCmd(ChainCall& k) { QoRmtRename(k.path, k.m); }

void ChainsGfx(ChainCall& k) {
  const std::string kind = k.word(0), on = k.word(1);
  if (!k.ch->gfx || (kind != "ANIMATION" && kind != "STATIC") || (on != "ON" && on != "OFF")) {
    k.m->status = QO_RMT_FAIL;
    return;
  }
  SetGfx(k.path, k.ch, kind == "ANIMATION", on == "ON");
  k.m->status = QO_RMT_OK;
}

void ChainConstraint(ChainCall& k) {
  QoTChain* ch = k.ch;
  const std::string which = k.word(0), value = k.word(1);
  // Anything but the maximum word gives false here; the next test then lets only the minimum word
  // through.
  const bool max = which == "MAXANGLEBETWEEN";
  if ((!max && which != "MINANGLEBETWEEN") || value.empty()) {
    k.m->status = QO_RMT_FAIL;
    return;
  }
  if (value == "ON")
    LimitOn(ch, max);
  else if (value == "OFF")
    LimitOff(ch, max);
  else if (!LimitSet(ch, max, value)) {
    k.m->status = QO_RMT_FAIL;
    return;
  }
  k.m->status = QO_RMT_OK;
}

// STATICGRAPHICSON, STATICGRAPHICSOFF, ANIMATIONGRAPHICSON and ANIMATIONGRAPHICSOFF.
void GraphicsOnOff(ChainCall& k) {
  if (!k.ch->gfx) {
    k.m->status = QO_RMT_FAIL;
    return;
  }
  const std::string cmd = k.m->command;
  // Relies on RunChainCommand having upper-cased the command in place.
  const bool animation = cmd.compare(0, 9, "ANIMATION") == 0;
  SetGfx(k.path, k.ch, animation, cmd == "STATICGRAPHICSON" || cmd == "ANIMATIONGRAPHICSON");
  k.m->status = QO_RMT_OK;
}

// MINANGLEBETWEENON and MAXANGLEBETWEENON, and their OFF.
void AngleLimitOn(ChainCall& k) {
  LimitOn(k.ch, k.m->command[1] == 'A');
  k.m->status = QO_RMT_OK;
}
void AngleLimitOff(ChainCall& k) {
  LimitOff(k.ch, k.m->command[1] == 'A');
  k.m->status = QO_RMT_OK;
}
// SETMINANGLEBETWEEN and SETMAXANGLEBETWEEN.
void AngleLimitSet(ChainCall& k) {
  k.m->status = LimitSet(k.ch, k.m->command[4] == 'A', k.word(0)) ? QO_RMT_OK : QO_RMT_FAIL;
}

// The Chain's command set, in the order the words are tried; the angle words take any ending.
const QoTRmtCmdRow<ChainCmdFn> kChainCommands[] = {
    {"ADDOBJECT", AddObject},
    {"REMOVEOBJECT", RemoveObject},
    {"SETCHAINSGFX", ChainsGfx},
    {"SETCONSTRAINT", ChainConstraint},
    {"LISTSUBOBJECTS", ListSubObjectsCmd},
    {"RENAME", RenameCmd},
    {"STATICGRAPHICSON", GraphicsOnOff},
    {"STATICGRAPHICSOFF", GraphicsOnOff},
    {"ANIMATIONGRAPHICSON", GraphicsOnOff},
    {"ANIMATIONGRAPHICSOFF", GraphicsOnOff, 20},
    {"MINANGLEBETWEENON", AngleLimitOn, 17},
    {"MAXANGLEBETWEENON", AngleLimitOn, 17},
    {"MINANGLEBETWEENOFF", AngleLimitOff, 18},
    {"MAXANGLEBETWEENOFF", AngleLimitOff, 18},
    {"SETMINANGLEBETWEEN", AngleLimitSet, 18},
    {"SETMAXANGLEBETWEEN", AngleLimitSet, 18},
};

// Finds the command's row and runs it: the word upper-cased in place, the argument words split.
template <size_t N>
QoWord RunChainCommand(const QoTRmtCmdRow<ChainCmdFn> (&rows)[N], const char* path, QoWord data,
                       QoWord arg) {
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  QoTChain* ch = QoChRec(data);
  if (!m || !m->command || !ch) return data;
  UpperInPlace(m->command);
  const QoTRmtCmdRow<ChainCmdFn>* row = QoRmtFindCmd(rows, m->command);
  // An unknown command leaves the status untouched, and the record is returned as in the other
  // cases.
  if (!row) return data;
  ChainCall k{path, ch, m, QoRmtArgWords(m->args ? m->args : "")};
  row->fn(k);
  return data;
}

}  // namespace

QoWord QoChRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  return RunChainCommand(kChainCommands, path, data, arg);
}

namespace {

// The operator words of a constellation: false when they name no condition or carry an N
// that is no whole number (at least N needs N of 1 or more, exactly N one of 0 or more).
bool ParseOperator(const std::vector<std::string>& w, size_t at, int32_t& op, int32_t& n) {
  const std::string o = at < w.size() ? Upper(w[at]) : std::string();
  n = 1;
  if (o == "ANY")
    op = QO_CH_OP_ANY;
  else if (o == "ALL")
    op = QO_CH_OP_ALL;
  else if (o == "NONEOF")
    op = QO_CH_OP_EXACTLY, n = 0;
  else if (o == "ATLEAST" || o == "EXACTLY") {
    op = o == "ATLEAST" ? QO_CH_OP_ATLEAST : QO_CH_OP_EXACTLY;
    if (at + 1 >= w.size() || !Integer(w[at + 1], n)) return false;
    if (op == QO_CH_OP_ATLEAST ? n < 1 : n < 0) return false;
  } else {
    return false;
  }
  return true;
}

// Judges by the error alone; unlike MemberIpc it ignores the returned value.
void ToolSend(const char* path, QoTRmtMsg* m, const char* message) {
  QoErr e = 0;
  ExecFirst(path, QO_LOCAL, message, 0, e);
  m->status = e ? QO_RMT_FAIL : QO_RMT_OK;
}

}  // namespace

namespace {

void ConstellationGfx(ChainCall& k) {
  const std::string v = k.word(0);
  if (v == "CONHIDE")
    ToolSend(k.path, k.m, "UiToolHide Graphics");
  else if (v == "CONRESTORE")
    ToolSend(k.path, k.m, "UiToolRestore Graphics");
  else
    k.m->status = QO_RMT_FAIL;
}

void ConstellationConstraint(ChainCall& k) {
  QoTChain* ch = k.ch;
  int32_t op = 0, n = 1;
  if (k.word(0) != "OPERATOR" || !ParseOperator(k.w, 1, op, n)) {
    k.m->status = QO_RMT_FAIL;
    return;
  }
  // ANY and ALL carry no number, so the stored order is kept. Going from ATLEAST 3 to ANY leaves
  // order at 3, and repeating ANY counts as no change.
  if (op == QO_CH_OP_ANY || op == QO_CH_OP_ALL) n = ch->order;
  if (op != ch->setOperator || n != ch->order) {
    ch->setOperator = op;
    ch->order = n;
    // The old result is dropped before Validate and the notification run, so methods they reach do
    // not find it marked as computed. An unchanged condition skips all this and still succeeds.
    ch->computed = 0;
    int32_t one = 1;
    QoErr e = 0;
    ExecFirst(k.path, QO_UPLOCAL, "Validate", reinterpret_cast<QoWord>(&one), e);
    e = 0;
    QoUtRefNotify(k.path, QO_REF_DATA, e);
  }
  k.m->status = QO_RMT_OK;
}

void ListOperator(ChainCall& k) {
  const QoTChain* ch = k.ch;
  std::string text;
  switch (ch->setOperator) {
    case QO_CH_OP_ANY:
      text = "ANY";
      break;
    case QO_CH_OP_ALL:
      text = "ALL";
      break;
    case QO_CH_OP_ATLEAST:
      text = "ATLEAST " + std::to_string(ch->order);
      break;
    case QO_CH_OP_EXACTLY:
      // Order 0 is written as NONEOF, the word ParseOperator turns into exactly 0.
      text = ch->order == 0 ? "NONEOF" : "EXACTLY " + std::to_string(ch->order);
      break;
    default:
      text = "PASSTHRU";
      break;
  }
  QoUtMsgPost(2, 1, 0, 0, __FILE__, __LINE__, "%s", text.c_str());
  k.m->status = QO_RMT_OK;
}

void SetOperator(ChainCall& k) {
  int32_t op = 0, n = 1;
  // Parsing here only rejects bad words early. The original text, not op and n, goes to
  // CnSetOpIPC, whose answer decides the status.
  if (!ParseOperator(k.w, 0, op, n)) {
    k.m->status = QO_RMT_FAIL;
    return;
  }
  QoTChIpcArg a{0, 0, k.m->args ? k.m->args : ""};
  QoErr e = 0;
  const QoWord r = ExecFirst(k.path, QO_UPLOCAL, "CnSetOpIPC", reinterpret_cast<QoWord>(&a), e);
  k.m->status = !e && r ? QO_RMT_OK : QO_RMT_FAIL;
}

// The Constellation's command set.
const QoTRmtCmdRow<ChainCmdFn> kConstellationCommands[] = {
    {"ADDOBJECT", AddObject},
    {"REMOVEOBJECT", RemoveObject},
    {"SETCHAINSGFX", ConstellationGfx},
    {"SETCONSTRAINT", ConstellationConstraint},
    {"LISTSUBOBJECTS", ListSubObjectsCmd},
    {"LISTOPERATOR", ListOperator},
    {"RENAME", RenameCmd},
    {"SETOPERATOR", SetOperator},
    {"HIDEALLGRAPHICS", [](ChainCall& k) { ToolSend(k.path, k.m, "UiToolHide Graphics"); }},
    {"RESTOREGRAPHICS", [](ChainCall& k) { ToolSend(k.path, k.m, "UiToolRestore Graphics"); }},
};

}  // namespace

QoWord QoCnRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  return RunChainCommand(kConstellationCommands, path, data, arg);
}

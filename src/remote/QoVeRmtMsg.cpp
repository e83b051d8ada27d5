/*
 * Takes a remote command for a vehicle, puts its word in capitals and looks it up in one table of
 * functions that share a signature. Small commands are carried out here on the vehicle's record;
 * the others pass through thin wrappers that add a fixed argument or turn an error code into a
 * status and a posted text. The outcome travels back in the message's status, while the handler's
 * own error is used for POSITION alone. A flag read from the environment at the first command is
 * kept for the whole process and also steers how streamed points are handled.
 */
#include "remote/QoVeRmtMsg.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/graphics/QoVeGfx.h"
#include "objects/vehicles/paths/QoVePass.h"
#include "remote/QoFaRmtMsg.h"
#include "remote/QoIvRmtMsg.h"
#include "remote/QoRmtCmdTable.h"
#include "remote/QoRmtLabel.h"
#include "remote/QoRmtRename.h"
#include "remote/QoRmtTime.h"
#include "remote/QoUtRmtMsg.h"
#include "remote/QoVeRmtAtt.h"
#include "remote/QoVeRmtEvent.h"
#include "remote/QoVeRmtPos.h"
#include "remote/QoVeRmtState.h"
#include "time/QoUtDateText.h"
#include "units/QoUtNumbersErrors.h"
#include "units/QoUtUnits.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;

// -1 until the first vehicle command reads the environment.
int32_t g_passProcess = -1;

// Exec and ExecFirst pass arguments as plain words, so a pointer travels as its address. The
// object behind it must stay alive until the call returns.
template <class T>
QoWord W(T* p) {
  return reinterpret_cast<QoWord>(p);
}

QoTVehicle* Veh(QoWord data) { return reinterpret_cast<QoTVehicle*>(data); }

void SetColor(const char* path, QoWord data, QoTRmtMsg* m) {
  m->status = QO_RMT_FAIL;
  QoTVehicle* veh = Veh(data);
  std::vector<std::string> w = QoRmtArgWords(m->args);
  if (w.empty() || !veh) return;
  int32_t index = -1;
  // The colour is resolved before any field is written, so an unknown colour changes nothing.
  if (!QoRmtColorIndex(path, w[0], index)) return;
  QoTVeAttr& a = veh->attr;
  const std::string target = w.size() > 1 ? QoRmtUpper(w[1]) : "";
  // The target word selects which fields to write. Without one, all four receive the same index;
  // an unknown target returns with FAIL before the loop below writes anything.
  std::vector<int32_t*> set;
  if (target.empty())
    set = {&a.LabelColor, &a.MarkerColor, &a.GroundTrackColor, &a.SwathColor};
  else if (target == "LABEL")
    set = {&a.LabelColor};
  else if (target == "MARKER")
    set = {&a.MarkerColor};
  else if (target == "GROUNDTRACK")
    set = {&a.GroundTrackColor};
  else if (target == "SWATH")
    set = {&a.SwathColor};
  else
    return;
  for (int32_t* p : set) *p = index;
  m->status = QO_RMT_OK;
  QoErr e = 0;
  ExecFirst(path, QO_UPLOCAL, "ForceRedraw", 1, e);
  QoRmtRedraw(path, m, true);
}

// SWATH [half angle [EDGE|FILLED]]: the swath is shown by half angle.
void Swath(const char* path, QoWord data, QoTRmtMsg* m) {
  // The first word must be a number, so the drawing style can be given only together with an
  // angle: "SWATH EDGE" is refused, "SWATH 30 EDGE" is taken.
  m->status = QO_RMT_FAIL;
  QoTVehicle* veh = Veh(data);
  std::vector<std::string> w = QoRmtArgWords(m->args, " ");
  double half = 0;
  if (!veh || (!w.empty() && !QoRmtNumber(w[0], half))) return;
  // a half angle the swath cannot have changes nothing
  if (!w.empty() && !(half >= 0.0 && half <= 180.0)) return;
  m->status = QO_RMT_OK;
  // Only the start of the style word is compared. A word that matches neither style leaves the
  // representation as it was, whereas leaving the word out sets it to 0.
  if (w.size() < 2)
    veh->swath.representation = 0;
  else if (QoRmtUpper(w[1]).compare(0, 4, "EDGE") == 0)
    veh->swath.representation = 1;
  else if (QoRmtUpper(w[1]).compare(0, 6, "FILLED") == 0)
    veh->swath.representation = 2;
  // A bare SWATH shows the swath with the type and angle it already has. An angle of 30 is stored
  // as about 0.5236 radians.
  if (!w.empty()) {
    veh->swath.type = 2;
    veh->swath.halfAngle = half * kDegToRad;
  }
  if (QoTVeGfx* g = QoVeGfxOf(veh)) g->swathShown = 1;
  QoErr e = 0;
  ExecFirst(path, QO_UPLOCAL, "DrawSwath", 0, e);
  e = 0;
  ExecFirst(path, QO_UP, "UpdateGfx", 0, e);
}

// Puts the constraint's name in capitals inside the message text itself, then picks the setter
// that handles its family and passes the same message on.
void SetConstraint(const char* path, QoWord, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  char* a = m->args ? m->args : const_cast<char*>("");
  // For null arguments p points at an empty literal. Both loops stop at its terminator at once, so
  // the literal is never written to.
  char* p = a;
  while (*p == ' ' || *p == '\t') ++p;
  char* q = p;
  // Only the first word is changed; the values after it keep their case.
  for (; *q && !std::isspace(static_cast<unsigned char>(*q)); ++q)
    *q = static_cast<char>(std::toupper(static_cast<unsigned char>(*q)));
  const std::string word(p, q);
  static const char* const kTmp[] = {"MINDURATION", "MAXDURATION",   "LOCALTIME",
                                     "GMT",         "LOCALAPPARENT", "INTERVALS"};
  static const char* const kSun[] = {"MINSUNELEVATION",   "MAXSUNELEVATION", "MAXLUNARELEVATION",
                                     "MINLUNARELEVATION", "MAXSUNGRDELEV",   "MINSUNGRDELEV",
                                     "SOLAREXCLUSION",    "LUNAREXCLUSION",  "SLOBSTRUCTION",
                                     "LIGHTING"};
  static const char* const kAdv[] = {
      "MINGRAZINGALT", "MAXGRAZINGALT", "MINGRAZINGANGLE", "MAXGRAZINGANGLE", "MINGROUNDELEV",
      "MAXGROUNDELEV", "MINBETAANGLE",  "MAXBETAANGLE",    "MINLATITUDE",     "MAXLATITUDE",
      "BACKGROUND",    "GROUNDTRACK",   "EXCLUSIONZONE"};
  // The basic setter is the default, so a word in none of the lists goes there and is not refused
  // here. The three lists share no word, so the order of the loops does not matter.
  const char* setter = "SetBscConstraintIPC";
  for (const char* t : kTmp)
    if (word == t) setter = "SetTmpConstraintIPC";
  for (const char* s : kSun)
    if (word == s) setter = "SetSunConstraintIPC";
  for (const char* s : kAdv)
    if (word == s) setter = "SetAdvConstraintIPC";
  QoRmtConstraintSend(path, m, setter, true);
}

// Far below INT32_MAX, so that pass numbers counted on from the first cannot overflow.
constexpr int32_t kMaxFirstPass = 1000000000;

void SetPassNumber(const char* path, QoWord data, QoTRmtMsg* m) {
  m->status = QO_RMT_FAIL;
  QoTVehicle* veh = Veh(data);
  std::vector<std::string> w = QoRmtArgWords(m->args);
  double n = 0;
  // the range first: casting a value outside it is itself undefined; and the passes counted
  // on from the first must stay numbers too
  if (!veh || w.empty() || !QoRmtNumber(w[0], n) || std::fabs(n) > kMaxFirstPass ||
      n != std::floor(n)) {
    // the number reader's codes: no number at all, or one outside the whole numbers taken
    double given = 0;
    // Separates text that is no number from a number that is not accepted: "abc" gives the
    // character code, while "12.5" and "2000000000" give the range code.
    const QoErr code =
        w.empty() || !QoRmtNumber(w[0], given) ? QO_ERR_VERIFY_CHAR : QO_ERR_VERIFY_RANGE;
    QoUtRmtMsgPost(
        __FILE__, __LINE__, 0, QoUtErrorRaise(QoErrModule::Numbers, code),
        "SETPASSNUMBER refused '%s': the pass number must be a whole number from %d to %d",
        w.empty() ? "" : w[0].c_str(), -kMaxFirstPass, kMaxFirstPass);
    return;
  }
  QoErr e = 0;
  // A path may not have a pass definition yet, so one is created on demand. The pointer is tested
  // again afterwards because that can fail.
  if (!veh->path.passDefn) QoVePassDefnInit(&veh->path, e);
  if (!veh->path.passDefn) {
    // the vehicles' code for a path without a pass definition, naming the vehicle
    QoUtErrorRaise(QoErrModule::Vehicles, QO_VE_ERR_NO_PASSES);
    QoUtErrorPost(QO_VE_ERR_NO_PASSES, __FILE__, __LINE__, path);
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_VE_ERR_NO_PASSES,
                   "Pass data is not available for this object.");
    return;
  }
  // With maintainPassNum other than 0 the stored first number stays, and the passes are recomputed
  // with it.
  if (veh->path.passDefn->maintainPassNum == 0)
    veh->path.passDefn->firstPass = static_cast<int32_t>(n);
  e = 0;
  QoVePathCalcPasses(&veh->path, e);
  if (e) return;
  m->status = QO_RMT_OK;
  QoRmtRedraw(path, m, false);
}

// The quoted text starting at the first double quote after leading blanks; p moves past it.
bool Quoted(const char*& p, std::string& out) {
  while (*p == ' ' || *p == '\t') ++p;
  // Returns false without a pair of quotes, with p moved past blanks at most. After a success p
  // stands behind the closing quote, so a second call reads the next quoted text, as Propagate
  // does with its two dates.
  if (*p != '"') return false;
  const char* end = std::strchr(p + 1, '"');
  if (!end) return false;
  out.assign(p + 1, end);
  p = end + 1;
  return true;
}

bool ToEpSec(const std::string& date, const QoTRmtMsg* m, double& out) {
  return QoVeRmtDateToEpSec(date.c_str(), m->units, out);
}

// PROPAGATE "start" "stop": a new interval for the propagator the vehicle has. Dates that
// do not convert, or a stop before the start, leave the interval as it was.
void Propagate(const char* path, QoWord, QoTRmtMsg* m) {
  // SetBusy must be matched by the SetNotBusy at the end. Failures therefore go through the
  // branches below and do not return early.
  QoErr e = 0;
  ExecFirst(path, QO_UPLOCAL, "SetBusy", 0, e);
  m->status = QO_RMT_OK;
  const char* p = m->args ? m->args : "";
  std::string a, b;
  double start = 0, stop = 0;
  // The dates are read in order, since the second Quoted starts where the first one stopped. A
  // stop equal to the start is accepted.
  if (!Quoted(p, a) || !Quoted(p, b) || !ToEpSec(a, m, start) || !ToEpSec(b, m, stop) ||
      stop < start) {
    m->status = QO_RMT_FAIL;
  } else {
    // The interval lives in this function's frame, so its address is good only until the call
    // returns.
    QoTUtInterval iv{start, stop, 0, nullptr};
    e = 0;
    Exec(path, QO_LOCAL, "IntervalUpdate", W(&iv), nullptr, e);
    if (e) m->status = QO_RMT_FAIL;
    e = 0;
    ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, e);
  }
  e = 0;
  ExecFirst(path, QO_UPLOCAL, "SetNotBusy", 0, e);
}

// The state commands post their own failure text; on success only the vehicle redraws.
void Finish(const char* path, QoTRmtMsg* m, const char* text, QoErr e) {
  // A failure ends here without a redraw, and without a post when there is no text. The text goes
  // through "%s" so that a percent sign in it is not read as a format.
  if (e) {
    m->status = QO_RMT_FAIL;
    // with the code of a refusal that posted it (a value, a file), so the text goes with it
    if (text && *text) QoUtRmtMsgPost(__FILE__, __LINE__, 0, e, "%s", text);
    return;
  }
  QoRmtRedraw(path, m, false);
}

// The form is a template argument because the table's function type has no parameter for it. Each
// form so becomes a function of its own that fits a row.
template <int32_t Form>
void SetState(const char* path, QoWord, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  QoTVeRmtStateArg a{Form, m->units, m->args};
  QoErr e = 0;
  const char* text = QoVeRmtSetState(path, &a, e);
  Finish(path, m, text, e);
}

// No OK is written here: the message itself is passed on, and Finish sets the status only on an
// error.
void SetStateMsgp4(const char* path, QoWord, QoTRmtMsg* m) {
  QoErr e = 0;
  const char* text = QoVeRmtSetStateMsgp4(path, m, m->units, e);
  Finish(path, m, text, e);
}

// The mode is fixed per table row: SETSTATEFILE uses 2 and SETSTATEGREATARC uses 0.
template <int32_t Mode>
void SetStateFile(const char* path, QoWord, QoTRmtMsg* m) {
  QoErr e = 0;
  const char* text = QoVeRmtSetStateFile(path, m, Mode, e);
  Finish(path, m, text, e);
}

void SetGreatArcStart(const char* path, QoWord, QoTRmtMsg* m) {
  QoErr e = 0;
  const char* text = QoVeRmtSetGreatArcStart(path, m, m->units, e);
  Finish(path, m, text, e);
}

void GetTimePeriod(const char* path, QoWord, QoTRmtMsg* m) { QoRmtTimeGetTimePeriod(path, m); }
// The shared helper gets the address of this vehicle's own marker style, which does not exist
// without a record.
void Marker(const char* path, QoWord data, QoTRmtMsg* m) {
  if (QoTVehicle* veh = Veh(data)) QoRmtPlaceMarker(path, m, &veh->attr.MarkerStyle);
}
void SubObjUnload(const char* path, QoWord, QoTRmtMsg* m) { QoRmtSubObjUnload(path, m); }
void Rename(const char* path, QoWord, QoTRmtMsg* m) { QoRmtRename(path, m); }
void Prune(const char* path, QoWord data, QoTRmtMsg* m) { QoVeRmtPrune(path, data, m); }

// The wrappers from here to PosLla fix the coordinate system that SETPOSITION takes as its first
// word; QoVeRmtSetPositionIn puts it in front of the arguments.
void PosEcf(const char* path, QoWord data, QoTRmtMsg* m) {
  QoVeRmtSetPositionIn(path, data, m, "ECF");
}
void PosEci(const char* path, QoWord data, QoTRmtMsg* m) {
  QoVeRmtSetPositionIn(path, data, m, "ECI");
}
void PosB1950(const char* path, QoWord data, QoTRmtMsg* m) {
  QoVeRmtSetPositionIn(path, data, m, "B1950");
}
void PosSao(const char* path, QoWord data, QoTRmtMsg* m) {
  QoVeRmtSetPositionIn(path, data, m, "SAOECI");
}
void PosLla(const char* path, QoWord data, QoTRmtMsg* m) {
  QoVeRmtSetPositionIn(path, data, m, "LLA");
}
void Pos(const char* path, QoWord data, QoTRmtMsg* m) {
  QoVeRmtSetPosition(path, m->units, Veh(data), m);
}

using Row = QoTRmtCmdRow<QoVeRmtCmdFn>;

// In the order the words are tried. POSITION is answered apart (its failure is the
// handler's own error).
const Row kRows[] = {
    {"EVENT", QoVeRmtEvent, 0},
    {"MARKER", Marker, 0},
    {"PROPAGATE", Propagate, 0},
    {"SETCOLOR", SetColor, 0},
    {"PRUNE", Prune, 0},
    {"SETPOSITIONECF", PosEcf, 0},
    {"SETPOSITIONECI", PosEci, 0},
    {"SETPOSITIONB1950", PosB1950, 0},
    {"SETPOSITIONSAOECI", PosSao, 0},
    {"SETPOSITIONLLA", PosLla, 0},
    {"SETPOSITION", Pos, 0},
    {"SETATTITUDETYPE", QoVeRmtSetAttitudeType, 0},
    {"SETATTITUDEDATA", QoVeRmtSetAttitudeData, 0},
    {"SETATTITUDEYPR", QoVeRmtSetAttitudeYpr, 0},
    {"SETATTITUDEECIYPR", QoVeRmtSetAttitudeEciYpr, 0},
    {"SETATTITUDEEULER", QoVeRmtSetAttitudeEuler, 0},
    {"ENDIPCATTITUDE", QoVeRmtEndAttitude, 0},
    {"ENDZEPATTITUDE", QoVeRmtEndAttitude, 0},
    {"CLEARATTITUDEDATA", QoVeRmtClearAttitudeData, 0},
    {"ROTATIONSBETWEENQUATS", QoVeRmtRotationsBetweenQuats, 0},
    {"WALKER", QoVeRmtWalker, 0},
    {"SWATH", Swath, 0},
    {"GETTIMEPERIOD", GetTimePeriod, 0},
    {"SETCONSTRAINT", SetConstraint, 0},
    {"SETSTATECART", SetState<QO_VE_RMT_CART>, 0},
    {"SETSTATEEQUI", SetState<QO_VE_RMT_EQUI>, 0},
    {"SETSTATECLASSICAL", SetState<QO_VE_RMT_CLASSICAL>, 0},
    {"SETSTATEMSGP4", SetStateMsgp4, 0},
    {"SETSTATEFILE", SetStateFile<2>, 0},
    {"SETSTATEGREATARC", SetStateFile<0>, 0},
    {"SETGREATARCSTART", SetGreatArcStart, 0},
    {"SUBOBJUNLOAD", SubObjUnload, 0},
    {"LABEL", QoVeRmtLabel, 0},
    {"RENAME", Rename, 0},
    {"SETPASSNUMBER", SetPassNumber, 13},
    {"CONSTRAINTOFSET", QoVeRmtAttitudeOffset, 0},
    {"ATTITUDEOFFSET", QoVeRmtAttitudeOffset, 0},
};

}  // namespace

void QoVeRmtRedrawAnimated(const char* path, const QoTRmtMsg* m) {
  if (!m || !m->redraw) return;
  QoErr e = 0;
  Exec(path, QO_DOWN, "DrawGfx", 0, nullptr, e);
  e = 0;
  ExecFirst(path, QO_LOCAL, "DrawGfx", 0, e);
  e = 0;
  const QoWord info = ExecFirst(path, QO_UP, "UiGetAnimInfo", 0, e);
  // Only a successful answer that points to the value 1 ends the redraw here. A failed query or a
  // null answer counts as no animation redrawing itself, so the windows are still updated.
  if (!e && info && *reinterpret_cast<const int32_t*>(info) == 1) return;
  e = 0;
  ExecFirst(path, QO_LOCAL, "ClearAnimGfx", 0, e);
  e = 0;
  ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, e);
}

// Only the presence of the variable counts, so even the value "0" turns the flag on. Once read,
// the flag ignores later changes to the environment until it is reset.
int32_t QoVeRmtPassProcess() {
  if (g_passProcess < 0) g_passProcess = std::getenv("PYX_IPCPASSPROCESS") ? 1 : 0;
  return g_passProcess;
}

void QoVeRmtMsgResetForTest() { g_passProcess = -1; }

// A null message or command is answered with data and no error. A word that is in no row does the
// same and leaves the status as the caller set it.
QoWord QoVeRmtMsgRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err) {
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  if (!m || !m->command) return data;
  // The capitals are written into the caller's own text, because the comparisons below use
  // upper-case words.
  for (char* p = m->command; *p; ++p)
    *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  // The flag is fixed at the first command of whatever kind, not at the first streamed point.
  QoVeRmtPassProcess();
  const char* cmd = m->command;
  if (std::strcmp(cmd, "POSITION") == 0) {
    if (QoVeRmtPosition(path, data, m)) return data;
    err = QO_VE_ERR_NULL;
    return 0;
  }
  if (const Row* r = QoRmtFindCmd(kRows, cmd)) r->fn(path, data, m);
  return data;
}

namespace {
const QoTMethod kVehicle[] = {{"RemoteMessage", QoVeRmtMsgRemoteMessage, 0}};
}  // namespace

const QoTMethod* QoVeRmtMsgMethods(int32_t* count) { return QoRmtMethodTable(kVehicle, count); }

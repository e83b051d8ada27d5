/*
 * Swaps a sensor's field-of-view pattern in a way that lets a refused command put the old one
 * back. QoSnRmtDefine creates a pattern of the named type, hangs it on the sensor and sends
 * "IPCDefine" plus the type word to the same path. The handler that answers finds text, units and
 * the new pattern in one QoTSnIpcArg; those taking numbers check them before writing, with angles
 * kept in radians and lengths in metres. The handler's err then decides which of the two patterns
 * is freed, and what it left in the argument record is posted as the reason.
 */
#include "remote/QoSnRmtDefine.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "objects/sensors/QoSn.h"
#include "objects/sensors/QoSnCustom.h"
#include "objects/sensors/QoSnHalfPower.h"
#include "objects/sensors/QoSnSar.h"
#include "objects/sensors/QoSnShapes.h"
#include "objects/sensors/QoSnTypes.h"
#include "remote/QoRmtLabel.h"
#include "remote/QoUtRmtMsg.h"
#include "units/QoUtUnits.h"

namespace {

constexpr double kRad = 0.017453292519943295;

QoTSensor* Rec(QoWord d) { return reinterpret_cast<QoTSensor*>(d); }

// The error of the send is dropped, so a path that does not answer one of these notices cannot
// change the outcome of the command.
void Send(const char* path, int32_t dir, const char* msg, QoWord arg = 0) {
  QoErr e = 0;
  ExecFirst(path, dir, msg, arg, e);
}

}  // namespace

// Returns 0 so that a handler can refuse and leave in one statement. The text is copied and cut to
// the 199 characters the record holds, but `why` is kept as a bare pointer: it is read after the
// handler has returned, so it must be a literal or live as long.
QoWord QoSnRmtRefuse(QoTSnIpcArg* a, const char* text, QoErr& err, const char* why) {
  std::snprintf(a->message, sizeof a->message, "%s", text);
  a->why = why;
  err = -1;
  return 0;
}

// Stops at the first word that is no number, so "30 x 40" counts 1. Words beyond max are ignored,
// and slots from the returned count on hold nothing usable: callers must test the count before
// they look at a value.
int32_t QoSnRmtNumbers(const char* text, double* values, int32_t max) {
  const std::vector<std::string> w = QoRmtArgWords(text);
  int32_t n = 0;
  while (n < max && n < static_cast<int32_t>(w.size()) && QoRmtNumber(w[n], values[n])) ++n;
  return n;
}

QoWord QoSnRmtDefineSimpleCone(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTSnIpcArg* a = nullptr;
  auto* d = QoSnRmtNewData<QoTSnSimpleCone, QoTSnPattern>(arg, a, err);
  if (!d) return 0;
  double v[1];
  // The count is tested first because v is not initialised. The ranges are written as negated
  // "inside" tests, which would turn a NaN away too.
  if (QoSnRmtNumbers(a->text, v, 1) < 1 || !(v[0] > 0.0 && v[0] <= 90.0))
    return QoSnRmtRefuse(a, "Invalid simple cone sensor parameters", err,
                         "SIMPLECONE takes one cone half angle above 0 and at most 90 degrees");
  d->cone = v[0] * kRad;
  return 0;
}

// All four numbers are required. "0 45 0 360" is a full cone of 45 degrees and is stored as 0,
// 0.785, 0 and 6.283 radians; equal clock angles are refused, since the minimum must lie below the
// maximum.
QoWord QoSnRmtDefineConical(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTSnIpcArg* a = nullptr;
  auto* d = QoSnRmtNewData<QoTSnConic, QoTSnPattern>(arg, a, err);
  if (!d) return 0;
  double v[4];
  if (QoSnRmtNumbers(a->text, v, 4) < 4 || !(v[0] >= 0.0 && v[0] < 90.0) ||
      !(v[0] < v[1] && v[1] <= 90.0) || !(v[2] >= -360.0 && v[2] < 360.0) ||
      !(v[3] >= -360.0 && v[3] <= 360.0) || !(v[2] < v[3]))
    return QoSnRmtRefuse(a, "Invalid conic sensor parameters", err,
                         "CONICAL takes the inner half angle (0 to below 90 degrees), the outer "
                         "(above the inner, at most "
                         "90) and the minimum and maximum clock angles (-360 to 360, the minimum "
                         "below the maximum)");
  d->inner = v[0] * kRad;
  d->outer = v[1] * kRad;
  d->minClock = v[2] * kRad;
  d->maxClock = v[3] * kRad;
  // Works on the record alone, so it has to come after the four angles are stored.
  QoSnConicDerive(d);
  return 0;
}

QoWord QoSnRmtDefineRectangular(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTSnIpcArg* a = nullptr;
  auto* d = QoSnRmtNewData<QoTSnRect, QoTSnPattern>(arg, a, err);
  if (!d) return 0;
  double v[2];
  if (QoSnRmtNumbers(a->text, v, 2) < 2 || !(v[0] >= 0.0 && v[0] <= 90.0) ||
      !(v[1] >= 0.0 && v[1] <= 90.0))
    return QoSnRmtRefuse(
        a, "Invalid rectangular sensor parameters", err,
        "RECTANGULAR takes the vertical and the horizontal half angle, each 0 to 90 degrees");
  // the command takes half angles, the pattern keeps full widths
  d->upDown = 2.0 * v[0] * kRad;
  d->sideToSide = 2.0 * v[1] * kRad;
  // A separate error variable: what this step reports does not refuse a command whose parameters
  // were already accepted.
  QoErr e = 0;
  QoSnRectHalfAngle(d, e);
  return 0;
}

namespace {

// A length in the connection's distance unit, in metres.
bool Metres(const QoTSnIpcArg* a, double v, double& out) {
  QoErr e = 0;
  out = v;
  // Unit 3 is the metre, also assumed when the connection brings no units; the value then passes
  // through unconverted.
  const int32_t unit = a->units ? a->units->distUnit : 3;
  if (unit != 3) QoUtUnitsConvert(&v, unit, &out, 3, e);
  return !e && std::isfinite(out);
}

}  // namespace

// The frequency is stored as given, in GHz; just the diameter goes through the distance unit. It
// is tested above 0 again after the conversion, as the converted value is the one kept.
QoWord QoSnRmtDefineHalfPower(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTSnIpcArg* a = nullptr;
  auto* d = QoSnRmtNewData<QoTSnHalfPower, QoTSnPattern>(arg, a, err);
  if (!d) return 0;
  double v[2], dia = 0;
  if (QoSnRmtNumbers(a->text, v, 2) < 2 || !(v[0] > 0.0) || !(v[1] > 0.0) ||
      !Metres(a, v[1], dia) || !(dia > 0.0))
    return QoSnRmtRefuse(a, "Invalid half power sensor parameters", err,
                         "HALFPOWER takes a frequency in GHz and a dish diameter, both above 0");
  d->frequency = v[0];
  d->diameter = dia;
  QoErr e = 0;
  QoSnHalfPwrHalfAngle(d, e);
  return 0;
}

// The altitude is converted last in the chain of tests, once all five numbers are known to be
// present. Elevations may run up to 90 degrees, but the exclusion angles must stay below it.
QoWord QoSnRmtDefineSAR(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTSnIpcArg* a = nullptr;
  auto* d = QoSnRmtNewData<QoTSnSar, QoTSnPattern>(arg, a, err);
  if (!d) return 0;
  double v[5], alt = 0;
  if (QoSnRmtNumbers(a->text, v, 5) < 5 || !(v[0] >= 0.0 && v[0] < 90.0) ||
      !(v[0] < v[1] && v[1] <= 90.0) || !(v[2] >= 0.0 && v[2] < 90.0) ||
      !(v[3] >= 0.0 && v[3] < 90.0) || !(v[4] > 0.0) || !Metres(a, v[4], alt) || !(alt > 0.0))
    return QoSnRmtRefuse(a, "Invalid SAR sensor parameters", err,
                         "SAR takes the minimum and maximum elevation (0 to 90 degrees, the "
                         "minimum below the maximum), "
                         "the forward and aft exclusion angles (0 to below 90 degrees) and the "
                         "track altitude, above 0");
  d->minElev = v[0] * kRad;
  d->maxElev = v[1] * kRad;
  d->fwdExcl = v[2] * kRad;
  d->aftExcl = v[3] * kRad;
  d->altitude = alt;
  QoErr e = 0;
  QoSnSARGeometry(d, e);
  return 0;
}

// Takes the first word as the file name, with environment variables expanded. Unlike the other
// handlers it passes the reader's own error code on instead of -1, and its message names the file.
QoWord QoSnRmtDefineCustom(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTSnIpcArg* a = nullptr;
  auto* d = QoSnRmtNewData<QoTSnCustom, QoTSnPattern>(arg, a, err);
  if (!d) return 0;
  const std::vector<std::string> w = QoRmtArgWords(a->text);
  if (w.empty()) return QoSnRmtRefuse(a, "Missing custom pattern file name", err);
  const std::string name = QoUtExpandEnvVars(w[0].c_str());
  QoErr e = 0;
  // The record owns its file name, so the former text is released before the pointer is
  // overwritten.
  QoMMemFree(d->fileName, e);
  d->fileName = QoUtFileNewText(name.c_str());
  QoSnCustomReadPattern(d, name.c_str(), e);
  if (e) {
    std::snprintf(a->message, sizeof a->message, "Error reading pattern file %s", name.c_str());
    // The record already carries the new name here; that does no harm because QoSnRmtDefine
    // discards the whole new pattern when err is set.
    err = e;
  }
  return 0;
}

// Every return after SetBusy must send SetNotBusy first, and a new exit has to do the same. Until
// the type is attached to the new pattern it is freed by itself; after that, freeing the pattern
// is the only clean-up done.
void QoSnRmtDefine(const char* path, QoWord data, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  QoTSensor* sn = Rec(data);
  Send(path, QO_UPLOCAL, "SetBusy");
  const std::vector<std::string> w = QoRmtArgWords(m->args);
  QoErr e = 0;
  QoTSnPatternType* type = w.empty() ? nullptr : QoSnFindPatternType(w[0].c_str(), e);
  if (!type || !sn) {
    // the sensors' code for a type not registered, handed on with the word refused
    if (!type && e)
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, QoUtErrorRaise(QoErrModule::Sensors, e),
                     "DEFINE refused '%s': no sensor type of that name", w[0].c_str());
    QoSnPatternTypeFree(type, e);
    m->status = QO_RMT_FAIL;
    Send(path, QO_UPLOCAL, "SetNotBusy");
    return;
  }
  // Kept aside, not freed, until the handler has accepted the parameters.
  QoTSnPattern* old = sn->pattern;
  auto* fresh = QoMMemNew<QoTSnPattern>(e);
  if (!fresh) {
    QoSnPatternTypeFree(type, e);
    m->status = QO_RMT_FAIL;
    Send(path, QO_UPLOCAL, "SetNotBusy");
    return;
  }
  fresh->type = type;
  QoErr ne = 0;
  if (type->newData) type->newData(path, sn, &fresh->data, ne);
  // The new pattern is already the sensor's own while the handler runs, so the failure branch has
  // to put the old one back.
  sn->pattern = fresh;

  QoTSnIpcArg a{m->units, nullptr, fresh, ""};
  const char* at = std::strstr(m->args, w[0].c_str());
  // The text starts right behind the type word: "SimpleCone 45" leaves " 45". It points into the
  // command's arguments and is not a copy.
  a.text = at ? at + w[0].size() : "";
  const std::string msg = "IPCDefine" + w[0];
  QoErr he = 0;
  // A failed newData skips the handler, which would have no record to fill, and its error becomes
  // the result.
  if (!ne && QoUtHasHandler(path, QO_LOCAL, msg.c_str(), e) == 1)
    ExecFirst(path, QO_LOCAL, msg.c_str(), reinterpret_cast<QoWord>(&a), he);
  else
    he = ne ? ne : QO_ERR_NO_HANDLER;

  if (!he) {
    // The old pattern goes first, then the outline is rebuilt, and only afterwards are dependents
    // told and the graphics refreshed, so that they meet the new shape.
    QoSnPatternFree(old, e);
    QoSnBuildPatternOutline(path, data, 0, e);
    QoUtRefNotify(path, QO_REF_DATA, e);
    Send(path, QO_LOCAL, "PokeThrough");
    if (m->redraw) Send(path, QO_UPLOCAL, "UpdateGfx");
    QoErr ue = 0;
    Exec(path, QO_LOCAL, "UiSnDefnOK", 0, nullptr, ue);
  } else {
    QoSnPatternFree(fresh, e);
    sn->pattern = old;
    m->status = QO_RMT_FAIL;
    if (a.message[0]) QoUtRmtMsgPost(__FILE__, __LINE__, 0, he, "%s", a.message);
    if (a.why) {
      std::string given = a.text ? a.text : "";
      // With nothing but blanks the search yields npos and the whole text is erased, so the
      // message shows an empty pair of quotes.
      given.erase(0, given.find_first_not_of(" \t"));
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, he, "%s refused '%s': %s", QoRmtUpper(w[0]).c_str(),
                     given.c_str(), a.why);
    }
  }
  Send(path, QO_UPLOCAL, "SetNotBusy");
}

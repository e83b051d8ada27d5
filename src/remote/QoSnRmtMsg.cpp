/*
 * Receives a sensor's remote commands and turns each into a change of the sensor record or a
 * message to its path. QoSnRmtMsgRemoteMessage upper-cases the command word, looks it up in
 * kSensorCommands and runs the row's function, which reports through the status of the shared
 * QoTRmtMsg. The shorthands of POINT rewrite that record for a moment and enter the same
 * dispatcher again. The class table at the end also publishes the handlers that DEFINE reaches by
 * message name.
 */
#include "remote/QoSnRmtMsg.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "math/QoUtDecibel.h"
#include "objects/sensors/QoSn.h"
#include "remote/QoIvRmtMsg.h"
#include "remote/QoRmtCmdTable.h"
#include "remote/QoRmtConstraint.h"
#include "remote/QoRmtLabel.h"
#include "remote/QoRmtRename.h"
#include "remote/QoSnRmtDefine.h"
#include "remote/QoSnRmtPoint.h"
#include "remote/QoUtRmtMsg.h"
#include "time/QoUtDateText.h"
#include "time/QoUtInterval.h"
#include "units/QoUtUnits.h"

namespace {

// Unit codes as the converter takes them. Metre and second stand in when a command carries no
// units record, and are also the units in which focal length and persistence are stored.
constexpr int32_t kMetre = 3;
constexpr int32_t kSmallMetre = 25;
constexpr int32_t kSmallDistanceDim = 18;
constexpr int32_t kSecond = 40;

QoTSensor* Rec(QoWord d) { return reinterpret_cast<QoTSensor*>(d); }

// Writes into the caller's buffer, so the text must be writable; null is accepted. The cast is
// needed because toupper is undefined for negative char values.
void UpperInPlace(char* s) {
  for (; s && *s; ++s) *s = static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
}

// False when the conversion fails or its result is not finite, and `out` should then not be used.
// Equal units skip the converter.
bool ToUnit(double v, int32_t from, int32_t to, double& out) {
  QoErr e = 0;
  out = v;
  if (from != to) QoUtUnitsConvert(&v, from, &out, to, e);
  return !e && std::isfinite(out);
}

int32_t DistUnit(const QoTRmtMsg* m) { return m->units ? m->units->distUnit : kMetre; }

bool Digits(const std::string& w) {
  if (w.empty()) return false;
  for (char c : w)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// The status starts as failed, so each early return is a refusal and success has to be stated at
// the end. Most commands here follow this pattern.
void SetColor(const char* path, QoTSensor* sn, QoTRmtMsg* m) {
  m->status = QO_RMT_FAIL;
  const std::vector<std::string> w = QoRmtArgWords(m->args);
  if (w.empty()) return;
  // a number must be all digits, and fit
  if (std::isdigit(static_cast<unsigned char>(w[0][0])) && (!Digits(w[0]) || w[0].size() > 9))
    return;
  int32_t index = -1;
  if (!QoRmtColorIndex(path, w[0], index)) return;
  sn->attr.color = index;
  m->status = QO_RMT_OK;
  QoRmtRedraw(path, m);
}

void Projection(const char* path, QoTSensor* sn, QoTRmtMsg* m) {
  m->status = QO_RMT_FAIL;
  // Changes the command's own argument text, so the words split from it below can be compared in
  // upper case.
  UpperInPlace(m->args);
  const std::vector<std::string> w = QoRmtArgWords(m->args);
  if (w.empty()) return;
  QoErr e = 0;
  // Only the leading letters are compared, so a longer word beginning with OFF, ON or ALTITUDES is
  // taken as that keyword.
  if (w[0].compare(0, 3, "OFF") == 0) {
    ExecFirst(path, QO_LOCAL, "HideGfx", 0, e);
  } else if (w[0].compare(0, 2, "ON") == 0) {
    ExecFirst(path, QO_LOCAL, "ShowGfx", 0, e);
  } else if (w[0].compare(0, 9, "ALTITUDES") == 0) {
    double lo = 0, hi = 0;
    int32_t n = 0;
    // ALTITUDES needs exactly three values behind it and a sensor whose display has parentStatic
    // set. The word count is tested before &w[1] is handed over, as the reader gets a bare
    // pointer.
    if (!sn->display.parentStatic || w.size() != 4 || !QoSnRmtReadAltitudes(&w[1], m, lo, hi, n))
      return;
    QoSnRmtSetAltitudes(path, sn, lo, hi, n);
  } else {
    return;
  }
  m->status = QO_RMT_OK;
  QoRmtRedraw(path, m);
}

// The value is kept in seconds: "2" on a connection that uses minutes is stored as 120. A failed
// conversion also sets err, whereas a wrong word count or a word that is no number shows in the
// status alone.
void Persistence(QoTSensor* sn, QoTRmtMsg* m, QoErr& err) {
  m->status = QO_RMT_FAIL;
  const std::vector<std::string> w = QoRmtArgWords(m->args);
  if (w.size() != 1) return;
  double v = 0;
  if (!QoRmtNumber(w[0], v)) return;
  char out[QO_UT_TEXT_SIZE] = "";
  QoErr ce = 0;
  QoUtConvTime(w[0].c_str(), m->units ? m->units->timeUnit : kSecond, out, kSecond, ce);
  if (ce) {
    err = ce;
    return;
  }
  // Reads the converted text back into v, replacing the number in the connection's unit.
  if (!QoRmtNumber(out, v)) return;
  sn->display.persistence = v;
  m->status = QO_RMT_OK;
}

// Each parameter needs a number in second place, parsed up front as v. The image quality words
// work only while the environment variable PYX_IQ_COEFF exists, whatever its value; without it
// they are refused like unknown words.
void SetResolution(const char* path, QoTSensor* sn, QoTRmtMsg* m) {
  m->status = QO_RMT_FAIL;
  const std::vector<std::string> w = QoRmtArgWords(m->args);
  double v = 0;
  if (w.size() < 2 || !QoRmtNumber(w[1], v)) return;
  const std::string p = QoRmtUpper(w[0]);
  const bool iq = std::getenv("PYX_IQ_COEFF") != nullptr;
  // the values behind the first one: each must be a number; those given are taken in order
  auto more = [&](double* c, int32_t max) {
    // Two words are already used, the parameter and its first value. "IQEQUATION1 1 2 3" has four
    // words, so n is 2 and c[0] to c[2] become 1, 2 and 3, while the later coefficients keep their
    // values.
    const int32_t n = static_cast<int32_t>(w.size()) - 2;
    if (n > max) return false;
    std::vector<double> x(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
      if (!QoRmtNumber(w[static_cast<size_t>(i) + 2], x[static_cast<size_t>(i)])) return false;
    // Nothing is written until every word has been parsed, so a bad word leaves the whole set as
    // it was. `max` counts the values after the first: 5 fills up to six places, 6 up to seven.
    c[0] = v;
    for (int32_t i = 0; i < n; ++i) c[i + 1] = x[static_cast<size_t>(i)];
    return true;
  };
  QoTSnOptics& o = sn->optics;
  if (p == "IQCOEFF" && iq && w.size() == 2) {
    o.iqConstant = v;
  } else if (p == "GSDCOEFF" && iq && w.size() == 2) {
    o.gsdCoef = v;
  } else if (p == "FOCALLENGTH" && w.size() == 2) {
    double f = 0;
    if (!ToUnit(v, DistUnit(m), kMetre, f)) return;
    o.focalLength = f;
  } else if (p == "PITCH" && w.size() == 2) {
    QoErr e = 0;
    // The pitch takes its unit from the unit set found above the path, not from the connection.
    // Without a set, or without a positive unit in it, the number is read as kSmallMetre, which is
    // also the stored unit.
    auto* set = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "CurrUnits", 0, e));
    const int32_t unit = set && !e ? QoUtUnitsGetUnitInSet(kSmallDistanceDim, set, e) : kSmallMetre;
    double f = 0;
    if (!ToUnit(v, unit > 0 ? unit : kSmallMetre, kSmallMetre, f)) return;
    o.detectorPitch = f;
  } else if (p == "IQEQUATION1" && iq) {
    if (!more(o.iqEq1, 5)) return;
  } else if (p == "IQEQUATION2" && iq) {
    if (!more(o.iqEq2, 6)) return;
  } else {
    return;
  }
  // Reached only when a value was stored, so dependents are not notified of a refused command.
  m->status = QO_RMT_OK;
  QoErr e = 0;
  QoUtRefNotify(path, QO_REF_DATA, e);
}

// The setter receives the full argument text, constraint word included. It can refuse in two ways,
// by an error or by returning 0; the second has no code of its own and is posted as -1.
void SetConstraint(const char* path, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  const std::vector<std::string> w = QoRmtArgWords(m->args);
  const std::string word = w.empty() ? "" : QoRmtUpper(w[0]);
  QoTRmtCnstrCmd c{0, m->units, m->args};
  QoErr se = 0;
  const QoWord got = ExecFirst(path, QO_LOCAL, QoSnRmtConstraintSetter(word.c_str()),
                               reinterpret_cast<QoWord>(&c), se);
  if (!se) QoRmtRedraw(path, m, true);
  if (se || !got) {
    m->status = QO_RMT_FAIL;
    QoRmtPostArgError(se ? se : -1, m->args, "SETCONSTRAINT");
  }
}

// Expects quoted dates in pairs, start then stop. The first character after blanks must be a
// quote, and a quote that is never closed refuses the command. Nothing is sent to the sensor until
// every date has been converted and every pair checked.
void Swath(const char* path, QoTRmtMsg* m) {
  m->status = QO_RMT_FAIL;
  const char* a = m->args ? m->args : "";
  while (*a == ' ' || *a == '\t') ++a;
  if (*a != '"') return;
  // the quoted items in turn; what lies between them is passed over
  std::vector<double> times;
  for (const char* p = a; (p = std::strchr(p, '"')) != nullptr;) {
    const char* q = std::strchr(p + 1, '"');
    if (!q) return;
    const std::string date(p + 1, q);
    char sec[QO_UT_TEXT_SIZE] = "";
    QoErr ce = 0;
    // Brings dates in the connection's format to epoch seconds, so that they can be compared and
    // stored as plain numbers.
    QoUtDateConvert(date.c_str(), m->units ? m->units->dateUnit : QO_DATE_UTCG, sec, QO_DATE_EPSEC,
                    ce);
    double t = 0;
    if (ce || !QoRmtNumber(sec, t)) {
      QoRmtPostDateForm(nullptr, date.c_str(), m->units);  // the date refused, and the form
      return;
    }
    times.push_back(t);
    // Continues behind the closing quote; otherwise that quote would be taken as the opening of
    // the next date.
    p = q + 1;
  }
  // a start without its stop would leave an interval open
  if (times.size() % 2 != 0) return;
  QoErr e = 0;
  // The list is given the function that frees its intervals, so the early exits below release
  // those already added by deleting the list.
  QoTList* list = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  if (!list) return;
  for (size_t i = 0; i < times.size(); i += 2) {
    // Equal times pass as an interval of no length; a stop before its start refuses the whole
    // command, not just that pair.
    if (times[i + 1] < times[i]) {
      QoUtListDelete(list, e);
      return;
    }
    auto* iv = QoMMemNew<QoTUtInterval>(e);
    if (!iv) {
      QoUtListDelete(list, e);
      return;
    }
    iv->start = times[i];
    iv->stop = times[i + 1];
    QoUtListAddEntry(iv, list, e);
  }
  QoErr xe = 0;
  // The times are set first, and the swath is switched on and drawn only if they were accepted.
  Exec(path, QO_LOCAL, "SetSwathGfxTimes", reinterpret_cast<QoWord>(list), nullptr, xe);
  if (!xe) {
    m->status = QO_RMT_OK;
    Exec(path, QO_LOCAL, "SetSnSwathShowFlag", 1, nullptr, e);
    // Cleared between the calls so that the failure of one is not carried into the next; none of
    // them alters the status any more.
    e = 0;
    if (!times.empty()) Exec(path, QO_LOCAL, "DrawGfx", reinterpret_cast<QoWord>(list), nullptr, e);
    e = 0;
    ExecFirst(path, QO_UP, "UpdateGfx", 0, e);
  }
  // The list still belongs to this function after the calls above, so a receiver that held on to
  // the pointer would be left with freed memory.
  QoUtListDelete(list, e);
}

// One of the shorthands of POINT: the command word and text are those of the nested call
// only; the record is given back as it came.
void PointAs(const char* path, QoWord data, QoTRmtMsg* m, const char* method, const char* word,
             QoErr& err) {
  char* const cmd = m->command;
  char* const args = m->args;
  // Adds no blank between the word and the arguments, so these must bring their own: " Facility/A"
  // after ADDASSIGNEDTARGET becomes "Targeted AssignTarget Facility/A".
  std::string text = std::string(method) + " " + word + (args ? args : "");
  // An array and not a literal, because the dispatcher upper-cases the command in place.
  char point[] = "Point";
  m->command = point;
  m->args = text.data();
  QoSnRmtMsgRemoteMessage(path, data, reinterpret_cast<QoWord>(m), err);
  // Both pointers lead to locals of this function and would dangle in the caller's record if they
  // were not put back. The status set by the nested call stays.
  m->command = cmd;
  m->args = args;
}

}  // namespace

// The comparison is exact, so the word must already be in upper case. "LIGHTING" gives
// SetSunConstraintIPC; null, an empty word or one not in the table falls to SetBscConstraintIPC,
// which leaves it to that setter to refuse an unknown word.
const char* QoSnRmtConstraintSetter(const char* word) {
  struct Route {
    const char* setter;
    std::vector<const char*> words;
  };
  static const Route kRoutes[] = {
      {"SetTmpConstraintIPC",
       {"MINDURATION", "MAXDURATION", "LOCALTIME", "GMT", "LOCALAPPARENT", "INTERVALS"}},
      {"SetSunConstraintIPC",
       {"MINSUNELEVATION", "MAXSUNELEVATION", "MAXLUNARELEVATION", "MINLUNARELEVATION",
        "MAXSUNGRDELEV", "MINSUNGRDELEV", "SOLAREXCLUSION", "LUNAREXCLUSION", "SLOBSTRUCTION",
        "LIGHTING"}},
      {"SetRslConstraintIPC",
       {"MINGROUNDSAMPLE", "MAXGROUNDSAMPLE", "MINIMAGEQUALITY", "MAXIMAGEQUALITY"}},
      {"SetAdvConstraintIPC",
       {"MINGRAZINGALT", "MAXGRAZINGALT", "MINGRAZINGANGLE", "MAXGRAZINGANGLE", "MINGROUNDELEV",
        "MAXGROUNDELEV", "MINBETAANGLE", "MAXBETAANGLE", "MINLATITUDE", "MAXLATITUDE", "BACKGROUND",
        "GROUNDTRACK", "EXCLUSIONZONE"}},
      {"SetTgtConstraintIPC",
       {"MINCROSSRANGE", "MAXCROSSRANGE", "MININTRACKRANGE", "MAXINTRACKRANGE", "MINSQUINTANGLE",
        "MAXSQUINTANGLE"}},
  };
  for (const Route& r : kRoutes)
    for (const char* w : r.words)
      if (word && std::strcmp(word, w) == 0) return r.setter;
  return "SetBscConstraintIPC";
}

namespace {

using SensorCmdFn = void (*)(const char* path, QoWord data, QoTSensor* sn, QoTRmtMsg* m,
                             QoErr& err);
// The Sensor's command set.
const QoTRmtCmdRow<SensorCmdFn> kSensorCommands[] = {
    {"SETCOLOR", [](const char* path, QoWord data, QoTSensor* sn, QoTRmtMsg* m,
                    QoErr& err) { SetColor(path, sn, m); }},
    {"PROJECTION", [](const char* path, QoWord data, QoTSensor* sn, QoTRmtMsg* m,
                      QoErr& err) { Projection(path, sn, m); }},
    {"DEFINE", [](const char* path, QoWord data, QoTSensor* sn, QoTRmtMsg* m,
                  QoErr& err) { QoSnRmtDefine(path, data, m); }},
    {"RMASSIGNEDTARGET",
     [](const char* path, QoWord data, QoTSensor* sn, QoTRmtMsg* m, QoErr& err) {
       PointAs(path, data, m, "Targeted", "RemoveTarget", err);
     }},
    {"ADDASSIGNEDTARGET",
     [](const char* path, QoWord data, QoTSensor* sn, QoTRmtMsg* m, QoErr& err) {
       PointAs(path, data, m, "Targeted", "AssignTarget", err);
     }},
    {"POINTANGLETIME", [](const char* path, QoWord data, QoTSensor* sn, QoTRmtMsg* m,
                          QoErr& err) { PointAs(path, data, m, "Schedule", "", err); }},
    {"PERSISTENCE", [](const char* path, QoWord data, QoTSensor* sn, QoTRmtMsg* m,
                       QoErr& err) { Persistence(sn, m, err); }},
    {"POINT", [](const char* path, QoWord data, QoTSensor* sn, QoTRmtMsg* m,
                 QoErr& err) { QoSnRmtPoint(path, data, m, err); }},
    {"SETCONSTRAINT", [](const char* path, QoWord data, QoTSensor* sn, QoTRmtMsg* m,
                         QoErr& err) { SetConstraint(path, m); }},
    {"SWATH", [](const char* path, QoWord data, QoTSensor* sn, QoTRmtMsg* m,
                 QoErr& err) { Swath(path, m); }},
    {"RENAME", [](const char* path, QoWord data, QoTSensor* sn, QoTRmtMsg* m,
                  QoErr& err) { QoRmtRename(path, m); }},
    {"SETRESOLUTION", [](const char* path, QoWord data, QoTSensor* sn, QoTRmtMsg* m,
                         QoErr& err) { SetResolution(path, sn, m); }},
    {"SENSORQUERY", [](const char* path, QoWord data, QoTSensor* sn, QoTRmtMsg* m,
                       QoErr& err) { QoSnRmtQuery(path, data, m); }},
};

}  // namespace

// Returns data whatever happens. A command not in the table, or one without arguments, leaves the
// status as the caller set it, so the caller must fill it beforehand if it wants to notice this.
QoWord QoSnRmtMsgRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  QoTSensor* sn = Rec(data);
  if (!m || !m->command || !sn) return data;
  // The table's words are in upper case, so this must precede the lookup.
  UpperInPlace(m->command);
  if (!m->args) return data;
  if (const auto* r = QoRmtFindCmd(kSensorCommands, m->command)) r->fn(path, data, sn, m, err);
  return data;
}

namespace {
// QoSnRmtDefine builds the IPCDefine names from the type word at run time. A new pattern type
// therefore needs a row here with the matching name, or DEFINE ends with QO_ERR_NO_HANDLER.
const QoTMethod kSensor[] = {
    {"RemoteMessage", QoSnRmtMsgRemoteMessage, 0},
    {"IPCDefineSimpleCone", QoSnRmtDefineSimpleCone, 0},
    {"IPCDefineConical", QoSnRmtDefineConical, 0},
    {"IPCDefineRectangular", QoSnRmtDefineRectangular, 0},
    {"IPCDefineHalfPower", QoSnRmtDefineHalfPower, 0},
    {"IPCDefineSAR", QoSnRmtDefineSAR, 0},
    {"IPCDefineCustom", QoSnRmtDefineCustom, 0},
    {"IPCPointFixed", QoSnRmtPointFixed, 0},
    {"IPCPointTargeted", QoSnRmtPointTargeted, 0},
    {"IPCPointSchedule", QoSnRmtPointSchedule, 0},
    {"IPCPointExternal", QoSnRmtPointExternal, 0},
};
}  // namespace

const QoTMethod* QoSnRmtMsgMethods(int32_t* count) { return QoRmtMethodTable(kSensor, count); }

/*
 * Carries out the remote commands that decide when an object is drawn. The entry point finds the
 * command word in a table, asks the object for its display record with GetDisplayData, and passes
 * path, record and message to the matching handler. Handlers edit that shared record in place and
 * report through the message's status and, for the query, its reply. After a change they send
 * messages such as ShowGfx, HideGfx or RecalcDisplayTm, so the record must be updated before these
 * go out.
 */
#include "remote/QoRmtDispTimes.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoRmtMsg.h"
#include "core/QoUtFile.h"
#include "core/QoUtList.h"
#include "objects/common/QoDbLoadOps.h"
#include "remote/QoIvRmtMsg.h"
#include "remote/QoRmtCmdTable.h"
#include "remote/QoRmtLabel.h"
#include "remote/QoUtRmtMsg.h"
#include "time/QoUtDateText.h"
#include "time/QoUtInterval.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"

namespace {

// Indexed by displayType, so the order has to follow the values of the display modes; GetFlag
// checks the range 0 to 3 before it reads here.
const char* const kModeWords[] = {"INTERVAL", "ALWAYSON", "ALWAYSOFF", "ACCESS"};

// A null text is accepted and left alone. The cast to unsigned char is needed because toupper is
// undefined for negative char values.
void UpperInPlace(char* s) {
  for (char* p = s; p && *p; ++p)
    *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Sends the message to the object itself and then to what lies below it. The error is reset in
// between and then dropped, so a failure of the first call does not stop the second or fail the
// command.
void ShowOrHide(const char* path, const char* msg) {
  QoErr e = 0;
  ExecFirst(path, QO_LOCAL, msg, 0, e);
  e = 0;
  Exec(path, QO_DOWN, msg, 0, nullptr, e);
}

// The pointer is nulled because LoadIntervals takes null to mean that a new list must be created.
void DropIntervals(QoTDisplayIntvls* d) {
  QoErr e = 0;
  if (d->intervals) QoUtListDelete(d->intervals, e);
  d->intervals = nullptr;
}

// An object in interval mode has just lost the intervals that governed its drawing, so it is told
// to show itself; in other modes no message is needed.
void ClearIntervals(const char* path, QoTDisplayIntvls* d, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  DropIntervals(d);
  if (d->displayType == QO_DISPLAY_INTERVAL) ShowOrHide(path, "ShowGfx");
}

// The text between the next two double quotes from `p`; false when there are not two.
bool Quoted(const char*& p, std::string& out) {
  const char* open = std::strchr(p, '"');
  if (!open) return false;
  const char* close = std::strchr(open + 1, '"');
  if (!close) return false;
  out.assign(open + 1, close);
  // The position moves only on success, so a failed search leaves it where it was. With "a" "b"
  // the first call yields a and stops just before the blank, and the second yields b.
  p = close + 1;
  return true;
}

// Reads the date in the connection's date unit, or as UTCG when the message has no units. On
// failure the expected form is posted and the result is left unset.
bool EpochSeconds(const std::string& date, const QoTRmtMsg* m, double* seconds) {
  char out[QO_UT_TEXT_SIZE] = "";
  QoErr e = 0;
  QoUtDateConvert(date.c_str(), m->units ? m->units->dateUnit : QO_DATE_UTCG, out, QO_DATE_EPSEC,
                  e);
  // An empty result counts as a failure even without an error, since atof would turn it into 0
  // seconds.
  if (e || !*out) {
    QoRmtPostDateForm(nullptr, date.c_str(), m->units);
    return false;
  }
  *seconds = std::atof(out);
  return true;
}

// Expects a count followed by quoted start and stop dates, as in 2 "a" "b" "c" "d". The count is
// an upper limit: with 1 the second pair is ignored, and with 3 the loop ends after the second
// pair and still succeeds.
void LoadIntervals(QoTDisplayIntvls* d, QoTRmtMsg* m, bool replace) {
  m->status = QO_RMT_OK;
  const char* text = m->args ? m->args : "";
  // the count is checked as a count; the pairs read below bound the work
  const std::vector<std::string> first = QoRmtArgWords(text);
  long count = 0;
  if (first.empty() ||
      !QoRmtCount(first[0], 1, INT32_MAX, m->command ? m->command : "LOADDSPINTERVALS",
                  "interval count", count)) {
    // A bad count returns before the record is touched, so the existing intervals survive even
    // when replacing.
    m->status = QO_RMT_FAIL;
    return;
  }
  const char* p = text;
  QoErr e = 0;
  for (long n = 0; n < count; ++n) {
    std::string start, stop;
    if (!Quoted(p, start) || !Quoted(p, stop)) {
      m->status = QO_RMT_FAIL;
      break;
    }
    if (n == 0 && replace) DropIntervals(d);
    if (!d->intervals) {
      d->intervals = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
      if (!d->intervals) {
        m->status = QO_RMT_FAIL;
        break;
      }
    }
    // Both dates are converted before the interval is allocated, so a bad date leaves nothing to
    // free. A bad start also skips the stop, so one refusal is posted and not two.
    double t0 = 0, t1 = 0;
    if (!EpochSeconds(start, m, &t0) || !EpochSeconds(stop, m, &t1)) {
      m->status = QO_RMT_FAIL;
      break;
    }
    auto* iv = QoMMemNew<QoTUtInterval>(e);
    if (!iv) {
      m->status = QO_RMT_FAIL;
      break;
    }
    iv->start = t0;
    iv->stop = t1;
    iv->kind = QO_INTERVAL_CLOSED;
    // The list was created with QoUtIntervalFree and so takes over the interval; being sorted, it
    // accepts pairs in whatever order they arrive.
    QoUtListAddEntry(iv, d->intervals, e);
    if (!std::strchr(p, '"')) break;  // nothing follows this pair
  }
  if (m->status == QO_RMT_OK) return;
  // After a failure past the count, replacing leaves no intervals at all, while adding keeps the
  // pairs stored before the bad one.
  if (replace || QoUtListNumEntries(d->intervals, e) <= 0) DropIntervals(d);
}

// The words of the argument text, upper-cased in place (blanks and line feeds split).
std::vector<std::string> UpperWords(QoTRmtMsg* m) {
  UpperInPlace(m->args);
  return QoRmtArgWords(m->args, " \n");
}

void Show(const char* path, QoTDisplayIntvls* d, QoTRmtMsg* m) {
  // Failure is the preset, so an empty or unknown word can return at once with the record
  // unchanged.
  m->status = QO_RMT_FAIL;
  std::vector<std::string> w = UpperWords(m);
  if (w.empty()) return;
  const std::string& word = w[0];
  int32_t mode = d->displayType;
  // Compares the first eight characters only, so INTERVALS is taken as well, while ON and OFF must
  // match exactly.
  if (word.compare(0, 8, "INTERVAL") == 0)
    mode = QO_DISPLAY_INTERVAL;
  else if (word == "ON")
    mode = QO_DISPLAY_ALWAYS_ON;
  else if (word == "OFF")
    mode = QO_DISPLAY_ALWAYS_OFF;
  else if (word == "TOGGLE") {
    // TOGGLE turns interval and always-on to off, and off to on. Access mode matches neither test
    // and stays as it is.
    if (mode == QO_DISPLAY_INTERVAL || mode == QO_DISPLAY_ALWAYS_ON)
      mode = QO_DISPLAY_ALWAYS_OFF;
    else if (mode == QO_DISPLAY_ALWAYS_OFF)
      mode = QO_DISPLAY_ALWAYS_ON;
  } else {
    return;
  }
  m->status = QO_RMT_OK;
  d->displayType = mode;
  if (mode == QO_DISPLAY_ALWAYS_OFF)
    ShowOrHide(path, "HideGfx");
  else if (mode == QO_DISPLAY_ALWAYS_ON)
    ShowOrHide(path, "ShowGfx");
  QoRmtRedraw(path, m);
}

// The mode a SETDSPFLAG word names, from the current one; -1 for no such word.
int32_t FlagWord(const std::string& word, int32_t current) {
  if (word.compare(0, 8, "INTERVAL") == 0) return QO_DISPLAY_INTERVAL;
  if (word == "ALWAYSON") return QO_DISPLAY_ALWAYS_ON;
  if (word == "ALWAYSOFF") return QO_DISPLAY_ALWAYS_OFF;
  if (word == "ACCESS") return QO_DISPLAY_ACCESS;
  // Unlike in Show, TOGGLE here turns access mode off too: whatever is not off becomes off.
  if (word == "TOGGLE")
    return current == QO_DISPLAY_ALWAYS_OFF ? QO_DISPLAY_ALWAYS_ON : QO_DISPLAY_ALWAYS_OFF;
  return -1;
}

// The first word sets the display mode and must be valid; an optional second word sets
// gtDisplayType in the same vocabulary.
void SetFlag(const char* path, QoTDisplayIntvls* d, QoTRmtMsg* m) {
  m->status = QO_RMT_FAIL;
  std::vector<std::string> w = UpperWords(m);
  if (w.empty()) return;
  const int32_t mode = FlagWord(w[0], d->displayType);
  if (mode < 0) return;
  m->status = QO_RMT_OK;
  d->displayType = mode;
  if (w.size() > 1) {
    const int32_t gt = FlagWord(w[1], d->gtDisplayType);
    // An unknown second word keeps the old mode without failing the command, and the messages
    // below are still sent with that mode.
    if (gt >= 0) d->gtDisplayType = gt;
    QoErr e = 0;
    if (QoUtHasHandler(path, QO_LOCAL, "SetGTDspCmd", e) == 1) {
      e = 0;
      ExecFirst(path, QO_LOCAL, "SetGTDspCmd", d->gtDisplayType, e);
    }
    // The mode above travels as the argument itself, but this flag travels by address, so the
    // receiver can use it only during the call. It is 0 for always-off and 1 for the other modes.
    int32_t show = d->gtDisplayType == QO_DISPLAY_ALWAYS_OFF ? 0 : 1;
    e = 0;
    ExecFirst(path, QO_LOCAL, "SetGTGfx", reinterpret_cast<QoWord>(&show), e);
  }
  // Runs once both modes are stored, because either of them being access calls for the
  // recalculation.
  if (d->displayType == QO_DISPLAY_ACCESS || d->gtDisplayType == QO_DISPLAY_ACCESS) {
    QoErr e = 0;
    ExecFirst(path, QO_LOCAL, "RecalcDisplayTm", 0, e);
  }
  if (d->displayType == QO_DISPLAY_ALWAYS_OFF)
    ShowOrHide(path, "HideGfx");
  else if (d->displayType == QO_DISPLAY_ALWAYS_ON)
    ShowOrHide(path, "ShowGfx");
  QoRmtRedraw(path, m);
}

void GetFlag(const QoTDisplayIntvls* d, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  if (d->displayType < 0 || d->displayType > 3) {
    m->status = QO_RMT_FAIL;
    return;
  }
  m->reply = QoUtFileNewText(kModeWords[d->displayType]);
}

void AddAccessObject(const char* path, QoTDisplayIntvls* d, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  // The words keep their case here, since the first may be an object path; only the comparison
  // with CLEAR uses an upper-cased copy.
  std::vector<std::string> w = QoRmtArgWords(m->args, " \n");
  if (w.empty()) {
    m->status = QO_RMT_FAIL;
    return;
  }
  QoErr e = 0;
  if (Upper(w[0]) == "CLEAR") {
    if (d->accessObjects) QoUtListClear(d->accessObjects, e);
    // Without access objects an access mode has nothing to follow, so it falls back to always-on,
    // and the end of the function then sends ShowGfx.
    if (d->displayType == QO_DISPLAY_ACCESS) d->displayType = QO_DISPLAY_ALWAYS_ON;
    if (d->gtDisplayType == QO_DISPLAY_ACCESS) d->gtDisplayType = QO_DISPLAY_ALWAYS_ON;
  } else {
    // Names read from a file stand in the list until the objects are found after loading;
    // data records must not be mixed into such a list.
    if (d->accessObjects && d->accessObjects->freeFn &&
        d->accessObjects->freeFn != QoUtListNoFree) {
      m->status = QO_RMT_FAIL;
      return;
    }
    QoErr re = 0;
    char* full = QoUtRmtMsgResolvePath(path, w[0].c_str(), re);
    QoErr ge = 0;
    const QoWord obj = full ? QoUtGetInstData(full, ge) : 0;
    if (full) QoMMemFree(full, e);
    // The path must resolve and lead to a record; otherwise the command fails before a list is
    // created.
    if (re || ge || !obj) {
      m->status = QO_RMT_FAIL;
      return;
    }
    // The entries are records owned by their objects, hence the list that frees nothing. That free
    // function is also what lets the next command pass the check above.
    if (!d->accessObjects)
      d->accessObjects = QoUtListCreate(QoUtListNoFree, QoUtListCmpPtr, QO_LIST_APPEND, e);
    if (!d->accessObjects) {
      m->status = QO_RMT_FAIL;
      return;
    }
    QoUtListAddEntry(reinterpret_cast<void*>(obj), d->accessObjects, e);
  }
  ExecFirst(path, QO_LOCAL, "RecalcDisplayTm", 0, e);
  if (d->displayType == QO_DISPLAY_ALWAYS_ON) ShowOrHide(path, "ShowGfx");
}

}  // namespace

namespace {

using DispCmdFn = void (*)(const char* path, QoTDisplayIntvls* d, QoTRmtMsg* m);
// The display-interval commands every object with display intervals takes.
const QoTRmtCmdRow<DispCmdFn> kDisplayCommands[] = {
    {"CLEARDSPINTERVALS", ClearIntervals},
    {"LOADDSPINTERVALS",
     [](const char*, QoTDisplayIntvls* d, QoTRmtMsg* m) { LoadIntervals(d, m, true); }},
    {"ADDDSPINTERVALS",
     [](const char*, QoTDisplayIntvls* d, QoTRmtMsg* m) { LoadIntervals(d, m, false); }},
    {"SHOW", Show},
    {"SETDSPFLAG", SetFlag},
    {"GETDSPFLAG", [](const char*, QoTDisplayIntvls* d, QoTRmtMsg* m) { GetFlag(d, m); }},
    {"ADDDSPACCESSOBJ", AddAccessObject},
};

}  // namespace

QoWord QoRmtDispTimesRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  // The status stays untouched until the command is known to belong here, so a word not in the
  // table is left for another handler.
  if (!m || !m->command) return data;
  const QoTRmtCmdRow<DispCmdFn>* row = QoRmtFindCmd(kDisplayCommands, m->command);
  if (!row) return data;
  // Set before the record is fetched, so an object that yields no display data reports failure;
  // otherwise the handler sets its own status.
  m->status = QO_RMT_FAIL;
  QoErr e = 0;
  auto* d = reinterpret_cast<QoTDisplayIntvls*>(ExecFirst(path, QO_LOCAL, "GetDisplayData", 0, e));
  if (e || !d) return data;
  row->fn(path, d, m);
  return data;
}

// Only RemoteMessage is registered, because the command words are told apart inside it: a new
// command needs a row in kDisplayCommands, not here.
const QoTMethod* QoRmtDispTimesMethods(int32_t* count) {
  static const QoTMethod kTable[] = {{"RemoteMessage", QoRmtDispTimesRemoteMessage, 0}};
  return QoRmtMethodTable(kTable, count);
}

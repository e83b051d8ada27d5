// LblNotes extension: texts shown beside an object's map label, always or during time
// intervals, and the remote commands that set them.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "objects/common/QoDbCommonExt.h"
#include "time/QoUtDateText.h"
#include "time/QoUtInterval.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"

namespace {

// Builds the text drawn beside an object's map label from a numbered list of notes, and changes
// that list on remote commands. RemoteMessage upper-cases the command and passes it to Command,
// which reads the arguments with Args and edits the list. RetrieveLblNotes picks the notes that
// apply at the animation time and leaves a flag for SuppressLblWNotes, so the two must be called
// in that order for the same object. The clock and that flag are held once for the whole process,
// while the notes belong to each object.
double StillClock() { return 0.0; }
int32_t NoJump() { return 0; }

struct ExtState {
  QoTAnimClockFns clock{StillClock, NoJump};
  // Result of the latest RetrieveLblNotes call, whichever object it was for.
  int32_t suppress = 0;
};

ExtState& QoDbExtState() {
  // Built on first use, so the clock can be installed or read during static initialisation in any
  // order.
  static ExtState s;
  return s;
}

}  // namespace

double QoDbExtAnimTime() { return QoDbExtState().clock.time(); }
int32_t QoDbExtAnimTimeJump() { return QoDbExtState().clock.timeJump(); }

void QoDbCommonExtResetForTest() {
  QoDbExtState() = ExtState{};
  QoGenDbSetRegistry(nullptr);
}

// The table is copied, so the caller need not keep it. If either function is missing the standing
// clock is used for both, which lets QoDbExtAnimTime and QoDbExtAnimTimeJump call without a null
// check.
void QoDbExtSetAnimClock(const QoTAnimClockFns* fns) {
  QoDbExtState().clock =
      fns && fns->time && fns->timeJump ? *fns : QoTAnimClockFns{StillClock, NoJump};
}

namespace {

// Limit in bytes for the joined text, counting the leading blank and the line breaks between
// notes.
constexpr size_t kMaxNotesText = 1022;

// Serves both as the free function of the note list and for entries that the remove commands have
// already taken out of it.
void FreeNote(void* entry, QoErr& err) {
  auto* n = static_cast<QoTLblNote*>(entry);
  if (!n) return;
  QoMMemFree(n->text, err);
  QoUtListDelete(n->intervals, err);
  QoMMemFree(n, err);
}

QoTList* Notes(QoWord data) { return reinterpret_cast<QoTList*>(data); }

// The note a 1-based number names (0: the last one), or null.
QoTLblNote* NoteAt(QoTList* l, long n) {
  // The test for an empty list is needed because 0 passes the range test and would then index
  // entry -1. With three notes, 0 and 3 both give entries[2], 1 gives entries[0] and 4 gives null.
  if (!l || n < 0 || n > l->count || l->count == 0) return nullptr;
  return static_cast<QoTLblNote*>(l->entries[(n == 0 ? l->count : n) - 1]);
}

// A note that exists, or a new empty one when n is one more than the count.
QoTLblNote* NoteOrNew(QoTList* l, long n, bool* created) {
  *created = false;
  // Numbers may only grow by one: with two notes, 3 appends a note, while 4 falls through to
  // NoteAt and gives null.
  if (n >= 1 && n == l->count + 1) {
    QoErr e;
    auto* note = QoMMemNew<QoTLblNote>(e);
    if (!note) return nullptr;
    QoUtListAddEntry(note, l, e);
    *created = true;
    return note;
  }
  return NoteAt(l, n);
}

// ---- command argument reading ----

struct Args {
  // Read position in a zero-terminated text that is not owned; each reader moves it on, so
  // arguments must be read in their order.
  const char* p;
  void Blanks() {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  }
  std::string Word() {
    Blanks();
    const char* s = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
    return std::string(s, p);
  }
  // A note number: digits only.
  bool Number(long* n) {
    std::string w = Word();
    // The first character must be a digit because strtol would also accept a sign: "-1" and "+2"
    // fail here, and "3x" fails at the end test below.
    if (w.empty() || !std::isdigit(static_cast<unsigned char>(w[0]))) return false;
    char* end = nullptr;
    *n = std::strtol(w.c_str(), &end, 10);
    return *end == '\0';
  }
  bool Quoted(std::string* out) {
    Blanks();
    if (*p != '"') return false;
    // There is no escape for a quote, so the text ends at the very next one.
    const char* close = std::strchr(p + 1, '"');
    if (!close) return false;
    out->assign(p + 1, close);
    p = close + 1;
    return true;
  }
};

// INTERVAL, ON or OFF as a mode; -1 for any other word.
int32_t ModeWord(const std::string& w) {
  const std::string u = QoDbUpper(w);
  if (u == "INTERVAL") return QO_NOTE_INTERVALS;
  if (u == "ON") return QO_NOTE_ALWAYS;
  if (u == "OFF") return QO_NOTE_NEVER;
  return -1;
}

void Redraw(const char* path, const QoTRmtMsg* m) {
  if (!m->redraw) return;
  QoErr e;
  ExecFirst(path, QO_LOCAL, "DrawGfx", 0, e);
  ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, e);
}

// Arguments are a note number, a count and that many pairs of quoted start and stop dates. The
// intervals are added to those the note already has.
bool SetIntervals(QoTList* l, Args& a, const QoTRmtMsg* m) {
  long n = 0, count = 0;
  if (!a.Number(&n)) return false;
  std::string c = a.Word();
  char* end = nullptr;
  count = std::strtol(c.c_str(), &end, 10);
  if (c.empty() || *end) return false;
  // nothing to add: no empty note is appended
  if (count < 1) return NoteAt(l, n) || (n >= 1 && n == l->count + 1);
  bool created = false;
  QoTLblNote* note = NoteOrNew(l, n, &created);
  if (!note) return false;
  // Dates are read in the date unit of the request when it carries units, otherwise as
  // QO_DATE_UTCG.
  const int32_t format = m->units ? m->units->dateUnit : QO_DATE_UTCG;
  bool ok = true;
  QoErr e;
  for (long i = 0; i < count && ok; ++i) {
    std::string start, stop;
    if (!a.Quoted(&start) || !a.Quoted(&stop)) {
      ok = false;
      break;
    }
    char t0[QO_UT_TEXT_SIZE] = {}, t1[QO_UT_TEXT_SIZE] = {};
    QoErr ce;
    QoUtDateConvert(start.c_str(), format, t0, QO_DATE_EPSEC, ce);
    // The stop is converted only if the start succeeded, so the error of the first conversion is
    // not overwritten.
    if (!ce) QoUtDateConvert(stop.c_str(), format, t1, QO_DATE_EPSEC, ce);
    if (ce) {
      ok = false;
      break;
    }
    // The list is made with the first interval, so null means that a note never had one.
    if (!note->intervals)
      note->intervals = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
    auto* iv = QoMMemNew<QoTUtInterval>(e);
    if (!note->intervals || !iv) {
      QoMMemFree(iv, e);
      ok = false;
      break;
    }
    iv->start = std::atof(t0);
    iv->stop = std::atof(t1);
    iv->kind = QO_INTERVAL_CLOSED;
    // The start must be set before this call, because the list sorts on insertion.
    QoUtListAddEntry(iv, note->intervals, e);
  }
  // The list is created before its first interval is allocated, so a failure in between can leave
  // it empty on a new note; it is then dropped.
  if (created && note->intervals && note->intervals->count == 0) {
    QoUtListDelete(note->intervals, e);
    note->intervals = nullptr;
  }
  return ok;
}

bool Command(const char* path, QoTList* l, QoTRmtMsg* m, const std::string& cmd, bool* known) {
  Args a{m->args ? m->args : ""};
  *known = true;
  // Commands match by their beginning, so the order of the tests counts: SETNOTEINTERVAL must come
  // before SETNOTE, which would otherwise take it.
  auto begins = [&](const char* k) { return cmd.rfind(k, 0) == 0; };
  QoErr e;
  if (begins("SETNOTEINTERVAL")) return SetIntervals(l, a, m);
  if (begins("SETALLNOTES")) {
    int32_t mode = ModeWord(a.Word());
    if (mode < 0) return false;
    for (int32_t i = 0; i < l->count; ++i) static_cast<QoTLblNote*>(l->entries[i])->mode = mode;
    Redraw(path, m);
    return true;
  }
  if (begins("SETNOTELABEL") || begins("SETNOTE")) {
    const bool label = begins("SETNOTELABEL");
    long n = 0;
    if (!a.Number(&n)) return false;
    QoTLblNote* note = NoteAt(l, n);
    std::string w = QoDbUpper(a.Word());
    if (!note) return false;
    if (label) {
      if (w != "ON" && w != "OFF") return false;
      // The argument speaks of the label, the field of hiding it, hence OFF stores 1 and ON stores
      // 0.
      note->suppressLabel = w == "OFF";
    } else {
      int32_t mode = ModeWord(w);
      if (mode < 0) return false;
      note->mode = mode;
    }
    Redraw(path, m);
    return true;
  }
  if (begins("REMOVENOTE")) {
    long n = 0;
    if (!a.Number(&n) || !NoteAt(l, n)) return false;
    // The removal takes a 1-based position, so 0 is first turned into the count. Notes after the
    // removed one move down by one number.
    FreeNote(QoUtListRemoveNthEntry(n == 0 ? l->count : static_cast<int32_t>(n), l, e), e);
    Redraw(path, m);
    return true;
  }
  if (begins("REMOVEALLNOTES")) {
    while (l->count > 0) FreeNote(QoUtListRemoveNthEntry(l->count, l, e), e);
    Redraw(path, m);
    return true;
  }
  if (begins("GETNUMNOTES")) {
    // The request holds one reply, so an earlier one is freed before it is replaced. Two notes
    // give "2\n".
    QoMMemFree(m->reply, e);
    m->reply = QoDbNewText(std::to_string(l->count) + "\n", e);
    return true;
  }
  if (begins("REGISTERNOTE")) {
    long n = 0;
    std::string text;
    if (!a.Number(&n) || !a.Quoted(&text)) return false;
    bool created = false;
    QoTLblNote* note = NoteOrNew(l, n, &created);
    if (!note) return false;
    // For a note that already exists only the text changes; its mode, intervals and label setting
    // stay.
    QoMMemFree(note->text, e);
    note->text = QoDbNewText(text, e);
    return true;
  }
  *known = false;
  return false;
}

QoWord NotesNew(const char*, QoWord, QoWord, QoErr& err) {
  // Entries are appended, never sorted, since a note's position is the number that commands use
  // for it.
  return reinterpret_cast<QoWord>(QoUtListCreate(FreeNote, nullptr, QO_LIST_APPEND, err));
}

QoWord NotesUnload(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoUtListDelete(Notes(data), err);
  return 0;
}

QoWord RetrieveLblNotes(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  ExtState& st = QoDbExtState();
  // Cleared before any early return, so an object without notes does not inherit the flag of the
  // one asked before.
  st.suppress = 0;
  QoTList* l = Notes(data);
  if (!l) return 0;
  const double now = st.clock.time();
  std::string out = " ";
  bool any = false;
  for (int32_t i = 0; i < l->count; ++i) {
    auto* n = static_cast<const QoTLblNote*>(l->entries[i]);
    if (!n->text) continue;
    QoErr e;
    bool show = n->mode == QO_NOTE_ALWAYS || (n->mode == QO_NOTE_INTERVALS && n->intervals &&
                                              QoUtIntervalListContains(now, n->intervals, e));
    if (!show) continue;
    any = true;
    // One shown note with this setting is enough to hide the label; notes that are not shown have
    // no say.
    if (n->suppressLabel) st.suppress = 1;
    // Each note starts on a new line with a blank: "A" and "B" give " \n A\n B".
    out += "\n ";
    out += n->text;
  }
  // Gives 0 rather than a lone blank when no note applies.
  if (!any) return 0;
  if (out.size() > kMaxNotesText) out.resize(kMaxNotesText);
  return reinterpret_cast<QoWord>(QoDbNewText(out, err));
}

QoWord SuppressLblWNotes(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return QoDbExtState().suppress;
}

// Tells whether the notes can change as time passes. Only the interval mode counts, since the
// other two do not depend on the clock.
QoWord InqLblNoteDraw(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTList* l = Notes(data);
  for (int32_t i = 0; l && i < l->count; ++i)
    if (static_cast<const QoTLblNote*>(l->entries[i])->mode == QO_NOTE_INTERVALS) return 1;
  return 0;
}

QoWord EpochUpdate(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTList* l = Notes(data);
  if (!l || !arg) return 0;
  for (int32_t i = 0; i < l->count; ++i) {
    auto* n = static_cast<QoTLblNote*>(l->entries[i]);
    // Intervals move whatever the note's mode is, so they are still right if the note is switched
    // to interval mode later.
    if (n->intervals) QoUtListApply(n->intervals, QoUtIntervalShift, arg, err);
  }
  return 0;
}

QoWord RemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  QoTList* l = Notes(data);
  if (!m || !m->command) return data;
  // Upper-cases the caller's own buffer, because Command compares with upper-case names only.
  for (char* c = m->command; *c; ++c)
    *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  // Without a list the count can still be answered as 0; other commands leave the request's status
  // as it was.
  if (!l) {
    if (std::strncmp(m->command, "GETNUMNOTES", 11) == 0) {
      m->reply = QoDbNewText("0\n", err);
      m->status = QO_RMT_OK;
    }
    return data;
  }
  bool known = false;
  bool ok = Command(path, l, m, m->command, &known);
  // An unknown command does not touch the status, so only commands handled here report success or
  // failure.
  if (known) m->status = ok ? QO_RMT_OK : QO_RMT_FAIL;
  return data;
}

const QoTMethod kMethods[] = {
    {"NEW", NotesNew, 0},
    {"UNLOAD", NotesUnload, 0},
    {"RetrieveLblNotes", RetrieveLblNotes, 0},
    {"SuppressLblWNotes", SuppressLblWNotes, 0},
    {"InqLblNoteDraw", InqLblNoteDraw, 0},
    {"EpochUpdate", EpochUpdate, 0},
    {"RemoteMessage", RemoteMessage, 0},
};

}  // namespace

const QoTMethod* QoDbLblNotesExtMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}

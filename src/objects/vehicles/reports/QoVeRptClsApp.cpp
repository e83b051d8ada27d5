// Lifetime, close-approach and launch-blackout providers: results other parts of the system
// have computed for the vehicle, one value per stored result, in one interval of their own.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "objects/vehicles/paths/QoVeLifetime.h"
#include "objects/vehicles/reports/QoCaDetail.h"
#include "objects/vehicles/reports/QoVeRpt.h"
#include "time/QoUtInterval.h"
#include "units/QoUtUnits.h"

// Frees one entry of the sorted blackout list; the entry's object is borrowed.
void QoRpBlackoutFree(void* entry, QoErr& err);
// Serves as the free callback of the list built in LaunchBlackout. The error is cleared again
// after the free, so the list sees no failure from an entry.
void QoRpBlackoutFree(void* entry, QoErr& err) {
  err = 0;
  if (entry) QoMMemFree(entry, err);
  err = 0;
}

namespace {

// Dimension codes, also passed to the QoUtUnits calls below, so the numbers must agree with that
// library. kTime is a moment shown as a date, kDuration a length of time.
enum : int32_t { kDist = 0, kDuration = 1, kTime = 2, kAngle = 3, kPlain = 6 };
constexpr uint32_t kStats = 7;  // Min, Max and Mean
// Values for the last field of Def: in the tables below the interval starts carry kStarts, the
// interval ends kEnds, and the other columns of those two tables kRow.
constexpr int32_t kRow = 16, kStarts = 48, kEnds = 80;
constexpr double kTwoPi = 6.283185307179586476925286766559;
// This provider's own constants, not the central body's.
constexpr double kLtRadius = 6378145.0, kLtMu = 3.9863e14;

// One element of a describe answer. It carries the format and the last value, which DescribeDefs
// writes into the created element itself because QoRpDataElemNew does not take them.
struct Def {
  const char* name;
  int32_t dataType;
  int32_t unit;
  const char* format;
  uint32_t stats;
  int32_t last;
  // Only the Time element of LifetimeData sets this; the other tables leave it 0.
  int32_t independent = 0;
};

// Starts from an empty describe answer and appends one element per table row, so the elements are
// reported in table order.
QoWord DescribeDefs(const Def* defs, size_t n, QoErr& err) {
  QoTRpDataResult* a = qorp::Describe(nullptr, 0, nullptr, 0, err);
  if (!a) return 0;
  for (size_t i = 0; i < n; ++i) {
    QoTRpDataElem* el = QoRpDataElemNew(defs[i].name, defs[i].independent, nullptr,
                                        defs[i].dataType, defs[i].unit, defs[i].stats, err);
    // A failed allocation ends the loop but not the answer: the elements added so far are still
    // returned, with the error in err.
    if (!el) break;
    if (defs[i].format) el->format = QoDbNewText(defs[i].format, err);
    el->last = defs[i].last;
    QoErr e = 0;
    QoUtListAddEntry(el, a->list, e);
  }
  return reinterpret_cast<QoWord>(a);
}

// The request's element names, in order (read by index: the providers walk other lists meanwhile).
std::vector<const char*> Names(const QoTRpDataRequest* rq) {
  // The pointers are borrowed from the request's list and must not be freed or kept beyond the
  // request. List positions count from 1.
  std::vector<const char*> out;
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(rq->elements, e);
  for (int32_t i = 1; i <= n; ++i)
    out.push_back(static_cast<const char*>(QoUtListGetNthEntry(i, rq->elements, e)));
  return out;
}

// A row of doubles (real) or 32-bit integers.
template <class T>
void NumberRow(QoTList* rows, const char* name, const std::vector<T>& v, QoErr& err) {
  // The element size decides the row type, so T may only be double or a 32-bit integer; another
  // 4-byte type would be labelled as integer.
  const int32_t type = sizeof(T) == sizeof(double) ? QO_RP_REAL : QO_RP_INTEGER;
  QoTRpDataRow* r = QoRpDataRowNew(name, type, static_cast<int32_t>(v.size()), err);
  if (!r) return;
  // The row is created for exactly v.size() values of this type, which is what the copy fills. An
  // empty vector skips the copy and still yields a row with no values.
  if (!v.empty()) std::memcpy(r->values, v.data(), v.size() * sizeof(T));
  QoErr e = 0;
  QoUtListAddEntry(r, rows, e);
}

// ---- LifetimeData
constexpr Def kLifetime[] = {
    {"Time", QO_RP_REAL, kTime, nullptr, 0, 0, 1},
    {"Semi-parameter", QO_RP_REAL, kDist, "%.6f", kStats, 0},
    {"Semi-major Axis", QO_RP_REAL, kDist, "%.6f", kStats, 0},
    {"Eccentricity", QO_RP_REAL, kPlain, "%.8f", kStats, 0},
    {"Inclination", QO_RP_REAL, kAngle, "%.6f", kStats, 0},
    {"Arg of Perigee", QO_RP_REAL, kAngle, "%.6f", kStats, 0},
    {"RAAN", QO_RP_REAL, kAngle, "%.6f", kStats, 0},
    {"Height of Apogee", QO_RP_REAL, kDist, "%.6f", kStats, 0},
    {"Height of Perigee", QO_RP_REAL, kDist, "%.6f", kStats, 0},
    {"Sidereal Period", QO_RP_REAL, kDuration, "%.6f", kStats, 0},
    {"Orbit Count", QO_RP_INTEGER, kPlain, "%d", kStats, 0},
};

// The two-body helpers answer 0 for an orbit that is not an ellipse.
bool Elliptic(const QoTVeLtRecord& p) { return p.sma >= 0 && p.ecc >= 0 && p.ecc < 1; }

// Derives one element from a stored record. Names are compared with the strings of kLifetime, so a
// renamed table entry must be renamed here too, else it falls through to 0.
double LifetimeValue(const char* name, const QoTVeLtRecord& p) {
  if (qorp::Is(name, "Time")) return p.time;
  // With an eccentricity of 0.01 and a semi-major axis of 7000000 m this is 0.9999 * 7000000 =
  // 6999300 m.
  if (qorp::Is(name, "Semi-parameter")) return (1 - p.ecc * p.ecc) * p.sma;
  if (qorp::Is(name, "Semi-major Axis")) return p.sma;
  if (qorp::Is(name, "Eccentricity")) return p.ecc;
  if (qorp::Is(name, "Inclination")) return p.inc;
  if (qorp::Is(name, "Arg of Perigee")) return p.argPer;
  if (qorp::Is(name, "RAAN")) return p.node;
  // Heights are measured above kLtRadius. For 7000000 m and eccentricity 0.01 the apogee height is
  // 7070000 - 6378145 = 691855 m and the perigee height 6930000 - 6378145 = 551855 m.
  if (qorp::Is(name, "Height of Apogee"))
    return Elliptic(p) ? p.sma * (1 + p.ecc) - kLtRadius : 0.0;
  if (qorp::Is(name, "Height of Perigee"))
    return Elliptic(p) ? p.sma * (1 - p.ecc) - kLtRadius : 0.0;
  // Kepler's third law with kLtMu: 7000000 m gives about 5828 s. The test keeps a zero or negative
  // axis away from the root and answers 0 for it.
  if (qorp::Is(name, "Sidereal Period"))
    return p.sma > 0 ? kTwoPi * std::sqrt(p.sma * p.sma * p.sma / kLtMu) : 0.0;
  return 0.0;
}

// Unlike the close-approach providers, this one reads its object from data, which must be a
// QoTVeLifetime and not the vehicle. The history is copied first, then turned into one row per
// requested name.
QoWord LifetimeData(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  if (!rq->wantData) return DescribeDefs(kLifetime, std::size(kLifetime), err);
  auto* lt = reinterpret_cast<QoTVeLifetime*>(data);
  if (!lt || !lt->history || !rq->elements) return 0;
  std::vector<QoTVeLtRecord> pts;
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(lt->history, e);
  for (int32_t i = 1; i <= n; ++i)
    if (auto* p = static_cast<const QoTVeLtRecord*>(QoUtListGetNthEntry(i, lt->history, e)))
      pts.push_back(*p);
  // Needed before front() and back() below, which are undefined on an empty vector.
  if (pts.empty()) return 0;
  QoTRpDataBuilder d(err);
  // The piece runs from the first to the last record, so the history is expected in time order.
  QoTList* rows = d.Piece(pts.front().time, pts.back().time);
  if (!rows) return d.Done();
  for (const char* name : Names(rq)) {
    // Handled apart because the describe answer declares this element as integer; through
    // LifetimeValue it would become a row of doubles holding 0.
    if (qorp::Is(name, "Orbit Count")) {
      std::vector<int32_t> v;
      for (const QoTVeLtRecord& p : pts) v.push_back(p.orbit);
      NumberRow(rows, name, v, err);
      continue;
    }
    std::vector<double> v;
    for (const QoTVeLtRecord& p : pts) v.push_back(LifetimeValue(name, p));
    NumberRow(rows, name, v, err);
  }
  return d.Done();
}

// ---- close approach
constexpr Def kCloseApproach[] = {
    {"Object Name", QO_RP_TEXT, kPlain, nullptr, 0, kRow},
    {"Start Time", QO_RP_REAL, kTime, nullptr, 0, kStarts},
    {"End Time", QO_RP_REAL, kTime, nullptr, 0, kEnds},
    {"Min Range", QO_RP_REAL, kDist, nullptr, kStats, kRow},
    {"Min Range Time", QO_RP_REAL, kTime, nullptr, 0, kRow},
    {"Window Blackout Start", QO_RP_NUMBER_TEXT, kTime, nullptr, 0, kRow},
    {"Window Blackout Stop", QO_RP_NUMBER_TEXT, kTime, nullptr, 0, kRow},
    {"Min Range Launch Time", QO_RP_NUMBER_TEXT, kTime, nullptr, 0, kRow},
    {"Start Time Past Launch", QO_RP_REAL, kDuration, nullptr, 0, kRow},
    {"End Time Past Launch", QO_RP_REAL, kDuration, nullptr, 0, kRow},
    {"Duration", QO_RP_REAL, kDuration, nullptr, kStats, kRow},
};
// LaunchBlackout gives the two times as plain numbers, while CloseApproachRpt gives its window
// times as number texts so that they can read "N/A".
constexpr Def kBlackout[] = {
    {"Object Name", QO_RP_TEXT, kPlain, nullptr, 0, kRow},
    {"Blackout Start Time", QO_RP_REAL, kTime, nullptr, 0, kStarts},
    {"Blackout End Time", QO_RP_REAL, kTime, nullptr, 0, kEnds},
    {"Blackout Duration", QO_RP_REAL, kDuration, nullptr, 0, kRow},
};
constexpr Def kDefinition[] = {{"Close Approach Definition", QO_RP_TEXT, kPlain, nullptr, 0, 0}};

// The details of the vehicle's close approaches and their interval; empty without either.
struct Details {
  // Owned by this object from the moment Read receives it.
  QoTList* list = nullptr;
  std::vector<QoTCaDetail> items;
  double start = 0, stop = 0;
  // Runs on each way out of a provider, including a Read that failed halfway, so the providers
  // need no cleanup of their own for the list.
  ~Details() {
    QoErr e = 0;
    if (list) QoUtListDelete(list, e);
  }
  // Fetches the list, copies its records into items, then reads the interval. A true answer means
  // that items is not empty and that start and stop are set; the providers rely on both.
  bool Read(const char* path) {
    QoErr e = 0;
    list = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "DetailsList", 0, e));
    if (!list) return false;
    const int32_t n = QoUtListNumEntries(list, e);
    for (int32_t i = 1; i <= n; ++i)
      if (auto* d = static_cast<const QoTCaDetail*>(QoUtListGetNthEntry(i, list, e)))
        items.push_back(*d);
    if (items.empty()) return false;
    // Clears an error left by the list walk before the next command; success is then judged by the
    // returned pointer.
    e = 0;
    const auto* iv =
        reinterpret_cast<const double*>(ExecFirst(path, QO_LOCAL, "ClsAppInterval", 0, e));
    if (!iv) return false;
    // The two numbers are copied at once and the array is not freed here, in contrast to the
    // interval that StartTime receives.
    start = iv[0];
    stop = iv[1];
    return true;
  }
};

// The object name of a record's path, or "N/A".
std::string ObjectName(QoWord record) {
  if (!record) return "N/A";
  QoErr e = 0;
  char* p = QoUtGetInstPath(record, e);
  if (!p) return "N/A";
  e = 0;
  // The name is copied into a string before the path it was taken from is freed; the other order
  // could leave the name dangling.
  const char* name = QoUtGetInstName(p, e);
  std::string out = name && !e ? name : "N/A";
  QoMMemFree(p, e);
  return out;
}

// The vehicle's own start time, when it has a time period.
bool StartTime(const char* path, double* t) {
  // The interval returned by the command belongs to this function, which frees it after taking the
  // start. On false *t is left as it was, so callers set it beforehand.
  QoErr e = 0;
  auto* iv = reinterpret_cast<QoTUtInterval*>(ExecFirst(path, QO_LOCAL, "TimePeriod", 0, e));
  if (!iv) return false;
  *t = iv->start;
  QoMMemFree(iv, e);
  return true;
}

// Text of a number in internal units for the number-text elements: 12.5 becomes "12.500000".
std::string Number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", v);
  return buf;
}

// The request of a provider over the close-approach details: the describe answer in *out,
// or the details read; false when there is nothing more to do.
template <size_t N>
bool OpenDetails(const char* path, QoWord arg, const Def (&defs)[N], Details& ds, QoWord* out,
                 QoErr& err) {
  err = 0;
  *out = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return false;
  // The comma expression stores the describe answer in *out and then returns false, so the caller
  // returns *out at once. In the other false cases *out is still 0, which makes the caller answer
  // nothing.
  if (!rq->wantData) return *out = DescribeDefs(defs, N, err), false;
  return rq->elements && ds.Read(path);
}

// Goes through the names on the outside and the details on the inside, so each row holds one value
// per close approach in list order, and position k means the same approach in every row.
QoWord CloseApproachRpt(const char* path, QoWord, QoWord arg, QoErr& err) {
  Details ds;
  QoWord out = 0;
  if (!OpenDetails(path, arg, kCloseApproach, ds, &out, err)) return out;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  double launch = 0;
  // Without a time period the two "Past Launch" elements report 0 instead of a difference from an
  // unknown start.
  const bool hasPeriod = StartTime(path, &launch);
  QoTRpDataBuilder d(err);
  QoTList* rows = d.Piece(ds.start, ds.stop);
  if (!rows) return d.Done();
  for (const char* name : Names(rq)) {
    // A name fills only one of these two vectors, and which one is filled decides the row type
    // below.
    std::vector<std::string> texts;
    std::vector<double> v;
    for (const QoTCaDetail& c : ds.items) {
      // The blackout and launch offsets count from the start of the close-approach interval: with
      // a start of 1000 and an offset of 60 the text is "1060.000000". They mean something only
      // when launchWindow is set; otherwise "N/A" is written.
      if (qorp::Is(name, "Object Name"))
        texts.push_back(ObjectName(c.target));
      else if (qorp::Is(name, "Window Blackout Start"))
        texts.push_back(c.launchWindow ? Number(ds.start + c.blackoutStart) : "N/A");
      else if (qorp::Is(name, "Window Blackout Stop"))
        texts.push_back(c.launchWindow ? Number(ds.start + c.blackoutStop) : "N/A");
      else if (qorp::Is(name, "Min Range Launch Time"))
        texts.push_back(c.launchWindow ? Number(ds.start + c.minRangeLaunch) : "N/A");
      else if (qorp::Is(name, "Start Time"))
        v.push_back(c.start);
      else if (qorp::Is(name, "End Time"))
        v.push_back(c.stop);
      else if (qorp::Is(name, "Min Range"))
        v.push_back(c.minRange);
      else if (qorp::Is(name, "Min Range Time"))
        v.push_back(c.minRangeTime);
      else if (qorp::Is(name, "Start Time Past Launch"))
        v.push_back(hasPeriod ? c.start - launch : 0.0);
      else if (qorp::Is(name, "End Time Past Launch"))
        v.push_back(hasPeriod ? c.stop - launch : 0.0);
      else if (qorp::Is(name, "Duration"))
        v.push_back(c.stop - c.start);
      else
        v.push_back(0.0);
    }
    // OpenDetails guarantees at least one detail, so an empty texts means that the element is
    // numeric and not that there was nothing to report.
    if (!texts.empty())
      qorp::TextRow(rows, name, texts, err);
    else
      NumberRow(rows, name, v, err);
  }
  return d.Done();
}

// Gives the blackout offsets of the same details, reordered: each detail becomes a temporary
// interval in a sorted list, the sorted entries are copied out, and the rows are built from the
// copies.
QoWord LaunchBlackout(const char* path, QoWord, QoWord arg, QoErr& err) {
  Details ds;
  QoWord out = 0;
  if (!OpenDetails(path, arg, kBlackout, ds, &out, err)) return out;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  // by blackout start, whether or not the offsets are marked valid
  QoErr e = 0;
  // QoUtIntervalCompare puts the entries in order as they are added, so start and stop have to be
  // set before QoUtListAddEntry is called.
  QoTList* sorted = QoUtListCreate(QoRpBlackoutFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  if (!sorted) return 0;
  for (const QoTCaDetail& c : ds.items) {
    auto* b = QoMMemNew<QoTUtInterval>(e);
    if (!b) break;
    b->start = c.blackoutStart;
    b->stop = c.blackoutStop;
    // Carries the record of the approached object through the sort, so that its name can still be
    // looked up in the new order.
    b->extra = reinterpret_cast<void*>(c.target);
    QoUtListAddEntry(b, sorted, e);
  }
  // Copies by value, so the list and its entries can be deleted before the rows are built. The
  // extra pointer stays usable because the free callback does not touch what it points to.
  std::vector<QoTUtInterval> entries;
  const int32_t n = QoUtListNumEntries(sorted, e);
  for (int32_t i = 1; i <= n; ++i)
    entries.push_back(*static_cast<QoTUtInterval*>(QoUtListGetNthEntry(i, sorted, e)));
  QoUtListDelete(sorted, e);
  QoTRpDataBuilder d(err);
  QoTList* rows = d.Piece(ds.start, ds.stop);
  if (!rows) return d.Done();
  for (const char* name : Names(rq)) {
    if (qorp::Is(name, "Object Name")) {
      std::vector<std::string> texts;
      for (const QoTUtInterval& b : entries)
        texts.push_back(ObjectName(reinterpret_cast<QoWord>(b.extra)));
      qorp::TextRow(rows, name, texts, err);
      continue;
    }
    std::vector<double> v;
    // Start and end are moved from offsets to times by adding the interval start; the duration is
    // a difference of two offsets and needs no shift. An unknown name gives zeros.
    for (const QoTUtInterval& b : entries)
      v.push_back(qorp::Is(name, "Blackout Start Time") ? ds.start + b.start
                  : qorp::Is(name, "Blackout End Time") ? ds.start + b.stop
                  : qorp::Is(name, "Blackout Duration") ? b.stop - b.start
                                                        : 0.0);
    NumberRow(rows, name, v, err);
  }
  return d.Done();
}

// A date of epoch seconds in the unit set's date format.
std::string DateText(double t, QoTList* units) {
  char in[QO_UT_TEXT_SIZE], out[4 * QO_UT_TEXT_SIZE] = "";
  std::snprintf(in, sizeof in, "%.12f", t);
  QoErr e = 0;
  const int32_t from = QoUtUnitsGetInternalUnit(kTime, e);
  const int32_t to = QoUtUnitsGetUnitInSet(kTime, units, e);
  // When either unit cannot be found the plain number of seconds is returned, so the definition
  // text still shows a value.
  if (e) return in;
  QoUtUnitsConvertString(in, from, out, to, e);
  return e ? std::string(in) : std::string(out);
}

// Builds a small text block, one line per setting, and returns it as a single text row. The range
// and the interval are required; the launch window is optional.
QoWord CloseApproachDefn(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  if (!rq->wantData) return DescribeDefs(kDefinition, 1, err);
  if (!rq->elements) return 0;
  QoErr e = 0;
  const auto* range =
      reinterpret_cast<const double*>(ExecFirst(path, QO_LOCAL, "ClsAppRange", 0, e));
  e = 0;
  const auto* iv =
      reinterpret_cast<const double*>(ExecFirst(path, QO_LOCAL, "ClsAppInterval", 0, e));
  // a vehicle without close-approach settings has nothing to define
  if (!range || !iv) return 0;
  e = 0;
  const auto* winStart =
      reinterpret_cast<const double*>(ExecFirst(path, QO_LOCAL, "LaunchWinStart", 0, e));
  e = 0;
  const auto* winStop =
      reinterpret_cast<const double*>(ExecFirst(path, QO_LOCAL, "LaunchWinStop", 0, e));
  QoTRpDataBuilder d(err);
  // The definition has no time span of its own, so its piece is the empty interval at 0.
  QoTList* rows = d.Piece(0, 0);
  if (!rows) return d.Done();
  // Looks for the element first, so that the unit set and the lines are built only when they will
  // be reported. Without a match the answer has a piece with no rows.
  bool wanted = false;
  for (const char* name : Names(rq)) wanted = wanted || qorp::Is(name, kDefinition[0].name);
  if (!wanted) return d.Done();

  e = 0;
  QoTList* units = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "CurrUnits", 0, e));
  // Remembers whether the unit set was made here. Only then is it deleted below; the set answered
  // by CurrUnits is not this function's to free.
  QoTList* internal = nullptr;
  if (!units) units = internal = QoUtUnitsCreateInternalSet(e);
  std::vector<std::string> lines;
  char buf[512];
  e = 0;
  const char* own = QoUtGetInstName(path, e);
  std::snprintf(buf, sizeof buf, "    Close Approach Primary Vehicle: %s", own && !e ? own : "");
  lines.push_back(buf);
  e = 0;
  // Starts with the internal value, so a unit that is not found in the set leaves a number to
  // print.
  double shown = *range;
  const int32_t distUnit = QoUtUnitsGetUnitInSet(kDist, units, e);
  if (!e) QoUtUnitsConvert(range, QoUtUnitsGetInternalUnit(kDist, e), &shown, distUnit, e);
  char* abbrev = QoUtUnitsGetSetAbbrev(kDist, units, e);
  std::snprintf(buf, sizeof buf, "    Close Approach Range Threshold: %f (%s)", shown,
                abbrev ? abbrev : "");
  // The abbreviation is an allocated string and may be null, in which case the parentheses stay
  // empty.
  if (abbrev) QoMMemFree(abbrev, e);
  lines.push_back(buf);
  std::snprintf(buf, sizeof buf, "    Close Approach Time Interval: %s to %s",
                DateText(iv[0], units).c_str(), DateText(iv[1], units).c_str());
  lines.push_back(buf);
  // A window of one millisecond or less counts as not set and gets no line. Its two ends are
  // offsets from the vehicle's start time; without a time period launch stays 0 and they are shown
  // as they are.
  if (winStart && winStop && *winStop - *winStart > 0.001) {
    double launch = 0;
    StartTime(path, &launch);
    std::snprintf(buf, sizeof buf, "    Launch Window Interval: %s to %s",
                  DateText(*winStart + launch, units).c_str(),
                  DateText(*winStop + launch, units).c_str());
    lines.push_back(buf);
  }
  if (internal) QoUtListDelete(internal, e);
  // every line padded to the longest, left-aligned
  size_t width = 0;
  // Measured only after the last line has been added, since the optional launch window line may be
  // the longest.
  for (const std::string& l : lines) width = std::max(width, l.size());
  // The width is written into the format: a longest line of 60 characters gives "%-60s".
  char format[32];
  std::snprintf(format, sizeof format, "%%-%ds", static_cast<int>(width));
  for (std::string& l : lines) {
    // One character more than the width, for the terminating zero; without it snprintf would cut
    // off the last character of the longest line.
    std::vector<char> padded(width + 1);
    std::snprintf(padded.data(), padded.size(), format, l.c_str());
    l = padded.data();
  }
  for (const char* name : Names(rq))
    if (qorp::Is(name, kDefinition[0].name)) qorp::TextRow(rows, name, lines, err);
  return d.Done();
}

}  // namespace

const QoTMethod* QoVeRptClsAppMethods(int32_t* count);
// QoVeRpt.h declares the lifetime table below but not this one, so its signature must be kept in
// step with any other declaration.
const QoTMethod* QoVeRptClsAppMethods(int32_t* count) {
  static const QoTMethod m[] = {{"CloseApproachRpt", CloseApproachRpt, 0},
                                {"CloseApproachDefn", CloseApproachDefn, 0},
                                {"LaunchBlackout", LaunchBlackout, 0}};
  if (count) *count = static_cast<int32_t>(std::size(m));
  return m;
}

// A table of its own because LifetimeData expects the lifetime object as its data, while the
// methods above work from the path alone.
const QoTMethod* QoVeRptLifetimeMethods(int32_t* count) {
  static const QoTMethod m[] = {{"LifetimeData", LifetimeData, 0}};
  if (count) *count = static_cast<int32_t>(std::size(m));
  return m;
}

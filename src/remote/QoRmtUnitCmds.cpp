/*
 * Turns the words of the unit commands into numeric ids, changes one entry of a unit set, and
 * writes unit sets out as reply text. One static table of dimension rows feeds both the lookup and
 * the refusal texts, so a word added there is at once accepted and listed. The unit sets are not
 * kept here: they are lists asked for by message on each command. A setting passes through the
 * word lookup, a check against the dimensions answered for that mode and a check against the unit
 * library before the set is touched; the outcome goes into the message's status.
 */
#include "remote/QoRmtUnitCmds.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "remote/QoApRmtMsg.h"
#include "remote/QoUtRmtMsg.h"
#include "units/QoUtUnits.h"
#include "units/QoUtUnitsErrors.h"

namespace {

// A unit keyword: matched whole, or by its first `prefix` characters when that is not 0.
struct UnitWord {
  const char* word;
  int32_t unit;
  int32_t prefix;
};
// One dimension with the words accepted for its units. The same word may stand in several rows
// with different ids, so a unit word means nothing without its dimension: DEG is 60 under ANGLE,
// 140 under LATITUDE and 143 under LONGITUDE.
struct DimRow {
  const char* keyword;
  int32_t dim;
  std::vector<UnitWord> units;
};

// Built on the first call and kept for the run, so references and row pointers into it stay valid.
// Words are tried in order and the first match wins. A prefix entry takes whatever follows its
// prefix, as METER with prefix 5 takes METERS, so the order matters when a new word begins like an
// older one.
const std::vector<DimRow>& Table() {
  static const std::vector<DimRow> t = {
      {"DISTANCE",
       0,
       {{"FT", 0, 0},
        {"SM", 1, 0},
        {"NM", 2, 0},
        {"M", 3, 0},
        {"KM", 4, 0},
        {"AU", 5, 0},
        {"RE", 6, 0},
        {"FEET", 0, 0},
        {"STATUTEMILE", 1, 11},
        {"NAUTICALMILE", 2, 12},
        {"METER", 3, 5},
        {"KILOMETER", 4, 9},
        {"ASTRONOMICAL", 5, 0},
        {"EARTHRADII", 6, 0}}},
      {"SMALLDISTANCE",
       18,
       {{"FT", 26, 0},
        {"IN", 20, 0},
        {"CM", 21, 0},
        {"MM", 22, 0},
        {"NAM", 24, 0},
        {"M", 25, 0},
        {"UM", 23, 0},
        {"FEET", 26, 0},
        {"INCH", 20, 4},
        {"CENTIMETER", 21, 10},
        {"MILLIMETER", 22, 10},
        {"NANOMETER", 24, 9},
        {"METER", 25, 5},
        {"MICRON", 23, 6}}},
      {"TIME",
       1,
       {{"SEC", 40, 0},
        {"MIN", 41, 0},
        {"SECOND", 40, 6},
        {"MINUTE", 41, 6},
        {"HOUR", 42, 4},
        {"DAY", 43, 3}}},
      {"ANGLE",
       3,
       {{"DEG", 60, 0},
        {"RAD", 61, 0},
        {"ARCSEC", 62, 0},
        {"ARCMIN", 63, 0},
        {"DMS", 64, 0},
        {"HMS", 65, 0},
        {"DEGREE", 60, 6},
        {"RADIAN", 61, 6},
        {"ARCSECOND", 62, 9},
        {"ARCMINUTE", 63, 9},
        {"DEGMINSEC", 64, 0},
        {"HRMINSEC", 65, 0}}},
      {"MASS", 8, {{"KG", 80, 0}, {"LB", 81, 0}, {"KILOGRAM", 80, 8}, {"POUND", 81, 5}}},
      {"DATE", 2, {{"EPOCHSEC", 300, 0},     {"EPOCHMIN", 301, 0},
                   {"EPOCHHR", 302, 0},      {"EPOCHDAY", 303, 0},
                   {"JULLCL", 306, 0},       {"JULUTC", 307, 0},
                   {"JUL4", 309, 0},         {"JULDATE", 310, 0},
                   {"JDATEOFF", 313, 0},     {"GREGLCL", 304, 0},
                   {"GREGUTC", 305, 0},      {"YYDDD", 308, 0},
                   {"YYYYDDD", 312, 0},      {"YYYYMMDD", 315, 0},
                   {"MISELAP", 314, 0},      {"ZULU", 305, 0},
                   {"GMT", 305, 0},          {"EPOCHSECOND", 300, 0},
                   {"EPOCHMINUTE", 301, 0},  {"EPOCHHOUR", 302, 0},
                   {"JULIANLOCAL", 306, 0},  {"JULIANUTC", 307, 0},
                   {"JULIAN4", 309, 0},      {"JULIANDATE", 310, 0},
                   {"JDATEOFFSET", 313, 0},  {"GREGORIANLOCAL", 304, 0},
                   {"GREGORIANUTC", 305, 0}, {"MISSIONELAPSED", 314, 0}}},
      {"LATITUDE",
       19,
       {{"DEG", 140, 0},
        {"RAD", 141, 0},
        {"DMS", 142, 0},
        {"HMS", 145, 0},
        {"DEGREE", 140, 6},
        {"RADIAN", 141, 6},
        {"DEGMINSEC", 142, 0},
        {"HRMINSEC", 145, 0}}},
      {"LONGITUDE",
       20,
       {{"DEG", 143, 0},
        {"RAD", 144, 0},
        {"DMS", 146, 0},
        {"HMS", 147, 0},
        {"DEGREE", 143, 6},
        {"RADIAN", 144, 6},
        {"DEGMINSEC", 146, 0},
        {"HRMINSEC", 147, 0}}},
      {"TEMPERATURE",
       22,
       {{"DEGC", 220, 0},
        {"K", 222, 0},
        {"DEGF", 221, 0},
        {"CELSIUS", 220, 0},
        {"KELVIN", 222, 0},
        {"FAHRENHEIT", 221, 0}}},
      {"POWER",
       9,
       {{"MW", 100, 0},
        {"W", 101, 0},
        {"KW", 102, 0},
        {"GW", 104, 0},
        {"MGW", 103, 0},
        {"DBM", 105, 0},
        {"DBW", 106, 0},
        {"MILLIWATT", 100, 9},
        {"WATT", 101, 4},
        {"KILOWATT", 102, 8},
        {"GIGAWATT", 104, 8},
        {"MEGAWATT", 103, 8}}},
      {"FREQUENCY",
       10,
       {{"HZ", 120, 0},
        {"KHZ", 121, 0},
        {"MHZ", 122, 0},
        {"GHZ", 123, 0},
        {"THZ", 124, 0},
        {"HERTZ", 120, 0},
        {"KILOHERTZ", 121, 0},
        {"MEGAHERTZ", 122, 0},
        {"GIGAHERTZ", 123, 0},
        {"TERAHERTZ", 124, 0}}},
      {"SMALLTIME",
       23,
       {{"SEC", 230, 0},
        {"MSEC", 231, 0},
        {"USEC", 232, 0},
        {"NSEC", 233, 0},
        {"PSEC", 234, 0},
        {"SECOND", 230, 0},
        {"MILLISECOND", 231, 0},
        {"MICROSECOND", 232, 0},
        {"NANOSECOND", 233, 0},
        {"PICOSECOND", 234, 0}}},
      {"RATIO", 24, {{"DB", 241, 0}, {"UNIT", 240, 4}, {"DECIBEL", 241, 0}}},
      {"RCS",
       25,
       {{"DB", 251, 0},
        {"SQM", 250, 0},
        {"DBSM", 251, 0},
        {"DECIBEL", 251, 0},
        {"SQUAREMETER", 250, 0}}},
      {"DOPPLERVELOCITY",
       26,
       {{"MS", 260, 0},
        {"FPS", 261, 0},
        {"KPH", 262, 0},
        {"KTS", 263, 0},
        {"MPH", 264, 0},
        {"METERSPERSECOND", 260, 0},
        {"FEETPERSECOND", 261, 0},
        {"KILOMETERSPERHOUR", 262, 0},
        {"NAUTICALMILESPERHOUR", 263, 0},
        {"STATUTEMILESPERHOUR", 264, 0}}},
      {"SARTIMERESPROD",
       27,
       {{"MSEC", 270, 0},
        {"MMSEC", 271, 0},
        {"METERSPERSECOND", 270, 0},
        {"METERSPERMILLISECOND", 271, 0}}},
      {"POWERDENSITY",
       29,
       {{"WHZ", 290, 0}, {"DB", 291, 0}, {"WATTSPERHERTZ", 290, 0}, {"DECIBEL", 291, 0}}},
  };
  return t;
}

// toupper is defined only for EOF and values that fit an unsigned char, hence the cast: a plain
// char may be negative.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Sends a message whose answer is a list, the returned word being its address. An error becomes
// null, so callers need to test the pointer alone.
QoTList* Ask(const char* path, int32_t dir, const char* message) {
  QoErr e = 0;
  auto* l = reinterpret_cast<QoTList*>(ExecFirst(path, dir, message, 0, e));
  return e ? nullptr : l;
}

}  // namespace

// Finds the dimension row by exact match, then the first unit word in it that fits. The two
// failures stay apart through dimId: an unknown dimension leaves -1 there, an unknown unit leaves
// the row's id. Zero is a real id for both, DISTANCE being 0 and FT being 0, so callers must test
// for a negative value. DISTANCE with KILOMETERS misses KM and M, matches the nine letters of
// KILOMETER and returns 4.
int32_t QoRmtUnitKeyword(const char* dimension, const char* unit, int32_t* dimId) {
  if (dimId) *dimId = -1;
  if (!dimension || !unit) return -1;
  for (const DimRow& row : Table()) {
    if (std::strcmp(row.keyword, dimension) != 0) continue;
    if (dimId) *dimId = row.dim;
    for (const UnitWord& u : row.units) {
      // With a prefix only that many characters are compared, so a longer form passes and a
      // shorter one fails: INCHES fits INCH with prefix 4, INC does not.
      const bool match = u.prefix ? std::strncmp(unit, u.word, static_cast<size_t>(u.prefix)) == 0
                                  : std::strcmp(unit, u.word) == 0;
      if (match) return u.unit;
    }
    // Later rows need no look, as a dimension keyword stands only once in the table.
    return -1;
  }
  return -1;
}

// Takes the dimension from the first argument word and the unit from the second, in either case of
// letters; further words are ignored. Nothing is changed until both words, the set and the unit
// library agree, so a refused command leaves the set as it was.
void QoRmtSetUnits(const char* path, QoTRmtMsg* m, int32_t mode) {
  m->status = QO_RMT_OK;
  std::vector<std::string> w = QoRmtArgWords(m->args);
  if (w.size() < 2) {
    m->status = QO_RMT_FAIL;
    return;
  }
  int32_t dim = -1;
  const int32_t unit = QoRmtUnitKeyword(Upper(w[0]).c_str(), Upper(w[1]).c_str(), &dim);
  QoTList* dims =
      mode == 0 ? Ask(path, QO_LOCAL, "Dimensions") : Ask(path, QO_UPLOCAL, "ReportDimensions");
  QoTList* set =
      mode == 0 ? Ask(path, QO_LOCAL, "CurrUnits") : Ask(path, QO_UPLOCAL, "ReportCurrUnits");
  bool known = false;
  // Being in the table is not enough: the dimension must also be in the list answered for this
  // mode. A failed ask leaves dims null, and then no dimension counts as known.
  for (int32_t i = 0; dims && i < dims->count && !known; ++i)
    known = static_cast<const QoTUtDimension*>(dims->entries[i])->id == dim;
  QoErr e = 0;
  QoTUtDimension* d = known ? QoUtUnitsFindDimension(dim, e) : nullptr;
  // The order of these tests matters: the library is asked about the unit only once the id is not
  // negative and d is not null.
  if (unit < 0 || !set || !d || !QoUtUnitsFindUnit(unit, d, e)) {
    // the refusal names the words that would have been taken
    const std::string dimWord = Upper(w[0]);
    // Holds one of two lists: the dimension keywords when the dimension was not recognised, or the
    // unit words of its row when it was. They never mix, because dim is negative exactly when no
    // row matches.
    std::string words;
    const DimRow* row = nullptr;
    for (const DimRow& r : Table()) {
      if (dimWord == r.keyword) row = &r;
      if (dim < 0) words += std::string(words.empty() ? "" : ", ") + r.keyword;
    }
    if (row)
      for (const UnitWord& u : row->units) words += std::string(words.empty() ? "" : ", ") + u.word;
    const char* cmd = m->command ? m->command : "SETUNITS";
    // the unit tables' codes for a dimension or unit they do not have, with the word refused
    if (dim < 0)
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, QoUtErrorRaise(QoErrModule::Units, QO_ERR_UNITS_NO_DIM),
                     "%s: %s is no dimension; the dimensions are %s", cmd, w[0].c_str(),
                     words.c_str());
    else if (!known)
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "%s: the units of %s are not set here", cmd,
                     w[0].c_str());
    else
      QoUtRmtMsgPost(__FILE__, __LINE__, 0,
                     QoUtErrorRaise(QoErrModule::Units, QO_ERR_UNITS_NO_UNIT),
                     "%s: %s is no unit of %s; its units are %s", cmd, w[1].c_str(), w[0].c_str(),
                     words.c_str());
    m->status = QO_RMT_FAIL;
    return;
  }
  // Cleared so that the test below sees the outcome of the change alone, not something a lookup
  // left behind.
  e = 0;
  QoUtUnitsSetUnitInSet(set, dim, unit, e);
  if (e) {
    m->status = QO_RMT_FAIL;
    return;
  }
  // the entry's abbreviation follows its unit
  if (QoTUtUnitSetEntry* entry = QoUtUnitsSetFindEntry(dim, set, e)) {
    // Kept apart from e: if no abbreviation can be had, the entry keeps the one it has and the
    // command still counts as done.
    QoErr ae = 0;
    const char* abbrev = QoUtUnitsGetAbbrev(entry, ae);
    if (!ae) entry->abbrev = abbrev;
  }
  // Only the current unit set is handed on with SetUnits, and a failure there fails the command.
  // For mode 1 the work ends with the edited list.
  if (mode == 0) {
    QoErr se = 0;
    ExecFirst(path, QO_UPLOCAL, "SetUnits", reinterpret_cast<QoWord>(set), se);
    if (se) m->status = QO_RMT_FAIL;
    // The outcome of the panel refresh is dropped on purpose of the status: by now the units are
    // set, and only SetUnits decides whether the command failed.
    QoErr ue = 0;
    ExecFirst(path, QO_UPLOCAL, "UiUpdatePnls", 0, ue);
  }
}

// The first word picks the source: GUI and REPORT list a scenario set asked for by message,
// CONNECT lists the units held in the message itself. The text is gathered in a local string and
// becomes the reply only at the end, so the early returns leave the reply untouched.
void QoRmtShowUnits(const char* path, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  std::vector<std::string> w = QoRmtArgWords(m->args);
  const std::string word = w.empty() ? "" : Upper(w[0]);
  std::string text = " \n";
  if (word == "GUI" || word == "REPORT") {
    QoTList* set =
        word == "GUI" ? Ask(path, QO_LOCAL, "CurrUnits") : Ask(path, QO_UPLOCAL, "ReportCurrUnits");
    for (int32_t i = 0; set && i < set->count; ++i) {
      auto* entry = static_cast<const QoTUtUnitSetEntry*>(set->entries[i]);
      QoErr e = 0;
      const char* name = QoUtUnitsGetDimensionName(entry, e);
      e = 0;
      const char* keyword = QoUtUnitsGetKeyword(entry, e);
      // An entry lacking either text is left out; building a std::string from a null pointer would
      // be undefined.
      if (!name || !keyword) continue;
      text += std::string(name) + "   " + keyword + "; \n";
    }
  } else if (word == "CONNECT" && m->units) {
    // Pairs a unit id with its finished reply line. The ids are those of the DISTANCE, TIME and
    // DATE rows in the table above.
    struct Line {
      int32_t id;
      const char* text;
    };
    static const Line dist[] = {{0, "DistanceUnit  Feet\n"},
                                {1, "DistanceUnit  StatuteMile;\n"},
                                {2, "DistanceUnit  NauticalMile;\n"},
                                {3, "DistanceUnit  Meter;\n"},
                                {4, "DistanceUnit  Kilometer;\n"}};
    static const Line time[] = {{40, "TimeUnit      Second;\n"},
                                {41, "TimeUnit      Minute;\n"},
                                {42, "TimeUnit      Hour;\n"},
                                {43, "TimeUnit      Day;\n"}};
    static const Line date[] = {{300, "DateFormat    EpochSecond;\n"},
                                {304, "DateFormat    LocalGregorian;\n"},
                                {305, "DateFormat    Gregorian;\n"},
                                {306, "DateFormat    LocalJulian;\n"},
                                {307, "DateFormat    Julian;\n"}};
    // Matched by id rather than by position, since the date ids have gaps. A timeUnit of 41 adds
    // the Minute line; an id that is not listed adds nothing.
    for (const Line& l : dist)
      if (l.id == m->units->distUnit) text += l.text;
    for (const Line& l : time)
      if (l.id == m->units->timeUnit) text += l.text;
    for (const Line& l : date)
      if (l.id == m->units->dateUnit) text += l.text;
  } else if (!word.empty() && word != "CONNECT") {
    // an empty acknowledged answer would read as a scenario without units; without a word
    // nothing was asked, and nothing is answered
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "SHOWUNITS: '%s' is none of GUI, REPORT and CONNECT",
                   w[0].c_str());
    m->status = QO_RMT_FAIL;
    return;
  } else {
    // Reached without a word, or with CONNECT when the message carries no units: the status stays
    // OK and there is no reply.
    return;
  }
  m->reply = QoUtFileNewText(text.c_str());
}

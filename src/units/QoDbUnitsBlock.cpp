// The Units block, keyword and line forms.
#include "units/QoDbUnitsBlock.h"

#include <cstring>
#include <string>

#include "core/QoDbParser.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "units/QoUtUnits.h"

namespace {

// The Units block is one of the file blocks, and its posts name their module as the other
// blocks' posts do.
constexpr const char* kFile = "QoDbLoadOps";

// The post gets an error variable of its own, so that posting does not overwrite the code the
// caller is about to answer with.
void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kFile, line, 0, e);
}

// A reverse search that starts at position 0 can match only there, so this is a prefix test and
// the rest of the word is not searched.
bool Begins(const std::string& w, const char* prefix) { return w.rfind(prefix, 0) == 0; }

// The new text is made before the old one is freed, so a failed allocation sets err and leaves the
// field as it was. The field must own its text, since that text is released here.
void Replace(char*& field, const char* text, QoErr& err) {
  QoErr e;
  char* t = QoDbNewText(text, err);
  if (!t) return;
  QoMMemFree(field, e);
  field = t;
}

// ---- Units block, keyword form ----

struct UnitChoice {
  // Compared as a prefix of the upper-cased value, so this must be in capitals; "KILOMETERS" does
  // not match METERS, which stands only at its end.
  const char* word;  // value word it begins with
  int32_t id;
  const char* abbrev;
};

// The GMT and UTC spellings share one id. No word in the table is a prefix of another, so the
// order of the rows does not decide a match.
const UnitChoice kDates[] = {{"GREGORIANGMT", 305, "UTC"},      {"GREGORIANUTC", 305, "UTC"},
                             {"JULIANGMT", 307, "UTC"},         {"JULIANUTC", 307, "UTC"},
                             {"GREGORIANLOCAL", 304, "Local"},  {"JULIANLOCAL", 306, "Local"},
                             {"EPOCHSECONDS", 300, "Epoch Sec"}};
const UnitChoice kTimes[] = {
    {"DAYS", 43, "day"}, {"HOURS", 42, "hr"}, {"MINUTES", 41, "min"}, {"SECONDS", 40, "sec"}};
const UnitChoice kDists[] = {{"FEET", 0, "ft"},
                             {"STATUTEMILES", 1, "sm"},
                             {"NAUTICALMILES", 2, "nm"},
                             {"KILOMETERS", 4, "km"},
                             {"METERS", 3, "m"}};
const UnitChoice kAngles[] = {{"RADIANS", 61, "rad"}, {"DEGREES", 60, "deg"}};
const UnitChoice kMasses[] = {{"POUNDS", 81, "lb"}, {"KILOGRAMS", 80, "kg"}};

// Pointers to members let one loop serve the five id and abbreviation pairs of QoTUnitsRec, both
// when a block is read and when a record is copied.
struct UnitField {
  const char* keyword;
  const UnitChoice* choices;
  size_t count;
  int32_t QoTUnitsRec::*id;
  char* QoTUnitsRec::*abbrev;
};

const UnitField kFields[] = {
    {"DATEFORMAT", kDates, std::size(kDates), &QoTUnitsRec::dateUnit, &QoTUnitsRec::dateAbbrev},
    {"TIMEUNIT", kTimes, std::size(kTimes), &QoTUnitsRec::timeUnit, &QoTUnitsRec::timeAbbrev},
    {"DISTANCEUNIT", kDists, std::size(kDists), &QoTUnitsRec::distUnit, &QoTUnitsRec::distAbbrev},
    {"ANGLEUNIT", kAngles, std::size(kAngles), &QoTUnitsRec::angleUnit, &QoTUnitsRec::angleAbbrev},
    {"MASSUNIT", kMasses, std::size(kMasses), &QoTUnitsRec::massUnit, &QoTUnitsRec::massAbbrev},
};

}  // namespace

// The destination's fields are written without being read first, so it may be a record that was
// never filled in.
void QoDbUnitsCopy(QoTUnitsRec* dst, const QoTUnitsRec* src, QoErr& err) {
  err = 0;
  if (!dst) {
    err = QO_ERR_DB_ARG;
    Post(err, __LINE__);
    return;
  }
  // The literals can be cast to char* because the loop below only reads them; what the destination
  // gets are allocated copies that QoDbUnitsRecFree can release.
  QoTUnitsRec def{3,
                  40,
                  305,
                  60,
                  80,
                  const_cast<char*>("m"),
                  const_cast<char*>("sec"),
                  const_cast<char*>("UTC"),
                  const_cast<char*>("deg"),
                  const_cast<char*>("kg")};
  const QoTUnitsRec& s = src ? *src : def;
  for (const UnitField& f : kFields) {
    dst->*f.id = s.*f.id;
    // A source without a text gives an owned empty text, not null.
    dst->*f.abbrev = QoDbNewText(s.*f.abbrev ? s.*f.abbrev : "", err);
    if (err) return;
  }
}

void QoDbUnitsRecFree(QoTUnitsRec* rec, QoErr& err) {
  err = 0;
  if (!rec) return;
  for (char* QoTUnitsRec::*f :
       {&QoTUnitsRec::dateAbbrev, &QoTUnitsRec::timeAbbrev, &QoTUnitsRec::distAbbrev,
        &QoTUnitsRec::angleAbbrev, &QoTUnitsRec::massAbbrev}) {
    QoMMemFree(rec->*f, err);
    // Cleared so that a second call on the same record does not release the text again.
    rec->*f = nullptr;
  }
}

// Words are matched by prefix and without regard to case. Reading ends at END UNITS or when the
// words run out, and fields that the block does not mention keep what they held.
void QoDbUnitsRecLoad(FILE* stream, QoTUnitsRec* rec, QoErr& err) {
  err = 0;
  if (!stream || !rec) {
    err = QO_ERR_DB_ARG;
    Post(err, __LINE__);
    return;
  }
  std::string w;
  while (QoDbNextWord(stream, w)) {
    std::string up = QoDbUpper(w);
    if (Begins(up, "END")) {
      // END closes the block only when the word after it begins with UNITS, or when there is no
      // further word; any other END pair is passed over.
      if (!QoDbReadWord(stream, w) || Begins(QoDbUpper(w), "UNITS")) break;
      continue;
    }
    for (const UnitField& f : kFields) {
      if (!Begins(up, f.keyword)) continue;
      std::string value;
      if (!QoDbReadWord(stream, value)) return;
      const std::string uv = QoDbUpper(value);
      const UnitChoice* hit = nullptr;
      for (size_t i = 0; i < f.count && !hit; ++i)
        if (Begins(uv, f.choices[i].word)) hit = &f.choices[i];
      if (!hit) {
        // an unknown unit keeps what the field held rather than quietly changing it
        QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, kFile, __LINE__,
                    "Unknown unit \"%s\" for %s in the Units block; kept %s.", value.c_str(),
                    w.c_str(), rec->*f.abbrev ? rec->*f.abbrev : "the current unit");
        break;
      }
      // The text is replaced first and the id is set only once that worked, so the id and its
      // abbreviation cannot name different units. "NauticalMiles" for DISTANCEUNIT gives "nm" and
      // then 2.
      Replace(rec->*f.abbrev, hit->abbrev, err);
      if (err) return;
      rec->*f.id = hit->id;
      break;
    }
  }
}

// ---- Units block, line form ----

namespace {

// The caller passes the keyword in capitals; the stored keyword is upper-cased for the comparison.
// A dimension without a unit list answers null.
QoTUtUnit* FindUnit(const QoTUtDimension* d, const std::string& upKeyword) {
  for (int32_t i = 0; d->units && i < d->units->count; ++i) {
    auto* u = static_cast<QoTUtUnit*>(d->units->entries[i]);
    if (u->keyword && QoDbUpper(u->keyword) == upKeyword) return u;
  }
  return nullptr;
}

}  // namespace

// Each dimension name is looked up in the registry, so the dimensions and units must be registered
// before a block is read. Only the entries named in the block are changed in the set.
void QoDbUnitsLoad(FILE* stream, QoTList* set, QoErr& err) {
  err = 0;
  if (!stream || !set) {
    err = QO_ERR_DB_ARG;
    Post(err, __LINE__);
    return;
  }
  std::string dimName, unit;
  while (QoDbNextWord(stream, dimName)) {
    if (QoDbUpper(dimName) == "END") {
      QoDbReadWord(stream, unit);
      break;
    }
    // The unit word is read before the dimension is checked, so that a line with an unknown
    // dimension is skipped whole and the next word read is again a dimension name.
    if (!QoDbReadWord(stream, unit)) break;
    const std::string upDim = QoDbUpper(dimName);
    std::string upUnit = QoDbUpper(unit);
    const QoTList* reg = QoUtUnitsGetRegistry();
    const QoTUtDimension* dim = nullptr;
    for (int32_t i = 0; reg && i < reg->count && !dim; ++i) {
      auto* d = static_cast<const QoTUtDimension*>(reg->entries[i]);
      if (d->name && QoDbUpper(d->name) == upDim) dim = d;
    }
    if (!dim) continue;
    QoTUtUnit* u = FindUnit(dim, upUnit);
    // The older spelling is tried under its UTC name only after the word itself was not found.
    if (!u && upUnit == "GREGORIANGMT") u = FindUnit(dim, "GREGORIANUTC");
    if (!u) {
      QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, kFile, __LINE__,
                  "Unknown unit \"%s\" for %s in the Units block; kept the current unit.",
                  unit.c_str(), dimName.c_str());
      continue;
    }
    QoErr e;
    QoUtUnitsSetUnitInSet(set, dim->id, u->id, e);
  }
}

void QoDbUnitsSave(FILE* stream, QoTList* set, QoErr& err) {
  err = 0;
  if (!stream || !set) {
    err = QO_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  for (int32_t i = 0; i < set->count; ++i) {
    auto* entry = static_cast<const QoTUtUnitSetEntry*>(set->entries[i]);
    QoErr e;
    const char* dim = QoUtUnitsGetDimensionName(entry, e);
    const char* key = QoUtUnitsGetKeyword(entry, e);
    // An entry is left out when its dimension or keyword is not found. That includes derived
    // dimensions, for which QoUtUnitsGetKeyword answers null.
    if (dim && key) std::fprintf(stream, "\t\t%s\t\t%s\n", dim, key);
  }
}

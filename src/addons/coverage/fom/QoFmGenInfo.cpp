// The report texts of the figure-of-merit types: "<label>GenInfo" answers a new list of lines
// that say what the figure of merit measures.
#include <cstdio>
#include <string>
#include <vector>

#include "addons/coverage/fom/QoFmDop.h"
#include "addons/coverage/fom/QoFom.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"

namespace {

// The handlers receive the figure of merit as a plain word. A zero word becomes a null pointer, so
// they test the result before they read defn.
QoTFmDefinition* Fm(QoWord data) { return reinterpret_cast<QoTFmDefinition*>(data); }

// Turns the texts into an appended list, so the lines keep the order of the vector. The list
// pointer goes back as a word; if the list can't be made, the loop adds nothing and the answer is
// 0.
QoWord Lines(const std::vector<std::string>& lines, QoErr& err) {
  QoTList* out = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
  for (const std::string& l : lines)
    if (out) QoUtListAddEntry(QoDbNewText(l, err), out, err);
  return reinterpret_cast<QoWord>(out);
}

// Joins the statistic's word and the label: maximum with "Revisit Time" gives "Maximum Revisit
// Time". An unknown statistic gives an empty string, which Lines still adds as an empty line.
std::string Stat(int32_t stat, const char* label) {
  const char* word = stat == QO_FM_STAT_MIN   ? "Minimum"
                     : stat == QO_FM_STAT_MAX ? "Maximum"
                     : stat == QO_FM_STAT_AVG ? "Average"
                                              : nullptr;
  return word ? std::string(word) + " " + label : "";
}

std::string Count(const QoTFmCountDefn* c, const char* noun, const char* plural) {
  // %lf writes a very large double with more than 300 digits; snprintf then cuts the text to the
  // 255 characters that fit.
  char buf[256];
  const bool perDay =
      c->countType == QO_FM_COUNT_PERDAY || c->countType == QO_FM_COUNT_PERDAYINSPAN;
  const std::string tail = perDay ? " per day" : "";
  // The total and the plain per-day count return here, before the duration limits are looked at.
  // From the next test on, perDay can be true for the in-span count alone.
  if (c->countType == QO_FM_COUNT_TOTAL) return std::string("Total Number Of ") + plural;
  if (c->countType == QO_FM_COUNT_PERDAY) return std::string("Number Of ") + plural + " Per Day";
  if (!c->useMinimum && !c->useMaximum)
    return std::string("Total Number Of ") + plural + (perDay ? " Per Day" : "");
  // One limit gives "shorter than" or "longer than", both give "between". For gaps with a maximum
  // of 60 and the per-day-in-span count the text is "Number of gaps shorter than 60.000000 seconds
  // in duration per day".
  if (c->useMaximum && !c->useMinimum)
    std::snprintf(buf, sizeof buf, "Number of %s shorter than %lf seconds in duration%s", noun,
                  c->maximum, tail.c_str());
  else if (c->useMinimum && !c->useMaximum)
    std::snprintf(buf, sizeof buf, "Number of %s longer than %lf seconds in duration%s", noun,
                  c->minimum, tail.c_str());
  else
    std::snprintf(buf, sizeof buf, "Number of %s between %lf and %lf seconds in duration%s", noun,
                  c->minimum, c->maximum, tail.c_str());
  return buf;
}

// Answers an empty string instead of null, because the callers build a std::string from it.
const char* Label(const QoTFmDefinition* fm) {
  return fm && fm->type && fm->type->label ? fm->type->label : "";
}

// The cast of defn is unchecked: the row in kTexts must pair a type's label with the handler for
// that type's definition record. Missing data or definition answers 0 with err 0.
QoWord NumAcc(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* c = Fm(data) ? static_cast<QoTFmCountDefn*>(Fm(data)->defn) : nullptr;
  return c ? Lines({Count(c, "accesses", "Accesses")}, err) : 0;
}
QoWord NumGap(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* c = Fm(data) ? static_cast<QoTFmCountDefn*>(Fm(data)->defn) : nullptr;
  return c ? Lines({Count(c, "gaps", "Gaps")}, err) : 0;
}
// Serves several types; the label supplies the words that tell them apart.
QoWord StatText(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* s = Fm(data) ? static_cast<QoTFmStatDefn*>(Fm(data)->defn) : nullptr;
  return s ? Lines({Stat(s->staticStat, Label(Fm(data)))}, err) : 0;
}
QoWord NAsset(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* n = Fm(data) ? static_cast<QoTFmNAssetDefn*>(Fm(data)->defn) : nullptr;
  return n ? Lines({Stat(n->staticStat, Label(Fm(data)))}, err) : 0;
}
// Reads no definition record, so it also answers a line when data is null: " FOM" with nothing
// before it.
QoWord Fom(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return Lines({std::string(Label(Fm(data))) + " FOM"}, err);
}
QoWord CovTime(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* t = Fm(data) ? static_cast<QoTFmTimeDefn*>(Fm(data)->defn) : nullptr;
  if (!t) return 0;
  // A time type other than absolute and per day is reported as percent.
  return Lines({t->timeType == QO_FM_TIME_ABSOLUTE ? "Total Time Covered"
                : t->timeType == QO_FM_TIME_PERDAY ? "Time Covered Per Day"
                                                   : "Percent Time Covered"},
               err);
}
QoWord Dop(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* d = Fm(data) ? static_cast<QoTFmDopDefn*>(Fm(data)->defn) : nullptr;
  if (!d) return 0;
  static const char* const kKinds[] = {"GDOP", "PDOP", "HDOP", "VDOP", "TDOP"};
  // Three lines, for example "Maximum Dilution Of Precision", "Type: PDOP" for kind 1 and "Method:
  // Over Determined" for method 0. A kind outside 0 to 4 falls back to GDOP, which keeps the index
  // inside kKinds.
  return Lines({Stat(d->staticStat, Label(Fm(data))),
                std::string("Type: ") + kKinds[d->dopKind >= 0 && d->dopKind <= 4 ? d->dopKind : 0],
                d->computeMethod ? "Method: Best Four" : "Method: Over Determined"},
               err);
}

// Each key is the label, spaces included, with GenInfo joined straight on; a changed label needs a
// changed key.
constexpr QoTMethod kTexts[] = {
    {"Simple CoverageGenInfo", Fom, 0},      {"N Asset CoverageGenInfo", NAsset, 0},
    {"Coverage TimeGenInfo", CovTime, 0},    {"Revisit TimeGenInfo", StatText, 0},
    {"Access DurationGenInfo", StatText, 0}, {"Number Of AccessesGenInfo", NumAcc, 0},
    {"Number Of GapsGenInfo", NumGap, 0},    {"Time Average GapGenInfo", Fom, 0},
    {"Response TimeGenInfo", StatText, 0},   {"Dilution Of PrecisionGenInfo", Dop, 0},
};

}  // namespace

// The table is static, so the returned pointer stays valid; count may be null.
const QoTMethod* QoFmGenInfoMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kTexts));
  return kTexts;
}

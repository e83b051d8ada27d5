// The definition texts of a coverage definition and of a figure of merit, for report headers.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "addons/coverage/fom/QoFom.h"
#include "addons/coverage/reports/QoCvRpt.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "reports/QoRpDataBuild.h"
#include "units/QoUtUnits.h"

namespace {

using qoivrpt::Def;

// Builds the text lines that describe a coverage definition or a figure of merit for report
// headers. Both providers return just the element description when the request wants no data.
// Otherwise they start from the lines of a handler named after the grid class or type label, or a
// single fallback line, and add the lines worked out here: assets and interval for a coverage
// definition, the satisfaction rule for a figure of merit. TextAnswer then turns the finished
// lines into the report answer.
constexpr Def kCovDefs[] = {{"Coverage Properties", nullptr, 0, 0, QO_RP_TEXT, qoivrpt::kNone, 0}};
constexpr Def kFomDefs[] = {{"FOM Properties", nullptr, 0, 0, QO_RP_TEXT, qoivrpt::kNone, 0}};
// The dimension under which Date looks up both the display unit and the internal unit.
constexpr int32_t kDateDim = 2;

// The texts of a "<label>GenInfo" answer (taken and deleted), or the fallback line.
std::vector<std::string> TextsOf(const char* path, const std::string& message,
                                 const std::string& fallback) {
  std::vector<std::string> out;
  QoErr e = 0;
  // The handler is looked for before it is run, so a label that has none goes straight to the
  // fallback.
  auto* list = QoUtHasHandler(path, QO_UPLOCAL, message.c_str(), e) == 1
                   ? reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, message.c_str(), 0, e))
                   : nullptr;
  if (!list) return {fallback};
  // Null entries are skipped. A list that exists but holds nothing yields no lines at all, since
  // the fallback stands in for a missing list, not for an empty one.
  for (int32_t i = 0; i < list->count; ++i)
    if (list->entries[i]) out.emplace_back(static_cast<const char*>(list->entries[i]));
  QoUtListDelete(list, e);
  return out;
}

// A live object wins over the stored path and is shortened against root; the stored text is
// returned as it stands, and a null one becomes empty.
std::string RelativeTo(QoWord object, const char* text, const std::string& root) {
  if (object) return qocvrpt::AssetFullName(object, root);
  return text ? text : "";
}

// The time passes through text: it is printed as a number in the internal unit, then converted to
// the unit that the set names. Without a unit set, without a unit for dates in it, or after a
// failed conversion, the plain number is returned.
std::string Date(double t, QoTList* units) {
  char in[QO_UT_TEXT_SIZE], out[QO_UT_TEXT_SIZE] = "";
  std::snprintf(in, sizeof in, "%s", QoUtRealToString(t));
  QoErr e = 0;
  const int32_t to = units ? QoUtUnitsGetUnitInSet(kDateDim, units, e) : -1;
  const int32_t from = QoUtUnitsGetInternalUnit(kDateDim, e);
  if (to < 0 || e) return in;
  QoUtUnitsConvertString(in, from, out, to, e);
  // out starts empty, so a conversion that reports no error but writes nothing also falls back to
  // the number.
  return !e && *out ? out : in;
}

// Null on error. Callers here just read the list and do not delete it.
QoTList* CurrUnits(const char* path) {
  QoErr e = 0;
  auto* set = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "CurrUnits", 0, e));
  return e ? nullptr : set;
}

// Types count from 1, so 4 gives "At Most"; a value outside 1 to 5 gives null, which
// SatisfactionLine reports as no rule chosen.
const char* SatisfactionWord(int32_t type) {
  static const char* const kWords[] = {"Greater Than", "At Least", "Equal To", "At Most",
                                       "Less Than"};
  return type >= 1 && type <= 5 ? kWords[type - 1] : nullptr;
}

std::string SatisfactionLine(const QoTFmDefinition* fm, QoTList* units) {
  if (!fm->applySatisfaction) return "Satisfaction is not enabled";
  const char* word = SatisfactionWord(fm->satisfactionType);
  if (!word) return "Satisfaction: no rule is chosen";
  char buf[256];
  const double v = fm->threshold;
  // The range test comes before the cast, which would be undefined for a value that int32_t can't
  // hold. A count threshold of 3.0 prints as 3, while 2.5 goes to the next branch and prints as
  // 2.500000.
  if (fm->type->valueKind == 1 && std::trunc(v) == v && std::fabs(v) < 2147483647.0) {
    std::snprintf(buf, sizeof buf, "Satisfaction: %s %d", word, static_cast<int32_t>(v));
  } else if (fm->type->valueKind == 1 || fm->type->dimension == qoivrpt::kNone) {
    // a count compared with a fractional threshold is shown with that threshold, as the rule tests
    // it
    std::snprintf(buf, sizeof buf, "Satisfaction: %s %.6f", word, v);
  } else {
    QoErr e = 0;
    double shown = v;
    std::string abbrev;
    if (units) {
      const int32_t to = QoUtUnitsGetUnitInSet(fm->type->dimension, units, e);
      const int32_t from = QoUtUnitsGetInternalUnit(fm->type->dimension, e);
      double out = v;
      if (!e && to >= 0) QoUtUnitsConvert(&v, from, &out, to, e);
      // The converted value replaces the raw threshold just when the lookups and the conversion
      // succeeded and the result is finite.
      if (!e && std::isfinite(out)) shown = out;
      QoErr ae = 0;
      char* a = QoUtUnitsGetSetAbbrev(fm->type->dimension, units, ae);
      if (a) abbrev = a;
      QoMMemFree(a, ae);
    }
    if (abbrev.empty())
      std::snprintf(buf, sizeof buf, "Satisfaction: %s %.6f", word, shown);
    else
      std::snprintf(buf, sizeof buf, "Satisfaction: %s %.6f (%s)", word, shown, abbrev.c_str());
  }
  return buf;
}

}  // namespace

namespace qocvrpt {

std::vector<std::string> CoverageLines(const char* path, QoTCvDefinition* d) {
  const std::string root = QoCvRootPath(path);
  QoTList* units = CurrUnits(path);
  // Both the grid class and its label may be missing.
  const char* label = d->grid.gridClass && d->grid.gridClass->label ? d->grid.gridClass->label : "";
  std::vector<std::string> lines =
      TextsOf(path, std::string(label) + "GenInfo", std::string(label) + " Coverage");
  lines.push_back(QoCvAngleText(path, "Resolution", d->grid.latRes));
  if (!d->assets || d->assets->count == 0) {
    lines.emplace_back("No assigned assets");
  } else {
    lines.emplace_back("Assigned Assets:");
    for (int32_t i = 0; i < d->assets->count; ++i) {
      auto* a = static_cast<const QoTCvAsset*>(d->assets->entries[i]);
      const char* state = (a->status & QO_CV_ASSET_ACTIVE) ? "Active" : "Inactive";
      lines.push_back("    " + RelativeTo(a->object, a->pathText, root) + ":    " + state);
      // The test for a null sub-asset list sits in the loop condition, so an asset without one
      // adds its own line and no indented ones.
      for (int32_t k = 0; a->subAssets && k < a->subAssets->count; ++k) {
        auto* s = static_cast<const QoTCvAsset*>(a->subAssets->entries[k]);
        const char* sub = (s->status & QO_CV_ASSET_ACTIVE) ? "Active" : "Inactive";
        lines.push_back("        " + RelativeTo(s->object, s->pathText, root) + ":    " + sub);
      }
    }
  }
  if (d->interval)
    lines.push_back("Assess Interval: " + Date(d->interval->start, units) + " to " +
                    Date(d->interval->stop, units));
  return lines;
}

// GenInfo of a coverage definition, and CovGenInfo of a figure of merit, which describes its
// coverage definition.
QoWord CoverageGenInfo(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  if (!rq->wantData) return qoivrpt::Describe(kCovDefs, std::size(kCovDefs), {}, err);
  QoErr e = 0;
  const char* cls = QoUtGetClassName(path, e);
  std::string at = path;
  auto* d = reinterpret_cast<QoTCvDefinition*>(data);
  if (!cls || std::strcmp(cls, "CoverageDefinition") != 0) {
    // The parent lookup is given a writable copy of the path, as it takes a non-const pointer.
    std::string own = path;
    char* parent = QoUtGetParentPath(own.data(), e);
    at = parent ? parent : "";
    QoMMemFree(parent, e);
    QoErr ge = 0;
    d = at.empty() ? nullptr : reinterpret_cast<QoTCvDefinition*>(QoUtGetInstData(at.c_str(), ge));
  }
  // Reached with null when there is no parent path or the parent has no data; the answer is then 0
  // with err still 0.
  if (!d) return 0;
  // The path passed on is that of the coverage definition, so the handlers CoverageLines runs act
  // on it and not on the figure of merit.
  return TextAnswer(rq, "Coverage Properties", CoverageLines(at.c_str(), d), err);
}

QoWord FomGenInfo(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  if (!rq->wantData) return qoivrpt::Describe(kFomDefs, std::size(kFomDefs), {}, err);
  auto* fm = reinterpret_cast<QoTFmDefinition*>(data);
  // Both the label below and SatisfactionLine read through fm->type.
  if (!fm || !fm->type) return 0;
  const std::string label = fm->type->label ? fm->type->label : "";
  std::vector<std::string> lines = TextsOf(path, label + "GenInfo", label + " FOM");
  lines.push_back(SatisfactionLine(fm, CurrUnits(path)));
  return TextAnswer(rq, "FOM Properties", lines, err);
}

}  // namespace qocvrpt

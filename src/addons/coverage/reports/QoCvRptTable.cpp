// The report handler tables of the CoverageDefinition and FigureOfMerit classes, in the order
// start-up adds them: the providers, then the texts of the grid classes or the types.
#include <cstring>
#include <vector>

#include "addons/coverage/fom/QoFom.h"
#include "addons/coverage/reports/QoFmRpt.h"

namespace {

// Assembles the two handler tables that the report classes register. Each public function builds
// its table on the first call and returns the same one afterwards. Gather walks a list of names in
// the wanted order and uses Find to fetch each handler from the source tables, so the order of
// entries inside a source table has no effect on the result.
QoTHandlerFn Find(const QoTMethod* table, int32_t n, const char* name) {
  for (int32_t i = 0; i < n; ++i)
    if (std::strcmp(table[i].name, name) == 0) return table[i].handler;
  return nullptr;
}

struct Source {
  const QoTMethod* table;
  int32_t count;
};

// The first source that knows a name supplies its handler; a name that no source knows is left out
// without an error.
std::vector<QoTMethod> Gather(const std::vector<Source>& sources,
                              const std::vector<const char*>& order) {
  std::vector<QoTMethod> out;
  for (const char* name : order)
    for (const Source& s : sources)
      if (QoTHandlerFn h = Find(s.table, s.count, name)) {
        // The name pointer is stored, not the text, so the strings in order must outlive the
        // table.
        out.push_back({name, h, 0});
        break;
      }
  return out;
}

// The lengths of this table and the next are written by hand in the Gather calls, so adding an
// entry means raising the number there too.
const QoTMethod kCovInfo[] = {{"GenInfo", qocvrpt::CoverageGenInfo, 0}};
const QoTMethod kFomInfo[] = {{"GenInfo", qocvrpt::FomGenInfo, 0},
                              {"CovGenInfo", qocvrpt::CoverageGenInfo, 0}};

}  // namespace

// The static vector doesn't change once built, which keeps the returned pointer valid for later
// calls.
const QoTMethod* QoCvReportMethods(int32_t* count) {
  static const std::vector<QoTMethod> table = [] {
    int32_t n = 0;
    const QoTMethod* grid = QoCvGridClassInfoMethods(&n);
    return Gather({{qocvrpt::kCoverageProviders, qocvrpt::kCoverageProviderCount},
                   {qocvrpt::kDurationProviders, qocvrpt::kDurationProviderCount},
                   {kCovInfo, 1},
                   {grid, n}},
                  {"PercentCov", "PointCov", "RegionCov", "RegionByPass", "CoverageByAsset",
                   "CoverageGaps", "Accesses", "GenInfo", "GlobalGenInfo", "Latitude BoundsGenInfo",
                   "Longitude LineGenInfo", "Custom RegionsGenInfo"});
  }();
  if (count) *count = static_cast<int32_t>(table.size());
  return table.data();
}

const QoTMethod* QoFmReportMethods(int32_t* count) {
  static const std::vector<QoTMethod> table = [] {
    int32_t n = 0;
    const QoTMethod* types = QoFmGenInfoMethods(&n);
    std::vector<const char*> order = {
        "LatitudeCov", "LatitudeValue", "LongitudeValue",  "PointCov",           "RegionCov",
        "RegionStats", "CurrentValue",  "SatisfiedVsTime", "StaticSatisfaction", "TimeValByPoint",
        "Value",       "ValByPoint",    "GenInfo",         "CovGenInfo"};
    // Type names are appended from their own table, so a new type needs no edit here, unlike the
    // grid class names spelled out above.
    for (int32_t i = 0; i < n; ++i) order.push_back(types[i].name);
    return Gather({{qofmrpt::kFomValueProviders, qofmrpt::kFomValueProviderCount},
                   {qofmrpt::kFomTimeProviders, qofmrpt::kFomTimeProviderCount},
                   {kFomInfo, 2},
                   {types, n}},
                  order);
  }();
  if (count) *count = static_cast<int32_t>(table.size());
  return table.data();
}

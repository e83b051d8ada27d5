// Distributions of the grid's gap and access durations: for each whole per cent, the duration
// under which that share of them lies (CoverageGaps, Accesses).
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "addons/coverage/reports/QoCvRpt.h"
#include "reports/QoRpDataBuild.h"

namespace {

using qocvrpt::Column;
using qoivrpt::Def;

constexpr Def kDefs[] = {
    {"Duration", nullptr, 1, 0, QO_RP_REAL, qoivrpt::kDuration, 0},
    {"Percent Under", "% Under", 0, 7, QO_RP_REAL, qoivrpt::kNone, 0},
    {"Percent Over", "% Over", 0, 7, QO_RP_REAL, qoivrpt::kNone, 0},
};

// The table's lines from the sorted durations: line k holds the shortest duration under which
// more than k - 1 whole per cent of them lie.
void Table(const std::vector<double>& sorted, std::vector<double>& durations,
           std::vector<double>& under) {
  const size_t n = sorted.size();
  if (n == 0) {
    durations = {0.0};
    under = {100.0};
    return;
  }
  durations.assign(1, sorted.front());
  under.assign(1, 0.0);
  size_t i = 0;
  for (int k = 1; k <= 100; ++k) {
    const double prev = under.back();
    double pct = prev;
    while (std::trunc(pct) <= std::trunc(prev) && i < n) {
      ++i;
      pct = 100.0 * static_cast<double>(i) / static_cast<double>(n);
    }
    durations.push_back(sorted[i - 1]);
    under.push_back(pct);
  }
}

QoWord Distribution(const char* path, QoWord data, QoWord arg, QoTCvWalkFn collect, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  if (!rq->wantData) return qoivrpt::Describe(kDefs, std::size(kDefs), {}, err);
  auto* d = reinterpret_cast<QoTCvDefinition*>(data);
  double start = 0, stop = 0;
  if (!qocvrpt::Computed(d) || !qocvrpt::CoverageInterval(path, start, stop)) return 0;
  std::vector<double> all;
  QoTCvDurStats s{&all, 3, 0, HUGE_VAL, -HUGE_VAL, 0, 0, stop - start, {start, stop}};
  // appended in walk order and sorted once: a sorted insertion per duration grows with the
  // square of their number
  QoCvWalkPoints(HUGE_VAL, d->grid.regions, d->grid.computedLevel, collect, &s, err);
  if (err) return 0;
  std::sort(all.begin(), all.end());
  std::vector<Column> c = {{"Duration"}, {"Percent Under"}, {"Percent Over"}};
  Table(all, c[0].values, c[1].values);
  for (double u : c[1].values) c[2].values.push_back(100.0 - u);
  QoTRpDataBuilder b(err);
  QoTList* rows = b.Piece(start, stop);
  qocvrpt::EmitRows(rows, rq->elements, static_cast<int32_t>(c[0].values.size()), c, err);
  return b.Done();
}

QoWord CoverageGaps(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return Distribution(path, data, arg, QoCvGapStats, err);
}
QoWord Accesses(const char* path, QoWord data, QoWord arg, QoErr& err) {
  // the accesses' own durations: which asset each is of
  auto* d = reinterpret_cast<QoTCvDefinition*>(data);
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (rq && rq->wantData && !QoCvHoldAssetIntervals(path, d, true, err)) return 0;
  return Distribution(path, data, arg, QoCvDurationStats, err);
}

}  // namespace

namespace qocvrpt {

extern const QoTMethod kDurationProviders[] = {{"CoverageGaps", CoverageGaps, 0},
                                               {"Accesses", Accesses, 0}};
extern const int32_t kDurationProviderCount = static_cast<int32_t>(std::size(kDurationProviders));

}  // namespace qocvrpt

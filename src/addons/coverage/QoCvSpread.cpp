// Coverage spread over the processes of one run: at each level of points the regions are
// shared out in blocks of about equal work, each process searches its own, and then every
// process reads every other's points, so that all hold the whole grid, as one process would,
// for the figures of merit and reports that follow. The exchange itself is the platform's
// (PxCluster); this file only chooses the blocks and packs the points.
#include <string>
#include <vector>

#include "addons/coverage/QoCov.h"
#include "core/QoUtError.h"
#include "platform/PxCluster.h"
#include "time/QoUtInterval.h"

namespace {

constexpr char kSource[] = "QoCvSpread";

// The point items of region ri at level L, or null when the level has no points there.
QoTList* PointsAt(const QoTCvDefinition* d, int32_t ri, int32_t L) {
  auto* r = static_cast<QoTCvRegion*>(d->grid.regions->entries[ri]);
  int32_t kind = 0;
  QoErr e = 0;
  QoTList* items = QoCvLevelItems(r, L, &kind, e);
  if (!items || kind != 1 || !r->accesses || r->accesses->count == 0) return nullptr;
  return items;
}

// The points of the regions [begin, end) of the plan, in order.
std::vector<QoTCvPoint*> PointsOf(const QoTCvDefinition* d, const QoTCvSpreadPlan& plan, int32_t L, size_t begin,
                                  size_t end) {
  std::vector<QoTCvPoint*> points;
  for (size_t k = begin; k < end; ++k) {
    QoTList* items = PointsAt(d, plan.regions[k], L);
    for (int32_t i = 0; items && i < items->count; ++i) points.push_back(static_cast<QoTCvPoint*>(items->entries[i]));
  }
  return points;
}

}  // namespace

bool QoTCvSpreadPlan::Searches(int32_t region) const {
  if (!spread) return true;
  for (size_t k = begin; k < end; ++k)
    if (regions[k] == region) return true;
  // a region without points at the level is no one's block: its own pass runs everywhere
  for (int32_t r : regions)
    if (r == region) return false;
  return true;
}

QoTCvSpreadPlan QoCvSpreadPlan(const QoTCvDefinition* d, int32_t L) {
  QoTCvSpreadPlan plan;
  plan.spread = pyx::ClusterSpread() && L >= 1 && d && d->grid.regions;
  if (!plan.spread) return plan;
  // a region's work grows with its points and with the windows its points are searched in
  std::vector<double> cost;
  for (int32_t ri = 0; ri < d->grid.regions->count; ++ri) {
    QoTList* items = PointsAt(d, ri, L);
    if (!items) continue;
    auto* r = static_cast<QoTCvRegion*>(d->grid.regions->entries[ri]);
    double windows = 0;
    for (int32_t k = 0; k < r->accesses->count; ++k) {
      const auto* a = static_cast<const QoTUtInterval*>(r->accesses->entries[k]);
      windows += a->stop - a->start;
    }
    plan.regions.push_back(ri);
    cost.push_back(static_cast<double>(items->count) * (1.0 + windows));
  }
  plan.cost = cost;
  pyx::ClusterShare(cost, plan.regions.size(), plan.begin, plan.end);
  return plan;
}

QoErr QoCvSpreadExchange(const char* path, const QoTCvDefinition* d, int32_t L, const QoTCvSpreadPlan& plan,
                         QoErr result) {
  if (!plan.spread) return result;
  const std::string where = "the coverage of " + std::string(path ? path : "?") + " at level " + std::to_string(L);
  std::string why;
  if (result) {
    const char* t = QoUtErrorTextOf(__FILE__, result);
    why = "its search failed (error " + std::to_string(result) + ")" + (t ? std::string(": ") + t : std::string());
  }
  // this process's points, packed before the vote so that a point that cannot be written
  // fails the vote rather than the exchange
  std::vector<uint8_t> mine;
  const std::vector<QoWord> objects = QoCvStoreObjects(d);
  if (!result) {
    const std::vector<QoTCvPoint*> own = PointsOf(d, plan, L, plan.begin, plan.end);
    const std::vector<const QoTCvPoint*> view(own.begin(), own.end());
    std::string packWhy;
    if (!QoCvEncodePointBlock(view, objects, true, mine, packWhy)) why = "its points could not be packed: " + packWhy;
  }
  pyx::ClusterVote first;
  if (!pyx::ClusterAgree(why.empty(), where, why, false, &first)) {
    if (why.empty())
      QoUtErrorPostReason(QO_CV_ERR_COMPUTE, kSource, __LINE__, path,
                          ("process " + std::to_string(first.rank) +
                           (first.ok ? " stood elsewhere (" + first.where + ")" : " failed: " + first.reason))
                              .c_str());
    return result ? result : QO_CV_ERR_COMPUTE;
  }
  const auto all = pyx::ClusterGather(mine);
  const int size = pyx::ClusterSize();
  if (static_cast<int>(all.size()) != size) return QO_CV_ERR_COMPUTE;
  for (int r = 0; r < size; ++r) {
    if (r == pyx::ClusterRank()) continue;
    size_t b = 0, e = 0;
    pyx::ClusterShareFor(plan.cost, plan.regions.size(), r, size, b, e);
    std::string readWhy;
    if (!QoCvDecodePointBlock(all[static_cast<size_t>(r)], PointsOf(d, plan, L, b, e), objects, readWhy)) {
      // every process reads the same bytes: all fail here alike, and the run stops
      QoUtErrorPostReason(QO_CV_ERR_COMPUTE, kSource, __LINE__, path,
                          ("the points of process " + std::to_string(r) + " could not be read: " + readWhy).c_str());
      return QO_CV_ERR_COMPUTE;
    }
  }
  std::string said = where;
  said[0] = 'T';
  QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, kSource, __LINE__,
              "%s: %zu of the %zu regions with points searched by this process, the others' points read from %d "
              "processes",
              said.c_str(), plan.end - plan.begin, plan.regions.size(), size - 1);
  return 0;
}

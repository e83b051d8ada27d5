// Coverage spread over the processes of one run: at each level the work is shared out in
// blocks of about equal work (at level 0 the regions themselves, at the levels of points the
// regions' points), each process searches its own, and then every process reads every
// other's accesses, so that all hold the whole grid, as one process would, for the levels
// and the figures of merit and reports that follow. The exchange itself is the platform's
// (PxCluster); this file only chooses the blocks and packs the accesses, on the computation's
// threads.
#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "addons/coverage/QoCov.h"
#include "core/QoUtError.h"
#include "platform/PxCluster.h"
#include "time/QoUtInterval.h"

namespace {

constexpr char kSource[] = "QoCvSpread";

QoTCvRegion* RegionAt(const QoTCvDefinition* d, int32_t ri) {
  return static_cast<QoTCvRegion*>(d->grid.regions->entries[ri]);
}

// The point items of region ri at level L, or null when the level has no points there.
QoTList* PointsAt(const QoTCvDefinition* d, int32_t ri, int32_t L) {
  QoTCvRegion* r = RegionAt(d, ri);
  int32_t kind = 0;
  QoErr e = 0;
  QoTList* items = QoCvLevelItems(r, L, &kind, e);
  if (!items || kind != 1 || !r->accesses || r->accesses->count == 0) return nullptr;
  return items;
}

// The access lists the regions [begin, end) of the plan hold at the level, in order: at
// level 0 the regions' own, above it their points'.
std::vector<QoTList**> ListsOf(const QoTCvDefinition* d, const QoTCvSpreadPlan& plan, int32_t L,
                               size_t begin, size_t end) {
  std::vector<QoTList**> lists;
  for (size_t k = begin; k < end; ++k) {
    if (L == 0) {
      lists.push_back(&RegionAt(d, plan.regions[k])->accesses);
      continue;
    }
    QoTList* items = PointsAt(d, plan.regions[k], L);
    for (int32_t i = 0; items && i < items->count; ++i)
      lists.push_back(&static_cast<QoTCvPoint*>(items->entries[i])->accesses);
  }
  return lists;
}

// Runs fn(part) for each of `parts` parts, on as many threads as the computation uses.
template <typename Fn>
void OnThreads(size_t parts, Fn fn) {
  std::vector<std::thread> helpers;
  for (size_t k = 1; k < parts; ++k) helpers.emplace_back(fn, k);
  if (parts > 0) fn(0);
  for (std::thread& t : helpers) t.join();
}

void PutWord(std::vector<uint8_t>& out, uint64_t v) {
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
  out.insert(out.end(), b, b + 8);
}

// A block received: its bytes, not owned.
struct Bytes {
  const uint8_t* data;
  size_t size;
};

bool GetWord(const Bytes& in, size_t& pos, uint64_t& v) {
  if (pos > in.size || in.size - pos < 8) return false;
  v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(in.data[pos + i]) << (8 * i);
  pos += 8;
  return true;
}

// A process's block: the number of parts, each part's number of lists and bytes, then the
// parts' bytes, each the compact store of its lists one after the other. The parts are
// written side by side; the bytes are the same whatever their number.
bool Encode(const std::vector<QoTList**>& lists, const std::vector<QoWord>& objects,
            std::vector<uint8_t>& out, std::string& why) {
  const size_t threads = static_cast<size_t>(std::max(1, QoCvThreadCount()));
  const size_t parts = std::max<size_t>(1, std::min(threads, lists.size()));
  std::vector<std::vector<uint8_t>> bytes(parts);
  std::vector<std::string> whys(parts);
  std::vector<char> ok(parts, 1);
  OnThreads(parts, [&](size_t k) {
    const size_t b = lists.size() * k / parts, e = lists.size() * (k + 1) / parts;
    for (size_t i = b; i < e && ok[k]; ++i)
      ok[k] = QoCvEncodeAccesses(*lists[i], objects, true, bytes[k], whys[k]);
  });
  for (size_t k = 0; k < parts; ++k)
    if (!ok[k]) {
      why = whys[k];
      return false;
    }
  out.clear();
  PutWord(out, parts);
  for (size_t k = 0; k < parts; ++k) {
    PutWord(out, lists.size() * (k + 1) / parts - lists.size() * k / parts);
    PutWord(out, bytes[k].size());
  }
  for (const auto& b : bytes) out.insert(out.end(), b.begin(), b.end());
  return true;
}

// Reads a block into the lists, each replaced only when the whole block reads.
bool Decode(const Bytes& in, const std::vector<QoTList**>& lists,
            const std::vector<QoWord>& objects, std::string& why) {
  size_t pos = 0;
  uint64_t parts = 0;
  if (!GetWord(in, pos, parts) || parts > in.size / 16) {
    why = "the block ends before its parts";
    return false;
  }
  std::vector<uint64_t> counts(parts), sizes(parts);
  uint64_t items = 0, bytes = 0;
  for (uint64_t k = 0; k < parts; ++k) {
    if (!GetWord(in, pos, counts[k]) || !GetWord(in, pos, sizes[k])) {
      why = "the block ends before its parts";
      return false;
    }
    items += counts[k];
    bytes += sizes[k];
  }
  if (items != lists.size()) {
    why = "the block holds " + std::to_string(items) + " lists where " +
          std::to_string(lists.size()) + " were expected";
    return false;
  }
  if (bytes != in.size - pos) {
    why = "the block's parts do not add up to its bytes";
    return false;
  }
  std::vector<QoTList*> read(lists.size(), nullptr);
  bool ok = true;
  size_t item = 0;
  for (uint64_t k = 0; k < parts && ok; ++k) {
    const size_t end = pos + sizes[k];
    for (uint64_t i = 0; i < counts[k] && ok; ++i, ++item)
      ok = QoCvDecodeAccesses(in.data, end, pos, objects, &read[item], why);
    if (ok && pos != end) {
      why = "a part has bytes after its last list";
      ok = false;
    }
  }
  QoErr e = 0;
  for (size_t i = 0; i < lists.size(); ++i) {
    if (!ok) {
      QoUtListDelete(read[i], e);
      continue;
    }
    QoUtListDelete(*lists[i], e);
    *lists[i] = read[i];
  }
  return ok;
}

}  // namespace

bool QoTCvSpreadPlan::Searches(int32_t region) const {
  if (!spread) return true;
  for (size_t k = begin; k < end; ++k)
    if (regions[k] == region) return true;
  // a region that is no one's block at the level: its own pass runs everywhere
  for (int32_t r : regions)
    if (r == region) return false;
  return true;
}

QoTCvSpreadPlan QoCvSpreadPlan(const QoTCvDefinition* d, int32_t L) {
  QoTCvSpreadPlan plan;
  plan.spread = pyx::ClusterSpread() && L >= 0 && d && d->grid.regions;
  if (!plan.spread) return plan;
  std::vector<double> cost;
  for (int32_t ri = 0; ri < d->grid.regions->count; ++ri) {
    if (L == 0) {
      // the regions the pass searches, each about as much work as another
      if ((RegionAt(d, ri)->flags & 3) != 3) continue;
      plan.regions.push_back(ri);
      continue;
    }
    QoTList* items = PointsAt(d, ri, L);
    if (!items) continue;
    // a region's work grows with its points and with the windows its points are searched in
    QoTCvRegion* r = RegionAt(d, ri);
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

QoTList* QoCvSpreadRegionView(const QoTCvDefinition* d, const QoTCvSpreadPlan& plan, QoErr& err) {
  err = 0;
  if (!plan.spread) return nullptr;
  QoTList* view = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
  for (size_t k = plan.begin; view && !err && k < plan.end; ++k)
    QoUtListAddEntry(RegionAt(d, plan.regions[k]), view, err);
  return view;
}

QoErr QoCvSpreadExchange(const char* path, const QoTCvDefinition* d, int32_t L,
                         const QoTCvSpreadPlan& plan, QoErr result) {
  if (!plan.spread) return result;
  const std::string where =
      "the coverage of " + std::string(path ? path : "?") + " at level " + std::to_string(L);
  std::string why;
  if (result) {
    const char* t = QoUtErrorTextOf(__FILE__, result);
    why = "its search failed (error " + std::to_string(result) + ")" +
          (t ? std::string(": ") + t : std::string());
  }
  // this process's accesses, packed before the vote so that one that cannot be written fails
  // the vote rather than the exchange
  std::vector<uint8_t> mine;
  const std::vector<QoWord> objects = QoCvStoreObjects(d);
  if (!result) {
    std::string packWhy;
    if (!Encode(ListsOf(d, plan, L, plan.begin, plan.end), objects, mine, packWhy))
      why = "its accesses could not be packed: " + packWhy;
  }
  pyx::ClusterVote first;
  if (!pyx::ClusterAgree(why.empty(), where, why, false, &first)) {
    if (why.empty())
      QoUtErrorPost(
          QO_CV_ERR_COMPUTE, kSource, __LINE__, path,
          ("process " + std::to_string(first.rank) +
           (first.ok ? " stood elsewhere (" + first.where + ")" : " failed: " + first.reason))
              .c_str());
    return result ? result : QO_CV_ERR_COMPUTE;
  }
  const pyx::ClusterBlock all = pyx::ClusterGatherJoined(mine);
  const int size = pyx::ClusterSize();
  if (static_cast<int>(all.at.size()) != size + 1) return QO_CV_ERR_COMPUTE;
  for (int r = 0; r < size; ++r) {
    if (r == pyx::ClusterRank()) continue;
    size_t b = 0, e = 0;
    pyx::ClusterShareFor(plan.cost, plan.regions.size(), r, size, b, e);
    std::string readWhy;
    const Bytes block{
        all.bytes.get() + all.at[static_cast<size_t>(r)],
        static_cast<size_t>(all.at[static_cast<size_t>(r) + 1] - all.at[static_cast<size_t>(r)])};
    if (!Decode(block, ListsOf(d, plan, L, b, e), objects, readWhy)) {
      // every process reads the same bytes: all fail here alike, and the run stops
      QoUtErrorPost(
          QO_CV_ERR_COMPUTE, kSource, __LINE__, path,
          ("the accesses of process " + std::to_string(r) + " could not be read: " + readWhy)
              .c_str());
      return QO_CV_ERR_COMPUTE;
    }
  }
  std::string said = where;
  said[0] = 'T';
  QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, kSource, __LINE__,
              L == 0 ? "%s: %zu of the %zu regions searched by this process, the others' accesses "
                       "read from %d "
                       "processes"
                     : "%s: %zu of the %zu regions with points searched by this process, the "
                       "others' points read "
                       "from %d processes",
              said.c_str(), plan.end - plan.begin, plan.regions.size(), size - 1);
  return 0;
}

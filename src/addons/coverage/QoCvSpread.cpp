// Coverage spread over the processes of one run: at each level the work is shared out in
// blocks of about equal work (at level 0 the regions themselves, at the levels of points the
// regions' points), each process searches its own, and then every process reads every
// other's accesses, so that all hold the whole grid, as one process would, for the levels
// and the figures of merit and reports that follow. The exchange itself is the platform's
// (PxCluster); this file only chooses the blocks and packs the accesses, on the computation's
// threads.
#include <zlib.h>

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

// What the regions [begin, end) of the plan hold at the level, in order: at level 0 the
// regions' own access lists, above it their points.
struct Items {
  std::vector<QoTList**> lists;
  std::vector<QoTCvPoint*> points;
  size_t size() const { return lists.size() + points.size(); }
};

Items ItemsOf(const QoTCvDefinition* d, const QoTCvSpreadPlan& plan, int32_t L, size_t begin,
              size_t end) {
  Items items;
  for (size_t k = begin; k < end; ++k) {
    if (L == 0) {
      items.lists.push_back(&RegionAt(d, plan.regions[k])->accesses);
      continue;
    }
    QoTList* at = PointsAt(d, plan.regions[k], L);
    for (int32_t i = 0; at && i < at->count; ++i)
      items.points.push_back(static_cast<QoTCvPoint*>(at->entries[i]));
  }
  return items;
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

// The check a part's bytes carry: the CRC-32 of zlib.
uint64_t Checksum(const uint8_t* bytes, size_t size) {
  return crc32_z(crc32_z(0, nullptr, 0), bytes, size);
}

bool GetWord(const Bytes& in, size_t& pos, uint64_t& v) {
  if (pos > in.size || in.size - pos < 8) return false;
  v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(in.data[pos + i]) << (8 * i);
  pos += 8;
  return true;
}

// How a block carries points: each a list in the exchange's form (QoCvEncodeAccesses with
// its times exact), or, when every process names the definition's objects by the same
// indices, a point at rest as its store's bytes, which the others put in place as they are.
enum Form : uint64_t { kLists = 0, kStores = 1 };
// the mark before each point of a block of stores
constexpr uint8_t kStore = 0, kList = 1;

// One item of a process's own block.
bool EncodeItem(const Items& items, size_t i, Form form, const std::vector<QoWord>& objects,
                std::vector<uint8_t>& out, std::string& why) {
  if (i < items.lists.size()) return QoCvEncodeAccesses(*items.lists[i], objects, true, out, why);
  const QoTCvPoint* p = items.points[i - items.lists.size()];
  if (form == kStores) {
    size_t size = 0;
    if (const uint8_t* store = QoCvRestStore(p, size)) {
      out.push_back(kStore);
      PutWord(out, size);
      out.insert(out.end(), store, store + size);
      return true;
    }
    // a point that stayed a list (one the store cannot hold) goes as a list
    out.push_back(kList);
  }
  return QoCvEncodeAccesses(QoCvPointAccesses(p), objects, true, out, why);
}

// A process's block: the form (with kStores, the number of the definition's objects and the
// index this process names each by), the number of parts, each part's number of items, bytes
// and checksum, then the parts' bytes, the items one after the other. The parts are written
// side by side; the bytes are the same whatever their number. The checksums let a process tell
// a part that arrived otherwise than it was sent, whose stores would read as no access.
bool Encode(const Items& items, Form form, const std::vector<QoWord>& objects,
            const std::vector<uint64_t>& indices, std::vector<uint8_t>& out, std::string& why) {
  const size_t threads = static_cast<size_t>(std::max(1, QoCvThreadCount()));
  const size_t n = items.size();
  const size_t parts = std::max<size_t>(1, std::min(threads, n));
  std::vector<std::vector<uint8_t>> bytes(parts);
  std::vector<std::string> whys(parts);
  std::vector<char> ok(parts, 1);
  std::vector<uint64_t> sums(parts);
  OnThreads(parts, [&](size_t k) {
    const size_t b = n * k / parts, e = n * (k + 1) / parts;
    for (size_t i = b; i < e && ok[k]; ++i)
      ok[k] = EncodeItem(items, i, form, objects, bytes[k], whys[k]);
    sums[k] = Checksum(bytes[k].data(), bytes[k].size());
  });
  for (size_t k = 0; k < parts; ++k)
    if (!ok[k]) {
      why = whys[k];
      return false;
    }
  out.clear();
  PutWord(out, form);
  if (form == kStores) {
    PutWord(out, indices.size());
    for (uint64_t x : indices) PutWord(out, x);
  }
  PutWord(out, parts);
  for (size_t k = 0; k < parts; ++k) {
    PutWord(out, n * (k + 1) / parts - n * k / parts);
    PutWord(out, bytes[k].size());
    PutWord(out, sums[k]);
  }
  for (const auto& b : bytes) out.insert(out.end(), b.begin(), b.end());
  return true;
}

// The form of a block and, for stores, the indices its process names the objects by; pos is
// left at its parts.
bool ReadForm(const Bytes& in, size_t& pos, uint64_t& form, std::vector<uint64_t>& indices,
              std::string& why) {
  pos = 0;
  indices.clear();
  uint64_t count = 0;
  if (!GetWord(in, pos, form) || (form != kLists && form != kStores) ||
      (form == kStores && (!GetWord(in, pos, count) || count > in.size / 8))) {
    why = "the block ends before its form, or has none";
    return false;
  }
  for (uint64_t k = 0; k < count; ++k) {
    uint64_t x = 0;
    if (!GetWord(in, pos, x)) {
      why = "the block ends before its objects";
      return false;
    }
    indices.push_back(x);
  }
  return true;
}

// What one item of a block read holds until the whole block has read.
struct Read {
  QoTList* list = nullptr;
  const uint8_t* store = nullptr;  // a store at rest, in the received block
  size_t storeSize = 0;
};

// Reads a block into the items, each replaced only when the whole block reads.
bool Decode(const Bytes& in, const Items& items, const std::vector<QoWord>& objects,
            std::string& why) {
  size_t pos = 0;
  uint64_t form = 0, parts = 0;
  std::vector<uint64_t> indices;
  if (!ReadForm(in, pos, form, indices, why)) return false;
  if (!GetWord(in, pos, parts) || parts > in.size / 24) {
    why = "the block ends before its parts";
    return false;
  }
  std::vector<uint64_t> counts(parts), sizes(parts), sums(parts);
  uint64_t n = 0, bytes = 0;
  for (uint64_t k = 0; k < parts; ++k) {
    if (!GetWord(in, pos, counts[k]) || !GetWord(in, pos, sizes[k]) || !GetWord(in, pos, sums[k])) {
      why = "the block ends before its parts";
      return false;
    }
    // summed without overflow: no part holds more than the block
    if (counts[k] > items.size() - n || sizes[k] > in.size - bytes) {
      why = "the block's parts hold more items or bytes than the block";
      return false;
    }
    n += counts[k];
    bytes += sizes[k];
  }
  if (n != items.size()) {
    why = "the block holds " + std::to_string(n) + " items where " + std::to_string(items.size()) +
          " were expected";
    return false;
  }
  if (bytes != in.size - pos) {
    why = "the block's parts do not add up to its bytes";
    return false;
  }
  for (uint64_t k = 0, at = pos; k < parts; at += sizes[k++])
    if (Checksum(in.data + at, sizes[k]) != sums[k]) {
      why = "part " + std::to_string(k) + " of the block is not the one its process sent (its " +
            std::to_string(sizes[k]) + " bytes do not match their checksum)";
      return false;
    }
  std::vector<Read> read(items.size());
  bool ok = true;
  size_t item = 0;
  for (uint64_t k = 0; k < parts && ok; ++k) {
    const size_t end = pos + sizes[k];
    for (uint64_t i = 0; i < counts[k] && ok; ++i, ++item) {
      Read& r = read[item];
      const bool point = item >= items.lists.size();
      if (point && form == kStores) {
        if (pos >= end) {
          why = "a part ends before its point";
          ok = false;
          break;
        }
        if (in.data[pos++] == kStore) {
          uint64_t size = 0;
          const Bytes part{in.data, end};
          ok = GetWord(part, pos, size) && size > 0 && size <= end - pos;
          if (!ok) {
            why = "a point's store is cut short";
            break;
          }
          r.store = in.data + pos;
          r.storeSize = size;
          pos += size;
          continue;
        }
        if (in.data[pos - 1] != kList) {
          why = "a point is neither a store nor a list";
          ok = false;
          break;
        }
      }
      ok = QoCvDecodeAccesses(in.data, end, pos, objects, &r.list, why);
    }
    if (ok && pos != end) {
      why = "a part has bytes after its last item";
      ok = false;
    }
  }
  QoErr e = 0;
  for (size_t i = 0; ok && i < items.size(); ++i) {
    Read& r = read[i];
    if (i < items.lists.size()) {
      QoUtListDelete(*items.lists[i], e);
      *items.lists[i] = r.list;
      r.list = nullptr;
      continue;
    }
    QoTCvPoint* p = items.points[i - items.lists.size()];
    if (r.store) {
      if (!QoCvInstallRestStore(p, r.store, r.storeSize)) {
        why = "a point's store could not be put in place (no memory for it)";
        ok = false;
      }
      continue;
    }
    // a list, sealed with the level
    QoCvClearPoint(p);
    p->accesses = r.list;
    r.list = nullptr;
  }
  for (Read& r : read) QoUtListDelete(r.list, e);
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
  // the objects named in the stores at rest in the definition's order, before any point is
  // sealed, so that the processes name them alike
  std::vector<uint64_t> indices;
  QoCvRestObjectIndices(QoCvStoreObjects(d), indices);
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
    // a region's work grows with its points and with the windows its points are searched in;
    // its own part (its assets grouped, their lanes and screens) is about that of 24 points,
    // which tells at the first levels, where most regions hold a few points and a polar cap
    // hundreds
    QoTCvRegion* r = RegionAt(d, ri);
    double windows = 0;
    for (int32_t k = 0; k < r->accesses->count; ++k) {
      const auto* a = static_cast<const QoTUtInterval*>(r->accesses->entries[k]);
      windows += a->stop - a->start;
    }
    constexpr double kRegionPoints = 24;
    plan.regions.push_back(ri);
    cost.push_back((static_cast<double>(items->count) + kRegionPoints) * (1.0 + windows));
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

namespace {

// One round of the exchange in the given form: this process's block packed, the vote, the
// gather. False (said) when a process failed; `all` holds every block otherwise.
QoErr ExchangeRound(const char* path, const QoTCvDefinition* d, int32_t L,
                    const QoTCvSpreadPlan& plan, QoErr result, Form form,
                    const std::vector<QoWord>& objects, const std::vector<uint64_t>& indices,
                    pyx::ClusterBlock& all) {
  const std::string where = "the coverage of " + std::string(path ? path : "?") + " at level " +
                            std::to_string(L) +
                            (L > 0 && form == kLists ? ", its points as lists" : "");
  std::string why;
  if (result) {
    const char* t = QoUtErrorTextOf(__FILE__, result);
    why = "its search failed (error " + std::to_string(result) + ")" +
          (t ? std::string(": ") + t : std::string());
  }
  // this process's accesses, packed before the vote so that one that cannot be written fails
  // the vote rather than the exchange
  std::vector<uint8_t> mine;
  if (!result) {
    std::string packWhy;
    if (!Encode(ItemsOf(d, plan, L, plan.begin, plan.end), form, objects, indices, mine, packWhy))
      why = "its accesses could not be packed: " + packWhy;
  }
  pyx::ClusterTrace("packed " + std::to_string(mine.size()) + " bytes");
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
  all = pyx::ClusterGatherJoined(mine);
  pyx::ClusterTrace("gathered");
  if (static_cast<int>(all.at.size()) != pyx::ClusterSize() + 1) return QO_CV_ERR_COMPUTE;
  return 0;
}

Bytes BlockOf(const pyx::ClusterBlock& all, int r) {
  const auto k = static_cast<size_t>(r);
  return {all.bytes.get() + all.at[k], static_cast<size_t>(all.at[k + 1] - all.at[k])};
}

}  // namespace

QoErr QoCvSpreadExchange(const char* path, const QoTCvDefinition* d, int32_t L,
                         const QoTCvSpreadPlan& plan, QoErr result) {
  if (!plan.spread) return result;
  pyx::ClusterTrace("exchange level " + std::to_string(L) + ": searched");
  const std::vector<QoWord> objects = QoCvStoreObjects(d);
  const int size = pyx::ClusterSize();
  // points go as their stores at rest when every process names the objects alike; each block
  // says how its process does (or that it sends lists), so every process comes to the same
  // verdict, and should they differ the points go once more as lists
  std::vector<uint64_t> indices;
  Form form = L > 0 && QoCvRestObjectIndices(objects, indices) ? kStores : kLists;
  pyx::ClusterBlock all;
  if (QoErr e = ExchangeRound(path, d, L, plan, result, form, objects, indices, all)) return e;
  if (L > 0) {
    bool alike = true;
    std::vector<uint64_t> first;
    for (int r = 0; r < size && alike; ++r) {
      size_t pos = 0;
      uint64_t theirs = 0;
      std::vector<uint64_t> named;
      std::string why;
      alike = ReadForm(BlockOf(all, r), pos, theirs, named, why) && theirs == kStores &&
              (r == 0 || named == first);
      if (r == 0) first = std::move(named);
    }
    if (!alike) {
      form = kLists;
      if (QoErr e = ExchangeRound(path, d, L, plan, 0, form, objects, indices, all)) return e;
    }
  }
  for (int r = 0; r < size; ++r) {
    if (r == pyx::ClusterRank()) continue;
    size_t b = 0, e = 0;
    pyx::ClusterShareFor(plan.cost, plan.regions.size(), r, size, b, e);
    std::string readWhy;
    if (!Decode(BlockOf(all, r), ItemsOf(d, plan, L, b, e), objects, readWhy)) {
      // the others read the same bytes and fail alike, but the sender never reads its own:
      // the next agreement (every exchange and every command begins with one) finds the
      // processes apart, and every one stops there
      QoUtErrorPost(
          QO_CV_ERR_COMPUTE, kSource, __LINE__, path,
          ("the accesses of process " + std::to_string(r) + " could not be read: " + readWhy)
              .c_str());
      return QO_CV_ERR_COMPUTE;
    }
  }
  pyx::ClusterTrace("read");
  std::string said =
      "The coverage of " + std::string(path ? path : "?") + " at level " + std::to_string(L);
  if (L == 0)
    QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, kSource, __LINE__,
                "%s: %zu of the %zu regions searched by this process, the others' accesses read "
                "from %d processes",
                said.c_str(), plan.end - plan.begin, plan.regions.size(), size - 1);
  else
    QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, kSource, __LINE__,
                "%s: %zu of the %zu regions with points searched by this process, the others' "
                "points read from %d processes %s",
                said.c_str(), plan.end - plan.begin, plan.regions.size(), size - 1,
                form == kStores ? "as they are stored"
                                : "as lists (the processes name the assets by other indices)");
  return 0;
}

namespace {

// A list shorter than this is worked out whole by every process: its exchange would cost
// more than sharing its work saves.
constexpr size_t kLeastShared = 64;

}  // namespace

bool QoCvSpreadShares(size_t count) {
  return pyx::ClusterSpread() && !pyx::ClusterStopped() && count >= kLeastShared;
}

int QoCvSpreadItems(const std::string& where, size_t count, const std::vector<double>& cost,
                    const QoTCvSpreadWork& w) {
  if (!QoCvSpreadShares(count)) {
    if (count) w.work(0, count);
    return 1;
  }
  const int size = pyx::ClusterSize(), rank = pyx::ClusterRank();
  size_t begin = 0, end = 0;
  pyx::ClusterShare(cost, count, begin, end);
  if (end > begin) w.work(begin, end);
  std::vector<uint8_t> mine;
  w.pack(begin, end, mine);
  pyx::ClusterTrace(where + ": items " + std::to_string(begin) + " to " + std::to_string(end) +
                    " of " + std::to_string(count) + " worked out here");
  // once the processes stand apart (one failed before this step, which the run's next
  // agreement says), each works out the whole list alone
  pyx::ClusterVote first;
  pyx::ClusterBlock all;
  if (pyx::ClusterAgree(true, where, "", false, &first)) all = pyx::ClusterGatherJoined(mine);
  const bool gathered = all.at.size() == static_cast<size_t>(size) + 1;
  for (int r = 0; r < size; ++r) {
    size_t b = 0, e = 0;
    pyx::ClusterShareFor(cost, count, r, size, b, e);
    if (r == rank || b == e) continue;
    std::string why;
    const auto k = static_cast<size_t>(r);
    if (gathered && w.unpack(b, e, all.bytes.get() + all.at[k],
                             static_cast<size_t>(all.at[k + 1] - all.at[k]), why))
      continue;
    if (gathered)
      QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, kSource, __LINE__,
                  "%s: the block of process %d could not be read (%s); it is worked out here",
                  where.c_str(), r, why.c_str());
    w.work(b, e);
  }
  return gathered ? size : 1;
}

bool QoCvSpreadPackForTest(const std::vector<QoTList**>& lists,
                           const std::vector<QoTCvPoint*>& points, bool stores,
                           const std::vector<QoWord>& objects, std::vector<uint8_t>& out,
                           std::string& why) {
  std::vector<uint64_t> indices;
  const Form form = stores && QoCvRestObjectIndices(objects, indices) ? kStores : kLists;
  return Encode(Items{lists, points}, form, objects, indices, out, why);
}

bool QoCvSpreadReadForTest(const uint8_t* bytes, size_t size, const std::vector<QoTList**>& lists,
                           const std::vector<QoTCvPoint*>& points,
                           const std::vector<QoWord>& objects, std::string& why) {
  return Decode(Bytes{bytes, size}, Items{lists, points}, objects, why);
}

double QoCvPointWork(const QoTCvPoint* p) {
  if (!p) return 1;
  size_t size = 0;
  if (QoCvRestStore(p, size)) return 1.0 + static_cast<double>(size);
  // a list: about as many bytes an access as a store holds
  return 1.0 + (p->accesses ? 4.0 * p->accesses->count : 0.0);
}

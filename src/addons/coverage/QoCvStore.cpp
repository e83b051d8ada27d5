// The compact form of a point's accesses: the union of its assets' intervals as a step
// function of the number of assets in view, with each asset's intervals as indices into it.
// The layout is set out in QoCov.h; times go through it to the last bit.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "addons/coverage/QoCov.h"
#include "core/QoUtError.h"
#include "platform/PxWorkers.h"

namespace {

using Iv = QoTUtInterval;

constexpr uint8_t kPerAsset = 1, kKinds = 2, kHasList = 4, kKnownFlags = 7;
// A point's store at rest may hold its times as whole microseconds (each asset's first start
// and last stop exactly): the crossings are refined to a microsecond, and the reports print
// milliseconds. Its counts are then not written: the intervals give them.
constexpr uint8_t kTicks = 8;
// A point at rest in ticks may hold its step function alone (with kTicks, never with kPerAsset):
// for each transition the accesses that start and stop there, no intervals, no objects.
constexpr uint8_t kSteps = 16;
constexpr double kTicksPerSecond = 1e6;
// The times whose ticks a double holds exactly (2^53 microseconds).
constexpr double kMostSeconds = 9.007e9;

// A double's bits as an unsigned number that rises with the double (negative ones reversed):
// the transitions' differences are then whole numbers that the varints keep short.
uint64_t Ordered(double t) {
  uint64_t u = 0;
  std::memcpy(&u, &t, sizeof u);
  return (u >> 63) ? ~u : (u | (uint64_t{1} << 63));
}

double FromOrdered(uint64_t u) {
  u = (u >> 63) ? (u & ~(uint64_t{1} << 63)) : ~u;
  double t = 0;
  std::memcpy(&t, &u, sizeof t);
  return t;
}

void Put(std::vector<uint8_t>& out, uint64_t v) { QoCvPutCount(out, v); }

uint64_t ZigZag(int64_t v) {
  return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}
int64_t UnZigZag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

struct Reader {
  const uint8_t* bytes;
  size_t size, pos;
  bool bad = false;

  uint64_t Get() {
    uint64_t v = 0;
    const uint8_t* at = bytes + std::min(pos, size);
    if (QoCvGetCount(at, bytes + size, v)) {
      pos = static_cast<size_t>(at - bytes);
      return v;
    }
    pos = static_cast<size_t>(at - bytes);
    bad = true;
    return 0;
  }
  uint8_t Byte() {
    if (pos >= size) {
      bad = true;
      return 0;
    }
    return bytes[pos++];
  }
};

// Reads a point's header and its step function; the reader is left at the intervals.
bool ReadSteps(Reader& r, uint8_t& flags, std::vector<uint64_t>& times,
               std::vector<QoTCvStep>* steps, std::string& why) {
  flags = r.Byte();
  if (r.bad || (flags & ~kKnownFlags) || ((flags & kKinds) && !(flags & kPerAsset))) {
    why = r.bad ? "the store ends before a point's header"
                : "a point's header has flags this program does not know";
    return false;
  }
  const uint64_t n = r.Get();
  if (r.bad || n > r.size || (n > 0 && !(flags & kHasList))) {
    why =
        "a point's number of transitions is cut short, larger than its bytes or of a point without "
        "accesses";
    return false;
  }
  times.resize(n);
  if (steps) steps->resize(n);
  uint64_t at = 0, last = 0;
  for (uint64_t k = 0; k < n; ++k) {
    const uint64_t dt = r.Get();
    const uint64_t count = r.Get();
    if (r.bad || (k > 0 && dt == 0) || at + dt < at || count > INT32_MAX) {
      why = "a point's transitions are cut short or out of order";
      return false;
    }
    at += dt;
    if (std::isnan(FromOrdered(at))) {
      why = "a point's transition is no time";
      return false;
    }
    times[k] = at;
    last = count;
    if (steps) (*steps)[k] = {FromOrdered(at), static_cast<int32_t>(count)};
  }
  // every access has ended after the last transition
  if (last != 0) {
    why = "a point's step function does not end with no access open";
    return false;
  }
  return true;
}

}  // namespace

void QoCvPutCount(std::vector<uint8_t>& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<uint8_t>(v));
}

bool QoCvGetCount(const uint8_t*& at, const uint8_t* end, uint64_t& v) {
  uint64_t x = 0;
  for (int shift = 0; shift < 64 && at < end; shift += 7) {
    const uint8_t b = *at++;
    // a last byte of 0 after the first, or bits beyond the 64th, is no count the writer makes
    if ((shift == 63 && b > 1) || (shift > 0 && b == 0)) return false;
    x |= static_cast<uint64_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) {
      v = x;
      return true;
    }
  }
  return false;
}

std::vector<QoWord> QoCvStoreObjects(const QoTCvDefinition* d) {
  std::vector<QoWord> out;
  auto add = [&](QoWord o) {
    if (o && std::find(out.begin(), out.end(), o) == out.end()) out.push_back(o);
  };
  for (int32_t k = 0; d && d->assets && k < d->assets->count; ++k) {
    auto* a = static_cast<const QoTCvAsset*>(d->assets->entries[k]);
    add(a->object);
    for (int32_t j = 0; a->subAssets && j < a->subAssets->count; ++j)
      add(static_cast<const QoTCvAsset*>(a->subAssets->entries[j])->object);
  }
  return out;
}

namespace {

// Writes the intervals of the list in its order: each end as the index transitionOf(time)
// gives, the object as indexOf(object, index) names it. False for an object it cannot name.
template <typename TransitionOf, typename IndexOf>
bool PutIntervals(const QoTList* accesses, TransitionOf transitionOf, const IndexOf& indexOf,
                  bool kinds, std::vector<uint8_t>& out) {
  const int32_t n = accesses ? accesses->count : 0;
  Put(out, static_cast<uint64_t>(n));
  int64_t previous = 0;
  for (int32_t i = 0; i < n; ++i) {
    auto* iv = static_cast<const Iv*>(accesses->entries[i]);
    const int64_t start = transitionOf(iv->start), stop = transitionOf(iv->stop);
    uint64_t object = 0;
    if (!indexOf(reinterpret_cast<QoWord>(iv->extra), object)) return false;
    Put(out, ZigZag(start - previous));
    Put(out, static_cast<uint64_t>(stop - start));
    Put(out, object);
    if (kinds) out.push_back(static_cast<uint8_t>(iv->kind));
    previous = start;
  }
  return true;
}

// Writes the point's store; indexOf(object, index) names an interval's object by its index.
template <typename IndexOf>
bool Encode(const QoTList* accesses, IndexOf indexOf, bool perAsset, std::vector<uint8_t>& out,
            std::string& why) {
  const int32_t n = accesses ? accesses->count : 0;
  // every start and stop, with the change it makes to the number in view (the scratch of the
  // last point written, kept for the next)
  thread_local std::vector<std::pair<uint64_t, int32_t>> ends;
  thread_local std::vector<uint64_t> times;
  thread_local std::vector<int32_t> counts;
  ends.clear();
  times.clear();
  counts.clear();
  ends.reserve(2 * static_cast<size_t>(n));
  bool kinds = false;
  for (int32_t i = 0; i < n; ++i) {
    auto* iv = static_cast<const Iv*>(accesses->entries[i]);
    if (std::isnan(iv->start) || std::isnan(iv->stop) || iv->stop < iv->start) {
      why = "an access has no time or ends before it starts";
      return false;
    }
    ends.emplace_back(Ordered(iv->start), +1);
    ends.emplace_back(Ordered(iv->stop), -1);
    kinds = kinds || iv->kind != QO_INTERVAL_CLOSED;
  }
  std::sort(ends.begin(), ends.end());
  int32_t inView = 0;
  for (const auto& e : ends) {
    inView += e.second;
    if (times.empty() || times.back() != e.first) {
      times.push_back(e.first);
      counts.push_back(inView);
    } else {
      counts.back() = inView;
    }
  }
  uint8_t flags = accesses ? kHasList : 0;
  if (perAsset) flags |= kPerAsset | (kinds ? kKinds : 0);
  out.push_back(flags);
  Put(out, times.size());
  uint64_t last = 0;
  for (size_t k = 0; k < times.size(); ++k) {
    Put(out, times[k] - last);
    Put(out, static_cast<uint64_t>(counts[k]));
    last = times[k];
  }
  if (!perAsset) return true;
  const auto index = [&](double t) {
    return static_cast<int64_t>(std::lower_bound(times.begin(), times.end(), Ordered(t)) -
                                times.begin());
  };
  if (PutIntervals(accesses, index, indexOf, kinds, out)) return true;
  why = "an access belongs to an object that is not among the definition's assets";
  return false;
}

// Reads a point's store into its intervals, in the order written; objectAt(index, object)
// gives an interval's object back. `hasList` tells a point with a list from one without.
template <typename ObjectAt>
bool Decode(Reader& r, ObjectAt objectAt, std::vector<Iv>& ivs, bool& hasList, std::string& why) {
  uint8_t flags = 0;
  // the last point's scratch, kept for the next: a grid reads many small points
  thread_local std::vector<uint64_t> times;
  thread_local std::vector<QoTCvStep> steps;
  thread_local std::vector<int64_t> change;
  thread_local std::vector<char> used;
  ivs.clear();
  if (!ReadSteps(r, flags, times, &steps, why)) return false;
  if (!(flags & kPerAsset)) {
    why = "the store holds the point's step function alone, not its assets' intervals";
    return false;
  }
  const uint64_t n = r.Get();
  if (r.bad || n > r.size || n > INT32_MAX) {
    why = "a point's number of intervals is cut short or larger than its bytes";
    return false;
  }
  hasList = (flags & kHasList) != 0;
  if (!hasList && n > 0) {
    why = "a point without a list holds intervals";
    return false;
  }
  ivs.reserve(n);
  // the changes the intervals make at each transition, to be checked against its count
  change.assign(times.size(), 0);
  used.assign(times.size(), 0);
  int64_t start = 0;
  bool notClosed = false;
  const auto most = static_cast<int64_t>(times.size());
  for (uint64_t i = 0; i < n; ++i) {
    const int64_t step = UnZigZag(r.Get());
    const uint64_t length = r.Get(), object = r.Get();
    const int32_t kind = (flags & kKinds) ? static_cast<int32_t>(r.Byte())
                                          : static_cast<int32_t>(QO_INTERVAL_CLOSED);
    // a step or a length that leaves the transitions is refused before it is added
    const bool inside = step > -most && step < most && length < times.size();
    if (inside) start += step;
    const int64_t stop = inside ? start + static_cast<int64_t>(length) : -1;
    QoWord owner = 0;
    if (r.bad || !inside || start < 0 || stop < start || stop >= most || !objectAt(object, owner) ||
        kind > QO_INTERVAL_OPEN_STOP) {
      why = r.bad ? "a point's intervals are cut short"
                  : "a point's interval points outside its transitions or assets";
      return false;
    }
    ++change[static_cast<size_t>(start)], --change[static_cast<size_t>(stop)];
    used[static_cast<size_t>(start)] = used[static_cast<size_t>(stop)] = 1;
    Iv iv{};
    iv.start = FromOrdered(times[static_cast<size_t>(start)]);
    iv.stop = FromOrdered(times[static_cast<size_t>(stop)]);
    iv.kind = kind;
    iv.extra = reinterpret_cast<void*>(owner);
    notClosed = notClosed || kind != QO_INTERVAL_CLOSED;
    ivs.push_back(iv);
  }
  if ((flags & kKinds) && !notClosed) {
    why = "a point's header gives kinds to intervals that are all closed";
    return false;
  }
  int64_t open = 0;
  for (size_t k = 0; k < times.size(); ++k) {
    open += change[k];
    if (!used[k] || open != steps[k].count) {
      why = "a point's step function does not match its intervals";
      return false;
    }
  }
  return true;
}

// The intervals as an owning list laid out in one run (null without memory).
QoTList* PackedList(const std::vector<Iv>& ivs) {
  QoErr err = 0;
  QoTList* list = QoCvNewPackedAccessList(static_cast<int32_t>(ivs.size()), err);
  for (size_t i = 0; list && i < ivs.size(); ++i) *static_cast<Iv*>(list->entries[i]) = ivs[i];
  return list;
}

// Looks an object up in the definition's objects.
struct InObjects {
  const std::vector<QoWord>& objects;
  bool operator()(QoWord o, uint64_t& index) const {
    const auto at = std::find(objects.begin(), objects.end(), o);
    index = static_cast<uint64_t>(at - objects.begin());
    return at != objects.end();
  }
  bool operator()(uint64_t index, QoWord& o) const {
    if (index >= objects.size()) return false;
    o = objects[index];
    return true;
  }
};

}  // namespace

bool QoCvEncodeAccesses(const QoTList* accesses, const std::vector<QoWord>& objects, bool perAsset,
                        std::vector<uint8_t>& out, std::string& why) {
  return Encode(accesses, InObjects{objects}, perAsset, out, why);
}

bool QoCvDecodeSteps(const uint8_t* bytes, size_t size, size_t& pos, std::vector<QoTCvStep>& steps,
                     std::string& why) {
  Reader r{bytes, size, pos};
  uint8_t flags = 0;
  std::vector<uint64_t> times;
  if (!ReadSteps(r, flags, times, &steps, why)) return false;
  if (flags & kPerAsset) {
    // the intervals are skipped
    const uint64_t n = r.Get();
    for (uint64_t i = 0; i < n && !r.bad; ++i) {
      r.Get(), r.Get(), r.Get();
      if (flags & kKinds) r.Byte();
    }
    if (r.bad) {
      why = "a point's intervals are cut short";
      return false;
    }
  }
  pos = r.pos;
  return true;
}

bool QoCvDecodeAccesses(const uint8_t* bytes, size_t size, size_t& pos,
                        const std::vector<QoWord>& objects, QoTList** accesses, std::string& why) {
  *accesses = nullptr;
  Reader r{bytes, size, pos};
  thread_local std::vector<Iv> ivs;
  bool hasList = false;
  if (!Decode(r, InObjects{objects}, ivs, hasList, why)) return false;
  if (hasList) {
    *accesses = PackedList(ivs);
    if (!*accesses) {
      why = "no memory for a point's intervals";
      return false;
    }
  }
  pos = r.pos;
  return true;
}

bool QoCvEncodePointBlock(const std::vector<const QoTCvPoint*>& points,
                          const std::vector<QoWord>& objects, bool perAsset,
                          std::vector<uint8_t>& out, std::string& why) {
  out.clear();
  Put(out, points.size());
  std::vector<uint8_t> one;
  for (const QoTCvPoint* p : points) {
    one.clear();
    if (!QoCvEncodeAccesses(QoCvPointAccesses(p), objects, perAsset, one, why)) return false;
    Put(out, one.size());
    out.insert(out.end(), one.begin(), one.end());
  }
  return true;
}

bool QoCvDecodePointBlock(const std::vector<uint8_t>& block, const std::vector<QoTCvPoint*>& points,
                          const std::vector<QoWord>& objects, std::string& why) {
  Reader r{block.data(), block.size(), 0};
  const uint64_t n = r.Get();
  if (r.bad || n != points.size()) {
    why = r.bad ? "the block ends before its number of points"
                : "the block holds another number of points";
    return false;
  }
  // read whole before any point changes
  std::vector<QoTList*> lists(points.size(), nullptr);
  bool ok = true;
  for (size_t i = 0; i < points.size() && ok; ++i) {
    const uint64_t length = r.Get();
    if (r.bad || length > r.size - r.pos) {
      why = "the block ends inside a point";
      ok = false;
      break;
    }
    size_t pos = r.pos;
    ok = QoCvDecodeAccesses(block.data(), r.pos + length, pos, objects, &lists[i], why) &&
         pos == r.pos + length;
    if (ok)
      r.pos = pos;
    else if (why.empty())
      why = "a point's store is shorter than the length the block gives it";
  }
  if (ok && r.pos != block.size()) {
    why = "the block has bytes after its last point";
    ok = false;
  }
  QoErr e = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    if (!ok) {
      QoUtListDelete(lists[i], e);
      continue;
    }
    if (!points[i]) continue;
    QoCvClearPoint(points[i]);
    points[i]->accesses = lists[i];
  }
  return ok;
}

int64_t QoCvCompactStoreBytes(const QoTCvDefinition* d, bool perAsset) {
  if (!d || !d->grid.regions) return 0;
  struct Count {
    std::vector<QoWord> objects;
    bool perAsset;
    std::vector<uint8_t> bytes;
    int64_t total = 0;
    bool ok = true;
  } c{QoCvStoreObjects(d), perAsset, {}};
  QoErr e = 0;
  QoCvWalkPoints(
      HUGE_VAL, d->grid.regions, d->grid.levelCount,
      [](double, void* item, void* data, QoErr& err) {
        err = 0;
        auto* c = static_cast<Count*>(data);
        c->bytes.clear();
        std::string why;
        c->ok = c->ok && QoCvEncodeAccesses(QoCvPointAccesses(static_cast<QoTCvPoint*>(item)),
                                            c->objects, c->perAsset, c->bytes, why);
        c->total += static_cast<int64_t>(c->bytes.size());
      },
      &c, e);
  return c.ok ? c.total : -1;
}

// ---- the points' accesses at rest

namespace {

// The objects the stores at rest name, by index in the order they were first written. Readers
// on any thread look an index up without a lock: the table grows in blocks that never move.
class ObjectTable {
 public:
  bool IndexOf(QoWord o, uint64_t& index) {
    const std::lock_guard<std::mutex> hold(lock_);
    const auto found = index_.find(o);
    if (found != index_.end()) {
      index = found->second;
      return true;
    }
    const uint64_t n = count_.load(std::memory_order_relaxed);
    if (n >= kBlock * kBlocks) return false;
    std::unique_ptr<QoWord[]>& block = blocks_[n / kBlock];
    if (!block) {
      block.reset(new (std::nothrow) QoWord[kBlock]);
      if (!block) return false;
      published_[n / kBlock].store(block.get(), std::memory_order_release);
    }
    block[n % kBlock] = o;
    index_.emplace(o, n);
    count_.store(n + 1, std::memory_order_release);
    index = n;
    return true;
  }
  bool ObjectAt(uint64_t index, QoWord& o) const {
    if (index >= count_.load(std::memory_order_acquire)) return false;
    o = published_[index / kBlock].load(std::memory_order_acquire)[index % kBlock];
    return true;
  }

 private:
  static constexpr uint64_t kBlock = 1024, kBlocks = 4096;
  std::mutex lock_;
  std::unordered_map<QoWord, uint64_t> index_;
  std::array<std::unique_ptr<QoWord[]>, kBlocks> blocks_{};
  std::array<std::atomic<QoWord*>, kBlocks> published_{};
  std::atomic<uint64_t> count_{0};
};

ObjectTable& Objects() {
  static ObjectTable table;
  return table;
}

// An interval's object to its index through the few objects of the point, the table asked once
// for each.
struct AtRest {
  std::vector<std::pair<QoWord, uint64_t>>& seen;
  bool operator()(QoWord o, uint64_t& index) const {
    for (const auto& s : seen)
      if (s.first == o) return index = s.second, true;
    if (!Objects().IndexOf(o, index)) return false;
    seen.emplace_back(o, index);
    return true;
  }
  bool operator()(uint64_t index, QoWord& o) const { return Objects().ObjectAt(index, o); }
};

std::atomic<uint64_t>& Serials() {
  static std::atomic<uint64_t> serial{0};
  return serial;
}

void FreeStore(QoTCvPoint* p) {
  std::free(p->store);
  p->store = nullptr;
  p->storeSize = 0;
  p->storeSerial = 0;
}

// The store at rest is a stream of bits after its flag byte, low bits first. A count is "wide":
// its width in 7 bits, then that many bits. A run of numbers of one kind is Rice coded with one
// parameter k for the run (6 bits, chosen for the run): a number v as v >> k in ones and a zero,
// then its k low bits; a quotient of kRiceEscape or more as kRiceEscape ones and v wide.
constexpr int kRiceEscape = 32;
constexpr int kMostRiceBits = 56;

class BitsOut {
 public:
  explicit BitsOut(std::vector<uint8_t>& out) : out_(out) {}
  // the low w bits of v
  void Put(uint64_t v, int w) {
    if (w > 32) {
      Put(v & 0xFFFFFFFFu, 32);
      Put(v >> 32, w - 32);
      return;
    }
    if (w < 64) v &= (uint64_t{1} << w) - 1;
    acc_ |= v << held_;
    held_ += w;
    while (held_ >= 8) {
      out_.push_back(static_cast<uint8_t>(acc_));
      acc_ >>= 8;
      held_ -= 8;
    }
  }
  void Wide(uint64_t v) {
    const int w = static_cast<int>(std::bit_width(v));
    Put(static_cast<uint64_t>(w), 7);
    Put(v, w);
  }
  void Rice(uint64_t v, int k) {
    const uint64_t q = v >> k;
    if (q >= kRiceEscape) {
      Put(~uint64_t{0}, kRiceEscape);
      Wide(v);
      return;
    }
    Put(~uint64_t{0}, static_cast<int>(q));
    Put(0, 1);
    Put(v, k);
  }
  void Flush() {
    if (held_ > 0) out_.push_back(static_cast<uint8_t>(acc_));
    acc_ = 0, held_ = 0;
  }

 private:
  std::vector<uint8_t>& out_;
  uint64_t acc_ = 0;
  int held_ = 0;
};

struct BitsIn {
  const uint8_t* bytes;
  size_t size, pos;
  uint64_t acc = 0;
  int held = 0;
  bool bad = false;

  uint64_t Get(int w) {
    if (w > 32) {
      const uint64_t low = Get(32);
      return low | (Get(w - 32) << 32);
    }
    while (held < w) {
      if (pos >= size) {
        bad = true;
        return 0;
      }
      acc |= static_cast<uint64_t>(bytes[pos++]) << held;
      held += 8;
    }
    const uint64_t v = w == 0 ? 0 : acc & ((uint64_t{1} << w) - 1);
    acc >>= w;
    held -= w;
    return v;
  }
  uint64_t Wide() {
    const int w = static_cast<int>(Get(7));
    if (w > 64) bad = true;
    return bad ? 0 : Get(w);
  }
  uint64_t Rice(int k) {
    uint64_t q = 0;
    while (q < kRiceEscape && Get(1) == 1 && !bad) ++q;
    if (bad) return 0;
    if (q == kRiceEscape) return Wide();
    return (q << k) | Get(k);
  }
  // every bit read, and the last byte's bits left over all 0
  bool AtEnd() const { return !bad && pos == size && acc == 0; }
  // at least n more bits could follow
  bool Holds(uint64_t n) const { return n <= 8 * (size - pos) + static_cast<uint64_t>(held); }
};

// The Rice parameter that writes the numbers in the fewest bits.
int RiceParameter(const std::vector<uint64_t>& v) {
  if (v.empty()) return 0;
  uint64_t sum = 0;
  for (uint64_t x : v) sum += std::min<uint64_t>(x, uint64_t{1} << 40);
  const int mean = static_cast<int>(std::bit_width(sum / v.size()));
  int best = 0;
  uint64_t least = UINT64_MAX;
  for (int k = std::max(0, mean - 3); k <= std::min(kMostRiceBits, mean + 1); ++k) {
    uint64_t bits = 0;
    for (uint64_t x : v) {
      const uint64_t q = x >> k;
      bits += q >= kRiceEscape ? kRiceEscape + 7 + std::bit_width(x) : q + 1 + k;
    }
    if (bits < least) least = bits, best = k;
  }
  return best;
}

void PutRun(BitsOut& out, const std::vector<uint64_t>& v) {
  const int k = RiceParameter(v);
  out.Put(static_cast<uint64_t>(k), 6);
  for (uint64_t x : v) out.Rice(x, k);
}

// The store at rest in ticks: flags (kTicks, kPerAsset, kHasList, kKinds), then, but for a point
// of no access, in bits: the number of transitions (wide); the first transition's ticks (zigzag,
// wide) and each other's ticks after the one before (a run); the transitions whose time is kept
// exactly: their number (wide), their indices after the one before (the first's from 0, a run) and
// each one's difference of its number (as in the exact form) from its ticks' time's (zigzag, wide);
// the number of intervals (wide) and, when there are some, the width of an object's index (7 bits),
// the starts' indices after the one before (zigzag, a run), the stops' after their starts (a run),
// and each interval's object (and its kind in 2 bits with kKinds), an interval after another. The
// times kept exactly are each asset's first start and last stop at the point: they hold the ends of
// the interval the accesses were cut to, which the figures of merit compare with the definition's,
// and they stay what they are when another asset is added. A time of the same tick as one kept
// exactly is taken as the nearest of those. False, nothing written, for times a tick count cannot
// hold (not finite, or 2^53 ticks or more from 0).
// The step function alone (kSteps, `perAsset` false, for a list whose intervals are all closed)
// has the same transitions and times kept exactly, then the number of intervals (wide), the
// transitions that start or stop more than one access, or start and stop one: their number
// (wide), their indices after the one before (the first's from 0, a run) and each one's starts
// and stops (wide); then for each other transition, in order, nothing where no access is open
// before it (it starts one), else a bit: 0 for one start, 1 for one stop.
bool EncodeTicks(const QoTList* accesses, const AtRest& indexOf, std::vector<uint8_t>& out,
                 bool perAsset = true) {
  const int32_t n = accesses ? accesses->count : 0;
  const auto tick = [](double t) { return std::llround(t * kTicksPerSecond); };
  const auto onGrid = [](int64_t k) { return static_cast<double>(k) / kTicksPerSecond; };
  // each asset's first start and last stop; every end with whether it is one of those
  thread_local std::vector<std::pair<QoWord, std::pair<double, double>>> span;
  thread_local std::vector<std::pair<double, bool>> ends;
  thread_local std::vector<double> exact, times;
  thread_local std::vector<char> kept;
  thread_local std::vector<uint64_t> run, objects;
  span.clear(), ends.clear(), exact.clear(), times.clear(), kept.clear();
  bool kinds = false;
  for (int32_t i = 0; i < n; ++i) {
    auto* iv = static_cast<const Iv*>(accesses->entries[i]);
    if (!(std::fabs(iv->start) < kMostSeconds && std::fabs(iv->stop) < kMostSeconds) ||
        iv->stop < iv->start)
      return false;
    kinds = kinds || iv->kind != QO_INTERVAL_CLOSED;
    const auto o = reinterpret_cast<QoWord>(iv->extra);
    auto s = std::find_if(span.begin(), span.end(), [&](const auto& x) { return x.first == o; });
    if (s == span.end())
      span.push_back({o, {iv->start, iv->stop}});
    else
      s->second = {std::min(s->second.first, iv->start), std::max(s->second.second, iv->stop)};
  }
  for (const auto& s : span) exact.push_back(s.second.first), exact.push_back(s.second.second);
  std::sort(exact.begin(), exact.end());
  exact.erase(std::unique(exact.begin(), exact.end()), exact.end());
  // the time an end is held as: itself when kept, else the nearest kept time of its tick, else
  // its tick's
  const auto held = [&](double t) {
    const int64_t k = tick(t);
    auto at = std::lower_bound(exact.begin(), exact.end(), t);
    if (at != exact.end() && *at == t) return std::make_pair(t, true);
    double best = 0;
    bool found = false;
    for (auto c : {at, at == exact.begin() ? exact.end() : at - 1})
      if (c != exact.end() && tick(*c) == k && (!found || std::fabs(*c - t) < std::fabs(best - t)))
        best = *c, found = true;
    return found ? std::make_pair(best, true) : std::make_pair(onGrid(k), false);
  };
  for (int32_t i = 0; i < n; ++i) {
    auto* iv = static_cast<const Iv*>(accesses->entries[i]);
    ends.push_back(held(iv->start));
    ends.push_back(held(iv->stop));
  }
  std::sort(ends.begin(), ends.end());
  for (const auto& e : ends)
    if (times.empty() || times.back() != e.first)
      times.push_back(e.first), kept.push_back(e.second);
  const size_t start = out.size();
  const bool steps = !perAsset && !kinds;
  out.push_back(steps ? static_cast<uint8_t>(kTicks | kSteps | kHasList)
                      : static_cast<uint8_t>(kTicks | kPerAsset | kHasList | (kinds ? kKinds : 0)));
  if (n == 0) return true;  // the flags alone
  BitsOut bits(out);
  bits.Wide(times.size());
  run.clear();
  for (size_t k = 1; k < times.size(); ++k)
    run.push_back(static_cast<uint64_t>(tick(times[k]) - tick(times[k - 1])));
  if (!times.empty()) {
    bits.Wide(ZigZag(tick(times[0])));
    PutRun(bits, run);
  }
  run.clear();
  size_t last = 0;
  for (size_t k = 0; k < times.size(); ++k)
    if (kept[k]) run.push_back(k - last), last = k;
  bits.Wide(run.size());
  if (!run.empty()) {
    PutRun(bits, run);
    for (size_t k = 0; k < times.size(); ++k)
      if (kept[k])
        bits.Wide(
            ZigZag(static_cast<int64_t>(Ordered(times[k]) - Ordered(onGrid(tick(times[k]))))));
  }
  bits.Wide(static_cast<uint64_t>(n));
  const auto index = [&](double t) {
    return static_cast<int64_t>(std::lower_bound(times.begin(), times.end(), held(t).first) -
                                times.begin());
  };
  if (steps) {
    // the starts and stops at each transition
    thread_local std::vector<std::pair<uint64_t, uint64_t>> moves;
    moves.assign(times.size(), {0, 0});
    for (int32_t i = 0; i < n; ++i) {
      auto* iv = static_cast<const Iv*>(accesses->entries[i]);
      ++moves[static_cast<size_t>(index(iv->start))].first;
      ++moves[static_cast<size_t>(index(iv->stop))].second;
    }
    // the transitions of other moves than one start or one stop: their number, their indices
    // after the one before (the first's from 0, a run) and each one's starts and stops
    const auto single = [](const std::pair<uint64_t, uint64_t>& m) {
      return m.first + m.second == 1;
    };
    run.clear();
    last = 0;
    for (size_t k = 0; k < moves.size(); ++k)
      if (!single(moves[k])) run.push_back(k - last), last = k;
    bits.Wide(run.size());
    if (!run.empty()) {
      PutRun(bits, run);
      for (const auto& m : moves)
        if (!single(m)) bits.Wide(m.first), bits.Wide(m.second);
    }
    // each other transition: nothing where no access is open before it (it starts one), else a
    // bit, 1 for one stop
    uint64_t open = 0;
    for (const auto& m : moves) {
      if (single(m) && open > 0) bits.Put(m.second, 1);
      open = open + m.first - m.second;
    }
    bits.Flush();
    return true;
  }
  if (n > 0) {
    // the intervals' indices and objects, then written run by run
    run.clear(), objects.clear();
    thread_local std::vector<uint64_t> lengths;
    lengths.clear();
    int64_t previous = 0;
    uint64_t most = 0;
    for (int32_t i = 0; i < n; ++i) {
      auto* iv = static_cast<const Iv*>(accesses->entries[i]);
      const int64_t first = index(iv->start), second = index(iv->stop);
      uint64_t object = 0;
      if (!indexOf(reinterpret_cast<QoWord>(iv->extra), object)) {
        out.resize(start);
        return false;
      }
      run.push_back(ZigZag(first - previous));
      lengths.push_back(static_cast<uint64_t>(second - first));
      objects.push_back(object);
      most = std::max(most, object);
      previous = first;
    }
    const int width = static_cast<int>(std::bit_width(most));
    bits.Put(static_cast<uint64_t>(width), 7);
    PutRun(bits, run);
    PutRun(bits, lengths);
    for (int32_t i = 0; i < n; ++i) {
      bits.Put(objects[static_cast<size_t>(i)], width);
      if (kinds)
        bits.Put(static_cast<uint64_t>(static_cast<const Iv*>(accesses->entries[i])->kind), 2);
    }
  }
  bits.Flush();
  return true;
}

bool DecodeTicks(Reader& r, const AtRest& objectAt, std::vector<Iv>& ivs) {
  thread_local std::vector<double> times;
  thread_local std::vector<uint64_t> starts, lengths;
  const uint8_t flags = r.Byte();
  if (r.bad || ((flags & kSteps) && (flags & (kPerAsset | kKinds)))) return false;
  ivs.clear();
  if (r.pos == r.size) return true;  // a point of no access
  BitsIn b{r.bytes, r.size, r.pos};
  const uint64_t n = b.Wide();
  if (b.bad || !b.Holds(n)) return false;
  times.resize(n);
  constexpr double kMostTicks = kMostSeconds * kTicksPerSecond;
  if (n > 0) {
    int64_t at = UnZigZag(b.Wide());
    const int k = static_cast<int>(b.Get(6));
    for (uint64_t i = 0; i < n && !b.bad; ++i) {
      if (i > 0) {
        const uint64_t step = b.Rice(k);
        if (step > static_cast<uint64_t>(2 * kMostTicks)) return false;
        at += static_cast<int64_t>(step);
      }
      if (!(std::fabs(static_cast<double>(at)) < kMostTicks)) return false;
      times[i] = static_cast<double>(at) / kTicksPerSecond;
    }
  }
  const uint64_t keptCount = b.Wide();
  if (b.bad || keptCount > n) return false;
  if (keptCount > 0) {
    const int k = static_cast<int>(b.Get(6));
    starts.resize(keptCount);
    uint64_t at = 0;
    for (uint64_t i = 0; i < keptCount && !b.bad; ++i) {
      at += b.Rice(k);
      if (at >= n || (i > 0 && at == starts[i - 1])) return false;
      starts[i] = at;
    }
    for (uint64_t i = 0; i < keptCount && !b.bad; ++i) {
      double& t = times[starts[i]];
      t = FromOrdered(Ordered(t) + static_cast<uint64_t>(UnZigZag(b.Wide())));
    }
  }
  const uint64_t count = b.Wide();
  if (b.bad || !b.Holds(count)) return false;
  ivs.clear();
  ivs.reserve(count);
  if (flags & kSteps) {
    // the transitions of other moves than one start or one stop, with their starts and stops
    thread_local std::vector<uint64_t> others, moved;
    const uint64_t otherCount = b.Wide();
    if (b.bad || otherCount > n) return false;
    others.resize(otherCount), moved.resize(2 * otherCount);
    if (otherCount > 0) {
      const int k = static_cast<int>(b.Get(6));
      uint64_t at = 0;
      for (uint64_t i = 0; i < otherCount && !b.bad; ++i) {
        at += b.Rice(k);
        if (at >= n || (i > 0 && at <= others[i - 1])) return false;
        others[i] = at;
      }
      for (uint64_t i = 0; i < 2 * otherCount && !b.bad; ++i) moved[i] = b.Wide();
    }
    // each transition's starts, then its stops, closing the accesses open longest: the starts
    // and stops of each time are the written ones, and so is the number in view at every time
    thread_local std::vector<size_t> open;
    open.clear();
    size_t first = 0, other = 0;
    for (uint64_t k = 0; k < n && !b.bad; ++k) {
      uint64_t starts = 1, stops = 0;
      if (other < otherCount && others[other] == k) {
        starts = moved[2 * other], stops = moved[2 * other + 1];
        ++other;
      } else if (open.size() > first && b.Get(1) == 1) {
        starts = 0, stops = 1;
      }
      if (b.bad || starts + stops == 0 || starts > count - ivs.size() ||
          stops > open.size() - first + starts)
        return false;
      for (uint64_t i = 0; i < starts; ++i) {
        open.push_back(ivs.size());
        Iv iv{};
        iv.start = iv.stop = times[static_cast<size_t>(k)];
        iv.kind = QO_INTERVAL_CLOSED;
        ivs.push_back(iv);
      }
      for (uint64_t i = 0; i < stops; ++i) ivs[open[first++]].stop = times[static_cast<size_t>(k)];
    }
    if (b.bad || ivs.size() != count || first != open.size() || !b.AtEnd()) return false;
    r.pos = b.pos;
    return true;
  }
  if (count > 0) {
    const int width = static_cast<int>(b.Get(7));
    if (width > 64) return false;
    starts.resize(count), lengths.resize(count);
    for (auto* v : {&starts, &lengths}) {
      const int k = static_cast<int>(b.Get(6));
      for (uint64_t i = 0; i < count && !b.bad; ++i) (*v)[i] = b.Rice(k);
    }
    int64_t start = 0;
    const auto most = static_cast<int64_t>(n);
    for (uint64_t i = 0; i < count; ++i) {
      // a step or a length that leaves the transitions is refused before it is added
      const int64_t step = UnZigZag(starts[i]);
      if (step <= -most || step >= most || lengths[i] >= n) return false;
      start += step;
      const int64_t stop = start + static_cast<int64_t>(lengths[i]);
      QoWord owner = 0;
      const bool known = objectAt(b.Get(width), owner);
      const int32_t kind = (flags & kKinds) ? static_cast<int32_t>(b.Get(2))
                                            : static_cast<int32_t>(QO_INTERVAL_CLOSED);
      if (b.bad || !known || start < 0 || stop < start || stop >= static_cast<int64_t>(n))
        return false;
      Iv iv{};
      iv.start = times[static_cast<size_t>(start)];
      iv.stop = times[static_cast<size_t>(stop)];
      iv.kind = kind;
      iv.extra = reinterpret_cast<void*>(owner);
      ivs.push_back(iv);
    }
  }
  if (!b.AtEnd()) return false;
  r.pos = b.pos;
  return true;
}

bool DecodeRest(const QoTCvPoint* p, std::vector<Iv>& ivs) {
  thread_local std::vector<std::pair<QoWord, uint64_t>> seen;
  Reader r{p->store, p->storeSize, 0};
  if (p->storeSize > 0 && (p->store[0] & kTicks))
    return DecodeTicks(r, AtRest{seen}, ivs) && r.pos == p->storeSize;
  bool hasList = false;
  std::string why;
  return Decode(r, AtRest{seen}, ivs, hasList, why) && r.pos == p->storeSize;
}

// The points this thread decoded last, each as a list viewing its intervals.
struct Decoded {
  struct Slot {
    uint64_t serial = 0;
    std::vector<Iv> ivs;
    QoTList* list = nullptr;
  };
  std::array<Slot, kCvDecodedKept> slots;
  size_t next = 0;
  ~Decoded() {
    QoErr e = 0;
    for (Slot& s : slots) QoUtListDelete(s.list, e);
  }
};

}  // namespace

const QoTList* QoCvPointAccesses(const QoTCvPoint* p) {
  if (!p || p->accesses || !p->store) return p ? p->accesses : nullptr;
  thread_local Decoded decoded;
  for (Decoded::Slot& s : decoded.slots)
    if (s.serial == p->storeSerial) return s.list;
  Decoded::Slot& s = decoded.slots[decoded.next];
  decoded.next = (decoded.next + 1) % decoded.slots.size();
  s.serial = 0;
  if (!DecodeRest(p, s.ivs)) return nullptr;
  QoErr e = 0;
  const auto n = static_cast<int32_t>(s.ivs.size());
  if (!s.list || s.list->capacity < n) {
    QoUtListDelete(s.list, e);
    s.list =
        QoUtListCreateSized(std::max(n, 1), QoUtListNoFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
    if (!s.list) return nullptr;
  }
  for (int32_t i = 0; i < n; ++i) s.list->entries[i] = &s.ivs[static_cast<size_t>(i)];
  s.list->count = n;
  s.serial = p->storeSerial;
  return s.list;
}

bool QoCvSealEncodeList(const QoTList* accesses, std::vector<uint8_t>& bytes, bool perAsset) {
  bytes.clear();
  if (!accesses) return false;
  thread_local std::vector<std::pair<QoWord, uint64_t>> seen;
  seen.clear();
  std::string why;
  // in ticks where the times allow, else exactly (with the intervals: the exact form has no
  // reader of the step function alone into a list)
  return EncodeTicks(accesses, AtRest{seen}, bytes, perAsset) ||
         (bytes.clear(), Encode(accesses, AtRest{seen}, true, bytes, why));
}

bool QoCvSealEncodeList(const QoTList* accesses, std::vector<uint8_t>& bytes) {
  return QoCvSealEncodeList(accesses, bytes, true);
}

bool QoCvSealEncode(const QoTCvPoint* p, std::vector<uint8_t>& bytes, bool perAsset) {
  bytes.clear();
  return p && QoCvSealEncodeList(p->accesses, bytes, perAsset);
}

bool QoCvStoreHoldsAssets(const QoTCvPoint* p) {
  return !p || p->accesses || !p->store || p->storeSize == 0 || !(p->store[0] & kSteps);
}

namespace {

// The point's store made of the bytes, in place of the one it had; false without memory.
bool PutStore(QoTCvPoint* p, const std::vector<uint8_t>& bytes) {
  auto* store =
      bytes.size() <= UINT32_MAX ? static_cast<uint8_t*>(std::malloc(bytes.size())) : nullptr;
  if (!store) return false;
  std::memcpy(store, bytes.data(), bytes.size());
  FreeStore(p);
  p->store = store;
  p->storeSize = static_cast<uint32_t>(bytes.size());
  p->storeSerial = ++Serials();
  return true;
}

}  // namespace

bool QoCvSealInstall(QoTCvPoint* p, const std::vector<uint8_t>& bytes, bool written) {
  if (!p || !p->accesses) return true;
  QoErr e = 0;
  if (!written || !PutStore(p, bytes)) {
    QoCvPackAccesses(p->accesses, e);
    return false;
  }
  QoUtListDelete(p->accesses, e);
  p->accesses = nullptr;
  return true;
}

bool QoCvRestObjectIndices(const std::vector<QoWord>& objects, std::vector<uint64_t>& indices) {
  indices.assign(objects.size(), 0);
  for (size_t k = 0; k < objects.size(); ++k)
    if (!Objects().IndexOf(objects[k], indices[k])) return false;
  return true;
}

const uint8_t* QoCvRestStore(const QoTCvPoint* p, size_t& size) {
  size = 0;
  if (!p || p->accesses || !p->store) return nullptr;
  size = p->storeSize;
  return p->store;
}

bool QoCvInstallRestStore(QoTCvPoint* p, const uint8_t* bytes, size_t size) {
  if (!p || size == 0 || size > UINT32_MAX) return false;
  auto* store = static_cast<uint8_t*>(std::malloc(size));
  if (!store) return false;
  std::memcpy(store, bytes, size);
  QoCvClearPoint(p);
  p->store = store;
  p->storeSize = static_cast<uint32_t>(size);
  p->storeSerial = ++Serials();
  return true;
}

bool QoCvSealInstallNew(QoTCvPoint* p, const std::vector<uint8_t>& bytes) {
  return p && !p->accesses && !bytes.empty() && PutStore(p, bytes);
}

bool QoCvSealPoint(QoTCvPoint* p, bool perAsset) {
  if (!p || !p->accesses) return true;
  thread_local std::vector<uint8_t> bytes;
  const bool written = QoCvSealEncode(p, bytes, perAsset);
  return QoCvSealInstall(p, bytes, written);
}

QoTList** QoCvOpenPoint(QoTCvPoint* p, bool* sealed) {
  if (sealed) *sealed = p && p->store && !p->accesses;
  if (!p) return nullptr;
  if (p->store && !p->accesses) {
    thread_local std::vector<Iv> ivs;
    // a store this process wrote reads back; should it not, the point has no list
    if (DecodeRest(p, ivs)) p->accesses = PackedList(ivs);
  }
  FreeStore(p);
  return &p->accesses;
}

void QoCvClearPoint(QoTCvPoint* p) {
  if (!p) return;
  QoErr e = 0;
  QoUtListDelete(p->accesses, e);
  p->accesses = nullptr;
  FreeStore(p);
}

namespace {

// Calls fn on every point of the grid, active or not.
template <typename Fn>
void EachPoint(const QoTCvDefinition* d, Fn fn) {
  if (!d || !d->grid.regions) return;
  QoErr e = 0;
  QoCvGridApply(
      const_cast<QoTCvDefinition*>(d), d->grid.levelCount,
      [](double, void* item, void* data, QoErr& err) {
        err = 0;
        (*static_cast<Fn*>(data))(static_cast<QoTCvPoint*>(item));
      },
      nullptr, &fn, e);
}

}  // namespace

void QoCvSealGrid(const QoTCvDefinition* d, PxWorkers* workers) {
  const bool perAsset = !d || !d->stepsOnly;
  if (!workers || workers->Count() < 2) {
    EachPoint(d, [&](QoTCvPoint* p) { QoCvSealPoint(p, perAsset); });
    return;
  }
  // encoded on the workers, each point's on its own, and put in place of the lists here
  std::vector<QoTCvPoint*> points;
  EachPoint(d, [&](QoTCvPoint* p) {
    if (p->accesses) points.push_back(p);
  });
  std::vector<std::vector<uint8_t>> stores(points.size());
  std::vector<char> written(points.size(), 0);
  workers->Run(static_cast<int32_t>(points.size()), [&](int32_t i, int32_t) {
    const auto k = static_cast<size_t>(i);
    written[k] = QoCvSealEncode(points[k], stores[k], perAsset);
  });
  for (size_t k = 0; k < points.size(); ++k) {
    QoCvSealInstall(points[k], stores[k], written[k] != 0);
    std::vector<uint8_t>().swap(stores[k]);
  }
}

int64_t QoCvRestStoreBytes(const QoTCvDefinition* d, int64_t* points) {
  int64_t bytes = 0, held = 0;
  EachPoint(d, [&](const QoTCvPoint* p) {
    if (p->store) bytes += p->storeSize, ++held;
  });
  if (points) *points = held;
  return bytes;
}

int64_t QoCvStoreBytes(const QoTCvDefinition* d) {
  int64_t bytes = 0;
  EachPoint(d, [&](const QoTCvPoint* p) {
    bytes += p->storeSize;
    if (const QoTList* l = p->accesses)
      bytes += static_cast<int64_t>(sizeof(QoTList)) +
               static_cast<int64_t>(l->capacity) * static_cast<int64_t>(sizeof(void*)) +
               static_cast<int64_t>(l->count) * static_cast<int64_t>(sizeof(QoTUtInterval));
  });
  return bytes;
}

bool QoCvKeepsAssetIntervals(const QoTCvDefinition* d) {
  if (!d) return true;
  if (d->assetFoms > 0 || d->assetsWanted) return true;
  for (int32_t i = 0; d->assets && i < d->assets->count; ++i) {
    auto* a = static_cast<const QoTCvAsset*>(d->assets->entries[i]);
    if (!(a->status & QO_CV_ASSET_ACTIVE)) return true;
    for (int32_t k = 0; a->subAssets && k < a->subAssets->count; ++k)
      if (!(static_cast<const QoTCvAsset*>(a->subAssets->entries[k])->status & QO_CV_ASSET_ACTIVE))
        return true;
  }
  return false;
}

bool QoCvGridWithoutAssets(const QoTCvDefinition* d) {
  return d && d->grid.regions && d->grid.computedLevel > 0 && d->stepsOnly;
}

bool QoCvStaleWithoutAssets(QoTCvDefinition* d) {
  if (!QoCvGridWithoutAssets(d)) return false;
  QoErr e = 0;
  QoCvClearAccesses(nullptr, d, 0, e);
  // computed again in full by the update that follows a change when the definition updates
  // itself (also at the end of an interval update), else when asked
  const bool automatic = d->updateMode == 1 || d->updateMode == 2;
  d->state = automatic ? (QO_CV_UP_TO_DATE | QO_CV_FULL) : QO_CV_NOTHING;
  return true;
}

bool QoCvHoldAssetIntervals(const char* path, QoTCvDefinition* d, bool wanted, QoErr& err) {
  err = 0;
  if (!d) return false;
  if (wanted) d->assetsWanted = 1;
  if (!QoCvGridWithoutAssets(d) || (d->state & QO_CV_RUNNING)) return true;
  d->state |= QO_CV_FULL;
  QoCvComputeAccesses(path, d, nullptr, err);
  if (err || !QoCvGridWithoutAssets(d)) return !err;
  // the computation ended (cancelled, say) without the assets' intervals: its caller answers
  // nothing, and says why
  err = QO_CV_ERR_COMPUTE;
  QoUtErrorPost(err, __FILE__, __LINE__, path,
                "the grid was not computed again with each asset's intervals, which this "
                "figure of merit or report reads");
  return false;
}

bool QoCvTypeReadsAssets(const char* name) {
  if (!name) return false;
  for (const char* t : {"NumberOfAccesses", "AccessDuration", "DilutionOfPrecision"})
    if (std::strcmp(name, t) == 0) return true;
  return false;
}

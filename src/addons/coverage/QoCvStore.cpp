// The compact form of a point's accesses: the union of its assets' intervals as a step
// function of the number of assets in view, with each asset's intervals as indices into it.
// The layout is set out in QoCov.h; times go through it to the last bit.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "addons/coverage/QoCov.h"

namespace {

using Iv = QoTUtInterval;

constexpr uint8_t kPerAsset = 1, kKinds = 2, kHasList = 4, kKnownFlags = 7;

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

void Put(std::vector<uint8_t>& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<uint8_t>(v));
}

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
    for (int shift = 0; shift < 64; shift += 7) {
      if (pos >= size) break;
      const uint8_t b = bytes[pos++];
      // a last byte of 0 after the first, or bits beyond the 64th, is no varint the writer makes
      if ((shift == 63 && b > 1) || (shift > 0 && b == 0)) break;
      v |= static_cast<uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) return v;
    }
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

bool QoCvEncodeAccesses(const QoTList* accesses, const std::vector<QoWord>& objects, bool perAsset,
                        std::vector<uint8_t>& out, std::string& why) {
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
  Put(out, static_cast<uint64_t>(n));
  int64_t previous = 0;
  for (int32_t i = 0; i < n; ++i) {
    auto* iv = static_cast<const Iv*>(accesses->entries[i]);
    const auto index = [&](double t) {
      return static_cast<int64_t>(std::lower_bound(times.begin(), times.end(), Ordered(t)) -
                                  times.begin());
    };
    const int64_t start = index(iv->start), stop = index(iv->stop);
    const auto object =
        std::find(objects.begin(), objects.end(), reinterpret_cast<QoWord>(iv->extra));
    if (object == objects.end()) {
      why = "an access belongs to an object that is not among the definition's assets";
      return false;
    }
    Put(out, ZigZag(start - previous));
    Put(out, static_cast<uint64_t>(stop - start));
    Put(out, static_cast<uint64_t>(object - objects.begin()));
    if (kinds) out.push_back(static_cast<uint8_t>(iv->kind));
    previous = start;
  }
  return true;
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
  uint8_t flags = 0;
  // the last point's scratch, kept for the next: a grid reads many small points
  thread_local std::vector<uint64_t> times;
  thread_local std::vector<QoTCvStep> steps;
  thread_local std::vector<int64_t> change;
  thread_local std::vector<char> used;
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
  QoErr err = 0;
  QoTList* list = nullptr;
  if (flags & kHasList) {
    // laid out in one run from the start, in the order written
    list = QoCvNewPackedAccessList(static_cast<int32_t>(n), err);
    if (!list) {
      why = "no memory for a point's intervals";
      return false;
    }
  } else if (n > 0) {
    why = "a point without a list holds intervals";
    return false;
  }
  // the changes the intervals make at each transition, to be checked against its count
  change.assign(times.size(), 0);
  used.assign(times.size(), 0);
  int64_t start = 0;
  for (uint64_t i = 0; i < n; ++i) {
    start += UnZigZag(r.Get());
    const uint64_t length = r.Get(), object = r.Get();
    const int32_t kind = (flags & kKinds) ? static_cast<int32_t>(r.Byte())
                                          : static_cast<int32_t>(QO_INTERVAL_CLOSED);
    const int64_t stop = start + static_cast<int64_t>(length);
    if (r.bad || start < 0 || stop < start || stop >= static_cast<int64_t>(times.size()) ||
        object >= objects.size() || kind > QO_INTERVAL_OPEN_STOP) {
      why = r.bad ? "a point's intervals are cut short"
                  : "a point's interval points outside its transitions or assets";
      QoUtListDelete(list, err);
      return false;
    }
    ++change[static_cast<size_t>(start)], --change[static_cast<size_t>(stop)];
    used[static_cast<size_t>(start)] = used[static_cast<size_t>(stop)] = 1;
    auto* iv = static_cast<Iv*>(list->entries[i]);
    iv->start = FromOrdered(times[static_cast<size_t>(start)]);
    iv->stop = FromOrdered(times[static_cast<size_t>(stop)]);
    iv->kind = kind;
    iv->extra = reinterpret_cast<void*>(objects[object]);
  }
  bool notClosed = false;
  for (int32_t i = 0; list && i < list->count; ++i)
    notClosed = notClosed || static_cast<const Iv*>(list->entries[i])->kind != QO_INTERVAL_CLOSED;
  if ((flags & kKinds) && !notClosed) {
    why = "a point's header gives kinds to intervals that are all closed";
    QoUtListDelete(list, err);
    return false;
  }
  int64_t open = 0;
  for (size_t k = 0; k < times.size(); ++k) {
    open += change[k];
    if (!used[k] || open != steps[k].count) {
      why = "a point's step function does not match its intervals";
      QoUtListDelete(list, err);
      return false;
    }
  }
  *accesses = list;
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
    if (!QoCvEncodeAccesses(p ? p->accesses : nullptr, objects, perAsset, one, why)) return false;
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
    QoUtListDelete(points[i]->accesses, e);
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
        c->ok = c->ok && QoCvEncodeAccesses(static_cast<QoTCvPoint*>(item)->accesses, c->objects,
                                            c->perAsset, c->bytes, why);
        c->total += static_cast<int64_t>(c->bytes.size());
      },
      &c, e);
  return c.ok ? c.total : -1;
}

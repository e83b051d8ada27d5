// The accesses stored on the grid: grouping and merging per asset, parking and restoring,
// trimming to a new interval, and the counts of simultaneous accesses on one list.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "addons/coverage/QoCov.h"
#include "core/QoMMem.h"

namespace {

using Iv = QoTUtInterval;

Iv* At(const QoTList* l, int32_t i) { return static_cast<Iv*>(l->entries[i]); }
// `extra` holds the asset's object word only while an access sits on a point's or region's own
// list; Park puts the item's address there instead, so this must not be used on parked accesses.
QoWord Owner(const Iv* iv) { return reinterpret_cast<QoWord>(iv->extra); }

QoTList* NewView(QoErr& err) {
  return QoUtListCreate(QoUtListNoFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
}

// Leaves `l` as an empty list that does not own its entries. Resetting `count` is enough for a
// view, since the intervals belong to another list, and it keeps the entry array for the next
// grouping.
void EmptyView(QoTList*& l, QoErr& err) {
  // an availability the computation owned is no view: it goes, with its intervals
  if (l && l->freeFn != QoUtListNoFree) {
    QoUtListDelete(l, err);
    l = nullptr;
  }
  if (!l)
    l = NewView(err);
  else
    l->count = 0;
}

// Merges the sorted intervals of `in` (overlapping or touching become one) into pairs.
void MergeInto(const QoTList* in, std::vector<std::pair<double, double>>& out) {
  out.clear();
  for (int32_t i = 0; in && i < in->count; ++i) {
    const Iv* iv = At(in, i);
    if (!out.empty() && iv->start <= out.back().second)
      out.back().second = std::max(out.back().second, iv->stop);
    else
      out.emplace_back(iv->start, iv->stop);
  }
}

// Frees the owner's accesses and closes the gaps in the same pass. `w` never passes `i`, so no
// unread entry is overwritten, and the survivors keep their order.
void DeleteWhere(QoTList* list, QoWord owner, QoErr& err) {
  if (!list) return;
  int32_t w = 0;
  for (int32_t i = 0; i < list->count; ++i) {
    Iv* iv = At(list, i);
    if (Owner(iv) == owner)
      QoCvAccessFree(iv, err);
    else
      list->entries[w++] = iv;
  }
  list->count = w;
}

// Replaces each asset's overlapping or touching accesses by their union, leaving accesses of
// different assets apart. The grouping gives every asset a view of its intervals, and each view is
// turned into new accesses. Accesses whose owner is not in `assets` stay as they are.
void MergeItem(QoTList** accesses, QoTList* assets, QoErr& err) {
  if (!*accesses || !assets) return;
  QoCvGroupAccessesByAsset(assets, *accesses, err);
  std::vector<std::pair<double, double>> merged;
  auto one = [&](QoTCvAsset* a) {
    if (!a->availability || a->availability->count == 0) return;
    // The times are copied out and the view emptied before DeleteWhere runs, because that call
    // frees the very intervals the view points to.
    MergeInto(a->availability, merged);
    a->availability->count = 0;
    DeleteWhere(*accesses, a->object, err);
    for (const auto& m : merged) QoCvAddAccess(accesses, m.first, m.second, a->object, err);
  };
  for (int32_t i = 0; i < assets->count; ++i) {
    auto* a = static_cast<QoTCvAsset*>(assets->entries[i]);
    if (!a->subAssets)
      one(a);
    else
      for (int32_t k = 0; k < a->subAssets->count; ++k)
        one(static_cast<QoTCvAsset*>(a->subAssets->entries[k]));
    // A parent's view lists the same intervals as its sub-assets' views, and those have been freed
    // by now, so it must be emptied too.
    if (a->availability) a->availability->count = 0;
  }
  // Packing only speeds up later walks, so its error goes to a local and does not replace the one
  // reported to the caller.
  QoErr e = 0;
  QoCvPackAccesses(*accesses, e);
}

// Moves the asset's accesses off the item's list without copying them. One `parked` list per asset
// serves many points and regions, so `extra` is switched from the asset to the item's address,
// which is how Restore finds them again. The asset itself is implied by the list.
void Park(QoTList* accesses, QoTCvAsset* a, void* item, QoErr& err) {
  if (!accesses) return;
  if (!a->parked) a->parked = QoCvNewAccessList(err);
  int32_t w = 0;
  for (int32_t i = 0; i < accesses->count; ++i) {
    Iv* iv = At(accesses, i);
    if (Owner(iv) == a->object) {
      iv->extra = item;
      QoUtListAddEntry(iv, a->parked, err);
    } else {
      accesses->entries[w++] = iv;
    }
  }
  accesses->count = w;
}

// The reverse of Park: takes back only the entries tagged with this item, and needs the same item
// address that was used for parking. Entries of other items stay parked.
void Restore(QoTList** accesses, QoTCvAsset* a, void* item, QoErr& err) {
  if (!a->parked) return;
  int32_t w = 0;
  for (int32_t i = 0; i < a->parked->count; ++i) {
    Iv* iv = At(a->parked, i);
    if (iv->extra == item) {
      // The tag must be the asset's object again before the access rejoins the list, or grouping
      // and deletion by owner would no longer match it.
      iv->extra = reinterpret_cast<void*>(a->object);
      if (!*accesses) *accesses = QoCvNewAccessList(err);
      QoUtListAddEntry(iv, *accesses, err);
    } else {
      a->parked->entries[w++] = iv;
    }
  }
  a->parked->count = w;
  QoErr e = 0;
  if (*accesses) QoCvPackAccesses(*accesses, e);
}

// Clips to span[0]..span[1] and frees what has no length left inside. With a span of 10 to 20,
// [5,10] is freed, [5,15] becomes [10,15] and [12,30] becomes [12,20]. Raising starts to a common
// minimum cannot reorder them, so the list stays sorted.
void Trim(QoTList* list, const double* span, QoErr& err) {
  if (!list) return;
  int32_t w = 0;
  for (int32_t i = 0; i < list->count; ++i) {
    Iv* iv = At(list, i);
    if (iv->stop <= span[0] || iv->start >= span[1]) {
      QoCvAccessFree(iv, err);
      continue;
    }
    iv->start = std::max(iv->start, span[0]);
    iv->stop = std::min(iv->stop, span[1]);
    list->entries[w++] = iv;
  }
  list->count = w;
}

// ---- events
struct Ev {
  int32_t kind, count;
  double time;
};

// Turns the accesses into a time-ordered list of running counts, one entry per distinct time.
// [0,10] and [5,10] give counts 1 at 0, 2 at 5 and a single entry with 0 at 10. Entry 0, at minus
// infinity with count 0, is always there, so readers of real events begin at index 1.
void BuildEvents(const QoTList* list, const double* window, std::vector<Ev>& ev) {
  ev.clear();
  ev.push_back({0, 0, -HUGE_VAL});
  for (int32_t i = 0; list && i < list->count; ++i) {
    ev.push_back({1, 0, At(list, i)->start});
    ev.push_back({2, 0, At(list, i)->stop});
  }
  // When nothing is open at the window's start, an event is added there so that the leading gap
  // shows up as a count of 0. It starts from -1 because the pass below adds 1 for its kind. A
  // first access within 0.001 of the window's start counts as starting with it.
  if (window && (!list || list->count == 0 || At(list, 0)->start > window[0] + 0.001))
    ev.push_back({1, -1, window[0]});
  std::stable_sort(ev.begin() + 1, ev.end(),
                   [](const Ev& a, const Ev& b) { return a.time < b.time; });
  size_t w = 1;
  for (size_t i = 1; i < ev.size(); ++i) {
    Ev e = ev[i];
    if (w > 1) {
      e.count = ev[w - 1].count;
      // Stepping `w` back makes this event overwrite the previous one of the same time, after
      // taking over its count. Back-to-back accesses [0,10] and [10,20] therefore show 1 at time
      // 10, with no momentary 0 or 2.
      if (ev[w - 1].time == e.time) --w;
    }
    e.count += e.kind == 1 ? 1 : -1;
    ev[w++] = e;
  }
  ev.resize(w);
}

// One buffer per thread, reused so that repeated counts need not allocate. The reference stays
// valid, but the next caller on the thread overwrites the contents, so nothing may be kept in it
// across calls.
std::vector<Ev>& Scratch() {
  thread_local std::vector<Ev> v;
  return v;
}

std::vector<double>& StopScratch() {
  thread_local std::vector<double> v;
  return v;
}

// ---- the packed store
// The figures of merit walk every point's accesses in list order, again and again: a list
// whose elements lie scattered over the heap makes each walk a chase through memory. After a
// computation each point's elements are therefore copied into one run of this store, in list
// order. Each element of a run is still freed on its own, through QoCvAccessFree; a slab goes
// when its last element does. The grid is the main thread's, and so is the store.
struct Slab {
  Iv* base;
  // `used` is the mark up to which slots have been handed out and `live` the number not yet freed.
  // A freed slot is not reused by itself; `used` goes back to 0 only when `live` reaches 0 in the
  // current slab.
  int32_t slots, used, live;
};

constexpr int32_t kSlabSlots = 2048;  // 64 KiB

struct Store {
  // The order by base address is what lets Find use a binary search, so insertions must keep it.
  std::vector<Slab> slabs;  // by base address
  int32_t current = -1;     // the slab runs are cut from

  int32_t Find(const void* p) const {
    auto it = std::upper_bound(slabs.begin(), slabs.end(), p, [](const void* q, const Slab& s) {
      return std::less<const void*>()(q, s.base);
    });
    if (it == slabs.begin()) return -1;
    --it;
    const Slab& s = *it;
    if (!std::less<const void*>()(p, s.base + s.slots)) return -1;
    return static_cast<int32_t>(it - slabs.begin());
  }
  Iv* Run(int32_t n, QoErr& err) {
    if (current >= 0 && slabs[current].slots - slabs[current].used >= n) {
      Slab& s = slabs[current];
      Iv* run = s.base + s.used;
      s.used += n;
      s.live += n;
      return run;
    }
    // a run of half a slab or more has a slab of its own size: a region's accesses would
    // otherwise leave most of a slab behind them unused
    const int32_t slots = n >= kSlabSlots / 2 ? n : kSlabSlots;
    auto* base = static_cast<Iv*>(QoMMemAllocNoZero(static_cast<size_t>(slots), sizeof(Iv), err));
    if (!base) return nullptr;
    const Slab s{base, slots, n, n};
    auto at = std::upper_bound(slabs.begin(), slabs.end(), s, [](const Slab& a, const Slab& b) {
      return std::less<const void*>()(a.base, b.base);
    });
    const int32_t k = static_cast<int32_t>(at - slabs.begin());
    slabs.insert(at, s);
    // a run of its own slab leaves the open slab open
    if (slots > n || current < 0)
      current = k;
    else if (current >= k)
      ++current;
    return base;
  }
  void Release(int32_t k) {
    Slab& s = slabs[k];
    if (--s.live > 0) return;
    if (k == current) {
      s.used = 0;  // kept for the next runs
      return;
    }
    QoErr e = 0;
    QoMMemFree(s.base, e);
    slabs.erase(slabs.begin() + k);
    if (current > k) --current;
  }
};

Store& Packed() {
  // never destroyed: runs may outlive the statics' teardown at exit, and the open slab with them
  static Store& s = *new Store;
  return s;
}

}  // namespace

QoTList* QoCvNewAccessList(QoErr& err) {
  return QoUtListCreate(QoCvAccessFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
}

// Serves both kinds of access: single blocks from QoMMemAlloc and slots inside a slab. The address
// alone decides, since passing a slot to QoMMemFree would hand it a pointer into the middle of a
// block.
void QoCvAccessFree(void* element, QoErr& err) {
  err = 0;
  if (!element) return;
  Store& st = Packed();
  const int32_t k = st.slabs.empty() ? -1 : st.Find(element);
  if (k >= 0)
    st.Release(k);
  else
    QoMMemFree(element, err);
}

namespace {

// A packed list's slots cut to its entries: the list grew by doubling, and a grid's points keep
// their lists for as long as the grid is computed, most of them never growing again.
void Fit(QoTList* list) {
  if (list->capacity <= list->count || (list->embedded & QO_LIST_EMBEDDED_ENTRIES)) return;
  QoErr e = 0;
  void* p = QoMMemRealloc(list->entries, sizeof(void*) * static_cast<size_t>(list->count), e);
  if (!p) return;  // left as it was
  list->entries = static_cast<void**>(p);
  list->capacity = list->count;
}

}  // namespace

// Moves the elements into one adjacent run in list order. Element addresses change, so pointers
// held elsewhere, such as availability views, must be dropped first. A failed allocation sets
// `err` but leaves a valid list.
void QoCvPackAccesses(QoTList* list, QoErr& err) {
  err = 0;
  // only a list that owns its elements through the store's free (never a view)
  if (!list || list->count == 0 || list->freeFn != QoCvAccessFree) return;
  Fit(list);
  Store& st = Packed();
  // A list already lying in one run is left alone, which makes repeated calls cheap and avoids
  // using up new slots each time.
  bool packed = st.Find(list->entries[0]) >= 0;
  for (int32_t i = 1; packed && i < list->count; ++i)
    packed = list->entries[i] == At(list, i - 1) + 1;
  if (packed) return;
  Iv* run = st.Run(list->count, err);
  if (!run) return;  // left as it was: only slower to walk
  for (int32_t i = 0; i < list->count; ++i) {
    Iv* old = At(list, i);
    run[i] = *old;
    QoErr e = 0;
    // The old slot is freed only after its copy is made. The slab holding the new run cannot
    // vanish here, because Run has already counted the new slots as live.
    QoCvAccessFree(old, e);
    list->entries[i] = run + i;
  }
}

// Builds a list of `count` zeroed accesses in one run for the caller to fill in place. Nothing
// sorts them afterwards, so they must be filled by ascending start, which the merging and counting
// code relies on. A count of 0 gives an empty list without a run, a negative one an argument error
// and null.
QoTList* QoCvNewPackedAccessList(int32_t count, QoErr& err) {
  err = 0;
  if (count < 0) return err = QO_CV_ERR_ARG, nullptr;
  QoTList* list = QoUtListCreateSized(std::max(count, 1), QoCvAccessFree, QoUtIntervalCompare,
                                      QO_LIST_SORTED, err);
  if (!list || count == 0) return list;
  Iv* run = Packed().Run(count, err);
  if (!run) {
    QoErr e = 0;
    QoUtListDelete(list, e);
    return nullptr;
  }
  // Run returns uninitialized slots, so they are cleared before the list exposes them.
  std::memset(static_cast<void*>(run), 0, sizeof(Iv) * static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) list->entries[i] = run + i;
  list->count = count;
  return list;
}

// Counts the slots in use, not the slots reserved; accesses allocated one by one are not included.
int64_t QoCvPackedCount() {
  int64_t n = 0;
  for (const Slab& s : Packed().slabs) n += s.live;
  return n;
}

int64_t QoCvPackedSlots() {
  int64_t n = 0;
  for (const Slab& s : Packed().slabs) n += s.slots;
  return n;
}

// Creates the list if there is none yet. The new access belongs to the list, and `asset` is stored
// in `extra`, where Owner reads it.
void QoCvAddAccess(QoTList** list, double start, double stop, QoWord asset, QoErr& err) {
  if (!list) return;
  if (!*list) *list = QoCvNewAccessList(err);
  auto* iv = static_cast<Iv*>(QoMMemAlloc(1, sizeof(Iv), err));
  if (!iv) return;
  iv->start = start;
  iv->stop = stop;
  iv->kind = QO_INTERVAL_CLOSED;
  iv->extra = reinterpret_cast<void*>(asset);
  QoUtListAddEntry(iv, *list, err);
}

// Rebuilds the `availability` views of all assets from one access list. The views share the
// intervals with `accesses`, so they are usable only until those are freed, moved or packed, and
// the next call replaces their contents.
void QoCvGroupAccessesByAsset(QoTList* assets, QoTList* accesses, QoErr& err) {
  err = 0;
  for (int32_t i = 0; assets && i < assets->count; ++i) {
    auto* a = static_cast<QoTCvAsset*>(assets->entries[i]);
    EmptyView(a->availability, err);
    for (int32_t k = 0; a->subAssets && k < a->subAssets->count; ++k)
      EmptyView(static_cast<QoTCvAsset*>(a->subAssets->entries[k])->availability, err);
  }
  for (int32_t j = 0; accesses && j < accesses->count; ++j) {
    Iv* iv = At(accesses, j);
    for (int32_t i = 0; assets && i < assets->count; ++i) {
      auto* a = static_cast<QoTCvAsset*>(assets->entries[i]);
      if (a->subAssets) {
        // An asset with sub-assets is matched through them, not through its own object. The flag
        // adds the interval to the parent's view once, even if several sub-assets have the same
        // object.
        bool placed = false;
        for (int32_t k = 0; k < a->subAssets->count; ++k) {
          auto* s = static_cast<QoTCvAsset*>(a->subAssets->entries[k]);
          if (s->object == Owner(iv)) {
            QoUtListAddEntry(iv, s->availability, err);
            placed = true;
          }
        }
        if (placed) QoUtListAddEntry(iv, a->availability, err);
      } else if (a->object == Owner(iv)) {
        QoUtListAddEntry(iv, a->availability, err);
      }
    }
  }
}

namespace {

// Changes a point's list in place; a point kept in the store is put back in it after.
template <typename Fn>
void OnPoint(void* item, Fn fn) {
  auto* p = static_cast<QoTCvPoint*>(item);
  bool sealed = false;
  const bool assets = QoCvStoreHoldsAssets(p);  // stored again in the form it had
  fn(QoCvOpenPoint(p, &sealed));
  if (sealed) QoCvSealPoint(p, assets);
}

}  // namespace

// This and the functions down to QoCvTrimRegionAccesses have the signature of a grid walk callback
// and ignore the leading double. `data` differs: the asset list for merging, a single asset for
// deleting, parking and restoring, and two doubles, start and stop, for trimming.
void QoCvMergeAccessesPerAsset(double, void* item, void* data, QoErr& err) {
  err = 0;
  OnPoint(item, [&](QoTList** l) { MergeItem(l, static_cast<QoTList*>(data), err); });
}
void QoCvMergeRegionAccessesPerAsset(double, void* item, void* data, QoErr& err) {
  err = 0;
  MergeItem(&static_cast<QoTCvRegion*>(item)->accesses, static_cast<QoTList*>(data), err);
}
void QoCvDeleteAssetAccesses(double, void* item, void* data, QoErr& err) {
  err = 0;
  OnPoint(item, [&](QoTList** l) { DeleteWhere(*l, static_cast<QoTCvAsset*>(data)->object, err); });
}
void QoCvDeleteRegionAssetAccesses(double, void* item, void* data, QoErr& err) {
  err = 0;
  DeleteWhere(static_cast<QoTCvRegion*>(item)->accesses, static_cast<QoTCvAsset*>(data)->object,
              err);
}
void QoCvParkAccesses(double, void* item, void* data, QoErr& err) {
  err = 0;
  OnPoint(item, [&](QoTList** l) { Park(*l, static_cast<QoTCvAsset*>(data), item, err); });
}
void QoCvParkRegionAccesses(double, void* item, void* data, QoErr& err) {
  err = 0;
  Park(static_cast<QoTCvRegion*>(item)->accesses, static_cast<QoTCvAsset*>(data), item, err);
}
void QoCvRestoreAccesses(double, void* item, void* data, QoErr& err) {
  err = 0;
  OnPoint(item, [&](QoTList** l) { Restore(l, static_cast<QoTCvAsset*>(data), item, err); });
}
void QoCvRestoreRegionAccesses(double, void* item, void* data, QoErr& err) {
  err = 0;
  Restore(&static_cast<QoTCvRegion*>(item)->accesses, static_cast<QoTCvAsset*>(data), item, err);
}
void QoCvTrimAccesses(double, void* item, void* data, QoErr& err) {
  err = 0;
  OnPoint(item, [&](QoTList** l) { Trim(*l, static_cast<const double*>(data), err); });
}
void QoCvTrimRegionAccesses(double, void* item, void* data, QoErr& err) {
  err = 0;
  Trim(static_cast<QoTCvRegion*>(item)->accesses, static_cast<const double*>(data), err);
}

// Applies a new interval to the parked accesses, so that Restore later brings back nothing outside
// it. An access that only touches an end of the span is kept with zero length, unlike in Trim.
void QoCvTrimParked(QoTList* assets, const double* span, QoErr& err) {
  err = 0;
  auto one = [&](QoTCvAsset* a) {
    if (!a->parked) return;
    int32_t w = 0;
    for (int32_t i = 0; i < a->parked->count; ++i) {
      Iv* iv = At(a->parked, i);
      if (iv->start <= span[1] && iv->stop >= span[0]) {
        iv->start = std::max(iv->start, span[0]);
        iv->stop = std::min(iv->stop, span[1]);
        a->parked->entries[w++] = iv;
      } else {
        QoCvAccessFree(iv, err);
      }
    }
    a->parked->count = w;
  };
  for (int32_t i = 0; assets && i < assets->count; ++i) {
    auto* a = static_cast<QoTCvAsset*>(assets->entries[i]);
    one(a);
    for (int32_t k = 0; a->subAssets && k < a->subAssets->count; ++k)
      one(static_cast<QoTCvAsset*>(a->subAssets->entries[k]));
  }
}

// Appends copies of the point's accesses to the list in `data`, leaving the point unchanged.
// Copies are needed because the target list owns and frees its elements. `extra` is copied along,
// so the accesses can still be grouped by asset.
void QoCvCopyPointAccesses(double, void* item, void* data, QoErr& err) {
  err = 0;
  auto* p = static_cast<QoTCvPoint*>(item);
  auto* list = static_cast<QoTList*>(data);
  const QoTList* accesses = QoCvPointAccesses(p);
  for (int32_t i = 0; accesses && i < accesses->count; ++i) {
    auto* c = static_cast<Iv*>(QoMMemAlloc(1, sizeof(Iv), err));
    if (!c) return;
    *c = *At(accesses, i);
    QoUtListAddEntry(c, list, err);
  }
}

// Collects copies from the region's points down to the computed level and merges them per asset,
// giving the times at which an asset reaches at least one of those points. The merge reuses the
// assets' views, so earlier groupings are lost.
void QoCvRegionPointAccesses(double, void* item, void* data, QoErr& err) {
  err = 0;
  auto* r = static_cast<QoTCvRegion*>(item);
  auto* d = static_cast<QoTCvDefinition*>(data);
  QoTList* list = QoCvNewAccessList(err);
  if (!list) return;
  QoErr e = 0;
  QoCvWalkRegionPoints(HUGE_VAL, r, d->grid.computedLevel, QoCvCopyPointAccesses, list, e);
  MergeItem(&list, d->assets, err);
  QoUtListDelete(r->pointAccesses, e);
  r->pointAccesses = list;
}

namespace {

// Visits the region before its contents and goes down through nested regions. Either function may
// be null to skip that kind of item.
void ApplyRegion(QoTCvRegion* r, int32_t deepest, QoTCvWalkFn pointFn, QoTCvWalkFn regionFn,
                 void* data, QoErr& err) {
  if (regionFn) regionFn(HUGE_VAL, r, data, err);
  for (int32_t i = 0; r->levels && i < r->levels->count; ++i) {
    auto* l = static_cast<QoTCvLevel*>(r->levels->entries[i]);
    // Leaving the loop here relies on the levels being stored in ascending `number`.
    if (l->number > deepest) break;
    for (int32_t k = 0; l->items && k < l->items->count; ++k) {
      if (l->kind == 1) {
        if (pointFn) pointFn(HUGE_VAL, l->items->entries[k], data, err);
      } else {
        ApplyRegion(static_cast<QoTCvRegion*>(l->items->entries[k]), deepest, pointFn, regionFn,
                    data, err);
      }
    }
  }
}

}  // namespace

void QoCvGridApply(QoTCvDefinition* d, int32_t deepest, QoTCvWalkFn pointFn, QoTCvWalkFn regionFn,
                   void* data, QoErr& err) {
  err = 0;
  for (int32_t i = 0; d && d->grid.regions && i < d->grid.regions->count; ++i)
    ApplyRegion(static_cast<QoTCvRegion*>(d->grid.regions->entries[i]), deepest, pointFn, regionFn,
                data, err);
}

// ---- counting
int32_t QoCvCountAt(double t, const QoTList* list, QoErr& err) {
  err = 0;
  int32_t n = 0;
  for (int32_t i = 0; list && i < list->count; ++i) {
    const Iv* iv = At(list, i);
    if (iv->start > t) break;
    if (t < iv->stop) ++n;
  }
  return n;
}

// Gives the events as a list of separately allocated entries. If an allocation fails midway, the
// events made so far are returned with `err` set.
QoTList* QoCvMakeEvents(const QoTList* list, const double* window, QoErr& err) {
  err = 0;
  std::vector<Ev> ev;
  BuildEvents(list, window, ev);
  QoTList* out = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
  if (!out) return nullptr;
  for (size_t i = 0; i < ev.size(); ++i) {
    auto* e = QoMMemNew<QoTCvAccessEvent>(err);
    if (!e) break;
    // each entry is its own block here
    *e = {ev[i].kind, ev[i].count, 1, ev[i].time};
    QoUtListAddEntry(e, out, err);
  }
  return out;
}

int32_t QoCvMaxCount(const QoTList* list, double t, const double* window, QoErr& err) {
  err = 0;
  if (!list || list->count == 0) return 0;
  // The count after the events of one time is the number of starts minus the number of stops
  // up to it, whatever their order; it grows only at a start, so the largest count of the
  // event list is the largest such count at a start (or the first entry's 0). The starts are
  // in list order; the stops, nearly in order already, are sorted once.
  std::vector<double>& stops = StopScratch();
  const int32_t n = list->count;
  stops.resize(static_cast<size_t>(n));
  // The insertion sort is cheap while stops are nearly in order. `moves` caps the shifting at
  // about 8 per access, so that deeply nested lists do not cost quadratic time.
  int64_t moves = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double v = At(list, i)->stop;
    int32_t j = i;
    for (; j > 0 && stops[j - 1] > v; --j) stops[j] = stops[j - 1];
    stops[j] = v;
    moves += i - j;
    if (moves > 8 * static_cast<int64_t>(n)) {
      // far from order (nested accesses): sorted outright
      for (int32_t k = 0; k < n; ++k) stops[k] = At(list, k)->stop;
      std::sort(stops.begin(), stops.end());
      break;
    }
  }
  // Starts less than 0.001 before the window's end, or later, are ignored.
  const double cut = window ? window[1] - 0.001 : HUGE_VAL;
  int32_t best = 0, stopped = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double at = At(list, i)->start;
    if (i + 1 < n && At(list, i + 1)->start == at) continue;  // the last start of this time counts
    if (at > t || !(at < cut)) break;
    while (stopped < n && stops[stopped] <= at) ++stopped;
    // At the last start of its time, i + 1 accesses have started and `stopped` have ended. For
    // [0,10], [5,15], [10,20] this gives 1, then 2, then 3 - 1 = 2, so the result is 2.
    best = std::max(best, i + 1 - stopped);
  }
  return best;
}

// Takes the lowest running count among the events up to `t`. For [0,10] and [5,20] in a window of
// 0 to 20 the counts are 1, 2, 1, and the answer is 1. Without any event in range the result is 0.
int32_t QoCvMinCount(const QoTList* list, const double* window, double t, QoErr& err) {
  err = 0;
  if (!list || list->count == 0) return 0;
  std::vector<Ev>& ev = Scratch();
  BuildEvents(list, window, ev);
  bool any = false;
  int32_t least = 0;
  for (size_t i = 1; i < ev.size(); ++i) {
    const Ev& e = ev[i];
    if (e.time > t) break;
    // Events at the window's end are left out, because the stops of accesses reaching that end
    // would otherwise pull the minimum down to 0.
    if (window && e.time >= window[1] - 0.001) continue;
    least = any ? std::min(least, e.count) : e.count;
    any = true;
    if (least == 0) break;
  }
  return any ? least : 0;
}

// Averages the count weighted by time, from the window's start to the earlier of `t` and its end.
// For [0,10] and [5,20] in a window of 0 to 20 with `t` at 20, the sum is 5*1 + 5*2 + 10*1 = 25,
// and 25 / 20 gives 1.25.
double QoCvAverageCount(const QoTList* list, const double* window, double t, QoErr& err) {
  err = 0;
  if (!list || list->count == 0 || !window) return 0.0;
  const double end = std::min(t, window[1]);
  if (!(end > window[0])) return 0.0;
  std::vector<Ev>& ev = Scratch();
  BuildEvents(list, window, ev);
  double sum = 0;
  size_t last = 0;
  for (size_t i = 1; i < ev.size(); ++i) {
    if (ev[i].time > end) break;
    if (last > 0) sum += (ev[i].time - std::max(ev[last].time, window[0])) * ev[last].count;
    last = i;
  }
  // Adds the piece from the last event passed up to `end`. With `t` at 8 in that example it is (8
  // - 5) * 2 = 6. If every event was passed, all accesses have stopped and nothing is left to add.
  if (last > 0 && last + 1 < ev.size())
    sum += (end - std::max(ev[last].time, window[0])) * ev[last].count;
  return sum / (end - window[0]);
}

// Orders bins and plain values together, a bin being an entry whose `value` is QO_CV_BIN_MARK. A
// value strictly inside a bin compares equal to it, so a search with a plain value can land on the
// bin that holds it: 7 matches the bin from 5 to 10, while 12 sorts after it.
int QoCvCompareBins(const void* a, const void* b) {
  auto* x = static_cast<const QoTCvBin*>(a);
  auto* y = static_cast<const QoTCvBin*>(b);
  const bool xBin = x->value == QO_CV_BIN_MARK, yBin = y->value == QO_CV_BIN_MARK;
  if (xBin && yBin) return x->lower < y->lower ? -1 : x->lower > y->lower ? 1 : 0;
  if (!xBin && yBin) return x->value < y->lower ? -1 : x->value >= y->upper ? 1 : 0;
  if (xBin && !yBin) return y->value < x->lower ? 1 : y->value > x->upper ? -1 : 0;
  return x->value < y->value ? -1 : x->value > y->value ? 1 : 0;
}

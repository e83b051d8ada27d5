// Interval lists and their set operations.
//
// The operations read their inputs into plain arrays, work on those in one pass each and
// move the result into the output at the end, so every operation is linear in its inputs
// (the union merges its two sorted inputs) and an output may also be an input.
#include "time/QoUtInterval.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtError.h"

namespace {

struct Seg {
  double s, e;
  bool so, eo;  // start open, stop open
};
using Segs = std::vector<Seg>;

bool StartOpen(int32_t kind) { return kind == 1 || kind == 2; }
bool EndOpen(int32_t kind) { return kind == 1 || kind == 3; }
int32_t KindOf(bool so, bool eo) { return so ? (eo ? 1 : 2) : (eo ? 3 : 0); }

Seg SegOf(const QoTUtInterval& v) { return {v.start, v.stop, StartOpen(v.kind), EndOpen(v.kind)}; }

bool IsList(const QoTList* l) { return l && l->tag == QO_LIST_TAG; }

// A handle that is not a list gives the list services' error.
bool BadHandle(const QoTList* l, QoErr& err) {
  if (l && l->tag != QO_LIST_TAG) {
    err = QO_ERR_NOT_LIST;
    return true;
  }
  return false;
}

int32_t Count(const QoTList* l) { return IsList(l) ? l->count : 0; }

const QoTUtInterval& At(const QoTList* l, int32_t i) {
  return *static_cast<const QoTUtInterval*>(l->entries[i]);
}

Segs Collect(const QoTList* l) {
  Segs v;
  int32_t n = Count(l);
  v.reserve(n);
  for (int32_t i = 0; i < n; ++i) v.push_back(SegOf(At(l, i)));
  return v;
}

bool ByStart(const Seg& a, const Seg& b) { return a.s < b.s; }

// Moves the result into the output: new elements are made first, so a failed allocation
// leaves the output as it was; then the old elements go with the output's free function.
void Emit(const Segs& v, QoTList* out, QoErr& err) {
  std::vector<QoTUtInterval*> made;
  made.reserve(v.size());
  for (const Seg& g : v) {
    auto* e = QoMMemNew<QoTUtInterval>(err);
    if (!e) {
      QoErr f;
      for (QoTUtInterval* m : made) QoMMemFree(m, f);
      return;
    }
    *e = {g.s, g.e, KindOf(g.so, g.eo), nullptr};
    made.push_back(e);
  }
  QoUtListClear(out, err);
  if (err) return;
  for (QoTUtInterval* e : made) {
    // Results come in start order: sorted outputs take them at the end.
    if (out->sorted) QoUtListInsertEntry(e, 0, out, err);
    else QoUtListAddEntry(e, out, err);
  }
}

bool Contains(const QoTUtInterval& v, double t) {
  bool afterStart = StartOpen(v.kind) ? v.start < t : v.start <= t;
  bool beforeStop = EndOpen(v.kind) ? t < v.stop : t <= v.stop;
  return afterStart && beforeStop;
}

Segs Intersect(const Segs& A, const Segs& B) {
  Segs out;
  size_t p = 0;
  for (const Seg& a : A) {
    // Elements of B that end before this one starts cannot meet any later element of A.
    while (p < B.size() && B[p].e < a.s) ++p;
    bool first = true;
    for (size_t i = p; i < B.size(); ++i) {
      const Seg& b = B[i];
      bool overlap = (b.s >= a.s && b.s <= a.e) || (b.e >= a.s && b.e <= a.e) ||
                     (b.s <= a.s && b.e >= a.e);
      if (!overlap) {
        if (b.s > a.e) break;
        continue;
      }
      if (first) {
        p = i;
        first = false;
      }
      Seg g;
      g.s = std::max(a.s, b.s);
      g.so = a.s > b.s ? a.so : (b.s > a.s ? b.so : (a.so || b.so));
      g.e = std::min(a.e, b.e);
      g.eo = a.e < b.e ? a.eo : (b.e < a.e ? b.eo : (a.eo || b.eo));
      if (g.s > g.e || (g.s == g.e && (g.so || g.eo))) continue;
      if (!out.empty()) {
        // A piece that adds nothing beyond the last one is dropped; a closed stop equal to
        // the last piece's open stop still adds that time.
        const Seg& last = out.back();
        bool covered = g.e < last.e || (g.e == last.e && (g.eo || !last.eo));
        if (covered || g.s < last.e) continue;
      }
      out.push_back(g);
    }
  }
  return out;
}

// Zero-length elements that hold no time at all are left out of a union.
void AddForUnion(const QoTList* l, Segs& v) {
  int32_t n = Count(l);
  for (int32_t i = 0; i < n; ++i) {
    const QoTUtInterval& e = At(l, i);
    if (e.start == e.stop && (e.kind == 1 || e.kind > 3)) continue;
    v.push_back(SegOf(e));
  }
}

Segs UnionSorted(const Segs& in) {
  Segs out;
  if (in.empty()) return out;
  Seg cur = in[0];
  for (size_t i = 1; i < in.size(); ++i) {
    const Seg& e = in[i];
    if (e.s > cur.e || (e.s == cur.e && cur.eo && e.so)) {
      out.push_back(cur);
      cur = e;
      continue;
    }
    // A closed start equal to the run's start puts that time in the union.
    if (e.s == cur.s && !e.so) cur.so = false;
    if (e.e > cur.e) {
      cur.e = e.e;
      cur.eo = e.eo;
    } else if (e.e == cur.e && !e.eo) {
      cur.eo = false;
    }
  }
  out.push_back(cur);
  return out;
}

Segs Union(const QoTList* a, const QoTList* b) {
  Segs va, vb;
  AddForUnion(a, va);
  AddForUnion(b, vb);
  Segs all;
  all.reserve(va.size() + vb.size());
  if (std::is_sorted(va.begin(), va.end(), ByStart) &&
      std::is_sorted(vb.begin(), vb.end(), ByStart)) {
    std::merge(va.begin(), va.end(), vb.begin(), vb.end(), std::back_inserter(all), ByStart);
  } else {
    all = va;
    all.insert(all.end(), vb.begin(), vb.end());
    std::stable_sort(all.begin(), all.end(), ByStart);
  }
  return UnionSorted(all);
}

Segs Union(const Segs& a, const Segs& b) {
  Segs all;
  all.reserve(a.size() + b.size());
  std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(all), ByStart);
  return UnionSorted(all);
}

Segs Complement(const Segs& L, double s, double e) {
  if (s > e) std::swap(s, e);
  if (L.empty()) return {{s, e, false, false}};
  Segs gaps;
  const Seg& first = L.front();
  const Seg& last = L.back();
  if (s < first.s) gaps.push_back({s, first.s, false, !first.so});
  else if (s == first.s && first.so) gaps.push_back({s, s, false, false});
  for (size_t i = 1; i < L.size(); ++i) {
    const Seg& p = L[i - 1];
    const Seg& q = L[i];
    if (q.s > p.e) gaps.push_back({p.e, q.s, !p.eo, !q.so});
    else if (q.s == p.e && p.eo && q.so) gaps.push_back({p.e, p.e, false, false});
  }
  if (e > last.e) gaps.push_back({last.e, e, !last.eo, false});
  else if (e == last.e && last.eo) gaps.push_back({e, e, false, false});
  if (s <= first.s && e >= last.e) return gaps;
  return Intersect(gaps, Segs{{s, e, false, false}});
}

// Null input: 3, null output: 4, both posted.
bool CheckInOut(const void* in, const void* out, QoErr& err) {
  if (!in) err = QO_ERR_NULL_ARG;
  else if (!out) err = QO_ERR_NULL_OUT;
  else return true;
  QO_POST(err);
  return false;
}

// Both inputs null: 3; output null: 4.
bool CheckArgs(const QoTList* a, const QoTList* b, const QoTList* out, bool post, QoErr& err) {
  if (!a && !b) err = QO_ERR_NULL_ARG;
  else if (!out) err = QO_ERR_NULL_OUT;
  else if (BadHandle(a, err) || BadHandle(b, err) || BadHandle(out, err)) return false;
  else return true;
  if (post) QO_POST(err);
  return false;
}

}  // namespace

// ================================================================ elements

int QoUtIntervalCompare(const void* a, const void* b) {
  double x = static_cast<const QoTUtInterval*>(a)->start;
  double y = static_cast<const QoTUtInterval*>(b)->start;
  return x < y ? -1 : (x > y ? 1 : 0);
}

QoTUtInterval* QoUtIntervalCopy(const QoTUtInterval* element, QoErr& err) {
  err = 0;
  if (!element) {
    err = QO_ERR_NULL_ARG;
    QO_POST(err);
    return nullptr;
  }
  auto* c = QoMMemNew<QoTUtInterval>(err);
  if (!c) return nullptr;
  *c = {element->start, element->stop, element->kind, nullptr};
  return c;
}

void QoUtIntervalCopyTimes(const QoTUtInterval* src, QoTUtInterval* dst, QoErr& err) {
  err = 0;
  if (!src) err = QO_ERR_NULL_ARG;
  else if (!dst) err = QO_ERR_NULL_OUT;
  if (err) {
    QO_POST(err);
    return;
  }
  dst->start = src->start;
  dst->stop = src->stop;
  dst->extra = nullptr;
}

void QoUtIntervalFree(void* element, QoErr& err) {
  err = 0;
  if (!element) return;
  auto* v = static_cast<QoTUtInterval*>(element);
  if (v->extra) QoMMemFree(v->extra, err);
  QoMMemFree(v, err);
}

void QoUtIntervalFreeWithList(void* element, QoErr& err) {
  err = 0;
  if (!element) return;
  auto* v = static_cast<QoTUtInterval*>(element);
  if (v->extra) QoUtListDelete(static_cast<QoTList*>(v->extra), err);
  QoMMemFree(v, err);
}

int QoUtIntervalShift(void* element, QoWord arg, QoErr& err) {
  err = 0;
  auto* v = static_cast<QoTUtInterval*>(element);
  const double* offset = reinterpret_cast<const double*>(arg);
  if (v && offset) {
    v->start += *offset;
    v->stop += *offset;
  }
  return 1;
}

// ================================================================ membership

QoTUtInterval* QoUtIntervalListFind(double t, const QoTList* list, int32_t* position, QoErr& err) {
  err = 0;
  if (position) *position = 0;
  if (!list) {
    err = QO_ERR_NULL_ARG;
    QO_POST(err);
    return nullptr;
  }
  if (BadHandle(list, err)) return nullptr;
  for (int32_t i = 0; i < list->count; ++i) {
    auto* v = static_cast<QoTUtInterval*>(list->entries[i]);
    if (Contains(*v, t)) {
      if (position) *position = i + 1;
      return v;
    }
  }
  return nullptr;
}

int32_t QoUtIntervalListContains(double t, const QoTList* list, QoErr& err) {
  return QoUtIntervalListFind(t, list, nullptr, err) ? 1 : 0;
}

int32_t QoUtIntervalContainsPeriodic(double t, double a, double b, int32_t kind, double period,
                                     int32_t reduce, QoErr& err) {
  err = 0;
  if (kind > 3) return 0;
  double P = std::fabs(period);
  if (P > 1e-10 && reduce) {
    auto wrap = [P](double x) {
      double r = std::fmod(x, P);
      if (r < 0) r += P;
      return r >= P ? 0.0 : r;
    };
    t = wrap(t);
    a = wrap(a);
    // A window that ends at the period's end keeps that end.
    if (std::fabs(b - P) > 1e-6) b = wrap(b);
  }
  if (a <= b) {
    QoTUtInterval v{a, b, kind, nullptr};
    return Contains(v, t) ? 1 : 0;
  }
  bool afterA = StartOpen(kind) ? t > a : t >= a;
  bool beforeB = EndOpen(kind) ? t < b : t <= b;
  return (afterA || beforeB) ? 1 : 0;
}

int32_t QoUtIntervalListOverlaps(const QoTUtInterval* element, const QoTList* list, QoErr& err) {
  err = 0;
  if (!element || !list) {
    err = QO_ERR_NULL_ARG;
    QO_POST(err);
    return 0;
  }
  if (BadHandle(list, err)) return 0;
  return Intersect(Segs{SegOf(*element)}, Collect(list)).empty() ? 0 : 1;
}

// ================================================================ set operations

void QoUtIntervalListIntersect(const QoTList* a, const QoTList* b, QoTList* out, QoErr& err) {
  err = 0;
  if (!CheckArgs(a, b, out, true, err)) return;
  if (!a || !b) {
    QoErr e = 0;
    Emit({}, out, e);
    err = QO_ERR_NOT_LIST;
    return;
  }
  Emit(Intersect(Collect(a), Collect(b)), out, err);
}

void QoUtIntervalListIntersectEach(const QoTList* a, const QoTList* b, QoTList* out, QoErr& err) {
  err = 0;
  QoErr e = 0;
  if (!a && !b) err = QO_ERR_NULL_ARG;
  else if (!out) err = QO_ERR_NULL_OUT;
  if (err) {
    QO_POST(err);
    return;
  }
  if (!IsList(out)) return;
  Segs va = Collect(a), vb = Collect(b);
  if (!IsList(a) || !IsList(b)) {
    Emit({}, out, e);
    return;
  }
  if (va.size() == 1) {
    Emit(Intersect(va, vb), out, e);
    return;
  }
  Segs all;
  for (const Seg& g : va) {
    Segs piece = Intersect(Segs{g}, vb);
    all.insert(all.end(), piece.begin(), piece.end());
  }
  Emit(all, out, e);
}

void QoUtIntervalListUnion(const QoTList* a, const QoTList* b, QoTList* out, QoErr& err) {
  err = 0;
  if (!CheckArgs(a, b, out, false, err)) return;
  Emit(Union(a, b), out, err);
}

void QoUtIntervalListComplement(const QoTList* list, double start, double stop, QoTList* out,
                                QoErr& err) {
  err = 0;
  if (!list) err = QO_ERR_NULL_ARG;
  else if (!out) err = QO_ERR_NULL_OUT;
  if (err || BadHandle(list, err) || BadHandle(out, err)) return;
  Emit(Complement(Collect(list), start, stop), out, err);
}

void QoUtIntervalListSubtract(const QoTList* a, const QoTList* b, QoTList* out, QoErr& err) {
  err = 0;
  if (!CheckArgs(a, b, out, false, err)) return;
  if (Count(a) == 0) {
    Emit({}, out, err);
  } else if (Count(b) == 0) {
    Emit(Union(a, nullptr), out, err);
  } else {
    Emit(Intersect(Collect(a), Complement(Collect(b), -DBL_MAX, DBL_MAX)), out, err);
  }
}

void QoUtIntervalListXor(const QoTList* a, const QoTList* b, QoTList* out, QoErr& err) {
  err = 0;
  if (!CheckArgs(a, b, out, false, err)) return;
  int32_t na = Count(a), nb = Count(b);
  if (na == 0 && nb == 0) {
    Emit({}, out, err);
  } else if (na == 0 || nb == 0) {
    Emit(Union(na ? a : b, nullptr), out, err);
  } else {
    Segs va = Collect(a), vb = Collect(b);
    double lo = std::min(va.front().s, vb.front().s);
    double hi = std::max(va.back().e, vb.back().e);
    Segs both = Complement(Intersect(va, vb), lo, hi);
    Emit(Intersect(Union(a, b), both), out, err);
  }
}

void QoUtIntervalListMerge(const QoTList* list, QoTList* out, QoErr& err) {
  err = 0;
  if (!CheckInOut(list, out, err)) return;
  if (BadHandle(list, err) || BadHandle(out, err)) return;
  Segs in = Collect(list), res;
  for (const Seg& e : in) {
    if (!res.empty() && e.s <= res.back().e) {
      Seg& cur = res.back();
      if (e.e > cur.e) {
        cur.e = e.e;
        cur.eo = e.eo;
      } else if (e.e == cur.e && !e.eo) {
        cur.eo = false;  // the shared stop belongs to one of them
      }
      continue;
    }
    res.push_back(e);
  }
  Emit(res, out, err);
}

void QoUtIntervalListSpan(const QoTList* list, QoTUtInterval* out, QoErr& err) {
  err = 0;
  if (!CheckInOut(list, out, err)) return;
  if (BadHandle(list, err)) return;
  if (list->count == 0) {
    out->start = 0.0;
    out->stop = 0.0;
    out->kind = QO_INTERVAL_OPEN;
    return;
  }
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  bool so = true, eo = true;
  for (int32_t i = 0; i < list->count; ++i) {
    const QoTUtInterval& v = At(list, i);
    // A smaller start or a larger stop brings its own end; an equal one can close it.
    if (v.start < lo) {
      lo = v.start;
      so = StartOpen(v.kind);
    } else if (v.start == lo && !StartOpen(v.kind)) {
      so = false;
    }
    if (v.stop > hi) {
      hi = v.stop;
      eo = EndOpen(v.kind);
    } else if (v.stop == hi && !EndOpen(v.kind)) {
      eo = false;
    }
  }
  out->start = lo;
  out->stop = hi;
  out->kind = KindOf(so, eo);
}

void QoUtIntervalLevelsAdd(const QoTList* a, QoTList* levels, int32_t maxLevels, QoErr& err) {
  err = 0;
  if (!a || !levels) {
    err = QO_ERR_NULL_ARG;
    return;
  }
  if (BadHandle(a, err) || BadHandle(levels, err)) return;
  auto newLevel = [&](const Segs& v) {
    QoTList* l = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
    if (!l) return;
    Emit(v, l, err);
    if (!err) QoUtListAddEntry(l, levels, err);
    if (err) {
      QoErr e;
      QoUtListDelete(l, e);
    }
  };
  auto level = [&](int32_t j) {  // 1-based
    return static_cast<QoTList*>(levels->entries[j - 1]);
  };
  int32_t k = levels->count;
  if (k == 0) {
    newLevel(Union(a, nullptr));
    return;
  }
  for (int32_t j = 1; j <= k; ++j)
    if (!IsList(level(j))) {
      err = QO_ERR_NOT_LIST;
      return;
    }
  Segs va = Collect(a);
  Segs top = Collect(level(k));
  if (k < maxLevels) {
    newLevel(Intersect(va, top));
    if (err) return;
  }
  for (int32_t j = k; j >= 2; --j) {
    Segs below = Collect(level(j - 1));
    Emit(Union(j == k ? top : Collect(level(j)), Intersect(va, below)), level(j), err);
    if (err) return;
  }
  Emit(Union(level(1), a), level(1), err);
}

// ================================================================ sampling

namespace {

// Samples of one element appended to v; false with err set when it cannot be sampled.
bool Sample(QoTUtInterval* v, double step, std::vector<double>& out, QoErr& err) {
  if (!std::isfinite(v->start) || !std::isfinite(v->stop)) {
    err = QO_ERR_NULL_OUT;
    return false;
  }
  if (std::fabs(v->stop - v->start) < 1e-6) {
    out.push_back(v->start);
    return true;
  }
  if (!(step > 1e-6) || !std::isfinite(step)) {
    err = QO_ERR_NULL_OUT;
    return false;
  }
  double base = std::trunc(v->start);
  double a = v->start - base, b = v->stop - base;
  double k = std::trunc(a / step);
  double g = k * step;
  if (g > 0) g += step;
  // The walk adds the step repeatedly; bound it so a step lost in rounding cannot spin.
  double bound = (b - g) / step + 3.0;
  if (bound > static_cast<double>(INT32_MAX - 2) - static_cast<double>(out.size())) {
    err = QO_ERR_BAD_COUNT;
    return false;
  }
  out.push_back(v->start);
  for (int64_t n = 0; n < static_cast<int64_t>(bound); ++n, g += step) {
    if (g >= b || std::fabs(g - b) <= 1e-6) break;
    if (g > a && std::fabs(g - a) > 1e-6) out.push_back(base + g);
  }
  out.push_back(v->stop);
  v->start = a + base;
  v->stop = b + base;
  return true;
}

double* ToArray(const std::vector<double>& v, int32_t* count, QoErr& err) {
  auto* arr = static_cast<double*>(QoMMemAlloc(v.size(), sizeof(double), err));
  if (!arr) return nullptr;
  std::copy(v.begin(), v.end(), arr);
  *count = static_cast<int32_t>(v.size());
  return arr;
}

}  // namespace

double* QoUtIntervalSampleTimes(QoTUtInterval* element, double step, int32_t* count, QoErr& err) {
  err = 0;
  if (count) *count = 0;
  if (!CheckInOut(element, count, err)) return nullptr;
  std::vector<double> v;
  if (!Sample(element, step, v, err)) return nullptr;
  return ToArray(v, count, err);
}

double* QoUtIntervalListSampleTimes(const QoTList* list, double step, int32_t* count, QoErr& err) {
  err = 0;
  if (count) *count = 0;
  if (!CheckInOut(list, count, err)) return nullptr;
  if (BadHandle(list, err)) return nullptr;
  std::vector<double> v;
  for (int32_t i = 0; i < list->count; ++i)
    if (!Sample(static_cast<QoTUtInterval*>(list->entries[i]), step, v, err)) return nullptr;
  return ToArray(v, count, err);
}

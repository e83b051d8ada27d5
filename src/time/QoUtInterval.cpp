// Interval lists and their set operations.
//
// The operations read their inputs in place, work in one pass each into scratch vectors that
// are kept from call to call, and move the result into the output at the end, taking over
// the output's old records; so every operation is linear in its inputs (the union merges its
// two sorted inputs), allocates nothing once warm, and an output may also be an input.
#include "time/QoUtInterval.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "time/QoUtIntervalArray.h"
#include "time/QoUtIntervalSample.h"

namespace {

bool StartOpen(int32_t kind) { return kind == 1 || kind == 2; }
bool EndOpen(int32_t kind) { return kind == 1 || kind == 3; }
int32_t KindOf(bool so, bool eo) { return so ? (eo ? 1 : 2) : (eo ? 3 : 0); }

// The ends' openness is one full word, so that a piece built field by field is copied
// without narrow stores feeding wide loads.
constexpr uint64_t kStartOpen = QoTUtIvSeg::kStartOpen;
constexpr uint64_t kStopOpen = QoTUtIvSeg::kStopOpen;
constexpr uint64_t kOddKind = QoTUtIvSeg::kOddKind;
constexpr uint64_t kEndsMask = kStartOpen | kStopOpen;

using Seg = QoTUtIvSeg;
using Segs = std::vector<Seg>;

Seg MakeSeg(double s, double e, bool so, bool eo) {
  return {s, e, (so ? uint64_t{kStartOpen} : 0) | (eo ? uint64_t{kStopOpen} : 0)};
}

// Kinds other than 0 to 3 count as closed (and are marked, see HoldsNoTime).
Seg SegOf(const QoTUtInterval& v) {
  static constexpr uint64_t kEnds[4] = {0, kStartOpen | kStopOpen, kStartOpen, kStopOpen};
  return {v.start, v.stop, static_cast<uint32_t>(v.kind) <= 3 ? kEnds[v.kind] : kOddKind};
}

// Zero-length elements that hold no time at all are left out of a union.
bool HoldsNoTime(const QoTUtInterval& v) {
  return v.start == v.stop && (v.kind == 1 || v.kind > 3);
}
bool HoldsNoTime(const Seg& g) {
  return g.s == g.e && ((g.ends & kEndsMask) == kEndsMask || (g.ends & kOddKind));
}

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

// The operations read their inputs in place through these views, passed by value so that
// their fields stay in registers: a list's elements, a scratch vector, a single element.
struct ListView {
  void* const* e;
  size_t n;
  explicit ListView(const QoTList* l) : e(IsList(l) ? l->entries : nullptr), n(size_t(Count(l))) {}
  size_t size() const { return n; }
  const QoTUtInterval& At(size_t i) const { return *static_cast<const QoTUtInterval*>(e[i]); }
  Seg operator[](size_t i) const { return SegOf(At(i)); }
  double start(size_t i) const { return At(i).start; }
  double stop(size_t i) const { return At(i).stop; }
};
struct SpanView {
  const Seg* p;
  size_t n;
  explicit SpanView(const Segs& v) : p(v.data()), n(v.size()) {}
  size_t size() const { return n; }
  Seg operator[](size_t i) const { return p[i]; }
  double start(size_t i) const { return p[i].s; }
  double stop(size_t i) const { return p[i].e; }
};
struct OneView {
  Seg g;
  size_t size() const { return 1; }
  Seg operator[](size_t) const { return g; }
  double start(size_t) const { return g.s; }
  double stop(size_t) const { return g.e; }
};

// Scratch vectors kept from call to call, so that steady use allocates nothing. They are
// taken and given back in stack order; nested operations take the next one.
class ScratchPool {
 public:
  Segs& Take() {
    if (depth_ == store_.size()) store_.push_back(std::make_unique<Segs>());
    Segs& v = *store_[depth_++];
    v.clear();
    return v;
  }
  void Give() {
    Segs& v = *store_[--depth_];
    // A rare huge operation does not pin its memory for the rest of the run.
    if (v.capacity() > kKeep) Segs().swap(v);
  }

 private:
  static constexpr size_t kKeep = size_t{1} << 20;
  std::vector<std::unique_ptr<Segs>> store_;
  size_t depth_ = 0;
};
thread_local ScratchPool gPool;

struct Scratch {
  Segs& v;
  Scratch() : v(gPool.Take()) {}
  ~Scratch() { gPool.Give(); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};

// Records of the output that can take new values in place: those of lists that own plain
// interval elements (the extras are released as the free function would) and take new
// elements at the end.
bool OwnsPlainElements(const QoTList* out) {
  return !out->shallow && (out->sorted || out->type == QO_LIST_APPEND) &&
         (out->freeFn == QoUtIntervalFree || out->freeFn == QoUtIntervalFreeWithList);
}

void ReleaseExtra(QoTUtInterval* v, QoTListFreeFn freeFn) {
  if (!v->extra) return;
  QoErr e = 0;
  if (freeFn == QoUtIntervalFreeWithList)
    QoUtListDelete(static_cast<QoTList*>(v->extra), e);
  else
    QoMMemFree(v->extra, e);
  v->extra = nullptr;
}

// Moves the result into the output, the old records first, then new ones at the end; the
// new records are made and appended before anything is overwritten, so a failed allocation
// leaves the output as it was.
void EmitInPlace(QoTUtIvSpan v, QoTList* out, QoErr& err) {
  const int32_t n = static_cast<int32_t>(v.size());
  const int32_t m = out->count;
  for (int32_t i = m; i < n; ++i) {
    auto* e = QoMMemNew<QoTUtInterval>(err);
    if (e) {
      const Seg& g = v[static_cast<size_t>(i)];
      *e = {g.s, g.e, g.kind(), nullptr};
      QoUtListInsertEntry(e, 0, out, err);
    }
    if (err) {
      QoErr f = 0;
      if (e && out->count == i) QoMMemFree(e, f);
      while (out->count > m) QoUtListDeleteNthEntry(0, out, f);
      return;
    }
  }
  for (int32_t i = 0; i < std::min(n, m); ++i) {
    auto* e = static_cast<QoTUtInterval*>(out->entries[i]);
    ReleaseExtra(e, out->freeFn);
    const Seg& g = v[static_cast<size_t>(i)];
    e->start = g.s;
    e->stop = g.e;
    e->kind = g.kind();
  }
  QoErr f = 0;
  while (out->count > n) QoUtListDeleteNthEntry(0, out, f);
  out->cursor = out->step > 0 ? -1 : 0;  // as emptying the list leaves it
}

// Moves the result into the output: new elements are made first, so a failed allocation
// leaves the output as it was; then the old elements go with the output's free function.
void Emit(QoTUtIvSpan v, QoTList* out, QoErr& err) {
  if (OwnsPlainElements(out)) {
    EmitInPlace(v, out, err);
    return;
  }
  std::vector<QoTUtInterval*> made;
  made.reserve(v.size());
  for (const Seg& g : v) {
    auto* e = QoMMemNew<QoTUtInterval>(err);
    if (!e) {
      QoErr f;
      for (QoTUtInterval* m : made) QoMMemFree(m, f);
      return;
    }
    *e = {g.s, g.e, g.kind(), nullptr};
    made.push_back(e);
  }
  QoUtListClear(out, err);
  if (err) return;
  for (QoTUtInterval* e : made) {
    // Results come in start order: sorted outputs take them at the end.
    if (out->sorted)
      QoUtListInsertEntry(e, 0, out, err);
    else
      QoUtListAddEntry(e, out, err);
  }
}

void EmitEmpty(QoTList* out, QoErr& err) {
  Scratch none;
  Emit(none.v, out, err);
}

// Appends the pieces of an operation to a vector through a pointer, the vector sized ahead
// for what the inputs can give and grown only past that.
class Writer {
 public:
  Writer(Segs& v, size_t expect) : v_(v), base_(v.size()) {
    v_.resize(base_ + std::max<size_t>(expect, 4));
    Point();
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer() { v_.resize(base_ + n_); }
  void Push(const Seg& g) {
    if (n_ == cap_) Grow();
    p_[n_++] = g;
  }
  size_t size() const { return n_; }
  const Seg& back() const { return p_[n_ - 1]; }

 private:
  void Point() {
    p_ = v_.data() + base_;
    cap_ = v_.size() - base_;
  }
  __attribute__((noinline)) void Grow() {
    v_.resize(base_ + 2 * cap_);
    Point();
  }
  Segs& v_;
  size_t base_;
  Seg* p_ = nullptr;
  size_t n_ = 0, cap_ = 0;
};

bool Contains(const QoTUtInterval& v, double t) {
  bool afterStart = StartOpen(v.kind) ? v.start < t : v.start <= t;
  bool beforeStop = EndOpen(v.kind) ? t < v.stop : t <= v.stop;
  return afterStart && beforeStop;
}

// Appends the pieces of A ∩ B to out; pieces already in out are not compared with them.
template <class VA, class VB>
void Intersect(VA A, VB B, Segs& to) {
  const size_t nb = B.size();
  Writer out(to, A.size() + nb);
  size_t p = 0;
  for (size_t ia = 0; ia < A.size(); ++ia) {
    const Seg a = A[ia];
    // Elements of B that end before this one starts cannot meet any later element of A.
    while (p < nb && B.stop(p) < a.s) ++p;
    bool firstOverlap = true;
    for (size_t i = p; i < nb; ++i) {
      // An element that starts after this one's stop, neither of them reversed, ends the walk
      // as the test below would, without reading the whole element.
      if (B.start(i) > a.e && a.e >= a.s && B.stop(i) >= B.start(i)) break;
      const Seg b = B[i];
      bool overlap =
          (b.s >= a.s && b.s <= a.e) || (b.e >= a.s && b.e <= a.e) || (b.s <= a.s && b.e >= a.e);
      if (!overlap) {
        if (b.s > a.e) break;
        continue;
      }
      if (firstOverlap) {
        p = i;
        firstOverlap = false;
      }
      // Each end is the later start and the earlier stop, open when its owner has it open,
      // or either has it open where the two are equal.
      uint64_t so = a.s > b.s ? a.ends : (b.s > a.s ? b.ends : (a.ends | b.ends));
      uint64_t eo = a.e < b.e ? a.ends : (b.e < a.e ? b.ends : (a.ends | b.ends));
      Seg g{std::max(a.s, b.s), std::min(a.e, b.e), (so & kStartOpen) | (eo & kStopOpen)};
      if (g.s > g.e || (g.s == g.e && g.ends != 0)) continue;
      if (out.size() > 0) {
        // A piece that adds nothing beyond the last one is dropped; a closed stop equal to
        // the last piece's open stop still adds that time.
        const Seg& last = out.back();
        bool covered = g.e < last.e || (g.e == last.e && (g.eo() || !last.eo()));
        if (covered || g.s < last.e) continue;
      }
      out.Push(g);
    }
  }
}

bool HoldsNoTime(ListView v, size_t i) { return HoldsNoTime(v.At(i)); }
bool HoldsNoTime(SpanView v, size_t i) { return HoldsNoTime(v[i]); }

// Joins elements taken in start order into the union's intervals.
class Joiner {
 public:
  explicit Joiner(Writer& out) : out_(out) {}
  void Add(Seg e) {
    e.ends &= kEndsMask;  // a result holds plain kinds
    if (!has_) {
      cur_ = e;
      has_ = true;
      return;
    }
    if (e.s > cur_.e || (e.s == cur_.e && cur_.eo() && e.so())) {
      out_.Push(cur_);
      cur_ = e;
      return;
    }
    // A closed start equal to the run's start puts that time in the union.
    if (e.s == cur_.s && !e.so()) cur_.ends &= ~uint64_t{kStartOpen};
    if (e.e > cur_.e) {
      cur_.e = e.e;
      cur_.ends = (cur_.ends & ~uint64_t{kStopOpen}) | (e.ends & kStopOpen);
    } else if (e.e == cur_.e && !e.eo()) {
      cur_.ends &= ~uint64_t{kStopOpen};
    }
  }
  void Finish() {
    if (has_) out_.Push(cur_);
  }

 private:
  Writer& out_;
  Seg cur_{0, 0, 0};
  bool has_ = false;
};

// Two inputs merged by start (A first among equal starts) and joined in one pass; false
// when an input holds an element out of start order or one that a union leaves out.
template <class VA, class VB>
bool MergeJoin(VA A, VB B, Segs& to) {
  const size_t na = A.size(), nb = B.size();
  Writer out(to, na + nb);
  Joiner j(out);
  size_t ia = 0, ib = 0;
  Seg a{0, 0, 0}, b{0, 0, 0};
  // Reads element i of a view into g, whose start it must not precede.
  auto next = [](auto V, size_t i, Seg& g) {
    if (HoldsNoTime(V, i)) return false;
    const Seg n = V[i];
    if (i > 0 && n.s < g.s) return false;
    g = n;
    return true;
  };
  if (na > 0 && !next(A, 0, a)) return false;
  if (nb > 0 && !next(B, 0, b)) return false;
  while (ia < na && ib < nb) {
    if (b.s < a.s) {
      j.Add(b);
      if (++ib < nb && !next(B, ib, b)) return false;
    } else {
      j.Add(a);
      if (++ia < na && !next(A, ia, a)) return false;
    }
  }
  while (ia < na) {
    j.Add(a);
    if (++ia < na && !next(A, ia, a)) return false;
  }
  while (ib < nb) {
    j.Add(b);
    if (++ib < nb && !next(B, ib, b)) return false;
  }
  j.Finish();
  return true;
}

// A ∪ B into out. Elements that hold no time are left out first; inputs out of start
// order are brought into it, keeping A's elements first among equal starts.
template <class VA, class VB>
void Union(VA A, VB B, Segs& out) {
  out.clear();
  if (MergeJoin(A, B, out)) return;
  out.clear();
  Scratch a, b;
  for (size_t i = 0; i < A.size(); ++i)
    if (!HoldsNoTime(A, i)) a.v.push_back(A[i]);
  for (size_t i = 0; i < B.size(); ++i)
    if (!HoldsNoTime(B, i)) b.v.push_back(B[i]);
  auto byStart = [](const Seg& x, const Seg& y) { return x.s < y.s; };
  if (std::is_sorted(a.v.begin(), a.v.end(), byStart) &&
      std::is_sorted(b.v.begin(), b.v.end(), byStart)) {
    MergeJoin(SpanView(a.v), SpanView(b.v), out);
    return;
  }
  a.v.insert(a.v.end(), b.v.begin(), b.v.end());
  std::stable_sort(a.v.begin(), a.v.end(), byStart);
  Writer w(out, a.v.size());
  Joiner j(w);
  for (const Seg& g : a.v) j.Add(g);
  j.Finish();
}

template <class V>
void Complement(V L, double s, double e, Segs& out) {
  if (s > e) std::swap(s, e);
  out.clear();
  if (L.size() == 0) {
    out.push_back(MakeSeg(s, e, false, false));
    return;
  }
  const Seg first = L[0];
  const Seg last = L[L.size() - 1];
  const bool clip = !(s <= first.s && e >= last.e);
  Scratch gapsScratch;
  Segs& gaps = clip ? gapsScratch.v : out;
  if (s < first.s)
    gaps.push_back(MakeSeg(s, first.s, false, !first.so()));
  else if (s == first.s && first.so())
    gaps.push_back(MakeSeg(s, s, false, false));
  Seg p = first;
  for (size_t i = 1; i < L.size(); ++i) {
    const Seg q = L[i];
    if (q.s > p.e)
      gaps.push_back(MakeSeg(p.e, q.s, !p.eo(), !q.so()));
    else if (q.s == p.e && p.eo() && q.so())
      gaps.push_back(MakeSeg(p.e, p.e, false, false));
    p = q;
  }
  if (e > last.e)
    gaps.push_back(MakeSeg(last.e, e, !last.eo(), false));
  else if (e == last.e && last.eo())
    gaps.push_back(MakeSeg(e, e, false, false));
  if (clip) Intersect(SpanView(gaps), OneView{MakeSeg(s, e, false, false)}, out);
}

// Null input: 3, null output: 4, both posted.
bool CheckInOut(const void* in, const void* out, QoErr& err) {
  if (!in)
    err = QO_ERR_NULL_ARG;
  else if (!out)
    err = QO_ERR_NULL_OUT;
  else
    return true;
  QoUtErrorPost(err, __FILE__, __LINE__);
  return false;
}

// Both inputs null: 3; output null: 4.
bool CheckArgs(const QoTList* a, const QoTList* b, const QoTList* out, bool post, QoErr& err) {
  if (!a && !b)
    err = QO_ERR_NULL_ARG;
  else if (!out)
    err = QO_ERR_NULL_OUT;
  else if (BadHandle(a, err) || BadHandle(b, err) || BadHandle(out, err))
    return false;
  else
    return true;
  if (post) QoUtErrorPost(err, __FILE__, __LINE__);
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
    QoUtErrorPost(err, __FILE__, __LINE__);
    return nullptr;
  }
  auto* c = QoMMemNew<QoTUtInterval>(err);
  if (!c) return nullptr;
  *c = {element->start, element->stop, element->kind, nullptr};
  return c;
}

void QoUtIntervalCopyTimes(const QoTUtInterval* src, QoTUtInterval* dst, QoErr& err) {
  err = 0;
  if (!src)
    err = QO_ERR_NULL_ARG;
  else if (!dst)
    err = QO_ERR_NULL_OUT;
  if (err) {
    QoUtErrorPost(err, __FILE__, __LINE__);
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
    QoUtErrorPost(err, __FILE__, __LINE__);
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
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 0;
  }
  if (BadHandle(list, err)) return 0;
  Scratch r;
  Intersect(OneView{SegOf(*element)}, ListView{list}, r.v);
  return r.v.empty() ? 0 : 1;
}

// ================================================================ set operations

void QoUtIntervalListIntersect(const QoTList* a, const QoTList* b, QoTList* out, QoErr& err) {
  err = 0;
  if (!CheckArgs(a, b, out, true, err)) return;
  if (!a || !b) {
    QoErr e = 0;
    EmitEmpty(out, e);
    err = QO_ERR_NOT_LIST;
    return;
  }
  Scratch r;
  Intersect(ListView{a}, ListView{b}, r.v);
  Emit(r.v, out, err);
}

void QoUtIntervalListIntersectEach(const QoTList* a, const QoTList* b, QoTList* out, QoErr& err) {
  err = 0;
  QoErr e = 0;
  if (!a && !b)
    err = QO_ERR_NULL_ARG;
  else if (!out)
    err = QO_ERR_NULL_OUT;
  if (err) {
    QoUtErrorPost(err, __FILE__, __LINE__);
    return;
  }
  if (!IsList(out)) return;
  if (!IsList(a) || !IsList(b)) {
    EmitEmpty(out, e);
    return;
  }
  ListView va{a}, vb{b};
  Scratch all;
  if (va.size() == 1) {
    Intersect(va, vb, all.v);
  } else {
    for (size_t i = 0; i < va.size(); ++i) Intersect(OneView{va[i]}, vb, all.v);
  }
  Emit(all.v, out, e);
}

void QoUtIntervalListUnion(const QoTList* a, const QoTList* b, QoTList* out, QoErr& err) {
  err = 0;
  if (!CheckArgs(a, b, out, false, err)) return;
  Scratch r;
  Union(ListView{a}, ListView{b}, r.v);
  Emit(r.v, out, err);
}

void QoUtIntervalListComplement(const QoTList* list, double start, double stop, QoTList* out,
                                QoErr& err) {
  err = 0;
  if (!list)
    err = QO_ERR_NULL_ARG;
  else if (!out)
    err = QO_ERR_NULL_OUT;
  if (err || BadHandle(list, err) || BadHandle(out, err)) return;
  Scratch r;
  Complement(ListView{list}, start, stop, r.v);
  Emit(r.v, out, err);
}

void QoUtIntervalListSubtract(const QoTList* a, const QoTList* b, QoTList* out, QoErr& err) {
  err = 0;
  if (!CheckArgs(a, b, out, false, err)) return;
  Scratch r;
  if (Count(a) == 0) {
  } else if (Count(b) == 0) {
    Union(ListView{a}, ListView{nullptr}, r.v);
  } else {
    Scratch notB;
    Complement(ListView{b}, -DBL_MAX, DBL_MAX, notB.v);
    Intersect(ListView{a}, SpanView(notB.v), r.v);
  }
  Emit(r.v, out, err);
}

void QoUtIntervalListXor(const QoTList* a, const QoTList* b, QoTList* out, QoErr& err) {
  err = 0;
  if (!CheckArgs(a, b, out, false, err)) return;
  int32_t na = Count(a), nb = Count(b);
  Scratch r;
  if (na == 0 && nb == 0) {
  } else if (na == 0 || nb == 0) {
    Union(ListView{na ? a : b}, ListView{nullptr}, r.v);
  } else {
    ListView va{a}, vb{b};
    double lo = std::min(va[0].s, vb[0].s);
    double hi = std::max(va[va.size() - 1].e, vb[vb.size() - 1].e);
    Scratch both, notBoth, either;
    Intersect(va, vb, both.v);
    Complement(SpanView(both.v), lo, hi, notBoth.v);
    Union(va, vb, either.v);
    Intersect(SpanView(either.v), SpanView(notBoth.v), r.v);
  }
  Emit(r.v, out, err);
}

void QoUtIntervalListMerge(const QoTList* list, QoTList* out, QoErr& err) {
  err = 0;
  if (!CheckInOut(list, out, err)) return;
  if (BadHandle(list, err) || BadHandle(out, err)) return;
  Scratch r;
  Segs& res = r.v;
  ListView in{list};
  for (size_t i = 0; i < in.size(); ++i) {
    Seg e = in[i];
    e.ends &= kEndsMask;
    if (!res.empty() && e.s <= res.back().e) {
      Seg& cur = res.back();
      if (e.e > cur.e) {
        cur.e = e.e;
        cur.ends = (cur.ends & ~uint64_t{kStopOpen}) | (e.ends & kStopOpen);
      } else if (e.e == cur.e && !e.eo()) {
        cur.ends &= ~uint64_t{kStopOpen};  // the shared stop belongs to one of them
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
  Scratch r;
  if (k == 0) {
    Union(ListView{a}, ListView{nullptr}, r.v);
    newLevel(r.v);
    return;
  }
  for (int32_t j = 1; j <= k; ++j)
    if (!IsList(level(j))) {
      err = QO_ERR_NOT_LIST;
      return;
    }
  // A copy of A for the intersections, read before any level is written.
  Scratch va;
  ListView av{a};
  for (size_t i = 0; i < av.size(); ++i) va.v.push_back(av[i]);
  if (k < maxLevels) {
    Intersect(SpanView(va.v), ListView{level(k)}, r.v);
    newLevel(r.v);
    if (err) return;
  }
  Scratch piece;
  for (int32_t j = k; j >= 2; --j) {
    piece.v.clear();
    Intersect(SpanView(va.v), ListView{level(j - 1)}, piece.v);
    Union(ListView{level(j)}, SpanView(piece.v), r.v);
    Emit(r.v, level(j), err);
    if (err) return;
  }
  Union(ListView{level(1)}, av, r.v);
  Emit(r.v, level(1), err);
}

void QoUtIntervalListAtLeast(const QoTList* a, QoTList* levels, int32_t cap, QoErr& err) {
  QoUtIntervalLevelsAdd(a, levels, cap, err);
}

// ================================================================ arrays

void QoUtIvSegsAppend(const QoTList* list, QoTUtIvSegs& out) {
  const ListView v{list};
  out.reserve(out.size() + v.size());
  for (size_t i = 0; i < v.size(); ++i) out.push_back(v[i]);
}

void QoUtIvSegsToList(QoTUtIvSpan v, QoTList* out, QoErr& err) {
  err = 0;
  if (!out) {
    err = QO_ERR_NULL_OUT;
    return;
  }
  if (BadHandle(out, err)) return;
  Emit(v, out, err);
}

bool QoUtIvSegsCanonical(QoTUtIvSpan v) {
  for (size_t i = 0; i < v.size(); ++i) {
    const Seg& g = v[i];
    if ((g.ends & kOddKind) || !(g.s < g.e || (g.s == g.e && g.ends == 0))) return false;
    if (i > 0 && !(g.s > v[i - 1].e || (g.s == v[i - 1].e && v[i - 1].eo() && g.so())))
      return false;
  }
  return true;
}

bool QoUtIvSegsSame(QoTUtIvSpan a, QoTUtIvSpan b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].s != b[i].s || a[i].e != b[i].e || a[i].kind() != b[i].kind()) return false;
  return true;
}

namespace {
struct ArrayView {
  const Seg* p;
  size_t n;
  explicit ArrayView(QoTUtIvSpan v) : p(v.data()), n(v.size()) {}
  size_t size() const { return n; }
  Seg operator[](size_t i) const { return p[i]; }
  double start(size_t i) const { return p[i].s; }
  double stop(size_t i) const { return p[i].e; }
};
bool HoldsNoTime(ArrayView v, size_t i) { return HoldsNoTime(v[i]); }
}  // namespace

void QoUtIvSegsIntersect(QoTUtIvSpan a, QoTUtIvSpan b, QoTUtIvSegs& out) {
  out.clear();
  Intersect(ArrayView(a), ArrayView(b), out);
}

void QoUtIvSegsUnion(QoTUtIvSpan a, QoTUtIvSpan b, QoTUtIvSegs& out) {
  Union(ArrayView(a), ArrayView(b), out);
}

void QoUtIvSegsComplement(QoTUtIvSpan a, double start, double stop, QoTUtIvSegs& out) {
  Complement(ArrayView(a), start, stop, out);
}

void QoUtIvSegsSubtract(QoTUtIvSpan a, QoTUtIvSpan b, QoTUtIvSegs& out) {
  out.clear();
  if (a.empty()) return;
  if (b.empty()) {
    Union(ArrayView(a), ArrayView({}), out);
    return;
  }
  Scratch notB;
  Complement(ArrayView(b), -DBL_MAX, DBL_MAX, notB.v);
  Intersect(ArrayView(a), SpanView(notB.v), out);
}

void QoUtIvSegsLevelsAdd(QoTUtIvSpan a, QoTUtIvLevels& levels, int32_t maxLevels) {
  auto newLevel = [&levels]() -> QoTUtIvSegs& {
    if (levels.at.size() <= static_cast<size_t>(levels.count)) levels.at.emplace_back();
    QoTUtIvSegs& l = levels.at[static_cast<size_t>(levels.count++)];
    l.clear();
    return l;
  };
  const int32_t k = levels.count;
  if (k == 0) {
    Union(ArrayView(a), ArrayView({}), newLevel());
    return;
  }
  if (k < maxLevels) {
    Scratch top;
    Intersect(ArrayView(a), SpanView(levels.Level(k)), top.v);
    newLevel().swap(top.v);
  }
  Scratch piece, r;
  for (int32_t j = k; j >= 2; --j) {
    piece.v.clear();
    Intersect(ArrayView(a), SpanView(levels.Level(j - 1)), piece.v);
    Union(SpanView(levels.Level(j)), SpanView(piece.v), r.v);
    levels.Level(j).swap(r.v);
  }
  Union(SpanView(levels.Level(1)), ArrayView(a), r.v);
  levels.Level(1).swap(r.v);
}

// ================================================================ sampling

namespace {

thread_local QoTUtSampleWindow* tWindow = nullptr;

using Piece = QoTUtSampleWindow::Piece;

// Whether the sampling of v at the step is of a piece of the window.
bool InWindow(const QoTUtSampleWindow& w, const QoTUtInterval* v, double step) {
  return v->start >= w.start && v->stop <= w.stop &&
         (step == w.step || step == QoUtIntervalPieceStep(v, w.step));
}

// The window's piece v at the step is, or null when it was not sampled before.
Piece* PieceOf(QoTUtSampleWindow& w, const QoTUtInterval* v, double step) {
  auto same = [&](const Piece& p) {
    return p.start == v->start && p.stop == v->stop && p.step == step;
  };
  // the pieces come in order, each sampled by every provider that asks
  for (size_t i = w.hint; i < w.pieces.size() && i < w.hint + 2; ++i)
    if (same(w.pieces[i])) return &w.pieces[w.hint = i];
  for (size_t i = 0; i < w.pieces.size(); ++i)
    if (same(w.pieces[i])) return &w.pieces[w.hint = i];
  return nullptr;
}

// A piece new to the window, numbered after the others.
Piece& AddPiece(QoTUtSampleWindow& w, const QoTUtInterval* v, double step, int64_t count) {
  if (w.first > 0) w.grew = true;
  Piece p;
  p.start = v->start;
  p.stop = v->stop;
  p.step = step;
  p.base = w.Total();
  p.count = count;
  w.pieces.push_back(p);
  w.hint = w.pieces.size() - 1;
  return w.pieces.back();
}

// The walk over the grid of the step that samples an interval: the whole seconds of its start,
// the interval from there, the first grid time and the walk's bound.
struct Walk {
  double base = 0, a = 0, b = 0, g = 0, bound = 0;
};

// false with err set when the interval cannot be sampled at the step (after `held` samples)
bool Prepare(const QoTUtInterval* v, double step, size_t held, Walk& k, QoErr& err) {
  if (!(step > 1e-6) || !std::isfinite(step)) {
    err = QO_ERR_NULL_OUT;
    return false;
  }
  k.base = std::trunc(v->start);
  k.a = v->start - k.base;
  k.b = v->stop - k.base;
  k.g = std::trunc(k.a / step) * step;
  if (k.g > 0) k.g += step;
  // The walk adds the step repeatedly; bound it so a step lost in rounding cannot spin.
  k.bound = (k.b - k.g) / step + 3.0;
  if (k.bound > static_cast<double>(INT32_MAX - 2) - static_cast<double>(held)) {
    err = QO_ERR_BAD_COUNT;
    return false;
  }
  return true;
}

// The walk from its n-th step at grid time g (from the interval's whole seconds): at(n, g) for
// each grid time strictly inside the interval, until the interval's stop or the walk's bound.
// False when at answered false, which ends the walk there.
template <class At>
bool WalkInside(const Walk& k, double step, int64_t n, double g, const At& at) {
  for (; n < static_cast<int64_t>(k.bound); ++n, g += step) {
    if (g >= k.b || std::fabs(g - k.b) <= 1e-6) break;
    if (g > k.a && std::fabs(g - k.a) > 1e-6 && !at(n, g)) return false;
  }
  return true;
}

// The samples the walk gives (with the interval's two ends), counted.
int64_t CountSamples(const Walk& k, double step) {
  int64_t n = 2;
  WalkInside(k, step, 0, k.g, [&n](int64_t, double) { return ++n, true; });
  return n;
}

// The samples of the piece numbered lo .. hi - 1 (of its own) of those Sample gives (the walk
// below, step for step), starting from a kept place of the walk when there is one.
void SampleWindowed(Piece& p, int64_t lo, int64_t hi, double start, double stop, const Walk& k,
                    double step, std::vector<double>& out) {
  double g = k.g;
  int64_t idx = 0, n = 0;
  QoTUtSampleWindow::Place from;
  if (p.atEnd.valid && p.atEnd.index == lo && lo > 0)
    from = p.atEnd;
  else if (p.atFirst.valid && p.atFirst.index == lo && lo > 0)
    from = p.atFirst;
  if (from.valid) {
    idx = from.index;
    n = from.n;
    g = from.g;
  } else {
    if (lo == 0 && hi > 0) out.push_back(start);
    idx = 1;
  }
  p.atFirst = from;
  p.atEnd = {};
  const bool whole = WalkInside(k, step, n, g, [&](int64_t at, double time) {
    if (idx == lo && !p.atFirst.valid) p.atFirst = {true, idx, at, time};
    if (idx == hi) {
      p.atEnd = {true, idx, at, time};
      return false;
    }
    if (idx >= lo) out.push_back(k.base + time);
    ++idx;
    return true;
  });
  if (whole && idx >= lo && idx < hi) out.push_back(stop);
}

// Samples of one element appended to v; false with err set when it cannot be sampled.
bool Sample(QoTUtInterval* v, double step, std::vector<double>& out, QoErr& err) {
  if (!std::isfinite(v->start) || !std::isfinite(v->stop)) {
    err = QO_ERR_NULL_OUT;
    return false;
  }
  QoTUtSampleWindow* w = tWindow;
  if (w && !InWindow(*w, v, step)) w = nullptr;
  if (std::fabs(v->stop - v->start) < 1e-6) {
    if (w) {
      ++w->used;
      const Piece* piece = PieceOf(*w, v, step);
      if (!piece) piece = &AddPiece(*w, v, step, 1);
      if (piece->base < w->first || piece->base >= w->first + w->count) return true;
    }
    out.push_back(v->start);
    return true;
  }
  Walk k;
  if (!Prepare(v, step, out.size(), k, err)) return false;
  if (w) {
    ++w->used;
    Piece* piece = PieceOf(*w, v, step);
    if (!piece) piece = &AddPiece(*w, v, step, CountSamples(k, step));
    const int64_t lo = std::max<int64_t>(0, w->first - piece->base);
    const int64_t hi = std::min(piece->count, w->first + w->count - piece->base);
    if (lo < hi) SampleWindowed(*piece, lo, hi, v->start, v->stop, k, step, out);
    return true;
  }
  out.push_back(v->start);
  WalkInside(k, step, 0, k.g, [&](int64_t, double g) { return out.push_back(k.base + g), true; });
  out.push_back(v->stop);
  v->start = k.a + k.base;
  v->stop = k.b + k.base;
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

void QoUtIntervalSetSampleWindow(QoTUtSampleWindow* window) { tWindow = window; }

std::string* QoUtIntervalWindowCarry(const std::string& key) {
  return tWindow ? &tWindow->carried[key] : nullptr;
}

bool QoUtIntervalWindowHolds(const QoTUtInterval* piece, double step) {
  QoTUtSampleWindow* w = tWindow;
  if (!w || !piece || !std::isfinite(piece->start) || !std::isfinite(piece->stop) ||
      !InWindow(*w, piece, step))
    return true;
  const Piece* p = PieceOf(*w, piece, step);
  if (!p) {
    int64_t count = 1;
    if (std::fabs(piece->stop - piece->start) >= 1e-6) {
      Walk k;
      QoErr e = 0;
      if (!Prepare(piece, step, 0, k, e)) return true;  // the sampling says why
      count = CountSamples(k, step);
    }
    p = &AddPiece(*w, piece, step, count);
  }
  return p->base + p->count > w->first && p->base < w->first + w->count;
}

double QoUtIntervalPieceStep(const QoTUtInterval* piece, double step) {
  const double length = piece->stop - piece->start;
  return length <= step ? length * 0.6666666666666666 : step;
}

double* QoUtIntervalSampleTimes(QoTUtInterval* element, double step, int32_t* count, QoErr& err) {
  err = 0;
  if (count) *count = 0;
  if (!CheckInOut(element, count, err)) return nullptr;
  std::vector<double> v;
  if (!Sample(element, step, v, err)) return nullptr;
  return ToArray(v, count, err);
}

bool QoUtIntervalSampleTimesInto(QoTUtInterval* element, double step, std::vector<double>& times,
                                 QoErr& err) {
  err = 0;
  times.clear();
  if (!CheckInOut(element, &times, err)) return false;
  return Sample(element, step, times, err);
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

// Chain computation: the links between consecutive members, the cumulative times in which
// each member object can be reached under the conditions of the members before it, the
// complete intervals and the strands.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "addons/chains/QoChAvailMtx.h"
#include "addons/chains/QoChain.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "objects/access/QoIvOps.h"
#include "objects/common/QoUtPctCmplt.h"
#include "time/QoUtInterval.h"

namespace {

constexpr char kSource[] = "QoChCompute";

// One computation runs at a time; the counter is 0 between them.
struct Progress {
  int32_t counter = 0;
  int32_t total = 1;
  QoWord handle = 0;
};
Progress g_progress;

QoTList* NewIntervals(QoErr& err) {
  return QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
}

void Delete(QoTList*& l) {
  QoErr e = 0;
  if (l) QoUtListDelete(l, e);
  l = nullptr;
}

void FreeListEntry(void* p, QoErr& err) {
  err = 0;
  if (p) QoUtListDelete(static_cast<QoTList*>(p), err);
}

// Counts one step; false (1001) when the display was cancelled.
bool Step(QoErr& err) {
  ++g_progress.counter;
  char text[96];
  std::snprintf(text, sizeof text, "Processing chain step %d of %d...", g_progress.counter, g_progress.total);
  const double pct = static_cast<double>(static_cast<int64_t>(g_progress.counter) * 100 / g_progress.total);
  QoErr status = 0;
  QoUtPctCmpltUpdate(pct, text, g_progress.handle, status);
  if (status == QO_PCT_CANCELLED) {
    err = QO_PCT_CANCELLED;
    return false;
  }
  return true;
}

// A member object of one step: its member record and its object's paths.
struct MemberObject {
  QoTChMember* member;
  std::string full, rel;
};

// The member objects a member stands for, with the condition that applies to them.
struct StepMembers {
  std::vector<MemberObject> objects;
  int32_t op = QO_CH_OP_ANY;
  int32_t n = 1;
};

StepMembers MembersOf(QoTChMember* m) {
  StepMembers s;
  const std::string p = QoChMemberPath(m);
  if (p.empty()) return s;
  QoErr e = 0;
  const QoTChain* sub = QoChIsMultiObj(p) ? QoChRec(QoUtGetInstData(p.c_str(), e)) : nullptr;
  if (!sub) {
    s.objects.push_back({m, p, QoChMemberRelPath(m)});
    return s;
  }
  for (int32_t i = 1; i <= QoChMemberCount(sub); ++i) {
    QoTChMember* k = QoChMemberAt(sub, i);
    const std::string kp = QoChMemberPath(k);
    // members never found stay out of the computation
    if (!kp.empty()) s.objects.push_back({k, kp, QoChMemberRelPath(k)});
  }
  s.op = sub->setOperator;
  s.n = sub->order;
  if (s.op == QO_CH_OP_EXACTLY && s.n == static_cast<int32_t>(s.objects.size())) s.op = QO_CH_OP_ALL;
  return s;
}

// The link from one member object to the next.
QoTList* Link(const MemberObject& j, const MemberObject& k, double t0, double t1, QoErr& err) {
  QoTList* l = NewIntervals(err);
  if (!l) return nullptr;
  if (QoChSamePlatform(j.rel.c_str(), k.rel.c_str())) {
    auto* iv = QoMMemNew<QoTUtInterval>(err);
    if (iv) {
      iv->start = t0;
      iv->stop = t1;
      QoUtListAddEntry(iv, l, err);
    }
    return l;
  }
  QoErr e = 0;
  QoTIvAccess* acc = QoIvGetAccess(j.full.c_str(), k.full.c_str(), nullptr, 1, 0, 0, e);
  if (!acc) {
    QoErr pe;
    QoUtErrorPost(QO_IV_ERR_NO_OUTPUT, kSource, __LINE__, 0, pe);
    QoUtErrorPost(QO_IV_ERR_NO_OUTPUT, ("No access from " + j.full + " to " + k.full).c_str(), 0, 0, pe);
    return l;
  }
  for (int32_t i = 0; acc->intervals && i < acc->intervals->count; ++i) {
    auto* c = QoUtIntervalCopy(static_cast<const QoTUtInterval*>(acc->intervals->entries[i]), err);
    if (c) QoUtListAddEntry(c, l, err);
  }
  return l;
}

// Whether a list is already what a union of it alone gives: sorted intervals that each hold
// time and are apart from the next one. Such a list is read where its copy would be.
bool Plain(const QoTList* l) {
  if (!l || l->tag != QO_LIST_TAG) return false;
  for (int32_t i = 0; i < l->count; ++i) {
    const auto* v = static_cast<const QoTUtInterval*>(l->entries[i]);
    if (!(v->start < v->stop || (v->start == v->stop && v->kind == 0))) return false;
    if (i > 0 && !(v->start > static_cast<const QoTUtInterval*>(l->entries[i - 1])->stop)) return false;
  }
  return true;
}

// Gathers the intervals of the first `count` links into `into`, by start (the earlier link
// first among equal starts), when every one of them is plain; false (and `into` of no use)
// otherwise. `a` and `b` are scratch.
bool AnyOfPlain(const QoTList* links, int32_t count, const uint8_t* plain, QoTList* into, std::vector<void*>& a,
                std::vector<void*>& b) {
  QoErr e = 0;
  if (!into || !links || links->count < count || count < 2) return false;
  a.clear();
  auto byStart = [](const void* x, const void* y) {
    return static_cast<const QoTUtInterval*>(x)->start < static_cast<const QoTUtInterval*>(y)->start;
  };
  for (int32_t j = 0; j < count; ++j) {
    const auto* l = static_cast<const QoTList*>(links->entries[j]);
    if (!plain[j]) return false;
    b.resize(a.size() + size_t(l->count));
    std::merge(a.begin(), a.end(), l->entries, l->entries + l->count, b.begin(), byStart);
    a.swap(b);
  }
  QoUtListClear(into, e);
  for (void* v : a) QoUtListAddEntry(v, into, e);
  return e == 0;
}

void EmptyInto(QoTList* to) {
  QoErr e = 0;
  QoUtListClear(to, e);
}

// The output's records take the new values in place: no record is freed and made again.
void CopyInto(const QoTList* from, QoTList* to, QoErr& err) { QoUtIntervalListUnion(from, nullptr, to, err); }

// Whether two lists hold the same intervals.
bool SameTimes(const QoTList* a, const QoTList* b) {
  if (!a || !b || a->count != b->count) return false;
  for (int32_t i = 0; i < a->count; ++i) {
    const auto* x = static_cast<const QoTUtInterval*>(a->entries[i]);
    const auto* y = static_cast<const QoTUtInterval*>(b->entries[i]);
    if (x->start != y->start || x->stop != y->stop || x->kind != y->kind) return false;
  }
  return true;
}

// What the strand enumeration needs beside the record.
struct Enum {
  const char* path = nullptr;
  QoTChain* ch = nullptr;
  std::vector<QoTList*> steps;             // the step lists, in member order
  std::vector<QoTChStrand*> pathObjects;   // step strands of the path so far
  std::vector<QoTList*> windows;           // a window list for each depth, reused by its siblings
  std::string name;                        // the path so far, "A to B to ..."
  QoTList* spare = nullptr;                // a path's list, until a strand takes it
  bool firstAny = false;                   // the first member's objects join by "any of"
  std::vector<uint8_t> plain;              // of each link into the second step, object by object
  bool lastIsComplete = false;             // the last step's cumulative times are the complete ones
  QoErr err = 0;
  ~Enum() {
    for (QoTList*& l : windows) Delete(l);
    Delete(spare);
  }
};

QoTChStrand* ObjectStrandOf(QoTChain* ch, QoTChStrand* step, QoErr& err) {
  for (int32_t i = 0; i < ch->objectStrands->count; ++i) {
    auto* s = static_cast<QoTChStrand*>(ch->objectStrands->entries[i]);
    if (s->member == step->member) return s;
  }
  QoTChStrand* s = QoChStrandNew(step->member, step->name, err);
  if (!s) return nullptr;
  s->intervals = NewIntervals(err);
  QoUtListAddEntry(s, ch->objectStrands, err);
  return s;
}

// One complete path: its strand when the path is available at any time.
bool Complete(Enum& en, const std::string& name, const QoTList* w) {
  QoTChain* ch = en.ch;
  QoErr& err = en.err;
  // the paths that are never available leave their list to the next path
  QoTList* s = nullptr;
  if (en.lastIsComplete && en.windows.size() > 1 && w == en.windows.back()) {
    // the path's window was cut to the complete times already, and cutting twice gives the
    // same pieces: the strand takes the window's list, and the depth makes a new one
    if (w->count == 0) return true;
    s = en.windows.back();
    en.windows.back() = nullptr;
  } else {
    if (!en.spare) en.spare = NewIntervals(err);
    s = en.spare;
    if (!s) return false;
    QoUtIntervalListIntersect(w, ch->complete, s, err);
    if (s->count == 0) return true;
    en.spare = nullptr;
  }
  QoTChStrand* st = QoChStrandNew(nullptr, name, err);
  if (!st) {
    Delete(s);
    return false;
  }
  st->intervals = s;
  st->second = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
  for (QoTChStrand* step : en.pathObjects)
    QoUtListAddEntry(QoDbNewText(step->name, err), st->second, err);
  QoUtListAddEntry(st, ch->strands, err);
  for (QoTChStrand* step : en.pathObjects) {
    QoTChStrand* os = ObjectStrandOf(ch, step, err);
    if (os) QoUtIntervalListUnion(os->intervals, s, os->intervals, err);
  }
  for (int32_t i = 0; i < s->count; ++i) {
    auto* iv = static_cast<QoTUtInterval*>(s->entries[i]);
    iv->extra = QoDbNewText(name, err);
    QoUtListAddEntry(iv, ch->timeOrdered, err);
  }
  return Step(err);
}

// Depth-first over the step lists; false after a cancel.
bool Build(Enum& en, size_t depth, const QoTList* w, int32_t prev) {
  if (depth == en.steps.size()) return Complete(en, en.name, w);
  QoTList* step = en.steps[depth];
  const size_t named = en.name.size();
  for (int32_t k = 1; k <= step->count; ++k) {
    auto* s = static_cast<QoTChStrand*>(step->entries[k - 1]);
    en.pathObjects.push_back(s);
    const char* rel = s->name;
    bool ok = true;
    if (depth == 0) {
      en.name.assign(rel);
      ok = Build(en, depth + 1, nullptr, k);
    } else {
      QoTList* links = s->intervals;
      auto* l = links && prev >= 1 && prev <= links->count ? static_cast<QoTList*>(links->entries[prev - 1]) : nullptr;
      // the depth's window list; a complete strand may have taken the last one
      if (!en.windows[depth]) en.windows[depth] = NewIntervals(en.err);
      QoTList* w2 = en.windows[depth];
      if (!w2) return false;
      const QoTList* next = w2;
      if (l && w) {
        QoUtIntervalListIntersect(l, w, w2, en.err);
        QoUtIntervalListIntersect(w2, s->second, w2, en.err);
      } else if (l && en.firstAny && depth == 1 && en.plain[size_t(k - 1) * en.steps[0]->count + size_t(prev - 1)]) {
        // the object's cumulative times are the union of its links from the first member:
        // a plain link is its own intersection with them
        next = l;
      } else if (l && Plain(l)) {
        QoUtIntervalListIntersect(l, s->second, w2, en.err);
      } else {
        if (l) CopyInto(l, w2, en.err);
        else EmptyInto(w2);
        QoUtIntervalListIntersect(w2, s->second, w2, en.err);
      }
      if (next->count > 0) {
        en.name.append(" to ").append(rel);
        ok = Build(en, depth + 1, next, k);
        en.name.resize(named);
      }
    }
    en.pathObjects.pop_back();
    if (!ok) {
      en.ch->computed = 0;
      return false;
    }
  }
  return true;
}

// The condition of each step, read from the member records alone.
struct StepCondition {
  int32_t op = QO_CH_OP_ANY;
  int32_t n = 1;
};

std::vector<StepCondition> Conditions(const QoTChain* ch) {
  std::vector<StepCondition> out;
  for (int32_t i = 1; i <= QoChMemberCount(ch); ++i) {
    const QoTChMember* m = QoChMemberAt(ch, i);
    if (!m->data) continue;
    StepCondition c;
    if (const QoTChain* sub = QoChRec(m->data)) {
      int32_t count = 0;
      for (int32_t k = 1; k <= QoChMemberCount(sub); ++k) count += QoChMemberAt(sub, k)->data ? 1 : 0;
      c.op = sub->setOperator;
      c.n = sub->order;
      if (c.op == QO_CH_OP_EXACTLY && c.n == count) c.op = QO_CH_OP_ALL;
    }
    out.push_back(c);
  }
  return out;
}

// The composition from the links in the step lists: the cumulative lists, the complete
// intervals and the strands. It sends no message and asks no object; false after a cancel.
bool Compose(const char* path, QoTChain* ch, const std::vector<StepCondition>& cond, double t0, double t1,
             QoErr& err) {
  const int32_t steps = ch->stepLists->count;
  if (steps < 2 || static_cast<int32_t>(cond.size()) != steps) return true;
  QoErr e = 0;
  QoUtListClear(ch->strands, e);
  QoUtListClear(ch->objectStrands, e);
  QoUtListClear(ch->timeOrdered, e);
  QoTList* x = NewIntervals(err);
  if (!x) return true;
  auto step = [&](int32_t m) { return static_cast<QoTList*>(ch->stepLists->entries[m]); };
  // the intervals of several links in one list, which owns none of them
  QoTList* gathered = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
  std::vector<void*> mergeA, mergeB;
  // which links into the second step are plain, object by object
  std::vector<uint8_t> plain;
  {
    const QoTList* first = step(0);
    const QoTList* second = step(1);
    plain.assign(size_t(second->count) * size_t(first->count), 0);
    for (int32_t k = 0; k < second->count; ++k) {
      const QoTList* links = static_cast<QoTChStrand*>(second->entries[k])->intervals;
      for (int32_t j = 0; links && j < first->count && j < links->count; ++j)
        plain[size_t(k) * size_t(first->count) + size_t(j)] = Plain(static_cast<const QoTList*>(links->entries[j]));
    }
  }
  for (int32_t m = 1; m < steps; ++m) {
    QoTList* prev = step(m - 1);
    QoTList* cur = step(m);
    const int32_t count = prev->count;
    for (int32_t k = 0; k < cur->count; ++k) {
      auto* s = static_cast<QoTChStrand*>(cur->entries[k]);
      if (m == 1 && cond[0].op == QO_CH_OP_ANY && AnyOfPlain(s->intervals, count, &plain[size_t(k) * size_t(count)], gathered, mergeA, mergeB)) {
        // one union of every link's intervals: the same times as joining them one by one
        QoUtIntervalListUnion(gathered, nullptr, s->second, err);
        continue;
      }
      for (int32_t j = 1; j <= count; ++j) {
        auto* l = static_cast<QoTList*>(s->intervals->entries[j - 1]);
        const QoTList* a = x;
        if (m > 1) {
          auto* pj = static_cast<QoTChStrand*>(prev->entries[j - 1]);
          QoUtIntervalListIntersect(pj->second, l, x, err);
        } else if (Plain(l)) {
          a = l;
        } else {
          CopyInto(l, x, err);
        }
        QoChCombineCondition(cond[m - 1].op, cond[m - 1].n, a, s->second, j, count, t0, t1, err);
      }
    }
  }
  // the condition of the last member applies to the objects that were reached
  QoTList* last = step(steps - 1);
  QoUtListClear(x, e);
  for (int32_t i = 1; i <= last->count; ++i)
    QoChCombineCondition(cond[steps - 1].op, cond[steps - 1].n, static_cast<QoTChStrand*>(last->entries[i - 1])->second,
                         x, i, last->count, t0, t1, err);
  QoUtListClear(ch->complete, e);
  QoUtIntervalListUnion(x, nullptr, ch->complete, err);
  Delete(x);
  Delete(gathered);
  Enum en;
  en.path = path;
  en.ch = ch;
  for (int32_t i = 0; i < steps; ++i) en.steps.push_back(step(i));
  en.windows.assign(en.steps.size(), nullptr);
  en.firstAny = cond[0].op == QO_CH_OP_ANY;
  en.plain.swap(plain);
  // a last step of one object: its window at the last depth is cut by its cumulative times
  QoTList* lastStep = step(steps - 1);
  en.lastIsComplete = lastStep->count == 1 &&
                      SameTimes(static_cast<QoTChStrand*>(lastStep->entries[0])->second, ch->complete);
  return Build(en, 0, nullptr, 0);
}

QoWord Compute(const char* path, QoTChain* ch, bool force, QoErr& err) {
  err = 0;
  if (!force && ch->autoCompute != 1) return reinterpret_cast<QoWord>(ch);
  QoChEmptyResults(ch);
  {
    QoErr e = 0;
    QoUtListClear(ch->complete, e);
  }
  std::vector<QoTChMember*> members;
  for (int32_t i = 1; i <= QoChMemberCount(ch); ++i)
    if (QoTChMember* m = QoChMemberAt(ch, i); m->data) members.push_back(m);
  if (members.size() < 2) {
    err = QO_CH_ERR_MEMBERS;
    ch->computed = 0;
    return reinterpret_cast<QoWord>(ch);
  }
  if (QoChChains30() && !ch->costStrands) {
    QoErr e = 0;
    QoChComputeCostStrands(path, ch, e);
  }
  std::vector<StepMembers> steps;
  steps.reserve(members.size());
  for (QoTChMember* m : members) steps.push_back(MembersOf(m));
  int64_t product = 1, sum = 0;
  for (size_t k = 0; k < steps.size(); ++k) {
    const int64_t c = static_cast<int64_t>(steps[k].objects.size());
    const int64_t cp = k == 0 ? 1 : static_cast<int64_t>(steps[k - 1].objects.size());
    product *= std::max<int64_t>(c, 1);
    sum += c * cp;
    if (product > INT32_MAX) product = INT32_MAX;
  }
  g_progress.counter = 0;
  g_progress.total = static_cast<int32_t>(std::clamp<int64_t>(product + sum, 1, INT32_MAX));

  double t0 = 0, t1 = 0;
  {
    QoErr e = 0;
    if (auto* tp = reinterpret_cast<double*>(ExecFirst(path, QO_LOCAL, "TimePeriod", 0, e))) {
      t0 = tp[0];
      t1 = tp[1];
      QoMMemFree(tp, e);
    }
  }
  // the links of every step: the part that asks the objects
  for (size_t mi = 0; mi < steps.size(); ++mi) {
    QoTList* stepList = QoUtListCreate(QoChStrandFree, QoChStrandCompareMember, QO_LIST_APPEND, err);
    if (!stepList) break;
    QoUtListAddEntry(stepList, ch->stepLists, err);
    for (const MemberObject& k : steps[mi].objects) {
      QoTChStrand* s = QoChStrandNew(k.member, k.rel, err);
      if (!s) break;
      QoUtListAddEntry(s, stepList, err);
      if (mi == 0) continue;
      s->intervals = QoUtListCreate(FreeListEntry, QoUtListCmpPtr, QO_LIST_APPEND, err);
      s->second = NewIntervals(err);
      for (const MemberObject& j : steps[mi - 1].objects) {
        if (QoTList* l = Link(j, k, t0, t1, err)) QoUtListAddEntry(l, s->intervals, err);
        // the accesses are the long part: the display is served and may cancel after each
        if (!Step(err)) {
          ch->computed = 0;
          g_progress.counter = 0;
          err = QO_PCT_CANCELLED;
          return 0;
        }
      }
    }
  }
  std::vector<StepCondition> cond;
  for (const StepMembers& st : steps) cond.push_back({st.op, st.n});
  const bool ok = Compose(path, ch, cond, t0, t1, err);
  ch->computed = ok ? 1 : 0;
  g_progress.counter = 0;
  if (!ok) {
    err = QO_PCT_CANCELLED;
    return 0;
  }
  err = 0;
  return reinterpret_cast<QoWord>(ch);
}

struct LevelState {
  QoTList* levels = nullptr;
};
LevelState g_levels;

void LevelsDelete() {
  QoErr e = 0;
  if (g_levels.levels) QoUtListDelete(g_levels.levels, e);
  g_levels.levels = nullptr;
}

// The top level is the answer of at least N (fewer inputs than N: the highest level
// reached). Exactly N is level N less level N + 1: empty when fewer than N inputs were ever
// available together, the whole period less level 1 for none of.
void LevelsFinish(int32_t op, int32_t n, QoTList* acc, double t0, double t1, QoErr& err) {
  QoErr e = 0;
  QoUtListClear(acc, e);
  QoTList* lv = g_levels.levels;
  const int32_t m = lv ? lv->count : 0;
  auto level = [&](int32_t k) { return static_cast<QoTList*>(lv->entries[k - 1]); };
  if (op != QO_CH_OP_EXACTLY) {
    if (m > 0) QoUtIntervalListUnion(level(m), nullptr, acc, err);
  } else if (n <= 0) {
    QoTList* none = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
    QoUtIntervalListComplement(m > 0 ? level(1) : none, t0, t1, acc, err);
    QoUtListDelete(none, e);
  } else if (m == n) {
    QoUtIntervalListUnion(level(n), nullptr, acc, err);
  } else if (m > n) {
    QoUtIntervalListSubtract(level(n), level(n + 1), acc, err);
  }
  LevelsDelete();
}

}  // namespace

void QoChCombineCondition(int32_t op, int32_t n, const QoTList* a, QoTList* r, int32_t i, int32_t c, double t0,
                          double t1, QoErr& err) {
  err = 0;
  if (!r) return;
  QoErr e = 0;
  const bool levels = op == QO_CH_OP_ATLEAST || op == QO_CH_OP_EXACTLY;
  const int32_t cap = op == QO_CH_OP_ATLEAST ? n : n + 1;
  if (i == 1) {
    if (!levels) {
      // the records of `r` take the new values in place
      if (a) QoUtIntervalListUnion(a, nullptr, r, err);
      else QoUtListClear(r, e);
      return;
    }
    QoUtListClear(r, e);
    LevelsDelete();
    g_levels.levels = QoUtListCreate(FreeListEntry, QoUtListCmpPtr, QO_LIST_APPEND, err);
    if (a && g_levels.levels) QoUtIntervalListAtLeast(a, g_levels.levels, cap, err);
    if (c == 1) LevelsFinish(op, n, r, t0, t1, err);
    return;
  }
  switch (op) {
    case QO_CH_OP_ANY:
      if (a) QoUtIntervalListUnion(r, a, r, err);
      break;
    case QO_CH_OP_ALL:
      if (a) QoUtIntervalListIntersect(r, a, r, err);
      else QoUtListClear(r, e);
      break;
    case QO_CH_OP_PASSTHRU:
      break;
    default:
      if (levels) {
        if (!g_levels.levels) g_levels.levels = QoUtListCreate(FreeListEntry, QoUtListCmpPtr, QO_LIST_APPEND, err);
        if (a && g_levels.levels) QoUtIntervalListAtLeast(a, g_levels.levels, cap, err);
        if (i == c) LevelsFinish(op, n, r, t0, t1, err);
      }
      break;
  }
}

int32_t QoChProgressCounter() { return g_progress.counter; }

bool QoChComposeChain(const char* path, QoTChain* ch, QoErr& err) {
  err = 0;
  if (!ch || !ch->stepLists || ch->stepLists->count < 2) return false;
  double t0 = 0, t1 = 0;
  QoErr e = 0;
  if (auto* tp = reinterpret_cast<double*>(ExecFirst(path, QO_LOCAL, "TimePeriod", 0, e))) {
    t0 = tp[0];
    t1 = tp[1];
    QoMMemFree(tp, e);
  }
  return QoChComposeSteps(path, ch, t0, t1, err);
}

bool QoChComposeSteps(const char* path, QoTChain* ch, double t0, double t1, QoErr& err) {
  err = 0;
  if (!ch || !ch->stepLists) return false;
  g_progress.counter = 0;
  const bool ok = Compose(path, ch, Conditions(ch), t0, t1, err);
  g_progress.counter = 0;
  if (!ok) err = QO_PCT_CANCELLED;
  ch->computed = ok ? 1 : 0;
  return ok;
}

QoWord QoChComputeChain(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  if (!ch) {
    err = QO_CH_ERR_TAG;
    return 0;
  }
  if (ch->kind != 0) return data;
  const bool force = arg && *reinterpret_cast<const int32_t*>(arg) != 0;
  if (!force && ch->autoCompute != 1) return data;
  // a computation always runs under a display, so that a cancel ends with it
  QoWord own = 0;
  if (QoUtPctCmpltDepth() == 0) {
    QoErr s = 0;
    own = QoUtPctCmpltBegin("Computing Chain", 0, s);
  }
  g_progress.handle = own;
  const QoWord r = Compute(path, ch, force, err);
  if (own) QoUtPctCmpltEnd(own);
  g_progress.handle = 0;
  g_progress.counter = 0;
  return r;
}

QoWord QoChPctCmpltComputeChain(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  if (!ch) return 0;
  if (ch->computed) return reinterpret_cast<QoWord>(&ch->computed);
  const int32_t saved = ch->autoCompute;
  ch->autoCompute = 1;
  QoErr s = 0;
  const QoWord h = QoUtPctCmpltBegin("Computing Chain", 0, s);
  int32_t force = 0;
  QoErr ce = 0;
  ExecFirst(path, QO_LOCAL, "ComputeChain", reinterpret_cast<QoWord>(&force), ce);
  QoUtPctCmpltEnd(h);
  if (ce == QO_PCT_CANCELLED) ch->computed = 0;
  ch->autoCompute = saved;
  err = ce;
  return reinterpret_cast<QoWord>(&ch->computed);
}

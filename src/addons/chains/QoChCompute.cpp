// Chain computation: the links between consecutive members, the cumulative times in which
// each member object can be reached under the conditions of the members before it, the
// complete intervals and the strands.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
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
#include "time/QoUtIntervalArray.h"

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
  std::snprintf(text, sizeof text, "Processing chain step %d of %d...", g_progress.counter,
                g_progress.total);
  // a whole percent, as the progress line has always shown it
  const int64_t whole = static_cast<int64_t>(g_progress.counter) * 100 / g_progress.total;
  const double pct = static_cast<double>(whole);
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
  if (s.op == QO_CH_OP_EXACTLY && s.n == static_cast<int32_t>(s.objects.size()))
    s.op = QO_CH_OP_ALL;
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
    QoUtErrorPost(QO_IV_ERR_NO_OUTPUT, ("No access from " + j.full + " to " + k.full).c_str(), 0, 0,
                  pe);
    return l;
  }
  for (int32_t i = 0; acc->intervals && i < acc->intervals->count; ++i) {
    auto* c = QoUtIntervalCopy(static_cast<const QoTUtInterval*>(acc->intervals->entries[i]), err);
    if (c) QoUtListAddEntry(c, l, err);
  }
  return l;
}

using Segs = QoTUtIvSegs;
using Span = QoTUtIvSpan;

// Whether a link is already what a union of it alone gives: sorted intervals that each hold
// time (a point only when closed) and are apart from the next one. Such a link is read where
// its copy would be.
bool Plain(Span v) {
  for (size_t i = 0; i < v.size(); ++i) {
    if (!(v[i].s < v[i].e || (v[i].s == v[i].e && v[i].ends == 0))) return false;
    if (i > 0 && !(v[i].s > v[i - 1].e)) return false;
  }
  return true;
}

// The links of every step, read once from the step lists into one array: link j of object k
// of step m (m >= 1) is number First(m) + k * (objects of step m - 1) + j.
struct Links {
  Segs segs;
  std::vector<uint32_t> at;      // where each link starts in segs; one more for the end
  std::vector<uint8_t> plain;    // the link is plain (see Plain)
  std::vector<uint8_t> present;  // the step strand has that link list
  std::vector<size_t> first;     // the first link of each step
  size_t Index(size_t m, size_t k, size_t j, size_t prevCount) const {
    return first[m] + k * prevCount + j;
  }
  Span Of(size_t i) const { return {segs.data() + at[i], at[i + 1] - at[i]}; }
};

void ReadLinks(const QoTChain* ch, Links& out) {
  const int32_t steps = ch->stepLists->count;
  out.segs.clear();
  out.at.clear();
  out.plain.clear();
  out.present.clear();
  out.first.assign(size_t(steps), 0);
  for (int32_t m = 1; m < steps; ++m) {
    const auto* prev = static_cast<const QoTList*>(ch->stepLists->entries[m - 1]);
    const auto* cur = static_cast<const QoTList*>(ch->stepLists->entries[m]);
    out.first[size_t(m)] = out.at.size();
    for (int32_t k = 0; k < cur->count; ++k) {
      const QoTList* links = static_cast<const QoTChStrand*>(cur->entries[k])->intervals;
      for (int32_t j = 0; j < prev->count; ++j) {
        const QoTList* l =
            links && j < links->count ? static_cast<const QoTList*>(links->entries[j]) : nullptr;
        const size_t from = out.segs.size();
        out.at.push_back(static_cast<uint32_t>(from));
        QoUtIvSegsAppend(l, out.segs);
        out.plain.push_back(l && l->tag == QO_LIST_TAG && Plain(Span(out.segs).subspan(from)));
        out.present.push_back(l != nullptr);
      }
    }
  }
  out.at.push_back(static_cast<uint32_t>(out.segs.size()));
}

// One member's condition over its inputs, given one at a time (index i, 1-based, of c), into
// r; the at-least levels are kept between the calls. A null input is none. Answers whether r
// was written.
struct Combiner {
  QoTUtIvLevels levels;
  Segs tmp;

  void Finish(int32_t op, int32_t n, Segs& acc, double t0, double t1) {
    acc.clear();
    const int32_t m = levels.count;
    if (op != QO_CH_OP_EXACTLY) {
      if (m > 0) QoUtIvSegsUnion(levels.Level(m), {}, acc);
    } else if (n <= 0) {
      QoUtIvSegsComplement(m > 0 ? Span(levels.Level(1)) : Span(), t0, t1, acc);
    } else if (m == n) {
      QoUtIvSegsUnion(levels.Level(n), {}, acc);
    } else if (m > n) {
      QoUtIvSegsSubtract(levels.Level(n), levels.Level(n + 1), acc);
    }
    levels.Reset();
  }

  bool Add(int32_t op, int32_t n, const Span* a, Segs& r, int32_t i, int32_t c, double t0,
           double t1) {
    const bool leveled = op == QO_CH_OP_ATLEAST || op == QO_CH_OP_EXACTLY;
    const int32_t cap = op == QO_CH_OP_ATLEAST ? n : n + 1;
    if (i == 1) {
      if (!leveled) {
        if (a)
          QoUtIvSegsUnion(*a, {}, r);
        else
          r.clear();
        return true;
      }
      r.clear();
      levels.Reset();
      if (a) QoUtIvSegsLevelsAdd(*a, levels, cap);
      if (c == 1) Finish(op, n, r, t0, t1);
      return true;
    }
    switch (op) {
      case QO_CH_OP_ANY:
        if (!a) return false;
        QoUtIvSegsUnion(r, *a, tmp);
        r.swap(tmp);
        return true;
      case QO_CH_OP_ALL:
        if (a) {
          QoUtIvSegsIntersect(r, *a, tmp);
          r.swap(tmp);
        } else {
          r.clear();
        }
        return true;
      case QO_CH_OP_PASSTHRU:
        return false;
      default:
        if (!leveled) return false;
        if (a) QoUtIvSegsLevelsAdd(*a, levels, cap);
        if (i != c) return false;
        Finish(op, n, r, t0, t1);
        return true;
    }
  }
};

// What the strand enumeration needs beside the record.
struct Enum {
  const char* path = nullptr;
  QoTChain* ch = nullptr;
  std::vector<QoTList*> steps;  // the step lists, in member order
  const Links* links = nullptr;
  const std::vector<std::vector<Segs>>* cumulative = nullptr;  // of each step's objects
  Span complete;
  std::vector<QoTChStrand*> pathObjects;  // step strands of the path so far
  std::vector<Segs> windows;              // a window for each depth, reused by its siblings
  Segs piece, strand;                     // scratch
  std::vector<Segs> objectTimes;          // of each object strand, by its place in the list
  std::vector<std::vector<uint8_t>> cumCanonical;  // of each step's objects (QoUtIvSegsCanonical)
  std::vector<Segs> linkCut;                       // each link cut to its object's cumulative times
  std::vector<uint8_t> linkCutMade;
  std::string name;             // the path so far, "A to B to ..."
  bool firstAny = false;        // the first member's objects join by "any of"
  bool lastIsComplete = false;  // the last step's cumulative times are the complete ones
  QoErr err = 0;
};

// A copy of a text, as QoDbNewText makes it, without a string in between.
char* NewText(const char* t, QoErr& err) {
  const size_t n = std::strlen(t);
  char* c = static_cast<char*>(QoMMemAlloc(n + 1, 1, err));
  if (c) std::memcpy(c, t, n + 1);
  return c;
}

// The object strand of a step strand, made when first met; answers its place in the list.
int32_t ObjectStrandOf(Enum& en, QoTChStrand* step, QoErr& err) {
  QoTChain* ch = en.ch;
  for (int32_t i = 0; i < ch->objectStrands->count; ++i) {
    auto* s = static_cast<QoTChStrand*>(ch->objectStrands->entries[i]);
    if (s->member == step->member) return i;
  }
  QoTChStrand* s = QoChStrandNew(step->member, step->name, err);
  if (!s) return -1;
  s->intervals = NewIntervals(err);
  QoUtListAddEntry(s, ch->objectStrands, err);
  if (err || ch->objectStrands->count == 0 ||
      ch->objectStrands->entries[ch->objectStrands->count - 1] != s)
    return -1;
  en.objectTimes.resize(size_t(ch->objectStrands->count));
  return ch->objectStrands->count - 1;
}

// One complete path: its strand when the path is available at any time. `w` is the path's
// window; `cut` when it was cut to the complete times already (cutting twice gives the same
// pieces).
bool Complete(Enum& en, Span w, bool cut) {
  QoTChain* ch = en.ch;
  QoErr& err = en.err;
  Span times = w;
  if (!cut) {
    QoUtIvSegsIntersect(w, en.complete, en.strand);
    times = en.strand;
  }
  // the paths that are never available make no strand
  if (times.empty()) return true;
  QoTList* s = NewIntervals(err);
  if (!s) return false;
  QoUtIvSegsToList(times, s, err);
  QoTChStrand* st = err ? nullptr : QoChStrandNew(nullptr, en.name, err);
  if (!st) {
    Delete(s);
    return false;
  }
  st->intervals = s;
  st->second = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
  for (QoTChStrand* step : en.pathObjects)
    QoUtListAddEntry(NewText(step->name, err), st->second, err);
  QoUtListAddEntry(st, ch->strands, err);
  for (QoTChStrand* step : en.pathObjects) {
    const int32_t os = ObjectStrandOf(en, step, err);
    if (os < 0) continue;
    Segs& to = en.objectTimes[size_t(os)];
    QoUtIvSegsUnion(to, times, en.piece);
    to.swap(en.piece);
  }
  for (int32_t i = 0; i < s->count; ++i) {
    auto* iv = static_cast<QoTUtInterval*>(s->entries[i]);
    iv->extra = QoDbNewText(en.name, err);
    QoUtListAddEntry(iv, ch->timeOrdered, err);
  }
  return Step(err);
}

// Depth-first over the step lists; false after a cancel. `w` is the window of the path so
// far (none at the first two depths' start).
bool QoChBuildStrands(Enum& en, size_t depth, const Span* w, bool cut, bool canonical,
                      int32_t prev) {
  if (depth == en.steps.size()) return Complete(en, *w, cut);
  QoTList* step = en.steps[depth];
  const size_t named = en.name.size();
  const Links& links = *en.links;
  const bool last = depth + 1 == en.steps.size();
  for (int32_t k = 1; k <= step->count; ++k) {
    auto* s = static_cast<QoTChStrand*>(step->entries[k - 1]);
    en.pathObjects.push_back(s);
    const char* rel = s->name;
    bool ok = true;
    if (depth == 0) {
      en.name.assign(rel);
      ok = QoChBuildStrands(en, depth + 1, nullptr, false, false, k);
    } else {
      const size_t prevCount = size_t(en.steps[depth - 1]->count);
      const size_t li = links.Index(depth, size_t(k - 1), size_t(prev - 1), prevCount);
      const bool hasLink = prev >= 1 && size_t(prev) <= prevCount && links.present[li];
      const Span cum = (*en.cumulative)[depth][size_t(k - 1)];
      const bool cumCanonical = en.cumCanonical[depth][size_t(k - 1)];
      Segs& w2 = en.windows[depth];
      bool shared = false;  // the window is the link itself
      bool nextCut = false;
      bool nextCanonical = cumCanonical;
      if (hasLink) {
        const Span l = links.Of(li);
        if (w && canonical && cumCanonical && links.plain[li]) {
          // every path through this link meets the same link times within the object's:
          // those are cut once, and each path's window meets them (the same pieces, since
          // the pieces of canonical sets are the set's own)
          if (!en.linkCutMade[li]) {
            QoUtIvSegsIntersect(l, cum, en.linkCut[li]);
            en.linkCutMade[li] = 1;
          }
          QoUtIvSegsIntersect(*w, en.linkCut[li], w2);
          nextCut = last && en.lastIsComplete && en.windows.size() > 1;
        } else if (w) {
          QoUtIvSegsIntersect(l, *w, en.piece);
          QoUtIvSegsIntersect(en.piece, cum, w2);
          nextCut = last && en.lastIsComplete && en.windows.size() > 1;
          nextCanonical = false;
        } else if (en.firstAny && depth == 1 && links.plain[li]) {
          // the object's cumulative times are the union of its links from the first member:
          // a plain link is its own intersection with them
          shared = true;
          nextCanonical = true;
        } else if (links.plain[li]) {
          QoUtIvSegsIntersect(l, cum, w2);
          nextCut = last && en.lastIsComplete && en.windows.size() > 1;
        } else {
          QoUtIvSegsUnion(l, {}, en.piece);
          QoUtIvSegsIntersect(en.piece, cum, w2);
          nextCut = last && en.lastIsComplete && en.windows.size() > 1;
          nextCanonical = false;  // a union need not give a set's own pieces
        }
      } else {
        w2.clear();
      }
      const Span next = shared ? links.Of(li) : Span(w2);
      if (!next.empty()) {
        en.name.append(" to ").append(rel);
        ok = QoChBuildStrands(en, depth + 1, &next, nextCut, nextCanonical, k);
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
      for (int32_t k = 1; k <= QoChMemberCount(sub); ++k)
        count += QoChMemberAt(sub, k)->data ? 1 : 0;
      c.op = sub->setOperator;
      c.n = sub->order;
      if (c.op == QO_CH_OP_EXACTLY && c.n == count) c.op = QO_CH_OP_ALL;
    }
    out.push_back(c);
  }
  return out;
}

// The composition's working storage, kept from one composition to the next.
struct ComposeWork {
  Links links;
  std::vector<std::vector<Segs>> cumulative;
  Combiner combine;
  Segs x, joined, gathered, merged;
  Enum en;
};

// The composition from the links in the step lists: the cumulative lists, the complete
// intervals and the strands. It sends no message and asks no object; false after a cancel.
// The set operations run on arrays; only the results the record keeps become lists.
bool Compose(const char* path, QoTChain* ch, const std::vector<StepCondition>& cond, double t0,
             double t1, QoErr& err) {
  const int32_t steps = ch->stepLists->count;
  if (steps < 2 || static_cast<int32_t>(cond.size()) != steps) return true;
  QoErr e = 0;
  QoUtListClear(ch->strands, e);
  QoUtListClear(ch->objectStrands, e);
  QoUtListClear(ch->timeOrdered, e);
  // the progress display serves events, which may compose another chain meanwhile: that one
  // gets storage of its own
  static ComposeWork kept;
  static bool keptBusy = false;
  std::unique_ptr<ComposeWork> own;
  if (keptBusy) own = std::make_unique<ComposeWork>();
  ComposeWork& wk = own ? *own : kept;
  struct Busy {
    bool& flag;
    bool was;
    ~Busy() { flag = was; }
  } busy{keptBusy, keptBusy};
  keptBusy = true;
  auto step = [&](int32_t m) { return static_cast<QoTList*>(ch->stepLists->entries[m]); };
  ReadLinks(ch, wk.links);
  const Links& links = wk.links;
  wk.cumulative.resize(size_t(steps));
  for (int32_t m = 0; m < steps; ++m) wk.cumulative[size_t(m)].resize(size_t(step(m)->count));
  for (int32_t m = 1; m < steps; ++m) {
    const int32_t count = step(m - 1)->count;
    QoTList* cur = step(m);
    for (int32_t k = 0; k < cur->count; ++k) {
      auto* s = static_cast<QoTChStrand*>(cur->entries[k]);
      Segs& cum = wk.cumulative[size_t(m)][size_t(k)];
      const size_t base = links.Index(size_t(m), size_t(k), 0, size_t(count));
      bool allPlain = m == 1 && cond[0].op == QO_CH_OP_ANY && count >= 2;
      for (int32_t j = 0; allPlain && j < count; ++j) allPlain = links.plain[base + size_t(j)];
      if (allPlain) {
        // one union of every link's intervals, gathered by start (the earlier link first
        // among equal starts): the same times as joining them one by one
        wk.gathered.clear();
        for (int32_t j = 0; j < count; ++j) {
          const Span l = links.Of(base + size_t(j));
          wk.merged.resize(wk.gathered.size() + l.size());
          std::merge(wk.gathered.begin(), wk.gathered.end(), l.begin(), l.end(), wk.merged.begin(),
                     [](const QoTUtIvSeg& a, const QoTUtIvSeg& b) { return a.s < b.s; });
          wk.gathered.swap(wk.merged);
        }
        QoUtIvSegsUnion(wk.gathered, {}, cum);
        QoUtIvSegsToList(cum, s->second, err);
        continue;
      }
      cum.clear();
      for (int32_t j = 1; j <= count; ++j) {
        const size_t li = base + size_t(j - 1);
        Span a = links.Of(li);
        if (m > 1) {
          QoUtIvSegsIntersect(wk.cumulative[size_t(m - 1)][size_t(j - 1)], a, wk.x);
          a = wk.x;
        } else if (!links.plain[li]) {
          QoUtIvSegsUnion(a, {}, wk.x);
          a = wk.x;
        }
        wk.combine.Add(cond[m - 1].op, cond[m - 1].n, &a, cum, j, count, t0, t1);
      }
      QoUtIvSegsToList(cum, s->second, err);
    }
  }
  // the condition of the last member applies to the objects that were reached
  QoTList* last = step(steps - 1);
  wk.x.clear();
  for (int32_t i = 1; i <= last->count; ++i) {
    const Span a = wk.cumulative[size_t(steps - 1)][size_t(i - 1)];
    wk.combine.Add(cond[steps - 1].op, cond[steps - 1].n, &a, wk.x, i, last->count, t0, t1);
  }
  QoUtIvSegsUnion(wk.x, {}, wk.joined);
  // the list's records take the new times in place
  QoUtIvSegsToList(wk.joined, ch->complete, err);
  Enum& en = wk.en;
  en.path = path;
  en.ch = ch;
  en.steps.clear();
  for (int32_t i = 0; i < steps; ++i) en.steps.push_back(step(i));
  en.links = &links;
  en.cumulative = &wk.cumulative;
  en.complete = wk.joined;
  en.pathObjects.clear();
  en.windows.resize(en.steps.size());
  en.objectTimes.clear();
  en.name.clear();
  en.err = 0;
  en.firstAny = cond[0].op == QO_CH_OP_ANY;
  // a last step of one object: its window at the last depth is cut by its cumulative times
  en.lastIsComplete =
      last->count == 1 && QoUtIvSegsSame(wk.cumulative[size_t(steps - 1)][0], wk.joined);
  en.cumCanonical.resize(size_t(steps));
  for (int32_t m = 0; m < steps; ++m) {
    en.cumCanonical[size_t(m)].resize(size_t(step(m)->count));
    for (int32_t k = 0; k < step(m)->count; ++k)
      en.cumCanonical[size_t(m)][size_t(k)] =
          QoUtIvSegsCanonical(wk.cumulative[size_t(m)][size_t(k)]);
  }
  en.linkCut.resize(links.plain.size());
  en.linkCutMade.assign(links.plain.size(), 0);
  const bool ok = QoChBuildStrands(en, 0, nullptr, false, false, 0);
  // the object strands' times, gathered over every strand made
  for (int32_t i = 0; i < ch->objectStrands->count && size_t(i) < en.objectTimes.size(); ++i)
    QoUtIvSegsToList(en.objectTimes[size_t(i)],
                     static_cast<QoTChStrand*>(ch->objectStrands->entries[i])->intervals, e);
  return ok;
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
    QoTList* stepList =
        QoUtListCreate(QoChStrandFree, QoChStrandCompareMember, QO_LIST_APPEND, err);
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

// The levels of QoChCombineCondition, kept from the first input of a member to its last.
Combiner g_combine;

}  // namespace

void QoChCombineCondition(int32_t op, int32_t n, const QoTList* a, QoTList* r, int32_t i, int32_t c,
                          double t0, double t1, QoErr& err) {
  err = 0;
  if (!r) return;
  Segs in, acc;
  QoUtIvSegsAppend(a, in);
  QoUtIvSegsAppend(r, acc);
  const Span input = in;
  if (g_combine.Add(op, n, a ? &input : nullptr, acc, i, c, t0, t1)) QoUtIvSegsToList(acc, r, err);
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

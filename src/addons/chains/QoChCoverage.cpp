/*
 * Works out the coverage of a chain or constellation by splitting it into searches over its member
 * objects. Plan picks the objects and the times each is searched over, computing the chain first
 * if it has no results yet. Coverage runs that plan through Asset and gathers the answers into one
 * sorted list, while CoverageSearches hands the same plan to a caller that runs it itself. The
 * constraint caches travel with the request, so each search can start from what an earlier one
 * left. The two method tables at the end offer these functions for chains and for constellations.
 */
#include "addons/chains/QoChCoverage.h"

#include <cstring>
#include <string>
#include <vector>

#include "addons/chains/QoChain.h"
#include "core/QoMMem.h"
#include "time/QoUtInterval.h"

namespace {

// When set, takes the place of QoCvComputeCoverage for every search Asset runs; null means the
// direct call.
QoTChCovAssetFn g_asset = nullptr;

QoTList* NewIntervals(QoErr& err) {
  return QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
}
// The answer's elements carry the member's record, which the list does not own.
void FreeBorrowing(void* p, QoErr& err) {
  err = 0;
  QoMMemFree(p, err);
}
// Nulls the caller's pointer as well, which Plan relies on: a deleted restriction goes into the
// plan as null, meaning none.
void Delete(QoTList*& l) {
  QoErr e = 0;
  if (l) QoUtListDelete(l, e);
  l = nullptr;
}

bool IsConstellation(QoWord data) {
  const QoTChain* c = QoChRec(data);
  return c && c->kind == 1;
}

// Runs one search; the caller owns the list returned. The request goes by address because the
// search may change its constraintCache, which Coverage reads back afterwards. An object without a
// path gives null and leaves err as it was.
QoTList* Asset(QoWord data, QoTCvComputeRequest& rq, QoErr& err) {
  QoErr e = 0;
  char* p = QoUtGetInstPath(data, e);
  if (!p) return nullptr;
  QoTList* l = g_asset ? g_asset(p, data, &rq, err)
                       : reinterpret_cast<QoTList*>(
                             QoCvComputeCoverage(p, data, reinterpret_cast<QoWord>(&rq), err));
  QoMMemFree(p, e);
  return l;
}

// The request of one object: the caller's target and kind, every flag on, the restriction and
// the object's own constraint cache.
QoTCvComputeRequest Own(const QoTCvComputeRequest* rq, QoTList* restriction, QoTList* cache) {
  return QoTCvComputeRequest{rq->targetPath, 1, 1, 1, restriction, rq->targetKind, cache, nullptr};
}

// The first entry for the object, still owned by the request; null when the request has no entries
// or none matches.
QoTCvAsset* EntryOf(const QoTCvComputeRequest* rq, QoWord object) {
  for (int32_t i = 0; rq->subAssets && i < rq->subAssets->count; ++i) {
    auto* a = static_cast<QoTCvAsset*>(rq->subAssets->entries[i]);
    if (a && a->object == object) return a;
  }
  return nullptr;
}

// The searches the asset's coverage is made of, in member order: each object with the times it
// is searched over and the constraint cache it keeps. A chain that ends in no constellation is
// one search through its last object, whose intervals are the chain's own; else each member
// is one, its intervals carrying the member. False (and nothing planned) when the chain cannot
// be computed or has nothing to search.
bool Plan(const char* path, QoTChain* ch, const QoTCvComputeRequest* rq,
          std::vector<QoTCvMemberSearch>& out, QoErr& err) {
  err = 0;
  out.clear();
  if (!ch || !rq) return false;
  QoErr e = 0;
  const QoTChain* con = nullptr;
  if (ch->kind == 0) {
    if (!ch->computed) {
      // computed as the graphics would have it, and the state put back afterwards
      const int32_t saved = ch->autoCompute;
      // With force at 0, QoChComputeChain returns without computing unless autoCompute is 1. The
      // saved value goes back before err is tested, so a failed or cancelled computation restores
      // it too.
      ch->autoCompute = 1;
      int32_t force = 0;
      QoChComputeChain(path, reinterpret_cast<QoWord>(ch), reinterpret_cast<QoWord>(&force), err);
      ch->autoCompute = saved;
      if (err) return false;
    }
    QoTChMember* last = QoChMemberAt(ch, QoChMemberCount(ch));
    if (!last || !last->data) return false;
    if (!IsConstellation(last->data)) {
      // A union with nothing copies the complete intervals, so the cut below leaves the chain's
      // own list alone. Complete times 0 to 100 with availability 50 to 150 give a search over 50
      // to 100.
      QoTList* within = NewIntervals(err);
      QoUtIntervalListUnion(ch->complete, nullptr, within, e);
      if (rq->availability) QoUtIntervalListIntersect(within, rq->availability, within, e);
      out.push_back({last->data, within, nullptr, 0});
      return true;
    }
    con = QoChRec(last->data);
  } else {
    con = ch;
  }
  if (!con || QoChMemberCount(con) == 0) return false;
  for (int32_t i = 1; i <= QoChMemberCount(con); ++i) {
    QoTChMember* m = QoChMemberAt(con, i);
    if (!m->data) continue;
    QoTList* within = NewIntervals(err);
    bool forAll = false, anyApplies = false;
    for (int32_t k = 0; rq->availability && k < rq->availability->count; ++k) {
      auto* iv = static_cast<const QoTUtInterval*>(rq->availability->entries[k]);
      const auto owner = reinterpret_cast<QoWord>(iv->extra);
      // An interval without an owner applies to every member; one with an owner applies to that
      // member alone.
      if (owner != 0 && owner != m->data) continue;
      forAll |= owner == 0;
      anyApplies = true;
      if (QoTUtInterval* c = QoUtIntervalCopy(iv, e)) QoUtListAddEntry(c, within, e);
    }
    // Tells an empty list, which allows no time, from no restriction at all, which goes out as
    // null.
    bool restricted = anyApplies;
    if (ch->kind == 0) {
      const QoTChStrand* os = nullptr;
      for (int32_t k = 0; ch->objectStrands && k < ch->objectStrands->count && !os; ++k) {
        auto* s = static_cast<const QoTChStrand*>(ch->objectStrands->entries[k]);
        if (s->member == m) os = s;
      }
      // a member in no complete strand covers nothing
      if (!os) {
        Delete(within);
        continue;
      }
      // When no availability applied, the list is still empty and an intersection would stay
      // empty, so the strand's times are copied instead.
      if (anyApplies)
        QoUtIntervalListIntersect(within, os->intervals, within, e);
      else
        QoUtIntervalListUnion(os->intervals, nullptr, within, e);
      restricted = true;
    }
    // Unowned intervals say nothing about this member's own availability, so the member is asked
    // for it. An unowned 0 to 100 with own times 20 to 60 leaves 20 to 60; with owned intervals
    // alone the member is not asked. A null or failed answer cuts nothing.
    if (forAll) {
      QoErr ae = 0;
      char* p = QoUtGetInstPath(m->data, ae);
      auto* avail =
          p ? reinterpret_cast<QoTList*>(ExecFirst(p, QO_UPLOCAL, "AvailableTimes", 0, ae))
            : nullptr;
      if (avail && !ae && restricted) QoUtIntervalListIntersect(within, avail, within, e);
      if (avail) QoUtListDelete(avail, e);
      if (p) QoMMemFree(p, e);
    }
    if (!restricted) Delete(within);
    out.push_back({m->data, within, EntryOf(rq, m->data), 1});
  }
  return true;
}

QoTList* Coverage(const char* path, QoTChain* ch, QoTCvComputeRequest* rq, QoErr& err) {
  std::vector<QoTCvMemberSearch> plan;
  if (!Plan(path, ch, rq, plan, err)) return nullptr;
  QoErr e = 0;
  QoTList* result = nullptr;
  // A plan of one constellation member does not come here, since its intervals must carry the
  // member.
  if (plan.size() == 1 && !plan[0].member) {
    QoTCvComputeRequest own = Own(rq, plan[0].restriction, rq->constraintCache);
    result = Asset(plan[0].object, own, err);
    // Own copied the cache pointer, so what the search left in it has to be copied back to the
    // request.
    rq->constraintCache = own.constraintCache;
  } else {
    result = QoUtListCreate(FreeBorrowing, QoUtIntervalCompare, QO_LIST_SORTED, err);
    for (size_t i = 0; i < plan.size() && result; ++i) {
      QoTCvMemberSearch& s = plan[i];
      QoTCvAsset* entry = s.entry;
      QoTList* status =
          entry ? (rq->targetKind == 1 ? entry->pointCache : entry->regionCache) : nullptr;
      QoTCvComputeRequest own = Own(rq, s.restriction, status);
      QoTList* got = Asset(s.object, own, err);
      if (entry)
        (rq->targetKind == 1 ? entry->pointCache : entry->regionCache) = own.constraintCache;
      // Times are not united across members: each interval is copied and marked with its object,
      // so the caller can tell whose it is.
      for (int32_t k = 0; got && k < got->count; ++k) {
        QoTUtInterval* c = QoUtIntervalCopy(static_cast<const QoTUtInterval*>(got->entries[k]), e);
        if (!c) continue;
        c->extra = reinterpret_cast<void*>(s.object);
        QoUtListAddEntry(c, result, e);
      }
      if (got) QoUtListDelete(got, e);
    }
  }
  // The plan owns its restrictions, so they are released here even when no result list could be
  // made.
  for (QoTCvMemberSearch& s : plan) Delete(s.restriction);
  return result;
}

QoWord ComputeCoverage(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return reinterpret_cast<QoWord>(
      Coverage(path, QoChRec(data), reinterpret_cast<QoTCvComputeRequest*>(arg), err));
}

// The plan of ComputeCoverage for the request (QoTCvComputeRequest), for a caller that runs the
// searches itself: a list of QoTCvMemberSearch (QoCvFreeMemberSearch frees them), null when
// there is nothing to search.
QoWord CoverageSearches(const char* path, QoWord data, QoWord arg, QoErr& err) {
  std::vector<QoTCvMemberSearch> plan;
  if (!Plan(path, QoChRec(data), reinterpret_cast<const QoTCvComputeRequest*>(arg), plan, err))
    return 0;
  QoTList* out = QoUtListCreate(QoCvFreeMemberSearch, nullptr, QO_LIST_APPEND, err);
  // Each record takes over its restriction; without a record it is deleted here. The entry still
  // points into the request's subAssets, so the request must outlive the list.
  for (QoTCvMemberSearch& s : plan) {
    auto* rec = out ? QoMMemNew<QoTCvMemberSearch>(err) : nullptr;
    if (!rec) {
      Delete(s.restriction);
      continue;
    }
    *rec = s;
    QoUtListAddEntry(rec, out, err);
  }
  return reinterpret_cast<QoWord>(out);
}

// Lists the constellation's member objects without owning them. A chain that ends in a single
// object answers 0, while a constellation whose members were never found gives an empty list.
QoWord CoverageChildren(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  const QoTChain* ch = QoChRec(data);
  if (!ch) return 0;
  const QoTChain* con = ch->kind == 1 ? ch : nullptr;
  if (ch->kind == 0) {
    const QoTChMember* last = QoChMemberAt(ch, QoChMemberCount(ch));
    con = last && IsConstellation(last->data) ? QoChRec(last->data) : nullptr;
  }
  if (!con || QoChMemberCount(con) == 0) return 0;
  QoTList* out = QoUtListCreate(QoUtListNoFree, QoUtListCmpPtr, QO_LIST_APPEND, err);
  for (int32_t i = 1; out && i <= QoChMemberCount(con); ++i)
    if (QoWord d = QoChMemberAt(con, i)->data)
      QoUtListAddEntry(reinterpret_cast<void*>(d), out, err);
  return reinterpret_cast<QoWord>(out);
}

// Passes the question on to the chain's last object. A chain ending in a constellation answers 0
// with no error, as there is no single object to ask.
QoWord AvailableTimes(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  const QoTChain* ch = QoChRec(data);
  const QoTChMember* last = ch ? QoChMemberAt(ch, QoChMemberCount(ch)) : nullptr;
  if (!last || !last->data || IsConstellation(last->data)) return 0;
  const std::string p = QoChMemberPath(last);
  if (p.empty()) return 0;
  return ExecFirst(p.c_str(), QO_UPLOCAL, "AvailableTimes", 0, err);
}

const QoTMethod kChain[] = {
    {"ValidCoverageObject", QoUtAnswerOne, 0}, {"ComputeCoverage", ComputeCoverage, 0},
    {"CoverageChildren", CoverageChildren, 0}, {"CoverageSearches", CoverageSearches, 0},
    {"AvailableTimes", AvailableTimes, 0},
};
const QoTMethod kConstellation[] = {
    {"ValidCoverageObject", QoUtAnswerOne, 0},
    {"ComputeCoverage", ComputeCoverage, 0},
    {"CoverageChildren", CoverageChildren, 0},
    {"CoverageSearches", CoverageSearches, 0},
};

}  // namespace

// One setting shared by all chains and constellations; passing null brings back the direct call.
void QoChSetCoverageAssetFn(QoTChCovAssetFn fn) { g_asset = fn; }

// The table is static, so the caller must not free it; count may be null.
const QoTMethod* QoChChainCoverageMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kChain));
  return kChain;
}
const QoTMethod* QoChConstellationCoverageMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kConstellation));
  return kConstellation;
}

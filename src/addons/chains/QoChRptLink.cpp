// The chain's link reports: the accesses of a two-member chain's strands through the access
// providers (Access Data, Access AER Data), the range across every link (Range Data), and
// how many and which objects the first member reaches (Base Object Data).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "addons/chains/QoChRpt.h"
#include "addons/chains/QoChain.h"
#include "astro/geometry/QoAsRelAER.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "objects/access/QoIvExt.h"
#include "objects/access/QoIvLists.h"
#include "objects/access/QoIvRpt.h"
#include "objects/access/QoIvRptUtil.h"
#include "objects/access/QoIvState.h"
#include "reports/QoRpDataBuild.h"
#include "time/QoUtInterval.h"

namespace {

using qoivrpt::Def;

// Answers four link reports from a chain's strands, computing the chain first when data is wanted
// and it is not yet computed. Access and AER data are borrowed from the access providers: the
// chain's request is lent to them with the strand's intervals put in, and their records are then
// moved into the chain's answer. Range data is built here by querying each neighbouring pair of
// objects in a strand, and the base object report by sweeping the strand intervals over sample
// times. Ownership of the lists changes hands along the way, so the order of moving and freeing
// matters.
const char kNoAccess[] = "No Access Found";
const char kNotTwo[] = "There are no 2 object strands in this chain";

// Used only to describe the elements; the values themselves come from QoIvInviewAER.
constexpr Def kAerDefs[] = {
    {"Time", nullptr, 1, 0, QO_RP_REAL, qoivrpt::kDate, 0},
    {"Azimuth", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kAngle, 0},
    {"Elevation", nullptr, 0, 7, QO_RP_REAL, qoivrpt::kAngle, 0},
    {"Range", nullptr, 0, 7, QO_RP_REAL, qoivrpt::kDist, 0},
};
// ChainRangeData compares requested elements with these names, and a name it does not know gets a
// row of zeros.
constexpr Def kRangeDefs[] = {
    {"Time", nullptr, 1, 0, QO_RP_REAL, qoivrpt::kDate, 0},
    {"Strand Name", nullptr, 0, 0, QO_RP_TEXT, qoivrpt::kNone, 16},
    {"Range", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kDist, 0},
};
constexpr Def kBaseDefs[] = {
    {"Time", nullptr, 1, 0, QO_RP_REAL, qoivrpt::kDate, 0},
    {"Number Of Accesses", nullptr, 0, 0, QO_RP_INTEGER, qoivrpt::kNone, 0},
    {"Access Objects", nullptr, 0, 0, QO_RP_TEXT, qoivrpt::kNone, 16},
};

// The caller must keep i below the count and pass a list of intervals, as nothing is checked here.
const QoTUtInterval* At(const QoTList* l, int32_t i) {
  return static_cast<const QoTUtInterval*>(l->entries[i]);
}

// Copies the strand's object paths in list order, so the list can be freed before returning.
// Neighbours in the result form the strand's links, and no paths give an empty vector.
std::vector<std::string> ObjectsOf(const char* path, const QoTChStrand* s) {
  std::vector<std::string> out;
  QoErr e = 0;
  QoTList* l = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
  QoChStrandObjectPaths(path, s->name, l, e);
  for (int32_t i = 0; l && i < l->count; ++i)
    out.emplace_back(static_cast<const char*>(l->entries[i]));
  if (l) QoUtListDelete(l, e);
  return out;
}

// Starts the computation only when the chain is not yet computed. Success is judged by the flag
// read afterwards, not by the error code.
bool Computed(const char* path, QoTChain* ch) {
  if (ch->computed) return true;
  QoErr e = 0;
  ExecFirst(path, QO_LOCAL, "PctCmpltComputeChain", 0, e);
  return ch->computed != 0;
}

// The access object's path between a two-object strand's ends, found or made and computed.
std::string AccessOf(const std::string& from, const std::string& to) {
  QoTIvAccessRequest a{to.c_str(), 1, 1, 0, nullptr};
  QoErr e = 0;
  char* p = reinterpret_cast<char*>(
      ExecFirst(from.c_str(), QO_LOCAL, "Access", reinterpret_cast<QoWord>(&a), e));
  // The text is copied before it is freed, and it is freed even when an error came with it. An
  // empty result tells callers that there is no access to ask.
  std::string s = p && !e ? p : "";
  if (p) QoMMemFree(p, e);
  return s;
}

// Asks an access provider with the chain's request lent: the strand's intervals and its first
// object as the second object; the request is given back as it came on every path.
QoTRpDataResult* Lend(QoTHandlerFn provider, const std::string& access, QoTRpDataRequest* rq,
                      QoTList* intervals, const std::string& first, QoErr& err) {
  QoTList* keptIntervals = rq->intervals;
  const QoTRpSecondObject keptSecond = rq->second;
  rq->intervals = intervals;
  // The request now points into the caller's string and interval list. Both are only on loan for
  // this call, which is why the old values must go back before returning.
  rq->second = {QO_RP_SECOND_PATH, first.c_str(), 0};
  QoErr e = 0;
  // Without instance data for the access object the provider is not called and the result is null;
  // the request is still restored below.
  const QoWord data = QoUtGetInstData(access.c_str(), e);
  auto* a = data ? reinterpret_cast<QoTRpDataResult*>(
                       provider(access.c_str(), data, reinterpret_cast<QoWord>(rq), err))
                 : nullptr;
  rq->intervals = keptIntervals;
  rq->second = keptSecond;
  return a;
}

// Accepts null. Head 2 answers hold plain memory blocks, so the entries are freed one by one and
// then the list without its contents; other answers go to the general free function.
void FreeAnswer(QoTRpDataResult* a) {
  QoErr e = 0;
  if (!a) return;
  if (a->head == 2) {
    for (int32_t i = 0; a->list && i < a->list->count; ++i) QoMMemFree(a->list->entries[i], e);
    QoUtListDeleteShallow(a->list, e);
    QoMMemFree(a, e);
    return;
  }
  QoRpDataAnswerFree(a, 0, e);
}

// The records of all two-object strands end up in one flat list, with no set per strand to tell
// them apart.
QoWord ChainAccessData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  // The cast is needed because Lend changes the request for the length of a provider call.
  auto* rq = const_cast<QoTRpDataRequest*>(qorp::Req(arg));
  if (!ch || !rq) return 0;
  // The description comes from the access provider itself, so the chain offers the same elements
  // as the access report.
  if (!rq->wantData) return QoIvInviewData(nullptr, 0, arg, err);
  if (!Computed(path, ch)) return 0;  // cancelled: no answer at all
  QoTRpDataBuilder b(err);
  for (int32_t s = 0; ch->strands && s < ch->strands->count; ++s) {
    auto* st = static_cast<const QoTChStrand*>(ch->strands->entries[s]);
    const std::vector<std::string> objs = ObjectsOf(path, st);
    if (objs.size() != 2) continue;
    const std::string access = AccessOf(objs[0], objs[1]);
    if (access.empty()) continue;
    QoTRpDataResult* got = Lend(QoIvInviewData, access, rq, st->intervals, objs[0], err);
    if (got && got->head == 0 && got->list) {
      // the records move into the chain's list
      while (got->list->count > 0) {
        QoErr e = 0;
        // Each pass takes entry 1 out and appends it to the chain's answer, so a record has one
        // owner at a time. FreeAnswer below then finds only the emptied list.
        void* rec = QoUtListRemoveNthEntry(1, got->list, e);
        QoUtListAddEntry(rec, b.answer->list, e);
      }
    }
    FreeAnswer(got);
  }
  return reinterpret_cast<QoWord>(b.answer);
}

// Gives each strand its own set, including a strand without data, whose set holds an empty list. A
// reader can thus tell a strand with no access from one that is not in the chain.
QoWord ChainAERData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  auto* rq = const_cast<QoTRpDataRequest*>(qorp::Req(arg));
  if (!ch || !rq) return 0;
  if (!rq->wantData) return qoivrpt::Describe(kAerDefs, std::size(kAerDefs), {}, err);
  if (QoChMemberCount(ch) != 2) return qoivrpt::Message(kNotTwo, err);
  if (!Computed(path, ch)) return qoivrpt::Message(kNoAccess, err);
  QoErr e = 0;
  QoTList* sets = QoUtListCreate(QoRpDataSetFree, QoRpDataSetCompare, QO_LIST_APPEND, e);
  for (int32_t s = 0; ch->strands && s < ch->strands->count; ++s) {
    auto* st = static_cast<const QoTChStrand*>(ch->strands->entries[s]);
    const std::vector<std::string> objs = ObjectsOf(path, st);
    auto* set = QoMMemNew<QoTRpDataSet>(err);
    // If a set cannot be allocated the loop ends, and the sets made so far are still answered.
    if (!set) break;
    set->name = QoDbNewText(QoChStrandDisplayName(path, st->name), err);
    QoTRpDataResult* got = nullptr;
    if (objs.size() == 2) {
      const std::string access = AccessOf(objs[0], objs[1]);
      if (!access.empty()) got = Lend(QoIvInviewAER, access, rq, st->intervals, objs[0], err);
    }
    if (got && got->head == 0 && got->list) {
      // The set takes over the provider's list. Clearing got->list is what stops the list from
      // being freed a second time below.
      set->list = got->list;
      got->list = nullptr;
    } else {
      set->list = QoUtListCreate(QoUtIntervalFreeWithList, QoUtIntervalCompare, QO_LIST_APPEND, e);
    }
    // Once its list has been taken, only the answer's own block is left to free. An answer that
    // still has its list, or a null one, goes through FreeAnswer.
    if (got && !got->list)
      QoMMemFree(got, e);
    else
      FreeAnswer(got);
    QoUtListAddEntry(set, sets, e);
  }
  auto* ans = QoMMemNew<QoTRpDataResult>(err);
  ans->head = 1;
  ans->list = sets;
  return reinterpret_cast<QoWord>(ans);
}

// Works for strands of any length by treating each neighbouring pair as a link: a strand of
// objects A, B and C gives the links A to B and B to C. Each link becomes a set named after its
// two ends.
QoWord ChainRangeData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!ch || !rq) return 0;
  if (!rq->wantData) return qoivrpt::Describe(kRangeDefs, std::size(kRangeDefs), {}, err);
  if (!Computed(path, ch)) return qoivrpt::Message(kNoAccess, err);
  QoErr e = 0;
  QoTList* sets = QoUtListCreate(QoRpDataSetFree, QoRpDataSetCompare, QO_LIST_APPEND, e);
  std::vector<std::string> used;  // the names of the sets kept
  // A missing, zero or negative step becomes 60.
  double step = rq->step && *rq->step > 0 ? *rq->step : 60.0;
  for (int32_t s = 0; ch->strands && s < ch->strands->count; ++s) {
    auto* st = static_cast<const QoTChStrand*>(ch->strands->entries[s]);
    const std::vector<std::string> objs = ObjectsOf(path, st);
    // Comparing k + 1 with the size, rather than k with size - 1, avoids unsigned wraparound for a
    // strand with no objects.
    for (size_t k = 0; k + 1 < objs.size(); ++k) {
      const std::string name = QoChPathsDisplayName({objs[k], objs[k + 1]});
      // A link shared by several strands is reported once, with the intervals and strand name of
      // the first strand that produced a set for it.
      if (std::find(used.begin(), used.end(), name) != used.end()) continue;
      QoTList* pieces = qoivrpt::NewIntervals(e);
      for (int32_t r = 0; rq->intervals && r < rq->intervals->count; ++r) {
        QoTList* p = qoivrpt::PiecesOf(At(rq->intervals, r), st->intervals, e);
        for (int32_t i = 0; p && i < p->count; ++i)
          QoIvAddInterval(pieces, At(p, i)->start, At(p, i)->stop, e);
        qoivrpt::DeleteList(p);
      }
      if (pieces->count == 0) {
        // a removed set leaves its name free for a later strand
        qoivrpt::DeleteList(pieces);
        continue;
      }
      // The request only points at the path, the pieces and the step, so all three must stay alive
      // until the call returns.
      QoTIvAERRequest a{objs[k + 1].c_str(), pieces, &step};
      auto* aer = reinterpret_cast<QoTList*>(ExecFirst(
          objs[k].c_str(), QO_UPLOCAL, "CalcAccessAERData", reinterpret_cast<QoWord>(&a), e));
      QoTRpDataBuilder b(err);
      for (int32_t i = 0; i < pieces->count; ++i) {
        QoTList* rows = b.Piece(At(pieces, i)->start, At(pieces, i)->stop);
        // Records are matched to pieces by position: record i belongs to piece i. A missing or
        // short answer gives null here.
        const auto* rec =
            aer && i < aer->count ? static_cast<const QoTAsRelAER*>(aer->entries[i]) : nullptr;
        if (!rec) continue;  // the piece stays without columns
        for (int32_t c = 0; rq->elements && c < rq->elements->count; ++c) {
          const char* el = static_cast<const char*>(rq->elements->entries[c]);
          if (qoivrpt::Is(el, "Strand Name")) {
            // The strand's name is repeated for every sample so that this row has as many values
            // as the time and range rows.
            qoivrpt::TextRow(rows, el,
                             std::vector<std::string>(static_cast<size_t>(rec->count),
                                                      st->name ? st->name : "No Strand Name"),
                             err);
            continue;
          }
          double* v = qoivrpt::RealRow(rows, el, rec->count, err);
          // The range is the third number of each triple, so sample 1 reads triples[5].
          for (int32_t j = 0; v && j < rec->count; ++j)
            v[j] = qoivrpt::Is(el, "Time")    ? rec->times[j]
                   : qoivrpt::Is(el, "Range") ? rec->triples[3 * j + 2]
                                              : 0.0;
        }
      }
      // The records are read in place while the rows are filled, so their list can be deleted only
      // after the loop.
      if (aer) QoUtListDelete(aer, e);
      qoivrpt::DeleteList(pieces);
      auto* answer = reinterpret_cast<QoTRpDataResult*>(b.Done());
      if (!answer) continue;
      auto* set = QoMMemNew<QoTRpDataSet>(err);
      set->name = QoDbNewText(name, err);
      set->list = qoivrpt::TakePieces(answer);
      QoUtListAddEntry(set, sets, e);
      // Recorded only once the set is in the list, so a link that gave no answer can still be
      // tried by a later strand.
      used.push_back(name);
    }
  }
  if (sets->count == 0) {
    QoUtListDelete(sets, e);
    return qoivrpt::Message(kNoAccess, err);
  }
  auto* ans = QoMMemNew<QoTRpDataResult>(err);
  ans->head = 1;
  ans->list = sets;
  return reinterpret_cast<QoWord>(ans);
}

// The strands of a two-member chain differ in the object reached, so counting the strands in
// access at a sample gives the number of accesses, and joining their second objects gives the
// names.
QoWord BaseObjectData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!ch || !rq) return 0;
  if (!rq->wantData) return qoivrpt::Describe(kBaseDefs, std::size(kBaseDefs), {}, err);
  if (QoChMemberCount(ch) != 2) return qoivrpt::Message(kNotTwo, err);
  if (!Computed(path, ch)) return qoivrpt::Message(kNoAccess, err);
  const double step = rq->step && *rq->step > 0 ? *rq->step : 60.0;
  // the strands' second objects' names, once
  std::vector<std::string> second;
  for (int32_t s = 0; ch->strands && s < ch->strands->count; ++s) {
    const std::vector<std::string> objs =
        ObjectsOf(path, static_cast<const QoTChStrand*>(ch->strands->entries[s]));
    // Keeps the part after the last slash: "A/B/C" becomes "C". Without a slash rfind gives npos,
    // and adding 1 wraps to 0, so the whole text is kept. A short strand still gets an entry,
    // because this vector is indexed by strand number.
    second.push_back(objs.size() > 1 ? objs[1].substr(objs[1].rfind('/') + 1) : "");
  }
  QoTRpDataBuilder b(err);
  QoErr e = 0;
  const int32_t strands = ch->strands ? ch->strands->count : 0;
  // One sweep over the sample times: each strand interval turns its strand on at its first
  // sample and off after its last, so that a sample's names are joined again (in the strands'
  // order) only where the set changes, and shared by the samples after it. Kept from request
  // interval to request interval: a sample costs no allocation.
  struct Event {
    // A sample index, a strand number, and +1 or -1. The index may equal the sample count for an
    // access that lasts to the end; the sweep never reaches such an event, and none is needed.
    int32_t at, strand, delta;
  };
  std::vector<Event> events;
  std::vector<int32_t> active;
  std::string text;
  for (int32_t r = 0; rq->intervals && r < rq->intervals->count; ++r) {
    QoTUtInterval iv = *At(rq->intervals, r);
    int32_t n = 0;
    double* times = QoUtIntervalSampleTimes(&iv, step, &n, e);
    // A request interval that yields no sample times gets no piece in the answer.
    if (!times) continue;
    events.clear();
    for (int32_t s = 0; s < strands; ++s) {
      const QoTList* l = static_cast<const QoTChStrand*>(ch->strands->entries[s])->intervals;
      for (int32_t z = 0; l && z < l->count; ++z) {
        const QoTUtInterval* x = At(l, z);
        // The samples inside the access are lo up to but not including hi, with both interval ends
        // counted as inside. For times 0, 60, 120, 180 and an access from 50 to 130, lo is 1 and
        // hi is 3, so samples 60 and 120 are covered.
        const auto lo = static_cast<int32_t>(std::lower_bound(times, times + n, x->start) - times);
        const auto hi = static_cast<int32_t>(std::upper_bound(times, times + n, x->stop) - times);
        // An access that falls between two samples is dropped: with the same times, 70 to 100
        // gives lo = hi = 2.
        if (lo >= hi) continue;
        events.push_back({lo, s, 1});
        events.push_back({hi, s, -1});
      }
    }
    // The order among events at the same sample does not matter, because the sweep applies all of
    // them before it uses that sample.
    std::sort(events.begin(), events.end(),
              [](const Event& a, const Event& b) { return a.at < b.at; });
    // each sample's count of strands in access, and with names its joined text
    auto sweep = [&](bool names, auto&& sample) {
      // The sweep runs again for each requested count or names row, so it must start from cleared
      // strand counts.
      active.assign(static_cast<size_t>(strands), 0);
      int32_t total = 0;
      size_t next = 0;
      for (int32_t k = 0; k < n; ++k) {
        // Sample 0 always counts as changed, so a text is stored for it even when no strand starts
        // there.
        bool changed = k == 0;
        for (; next < events.size() && events[next].at == k; ++next, changed = true) {
          active[static_cast<size_t>(events[next].strand)] += events[next].delta;
          total += events[next].delta;
        }
        if (names && changed) {
          text.clear();
          // A strand with two overlapping intervals is active twice and its name is joined twice,
          // which keeps the names in step with the total.
          for (int32_t s = 0; s < strands; ++s)
            for (int32_t c = 0; c < active[static_cast<size_t>(s)]; ++c) {
              if (!text.empty()) text += " : ";
              text += second[static_cast<size_t>(s)];
            }
        }
        // A callback that returns false ends the sweep early.
        if (!sample(k, total, changed)) return;
      }
    };
    QoTList* rows = b.Piece(iv.start, iv.stop);
    for (int32_t c = 0; rq->elements && c < rq->elements->count; ++c) {
      const char* el = static_cast<const char*>(rq->elements->entries[c]);
      if (qoivrpt::Is(el, "Number Of Accesses")) {
        int32_t* v = qoivrpt::IntRow(rows, el, n, err);
        // The comma expression stores the count and then yields true, so the sweep runs on to the
        // last sample.
        if (v) sweep(false, [&](int32_t k, int32_t total, bool) { return v[k] = total, true; });
      } else if (qoivrpt::Is(el, "Access Objects")) {
        // The row is made directly rather than with TextRow so that neighbouring samples can point
        // at the same text in the row.
        QoTRpDataRow* row = QoRpDataRowNew(el, QO_RP_TEXT, n, err);
        if (!row) continue;
        auto* v = static_cast<char**>(row->values);
        static const std::string kNoObjects = "No Accessible Objects";
        bool ok = true;
        sweep(true, [&](int32_t k, int32_t, bool changed) {
          // a text in the row's pool where the set changes; the samples after it share it
          if (!changed) return v[k] = v[k - 1], true;
          const std::string& t = text.empty() ? kNoObjects : text;
          return ok = QoRpDataRowSetText(row, k, t.data(), t.size(), err) != nullptr;
        });
        QoErr fe = 0;
        // A row whose text could not be stored is only partly filled, so it is freed instead of
        // being added to the piece.
        if (!ok)
          QoRpDataRowFree(row, fe);
        else
          QoUtListAddEntry(row, rows, fe);
      } else {
        double* v = qoivrpt::RealRow(rows, el, n, err);
        for (int32_t k = 0; v && k < n; ++k) v[k] = qoivrpt::Is(el, "Time") ? times[k] : 0.0;
      }
    }
    // The Time row reads from this array, so it is freed only after all the elements have been
    // written.
    QoMMemFree(times, e);
  }
  const QoWord a = b.Done();
  // With nothing built, Done gives 0 and the caller gets the message instead of a null answer.
  return a ? a : qoivrpt::Message(kNoAccess, err);
}

const QoTMethod kProviders[] = {
    {"ChainAccessData", ChainAccessData, 0},
    {"ChainAERData", ChainAERData, 0},
    {"ChainRangeData", ChainRangeData, 0},
    {"BaseObjectData", BaseObjectData, 0},
};

}  // namespace

// Hands out the static table, which callers must not free; count may be null.
const QoTMethod* QoChRptLinkMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kProviders));
  return kProviders;
}

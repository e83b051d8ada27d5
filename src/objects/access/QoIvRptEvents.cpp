// Event Times: per access interval its ends, pass numbers, greatest elevation and least range.
#include <iterator>
#include <string>
#include <vector>

#include "astro/geometry/QoAsRelAER.h"
#include "core/QoUtObject.h"
#include "math/QoUtOptimize.h"
#include "objects/access/QoIvRpt.h"
#include "objects/access/QoIvRptUtil.h"
#include "reports/QoRpDataBuild.h"
#include "time/QoUtInterval.h"

using namespace qoivrpt;

namespace {

// Reports each access window's ends, passes and duration, together with its greatest elevation and
// least range. The first end is asked for sampled angles and ranges over a window, an optimizer
// then searches the samples, and a callback measures further times through the same message. One
// context carries the ends, the message and prefetched tables between these steps. If the first
// end cannot answer the message the extreme columns are left out, while the other columns still
// work.
constexpr Def kElems[] = {
    {"Start Pass", nullptr, 0, 0, QO_RP_TEXT, kNone, 16},
    {"Start Time", nullptr, 0, 0, QO_RP_REAL, kDate, 48},
    {"Stop Pass", nullptr, 0, 0, QO_RP_TEXT, kNone, 16},
    {"Stop Time", nullptr, 0, 0, QO_RP_REAL, kDate, 80},
    {"Duration", nullptr, 0, 0, QO_RP_REAL, kDuration, 16},
    {"Max Elevation", nullptr, 0, 0, QO_RP_REAL, kAngle, 0},
    {"Max Elev Time", nullptr, 0, 0, QO_RP_REAL, kDate, 16},
    {"Min Range", nullptr, 0, 0, QO_RP_REAL, kDist, 0},
    {"Min Range Time", nullptr, 0, 0, QO_RP_REAL, kDate, 16},
};
// Same order as the group names ECIVVLH, ECFVVLH and BodyFixed, by which the message is chosen.
constexpr const char* kMsgs[] = {"CalcAccessAERData", "CalcAccessCBFAERData",
                                 "CalcAccessBFAERData"};

// What the optimizer's re-evaluation needs: the one-interval list reuses one record, and
// both ends' tables over the piece are fetched once, so that an object that answers in
// place allocates nothing per call.
struct Context {
  const char* first;
  const char* msg;
  int32_t mode;  // 0 range, 1 elevation
  const char* second;
  QoTList* list;  // does not own its entry
  // Points at the window's step in the caller, so the context must not outlive that loop pass.
  double* step;
  QoTUtInterval at;
  QoTIvAERPoint point;  // tables owned by the context
};

// Measures range or elevation at one time by asking for a zero-length interval. It first takes a
// result written in place into point, then the first triple of a returned list, and gives 0 if
// neither holds a value.
double ReEvaluate(double t, void* user) {
  auto* c = static_cast<Context*>(user);
  QoErr e = 0;
  // The list must hold just the reused record, so the one from the call before is taken out first.
  QoUtListClear(c->list, e);
  c->at.start = c->at.stop = t;
  QoUtListAddEntry(&c->at, c->list, e);
  // Reset so that a result left by the previous call is not taken for this one.
  c->point.answered = 0;
  // The in-place record is offered only when the tables were fetched; without them the handler
  // gets null and answers with a list.
  QoTIvGeomRequest frame{c->second, c->list, c->step, c->point.own ? &c->point : nullptr};
  auto* l = reinterpret_cast<QoTList*>(
      ExecFirst(c->first, QO_UPLOCAL, c->msg, reinterpret_cast<QoWord>(&frame), e));
  if (c->point.answered) {
    // A handler may answer in place and still return a list, which has to be freed here too.
    if (l) QoUtListDelete(l, e);
    return c->mode == 0 ? c->point.aer[2] : c->mode == 1 ? c->point.aer[1] : 0.0;
  }
  double v = 0.0;
  if (l && l->count > 0) {
    auto* r = static_cast<const QoTAsRelAER*>(l->entries[0]);
    if (r->count > 0) v = c->mode == 0 ? r->triples[2] : c->mode == 1 ? r->triples[1] : 0.0;
  }
  if (l) QoUtListDelete(l, e);
  return v;
}

}  // namespace

QoWord QoIvInviewEventTimes(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* rq = reinterpret_cast<const QoTRpDataRequest*>(arg);
  if (!rq) return 0;
  auto* acc = reinterpret_cast<const QoTIvAccess*>(data);
  const Pair pair = ResolvePair(acc, nullptr);
  if (!rq->wantData) {
    // The groups are offered only if the first end handles the messages of all three; one missing
    // handler removes them all.
    bool all = pair.ok;
    for (const char* m : kMsgs) {
      QoErr e = 0;
      if (all && !QoUtHasHandler(pair.from.c_str(), QO_UPLOCAL, m, e)) all = false;
    }
    return Describe(kElems, std::size(kElems),
                    all ? std::vector<std::string>{"ECIVVLH", "ECFVVLH", "BodyFixed"}
                        : std::vector<std::string>{},
                    err);
  }
  QoTList* times = AccessTimes(path, QO_UPLOCAL);
  if (!times || !pair.ok || !rq->intervals || !rq->elements) return Message("No Access Found", err);
  // No group means ECIVVLH. An unknown group gives a null message, which drops the extreme columns
  // but not the others.
  const char* msg = !rq->group || Is(rq->group, "ECIVVLH") ? kMsgs[0]
                    : Is(rq->group, "ECFVVLH")             ? kMsgs[1]
                    : Is(rq->group, "BodyFixed")           ? kMsgs[2]
                                                           : nullptr;
  QoErr e = 0;
  const bool answers = msg && QoUtHasHandler(pair.from.c_str(), QO_UPLOCAL, msg, e);
  // Pass numbers of the first end when it has them, else of the second.
  e = 0;
  const std::string& passer =
      QoUtHasHandler(pair.from.c_str(), QO_UPLOCAL, "DeterminePassNumber", e) ? pair.from : pair.to;
  // Lends a single window at a time to the requests below. The window belongs to pieces, so this
  // list must not free it.
  QoTList* list = QoUtListCreate(QoUtListNoFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
  QoTRpDataBuilder d(err);
  for (int32_t r = 0; r < rq->intervals->count; ++r) {
    const auto* R = static_cast<const QoTUtInterval*>(rq->intervals->entries[r]);
    QoTList* pieces = PiecesOf(R, times, e);
    const int32_t n = pieces ? pieces->count : 0;
    if (n == 0) {
      DeleteList(pieces);
      continue;
    }
    QoTList* rows = d.Piece(R->start, R->stop);
    if (!rows) {
      DeleteList(pieces);
      break;
    }
    // The zeros stay where a window yields no samples.
    std::vector<double> rangeT(n, 0.0), range(n, 0.0), elevT(n, 0.0), elev(n, 0.0);
    for (int32_t i = 0; answers && i < n; ++i) {
      auto* P = static_cast<QoTUtInterval*>(pieces->entries[i]);
      // A quarter of the window, at most 60: a window of 100 is sampled at 25, one of 600 at 60
      // instead of 150.
      double h = (P->stop - P->start) * 0.25;
      if (h >= 60.0) h = 60.0;
      QoUtListClear(list, e);
      QoUtListAddEntry(P, list, e);
      QoTIvGeomRequest frame{pair.to.c_str(), list, &h};
      auto* l = reinterpret_cast<QoTList*>(
          ExecFirst(pair.from.c_str(), QO_UPLOCAL, msg, reinterpret_cast<QoWord>(&frame), e));
      const QoTAsRelAER* rec =
          l && l->count > 0 ? static_cast<const QoTAsRelAER*>(l->entries[0]) : nullptr;
      if (rec && rec->count > 0) {
        const int32_t m = rec->count;
        std::vector<double> rg(m), el(m);
        // The triples are interleaved, with elevation at index 1 and range at index 2; the
        // optimizer wants each series by itself.
        for (int32_t k = 0; k < m; ++k) {
          el[k] = rec->triples[3 * k + 1];
          rg[k] = rec->triples[3 * k + 2];
        }
        // Kept apart from list, which still has to hold the whole window when the tables are
        // fetched.
        QoTList* probe = QoUtListCreate(QoUtListNoFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
        Context c{pair.from.c_str(), msg, 0, pair.to.c_str(), probe, &h, {}, {}};
        QoTIvDynStateData *own = nullptr, *them = nullptr;
        QoErr te = 0;
        // On failure point.own stays null and ReEvaluate works through returned lists.
        if (QoIvPairStateData(pair.from.c_str(), pair.to.c_str(), list, &own, &them, te)) {
          c.point.own = own;
          c.point.other = them;
        }
        QoErr oe = 0;
        QoUtOptimizeFindExtremum(rec->times, rg.data(), m, QO_OPT_MINIMUM, ReEvaluate, &c, 4,
                                 &rangeT[i], &range[i], oe);
        // The same context serves both searches, so the mode must change after the range search
        // and before the elevation search.
        c.mode = 1;
        oe = 0;
        QoUtOptimizeFindExtremum(rec->times, el.data(), m, QO_OPT_MAXIMUM, ReEvaluate, &c, 4,
                                 &elevT[i], &elev[i], oe);
        QoUtListDeleteShallow(probe, e);
        // Released after both searches because the context's point borrows the tables.
        QoIvStateDataFree(own, te);
        QoIvStateDataFree(them, te);
      }
      // rec and its times belong to this list, so it goes after the searches have read them.
      if (l) QoUtListDelete(l, e);
    }
    QoUtListIterate(rq->elements, e);
    while (auto* name = static_cast<const char*>(QoUtListNextEntry(rq->elements, e))) {
      if (Is(name, "Start Pass") || Is(name, "Stop Pass")) {
        std::vector<std::string> texts(n);
        for (int32_t i = 0; i < n; ++i) {
          auto* P = static_cast<const QoTUtInterval*>(pieces->entries[i]);
          // Start and stop pass come from the same object, even if the second end has pass numbers
          // as well.
          texts[i] = PassText(passer.c_str(), Is(name, "Start Pass") ? P->start : P->stop);
        }
        TextRow(rows, name, texts, err);
        continue;
      }
      const bool extreme = Is(name, "Max Elevation") || Is(name, "Max Elev Time") ||
                           Is(name, "Min Range") || Is(name, "Min Range Time");
      // Extremes the first end cannot measure get no row rather than zeros that look measured.
      if (extreme && !answers) continue;
      double* v = RealRow(rows, name, n, err);
      if (!v) continue;
      for (int32_t i = 0; i < n; ++i) {
        auto* P = static_cast<const QoTUtInterval*>(pieces->entries[i]);
        v[i] = Is(name, "Start Time")       ? P->start
               : Is(name, "Stop Time")      ? P->stop
               : Is(name, "Duration")       ? P->stop - P->start
               : Is(name, "Max Elevation")  ? elev[i]
               : Is(name, "Max Elev Time")  ? elevT[i]
               : Is(name, "Min Range")      ? range[i]
               : Is(name, "Min Range Time") ? rangeT[i]
                                            : 0.0;
      }
    }
    DeleteList(pieces);
  }
  // Shallow, because the window it last held was already freed with its pieces.
  QoUtListDeleteShallow(list, e);
  const QoWord answer = d.Done();
  return answer ? answer : Message("No Access Found", err);
}

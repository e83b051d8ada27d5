// AER Data and Sat Angles Data: the relative geometry of the pair over each access window,
// computed by the from object.
#include <iterator>
#include <string>
#include <vector>

#include "astro/geometry/QoAsRelAER.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvRpt.h"
#include "objects/access/QoIvRptUtil.h"
#include "reports/QoRpDataBuild.h"
#include "time/QoUtInterval.h"

using namespace qoivrpt;

namespace {

// Answers two report requests on the geometry of an access pair, one in azimuth and elevation, one
// in along-track and cross-track angles, through one routine switched by a flag. A request that
// wants no data gets the column descriptions. Otherwise the requested intervals are cut to the
// access times, and for each resulting window the from object is sent a message whose reply holds
// the samples. These are copied by column name into one piece of the answer per window. The first
// window the from object cannot serve discards the pieces built so far and turns the reply into a
// text.
constexpr Def kAer[] = {
    {"Access Number", nullptr, 0, 0, QO_RP_INTEGER, kNone, 16},
    {"Time", nullptr, 1, 0, QO_RP_REAL, kDate, 0},
    {"Azimuth", nullptr, 0, 0, QO_RP_REAL, kAngle, 0},
    {"Elevation", nullptr, 0, 7, QO_RP_REAL, kAngle, 0},
    {"Range", nullptr, 0, 7, QO_RP_REAL, kDist, 0},
    {"RangeRate", nullptr, 0, 7, QO_RP_REAL, kSpeed, 0},
    {"Path Delay", nullptr, 0, 7, QO_RP_REAL, kDuration, 0},
    {"From Precision Pass", nullptr, 0, 0, QO_RP_REAL, kNone, 0},
    {"To Precision Pass", nullptr, 0, 0, QO_RP_REAL, kNone, 0},
};
// The names in this table and the one above are compared as text in Provider, which fills a column
// by its name, so an entry can only be renamed together with its comparison there.
constexpr Def kAlgCrs[] = {
    {"Access Number", nullptr, 0, 0, QO_RP_INTEGER, kNone, 16},
    {"Time", nullptr, 1, 0, QO_RP_REAL, kDate, 0},
    {"Along Track", nullptr, 0, 7, QO_RP_REAL, kAngle, 0},
    {"Cross Track", nullptr, 0, 7, QO_RP_REAL, kAngle, 0},
    {"Range", nullptr, 0, 7, QO_RP_REAL, kDist, 0},
    {"RangeRate", nullptr, 0, 7, QO_RP_REAL, kSpeed, 0},
    {"Path Delay", nullptr, 0, 7, QO_RP_REAL, kDuration, 0},
};
// Entry i is the message for group i of kGroups. Provider picks messages by index, so the two
// lists must keep the same order.
constexpr const char* kGroupMsgs[] = {"CalcAccessAERData", "CalcAccessCBFAERData",
                                      "CalcAccessBFAERData"};
const std::vector<std::string> kGroups = {"ECIVVLH", "ECFVVLH", "BodyFixed"};

// Inverse of the speed of light: a range of 3,000,000 m gives a path delay of about 0.010007 s.
constexpr double kSecPerMetre = 3.3356409519815204e-09;

bool Wants(QoTList* names, const char* name) {
  for (int32_t i = 0; names && i < names->count; ++i)
    if (Is(static_cast<const char*>(names->entries[i]), name)) return true;
  return false;
}

const QoTAsRelAER* First(QoTList* l) {
  return l && l->count > 0 ? static_cast<const QoTAsRelAER*>(l->entries[0]) : nullptr;
}

// The error is dropped here, so a null list is the only sign of failure the caller gets.
QoTList* Send(const std::string& from, const char* msg, QoTIvGeomRequest* frame) {
  QoErr e = 0;
  return reinterpret_cast<QoTList*>(
      ExecFirst(from.c_str(), QO_UPLOCAL, msg, reinterpret_cast<QoWord>(frame), e));
}

QoWord Provider(bool aer, const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* rq = reinterpret_cast<const QoTRpDataRequest*>(arg);
  if (!rq) return 0;
  auto* acc = reinterpret_cast<const QoTIvAccess*>(data);
  if (!rq->wantData) {
    if (!aer) return Describe(kAlgCrs, std::size(kAlgCrs), {}, err);
    const Pair p = ResolvePair(acc, nullptr);
    // Groups are described only when at least two of the three messages have a handler on the from
    // object. An unresolved pair counts none.
    int32_t answered = 0;
    for (const char* m : kGroupMsgs) {
      QoErr e = 0;
      if (p.ok && QoUtHasHandler(p.from.c_str(), QO_UPLOCAL, m, e)) ++answered;
    }
    return Describe(kAer, std::size(kAer), answered > 1 ? kGroups : std::vector<std::string>{},
                    err);
  }
  QoTList* times = AccessTimes(path, QO_UPLOCAL);
  const Pair pair = ResolvePair(acc, aer ? QoRpSecondPath(rq->second) : nullptr);
  if (!times || !pair.ok || !rq->intervals || !rq->elements || !rq->step)
    return Message("No Access Found", err);
  // Stays null for a group not listed below; the first window to be sampled then ends in the text
  // that names the group.
  const char* msg = nullptr;
  if (!aer)
    msg = "CalcAccessAlgCrsRngData";
  else if (!rq->group || Is(rq->group, "ECIVVLH"))
    msg = kGroupMsgs[0];
  else if (Is(rq->group, "ECFVVLH"))
    msg = kGroupMsgs[1];
  else if (Is(rq->group, "BodyFixed"))
    msg = kGroupMsgs[2];
  QoErr e = 0;
  QoTList* windows = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
  QoUtIntervalListIntersectEach(rq->intervals, times, windows, e);
  if (!windows || windows->count == 0) {
    DeleteList(windows);
    return Message("No Access Found", err);
  }
  const bool rate = Wants(rq->elements, "RangeRate");
  double fromPass = 0, toPass = 0;
  // Asked at time 0.0 only to learn whether the object has pass numbers; the value itself is not
  // used.
  const bool hasFromPass = aer && PassDecimal(pair.from.c_str(), 0.0, &fromPass);
  const bool hasToPass = aer && PassDecimal(pair.to.c_str(), 0.0, &toPass);
  QoTRpDataBuilder d(err);
  std::string failure;
  // Lends the from object one window at a time. The interval stays owned by the windows list,
  // hence no freeing function here and a shallow delete at the end.
  QoTList* one = QoUtListCreate(QoUtListNoFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
  for (int32_t w = 0; w < windows->count && failure.empty(); ++w) {
    auto* iv = static_cast<QoTUtInterval*>(windows->entries[w]);
    double step = QoUtIntervalPieceStep(iv, *rq->step);
    // a piece the slice of rows a report is writing leaves out
    if (!QoUtIntervalWindowHolds(iv, step)) continue;
    QoUtListClear(one, e);
    QoUtListAddEntry(iv, one, e);
    // Serves both the geometry and the rate message, so the two requests name the same window and
    // step.
    QoTIvGeomRequest frame{pair.to.c_str(), one, &step};
    QoTList* geo = msg ? Send(pair.from, msg, &frame) : nullptr;
    if (!geo) {
      const std::string who = RelativePath(pair.from.c_str());
      failure = !aer ? Format("%s is not capable of generating Along-Cross-Range data", who.c_str())
                : rq->group
                    ? Format("%s is not capable of generating %s AER data", who.c_str(), rq->group)
                    : Format("%s is not capable of generating AER data", who.c_str());
      break;
    }
    QoTList* rates = nullptr;
    if (rate) {
      rates = Send(pair.from, "CalcAccessAERRate", &frame);
      if (!rates) {
        const std::string who = RelativePath(pair.from.c_str());
        failure = Format(aer ? "%s is not capable of generating AER rate data"
                             : "%s is not capable of generating Range Rate data",
                         who.c_str());
        // The break skips the deletes at the foot of the loop, so the geometry is released here.
        QoUtListDelete(geo, e);
        break;
      }
    }
    const QoTAsRelAER* g = First(geo);
    const QoTAsRelAER* r = First(rates);
    const int32_t n = g ? g->count : 0;
    QoTList* rows = d.Piece(iv->start, iv->stop);
    if (!rows) break;
    QoUtListIterate(rq->elements, e);
    while (auto* name = static_cast<const char*>(QoUtListNextEntry(rq->elements, e))) {
      if (Is(name, "Access Number")) {
        // The number is the window's place in the intersected list, and skipped windows still
        // count: with the first left out, the second still reports 2.
        if (int32_t* v = IntRow(rows, name, n, err))
          for (int32_t i = 0; i < n; ++i) v[i] = w + 1;
        continue;
      }
      const bool fp = aer && Is(name, "From Precision Pass"),
                 tp = aer && Is(name, "To Precision Pass");
      // An end without pass numbers has no column.
      if ((fp && !hasFromPass) || (tp && !hasToPass)) continue;
      double* v = RealRow(rows, name, n, err);
      if (!v) continue;
      const char* first = aer ? "Azimuth" : "Along Track";
      const char* second = aer ? "Elevation" : "Cross Track";
      for (int32_t i = 0; i < n; ++i) {
        // Three doubles per sample: for i = 2 they are triples[6] to triples[8], the two angles
        // and the range. The rate reply has the same stride with the range rate third; samples
        // beyond its count read 0.0.
        const double* t = g->triples + 3 * i;
        if (Is(name, "Time"))
          v[i] = g->times[i];
        else if (Is(name, first))
          v[i] = t[0];
        else if (Is(name, second))
          v[i] = t[1];
        else if (Is(name, "Range"))
          v[i] = t[2];
        else if (Is(name, "RangeRate"))
          v[i] = r && i < r->count ? r->triples[3 * i + 2] : 0.0;
        else if (Is(name, "Path Delay"))
          v[i] = t[2] * kSecPerMetre;
        else if (fp || tp)
          PassDecimal((fp ? pair.from : pair.to).c_str(), g->times[i], &v[i]);
      }
    }
    QoUtListDelete(geo, e);
    if (rates) QoUtListDelete(rates, e);
  }
  QoUtListDeleteShallow(one, e);
  DeleteList(windows);
  // Pieces of earlier windows go too. Clearing the pointer leaves the builder without a reference
  // to freed memory.
  if (!failure.empty()) {
    QoRpDataAnswerFree(d.answer, 0, e);
    d.answer = nullptr;
    return Message(failure, err);
  }
  const QoWord answer = d.Done();
  return answer ? answer : Message("No Access Found", err);
}

}  // namespace

QoWord QoIvInviewAER(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return Provider(true, path, data, arg, err);
}
QoWord QoIvInviewAlgCrsRng(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return Provider(false, path, data, arg, err);
}

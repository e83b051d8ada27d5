// Targeting Data and Rel Position Velocity over the access windows.
#include <iterator>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCentBody.h"
#include "astro/orbits/QoAsConvElm.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvRpt.h"
#include "objects/access/QoIvRptUtil.h"
#include "objects/access/QoIvState.h"
#include "reports/QoRpDataBuild.h"
#include "time/QoUtInterval.h"

using namespace qoivrpt;

namespace {

// Rows are matched to these entries by name text alone, so a renamed entry must be renamed in
// kTargetValues or in the tests on "Access Number" and "Time" too; a real column whose name
// matches nowhere is filled with 0.0.
constexpr Def kTargeting[] = {
    {"Access Number", "Access", 0, 0, QO_RP_INTEGER, kNone, 16},
    {"Time", nullptr, 1, 0, QO_RP_REAL, kDate, 0},
    {"DownTrackGroundRange", nullptr, 0, 7, QO_RP_REAL, kDist, 0},
    {"SlantRange", nullptr, 0, 7, QO_RP_REAL, kDist, 0},
    {"CrossTrackGroundRange", nullptr, 0, 7, QO_RP_REAL, kDist, 0},
    {"GroundRange", nullptr, 0, 7, QO_RP_REAL, kDist, 0},
    {"SquintAngle", nullptr, 0, 7, QO_RP_REAL, kAngle, 0},
};
// The order of the five values of a targeting record.
constexpr const char* kTargetValues[] = {"DownTrackGroundRange", "SlantRange", "GroundRange",
                                         "CrossTrackGroundRange", "SquintAngle"};

constexpr Def kRelPosVel[] = {
    {"Time", nullptr, 1, 0, QO_RP_REAL, kDate, 0},  {"x", nullptr, 0, 0, QO_RP_REAL, kDist, 0},
    {"y", nullptr, 0, 0, QO_RP_REAL, kDist, 0},     {"z", nullptr, 0, 0, QO_RP_REAL, kDist, 0},
    {"xVel", nullptr, 0, 0, QO_RP_REAL, kSpeed, 0}, {"yVel", nullptr, 0, 0, QO_RP_REAL, kSpeed, 0},
    {"zVel", nullptr, 0, 0, QO_RP_REAL, kSpeed, 0},
};

// The first record of a targeting answer (Part of the vehicles' protocol).
struct TargetingRecord {
  // Interleaved by sample: value k of sample i is at 5 * i + k, with k counted in kTargetValues,
  // so the GroundRange (k = 2) of sample 3 is values[17].
  double* values;  // 5 per sample
  double* times;
  int32_t count;
};

}  // namespace

// Answers a describe request from kTargeting alone, without looking at the access. For data it
// cuts the access intervals with the requested ones, asks the from object for the samples of each
// piece and copies them into one row per requested element. Missing input or no overlap gives a
// text answer.
QoWord QoIvInviewTargetingData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* rq = reinterpret_cast<const QoTRpDataRequest*>(arg);
  if (!rq) return 0;
  if (!rq->wantData) return Describe(kTargeting, std::size(kTargeting), {}, err);
  QoTList* times = AccessTimes(path, QO_UPLOCAL);
  const Pair pair = ResolvePair(reinterpret_cast<const QoTIvAccess*>(data), nullptr);
  if (!times || !pair.ok || !rq->intervals || !rq->elements || !rq->step)
    return Message("No Access Found", err);
  QoErr e = 0;
  QoTList* pieces = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
  QoUtIntervalListIntersectEach(rq->intervals, times, pieces, e);
  if (!pieces || pieces->count == 0) {
    DeleteList(pieces);
    return Message("No Access Found", err);
  }
  QoTRpDataBuilder d(err);
  // Lends one piece at a time to the call below; it never frees its entry, because pieces owns it.
  QoTList* one = QoUtListCreate(QoUtListNoFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
  bool failed = false;
  // p counts every piece, also those skipped below, so an Access Number stays the same whichever
  // slice of rows is written.
  for (int32_t p = 0; p < pieces->count && !failed; ++p) {
    auto* iv = static_cast<QoTUtInterval*>(pieces->entries[p]);
    double step = QoUtIntervalPieceStep(iv, *rq->step);
    // a piece the slice of rows a report is writing leaves out
    if (!QoUtIntervalWindowHolds(iv, step)) continue;
    QoUtListClear(one, e);
    QoUtListAddEntry(iv, one, e);
    QoTIvGeomRequest frame{pair.to.c_str(), one, &step};
    auto* l = reinterpret_cast<QoTList*>(ExecFirst(pair.from.c_str(), QO_UPLOCAL,
                                                   "CalcAccessTargetingData",
                                                   reinterpret_cast<QoWord>(&frame), e));
    if (!l) {
      failed = true;
      break;
    }
    // An empty list is no failure: rec is null, n is 0, the rows have no values and the loops
    // below never read through rec.
    const auto* rec = l->count > 0 ? static_cast<const TargetingRecord*>(l->entries[0]) : nullptr;
    const int32_t n = rec ? rec->count : 0;
    QoTList* rows = d.Piece(iv->start, iv->stop);
    for (int32_t j = 0; rows && j < rq->elements->count; ++j) {
      auto* name = static_cast<const char*>(rq->elements->entries[j]);
      if (Is(name, "Access Number")) {
        if (int32_t* v = IntRow(rows, name, n, err))
          for (int32_t i = 0; i < n; ++i) v[i] = p + 1;
        continue;
      }
      double* v = RealRow(rows, name, n, err);
      // Stays -1 for a name outside kTargetValues, which then takes the time or 0.0.
      int32_t k = -1;
      for (int32_t q = 0; q < 5; ++q)
        if (Is(name, kTargetValues[q])) k = q;
      for (int32_t i = 0; v && i < n; ++i)
        v[i] = Is(name, "Time") ? rec->times[i] : k >= 0 ? rec->values[5 * i + k] : 0.0;
    }
    // rec points into this list, so it can go only after the rows have been copied.
    QoUtListDelete(l, e);
  }
  // Shallow, and before pieces goes: the interval still in it is freed with pieces.
  QoUtListDeleteShallow(one, e);
  DeleteList(pieces);
  // One piece without an answer discards the whole report, the pieces already filled included;
  // d.answer is cleared so that d does not keep a pointer to freed memory.
  if (failed) {
    QoRpDataAnswerFree(d.answer, 0, e);
    d.answer = nullptr;
    return Message(Format("%s is not capable of generating Along-Cross-Range data",
                          RelativePath(pair.from.c_str()).c_str()),
                   err);
  }
  return reinterpret_cast<QoWord>(d.answer);
}

// Samples the relative state kept in the from object's cache over each piece and converts it into
// the coordinate system the request names as its group. The describe branch offers those systems
// as groups; unusable input gives 0 here, not a text.
QoWord QoIvInviewRelPosVel(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* rq = reinterpret_cast<const QoTRpDataRequest*>(arg);
  if (!rq) return 0;
  const Pair pair = ResolvePair(reinterpret_cast<const QoTIvAccess*>(data), nullptr);
  if (!pair.ok) return 0;
  QoErr e = 0;
  auto* cb = reinterpret_cast<QoTAsCentBody*>(
      ExecFirst(pair.from.c_str(), QO_UPLOCAL, "CentralBody", 0, e));
  if (!cb) return 0;
  // sys will point into this list, so it has to outlive the sampling and be deleted on each way
  // out.
  QoTList* systems = QoAsCoordSysListForType(cb, 0, e);
  if (!rq->wantData) {
    std::vector<std::string> groups;
    for (int32_t i = 0; systems && i < systems->count; ++i)
      groups.push_back(static_cast<QoTAsCoordSys*>(systems->entries[i])->name);
    DeleteList(systems);
    return Describe(kRelPosVel, std::size(kRelPosVel), groups, err);
  }
  QoTList* times = AccessTimes(path, QO_UPLOCAL);
  const QoTAsCoordSys* sys = nullptr;
  for (int32_t i = 0; systems && rq->group && i < systems->count; ++i) {
    auto* s = static_cast<const QoTAsCoordSys*>(systems->entries[i]);
    if (Is(s->name, rq->group)) sys = s;
  }
  // Without a system it offered there is nothing to convert into.
  if (!times || !sys || !rq->intervals || !rq->elements || !rq->step) {
    DeleteList(systems);
    return 0;
  }
  QoTList* pieces = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
  QoUtIntervalListIntersectEach(rq->intervals, times, pieces, e);
  if (!pieces || pieces->count == 0) {
    DeleteList(pieces);
    DeleteList(systems);
    return 0;
  }
  // The epoch comes from the first end, from before to, that has a handler, then from the system
  // itself, else from each sample's own time. A handler that returns nothing still ends the search
  // at its object.
  bool fixedEpoch = false;
  double epoch = 0;
  if (sys->epochSettable) {
    for (const std::string* who : {&pair.from, &pair.to}) {
      QoErr he = 0;
      if (!QoUtHasHandler(who->c_str(), QO_UPLOCAL, "GetCrdSysEpoch", he)) continue;
      auto* v =
          reinterpret_cast<double*>(ExecFirst(who->c_str(), QO_UPLOCAL, "GetCrdSysEpoch", 0, he));
      if (v) {
        epoch = *v;
        fixedEpoch = true;
      }
      break;
    }
  }
  if (!fixedEpoch && sys->hasEpoch) {
    epoch = sys->epoch;
    fixedEpoch = true;
  }
  // Asks for the whole access, not just the pieces, and serves both ends.
  QoTIvDynStateReq req{QO_IV_STATE_POS | QO_IV_STATE_VEL, times, 0, 0, 0.0};
  auto* toTables = reinterpret_cast<QoTIvDynStateData*>(
      ExecFirst(pair.to.c_str(), QO_UPLOCAL, "DynStateData", reinterpret_cast<QoWord>(&req), e));
  auto* fromTables = reinterpret_cast<QoTIvDynStateData*>(
      ExecFirst(pair.from.c_str(), QO_UPLOCAL, "DynStateData", reinterpret_cast<QoWord>(&req), e));
  // Declared before carried, so they still exist when its destructor copies them out.
  QoTIvStateCache c1, c2;
  QoIvStateCacheClear(&c1, e);
  QoIvStateCacheClear(&c2, e);
  // each sample's light-time search starts from the sample before's, in a slice as in the whole
  const CarriedCaches carried(
      std::string("InviewRelPosVel\n") + path + "\n" + (rq->group ? rq->group : ""), &c1, &c2);
  QoTRpDataBuilder d(err);
  for (int32_t p = 0; fromTables && toTables && p < pieces->count; ++p) {
    auto* iv = static_cast<QoTUtInterval*>(pieces->entries[p]);
    if (!QoUtIntervalWindowHolds(iv, *rq->step)) continue;
    int32_t n = 0;
    QoErr se = 0;
    double* t = QoUtIntervalSampleTimes(iv, *rq->step, &n, se);
    if (!t) continue;
    // Six per sample, position then velocity: yVel (c = 4) of sample 2 is state[16].
    std::vector<double> state(6 * static_cast<size_t>(n), 0.0);
    for (int32_t k = 0; k < n; ++k) {
      QoErr re = 0;
      QoIvRelativeStateTol(t[k], fromTables, toTables, 1, &c1, &c2, kLightTimeTol, re);
      // A failed sample does not stop the piece; err keeps the last failure.
      if (re) err = re;
      const double in[6] = {c1.relPosition[0], c1.relPosition[1], c1.relPosition[2],
                            c1.relVelocity[0], c1.relVelocity[1], c1.relVelocity[2]};
      QoErr ce = 0;
      QoAsConvElm(cb, 0, c1.frame, t[k], in, 0, sys->code, fixedEpoch ? epoch : t[k], &state[6 * k],
                  ce);
      if (ce) err = ce;
    }
    QoTList* rows = d.Piece(iv->start, iv->stop);
    constexpr const char* kComp[] = {"x", "y", "z", "xVel", "yVel", "zVel"};
    for (int32_t j = 0; rows && j < rq->elements->count; ++j) {
      auto* name = static_cast<const char*>(rq->elements->entries[j]);
      double* v = RealRow(rows, name, n, err);
      int32_t c = -1;
      for (int32_t q = 0; q < 6; ++q)
        if (Is(name, kComp[q])) c = q;
      for (int32_t k = 0; v && k < n; ++k)
        v[k] = Is(name, "Time") ? t[k] : c >= 0 ? state[6 * k + c] : 0.0;
    }
    // t is also the source of the Time row, so it is freed after the rows are filled.
    QoMMemFree(t, se);
  }
  if (fromTables) QoIvStateDataFree(fromTables, e);
  if (toTables) QoIvStateDataFree(toTables, e);
  DeleteList(pieces);
  DeleteList(systems);
  return d.Done();
}

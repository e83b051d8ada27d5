// The chain's event reports of two-object strands: one acquisition, loss, highest elevation
// or closest approach per access piece (Event Data), and the closest approach with both
// ends' positions and velocities (TCA Ephemeris Data).
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "addons/chains/QoChRpt.h"
#include "addons/chains/QoChain.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/geometry/QoAsRelAER.h"
#include "astro/geometry/QoAsSunAngle.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "math/QoUtOptimize.h"
#include "objects/access/QoIvLists.h"
#include "objects/access/QoIvRptUtil.h"
#include "objects/access/QoIvState.h"
#include "reports/QoRpDataBuild.h"
#include "time/QoUtInterval.h"

namespace {

using qoivrpt::Def;

// Turns the two-object strands of a computed chain into report answers with one value per access
// piece in each row. Report holds the path both providers share: it has the chain computed, clips
// each strand's intervals to the requested ones, and hands the pieces to a fill callback given by
// EventData or TCAEphData. A fill first samples the relative geometry of every piece and keeps one
// event from each, then writes one row per requested element. A fill that returns false drops its
// strand, and the strands that remain become named sets in one answer.
const char kNoAccess[] = "No Access Found";
const char kNotTwo[] = "There are no 2 object strands in this chain";

// The names are the link between the description and the data: EventData's fill compares requested
// elements with the same texts. A name added only here would be described, but its row would be
// written as reals holding 0.
constexpr Def kEventDefs[] = {
    {"Strand Name", nullptr, 0, 0, QO_RP_TEXT, qoivrpt::kNone, 0},
    {"Event", nullptr, 0, 0, QO_RP_TEXT, qoivrpt::kNone, 0},
    {"ETime", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kDate, 0},
    {"Azimuth", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kAngle, 0},
    {"Elevation", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kAngle, 0},
    {"Range", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kDist, 0},
    {"Solar Elev", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kAngle, 0},
    {"From Lat", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kLat, 0},
    {"From Lon", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kLon, 0},
    {"From Alt", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kDist, 0},
    {"To Lat", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kLat, 0},
    {"To Lon", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kLon, 0},
    {"To Alt", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kDist, 0},
    {"From Pass", nullptr, 0, 0, QO_RP_TEXT, qoivrpt::kNone, 0},
    {"To Pass", nullptr, 0, 0, QO_RP_TEXT, qoivrpt::kNone, 0},
};
// The order is the layout of the twelve state numbers per piece in TCAEphData: From position at 0
// to 2, From velocity at 3 to 5, To position at 6 to 8, To velocity at 9 to 11. "To Object-vX" is
// index 9 and so reads the tenth number.
constexpr const char* kTcaNames[] = {"From Object-X",  "From Object-Y",  "From Object-Z",
                                     "From Object-vX", "From Object-vY", "From Object-vZ",
                                     "To Object-X",    "To Object-Y",    "To Object-Z",
                                     "To Object-vX",   "To Object-vY",   "To Object-vZ"};
// The twelve state elements take their names from kTcaNames, so the described name and the one the
// fill looks up stay the same. Positions use the distance dimension and velocities the speed
// dimension.
constexpr Def kTcaDefs[] = {
    {"Strand Name", nullptr, 0, 0, QO_RP_TEXT, qoivrpt::kNone, 0},
    {"Time of Closest Approach", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kDate, 0},
    {"Range", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kDist, 0},
    {kTcaNames[0], nullptr, 0, 0, QO_RP_REAL, qoivrpt::kDist, 0},
    {kTcaNames[1], nullptr, 0, 0, QO_RP_REAL, qoivrpt::kDist, 0},
    {kTcaNames[2], nullptr, 0, 0, QO_RP_REAL, qoivrpt::kDist, 0},
    {kTcaNames[3], nullptr, 0, 0, QO_RP_REAL, qoivrpt::kSpeed, 0},
    {kTcaNames[4], nullptr, 0, 0, QO_RP_REAL, qoivrpt::kSpeed, 0},
    {kTcaNames[5], nullptr, 0, 0, QO_RP_REAL, qoivrpt::kSpeed, 0},
    {kTcaNames[6], nullptr, 0, 0, QO_RP_REAL, qoivrpt::kDist, 0},
    {kTcaNames[7], nullptr, 0, 0, QO_RP_REAL, qoivrpt::kDist, 0},
    {kTcaNames[8], nullptr, 0, 0, QO_RP_REAL, qoivrpt::kDist, 0},
    {kTcaNames[9], nullptr, 0, 0, QO_RP_REAL, qoivrpt::kSpeed, 0},
    {kTcaNames[10], nullptr, 0, 0, QO_RP_REAL, qoivrpt::kSpeed, 0},
    {kTcaNames[11], nullptr, 0, 0, QO_RP_REAL, qoivrpt::kSpeed, 0},
};

// Neither the index nor the entry type is checked: i must be below the list's count and the list
// must hold intervals.
const QoTUtInterval* At(const QoTList* l, int32_t i) {
  return static_cast<const QoTUtInterval*>(l->entries[i]);
}

// The zero defaults matter: Extreme sets only the time and the quantity it searched, so the other
// fields read 0 unless the caller fills them.
struct Event {
  double t = 0, az = 0, el = 0, range = 0;
};

// The relative AER table of To from From over [a, b] (one instant when a == b); false when
// nothing answers.
bool Aer(const std::string& from, const std::string& to, double a, double b, std::vector<double>& t,
         std::vector<double>& aer) {
  QoErr e = 0;
  // This one-entry list belongs to this function and is deleted after the answer has been read.
  QoTList* one = qoivrpt::NewIntervals(e);
  QoIvAddInterval(one, a, b, e);
  // The request carries the step by address, so it has to be a variable that lives through the
  // call.
  double step = 60.0;
  QoTIvAERRequest rq{to.c_str(), one, &step};
  auto* l = reinterpret_cast<QoTList*>(
      ExecFirst(from.c_str(), QO_UPLOCAL, "CalcAccessAERData", reinterpret_cast<QoWord>(&rq), e));
  bool ok = false;
  // Callers reuse these vectors from piece to piece. Clearing them first keeps the previous
  // piece's samples from showing through when nothing answers.
  t.clear();
  aer.clear();
  // One interval was asked for, so only the first record is read.
  if (l && l->count > 0) {
    auto* r = static_cast<const QoTAsRelAER*>(l->entries[0]);
    // A true result promises at least one sample. Callers rely on it when they read t[0] or
    // compute t.size() - 1.
    ok = r->count > 0;
    t.assign(r->times, r->times + r->count);
    // Three numbers per time, used by the callers as azimuth, elevation and range: sample 1 is at
    // indices 3, 4 and 5. They are copied because the list is deleted below.
    aer.assign(r->triples, r->triples + 3 * r->count);
  }
  if (l) QoUtListDelete(l, e);
  qoivrpt::DeleteList(one);
  return ok;
}

// Asks an object for a three-number answer at time t and copies it into out. With no answer or an
// error, out is set to zeros and null is returned, so a caller may either test the result or
// simply use the zeros.
const double* Ask3(const std::string& path, const char* msg, double t, double out[3]) {
  QoErr e = 0;
  double tt = t;
  auto* q = reinterpret_cast<const double*>(
      ExecFirst(path.c_str(), QO_UPLOCAL, msg, reinterpret_cast<QoWord>(&tt), e));
  if (!q || e) {
    out[0] = out[1] = out[2] = 0;
    return nullptr;
  }
  std::memcpy(out, q, 3 * sizeof(double));
  return out;
}

// Falls back to the default central body when the object gives none or reports an error, so an
// object without the message still gets a body to convert with.
QoTAsCentBody* BodyOf(const std::string& path) {
  QoErr e = 0;
  auto* b =
      reinterpret_cast<QoTAsCentBody*>(ExecFirst(path.c_str(), QO_UPLOCAL, "CentralBody", 0, e));
  return b && !e ? b : QoAsCbGetDefault(e);
}

// True for a Facility or Target and also for an object whose parent is one, so something attached
// to a ground place counts as ground too.
bool Ground(const std::string& path) {
  QoErr e = 0;
  const char* c = QoUtGetClassName(path.c_str(), e);
  // Cleared so that an error from the first lookup is not carried into the second.
  e = 0;
  const char* pc = QoUtGetParentClassName(path.c_str(), e);
  auto is = [](const char* x) {
    return x && (std::strcmp(x, "Facility") == 0 || std::strcmp(x, "Target") == 0);
  };
  return is(c) || is(pc);
}

// The index of the extreme sample (no refinement; the sampled extremum).
Event Extreme(const std::vector<double>& t, const std::vector<double>& aer, int comp, int mode) {
  const auto n = static_cast<int32_t>(t.size());
  // Picks one component out of the interleaved triples, because the search takes a plain array:
  // with comp 2, sample 1 comes from aer[5], its range.
  std::vector<double> y(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    y[static_cast<size_t>(i)] = aer[3 * static_cast<size_t>(i) + static_cast<size_t>(comp)];
  // Needs at least one sample, which a true result from Aer guarantees. The first sample is the
  // starting value for the search.
  double bx = t[0], by = y[0];
  QoErr e = 0;
  QoUtOptimizeFindExtremum(t.data(), y.data(), n, mode, nullptr, nullptr, 4, &bx, &by, e);
  Event ev;
  // Only the time and the searched quantity are set here. A comp other than 2 is stored as
  // elevation, so callers pass 1 or 2.
  ev.t = bx;
  (comp == 2 ? ev.range : ev.el) = by;
  return ev;
}

// The name fills the Strand Name row, while display becomes the name of the strand's set in the
// answer.
struct Strand2 {
  std::string from, to, name, display;
};

// Accepts a strand only when it has exactly two objects, the first becoming From and the second
// To. Otherwise out is left untouched and the caller skips the strand.
bool TwoOf(const char* path, const QoTChStrand* s, Strand2& out) {
  QoErr e = 0;
  QoTList* l = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
  QoChStrandObjectPaths(path, s->name, l, e);
  const bool ok = l && l->count == 2;
  if (ok) {
    // The paths are copied into strings before the list that holds them is deleted.
    out.from = static_cast<const char*>(l->entries[0]);
    out.to = static_cast<const char*>(l->entries[1]);
    out.name = s->name ? s->name : "No Strand Name";
    out.display = QoChStrandDisplayName(path, s->name);
  }
  if (l) QoUtListDelete(l, e);
  return ok;
}

// Fill is called as fill(strand, pieces, rows, request) and returns false when the strand has no
// geometry to report. It is called only with at least one piece, and must write rows of
// pieces.size() values.
template <class Fill>
QoWord Report(const char* path, QoWord data, QoWord arg, const Def* defs, size_t nd,
              const std::vector<std::string>& groups, Fill fill, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!ch || !rq) return 0;
  // A request for the description alone is answered before the chain is computed, so asking for
  // the element names costs no access computation.
  if (!rq->wantData) return qoivrpt::Describe(defs, nd, groups, err);
  if (!ch->computed) {
    QoErr e = 0;
    ExecFirst(path, QO_LOCAL, "PctCmpltComputeChain", 0, e);
    // The computed flag is read again after the call and decides the outcome; the error code in e
    // does not.
    if (!ch->computed) return qoivrpt::Message(kNoAccess, err);
  }
  QoErr e = 0;
  // The list is given a free function for its sets, so deleting it also disposes of the sets added
  // to it.
  QoTList* sets = QoUtListCreate(QoRpDataSetFree, QoRpDataSetCompare, QO_LIST_APPEND, e);
  for (int32_t s = 0; ch->strands && s < ch->strands->count; ++s) {
    auto* st = static_cast<const QoTChStrand*>(ch->strands->entries[s]);
    Strand2 two;
    if (!TwoOf(path, st, two)) continue;
    std::vector<QoTUtInterval> pieces;
    for (int32_t r = 0; rq->intervals && r < rq->intervals->count; ++r) {
      QoTList* p = qoivrpt::PiecesOf(At(rq->intervals, r), st->intervals, e);
      // Pieces are copied out because p is deleted in each pass. Those from separate request
      // intervals are appended without merging, so one access that reaches into two request
      // intervals gives two events.
      for (int32_t i = 0; p && i < p->count; ++i) pieces.push_back(*At(p, i));
      qoivrpt::DeleteList(p);
    }
    if (pieces.empty()) continue;
    QoTRpDataBuilder b(err);
    // The rows hold one value per event rather than samples across an interval, so a single piece
    // with bounds 0, 0 carries all the strand's events.
    if (!fill(two, pieces, b.Piece(0, 0), rq)) {
      // The builder's unfinished answer still has to be collected and freed when the fill gives
      // up.
      if (QoWord a = b.Done()) QoRpDataAnswerFree(reinterpret_cast<QoTRpDataResult*>(a), 0, e);
      continue;  // no relative AER: no set for this strand
    }
    auto* answer = reinterpret_cast<QoTRpDataResult*>(b.Done());
    auto* set = QoMMemNew<QoTRpDataSet>(err);
    set->name = QoDbNewText(two.display, err);
    // The pieces pass from the answer to the set, so answer must not be used after this call.
    set->list = qoivrpt::TakePieces(answer);
    QoUtListAddEntry(set, sets, e);
  }
  if (sets->count == 0) {
    // No answer will take over the empty list, so it is deleted before the message is returned.
    QoUtListDelete(sets, e);
    return qoivrpt::Message(kNotTwo, err);
  }
  auto* ans = QoMMemNew<QoTRpDataResult>(err);
  // Head 1 goes with a list of named sets, as opposed to a plain list of pieces.
  ans->head = 1;
  ans->list = sets;
  return reinterpret_cast<QoWord>(ans);
}

// The request's group picks the event: LOS takes the last sample, TCA the smallest range, TME the
// highest elevation, and any other text the first sample. All pieces are reduced before a row is
// written, so each row can be filled in one pass.
QoWord EventData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  auto fill = [&](const Strand2& two, const std::vector<QoTUtInterval>& pieces, QoTList* rows,
                  const QoTRpDataRequest* rq) {
    const std::string group = rq->group ? rq->group : "AOS";
    QoTAsCentBody* fb = BodyOf(two.from);
    QoTAsCentBody* tb = BodyOf(two.to);
    // The To end is preferred when both ends are ground places. With neither, the solar elevation
    // step is skipped.
    const std::string ground = Ground(two.to) ? two.to : Ground(two.from) ? two.from : "";
    const size_t n = pieces.size();
    std::vector<Event> ev(n);
    // These starting values are what the report shows when a later step fails: -91.0 for a solar
    // elevation that could not be got, and 0 for latitude, longitude and altitude. Each piece owns
    // six lla numbers, three per end.
    std::vector<double> sun(n, -91.0), lla(6 * n, 0.0);
    std::vector<std::string> fromPass(n), toPass(n);
    std::vector<double> t, aer, t1, aer1;
    for (size_t k = 0; k < n; ++k) {
      // One piece without samples gives up the whole strand, not just that piece.
      if (!Aer(two.from, two.to, pieces[k].start, pieces[k].stop, t, aer)) return false;
      Event& x = ev[k];
      const size_t last = t.size() - 1;
      if (group == "LOS")
        x = {t[last], aer[3 * last], aer[3 * last + 1], aer[3 * last + 2]};
      else if (group == "TCA" || group == "TME") {
        // The search yields only a time and the searched quantity. The single-instant query that
        // follows supplies azimuth and the remaining quantity, which stay 0 if it fails.
        x = Extreme(t, aer, group == "TCA" ? 2 : 1,
                    group == "TCA" ? QO_OPT_MINIMUM : QO_OPT_MAXIMUM);
        if (Aer(two.from, two.to, x.t, x.t, t1, aer1)) {
          x.az = aer1[0];
          if (group == "TCA")
            x.el = aer1[1];
          else
            x.range = aer1[2];
        }
      } else {
        x = {t[0], aer[0], aer[1], aer[2]};
      }
      double p[3];
      if (!ground.empty() && Ask3(ground, "ECFPosition", x.t, p)) {
        QoErr e = 0;
        double tt = x.t;
        // The solar elevation needs both the place's position and its local frame at the event
        // time, so a failure of either leaves sun[k] at its starting value.
        auto* m = reinterpret_cast<const double*>(
            ExecFirst(ground.c_str(), QO_UPLOCAL, "CBFToLocal", reinterpret_cast<QoWord>(&tt), e));
        if (m && !e) {
          e = 0;
          const double s = QoAsSunElevation(BodyOf(ground), p, m, x.t, e);
          if (!e) sun[k] = s;
        }
      }
      for (int end = 0; end < 2; ++end) {
        double q[3];
        if (!Ask3(end ? two.to : two.from, "ECFPosition", x.t, q)) continue;
        QoErr e = 0;
        // Each end is converted with its own central body. For piece 1 and the To end the target
        // is lla[9] to lla[11], since 6 * 1 + 3 * 1 = 9.
        QoAsCb1PtCartToLLA(end ? tb : fb, q, nullptr, &lla[6 * k + 3 * static_cast<size_t>(end)],
                           nullptr, e);
      }
      fromPass[k] = qoivrpt::PassText(two.from.c_str(), x.t);
      toPass[k] = qoivrpt::PassText(two.to.c_str(), x.t);
    }
    QoErr err2 = 0;
    // Rows follow the order of the requested elements, and all have n values so that column k is
    // the same event throughout.
    for (int32_t c = 0; rq->elements && c < rq->elements->count; ++c) {
      const char* el = static_cast<const char*>(rq->elements->entries[c]);
      if (qoivrpt::Is(el, "Strand Name"))
        qoivrpt::TextRow(rows, el, std::vector<std::string>(n, two.name), err2);
      else if (qoivrpt::Is(el, "Event"))
        qoivrpt::TextRow(rows, el, std::vector<std::string>(n, group), err2);
      else if (qoivrpt::Is(el, "From Pass"))
        qoivrpt::TextRow(rows, el, fromPass, err2);
      else if (qoivrpt::Is(el, "To Pass"))
        qoivrpt::TextRow(rows, el, toPass, err2);
      else {
        // The order must match the layout of lla: "To Lon" is index 4 and reads lla[6 * k + 4].
        static const char* const kLla[] = {"From Lat", "From Lon", "From Alt",
                                           "To Lat",   "To Lon",   "To Alt"};
        double* v = qoivrpt::RealRow(rows, el, static_cast<int32_t>(n), err2);
        for (size_t k = 0; v && k < n; ++k) {
          const Event& x = ev[k];
          double w = qoivrpt::Is(el, "ETime")        ? x.t
                     : qoivrpt::Is(el, "Azimuth")    ? x.az
                     : qoivrpt::Is(el, "Elevation")  ? x.el
                     : qoivrpt::Is(el, "Range")      ? x.range
                     : qoivrpt::Is(el, "Solar Elev") ? sun[k]
                                                     : 0.0;
          for (int q = 0; q < 6; ++q)
            if (qoivrpt::Is(el, kLla[q])) w = lla[6 * k + static_cast<size_t>(q)];
          v[k] = w;
        }
      }
    }
    return true;
  };
  // These group names are what the description offers; the fill compares the request's group with
  // LOS, TCA and TME exactly.
  return Report(path, data, arg, kEventDefs, std::size(kEventDefs), {"AOS", "LOS", "TME", "TCA"},
                fill, err);
}

// Finds the sampled closest approach of each piece and asks both ends for position and velocity at
// that one time, so the two states can be compared directly.
QoWord TCAEphData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  auto fill = [&](const Strand2& two, const std::vector<QoTUtInterval>& pieces, QoTList* rows,
                  const QoTRpDataRequest* rq) {
    const size_t n = pieces.size();
    std::vector<Event> ev(n);
    std::vector<double> state(12 * n, 0.0), t, aer;
    for (size_t k = 0; k < n; ++k) {
      if (!Aer(two.from, two.to, pieces[k].start, pieces[k].stop, t, aer)) return false;
      // Time and range are the only event fields this report reads, so no second query for the
      // angles is needed.
      ev[k] = Extreme(t, aer, 2, QO_OPT_MINIMUM);
      // an end that answers no velocity (a place) gives 0
      Ask3(two.from, "ECFPosition", ev[k].t, &state[12 * k]);
      // Ask3 writes straight into the piece's block at offsets 0, 3, 6 and 9. These offsets must
      // agree with the order of kTcaNames.
      Ask3(two.from, "Velocity", ev[k].t, &state[12 * k + 3]);
      Ask3(two.to, "ECFPosition", ev[k].t, &state[12 * k + 6]);
      Ask3(two.to, "Velocity", ev[k].t, &state[12 * k + 9]);
    }
    QoErr err2 = 0;
    for (int32_t c = 0; rq->elements && c < rq->elements->count; ++c) {
      const char* el = static_cast<const char*>(rq->elements->entries[c]);
      if (qoivrpt::Is(el, "Strand Name")) {
        qoivrpt::TextRow(rows, el, std::vector<std::string>(n, two.name), err2);
        continue;
      }
      double* v = qoivrpt::RealRow(rows, el, static_cast<int32_t>(n), err2);
      for (size_t k = 0; v && k < n; ++k) {
        double w = qoivrpt::Is(el, "Time of Closest Approach") ? ev[k].t
                   : qoivrpt::Is(el, "Range")                  ? ev[k].range
                                                               : 0.0;
        // For piece 1 and "To Object-vX", q is 9 and the value comes from state[21].
        for (int q = 0; q < 12; ++q)
          if (qoivrpt::Is(el, kTcaNames[q])) w = state[12 * k + static_cast<size_t>(q)];
        v[k] = w;
      }
    }
    return true;
  };
  return Report(path, data, arg, kTcaDefs, std::size(kTcaDefs), {}, fill, err);
}

const QoTMethod kProviders[] = {
    {"EventData", EventData, 0},
    {"TCAEphData", TCAEphData, 0},
};

}  // namespace

// The table is static and stays owned here, so callers must not free it. A null count is accepted.
const QoTMethod* QoChRptEventMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kProviders));
  return kProviders;
}

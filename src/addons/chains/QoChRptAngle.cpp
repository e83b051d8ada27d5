// The chain's angle-between reports: the angle that the middle object of a three-object
// strand sees between its neighbours, sampled over the strand's accesses and limited by the
// chain's minimum and maximum angle (Angle Between), or at each access's start or end (Event
// Angle Between).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "addons/chains/QoChAngle.h"
#include "addons/chains/QoChRpt.h"
#include "addons/chains/QoChain.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "math/QoUtInterp.h"
#include "math/QoUtOptimize.h"
#include "objects/access/QoIvRptUtil.h"
#include "reports/QoRpDataBuild.h"
#include "time/QoUtInterval.h"
#include "time/QoUtIntervalSample.h"

namespace {

using qoivrpt::Def;

// Filter uses the negative of this as the mark for "no earlier sample", since it lies below any
// angle, or negated angle, of up to half a turn.
constexpr double kTwoPi = 6.283185307179586;
const char kNoAccess[] = "No Access Found";
const char kNotThree[] = "There must be 3 object strands in the chain to make these calculations";

// Columns compares requests with these same spellings when it fills the rows, so a numeric element
// renamed only here would come out as a column of zeros.
constexpr Def kAngleDefs[] = {
    {"Time", nullptr, 1, 0, QO_RP_REAL, qoivrpt::kDate, 0},
    {"Angle", nullptr, 0, 7, QO_RP_REAL, qoivrpt::kAngle, 0},
    {"Range 1", nullptr, 0, 7, QO_RP_REAL, qoivrpt::kDist, 0},
    {"Range 2", nullptr, 0, 7, QO_RP_REAL, qoivrpt::kDist, 0},
    {"Strand Name", nullptr, 0, 0, QO_RP_TEXT, qoivrpt::kNone, 0},
};
constexpr Def kEventDefs[] = {
    {"Time", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kDate, 0},
    {"Angle", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kAngle, 0},
    {"Strand Name", nullptr, 0, 0, QO_RP_TEXT, qoivrpt::kNone, 0},
};

// One instant of a piece, with the two ranges that QoChAngleOf returns beside the angle. The
// points that Filter adds have the same form, their angle being the limit itself.
struct Sample {
  double t, a, r1, r2;
};

// The three objects of a strand; positions asked of them.
struct Three {
  std::string p[3];
  double sign = 1;  // -1: the function negated, for the minimum filter

  // Asks the object at p[j] by message for its position at t and copies the three doubles out of
  // the answer, which is not freed here. A null answer or an error gives false and leaves out
  // untouched.
  bool Position(int j, double t, double out[3]) const {
    QoErr e = 0;
    double tt = t;
    auto* q = reinterpret_cast<const double*>(
        ExecFirst(p[j].c_str(), QO_UPLOCAL, "ECFPosition", reinterpret_cast<QoWord>(&tt), e));
    if (!q || e) return false;
    std::memcpy(out, q, 3 * sizeof(double));
    return true;
  }
  // All three positions must be had at the same t. When one fails, s keeps its former values and
  // the caller has to drop the sample.
  bool Angle(double t, Sample& s) const {
    double a[3], b[3], c[3];
    if (!Position(0, t, a) || !Position(1, t, b) || !Position(2, t, c)) return false;
    s.t = t;
    s.a = QoChAngleOf(a, b, c, &s.r1, &s.r2);
    return true;
  }
};

// The curve in the form the optimizer calls, with the Three behind data. Its sign has to agree
// with the y values passed in the same call, so Filter sets three.sign before it fills them. A
// failed position counts as an angle of 0.
double AngleFn(double t, void* data) {
  auto* three = static_cast<const Three*>(data);
  Sample s{};
  return three->Angle(t, s) ? three->sign * s.a : 0.0;
}

// The 3-point Lagrange ranges at t over samples k..k+2 (two samples: linear).
void Ranges(const std::vector<Sample>& in, int32_t k, double t, double& r1, double& r2) {
  const int32_t n = static_cast<int32_t>(in.size());
  if (n < 3) {
    const Sample& a = in[0];
    const Sample& b = in[static_cast<size_t>(n - 1)];
    // With a single sample a and b are the same one, so f stays 0 and its own ranges come back
    // without a division by zero. The input must not be empty.
    const double f = b.t > a.t ? (t - a.t) / (b.t - a.t) : 0.0;
    r1 = a.r1 + f * (b.r1 - a.r1);
    r2 = a.r2 + f * (b.r2 - a.r2);
    return;
  }
  // Keeps three samples in reach: with n = 5, a k of 3 becomes 2 and samples 2, 3 and 4 are used;
  // a negative k becomes 0.
  k = std::clamp(k, 0, n - 3);
  double x[3], v[6], out[2];
  for (int i = 0; i < 3; ++i) {
    x[i] = in[static_cast<size_t>(k + i)].t;
    v[2 * i] = in[static_cast<size_t>(k + i)].r1;
    v[2 * i + 1] = in[static_cast<size_t>(k + i)].r2;
  }
  QoErr e = 0;
  QoUtInterpLagrange(t, x, v, 2, 2, 1, out, e);
  r1 = out[0];
  r2 = out[1];
}

// Buffers an answer keeps from piece to piece, so that a piece allocates only its own rows.
struct Work {
  std::vector<double> times, pos[3];
  QoTChAngleSeriesBuf series;
  // These two trade places after each filter pass, so both keep their capacity for the next piece.
  std::vector<Sample> v, filtered;
  std::vector<double> x, y;  // the filter's abscissae and signed angles
};

// The maximum-limit filter on sign * angle against sign * limit into out: the minimum filter
// is the same on the negated curve. The output grows as crossings and hidden dips add points.
void Filter(const std::vector<Sample>& in, double limit, Three& three, double sign, Work& w,
            std::vector<Sample>& out) {
  three.sign = sign;
  const int32_t n = static_cast<int32_t>(in.size());
  std::vector<double>& x = w.x;
  std::vector<double>& y = w.y;
  x.resize(static_cast<size_t>(n));
  y.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    x[static_cast<size_t>(i)] = in[static_cast<size_t>(i)].t,
    y[static_cast<size_t>(i)] = sign * in[static_cast<size_t>(i)].a;
  // For a minimum of 30 degrees sign is -1 and m is -30: an angle of 40 becomes -40, which is not
  // above m and is kept, while 20 becomes -20 and is dropped.
  const double m = sign * limit;
  out.clear();
  double prev = -kTwoPi, prevprev = -kTwoPi;
  for (int32_t i = 0; i < n; ++i) {
    Sample s = in[static_cast<size_t>(i)];
    double a = sign * s.a;
    bool crossed = false;
    // Both tests are strict, so a sample exactly on the limit makes no crossing and is simply kept
    // below. The last condition stops a first sample above the limit from looking like a rise
    // through it from the start mark.
    const bool crossing = (prev > m && a < m) || (prev < m && a > m && prev != -kTwoPi);
    if (crossing) {
      double tc = 0;
      int32_t k = i - 1;
      if (n >= 3) {
        // The search needs samples k to k + 2, so near the end the window moves back: with n = 10
        // and i = 9, k goes from 8 to 7 and samples 7 to 9 are searched.
        if (k > n - 3) k = n - 3;
        int32_t count = 0, dir = 0;
        QoErr e = 0;
        QoUtOptimizeFindCrossings(x.data(), y.data(), n, k, std::min(k + 2, n - 1), 1, AngleFn,
                                  &three, 2, &m, 0.005, 1e-8, &count, &tc, &dir, e);
        // When the search reports nothing, the samples still lie on both sides of the limit, so a
        // straight line gives the time: from 0.8 to 1.2 radians with a limit of 1.0, f is 0.5,
        // halfway between them.
        if (count < 1) {
          const double f = (m - prev) / (a - prev);
          tc = x[static_cast<size_t>(i - 1)] +
               f * (x[static_cast<size_t>(i)] - x[static_cast<size_t>(i - 1)]);
        }
      } else {
        // two samples: the crossing between them, linearly
        const double f = (m - prev) / (a - prev);
        tc = x[0] + f * (x[1] - x[0]);
      }
      Sample c{tc, limit, 0, 0};
      Ranges(in, k, tc, c.r1, c.r2);
      out.push_back(c);
      prevprev = prev;
      // The end of the loop moves this m on to prevprev. At the next sample the dip test then
      // can't hold, since prev would have to be both above and below the limit.
      prev = m;
      crossed = true;
    }
    // a dip below the limit wholly between two samples
    if (!crossed && i >= 2 && prev < prevprev && prev < a && prev > m && n >= 3) {
      int32_t k = i - 2;
      int32_t window = 4;
      // A window of 4 steps takes five samples, so k moves back near the end: with n = 10 and i =
      // 9 it goes from 7 to 5. With n = 4 it would be -1, so the search starts at 0 with a window
      // of 3.
      if (k > n - 5) k = n - 5;
      if (k < 0) {
        k = 0;
        window = n - 1;
      }
      double tl = 0, th = 0, bx = 0, by = 0;
      QoErr e = 0;
      QoUtOptimizeLocalSearch(x.data() + k, y.data() + k, n - k, QO_OPT_MINIMUM, AngleFn, &three,
                              window, &m, &tl, &th, &bx, &by, e);
      // True when both ends of the dip fall strictly inside the one gap that starts at sample lo.
      auto between = [&](int32_t lo) {
        return tl > x[static_cast<size_t>(lo)] && tl < x[static_cast<size_t>(lo + 1)] &&
               th > x[static_cast<size_t>(lo)] && th < x[static_cast<size_t>(lo + 1)];
      };
      // The minimum found must really be under the limit. Both ends then go out as points on the
      // limit; the sample between the two gaps was above it and is not in out, so the times still
      // rise.
      if (!e && by < m && tl < th && (between(i - 1) || between(i - 2))) {
        for (double tt : {tl, th}) {
          Sample d{tt, limit, 0, 0};
          Ranges(in, i - 2, tt, d.r1, d.r2);
          out.push_back(d);
        }
      }
    }
    if (a <= m) out.push_back(s);
    prevprev = prev;
    prev = a;
  }
  // The Three serves later pieces and passes too, so the plain angle is restored.
  three.sign = 1;
}

const QoTUtInterval* At(const QoTList* l, int32_t i) {
  return static_cast<const QoTUtInterval*>(l->entries[i]);
}

bool Names(const QoTRpDataRequest* rq, const char* element) {
  for (int32_t i = 0; rq->elements && i < rq->elements->count; ++i)
    if (qoivrpt::Is(static_cast<const char*>(rq->elements->entries[i]), element)) return true;
  return false;
}

// The strand's objects, when it has three.
bool ThreeOf(const char* path, const QoTChStrand* s, Three& three) {
  QoErr e = 0;
  QoTList* l = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
  QoChStrandObjectPaths(path, s->name, l, e);
  const bool ok = l && l->count == 3;
  for (int32_t i = 0; ok && i < 3; ++i) three.p[i] = static_cast<const char*>(l->entries[i]);
  if (l) QoUtListDelete(l, e);
  return ok;
}

// Makes one row for each requested element, in the order of the request, with one value for each
// sample. All rows are made in a single call, so the names and types have to be gathered first. An
// element that is not known gives zeros.
void Columns(QoTList* rows, const QoTRpDataRequest* rq, const std::vector<Sample>& v,
             const std::string& name, QoErr& err) {
  const auto n = static_cast<int32_t>(v.size());
  const int32_t m = rq->elements ? rq->elements->count : 0;
  if (!rows || m <= 0) return;
  // the piece's rows in one block; on the stack for any request a report makes
  constexpr int32_t kLocal = 16;
  const char* localNames[kLocal];
  int32_t localTypes[kLocal];
  QoTRpDataRow* localMade[kLocal];
  // These stay empty up to 16 elements; with 17 or more they replace the arrays above.
  std::vector<const char*> moreNames(m > kLocal ? static_cast<size_t>(m) : 0);
  std::vector<int32_t> moreTypes(moreNames.size());
  std::vector<QoTRpDataRow*> moreMade(moreNames.size());
  const char** names = m > kLocal ? moreNames.data() : localNames;
  int32_t* types = m > kLocal ? moreTypes.data() : localTypes;
  QoTRpDataRow** made = m > kLocal ? moreMade.data() : localMade;
  for (int32_t k = 0; k < m; ++k) {
    names[k] = static_cast<const char*>(rq->elements->entries[k]);
    types[k] = qoivrpt::Is(names[k], "Strand Name") ? QO_RP_TEXT : QO_RP_REAL;
  }
  if (!QoRpDataRowsNew(rows, names, types, m, n, made, err)) return;
  for (int32_t k = 0; k < m; ++k) {
    const char* el = names[k];
    QoTRpDataRow* row = made[k];
    if (!row || n == 0) continue;
    if (types[k] == QO_RP_TEXT) {
      // one copy in the row's pool that every entry points to
      auto* t = static_cast<char**>(row->values);
      if (QoRpDataRowSetText(row, 0, name.data(), name.size(), err))
        for (int32_t i = 1; i < n; ++i) t[i] = t[0];
      continue;
    }
    auto* out = static_cast<double*>(row->values);
    const int field = qoivrpt::Is(el, "Time")      ? 0
                      : qoivrpt::Is(el, "Angle")   ? 1
                      : qoivrpt::Is(el, "Range 1") ? 2
                      : qoivrpt::Is(el, "Range 2") ? 3
                                                   : -1;
    for (int32_t i = 0; i < n; ++i) {
      const Sample& s = v[static_cast<size_t>(i)];
      out[i] = field == 0 ? s.t : field == 1 ? s.a : field == 2 ? s.r1 : field == 3 ? s.r2 : 0.0;
    }
  }
}

// Picks the message by the chain's member count, not by the objects in its strands: three members
// without a result mean no access, any other count means the wrong kind of chain.
QoWord Nothing(const QoTChain* ch, QoErr& err) {
  return qoivrpt::Message(QoChMemberCount(ch) == 3 ? kNoAccess : kNotThree, err);
}

// Each piece goes through sampling, the angle series, the two limit filters and Columns, in that
// order. The answer is either one list over all strands or, when no strand name is asked for, a
// set for each strand that has rows.
QoWord AngleBetween(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!ch || !rq) return 0;
  if (!rq->wantData)
    return qoivrpt::Describe(kAngleDefs, std::size(kAngleDefs),
                             {"Granularity Determined", "Three Points Minimum"}, err);
  // The accesses are computed on demand. The flag is read again afterwards because the error of
  // the call is not looked at.
  if (!ch->computed) {
    QoErr e = 0;
    ExecFirst(path, QO_LOCAL, "PctCmpltComputeChain", 0, e);
    if (!ch->computed) return qoivrpt::Message(kNoAccess, err);
  }
  // With the name in its own column the strands can share one builder; otherwise the name has to
  // go on a separate set.
  const bool oneList = Names(rq, "Strand Name");
  const bool granular = rq->group && std::strcmp(rq->group, "Granularity Determined") == 0;
  const double step = rq->step && *rq->step > 0 ? *rq->step : 60.0;
  QoTRpDataBuilder all(err);
  QoErr e = 0;
  QoTList* sets = QoUtListCreate(QoRpDataSetFree, QoRpDataSetCompare, QO_LIST_APPEND, e);
  Work w;
  for (int32_t s = 0; ch->strands && s < ch->strands->count; ++s) {
    auto* st = static_cast<const QoTChStrand*>(ch->strands->entries[s]);
    Three three;
    if (!ThreeOf(path, st, three)) continue;
    const std::string name = QoChStrandDisplayName(path, st->name);
    std::optional<QoTRpDataBuilder> own;
    if (!oneList) own.emplace(err);
    QoTRpDataBuilder& b = oneList ? all : *own;
    for (int32_t r = 0; rq->intervals && r < rq->intervals->count; ++r) {
      QoTList* pieces = qoivrpt::PiecesOf(At(rq->intervals, r), st->intervals, e);
      for (int32_t p = 0; pieces && p < pieces->count; ++p) {
        QoTUtInterval piece = *At(pieces, p);
        double h = step;
        const double len = piece.stop - piece.start;
        // A piece no longer than the step would have no sample inside it, so the step is cut to
        // two thirds of its length: a 30 second piece at a step of 60 is sampled at 20. The group
        // "Granularity Determined" keeps the step as asked.
        if (!granular && len <= step && len > 0) h = 2.0 * len / 3.0;
        std::vector<double>& times = w.times;
        bool ok = QoUtIntervalSampleTimesInto(&piece, h, times, e) && !times.empty();
        const auto n = static_cast<int32_t>(times.size());
        // All objects are sampled at the same times, three doubles for each, so time i starts at 3
        // * i. One failed position ends the sampling and the piece gives no rows.
        for (int j = 0; ok && j < 3; ++j) {
          w.pos[j].resize(3 * times.size());
          for (int32_t i = 0; ok && i < n; ++i)
            ok = three.Position(j, times[static_cast<size_t>(i)],
                                &w.pos[j][3 * static_cast<size_t>(i)]);
        }
        std::vector<Sample>& v = w.v;
        v.clear();
        if (ok) {
          QoErr se = 0;
          QoChAngleBetweenSeriesInto(&piece, w.pos[0].data(), times.data(), n, w.pos[1].data(),
                                     times.data(), n, w.pos[2].data(), times.data(), n, w.series,
                                     se);
          const QoTChAngleSeriesBuf& ser = w.series;
          for (size_t i = 0; i < ser.times.size(); ++i)
            v.push_back({ser.times[i], ser.angles[i], ser.range1[i], ser.range2[i]});
        }
        // A piece of zero length has no stretch to cut, so its sample is kept whatever the limits.
        const bool filter = !v.empty() && piece.start != piece.stop;
        if (filter && ch->maxAngle) {
          Filter(v, *ch->maxAngle, three, 1.0, w, w.filtered);
          v.swap(w.filtered);
        }
        // Works on what the maximum left, so a point must meet both limits; that first pass may
        // have left nothing.
        if (filter && ch->minAngle && !v.empty()) {
          Filter(v, *ch->minAngle, three, -1.0, w, w.filtered);
          v.swap(w.filtered);
        }
        // The piece is opened only when samples remain, so one that is filtered away leaves no
        // empty section.
        if (!v.empty()) Columns(b.Piece(piece.start, piece.stop), rq, v, name, err);
      }
      qoivrpt::DeleteList(pieces);
    }
    if (oneList) continue;
    auto* answer = reinterpret_cast<QoTRpDataResult*>(own->Done());
    if (!answer) continue;
    auto* set = QoMMemNew<QoTRpDataSet>(err);
    if (!set) continue;
    set->name = QoDbNewText(name, err);
    set->list = qoivrpt::TakePieces(answer);
    QoUtListAddEntry(set, sets, e);
  }
  if (oneList) {
    QoUtListDelete(sets, e);
    const QoWord a = all.Done();
    return a ? a : Nothing(ch, err);
  }
  // The shared builder got no pieces on this path, but it is still closed and whatever it returns
  // is freed.
  if (QoWord a = all.Done()) QoRpDataAnswerFree(reinterpret_cast<QoTRpDataResult*>(a), 0, e);
  if (sets->count == 0) {
    QoUtListDelete(sets, e);
    return Nothing(ch, err);
  }
  auto* ans = QoMMemNew<QoTRpDataResult>(err);
  ans->head = 1;
  ans->list = sets;
  return reinterpret_cast<QoWord>(ans);
}

// Gives one value for each access of a strand, at its stop for the group "LOS" and otherwise at
// its start. The chain's angle limits are not applied, and an access whose positions fail is left
// out.
QoWord EventAngleBetween(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTChain* ch = QoChRec(data);
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!ch || !rq) return 0;
  if (!rq->wantData)
    return qoivrpt::Describe(kEventDefs, std::size(kEventDefs), {"AOS", "LOS"}, err);
  if (!ch->computed) {
    QoErr e = 0;
    ExecFirst(path, QO_LOCAL, "PctCmpltComputeChain", 0, e);
    if (!ch->computed) return qoivrpt::Message(kNoAccess, err);
  }
  const bool los = rq->group && std::strcmp(rq->group, "LOS") == 0;
  QoTRpDataBuilder b(err);
  for (int32_t s = 0; ch->strands && s < ch->strands->count; ++s) {
    auto* st = static_cast<const QoTChStrand*>(ch->strands->entries[s]);
    Three three;
    if (!ThreeOf(path, st, three)) continue;
    std::vector<Sample> v;
    // every interval of the strand, also those outside the report's period
    for (int32_t i = 0; st->intervals && i < st->intervals->count; ++i) {
      Sample x{};
      if (three.Angle(los ? At(st->intervals, i)->stop : At(st->intervals, i)->start, x))
        v.push_back(x);
    }
    if (!v.empty()) Columns(b.Piece(0, 0), rq, v, QoChStrandDisplayName(path, st->name), err);
  }
  const QoWord a = b.Done();
  return a ? a : Nothing(ch, err);
}

const QoTMethod kProviders[] = {
    {"AngleBetween", AngleBetween, 0},
    {"EventAngleBetween", EventAngleBetween, 0},
};

}  // namespace

// The table is static, so the caller must not free it; count may be null.
const QoTMethod* QoChRptAngleMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kProviders));
  return kProviders;
}

// Figure-of-merit values through time: over the grid, at the selected point, over the selected
// region, at every point at one chosen time, and the satisfied share of the grid.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "addons/coverage/fom/QoFmStats.h"
#include "addons/coverage/reports/QoFmRpt.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "reports/QoRpDataBuild.h"
#include "time/QoUtInterval.h"
#include "units/QoUtUnits.h"

namespace {

using qocvrpt::Column;

// Answers the time-dependent reports on a figure of merit by evaluating the type's value function
// at the sample times of a request. Most providers follow one path: qofmrpt::Start settles
// descriptions and refusals, a list of intervals is built, SampledPieces fills the columns through
// the provider's lambda, and the result is wrapped flat or under a title. TimeValByPoint instead
// takes one time and leaves the rows to qofmrpt::PointValues. An interval list belongs to the
// provider, which deletes it once the rows exist.
constexpr double kRadToDeg = 57.29577951308232;

QoTFmDefinition* Fm(QoWord data) { return reinterpret_cast<QoTFmDefinition*>(data); }

const char* Label(const QoTFmDefinition* fm) {
  return fm->type && fm->type->label ? fm->type->label : "";
}

// Rows of every sample time of every piece, the values at each time from `at`.
template <class At>
QoTList* SampledPieces(const QoTList* pieces, const QoTRpDataRequest* rq,
                       std::vector<Column> columns, At at, QoErr& err) {
  QoTList* out = qocvrpt::NewPieceList(err);
  for (int32_t i = 0; out && pieces && i < pieces->count && !err; ++i) {
    auto* p = static_cast<const QoTUtInterval*>(pieces->entries[i]);
    QoTList* rows = qocvrpt::AddPiece(out, p->start, p->stop, p->kind, err);
    if (!rows) break;
    const std::vector<double> times = qocvrpt::SampleTimes(p, rq, err);
    // The columns are reused from piece to piece, so the old values go first while names and types
    // stay. After this, at must append exactly one value to every column but the first for each
    // time, because EmitRows is told to take times.size() rows.
    for (Column& c : columns) c.values.clear();
    columns[0].values = times;
    for (double t : times) at(t, columns);
    qocvrpt::EmitRows(rows, rq->elements, static_cast<int32_t>(times.size()), columns, err);
  }
  return qocvrpt::KeepIfAny(out);
}

// The request's intervals inside the coverage interval, or null.
QoTList* CoveragePieces(const char* path, const QoTRpDataRequest* rq, QoErr& err) {
  double start = 0, stop = 0;
  if (!qocvrpt::CoverageInterval(path, start, stop)) return nullptr;
  return qocvrpt::Pieces(rq, start, stop, err);
}

// The positions are fixed: AddStats writes the minimum, maximum and average to indexes 1, 2 and 3,
// and SampledPieces writes the times to index 0.
std::vector<Column> StatColumns(const QoTFmDefinition* fm) {
  return {{"Time"},
          qofmrpt::ValueColumn("Minimum", fm),
          qofmrpt::ValueColumn("Maximum", fm),
          qofmrpt::ValueColumn("Average", fm)};
}
// A sample with a count of 0 still adds a row of zeros, which keeps these columns as long as the
// time column.
void AddStats(std::vector<Column>& c, const QoTFmStats& s) {
  c[1].values.push_back(s.count ? s.minimum : 0.0);
  c[2].values.push_back(s.count ? s.maximum : 0.0);
  c[3].values.push_back(s.count ? s.mean : 0.0);
}

QoWord CurrentValue(const char* path, QoWord data, QoWord arg, QoErr& err) {
  QoTFmDefinition* fm = Fm(data);
  const QoTRpDataRequest* rq = nullptr;
  QoWord out = 0;
  if (!qofmrpt::Start(path, fm, arg, qofmrpt::kCurrentValue, qofmrpt::kTimeDependent, rq, out, err))
    return out;
  QoTList* pieces = CoveragePieces(path, rq, err);
  const QoTCvDefinition* d = fm->parent;
  QoTList* answer = SampledPieces(
      pieces, rq, StatColumns(fm),
      [&](double t, std::vector<Column>& c) {
        // The statistics start from zero at each time, and the type's data is asked for again with
        // that time. The error stays in a local, so a failure at one sample gives a row from
        // whatever s holds and the later samples still run.
        QoTFmStats s{};
        s.mask = 7;
        QoErr e = 0;
        QoFmRegionListStats(t, d->grid.regions, d->grid.computedLevel, fm->type->timeFn,
                            reinterpret_cast<void*>(qofmrpt::TimeData(path, fm, t)), &s, e);
        AddStats(c, s);
      },
      err);
  QoErr e = 0;
  if (pieces) QoUtListDelete(pieces, e);
  return qocvrpt::FlatAnswer(answer, err);
}

// The request's intervals as they are.
QoTList* RequestPieces(const QoTRpDataRequest* rq, QoErr& err) {
  // Copies are made because this list frees its entries when the provider deletes it, while the
  // originals stay with the request. Unlike in CoveragePieces, nothing is limited to the coverage
  // interval here.
  QoTList* out = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, err);
  for (int32_t i = 0; out && rq->intervals && i < rq->intervals->count; ++i)
    QoUtListAddEntry(
        QoUtIntervalCopy(static_cast<const QoTUtInterval*>(rq->intervals->entries[i]), err), out,
        err);
  return out;
}

QoWord PointCov(const char* path, QoWord data, QoWord arg, QoErr& err) {
  QoTFmDefinition* fm = Fm(data);
  const QoTRpDataRequest* rq = nullptr;
  QoWord out = 0;
  if (!qofmrpt::Start(path, fm, arg, qofmrpt::kPointCov, qofmrpt::kTimeDependent, rq, out, err))
    return out;
  QoErr e = 0;
  auto* p = reinterpret_cast<QoTCvPoint*>(ExecFirst(path, QO_UPLOCAL, "GetSelectedPoint", 0, e));
  // A null answer covers no selected point, a point QoCvPointAccesses turns down, and a request
  // without intervals. These are tested before the list is made, so the early return leaves
  // nothing to delete.
  if (!p || e || !QoCvPointAccesses(p) || !rq->intervals || rq->intervals->count == 0) return 0;
  QoTList* pieces = RequestPieces(rq, err);
  QoTList* answer = SampledPieces(
      pieces, rq, {{"Time"}, qofmrpt::ValueColumn("FOM Value", fm)},
      [&](double t, std::vector<Column>& c) {
        // The value is appended whatever ve says, since skipping it would shift later values
        // against their times.
        QoErr ve = 0;
        c[1].values.push_back(
            fm->type->timeFn(t, p, reinterpret_cast<void*>(qofmrpt::TimeData(path, fm, t)), ve));
      },
      err);
  if (pieces) QoUtListDelete(pieces, e);
  if (!answer) return 0;
  char title[256];
  // Latitude and longitude are kept in radians and shown in degrees, so 0.785398 prints as 45.00.
  // A long label is cut to fit the buffer.
  std::snprintf(title, sizeof title, "%s for Point (Lat / Lon): %.2lf / %.2lf", Label(fm),
                p->latitude * kRadToDeg, p->longitude * kRadToDeg);
  return qocvrpt::TitledSet(title, answer, err);
}

QoWord RegionCov(const char* path, QoWord data, QoWord arg, QoErr& err) {
  QoTFmDefinition* fm = Fm(data);
  const QoTRpDataRequest* rq = nullptr;
  QoWord out = 0;
  if (!qofmrpt::Start(path, fm, arg, qofmrpt::kRegionCov, qofmrpt::kTimeDependent, rq, out, err))
    return out;
  QoErr e = 0;
  auto* r = reinterpret_cast<QoTCvRegion*>(ExecFirst(path, QO_UPLOCAL, "GetSelectedRegion", 0, e));
  if (!r || e) return 0;
  QoTCvDefinition* d = fm->parent;
  // Built before the sampling and alive until the function returns, so it spans the
  // QoFmRegionStats calls below. When it tests false the answer is null.
  qocvrpt::PassesInPlace passes(r, d);
  if (!passes) return 0;
  QoTList* pieces = RequestPieces(rq, err);
  QoTList* answer = SampledPieces(
      pieces, rq, StatColumns(fm),
      [&](double t, std::vector<Column>& c) {
        QoTFmStats s{};
        s.mask = 7;
        QoErr se = 0;
        QoFmRegionStats(t, r, d->grid.computedLevel, fm->type->timeFn,
                        reinterpret_cast<void*>(qofmrpt::TimeData(path, fm, t)), &s, se);
        AddStats(c, s);
      },
      err);
  if (pieces) QoUtListDelete(pieces, e);
  if (!answer) return 0;
  char title[512];
  if (r->name)
    std::snprintf(title, sizeof title, "%s for Region: %s", Label(fm), r->name);
  else
    std::snprintf(title, sizeof title, "%s for Region: %d", Label(fm), r->id);
  return qocvrpt::TitledSet(title, answer, err);
}

// "Time (<abbreviation>): <time>" in the date format of the object's units.
std::string ReportTimeTitle(const char* path, double t) {
  char in[QO_UT_TEXT_SIZE], out[QO_UT_TEXT_SIZE] = "";
  // This plain number is both the input of the conversion and the fallback text: with no unit set
  // and a t of 3600 the title is Time (EpSec): 3600.000000.
  std::snprintf(in, sizeof in, "%lf", t);
  QoErr e = 0;
  auto* set = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "CurrUnits", 0, e));
  std::string abbrev = "EpSec";
  if (set && !e) {
    const int32_t to = QoUtUnitsGetUnitInSet(2, set, e);
    const int32_t from = QoUtUnitsGetInternalUnit(2, e);
    if (!e && to >= 0) QoUtUnitsConvertString(in, from, out, to, e);
    // A separate error keeps a failed abbreviation lookup from throwing away a time that was
    // converted. The abbreviation is copied into the string before its buffer is freed.
    QoErr ae = 0;
    char* a = QoUtUnitsGetSetAbbrev(2, set, ae);
    if (a && *a) abbrev = a;
    QoMMemFree(a, ae);
  }
  return "Time (" + abbrev + "): " + (*out && !e ? out : in);
}

QoWord TimeValByPoint(const char* path, QoWord data, QoWord arg, QoErr& err) {
  QoTFmDefinition* fm = Fm(data);
  const QoTRpDataRequest* rq = nullptr;
  QoWord out = 0;
  if (!qofmrpt::Start(path, fm, arg, qofmrpt::kTimeValByPoint, qofmrpt::kTimeDependent, rq, out,
                      err))
    return out;
  // the report time is the record a PreGetSvc handler chose for the request
  const auto* t = reinterpret_cast<const double*>(QoRpSecondRecord(rq->second));
  if (!t || !std::isfinite(*t)) return 0;
  const std::string title = ReportTimeTitle(path, *t);
  return qofmrpt::PointValues(fm, rq, *t, fm->type->timeFn,
                              reinterpret_cast<void*>(qofmrpt::TimeData(path, fm, *t)),
                              title.c_str(), err);
}

QoWord SatisfiedVsTime(const char* path, QoWord data, QoWord arg, QoErr& err) {
  QoTFmDefinition* fm = Fm(data);
  const QoTRpDataRequest* rq = nullptr;
  QoWord out = 0;
  if (!qofmrpt::Start(path, fm, arg, qofmrpt::kSatisfiedVsTime, qofmrpt::kTimeDependent, rq, out,
                      err))
    return out;
  QoTFmSatisfyTest rule{};
  if (!qofmrpt::Rule(fm, rule)) return 0;
  // Each pair of columns costs a walk over the grid at every sample time, so a pair that was not
  // requested is not computed and its columns are filled with zeros.
  const bool now =
      qocvrpt::Requested(rq, "Percent Satisfied") || qocvrpt::Requested(rq, "Area Satisfied");
  const bool accum = qocvrpt::Requested(rq, "Percent Accum Coverage") ||
                     qocvrpt::Requested(rq, "Accum Area Coverage");
  const QoTCvDefinition* d = fm->parent;
  const double total = d->grid.totalArea;
  auto satisfied = [&](double t, QoTFmValueFn fn, QoWord typeData) {
    // The rule is shared by both measures, so each call works on its own copy and sets the
    // function and data there.
    QoTFmSatisfyTest test = rule;
    test.fn = fn;
    test.data = reinterpret_cast<void*>(typeData);
    return qofmrpt::SatisfiedArea(d, t, test);
  };
  QoTList* pieces = CoveragePieces(path, rq, err);
  QoTList* answer = SampledPieces(
      pieces, rq,
      {{"Time"},
       {"Percent Satisfied"},
       {"Area Satisfied"},
       {"Percent Accum Coverage"},
       {"Accum Area Coverage"}},
      [&](double t, std::vector<Column>& c) {
        const double a = now ? satisfied(t, fm->type->timeFn, qofmrpt::TimeData(path, fm, t)) : 0.0;
        // The accumulated columns use the type's static function, with static data asked for at t.
        // Start has checked only timeFn for this provider; a type without staticFn gives 0 here
        // because SatisfiedArea tests the function.
        const double b =
            accum ? satisfied(t, fm->type->staticFn, qofmrpt::StaticData(path, fm, t)) : 0.0;
        // The test on total guards the division: 25 satisfied out of 200 gives 12.5 percent, and a
        // grid of zero area gives 0.
        c[1].values.push_back(total > 0 ? 100.0 * a / total : 0.0);
        c[2].values.push_back(a);
        c[3].values.push_back(total > 0 ? 100.0 * b / total : 0.0);
        c[4].values.push_back(b);
      },
      err);
  QoErr e = 0;
  if (pieces) QoUtListDelete(pieces, e);
  return qocvrpt::FlatAnswer(answer, err);
}

}  // namespace

namespace qofmrpt {

const qoivrpt::Def kCurrentValue[] = {
    {"Time", nullptr, 1, 0, QO_RP_REAL, qoivrpt::kDate, 0},
    {"Minimum", nullptr, 0, 7, kTyped, kTyped, 0},
    {"Maximum", nullptr, 0, 7, kTyped, kTyped, 0},
    {"Average", nullptr, 0, 7, kTyped, kTyped, 0},
    {nullptr, nullptr, 0, 0, 0, 0, 0},
};
const qoivrpt::Def kPointCov[] = {
    {"Time", nullptr, 1, 0, QO_RP_REAL, qoivrpt::kDate, 0},
    {"FOM Value", nullptr, 0, 7, kTyped, kTyped, 0},
    {nullptr, nullptr, 0, 0, 0, 0, 0},
};
const qoivrpt::Def kRegionCov[] = {
    {"Time", nullptr, 1, 0, QO_RP_REAL, qoivrpt::kDate, 0},
    {"Minimum", nullptr, 0, 7, kTyped, kTyped, 0},
    {"Maximum", nullptr, 0, 7, kTyped, kTyped, 0},
    {"Average", nullptr, 0, 7, kTyped, kTyped, 0},
    {nullptr, nullptr, 0, 0, 0, 0, 0},
};
const qoivrpt::Def kTimeValByPoint[] = {
    {"Latitude", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kAngle, 0},
    {"Longitude", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kAngle, 0},
    {"Altitude", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kDist, 0},
    {"FOM Value", nullptr, 0, 0, kTyped, kTyped, 0},
    {nullptr, nullptr, 0, 0, 0, 0, 0},
};
// SatisfiedVsTime compares the requested names with these texts to decide what to compute, so a
// rename must also be made there and in its column list.
const qoivrpt::Def kSatisfiedVsTime[] = {
    {"Time", nullptr, 1, 0, QO_RP_REAL, qoivrpt::kDate, 0},
    {"Percent Satisfied", nullptr, 0, 7, QO_RP_REAL, qoivrpt::kNone, 0},
    {"Area Satisfied", nullptr, 0, 7, QO_RP_REAL, 12, 0},
    {"Percent Accum Coverage", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kNone, 0},
    {"Accum Area Coverage", nullptr, 0, 0, QO_RP_REAL, 12, 0},
    {nullptr, nullptr, 0, 0, 0, 0, 0},
};

extern const QoTMethod kFomTimeProviders[] = {
    {"PointCov", PointCov, 0},
    {"RegionCov", RegionCov, 0},
    {"CurrentValue", CurrentValue, 0},
    {"SatisfiedVsTime", SatisfiedVsTime, 0},
    {"TimeValByPoint", TimeValByPoint, 0},
};
extern const int32_t kFomTimeProviderCount = static_cast<int32_t>(std::size(kFomTimeProviders));

}  // namespace qofmrpt

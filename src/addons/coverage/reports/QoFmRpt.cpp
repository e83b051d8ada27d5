// Figure-of-merit values over the whole coverage interval: by latitude and longitude band, by
// region, over the grid, point by point, and the satisfied share of the grid.
#include "addons/coverage/reports/QoFmRpt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "addons/coverage/fom/QoFmStats.h"
#include "addons/coverage/fom/QoFom.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "reports/QoRpDataBuild.h"
#include "time/QoUtInterval.h"

namespace {

using qocvrpt::Column;
using qoivrpt::Def;

// Answers report requests for figure-of-merit values that cover the whole interval at once. Each
// provider first calls qofmrpt::Start, and when that returns false the provider returns the out
// value at once. Otherwise it lets the statistics routines run a value function over bands,
// regions or the grid, copies the results into columns, and sends them through OnePieceAnswer;
// ValByPoint leaves that work to PointValues. Columns are filled by position but matched to the
// requested elements by name, so both the push order and the spelling matter.
constexpr double kBandHalf = 0.008726646259971648;
// One degree in radians, twice kBandHalf.
constexpr double kBandStep = 0.017453292519943295;
constexpr double kHalfPi = 1.5707963267948966;

QoTFmDefinition* Fm(QoWord data) { return reinterpret_cast<QoTFmDefinition*>(data); }

// Frees a band together with its extra pointer, where the band's QoTFmStats is found after
// QoFmBandStats has run. The extra goes first, as it is reached through the band.
void FreeBand(void* p, QoErr& err) {
  auto* b = static_cast<QoTUtInterval*>(p);
  if (!b) return;
  QoMMemFree(b->extra, err);
  QoMMemFree(b, err);
}

// 181 latitude bands centred on -90 ... 90 degrees, or 361 longitude bands on 0 ... 360.
QoTList* Bands(bool latitude, QoErr& err) {
  // Both ends are counted, hence one band more than the degrees spanned; for longitude, 0 and 360
  // each have a band.
  const int32_t n = latitude ? 181 : 361;
  // The first latitude band runs from -90.5 to -89.5 degrees and the last from 89.5 to 90.5, so
  // the poles lie inside a band and not on its edge.
  const double first = latitude ? -kHalfPi : 0.0;
  QoTList* list = QoUtListCreateSized(n, FreeBand, QoUtIntervalCompare, QO_LIST_APPEND, err);
  for (int32_t i = 0; list && i < n && !err; ++i) {
    auto* b = QoMMemNew<QoTUtInterval>(err);
    if (!b) break;
    // neighbours share one edge, worked out once: apart, the rounding of c + half and of the next
    // c - half leaves gaps where a grid latitude such as 32.5 degrees falls in no band
    const double c = first + i * kBandStep, next = first + (i + 1) * kBandStep;
    *b = {c - kBandHalf, next - kBandHalf, 0, nullptr};
    QoUtListAddEntry(b, list, err);
  }
  return list;
}

// Gets back the whole degree a band was built around: edges of -90.5 and -89.5 give -90.
double Centre(const QoTUtInterval* b) { return 0.5 * (b->start + b->stop); }

// Marks just the statistics the request names. Columns for the others are still filled, but
// EmitRows passes over them because nobody asked for them.
int32_t Mask(const QoTRpDataRequest* rq) {
  return (qocvrpt::Requested(rq, "Minimum") ? QO_FM_STAT_MIN : 0) |
         (qocvrpt::Requested(rq, "Maximum") ? QO_FM_STAT_MAX : 0) |
         (qocvrpt::Requested(rq, "Average") ? QO_FM_STAT_AVG : 0);
}

// AddStats relies on this order: minimum, maximum and average sit at three neighbouring positions.
void StatColumns(std::vector<Column>& c, const QoTFmDefinition* fm) {
  for (const char* n : {"Minimum", "Maximum", "Average"}) c.push_back(qofmrpt::ValueColumn(n, fm));
}
// at is the position of the "Minimum" column. With a count of 0 the three values are reported as
// 0, whatever the structure holds.
void AddStats(std::vector<Column>& c, size_t at, const QoTFmStats& s) {
  c[at].values.push_back(s.count ? s.minimum : 0.0);
  c[at + 1].values.push_back(s.count ? s.maximum : 0.0);
  c[at + 2].values.push_back(s.count ? s.mean : 0.0);
}

// The single piece of the static answers.
QoWord OnePieceAnswer(const QoTRpDataRequest* rq, double start, double stop, int32_t n,
                      const std::vector<Column>& c, QoErr& err) {
  QoTRpDataBuilder b(err);
  QoTList* rows = b.Piece(start, stop);
  qocvrpt::EmitRows(rows, rq->elements, n, c, err);
  return b.Done();
}

// Differs from the other band reports in using QoFmCovTimeStaticValue in place of the type's own
// value function, so it asks Start for kGrid where they ask for kStatic.
QoWord LatitudeCov(const char* path, QoWord data, QoWord arg, QoErr& err) {
  QoTFmDefinition* fm = Fm(data);
  const QoTRpDataRequest* rq = nullptr;
  QoWord out = 0;
  if (!qofmrpt::Start(path, fm, arg, qofmrpt::kLatitudeCov, qofmrpt::kGrid, rq, out, err))
    return out;
  double start = 0, stop = 0;
  // No coverage interval means no answer: 0 is returned with no error set here.
  if (!qocvrpt::CoverageInterval(path, start, stop)) return 0;
  const QoTCvDefinition* d = fm->parent;
  const double span = stop - start;
  // the covered time of each point, whatever the figure of merit's own type
  QoTFmTimeDefn covered{QO_FM_TIME_ABSOLUTE, {start, stop, 0, nullptr}, span};
  QoTList* bands = Bands(true, err);
  if (!bands) return 0;
  QoFmBandStats(d->grid.regions, d->grid.computedLevel, QoFmCovTimeStaticValue, &covered,
                QO_FM_STAT_AVG, 0, bands, err);
  std::vector<Column> c = {{"Latitude"}, {"Percent Time Covered"}, {"Total Time Covered"}};
  for (int32_t i = 0; i < bands->count; ++i) {
    auto* b = static_cast<const QoTUtInterval*>(bands->entries[i]);
    auto* s = static_cast<const QoTFmStats*>(b->extra);
    // Bands without a grid point are left out, so there can be fewer than 181 lines. The three
    // columns are pushed together below this test, which keeps their lines matched.
    if (!s || s->count == 0) continue;
    c[0].values.push_back(Centre(b));
    // The mean covered time as a share of the interval: a mean of 21600 in a span of 86400 gives
    // 25. An interval of no length gives 0 and avoids the division.
    c[1].values.push_back(span > 0 ? s->mean * 100.0 / span : 0.0);
    c[2].values.push_back(s->mean);
  }
  // The bands can go now, as their numbers have been copied into the columns. The separate error
  // code keeps the deletion from touching err.
  QoErr e = 0;
  QoUtListDelete(bands, e);
  return OnePieceAnswer(rq, start, stop, static_cast<int32_t>(c[0].values.size()), c, err);
}

// The body behind LatitudeValue and LongitudeValue; the flag picks the definitions, the bands, the
// axis argument of QoFmBandStats (0 or 1) and the name of the first column.
QoWord BandValue(const char* path, QoWord data, QoWord arg, bool latitude, QoErr& err) {
  QoTFmDefinition* fm = Fm(data);
  const QoTRpDataRequest* rq = nullptr;
  QoWord out = 0;
  if (!qofmrpt::Start(path, fm, arg, latitude ? qofmrpt::kLatitudeValue : qofmrpt::kLongitudeValue,
                      qofmrpt::kStatic, rq, out, err))
    return out;
  const QoTCvDefinition* d = fm->parent;
  // The data that goes with the type's staticFn; the two are handed over as a pair wherever values
  // are worked out.
  QoWord typeData = qofmrpt::StaticData(path, fm);
  QoTList* bands = Bands(latitude, err);
  if (!bands) return 0;
  QoFmBandStats(d->grid.regions, d->grid.computedLevel, fm->type->staticFn,
                reinterpret_cast<void*>(typeData), Mask(rq), latitude ? 0 : 1, bands, err);
  std::vector<Column> c = {{latitude ? "Latitude" : "Longitude"}};
  StatColumns(c, fm);
  // This column must come fifth: the band is at 0, the statistics are at 1 to 3, and the count is
  // written to c[4] below.
  c.push_back({"Count", QO_RP_INTEGER});
  for (int32_t i = 0; i < bands->count; ++i) {
    auto* b = static_cast<const QoTUtInterval*>(bands->entries[i]);
    auto* s = static_cast<const QoTFmStats*>(b->extra);
    if (!s || s->count == 0) continue;
    c[0].values.push_back(Centre(b));
    AddStats(c, 1, *s);
    c[4].values.push_back(s->count);
  }
  QoErr e = 0;
  QoUtListDelete(bands, e);
  return OnePieceAnswer(rq, 0, 0, static_cast<int32_t>(c[0].values.size()), c, err);
}
QoWord LatitudeValue(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return BandValue(path, data, arg, true, err);
}
QoWord LongitudeValue(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return BandValue(path, data, arg, false, err);
}

// One line for each region in the list. A region without point accesses still gets a line, with 0
// accesses and zero statistics.
QoWord RegionStats(const char* path, QoWord data, QoWord arg, QoErr& err) {
  QoTFmDefinition* fm = Fm(data);
  const QoTRpDataRequest* rq = nullptr;
  QoWord out = 0;
  if (!qofmrpt::Start(path, fm, arg, qofmrpt::kRegionStats, qofmrpt::kStatic, rq, out, err))
    return out;
  QoTCvDefinition* d = fm->parent;
  QoErr e = 0;
  auto* regions = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "GetRegionList", 0, e));
  // A failed lookup and an empty list both end with 0 and leave err as it was. The list is not
  // deleted by this method.
  if (!regions || e || regions->count == 0) return 0;
  QoWord typeData = qofmrpt::StaticData(path, fm);
  std::vector<Column> c = {{"Region Name", QO_RP_TEXT}, {"Number of Accesses", QO_RP_INTEGER}};
  StatColumns(c, fm);
  const int32_t mask = Mask(rq);
  for (int32_t i = 0; i < regions->count; ++i) {
    auto* r = static_cast<QoTCvRegion*>(regions->entries[i]);
    char id[32];
    std::snprintf(id, sizeof id, "%d", r->id);
    // An unnamed region is shown by its id, which always fits the 32 characters.
    c[0].texts.emplace_back(r->name ? r->name : id);
    // The statistics start afresh for each region, so that no region's values run into the next.
    // The mask is set before the reset.
    QoTFmStats s{};
    s.mask = mask;
    QoFmStatsReset(&s);
    {
      // The inner block limits the swap: the region's accesses are its point accesses while
      // QoFmRegionStats runs, and its own again at the closing brace. Moving the call out of the
      // block would have it read the other list.
      qocvrpt::PassesInPlace passes(r, d);
      c[1].values.push_back(passes ? r->pointAccesses->count : 0);
      if (passes)
        QoFmRegionStats(HUGE_VAL, r, d->grid.computedLevel, fm->type->staticFn,
                        reinterpret_cast<void*>(typeData), &s, e);
    }
    // The statistics go to positions 2 to 4, after the name and the access count. They are added
    // even for a region with no passes, to keep the columns equally long.
    AddStats(c, 2, s);
  }
  const int32_t n = static_cast<int32_t>(c[0].texts.size());
  // Without an interval on the definition the piece runs from 0 to 0.
  const double start = d->interval ? d->interval->start : 0,
               stop = d->interval ? d->interval->stop : 0;
  return OnePieceAnswer(rq, start, stop, n, c, err);
}

// One set of statistics over all the grid's regions. The answer has exactly one line, which holds
// zeros when no point was counted.
QoWord Value(const char* path, QoWord data, QoWord arg, QoErr& err) {
  QoTFmDefinition* fm = Fm(data);
  const QoTRpDataRequest* rq = nullptr;
  QoWord out = 0;
  if (!qofmrpt::Start(path, fm, arg, qofmrpt::kValue, qofmrpt::kStatic, rq, out, err)) return out;
  QoTCvDefinition* d = fm->parent;
  QoWord typeData = qofmrpt::StaticData(path, fm);
  QoTFmStats s{};
  s.mask = 7;
  QoFmRegionListStats(HUGE_VAL, d->grid.regions, d->grid.computedLevel, fm->type->staticFn,
                      reinterpret_cast<void*>(typeData), &s, err);
  std::vector<Column> c;
  StatColumns(c, fm);
  // No label column comes first here, so the statistics start at position 0.
  AddStats(c, 0, s);
  return OnePieceAnswer(rq, 0, 0, 1, c, err);
}

// Hands the type's own value function and its data to PointValues, which returns the finished
// answer.
QoWord ValByPoint(const char* path, QoWord data, QoWord arg, QoErr& err) {
  QoTFmDefinition* fm = Fm(data);
  const QoTRpDataRequest* rq = nullptr;
  QoWord out = 0;
  if (!qofmrpt::Start(path, fm, arg, qofmrpt::kValByPoint, qofmrpt::kStatic, rq, out, err))
    return out;
  QoWord typeData = qofmrpt::StaticData(path, fm);
  return qofmrpt::PointValues(fm, rq, HUGE_VAL, fm->type->staticFn,
                              reinterpret_cast<void*>(typeData), nullptr, err);
}

// Measures the area of the grid that meets the figure of merit's satisfaction rule, and its share
// of the total.
QoWord StaticSatisfaction(const char* path, QoWord data, QoWord arg, QoErr& err) {
  QoTFmDefinition* fm = Fm(data);
  const QoTRpDataRequest* rq = nullptr;
  QoWord out = 0;
  if (!qofmrpt::Start(path, fm, arg, qofmrpt::kStaticSatisfaction, qofmrpt::kStatic, rq, out, err))
    return out;
  QoTFmSatisfyTest test{};
  // Rule has to accept the definition before anything is measured; if it refuses, the answer is 0.
  // The value function and its data are added to the test afterwards.
  if (!qofmrpt::Rule(fm, test)) return 0;
  const QoTCvDefinition* d = fm->parent;
  test.fn = fm->type->staticFn;
  test.data = reinterpret_cast<void*>(qofmrpt::StaticData(path, fm));
  const double area = qofmrpt::SatisfiedArea(d, HUGE_VAL, test);
  std::vector<Column> c = {{"Percent Satisfied"}, {"Area Satisfied"}};
  // An area of 50 in a grid of 200 gives 25 per cent; a grid with no area gives 0 and avoids the
  // division.
  c[0].values = {d->grid.totalArea > 0 ? 100.0 * area / d->grid.totalArea : 0.0};
  c[1].values = {area};
  return OnePieceAnswer(rq, 0, 0, 1, c, err);
}

}  // namespace

namespace qofmrpt {

// Start receives these tables as bare pointers without a length, so the closing row with a null
// name marks the end and must stay last. The names have to match the provider's column names
// letter for letter, or the row comes out without values.
const Def kLatitudeCov[] = {
    {"Latitude", nullptr, 1, 0, QO_RP_REAL, qoivrpt::kAngle, 0},
    {"Percent Time Covered", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kNone, 0},
    {"Total Time Covered", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kDuration, 0},
    {nullptr, nullptr, 0, 0, 0, 0, 0},
};
// kTyped fills both the data type and the unit where these depend on the figure of merit; the
// matching columns are made by ValueColumn from the same definition.
const Def kLatitudeValue[] = {
    {"Latitude", nullptr, 1, 0, QO_RP_REAL, qoivrpt::kAngle, 0},
    {"Minimum", nullptr, 0, 0, kTyped, kTyped, 0},
    {"Maximum", nullptr, 0, 0, kTyped, kTyped, 0},
    {"Average", nullptr, 0, 0, kTyped, kTyped, 0},
    {"Count", nullptr, 0, 0, QO_RP_INTEGER, qoivrpt::kNone, 0},
    {nullptr, nullptr, 0, 0, 0, 0, 0},
};
const Def kLongitudeValue[] = {
    {"Longitude", nullptr, 1, 0, QO_RP_REAL, qoivrpt::kAngle, 0},
    {"Minimum", nullptr, 0, 0, kTyped, kTyped, 0},
    {"Maximum", nullptr, 0, 0, kTyped, kTyped, 0},
    {"Average", nullptr, 0, 0, kTyped, kTyped, 0},
    {"Count", nullptr, 0, 0, QO_RP_INTEGER, qoivrpt::kNone, 0},
    {nullptr, nullptr, 0, 0, 0, 0, 0},
};
// The leading text and integer types agree with the types the provider gives its first two
// columns.
const Def kRegionStats[] = {
    {"Region Name", nullptr, 0, 0, QO_RP_TEXT, qoivrpt::kNone, 0},
    {"Number of Accesses", nullptr, 0, 0, QO_RP_INTEGER, qoivrpt::kNone, 0},
    {"Minimum", nullptr, 0, 0, kTyped, kTyped, 0},
    {"Maximum", nullptr, 0, 0, kTyped, kTyped, 0},
    {"Average", nullptr, 0, 0, kTyped, kTyped, 0},
    {nullptr, nullptr, 0, 0, 0, 0, 0},
};
const Def kValue[] = {
    {"Minimum", nullptr, 0, 0, kTyped, kTyped, 0},
    {"Maximum", nullptr, 0, 0, kTyped, kTyped, 0},
    {"Average", nullptr, 0, 0, kTyped, kTyped, 0},
    {nullptr, nullptr, 0, 0, 0, 0, 0},
};
// "FOM Value" is the one element here that follows the figure of merit; the coordinates have fixed
// types and units.
const Def kValByPoint[] = {
    {"Latitude", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kAngle, 0},
    {"Longitude", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kAngle, 0},
    {"Altitude", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kDist, 0},
    {"FOM Value", nullptr, 0, 0, kTyped, kTyped, 0},
    {nullptr, nullptr, 0, 0, 0, 0, 0},
};
const Def kStaticSatisfaction[] = {
    {"Percent Satisfied", nullptr, 0, 0, QO_RP_REAL, qoivrpt::kNone, 0},
    {"Area Satisfied", nullptr, 0, 0, QO_RP_REAL, 12, 0},
    {nullptr, nullptr, 0, 0, 0, 0, 0},
};

// A const array at namespace scope is private to its source file unless declared extern, and
// QoFmReportMethods has to reach this one. That function also sets the final order by name, so an
// entry added here stays out of the class's table until its name is in the order list there.
extern const QoTMethod kFomValueProviders[] = {
    {"LatitudeCov", LatitudeCov, 0},
    {"LatitudeValue", LatitudeValue, 0},
    {"LongitudeValue", LongitudeValue, 0},
    {"RegionStats", RegionStats, 0},
    {"Value", Value, 0},
    {"ValByPoint", ValByPoint, 0},
    {"StaticSatisfaction", StaticSatisfaction, 0},
};
// Taken from the array itself, so it follows when entries are added or removed.
extern const int32_t kFomValueProviderCount = static_cast<int32_t>(std::size(kFomValueProviders));

}  // namespace qofmrpt

// Figure-of-merit inspection texts of a picked point or region, and the statistics of
// values over points, regions and bands that they and the reports use.
#include "addons/coverage/fom/QoFmStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "addons/coverage/fom/QoFmDop.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "platform/PxWorkers.h"
#include "units/QoUtUnits.h"

namespace {

// Builds the inspection texts of picked points and regions and works out minimum, maximum, mean
// and spread over points. The two select handlers put the parent's text first and add the type's
// value or its statistics. A single region is walked and folded point by point; region lists and
// bands first gather their points, have ValuesOf work out the values in parallel, and then fold
// them on one thread in the gathered order. Each statistics record carries a mask of what is
// wanted, which must be set before the reset, and is complete only after Finish.
QoTFmDefinition* Fm(QoWord data) { return reinterpret_cast<QoTFmDefinition*>(data); }

// Welford's running mean and spread: no cancellation, and nothing negative under the root.
void Fold(QoTFmStats* s, double v) {
  // Mask bit 1 asks for the minimum, 2 for the maximum, 4 for the mean and 8 for the spread. The
  // spread needs the running mean, so either of the last two bits keeps it up to date.
  ++s->count;
  if (s->mask & 1) s->minimum = std::min(s->minimum, v);
  if (s->mask & 2) s->maximum = std::max(s->maximum, v);
  if (s->mask & 12) {
    const double delta = v - s->mean;
    s->mean += delta / s->count;
    // Uses the mean from before and after this value, so the line above must run first. For 2, 4
    // and 9 the mean goes 2, 3, 5 and m2 goes 0, 2, 26.
    if (s->mask & 8) s->m2 += delta * (v - s->mean);
  }
}

// Divides by count - 1, the sample form: an m2 of 26 over three values gives the root of 13, about
// 3.61. Fewer than two values have no spread and give zero, which also avoids a division by zero.
void Finish(QoTFmStats* s) {
  if (s->count < 2)
    s->stdDev = 0.0;
  else
    s->stdDev = std::sqrt(s->m2 / (s->count - 1));
  if (!(s->mask & 12)) s->mean = 0.0;
}

// Stops at the first value that fails, without folding it. The loops test err from the start, so
// it must be zero on entry.
void Walk(double t, const QoTCvRegion* r, int32_t level, QoTFmValueFn fn, void* data, QoTFmStats* s,
          QoErr& err) {
  for (int32_t i = 0; r->levels && i < r->levels->count && !err; ++i) {
    auto* l = static_cast<QoTCvLevel*>(r->levels->entries[i]);
    // Leaving the loop here relies on the levels being listed by rising number.
    if (l->number > level) break;
    if (l->kind != 1) continue;
    for (int32_t k = 0; l->items && k < l->items->count && !err; ++k) {
      auto* p = static_cast<QoTCvPoint*>(l->items->entries[k]);
      if (!(p->flags & QO_CV_ACTIVE)) continue;
      const double v = fn(t, p, data, err);
      if (!err) Fold(s, v);
    }
  }
}

std::string ParentText(const char* path, const char* message, QoWord arg) {
  const std::string parent = [&] {
    std::string p = path ? path : "";
    for (int k = 0; k < 2 && !p.empty(); ++k) p = p.substr(0, p.rfind('/'));
    return p;
  }();
  QoErr e = 0;
  // The handler's text is copied into a string and then freed here, also when the call reported an
  // error.
  char* text = reinterpret_cast<char*>(ExecFirst(parent.c_str(), QO_LOCAL, message, arg, e));
  std::string out = text && !e ? text : "";
  QoErr fe = 0;
  QoMMemFree(text, fe);
  // Takes off one of two closing line ends, so that the lines added by the select handlers follow
  // without a blank one: "a\n\n" becomes "a\n".
  if (out.size() > 2 && out.compare(out.size() - 2, 2, "\n\n") == 0) out.pop_back();
  return out;
}

// Asks the object for the data its type's static value function wants, by a message made of the
// type's name and "StaticData". Null means that no handler answers it or that the handler gave
// nothing. The type must be set, which both callers check first. The time is passed by address and
// lives only for the call.
void* TypeData(const char* path, const QoTFmDefinition* fm) {
  double t = HUGE_VAL;
  const std::string msg = std::string(fm->type->name) + "StaticData";
  QoErr e = 0;
  if (!QoUtHasHandler(path, QO_UPLOCAL, msg.c_str(), e)) return nullptr;
  e = 0;
  return reinterpret_cast<void*>(
      ExecFirst(path, QO_UPLOCAL, msg.c_str(), reinterpret_cast<QoWord>(&t), e));
}

// The value in the unit the object shows its dimension in, with that unit's abbreviation;
// false for a dimension without a unit.
bool InCurrentUnit(const char* path, int32_t dim, double& v, std::string& abbrev) {
  if (dim == 6) return false;
  QoErr e = 0;
  auto* set = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "CurrUnits", 0, e));
  if (!set || e) return false;
  const int32_t to = QoUtUnitsGetUnitInSet(dim, set, e);
  const int32_t from = QoUtUnitsGetInternalUnit(dim, e);
  if (e || to < 0) return false;
  // Converted into a separate variable, so a failure leaves v as it was and the caller can print
  // it without a unit.
  double out = v;
  QoUtUnitsConvert(&v, from, &out, to, e);
  if (e) return false;
  v = out;
  char* a = QoUtUnitsGetSetAbbrev(dim, set, e);
  abbrev = a ? a : "";
  QoErr fe = 0;
  QoMMemFree(a, fe);
  return true;
}

// The format must take the label, a double and, when a unit is given, a second string, in that
// order. Text beyond 511 characters is cut off.
std::string Format(const char* fmt, const char* label, double v, const char* unit = nullptr) {
  char buf[512];
  if (unit)
    std::snprintf(buf, sizeof buf, fmt, label, v, unit);
  else
    std::snprintf(buf, sizeof buf, fmt, label, v);
  return buf;
}
// The cast drops any fraction and gives the int that %d in the format needs.
std::string FormatInt(const char* fmt, const char* label, double v) {
  char buf[512];
  std::snprintf(buf, sizeof buf, fmt, label, static_cast<int>(v));
  return buf;
}

// Without a type or a static value function the result is just the parent's text and a line end.
// The value is asked for at HUGE_VAL, the time used throughout for static values.
QoWord PointSelect(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTCvPoint*>(arg);
  QoTFmDefinition* fm = Fm(data);
  if (!p || !fm) return 0;
  std::string text = ParentText(path, "PointSelectMessage", arg);
  if (fm->type && fm->type->staticFn) {
    void* td = TypeData(path, fm);
    QoErr ve = 0;
    double v = fm->type->staticFn(HUGE_VAL, p, td, ve);
    const char* label = fm->type->label;
    std::string unit;
    // Kind 0 is a yes or no answer, where anything above zero counts as satisfied; kind 1 is a
    // whole number; the others are real numbers, shown in the current unit if there is one.
    if (fm->type->valueKind == 0)
      text += std::string(label) + (v > 0 ? " is satisfied\n" : " is not satisfied\n");
    else if (fm->type->valueKind == 1)
      text += FormatInt("The value of %s is %d\n", label, v);
    else if (InCurrentUnit(path, fm->type->dimension, v, unit))
      text += Format("The value of %s is %lf %s\n", label, v, unit.c_str());
    else
      text += Format("The value of %s is %lf\n", label, v);
  }
  text += "\n";
  return reinterpret_cast<QoWord>(QoDbNewText(text, err));
}

// Works like PointSelect, but gives statistics over the region's points. A yes or no type gets
// none.
QoWord RegionSelect(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* r = reinterpret_cast<QoTCvRegion*>(arg);
  QoTFmDefinition* fm = Fm(data);
  if (!r || !fm) return 0;
  std::string text = ParentText(path, "RegionSelectMessage", arg);
  if (fm->type && fm->type->staticFn && fm->type->valueKind != 0) {
    // the point-derived accesses stand in for the region's own while the statistics run;
    // they are put back on every way out
    struct Swap {
      QoTCvRegion* r;
      QoTList* kept;
      explicit Swap(QoTCvRegion* region) : r(region), kept(region->accesses) {
        r->accesses = r->pointAccesses;
      }
      ~Swap() { r->accesses = kept; }
    } swap(r);
    // Fetched after the swap, so the type's data handler also sees the point-derived accesses.
    void* td = TypeData(path, fm);
    QoTFmStats s{};
    // 7 is 1 + 2 + 4: minimum, maximum and mean, without the spread.
    s.mask = 7;
    QoErr se = 0;
    // Without a parent, 100 serves as the level limit.
    const int32_t level = fm->parent ? fm->parent->grid.computedLevel : 100;
    QoFmRegionStats(HUGE_VAL, r, level, fm->type->staticFn, td, &s, se);
    const char* label = fm->type->label;
    std::string unit;
    double mn = s.minimum, mx = s.maximum, av = s.mean;
    if (fm->type->valueKind == 1) {
      text += FormatInt("The minimum value of %s is %d\n", label, mn);
      text += FormatInt("The maximum value of %s is %d\n", label, mx);
      text += Format("The average value of %s is %lf\n", label, av);
    } else if (fm->type->dimension != 6 && InCurrentUnit(path, fm->type->dimension, mn, unit)) {
      InCurrentUnit(path, fm->type->dimension, mx, unit);
      InCurrentUnit(path, fm->type->dimension, av, unit);
      text += Format("The minimum value of %s is %lf %s\n", label, mn, unit.c_str());
      text += Format("The maximum value of %s is %lf %s\n", label, mx, unit.c_str());
      text += Format("The average value of %s is %lf %s\n", label, av, unit.c_str());
    } else {
      text += Format("The minimum value of %s is %lf\n", label, mn);
      text += Format("The maximum value of %s is %lf\n", label, mx);
      text += Format("The average value of %s is %lf\n", label, av);
    }
  }
  text += "\n";
  return reinterpret_cast<QoWord>(QoDbNewText(text, err));
}

// Each handler asks the parent for a message of the same name as its own, so a text grows from the
// parent's downwards.
constexpr QoTMethod kTexts[] = {
    {"PointSelectMessage", PointSelect, 0},
    {"RegionSelectMessage", RegionSelect, 0},
};

}  // namespace

void QoFmStatsReset(QoTFmStats* s) {
  // The mask is the caller's input and has to survive the clearing.
  const int32_t mask = s->mask;
  *s = QoTFmStats{};
  s->mask = mask;
  // The infinities make the first value replace both. With no values they stay, so check count
  // before using them.
  s->minimum = HUGE_VAL;
  s->maximum = -HUGE_VAL;
}

void QoFmRegionStats(double t, const QoTCvRegion* r, int32_t level, QoTFmValueFn fn, void* data,
                     QoTFmStats* s, QoErr& err) {
  err = 0;
  if (!r || !fn || !s) return void(err = QO_CV_ERR_ARG);
  QoFmStatsReset(s);
  Walk(t, r, level, fn, data, s, err);
  // Runs after a failed walk too: s then covers the points ahead of the failing one, and err tells
  // of the failure.
  Finish(s);
}

namespace {

// The active points of the region's levels up to `level`, in the walk's order.
void AddActive(const QoTCvRegion* r, int32_t level, std::vector<const QoTCvPoint*>& out) {
  // Level limit, kind and active flag must be tested just as in Walk, or the statistics of a list
  // would cover other points than those of a single region.
  for (int32_t i = 0; r->levels && i < r->levels->count; ++i) {
    auto* l = static_cast<QoTCvLevel*>(r->levels->entries[i]);
    if (l->number > level) break;
    if (l->kind != 1) continue;
    for (int32_t k = 0; l->items && k < l->items->count; ++k) {
      auto* p = static_cast<const QoTCvPoint*>(l->items->entries[k]);
      if (p->flags & QO_CV_ACTIVE) out.push_back(p);
    }
  }
}

// Each value keeps its own error, so the threads share no error variable and the fold can tell
// later where to stop.
struct PointValue {
  double value;
  QoErr err;
};

// The value of every point, worked out in blocks on the threads (the DOP's on this one: it
// asks the scenario) and, in a spread run, shared out among the processes.
std::vector<PointValue> ValuesOf(double t, const std::vector<const QoTCvPoint*>& points,
                                 QoTFmValueFn fn, void* data) {
  std::vector<PointValue> values(points.size(), PointValue{0.0, 0});
  std::vector<double> cost(points.size());
  // An estimate of the work per point, handed over for sharing out the records.
  for (size_t i = 0; i < points.size(); ++i) cost[i] = QoCvPointWork(points[i]);
  const bool anywhere = fn != QoFmDopValueAt && fn != QoFmDopStaticValue;
  QoCvSpreadRecords<PointValue>(
      "the figure-of-merit values of " + std::to_string(points.size()) + " points", values, cost,
      [&](size_t begin, size_t end) {
        constexpr size_t kBlock = 256;
        // Rounds up to whole blocks: 600 points give (600 + 255) / 256 = 3 jobs, of 256, 256 and
        // 88 points. No more threads are asked for than there are jobs, but at least one.
        const auto jobs = static_cast<int32_t>((end - begin + kBlock - 1) / kBlock);
        PxWorkers workers(anywhere ? std::max(1, std::min(QoCvThreadCount(), jobs)) : 1);
        workers.Run(jobs, [&](int32_t job, int32_t) {
          const size_t from = begin + static_cast<size_t>(job) * kBlock;
          for (size_t i = from; i < std::min(end, from + kBlock); ++i) {
            QoErr e = 0;
            // Each job writes only the slots of its own block, so no lock is needed. The value
            // function is called from several threads with the same data pointer and has to allow
            // for that, unless it is one of the two DOP functions.
            values[i].value = fn(t, points[i], data, e);
            values[i].err = e;
          }
        });
      });
  return values;
}

}  // namespace

void QoFmRegionListStats(double t, const QoTList* regions, int32_t level, QoTFmValueFn fn,
                         void* data, QoTFmStats* s, QoErr& err) {
  err = 0;
  if (!s) return void(err = QO_CV_ERR_RESULT);
  QoFmStatsReset(s);
  // Missing regions or a missing value function is no error: the result is an empty record with
  // count 0.
  if (regions && fn) {
    std::vector<const QoTCvPoint*> points;
    for (int32_t i = 0; i < regions->count; ++i)
      AddActive(static_cast<const QoTCvRegion*>(regions->entries[i]), level, points);
    // folded in the walk's order, up to the first point whose value failed
    for (const PointValue& v : ValuesOf(t, points, fn, data)) {
      // Values after the failing one have been worked out too, but are left out of the result.
      if ((err = v.err)) break;
      Fold(s, v.value);
    }
  }
  Finish(s);
}

namespace {

bool InBand(const QoTUtInterval* b, double x) { return QoFmInInterval(b, x); }

struct BandWalk {
  const QoTList* bands;
  bool sorted = true;  // by start: searched by halves, else one by one
  // the points of a level share their coordinates row by row: the last lookup is kept
  double lastCoord = std::nan("");
  int32_t lastBand = -1;
  // Returns the index of the band holding x, or -1. The first call cannot hit the remembered
  // lookup, because NaN equals nothing.
  int32_t Band(double x) {
    if (x == lastCoord) return lastBand;
    lastCoord = x;
    lastBand = -1;
    // bands are sorted by start: a binary search for the last band starting at or before x,
    // then back over the ones that may still hold it (a shared edge falls in the first)
    int32_t lo = 0, hi = bands->count;
    // Unsorted bands skip the search, and the loop at the end then looks through all of them.
    if (!sorted) lo = hi;
    while (lo < hi) {
      const int32_t mid = (lo + hi) / 2;
      if (static_cast<const QoTUtInterval*>(bands->entries[mid])->start <= x)
        lo = mid + 1;
      else
        hi = mid;
    }
    // Runs from the front, so the lowest index wins where bands overlap; those from lo on start
    // after x. With starts 0, 10 and 20 and x = 15 the search ends at lo = 2, and only the first
    // two are tried.
    for (int32_t i = 0; i < lo; ++i)
      if (InBand(static_cast<const QoTUtInterval*>(bands->entries[i]), x)) return lastBand = i;
    return lastBand;
  }
};

}  // namespace

// Leaves a statistics record in the extra field of each band, replacing the one there. A point
// counts in one band at most, chosen by latitude for selector 0 and by longitude otherwise.
void QoFmBandStats(const QoTList* regions, int32_t level, QoTFmValueFn fn, void* data, int32_t mask,
                   int32_t selector, QoTList* bands, QoErr& err) {
  err = 0;
  if (!regions || !fn || !bands || bands->count == 0) return void(err = QO_CV_ERR_ARG);
  for (int32_t i = 0; i < bands->count; ++i) {
    auto* b = static_cast<QoTUtInterval*>(bands->entries[i]);
    auto* s = QoMMemNew<QoTFmStats>(err);
    if (!s) return;
    s->mask = mask;
    QoFmStatsReset(s);
    QoErr fe = 0;
    // The old record is freed only once the new one exists, so a failed allocation leaves this
    // band as it was. Whatever extra holds must come from the same allocator.
    if (b->extra) QoMMemFree(b->extra, fe);
    b->extra = s;
  }
  BandWalk w{bands};
  // Compares neighbouring starts and stops at the first that falls.
  for (int32_t i = 1; i < bands->count && w.sorted; ++i)
    w.sorted = static_cast<const QoTUtInterval*>(bands->entries[i - 1])->start <=
               static_cast<const QoTUtInterval*>(bands->entries[i])->start;
  // the points in some band region by region in the walk's order, their values worked out
  // together and folded in that order: as the walk does, a region's points stop at the first
  // whose value fails, and the error left is the last region's
  std::vector<QoTCvPoint*> points;
  std::vector<const QoTCvPoint*> inBand;
  std::vector<int32_t> band;
  std::vector<size_t> ends;
  for (int32_t i = 0; i < regions->count; ++i) {
    points.clear();
    QoErr e = 0;
    QoCvWalkRegionPoints(HUGE_VAL, static_cast<QoTCvRegion*>(regions->entries[i]), level,
                         QoCvCollectPoint, &points, e);
    for (const QoTCvPoint* p : points) {
      const int32_t b = w.Band(selector == 0 ? p->latitude : p->longitude);
      // Points outside the bands are dropped here, before any value is worked out for them.
      if (b < 0) continue;
      inBand.push_back(p);
      band.push_back(b);
    }
    // Marks where the region's points end in the joined list: regions with 3, 0 and 2 points give
    // 3, 3 and 5.
    ends.push_back(inBand.size());
  }
  const std::vector<PointValue> values = ValuesOf(HUGE_VAL, inBand, fn, data);
  size_t k = 0;
  for (size_t end : ends) {
    err = 0;
    for (; k < end && !(err = values[k].err); ++k)
      Fold(static_cast<QoTFmStats*>(static_cast<QoTUtInterval*>(bands->entries[band[k]])->extra),
           values[k].value);
    // Jumps over the rest of a region whose value failed. If the second of its three points fails,
    // the first stays folded and k moves to 3, where the next region begins.
    k = end;
  }
  for (int32_t i = 0; i < bands->count; ++i)
    Finish(static_cast<QoTFmStats*>(static_cast<QoTUtInterval*>(bands->entries[i])->extra));
}

// A walk callback that adds one record per active point to the list in data. Inactive points and
// missing arguments are passed over with err zero.
void QoFmCollectValue(double t, void* item, void* data, QoErr& err) {
  err = 0;
  auto* c = static_cast<QoTFmCollect*>(data);
  auto* p = static_cast<QoTCvPoint*>(item);
  if (!c || !p || !c->fn || !c->list || !(p->flags & QO_CV_ACTIVE)) return;
  const double v = c->fn(t, p, c->data, err);
  if (err) return;
  auto* r = QoMMemNew<QoTFmPointValue>(err);
  // The record points to the grid's own point, which must outlive the list.
  if (!r) return;
  *r = {v, p};
  QoUtListAddEntry(r, c->list, err);
}

// Orders by latitude, then longitude. Differences up to 1e-9 count as equal, so points of one row
// whose latitudes differ by 1e-10 through rounding are still ordered by longitude.
int QoFmLatLonCompare(const void* a, const void* b) {
  const QoTCvPoint* p = static_cast<const QoTFmPointValue*>(a)->point;
  const QoTCvPoint* q = static_cast<const QoTFmPointValue*>(b)->point;
  if (std::fabs(p->latitude - q->latitude) > 1e-9) return p->latitude < q->latitude ? -1 : 1;
  if (std::fabs(p->longitude - q->longitude) > 1e-9) return p->longitude < q->longitude ? -1 : 1;
  return 0;
}

// Frees the record only; the point it refers to is not its own.
void QoFmLatLonFree(void* v, QoErr& err) { QoMMemFree(v, err); }

const QoTMethod* QoFmTextMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kTexts));
  return kTexts;
}

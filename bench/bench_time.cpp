// Calendar, Julian date and epoch-second conversions; interval-list set operations.
#include <benchmark/benchmark.h>

#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "time/QoUtDate.h"
#include "time/QoUtInterval.h"

namespace {

// Calendar -> epoch seconds -> calendar over dates spread across two centuries.
void BM_CalendarEpSecRoundTrip(benchmark::State& state) {
  QoErr err;
  QoTUtDate in{1950, 0, 0, 0, 0, 0, nullptr, 0};
  QoTUtDate out{};
  int i = 0;
  for (auto _ : state) {
    in.year = 1950 + (i % 200);
    in.month = i % 12;
    in.day = i % 28;
    in.second = (i % 86400) * 0.5;
    double s = QoUtDateCalToEpSec(&in, err);
    QoUtDateEpSecToCal(s, &out, err);
    benchmark::DoNotOptimize(out.second);
    ++i;
  }
  QoUtDateFreeZone(&out);
}
BENCHMARK(BM_CalendarEpSecRoundTrip);

// Julian date -> calendar -> Julian date, near and far from the present.
void BM_JDCalendarRoundTrip(benchmark::State& state) {
  QoErr err;
  QoTUtDate rec{};
  double jd0 = static_cast<double>(state.range(0));
  int i = 0;
  for (auto _ : state) {
    QoUtDateJDToCal(jd0 + (i % 100000) * 0.37, &rec, err);
    benchmark::DoNotOptimize(QoUtDateCalToJD(&rec, err));
    ++i;
  }
  QoUtDateFreeZone(&rec);
}
BENCHMARK(BM_JDCalendarRoundTrip)->Arg(2451545)->Arg(100000000);

// Epoch seconds -> UTC JD -> epoch seconds through the leap-second lookup.
void BM_EpSecJDRoundTrip(benchmark::State& state) {
  QoErr err;
  double s = 0;
  for (auto _ : state) {
    double jd = QoUtDateEpSecToJD(s, err);
    benchmark::DoNotOptimize(QoUtDateJDToEpSec(jd, err));
    s += 3600.5;
    if (s > 2e9) s = 0;
  }
}
BENCHMARK(BM_EpSecJDRoundTrip);

QoTList* MakeList(int n, double offset, double len) {
  QoErr err;
  QoTList* l = QoUtListCreateSized(n, QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  for (int i = 0; i < n; ++i) {
    auto* e = QoMMemNew<QoTUtInterval>(err);
    *e = {offset + i * 10.0, offset + i * 10.0 + len, QO_INTERVAL_CLOSED, nullptr};
    QoUtListInsertEntry(e, 0, l, err);
  }
  return l;
}

template <void (*Op)(const QoTList*, const QoTList*, QoTList*, QoErr&)>
void BM_IntervalOp(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  QoErr err;
  QoTList* a = MakeList(n, 0.0, 6.0);
  QoTList* b = MakeList(n, 3.0, 5.0);
  QoTList* out = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  for (auto _ : state) {
    Op(a, b, out, err);
    benchmark::DoNotOptimize(out->count);
  }
  state.SetComplexityN(n);
  QoUtListDelete(a, err);
  QoUtListDelete(b, err);
  QoUtListDelete(out, err);
}
BENCHMARK(BM_IntervalOp<QoUtIntervalListUnion>)->Name("BM_IntervalUnion")->Arg(1000)->Arg(10000)->Complexity();
BENCHMARK(BM_IntervalOp<QoUtIntervalListIntersect>)->Name("BM_IntervalIntersect")->Arg(1000)->Arg(10000)->Complexity();

}  // namespace

// Calendar, Julian date and epoch-second conversions; interval-list set operations.
//
// Where a peer exists the program runs both sides in one process, repeated and interleaved,
// and ends with a table of the two medians and their ratio: calendar <-> Julian date against
// ERFA's eraCal2jd and eraJd2cal, interval union and intersection against a plain
// sorted-vector merge of the same two inputs. "allocs" counts heap allocations per
// iteration (all of them, C and C++), measured after one warming call.
#include <benchmark/benchmark.h>
#include <erfa.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "BenchAllocs.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "time/QoUtDate.h"
#include "time/QoUtInterval.h"

namespace {

// ---------------------------------------------------------------- calendar and Julian date

constexpr int kDates = 1024;

// UTC dates from 1950 to 2089 with a time of day, as the conversions write them.
struct Dates {
  std::vector<QoTUtDate> recs;
  std::vector<double> jds;
  Dates() {
    QoErr err;
    for (int i = 0; i < kDates; ++i) {
      double jd = 2433282.5 + (i * 35.613 + i * i * 0.0137);
      QoTUtDate r{};
      QoUtDateJDToCal(jd, &r, err);
      recs.push_back(r);
      jds.push_back(jd);
    }
  }
};
const Dates& TheDates() {
  static Dates d;
  return d;
}

// Runs fn over the dates in turn, after one warming call, and counts the allocations.
template <class Fn>
void OverDates(benchmark::State& state, Fn fn) {
  fn(TheDates(), 0);
  long before = g_allocs;
  int i = 0;
  for (auto _ : state) {
    fn(TheDates(), i);
    i = (i + 1) & (kDates - 1);
  }
  CountAllocs(state, before);
}

void BM_CalToJD(benchmark::State& state) {
  QoErr err;
  OverDates(state, [&](const Dates& d, int i) {
    benchmark::DoNotOptimize(QoUtDateCalToJD(&d.recs[i], err));
  });
}
BENCHMARK(BM_CalToJD);

// The same calendar dates through ERFA, the time of day added as a fraction.
void BM_Erfa_Cal2jd(benchmark::State& state) {
  OverDates(state, [](const Dates& d, int i) {
    const QoTUtDate& r = d.recs[i];
    double djm0, djm;
    eraCal2jd(r.year, r.month + 1, static_cast<int>(r.day) + 1, &djm0, &djm);
    benchmark::DoNotOptimize(djm0 + djm + (r.hour * 3600.0 + r.minute * 60.0 + r.second) / 86400.0);
  });
}
BENCHMARK(BM_Erfa_Cal2jd);

void BM_JDToCal(benchmark::State& state) {
  QoErr err;
  QoTUtDate out{};
  OverDates(state, [&](const Dates& d, int i) {
    QoUtDateJDToCal(d.jds[i], &out, err);
    benchmark::DoNotOptimize(out.second);
  });
  QoUtDateFreeZone(&out);
}
BENCHMARK(BM_JDToCal);

void BM_Erfa_Jd2cal(benchmark::State& state) {
  OverDates(state, [](const Dates& d, int i) {
    int y, m, dd;
    double fd;
    eraJd2cal(d.jds[i], 0.0, &y, &m, &dd, &fd);
    benchmark::DoNotOptimize(fd);
    benchmark::DoNotOptimize(y);
  });
}
BENCHMARK(BM_Erfa_Jd2cal);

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

// ---------------------------------------------------------------- interval lists

// n closed intervals [offset + 10 i, offset + 10 i + len]: with the two lists below every
// element of one overlaps one of the other, so union and intersection each give n.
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
  Op(a, b, out, err);
  long before = g_allocs;
  for (auto _ : state) {
    Op(a, b, out, err);
    benchmark::DoNotOptimize(out->count);
  }
  CountAllocs(state, before);
  if (out->count != n) state.SkipWithError("wrong result count");
  state.SetComplexityN(n);
  QoUtListDelete(a, err);
  QoUtListDelete(b, err);
  QoUtListDelete(out, err);
}

// The floor: the same two inputs as sorted vectors, merged by start into a reused vector.
void BM_MergeFloor(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  struct Iv {
    double s, e;
  };
  std::vector<Iv> a, b, out;
  for (int i = 0; i < n; ++i) {
    a.push_back({i * 10.0, i * 10.0 + 6.0});
    b.push_back({3.0 + i * 10.0, 3.0 + i * 10.0 + 5.0});
  }
  out.reserve(2 * n);
  long before = g_allocs;
  for (auto _ : state) {
    out.clear();
    std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out),
               [](const Iv& x, const Iv& y) { return x.s < y.s; });
    benchmark::DoNotOptimize(out.data());
  }
  CountAllocs(state, before);
  state.SetComplexityN(n);
}

#define INTERVAL_SIZES RangeMultiplier(4)->Range(256, 65536)->Complexity(benchmark::oN)
BENCHMARK(BM_IntervalOp<QoUtIntervalListUnion>)->Name("BM_IntervalUnion")->INTERVAL_SIZES;
BENCHMARK(BM_IntervalOp<QoUtIntervalListIntersect>)->Name("BM_IntervalIntersect")->INTERVAL_SIZES;
BENCHMARK(BM_MergeFloor)->INTERVAL_SIZES;

// ---------------------------------------------------------------- medians side by side

// Keeps the median of every benchmark while the console shows the usual output.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  MedianReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}
  std::map<std::string, double> medians;  // run name -> median ns per iteration
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        medians[r.run_name.str()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

struct Pair {
  std::string ours, peer;
};

std::vector<Pair> Pairs() {
  std::vector<Pair> p = {{"BM_CalToJD", "BM_Erfa_Cal2jd"}, {"BM_JDToCal", "BM_Erfa_Jd2cal"}};
  for (int n = 256; n <= 65536; n *= 4) {
    std::string size = "/" + std::to_string(n);
    p.push_back({"BM_IntervalUnion" + size, "BM_MergeFloor" + size});
    p.push_back({"BM_IntervalIntersect" + size, "BM_MergeFloor" + size});
  }
  return p;
}

void PrintPairs(const MedianReporter& rep) {
  std::printf("\n%-28s %14s %-22s %14s %8s\n", "ours", "median", "peer", "median", "ratio");
  for (const Pair& p : Pairs()) {
    auto a = rep.medians.find(p.ours), b = rep.medians.find(p.peer);
    if (a == rep.medians.end() || b == rep.medians.end()) continue;
    std::printf("%-28s %11.1f %s %-22s %11.1f %s %8.2f\n", p.ours.c_str(), a->second,
                benchmark::GetTimeUnitString(benchmark::kNanosecond), p.peer.c_str(), b->second,
                benchmark::GetTimeUnitString(benchmark::kNanosecond), a->second / b->second);
  }
}

}  // namespace

// Repeated, interleaved runs by default, so that both sides of a pair see the same machine;
// flags given on the command line come later and win.
int main(int argc, char** argv) {
  std::vector<char*> args = {argv[0]};
  static char reps[] = "--benchmark_repetitions=5";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char aggregates[] = "--benchmark_report_aggregates_only=true";
  args.insert(args.end(), {reps, interleave, aggregates});
  args.insert(args.end(), argv + 1, argv + argc);
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  MedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  PrintPairs(rep);
  benchmark::Shutdown();
  return 0;
}

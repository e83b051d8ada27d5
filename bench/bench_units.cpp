// Unit conversion and date formatting over the whole catalogue.
#include <benchmark/benchmark.h>

#include <vector>

#include "time/QoUtDateText.h"
#include "units/QoUtUnits.h"
#include "units/QoUtUnitsCatalog.h"

namespace {

struct Catalogue {
  Catalogue() {
    QoErr err;
    QoPyxInitUnits(err);
  }
  ~Catalogue() { QoUtUnitsResetForTest(); }
};

// 1 000 000 distances from statute miles to kilometres, one call each.
void BM_Convert1M(benchmark::State& state) {
  Catalogue c;
  std::vector<double> in(1000000), out(in.size());
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<double>(i) * 0.37;
  for (auto _ : state) {
    QoErr err = 0;
    for (size_t i = 0; i < in.size(); ++i) QoUtUnitsConvert(&in[i], 1, &out[i], 4, err);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_Convert1M)->Unit(benchmark::kMillisecond);

// 100 000 epoch-second values written as Gregorian UTC text, spread over 30 years.
void BM_FormatUTCG100k(benchmark::State& state) {
  Catalogue c;
  char text[QO_UT_TEXT_SIZE];
  for (auto _ : state) {
    QoErr err = 0;
    for (int i = 0; i < 100000; ++i) {
      double v = 1.0e9 + i * 9467.123;
      QoUtDateToTextUTCG(&v, text, err);
      benchmark::DoNotOptimize(text);
    }
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_FormatUTCG100k)->Unit(benchmark::kMillisecond);

// The same through the text conversion that callers use (EpSec text to UTCG text).
void BM_DateConvertUTCG100k(benchmark::State& state) {
  Catalogue c;
  char text[QO_UT_TEXT_SIZE];
  for (auto _ : state) {
    QoErr err = 0;
    for (int i = 0; i < 100000; ++i) {
      QoUtDateConvert(QoUtRealToString(1.0e9 + i * 9467.123), QO_DATE_EPSEC, text, QO_DATE_UTCG,
                      err);
      benchmark::DoNotOptimize(text);
    }
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_DateConvertUTCG100k)->Unit(benchmark::kMillisecond);

}  // namespace

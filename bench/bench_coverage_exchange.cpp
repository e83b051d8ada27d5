// The coverage exchange's block of points as another process of a spread run receives it: the
// day grid's points (a Global 1-degree grid, 24 assets, at rest in the store) packed as one
// process packs its block, and read as the program reads it (each part's checksum, then the
// stores put in place as they came), beside the two checks a received store could be given: the
// checksums alone (zlib's CRC-32), and every store decoded once on arrival. Four sizes of block:
// an eighth, a quarter, half and all of the grid's points.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "BenchCoverageGrid.h"
#include "addons/coverage/QoCov.h"

namespace {

struct World {
  QoTCvDefinition d{};
  std::vector<QoTCvPoint*> points;
  std::vector<QoWord> objects;
  World() {
    QoErr e = 0;
    QoCvRegisterAll(e);
    benchcov::BuildDayGrid(d, points, [](int a) { return static_cast<QoWord>(a); });
    for (int a = 1; a <= 24; ++a) objects.push_back(static_cast<QoWord>(a));
  }
};

World& W() {
  static World w;
  return w;
}

// The block of the grid's first points (an eighth of them times the argument), packed.
struct Block {
  std::vector<QoTCvPoint*> sent;
  std::vector<uint8_t> bytes;
};
Block Packed(const benchmark::State& state) {
  World& w = W();
  Block b;
  const size_t n = w.points.size() * static_cast<size_t>(state.range(0)) / 8;
  b.sent.assign(w.points.begin(), w.points.begin() + static_cast<std::ptrdiff_t>(n));
  std::string why;
  QoCvSpreadPackForTest({}, b.sent, true, w.objects, b.bytes, why);
  return b;
}

void Count(benchmark::State& state, const Block& b) {
  state.counters["points"] = static_cast<double>(b.sent.size());
  state.counters["bytes"] = static_cast<double>(b.bytes.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.bytes.size()));
}

// The block read into points of their own, as the program reads another process's.
void ReadInto(const Block& b, std::vector<QoTCvPoint>& into, benchmark::State& state) {
  std::vector<QoTCvPoint*> refs;
  for (QoTCvPoint& p : into) refs.push_back(&p);
  std::string why;
  if (!QoCvSpreadReadForTest(b.bytes.data(), b.bytes.size(), {}, refs, W().objects, why))
    state.SkipWithError(("the block did not read: " + why).c_str());
}

void Clear(std::vector<QoTCvPoint>& into) {
  for (QoTCvPoint& p : into) QoCvClearPoint(&p);
}

void BM_BlockRead(benchmark::State& state) {
  const Block b = Packed(state);
  std::vector<QoTCvPoint> into(b.sent.size());
  for (auto _ : state) {
    ReadInto(b, into, state);
    state.PauseTiming();
    Clear(into);
    state.ResumeTiming();
  }
  Count(state, b);
}

void BM_BlockChecksums(benchmark::State& state) {
  const Block b = Packed(state);
  for (auto _ : state) {
    uLong crc = crc32_z(crc32_z(0, nullptr, 0), b.bytes.data(), b.bytes.size());
    benchmark::DoNotOptimize(crc);
  }
  Count(state, b);
}

void BM_BlockStoresDecoded(benchmark::State& state) {
  const Block b = Packed(state);
  std::vector<QoTCvPoint> into(b.sent.size());
  ReadInto(b, into, state);
  int64_t accesses = 0;
  for (auto _ : state)
    for (const QoTCvPoint& p : into) {
      const QoTList* l = QoCvPointAccesses(&p);
      accesses += l ? l->count : 0;
    }
  benchmark::DoNotOptimize(accesses);
  Clear(into);
  Count(state, b);
}

BENCHMARK(BM_BlockRead)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockChecksums)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockStoresDecoded)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace

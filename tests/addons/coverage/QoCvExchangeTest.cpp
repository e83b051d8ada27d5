// What the processes of a spread coverage run send each other, as another process receives
// it: the block of a level's regions and points, and Percent Coverage's runs of samples. Valid
// blocks made by the real packers read as they were sent; thousands of seeded mutants of them
// (bits flipped, cut short, words and counts written over them huge, negative or past the end)
// either read into accesses that hold together or are refused with a reason, the receiver's
// items left as they were, no allocation larger than the message allows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "addons/coverage/QoCov.h"
#include "addons/coverage/reports/QoCvRpt.h"
#include "fuzz/ExchangeFuzzSupport.h"
#include "support/PyxTestMutate.h"

namespace {

using pyxexchange::SpreadItems;

constexpr size_t kMutantsPerSeed = 1000;
// No message here is over a few hundred bytes: an allocation of more than this was sized from
// a count read, not from the bytes there are.
constexpr size_t kMostAllocation = size_t{1} << 20;

TEST(SpreadBlock, ValidBlocksReadAsTheyWereSent) {
  const auto seeds = pyxexchange::SpreadSeeds();
  ASSERT_EQ(seeds.size(), 4u);  // lists and stores, one part and three
  for (size_t k = 0; k < seeds.size(); ++k) {
    SCOPED_TRACE("seed " + std::to_string(k));
    const bool stores = k >= 2;
    SpreadItems into(pyxexchange::kSpreadLists, pyxexchange::kSpreadPoints);
    pyxexchange::FillSentinels(into);
    std::string why;
    ASSERT_TRUE(QoCvSpreadReadForTest(seeds[k].data(), seeds[k].size(), into.listRefs,
                                      into.pointRefs, pyxexchange::SpreadObjects(), why))
        << why;
    EXPECT_EQ(into.Read(), pyxexchange::SpreadSentValues(stores));
    // the stores are put in place as they came
    for (size_t i = 0; i < into.points.size(); ++i) {
      size_t size = 0;
      EXPECT_EQ(QoCvRestStore(&into.points[i], size) != nullptr, stores) << "point " << i;
    }
    EXPECT_EQ(pyxexchange::CheckSpreadBlock(seeds[k].data(), seeds[k].size(), false), "");
  }
  // the step function alone names no asset; with the lists every access has its own
  const auto& rest = pyxexchange::SpreadSentValues(true);
  ASSERT_TRUE(rest[pyxexchange::kSpreadLists + 5].has_value());
  EXPECT_EQ(std::get<3>(rest[pyxexchange::kSpreadLists + 5]->front()), 0u);
  EXPECT_EQ(
      std::get<3>(pyxexchange::SpreadSentValues(false)[pyxexchange::kSpreadLists + 5]->front()),
      pyxexchange::SpreadObjects()[0]);
}

// A store damaged on its way reads as no access once it is in place: the block is refused where
// it arrives, the part named, and the points keep what they had.
TEST(SpreadBlock, AStoreDamagedOnItsWayIsRefusedWhereItArrives) {
  const auto seeds = pyxexchange::SpreadSeeds();
  ASSERT_EQ(seeds.size(), 4u);
  const std::vector<uint8_t>& sent = seeds[3];  // the stores, in three parts
  // every bit of the parts' bytes flipped in turn: they follow the heading's words (the form,
  // the objects' number and indices, the parts' number and each part's count, size, checksum)
  const size_t heading = 8 * (3 + pyxexchange::SpreadObjects().size() + 3 * 3);
  ASSERT_GT(sent.size(), heading + 100);
  size_t refused = 0, cases = 0;
  for (size_t at = heading; at < sent.size(); ++at)
    for (int bit = 0; bit < 8; ++bit) {
      std::vector<uint8_t> b = sent;
      b[at] = static_cast<uint8_t>(b[at] ^ (1u << bit));
      SpreadItems into(pyxexchange::kSpreadLists, pyxexchange::kSpreadPoints);
      pyxexchange::FillSentinels(into);
      const auto before = into.Read();
      std::string why;
      ++cases;
      if (QoCvSpreadReadForTest(b.data(), b.size(), into.listRefs, into.pointRefs,
                                pyxexchange::SpreadObjects(), why))
        continue;
      ++refused;
      EXPECT_EQ(into.Read(), before);
      if (refused == 1) {
        EXPECT_NE(why.find("do not match their checksum"), std::string::npos) << why;
      }
    }
  EXPECT_EQ(cases, 8 * (sent.size() - heading));
  EXPECT_EQ(refused, cases);
}

TEST(SpreadBlock, BlocksOfTheWrongShapeAreRefusedWithTheirReason) {
  const auto seeds = pyxexchange::SpreadSeeds();
  ASSERT_EQ(seeds.size(), 4u);
  const struct {
    const char* what;
    size_t lists, points;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"nothing", 2, 6, {}, "ends before its form"},
      {"a form of none", 2, 6, std::vector<uint8_t>(8, 7), "ends before its form"},
      {"one point more expected", 2, 7, seeds[2], "holds 8 items where 9 were expected"},
      {"one point fewer expected", 2, 5, seeds[3], "hold more items"},
      {"cut in its heading", 2, 6, std::vector<uint8_t>(seeds[1].begin(), seeds[1].begin() + 20),
       "ends before its parts"},
      {"a byte after its parts", 2, 6,
       [&] {
         auto b = seeds[0];
         b.push_back(0);
         return b;
       }(),
       "do not add up"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SpreadItems into(c.lists, c.points);
    pyxexchange::FillSentinels(into);
    const auto before = into.Read();
    std::string why;
    EXPECT_FALSE(QoCvSpreadReadForTest(c.bytes.data(), c.bytes.size(), into.listRefs,
                                       into.pointRefs, pyxexchange::SpreadObjects(), why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_EQ(into.Read(), before);
  }
}

// Each mutant is read as it came (its checksums then refuse what changed in a part) and with
// checksums made for its bytes, so that the reading of every part is driven too.
TEST(SpreadBlock, MutantsReadWholeOrAreRefused) {
  const auto seeds = pyxexchange::SpreadSeeds();
  ASSERT_EQ(seeds.size(), 4u);
  pyxtest::Mutator mutate(0x5eed0113);
  size_t cases = 0, read = 0, readResealed = 0;
  pyxtest::LargestAllocation largest;
  for (const auto& seed : seeds)
    for (size_t k = 0; k < kMutantsPerSeed; ++k) {
      pyxtest::Mutant m = mutate.Next(seed);
      ++cases;
      std::string fault = pyxexchange::CheckSpreadBlock(m.bytes.data(), m.bytes.size(), false);
      EXPECT_EQ(fault, "") << m.what;
      SpreadItems probe(pyxexchange::kSpreadLists, pyxexchange::kSpreadPoints);
      std::string why;
      read += QoCvSpreadReadForTest(m.bytes.data(), m.bytes.size(), probe.listRefs, probe.pointRefs,
                                    pyxexchange::SpreadObjects(), why);
      if (!pyxexchange::Reseal(m.bytes)) continue;
      fault = pyxexchange::CheckSpreadBlock(m.bytes.data(), m.bytes.size(), true);
      EXPECT_EQ(fault, "") << m.what << " (checksums made again)";
      SpreadItems again(pyxexchange::kSpreadLists, pyxexchange::kSpreadPoints);
      readResealed += QoCvSpreadReadForTest(m.bytes.data(), m.bytes.size(), again.listRefs,
                                            again.pointRefs, pyxexchange::SpreadObjects(), why);
    }
  EXPECT_EQ(cases, 4 * kMutantsPerSeed);
  // the mutants reach both ends: some read (a word of the heading no reader uses), most not
  EXPECT_GT(read, 0u);
  EXPECT_LT(read, cases / 4);
  EXPECT_GT(readResealed, read);
  if (largest.Known()) {
    EXPECT_GT(largest.Bytes(), 0u);  // the watch saw the readers' own allocations
    EXPECT_LT(largest.Bytes(), kMostAllocation);
  }
}

// ---- Percent Coverage's runs

TEST(CoverageRuns, ValidBlocksReadAsThePointsRuns) {
  // the samples every 60 s from 0 to 2340: each point's first sample its first access starts at
  // or before, and the [from, to) runs of the samples its accesses hold
  const pyxexchange::RunsRead want{
      {0, 0, 34, 1, 40, 0, 0},
      {{0, 1, 2, 7, 17, 19}, {0, 40}, {34, 40}, {1, 2}, {}, {}, {0, 1, 39, 40}}};
  const auto seeds = pyxexchange::RunSeeds();
  ASSERT_EQ(seeds.size(), 3u);
  for (size_t k = 0; k < seeds.size(); ++k)
    for (int32_t threads : {1, 3}) {
      SCOPED_TRACE("seed " + std::to_string(k) + ", threads " + std::to_string(threads));
      pyxexchange::RunsRead got;
      std::string why;
      ASSERT_TRUE(QoCvRptUnpackRunsForTest(seeds[k].data(), seeds[k].size(), pyxexchange::kRunFirst,
                                           pyxexchange::kRunPoints, pyxexchange::kRunSamples,
                                           threads, got.firstIn, got.runs, why))
          << why;
      EXPECT_EQ(got, want);
    }
  // a block of other points than expected
  std::vector<uint32_t> firstIn;
  std::vector<std::vector<uint32_t>> runs;
  std::string why;
  EXPECT_FALSE(
      QoCvRptUnpackRunsForTest(seeds[0].data(), seeds[0].size(), 0, 8, 40, 1, firstIn, runs, why));
  EXPECT_NE(why.find("holds 7 points where 8 were expected"), std::string::npos) << why;
  EXPECT_FALSE(
      QoCvRptUnpackRunsForTest(seeds[0].data(), seeds[0].size(), 0, 7, 30, 1, firstIn, runs, why));
  EXPECT_NE(why.find("out of the samples"), std::string::npos) << why;
}

TEST(CoverageRuns, MutantsReadInsideTheSamplesOrAreRefused) {
  const auto seeds = pyxexchange::RunSeeds();
  ASSERT_EQ(seeds.size(), 3u);
  pyxtest::Mutator mutate(0x5eed0117);
  size_t cases = 0, read = 0;
  pyxtest::LargestAllocation largest;
  for (const auto& seed : seeds)
    for (size_t k = 0; k < kMutantsPerSeed; ++k) {
      const pyxtest::Mutant m = mutate.Next(seed);
      ++cases;
      const int32_t threads = k % 2 ? 2 : 1;
      EXPECT_EQ(pyxexchange::CheckRunsBlock(m.bytes.data(), m.bytes.size(), threads), "") << m.what;
      pyxexchange::RunsRead got;
      std::string why;
      read += QoCvRptUnpackRunsForTest(m.bytes.data(), m.bytes.size(), pyxexchange::kRunFirst,
                                       pyxexchange::kRunPoints, pyxexchange::kRunSamples, 1,
                                       got.firstIn, got.runs, why);
    }
  EXPECT_EQ(cases, 3 * kMutantsPerSeed);
  EXPECT_GT(read, 0u);
  EXPECT_LT(read, cases);
  if (largest.Known()) {
    EXPECT_GT(largest.Bytes(), 0u);  // the watch saw the readers' own allocations
    EXPECT_LT(largest.Bytes(), kMostAllocation);
  }
}

// ---- the fuzzers' seeds

// The seeds of tests/fuzz/corpus are what the packers make. With PYX_WRITE_FUZZ_SEEDS set this
// writes them there; run it alone (--gtest_filter=ExchangeSeeds.*), so that the objects are
// named as a fuzzer's process names them, which has seen no others.
TEST(ExchangeSeeds, AreWhatThePackersMake) {
  const std::string corpus = std::string(PYX_TEST_DATA_DIR) + "/../fuzz/corpus/";
  std::vector<uint64_t> indices;
  ASSERT_TRUE(QoCvRestObjectIndices(pyxexchange::SpreadObjects(), indices));
  const bool firstNamed = indices == std::vector<uint64_t>{0, 1, 2, 3};
  const struct {
    const char* harness;
    std::vector<std::vector<uint8_t>> seeds;
    size_t named;  // the seeds from this one on name objects by their indices
  } kinds[] = {
      {"QoCvSpreadBlock", pyxexchange::SpreadSeeds(), 2},
      {"QoCvCovRuns", pyxexchange::RunSeeds(), SIZE_MAX},
      {"QoCaShareNotes", pyxexchange::NoteSeeds(), SIZE_MAX},
  };
  const bool write = std::getenv("PYX_WRITE_FUZZ_SEEDS") != nullptr;
  if (write) {
    ASSERT_TRUE(firstNamed) << "run alone, the objects are named from 0";
  }
  for (const auto& k : kinds)
    for (size_t i = 0; i < k.seeds.size(); ++i) {
      const std::string path = corpus + k.harness + "/seed-" + std::to_string(i) + ".bin";
      SCOPED_TRACE(path);
      if (write) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(k.seeds[i].data()),
                   static_cast<std::streamsize>(k.seeds[i].size()));
        continue;
      }
      std::ifstream in(path, std::ios::binary);
      ASSERT_TRUE(in) << "no seed";
      const std::vector<uint8_t> held((std::istreambuf_iterator<char>(in)), {});
      if (i < k.named || firstNamed) {
        EXPECT_EQ(held, k.seeds[i]);
      }
    }
}

}  // namespace

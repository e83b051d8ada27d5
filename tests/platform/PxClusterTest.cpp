// The split and the verdicts of a run spread over processes; the exchanges themselves run
// under a launcher (tests/app/cluster/cluster_run.sh).
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "platform/PxCluster.h"

namespace {

using pyx::ClusterShareFor;
using pyx::ClusterVote;
using pyx::ClusterVotesAgree;

// Blocks of every rank tile the items in order, without gap or overlap.
void ExpectTiles(const std::vector<double>& cost, size_t count, int size,
                 std::vector<size_t>* sizes = nullptr) {
  // Each block has to begin where the previous rank's ended, so one running end detects both a gap
  // and an overlap.
  size_t at = 0;
  for (int r = 0; r < size; ++r) {
    size_t b = 0, e = 0;
    ClusterShareFor(cost, count, r, size, b, e);
    EXPECT_EQ(b, at) << "rank " << r << " of " << size;
    EXPECT_LE(b, e);
    if (sizes) sizes->push_back(e - b);
    at = e;
  }
  // Matching starts alone would miss items dropped after the last block, so the final end must
  // equal the count.
  EXPECT_EQ(at, count) << size << " ranks";
}

TEST(ClusterShare, BlocksTileTheItemsForAnyNumberOfRanks) {
  // Counts below the rank count force empty blocks: 1 item over 13 ranks leaves at least 12 of
  // them with b equal to e.
  for (size_t count : {0u, 1u, 2u, 7u, 100u, 1001u})
    for (int size : {1, 2, 3, 4, 8, 13}) {
      // An empty cost vector with a nonzero count must still be split, so the count can't be taken
      // from the vector.
      ExpectTiles({}, count, size);
      std::vector<double> cost(count);
      for (size_t i = 0; i < count; ++i) cost[i] = 1.0 + static_cast<double>(i % 5);
      ExpectTiles(cost, count, size);
    }
}

TEST(ClusterShare, CostsBalanceTheBlocksNotTheCounts) {
  // grid rows by latitude: a row's work falls with the cosine, as its points do at equal area
  const size_t rows = 180;
  std::vector<double> cost(rows);
  // Row 0 is centred at -89.5 degrees and weighs about 0.009, while rows 89 and 90 beside the
  // equator weigh almost 1.
  for (size_t i = 0; i < rows; ++i)
    cost[i] = std::cos((static_cast<double>(i) + 0.5 - 90.0) * M_PI / 180.0);
  const double total = std::accumulate(cost.begin(), cost.end(), 0.0);
  std::vector<size_t> sizes;
  // The sine reaches -0.5, 0 and 0.5 at -30, 0 and 30 degrees, so equal quarters of the cost are
  // 60, 30, 30 and 60 rows.
  ExpectTiles(cost, rows, 4, &sizes);
  double worst = 0;
  size_t at = 0;
  for (size_t n : sizes) {
    const double part = std::accumulate(cost.begin() + static_cast<long>(at),
                                        cost.begin() + static_cast<long>(at + n), 0.0);
    worst = std::max(worst, std::fabs(part - total / 4) / (total / 4));
    at += n;
  }
  // The total is about 114.6, a quarter about 28.6. One row moved across the cut at 30 degrees
  // weighs about 0.87, or 3 percent of a quarter, and would already fail.
  EXPECT_LT(worst, 0.02);
  // the polar blocks hold more rows than the equatorial ones
  EXPECT_GT(sizes.front(), sizes[1]);
  EXPECT_GT(sizes.back(), sizes[2]);
  // no cost at all: equal counts
  std::vector<size_t> plain;
  // A zero total gives no proportions to cut by, so the split goes by count: 180 rows make 45 for
  // each rank.
  ExpectTiles(std::vector<double>(rows, 0.0), rows, 4, &plain);
  for (size_t n : plain) EXPECT_EQ(n, rows / 4);
}

TEST(ClusterShare, AloneTakesEverything) {
  // Both start at 9, outside the expected 0 and 3, so a call that left them untouched would fail.
  size_t b = 9, e = 9;
  pyx::ClusterShare({1, 2, 3}, 3, b, e);
  EXPECT_EQ(b, 0u);
  EXPECT_EQ(e, 3u);
  EXPECT_FALSE(pyx::ClusterSpread());
  EXPECT_EQ(pyx::ClusterSize(), 1);
  // The counter is compared as a difference, so gathers made earlier in the process don't matter.
  const uint64_t gathers = pyx::ClusterCountsNow().gathers;
  const auto all = pyx::ClusterGather({1, 2, 3});
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0], (std::vector<uint8_t>{1, 2, 3}));
  // in one block: its own bytes whole, nothing else; an empty share too
  for (const std::vector<uint8_t>& mine :
       {std::vector<uint8_t>{4, 5, 6, 7}, std::vector<uint8_t>{}}) {
    const pyx::ClusterBlock block = pyx::ClusterGatherJoined(mine);
    // The offsets hold one entry more than there are ranks; the last is the total length, 0 for
    // the empty share, whose buffer must still be non-null.
    ASSERT_EQ(block.at, (std::vector<uint64_t>{0, mine.size()}));
    ASSERT_NE(block.bytes, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(block.bytes.get(), block.bytes.get() + block.at[1]), mine);
  }
  // One plain gather and two joined ones are counted, even though a single process has nobody to
  // exchange with.
  EXPECT_EQ(pyx::ClusterCountsNow().gathers, gathers + 3);
}

TEST(ClusterVotes, TheVerdictNamesTheFirstThatDidNotGoOn) {
  auto v = [](int rank, bool ok, const char* where, const char* reason = "") {
    return ClusterVote{rank, ok, where, reason};
  };
  struct Case {
    const char* name;
    std::vector<ClusterVote> votes;
    // Lets a failure shared by all ranks count as agreement, but only with the same place and the
    // same reason.
    bool sameFailure;
    bool agree;
    int firstRank;
  } cases[] = {
      {"all succeeded", {v(0, true, "c1"), v(1, true, "c1"), v(2, true, "c1")}, false, true, -1},
      {"one failed",
       {v(0, true, "c1"), v(1, true, "c1"), v(2, false, "c1", "no file")},
       true,
       false,
       2},
      {"all failed alike, allowed",
       {v(0, false, "c1", "x"), v(1, false, "c1", "x")},
       true,
       true,
       -1},
      {"all failed alike, not allowed",
       {v(0, false, "c1", "x"), v(1, false, "c1", "x")},
       false,
       false,
       0},
      {"failed for other reasons",
       {v(0, false, "c1", "x"), v(1, false, "c1", "y")},
       true,
       false,
       0},
      {"one stands elsewhere", {v(0, true, "coverage"), v(1, true, "c7")}, true, false, 1},
      {"one failed elsewhere",
       {v(0, true, "coverage"), v(1, false, "c7", "refused")},
       true,
       false,
       1},
  };
  for (const Case& c : cases) {
    ClusterVote first;
    // A rank no vote carries, so a disagreement that leaves the output unfilled is noticed.
    first.rank = -1;
    EXPECT_EQ(ClusterVotesAgree(c.votes, c.sameFailure, &first), c.agree) << c.name;
    if (!c.agree) {
      EXPECT_EQ(first.rank, c.firstRank) << c.name;
    }
  }
}

}  // namespace

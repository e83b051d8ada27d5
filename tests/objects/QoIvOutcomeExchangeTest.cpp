// The outcome of an access search as another process of a close-approach run sends it and this
// one installs it in place of its own search: thousands of seeded mutants of a real outcome
// (bits flipped, cut short, words written over it huge, negative or past the end) are either
// installed whole, every interval of the record holding together, or refused, the pair then
// searched here as if nothing had been given. Never a partial install, never an access read
// from bytes that do not hold one.
#include <cmath>
#include <string>
#include <vector>

#include "AccessTestTree.h"
#include "fuzz/OutcomeFuzzSupport.h"
#include "support/PyxTestMutate.h"

namespace ivtest {
namespace {

constexpr size_t kOutcomeMutants = 2000;

class OutcomeExchange : public FacSatTree {
 protected:
  void SetUp() override {
    FacSatTree::SetUp();
    SetLimits(fac_, "Range", false, 0, true, 3e6);  // a second stage
  }
  // A record of the test's own over two windows: searched, or installed from the outcome given
  // while one lives.
  QoTIvAccess* Compute(QoErr& err) {
    err = 0;
    QoTList* list = QoIvBuildConstraintList(fac_.c_str(), sat_.c_str(), err);
    QoTList* stages = QoIvBuildStages(fac_.c_str(), sat_.c_str(), list, 1, err);
    QoTList* considered = List({{0, 43200}, {50000, 86400}});
    QoTIvAccess* rec = nullptr;
    QoIvComputeAccess(considered, fac_.c_str(), sat_.c_str(), stages, 0, 1, 1, &rec, err);
    QoErr e = 0;
    QoUtListDelete(considered, e);
    return rec;
  }
  static void Release(QoTIvAccess* r) {
    QoErr e = 0;
    QoIvAccessFree(r, e);
  }
};

using pyxexchange::Disorder;
using pyxexchange::Held;
using pyxexchange::HeldBy;

TEST_F(OutcomeExchange, MutantsAreInstalledWholeOrSearchedHere) {
  QoErr err = 0;
  QoTIvAccess* searched = Compute(err);
  ASSERT_NE(searched, nullptr);
  const Held want = HeldBy(searched);
  ASSERT_GE(searched->stages->count, 2);
  ASSERT_FALSE(want.lists.back().empty());
  const std::vector<uint8_t> bytes = QoIvOutcomeBytes(searched);
  ASSERT_FALSE(bytes.empty());
  {
    QoIvGivenOutcome given(searched->fromData, searched->toData, bytes);
    QoTIvAccess* r = Compute(err);
    EXPECT_TRUE(given.installed);
    EXPECT_EQ(HeldBy(r), want);
    Release(r);
  }
  pyxtest::Mutator mutate(0x5eed0117);
  pyxtest::LargestAllocation largest;
  size_t installed = 0, refused = 0;
  for (size_t k = 0; k < kOutcomeMutants; ++k) {
    const pyxtest::Mutant m = mutate.Next(bytes);
    QoIvGivenOutcome given(searched->fromData, searched->toData, m.bytes);
    QoTIvAccess* r = Compute(err);
    ASSERT_NE(r, nullptr) << m.what;
    EXPECT_EQ(err, 0u) << m.what;
    const Held got = HeldBy(r);
    if (given.installed) {
      ++installed;
      EXPECT_EQ(Disorder(got), "") << m.what;
    } else {
      ++refused;
      EXPECT_EQ(got, want) << m.what;  // searched here, as if nothing had been given
    }
    Release(r);
  }
  EXPECT_EQ(installed + refused, kOutcomeMutants);
  // a changed time or flag that still holds together is installed; most are refused
  EXPECT_GT(installed, 0u);
  EXPECT_GT(refused, kOutcomeMutants / 2);
  if (largest.Known()) {
    EXPECT_GT(largest.Bytes(), 0u);  // the watch saw the readers' own allocations
    EXPECT_LT(largest.Bytes(), size_t{1} << 20);
  }
  Release(searched);
}

// The access intervals (the outcome's last list) written otherwise: intervals that do not hold
// together, or flags a search never leaves, are refused and the pair searched here; intervals
// that do are installed as they came.
TEST_F(OutcomeExchange, IntervalsThatDoNotHoldTogetherAreRefused) {
  QoErr err = 0;
  QoTIvAccess* searched = Compute(err);
  ASSERT_NE(searched, nullptr);
  const Held want = HeldBy(searched);
  const std::vector<uint8_t> bytes = QoIvOutcomeBytes(searched);
  ASSERT_EQ(want.lists.back().size(), 1u);  // one pass over the facility
  const auto [start, stop, kind] = want.lists.back()[0];
  // the last list: its count, then (start, stop, kind) of each; the duplicate flag last
  constexpr size_t kItem = 2 * sizeof(double) + sizeof(int32_t);
  const size_t count = bytes.size() - sizeof(int32_t) - kItem - sizeof(uint32_t);
  auto put = [](std::vector<uint8_t>& b, const auto& v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    b.insert(b.end(), p, p + sizeof v);
  };
  auto withLast = [&](const std::vector<std::tuple<double, double, int32_t>>& items,
                      int32_t dup = 0) {
    std::vector<uint8_t> b(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
    put(b, static_cast<uint32_t>(items.size()));
    for (const auto& [a, z, k] : items) put(b, a), put(b, z), put(b, k);
    put(b, dup);
    return b;
  };
  ASSERT_EQ(withLast({{start, stop, kind}}), bytes);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"a start that is no number", withLast({{std::nan(""), stop, 0}})},
      {"a stop that is infinite", withLast({{start, HUGE_VAL, 0}})},
      {"a stop before its start", withLast({{start, start - 1, 0}})},
      {"a kind of none", withLast({{start, stop, 7}})},
      {"a negative kind", withLast({{start, stop, -1}})},
      {"an interval before the one above it",
       withLast({{start, stop, 0}, {start - 100, start - 50, 0}})},
      {"a duplicate flag of 2", withLast({{start, stop, kind}}, 2)},
      {"a stage reached twice over",
       [&] {
         std::vector<uint8_t> b = bytes;
         b[4] = 2;  // after the count of stages, the first stage's reached flag
         return b;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QoIvGivenOutcome given(searched->fromData, searched->toData, c.bytes);
    QoTIvAccess* r = Compute(err);
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(given.installed);
    EXPECT_EQ(HeldBy(r), want);
    Release(r);
  }
  {
    // two passes in order, one open at its stop, are another search's and installed
    const std::vector<uint8_t> two = withLast({{start, stop, kind}, {stop + 10, stop + 20, 3}});
    QoIvGivenOutcome given(searched->fromData, searched->toData, two);  // held by reference
    QoTIvAccess* r = Compute(err);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(given.installed);
    Held more = want;
    more.lists.back().emplace_back(stop + 10, stop + 20, 3);
    EXPECT_EQ(HeldBy(r), more);
    Release(r);
  }
  Release(searched);
}

}  // namespace
}  // namespace ivtest

// Relative AER sweeps: the status a sweep reports.
#include "astro/geometry/QoAsRelAER.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/QoUtList.h"

namespace {

TEST(RelAERSweep, RunningOffTheTargetTableIsNoFailure) {
  // the observer's table reaches past the target's: its last samples hold the end state
  std::vector<double> ot, op, ov, tt, tp;
  for (int k = 0; k <= 10; ++k) {
    ot.push_back(10.0 * k);
    op.insert(op.end(), {7e6, 7500.0 * 10 * k, 0});
    ov.insert(ov.end(), {0, 7500.0, 0});
  }
  for (int k = 0; k <= 5; ++k) {
    tt.push_back(10.0 * k);
    tp.insert(tp.end(), {7.1e6, 7400.0 * 10 * k, 1e3});
  }
  QoTList* out = nullptr;
  QoTAsRelAERExtremes ext;
  QoErr err = 99;
  QoAsRelAERCompute(nullptr, op.data(), ov.data(), ot.data(), 11, tp.data(), tt.data(), 6, &out,
                    &ext, err);
  EXPECT_EQ(err, 0u);
  ASSERT_NE(out, nullptr);
  auto* r = static_cast<QoTAsRelAER*>(QoUtListGetNthEntry(1, out, err));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->count, 11);
  QoUtListDelete(out, err);
}

}  // namespace

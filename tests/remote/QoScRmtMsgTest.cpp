// The scenario's commands inside a started program.
#include <gtest/gtest.h>

#include "RemoteWorld.h"

namespace {

using rmttest::Remote;

// A second BATCHGRAPHICS ON keeps the objects the first one gathered, so that OFF hands the
// whole batch to the browser.
TEST_F(Remote, ASecondBatchGraphicsOnKeepsTheFirstBatch) {
  ASSERT_EQ(Say("NEW / Scenario sc1\n"), "ACK");
  ASSERT_EQ(Say("BATCHGRAPHICS */ ON\nNEW / */Facility f1\n"), "ACKACK");
  ASSERT_EQ(Say("BATCHGRAPHICS */ ON\nNEW / */Facility f2\n"), "ACKACK");
  QoErr e = 0;
  ASSERT_NE(Conn()->pending, nullptr);
  EXPECT_EQ(QoUtListNumEntries(Conn()->pending, e), 2);
  EXPECT_EQ(Conn()->graphics, 0);
  ASSERT_EQ(Say("BATCHGRAPHICS */ OFF\n"), "ACK");
  EXPECT_EQ(Conn()->pending, nullptr);
  EXPECT_EQ(Conn()->graphics, 1);
  EXPECT_EQ(Say("BATCHGRAPHICS */ SOMETIMES\n"), "NACK");
}

}  // namespace

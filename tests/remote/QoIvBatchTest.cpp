// ALLACCESS searches its pairs on worker threads: the accesses, their intervals to the last
// bit, the order of the access objects and the reply are those of the one-thread road.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "RmtScenarioWorld.h"
#include "objects/access/QoIvBatch.h"
#include "objects/access/QoIvIntrpData.h"
#include "objects/access/QoIvOps.h"
#include "remote/QoIvRmtMsg.h"

// a batch of its own: the other files of this folder keep theirs
using namespace rmttest;

namespace {

// What one ALLACCESS left: its reply, and per access object in slot order its name, status
// and the raw bits of its interval ends.
struct Outcome {
  std::string reply;
  std::vector<std::string> names;
  std::vector<QoErr> status;
  std::vector<std::vector<double>> intervals;
  int64_t points = 0;
};

class AllAccessThreads : public ScenarioRemote {
 protected:
  void SetUp() override {
    ScenarioRemote::SetUp();
    if (HasFatalFailure()) return;
    const char* jobs = std::getenv("PYX_JOBS");
    if (jobs) saved = jobs;
    had = jobs != nullptr;
    const std::vector<std::string> setup = {
        "SETUNITS / km\n",
        "SETTIMEPERIOD */ \"1 Jan 2000 00:00:00.00\" \"2 Jan 2000 00:00:00.00\"\n",
        "NEW / */Facility f1\n",
        "SETPOSITION */Facility/f1 GEODETIC 40.0 -105.0 1.6\n",
        "NEW / */Facility f2\n",
        "SETPOSITION */Facility/f2 GEODETIC -33.0 151.0 0\n"};
    for (const std::string& c : setup) ASSERT_EQ(Say(c), "ACK") << c;
    // low orbits of several planes, one far out, and a sensor (its field of view is searched
    // on the main thread, beside the others)
    const char* orbits[] = {"7000 0.001 56 0 30 10",  "7200 0.01 98 10 120 40",
                            "6900 0.002 28 0 200 90", "8000 0.05 63 270 300 180",
                            "42164 0.0002 0.1 0 0 0", "7100 0.001 45 0 80 300"};
    for (int i = 0; i < 6; ++i) {
      const std::string s = "*/Satellite/s" + std::to_string(i);
      ASSERT_EQ(Say("NEW / */Satellite s" + std::to_string(i) + "\n"), "ACK");
      ASSERT_EQ(Say("SETSTATECLASSICAL " + s +
                    " TwoBody \"1 Jan 2000 00:00:00.000\" \"2 Jan 2000 00:00:00.000\" 60 J2000 \"1 "
                    "Jan 2000 "
                    "00:00:00.000\" " +
                    orbits[i] + "\n"),
                "ACK");
    }
    ASSERT_EQ(Say("NEW / */Satellite/s1/Sensor eye\n"), "ACK");
    ASSERT_EQ(Say("SETCONSTRAINT */Facility/f1 MINELEVATION 10\n"), "ACK");
  }
  void TearDown() override {
    if (had)
      setenv("PYX_JOBS", saved.c_str(), 1);
    else
      unsetenv("PYX_JOBS");
    QoIvBatchResetForTest();
    QoIvRmtMsgFormatCounts() = QoTRmtFormatCounts{};
    ScenarioRemote::TearDown();
  }
  // All of a long reply: polls until nothing more comes.
  std::string SayAll(const std::string& cmd) {
    std::string got = Say(cmd);
    for (int quiet = 0; quiet < 20;) {
      const std::string more = Say("");
      if (more.empty())
        ++quiet;
      else
        got += more, quiet = 0;
    }
    return got;
  }
  Outcome Run(const char* jobs) {
    setenv("PYX_JOBS", jobs, 1);
    QoIvBatchResetForTest();
    QoIvRmtMsgFormatCounts() = QoTRmtFormatCounts{};
    EXPECT_EQ(Say("REMOVEALLACCESS */\n"), "ACK");
    Outcome o;
    QoIvGridPointCount() = 0;
    o.reply = SayAll("ALLACCESS */\n");
    o.points = QoIvGridPointCount();
    const std::string slot = std::string(rmttest::kScenario) + "/Access";
    int32_t n = 0;
    QoErr e = 0;
    char** names = QoUtGetInstNames(slot.c_str(), &n, e);
    for (int32_t i = 0; i < n; ++i) {
      o.names.push_back(names[i]);
      auto* r = reinterpret_cast<QoTIvAccess*>(QoUtGetInstData((slot + "/" + names[i]).c_str(), e));
      o.status.push_back(r ? r->lastStatus : -1);
      std::vector<double> ends;
      for (int32_t k = 0; r && r->intervals && k < r->intervals->count; ++k) {
        auto* iv = static_cast<const QoTUtInterval*>(r->intervals->entries[k]);
        ends.push_back(iv->start);
        ends.push_back(iv->stop);
      }
      o.intervals.push_back(ends);
    }
    QoUtFreeNames(names, n);
    return o;
  }
  std::string saved;
  bool had = false;
};

TEST_F(AllAccessThreads, FourThreadsGiveTheOneThreadAccesses) {
  const Outcome one = Run("1");
  // one thread: no batch, every pair on the main road, every reply text written there
  EXPECT_EQ(QoIvBatchCounts().threads, 0);
  EXPECT_EQ(QoIvBatchCounts().searched, 0);
  const QoTRmtFormatCounts f1 = QoIvRmtMsgFormatCounts();
  EXPECT_EQ(f1.threads, 0);
  EXPECT_EQ(f1.onWorkers, 0);
  EXPECT_EQ(f1.onMain, static_cast<int64_t>(one.names.size()));
  const Outcome four = Run("4");
  const QoTIvBatchCounts c = QoIvBatchCounts();
  EXPECT_EQ(c.threads, 4);
  // each access's interval text written once, on the workers (a pair and its reverse share it)
  const QoTRmtFormatCounts f4 = QoIvRmtMsgFormatCounts();
  EXPECT_EQ(f4.threads, 4);
  EXPECT_EQ(f4.onWorkers, static_cast<int64_t>(four.names.size()));
  EXPECT_EQ(f4.onMain, 0);
  // 9 objects (2 facilities, 6 satellites, a sensor): 36 pairs less the sensor with its own
  // satellite, each computed once (its reverse stands for it); the sensor's 7 (its field of
  // view) are computed in place, the other 28 searched on the workers
  EXPECT_EQ(c.searched, 28);
  EXPECT_EQ(c.inPlace, 7);
  // one stream: a pair asked again in reverse waits for nothing
  EXPECT_EQ(c.flushes, 1);
  ASSERT_GT(one.reply.size(), 200u);
  EXPECT_EQ(four.reply, one.reply);
  EXPECT_EQ(four.names, one.names);
  EXPECT_EQ(four.status, one.status);
  ASSERT_EQ(four.intervals.size(), one.intervals.size());
  size_t windows = 0;
  for (size_t i = 0; i < one.intervals.size(); ++i) {
    ASSERT_EQ(four.intervals[i].size(), one.intervals[i].size()) << one.names[i];
    for (size_t k = 0; k < one.intervals[i].size(); ++k)
      EXPECT_EQ(std::memcmp(&four.intervals[i][k], &one.intervals[i][k], sizeof(double)), 0)
          << one.names[i];
    windows += one.intervals[i].size() / 2;
  }
  EXPECT_GT(windows, 50u);
  // the helpers' grid points are counted as the main thread's own
  EXPECT_EQ(four.points, one.points);
  // a second round on the same accesses computes nothing new
  const std::string again = SayAll("ALLACCESS */\n");
  EXPECT_EQ(again, one.reply);
}

// The reply's dates the workers cannot write (an interval end beyond the calendar, one that is
// no number) are written on the main thread by the converter, which says what failed: the reply
// fails as the one-thread reply does, in the units written on the workers and in the others.
TEST_F(AllAccessThreads, DatesTheWorkersCannotWriteAreTheConvertersOwn) {
  const Outcome computed = Run("4");
  ASSERT_GE(computed.names.size(), 20u);
  const std::string slot = std::string(rmttest::kScenario) + "/Access/";
  std::vector<std::string> bent;
  std::vector<double> kept;  // the ends as computed
  const double ends[] = {INFINITY, 1.0e300, NAN};
  for (size_t i = 0; i < computed.names.size() && bent.size() < std::size(ends); ++i) {
    if (computed.intervals[i].empty()) continue;
    QoErr e = 0;
    auto* r =
        reinterpret_cast<QoTIvAccess*>(QoUtGetInstData((slot + computed.names[i]).c_str(), e));
    ASSERT_NE(r, nullptr);
    kept.push_back(static_cast<QoTUtInterval*>(r->intervals->entries[0])->stop);
    static_cast<QoTUtInterval*>(r->intervals->entries[0])->stop = ends[bent.size()];
    bent.push_back(computed.names[i]);
  }
  ASSERT_EQ(bent.size(), std::size(ends));
  auto reply = [&](const char* jobs) {
    setenv("PYX_JOBS", jobs, 1);
    QoIvRmtMsgFormatCounts() = QoTRmtFormatCounts{};
    return SayAll("ALLACCESS */\n");
  };
  const std::string one = reply("1");
  EXPECT_EQ(QoIvRmtMsgFormatCounts().onWorkers, 0);
  const std::string four = reply("4");
  const QoTRmtFormatCounts f = QoIvRmtMsgFormatCounts();
  // an end that cannot be written is no empty date in an acknowledged reply
  EXPECT_EQ(one, "NACK");
  EXPECT_EQ(four, one);
  EXPECT_EQ(f.threads, 4);
  // the one beyond the calendar may be written or not; the others are no number
  EXPECT_GE(f.onMain, 2);
  EXPECT_LE(f.onMain, 3);
  EXPECT_EQ(f.onWorkers + f.onMain, static_cast<int64_t>(computed.names.size()));
  // Julian dates are written on the workers too; local ones (the zone is the main thread's)
  // are not
  ASSERT_EQ(Say("SETUNITS / JULIAN\n"), "ACK");
  const std::string julianOne = reply("1");
  const std::string julianFour = reply("4");
  EXPECT_EQ(julianFour, julianOne);
  EXPECT_EQ(QoIvRmtMsgFormatCounts().onWorkers, f.onWorkers);
  ASSERT_EQ(Say("SETUNITS / LOCAL\n"), "ACK");
  const std::string localOne = reply("1");
  const std::string localFour = reply("4");
  EXPECT_EQ(localFour, localOne);
  EXPECT_EQ(QoIvRmtMsgFormatCounts().onWorkers, 0);
  EXPECT_EQ(QoIvRmtMsgFormatCounts().onMain, static_cast<int64_t>(computed.names.size()));
  // the ends as computed: every date written, in Julian dates other than the Gregorian ones
  for (size_t i = 0; i < bent.size(); ++i) {
    QoErr e = 0;
    auto* r = reinterpret_cast<QoTIvAccess*>(QoUtGetInstData((slot + bent[i]).c_str(), e));
    ASSERT_NE(r, nullptr);
    static_cast<QoTUtInterval*>(r->intervals->entries[0])->stop = kept[i];
  }
  const std::string julian = reply("4");
  ASSERT_EQ(Say("SETUNITS / GREGORIAN\n"), "ACK");
  const std::string gregorian = reply("4");
  EXPECT_EQ(gregorian, computed.reply);
  EXPECT_NE(julian, gregorian);
  EXPECT_EQ(julian.rfind("ACK", 0), 0u) << julian;
}

}  // namespace

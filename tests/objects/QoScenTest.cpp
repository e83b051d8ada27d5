// The scenario object: its defaults, the epoch move, the interval update under progress,
// and the small services.
#include "ScenarioTestTree.h"

namespace sctest {
namespace {

class Scenario : public ScenarioTree {};

TEST_F(Scenario, ANewScenarioTakesTheApplicationsSettings) {
  QoTScenario* sc = MakeScenario();
  ASSERT_NE(sc, nullptr);
  EXPECT_EQ(sc->interval.start, 0.0);
  EXPECT_EQ(sc->interval.stop, 14400.0);
  EXPECT_EQ(sc->interval.startText, nullptr);
  EXPECT_STREQ(sc->epoch, kEpoch);
  EXPECT_EQ(std::string(sc->database), tmp_.path());
  QoErr err;
  // the epoch is the zero of epoch seconds
  EXPECT_NEAR(Seconds(kEpoch), 0.0, 1e-6);
  // The service hands out an allocated value that the caller frees.
  auto* step = reinterpret_cast<double*>(ExecFirst(kScen, QO_LOCAL, "StepSize", 0, err));
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(*step, 60.0);
  QoMMemFree(step, err);
  auto* period = reinterpret_cast<double*>(ExecFirst(kScen, QO_LOCAL, "TimePeriod", 0, err));
  // The period is a pair, start and then stop.
  EXPECT_EQ(period[1], 14400.0);
  QoMMemFree(period, err);
  auto* word =
      reinterpret_cast<QoWord*>(ExecFirst(kScen, QO_LOCAL, "ObjIntervalConstraint", 0, err));
  ASSERT_NE(word, nullptr);
  EXPECT_EQ(*word, 0);
  char* root = reinterpret_cast<char*>(ExecFirst(kScen, QO_LOCAL, "RootPath", 0, err));
  EXPECT_STREQ(root, kScen);
  QoMMemFree(root, err);
  EXPECT_EQ(ExecFirst(kScen, QO_LOCAL, "NeedSave", 0, err), 0);
  // A changed child marks the scenario itself as needing to be saved.
  ExecFirst(kScen, QO_LOCAL, "ChildChanged", 0, err);
  EXPECT_EQ(ExecFirst(kScen, QO_LOCAL, "NeedSave", 0, err), 1);
}

TEST_F(Scenario, MovingTheEpochKeepsEveryTimeAtItsDate) {
  QoTScenario* sc = MakeScenario();
  Sat* sat = MakeSat("sat1", 100.0);
  // The stop gets a text while the start has none. Moving the epoch an hour later shifts the start
  // from 0 to -3600, and the stop falls to 10800, still 16:00 counted from 13:00.
  QoScSetText(sc->interval.stopText, "1 Jul 2007 16:00:00.000");
  // The animation's start and current time have no text, so both are expected to move by -3600 s
  // with the epoch.
  QoUtAnimSetStartTime(50.0);
  QoUtAnimSetEndTime(7200.0);
  QoUtAnimSetEndTimeStr("1 Jul 2007 14:00:00.000");
  QoUtAnimSetTime(60.0);
  QoErr err;
  ExecFirst(kScen, QO_LOCAL, "SetEpoch", Text("1 Jul 2007 13:00:00.000"), err);
  ASSERT_EQ(err, 0u);
  EXPECT_STREQ(sc->epoch, "1 Jul 2007 13:00:00.000");
  EXPECT_NEAR(sc->interval.start, -3600.0, 1e-6);
  EXPECT_NEAR(sc->interval.stop, 10800.0, 1e-6);
  EXPECT_STREQ(sc->interval.stopText, "1 Jul 2007 16:00:00.000");
  // The object has to shift its own times, which it does on the EpochUpdate broadcast, here from
  // 100 to -3500.
  EXPECT_NEAR(sat->t, 100.0 - 3600.0, 1e-6);
  EXPECT_EQ(Count("EpochUpdate"), 1u);
  EXPECT_NEAR(QoUtAnimGetStartTime(), 50.0 - 3600.0, 1e-6);
  EXPECT_NEAR(QoUtAnimGetEndTime(), 7200.0, 1e-9);  // held by its text
  EXPECT_NEAR(QoUtAnimGetTime(), 60.0 - 3600.0, 1e-6);
  // The date conversion must use the new epoch as its zero as well, or texts and seconds would
  // disagree by an hour.
  EXPECT_NEAR(Seconds("1 Jul 2007 13:00:00.000"), 0.0, 1e-6);
}

TEST_F(Scenario, SetEpochRefusesWhatIsNoDate) {
  QoTScenario* sc = MakeScenario();
  MakeSat("sat1", 100.0);
  QoErr err;
  ExecFirst(kScen, QO_LOCAL, "SetEpoch", 0, err);
  EXPECT_EQ(err, 5000u);
  ASSERT_FALSE(pyxtest::FirstPosts().empty());
  EXPECT_EQ(pyxtest::FirstPosts().back().code, 5000u);
  // Unlike the null above this is a text, but one that does not convert. Either way the old epoch
  // stays and no object hears of a change.
  ExecFirst(kScen, QO_LOCAL, "SetEpoch", Text("not a date"), err);
  EXPECT_NE(err, 0u);
  EXPECT_STREQ(sc->epoch, kEpoch);
  EXPECT_EQ(Count("EpochUpdate"), 0u);
}

TEST_F(Scenario, SetIntervalCopiesTimesAndTexts) {
  QoTScenario* sc = MakeScenario();
  std::string text = "2 Jul 2007 00:00:00.000";
  QoTScInterval iv{10.0, 20.0, nullptr, text.data()};
  QoErr err;
  ExecFirst(kScen, QO_LOCAL, "SetInterval", reinterpret_cast<QoWord>(&iv), err);
  // Overwrites the caller's text after the call; a scenario that had kept the pointer would not
  // show the old date below.
  text = "changed";
  EXPECT_EQ(sc->interval.start, 10.0);
  EXPECT_STREQ(sc->interval.stopText, "2 Jul 2007 00:00:00.000");
  // SetInterval just stores the values; telling the objects is the work of IntervalUpdate.
  EXPECT_EQ(Count("IntervalUpdate 10 20"), 0u);  // no broadcast
  ExecFirst(kScen, QO_LOCAL, "SetInterval", 0, err);
  EXPECT_EQ(err, 5000u);
}

// A view that cancels at its nth update.
int g_cancelAt = 0;
int g_updates = 0;
// The count is raised before the comparison, so the first update is number 1 and a g_cancelAt of 0
// cancels nothing.
int32_t CancelAt(double, const char*, int32_t) { return ++g_updates == g_cancelAt; }
const QoTPctView kCancelView{nullptr, CancelAt, nullptr};

TEST_F(Scenario, TheIntervalUpdateReachesEveryObjectUnlessCancelled) {
  MakeScenario();
  MakeSat("sat1", 1.0);
  MakeSat("sat2", 2.0);
  QoTScInterval iv{0.0, 7200.0, nullptr, nullptr};
  struct Case {
    int cancelAt;
    std::vector<std::string> log;
  };
  // Each phase reaches both satellites before the next phase begins.
  const std::vector<std::string> all = {"PreIntervalUpdate",     "PreIntervalUpdate",
                                        "IntervalUpdate 0 7200", "IntervalUpdate 0 7200",
                                        "PostIntervalUpdate",    "PostIntervalUpdate"};
  // The progress is updated once before the first phase and again between the second and the
  // third. Cancelling at 1 therefore leaves the log empty, and cancelling at 2 leaves out just the
  // postprocessing.
  for (const Case& c : {Case{0, all}, Case{1, {}},
                        Case{2,
                             {"PreIntervalUpdate", "PreIntervalUpdate", "IntervalUpdate 0 7200",
                              "IntervalUpdate 0 7200"}}}) {
    // The log and the update count are shared globals, so every case has to start them afresh.
    Log().clear();
    g_updates = 0;
    g_cancelAt = c.cancelAt;
    QoUtPctCmpltSetView(&kCancelView);
    QoErr err;
    ExecFirst(kScen, QO_LOCAL, "IntervalUpdate", reinterpret_cast<QoWord>(&iv), err);
    EXPECT_EQ(Log(), c.log) << c.cancelAt;
    EXPECT_EQ(err, c.cancelAt ? 1001u : 0u);
    // The progress has to be closed after a cancel too, or its nesting depth would stay above 0
    // for the next operation.
    EXPECT_EQ(QoUtPctCmpltDepth(), 0);
  }
}

TEST_F(Scenario, AnObjectThatCancelsStopsThePostprocessing) {
  MakeScenario();
  MakeSat("sat1", -1.0);  // answers its IntervalUpdate with 1001
  QoTScInterval iv{0.0, 60.0, nullptr, nullptr};
  QoErr err;
  ExecFirst(kScen, QO_LOCAL, "IntervalUpdate", reinterpret_cast<QoWord>(&iv), err);
  // The object's own 1001 comes back to the caller, the same code as for a cancel in the progress
  // view.
  EXPECT_EQ(err, 1001u);
  EXPECT_EQ(Count("PostIntervalUpdate"), 0u);
}

TEST_F(Scenario, UnitsFollowAUnitSet) {
  MakeScenario();
  QoErr err;
  auto* u = reinterpret_cast<QoTUnitsRec*>(ExecFirst(kScen, QO_LOCAL, "Units", 0, err));
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->distUnit, 3);
  EXPECT_EQ(u->dateUnit, 305);
}

}  // namespace
}  // namespace sctest

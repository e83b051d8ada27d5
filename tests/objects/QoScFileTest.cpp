// The scenario file: what SAVE writes, what LOAD and LOADPP read back, the Interval and
// Animation blocks, the access file and the errors of a save.
#include <sys/stat.h>

#include "ScenarioTestTree.h"
#include "core/QoDbParser.h"

namespace sctest {
namespace {

// Saves scenarios into a temporary folder, loads them back, and compares the file text, the
// rebuilt objects and the messages counted in the log. Most tests go through Save and
// LoadScenario, while others send a message such as QuickSave directly or hand the Animation
// handler a memory stream. Animation settings are held outside the scenario as well as in it, so
// the block's test resets them before each case. Unload comes between a save and the load that
// reads it back, so that the values found come from the file.
class ScenarioFile : public ScenarioTree {
 protected:
  // Supplies the version line, the scenario's frame and its name, so a body holds only inner
  // blocks and may be empty. The name s1.sc is fixed because LoadScenario looks for that file in
  // the folder it is given. The temporary stream closes at the end of its statement, so the file
  // is complete on return.
  std::string WriteScenario(const std::string& body, const std::string& dir = "") {
    std::string d = dir.empty() ? tmp_.path() : dir;
    std::ofstream(d + "/s1.sc") << "pyx.v.4.0\nBEGIN Scenario\n    Name s1\n"
                                << body << "\nEND Scenario\n";
    return d;
  }
};

TEST_F(ScenarioFile, LoadSaveLoadGivesTheSameObjectsAndValues) {
  QoTScenario* sc = MakeScenario();
  QoErr err;
  ExecFirst(kScen, QO_LOCAL, "SetEpoch", Text("15 Mar 2010 06:30:00.000"), err);
  ASSERT_EQ(err, 0u);
  // With the epoch at 06:30:00 this start is written as 07:30:00.123456789, the text looked for in
  // the file below.
  sc->interval.start = 3600.123456789;  // more digits than the date's two decimals keep
  sc->interval.stop = 90000.0004;
  // With its text cleared, the stop has only the number 90000.0004 left to be saved from.
  QoScSetText(sc->interval.stopText, nullptr);
  MakeSat("sat1", 0.1234567890123456789);
  MakeSat("sat2", -98765.4321);
  QoUtAnimSetMode(QO_ANIM_NORMAL | QO_ANIM_LOOP);
  QoUtAnimSetTimeStep(30.123456789);  // more digits than "%.2f" keeps
  QoUtAnimSetDirection(1);
  std::string first = tmp_ / "first", second = tmp_ / "second";
  ::mkdir(first.c_str(), 0777);
  ::mkdir(second.c_str(), 0777);
  ASSERT_EQ(Save(first), 0u);
  Unload();

  ASSERT_EQ(LoadScenario(first), 0u);
  // Unload ended the first scenario, so the old pointer must not be used and the loaded one is
  // fetched anew.
  sc = Scen();
  ASSERT_NE(sc, nullptr);
  EXPECT_STREQ(sc->epoch, "15 Mar 2010 06:30:00.000");
  EXPECT_EQ(sc->interval.start, 3600.123456789);
  EXPECT_EQ(sc->interval.stop, 90000.0004);
  EXPECT_EQ(QoUtAnimGetMode(), QO_ANIM_NORMAL | QO_ANIM_LOOP);
  EXPECT_EQ(QoUtAnimGetTimeStep(), 30.123456789);
  EXPECT_EQ(QoUtAnimGetDirection(), 1);
  QoErr e;
  auto* s1 =
      reinterpret_cast<Sat*>(QoUtGetInstData((std::string(kScen) + "/Satellite/sat1").c_str(), e));
  auto* s2 =
      reinterpret_cast<Sat*>(QoUtGetInstData((std::string(kScen) + "/Satellite/sat2").c_str(), e));
  ASSERT_TRUE(s1 && s2);
  EXPECT_EQ(s1->t, 0.1234567890123456789);  // full precision
  EXPECT_EQ(s2->t, -98765.4321);
  ASSERT_EQ(Save(second), 0u);
  // still a date text of the Gregorian form, with the digits the seconds need
  EXPECT_NE(tmp_.read(first + "/s1.sc").find("Start               15 Mar 2010 07:30:00.123456789"),
            std::string::npos)
      << tmp_.read(first + "/s1.sc");
  // Saving what was loaded must give the same bytes, which catches a value that is lost or drifts
  // on its way through text, even one not compared above.
  EXPECT_EQ(tmp_.read(first + "/s1.sc"), tmp_.read(second + "/s1.sc"));
  EXPECT_EQ(tmp_.read(first + "/sat2.sa"), tmp_.read(second + "/sat2.sa"));
  EXPECT_NE(tmp_.read(second + "/s1.sc").find("\tsat1\n"), std::string::npos);
}

TEST_F(ScenarioFile, TheFileHoldsItsBlocksInOrder) {
  MakeScenario();
  ASSERT_EQ(Save(tmp_.path()), 0u);
  std::string text = tmp_.read(tmp_ / "s1.sc");
  size_t at = 0;
  for (const char* part :
       {"pyx.v.4.0\n", "BEGIN Scenario\n", "    Name            s1\n", "\nBEGIN Epoch\n",
        "    Epoch        1 Jul 2007 12:00:00.000\n", "\nBEGIN Interval\n\n",
        "Start               1 Jul 2007 12:00:00", "\nBEGIN Animation\n\n",
        "    Direction          Forward\n", "    UpdateDelta        60.00\n",
        "    RefreshDelta       HighSpeed\n", "\nBEGIN CentralBody\n\n",
        "    PrimaryBody     Earth\n", "\nEND Scenario\n"}) {
    size_t p = text.find(part, at);
    ASSERT_NE(p, std::string::npos) << part << "\n" << text;
    // The next search starts at this match, so a part that stands earlier in the file is not found
    // and the order is enforced.
    at = p;
  }
}

TEST_F(ScenarioFile, DateTextsInTheIntervalMakeLoadPPUpdateTheTree) {
  struct Case {
    const char* block;
    bool update;
    double start, stop;
  };
  // StartStr and StopStr ask for the update, plain Start and Stop do not. In the last case the
  // stop of 12:30 (1800) lies before the start of 13:00 (3600), so it becomes 3600 + 14400 =
  // 18000, and that correction also asks for the update.
  for (const Case& c :
       {Case{"StartStr 1 Jul 2007 13:00:00.000\nStopStr 1 Jul 2007 14:00:00.000\n", true, 3600,
             7200},
        Case{"Start 1 Jul 2007 13:00:00.000\nStop 1 Jul 2007 14:00:00.000\n", false, 3600, 7200},
        Case{"Start 1 Jul 2007 13:00:00.000\nStop 1 Jul 2007 12:30:00.000\n", true, 3600, 18000}}) {
    WriteScenario(std::string("BEGIN Interval\n") + c.block +
                  "END Interval\nBEGIN SubObjects\nClass Satellite\n\tsat1\nEND Class\n"
                  "END SubObjects\n");
    std::ofstream(tmp_ / "sat1.sa") << "Time 5\n";
    // Each case loads anew, so the log is cleared to count only this load's PostIntervalUpdate.
    Log().clear();
    ASSERT_EQ(LoadScenario(tmp_.path()), 0u);
    QoTScenario* sc = Scen();
    EXPECT_NEAR(sc->interval.start, c.start, 1e-6) << c.block;
    EXPECT_NEAR(sc->interval.stop, c.stop, 1e-6) << c.block;
    EXPECT_EQ(Count("PostIntervalUpdate"), c.update ? 1u : 0u) << c.block;
    Unload();
  }
}

TEST_F(ScenarioFile, AnimationModeLinesCombine) {
  struct Case {
    const char* lines;
    int32_t mode;
    QoErr err;
  };
  // The mode is a sum of flags: Loop adds 4, Stop 8, HighSpeed 16 and XRealTime 32 to the normal
  // 1. RealTime replaces what was gathered, so Loop then RealTime gives 2. An unknown word such as
  // Sideways leaves 1 and is no error.
  for (const Case& c :
       {Case{"Mode Loop\nMode Stop\n", 1 + 4 + 8, 0}, Case{"Mode Loop\nMode RealTime\n", 2, 0},
        Case{"Mode Loop\nRefreshDelta HighSpeed\n", 1 + 4 + 16, 0},
        Case{"Mode XRealTime\nDirection Reverse\n", 1 + 32, 0}, Case{"Mode Sideways\n", 1, 0}}) {
    QoUtAnimResetForTest();  // mode 16, which the block clears first
    std::string text = std::string(c.lines) + "END Animation\n";
    FILE* f = fmemopen(text.data(), text.size(), "r");
    QoTScenario sc{};
    sc.anim = *QoUtAnimGetAttr();
    // The struct copy took over pointers, not texts; nulling them keeps the load away from strings
    // this local record does not own.
    sc.anim.startTimeText = sc.anim.endTimeText = nullptr;
    // Starting from a nonzero value shows that the handler itself sets err to 0.
    QoErr err = 1;
    QoScAnimationLoad(f, reinterpret_cast<QoWord>(&sc), err);
    std::fclose(f);
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(sc.anim.mode, c.mode) << c.lines;
    EXPECT_EQ(QoUtAnimGetMode(), c.mode) << c.lines;
  }
  // A block that ends without its END line has to fail with 9003, even though the line it holds is
  // valid.
  std::string cut = "Mode Loop\n";
  FILE* f = fmemopen(cut.data(), cut.size(), "r");
  QoTScenario sc{};
  QoErr err = 0;
  QoScAnimationLoad(f, reinterpret_cast<QoWord>(&sc), err);
  std::fclose(f);
  EXPECT_EQ(err, 9003u);
}

TEST_F(ScenarioFile, AnimationTimesKeepTwoDecimalsOfTheSeconds) {
  MakeScenario();
  QoUtAnimSetStartTime(61.5);
  ASSERT_EQ(Save(tmp_.path()), 0u);
  std::string text = tmp_.read(tmp_ / "s1.sc");
  // 61.5 seconds after 12:00:00 is 12:01:01.50. The interval's dates, by contrast, gain as many
  // digits as their seconds need.
  EXPECT_NE(text.find("    StartTime          1 Jul 2007 12:01:01.50\n"), std::string::npos)
      << text;
}

TEST_F(ScenarioFile, AShortSaveWritesNoChildrenAndNoAccessFile) {
  MakeScenario();
  MakeSat("sat1", 1.0);
  // Access saving is switched on so that the missing s1.sca can only be due to the short save.
  TheApp().prefs.saveAccesses = 1;
  ASSERT_EQ(Save(tmp_.path(), 1), 0u);
  std::string text = tmp_.read(tmp_ / "s1.sc");
  EXPECT_EQ(text.find("SubObjects"), std::string::npos);
  EXPECT_EQ(text.find("CentralBody"), std::string::npos);  // no terrain sources either
  struct stat st;
  // A nonzero result from stat means that the file does not exist.
  EXPECT_NE(::stat((tmp_ / "s1.sca").c_str(), &st), 0);
  EXPECT_NE(::stat((tmp_ / "sat1.sa").c_str(), &st), 0);
}

// The access loader is a plain function that can capture nothing, so the words it reads are
// gathered in a static list, which the test clears before loading.
std::vector<std::string>& AccessReads() {
  static std::vector<std::string> r;
  return r;
}
void ReadAccesses(FILE* f, QoErr& err) {
  err = 0;
  std::string w;
  while (QoDbReadWord(f, w)) AccessReads().push_back(w);
}

TEST_F(ScenarioFile, TheAccessFileIsReadFromBesideTheScenarioFile) {
  std::string dir = tmp_ / "elsewhere";
  ::mkdir(dir.c_str(), 0777);
  MakeScenario();
  TheApp().prefs.saveAccesses = 1;
  ASSERT_EQ(Save(dir), 0u);
  std::string sca = tmp_.read(dir + "/s1.sca");
  EXPECT_EQ(sca, "pyx.v.4.0\n");
  // an access of the file, as the access services would have written it
  std::ofstream(dir + "/s1.sca", std::ios::app) << "Access1\n";
  Unload();
  AccessReads().clear();
  QoScSetAccessLoader(ReadAccesses);
  // the Database folder is another one: the file is found beside the scenario all the same
  ASSERT_EQ(LoadScenario(dir), 0u);
  // The version line is not in the list, so it was consumed before the loader got the stream.
  EXPECT_EQ(AccessReads(), (std::vector<std::string>{"Access1"}));
}

TEST_F(ScenarioFile, ASaveReportsAChildThatCouldNotBeWritten) {
  MakeScenario();
  MakeSat("sat1", 1.0);
  ::mkdir((tmp_ / "sat1.sa").c_str(), 0777);  // the child's file cannot replace a folder
  // The child's failure has to reach the caller without stopping the scenario's own file, which
  // still lists sat1.
  EXPECT_NE(Save(tmp_.path()), 0u);
  // the scenario's own file was written all the same
  EXPECT_NE(tmp_.read(tmp_ / "s1.sc").find("\tsat1\n"), std::string::npos);
}

TEST_F(ScenarioFile, AMissingFileIsReportedWithItsName) {
  EXPECT_EQ(LoadScenario(tmp_ / "nowhere"), 5001u);
  EXPECT_TRUE(pyxtest::Posted("nowhere/s1.sc"));
  QoErr err;
  // A LOAD without a request is refused with 5000, distinct from the 5001 of a file that cannot be
  // found.
  ExecFirst(kScen, QO_LOCAL, "LOAD", 0, err);
  EXPECT_EQ(err, 5000u);
}

TEST_F(ScenarioFile, LoadPPStartsAutoSaveWhenItIsOn) {
  WriteScenario("");
  TheApp().prefs.autoSave = 1;
  ASSERT_EQ(LoadScenario(tmp_.path()), 0u);
  EXPECT_EQ(Count("AutoSaveInit"), 1u);
}

TEST_F(ScenarioFile, QuickSaveListsTheChildrenWithoutSavingThem) {
  MakeScenario();
  MakeSat("sat1", 1.0);
  QoErr err;
  QoTDbSaveRequest req{kScen, tmp_.path().c_str(), 0, 0, 0, 0};
  ExecFirst(kScen, QO_LOCAL, "QuickSave", reinterpret_cast<QoWord>(&req), err);
  EXPECT_EQ(err, 0u);
  // Unlike the short save, which leaves out the SubObjects block, a quick save still names sat1
  // while writing no sat1.sa.
  EXPECT_NE(tmp_.read(tmp_ / "s1.sc").find("\tsat1\n"), std::string::npos);
  struct stat st;
  EXPECT_NE(::stat((tmp_ / "sat1.sa").c_str(), &st), 0);
}

}  // namespace
}  // namespace sctest

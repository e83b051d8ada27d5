/*
 * Runs the auto-save and recovery methods against a started application whose clock, user dialog
 * and scenario methods are fakes. A test sets the preferences, calls the entry points through
 * ExecFirst, and moves time by hand so that the event loop fires the save timer. The fake SAVE
 * writes a numbered text file, so the content found on disk tells which save produced it.
 * Questions, answers, save counts and hooks live in function-local statics shared by the tests,
 * which is why the fixture resets them before each start.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/QoApAutoSv.h"
#include "support/PyxTestClasses.h"

namespace {

using apptest::ReadFile;
using apptest::WriteFile;
using apptest::fs::exists;

// Holds copies of the texts, so a test can compare them after the call that passed the pointers
// has returned.
struct Asked {
  int type;
  std::string text1, text2;
};
std::vector<Asked>& Questions() {
  static std::vector<Asked> q;
  return q;
}
// Answers by the first text; anything not listed is accepted.
std::function<int(const std::string&)>& Answerer() {
  static std::function<int(const std::string&)> f;
  return f;
}
// Stands in for the dialog: it records the question first and then answers. Null texts are stored
// as empty strings, and without an Answerer the result is 1, which the recovery tests use as
// acceptance; 0 declines.
int FakeAsk(int type, const char* t1, const char* t2) {
  Questions().push_back({type, t1 ? t1 : "", t2 ? t2 : ""});
  return Answerer() ? Answerer()(t1 ? t1 : "") : 1;
}

int& SaveCount() {
  static int n = 0;
  return n;
}
// A nonzero value makes ScenSave fail with exactly this code, after it has already written its
// files.
QoErr& SaveFails() {
  static QoErr e = 0;
  return e;
}
std::string& LastSaveDb() {
  static std::string s;
  return s;
}
// The scenario writes its file into the folder of the request; the database folder is
// pointed there while it saves.
QoWord ScenSave(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<const QoTDbSaveRequest*>(arg);
  // Counts attempts, not successes, so a failed save uses up a number: after save 1 and a failure
  // the next good file reads "save 3".
  ++SaveCount();
  QoErr e;
  // Asks for the Database as seen from the object while its save is running, so a test can check
  // where data files would have gone at that moment.
  auto* db = reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, "Database", 0, e));
  LastSaveDb() = db ? db : "";
  std::string p = path;
  std::string name = p.substr(p.rfind('/') + 1);
  // The file is named after the last part of the object path, as in s1.sc for
  // /Application/PYX/Scenario/s1. Its text carries the attempt number and the request's word3,
  // which the tests expect to be 1.
  WriteFile(std::string(req->dir) + "/" + name + ".sc",
            "save " + std::to_string(SaveCount()) + " flag " + std::to_string(req->word3));
  // The failure comes after the main file is written and adds a second one, so the folder being
  // saved into is left half filled. A caller that put it in place anyway would show "partial" or a
  // newer number.
  if (SaveFails()) {
    WriteFile(std::string(req->dir) + "/partial", "x");
    err = SaveFails();
  }
  return 0;
}
// Lets a test run code in the middle of the Compute method, while the application is still inside
// that call.
std::function<void()>& ComputeHook() {
  static std::function<void()> f;
  return f;
}
QoWord ScenCompute(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  if (ComputeHook()) ComputeHook()();
  return 0;
}
QoWord Logged(const char* name, const char* path) {
  apptest::Log().push_back(std::string(name) + " " + path);
  return 0;
}
// Defines a method that succeeds and logs its own name and the object path. The #msg operator
// makes the logged name from the macro argument, so the two cannot drift apart.
#define AUTOSV_LOGGER(msg)                                    \
  QoWord Log_##msg(const char* p, QoWord, QoWord, QoErr& e) { \
    e = 0;                                                    \
    return Logged(#msg, p);                                   \
  }
AUTOSV_LOGGER(ChildChanged)
AUTOSV_LOGGER(UpdateProjGfx)
AUTOSV_LOGGER(IntervalUpdate)
#undef AUTOSV_LOGGER
QoWord Log_UiAddObjectToOutline(const char*, QoWord, QoWord arg, QoErr& e) {
  e = 0;
  // Logs the argument instead of the path, because this method is called on the application and
  // the object it concerns arrives as text in arg.
  return Logged("UiAddObjectToOutline", reinterpret_cast<const char*>(arg));
}

// Builds the world for each test: a database folder, auto-save on with a period of 60 seconds,
// recovery on, and one scenario s1. No save has run yet when SetUp ends; a test has to call Init
// or AutoSave itself.
class AutoSave : public apptest::AppWorld {
 protected:
  // The clock of the loop in milliseconds. It moves only through Advance, so no test waits for
  // real time.
  int64_t now_ = 0;
  std::unique_ptr<pyx::PollEventLoop> loop_;
  std::string db_;

  void SetUp() override {
    AppWorld::SetUp();
    Questions().clear();
    Answerer() = nullptr;
    SaveCount() = 0;
    SaveFails() = 0;
    ComputeHook() = nullptr;
    // The loop reads now_ through the captured fixture, so it must not outlive it; TearDown
    // destroys it.
    loop_ = std::make_unique<pyx::PollEventLoop>([this] { return now_; });
    pyx::SetCurrentEventLoop(loop_.get());
    QoPyxServices().askUser = FakeAsk;
    Start();
    db_ = root + "/db";
    apptest::fs::create_directories(db_);
    QoErr err;
    Send("SetDBase", reinterpret_cast<QoWord>(db_.c_str()), err);
    // Clears the folder setting so that the choice of folder falls to the database unless a test
    // sets its own.
    SetDir(nullptr);
    Prefs().period = 60;
    Prefs().autoSave = 1;
    Prefs().recover = 1;
    Make("/Application/PYX/Scenario", "s1");
    // Drops what making s1 logged, so that the tests can compare the whole log with an exact list.
    apptest::Log().clear();
  }
  void TearDown() override {
    // Auto-save is reset while the loop still exists and is current; the loop is detached and
    // destroyed only after the world has gone down.
    QoApAutoSvResetForTest();
    AppWorld::TearDown();
    pyx::SetCurrentEventLoop(nullptr);
    loop_.reset();
  }
  void ExtraClasses() override {
    QoErr err;
    // The real auto-save method tables go onto the classes together with the fakes below, so the
    // code under test finds SAVE, Compute and the notifications by name as it would in the
    // program.
    pyxtest::AddClassTables("Application", {QoApAutoSvAppMethods}, err);
    pyxtest::AddClassTables("Scenario", {QoApAutoSvScenarioMethods}, err);
    static const QoTMethod scen[] = {{"SAVE", ScenSave, 0},
                                     {"Compute", ScenCompute, 0},
                                     {"ChildChanged", Log_ChildChanged, 0},
                                     {"UpdateProjGfx", Log_UpdateProjGfx, 0}};
    // The count has to match the number of rows in the table above it.
    QoUtAddClassMethods("Scenario", scen, 4, err);
    static const QoTMethod app[] = {{"IntervalUpdate", Log_IntervalUpdate, 0},
                                    {"UiAddObjectToOutline", Log_UiAddObjectToOutline, 0}};
    QoUtAddClassMethods("Application", app, 2, err);
  }
  QoTAutoSavePrefs& Prefs() { return App()->autoSave; }
  void SetDir(const char* text) {
    QoErr e;
    // The preference owns its text: the old one is freed before a new copy, or null, takes its
    // place.
    QoMMemFree(Prefs().dir, e);
    Prefs().dir = text ? QoUtFileNewText(text) : nullptr;
  }
  QoErr Init() {
    // Starts from 99 so that a call which never set err could not pass for success.
    QoErr err = 99;
    ExecFirst(QO_APP_PATH, QO_LOCAL, "AutoSaveInit", 0, err);
    return err;
  }
  // Moves the clock first and then runs what has become due. One call pumps once, so tests that
  // need two ticks call it twice.
  int Advance(int64_t ms) {
    now_ += ms;
    return loop_->PumpPending();
  }
  std::string Saved(const std::string& name) {
    return ReadFile(db_ + "/AutoSave/Scenario/" + name + "/" + name + ".sc");
  }
};

}  // namespace

TEST_F(AutoSave, SavesAtOnceThenEveryPeriodIntoTheDatabaseFolder) {
  // A scenario named _Default exists beside s1 to show that it gets no auto-save folder and does
  // not add to the save count.
  Make("/Application/PYX/Scenario", "_Default");
  apptest::Log().clear();
  ASSERT_EQ(Init(), 0u);
  // with no Directory setting the database folder is taken
  EXPECT_EQ(std::string(Prefs().dirInUse), db_ + "/AutoSave");
  EXPECT_EQ(std::string(Prefs().dir), db_);
  EXPECT_EQ(Saved("s1"), "save 1 flag 1");
  EXPECT_FALSE(exists(db_ + "/AutoSave/Scenario/_Default"));
  EXPECT_EQ(SaveCount(), 1);
  // the data files went to the object's folder while it saved; the database is restored
  EXPECT_NE(LastSaveDb().find("/AutoSave/Scenario/"), std::string::npos);
  EXPECT_EQ(SendText("Database"), db_);
  EXPECT_EQ(apptest::Log(),
            (std::vector<std::string>{"ChildChanged /Application/PYX/Scenario/s1"}));

  EXPECT_NE(QoApAutoSaveTimerId(), 0u);
  // The period of 60 seconds is 60000 ms: at 59999 nothing has happened, and one more millisecond
  // brings the second save.
  Advance(59999);
  EXPECT_EQ(SaveCount(), 1);
  Advance(1);
  EXPECT_EQ(Saved("s1"), "save 2 flag 1");
  // nothing of the save in progress stays beside the object's folder
  EXPECT_EQ(std::distance(apptest::fs::directory_iterator(db_ + "/AutoSave/Scenario"),
                          apptest::fs::directory_iterator()),
            1);

  // switched off: the next tick ends the timer
  Prefs().autoSave = 0;
  // The timer is still set when the preference goes off. The tick at 120000 ms sees the change,
  // saves nothing and removes the timer, so the count stays at 2.
  Advance(60000);
  EXPECT_EQ(SaveCount(), 2);
  EXPECT_EQ(QoApAutoSaveTimerId(), 0u);
  EXPECT_EQ(loop_->TimerCount(), 0u);
}

TEST_F(AutoSave, AFailedSaveKeepsTheLastGoodCopy) {
  ASSERT_EQ(Init(), 0u);
  ASSERT_EQ(Saved("s1"), "save 1 flag 1");
  // An arbitrary code; the AutoSave method must hand back this same value.
  SaveFails() = 77;
  QoErr err;
  ExecFirst("/Application/PYX/Scenario/s1", QO_LOCAL, "AutoSave", 0, err);
  EXPECT_EQ(err, 77u);
  EXPECT_EQ(Saved("s1"), "save 1 flag 1");
  EXPECT_FALSE(exists(db_ + "/AutoSave/Scenario/s1/partial"));
  // One entry means that the working folder of the failed save was removed and only s1 is left.
  EXPECT_EQ(std::distance(apptest::fs::directory_iterator(db_ + "/AutoSave/Scenario"),
                          apptest::fs::directory_iterator()),
            1);
  SaveFails() = 0;
  ExecFirst("/Application/PYX/Scenario/s1", QO_LOCAL, "AutoSave", 0, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(Saved("s1"), "save 3 flag 1");
}

std::vector<std::string>& AutoSaveTold() {
  static std::vector<std::string> lines;
  return lines;
}
// Message tap that keeps the texts, with a null text stored as empty, so the refusal can be
// checked word for word.
int32_t AutoSaveTell(int, int, int, QoErr, const char*, int, const char* text) {
  AutoSaveTold().emplace_back(text ? text : "");
  return 0;
}

// Puts a symbolic link and then a fifo where the object's folder belongs. Each must be refused
// with a message, stay what it is, and let nothing reach the link's target.
TEST_F(AutoSave, AnObjectFolderThatIsALinkOrAFifoIsLeftAlone) {
  ASSERT_EQ(Init(), 0u);
  ASSERT_EQ(Saved("s1"), "save 1 flag 1");
  const std::string objDir = db_ + "/AutoSave/Scenario/s1";
  const std::string victim = db_ + "/victim";
  apptest::fs::create_directories(victim);
  apptest::WriteFile(victim + "/keep.txt", "keep me\n");
  for (const char* kind : {"link", "fifo"}) {
    SCOPED_TRACE(kind);
    // Removes a link itself and not what it points to, so the victim folder survives from one
    // round to the next.
    apptest::fs::remove_all(objDir);
    if (std::string(kind) == "link")
      ASSERT_EQ(::symlink(victim.c_str(), objDir.c_str()), 0);
    else
      ASSERT_EQ(::mkfifo(objDir.c_str(), 0600), 0);
    AutoSaveTold().clear();
    const QoTMsgTap before = QoUtMsgSetTap({AutoSaveTell});
    QoErr err = 0;
    ExecFirst("/Application/PYX/Scenario/s1", QO_LOCAL, "AutoSave", 0, err);
    // The former tap goes back before the checks, because a failing ASSERT would leave the test
    // early.
    QoUtMsgSetTap(before);
    EXPECT_EQ(err, QO_ERR_AUTOSAVE_NO_DIR);
    ASSERT_EQ(AutoSaveTold().size(), 1u);
    EXPECT_NE(AutoSaveTold()[0].find("The auto-save folder " + objDir +
                                     " cannot be written: it exists and is not a folder"),
              std::string::npos)
        << AutoSaveTold()[0];
    struct stat st;
    // lstat looks at the entry itself; stat would follow the link and report the folder behind it.
    ASSERT_EQ(::lstat(objDir.c_str(), &st), 0);
    EXPECT_TRUE(std::string(kind) == "link" ? S_ISLNK(st.st_mode) : S_ISFIFO(st.st_mode));
    EXPECT_EQ(apptest::ReadFile(victim + "/keep.txt"), "keep me\n");
    EXPECT_EQ(
        std::distance(apptest::fs::directory_iterator(victim), apptest::fs::directory_iterator()),
        1);
    // nothing of the refused save stays beside it
    EXPECT_FALSE(exists(db_ + "/AutoSave/Scenario/.s1.saving"));
  }
  // the folder back as a folder: the next save goes in
  apptest::fs::remove(objDir);
  QoErr err = 0;
  ExecFirst("/Application/PYX/Scenario/s1", QO_LOCAL, "AutoSave", 0, err);
  EXPECT_EQ(err, 0u);
  // The number is 2, not 4: both refused saves stopped before the scenario's SAVE was called.
  EXPECT_EQ(Saved("s1"), "save 2 flag 1");
}

TEST_F(AutoSave, TicksInsideALongComputationAreSkipped) {
  ASSERT_EQ(Init(), 0u);
  ASSERT_EQ(SaveCount(), 1);
  // the computation pumps the loop (as progress windows do) past two periods
  ComputeHook() = [&] {
    Advance(60000);
    Advance(60000);
  };
  QoErr err;
  ExecFirst("/Application/PYX/Scenario/s1", QO_LOCAL, "Compute", 0, err);
  // Both ticks fell inside Compute and neither saved, yet the timer lives on. The tick at 180000
  // ms, outside the computation, makes save 2.
  EXPECT_EQ(SaveCount(), 1);
  EXPECT_NE(QoApAutoSaveTimerId(), 0u);
  Advance(60000);  // back in the main loop: the timer saves again
  EXPECT_EQ(SaveCount(), 2);
}

TEST_F(AutoSave, InitRefusesWhenOffAndChoosesTheDirectorySetting) {
  Prefs().period = 0;
  EXPECT_EQ(Init(), 14000u);
  EXPECT_EQ(QoApAutoSaveTimerId(), 0u);
  EXPECT_EQ(loop_->TimerCount(), 0u);
  Prefs().period = 10;
  Prefs().autoSave = 0;
  EXPECT_EQ(Init(), 14000u);
  EXPECT_EQ(SaveCount(), 0);

  std::string mine = root + "/mine";
  apptest::fs::create_directories(mine);
  SetDir(mine.c_str());
  Prefs().autoSave = 1;
  ASSERT_EQ(Init(), 0u);
  EXPECT_EQ(std::string(Prefs().dirInUse), mine + "/AutoSave");
  EXPECT_TRUE(exists(mine + "/AutoSave/Scenario/s1/s1.sc"));
  // a second Init kills the old timer and starts one of the new period
  Prefs().period = 5;
  ASSERT_EQ(Init(), 0u);
  EXPECT_EQ(loop_->TimerCount(), 1u);
  Advance(5000);
  // Three saves: one at once from each Init and one from the tick at 5000 ms. A surviving old
  // timer of 10 seconds would show in the timer count above.
  EXPECT_EQ(SaveCount(), 3);

  QoErr err = 99;
  QoApAutoSaveInit(nullptr, 0, 0, err);
  EXPECT_EQ(err, 14001u);
  EXPECT_TRUE(apptest::Posted("QoApAutoSv"));
  QoApAutoSaveFindDir(QO_APP_PATH, nullptr, 1, err);
  EXPECT_EQ(err, 14001u);
}

// A period that is no number of seconds starts nothing; one outside the timer's range is
// held to it (a save every fraction of a millisecond, or a milliseconds count that overflows).
TEST_F(AutoSave, PeriodIsCheckedAndHeldToTheTimersRange) {
  struct Case {
    double period;
    QoErr init;
    int64_t firstTickMs;  // 0: no timer
  };
  // The limits are 1000 ms and 86400000 ms, one day. For example, 4294967.297 s is 4294967297 ms,
  // one more than 32 bits can wrap to zero, and must give a day instead of 1 ms; 2.5 s lies inside
  // and gives 2500 ms.
  const Case cases[] = {
      {-5.0, 14000, 0}, {std::nan(""), 14000, 0},   {INFINITY, 14000, 0}, {4.0e-04, 0, 1000},
      {0.5, 0, 1000},   {4294967.297, 0, 86400000}, {1e300, 0, 86400000}, {2.5, 0, 2500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    // Drops the timer of the previous case, so each case counts its first tick from its own Init.
    QoApAutoSvResetForTest();
    SaveCount() = 0;
    Prefs().period = c.period;
    EXPECT_EQ(Init(), c.init);
    if (!c.firstTickMs) {
      EXPECT_EQ(QoApAutoSaveTimerId(), 0u);
      EXPECT_EQ(loop_->TimerCount(), 0u);
      EXPECT_EQ(SaveCount(), 0);
      continue;
    }
    EXPECT_EQ(SaveCount(), 1);  // the first save comes at once
    Advance(c.firstTickMs - 1);
    EXPECT_EQ(SaveCount(), 1);
    Advance(1);
    EXPECT_EQ(SaveCount(), 2);
  }
}

TEST_F(AutoSave, NoUsableFolderSwitchesAutoSaveOff) {
  SetDir("/nonexistent/setting");
  QoErr err;
  // The folder setting, the database, the application's home and the environment folders are all
  // pointed at paths that do not exist, so no candidate is left.
  Send("SetDBase", reinterpret_cast<QoWord>("/nonexistent/db"), err);
  QoMMemFree(App()->home, err);
  App()->home = QoUtFileNewText("/nonexistent/home");
  const char* home = getenv("HOME");
  std::string savedHome = home ? home : "";
  setenv("HOME", "/nonexistent/env", 1);
  setenv("TMPDIR", "/nonexistent/tmp", 1);
  setenv("XDG_DATA_HOME", "/nonexistent/data", 1);
  QoUtFileResetForTest();
  EXPECT_EQ(Init(), 14003u);
  // HOME is put back before the assertions, since a failing ASSERT returns at once.
  if (home) setenv("HOME", savedHome.c_str(), 1);
  ASSERT_EQ(Questions().size(), 1u);
  EXPECT_EQ(Questions()[0].type, 0);
  EXPECT_EQ(Questions()[0].text1, "Unable to open Auto Save Directory");
  EXPECT_EQ(Questions()[0].text2, "Auto Save Has Been Disabled");
  // Switching off is done in the preferences themselves: period, flag and both folder texts are
  // cleared, and the user is told once.
  EXPECT_EQ(Prefs().period, 0);
  EXPECT_EQ(Prefs().autoSave, 0);
  EXPECT_EQ(Prefs().dir, nullptr);
  EXPECT_EQ(Prefs().dirInUse, nullptr);
  EXPECT_EQ(QoApAutoSaveTimerId(), 0u);
  EXPECT_EQ(SaveCount(), 0);
}

// Without a folder setting or a Database the save goes into the user's data folder; a
// folder setting inside the installation is passed over.
TEST_F(AutoSave, TheInstallationIsNeverTheFolder) {
  QoErr err;
  QoMMemFree(App()->home, err);
  App()->home = QoUtFileNewText(install.c_str());
  SetDir((install + "/PyxData").c_str());
  apptest::fs::create_directories(dataHome + "/pyx");  // as start-up makes it
  Send("SetDBase", reinterpret_cast<QoWord>("/nonexistent/db"), err);
  ASSERT_EQ(Init(), 0u);
  const std::string dir = Prefs().dirInUse ? Prefs().dirInUse : "";
  EXPECT_EQ(dir, dataHome + "/pyx/AutoSave");
  EXPECT_FALSE(exists(install + "/PyxData/AutoSave"));
  EXPECT_FALSE(exists(install + "/AutoSave"));
  EXPECT_EQ(SaveCount(), 1);
}

TEST_F(AutoSave, RecoveryDecidesPerObject) {
  std::string as = db_ + "/AutoSave/Scenario";
  WriteFile(as + "/a/a.sc", "copy of a");
  WriteFile(as + "/b/b.sc", "copy of b");
  // A leftover working folder of an interrupted save. It must not be offered as a copy, so only a
  // and b are asked about.
  WriteFile(as + "/.b.saving/b.sc", "half a save");
  // Declines a and accepts everything else, including the closing question about propagating
  // vehicles.
  Answerer() = [](const std::string& t) { return t == "Scenario a has been found" ? 0 : 1; };
  QoErr err = 99;
  QoWord r = ExecFirst(QO_APP_PATH, QO_LOCAL, "AutoRecover", 1234, err);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(err, 0u);
  std::vector<std::string> asked;
  for (auto& q : Questions()) asked.push_back(q.text1);
  EXPECT_EQ(asked,
            (std::vector<std::string>{"Scenario a has been found", "Scenario b has been found",
                                      "Auto-saved vehicles are stored without ephemeris data."}));
  EXPECT_EQ(Questions()[0].text2, "Do you want to restore it?");
  EXPECT_EQ(Questions()[2].text2, "Do you wish to propagate them?  (This may take a while)");
  // the declined copy is gone, the other one was still there to be restored
  EXPECT_FALSE(exists(as + "/a"));
  EXPECT_TRUE(exists(as + "/b/b.sc"));
  EXPECT_FALSE(Exists("/Application/PYX/Scenario/a"));
  const std::string b = "/Application/PYX/Scenario/b";
  ASSERT_TRUE(Exists(b));
  // The order is part of the check: the object is created and loaded from the copy before the
  // graphics are updated, and it enters the outline last.
  EXPECT_EQ(apptest::Log(),
            (std::vector<std::string>{"NEW " + b, "InitGfx " + b, "LOAD " + b + " [copy of b]",
                                      "LoadPP " + b, "UpdateProjGfx " + b,
                                      "IntervalUpdate /Application/PYX", "UpdateGfx " + b,
                                      "UiAddObjectToOutline " + b}));
}

TEST_F(AutoSave, DecliningAllLeavesTheError) {
  std::string as = db_ + "/AutoSave/Scenario";
  WriteFile(as + "/a/a.sc", "copy of a");
  WriteFile(as + "/b/b.sc", "copy of b");
  Answerer() = [](const std::string&) { return 0; };
  QoErr err;
  EXPECT_EQ(ExecFirst(QO_APP_PATH, QO_LOCAL, "AutoRecover", 1, err), 0);
  EXPECT_EQ(err, 14004u);
  // Two questions only: with nothing restored, the one about ephemeris data is not asked.
  EXPECT_EQ(Questions().size(), 2u);
  EXPECT_FALSE(exists(as + "/a"));
  EXPECT_FALSE(exists(as + "/b"));
}

TEST_F(AutoSave, WithoutAWindowRecoveryKeepsTheCopies) {
  std::string as = db_ + "/AutoSave/Scenario";
  WriteFile(as + "/a/a.sc", "copy of a");
  QoPyxServicesResetForTest();  // the default service: nobody to ask
  QoErr err = 99;
  EXPECT_EQ(ExecFirst(QO_APP_PATH, QO_LOCAL, "AutoRecover", 1, err), 0);
  EXPECT_EQ(err, 0u);
  // Having nobody to ask is not the same as declining: the call returns 0 without an error and the
  // copy stays for a later start.
  EXPECT_TRUE(exists(as + "/a/a.sc"));
  EXPECT_FALSE(Exists("/Application/PYX/Scenario/a"));
}

TEST_F(AutoSave, RecoveryNeedsItsFlagAndArgument) {
  WriteFile(db_ + "/AutoSave/Scenario/a/a.sc", "copy of a");
  QoErr err;
  Prefs().recover = 0;
  EXPECT_EQ(ExecFirst(QO_APP_PATH, QO_LOCAL, "AutoRecover", 1, err), 0);
  EXPECT_EQ(err, 0u);
  EXPECT_TRUE(Questions().empty());
  Prefs().recover = 1;
  // A zero argument is an error, 14001, while a cleared flag is a quiet no. Both return 0, ask
  // nothing and leave the copy alone.
  EXPECT_EQ(ExecFirst(QO_APP_PATH, QO_LOCAL, "AutoRecover", 0, err), 0);
  EXPECT_EQ(err, 14001u);
  EXPECT_TRUE(Questions().empty());
  EXPECT_TRUE(exists(db_ + "/AutoSave/Scenario/a/a.sc"));
}

TEST_F(AutoSave, CleanDeletesTheTree) {
  ASSERT_EQ(Init(), 0u);
  ASSERT_TRUE(exists(db_ + "/AutoSave/Scenario/s1"));
  QoErr err = 99;
  // The method returns its argument unchanged, here 55, so the value shows that the call went
  // through.
  EXPECT_EQ(ExecFirst(QO_APP_PATH, QO_LOCAL, "AutoSaveClean", 55, err), 55);
  EXPECT_EQ(err, 0u);
  EXPECT_FALSE(exists(db_ + "/AutoSave"));
  QoApAutoSaveClean(nullptr, 0, 0, err);
  EXPECT_EQ(err, 14001u);
  // the next periodic save makes the folder again
  Advance(60000);
  // Cleaning removes the files but not the timer, which is why the next tick saves again.
  EXPECT_EQ(Saved("s1"), "save 2 flag 1");
}

// The scenario's Time Period and Animation pages on a sheet of the Basic tab, driven through
// the page framework as the shell drives them, and the Animation tool: what each apply does
// to the scenario, its saved file and the animation clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "ScPageWorld.h"
#include "core/QoDbSubObj.h"
#include "objects/access/QoIvOps.h"
#include "objects/common/QoUtPctCmplt.h"
#include "objects/scenario/QoScen.h"
#include "pages/QoUiPageFramework.h"
#include "pages/scenario/QoUiScAnimT.h"
#include "pages/scenario/QoUiScTime.h"
#include "time/QoUtAnim.h"
#include "time/QoUtInterval.h"

namespace {

// Drives the pages as the shell does, with controls held in memory, and checks what an apply
// leaves in the scenario, the animation clock, the saved file and the application's preference
// records. The time pages sit on a sheet whose host hands out these controls by identifier: a test
// writes into one, lets the page read it back, then applies the sheet. Other pages are opened,
// applied and freed by messages to the scenario or the application, and the test frees the page
// record itself. Message boxes and questions gather in lists shared by the tests' world, so some
// tests clear them before counting.
struct ScTimeControl : CQoControl {
  std::string text;
  int check = 0, current = -1, position = 0, low = 0, high = 0;
  bool shown = true, enabled = true;
  void SetShown(bool on) override { shown = on; }
  void SetEnabled(bool on) override { enabled = on; }
  void SetText(const std::string& t) override { text = t; }
  std::string Text() const override { return text; }
  void SetCheck(int s) override { check = s; }
  int Check() const override { return check; }
  void SetCurrent(int i) override { current = i; }
  int Current() const override { return current; }
  void SetRange(int l, int h) override { low = l, high = h; }
  void SetPosition(int p) override { position = p; }
  int Position() const override { return position; }
};

// Declared ahead because the two hosts need each other: the page host points to the sheet host,
// which holds page hosts by value. This is also why EntryError gets its body further down.
struct ScTimeHost;
// The controls of one page (the pages of a sheet use the same identifiers).
struct ScTimePageHost : CQoWidgetHost {
  // Set by the sheet host before it hands this host out. EntryError follows it without a check, so
  // a page host made by other means has to set it first.
  ScTimeHost* sheet = nullptr;
  std::map<int32_t, ScTimeControl> controls;
  // A control comes into being when it is first asked for. A std::map does not move its elements
  // as it grows, so a pointer given to a page stays good while others are added.
  CQoControl* Control(int32_t id) override { return &controls[id]; }
  void EntryError(const std::vector<std::string>& lines) override;
};

struct ScTimeHost : CPyxSheetHost {
  std::map<const CQoPropertyPage*, ScTimePageHost> pages;
  std::map<int32_t, ScTimeControl> own;
  std::vector<QoTUiMsgLines> messages;
  std::vector<std::vector<std::string>> errors;
  // Looks the host up by the page's address and creates it on the first request. The test reaches
  // the same controls through pages[...], which is how a typed text gets to the page.
  CQoWidgetHost* PageHost(const CQoPropertyPage* page) override {
    ScTimePageHost& h = pages[page];
    h.sheet = this;
    return &h;
  }
  CQoControl* Control(int32_t id) override { return &own[id]; }
  void EntryError(const std::vector<std::string>& lines) override { errors.push_back(lines); }
  void ShowMessage(const QoTUiMsgLines& m) override { messages.push_back(m); }
};
// Errors of a page join those of the sheet in one list, so a test has a single place to look
// whichever page refused an entry.
void ScTimePageHost::EntryError(const std::vector<std::string>& lines) {
  sheet->errors.push_back(lines);
}

// The callbacks below capture nothing, so their answer has to live at file scope. TearDown sets it
// back to 0, or the next test in the process would start with its updates cancelled.
int g_scTimeCancel = 0;
// The middle callback answers the flag: with 1 the interval update ends as cancelled and the apply
// reports error 1001. The other two callbacks do nothing.
const QoTPctView kScTimeCancelView{[](const char*, int32_t) {},
                                   [](double, const char*, int32_t) { return g_scTimeCancel; },
                                   [](int32_t) {}};

class ScTime : public sctest::World {
 protected:
  ScTimeHost host;
  // The sheet keeps a pointer to the host. Members are destroyed in reverse order, so the host
  // declared before it outlives it, even if TearDown had not already reset the sheet.
  std::unique_ptr<CPyxSheet> sheet;
  // A fatal assertion leaves only the function it stands in, so a failed setup of the world has to
  // be asked for here before the scenario's data is used as the clock's root object.
  void SetUp() override {
    sctest::World::SetUp();
    if (HasFatalFailure()) return;
    QoUtAnimSetRootObject(Data());
  }
  // The sheet goes first, while the scenario its pages were opened on still exists. The progress
  // view and the cancel flag are shared by the whole process and are put back before the world
  // ends.
  void TearDown() override {
    sheet.reset();
    QoUtPctCmpltResetForTest();
    g_scTimeCancel = 0;
    sctest::World::TearDown();
  }
  // Looked up afresh on each call, so no test holds on to a scenario address over a step that
  // might change it.
  QoWord Data() {
    QoErr e = 0;
    return QoUtGetInstData(sc.c_str(), e);
  }
  QoTScenario* Sc() { return reinterpret_cast<QoTScenario*>(Data()); }
  // The order of the page list is relied on elsewhere: index 0 is Time Period and index 1 is
  // Animation, both for T() and A() and for the page numbers given to Type, Choose and Tick.
  void OpenSheet() {
    sheet = std::make_unique<CPyxSheet>(
        std::vector<std::string>{sc}, "Basic",
        std::vector<QoTUiPageDesc>{{"Basic", "Time Period", 0, 0}, {"Basic", "Animation", 0, 0}},
        &host);
    ASSERT_TRUE(sheet->Open());
    ASSERT_EQ(sheet->PageCount(), 2u);
    // the shell fills every page's controls when the sheet opens, not only the front one's
    for (size_t i = 0; i < sheet->PageCount(); ++i) {
      sheet->Page(i)->Widgets()->RefreshAll();
      sheet->Page(i)->Widgets()->UpdateAll();
    }
  }
  // The cast is unchecked and holds as long as Time Period stays the first page in OpenSheet. The
  // block belongs to the page, so the pointer is not kept beyond the sheet.
  QoTUiScTimePeriodPage* T() {
    return static_cast<QoTUiScTimePeriodPage*>(sheet->Page(0)->ValueBlock());
  }
  QoTUiScAnimPage* A() { return static_cast<QoTUiScAnimPage*>(sheet->Page(1)->ValueBlock()); }
  // Types into a control of a page as the user would and lets the page read it.
  void Type(size_t page, int32_t id, const std::string& text) {
    host.pages[sheet->Page(page)].controls[id].text = text;
    sheet->Page(page)->Widgets()->ReadBack(id);
  }
  // Types the text the field itself shows for a value: what is shown must read back.
  void TypeValue(size_t page, int32_t id, const QoTUiEdit& field, double value) {
    // Works on a copy, so the page's own field still holds its old value when the typed text
    // arrives and the read-back has a real change to handle.
    QoTUiEdit shown = field;
    shown.value = value;
    Type(page, id, QoUiEditFormat(shown));
  }
  // Sets the control and not the page's value, so the choice passes through the framework's
  // read-back as a user's would, with whatever the page does on a change.
  void Choose(size_t page, int32_t id, int index) {
    host.pages[sheet->Page(page)].controls[id].current = index;
    sheet->Page(page)->Widgets()->ReadBack(id);
  }
  void Tick(size_t page, int32_t id, int on) {
    host.pages[sheet->Page(page)].controls[id].check = on;
    sheet->Page(page)->Widgets()->ReadBack(id);
  }
  // The scenario saved into a folder, its file read back.
  std::string SavedFile(pyxtest::TempFolder& t) {
    // Names the object and the folder to save into. The file takes its name from the scenario,
    // which is why sc.sc is read back below.
    QoTDbSaveRequest req{sc.c_str(), t.path().c_str(), 0, 0, 0, 0};
    QoErr e = 0;
    ExecFirst(sc.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&req), e);
    EXPECT_EQ(e, 0u);
    std::ifstream in(t.path() + "/sc.sc");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(ScTime, TimePeriodVerifyAndStartShiftTable) {
  OpenSheet();
  const double s0 = T()->start.value, len = T()->stop.value - T()->start.value;
  ASSERT_GT(len, 0);
  struct Case {
    const char* what;
    double start, stop;
    bool valid;
  } cases[] = {{"start equal to stop", 100, 100, false},
               {"one millisecond apart", 100, 100.001, true},
               {"stop before start", 200, 100, false}};
  for (const Case& c : cases) {
    // Written straight into the block, so the start's change step does not run; it would move the
    // stop and turn the wrong pair into a valid one before the verify saw it.
    T()->start.value = c.start;
    T()->stop.value = c.stop;
    QoErr e = 0;
    // The verify message expects a page record around the value block, so one is made by hand. It
    // is deleted here after the call, while the value block stays with the sheet.
    QoWord pageRec = reinterpret_cast<QoWord>(new QoTUiPageRec{0, T(), 0, 0, 0});
    auto* msg = reinterpret_cast<const QoTUiMsgLines*>(
        ExecFirst(sc.c_str(), QO_LOCAL, "UiVerifyBasicTime Period", pageRec, e));
    delete reinterpret_cast<QoTUiPageRec*>(pageRec);
    // No message means the times are accepted. The stop has to be strictly later: 100 and 100 is
    // refused, 100 and 100.001 passes.
    EXPECT_EQ(msg == nullptr, c.valid) << c.what;
    if (msg) {
      EXPECT_EQ(msg->lines, (std::vector<std::string>{"Time Period Error. The stop time",
                                                      "must be greater than the start time."}));
    }
  }
  // a start typed past the stop moves the stop and keeps the length
  T()->start.value = T()->previousStart = s0;
  T()->stop.value = s0 + len;
  T()->start.value = s0 + len + 500;
  // The start now lies 500 s past the old stop, so the stop has to go to s0 + 2 * len + 500 for
  // the length to stay len.
  QoUiScTimeStartChanged(T());
  EXPECT_DOUBLE_EQ(T()->stop.value - T()->start.value, len);
  // The start just handled becomes the reference for the next change; the length is carried over
  // from it, so it has to follow each move.
  EXPECT_EQ(T()->previousStart, s0 + len + 500);
}

TEST_F(ScTime, UnchangedApplyOnlySetsTheIntervalAndAnswersTheMask) {
  // the clock outside the interval is moved only by an interval that changed
  const double outside = Sc()->interval.stop + 1e6;
  // Set before the sheet opens, a million seconds past the stop. If an unchanged apply reset the
  // clock to the interval, the difference could not be missed.
  QoUtAnimSetStartTime(outside);
  OpenSheet();
  const std::string epoch = Sc()->epoch;
  const double start = Sc()->interval.start, stop = Sc()->interval.stop;
  // every shown field reads back as it stands: the apply commits without an entry error
  const bool applied = sheet->Apply();
  for (auto& l : host.errors)
    for (auto& x : l) ADD_FAILURE() << x;
  for (auto& m : host.messages)
    for (auto& x : m.lines) ADD_FAILURE() << x;
  ASSERT_TRUE(applied);
  // All three bits 0x20000, 2 and 1 have to be there. Masking first leaves the answer free to
  // carry further bits, which the Animation page or the sheet may add.
  EXPECT_EQ(sheet->LastMask() & 0x20003, 0x20003);
  EXPECT_EQ(QoUtAnimGetStartTime(), outside);
  EXPECT_EQ(Sc()->epoch, epoch);
  EXPECT_EQ(Sc()->interval.start, start);
  EXPECT_EQ(Sc()->interval.stop, stop);
  // the Time Period page on its own leaves the clock where it is
  QoUtAnimSetStartTime(outside + 1);
  QoErr err = 0;
  // Called by itself, without the sheet, so the Animation page's apply cannot be what kept the
  // clock in place. The clock was moved by one second first to tell this run from the one before.
  EXPECT_EQ(QoUiScTimeApply(T(), err) & 0x20003, 0x20003);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QoUtAnimGetStartTime(), outside + 1);
}

TEST_F(ScTime, MovedIntervalReachesScenarioClockAndSavedFile) {
  OpenSheet();
  const double start = Sc()->interval.start;
  // an emptied date is refused and the field keeps its value
  Type(0, 2, "");
  // Asserted, because a silent refusal would make the next lines compare a value that nobody tried
  // to change. The list is emptied afterwards so that the later check sees new errors alone.
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(T()->start.value, start);
  host.errors.clear();
  // The stop is typed before the start. With the stop at start + 7200 the new start of start +
  // 3600 lies ahead of it, so the start's change step has no reason to shift the stop.
  TypeValue(0, 3, T()->stop, start + 7200);
  TypeValue(0, 2, T()->start, start + 3600);
  EXPECT_EQ(T()->start.value, start + 3600);
  EXPECT_EQ(T()->stop.value, start + 7200);
  ASSERT_TRUE(sheet->Apply());
  EXPECT_TRUE(host.errors.empty());
  EXPECT_EQ(Sc()->interval.start, start + 3600);
  EXPECT_EQ(Sc()->interval.stop, start + 7200);
  // Here the interval did change, so the apply takes the clock along, unlike the unchanged apply
  // in the test above.
  EXPECT_EQ(QoUtAnimGetStartTime(), start + 3600);
  EXPECT_EQ(QoUtAnimGetEndTime(), start + 7200);
  pyxtest::TempFolder t;
  const std::string file = SavedFile(t);
  EXPECT_NE(file.find("BEGIN Interval"), std::string::npos);
  // and the fields read back what the scenario holds
  EXPECT_EQ(T()->start.value, start + 3600);
}

TEST_F(ScTime, EpochChangeIsSentAndTheAnimationPageKeepsItsDates) {
  OpenSheet();
  const double aStart = A()->startTime.value;
  const std::string before = Sc()->epoch;
  // The epoch field counts seconds from the epoch in force, so 86400 moves it one day on.
  TypeValue(0, 1, T()->epoch, 86400);  // one day later
  EXPECT_EQ(T()->epoch.value, 86400);
  ASSERT_TRUE(sheet->Apply());
  // the old epoch now lies one day before the scenario's
  QoErr de = 0;
  // Read as seconds against the new epoch, the date kept from before the apply comes out a day in
  // the past, which shows that the scenario really took the new epoch.
  EXPECT_NEAR(QoScDateSeconds(before.c_str(), de), -86400, 1e-3);
  EXPECT_EQ(de, 0u);
  // Once applied, the field is counted from the new epoch itself and so returns to 0; a value left
  // at 86400 would move the epoch another day at the next apply.
  EXPECT_EQ(T()->epoch.value, 0);
  // the same calendar start: one day fewer epoch seconds
  sheet->SelectPage(1);
  EXPECT_NEAR(A()->startTime.value, aStart - 86400, 1e-6);
  // The remembered start has to shift by the same 86400 s as the shown one, or the page would hold
  // two starts counted from different epochs.
  EXPECT_NEAR(A()->rememberedStart, aStart - 86400, 1e-6);
}

TEST_F(ScTime, CancelledUpdatePutsIntervalAndClockBack) {
  OpenSheet();
  const double start = Sc()->interval.start, stop = Sc()->interval.stop;
  // The clock is set 50 s wider than the interval on both sides. A restore from the interval in
  // place of the clock's own former values would then show up as a difference of 50.
  const double cs = start - 50, ce = stop + 50;
  QoUtAnimSetStartTime(cs);
  QoUtAnimSetEndTime(ce);
  // Installed just before the apply, so the opening of the sheet is not cancelled. TearDown takes
  // the view away again.
  QoUtPctCmpltSetView(&kScTimeCancelView);
  g_scTimeCancel = 1;
  T()->start.value = start + 10;
  T()->epoch.value = 3600;
  QoErr err = 0;
  // A cancelled apply answers an empty mask along with its error, so nobody is told of a change
  // that was taken back.
  EXPECT_EQ(QoUiScTimeApply(T(), err), 0);
  EXPECT_EQ(err, 1001u);
  EXPECT_EQ(Sc()->interval.start, start);
  EXPECT_EQ(Sc()->interval.stop, stop);
  EXPECT_EQ(QoUtAnimGetStartTime(), cs);
  EXPECT_EQ(QoUtAnimGetEndTime(), ce);
}

TEST_F(ScTime, AnimationPageFollowsAStartMovedPastIt) {
  OpenSheet();
  const double start = Sc()->interval.start, stop = Sc()->interval.stop;
  // inside: nothing moves, not even the end
  A()->startTime.value = start + 1;
  A()->endTime.value = start + 5;
  T()->start.value = start;
  QoUiScTimeStartChanged(T());
  // The animation start, one second after the interval's start, is still inside, so neither of its
  // ends is touched although the end differs from the interval's.
  EXPECT_EQ(A()->startTime.value, start + 1);
  EXPECT_EQ(A()->endTime.value, start + 5);
  // outside: both take the interval
  T()->start.value = start + 2;
  // The interval now begins at start + 2 and the animation start of start + 1 falls before it.
  // Both ends are then replaced, so the end jumps from start + 5 to the interval's stop.
  QoUiScTimeStartChanged(T());
  EXPECT_EQ(A()->startTime.value, start + 2);
  EXPECT_EQ(A()->endTime.value, T()->stop.value);
  (void)stop;
}

TEST_F(ScTime, AnimationModeBitsAndStepFieldTable) {
  OpenSheet();
  // How the bits come about: mode 2 gives 2 and ignores the end box and the end action. Modes 0
  // and 1 give 1 without the end box, 4 with it and end action 1, 8 with it and end action 0.
  // Speed 1 adds 16 and mode 1 adds 32.
  struct Case {
    int mode, speed, endAction, end, bits, stepDim;
    double stepMin;
  } cases[] = {
      {2, 0, 0, 1, 2, 1, -9999999999.0},    {2, 1, 1, 0, 2 | 16, 1, -9999999999.0},
      {0, 0, 0, 0, 1, 1, 0.0001},           {1, 0, 0, 0, 1 | 32, 6, 0.0001},
      {1, 1, 0, 0, 1 | 32 | 16, 6, 0.0001}, {0, 0, 1, 1, 4, 1, 0.0001},
      {0, 0, 0, 1, 8, 1, 0.0001},
  };
  for (const Case& c : cases) {
    Tick(1, 10, c.end);
    Choose(1, 3, c.endAction);
    Choose(1, 5, c.speed);
    Choose(1, 4, c.mode);
    EXPECT_EQ(QoUiScAnimModeBits(A()), c.bits) << c.mode << "/" << c.end << "/" << c.endAction;
    EXPECT_EQ(A()->step.dimension, c.stepDim);
    // In mode 2 the step field takes an offset that may be negative, hence the very low minimum;
    // in the other modes it is a step and has to be at least 0.0001.
    EXPECT_EQ(A()->step.minimum, c.stepMin);
    EXPECT_EQ(A()->labelB.state.shown, c.mode == 2 ? 1 : 0);
    // In mode 2 the start time field is disabled and the extra label is shown; the other modes
    // turn both round again, which the order of the table exercises.
    EXPECT_EQ(A()->startTime.state.disabled, c.mode == 2 ? 1 : 0);
    // the apply writes the clock and answers 0
    if (c.mode == 2) Type(1, 8, "-30");
    ASSERT_TRUE(sheet->Apply());
    EXPECT_EQ(QoUtAnimGetMode(), c.bits);
    if (c.mode == 2) {
      // What was typed into the step field as -30 arrives as the real-time offset, since mode 2
      // gives that field its second meaning.
      EXPECT_EQ(QoUtAnimGetRealTimeOffset(), -30);
    }
  }
  // the framework refuses a step below its minimum
  Choose(1, 4, 0);
  // Mode 0 was chosen again first, because in mode 2 the minimum is far below zero and a 0 would
  // be accepted.
  Type(1, 8, "0");
  EXPECT_FALSE(host.errors.empty());
}

TEST_F(ScTime, AnimationToolButtonsSliderAndFollow) {
  // The clock is set up before the tool opens, because the slider's range and position are worked
  // out from the start, end, step and time found at that moment.
  QoUtAnimSetStartTime(0);
  QoUtAnimSetEndTime(1000);
  QoUtAnimSetTimeStep(60);
  QoUtAnimSetTime(500);
  QoTUiPageRec* rec = nullptr;
  auto* b = Open<QoTUiScAnimTool>(sc, "Animation", rec);
  ASSERT_NE(b, nullptr);
  // N = trunc(1000 / 60) = 16, the position trunc(500 / 60) = 8
  EXPECT_EQ(b->slider.maximum, 16);
  EXPECT_EQ(b->slider.value, 8);
  // The tool follows the clock through one hook on the scenario. It has to be cleared when the
  // tool is freed, as the end of this test checks.
  EXPECT_EQ(Sc()->cycleHook, &QoUiScAnimTFollow);
  // the eight buttons in order; a missing picture leaves the name and a working button
  const auto& k = QoUiScAnimToolButtons();
  // The order is also the index order of the buttons used below: 0 slows down, 1 steps back, 4
  // resets, 6 steps forward and 7 speeds up. Rearranging the buttons would change what these calls
  // do.
  const char* tips[] = {"Decrease Animation Time Step", "Step Animation in Reverse",
                        "Start Animation in Reverse",   "Pause Animation",
                        "Reset to Animation Start",     "Start Animation Forward",
                        "Step Animation Forward",       "Increase Animation Time Step"};
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_STREQ(k[i].tip, tips[i]);
    EXPECT_EQ(b->tips[i], tips[i]);
    EXPECT_EQ(b->buttons[i].label, k[i].bitmap);
  }
  b->buttons[7].change(b);  // INCREASE
  EXPECT_GT(QoUtAnimGetTimeStep(), 60);
  b->buttons[0].change(b);  // DECREASE
  // One increase and one decrease have to cancel out exactly, so the step is compared without a
  // tolerance.
  EXPECT_EQ(QoUtAnimGetTimeStep(), 60);
  // a step moves a paused clock: Reset pauses it at the start
  b->buttons[4].change(b);
  EXPECT_EQ(QoUtAnimGetState(), QO_ANIM_PAUSED);
  EXPECT_EQ(QoUtAnimGetTime(), 0);
  QoUtAnimSetTime(500);
  b->buttons[6].change(b);  // forward, step
  EXPECT_EQ(QoUtAnimGetDirection(), 0);
  // One step of 60 from 500 gives 560, and the step in reverse below brings it back to 500. The
  // two directions read as 0 and 1.
  EXPECT_EQ(QoUtAnimGetTime(), 560);
  b->buttons[1].change(b);  // reverse, step
  EXPECT_EQ(QoUtAnimGetDirection(), 1);
  EXPECT_EQ(QoUtAnimGetTime(), 500);
  // live update off while dragging: only the field moves
  b->live.value = 0;
  QoUiScAnimTDrag(b, 1);
  b->slider.value = 3;
  QoUiScAnimTSliderMoved(b);
  // Slider position 3 times the step of 60, counted from a start of 0, gives 180. With live update
  // off the clock keeps its 500 while the drag lasts.
  EXPECT_EQ(b->time.value, 180);
  EXPECT_EQ(QoUtAnimGetTime(), 500);
  QoUiScAnimTDrag(b, 0);
  // The drag has ended, so the same slider position is now handed to the clock, which jumps from
  // 500 to 180.
  QoUiScAnimTSliderMoved(b);
  EXPECT_EQ(QoUtAnimGetTime(), 180);
  // the scenario's cycle moves the slider; a changed step changes N
  QoUtAnimSetTimeStep(100);
  QoUtAnimSetTime(900);
  // The cycle runs the hook, which works the slider out again with the new step: trunc(1000 / 100)
  // = 10 positions, and trunc(900 / 100) = 9 for the time.
  QoUtAnimCycle();
  EXPECT_EQ(b->slider.maximum, 10);
  EXPECT_EQ(b->slider.value, 9);
  EXPECT_EQ(b->time.value, 900);
  Free(sc, "Animation", rec);
  // A hook left behind would be called by the next cycle with a value block that no longer exists.
  EXPECT_EQ(Sc()->cycleHook, nullptr);
  QoUtAnimCycle();  // nothing reaches the freed block
  QoErr e = 0;
  EXPECT_EQ(ExecFirst(sc.c_str(), QO_LOCAL, "UiDialogAnimationButtonMask", 0, e), 0);
}

TEST_F(ScTime, AnEpochThatCannotBeSetIsSaidAndTheIntervalStillApplies) {
  OpenSheet();
  const double start = Sc()->interval.start;
  const std::string epoch = Sc()->epoch;
  T()->start.value = start + 60;
  T()->epoch.value = 1e300;  // no calendar date
  QoErr err = 0;
  // The answer is not looked at, because two things are expected at once: an error for the epoch
  // and a new start of the interval. A failed epoch does not undo the interval.
  QoUiScTimeApply(T(), err);
  EXPECT_NE(err, 0u);
  EXPECT_TRUE(cattest::Told("Setting the scenario epoch failed for " + sc))
      << "the epoch's failure is not said";
  EXPECT_EQ(Sc()->epoch, epoch);
  EXPECT_EQ(Sc()->interval.start, start + 60);
}

// The interval and epoch messages one apply sends itself, in order, read from the send trace:
// "<label> <seconds>", two blanks a depth and one more, the message, its direction and the
// path shown from the scenario's name on. Only the apply's own depth (1) counts.
std::vector<std::string> ScTimeOwnSends(const std::string& trace) {
  // Other messages are left out, so the expected lists hold whatever else an apply may send
  // without having to name it.
  const std::vector<std::string> watched{"SetInterval", "IntervalUpdate", "Recompute", "SetEpoch"};
  std::vector<std::string> out;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    std::istringstream w(line);
    std::string label, seconds, msg, direction, path;
    // A line with fewer than five words cannot be a send in this form and is passed over.
    if (!(w >> label >> seconds >> msg >> direction >> path)) continue;
    // The search starts beyond the label's length, so digits inside the label are not mistaken for
    // the seconds that follow it.
    const size_t after = line.find(seconds, label.size()) + seconds.size();
    const size_t blanks = line.find(msg, after) - after;
    if (blanks == 4 && std::find(watched.begin(), watched.end(), msg) != watched.end())
      out.push_back(msg + " " + path);
  }
  return out;
}

std::vector<std::pair<double, double>> ScTimeIntervals(const QoTIvAccess* a) {
  std::vector<std::pair<double, double>> out;
  // An access that is null or has no interval list gives an empty result, so callers check for
  // emptiness and need no null test. The pairs are copies and outlive the access.
  for (int32_t i = 0; a && a->intervals && i < a->intervals->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(a->intervals->entries[i]);
    out.emplace_back(iv->start, iv->stop);
  }
  return out;
}

TEST_F(ScTime, ApplySendsInOrderAndAMovedIntervalRecomputesEachAccessAfresh) {
  // two facilities that see one polar satellite, read from the shipped default scenario's
  // files, the satellite flown over this scenario's interval: two accesses of the scenario
  const std::string files = std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Scenarios/Default";
  // Creates an empty instance and then fills it from the file of that name. The checks inside
  // cannot end the test, because a fatal assertion cannot be used in a function that answers a
  // value.
  const auto load = [&](const std::string& cls, const std::string& name) {
    std::string path = sc + "/" + cls + "/" + name;
    QoErr e = 0;
    QoUtCreateInst((sc + "/" + cls).c_str(), name.c_str(), e);
    EXPECT_EQ(e, 0u) << path;
    QoTLoadRequest req{path.c_str(), files.c_str(), 0, 0};
    ExecFirst(path.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&req), e);
    EXPECT_EQ(e, 0u) << path;
    return path;
  };
  const std::string sat = load("Satellite", "Sat1");
  std::vector<std::string> facs{load("Facility", "Svalbard"), load("Facility", "Canberra")};
  // Stops here if one of the loads above failed; the accesses below would otherwise be computed
  // from half-filled objects.
  ASSERT_FALSE(HasFailure());
  QoErr err = 0;
  // Gives the satellite this scenario's interval, since its file was saved with another scenario.
  // Without it the accesses might have no time in common with the interval the pages change.
  ExecFirst(sat.c_str(), QO_LOCAL, "IntervalUpdate", reinterpret_cast<QoWord>(&Sc()->interval),
            err);
  ASSERT_EQ(err, 0u);
  std::vector<QoTIvAccess*> acc;
  std::vector<std::string> accPath;
  for (const std::string& f : facs) {
    acc.push_back(QoIvGetAccess(f.c_str(), sat.c_str(), nullptr, 1, 0, 0, err));
    ASSERT_EQ(err, 0u) << f;
    ASSERT_NE(acc.back(), nullptr);
    char slot[256], name[256];
    // Keeps the path under which the scenario stores each access, so the end of the test can
    // unload it and have it computed again.
    QoIvAccessPath(f.c_str(), sat.c_str(), slot, sizeof slot, name, sizeof name, err);
    accPath.push_back(std::string(slot) + "/" + name);
  }
  const auto before = ScTimeIntervals(acc[0]);
  ASSERT_FALSE(before.empty()) << "Svalbard never sees the polar satellite";
  // the accesses in the order the scenario lists them
  std::vector<std::string> listed;
  int32_t n = 0;
  // The expected Recompute lines are built from the scenario's own list, so the test does not
  // depend on which facility happens to be listed first. The names are given back with
  // QoUtFreeNames.
  char** names = QoUtGetInstNames((sc + "/Access").c_str(), &n, err);
  for (int32_t i = 0; i < n; ++i) listed.push_back(std::string("Recompute sc/Access/") + names[i]);
  QoUtFreeNames(names, n);
  // Asserted because both entries are used by index in the table below.
  ASSERT_EQ(listed.size(), 2u);

  OpenSheet();
  const double start = Sc()->interval.start, stop = Sc()->interval.stop;
  // An unchanged interval sends SetInterval alone. A moved one is followed by IntervalUpdate, then
  // a Recompute for each access, and the epoch comes last, so the accesses are computed while the
  // seconds still count from the old epoch.
  struct Case {
    const char* what;
    double start, stop, epoch;
    std::vector<std::string> sent;
  } cases[] = {
      {"unchanged", start, stop, 0, {"SetInterval sc"}},
      {"a day from half a day on, the epoch an hour on",
       start + 43200,
       start + 43200 + 86400,
       3600,
       {"SetInterval sc", "IntervalUpdate sc", listed[0], listed[1], "SetEpoch sc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T()->start.value = c.start;
    T()->stop.value = c.stop;
    T()->epoch.value = c.epoch;
    QoErr ae = 0;
    // The sends are read from the trace on standard output. The level is raised just for this one
    // apply, so that the capture holds its messages and no others.
    QoUtSetTraceLevel(3);
    testing::internal::CaptureStdout();
    const int32_t mask = QoUiScTimeApply(T(), ae);
    // The C library may still hold the end of the trace in its buffer, so it is flushed before the
    // capture is taken.
    std::fflush(stdout);
    const std::string trace = testing::internal::GetCapturedStdout();
    QoUtSetTraceLevel(0);
    EXPECT_EQ(ae, 0u);
    // The whole mask is compared here, so the handler called by itself may add no further bits,
    // whether or not the interval moved.
    EXPECT_EQ(mask, 0x20003);
    EXPECT_EQ(ScTimeOwnSends(trace), c.sent);
  }
  // each access holds what a computation of its own over the new interval finds
  const double ns = Sc()->interval.start, ne = Sc()->interval.stop;
  EXPECT_NEAR(ne - ns, 86400, 1e-6);
  for (size_t k = 0; k < acc.size(); ++k) {
    SCOPED_TRACE(accPath[k]);
    const auto moved = ScTimeIntervals(acc[k]);
    ASSERT_FALSE(moved.empty());
    for (const auto& [a, b] : moved) {
      EXPECT_GE(a, ns - 1e-6);
      EXPECT_LE(b, ne + 1e-6);
    }
    // The earlier intervals were kept for the first facility alone, so the check that the move
    // changed something is made for that one.
    if (k == 0) {
      EXPECT_NE(moved, before);
    }
    QoErr ue = 0;
    // With the stored access gone, the next request has to compute it from nothing. The record in
    // acc[k] must not be used after this; the intervals in moved were copied before.
    QoUtUnloadInst(accPath[k].c_str(), ue);
    ASSERT_EQ(ue, 0u);
    const auto fresh =
        ScTimeIntervals(QoIvGetAccess(facs[k].c_str(), sat.c_str(), nullptr, 1, 0, 0, ue));
    EXPECT_EQ(ue, 0u);
    ASSERT_EQ(fresh.size(), moved.size());
    for (size_t i = 0; i < fresh.size(); ++i) {
      // Two computations of the same access may differ in the last digits, so the ends are
      // compared to a millisecond.
      EXPECT_NEAR(fresh[i].first, moved[i].first, 1e-3) << i;
      EXPECT_NEAR(fresh[i].second, moved[i].second, 1e-3) << i;
    }
  }
}

}  // namespace

// ---- the Application's preference pages
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "addons/catalog/pages/QoUiGdCity.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoMMem.h"
#include "core/QoUtOnline.h"
#include "objects/common/QoDbCommonExt.h"
#include "objects/scenario/QoScFile.h"
#include "pages/scenario/QoUiApCentBd.h"
#include "pages/scenario/QoUiApPrefs.h"
#include "pages/scenario/QoUiPrtSetup.h"
#include "pages/scenario/QoUiScGenDb.h"
#include "pages/scenario/QoUiSelIcon.h"
#include "pages/scenario/QoUiStrtUp.h"
#include "platform/PxSocket.h"
#include "remote/QoApRmtMsg.h"
#include "remote/QoRmtSettings.h"

namespace {

// Works on the application object where the tests above work on the scenario. Init, ApplyPage and
// Done build the message from the page's name behind the word Basic; pages with other message
// names are opened by hand in their tests.
class ApPrefs : public sctest::World {
 protected:
  const std::string app = "/Application/PYX";
  // Hands back the value block and, through rec, the page record around it. The record is what
  // ApplyPage and Done need; B has to be the block type of that page, as the cast is unchecked.
  template <class B>
  B* Init(const char* page, QoTUiPageRec*& rec) {
    QoErr e = 0;
    QoTUiInitArg arg{};
    rec = reinterpret_cast<QoTUiPageRec*>(ExecFirst(app.c_str(), QO_LOCAL,
                                                    (std::string("UiInitBasic") + page).c_str(),
                                                    reinterpret_cast<QoWord>(&arg), e));
    EXPECT_EQ(e, 0u) << page;
    return rec ? static_cast<B*>(rec->valueBlock) : nullptr;
  }
  // Gives the record back to the page, so neither rec nor the value block taken from it may be
  // used afterwards.
  void Done(const char* page, QoTUiPageRec* rec) {
    QoErr e = 0;
    ExecFirst(app.c_str(), QO_LOCAL, (std::string("UiFreeBasic") + page).c_str(),
              reinterpret_cast<QoWord>(rec), e);
  }
  QoWord ApplyPage(const char* page, QoTUiPageRec* rec, QoErr& e) {
    e = 0;
    return ExecFirst(app.c_str(), QO_LOCAL, (std::string("UiApplyBasic") + page).c_str(),
                     reinterpret_cast<QoWord>(rec), e);
  }
  // Asks the scenario and not the application. An error and an answer of null both come out as an
  // empty text.
  std::string ExecFirstText(const char* msg) {
    QoErr e = 0;
    auto* t = reinterpret_cast<const char*>(ExecFirst(sc.c_str(), QO_LOCAL, msg, 0, e));
    return t && !e ? t : "";
  }
  // The answer is the application's own record or text, not a copy made for the caller: the tests
  // change settings through it, see later applies in it and do not free it.
  template <class T>
  T* Ask(const char* msg) {
    QoErr e = 0;
    return reinterpret_cast<T*>(ExecFirst(app.c_str(), QO_LOCAL, msg, 0, e));
  }
};

TEST_F(ApPrefs, RemoteRangesAndWhatAnApplyWrites) {
  QoTUiPageRec* rec = nullptr;
  auto* b = Init<QoTUiRemotePage>("Remote", rec);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->listenAddress.text, "127.0.0.1");
  // The typed values sit at the edges of what the fields take: a poll period of 10 passes and 5
  // and 1001 do not, a port of 32000 passes and 4999 and 32001 do not, 0 connections pass and 21
  // do not.
  struct Case {
    QoTUiEdit* field;
    const char* typed;
    bool refused;
  } cases[] = {{&b->pollPeriod, "5", true},        {&b->pollPeriod, "10", false},
               {&b->pollPeriod, "1001", true},     {&b->maxConnections, "21", true},
               {&b->maxConnections, "0", false},   {&b->socketNumber, "4999", true},
               {&b->socketNumber, "32000", false}, {&b->socketNumber, "32001", true}};
  for (const Case& c : cases)
    EXPECT_EQ(!QoUiEditParse(*c.field, c.typed).empty(), c.refused)
        << c.field->name << " " << c.typed;
  b->allow.value = 0;
  b->pollPeriod.value = 250;
  b->maxConnections.value = 7;
  b->socketNumber.value = 6123;
  b->listenAddress.text = "  ";  // blank: loopback, never every address
  QoErr e = 0;
  EXPECT_EQ(ApplyPage("Remote", rec, e), 0);
  EXPECT_EQ(e, 0u);
  auto* r = Ask<QoTRmhInfo>("GetRMHInfo");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->pollPeriod, 250);
  EXPECT_EQ(r->maxConnections, 7);
  EXPECT_EQ(r->connectType, 1);
  // The port is a number on the page and a text in the record, so 6123 has to come back as
  // characters.
  EXPECT_STREQ(r->socketName, "6123");
  EXPECT_STREQ(r->listenAddress, "127.0.0.1");
  EXPECT_EQ(r->allowConnect, 0);
  Done("Remote", rec);
}

// What a loopback client has heard, polling the listener between reads; "" once the other
// end has closed and nothing came.
std::string ApPrefsHeard(int fd, size_t want, const std::function<void()>& poll) {
  std::string got;
  char buf[512];
  // Gives up after 300 rounds of about 2 ms, so an answer that does not come costs some 0.6 s and
  // not a hang.
  for (int k = 0; k < 300 && got.size() < want; ++k) {
    poll();
    // Must not wait: the listener is served by poll in this same loop, so a read that blocked
    // would keep the answer it waits for from being sent.
    const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0)
      got.append(buf, static_cast<size_t>(n));
    else if (n == 0)
      break;
    else
      ::usleep(2000);
  }
  return got;
}

TEST_F(ApPrefs, RemoteApplyDropsTheOldPortsClientsAndServesTheNewPort) {
  QoTRmhInfo* r = Ask<QoTRmhInfo>("GetRMHInfo");
  ASSERT_NE(r, nullptr);
  const auto poll = [&] {
    QoErr e = 0;
    ExecFirst(app.c_str(), QO_LOCAL, "RMHCheck", reinterpret_cast<QoWord>(r), e);
  };
  r->allowConnect = 1;
  r->acknowledge = 1;
  r->maxConnections = 2;
  r->connectType = QO_RMT_TYPE_TCP;
  int oldPort = 0, client = -1;
  // The first port depends on the process number, so that runs side by side rarely meet, and goes
  // up by 101 past a port that is taken. Staying below 31900 leaves the next port, used later,
  // inside the page's limit of 32000.
  for (int port = 20500 + ::getpid() % 9000; port < 31900 && client < 0; port += 101) {
    QoErr e = 0;
    QoScSetText(r->socketName, std::to_string(port).c_str());
    ExecFirst(app.c_str(), QO_LOCAL, "RMHInit", 0, e);
    if (e) continue;
    // Asks the listener which port it really holds instead of trusting the one requested; all
    // later checks are made against it.
    oldPort = QoApRmtMsgListenPort();
    client = pyx::PxSocketConnect("127.0.0.1", oldPort);
  }
  ASSERT_GE(client, 0) << "no free loopback port to listen on";
  ::send(client, "ZEPCONTROL / PING\n", 18, MSG_NOSIGNAL);
  // The answer is 12 characters and the acknowledgement 3, which makes the 15 that are waited for.
  EXPECT_EQ(ApPrefsHeard(client, 15, poll), "Pyx is aliveACK");
  // the page moves the listener one port on
  QoTUiPageRec* rec = nullptr;
  auto* b = Init<QoTUiRemotePage>("Remote", rec);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->socketNumber.value, oldPort);
  b->allow.value = 1;
  b->pollPeriod.value = 10;
  b->socketNumber.value = oldPort + 1;
  QoErr e = 0;
  EXPECT_EQ(ApplyPage("Remote", rec, e), 0);
  EXPECT_EQ(e, 0u);
  EXPECT_FALSE(cattest::Told("Service to start IPC failed"));
  EXPECT_EQ(QoApRmtMsgListenPort(), oldPort + 1);
  // the old client is dropped: its end reads as closed
  char byte;
  int closed = -1;
  for (int k = 0; k < 200 && closed < 0; ++k) {
    const ssize_t n = ::recv(client, &byte, 1, MSG_DONTWAIT);
    // A result of 0 is an orderly close, and an error other than the two for no data yet is a
    // broken connection; both count as dropped. The two excepted errors mean the connection still
    // stands, so the loop tries again.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
      closed = 1;
    else
      ::usleep(2000);
  }
  EXPECT_EQ(closed, 1) << "the client of the old port still has its connection";
  ::close(client);
  // A refused connection answers a negative number. If the old listener were still open, this
  // would connect although the page had already moved on.
  EXPECT_LT(pyx::PxSocketConnect("127.0.0.1", oldPort), 0)
      << "something still listens on the old port";
  const int fresh = pyx::PxSocketConnect("127.0.0.1", oldPort + 1);
  ASSERT_GE(fresh, 0);
  ::send(fresh, "ZEPCONTROL / PING\n", 18, MSG_NOSIGNAL);
  EXPECT_EQ(ApPrefsHeard(fresh, 15, poll), "Pyx is aliveACK");
  ::close(fresh);
  Done("Remote", rec);
  QoErr ce = 0;
  // The listener is not part of the page and stays open after Done, so it is closed and its state
  // reset for the tests that follow.
  ExecFirst(app.c_str(), QO_LOCAL, "RMHClean", 0, ce);
  QoApRmtMsgResetForTest();
}

TEST_F(ApPrefs, SavePrefsPeriodFolderAndDisabledFields) {
  // The period of 10 given here shows as 0.5 on the page and is 30 in the record after the apply.
  // The page counts in minutes, 0.5 * 60 = 30, and the shorter period has been raised on the way.
  QoTScSavePrefs in{10, nullptr, nullptr, 1, 0, 1, 1, 0};
  QoErr e = 0;
  ExecFirst(app.c_str(), QO_LOCAL, "SetSavePrefs", reinterpret_cast<QoWord>(&in), e);
  QoTUiPageRec* rec = nullptr;
  auto* b = Init<QoTUiSavePrefsPage>("Save Prefs", rec);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->period.value, 0.5);
  // auto-save off: the fields are disabled, yet written
  b->autoSave.value = 0;
  QoUiSavePrefsAutoStep(b);
  EXPECT_EQ(b->period.state.disabled, 1);
  EXPECT_EQ(b->directory.editable, 0);
  b->saveEphemeris.value = 0;
  QoUiSavePrefsEphemStep(b);
  EXPECT_EQ(b->saveBinary.state.disabled, 1);
  b->directory.text.clear();
  ApplyPage("Save Prefs", rec, e);
  EXPECT_EQ(e, 0u);
  auto* p = Ask<QoTScSavePrefs>("GetSavePrefs");
  auto* db = Ask<const char>("Database");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->period, 30);
  EXPECT_EQ(p->autoSave, 0);
  // The binary choice was on at the start and its box was merely disabled, so its value is written
  // unchanged and not cleared.
  EXPECT_EQ(p->saveBinary, 1);
  ASSERT_NE(db, nullptr);
  // An emptied folder is replaced by the database folder in force, so the record does not end up
  // with an empty path.
  EXPECT_STREQ(p->dir, db);
  Done("Save Prefs", rec);
}

TEST_F(ApPrefs, OnlineProxyWrittenOnlyWhenOn) {
  auto* o = Ask<QoTUtOnline>("GetOnlineInfo");
  ASSERT_NE(o, nullptr);
  QoScSetText(o->HTTPProxyServer, "proxy.example");
  o->HTTPProxyPort = 8080;
  o->UseProxy = 1;
  o->AllowOnline = 1;
  QoTUiPageRec* rec = nullptr;
  auto* b = Init<QoTUiOnlinePage>("Online", rec);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->server.text, "proxy.example");
  EXPECT_EQ(b->server.state.disabled, 0);
  // Port 99999 is the highest the field takes. The accepted text also stays in the field as its
  // value, which the two applies below make use of.
  EXPECT_FALSE(QoUiEditParse(b->port, "100000").empty());
  EXPECT_TRUE(QoUiEditParse(b->port, "99999").empty());
  // off: only the use flag changes
  b->useProxy.value = 0;
  QoUiOnlineProxyStep(b);
  EXPECT_EQ(b->server.state.disabled, 1);
  b->server.text = "other.example";
  QoErr e = 0;
  ApplyPage("Online", rec, e);
  EXPECT_EQ(o->UseProxy, 0);
  EXPECT_STREQ(o->HTTPProxyServer, "proxy.example");
  // The field already holds 99999, but with the proxy off neither the server nor the port leaves
  // the page.
  EXPECT_EQ(o->HTTPProxyPort, 8080);
  // online not allowed: the proxy controls are off, their values still written
  b->allow.value = 0;
  b->useProxy.value = 1;
  QoUiOnlineAllowStep(b);
  EXPECT_EQ(b->useProxy.state.disabled, 1);
  EXPECT_EQ(b->server.state.disabled, 1);
  ApplyPage("Online", rec, e);
  EXPECT_EQ(o->AllowOnline, 0);
  EXPECT_STREQ(o->HTTPProxyServer, "other.example");
  // With the use box on again the values kept on the page are written, although their controls are
  // disabled because online work is not allowed.
  EXPECT_EQ(o->HTTPProxyPort, 99999);
  Done("Online", rec);
}

TEST_F(ApPrefs, CentralBodyAskedOnlyWithAScenarioAndStoredOnlyWhenTaken) {
  QoTUiPageRec* rec = nullptr;
  QoErr e = 0;
  // This page stands on its own, so its messages lack the word Basic and the Init helper does not
  // fit.
  rec = reinterpret_cast<QoTUiPageRec*>(
      ExecFirst(app.c_str(), QO_LOCAL, "UiInitSet Central Body", 0, e));
  ASSERT_NE(rec, nullptr);
  auto* b = static_cast<QoTUiCentBodyPage*>(rec->valueBlock);
  EXPECT_EQ(b->caption.text, "Select Default Central Body:");
  int32_t n = 0;
  QoErr ne = 0;
  char** names = QoAsCbGetNames(&n, ne);
  ASSERT_GE(n, 2) << "the world registers more than one body";
  std::vector<std::string> registered(names, names + n);
  // The list belongs to the caller: each name is freed first and then the array that held them.
  // The names were copied into registered before.
  for (int32_t i = 0; i < n; ++i) QoMMemFree(names[i], ne);
  QoMMemFree(names, ne);
  ASSERT_EQ(b->bodies.items.size(), registered.size());
  for (size_t i = 0; i < registered.size(); ++i) EXPECT_EQ(b->bodies.items[i].text, registered[i]);
  const std::string current =
      Ask<const char>("CentralBodyName") ? Ask<const char>("CentralBodyName") : "";
  EXPECT_EQ(b->bodies.items[static_cast<size_t>(b->bodies.selected)].text, current);
  const int32_t other = b->bodies.selected == 0 ? 1 : 0;
  const std::string otherName = registered[static_cast<size_t>(other)];
  // Asks the registry and not the Application. The two keep the current body separately, and the
  // test has to show that they change together or not at all.
  auto defaultName = [] {
    QoErr de = 0;
    QoTAsCentBody* cb = QoAsCbGetDefault(de);
    return std::string(cb && cb->Name ? cb->Name : "");
  };
  const std::string before = defaultName();
  // A page on its own is applied with this argument around the value block, not with the page
  // record. It points at the same block, so changes made to b between applies are seen.
  QoTUiStandaloneArg arg{0, 0, b};
  auto apply = [&] {
    QoErr ae = 0;
    EXPECT_EQ(ExecFirst(app.c_str(), QO_LOCAL, "UiApplySet Central Body",
                        reinterpret_cast<QoWord>(&arg), ae),
              0);
    return ae;
  };
  // the same body: nothing asked, nothing changed
  EXPECT_EQ(apply(), 0u);
  EXPECT_TRUE(sctest::Questions().empty());
  // with the scenario loaded, No changes nothing
  b->bodies.selected = other;
  // The world answers No until it is told otherwise, so the apply ends without an error and
  // without a change.
  EXPECT_EQ(apply(), 0u);
  ASSERT_EQ(sctest::Questions().size(), 1u);
  EXPECT_EQ(sctest::Questions()[0],
            (std::vector<std::string>{"Setting the Central Body with a Scenario open will",
                                      "cause unpredictable results in that Scenario!",
                                      "Press Yes to continue setting Central Body."}));
  EXPECT_EQ(defaultName(), before);
  EXPECT_STREQ(Ask<const char>("CentralBodyName"), current.c_str());
  // a body the registry refuses leaves the stored name as it was, with the error
  sctest::YesNoAnswer() = true;
  // The text in the list is replaced by a name that is not registered; the real name is put back
  // below before the successful apply.
  b->bodies.items[static_cast<size_t>(other)].text = "NoSuchBody";
  EXPECT_NE(apply(), 0u);
  EXPECT_STREQ(Ask<const char>("CentralBodyName"), current.c_str());
  EXPECT_EQ(defaultName(), before);
  // Yes: the registry and the Application both take the body
  b->bodies.items[static_cast<size_t>(other)].text = otherName;
  EXPECT_EQ(apply(), 0u);
  EXPECT_EQ(defaultName(), otherName);
  EXPECT_STREQ(Ask<const char>("CentralBodyName"), otherName.c_str());
  // without a scenario nobody is asked
  QoErr ue = 0;
  QoUtUnloadInst(sc.c_str(), ue);
  ASSERT_EQ(ue, 0u);
  sctest::Questions().clear();
  // With No as the answer, a question asked by mistake would also stop the change, and the checks
  // below would fail.
  sctest::YesNoAnswer() = false;
  b->bodies.selected = other == 0 ? 1 : 0;
  EXPECT_EQ(apply(), 0u);
  EXPECT_TRUE(sctest::Questions().empty());
  EXPECT_EQ(defaultName(), registered[static_cast<size_t>(b->bodies.selected)]);
  EXPECT_STREQ(Ask<const char>("CentralBodyName"), defaultName().c_str());
  ExecFirst(app.c_str(), QO_LOCAL, "UiFreeSet Central Body", reinterpret_cast<QoWord>(rec), e);
}

// ---- Change Icon, on the scenario (it carries the icon extension)
TEST_F(ApPrefs, ChangeIconListsPicturesMatchesExactlyAndStoresARelativeName) {
  auto* home = Ask<const char>("Home");
  ASSERT_NE(home, nullptr);
  const std::string folder = std::string(home) + "/PyxData/Pixmaps";
  std::filesystem::create_directories(folder);
  // Two names that differ in case alone test the exact match, the blank tests that a name is
  // stored whole, and the text file must not be offered.
  const std::vector<std::string> made = {"Scenario.bmp", "scenario.bmp", "my icon.png", "note.txt"};
  for (const std::string& f : made) std::ofstream(folder + "/" + f) << "x";
  QoTUiPageRec* rec = nullptr;
  auto* b = Open<QoTUiSelIconPage>(sc, "Change Icon", rec);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->folder, folder);
  // pictures only, by name; each item the full path, its position and the picture flag
  std::vector<std::string> shown;
  for (const auto& it : b->icons.items) {
    EXPECT_EQ(it.value, static_cast<int32_t>(shown.size()));
    EXPECT_EQ(it.extra, 1);
    ASSERT_EQ(it.text.rfind(folder + "/", 0), 0u) << it.text;
    shown.push_back(it.text.substr(folder.size() + 1));
  }
  for (const char* f : {"Scenario.bmp", "scenario.bmp", "my icon.png"})
    EXPECT_NE(std::find(shown.begin(), shown.end(), f), shown.end()) << f;
  EXPECT_EQ(std::find(shown.begin(), shown.end(), "note.txt"), shown.end());
  // Plain character order, in which capitals come before small letters, so Scenario.bmp stands
  // ahead of scenario.bmp.
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  // no icon stored: the class picture, matched with its case
  ASSERT_GE(b->icons.selected, 0);
  EXPECT_EQ(b->icons.items[static_cast<size_t>(b->icons.selected)].text, folder + "/Scenario.bmp");
  // the same item again: nothing changes, nothing is sent
  QoUiSelIconChosen(b);
  // Choosing the item that is already selected does not count as a change. Otherwise the class
  // picture would be stored as if the user had picked it.
  EXPECT_FALSE(b->changed);
  Apply(sc, "Change Icon", rec);
  EXPECT_EQ(ExecFirstText("GetIcon"), "");
  // another one: stored relative to the folder, blank and all, and saved so
  const auto pick = std::find(shown.begin(), shown.end(), "my icon.png") - shown.begin();
  // The position was found in shown, which runs parallel to the items: each item's value was
  // checked above to be its position.
  b->icons.selected = static_cast<int32_t>(pick);
  QoUiSelIconChosen(b);
  EXPECT_TRUE(b->changed);
  Apply(sc, "Change Icon", rec);
  EXPECT_EQ(ExecFirstText("GetIcon"), "my icon.png");
  Free(sc, "Change Icon", rec);
  pyxtest::TempFolder t;
  QoTDbSaveRequest req{sc.c_str(), t.path().c_str(), 0, 0, 0, 0};
  QoErr e = 0;
  ExecFirst(sc.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&req), e);
  ASSERT_EQ(e, 0u);
  std::ifstream in(t.path() + "/sc.sc");
  std::stringstream saved;
  saved << in.rdbuf();
  EXPECT_NE(saved.str().find("icon\t\tmy icon.png\n"), std::string::npos);
  // opened again, the stored name selects its picture
  b = Open<QoTUiSelIconPage>(sc, "Change Icon", rec);
  ASSERT_NE(b, nullptr);
  // The stored name is relative to the folder, so the page has to match it against the items' full
  // paths to find the same position again.
  EXPECT_EQ(b->icons.selected, static_cast<int32_t>(pick));
  Free(sc, "Change Icon", rec);
  // a picture outside the folder keeps its full path
  EXPECT_EQ(QoUiSelIconStoredName(folder, "/elsewhere/a.png"), "/elsewhere/a.png");
  // Only a picture lying directly in the folder is shortened; one in a folder below it keeps its
  // full path. A slash at the end of the folder's name makes no difference.
  EXPECT_EQ(QoUiSelIconStoredName(folder, folder + "/sub/a.png"), folder + "/sub/a.png");
  EXPECT_EQ(QoUiSelIconStoredName(folder + "/", folder + "/a.png"), "a.png");
}

// ---- the scenario's Database page, over the shipped databases the fixture installs
class ScGenDbPage : public sctest::World {
 protected:
  // The files have to be in place before the world starts, since a database without files then is
  // listed as not registered. Derived fixtures change the set by overriding Shipped.
  void BeforeBoot() override { ShipDatabases(Shipped()); }
  virtual std::vector<std::string> Shipped() { return {"Satellite", "City"}; }
  // Opens the page; every database listed without files was announced once.
  QoTUiScDbPage* OpenPage(QoTUiPageRec*& rec) {
    auto* b = Open<QoTUiScDbPage>(sc, "BasicDatabase", rec);
    if (!b) return nullptr;
    QoErr e = 0;
    auto* list =
        reinterpret_cast<QoTList*>(ExecFirst(sc.c_str(), QO_LOCAL, "GenDbGetDbList", 0, e));
    size_t unregistered = 0;
    for (int32_t i = 0; list && i < list->count; ++i) {
      auto* d = static_cast<const QoTGdDatabase*>(list->entries[i]);
      // A database with files is registered and appears on the page; one without must have been
      // announced by a box and left out of the page's entries.
      if (!d->files.empty()) continue;
      ++unregistered;
      EXPECT_NE(std::find(sctest::Boxes().begin(), sctest::Boxes().end(),
                          std::vector<std::string>{
                              std::string(d->typeName) + " Database is not Registered.",
                              "Most likely cause: database files not installed."}),
                sctest::Boxes().end())
          << d->typeName;
    }
    EXPECT_EQ(sctest::Boxes().size(), unregistered);
    // Each listed database is either an entry of the page or announced by a box, so the two counts
    // add up to the whole list.
    EXPECT_EQ(b->entries.size() + unregistered, static_cast<size_t>(list ? list->count : 0));
    return b;
  }
};
// Leaves the Satellite database out, because the page prefers it when it is there and the choice
// of the first entry would not show.
class ScGenDbPageNoSatellite : public ScGenDbPage {
 protected:
  std::vector<std::string> Shipped() override { return {"City", "Facility"}; }
};

TEST_F(ScGenDbPageNoSatellite, TheFirstDatabaseIsSelected) {
  QoTUiPageRec* rec = nullptr;
  auto* b = OpenPage(rec);
  ASSERT_NE(b, nullptr);
  ASSERT_FALSE(b->entries.empty());
  EXPECT_EQ(b->type.selected, 0);
  EXPECT_EQ(b->current, 0);
  Free(sc, "BasicDatabase", rec);
}

TEST_F(ScGenDbPage, EditsKeptPerDatabaseUntilTheApplyWritesThem) {
  QoTUiPageRec* rec = nullptr;
  auto* b = OpenPage(rec);
  ASSERT_NE(b, nullptr);
  // Written out in place of an assertion so that the page is freed before the test fails.
  if (b->entries.size() < 2u) {
    Free(sc, "BasicDatabase", rec);
    FAIL() << "two databases were shipped";
  }
  ASSERT_EQ(b->type.items.size(), b->entries.size());
  const auto sat = std::find_if(b->entries.begin(), b->entries.end(),
                                [](auto& x) { return x.name == "Satellite"; });
  ASSERT_NE(sat, b->entries.end());
  EXPECT_EQ(b->type.selected, sat - b->entries.begin());
  const int32_t first = b->type.selected, second = first == 0 ? 1 : 0;
  const std::string secondName = b->entries[static_cast<size_t>(second)].name;
  // edits of the first, a switch, edits of the second, and back
  b->file.text = "mine.sd";
  b->directory.text = "/data/sat";
  b->useMy.value = 1;
  // The pattern starts with a star, so dropping its first character leaves the extension: *.sd
  // gives .sd.
  const std::string ext = sat->pattern.size() > 1 ? sat->pattern.substr(1) : ".sd";
  ASSERT_EQ(QoUiFileChosen(b->myButton, {"/home/u/db/my sats" + ext}, b), 1);
  // The field shows the bare file name, while the folder it came from is kept aside; the apply
  // puts both together, as the check of the stored path shows.
  EXPECT_EQ(b->myFile.text, "my sats" + ext);
  b->type.selected = second;
  // The fields on the page serve one database at a time. Choosing another type first keeps what
  // they hold for the old one and then fills them for the new one.
  QoUiScGenDbTypeChosen(b);
  b->file.text = "other.db";
  b->useMy.value = 0;
  QoUiScGenDbUseMyStep(b);
  EXPECT_EQ(b->myFile.state.disabled, 1);
  b->type.selected = first;
  QoUiScGenDbTypeChosen(b);
  EXPECT_EQ(b->file.text, "mine.sd");
  EXPECT_EQ(b->directory.text, "/data/sat");
  EXPECT_EQ(b->useMy.value, 1);
  EXPECT_EQ(b->myFile.text, "my sats" + ext);
  EXPECT_EQ(b->myFile.state.disabled, 0);
  QoErr e = 0;
  ExecFirst(sc.c_str(), QO_LOCAL, "UiApplyBasicDatabase", reinterpret_cast<QoWord>(rec), e);
  EXPECT_EQ(e, 0u);
  QoTGdDatabase* s1 = cattest::World::Db("Satellite");
  QoTGdDatabase* s2 = cattest::World::Db(secondName.c_str());
  ASSERT_TRUE(s1 && s2);
  EXPECT_STREQ(s1->defDb, "mine.sd");
  EXPECT_STREQ(s1->defDbDir, "/data/sat");
  EXPECT_EQ(s1->useMyDb, 1);
  EXPECT_EQ(std::string(s1->myDb ? s1->myDb : ""), "/home/u/db/my sats" + ext);
  // The second database was edited and then left, so its values come from what was kept at the
  // switch and not from the fields on show.
  EXPECT_STREQ(s2->defDb, "other.db");
  EXPECT_EQ(s2->useMyDb, 0);
  pyxtest::TempFolder t;
  QoTDbSaveRequest req{sc.c_str(), t.path().c_str(), 0, 0, 0, 0};
  ExecFirst(sc.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&req), e);
  ASSERT_EQ(e, 0u);
  std::ifstream in(t.path() + "/sc.sc");
  std::stringstream saved;
  saved << in.rdbuf();
  EXPECT_NE(saved.str().find("DefDb        mine.sd"), std::string::npos);
  EXPECT_NE(saved.str().find("MyDb         /home/u/db/my sats" + ext), std::string::npos);
  // a cleared auxiliary name stores no auxiliary path
  b->myFile.text.clear();
  ExecFirst(sc.c_str(), QO_LOCAL, "UiApplyBasicDatabase", reinterpret_cast<QoWord>(rec), e);
  // An empty name is stored as null and not as the bare folder, which would look like a path.
  EXPECT_EQ(s1->myDb, nullptr);
  // a database the scenario does not answer for is said, the others still written
  b->entries.push_back({"NoSuchDb", "*", "", "", "", false, false, 0});
  b->file.text = "again.sd";
  ExecFirst(sc.c_str(), QO_LOCAL, "UiApplyBasicDatabase", reinterpret_cast<QoWord>(rec), e);
  EXPECT_NE(e, 0u);
  EXPECT_TRUE(cattest::Told("NoSuchDb"));
  // The unknown entry makes the whole apply answer an error, yet the Satellite entry has already
  // taken its new file name.
  EXPECT_STREQ(s1->defDb, "again.sd");
  Free(sc, "BasicDatabase", rec);
}

// ---- Start Up and Wizards
TEST_F(ApPrefs, StartUpListsDemosOnceAndTheShowBoxDrivesTheMarker) {
  const std::string home = Ask<const char>("Home"), user = Ask<const char>("PyxDir");
  ASSERT_FALSE(user.empty());
  std::filesystem::create_directories(user + "/Demos");
  std::filesystem::create_directories(user + "/old");
  // The demos that must be listed need a readable file; Demos/Missing in the list below has none.
  // The contents do not matter until one is loaded.
  for (const char* f : {"/Demos/Alpha.sc", "/Demos/Beta.sc", "/Demos/Gamma.sc", "/old/Prev.sc"})
    std::ofstream(user + f) << "x";
  const std::string longText = "A long description " + std::string(200, 'y');
  // One line for each form the reader has to handle: a number ahead of the description, a file
  // that is missing, no tab, a long text with a carriage return, and a backslash in the path.
  // Three of the five remain.
  std::ofstream(home + "/PyxData/demoScenarios") << "Demos/Alpha\t  1. A demo of alpha\n"
                                                 << "Demos/Missing\tnot there\n"
                                                 << "a line without a tab\n"
                                                 << "Demos/Beta\t" << longText << "\r\n"
                                                 << "Demos\\Gamma\tGamma\n";
  QoTUiPageRec* rec = nullptr;
  QoErr e = 0;
  rec = reinterpret_cast<QoTUiPageRec*>(ExecFirst(app.c_str(), QO_LOCAL, "UiInitStart Up", 0, e));
  ASSERT_NE(rec, nullptr);
  auto* b = static_cast<QoTUiStartUpPage*>(rec->valueBlock);
  // readable demos only, a long line one entry, the description from its first letter
  ASSERT_EQ(b->demoEntries.size(), 3u);
  EXPECT_EQ(b->demoEntries[0].name, "Alpha");
  EXPECT_EQ(b->demoEntries[0].dir, user + "/Demos");
  EXPECT_EQ(b->demoEntries[0].description, "A demo of alpha");
  EXPECT_EQ(b->demoEntries[1].description, longText);
  EXPECT_FALSE(b->demoEntries[0].fromDir);
  EXPECT_TRUE(b->demoEntries[2].fromDir);
  EXPECT_TRUE(b->previousEntries.empty());  // nothing was loaded before in this world
  EXPECT_EQ(b->message.text,
            "Load a scenario from one of the selection lists or create a new scenario.");
  EXPECT_EQ(b->directory.state.shown, 0);
  // choosing a demo shows its description and folder
  b->demos.current = 3;
  QoUiStartUpDemoSelected(b);
  EXPECT_EQ(b->message.text, "Gamma");
  EXPECT_EQ(b->directory.text, "Directory: " + user + "/Demos");
  EXPECT_EQ(b->directory.state.shown, 1);
  // a demo from its own folder: the database folder is put back afterwards
  const std::string db = Ask<const char>("Database");
  QoTUiStandaloneArg arg{0, 0, b};
  ExecFirst(app.c_str(), QO_LOCAL, "UiApplyStart Up", reinterpret_cast<QoWord>(&arg), e);
  EXPECT_EQ(e, 0u);
  EXPECT_EQ(std::string(Ask<const char>("Database")), db);
  // The show box was left on, so this apply has no reason to write the marker file.
  EXPECT_FALSE(std::filesystem::exists(user + "/PyxAttributes"));
  // the show box cleared: the marker is written, and the Wizards page shows box 1 off
  b->demos.current = 0;
  b->show.value = 0;
  ExecFirst(app.c_str(), QO_LOCAL, "UiApplyStart Up", reinterpret_cast<QoWord>(&arg), e);
  EXPECT_EQ(e, 0u);
  EXPECT_TRUE(std::filesystem::exists(user + "/PyxAttributes"));
  ExecFirst(app.c_str(), QO_LOCAL, "UiFreeStart Up", reinterpret_cast<QoWord>(rec), e);
  struct Wiz {
    int32_t atStart, afterClose;
  };
  // Opens the Wizards page, notes its two boxes, applies new values if some are given and frees
  // the page. It answers what the page showed on opening, so the effect of an apply is seen with
  // the next call.
  auto wizards = [&](Wiz* apply) {
    QoErr we = 0;
    QoTUiInitArg ia{};
    auto* wr = reinterpret_cast<QoTUiPageRec*>(
        ExecFirst(app.c_str(), QO_LOCAL, "UiInitBasicWizards", reinterpret_cast<QoWord>(&ia), we));
    auto* w = static_cast<QoTUiWizardsPage*>(wr->valueBlock);
    Wiz shown{w->atStart.value, w->afterClose.value};
    if (apply) {
      w->atStart.value = apply->atStart;
      w->afterClose.value = apply->afterClose;
      ExecFirst(app.c_str(), QO_LOCAL, "UiApplyBasicWizards", reinterpret_cast<QoWord>(wr), we);
      EXPECT_EQ(we, 0u);
    }
    ExecFirst(app.c_str(), QO_LOCAL, "UiFreeBasicWizards", reinterpret_cast<QoWord>(wr), we);
    return shown;
  };
  Wiz w = wizards(nullptr);
  EXPECT_EQ(w.atStart, 0);
  EXPECT_EQ(w.afterClose, 0);  // the preference was not set on the Wizards page
  Wiz set{1, 1};
  wizards(&set);
  w = wizards(nullptr);
  // The value 1 was applied above, but the first box follows the marker file, which is written and
  // deleted by the Start Up page. The second box keeps the value it was given.
  EXPECT_EQ(w.atStart, 0);  // the marker still stands
  EXPECT_EQ(w.afterClose, 1);
  // the box on again deletes the marker
  rec = reinterpret_cast<QoTUiPageRec*>(ExecFirst(app.c_str(), QO_LOCAL, "UiInitStart Up", 0, e));
  b = static_cast<QoTUiStartUpPage*>(rec->valueBlock);
  b->showAtOpen = 0;  // as when the page opened with the box off
  b->show.value = 1;
  QoTUiStandaloneArg arg2{0, 0, b};
  ExecFirst(app.c_str(), QO_LOCAL, "UiApplyStart Up", reinterpret_cast<QoWord>(&arg2), e);
  EXPECT_FALSE(std::filesystem::exists(user + "/PyxAttributes"));
  ExecFirst(app.c_str(), QO_LOCAL, "UiFreeStart Up", reinterpret_cast<QoWord>(rec), e);
  w = wizards(nullptr);
  EXPECT_EQ(w.atStart, 1);
  EXPECT_EQ(w.afterClose, 1);
  // a missing file lists no demo
  EXPECT_TRUE(QoUiStartUpReadDemos(home + "/PyxData/none", user).empty());
}

// The Start Up page applied as when it is offered with no scenario open: the one demo given is
// chosen, the box keeps its state. Answers Apply's error.
static QoErr ApplyDemoWithNoScenario(QoTUiStartUpPage* b, const QoTUiStartUpEntry& demo,
                                     const std::string& sc) {
  // The page's own entries are replaced by this one demo, so position 1 means the demo and 0 in
  // the other list means nothing chosen there.
  b->demoEntries = {demo};
  b->demos.current = 1;
  b->previous.current = 0;
  b->createNew = 0;
  // With the box as it was on opening, the apply has nothing to do to the marker file.
  b->show.value = b->showAtOpen;
  QoErr ue = 0;
  // Done after the page was opened and just before the apply, so the apply finds no scenario to
  // deal with and goes straight to the demo.
  QoUtUnloadInst(sc.c_str(), ue);
  EXPECT_EQ(ue, 0u);
  QoErr err = 0;
  QoUiStartUpApply(b, err);
  return err;
}

TEST_F(ApPrefs, AStartUpDemoThatDoesNotLoadIsSaidAndTheDatabaseFolderComesBack) {
  pyxtest::TempFolder t;
  // The file exists, so it passes as readable, but its content cannot be loaded; the error has to
  // come from the load itself.
  apptest::WriteFile(t.path() + "/broken.sc", "not a scenario file\n");
  QoErr e = 0;
  auto* rec =
      reinterpret_cast<QoTUiPageRec*>(ExecFirst(app.c_str(), QO_LOCAL, "UiInitStart Up", 0, e));
  ASSERT_NE(rec, nullptr);
  auto* b = static_cast<QoTUiStartUpPage*>(rec->valueBlock);
  const std::string db = Ask<const char>("Database");
  // the page is offered with no scenario open
  EXPECT_NE(ApplyDemoWithNoScenario(b, {"broken", t.path(), "Broken", true}, sc), 0u);
  EXPECT_TRUE(cattest::Told("Loading the scenario " + t.path() + "/broken failed"));
  // Loading a demo from its own folder changes the database folder for a while. It has to be put
  // back after a failed load as well as after a good one.
  EXPECT_EQ(std::string(Ask<const char>("Database")), db);
  ExecFirst(app.c_str(), QO_LOCAL, "UiFreeStart Up", reinterpret_cast<QoWord>(rec), e);
}

// The shipped demonstration file: its scenarios stay in the installation's data folder and load
// from there; the dialog's two pictures are the data folder's.
TEST_F(ApPrefs, StartUpOffersTheShippedDemosWhichLoadWithTheirObjects) {
  const std::string data = std::string(PYX_SOURCE_DATA_DIR) + "/PyxData",
                    user = Ask<const char>("PyxDir");
  // The third argument names a second place to look: a demo not found in the user's folder is
  // taken from the data folder and marked with fromDir.
  const std::vector<QoTUiStartUpEntry> demos =
      QoUiStartUpReadDemos(data + "/demoScenarios", user, data);
  ASSERT_EQ(demos.size(), 2u);
  EXPECT_EQ(demos[0].name, "Default");
  EXPECT_EQ(demos[0].dir, data + "/Scenarios/Default");
  EXPECT_EQ(demos[1].name, "Constellation");
  EXPECT_EQ(demos[1].dir, data + "/Scenarios/Constellation");
  EXPECT_NE(demos[1].description.find("constellation"), std::string::npos);
  for (const QoTUiStartUpEntry& d : demos) EXPECT_TRUE(d.fromDir) << d.name;
  // a scenario of the user's own of that path comes first and loads from the user's folder
  std::filesystem::create_directories(user + "/Scenarios/Default");
  std::ofstream(user + "/Scenarios/Default/Default.sc") << "x";
  // The user's folder is searched first, so the same line of the list now leads there and the mark
  // is gone.
  EXPECT_EQ(QoUiStartUpReadDemos(data + "/demoScenarios", user, data)[0].dir,
            user + "/Scenarios/Default");
  EXPECT_FALSE(QoUiStartUpReadDemos(data + "/demoScenarios", user, data)[0].fromDir);

  QoErr e = 0;
  auto* rec =
      reinterpret_cast<QoTUiPageRec*>(ExecFirst(app.c_str(), QO_LOCAL, "UiInitStart Up", 0, e));
  ASSERT_NE(rec, nullptr);
  auto* b = static_cast<QoTUiStartUpPage*>(rec->valueBlock);
  // the pictures by their names, found in the Pixmaps folder as every button's picture is
  EXPECT_EQ(b->picture.label, "StartupWiz.png");
  EXPECT_EQ(b->newScenario.label, "Scenario.png");
  std::string found;
  EXPECT_TRUE(QoUiFindPixmap(PYX_SOURCE_DATA_DIR, b->picture.label, found));
  EXPECT_TRUE(QoUiFindPixmap(PYX_SOURCE_DATA_DIR, b->newScenario.label, found));
  // the add-ons' demo chosen and applied with no scenario open: it loads with its objects
  const std::string db = Ask<const char>("Database");
  EXPECT_EQ(ApplyDemoWithNoScenario(b, demos[1], sc), 0u);
  EXPECT_EQ(std::string(Ask<const char>("Database")), db);
  const std::string demo = app + "/Scenario/Constellation";
  // The objects lie at different depths, such as a radar below a facility and a figure of merit
  // below a coverage, so a load that stopped at the first level would be noticed.
  for (const char* o :
       {"/Chain/Relay", "/Chain/Pass", "/Constellation/Ring", "/Facility/Canberra/Radar/Tracker",
        "/CoverageDefinition/Cover/FigureOfMerit/Assets", "/Satellite/Lead32"}) {
    QoErr ge = 0;
    EXPECT_NE(QoUtGetInstData((demo + o).c_str(), ge), 0u) << o;
  }
  ExecFirst(app.c_str(), QO_LOCAL, "UiFreeStart Up", reinterpret_cast<QoWord>(rec), e);
}

// ---- Print Setup: the page runs the printer dialog and is not shown; the dialog's OK writes
TEST_F(ApPrefs, PrintSetupRunsTheDialogAndOnlyItsOkWritesTheRecord) {
  // The two pages share one dialog and differ in the argument handed to it, which decides the
  // title and which of the two printer records is changed.
  struct Case {
    const char* page;
    QoWord which;
    const char* title;
  } cases[] = {
      {"Print SetupReports", QO_UI_PRINT_REPORTS, "Printer Setup for Reports"},
      {"Print Setup2D Map & Graphs", QO_UI_PRINT_GRAPHICS, "Printer Setup for 2D Map & Graphs"}};
  auto* settings = Ask<QoTPrintSettings>("PrintInfo");
  ASSERT_NE(settings, nullptr);
  for (const Case& c : cases) {
    sctest::SubDialogs().clear();
    QoErr e = 0;
    // Asking for the layout is what runs the dialog. The page itself has nothing to show, so its
    // layout carries the flag 64 that keeps it from staying open.
    auto* l = reinterpret_cast<const QoTUiLayout*>(
        ExecFirst(app.c_str(), QO_LOCAL, (std::string("UiLayout") + c.page).c_str(), 0, e));
    ASSERT_NE(l, nullptr) << c.page;
    EXPECT_EQ(l->flags & 64, 64) << "no empty dialog stays";
    ASSERT_EQ(sctest::SubDialogs().size(), 1u);
    EXPECT_EQ(sctest::SubDialogs()[0].page, "Printer Setup");
    EXPECT_EQ(sctest::SubDialogs()[0].title, c.title);
    EXPECT_EQ(sctest::SubDialogs()[0].argument, c.which);
    EXPECT_EQ(ExecFirst(app.c_str(), QO_LOCAL, (std::string("UiFree") + c.page).c_str(), 0, e), 0);
    QoTPrinterInfo* r = c.which == QO_UI_PRINT_REPORTS ? settings->report : settings->graphics;
    // A copy of the record's plain values to compare with. The file name is a pointer, and the old
    // one is not looked at after the apply.
    const QoTPrinterInfo before = *r;
    auto open = [&] {
      QoTUiInitArg ia{0, c.which, 0, nullptr, nullptr, 0};
      return reinterpret_cast<QoTUiPageRec*>(ExecFirst(app.c_str(), QO_LOCAL, "UiInitPrinter Setup",
                                                       reinterpret_cast<QoWord>(&ia), e));
    };
    // Cancel: the dialog goes without its apply and the record is as it was
    QoTUiPageRec* rec = open();
    ASSERT_NE(rec, nullptr);
    auto* b = static_cast<QoTUiPrintSetupPage*>(rec->valueBlock);
    EXPECT_EQ(b->pageWidth.value, before.pageWidth);
    EXPECT_EQ(b->orientation.selected, before.orientation == QO_PRINT_PORTRAIT ? 1 : 0);
    b->leftMargin.value = 2.25;
    // Freeing without an apply is what Cancel amounts to; the margin of 2.25 set on the page must
    // not have reached the record.
    ExecFirst(app.c_str(), QO_LOCAL, "UiFreePrinter Setup", reinterpret_cast<QoWord>(rec), e);
    EXPECT_EQ(r->leftMargin, before.leftMargin);
    // OK: every field reaches the record and the saved section
    rec = open();
    b = static_cast<QoTUiPrintSetupPage*>(rec->valueBlock);
    EXPECT_FALSE(QoUiEditParse(b->topMargin, "-1").empty());
    // Takes the orientation the record does not have: portrait is item 1, so item 0 is chosen if
    // the record was portrait. The apply then has to change it in either case.
    b->orientation.selected = before.orientation == QO_PRINT_PORTRAIT ? 0 : 1;
    b->leftMargin.value = 2.25;
    b->pageHeight.value = 14;
    b->output.selected = 1;
    // Output to a file enables the file name and disables the printer's name; the step is called
    // by hand because setting the selection does not run it.
    QoUiPrintSetupOutputStep(b);
    EXPECT_EQ(b->fileName.state.disabled, 0);
    EXPECT_EQ(b->printer.state.disabled, 1);
    b->fileName.text = "out file.ps";
    b->format.selected = 2;
    QoTUiStandaloneArg sa{0, 0, b};
    ExecFirst(app.c_str(), QO_LOCAL, "UiApplyPrinter Setup", reinterpret_cast<QoWord>(&sa), e);
    EXPECT_EQ(e, 0u);
    ExecFirst(app.c_str(), QO_LOCAL, "UiFreePrinter Setup", reinterpret_cast<QoWord>(rec), e);
    EXPECT_NE(r->orientation, before.orientation);
    EXPECT_EQ(r->leftMargin, 2.25);
    EXPECT_EQ(r->pageHeight, 14);
    EXPECT_EQ(r->outputDevice, QO_PRINT_TO_FILE);
    EXPECT_EQ(r->fileFormat, 2);
    ASSERT_NE(r->fileName, nullptr);
    EXPECT_STREQ(r->fileName, "out file.ps");
    pyxtest::TempFolder t;
    const std::string file = t.path() + "/printer.txt";
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    QoUtPrinterInfoSave(f, e);
    // Closing writes out what the C library still buffers, so the file is complete when it is
    // opened for reading.
    std::fclose(f);
    std::ifstream in(file);
    std::stringstream saved;
    saved << in.rdbuf();
    EXPECT_NE(saved.str().find("Filename           out file.ps"), std::string::npos);
  }
}

TEST_F(ApPrefs, QuickSaveWritesEveryScenarioIntoTheDatabaseFolder) {
  pyxtest::TempFolder t;
  QoErr e = 0;
  // Quick Save asks for no folder, so the database folder is pointed at the temporary one before
  // the page is opened.
  ExecFirst(app.c_str(), QO_LOCAL, "SetDBase", reinterpret_cast<QoWord>(t.path().c_str()), e);
  ASSERT_EQ(e, 0u);
  QoTUiPageRec* rec = nullptr;
  auto* b = Init<QoTUiSavePrefsPage>("Save Prefs", rec);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->quickSave.change, nullptr);
  // The button saves at once; no apply follows, so the file found below can come from the button
  // alone.
  b->quickSave.change(b);
  std::ifstream in(t.path() + "/sc.sc");
  std::stringstream saved;
  saved << in.rdbuf();
  EXPECT_NE(saved.str().find("BEGIN Scenario"), std::string::npos);
  EXPECT_NE(saved.str().find("END Scenario"), std::string::npos);
  Done("Save Prefs", rec);
}

// ---- the city database's query callbacks, on a query block as the query page fills it
class ScGdCityQuery : public ScGenDbPage {
 protected:
  QoTUiGdQueryBlock q;
  QoTList* results = nullptr;
  QoTList* fields = nullptr;
  // The result list holds pointers into these strings and does not own them, so the vector must
  // not change once Results has been called.
  std::vector<std::string> lines;  // the shipped city records
  void SetUp() override {
    ScGenDbPage::SetUp();
    if (HasFatalFailure()) return;
    std::ifstream in(std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Databases/City/City.cd");
    // Reading a line drops its newline, which is put back so that the record looks as it does in
    // the file.
    for (std::string l; std::getline(in, l);) lines.push_back(l + "\n");
    ASSERT_GE(lines.size(), 3u);
    QoErr e = 0;
    // Both lists are made not to free their entries, since these are string literals and the
    // fixture's own lines.
    results = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    fields = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    // The last field does not exist in the database. It has to be reported and left out, so six
    // names give five columns.
    for (const char* f : {"City Name", "Country", "Type", "Latitude", "Longitude", "No Such Field"})
      QoUtListAddEntry(const_cast<char*>(f), fields, e);
    q.objectPath = sc;
    q.dbName = "City";
    q.results = results;
    q.displayFields = fields;
    q.hasDisplaySpec = true;
  }
  void TearDown() override {
    QoErr e = 0;
    QoUtListDelete(results, e);
    QoUtListDelete(fields, e);
    ScGenDbPage::TearDown();
  }
  // Goes round the shipped records again when more results are asked for than there are cities, so
  // the row limits can be tested whatever the file's length.
  void Results(size_t n) {
    QoErr e = 0;
    for (size_t i = 0; i < n; ++i)
      QoUtListAddEntry(const_cast<char*>(lines[i % lines.size()].c_str()), results, e);
  }
  QoWord Send(const char* msg, QoWord arg) {
    QoErr e = 0;
    return ExecFirst(sc.c_str(), QO_LOCAL, msg, arg, e);
  }
};

TEST_F(ScGdCityQuery, TableColumnsRowsAndTheRowLimit) {
  QoTGdDatabase* db = cattest::World::Db("City");
  ASSERT_NE(db, nullptr);
  // The number of rows is the smaller of the results and the limit: 250 results give 250 rows
  // under a limit of 2000 and 100 under a limit of 100.
  struct Case {
    size_t results;
    int32_t maxMatches, rows;
  } cases[] = {
      {3, 2000, 3}, {250, 2000, 250}, {250, 100, 100}, {150, 100, 100}};  // up to the record limit
  for (const Case& c : cases) {
    QoErr ce = 0;
    QoUtListClear(results, ce);
    Results(c.results);
    db->maxMatches = c.maxMatches;
    // Starts from an empty table, so rows and columns of the previous case cannot add to those of
    // this one.
    q.rows = QoTUiList{};
    cattest::Messages().clear();
    auto* b =
        reinterpret_cast<QoTUiGdCityPage*>(Send("UiInitGdCityDb", reinterpret_cast<QoWord>(&q)));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(q.rowCount, c.rows) << c.results << "/" << c.maxMatches;
    EXPECT_EQ(q.rowCountText, std::to_string(c.rows));
    EXPECT_TRUE(cattest::Told("Unable to display field - No Such Field."));
    Send("UiFreeGdCityDb", reinterpret_cast<QoWord>(b));
  }
  db->maxMatches = 2000;
  ASSERT_EQ(q.rows.columns.size(), 5u);
  const char* titles[] = {"City Name", "Country", "Type", "Latitude (deg)", "Longitude (deg)"};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(q.rows.columns[i].title, titles[i]);
    EXPECT_EQ(q.rows.columns[i].width, i < 3 ? 22 : 14);
    EXPECT_EQ(q.rows.columns[i].align, i < 3 ? 0 : 2);
  }
  // in the schema's own order the coordinates come third and fourth: each is labelled by what
  // it holds, so a longitude never stands under "Latitude (deg)"
  {
    QoErr fe = 0;
    QoTList* schemaOrder = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, fe);
    for (const char* f : {"City Name", "Country", "Latitude", "Longitude", "Type"})
      QoUtListAddEntry(const_cast<char*>(f), schemaOrder, fe);
    q.displayFields = schemaOrder;
    q.rows = QoTUiList{};
    auto* b =
        reinterpret_cast<QoTUiGdCityPage*>(Send("UiInitGdCityDb", reinterpret_cast<QoWord>(&q)));
    ASSERT_NE(b, nullptr);
    const char* byField[] = {"City Name", "Country", "Latitude (deg)", "Longitude (deg)", "Type"};
    ASSERT_EQ(q.rows.columns.size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(q.rows.columns[i].title, byField[i]) << i;
    EXPECT_EQ(q.rows.rows[0].columns[2], "42.5000");  // Andorra's latitude under its label
    Send("UiFreeGdCityDb", reinterpret_cast<QoWord>(b));
    // The block holds the list by pointer, so it is turned back to the fixture's list before the
    // temporary one is deleted.
    q.displayFields = fields;
    QoUtListDelete(schemaOrder, fe);
    q.rows = QoTUiList{};
    // Builds the table once more in the fixture's field order, because the checks below expect the
    // coordinates in columns 3 and 4. The rows live in the query block and stay after the page is
    // freed.
    b = reinterpret_cast<QoTUiGdCityPage*>(Send("UiInitGdCityDb", reinterpret_cast<QoWord>(&q)));
    Send("UiFreeGdCityDb", reinterpret_cast<QoWord>(b));
  }
  // the first shipped city: trailing blanks gone, numbers with four decimals
  EXPECT_EQ(q.rows.rows[0].columns[0], "Andorra");
  EXPECT_EQ(q.rows.rows[0].columns[3], "42.5000");
  EXPECT_EQ(q.rows.rows[0].columns[4].find(' '), std::string::npos);
  EXPECT_EQ(q.rows.rows[0].columns[4].substr(0, 5), "1.516");
  for (auto [msg, key] : {std::pair{"UiHelpSatellite Database", "Querying_the_Satellite_Database"},
                          std::pair{"UiHelpCity Database", "Querying_the_City_Database"},
                          std::pair{"UiHelpFacility Database", "Querying_the_Facility_Database"},
                          std::pair{"UiHelpStar Database", "Querying_the_Star_Database"},
                          std::pair{"UiHelpGdCityDb", "City_Database_Search_Results"}})
    EXPECT_STREQ(reinterpret_cast<const char*>(Send(msg, 0)), key);
}

TEST_F(ScGdCityQuery, ControlsBySelectedRowsConstellationCheckAndApply) {
  Results(3);
  auto* b =
      reinterpret_cast<QoTUiGdCityPage*>(Send("UiInitGdCityDb", reinterpret_cast<QoWord>(&q)));
  ASSERT_NE(b, nullptr);
  ASSERT_FALSE(b->classes.items.empty());
  EXPECT_EQ(b->text1.state.shown, 0);
  Send("UiSelectGdCityDb", reinterpret_cast<QoWord>(&q));
  EXPECT_EQ(b->text1.state.shown, 1);
  // no row selected: nothing to create with
  q.selectedText = "0";
  // The controls follow the count of selected rows given as text, not the marks on the rows, so
  // the test sets both in the next step.
  Send("UiUpdateGdCityDb", reinterpret_cast<QoWord>(&q));
  EXPECT_EQ(b->classes.state.disabled, 1);
  EXPECT_EQ(b->constellation.state.disabled, 1);
  EXPECT_EQ(b->classLabel.state.disabled, 1);
  q.rows.rows[0].selected = q.rows.rows[2].selected = 1;
  q.selectedText = "2";
  Send("UiUpdateGdCityDb", reinterpret_cast<QoWord>(&q));
  EXPECT_EQ(b->classes.state.disabled, 0);
  EXPECT_EQ(b->constellation.state.disabled, 0);
  // The name field needs two things: rows to create from and the constellation box switched on.
  EXPECT_EQ(b->constName.state.disabled, 1);  // the box is off
  b->constellation.value = 1;
  QoUiGdCityConstStep(b);
  Send("UiUpdateGdCityDb", reinterpret_cast<QoWord>(&q));
  EXPECT_EQ(b->constName.state.disabled, 0);
  // an empty name keeps the page with a box
  sctest::Boxes().clear();
  auto* stay = reinterpret_cast<const QoTUiMsgLines*>(
      Send("UiVerifyGdCityDb", reinterpret_cast<QoWord>(&q)));
  ASSERT_NE(stay, nullptr);
  // The page has shown its own box already, so the answer is a message record whose kind keeps the
  // page open; an answer of 0 would let it go on.
  EXPECT_EQ(stay->kind, 120);
  ASSERT_EQ(sctest::Boxes().size(), 1u);
  EXPECT_EQ(sctest::Boxes()[0], std::vector<std::string>{"Must specify Constellation Name."});
  // a typed name with blanks: looked for and made without them
  b->constName.text = "My Towns  ";
  EXPECT_EQ(Send("UiVerifyGdCityDb", reinterpret_cast<QoWord>(&q)), 0);
  // The name is cut of its trailing blanks in one place, so the check for an existing
  // constellation and its creation work with the same name.
  EXPECT_EQ(QoUiGdCityConstName("My Towns  "), QoUiGdCityConstName("My Towns"));
  Send("UiApplyGdCityDb", reinterpret_cast<QoWord>(&q));
  const std::string cls = b->classes.items[0].text;
  const std::vector<std::string> made = Names(sc + "/" + cls);
  // Rows 0 and 2 were marked, so two objects are made and the unmarked row 1 is passed over.
  EXPECT_EQ(made.size(), 2u);
  const std::string constName = QoUiGdCityConstName("My Towns");
  EXPECT_TRUE(cattest::World::Exists("Constellation/" + constName)) << constName;
  // it exists now: going on is asked, and No keeps the page
  sctest::YesNoAnswer() = false;
  stay = reinterpret_cast<const QoTUiMsgLines*>(
      Send("UiVerifyGdCityDb", reinterpret_cast<QoWord>(&q)));
  // A refusal comes back in the same way as for the empty name. With Yes, the same check answers 0
  // and the vehicles would join the existing constellation.
  ASSERT_NE(stay, nullptr);
  ASSERT_EQ(sctest::Questions().size(), 1u);
  EXPECT_EQ(sctest::Questions()[0],
            (std::vector<std::string>{constName + " Constellation already exists.",
                                      "Add vehicles to existing constellation?"}));
  sctest::YesNoAnswer() = true;
  EXPECT_EQ(Send("UiVerifyGdCityDb", reinterpret_cast<QoWord>(&q)), 0);
  Send("UiFreeGdCityDb", reinterpret_cast<QoWord>(b));
}

TEST_F(ApPrefs, AutoSaveWithoutAnyFolderUsesTheUsersDataFolder) {
  const std::string user = Ask<const char>("PyxDir");
  ASSERT_FALSE(user.empty());
  // Takes the user's folder away, so that the last check shows the apply creates it and does not
  // merely store its name.
  std::filesystem::remove_all(user);
  QoErr e = 0;
  // With the database folder empty too, the usual replacement for an empty directory is missing
  // and the user's folder is the one left to use.
  ExecFirst(app.c_str(), QO_LOCAL, "SetDBase", reinterpret_cast<QoWord>(""), e);
  QoTUiPageRec* rec = nullptr;
  auto* b = Init<QoTUiSavePrefsPage>("Save Prefs", rec);
  ASSERT_NE(b, nullptr);
  b->directory.text.clear();
  ApplyPage("Save Prefs", rec, e);
  EXPECT_EQ(e, 0u);
  auto* p = Ask<QoTScSavePrefs>("GetSavePrefs");
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->dir, nullptr);
  EXPECT_EQ(std::string(p->dir), user);  // never a temporary name deleted at exit
  EXPECT_TRUE(std::filesystem::is_directory(user));
  Done("Save Prefs", rec);
}

}  // namespace

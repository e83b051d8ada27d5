/*
 * Tests the message window without a real screen: posts go through the process-wide window pointer
 * to a CMessageWnd, which drives a fake view that records text, selection, scrolling and
 * placement. A window receives posts only after it has been set as the process-wide one, and
 * OnCreate needs a view to be attached first. Placement is kept in the config store, which the
 * fixture redirects to files in a temporary folder. The last test uses the registry functions
 * directly, without a window.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <optional>
#include <string>

#include "../platform/TempFolder.h"
#include "core/QoUtError.h"
#include "core/QoWnMsgWnd.h"
#include "core/QoWnReg.h"
#include "platform/PxClock.h"
#include "platform/PxConfig.h"
#include "support/PyxTestText.h"

namespace fs = std::filesystem;
namespace px = pyx::platform;

namespace {

// A text control of `visible` lines over a plain string.
class FakeView : public CMessageWndView {
 public:
  bool CreateControl() override { return canCreate; }
  void SetText(const std::string& t) override {
    text = t;
    // Replacing the text puts the caret at the start, unlike AppendText, which leaves it at the
    // end.
    selStart = selEnd = 0;
  }
  void AppendText(const std::string& t) override {
    text += t;  // the caret ends after the inserted text
    // Moves the caret even when the reader had a selection, so the window itself has to put that
    // selection back.
    selStart = selEnd = static_cast<long>(text.size());
  }
  void GetSelection(long& s, long& e) override { s = selStart, e = selEnd; }
  void SetSelection(long s, long e) override { selStart = s, selEnd = e; }
  bool IsOnLastLine(long pos) override {
    return LineOf(pos) == LineOf(static_cast<long>(text.size()));
  }
  bool HasVerticalScrollRange() override {
    // Line breaks plus one give the number of lines: with 5 visible, four breaks still fit and the
    // fifth makes a scroll range.
    return LineOf(static_cast<long>(text.size())) + 1 > visible;
  }
  // Only adds up the requests, without clamping to the text, so tests can compare exact scroll
  // amounts.
  void ScrollLines(int n) override { topLine += n; }
  void SetTitle(const std::string& t) override { title = t; }
  void RestoreAndRaise() override { ++raised; }
  void ScreenSize(int& w, int& h) override { w = screenW, h = screenH; }
  void MoveWindow(int x, int y, int w, int h) override { moved = {x, y, w, h}; }
  void ResizeControl(int w, int h) override { controlW = w, controlH = h; }

  // Counts the line feeds before pos, so "\r\n" is one break; a position past the end counts as
  // the end.
  int LineOf(long pos) const {
    int n = 0;
    for (long i = 0; i < pos && i < static_cast<long>(text.size()); ++i) n += text[i] == '\n';
    return n;
  }

  bool canCreate = true;
  std::string text, title;
  long selStart = 0, selEnd = 0;
  int visible = 5, topLine = 0, raised = 0;
  int screenW = 1920, screenH = 1080, controlW = 0, controlH = 0;
  struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
  } moved;
};

class MessageWnd : public testing::Test {
 protected:
  void SetUp() override {
    // Keeps the tests away from the user's real settings; both files are absent until something is
    // written.
    px::configStoreSetFilesForTest(dir_ + "/system.ini", dir_ + "/user.ini");
    QoUtErrorResetForTest();
    QoUtMsgResetForTest();
  }
  void TearDown() override {
    // Clears the pointer before the other resets, so no later post can reach a window of this
    // test.
    QoWnMsgWndSet(nullptr);
    QoUtErrorResetForTest();
    QoUtMsgResetForTest();
    px::configStoreResetForTest();
  }
  // A created window on a fake view, kept in the process-wide pointer.
  void Open(CMessageWnd& w, FakeView& v) {
    w.SetView(&v);
    QoWnMsgWndSet(&w);
    ASSERT_EQ(w.OnCreate(), 0);
    // Drops the start text and the raise count from creation, so tests see only what their own
    // posts cause.
    v.text.clear();
    v.raised = 0;
  }
  std::string UserIni() const {
    std::string p = dir_ + "/user.ini";
    FILE* f = std::fopen(p.c_str(), "rb");
    // A file that was never written reads as empty text, which is how a test sees that nothing was
    // stored.
    if (!f) return "";
    std::string s;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
  }
  void WriteUserIni(const std::string& s) const {
    FILE* f = std::fopen((dir_ + "/user.ini").c_str(), "wb");
    std::fputs(s.c_str(), f);
    std::fclose(f);
  }
  pyxtest::TempFolder tmp_;
  // Initialized from tmp_, so it must stay declared after it.
  std::string dir_ = tmp_.path();
};

int32_t Get(const char* name) {
  // A value no test stores, so a call that reports success without filling it in is noticed.
  int32_t v = -12345;
  EXPECT_EQ(QoWnRegGetInt("MessageWindow", name, &v), 0) << name;
  return v;
}

}  // namespace

TEST_F(MessageWnd, ErrorPostsAndContinuations) {
  CMessageWnd w;
  FakeView v;
  Open(w, v);
  QoErr err;
  QoUtErrorPost(16, "src/core/QoUtFile.cpp", 42, 0, err);
  // under the first post, what failed in the words of the module that raised the code
  const std::string head =
      "\r\nPYX Error: 00000016 src/core/QoUtFile.cpp: 42\r\n    the file cannot be opened";
  EXPECT_EQ(v.text, head);
  EXPECT_EQ(v.raised, 1);
  QoUtErrorPost(16, "/data/sat1.sa", 0, 0, err);
  EXPECT_EQ(v.text, head + "\r\n    /data/sat1.sa");
  EXPECT_EQ(v.raised, 1);  // a continuation does not raise the window
  // Every shown line counts: the header, the reason and the continuation.
  EXPECT_EQ(w.MessageCount(), 3u);
  EXPECT_EQ(v.title, "Messages = 3");
  // a poster's own continuation that says the reason again is not shown twice
  QoUtErrorPost(16, "src/core/QoUtFile.cpp", 43, nullptr, "the file cannot be opened");
  // The header and one reason add 2 to the 3 before; showing the same reason twice would have made
  // 6.
  EXPECT_EQ(w.MessageCount(), 5u);
  // a code passing up through the units layer is shown under the module that raised it
  QoUtErrorRaise(QoErrModule::DateText, 26);
  QoUtErrorPost(26, "QoUtUnits", 645, "'junk'", nullptr);
  EXPECT_EQ(v.text.substr(v.text.rfind("PYX Error")),
            "PYX Error: 00000026 QoUtUnits: 645\r\n    " +
                QoUtErrorReason(QoErrModule::DateText, 26) + "\r\n    'junk'");

  std::string longName(2000, 'x');
  QoUtErrorPost(16, longName.c_str(), 0, 0, err);
  // Long text is cut: four blanks of indent and 1528 characters remain of the 2000.
  EXPECT_EQ(w.LastMessage(), "    " + std::string(1528, 'x'));
  QoUtErrorPost(3, nullptr, 0, 0, err);
  EXPECT_EQ(w.LastMessage(), "    (null)");
}

TEST_F(MessageWnd, MessageLinesBySeverity) {
  CMessageWnd w;
  FakeView v;
  Open(w, v);
  // A nonzero id raises the window even at severity 2; severities 3 and 4 raise it with id 0 as
  // well. Only those two show the source, by its file name without the folders.
  struct Case {
    int severity;
    int id;
    const char* text;
    const char* line;
    int raised;
  } cases[] = {
      {0, 0, "debugging", "D debugging", 0},
      {1, 0, "quiet", "quiet", 0},
      {2, 0, "informing", "I informing", 0},
      {2, 1, "shown", "I shown", 1},
      {3, 0, "warning", "W Source.cpp[7] warning", 1},
      {4, 0, "failing", "E Source.cpp[7] failing", 1},
      {4, 0, nullptr, "E Source.cpp[7] PYX Error: 00000013", 1},
  };
  // Capture starts before the first post and ends after the last, so output from any case would
  // show.
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    v.raised = 0;
    if (c.text)
      QoUtMsgPost(c.severity, 1, c.id, 13, "/build/src/Source.cpp", 7, "%s", c.text);
    else
      QoUtMsgPost(c.severity, 1, c.id, 13, "/build/src/Source.cpp", 7, nullptr);
    EXPECT_EQ(w.LastMessage(), c.line) << c.line;
    EXPECT_EQ(v.raised, c.raised) << c.line;
  }
  // the window replaced the console: nothing reaches standard error
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The line ends on both sides show that severity 1 gets no prefix letter.
  EXPECT_NE(v.text.find("\r\nquiet\r\n"), std::string::npos);
}

TEST_F(MessageWnd, RepeatsShowOneMarker) {
  CMessageWnd w;
  FakeView v;
  Open(w, v);
  // The first post is shown in full, the second adds the marker and the third adds nothing, yet
  // all three are counted.
  for (int i = 0; i < 3; ++i) QoUtMsgPost(3, 1, 0, 0, "/a/Veh.cpp", 3, "low fuel");
  EXPECT_EQ(v.text, "\r\nW Veh.cpp[3] low fuel\r\n... ");
  EXPECT_EQ(v.title, "Messages = 3");
  // A different text ends the run of repeats, so its own repeat gets a new marker. The count goes
  // from 3 to 5.
  QoUtMsgPost(3, 1, 0, 0, "/a/Veh.cpp", 3, "refuelled");
  QoUtMsgPost(3, 1, 0, 0, "/a/Veh.cpp", 3, "refuelled");
  EXPECT_EQ(v.text, "\r\nW Veh.cpp[3] low fuel\r\n... \r\nW Veh.cpp[3] refuelled\r\n... ");
  EXPECT_EQ(w.MessageCount(), 5u);
}

TEST_F(MessageWnd, AppendKeepsAReaderInPlace) {
  CMessageWnd w;
  FakeView v;
  Open(w, v);
  // Each line starts with a line break, so the text outgrows the five visible lines at the fifth
  // one, and the view follows because the caret is on the last line.
  for (int i = 0; i < 8; ++i) w.AppendLine(("line " + std::to_string(i)).c_str());
  int top = v.topLine;
  EXPECT_GT(top, 0);  // followed the end once the text was taller than the control
  // a text ending with a line end loses it; two lines scroll by two
  w.AppendLine("two\nlines\n");
  EXPECT_EQ(v.topLine, top + 2);
  // The last 11 characters are 2 for the break, 3 for "two", 1 for the line feed and 5 for
  // "lines".
  EXPECT_EQ(v.text.substr(v.text.size() - 11), "\r\ntwo\nlines");

  // the reader selects an early line: new lines leave the selection and the view alone
  v.SetSelection(3, 5);
  top = v.topLine;
  w.AppendLine("while reading");
  EXPECT_EQ(v.selStart, 3);
  EXPECT_EQ(v.selEnd, 5);
  EXPECT_EQ(v.topLine, top);
  EXPECT_EQ(v.text.substr(v.text.size() - 13), "while reading");
}

TEST_F(MessageWnd, NothingWithoutWindowOrWhileSuspended) {
  // Declared outside the block so that it outlives the window and can show that nothing more
  // arrives.
  FakeView v;
  {
    CMessageWnd w;
    w.SetView(&v);
    ASSERT_EQ(w.OnCreate(), 0);
    v.text.clear();
    // not yet the process-wide window
    QoUtMsgPost(4, 1, 0, 0, "f.cpp", 1, "lost");
    EXPECT_EQ(v.text, "");
    QoWnMsgWndSet(&w);
    w.SetSuspended(true);
    QoUtMsgPost(4, 1, 0, 0, "f.cpp", 1, "held back");
    // Posts made while suspended are neither shown nor counted, and they are not caught up on
    // afterwards.
    EXPECT_EQ(w.MessageCount(), 0u);
    EXPECT_EQ(v.text, "");
    w.SetSuspended(false);
    QoUtMsgPost(2, 1, 0, 0, "f.cpp", 1, "shown");
    EXPECT_EQ(v.text, "\r\nI shown");
  }
  // the window is gone: the pointer was emptied and posts go nowhere
  EXPECT_EQ(QoWnMsgWndGet(), nullptr);
  QoErr err;
  QoUtErrorPost(16, "f.cpp", 1, 0, err);
  QoUtMsgPost(4, 1, 0, 0, "f.cpp", 1, "after");
  EXPECT_EQ(v.text, "\r\nI shown");
}

TEST_F(MessageWnd, CreationTextAndDefaultPlacement) {
  // UTC only while the window writes its start time
  std::optional<pyxtest::ScopedTZ> utc(std::in_place, "UTC");
  px::setFixedClockForTest(0, 1709647620.0);  // 2024-03-05 14:07:00 UTC
  CMessageWnd w;
  FakeView v;
  w.SetView(&v);
  EXPECT_EQ(w.OnCreate(), 0);
  // The fixture does not release the clock, so the test does it as soon as the start time has been
  // written.
  px::clearFixedClockForTest();
  utc.reset();

  EXPECT_EQ(v.text, "PYX v4.0.5a\r\nStarted on Tuesday March 05, 2024 at 02:07PM\r\n");
  EXPECT_EQ(v.title, "Messages = 0");
  // bottom-right corner: a third of the width, a fifth of the height
  EXPECT_EQ(v.moved, (FakeView::Rect{1280, 864, 640, 216}));
  // The store holds edges, not sizes: 1920 / 3 = 640 wide and 1080 / 5 = 216 high, so left is 1920
  // - 640 = 1280 and top is 1080 - 216 = 864.
  EXPECT_EQ(Get("Left"), 1280);
  EXPECT_EQ(Get("Right"), 1920);
  EXPECT_EQ(Get("Top"), 864);
  EXPECT_EQ(Get("Bottom"), 1080);
  std::string desc;
  EXPECT_TRUE(px::configStore().get(px::ConfigScope::User, "Software\\QRV\\PYX\\4.0\\MessageWindow",
                                    QO_WNREG_DESC_NAME, desc));
  EXPECT_EQ(desc, "Message Window Location");

  // next time the stored placement is used
  CMessageWnd w2;
  FakeView v2;
  // A narrower screen would give other defaults, so the same rectangle below can only come from
  // the store.
  v2.screenW = 1000;
  w2.SetView(&v2);
  EXPECT_EQ(w2.OnCreate(), 0);
  EXPECT_EQ(v2.moved, (FakeView::Rect{1280, 864, 640, 216}));
}

TEST_F(MessageWnd, MissingOrBadPlacementValueMeansDefaults) {
  // each file lacks one value or spoils it; none may open the window at 0
  const char* files[] = {
      "[Software\\QRV\\PYX\\4.0\\MessageWindow]\nLeft = 10\nRight = 410\nTop = 20\n",
      "[Software\\QRV\\PYX\\4.0\\MessageWindow]\nRight = 410\nTop = 20\nBottom = 220\n",
      "[Software\\QRV\\PYX\\4.0\\MessageWindow]\nLeft = ten\nRight = 410\nTop = 20\nBottom = 220\n",
      ("[Software\\QRV\\PYX\\4.0\\MessageWindow]\nLeft = 10\nRight = 99999999999\nTop = 20\n"
       "Bottom = 220\n"),
  };
  for (const char* file : files) {
    // Overwrites the whole file, including the defaults that the previous round stored.
    WriteUserIni(file);
    CMessageWnd w;
    FakeView v;
    v.screenW = 1200;
    v.screenH = 1000;
    w.SetView(&v);
    ASSERT_EQ(w.OnCreate(), 0);
    // One bad value discards all four, so Left is not 10 even where it was readable. The defaults
    // are 1200 / 3 = 400 and 1000 / 5 = 200, placed at 1200 - 400 and 1000 - 200.
    EXPECT_EQ(v.moved, (FakeView::Rect{800, 800, 400, 200})) << file;
    // The defaults are also written back over the incomplete placement.
    EXPECT_EQ(Get("Left"), 800);
    EXPECT_EQ(Get("Bottom"), 1000);
  }
  // a complete placement, negative positions included (a screen to the left)
  WriteUserIni(
      "[software\\qrv\\pyx\\4.0\\messagewindow]\nLeft = -500\nRight = -100\nTop = 20\n"
      "Bottom = 4294967295\n");
  CMessageWnd w;
  FakeView v;
  w.SetView(&v);
  ASSERT_EQ(w.OnCreate(), 0);
  // Bottom 4294967295 is read as 32 bits and becomes -1, so the height is -1 - 20 = -21, passed on
  // as it is. The width is -100 + 500 = 400.
  EXPECT_EQ(v.moved, (FakeView::Rect{-500, 20, 400, -21}));
}

TEST_F(MessageWnd, MovesAreRememberedUnlessMinimized) {
  CMessageWnd w;
  FakeView v;
  Open(w, v);
  w.OnSize(false, 300, 200);
  EXPECT_EQ(v.controlW, 300);
  EXPECT_EQ(v.controlH, 200);
  // Given as position and size but stored as edges: Right is 50 + 300 and Bottom is 60 + 200.
  w.OnWindowPosChanged(50, 60, 300, 200);
  EXPECT_EQ(Get("Left"), 50);
  EXPECT_EQ(Get("Right"), 350);
  EXPECT_EQ(Get("Top"), 60);
  EXPECT_EQ(Get("Bottom"), 260);
  // The minimized state comes from OnSize, so it has to be reported before the position for the
  // move to be ignored.
  w.OnSize(true, 0, 0);
  EXPECT_TRUE(w.Minimized());
  w.OnWindowPosChanged(-32000, -32000, 160, 24);
  // Storing -32000 would open the window off the screen next time, so the last normal placement
  // has to survive.
  EXPECT_EQ(Get("Left"), 50);
  w.OnSize(false, 300, 200);
  EXPECT_FALSE(w.Minimized());
}

TEST_F(MessageWnd, CreationFailsWithoutControl) {
  CMessageWnd w;
  // No view is attached yet; the second attempt has one, but it refuses to create the control.
  EXPECT_EQ(w.OnCreate(), -1);
  FakeView v;
  v.canCreate = false;
  w.SetView(&v);
  EXPECT_EQ(w.OnCreate(), -1);
  EXPECT_EQ(UserIni(), "");  // nothing read or written
}

TEST_F(MessageWnd, SettingsNeedTheirSection) {
  // The section does not exist yet, so this value is dropped: the read below gives ENOENT and
  // leaves v at 77.
  QoWnRegSetInt("Browser", "Left", 5);
  int32_t v = 77;
  EXPECT_EQ(QoWnRegGetInt("Browser", "Left", &v), ENOENT);
  EXPECT_EQ(v, 77);
  // Storing the description creates the section, after which the same write succeeds.
  EXPECT_EQ(QoWnRegSetDesc("Browser", "Browser Location"), 0);
  QoWnRegSetInt("Browser", "Left", 5);
  // Value names are found regardless of case.
  EXPECT_EQ(QoWnRegGetInt("Browser", "left", &v), 0);
  EXPECT_EQ(v, 5);
  // Having the section is not enough: a name missing from it gives the same code and again leaves
  // v alone.
  EXPECT_EQ(QoWnRegGetInt("Browser", "Top", &v), ENOENT);
  EXPECT_EQ(v, 5);
}

/*
 * Tests the memory helpers, the posting of errors and the posting of messages, mostly by capturing
 * what they print and comparing it to the letter. The ErrorPost fixture resets the error and
 * message state around each test, because output settings, handlers and the last error outlast a
 * single call. Several tests are sequences in which a post is judged by the one before it, so the
 * order of their calls is part of the test. The recorder and the per-thread sink show which module
 * a post is counted to, which the printed text alone does not tell.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtError.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// Resets on both sides: before a test so that it inherits no output, handler or earlier error, and
// afterwards so that tests outside this fixture find the initial state again.
class ErrorPost : public testing::Test {
 protected:
  void SetUp() override {
    QoUtErrorResetForTest();
    QoUtMsgResetForTest();
  }
  void TearDown() override {
    QoUtErrorResetForTest();
    QoUtMsgResetForTest();
  }
};

// The defaults differ from what the callback test expects, so a callback that never ran shows up;
// the line starts at -1 because 0 is a real value there.
struct Seen {
  QoErr code = 0;
  std::string text;
  int line = -1;
  QoWord user = 0;
};
Seen g_seen;

// Stores a null text as an empty string. The 77 is an arbitrary mark that the caller looks for in
// the result of QoUtErrorPost.
int32_t Recorder(QoErr code, const char* text, int line, QoWord user) {
  g_seen = Seen{code, text ? text : "", line, user};
  return 77;
}

}  // namespace

TEST(Memory, AllocZeroesAndAddsSpareBytes) {
  // Starts at a non-zero value so that the check for 0 proves that success writes the code.
  QoErr err = 99;
  auto* p = static_cast<unsigned char*>(QoMMemAlloc(10, 3, err));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(err, 0u);
  for (int i = 0; i < 34; ++i) EXPECT_EQ(p[i], 0) << i;  // 30 bytes plus the 4 spare
  QoMMemFree(p, err);
  EXPECT_EQ(err, 0u);
}

TEST(Memory, OverflowingCountTimesSizeFailsWithOutOfMemory) {
  QoErr err = 0;
  CaptureStdout();
  // The product does not fit into size_t. With 64 bits it wraps to SIZE_MAX - 3, and adding the 4
  // spare bytes wraps again to 0, so a plain multiplication would ask for a tiny block and seem to
  // succeed. The helper has to fail with 13, out of memory.
  void* p = QoMMemAlloc(SIZE_MAX / 2, 4, err);
  std::string out = GetCapturedStdout();
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(err, 13u);
  EXPECT_EQ(out, "ERROR- Unable to calloc system memory!!!\nSystem Resources may be used up!\n");

  CaptureStdout();
  // Same rule for the variant that does not clear the block; its message says malloc where the
  // other says calloc.
  p = QoMMemAllocNoZero(SIZE_MAX, 2, err);
  out = GetCapturedStdout();
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(err, 13u);
  EXPECT_EQ(out, "ERROR- Unable to malloc system memory!!!\nSystem Resources may be used up!\n");
}

TEST(Memory, FailedReallocReportsAndKeepsTheBlock) {
  QoErr err = 0;
  auto* p = static_cast<char*>(QoMMemAlloc(1, 8, err));
  p[0] = 'x';
  // On failure the result is null and the old block still belongs to the caller. The result must
  // therefore go into a second variable: assigning it to p would lose the block.
  void* q = QoMMemRealloc(p, SIZE_MAX - 1, err);
  EXPECT_EQ(q, nullptr);
  EXPECT_EQ(err, 13u);
  EXPECT_EQ(p[0], 'x');  // still valid
  // A 0 among the arguments still has to give a usable block that keeps the first byte. From here
  // on the block is reached through q, and only q is freed.
  q = QoMMemReallocN(p, 0, 64, err);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(static_cast<char*>(q)[0], 'x');
  QoMMemFree(q, err);
}

TEST(Memory, CopyMoveZero) {
  char a[8] = "abcdefg";
  char b[8] = {};
  // The source comes first and the destination second, the reverse of memcpy. The result is the
  // number of bytes copied.
  EXPECT_EQ(QoMMemCopy(a, b, 8), 8u);
  EXPECT_STREQ(b, "abcdefg");
  // Here the destination comes first, unlike in QoMMemCopy. The two ranges overlap: "abcde" moves
  // up by one place, giving "aabcdeg", whereas a simple forward byte copy would smear the first
  // letter over the rest.
  QoMMemMove(a + 1, a, 5);
  EXPECT_STREQ(a, "aabcdeg");
  QoMMemZero(b, 3);
  EXPECT_EQ(b[2], 0);
  EXPECT_EQ(b[3], 'd');
}

TEST(Memory, SlowAllocationWarning) {
  QoErr err = 0;
  // Sets the limit to 100 bytes. The reset comes after each change of the variable so that the
  // next allocations work from the new value.
  setenv("PYX_SLOWALLOCWARN", "100", 1);
  QoMMemResetForTest();
  CaptureStdout();
  // 9 times 10 is 90 bytes and stays quiet; 10 times 10 below reaches the limit exactly and is
  // reported. The spare bytes do not count towards the size.
  void* small = QoMMemAllocDbg(9, 10, "src/x.cpp", 12, err);
  void* big = QoMMemAllocDbg(10, 10, "src/x.cpp", 13, err);
  std::string out = GetCapturedStdout();
  EXPECT_EQ(out, "Slow memory allocation of 100 bytes in file:\nsrc/x.cpp, line 13\n");
  QoMMemFree(small, err);
  QoMMemFree(big, err);
  unsetenv("PYX_SLOWALLOCWARN");
  QoMMemResetForTest();
  CaptureStdout();
  // With the variable unset there is no limit, so even a million bytes pass without a word.
  big = QoMMemAllocDbg(1000, 1000, "src/x.cpp", 14, err);
  EXPECT_EQ(GetCapturedStdout(), "");
  QoMMemFree(big, err);
}

TEST_F(ErrorPost, NothingBeforeOutputIsSet) {
  QoErr err = 5;
  CaptureStderr();
  // With the output off nothing is printed, yet err is still set from 5 to 0.
  QoUtErrorPost(42, "src/core/a.cpp", 10, 0, err);
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(err, 0u);
}

TEST_F(ErrorPost, StreamFormatAndContinuation) {
  QoErr err = 0;
  QoUtErrorSetOutput(0, nullptr, err);  // without bit 1 nothing happens
  CaptureStderr();
  QoUtErrorPost(42, "x.cpp", 3, 0, err);
  EXPECT_EQ(GetCapturedStderr(), "");

  QoUtErrorSetOutput(QO_ERROUT_ON, nullptr, err);
  CaptureStderr();
  QoUtErrorPost(42, "src/core/a.cpp", 10, 0, err);
  QoUtErrorPost(42, "/Application/PYX/Scenario/s1", 0, 0, err);
  QoUtErrorPost(7, nullptr, 1, 0, err);
  // under each first post, what failed: the text of the code in the module that raised it, or
  // the module and code where the catalogue has none
  EXPECT_EQ(GetCapturedStderr(),
            "PYX Error: 00000042 src/core/a.cpp: 10\n"
            "    no handler answers the message\n"
            "    /Application/PYX/Scenario/s1\n"
            "PYX Error: 00000007 (null): 1\n"
            "    error 7 in Core\n");
}

TEST_F(ErrorPost, ReasonFollowsCodePlaceAndFile) {
  QoErr err = 0;
  QoUtErrorSetOutput(QO_ERROUT_ON, nullptr, err);
  CaptureStderr();
  // This form also takes a file name and a reason of the poster's own. The catalogue's text is
  // printed first, then the poster's reason if it differs, then the file. A null or empty argument
  // adds no line, as the third post shows.
  QoUtErrorPost(9004, "src/core/QoDbFile.cpp", 12, "/data/x.sa", "file not found");
  QoUtErrorPost(9003, "src/core/QoDbParser.cpp", 7, nullptr, "bad number on line 4");
  QoUtErrorPost(16, "src/core/QoUtFile.cpp", 3, "", nullptr);
  QoUtErrorPost(20, "/data/y.sa", 0, nullptr, "");
  EXPECT_EQ(GetCapturedStderr(),
            "PYX Error: 00009004 src/core/QoDbFile.cpp: 12\n"
            "    file not found\n"
            "    /data/x.sa\n"
            // the poster's reason said again is shown once
            "PYX Error: 00009003 src/core/QoDbParser.cpp: 7\n"
            "    the file ends before the END of its section\n"
            "    bad number on line 4\n"
            "PYX Error: 00000016 src/core/QoUtFile.cpp: 3\n"
            "    the file cannot be opened\n"
            // line 0 is a continuation
            "    /data/y.sa\n");
}

// Where each post belongs: the module a code was raised in travels with it through the layers
// it passes up, and the continuations go with the error before them.
TEST_F(ErrorPost, TheModuleThatRaisedACodeTravelsWithIt) {
  using M = QoErrModule;
  QoErr err = 0;
  QoUtErrorRecorder rec;  // taps the posts while the output is off
  struct Step {
    QoErr code;
    const char* text;
    int line;
    bool raise;  // noted by the raiser as returned unposted, in `noted`
    M noted;
    M module;  // where the post belongs
    bool begins;
  };
  // The steps share one running state and cannot be reordered: whether a post begins a new error
  // depends on the code and module before it and on any code noted by QoUtErrorRaise. In the last
  // three, 50 is noted for DateText, but code 3 is posted next; the note is dropped, and the later
  // 50 counts as an error of Units.
  const Step steps[] = {
      // the date reader returns 26 unposted; the units layer posts it: the reader's error
      {26, "QoUtUnits", 645, true, M::DateText, M::DateText, true},
      {26, "'junk'", 0, false, M::Core, M::DateText, false},
      // passing up through the file layer and a module with no 26 of its own, still the reader's
      {26, "src/core/QoDbLoadOps.cpp", 80, false, M::Core, M::DateText, false},
      {26, "src/objects/places/QoFacility.cpp", 90, false, M::Core, M::DateText, false},
      // another code begins another error, in the poster's module
      {16, "src/core/QoUtFile.cpp", 3, false, M::Core, M::Core, true},
      // the same code again from the same module is a new error
      {16, "src/core/QoUtFile.cpp", 4, false, M::Core, M::Core, true},
      // a module that has a meaning of its own for the code posts its own error
      {20, "src/time/QoUtDateOps.cpp", 5, false, M::Core, M::Dates, true},
      {20, "src/units/catalog/QoUtVerify.cpp", 6, false, M::Core, M::Numbers, true},
      // a noted code that the next post is not about is forgotten
      {50, "", 0, true, M::DateText, M::DateText, false},
      {3, "src/units/QoUtUnits.cpp", 7, false, M::Core, M::Units, true},
      {50, "src/units/QoUtUnits.cpp", 8, false, M::Core, M::Units, true},
  };
  size_t posted = 0;
  for (const Step& s : steps) {
    if (s.raise) {
      // Returns the code it was given, so a function can note the module and return the code in
      // one statement.
      EXPECT_EQ(QoUtErrorRaise(s.noted, s.code), s.code);
      // An empty text marks a step that notes a code without posting it, so nothing is recorded
      // and the rest of the loop does not apply.
      if (!*s.text) continue;
    }
    QoUtErrorPost(s.code, s.text, s.line, 0, err);
    // One post must add exactly one record. The test stops otherwise, since reading the last
    // record below needs a list that is not empty.
    ASSERT_EQ(rec.posts().size(), ++posted);
    const QoUtErrorRecorder::Post& p = rec.posts().back();
    SCOPED_TRACE(s.text);
    EXPECT_EQ(p.origin.module, s.module) << QoUtErrorModuleName(p.origin.module);
    EXPECT_EQ(p.origin.begins, s.begins);
    EXPECT_EQ(p.code, s.code);  // the code itself stays bare
  }
}

TEST_F(ErrorPost, AReasonNamesTheModulesTextOrTheModuleAndCode) {
  EXPECT_EQ(QoUtErrorReason(QoErrModule::Core, 9004), "file not found");
  // a module without an entry of its own for a core code gives the core's text
  EXPECT_EQ(QoUtErrorReason(QoErrModule::Places, 9004), "file not found");
  EXPECT_EQ(QoUtErrorReason(QoErrModule::DateText, 26), "date text not recognised");
  // A code with no text in the module or the core is shown with its sign, so a negative value
  // reads as -7 and not as a huge number.
  EXPECT_EQ(QoUtErrorReason(QoErrModule::Radar, static_cast<QoErr>(-7)), "error -7 in Radar");
}

// A worker's posts keep where they belong when the main thread hands them on.
TEST_F(ErrorPost, ReplayedPostsKeepTheirModule) {
  QoErr err = 0;
  QoUtErrorSetOutput(QO_ERROUT_ON, nullptr, err);
  std::vector<QoUtErrorRecorder::Post> sink;
  std::thread worker([&sink] {
    // From here on the worker's posts are collected in the vector instead of being printed. The
    // sink applies to the calling thread, so it is set and cleared inside the worker.
    QoUtErrorSetThreadSink(&sink);
    // Noted on the worker, so the main thread can learn of DateText only through what the
    // collected posts carry with them.
    QoUtErrorRaise(QoErrModule::DateText, 47);
    QoErr e;
    QoUtErrorPost(47, "QoUtUnits", 645, 0, e);
    QoUtErrorPost(47, "'45 Jul'", 0, 0, e);
    QoUtErrorSetThreadSink(nullptr);
  });
  // The vector has no lock of its own; the join must come before the main thread reads it.
  worker.join();
  ASSERT_EQ(sink.size(), 2u);
  // Created after the worker has ended, so it holds just the replayed posts and the one made
  // afterwards.
  QoUtErrorRecorder rec;
  CaptureStderr();
  // Prints the posts as if made here, with the reason of DateText, and leaves the main thread's
  // state at that error. The later post of 47 from the units layer is therefore a continuation and
  // not a new error.
  QoUtErrorReplay(sink);
  EXPECT_EQ(GetCapturedStderr(), "PYX Error: 00000047 QoUtUnits: 645\n    " +
                                     QoUtErrorReason(QoErrModule::DateText, 47) +
                                     "\n    '45 Jul'\n");
  ASSERT_EQ(rec.posts().size(), 2u);
  EXPECT_EQ(rec.posts()[0].origin.module, QoErrModule::DateText);
  EXPECT_TRUE(rec.posts()[0].origin.begins);
  EXPECT_EQ(rec.posts()[1].origin.module, QoErrModule::DateText);
  // the main thread goes on from the replayed error: the units layer passing it up again
  QoUtErrorPost(47, "src/units/QoUtUnits.cpp", 700, 0, err);
  EXPECT_EQ(rec.posts().back().origin.module, QoErrModule::DateText);
  EXPECT_FALSE(rec.posts().back().origin.begins);
}

TEST_F(ErrorPost, CodesWithTextsOfTheirOwn) {
  struct Case {
    QoErr code;
    const char* part;
  } cases[] = {{3, "argument"},
               {13, "memory"},
               {16, "opened"},
               {71, "read"},
               {9002, "not a section file"},
               {9003, "END"},
               {9004, "file not found"}};
  // Checks a telling part of each text and not the full wording, through the reader that takes
  // only a code.
  for (const auto& c : cases) {
    ASSERT_NE(QoUtErrorText(c.code), nullptr) << c.code;
    EXPECT_NE(std::string(QoUtErrorText(c.code)).find(c.part), std::string::npos) << c.code;
  }
  EXPECT_EQ(QoUtErrorText(0), nullptr);
  EXPECT_EQ(QoUtErrorText(12345), nullptr);
}

TEST_F(ErrorPost, LogFileAndCallback) {
  QoErr err = 0;
  std::string log = testing::TempDir() + "pyx_err.log";
  QoTErrorOutput settings{log.c_str(), nullptr, 0};
  QoUtErrorSetOutput(QO_ERROUT_ON | QO_ERROUT_LOG, &settings, err);
  EXPECT_EQ(err, 0u);
  QoUtErrorPost(16, "f.cpp", 2, 0, err);
  // Read while the log is still the active output, so each post must have reached the file by the
  // time QoUtErrorPost returns.
  FILE* f = std::fopen(log.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buf[128] = {};
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, n), "PYX Error: 00000016 f.cpp: 2\n    the file cannot be opened\n");

  settings = {nullptr, Recorder, 1234};
  QoUtErrorSetOutput(QO_ERROUT_ON | QO_ERROUT_CALLBACK | QO_ERROUT_USERDATA, &settings, err);
  EXPECT_EQ(QoUtErrorPost(40, "obj", 0, 0, err), 77);
  EXPECT_EQ(g_seen.code, 40u);
  EXPECT_EQ(g_seen.text, "obj");
  EXPECT_EQ(g_seen.line, 0);
  EXPECT_EQ(g_seen.user, 1234);
  std::remove(log.c_str());
}

TEST_F(ErrorPost, UnopenableLogFallsBackToStandardError) {
  QoErr err = 0;
  // The folder does not exist, so the log cannot be created. The setting reports 16, but the
  // output stays on and goes to the standard error.
  QoTErrorOutput settings{"/nonexistent-dir/x/y.log", nullptr, 0};
  QoUtErrorSetOutput(QO_ERROUT_ON | QO_ERROUT_LOG, &settings, err);
  EXPECT_EQ(err, 16u);
  CaptureStderr();
  QoUtErrorPost(1, "a.cpp", 1, 0, err);
  EXPECT_EQ(GetCapturedStderr(), "PYX Error: 00000001 a.cpp: 1\n    error 1 in Core\n");
}

TEST_F(ErrorPost, ALogThatIsAFifoOrALinkIsRefusedByName) {
  // The process number keeps test runs at the same time apart, and the removal below clears what
  // an earlier run with the same number may have left.
  const std::string dir = testing::TempDir() + "pyx_err_targets_" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(std::filesystem::create_directories(dir)) << dir;
  const std::string fifo = dir + "/fifo.log", kept = dir + "/kept.log", link = dir + "/link.log";
  // Nobody reads this FIFO, so opening it for writing in the ordinary way would block and hang the
  // test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << fifo;
  { std::ofstream(kept) << "keep me\n"; }
  // The link leads to a regular file, and still it must be refused: what counts is the link itself
  // and not its target.
  ASSERT_EQ(::symlink(kept.c_str(), link.c_str()), 0) << link;
  // a device node of the test's own (root only), never the machine's /dev/null
  const std::string dev = dir + "/null";
  std::vector<std::string> targets{fifo, link};
  // Creating a device node can fail even for root, as in many containers; the test then simply
  // goes on with the other two targets.
  if (::geteuid() == 0 && ::mknod(dev.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0)
    targets.push_back(dev);
  for (const std::string& target : targets) {
    QoErr err = 0;
    QoTErrorOutput settings{target.c_str(), nullptr, 0};
    // Capturing starts before the output is set, because the refusal is printed by that call and
    // not by the first post.
    CaptureStderr();
    QoUtErrorSetOutput(QO_ERROUT_ON | QO_ERROUT_LOG, &settings, err);  // no wait on the FIFO
    const std::string said = GetCapturedStderr();
    EXPECT_EQ(err, 16u) << target;
    EXPECT_NE(said.find("the log file " + target +
                        " cannot be written: it exists and is not a regular file"),
              std::string::npos)
        << said;
    // the errors go to the standard error instead
    CaptureStderr();
    QoUtErrorPost(3, "c.cpp", 4, 0, err);
    EXPECT_EQ(GetCapturedStderr(),
              "PYX Error: 00000003 c.cpp: 4\n    a required argument is missing\n");
  }
  struct stat st;
  // Uses lstat, which does not follow links, to prove that the refused targets were neither
  // replaced nor turned into regular files.
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // The third target exists only if the device node could be made.
  if (targets.size() > 2) {
    ASSERT_EQ(::lstat(dev.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }
  std::ifstream in(kept);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Had the log been written through the link, its lines would appear in this file or have
  // replaced its text.
  EXPECT_EQ(text, "keep me\n");
  std::filesystem::remove_all(dir);
}

TEST_F(ErrorPost, ConsoleLinesRepeatDotsAndThreshold) {
  CaptureStderr();
  // The first message prints in full; each identical one after it adds a dot, so three posts give
  // the text and "..", and the next different message starts on a new line.
  QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, "src/core/b.cpp", 5, "hello %d", 1);
  QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, "src/core/b.cpp", 5, "hello %d", 1);
  QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, "src/core/b.cpp", 5, "hello %d", 1);
  QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, "src/core/b.cpp", 9, "careful");
  // Warnings and errors show the file without its folders, also with backslashes, and the line in
  // brackets; information does not. With no text the error's code is printed in its padded form,
  // and with no file, as in the last post, the brackets are dropped.
  QoUtMsgPost(QO_MSG_ERROR, 1, 0, 42, "src\\core\\c.cpp", 11, nullptr);
  QoUtMsgPost(QO_MSG_DEBUG, 1, 0, 0, "b.cpp", 1, "debug");
  QoUtMsgPost(QO_MSG_QUIET, 1, 0, 0, "b.cpp", 1, "quiet");
  QoUtMsgPost(QO_MSG_ERROR, 1, 0, 0, nullptr, 0, "no file");
  EXPECT_EQ(GetCapturedStderr(),
            "I hello 1\n"
            "..\n"
            "W b.cpp[9] careful\n"
            "E c.cpp[11] PYX Error: 00000042\n"
            "E no file\n");
  // A quiet message is not printed by the console, which answers with 2.
  EXPECT_EQ(QoUtMsgConsole(QO_MSG_QUIET, 0, 0, 0, nullptr, 0, "x"), 2);
}

TEST_F(ErrorPost, LongMessagesAreNotCut) {
  std::string path(3000, 'p');
  CaptureStderr();
  // The exclamation mark after 3000 characters proves that the end of the formatted text survives.
  QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, nullptr, 0, "%s!", path.c_str());
  EXPECT_EQ(GetCapturedStderr(), "I " + path + "!\n");
}

namespace {
std::string g_calls;
// The two handlers log their calls in one string, so the test sees which ran, for which id and in
// what order. Each returns its own number, which identifies it in the result of the post. A null
// text is logged as "-".
int32_t H5(int, int, int id, QoErr, const char*, int, const char* t) {
  g_calls += "5:" + std::to_string(id) + ":" + (t ? t : "-") + ";";
  return 5;
}
int32_t H3(int, int, int id, QoErr, const char*, int, const char* t) {
  g_calls += "3:" + std::to_string(id) + ";";
  return 3;
}
}  // namespace

TEST_F(ErrorPost, HandlerRegistry) {
  g_calls.clear();
  // The first argument selects the action: 0 binds an id whether or not it is taken, 1 adds it
  // only if it is free, 2 removes it. Removing id 1 here is what lets the add with 1 succeed
  // further down.
  EXPECT_EQ(QoUtMsgSetHandler(0, 0, H5), 0);  // rebinding id 0
  EXPECT_EQ(QoUtMsgSetHandler(0, 7, H3), 0);
  EXPECT_EQ(QoUtMsgSetHandler(1, 7, H5), -1);  // already there: nothing changes
  EXPECT_EQ(QoUtMsgSetHandler(2, 1, nullptr), 0);
  // A post to one id returns that handler's result, and 0 if the id is unknown. The post to -1
  // goes to each registered handler, first id 0 and then 7, so the log reads 3:7 from this call,
  // then 5:0 and 3:7.
  EXPECT_EQ(QoUtMsgPost(QO_MSG_INFO, 0, 7, 0, nullptr, 0, "a"), 3);
  EXPECT_EQ(QoUtMsgPost(QO_MSG_INFO, 0, 9, 0, nullptr, 0, "a"), 0);  // no such id
  QoUtMsgPost(QO_MSG_INFO, 0, -1, 0, nullptr, 0, nullptr);
  EXPECT_EQ(g_calls, "3:7;5:0:-;3:7;");
  // Registering a null function binds the id to the console, so the post to id 1 below is printed
  // instead of logged.
  EXPECT_EQ(QoUtMsgSetHandler(1, 1, nullptr), 0);  // back to the console
  CaptureStderr();
  QoUtMsgPost(QO_MSG_ERROR, 0, 1, 0, nullptr, 0, "console");
  EXPECT_EQ(GetCapturedStderr(), "E console\n");
  // The comparison looks at the ids and returns -1, 1 or 0, the order that sorting and searching
  // by id need. The handlers' functions play no part and may be null.
  QoTMsgHandler a{1, nullptr}, b{2, nullptr};
  EXPECT_EQ(QoUtMsgCmpId(&a, &b), -1);
  EXPECT_EQ(QoUtMsgCmpId(&b, &a), 1);
  EXPECT_EQ(QoUtMsgCmpId(&a, &a), 0);
}

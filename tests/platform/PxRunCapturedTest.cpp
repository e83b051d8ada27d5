// The captured program run: one pipe for both outputs, the working folder, no standard
// input, the exit status or signal, start failures, and the cancel that ends the child.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "TempFolder.h"
#include "platform/PxProcess.h"

namespace {

namespace fs = std::filesystem;
namespace px = pyx::platform;
using pyxtest::TempFolder;

// The execute bit is what makes the script startable: TempFolder::write leaves a plain file, which
// RunIt meets as EACCES. Reusing a name overwrites the earlier script, as the loop over the cases
// does with "p".
std::string Script(const TempFolder& t, const std::string& name, const std::string& body) {
  std::string p = t.write(name, "#!/bin/sh\n" + body);
  ::chmod(p.c_str(), 0755);
  return p;
}

struct Captured {
  px::CapturedRun run;
  std::string out;
};

// The caller owns the descriptor, so it is opened here, lent to the run and closed before the file
// is read back. O_TRUNC empties the file that an earlier call in the same folder left, so the
// output belongs to this run alone.
Captured RunIt(const TempFolder& t, const std::string& program, const std::string& cwd,
               const std::function<bool()>& poll = {}) {
  std::string file = t / "capture";
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Captured c;
  c.run = px::runCaptured(program, cwd, fd, poll);
  ::close(fd);
  c.out = TempFolder::read(file);
  return c;
}

TEST(RunCaptured, BothOutputsInOnePipeInTheWorkingFolderWithoutInput) {
  TempFolder t;
  fs::create_directory(t / "work");
  // reads its input (there is none), says where it runs, writes to both outputs
  std::string p =
      Script(t, "prog", "read line && echo got-input\npwd\necho out\necho err >&2\nexit 0\n");
  Captured c = RunIt(t, p, t / "work");
  EXPECT_TRUE(c.run.ok());
  EXPECT_EQ(c.out, fs::canonical(t / "work").string() + "\nout\nerr\n");
}

TEST(RunCaptured, ExitStatusSignalAndStartFailures) {
  TempFolder t;
  struct Case {
    std::string body;
    // A child ended by a signal has no exit status, so -1 is expected there and 0 for the signal
    // of a normal exit. The ok() check below then wants false for both 3 and -1.
    int exitStatus, signal;
  } cases[] = {{"exit 3\n", 3, 0}, {"kill -SEGV $$\n", -1, SIGSEGV}, {"exit 0\n", 0, 0}};
  for (const Case& k : cases) {
    Captured c = RunIt(t, Script(t, "p", k.body), t.path());
    EXPECT_EQ(c.run.startError, 0) << k.body;
    EXPECT_EQ(c.run.exitStatus, k.exitStatus) << k.body;
    EXPECT_EQ(c.run.signal, k.signal) << k.body;
    EXPECT_EQ(c.run.ok(), k.exitStatus == 0) << k.body;
  }
  EXPECT_EQ(RunIt(t, t / "missing", t.path()).run.startError, ENOENT);
  // a bare name is a path, never looked up along PATH
  EXPECT_EQ(RunIt(t, "sh", t.path()).run.startError, ENOENT);
  EXPECT_EQ(RunIt(t, "", t.path()).run.startError, ENOENT);
  EXPECT_EQ(RunIt(t, t.write("plain", "x"), t.path()).run.startError, EACCES);
  EXPECT_NE(RunIt(t, Script(t, "q", "exit 0\n"), t / "no-such-folder").run.startError, 0);
}

TEST(RunCaptured, CancelEndsTheChildEvenWhenItIgnoresTheFirstSignal) {
  TempFolder t;
  // In the first body exec puts sleep in the shell's place, so the signal reaches it directly. The
  // second ignores TERM and loops, so only a stronger signal ends it.
  for (const std::string body : {"echo started\nexec sleep 30\n",
                                 "trap '' TERM\necho started\nwhile :; do sleep 1; done\n"}) {
    int polls = 0;
    auto began = std::chrono::steady_clock::now();
    // The poll answers true from its fourth call on.
    Captured c = RunIt(t, Script(t, "slow", body), t.path(), [&] { return ++polls > 3; });
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_TRUE(c.run.cancelled);
    EXPECT_FALSE(c.run.ok());
    EXPECT_NE(c.run.signal, 0);
    // The limit lies well under the 30 seconds of the sleep, so a child left to end by itself
    // cannot pass.
    EXPECT_LT(took, 10.0);
  }
}

}  // namespace

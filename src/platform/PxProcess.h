// Process launcher: starts programs from argument vectors without a shell, without waiting
// for them or watched to their end, and runs programs with their output captured.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pyx::platform {

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Starts argv[0] (looked up along PATH when it holds no '/'); 0 once the program runs,
  // else the errno of the failed start (ENOENT when it does not exist, ENOEXEC, EACCES ...).
  virtual int start(const std::vector<std::string>& argv) = 0;
};

// posix_spawn; children that have ended are reaped on later calls.
class SpawnLauncher : public Launcher {
 public:
  int start(const std::vector<std::string>& argv) override;
  // Waits for every child started so far (tests); answers the last exit status.
  int waitAll();

 private:
  std::vector<int> children_;
  void reap();
};

// Records what it was asked to start and answers `result`.
class RecordingLauncher : public Launcher {
 public:
  int start(const std::vector<std::string>& argv) override {
    calls.push_back(argv);
    return result;
  }
  std::vector<std::vector<std::string>> calls;
  int result = 0;
};

// How a child ended: its exit status, or the signal that ended it.
struct ChildEnd {
  int exitStatus = -1;  // when it ended by itself
  int signal = 0;       // the signal that ended it, else 0
};

// Starts argv[0] (looked up along PATH when it holds no '/') with the caller's standard
// streams and environment, and hands back its process id for the caller to watch with
// childEnded. 0 once it runs, else the errno of the failed start.
int startChild(const std::vector<std::string>& argv, int& pid);
// Never waits: 1 once the child has ended (how, in `end`; it is then reaped), 0 while it
// runs, -1 with errno when there is no such child of ours.
int childEnded(int pid, ChildEnd& end);
// Ends the child with SIGKILL and waits for it.
void killChild(int pid, ChildEnd& end);

// The launcher the program uses; tests put their own in place (null restores the real one).
Launcher& launcher();
void setLauncherForTest(Launcher* l);

// Appends a file name as an operand of a program: behind "--" when it begins with '-', so
// that the program does not read it as one of its options.
void appendFileOperand(std::vector<std::string>& argv, const std::string& file);

// Splits a command line into words at blanks; double or single quotes keep blanks inside a
// word, and a backslash before a quote or another backslash inside double quotes takes it
// literally.
std::vector<std::string> splitCommandLine(std::string_view line);

// What became of a program run by runCaptured.
struct CapturedRun {
  int startError = 0;      // errno of a start that failed (pipe, /dev/null, spawn), else 0
  int exitStatus = -1;     // the exit status when the program ended by itself
  int signal = 0;          // the signal that ended it, else 0
  bool cancelled = false;  // the poll asked to stop and the program was ended
  bool ok() const { return startError == 0 && !cancelled && signal == 0 && exitStatus == 0; }
};

// Runs one program with no arguments, found at exactly `program` (no PATH search, no
// shell), in `workDir`, with standard input from /dev/null and standard output and error
// into one pipe whose bytes are copied to `outFd` until the program closes it; then waits
// for it. The caller's own standard input is left alone. `poll` (may be empty) is called
// about every 100 ms while the program runs; when it answers true the program is ended by
// its process id, SIGTERM first and SIGKILL two seconds later.
CapturedRun runCaptured(const std::string& program, const std::string& workDir, int outFd,
                        const std::function<bool()>& poll);
// The same with arguments: argv[0] is the program, found at exactly that path, the other
// words are handed to it as they stand (no shell reads them).
CapturedRun runCaptured(const std::vector<std::string>& argv, const std::string& workDir, int outFd,
                        const std::function<bool()>& poll);

}  // namespace pyx::platform

// Process launcher: starts programs from argument vectors without a shell and without
// waiting for them.
#pragma once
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

}  // namespace pyx::platform

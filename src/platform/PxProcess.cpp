/*
 * Starts programs without a shell in three ways that differ in who collects the ended child.
 * launcher().start lets it run and, with the standard launcher, collects it during a later start.
 * startChild hands the pid to the caller, who asks childEnded until it answers 1 or calls
 * killChild. runCaptured stays until the program has ended, copying its output on the way. Once a
 * child is collected its pid must not be used again, as the system may give it to another process.
 */
#include "platform/PxProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

extern char** environ;

namespace pyx::platform {

namespace {
SpawnLauncher g_spawn;
Launcher* g_launcher = nullptr;
}  // namespace

void SpawnLauncher::reap() {
  for (size_t i = 0; i < children_.size();) {
    int status;
    // waitpid answers 0 only while the child still runs; its pid or -1 both mean there is nothing
    // left to wait for. The index stays put after an erase, since the next entry moves into its
    // place.
    if (::waitpid(children_[i], &status, WNOHANG) != 0) {
      children_.erase(children_.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
}

int startChild(const std::vector<std::string>& argv, int& pid) {
  pid = 0;
  if (argv.empty() || argv[0].empty()) return ENOENT;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t child = 0;
  // posix_spawnp takes a name holding a '/' as the path itself
  const int e = ::posix_spawnp(&child, args[0], nullptr, nullptr, args.data(), environ);
  if (e == 0) pid = child;
  return e;
}

namespace {

// Exit status 3 gives exitStatus 3 and leaves signal at 0; SIGKILL leaves exitStatus at -1 and
// sets signal to 9.
void Finish(ChildEnd& end, int status) {
  if (WIFEXITED(status)) end.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
}

}  // namespace

int childEnded(int pid, ChildEnd& end) {
  int status = 0;
  pid_t r;
  do r = ::waitpid(pid, &status, WNOHANG);
  while (r < 0 && errno == EINTR);
  if (r < 0) return -1;
  if (r != pid) return 0;
  Finish(end, status);
  return 1;
}

// A child that ended by itself before the signal arrived still reports its own exit status.
void killChild(int pid, ChildEnd& end) {
  ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  Finish(end, status);
}

int SpawnLauncher::start(const std::vector<std::string>& argv) {
  reap();
  int pid = 0;
  const int e = startChild(argv, pid);
  if (e != 0) return e;
  children_.push_back(pid);
  return 0;
}

// Gives the raw waitpid status of the last child waited for, not the decoded exit code: exit code
// 3 comes back as 768 (3 * 256).
int SpawnLauncher::waitAll() {
  int last = 0;
  for (int pid : children_) {
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid) last = status;
  }
  children_.clear();
  return last;
}

Launcher& launcher() { return g_launcher ? *g_launcher : g_spawn; }

// The pointer is only borrowed, so `l` has to live until it is replaced.
void setLauncherForTest(Launcher* l) { g_launcher = l; }

void appendFileOperand(std::vector<std::string>& argv, const std::string& file) {
  if (!file.empty() && file[0] == '-') argv.emplace_back("--");
  argv.push_back(file);
}

// inWord is kept apart from cur so that a pair of quotes with nothing inside still makes an empty
// word. Quoted and bare text that touch form one word: a "b c"d gives a and b cd. An unclosed
// quote runs to the end of the line.
std::vector<std::string> splitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::string cur;
  bool inWord = false;
  char quote = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quote) {
      if (c == quote) {
        quote = 0;
      } else if (quote == '"' && c == '\\' && i + 1 < line.size() &&
                 (line[i + 1] == '"' || line[i + 1] == '\\')) {
        cur += line[++i];
      } else {
        cur += c;
      }
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (inWord) words.push_back(cur), cur.clear(), inWord = false;
    } else if (c == '"' || c == '\'') {
      quote = c;
      inWord = true;
    } else {
      cur += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(cur);
  return words;
}

namespace {

// Writes all of buf, retrying short writes; false on a write error.
bool WriteAll(int fd, const char* buf, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, buf, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    buf += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

void Finish(CapturedRun& r, int status) {
  if (WIFEXITED(status)) r.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
}

// Ends the child: SIGTERM, then SIGKILL when it is still there after two seconds.
void EndChild(pid_t pid, CapturedRun& r) {
  ::kill(pid, SIGTERM);
  // The loop looks every 20 ms, so a child that obeys SIGTERM does not cost the full two seconds.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  int status = 0;
  for (;;) {
    pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid) {
      Finish(r, status);
      return;
    }
    if (w < 0 && errno != EINTR) return;
    if (std::chrono::steady_clock::now() >= until) break;
    ::usleep(20000);
  }
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  Finish(r, status);
}

}  // namespace

CapturedRun runCaptured(const std::string& program, const std::string& workDir, int outFd,
                        const std::function<bool()>& poll) {
  return runCaptured(std::vector<std::string>{program}, workDir, outFd, poll);
}

CapturedRun runCaptured(const std::vector<std::string>& argv, const std::string& workDir, int outFd,
                        const std::function<bool()>& poll) {
  CapturedRun r;
  const std::string program = argv.empty() ? std::string() : argv[0];
  int fds[2];
  // O_CLOEXEC keeps both ends from leaking into programs started elsewhere; this child gets the
  // write end through the dup2 actions below, whose copies lack the flag.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    r.startError = errno;
    return r;
  }
  int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (devNull < 0) {
    r.startError = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return r;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, devNull, 0);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
  // The folder changes before the program is loaded, so a relative program path is looked up from
  // workDir.
  if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&fa, workDir.c_str());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn, not posix_spawnp: the program is the path given and nothing else
  int e = program.empty()
              ? ENOENT
              : ::posix_spawn(&pid, program.c_str(), &fa, nullptr, args.data(), environ);
  // Our own write end is closed below as well; while it stayed open, read would never report the
  // end of the output.
  posix_spawn_file_actions_destroy(&fa);
  ::close(devNull);
  ::close(fds[1]);
  if (e != 0) {
    r.startError = e;
    ::close(fds[0]);
    return r;
  }
  char buf[4096];
  bool open = true;
  while (open) {
    if (poll && poll()) {
      r.cancelled = true;
      EndChild(pid, r);
      ::close(fds[0]);
      return r;
    }
    struct pollfd p {
      fds[0], POLLIN, 0
    };
    // The 100 ms limit brings the loop back to the caller's poll even when the program prints
    // nothing.
    int n = ::poll(&p, 1, 100);
    if (n < 0 && errno != EINTR) break;
    if (n <= 0) continue;
    ssize_t got = ::read(fds[0], buf, sizeof buf);
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (got == 0) {
      open = false;
      break;
    }
    // A failed write does not stop the loop: the pipe has to be emptied, as a full one would block
    // the program.
    if (outFd >= 0) WriteAll(outFd, buf, static_cast<size_t>(got));
  }
  ::close(fds[0]);
  // the output has ended; the program may still be finishing
  for (;;) {
    int status = 0;
    pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid) {
      Finish(r, status);
      break;
    }
    // The child can no longer be waited for: exitStatus stays at -1, so ok() is false.
    if (w < 0 && errno != EINTR) break;
    if (poll && poll()) {
      r.cancelled = true;
      EndChild(pid, r);
      break;
    }
    ::usleep(10000);
  }
  return r;
}

}  // namespace pyx::platform

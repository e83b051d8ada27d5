#include "platform/PxProcess.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace pyx::platform {

namespace {
SpawnLauncher g_spawn;
Launcher* g_launcher = nullptr;
}  // namespace

void SpawnLauncher::reap() {
  for (size_t i = 0; i < children_.size();) {
    int status;
    if (::waitpid(children_[i], &status, WNOHANG) != 0) {
      children_.erase(children_.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
}

int SpawnLauncher::start(const std::vector<std::string>& argv) {
  reap();
  if (argv.empty() || argv[0].empty()) return ENOENT;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  int e = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (e != 0) return e;
  children_.push_back(pid);
  return 0;
}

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

void setLauncherForTest(Launcher* l) { g_launcher = l; }

void appendFileOperand(std::vector<std::string>& argv, const std::string& file) {
  if (!file.empty() && file[0] == '-') argv.emplace_back("--");
  argv.push_back(file);
}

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

}  // namespace pyx::platform

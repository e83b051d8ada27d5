// Runs a program as a child with its own environment, folder and captured output.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../platform/TempFolder.h"

namespace apptest {

struct RunResult {
  int status = -1;  // the exit status, or 128 plus the signal
  std::string out, err;
};

// `scratch` is a folder for the captured output; `cwd` empty keeps the current folder.
inline RunResult RunProgram(const std::vector<std::string>& argv,
                            const std::vector<std::pair<std::string, std::string>>& env,
                            const std::string& scratch, const std::string& cwd = "") {
  std::string out = scratch + "/stdout", err = scratch + "/stderr";
  pid_t pid = fork();
  if (pid == 0) {
    for (const auto& [n, v] : env) setenv(n.c_str(), v.c_str(), 1);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  RunResult r;
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  auto read = [](const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  r.out = read(out);
  r.err = read(err);
  return r;
}

// The program `pyx` run on the command file "Run" of `commands` in the folder `tmp`, with its
// data from `home`, its own home, data, settings and temporary folders below `tmp`, and no
// display; `replies` is what the run wrote to Run.out.
struct CommandFileRun {
  RunResult run;
  std::string replies;
};
inline CommandFileRun RunCommandFile(const std::string& pyx, const pyxtest::TempFolder& tmp,
                                     const std::string& commands, const std::string& home) {
  tmp.write("Run", commands);
  CommandFileRun r;
  r.run = RunProgram({pyx, "--run", "Run"},
                     {{"PYX_HOME", home},
                      {"HOME", tmp / "home"},
                      {"XDG_DATA_HOME", tmp / "data"},
                      {"XDG_CONFIG_HOME", tmp / "config"},
                      {"TMPDIR", tmp.path()},
                      {"QT_QPA_PLATFORM", "offscreen"}},
                     tmp.path(), tmp.path());
  r.replies = pyxtest::TempFolder::read(tmp / "Run.out");
  return r;
}

}  // namespace apptest

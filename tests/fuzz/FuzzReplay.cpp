// Feeds every file of the folders (or the files) named on the command line to the
// harness, each in a child process of its own, so that one bad input is reported with
// its name and the others still run. Exits non-zero when any input failed.
// With --one-process first, every input runs in this one process instead, one after the
// other and the whole list twice, as a fuzzer runs them: a fault that needs the state an
// earlier input left shows.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

namespace {

// An input that takes longer than this has hung.
constexpr unsigned kSecondsPerInput = 60;

std::vector<std::string> Inputs(int argc, char** argv) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::error_code ec;
    if (fs::is_directory(argv[i], ec)) {
      std::vector<std::string> here;
      for (const auto& e : fs::directory_iterator(argv[i], ec)) {
        if (e.is_regular_file(ec)) {
          here.push_back(e.path().string());
        } else if (e.is_symlink(ec)) {
          // a seed taken from the test data whose file has gone
          std::fprintf(stderr, "replay: broken link: %s\n", e.path().c_str());
          std::exit(2);
        }
      }
      std::sort(here.begin(), here.end());
      files.insert(files.end(), here.begin(), here.end());
    } else if (fs::is_regular_file(argv[i], ec)) {
      files.push_back(argv[i]);
    } else {
      std::fprintf(stderr, "replay: no such input: %s\n", argv[i]);
      std::exit(2);
    }
  }
  return files;
}

int RunOne(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // a copy of exactly the input's size, so that a read past its end shows
  std::vector<uint8_t> data(bytes.begin(), bytes.end());
  alarm(kSecondsPerInput);
  LLVMFuzzerTestOneInput(data.empty() ? nullptr : data.data(), data.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool oneProcess = argc > 1 && std::strcmp(argv[1], "--one-process") == 0;
  if (oneProcess) {
    argv[1] = argv[0];
    ++argv;
    --argc;
  }
  std::vector<std::string> files = Inputs(argc, argv);
  if (files.empty()) {
    std::fprintf(stderr, "usage: %s [--one-process] FOLDER|FILE...\n", argv[0]);
    return 2;
  }
  if (oneProcess) {
    // twice through: a fuzzer comes back to every input after the others ran, so state
    // one left behind meets each of them
    for (int round = 1; round <= 2; ++round)
      for (const auto& file : files) {
        // the name first, so that the input a fault ends on is known
        std::printf("run  %s (round %d)\n", file.c_str(), round);
        std::fflush(nullptr);
        RunOne(file);
      }
    std::printf("%zu inputs twice in one process\n", files.size());
    return 0;
  }
  int failed = 0;
  for (const auto& file : files) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
      std::perror("replay: fork");
      return 2;
    }
    // the child's exit runs the leak check over what this one input left
    if (pid == 0) std::exit(RunOne(file));
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      std::printf("ok   %s\n", file.c_str());
      continue;
    }
    ++failed;
    if (WIFSIGNALED(status))
      std::printf("FAIL %s (signal %d%s)\n", file.c_str(), WTERMSIG(status),
                  WTERMSIG(status) == SIGALRM ? ", hung" : "");
    else
      std::printf("FAIL %s (exit %d)\n", file.c_str(), WEXITSTATUS(status));
  }
  std::printf("%zu inputs, %d failed\n", files.size(), failed);
  return failed ? 1 : 0;
}

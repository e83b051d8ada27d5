// The folders a test program's run writes into, of its own so that two runs of the suite on one
// build tree, or a run beside a person's own, never write over each other's files.
//
//  - ShotsFolder(): the pictures a test keeps for a person to look at. A folder of this run's
//    own, made at the first call under $PYX_TEST_SHOTS_DIR (the test registration sets one for
//    each CTest test in the build tree) or else $TMPDIR/pyx-shots-<program>, with a `last` link
//    naming the latest; its path is printed. The run holds a lock on it while it lasts, and the
//    folders of earlier runs that no run holds any more are removed.
//  - ScratchFolder(): files a test writes only to read them back. Made with mkdtemp under
//    $TMPDIR at the first call; removed at the end of a run whose tests all passed, and kept,
//    its path printed, after a failure.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace pyxtest {

namespace detail {

// TMPDIR as the program found it: fixtures point it at folders of their own, removed with them
inline const std::string kTempBase = [] {
  const char* t = std::getenv("TMPDIR");
  return std::string(t && *t ? t : "/tmp");
}();
inline const std::string& TempBase() { return kTempBase; }

inline std::string Program() { return program_invocation_short_name; }

[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "%s: %s: %s\n", Program().c_str(), what.c_str(), std::strerror(errno));
  std::abort();
}

// Removes BASE/run.* folders whose lock nobody holds (runs that have ended).
inline void RemoveEnded(const std::string& base) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(base, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("run.", 0) != 0 || !e.is_directory(ec)) continue;
    const int fd = ::open((e.path() / ".lock").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;  // not a run folder of ours
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) std::filesystem::remove_all(e.path(), ec);
    ::close(fd);
  }
}

// A folder BASE/run.XXXXXX, locked by this process until it ends. It is made and locked under
// a name the removal above does not look at, then renamed: no other run can take it for ended.
inline std::string OwnRunFolder(const std::string& base) {
  std::error_code ec;
  std::filesystem::create_directories(base, ec);
  if (ec) {
    errno = ec.value();
    Fail("cannot make the folder " + base);
  }
  RemoveEnded(base);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string made = base + "/.new.XXXXXX";
    if (!::mkdtemp(made.data())) Fail("cannot make a folder in " + base);
    const int fd = ::open((made + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) Fail("cannot lock " + made + "/.lock");
    std::string run = base + "/run." + made.substr(made.size() - 6);
    if (::rename(made.c_str(), run.c_str()) == 0) {
      // the fd stays open, and locked, for the rest of the run
      const std::string link = base + "/last";
      const std::string tmp = link + "." + std::to_string(::getpid());
      ::unlink(tmp.c_str());
      if (::symlink(run.substr(base.size() + 1).c_str(), tmp.c_str()) == 0 &&
          ::rename(tmp.c_str(), link.c_str()) != 0)
        ::unlink(tmp.c_str());
      return run;
    }
    ::close(fd);
    std::filesystem::remove_all(made, ec);
  }
  Fail("no free run folder name in " + base);
}

// Removes the scratch folder after a run whose tests all passed; names it after a failure.
struct ScratchCleanup : ::testing::Environment {
  std::string path;
  void TearDown() override {
    if (path.empty()) return;
    if (::testing::UnitTest::GetInstance()->Passed()) {
      std::error_code ec;
      std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
      std::filesystem::remove_all(path, ec);
    } else {
      std::printf("%s: the files of the failed run are kept in %s\n", Program().c_str(),
                  path.c_str());
    }
  }
};

inline ScratchCleanup* const kScratchCleanup =
    static_cast<ScratchCleanup*>(::testing::AddGlobalTestEnvironment(new ScratchCleanup));

}  // namespace detail

inline const std::string& ShotsFolder() {
  static const std::string dir = [] {
    const char* base = std::getenv("PYX_TEST_SHOTS_DIR");
    std::string run = detail::OwnRunFolder(
        base && *base ? base : detail::TempBase() + "/pyx-shots-" + detail::Program());
    std::printf("%s: the pictures of this run are in %s\n", detail::Program().c_str(), run.c_str());
    std::fflush(stdout);
    return run;
  }();
  return dir;
}

inline const std::string& ScratchFolder() {
  static const std::string dir = [] {
    std::string t = detail::TempBase() + "/" + detail::Program() + ".XXXXXX";
    if (!::mkdtemp(t.data())) detail::Fail("cannot make a scratch folder in " + detail::TempBase());
    detail::kScratchCleanup->path = t;
    return t;
  }();
  return dir;
}

}  // namespace pyxtest

// the folder of this run's pictures (see ShotsFolder)
#define PYX_TEST_OUTPUT_DIR (::pyxtest::ShotsFolder().c_str())

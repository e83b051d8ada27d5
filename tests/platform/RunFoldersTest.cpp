// The run folders the test programs keep their pictures in: each run its own, the folders of
// ended runs removed, a run still going never touched.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "RunFolders.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

TEST(RunFolders, EachRunHasItsOwnAndEndedRunsAreRemoved) {
  pyxtest::TempFolder base;
  const std::string held = pyxtest::detail::OwnRunFolder(base.path());
  // another run that has ended: a child process takes its folder and leaves a file in it
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string own = pyxtest::detail::OwnRunFolder(base.path());
    const bool fresh = own != held && fs::exists(held);
    std::FILE* f = std::fopen((own + "/shot.png").c_str(), "w");
    if (f) std::fclose(f);
    const std::string reply = (fresh ? "1" : "0") + own;
    (void)!::write(fds[1], reply.data(), reply.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  char buf[4096];
  const ssize_t n = ::read(fds[0], buf, sizeof buf);
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_GT(n, 1);
  const std::string reply(buf, static_cast<size_t>(n));
  EXPECT_EQ(reply[0], '1')
      << "the second run took the first one's folder, or removed it while it ran";
  const std::string ended = reply.substr(1);
  ASSERT_TRUE(fs::exists(ended + "/shot.png"));
  EXPECT_EQ(fs::read_symlink(base.path() + "/last"), fs::path(ended).filename());

  // a third run: the ended run's folder goes, the one still held stays
  const std::string third = pyxtest::detail::OwnRunFolder(base.path());
  EXPECT_FALSE(fs::exists(ended)) << "the folder of an ended run is kept";
  EXPECT_TRUE(fs::exists(held)) << "the folder of a run still going was removed";
  EXPECT_NE(third, held);
  EXPECT_EQ(fs::read_symlink(base.path() + "/last"), fs::path(third).filename());
  for (const auto& e : fs::directory_iterator(base.path()))
    EXPECT_NE(e.path().filename().string().rfind(".new.", 0), 0u)
        << "a half-made folder is left: " << e.path();
}

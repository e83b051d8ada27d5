// The files a user keeps, written over the command port: paths past the system's limits,
// names past what the files hold, a save of many objects where some fail, and every writer
// against failing write, fsync and close calls (a full disk, an I/O error).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "RmtScenarioWorld.h"
#include "platform/PxConfig.h"

namespace {

namespace fs = std::filesystem;

// Everything in a folder, name by name, byte for byte.
std::map<std::string, std::string> Contents(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file())
      out[fs::relative(e.path(), dir).string()] = apptest::ReadFile(e.path().string());
  return out;
}

bool AnyTemporary(const std::string& dir) {
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    long pid = 0;
    if (pyx::platform::isSaveTempName(e.path().filename().string(), pid)) return true;
  }
  return false;
}

// The saves' system calls, failing from the first call of one kind with one errno.
int g_kind = -1, g_code = 0;
ssize_t Write(int fd, const void* p, size_t n) {
  if (g_kind == 0) return errno = g_code, -1;
  return ::write(fd, p, n);
}
int Fsync(int fd) {
  if (g_kind == 1) return errno = g_code, -1;
  return ::fsync(fd);
}
int Close(int fd) {
  const int r = ::close(fd);
  if (g_kind == 2) return errno = g_code, -1;
  return r;
}

// Said anywhere: an error post (and its continuations) or a message to the user.
bool Said(const std::string& part) { return pyxtest::Posted(part) || pyxtest::ToldSome(part); }
void Forget() {
  pyxtest::Posts().clear();
  pyxtest::Told().clear();
}

class SaveFaults : public rmttest::ScenarioRemote {
 protected:
  pyxtest::MessageTap tap;
  void SetUp() override {
    ScenarioRemote::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Say("NEW / */Facility Canberra\n"), "ACK");
    ASSERT_EQ(Say("NEW / */Target Greenwich\n"), "ACK");
    ASSERT_EQ(Say("NEW / */Satellite Sat1\n"), "ACK");
    ASSERT_EQ(Say("SETSTATEMSGP4 */Satellite/Sat1 \"1 Jan 2000 00:00:00.00\" \"1 Jan 2000 "
                  "02:00:00.00\" 60 28057 "
                  "99365.5 14.35 0.0011 98.5 90 180 270 0.0000001 0 0.0001\n"),
              "ACK");
    const std::string styles = install + "/PyxData/Styles/Facility";
    fs::create_directories(styles);
    apptest::WriteFile(styles + "/Fac_Pos.rst",
                       apptest::ReadFile(std::string(PYX_TEST_DATA_DIR) + "/remote/Fac_Pos.rst"));
  }
  void TearDown() override {
    pyx::platform::setSaveSysCallsForTest(nullptr);
    ScenarioRemote::TearDown();
  }
};

// A folder of any length is no crash: the save is refused, naming the folder and the limit,
// with or without ${VAR} in the command.
TEST_F(SaveFaults, FoldersPastTheSystemsLimitsAreRefusedWithTheLimit) {
  std::string deep = root;
  while (deep.size() < 2 * PATH_MAX) deep += "/" + std::string(200, 'd');
  setenv("PYX_LONG_FOLDER", deep.c_str(), 1);
  const std::string longName = root + "/" + std::string(NAME_MAX + 1, 'n');
  // (a command line holds at most 1 023 bytes: a folder past PATH_MAX comes through ${VAR})
  for (const std::string& folder : {std::string("${PYX_LONG_FOLDER}"), longName})
    for (const char* obj : {"*/Facility/Canberra", "*/Target/Greenwich", "*"}) {
      Forget();
      EXPECT_EQ(Say(std::string("SAVE / ") + obj + " " + folder + "\n"), "NACK")
          << obj << " " << folder.size();
      EXPECT_TRUE(Said("over the system's limit of")) << obj;
    }
  EXPECT_TRUE(Said("limit of " + std::to_string(NAME_MAX) + " for one name"));
  unsetenv("PYX_LONG_FOLDER");
  EXPECT_EQ(Say("ZEPCONTROL / PING\n"), "Pyx is aliveACK");
}

// RENAME and NEW take no name the scenario file could not list back; the object keeps its name.
TEST_F(SaveFaults, NamesPastWhatTheFilesHoldAreRefusedWithTheLimit) {
  const std::string tooLong(300, 'r');
  Forget();
  EXPECT_EQ(Say("RENAME */Facility/Canberra " + tooLong + "\n"), "NACK");
  EXPECT_TRUE(Said("object names hold at most 79"));
  EXPECT_EQ(Text("DOESOBJEXIST / */Facility/Canberra\n"), "1");
  EXPECT_EQ(Say("NEW / */Facility " + std::string(80, 'f') + "\n"), "NACK");
  EXPECT_EQ(Say("NEW / */Facility " + std::string(79, 'f') + "\n"), "ACK");
  EXPECT_EQ(Say("RENAME */Facility/Canberra " + std::string(79, 'c') + "\n"), "ACK");
}

// SAVE / * fails when any object's file cannot be written, naming each such object; the
// others are written.
TEST_F(SaveFaults, ASaveOfManyObjectsNamesEachObjectItCouldNotWrite) {
  const std::string dir = root + "/many";
  fs::create_directories(dir);
  ASSERT_EQ(::mkfifo((dir + "/Canberra.f").c_str(), 0600), 0);
  fs::create_directory(dir + "/Greenwich.t");
  Forget();
  EXPECT_EQ(Say("SAVE / * " + dir + "\n"), "NACK");
  EXPECT_TRUE(Said("2 of its objects could not be saved"));
  EXPECT_TRUE(Said("Facility/Canberra"));
  EXPECT_TRUE(Said("Target/Greenwich"));
  EXPECT_TRUE(fs::exists(dir + "/Sat1.sa"));
  EXPECT_TRUE(fs::exists(dir + "/sc1.sc"));
  fs::remove(dir + "/Canberra.f");
  fs::remove(dir + "/Greenwich.t");
  EXPECT_EQ(Say("SAVE / * " + dir + "\n"), "ACK");
}

// Every writer of the port's commands, against a write, fsync or close that fails with
// ENOSPC or EIO: NACK, the old files byte for byte as they were, no temporary left; and the
// same command goes through once the calls work again.
std::vector<std::string> Writers(const std::string& dir) {
  return {
      "SAVE / */Facility/Canberra " + dir,
      "SAVE / */Target/Greenwich " + dir,
      "SAVE / */Satellite/Sat1 " + dir,
      "SAVE / * " + dir,
      "REPORT */Facility/Canberra SAVEAS \"Fac Pos\" " + dir + "/pos.txt",
      "REPORT */Facility/Canberra EXPORT \"Fac Pos\" " + dir + "/pos.csv",
  };
}

TEST_F(SaveFaults, EveryWriterKeepsTheOldFileWhenTheDiskFails) {
  const std::string dir = root + "/kept";
  fs::create_directories(dir);
  const std::vector<std::string> writers = Writers(dir);
  for (const std::string& w : writers) ASSERT_EQ(Say(w + "\n"), "ACK") << w;
  const auto before = Contents(dir);
  ASSERT_GE(before.size(), 6u);
  static const pyx::platform::SaveSysCalls calls{Write, Fsync, Close};
  for (int kind = 0; kind < 3; ++kind)
    for (int code : {ENOSPC, EIO})
      for (const std::string& w : writers) {
        SCOPED_TRACE(w + " call " + std::to_string(kind) + " errno " + std::to_string(code));
        g_kind = kind, g_code = code;
        pyx::platform::setSaveSysCallsForTest(&calls);
        Forget();
        EXPECT_EQ(Say(w + "\n"), "NACK");
        pyx::platform::setSaveSysCallsForTest(nullptr);
        EXPECT_TRUE(Said(std::strerror(code))) << "the reason is said";
        EXPECT_EQ(Contents(dir), before);
        EXPECT_FALSE(AnyTemporary(dir));
      }
  for (const std::string& w : writers) EXPECT_EQ(Say(w + "\n"), "ACK") << w;
}

// The same writers on a small file system that is full: NACK with the reason, nothing of the
// old files lost, no temporary left.
TEST_F(SaveFaults, EveryWriterKeepsTheOldFileOnAFullFileSystem) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const std::string dir = root + "/small";
  fs::create_directories(dir);
  if (std::system(("mount -t tmpfs -o size=512k pyxfull '" + dir + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "no tmpfs could be mounted here (a container without the mount right)";
  struct Unmount {
    std::string dir;
    ~Unmount() { std::system(("umount -l '" + dir + "'").c_str()); }
  } unmount{dir};
  const std::vector<std::string> writers = Writers(dir);
  for (const std::string& w : writers) ASSERT_EQ(Say(w + "\n"), "ACK") << w;
  const auto before = Contents(dir);
  {
    // the rest of the room taken by a file of someone else's
    FILE* f = std::fopen((dir + "/filler").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    std::fclose(f);
  }
  auto kept = Contents(dir);
  kept.erase("filler");
  ASSERT_EQ(kept, before);
  for (const std::string& w : writers) {
    SCOPED_TRACE(w);
    Forget();
    EXPECT_EQ(Say(w + "\n"), "NACK");
    EXPECT_TRUE(Said(std::strerror(ENOSPC)));
    auto now = Contents(dir);
    now.erase("filler");
    EXPECT_EQ(now, before);
    EXPECT_FALSE(AnyTemporary(dir));
  }
}

}  // namespace

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

#include "TempFolder.h"
#include "platform/PxClock.h"
#include "platform/PxConfig.h"
#include "platform/PxDirs.h"
#include "platform/PxPath.h"
#include "platform/PxProcess.h"
#include "platform/PxTemp.h"

namespace fs = std::filesystem;
namespace px = pyx::platform;
using pyxtest::TempFolder;

TEST(PathLayer, NativeFormsOfWindowsPaths) {
  struct Case {
    const char* in;
    const char* native;
    bool winAbs;
    bool abs;
  } cases[] = {
      {"C:\\Pyx\\PyxData\\x.sa", "/Pyx/PyxData/x.sa", true, true},
      {"d:/maps/a.map", "/maps/a.map", true, true},
      {"\\\\host\\share\\f", "//host/share/f", true, true},
      {"Styles\\Report.rst", "Styles/Report.rst", false, false},
      {"/usr/share", "/usr/share", false, true},
      {"C:rel\\f", "rel/f", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(px::toNative(c.in), c.native) << c.in;
    EXPECT_EQ(px::isWindowsAbsolute(c.in), c.winAbs) << c.in;
    EXPECT_EQ(px::isAbsolute(c.in), c.abs) << c.in;
  }
}

TEST(PathLayer, MissingNamesAreFoundCaseBlind) {
  TempFolder t;
  fs::create_directories(t / "PyxData/Astro");
  t.write("PyxData/Astro/LeapSecond.dat", "x");
  EXPECT_EQ(px::resolve(t.path() + "\\pyxdata\\ASTRO\\leapsecond.DAT"),
            t / "PyxData/Astro/LeapSecond.dat");
  // an exact name is taken as it is
  EXPECT_EQ(px::resolve(t / "PyxData/Astro/LeapSecond.dat"), t / "PyxData/Astro/LeapSecond.dat");
  // nothing to find: the native form comes back
  EXPECT_EQ(px::resolve(t.path() + "\\pyxdata\\nothing"), t / "pyxdata/nothing");
  // writing a new file into a folder spelled in another case
  EXPECT_EQ(px::resolveForWrite(t / "PYXDATA/new.txt"), t / "PyxData/new.txt");
  EXPECT_EQ(px::resolveForWrite(t / "PYXDATA/astro/LEAPSECOND.dat"),
            t / "PyxData/Astro/LeapSecond.dat");
  FILE* f = px::openFile(t / "pyxdata/astro/leapsecond.dat", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 'x');
  std::fclose(f);
  struct stat st;
  EXPECT_EQ(px::statPath(t / "PYXDATA", st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(PathLayer, ReadLineAcceptsCrLf) {
  TempFolder t;
  std::string p = t.write("f.txt", "one\r\ntwo\nthree");
  FILE* f = std::fopen(p.c_str(), "rb");
  std::string line;
  std::vector<std::string> lines;
  while (px::readLine(f, line)) lines.push_back(line);
  std::fclose(f);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
}

TEST(ConfigStore, ValuesBySectionCaseBlindAndAnyLength) {
  TempFolder t;
  px::ConfigStore store(t / "sys/registry.ini", t / "user/pyx/registry.ini");
  std::string v;
  EXPECT_FALSE(store.get(px::ConfigScope::User, "SOFTWARE\\QRV\\PYX\\4.0", "PYXHOME", v));
  std::string longValue(5000, 'a');
  longValue += "\\tail\nsecond line";
  ASSERT_EQ(store.set(px::ConfigScope::User, "SOFTWARE\\QRV\\PYX\\4.0", "PyxHome", longValue), 0);
  ASSERT_EQ(store.set(px::ConfigScope::User, "software\\qrv\\pyx\\4.0", "Other", " lead"), 0);
  ASSERT_TRUE(store.get(px::ConfigScope::User, "Software\\QRV\\PYX\\4.0", "pyxhome", v));
  EXPECT_EQ(v, longValue);
  ASSERT_TRUE(store.get(px::ConfigScope::User, "SOFTWARE\\QRV\\PYX\\4.0", "OTHER", v));
  EXPECT_EQ(v, " lead");
  // one section, value spelled as first written, replaced in place
  ASSERT_EQ(store.set(px::ConfigScope::User, "SOFTWARE\\QRV\\PYX\\4.0", "PYXHOME", "b"), 0);
  std::string text = TempFolder::read(t / "user/pyx/registry.ini");
  EXPECT_EQ(text, "[SOFTWARE\\QRV\\PYX\\4.0]\nPyxHome = b\nOther =  lead\n\n");
  EXPECT_EQ(store.set(px::ConfigScope::User, "Missing", "x", "1", false), ENOENT);
  EXPECT_FALSE(store.hasSection(px::ConfigScope::User, "Missing"));
  EXPECT_EQ(store.addSection(px::ConfigScope::User, "Missing"), 0);
  EXPECT_TRUE(store.hasSection(px::ConfigScope::User, "MISSING"));
}

TEST(ConfigStore, SystemScopeIsReadOnlyAndReadsCrLf) {
  TempFolder t;
  t.write("registry.ini", "; shipped\r\n[SOFTWARE\\QRV\\PYX\\4.0]\r\nPYXHOME = /opt/pyx\r\n");
  px::ConfigStore store(t / "registry.ini", t / "user.ini");
  std::string v;
  ASSERT_TRUE(store.get(px::ConfigScope::System, "SOFTWARE\\QRV\\PYX\\4.0", "PyxHome", v));
  EXPECT_EQ(v, "/opt/pyx");
  EXPECT_EQ(store.set(px::ConfigScope::System, "SOFTWARE\\QRV\\PYX\\4.0", "PYXHOME", "x"), EROFS);
  EXPECT_NE(TempFolder::read(t / "registry.ini").find("/opt/pyx"), std::string::npos);
}

TEST(ConfigStore, ProcessStoreFollowsTheEnvironment) {
  TempFolder t;
  const char* old = getenv("PYX_HOME");
  std::string keep = old ? old : "";
  setenv("PYX_HOME", t.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (t / "cfg").c_str(), 1);
  px::configStoreResetForTest();
  EXPECT_EQ(px::configStore().file(px::ConfigScope::System), t / "registry.ini");
  EXPECT_EQ(px::configStore().file(px::ConfigScope::User), t / "cfg/pyx/registry.ini");
  EXPECT_EQ(px::homeDir(), t.path());
  EXPECT_EQ(px::userConfigDir(), t / "cfg/pyx");
  unsetenv("XDG_CONFIG_HOME");
  if (old)
    setenv("PYX_HOME", keep.c_str(), 1);
  else
    unsetenv("PYX_HOME");
  px::configStoreResetForTest();
}

TEST(AtomicSave, FailedSaveKeepsTheOldFile) {
  TempFolder t;
  std::string p = t.write("prefs.ini", "old contents\n");
  // a save that cannot write all of its bytes
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit lim{8, 8};
    setrlimit(RLIMIT_FSIZE, &lim);
    _exit(px::saveFileAtomically(p, std::string(4096, 'n')) == EFBIG ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(TempFolder::read(p), "old contents\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), fs::directory_iterator()), 1);
  // a folder that cannot take the new file (root writes anywhere)
  if (geteuid() == 0) return;
  fs::permissions(t.path(), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(px::saveFileAtomically(p, "new"), EACCES);
  fs::permissions(t.path(), fs::perms::owner_all);
  EXPECT_EQ(TempFolder::read(p), "old contents\n");
  EXPECT_EQ(px::saveFileAtomically(p, "new"), 0);
  EXPECT_EQ(TempFolder::read(p), "new");
}

// Neither a save nor a write in place replaces, truncates or waits on what is not a plain
// file: a FIFO nobody reads, a link (nor the file it names), a device, a folder.
TEST(AtomicSave, TargetsThatAreNotRegularFilesAreLeftAlone) {
  TempFolder t;
  const std::string fifo = t / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string victim = t.write("victim", "keep me\n");
  const std::string link = t / "link";
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
  const std::string dir = t / "dir";
  fs::create_directory(dir);
  struct Case {
    std::string path;
    int code;
  } cases[] = {{fifo, px::kErrNotRegularFile},
               {link, px::kErrNotRegularFile},
               {t.device("null"), px::kErrNotRegularFile},
               {dir, EISDIR}};
  for (const Case& c : cases) {
    if (c.path.empty()) continue;  // no device node of our own: not root
    EXPECT_EQ(px::checkWriteTarget(c.path), c.code) << c.path;
    EXPECT_EQ(px::saveFileAtomically(c.path, "new"), c.code) << c.path;
    for (const char* mode : {"wb", "ab"}) {
      int code = 0;
      EXPECT_EQ(px::openWriteTarget(c.path, mode, code), nullptr) << c.path;
      EXPECT_EQ(code, c.code) << c.path << " " << mode;
    }
  }
  struct stat st;
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(TempFolder::read(victim), "keep me\n");
  // no temporary left beside them
  // fifo, victim, link, dir and the device node when one was made
  EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), fs::directory_iterator()),
            cases[2].path.empty() ? 4 : 5);
  EXPECT_NE(px::saveErrorText(px::kErrNotRegularFile).find("not a regular file"),
            std::string::npos);
  // a plain file, or none, is written; in place, truncated or appended
  EXPECT_EQ(px::checkWriteTarget(t / "none"), 0);
  int code = 0;
  FILE* f = px::openWriteTarget(victim, "wb", code);
  ASSERT_NE(f, nullptr);
  std::fputs("a", f);
  std::fclose(f);
  f = px::openWriteTarget(victim, "ab", code);
  ASSERT_NE(f, nullptr);
  std::fputs("b", f);
  std::fclose(f);
  EXPECT_EQ(TempFolder::read(victim), "ab");
  EXPECT_EQ(px::saveFileAtomically(victim, "new"), 0);
  EXPECT_EQ(TempFolder::read(victim), "new");
}

// Saves get the mode any new file of the program gets, and keep the mode of the file they
// replace.
TEST(AtomicSave, ModeFromTheUmaskOrTheReplacedFile) {
  TempFolder t;
  mode_t old = umask(022);
  EXPECT_EQ(px::saveFileAtomically(t / "new.ini", "a"), 0);
  umask(077);
  EXPECT_EQ(px::saveFileAtomically(t / "private.ini", "b"), 0);
  std::string kept = t.write("kept.ini", "old");
  chmod(kept.c_str(), 0640);
  umask(022);
  EXPECT_EQ(px::saveFileAtomically(kept, "new"), 0);
  umask(old);
  struct stat st;
  ASSERT_EQ(stat((t / "new.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  ASSERT_EQ(stat((t / "private.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(TempFolder::read(kept), "new");
}

TEST(AtomicSave, TemporaryBesideTheFileUnderOurOwnName) {
  TempFolder t;
  std::string p = t / "scen.sc";
  {
    px::AtomicFile f;
    ASSERT_EQ(f.open(p), 0);
    fs::path tmp = f.tempPath();
    EXPECT_EQ(tmp.parent_path(), fs::path(t.path()));
    long pid = 0;
    EXPECT_TRUE(px::isSaveTempName(tmp.filename().string(), pid));
    EXPECT_EQ(pid, long(getpid()));
    EXPECT_EQ(f.write("part"), 0);
    EXPECT_TRUE(fs::exists(tmp));
    EXPECT_FALSE(fs::exists(p));
    // dropped without commit: nothing stays
  }
  EXPECT_TRUE(fs::is_empty(t.path()));
  // two saves of one file at once do not share a temporary
  px::AtomicFile a, b;
  ASSERT_EQ(a.open(p), 0);
  ASSERT_EQ(b.open(p), 0);
  EXPECT_NE(a.tempPath(), b.tempPath());
  a.write("first");
  b.write("second");
  EXPECT_EQ(a.commit(), 0);
  EXPECT_EQ(b.commit(), 0);
  EXPECT_EQ(TempFolder::read(p), "second");
  EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), fs::directory_iterator()), 1);
}

TEST(AtomicSave, NamesOfOurTemporaries) {
  struct Case {
    const char* name;
    bool ours;
    long pid;
  } cases[] = {
      {".pyxsave-4242-Ab12Cd", true, 4242},
      {".pyxsaveAb12Cd", true, 0},
      {".pyxcopyQ1w2E3", true, 0},
      {".pyxsave-4242-Ab12C", false, 0},
      {".pyxsave--Ab12Cd", false, 0},
      {".pyxsave-42x-Ab12Cd", false, 0},
      {"pyxsave-4242-Ab12Cd", false, 0},
      {".pyxsave-4242-Ab12Cd.sc", false, 0},
      {"scenario.sc", false, 0},
      {".pyxsave-0-Ab12Cd", false, 0},
  };
  for (const auto& c : cases) {
    long pid = -1;
    EXPECT_EQ(px::isSaveTempName(c.name, pid), c.ours) << c.name;
    if (c.ours) {
      EXPECT_EQ(pid, c.pid) << c.name;
    }
  }
}

namespace faults {

// The system calls of the saves, failing on request: one call kind, its errno, and after how
// many calls of that kind that succeeded.
struct Plan {
  int kind = -1;  // 0 write, 1 fsync, 2 close
  int code = 0;
  int okCalls = 0;
  int calls[3] = {0, 0, 0};
};
Plan g_plan;
bool Fails(int kind) {
  // a batch's fsyncs and closes come from its flusher threads
  static std::mutex m;
  std::lock_guard<std::mutex> g(m);
  ++g_plan.calls[kind];
  return g_plan.kind == kind && g_plan.calls[kind] > g_plan.okCalls;
}
ssize_t Write(int fd, const void* p, size_t n) {
  if (Fails(0)) return errno = g_plan.code, -1;
  // short writes, as a pipe or a filling disk gives them: the save must go on with the rest
  return ::write(fd, p, std::min<size_t>(n, 4096));
}
int Fsync(int fd) {
  if (Fails(1)) return errno = g_plan.code, -1;
  return ::fsync(fd);
}
int Close(int fd) {
  // the descriptor is closed all the same, as the system does
  const bool fail = Fails(2);
  const int r = ::close(fd);
  if (fail) return errno = g_plan.code, -1;
  return r;
}
struct Injected {
  explicit Injected(Plan p) {
    g_plan = p;
    static const px::SaveSysCalls calls{Write, Fsync, Close};
    px::setSaveSysCallsForTest(&calls);
  }
  ~Injected() { px::setSaveSysCallsForTest(nullptr); }
};

}  // namespace faults

// A write, fsync or close that fails (a full disk, an I/O error): the save answers the
// errno, the old file is byte for byte as it was and no temporary is left, whether the
// text was given whole or streamed in many writes.
TEST(AtomicSave, WriteFsyncAndCloseFailuresKeepTheOldFile) {
  TempFolder t;
  const std::string old = "old contents\n" + std::string(3000, 'o');
  const std::string p = t.write("report.txt", old);
  const std::string text(70000, 'n');
  for (int kind = 0; kind < 3; ++kind)
    for (int code : {ENOSPC, EIO})
      for (bool streamed : {false, true})
        for (int okCalls : {0, 1}) {
          if (kind != 0 && okCalls) continue;  // one fsync and one close a file
          SCOPED_TRACE(testing::Message() << "call " << kind << " errno " << code << " streamed "
                                          << streamed << " after " << okCalls);
          int rc = 0;
          {
            faults::Plan plan;
            plan.kind = kind, plan.code = code, plan.okCalls = okCalls;
            faults::Injected inject(plan);
            if (!streamed) {
              rc = px::saveFileAtomically(p, text);
            } else {
              px::AtomicFile f;
              ASSERT_EQ(f.open(p), 0);
              FILE* s = f.stream();
              ASSERT_NE(s, nullptr);
              for (int i = 0; i < 7000; ++i) std::fprintf(s, "row %05d\n", i);
              rc = f.commit();
            }
          }
          EXPECT_EQ(rc, code);
          EXPECT_EQ(TempFolder::read(p), old);
          EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), fs::directory_iterator()), 1);
        }
  // with the system's calls back the same save goes through
  EXPECT_EQ(px::saveFileAtomically(p, text), 0);
  EXPECT_EQ(TempFolder::read(p), text);
}

// A small file system that fills up under the save (made when the test may mount one).
TEST(AtomicSave, AFullFileSystemKeepsTheOldFile) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  TempFolder t;
  const std::string mnt = t / "small";
  fs::create_directory(mnt);
  if (::system(("mount -t tmpfs -o size=256k pyxfull '" + mnt + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "no tmpfs could be mounted here (a container without the mount right)";
  const std::string old(100 * 1024, 'o');
  const std::string p = mnt + "/map.png";
  ASSERT_EQ(px::saveFileAtomically(p, old), 0);
  for (bool streamed : {false, true}) {
    const std::string text(200 * 1024, 'n');  // with the old file it cannot fit
    int rc = 0;
    if (!streamed) {
      rc = px::saveFileAtomically(p, text);
    } else {
      px::AtomicFile f;
      ASSERT_EQ(f.open(p), 0);
      for (int i = 0; i < 200; ++i) f.write(text.substr(0, 1024));
      rc = f.commit();
    }
    EXPECT_EQ(rc, ENOSPC) << streamed;
    EXPECT_EQ(TempFolder::read(p), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(mnt), fs::directory_iterator()), 1);
  }
  EXPECT_EQ(::system(("umount '" + mnt + "'").c_str()), 0);
}

// Names past the system's limits are refused before anything is made, naming the limit.
TEST(AtomicSave, PathsPastTheSystemsLimitsAreRefused) {
  TempFolder t;
  px::AtomicFile f;
  EXPECT_EQ(f.open(t / std::string(NAME_MAX + 1, 'n')), ENAMETOOLONG);
  std::string deep = t.path();
  while (deep.size() < PATH_MAX) deep += "/" + std::string(100, 'd');
  EXPECT_EQ(px::saveFileAtomically(deep + "/x.sa", "x"), ENAMETOOLONG);
  EXPECT_NE(px::pathLimitProblem(deep).find("limit of " + std::to_string(PATH_MAX - 1)),
            std::string::npos);
  EXPECT_EQ(px::pathLimitProblem(t / "ok.sa"), "");
  EXPECT_TRUE(fs::is_empty(t.path()));
}

// A batch of saves into one folder reads it once, syncs each file once and the folder once.
TEST(AtomicSave, ABatchReadsTheFolderOnceAndSyncsItOnce) {
  TempFolder t;
  for (int i = 0; i < 20; ++i) t.write("Old" + std::to_string(i) + ".sa", "x");
  faults::Injected count(faults::Plan{});
  const size_t reads = px::folderReadCount();
  {
    px::SaveBatch batch;
    for (int i = 0; i < 50; ++i) {
      const std::string p = px::resolveForWrite(t / ("Sat" + std::to_string(i) + ".sa"));
      ASSERT_EQ(px::saveFileAtomically(p, "sat"), 0);
    }
    // a name met again in another letter case is the file the batch wrote
    EXPECT_EQ(px::resolveForWrite(t / "SAT7.sa"), t / "Sat7.sa");
  }
  EXPECT_EQ(px::folderReadCount() - reads, 1u);
  EXPECT_EQ(faults::g_plan.calls[1], 50 + 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), fs::directory_iterator()), 70);
  // alone, each save syncs its file and the folder
  faults::g_plan = faults::Plan{};
  ASSERT_EQ(px::saveFileAtomically(t / "One.sa", "x"), 0);
  EXPECT_EQ(faults::g_plan.calls[1], 2);
}

// In a batch every file keeps its old contents until the batch ends and then takes the new
// ones, save the one whose fsync failed: finish() names it with its errno, its old file
// stays and no temporary is left; an inner batch answers nothing and ends with the outer.
TEST(AtomicSave, ABatchPutsItsFilesInPlaceAtTheEndAndNamesTheOnesThatFailed) {
  TempFolder t;
  auto read = [](const std::string& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  for (int i = 0; i < 12; ++i) t.write("F" + std::to_string(i) + ".sa", "old");
  // the fsyncs run side by side, so which file meets the failure is the flushers' order:
  // every fsync after the first eleven fails
  faults::Injected failing(faults::Plan{1, EIO, 11});
  std::vector<px::SaveFailure> failed;
  {
    px::SaveBatch outer;
    {
      px::SaveBatch inner;
      for (int i = 0; i < 12; ++i)
        ASSERT_EQ(px::saveFileAtomically(t / ("F" + std::to_string(i) + ".sa"), "new"), 0);
      EXPECT_TRUE(inner.finish().empty());
    }
    for (int i = 0; i < 12; ++i) EXPECT_EQ(read(t / ("F" + std::to_string(i) + ".sa")), "old") << i;
    failed = outer.finish();
  }
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].code, EIO);
  int kept = 0;
  for (int i = 0; i < 12; ++i) {
    const std::string p = t / ("F" + std::to_string(i) + ".sa");
    kept += p == failed[0].path;
    EXPECT_EQ(read(p), p == failed[0].path ? "old" : "new") << p;
  }
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), fs::directory_iterator()), 12);
}

// Temporaries that killed saves of ours left go at the next save into that folder, in a batch
// or alone; a live writer's, other names and other folders are kept.
TEST(AtomicSave, StaleTemporariesGoAtTheNextSaveOfTheirFolder) {
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  for (bool batched : {false, true}) {
    TempFolder t, other;
    const std::string dead = t.write(".pyxsave-" + std::to_string(gone) + "-abcdef", "x");
    const std::string live = t.write(".pyxsave-" + std::to_string(getpid()) + "-bcdefg", "x");
    const std::string user = t.write(".pyxsave-notours", "x");
    const std::string elsewhere = other.write(".pyxsave-" + std::to_string(gone) + "-cdefgh", "x");
    {
      std::unique_ptr<px::SaveBatch> batch(batched ? new px::SaveBatch : nullptr);
      ASSERT_EQ(px::saveFileAtomically(t / "a.sc", "a"), 0);
      ASSERT_EQ(px::saveFileAtomically(t / "b.sc", "b"), 0);
    }
    EXPECT_FALSE(fs::exists(dead)) << batched;
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(user));
    EXPECT_TRUE(fs::exists(elsewhere));
  }
}

TEST(AtomicSave, SweepRemovesOnlyStaleTemporariesOfOurs) {
  TempFolder t;
  auto age = [](const std::string& p, int seconds) {
    struct timespec ts[2];
    clock_gettime(CLOCK_REALTIME, &ts[0]);
    ts[0].tv_sec -= seconds;
    ts[1] = ts[0];
    utimensat(AT_FDCWD, p.c_str(), ts, 0);
  };
  // a writer that is gone: a child that has ended and been waited for
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string me = std::to_string(getpid());
  std::string deadWriter = t.write(".pyxsave-" + std::to_string(gone) + "-aaaaaa", "x");
  std::string liveFresh = t.write(".pyxsave-" + me + "-bbbbbb", "x");
  std::string liveOld = t.write(".pyxsave-" + me + "-cccccc", "x");
  age(liveOld, px::kStaleSaveSeconds + 5);
  std::string oldBuild = t.write(".pyxcopyddddddd", "x");  // not our pattern: 7 characters
  std::string oldBuildOurs = t.write(".pyxcopyeeeeee", "x");
  age(oldBuildOurs, px::kStaleSaveSeconds + 5);
  std::string oldBuildFresh = t.write(".pyxsaveffffff", "x");
  std::string user = t.write("scenario.sc", "x");
  age(user, 100000);
  fs::create_directories(t / "AutoSave/Satellite/sat1");
  std::string deep =
      t.write("AutoSave/Satellite/sat1/.pyxsave-" + std::to_string(gone) + "-gggggg", "x");
  fs::create_directories(t / "a/b/c/d/e");
  std::string tooDeep = t.write("a/b/c/d/e/.pyxsave-" + std::to_string(gone) + "-hhhhhh", "x");
  // a link to another folder is not followed
  TempFolder other;
  std::string outside = other.write(".pyxsave-" + std::to_string(gone) + "-iiiiii", "x");
  fs::create_directory_symlink(other.path(), t / "link");

  EXPECT_EQ(px::sweepStaleSaves(t.path(), 4), 4);
  EXPECT_FALSE(fs::exists(deadWriter));
  EXPECT_TRUE(fs::exists(liveFresh));
  EXPECT_FALSE(fs::exists(liveOld));
  EXPECT_TRUE(fs::exists(oldBuild));
  EXPECT_FALSE(fs::exists(oldBuildOurs));
  EXPECT_TRUE(fs::exists(oldBuildFresh));
  EXPECT_TRUE(fs::exists(user));
  EXPECT_FALSE(fs::exists(deep));
  EXPECT_TRUE(fs::exists(tooDeep));
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_EQ(px::sweepStaleSaves(t / "missing"), 0);
}

TEST(AtomicSave, UserFoldersAreSweptAtStartUp) {
  TempFolder t;
  setenv("XDG_CONFIG_HOME", (t / "cfg").c_str(), 1);
  setenv("XDG_DATA_HOME", (t / "data").c_str(), 1);
  fs::create_directories(t / "cfg/pyx");
  fs::create_directories(t / "data/pyx/UserData/AutoSave/Scenario/s1");
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string name = "/.pyxsave-" + std::to_string(gone) + "-zzzzzz";
  std::string a = t.write("cfg/pyx" + name, "x");
  std::string b = t.write("data/pyx/UserData/AutoSave/Scenario/s1" + name, "x");
  EXPECT_EQ(px::sweepStaleSavesInUserFolders(), 2);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(b));
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DATA_HOME");
}

TEST(Launcher, FileNamesThatLookLikeOptionsComeAfterTheirEnd) {
  struct Case {
    const char* file;
    std::vector<std::string> argv;
  } cases[] = {
      {"-report.txt", {"lpr", "-PLaser", "--", "-report.txt"}},
      {"--help", {"lpr", "-PLaser", "--", "--help"}},
      {"/tmp/-x.ps", {"lpr", "-PLaser", "/tmp/-x.ps"}},
      {"report.txt", {"lpr", "-PLaser", "report.txt"}},
      {"", {"lpr", "-PLaser", ""}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{"lpr", "-PLaser"};
    px::appendFileOperand(argv, c.file);
    EXPECT_EQ(argv, c.argv) << c.file;
  }
}

TEST(PathLayer, PathOfAnOpenStream) {
  TempFolder t;
  std::string p = t.write("f.txt", "x");
  FILE* f = std::fopen(p.c_str(), "rb");
  EXPECT_EQ(px::streamPath(f), fs::canonical(p).string());
  std::fclose(f);
  char buf[4] = "abc";
  FILE* m = fmemopen(buf, 3, "rb");
  EXPECT_EQ(px::streamPath(m), "");
  std::fclose(m);
  EXPECT_EQ(px::streamPath(nullptr), "");
}

TEST(Launcher, SplitsCommandLinesWithQuotes) {
  EXPECT_EQ(px::splitCommandLine("  lpr -P LaserA  \"/tmp/my report.ps\" 'a b'"),
            (std::vector<std::string>{"lpr", "-P", "LaserA", "/tmp/my report.ps", "a b"}));
  EXPECT_EQ(px::splitCommandLine("echo \"say \\\"hi\\\"\" \"\""),
            (std::vector<std::string>{"echo", "say \"hi\"", ""}));
  EXPECT_TRUE(px::splitCommandLine(" \t ").empty());
}

TEST(Launcher, StartsWithoutShellAndReportsStartFailures) {
  TempFolder t;
  px::SpawnLauncher l;
  std::string out = t / "out; touch injected";
  ASSERT_EQ(l.start({"touch", out}), 0);
  int status = l.waitAll();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(fs::exists(out));
  EXPECT_FALSE(fs::exists(t / "injected"));
  EXPECT_EQ(l.start({"/no/such/program"}), ENOENT);
  EXPECT_EQ(l.start({"no-such-program-pyx"}), ENOENT);
  EXPECT_EQ(l.start({}), ENOENT);
  std::string notExec = t.write("plain.txt", "text");
  EXPECT_EQ(l.start({notExec}), EACCES);
}

// A started child is watched without waiting until it ends; how it ended is told apart.
TEST(Launcher, WatchedChildrenTellHowTheyEnded) {
  struct Case {
    std::vector<std::string> argv;
    int exitStatus, signal;
  } cases[] = {
      {{"true"}, 0, 0},
      {{"/bin/sh", "-c", "exit 3"}, 3, 0},
      {{"sh", "-c", "kill -TERM $$"}, -1, SIGTERM},
  };
  for (const Case& c : cases) {
    int pid = 0;
    ASSERT_EQ(px::startChild(c.argv, pid), 0) << c.argv.back();
    ASSERT_GT(pid, 0);
    px::ChildEnd end;
    int r = 0;
    for (int i = 0; i < 1000 && (r = px::childEnded(pid, end)) == 0; ++i) usleep(5000);
    ASSERT_EQ(r, 1) << c.argv.back();
    EXPECT_EQ(end.exitStatus, c.exitStatus) << c.argv.back();
    EXPECT_EQ(end.signal, c.signal) << c.argv.back();
    EXPECT_EQ(px::childEnded(pid, end), -1);  // reaped: no longer ours
    EXPECT_EQ(errno, ECHILD);
  }
  int pid = 0;
  EXPECT_EQ(px::startChild({"no-such-program-pyx"}, pid), ENOENT);
  EXPECT_EQ(pid, 0);
  EXPECT_EQ(px::startChild({}, pid), ENOENT);
  // one that would run for long is still running, then ended on request
  ASSERT_EQ(px::startChild({"sleep", "30"}, pid), 0);
  px::ChildEnd end;
  EXPECT_EQ(px::childEnded(pid, end), 0);
  px::killChild(pid, end);
  EXPECT_EQ(end.signal, SIGKILL);
  EXPECT_EQ(px::childEnded(pid, end), -1);
}

TEST(Launcher, RecordingFakeTakesThePlaceOfTheRealOne) {
  px::RecordingLauncher fake;
  px::setLauncherForTest(&fake);
  EXPECT_EQ(px::launcher().start({"lpr", "x"}), 0);
  px::setLauncherForTest(nullptr);
  ASSERT_EQ(fake.calls.size(), 1u);
  EXPECT_EQ(fake.calls[0], (std::vector<std::string>{"lpr", "x"}));
  EXPECT_NE(&px::launcher(), &fake);
}

TEST(TempFiles, CreatedAtomicallyAndRemoved) {
  TempFolder t;
  std::string a, b;
  ASSERT_EQ(px::makeTempFile(t.path(), a), 0);
  ASSERT_EQ(px::makeTempFile(t.path() + "/", b), 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(fs::path(a).filename().string().rfind("PYX", 0), 0u);
  EXPECT_EQ(fs::path(a).parent_path(), fs::path(t.path()));
  struct stat st;
  ASSERT_EQ(stat(a.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  px::forgetTempFile(b);
  px::removeTempFiles();
  EXPECT_FALSE(fs::exists(a));
  EXPECT_TRUE(fs::exists(b));
  EXPECT_EQ(px::rememberedTempFileCount(), 0);
  EXPECT_EQ(px::makeTempFile(t / "missing", a), ENOENT);
}

TEST(TempFiles, FatalSignalRemovesThemAndExits129) {
  TempFolder t;
  std::string kept = t / "kept";
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    dup2(out[1], STDERR_FILENO);
    std::string p;
    if (px::makeTempFile(t.path(), p) != 0) _exit(3);
    rename(p.c_str(), kept.c_str());
    px::forgetTempFile(p);
    px::rememberTempFile(kept);
    raise(SIGSEGV);
    _exit(4);
  }
  close(out[1]);
  std::string said;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
    said.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 129);
  EXPECT_FALSE(fs::exists(kept));
  // The user learns what stopped the program, and where.
  EXPECT_NE(said.find("Pyx stopped on SIGSEGV (invalid memory access)"), std::string::npos) << said;
  EXPECT_GT(std::count(said.begin(), said.end(), '\n'), 2) << said;
}

TEST(Clock, FixedClockForTestsAndNoWrap) {
  px::setFixedClockForTest(uint64_t(50) * 24 * 3600 * 1000, 1.5e9);
  EXPECT_EQ(px::monotonicMillis(), uint64_t(4320000000));
  EXPECT_EQ(px::wallSeconds(), 1.5e9);
  px::clearFixedClockForTest();
  uint64_t a = px::monotonicMillis();
  EXPECT_GE(px::monotonicMillis(), a);
  EXPECT_GT(px::wallSeconds(), 1.6e9);
  int major = -1, minor = -1;
  px::osVersion(major, minor);
  EXPECT_GT(major, 1);
  EXPECT_GE(minor, 0);
}

TEST(Dirs, XdgFoldersAndMakeDirs) {
  TempFolder t;
  setenv("XDG_DATA_HOME", (t / "data").c_str(), 1);
  EXPECT_EQ(px::userDataDir(), t / "data/pyx");
  setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
  EXPECT_EQ(px::userDataDir(), px::userHomeDir() + "/.local/share/pyx");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(px::makeDirs(t / "a/b/c"), 0);
  EXPECT_TRUE(fs::is_directory(t / "a/b/c"));
  EXPECT_FALSE(px::userName().empty());
}

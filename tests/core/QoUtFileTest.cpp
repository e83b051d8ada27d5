/*
 * Checks path handling, file operations, searches and temporary files against real files in a
 * scratch folder. The fixture resets what the file utilities remember between calls before and
 * after each test, so a cached temporary folder cannot leak from one test into the next. Failures
 * are read from the error argument, and for relative and resolved paths also from the posted
 * messages. Operations that replace a file are checked for what they leave behind on failure: the
 * source, the old destination and no stray work files. Write failures are forced in a child
 * process with a file size limit.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtList.h"
#include "platform/PxTemp.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestText.h"

namespace fs = std::filesystem;
using pyxtest::Posts;
using pyxtest::Take;
using pyxtest::TempFolder;

namespace {

// Runs `op` in a child whose files cannot grow past `limit` bytes; true when it failed
// with the file operations' error.
template <class Op>
bool FailsWithFileSizeLimit(rlim_t limit, Op op) {
  // The limit is set in a child because it applies to the whole process and, with the hard limit
  // lowered as well, could not generally be raised again. The child works on the same files, so
  // the parent can inspect them afterwards.
  pid_t pid = fork();
  if (pid == 0) {
    // By default this signal ends a process that writes past the limit. Ignored, the write fails
    // with an error instead, which the operation under test then has to handle.
    signal(SIGXFSZ, SIG_IGN);
    rlimit lim{limit, limit};
    setrlimit(RLIMIT_FSIZE, &lim);
    QoErr err = 0;
    op(err);
    // _exit skips the exit handlers and the flushing of output buffers copied from the parent, so
    // the test run's output is not written twice. The exit status is the only answer the parent
    // gets.
    _exit(err == QO_ERR_FILE_OP ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child that was killed by a signal did not exit normally and so counts as false, not as the
  // expected failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class FileUtil : public pyxtest::PostsTest {
 protected:
  void SetUp() override {
    PostsTest::SetUp();
    QoUtFileResetForTest();
  }
  void TearDown() override {
    PostsTest::TearDown();
    QoUtFileResetForTest();
  }
  // The test framework builds a new fixture object for each test, so each one gets its own scratch
  // folder.
  TempFolder t;
};

}  // namespace

TEST_F(FileUtil, ComposingPaths) {
  char b[256];
  // A separator is added only where neither side brings one, in the style of the folder's text. An
  // empty folder gives the bare name.
  struct {
    const char *dir, *name, *want;
  } appends[] = {{"", "x", "x"},
                 {"C:\\dir\\", "x", "C:\\dir\\x"},
                 {"C:\\dir", "\\x", "C:\\dir\\x"},
                 {"/data", "x", "/data/x"},
                 {"/data/", "x", "/data/x"}};
  for (auto& c : appends) EXPECT_EQ(QoUtPathAppend(c.dir, c.name), c.want) << c.dir;
  // The dot is added only when the extension lacks it, and a null or empty extension adds nothing.
  // Here an empty folder still gets a separator, giving "/file.sa", unlike the append above.
  struct {
    const char *dir, *name, *ext, *want;
  } makes[] = {{"/dir", "file", "sa", "/dir/file.sa"},
               {"/dir/", "file", ".sa", "/dir/file.sa"},
               {"C:\\dir\\", "file", "", "C:\\dir\\file"},
               {"/dir", "file", nullptr, "/dir/file"},
               {"", "file", "sa", "/file.sa"}};
  for (auto& c : makes) EXPECT_EQ(QoUtPathMake(c.dir, c.name, c.ext), c.want) << c.dir;
  // no length is too long to compose (the old fixed buffers overflowed past 1 536 bytes)
  const std::string deep(4000, 'd');
  EXPECT_EQ(QoUtPathMake(deep.c_str(), "file", "sa"), deep + "/file.sa");
  // The two extra characters are the separator and the "x".
  EXPECT_EQ(QoUtPathAppend(deep.c_str(), "x").size(), deep.size() + 2);
  // The cut is made at the last separator of either kind: "/x/y\z" gives "/x/y" and "z". Without a
  // separator the path becomes empty and the whole text is the name.
  struct {
    const char *in, *path, *name;
  } splits[] = {{"C:\\dir\\file.sa", "C:\\dir", "file.sa"},
                {"file.sa", "", "file.sa"},
                {"a/b", "a", "b"},
                {"/x/y\\z", "/x/y", "z"}};
  for (auto& c : splits) {
    char name[64];
    // The split shortens its first argument in place to the folder, so it needs a writable copy of
    // the literal.
    std::strcpy(b, c.in);
    QoUtPathSplit(b, name);
    EXPECT_STREQ(b, c.path);
    EXPECT_STREQ(name, c.name);
  }
  std::strcpy(b, "C:\\Pyx\\PyxData");
  // Also works in place: the drive letter goes and the backslashes become slashes.
  QoUtPathToNative(b);
  EXPECT_STREQ(b, "/Pyx/PyxData");
}

TEST_F(FileUtil, PathsPastTheSystemsLimitsAreNamedWithTheLimit) {
  // A name of exactly NAME_MAX bytes is still allowed, and an empty answer means no problem. One
  // byte more, below, gives the text.
  EXPECT_EQ(QoUtPathLimitProblem("/data/" + std::string(NAME_MAX, 'n') + "/x.sa"), "");
  const std::string longName(NAME_MAX + 1, 'n');
  const std::string why = QoUtPathLimitProblem("/data/" + longName + "/x.sa");
  EXPECT_NE(why.find("in the folder /data has " + std::to_string(NAME_MAX + 1) + " bytes"),
            std::string::npos)
      << why;
  EXPECT_NE(why.find("limit of " + std::to_string(NAME_MAX)), std::string::npos) << why;
  // Each folder name has 200 letters, within the limit for one name, so only the length of the
  // whole path can be at fault. The reported limit is PATH_MAX - 1 because PATH_MAX counts the
  // terminating zero.
  std::string deep = "/data";
  while (deep.size() < PATH_MAX) deep += "/" + std::string(200, 'd');
  const std::string tooLong = QoUtPathLimitProblem(deep + "/x.sa");
  EXPECT_NE(tooLong.find("limit of " + std::to_string(PATH_MAX - 1) + " for a path"),
            std::string::npos)
      << tooLong;
  EXPECT_NE(tooLong.find("in the folder /data/ddd"), std::string::npos) << tooLong;
}

TEST_F(FileUtil, StripFileOnlyForExistingFiles) {
  std::string f = t.write("f.sa", "x");
  char b[512];
  std::strcpy(b, f.c_str());
  QoUtPathStripFile(b);
  EXPECT_EQ(std::string(b), t.path());
  // Only a path that names an existing file is cut. A folder, and below it a missing file, come
  // back unchanged.
  std::strcpy(b, t.path().c_str());
  QoUtPathStripFile(b);
  EXPECT_EQ(std::string(b), t.path());
  std::strcpy(b, (t / "missing.sa").c_str());
  QoUtPathStripFile(b);
  EXPECT_EQ(std::string(b), t / "missing.sa");
}

TEST_F(FileUtil, KindsOfPaths) {
  std::string f = t.write("Report.TXT", "x");
  // The second result tells what the path is: 0 for a folder, 1 for a regular file, 3 for a null
  // or empty path and 9004 for a missing one.
  int32_t kind = -1;
  EXPECT_EQ(QoUtFileIsReadable(t.path().c_str(), &kind), 1);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(QoUtFileIsReadable(f.c_str(), &kind), 1);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(QoUtFileIsReadable((t / "report.txt").c_str(), &kind), 1);  // case-blind
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(QoUtFileIsReadable((t / "missing").c_str(), &kind), 0);
  EXPECT_EQ(kind, 9004);
  EXPECT_EQ(QoUtFileIsReadable("", &kind), 0);
  EXPECT_EQ(kind, 3);
  EXPECT_EQ(QoUtFileIsWritable(nullptr, &kind), 0);
  EXPECT_EQ(kind, 3);
  EXPECT_EQ(QoUtFileIsReadable("/dev/null", &kind), 1);
  // A device can be read but is neither a folder nor a regular file, so 9004 comes with an answer
  // of 1 here. The kind alone does not say whether a path is readable.
  EXPECT_EQ(kind, 9004);
  struct stat st;
  EXPECT_EQ(QoUtFileStat((t.path() + "\\").c_str(), &st), 0);
  EXPECT_EQ(QoUtFileAccess(f.c_str(), 0), 0);
  EXPECT_EQ(QoUtFileAccess((t / "missing").c_str(), 0), -1);
}

TEST_F(FileUtil, ReadAll) {
  QoErr err;
  // The explicit length keeps the zero byte in the middle; a plain literal would end at "ab".
  std::string p = t.write("a.txt", std::string("ab\0cd", 5));
  char* b = QoUtFileReadAll(p.c_str(), err);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(err, 0u);
  // Six bytes are compared for a file of five: the contents, then the zero that the reader adds
  // after them.
  EXPECT_EQ(std::string(b, 6), std::string("ab\0cd\0", 6));
  QoMMemFree(b, err);
  std::string empty = t.write("empty.txt", "");
  b = QoUtFileReadAll(empty.c_str(), err);
  // An empty file sets error 71 and still returns a buffer, an empty string that the caller has to
  // free. A folder or an empty path returns null.
  EXPECT_EQ(err, 71u);
  EXPECT_STREQ(b, "");
  QoMMemFree(b, err);
  EXPECT_EQ(QoUtFileReadAll(t.path().c_str(), err), nullptr);
  EXPECT_EQ(err, 9004u);
  EXPECT_EQ(QoUtFileReadAll("", err), nullptr);
  EXPECT_EQ(err, 3u);
}

TEST_F(FileUtil, CopyMoveDeleteConcat) {
  QoErr err;
  std::string a = t.write("a", "first\n"), b = t.write("b", "second\n");
  QoUtFileCopy(a.c_str(), (t / "c").c_str(), err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(TempFolder::read(t / "c"), "first\n");
  QoUtFileConcat(a.c_str(), b.c_str(), (t / "ab").c_str(), err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(TempFolder::read(t / "ab"), "first\nsecond\n");
  // a concatenation that fails writes nothing under the result's name
  QoUtFileConcat(a.c_str(), (t / "none").c_str(), (t / "a2").c_str(), err);
  EXPECT_EQ(err, QO_ERR_FILE_OP);
  EXPECT_FALSE(fs::exists(t / "a2"));
  // The same failure again, now with a result that already exists: its old contents must survive.
  QoUtFileConcat(a.c_str(), (t / "none").c_str(), (t / "ab").c_str(), err);
  EXPECT_EQ(err, QO_ERR_FILE_OP);
  EXPECT_EQ(TempFolder::read(t / "ab"), "first\nsecond\n");
  // a missing source leaves an existing destination alone
  QoUtFileCopy((t / "none").c_str(), (t / "c").c_str(), err);
  EXPECT_EQ(err, QO_ERR_FILE_OP);
  EXPECT_EQ(TempFolder::read(t / "c"), "first\n");
  // The target folder does not exist, so the move fails, and the source must still be there.
  QoUtFileMove(a.c_str(), (t / "no/such/dir/a").c_str(), err);
  EXPECT_EQ(err, QO_ERR_FILE_OP);
  EXPECT_TRUE(fs::exists(a));
  QoUtFileMove(a.c_str(), (t / "moved").c_str(), err);
  EXPECT_EQ(err, 0u);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_EQ(TempFolder::read(t / "moved"), "first\n");
  QoUtFileDelete((t / "moved").c_str(), err);
  EXPECT_EQ(err, 0u);
  EXPECT_FALSE(fs::exists(t / "moved"));
  QoUtFileDelete((t / "moved").c_str(), err);
  EXPECT_EQ(err, QO_ERR_FILE_OP);
  // no stray work files
  for (auto& e : fs::directory_iterator(t.path()))
    EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

TEST_F(FileUtil, TruncatedCopyNeverRemovesTheSource) {
  // the copy runs out of room after a few bytes: the move must keep its source and the
  // old destination
  std::string src = t.write("big", std::string(100000, 'b'));
  std::string dst = t.write("dst", "old");
  EXPECT_TRUE(FailsWithFileSizeLimit(
      4096, [&](QoErr& err) { QoUtFileMove(src.c_str(), dst.c_str(), err); }));
  EXPECT_EQ(fs::file_size(src), 100000u);
  EXPECT_EQ(TempFolder::read(dst), "old");
  // Two entries, the source and the old destination: the partly written copy is gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), fs::directory_iterator()), 2);
}

TEST_F(FileUtil, RelativePaths) {
  struct {
    const char *base, *target;
    // The largest number of "../" steps allowed. From /a/b/c/ to /a/x/f.sa takes two, so a limit
    // of 1 gives null and a limit of 2 gives "../../x/f.sa".
    int maxUp;
    const char* want;
  } cases[] = {
      {"C:\\a\\b\\", "C:\\a\\b\\f.sa", 2, "./f.sa"},
      {"C:\\a\\b\\", "C:\\a\\x\\f.sa", 2, "../x/f.sa"},
      {"C:\\a\\b\\s.sc", "C:\\a\\b\\d.sa", 2, "./d.sa"},
      {"C:\\a\\b\\", "D:\\a\\b\\f.sa", 2, nullptr},
      {"/a/b/c/", "/a/x/f.sa", 1, nullptr},
      {"/a/b/c/", "/a/x/f.sa", 2, "../../x/f.sa"},
      {"/home/u/scn/", "/home/u/scn/sat/s1.sa", 2, "./sat/s1.sa"},
      {"/ab/", "/a/f", 2, "../a/f"},
  };
  // The base ends at its last separator, so "s.sc" is dropped as a file name. Paths are compared
  // by whole folder names: /ab/ and /a/f share only the root although both begin with "/a".
  for (auto& c : cases) {
    QoErr err = 99;
    std::string got = Take(QoUtFilePathRelative(c.base, c.target, c.maxUp, err));
    EXPECT_EQ(got, c.want ? c.want : "<null>") << c.base << " " << c.target;
    EXPECT_EQ(err, 0u);
  }
  // Different drives or too many steps up give null with error 0 and post nothing; only unusable
  // arguments are errors.
  EXPECT_TRUE(Posts().empty());
  QoErr err;
  EXPECT_EQ(QoUtFilePathRelative("C:", "C:\\x", 2, err), nullptr);
  EXPECT_EQ(err, 9004u);
  EXPECT_EQ(QoUtFilePathRelative(nullptr, "x", 2, err), nullptr);
  EXPECT_EQ(err, 3u);
  ASSERT_EQ(pyxtest::FirstPosts().size(), 2u);
  // The first failure posts three messages and the null argument two, so index 4 is the last
  // message of the second group.
  ASSERT_EQ(Posts().size(), 5u);
  EXPECT_EQ(Posts()[0].code, 9004u);
  EXPECT_NE(Posts()[0].text.find("QoUtFile"), std::string::npos);
  // the base concerned and why, then the null argument's reason
  EXPECT_EQ(Posts()[1].text, "C:");
  EXPECT_NE(Posts()[2].text.find("folder"), std::string::npos);
  EXPECT_EQ(Posts()[4].text, QoUtErrorText(3));
}

TEST_F(FileUtil, ResolvingRelativePaths) {
  struct {
    const char *base, *rel, *want;
  } cases[] = {
      {"C:\\a\\b\\", "..\\x\\f.sa", "C:/a/x/f.sa"},
      {"C:\\a\\b\\", ".\\f.sa", "C:/a/b/f.sa"},
      {"/a/b/", "", "/a/b/"},
      {"/a/b/", "../../f", "/f"},
      {"/a/b", "./f", "/a/b/f"},
      {"C:\\a\\", "..\\..\\..\\x", nullptr},
  };
  // The base is taken as a folder even without a closing separator, so "/a/b" with "./f" gives
  // "/a/b/f". Climbing as far as the root works, but climbing past it gives null with error 0.
  for (auto& c : cases) {
    QoErr err = 99;
    EXPECT_EQ(Take(QoUtFilePathResolve(c.base, c.rel, err)), c.want ? c.want : "<null>")
        << c.base << " " << c.rel;
    EXPECT_EQ(err, 0u);
  }
  QoErr err;
  EXPECT_EQ(QoUtFilePathResolve("/a/", nullptr, err), nullptr);
  EXPECT_EQ(err, 3u);
  EXPECT_EQ(pyxtest::FirstPosts().size(), 1u);
  EXPECT_EQ(Posts().back().text, QoUtErrorText(3));
}

TEST_F(FileUtil, Searches) {
  fs::create_directories(t / "d1");
  fs::create_directories(t / "d2/sub");
  t.write("d2/f.dat", "x");
  QoErr err;
  QoTList* dirs = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
  for (const std::string& d : {t / "d1/", t / "d2/", t / "d3"}) {
    // The search cuts the separator off an entry in place, so the entries are writable allocations
    // and not literals.
    char* s = static_cast<char*>(QoMMemAlloc(d.size() + 1, 1, err));
    std::strcpy(s, d.c_str());
    QoUtListAddEntry(s, dirs, err);
  }
  char* found = QoUtFileFindInDirs("f.dat", dirs);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(std::string(found), t / "d2");  // the list's own text, cut of its separator
  // The answer is the list entry itself and not a copy, so it belongs to the list and goes when
  // the list is deleted. Entries count from 1, which makes d2 the second.
  EXPECT_EQ(found, QoUtListGetNthEntry(2, dirs, err));
  EXPECT_EQ(QoUtFileFindInDirs("sub", dirs), nullptr);  // a folder is no file
  std::string sub = t / "d2/sub";
  const char* last = QoUtFileNameInDirs(sub.c_str(), dirs);
  ASSERT_NE(last, nullptr);
  EXPECT_STREQ(last, "sub");
  // f.dat lies in the same folder as sub, yet only the folder gets its name back; the file gives
  // null.
  EXPECT_EQ(QoUtFileNameInDirs((t / "d2/f.dat").c_str(), dirs), nullptr);
  QoUtListDelete(dirs, err);

  // The value is copied because a later setenv or unsetenv may invalidate the pointer that getenv
  // returned.
  std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  // The two leading colons make empty entries, which must not stop the search before it reaches
  // d2.
  setenv("PATH", ("::" + t.path() + "/d1:" + t.path() + "/d2").c_str(), 1);
  std::string full;
  EXPECT_EQ(QoUtFileFindInPath("f.dat", &full, err), 1);
  EXPECT_EQ(full, t / "d2/f.dat");
  EXPECT_EQ(QoUtFileFindInPath("f.dat", nullptr, err), 1);
  EXPECT_EQ(QoUtFileFindInPath("none.dat", &full, err), 0);
  unsetenv("PATH");
  // A PATH that is not set at all is an error and not merely a file that was not found.
  EXPECT_EQ(QoUtFileFindInPath("f.dat", &full, err), 0);
  EXPECT_EQ(err, QO_ERR_FILE_OP);
  setenv("PATH", oldPath.c_str(), 1);
}

TEST_F(FileUtil, ConcatThatFailsWhileWritingKeepsTheOldResult) {
  std::string a = t.write("a", std::string(4000, 'a')), b = t.write("b", std::string(4000, 'b'));
  std::string result = t.write("ab", "old result\n");
  // room for the first file but not for both
  EXPECT_TRUE(FailsWithFileSizeLimit(
      6000, [&](QoErr& err) { QoUtFileConcat(a.c_str(), b.c_str(), result.c_str(), err); }));
  EXPECT_EQ(TempFolder::read(result), "old result\n");
  // and leaves no temporary behind
  EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), fs::directory_iterator()), 3);
}

TEST_F(FileUtil, FindInPathAnswersPathsOfAnyLength) {
  // a PATH entry far longer than any fixed buffer a caller could have sized
  std::string deep = t.path();
  // Twelve folders of 40 letters with their separators add 492 characters; the scratch folder and
  // "/tool" bring the path past 512.
  for (int i = 0; i < 12; ++i) deep += "/" + std::string(40, char('a' + i));
  fs::create_directories(deep);
  std::ofstream(deep + "/tool") << "x";
  std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", ("/nonexistent:" + deep).c_str(), 1);
  std::string full;
  QoErr err;
  EXPECT_EQ(QoUtFileFindInPath("tool", &full, err), 1);
  EXPECT_EQ(full, deep + "/tool");
  EXPECT_GT(full.size(), 512u);
  setenv("PATH", oldPath.c_str(), 1);
}

TEST_F(FileUtil, UniqueName) {
  t.write("report.txt", "");
  t.write("report1.txt", "");
  QoErr err;
  QoTUniqueName rec{const_cast<char*>(t.path().c_str()), nullptr, const_cast<char*>("txt")};
  // Eight bytes are just enough for "report2" and its terminating zero.
  rec.name = static_cast<char*>(QoMMemAlloc(8, 1, err));
  std::strcpy(rec.name, "report");
  EXPECT_EQ(QoUtFileUniqueName(&rec, err), 0);
  // "report" and "report1" are taken in the folder, so 2 is the first free number. A name that is
  // free, such as "other" below, stays as it is.
  EXPECT_STREQ(rec.name, "report2");
  std::strcpy(rec.name, "other");
  QoUtFileUniqueName(&rec, err);
  EXPECT_STREQ(rec.name, "other");
  QoMMemFree(rec.name, err);
}

TEST_F(FileUtil, TempDirIsLookedUpOnce) {
  std::string keep = getenv("TMPDIR") ? getenv("TMPDIR") : "";
  // With TMPDIR and TMP out of the way, TEMP decides the answer.
  unsetenv("TMPDIR");
  unsetenv("TMP");
  setenv("TEMP", t.path().c_str(), 1);
  QoErr err;
  EXPECT_EQ(std::string(QoUtGetTempDir(err)), t.path());
  setenv("TEMP", "/elsewhere", 1);
  // The changed variable has no effect, because the first answer is kept until the reset below.
  EXPECT_EQ(std::string(QoUtGetTempDir(err)), t.path());
  QoUtFileResetForTest();
  // a writable regular file is no folder: HOME takes its place
  std::string f = t.write("notadir", "");
  setenv("TEMP", f.c_str(), 1);
  EXPECT_EQ(std::string(QoUtGetTempDir(err)), std::string(getenv("HOME")));
  unsetenv("TEMP");
  QoUtFileResetForTest();
  // With none of the three variables set the answer is /tmp; HOME is used above only because TEMP
  // named something that is not a folder.
  EXPECT_STREQ(QoUtGetTempDir(err), "/tmp");
  if (!keep.empty()) setenv("TMPDIR", keep.c_str(), 1);
}

TEST_F(FileUtil, TempFilesAreCreatedRememberedAndRemoved) {
  setenv("TMPDIR", t.path().c_str(), 1);
  QoErr err;
  char* a = QoUtTempFileName(err);
  char* b = QoUtTempFileName(err);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(err, 0u);
  // Copies of both names are needed because the checks go on after b has been freed and the
  // remembered files have been removed.
  std::string sa = a, sb = b;
  EXPECT_NE(sa, sb);
  EXPECT_EQ(fs::path(sa).parent_path(), fs::path(t.path()));
  EXPECT_EQ(fs::path(sa).filename().string().substr(0, 3), "PYX");
  EXPECT_TRUE(fs::is_regular_file(sa));  // made, so nobody else can take the name
  QoUtTempFileForget(b, err);            // b is freed here
  QoUtTempFilesRemove(err);
  EXPECT_FALSE(fs::exists(sa));
  // Forgetting a name drops it from the remembered ones but leaves its file on disk, so the
  // removal takes only the other.
  EXPECT_TRUE(fs::exists(sb));
  EXPECT_EQ(pyx::platform::rememberedTempFileCount(), 0);
  QoUtTempFilesRemove(err);  // nothing left: no harm
  EXPECT_EQ(err, 0u);
  unsetenv("TMPDIR");
}

TEST_F(FileUtil, ShortPathIsThePathOnDisk) {
  t.write("Long Name.txt", "");
  char buf[512];
  QoErr err = 5;
  // The file is asked for in a different letter case, and the answer carries the name as it is
  // stored on disk. The error starts at 5 to show that success sets it to 0.
  QoUtFileGetShortPath((t / "long name.TXT").c_str(), buf, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(std::string(buf), t / "Long Name.txt");
}

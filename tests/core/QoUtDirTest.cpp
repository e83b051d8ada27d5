/*
 * Runs the folder, suffix and registry helpers against real files and checks their results, error
 * codes and side effects on disk. The DirUtil fixture lays out the same eight entries before each
 * of its tests and checks afterwards that the working folder has not moved. Names drains a
 * returned list into a vector and deletes the list, so the listing tests compare whole sequences
 * and thereby the order too. The Suffix test needs no files, while the Registry test points the
 * configuration store at files of its own and must reset it when done.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "core/QoMMem.h"
#include "core/QoUtDir.h"
#include "core/QoUtFile.h"
#include "platform/PxConfig.h"

namespace fs = std::filesystem;
using pyxtest::TempFolder;

namespace {

// Takes over the list: the strings are copied out before the list is deleted, so the caller must
// not use it again. Entries are numbered from 1, hence the loop from 1 to n inclusive.
std::vector<std::string> Names(QoTList* list) {
  std::vector<std::string> out;
  QoErr e;
  int32_t n = QoUtListNumEntries(list, e);
  for (int32_t i = 1; i <= n; ++i)
    out.emplace_back(static_cast<const char*>(QoUtListGetNthEntry(i, list, e)));
  QoUtListDelete(list, e);
  return out;
}

using V = std::vector<std::string>;

class DirUtil : public testing::Test {
 protected:
  // Two folders and six files, with names picked to overlap: "abc" is a whole name, the start of
  // "abc.d" and "abcdef.bmp" and the end of "xabc", and ".bmp" occurs in both cases. Changing an
  // entry changes the expected lists and the count in OpenReadClose.
  void SetUp() override {
    fs::create_directories(t / "Dted");
    fs::create_directories(t / "abc.d");
    t.write("abc", "");
    t.write("abcdef.bmp", "");
    t.write("xabc", "");
    t.write("map.BMP", "");
    t.write("style.rst", "");
    t.write("graph.rsg", "");
    cwd = fs::current_path();
  }
  // Runs even after a failed ASSERT in the test body, so a helper that changes folder and does not
  // change back is still noticed.
  void TearDown() override { EXPECT_EQ(fs::current_path(), cwd) << "listings moved the cwd"; }
  TempFolder t;
  fs::path cwd;
};

}  // namespace

TEST_F(DirUtil, OpenReadClose) {
  QoTDirHandle* h = QoUtDirOpen(t.path().c_str());
  ASSERT_NE(h, nullptr);
  V seen;
  while (const char* n = QoUtDirRead(h)) seen.emplace_back(n);
  EXPECT_EQ(QoUtDirClose(h), 0);
  EXPECT_EQ(seen.size(), 10u);  // the eight entries, "." and ".."
  // A null handle is answered with -1, and a folder that does not exist gives a null handle, so a
  // caller can tell both without an error code.
  EXPECT_EQ(QoUtDirClose(nullptr), -1);
  EXPECT_EQ(QoUtDirOpen((t / "missing").c_str()), nullptr);
}

TEST_F(DirUtil, Listings) {
  // Starts at a non-zero value so that the check for 0 after the first listing proves the call
  // clears it.
  QoErr err = 5;
  EXPECT_EQ(Names(QoUtDirListMatch(t.path().c_str(), "abc", 1, err)),
            (V{"abc", "abc.d", "abcdef.bmp"}));
  EXPECT_EQ(err, 0u);
  // Mode 1 above matches the start of a name, mode 2 the end: "abc" ends both "abc" and "xabc",
  // but not "abc.d".
  EXPECT_EQ(Names(QoUtDirListMatch(t.path().c_str(), "abc", 2, err)), (V{"abc", "xabc"}));
  // The suffix is compared with its case, so "map.BMP" is left out here, while the wildcard
  // "*.bmp" below does find it.
  EXPECT_EQ(Names(QoUtDirListSuffix(t.path().c_str(), ".bmp", err)), (V{"abcdef.bmp"}));
  EXPECT_EQ(Names(QoUtDirListSubdirs(t.path().c_str(), err)), (V{"Dted", "abc.d"}));
  // The ".d" would match the folder "abc.d"; its absence from the result shows that this listing
  // holds files only. The null pointer ends the array.
  const char* ends[] = {".rst", ".rsg", ".d", nullptr};
  EXPECT_EQ(Names(QoUtDirListFilesBySuffix(t.path().c_str(), ends, err)),
            (V{"graph.rsg", "style.rst"}));
  // A pattern without a star must match the whole name: "abc" brings in the file "abc" but neither
  // "abc.d" nor "xabc".
  const char* pats[] = {"*.bmp", "abc", nullptr};
  EXPECT_EQ(Names(QoUtDirListWildcard(t.path().c_str(), pats, err)),
            (V{"abc", "abcdef.bmp", "map.BMP"}));
  // Sorted before the comparison, so the test does not depend on the order in which this listing
  // returns its entries.
  V files = Names(QoUtDirListFiles(t.path().c_str(), err));
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (V{"abc", "abcdef.bmp", "graph.rsg", "map.BMP", "style.rst", "xabc"}));
}

TEST_F(DirUtil, ListingsOfWhatIsNoFolder) {
  QoErr err = 0;
  std::string file = t / "abc", missing = t / "missing";
  EXPECT_EQ(QoUtDirListSubdirs(file.c_str(), err), nullptr);
  EXPECT_EQ(err, 9004u);
  EXPECT_EQ(QoUtDirListSubdirs(missing.c_str(), err), nullptr);
  EXPECT_EQ(err, 9004u);
  const char* ends[] = {".x", nullptr};
  // A missing folder is no error for the suffix listing: it gives a null list with err 0, where
  // the subfolder listing gives 9004. As err still held 9004 from the call before, the 0 also
  // shows that it was cleared.
  EXPECT_EQ(QoUtDirListFilesBySuffix(missing.c_str(), ends, err), nullptr);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QoUtDirListFilesBySuffix(file.c_str(), ends, err), nullptr);
  EXPECT_EQ(err, 9004u);
  EXPECT_EQ(QoUtDirListFiles(file.c_str(), err), nullptr);
  EXPECT_EQ(err, 9004u);
}

TEST_F(DirUtil, FindNoCase) {
  QoErr err;
  // A writable array, because the lookup may turn the caller's name into upper case: "dted"
  // further down comes back as "DTED".
  char name[] = "DTED";
  char* found = QoUtDirFindNoCase(t.path().c_str(), name, err);
  ASSERT_NE(found, nullptr);
  // The result carries the spelling found on disk plus a closing slash, and the caller has to free
  // it with QoMMemFree.
  EXPECT_EQ(std::string(found), t / "Dted/");
  EXPECT_STREQ(name, "DTED");
  QoMMemFree(found, err);
  char lower[] = "dted";
  found = QoUtDirFindNoCase((t / "abc").c_str(), lower, err);  // the folder of a file
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(std::string(found), t / "Dted/");
  EXPECT_STREQ(lower, "DTED");
  QoMMemFree(found, err);
  char none[] = "nothing";
  // Finding nothing is told by the null result alone; err stays 0.
  EXPECT_EQ(QoUtDirFindNoCase(t.path().c_str(), none, err), nullptr);
  EXPECT_EQ(err, 0u);
}

TEST_F(DirUtil, TreesAndLinksOutOfThem) {
  // A second folder that the links inside the tree point to. If copying or removing followed a
  // link, "precious" would be duplicated or lost, which the last two checks would show.
  TempFolder outside;
  outside.write("precious", "keep me");
  fs::create_directories(t / "tree/sub/deeper");
  t.write("tree/a.sa", "A");
  t.write("tree/sub/deeper/b.sa", "B");
  fs::create_directory_symlink(outside.path(), t / "tree/sub/out");
  fs::create_symlink(outside / "precious", t / "tree/link");

  QoErr err;
  QoUtDirCopy((t / "tree").c_str(), (t / "copy").c_str(), err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(TempFolder::read(t / "copy/sub/deeper/b.sa"), "B");
  EXPECT_TRUE(fs::is_symlink(t / "copy/sub/out"));
  EXPECT_EQ(fs::read_symlink(t / "copy/sub/out"), fs::path(outside.path()));
  EXPECT_TRUE(fs::is_symlink(t / "copy/link"));
  // into itself: refused instead of copying without end
  QoUtDirCopy((t / "tree").c_str(), (t / "tree/sub/again").c_str(), err);
  EXPECT_EQ(err, QO_ERR_FILE_OP);
  // A source that is a plain file is refused with the same code as a copy into itself.
  QoUtDirCopy((t / "abc").c_str(), (t / "x").c_str(), err);
  EXPECT_EQ(err, QO_ERR_FILE_OP);

  // Emptying takes away the files and links directly in the folder and leaves the subfolders with
  // their contents: "a.sa" and "link" go, "sub/deeper/b.sa" stays.
  EXPECT_EQ(QoUtDirEmpty((t / "tree").c_str(), err), 0u);
  EXPECT_FALSE(fs::exists(t / "tree/a.sa"));
  EXPECT_FALSE(fs::is_symlink(t / "tree/link"));
  EXPECT_TRUE(fs::exists(t / "tree/sub/deeper/b.sa"));
  EXPECT_EQ(QoUtDirEmpty((t / "missing").c_str(), err), 16u);

  // The tree still holds "sub/out", a link to a folder outside, so this removal has to delete the
  // link itself and not descend through it.
  EXPECT_EQ(QoUtDirRemoveTree((t / "tree").c_str(), err), 0u);
  EXPECT_FALSE(fs::exists(t / "tree"));
  EXPECT_EQ(QoUtDirRemoveTree((t / "copy").c_str(), err), 0u);
  EXPECT_EQ(TempFolder::read(outside / "precious"), "keep me");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 1);
}

TEST_F(DirUtil, RemoveTreeStopsAtAFileItCannotDelete) {
  if (geteuid() == 0) GTEST_SKIP() << "runs as root, and root may delete a read-only file";
  fs::create_directories(t / "ro/sub");
  t.write("ro/sub/locked", "x");
  // Only the file loses its write permission; its folder stays writable, and POSIX decides
  // deletion by the folder. The expected refusal therefore has to come from the helper looking at
  // the file.
  fs::permissions(t / "ro/sub/locked", fs::perms::owner_read);
  QoErr err;
  EXPECT_EQ(QoUtDirRemoveTree((t / "ro").c_str(), err), QO_ERR_FILE_OP);
  EXPECT_TRUE(fs::exists(t / "ro/sub/locked"));
}

TEST(Suffix, Tests) {
  QoErr err;
  const char* text = "x.sa";
  // With 0 as third argument case is ignored, with 1 it counts. The result points at the start of
  // the suffix inside the text, here one character in.
  EXPECT_EQ(QoUtStrHasSuffix(text, ".SA", 0, err), text + 1);
  EXPECT_EQ(QoUtStrHasSuffix(text, ".SA", 1, err), nullptr);
  // A text that is nothing but the suffix does not count as having it, and that is no error.
  EXPECT_EQ(QoUtStrHasSuffix(".sa", ".sa", 1, err), nullptr);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QoUtStrHasSuffix(nullptr, ".sa", 1, err), nullptr);
  EXPECT_EQ(err, 9004u);
  const char* sfx[] = {".x", ".sa", nullptr};
  // Unlike the single test above, this one accepts a text that is just the suffix. It does compare
  // case, so "a.SA" fails against ".sa".
  EXPECT_EQ(QoUtStrHasAnySuffix(".sa", sfx, err), 1);
  EXPECT_EQ(QoUtStrHasAnySuffix("a.SA", sfx, err), 0);
  const char* none[] = {nullptr};
  EXPECT_EQ(QoUtStrHasAnySuffix("a.sa", none, err), 0);
}

TEST(Registry, ValuesOfAnyLengthInTwoScopes) {
  TempFolder t;
  t.write("sys.ini", "[SOFTWARE\\QRV\\PYX\\4.0]\nPYXHOME = /opt/pyx\n");
  // Scope 0 reads the first file and scope 1 the second. The second does not exist yet, so scope 1
  // starts without values.
  pyx::platform::configStoreSetFilesForTest(t / "sys.ini", t / "user/registry.ini");
  EXPECT_STREQ(QoUtRegGetString(0, "SOFTWARE\\QRV\\PYX\\4.0", "pyxhome"), "/opt/pyx");
  // A value that is not there reads as an empty string and never as null in these cases, whether
  // the scope lacks it or the scope number, such as 7, is unknown.
  EXPECT_STREQ(QoUtRegGetString(1, "SOFTWARE\\QRV\\PYX\\4.0", "PYXHOME"), "");
  EXPECT_STREQ(QoUtRegGetString(7, "SOFTWARE\\QRV\\PYX\\4.0", "PYXHOME"), "");
  std::string longValue(300, 'v');
  EXPECT_EQ(QoUtRegSetString(1, "SOFTWARE\\QRV\\PYX\\4.0\\Pyxarion", "PYX_SHOW_CB_TOOL",
                             longValue.c_str()),
            0);
  // Key and value names are matched without regard to case, and all 300 characters must come back
  // uncut.
  EXPECT_EQ(
      std::string(QoUtRegGetString(1, "software\\qrv\\pyx\\4.0\\pyxarion", "PYX_SHOW_CB_TOOL")),
      longValue);
  // Scope 0 cannot be written: the call reports a failure and the old value stays readable.
  EXPECT_NE(QoUtRegSetString(0, "SOFTWARE\\QRV\\PYX\\4.0", "PYXHOME", "/x"), 0);
  EXPECT_STREQ(QoUtRegGetString(0, "SOFTWARE\\QRV\\PYX\\4.0", "PYXHOME"), "/opt/pyx");
  EXPECT_STREQ(QoUtRegGetString(1, "SOFTWARE\\QRV\\PYX\\4.0", "missing"), "");
  // The file paths are settings of the whole process, so without this reset later tests would go
  // on using this test's files.
  pyx::platform::configStoreResetForTest();
}

/*
 * Checks how a stored file name becomes a full path and how a full path shrinks back to a short
 * name, along with splitting a file name and reading the object name inside a file. Each search
 * test gets a scenario and separate temporary folders for the database, home, base and an extra
 * list, so the folder in a result tells which search step supplied it. A file must be written
 * before the search that should find it. The name goes in and out of a search, so the tests set it
 * anew whenever the wanted file changes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "QoDbTestTree.h"
#include "core/QoDbFile.h"

using namespace qodbtest;
namespace fs = std::filesystem;

namespace {

class DbFileTest : public DbTree {
 protected:
  void SetUp() override {
    DbTree::SetUp();
    Make("/Application/PYX/Scenario", "s1");
    W().database = db.path();
    W().home = home.path();
    fs::create_directories(home / "Dted");
    fs::create_directories(base / "data");
  }
  // Takes name by reference because a search may rewrite it. The object, base folder and argument
  // order are fixed here, so a test varies just the two flags, the subfolder and the folder list.
  std::string Find(std::string& name, int32_t useDb = 1, int32_t useHome = 1,
                   const char* sub = nullptr, QoTList* dirs = nullptr) {
    return QoDbFileFind(kScen, useDb, useHome, sub, dirs, name, base.path().c_str());
  }
  pyxtest::TempFolder db, home, base, extra;
};

TEST_F(DbFileTest, SearchOrder) {
  db.write("x.f", "db");
  base.write("x.f", "base");
  std::string name = "x.f";
  EXPECT_EQ(Find(name), db / "x.f");  // the database folder comes first
  // A hit in the database folder leaves the short name alone, while a hit in the base folder,
  // below, replaces it with the full path.
  EXPECT_EQ(name, "x.f");

  base.write("only.f", "base");
  name = "only.f";
  EXPECT_EQ(Find(name), base / "only.f");
  EXPECT_EQ(name, base / "only.f");  // the object now names the file it read

  // data\x.f is not under the database folder, but its base name is
  name = "data\\x.f";
  // SetUp left base/data empty, so the full relative name matches nothing and the hit must come
  // from the bare x.f.
  EXPECT_EQ(Find(name), db / "x.f");

  home.write("Dted/t.dt", "h");
  name = "t.dt";
  EXPECT_EQ(Find(name, 0, 1, "Dted"), home / "Dted/t.dt");
  name = "sub\\t.dt";
  EXPECT_EQ(Find(name, 0, 1, "Dted"), home / "Dted/t.dt");

  extra.write("l.f", "listed");
  QoErr err;
  // The entry points into the string owned by extra, so the list must not free it.
  QoTList* dirs = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
  QoUtListAddEntry(const_cast<char*>(extra.path().c_str()), dirs, err);
  name = "l.f";
  EXPECT_EQ(Find(name, 1, 1, nullptr, dirs), extra / "l.f");
  name = "none.f";
  EXPECT_EQ(Find(name, 1, 1, nullptr, dirs), "");
  QoUtListDelete(dirs, err);

  // a folder never counts, nor a missing object path
  fs::create_directories(db / "adir");
  name = "adir";
  EXPECT_EQ(Find(name), "");
  name = "x.f";
  EXPECT_EQ(QoDbFileFind(nullptr, 1, 1, nullptr, nullptr, name, base.path().c_str()), "");
  // absolute names as old files wrote them
  name = base / "only.f";
  EXPECT_EQ(Find(name, 0, 0), base / "only.f");
}

// A directory walk that moves the current directory does not change what is found.
TEST_F(DbFileTest, RelativeNamesIgnoreTheCurrentDirectory) {
  base.write("rel.f", "x");
  // This second rel.f would be the one found if the search went by the current directory.
  extra.write("rel.f", "y");
  fs::path old = fs::current_path();
  fs::current_path(extra.path());
  std::string name = "rel.f";
  std::string found = Find(name, 0, 0);
  // The current directory belongs to the whole process, so it is put back before anything is
  // checked.
  fs::current_path(old);
  EXPECT_EQ(found, base / "rel.f");
}

TEST_F(DbFileTest, ShortestNameFindsTheFileAgain) {
  home.write("Dted/t.dt", "h");
  const std::string full = home / "Dted/t.dt";
  const char* rel = QoDbFileRelName(kScen, 1, 1, "Dted", nullptr, full.c_str());
  EXPECT_STREQ(rel, "t.dt");
  std::string name = rel;
  EXPECT_EQ(Find(name, 1, 1, "Dted"), full);

  db.write("d.f", "d");
  const std::string dfull = db / "d.f";
  EXPECT_STREQ(QoDbFileRelName(kScen, 1, 0, nullptr, nullptr, dfull.c_str()), "d.f");
  // old files wrote backslashes
  std::string back = db.path() + "\\d.f";
  EXPECT_STREQ(QoDbFileRelName(kScen, 1, 0, nullptr, nullptr, back.c_str()), "d.f");

  const char* other = "/elsewhere/q.f";
  // Comparing pointers, not text: when no folder applies, the caller's own string comes back.
  EXPECT_EQ(QoDbFileRelName(kScen, 1, 1, nullptr, nullptr, other), other);
  // a folder whose name merely begins like the database folder is another folder
  std::string sibling = db.path() + "extra/q.f";
  EXPECT_EQ(QoDbFileRelName(kScen, 1, 0, nullptr, nullptr, sibling.c_str()), sibling.c_str());
  EXPECT_EQ(QoDbFileRelName(nullptr, 1, 0, nullptr, nullptr, other), other);

  QoErr err;
  QoTList* dirs = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
  QoUtListAddEntry(const_cast<char*>("/elsewhere"), dirs, err);
  // With both flags off, the list alone shortens the name: /elsewhere/q.f without /elsewhere is
  // q.f.
  EXPECT_STREQ(QoDbFileRelName(kScen, 0, 0, nullptr, dirs, other), "q.f");
  QoUtListDelete(dirs, err);
}

TEST(QoDbFileSplitName, Cases) {
  struct Case {
    const char* in;
    const char* path;
    const char* name;
    bool dot;
  } cases[] = {
      {"C:\\a\\b.sa", "C:\\a\\", "b", true},
      {"a/b.c.d", "a/", "b.c", true},
      {"/x/noext", "/x/", "noext", false},
      {"bare.txt", "", "bare", true},
  };
  for (const Case& c : cases) {
    char path[64];
    char name[64];
    std::strcpy(path, c.in);
    // The path buffer is input and output. For a/b.c.d it keeps a/, the name gets b.c because the
    // last dot counts, and the result is null when there is no dot.
    char* dot = QoDbFileSplitName(path, name);
    EXPECT_STREQ(path, c.path) << c.in;
    EXPECT_STREQ(name, c.name) << c.in;
    EXPECT_EQ(dot != nullptr, c.dot) << c.in;
  }
}

TEST(QoDbFileGetName, FirstNameWord) {
  pyxtest::TempFolder t;
  QoErr err;
  EXPECT_STREQ(
      QoDbFileGetName(t.write("a.sa", "pyx.v.4.0\r\nBEGIN Satellite\r\n\tname\tsat1\r\n").c_str(),
                      err),
      "sat1");
  EXPECT_EQ(err, 0u);
  // Names is a different word from name, and the closing NAME has no word after it to return.
  EXPECT_EQ(QoDbFileGetName(t.write("b.sa", "pyx.v.4.0\nNames x\nNAME").c_str(), err), nullptr);
  // A file that cannot be opened gives null without an error, while a null path, below, sets 3.
  EXPECT_EQ(QoDbFileGetName((t / "missing").c_str(), err), nullptr);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QoDbFileGetName(nullptr, err), nullptr);
  EXPECT_EQ(err, 3u);
}

}  // namespace

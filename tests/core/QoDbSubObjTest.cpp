/*
 * Saves small object trees to temporary folders, unloads them and loads them back, then compares
 * the objects, the files and the logged messages. Scenario files list their children by class, and
 * those children live in files of their own, so most tests either build a tree and save it or
 * write the files by hand and load them. Unloading comes between a save and the load that checks
 * it, because otherwise the old objects would answer for the new ones. The file writer that these
 * saves depend on is tested separately for failures halfway.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "QoDbTestTree.h"
#include "support/PyxTestPosts.h"

using namespace qodbtest;
namespace fs = std::filesystem;

namespace {

const std::string kSat = std::string(kScen) + "/Satellite/sat1";
// Built from kSat, which must stay above it: these strings are initialised in the order they are
// defined.
const std::string kSen = kSat + "/Sensor/sen1";
const std::string kFac = std::string(kScen) + "/Facility/fac1";

std::string Read(const std::string& p) { return pyxtest::TempFolder::read(p); }

class SubObjTest : public DbTree {
 protected:
  // Parents come before children, since a child's path runs through its parent. Bodies and notes
  // differ from object to object, so a mix-up on loading would be seen.
  void BuildTree() {
    Make("/Application/PYX/Scenario", "s1");
    Make(std::string(kScen) + "/Satellite", "sat1");
    Make(kSat + "/Sensor", "sen1");
    Make(std::string(kScen) + "/Facility", "fac1");
    Data(kScen)->body = "scen";
    Data(kSat)->body = "orbit";
    Data(kSen)->body = "cone";
    Data(kFac)->body = "site";
    Note(kSat) = "hello";
    Note(kSen) = "narrow";
  }
  pyxtest::TempFolder a, b;
};

TEST_F(SubObjTest, TreeRoundTripsThroughItsFiles) {
  BuildTree();
  ASSERT_EQ(SaveScenario(a.path()), 0u);
  const std::string scen = Read(a / "s1.sc");
  EXPECT_NE(scen.find("\nBEGIN SubObjects\n\nClass Facility\n\n\tfac1\n\nEND Class\n"),
            std::string::npos)
      << scen;
  EXPECT_NE(scen.find("\nClass Satellite\n\n\tsat1\n\nEND Class\n\nEND SubObjects\n"),
            std::string::npos);
  // the scenario has no children of the other allowed classes: no empty groups
  EXPECT_EQ(scen.find("Class Vehicle"), std::string::npos);
  EXPECT_NE(Read(a / "sat1.sa")
                .find("\nBEGIN Extensions\n    \n    BEGIN Note\n        Text hello\n"
                      "    END Note\n\nEND Extensions\n"),
            std::string::npos);
  ASSERT_TRUE(fs::exists(a / "sen1.sn"));

  Unload(kScen);
  // Unloading the scenario takes its children along, which proves that what exists later came from
  // the files.
  ASSERT_FALSE(Exists(kSat));
  // Clears the messages from building the tree, so the count of 3 below covers the load alone.
  W().log.clear();
  ASSERT_EQ(LoadScenario(a.path()), 0u);
  ASSERT_TRUE(Exists(kSen));
  EXPECT_EQ(Data(kSat)->body, "orbit");
  EXPECT_EQ(Data(kSen)->body, "cone");
  EXPECT_EQ(Data(kFac)->body, "site");
  EXPECT_EQ(Note(kSat), "hello");
  EXPECT_EQ(Note(kSen), "narrow");
  EXPECT_EQ(Count("MSG " + kSen), 3u);  // InitGfx, UiInitClassInfo, DrawGfx

  // Saving the loaded tree must give the same bytes, which also catches anything the checks above
  // do not look at.
  ASSERT_EQ(SaveScenario(b.path()), 0u);
  for (const char* f : {"s1.sc", "sat1.sa", "sen1.sn", "fac1.f"})
    EXPECT_EQ(Read(a / f), Read(b / f)) << f;
}

TEST_F(SubObjTest, ChildrenFlagsOfTheSaveRequest) {
  BuildTree();
  // The first flag writes the list of children, the second their files. With 1 and 0 the scenario
  // names sat1 but no sat1.sa appears.
  ASSERT_EQ(SaveScenario(a.path(), 1, 0), 0u);
  EXPECT_NE(Read(a / "s1.sc").find("\tsat1\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(a / "sat1.sa"));
  // Asking for the children's files without the list writes neither.
  ASSERT_EQ(SaveScenario(b.path(), 0, 1), 0u);
  EXPECT_EQ(Read(b / "s1.sc").find("SubObjects"), std::string::npos);
  EXPECT_FALSE(fs::exists(b / "sat1.sa"));
}

TEST_F(SubObjTest, QuickSaveListsWithoutSaving) {
  BuildTree();
  FILE* f = std::fopen((a / "q.txt").c_str(), "wb");
  QoErr err;
  // Writes the list straight to a stream without a save request, so there is nothing to say where
  // children's files would go, and none are written.
  QoDbSubObjSave(f, kScen, 0, err);
  std::fclose(f);
  EXPECT_EQ(err, 0u);
  EXPECT_NE(Read(a / "q.txt").find("\tfac1\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(a / "sat1.sa"));
  QoDbSubObjSave(nullptr, kScen, 0, err);
  EXPECT_EQ(err, 9000u);
}

// A sensor under a satellite whose file is bad: only the sensor goes, the satellite stays,
// and the next save still lists the sensor and leaves its file alone.
TEST_F(SubObjTest, FailedChildIsUnloadedAloneAndKeptInTheList) {
  BuildTree();
  ASSERT_EQ(SaveScenario(a.path()), 0u);
  // Spoils the sensor's version line after a good save, so the satellite's file still lists a
  // child that can no longer be loaded.
  a.write("sen1.sn", "not a version word\n");
  Unload(kScen);
  LoadScenario(a.path());
  EXPECT_TRUE(Exists(kSat));
  EXPECT_TRUE(Exists(kFac));
  EXPECT_FALSE(Exists(kSen));
  EXPECT_EQ(Data(kSat)->body, "orbit");
  // The satellite remembers the lost sensor's name. Without that, the save below would drop it
  // from the list and the user's file would be orphaned.
  EXPECT_EQ(QoDbSubObjKeptCount(kSat.c_str()), 1);

  ASSERT_EQ(SaveScenario(a.path()), 0u);
  EXPECT_NE(Read(a / "sat1.sa").find("\nClass Sensor\n\n\tsen1\n\nEND Class\n"), std::string::npos);
  // The sensor is listed but not loaded, so saving must not overwrite the file with an empty one.
  EXPECT_EQ(Read(a / "sen1.sn"), "not a version word\n");
}

TEST_F(SubObjTest, GroupWithoutEntriesAndUnknownExtensionBlocks) {
  // Covers several cases at once: an extension no loader knows, "begin note" in lower case, a
  // comment line holding a Class keyword, and a Satellite group without names.
  a.write("s1.sc",
          "pyx.v.4.0\n"
          "BEGIN Extensions\n  BEGIN Gone\n    Text ignored\n  END Gone\n"
          "  begin note\n    Text kept\n  END note\nEND Extensions\n"
          "BEGIN SubObjects\n# a comment Class Satellite x\n"
          "Class Satellite\nEND Class\nClass Facility\n  fac1\nEND Class\nEND SubObjects\n");
  a.write("fac1.f", "pyx.v.4.0\nBEGIN Body\n Value here\nEND Body\n");
  ASSERT_EQ(LoadScenario(a.path()), 0u);
  QoErr err;
  EXPECT_EQ(QoUtGetNumInst((std::string(kScen) + "/Satellite").c_str(), err), 0);
  EXPECT_EQ(Data(kFac)->body, "here");
  EXPECT_EQ(Note(kScen), "kept");
  // the block no loader claims is written back as it was, beside the class's own, and
  // survives a second round
  Data(kScen)->body = "scen";
  ASSERT_EQ(SaveScenario(b.path()), 0u);
  const std::string saved = Read(b / "s1.sc");
  EXPECT_NE(saved.find("    BEGIN Gone\n    Text ignored\n    END Gone\n"), std::string::npos)
      << saved;
  EXPECT_NE(saved.find("BEGIN Note\n        Text kept\n"), std::string::npos) << saved;
  Unload(kScen);
  ASSERT_EQ(LoadScenario(b.path()), 0u);
  pyxtest::TempFolder c;
  ASSERT_EQ(SaveScenario(c.path()), 0u);
  EXPECT_EQ(Read(c / "s1.sc"), saved);
}

// An old scenario: CR LF line ends, backslash folders, and a linked satellite whose
// absolute folder is gone but whose relative folder lies next to the scenario's.
TEST_F(SubObjTest, OldFileWithMovedLinkedChild) {
  const std::string root = std::string(PYX_TEST_DATA_DIR) + "/blocks/linked";
  ASSERT_EQ(LoadScenario(root + "/scen"), 0u);
  ASSERT_TRUE(Exists(kSat));
  EXPECT_EQ(Data(kSat)->body, "moved");
  EXPECT_EQ(Data(kFac)->body, "plain");
  // The absolute folder is tried first, exactly as written in the file, and the relative one after
  // it fails.
  EXPECT_EQ(Count("LOAD " + kSat + " C:\\Gone\\Mission\\sats"), 1u);
  ASSERT_EQ(W().links.count(kSat), 1u);
  EXPECT_EQ(W().links[kSat].second, "..\\sats");
  // The absolute half of the link now points to where the file was found, while the relative half
  // keeps its old spelling.
  EXPECT_TRUE(fs::equivalent(W().links[kSat].first, root + "/sats"));

  // the linked satellite is listed with its link and not written from here
  ASSERT_EQ(SaveScenario(a.path()), 0u);
  EXPECT_NE(Read(a / "s1.sc").find("\t>sat1\n\t\t>" + W().links[kSat].first + "\n\t\t>..\\sats\n"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(a / "sat1.sa"));
}

TEST_F(SubObjTest, LinkedChildNowhereToBeFound) {
  a.write("s1.sc",
          "pyx.v.4.0\nBEGIN SubObjects\nClass Satellite\n\t>sat1\n\t\t>/no/such/dir\n"
          "\t\t>../nor/this\nEND Class\nEND SubObjects\n");
  LoadScenario(a.path());
  EXPECT_FALSE(Exists(kSat));
  // With both folders missing the object goes away again: its link is removed, and the scenario is
  // told the child's name and the absolute folder.
  EXPECT_EQ(Count("UnLink " + kSat), 1u);
  EXPECT_EQ(Count(std::string("InvalidLinkDir ") + kScen + " sat1 /no/such/dir"), 1u);
}

TEST_F(SubObjTest, GenericVehicleTakesItsConcreteClass) {
  a.write("s1.sc", "pyx.v.4.0\nBEGIN SubObjects\nClass Vehicle\n\tv1\nEND Class\nEND SubObjects\n");
  // Both files carry the same base name. The body tells which was used: "generic" from v1.v or
  // "concrete" from v1.sa.
  a.write("v1.v", "pyx.v.4.0\nBEGIN Body\n Value generic\nEND Body\n");
  a.write("v1.sa", "pyx.v.4.0\nBEGIN Body\n Value concrete\nEND Body\n");
  ASSERT_EQ(LoadScenario(a.path()), 0u);
  EXPECT_FALSE(Exists(std::string(kScen) + "/Vehicle/v1"));
  const std::string v1 = std::string(kScen) + "/Satellite/v1";
  ASSERT_TRUE(Exists(v1));
  EXPECT_EQ(Data(v1)->body, "concrete");
  // The same three messages as for a child listed under its own class, and under the final path.
  EXPECT_EQ(Count("MSG " + v1), 3u);
}

// A NUL at the start of an extension name once made the message "Load" + name + "Ext" read
// as plain "Load", and the object loaded its own file again and again.
TEST_F(SubObjTest, ExtensionNameWithANulStopsTheFile) {
  pyxtest::CapturePosts(false);
  fs::copy_file(std::string(PYX_TEST_DATA_DIR) + "/core/NulExtensionName.sc", a / "s1.sc");
  LoadScenario(a.path());
  // One load in all, the scenario's own: the refused name sent no further load message.
  EXPECT_EQ(Count("LOAD "), 1u);
  const auto& posts = pyxtest::Posts();
  ASSERT_EQ(posts.size(), 3u);
  EXPECT_EQ(posts[0].code, 9003u);
  EXPECT_EQ(posts[1].text, a / "s1.sc" + ": line 3");
  QoUtErrorResetForTest();
}

TEST_F(SubObjTest, OverlongExtensionNameIsPassedOver) {
  pyxtest::CapturePosts(false);
  // One character over the limit. Refusing such a name costs its own block, unlike a NUL, which
  // stops the whole file, so the Note after it is still read.
  const std::string name(QO_DB_NAME_MAX + 1, 'N');
  a.write("s1.sc", "pyx.v.4.0\nBEGIN Extensions\n  BEGIN " + name + "\n    Text lost\n  END " +
                       name + "\n  BEGIN Note\n    Text kept\n  END Note\nEND Extensions\n");
  ASSERT_EQ(LoadScenario(a.path()), 0u);
  EXPECT_EQ(Note(kScen), "kept");
  const auto first = pyxtest::FirstPosts();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].code, 9003u);
  EXPECT_TRUE(pyxtest::Posted(a / "s1.sc" + ": line 3"));
  QoUtErrorResetForTest();
}

TEST_F(SubObjTest, NullArguments) {
  QoErr err;
  QoTLoadRequest req{kScen, "/tmp", 0, 0};
  QoDbSubObjLoad(nullptr, kScen, &req, err);
  EXPECT_EQ(err, 9000u);
  // The load request travels as a plain word here, the way a message argument does, and the
  // refused call returns 0.
  EXPECT_EQ(QoDbExtLoad(nullptr, reinterpret_cast<QoWord>(&req), err), 0);
  EXPECT_EQ(err, 9000u);
  QoDbExtSave(nullptr, stdout, err);
  EXPECT_EQ(err, 9000u);
  QoDbSubObjSaveTree(stdout, kScen, nullptr, err);
  EXPECT_EQ(err, 9000u);
}

TEST(QoDbSaveFile, FailedWriteKeepsTheOldFile) {
  pyxtest::TempFolder t;
  const std::string p = t.write("x.sc", "old\n");
  QoErr err;
  // The writer decides the outcome through its error argument. "half" has already gone to the
  // stream when it reports 5001, yet the old content must survive.
  QoDbSaveFile(
      p.c_str(),
      [](FILE* f, QoErr& e) {
        std::fputs("half", f);
        e = 5001;
      },
      err);
  EXPECT_EQ(err, 5001u);
  EXPECT_EQ(pyxtest::TempFolder::read(p), "old\n");
  // err still holds 5001 from the failed save, so the 0 checked below shows that this save set it.
  QoDbSaveFile(
      p.c_str(),
      [](FILE* f, QoErr& e) {
        e = 0;
        std::fputs("new\n", f);
      },
      err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(pyxtest::TempFolder::read(p), "new\n");
  // a folder that does not exist: nothing written, an error that names the file and why
  pyxtest::CapturePosts();
  QoDbSaveFile((t / "no/such/x.sc").c_str(), [](FILE*, QoErr& e) { e = 0; }, err);
  EXPECT_EQ(err, 16u);
  ASSERT_EQ(pyxtest::Posts().size(), 3u);
  EXPECT_EQ(pyxtest::Posts()[1].text, t / "no/such/x.sc");
  EXPECT_EQ(pyxtest::Posts()[2].text, "cannot be written: No such file or directory");
  QoUtErrorResetForTest();
  size_t files = 0;
  for (auto& e : fs::directory_iterator(t.path())) files += e.is_regular_file();
  // Just x.sc remains, so neither failed save left a partial file behind.
  EXPECT_EQ(files, 1u);
}

}  // namespace

namespace {

// A listing whose names are no object names: each is passed over with a message naming it,
// the rest loads, and the scenario saves and loads again to the same file.
TEST_F(SubObjTest, ListedNamesThatAreNoObjectNamesArePassedOver) {
  BuildTree();
  ASSERT_EQ(SaveScenario(a.path()), 0u);
  std::string sc = Read(a / "s1.sc");
  // Inserting in front of fac1 puts the bad names inside the Facility group, with a good name
  // after them to show that loading goes on.
  const size_t at = sc.find("\tfac1\n");
  ASSERT_NE(at, std::string::npos) << sc;
  // The last one would reach the existing satellite if the name were simply joined to the class
  // path.
  const char* const bad[] = {"a;b", "..", "x/y", "e\xff", "../Satellite/sat1"};
  std::string listed;
  for (const char* n : bad) listed += std::string("\t") + n + "\n";
  sc.insert(at, listed);
  a.write("s1.sc", sc);
  Unload(kScen);
  {
    // The tap lives in its own block, so it covers this load and not the saves and loads after it.
    pyxtest::MessageTap tap;
    LoadScenario(a.path());
  }
  EXPECT_TRUE(Exists(kFac));
  EXPECT_TRUE(Exists(kSat));
  QoErr err;
  EXPECT_EQ(QoUtGetNumInst((std::string(kScen) + "/Facility").c_str(), err), 1);
  for (const char* n : bad) {
    const std::string want =
        std::string("the Facility '") + n + "' listed in its file in " + a.path();
    EXPECT_TRUE(pyxtest::ToldSome(want)) << want;
  }
  ASSERT_EQ(SaveScenario(b.path()), 0u);
  const std::string saved = Read(b / "s1.sc");
  // A refused name is dropped from the next save, unlike a child whose file failed to load, which
  // stays listed.
  EXPECT_EQ(saved.find("a;b"), std::string::npos) << saved;
  Unload(kScen);
  ASSERT_EQ(LoadScenario(b.path()), 0u);
  EXPECT_EQ(Data(kFac)->body, "site");
  pyxtest::TempFolder c;
  ASSERT_EQ(SaveScenario(c.path()), 0u);
  EXPECT_EQ(Read(c / "s1.sc"), saved);
}

}  // namespace

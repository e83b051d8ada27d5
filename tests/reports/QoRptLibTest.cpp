// The style library: both trees, exclusions, the filter, names and folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "RptStyleSupport.h"

namespace {

namespace fs = std::filesystem;

// A style file of the class whose elements name the services; extra lines go into the
// section.
std::string StyleText(const std::string& cls, const std::vector<std::string>& services,
                      const std::string& extra = "") {
  // The class is independent of the folder the file goes into, so a test can put a "Star" file
  // into the Satellite folder. The extra lines land ahead of the Service lines.
  std::string t =
      "pyx.v.4.0\n\nBEGIN ReportStyle\n\nBEGIN ClassId\n\tClass\t\t" + cls +
      "\nEND ClassId\n\nBEGIN Header\n\tNumSections\t\t1\nEND Header\n\nBEGIN Section\n" + extra;
  for (const auto& s : services) t += "\tService\t\t" + s + "\n";
  return t + "END Section\nEND ReportStyle\n";
}

// Tests write style files below the two folders of rpttest::AppFolders() and compare what the
// library lists, makes or deletes there. SystemDir() and UserDir() are worked out anew at each
// call, so they follow a test that changes AppFolders() midway.
class StyleLib : public rpttest::StyleWorld {
 protected:
  std::string SystemDir() const { return rpttest::AppFolders().home + "/PyxData/Styles"; }
  std::string UserDir() const { return rpttest::AppFolders().user + "/Styles"; }
  static void Write(const std::string& path, const std::string& text) {
    // fopen makes no folders, so the class folder has to exist first. Mode "wb" then keeps a
    // "\r\n" in the text as it stands.
    fs::create_directories(fs::path(path).parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  // "name@directory" of each listed style.
  std::vector<std::string> List(int32_t kind, int32_t filter = 0) {
    QoErr err;
    QoTList* list = QoRptListStyles(DataOf(rpttest::kSat), kind, filter, err);
    std::vector<std::string> out;
    for (int32_t i = 0; list && i < list->count; ++i) {
      auto* r = static_cast<QoTRptStyleRef*>(list->entries[i]);
      // Only the exact system Satellite folder gives "@system"; whatever else comes back is marked
      // "@user".
      const std::string dir = r->Directory;
      out.push_back(std::string(r->Name) +
                    (dir == SystemDir() + "/Satellite" ? "@system" : "@user") + r->Suffix);
    }
    if (list) QoUtListDelete(list, err);
    return out;
  }
  static std::vector<std::string> Tree(const std::string& dir) {
    std::vector<std::string> out;
    if (!fs::exists(dir)) return out;
    for (auto& e : fs::recursive_directory_iterator(dir)) out.push_back(e.path().string());
    // Directory order is unspecified, so two snapshots can be compared only when sorted.
    std::sort(out.begin(), out.end());
    return out;
  }
};

// Listed names are in display form: Best_Orbit.rst appears as "Best Orbit", and its two copies
// give one entry. The files that must stay out have a blank in the file name, a service nobody
// knows, or the class Star.
TEST_F(StyleLib, BothTreesAreMergedSortedAndTheUsersCopyWinsAName) {
  const std::string sys = SystemDir() + "/Satellite/";
  const std::string usr = UserDir() + "/Satellite/";
  const std::string ok = StyleText("Satellite", {"CartPos"});
  Write(sys + "Best_Orbit.rst", ok);
  Write(usr + "Best_Orbit.rst", ok);  // the user's saved copy hides the installation's
  Write(sys + "Zenith.rst", ok);
  Write(usr + "Apogee.rst", ok);
  Write(usr + "Best Orbit2.rst", ok);  // a blank is no file name
  Write(usr + "Unknown.rst", StyleText("Satellite", {"CartPos", "NoSuchService"}));
  Write(usr + "Wrong_Class.rst", StyleText("Star", {"CartPos"}));
  Write(usr + "Plot.rsg", ok);
  EXPECT_EQ(
      List(QO_RPT_KIND_REPORT),
      (std::vector<std::string>{"Apogee@user.rst", "Best Orbit@user.rst", "Zenith@system.rst"}));
  EXPECT_EQ(List(QO_RPT_KIND_GRAPH), (std::vector<std::string>{"Plot@user.rsg"}));
  // With neither tree on disk the library returns null, not an empty list. List() turns both into
  // an empty vector, so the call is made directly here.
  fs::remove_all(UserDir());
  fs::remove_all(SystemDir());
  QoErr err;
  EXPECT_EQ(QoRptListStyles(DataOf(rpttest::kSat), QO_RPT_KIND_REPORT, 0, err), nullptr);
}

TEST_F(StyleLib, ExclusionsOfEitherTreeHideTheStyleOfTheirKindInBothTrees) {
  const std::string ok = StyleText("Satellite", {"CartPos"});
  Write(SystemDir() + "/Satellite/Best_Orbit.rst", ok);
  Write(SystemDir() + "/Satellite/Best_Orbit.rsg", ok);
  Write(UserDir() + "/Satellite/Mine.rst", ok);
  Write(UserDir() + "/Satellite/Keep.rst", ok);
  // The first line ends in "\r\n", and the carriage return must not become part of the name. The
  // second names Keep for the class Facility, so the Satellite style of that name stays listed.
  Write(SystemDir() + "/excludes", "REPORT Satellite Best Orbit\r\nREPORT Facility Keep\n");
  Write(UserDir() + "/excludes", "REPORT Satellite   Mine\n");
  EXPECT_EQ(List(QO_RPT_KIND_REPORT), (std::vector<std::string>{"Keep@user.rst"}));
  EXPECT_EQ(List(QO_RPT_KIND_GRAPH), (std::vector<std::string>{"Best Orbit@system.rsg"}));
}

TEST_F(StyleLib, TheFilterKeepsUsableReportsAndTimeGraphs) {
  struct Case {
    const char* file;
    std::string extra;
    bool listed;
  };
  // A PropMask of 258 alone drops a report, but a 2 beside it, or no mask at all, keeps it. A
  // graph with StyleType 1 is kept, yet a 1 that follows a 0 does not bring the file back.
  const Case cases[] = {
      {"Two_Masks.rst", "\tPropMask\t\t2\n\tPropMask\t\t258\n", true},
      {"Repeats_Only.rst", "\tPropMask\t\t258\n", false},
      {"No_Mask.rst", "", true},
      {"Time_Graph.rsg", "\tStyleType\t\t1\n", true},
      {"Other_Graph.rsg", "\tStyleType\t\t0\n\tStyleType\t\t1\n", false},
  };
  for (const Case& c : cases)
    Write(UserDir() + "/Satellite/" + c.file, StyleText("Satellite", {"CartPos"}, c.extra));
  EXPECT_EQ(List(QO_RPT_KIND_REPORT, 1),
            (std::vector<std::string>{"No Mask@user.rst", "Two Masks@user.rst"}));
  EXPECT_EQ(List(QO_RPT_KIND_GRAPH, 1), (std::vector<std::string>{"Time Graph@user.rsg"}));
  EXPECT_EQ(List(QO_RPT_KIND_REPORT, 0).size(), 3u);
}

TEST_F(StyleLib, ExclusionsAreWrittenOnceToTheUsersFolderAndRemovedWithoutAddingBlanks) {
  Write(SystemDir() + "/Satellite/Sys.rst", StyleText("Satellite", {"CartPos"}));
  Write(SystemDir() + "/excludes", "GRAPH Satellite Old\n");
  // The snapshot is taken once the installation's files are in place. It holds paths only, so the
  // text of the installation's excludes file is compared separately at the end.
  const auto installBefore = Tree(rpttest::AppFolders().home);
  QoErr err;
  const QoWord sat = DataOf(rpttest::kSat);
  QoRptWriteExcludes(sat, QO_RPT_KIND_REPORT, "Best Orbit", err);
  EXPECT_EQ(err, 0u);
  QoRptWriteExcludes(sat, QO_RPT_KIND_REPORT, "Best Orbit", err);
  QoRptWriteExcludes(sat, QO_RPT_KIND_GRAPH, "Old", err);  // the installation hides it already
  QoRptWriteExcludes(sat, QO_RPT_KIND_GRAPH, "Plot", err);
  // Sys lies in the installation, but its exclusion goes into the user's file like the others. As
  // it is the only style on disk, the list is empty afterwards.
  QoRptWriteExcludes(sat, QO_RPT_KIND_REPORT, "Sys", err);
  const std::string file = UserDir() + "/excludes";
  EXPECT_EQ(pyxtest::TempFolder::read(file),
            "REPORT Satellite Best Orbit\nGRAPH Satellite Plot\nREPORT Satellite Sys\n");
  EXPECT_EQ(List(QO_RPT_KIND_REPORT), std::vector<std::string>{});
  // rewrites keep one blank between the words
  QoRptRemoveExclude(sat, QO_RPT_KIND_GRAPH, "Plot", err);
  QoRptRemoveExclude(sat, QO_RPT_KIND_REPORT, "Sys", err);
  EXPECT_EQ(pyxtest::TempFolder::read(file), "REPORT Satellite Best Orbit\n");
  QoRptRemoveExclude(sat, QO_RPT_KIND_REPORT, "Best_Orbit", err);  // file form is accepted
  EXPECT_EQ(pyxtest::TempFolder::read(file), "");
  QoRptRemoveExclude(sat, QO_RPT_KIND_GRAPH, "Old", err);
  EXPECT_EQ(Tree(rpttest::AppFolders().home), installBefore);  // the installation is never written
  EXPECT_EQ(pyxtest::TempFolder::read(SystemDir() + "/excludes"), "GRAPH Satellite Old\n");
}

TEST_F(StyleLib, NewClassFoldersAreMadeInTheUsersTreeOnly) {
  QoErr err;
  // With 0 the call returns the path in the installation's tree without making it; with 1, further
  // down, it takes the user's tree and makes the folder.
  char* sys = QoRptMakeStyleDir("Satellite", 0, err);
  EXPECT_EQ(std::string(sys), SystemDir() + "/Satellite");
  EXPECT_FALSE(fs::exists(sys));
  char* made = QoRptMakeStyleDir("Satellite", 1, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(std::string(made), UserDir() + "/Satellite");
  EXPECT_TRUE(fs::is_directory(made));
  EXPECT_FALSE(fs::exists(rpttest::AppFolders().home));
  QoRptGetSystemStyleDir(1, err);
  EXPECT_EQ(err, static_cast<QoErr>(-1));
  char* cls = QoRptGetClassStyleDir(rpttest::kSat, err);
  EXPECT_STREQ(cls, made);
  for (char* p : {sys, made, cls}) QoMMemFree(p, err);
}

TEST_F(StyleLib, AUserFolderThatCannotBeMadeIsReportedAndNothingIsWritten) {
  // the per-user folder is a plain file, so nothing can be made below it
  rpttest::AppFolders().user = tmp.write("not-a-folder", "x");
  QoRptLibResetForTest();
  QoErr err;
  char* dir = QoRptMakeStyleDir("Satellite", 1, err);
  EXPECT_EQ(err, static_cast<QoErr>(-1));
  // Making the folder has already failed once, so the posts are cleared to make sure the message
  // found below comes from QoRptWriteExcludes.
  pyxtest::Posts().clear();
  QoRptWriteExcludes(DataOf(rpttest::kSat), QO_RPT_KIND_REPORT, "Best Orbit", err);
  EXPECT_EQ(err, QO_RPT_ERR_OPEN);
  EXPECT_TRUE(pyxtest::Posted(UserDir()));
  EXPECT_EQ(pyxtest::TempFolder::read(rpttest::AppFolders().user), "x");
  EXPECT_FALSE(fs::exists(rpttest::AppFolders().home));
  QoMMemFree(dir, err);
}

TEST_F(StyleLib, DeletingRemovesAUserStyleButNeverOneOfTheInstallation) {
  const std::string text = StyleText("Satellite", {"CartPos"});
  Write(SystemDir() + "/Satellite/Best_Orbit.rst", text);
  Write(UserDir() + "/Satellite/Best_Orbit.rst", text);
  std::string sysDir = SystemDir() + "/Satellite", usrDir = UserDir() + "/Satellite";
  QoErr err;
  for (std::string* d : {&sysDir, &usrDir}) {
    // The ref carries the display name while the file is Best_Orbit.rst, so the delete call has to
    // find the file form itself. Its members only borrow text, so it is not passed to
    // QoRptStyleRefFree.
    QoTRptStyleRef ref{d->data(), const_cast<char*>("Best Orbit"), const_cast<char*>(".rst")};
    QoRptDeleteStyleFile(&ref, err);
  }
  EXPECT_TRUE(fs::exists(sysDir + "/Best_Orbit.rst"));
  EXPECT_FALSE(fs::exists(usrDir + "/Best_Orbit.rst"));
}

TEST_F(StyleLib, UniqueNamesCountUpBehindTheFileForm) {
  const std::string dir = UserDir() + "/Satellite";
  // Empty files will do, since only the names taken on disk matter: My_Style and My_Style1 exist,
  // so 2 is the first free number.
  Write(dir + "/My_Style.rst", "");
  Write(dir + "/My_Style1.rst", "");
  QoErr err;
  QoTRptStyleRef* ref = QoRptStyleRefNew(dir.c_str(), "My Style", ".rst", err);
  QoRptUniqueStyleName(ref, err);
  EXPECT_STREQ(ref->Name, "My Style2");
  // No file was made in between, so the second call must keep the name and not append another
  // number.
  QoRptUniqueStyleName(ref, err);
  EXPECT_STREQ(ref->Name, "My Style2");  // already free
  QoRptStyleRefFree(ref, err);
}

TEST(StyleNames, ValidityAndConversion) {
  struct Case {
    const char* text;
    int32_t display, file;
  };
  // A blank fits only the display form and an underscore only the file form; a name with neither
  // passes as both. Empty, null, dotted and slashed names pass as neither.
  for (Case c : {Case{"My Style-2", 1, 0}, Case{"My_Style-2", 0, 1}, Case{"Plain", 1, 1},
                 Case{"", 0, 0}, Case{nullptr, 0, 0}, Case{"a.b", 0, 0}, Case{"a/b", 0, 0}}) {
    EXPECT_EQ(QoRptStyleNameValid(c.text), c.display) << (c.text ? c.text : "(none)");
    EXPECT_EQ(QoRptStyleFileNameValid(c.text), c.file) << (c.text ? c.text : "(none)");
  }
  char* out = nullptr;
  // Mode 1 turns blanks into underscores. The way back with 0 cannot tell which ones were there
  // before, so "A B_C" ends as "A B C".
  QoRptStyleNameConvert("A B_C", &out, 1);
  EXPECT_STREQ(out, "A_B_C");
  char* same = out;
  QoRptStyleNameConvert(out, &out, 0);  // the very text: in place
  EXPECT_EQ(out, same);
  EXPECT_STREQ(out, "A B C");
  char* copy = nullptr;
  QoRptStyleNameConvert(out, &copy, 7);
  EXPECT_STREQ(copy, "A B C");
  EXPECT_NE(copy, out);
  QoErr err;
  QoMMemFree(out, err);
  QoMMemFree(copy, err);
}

// Environment values set for one test.
class ScopedEnv {
 public:
  // The old value is copied because setenv may invalidate the pointer from getenv. had_ tells an
  // unset variable from an empty one, so the destructor can unset it again.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v, had_ = true;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_)
      ::setenv(name_, old_.c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// The folder is chosen at the first call and then kept, so a change on disk shows only after
// QoRptLibResetForTest(). The steps add folders in rising order of preference: home, documents,
// database.
TEST_F(StyleLib, TheDatabaseFolderFallsBackToDocumentsThenHome) {
  const std::string home = tmp.path() + "/home";
  const std::string docs = tmp.path() + "/docs";
  fs::create_directories(home);
  ScopedEnv h("HOME", home);
  ScopedEnv d("XDG_DOCUMENTS_DIR", docs);
  // no database folder, no documents folder: home
  EXPECT_EQ(std::string(QoRptGetDatabaseDir()), home);
  fs::create_directories(docs);
  EXPECT_EQ(std::string(QoRptGetDatabaseDir()), home);  // cached for the process
  QoRptLibResetForTest();
  EXPECT_EQ(std::string(QoRptGetDatabaseDir()), docs);
  fs::create_directories(rpttest::AppFolders().database);
  QoRptLibResetForTest();
  EXPECT_EQ(std::string(QoRptGetDatabaseDir()), rpttest::AppFolders().database);
}

}  // namespace

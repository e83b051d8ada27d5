// The document commands with scripted boxes and file dialogs: naming and placing new
// objects, loading chosen files, the quit questions, saving as, defaults, renaming in a file.
#include <sys/stat.h>
#include <unistd.h>

#include "UiWorld.h"

namespace {

using uitest::Count;
using uitest::CountPrefix;
using uitest::Sent;

// Adds helpers that do what the class bar and the file dialog would: make an object under a given
// path, and fill in the request that goes with the chosen files.
class Documents : public uitest::UiWorld {
 protected:
  QoTUiClassInfo* Info(const char* cls) { return view->ClassInfo(cls); }
  // Makes an object of cls for the selected path under and returns the path it got. sibling is set
  // to 0 when the object went under that path and to 1 when it went beside it. A null path becomes
  // an empty string, so the caller's comparison fails instead of crashing.
  std::string NewName(const std::string& under, const char* cls, int& sibling) {
    QoErr err = 0;
    const QoWord d = QoUiCreateObject(under.c_str(), Info(cls), sibling, err);
    // EXPECT and not ASSERT, because the fatal form can only be used in a function that returns
    // void.
    EXPECT_EQ(err, 0u);
    QoErr e = 0;
    char* p = QoUtGetInstPath(d, e);
    std::string s = p ? p : "";
    QoMMemFree(p, e);
    return s;
  }
  // Builds the request as if selected were the current item. parentItem stays null when the path
  // has no item or the item has no parent.
  QoTUiFileRequest Request(const std::string& selected) {
    QoTUiFileRequest r;
    r.objData = Data(selected);
    r.item = Item(selected);
    r.parentItem = r.item ? r.item->parent : nullptr;
    r.suffixes = QoUiCollectSuffixes(selected.c_str(), 1);
    return r;
  }
};

TEST_F(Documents, NewObjectsAreNamedByClassCounterSkippingNamesInTheBrowser) {
  Populate();
  int sibling = -1;
  EXPECT_EQ(NewName(kSc, "Target", sibling), P("Target/Target1"));
  EXPECT_EQ(sibling, 0);
  // The first target was not added to the tree, yet the second does not get its name again: the
  // counter itself moves on.
  EXPECT_EQ(NewName(kSc, "Target", sibling), P("Target/Target2"));
  // an object named Satellite1 anywhere in the browser is skipped
  Obj(P("Facility/Satellite1"));
  // The name search looks in the browser, so the object needs an item there. It is a facility,
  // which shows that the class does not matter when a name is skipped.
  view->AddTreeObject(Item(kSc), Data(P("Facility/Satellite1")), false);
  EXPECT_EQ(NewName(kSc, "Satellite", sibling), P("Satellite/Satellite2"));
}

TEST_F(Documents, NewObjectGoesUnderTheSelectionOrBesideIt) {
  Populate();
  // A sensor fits under Sat1, so sibling is 0; a facility does not, so it goes to the scenario
  // beside Sat1 and sibling is 1. The order of the rows matters: the last facility is number 2
  // because the row before made number 1.
  struct Case {
    std::string selected;
    const char* cls;
    std::string path;
    int sibling;
  } cases[] = {
      {P("Satellite/Sat1"), "Sensor", P("Satellite/Sat1/Sensor/Sensor1"), 0},
      {P("Satellite/Sat1"), "Facility", P("Facility/Facility1"), 1},
      {kSc, "Facility", P("Facility/Facility2"), 0},
  };
  for (const Case& c : cases) {
    int sibling = -1;
    EXPECT_EQ(NewName(c.selected, c.cls, sibling), c.path) << c.cls;
    EXPECT_EQ(sibling, c.sibling) << c.cls;
    // it was told it is new: graphics made and drawn
    EXPECT_EQ(Count("InitGfx " + c.path), 1) << c.path;
  }
  // through the class bar: the object appears selected under the right item
  view->Select(Item(P("Satellite/Sat1")));
  // Takes the place from the current selection. A target cannot go under Sat1, so it must appear
  // under the scenario, next to Sat1.
  QoUiNewObject(Info("Target"));
  ASSERT_NE(Item(P("Target/Target1")), nullptr);
  EXPECT_EQ(Item(P("Target/Target1"))->parent, Item(kSc));
  EXPECT_EQ(view->CurrentPath(), P("Target/Target1"));
}

TEST_F(Documents, ChosenFilesLoadByTheirSuffixAndAskAboutTheRest) {
  Populate();
  // The file name gives the object its name unless a NAME line in the file gives another: c.sa
  // makes c, while sat9.sa makes alpha. Sat1.sa clashes with the satellite that Populate made.
  const std::string dir = root + "/files";
  apptest::WriteFile(dir + "/a.sa", "Name a\n");
  apptest::WriteFile(dir + "/noext", "x\n");
  apptest::WriteFile(dir + "/c.sa", "x\n");
  apptest::WriteFile(dir + "/d.SA", "x\n");
  apptest::WriteFile(dir + "/sat9.sa",
                     "pyx.v.4.0\nBEGIN Satellite\n    NAME alpha\nEND Satellite\n");
  apptest::WriteFile(dir + "/Sat1.sa", "x\n");
  apptest::WriteFile(dir + "/e.f", "x\n");
  apptest::WriteFile(dir + "/up.sa",
                     "pyx.v.4.0\nBEGIN Satellite\n    NAME ../Facility/e\nEND Satellite\n");
  apptest::WriteFile(dir + "/semi.sa", "pyx.v.4.0\nBEGIN Satellite\n    NAME a;b\nEND Satellite\n");
  apptest::WriteFile(dir + "/ff.sa", "pyx.v.4.0\nBEGIN Satellite\n    NAME s\xff\nEND Satellite\n");
  // loaded is the number of files the call reports, made lists paths below the scenario, and boxes
  // must match in full and in order. The rows share one world, so a and c stay loaded after the
  // first. The count in a message is of the files still to come: with noext second of three, one
  // remains. For the last file there is nothing to continue with, so the text differs.
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::deque<int> answers;
    int loaded;
    std::vector<std::string> made;
    std::vector<std::string> boxes;
  } cases[] = {
      {"second without an extension",
       {"a.sa", "noext", "c.sa"},
       {QO_UI_OK},
       2,
       {"Satellite/a", "Satellite/c"},
       {"'noext' may not be loaded.|Continue loading remaining 1 files?"}},
      {"Cancel stops",
       {"noext", "c.sa"},
       {QO_UI_CANCEL},
       0,
       {},
       {"'noext' may not be loaded.|Continue loading remaining 1 files?"}},
      {"wrong case, last",
       {"d.SA"},
       {},
       0,
       {},
       {"'d.SA' may not be loaded.|Press OK to continue."}},
      {"NAME keyword", {"sat9.sa"}, {}, 1, {"Satellite/alpha"}, {}},
      {"already loaded", {"Sat1.sa"}, {}, 0, {}, {"Sat1 is already loaded!|"}},
      {"a facility beside the satellite", {"e.f"}, {}, 1, {"Facility/e"}, {}},
      // a Name no object may hold is refused, naming it and the file
      {"a Name that climbs",
       {"up.sa"},
       {},
       0,
       {},
       {"Instance name '../Facility/e' is invalid!|It is the Name of \"" + dir + "/up.sa\""}},
      {"a Name with ;",
       {"semi.sa"},
       {},
       0,
       {},
       {"Instance name 'a;b' is invalid!|It is the Name of \"" + dir + "/semi.sa\""}},
      {"a Name with 0xFF",
       {"ff.sa"},
       {},
       0,
       {},
       {"Instance name 's\xff' is invalid!|It is the Name of \"" + dir + "/ff.sa\""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> files;
    for (const auto& f : c.files) files.push_back(dir + "/" + f);
    ui.answers = c.answers;
    ui.boxes.clear();
    // chosen with a satellite selected: facilities go beside it, satellites too
    const int n = QoUiLoadChosenFiles(files, Request(P("Satellite/Sat2")));
    EXPECT_EQ(n, c.loaded) << c.name;
    EXPECT_EQ(ui.boxes, c.boxes) << c.name;
    for (const auto& m : c.made) {
      EXPECT_NE(Data(P(m)), 0) << c.name << " " << m;
      EXPECT_NE(Item(P(m)), nullptr) << c.name << " " << m;
      // The load message names the folder, not the file, and must be sent once for each object.
      EXPECT_EQ(Count("LOAD " + P(m) + " " + dir), 1) << c.name;
    }
  }
  // a file that cannot be read is refused before anything is made
  std::string newPath;
  QoErr err = 0;
  // Called directly with a name of its own, zz, so that the absence of Satellite/zz below shows
  // the file is checked before the object is made.
  QoUiLoadObjectFile("zz", "Satellite", (dir + "/missing.sa").c_str(), dir.c_str(), kSc, Item(kSc),
                     1, 0, 0, 0, newPath, err);
  EXPECT_EQ(err, static_cast<QoErr>(-1));
  EXPECT_EQ(ui.boxes.back(), "Permission denied!|Unable to read \"" + dir + "/missing.sa\"");
  EXPECT_EQ(Data(P("Satellite/zz")), 0);
}

TEST_F(Documents, SuffixTableOffersShownAndVehicleClassesButNotAccess) {
  Populate();
  const auto table = QoUiCollectSuffixes(kSc, 0);
  std::vector<std::string> got;
  // Class and suffix are joined into one string, so that a wrong pairing shows up as well as a
  // wrong order.
  for (auto& [c, s] : table) got.push_back(c + s);
  // Vehicle can be loaded although the tree does not show it. Sensor, whose objects sit under a
  // satellite, is not offered for the scenario.
  EXPECT_EQ(got, (std::vector<std::string>{"Facility.f", "Satellite.sa", "Target.t", "Vehicle.v"}));
}

TEST_F(Documents, QuitAsksOnlyWithALoadedScenarioThatNeedsSaving) {
  // The first row must stay first: it needs a world without a scenario, and once a later row has
  // called Populate nothing unloads it. That row also shows that a pending save alone raises no
  // question.
  struct Case {
    bool scenario;
    int needSave;
    std::deque<int> answers;
    int result;
    std::vector<std::string> boxes;
  } cases[] = {
      {false, 1, {}, 1, {}},
      {true, 0, {}, 1, {}},
      {true, 1, {QO_UI_CANCEL}, 0, {"QUIT! Are You Sure?|All unsaved data will be lost!"}},
      {true, 1, {QO_UI_OK}, 1, {"QUIT! Are You Sure?|All unsaved data will be lost!"}},
  };
  for (const Case& c : cases) {
    if (c.scenario && !Data(kSc)) Populate();
    if (!view) MakeView();
    // Sets, through a reference, the answer given when the shell asks whether anything needs
    // saving.
    uitest::NeedSaveAnswer() = c.needSave;
    ui.answers = c.answers;
    ui.boxes.clear();
    QoErr err = 0;
    EXPECT_EQ(QoUiConfirmQuit(err), c.result);
    EXPECT_EQ(ui.boxes, c.boxes);
  }
  // a yes began the shutdown: the loop is told to end
  EXPECT_TRUE(pyx::CurrentEventLoop().QuitPending());
}

TEST_F(Documents, SaveAsUnderAnotherNameRenamesAndAsksBeforeReplacing) {
  Populate();
  const std::string dir = root + "/saved";
  std::filesystem::create_directories(dir);
  QoTUiFileRequest req = Request(P("Satellite/Sat2"));
  // Replaces the collected suffixes, so that .sa is the only one on offer.
  req.suffixes = {{"Satellite", ".sa"}};
  // a new name: renamed, then saved there
  EXPECT_EQ(QoUiSaveAsChosenFile({dir + "/Renamed.sa"}, req), 1);
  EXPECT_NE(Data(P("Satellite/Renamed")), 0);
  EXPECT_EQ(Item(P("Satellite/Renamed"))->text, "Renamed");
  EXPECT_EQ(Count("SAVE " + P("Satellite/Renamed") + " " + dir), 1);
  // the same name over the existing file asks; Cancel keeps it
  ui.answers = {QO_UI_CANCEL};
  ui.boxes.clear();
  // The first save left Renamed.sa on disk, so the same call now finds a file to replace. A Cancel
  // returns 0, the same as a refusal.
  EXPECT_EQ(QoUiSaveAsChosenFile({dir + "/Renamed.sa"}, req), 0);
  EXPECT_EQ(ui.boxes, (std::vector<std::string>{"File already exists!|Replace existing file?"}));
  // an invalid name is refused
  ui.boxes.clear();
  EXPECT_EQ(QoUiSaveAsChosenFile({dir + "/bad name.sa"}, req), 0);
  EXPECT_EQ(ui.boxes.front(),
            "Instance name 'bad name' is invalid!|Press 'OK' to continue, then specify a different "
            "file name.");
}

TEST_F(Documents, SaveAsOverAFileThatCannotBeWrittenRenamesNothing) {
  // Permission bits do not stop the superuser, so the read-only file below would count as
  // writable.
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write every file";
  Populate();
  const std::string dir = root + "/ro";
  apptest::WriteFile(dir + "/Other.sa", "Name Other\n");
  ::chmod((dir + "/Other.sa").c_str(), 0444);
  QoTUiFileRequest req = Request(P("Satellite/Sat2"));
  req.suffixes = {{"Satellite", ".sa"}};
  EXPECT_EQ(QoUiSaveAsChosenFile({dir + "/Other.sa"}, req), 0);
  EXPECT_EQ(ui.boxes.back(), "Permission denied!|Press 'Acknowledge' to continue.");
  // The file is checked before the rename, so a refusal leaves the object under its old name and
  // no half-done change has to be undone.
  EXPECT_NE(Data(P("Satellite/Sat2")), 0);
  EXPECT_EQ(Data(P("Satellite/Other")), 0);
}

TEST_F(Documents, SetAsDefaultGivesTheNameBackWhetherTheSaveWorks) {
  Populate();
  struct Case {
    bool broken;  // "Defaults" is a file, so nothing can be saved into it
    bool saved;
  } cases[] = {{false, true}, {true, false}};
  for (const Case& c : cases) {
    const std::string defaults = UserDir() + "/Defaults";
    // Clears the folder that the first row saved into; otherwise a file of that name could not be
    // written in the second.
    std::filesystem::remove_all(defaults);
    if (c.broken) apptest::WriteFile(defaults, "not a folder\n");
    ui.boxes.clear();
    QoErr err = 0;
    // The object is saved under the name _Default, which is where the file name comes from, and
    // has to be called Sat1 again afterwards. The checks below ask for that in both rows, since a
    // failed save must not leave the borrowed name behind.
    QoUiSaveAsDefaults({Data(P("Satellite/Sat1"))}, err);
    EXPECT_EQ(err == 0, c.saved);
    EXPECT_NE(Data(P("Satellite/Sat1")), 0) << c.broken;
    EXPECT_EQ(Data(P("Satellite/_Default")), 0) << c.broken;
    // When Defaults is a plain file, exists() simply returns false for a path below it, so the
    // check works in both rows.
    EXPECT_EQ(std::filesystem::exists(defaults + "/_Default.sa"), c.saved);
    if (!c.saved) {
      EXPECT_EQ(ui.boxes.back(),
                "Could not save Sat1 to " + defaults + "|Check file permissions and try again.");
    }
  }
}

TEST_F(Documents, RenameInFileRewritesTheObjectsOwnNameLineOnly) {
  const std::string dir = root + "/ren";
  // 321 characters long, with "Name Old" at the end. A reader that takes long lines in pieces
  // could mistake the tail for a Name line and rewrite it.
  const std::string longLine = "Description " + std::string(300, 'x') + " Name Old";
  apptest::WriteFile(dir + "/New.sa",
                     "pyx.v.4.0\r\nBEGIN Satellite\r\n" + longLine +
                         "\r\n    Name        Old\r\n    Name        Old\r\nEND Satellite\r\n");
  QoErr err = 0;
  // The file already has its new name; only the text inside still says Old. The function therefore
  // opens New.sa, built from the new name and the suffix.
  QoUiRenameInFile(dir.c_str(), "Old", "New", ".sa", err);
  EXPECT_EQ(err, 0u);
  // Only the first of the two identical Name lines changes. It loses its indent and gets two tabs,
  // while the line ends stay \r\n.
  EXPECT_EQ(apptest::ReadFile(dir + "/New.sa"),
            "pyx.v.4.0\r\nBEGIN Satellite\r\n" + longLine +
                "\r\nName\t\tNew\r\n    Name        Old\r\nEND Satellite\r\n");
  // no temporary is left beside it
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
  // There is no Missing.sa in the folder, so the call must fail with -1.
  QoUiRenameInFile(dir.c_str(), "Old", "Missing", ".sa", err);
  EXPECT_EQ(err, static_cast<QoErr>(-1));
}

TEST_F(Documents, RemoveCommandWithCancelInThePromptRemovesNothing) {
  Populate();
  // Cancel keeps both objects, No removes the selected Sat1 alone, and Yes removes Sat2 along with
  // it.
  struct Case {
    std::deque<int> answers;
    bool sat1, sat2;  // still there
  } cases[] = {
      {{QO_UI_BOX_CANCEL}, true, true}, {{QO_UI_NO}, false, true}, {{QO_UI_YES}, false, false}};
  for (const Case& c : cases) {
    // The rows share one world, so what the row before removed is made again, both the object and
    // its tree item.
    if (!Data(P("Satellite/Sat1"))) {
      Obj(P("Satellite/Sat1"));
      view->AddTreeObject(Item(kSc), Data(P("Satellite/Sat1")), false);
    }
    if (!Data(P("Satellite/Sat2"))) {
      Obj(P("Satellite/Sat2"));
      view->AddTreeObject(Item(kSc), Data(P("Satellite/Sat2")), false);
    }
    // Sat1 names Sat2 among its sub-objects
    view->Select(Item(P("Satellite/Sat1")));
    ui.answers = c.answers;
    ui.boxes.clear();
    // Works on the current selection and asks about sub-objects before it removes anything, which
    // is why a Cancel can still keep Sat1.
    QoUiFileCommand(0, QO_MENU_CMD_REMOVE, nullptr);
    EXPECT_EQ(ui.boxes,
              (std::vector<std::string>{"Remove sub-object " + P("Satellite/Sat2") + "?"}));
    EXPECT_EQ(Data(P("Satellite/Sat1")) != 0, c.sat1) << c.answers.front();
    EXPECT_EQ(Data(P("Satellite/Sat2")) != 0, c.sat2) << c.answers.front();
  }
}

}  // namespace

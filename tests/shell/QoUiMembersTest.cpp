// What the browser adds around new and loaded objects: the link markers over the icons of
// linked objects, the orbit wizard offered to a new satellite, and the loading of a chain's
// members that are not loaded yet.
#include <sys/stat.h>

#include <filesystem>

#include "UiWorld.h"
#include "core/QoDbSubObj.h"
#include "shell/QoUiWindows.h"

namespace {

using uitest::Count;
using uitest::Sent;

class Members : public uitest::UiWorld {
 protected:
  std::string Pixmaps() { return std::string(App()->home) + "/PyxData/Pixmaps/"; }
  void CopyMarkers() {
    for (const char* m : {"LinkArrow", "LinkALd", "LinkAUpd"})
      apptest::WriteFile(
          Pixmaps() + m + ".bmp",
          apptest::ReadFile(std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Pixmaps/" + m + ".bmp"));
  }
  void Link(const std::string& path) {
    const std::string dir = root + "/linked";
    const QoTDbLinkRequest link{path.c_str(), dir.c_str(), "linked"};
    QoErr err = 0;
    ExecFirst(path.c_str(), QO_UPLOCAL, "MakeLink", reinterpret_cast<QoWord>(&link), err);
    ASSERT_EQ(err, 0u) << path;
  }
  int Marker(const std::string& path) {
    QoTUiBrowserItem* it = Item(path);
    EXPECT_NE(it, nullptr) << path;
    return it && tree.marker.count(it->id) ? tree.marker[it->id] : 0;
  }
};

QoWord AnswerOne(const char*, QoWord, QoWord, QoErr& e) {
  e = 0;
  return 1;
}

TEST_F(Members, LinkedObjectsCarryTheArrowOverTheirIcon) {
  CopyMarkers();
  Populate();
  // without the Application's "IsCst" only the arrow is read
  EXPECT_EQ(tree.markerFiles, std::vector<std::string>{Pixmaps() + "LinkArrow.bmp"});
  EXPECT_EQ(Marker(P("Satellite/Sat1")), 0);
  Link(P("Satellite/Sat1"));
  view->RefreshLinkMarkers(view->Root());
  // the link and what lies below it are saved to the link folder: both are marked
  EXPECT_EQ(Marker(P("Satellite/Sat1")), QO_UI_LINK_ARROW);
  EXPECT_EQ(Marker(P("Satellite/Sat1/Sensor/Sn1")), QO_UI_LINK_ARROW);
  EXPECT_EQ(Marker(P("Satellite/Sat2")), 0);
  EXPECT_EQ(Marker(kSc), 0);
  // an object loaded under a link comes in marked
  Obj(P("Satellite/Sat1/Sensor/Sn2"));
  view->AddTreeObject(Item(P("Satellite/Sat1")), Data(P("Satellite/Sat1/Sensor/Sn2")), false);
  EXPECT_EQ(Marker(P("Satellite/Sat1/Sensor/Sn2")), QO_UI_LINK_ARROW);
  // unlinked, the marks go
  QoErr err = 0;
  const std::string sat1 = P("Satellite/Sat1");
  Exec(sat1.c_str(), QO_UPLOCAL, "UnLink", reinterpret_cast<QoWord>(sat1.c_str()), nullptr, err);
  view->RefreshLinkMarkers(view->Root());
  EXPECT_EQ(Marker(P("Satellite/Sat1")), 0);
  EXPECT_EQ(Marker(P("Satellite/Sat1/Sensor/Sn1")), 0);
}

TEST_F(Members, InsertLinkRecordsTheLinkFolderAndMarksTheObject) {
  CopyMarkers();
  Populate();
  const std::string dir = root + "/shared";
  apptest::WriteFile(dir + "/Far.sa", "Name Far\n");
  QoErr err = 0;
  ExecFirst(kSc, QO_UPLOCAL, "SetDBase", reinterpret_cast<QoWord>(root.c_str()), err);
  QoTUiFileRequest req;
  req.objData = Data(kSc);
  req.item = Item(kSc);
  req.parentItem = req.item->parent;
  req.suffixes = QoUiCollectSuffixes(kSc, 1);
  req.link = 1;
  ASSERT_EQ(QoUiLoadChosenFiles({dir + "/Far.sa"}, req), 1);
  const std::string far = P("Satellite/Far");
  const char* linkDir = nullptr;
  const char* relDir = nullptr;
  const QoTDbGetLinkRequest ask{far.c_str(), &linkDir, &relDir};
  ASSERT_EQ(ExecFirst(far.c_str(), QO_UPLOCAL, "GetLinkDir", reinterpret_cast<QoWord>(&ask), err),
            1u);
  EXPECT_STREQ(linkDir, dir.c_str());
  EXPECT_STREQ(relDir, "./shared");
  EXPECT_EQ(Marker(far), QO_UI_LINK_ARROW);
}

TEST_F(Members, GroupLinksReadThreeMarkersAndAMissingOneLeavesTheIcon) {
  static const QoTMethod cst[] = {{"IsCst", AnswerOne, 0}};
  QoErr err = 0;
  QoUtAddClassMethods("Application", cst, 1, err);
  // only the arrow is there: the two others are asked for, reported, and not drawn
  apptest::WriteFile(
      Pixmaps() + "LinkArrow.bmp",
      apptest::ReadFile(std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Pixmaps/LinkArrow.bmp"));
  Populate();
  EXPECT_EQ(tree.markerFiles,
            (std::vector<std::string>{Pixmaps() + "LinkArrow.bmp", Pixmaps() + "LinkALd.bmp",
                                      Pixmaps() + "LinkAUpd.bmp"}));
  EXPECT_TRUE(view->HasLinkMarker(QO_UI_LINK_ARROW));
  EXPECT_FALSE(view->HasLinkMarker(QO_UI_LINK_ALD));
  Link(P("Satellite/Sat2"));
  view->RefreshLinkMarkers(view->Root());
  EXPECT_EQ(Marker(P("Satellite/Sat2")), 0);
  // with every marker read, a group's link takes "LinkALd"
  view.reset();
  tree = uitest::FakeTree();
  CopyMarkers();
  MakeView();
  view->AddTreeObject(nullptr, Data(kSc), true);
  EXPECT_EQ(Marker(P("Satellite/Sat2")), QO_UI_LINK_ALD);
}

// A window factory that records the sheets asked for.
struct MemberSheets : CUiWindowFactory {
  std::vector<std::string> opened;
  QoWord OpenSheet(const std::vector<std::string>& objs, const std::string& cls,
                   const std::string& tab, const std::string&, bool modal, QoWord) override {
    opened.push_back(objs.front() + " " + cls + "/" + tab + (modal ? " modal" : ""));
    return 0;
  }
  QoWord OpenTool(const std::vector<std::string>&, const std::string&, int32_t, QoWord) override {
    return 0;
  }
  void Raise(QoWord) override {}
  void CloseWindow(QoWord) override {}
};

TEST_F(Members, ANewSatelliteIsOfferedTheOrbitWizardUnlessTheUserSaidNo) {
  Populate();
  uitest::BuildPages("Satellite", {"UiLayoutOrbit WizardIntro"});
  MemberSheets sheets;
  QoUiSetWindowFactory(&sheets);
  QoErr err = 0;
  const std::string dir =
      reinterpret_cast<const char*>(ExecFirst(QO_APP_PATH, QO_LOCAL, "PyxDir", 0, err));
  const std::string attr = dir + "/PyxAttrOW";
  struct Case {
    const char* file;  // null: no file; "/": a folder in its place
    bool interactive;
    const char* cls;
    bool offered;
  } cases[] = {
      {nullptr, true, "Satellite", true},
      {"OrbitWizard No\n", true, "Satellite", false},
      {"OrbitWizard Yes\n", true, "Satellite", true},
      {"OrbitWizard\n\n   No", true, "Satellite", false},  // any blanks between the words
      {"OrbitWizardWithAVeryLongFirstWord No\n", true, "Satellite",
       false},  // whole words, not 11 bytes
      {"OrbitWizard Nope\n", true, "Satellite", true},
      {"No\n", true, "Satellite", true},  // a first word alone says nothing
      {"/", true, "Satellite", true},
      {nullptr, false, "Satellite", false},  // nobody to answer it
      {nullptr, true, "Facility", false},    // only satellites
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(attr);
    if (c.file && std::string(c.file) == "/")
      std::filesystem::create_directories(attr);
    else if (c.file)
      apptest::WriteFile(attr, c.file);
    ui.interactive = c.interactive;
    sheets.opened.clear();
    view->Select(Item(kSc));
    QoUiNewObject(view->ClassInfo(c.cls));
    const std::string made = view->CurrentPath();
    ASSERT_NE(made, kSc) << (c.file ? c.file : "no file");
    if (c.offered)
      EXPECT_EQ(sheets.opened, std::vector<std::string>{made + " Satellite/Orbit Wizard modal"})
          << (c.file ? c.file : "");
    else
      EXPECT_TRUE(sheets.opened.empty()) << (c.file ? c.file : "") << " " << c.cls;
  }
  std::filesystem::remove_all(attr);
  QoUiSetWindowFactory(nullptr);
}

// Sat1 stands for a chain whose members are partly not loaded.
QoWord NotLoaded(const char* p, QoWord, QoWord, QoErr& e) {
  e = 0;
  if (std::string(p).find("/Sat1") == std::string::npos) return 0;
  QoTList* l = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
  for (const char* r : {"Satellite/Sat3", "Satellite/Sat2/Sensor/SnB", "Target/Nowhere", "Facility",
                        "Satellite/Sat2"})
    QoUtListAddEntry(QoUtFileNewText(r), l, e);
  return reinterpret_cast<QoWord>(l);
}

TEST_F(Members, MissingMembersLoadFromTheGivenFolderOrTheDatabase) {
  static const QoTMethod t[] = {{"NotLoaded", NotLoaded, 0}};
  QoErr err = 0;
  QoUtAddClassMethods("Satellite", t, 1, err);
  Populate();
  const std::string given = root + "/given", db = root + "/db";
  apptest::WriteFile(given + "/Sat3.sa", "Name Sat3\n");
  apptest::WriteFile(db + "/SnB.sn", "Name SnB\n");
  apptest::WriteFile(db + "/Sat3.sa", "Name Sat3\n");  // the given folder comes first
  ExecFirst(kSc, QO_UPLOCAL, "SetDBase", reinterpret_cast<QoWord>(db.c_str()), err);
  Sent().clear();
  const std::string sat1 = P("Satellite/Sat1");
  QoUiLoadSubObjs(sat1.c_str(), Data(sat1), reinterpret_cast<QoWord>(given.c_str()), err);
  EXPECT_EQ(err, 0u);
  // Sat3 from the given folder, SnB below the loaded Sat2 from the database; the target is
  // in neither folder and stays out; malformed and loaded references change nothing
  EXPECT_EQ(Count("LOAD " + P("Satellite/Sat3") + " " + given), 1);
  EXPECT_EQ(Count("LOAD " + P("Satellite/Sat2/Sensor/SnB") + " " + db), 1);
  EXPECT_EQ(Data(P("Target/Nowhere")), 0u);
  EXPECT_EQ(uitest::CountPrefix("LOAD "), 2);
  // each shows in the browser under its parent
  ASSERT_NE(Item(P("Satellite/Sat3")), nullptr);
  EXPECT_EQ(Item(P("Satellite/Sat3"))->parent, Item(kSc));
  ASSERT_NE(Item(P("Satellite/Sat2/Sensor/SnB")), nullptr);
  EXPECT_EQ(Item(P("Satellite/Sat2/Sensor/SnB"))->parent, Item(P("Satellite/Sat2")));
  EXPECT_EQ(Count("UpdateGfx " + sat1), 1);
  // an object that answers no "NotLoaded" loads nothing
  Sent().clear();
  QoUiLoadSubObjs(kSc, Data(kSc), 0, err);
  EXPECT_EQ(uitest::CountPrefix("LOAD "), 0);
}

}  // namespace

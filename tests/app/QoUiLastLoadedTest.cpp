// Recent files, class information, the object clipboard and printing.
#include <cstring>

#include "AppTestSupport.h"
#include "app/QoUiLastLoaded.h"
#include "core/QoUtPrinterInfo.h"
#include "platform/PxProcess.h"

using namespace apptest;

namespace {

constexpr const char* kSc = "/Application/PYX/Scenario/s1";

// The browser's loader: creates the object below the parent and remembers what it read.
void FakeLoad(const char* name, const char* cls, const char* file, const char*, const char* parent,
              QoWord, std::string& newPath, QoErr& err) {
  err = 0;
  // Tests compare this text word for word, or search it for "LOADFILE", so its wording and the
  // order of file and parent must stay as they are.
  Log().push_back(std::string("LOADFILE ") + file + " below " + parent);
  std::string slot = std::string(parent) + "/" + cls;
  QoUtCreateInst(slot.c_str(), name, err);
  // The new path is parent, class and name joined, for example kSc + "/Satellite/Sat1". It is set
  // on success alone; after a failed creation the caller's string stays as it was.
  if (!err) newPath = slot + "/" + name;
}
// The new name comes before the old one in the argument list. The old file is removed and the new
// one gets a single Name line in place of the old text, so a test can tell from the contents that
// the rename hook ran.
void FakeRename(const char* dir, const char* to, const char* from, const char* suffix, QoErr& err) {
  err = 0;
  std::string src = std::string(dir) + "/" + from + suffix;
  std::string text = ReadFile(src);
  fs::remove(src);
  WriteFile(std::string(dir) + "/" + to + suffix, "Name        " + std::string(to) + "\n");
  (void)text;
}
std::vector<std::string> g_asked;
// Joins the two texts of the question with " | " so that one string comparison covers both, and
// answers 1 at once.
int FakeAsk(int, const char* t1, const char* t2) {
  g_asked.push_back(std::string(t1) + " | " + t2);
  return 1;
}

// Fixture that puts the fakes into the service table after the base set-up and owns the menu item
// under which the recent files appear. Tests that need the browser call StartBrowser; the others
// call Start and so run without a registered menu item.
class BrowserTest : public AppWorld {
 protected:
  QoTUiMenuItem* menu = nullptr;
  void SetUp() override {
    AppWorld::SetUp();
    QoPyxServices().loadObjectFile = FakeLoad;
    QoPyxServices().editRenameFile = FakeRename;
    QoPyxServices().askUser = FakeAsk;
    g_asked.clear();
    QoErr err;
    menu = QoMMemNew<QoTUiMenuItem>(err);
    QoUiMenuItemInit(menu, QO_MENU_KIND_COMMAND, err);
    // Has to follow the init call, which overwrites the whole record and would set the type back
    // to a plain command.
    menu->type = QO_MENU_POPUP;
  }
  void TearDown() override {
    // The base fixture shuts down first, so the menu pointer handed over in StartBrowser still
    // points to a live record during that time.
    AppWorld::TearDown();
    QoErr err;
    QoUiMenuItemFree(menu, err);
  }
  // Order matters: the menu item must be registered before a test sends UiLLInit, because without
  // it no list is made, and the scenario must exist before its class information is asked for.
  void StartBrowser() {
    Start();
    QoUiLastLoadedSetMenu(menu);
    Make("/Application/PYX/Scenario", "s1");
    QoErr err;
    // Class information is filled for the Application and the scenario, not for satellites;
    // ClassInformationAndInsertPlace relies on that gap.
    for (const char* p : {QO_APP_PATH, kSc})
      Send("UiInitClassInfo", reinterpret_cast<QoWord>(p), err);
  }
  // Gives name plus extension in list order, newest first. A list that was not created yields an
  // empty vector.
  std::vector<std::string> Recent() {
    std::vector<std::string> out;
    QoTList* l = QoUiLastLoadedList();
    for (int32_t i = 0; l && i < l->count; ++i) {
      auto* e = static_cast<QoTUiLastLoaded*>(l->entries[i]);
      out.push_back(std::string(e->name) + e->ext);
    }
    return out;
  }
  std::string Dir(const std::string& sub) { return root + "/files/" + sub; }
  void Scenario(const std::string& name, const std::string& dir) {
    WriteFile(dir + "/" + name + ".sc", "x");
  }
};

TEST_F(BrowserTest, RecentFilesKeepTheNewestWithinTheCapacity) {
  StartBrowser();
  QoErr err;
  Send("UiLLInit", 0, err);
  ASSERT_NE(QoUiLastLoadedList(), nullptr);
  for (int i = 0; i < 11; ++i) {
    std::string n = "m" + std::to_string(i);
    Scenario(n, Dir("a"));
    Make("/Application/PYX/Scenario", n);
    std::string p = "/Application/PYX/Scenario/" + n;
    // The folder goes in with a trailing separator here and without one in the repeated call
    // below. Both spellings must count as the same folder, and the saved line holds it without the
    // separator.
    QoUiLastLoadedAdd(p.c_str(), (Dir("a") + "/").c_str(), "Scenario");
  }
  // the same name and folder again: still one entry
  QoUiLastLoadedAdd("/Application/PYX/Scenario/m10", Dir("a").c_str(), "Scenario");
  auto r = Recent();
  // Eleven objects, m0 to m10, go into a list of ten, so m0 drops out, and repeating m10 adds
  // nothing. In memory m10 is first and m1 last; the file has the reverse order, which is why its
  // first line is m1.
  ASSERT_EQ(r.size(), 10u);
  EXPECT_EQ(r.front(), "m10.sc");
  EXPECT_EQ(r.back(), "m1.sc");
  // the file lists the ten newest, oldest first, and nothing else is left beside it
  std::string text = ReadFile(UserDir() + "/LastLoaded");
  EXPECT_EQ(text.substr(0, text.find('\n')), "m1\tScenario\t" + Dir("a") + "\t.sc");
  size_t lines = 0;
  // Counting line ends instead of lines means the tenth entry has to be terminated too.
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, 10u);
  size_t files = 0;
  for (auto& e : fs::directory_iterator(UserDir())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST_F(BrowserTest, RecentFileReadAtStartUp) {
  Scenario("a", Dir("x"));
  // The list names Sat1 with .sa, but .v is the extension found on disk. The entry must survive
  // and take over the extension that exists.
  WriteFile(Dir("sat") + "/Sat1.v", "eph");
  WriteFile(UserDir() + "/LastLoaded",
            "gone\tScenario\t" + Dir("x") +
                "\t.sc\n"          // its file is missing
                "\nbroken line\n"  // not four fields
                "a\tScenario\t" +
                Dir("x") +
                "/\t.sc\n"  // trailing separator dropped
                "Sat1\tSatellite\t" +
                Dir("sat") + "\t.sa\n");  // only the .v exists
  StartBrowser();
  QoErr err;
  Send("UiLLInit", 0, err);
  // The file runs from oldest to newest, so its last usable line, Sat1, becomes entry 0 and "a"
  // entry 1. The missing file, the empty line and the broken line leave no gap.
  EXPECT_EQ(Recent(), (std::vector<std::string>{"Sat1.v", "a.sc"}));
  EXPECT_STREQ(static_cast<QoTUiLastLoaded*>(QoUiLastLoadedList()->entries[1])->dir,
               Dir("x").c_str());
  // the scenario files the start page offers
  auto* l = reinterpret_cast<QoTList*>(Send("UiGetLastLoaded", 0, err));
  ASSERT_NE(l, nullptr);
  // The answer holds the scenario entry and leaves Sat1 out, so it is a different list from the
  // one behind the menu. The caller has to delete it.
  ASSERT_EQ(l->count, 1);
  EXPECT_STREQ(static_cast<QoTUiLastLoaded*>(l->entries[0])->name, "a");
  QoUtListDelete(l, err);
  ASSERT_NE(menu->subItems, nullptr);
  EXPECT_EQ(menu->subItems->type, static_cast<uint32_t>(QO_LIST_PREPEND));

  // choosing an entry loads it below the place chosen for its class
  QoPyxServices().browserSelection = [](std::string& p, QoWord& item, QoWord& parent) {
    // Stands in for the browser's selection: the place is the scenario, and 1 and 2 are arbitrary
    // handles for the item and its parent.
    p = kSc;
    item = 1;
    parent = 2;
  };
  Log().clear();
  // The menu command carries the address of the list entry as its data word. Entry 0 is Sat1.v, so
  // a satellite is loaded below the scenario.
  QoUiLastLoadedCmd(0, reinterpret_cast<QoWord>(QoUiLastLoadedList()->entries[0]), menu);
  ASSERT_FALSE(Log().empty());
  EXPECT_EQ(Log()[0], "LOADFILE " + Dir("sat") + "/Sat1.v below " + kSc);
  // The path in the update is the one the loader handed back through newPath, which shows that the
  // result of the load reaches the graphics.
  EXPECT_EQ(Log().back(), "UpdateGfx /Application/PYX/Scenario/s1/Satellite/Sat1");
}

// The file keeps one entry per line with tab-parted fields: a folder whose name holds a
// tab or a line end must not turn into other entries at the next start.
TEST_F(BrowserTest, FoldersWithTabsOrLineEndsAreNotKept) {
  Scenario("plain", Dir("ok"));
  Scenario("Evil", Dir("etc"));  // what a crafted folder name would point the next start at
  // Written out unchanged, the second folder would split its entry into three lines, the middle
  // one being a well-formed entry for Evil.sc, a file that does exist. The other two cases test a
  // tab and a carriage return alone.
  const std::string cases[] = {
      Dir("tab\tin"),
      Dir("x\nEvil\tScenario\t" + Dir("etc") + "\t.sc\nrest"),
      Dir("cr\rin"),
  };
  StartBrowser();
  QoErr err;
  Send("UiLLInit", 0, err);
  Make("/Application/PYX/Scenario", "plain");
  // An ordinary entry goes in first, so the checks below show both that adding works and that the
  // refused folders do not push it out.
  QoUiLastLoadedAdd("/Application/PYX/Scenario/plain", Dir("ok").c_str(), "Scenario");
  for (const std::string& dir : cases) {
    // The scenario file really is created in the odd folder, so a missing file cannot be the
    // reason for leaving the entry out.
    Scenario("s1", dir);
    QoUiLastLoadedAdd(kSc, dir.c_str(), "Scenario");
  }
  EXPECT_EQ(Recent(), (std::vector<std::string>{"plain.sc"}));
  EXPECT_EQ(ReadFile(UserDir() + "/LastLoaded"), "plain\tScenario\t" + Dir("ok") + "\t.sc\n");

  // the next start reads the same list back; an old file's entries still read
  QoUiLastLoadedResetForTest();
  WriteFile(UserDir() + "/LastLoaded",
            ReadFile(UserDir() + "/LastLoaded") + "Evil\tScenario\t" + Dir("etc") + "\t.sc\r\n");
  QoUiLastLoadedSetMenu(menu);
  Send("UiLLInit", 0, err);
  // The added line ends in a carriage return and a line feed. The return must be dropped, or it
  // would stick to the extension and the first name would not compare equal to "Evil.sc".
  EXPECT_EQ(Recent(), (std::vector<std::string>{"Evil.sc", "plain.sc"}));
}

// Calls Start without registering a menu item. UiLLInit then makes no list, and a later add
// neither creates one nor writes the file.
TEST_F(BrowserTest, NothingWithoutTheMenuItem) {
  Start();
  QoErr err;
  Send("UiLLInit", 0, err);
  EXPECT_EQ(QoUiLastLoadedList(), nullptr);
  QoUiLastLoadedAdd(QO_APP_PATH, root.c_str(), "Application");
  EXPECT_FALSE(fs::exists(UserDir() + "/LastLoaded"));
}

TEST_F(BrowserTest, ClassInformationAndInsertPlace) {
  StartBrowser();
  Make(std::string(kSc) + "/Satellite", "sat1");
  const char* sat = "/Application/PYX/Scenario/s1/Satellite/sat1";
  EXPECT_EQ(QoUiIsChildClassAllowed(kSc, "Satellite"), 1);
  EXPECT_EQ(QoUiIsChildClassAllowed(QO_APP_PATH, "Satellite"), 0);
  EXPECT_EQ(QoUiIsChildClassAllowed(sat, "Satellite"), 0);  // the satellite's class has no entry
  QoErr err;
  EXPECT_EQ(Send("UiInitClassInfo", reinterpret_cast<QoWord>(kSc), err), 1);  // already filled
  std::string parent;
  // The last two arguments are handles for the selected item and its parent; 11 and 22 are
  // arbitrary but distinct, so the result tells which was chosen. A satellite fits below the
  // scenario, giving 11. A scenario does not, so the choice moves up to the Application, giving
  // 22.
  EXPECT_EQ(QoUiChooseInsertParent("Satellite", kSc, parent, 11, 22), 11);
  EXPECT_EQ(parent, kSc);
  EXPECT_EQ(QoUiChooseInsertParent("Scenario", kSc, parent, 11, 22), 22);
  EXPECT_EQ(parent, QO_APP_PATH);
}

TEST_F(BrowserTest, PasteOfACopyGetsAFreeName) {
  StartBrowser();
  Make(std::string(kSc) + "/Satellite", "Sat1");
  const char* sat = "/Application/PYX/Scenario/s1/Satellite/Sat1";
  QoErr err;
  QoUiEditCopy(sat, err);
  Log().clear();
  // Sat1 is still loaded, so its name is taken and a number is appended: Sat1 and 1 make Sat11.
  // The second paste starts from Sat1 again and gets Sat12, unlike pasting after a cut.
  QoUiEditPaste(kSc, 1, 2, err);
  EXPECT_EQ(err, 0u);
  QoErr e;
  EXPECT_NE(QoUtGetInstData("/Application/PYX/Scenario/s1/Satellite/Sat11", e), 0);
  EXPECT_EQ(e, 0u);
  QoUiEditPaste(kSc, 1, 2, err);
  EXPECT_NE(QoUtGetInstData("/Application/PYX/Scenario/s1/Satellite/Sat12", e), 0);
  EXPECT_EQ(e, 0u);
  // the object was saved into the copy folder, renamed and loaded back; the folder is emptied
  bool loaded = false;
  for (auto& l : Log())
    loaded |= l == "LOADFILE " + UserDir() + "/CopyBuffer/Sat11.sa below " + kSc;
  EXPECT_TRUE(loaded);
  EXPECT_TRUE(fs::is_empty(UserDir() + "/CopyBuffer"));
  // the Database of the Application is back
  EXPECT_EQ(std::string(App()->database), UserDir() + "/UserData");
}

TEST_F(BrowserTest, PasteAfterCutMakesTheObjectAgainEachTime) {
  StartBrowser();
  Make(std::string(kSc) + "/Satellite", "Sat1");
  const char* sat = "/Application/PYX/Scenario/s1/Satellite/Sat1";
  QoErr err;
  QoUiEditCut(sat, 1, 2, err);
  // The cut writes the object to its folder at once, so later pastes work from that file and do
  // not need the object itself.
  EXPECT_TRUE(fs::exists(UserDir() + "/CutBuffer/Sat1.sa"));
  QoUtUnloadInst(sat, err);  // the browser removes it from the tree
  QoUiEditPaste(kSc, 1, 2, err);
  QoErr e;
  EXPECT_NE(QoUtGetInstData(sat, e), 0);  // its own name is free again
  QoUiEditPaste(kSc, 1, 2, err);
  EXPECT_NE(QoUtGetInstData("/Application/PYX/Scenario/s1/Satellite/Sat11", e), 0);
  // The kept file takes the name of the latest paste. The next free name is therefore built on
  // Sat11 and becomes Sat111, not Sat12.
  EXPECT_TRUE(fs::exists(UserDir() + "/CutBuffer/Sat11.sa"));
  EXPECT_EQ(ReadFile(UserDir() + "/CutBuffer/Sat11.sa"), "Name        Sat11\n");
  QoUiEditPaste(kSc, 1, 2, err);
  EXPECT_NE(QoUtGetInstData("/Application/PYX/Scenario/s1/Satellite/Sat111", e), 0);
}

TEST_F(BrowserTest, CopyOfAnUnloadedObjectPastesNothing) {
  StartBrowser();
  Make(std::string(kSc) + "/Satellite", "Sat1");
  const char* sat = "/Application/PYX/Scenario/s1/Satellite/Sat1";
  QoErr err;
  // In contrast to a cut, the paste depends on the copied object still being loaded.
  QoUiEditCopy(sat, err);
  QoUtUnloadInst(sat, err);
  // new objects may get the old record's address
  for (int i = 0; i < 3; ++i) Make(std::string(kSc) + "/Satellite", "New" + std::to_string(i));
  Log().clear();
  QoUiEditPaste(kSc, 1, 2, err);
  for (auto& l : Log()) EXPECT_EQ(l.find("LOADFILE"), std::string::npos) << l;
  QoErr e;
  // Just New0, New1 and New2 remain; a fourth object would mean that something was pasted.
  EXPECT_EQ(QoUtGetNumInst((std::string(kSc) + "/Satellite").c_str(), e), 3);
}

TEST_F(BrowserTest, InvalidNameIsRefused) {
  StartBrowser();
  Make(std::string(kSc) + "/Satellite", "Sat1");
  QoErr err;
  QoWord data = QoUtGetInstData("/Application/PYX/Scenario/s1/Satellite/Sat1", err);
  const char* pair[] = {"Satellite", ".sa"};
  QoTUiSaveTo req{data, 0, 0, pair};
  fs::create_directories(root + "/clip");
  // A space, a dot and an empty name are each refused with -1 and exactly one question, which
  // quotes the name as given. Clearing g_asked in each round keeps the count at one.
  for (const char* bad : {"Sat 1", "Sat.1", ""}) {
    g_asked.clear();
    EXPECT_EQ(QoUiSaveObjectTo((root + "/clip").c_str(), bad, &req, err), -1) << bad;
    ASSERT_EQ(g_asked.size(), 1u);
    EXPECT_EQ(g_asked[0], std::string("Instance name '") + bad +
                              "' is invalid! | Press 'Acknowledge' to continue, then specify a "
                              "different file name.");
  }
  EXPECT_EQ(QoUiSaveObjectTo((root + "/clip").c_str(), "Sat-1_b", &req, err), 0);
  // The file carries the object's own name, Sat1, and not the name passed in; hyphen and
  // underscore merely pass the check.
  EXPECT_TRUE(fs::exists(root + "/clip/Sat1.sa"));
}

TEST_F(BrowserTest, PrintingRunsArgumentVectors) {
  Start();
  pyx::platform::RecordingLauncher rec;
  pyx::platform::setLauncherForTest(&rec);
  QoErr err;
  QoTPrintSettings* ps = App()->printInfo;
  ASSERT_NE(ps, nullptr);
  ps->report->outputDevice = QO_PRINT_TO_PRINTER;
  ps->report->fileFormat = QO_PRINT_TEXT;
  // The spaces, semicolon and dollar sign are deliberate. The name must reach the launcher as one
  // unchanged argument, which would fail if the command were put together as a line for a shell.
  std::string file = root + "/report; rm -rf $HOME.txt";
  WriteFile(file, "line\n");
  Send("SetPrintCmd", reinterpret_cast<QoWord>("lpr -P"), err);
  ps->report->printerName = const_cast<char*>(QoUtPrinterAdd(ps, "office", nullptr, err));
  Send("PrintFile", reinterpret_cast<QoWord>(file.c_str()), err);
  ASSERT_EQ(rec.calls.size(), 1u);
  // The command is split at its space, and the printer name is joined to the trailing option: "lpr
  // -P" with "office" gives "lpr" and "-Poffice".
  EXPECT_EQ(rec.calls[0], (std::vector<std::string>{"lpr", "-Poffice", file}));
  // graphics: the graphics record and command
  ps->graphics->printerName = nullptr;
  Send("SetGfxPrintCmd", reinterpret_cast<QoWord>("lp"), err);
  Send("PrintGraphFile", reinterpret_cast<QoWord>("/tmp/map.ps"), err);
  ASSERT_EQ(rec.calls.size(), 2u);
  // With no printer name set, the vector is just the command and the file, without an empty
  // argument between them.
  EXPECT_EQ(rec.calls[1], (std::vector<std::string>{"lp", "/tmp/map.ps"}));
  // to a file: nothing is run
  ps->report->outputDevice = QO_PRINT_TO_FILE;
  Send("PrintFile", reinterpret_cast<QoWord>(file.c_str()), err);
  EXPECT_EQ(rec.calls.size(), 2u);
  // a launcher failure is reported
  ps->report->outputDevice = QO_PRINT_TO_PRINTER;
  rec.result = ENOENT;
  Send("PrintFile", reinterpret_cast<QoWord>(file.c_str()), err);
  EXPECT_EQ(err, static_cast<QoErr>(ENOENT));
  // The recorder is a local variable, so the launcher must be put back before the function returns
  // and the pointer goes stale.
  pyx::platform::setLauncherForTest(nullptr);
}

}  // namespace

// The Application record: folders, defaults, registry values, styles, teardown, and the
// services it answers by message.
#include <sys/stat.h>

#include <cstring>

#include "AppTestSupport.h"
#include "platform/PxProcess.h"
#include "time/QoUtDate.h"

using namespace apptest;

namespace {

// Adds nothing to AppWorld; it only gives the tests of the record a suite name of their own.
class AppTest : public AppWorld {};

// Answers the paths below dir, not the contents of the files. The iterator's order is unspecified,
// so the list is sorted to let two listings be compared with ==.
std::vector<std::string> Tree(const std::string& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::recursive_directory_iterator(dir)) out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(AppTest, CreationFindsTheFoldersAndWritesNothingIntoTheInstallation) {
  WriteFile(install + "/PyxData/Pixmaps/readme", "x");
  // Taken after the readme is written and before Start, so a difference found later can only come
  // from the start-up.
  auto before = Tree(install);
  Start();
  QoTPyxApp* a = App();
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->path, QO_APP_PATH);
  EXPECT_STREQ(a->home, install.c_str());
  EXPECT_EQ(std::string(a->userDir), UserDir());
  EXPECT_TRUE(fs::is_directory(UserDir()));
  EXPECT_EQ(std::string(a->database), UserDir() + "/UserData");
  EXPECT_EQ(std::string(a->msgp4Dir), UserDir() + "/UserData/tce");
  // Nothing names a separate folder for the facility elements here, so the record holds the same
  // text as for msgp4Dir.
  EXPECT_STREQ(a->facTleDir, a->msgp4Dir);
  EXPECT_EQ(std::string(a->mapDir), install + "/PyxData/CentralBodies/Earth/maps");
  EXPECT_EQ(std::string(a->dataDir), install + "/Data");
  EXPECT_EQ(Tree(install), before);
  EXPECT_FALSE(Posted("Unable to find the following initialization data:"));
}

// The command line's port overrides the preferences file's remote-command settings.
TEST_F(AppTest, CommandPortMakesATcpListenerOnThatPort) {
  WriteFile(UserDir() + "/Defaults/_Default.ap",
            "pyx.v.4.0\nBEGIN Application\nBEGIN Ipc\n    ConnectType  File\n"
            "    CommandFile  /cmds.txt\nEND Ipc\nEND Application\n");
  Start();
  QoTPyxApp* a = App();
  // 5 is what "ConnectType File" gives. Checking it first proves that the file was read, so the 1
  // below is a real override and not a default.
  ASSERT_EQ(a->rmh.connectType, 5);
  // Preset to a value the call does not answer, so the 0 below shows that err was written and not
  // merely left alone. Other tests use 99 in the same way.
  QoErr err = 99;
  QoPyxSetCommandPort(5001, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(a->rmh.connectType, 1);
  EXPECT_STREQ(a->rmh.socketName, "5001");
  // 5001 was accepted above while 4999 and 32001 are refused, so both ends of the range are
  // checked as well as zero and a negative number.
  for (int32_t bad : {4999, 32001, 0, -1}) {
    QoPyxSetCommandPort(bad, err);
    EXPECT_EQ(err, QO_ERR_APP_NULL_ARG) << bad;
  }
  // A refused port leaves the last accepted one in place.
  EXPECT_STREQ(a->rmh.socketName, "5001");
}

TEST_F(AppTest, DefaultsOfTheRecord) {
  Start();
  QoTPyxApp* a = App();
  EXPECT_DOUBLE_EQ(a->autoSave.period, 300.0);
  EXPECT_EQ(a->autoSave.dir, nullptr);  // the finder takes the user's folders
  EXPECT_EQ(a->autoSave.saveEphemeris, 1);
  // Four switches are tested with one sum: it is 0 when auto-save, recovery, binary files and
  // accesses are all off. saveEphemeris is left out because it starts as 1.
  EXPECT_EQ(a->autoSave.autoSave + a->autoSave.recover + a->autoSave.saveBinary +
                a->autoSave.saveAccesses,
            0);
  EXPECT_STREQ(a->rmh.ackString, "ACK");
  EXPECT_EQ(a->rmh.ackLength, 3);
  EXPECT_STREQ(a->rmh.nackString, "NACK");
  EXPECT_EQ(a->rmh.nackLength, 4);
  EXPECT_STREQ(a->rmh.socketName, "PYX");
  EXPECT_STREQ(a->rmh.listenAddress, "127.0.0.1");
  EXPECT_EQ(a->rmh.versionMajor, 4);
  EXPECT_EQ(a->rmh.versionMinor, 0);
  EXPECT_EQ(a->rmh.error, 1);
  EXPECT_EQ(a->rmh.pollPeriod, 1000);
  EXPECT_EQ(a->rmh.maxWriteRetries, 10);
  EXPECT_EQ(a->rmh.connectType, 0);
  // The list has no count and ends with a null entry, so a loop over it must stop there. A name's
  // position is its colour index, which GetColorIndex answers.
  ASSERT_NE(a->colorNames, nullptr);
  EXPECT_STREQ(a->colorNames[0], "white");
  EXPECT_STREQ(a->colorNames[1], "black");
  EXPECT_EQ(a->colorNames[2], nullptr);
  EXPECT_STREQ(a->defaultScenario, "");
  EXPECT_STREQ(a->epoch, "1 January 1992 00:00:00.0");
  QoTUtDate ep{};
  QoErr de;
  // The start-up also sets the epoch of the date utilities. It is read back from there to show
  // that the text in the record and the utilities' epoch agree.
  QoUtDateGetEpoch(&ep, de);
  EXPECT_EQ(ep.year, 1992);
  // Months count from 0, so January is 0, while the year is the full number.
  EXPECT_EQ(ep.month, 0);
  QoUtDateFreeZone(&ep);
  EXPECT_EQ(a->units.distUnit, 3);  // the keyword-form defaults until a unit set is applied
  EXPECT_STREQ(a->units.dateAbbrev, "UTC");
  EXPECT_STREQ(a->printCmd, "lpr");
  EXPECT_STREQ(a->gfxPrintCmd, "lpr");
  EXPECT_STREQ(a->centralBody, "Earth");
  QoErr pe;
  // Compares the pointers: the record refers to the utilities' own printer settings and holds no
  // second copy of them.
  EXPECT_EQ(a->printInfo, QoUtPrinterInfoGet(pe));
  EXPECT_DOUBLE_EQ(a->anim.endTime, 14400.0);
  EXPECT_DOUBLE_EQ(a->anim.timeStep, 60.0);
  EXPECT_DOUBLE_EQ(a->anim.refreshDelta, 1.0);
  EXPECT_DOUBLE_EQ(a->anim.xRealTime, 1.0);
  EXPECT_EQ(a->anim.mode, 16);
  // Collects the numbers of the flags that are on, counted from 1 while the array counts from 0:
  // dspFlags[0] appears as 1 and dspFlags[23] as 24. A failure then prints the whole set and not
  // just one differing flag.
  std::vector<int> on;
  for (int i = 0; i < QO_APP_DSP_FLAGS; ++i)
    if (a->dspFlags[i]) on.push_back(i + 1);
  EXPECT_EQ(on, (std::vector<int>{1, 2, 5, 7, 11, 12, 14, 15, 16, 17, 18, 20, 22, 24}));
  const QoTBrowserAttr& b = a->browser;
  EXPECT_EQ(b.oneWinPerInst, 0);
  EXPECT_STREQ(b.dblClickPage, "Basic");
  EXPECT_EQ(b.maxLastLoaded, 10);
  EXPECT_EQ(b.onlineManExe, nullptr);
  EXPECT_STREQ(b.disableColor, "Blue");
  EXPECT_EQ(b.showWizAtStartUp, 1);
  EXPECT_EQ(b.showWizAtScClose, 1);
  EXPECT_EQ(a->prefsRead, 0);
  // The registry exists from the start, though empty, so propagators can be added without creating
  // the list first.
  ASSERT_NE(a->propagators, nullptr);
  EXPECT_EQ(a->propagators->count, 0);
}

TEST_F(AppTest, RegistryValuesOverrideThePlatformFolders) {
  auto& store = pyx::platform::configStore();
  // the system scope is read-only for the program; the test writes its file itself
  WriteFile(root + "/system.ini", std::string("[") + QO_APP_REG_KEY + "]\nPyxHome=" + install +
                                      "\nHiResMapLoc=network\nHiResMapDB=" + root + "/hires\n");
  // The three values must be stored before Start, because the record takes its folders from them
  // while it is being created.
  store.set(pyx::platform::ConfigScope::User, QO_APP_REG_KEY, "PYXDB", root + "/db");
  store.set(pyx::platform::ConfigScope::User, QO_APP_REG_KEY, "MSGP4", root + "/tce");
  store.set(pyx::platform::ConfigScope::User, QO_APP_REG_KEY, "facTLE", root + "/fac");
  Start();
  QoTPyxApp* a = App();
  EXPECT_EQ(std::string(a->database), root + "/db");
  EXPECT_EQ(std::string(a->msgp4Dir), root + "/tce");
  EXPECT_EQ(std::string(a->facTleDir), root + "/fac");
  EXPECT_EQ(a->hiResMapLoc, 1);  // no maps there: NEW's MapDir fell back to the data folder
  // The fallback changes only the location code; the configured folder stays in the record.
  EXPECT_EQ(std::string(a->hiResMapDir), root + "/hires");
}

TEST_F(AppTest, HiResLocationWords) {
  // Upper and lower case are treated alike, but the word must be complete: "Net" gives 0, as the
  // empty word does, and is not taken as a short form of "Network".
  const std::pair<const char*, int32_t> cases[] = {{"PyxData", 1}, {"pyxdata", 1}, {"CDROM", 2},
                                                   {"cdrom", 2},   {"Network", 3}, {"NETWORK", 3},
                                                   {"Net", 0},     {"", 0}};
  for (auto& [word, code] : cases) {
    // The file is written anew for each word and read by the next call. No application is started,
    // so the reader must work without a record.
    WriteFile(root + "/system.ini",
              std::string("[") + QO_APP_REG_KEY + "]\nHiResMapLoc=" + word + "\n");
    // -5 is not among the expected codes, so an output that was never written cannot pass, not
    // even in the cases that expect 0.
    int32_t loc = -5;
    QoPyxRegGetHiResMapLoc(&loc);
    EXPECT_EQ(loc, code) << word;
  }
}

TEST_F(AppTest, ChangeDatabaseWritesTheDatabaseBackAtTheEnd) {
  Start();
  QoErr err;
  Send("SetDBase", reinterpret_cast<QoWord>((root + "/mydb").c_str()), err);
  // Marks the changed database as one to keep. The value is written to the user's registry scope
  // when the application is unloaded, which is why the store is read only after that.
  App()->browser.changeDatabase = 1;
  QoUtUnloadInst(QO_APP_PATH, err);
  EXPECT_EQ(QoPyxGetApp(), nullptr);
  std::string v;
  ASSERT_TRUE(pyx::platform::configStore().get(pyx::platform::ConfigScope::User, QO_APP_REG_KEY,
                                               "PYXDB", v));
  EXPECT_EQ(v, root + "/mydb");
  // the next start finds it
  QoUtObjectShutdown(err);
  // The object system has to be shut down before the second Start, so that the record is built
  // from nothing and can have the folder only from the stored value.
  Start();
  EXPECT_EQ(std::string(App()->database), root + "/mydb");
}

// Calls the copying function directly on a prepared user folder, without starting the application.
TEST_F(AppTest, VehicleStylesGetTheirClassLine) {
  std::string veh = UserDir() + "/Styles/Vehicle";
  // Holds the cases for the line search: a comment that mentions the class, an indented line with
  // several blanks, a second class line, and a last line with a carriage return.
  WriteFile(veh + "/Pos.rst",
            "# Class Vehicle comment\n\n  Class   Vehicle\nClass Vehicle\nrest \r\n");
  WriteFile(veh + "/Graph.rsg", "Class Vehicle\n");
  // Has a class line but not a style file's extension, so it must not be copied.
  WriteFile(veh + "/notes.txt", "Class Vehicle\n");
  // a class folder already there is left alone
  WriteFile(UserDir() + "/Styles/Ship/keep.rst", "mine\n");
  QoPyxMakeVehicleStyles(UserDir().c_str());
  for (const char* cls : {"Satellite", "Missile", "LaunchVehicle", "Aircraft", "GroundVehicle"}) {
    std::string d = UserDir() + "/Styles/" + cls;
    // Only the first real class line is replaced, and its indentation is normalised to tabs. The
    // comment, the second "Class Vehicle" and the "\r\n" ending come through unchanged.
    EXPECT_EQ(ReadFile(d + "/Pos.rst"), std::string("# Class Vehicle comment\n\n\tClass\t\t") +
                                            cls + "\nClass Vehicle\nrest \r\n")
        << cls;
    EXPECT_EQ(ReadFile(d + "/Graph.rsg"), std::string("\tClass\t\t") + cls + "\n");
    EXPECT_FALSE(fs::exists(d + "/notes.txt"));
  }
  // The check on an existing folder is made for the folder as a whole: Ship has no Pos.rst, and
  // still none is added.
  EXPECT_FALSE(fs::exists(UserDir() + "/Styles/Ship/Pos.rst"));
  // a second run copies nothing into folders that exist
  WriteFile(UserDir() + "/Styles/Satellite/Pos.rst", "edited\n");
  QoPyxMakeVehicleStyles(UserDir().c_str());
  EXPECT_EQ(ReadFile(UserDir() + "/Styles/Satellite/Pos.rst"), "edited\n");
}

// Shows the order of two steps during start-up: the database's styles are copied to the user's
// folder first, and the folders of the single classes are then made from that copy. In the other
// order Aircraft would have no Pos.rst.
TEST_F(AppTest, StylesOfTheDatabaseAreCopiedForTheUser) {
  pyx::platform::configStore().set(pyx::platform::ConfigScope::User, QO_APP_REG_KEY, "PYXDB",
                                   root + "/db");
  WriteFile(root + "/db/Styles/Vehicle/Pos.rst", "Class Vehicle\n");
  Start();
  EXPECT_EQ(ReadFile(UserDir() + "/Styles/Vehicle/Pos.rst"), "Class Vehicle\n");
  EXPECT_EQ(ReadFile(UserDir() + "/Styles/Aircraft/Pos.rst"), "\tClass\t\tAircraft\n");
}

// ---- accessors and setters
TEST_F(AppTest, AccessorsAnswerTheRecord) {
  Start();
  QoTPyxApp* a = App();
  struct Case {
    const char* msg;
    QoWord expect;
  };
  // Turns a pointer into the word a message answers. The table therefore compares addresses, not
  // texts: callers get the record's own storage, so a returned pointer shows later changes and is
  // not theirs to free.
  auto W = [](const void* p) { return reinterpret_cast<QoWord>(p); };
  // Built after Start because the expected values are addresses inside the live record.
  // GetAutoSave and GetSavePrefs are two names for the same structure.
  const Case cases[] = {
      {"Home", W(a->home)},
      {"Database", W(a->database)},
      {"Msgp4DB", W(a->msgp4Dir)},
      {"FacTLEDB", W(a->facTleDir)},
      {"PyxDir", W(a->userDir)},
      {"CentralBodyName", W(a->centralBody)},
      {"Epoch", W(a->epoch)},
      {"AnimAttr", W(&a->anim)},
      {"GetAutoSave", W(&a->autoSave)},
      {"GetSavePrefs", W(&a->autoSave)},
      {"GetRMHInfo", W(&a->rmh)},
      {"Propagators", W(a->propagators)},
      {"PrintCmd", W(a->printCmd)},
      {"GfxPrintCmd", W(a->gfxPrintCmd)},
      {"PrintInfo", W(a->printInfo)},
      {"ColorNames", W(a->colorNames)},
      {"GetDspFlgs", W(a->dspFlags)},
      {"IsViewBase", 1},
      {"IsViewDest", 1},
      {"EboIsActive", 0},
  };
  for (const Case& c : cases) {
    QoErr err = 99;
    EXPECT_EQ(Send(c.msg, 0, err), c.expect) << c.msg;
    EXPECT_EQ(err, 0u) << c.msg;
  }
  // a satellite below a scenario asks up its chain and gets the same answers
  Make("/Application/PYX/Scenario", "s1");
  Make("/Application/PYX/Scenario/s1/Satellite", "sat1");
  EXPECT_EQ(SendText("Home", "/Application/PYX/Scenario/s1/Satellite/sat1"), a->home);
  // without a record
  QoErr err;
  int32_t n;
  // A message sent the normal way would find the record, so the handler is looked up in the method
  // table and called directly with 0 for both words. It must then report the missing record and
  // not follow a null pointer.
  const QoTMethod* t = QoPyxAppMethods(&n);
  for (int32_t i = 0; i < n; ++i)
    if (std::strcmp(t[i].name, "Home") == 0) {
      EXPECT_EQ(t[i].handler(QO_APP_PATH, 0, 0, err), 0);
      EXPECT_EQ(err, QO_ERR_APP_NO_RECORD);
    }
  // no online record without the online settings
  Send("GetOnlineInfo", 0, err);
  EXPECT_EQ(err, QO_ERR_APP_NO_RECORD);
}

TEST_F(AppTest, Setters) {
  Start();
  QoTPyxApp* a = App();
  QoErr err;
  auto T = [](const char* s) { return reinterpret_cast<QoWord>(s); };
  // The setter answers the record's address, not the new text.
  EXPECT_EQ(Send("SetDBase", T("/x/db"), err), reinterpret_cast<QoWord>(a));
  EXPECT_STREQ(a->database, "/x/db");
  Send("SetMsgp4DB", T("/x/tce"), err);
  EXPECT_STREQ(a->msgp4Dir, "/x/tce");
  Send("SetEpoch", T("1 Jan 2000 00:00:00.0"), err);
  EXPECT_STREQ(a->epoch, "1 Jan 2000 00:00:00.0");
  // A null text is refused with an error, and the epoch set before stays.
  Send("SetEpoch", 0, err);
  EXPECT_EQ(err, QO_ERR_APP_NO_RECORD);
  EXPECT_STREQ(a->epoch, "1 Jan 2000 00:00:00.0");

  auto* cmd = reinterpret_cast<const char*>(Send("SetPrintCmd", T("lp -d"), err));
  EXPECT_STREQ(cmd, "lp -d");
  // For the print command a null argument is no error: it answers the current command and changes
  // nothing.
  cmd = reinterpret_cast<const char*>(Send("SetPrintCmd", 0, err));
  EXPECT_STREQ(cmd, "lp -d");
  Send("SetGfxPrintCmd", T("lpr -P"), err);
  EXPECT_STREQ(a->gfxPrintCmd, "lpr -P");

  // Each value set here differs from the record's default, for example 42 against 300 for the
  // period and 0 against 1 for saveEphemeris, so a field that was not copied shows up.
  QoTAutoSavePrefs p{};
  p.period = 42.0;
  // The field is a plain char*, so the literal needs the cast. The setter may only read through
  // it.
  p.dir = const_cast<char*>("/saves");
  p.autoSave = 1;
  p.recover = 1;
  p.saveEphemeris = 0;
  p.saveBinary = 1;
  p.saveAccesses = 1;
  Send("SetAutoSave", reinterpret_cast<QoWord>(&p), err);
  EXPECT_DOUBLE_EQ(a->autoSave.period, 42.0);
  EXPECT_STREQ(a->autoSave.dir, "/saves");
  EXPECT_EQ(a->autoSave.autoSave, 1);
  EXPECT_EQ(a->autoSave.recover, 0);        // neither setter changes it
  EXPECT_EQ(a->autoSave.saveEphemeris, 1);  // only SetSavePrefs does
  // With a null folder SetSavePrefs keeps the one in the record, "/saves" from the message before,
  // while the other settings are still taken over.
  p.dir = nullptr;
  Send("SetSavePrefs", reinterpret_cast<QoWord>(&p), err);
  EXPECT_STREQ(a->autoSave.dir, "/saves");
  EXPECT_EQ(a->autoSave.saveEphemeris, 0);
  EXPECT_EQ(a->autoSave.saveBinary, 1);
  EXPECT_EQ(a->autoSave.saveAccesses, 1);
  EXPECT_EQ(a->autoSave.recover, 0);
  Send("SetAutoSave", 0, err);
  EXPECT_EQ(err, QO_ERR_APP_NO_RECORD);

  // The index is the position in colorNames: "white" is 0 and "black" is 1. The comparison is
  // exact, so "Black" is not found and gives -1.
  EXPECT_EQ(Send("GetColorIndex", T("black"), err), 1);
  EXPECT_EQ(Send("GetColorIndex", T("Black"), err), -1);
}

TEST_F(AppTest, PrefixApStr) {
  Start();
  Make("/Application/PYX/Scenario", "s1");
  QoErr err;
  const char* from = "/Application/PYX/Scenario/s1";
  // A path relative to the application gets the prefix in front and loses its trailing slash. The
  // text is newly allocated and the caller frees it.
  auto* t = reinterpret_cast<char*>(
      Send("PrefixApStr", reinterpret_cast<QoWord>("Scenario/s1/"), err, from));
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t, "/Application/PYX/Scenario/s1");
  QoMMemFree(t, err);
  t = reinterpret_cast<char*>(
      Send("PrefixApStr", reinterpret_cast<QoWord>("/Application/PYX/Scenario/s1"), err, from));
  // Null means that the path was complete already. The caller goes on using its own text and has
  // nothing to free.
  EXPECT_EQ(t, nullptr);
  // BasePath also answers an allocated text that the caller must free, unlike the accessors that
  // answer the record's own strings.
  auto* base = reinterpret_cast<char*>(Send("BasePath", 0, err));
  EXPECT_STREQ(base, QO_APP_PATH);
  QoMMemFree(base, err);
}

// ---- MapDir
TEST_F(AppTest, MapDirNormalCaseIsNoError) {
  Start();
  QoErr err = 99;
  int32_t flag = 0;
  EXPECT_EQ(SendText("MapDir"), "<null>");  // a null argument
  // The argument is the address of a flag: 0 asks for the normal maps, 1 for the high-resolution
  // ones.
  auto* d = reinterpret_cast<const char*>(Send("MapDir", reinterpret_cast<QoWord>(&flag), err));
  EXPECT_STREQ(d, App()->mapDir);
  EXPECT_EQ(err, 0u);
  flag = 1;  // location 0: no high-resolution maps asked of any place
  d = reinterpret_cast<const char*>(Send("MapDir", reinterpret_cast<QoWord>(&flag), err));
  EXPECT_STREQ(d, App()->mapDir);
  EXPECT_EQ(err, 0u);
}

TEST_F(AppTest, MapDirFallsBackOnceWithoutDiscs) {
  Start();
  QoTPyxApp* a = App();
  // 2 is the code for "CDROM". It is set directly because the test needs the state after start-up,
  // with no disc roots to be found.
  a->hiResMapLoc = 2;
  Posts().clear();
  QoErr err;
  int32_t flag = 1;
  auto* d = reinterpret_cast<const char*>(Send("MapDir", reinterpret_cast<QoWord>(&flag), err));
  EXPECT_STREQ(d, a->mapDir);
  // The answer can be used in spite of the error: the caller gets the normal map folder, and err
  // only tells that it is not the one asked for.
  EXPECT_EQ(err, QO_ERR_APP_NO_HIRES);
  EXPECT_TRUE(Posted("No CD-ROM drive for High Resolution Maps."));
  // The location itself is rewritten to the data folder. That is why the request with flag 1
  // further down no longer looks for a drive and gives no error.
  EXPECT_EQ(a->hiResMapLoc, 1);
  EXPECT_EQ(QoPyxHiResFallback(), 1);
  // later calls answer the normal maps without an error
  flag = 0;
  d = reinterpret_cast<const char*>(Send("MapDir", reinterpret_cast<QoWord>(&flag), err));
  EXPECT_EQ(err, 0u);
  flag = 1;
  Send("MapDir", reinterpret_cast<QoWord>(&flag), err);
  EXPECT_EQ(err, 0u);
}

TEST_F(AppTest, MapDirFindsTheHighResolutionMaps) {
  Start();
  QoTPyxApp* a = App();
  // The subfolder is what makes the place count as holding maps; "land" serves the same purpose on
  // the disc below.
  fs::create_directories(root + "/hires/coast");
  a->hiResMapLoc = 3;
  a->hiResMapDir = QoUtFileNewText((root + "/hires").c_str());
  QoErr err;
  int32_t flag = 1;
  auto* d = reinterpret_cast<const char*>(Send("MapDir", reinterpret_cast<QoWord>(&flag), err));
  EXPECT_EQ(std::string(d), root + "/hires");
  EXPECT_EQ(err, 0u);
  // discs: the first root with maps wins
  fs::create_directories(root + "/disc2/hiresmap/land");
  // The lambda captures nothing, so it cannot use root. It rebuilds it from TMPDIR by cutting off
  // the last part: "/w/tmp" gives "/w". disc1 is listed first but never created, so the search has
  // to pass over it.
  QoPyxServices().cdromRoots = [](std::vector<std::string>& r) {
    const char* t = getenv("TMPDIR");
    std::string base = std::string(t).substr(0, std::string(t).rfind('/'));
    r = {base + "/disc1", base + "/disc2"};
  };
  a->hiResMapLoc = 2;
  d = reinterpret_cast<const char*>(Send("MapDir", reinterpret_cast<QoWord>(&flag), err));
  // On a disc the maps lie in the subfolder hiresmap, which is added to the root; a network folder
  // is answered as configured.
  EXPECT_EQ(std::string(d), root + "/disc2/hiresmap");
  EXPECT_EQ(err, 0u);
}

// ---- links
TEST_F(AppTest, Links) {
  Start();
  Make("/Application/PYX/Scenario", "s1");
  Make("/Application/PYX/Scenario/s1/Satellite", "sat1");
  Make("/Application/PYX/Scenario/s1/Satellite", "sat2");
  const char* sc = "/Application/PYX/Scenario/s1";
  const char* sat = "/Application/PYX/Scenario/s1/Satellite/sat1";
  QoErr err;
  auto P = [](const char* s) { return reinterpret_cast<QoWord>(s); };
  // Before the first link there is no list, and the answer 0 comes with the error -1. Callers who
  // only want to know whether an object is linked should look at the answer.
  EXPECT_EQ(Send("IsLink", P(sat), err), 0);
  EXPECT_EQ(err, static_cast<QoErr>(-1));  // no link list yet

  QoTDbLinkRequest link{sc, "/links", "s1.sc"};
  EXPECT_EQ(Send("MakeLink", reinterpret_cast<QoWord>(&link), err), 0);
  QoTDbLinkRequest again{sc, "/other", "x.sc"};
  // 0 means that a link was made, 1 that the object had one already. The first link stays, as the
  // "/links" read below shows.
  EXPECT_EQ(Send("MakeLink", reinterpret_cast<QoWord>(&again), err), 1);
  QoTDbLinkRequest bad{"/Application/PYX/Scenario/nope", "/d", "f"};
  Send("MakeLink", reinterpret_cast<QoWord>(&bad), err);
  EXPECT_EQ(err, QO_ERR_NO_PATH);

  const char* dir = nullptr;
  const char* file = nullptr;
  // The request carries the addresses of the two pointers, so each GetLinkDir with q overwrites
  // dir and file.
  QoTDbGetLinkRequest q{sat, &dir, &file};
  // sat1 has no link of its own yet, so the search goes up its path and answers the scenario's.
  EXPECT_EQ(Send("GetLinkDir", reinterpret_cast<QoWord>(&q), err), 1);
  EXPECT_STREQ(dir, "/links");
  EXPECT_STREQ(file, "s1.sc");
  EXPECT_EQ(Send("IsLink", P(sat), err), 1);
  EXPECT_EQ(Send("IsLink", P("/Application/PYX/Scenario/s1/Satellite/none"), err), 0);

  QoTDbLinkRequest satLink{sat, "/sats", "sat1.sa"};
  Send("MakeLink", reinterpret_cast<QoWord>(&satLink), err);
  QoTDbLinkRequest sat2Link{"/Application/PYX/Scenario/s1/Satellite/sat2", "/sats", "sat2.sa"};
  Send("MakeLink", reinterpret_cast<QoWord>(&sat2Link), err);
  // The nearest link wins: now that sat1 has its own, "/sats" is answered and no longer the
  // scenario's "/links".
  EXPECT_EQ(Send("GetLinkDir", reinterpret_cast<QoWord>(&q), err), 1);
  EXPECT_STREQ(dir, "/sats");
  // UnLink removes the object's and its ancestors' links
  EXPECT_EQ(Send("UnLink", P(sat), err), 0);
  // sat1 would still count as linked through the scenario if only its own link had been removed,
  // so 0 proves that both are gone.
  EXPECT_EQ(Send("IsLink", P(sat), err), 0);
  // 1 tells that neither the object nor its ancestors had a link left to remove.
  EXPECT_EQ(Send("UnLink", P(sat), err), 1);
  // UnLinkChildren: sat2 below the scenario goes
  Send("MakeLink", reinterpret_cast<QoWord>(&link), err);
  // The scenario was linked again just before, and a child counts as linked through its parent.
  // The 0 for sat2 below therefore needs both sat2's own link and the scenario's to be removed.
  EXPECT_EQ(Send("UnLinkChildren", P(sc), err), 0);
  EXPECT_EQ(Send("IsLink", P("/Application/PYX/Scenario/s1/Satellite/sat2"), err), 0);
}

TEST_F(AppTest, LinkOfAnUnloadedObjectDoesNotPassToItsSuccessor) {
  Start();
  Make("/Application/PYX/Scenario", "s1");
  Make("/Application/PYX/Scenario/s1/Satellite", "old");
  QoErr err;
  QoTDbLinkRequest link{"/Application/PYX/Scenario/s1/Satellite/old", "/d", "old.sa"};
  Send("MakeLink", reinterpret_cast<QoWord>(&link), err);
  // Links are found by the object's data word. It is fetched while the object exists and serves
  // afterwards only as a key; it must not be followed once the object is unloaded.
  QoWord oldData = QoUtGetInstData("/Application/PYX/Scenario/s1/Satellite/old", err);
  EXPECT_EQ(QoAppHasLinkOf(oldData), 1);
  QoUtUnloadInst("/Application/PYX/Scenario/s1/Satellite/old", err);
  EXPECT_EQ(QoAppHasLinkOf(oldData), 0);  // purged with the object
  // whatever address the next object gets, it is not linked
  for (int i = 0; i < 4; ++i)
    Make("/Application/PYX/Scenario/s1/Satellite", "n" + std::to_string(i));
  // Memory that was just freed is often given out again, so several new objects make it likelier
  // that one lands on the old address and would expose a link left behind.
  for (int i = 0; i < 4; ++i) {
    std::string p = "/Application/PYX/Scenario/s1/Satellite/n" + std::to_string(i);
    EXPECT_EQ(Send("IsLink", reinterpret_cast<QoWord>(p.c_str()), err), 0) << p;
  }
}

// ---- propagators
TEST_F(AppTest, PropagatorRegistry) {
  Start();
  QoErr err;
  QoPyxAddPropagator("TwoBody", 2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, err);
  EXPECT_EQ(err, 0u);
  QoPyxAddPropagator("GreatArc", 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, err);
  // The name alone decides what is a duplicate; another kind does not help. The first entry stays,
  // as kind 2 at the end confirms.
  QoPyxAddPropagator("TwoBody", 3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, err);
  EXPECT_EQ(err, QO_ERR_APP_DUP_PROP);
  QoPyxAddPropagator(nullptr, 3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, err);
  EXPECT_EQ(err, QO_ERR_APP_NULL_ARG);
  auto* list = reinterpret_cast<QoTList*>(Send("Propagators", 0, err));
  ASSERT_EQ(list->count, 2);
  // GreatArc was added second but stands first, so a position in the list says nothing about the
  // order of adding.
  EXPECT_STREQ(static_cast<QoTPropagator*>(list->entries[0])->name, "GreatArc");
  EXPECT_EQ(static_cast<QoTPropagator*>(list->entries[1])->kind, 2);
}

// Leaves out Start on purpose: these functions can be called before there is an application and
// must answer an error.
TEST_F(AppTest, PropagatorWithoutApplication) {
  QoErr err;
  QoPyxAddPropagator("TwoBody", 2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, err);
  EXPECT_EQ(err, QO_ERR_APP_NO_RECORD);
  char* p = nullptr;
  QoAppGetPath(&p, err);
  EXPECT_EQ(err, QO_ERR_APP_NO_PATH);
  // The argument is checked before the path is looked up: with no application in either case, a
  // null pointer gives its own error and not the one for a missing path.
  QoAppGetPath(nullptr, err);
  EXPECT_EQ(err, QO_ERR_APP_PATH_ARG);
}

// ---- scenario loading
TEST_F(AppTest, LoadScenCreatesTheScenarioOnce) {
  Start();
  QoErr err;
  EXPECT_EQ(Send("LoadScen", 0, err), 0);  // no name, empty default: nothing
  EXPECT_EQ(err, 0u);
  QoErr e;
  EXPECT_EQ(QoUtGetNumInst("/Application/PYX/Scenario", e), 0);

  Log().clear();
  Send("LoadScen", reinterpret_cast<QoWord>("Mission"), err);
  EXPECT_EQ(err, 0u);
  const char* sc = "/Application/PYX/Scenario/Mission";
  // The order matters: the graphics are prepared before the object is loaded and drawn only after
  // LoadPP. The brackets hold the text that was read, and they are empty because no scenario file
  // exists.
  std::vector<std::string> want = {
      std::string("NEW ") + sc,    std::string("InitGfx ") + sc, std::string("LOAD ") + sc + " []",
      std::string("LoadPP ") + sc, std::string("DrawGfx ") + sc, std::string("UpdateGfx ") + sc};
  EXPECT_EQ(Log(), want);
  auto* rec = reinterpret_cast<ObjRec*>(QoUtGetInstData(sc, e));
  EXPECT_EQ(rec->loadedDir, App()->database);

  Log().clear();
  // Only one scenario can be open. The name "Other" is not used: no second object is made, and the
  // open one is merely told to restore its map.
  Send("LoadScen", reinterpret_cast<QoWord>("Other"), err);
  EXPECT_EQ(QoUtGetNumInst("/Application/PYX/Scenario", e), 1);
  EXPECT_EQ(Log(), std::vector<std::string>{std::string("RestoreMap ") + sc});
}

TEST_F(AppTest, LoadScenUsesTheDefaultName) {
  Start();
  QoErr err;
  QoTPyxApp* a = App();
  // The default name is an allocated text even when it is empty, so the old one is freed before
  // another takes its place.
  QoMMemFree(a->defaultScenario, err);
  a->defaultScenario = QoUtFileNewText("Dflt");
  Send("LoadScen", 0, err);
  QoErr e;
  // Only the error matters here: 0 shows that an object with the default name was created.
  QoUtGetInstData("/Application/PYX/Scenario/Dflt", e);
  EXPECT_EQ(e, 0u);
}

// ---- defaults of new objects
TEST_F(AppTest, LoadDefaultReadsTheDefaultsIntoTheObjectItself) {
  Start();
  // The two files differ in their text, and the log repeats what LOAD read, so each check can tell
  // which file was used.
  WriteFile(UserDir() + "/Defaults/_Default.sc", "user defaults");
  WriteFile(install + "/PyxData/Defaults/_Default.sc", "installation defaults");
  // an object that happens to be called _Default must not receive them
  Make("/Application/PYX/Scenario", "_Default");
  Make("/Application/PYX/Scenario", "s1");
  Log().clear();
  QoErr err;
  const char* sc = "/Application/PYX/Scenario/s1";
  Send("LOADDEFAULT", reinterpret_cast<QoWord>(sc), err, sc);
  EXPECT_EQ(err, 0u);
  // Stops the test here if messages are missing, since the next lines index into the log.
  ASSERT_GE(Log().size(), 2u);
  EXPECT_EQ(Log()[0], std::string("LOAD ") + sc + " [user defaults]");
  EXPECT_EQ(Log()[1], std::string("LoadPP ") + sc);
  QoErr e;
  // Both objects must still be there under their own names: the defaults are not to be loaded by
  // renaming or replacing an object.
  EXPECT_NE(QoUtGetInstData("/Application/PYX/Scenario/_Default", e), 0);
  EXPECT_EQ(std::string(QoUtGetInstName(sc, e)), "s1");

  // without the user's file the installation's is read
  fs::remove(UserDir() + "/Defaults/_Default.sc");
  Log().clear();
  Send("LOADDEFAULT", reinterpret_cast<QoWord>(sc), err, sc);
  EXPECT_EQ(Log()[0], std::string("LOAD ") + sc + " [installation defaults]");
  // with neither nothing is sent and the file test's answer comes back
  fs::remove(install + "/PyxData/Defaults/_Default.sc");
  Log().clear();
  Send("LOADDEFAULT", reinterpret_cast<QoWord>(sc), err, sc);
  EXPECT_EQ(err, QO_ERR_FILE_MISSING);
  EXPECT_TRUE(Log().empty());
  // the scratch folders are gone
  EXPECT_TRUE(fs::is_empty(root + "/tmp"));
}

// ---- shutting down
TEST_F(AppTest, AppShutdownQuitsTheLoopOnce) {
  Start();
  pyx::PollEventLoop loop;
  // AppShutdown asks the current loop to quit, so one has to be set before the message is sent.
  pyx::SetCurrentEventLoop(&loop);
  QoErr err;
  EXPECT_EQ(Send("IsAppShuttingdown", 0, err), 0);
  Send("AppShutdown", 3, err);
  EXPECT_EQ(Send("IsAppShuttingdown", 0, err), 1);
  EXPECT_TRUE(loop.QuitPending());
  // The argument of AppShutdown becomes the exit code. The quit is already pending, so Run returns
  // at once with 3 and uses it up.
  EXPECT_EQ(loop.Run(), 3);
  Send("AppShutdown", 4, err);
  // The second message, with 4, asks for nothing: the shutdown is under way already, and a loop
  // that has ended is not told to quit again.
  EXPECT_FALSE(loop.QuitPending());
  // The loop is a local variable, so it must not stay the current one after the test.
  pyx::SetCurrentEventLoop(nullptr);
}

// Gives the Application class handlers that only write to the log. Their entries mix with those of
// the scenario, so a single list shows the order across both objects.
class ExitTest : public AppWorld {
 protected:
  static QoWord Rec(const char* msg) {
    Log().push_back(std::string("App ") + msg);
    return 0;
  }
  static QoWord Quit(const char*, QoWord, QoWord, QoErr& e) {
    e = 0;
    return Rec("QUIT");
  }
  static QoWord Clean(const char*, QoWord, QoWord, QoErr& e) {
    e = 0;
    return Rec("AutoSaveClean");
  }
  static QoWord Rmh(const char*, QoWord, QoWord, QoErr& e) {
    e = 0;
    return Rec("RMHClean");
  }
  static QoWord Exiting(const char*, QoWord, QoWord, QoErr& e) {
    e = 0;
    return Rec("PyxExiting");
  }
  static QoWord Uif(const char*, QoWord, QoWord, QoErr& e) {
    e = 0;
    return Rec("AppShutdownUif");
  }
  // The count passed on must match the table. The table is static so that it outlives the call and
  // can still be read later.
  void ExtraClasses() override {
    static const QoTMethod extra[] = {{"QUIT", Quit, 0},
                                      {"AutoSaveClean", Clean, 0},
                                      {"RMHClean", Rmh, 0},
                                      {"PyxExiting", Exiting, 0},
                                      {"AppShutdownUif", Uif, 0}};
    QoErr err;
    QoUtAddClassMethods("Application", extra, 5, err);
  }
};

TEST_F(ExitTest, ExitSequence) {
  Start();
  Make("/Application/PYX/Scenario", "s1");
  std::string tmp;
  QoErr err;
  // The temporary file is requested before the exit to show that the exit also removes what the
  // session left behind. Its name is copied because it is needed afterwards.
  char* t = QoUtTempFileName(err);
  ASSERT_NE(t, nullptr);
  tmp = t;
  Log().clear();
  QoPyxAppExit(QO_APP_PATH, err);
  const char* sc = "/Application/PYX/Scenario/s1";
  // Within a round the scenario hears QUIT and PyxExiting before the application does. It is
  // unloaded last, so it still exists while the clean-up messages are handled.
  std::vector<std::string> want = {std::string("QUIT ") + sc,
                                   "App QUIT",
                                   "App AutoSaveClean",
                                   "App RMHClean",
                                   std::string("PyxExiting ") + sc,
                                   "App PyxExiting",
                                   "App AppShutdownUif",
                                   std::string("UNLOAD ") + sc};
  EXPECT_EQ(Log(), want);
  EXPECT_EQ(QoPyxGetApp(), nullptr);
  EXPECT_FALSE(fs::exists(tmp));
}

}  // namespace

namespace {

// ---- the map and graphics services NEW relies on
struct FakeMap {
  // Stands in for the map attributes. The services hand out the addresses of the three numbers, so
  // the tests recognise each by where it lies; the strings record which folders were passed in.
  int proj = 7, resolution = 8, images = 9;
  std::string layersFrom, hiResFrom, imagesHome;
};
// Global because the service lambda captures nothing and has no other place to put its result.
// SetUp empties it, since it would otherwise keep the folders of an earlier test.
std::vector<std::string> g_markerDirs;

class MapServicesTest : public AppWorld {
 protected:
  static QoWord GridPath(const char*, QoWord, QoWord arg, QoErr& err) {
    err = 0;
    Log().push_back(std::string("Grid ") + reinterpret_cast<const char*>(arg));
    return 0;
  }
  void ExtraClasses() override {
    static const QoTMethod m[] = {{"UiSetRWDB2GridFilePath", GridPath, 0}};
    QoErr err;
    QoUtAddClassMethods("Application", m, 1, err);
  }
  void SetUp() override {
    AppWorld::SetUp();
    g_markerDirs.clear();
    QoTPyxServices& s = QoPyxServices();
    // The folders come as an array ending with a null pointer. The list is created only if the
    // caller has none, so a second call would keep the existing one. It does not own its entries.
    s.markerListLoad = [](const char* const* dirs, QoTList** list) {
      for (; *dirs; ++dirs) g_markerDirs.push_back(*dirs);
      QoErr e;
      if (!*list) *list = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    };
    s.mapAttrNew = [](QoErr& e) -> void* {
      e = 0;
      return new FakeMap;
    };
    // Must stay the counterpart of mapAttrNew: the object was made with new as a FakeMap, so it
    // has to be cast back before delete.
    s.mapAttrFree = [](void* m, QoErr& e) {
      e = 0;
      delete static_cast<FakeMap*>(m);
    };
    s.mapProj = [](void* m) { return reinterpret_cast<QoWord>(&static_cast<FakeMap*>(m)->proj); };
    s.mapResolution = [](void* m) {
      return reinterpret_cast<QoWord>(&static_cast<FakeMap*>(m)->resolution);
    };
    s.mapImageList = [](void* m) {
      return reinterpret_cast<QoWord>(&static_cast<FakeMap*>(m)->images);
    };
    s.mapLayersBuild = [](void* m, const char* dir, const char* hi, QoErr& e) {
      e = 0;
      static_cast<FakeMap*>(m)->layersFrom = dir;
      static_cast<FakeMap*>(m)->hiResFrom = hi;
    };
    s.mapLoadCbImages = [](const char* home, void* m, QoErr& e) {
      e = 0;
      static_cast<FakeMap*>(m)->imagesHome = home;
    };
  }
};

TEST_F(MapServicesTest, CreationBuildsTheMapDefaults) {
  Start();
  QoTPyxApp* a = App();
  ASSERT_NE(a->mapAttr, nullptr);
  auto* m = static_cast<FakeMap*>(a->mapAttr);
  // The order counts as well: the installation's markers are loaded first, then those of the
  // user's database.
  EXPECT_EQ(g_markerDirs,
            (std::vector<std::string>{install + "/PyxData/Pixmaps/MarkersWin",
                                      std::string(a->database) + "/Pixmaps/MarkersWin"}));
  EXPECT_EQ(m->layersFrom, install + "/PyxData/CentralBodies/Earth/maps");
  EXPECT_EQ(m->hiResFrom, m->layersFrom);  // no high-resolution place: the normal maps
  EXPECT_EQ(m->imagesHome, install);
  // The path is sent as a message, and exactly once, with the installation folder and not the map
  // folder.
  EXPECT_EQ(Log(), std::vector<std::string>{"Grid " + install});
  QoErr err;
  // Each message must pass on what its service answers, that is the address of a field in the fake
  // and not its value.
  EXPECT_EQ(Send("MapAttr", 0, err), reinterpret_cast<QoWord>(m));
  EXPECT_EQ(Send("MapProj", 0, err), reinterpret_cast<QoWord>(&m->proj));
  EXPECT_EQ(Send("MapResolution", 0, err), reinterpret_cast<QoWord>(&m->resolution));
  EXPECT_EQ(Send("GetImageList", 0, err), reinterpret_cast<QoWord>(&m->images));
  EXPECT_EQ(Send("MarkerList", 0, err), reinterpret_cast<QoWord>(a->markerList));
  EXPECT_NE(a->markerList, nullptr);
  EXPECT_EQ(Send("GfxFontList", 0, err), 0);  // nothing here makes the font list
  EXPECT_EQ(err, 0u);
}

}  // namespace

namespace {

int g_ticks = 0;
void Tick(uint32_t) { ++g_ticks; }

TEST_F(AppTest, TimersAndCommands) {
  Start();
  int64_t now = 0;
  // The loop takes its time from the variable now, so the test moves the clock itself and does not
  // wait.
  pyx::PollEventLoop loop([&now] { return now; });
  pyx::SetCurrentEventLoop(&loop);
  QoErr err;
  g_ticks = 0;
  uint32_t id = QoAppSetTimer(100, Tick, 0, err);
  EXPECT_NE(id, 0u);
  // Goes past the period of 100 in one step. At least one tick is required; whether the two
  // periods that have passed give one tick or two is left open.
  now = 250;
  loop.PumpPending();
  EXPECT_GE(g_ticks, 1);
  // 1 means that the timer was there and has been removed; the second call finds nothing and
  // answers 0.
  EXPECT_EQ(QoAppKillTimer(id, err), 1);
  EXPECT_EQ(QoAppKillTimer(id, err), 0);
  pyx::SetCurrentEventLoop(nullptr);

  // Notes the argument lists and starts no process, so the programs named below need not be
  // installed.
  pyx::platform::RecordingLauncher rec;
  pyx::platform::setLauncherForTest(&rec);
  EXPECT_EQ(Send("SystemCall", reinterpret_cast<QoWord>("xterm -e \"top -d 1\""), err),
            reinterpret_cast<QoWord>(App()));
  EXPECT_EQ(QoAppSystem(0, "true now"), 0);
  // Makes the launcher report a program that cannot be found. The failed attempt is recorded too,
  // which is why three calls are expected.
  rec.result = ENOENT;
  EXPECT_NE(QoAppSystem(0, "missing-program"), 0);
  ASSERT_EQ(rec.calls.size(), 3u);
  // The command is split at blanks, but a quoted part stays together without its quotes: "top -d
  // 1" arrives as one argument.
  EXPECT_EQ(rec.calls[0], (std::vector<std::string>{"xterm", "-e", "top -d 1"}));
  // The recorder is a local variable, so the launcher must be reset before it goes out of scope.
  pyx::platform::setLauncherForTest(nullptr);
}

}  // namespace

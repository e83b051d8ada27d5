// The preferences file: every section in both directions, the reader's rules, and the
// writer's safe replacement of the old file.
#include <cstring>
#include <set>

#include "AppTestSupport.h"
#include "astro/propagators/QoAsMSGP4_90.h"

using namespace apptest;

namespace {

// Fixture for reading and writing the preferences file. StartWith and Restart place a text as the
// user's _Default.ap and start the application on it, and Save writes the current settings to
// PYX.ap and returns the text. Feeding the result of Save to Restart gives the round trip that
// several tests rely on.
class PrefsTest : public AppWorld {
 protected:
  // Starts with the given body inside "BEGIN Application ... END Application".
  void StartWith(const std::string& body, const std::string& version = "pyx.v.4.0") {
    // The file has to be in place before Start, because the preferences are read during start-up.
    WriteFile(
        UserDir() + "/Defaults/_Default.ap",
        version + "\n\nBEGIN Application\n\n    Name        PYX\n" + body + "\nEND Application\n");
    Start();
  }
  std::string Save(const std::string& dir) {
    fs::create_directories(dir);
    // The request points into the path and dir texts, which live until the Send below has
    // returned.
    QoTDbSaveRequest req{QO_APP_PATH, dir.c_str(), 0, 0, 0, 0};
    QoErr err;
    Send("SAVE", reinterpret_cast<QoWord>(&req), err);
    EXPECT_EQ(err, 0u);
    // The saved file is named after the application object, PYX.ap, while the file read at
    // start-up is _Default.ap. Restart bridges the two by writing the text under the second name.
    return ReadFile(dir + "/PYX.ap");
  }
  // A fresh run whose user preferences are `text`.
  void Restart(const std::string& text) {
    // The object tree is shut down and the module state reset before the new file is written and
    // read, so what is found afterwards comes from the file and not from the run before. Pointers
    // from App() taken earlier must be fetched again.
    QoErr err;
    QoUtObjectShutdown(err);
    QoPyxResetForTest();
    QoPyxPrefsResetForTest();
    WriteFile(UserDir() + "/Defaults/_Default.ap", text);
    Start();
  }
  // Puts a blank line before BEGIN and before END. Tests that look for a section in saved text
  // compare with this same layout, so a change here has to match the writer.
  static std::string Section(const std::string& name, const std::string& lines) {
    return "\nBEGIN " + name + "\n" + lines + "\nEND " + name + "\n";
  }
};

// Sets fields away from their defaults, saves, restarts on the saved text and compares. A setting
// that is missing from either the writer or the reader shows up as a default value at the end.
TEST_F(PrefsTest, EverySectionRoundTrips) {
  Start();
  QoTPyxApp* a = App();
  QoErr err;
  // Text fields own their memory, so the old text is freed before the copy is stored. The field is
  // taken by reference so that the pointer itself is replaced.
  auto Set = [](char*& f, const char* v) {
    QoErr e;
    QoMMemFree(f, e);
    f = QoUtFileNewText(v);
  };
  a->autoSave.autoSave = 1;
  Set(a->autoSave.dir, "/saves/with blank");
  a->autoSave.period = 123.5;
  a->autoSave.recover = 1;
  a->autoSave.saveEphemeris = 0;
  a->autoSave.saveBinary = 1;
  a->autoSave.saveAccesses = 1;
  QoTRmhInfo& r = a->rmh;
  r.versionMajor = 5;
  r.versionMinor = 12;
  r.allowConnect = 1;
  r.allowAsync = 1;
  r.maxConnections = 7;
  r.maxConnectionPoll = 3;
  r.pollPeriod = 250;
  r.maxWriteRetries = 4;
  r.acknowledge = 1;
  Set(r.ackString, "YES");
  // The length is kept beside the text and must agree with it: 3 for YES, 4 for NOPE.
  r.ackLength = 3;
  Set(r.nackString, "NOPE");
  r.nackLength = 4;
  r.echo = 1;
  r.error = 0;
  r.verbose = 1;
  r.connectType = 1;
  Set(r.socketName, "5001");
  Set(r.listenAddress, "0.0.0.0");
  Set(a->colorNames[0], "red");
  Set(a->printCmd, "lp -d office");
  Set(a->gfxPrintCmd, "lpr -P");
  Set(a->defaultScenario, "Mission");
  Set(a->centralBody, "Moon");
  QoTBrowserAttr& b = a->browser;
  b.oneWinPerInst = 1;
  Set(b.dblClickPage, "Graphics");
  b.maxLastLoaded = 4;
  b.advancedMenuItems = 1;
  Set(b.onlineManExe, "xdg-open /doc/manual.pdf");
  Set(b.disableColor, "Light Grey");
  b.changeDatabase = 1;
  b.showWizAtStartUp = 0;
  b.showWizAtScClose = 0;
  QoTExtApp* x = QoMMemNew<QoTExtApp>(err);
  x->name = QoUtFileNewText("Online Manuals");
  x->command = QoUtFileNewText("xdg-open manual.pdf");
  // The list gets a function that frees both texts and then the entry, so from here on the list
  // owns what is added to it.
  a->extApps = QoUtListCreate(
      [](void* p, QoErr& e) {
        auto* y = static_cast<QoTExtApp*>(p);
        QoMMemFree(y->name, e);
        QoMMemFree(y->command, e);
        QoMMemFree(y, e);
      },
      nullptr, QO_LIST_APPEND, err);
  QoUtListAddEntry(x, a->extApps, err);

  std::string first = Save(root + "/out");
  Restart(first);
  // The application object of the first run is gone after Restart; the old pointer must not be
  // used again.
  a = App();
  EXPECT_EQ(a->prefsRead, 1);
  EXPECT_EQ(a->autoSave.autoSave, 1);
  EXPECT_STREQ(a->autoSave.dir, "/saves/with blank");
  EXPECT_DOUBLE_EQ(a->autoSave.period, 123.5);
  EXPECT_EQ(a->autoSave.recover, 1);
  EXPECT_EQ(a->autoSave.saveEphemeris, 0);
  EXPECT_EQ(a->autoSave.saveBinary, 1);
  EXPECT_EQ(a->autoSave.saveAccesses, 1);
  const QoTRmhInfo& q = a->rmh;
  EXPECT_EQ(q.versionMajor, 5);
  EXPECT_EQ(q.versionMinor, 12);
  // Five flags were set to 1, so the sum is 5 only if none of them was lost.
  EXPECT_EQ(q.allowConnect + q.allowAsync + q.acknowledge + q.echo + q.verbose, 5);
  EXPECT_EQ(q.maxConnections, 7);
  EXPECT_EQ(q.maxConnectionPoll, 3);
  EXPECT_EQ(q.pollPeriod, 250);
  EXPECT_EQ(q.maxWriteRetries, 4);
  EXPECT_STREQ(q.ackString, "YES");
  EXPECT_STREQ(q.nackString, "NOPE");
  EXPECT_EQ(q.nackLength, 4);
  EXPECT_EQ(q.error, 0);
  EXPECT_EQ(q.connectType, 1);
  EXPECT_STREQ(q.socketName, "5001");
  EXPECT_STREQ(q.listenAddress, "0.0.0.0");
  EXPECT_STREQ(a->colorNames[0], "red");
  // Only the first colour was changed; the second keeps its default and the null entry ends the
  // list.
  EXPECT_STREQ(a->colorNames[1], "black");
  EXPECT_EQ(a->colorNames[2], nullptr);
  EXPECT_STREQ(a->printCmd, "lp -d office");
  EXPECT_STREQ(a->gfxPrintCmd, "lpr -P");
  EXPECT_STREQ(a->defaultScenario, "Mission");
  EXPECT_STREQ(a->centralBody, "Moon");
  // the map folder follows the central body of the preferences
  EXPECT_EQ(std::string(a->mapDir), install + "/PyxData/CentralBodies/Moon/maps");
  const QoTBrowserAttr& c = a->browser;
  EXPECT_EQ(c.oneWinPerInst, 1);
  EXPECT_STREQ(c.dblClickPage, "Graphics");
  EXPECT_EQ(c.maxLastLoaded, 4);
  EXPECT_EQ(c.advancedMenuItems, 1);
  EXPECT_STREQ(c.onlineManExe, "xdg-open /doc/manual.pdf");
  EXPECT_STREQ(c.disableColor, "Light Grey");
  EXPECT_EQ(c.changeDatabase, 1);
  EXPECT_EQ(c.showWizAtStartUp, 0);
  EXPECT_EQ(c.showWizAtScClose, 0);
  ASSERT_NE(a->extApps, nullptr);
  ASSERT_EQ(a->extApps->count, 1);
  // The command comes from the external application called "Online Manuals" that was added above,
  // which shows that the entry survived with its name and its command.
  EXPECT_STREQ(reinterpret_cast<const char*>(Send("OnlineManCmd", 0, err)), "xdg-open manual.pdf");
  // and the same file again
  EXPECT_EQ(Save(root + "/out2"), first);
}

TEST_F(PrefsTest, MonochromeIsWrittenAndReadBack) {
  // The colours listed in the section give way to the monochrome pair, black and then white,
  // although red and green are read first.
  StartWith(Section("Colors", "    red\n    green\n    Monochrome  Yes\n"));
  QoTPyxApp* a = App();
  EXPECT_EQ(a->monochrome, 1);
  ASSERT_NE(a->colorNames, nullptr);
  EXPECT_STREQ(a->colorNames[0], "black");
  EXPECT_STREQ(a->colorNames[1], "white");
  EXPECT_EQ(a->colorNames[2], nullptr);
  std::string text = Save(root + "/out");
  // The flag was read as Yes and is written as On, so the writer uses one spelling whatever the
  // file had.
  EXPECT_NE(text.find("Monochrome              On"), std::string::npos);
  Restart(text);
  EXPECT_EQ(App()->monochrome, 1);
}

std::vector<std::string>& Warnings() {
  static std::vector<std::string> w;
  return w;
}
// Keeps warnings and drops messages of other severities, so a test can count refusals exactly.
int32_t TakeWarning(int severity, int, int, QoErr, const char*, int, const char* text) {
  if (severity == QO_MSG_WARNING) Warnings().push_back(text ? text : "");
  return 0;
}

// 0 switches auto-save off; a negative or endless period is refused and the one in force
// stays; a tiny one is read as it stands (the timer holds it to its range).
TEST_F(PrefsTest, SavePeriodMustBeANumberOfSeconds) {
  // Here 300 is the period in force by default, so it marks the refused words. For example, 1e999
  // is too large for a double and is refused like inf, and 12s is refused because of the letter
  // after the number.
  const std::pair<const char*, double> cases[] = {
      {"120", 120.0}, {"0", 0.0},     {"4.0e-04", 4.0e-04}, {"-5", 300.0},
      {"nan", 300.0}, {"inf", 300.0}, {"1e999", 300.0},     {"12s", 300.0}};
  // Installed once before the loop: the handler has to stay in place through each Restart, since
  // the warnings come while the file is being read.
  QoUtMsgSetHandler(0, 0, TakeWarning);
  for (auto& [word, want] : cases) {
    Warnings().clear();
    Restart("pyx.v.4.0\nBEGIN Application\n" +
            Section("AutoSave", std::string("    SavePeriod   ") + word + "\n") +
            "END Application\n");
    EXPECT_EQ(App()->autoSave.period, want) << word;
    // Works as a test for refusal only because no case gives 300 in the file; a new case with that
    // value would need a flag of its own.
    bool refused = want == 300.0;
    EXPECT_EQ(Warnings().size(), refused ? 1u : 0u) << word;
    if (refused && !Warnings().empty()) {
      // The warning must name the setting, the word as written and the file it came from.
      EXPECT_NE(Warnings()[0].find(std::string("SavePeriod ") + word + " in " + UserDir() +
                                   "/Defaults/_Default.ap"),
                std::string::npos)
          << Warnings()[0];
    }
  }
  // Takes the handler out again so that later tests do not report into this list.
  QoUtMsgResetForTest();
}

TEST_F(PrefsTest, FlagsAreWholeWords) {
  // Case does not matter, but the whole word does. E and RUE are parts of TRUE, and YESTRUEON
  // contains three valid words, so a search for substrings would wrongly accept them.
  const std::pair<const char*, int32_t> cases[] = {
      {"yes", 1}, {"True", 1}, {"ON", 1}, {"1", 1},   {"enabled", 0}, {"N", 0},
      {"E", 0},   {"RUE", 0},  {"No", 0}, {"Off", 0}, {"0", 0},       {"YESTRUEON", 0}};
  for (auto& [word, want] : cases) {
    Restart("pyx.v.4.0\nBEGIN Application\n" +
            Section("AutoSave", std::string("    AutoSave   ") + word + "\n") +
            "END Application\n");
    EXPECT_EQ(App()->autoSave.autoSave, want) << word;
  }
}

// The order of lines counts in this section: ConnectType decides what the lines after it mean.
// Expected types are 5 for File, 1 for TCPSocket and 0 for the UNIX socket, which is also the
// default.
TEST_F(PrefsTest, IpcConnectTypeAndItsFiles) {
  struct Case {
    const char* lines;
    int32_t type;
    const char* socket;
    const char* output;
  };
  const Case cases[] = {
      // the command file before ConnectType File is ignored (still a UNIX socket then)
      {"    CommandFile  /cmd.txt\n    ConnectType  File\n", 5, "PYX", nullptr},
      // a socket name before it is kept and then serves as the command file
      {"    SocketName  early\n    ConnectType  File\n    OutputFile  /out.txt\n", 5, "early",
       "/out.txt"},
      {"    ConnectType  File\n    CommandFile  /cmd with blank.txt\n", 5, "/cmd with blank.txt",
       nullptr},
      {"    ConnectType  TCPSocket\n    SocketName  5001\n", 1, "5001", nullptr},
      {"    ConnectType  unixsocket\n", 0, "PYX", nullptr},
      // an unknown kind opens no listener: the setting stays
      {"    ConnectType  Pipe\n", 0, "PYX", nullptr},
      {"    ConnectType  TCPSocket\n    ConnectType  Pipe\n", 1, "PYX", nullptr},
  };
  for (const Case& c : cases) {
    Restart("pyx.v.4.0\nBEGIN Application\n" + Section("Ipc", c.lines) + "END Application\n");
    const QoTRmhInfo& r = App()->rmh;
    EXPECT_EQ(r.connectType, c.type) << c.lines;
    // PYX is the name used when the section sets none. With type File the same field holds the
    // path of the command file, blanks included.
    EXPECT_STREQ(r.socketName, c.socket) << c.lines;
    if (c.output)
      EXPECT_STREQ(r.outputFile, c.output) << c.lines;
    else
      EXPECT_EQ(r.outputFile, nullptr) << c.lines;
    // No case sets an address, so the listener must stay on the local machine by default.
    EXPECT_STREQ(r.listenAddress, "127.0.0.1");
  }
  Restart(
      "pyx.v.4.0\nBEGIN Application\n" +
      Section("Ipc", "    Version  v5-3\n    DefAckString ok\n    ListenAddress 192.168.1.4\n") +
      "END Application\n");
  const QoTRmhInfo& r = App()->rmh;
  // One word carries both numbers: v5-3 gives major 5 and minor 3.
  EXPECT_EQ(r.versionMajor, 5);
  EXPECT_EQ(r.versionMinor, 3);
  // The acknowledge text is turned to capitals, and its length of 2 is set along with it.
  EXPECT_STREQ(r.ackString, "OK");
  EXPECT_EQ(r.ackLength, 2);
  EXPECT_STREQ(r.listenAddress, "192.168.1.4");
}

TEST_F(PrefsTest, SectionsWithoutTheirEnd) {
  // AutoSave needs no END; the values read stand
  Restart("pyx.v.4.0\nBEGIN Application\n\nBEGIN AutoSave\n    AutoSave On\n");
  // The file ends inside both AutoSave and Application, and the flag read before that point still
  // counts.
  EXPECT_EQ(App()->autoSave.autoSave, 1);
  // a Colors section that never ends aborts the parse and keeps the colours in use
  Restart("pyx.v.4.0\nBEGIN Application\n" + Section("PrinterCmd", "    PrinterCmd  lp\n") +
          "\nBEGIN Colors\n    red\n    green\n");
  QoTPyxApp* a = App();
  // The section before the broken one was already applied, so aborting the parse does not undo it.
  // The colours are the default white and black, not the red and green that were read.
  EXPECT_STREQ(a->printCmd, "lp");
  EXPECT_STREQ(a->colorNames[0], "white");
  EXPECT_STREQ(a->colorNames[1], "black");
  // a PrinterCmd without END stops what follows
  Restart("pyx.v.4.0\nBEGIN Application\n\nBEGIN PrinterCmd\n    PrinterCmd lp\n");
  EXPECT_STREQ(App()->printCmd, "lp");
  // an END of another name inside a section is passed over
  Restart("pyx.v.4.0\nBEGIN Application\n" +
          Section("BrowserAttributes", "    END Colors\n    DblClickPropSheet  Orbit\n") +
          "END Application\n");
  // The line after the foreign END is still read as part of BrowserAttributes, so that END did not
  // close the section.
  EXPECT_STREQ(App()->browser.dblClickPage, "Orbit");
}

TEST_F(PrefsTest, UnknownVersionLeavesTheDefaults) {
  // The version line is checked before anything is taken over: the body is well formed, yet the
  // print command stays at its default lpr.
  StartWith(Section("PrinterCmd", "    PrinterCmd  lp\n"), "qrv.v.9.9");
  EXPECT_STREQ(App()->printCmd, "lpr");
  EXPECT_TRUE(Posted("QoPyxLoad"));
  EXPECT_TRUE(Posted(UserDir() + "/Defaults/_Default.ap"));
  bool code = false;
  // More than one message may have been posted, so it is enough that one of them carries the code.
  for (auto& p : Posts()) code |= p.code == QO_ERR_APP_PREFS_FILE;
  EXPECT_TRUE(code);
  // LOAD of a folder without the file
  std::string none = root + "/none";
  // A LOAD request names a folder, not a file. A folder without the file gives the file error,
  // while a missing request gives the argument error below.
  QoTLoadRequest req{QO_APP_PATH, none.c_str(), 0, 0};
  QoErr err;
  Send("LOAD", reinterpret_cast<QoWord>(&req), err);
  EXPECT_EQ(err, QO_ERR_APP_PREFS_FILE);
  Send("LOAD", 0, err);
  EXPECT_EQ(err, QO_ERR_APP_PATH_ARG);
}

TEST_F(PrefsTest, InstallationDefaultsWhenTheUserHasNone) {
  WriteFile(install + "/PyxData/Defaults/_Default.ap",
            "pyx.v.4.0\nBEGIN Application\n" +
                Section("PrinterCmd", "    PrinterCmd  lp -d site\n") + "END Application\n");
  Start();
  EXPECT_STREQ(App()->printCmd, "lp -d site");
  QoErr err;
  // The second run starts from nothing, with the installation's file still in place, so its result
  // shows that the user's file takes precedence.
  QoUtObjectShutdown(err);
  QoPyxResetForTest();
  WriteFile(UserDir() + "/Defaults/_Default.ap",
            "pyx.v.4.0\nBEGIN Application\n" +
                Section("PrinterCmd", "    PrinterCmd  lp -d mine\n") + "END Application\n");
  Start();
  EXPECT_STREQ(App()->printCmd, "lp -d mine");
}

TEST_F(PrefsTest, ExternalApps) {
  // Holds a comment line, a blank line, a line with one quoted text instead of two, and a repeated
  // name. Four usable or broken entries in this order become a list of three.
  StartWith(Section("ExternalApps",
                    "# tools\n\n    \"Zed\"\t\"zed --new\"\n    \"only one\"\n"
                    "    \"Alpha\"  \"alpha -x\"\n    \"Alpha\"  \"alpha -a\"\n"));
  QoTList* l = App()->extApps;
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->count, 3);
  auto At = [&](int i) { return static_cast<QoTExtApp*>(l->entries[i]); };
  // The list is ordered by name, not by place in the file: both Alpha entries stand before Zed
  // although Zed was read first. Equal names are both kept, and here the one read later comes
  // first.
  EXPECT_STREQ(At(0)->command, "alpha -a");
  EXPECT_STREQ(At(1)->command, "alpha -x");
  EXPECT_STREQ(At(2)->name, "Zed");
  std::string text = Save(root + "/out");
  EXPECT_NE(text.find("    \"Zed\"\t\"zed --new\"\n"), std::string::npos);
  // The incomplete line was dropped on reading, so it does not come back when the file is written.
  EXPECT_EQ(text.find("only one"), std::string::npos);
}

std::string g_sensorRest;
// Stands in for the loader of a class block. It receives an open FILE in arg and takes a single
// word, leaving the rest of the block unread, so the caller has to find the end of the block by
// itself.
QoWord LoadSensorPrefs(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* f = reinterpret_cast<FILE*>(arg);
  std::string w;
  QoDbReadWord(f, w);
  g_sensorRest = w;
  return 0;
}

// Adds the loader to the Application class, so that a CLASS Sensor block has a method to go to. No
// loader is added here for the class called Unknown.
class ClassPrefsTest : public PrefsTest {
 protected:
  void ExtraClasses() override {
    static const QoTMethod m[] = {{"LoadSensorPrefs", LoadSensorPrefs, 1}};
    QoErr err;
    QoUtAddClassMethods("Application", m, 1, err);
  }
};

TEST_F(ClassPrefsTest, ClassBlocksReachTheirLoadersAndAreWrittenBack) {
  // The global outlives a single test, so it is emptied before the loader can fill it.
  g_sensorRest.clear();
  // One line is over 300 characters long, which would show a reader that cuts or splits long
  // lines, and the Unknown block has no loader from this fixture. Both must come back unchanged.
  std::string block = "    CLASS Sensor\n        FirstWord  a-very-long-line-" +
                      std::string(300, 'x') + "\n    END CLASS\n    CLASS Unknown\n    END CLASS\n";
  Start();
  std::string file = "pyx.v.4.0\nBEGIN Application\n" + Section("ClassPreferences", block) +
                     Section("PrinterCmd", "    PrinterCmd  lp\n") + "END Application\n";
  WriteFile(root + "/p/_Default.ap", file);
  std::string dir = root + "/p";
  QoTLoadRequest req{QO_APP_PATH, dir.c_str(), 0, 0};
  QoErr err;
  // Here the file is read by a LOAD request to the running application and not during start-up, so
  // the fixture's Start has already been called with other preferences.
  Send("LOAD", reinterpret_cast<QoWord>(&req), err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(g_sensorRest, "FirstWord");
  EXPECT_STREQ(App()->printCmd, "lp");  // the section after it is read too
  std::string text = Save(root + "/out");
  // The whole section is compared as text: the loader took one word out of it, but what is written
  // back is the block as it stood in the file.
  EXPECT_NE(text.find("\nBEGIN ClassPreferences\n" + block + "\nEND ClassPreferences\n"),
            std::string::npos);
}

TEST_F(PrefsTest, SectionsWithoutTheirReaderAreKept) {
  std::string online = "    AllowOnline  Yes\n    Server  updates.example.org\n";
  // The kept section has a BEGIN and END pair of its own, so the reader must not take the inner
  // END for the end of the section.
  std::string gdb = "    BEGIN Database\n    END Database\n";
  StartWith(Section("Online", online) + Section("GenericDatabase", gdb));
  std::string text = Save(root + "/out");
  EXPECT_NE(text.find("\nBEGIN Online\n" + online + "\nEND Online\n"), std::string::npos);
  EXPECT_NE(text.find("\nBEGIN GenericDatabase\n" + gdb + "\nEND GenericDatabase\n"),
            std::string::npos);
}

TEST_F(PrefsTest, OnlineManualUnderBothSpellings) {
  for (const char* key : {"OnlineManExe", "OnlineManualExe"}) {
    Restart("pyx.v.4.0\nBEGIN Application\n" +
            Section("BrowserAttributes", std::string("    ") + key + "   xdg-open  /m.pdf \n") +
            "END Application\n");
    // The command runs to the end of the line. The two blanks inside it are kept, and the one
    // after it is cut off.
    EXPECT_STREQ(App()->browser.onlineManExe, "xdg-open  /m.pdf") << key;
  }
}

TEST_F(PrefsTest, SaveReplacesTheFileWhole) {
  Start();
  std::string dir = root + "/out";
  fs::create_directories(dir);
  // The old text shares no lines with the new one, so any remains of it would be found by the
  // search below.
  WriteFile(dir + "/PYX.ap", "old contents that are much longer than nothing at all\n");
  std::string text = Save(dir);
  // Searching backwards from position 0 can only match at the start, so this checks how the file
  // begins.
  EXPECT_EQ(text.rfind("pyx.v.4.0\n\nBEGIN Application\n\n    Name        PYX\n", 0), 0u);
  EXPECT_NE(text.find("\nEND Application\n\n"), std::string::npos);
  EXPECT_EQ(text.find("old contents"), std::string::npos);
  size_t files = 0;
  for (auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
  // Exactly one regular file: whatever the writer used on the way is gone or has become PYX.ap.
  EXPECT_EQ(files, 1u);
  // a folder that does not exist
  std::string missing = root + "/missing";
  // The writer does not create the folder. It reports the file error and posts a message with the
  // full path of the file it could not write.
  QoTDbSaveRequest req{QO_APP_PATH, missing.c_str(), 0, 0, 0, 0};
  QoErr err;
  Send("SAVE", reinterpret_cast<QoWord>(&req), err);
  EXPECT_EQ(err, QO_ERR_APP_PREFS_FILE);
  EXPECT_TRUE(Posted(root + "/missing/PYX.ap"));
}

TEST_F(PrefsTest, SaveDeletesTheWizardMarkerWhileAWizardIsOn) {
  Start();
  WriteFile(UserDir() + "/PyxAttributes", "ShowStartUpWiz\tNo\n");
  App()->browser.showWizAtStartUp = 0;
  App()->browser.showWizAtScClose = 0;
  Save(root + "/out");
  // With both wizards off the marker has to survive a save; turning on just one of them is enough
  // for the next save to delete it.
  EXPECT_TRUE(fs::exists(UserDir() + "/PyxAttributes"));
  App()->browser.showWizAtScClose = 1;
  Save(root + "/out");
  EXPECT_FALSE(fs::exists(UserDir() + "/PyxAttributes"));
}

// Reads the defaults file from the source data folder, not a made-up one, so a change to that file
// which breaks a section or alters an expected default fails here.
TEST_F(PrefsTest, ShippedDefaultsReadEverySection) {
  std::string shipped =
      ReadFile(std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Defaults/_Default.ap");
  ASSERT_FALSE(shipped.empty());
  // Checks first that each section is present in the text, because a missing section would
  // otherwise pass unnoticed wherever the built-in default has the same value.
  for (const char* s : {"AutoSave", "Ephemeris", "Access", "Ipc", "Colors", "PrinterCmd",
                        "DefaultCentralBody", "BrowserAttributes"})
    EXPECT_NE(shipped.find(std::string("BEGIN ") + s + "\n"), std::string::npos) << s;
  Restart(shipped);
  QoTPyxApp* a = App();
  EXPECT_EQ(a->prefsRead, 1);
  EXPECT_FALSE(Posted("QoPyx"));
  EXPECT_EQ(a->autoSave.dir, nullptr);  // none of its own, and never the installation
  EXPECT_DOUBLE_EQ(a->autoSave.period, 300.0);
  EXPECT_EQ(a->rmh.connectType, 0);
  EXPECT_STREQ(a->rmh.listenAddress, "127.0.0.1");
  EXPECT_STREQ(a->colorNames[0], "white");
  EXPECT_STREQ(a->colorNames[1], "black");
  // the colours after white and black are the figures of merit's contour ramp: distinct
  // names the shipped colour file knows, enough for a ramp of levels in different colours
  const std::string rgb = ReadFile(std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/rgb.txt");
  std::set<std::string> ramp;
  for (int i = 2; a->colorNames[i]; ++i) {
    // The tab before and the line end after make this a match of the whole name, so that "blue"
    // would not be found inside "light blue".
    EXPECT_NE(rgb.find(std::string("\t") + a->colorNames[i] + "\n"), std::string::npos)
        << a->colorNames[i];
    ramp.insert(a->colorNames[i]);
  }
  // A set drops repeated names, so this counts different colours and not entries.
  EXPECT_GE(ramp.size(), 6u);
  EXPECT_EQ(ramp.count("white") + ramp.count("black"), 0u);
  EXPECT_STREQ(a->printCmd, "lpr");
  EXPECT_STREQ(a->centralBody, "Earth");
  EXPECT_EQ(a->browser.maxLastLoaded, 10);
}

}  // namespace

namespace {

// The SGP4 model is a preference: written with the others and read back at the next start;
// a word that names no model leaves the one in force and says so.
TEST_F(PrefsTest, Msgp4ModelIsWrittenAndReadBack) {
  StartWith(Section("MSGP4", "    Model  original\n"));
  // The word is accepted in small letters here and written with a capital below.
  EXPECT_EQ(QoAsMSGP4Form(), QO_AS_MSGP4_ORIGINAL);
  std::string text = Save(root + "/out");
  EXPECT_NE(text.find("BEGIN MSGP4\n"), std::string::npos);
  EXPECT_NE(text.find("Model                   Original"), std::string::npos);
  // Changes the model in force to the other one, so that Original after the restart can only come
  // from the file.
  QoAsMSGP4SetForm(QO_AS_MSGP4_REVISED);
  Restart(text);
  EXPECT_EQ(QoAsMSGP4Form(), QO_AS_MSGP4_ORIGINAL);
  Warnings().clear();
  QoUtMsgSetHandler(0, 0, TakeWarning);
  // Replaces the eight letters of Original in the saved text by a name that no model has. The
  // model in force is still Original, which is what the refusal must leave.
  Restart(text.replace(text.find("Original"), 8, "Newest"));
  QoUtMsgResetForTest();
  EXPECT_EQ(QoAsMSGP4Form(), QO_AS_MSGP4_ORIGINAL);
  ASSERT_EQ(Warnings().size(), 1u);
  EXPECT_NE(Warnings()[0].find("MSGP4 Model Newest"), std::string::npos) << Warnings()[0];
  EXPECT_NE(Warnings()[0].find("stays Original"), std::string::npos) << Warnings()[0];
  // Puts the model back to Revised for the tests that follow, then checks that the shipped file
  // does not switch it to Original.
  QoAsMSGP4SetForm(QO_AS_MSGP4_REVISED);
  Restart(ReadFile(std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Defaults/_Default.ap"));
  EXPECT_EQ(QoAsMSGP4Form(), QO_AS_MSGP4_REVISED);
}

}  // namespace

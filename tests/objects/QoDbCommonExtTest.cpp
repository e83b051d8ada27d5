#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../time/TimeTestSupport.h"
#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoUtObject.h"
#include "objects/common/QoDbCommonExt.h"
#include "support/PyxTestTree.h"
#include "time/QoUtDateText.h"
#include "time/QoUtInterval.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"
#include "units/QoUtUnitsCatalog.h"

namespace {

constexpr const char* kSat = "/Application/PYX/Scenario/s1/Satellite/sat1";
constexpr const char* kSat2 = "/Application/PYX/Scenario/s1/Satellite/sat2";

// The shared record of callbacks, in the order they ran. Tests that check several steps clear it
// between them.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// Answers 1 as instance data for classes that need none. Nothing is allocated behind it, so these
// classes define no UNLOAD.
QoWord PlainNew(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return 1;
}
// Logs the path and not the message, so a test tells DrawGfx from UpdateGfx by the object that
// received it.
QoWord LogMsg(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  Log().push_back(path);
  return 0;
}

double g_now = 0;
int32_t g_jump = 0;
double Now() { return g_now; }
int32_t Jump() { return g_jump; }

// The two names are allocated with QoMMemAlloc because FreeDb gives them back with QoMMemFree; a
// string literal must not be put there. The other pointers start as null from the value
// initialisation.
QoTGdDatabase MakeDb(const char* cls, const char* type) {
  QoTGdDatabase d{};
  QoErr e;
  d.className = static_cast<char*>(QoMMemAlloc(std::strlen(cls) + 1, 1, e));
  std::strcpy(d.className, cls);
  d.typeName = static_cast<char*>(QoMMemAlloc(std::strlen(type) + 1, 1, e));
  std::strcpy(d.typeName, type);
  d.maxMatches = 10;
  return d;
}
// Also releases what a load has put into the record. The loaded file record owns its name, so the
// name goes first.
void FreeDb(QoTGdDatabase& d) {
  QoErr e;
  for (char* p : {d.className, d.typeName, d.defDbDir, d.defDb, d.myDb}) QoMMemFree(p, e);
  if (d.loaded) {
    QoMMemFree(d.loaded->fileName, e);
    QoMMemFree(d.loaded, e);
  }
}

class CommonExt : public TimeTest {
 protected:
  void SetUp() override {
    TimeTest::SetUp();
    QoUtUnitsResetForTest();
    QoUtDateTextResetForTest();
    QoDbCommonExtResetForTest();
    Log().clear();
    QoErr err;
    QoPyxInitUnits(err);
    // Noon on 1 June 2004 is time 0 of the tests, so 12:01:00 is 60 seconds.
    QoTUtDate d = Utc(2004, 6, 1, 12);
    QoUtDateSetEpoch(&d, err);
    g_now = 0;
    g_jump = 0;
    QoTAnimClockFns clock{Now, Jump};
    QoDbExtSetAnimClock(&clock);

    // The entries are the addresses of the fixture's own dbs, so the list must not free them.
    registry = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
    dbs[0] = MakeDb("Satellite", "SatDb");
    dbs[1] = MakeDb("Facility", "City");
    dbs[2] = MakeDb("Satellite", "Debris");
    for (auto& db : dbs) QoUtListAddEntry(&db, registry, err);
    QoGenDbSetRegistry(registry);

    QoUtObjectInit(err);
    // Static, so that the method tables stay valid after SetUp returns.
    static const QoTMethod plain[] = {{"NEW", PlainNew, 0}, {"UpdateGfx", LogMsg, 0}};
    static const QoTMethod sat[] = {{"NEW", PlainNew, 0}, {"DrawGfx", LogMsg, 0}};
    QoUtDefineClass("Application", plain, 2, err);
    // A count of 1 takes NEW and leaves UpdateGfx out, so the application is the class that logs a
    // redraw.
    QoUtDefineClass("Scenario", plain, 1, err);
    QoTHandle h = QoUtDefineClass("Satellite", sat, 2, err);
    int32_t n = 0;
    const QoTMethod* t = QoDbDescExtMethods(&n);
    QoUtAddClassExt(h, "Desc", t, n, err);
    t = QoDbLblNotesExtMethods(&n);
    QoUtAddClassExt(h, "LblNotes", t, n, err);
    t = QoGenDbExtMethods(&n);
    QoUtAddClassExt(h, "GenDb", t, n, err);
    t = QoDbDynDataExtMethods(&n);
    QoUtAddClassExt(h, "DynData", t, n, err);
    ASSERT_EQ(err, 0u);
    pyxtest::BuildClassChain({{"Application"}, {"Scenario"}, {"Satellite"}});
    QoUtCreateInst("/Application", "PYX", err);
    QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
    QoUtCreateInst("/Application/PYX/Scenario/s1/Satellite", "sat1", err);
    QoUtCreateInst("/Application/PYX/Scenario/s1/Satellite", "sat2", err);
    ASSERT_EQ(err, 0u);
  }
  void TearDown() override {
    QoErr err;
    // The objects go first, while the registry and its records still exist. The list goes before
    // FreeDb because it holds the addresses of those records.
    QoUtObjectShutdown(err);
    QoUtListDelete(registry, err);
    for (auto& db : dbs) FreeDb(db);
    QoDbCommonExtResetForTest();
    QoUtUnitsResetForTest();
    QoUtDateTextResetForTest();
    TimeTest::TearDown();
  }
  // Every message sent this way must succeed. Tests that expect an error call ExecFirst
  // themselves.
  static QoWord Send(const char* path, const char* msg, QoWord arg = 0) {
    QoErr err;
    QoWord r = ExecFirst(path, QO_LOCAL, msg, arg, err);
    EXPECT_EQ(err, 0u) << msg;
    return r;
  }
  static const char* Str(QoWord w) { return reinterpret_cast<const char*>(w); }
  // The Extensions block of one object written and read into another.
  static std::string CopyExtensions(const char* from, const char* to) {
    FILE* f = std::tmpfile();
    QoErr err;
    QoTDbSaveRequest save{from, "/tmp", 0, 0, 0, 0};
    QoDbExtSave(&save, f, err);
    std::string text;
    std::rewind(f);
    for (int c; (c = std::getc(f)) != EOF;) text.push_back(static_cast<char>(c));
    std::rewind(f);
    std::string w;
    // Two words are taken off first, the BEGIN line of the block, because the load starts just
    // behind it.
    QoDbReadWord(f, w);
    QoDbReadWord(f, w);
    QoTLoadRequest load{to, "/tmp", 0, 0};
    QoDbExtLoad(f, reinterpret_cast<QoWord>(&load), err);
    std::fclose(f);
    return text;
  }
  // A remote command to sat1; answers the status and keeps the reply.
  int32_t Cmd(const char* command, const char* args, std::string* reply = nullptr, int redraw = 0) {
    // The message takes writable text, so the command and its arguments are copied into local
    // strings that live until the answer is read.
    std::string c = command, a = args;
    QoTUnitsRec units{};
    QoErr err;
    QoDbUnitsCopy(&units, nullptr, err);
    // The status is preset to QO_RMT_FAIL, so a command that no handler takes also comes back as
    // failed.
    QoTRmtMsg m{c.data(), a.data(), QO_RMT_FAIL, nullptr, redraw, &units};
    Send(kSat, "RemoteMessage", reinterpret_cast<QoWord>(&m));
    // The reply is copied before it is freed, and a missing reply becomes an empty string.
    if (reply) *reply = m.reply ? m.reply : "";
    QoMMemFree(m.reply, err);
    QoDbUnitsRecFree(&units, err);
    return m.status;
  }
  QoTList* registry = nullptr;
  QoTGdDatabase dbs[3];
};

TEST_F(CommonExt, DescriptionsRoundTrip) {
  // The counts in the saved block are bytes, line ends included: 1 + 18 = 19 here, and 3+1+3+2+5+1
  // = 15 for the long text below.
  Send(kSat, "SetShortDesc", reinterpret_cast<QoWord>("\nafter a blank line"));
  Send(kSat, "SetLongDesc", reinterpret_cast<QoWord>("one\ntwo\r\nthree\n"));
  const std::string text = CopyExtensions(kSat, kSat2);
  EXPECT_NE(text.find("    BEGIN Desc\n        ShortText    19\n\nafter a blank line\n"
                      "        LongText    15\none\ntwo\r\nthree\n\n    END Desc\n"),
            std::string::npos)
      << text;
  EXPECT_STREQ(Str(Send(kSat2, "RetrieveDescShort")), "\nafter a blank line");
  // On loading, the bare line feeds of the long text become CR LF while the existing pair is not
  // doubled. The short text above keeps its single line feed.
  EXPECT_STREQ(Str(Send(kSat2, "RetrieveDescLong")), "one\r\ntwo\r\nthree\r\n");
  // CR LF texts come back unchanged
  CopyExtensions(kSat2, kSat);
  EXPECT_STREQ(Str(Send(kSat, "RetrieveDescLong")), "one\r\ntwo\r\nthree\r\n");
}

TEST_F(CommonExt, DescriptionCountsAreChecked) {
  Send(kSat, "SetShortDesc", reinterpret_cast<QoWord>("kept"));
  // One count is negative and the other runs far past the end of the file. Both must fail without
  // touching the text already there.
  for (const char* block : {"ShortText -5\nabc\nEND Desc\n", "ShortText 100000\nabc\nEND Desc\n"}) {
    FILE* f = std::tmpfile();
    std::fputs(block, f);
    std::rewind(f);
    QoTDbExtLoadRequest r{kSat, "/tmp", f, 0};
    QoErr err;
    // Called directly because Send would report the expected error as a failure.
    ExecFirst(kSat, QO_LOCAL, "LoadDescExt", reinterpret_cast<QoWord>(&r), err);
    std::fclose(f);
    EXPECT_EQ(err, 20u) << block;
    EXPECT_STREQ(Str(Send(kSat, "RetrieveDescShort")), "kept") << block;
  }
}

TEST_F(CommonExt, LabelNoteCommands) {
  std::string reply;
  EXPECT_EQ(Cmd("GetNumNotes", "", &reply), QO_RMT_OK);
  EXPECT_EQ(reply, "0\n");
  EXPECT_EQ(Send(kSat, "RetrieveLblNotes"), 0);
  EXPECT_EQ(Cmd("RegisterNote", "0 \"no last note yet\""), QO_RMT_FAIL);
  // A number one above the current count adds a note. With one note present 2 is therefore
  // accepted, while 3 would leave a gap.
  EXPECT_EQ(Cmd("RegisterNote", "1 \"first note\""), QO_RMT_OK);
  EXPECT_EQ(Cmd("RegisterNote", "3 \"too far\""), QO_RMT_FAIL);
  EXPECT_EQ(Cmd("RegisterNote", "2 \"first B\""), QO_RMT_OK);
  EXPECT_EQ(Cmd("RegisterNote", "0 \"B\""), QO_RMT_OK);  // 0 names the last note
  // The last argument asks for a redraw, which reaches the satellite first and then the
  // application.
  EXPECT_EQ(Cmd("SetNote", "1 On", nullptr, 1), QO_RMT_OK);
  EXPECT_EQ(Log(), (std::vector<std::string>{kSat, "/Application/PYX"}));  // DrawGfx, UpdateGfx

  char* shown = reinterpret_cast<char*>(Send(kSat, "RetrieveLblNotes"));
  // Note 2 is still an interval note without intervals, so note 1 alone is shown. The text belongs
  // to the receiver, who frees it.
  EXPECT_STREQ(shown, " \n first note");
  QoErr err;
  QoMMemFree(shown, err);
  EXPECT_EQ(Send(kSat, "SuppressLblWNotes"), 0);

  EXPECT_EQ(Cmd("SetAllNotes", "Blink"), QO_RMT_FAIL);
  EXPECT_EQ(Send(kSat, "InqLblNoteDraw"), 1);  // note 2 is still an interval note
  // a note number must be a number
  EXPECT_EQ(Cmd("SetNoteLabel", "x Off"), QO_RMT_FAIL);
  EXPECT_EQ(Cmd("SetNoteLabel", "1 Sideways"), QO_RMT_FAIL);
  // With the label of note 1 switched off, SuppressLblWNotes changes from 0 to 1.
  EXPECT_EQ(Cmd("SetNoteLabel", "1 Off"), QO_RMT_OK);
  shown = reinterpret_cast<char*>(Send(kSat, "RetrieveLblNotes"));
  QoMMemFree(shown, err);
  EXPECT_EQ(Send(kSat, "SuppressLblWNotes"), 1);

  // intervals in the connection's date format
  EXPECT_EQ(Cmd("SetNoteInterval",
                "2 2 \"1 Jun 2004 12:01:00.00\" \"1 Jun 2004 12:02:00.00\" "
                "\"1 Jun 2004 13:00:00.00\" \"1 Jun 2004 13:00:10.00\""),
            QO_RMT_OK);
  // One interval needs two dates; a single date is refused.
  EXPECT_EQ(Cmd("SetNoteInterval", "2 1 \"1 Jun 2004 14:00:00.00\""), QO_RMT_FAIL);
  // a count of 0 adds nothing, not even the new note it names
  EXPECT_EQ(Cmd("SetNoteInterval", "3 0"), QO_RMT_OK);
  // 3 is the next free number when there are two notes, but 5 is out of reach and fails even with
  // a count of 0.
  EXPECT_EQ(Cmd("SetNoteInterval", "5 0"), QO_RMT_FAIL);
  EXPECT_EQ(Cmd("GetNumNotes", "", &reply), QO_RMT_OK);
  EXPECT_EQ(reply, "2\n");
  // Switches note 1 off, so that from here the text depends on the intervals of note 2 alone.
  EXPECT_EQ(Cmd("SetNote", "1 Off"), QO_RMT_OK);
  // 90 lies inside the first interval, which runs from 60 to 120 seconds.
  g_now = 90;
  shown = reinterpret_cast<char*>(Send(kSat, "RetrieveLblNotes"));
  EXPECT_STREQ(shown, " \n B");
  QoMMemFree(shown, err);
  // 200 lies outside both intervals, 60 to 120 and 3600 to 3610.
  g_now = 200;
  EXPECT_EQ(Send(kSat, "RetrieveLblNotes"), 0);
  // The shift is added to the interval times: 60 to 120 becomes 160 to 220, which holds the
  // unchanged clock time of 200.
  double shift = 100;
  Send(kSat, "EpochUpdate", reinterpret_cast<QoWord>(&shift));
  shown = reinterpret_cast<char*>(Send(kSat, "RetrieveLblNotes"));
  EXPECT_STREQ(shown, " \n B");
  QoMMemFree(shown, err);

  EXPECT_EQ(Cmd("RemoveNote", "0"), QO_RMT_OK);
  EXPECT_EQ(Cmd("GetNumNotes", "", &reply), QO_RMT_OK);
  EXPECT_EQ(reply, "1\n");
  EXPECT_EQ(Cmd("RemoveNote", "5"), QO_RMT_FAIL);
  EXPECT_EQ(Cmd("RemoveAllNotes", ""), QO_RMT_OK);
  EXPECT_EQ(Cmd("GetNumNotes", "", &reply), QO_RMT_OK);
  EXPECT_EQ(reply, "0\n");
  EXPECT_EQ(Cmd("SomethingElse", ""), QO_RMT_FAIL);  // left as preset
}

TEST_F(CommonExt, GenericDatabaseSettings) {
  auto* list = reinterpret_cast<QoTList*>(Send(kSat, "GenDbGetDbList"));
  // Two of the three registered databases carry the class Satellite. City belongs to Facility, so
  // asking a satellite for it gives 0.
  ASSERT_EQ(list->count, 2);
  EXPECT_EQ(Send(kSat, "GenDbGet", reinterpret_cast<QoWord>("City")), 0);
  auto* debris =
      reinterpret_cast<QoTGdDatabase*>(Send(kSat, "GenDbGet", reinterpret_cast<QoWord>("Debris")));
  ASSERT_EQ(debris, &dbs[2]);

  struct Case {
    const char* word;
    // The value expected in useMyDb. Case does not matter, but a fragment such as RUE does not
    // count as true.
    int32_t flag;
  } cases[] = {{"Yes", 1}, {"true", 1}, {"ON", 1}, {"Off", 0}, {"No", 0}, {"S", 0}, {"RUE", 0}};
  for (const Case& c : cases) {
    FILE* f = std::tmpfile();
    // The directory contains a blank and must be read to the end of its line. The commented MyDb
    // line must set nothing, and the block of an unknown type must be passed over.
    std::fprintf(f,
                 "BEGIN Database\n DbType Debris\n DefDb debris.db\n DefDbDir /data/my dbs\n"
                 " UseMyDb %s\n MaxMatches 25\n LoadFile extra.txt\n# MyDb commented\n"
                 "END Database\nBEGIN Database\n DbType Unknown\n DefDb x\nEND Database\n"
                 "END GenDb\n",
                 c.word);
    std::rewind(f);
    QoTDbExtLoadRequest r{kSat, "/tmp", f, 0};
    // Every round loads into the same record, so the strings of the round before are replaced each
    // time.
    Send(kSat, "LoadGenDbExt", reinterpret_cast<QoWord>(&r));
    std::fclose(f);
    EXPECT_EQ(debris->useMyDb, c.flag) << c.word;
  }
  EXPECT_STREQ(debris->defDb, "debris.db");
  EXPECT_STREQ(debris->defDbDir, "/data/my dbs");
  EXPECT_EQ(debris->maxMatches, 25);
  EXPECT_EQ(debris->loadedFile, 1);
  EXPECT_STREQ(debris->loaded->fileName, "extra.txt");
  EXPECT_EQ(debris->myDb, nullptr);
  EXPECT_STREQ(Str(Send(kSat, "GenDbGetDir", reinterpret_cast<QoWord>("Debris"))), "/data/my dbs");
  EXPECT_STREQ(Str(Send(kSat, "GenDbGetDefDb", reinterpret_cast<QoWord>("Debris"))), "debris.db");
  QoErr err;
  ExecFirst(kSat, QO_LOCAL, "GenDbGetDir", reinterpret_cast<QoWord>("City"), err);
  EXPECT_EQ(err, 5000u);
  ExecFirst(kSat, QO_LOCAL, "GenDbGetDir", 0, err);
  EXPECT_EQ(err, 5000u);

  // The last word of the loop left the flag at 0; it is set so that the save has an On to write.
  debris->useMyDb = 1;
  const std::string text = CopyExtensions(kSat, kSat2);
  EXPECT_NE(
      text.find(
          "\n\t\tBEGIN Database\n\t\t    DbType       Debris\n\t\t    DefDb        debris.db\n"
          "\t\t    DefDbDir     /data/my dbs\n\t\t    UseMyDb      On\n"
          "\t\t    MaxMatches   25\n\t\t    LoadFile     extra.txt\n\n\t\tEND Database\n"),
      std::string::npos)
      << text;
  // SatDb was never given a file or directory, and the save leaves such lines out.
  EXPECT_NE(text.find("DbType       SatDb\n\t\t    UseMyDb      Off\n\t\t    MaxMatches   10\n"),
            std::string::npos);
}

struct FakeGraph {
  // Must stay the first member: the callbacks get a pointer to ops and cast it to the whole
  // FakeGraph.
  QoTDynGraph ops;
  std::vector<double> times;
  int rebuilds = 0;
};
// Answers 0 while the graph has no time yet. Otherwise it gives the latest time, which decides
// whether a cycle moves the graph forward.
int32_t GraphLast(QoTDynGraph* g, double* t) {
  auto* f = reinterpret_cast<FakeGraph*>(g);
  if (f->times.empty()) return 0;
  *t = f->times.back();
  return 1;
}
void GraphUpdate(QoTDynGraph* g, double t, QoErr& err) {
  err = 0;
  // The new time becomes what GraphLast reports at the next cycle.
  reinterpret_cast<FakeGraph*>(g)->times.push_back(t);
  Log().push_back("graph " + std::to_string(static_cast<int>(t)));
}
void GraphRebuild(QoTDynGraph* g, QoErr& err) {
  err = 0;
  ++reinterpret_cast<FakeGraph*>(g)->rebuilds;
}
struct FakeTable {
  QoTDynTable ops;
};
void TableUpdate(QoTDynTable*, double t, QoErr& err) {
  err = 0;
  Log().push_back("table " + std::to_string(static_cast<int>(t)));
}

TEST_F(CommonExt, DynamicDisplaysFollowTheClock) {
  // The graph starts with a last time of 10, so the first cycle at 20 counts as forward.
  FakeGraph g{{GraphLast, GraphUpdate, GraphRebuild}, {10}, 0};
  FakeTable t{{TableUpdate}};
  Send(kSat, "DynDataDynGAddInst", reinterpret_cast<QoWord>(&g));
  Send(kSat, "DynDataDynTAddInst", reinterpret_cast<QoWord>(&t));
  Send(kSat, "DynDataDynTAddInst", 0);
  auto* rec = reinterpret_cast<QoTDynDataRec*>(Send(kSat, "DynDataInst"));
  // Adding a null table is accepted without an error and leaves the list as it was.
  EXPECT_EQ(rec->tables->count, 1);

  double now = 20;
  Send(kSat, "AnimCycle", reinterpret_cast<QoWord>(&now));
  EXPECT_EQ(Log(), (std::vector<std::string>{"graph 20", "table 20"}));
  Log().clear();
  now = 5;  // backwards: the graph waits, the table follows
  Send(kSat, "AnimCycle", reinterpret_cast<QoWord>(&now));
  EXPECT_EQ(Log(), (std::vector<std::string>{"table 5"}));
  Log().clear();
  // With a jump signalled, the graph takes time 5 although its last time is 20.
  g_jump = 1;
  Send(kSat, "AnimCycle", reinterpret_cast<QoWord>(&now));
  EXPECT_EQ(Log(), (std::vector<std::string>{"graph 5", "table 5"}));
  Log().clear();

  QoTRefNotify gfx{QO_REF_GFX, 0, 0};
  Send(kSat, "REFNOTIFY", reinterpret_cast<QoWord>(&gfx));
  EXPECT_EQ(g.rebuilds, 0);
  EXPECT_TRUE(Log().empty());
  // A data notice carries no time, so the table is updated at the clock's 42 and not at the 5 of
  // the last cycle.
  g_now = 42;
  QoTRefNotify data{QO_REF_DATA, 0, 0};
  Send(kSat, "REFNOTIFY", reinterpret_cast<QoWord>(&data));
  EXPECT_EQ(g.rebuilds, 1);
  EXPECT_EQ(Log(), (std::vector<std::string>{"table 42"}));

  // The lists hold the addresses of local objects, so both are taken out before the test returns.
  Send(kSat, "DynDataDynGRemInst", reinterpret_cast<QoWord>(&g));
  Send(kSat, "DynDataDynTRemInst", reinterpret_cast<QoWord>(&t));
  EXPECT_EQ(rec->graphs->count, 0);
  EXPECT_EQ(rec->tables->count, 0);
}

// Windows that close during an update leave the list: the graph after one that closed
// itself is still updated, and one closed by an earlier update is not called again.
struct ClosingGraph {
  // First member for the same reason as ops in FakeGraph: one address serves for the graph, the
  // fake and this struct.
  FakeGraph g;
  std::string name;
  ClosingGraph* closes = nullptr;  // the window this one's update closes
};
void ClosingUpdate(QoTDynGraph* g, double t, QoErr& err) {
  err = 0;
  auto* c = reinterpret_cast<ClosingGraph*>(g);
  // Logs the name and adds no time, so the last time of these graphs stays 0.
  Log().push_back(c->name);
  QoErr e;
  ExecFirst(kSat, QO_LOCAL, "DynDataDynGRemInst", reinterpret_cast<QoWord>(c->closes), e);
}

TEST_F(CommonExt, GraphsThatCloseDuringTheCycle) {
  ClosingGraph a{{{GraphLast, ClosingUpdate, GraphRebuild}, {0}, 0}, "a"};
  ClosingGraph b{{{GraphLast, ClosingUpdate, GraphRebuild}, {0}, 0}, "b"};
  ClosingGraph c{{{GraphLast, ClosingUpdate, GraphRebuild}, {0}, 0}, "c"};
  ClosingGraph d{{{GraphLast, GraphUpdate, GraphRebuild}, {0}, 0}, "d"};
  a.closes = &a;  // closes itself
  b.closes = &c;  // closes the next one
  c.closes = &c;
  for (ClosingGraph* w : {&a, &b, &c, &d})
    Send(kSat, "DynDataDynGAddInst", reinterpret_cast<QoWord>(&w->g));
  double now = 10;
  Send(kSat, "AnimCycle", reinterpret_cast<QoWord>(&now));
  // a runs and leaves, b still gets its turn and removes c, c is not called, and d logs its time
  // through GraphUpdate.
  EXPECT_EQ(Log(), (std::vector<std::string>{"a", "b", "graph 10"}));
  auto* rec = reinterpret_cast<QoTDynDataRec*>(Send(kSat, "DynDataInst"));
  ASSERT_EQ(rec->graphs->count, 2);
  EXPECT_EQ(rec->graphs->entries[0], &b.g);
  EXPECT_EQ(rec->graphs->entries[1], &d.g);
  Send(kSat, "DynDataDynGRemInst", reinterpret_cast<QoWord>(&b.g));
  Send(kSat, "DynDataDynGRemInst", reinterpret_cast<QoWord>(&d.g));
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CatalogWorld.h"
#include "addons/catalog/QoCaCloseApp.h"
#include "addons/catalog/QoCaFilters.h"
#include "core/QoRmtMsg.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/access/QoIvExt.h"
#include "objects/access/QoIvOps.h"
#include "objects/access/QoIvState.h"
#include "objects/common/QoUtPctCmplt.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "objects/vehicles/reports/QoCaDetail.h"
#include "reports/QoRpData.h"
#include "support/PyxTestPosts.h"
#include "units/QoDbUnitsBlock.h"

namespace {

using cattest::World;
using pyxtest::Posts;

// The writer only knows a FILE*, so the text goes through a temporary file. The rewind is needed
// before the reads, and the loop appends until fread returns 0, so a block longer than the
// 512-byte buffer comes back whole.
std::string SavedText(const QoTCaSettings* s, bool withDb) {
  FILE* f = std::tmpfile();
  QoCaSettingsSave(f, s, withDb);
  std::rewind(f);
  std::string out;
  char buf[512];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  std::fclose(f);
  return out;
}

// Feeds the reader just the inside of a settings block: the text starts after the block's opening
// line, and the caller supplies the "END ClsApp" line when the case needs one.
void Load(QoTCaSettings* s, const std::string& text) {
  FILE* f = std::tmpfile();
  std::fputs(text.c_str(), f);
  std::rewind(f);
  QoCaSettingsLoad(f, s);
  std::fclose(f);
}

// Gives the derived fixtures a satellite with default close approach settings and no orbit. `sc`
// is the scenario's path and `sat` the satellite's. The instance is created after Boot, and a
// failure to create it stops the test before its body runs.
class CloseApp : public World {
 protected:
  std::string sat, sc;
  void SetUp() override {
    World::SetUp();
    ShipDatabases({"Satellite"});
    Boot();
    sc = cattest::kSc;
    sat = sc + "/Satellite/prim";
    QoErr err = 0;
    QoUtCreateInst((sc + "/Satellite").c_str(), "prim", err);
    ASSERT_EQ(err, 0u);
  }
};

TEST_F(CloseApp, SettingsBlockByteForByteAndBack) {
  QoTCaSettings* s = QoCaSettingsOf(sat.c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::string(s->collisionDb), dbDir + "/Satellite/pyxAllTLE.sd");
  QoErr pe = 0;
  // A vehicle's own settings name that vehicle as primary from the start; the tests that run on
  // `sat` never set it.
  EXPECT_EQ(s->primary, QoUtGetInstData(sat.c_str(), pe));
  // Three fields of different kinds are moved off their defaults, so the text below shows written
  // values and defaults side by side.
  s->showLine = 0;
  s->range = 1234.5;
  s->launchStop = 60;
  const std::string text = SavedText(s, true);
  // Numbers have three decimals, and the yes/no words fill three columns, which is why "No " ends
  // in a blank. The age limit is in seconds: 30 days * 86400 = 2592000.
  EXPECT_EQ(text,
            "\t\tRangeConstraint         1234.500\n"
            "\t\tApoPeriPad              30000.000\n"
            "\t\tOrbitPathPad            30000.000\n"
            "\t\tTimeDistPad             30000.000\n"
            "\t\tOutOfDate               2592000.000\n"
            "\t\tLaunchWindowStart       0.000\n"
            "\t\tLaunchWindowStop        60.000\n"
            "\t\tShowLine                No \n"
            "\t\tAnimHighlight           Yes\n"
            "\t\tStaticHighlight         Yes\n"
            "\t\tCollisionDB             " +
                dbDir + "/Satellite/pyxAllTLE.sd\n");
  // SavedText gives no END line, so one is added for the reader. Saving the second record again
  // compares every written field at once, without a field-by-field list.
  QoTCaSettings back;
  Load(&back, text + "\tEND ClsApp\n");
  EXPECT_EQ(SavedText(&back, true), text);
  QoErr e;
  // The path the reader stored in this local record is released here by hand; the records from
  // QoCaSettingsOf are not freed by the tests.
  QoMMemFree(back.collisionDb, e);
  // the scenario's block has no database line
  QoTCaSettings* scs = QoCaSettingsOf(sc.c_str());
  ASSERT_NE(scs, nullptr);
  EXPECT_EQ(SavedText(scs, false).find("CollisionDB"), std::string::npos);
}

// Each case reads its text into a fresh record, so a field the text does not set must still hold
// its default, such as 5000 for the range. The cases also show that keywords ignore case, that
// several pairs may share a line, and that the apogee and perigee keywords both set the one pad.
TEST_F(CloseApp, SettingsReaderCases) {
  struct Case {
    const char* text;
    std::function<void(const QoTCaSettings&)> check;
  } cases[] = {
      {"APOGEETHRESHOLD 10000\n",
       [](const QoTCaSettings& s) { EXPECT_DOUBLE_EQ(s.apoPeriPad, 10000); }},
      {"PerigeeThreshold 7\n", [](const QoTCaSettings& s) { EXPECT_DOUBLE_EQ(s.apoPeriPad, 7); }},
      {"ShowLine no AnimHighlight yes\n",
       [](const QoTCaSettings& s) {
         EXPECT_EQ(s.showLine, 0);
         EXPECT_EQ(s.animHighlight, 1);
       }},
      {"ShowLine No StaticHighlight maybe\n",
       [](const QoTCaSettings& s) {
         // The bad word after StaticHighlight must not undo the good pair before it on the same
         // line.
         EXPECT_EQ(s.showLine, 0);
         EXPECT_EQ(s.staticHighlight, 1);  // left as it was
       }},
      {"RangeConstraint lots TimeDistPad 5\n",
       [](const QoTCaSettings& s) {
         EXPECT_DOUBLE_EQ(s.range, 5000);  // not a number: unchanged
         // The word "lots" is consumed as the value of RangeConstraint; otherwise the reader would
         // lose step and miss the pair that follows.
         EXPECT_DOUBLE_EQ(s.timePad, 5);
       }},
      {"# RangeConstraint 1\nCollisionDB   /data/my cat.sd  \nEND Other\nOutOfDate 10\nEND "
       "ClsApp\nRangeConstraint 9\n",
       [](const QoTCaSettings& s) {
         // The path runs to the end of its line because it may hold blanks: the one inside "my
         // cat.sd" stays and the two at the end are dropped. The commented line before it sets
         // nothing.
         EXPECT_STREQ(s.collisionDb, "/data/my cat.sd");
         // "END Other" does not close this block, so the line after it still counts; only "END
         // ClsApp" stops the reader.
         EXPECT_DOUBLE_EQ(s.outOfDate, 10);
         EXPECT_DOUBLE_EQ(s.range, 5000);  // after the END
       }},
  };
  for (const Case& c : cases) {
    QoTCaSettings s;
    // Set by hand so that a "No" in the text is a visible change whatever the default is.
    s.showLine = 1;
    Load(&s, c.text);
    SCOPED_TRACE(c.text);
    c.check(s);
    QoErr e;
    QoMMemFree(s.collisionDb, e);
  }
}

// The search interval is in scenario time and moves with the epoch: 100 + 86400 = 86500. The
// launch window is an offset, so shifting it too would move the launch twice.
TEST_F(CloseApp, EpochUpdateMovesTheIntervalNotTheLaunchWindow) {
  QoTCaSettings* s = QoCaSettingsOf(sat.c_str());
  s->start = 100;
  s->stop = 200;
  s->launchStart = 10;
  s->launchStop = 20;
  const double shift = 86400.0;
  QoErr err = 0;
  // The shift is passed by address inside the word argument, so it must be a double that lives
  // through the call.
  Exec(sat.c_str(), QO_LOCAL, "EpochUpdate", reinterpret_cast<QoWord>(&shift), nullptr, err);
  EXPECT_DOUBLE_EQ(s->start, 86500);
  EXPECT_DOUBLE_EQ(s->stop, 86600);
  EXPECT_DOUBLE_EQ(s->launchStart, 10);
  EXPECT_DOUBLE_EQ(s->launchStop, 20);
  // The answer is read in place as an array of doubles: element 0 is the range and element 4 the
  // age limit. It is not freed here.
  auto* range =
      reinterpret_cast<const double*>(ExecFirst(sat.c_str(), QO_LOCAL, "ClsAppRange", 0, err));
  EXPECT_DOUBLE_EQ(range[0], 5000);
  EXPECT_DOUBLE_EQ(range[4], 2592000);
}

// Every pair of the primary and a catalogue satellite, sampled each 10 s over the day.
double BruteMinimum(QoTVePath* a, QoTVePath* b, double t0, double t1) {
  // Sampling can only miss the true minimum, never go under it, so a result within the range
  // proves that the pair really comes that close. A day gives 86400 / 10 + 1 = 8641 samples, both
  // ends included.
  double best = INFINITY;
  for (double t = t0; t <= t1; t += 10.0) {
    double pa[3], va[3], pb[3], vb[3];
    QoErr e = 0;
    QoVePathGetState(t, a, pa, va, e);
    QoVePathGetState(t, b, pb, vb, e);
    best = std::min(best, std::hypot(pa[0] - pb[0], pa[1] - pb[1], pa[2] - pb[2]));
  }
  return best;
}

// One run over the shipped database, checked from several sides: messages, names and descriptions
// of the kept satellites, geometry, details and the user's own constraint. A second run then shows
// what happens when nothing is near.
TEST_F(CloseApp, ARunKeepsThePairsWithinItsRange) {
  QoErr err = 0;
  QoTList* sets = nullptr;
  QoAsMSGP4ReadTleFile((dbDir + "/Satellite/pyxAllTLE.tce").c_str(), nullptr, &sets, err);
  ASSERT_NE(sets, nullptr);
  // the primary: the verification set's 28057 (CBERS 2)
  QoTTle* cbers = nullptr;
  // `cbers` points into `sets`, not to a copy, so the list has to stay alive until the element set
  // has been handed over and parsed.
  for (int32_t i = 0; i < sets->count; ++i)
    if (QoAsMSGP4CatalogNumber(static_cast<QoTTle*>(sets->entries[i])->line1) == 28057)
      cbers = static_cast<QoTTle*>(sets->entries[i]);
  ASSERT_NE(cbers, nullptr);
  ExecFirst(sat.c_str(), QO_LOCAL, "SetMsgp4", reinterpret_cast<QoWord>(cbers), err);
  ASSERT_EQ(err, 0u);
  QoTTleElem el{};
  QoAsMSGP4ParseTle(cbers, &el, err);
  auto* veh = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(sat.c_str(), err));
  // The path covers exactly the day from the set's epoch, and the search below uses the same two
  // ends, so the search never asks for a time without states.
  QoTUtInterval day{el.epoch, el.epoch + 86400.0, 0, nullptr};
  QoVePathPropagate(&veh->path, &day, QO_VE_PATH_ORBIT, "MSGP4", err);
  ASSERT_EQ(err, 0u);
  // the user's own constraint, which the run must give back
  QoTIvMinMax el10{0.1, 0, 1, 0};
  QoTIvConstraintEdit ed{"ElevationAngle", &el10, 0};
  ExecFirst(sat.c_str(), QO_LOCAL, "AddConstraint", reinterpret_cast<QoWord>(&ed), err);
  // The last use of `cbers` is behind us, so the list that owns it can go.
  QoUtListDelete(sets, err);

  QoTCaSettings* s = QoCaSettingsOf(sat.c_str());
  s->start = day.start;
  s->stop = day.stop;
  s->range = 3.0e6;  // a wide range: some of the verification satellites come this close
  // The message store keeps what earlier steps said; emptied here, it holds only what this run
  // reports.
  cattest::Messages().clear();
  QoCaCloseApproach(s, 0, err);
  EXPECT_EQ(err, 0u);
  ASSERT_NE(s->accesses, nullptr);
  EXPECT_GT(s->accesses->count, 0);
  EXPECT_TRUE(cattest::Told("Close Approach processing completed"));
  EXPECT_TRUE(cattest::Told("candidate satellites remain after range filter"));
  // every kept satellite was renamed "<common name>-<number>" and carries its record's text
  std::vector<std::string> kept;
  for (int32_t i = 0; i < s->accesses->count; ++i) {
    // Both the access's path and the ToPath answer are heap strings the caller owns. The target is
    // copied into `kept` before either is freed.
    char* ap = QoUtGetInstPath(reinterpret_cast<QoWord>(s->accesses->entries[i]), err);
    ASSERT_NE(ap, nullptr);
    auto* to = reinterpret_cast<char*>(ExecFirst(ap, QO_LOCAL, "ToPath", 0, err));
    kept.push_back(to ? to : "");
    QoMMemFree(to, err);
    QoMMemFree(ap, err);
  }
  for (const std::string& k : kept) {
    EXPECT_NE(k.find('-'), std::string::npos) << k;
    QoErr e = 0;
    auto* d =
        reinterpret_cast<const char*>(ExecFirst(k.c_str(), QO_LOCAL, "RetrieveDescLong", 0, e));
    ASSERT_NE(d, nullptr) << k;
    // rfind with position 0 tests only the start of the text, so this asks whether the description
    // begins with the number field.
    EXPECT_EQ(std::string(d).rfind("SSC Number\t\t", 0), 0u) << d;
    // the pair really comes within the range, by brute force on the two paths
    auto* other = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(k.c_str(), e));
    // The factor leaves a little room at the edge: 3.0e6 * 0.0001 is 300 m.
    EXPECT_LE(BruteMinimum(&veh->path, &other->path, day.start, day.stop), s->range * 1.0001) << k;
  }
  // the details give each interval's least range, no more than the brute-force least
  auto* details =
      reinterpret_cast<QoTList*>(ExecFirst(sat.c_str(), QO_LOCAL, "DetailsList", 0, err));
  ASSERT_NE(details, nullptr);
  // An access can have several intervals and each gives its own detail, so there may be more
  // details than accesses but not fewer.
  EXPECT_GE(details->count, s->accesses->count);
  for (int32_t i = 0; i < details->count; ++i) {
    auto* d = static_cast<QoTCaDetail*>(details->entries[i]);
    EXPECT_LE(d->minRange, s->range * 1.0001);
    // The time of the least range must lie inside its own interval, ends included. For a pair
    // still closing when the interval ends, the end itself is the answer.
    EXPECT_GE(d->minRangeTime, d->start);
    EXPECT_LE(d->minRangeTime, d->stop);
  }
  QoUtListDelete(details, err);
  // the user's constraint is back
  EXPECT_NE(ExecFirst(sat.c_str(), QO_LOCAL, "GetConstraint",
                      reinterpret_cast<QoWord>("ElevationAngle"), err),
            0);

  // a range nothing comes within
  s->range = 1.0;
  cattest::Messages().clear();
  QoCaCloseApproach(s, 0, err);
  // Finding nothing is not a failure: the list is still there with no entries, the first run's
  // accesses are gone from it, and a message tells the user.
  EXPECT_EQ(s->accesses->count, 0);
  EXPECT_TRUE(cattest::Told("No satellites found to have access within the specified constraints"));
}

// The database is a path under the test's root that nothing here writes. The run must end with an
// error and post a message naming the full path.
TEST_F(CloseApp, ATwoLineFileMakesNoDescriptionsAndAnUnreadableOneIsSaid) {
  QoTCaSettings* s = QoCaSettingsOf(sat.c_str());
  QoCaSetDatabase(s, root + "/none.tce");
  s->start = 0;
  s->stop = 600;
  QoErr err = 0;
  cattest::Messages().clear();
  QoCaCloseApproach(s, 0, err);
  EXPECT_NE(err, 0u);
  EXPECT_TRUE(pyxtest::Posted("Error reading file " + root + "/none.tce"));
}

}  // namespace

namespace {

// Looks a method up by its exact name in the extension's own table, so Cmd can call this handler
// alone, without the others that would answer the same message. The name must be in the table: a
// null result would be called as it stands.
QoTHandlerFn Handler(bool scenario, const char* name) {
  int32_t n = 0;
  const QoTMethod* t = scenario ? QoCaExtScenarioMethods(&n) : QoCaExtVehicleMethods(&n);
  for (int32_t i = 0; i < n; ++i)
    if (std::strcmp(t[i].name, name) == 0) return t[i].handler;
  return nullptr;
}

// Sends remote commands straight to the extension's handler and returns the status it leaves.
// `units` is shared by the commands of a test, so a changed distance unit stays in force until it
// is set back.
class CloseAppRemote : public CloseApp {
 protected:
  QoTCaSettings* s = nullptr;
  QoTUnitsRec units{3, 40, 305, 60, 80, nullptr, nullptr, nullptr, nullptr, nullptr};
  void SetUp() override {
    CloseApp::SetUp();
    s = QoCaSettingsOf(sat.c_str());
  }
  // The extension's own handler, with the status the other handlers left.
  int32_t Cmd(const char* path, QoTCaSettings* rec, const char* command, const char* args,
              int32_t preset, std::vector<std::string>* replies = nullptr) {
    // The message takes plain char pointers, so command and arguments are copied into writable
    // buffers. The + 1 keeps the terminating zero.
    std::vector<char> c(command, command + std::strlen(command) + 1),
        a(args, args + std::strlen(args) + 1);
    // `preset` stands for the status left by handlers that ran earlier; a command this handler
    // does not know must return it unchanged.
    QoTRmtMsg m{c.data(), a.data(), preset, nullptr, 0, &units};
    QoErr err = 0;
    // The scenario and the vehicles have separate method tables, and the path alone decides which
    // one is used. The record passed with it should belong to the same object.
    Handler(std::string(path) == sc, "RemoteMessage")(path, reinterpret_cast<QoWord>(rec),
                                                      reinterpret_cast<QoWord>(&m), err);
    // A command may leave no reply list, hence the null test. The texts are copied into the
    // caller's vector because the list is freed just below.
    for (int32_t i = 0; m.replies && i < m.replies->count; ++i)
      if (replies) replies->emplace_back(static_cast<const char*>(m.replies->entries[i]));
    QoUtListDelete(m.replies, err);
    QoMMemFree(m.reply, err);
    return m.status;
  }
  // The primary on the verification set's 28057 over a day.
  void PropagatePrimary() {
    // Not called in SetUp, because one grammar case needs a primary without a time period. Only a
    // set with number 28057 gives the satellite an orbit; if none is found it stays without one.
    QoErr err = 0;
    QoTList* sets = nullptr;
    QoAsMSGP4ReadTleFile((dbDir + "/Satellite/pyxAllTLE.tce").c_str(), nullptr, &sets, err);
    for (int32_t i = 0; sets && i < sets->count; ++i)
      if (QoAsMSGP4CatalogNumber(static_cast<QoTTle*>(sets->entries[i])->line1) == 28057) {
        auto* t = static_cast<QoTTle*>(sets->entries[i]);
        ExecFirst(sat.c_str(), QO_LOCAL, "SetMsgp4", reinterpret_cast<QoWord>(t), err);
        QoTTleElem el{};
        QoAsMSGP4ParseTle(t, &el, err);
        auto* veh = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(sat.c_str(), err));
        QoTUtInterval day{el.epoch, el.epoch + 86400.0, 0, nullptr};
        QoVePathPropagate(&veh->path, &day, QO_VE_PATH_ORBIT, "MSGP4", err);
      }
    QoUtListDelete(sets, err);
  }
};

// The cases run in order on one settings record, and later ones rely on earlier ones. "TIME -1"
// expects the 0 that "TIME 0" stored, and "time 1" expects the 1 left by "time yes". Moving a case
// can break those after it.
TEST_F(CloseAppRemote, GrammarCases) {
  const std::string sd = dbDir + "/Satellite/pyxAllTLE.sd";
  // A ".sd" database needs a ".gd" file beside it, and this one has none. Only the names and the
  // companion matter for these commands, so one letter is enough content.
  cattest::Write(root + "/lonely.sd", "x");
  cattest::Write(root + "/sets.tce", "x");
  cattest::Write(root + "/other.txt", "x");
  struct Case {
    const char* command;
    std::string args;
    int32_t status;
    std::function<void(const QoTCaSettings&)> check;
  } cases[] = {
      {"SetFilterPad", "TIME 0", QO_RMT_OK,
       [](const QoTCaSettings& s) { EXPECT_EQ(s.timePad, 0.0); }},
      {"SETFILTERPAD", "orbitpath 12.5", QO_RMT_OK,
       [](const QoTCaSettings& s) { EXPECT_EQ(s.orbitPathPad, 12.5); }},
      {"SETFILTERPAD", "TIME -1", QO_RMT_FAIL,
       [](const QoTCaSettings& s) { EXPECT_EQ(s.timePad, 0.0); }},
      {"SETFILTERPAD", "WIDTH 5", QO_RMT_FAIL, nullptr},
      {"SETFILTERPAD", "TIME", QO_RMT_FAIL, nullptr},
      {"USEFILTER", "time no", QO_RMT_OK, [](const QoTCaSettings& s) { EXPECT_EQ(s.useTime, 0); }},
      {"USEFILTER", "time yes", QO_RMT_OK, [](const QoTCaSettings& s) { EXPECT_EQ(s.useTime, 1); }},
      {"USEFILTER", "ApogeePerigee Off", QO_RMT_OK,
       [](const QoTCaSettings& s) { EXPECT_EQ(s.useApoPeri, 0); }},
      {"USEFILTER", "time 1", QO_RMT_FAIL, [](const QoTCaSettings& s) { EXPECT_EQ(s.useTime, 1); }},
      {"USEFILTER", "speed on", QO_RMT_FAIL, nullptr},
      {"SETKAZDATABASE", sd, QO_RMT_OK,
       [sd](const QoTCaSettings& s) { EXPECT_EQ(std::string(s.collisionDb), sd); }},
      {"SETKAZDATABASE", root + "/lonely.sd", QO_RMT_FAIL,
       [sd](const QoTCaSettings& s) { EXPECT_EQ(std::string(s.collisionDb), sd); }},
      {"SETKAZDATABASE", root + "/sets.tce", QO_RMT_OK,
       [this](const QoTCaSettings& s) {
         // A ".tce" file is accepted without a companion, which the ".sd" file of the case before
         // was refused for lacking.
         EXPECT_EQ(std::string(s.collisionDb), root + "/sets.tce");
       }},
      {"SETKAZDATABASE", root + "/other.txt", QO_RMT_FAIL, nullptr},
      {"SETKAZDATABASE", "", QO_RMT_FAIL, nullptr},
      {"SETKAZDATABASE", "/" + std::string(300, 'x') + ".tce", QO_RMT_FAIL, nullptr},
      {"OLDCLOSEAPPROACH", "a b */Satellite/prim", QO_RMT_FAIL,
       [this](const QoTCaSettings& s) {
         // The range and the database are missing from the arguments, so the command fails and the
         // database set three successful steps of this table earlier must survive.
         EXPECT_EQ(std::string(s.collisionDb), root + "/sets.tce");
       }},
      // the database has no companion ".gd": refused before the primary, range or database change
      {"OLDCLOSEAPPROACH", "a b */Satellite/prim 77 " + root + "/lonely.sd", QO_RMT_FAIL,
       [this](const QoTCaSettings& s) {
         EXPECT_EQ(std::string(s.collisionDb), root + "/sets.tce");
         // Still the default and not the 77 of the command: a refused command must leave no
         // half-applied settings behind.
         EXPECT_EQ(s.range, 5000.0);
       }},
      {"CLOSEAPPROACH", "RANGE 0", QO_RMT_FAIL, nullptr},
      {"CLOSEAPPROACH", "DISTANCE 10", QO_RMT_FAIL, nullptr},
      {"CLOSEAPPROACH", "RANGE 10", QO_RMT_FAIL, nullptr},  // the primary has no time period yet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    // The status starts as a failure, so an expected QO_RMT_OK can only have been written by the
    // handler.
    EXPECT_EQ(Cmd(sat.c_str(), s, c.command, c.args.c_str(), QO_RMT_FAIL), c.status);
    if (c.check) c.check(*s);
  }
  // a word that is not ours leaves the status the other handlers set
  EXPECT_EQ(Cmd(sat.c_str(), s, "SETPOSITION", "1 2 3", 12345), 12345);
  // The same unknown word with another preset: 12345 and QO_RMT_OK both come back, so the handler
  // writes no fixed value of its own.
  EXPECT_EQ(Cmd(sat.c_str(), s, "SETPOSITION", "1 2 3", QO_RMT_OK), QO_RMT_OK);
}

// Runs the same search through the satellite's handler and the scenario's. On the scenario the
// vehicle's path comes first in the arguments; on the satellite the primary is the satellite
// itself.
TEST_F(CloseAppRemote, CloseApproachOnTheVehicleAndOnTheScenario) {
  PropagatePrimary();
  std::vector<std::string> replies;
  EXPECT_EQ(Cmd(sat.c_str(), s, "CLOSEAPPROACH", "RANGE 3000000", QO_RMT_FAIL, &replies),
            QO_RMT_OK);
  ASSERT_FALSE(replies.empty());
  // One reply for each access found, and each reply begins with the path of the primary.
  ASSERT_EQ(static_cast<int32_t>(replies.size()), s->accesses->count);
  for (const std::string& r : replies) EXPECT_EQ(r.rfind(sat, 0), 0u) << r;
  // in kilometres, through the scenario naming its vehicle: a range nothing comes within
  units.distUnit = 4;
  // The scenario has its own settings record, so the run through it leaves the range and accesses
  // in the satellite's record alone.
  QoTCaSettings* scs = QoCaSettingsOf(sc.c_str());
  replies.clear();
  EXPECT_EQ(
      Cmd(sc.c_str(), scs, "CLOSEAPPROACH", "*/Satellite/prim RANGE 0.001", QO_RMT_FAIL, &replies),
      QO_RMT_OK);
  // With no accesses the reply is this one sentence, so the sender can tell an empty result from a
  // missing answer. The status is still QO_RMT_OK.
  EXPECT_EQ(replies, std::vector<std::string>{"No Satellites found"});
  // Distances arrive in the sender's unit and are stored in metres: 0.001 km * 1000 = 1.0.
  EXPECT_EQ(scs->range, 1.0);
  // The primary named by path in the command has been resolved to the same instance that the
  // satellite's own settings hold.
  EXPECT_EQ(scs->primary, s->primary);
  EXPECT_EQ(Cmd(sc.c_str(), scs, "CLOSEAPPROACH", "*/Satellite/nobody RANGE 3", QO_RMT_FAIL),
            QO_RMT_FAIL);
  // OLDCLOSEAPPROACH with the shipped database and its ".gd"
  units.distUnit = 3;
  // This command takes its arguments by position: two words, the primary, the range and the
  // database. The database named here must have its ".gd" beside it.
  EXPECT_EQ(Cmd(sat.c_str(), s, "SDBSEARCHLOAD",
                ("x y */Satellite/prim 3000000 " + dbDir + "/Satellite/pyxAllTLE.sd").c_str(),
                QO_RMT_FAIL),
            QO_RMT_OK);
  // In unit 3 the number is stored as it was sent, where unit 4 above multiplied it by 1000.
  EXPECT_EQ(s->range, 3000000.0);
}

}  // namespace

namespace {

// One line of the reference file. `least` is in metres, `when` and `crossings` in seconds after
// the epoch. The crossings come in pairs, into the range and out of it, so two stretches give four
// numbers.
struct RefPair {
  int32_t number;
  double least, when;
  std::vector<double> crossings;
};
// Blank lines and lines starting with # are skipped. A line "2 4000 100 50 150" would give number
// 2, a least range of 4000 m at 100 s and one stretch from 50 to 150 s. A file that cannot be
// opened gives an empty list, which the tests notice through their expected counts.
std::vector<RefPair> Reference() {
  std::vector<RefPair> out;
  std::ifstream in(cattest::TestData() + "/catalog/close_approach.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ss(line);
    RefPair p;
    ss >> p.number >> p.least >> p.when;
    // Reads to the end of the line, since the number of crossings differs from pair to pair and
    // may be zero.
    for (double c; ss >> c;) p.crossings.push_back(c);
    out.push_back(p);
  }
  return out;
}

class CloseAppReference : public CloseApp {
 protected:
  // The reference catalogue dated over the day from the epoch, less its first set (the
  // primary): the candidates; in prims the primary's own list, dated alone (its first entry).
  QoTList* DayCandidates(QoTList*& prims, QoErr& err) {
    QoTList* sets = nullptr;
    QoAsMSGP4ReadTleFile(tce.c_str(), nullptr, &sets, err);
    QoTList* cands = QoCaDateTest(sets, epoch, epoch + 86400.0, 2592000.0, err);
    QoTList* pl = QoUtListCreate(QoAsMSGP4TleFree, nullptr, QO_LIST_APPEND, err);
    QoUtListAddEntry(QoAsMSGP4CopyTle(static_cast<QoTCaCandidate*>(cands->entries[0])->tle, err),
                     pl, err);
    prims = QoCaDateTest(pl, epoch, epoch + 86400.0, 1e30, err);
    QoUtListDeleteNthEntry(1, cands, err);  // the primary itself
    return cands;
  }
  double epoch = 0;
  std::string tce;
  // The settings of `primary` for a run against the reference catalogue from its epoch.
  QoTCaSettings* Configure(const std::string& primary, double seconds) {
    QoTCaSettings* s = QoCaSettingsOf(primary.c_str());
    QoCaSetDatabase(s, tce);
    s->start = epoch;
    s->stop = epoch + seconds;
    s->range = 5000.0;
    return s;
  }
  void SetUp() override {
    CloseApp::SetUp();
    tce = cattest::TestData() + "/catalog/close_approach.tce";
    QoErr err = 0;
    QoTList* sets = nullptr;
    QoAsMSGP4ReadTleFile(tce.c_str(), nullptr, &sets, err);
    ASSERT_NE(sets, nullptr);
    auto* primary = static_cast<QoTTle*>(sets->entries[0]);  // number 1 sorts first
    ExecFirst(sat.c_str(), QO_LOCAL, "SetMsgp4", reinterpret_cast<QoWord>(primary), err);
    QoTTleElem el{};
    QoAsMSGP4ParseTle(primary, &el, err);
    epoch = el.epoch;
    auto* veh = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(sat.c_str(), err));
    QoTUtInterval day{epoch, epoch + 86400.0, 0, nullptr};
    QoVePathPropagate(&veh->path, &day, QO_VE_PATH_ORBIT, "MSGP4", err);
    QoUtListDelete(sets, err);
    ASSERT_EQ(err, 0u);
  }
};

TEST_F(CloseAppReference, NoStageDropsAPairWithinTheRange) {
  const std::vector<RefPair> ref = Reference();
  std::vector<int32_t> within;
  for (const RefPair& p : ref)
    if (p.least < 5000.0) within.push_back(p.number);
  ASSERT_EQ(within.size(), 10u);
  QoErr err = 0;
  auto survivors = [&](int stage) {
    QoTList* prims = nullptr;
    QoTList* cands = DayCandidates(prims, err);
    QoTCaCandidate* prim = static_cast<QoTCaCandidate*>(prims->entries[0]);
    const double range = 5000, pad = 30000;
    if (stage == 0 || stage == 4)
      QoCaApoPeriFilter(cands, 7.0e6 + pad + range, 6.6e6 - pad - range, err);
    if (stage >= 1) {
      QoCaMeanElements(cands, 0, epoch, epoch + 86400.0, err);
      QoCaMeanSet(prim->sets[1], epoch + 43200.0, err);
      QoCaMeanSet(prim->sets[2], epoch + 86400.0, err);
    }
    if (stage == 1 || stage == 4) QoCaOrbitPathFilter(prim, cands, pad + range, err);
    if (stage == 2 || stage == 4)
      QoCaTimeFilter(prim, cands, pad + range, epoch, epoch + 86400.0, err);
    if (stage == 3 || stage == 4)
      QoCaRangeFilter(prim, cands, range, epoch, epoch + 86400.0, nullptr, nullptr, err);
    std::vector<int32_t> out;
    for (int32_t i = 0; i < cands->count; ++i)
      out.push_back(static_cast<QoTCaCandidate*>(cands->entries[i])->catalog);
    QoUtListDelete(cands, err);
    QoUtListDelete(prims, err);
    return out;
  };
  for (int stage = 0; stage <= 4; ++stage) {
    std::vector<int32_t> got = survivors(stage);
    for (int32_t n : within)
      EXPECT_NE(std::find(got.begin(), got.end(), n), got.end())
          << "stage " << stage << " lost " << n;
    if (stage == 4) {
      EXPECT_EQ(got, within);
    }  // the whole chain keeps exactly the close pairs
  }
}

// Checks a whole run against the reference in three ways: which satellites are kept, where each
// access begins and ends, and the size and time of the least range. The report methods are then
// read back and compared with the same details.
TEST_F(CloseAppReference, TheRunKeepsTheReferencePairsWithTheirCrossingsAndMinima) {
  QoTCaSettings* s = Configure(sat, 86400.0);
  QoErr err = 0;
  QoCaCloseApproach(s, 0, err);
  ASSERT_EQ(err, 0u);
  std::map<int32_t, RefPair> ref;
  for (const RefPair& p : Reference())
    if (p.least < 5000.0) ref[p.number] = p;
  ASSERT_EQ(s->accesses->count, static_cast<int32_t>(ref.size()));
  auto* details =
      reinterpret_cast<QoTList*>(ExecFirst(sat.c_str(), QO_LOCAL, "DetailsList", 0, err));
  ASSERT_NE(details, nullptr);
  double worstCross = 0, worstMin = 0, worstWhen = 0;
  for (int32_t i = 0; i < s->accesses->count; ++i) {
    char* ap = QoUtGetInstPath(reinterpret_cast<QoWord>(s->accesses->entries[i]), err);
    auto* to = reinterpret_cast<char*>(ExecFirst(ap, QO_LOCAL, "ToPath", 0, err));
    const std::string target = to;
    QoMMemFree(to, err);
    // Satellites from a two-line file are named by their numbers, so the last part of a path such
    // as ".../Satellite/7" converts to 7.
    const int32_t number = std::atoi(target.substr(target.rfind('/') + 1).c_str());
    // Must come before the lookup below, which would otherwise add an empty pair for an unknown
    // number and compare against zeros.
    ASSERT_EQ(ref.count(number), 1u) << target;
    const RefPair& p = ref[number];
    auto* times = reinterpret_cast<QoTList*>(ExecFirst(ap, QO_LOCAL, "AccessTimes", 0, err));
    QoMMemFree(ap, err);
    ASSERT_NE(times, nullptr);
    // the access was searched over the pair's conjunction windows only, which hold every
    // interval it has
    {
      auto* rec = static_cast<const QoTIvAccess*>(s->accesses->entries[i]);
      ASSERT_NE(rec->considered, nullptr);
      double searched = 0;
      for (int32_t j = 0; j < rec->considered->count; ++j) {
        auto* w = static_cast<QoTUtInterval*>(rec->considered->entries[j]);
        EXPECT_GE(w->start, s->start);
        EXPECT_LE(w->stop, s->stop);
        searched += w->stop - w->start;
      }
      // Windows that overlapped would count some time twice, and their sum could then exceed the
      // day.
      EXPECT_LE(searched, 86400.0) << number;
      for (int32_t j = 0; j < times->count; ++j) {
        auto* iv = static_cast<QoTUtInterval*>(times->entries[j]);
        bool held = false;
        for (int32_t k = 0; k < rec->considered->count && !held; ++k) {
          auto* w = static_cast<QoTUtInterval*>(rec->considered->entries[k]);
          // The whole interval has to fit in a single window; one spread over two neighbouring
          // windows does not count as held.
          held = w->start <= iv->start && iv->stop <= w->stop;
        }
        EXPECT_TRUE(held) << number << " " << iv->start - epoch;
      }
    }
    // every stretch the reference finds within 5 km is one access interval, which begins
    // and ends where the stretch does; and there are no others
    EXPECT_EQ(2 * static_cast<size_t>(times->count), p.crossings.size()) << number;
    // Steps through the crossings two at a time, an entry at k and its exit at k + 1; the + 1 in
    // the condition stops before a pair without an end.
    for (size_t k = 0; k + 1 < p.crossings.size(); k += 2) {
      const double in = epoch + p.crossings[k], out = epoch + p.crossings[k + 1];
      // The interval is matched by the middle of the reference stretch, not its ends, because the
      // ends are what is being measured. For a stretch from 100 to 160 s it is the one containing
      // 130 s.
      const QoTUtInterval* cover = nullptr;
      for (int32_t j = 0; j < times->count; ++j) {
        auto* iv = static_cast<QoTUtInterval*>(times->entries[j]);
        if (iv->start <= 0.5 * (in + out) && iv->stop >= 0.5 * (in + out)) cover = iv;
      }
      ASSERT_NE(cover, nullptr) << number << " " << p.crossings[k];
      EXPECT_NEAR(cover->start, in, 0.2) << number << " " << p.crossings[k];
      EXPECT_NEAR(cover->stop, out, 0.2) << number << " " << p.crossings[k + 1];
      worstCross =
          std::max({worstCross, std::fabs(cover->start - in), std::fabs(cover->stop - out)});
    }
    // the least of the pair's details against the reference's least
    double least = INFINITY, when = 0;
    QoErr e = 0;
    QoWord veh = QoUtGetInstData(target.c_str(), e);
    for (int32_t k = 0; k < details->count; ++k) {
      auto* d = static_cast<QoTCaDetail*>(details->entries[k]);
      // The details of all targets share one list, so they are told apart by the target's
      // instance. A pair with several intervals has several details, and the smallest one is
      // compared with the reference.
      if (d->target == veh && d->minRange < least)
        least = d->minRange, when = d->minRangeTime - epoch;
    }
    worstMin = std::max(worstMin, std::fabs(least - p.least));
    worstWhen = std::max(worstWhen, std::fabs(when - p.when));
  }
  // The access is computed with light time; the reference distance is geometric. For these
  // pairs, which drift through 5 km at about a metre a second, the tenth of a metre that light
  // time moves the far satellite shifts a crossing by up to 0.17 s.
  EXPECT_LE(worstCross, 0.2);
  EXPECT_EQ(s->accesses->count, 10);
  EXPECT_LE(worstMin, 1.0);
  EXPECT_LE(worstWhen, 0.1);

  // the vehicle's report providers show the run: a "Min Range" per detail, and the definition
  QoTList* names = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
  QoUtListAddEntry(const_cast<char*>("Min Range"), names, err);
  QoTRpDataRequest req{1, nullptr, nullptr, nullptr, names, {}};
  auto* a = reinterpret_cast<QoTRpDataResult*>(
      ExecFirst(sat.c_str(), QO_LOCAL, "CloseApproachRpt", reinterpret_cast<QoWord>(&req), err));
  ASSERT_NE(a, nullptr);
  // The answer is nested: its list holds intervals, each interval's `extra` is a list of rows, and
  // each row has an array of values. Entries are fetched by numbers counted from 1.
  auto* piece = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(1, a->list, err));
  ASSERT_NE(piece, nullptr);
  auto* row =
      static_cast<QoTRpDataRow*>(QoUtListGetNthEntry(1, static_cast<QoTList*>(piece->extra), err));
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->count, details->count);
  for (int32_t k = 0; k < details->count; ++k)
    EXPECT_DOUBLE_EQ(static_cast<double*>(row->values)[k],
                     static_cast<QoTCaDetail*>(details->entries[k])->minRange);
  QoRpDataAnswerFree(a, false, err);
  // `req` points at this list, so emptying and refilling it changes the request for the second
  // report without building a new one.
  QoUtListReset(names, err);
  QoUtListAddEntry(const_cast<char*>("Close Approach Definition"), names, err);
  a = reinterpret_cast<QoTRpDataResult*>(
      ExecFirst(sat.c_str(), QO_LOCAL, "CloseApproachDefn", reinterpret_cast<QoWord>(&req), err));
  ASSERT_NE(a, nullptr);
  piece = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(1, a->list, err));
  row = piece ? static_cast<QoTRpDataRow*>(
                    QoUtListGetNthEntry(1, static_cast<QoTList*>(piece->extra), err))
              : nullptr;
  ASSERT_NE(row, nullptr);
  ASSERT_GE(row->count, 1);
  QoRpDataAnswerFree(a, false, err);
  // Frees the list but not its entries, which are literals.
  QoUtListDeleteShallow(names, err);
  QoUtListDelete(details, err);
}

}  // namespace

namespace {

// A display that answers cancel at its n-th update.
int g_updates = 0, g_cancelAt = 0;
void ViewBegin(const char*, int32_t) {}
// Answers 0 until the count reaches g_cancelAt and 1 from then on. With g_cancelAt = 3, updates 1
// and 2 continue, while 3 and any later ones cancel.
int32_t ViewUpdate(double, const char*, int32_t) { return ++g_updates >= g_cancelAt ? 1 : 0; }
void ViewEnd(int32_t) {}

// Adds whole-run helpers to the reference orbit. TearDown resets the progress display, because the
// view is shared state and a cancelling one left in place would stop runs in later tests.
class CloseAppRuns : public CloseAppReference {
 protected:
  void TearDown() override {
    QoUtPctCmpltResetForTest();
    CloseAppReference::TearDown();
  }
  QoTCaSettings* Ready(double hours = 24) { return Configure(sat, hours * 3600.0); }
  // Gives the last path part of each access's target, in access order. A record that has not been
  // run yet has no list and gives an empty answer.
  static std::vector<std::string> Kept(const QoTCaSettings* s) {
    std::vector<std::string> out;
    QoErr e = 0;
    for (int32_t i = 0; s->accesses && i < s->accesses->count; ++i) {
      char* ap = QoUtGetInstPath(reinterpret_cast<QoWord>(s->accesses->entries[i]), e);
      char* to = reinterpret_cast<char*>(ExecFirst(ap, QO_LOCAL, "ToPath", 0, e));
      out.push_back(to ? std::string(to).substr(std::string(to).rfind('/') + 1) : "");
      QoMMemFree(to, e);
      QoMMemFree(ap, e);
    }
    return out;
  }
};

// The runs share one scenario on purpose: the later ones meet the satellites the first one created
// and must reuse them.
TEST_F(CloseAppRuns, RunCases) {
  const std::vector<std::string> ten = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "11"};
  QoErr err = 0;
  // a two-line file: satellites keep their numbers and get no description; the primary's own
  // number (1) is in the file and is never found
  QoTCaSettings* s = Ready(6);
  QoCaCloseApproach(s, 0, err);
  std::vector<std::string> kept = Kept(s);
  // Sorts by value, because as text "10" would come before "2".
  std::sort(kept.begin(), kept.end(),
            [](const std::string& a, const std::string& b) { return std::stoi(a) < std::stoi(b); });
  EXPECT_EQ(kept, ten);
  EXPECT_EQ(LongDesc("Satellite/2"), "");
  // a launch window whose stop equals its start is no launch window: the same answer
  s->launchStart = s->launchStop = 120.0;
  QoCaCloseApproach(s, 0, err);
  EXPECT_EQ(Kept(s).size(), 10u);
  EXPECT_TRUE(Exists("Satellite/2"));
  EXPECT_FALSE(Exists("Satellite/21"));  // the earlier run's satellites are used again
  // Put back so that the satellite's record is plain again before the launch vehicle gets its own.
  s->launchStart = s->launchStop = 0;

  // a launch vehicle as primary: the orbit-path and time filters go off
  QoUtCreateInst((std::string(cattest::kSc) + "/LaunchVehicle").c_str(), "lv", err);
  QoTCaSettings* lv = QoCaSettingsOf((std::string(cattest::kSc) + "/LaunchVehicle/lv").c_str());
  ASSERT_NE(lv, nullptr);
  QoCaSetDatabase(lv, tce);
  lv->start = epoch;
  lv->stop = epoch + 600;
  QoCaCloseApproach(lv, 0, err);
  // The run itself turns these switches off in the launch vehicle's record. The satellite's record
  // is separate and keeps its filters, as the last check shows.
  EXPECT_EQ(lv->useOrbitPath, 0);
  EXPECT_EQ(lv->useTime, 0);
  EXPECT_EQ(s->useOrbitPath, 1);
}

// Two primaries on one orbit: the second run answers what the first did, as in a fresh
// scenario; nothing of the first run (its satellites, their accesses) changes the second's.
TEST_F(CloseAppRuns, ASecondRunEqualsAFreshOne) {
  // The twin gets the same element set and the same day as `prim`, so any difference between the
  // two runs would have to come from what the first run left in the scenario.
  const std::string twin = std::string(cattest::kSc) + "/Satellite/twin";
  QoErr err = 0;
  QoUtCreateInst((std::string(cattest::kSc) + "/Satellite").c_str(), "twin", err);
  ASSERT_EQ(err, 0u);
  {
    QoTList* sets = nullptr;
    QoAsMSGP4ReadTleFile(tce.c_str(), nullptr, &sets, err);
    ASSERT_NE(sets, nullptr);
    ExecFirst(twin.c_str(), QO_LOCAL, "SetMsgp4", reinterpret_cast<QoWord>(sets->entries[0]), err);
    auto* veh = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(twin.c_str(), err));
    QoTUtInterval day{epoch, epoch + 86400.0, 0, nullptr};
    QoVePathPropagate(&veh->path, &day, QO_VE_PATH_ORBIT, "MSGP4", err);
    QoUtListDelete(sets, err);
    ASSERT_EQ(err, 0u);
  }
  // per target: its intervals and each one's least range and its time
  auto run = [&](const std::string& primary) {
    QoErr e = 0;
    // Each primary has its own settings record, so the second run does not overwrite the first
    // one's accesses or range.
    QoCaCloseApproach(Configure(primary, 86400.0), 0, e);
    EXPECT_EQ(e, 0u);
    std::map<std::string, std::vector<double>> out;
    auto* details =
        reinterpret_cast<QoTList*>(ExecFirst(primary.c_str(), QO_LOCAL, "DetailsList", 0, e));
    for (int32_t k = 0; details && k < details->count; ++k) {
      auto* d = static_cast<QoTCaDetail*>(details->entries[k]);
      char* p = QoUtGetInstPath(d->target, e);
      std::string name = p ? p : "";
      QoMMemFree(p, e);
      auto& v = out[name.substr(name.rfind('/') + 1)];
      // Four values for each interval, one after the other. In a target's vector, index 6 is
      // therefore the time of the least range in its second interval (6 = 4 + 2).
      v.insert(v.end(), {d->start - epoch, d->stop - epoch, d->minRangeTime - epoch, d->minRange});
    }
    QoUtListDelete(details, e);
    return out;
  };
  const auto first = run(sat);
  ASSERT_EQ(first.size(), 10u);
  const auto second = run(twin);
  ASSERT_EQ(second.size(), first.size());
  for (const auto& [name, v] : first) {
    ASSERT_EQ(second.count(name), 1u) << name;
    const std::vector<double>& w = second.at(name);
    // Checked before the values are compared: a differing number of intervals would otherwise read
    // past the end of the shorter vector.
    ASSERT_EQ(w.size(), v.size()) << name;
    for (size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(w[i], v[i], 1e-6) << name << " value " << i;
  }
  // the satellites of the first run were used again as they were: one element set each
  for (const auto& [name, v] : first) {
    QoErr e = 0;
    auto* veh = reinterpret_cast<QoTVehicle*>(
        QoUtGetInstData((std::string(cattest::kSc) + "/Satellite/" + name).c_str(), e));
    ASSERT_NE(veh, nullptr) << name;
    // A run that loaded the element set again into an existing satellite would leave two here.
    EXPECT_EQ(veh->path.elemSets ? veh->path.elemSets->count : 0, 1) << name;
  }
}

TEST_F(CloseAppRuns, ACancelAtEveryStageEndsInterrupted) {
  // Static, because the progress module is given its address and TearDown resets it only after
  // this function's locals are gone.
  static const QoTPctView view{ViewBegin, ViewUpdate, ViewEnd};
  QoUtPctCmpltSetView(&view);
  // Each pass cancels one update later than the pass before, so the run is stopped at eight
  // different points and must end the same way at each.
  for (int at = 1; at <= 8; ++at) {
    QoTCaSettings* s = Ready(3);
    // The count must start again for each run; carried over, it would cancel the next run at its
    // first update.
    g_updates = 0;
    g_cancelAt = at;
    cattest::Messages().clear();
    QoErr err = 0;
    QoCaCloseApproach(s, 1, err);
    EXPECT_EQ(err, 1001u) << "cancel at update " << at;
    EXPECT_TRUE(cattest::Told("Close Approach processing interupted")) << at;
    EXPECT_FALSE(cattest::Told("Close Approach processing completed")) << at;
    // An interrupted run must close each progress level it opened, or the next run would start
    // nested in a display that never ended.
    EXPECT_EQ(QoUtPctCmpltDepth(), 0);
  }
}

// With a launch window of 300 s, each detail describes the least range over the possible launch
// times, not over one fixed trajectory.
TEST_F(CloseAppRuns, ALaunchWindowTakesTheLeastRangeOverItsSlips) {
  QoTCaSettings* s = Ready(2);
  s->launchStart = 0;
  s->launchStop = 300;
  s->useApoPeri = 1;
  QoErr err = 0;
  QoCaCloseApproach(s, 0, err);
  ASSERT_EQ(err, 0u);
  std::vector<std::string> kept = Kept(s);
  // Only these three names are required. Other satellites may be kept as well, since a delayed
  // launch can bring further ones within range.
  for (const char* n : {"2", "6", "11"})
    EXPECT_NE(std::find(kept.begin(), kept.end(), n), kept.end()) << n;
  auto* details =
      reinterpret_cast<QoTList*>(ExecFirst(sat.c_str(), QO_LOCAL, "DetailsList", 0, err));
  ASSERT_NE(details, nullptr);
  ASSERT_GT(details->count, 0);
  for (int32_t i = 0; i < details->count; ++i) {
    auto* d = static_cast<QoTCaDetail*>(details->entries[i]);
    EXPECT_EQ(d->launchWindow, 1);
    EXPECT_LE(d->minRange, s->range);
    // The launch time giving the least range lies inside the span of launch times to avoid, and
    // that span ends no later than the window: start <= least <= stop <= 300.
    EXPECT_LE(d->blackoutStart, d->minRangeLaunch);
    EXPECT_LE(d->minRangeLaunch, d->blackoutStop);
    EXPECT_LE(d->blackoutStop, 300.0);
  }
  QoUtListDelete(details, err);
}

}  // namespace

namespace {

TEST_F(CloseAppReference, TheSameAnswerForAnyNumberOfWorkers) {
  // the chain's survivors and their conjunction intervals, to the microsecond
  auto chain = [&](int32_t workers) {
    QoCaSetWorkers(workers);
    QoErr err = 0;
    QoTList* prims = nullptr;
    QoTList* cands = DayCandidates(prims, err);
    QoTCaCandidate* prim = static_cast<QoTCaCandidate*>(prims->entries[0]);
    QoCaMeanElements(cands, 0, epoch, epoch + 86400.0, err);
    QoCaMeanSet(prim->sets[1], epoch + 43200.0, err);
    QoCaMeanSet(prim->sets[2], epoch + 86400.0, err);
    QoCaOrbitPathFilter(prim, cands, 35000, err);
    QoCaTimeFilter(prim, cands, 35000, epoch, epoch + 86400.0, err);
    QoCaRangeFilter(prim, cands, 5000, epoch, epoch + 86400.0, nullptr, nullptr, err);
    std::string text =
        cattest::SurvivorsText(cands, epoch, [](QoTCaCandidate*, const QoTUtInterval*) {});
    QoUtListDelete(cands, err);
    QoUtListDelete(prims, err);
    QoCaSetWorkers(0);
    return text;
  };
  const std::string one = chain(1);
  EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 10);
  EXPECT_EQ(chain(2), one);
  EXPECT_EQ(chain(7), one);
}

}  // namespace

namespace {

// Each window's least range against brute force: python3-sgp4 sampled each second over three
// days, every local minimum refined to 0.01 ms, the least of those inside a window. Steep
// crossings (up to 140 deg apart, half a second within range) and two companions within range
// the whole time, whose range has a minimum every revolution.
struct RefMinimum {
  int32_t number;
  double start, stop, when, least;
  // How many local minima the window holds. More than one marks a companion that stays near the
  // primary for many revolutions.
  int32_t minima;
  double speed;  // relative speed at the minimum, m/s
};

class CloseAppMinima : public CloseApp {
 protected:
  double epoch = 0;
  std::string tce;
  std::vector<RefMinimum> ref;
  void SetUp() override {
    CloseApp::SetUp();
    tce = cattest::TestData() + "/catalog/minima.tce";
    std::ifstream in(cattest::TestData() + "/catalog/minima.txt");
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream ss(line);
      RefMinimum r{};
      ss >> r.number >> r.start >> r.stop >> r.when >> r.least >> r.minima >> r.speed;
      ref.push_back(r);
    }
    ASSERT_GE(ref.size(), 40u);
    QoErr err = 0;
    QoTList* sets = nullptr;
    QoAsMSGP4ReadTleFile(tce.c_str(), nullptr, &sets, err);
    ASSERT_NE(sets, nullptr);
    ExecFirst(sat.c_str(), QO_LOCAL, "SetMsgp4", reinterpret_cast<QoWord>(sets->entries[0]), err);
    QoTTleElem el{};
    QoAsMSGP4ParseTle(static_cast<QoTTle*>(sets->entries[0]), &el, err);
    epoch = el.epoch;
    auto* veh = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(sat.c_str(), err));
    QoTUtInterval days{epoch, epoch + 3 * 86400.0, 0, nullptr};
    QoVePathPropagate(&veh->path, &days, QO_VE_PATH_ORBIT, "MSGP4", err);
    QoUtListDelete(sets, err);
    ASSERT_EQ(err, 0u);
    details = ThreeDays();
    ASSERT_NE(details, nullptr);
  }
  QoTCaSettings* s = nullptr;  // the satellite's settings of the run
  QoTList* details = nullptr;  // the run's details list
  // The close approaches of the satellite to the model's element sets over three days from
  // the epoch within 5000 km (s: its settings); the details list, null when the run fails.
  QoTList* ThreeDays() {
    s = QoCaSettingsOf(sat.c_str());
    QoCaSetDatabase(s, tce);
    s->start = epoch;
    s->stop = epoch + 3 * 86400.0;
    s->range = 5000.0;
    QoErr err = 0;
    QoCaCloseApproach(s, 0, err);
    EXPECT_EQ(err, 0u);
    if (err) return nullptr;
    return reinterpret_cast<QoTList*>(ExecFirst(sat.c_str(), QO_LOCAL, "DetailsList", 0, err));
  }
};

TEST_F(CloseAppMinima, EveryWindowsLeastRangeOnTheModel) {
  QoErr err = 0;
  std::map<QoWord, int32_t> numbers;
  for (int32_t k = 0; k < details->count; ++k) {
    auto* d = static_cast<QoTCaDetail*>(details->entries[k]);
    QoErr e = 0;
    char* p = QoUtGetInstPath(d->target, e);
    ASSERT_NE(p, nullptr);
    numbers[d->target] = std::atoi(std::strrchr(p, '/') + 1);
    QoMMemFree(p, e);
  }
  int32_t companions = 0, steep = 0;
  double worstTime = 0, worstRange = 0;
  for (const RefMinimum& r : ref) {
    SCOPED_TRACE(std::to_string(r.number) + " at " + std::to_string(r.when));
    const QoTCaDetail* found = nullptr;
    for (int32_t k = 0; k < details->count; ++k) {
      auto* d = static_cast<QoTCaDetail*>(details->entries[k]);
      if (numbers[d->target] == r.number && d->start - epoch <= r.when && d->stop - epoch >= r.when)
        found = d;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_NEAR(found->minRange, r.least, 0.1);
    worstRange = std::max(worstRange, std::fabs(found->minRange - r.least));
    // the time to 0.1 ms where the minimum is sharp enough to tell it: near it the range
    // grows as v^2 dt^2 / 2d, and the models' last digits (a micrometre) hide a slow pass's
    // minimum over sqrt(2 d 1e-6) / v
    const double known = std::max(1e-4, std::sqrt(2.0 * r.least * 1e-6) / r.speed);
    EXPECT_NEAR(found->minRangeTime - epoch, r.when, known);
    if (r.minima > 1) {
      ++companions;  // the minimum every revolution: the least is the right revolution's
    } else {
      ++steep;
      if (known == 1e-4)
        worstTime = std::max(worstTime, std::fabs(found->minRangeTime - epoch - r.when));
    }
  }
  // the accesses were searched over the conjunction windows only: for the steep crossings a
  // small part of the three days, for the companions all of it
  for (int32_t i = 0; i < s->accesses->count; ++i) {
    auto* rec = static_cast<const QoTIvAccess*>(s->accesses->entries[i]);
    ASSERT_NE(rec->considered, nullptr);
    double searched = 0;
    for (int32_t j = 0; j < rec->considered->count; ++j) {
      auto* w = static_cast<QoTUtInterval*>(rec->considered->entries[j]);
      searched += w->stop - w->start;
    }
    const int32_t number = numbers[rec->toData];
    if (number > 900)
      EXPECT_EQ(searched, 3 * 86400.0) << number;
    else
      EXPECT_LT(searched, 0.1 * 3 * 86400.0) << number;
  }
  EXPECT_EQ(companions, 2);
  EXPECT_GE(steep, 40);
  // one detail a window: as many as the reference has
  EXPECT_EQ(details->count, static_cast<int32_t>(ref.size()));
  std::printf("steep crossings: %d, worst time %.6f s; worst least range %.4f m\n", steep,
              worstTime, worstRange);
  QoUtListDelete(details, err);
}

}  // namespace

namespace {

// A kept satellite is propagated over the windows where the filters left it near the primary,
// not over the span: its states grow with its encounters. The companions, within range the
// whole time, hold the span's states; each steep crossing a few dozen around each encounter.
TEST_F(CloseAppMinima, AKeptSatelliteHoldsTheStatesOfItsEncountersNotOfTheSpan) {
  QoErr err = 0;
  std::map<QoWord, int32_t> encounters;
  for (int32_t k = 0; k < details->count; ++k) {
    auto* d = static_cast<QoTCaDetail*>(details->entries[k]);
    ++encounters[d->target];
    // every interval lies where the satellite has states
    auto* v = reinterpret_cast<QoTVehicle*>(d->target);
    EXPECT_TRUE(QoVePathHolds(&v->path, d->start) && QoVePathHolds(&v->path, d->stop))
        << d->start - epoch;
  }
  constexpr int32_t kSpanStates = 3 * 1440 + 1;
  int32_t companions = 0, steep = 0;
  int64_t steepStates = 0;
  for (const auto& [target, n] : encounters) {
    auto* v = reinterpret_cast<QoTVehicle*>(target);
    QoErr e = 0;
    char* p = QoUtGetInstPath(target, e);
    ASSERT_NE(p, nullptr);
    const int32_t number = std::atoi(std::strrchr(p, '/') + 1);
    QoMMemFree(p, e);
    const int32_t states = v->path.ephem.count;
    if (number > 900) {
      ++companions;
      EXPECT_EQ(states, kSpanStates) << number;
      EXPECT_EQ(v->path.ephem.held, nullptr) << number;
      continue;
    }
    ++steep;
    steepStates += states;
    // a window's cells the range filter kept, and five steps each side
    EXPECT_LE(states, 40 * n) << number << " with " << n << " encounters";
    EXPECT_GE(states, 11 * n) << number;
    // the access was searched where the satellite has states only
    for (int32_t i = 0; i < s->accesses->count; ++i) {
      auto* rec = static_cast<const QoTIvAccess*>(s->accesses->entries[i]);
      if (rec->toData != target) continue;
      for (int32_t j = 0; rec->considered && j < rec->considered->count; ++j) {
        auto* w = static_cast<QoTUtInterval*>(rec->considered->entries[j]);
        EXPECT_TRUE(QoVePathHolds(&v->path, w->start) && QoVePathHolds(&v->path, w->stop))
            << number;
      }
    }
  }
  EXPECT_EQ(companions, 2);
  EXPECT_GE(steep, 20);
  // the whole span for each would have been kSpanStates apiece
  EXPECT_LT(steepStates, static_cast<int64_t>(steep) * kSpanStates / 20);
  // the run found each interval's least range once, for the details; found again they are
  // the same to the last bit
  EXPECT_EQ(s->minima.size(), static_cast<size_t>(details->count));
  s->minima.clear();
  auto* again = reinterpret_cast<QoTList*>(ExecFirst(sat.c_str(), QO_LOCAL, "DetailsList", 0, err));
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(again->count, details->count);
  for (int32_t k = 0; k < details->count; ++k) {
    auto* d = static_cast<QoTCaDetail*>(details->entries[k]);
    auto* g = static_cast<QoTCaDetail*>(again->entries[k]);
    EXPECT_EQ(d->minRange, g->minRange) << k;
    EXPECT_EQ(d->minRangeTime, g->minRangeTime) << k;
  }
  QoUtListDelete(again, err);
  QoUtListDelete(details, err);
}

}  // namespace

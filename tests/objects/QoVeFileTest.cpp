// The vehicle file: LOAD, SAVE, LoadState, the generic vehicle, the VehiclePath block.
#include <cmath>
#include <cstring>
#include <filesystem>

#include "core/QoDbParser.h"
#include "objects/VehicleTestTree.h"
#include "objects/vehicles/paths/QoVeGtArc.h"
#include "objects/vehicles/paths/QoVeOrbOps.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVePathBlock.h"

using namespace vetest;

namespace {

// Source text for the tests, which write edited copies through File and never write to this path.
// Several expected numbers below, such as the rates 2.5 and 0.12345678901234567, come from its
// contents, so changing the fixture means changing them too.
const std::string kFixture = std::string(PYX_TEST_DATA_DIR) + "/vehicles/sat1.sa";

// A loading test first puts a file in place with Place or Write, creates the object with Make, and
// then calls Load. The object's name, the file name and the name inside the file have to agree,
// which is why Place renames all of them together.
class QoVeFileTest : public VehicleTree {
 protected:
  // The fixture file under the name of another object.
  void Place(const std::string& name, const std::string& suffix = ".sa") {
    std::string text = Slurp(kFixture);
    // Just the first "sat1" in the text is replaced, so the object's name has to be its first
    // occurrence in the fixture. If it were absent, at would be npos and replace would throw
    // std::out_of_range.
    const size_t at = text.find("sat1");
    text.replace(at, 4, name);
    Write(File(name + suffix), text);
  }
  // Entries count from 1. The result is dereferenced unchecked and the list's error is dropped, so
  // callers assert the number of entries before they ask for one.
  static const TestSet& Set(const QoTVehicle* v, int32_t n) {
    QoErr err;
    return *static_cast<const TestSet*>(QoUtListGetNthEntry(n, v->path.elemSets, err));
  }
};

TEST_F(QoVeFileTest, SatelliteFileLoadsAndPropagates) {
  Place("sat1");
  QoTVehicle* v = Make("Satellite", "sat1");
  ASSERT_EQ(Load("Satellite", "sat1"), 0u);
  QoErr err = 0;
  EXPECT_STREQ(v->path.propName, "TestProp");
  EXPECT_EQ(v->path.kind, 2);
  ASSERT_NE(v->path.elemSets, nullptr);
  ASSERT_EQ(QoUtListNumEntries(v->path.elemSets, err), 2);
  EXPECT_EQ(v->path.elemIndex, 1);
  // propData carries the rate of the set in use, here the first one (elemIndex 1), and not the
  // second set's rate checked on the next line.
  EXPECT_EQ(static_cast<TestSet*>(v->path.propData)->rate, 2.5);
  // Compared exactly and not within a tolerance: a reader that went through float, or stopped
  // after a few digits, would fail here.
  EXPECT_EQ(Set(v, 2).rate, 0.12345678901234567);
  ASSERT_NE(v->path.ephem.available, nullptr);
  EXPECT_EQ(v->path.ephem.available->start, 0.0);
  EXPECT_EQ(v->path.ephem.available->stop, 86400.0);
  ASSERT_NE(v->tleSel, nullptr);
  EXPECT_EQ(v->tleSel->fileSel, 1);
  EXPECT_EQ(v->tleSel->applyToAll, 0);
  EXPECT_EQ(v->tleSel->selType, 3);
  EXPECT_EQ(v->tleSel->maxTle, 5);
  EXPECT_EQ(v->tleSel->switchMethod, 2);
  EXPECT_EQ(v->tleSel->onlineStop, 3600.0);
  EXPECT_EQ(v->tleSel->onlineMaxDays, 4);
  const QoTPassDefn* d = v->path.passDefn;
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->breakNode, 1);
  EXPECT_EQ(d->coordSystem, 1);
  // The record holds radians: 12.5 degrees is about 0.218166. EXPECT_DOUBLE_EQ allows the last
  // bits to differ, since the conversion may multiply and divide in another order.
  EXPECT_DOUBLE_EQ(d->latitude, 12.5 * M_PI / 180);
  EXPECT_EQ(d->displayFlag, 3);
  EXPECT_EQ(d->firstPass, 3);
  EXPECT_EQ(d->maintainPassNum, 1);
  EXPECT_EQ(d->rangeFirstPass, 4);
  EXPECT_EQ(d->rangeLastPass, 9);
  EXPECT_EQ(d->displayScheme, 1);
  // Written one day before the present epoch: read back a day earlier.
  ASSERT_EQ(QoUtListNumEntries(d->periodList, err), 2);
  auto* p2 = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(2, d->periodList, err));
  EXPECT_EQ(p2->start, 3600.0);
  EXPECT_EQ(p2->stop, 7200.5);
  // The path had no points: LOAD propagated it over its sets' span.
  EXPECT_EQ(Count().propagations, 1);
  EXPECT_EQ(v->path.ephem.count, 11);
  double pos[3], vel[3];
  QoVePathGetState(300, &v->path, pos, vel, err);
  EXPECT_EQ(err, 0u);
  // At 300 s the first set gives 7,000,000 + 2.5 * 300 = 7,000,750. The second set's rate would
  // give about 7,000,037, so this also proves which set was propagated.
  EXPECT_NEAR(pos[0], 7.0e6 + 2.5 * 300, 1e-6);
}

// Goes from file to record to file, and then the same way again from the saved text. Comparing the
// records shows that nothing is lost in writing, and comparing the two texts shows that the
// writer's output is stable.
TEST_F(QoVeFileTest, LoadSaveLoadGivesTheSameRecord) {
  Place("sat1");
  QoTVehicle* a = Make("Satellite", "sat1");
  ASSERT_EQ(Load("Satellite", "sat1"), 0u);
  ASSERT_EQ(Save("Satellite", "sat1"), 0u);
  // Read after SAVE has replaced the file, so this is the writer's own output and no longer the
  // fixture's text.
  const std::string first = Slurp(File("sat1.sa"));
  EXPECT_NE(first.find("\nBEGIN Satellite\n"), std::string::npos);
  EXPECT_NE(first.find("\nName\t\tsat1\n"), std::string::npos);
  // The saved file read by a second object.
  std::string text = first;
  text.replace(text.find("sat1"), 4, "sat2");
  Write(File("sat2.sa"), text);
  // A second object starts empty, so a value that SAVE left out cannot survive from the first load
  // and hide the loss.
  QoTVehicle* b = Make("Satellite", "sat2");
  ASSERT_EQ(Load("Satellite", "sat2"), 0u);
  QoErr err = 0;
  ASSERT_EQ(QoUtListNumEntries(b->path.elemSets, err), 2);
  for (int32_t n = 1; n <= 2; ++n) {
    EXPECT_EQ(Set(a, n).start, Set(b, n).start);
    EXPECT_EQ(Set(a, n).stop, Set(b, n).stop);
    EXPECT_EQ(Set(a, n).step, Set(b, n).step);
    EXPECT_EQ(Set(a, n).rate, Set(b, n).rate);  // full precision
  }
  EXPECT_EQ(b->path.ephem.cb, a->path.ephem.cb);
  EXPECT_EQ(b->path.ephem.available->start, a->path.ephem.available->start);
  EXPECT_EQ(b->path.ephem.available->stop, a->path.ephem.available->stop);
  // The element-set file selection belongs to SGP4 paths only.
  EXPECT_EQ(first.find("TLESelection"), std::string::npos);
  // The first object did get a selection from the fixture. The saved text has no such block, and a
  // load without one leaves the pointer null instead of making a record of defaults.
  EXPECT_EQ(b->tleSel, nullptr);
  const QoTPassDefn *da = a->path.passDefn, *db = b->path.passDefn;
  EXPECT_EQ(db->breakNode, da->breakNode);
  EXPECT_EQ(db->coordSystem, da->coordSystem);
  // The angle is converted on its way through the file, so it may differ in the last bits, while
  // the integers and times around it must match exactly.
  EXPECT_DOUBLE_EQ(db->latitude, da->latitude);
  EXPECT_EQ(db->displayFlag, da->displayFlag);
  EXPECT_EQ(db->firstPass, da->firstPass);
  EXPECT_EQ(db->displayScheme, da->displayScheme);
  ASSERT_EQ(QoUtListNumEntries(db->periodList, err), 2);
  for (int32_t n = 1; n <= 2; ++n) {
    auto* pa = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(n, da->periodList, err));
    auto* pb = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(n, db->periodList, err));
    EXPECT_EQ(pa->start, pb->start);
    EXPECT_EQ(pa->stop, pb->stop);
  }
  // And it writes the same file again.
  ASSERT_EQ(Save("Satellite", "sat2"), 0u);
  std::string second = Slurp(File("sat2.sa"));
  // The name is put back because it is the one permitted difference; the remaining text has to
  // match byte for byte.
  second.replace(second.find("sat2"), 4, "sat1");
  EXPECT_EQ(second, first);
}

// Calls the block's writer and reader directly, because SAVE leaves this block out for a TestProp
// path and a plain round trip would never reach them.
TEST_F(QoVeFileTest, TleSelectionWritesWhatItReads) {
  Place("sat1");
  QoTVehicle* a = Make("Satellite", "sat1");
  ASSERT_EQ(Load("Satellite", "sat1"), 0u);
  const std::string file = File("sel.txt");
  FILE* f = std::fopen(file.c_str(), "wb");
  QoErr err = 0;
  QoVeSaveTleSelection(f, PathOf("Satellite", "sat1").c_str(), a, err);
  // Closing flushes the buffered output; without it Slurp could see an empty or partial file.
  std::fclose(f);
  const std::string text = Slurp(file);
  EXPECT_NE(text.find("         FileSel              True\n"), std::string::npos);
  EXPECT_NE(text.find("         ApplyToAll              False\n"), std::string::npos);
  f = std::fopen(file.c_str(), "rb");
  // Zeroed first, so that a field the reader misses shows up as 0 against values such as selType 3
  // and maxTle 5.
  QoTVeTleSelection b{};
  std::string word;
  // The block's reader starts after its header, so these two words have to be consumed before it
  // is called.
  QoDbReadWord(f, word);  // BEGIN
  QoDbReadWord(f, word);  // TLESelection
  QoVeLoadTleSelection(f, &b, err);
  std::fclose(f);
  EXPECT_EQ(b.fileSel, a->tleSel->fileSel);
  EXPECT_EQ(b.selType, a->tleSel->selType);
  EXPECT_EQ(b.maxTle, a->tleSel->maxTle);
  EXPECT_EQ(b.applyToAll, a->tleSel->applyToAll);
  EXPECT_EQ(b.switchMethod, a->tleSel->switchMethod);
  EXPECT_EQ(b.onlineStart, a->tleSel->onlineStart);
  EXPECT_EQ(b.onlineStop, a->tleSel->onlineStop);
  EXPECT_EQ(b.onlineMaxDays, a->tleSel->onlineMaxDays);
}

TEST_F(QoVeFileTest, ReducedSaveLeavesOutBodyAndInterval) {
  Place("sat1");
  Make("Satellite", "sat1");
  ASSERT_EQ(Load("Satellite", "sat1"), 0u);
  const std::string path = PathOf("Satellite", "sat1");
  // The request holds bare pointers, so path is a named local that outlives the call. Setting the
  // fifth field to 1 is what asks for the reduced file: the body and interval go, the propagator's
  // block stays.
  QoTDbSaveRequest req{path.c_str(), tmp_.path().c_str(), 0, 0, 1, 0};
  QoErr err = 0;
  ExecFirst(path.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&req), err);
  const std::string text = Slurp(File("sat1.sa"));
  EXPECT_EQ(text.find("CentralBody"), std::string::npos);
  EXPECT_EQ(text.find("BEGIN Interval"), std::string::npos);
  EXPECT_NE(text.find("BEGIN TestProp"), std::string::npos);
}

TEST_F(QoVeFileTest, UnknownCentralBodyIsSaidWithItsName) {
  std::string text = Slurp(kFixture);
  text.replace(text.find("Earth"), 5, "Vulcan");
  Write(File("sat1.sa"), text);
  QoTVehicle* v = Make("Satellite", "sat1");
  // Emptied just before the load, so that the first post examined below comes from LOAD and not
  // from creating the object.
  pyxtest::Posts().clear();
  ASSERT_EQ(Load("Satellite", "sat1"), 0u);
  QoErr err = 0;
  // An unknown body does not fail the load: LOAD returns 0 and the path falls back to the default
  // body, leaving the posts as the sign that something was replaced.
  EXPECT_EQ(v->path.ephem.cb, QoAsCbGetDefault(err));
  // ASSERT and not EXPECT, because the next lines index element 0.
  ASSERT_FALSE(pyxtest::FirstPosts().empty());
  EXPECT_EQ(pyxtest::FirstPosts()[0].code, QO_VE_ERR_NO_BODY);
  // the reader first, so that the code reads as the vehicles' one, then the body named
  EXPECT_EQ(pyxtest::FirstPosts()[0].text, "QoVeLoad");
  // The body's name may come in any later post, so the whole list is searched instead of one fixed
  // position.
  bool named = false;
  for (const auto& p : pyxtest::Posts())
    named = named || (p.code == QO_VE_ERR_NO_BODY && p.text == "Vulcan");
  EXPECT_TRUE(named);
}

// A bad word or an early end of the file ends the periods; the reader goes on or stops.
TEST_F(QoVeFileTest, PeriodsEndAtTheFirstNonNumberAndAtTheEnd) {
  struct Case {
    const char* periods;
    int32_t count;
    int32_t firstPass;
  };
  // Each row of periods is a number, a start and a stop. In the first case "abc" stands where the
  // second start belongs, so one period remains and FirstPass 7 is still read. In the second,
  // "oops" ends the rows without an END Periods line. In the third the file stops before the
  // second stop time: the half period is dropped and firstPass stays 0.
  const Case cases[] = {
      {"    Periods\n        1 0.0 60.0\n        2 abc 7\n    FirstPass 7\n    END Periods\nEND "
       "PassDefn\n",
       1, 7},
      {"    Periods\n        1 0.0 60.0\n        oops\n    FirstPass 8\nEND PassDefn\n", 1, 8},
      {"    Periods\n        1 0.0 60.0\n        2 60.0", 1, 0},
  };
  for (const Case& c : cases) {
    const std::string file = File("pd.txt");
    Write(file, std::string("\n") + c.periods);
    FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    QoErr err = 0;
    QoTPassDefn* d = QoVePassDefnNew(err);
    Messages().clear();
    // The text begins inside the block, with no BEGIN PassDefn line, as the reader finds it once
    // the header has been consumed.
    QoVeLoadPassDefn(f, d, err);
    std::fclose(f);
    EXPECT_EQ(QoUtListNumEntries(d->periodList, err), c.count) << c.periods;
    EXPECT_EQ(d->firstPass, c.firstPass) << c.periods;
    EXPECT_TRUE(Said("not a number")) << c.periods;
    // The list goes before the record, since its pointer can no longer be read from d once d is
    // freed.
    QoUtListDelete(d->periodList, err);
    QoMMemFree(d, err);
  }
}

TEST_F(QoVeFileTest, DisplayTimesEndAtTheFirstNonNumberAndAtTheEnd) {
  struct Case {
    const char* text;
    int32_t count;
    bool warned;
  };
  // Times are read in pairs. After "x 5" the reader stops for good, so 300 to 360 is not picked up
  // and the count stays 2. A start without a stop (120) is dropped with a warning, while an end of
  // file between pairs, or an empty file, is normal and silent.
  const Case cases[] = {{"0 60\n120 180\n", 2, false},
                        {"0 60\n120 180\nx 5\n300 360\n", 2, true},
                        {"0 60\n120\n", 1, true},
                        {"", 0, false}};
  for (const Case& c : cases) {
    const std::string file = File("v.vdt");
    Write(file, c.text);
    FILE* f = std::fopen(file.c_str(), "rb");
    QoErr err = 0;
    QoTList* list = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
    Messages().clear();
    EXPECT_EQ(QoVeReadDisplayTimes(f, list, file.c_str()), c.count) << c.text;
    EXPECT_EQ(QoUtListNumEntries(list, err), c.count);
    EXPECT_EQ(Said("Display times"), c.warned) << c.text;
    std::fclose(f);
    QoUtListDelete(list, err);
  }
}

// Propagator names are case-sensitive, so "testprop" is unknown. The load still succeeds, but the
// record no longer knows how to write its sets, and a save would destroy them.
TEST_F(QoVeFileTest, UnknownPropagatorIsNotSavedAndTheOldFileStays) {
  std::string text = Slurp(kFixture);
  // The loop ends because the replacement does not itself match the case-sensitive search.
  for (size_t at; (at = text.find("TestProp")) != std::string::npos;)
    text.replace(at, 8, "testprop");
  Write(File("sat1.sa"), text);
  QoTVehicle* v = Make("Satellite", "sat1");
  ASSERT_EQ(Load("Satellite", "sat1"), 0u);
  EXPECT_STREQ(v->path.propName, "UnknownProp");
  EXPECT_EQ(v->path.kind, 2);
  EXPECT_EQ(Count().propagations, 0);
  // SAVE answers 0 even though it wrote nothing; the warning checked below is what tells the user.
  ASSERT_EQ(Save("Satellite", "sat1"), 0u);
  // Comparing the whole text shows that the old file was neither truncated nor rewritten.
  EXPECT_EQ(Slurp(File("sat1.sa")), text);
  EXPECT_TRUE(Said("was not saved"));
}

// The name _Default alone makes the difference: the same fixture text under sat1 is propagated
// once by LOAD.
TEST_F(QoVeFileTest, TemplateVehicleIsNotPropagated) {
  Place("_Default");
  QoTVehicle* v = Make("Satellite", "_Default");
  ASSERT_EQ(Load("Satellite", "_Default"), 0u);
  EXPECT_STREQ(v->path.propName, "TestProp");
  EXPECT_EQ(Count().propagations, 0);
  EXPECT_EQ(v->path.ephem.count, 0);
}

TEST_F(QoVeFileTest, MissingFileAndBadVersionSayWhichFile) {
  Make("Satellite", "gone");
  pyxtest::Posts().clear();
  EXPECT_EQ(Load("Satellite", "gone"), QO_VE_ERR_FILE);
  EXPECT_TRUE(pyxtest::Posted("gone.sa"));
  // The blocks are well formed, so it is the version line that gets the file refused. The code is
  // the same as for a missing file, and the posted file name tells the user where to look.
  Write(File("bad.sa"), "stk.v.9.9\nBEGIN Satellite\nEND Satellite\n");
  Make("Satellite", "bad");
  pyxtest::Posts().clear();
  EXPECT_EQ(Load("Satellite", "bad"), QO_VE_ERR_FILE);
  EXPECT_TRUE(pyxtest::Posted("bad.sa"));
}

TEST_F(QoVeFileTest, LoadStateReadsThePathAgain) {
  Place("sat1");
  QoTVehicle* v = Make("Satellite", "sat1");
  ASSERT_EQ(Load("Satellite", "sat1"), 0u);
  std::string text = Slurp(File("sat1.sa"));
  // Changes the first "2.5" in the file, which has to be the first set's rate. A latitude written
  // as 12.5 contains the same characters, so it must come later in the fixture.
  text.replace(text.find("2.5"), 3, "7.5");
  Write(File("sat1.sa"), text);
  const std::string path = PathOf("Satellite", "sat1");
  QoTLoadRequest req{path.c_str(), tmp_.path().c_str(), 0, 0};
  QoErr err = 0;
  ExecFirst(path.c_str(), QO_LOCAL, "LoadState", reinterpret_cast<QoWord>(&req), err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(static_cast<TestSet*>(v->path.propData)->rate, 7.5);
  // Still two and not four: the sets read again replace the old ones instead of being appended to
  // them.
  EXPECT_EQ(QoUtListNumEntries(v->path.elemSets, err), 2);
  // Without its own file (no ".v" fallback): 4001.
  std::filesystem::rename(File("sat1.sa"), File("sat1.v"));
  ExecFirst(path.c_str(), QO_LOCAL, "LoadState", reinterpret_cast<QoWord>(&req), err);
  EXPECT_EQ(err, QO_VE_ERR_FILE);
}

TEST_F(QoVeFileTest, SatelliteReadsAGenericFileWhenItHasNoneOfItsOwn) {
  // Just the suffix is generic here; the block inside the file still says Satellite.
  Place("sat1", ".v");
  QoTVehicle* v = Make("Satellite", "sat1");
  ASSERT_EQ(Load("Satellite", "sat1"), 0u);
  EXPECT_STREQ(v->path.propName, "TestProp");
}

// A generic vehicle is loaded in two steps. LOAD fills the Vehicle record and answers with its own
// code, then LOADPP picks the class, creates an object of that class and returns its path, and the
// caller loads that object.
TEST_F(QoVeFileTest, GenericVehicleContinuesAsItsClass) {
  std::string text = Slurp(kFixture);
  for (size_t at; (at = text.find("Satellite")) != std::string::npos;)
    text.replace(at, 9, "Vehicle");
  text.replace(text.find("sat1"), 4, "veh1");
  Write(File("veh1.v"), text);
  // Four numbers on one line make two intervals, 0 to 60 and 120 to 180: the pairs do not depend
  // on line breaks.
  Write(File("veh1.vdt"), "0 60 120 180\n");
  QoTVehicle* g = Make("Vehicle", "veh1");
  // This code is the expected answer for a generic file, not a failed read: the record is filled,
  // as its display intervals show.
  EXPECT_EQ(Load("Vehicle", "veh1"), QO_VE_ERR_GENERIC);
  QoErr err = 0;
  EXPECT_EQ(QoUtListNumEntries(g->path.ephem.displayIntervals, err), 2);
  const std::string path = PathOf("Vehicle", "veh1");
  auto* out = reinterpret_cast<char*>(ExecFirst(path.c_str(), QO_LOCAL, "LOADPP", 0, err));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::string(out), PathOf("Satellite", "veh1"));
  // The returned path belongs to the caller, who copies or compares it before freeing it.
  QoMMemFree(out, err);
  // The test never makes this object, so finding it shows that LOADPP did.
  QoTVehicle* s = Rec(PathOf("Satellite", "veh1"));
  ASSERT_NE(s, nullptr);
  // No veh1.sa was written, so the satellite reads veh1.v, and it has to accept blocks that say
  // Vehicle.
  EXPECT_EQ(Load("Satellite", "veh1"), 0u);
  EXPECT_STREQ(s->path.propName, "TestProp");
}

// The class a generic vehicle takes from its first point or its kind of path.
TEST_F(QoVeFileTest, GenericConversionTable) {
  QoErr err = 0;
  QoTAsCentBody* earth = QoAsCbGetDefault(err);
  const double R = earth->RefDistance;
  struct Case {
    const char* prop;
    int32_t kind;
    double alt, speed;  // along the equator, moving east
    const char* cls;
  };
  // Height and speed decide together: 10 m/s is a Ship at 500 m and an Aircraft at 50 km, while
  // 2000 m/s at 500 m is a Missile. At 200 km even 10 m/s gives a Satellite. The last three rows
  // have no point, so the propagator's name and the kind of path decide.
  const Case cases[] = {
      {"PyxExternal", 2, 700e3, 7504.0, "Satellite"},  // a circular orbit
      {"PyxExternal", 2, 500.0, 10.0, "Ship"},
      {"PyxExternal", 2, 50000.0, 10.0, "Aircraft"},
      {"PyxExternal", 2, 500.0, 2000.0, "Missile"},
      {"PyxExternal", 2, 200000.0, 10.0, "Satellite"},
      {"GreatArc", 0, 0, 0, "Ship"},
      {"Rocket", 1, 0, 0, "Missile"},
      {"TwoBody", 2, 0, 0, "Satellite"},
  };
  for (const Case& c : cases) {
    QoTVehicle* v = Make("Vehicle", "g");
    v->path.kind = c.kind;
    v->path.propName = QoDbNewText(c.prop, err);
    // Height 0 marks a row without a point; its path keeps an empty ephemeris.
    if (c.alt > 0) {
      auto* t = static_cast<double*>(QoMMemAlloc(1, sizeof(double), err));
      auto* p = static_cast<double*>(QoMMemAlloc(3, sizeof(double), err));
      auto* w = static_cast<double*>(QoMMemAlloc(3, sizeof(double), err));
      // The point lies on the x axis, so east is +y and w[1] carries the whole speed. The
      // components not set here are taken as zero from QoMMemAlloc.
      p[0] = R + c.alt;
      // Body-fixed speed; the orbit case adds what the rotation takes away.
      w[1] = std::strcmp(c.cls, "Satellite") == 0 && c.alt > 500e3
                 ? c.speed - 7.292115e-5 * (R + c.alt)
                 : c.speed;
      QoVePathInstallEphem(&v->path, 1, t, p, w, err);
    }
    EXPECT_STREQ(QoVeGenericClassOf(v), c.cls) << c.prop << " " << c.alt << " " << c.speed;
    // Every row uses the name "g" again, so the object has to go before the next Make.
    QoUtUnloadInst(PathOf("Vehicle", "g").c_str(), err);
  }
}

TEST_F(QoVeFileTest, AircraftGetsAnAircraftAttitudeAtLoadPP) {
  QoTVehicle* a = Make("Aircraft", "a1");
  QoErr err = 0;
  QoMMemFree(a->attitude.params, err);
  // Cleared along with the free, so that LOADPP sees an object without parameters and not a
  // dangling pointer.
  a->attitude.params = nullptr;
  a->attitude.type = 0;
  a->path.kind = 2;
  a->path.propName = QoDbNewText("PyxExternal", err);
  pyxtest::Posts().clear();
  ExecFirst(PathOf("Aircraft", "a1").c_str(), QO_LOCAL, "LOADPP", 0, err);
  EXPECT_EQ(a->attitude.type, 10);
  ASSERT_NE(a->attitude.params, nullptr);
  EXPECT_EQ(static_cast<QoTVeAzimuthParams*>(a->attitude.params)->cosAz, 1.0);
  EXPECT_TRUE(pyxtest::Posted("has had it's attitude definition changed"));
  EXPECT_EQ(a->path.kind, 0);
  // The counterpart: a satellite with the same kind of path keeps both its kind and its attitude
  // type through LOADPP.
  QoTVehicle* s = Make("Satellite", "s1");
  s->path.kind = 2;
  s->path.propName = QoDbNewText("PyxExternal", err);
  ExecFirst(PathOf("Satellite", "s1").c_str(), QO_LOCAL, "LOADPP", 0, err);
  EXPECT_EQ(s->path.kind, 2);
  EXPECT_EQ(s->attitude.type, 0);
}

TEST_F(QoVeFileTest, FileNamesAreTakenInTheVehicleFilesFolder) {
  // The folder is state shared by later calls, so it has to be set before a name is resolved. The
  // second argument is the one that the results are built on; "/x" appears in none of them.
  QoVeSetLoadContext("/x", "/data/scen", 40);
  struct Case {
    const char* name;
    const char* path;
  };
  // Backslashes become slashes, ".." is kept and not folded away, and an absolute name is returned
  // as it is.
  const Case cases[] = {{"a.tle", "/data/scen/a.tle"},
                        {"sub\\a.tle", "/data/scen/sub/a.tle"},
                        {"sub/a.tle", "/data/scen/sub/a.tle"},
                        {"..\\tle\\a.tle", "/data/scen/../tle/a.tle"},
                        {"/abs/a.tle", "/abs/a.tle"}};
  for (const Case& c : cases) EXPECT_EQ(QoVeResolveFileName(c.name), c.path) << c.name;
}

TEST_F(QoVeFileTest, OverLongTextsAreCutWithAWarning) {
  std::string s(40, 'x');
  // The text is cut in place, from 40 characters to 30, and true reports the cut. The field name
  // passed in is what the warning shows.
  EXPECT_TRUE(QoVeCutText(s, 30, "StartTime"));
  EXPECT_EQ(s.size(), 30u);
  EXPECT_TRUE(Said("StartTime"));
  Messages().clear();
  std::string t = "1 Jul 2007";
  EXPECT_FALSE(QoVeCutText(t, 30, "StartTime"));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(QoVeFileTest, SuffixesOfTheFamily) {
  struct Case {
    const char* cls;
    const char* suffix;
  };
  // The match is case-sensitive: "satellite" is not a known class and gets the generic suffix.
  for (const Case& c :
       {Case{"Aircraft", ".ac"}, Case{"GroundVehicle", ".gv"}, Case{"LaunchVehicle", ".lv"},
        Case{"Missile", ".mi"}, Case{"Satellite", ".sa"}, Case{"Ship", ".sh"},
        Case{"Vehicle", ".v"}, Case{"satellite", ".v"}})
    EXPECT_STREQ(QoVeClassSuffix(c.cls), c.suffix) << c.cls;
  QoErr err = 0;
  Make("Ship", "s");
  // The answer is an array of C strings closed by a null pointer, so a reader has to stop at the
  // null; no count comes with it.
  auto* list = reinterpret_cast<const char* const*>(
      ExecFirst(PathOf("Ship", "s").c_str(), QO_LOCAL, "FILELOADSUFFIXES", 0, err));
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list[0], ".sh");
  EXPECT_EQ(list[1], nullptr);
}

}  // namespace

namespace {

// A satellite of two J2Perturbation sets loads, propagates over both spans, and comes back
// the same from its saved file.
TEST_F(QoVeFileTest, TwoJ2SetsLoadPropagateAndSaveAgain) {
  QoErr err = 0;
  // The propagator has to be registered before the load, or its name would be unknown and the path
  // would not be propagated.
  QoVeRegisterOrbitRows(err);
  ASSERT_EQ(err, 0u);
  const std::string fixture = std::string(PYX_TEST_DATA_DIR) + "/vehicles/j2sat.sa";
  Write(File("j2sat.sa"), Slurp(fixture));
  QoTVehicle* v = Make("Satellite", "j2sat");
  ASSERT_EQ(Load("Satellite", "j2sat"), 0u);
  EXPECT_STREQ(v->path.propName, "J2Perturbation");
  ASSERT_EQ(QoUtListNumEntries(v->path.elemSets, err), 2);
  EXPECT_EQ(v->path.elemIndex, 1);
  ASSERT_NE(v->tleSel, nullptr);
  EXPECT_EQ(v->tleSel->maxTle, 3);
  ASSERT_NE(v->path.passDefn, nullptr);
  EXPECT_EQ(QoUtListNumEntries(v->path.passDefn->periodList, err), 1);
  ASSERT_GT(v->path.ephem.count, 0);
  EXPECT_EQ(v->path.ephem.times[0], 0.0);
  EXPECT_EQ(v->path.ephem.times[v->path.ephem.count - 1], 86400.0);
  // inside each set's span (the second set starts on another orbit)
  for (double t : {100.0, 21500.0, 21700.0, 80000.0}) {
    double r[3], w[3];
    QoVePathGetState(t, &v->path, r, w, err);
    EXPECT_TRUE(QoVeStateOk(err)) << t;
    // 7,078,137 m is 700 km above an equatorial radius of 6,378,137 m. The 30 km margin leaves
    // room for the orbits' shape and still catches a wrong unit or a broken state.
    EXPECT_NEAR(std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]), 7078137.0, 30e3) << t;
  }
  ASSERT_EQ(Save("Satellite", "j2sat"), 0u);
  const std::string first = Slurp(File("j2sat.sa"));
  std::string text = first;
  text.replace(text.find("j2sat"), 5, "j2bis");
  Write(File("j2bis.sa"), text);
  QoTVehicle* b = Make("Satellite", "j2bis");
  ASSERT_EQ(Load("Satellite", "j2bis"), 0u);
  ASSERT_EQ(QoUtListNumEntries(b->path.elemSets, err), 2);
  for (int32_t n = 1; n <= 2; ++n) {
    auto* x = static_cast<QoTVeOrbitElem*>(QoUtListGetNthEntry(n, v->path.elemSets, err));
    auto* y = static_cast<QoTVeOrbitElem*>(QoUtListGetNthEntry(n, b->path.elemSets, err));
    // The elements are compared exactly, so the saved text has to carry enough digits to give back
    // the same double.
    EXPECT_EQ(x->startTime, y->startTime);
    EXPECT_EQ(x->stopTime, y->stopTime);
    EXPECT_EQ(x->epoch, y->epoch);
    EXPECT_EQ(x->perigeeRad, y->perigeeRad);
    EXPECT_EQ(x->eccentricity, y->eccentricity);
    EXPECT_EQ(x->inclination, y->inclination);
    EXPECT_EQ(x->raan, y->raan);
    EXPECT_EQ(x->timeStep, y->timeStep);
  }
  EXPECT_EQ(b->path.ephem.count, v->path.ephem.count);
  ASSERT_EQ(Save("Satellite", "j2bis"), 0u);
  std::string second = Slurp(File("j2bis.sa"));
  second.replace(second.find("j2bis"), 5, "j2sat");
  EXPECT_EQ(second, first);
}

// A path naming blocks of two propagators whose records differ is that of the last one: its
// element sets start anew there, so that the list never holds records of both kinds (the
// great-arc compare once read a J2 record as a route).
TEST_F(QoVeFileTest, BlocksOfAnotherPropagatorStartTheElementSetsAnew) {
  QoErr err = 0;
  QoVeRegisterOrbitRows(err);
  QoVeRegisterGtArcRow(err);
  ASSERT_EQ(err, 0u);
  const std::string arc =
      "    BEGIN GreatArc\n"
      "        Method              DetTimeFromVelAcc\n"
      "        TimeOfFirstWaypoint 1 Jul 2007 12:00:00.000\n"
      "        ArcGranularity      5.000000000000e-01\n"
      "        NumberOfWaypoints   2\n"
      "        BEGIN Waypoints\n"
      "        0 10.125 20.0625 100 50 0\n"
      "        600 11.5 21.25 200 60 0\n"
      "        END Waypoints\n"
      "    END GreatArc\n";
  std::string text = Slurp(std::string(PYX_TEST_DATA_DIR) + "/vehicles/j2sat.sa");
  // a route before the two J2 sets, and one between them
  const size_t first = text.find("    BEGIN J2Perturbation");
  ASSERT_NE(first, std::string::npos);
  text.insert(first, arc);
  // Searched after the first insertion, which moved the text, and from the end of the first J2
  // block, so that it finds the second one. If either mark is missing the result is npos and the
  // assertion below stops the test.
  const size_t second = text.find("    BEGIN J2Perturbation", text.find("END J2Perturbation"));
  ASSERT_NE(second, std::string::npos);
  text.insert(second, arc);
  Write(File("j2sat.sa"), text);
  QoTVehicle* v = Make("Satellite", "j2sat");
  Load("Satellite", "j2sat");
  EXPECT_STREQ(v->path.propName, "J2Perturbation");
  // the sets after the last route: the second J2 set alone
  ASSERT_EQ(QoUtListNumEntries(v->path.elemSets, err), 1);
  auto* set = static_cast<QoTVeOrbitElem*>(QoUtListGetNthEntry(1, v->path.elemSets, err));
  ASSERT_NE(set, nullptr);
  // A perigee radius in metres has to be of the order of the Earth's radius; a route's record read
  // as orbit elements would hardly pass.
  EXPECT_GT(set->perigeeRad, 6e6);
}

}  // namespace

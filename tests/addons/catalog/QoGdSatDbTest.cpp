/*
 * Checks the satellite side of the catalogue, where records and element sets become selections and
 * selections become vehicles in a scenario. A record is cut into fields by the shipped schema;
 * companion records and the element set of the same number join it in a selection; adding
 * instances then names, propagates and describes the satellites. Propagated positions are compared
 * with the SGP4 verification states. Some lists own their entries and others borrow them, so some
 * are freed in full and others shallowly. The opened companion files keep a reading position
 * between calls, which makes the order of lookups matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CatalogWorld.h"
#include "addons/catalog/QoGdSatDb.h"
#include "objects/vehicles/QoVeSatDb.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "support/PyxTestPosts.h"

namespace {

using cattest::World;
using pyxtest::Posts;
namespace fs = std::filesystem;

// The shipped Satellite schema read alone.
QoTGdDatabase ShippedSchema() {
  // The reader leaves defDb as allocated memory, and the returned record carries the pointer, so
  // the caller has to free it as the test below does.
  QoTGdDatabase db{};
  QoErr err = 0;
  QoGdSchemaRead((cattest::Shipped() + "/Schemas/Satellite.db").c_str(), &db, err);
  EXPECT_EQ(err, 0u);
  return db;
}

// Each record is read twice, by the offsets and lengths of the schema and by the scenario's own
// record reader, and the texts must agree. A change to the columns on one side shows up here with
// the field's name and the satellite's number.
TEST(SatSchema, ReadsTheLandedCatalogueAsTheScenarioReaderDoes) {
  QoTGdDatabase db = ShippedSchema();
  const QoTGdFile* main = QoGdSchemaFile(&db, db.mainFileExt);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->recordLength, 160);
  FILE* f = std::fopen(PYX_TEST_DATA_DIR "/vehicles/satdb/Catalog.sd", "rb");
  ASSERT_NE(f, nullptr);
  QoErr err = 0;
  std::vector<std::string> recs = QoGdReadRecords(f, main->recordLength, err);
  std::fclose(f);
  ASSERT_EQ(recs.size(), 5u);
  for (const std::string& r : recs) {
    QoTScSdbEntry x;
    QoScSdbReadRecord(r.data(), r.size(), &x, err);
    const std::pair<const char*, const std::string*> fields[] = {
        {"SSC Number", &x.ssc},
        {"Common Name", &x.name},
        {"International Number", &x.intlNumber},
        {"Owner", &x.owner},
        {"Mission", &x.mission},
        {"Launch Site", &x.launchSite},
        {"Launch Date", &x.launchDate},
        {"Launch Time", &x.launchTime},
        {"Decay/Deorbit", &x.decay},
        {"Launch Sequence", &x.launchSeq},
        {"Mass", &x.weight},
        {"Apogee", &x.apogee},
        {"Perigee", &x.perigee},
        {"Period", &x.period},
        {"Inclination", &x.inclination},
        {"Geostationary Pos.", &x.geoLongitude},
        {"Status", &x.status}};
    for (const auto& [name, want] : fields) {
      const QoTGdField* fd = QoGdFileField(main, name);
      ASSERT_NE(fd, nullptr) << name;
      EXPECT_EQ(QoGdFieldValue(QoGdFieldText(r, *fd)), *want) << name << " of " << x.ssc;
    }
  }
  EXPECT_EQ(db.keyFieldName, "SSC Number");
  EXPECT_STREQ(db.defDb, "pyxAllTLE.sd");
  QoErr e;
  QoMMemFree(db.defDb, e);
}

// The band reaches 1800 to each side of 86164.09054, so its ends are 84364.09054 and 87964.09054,
// both outside. 84364.0906 lies 0.00006 above the lower end and 87964.0905 lies 0.00004 below the
// upper one, so both are inside.
TEST(SatGeosync, TheBandExcludesItsEnds) {
  struct Case {
    double period;
    bool flag;
  } cases[] = {{84364.09054, false}, {84364.0906, true},   {86164.09054, true},
               {87964.0905, true},   {87964.09054, false}, {5400.0, false}};
  for (const Case& c : cases) EXPECT_EQ(QoGdSatIsGeosync(c.period), c.flag) << c.period;
}

// The verification cases of python3-sgp4's tcppver.out: minutes from epoch and the position.
struct Ref {
  // Cut to 69 characters, the length of a TLE line, so that they compare equal to the lines of a
  // parsed set.
  std::string line1, line2;
  // Minutes from the set's epoch, as the file gives them; the test multiplies them by 60 for the
  // options.
  double start = 0, stop = 0, step = 0;
  std::vector<std::pair<double, double>> radius;  // minutes, |r| in metres
};
// Joins two files by order alone: the n-th set of the TLE file belongs to the n-th header line of
// the output file. Adding or removing a set in just one of them would shift the pairs after it.
std::vector<Ref> References() {
  std::vector<Ref> refs;
  std::ifstream tin(PYX_TEST_DATA_DIR "/astro/sgp4/SGP4-VER.TLE");
  std::string line, l1;
  while (std::getline(tin, line)) {
    if (line.rfind("1 ", 0) == 0) l1 = line.substr(0, 69);
    if (line.rfind("2 ", 0) != 0) continue;
    Ref r;
    r.line1 = l1;
    r.line2 = line.substr(0, 69);
    std::istringstream rest(line.substr(69));
    rest >> r.start >> r.stop >> r.step;
    refs.push_back(r);
  }
  std::ifstream rin(PYX_TEST_DATA_DIR "/astro/sgp4/tcppver.out");
  size_t next = 0;
  Ref* cur = nullptr;
  while (std::getline(rin, line)) {
    if (line.find("xx") != std::string::npos) {
      // The vector is complete by now, so the address stays valid; it must not grow while cur is
      // in use. A header beyond the last set gives null, and the rows under it are skipped.
      cur = next < refs.size() ? &refs[next++] : nullptr;
      continue;
    }
    double t, x, y, z;
    // A row counts when it starts with four numbers. Kilometres become metres here: x 3000, y 4000
    // and z 0 give a radius of 5 000 000.
    if (cur && std::sscanf(line.c_str(), "%lf %lf %lf %lf", &t, &x, &y, &z) == 4)
      cur->radius.push_back({t, 1000.0 * std::sqrt(x * x + y * y + z * z)});
  }
  return refs;
}

// Gives each test a booted world with the shipped databases. Shipping comes before Boot, which
// registers what it finds on disk.
class SatDb : public World {
 protected:
  std::string sd;
  void SetUp() override {
    World::SetUp();
    ShipDatabases();
    Boot();
    sd = dbDir + "/Satellite/pyxAllTLE.sd";
  }
  // Every record of the file completed with its sets and companions.
  QoTList* SelectAll(const std::string& file, QoTList* sets, QoTList** opened) {
    // The caller owns both the returned list and the one stored through opened, and frees them
    // with QoUtListDelete.
    QoErr err = 0;
    *opened = QoGdNewFileList(err);
    QoGdOpenFiles(Db("Satellite"), file.c_str(), *opened, nullptr, err);
    EXPECT_EQ(err, 0u);
    QoTList* sels = cattest::Selections({});
    // The main file is the first entry of the opened list; its companions come after it.
    auto* main = static_cast<QoTGdFileRecords*>((*opened)->entries[0]);
    for (const std::string& r : main->records) {
      auto* s = new QoTGdSelection();
      // The main record is put in by hand, because QoGdSatMakeSelection adds the companions'
      // records and the element set but not the record it is given.
      s->records.push_back({".sd", r});
      QoGdSatMakeSelection(cattest::kSc, r.c_str(), sets, *opened, s, err);
      QoUtListAddEntry(s, sels, err);
    }
    return sels;
  }
  static QoTVehicle* Veh(const std::string& name) {
    QoErr e = 0;
    return reinterpret_cast<QoTVehicle*>(
        QoUtGetInstData((std::string(cattest::kSc) + "/Satellite/" + name).c_str(), e));
  }
};

TEST_F(SatDb, NewSatellitesFollowTheVerificationStates) {
  QoErr err = 0;
  QoTList* sets = QoGdSatReadElementSets((dbDir + "/Satellite/pyxAllTLE.tce").c_str(), 3, err);
  ASSERT_NE(sets, nullptr);
  QoTList* opened = nullptr;
  QoTList* sels = SelectAll(sd, sets, &opened);
  // 32 sets, less 33334, whose apogee of 141 988 710 km fits no apogee column: the database
  // refuses it rather than show a cut number
  ASSERT_EQ(sels->count, 31);
  int compared = 0, satellites = 0;
  for (const Ref& ref : References()) {
    // the selection whose set is this case's
    QoTGdSelection* sel = nullptr;
    // Matches by the text of both lines and not by index, since the refused set leaves the two
    // lists out of step.
    for (int32_t i = 0; i < sels->count && !sel; ++i) {
      auto* s = static_cast<QoTGdSelection*>(sels->entries[i]);
      if (s->tle && ref.line1 == s->tle->line1 && ref.line2 == s->tle->line2) sel = s;
    }
    // Such cases are skipped without a message; the minimum counts after the loop keep the test
    // from passing with next to nothing compared.
    if (!sel || ref.radius.empty()) continue;
    // the case's own grid, through the options; one satellite per case
    QoTTle tle = *sel->tle;
    QoTTleElem el{};
    QoAsMSGP4ParseTle(&tle, &el, err);
    // The epoch is in seconds and the case's times are in minutes: a case from 0 to 2880 by 120
    // becomes an interval ending 172800 s after the epoch and a step of 7200 s. The options hold a
    // pointer to this array, so it must live until the satellites are made.
    const double iv[2] = {el.epoch + ref.start * 60.0, el.epoch + ref.stop * 60.0};
    QoTGdSatOptions opt;
    opt.propagate = 1;
    opt.step = ref.step * 60.0;
    opt.interval = iv;
    QoTList* one = cattest::Selections({sel->records});
    // The new selection gets its own copy of the set, because its list is deleted in full at the
    // end of the pass while sel is still needed in sels.
    static_cast<QoTGdSelection*>(one->entries[0])->tle = QoAsMSGP4CopyTle(sel->tle, err);
    QoErr ae = 0;
    QoTList* made = QoGdSatAddInstances(cattest::kSc, one, &opt, ae);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->count, 1);
    auto* veh = static_cast<QoTVehicle*>(made->entries[0]);
    ++satellites;
    auto* elem = static_cast<QoTMsgp4Elem*>(veh->path.propData);
    ASSERT_NE(elem, nullptr);
    EXPECT_EQ(elem->line1, ref.line1);
    EXPECT_DOUBLE_EQ(elem->timeStep, opt.step);
    const QoTVeEphem& eph = veh->path.ephem;
    for (int32_t i = 0; i < eph.count; ++i) {
      const double minutes = (eph.times[i] - elem->epochSec) / 60.0;
      for (const auto& [t, r] : ref.radius) {
        // The times went from minutes to seconds and back, so they are matched within a millionth
        // of a minute and not by equality.
        if (std::fabs(t - minutes) > 1e-6) continue;
        // Positions lie as x, y, z triples in one array, so sample 2 starts at index 6. The length
        // is compared because a rotation between frames leaves it unchanged; the tolerance is one
        // millimetre.
        const double* p = eph.positions + 3 * i;
        EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), r, 1e-3)
            << elem->sscNumber << " at " << t << " min";
        ++compared;
      }
    }
    // Shallow, because the vehicles stay in the scenario and just the list goes; the selections
    // are deleted together with theirs.
    QoUtListDeleteShallow(made, err);
    QoUtListDelete(one, err);
  }
  EXPECT_GE(satellites, 25);
  EXPECT_GE(compared, 300);
  QoUtListDelete(sels, err);
  QoUtListDelete(opened, err);
  QoUtListDelete(sets, err);
}

TEST_F(SatDb, SelectionsSatellitesAndTheirValues) {
  QoErr err = 0;
  QoTList* sets = QoGdSatReadElementSets((dbDir + "/Satellite/pyxAllTLE.tce").c_str(), 3, err);
  QoTList* opened = nullptr;
  QoTList* sels = SelectAll(sd, sets, &opened);
  // CBERS 2 (28057) and ITALSAT 2 (24208), with their notes and elements
  QoTList* pick = cattest::Selections({});
  for (int32_t i = 0; i < sels->count; ++i) {
    auto* s = static_cast<QoTGdSelection*>(sels->entries[i]);
    const std::string key = s->records[0].record.substr(0, 5);
    if (key != "28057" && key != "24208") continue;
    // The picked selections are copies with sets of their own, so removing a set further down and
    // deleting pick do not touch sels.
    auto* copy = new QoTGdSelection();
    copy->records = s->records;
    copy->tle = QoAsMSGP4CopyTle(s->tle, err);
    EXPECT_GE(s->records.size(), 3u);  // main, a note, the elements
    QoUtListAddEntry(copy, pick, err);
  }
  ASSERT_EQ(pick->count, 2);
  QoTGdSatOptions opt;
  opt.propagate = 1;
  opt.constellation = 1;
  // The trailing blanks must be trimmed: the constellation is looked up below without them.
  opt.constellationName = "Picked  ";
  QoTList* made = QoGdSatAddInstances(cattest::kSc, pick, &opt, err);
  ASSERT_EQ(made->count, 2);
  // Blanks in the Common Name become underscores in the instance name, so ITALSAT 2 is found as
  // ITALSAT_2.
  QoTVehicle* geo = Veh("ITALSAT_2");
  QoTVehicle* leo = Veh("CBERS_2");
  ASSERT_NE(geo, nullptr);
  ASSERT_NE(leo, nullptr);
  EXPECT_EQ(geo->geosync, 1);
  EXPECT_EQ(leo->geosync, 0);
  auto* elem = static_cast<QoTMsgp4Elem*>(leo->path.propData);
  EXPECT_EQ(elem->sscNumber, "28057");
  // With no interval in the options the span starts at the set's epoch and lasts one revolution.
  // At 14.3547808 revolutions a day, 86400 / 14.3547808 gives 6018.9 s, or 1 h 40 min 18.9 s,
  // which leads from 18:52:04.08 to 20:32:22.98.
  EXPECT_EQ(elem->startTime, "26 Jun 2006 18:52:04.08");
  EXPECT_EQ(elem->stopTime, "26 Jun 2006 20:32:22.98");
  EXPECT_TRUE(Exists("Constellation/Picked"));
  // Each field gives its name, tabs and the value, ended by CR LF. A further note stands under the
  // first behind three tabs, without the name being repeated.
  const std::string desc = LongDesc("Satellite/CBERS_2");
  EXPECT_EQ(desc.rfind("SSC Number\t\t28057\r\nCommon Name\t\tCBERS 2\r\n", 0), 0u) << desc;
  EXPECT_NE(desc.find("Note\t\t\tNear Earth, ecc = 8.84E-5 (< 1.0e-4)\r\n\t\t\tdrop certain normal "
                      "drag terms\r\n"),
            std::string::npos)
      << desc;
  QoUtListDeleteShallow(made, err);

  // the same records again: the names take 1; a record without set is made unpropagated
  auto* first = static_cast<QoTGdSelection*>(pick->entries[0]);
  delete first->tle;
  // Cleared at once, since pick is deleted later and must not meet a set that is already gone.
  first->tle = nullptr;
  Posts().clear();
  made = QoGdSatAddInstances(cattest::kSc, pick, &opt, err);
  ASSERT_EQ(made->count, 2);
  // The order of the file decides which satellite comes first, so the expected name follows from
  // the record. The 1 is put straight after the old name: CBERS_2 gives CBERS_21.
  const std::string unpropagated =
      first->records[0].record.substr(0, 5) == "28057" ? "CBERS_21" : "ITALSAT_21";
  QoTVehicle* bare = Veh(unpropagated);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->path.propData, nullptr);
  EXPECT_EQ(bare->path.ephem.count, 0);
  EXPECT_TRUE(pyxtest::Posted("No element set for catalogue number " +
                              first->records[0].record.substr(0, 5)));
  QoUtListDeleteShallow(made, err);

  // a selection without its main record is posted and skipped; the one after it is made
  QoTList* gap = cattest::Selections({{{".sdn", "28057 a note\n"}}, first->records});
  Posts().clear();
  made = QoGdSatAddInstances(cattest::kSc, gap, &opt, err);
  ASSERT_NE(made, nullptr);
  // Two selections give one vehicle, so positions in the result do not line up with positions in
  // the selection list. The post counts selections from 1.
  EXPECT_EQ(made->count, 1);
  EXPECT_TRUE(
      pyxtest::Posted("Selection 1 has no record of the Satellite main file .sd; it is skipped"));
  QoUtListDeleteShallow(made, err);
  QoUtListDelete(gap, err);
  QoUtListDelete(pick, err);
  QoUtListDelete(sels, err);
  QoUtListDelete(opened, err);
  QoUtListDelete(sets, err);
}

TEST_F(SatDb, CompanionWalksMassAndCrossReference) {
  // a database of three satellites whose notes file is not sorted after the first greater key
  const std::string dir = root + "/own";
  // Builds 159 characters without a newline: the number at offset 0, the name at 5, the mass at
  // 105. With the schema's length of 160 a read takes at most 159 characters, so the records of
  // mine.sd can follow each other directly and the third starts at offset 318.
  auto rec = [](const char* ssc, const char* name, const char* mass) {
    std::string r(159, ' ');
    r.replace(0, 5, ssc);
    r.replace(5, std::strlen(name), name);
    r.replace(105, std::strlen(mass), mass);
    return r;
  };
  cattest::Write(dir + "/mine.sd", rec("00005", "ALPHA", "1234.5") + rec("00007", "BETA", "") +
                                       rec("00009", "GAMMA", "7"));
  // A walk stops at the first key above its own. For 00005 that is 00007, so the late note behind
  // it is not collected; for 00009 that note is a smaller key and is passed over.
  cattest::Write(dir + "/mine.sdn", "00005 a\n00005 b\n00007 c\n00005 late\n00009 d\n");
  cattest::Write(dir + "/mine.sde", "00009 e\n");
  QoErr err = 0;
  QoTList* opened = QoGdNewFileList(err);
  QoGdOpenFiles(Db("Satellite"), (dir + "/mine.sd").c_str(), opened, nullptr, err);
  ASSERT_EQ(opened->count, 3);
  // Runs one lookup and joins what it collected. The calls share the opened files and the position
  // kept in them, so the order of the four checks below is part of the test.
  auto notesOf = [&](const char* key) {
    QoTGdSelection s;
    std::string r = rec(key, "X", "");
    QoErr e = 0;
    QoGdSatMakeSelection(cattest::kSc, r.c_str(), nullptr, opened, &s, e);
    std::string got;
    for (const QoTGdRecordRef& x : s.records) got += x.ext + ":" + x.record;
    return got;
  };
  EXPECT_EQ(notesOf("00005"), ".sdn:00005 a\n.sdn:00005 b\n");
  EXPECT_EQ(notesOf("00007"), ".sdn:00007 c\n");
  EXPECT_EQ(notesOf("00009"), ".sdn:00009 d\n.sde:00009 e\n");  // resumed after 00007
  EXPECT_EQ(notesOf("00005"), ".sdn:00005 a\n.sdn:00005 b\n");  // a smaller key starts again
  QoUtListDelete(opened, err);

  // Mass into the mass properties
  QoTList* sels = cattest::Selections({{{".sd", rec("00005", "ALPHA", "1234.5")}}});
  QoTGdSatOptions opt;
  QoTList* made = QoGdSatAddInstances(cattest::kSc, sels, &opt, err);
  ASSERT_EQ(made->count, 1);
  ASSERT_NE(Veh("ALPHA")->massProps, nullptr);
  EXPECT_DOUBLE_EQ(Veh("ALPHA")->massProps->mass, 1234.5);
  QoUtListDeleteShallow(made, err);
  QoUtListDelete(sels, err);
  // a mass that is no number is said with the record and the field; no mass is taken from it
  for (const char* bad : {"12kg", "nan"}) {
    SCOPED_TRACE(bad);
    sels = cattest::Selections({{{".sd", rec("00011", "DELTA", bad)}}});
    Posts().clear();
    made = QoGdSatAddInstances(cattest::kSc, sels, &opt, err);
    ASSERT_EQ(made->count, 1);
    EXPECT_TRUE(pyxtest::Posted(
        "Satellite database (.sd), the record of SSC Number 00011: the Mass field \"" +
        std::string(bad) + "\" (columns 106 to 113) is no number"));
    // the satellite keeps the mass it was made with (before, "12kg" gave 12 and "nan" NaN)
    const QoTVeMassProps* m = Veh("DELTA")->massProps;
    EXPECT_TRUE(!m || (std::isfinite(m->mass) && m->mass != 12.0));
    // Without unloading, the second pass would find the name taken and make DELTA1, and the check
    // would look at the satellite of the first pass.
    QoErr ue = 0;
    QoUtUnloadInst((std::string(cattest::kSc) + "/Satellite/DELTA").c_str(), ue);
    QoUtListDeleteShallow(made, err);
    QoUtListDelete(sels, err);
  }

  // the cross reference keeps the element-set order; an unknown number adds nothing
  auto set = [](const char* n) {
    std::string l1 = "1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836\n";
    std::string l2 = "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550\n";
    l1.replace(2, 5, n);
    l2.replace(2, 5, n);
    return l1 + l2;
  };
  cattest::Write(dir + "/sets.tce", set("00009") + set("00077") + set("00005"));
  QoTList* sets = nullptr;
  QoAsMSGP4ReadTleFile((dir + "/sets.tce").c_str(), nullptr, &sets, err);
  ASSERT_NE(sets, nullptr);
  // in file order, not the reader's sorted order
  QoTList* inFileOrder = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
  // Searches the whole sorted list once for each number, which gives the order 9, 77, 5. A cross
  // reference that followed the sorted order would put 5 before 9 and fail below.
  for (int32_t n : {9, 77, 5})
    for (int32_t i = 0; i < sets->count; ++i)
      if (QoAsMSGP4CatalogNumber(static_cast<QoTTle*>(sets->entries[i])->line1) == n)
        QoUtListAddEntry(sets->entries[i], inFileOrder, err);
  ASSERT_EQ(inFileOrder->count, 3);
  QoTGdSatLoadRecord lr;
  lr.dbFile = dir + "/mine.sd";
  lr.sets = inFileOrder;
  QoTList* xref = QoGdSatCrossReference(cattest::kSc, &lr, err);
  ASSERT_NE(xref, nullptr);
  ASSERT_EQ(xref->count, 2);
  EXPECT_EQ(std::string(static_cast<const char*>(xref->entries[0])).substr(0, 10), "00009GAMMA");
  EXPECT_EQ(std::string(static_cast<const char*>(xref->entries[1])).substr(0, 10), "00005ALPHA");
  // The records are not freed with this list. The opened files were put into lr by the call and
  // are the caller's to delete, which happens after the records have been compared.
  QoUtListDeleteShallow(xref, err);
  QoUtListDelete(lr.opened, err);
  QoUtListDeleteShallow(inFileOrder, err);
  QoUtListDelete(sets, err);
}

TEST_F(SatDb, CreatingFromAnElementSetFileTwice) {
  QoErr err = 0;
  const std::string file = std::string(PYX_TEST_DATA_DIR) + "/vehicles/satdb/Catalog.tce";
  QoTGdSatOptions opt;
  QoTList* sets = QoGdSatReadElementSets(file.c_str(), 3, err);
  ASSERT_NE(sets, nullptr);
  const int32_t n = sets->count;
  QoTList* made = QoGdSatCreateFromElementSets(cattest::kSc, sets, &opt, err);
  ASSERT_EQ(made->count, n);
  QoUtListDeleteShallow(made, err);
  // Made from element sets alone, without a database record, the satellites take the catalogue
  // number as their name.
  QoTVehicle* cbers = Veh("28057");
  ASSERT_NE(cbers, nullptr);
  EXPECT_EQ(cbers->path.elemSets ? cbers->path.elemSets->count : 0, 1);

  // Existing satellites now receive the sets instead of new ones being made. The result is an
  // empty list and not null, and the pointer taken before stays valid, with its count of sets
  // going from 1 to 2.
  opt.updateExisting = 1;
  made = QoGdSatCreateFromElementSets(cattest::kSc, sets, &opt, err);
  EXPECT_EQ(made->count, 0);
  QoUtListDeleteShallow(made, err);
  EXPECT_EQ(Veh("280571"), nullptr);
  EXPECT_EQ(cbers->path.elemSets->count, 2);  // the set was handed to the satellite again

  // Without the option each set makes a second satellite, and the 1 follows the number directly:
  // 28057 gives 280571.
  opt.updateExisting = 0;
  made = QoGdSatCreateFromElementSets(cattest::kSc, sets, &opt, err);
  EXPECT_EQ(made->count, n);
  QoUtListDeleteShallow(made, err);
  EXPECT_NE(Veh("280571"), nullptr);
  QoUtListDelete(sets, err);

  // kind 2 names the sets "tle-" and the number
  sets = QoGdSatReadElementSets(file.c_str(), 2, err);
  ASSERT_NE(sets, nullptr);
  EXPECT_EQ(static_cast<QoTTle*>(sets->entries[0])->name.rfind("tle-", 0), 0u);
  QoUtListDelete(sets, err);
  // A file that is not there gives null and not an empty list, so a caller has to test the pointer
  // before reading its count.
  EXPECT_EQ(QoGdSatReadElementSets((root + "/none.tce").c_str(), 3, err), nullptr);
  EXPECT_EQ(err, 1006u);
}

}  // namespace

// The Units extensions of the Application and the Scenario, and the Scenario's ReportUnits.
#include <cstdio>
#include <cstring>

#include "AppTestSupport.h"
#include "app/QoUnits.h"
#include "core/QoDbSubObj.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnitsCatalog.h"

using namespace apptest;

namespace {

// The record that the scenario's Units method hands out. Null means the scenario has none of its
// own and starts with the Application's units.
QoTUnitsRec* g_ownUnits = nullptr;
int g_setUnitsCalls = 0;

QoWord ScUnits(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(g_ownUnits);
}
QoWord ScSetUnits(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  // Calls without a record are not counted, so the number shows how often units were really handed
  // to the scenario.
  if (arg) ++g_setUnitsCalls;
  return 0;
}

class UnitsTest : public AppWorld {
 protected:
  void SetUp() override {
    AppWorld::SetUp();
    QoErr err;
    // Has to run before Start, because it prepares the default unit set that the Application takes
    // over at start-up.
    QoPyxInitUnits(err);
    ASSERT_EQ(err, 0u);
    g_ownUnits = nullptr;
    g_setUnitsCalls = 0;
  }
  void ExtraClasses() override {
    // Static storage keeps the table valid after this function returns, in case the class goes on
    // pointing to it.
    static const QoTMethod m[] = {{"Units", ScUnits, 0}, {"SetUnits", ScSetUnits, 0}};
    QoErr err;
    QoUtAddClassMethods("Scenario", m, 2, err);
    QoPyxRegisterUnitsExts(err);
    ASSERT_EQ(err, 0u);
  }
  // Returns the object's own list, not a copy. A pointer fetched once therefore shows later
  // changes, and the caller must not delete it.
  static QoTList* Curr(const char* path, const char* msg = "CurrUnits") {
    QoErr err;
    return reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, msg, 0, err));
  }
  static int32_t UnitOf(QoTList* set, int32_t dim) {
    QoErr err;
    return QoUtUnitsGetUnitInSet(dim, set, err);
  }
  static std::string AbbrevOf(QoTList* set, int32_t dim) {
    QoErr err;
    QoTUtUnitSetEntry* e = QoUtUnitsSetFindEntry(dim, set, err);
    // A missing entry and an entry without an abbreviation give the same text, so a comparison
    // fails cleanly where a null pointer would crash.
    return e && e->abbrev ? e->abbrev : "<none>";
  }
  // A unit-set block as the line form writes it, with distance in nautical miles.
  static std::string NmBlock() {
    QoErr err;
    QoTList* set = QoUtUnitsCreateDefaultSet(err);
    QoUtUnitsSetUnitInSet(set, 0, 2, err);
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    QoDbUnitsSave(f, set, err);
    // The stream must be closed before buf and len are read, since open_memstream brings them up
    // to date on a flush or close. The buffer then belongs to the caller, hence the free.
    std::fclose(f);
    std::string text(buf, len);
    std::free(buf);
    QoUtListDelete(set, err);
    // The save writes the lines of the block without its end line, which the loader needs in order
    // to stop.
    return text + "    END Units\n";
  }
  static constexpr const char* kSc = "/Application/PYX/Scenario/s1";
};

TEST_F(UnitsTest, ApplicationUnitsComeFromTheRegistryAndTheRecordFollows) {
  Start();
  QoTList* curr = Curr(QO_APP_PATH);
  ASSERT_NE(curr, nullptr);
  QoErr err;
  const QoTList* reg = QoUtUnitsGetRegistry();
  EXPECT_EQ(curr->count, reg->count);
  auto* dims = reinterpret_cast<QoTList*>(ExecFirst(QO_APP_PATH, QO_LOCAL, "Dimensions", 0, err));
  ASSERT_NE(dims, nullptr);
  EXPECT_EQ(dims->count, reg->count);
  // The answer lists the same records the registry holds, so they must not be changed or freed
  // through it.
  EXPECT_EQ(dims->entries[0], reg->entries[0]);  // the registry's own records
  const QoTUnitsRec& u = App()->units;
  // The record's fields mirror the unit set by dimension number: 0 distance, 1 time, 2 date, 3
  // angle and 8 mass.
  EXPECT_EQ(u.distUnit, UnitOf(curr, 0));
  EXPECT_EQ(u.timeUnit, UnitOf(curr, 1));
  EXPECT_EQ(u.dateUnit, UnitOf(curr, 2));
  EXPECT_EQ(u.angleUnit, UnitOf(curr, 3));
  EXPECT_EQ(u.massUnit, UnitOf(curr, 8));
  EXPECT_EQ(std::string(u.distAbbrev), AbbrevOf(curr, 0));
  // the start-up default set was handed over
  EXPECT_EQ(QoPyxTakeDefaultUnitSet(), nullptr);
}

TEST_F(UnitsTest, ScenarioStartsWithTheApplicationUnits) {
  Start();
  Make("/Application/PYX/Scenario", "s1");
  QoTList* app = Curr(QO_APP_PATH);
  QoTList* sc = Curr(kSc);
  ASSERT_NE(sc, nullptr);
  // The scenario has a list of its own with equal contents. With a shared list, changing the
  // scenario's units would change the Application's as well.
  EXPECT_NE(sc, app);
  ASSERT_EQ(sc->count, app->count);
  for (int32_t i = 0; i < sc->count; ++i) {
    auto* a = static_cast<QoTUtUnitSetEntry*>(app->entries[i]);
    auto* s = static_cast<QoTUtUnitSetEntry*>(sc->entries[i]);
    EXPECT_EQ(s->dimId, a->dimId);
    EXPECT_EQ(s->unitId, a->unitId);
  }
  // report units stay empty until NEWPP
  QoErr err;
  EXPECT_EQ(ExecFirst(kSc, QO_LOCAL, "ReportCurrUnits", 0, err), 0);
  Exec(kSc, QO_LOCAL, "NEWPP", 0, nullptr, err);
  QoTList* rp = Curr(kSc, "ReportCurrUnits");
  ASSERT_NE(rp, nullptr);
  EXPECT_NE(rp, sc);
  EXPECT_EQ(rp->count, sc->count);
}

TEST_F(UnitsTest, ScenarioOwnRecordIsApplied) {
  QoTUnitsRec own{};
  QoErr err;
  // A null source fills the record with the defaults, so the test needs to set just the two units
  // it cares about.
  QoDbUnitsCopy(&own, nullptr, err);
  own.distUnit = 2;
  own.timeUnit = 42;
  // Must be set before the scenario is made, because that is when the record is asked for and
  // applied.
  g_ownUnits = &own;
  Start();
  Make("/Application/PYX/Scenario", "s1");
  EXPECT_EQ(UnitOf(Curr(kSc), 0), 2);
  EXPECT_EQ(UnitOf(Curr(kSc), 1), 42);
  EXPECT_NE(UnitOf(Curr(QO_APP_PATH), 0), 2);
  QoDbUnitsRecFree(&own, err);
}

TEST_F(UnitsTest, CurrUnitsSetKeepsNoBorrowedAbbreviation) {
  Start();
  Make("/Application/PYX/Scenario", "s1");
  QoErr err;
  auto* rec = QoMMemNew<QoTUnitsRec>(err);
  QoDbUnitsCopy(rec, nullptr, err);
  rec->distUnit = 4;
  // The record owns its abbreviation, so the old text is freed before the new one takes its place;
  // QoDbUnitsRecFree later releases the new one.
  QoMMemFree(rec->distAbbrev, err);
  rec->distAbbrev = QoUtFileNewText("km");
  QoTList* sc = Curr(kSc);
  ExecFirst(kSc, QO_LOCAL, "CurrUnitsSet", reinterpret_cast<QoWord>(rec), err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(UnitOf(sc, 0), 4);
  EXPECT_EQ(UnitOf(sc, 1), 40);  // the record's other slots hold the defaults
  const char* kept = QoUtUnitsSetFindEntry(0, sc, err)->abbrev;
  EXPECT_NE(kept, rec->distAbbrev);
  // the record goes away; the set's abbreviation stays readable
  QoDbUnitsRecFree(rec, err);
  // QoDbUnitsRecFree releases what the record holds but not the record, which is why this second
  // call is needed here and not for the local record in the test above.
  QoMMemFree(rec, err);
  EXPECT_EQ(AbbrevOf(sc, 0), "km");
  // without a record
  Posts().clear();
  ExecFirst(kSc, QO_LOCAL, "CurrUnitsSet", 0, err);
  EXPECT_EQ(err, QO_ERR_UNITS_EXT);
  EXPECT_TRUE(Posted("QoUnits"));
}

TEST_F(UnitsTest, LoadAndSaveTheUnitsBlock) {
  Start();
  Make("/Application/PYX/Scenario", "s1");
  std::string block = NmBlock();
  // The stream reads directly from the string's memory, so block has to stay alive and unchanged
  // until the stream is closed.
  FILE* f = fmemopen(block.data(), block.size(), "r");
  QoTDbExtLoadRequest ctx{kSc, "/", f, 0};
  QoErr err;
  // Making the scenario may already have called SetUnits. Starting again from zero makes the 1
  // below count the load alone.
  g_setUnitsCalls = 0;
  EXPECT_NE(ExecFirst(kSc, QO_LOCAL, "LoadUnitsExt", reinterpret_cast<QoWord>(&ctx), err), 0);
  std::fclose(f);
  EXPECT_EQ(UnitOf(Curr(kSc), 0), 2);
  EXPECT_EQ(g_setUnitsCalls, 1);
  // no ReportUnits block: LOADPP copies the scenario's units
  Exec(kSc, QO_LOCAL, "LOADPP", 0, nullptr, err);
  EXPECT_EQ(UnitOf(Curr(kSc, "ReportCurrUnits"), 0), 2);

  // the saved block reads back the same
  char* buf = nullptr;
  size_t len = 0;
  FILE* out = open_memstream(&buf, &len);
  QoTDbExtSaveRequest sx{kSc, "/", out, 0, 0};
  ExecFirst(kSc, QO_LOCAL, "SaveUnitsExt", reinterpret_cast<QoWord>(&sx), err);
  std::fclose(out);
  // Distance was written as unit 2, loaded and saved again. Adding the end line makes the text
  // equal to the original block, so nothing was lost or reordered on the way.
  EXPECT_EQ(std::string(buf, len) + "    END Units\n", block);
  std::free(buf);
}

TEST_F(UnitsTest, ReportUnitsBlockStartsFromTheScenarioUnits) {
  Start();
  Make("/Application/PYX/Scenario", "s1");
  // The block names the angle alone; the other report units come from the scenario. Radians is
  // read as unit 61 in the report set, while the scenario's own angle unit stays as it was.
  std::string block = "\t\tAngleUnit\t\tRadians\n    END ReportUnits\n";
  FILE* f = fmemopen(block.data(), block.size(), "r");
  QoTDbExtLoadRequest ctx{kSc, "/", f, 0};
  QoErr err;
  ExecFirst(kSc, QO_LOCAL, "LoadReportUnitsExt", reinterpret_cast<QoWord>(&ctx), err);
  std::fclose(f);
  QoTList* rp = Curr(kSc, "ReportCurrUnits");
  ASSERT_NE(rp, nullptr);
  EXPECT_EQ(UnitOf(rp, 3), 61);
  EXPECT_NE(UnitOf(Curr(kSc), 3), 61);
  // LOADPP keeps what the block said
  Exec(kSc, QO_LOCAL, "LOADPP", 0, nullptr, err);
  // With a block present, LOADPP must not copy the scenario's units over it; the copy is made when
  // there was no block.
  EXPECT_EQ(UnitOf(Curr(kSc, "ReportCurrUnits"), 3), 61);
}

TEST_F(UnitsTest, Failures) {
  Start();
  Make("/Application/PYX/Scenario", "s1");
  QoErr err;
  Posts().clear();
  EXPECT_EQ(ExecFirst(kSc, QO_LOCAL, "LoadUnitsExt", 0, err), 0);
  EXPECT_EQ(err, QO_ERR_UNITS_EXT);
  EXPECT_TRUE(Posted("QoUnits"));
  // a save without a stream: 5000, posted only without the context's flag word
  QoTDbExtSaveRequest quiet{kSc, "/", nullptr, 0, 1};
  Posts().clear();
  ExecFirst(kSc, QO_LOCAL, "SaveReportUnitsExt", reinterpret_cast<QoWord>(&quiet), err);
  EXPECT_EQ(err, QO_ERR_UNITS_EXT);
  EXPECT_TRUE(Posts().empty());
  // Differs from the quiet request in the last field alone, so the error is the same and just the
  // posting changes.
  QoTDbExtSaveRequest loud{kSc, "/", nullptr, 0, 0};
  ExecFirst(kSc, QO_LOCAL, "SaveReportUnitsExt", reinterpret_cast<QoWord>(&loud), err);
  EXPECT_EQ(err, QO_ERR_UNITS_EXT);
  EXPECT_TRUE(Posted("QoUnits"));
}

// The first auto-save runs inside the scenario's post-load step, before the report units
// have taken the scenario's: the save writes the scenario's units and succeeds.
TEST_F(UnitsTest, ASaveBeforeThePostLoadStepWritesTheScenariosUnits) {
  Start();
  Make("/Application/PYX/Scenario", "s1");
  char* buf = nullptr;
  size_t len = 0;
  FILE* out = open_memstream(&buf, &len);
  QoTDbExtSaveRequest req{kSc, "/", out, 0, 0};
  QoErr err;
  Posts().clear();
  ExecFirst(kSc, QO_LOCAL, "SaveReportUnitsExt", reinterpret_cast<QoWord>(&req), err);
  std::fclose(out);
  EXPECT_EQ(err, 0u);
  EXPECT_TRUE(Posts().empty());
  EXPECT_NE(std::string(buf, len).find("Distance"), std::string::npos) << std::string(buf, len);
  std::free(buf);
  // Neither NEWPP nor LOADPP has run, so the report set can have got this angle unit from the save
  // itself.
  EXPECT_EQ(UnitOf(Curr(kSc, "ReportCurrUnits"), 3), UnitOf(Curr(kSc, "CurrUnits"), 3));
}

}  // namespace

// Access at start-up: the Access class and the AccessConstraints extension are registered,
// and the bundled default scenario computes accesses one by one and in bulk.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "AppTestSupport.h"
#include "StartUpReset.h"
#include "app/QoPyxInit.h"
#include "app/QoPyxStartScen.h"
#include "core/QoRmtMsg.h"
#include "objects/access/QoIvAllAccess.h"
#include "objects/access/QoIvCatalogue.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/access/QoIvConstrnt.h"
#include "objects/access/QoIvExt.h"
#include "objects/access/QoIvGfx.h"
#include "objects/access/QoIvOps.h"
#include "objects/access/QoIvState.h"
#include "objects/scenario/QoScen.h"
#include "reports/QoReportOps.h"
#include "time/QoUtDateText.h"

namespace {

// Object paths are built by appending "/Class/Name" to this one, so kSat1 reads
// "/Application/PYX/Scenario/Default/Satellite/Sat1". The "/Access" slot used further down hangs
// below the same scenario.
constexpr const char* kScen = "/Application/PYX/Scenario/Default";
const std::string kSat1 = std::string(kScen) + "/Satellite/Sat1";

// The lines a GETREPORT handler answered, read out and freed.
std::vector<std::string> ReplyLines(QoWord answer) {
  // The answer is a pointer carried in a QoWord, and ownership passes to the unique_ptr here, so
  // one answer may be handed to this function only once. An answer of 0 becomes a null pointer,
  // which the loop condition tests, and the result is then an empty vector.
  std::unique_ptr<QoTRmtReplyLines> lines(reinterpret_cast<QoTRmtReplyLines*>(answer));
  std::vector<std::string> out;
  std::string line;
  while (lines && lines->Next(line)) out.push_back(line);
  return out;
}
const std::string kCanberra = std::string(kScen) + "/Facility/Canberra";

// Fixture that fills the install tree with the real leap second table and default scenario before
// start-up runs. Tests that need only registration call QoPyxInit themselves; those that compute
// accesses call StartScenario, which does both steps in order.
class AccessStartUp : public apptest::AppWorld {
 protected:
  void SetUp() override {
    // The base goes first because the lines after it write below `install`. The data has to be in
    // place before a test calls QoPyxInit or starts the scenario.
    AppWorld::SetUp();
    const std::string src = std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/";
    apptest::WriteFile(install + "/PyxData/Astro/LeapSecond.dat",
                       apptest::ReadFile(src + "Astro/LeapSecond.dat"));
    // The copy is flat: the iterator does not descend, and each entry is read as a file and
    // written under its bare name. The source folder therefore has to hold plain files only.
    for (const auto& f : std::filesystem::directory_iterator(src + "Scenarios/Default"))
      apptest::WriteFile(install + "/PyxData/Scenarios/Default/" + f.path().filename().string(),
                         apptest::ReadFile(f.path().string()));
    apptest::WriteDefaultScenarioPrefs(install);
    QoPyxInitResetForTest();
  }
  void TearDown() override {
    // Start-up is undone before the base takes its world down, the reverse of the order in SetUp.
    // The sensor test has already called this helper when it gets here, so it must bear being
    // called twice in a row.
    apptest::StopAndResetStartUp();
    AppWorld::TearDown();
  }
  // ASSERT leaves only the function it stands in, which must return void. A failure here marks the
  // test as failed, but the calling test body still goes on with its next line.
  void StartScenario() {
    ASSERT_EQ(QoPyxInit(), 0u);
    QoErr err = 0;
    QoPyxStartScenario(err);
    ASSERT_EQ(err, 0u);
  }
  // AllAccess sent to `path` with a list made by the receiver.
  std::vector<std::string> AllAccess(const std::string& path, bool elimDups, QoErr& err) {
    // The list starts as null and the receiver is asked to make it. The request lives on this
    // stack frame and is passed by address, so it is read and filled in during the ExecFirst call.
    QoTIvAllAccessRequest req{nullptr, 1, elimDups ? 1 : 0, 1};
    err = 0;
    ExecFirst(path.c_str(), QO_LOCAL, "AllAccess", reinterpret_cast<QoWord>(&req), err);
    std::vector<std::string> out;
    QoErr e = 0;
    // QoUtListGetNthEntry counts from 1, so the loop runs from 1 up to and including the count,
    // while loops over `entries` elsewhere start at 0. The texts are copied into strings here
    // because the list is deleted right after. A null result skips both steps and gives an empty
    // vector.
    for (int32_t i = 1; req.result && i <= QoUtListNumEntries(req.result, e); ++i)
      out.push_back(static_cast<const char*>(QoUtListGetNthEntry(i, req.result, e)));
    if (req.result) QoUtListDelete(req.result, e);
    // The receiver is expected to clear the flag once it has answered the wish for a list, so that
    // the same request would not ask for a new one.
    EXPECT_EQ(req.createList, 0);
    return out;
  }
};

TEST_F(AccessStartUp, RegistersTheExtensionTheClassAndTheirNote) {
  ASSERT_EQ(QoPyxInit(), 0u);
  EXPECT_TRUE(QoPyxRegFailures().empty()) << QoPyxRegFailures().front().what;
  const QoTPyxStepResult* step = nullptr;
  for (const QoTPyxStepResult& r : QoPyxInitReport())
    if (r.name == "access constraints") step = &r;
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->status, QO_STEP_DONE) << step->note;
  // The marker text begins with a blank, so `at` is the position just after the number, and the
  // nearest "; " before it marks where the number starts. With "ok; 250 constraint types..." `at`
  // is 7 and `from` is 2, so substr(4, 3) gives "250".
  const size_t at = step->note.find(" constraint types registered for the access-capable classes");
  ASSERT_NE(at, std::string::npos) << step->note;
  const size_t from = step->note.rfind("; ", at);
  ASSERT_NE(from, std::string::npos);
  EXPECT_GT(std::stoi(step->note.substr(from + 2, at - from - 2)), 0);
  // what is not built is said, not passed over
  EXPECT_NE(step->note.find("not registered in this build yet"), std::string::npos);
  QoErr err = 0;
  for (const char* cls :
       {"Facility", "Target", "AreaTarget", "Planet", "Star", "Satellite", "Aircraft", "Ship",
        "GroundVehicle", "LaunchVehicle", "Missile", "MissileSystem"}) {
    EXPECT_EQ(QoUtClassHasExt(cls, "AccessConstraints", err), 1) << cls;
    EXPECT_EQ(QoIvIsAccessClass(cls, err), 1) << cls;
  }
  // The counterpart of the loop above: being a registered class is not enough to take part in an
  // access. The Access class itself must not be one of the ends.
  for (const char* cls : {"Scenario", "Access", "Application"})
    EXPECT_EQ(QoIvIsAccessClass(cls, err), 0) << cls;
}

// Names come out in the order of the registered list, and the order matters, since one test
// compares the vector with the catalogue's names element by element. A class without a list gives
// an empty vector. The list is only read here, not freed.
std::vector<std::string> Registered(const char* cls) {
  std::vector<std::string> out;
  QoTList* l = QoIvConstraintTypesOf(cls);
  for (int32_t i = 0; l && i < l->count; ++i)
    out.emplace_back(static_cast<const QoTIvConstraintType*>(l->entries[i])->name);
  return out;
}

// A null type, or one without a class list, also answers false. An EXPECT_FALSE on this would pass
// for a type that was never found, so callers assert that the pointer is not null before they ask.
bool Offers(const QoTIvConstraintType* t, const char* cls) {
  for (int32_t i = 0; t && t->classes && i < t->classes->count; ++i)
    if (std::strcmp(static_cast<const char*>(t->classes->entries[i]), cls) == 0) return true;
  return false;
}

TEST_F(AccessStartUp, TheCatalogueAndTheTypesOfTheBuiltClasses) {
  // the whole catalogue: the sensor's image quality only under its environment variable
  EXPECT_EQ(QoIvCatalogueCount(true), 272);
  // The one type that drops out is the sensor's. The `with` column below adds up to 272 and the
  // `without` column to 271, and Sensor, 8 against 7, is the only row where they differ. A type
  // added to the catalogue has to change its class's row and these totals together.
  EXPECT_EQ(QoIvCatalogueCount(false), 271);
  const struct {
    const char* cls;
    size_t with, without;
  } sizes[] = {{"Facility", 23, 23},  {"Target", 24, 24},        {"AreaTarget", 7, 7},
               {"Aircraft", 29, 29},  {"LaunchVehicle", 32, 32}, {"Missile", 32, 32},
               {"Satellite", 32, 32}, {"GroundVehicle", 24, 24}, {"Ship", 24, 24},
               {"Sensor", 8, 7},      {"Planet", 1, 1},          {"Star", 1, 1},
               {"Radar", 26, 26},     {"Receiver", 8, 8},        {"Transmitter", 1, 1}};
  for (const auto& s : sizes) {
    EXPECT_EQ(QoIvCatalogueNames(s.cls, true).size(), s.with) << s.cls;
    EXPECT_EQ(QoIvCatalogueNames(s.cls, false).size(), s.without) << s.cls;
  }
  const std::vector<std::string> aircraft = QoIvCatalogueNames("Aircraft", true);
  EXPECT_EQ(std::count(aircraft.begin(), aircraft.end(), "BetaAngle"), 0);

  // The checks above ask the catalogue alone and run before start-up; from here on the tests look
  // at what start-up registered from it.
  ASSERT_EQ(QoPyxInit(), 0u);
  // the places, planets and stars carry every type the catalogue gives them, once
  for (const char* cls : {"Facility", "Target", "AreaTarget", "Planet", "Star"})
    EXPECT_EQ(Registered(cls), QoIvCatalogueNames(cls, false)) << cls;
  // the vehicles carry the common types; whatever they carry is in the catalogue
  const char* const common[] = {
      "Duration", "GMT",       "Intervals",    "LunarExclusion",      "PropagationDelay",
      "Range",    "RangeRate", "SunExclusion", "ThirdBodyObstruction"};
  for (const char* cls :
       {"Aircraft", "GroundVehicle", "LaunchVehicle", "Missile", "Satellite", "Ship"}) {
    // The binary search below works only because the catalogue returns its names sorted. In any
    // other order, types that are there could be reported as missing.
    const std::vector<std::string> names = QoIvCatalogueNames(cls, false);
    for (const std::string& n : Registered(cls))
      EXPECT_TRUE(std::binary_search(names.begin(), names.end(), n)) << cls << " " << n;
    for (const char* n : common)
      EXPECT_NE(QoIvFindConstraintType(cls, n), nullptr) << cls << " " << n;
  }
  // rows as the catalogue gives them, with the classes they are offered against
  const QoTIvConstraintType* range = QoIvFindConstraintType("Satellite", "Range");
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->kind, 3);
  EXPECT_EQ(range->priority, 1);
  EXPECT_EQ(range->statesNeeded, 1u);
  EXPECT_EQ(range->evaluator.sampled, &QoIvRangeEval);
  EXPECT_EQ(range->reader, &QoIvReadRange);
  EXPECT_TRUE(Offers(range, "Radar"));
  EXPECT_FALSE(Offers(range, "AreaTarget"));
  const QoTIvConstraintType* facSun = QoIvFindConstraintType("Facility", "SunExclusion");
  const QoTIvConstraintType* satSun = QoIvFindConstraintType("Satellite", "SunExclusion");
  ASSERT_NE(facSun, nullptr);
  ASSERT_NE(satSun, nullptr);
  // One type name can have a different row for each class. SunExclusion has priority 5 for
  // Facility and 4 for Satellite, and only the satellite's is offered against AreaTarget, so a
  // lookup needs the class as well as the name.
  EXPECT_EQ(facSun->priority, 5);
  EXPECT_EQ(satSun->priority, 4);
  EXPECT_FALSE(Offers(facSun, "AreaTarget"));
  EXPECT_TRUE(Offers(satSun, "AreaTarget"));
  const QoTIvConstraintType* third = QoIvFindConstraintType("Target", "ThirdBodyObstruction");
  ASSERT_NE(third, nullptr);
  EXPECT_TRUE(Offers(third, "Planet"));
  EXPECT_FALSE(Offers(third, "Satellite"));
  EXPECT_EQ(third->valueCopy, &QoIvCopyBody);
  const QoTIvConstraintType* gmt = QoIvFindConstraintType("AreaTarget", "GMT");
  ASSERT_NE(gmt, nullptr);
  // GMT contrasts with Range above: it needs no object states and is evaluated through
  // `evaluator.interval`, where Range has kind 3, needs states and uses `evaluator.sampled`.
  EXPECT_EQ(gmt->kind, 0);
  EXPECT_EQ(gmt->statesNeeded, 0u);
  EXPECT_EQ(gmt->evaluator.interval, &QoIvGmtEval);
  const QoTIvConstraintType* ivs = QoIvFindConstraintType("Ship", "Intervals");
  ASSERT_NE(ivs, nullptr);
  EXPECT_EQ(ivs->valueFree, &QoIvFreeIntervals);
  EXPECT_EQ(ivs->priority, 10);
  // every type reads, prints, copies and frees its limits in the catalogue's value form
  const struct {
    const char* cls;
    const char* name;
    QoTIvReadFn reader;
    QoTIvValueCopyFn copy;
  } forms[] = {{"Facility", "ElevationAngle", QoIvReadAngleRange, QoIvCopyRange},
               {"Target", "Lighting", QoIvReadLighting, QoIvCopyInt},
               {"Facility", "GeoExclusion", QoIvReadAngle, QoIvCopyDouble},
               {"Target", "LocalTime", QoIvReadRange, QoIvCopyRange},
               {"AreaTarget", "ElevationAngle", QoIvReadAngle, QoIvCopyDouble},
               {"Facility", "LineOfSight", nullptr, nullptr},
               {"Star", "LineOfSight", nullptr, nullptr}};
  // The value form also depends on the class: ElevationAngle reads a range for Facility but a
  // single angle for AreaTarget. A null reader marks a type that has no limits to read, such as
  // LineOfSight, and such a type must have no copy function and no printer either.
  for (const auto& f : forms) {
    const QoTIvConstraintType* t = QoIvFindConstraintType(f.cls, f.name);
    ASSERT_NE(t, nullptr) << f.cls << " " << f.name;
    EXPECT_EQ(t->reader, f.reader) << f.cls << " " << f.name;
    EXPECT_EQ(t->valueCopy, f.copy) << f.cls << " " << f.name;
    EXPECT_EQ(t->printer != nullptr, f.reader != nullptr) << f.cls << " " << f.name;
  }
  // the note counts what is registered and names what is not
  int32_t total = 0;
  // The sum goes over the classes the catalogue knows, not only those checked above. A class with
  // nothing registered adds 0, because Registered gives an empty vector for it.
  for (const std::string& cls : QoIvCatalogueClasses())
    total += static_cast<int32_t>(Registered(cls.c_str()).size());
  const QoTPyxStepResult* step = nullptr;
  for (const QoTPyxStepResult& r : QoPyxInitReport())
    if (r.name == "access constraints") step = &r;
  ASSERT_NE(step, nullptr);
  EXPECT_NE(step->note.find("; " + std::to_string(total) + " constraint types registered"),
            std::string::npos)
      << step->note;
  EXPECT_NE(step->note.find("of the catalogue's 271"), std::string::npos) << step->note;
  // The shortfall is looked for only when there is one. With 30 types registered, `absent` is "2"
  // and the note must hold "Satellite 2 of 32"; with the full 32 nothing is asked.
  if (Registered("Satellite").size() < 32) {
    const std::string absent = std::to_string(32 - Registered("Satellite").size());
    EXPECT_NE(step->note.find("Satellite " + absent + " of 32"), std::string::npos) << step->note;
  }
}

TEST_F(AccessStartUp, SensorTypesInCatalogueOrderImageQualityOnlyOnRequest) {
  const std::vector<std::string> seven = {"AtFieldOfView",   "FieldOfView",    "GSD",
                                          "HorizonCrossing", "LunarExclusion", "SnAzElMask",
                                          "SunExclusion"};
  // The variable has to be set or cleared before QoPyxInit, since registration during start-up is
  // what it affects. The pass without it runs first.
  for (bool iq : {false, true}) {
    if (iq)
      setenv("PYX_IQ_COEFF", "1", 1);
    else
      unsetenv("PYX_IQ_COEFF");
    ASSERT_EQ(QoPyxInit(), 0u);
    const std::vector<std::string> names = Registered("Sensor");
    EXPECT_EQ(std::count(names.begin(), names.end(), "ImageQuality"), iq ? 1 : 0);
    // Each registered name must be one of the seven, but not all seven need be registered.
    // ImageQuality is let through here in both passes because the count just above has already
    // judged whether it may be present.
    for (const std::string& n : names)
      EXPECT_TRUE(n == "ImageQuality" || std::count(seven.begin(), seven.end(), n) == 1) << n;
    const QoTIvConstraintType* at = QoIvFindConstraintType("Sensor", "AtFieldOfView");
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->kind, 1);
    EXPECT_EQ(at->priority, 9);
    EXPECT_EQ(at->step, 0.068);
    EXPECT_EQ(at->defaultPresent, 1);
    EXPECT_EQ(at->statesNeeded, 5u);
    EXPECT_TRUE(Offers(at, "AreaTarget"));
    EXPECT_FALSE(Offers(at, "Facility"));
    if (iq) {
      const QoTIvConstraintType* q = QoIvFindConstraintType("Sensor", "ImageQuality");
      ASSERT_NE(q, nullptr);
      EXPECT_EQ(q->kind, 3);
      EXPECT_EQ(q->priority, 4);
      EXPECT_EQ(q->dimension, 6);
    }
    // Without this reset the second pass would meet the registrations of the first, and the
    // changed variable would have no effect to observe.
    apptest::StopAndResetStartUp();
    QoPyxInitResetForTest();
  }
  // The environment belongs to the whole process, so a value left set would change the Sensor
  // types that later tests in the same run see.
  unsetenv("PYX_IQ_COEFF");
}

TEST_F(AccessStartUp, AccessClassAnswersNewAndUnload) {
  StartScenario();
  const std::string slot = std::string(kScen) + "/Access";
  QoErr err = 0;
  QoUtCreateInst(slot.c_str(), "Made", err);
  ASSERT_EQ(err, 0u);
  const std::string made = slot + "/Made";
  EXPECT_NE(QoUtGetInstData(made.c_str(), err), 0u);
  EXPECT_EQ(err, 0u);
  QoUtUnloadInst(made.c_str(), err);
  EXPECT_EQ(err, 0u);
  // Looking up an unloaded path may well report an error, so it gets a variable of its own that is
  // not checked. What counts is that no instance data is left under the path.
  QoErr e = 0;
  EXPECT_EQ(QoUtGetInstData(made.c_str(), e), 0u);
}

TEST_F(AccessStartUp, SatelliteToFacilityGivesPassesInsideTheScenario) {
  StartScenario();
  QoErr err = 0;
  QoTIvAccess* a = QoIvGetAccess(kSat1.c_str(), kCanberra.c_str(), nullptr, 0, 0, 0, err);
  ASSERT_EQ(err, 0u);
  ASSERT_NE(a, nullptr);
  const int32_t n = QoUtListNumEntries(a->intervals, err);
  // a low orbiter over one site for a day: a handful of passes, none longer than 20 min
  EXPECT_GE(n, 2);
  EXPECT_LE(n, 12);
  // `last` starts far below any real time so that the first pass meets the "starts after the
  // previous one stopped" check. That strict check requires the passes to be in time order and
  // neither overlap nor touch.
  double last = -1e300, first = 0;
  for (int32_t i = 1; i <= n; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(QoUtListGetNthEntry(i, a->intervals, err));
    if (i == 1) first = iv->start;
    EXPECT_GT(iv->stop, iv->start);
    EXPECT_LT(iv->stop - iv->start, 1200.0);
    EXPECT_GT(iv->start, last);
    last = iv->stop;
  }
  // The span runs from the start of the first pass to the stop of the last, and must fit into the
  // one day of 86400 seconds.
  EXPECT_LE(last - first, 86400.0);
}

// An epoch change keeps a computed access valid: its shifted times are those a computation
// after the change gives (the satellite's states name the same dates throughout).
TEST_F(AccessStartUp, EpochChangeShiftsTheAccessAsARecomputationWould) {
  StartScenario();
  QoErr err = 0;
  QoTIvAccess* a = QoIvGetAccess(kSat1.c_str(), kCanberra.c_str(), nullptr, 1, 0, 0, err);
  ASSERT_EQ(err, 0u);
  ASSERT_NE(a, nullptr);
  // The times are copied out as plain pairs because the epoch change alters the stored intervals
  // in place. Keeping list pointers would compare the changed values with themselves. A null list
  // gives an empty vector.
  auto times = [](const QoTList* l) {
    std::vector<std::pair<double, double>> out;
    for (int32_t i = 0; l && i < l->count; ++i) {
      auto* iv = static_cast<const QoTUtInterval*>(l->entries[i]);
      out.emplace_back(iv->start, iv->stop);
    }
    return out;
  };
  const auto considered = times(a->considered), result = times(a->intervals);
  ASSERT_GE(result.size(), 2u);
  // Times are seconds from the epoch, so moving the epoch one hour later makes each of them 3600
  // smaller: a pass starting at 5000 then starts at 1400, on the same date.
  ExecFirst(kScen, QO_LOCAL, "SetEpoch", reinterpret_cast<QoWord>("1 Jul 2007 13:00:00.000"), err);
  ASSERT_EQ(err, 0u);
  const auto shiftedConsidered = times(a->considered), shifted = times(a->intervals);
  ASSERT_EQ(shifted.size(), result.size());
  for (size_t i = 0; i < result.size(); ++i) {
    // The shift is a single subtraction, hence the tight 1e-9. The comparison with the new
    // computation below allows 1e-3, because a search for the crossing times need not end on
    // exactly the same number.
    EXPECT_NEAR(shifted[i].first, result[i].first - 3600.0, 1e-9);
    EXPECT_NEAR(shifted[i].second, result[i].second - 3600.0, 1e-9);
  }
  // This may hand back the same record as `a`, computed again. The shifted times were copied
  // before this call, so they stay available for the comparison.
  QoTIvAccess* again = QoIvGetAccess(kSat1.c_str(), kCanberra.c_str(), nullptr, 1, 0, 0, err);
  ASSERT_EQ(err, 0u);
  ASSERT_NE(again, nullptr);
  const auto recomputedConsidered = times(again->considered), recomputed = times(again->intervals);
  ASSERT_EQ(recomputedConsidered.size(), shiftedConsidered.size());
  for (size_t i = 0; i < recomputedConsidered.size(); ++i) {
    EXPECT_NEAR(recomputedConsidered[i].first, shiftedConsidered[i].first, 1e-3);
    EXPECT_NEAR(recomputedConsidered[i].second, shiftedConsidered[i].second, 1e-3);
  }
  ASSERT_EQ(recomputed.size(), shifted.size());
  for (size_t i = 0; i < recomputed.size(); ++i) {
    EXPECT_NEAR(recomputed[i].first, shifted[i].first, 1e-3) << "access " << i + 1;
    EXPECT_NEAR(recomputed[i].second, shifted[i].second, 1e-3) << "access " << i + 1;
  }
}

TEST_F(AccessStartUp, AllAccessListsEveryPairOnceAndOnlyTheObjectsOwn) {
  StartScenario();
  QoErr err = 0;
  std::vector<std::string> all = AllAccess(kScen, true, err);
  ASSERT_EQ(err, 0u);
  std::set<std::string> unique(all.begin(), all.end());
  EXPECT_EQ(unique.size(), all.size());
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
  QoTIvAccess* a = QoIvGetAccess(kSat1.c_str(), kCanberra.c_str(), nullptr, 0, 0, 0, err);
  ASSERT_NE(a, nullptr);
  char* pair = QoUtGetInstPath(reinterpret_cast<QoWord>(a), err);
  // The path is allocated for the caller, so it goes back through QoMMemFree once it has been
  // looked up.
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(unique.count(pair), 1u) << pair;
  QoMMemFree(pair, err);
  // from one object: only accesses that have it at one end
  std::vector<std::string> mine = AllAccess(kCanberra, true, err);
  ASSERT_EQ(err, 0u);
  EXPECT_FALSE(mine.empty());
  // Ends are compared by instance data, and either end will do, because a stored pair may have the
  // facility as its "from" or its "to".
  const QoWord canberra = QoUtGetInstData(kCanberra.c_str(), err);
  for (const std::string& p : mine) {
    auto* r = reinterpret_cast<const QoTIvAccess*>(QoUtGetInstData(p.c_str(), err));
    ASSERT_NE(r, nullptr) << p;
    EXPECT_TRUE(r->fromData == canberra || r->toData == canberra) << p;
  }
  EXPECT_LT(mine.size(), all.size());
  // without duplicate removal the reused pairs come back twice
  std::vector<std::string> again = AllAccess(kScen, false, err);
  EXPECT_GT(again.size(), all.size());
}

TEST_F(AccessStartUp, AFailedComputationStoresNoAccess) {
  StartScenario();
  QoErr err = 0;
  // a satellite without ephemeris has no states to search
  QoUtCreateInst((std::string(kScen) + "/Satellite").c_str(), "Bare", err);
  ASSERT_EQ(err, 0u);
  const std::string bare = std::string(kScen) + "/Satellite/Bare";
  QoTIvAccess* a = QoIvGetAccess(bare.c_str(), kCanberra.c_str(), nullptr, 0, 0, 0, err);
  // A failed computation reports its error and still returns a record, so a non-null pointer alone
  // does not mean success. The error is checked at once because the next call writes to the same
  // variable.
  EXPECT_EQ(err, static_cast<QoErr>(QO_IV_ERR_NO_STATE_DATA));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(QoUtListNumEntries(a->intervals, err), 0);
  // listed again later (the record is reused), the pair still shows no access
  const QoWord bareData = QoUtGetInstData(bare.c_str(), err);
  const QoWord canberra = QoUtGetInstData(kCanberra.c_str(), err);
  int32_t seen = 0;
  for (const std::string& p : AllAccess(bare, true, err)) {
    auto* r = reinterpret_cast<const QoTIvAccess*>(QoUtGetInstData(p.c_str(), err));
    ASSERT_NE(r, nullptr) << p;
    // The pair may be stored in either direction, so both are accepted and other pairs are passed
    // over. At most one may match; none at all is also accepted, as a pair that failed need not be
    // listed.
    if (!(r->fromData == bareData && r->toData == canberra) &&
        !(r->toData == bareData && r->fromData == canberra))
      continue;
    ++seen;
    EXPECT_EQ(QoUtListNumEntries(r->intervals, err), 0) << p;
  }
  EXPECT_LE(seen, 1);
}

// The scenario's save writes its accesses beside the scenario file, and its load reads them
// back, computed again, with their settings.
TEST_F(AccessStartUp, TheScenarioSavesAndReloadsItsAccesses) {
  StartScenario();
  QoErr err = 0;
  QoTIvAccess* a = QoIvGetAccess(kSat1.c_str(), kCanberra.c_str(), nullptr, 1, 0, 0, err);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(err, 0u);
  char* ap = QoUtGetInstPath(reinterpret_cast<QoWord>(a), err);
  ASSERT_NE(ap, nullptr);
  const std::string path = ap;
  QoMMemFree(ap, err);
  ExecFirst(path.c_str(), QO_LOCAL, "SetLineShowFlag", 1, err);
  ASSERT_NE(a->gfx, nullptr);
  // Two thirds has no exact decimal or binary form. The equality check after the reload therefore
  // holds only if the file carries enough digits to restore the same double.
  a->gfx->lineWidth = 2.0 / 3.0;
  a->dupIsDifferent = 1;
  std::vector<std::pair<double, double>> before;
  // The times are taken now because RemoveAllAccess below discards the record; from then on `a`
  // must not be used, and the path is the way to the reloaded one.
  for (int32_t i = 0; i < a->intervals->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(a->intervals->entries[i]);
    before.emplace_back(iv->start, iv->stop);
  }
  ASSERT_FALSE(before.empty());
  auto* sc = reinterpret_cast<QoTScenario*>(QoUtGetInstData(kScen, err));
  ASSERT_NE(sc, nullptr);
  ASSERT_NE(sc->fileDir, nullptr);
  const std::string dir = sc->fileDir;
  App()->autoSave.saveAccesses = 1;
  App()->autoSave.autoSave = 0;
  QoTDbSaveRequest req{kScen, dir.c_str(), 0, 0, 0, 0};
  ExecFirst(kScen, QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&req), err);
  EXPECT_EQ(err, 0u);
  const std::string sca = apptest::ReadFile(dir + "/Default.sca");
  // The saved path starts at "Scenario/", without the application part in front of it. The line
  // break in the searched text makes sure the line ends after the object's name.
  EXPECT_NE(sca.find("        Scenario/Default/Satellite/Sat1\n"), std::string::npos) << sca;
  ExecFirst(kScen, QO_LOCAL, "RemoveAllAccess", 0, err);
  // Finding nothing here proves that the record read after LOADPP was made by the load and is not
  // the earlier one still in memory.
  EXPECT_EQ(QoUtGetInstData(path.c_str(), err), 0u);
  ExecFirst(kScen, QO_LOCAL, "LOADPP", 0, err);
  EXPECT_EQ(err, 0u);
  auto* back = reinterpret_cast<QoTIvAccess*>(QoUtGetInstData(path.c_str(), err));
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->gfx, nullptr);
  EXPECT_EQ(back->gfx->lineWidth, 2.0 / 3.0);
  EXPECT_EQ(back->gfx->showLineGfx, 1);
  EXPECT_EQ(back->dupIsDifferent, 1);
  ASSERT_EQ(back->intervals->count, static_cast<int32_t>(before.size()));
  for (size_t i = 0; i < before.size(); ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(back->intervals->entries[i]);
    // Exact equality is meant: the same inputs and settings go through the same computation, so
    // even the last bit has to agree.
    EXPECT_EQ(iv->start, before[i].first);
    EXPECT_EQ(iv->stop, before[i].second);
  }
  // the reports name an access pair as the access services do
  EXPECT_EQ(QoRptAccessLabel(kSat1.c_str(), kCanberra.c_str()),
            "Satellite-Sat1-To-Facility-Canberra");
}

// A report command over an object path reports on the computed access of the pair, with the
// style of the access class, and leaves no temporary access behind.
TEST_F(AccessStartUp, AReportOverAnObjectPathComputesTheAccess) {
  std::filesystem::create_directory_symlink(std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Styles",
                                            install + "/PyxData/Styles");
  StartScenario();
  const std::string slot = std::string(kScen) + "/Access";
  // Takes the names of the instances in the Access slot. Comparing the list before and after a
  // report shows a temporary access that was not removed, and the second round shows that a
  // repeated report behaves the same.
  auto names = [&] {
    QoErr e = 0;
    int32_t n = 0;
    char** list = QoUtGetInstNames(slot.c_str(), &n, e);
    std::vector<std::string> out;
    for (int32_t i = 0; list && i < n; ++i) out.push_back(list[i]);
    QoUtFreeNames(list, n);
    return out;
  };
  const std::vector<std::string> before = names();
  QoErr err = 0;
  for (int round = 0; round < 2; ++round) {
    // The message takes writable character pointers, so both texts are non-const strings that must
    // outlive the call. The "*" stands where kScen stands in the full path of the facility.
    std::string command = "GETREPORT", args = "\"Access\" */Facility/Canberra";
    QoTRmtMsg msg{command.data(), args.data(), 0, nullptr, 0, nullptr};
    const std::vector<std::string> lines = ReplyLines(
        ExecFirst(kSat1.c_str(), QO_LOCAL, "ReturnRptIPC", reinterpret_cast<QoWord>(&msg), err));
    EXPECT_FALSE(apptest::Posted("reports over accesses need the access computation"));
    // the header and one row per access interval of the pair
    ASSERT_GE(lines.size(), 3u) << round;
    EXPECT_EQ(lines[0].rfind("\"Access\",\"Start Time (UTCG)\",\"Stop Time (UTCG)\"", 0), 0u)
        << lines[0];
    EXPECT_EQ(lines[1].rfind("1,1 Jul 2007 ", 0), 0u) << lines[1];
    EXPECT_EQ(names(), before) << "a temporary access is left behind";
    if (round == 1 || lines.size() < 4) continue;
    // between two accesses the provider answers with its message alone, and so does the reply
    auto field = [](const std::string& row, int k) {
      // Moves `a` past k commas, then cuts at the next one. For "1,1 Jul 2007 12:10:00.000,..." k
      // = 0 gives "1" and k = 1 the start date. For the last field find returns npos and substr
      // stops at the end of the row.
      size_t a = 0;
      for (int i = 0; i < k; ++i) a = row.find(',', a) + 1;
      return row.substr(a, row.find(',', a) - a);
    };
    auto sec = [](const std::string& date) {
      char out[QO_UT_TEXT_SIZE] = "";
      QoErr de = 0;
      QoUtDateConvert(date.c_str(), QO_DATE_UTCG, out, QO_DATE_EPSEC, de);
      return std::string(out);
    };
    // The window runs from the stop of the first access to the start of the second. If these were
    // 5000 and 11000 seconds, the reply for that window should hold no access row, only the
    // provider's message.
    std::string gap = "\"Access\" */Facility/Canberra \"" + sec(field(lines[1], 2)) + "\" \"" +
                      sec(field(lines[2], 1)) + "\" 60";
    QoTRmtMsg quiet{command.data(), gap.data(), 0, nullptr, 0, nullptr};
    const QoWord none =
        ExecFirst(kSat1.c_str(), QO_LOCAL, "ReturnRptIPC", reinterpret_cast<QoWord>(&quiet), err);
    // Finding no access is still an answer: the handler must return reply lines, not 0, so that
    // the message reaches the caller.
    ASSERT_NE(none, 0) << gap << "\n" << lines[1] << "\n" << lines[2];
    const std::vector<std::string> said = ReplyLines(none);
    EXPECT_NE(std::find(said.begin(), said.end(), "No Access Found"), said.end())
        << gap << " gave " << said.size();
  }
}

}  // namespace

// The long-term predictor's path: its file block, the resonance choice, the driver and a
// satellite file that goes through load, propagation and save.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "PathSetsTest.h"
#include "PctRecorder.h"
#include "astro/propagators/QoAsTolvikRun.h"
#include "objects/VehicleTestTree.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVeTolvik.h"
#include "support/PyxTestText.h"

using namespace vetest;

namespace {

// One degree in radians. The file block gives angles in degrees while the records hold radians, so
// expected angles are multiplied by this.
constexpr double kDegVeTolvik = 0.017453292519943295;

using Text = pyxtest::TextStream;

// Reads the block in `s` with the loader under test. With `into` the caller's own record is
// filled, which lets a test set values beforehand; without it the caller gets a new record and
// must free it with QoVeFreeTolvikData.
QoTTolvikConfig* LoadText(const std::string& s, QoTTolvikConfig* into = nullptr) {
  return LoadBlock(QoVeTolvikLoad, s, into);
}
std::string SaveText(const QoTTolvikConfig* r) { return SaveBlock(QoVeTolvikSave, r); }

// One block with the forms the loader must cope with: blank lines, a comment line, an END that
// closes something else, mixed case, and a line after the real end. Were the last line read, the
// mass would be 1 and not 850.
const char* kBlock =
    "    EphemEpoch          1 Jul 2007 12:00:00.000\n\n"
    "    StartTime           1 Jul 2007 12:00:00.000\n"
    "    StopTime            3 Jul 2007 12:00:00.000\n"
    "    SemiMajorAxis       7.078137123456e+06\n"
    "    RadiusOfPerigee     7.071058863001e+06\n"
    "    MeanMotion          1.060206448451e-03\n"
    "    Inclination         98.7\n"
    "    Eccentricity        1.234567890123e-03\n"
    "    RightAscension      4.512345678901e+01\n"
    "    TrueAnomaly         1.000000000000e+01\n"
    "    MeanAnomaly         2.000000000000e+01\n"
    "    TimeStep            600.1234567\n"  // more digits than "%lf" keeps
    "    DragCoefficient     2.200000000000e+00\n"
    "    UseDrag             On\n"
    "    SRPCoefficient      1.300000000000e+00\n"
    "    UseSRP              On\n"
    "    # a comment line MASS 5\n"
    "    ReferenceDensity    3.725000000000e-12\n"
    "    MassOfSatellite     8.500000000000e+02\n"
    "    MaxDegree           12\n"
    "    MaxOrder            6\n"
    "    DisplayCoordEpoch   2 Jul 2007 00:00:00.000\n"
    "    AnomalyType         MeanAnomaly\n"
    "    DensityModel        Exponential\n"
    "    END Interval\n"
    "    END tolvik\n"
    "    Mass 1\n";

// Units and the date epoch, which the date texts need.
class TolvikBlock : public VehicleTree {};

// Loads kBlock, checks the record, then saves, loads and saves again. Comparing the two saved
// texts shows lost output digits, and comparing the two records shows what the text alone could
// hide.
TEST_F(TolvikBlock, LoadReadsEveryFormAndSaveLoadGivesTheSameRecord) {
  QoErr err = 0;
  Text src(kBlock);
  void* rec = nullptr;
  ASSERT_EQ(QoVeTolvikLoad(src.f, &rec, err), 0u);
  auto* r = static_cast<QoTTolvikConfig*>(rec);
  // the block ends at END tolvik, whatever the case; END Interval reads on
  EXPECT_EQ(src.Rest(), "\n    Mass 1\n");
  // The date holds blanks, so the loader must take the rest of the line and not just the first
  // word.
  EXPECT_EQ(r->StopTime, "3 Jul 2007 12:00:00.000");
  // Compared within a few units in the last place, because the degrees go through a multiplication
  // on loading.
  EXPECT_DOUBLE_EQ(r->Inclination, 98.7 * kDegVeTolvik);
  // MEANMOTION is tried before MEANANOMALY; a word beginning with MASS is the mass
  EXPECT_EQ(r->MeanMotion, 1.060206448451e-03);
  // Were the 20 given to the mean motion through a shared beginning of the keywords, both this
  // check and the one above would fail.
  EXPECT_DOUBLE_EQ(r->MeanAnomaly, 20.0 * kDegVeTolvik);
  EXPECT_EQ(r->Mass, 850.0);
  EXPECT_EQ(r->MaxDegree, 12);
  EXPECT_EQ(r->UseDrag, 1);
  // The file's words become numbers in the record: MeanAnomaly is 1 here, and Exponential is 1 for
  // the density model below.
  EXPECT_EQ(r->AnomalyType, 1);
  EXPECT_EQ(r->DensityModel, 1);
  // defaults of a new record: display type 4 and system 1
  EXPECT_EQ(r->DisplayCoordType, 4);
  EXPECT_EQ(r->DisplayCoordSys, 1);
  // This flag records that the block gave a display epoch, so the epoch's value need not say so
  // itself.
  EXPECT_EQ(r->HasDisplayCoordEpoch, 1);
  const std::string first = SaveText(r);
  EXPECT_NE(first.find("    Inclination         9.870000000000e+01\n"), std::string::npos) << first;
  EXPECT_NE(first.find("    DensityModel        Exponential\n"), std::string::npos);
  // The seconds come back with two decimals although kBlock has three, so this epoch is formatted
  // anew on saving and not echoed as it was read.
  EXPECT_NE(first.find("    DisplayCoordEpoch   2 Jul 2007 00:00:00.00\n"), std::string::npos)
      << first;
  // The saved text has no closing line of its own for this use, so the test adds one before
  // reading it back.
  QoTTolvikConfig* again = LoadText(first + "END TOLVIK\n");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(SaveText(again), first);
  EXPECT_EQ(again->SemiMajorAxis, r->SemiMajorAxis);
  EXPECT_EQ(again->Eccentricity, r->Eccentricity);
  // The angle goes from radians to degrees and back, which may cost the last bit, so this one is
  // not compared exactly as its neighbours are.
  EXPECT_NEAR(again->RightAscension, r->RightAscension, 1e-15);
  EXPECT_EQ(again->ReferenceDensity, r->ReferenceDensity);
  // With the six decimals of "%lf" the step would be written as 600.123457 and come back changed,
  // so the saver has to write more digits for it.
  EXPECT_EQ(r->TimeStep, 600.1234567);
  EXPECT_EQ(again->TimeStep, r->TimeStep);
  EXPECT_EQ(again->DisplayCoordEpoch, r->DisplayCoordEpoch);
  EXPECT_EQ(again->MaxOrder, 6);
  // copy is deep and compare orders by start time
  void* copy = nullptr;
  // The copy is a record of its own: changing its start time below must leave the source's text as
  // it was.
  QoVeTolvikCopy(r, &copy, err);
  ASSERT_EQ(err, 0u);
  auto* c = static_cast<QoTTolvikConfig*>(copy);
  c->StartTime = "2 Jul 2007 12:00:00.000";
  EXPECT_EQ(r->StartTime, "1 Jul 2007 12:00:00.000");
  // The source starts on 1 Jul and the changed copy on 2 Jul, so the source sorts first. Swapping
  // the arguments must turn the sign, as a sorted list needs.
  EXPECT_EQ(QoVeTolvikCompare(r, c), -1);
  EXPECT_EQ(QoVeTolvikCompare(c, r), 1);
  EXPECT_EQ(QoVeTolvikCompare(r, r), 0);
  // Three separate records were made, by the two loads and by the copy, and each is released once.
  for (void* p : {rec, static_cast<void*>(again), copy}) QoVeFreeTolvikData(p, err);
}

// The block ends at a word beginning with END followed by one beginning with TOLVIK; any
// other pair is passed over whole.
TEST_F(TolvikBlock, EndWordsCompareByTheirBeginning) {
  // `end` is the pair of words put between two MaxDegree lines; `ends` says whether the loader
  // must stop there.
  struct Case {
    const char* end;
    bool ends;
  } cases[] = {{"END TOLVIK", true},   {"end tolvik", true},    {"END TOLVIK_2", true},
               {"ENDS TOLVIKS", true}, {"END Interval", false}, {"END TOLVI", false},
               {"ENDTOLVIK x", false}};
  for (const Case& c : cases) {
    QoErr err = 0;
    // If the pair ends the block, the degree stays 7. If not, the second line replaces it with 9
    // and the closing END TOLVIK ends the block. "END TOLVI" is too short to begin with TOLVIK,
    // and "ENDTOLVIK x" fails on its second word.
    Text src(std::string("    MaxDegree 7\n    ") + c.end +
             "\n    MaxDegree 9\nEND TOLVIK\nafter\n");
    void* rec = nullptr;
    ASSERT_EQ(QoVeTolvikLoad(src.f, &rec, err), 0u) << c.end;
    auto* r = static_cast<QoTTolvikConfig*>(rec);
    EXPECT_EQ(r->MaxDegree, c.ends ? 7 : 9) << c.end;
    // The position in the file matters as much as the value: the loader must stop right behind the
    // second word, with the line end still unread, so that the caller carries on from there.
    EXPECT_EQ(src.Rest(), c.ends ? "\n    MaxDegree 9\nEND TOLVIK\nafter\n" : "\nafter\n") << c.end;
    QoVeFreeTolvikData(rec, err);
  }
}

TEST_F(TolvikBlock, SwitchWordsAndUnknownWords) {
  // `start` is the value before the load. For a known word it is the opposite of `expected`, so a
  // load that does nothing fails; for an unknown word the two are equal, because the field must
  // stay as it was.
  struct Case {
    const char* word;
    int32_t start, expected;
    bool warned;
  } cases[] = {
      {"On", 0, 1, false},    {"Off", 1, 0, false},  {"ON", 0, 1, false},
      {"Yes", 0, 1, false},   {"no", 1, 0, false},   {"True", 0, 1, false},
      {"FALSE", 1, 0, false}, {"Maybe", 1, 1, true}, {"Maybe", 0, 0, true},
  };
  for (const Case& c : cases) {
    // Messages add up over the cases, so they are cleared to let Said see the ones of this word
    // alone.
    Messages().clear();
    QoTTolvikConfig r;
    r.UseDrag = c.start;
    // The record lives on the stack and is filled in place, so there is nothing to free.
    LoadText(std::string("UseDrag ") + c.word + "\nEND TOLVIK\n", &r);
    EXPECT_EQ(r.UseDrag, c.expected) << c.word;
    EXPECT_EQ(Said("UseDrag"), c.warned) << c.word;
  }
  // a field without its keyword keeps what it held; unknown words are passed over
  QoTTolvikConfig r;
  // These three differ from what the text could set: Mass has no keyword in it, and "Other" names
  // no known density model, so both must survive the load.
  r.Mass = 5;
  r.DisplayCoordType = 2;
  r.DensityModel = 1;
  LoadText("Bogus 17 DensityModel Other\nEND TOLVIK\n", &r);
  EXPECT_EQ(r.Mass, 5.0);
  EXPECT_EQ(r.DensityModel, 1);
  // The display type behaves differently: it held 2, and the load sets it to 4 although the text
  // has no keyword for it.
  EXPECT_EQ(r.DisplayCoordType, 4);
  QoErr err = 0;
  void* none = nullptr;
  // A null file gives 4000 on loading and on saving.
  EXPECT_EQ(QoVeTolvikLoad(nullptr, &none, err), 4000u);
  EXPECT_EQ(QoVeTolvikSave(nullptr, &r, err), 4000u);
}

TEST(TolvikResonance, SmallestMismatchAndTheSmallerDayCountOnATie) {
  // For a ratio `r` the search must give whole numbers m and k with m / k close to it. For 2.5, k
  // = 1 leaves half a rotation over, while k = 2 gives exactly 5, so the answer is 5 and 2.
  // Without a search k is 1 and m the nearest whole number, as 14.7 gives 15.
  struct Case {
    double r;
    int32_t maxDegree, m, k;
  } cases[] = {
      {14.25, 10, 57, 4},  // k = 8 fits as well; the smaller wins
      {13.0, 10, 13, 1},
      {1.0027, 4, 1, 1},
      {2.5, 3, 5, 2},
      // no degree to search: one rotation
      {14.25, 0, 14, 1},
      {14.7, -3, 15, 1},
  };
  for (const Case& c : cases) {
    // Neither result can be -1, so an output left unwritten shows up.
    int32_t m = -1, k = -1;
    QoVeTolvikResonance(c.r, c.maxDegree, &m, &k);
    EXPECT_EQ(m, c.m) << c.r << " " << c.maxDegree;
    EXPECT_EQ(k, c.k) << c.r << " " << c.maxDegree;
  }
}

// A satellite whose TOLVIK path the driver fills.
class TolvikDriver : public VehicleTree {
 protected:
  void SetUp() override {
    VehicleTree::SetUp();
    QoErr err = 0;
    veh_ = Make("Satellite", "lt");
    ASSERT_NE(veh_, nullptr);
    // no mass properties: the configurations' masses stand
    QoMMemFree(veh_->massProps, err);
    veh_->massProps = nullptr;
  }
  TolvikDriver() : VehicleTree({QoVeRegisterTolvikRow}) {}
  // Progress reporting is shared state outside the vehicle. It is reset so that a recorder or a
  // cancelled run does not carry over into the next test.
  void TearDown() override {
    QoUtPctCmpltResetForTest();
    VehicleTree::TearDown();
  }
  // Builds a drag-affected orbit with its epoch at the start time, so the elements hold at the
  // first sample. Lengths are in metres and angles in radians: a perigee of 6778137 is 400 km
  // above the equator. The record is handed on to SetConfigs, whose list releases it.
  static QoTTolvikConfig* Config(const char* start, const char* stop, double perigee) {
    auto* c = new QoTTolvikConfig();
    c->StartTime = start;
    c->StopTime = stop;
    c->EphemEpoch = start;
    c->RadiusOfPerigee = perigee;
    c->Eccentricity = 0.001;
    c->Inclination = 51.6 * kDegVeTolvik;
    c->RightAscension = 0.4;
    c->ArgOfPerigee = 1.2;
    c->TrueAnomaly = 0.3;
    // Hourly samples with both ends included: a run of one day gives 25 and one of six hours gives
    // 7.
    c->TimeStep = 3600;
    c->DragCoefficient = 2.2;
    c->DragArea = 20;
    c->SRPArea = 20;
    c->SRPCoefficient = 1.0;
    c->Mass = 1000;
    c->UseDrag = 1;
    c->AtmosHeight = 100e3;
    c->MaxDragAltitude = 1000;
    c->DensityFactor = 1;
    c->ReferenceDensity = 3.725e-12;
    c->ReferenceHeight = 400e3;
    c->ScaleHeight = 58.5e3;
    c->DensityModel = 1;
    c->MaxDegree = 2;
    return c;
  }
  // Gives the path a new list holding `sets`. The list is sorted by QoVeTolvikCompare, so the
  // configurations stand by start time, and it releases them with QoVeFreeTolvikData.
  void SetConfigs(std::initializer_list<QoTTolvikConfig*> sets) {
    QoErr err = 0;
    vetest::GivePathSets(veh_->path, QO_VE_PATH_LONGTERM, "TOLVIK",
                         QoUtListCreate(QoVeFreeTolvikData, QoVeTolvikCompare, QO_LIST_SORTED, err),
                         sets, QoVeTolvikCopy, QoVeFreeTolvikData);
  }
  // Counts from 1 and returns the record inside the list, not a copy, so a change made through it
  // is seen by the next run.
  QoTTolvikConfig* Cfg(int k) {
    QoErr err;
    return static_cast<QoTTolvikConfig*>(QoUtListGetNthEntry(k, veh_->path.elemSets, err));
  }
  // The last radius of a fresh prediction of one configuration.
  double LastRadius(QoTTolvikConfig* c, QoErr& err) {
    // Puts `c` in the path's list, so the caller must not free it. Positions are x, y, z triples,
    // so the last one begins at 3 * (count - 1). Without samples the result is 0, and callers
    // therefore check `err` first.
    SetConfigs({c});
    QoVeTolvikPropagate(&veh_->path, nullptr, err);
    const QoTVeEphem& e = veh_->path.ephem;
    if (e.count < 1) return 0.0;
    const double* p = e.positions + 3 * (e.count - 1);
    return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  }
  // Drops the path's propagation data between two runs, so that the next one begins without the
  // earlier configurations and samples.
  void ClearPath() {
    QoErr err = 0;
    QoVePathFreeProp(veh_, err);
  }
  QoTVehicle* veh_ = nullptr;
};

TEST_F(TolvikDriver, FillsTheGridInTheFixedFrame) {
  SetConfigs({Config("1 Jul 2007 12:00:00.000", "2 Jul 2007 12:00:00.000", 6778137.0)});
  QoErr err = 0;
  QoVeTolvikPropagate(&veh_->path, nullptr, err);
  ASSERT_EQ(err, 0u);
  const QoTVeEphem& e = veh_->path.ephem;
  ASSERT_EQ(e.count, 25);
  EXPECT_EQ(e.times[0], 0.0);
  EXPECT_EQ(e.times[24], 86400.0);
  // Begins far above any orbital speed, so the first sample replaces it. The minimum shows the
  // frame: velocities stored in the inertial frame would stay near 7.67 km/s throughout.
  double slowest = 1e9;
  for (int i = 0; i < e.count; ++i) {
    const double* p = e.positions + 3 * i;
    const double* v = e.velocities + 3 * i;
    const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    // With perigee 6778137 m and eccentricity 0.001 the semi-major axis is about 1.001 times the
    // perigee. The ellipse itself swings about 7 km to each side; the rest of the 30 km is room
    // for the disturbing forces.
    EXPECT_NEAR(r, 6778137.0 * 1.001, 30e3) << i;
    const double s = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    EXPECT_LT(s, 7720.0) << i;
    EXPECT_GT(s, 7200.0) << i;
    slowest = std::min(slowest, s);
  }
  // seen from the rotating Earth a prograde orbit is slower than in space (7.67 km/s)
  EXPECT_LT(slowest, 7550.0);
}

TEST_F(TolvikDriver, MassZeroRunsWithoutDragOrRadiationPressure) {
  QoErr err = 0;
  // Sets drag and radiation pressure together, so a run with `drag` 0 has neither and can serve as
  // the measure for the massless one.
  auto mk = [&](double mass, int32_t drag) {
    QoTTolvikConfig* c = Config("1 Jul 2007 12:00:00.000", "3 Jul 2007 12:00:00.000", 6578137.0);
    c->Mass = mass;
    c->UseDrag = drag;
    c->UseSRP = drag;
    return c;
  };
  const double dragged = LastRadius(mk(1000, 1), err);
  ASSERT_EQ(err, 0u);
  ClearPath();
  const double free = LastRadius(mk(1000, 0), err);
  ASSERT_EQ(err, 0u);
  ClearPath();
  // Both forces are asked for here, but their acceleration divides by the mass, so mass 0 has to
  // drop them.
  const double massless = LastRadius(mk(0, 1), err);
  ASSERT_EQ(err, 0u);
  // the drag of a 200 km orbit shows within two days
  EXPECT_GT(std::fabs(dragged - free), 100.0);
  // Exact equality is meant: the forces must be left out entirely, since even a tiny remainder
  // would change the last digits.
  EXPECT_EQ(massless, free);
}

// When the vehicle has mass properties, their mass replaces the configuration's. The first run,
// with 800 written in the configuration, gives the result to match.
TEST_F(TolvikDriver, TheVehiclesMassRules) {
  QoErr err = 0;
  QoTTolvikConfig* c800 = Config("1 Jul 2007 12:00:00.000", "3 Jul 2007 12:00:00.000", 6578137.0);
  c800->Mass = 800;
  const double with800 = LastRadius(c800, err);
  ASSERT_EQ(err, 0u);
  ClearPath();
  veh_->massProps = QoMMemNew<QoTVeMassProps>(err);
  veh_->massProps->mass = 800;
  SetConfigs({Config("1 Jul 2007 12:00:00.000", "3 Jul 2007 12:00:00.000", 6578137.0)});
  // Confirms that the list still holds 1000 before the run, so the 800 found afterwards was
  // written by the driver.
  ASSERT_EQ(Cfg(1)->Mass, 1000.0);
  QoVeTolvikPropagate(&veh_->path, nullptr, err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(Cfg(1)->Mass, 800.0);
  const QoTVeEphem& e = veh_->path.ephem;
  const double* p = e.positions + 3 * (e.count - 1);
  EXPECT_EQ(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), with800);
}

TEST_F(TolvikDriver, DecayKeepsTheSamplesAndSkipsLaterConfigurations) {
  // a perigee at 150 km comes down within days
  QoTTolvikConfig* a = Config("1 Jul 2007 12:00:00.000", "11 Jul 2007 12:00:00.000", 6528137.0);
  // Ten days at half-hour steps would give 481 samples. Fewer than 480 therefore shows that the
  // run stopped early.
  a->TimeStep = 1800;
  QoTTolvikConfig* b = Config("12 Jul 2007 12:00:00.000", "13 Jul 2007 12:00:00.000", 7078137.0);
  SetConfigs({a, b});
  QoErr err = 0;
  QoVeTolvikPropagate(&veh_->path, nullptr, err);
  // Decay is reported as an error, yet the samples up to it are stored, unlike the failures in the
  // next test. A caller can thus not take a nonzero code to mean an unchanged ephemeris.
  EXPECT_EQ(err, 4014u);
  const QoTVeEphem& e = veh_->path.ephem;
  ASSERT_GT(e.count, 1);
  EXPECT_LT(e.count, 10 * 48);
  EXPECT_EQ(e.times[0], 0.0);
  // nothing of the second configuration
  EXPECT_LT(e.times[e.count - 1], 10 * 86400.0);
}

TEST_F(TolvikDriver, AFailureKeepsTheOldEphemeris) {
  SetConfigs({Config("1 Jul 2007 12:00:00.000", "1 Jul 2007 18:00:00.000", 6778137.0)});
  QoErr err = 0;
  QoVeTolvikPropagate(&veh_->path, nullptr, err);
  ASSERT_EQ(err, 0u);
  // Keeps the address and not the values: after a failed run the path must still hold the same
  // array, not a new one with equal contents.
  const double* old = veh_->path.ephem.times;
  const int32_t n = veh_->path.ephem.count;
  // an epoch that is no date
  Cfg(1)->EphemEpoch = "not a date";
  QoVeTolvikPropagate(&veh_->path, nullptr, err);
  EXPECT_NE(err, 0u);
  EXPECT_EQ(veh_->path.ephem.times, old);
  EXPECT_EQ(veh_->path.ephem.count, n);
  // A null path is answered with 4000 before anything is read from it.
  QoVeTolvikPropagate(nullptr, nullptr, err);
  EXPECT_EQ(err, 4000u);
}

TEST_F(TolvikDriver, AFieldOfZonalTermsOnlyStillGetsAResonance) {
  QoTTolvikConfig* c = Config("1 Jul 2007 12:00:00.000", "1 Jul 2007 18:00:00.000", 6778137.0);
  // Degree 0 leaves the resonance search nothing to try. It then falls back to one day, as the
  // table above shows, and the run must still complete.
  c->MaxDegree = 0;
  SetConfigs({c});
  QoErr err = 0;
  QoVeTolvikPropagate(&veh_->path, nullptr, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(veh_->path.ephem.count, 7);
}

TEST_F(TolvikDriver, ProgressTextsAndACancelThatKeepsTheOldEphemeris) {
  SetConfigs({Config("1 Jul 2007 12:00:00.000", "1 Jul 2007 18:00:00.000", 6778137.0)});
  pcttest::Install();
  QoErr err = 0;
  QoVeTolvikPropagate(&veh_->path, nullptr, err);
  ASSERT_EQ(err, 0u);
  // Copied because the recorder is installed again further down.
  const std::vector<pcttest::Update> u = pcttest::Rec().updates;
  ASSERT_FALSE(u.empty());
  EXPECT_EQ(u.front().message, "Satellite lt: Performing Long-Term Orbit Prediction...");
  std::vector<std::pair<double, std::string>> tail;
  // Keeps the updates that carry a text and lie at 80 percent or above, the steps after the
  // prediction. The bare percentages of the predictor are left out, since their number depends on
  // the run.
  for (const pcttest::Update& x : u)
    if (!x.message.empty() && x.percent >= 80) tail.push_back({x.percent, x.message});
  const std::vector<std::pair<double, std::string>> expected = {
      {80, "Satellite lt: Copying Propagated Ephemeris..."},
      {84, "Satellite lt: Copying Propagated Ephemeris..."},
      {87, "Satellite lt: Copying Propagated Ephemeris..."},
      {89, "Satellite lt: Post Processing..."}};
  EXPECT_EQ(tail, expected);
  const double* old = veh_->path.ephem.times;
  // cancelled while the predictor runs
  pcttest::Install(3);
  QoVeTolvikPropagate(&veh_->path, nullptr, err);
  EXPECT_EQ(err, 1001u);
  EXPECT_EQ(veh_->path.ephem.times, old);
  // A cancel leaves the run early, but the progress display it opened must be closed all the same,
  // or the next run would be nested inside it.
  EXPECT_EQ(QoUtPctCmpltDepth(), 0);
}

TEST_F(TolvikDriver, SatelliteFileLoadsPropagatesAndSavesBackEqual) {
  // Works on a copy of the data file, because the save below writes to the same name.
  Write(File("tolviksat.sa"), Slurp(std::string(PYX_TEST_DATA_DIR) + "/vehicles/tolviksat.sa"));
  QoTVehicle* v = Make("Satellite", "tolviksat");
  ASSERT_EQ(Load("Satellite", "tolviksat"), 0u);
  ASSERT_STREQ(v->path.propName, "TOLVIK");
  // No call to the driver is made here: loading the file already propagates the path.
  ASSERT_EQ(v->path.ephem.count, 25);
  EXPECT_EQ(v->path.ephem.times[24], 86400.0);
  auto* c = static_cast<QoTTolvikConfig*>(v->path.propData);
  ASSERT_NE(c, nullptr);
  // "Yes" is a switch word too
  EXPECT_EQ(c->UseDrag, 1);
  EXPECT_DOUBLE_EQ(c->Inclination, 98.7 * kDegVeTolvik);
  ASSERT_EQ(Save("Satellite", "tolviksat"), 0u);
  const std::string first = Slurp(File("tolviksat.sa"));
  EXPECT_NE(first.find("BEGIN TOLVIK"), std::string::npos) << first;
  EXPECT_NE(first.find("    UseDrag             On\n"), std::string::npos);
  std::string text = first;
  // Both names have nine letters, so only the first occurrence changes and the rest of the text
  // keeps its place.
  text.replace(text.find("tolviksat"), 9, "tolvikbis");
  Write(File("tolvikbis.sa"), text);
  QoTVehicle* b = Make("Satellite", "tolvikbis");
  ASSERT_EQ(Load("Satellite", "tolvikbis"), 0u);
  ASSERT_EQ(b->path.ephem.count, v->path.ephem.count);
  // Equal to the last bit: the second satellite was predicted from the saved text, so a digit lost
  // in saving would show here.
  for (int i = 0; i < 3 * v->path.ephem.count; ++i)
    EXPECT_EQ(b->path.ephem.positions[i], v->path.ephem.positions[i]) << i;
  ASSERT_EQ(Save("Satellite", "tolvikbis"), 0u);
  std::string second = Slurp(File("tolvikbis.sa"));
  // Puts the old name back, so that the two saved files can be compared as whole texts.
  second.replace(second.find("tolvikbis"), 9, "tolviksat");
  EXPECT_EQ(second, first);
}

}  // namespace

// A perigee inside the body is refused before the predictor sees it; the resonance search
// takes any ratio without leaving the integer range.
TEST_F(TolvikDriver, APerigeeInsideTheBodyIsRefusedAndAnyRatioIsBounded) {
  SetConfigs({Config("1 Jul 2007 12:00:00.000", "1 Jul 2007 18:00:00.000", 6778137.0)});
  QoErr err = 0;
  QoVeTolvikPropagate(&veh_->path, nullptr, err);
  ASSERT_EQ(err, 0u);
  const int32_t n = veh_->path.ephem.count;
  // A metre, 6000 km (below the equatorial radius of about 6378 km), zero and a negative value.
  // Each must give an error and leave the sample count of the first run.
  for (double perigee : {1.0, 6000e3, 0.0, -5.0}) {
    Cfg(1)->RadiusOfPerigee = perigee;
    QoVeTolvikPropagate(&veh_->path, nullptr, err);
    EXPECT_NE(err, 0u) << perigee;
    EXPECT_EQ(veh_->path.ephem.count, n) << perigee;
  }
  // Converting such values straight to a 32-bit integer is undefined in C++, and comparisons with
  // NaN are false. The search must still give m between 0 and 10000000 and a k of at least 1,
  // which can be divided by.
  for (double r : {1e11, 1e300, -1e11, std::nan(""), HUGE_VAL}) {
    int32_t m = -1, k = -1;
    QoVeTolvikResonance(r, 10, &m, &k);
    EXPECT_GE(m, 0) << r;
    EXPECT_LE(m, 10000000) << r;
    EXPECT_GE(k, 1) << r;
  }
}

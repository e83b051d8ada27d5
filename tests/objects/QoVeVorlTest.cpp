// The high-precision propagator's path: its file block, the segment list functions, the run
// over the segments with its progress and cancel, and the epoch messages.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "PathSetsTest.h"
#include "PctRecorder.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/propagators/vorl/QoVorl.h"
#include "objects/VehicleTestTree.h"
#include "objects/vehicles/paths/QoVeOrbOps.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVeVorl.h"
#include "support/PyxTestText.h"

using namespace vetest;

namespace {

// The gravity field that Seg gives to its segments. It comes from the source data folder, not from
// the test data.
const std::string kGravity =
    std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/CentralBodies/Earth/EGM96.grv";

using TextVeVorl = pyxtest::TextStream;

// Returns a new record that the caller releases with Free.
QoTVorlConfig* LoadTextVeVorl(const std::string& s) {
  return LoadBlock<QoTVorlConfig>(QoVeVorlLoad, s);
}
std::string SaveText(const QoTVorlConfig* r) { return SaveBlock(QoVeVorlSave, r); }

// For records that are known to exist; the error code is dropped, since the test of null looks at
// it directly.
void Free(QoTVorlConfig* r) {
  QoErr err;
  QoVeVorlFree(r, err);
}

class VorlBlock : public VehicleTree {};

// What a block leaves out gets its value from the loader. Some defaults are fixed, and some are
// taken from other fields, such as the epoch from the start time.
TEST_F(VorlBlock, DefaultsOfABlockWithOnlyTimesAndState) {
  QoTVorlConfig* r = LoadTextVeVorl(
      "    StartTime           5 Jan 2000 00:00:00.000\n"
      "    StopTime            5 Jan 2000 02:00:00.000\n"
      "    X  7000000.0\n    Y 0\n    Z 0\n    VX 0\n    VY 7546.0\n    VZ 0\n"
      "END VORL\n");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->EphemEpoch, "5 Jan 2000 00:00:00.000") << "the epoch is the start";
  EXPECT_EQ(r->DragCoefficient, 2.0);
  EXPECT_EQ(r->Kp, 3.0);
  EXPECT_EQ(r->F107, 150);
  EXPECT_EQ(r->MaxDegree, 21);
  EXPECT_EQ(r->MaxOrder, 21);
  EXPECT_EQ(r->AtmDensityModel, 2);
  // The four switches are added up: with values of 0 or 1 the sum is 4 only if they are all on.
  EXPECT_EQ(r->UseDrag + r->UseSRP + r->UseSolarGravity + r->UseLunarGravity, 4);
  // Without a ratio of its own, radiation pressure takes the one used for drag.
  EXPECT_EQ(r->SrpAMRatio, r->AreaMassRatio);
  EXPECT_EQ(r->SRPCoefficient, 1.0) << "the default halved without SRPModel Updated";
  EXPECT_EQ(r->X, 7e6);
  EXPECT_EQ(r->VY, 7546.0);
  EXPECT_TRUE(r->GravityFile.empty());
  Free(r);
}

TEST_F(VorlBlock, KeywordsByPrefixSwitchesAndTheHalving) {
  // `text` is the body of a block and the rest is what the record must hold afterwards. The rows
  // without a given keyword show its default, so 1.0 is the coefficient of radiation pressure
  // after halving.
  struct Case {
    const char* text;
    double srp;
    int32_t drag, srpOn, sizeShape;
    double x, y;
  } cases[] = {
      {"SRPCoefficient 1.5\n", 0.75, 1, 1, 0, 0, 0},
      {"SRPCoefficient 1.5\nSRPModel Updated\n", 1.5, 1, 1, 0, 0, 0},
      {"XYZ 12.5\nVELOCITY 99\nYonder 3\n", 1.0, 1, 1, 0, 12.5, 3},
      {"UseDrag Off\nUseSRP False\n", 1.0, 0, 0, 0, 0, 0},
      {"UseDrag No\nUseSRP Maybe\n", 1.0, 0, 1, 0, 0, 0},
      {"UseDrag No\nUseDrag Yes\n", 1.0, 1, 1, 0, 0, 0},
      {"SizeShapeType AppPeriAlt\n", 1.0, 1, 1, 2, 0, 0},
      {"SizeShapeType ApoPeriRadius\n", 1.0, 1, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Cleared for each row, so that the check for MAYBE cannot find a message of an earlier one.
    Messages().clear();
    QoTVorlConfig* r = LoadTextVeVorl(std::string(c.text) + "END VORL\n");
    ASSERT_NE(r, nullptr);
    // A coefficient of 1.5 becomes 0.75 unless the block says SRPModel Updated, which keeps it at
    // 1.5. In that row the model comes after the coefficient, so the halving cannot be settled
    // when the number is read.
    EXPECT_EQ(r->SRPCoefficient, c.srp) << c.text;
    // A keyword given twice takes its last value, as the row with No and then Yes shows.
    EXPECT_EQ(r->UseDrag, c.drag) << c.text;
    EXPECT_EQ(r->UseSRP, c.srpOn) << c.text;
    EXPECT_EQ(r->SizeShapeType, c.sizeShape) << c.text;
    // "XYZ" begins with X and sets it, and "Yonder" sets Y in the same way. "VELOCITY" begins with
    // none of VX, VY and VZ, so its 99 goes nowhere.
    EXPECT_EQ(r->X, c.x) << c.text;
    EXPECT_EQ(r->Y, c.y) << c.text;
    // The message quotes the word in capitals, because words are compared without regard to case.
    // The switch itself keeps its default of 1.
    if (std::strstr(c.text, "Maybe")) {
      EXPECT_TRUE(Said("\"MAYBE\"")) << "a word that is no switch is reported";
    }
    Free(r);
  }
}

TEST_F(VorlBlock, EndLinesThatEndTheBlockAndOnesThatDoNot) {
  for (const char* end : {"END VORL\n", "end vorl\n", "End Vorl2\n"}) {
    // Y comes after the end line, so its value of 0 shows that reading stopped there. "Vorl2" ends
    // the block as well, since only the beginning of the name counts.
    TextVeVorl t(std::string("X 1\n") + end + "Y 2\n");
    void* rec = nullptr;
    QoErr err = 0;
    QoVeVorlLoad(t.f, &rec, err);
    auto* r = static_cast<QoTVorlConfig*>(rec);
    EXPECT_EQ(r->Y, 0.0) << end;
    // The line end behind the closing words is left unread, so whoever reads on starts exactly
    // there.
    EXPECT_EQ(t.Rest(), "\nY 2\n") << end;
    Free(r);
  }
  // The name after END decides: another path's name does not close this block, and the Y behind it
  // is still taken.
  TextVeVorl t("X 1\nEND TOLVIK\nY 2\nEND VORL\n");
  void* rec = nullptr;
  QoErr err = 0;
  QoVeVorlLoad(t.f, &rec, err);
  EXPECT_EQ(static_cast<QoTVorlConfig*>(rec)->Y, 2.0) << "END with another name reads on";
  Free(static_cast<QoTVorlConfig*>(rec));
}

// Fills a record, saves and loads it, and compares the fields. The values differ from the defaults
// seen above where it helps, such as Kp 4.5 against 3.0 or degree 12 against 21, so a keyword lost
// on the way shows as the default.
TEST_F(VorlBlock, SaveThenLoadKeepsEveryField) {
  QoTVorlConfig r;
  r.StartTime = "5 Jan 2000 00:00:00.000";
  r.StopTime = "6 Jan 2000 00:00:00.000";
  r.EphemEpoch = "4 Jan 2000 23:00:00.000";
  r.TimeStep = 0.1234567;  // more digits than "%lf" keeps
  r.X = 6778137.123456;
  r.Y = -1234.567890123;
  r.Z = 2.5e-3;
  r.VX = 1.234567890123;
  r.VY = 7546.00012345;
  r.VZ = -0.000987654321;
  r.AreaMassRatio = 0.0123456789012;
  r.SrpAMRatio = 0.0234567890123;
  r.DragCoefficient = 2.2;
  r.SRPCoefficient = 1.3;
  r.Kp = 4.5;
  r.UseSRP = 0;
  r.UseDrag = 0;
  r.UseSolarGravity = 0;
  r.UseLunarGravity = 1;
  r.MaxDegree = 12;
  r.MaxOrder = 7;
  r.F107 = 180;
  // Both file names contain a blank, so the loader has to take the rest of the line as the name
  // and not stop at the first word.
  r.GravityFile = "/data/fields/My Field.grv";
  r.FluxApFile = "/data/flux/ap file.dat";
  r.AtmDensityModel = 4;
  r.DisplayCoordType = 3;
  r.DisplayCoordSys = 7;
  r.HasDisplayCoordEpoch = 1;
  QoErr err = 0;
  // This epoch is a number of seconds in the record but a date in the file, so the round trip also
  // goes through the date conversion and must return the same number.
  r.DisplayCoordEpoch = QoVeDateToEpSec("5 Jan 2000 12:00:00.000", err);
  r.SizeShapeType = 3;
  r.AscenNodeType = 1;
  r.AnomalyType = 5;
  const std::string text = SaveText(&r);
  EXPECT_NE(text.find("    FluxApFile         /data/flux/ap file.dat\n"), std::string::npos)
      << text;
  // Needed for the round trip: without this line the loader would halve the coefficient, and 1.3
  // would come back as 0.65.
  EXPECT_NE(text.find("    SRPModel            Updated\n"), std::string::npos);
  QoTVorlConfig* b = LoadTextVeVorl(text + "END VORL\n");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->StartTime, r.StartTime);
  EXPECT_EQ(b->StopTime, r.StopTime);
  EXPECT_EQ(b->EphemEpoch, r.EphemEpoch);
  // Compared without a tolerance, so the saver must write enough digits for each of these numbers
  // to be read back unchanged.
  for (auto [x, y] : {std::pair{b->X, r.X},
                      {b->Y, r.Y},
                      {b->Z, r.Z},
                      {b->VX, r.VX},
                      {b->VY, r.VY},
                      {b->VZ, r.VZ},
                      {b->AreaMassRatio, r.AreaMassRatio},
                      {b->SrpAMRatio, r.SrpAMRatio},
                      {b->DragCoefficient, r.DragCoefficient},
                      {b->SRPCoefficient, r.SRPCoefficient},
                      {b->Kp, r.Kp},
                      {b->TimeStep, r.TimeStep},
                      {b->DisplayCoordEpoch, r.DisplayCoordEpoch}})
    EXPECT_EQ(x, y);
  EXPECT_EQ(b->UseSRP, 0);
  EXPECT_EQ(b->UseDrag, 0);
  EXPECT_EQ(b->UseSolarGravity, 0);
  EXPECT_EQ(b->UseLunarGravity, 1);
  EXPECT_EQ(b->MaxDegree, 12);
  EXPECT_EQ(b->MaxOrder, 7);
  EXPECT_EQ(b->F107, 180);
  EXPECT_EQ(b->GravityFile, r.GravityFile);
  EXPECT_EQ(b->FluxApFile, r.FluxApFile);
  EXPECT_EQ(b->AtmDensityModel, 4);
  EXPECT_EQ(b->DisplayCoordType, 3);
  EXPECT_EQ(b->DisplayCoordSys, 7);
  EXPECT_EQ(b->HasDisplayCoordEpoch, 1);
  EXPECT_EQ(b->SizeShapeType, 3);
  EXPECT_EQ(b->AscenNodeType, 1);
  EXPECT_EQ(b->AnomalyType, 5);
  EXPECT_EQ(SaveText(b), text) << "and it writes the same text again";
  Free(b);
}

TEST_F(VorlBlock, ADensityModuleNotInstalledKeepsItsName) {
  QoTVorlConfig* r = LoadTextVeVorl("AtmDensityModel MyDensity\nEND VORL\n");
  ASSERT_NE(r, nullptr);
  // A name that is no built-in model gives model 5. ExternalModule stays 0 because no such module
  // is found, but the name is kept, so saving the file does not lose the user's choice.
  EXPECT_EQ(r->AtmDensityModel, 5);
  EXPECT_EQ(r->ExternalModule, 0);
  EXPECT_NE(SaveText(r).find("    AtmDensityModel     MyDensity\n"), std::string::npos);
  Free(r);
}

TEST_F(VorlBlock, CompareByTimeCopyAndFree) {
  // These two are on the stack; only the copy made below belongs to the heap and is freed.
  QoTVorlConfig a, b;
  a.StartTime = "2 Jan 2000 00:00:00.000";
  b.StartTime = "10 Jan 2000 00:00:00.000";
  // by the texts' bytes "2" would come after "1"
  EXPECT_EQ(QoVeVorlCompare(&a, &b), -1);
  EXPECT_EQ(QoVeVorlCompare(&b, &a), 1);
  EXPECT_EQ(QoVeVorlCompare(&a, &a), 0);
  // A field that the comparison does not use, set to show that the copy takes it along.
  a.spare = "kept";
  void* c = nullptr;
  QoErr err = 0;
  QoVeVorlCopy(&a, &c, err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(static_cast<QoTVorlConfig*>(c)->spare, "kept");
  QoVeVorlFree(c, err);
  // Copying from null gives 4000, while freeing null has its own code, 12100.
  QoVeVorlCopy(nullptr, &c, err);
  EXPECT_EQ(err, 4000u);
  QoVeVorlFree(nullptr, err);
  EXPECT_EQ(err, 12100u);
  // The code in `err` alone is not enough: freeing null must also post the error, so the posts are
  // searched for it.
  bool posted = false;
  for (const auto& p : pyxtest::Posts()) posted = posted || p.code == 12100;
  EXPECT_TRUE(posted);
}

// ---------------------------------------------------------------- the run

// A satellite on a VORL path; the propagator's data are the synthetic blocks (20 days
// around 5 Jan 2000) and the EGM96 field, the bodies and the atmosphere switched off.
class VorlDriver : public VehicleTree {
 protected:
  void SetUp() override {
    VehicleTree::SetUp();
    // The data folder is a setting of the propagator library, not of the vehicle. It has to be in
    // place before a run, and TearDown takes it back.
    QoVorlSetHome((std::string(PYX_TEST_DATA_DIR) + "/vorl").c_str());
    veh_ = Make("Satellite", "hp");
    ASSERT_NE(veh_, nullptr);
    // The variable changes how the initial vectors are read. It is removed before and after each
    // test, so neither the user's environment nor the test that sets it can affect another.
    unsetenv("VORL_B1950_INPUT");
  }
  // the orbit rows answer GetEpoch
  VorlDriver() : VehicleTree({QoVeRegisterVorlRow, QoVeRegisterOrbitRows}) {}
  void TearDown() override {
    unsetenv("VORL_B1950_INPUT");
    QoVorlSetHome(nullptr);
    QoUtPctCmpltResetForTest();
    VehicleTree::TearDown();
  }
  // A nearly circular orbit 400 km up: the two velocity parts make about 7668.6 m/s, the circular
  // speed at this radius, and their ratio gives an inclination of about 51.6 degrees. The state
  // belongs to `epoch`, which may lie before `start`. The record passes to the list in
  // SetSegments.
  static QoTVorlConfig* Seg(const char* epoch, const char* start, const char* stop, double step) {
    auto* c = new QoTVorlConfig();
    c->EphemEpoch = epoch;
    c->StartTime = start;
    c->StopTime = stop;
    c->TimeStep = step;
    c->X = 6778137.0;
    c->VY = 4763.3;
    c->VZ = 6009.8;
    c->UseDrag = c->UseSRP = c->UseSolarGravity = c->UseLunarGravity = 0;
    c->MaxDegree = c->MaxOrder = 8;
    c->GravityFile = kGravity;
    return c;
  }
  // The list is of the append kind, so segments stay in the order given even when a later one
  // begins earlier. The trim test depends on this.
  void SetSegments(std::initializer_list<QoTVorlConfig*> segs) {
    QoErr err = 0;
    vetest::GivePathSets(veh_->path, QO_VE_PATH_ORBIT, "VORL",
                         QoUtListCreate(QoVeVorlFree, QoVeVorlCompare, QO_LIST_APPEND, err), segs,
                         QoVeVorlCopy, QoVeVorlFree);
  }
  // Counts from 1 and returns the record in the list itself, so tests can change a segment between
  // runs and see the times a run has written into it.
  QoTVorlConfig* At(int k) {
    QoErr err;
    return static_cast<QoTVorlConfig*>(QoUtListGetNthEntry(k, veh_->path.elemSets, err));
  }
  // Turns a date into seconds on the same scale as the ephemeris times, so the two can be compared
  // directly.
  static double T(const char* text) {
    QoErr err = 0;
    return QoVeDateToEpSec(text, err);
  }
  QoTVehicle* veh_ = nullptr;
};

TEST_F(VorlDriver, FillsTheGridInTheFixedFrame) {
  SetSegments(
      {Seg("5 Jan 2000 00:00:00.000", "5 Jan 2000 00:00:00.000", "5 Jan 2000 02:00:00.000", 600)});
  QoErr err = 0;
  QoVeVorlPropagate(&veh_->path, nullptr, err);
  ASSERT_EQ(err, 0u);
  const QoTVeEphem& e = veh_->path.ephem;
  // Two hours at 600 s with both ends included: 7200 / 600 + 1 = 13.
  ASSERT_EQ(e.count, 13);
  EXPECT_EQ(e.times[0], T("5 Jan 2000 00:00:00.000"));
  EXPECT_EQ(e.times[12], T("5 Jan 2000 02:00:00.000"));
  // the first point is the initial state turned into the fixed frame
  double f[3];
  // The epoch equals the start, so no propagation lies before the first sample and it must match
  // the plain frame conversion to a micrometre.
  QoAsEarthInertialToFixedPos(std::array<double, 3>{6778137.0, 0, 0}.data(), e.times[0], f, err);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(e.positions[i], f[i], 1e-6);
  for (int k = 0; k < e.count; ++k) {
    const double* p = e.positions + 3 * k;
    // The orbit is close to circular, so the radius of each sample stays within 30 km of the first
    // one.
    EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 6778137.0, 3e4);
  }
}

TEST_F(VorlDriver, ARequestedIntervalStretchesOnlyTheEnds) {
  SetSegments(
      {Seg("5 Jan 2000 00:00:00.000", "5 Jan 2000 00:00:00.000", "5 Jan 2000 01:00:00.000", 600),
       Seg("5 Jan 2000 01:00:00.000", "5 Jan 2000 01:00:00.000", "5 Jan 2000 02:00:00.000", 600)});
  // Begins five minutes after the first segment does and ends half an hour after the last one. The
  // outer two ends move to it, forward or backward, while the start of the second segment stays.
  const QoTUtInterval req{T("5 Jan 2000 00:05:00.000"), T("5 Jan 2000 02:30:00.000"), 0, nullptr};
  QoErr err = 0;
  QoVeVorlPropagate(&veh_->path, &req, err);
  ASSERT_EQ(err, 0u);
  // The run writes the adjusted times into the segments themselves, so the list is no longer as it
  // was given.
  EXPECT_EQ(T(At(1)->StartTime.c_str()), req.start);
  EXPECT_EQ(T(At(1)->StopTime.c_str()), T("5 Jan 2000 00:50:00.000"))
      << "one step before the next start";
  EXPECT_EQ(T(At(2)->StartTime.c_str()), T("5 Jan 2000 01:00:00.000"));
  EXPECT_EQ(T(At(2)->StopTime.c_str()), req.stop);
  const QoTVeEphem& e = veh_->path.ephem;
  ASSERT_GT(e.count, 2);
  EXPECT_EQ(e.times[0], req.start);
  EXPECT_EQ(e.times[e.count - 1], req.stop);
  // The first segment ends at 00:50, before the second begins at 01:00, so the joint has no
  // doubled time.
  for (int k = 1; k < e.count; ++k)
    EXPECT_GT(e.times[k], e.times[k - 1]) << "times only go forward";
}

// One step before the next start would be 23:50 of the day before, which lies ahead of the first
// segment's own start. The trim then moves the start to the stop, and one instant at 02:00 is
// left.
TEST_F(VorlDriver, TrimShrinksASegmentFollowedByAnEarlierOne) {
  SetSegments(
      {Seg("5 Jan 2000 01:00:00.000", "5 Jan 2000 01:00:00.000", "5 Jan 2000 02:00:00.000", 600),
       Seg("5 Jan 2000 00:00:00.000", "5 Jan 2000 00:00:00.000", "5 Jan 2000 00:30:00.000", 600)});
  QoErr err = 0;
  QoVeVorlTrimSegments(veh_->path.elemSets, err);
  EXPECT_EQ(At(1)->StartTime, "5 Jan 2000 02:00:00.000");
  EXPECT_EQ(At(1)->StopTime, "5 Jan 2000 02:00:00.000");
  QoVeVorlPropagate(&veh_->path, nullptr, err);
  ASSERT_EQ(err, 0u);
  const QoTVeEphem& e = veh_->path.ephem;
  // The second segment has 1800 / 600 + 1 = 4 samples. Its times are earlier than the one before
  // them, so a reader cannot assume rising times for segments listed like this.
  ASSERT_EQ(e.count, 1 + 4) << "one instant, then the second segment, joined in list order";
  EXPECT_EQ(e.times[0], T("5 Jan 2000 02:00:00.000"));
  EXPECT_EQ(e.times[1], T("5 Jan 2000 00:00:00.000"));
}

// With the epoch before the start, the state is first carried to the start, the leg, and only then
// sampled on the grid.
TEST_F(VorlDriver, EpochBeforeStartRunsTheLegWithItsOffset) {
  SetSegments(
      {Seg("5 Jan 2000 00:00:00.000", "5 Jan 2000 01:00:00.000", "5 Jan 2000 02:00:00.000", 60)});
  pcttest::Install();
  QoErr err = 0;
  QoVeVorlPropagate(&veh_->path, nullptr, err);
  ASSERT_EQ(err, 0u);
  // The leg and the grid both cover one hour, so the leg takes 60 of 120 minutes and the grid's
  // progress begins at 50 percent.
  EXPECT_NEAR(QoVorlProgressOffset(), 50.0, 1e-9);
  const auto& u = pcttest::Rec().updates;
  ASSERT_FALSE(u.empty());
  EXPECT_EQ(u.front().message, "Satellite hp: Performing VORL Propagation...");
  // the leg's updates stay below the offset; the grid's run from it
  bool sawLeg = false, sawGrid = false;
  // Updates without a text are the plain percentages. Those under 50 must come from the leg, and
  // those from 50 up to 80 from the grid; either one missing would mean that a part ran without a
  // sign of progress.
  for (const auto& x : u) {
    if (x.message.empty() && x.percent > 0 && x.percent < 50) sawLeg = true;
    if (x.message.empty() && x.percent >= 50 && x.percent < 80) sawGrid = true;
  }
  EXPECT_TRUE(sawLeg);
  EXPECT_TRUE(sawGrid);
  // One hour at 60 s gives 61 samples. The leg adds none, so the first time is the start and not
  // the epoch.
  EXPECT_EQ(veh_->path.ephem.count, 61);
  EXPECT_EQ(veh_->path.ephem.times[0], T("5 Jan 2000 01:00:00.000"));
}

TEST_F(VorlDriver, CancelDuringTheLegKeepsTheOldEphemeris) {
  // Here the epoch equals the start, so this first run has no leg and simply leaves an ephemeris
  // to be kept.
  SetSegments(
      {Seg("5 Jan 2000 00:00:00.000", "5 Jan 2000 00:00:00.000", "5 Jan 2000 00:20:00.000", 600)});
  QoErr err = 0;
  QoVeVorlPropagate(&veh_->path, nullptr, err);
  ASSERT_EQ(err, 0u);
  const double* old = veh_->path.ephem.times;
  const int32_t n = veh_->path.ephem.count;
  // Moves the segment three hours past its epoch, so the next run has a long leg in which the
  // cancel can fall.
  At(1)->StartTime = "5 Jan 2000 03:00:00.000";
  At(1)->StopTime = "5 Jan 2000 04:00:00.000";
  pcttest::Install(4);  // the begin, 0 percent, then inside the leg
  QoVeVorlPropagate(&veh_->path, nullptr, err);
  EXPECT_EQ(err, 1001u);
  // The same array as before, by address: the cancelled run must not replace or release it.
  EXPECT_EQ(veh_->path.ephem.times, old);
  EXPECT_EQ(veh_->path.ephem.count, n);
  EXPECT_FALSE(QoVorlBusy()) << "the library is free again";
}

TEST_F(VorlDriver, ASecondRunWhileOneIsUnderWayIsRefused) {
  SetSegments(
      {Seg("5 Jan 2000 00:00:00.000", "5 Jan 2000 00:00:00.000", "5 Jan 2000 00:20:00.000", 600)});
  // Takes hold of the library as a run under way would. The driver must then give 12203 and leave
  // the path empty rather than share the library's state.
  ASSERT_TRUE(QoVorlAcquire());
  QoErr err = 0;
  QoVeVorlPropagate(&veh_->path, nullptr, err);
  EXPECT_EQ(err, 12203u);
  EXPECT_EQ(veh_->path.ephem.count, 0);
  QoVorlRelease();
  // The same call works once the library is released, so the refusal has left nothing behind.
  QoVeVorlPropagate(&veh_->path, nullptr, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(veh_->path.ephem.count, 3);
}

TEST_F(VorlDriver, B1950InputConvertsTheInitialVectorsAtTheStart) {
  QoTVorlConfig* s =
      Seg("5 Jan 2000 00:00:00.000", "5 Jan 2000 00:00:00.000", "5 Jan 2000 00:10:00.000", 600);
  SetSegments({s});
  QoErr err = 0;
  QoVeVorlPropagate(&veh_->path, nullptr, err);
  ASSERT_EQ(err, 0u);
  // Copied out, because the second run replaces the path's arrays.
  const std::vector<double> plain(veh_->path.ephem.positions, veh_->path.ephem.positions + 3);
  // Set between two runs in one process, so the driver has to look at the variable on each run and
  // not only once.
  setenv("VORL_B1950_INPUT", "1", 1);
  QoVeVorlPropagate(&veh_->path, nullptr, err);
  ASSERT_EQ(err, 0u);
  // stored in the fixed frame: the mean-equinox true-equator vector turned to fixed
  double want[3];
  const double r0[3] = {6778137.0, 0, 0};
  // The expected position is worked out with the conversion for the mean equinox and true equator,
  // from the same numbers that Seg puts into the segment.
  QoAsMeTeToFixedPos(r0, T("5 Jan 2000 00:00:00.000"), want, err);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(veh_->path.ephem.positions[i], want[i], 1e-3);
  double d = 0;
  // Guards the check above: were the variable ignored, the two positions would be equal and this
  // distance 0.
  for (int i = 0; i < 3; ++i) d += std::pow(veh_->path.ephem.positions[i] - plain[size_t(i)], 2);
  EXPECT_GT(std::sqrt(d), 100.0) << "the two frames differ by the equinox's motion";
}

TEST_F(VorlDriver, DensityModuleMissingRunsWithoutDrag) {
  QoTVorlConfig* a =
      Seg("5 Jan 2000 00:00:00.000", "5 Jan 2000 00:00:00.000", "5 Jan 2000 01:00:00.000", 600);
  SetSegments({a});
  QoErr err = 0;
  QoVeVorlPropagate(&veh_->path, nullptr, err);
  ASSERT_EQ(err, 0u);
  // One hour at 600 s gives 7 samples of three numbers. This run has no drag and is the one to
  // match.
  const std::vector<double> free(veh_->path.ephem.positions, veh_->path.ephem.positions + 3 * 7);
  At(1)->UseDrag = 1;
  // A ratio large enough for drag to change the path, so equal positions below mean that it did
  // not act.
  At(1)->AreaMassRatio = 0.05;
  At(1)->AtmDensityModel = 5;
  At(1)->ExternalModuleName = "NoSuchModule";
  Messages().clear();
  QoVeVorlPropagate(&veh_->path, nullptr, err);
  ASSERT_EQ(err, 0u);
  EXPECT_TRUE(Said("NoSuchModule")) << "the warning names the module";
  // Compared exactly: with its module missing, drag is left out and no other density model takes
  // its place.
  for (size_t i = 0; i < free.size(); ++i) EXPECT_EQ(veh_->path.ephem.positions[i], free[i]);
}

// Harris-Priester at 400 km and F10.7 150: the level's densities are the mean-activity
// table's, and the run says so once; a drag run of the same orbit loses height.
TEST_F(VorlDriver, MeanActivityDensitiesAreSaidOncePerRun) {
  QoTVorlConfig* a =
      Seg("5 Jan 2000 00:00:00.000", "5 Jan 2000 00:00:00.000", "5 Jan 2000 01:00:00.000", 600);
  // Switches drag back on, which Seg turns off. The flux is left at its default of 150, the value
  // that leads to level 4 in the message.
  a->UseDrag = 1;
  a->AreaMassRatio = 0.01;
  a->AtmDensityModel = 2;
  SetSegments({a});
  Messages().clear();
  QoErr err = 0;
  QoVeVorlPropagate(&veh_->path, nullptr, err);
  ASSERT_EQ(err, 0u);
  // The count of densities without a value must be 0, so the message counted below is only a note
  // on the table in use.
  EXPECT_EQ(QoVorlDensityWarnings(), 0);
  int said = 0;
  for (const auto& m : Messages()) {
    if (m.find(
            "Harris-Priester densities of F10.7 level 4 are the published mean solar activity") !=
        std::string::npos)
      ++said;
    EXPECT_EQ(m.find("has no value"), std::string::npos) << m;
  }
  // The density is needed again and again during the hour, but the note must appear once for the
  // run.
  EXPECT_EQ(said, 1);
}

// One day of a 400 km orbit under point-mass gravity and Harris-Priester drag loses the
// semi-major axis a hand integration with the published mean-activity table gives
// (tests/data/vorl/hp_decay_reference.txt, tools/make_hp_decay_reference.py).
TEST_F(VorlDriver, HarrisPriesterDecayOfADayAgreesWithAHandIntegration) {
  std::ifstream in(PYX_TEST_DATA_DIR "/vorl/hp_decay_reference.txt");
  std::string line;
  double a0 = 0, a1 = 0;
  // Skips empty lines and those beginning with '#', and reads the semi-major axis at the start and
  // at the end of the day, in metres.
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') std::istringstream(line) >> a0 >> a1;
  // Also catches a reference file that is absent or empty: both values would then be 0, and the
  // comparisons below would mean nothing.
  ASSERT_GT(a0 - a1, 200.0);
  QoTVorlConfig* a =
      Seg("5 Jan 2000 00:00:00.000", "5 Jan 2000 00:00:00.000", "6 Jan 2000 00:00:00.000", 3600);
  a->UseDrag = 1;
  a->AreaMassRatio = 0.01;
  a->DragCoefficient = 2.0;
  a->AtmDensityModel = 2;
  // Degree and order 0 leave only the point mass, so the loss of height comes from drag alone, as
  // in the reference.
  a->MaxDegree = a->MaxOrder = 0;
  SetSegments({a});
  QoErr err = 0;
  QoVeVorlPropagate(&veh_->path, nullptr, err);
  ASSERT_EQ(err, 0u);
  const QoTVeEphem& e = veh_->path.ephem;
  ASSERT_EQ(e.count, 25);
  // the semi-major axis from the energy, the Earth's turn added back to the fixed velocity
  auto sma = [&](int32_t i) {
    const double* r = e.positions + 3 * i;
    const double* v = e.velocities + 3 * i;
    // The Earth's rotation in radians per second. Its cross product with the position, (-w y, w x,
    // 0), is added to the fixed-frame velocity; without it the energy would be too low by the
    // speed of the turning frame.
    const double w = 7.292115146706979e-05;
    const double vi[3] = {v[0] - w * r[1], v[1] + w * r[0], v[2]};
    const double rn = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    const double v2 = vi[0] * vi[0] + vi[1] * vi[1] + vi[2] * vi[2];
    // From the energy per unit mass, E = v^2 / 2 - mu / r, the axis is -mu / (2 E). E is negative
    // for a closed orbit, so the result is positive.
    return -3.986004415e14 / (2 * (v2 / 2 - 3.986004415e14 / rn));
  };
  EXPECT_NEAR(sma(0), a0, 2.0);
  // The loss is compared and not the final axis, since one percent of a few hundred metres is a
  // much sharper test than one percent of the whole axis.
  EXPECT_NEAR(sma(0) - sma(24), a0 - a1, 0.01 * (a0 - a1));
}

// A month without a flux value still takes the mean level and says once that the density
// had no value.
TEST_F(VorlDriver, DensityWithoutAValueIsReportedOncePerRun) {
  QoTVorlConfig* a =
      Seg("5 Jan 2000 00:00:00.000", "5 Jan 2000 00:00:00.000", "5 Jan 2000 01:00:00.000", 600);
  a->UseDrag = 1;
  a->AreaMassRatio = 0.01;
  a->AtmDensityModel = 2;
  a->F107 = 0;  // the monthly table holds no value for 2000
  SetSegments({a});
  Messages().clear();
  QoErr err = 0;
  QoVeVorlPropagate(&veh_->path, nullptr, err);
  ASSERT_EQ(err, 0u);
  // The density was asked for more than once without a value, so the single message below shows
  // that repeats are held back and not that the case came up only once.
  EXPECT_GT(QoVorlDensityWarnings(), 1);
  int said = 0;
  for (const auto& m : Messages())
    if (m.find("Harris-Priester density has no value") != std::string::npos) ++said;
  EXPECT_EQ(said, 1);
}

// An orbit that falls onto the Earth stops with 1067, and the reason names when and at what
// height the run stopped.
TEST_F(VorlDriver, AnImpactNamesItsTimeAndHeight) {
  // From 20 km up a free fall takes about 64 seconds, so the run must stop in the minute 00:01,
  // long before its stop time.
  QoTVorlConfig* a =
      Seg("5 Jan 2000 00:00:00.000", "5 Jan 2000 00:00:00.000", "5 Jan 2000 00:10:00.000", 60);
  a->X = 6398137.0;  // 20 km above the equator, falling nearly straight down
  a->VY = 100.0;
  a->VZ = 0.0;
  SetSegments({a});
  Messages().clear();
  QoErr err = 0;
  QoVeVorlPropagate(&veh_->path, nullptr, err);
  EXPECT_EQ(err, 1067u);
  // An impact stores no samples, although the run had reached some grid times.
  EXPECT_EQ(veh_->path.ephem.count, 0);
  const std::string why = QoVeVorlImpactText();
  EXPECT_NE(why.find("5 Jan 2000 00:01:"), std::string::npos) << why;
  const size_t at = why.find("height ");
  // Must hold before the next line, which uses the position to step into the text.
  ASSERT_NE(at, std::string::npos) << why;
  // Seven characters, the length of "height " with its blank, lead to the number, which is in
  // kilometres.
  const double km = std::atof(why.c_str() + at + 7);
  // the test runs after each step: at most one step below the 10 km limit
  EXPECT_GT(km, 0.0) << why;
  EXPECT_LE(km, 10.0) << why;
  // The reason must reach the user through the posted error, not only through QoVeVorlImpactText.
  EXPECT_TRUE(pyxtest::Posted("height")) << "the post carries the reason";
}

TEST_F(VorlDriver, VorlEpochAnswersTheCurrentSegmentsEpoch) {
  QoTVePath& p = veh_->path;
  QoErr err = 0;
  // a path without segments answers 0
  p.propName = static_cast<char*>(QoMMemAlloc(5, 1, err));
  std::strcpy(p.propName, "VORL");
  // The path has a current record but no list of segments, which is the case that must answer 0
  // without an error.
  p.propData = new QoTVorlConfig();
  p.propDataFree = QoVeVorlFree;
  // The path's address goes in as a plain word, and the word that comes back is the address of a
  // double, hence the casts.
  auto* v =
      reinterpret_cast<const double*>(QoVeVorlEpoch("", reinterpret_cast<QoWord>(&p), 0, err));
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(*v, 0.0);
  QoErr fe;
  // Drops the name and record set by hand before SetSegments gives the path new ones.
  QoVePathFreeProp(veh_, fe);
  SetSegments(
      {Seg("4 Jan 2000 22:00:00.000", "5 Jan 2000 00:00:00.000", "5 Jan 2000 01:00:00.000", 600),
       Seg("5 Jan 2000 03:00:00.000", "5 Jan 2000 03:00:00.000", "5 Jan 2000 04:00:00.000", 600)});
  // The current segment counts from 1, so 2 chooses the one whose epoch is 03:00.
  p.elemIndex = 2;
  v = reinterpret_cast<const double*>(ExecFirst((std::string(kScen) + "/Satellite/hp").c_str(),
                                                QO_LOCAL, "VorlCrdSysEpoch", 0, err));
  ASSERT_NE(v, nullptr) << err;
  EXPECT_EQ(*v, T("5 Jan 2000 03:00:00.000"));
  // The first segment's epoch is two hours before its start, so this answer also shows that the
  // epoch is given and not the start time.
  p.elemIndex = 1;
  v = reinterpret_cast<const double*>(
      ExecFirst((std::string(kScen) + "/Satellite/hp").c_str(), QO_LOCAL, "GetEpoch", 0, err));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(*v, T("4 Jan 2000 22:00:00.000")) << "GetEpoch forwards to VorlEpoch";
  // A zero word stands for no path and gives 4000.
  QoVeVorlEpoch("", 0, 0, err);
  EXPECT_EQ(err, 4000u);
}

}  // namespace

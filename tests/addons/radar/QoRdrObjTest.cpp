// The Radar class on a small tree: defaults, the radar file (golden lines, round trip,
// reader words, antenna block), transmitter resolution and notices, targets and SAR answers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "../../platform/TempFolder.h"
#include "addons/comm/rf/QoRf.h"
#include "addons/radar/QoRdrFile.h"
#include "addons/radar/QoRdrObj.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoDbSubObj.h"
#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestTree.h"

namespace {

// These paths must match the instances SetUp creates: r1 sits on a facility and r2 on a satellite.
// Several tests depend on that difference, for example the rain default and the SAR answers.
const char* kScen = "/Application/PYX/Scenario/s1";
const std::string kFac = std::string(kScen) + "/Facility/f1";
const std::string kSat = std::string(kScen) + "/Satellite/v1";
const std::string kR1 = kFac + "/Radar/r1";
const std::string kR2 = kSat + "/Radar/r2";

// Stand-alone instance data for the classes that are not radars. The tests never read the 16
// bytes; the address alone serves as the object's identity when it is passed as a target.
QoWord Dummy(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(QoMMemAlloc(1, 16, err));
}
// Counterpart of Dummy: the block allocated at NEW is released here, so the two must stay paired
// in each method table that uses them.
QoWord Unload(const char*, QoWord data, QoWord, QoErr& err) {
  QoMMemFree(reinterpret_cast<void*>(data), err);
  return 0;
}

// GoogleTest builds a new fixture for each test, so every test starts from a freshly created tree,
// and changes made to r1 or r2 do not reach the next one.
class RadarObject : public pyxtest::PostsTest {
 protected:
  // Antenna types and refraction models are registered before the radars are created, because a
  // new radar is expected to point at a refraction model already (see NewDefaults).
  void SetUp() override {
    PostsTest::SetUp();
    QoErr err;
    QoUtObjectInit(err);
    QoAntennaRegisterBuiltinTypes(err);
    QoRfRegisterBuiltinRefractionModels(err);
    static const QoTMethod basic[] = {{"NEW", Dummy, 0}, {"UNLOAD", Unload, 0}};
    QoUtDefineClass("Application", basic, 2, err);
    QoUtDefineClass("Scenario", basic, 2, err);
    // The facility answers one to PosIsStatic and the satellite zero. Apart from the target
    // methods added below, this is the only difference between the two parent classes.
    static const QoTMethod fac[] = {
        {"NEW", Dummy, 0}, {"UNLOAD", Unload, 0}, {"PosIsStatic", QoUtAnswerOne, 0}};
    QoUtDefineClass("Facility", fac, 3, err);
    static const QoTMethod sat[] = {
        {"NEW", Dummy, 0}, {"UNLOAD", Unload, 0}, {"PosIsStatic", QoUtAnswerZero, 0}};
    QoUtDefineClass("Satellite", sat, 3, err);
    using TableFn = const QoTMethod* (*)(int32_t*);
    // Each function returns a method table and stores its length through the pointer. The tables
    // are added to classes defined above, so NEW and UNLOAD have to be in place first.
    const std::pair<const char*, TableFn> targets[] = {{"Facility", QoRdrPlaceTargetMethods},
                                                       {"Satellite", QoRdrVehicleTargetMethods},
                                                       {"Scenario", QoRdrScenarioTargetMethods}};
    for (auto [cls, fn] : targets) {
      int32_t n = 0;
      const QoTMethod* m = fn(&n);
      QoUtAddClassMethods(cls, m, n, err);
    }
    int32_t n = 0;
    const QoTMethod* m = QoRdrMethods(&n);
    QoUtDefineClass("Radar", m, n, err);
    // m and n are reused: the access methods are a second table that goes on top of the Radar
    // class just defined.
    m = QoRdrAccessMethods(&n);
    QoUtAddClassMethods("Radar", m, n, err);
    // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown, so no
    // test works on a half-built tree.
    ASSERT_EQ(err, 0u);
    // Each inner list is one level of the tree, so Radar comes below both Facility and Satellite.
    // The instances are then created parent first, since each path names its parents.
    pyxtest::BuildClassChain({{"Application"}, {"Scenario"}, {"Facility", "Satellite"}, {"Radar"}});
    QoUtCreateInst("/Application", "PYX", err);
    QoUtCreateInst("/Application/PYX/Scenario", "s1", err);
    QoUtCreateInst((std::string(kScen) + "/Facility").c_str(), "f1", err);
    QoUtCreateInst((std::string(kScen) + "/Satellite").c_str(), "v1", err);
    QoUtCreateInst((kFac + "/Radar").c_str(), "r1", err);
    QoUtCreateInst((kSat + "/Radar").c_str(), "r2", err);
    ASSERT_EQ(err, 0u);
  }
  // The objects go first: radars hold pointers to antenna types and refraction models, so those
  // registries may be freed only once the tree is gone.
  void TearDown() override {
    QoErr err;
    QoUtObjectShutdown(err);
    QoAntennaFreeTypes(err);
    QoRfFreeRefractionModels(err);
    PostsTest::TearDown();
  }
  // Returns the radar's live record, not a copy. Tests write to it directly and must not free it;
  // the error code is dropped, so a failed lookup has to be noticed through the pointer.
  static QoTRadar* R(const std::string& path) {
    QoErr e;
    return reinterpret_cast<QoTRadar*>(QoUtGetInstData(path.c_str(), e));
  }
  // Runs the object's own SAVE method. The request only borrows the two strings and lives for the
  // length of the call; the result is a file named after the instance, such as r1.rd in dir.
  static void Save(const std::string& path, const std::string& dir, QoErr& err) {
    QoTDbSaveRequest req{path.c_str(), dir.c_str(), 0, 0, 1, 0};
    ExecFirst(path.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&req), err);
  }
  // Runs only the LOAD method. Tests that need the post-load step, which resolves names and
  // corrects settings, execute LOADPP themselves.
  static void Load(const std::string& path, const std::string& dir, QoErr& err) {
    QoTLoadRequest req{path.c_str(), dir.c_str(), 1, 0};
    ExecFirst(path.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&req), err);
  }
  // Reads a hand-written radar file into r1.
  static void LoadText(const pyxtest::TempFolder& dir, const std::string& body, QoErr& err) {
    // The body goes inside the Radar block, after the version line and the name. Loading works on
    // r1's current record, so a field the body does not mention keeps its earlier value, as
    // ReaderWords expects.
    dir.write("r1.rd", "pyx.v.4.0\nBEGIN Radar\nName r1\n" + body + "\nEND Radar\n");
    Load(kR1, dir.path(), err);
  }
};

TEST_F(RadarObject, NewDefaults) {
  QoTRadar* r = R(kR1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->system->monostatic, 1);
  EXPECT_EQ(r->system->antenna, nullptr);
  EXPECT_EQ(r->searchTrack->enabled, 1);
  EXPECT_EQ(r->sar->enabled, 0);
  EXPECT_EQ(r->noise.earthNoise, 1);
  EXPECT_EQ(r->noise.sunNoise, 0);
  EXPECT_EQ(r->rain.rainModel, 1);       // on a facility
  EXPECT_EQ(R(kR2)->rain.rainModel, 0);  // on a satellite
  EXPECT_EQ(r->rain.outage, 0.1);
  ASSERT_NE(r->refraction.model, nullptr);
  EXPECT_STREQ(r->refraction.model->name, "4/3 Earth Radius Method");
  QoErr e;
  EXPECT_EQ(ExecFirst(kR1.c_str(), QO_LOCAL, "GetRFNoiseData", 0, e),
            reinterpret_cast<QoWord>(&r->noise));
  // The answer is the address of the antenna pointer field, not the antenna itself. It is
  // therefore non-zero even here, where no antenna is set.
  EXPECT_EQ(ExecFirst(kR1.c_str(), QO_LOCAL, "GetAntennaData", 0, e),
            reinterpret_cast<QoWord>(&r->system->antenna));
  EXPECT_EQ(ExecFirst(kR1.c_str(), QO_LOCAL, "IsRadar", 0, e), 1);
}

TEST_F(RadarObject, SaveWritesTheFormatsAndLoadKeepsTheRecord) {
  pyxtest::TempFolder dir;
  QoTRadar* r = R(kR1);
  QoErr e;
  r->system->peakPower = 45.5;
  r->system->noiseFigure = 2.25;
  r->system->antenna = QoAntennaNew("Gaussian", kR1.c_str(), e);
  // The gain/loss entry is added to the list by hand, so the total, a separate field, must be set
  // by hand as well. The list gets QoRfGainLossFree as its free function.
  auto* gl = QoMMemNew<QoTRfGainLoss>(e);
  gl->description = QoUtFileNewText("Radome");
  gl->value = -1.5;
  r->system->postXmtGainLoss = QoUtListCreate(QoRfGainLossFree, nullptr, QO_LIST_APPEND, e);
  QoUtListAddEntry(gl, r->system->postXmtGainLoss, e);
  r->system->postXmtGainLossTotal = -1.5;
  r->searchTrack->mode = 1;
  r->searchTrack->goalSnr = 13;
  r->searchTrack->goalPulses = 7;
  r->sar->rangeResMode = 1;
  r->sar->pcrMode = 2;
  r->noise.sunNoise = 1;
  r->rain.outage = 0.25;
  // The record is a local that r1 only points to. The fields checked later are the colour 5, the
  // styles 3 and 4, and one show flag of 0.
  QoTRdrGfx gfx{1, 0, 1, 0, 0, 0, 2.0, 5, 1, 1.0, 6, 3, 1.0, 7, 4};
  r->gfx = &gfx;
  Save(kR1, dir.path(), e);
  ASSERT_EQ(e, 0u);
  const std::string text = pyxtest::TempFolder::read(dir / "r1.rd");
  // The strings include tabs and line ends, so the exact layout is tested but not the order of the
  // lines. Pulsewidth is left open-ended to test only that the word is written. The goal line
  // joins goalSnr 13, goalPulses 7 and a third value this test leaves alone.
  for (const char* line : {"\nBEGIN Radar\n",
                           "\nName        r1\n",
                           "\n\tBEGIN System\n\n",
                           "\nBEGIN RadarAntenna\n",
                           "\n\tType                    Gaussian\n\n",
                           "\n\n\t\tMonostatic\t\tYes\n",
                           "\t\tPeakPower\t\t4.550000e+01\n",
                           "\t\tWavelength\t\t1.000000e-01\n",
                           "\tNumPostXmtGainLoss      1\n",
                           "\tDescription      Radome\n",
                           "\t\tEnabled\t\tYes\n",
                           "\t\tMode\t\t1\n",
                           "\t\tIntGainGoalVal\t\t1.300000e+01 7 1.000000e+00\n",
                           "\t\tRangeResMode\t\t1\n",
                           "\t\tPulsewidth\t\t",
                           "\t\tSunNoise                On\n",
                           "\t\tRainModel               On\n",
                           "\t\tOutagePercent           0.250000\n",
                           "\tBEGIN Refraction",
                           "\t\tXmtTgtStyle\t\t3\n",
                           "\t\tXmtRdrStyle\t\t4\n",
                           "\nEND Radar\n\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  // r1 is monostatic and has no integration gain file, so neither word may appear.
  EXPECT_EQ(text.find("BistaticXmtr"), std::string::npos);
  EXPECT_EQ(text.find("IntGainFile"), std::string::npos);

  // into the other radar, whose record starts from the defaults
  pyxtest::TempFolder dir2;
  // The file is named r2.rd because r2 is loaded from it, while the text inside still says Name
  // r1. The load must succeed all the same.
  dir2.write("r2.rd", text);
  QoTRadar* r2 = R(kR2);
  // Starts zeroed, so the non-zero colour and styles checked below can only have come from the
  // file.
  QoTRdrGfx gfx2{};
  r2->gfx = &gfx2;
  Load(kR2, dir2.path(), e);
  EXPECT_EQ(e, 0u);
  EXPECT_EQ(r2->system->peakPower, 45.5);
  EXPECT_EQ(r2->system->noiseFigure, 2.25);
  ASSERT_NE(r2->system->antenna, nullptr);
  EXPECT_STREQ(r2->system->antenna->type->name, "Gaussian");
  ASSERT_NE(r2->system->postXmtGainLoss, nullptr);
  EXPECT_EQ(r2->system->postXmtGainLoss->count, 1);
  EXPECT_EQ(r2->system->postXmtGainLossTotal, -1.5);
  EXPECT_EQ(r2->searchTrack->mode, 1);
  EXPECT_EQ(r2->searchTrack->goalPulses, 7);
  EXPECT_EQ(r2->sar->rangeResMode, 1);
  EXPECT_EQ(r2->sar->pcrMode, 2);
  // Numbers are rounded when written as text, so this default is compared to one part in a
  // million. Short values such as 45.5 and 2.25 survive exactly and are compared for equality.
  EXPECT_NEAR(r2->sar->sceneDepth, r->sar->sceneDepth, 1e-6 * r->sar->sceneDepth);
  EXPECT_EQ(r2->noise.sunNoise, 1);
  EXPECT_EQ(r2->rain.outage, 0.25);
  EXPECT_EQ(gfx2.xmtTgtStyle, 3);
  EXPECT_EQ(gfx2.xmtRdrStyle, 4);
  EXPECT_EQ(gfx2.lineColor, 5);
  EXPECT_EQ(gfx2.showXmtTgt, 0);
  // Both graphics records are locals, so the radars must let go of them before the test returns
  // and TearDown unloads the tree. Clearing r1's pointer also sets up the next save.
  r->gfx = nullptr;
  r2->gfx = nullptr;
  // without a graphics record no Graphics section is written
  Save(kR1, dir.path(), e);
  EXPECT_EQ(pyxtest::TempFolder::read(dir / "r1.rd").find("BEGIN Graphics"), std::string::npos);
}

TEST_F(RadarObject, ReaderWords) {
  pyxtest::TempFolder dir;
  struct Case {
    const char* body;
    int monostatic, rangeResMode, xmtTgtStyle;
  };
  // RngResMode and XmtTgtLineStyle are accepted as other spellings, yes/no words ignore case, and
  // the shortened "tr" counts as true. In the third case the # line must be skipped, or its No
  // would turn the 1 into 0.
  const Case cases[] = {
      {"BEGIN System\nMonostatic FALSE\nEND System\nBEGIN SAR\nRngResMode 1\nEND SAR\n"
       "BEGIN Graphics\nXmtTgtLineStyle 5\nEND Graphics\n",
       0, 1, 5},
      {"BEGIN System\nMonostatic Off\nEND System\n", 0, 0, 2},
      {"BEGIN System\nMonostatic tr\n# Monostatic No\nEND System\n", 1, 0, 2},
      {"BEGIN System\nMonostatic ON\nEND System\nBEGIN SAR\nRangeResMode 1\nEND SAR\n", 1, 1, 2},
  };
  for (const Case& k : cases) {
    QoTRadar* r = R(kR1);
    // 7 is neither yes nor no, so a result of 0 or 1 shows that the reader set the field. The mode
    // 0 and the style 2 are the values expected back when the body leaves those words out.
    r->system->monostatic = 7;
    r->sar->rangeResMode = 0;
    QoTRdrGfx gfx{};
    gfx.xmtTgtStyle = 2;
    r->gfx = &gfx;
    QoErr e;
    LoadText(dir, k.body, e);
    EXPECT_EQ(r->system->monostatic, k.monostatic) << k.body;
    EXPECT_EQ(r->sar->rangeResMode, k.rangeResMode) << k.body;
    EXPECT_EQ(gfx.xmtTgtStyle, k.xmtTgtStyle) << k.body;
    r->gfx = nullptr;
  }
}

TEST_F(RadarObject, GainFileNeedsItsFlagFirst) {
  pyxtest::TempFolder dir;
  // A minimal gain table with two points, which is the count checked after the successful load.
  dir.write("g.ig",
            "pyx.v.4.0\nBEGIN IntegrationGain\nBEGIN PulseData\nNUMPOINTS 2\nGAINDATA\n1 0\n2 3\n"
            "END GAINDATA\nEND PulseData\nEND IntegrationGain\n");
  QoTRadar* r = R(kR1);
  QoErr e;
  // The path comes before the flag, so it is ignored and no table is loaded. Post-load then finds
  // flag 3 with nothing behind it and sets it back to 0.
  LoadText(
      dir,
      "BEGIN SearchTrack\nIntGainFile " + (dir / "g.ig") + "\nIntGainFlag 3\nEND SearchTrack\n", e);
  EXPECT_EQ(r->searchTrack->gainTable, nullptr);
  ExecFirst(kR1.c_str(), QO_LOCAL, "LOADPP", 0, e);
  EXPECT_EQ(r->searchTrack->intGainFlag, 0);  // flag 3 without a table
  // Now the flag comes first. The extra blanks and the carriage return around the path must be
  // stripped, or the file would not be found.
  LoadText(dir,
           "BEGIN SearchTrack\nIntGainFlag 3\nIntGainFile   " + (dir / "g.ig") +
               "  \r\nEND SearchTrack\n",
           e);
  ASSERT_NE(r->searchTrack->gainTable, nullptr);
  EXPECT_EQ(r->searchTrack->gainTable->points->count, 2);
  EXPECT_EQ(r->searchTrack->intGainFlag, 3);
  // a table that cannot be read: 4001 and the perfect integrator
  pyxtest::CapturePosts();
  // The table from the previous load is still attached at this point, so the null pointer below
  // also shows that a failed read drops the old table.
  LoadText(
      dir,
      "BEGIN SearchTrack\nIntGainFlag 3\nIntGainFile " + (dir / "none.ig") + "\nEND SearchTrack\n",
      e);
  EXPECT_EQ(r->searchTrack->gainTable, nullptr);
  EXPECT_EQ(r->searchTrack->intGainFlag, 0);
  EXPECT_FALSE(pyxtest::FirstPosts().empty());
  EXPECT_EQ(pyxtest::FirstPosts().front().code, 4001u);
}

TEST_F(RadarObject, AntennaBlock) {
  pyxtest::TempFolder dir;
  struct Case {
    const char* block;
    bool antenna;
    const char* posted;
  };
  const Case cases[] = {
      {"BEGIN RadarAntenna\n# a comment\nType PencilBeam\nEND RadarAntenna\n", true, nullptr},
      {"BEGIN RadarAntenna\nEND RadarAntenna\n", false, "the RadarAntenna block gives no antenna"},
      {"BEGIN RadarAntenna\nType NoSuchPattern\nEND RadarAntenna\n", false,
       "Unknown Antenna Type: NoSuchPattern"},
  };
  // Posts are captured anew for each case, so a message found below belongs to the block just
  // read.
  for (const Case& k : cases) {
    pyxtest::CapturePosts();
    QoErr e;
    LoadText(dir, std::string("BEGIN System\n") + k.block + "PeakPower 33\nEND System\n", e);
    QoTRadar* r = R(kR1);
    EXPECT_EQ(r->system->antenna != nullptr, k.antenna) << k.block;
    EXPECT_EQ(r->system->peakPower, 33) << k.block;  // the section reads on after the block
    if (k.posted) {
      EXPECT_TRUE(pyxtest::Posted(k.posted)) << k.block;
      // The notice must also name the radar, so that a user with several radars can tell which
      // file is at fault.
      EXPECT_TRUE(pyxtest::Posted(kR1)) << k.block;
    }
    // The first case leaves an antenna on r1, and the next one expects none. Freeing it without
    // clearing the pointer would leave the radar with a dangling one.
    if (r->system->antenna) {
      QoAntennaFree(r->system->antenna, e);
      r->system->antenna = nullptr;
    }
  }
}

TEST_F(RadarObject, GainLossCountIsCheckedAgainstTheBlocks) {
  pyxtest::TempFolder dir;
  QoErr e;
  // Five entries are announced but one block follows: the list ends up with 1 entry, the total is
  // -2 from that block, and the mismatch is posted. The reader meets PeakPower while looking for a
  // second block and must not swallow it.
  LoadText(
      dir,
      "BEGIN System\nNumPostXmtGainLoss 5\nBEGIN GainLoss\nDescription a\nValue -2\nEND GainLoss\n"
      "PeakPower 12\nEND System\n",
      e);
  QoTRadar* r = R(kR1);
  ASSERT_NE(r->system->postXmtGainLoss, nullptr);
  EXPECT_EQ(r->system->postXmtGainLoss->count, 1);
  EXPECT_EQ(r->system->postXmtGainLossTotal, -2);
  EXPECT_EQ(r->system->peakPower, 12);  // the word after the blocks is read as a keyword
  EXPECT_TRUE(pyxtest::Posted("NumPostXmtGainLoss gives 5 entries but 1 GainLoss blocks follow"));
  // A huge count with no blocks at all must not stop the load: the reader still has to reach
  // PeakPower 13.
  LoadText(dir, "BEGIN System\nNumPostXmtGainLoss 2000000000\nPeakPower 13\nEND System\n", e);
  EXPECT_EQ(r->system->peakPower, 13);
}

TEST_F(RadarObject, TransmitterResolution) {
  QoTRadar* r1 = R(kR1);
  QoTRadar* r2 = R(kR2);
  struct Case {
    std::string xmtr;
    bool bistatic;
  };
  // Only another loaded radar can act as transmitter. The failing cases are an object that is not
  // a radar, the radar itself, and a path that does not exist.
  const Case cases[] = {{kR2, true},
                        {kFac, false},
                        {kR1, false},
                        {std::string(kScen) + "/Facility/none/Radar/x", false}};
  for (const Case& k : cases) {
    pyxtest::CapturePosts();
    QoErr e;
    r1->system->monostatic = 0;
    // The radar owns its transmitter path, so the text left by the previous case is freed before a
    // new one is stored.
    QoMMemFree(r1->system->bistaticXmtr, e);
    r1->system->bistaticXmtr = QoUtFileNewText(k.xmtr.c_str());
    ExecFirst(kR1.c_str(), QO_LOCAL, "LOADPP", 0, e);
    EXPECT_EQ(r1->system->monostatic, k.bistatic ? 0 : 1) << k.xmtr;
    // xmtRadar is not reset between cases. The second case therefore starts with the pointer to r2
    // from the first and shows that a failed resolution clears it.
    EXPECT_EQ(r1->system->xmtRadar, k.bistatic ? r2 : nullptr) << k.xmtr;
    EXPECT_EQ(r1->system->bistaticXmtr != nullptr, k.bistatic) << k.xmtr;
    if (!k.bistatic) {
      EXPECT_TRUE(pyxtest::Posted("is not another loaded radar")) << k.xmtr;
    }
  }
  // written only while resolved
  pyxtest::TempFolder dir;
  QoErr e;
  r1->system->monostatic = 0;
  // The last case failed and left this path null, so it can be overwritten without a free.
  r1->system->bistaticXmtr = QoUtFileNewText(kR2.c_str());
  ExecFirst(kR1.c_str(), QO_LOCAL, "LOADPP", 0, e);
  Save(kR1, dir.path(), e);
  EXPECT_NE(pyxtest::TempFolder::read(dir / "r1.rd").find("\t\tBistaticXmtr\t\t" + kR2 + "\n"),
            std::string::npos);

  // two radars naming each other: the notified one falls back to monostatic
  r2->system->monostatic = 0;
  r2->system->bistaticXmtr = QoUtFileNewText(kR1.c_str());
  r2->system->xmtRadar = r1;
  // The notice tells r1 that r2's data changed; the last field carries the instance data of the
  // changed object. r1 already points to r2 from the LOADPP above, which closes the loop.
  QoTRefNotify rn{QO_REF_DATA, 0, reinterpret_cast<QoWord>(r2)};
  ExecFirst(kR1.c_str(), QO_LOCAL, "REFNOTIFY", reinterpret_cast<QoWord>(&rn), e);
  EXPECT_EQ(r1->system->monostatic, 1);
  EXPECT_EQ(r1->system->xmtRadar, nullptr);
  EXPECT_EQ(r1->system->bistaticXmtr, nullptr);

  // a transmitter that lost its own transmitter: 4007
  r1->system->monostatic = 0;
  r1->system->bistaticXmtr = QoUtFileNewText(kR2.c_str());
  r1->system->xmtRadar = r2;
  // r2 is still bistatic but no longer has a transmitter radar, so it cannot serve r1. The same
  // notice as before is sent again and must now give 4007.
  r2->system->xmtRadar = nullptr;
  pyxtest::CapturePosts();
  ExecFirst(kR1.c_str(), QO_LOCAL, "REFNOTIFY", reinterpret_cast<QoWord>(&rn), e);
  EXPECT_EQ(r1->system->monostatic, 1);
  ASSERT_FALSE(pyxtest::FirstPosts().empty());
  EXPECT_EQ(pyxtest::FirstPosts().front().code, 4007u);

  // unloaded transmitter and renamed transmitter
  r1->system->monostatic = 0;
  // A deliberately wrong path: after the rename notice it must read as r2's real path, which shows
  // that the text is rebuilt from the object.
  r1->system->bistaticXmtr = QoUtFileNewText("old/path");
  r1->system->xmtRadar = r2;
  QoTRefNotify ren{QO_REF_RENAME, 0, reinterpret_cast<QoWord>(r2)};
  ExecFirst(kR1.c_str(), QO_LOCAL, "REFNOTIFY", reinterpret_cast<QoWord>(&ren), e);
  EXPECT_STREQ(r1->system->bistaticXmtr, kR2.c_str());
  // Only the notice is sent; r2 itself stays loaded, so its record can still be used below.
  QoTRefNotify un{QO_REF_UNLOAD, 0, reinterpret_cast<QoWord>(r2)};
  ExecFirst(kR1.c_str(), QO_LOCAL, "REFNOTIFY", reinterpret_cast<QoWord>(&un), e);
  EXPECT_EQ(r1->system->monostatic, 1);
  EXPECT_EQ(r1->system->xmtRadar, nullptr);
  // Puts r2 back to monostatic before TearDown. The pointer is cleared after the free so that the
  // text cannot be freed twice.
  r2->system->monostatic = 1;
  QoMMemFree(r2->system->bistaticXmtr, e);
  r2->system->bistaticXmtr = nullptr;
}

TEST_F(RadarObject, SarAndAccessAnswers) {
  QoErr e;
  struct Case {
    const char* radar;
    const char* target;
    int capable;
  };
  const std::string fac = kFac, sat = kSat;
  // With no radar given the answer is 1. r1 on the facility is never capable; r2 is capable
  // against the facility and the scenario, but not against its own satellite or another radar.
  const Case cases[] = {{nullptr, nullptr, 1},         {kR1.c_str(), nullptr, 0},
                        {kR1.c_str(), fac.c_str(), 0}, {kR2.c_str(), fac.c_str(), 1},
                        {kR2.c_str(), sat.c_str(), 0}, {kR2.c_str(), kScen, 1},
                        {kR2.c_str(), kR1.c_str(), 0}};
  for (const Case& k : cases)
    EXPECT_EQ(QoRdrSarCapable(k.radar, k.target, e), k.capable)
        << (k.radar ? k.radar : "-") << " " << (k.target ? k.target : "-");
  // SAR is switched off at post-load on a facility
  R(kR1)->sar->enabled = 1;
  R(kR2)->sar->enabled = 1;
  ExecFirst(kR1.c_str(), QO_LOCAL, "LOADPP", 0, e);
  ExecFirst(kR2.c_str(), QO_LOCAL, "LOADPP", 0, e);
  EXPECT_EQ(R(kR1)->sar->enabled, 0);
  EXPECT_EQ(R(kR2)->sar->enabled, 1);
  const QoWord satData = QoUtGetInstData(kSat.c_str(), e);
  // The candidate is passed as instance data. Another radar is rejected with 1, while the
  // satellite and a null candidate both give 0.
  EXPECT_EQ(
      ExecFirst(kR1.c_str(), QO_LOCAL, "InvalidAccessObject", reinterpret_cast<QoWord>(R(kR2)), e),
      1);
  EXPECT_EQ(ExecFirst(kR1.c_str(), QO_LOCAL, "InvalidAccessObject", satData, e), 0);
  EXPECT_EQ(ExecFirst(kR1.c_str(), QO_LOCAL, "InvalidAccessObject", 0, e), 0);
  // a state for an object that is no target of the radar
  pyxtest::CapturePosts();
  // The satellite is a valid access object, but r1 has no target entry for it, so the answer is 0
  // with error 4008.
  QoTRdrStateReq req{0, satData, 0};
  EXPECT_EQ(ExecFirst(kR1.c_str(), QO_LOCAL, "GetRadarState", reinterpret_cast<QoWord>(&req), e),
            0);
  EXPECT_EQ(e, 4008u);
}

TEST_F(RadarObject, TargetsAndSamples) {
  QoTRadar* r = R(kR1);
  QoErr e;
  // entries with hand-made tables: the radar on the equator, a target 100 km above it
  auto entry = [&](const std::string& path) {
    auto* t = QoMMemNew<QoTRdrTarget>(e);
    t->target = QoUtGetInstData(path.c_str(), e);
    t->samples = QoUtListCreate(QoRdrSampleFree, QoRdrSampleCompare, QO_LIST_SORTED, e);
    // Both tables are built alike: one position of three doubles, marked as owned by the table.
    // Going through the addresses of the pointers lets one loop fill both fields.
    for (QoTIvDynStateData** d : {&t->radarTables, &t->targetTables}) {
      *d = QoMMemNew<QoTIvDynStateData>(e);
      (*d)->posCount = 1;
      (*d)->positions = static_cast<double*>(QoMMemAlloc(3, sizeof(double), e));
      (*d)->ownsPositions = 1;
      (*d)->centralBody = QoAsCbGetDefault(e);
    }
    // Only x is set, so y and z must match in both tables. The target's x is 6478137 against
    // 6378137, which gives the range of 100000 checked below.
    t->radarTables->positions[0] = t->targetTables->positions[0] = 6378137.0;
    t->targetTables->positions[0] += 1e5;
    // Two separate sample sets, 0 to 50 and 100 to 150, so each entry starts with a count of 2.
    for (double start : {0.0, 100.0}) {
      auto* s = QoMMemNew<QoTRdrSampleSet>(e);
      s->start = start;
      s->stop = start + 50;
      s->step = 10;
      QoUtListAddEntry(s, t->samples, e);
    }
    // The radar's target list takes the entry here. The returned pointer is only borrowed and must
    // not be used once a notice has dropped the entry.
    QoRdrAddTarget(r, t, e);
    return t;
  };
  QoTRdrTarget* a = entry(kSat);
  QoTRdrTarget* b = entry(kFac);
  QoTRdrStateReq req{0, a->target, 0};
  // The returned state is the caller's to free with QoRdrStateFree. Its targetTables pointer is
  // the entry's own table, so the entry must outlive the state and still be intact after the free.
  auto* st = reinterpret_cast<QoTRdrState*>(
      ExecFirst(kR1.c_str(), QO_LOCAL, "GetRadarState", reinterpret_cast<QoWord>(&req), e));
  ASSERT_EQ(e, 0u);
  ASSERT_NE(st, nullptr);
  EXPECT_NEAR(st->rcvGeom->range, 1e5, 1e-6);
  EXPECT_EQ(st->targetTables, a->targetTables);
  QoRdrStateFree(st, e);
  // only the kept target's samples survive, and its entry stays in the list
  QoRdrInvalidateSamples(kR1.c_str(), r, b->target, e);
  EXPECT_EQ(a->samples->count, 0);
  EXPECT_EQ(b->samples->count, 2);
  EXPECT_EQ(r->targets->count, 2);
  // a kept target without an entry empties every entry
  QoRdrInvalidateSamples(kR1.c_str(), r, 12345, e);
  EXPECT_EQ(b->samples->count, 0);
  // a data change of a target drops its entry
  QoTRefNotify rn{QO_REF_DATA, 0, a->target};
  ExecFirst(kR1.c_str(), QO_LOCAL, "REFNOTIFY", reinterpret_cast<QoWord>(&rn), e);
  EXPECT_EQ(r->targets->count, 1);
  // An unload notice drops the entry just as a data change does, which takes the list from 1 to 0.
  QoTRefNotify un{QO_REF_UNLOAD, 0, b->target};
  ExecFirst(kR1.c_str(), QO_LOCAL, "REFNOTIFY", reinterpret_cast<QoWord>(&un), e);
  EXPECT_EQ(r->targets->count, 0);
}

}  // namespace

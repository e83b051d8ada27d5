// The scenario's KELM extension: the fresh block, its reader (at signs, the KelmDir prefix,
// edits, sigmas, older files), the reference epoch, the propagation inputs, names by
// tracking ID, the database check and the control cards of a pass.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "OdWorld.h"
#include "addons/od/QoODRead.h"
#include "addons/od/engine/QoODTypes.h"
#include "core/QoMMem.h"

namespace {

using odtest::kSc;
using odtest::World;

class ScOD : public World {};

// The buffer holds 64 characters including the terminator and longer output would be cut off. The
// longest value here, the Earth's GM, needs about 16.
std::string Fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

// Compares the whole saved block of an untouched scenario as text, so a changed default, keyword,
// order or blank shows up.
TEST_F(ScOD, FreshBlockLineByLine) {
  QoErr e = 0;
  QoTAsCentBody* earth = QoAsCbFind("Earth", e);
  ASSERT_NE(earth, nullptr);
  // Taken from the loaded Earth and not written as literals, so the expected text follows the body
  // data in use.
  const double gm = QoAsCbGetGm(earth, e), re = QoAsCbGetRefDistance(earth, e),
               f = QoAsCbGetFlattening(earth, e);
  const std::string in = "        ";
  // GM is written in km^3/s^2 and kept in m^3/s^2, hence the division by 1e9: 3.986004418e14
  // becomes 398600.441800000. The flattening is written as its inverse.
  std::string expected =
      in + "MintimebtPasses       1800\n" + in + "GlobalConvCrit        2\n" + in +
      "GlobalMinIter         1\n" + in + "GlobalMaxIter         9\n" + in +
      "ArcEdSigMult          3.500000\n" + in + "ArcIRMS               200.000000\n" + in +
      "ArcConvCrit           2\n" + in + "ArcMinIter            4\n" + in +
      "ArcMaxIter            9\n" + in + "ArcMax1globalIter     19\n" + in +
      "IterationCntl         Automatic\n" + in + "IntegrationStepSize   60.000000\n" + in +
      "EstimateGM            False\n" + in + "GMValue               " + Fmt("%.9f", gm / 1e9) +
      "\n" + in + "GMSigma               0.000000000\n" + in + "SemiMajorAxis         " +
      Fmt("%f", re) + "\n" + in + "InvFlatCoef           " + Fmt("%.9f", 1 / f) + "\n";
  // The block writes the bodies in the order of the scenario's thirdBody array, which is not the
  // order of the force model page. By default just the first two, Sun and Moon, are on.
  const char* bodies[10] = {"Sun",   "Moon",   "Mars",   "Venus",   "Mercury",
                            "Pluto", "Uranus", "Saturn", "Jupiter", "Neptune"};
  for (int i = 0; i < 10; ++i) {
    // Keywords are padded to 22 characters: "SunPert" has 7 and gets 15 blanks.
    std::string k = std::string(bodies[i]) + "Pert";
    expected += in + k + std::string(22 - k.size(), ' ') + (i < 2 ? "True" : "False") + "\n";
  }
  expected += in + "MaxDegree             12\n" + in + "MaxOrder              12\n";
  expected += in + "FluxFile              " + engine + "/env_data/tables.dat\n";
  expected += in + "JPLFile               " + engine + "/env_data/ephem.dat\n";
  expected += in + "GeoFile               " + engine + "/env_data/gemt1.gco\n";
  expected += in + "KelmDirectory         " + engine + "\n";
  expected += in + "TrkDataDirectory      " + engine + "/trk_data\n";
  expected += in + "CleanupFlag           True\n" + in + "KelmMessages          True\n";
  for (const char* s :
       {"TDMaxObs              1000", "TDMaxPB               168", "TDMaxMB               1000",
        "TDMaxDR               300", "VOMaxObs              1000", "VOIntSteps            31",
        "BDMaxSD               20", "BDMaxDR               2"})
    expected += in + s + "\n";
  EXPECT_EQ(Saved(kSc), expected);
  // The expected text was built from this same GM, so a wrong body constant would pass the
  // comparison above. This catches it.
  EXPECT_NEAR(gm, 3.986004418e14, 1e6);
}

TEST_F(ScOD, PathsAtSignsAndTheKelmDirPrefix) {
  // The order of lines matters. The first File line stands before KelmDirectory, so its KelmDir
  // prefix becomes the configured engine folder, while FluxFile comes after and gets /data dir. An
  // at sign in the file stands for a blank in the path. The second KelmDirectory uses the prefix
  // itself and changes nothing.
  Load(kSc,
       "        File         KelmDir/trk_data/my@file.trk      3\n"
       "        File         /abs/x.trk      1\n"
       "        Format1 2\n"
       "        Format7 5\n"
       "        KelmDirectory         /data@dir\n"
       "        FluxFile              KelmDir/env/flux.dat\n"
       "        ScratchDirectory      /tmp/my@scratch\n"
       "        MaxDegree             20\n"
       "        KelmDirectory         KelmDir/ignored\n"
       "END KELM\n"
       "        MaxOrder              3\n");
  QoTODScenario* sc = Sc();
  QoErr le = 0;
  ASSERT_EQ(QoUtListNumEntries(sc->trkFiles, le), 2);
  QoErr e = 0;
  auto* f1 = static_cast<QoTODTrkFile*>(QoUtListGetNthEntry(1, sc->trkFiles, e));
  auto* f2 = static_cast<QoTODTrkFile*>(QoUtListGetNthEntry(2, sc->trkFiles, e));
  EXPECT_EQ(std::string(f1->name), engine + "/trk_data/my file.trk");
  // The File line gave format 3, and the later Format1 line replaced it for the first file.
  EXPECT_EQ(f1->format, 2);
  EXPECT_EQ(std::string(f2->name), "/abs/x.trk");
  EXPECT_EQ(f2->format, 1);  // Format7 names no file: nothing changes
  EXPECT_STREQ(sc->kelmDir, "/data dir");
  EXPECT_STREQ(sc->fluxFile, "/data dir/env/flux.dat");
  EXPECT_STREQ(sc->scratchDir, "/tmp/my scratch");
  EXPECT_EQ(sc->maxDegree, 20);
  EXPECT_EQ(sc->maxOrder, 12) << "reading stops at the block's END";
  // the file names data folders; the programs still come from the configured engine
  EXPECT_EQ(QoODEngineDir(), engine);
  const std::string saved = Saved(kSc);
  // Saving writes the resolved path without the KelmDir prefix and turns blanks back into at
  // signs. Position 0 also fixes that the tracking files open the block.
  EXPECT_EQ(saved.find("        File         " + engine + "/trk_data/my@file.trk      2\n"), 0u);
  EXPECT_NE(saved.find("        KelmDirectory         /data@dir\n"), std::string::npos);
  EXPECT_NE(saved.find("        ScratchDirectory      /tmp/my@scratch\n"), std::string::npos);
}

TEST_F(ScOD, EditsAndSigmasAndLoadingTwice) {
  // Two edits and three sigmas, of which one edit and two sigmas survive: the edit with MeasId -1
  // and the sigma with MeasType 0 are dropped. The kept edit has no MeasId line and therefore
  // takes type 0.
  const std::string body =
      "        BEGINTrkDataEdit\n            MeasId        -1\n            VehName       s1\n      "
      "  ENDTrkDataEdit\n"
      "        BEGINTrkDataEdit\n            VehName       s1\n"
      "            StartTime       1 Jul 2007 13:00:00.00\n            StopTime        1 Jul 2007 "
      "14:00:00.00\n"
      "        ENDTrkDataEdit\n"
      "        BEGINObsSigmas\n            MeasType        17\n            VehicleName     s1\n"
      "            FacilityName    f1\n            SigmaNormEq     1.0\n            SigmaDataEd    "
      " 2.0\n"
      "        ENDObsSigmas\n"
      "        BEGINObsSigmas\n            MeasType        0\n        ENDObsSigmas\n"
      "        BEGINObsSigmas\n            MeasType        51\n            SigmaNormEq     5.0\n   "
      "     ENDObsSigmas\n"
      "END KELM\n";
  Load(kSc, body);
  QoTODScenario* sc = Sc();
  QoErr e = 0;
  ASSERT_EQ(QoUtListNumEntries(sc->edits, e), 1);
  auto* ed = static_cast<QoTODTrkEdit*>(QoUtListGetNthEntry(1, sc->edits, e));
  EXPECT_EQ(ed->measType, 0);
  EXPECT_STREQ(ed->vehicle, "s1");
  // No FacName line leaves the name null, which the save writes out as ALL.
  EXPECT_EQ(ed->facility, nullptr);
  // Times are seconds from the scenario epoch, 1 Jul 2007 12:00, so 13:00 is 3600.
  EXPECT_DOUBLE_EQ(ed->start, 3600.0);
  EXPECT_DOUBLE_EQ(ed->stop, 7200.0);
  ASSERT_EQ(QoUtListNumEntries(sc->sigmas, e), 2);
  auto* s = static_cast<QoTODObsSigma*>(QoUtListGetNthEntry(1, sc->sigmas, e));
  // Type 17 is an angle, written in degrees and kept in radians. Type 51 below is kept as the
  // plain number 5.
  EXPECT_DOUBLE_EQ(s->normalEq, 0.017453292519943295);
  EXPECT_DOUBLE_EQ(s->dataEdit, 2 * 0.017453292519943295);
  EXPECT_DOUBLE_EQ(static_cast<QoTODObsSigma*>(QoUtListGetNthEntry(2, sc->sigmas, e))->normalEq,
                   5.0);
  const std::string saved = Saved(kSc);
  EXPECT_NE(
      saved.find(
          "        BEGINTrkDataEdit\n            MeasId        0\n            VehName       s1\n"
          "            FacName       ALL\n            StartTime       1 Jul 2007 13:00:00.00\n"),
      std::string::npos)
      << saved.substr(0, 400);
  // Back in degrees, so the same 1 and 2 as in the input appear.
  EXPECT_NE(
      saved.find(
          "            MeasType        17\n            VehicleName     s1\n            "
          "FacilityName    f1\n"
          "            SigmaNormEq     1.000000e+00\n            SigmaDataEd     2.000000e+00\n"),
      std::string::npos);
  // A load appends to the lists and never replaces them: one edit becomes two, and two sigmas
  // become four.
  Load(kSc, body);
  EXPECT_EQ(QoUtListNumEntries(sc->edits, e), 2);
  EXPECT_EQ(QoUtListNumEntries(sc->sigmas, e), 4);
}

TEST_F(ScOD, OlderFilesTranslateTheirMeasurementTypes) {
  // Sigmas and edits are translated by separate tables. Old code 17 stays 17 in a sigma but
  // becomes 19 in an edit, and 46 keeps its sigma as 60 while its edit is dropped. For edits 0 is
  // a real type, the one for all measurements, so only -1 marks a dropped one.
  struct Case {
    int old, sigma, edit;  // 0: the sigma is dropped, -1: the edit is dropped
  } cases[] = {{17, 17, 19}, {22, 22, 40}, {26, 40, 44}, {32, 46, 50}, {35, 49, 53},
               {40, 54, 58}, {46, 60, -1}, {23, 0, 41},  {1, 0, 0},    {16, 0, 17},
               {18, 18, 21}, {60, 0, -1},  {-1, 0, -1}};
  for (const Case& c : cases) {
    QoErr e = 0;
    QoTODScenario* sc = Sc();
    // Loading appends, so without this each case would still see the entries of the one before.
    if (sc->sigmas) QoUtListClear(sc->sigmas, e);
    if (sc->edits) QoUtListClear(sc->edits, e);
    // The version passed as the third argument is what makes the reader translate. The loads
    // without one keep their codes as written.
    Load(kSc,
         "BEGINObsSigmas\nMeasType " + std::to_string(c.old) +
             "\nENDObsSigmas\nBEGINTrkDataEdit\nMeasId " + std::to_string(c.old) +
             "\nENDTrkDataEdit\nEND KELM\n",
         "pyx.v.2.1");
    const int32_t ns = QoUtListNumEntries(sc->sigmas, e), ne = QoUtListNumEntries(sc->edits, e);
    EXPECT_EQ(ns, c.sigma ? 1 : 0) << c.old;
    if (ns) {
      EXPECT_EQ(static_cast<QoTODObsSigma*>(QoUtListGetNthEntry(1, sc->sigmas, e))->measType,
                c.sigma)
          << c.old;
    }
    // The test is for 0 or more and not for non-zero, because old code 1 gives an edit of type 0
    // that must exist.
    EXPECT_EQ(ne, c.edit >= 0 ? 1 : 0) << c.old;
    if (ne) {
      EXPECT_EQ(static_cast<QoTODTrkEdit*>(QoUtListGetNthEntry(1, sc->edits, e))->measType, c.edit)
          << c.old;
    }
  }
}

// Counts the systems with code 11 in the Earth's list, to show that a new epoch changes the
// existing system and adds no second one.
int CountCode11() {
  QoErr e = 0;
  QoTList* l = QoAsCbGetCoordSysList(QoAsCbFind("Earth", e), e);
  int n = 0;
  for (int32_t i = 1; i <= QoUtListNumEntries(l, e); ++i)
    n += static_cast<QoTAsCoordSys*>(QoUtListGetNthEntry(i, l, e))->code == 11;
  return n;
}
// Gives the first system with code 11, or null if there is none. The pointer belongs to the
// Earth's list.
const QoTAsCoordSys* Code11() {
  QoErr e = 0;
  QoTList* l = QoAsCbGetCoordSysList(QoAsCbFind("Earth", e), e);
  for (int32_t i = 1; i <= QoUtListNumEntries(l, e); ++i) {
    auto* c = static_cast<QoTAsCoordSys*>(QoUtListGetNthEntry(i, l, e));
    if (c->code == 11) return c;
  }
  return nullptr;
}

TEST_F(ScOD, ReferenceEpochGivesEarthOneTrueOfRefDate) {
  ASSERT_EQ(Sc()->refDate, nullptr);
  QoErr e = 0;
  // Asking for the epoch is what creates it: the scenario has no reference date before, and
  // afterwards it has one equal to the scenario epoch. The returned word is the address of a
  // double.
  auto* ep = reinterpret_cast<const double*>(ExecFirst(kSc, QO_LOCAL, "GetRefEpoch", 0, e));
  ASSERT_NE(ep, nullptr);
  EXPECT_EQ(*ep, 0.0);
  EXPECT_EQ(QoODEpSecToUtcg(0.0), Sc()->refDate);
  const QoTAsCoordSys* c = Code11();
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->name, "TrueOfRefDate");
  EXPECT_EQ(c->epoch, 0.0);
  EXPECT_EQ(c->inertial, 1);
  EXPECT_EQ(c->epochSettable, 0);
  EXPECT_EQ(c->hasEpoch, 1);
  QoODSetText(Sc()->refDate, "2 Jul 2007 12:00:00.00");
  // Writing the text alone changes no coordinate system. This message applies it: 2 Jul 12:00 is
  // one day after the epoch, 86400 s.
  ExecFirst(kSc, QO_LOCAL, "SetRefEpoch", 0, e);
  EXPECT_EQ(Code11()->epoch, 86400.0);
  EXPECT_EQ(CountCode11(), 1);
  // a ReferenceDate line applies itself; a line that is no date changes nothing
  Load(kSc, "        ReferenceDate         3 Jul 2007 12:00:00.00\nEND KELM\n");
  // Two days after the epoch, and no SetRefEpoch was sent by the test.
  EXPECT_EQ(Code11()->epoch, 172800.0);
  Load(kSc, "        ReferenceDate         tomorrow-ish\nEND KELM\n");
  // A refused line leaves both the text and the epoch derived from it as they were.
  EXPECT_STREQ(Sc()->refDate, "3 Jul 2007 12:00:00.00");
  EXPECT_EQ(*reinterpret_cast<const double*>(ExecFirst(kSc, QO_LOCAL, "GetRefEpoch", 0, e)),
            172800.0);
}

TEST_F(ScOD, PropagationInputsAndTheirExclusionFlags) {
  QoTODScenario* sc = Sc();
  for (int i = 0; i < 10; ++i) sc->thirdBody[i] = 0;
  sc->thirdBody[1] = sc->thirdBody[2] = 1;  // Moon and Mars
  // Four different numbers, so that a swapped position in the sizes array would be noticed.
  sc->voMaxObs = 11, sc->voIntSteps = 12, sc->bdMaxSD = 13, sc->bdMaxDR = 14;
  QoTODPropRequest r{};
  QoErr e = 0;
  ExecFirst(kSc, QO_LOCAL, "KelmPropInputs", reinterpret_cast<QoWord>(&r), e);
  EXPECT_EQ(e, 0u);
  // The request holds exclusions, the reverse of the scenario's switches: the two bodies that are
  // on get 0 and the other eight get 1.
  const int32_t want[10] = {1, 0, 0, 1, 1, 1, 1, 1, 1, 1};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(r.exclude[i], want[i]) << i;
  ASSERT_NE(r.sizes, nullptr);
  EXPECT_EQ(r.sizes[0], 11);
  EXPECT_EQ(r.sizes[3], 14);
  EXPECT_STREQ(r.kelmDir, engine.c_str());
  EXPECT_EQ(r.maxDegree, 12);
  ASSERT_NE(r.scratchDir, nullptr);
  // the default scratch folder is a private one, made for this scenario
  struct stat st;
  ASSERT_EQ(::stat(r.scratchDir, &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // Just the owner may read, write or enter the folder.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A result of 0 from rfind with start 0 means that the path begins with the temporary folder.
  EXPECT_EQ(std::string(r.scratchDir).rfind(QoUtGetTempDir(e), 0), 0u);
  // The request holds memory of its own, such as the sizes, which must be released by this call
  // after use.
  QoODFreePropRequest(&r);
  // The argument is the address of the request, so a null one is refused with -1.
  ExecFirst(kSc, QO_LOCAL, "KelmPropInputs", 0, e);
  EXPECT_EQ(e, static_cast<QoErr>(-1));
}

TEST_F(ScOD, NamesByTrackingId) {
  for (const char* f : {"fa", "fb", "fc"}) Make("Facility", f);
  Make("Satellite", "s1");
  Ext<QoTODFacility>(Path("Facility", "fa"))->trackingId = 5;
  Ext<QoTODFacility>(Path("Facility", "fb"))->trackingId = 7;
  Ext<QoTODFacility>(Path("Facility", "fc"))->trackingId = 7;
  Ext<QoTODVehicle>(Path("Satellite", "s1"))->trackingId = 7;
  // Two facilities share ID 7 and the one made first, fb, is returned. Satellite s1 has the same
  // ID, which shows that facilities and vehicles are searched separately. An unknown ID is no
  // error and gives an empty name.
  struct Case {
    const char* msg;
    int32_t id;
    const char* name;
  } cases[] = {{"FacNameByID", 7, "fb"},
               {"FacNameByID", 5, "fa"},
               {"FacNameByID", 9, ""},
               {"VehNameByID", 7, "s1"},
               {"VehNameByID", 5, ""}};
  for (const Case& c : cases) {
    QoErr e = 0;
    // The ID is passed by address and the result is the address of the name.
    auto* n = reinterpret_cast<const char*>(
        ExecFirst(kSc, QO_LOCAL, c.msg, reinterpret_cast<QoWord>(&c.id), e));
    EXPECT_EQ(e, 0u) << c.msg << c.id;
    EXPECT_STREQ(n, c.name) << c.msg << c.id;
  }
  QoErr e = 0;
  ExecFirst(kSc, QO_LOCAL, "FacNameByID", 0, e);
  EXPECT_EQ(e, static_cast<QoErr>(-1));
  EXPECT_EQ(QoODGetFacTrackingId(kSc, "fa"), 5);
  // "ALL" is no object name, so it gives 0, the same as a name that does not exist.
  EXPECT_EQ(QoODGetFacTrackingId(kSc, "ALL"), 0);
  EXPECT_EQ(QoODGetSatTrackingId(kSc, "s1"), 7);
  EXPECT_EQ(QoODGetSatTrackingId(kSc, "nobody"), 0);
}

TEST_F(ScOD, DatabaseFilesAreChecked) {
  QoTODScenario* sc = Sc();
  const std::string ok = root + "/ok.dat";
  apptest::WriteFile(ok, "x");
  // The files are checked in the order flux, ephemeris, geopotential, and the first failure
  // decides the code. With just the flux file present the last two are both missing, and the
  // answer is the ephemeris code 529.
  struct Case {
    bool flux, eph, geo;
    int code;
  } cases[] = {{true, false, false, 529},
               {false, true, true, 528},
               {true, true, false, 530},
               {true, true, true, 0}};
  for (const Case& c : cases) {
    // The names none1 to none3 are never created, so each of them stands for a missing file.
    QoODSetText(sc->fluxFile, c.flux ? ok : root + "/none1");
    QoODSetText(sc->ephemFile, c.eph ? ok : root + "/none2");
    QoODSetText(sc->geoFile, c.geo ? ok : root + "/none3");
    QoErr e = 0;
    EXPECT_EQ(ExecFirst(kSc, QO_LOCAL, "VerifyDBFiles", 0, e), c.code);
    // The same code is returned as the result and as the error.
    EXPECT_EQ(e, static_cast<QoErr>(c.code));
  }
}

}  // namespace

// Runs of our own engine programs (tools/odengine) through the system's run functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "../../pages/PageKit.h"
#include "OdEngineWorld.h"
#include "OdWorld.h"
#include "addons/od/QoODRead.h"
#include "addons/od/QoScOD.h"
#include "addons/od/QoVeODProp.h"
#include "core/QoMMem.h"
#include "core/QoRmtMsg.h"
#include "objects/vehicles/QoVehicle.h"
#include "time/QoUtDate.h"
#include "units/QoDbUnitsBlock.h"

namespace {

using odtest::World;

class EngineRun : public odtest::EngineWorld {
 protected:
  std::string envData;
  std::vector<std::string> texts;  // the request's texts live here
  void SetUp() override {
    EngineWorld::SetUp();
    envData = std::string(PYX_ODENGINE_DIR) + "/env_data/";
  }
  char* T(const std::string& s) {
    texts.push_back(s);
    return texts.back().data();
  }
  // The scenario's database files from our engine folder, and the scratch folder.
  void UseEngineData() {
    QoTODScenario* sc = Sc();
    QoODSetText(sc->fluxFile, envData + "tables.dat");
    QoODSetText(sc->ephemFile, envData + "ephem.dat");
    QoODSetText(sc->geoFile, envData + "gemt1.gco");
    QoODSetText(sc->scratchDir, scratch);
  }
  // The KELM state command on a satellite: a J2000 state at 12:00, from 12:00 to the stop.
  static std::string Kelm(const std::string& path, const std::string& stop, QoErr& e) {
    QoTUnitsRec u{};
    u.distUnit = 3, u.timeUnit = 40, u.dateUnit = 305, u.angleUnit = 60;
    std::string text = "KELM \"1 Jul 2007 12:00:00.00\" \"" + stop +
                       "\" 60 J2000 \"1 Jul 2007 12:00:00.00\" 7000000 0 0 0 6000 4500";
    QoTODStateCommand c{1, &u, text.data()};
    e = 0;
    auto* said = reinterpret_cast<const char*>(
        ExecFirst(path.c_str(), QO_LOCAL, "SetStateKelm", reinterpret_cast<QoWord>(&c), e));
    return said ? said : "";
  }
  // A request for the reference orbit: point mass and J2 only, the state true of the
  // reference date.
  QoTODPropRequest Request(const double state[6]) {
    texts.reserve(64);
    QoTODPropRequest r{};
    r.trackingId = 1001;
    r.scratchDir = T(scratch);
    r.fluxFile = T(envData + "tables.dat");
    r.ephemFile = T(envData + "ephem.dat");
    r.geoFile = T(envData + "gemt1.gco");
    r.maxDegree = 2;
    r.maxOrder = 0;
    r.vehMaxDegree = 2;
    r.gm = 3.986004418e14;
    r.sma = 6378137.0;
    r.invFlat = 298.257223563;
    for (int32_t& x : r.exclude) x = 1;
    r.refDate = T("1 Jul 2007 00:00:00.00");
    r.epochText = T("1 Jul 2007 12:00:00.00");
    r.startText = T("1 Jul 2007 12:00:00.00");
    r.endText = T("2 Jul 2007 12:00:00.00");
    r.cardValues[0] = 1;
    for (int i = 0; i < 6; ++i) r.initState[i] = state[i];
    r.area = 1.0;
    r.mass = 1000.0;
    r.integStep = r.outStep = 60.0;
    return r;
  }
};

struct Table {
  double state[6];
  std::vector<std::vector<double>> rows;
};
Table Reference() {
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/od/engine_propagation.txt");
  Table t{};
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    if (line.rfind("state", 0) == 0) {
      std::string w;
      s >> w;
      for (double& x : t.state) s >> x;
      continue;
    }
    std::vector<double> row(7);
    for (double& x : row) s >> x;
    t.rows.push_back(row);
  }
  return t;
}

// A day of the engine's propagation beside the scipy integration of the same force model.
TEST_F(EngineRun, PropagationMatchesTheReferenceIntegration) {
  const Table ref = Reference();
  ASSERT_EQ(ref.rows.size(), 1441u);
  QoTODPropRequest r = Request(ref.state);
  int32_t count = 0;
  double *times = nullptr, *pos = nullptr, *vel = nullptr;
  QoTODError err{};
  const int32_t code = KELMXPGenerateEphemeris(&r, &count, &times, &pos, &vel, &err);
  ASSERT_EQ(code, 0) << err.text;
  ASSERT_EQ(count, 1441);
  QoErr e = 0;
  QoTUtDate d{2007, 6, 0, 12, 0, 0, nullptr, 0};
  const double start = QoUtDateCalToEpSec(&d, e);
  double worst = 0, worstV = 0;
  for (int32_t i = 0; i < count; ++i) {
    const std::vector<double>& row = ref.rows[size_t(i)];
    EXPECT_NEAR(times[i] - start, row[0], 1e-4) << i;
    double dr = 0, dv = 0;
    for (int c = 0; c < 3; ++c) {
      dr += std::pow(pos[3 * i + c] - row[1 + c], 2);
      dv += std::pow(vel[3 * i + c] - row[4 + c], 2);
    }
    worst = std::max(worst, std::sqrt(dr));
    worstV = std::max(worstV, std::sqrt(dv));
  }
  EXPECT_LT(worst, 1.0) << "metres, the largest distance over the day";
  EXPECT_LT(worstV, 1e-3) << "m/s";
  std::printf("largest difference over the day: %.4f m, %.6f m/s\n", worst, worstV);
  QoErr fe = 0;
  QoMMemFree(times, fe);
  QoMMemFree(pos, fe);
  QoMMemFree(vel, fe);
}

}  // namespace

namespace {

// The formatting run over tracking files of the engine's own format.
class Formatting : public EngineRun {
 protected:
  std::string trk;
  void SetUp() override {
    EngineRun::SetUp();
    trk = root + "/trk";
    std::filesystem::create_directories(trk);
  }
  // A file of n measurements a minute apart from 1 Jul 2007 12:mm, station sta, satellite
  // 1001, cycling through the four types.
  std::string TrackFile(const std::string& name, int sta, int first, int n) {
    std::ofstream f(trk + "/" + name);
    f << "# satellite station code value\n";
    static const int kCodes[4] = {51, 52, 17, 18};
    for (int i = 0; i < n; ++i) {
      char line[160];
      std::snprintf(line, sizeof line, "2007-07-01 12:%02d:%09.6f 1001 %d %d %.6f\n", first + i,
                    0.5 * i, sta, kCodes[i % 4], 1000.0 + i);
      f << line;
    }
    return trk + "/" + name;
  }
  // Scenario settings from block lines (files, edits), then RUNTDF.
  const QoTODError* Run(const std::string& block) {
    Load(odtest::kSc, block + "END KELM\n");
    UseEngineData();
    return odtest::RemoteCall("UiRunTDFIPC", "KELM", "RUNTDF");
  }
  std::vector<std::string> Lines(const std::string& name) {
    std::vector<std::string> out;
    std::ifstream f(scratch + "/" + name);
    for (std::string l; std::getline(f, l);) out.push_back(l);
    return out;
  }
  static std::vector<int32_t> Ids(const QoTODIdNode* n) {
    std::vector<int32_t> v;
    for (; n; n = n->next) v.push_back(n->value);
    return v;
  }
};

TEST_F(Formatting, SevenFilesMakeTwoBatchesAndOneMergedFile) {
  std::string block;
  for (int i = 0; i < 7; ++i)
    block += "File " + TrackFile("t" + std::to_string(i) + ".trk", 11 + i % 3, 5 * i, 4) + " 3\n";
  // one edit: elevations are deleted at every time; a second for a type the measurement
  // table lacks keeps its code (60) rather than deleting every type
  block += "BEGINTrkDataEdit\nMeasId 18\nFacName ALL\nENDTrkDataEdit\n";
  block += "BEGINTrkDataEdit\nMeasId 60\nENDTrkDataEdit\n";
  const QoTODError* r = Run(block);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->code, 0) << r->text;
  QoTODTdfRun run;
  int32_t me = 0;
  KELMXPMakeTDFRun(odtest::kSc, Sc(), &run, &me);
  ASSERT_EQ(run.edits.size(), 2u);
  EXPECT_EQ(run.edits[1].measurement, 60);
  EXPECT_FALSE(run.edits[1].window) << "an edit without a window holds at every time";
  // two batches: six files, then one; the merge list names both
  EXPECT_EQ(Lines("merge_df.in"), (std::vector<std::string>{"\"" + scratch + "/KELM_TDF.b1\"",
                                                            "\"" + scratch + "/KELM_TDF.b2\""}));
  const std::vector<std::string> merged = Lines("merged.df");
  ASSERT_FALSE(merged.empty());
  // every elevation was deleted: 7 files of 4 minus their one elevation
  EXPECT_EQ(merged.size(), 1u + 7u * 3u);
  for (size_t i = 2; i < merged.size(); ++i)
    EXPECT_LE(merged[i - 1].substr(0, 26), merged[i].substr(0, 26)) << "time order";
  for (const std::string& l : merged) EXPECT_EQ(l.find(" 18 "), std::string::npos) << l;
  const QoTODTrkSumm* s = Sc()->trkSumm;
  ASSERT_TRUE(s);
  EXPECT_EQ(Ids(s->satellites), (std::vector<int32_t>{1001}));
  EXPECT_EQ(Ids(s->stations), (std::vector<int32_t>{11, 12, 13}));
  EXPECT_EQ(Ids(s->measurements), (std::vector<int32_t>{51, 52, 17}));
  EXPECT_STREQ(s->earliest, " 1 Jul 2007 12:00:00.00");
  EXPECT_STREQ(s->latest, " 1 Jul 2007 12:32:01.00");
  // passes numbered on across the batches
  int n = 0, last = 0;
  for (const QoTODTrkBlock* el = s->elements; el; el = el->next, ++n) {
    EXPECT_GT(el->number, last);
    last = el->number;
  }
  EXPECT_EQ(n, last);
  EXPECT_GE(n, 3);
}

TEST_F(Formatting, FailuresSayWhatFailed) {
  struct Case {
    const char* what;
    std::string block;
    int32_t code;
    const char* text;
  } cases[] = {
      {"no files: nothing runs", "", -1, "\nNo tracking data files selected\n"},
      {"a format this engine does not read", "File " + TrackFile("a.trk", 11, 0, 4) + " 0\n", 511,
       "\nError: TRAKOR terminated. Please see file"},
      {"a line that is no measurement",
       "File " + TrackFile("b.trk", 11, 0, 4) + " 3\nFile " + trk + "/bad.trk 3\n", 511,
       "\nError: TRAKOR terminated. Please see file"},
      {"a missing file: nothing runs", "File " + trk + "/none.trk 3\n", -1,
       "\nThe Tracking Data File is not valid:\n"},
  };
  std::ofstream(trk + "/bad.trk") << "2007-07-01 12:00:00 1001 11 99 5.0\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QoErr e = 0;
    if (Sc()->trkFiles) QoUtListDelete(Sc()->trkFiles, e);
    Sc()->trkFiles = nullptr;
    const QoTODError* r = Run(c.block);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->code, c.code) << r->text;
    EXPECT_EQ(std::string(r->text).substr(0, std::strlen(c.text)), c.text);
    EXPECT_EQ(Sc()->trkSumm, nullptr) << "a failed run leaves no summary";
  }
  // a run whose files could not all be merged is refused before any program runs
  std::string many;
  const std::string one = TrackFile("m.trk", 11, 0, 1);
  for (int i = 0; i < 6 * 50 + 1; ++i) many += "File " + one + " 3\n";
  QoErr e = 0;
  QoUtListDelete(Sc()->trkFiles, e);
  Sc()->trkFiles = nullptr;
  std::filesystem::remove(scratch + "/filist.df");
  const QoTODError* r = Run(many);
  EXPECT_EQ(r->code, 105);
  EXPECT_NE(std::string(r->text).find("at most 50 batches"), std::string::npos) << r->text;
  EXPECT_FALSE(std::filesystem::exists(scratch + "/filist.df"));
}

}  // namespace

namespace {

// A satellite's KELM path through the engine with the scenario's default force model
// (degree 12, Sun and Moon): the table reaches the stop exactly, in the Fixed frame.
TEST_F(EngineRun, KelmPathPropagatesThroughTheEngine) {
  const std::string sat = Make("Satellite", "s1");
  auto* od = Ext<QoTODVehicle>(sat);
  ASSERT_TRUE(od);
  od->trackingId = 1001;
  UseEngineData();
  QoErr e = 0;
  ASSERT_EQ(Kelm(sat, "1 Jul 2007 13:30:30.00", e), "");
  ASSERT_EQ(e, 0u);
  const QoTVeEphem& ep = od->vehicle->path.ephem;
  // 0 to 5400 s every minute, and the stop at 5430 s in place of the points past it
  ASSERT_EQ(ep.count, 92);
  EXPECT_NEAR(ep.times[91] - ep.times[0], 5430.0, 1e-6);
  EXPECT_NEAR(ep.times[90] - ep.times[0], 5400.0, 1e-6);
  const double* p = ep.positions;
  EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 7.0e6, 1e-3);
  for (int32_t i = 0; i < ep.count; ++i) {
    const double* q = ep.positions + 3 * i;
    const double r = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    // the state is the apoapsis of an orbit whose periapsis radius is near 6830 km (J2 lowers it)
    EXPECT_GT(r, 6.80e6) << i;
    EXPECT_LT(r, 7.0e6 + 1e3) << i;
  }
}

}  // namespace

namespace {

// The readers of tdf's run and summary files, on files a stand-in tdf leaves: rows of the
// station table that span lines or follow a fifth row, continued pages, two- and four-digit
// years.
class FakeTdf : public World {};

TEST_F(FakeTdf, RunAndSummaryFilesAsTheReadersTakeThem) {
  const std::string run = root + "/R.txt", summ = root + "/U.txt";
  std::ofstream(run) << " FORMATTING\n STA   STA   STA   SAT   SAT   SAT  MEAS  N\n ------\n"
                        " 11 0 0 1001 0 0 51 5\n 12 0 0 1001 0 0\n 52 7\n 13 0 0 1002 0 0 17 1\n"
                        " 11 0 0 1002 0 0 18 1\n 14 0 0 1003 0 0 51 2 16 0 0 1009 0 0 51 2\n"
                        " 15 0 0 1004 0 0 52 1\n END\n NORMAL EXIT\n";
  std::ofstream(summ) << "1SUMMARY\n   NO. START\n"
                         " 1 990315 120000 990315 121000 X 10 0 51 11 1001 0 0 0 0\n"
                         " 2 20050315 130000 20050315 131500 X 4 0 52 12 1001 0 0 0 0\n"
                         "1PAGE 2\n a\n b\n c\n d\n e\n f\n"
                         " 3 050315 140000 050315 141000 X 1 0 17 13 1002 0 0 0 0\n";
  auto program = [&](const std::string& name, const std::string& body) {
    const std::string p = engine + "/bin/" + name;
    std::ofstream(p) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(p, std::filesystem::perms::owner_all);
  };
  program("tdf", "cp '" + run + "' \"$(sed -n 's/^06//p' filist.df)\"\ncp '" + summ +
                     "' \"$(sed -n 's/^90//p' filist.df)\"\n");
  program("merge_df", ": > merged.df\n");
  QoTODTdfRun r;
  r.scratchDir = root + "/scratch";
  std::filesystem::create_directories(r.scratchDir);
  r.files.emplace_back(root + "/any.trk", 7);
  QoTODTrkSumm s{};
  QoTODError err{};
  KELMXPProduceTrkSumm(&r, &s, &err);
  ASSERT_EQ(err.code, 0) << err.text;
  auto ids = [](const QoTODIdNode* n) {
    std::vector<int32_t> v;
    for (; n; n = n->next) v.push_back(n->value);
    return v;
  };
  // the row after the fifth on its line is not read
  EXPECT_EQ(ids(s.stations), (std::vector<int32_t>{11, 12, 13, 14, 15}));
  EXPECT_EQ(ids(s.satellites), (std::vector<int32_t>{1001, 1002, 1003, 1004}));
  EXPECT_EQ(ids(s.measurements), (std::vector<int32_t>{51, 52, 17, 18}));
  std::vector<std::string> starts;
  for (const QoTODTrkBlock* el = s.elements; el; el = el->next) starts.push_back(el->start);
  // 05 is 2005, not 1905
  EXPECT_EQ(starts, (std::vector<std::string>{"15 Mar 1999 12:00:00.00", "15 Mar 2005 13:00:00.00",
                                              "15 Mar 2005 14:00:00.00"}));
  ASSERT_TRUE(s.elements);
  EXPECT_EQ(s.elements->values[0], 10);
  EXPECT_EQ(s.elements->ninth, 51);
  EXPECT_EQ(s.elements->values[1], 11);
  EXPECT_STREQ(s.earliest, "15 Mar 1999 12:00:00.00");
  EXPECT_STREQ(s.latest, "15 Mar 2005 14:10:00.00");
  // the summary owns its lists
  QoErr ae = 0;
  auto* held = static_cast<QoTODTrkSumm*>(QoMMemAlloc(1, sizeof(QoTODTrkSumm), ae));
  *held = s;
  QoODTrkSummFree(held);
}

}  // namespace

namespace {

// What stops a propagation in the engine reaches the caller as the system's codes.
TEST_F(EngineRun, PropagationRefusals) {
  const Table ref = Reference();
  struct Case {
    const char* what;
    std::function<void(QoTODPropRequest&)> change;
    int32_t code;
    const char* text;
  } cases[] = {
      {"dates before the planetary ephemeris",
       [&](QoTODPropRequest& r) {
         r.refDate = r.epochText = r.startText = T("1 Jul 1955 00:00:00.00");
         r.endText = T("1 Jul 1955 01:00:00.00");
       },
       208, "Error: Requested date occurs prior to"},
      {"an ephemeris file that is none",
       [&](QoTODPropRequest& r) { r.ephemFile = T(envData + "gemt1.gco"); }, 511,
       "Error: TRAKOR terminated. Please see file"},
      {"an orbit that reaches the Earth",
       [&](QoTODPropRequest& r) {
         for (double& x : r.initState) x /= 1000.0;
       },
       308, ""},
      {"a missing gravity field", [&](QoTODPropRequest& r) { r.geoFile = T(root + "/none.gco"); },
       509, "Error: Unable to open KELM input file:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QoTODPropRequest r = Request(ref.state);
    c.change(r);
    int32_t count = 0;
    double *times = nullptr, *pos = nullptr, *vel = nullptr;
    QoTODError err{};
    EXPECT_EQ(KELMXPGenerateEphemeris(&r, &count, &times, &pos, &vel, &err), c.code) << err.text;
    const std::string t = err.text;
    EXPECT_NE(t.find(c.text), std::string::npos) << t;
    EXPECT_EQ(times, nullptr);
  }
}

}  // namespace

namespace {

// Orbit-determination passes: the satellite's KELM path comes from our engine, the passes
// from a stand-in engine whose exec leaves a given printout.
class Pass : public EngineRun {
 protected:
  std::string sat, s2, standIn, printout;
  QoTODVehicle* od = nullptr;
  void SetUp() override {
    EngineRun::SetUp();
    sat = Make("Satellite", "s1");
    od = Ext<QoTODVehicle>(sat);
    od->trackingId = 1001;
    od->updateCov = 0;  // the stand-in writes no covariance file
    UseEngineData();
    ASSERT_EQ(Kelm(sat), "");
    // a second KELM satellite, and a third without a KELM path (left out of every pass)
    s2 = Make("Satellite", "s2");
    Ext<QoTODVehicle>(s2)->trackingId = 1002;
    Ext<QoTODVehicle>(s2)->updateCov = 0;
    ASSERT_EQ(Kelm(s2), "");
    Make("Satellite", "s3");
    standIn = root + "/standin";
    printout = root + "/printout.txt";
    std::filesystem::create_directories(standIn + "/bin");
    auto program = [&](const std::string& name, const std::string& body) {
      const std::string p = standIn + "/bin/" + name;
      std::ofstream(p) << "#!/bin/sh\n" << body;
      std::filesystem::permissions(p, std::filesystem::perms::owner_all);
    };
    program("cntl", "printf ' NORMAL TERMINATION\\n' > PC_RunFi.txt\n");
    program("exec", "cp '" + printout + "' PE_RunFi.txt\n");
    ASSERT_EQ(QoUtRegSetString(QO_REG_CURRENT_USER, "SOFTWARE\\QRV\\PYX\\4.0", "KelmDir",
                               standIn.c_str()),
              0);
  }
  static std::string Kelm(const std::string& path) {
    QoErr e = 0;
    return EngineRun::Kelm(path, "1 Jul 2007 12:10:00.00", e);
  }
  // A printout of one estimate and a global summary with the weighted RMS.
  void Printout(double wrms, bool normal = true) {
    // the summary first: it keeps the pass's arc iteration, which the arc block's header resets
    std::ofstream(printout)
        << "1 RESIDUAL SUMMARY BY MEASUREMENT TYPE FOLLOWS\n GLOBAL ITERATION 1 TOTALS\n"
           "0 TOTAL NUMBER OF OBSERVATIONS = 10\n"
           "NUMBER OF WEIGHTED OBSERVATIONS = 10 WEIGHTED RMS = "
        << wrms << "\n"
        << "1ARC 1001 PARAMETER ESTIMATES AT UPDATE DUE TO THE GLOBAL ITERATION 1\n x\n"
           "0XPOS 1001 7000.0\n 1 1\n 7000001.0 0 1.5\n"
        << (normal ? "0Normal end\n" : "");
  }
  static int32_t Count(QoTList* l) {
    QoErr e = 0;
    return l ? QoUtListNumEntries(l, e) : 0;
  }
  QoTODError PerformOD() {
    QoTODError err{};
    KELMXPPerformOD(odtest::kSc, Sc(), 0, nullptr, &err);
    return err;
  }
};

TEST_F(Pass, PassesAndTheirConvergence) {
  QoTODScenario* sc = Sc();
  // no merged.df: 206, and the iteration's flags stay
  sc->converged = 7;
  QoTODError err = PerformOD();
  EXPECT_EQ(err.code, 206);
  EXPECT_NE(std::string(err.text).find("Try re-running TDF"), std::string::npos);
  EXPECT_EQ(sc->converged, 7);
  std::ofstream(scratch + "/merged.df") << "# engine tracking data, one measurement a line\n";
  struct Case {
    double before, after;
    bool normal;
    int32_t code, converged;
  } cases[] = {
      {10.0, 9.9, true, 0, 1},     // 1.01 percent
      {10.0, 9.7, true, 0, 0},     // 3.09 percent
      {10.0, 10.0, false, -1, 0},  // a failed pass leaves the RMS, and is no convergence
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    sc->wrms = c.before;
    Printout(c.after, c.normal);
    const int32_t arc = sc->arcIter;
    err = PerformOD();
    EXPECT_EQ(err.code, c.code) << err.text;
    EXPECT_EQ(sc->converged, c.converged);
    EXPECT_EQ(sc->arcIter, arc + 1);
  }
  // the successful passes handed the estimate to the satellite
  const QoTODState* ap = od->apriori;
  EXPECT_TRUE(ap != nullptr);
  ASSERT_EQ(Count(sc->runVehicles), 2) << "s3 has no KELM path";
  // a second satellite with the same tracking ID stops the pass before any file
  Ext<QoTODVehicle>(s2)->trackingId = 1001;
  std::filesystem::remove(scratch + "/filist.ctl");
  err = PerformOD();
  EXPECT_EQ(err.code, -1);
  EXPECT_EQ(
      std::string(err.text),
      "Error: Tracking data ID 1001 used for two vehicles\n1st vehicle: s1\n2nd vehicle: s2\n");
  EXPECT_FALSE(std::filesystem::exists(scratch + "/filist.ctl"));
}

// PERFORMOD: Manual makes one pass; Automatic repeats them until converged, or until the
// iteration limit when the RMS keeps moving.
TEST_F(Pass, PerformOdRepeatsPassesAsTheIterationControlSays) {
  QoTODScenario* sc = Sc();
  std::ofstream(scratch + "/merged.df") << "# engine tracking data, one measurement a line\n";
  auto run = [] { return odtest::RemoteCall("UiPerformODIPC", "KELM", "PERFORMOD s1"); };
  Printout(5.0);
  sc->iterationCntl = 0;
  sc->arcIter = 0;
  sc->wrms = 100.0;
  const QoTODError* r = run();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->code, 0) << r->text;
  EXPECT_EQ(sc->arcIter, 1);
  EXPECT_EQ(Count(sc->runVehicles), 1) << "the satellite named";
  // Automatic without the repeat switch: one pass
  sc->iterationCntl = 1;
  sc->repeatRuns = 0;
  sc->wrms = 100.0;
  r = run();
  EXPECT_EQ(r->code, 0) << r->text;
  EXPECT_EQ(sc->arcIter, 1);
  // Automatic with the repeat switch: the second pass finds the same RMS and has converged
  sc->repeatRuns = 1;
  sc->arcIter = 0;
  sc->wrms = 100.0;
  r = run();
  EXPECT_EQ(r->code, 0) << r->text;
  EXPECT_EQ(sc->arcIter, 2);
  EXPECT_EQ(sc->converged, 1);
  // an RMS that never settles: passes up to ArcMax1globalIter (19) in the first global iteration
  std::ofstream(root + "/standin/bin/exec")
      << "#!/bin/sh\nn=$(cat n 2>/dev/null || echo 1); echo $((n * 2)) > n\n"
         "sed \"s/RMS = 5/RMS = $n/\" '"
      << printout << "' > PE_RunFi.txt\n";
  sc->arcIter = 0;
  r = run();
  EXPECT_EQ(r->code, 0) << r->text;
  EXPECT_EQ(sc->arcIter, 19);
  EXPECT_EQ(sc->done, 1);
  EXPECT_EQ(sc->converged, 0);
}

}  // namespace

namespace {

// The twentieth satellite that asks for a generated ephemeris gets unit 40 and a warning.
TEST_F(Pass, TwentiethEphemerisUnit) {
  ASSERT_EQ(
      QoUtRegSetString(QO_REG_CURRENT_USER, "SOFTWARE\\QRV\\PYX\\4.0", "KelmDir", PYX_ODENGINE_DIR),
      0);
  std::vector<std::string> sats{sat, s2};
  for (int i = 4; i <= 21; ++i) {
    const std::string p = Make("Satellite", "s" + std::to_string(i));
    auto* v = Ext<QoTODVehicle>(p);
    v->trackingId = 2000 + i;
    v->updateCov = 0;
    ASSERT_EQ(Kelm(p), "") << p;
    sats.push_back(p);
  }
  for (const std::string& p : sats) Ext<QoTODVehicle>(p)->genEphem = 1;
  ASSERT_EQ(
      QoUtRegSetString(QO_REG_CURRENT_USER, "SOFTWARE\\QRV\\PYX\\4.0", "KelmDir", standIn.c_str()),
      0);
  std::ofstream(scratch + "/merged.df") << "# engine tracking data, one measurement a line\n";
  Printout(5.0);
  odtest::Messages().clear();
  PerformOD();
  std::vector<int32_t> units;
  for (int32_t i = 1; i <= Count(Sc()->runVehicles); ++i) {
    QoErr e = 0;
    units.push_back(
        static_cast<QoTODVehEntry*>(QoUtListGetNthEntry(i, Sc()->runVehicles, e))->trajUnit);
  }
  ASSERT_EQ(units.size(), 20u);
  std::sort(units.begin(), units.end());
  EXPECT_EQ(units.front(), 21);
  EXPECT_EQ(units.back(), 40);
  EXPECT_TRUE(Said(
      "Error: KELM will not automatically generate\nephemeris for the following satellite:\n"));
}

}  // namespace

// ---- the run of the Determine Orbit tool and of PERFORMOD
#include "addons/od/QoScODRun.h"
#include "objects/common/QoUtPctCmplt.h"

namespace {

std::vector<std::vector<std::string>>& Boxes() {
  static std::vector<std::vector<std::string>> b;
  return b;
}
void Box(const std::vector<std::string>& lines) { Boxes().push_back(lines); }
int32_t g_cancelAfter = -1;
int32_t g_updates = 0;
void NoBegin(const char*, int32_t) {}
int32_t Update(double, const char*, int32_t) { return ++g_updates == g_cancelAfter ? 1 : 0; }
void NoEnd(int32_t) {}
const QoTPctView kView{NoBegin, Update, NoEnd};

class Run : public Pass {
 protected:
  void SetUp() override {
    Pass::SetUp();
    std::ofstream(scratch + "/merged.df") << "# engine tracking data, one measurement a line\n";
    Printout(5.0);
    Boxes().clear();
    QoODSetMessageBox(Box);
    g_updates = 0, g_cancelAfter = -1;
    QoUtPctCmpltSetView(&kView);
  }
  void TearDown() override {
    QoODSetMessageBox(nullptr);
    QoUtPctCmpltResetForTest();
    Pass::TearDown();
  }
  QoTODError Perform(const std::vector<std::string>& names, int32_t interactive) {
    QoTODError r{};
    r.interactive = interactive;
    QoODPerformOD(odtest::kSc, Sc(), names, &r);
    return r;
  }
  // An engine whose weighted RMS doubles with every pass; with `stuck` its printout puts the
  // summary after the arc block, whose header resets the arc iteration: the iteration never
  // moves on.
  void Unsettled(bool stuck = false) {
    std::ifstream in(printout);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string p = ss.str();
    if (stuck) {
      const size_t arc = p.find("1ARC");
      const size_t end = p.find("0Normal");
      p = p.substr(arc, end - arc) + p.substr(0, arc) + p.substr(end);
      std::ofstream(printout) << p;
    }
    std::ofstream(standIn + "/bin/exec")
        << "#!/bin/sh\nn=$(cat n 2>/dev/null || echo 1); echo $((n * 2)) > n\n"
           "sed \"s/RMS = 5/RMS = $n/\" '"
        << printout << "' > PE_RunFi.txt\n";
  }
  static std::string Text(const QoTODError& r) { return r.text; }
};

TEST_F(Run, PerformOdChecksItsFilesAndSelection) {
  QoTODScenario* sc = Sc();
  struct Case {
    const char* what;
    std::function<void()> set;
    std::string text;
  };
  const std::string tab = "See the Scenario-KELM Properties-Database tab.\n";
  const std::vector<Case> cases = {
      {"no flux file", [&] { QoODSetText(sc->fluxFile, ""); },
       "\nThe Flux, Polar Motion, and UT1 File has not been specified:\n" + tab},
      {"a flux file that is not there", [&] { QoODSetText(sc->fluxFile, root + "/no.dat"); },
       "\nThe Flux, Polar Motion, and UT1 File is not valid:\n" + root + "/no.dat\n" + tab},
      {"no ephemeris", [&] { QoODSetText(sc->ephemFile, ""); },
       "\nThe JPL Planetary Ephemeris File has not been specified:\n" + tab},
      {"an ephemeris not there", [&] { QoODSetText(sc->ephemFile, root + "/no.eph"); },
       "\nThe JPL Planetary Ephemeris File is not valid:\n" + root + "/no.eph\n" + tab},
      {"no geopotential", [&] { QoODSetText(sc->geoFile, ""); },
       "\nThe Geopotential Model File has not been specified:\n" + tab},
      {"a geopotential not there", [&] { QoODSetText(sc->geoFile, root + "/no.gco"); },
       "\nThe Geopotential Model File is not valid:\n" + root + "/no.gco\n" + tab},
  };
  for (const Case& c : cases) {
    UseEngineData();
    c.set();
    sc->arcIter = 5;
    const QoTODError r = Perform({"s1"}, 0);
    EXPECT_EQ(r.code, 2) << c.what;
    EXPECT_EQ(Text(r), c.text) << c.what;
    EXPECT_EQ(sc->arcIter, 5) << c.what << ": nothing ran";
    // in a box when a person started it
    Boxes().clear();
    Perform({"s1"}, 1);
    ASSERT_EQ(Boxes().size(), 1u) << c.what;
    EXPECT_EQ(Boxes()[0].front() + "\n", c.text.substr(1, c.text.find('\n', 1)));
  }
  UseEngineData();
  Boxes().clear();
  const QoTODError none = Perform({}, 1);
  EXPECT_EQ(none.code, 0);
  EXPECT_EQ(
      Boxes(),
      (std::vector<std::vector<std::string>>{
          {"Error: No vehicle(s) selected", "Select vehicle(s) from available vehicle list"}}));
  EXPECT_EQ(sc->arcIter, 5);
}

TEST_F(Run, SingleAndRepeatedRuns) {
  QoTODScenario* sc = Sc();
  odtest::Messages().clear();
  // Manual: one pass whatever the repeat switch says; the banner before it
  sc->iterationCntl = 0, sc->repeatRuns = 1, sc->arcIter = 7;
  QoTODError r = Perform({"s1"}, 1);
  EXPECT_EQ(r.code, 0) << r.text;
  EXPECT_EQ(sc->arcIter, 1) << "the run state was cleared first";
  EXPECT_EQ(Boxes(), (std::vector<std::vector<std::string>>{
                         {"OD completed successfully!", "Press report buttons to view results"}}));
  EXPECT_TRUE(Said(QoODEngineBanner()));
  // KelmMessages off: nothing shown
  Boxes().clear();
  sc->messages = 0;
  r = Perform({"s1"}, 1);
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(Boxes().empty());
  sc->messages = 1;

  // Automatic and repeated: passes until converged, six lines after each
  sc->iterationCntl = 1, sc->repeatRuns = 1;
  Boxes().clear();
  r = Perform({"s1"}, 1);
  EXPECT_EQ(r.code, 0) << r.text;
  EXPECT_EQ(sc->converged, 1);
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[1], (std::vector<std::string>{
                            "OD completed successfully!", "Press report buttons to view results",
                            "Current iteration: 2", "Current weighted RMS:   5.0000",
                            "Previous weighted RMS:   5.0000", "Convergence percentage:   0.00"}));

  // an RMS that grows: a positive percentage, and passes until the stop flag at 19
  Unsettled();
  Boxes().clear();
  r = Perform({"s1"}, 1);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(sc->arcIter, 19);
  EXPECT_EQ(sc->done, 1);
  ASSERT_EQ(Boxes().size(), 19u);
  EXPECT_EQ(Boxes()[1][5], "Convergence percentage:  50.00");
}

TEST_F(Run, RepeatedRunsEndAtAFailureTheLimitOrACancel) {
  QoTODScenario* sc = Sc();
  sc->iterationCntl = 1, sc->repeatRuns = 1;
  // an engine that never moves the iteration on: no more runs than the limits allow
  Unsettled(true);
  sc->globalMaxIter = 2, sc->arcMax1GlobalIter = 3;
  EXPECT_EQ(QoODRunLimit(sc), 6);
  odtest::Messages().clear();
  // the stand-in doubles the number in its file n at each pass
  auto runs = [&] {
    std::ifstream in(scratch + "/n");
    int32_t n = 1;
    in >> n;
    std::filesystem::remove(scratch + "/n");
    return int32_t(std::lround(std::log2(double(n))));
  };
  QoTODError r = Perform({"s1"}, 0);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(sc->done, 0);
  EXPECT_EQ(runs(), 6);
  EXPECT_TRUE(Said("stopped after 6 runs"));
  // Cancel on the progress display ends the runs
  g_updates = 0, g_cancelAfter = 2;
  r = Perform({"s1"}, 0);
  EXPECT_LE(runs(), 2);
  EXPECT_TRUE(r.code == 0 || r.code == QO_OD_CANCELLED) << r.code;
  // a failed pass ends the runs
  g_updates = 0, g_cancelAfter = -1;
  std::ofstream(standIn + "/bin/exec") << "#!/bin/sh\necho run >> '" << root << "/runs'\nexit 3\n";
  r = Perform({"s1"}, 0);
  EXPECT_NE(r.code, 0);
  std::ifstream log(root + "/runs");
  std::string line;
  int32_t failed = 0;
  while (std::getline(log, line)) ++failed;
  EXPECT_EQ(failed, 1);
  sc->globalMaxIter = 0;
  EXPECT_EQ(QoODRunLimit(sc), 1);
}

TEST_F(Run, PerformOdCommandWords) {
  QoTODScenario* sc = Sc();
  sc->iterationCntl = 0;
  const std::string pa = Make("Satellite", "Pa");
  Ext<QoTODVehicle>(pa)->trackingId = 1003;
  Ext<QoTODVehicle>(pa)->updateCov = 0;
  ASSERT_EQ(
      QoUtRegSetString(QO_REG_CURRENT_USER, "SOFTWARE\\QRV\\PYX\\4.0", "KelmDir", PYX_ODENGINE_DIR),
      0);
  ASSERT_EQ(Kelm(pa), "");
  ASSERT_EQ(
      QoUtRegSetString(QO_REG_CURRENT_USER, "SOFTWARE\\QRV\\PYX\\4.0", "KelmDir", standIn.c_str()),
      0);
  struct Case {
    const char* args;
    int32_t dateUnit;
    int32_t code;
    std::string text;                  // the start of the answer's text
    std::vector<int32_t> ran;          // tracking IDs of the pass
    double odStart = -1, odStop = -1;  // s1's interval afterwards (-1: untouched)
  };
  std::string manyArgs;
  std::vector<Case> cases = {
      {"", 305, 0, "", {1001, 1002, 1003}},
      {"PERFORMOD", 305, 0, "", {1001, 1002, 1003}},
      {"performod s2 s1", 305, 0, "", {1001, 1002}},
      {"Pa s1", 305, 0, "", {1001, 1003}},
      {"PERFORMOD \"1 Jul 2007 12:00:00.00\" \"1 Jul 2007 13:00:00.00\" s1",
       305,
       0,
       "",
       {1001},
       0,
       3600},
      {"\"60\" \"120\" s1", 300, 0, "", {1001}, 60, 120},
      {"\"1 Jul 2007 13:00:00.00\" \"1 Jul 2007 13:00:00.00\" s1",
       305,
       -1,
       "\nError: The orbit determination stop time",
       {}},
      {"\"soon\" \"later\" s1", 305, -1, "\nError: Invalid orbit determination interval", {}},
      {"\"1 Jul 2007 13:00:00.00\" s1",
       305,
       -1,
       "\nError: PERFORMOD needs a start and a stop time",
       {}},
      {"PERFORMOD ALL", 305, -1, "\nError: No KELM satellites selected\n", {}},
      {"s1 s3", 305, -1, "\nError: No KELM satellites selected\n", {}},
  };
  // more than 99 names are all read: the 120th ends the selection
  std::string many;
  for (int i = 0; i < 119; ++i) many += "s1 ";
  cases.push_back({"", 305, -1, "\nError: No KELM satellites selected\n", {}});
  manyArgs = many + "ALL";
  QoTODVehicle* s1 = Ext<QoTODVehicle>(sat);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    s1->odStart = s1->odStop = -1;
    QoErr e = 0;
    QoTUnitsRec u{};
    u.distUnit = 3, u.timeUnit = 40, u.dateUnit = c.dateUnit, u.angleUnit = 60;
    std::string args = &c == &cases.back() ? manyArgs : c.args;
    QoTRmtMsg m{};
    char cmd[] = "PERFORMOD";
    m.command = cmd;
    m.args = args.data();
    m.units = &u;
    m.status = QO_RMT_OK;
    QoErr f = 0;
    QoUtListDelete(sc->runVehicles, f);
    sc->runVehicles = nullptr;
    const auto* r = reinterpret_cast<const QoTODError*>(
        ExecFirst(odtest::kSc, QO_LOCAL, "UiPerformODIPC", reinterpret_cast<QoWord>(&m), e));
    ASSERT_TRUE(r) << c.args;
    EXPECT_EQ(r->code, c.code) << c.args << ": " << r->text;
    EXPECT_EQ(int32_t(e), c.code) << c.args;
    EXPECT_EQ(std::string(r->text).substr(0, c.text.size()), c.text) << c.args;
    EXPECT_EQ(int32_t(m.status), c.code ? int32_t(QO_RMT_FAIL) : int32_t(QO_RMT_OK)) << c.args;
    std::vector<int32_t> ran;
    for (int32_t i = 1; i <= Count(sc->runVehicles); ++i) {
      auto* v = static_cast<QoTODVehEntry*>(QoUtListGetNthEntry(i, sc->runVehicles, f));
      ran.push_back(v->trackingId);
      // the pass took the interval the command set
      if (c.odStart >= 0) {
        EXPECT_EQ(std::make_pair(v->odStart, v->odStop), std::make_pair(c.odStart, c.odStop))
            << c.args;
      }
    }
    EXPECT_EQ(ran, c.ran) << c.args;
    if (c.code) {
      EXPECT_EQ(std::make_pair(s1->odStart, s1->odStop), std::make_pair(-1.0, -1.0))
          << c.args << ": no interval";
    }
  }
}

TEST(ComposeText, CutsAfterTheLastWholeLineThatFits) {
  EXPECT_EQ(QoODComposeText({"a", "b"}, 64), "\na\nb\n");
  const std::string t = QoODComposeText({"0123456789", "0123456789", "0123456789"}, 30);
  EXPECT_EQ(t, "\n0123456789\n0123456789\n...");
  EXPECT_LT(t.size(), 30u);
  EXPECT_EQ(QoODComposeText({std::string(100, 'x')}, 30), "\n...");
}

}  // namespace

// ---- the Determine Orbit tool, headless
#include "addons/od/pages/QoUiODTool.h"

namespace {

std::vector<std::string>& Opened() {
  static std::vector<std::string> o;
  return o;
}
void OpenReport(const std::string& path, const std::string& style) {
  Opened().push_back(path + " " + style);
}

std::vector<std::string> Names(const QoTUiList& l) {
  std::vector<std::string> out;
  for (const QoTUiListItem& r : l.rows) out.push_back(r.columns.at(0) + (r.selected ? "*" : ""));
  return out;
}

TEST_F(Run, DetermineOrbitTool) {
  QoErr e = 0;
  EXPECT_EQ(pagekit::Help(odtest::kSc, "UiHelpDetermine Orbit"), "<kelm>Performing_Estimation");
  EXPECT_EQ(ExecFirst(odtest::kSc, QO_LOCAL, "UiDialogDetermine OrbitButtonMask", 0, e), 12u);
  auto* layout = reinterpret_cast<const QoTUiLayout*>(
      ExecFirst(odtest::kSc, QO_LOCAL, "UiLayoutDetermine Orbit", 0, e));
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->flags, 0x8002);
  auto* rec = reinterpret_cast<QoTUiPageRec*>(
      ExecFirst(odtest::kSc, QO_LOCAL, "UiInitDetermine Orbit", 0, e));
  ASSERT_TRUE(rec && rec->valueBlock);
  auto* t = static_cast<QoTUiODTool*>(rec->valueBlock);
  // s3 has no tracking-data identifier
  EXPECT_EQ(Names(t->available), (std::vector<std::string>{"s1*", "s2"}));
  EXPECT_EQ(Names(t->selected), (std::vector<std::string>{"s1*", "s2"}));
  // adding what is there adds nothing
  t->available.rows[1].selected = 1;
  QoUiODToolAdd(t);
  EXPECT_EQ(QoUiODToolSelection(t), (std::vector<std::string>{"s1", "s2"}));
  // remove s2, add it back at the end
  t->selected.rows[0].selected = 0, t->selected.rows[1].selected = 1;
  QoUiODToolRemove(t);
  EXPECT_EQ(QoUiODToolSelection(t), (std::vector<std::string>{"s1"}));
  t->available.rows[0].selected = 0;
  QoUiODToolAdd(t);
  EXPECT_EQ(QoUiODToolSelection(t), (std::vector<std::string>{"s1", "s2"}));
  EXPECT_EQ(t->selected.state.refresh, 1);
  // Perform OD on the selection
  Sc()->iterationCntl = 0;
  Boxes().clear();
  EXPECT_EQ(QoUiODToolPerform(t), 0);
  EXPECT_EQ(Count(Sc()->runVehicles), 2);
  EXPECT_EQ(Boxes(), (std::vector<std::vector<std::string>>{
                         {"OD completed successfully!", "Press report buttons to view results"}}));
  // every row removed: nothing runs
  for (QoTUiListItem& r : t->selected.rows) r.selected = 1;
  QoUiODToolRemove(t);
  EXPECT_TRUE(t->selected.rows.empty());
  Boxes().clear();
  Sc()->arcIter = 4;
  QoUiODToolPerform(t);
  EXPECT_EQ(
      Boxes(),
      (std::vector<std::vector<std::string>>{
          {"Error: No vehicle(s) selected", "Select vehicle(s) from available vehicle list"}}));
  EXPECT_EQ(Sc()->arcIter, 4);
  // the report buttons open their styles on the scenario
  QoUiODSetOpenReport(OpenReport);
  t->convSumm.change(t), t->estimates.change(t), t->residuals.change(t);
  QoUiODSetOpenReport(nullptr);
  const std::string sc = odtest::kSc;
  EXPECT_EQ(Opened(),
            (std::vector<std::string>{sc + " ConvSumm", sc + " Estimates", sc + " Residuals"}));
  ExecFirst(odtest::kSc, QO_LOCAL, "UiFreeDetermine Orbit", reinterpret_cast<QoWord>(rec), e);

  // a scenario without participating satellites: two empty lists
  for (const std::string& p : {sat, s2}) Ext<QoTODVehicle>(p)->trackingId = 0;
  QoTUiODTool* none = QoUiODToolNew(odtest::kSc, Sc());
  EXPECT_TRUE(none->available.rows.empty());
  EXPECT_TRUE(none->selected.rows.empty());
  delete none;
}

}  // namespace

// ---- RUNTDF's words and the undo of the Tracking Data page
#include "addons/od/QoScODTrkRun.h"

namespace {

class TrkRun : public Formatting {
 protected:
  void SetUp() override {
    Formatting::SetUp();
    UseEngineData();
    Boxes().clear();
    QoODSetMessageBox(Box);
  }
  void TearDown() override {
    QoODSetMessageBox(nullptr);
    Formatting::TearDown();
  }
  const QoTODError* Remote(const std::string& args) {
    return odtest::RemoteCall("UiRunTDFIPC", "RUNTDF", args);
  }
  std::vector<std::pair<std::string, int32_t>> Files() { return QoODTrkRowsOf(Sc()).files; }
};

TEST_F(TrkRun, RemoteWords) {
  const std::string a = TrackFile("a.trk", 11, 0, 4), b = TrackFile("b.trk", 12, 10, 4);
  QoTODScenario* sc = Sc();
  sc->minTimeBtPasses = 1800;
  // one file formatted and committed, with 600 s between passes; the messages setting kept
  const QoTODError* r = Remote("RUNTDF REPLACE PASSBREAK 600 " + a + " BINMET");
  ASSERT_EQ(r->code, 0) << r->text;
  EXPECT_EQ(Files(), (std::vector<std::pair<std::string, int32_t>>{{a, 3}}));
  EXPECT_EQ(sc->minTimeBtPasses, 600);
  ASSERT_TRUE(sc->trkSumm);
  EXPECT_EQ(sc->messages, 1);
  EXPECT_TRUE(Boxes().empty());
  // the word GEODYN gives the file its format; the run of a format this engine does not read
  // fails and leaves the record as it was
  r = Remote("RUNTDF REPLACE PASSBREAK 900 " + a + " GEODYN");
  EXPECT_NE(r->code, 0);
  EXPECT_EQ(Files(), (std::vector<std::pair<std::string, int32_t>>{{a, 3}}));
  EXPECT_EQ(sc->minTimeBtPasses, 600);
  ASSERT_TRUE(sc->trkSumm) << "the summary of the last good run is back";
  // an unknown format word: its name in the text, and no run
  r = Remote("RUNTDF " + b + " CARDS");
  EXPECT_EQ(r->code, -1);
  EXPECT_EQ(std::string(r->text), "Invalid file format: CARDS\n");
  EXPECT_EQ(Files().size(), 1u);
  // ADD appends; a passbreak out of range is passed over; a word naming no file is skipped
  r = Remote("RUNTDF ADD " + b + " BINMET PASSBREAK 0 nothing.trk");
  EXPECT_EQ(r->code, 0) << r->text;
  EXPECT_EQ(Files(), (std::vector<std::pair<std::string, int32_t>>{{a, 3}, {b, 3}}));
  EXPECT_EQ(sc->minTimeBtPasses, 600);
  // no file left
  r = Remote("RUNTDF REPLACE");
  EXPECT_EQ(std::string(r->text), "\nNo tracking data files selected\n");
  EXPECT_EQ(Files().size(), 2u);
}

TEST_F(TrkRun, RunTdfIsUndoneWithoutApply) {
  const std::string a = TrackFile("a.trk", 11, 0, 4), b = TrackFile("b.trk", 12, 10, 4);
  QoTODScenario* sc = Sc();
  // a committed state: file a, 1800 s, its summary
  ASSERT_EQ(Remote("RUNTDF REPLACE PASSBREAK 1800 " + a + " BINMET")->code, 0);
  const std::string earliest = sc->trkSumm->earliest;
  // the page: take the snapshot, run on other rows, close without Apply
  QoTODTrkSnapshot snap;
  QoODTrkTake(sc, snap);
  QoTODTrkRows rows{{{b, 3}}, 60.7};
  QoTODError r{};
  r.interactive = 1;
  QoODRunTDF(odtest::kSc, sc, rows, snap, &r);
  EXPECT_EQ(r.code, 0) << r.text;
  EXPECT_EQ(Boxes(), (std::vector<std::vector<std::string>>{
                         {"TDF completed successfully!", "Press report button to view results"}}));
  EXPECT_EQ(Files(), rows.files);
  EXPECT_EQ(sc->minTimeBtPasses, 60);
  EXPECT_STRNE(sc->trkSumm->earliest, earliest.c_str());
  QoODTrkRestore(sc, snap);
  EXPECT_EQ(Files(), (std::vector<std::pair<std::string, int32_t>>{{a, 3}}));
  EXPECT_EQ(sc->minTimeBtPasses, 1800);
  EXPECT_STREQ(sc->trkSumm->earliest, earliest.c_str());
  // with Apply the run stays
  QoODTrkTake(sc, snap);
  QoODRunTDF(odtest::kSc, sc, rows, snap, &r);
  QoODTrkApply(sc, rows);
  QoODTrkTake(sc, snap);
  QoODTrkRestore(sc, snap);
  EXPECT_EQ(Files(), rows.files);
  // the checks: a file that cannot be read, the flux file, KelmMessages off
  Boxes().clear();
  QoODTrkTake(sc, snap);
  QoODRunTDF(odtest::kSc, sc, QoTODTrkRows{{{root + "/none.trk", 3}}, 60}, snap, &r);
  EXPECT_EQ(Boxes(), (std::vector<std::vector<std::string>>{
                         {"The Tracking Data File is not valid:", root + "/none.trk"}}));
  QoODTrkRestore(sc, snap);
  EXPECT_EQ(Files(), rows.files) << "put back";
  Boxes().clear();
  QoODSetText(sc->fluxFile, "");
  QoODTrkTake(sc, snap);
  QoTODError q{};
  QoODRunTDF(odtest::kSc, sc, rows, snap, &q);
  EXPECT_EQ(q.code, -1);
  EXPECT_EQ(std::string(q.text),
            "\nThe Flux, Polar Motion, and UT1 File has not been specified:\nSee the Scenario-KELM "
            "Properties-Database tab.\n");
  UseEngineData();
  sc->messages = 0;
  r = QoTODError{};
  r.interactive = 1;
  QoODRunTDF(odtest::kSc, sc, rows, snap, &r);
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(Boxes().empty());
  QoODTrkRestore(sc, snap);
}

TEST(TrkFormats, NamesCodesAndTheCurrentFormat) {
  QoODTrkSetCurrentFormat(0);
  EXPECT_STREQ(QoODTrkFormatName(2), "GEOS-C Card Image    ");
  EXPECT_EQ(QoODTrkCurrentFormat(), 2);
  EXPECT_EQ(QoODTrkFormatCode("TARNEX Bin. Met. Trk."), 3);
  EXPECT_EQ(QoODTrkFormatCode("GEODYN Binary"), 2)
      << "not the 21-character name: the current format";
  EXPECT_EQ(QoODTrkFormatByKeyword("geosc"), 2);
  EXPECT_EQ(QoODTrkFormatByKeyword("GEOS-C"), -1);
  for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(std::strlen(QoODTrkFormats()[k].column), 21u);
  QoODTrkSetCurrentFormat(0);
}

}  // namespace

// ---- the Tracking Data page, headless
#include "addons/od/pages/QoUiODTrk.h"

namespace {

TEST_F(TrkRun, TrackingDataPage) {
  const std::string a = TrackFile("a.trk", 11, 0, 4), b = TrackFile("b.trk", 12, 10, 4);
  QoTODScenario* sc = Sc();
  ASSERT_EQ(Remote("RUNTDF REPLACE PASSBREAK 1800 " + a + " BINMET")->code, 0);
  const std::string earliest = sc->trkSumm->earliest;
  QoErr e = 0;
  EXPECT_EQ(pagekit::Help(odtest::kSc, "UiHelpKelmTracking Data"),
            "<kelm>Selecting_Tracking_Data_Files");
  auto* rec = reinterpret_cast<QoTUiPageRec*>(
      ExecFirst(odtest::kSc, QO_LOCAL, "UiInitKelmTracking Data", 0, e));
  ASSERT_TRUE(rec && rec->valueBlock);
  auto* p = static_cast<QoTUiODTrk*>(rec->valueBlock);
  ASSERT_EQ(p->files.rows.size(), 1u);
  EXPECT_EQ(p->files.rows[0].columns, (std::vector<std::string>{"TARNEX Bin. Met. Trk.", a}));
  EXPECT_EQ(p->format.selected, 3);
  EXPECT_EQ(p->minTime.value, 1800);
  EXPECT_EQ(p->runTdf.state.disabled, 0);
  // the same file again: refused with its lines
  p->addFile.directory = trk, p->addFile.file = "a.trk";
  QoUiODTrkAddFile(p);
  EXPECT_EQ(Boxes().back(),
            (std::vector<std::string>{"File already in list, not re-added:", "  " + a}));
  EXPECT_EQ(p->files.rows.size(), 1u);
  p->addFile.file.clear();
  QoUiODTrkAddFile(p);
  EXPECT_EQ(Boxes().back(), (std::vector<std::string>{"Must select at least one file."}));
  p->addFile.file = "b.trk";
  QoUiODTrkAddFile(p);
  ASSERT_EQ(p->files.rows.size(), 2u);
  EXPECT_EQ(p->files.rows[1].columns[1], b);
  EXPECT_EQ(std::string(sc->trkDataDir), trk) << "the picker's folder is the record's at once";
  // a format change with no row selected changes no row and not the current format
  for (auto& r : p->files.rows) r.selected = 0;
  const int32_t current = QoODTrkCurrentFormat();
  p->format.selected = 1;
  QoUiODTrkFormat(p);
  EXPECT_EQ(p->files.rows[0].columns[0], "TARNEX Bin. Met. Trk.");
  EXPECT_EQ(QoODTrkCurrentFormat(), current);
  // Run TDF on the page's rows, then close without Apply: the record is as it was
  p->minTime.value = 600;
  EXPECT_EQ(QoUiODTrkRunTdf(p), 0);
  EXPECT_EQ(Files().size(), 2u);
  EXPECT_EQ(sc->minTimeBtPasses, 600);
  ExecFirst(odtest::kSc, QO_LOCAL, "UiFreeKelmTracking Data", reinterpret_cast<QoWord>(rec), e);
  EXPECT_EQ(Files(), (std::vector<std::pair<std::string, int32_t>>{{a, 3}}));
  EXPECT_EQ(sc->minTimeBtPasses, 1800);
  EXPECT_STREQ(sc->trkSumm->earliest, earliest.c_str());

  // Apply commits; removing every row disables the widgets
  rec = reinterpret_cast<QoTUiPageRec*>(
      ExecFirst(odtest::kSc, QO_LOCAL, "UiInitKelmTracking Data", 0, e));
  p = static_cast<QoTUiODTrk*>(rec->valueBlock);
  p->files.rows[0].selected = 1;
  QoUiODTrkRemove(p);
  EXPECT_TRUE(p->files.rows.empty());
  EXPECT_EQ(p->runTdf.state.disabled, 1);
  EXPECT_EQ(p->files.columns[1].width, 0);
  // the 301st file is refused
  for (int i = 0; i < 300; ++i)
    p->files.rows.push_back({{"PCE Data             ", "/f" + std::to_string(i)}, 0, 0, 0});
  p->addFile.file = "b.trk";
  QoUiODTrkAddFile(p);
  EXPECT_EQ(Boxes().back(), (std::vector<std::string>{"Maximum of 300 Tracking Data files."}));
  EXPECT_EQ(p->files.rows.size(), 300u);
  p->files.rows.resize(1);
  ExecFirst(odtest::kSc, QO_LOCAL, "UiApplyKelmTracking Data", reinterpret_cast<QoWord>(rec), e);
  ExecFirst(odtest::kSc, QO_LOCAL, "UiFreeKelmTracking Data", reinterpret_cast<QoWord>(rec), e);
  EXPECT_EQ(Files(), (std::vector<std::pair<std::string, int32_t>>{{"/f0", 0}}));
}

}  // namespace

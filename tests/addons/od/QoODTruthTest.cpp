// Orbit determination through our own engine against simulated truth: measurements made by
// tools/od/make_od_truth.py from a known orbit with known noise (five seeds), formatted by
// RUNTDF and estimated by PERFORMOD from a state 1 km and 1 m/s off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "OdEngineWorld.h"
#include "OdWorld.h"
#include "addons/od/QoFaOD.h"
#include "addons/od/QoODRead.h"
#include "addons/od/QoScOD.h"
#include "addons/od/QoVeOD.h"
#include "addons/od/QoVeODProp.h"
#include "addons/od/engine/QoODTrajectory.h"
#include "astro/orbits/QoAsConvElm.h"
#include "core/QoMMem.h"
#include "core/QoRmtMsg.h"
#include "reports/QoRpData.h"
#include "time/QoUtDate.h"
#include "time/QoUtInterval.h"
#include "units/QoDbUnitsBlock.h"

namespace {

using odtest::World;

struct Truth {
  double state[6] = {};
  struct Station {
    int id;
    double lat, lon, h;
  };
  std::vector<Station> stations;
  std::map<int, std::vector<int>> outliers;
  std::map<int, std::vector<std::vector<double>>> cov;
  std::vector<std::vector<double>> traj;  // t, x, y, z, sx, sy, sz
};

std::string TruthDir() { return std::string(PYX_TEST_DATA_DIR) + "/od/od_truth"; }

Truth ReadTruth() {
  Truth t;
  std::ifstream in(TruthDir() + "/truth.txt");
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    std::string w;
    s >> w;
    if (w == "state") {
      for (double& x : t.state) s >> x;
    } else if (w == "station") {
      Truth::Station st{};
      s >> st.id >> st.lat >> st.lon >> st.h;
      t.stations.push_back(st);
    } else if (w == "outliers") {
      int seed = 0, i = 0;
      s >> seed;
      while (s >> i) t.outliers[seed].push_back(i);
    } else if (w == "cov") {
      int seed = 0, row = 0;
      s >> seed >> row;
      std::vector<double> r(7);
      for (double& x : r) s >> x;
      t.cov[seed].push_back(r);
    } else if (w == "traj") {
      std::vector<double> r(7);
      for (double& x : r) s >> x;
      t.traj.push_back(r);
    }
  }
  return t;
}

// The data lines of a seed's tracking file: time text, station, code.
struct Line {
  double t;  // epoch seconds
  int sta, code;
};
std::vector<Line> TrackLines(int seed) {
  std::vector<Line> v;
  std::ifstream in(TruthDir() + "/seed" + std::to_string(seed) + ".trk");
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == '#') continue;
    std::istringstream s(l);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sat = 0;
    double sec = 0;
    Line x{};
    if (std::sscanf(l.c_str(), "%d-%d-%d %d:%d:%lf %d %d %d", &y, &mo, &d, &h, &mi, &sec, &sat,
                    &x.sta, &x.code) != 9)
      continue;
    QoTUtDate c{y, mo - 1, double(d - 1), double(h), double(mi), sec, nullptr, 0};
    QoErr e = 0;
    x.t = QoUtDateCalToEpSec(&c, e);
    v.push_back(x);
  }
  return v;
}

// Solves A x = b for a symmetric positive matrix by Gauss elimination (small n).
std::vector<double> Solve(std::vector<std::vector<double>> a, std::vector<double> b) {
  const size_t n = b.size();
  for (size_t i = 0; i < n; ++i) {
    for (size_t k = i + 1; k < n; ++k) {
      const double f = a[k][i] / a[i][i];
      for (size_t j = i; j < n; ++j) a[k][j] -= f * a[i][j];
      b[k] -= f * b[i];
    }
  }
  std::vector<double> x(n);
  for (size_t i = n; i-- > 0;) {
    double s = b[i];
    for (size_t j = i + 1; j < n; ++j) s -= a[i][j] * x[j];
    x[i] = s / a[i][i];
  }
  return x;
}

int CovIndex(int i, int j) {
  if (i > j) std::swap(i, j);
  int k = 0;
  for (int r = 0; r < i; ++r) k += 6 - r;
  return k + (j - i);
}

void NoFree(void*, QoErr& e) { e = 0; }

class Truthful : public odtest::EngineWorld {
 protected:
  // A provider's sets: name and rows of doubles or texts by element.
  struct Set {
    std::string name;
    std::map<std::string, std::vector<double>> d;
    std::map<std::string, std::vector<std::string>> t;
  };
  std::vector<Set> Provide(const char* service, const std::vector<const char*>& names) {
    QoErr e = 0;
    QoTRpDataRequest rq{};
    rq.wantData = 1;
    rq.elements = QoUtListCreate(NoFree, QoUtListCmpPtr, 1, e);
    for (const char* n : names) QoUtListAddEntry(const_cast<char*>(n), rq.elements, e);
    auto* a = reinterpret_cast<QoTRpDataResult*>(
        ExecFirst(odtest::kSc, QO_LOCAL, service, reinterpret_cast<QoWord>(&rq), e));
    std::vector<Set> out;
    for (int32_t i = 1; a && i <= QoUtListNumEntries(a->list, e); ++i) {
      auto* s = static_cast<QoTRpDataSet*>(QoUtListGetNthEntry(i, a->list, e));
      auto* iv = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(1, s->list, e));
      Set x{s->name, {}, {}};
      auto* rows = static_cast<QoTList*>(iv->extra);
      for (int32_t k = 1; k <= QoUtListNumEntries(rows, e); ++k) {
        auto* r = static_cast<QoTRpDataRow*>(QoUtListGetNthEntry(k, rows, e));
        for (int32_t j = 0; j < r->count; ++j) {
          if (r->valueType == QO_RP_REAL)
            x.d[r->name].push_back(static_cast<double*>(r->values)[j]);
          else if (r->valueType == QO_RP_TEXT)
            x.t[r->name].push_back(static_cast<char**>(r->values)[j]);
        }
      }
      out.push_back(x);
    }
    if (a) QoRpDataAnswerFree(a, 0, e);
    QoUtListDelete(rq.elements, e);
    return out;
  }
  // The result reports of the converged run: convergence achieved, the ratios to sigma of
  // the kept observations near 1 in RMS, each estimated position within three final sigmas.
  void Reports(const Truth& truth, int seed) {
    const std::vector<Set> conv =
        Provide("ConvergenceSumm", {"Global Iterations", "Arc Iterations", "RMS"});
    ASSERT_EQ(conv.size(), 1u);
    EXPECT_NE(conv[0].name.find("convergence achieved after"), std::string::npos) << conv[0].name;
    double sum = 0;
    size_t n = 0;
    for (const Set& s : Provide("Residuals", {"Ratio to Sigma", "Editing"}))
      for (size_t k = 0; k < s.d.at("Ratio to Sigma").size(); ++k)
        if (s.t.at("Editing")[k] == " ") sum += std::pow(s.d.at("Ratio to Sigma")[k], 2), ++n;
    ASSERT_GT(n, 0u) << Provide("Residuals", {"Ratio to Sigma", "Editing"}).size() << " sets; arc "
                     << Sc()->arcIter << " global " << Sc()->globalIter;
    const double rms = std::sqrt(sum / double(n));
    EXPECT_GT(rms, 0.8) << "seed " << seed;
    EXPECT_LT(rms, 1.2) << "seed " << seed;
    const std::vector<Set> est = Provide("Estimates", {"Label", "Final Solution", "Final Sigma"});
    ASSERT_FALSE(est.empty());
    const Set& arc = est.back();
    EXPECT_EQ(arc.name, "Arc Estimates");
    int found = 0;
    static const char* kPos[3] = {"X Position", "Y Position", "Z Position"};
    for (size_t k = 0; k < arc.t.at("Label").size(); ++k)
      for (int c = 0; c < 3; ++c)
        if (arc.t.at("Label")[k] == kPos[c]) {
          ++found;
          EXPECT_LT(std::fabs(arc.d.at("Final Solution")[k] - truth.state[c]),
                    3 * arc.d.at("Final Sigma")[k])
              << kPos[c] << " seed " << seed;
        }
    EXPECT_EQ(found, 3);
  }
  std::string sat;
  QoTODVehicle* od = nullptr;
  const QoTODError* Remote(const char* method, const std::string& words) {
    return odtest::RemoteCall(method, "KELM", words);
  }
  // The state of the satellite, true of the reference date, from its Earth-fixed state.
  void State11(double* out) {
    const double in[6] = {od->state.x,  od->state.y,  od->state.z,
                          od->state.vx, od->state.vy, od->state.vz};
    QoErr e = 0;
    QoAsConvElm(QoVeODBody(od), QO_AS_ELM_CARTESIAN, 0, od->odStart, in, QO_AS_ELM_CARTESIAN, 11,
                QoVeODRefEpoch(sat.c_str()), out, e);
    ASSERT_EQ(e, 0u);
  }
  void SetState11(const double* x) {
    double out[6];
    QoErr e = 0;
    QoAsConvElm(QoVeODBody(od), QO_AS_ELM_CARTESIAN, 11, QoVeODRefEpoch(sat.c_str()), x,
                QO_AS_ELM_CARTESIAN, 0, od->odStart, out, e);
    ASSERT_EQ(e, 0u);
    od->state.x = out[0], od->state.y = out[1], od->state.z = out[2];
    od->state.vx = out[3], od->state.vy = out[4], od->state.vz = out[5];
  }
  // The three stations of the truth, the range bias to estimate at the first (from 0, with
  // 100 m), and the satellite.
  void Stations(const Truth& truth) {
    for (const Truth::Station& s : truth.stations) {
      const std::string p = Make("Facility", "f" + std::to_string(s.id));
      std::ostringstream b;
      b.precision(12);
      b << "FacilityID " << s.id << "\nElAngCutoff 5\nCOORDSYSTEM GeodeticSys\nLOCCOORD1 " << s.lat
        << "\nLOCCOORD2 " << s.lon << "\nLOCCOORD3 " << s.h << "\n";
      if (s.id == 11)
        b << "BEGINObsBias\nMeasId 51\nPassByPass No\nBias Simple\nValue 0\nSigma "
             "100\nENDObsBias\n";
      Load(p, b.str() + "END KELM\n");
    }
    sat = Make("Satellite", "s1");
    od = Ext<QoTODVehicle>(sat);
    ASSERT_TRUE(od);
    od->trackingId = 1001;
  }
  // The tracking file in place of the last (the first call also sets the sigmas and the
  // force model), formatted by RUNTDF.
  void Track(const std::string& file, bool first) {
    std::string block = "File " + file + " 3\n";
    const char* kSigmas[4][2] = {{"51", "5"}, {"52", "0.001"}, {"17", "0.01"}, {"18", "0.01"}};
    for (auto& s : kSigmas)
      block += std::string("BEGINObsSigmas\nMeasType ") + s[0] + "\nSigmaNormEq " + s[1] +
               "\nSigmaDataEd " + s[1] + "\nENDObsSigmas\n";
    block +=
        "ReferenceDate 1 Jul 2007 00:00:00.00\nMaxDegree 2\nMaxOrder 0\nIterationCntl Automatic\n";
    for (const char* b : {"Sun", "Moon", "Mars", "Venus", "Mercury", "Pluto", "Uranus", "Saturn",
                          "Jupiter", "Neptune"})
      block += std::string(b) + "Pert False\n";
    if (first) {
      Load(odtest::kSc, block + "END KELM\n");
    } else {
      QoTODScenario* sc = Sc();
      QoErr e = 0;
      QoUtListDelete(sc->trkFiles, e);
      sc->trkFiles = nullptr;
      Load(odtest::kSc, "File " + file + " 3\nEND KELM\n");
    }
    const std::string env = std::string(PYX_ODENGINE_DIR) + "/env_data/";
    QoTODScenario* sc = Sc();
    QoODSetText(sc->fluxFile, env + "tables.dat");
    QoODSetText(sc->ephemFile, env + "ephem.dat");
    QoODSetText(sc->geoFile, env + "gemt1.gco");
    QoODSetText(sc->scratchDir, scratch);
    const QoTODError* r = Remote("UiRunTDFIPC", "RUNTDF");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->code, 0) << r->text;
  }
  // The satellite's KELM path over the two days, then its state the truth moved by off,
  // with an a-priori covariance of 10 km and 10 m/s.
  void StartFrom(const Truth& truth, const double* off) {
    QoTUnitsRec u{};
    u.distUnit = 3, u.timeUnit = 40, u.dateUnit = 305, u.angleUnit = 60;
    std::string text =
        "KELM \"1 Jul 2007 12:00:00.00\" \"3 Jul 2007 12:00:00.00\" 60 J2000 "
        "\"1 Jul 2007 12:00:00.00\" 7000000 0 0 0 6000 4500";
    QoTODStateCommand c{1, &u, text.data()};
    QoErr e = 0;
    auto* said = reinterpret_cast<const char*>(
        ExecFirst(sat.c_str(), QO_LOCAL, "SetStateKelm", reinterpret_cast<QoWord>(&c), e));
    ASSERT_STREQ(said ? said : "", "");
    od->odStart = 0.0,
    od->odStop = 172800.0;  // the two days of the tracking, from the scenario's epoch
    od->state.maxDegree = 2;
    od->state.useDrag = od->state.useSRP = 0;
    od->estOrb = 1, od->estDrag = od->estSRP = 0, od->genEphem = 1, od->updateCov = 0;
    std::memset(od->cov, 0, sizeof od->cov);
    for (int i = 0; i < 6; ++i) od->cov[CovIndex(i, i)] = i < 3 ? 1e8 : 100.0;  // 10 km, 10 m/s
    double x[6];
    for (int i = 0; i < 6; ++i) x[i] = truth.state[i] + off[i];
    SetState11(x);
  }
  // PERFORMOD from the state set: passes until the stop flags (automatic) or one.
  void Perform(bool automatic) {
    QoTODScenario* sc = Sc();
    sc->arcIter = 0;
    sc->wrms = 0;
    sc->iterationCntl = automatic ? 1 : 0;
    const QoTODError* r = Remote("UiPerformODIPC", "PERFORMOD");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->code, 0) << r->text;
  }
  // The inner iterations the last pass of the run file took ("..., N INNER ITERATIONS"), or -1.
  static int InnerIterations(const std::string& run) {
    const size_t at = run.find(" INNER ITERATIONS");
    if (at == std::string::npos) return -1;
    const size_t from = run.rfind(',', at);
    return std::atoi(run.substr(from + 1, at - from - 1).c_str());
  }
  // The state's error against the engine's covariance: chi-squared of six degrees of freedom,
  // and the largest component in its sigmas.
  void ChiSquared(const Truth& truth, double* chi2, double* worst) {
    double est[6];
    State11(est);
    std::vector<std::vector<double>> C(6, std::vector<double>(6));
    std::vector<double> d(6);
    *worst = 0;
    for (int i = 0; i < 6; ++i) {
      d[size_t(i)] = est[i] - truth.state[i];
      for (int j = 0; j < 6; ++j) C[size_t(i)][size_t(j)] = od->cov[CovIndex(i, j)];
      *worst = std::max(*worst, std::fabs(d[size_t(i)]) / std::sqrt(C[size_t(i)][size_t(i)]));
    }
    const std::vector<double> y = Solve(C, d);
    *chi2 = 0;
    for (int i = 0; i < 6; ++i) *chi2 += d[size_t(i)] * y[size_t(i)];
  }
};

// The covariance is realistic: twenty seeds of white noise of the stated sigmas added to the
// simulator's noiseless measurements (tools/od/make_od_truth.py, clean.trk), each fitted in one
// pass from a state 10 m and 1 cm/s off. The chi-squared of each estimate against the truth
// with the engine's own covariance stays below 20.06 (the 99.73 percent, "three sigma", point
// of six degrees of freedom), and their mean lies within the 95 percent band of the mean of
// twenty: 4.58 to 7.61 (chi-squared of 120 degrees over 20).
TEST_F(Truthful, TheCovarianceIsRealisticOverTwentyNoiseSeeds) {
  const Truth truth = ReadTruth();
  ASSERT_EQ(truth.stations.size(), 3u);
  Stations(truth);
  struct Row {
    std::string head;
    int code;
    double value;
  };
  std::vector<Row> clean;
  {
    std::ifstream in(TruthDir() + "/clean.trk");
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream s(line);
      std::string date, time;
      int sat = 0, sta = 0, code = 0;
      double v = 0;
      s >> date >> time >> sat >> sta >> code >> v;
      clean.push_back({date + " " + time + " " + std::to_string(sat) + " " + std::to_string(sta) +
                           " " + std::to_string(code),
                       code, v});
    }
  }
  ASSERT_EQ(clean.size(), TrackLines(1).size());
  const std::map<int, double> sigma = {
      {51, 5.0}, {52, 1e-3}, {17, 0.01 * M_PI / 180}, {18, 0.01 * M_PI / 180}};
  double sum = 0;
  int fits = 0;
  for (int seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("noise seed " + std::to_string(seed));
    std::mt19937_64 rng{static_cast<uint64_t>(seed)};
    std::normal_distribution<double> normal(0.0, 1.0);
    const std::string file = scratch + "/noise" + std::to_string(seed) + ".trk";
    {
      std::ofstream out(file);
      out.precision(17);
      out << "# white noise, seed " << seed << "\n";
      for (const Row& r : clean)
        out << r.head << " " << r.value + sigma.at(r.code) * normal(rng) << "\n";
    }
    Track(file, seed == 1);
    const double off[6] = {6.0, -6.4, 4.8, -0.006, 0.0048, 0.0064};
    StartFrom(truth, off);
    od->updateCov = 1;
    Perform(false);
    QoTODScenario* sc = Sc();
    EXPECT_NE(
        apptest::ReadFile(scratch + "/PE_RunFi.txt").find(" CONVERGENCE OF THE INNER ITERATIONS"),
        std::string::npos);
    EXPECT_NEAR(sc->wrms, 1.0, 0.1);
    double chi2 = 0, worst = 0;
    ChiSquared(truth, &chi2, &worst);
    EXPECT_LT(chi2, 20.06);
    std::printf(
        "noise seed %d: chi-squared %.2f, largest component %.2f sigma, weighted RMS %.4f\n", seed,
        chi2, worst, sc->wrms);
    sum += chi2;
    ++fits;
  }
  ASSERT_EQ(fits, 20);
  const double mean = sum / fits;
  std::printf("mean chi-squared of 20 seeds: %.3f\n", mean);
  EXPECT_GT(mean, 4.58);
  EXPECT_LT(mean, 7.61);
}

// A fit that has not settled says so: from 1 km and 1 m/s off (hundreds of kilometres along
// the track after two days), allowed one inner iteration, the pass ends "FAILED TO SETTLE"
// and the summary says convergence was not achieved; from 10 m and 1 cm/s off, allowed its
// nineteen, it settles in a few and says so.
TEST_F(Truthful, AFitThatHasNotSettledSaysSo) {
  const Truth truth = ReadTruth();
  Stations(truth);
  Track(TruthDir() + "/seed1.trk", true);
  const double far[6] = {600.0, -640.0, 480.0, -0.6, 0.48, 0.64};
  const double near[6] = {6.0, -6.4, 4.8, -0.006, 0.0048, 0.0064};
  for (const int most : {1, 19}) {
    SCOPED_TRACE(most);
    StartFrom(truth, most == 1 ? far : near);
    QoTODScenario* sc = Sc();
    sc->arcMax1GlobalIter = most;
    Perform(false);
    const std::string run = apptest::ReadFile(scratch + "/PE_RunFi.txt");
    const int inner = InnerIterations(run);
    ASSERT_NE(inner, -1);
    const std::vector<Set> conv =
        Provide("ConvergenceSumm", {"Global Iterations", "Arc Iterations", "RMS"});
    ASSERT_EQ(conv.size(), 1u);
    if (most == 1) {
      EXPECT_EQ(inner, 1);
      EXPECT_NE(run.find(" FAILED TO SETTLE IN THE INNER ITERATIONS"), std::string::npos);
      EXPECT_EQ(run.find(" CONVERGENCE OF THE INNER ITERATIONS"), std::string::npos);
      EXPECT_EQ(sc->converged, 0);
      EXPECT_NE(conv[0].name.find("convergence not achieved"), std::string::npos) << conv[0].name;
    } else {
      EXPECT_GE(inner, 2);
      EXPECT_LE(inner, 6);
      EXPECT_NE(run.find(" CONVERGENCE OF THE INNER ITERATIONS"), std::string::npos);
      EXPECT_NE(conv[0].name.find("convergence achieved after"), std::string::npos) << conv[0].name;
    }
  }
}

// A fit that diverges says so too: from a state hundreds of kilometres and metres a second
// off, the linearised corrections overshoot and the weighted RMS grows from the a-priori
// state's (the first inner iteration's, before its correction) to the last one's; allowed its
// nineteen inner iterations, the pass says it failed to settle and the summary that
// convergence was not achieved, and nothing claims convergence.
TEST_F(Truthful, ADivergingFitDoesNotClaimToSettle) {
  const Truth truth = ReadTruth();
  Stations(truth);
  Track(TruthDir() + "/seed1.trk", true);
  const double wild[6] = {300e3, -320e3, 240e3, -300.0, 240.0, 320.0};
  double wrms[2] = {0, 0};
  int k = 0;
  for (const int most : {1, 19}) {
    SCOPED_TRACE(most);
    StartFrom(truth, wild);
    QoTODScenario* sc = Sc();
    sc->arcMax1GlobalIter = most;
    Perform(false);
    wrms[k++] = sc->wrms;
    const std::string run = apptest::ReadFile(scratch + "/PE_RunFi.txt");
    EXPECT_EQ(InnerIterations(run), most);
    EXPECT_NE(run.find(" FAILED TO SETTLE IN THE INNER ITERATIONS"), std::string::npos);
    EXPECT_EQ(run.find("CONVERGENCE OF THE INNER ITERATIONS"), std::string::npos);
    EXPECT_EQ(sc->converged, 0);
    const std::vector<Set> conv =
        Provide("ConvergenceSumm", {"Global Iterations", "Arc Iterations", "RMS"});
    ASSERT_EQ(conv.size(), 1u);
    EXPECT_NE(conv[0].name.find("convergence not achieved"), std::string::npos) << conv[0].name;
    EXPECT_EQ(conv[0].name.find("convergence achieved"), std::string::npos) << conv[0].name;
  }
  std::printf("weighted RMS: a-priori state %.3f, after nineteen inner iterations %.3f\n", wrms[0],
              wrms[1]);
  EXPECT_GT(wrms[0], 10.0);
  EXPECT_GT(wrms[1], wrms[0]);
}

TEST_F(Truthful, EstimatesAgreeWithTheSimulatedTruthForEverySeed) {
  const Truth truth = ReadTruth();
  ASSERT_EQ(truth.stations.size(), 3u);
  ASSERT_EQ(truth.cov.size(), 6u);  // five seeds and the whole clean set (0)
  Stations(truth);
  for (int seed = 1; seed <= 5; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Track(TruthDir() + "/seed" + std::to_string(seed) + ".trk", seed == 1);
    QoTODScenario* sc = Sc();
    // from a state 1 km and 1 m/s off the truth
    const double off[6] = {600.0, -640.0, 480.0, -0.6, 0.48, 0.64};
    StartFrom(truth, off);
    sc->repeatRuns = 1;
    Perform(true);
    const QoTODError* r = nullptr;
    EXPECT_EQ(sc->converged, 1) << "passes: " << sc->arcIter << ", weighted RMS " << sc->wrms;
    // the engine's inner iterations settle well before their limit of 19, and say so
    {
      const std::string run = apptest::ReadFile(scratch + "/PE_RunFi.txt");
      EXPECT_NE(run.find(" CONVERGENCE OF THE INNER ITERATIONS"), std::string::npos);
      const int inner = InnerIterations(run);
      ASSERT_NE(inner, -1);
      EXPECT_GE(inner, 2);
      EXPECT_LE(inner, 8);
      std::printf("seed %d: %d inner iterations in the last pass, %d passes\n", seed, inner,
                  sc->arcIter);
    }
    Reports(truth, seed);
    // a last pass that keeps the engine's covariance
    od->updateCov = 1;
    sc->iterationCntl = 0;
    r = Remote("UiPerformODIPC", "PERFORMOD");
    ASSERT_EQ(r->code, 0) << r->text;
    EXPECT_NEAR(sc->wrms, 1.0, 0.1);

    const std::vector<std::vector<double>>& P = truth.cov.at(seed);
    for (int i = 0; i < 6; ++i)
      EXPECT_NEAR(std::sqrt(od->cov[CovIndex(i, i)]) / std::sqrt(P[size_t(i)][size_t(i)]), 1.0,
                  0.05)
          << "sigma " << i;
    // The error of the state against the covariance it came with: chi-squared of six degrees
    // of freedom below 16.81 (99 percent), and each component within 3 of its sigmas. The
    // millimetre sigmas of two days of millimetre-a-second range rates see a pole of date
    // 0.04" off, a station velocity without the precession's turn, or a range rate taken as
    // the mean of the legs' rates (terms of the rate times the velocity over c).
    double chi2 = 0, worstSigma = 0;
    ChiSquared(truth, &chi2, &worstSigma);
    EXPECT_LT(worstSigma, 3.0);
    EXPECT_LT(chi2, 16.81) << "chi-squared of the state";
    std::printf("seed %d: chi-squared of the state %.2f, weighted RMS %.4f\n", seed, chi2,
                sc->wrms);

    // the range bias, and the outliers edited
    bool bias = false;
    QoErr e = 0;
    for (int32_t i = 1; sc->estimates && i <= QoUtListNumEntries(sc->estimates, e); ++i) {
      auto* x = static_cast<QoTODEstimate*>(QoUtListGetNthEntry(i, sc->estimates, e));
      if (x->paramName != "Meas Bias") continue;
      bias = true;
      EXPECT_EQ(x->trackingId, 11);
      EXPECT_NEAR(x->finalValue, 20.0, 3 * std::sqrt(P[6][6]));
      EXPECT_NEAR(x->finalSigma / std::sqrt(P[6][6]), 1.0, 0.05);
    }
    EXPECT_TRUE(bias);
    const std::vector<Line> lines = TrackLines(seed);
    size_t edited = 0, points = 0;
    for (int32_t i = 1; sc->residuals && i <= QoUtListNumEntries(sc->residuals, e); ++i) {
      auto* b = static_cast<QoTODResidBlock*>(QoUtListGetNthEntry(i, sc->residuals, e));
      for (const QoTODResidObs& p : b->points) {
        ++points;
        edited += p.edited;
      }
    }
    EXPECT_EQ(points, lines.size());
    for (int k : truth.outliers.at(seed)) {
      const Line& l = lines[size_t(k - 1)];
      bool found = false;
      for (int32_t i = 1; i <= QoUtListNumEntries(sc->residuals, e); ++i) {
        auto* b = static_cast<QoTODResidBlock*>(QoUtListGetNthEntry(i, sc->residuals, e));
        if (b->measCode != l.code || b->stas[0] != l.sta) continue;
        for (const QoTODResidObs& p : b->points)
          if (std::fabs(p.time - l.t) < 0.01) {
            found = true;
            EXPECT_TRUE(p.edited) << "outlier at line " << k;
          }
      }
      EXPECT_TRUE(found) << "outlier at line " << k;
    }
    EXPECT_GE(edited, truth.outliers.at(seed).size());
    EXPECT_LE(edited, truth.outliers.at(seed).size() + lines.size() / 200)
        << "few genuine points edited";

    // the generated ephemeris against the truth, within 3 of the propagated sigmas of seed 1
    FILE* f = std::fopen((scratch + "/PE_Trj21.bin").c_str(), "rb");
    ASSERT_TRUE(f);
    int32_t count = 0, err = 0;
    double *times = nullptr, *pos = nullptr, *vel = nullptr;
    QoODReadTrajectory(f, 1001, &count, &times, &pos, &vel, &err);
    std::fclose(f);
    ASSERT_EQ(err, 0);
    ASSERT_EQ(count, 2881);
    const double scale = std::sqrt(P[0][0] / truth.cov.at(1)[0][0]);
    double worst = 0;
    for (const std::vector<double>& row : truth.traj) {
      const int32_t i = int32_t(std::lround(row[0] / 60.0));
      ASSERT_LT(i, count);
      EXPECT_NEAR(times[i] - times[0], row[0], 1e-3);
      for (int c = 0; c < 3; ++c) {
        const double sigma = row[4 + size_t(c)] * scale;
        EXPECT_NEAR(pos[3 * i + c], row[1 + size_t(c)], 3 * sigma)
            << "t " << row[0] << " axis " << c;
        worst = std::fmax(worst, std::fabs(pos[3 * i + c] - row[1 + size_t(c)]) / sigma);
      }
    }
    std::printf("seed %d: the ephemeris at most %.2f sigma from the truth\n", seed, worst);
    QoErr fe = 0;
    QoMMemFree(times, fe);
    QoMMemFree(pos, fe);
    QoMMemFree(vel, fe);
  }

  // The covariance kept from the last pass is the a-priori one of the next; written in
  // VARCOV's four digits it is not positive definite, and its variances serve.
  const QoTODError* r = Remote("UiPerformODIPC", "PERFORMOD");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->code, 0) << r->text;
  EXPECT_NE(apptest::ReadFile(scratch + "/PE_RunFi.txt").find("NOT POSITIVE DEFINITE AS WRITTEN"),
            std::string::npos);

  // a cutoff above the simulation's 10 degrees at station 13 edits its points below it, and
  // only those (of the points that are no outliers)
  Ext<QoTODFacility>(Path("Facility", "f13"))->elCutoff = 15.0 * 0.017453292519943295;
  od->updateCov = 0;
  std::memset(od->cov, 0, sizeof od->cov);
  for (int i = 0; i < 6; ++i) od->cov[CovIndex(i, i)] = i < 3 ? 1e8 : 100.0;
  r = Remote("UiPerformODIPC", "PERFORMOD");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->code, 0) << r->text;
  QoErr e = 0;
  size_t below = 0;
  for (int32_t i = 1; i <= QoUtListNumEntries(Sc()->residuals, e); ++i) {
    auto* b = static_cast<QoTODResidBlock*>(QoUtListGetNthEntry(i, Sc()->residuals, e));
    if (b->stas[0] != 13) continue;
    for (const QoTODResidObs& p : b->points) {
      if (p.elevation < 15.0 * 0.017453292519943295) {
        ++below;
        EXPECT_TRUE(p.edited);
        EXPECT_TRUE(p.belowMin);
      } else if (std::fabs(p.ratio) < 3.0) {
        EXPECT_FALSE(p.edited);
      }
    }
  }
  EXPECT_GT(below, 20u);

  // What the engine does not estimate is said, not dropped: a station position asked to be
  // estimated, and the data of a station the scenario no longer has
  QoTODFacility* f12 = Ext<QoTODFacility>(Path("Facility", "f12"));
  f12->estimatePos = 1;
  f12->posSigma[0] = f12->posSigma[1] = 1e-6, f12->posSigma[2] = 10.0;
  QoErr ue = 0;
  QoUtUnloadInst(Path("Facility", "f13").c_str(), ue);
  ASSERT_EQ(ue, 0u);
  r = Remote("UiPerformODIPC", "PERFORMOD");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->code, 0) << r->text;
  const std::string run = apptest::ReadFile(scratch + "/PE_RunFi.txt");
  EXPECT_NE(run.find("WARNING: THE POSITION OF STATION 12 (ADJUSTED CARD) IS TO BE ESTIMATED; THIS "
                     "ENGINE HOLDS IT"),
            std::string::npos)
      << run.substr(0, 600);
  EXPECT_NE(run.find("MEASUREMENTS OF STATION 13, WHICH HAS NO STATION CARD, ARE NOT USED"),
            std::string::npos)
      << run.substr(0, 600);
  EXPECT_TRUE(Said("KELM run: THE POSITION OF STATION 12"));
  EXPECT_TRUE(Said("OF STATION 13, WHICH HAS NO STATION CARD"));
}

}  // namespace

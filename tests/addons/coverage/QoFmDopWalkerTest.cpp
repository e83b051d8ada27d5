// The DOP of grid points seen by a 24-satellite Walker constellation at GPS height, against
// numpy: tools/make_walker_dop_reference.py reads the satellites' Fixed Position report at
// the sample times (tests/data/coverage/walker_fixed.txt, written by this test when
// PYX_WRITE_WALKER_FIXED names the file) and computes, per point, the static GDOP of the
// satellites above its horizon, over all in view and over the best four.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CoverageWorld.h"
#include "addons/coverage/fom/QoFmDop.h"
#include "addons/coverage/fom/QoFom.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/paths/QoVeWalker.h"
#include "reports/QoRpData.h"

namespace {

using namespace cvtest;

const std::string kDirFmDopWalker = std::string(PYX_TEST_DATA_DIR) + "/coverage";
constexpr double kSpan = 7200, kStep = 300;

struct SatRows {
  std::string name;
  std::vector<std::array<double, 4>> rows;  // t from the start, x, y, z (m, body-fixed)
};

// The satellite's Fixed Position report data (the CartPos provider's Fixed group) at the step.
SatRows FixedPosition(const std::string& path, const std::string& name, double start) {
  QoErr err = 0;
  QoTList* names = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
  for (const char* n : {"Time", "x", "y", "z"}) QoUtListAddEntry(const_cast<char*>(n), names, err);
  QoTList* ivs = QoUtListCreate(QoUtIntervalFree, nullptr, QO_LIST_APPEND, err);
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  *iv = {start, start + kSpan, 0, nullptr};
  QoUtListAddEntry(iv, ivs, err);
  double step = kStep;
  QoTRpDataRequest req{1, ivs, &step, "Fixed", names, {}};
  auto* a = reinterpret_cast<QoTRpDataResult*>(
      ExecFirst(path.c_str(), QO_LOCAL, "CartPos", reinterpret_cast<QoWord>(&req), err));
  EXPECT_EQ(err, 0u) << path;
  SatRows out{name, {}};
  QoErr e = 0;
  if (a && a->list && QoUtListNumEntries(a->list, e) > 0) {
    auto* piece = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(1, a->list, e));
    auto* cols = static_cast<QoTList*>(piece->extra);
    std::vector<const double*> v;
    int32_t n = 0;
    for (int32_t c = 1; c <= 4; ++c) {
      auto* row = static_cast<QoTRpDataRow*>(QoUtListGetNthEntry(c, cols, e));
      v.push_back(static_cast<const double*>(row->values));
      n = row->count;
    }
    for (int32_t k = 0; k < n; ++k)
      out.rows.push_back({v[0][k] - start, v[1][k], v[2][k], v[3][k]});
  }
  if (a) QoRpDataAnswerFree(a, 0, e);
  QoUtListDelete(ivs, e);
  QoUtListDelete(names, e);
  return out;
}

class DopWalker : public CoverageWorld {};

TEST_F(DopWalker, StaticGdopOfGridPointsMeetsNumpyOverTheFixedPositionReport) {
  QoErr err = 0;
  const std::string slot = std::string(kScen) + "/Satellite", seedPath = slot + "/gps";
  QoUtCreateInst(slot.c_str(), "gps", err);
  ASSERT_EQ(err, 0u);
  auto* seed = reinterpret_cast<QoTVehicle*>(Data(seedPath));
  auto* el = new QoTVeOrbitElem();
  el->startTime = el->epoch = "1 Jul 2007 12:00:00.000";
  el->stopTime = "1 Jul 2007 14:00:00.000";
  el->semiMajorAxis = el->perigeeRad = 26559700.0;
  el->inclination = 55 * kDeg;
  el->timeStep = 60;
  QoVePathSetProp(&seed->path, QO_VE_PATH_ORBIT, "TwoBody", el, 1, err);
  ExecFirst(seedPath.c_str(), QO_LOCAL, "IntervalUpdate", 0, err);
  ASSERT_EQ(err, 0u);
  QoTList* copies = QoVeWalkerCreate(seedPath.c_str(), 6, 4, 0, 1, 0, 2 * kPi, 0, err);
  ASSERT_EQ(err, 0u);
  ASSERT_NE(copies, nullptr);
  ASSERT_EQ(copies->count, 24);
  QoTCvDefinition* d =
      MakeBand("dop", 30, 50, 20.0 / 3, kSpan);  // one row of regions of 3 x 3 points
  ASSERT_NE(d, nullptr);
  const std::string cov = kCovSlot + "/dop";
  std::vector<std::pair<std::string, std::string>> sats;  // path, name
  for (int32_t i = 0; i < copies->count; ++i) {
    const QoWord v = reinterpret_cast<QoWord>(copies->entries[i]);
    QoCvAddAsset(cov.c_str(), d, v, err);
    ASSERT_EQ(err, 0u);
    char* p = QoUtGetInstPath(v, err);
    sats.emplace_back(p, std::string(p).substr(std::string(p).rfind('/') + 1));
    QoMMemFree(p, err);
  }
  QoUtListDeleteShallow(copies, err);
  QoCvComputeAccesses(cov.c_str(), d, nullptr, err);
  ASSERT_EQ(err, 0u);
  std::vector<QoTCvPoint*> pts;
  for (int32_t r = 0; r < d->grid.regions->count; ++r)
    for (QoTCvPoint* p : Points(static_cast<QoTCvRegion*>(d->grid.regions->entries[r])))
      pts.push_back(p);
  ASSERT_GE(pts.size(), 20u) << d->grid.regions->count << " regions, built " << d->grid.builtLevel;
  const double start = d->interval->start;

  // the inputs of the reference: the points and the report at the sample times
  std::ostringstream fixed;
  fixed.precision(17);
  for (QoTCvPoint* p : pts) fixed << "POINT " << p->latitude << " " << p->longitude << "\n";
  for (const auto& [path, name] : sats) {
    const SatRows s = FixedPosition(path, name, start);
    ASSERT_EQ(s.rows.size(), static_cast<size_t>(kSpan / kStep) + 1) << name;
    fixed << "SAT " << name << "\n";
    for (const auto& r : s.rows) fixed << r[0] << " " << r[1] << " " << r[2] << " " << r[3] << "\n";
  }
  if (const char* out = std::getenv("PYX_WRITE_WALKER_FIXED")) {
    std::ofstream(out)
        << "# Fixed Position report (CartPos, Fixed) of a Walker 24/6/1 at a = 26559.7 km, i = 55 "
           "deg,\n"
           "# every 300 s over 2 h from 1 Jul 2007 12:00 UTC; the grid points (rad) first\n"
        << fixed.str();
    GTEST_SKIP() << "wrote " << out;
  }
  // the report is what the reference was made from
  std::ifstream in(kDirFmDopWalker + "/walker_fixed.txt");
  ASSERT_TRUE(in) << "walker_fixed.txt";
  std::string line, ours = fixed.str();
  std::istringstream mine(ours);
  std::string mineLine;
  int compared = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    ASSERT_TRUE(std::getline(mine, mineLine));
    std::istringstream a(line), b(mineLine);
    std::string wa, wb;
    while (a >> wa && b >> wb) {
      char* ea = nullptr;
      const double x = std::strtod(wa.c_str(), &ea), y = std::strtod(wb.c_str(), nullptr);
      if (*ea)
        EXPECT_EQ(wa, wb);
      else
        EXPECT_NEAR(x, y, 1e-4) << line;  // metres and seconds
    }
    ++compared;
  }
  ASSERT_GT(compared, 24 * 25);

  // the reference: per point, a clean flag (no satellite within 1e-4 rad of the horizon at
  // a sample) and the static GDOP minimum and maximum, over all in view and the best four
  std::ifstream ref(kDirFmDopWalker + "/walker_dop_reference.txt");
  ASSERT_TRUE(ref) << "walker_dop_reference.txt";
  std::vector<std::array<double, 7>> want;
  while (std::getline(ref, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::array<double, 7> r{};
    for (double& x : r) s >> x;
    want.push_back(r);
  }
  ASSERT_EQ(want.size(), pts.size());

  const std::string fom = cov + "/FigureOfMerit/dop";
  QoUtCreateInst((cov + "/FigureOfMerit").c_str(), "dop", err);
  auto* fm = reinterpret_cast<QoTFmDefinition*>(Data(fom));
  QoFmSetType(fom.c_str(), fm, "DilutionOfPrecision", nullptr, err);
  ASSERT_EQ(err, 0u);
  auto* dd = static_cast<QoTFmDopDefn*>(fm->defn);
  int clean = 0;
  const struct {
    int32_t method, stat, column;
  } runs[] = {{0, QO_FM_STAT_MIN, 3},
              {0, QO_FM_STAT_MAX, 4},
              {1, QO_FM_STAT_MIN, 5},
              {1, QO_FM_STAT_MAX, 6}};
  for (const auto& run : runs) {
    dd->computeMethod = run.method;
    dd->staticStat = run.stat;
    double whole = HUGE_VAL;
    void* data =
        reinterpret_cast<void*>(ExecFirst(fom.c_str(), QO_LOCAL, "DilutionOfPrecisionStaticData",
                                          reinterpret_cast<QoWord>(&whole), err));
    ASSERT_EQ(err, 0u);
    clean = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
      ASSERT_NEAR(want[i][0], pts[i]->latitude, 1e-15);
      ASSERT_NEAR(want[i][1], pts[i]->longitude, 1e-15);
      if (want[i][2] == 0) continue;
      ++clean;
      const double v = QoFmDopStaticValue(HUGE_VAL, pts[i], data, err);
      EXPECT_NEAR(v, want[i][run.column], 1e-9)
          << "point " << i << " method " << run.method << " stat " << run.stat;
    }
  }
  EXPECT_GE(clean, static_cast<int>(pts.size() * 3 / 4));
}

}  // namespace

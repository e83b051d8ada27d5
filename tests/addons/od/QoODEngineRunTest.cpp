// Runs of our own engine programs (tools/odengine) through the system's run functions.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "OdWorld.h"
#include "addons/od/QoScOD.h"
#include "core/QoMMem.h"
#include "time/QoUtDate.h"

namespace {

using odtest::World;

class EngineRun : public World {
 protected:
  std::string scratch, envData;
  std::vector<std::string> texts;  // the request's texts live here
  void SetUp() override {
    World::SetUp();
    ASSERT_EQ(QoUtRegSetString(QO_REG_CURRENT_USER, "SOFTWARE\\QRV\\PYX\\4.0", "KelmDir", PYX_ODENGINE_DIR), 0);
    scratch = root + "/scratch";
    std::filesystem::create_directories(scratch);
    envData = std::string(PYX_ODENGINE_DIR) + "/env_data/";
  }
  char* T(const std::string& s) {
    texts.push_back(s);
    return texts.back().data();
  }
  // A request for the reference orbit: point mass and J2 only, the state true of the
  // reference date.
  QoTODPropRequest Request(const double state[6]) {
    texts.reserve(16);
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

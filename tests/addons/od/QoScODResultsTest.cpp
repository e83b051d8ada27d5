// A run's trajectory and covariance files reaching the run's satellites: the numpy-written
// fixtures in the scratch folder, satellites the files have and have not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "OdNumberRows.h"
#include "OdWorld.h"
#include "addons/od/QoODRead.h"
#include "core/QoMMem.h"
#include "objects/vehicles/QoVehicle.h"

namespace {

using odtest::kSc;
using odtest::World;
namespace fs = std::filesystem;

// Fixture in which a test builds a run by hand: an empty scratch folder under the world's root, a
// scenario pointing at it, and a list of run satellites that the readers walk.
class Results : public World {
 protected:
  std::string scratch;
  QoTODScenario* sc = nullptr;
  void SetUp() override {
    World::SetUp();
    scratch = root + "/scratch";
    fs::create_directories(scratch);
    sc = Sc();
    QoODSetText(sc->scratchDir, scratch);
    QoErr e = 0;
    // The list is given the entries' free function, so it owns what Run adds; the pointers the
    // tests hold are borrowed.
    sc->runVehicles = QoUtListCreate(QoScODVehEntryFree, QoUtListCmpPtr, 1, e);
  }
  // The tracking id goes on both the satellite's extension block and its run entry. The unit picks
  // the trajectory file: 21 means PE_Trj21.bin.
  QoTODVehEntry* Run(const std::string& name, int32_t id, int32_t unit) {
    const std::string p = Make("Satellite", name);
    Ext<QoTODVehicle>(p)->trackingId = id;
    QoErr e = 0;
    auto* v = QoMMemNew<QoTODVehEntry>(e);
    v->trackingId = id, v->path = QoODNewText(p), v->trajUnit = unit;
    QoUtListAddEntry(v, sc->runVehicles, e);
    return v;
  }
  void Copy(const char* from, const char* to) {
    fs::copy_file(std::string(PYX_TEST_DATA_DIR) + "/od/" + from, scratch + "/" + to,
                  fs::copy_options::overwrite_existing);
  }
};

TEST_F(Results, TrajectoriesReachTheirSatellites) {
  Copy("PE_Trj21.bin", "PE_Trj21.bin");
  QoTODVehEntry* a = Run("s5", 5, 21);
  QoTODVehEntry* b = Run("s9", 9, 21);  // the file has no slot for it
  QoTODVehEntry* c = Run("s6", 6, 23);  // no such file
  int32_t err = 0;
  KELMXPReadTrajectories(sc, kSc, &err);
  // Satellites left without a table are reported by message alone; the error stays 0 although two
  // of the three got nothing.
  EXPECT_EQ(err, 0);
  ASSERT_EQ(a->trajCount, 5);
  EXPECT_EQ(a->trajPos[0], 7000005.0);
  EXPECT_EQ(b->trajCount, 0);
  EXPECT_EQ(b->trajTimes, nullptr);
  EXPECT_EQ(c->trajCount, 0);
  EXPECT_TRUE(Said("no slot for the satellite"));
  EXPECT_TRUE(Said("PE_Trj23.bin not opened\nEphemeris not read for satellite:\ns6"));
  // the satellite takes the table as its ephemeris
  QoTODTrajectory T{0, 0, a->trajCount, a->trajTimes, a->trajPos, a->trajVel};
  QoErr e = 0;
  ExecFirst(a->path, QO_LOCAL, "SetODEphemeris", reinterpret_cast<QoWord>(&T), e);
  // The entry takes back whatever pointers the call left in T, so the list does not later free
  // arrays by stale addresses.
  a->trajTimes = T.times, a->trajPos = T.positions, a->trajVel = T.velocities;
  EXPECT_EQ(e, 0u);
  EXPECT_EQ(Ext<QoTODVehicle>(a->path)->vehicle->path.ephem.count, 5);
}

TEST_F(Results, CovarianceReachesTheSatellitesThatHaveIt) {
  sc->covRequested = 1;
  QoTODVehEntry* a = Run("s5", 5, 0);
  QoTODVehEntry* b = Run("s9", 9, 0);
  int32_t err = 0;
  KELMXPReadCovariance(sc, &err);
  // Covariance is requested, but the scratch folder holds no PE_SEMat.bin yet.
  EXPECT_EQ(err, 305);
  Copy("PE_SEMat2.bin", "PE_SEMat.bin");
  Run("s7", 7, 0);  // not in the matrix
  KELMXPReadCovariance(sc, &err);
  EXPECT_EQ(err, -1) << "one satellite without its block";
  const auto rows = odtest::NumberRows(std::string(PYX_TEST_DATA_DIR) + "/od/PE_SEMat.txt");
  // the second matrix of the file: rows 20 to 39 of the listing
  const QoTODVehicle* o5 = Ext<QoTODVehicle>(a->path);
  const QoTODVehicle* o9 = Ext<QoTODVehicle>(b->path);
  EXPECT_EQ(o5->cov[0], rows[20][0]);
  // The 21 values are the upper triangle of a 6x6 matrix, row by row, so index 20 is element
  // (5,5): listing row 20 + 5, column 5.
  EXPECT_EQ(o5->cov[20], rows[25][5]);
  // The block of s9 starts at row and column 7, so its element (0,1) is at listing row 20 + 7,
  // column 8.
  EXPECT_EQ(o9->cov[1], rows[27][8]);
  EXPECT_EQ(o5->aprCov[0], 1.0e14) << "the old covariance moved into the a-priori one";
  EXPECT_EQ(a->arc, 1);
  EXPECT_EQ(b->arc, 2);
  sc->covRequested = 0;
  // The -1 left in err by the previous read must be overwritten with 0.
  KELMXPReadCovariance(sc, &err);
  EXPECT_EQ(err, 0) << "nothing asked, nothing read";
}

}  // namespace

// A vehicle's answers to the access search: state tables lending the path's arrays, the
// refusal of attitude tables without intervals, and the long-term path left out.
#include <gtest/gtest.h>

#include "objects/access/QoIvState.h"
#include "objects/vehicles/QoVeAccessStates.h"
#include "objects/vehicles/QoVeRegistry.h"
#include "objects/vehicles/QoVehicle.h"

namespace {

// The arrays belong to the fixture and the vehicle's path only points at them, so the fixture must
// outlive every table made from it. A copied Fixture would still point at the first one's arrays.
struct Fixture {
  double times[3] = {0, 60, 120};
  double pos[9] = {7e6, 0, 0, 7e6, 4e5, 0, 7e6, 8e5, 0};
  double vel[9] = {0, 7e3, 0, 0, 7e3, 0, 0, 7e3, 0};
  QoTVehicle ve{};
  Fixture() {
    ve.path.kind = QO_VE_PATH_ORBIT;
    ve.path.ephem.count = 3;
    ve.path.ephem.times = times;
    ve.path.ephem.positions = pos;
    ve.path.ephem.velocities = vel;
  }
  QoWord Data() { return reinterpret_cast<QoWord>(&ve); }
};

TEST(VehicleAccessStates, TablesShareThePathsArraysAndFreeingLeavesThem) {
  Fixture f;
  QoTIvDynStateReq req{QO_IV_STATE_POS | QO_IV_STATE_VEL, nullptr, 0, 0, 0.0};
  QoErr err = 0;
  auto* t = reinterpret_cast<QoTIvDynStateData*>(
      QoVeDynStateData("/v", f.Data(), reinterpret_cast<QoWord>(&req), err));
  ASSERT_EQ(err, 0u);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->positions, f.pos);
  EXPECT_EQ(t->velocities, f.vel);
  EXPECT_EQ(t->posTimes, f.times);
  EXPECT_EQ(t->posCount, 3);
  EXPECT_EQ(t->order, 5);
  // The flags are joined with a bitwise or, so one set flag is enough to fail this.
  EXPECT_EQ(t->ownsPositions | t->ownsVelocities | t->ownsPosTimes, 0);
  QoIvStateDataFree(t, err);  // would free stack arrays if it thought it owned them
  EXPECT_EQ(f.pos[4], 4e5);
  // a route interpolates linearly
  f.ve.path.kind = QO_VE_PATH_ROUTE;
  // A request of 0 still gets tables. The route answers with order 1 where the orbit above gave 5,
  // over the same three points.
  t = reinterpret_cast<QoTIvDynStateData*>(QoVeDynStateData("/v", f.Data(), 0, err));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->order, 1);
  QoIvStateDataFree(t, err);
}

TEST(VehicleAccessStates, NoPointsOrAttitudeAnswerNoTables) {
  Fixture f;
  // Positions could be given, but asking for attitude in the same request refuses the whole
  // request with an error.
  QoTIvDynStateReq att{QO_IV_STATE_POS | QO_IV_STATE_ATT, nullptr, 0, 0, 0.0};
  QoErr err = 0;
  EXPECT_EQ(QoVeDynStateData("/v", f.Data(), reinterpret_cast<QoWord>(&att), err), 0u);
  EXPECT_EQ(err, static_cast<QoErr>(QO_IV_ERR_NO_STATE_DATA));
  // A path without points also answers 0, yet leaves err at 0. A caller needs err to tell "nothing
  // to give" from a refusal.
  f.ve.path.ephem.count = 0;
  EXPECT_EQ(QoVeDynStateData("/v", f.Data(), 0, err), 0u);
  EXPECT_EQ(err, 0u);
}

TEST(VehicleAccessStates, OnlyALongTermPathIsRefused) {
  Fixture f;
  QoErr err = 0;
  for (int32_t kind : {QO_VE_PATH_ROUTE, QO_VE_PATH_LAUNCH, QO_VE_PATH_ORBIT, QO_VE_PATH_LONGTERM,
                       QO_VE_PATH_DEADRECKON}) {
    f.ve.path.kind = kind;
    EXPECT_EQ(QoVeInvalidAccessObject("/v", f.Data(), 0, err),
              kind == QO_VE_PATH_LONGTERM ? 1u : 0u)
        << kind;
  }
}

}  // namespace

// The facility and target object: creation, positions in every frame on the place's own
// body, local frames and quaternions, moving, reference notices and the state tables.
#include <cmath>

#include "PlacesTestTree.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsQuat.h"
#include "astro/bodies/QoAsTfmMtx.h"
#include "astro/geometry/QoAsRelAER.h"
#include "objects/access/QoIvState.h"
#include "time/QoUtInterval.h"

namespace {

using platest::kDeg;
using platest::kFacSlot;
using platest::kTgtSlot;

// Sends messages to facility and target instances and checks the answers against closed forms
// worked out in the tests, or against the fields of the instance itself. Make creates an instance
// and hands back its data, Path names it, and Send delivers a message whose argument and answer
// are pointers cast to QoWord, so the type on each side of the cast must be the one that message
// deals in. The satellite's motion comes from shared state behind W(), which has to be set before
// access data is asked for.
class FacilityTest : public platest::PlacesTree {};

TEST_F(FacilityTest, NewGivesEachClassItsMarkerAndOneColour) {
  QoTFacility* f = Make(kFacSlot, "f1");
  QoTFacility* t = Make(kTgtSlot, "t1");
  EXPECT_EQ(f->markerStyle, 5);
  EXPECT_EQ(t->markerStyle, 1);
  // Colours are compared with each other and not with fixed values: marker and label share one
  // within an instance, while the two instances must differ.
  EXPECT_EQ(f->markerColor, f->labelColor);
  EXPECT_EQ(t->markerColor, t->labelColor);
  EXPECT_NE(f->markerColor, t->markerColor);
  EXPECT_EQ(f->autoLocalTime, 1);
  EXPECT_EQ(f->centralBody, Earth());
}

// Positions of a station at 40 N 105 W, 1600 m, against the closed forms of the ellipsoid.
TEST_F(FacilityTest, PositionsInTheFixedAndInertialFrames) {
  QoTFacility* fa = Make(kFacSlot, "gs", 40.0, -105.0, 1600.0);
  const std::string p = Path(kFacSlot, "gs");
  // WGS 84 ellipsoid: semi-major axis in metres, flattening, and the squared first eccentricity e2
  // = f(2 - f), about 0.00669.
  const double a = 6378137.0, f = 1 / 298.257223563, e2 = f * (2 - f);
  const double lat = 40 * kDeg, lon = -105 * kDeg, h = 1600.0;
  // Radius of curvature in the prime vertical, about 6,386,976 m at 40 degrees. The z component
  // below uses N(1 - e2) because the ellipsoid is shortened along its polar axis.
  const double N = a / std::sqrt(1 - e2 * std::sin(lat) * std::sin(lat));
  const double want[3] = {(N + h) * std::cos(lat) * std::cos(lon),
                          (N + h) * std::cos(lat) * std::sin(lon),
                          (N * (1 - e2) + h) * std::sin(lat)};
  QoErr err;
  auto* ecf = reinterpret_cast<const double*>(Send(p, "ECFPosition", 0, err));
  ASSERT_NE(ecf, nullptr);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(ecf[k], want[k], 1e-6);
  // The answer is nine doubles: position, velocity, acceleration. A place at rest on its body has
  // exact zeros in the last six.
  for (int k = 3; k < 9; ++k) EXPECT_EQ(ecf[k], 0.0);
  // Both messages answer the same address, so the result is not a new block that the caller would
  // have to free.
  EXPECT_EQ(reinterpret_cast<const double*>(Send(p, "CBFPosVelAcc", 0, err)), ecf);

  // Inertial: the same point rotated, moving with the Earth's rotation, accelerating inwards.
  const double t = 3600.0;
  auto* eci =
      reinterpret_cast<const double*>(Send(p, "ECIPosition", reinterpret_cast<QoWord>(&t), err));
  ASSERT_NE(eci, nullptr);
  double back[3], backVel[3];
  // Going back to the fixed frame must undo the velocity as well as the rotation, so the site
  // comes to rest again within the tolerance.
  QoAsCbInertialToFixed1Pt(fa->centralBody, eci, eci + 3, t, back, backVel, err);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], want[k], 1e-5);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(backVel[k], 0.0, 1e-6);
  const double rho = std::hypot(want[0], want[1]);
  // A point turning with the Earth moves at its distance from the axis times the rotation rate:
  // about 4,893,933 m * 7.292115e-5 rad/s = 356.87 m/s.
  EXPECT_NEAR(std::hypot(eci[3], eci[4]), rho * 7.292115e-5, 1e-3);
  auto* cbi =
      reinterpret_cast<const double*>(Send(p, "CBIPosVelAcc", reinterpret_cast<QoWord>(&t), err));
  ASSERT_NE(cbi, nullptr);
  // The magnitude, about 0.026 m/s2, would be the same for an acceleration pointing outwards; the
  // negative dot product with the position below settles the direction.
  EXPECT_NEAR(std::hypot(cbi[6], cbi[7]), rho * 7.292115e-5 * 7.292115e-5, 1e-4);
  EXPECT_LT(cbi[0] * cbi[6] + cbi[1] * cbi[7], 0.0);
}

TEST_F(FacilityTest, LocalFrameIsNorthEastDownAndItsQuaternion) {
  QoTFacility* fa = Make(kFacSlot, "gs", -35.4, 148.98, 690.0);
  const std::string p = Path(kFacSlot, "gs");
  QoErr err;
  // The nine values are stored by rows, with north, east and down as the rows, so the matrix takes
  // a body-fixed vector to its local components.
  auto* m = reinterpret_cast<const double*>(Send(p, "CBFToLocal", 0, err));
  const double lat = -35.4 * kDeg, lon = 148.98 * kDeg;
  const double north[3] = {-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon),
                           std::cos(lat)};
  const double east[3] = {-std::sin(lon), std::cos(lon), 0};
  const double down[3] = {-std::cos(lat) * std::cos(lon), -std::cos(lat) * std::sin(lon),
                          -std::sin(lat)};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(m[k], north[k], 1e-12);
    EXPECT_NEAR(m[3 + k], east[k], 1e-12);
    EXPECT_NEAR(m[6 + k], down[k], 1e-12);
    // The inverse of a rotation is its transpose. The comparison is exact, so invLocalFrame must
    // hold the very same doubles rearranged.
    for (int j = 0; j < 3; ++j) EXPECT_EQ(fa->invLocalFrame[3 * k + j], m[3 * j + k]);
  }
  auto* q = reinterpret_cast<const QoTAsQuat*>(Send(p, "CBFToBodyQuat", 0, err));
  double qm[9];
  QoAsQuatToMtx(q, qm, err);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(qm[k], m[k], 1e-12);
  // Attitude answers the address of the same quaternion, not an equal copy.
  EXPECT_EQ(Send(p, "Attitude", 0, err), reinterpret_cast<QoWord>(q));

  // Inertial to local: the local frame times the body's inertial-to-fixed rotation.
  const double t = 5000.0;
  auto* qi = reinterpret_cast<const QoTAsQuat*>(
      Send(p, "CBIToBodyQuat", reinterpret_cast<QoWord>(&t), err));
  double rot[9], want[9], got[9];
  QoAsCbInertialToFixed(fa->centralBody, t, rot, err);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      want[3 * i + j] = 0;
      // The inertial-to-fixed rotation stands on the right because it acts first; the local frame
      // then takes the fixed vector to local axes. Swapping the factors would give a different
      // rotation.
      for (int k = 0; k < 3; ++k) want[3 * i + j] += m[3 * i + k] * rot[3 * k + j];
    }
  // A quaternion and its negative describe the same rotation, so the check is made on matrices and
  // not on the four components.
  QoAsQuatToMtx(qi, got, err);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(got[k], want[k], 1e-12);
}

// A body whose normals lean: the place's frame must follow the body it stands on, not the
// default body's.
void LeaningNormal(QoTAsCentBody*, double lat, double lon, double* out, QoErr& err) {
  err = 0;
  // The normal is built for a latitude 0.1 rad (about 5.7 degrees) further north, which keeps it a
  // unit vector while tilting it well beyond the tolerances used below.
  const double l = lat + 0.1;
  out[0] = std::cos(l) * std::cos(lon), out[1] = std::cos(l) * std::sin(lon), out[2] = std::sin(l);
}

TEST_F(FacilityTest, FramesAndPositionsComeFromThePlacesOwnBody) {
  AllBodies();
  QoErr err;
  QoTAsCentBody* moon = QoAsCbFind("Moon", err);
  ASSERT_NE(moon, nullptr);
  // Registering makes the function known by name for this slot, and binding then selects it for
  // the Moon. A frame taken from the default body would not show the lean.
  QoAsCbRegisterFunc(34, "LeaningNormalTest", LeaningNormal, err);
  QoAsCbBindFunc(moon, 34, "LeaningNormalTest", err);
  ASSERT_EQ(err, 0u);
  QoTFacility* fa = Make(kFacSlot, "base");
  // The body must be set before SetPos is sent, because it is SetPos that works out the position
  // and frame again from the body the instance then has.
  fa->centralBody = moon;
  double lla[3] = {10 * kDeg, 20 * kDeg, 0};
  const std::string p = Path(kFacSlot, "base");
  Send(p, "SetPos", reinterpret_cast<QoWord>(lla), err);
  // The height is 0, so the distance from the centre must be the Moon's own RefDistance; a
  // position made on the Earth would be over 4,000 km too far out.
  EXPECT_NEAR(std::sqrt(fa->fixedPos[0] * fa->fixedPos[0] + fa->fixedPos[1] * fa->fixedPos[1] +
                        fa->fixedPos[2] * fa->fixedPos[2]),
              moon->RefDistance, 1e-3);
  double want[9];
  QoAsCbLclTopoMtx(moon, lla[0], lla[1], want, err);
  // Down is the reversed normal, so with the lean element 8 is -sin(0.2745 rad) = -0.2711; without
  // it, it would be -sin(10 degrees) = -0.1736.
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(fa->localFrame[k], want[k], 1e-12) << k;
  // the leaning normal is what the frame's down axis follows
  EXPECT_NEAR(fa->localFrame[8], -std::sin(10 * kDeg + 0.1), 1e-12);
  QoTAsQuat q;
  QoAsMtxToQuat(want, &q, err);
  // Elements 0 and 3 of the stored array pair with q1 and q4. The signs must agree too, since
  // components and not rotations are compared here.
  EXPECT_NEAR(fa->localQuat[0], q.q1, 1e-12);
  EXPECT_NEAR(fa->localQuat[3], q.q4, 1e-12);
  EXPECT_EQ(reinterpret_cast<QoTAsCentBody*>(Send(p, "CentralBody", 0, err)), moon);
}

TEST_F(FacilityTest, LocalTimeOffsetFollowsTheLongitudeByZones) {
  // Zones are 15 degrees wide and centred on multiples of 15, so the longitude goes to the
  // nearest: 22.4 / 15 = 1.49 gives 1 hour, just short of the edge at 22.5. Below, -95 / 15 =
  // -6.33 gives -6 hours, or -21600 s.
  QoTFacility* fa = Make(kFacSlot, "gs", 0, 22.4);
  EXPECT_EQ(fa->localTimeOffset, 3600.0);
  const std::string p = Path(kFacSlot, "gs");
  QoErr err;
  double lla[3] = {0, -95.0 * kDeg, 0};
  Send(p, "SetPos", reinterpret_cast<QoWord>(lla), err);
  EXPECT_EQ(*reinterpret_cast<const double*>(Send(p, "LocalTimeOffset", 0, err)), -21600.0);
  const double offset = 1800;
  // An offset given by the caller replaces the one derived from the longitude and is kept as it
  // is, even when it is no whole number of hours.
  Send(p, "SetLocalTimeOffset", reinterpret_cast<QoWord>(&offset), err);
  EXPECT_EQ(fa->localTimeOffset, 1800.0);
  Send(p, "SetLocalTimeOffset", 0, err);
  EXPECT_EQ(err, QO_FA_ERR_NULL);
}

// A terrain format whose reader answers a flat plain at 250 m around 0..1 degrees.
QoTDbDtedGrid* PlainReader(const char*, const double* region, QoErr& err) {
  err = 0;
  // The comma expression sets err first and then returns null, so a region that starts above 1
  // degree or ends below 0 in its first coordinate gets an error and no grid.
  if (region[0] > 1.0 * kDeg || region[2] < 0.0) return err = 9001, nullptr;
  QoTDbDtedGrid* g = QoDbDtedGridCreate(41, 41, err);
  // 41 posts 0.05 degrees apart span 40 * 0.05 = 2 degrees, from -1 to 1 on both axes. These
  // figures must stay in step with the bounds and spacing PlainHeader reports.
  g->originLat = -1 * kDeg, g->originLon = -1 * kDeg;
  g->dLat = g->dLon = 0.05 * kDeg;
  for (int i = 0; i < 41 * 41; ++i) g->posts[i] = 250;
  return g;
}
void PlainHeader(const char*, double* b, double* res, QoErr& err) {
  err = 0;
  // Lower corner first, then upper corner, all in radians.
  b[0] = -1 * kDeg, b[1] = -1 * kDeg, b[2] = 1 * kDeg, b[3] = 1 * kDeg;
  *res = 0.05 * kDeg;
}

TEST_F(FacilityTest, SetPosWithTerrainTakesItsHeightAndReportsWhereThereIsNone) {
  QoErr err;
  QoDbDtedRegisterFormats(err);
  // Neither replacement looks at its path argument, so the content of the file written below does
  // not matter; it only has to exist as a source.
  QoDbDtedSetReaders(QO_DTED_DEM, PlainHeader, PlainReader, err);
  QoDbDtedAddSource(Earth(), QO_DTED_DEM, tmp_.write("plain.dem", "posts").c_str(), err);
  ASSERT_EQ(err, 0u);
  QoTFacility* fa = Make(kFacSlot, "gs");
  // With this set, SetPos replaces the height it is given by the terrain's, both in the instance
  // and in the caller's array, so that array must be writable.
  fa->useTerrain = 1;
  const std::string p = Path(kFacSlot, "gs");
  double lla[3] = {0.2 * kDeg, 0.3 * kDeg, 0};
  Send(p, "SetPos", reinterpret_cast<QoWord>(lla), err);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(fa->altitude, 250.0, 1e-9);
  EXPECT_NEAR(lla[2], 250.0, 1e-9);
  // Outside every source: stored at 0, the caller's buffer says 0, and the move says so.
  double far[3] = {30 * kDeg, 30 * kDeg, 1234};
  Send(p, "SetPos", reinterpret_cast<QoWord>(far), err);
  EXPECT_EQ(err, QO_AS_ERR_NO_TERRAIN);
  EXPECT_EQ(far[2], 0.0);
  EXPECT_EQ(fa->altitude, 0.0);
  // The error does not undo the move: the new latitude is already stored, so a caller may not take
  // a nonzero err to mean that the old position still stands.
  EXPECT_EQ(fa->latitude, 30 * kDeg);
}

TEST_F(FacilityTest, SetPosRefusesMissingArguments) {
  Make(kFacSlot, "gs");
  QoErr err;
  Send(Path(kFacSlot, "gs"), "SetPos", 0, err);
  EXPECT_EQ(err, QO_FA_ERR_NULL);
}

TEST_F(FacilityTest, EpochUpdateShiftsAFacilitysDisplayTimesOnly) {
  Make(kFacSlot, "f");
  Make(kTgtSlot, "t");
  QoErr err;
  const std::string f = Path(kFacSlot, "f"), t = Path(kTgtSlot, "t");
  Send(f, "InitGfx", 0, err);
  QoTList* list = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  iv->start = 100, iv->stop = 200;
  QoUtListAddEntry(iv, list, err);
  Send(f, "SetDisplayList", reinterpret_cast<QoWord>(list), err);
  // The caller's list and its interval are freed here, yet the interval is read back below, so the
  // facility has to keep a copy of its own.
  QoUtListDelete(list, err);
  const double shift = 50;
  Send(f, "EpochUpdate", reinterpret_cast<QoWord>(&shift), err);
  auto* shown = reinterpret_cast<QoTList*>(Send(f, "GetDisplayList", 0, err));
  ASSERT_NE(shown, nullptr);
  // List positions count from 1.
  auto* first = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(1, shown, err));
  EXPECT_EQ(first->start, 150);
  EXPECT_EQ(first->stop, 250);
  Send(t, "EpochUpdate", reinterpret_cast<QoWord>(&shift), err);
  EXPECT_EQ(err, QO_ERR_NO_HANDLER);
  Send(f, "RemoveGfx", 0, err);
}

TEST_F(FacilityTest, RefNotifyWithoutArgumentIsPostedAndOtherEventsChangeNothing) {
  Make(kFacSlot, "f");
  QoErr err;
  const std::string f = Path(kFacSlot, "f");
  Send(f, "REFNOTIFY", 0, err);
  EXPECT_EQ(err, QO_FA_ERR_NULL);
  EXPECT_TRUE(pyxtest::Posted("QoFac"));
  // An event the facility has no work for still counts as handled, so the sender sees no error.
  for (int32_t ev : {1, 4, 32}) {
    QoTRefNotify n{ev, 0, 0};
    Send(f, "REFNOTIFY", reinterpret_cast<QoWord>(&n), err);
    EXPECT_EQ(err, 0u) << ev;
  }
}

TEST_F(FacilityTest, StateTablesOwnTheirArraysAndRaiseAMaskedSite) {
  QoTFacility* fa = Make(kFacSlot, "f", 10, 10, 100);
  const std::string f = Path(kFacSlot, "f");
  QoErr err;
  QoTIvDynStateReq req{QO_IV_STATE_POS | QO_IV_STATE_VEL, nullptr, 0, 0, 0};
  auto* t = reinterpret_cast<QoTIvDynStateData*>(
      Send(f, "DynStateData", reinterpret_cast<QoWord>(&req), err));
  ASSERT_NE(t, nullptr);
  // One row is enough for a place that does not move on its body. Attitudes were not requested, so
  // their count is 0 and their pointer null.
  EXPECT_EQ(t->posCount, 1);
  EXPECT_EQ(t->attCount, 0);
  EXPECT_EQ(t->attitudes, nullptr);
  EXPECT_EQ(t->positions[2], fa->fixedPos[2]);
  // The owns flags tell QoIvStateDataFree which arrays belong to the table. Here that is the
  // positions alone; the other arrays must be left for whoever holds them.
  EXPECT_EQ(t->ownsPositions, 1);
  EXPECT_EQ(t->ownsPosTimes + t->ownsVelocities + t->ownsExtraTimes, 0);
  QoIvStateDataFree(t, err);

  // The height adjustment counts only while a mask is in use.
  fa->heightAdjust = 30;
  t = reinterpret_cast<QoTIvDynStateData*>(
      Send(f, "DynStateData", reinterpret_cast<QoWord>(&req), err));
  EXPECT_EQ(t->positions[2], fa->fixedPos[2]);
  QoIvStateDataFree(t, err);
  fa->maskMode = QO_FA_MASK_FILE;
  req.flags = 5;
  t = reinterpret_cast<QoTIvDynStateData*>(
      Send(f, "DynStateData", reinterpret_cast<QoWord>(&req), err));
  // The site was made at 100 m and heightAdjust adds 30, so the table must give the point at 130
  // m.
  double lla[3] = {fa->latitude, fa->longitude, 130}, raised[3];
  QoAsCb1PtLLAToCart(fa->centralBody, lla, nullptr, raised, nullptr, err);
  EXPECT_NEAR(t->positions[2], raised[2], 1e-6);
  // This request also brings one attitude row at time 0. The site does not turn relative to its
  // body, so the angular velocity is zero, and the table owns all three attitude arrays.
  ASSERT_EQ(t->attCount, 1);
  EXPECT_EQ(t->attTimes[0], 0.0);
  EXPECT_NEAR(t->attitudes[3], fa->localQuat[3], 1e-15);
  EXPECT_EQ(t->angVels[0] + t->angVels[1] + t->angVels[2], 0.0);
  EXPECT_EQ(t->ownsAttTimes + t->ownsAttitudes + t->ownsAngVels, 3);
  QoIvStateDataFree(t, err);
  fa->maskMode = QO_FA_MASK_NONE;
}

// A satellite passing straight over the station: elevation and range from the geometry.
TEST_F(FacilityTest, RelativeAzimuthElevationRangeToAMovingObject) {
  QoTFacility* fa = Make(kFacSlot, "f", 0, 0, 0);
  QoErr err;
  QoUtCreateInst((std::string(platest::kScen) + "/Satellite").c_str(), "sat", err);
  const double h = 500000.0;
  // At latitude 0, longitude 0 the vertical is the x axis and east is the y axis, so adding h to x
  // puts the satellite straight overhead at time 0.
  platest::W().satPos[0] = fa->fixedPos[0] + h;
  // slow enough that the light time between samples moves it by centimetres
  platest::W().satVel[1] = 100.0;  // eastwards
  QoTList* intervals = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  iv->start = -600, iv->stop = 600;
  QoUtListAddEntry(iv, intervals, err);
  // Steps of 300 s from -600 to 600 with both ends included give the five samples expected below.
  double step = 300;
  QoTIvAERRequest arg{"/Application/PYX/Scenario/s1/Satellite/sat", intervals, &step};
  auto* res = reinterpret_cast<QoTList*>(
      Send(Path(kFacSlot, "f"), "CalcAccessAERData", reinterpret_cast<QoWord>(&arg), err));
  ASSERT_NE(res, nullptr) << err;
  ASSERT_EQ(QoUtListNumEntries(res, err), 1);
  auto* rec = static_cast<QoTAsRelAER*>(QoUtListGetNthEntry(1, res, err));
  ASSERT_EQ(rec->count, 5);
  for (int i = 0; i < rec->count; ++i) {
    const double y = 100.0 * rec->times[i];
    // Triples are azimuth, elevation, range. At 600 s, y is 60 km, so the range is hypot(500, 60)
    // = 503.59 km and the elevation 83.16 degrees, the same on either side of the pass.
    EXPECT_NEAR(rec->triples[3 * i + 2], std::hypot(h, y), 0.25) << i;
    EXPECT_NEAR(rec->triples[3 * i + 1], std::atan2(h, std::fabs(y)), 1e-6) << i;
  }
  // Only the first and last azimuths are checked, because azimuth has no meaning at the middle
  // sample, where the satellite is overhead.
  EXPECT_NEAR(rec->triples[3 * 4], 90 * kDeg, 1e-6);  // east after the pass
  EXPECT_NEAR(rec->triples[3 * 0], 270 * kDeg, 1e-6);
  // one instant on tables fetched once: the same numbers in place, and no list
  QoTIvDynStateData *own = nullptr, *them = nullptr;
  ASSERT_TRUE(
      QoIvPairStateData(Path(kFacSlot, "f").c_str(), arg.other, intervals, &own, &them, err));
  QoTIvAERPoint point{own, them, {0, 0, 0}, 0};
  // The list borrows an interval from the stack, so it is created without a free function and
  // later deleted without touching its entries.
  QoTList* one = QoUtListCreate(QoUtListNoFree, QoUtIntervalCompare, QO_LIST_APPEND, err);
  for (int i = 0; i < rec->count; ++i) {
    QoTUtInterval at{rec->times[i], rec->times[i], 0, nullptr};
    QoUtListClear(one, err);
    QoUtListAddEntry(&at, one, err);
    QoTIvAERRequest single{arg.other, one, &step, &point};
    // Cleared on each pass, so that a 1 afterwards shows that this very request filled point.aer.
    point.answered = 0;
    EXPECT_EQ(
        Send(Path(kFacSlot, "f"), "CalcAccessAERData", reinterpret_cast<QoWord>(&single), err), 0);
    EXPECT_EQ(point.answered, 1) << i;
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(point.aer[k], rec->triples[3 * i + k], 1e-9) << i << " " << k;
  }
  QoUtListDeleteShallow(one, err);
  // Both tables belong to the caller, and may go only after the last request that uses them
  // through point.
  QoIvStateDataFree(own, err);
  QoIvStateDataFree(them, err);
  QoUtListDelete(res, err);

  res = reinterpret_cast<QoTList*>(
      Send(Path(kFacSlot, "f"), "CalcAccessAERRate", reinterpret_cast<QoWord>(&arg), err));
  ASSERT_NE(res, nullptr);
  rec = static_cast<QoTAsRelAER*>(QoUtListGetNthEntry(1, res, err));
  ASSERT_EQ(rec->count, 5);
  for (int i = 0; i < rec->count; ++i) {
    const double y = 100.0 * rec->times[i];
    // The range rate is speed * y / range: 100 * 60000 / 503587 = 11.9 m/s at 600 s, and negative
    // while approaching. The path stays in one vertical plane, so the azimuth rate is exactly
    // zero.
    EXPECT_NEAR(rec->triples[3 * i + 2], 100.0 * y / std::hypot(h, y), 1e-6) << i;
    EXPECT_EQ(rec->triples[3 * i], 0.0);
  }
  QoUtListDelete(res, err);

  // Outside the satellite's table both answers carry the interpolation's error.
  const double oldStop = platest::W().satStop;
  // The table now ends 300 s after its start while the request runs to 900 s, so the later samples
  // fall outside it.
  platest::W().satStop = platest::W().satStart + 300;
  iv->start = platest::W().satStart;
  iv->stop = platest::W().satStart + 900;
  for (const char* msg : {"CalcAccessAERData", "CalcAccessAERRate"}) {
    // Reset so that an error left by the first message cannot pass for the second's.
    err = 0;
    res = reinterpret_cast<QoTList*>(
        Send(Path(kFacSlot, "f"), msg, reinterpret_cast<QoWord>(&arg), err));
    EXPECT_EQ(err, 1022u) << msg;
    // A call that reports an error may still hand back a list, which then has to be freed.
    if (res) QoUtListDelete(res, err);
  }
  platest::W().satStop = oldStop;
  QoUtListDelete(intervals, err);
}

}  // namespace

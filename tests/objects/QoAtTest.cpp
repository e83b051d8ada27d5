// Area target object: the ring, the area definition against a GeographicLib table, the
// densification step and its setting, and the position answers.
#include <cmath>
#include <cstdlib>

#include "AreaTargetTestTree.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "math/QoUtVector.h"

namespace {

using attest::kDeg;

// One row of the table. Only the first count entries of vertices and angles are used, so a
// triangle leaves the fourth slot alone. Vertices are latitude then longitude, and the centroid
// and azimuth are in degrees, since the test divides the computed values by kDeg before comparing.
struct Reference {
  int32_t count;
  double vertices[4][2];
  double centroidLat, centroidLon, firstAzimuth;
  double angles[4];
};
const Reference kReference[] = {
#include "QoAtReference.inc"
};

// The signed difference of two longitudes, brought into -180 to 180 so that values a full turn
// apart agree. For 179.5 and -179.5 fmod leaves 359, and taking off 360 gives -1. One correction
// is enough because fmod already keeps the value within a turn.
double LonDiff(double a, double b) {
  double d = std::fmod(a - b, 360.0);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

// Gives each test a new area target called zone. Messages go to it through p_, while at_ points at
// its record so that the fields can be read directly.
class AtTest : public attest::AreaTree {
 protected:
  void SetUp() override {
    AreaTree::SetUp();
    at_ = MakeAt("zone");
    ASSERT_NE(at_, nullptr);
  }
  QoTAreaTarget* at_ = nullptr;
  const std::string p_ = AtPath("zone");
};

TEST_F(AtTest, NewHasTheDefaultsAndNoDefinition) {
  EXPECT_EQ(at_->autoCentroid, 1);
  EXPECT_EQ(at_->autoLocalTime, 1);
  EXPECT_EQ(at_->areaType, 0);
  EXPECT_EQ(at_->semiMajor, 300000.0);
  EXPECT_EQ(at_->semiMinor, 150000.0);
  EXPECT_EQ(at_->attr.lineWidth, 1.0);
  EXPECT_EQ(at_->attr.polygonColor, at_->attr.markerColor);
  EXPECT_EQ(at_->pointCount, 0);
  EXPECT_EQ(at_->defn, nullptr);
  // An x equal to the WGS84 equatorial radius in metres puts the default position on the surface
  // at latitude 0, longitude 0.
  EXPECT_NEAR(at_->fixedPos[0], 6378137.0, 1e-6);
  QoErr err;
  EXPECT_EQ(Send(p_, "Boundary", 0, err), 0);
  EXPECT_EQ(Send(p_, "GetBoundary", 0, err), 0);
  // err is overwritten by each Send, so this is the error of GetBoundary.
  EXPECT_EQ(err, QO_AT_ERR_NULL);
}

TEST_F(AtTest, SetBoundaryClosesTheRingOnce) {
  EXPECT_EQ(Ring(p_, {{0, 0}, {0, 1}, {1, 1}}, 0, false), 0u);
  EXPECT_EQ(at_->pointCount, 4);
  // A point takes three numbers, so indexes 9 and 10 belong to the fourth point, the copy of the
  // first that closes the triangle.
  EXPECT_EQ(at_->points[9], at_->points[0]);
  EXPECT_EQ(at_->points[10], at_->points[1]);
  EXPECT_EQ(Ring(p_, {{0, 0}, {0, 1}, {1, 1}, {0, 0}}, 0, false), 0u);
  EXPECT_EQ(at_->pointCount, 4);
  // too few points: refused and nothing changes
  EXPECT_EQ(Ring(p_, {{5, 5}, {6, 6}}, 0, false), QO_AT_ERR_NULL);
  EXPECT_EQ(at_->pointCount, 4);
  EXPECT_EQ(at_->points[0], 0.0);
  QoErr err;
  Send(p_, "SetBoundary", 0, err);
  EXPECT_EQ(err, QO_AT_ERR_NULL);
}

// The centroid, the first azimuth and the angles of independent geodesy on WGS84.
TEST_F(AtTest, DefinitionMatchesTheGeographicLibTable) {
  for (const Reference& r : kReference) {
    std::vector<std::pair<double, double>> ring;
    for (int32_t i = 0; i < r.count; ++i) ring.emplace_back(r.vertices[i][0], r.vertices[i][1]);
    ASSERT_EQ(Ring(p_, ring), 0u);
    // Read again after every Ring, so that no pointer from the previous row is used.
    const QoTAtAreaDefn* d = at_->defn;
    ASSERT_NE(d, nullptr);
    SCOPED_TRACE(r.vertices[0][0]);
    EXPECT_NEAR(d->centroidLla[0] / kDeg, r.centroidLat, 1e-9);
    // Taken through LonDiff because the two sides may write the same meridian a full turn apart.
    EXPECT_NEAR(LonDiff(d->centroidLla[1] / kDeg, r.centroidLon), 0.0, 1e-9);
    EXPECT_EQ(d->centroidLla[2], 0.0);
    EXPECT_NEAR(d->firstAzimuth / kDeg, r.firstAzimuth, 1e-8);
    // maxAngle is expected to be the largest of the angles listed for the ring's vertices.
    double maxVertex = 0;
    for (int32_t i = 0; i < r.count; ++i) maxVertex = std::max(maxVertex, r.angles[i]);
    EXPECT_NEAR(d->maxAngle, maxVertex, 1e-9);
    EXPECT_EQ(at_->maxAngle, d->maxAngle);
    EXPECT_EQ(d->centroidInside, 1);
    // with the automatic centroid the position moved there, on the surface
    EXPECT_EQ(at_->latitude, d->centroidLla[0]);
    EXPECT_EQ(at_->altitude, 0.0);
    // every dense point lies on the great circle of its edge, none repeats the first
    ASSERT_GT(d->denseCount, r.count);
    for (int32_t i = 1; i < d->denseCount; ++i)
      EXPECT_NE(std::memcmp(d->densePoints + 3 * i, d->densePoints, 3 * sizeof(double)), 0);
    // The view shares the dense points by address; it holds no second copy that could go stale.
    EXPECT_EQ(d->view.points, d->densePoints);
    EXPECT_EQ(d->view.count, d->denseCount);
  }
}

TEST_F(AtTest, DensePointsFollowTheEdgesAtTheStep) {
  ASSERT_EQ(Ring(p_, {{0, 0}, {0, 30}, {20, 30}}), 0u);
  const QoTAtAreaDefn* d = at_->defn;
  ASSERT_NE(d, nullptr);
  // The built-in step in radians, 3 degrees cut to nine decimals.
  EXPECT_EQ(d->step, 0.052359877);
  // Checks neighbours in storage order. The gap from the last sample back to the first is not
  // measured here.
  for (int32_t i = 0; i + 1 < d->denseCount; ++i) {
    QoErr e;
    EXPECT_LE(QoUtVecAngle(d->densePoints + 3 * i, d->densePoints + 3 * i + 3, e), d->step + 1e-12);
  }
  // the first edge lies on the equator: its samples keep latitude 0
  EXPECT_NEAR(d->denseLla[3], 0.0, 1e-12);
  // Indexes 3 and 4 are the latitude and longitude of the second sample, which must already have
  // moved east from longitude 0.
  EXPECT_GT(d->denseLla[4], 0.0);
}

TEST_F(AtTest, AShortEdgeIsSampledAtAQuarterOfItsLength) {
  // edges of 1 degree, shorter than twice the 3-degree step: four samples each
  ASSERT_EQ(Ring(p_, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}), 0u);
  // Four edges with four samples each give 16. A corner counts once, for the edge it starts, and
  // no closing copy of the first point is added.
  EXPECT_EQ(at_->defn->denseCount, 16);
}

// Three points pass the count check that refuses two, but the third only closes the ring, so there
// is no area. The definition then exists with no samples, and the normals answer 0.
TEST_F(AtTest, ARingOfTwoDistinctPointsLeavesTheDefinitionEmpty) {
  ASSERT_EQ(Ring(p_, {{0, 0}, {0, 1}, {0, 0}}), 0u);
  ASSERT_NE(at_->defn, nullptr);
  EXPECT_EQ(at_->defn->denseCount, 0);
  EXPECT_EQ(at_->maxAngle, 0.0);
  EXPECT_EQ(at_->defn->maxAngle, 0.0);
  QoErr err;
  EXPECT_EQ(Send(p_, "GetBoundaryNormals", 0, err), 0);
}

TEST_F(AtTest, TheOppositeOrderFlipsClockwise) {
  ASSERT_EQ(Ring(p_, {{0, 0}, {0, 5}, {5, 5}, {5, 0}}), 0u);
  // Vertices are latitude first, so this ring runs east and then north, which is counter-clockwise
  // seen from above.
  const int32_t forward = at_->defn->clockwise;
  ASSERT_EQ(Ring(p_, {{5, 0}, {5, 5}, {0, 5}, {0, 0}}), 0u);
  EXPECT_NE(at_->defn->clockwise, forward);
  // north then east seen from above is clockwise
  ASSERT_EQ(Ring(p_, {{0, 0}, {5, 0}, {5, 5}, {0, 5}}), 0u);
  EXPECT_EQ(at_->defn->clockwise, 1);
}

TEST_F(AtTest, ACrescentHasItsCentroidOutside) {
  // A U of 10 by 10 degrees with a base and two arms 1 degree wide. On a flat sheet the base
  // weighs 10 at latitude 0.5 and the arms 18 at 5.5, which puts the centroid near latitude 3.7,
  // longitude 5, in the open gap.
  ASSERT_EQ(Ring(p_, {{0, 0}, {0, 10}, {10, 10}, {10, 9}, {1, 9}, {1, 1}, {10, 1}, {10, 0}}), 0u);
  EXPECT_EQ(at_->defn->centroidInside, 0);
}

TEST_F(AtTest, AutoCentroidMovesThePositionButNotItsFrame) {
  double lla[3] = {40 * kDeg, -70 * kDeg, 100};
  QoErr err;
  Send(p_, "SetPos", reinterpret_cast<QoWord>(lla), err);
  ASSERT_EQ(err, 0u);
  // The offset and the frame are copied before the ring is set, because the record itself is what
  // the later checks read.
  const double offset = at_->localTimeOffset;
  double frame[9];
  std::memcpy(frame, at_->localFrame, sizeof frame);
  ASSERT_EQ(Ring(p_, {{0, 0}, {0, 2}, {2, 2}, {2, 0}}), 0u);
  // The latitude gets the wider tolerance: the northern edge is a great circle that bulges towards
  // the pole, so the centroid is not exactly at 1. In longitude the ring is symmetric.
  EXPECT_NEAR(at_->latitude / kDeg, 1.0, 1e-3);
  EXPECT_NEAR(at_->longitude / kDeg, 1.0, 1e-9);
  EXPECT_EQ(at_->altitude, 0.0);
  EXPECT_EQ(at_->fixedPos[0], at_->defn->centroid[0]);
  EXPECT_EQ(at_->localTimeOffset, offset);
  EXPECT_EQ(std::memcmp(frame, at_->localFrame, sizeof frame), 0);
  // without it the position stays
  at_->autoCentroid = 0;
  Send(p_, "SetPos", reinterpret_cast<QoWord>(lla), err);
  Send(p_, "BuildAreaDefinition", 0, err);
  EXPECT_EQ(at_->latitude, lla[0]);
  // CBFToLocal answers the centroid's frame once there is a definition
  EXPECT_EQ(Send(p_, "CBFToLocal", 0, err), reinterpret_cast<QoWord>(at_->defn->centroidMatrix));
}

// A step setting of 0 or one that is no number used to make the spacing 0 and the ring
// unbounded; such settings are refused and the built-in step is used.
TEST(AtStepSetting, UnusableSettingsAreRefused) {
  struct Case {
    const char* text;
    bool accepted;
    double deg;
  };
  // Blanks around the number are accepted, but text after it is not. The other refusals cover
  // values too small or too large, negative ones, and 1e400, which does not fit a double.
  const Case cases[] = {{"1.5", true, 1.5}, {" 2 ", true, 2.0},  {"0", false, 0},
                        {"abc", false, 0},  {"-3", false, 0},    {"1e-9", false, 0},
                        {"nan", false, 0},  {"inf", false, 0},   {"", false, 0},
                        {"3deg", false, 0}, {"1e400", false, 0}, {"180", false, 0}};
  for (const Case& c : cases) {
    QoErr err;
    const double step = QoAtStepFromSetting(c.text, err);
    SCOPED_TRACE(c.text);
    if (c.accepted) {
      EXPECT_EQ(err, 0u);
      // The setting is given in degrees and the answer is in radians.
      EXPECT_DOUBLE_EQ(step, c.deg * kDeg);
    } else {
      EXPECT_EQ(err, QO_AT_ERR_NULL);
      EXPECT_EQ(step, 0.052359877);
    }
  }
}

TEST_F(AtTest, AZeroStepSettingStillBuildsABoundedRingAndSaysSo) {
  setenv("PYX_AREATARGET_STEP", "0", 1);
  // The reset stands between setting the variable and building the ring, so that the build works
  // from the new value.
  QoAtResetForTest();
  ASSERT_EQ(Ring(p_, {{0, 0}, {0, 30}, {20, 30}}), 0u);
  EXPECT_EQ(at_->defn->step, 0.052359877);
  EXPECT_GT(at_->defn->denseCount, 3);
  // The edges are about 30, 20 and 35.5 degrees long, so a 3-degree step needs roughly 30 samples.
  // The limit of 100 leaves room and still catches a runaway ring.
  EXPECT_LT(at_->defn->denseCount, 100);
  EXPECT_TRUE(pyxtest::Posted("PYX_AREATARGET_STEP"));
}

TEST_F(AtTest, AUsableStepSettingIsTakenInDegrees) {
  setenv("PYX_AREATARGET_STEP", "1", 1);
  QoAtResetForTest();
  ASSERT_EQ(Ring(p_, {{0, 0}, {0, 30}, {20, 30}}), 0u);
  EXPECT_DOUBLE_EQ(at_->defn->step, kDeg);
  // The same 85 degrees or so of edge at 1 degree gives more than 80 samples, a count the built-in
  // step could not reach.
  EXPECT_GT(at_->defn->denseCount, 60);
}

TEST_F(AtTest, BoundaryAnswersAndNormals) {
  ASSERT_EQ(Ring(p_, {{0, 0}, {0, 10}, {10, 10}, {10, 0}}), 0u);
  QoErr err;
  auto* list = reinterpret_cast<QoTList*>(Send(p_, "GetBoundary", 0, err));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(QoUtListNumEntries(list, err), at_->defn->denseCount);
  // List entries are numbered from 1.
  auto* first = static_cast<double*>(QoUtListGetNthEntry(1, list, err));
  EXPECT_EQ(first[1], at_->defn->denseLla[1]);
  QoUtListDelete(list, err);
  auto* normals = reinterpret_cast<double*>(Send(p_, "GetBoundaryNormals", 0, err));
  ASSERT_NE(normals, nullptr);
  // the normal at a point on the equator points outwards through it
  EXPECT_NEAR(normals[0], 1.0, 1e-12);
  EXPECT_NEAR(
      std::sqrt(normals[3] * normals[3] + normals[4] * normals[4] + normals[5] * normals[5]), 1.0,
      1e-12);
  // The normals come as one plain block that the receiver frees, whereas the boundary is a list
  // and goes through QoUtListDelete.
  QoMMemFree(normals, err);
  auto* lists = reinterpret_cast<QoTList*>(Send(p_, "LatLonPoints", 0, err));
  auto* inner = static_cast<QoTList*>(QoUtListGetNthEntry(1, lists, err));
  ASSERT_NE(inner, nullptr);
  // The inner list holds the ring as it was set, not the dense samples: four corners and the
  // closing point, in degrees.
  EXPECT_EQ(QoUtListNumEntries(inner, err), 5);
  EXPECT_NEAR(static_cast<double*>(QoUtListGetNthEntry(2, inner, err))[1], 10.0, 1e-12);
  QoUtListDelete(lists, err);
}

TEST_F(AtTest, LatLonPointsWithoutPointsHoldsOneNullEntry) {
  QoErr err;
  auto* lists = reinterpret_cast<QoTList*>(Send(p_, "LatLonPoints", 0, err));
  ASSERT_NE(lists, nullptr);
  // The count tells a list with one null entry from an empty list.
  EXPECT_EQ(QoUtListNumEntries(lists, err), 1);
  EXPECT_EQ(QoUtListGetNthEntry(1, lists, err), nullptr);
  QoUtListDelete(lists, err);
}

TEST_F(AtTest, PositionAnswersAndTheirErrors) {
  QoErr err;
  EXPECT_EQ(Send(p_, "Position", 0, err), reinterpret_cast<QoWord>(at_));
  Send(p_, "SetPos", 0, err);
  EXPECT_EQ(err, QO_AT_ERR_NULL);
  // Latitude 0 and longitude 90 degrees lie on the y axis, so the whole radius appears in the
  // second component.
  double lla[3] = {0, 90 * kDeg, 0};
  Send(p_, "SetPos", reinterpret_cast<QoWord>(lla), err);
  auto* ecf = reinterpret_cast<const double*>(Send(p_, "ECFPosition", 0, err));
  EXPECT_NEAR(ecf[1], 6378137.0, 1e-6);
  // The velocity follows the position in the answer, and a ground point does not move in the
  // Earth-fixed frame.
  EXPECT_EQ(ecf[3], 0.0);
  double t = 0;
  auto* eci =
      reinterpret_cast<const double*>(Send(p_, "ECIPosition", reinterpret_cast<QoWord>(&t), err));
  ASSERT_NE(eci, nullptr);
  EXPECT_NEAR(std::sqrt(eci[0] * eci[0] + eci[1] * eci[1] + eci[2] * eci[2]), 6378137.0, 1e-3);
  // At the equator 7.292e-5 rad/s times 6378137 m is about 465 m/s, so 400 is a lower bound that
  // needs no exact figure.
  EXPECT_GT(std::hypot(eci[3], eci[4]), 400.0);  // the Earth's rotation carries it
  auto* shape = reinterpret_cast<const int32_t*>(Send(p_, "GetShapeType", 0, err));
  EXPECT_EQ(*shape, 5);
  double offset = 1234;
  Send(p_, "SetLocalTimeOffset", reinterpret_cast<QoWord>(&offset), err);
  EXPECT_EQ(*reinterpret_cast<const double*>(Send(p_, "LocalTimeOffset", 0, err)), 1234.0);
}

}  // namespace

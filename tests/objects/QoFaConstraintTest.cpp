// The facility and target constraint evaluators on geometries with known answers.
#include <cmath>
#include <functional>

#include "PlacesTestTree.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCbToCb.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "time/QoUtInterval.h"

namespace {

using platest::kDeg;
using platest::kFacSlot;

// The evaluation arguments point into own_ and other_, which every call of At() overwrites.
// Arguments from an earlier call therefore see the newest geometry, and a test has to evaluate one
// look before it builds the next.
class ConstraintTest : public platest::PlacesTree {
 protected:
  // A place on the equator at longitude 0: north is +z, east +y, down -x.
  void SetUp() override {
    PlacesTree::SetUp();
    fa_ = Make(kFacSlot, "gs");
    QoErr err;
    // The prepared data is taken from the facility as it stands now. A test that later changes the
    // mask, the position or the central body has to clean up and prepare again.
    prep_ = QoFaConstraintPrepare(reinterpret_cast<QoWord>(fa_), 0, err);
    own_.data = reinterpret_cast<QoWord>(fa_);
    own_.cache.centralBody = fa_->centralBody;
    std::memcpy(own_.cache.position, fa_->fixedPos, sizeof fa_->fixedPos);
    other_.cache.centralBody = fa_->centralBody;
  }
  void TearDown() override {
    QoErr err;
    // Released before the base class takes down the tree, while the facility it was prepared from
    // still exists.
    QoFaConstraintCleanup(prep_, err);
    PlacesTree::TearDown();
  }
  // The other end at r (fixed frame, relative) moving with v.
  QoTIvEvalArgs At(const double (&r)[3], const double (&v)[3] = {0, 0, 0}, void* value = nullptr,
                   int32_t raw = 0) {
    // The parameter is a reference to an array, so sizeof gives all three doubles and not the size
    // of a pointer.
    std::memcpy(own_.cache.relPosition, r, sizeof r);
    std::memcpy(own_.cache.relVelocity, v, sizeof v);
    own_.cache.range = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    // The relative and the absolute position are set together, as some evaluators may read one and
    // some the other.
    for (int k = 0; k < 3; ++k) other_.cache.position[k] = fa_->fixedPos[k] + r[k];
    QoErr e;
    char* path = QoUtGetInstPath(reinterpret_cast<QoWord>(fa_), e);
    QoMMemFree(path, e);
    return QoTIvEvalArgs{&own_, &other_, own_.data, otherData_, value, prep_, 0, raw, 1};
  }
  QoTFacility* fa_ = nullptr;
  void* prep_ = nullptr;
  QoTIvObjState own_{}, other_{};
  // Stays 0 unless a test supplies a sensor; the imaging evaluators then have no data for the
  // other end.
  QoWord otherData_ = 0;
};

TEST_F(ConstraintTest, TheLineOfSightFamilyOnKnownGeometries) {
  const double s2 = std::sqrt(2.0);
  // The expected values can be worked by hand. For the rising end, north and up are both 1000 m
  // and the climb is 10 m/s, so the elevation rate is 1000 * 10 / (1000² + 1000²) = 0.005 rad/s.
  // The sample distance follows 2 * range / sqrt(sin(elevation)): 2000 overhead at 1000 m, and
  // 4000 / sqrt(0.5) at 30 degrees and 2000 m.
  struct Case {
    const char* what;
    std::function<double(double, QoTIvEvalArgs*)> fn;
    double r[3], v[3];
    double want;
  } const cases[] = {
      {"line of sight overhead", QoFaLineOfSight, {1000, 0, 0}, {0, 0, 0}, 1.0},
      {"line of sight on the horizon", QoFaLineOfSight, {0, 1000, 0}, {0, 0, 0}, 0.0},
      {"line of sight below", QoFaLineOfSight, {-1000, 0, 0}, {0, 0, 0}, -1.0},
      {"line of sight at no range", QoFaLineOfSight, {0, 0, 0}, {0, 0, 0}, 1e-12},
      {"elevation 45 north", QoFaElevationAngle, {1000, 0, 1000}, {0, 0, 0}, 45 * kDeg},
      {"elevation overhead", QoFaElevationAngle, {5, 0, 0}, {0, 0, 0}, 90 * kDeg},
      {"elevation rate of a rising end", QoFaElevationRate, {1000, 0, 1000}, {10, 0, 0}, 0.005},
      {"elevation rate of a receding end", QoFaElevationRate, {1000, 0, 1000}, {10, 0, 10}, 0.0},
      {"azimuth east", QoFaAzimuthAngle, {0, 1000, 0}, {0, 0, 0}, 90 * kDeg},
      {"azimuth south-west", QoFaAzimuthAngle, {0, -1000, -1000}, {0, 0, 0}, -135 * kDeg},
      {"azimuth rate passing north", QoFaAzimuthRate, {0, 0, 1000}, {0, 10, 0}, 0.01},
      {"azimuth rate overhead", QoFaAzimuthRate, {1000, 0, 0}, {0, 10, 0}, 0.0},
      {"altitude of a point 1 km up", QoFaAltitude, {1000, 0, 0}, {0, 0, 0}, 1000.0},
      {"geostationary belt straight up", QoFaGeoExclusion, {1000, 0, 0}, {0, 0, 0}, 0.0},
      {"geostationary belt at 45 north", QoFaGeoExclusion, {1000, 0, 1000}, {0, 0, 0}, 45 * kDeg},
      {"ground sample distance overhead", QoFaGsd, {1000, 0, 0}, {0, 0, 0}, 2000.0},
      {"ground sample distance at 30 degrees",
       QoFaGsd,
       {1000, 0, 1000 * std::sqrt(3.0)},
       {0, 0, 0},
       2000.0 * 2.0 / std::sqrt(0.5)},
      {"image quality overhead",
       QoFaImageQuality,
       {1000, 0, 0},
       {0, 0, 0},
       10.0 - std::log(2000.0)},
  };
  QoErr err;
  // The ground sample distance and image quality cases need a sensor at the other end, and a newly
  // made satellite provides it.
  QoUtCreateInst((std::string(platest::kScen) + "/Satellite").c_str(), "imager", err);
  otherData_ = QoUtGetInstData("/Application/PYX/Scenario/s1/Satellite/imager", err);
  (void)s2;
  for (const Case& c : cases) {
    // With no limits and the raw flag off, the evaluators return the quantity itself.
    QoTIvEvalArgs a = At(c.r, c.v);
    // The tolerance is relative above 1 and absolute below it, so 2000 is checked to 2e-6 and an
    // angle to 1e-9.
    EXPECT_NEAR(c.fn(0.0, &a), c.want, 1e-9 * std::max(1.0, std::fabs(c.want))) << c.what;
  }
}

TEST_F(ConstraintTest, WithoutASensorEndTheImagingValuesAreMinusOne) {
  // otherData_ is still 0 here, and the exact -1 is a marker and not a computed distance.
  QoTIvEvalArgs a = At({1000, 0, 0});
  EXPECT_EQ(QoFaGsd(0, &a), -1.0);
  EXPECT_EQ(QoFaImageQuality(0, &a), -1.0);
}

TEST_F(ConstraintTest, AzimuthMarginWrapsAroundTheCircle) {
  QoTIvMinMax range{10 * kDeg, 20 * kDeg, 1, 1};
  const double az = 15 * kDeg;  // 15 + 360 degrees is the same line of sight
  QoTIvEvalArgs a = At({0, 1000 * std::sin(az), 1000 * std::cos(az)}, {0, 0, 0}, &range);
  // With limits given, the result is the distance to the nearer limit: 15 degrees is 5 inside the
  // window from 10 to 20.
  EXPECT_NEAR(QoFaAzimuthAngle(0, &a), 5 * kDeg, 1e-12);
  const double out = 30 * kDeg;
  a = At({0, 1000 * std::sin(out), 1000 * std::cos(out)}, {0, 0, 0}, &range);
  // 30 degrees is 10 past the upper limit, and outside the window the distance turns negative.
  EXPECT_NEAR(QoFaAzimuthAngle(0, &a), -10 * kDeg, 1e-12);
  // The raw flag wins over the limits, which are still attached, and brings back the plain
  // azimuth.
  a.raw = 1;
  EXPECT_NEAR(QoFaAzimuthAngle(0, &a), out, 1e-12);
}

TEST_F(ConstraintTest, ApparentTimeIsNoonUnderTheSun) {
  const double t = 43200.0;
  double s[3], sf[3];
  QoErr err;
  QoAsCbSunPos(fa_->centralBody, t, s, nullptr, err);
  // The Sun's position has to be turned into the rotating frame first, because only there does its
  // direction give a longitude.
  QoAsCbInertialToFixed1Pt(fa_->centralBody, s, nullptr, t, sf, nullptr, err);
  auto* prep = static_cast<QoTFaConstraintData*>(prep_);
  // The longitude is changed in the prepared data alone. The facility stays where it is, so the
  // evaluator must be reading the prepared copy.
  prep->position[1] = std::atan2(sf[1], sf[0]);
  QoTIvEvalArgs a = At({1000, 0, 0}, {0, 0, 0}, nullptr, 1);
  EXPECT_NEAR(QoFaApparentTime(t, &a), 43200.0, 1e-6);
  // six hours west of the Sun it is 6 in the morning
  prep->position[1] -= 90 * kDeg;
  EXPECT_NEAR(QoFaApparentTime(t, &a), 21600.0, 1e-6);
  QoTIvMinMax window{0, 25000, 1, 1};
  a.value = &window;
  a.raw = 0;
  // The time 21600 is 21600 s from the start of the window and 25000 - 21600 = 3400 s from its
  // end, and the smaller distance counts.
  EXPECT_NEAR(QoFaApparentTime(t, &a), 3400.0, 1e-6);  // inside, 3400 s from the nearer end
}

TEST_F(ConstraintTest, TheSunAndTheMoonOverheadStandAtTheZenith) {
  AllBodies();
  QoErr err;
  QoTAsCentBody* earth = QoAsCbFind("Earth", err);
  fa_->centralBody = earth;
  own_.cache.centralBody = earth;
  const double t = 1000.0;
  double s[3], sf[3];
  QoAsCbSunPos(earth, t, s, nullptr, err);
  QoAsCbInertialToFixed1Pt(earth, s, nullptr, t, sf, nullptr, err);
  // The latitude here is the geocentric one, while SetPos takes it as geodetic. On the Earth the
  // two differ by at most about 0.2 degrees or 0.0034 rad, which the tolerance of 0.01 below
  // absorbs.
  double sub[3] = {std::asin(sf[2] / std::sqrt(sf[0] * sf[0] + sf[1] * sf[1] + sf[2] * sf[2])),
                   std::atan2(sf[1], sf[0]), 0};
  Send(Path(kFacSlot, "gs"), "SetPos", reinterpret_cast<QoWord>(sub), err);
  // SetUp() copied the old position, so the cache has to follow the move by hand.
  std::memcpy(own_.cache.position, fa_->fixedPos, sizeof fa_->fixedPos);
  QoFaConstraintCleanup(prep_, err);
  prep_ = QoFaConstraintPrepare(reinterpret_cast<QoWord>(fa_), 0, err);
  QoTIvEvalArgs a = At({1000, 0, 0});
  EXPECT_NEAR(QoFaSunElevationAngle(t, &a), 90 * kDeg, 0.01);  // detic and centric differ
  EXPECT_LT(QoFaLunarElevationAngle(t, &a), 90 * kDeg);
  own_.cache.centralBody = QoAsCbFind("Moon", err);
  // Seen from the Moon itself there is no lunar elevation, and the answer is a value below any
  // real angle.
  EXPECT_EQ(QoFaLunarElevationAngle(t, &a), -2 * M_PI);
}

// Mask judgements, including outside the points of a simple mask (no closing point) and an
// end nearer than the farthest obstruction of its azimuth.
TEST_F(ConstraintTest, AzElMaskOnEveryBranch) {
  QoErr err;
  QoFaLoadAzElMaskFile(fa_, (std::string(PYX_TEST_DATA_DIR) + "/places/simple.aem").c_str(), err);
  fa_->maskMode = QO_FA_MASK_FILE;
  QoFaConstraintCleanup(prep_, err);
  prep_ = QoFaConstraintPrepare(reinterpret_cast<QoWord>(fa_), 0, err);
  // Turns azimuth, elevation and range into the fixed frame. At this site up is x, east is y and
  // north is z, hence the order of the components.
  auto look = [&](double azDeg, double elDeg, double range) {
    const double az = azDeg * kDeg, el = elDeg * kDeg;
    const double n = range * std::cos(el) * std::cos(az), e = range * std::cos(el) * std::sin(az);
    const double up = range * std::sin(el);
    return At({up, e, n});
  };
  // The simple mask has points at 10, 120 and 240 degrees with elevations 4, 6 and 2. From 240
  // round to 10 is 130 degrees, so a look at 300 is 60 / 130 of the way from 2 to 4. A look at 5
  // counts as 365 and is 125 / 130 of the way.
  struct Case {
    double az, el, range, want;
  } const simple[] = {
      {65, 10, 1e5, 10 - 5},                      // between 10 (4) and 120 (6)
      {300, 10, 1e5, 10 - (2 + 60.0 / 130 * 2)},  // past the last point: back to the first
      {5, 10, 1e5, 10 - (2 + 125.0 / 130 * 2)},   // before the first point
      {240, 1, 1e5, 1 - 2},                       // on a point
  };
  for (const Case& c : simple) {
    QoTIvEvalArgs a = look(c.az, c.el, c.range);
    EXPECT_NEAR(QoFaAzElMaskValue(0, &a) / kDeg, c.want, 1e-9) << c.az;
  }
  QoTIvEvalArgs a = look(200, 10, 1e5);
  a.raw = 1;
  // The raw value is the azimuth of the look and not the margin, and it stays at 200 instead of
  // becoming -160.
  EXPECT_NEAR(QoFaAzElMaskValue(0, &a), 200 * kDeg, 1e-12);

  QoFaLoadAzElMaskFile(fa_, (std::string(PYX_TEST_DATA_DIR) + "/places/full4.aem").c_str(), err);
  QoFaConstraintCleanup(prep_, err);
  prep_ = QoFaConstraintPrepare(reinterpret_cast<QoWord>(fa_), 0, err);
  // At 315 degrees and 2 km only the obstructions nearer than 2 km count: 0.5 and 1 degree.
  a = look(315, 1.5, 2000);
  // 315 lies halfway between 270 and the closing point at 360, so the two obstructions average to
  // 0.75 degrees.
  EXPECT_NEAR(QoFaAzElMaskValue(0, &a) / kDeg, 1.5 - 0.75, 1e-9);
  // Beyond the mask's range, or for an exempt end, the whole mask: 3 and 2 degrees.
  a = look(315, 1.5, 20000);
  EXPECT_NEAR(QoFaAzElMaskValue(0, &a) / kDeg, 1.5 - 2.5, 1e-9);
  // This flag stays set for the rest of the test.
  other_.cache.exempt = 1;
  a = look(315, 1.5, 2000);
  EXPECT_NEAR(QoFaAzElMaskValue(0, &a) / kDeg, 1.5 - 2.5, 1e-9);

  // No mask and no source: nothing in the way.
  QoFaFreeMask(fa_);
  fa_->maskMode = QO_FA_MASK_NONE;
  QoFaConstraintCleanup(prep_, err);
  prep_ = QoFaConstraintPrepare(reinterpret_cast<QoWord>(fa_), 0, err);
  a = look(0, -5, 1000);
  // A fixed 1 and not a margin: even a look 5 degrees below the horizon passes.
  EXPECT_EQ(QoFaAzElMaskValue(0, &a), 1.0);
}

TEST_F(ConstraintTest, LocalTimeWindowsRecurDaily) {
  QoErr err;
  QoTList* considered = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  // The list frees its entries through QoUtIntervalFree, so the interval belongs to it once added
  // and is not freed separately.
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  // the place is at longitude 0: local midnight is UTC midnight; epoch 0 is a midnight
  const double midnight = -QoUtDateEpSecToSecOfDay(0, err);
  iv->start = midnight, iv->stop = midnight + 2 * 86400;
  QoUtListAddEntry(iv, considered, err);
  QoTList* out = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  QoTIvMinMax window{0, 21600, 1, 1};
  QoTIvEvalArgs a = At({1000, 0, 0}, {0, 0, 0}, &window);
  QoFaLocalTimeIntervals(Path(kFacSlot, "gs").c_str(), considered, &a, out);
  // Two days hold two windows. A third would begin just where the considered time stops and is not
  // reported.
  ASSERT_EQ(QoUtListNumEntries(out, err), 2);
  // List entries are numbered from 1.
  for (int i = 1; i <= 2; ++i) {
    auto* w = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(i, out, err));
    EXPECT_NEAR(w->start, midnight + (i - 1) * 86400.0, 1e-6);
    EXPECT_NEAR(w->stop - w->start, 21600.0, 1e-6);
  }
  QoUtListDelete(out, err);
  QoUtListDelete(considered, err);
}

TEST_F(ConstraintTest, LightingSplitsADayIntoSunAndShadow) {
  AllBodies();
  QoErr err;
  fa_->centralBody = QoAsCbFind("Earth", err);
  QoTList* considered = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  iv->start = 0, iv->stop = 86400;
  QoUtListAddEntry(iv, considered, err);
  // Adds up the length of the intervals found for one lighting option. The option travels through
  // the value pointer, which for other evaluators holds the limits.
  auto total = [&](int32_t option) {
    QoTList* out = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
    QoTIvEvalArgs a = At({1000, 0, 0}, {0, 0, 0}, &option);
    QoFaLightingIntervals(Path(kFacSlot, "gs").c_str(), considered, &a, out);
    double sum = 0;
    QoUtListIterate(out, err);
    while (auto* w = static_cast<QoTUtInterval*>(QoUtListNextEntry(out, err)))
      sum += w->stop - w->start;
    QoUtListDelete(out, err);
    return sum;
  };
  const double sun = total(5), umbra = total(1), penumbra = total(3);
  // The three conditions neither overlap nor leave gaps, so they add up to the whole day.
  EXPECT_NEAR(sun + umbra + penumbra, 86400.0, 1.0);
  EXPECT_NEAR(sun, 43200.0, 1800.0);  // a day on the equator
  // The Sun's disc is about half a degree wide and the sky turns 15 degrees an hour, so each
  // rising or setting takes around two minutes.
  EXPECT_GT(penumbra, 60.0);
  EXPECT_NEAR(total(4), sun + penumbra, 1.0);
  // An option that is not known gives no intervals at all.
  EXPECT_EQ(total(9), 0.0);
  QoUtListDelete(considered, err);
}

}  // namespace

// The side-looking radar pattern: its derived cones and clock limits, the start altitude
// taken from the parent, the field of view against the band-and-wedges geometry, the
// outline on the boundary, the wedge-aware interpolation and its file block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "SensorTestText.h"
#include "SnPatternSensor.h"
#include "SnPatternTree.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/geometry/QoAsProjPat.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "objects/sensors/QoSensor.h"
#include "objects/sensors/QoSnSar.h"
#include "objects/sensors/QoSnTypes.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestTree.h"
#include "time/QoUtInterval.h"

namespace {

constexpr double kPiSnSar = 3.14159265358979323846;
constexpr double kDegSnSar = kPiSnSar / 180.0;

class SnSarTest : public sntest::PatternSensor<QoSnRegisterSAR> {
 protected:
  // A SAR pattern with its defaults (over a sensor without a body: the Earth's radius).
  QoTSnSar* Use() { return static_cast<QoTSnSar*>(PatternSensor::Use("sar")); }
  void Rebuild() {
    QoErr e = 0;
    QoSnSARGeometry(Data(), e);
    QoSnBuildPatternOutline(nullptr, reinterpret_cast<QoWord>(&sensor), 0, e);
  }
  QoTSnSar* Data() { return static_cast<QoTSnSar*>(sensor.pattern->data); }
  double Fov(const double* v) {
    QoErr e = 1;
    const double m = QoSnSarFov(Data(), v, e);
    EXPECT_EQ(e, 0u);
    return m;
  }
  const QoTSnOutline* Outline(int32_t i) {
    return static_cast<const QoTSnOutline*>(sensor.outlines->entries[i]);
  }
};

void Dir(double cone, double clock, double* v) {
  v[0] = std::sin(cone) * std::cos(clock);
  v[1] = std::sin(cone) * std::sin(clock);
  v[2] = std::cos(cone);
}
void Dir(const QoTSnOutlinePt& p, double* v) {
  v[0] = p.sinCone * p.cosClock;
  v[1] = p.sinCone * p.sinClock;
  v[2] = p.cosCone;
}

TEST_F(SnSarTest, DefaultsAt770KmGiveTheRegressionGeometry) {
  const QoTSnSar* d = Use();
  EXPECT_EQ(d->radius, 6378137.0);
  EXPECT_EQ(d->altitude, 770000.0);
  const double q = 770000.0 / 6378137.0 + 1.0;
  // the nadir angle of a ground point seen at elevation e
  EXPECT_NEAR(d->outer, std::asin(std::cos(12 * kDegSnSar) / q), 1e-14);
  EXPECT_NEAR(d->inner, std::asin(std::cos(70 * kDegSnSar) / q), 1e-14);
  EXPECT_NEAR(d->outer / kDegSnSar, 60.7835, 5e-5);
  EXPECT_NEAR(d->inner / kDegSnSar, 17.7688, 5e-5);
  EXPECT_NEAR(d->fwdClock[0] / kDegSnSar, -7.1335, 5e-5);
  EXPECT_NEAR(d->fwdClock[1] / kDegSnSar, 7.1335, 5e-5);
  EXPECT_NEAR(d->fwdEdge[0] / kDegSnSar, -12.5192, 5e-5);
  EXPECT_NEAR(d->fwdEdge[1] / kDegSnSar, 12.5192, 5e-5);
  // equal exclusions: the aft limits exactly half a turn from the forward ones
  EXPECT_EQ(d->aftClock[0], d->fwdClock[0] + kPiSnSar);
  EXPECT_EQ(d->aftClock[1], d->fwdClock[1] + kPiSnSar);
  EXPECT_EQ(d->aftEdge[1], d->fwdEdge[1]);
  QoErr e = 1;
  EXPECT_EQ(sensor.pattern->type->halfAngle(d, e), d->outer);
  EXPECT_EQ(sensor.pattern->type->flag, 1);
  EXPECT_STREQ(sensor.pattern->type->displayName, "SAR");

  // an aft exclusion of its own: pi -/+ acos(cos x / sin outer)
  Data()->aftExcl = 45 * kDegSnSar;
  Rebuild();
  const double a = std::acos(std::cos(45 * kDegSnSar) / std::sin(d->outer));
  EXPECT_NEAR(d->aftClock[0], kPiSnSar - a, 1e-14);
  EXPECT_NEAR(d->aftClock[1], kPiSnSar + a, 1e-14);
  EXPECT_NEAR(d->aftEdge[1], std::acos(std::cos(d->outer) / std::sin(45 * kDegSnSar)), 1e-14);
  // an exclusion that does not reach the outer cone cuts nothing
  Data()->aftExcl = 10 * kDegSnSar;
  Rebuild();
  EXPECT_EQ(d->aftClock[0], kPiSnSar);
  EXPECT_EQ(d->aftClock[1], kPiSnSar);
  EXPECT_EQ(d->aftEdge[0], 0.0);
}

// The band between the cones, less the cones of the exclusion angles about +x and -x.
double Geometric(const QoTSnSar* d, const double* v) {
  const double a = std::acos(v[2]);
  const double fwd = std::acos(v[0]), aft = std::acos(-v[0]);
  const double m[4] = {a - d->inner, d->outer - a, fwd - d->fwdExcl, aft - d->aftExcl};
  double lo = m[0];
  for (double x : m) lo = std::min(lo, x);
  return lo;
}

TEST_F(SnSarTest, FieldOfViewIsTheBandLessTheWedges) {
  Use();
  const struct {
    double fwd, aft, maxElev;
  } cases[] = {{30, 30, 70}, {30, 45, 70}, {50, 20, 60}, {0, 0, 70}, {30, 30, 90}};
  for (const auto& c : cases) {
    Data()->fwdExcl = c.fwd * kDegSnSar;
    Data()->aftExcl = c.aft * kDegSnSar;
    Data()->maxElev = c.maxElev * kDegSnSar;
    Rebuild();
    int inside = 0;
    for (double cone = 0.35; cone < 80; cone += 0.7)
      for (double clock = -180; clock < 180; clock += 3.1) {
        double v[3];
        Dir(cone * kDegSnSar, clock * kDegSnSar, v);
        const double g = Geometric(Data(), v);
        if (std::fabs(g) < 1e-6) continue;
        const double m = Fov(v);
        EXPECT_EQ(m > 0.0, g > 0.0)
            << c.fwd << "/" << c.aft << " at cone " << cone << " clock " << clock;
        inside += m > 0.0;
      }
    EXPECT_GT(inside, 100) << c.fwd;
    // straight down the boresight: outside exactly when there is a nadir gap
    const double bore[3] = {0, 0, 1};
    if (Data()->inner > 0.0)
      EXPECT_NEAR(Fov(bore), -Data()->inner, 1e-15) << c.maxElev;
    else
      EXPECT_LE(Fov(bore), 0.0);
  }
}

TEST_F(SnSarTest, OutlineRunsLieOnTheBoundary) {
  Use();
  Rebuild();
  const QoTSnSar* d = Data();
  ASSERT_EQ(sensor.outlines->count, 2);
  const auto steps = [](double span) {
    return std::max(4, static_cast<int>(std::floor(span / kDegSnSar / 4)));
  };
  const int n1 = steps(d->aftClock[0] - d->fwdClock[1]);
  const int n2 = steps(d->fwdEdge[1] - d->fwdEdge[0]);
  EXPECT_EQ(n1, 41);
  EXPECT_EQ(n2, 6);
  const QoTSnOutline* o = Outline(0);
  ASSERT_EQ(o->count, 2 * (n1 + 1) + 2 * (n2 - 1));
  for (int32_t k = 0; k < o->count; ++k) {
    double v[3];
    Dir(o->points[k], v);
    EXPECT_NEAR(std::hypot(std::hypot(v[0], v[1]), v[2]), 1.0, 1e-14) << k;
    EXPECT_NEAR(Geometric(d, v), 0.0, 1e-12) << k;
    EXPECT_NEAR(Fov(v), 0.0, 1e-12) << k;
  }
  // the runs in turn: outer cone from +f, aft edge, outer cone from pi + f, forward edge
  EXPECT_NEAR(o->points[0].clock, d->fwdClock[1], 1e-15);
  EXPECT_NEAR(o->points[n1].clock, d->aftClock[0], 1e-13);
  EXPECT_EQ(o->points[n1 + 1].cone, d->aftExcl);
  EXPECT_NEAR(o->points[n1 + n2].clock, d->aftClock[1], 1e-13);
  EXPECT_EQ(o->points[o->count - 1].cone, d->fwdExcl);
  // the nadir gap
  EXPECT_EQ(Outline(1)->count, 91);
  EXPECT_NEAR(Outline(1)->points[10].cone, d->inner, 1e-15);

  // zero exclusions: one circle of the outer cone, then the inner one
  Data()->fwdExcl = Data()->aftExcl = 0;
  Rebuild();
  ASSERT_EQ(sensor.outlines->count, 2);
  for (int32_t k = 0; k < Outline(0)->count; ++k) EXPECT_EQ(Outline(0)->points[k].cone, d->outer);
  // no gap: the band alone
  Data()->maxElev = 90 * kDegSnSar;
  Rebuild();
  EXPECT_EQ(d->inner, 0.0);
  EXPECT_EQ(sensor.outlines->count, 1);
}

TEST_F(SnSarTest, InterpolationFollowsTheWedgeEdges) {
  Use();
  const struct {
    double fwd, aft, minElev, altitude;
  } cases[] = {{30, 30, 12, 770000},
               {30, 45, 12, 770000},
               {20, 55, 25, 400000},
               // a sensor on the ground seeing down to the horizon: the wedges reach it
               {30, 30, 0, 0},
               {40, 25, 0, 0}};
  for (const auto& c : cases) {
    Data()->fwdExcl = c.fwd * kDegSnSar;
    Data()->aftExcl = c.aft * kDegSnSar;
    Data()->minElev = c.minElev * kDegSnSar;
    Data()->altitude = c.altitude;
    Rebuild();
    const QoTSnOutline* o = Outline(0);
    for (int32_t i = 0; i < o->count; ++i) {
      const int32_t j = (i + 1) % o->count;
      for (double f : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        double v[3] = {9, 9, 9};
        QoErr e = 1;
        QoSnSarInterp(sensor.outlines, 0, i, j, f, v, e);
        ASSERT_EQ(e, 0u);
        ASSERT_TRUE(std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]))
            << c.fwd << "/" << c.aft << " between " << i << " and " << j << " at " << f;
        EXPECT_NEAR(std::hypot(std::hypot(v[0], v[1]), v[2]), 1.0, 1e-12);
        const QoTSnOutlinePt &a = o->points[i], &b = o->points[j];
        if (a.cosCone == b.cosCone) {
          // on one cone: along it, as for a circle
          EXPECT_NEAR(v[2], a.cosCone, 1e-14) << i;
        } else {
          // from or onto an exclusion edge: along the edge
          EXPECT_NEAR(Geometric(Data(), v), 0.0, 1e-9)
              << c.fwd << "/" << c.aft << " " << i << " " << j << " " << f;
        }
      }
    }
  }
  // the inner circle interpolates on its cone; indexes outside the outline fail
  Data()->minElev = 12 * kDegSnSar;
  Data()->altitude = 770000;
  Rebuild();
  double v[3];
  QoErr e = 0;
  QoSnSarInterp(sensor.outlines, 1, 0, 1, 0.5, v, e);
  EXPECT_EQ(e, 0u);
  EXPECT_NEAR(std::acos(v[2]), Data()->inner, 1e-14);
  QoSnSarInterp(sensor.outlines, 0, 0, Outline(0)->count, 0.5, v, e);
  EXPECT_EQ(e, static_cast<QoErr>(-1));
  QoSnSarInterp(sensor.outlines, 0, -1, 0, 0.5, v, e);
  EXPECT_EQ(e, static_cast<QoErr>(-1));
}

TEST_F(SnSarTest, BlockRoundTripKeepsTheRadiusAndRederives) {
  QoTSnSar* d = Use();
  d->minElev = 15.5 * kDegSnSar;
  d->maxElev = 65 * kDegSnSar;
  d->fwdExcl = 25 * kDegSnSar;
  d->aftExcl = 35 * kDegSnSar;
  d->altitude = 612345.5;
  Rebuild();
  const QoTSnSar saved = *d;
  QoTSnFileCtx ctx{&sensor, nullptr, nullptr};
  FILE* f = std::tmpfile();
  QoErr e = 1;
  QoSnSavePattern(f, &ctx, e);
  EXPECT_EQ(e, 0u);
  const std::string text = SensorStreamText(f);
  for (const char* line : {"    BEGIN SAR\n\n        MinElevAngle           1.550000000000e+01\n",
                           "        MaxElevAngle           6.500000000000e+01\n",
                           "        FwdExclAngle           2.500000000000e+01\n",
                           "        AftExclAngle           3.500000000000e+01\n",
                           "        Altitude               6.123455000000e+05\n\n    END SAR\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << text;

  QoSnPatternFree(sensor.pattern, e);
  sensor.pattern = nullptr;
  std::rewind(f);
  char w[64];
  ASSERT_EQ(std::fscanf(f, "%63s %63s", w, w), 2);
  QoSnLoadPattern(f, &ctx, e);
  EXPECT_EQ(e, 0u);
  ASSERT_NE(sensor.pattern, nullptr);
  EXPECT_STREQ(sensor.pattern->type->name, "SAR");
  d = Data();
  EXPECT_NEAR(d->minElev, saved.minElev, 1e-14);
  EXPECT_NEAR(d->aftExcl, saved.aftExcl, 1e-14);
  EXPECT_EQ(d->altitude, saved.altitude);
  EXPECT_NEAR(d->outer, saved.outer, 1e-14);
  EXPECT_NEAR(d->aftEdge[1], saved.aftEdge[1], 1e-13);
  EXPECT_EQ(sensor.pattern->type->compare(d, &saved, e), 0);
  QoTSnSar other = saved;
  other.altitude += 1e-6;
  EXPECT_EQ(sensor.pattern->type->compare(d, &other, e), 1);
  other = saved;
  other.radius = 1737400;  // not a setting of the pattern
  EXPECT_EQ(sensor.pattern->type->compare(d, &other, e), 0);
  std::fclose(f);

  // over another body the radius stays the one new data took
  f = std::tmpfile();
  std::fputs(" Altitude 300000\n MinElevAngleX 20\n AltitudeBogus nan\n END SAR\n", f);
  std::rewind(f);
  d->radius = 1737400;
  QoTSnFileCtx c2{&sensor, nullptr, nullptr};
  sensor.pattern->type->load(f, &c2, e);
  std::fclose(f);
  EXPECT_EQ(d->radius, 1737400.0);
  EXPECT_EQ(d->altitude, 300000.0);
  EXPECT_NEAR(d->minElev, 20 * kDegSnSar, 1e-15);
  EXPECT_NEAR(d->outer, std::asin(std::cos(20 * kDegSnSar) / (300000.0 / 1737400 + 1)), 1e-14);
}

// A sensor on a satellite whose ephemeris starts at 800 km over the equator.
struct Eph {
  double start = 100.0;
  bool answers = true;
};
Eph& E() {
  static Eph e;
  return e;
}
QoWord Body(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoAsCbGetDefault(err));
}
QoWord AvailableTimes(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  QoTList* l = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  iv->start = E().start;
  iv->stop = E().start + 5000;
  QoUtListAddEntry(iv, l, err);
  return reinterpret_cast<QoWord>(l);
}
// 800 km up at the first available instant, 900 km at any other.
QoWord Position(const char*, QoWord, QoWord arg, QoErr& err) {
  if (!E().answers) return err = QO_ERR_NO_HANDLER, 0;
  err = 0;
  static double p[3];
  const double t = *reinterpret_cast<const double*>(arg);
  p[0] = 6378137.0 + (t == E().start ? 800000.0 : 900000.0);
  p[1] = p[2] = 0;
  return reinterpret_cast<QoWord>(p);
}

class SnSarTree : public pyxtest::PostsTest {
 protected:
  void SetUp() override {
    PostsTest::SetUp();
    E() = Eph{};
    QoErr err = 0;
    QoAsCbResetForTest();
    QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
    ASSERT_EQ(err, 0u);
    ASSERT_EQ(sntest::MakeSensorTree({}, {{"CentralBody", Body, 0},
                                          {"AvailableTimes", AvailableTimes, 0},
                                          {"ECFPosition", Position, 0}}),
              0u);
  }
  void TearDown() override {
    sntest::RemoveSensorTree();
    QoAsCbResetForTest();
    PostsTest::TearDown();
  }
  const QoTSnSar* MakeSar() {
    QoErr err = 0;
    QoTSnPattern want{QoSnFindPatternType("SAR", err), nullptr};
    EXPECT_EQ(ExecFirst(kSn, QO_LOCAL, "SetPatternType", reinterpret_cast<QoWord>(&want), err), 1u);
    QoSnPatternTypeFree(want.type, err);
    auto* sn = reinterpret_cast<QoTSensor*>(QoUtGetInstData(kSn, err));
    EXPECT_STREQ(sn->pattern->type->name, "SAR");
    return static_cast<const QoTSnSar*>(sn->pattern->data);
  }
  static constexpr const char* kSn = sntest::kSn;
};

TEST_F(SnSarTree, StartAltitudeComesFromTheParentsFirstAvailableInstant) {
  const QoTSnSar* d = MakeSar();
  QoErr err = 0;
  EXPECT_EQ(d->radius, QoAsCbGetRefDistance(QoAsCbGetDefault(err), err));
  EXPECT_NEAR(d->altitude, 800000.0, 1e-6);
  EXPECT_NEAR(d->outer, std::asin(std::cos(12 * kDegSnSar) / (800000.0 / d->radius + 1)), 1e-12);
  // the outline follows the new geometry
  auto* sn = reinterpret_cast<QoTSensor*>(QoUtGetInstData(kSn, err));
  ASSERT_EQ(sn->outlines->count, 2);
  EXPECT_NEAR(static_cast<const QoTSnOutline*>(sn->outlines->entries[0])->points[0].cone, d->outer,
              1e-15);

  // a parent without a position: the default altitude
  E().answers = false;
  QoTSnPattern cone{QoSnFindPatternType("SimpleCone", err), nullptr};
  ExecFirst(kSn, QO_LOCAL, "SetPatternType", reinterpret_cast<QoWord>(&cone), err);
  QoSnPatternTypeFree(cone.type, err);
  EXPECT_EQ(MakeSar()->altitude, 770000.0);
}

}  // namespace

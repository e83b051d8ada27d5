// Lighting intervals, solar intensity and swath edge points on a spherical Earth, against the
// closed-form cone and cylinder shadows and the tables of tools/make_eclipse_reference.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFolder.h"
#include "astro/bodies/QoAsCbToCb.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsJpl.h"
#include "astro/bodies/QoAsOblSph.h"
#include "astro/bodies/QoAsSphere.h"
#include "astro/bodies/QoAsSunPrp.h"
#include "astro/geometry/QoAsEclipse.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "time/QoUtInterval.h"

namespace {

constexpr double kPiAsEclipse = 3.141592653589793;
constexpr double kMuAsEclipse = 3.986004418e14, kRAsEclipse = 6378137.0, kRs = 6.96e8,
                 kAu = 1.495978707e11;

struct Reference {
  std::map<std::string, double> cone;
  std::vector<double> sunTimes, sunPos;
  std::vector<std::pair<double, int>> lit;
  std::vector<std::vector<double>> disc;
};

Reference Read() {
  Reference r;
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/eclipse/reference.txt");
  std::string line, kind;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    ls >> kind;
    if (kind == "cone") {
      std::string k;
      double t;
      ls >> k >> t;
      r.cone[k] = t;
    } else if (kind == "sun") {
      double t, x, y, z;
      ls >> t >> x >> y >> z;
      r.sunTimes.push_back(t);
      r.sunPos.insert(r.sunPos.end(), {x, y, z});
    } else if (kind == "lit") {
      double t;
      int after;
      ls >> t >> after;
      r.lit.emplace_back(t, after);
    } else if (kind == "disc") {
      std::vector<double> v(4);
      ls >> v[0] >> v[1] >> v[2] >> v[3];
      r.disc.push_back(v);
    }
  }
  return r;
}

class EclipseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QoErr e;
    QoAsCbResetForTest();
    QoAsCbBuiltinResetForTest();
    QoAsEclipseForgetSun();
    body = QoAsSphereCreateBody("Ball", nullptr, kMuAsEclipse, kRAsEclipse, e);
    ASSERT_NE(body, nullptr);
  }
  void TearDown() override {
    QoErr e;
    if (list) QoUtListDelete(list, e);
    QoAsCbFree(body, e);
    QoAsCbResetForTest();
    QoAsCbBuiltinResetForTest();
    QoAsEclipseForgetSun();
  }
  // Circular equatorial orbit of radius r, phase phi0 at 0.
  void Equatorial(double r, double phi0, double span, double step) {
    const double n = std::sqrt(kMuAsEclipse / (r * r * r));
    times.clear();
    pos.clear();
    for (double t = 0; t <= span + 1e-9; t += step) {
      times.push_back(t);
      pos.insert(pos.end(), {r * std::cos(n * t + phi0), r * std::sin(n * t + phi0), 0.0});
    }
  }
  void Search(const double* sun, double sunRadius, const double* sunTimes = nullptr,
              int32_t sunCount = 1) {
    const double origin[3] = {0, 0, 0};
    const double zero = 0;
    QoErr err = 0;
    QoAsEclipseSearch(pos.data(), times.data(), static_cast<int32_t>(times.size()), sun,
                      sunTimes ? sunTimes : &zero, sunCount, sunRadius, origin, &zero, 1, body,
                      &list, err);
    ASSERT_EQ(err, 0u);
  }
  std::vector<QoTAsEclipseRec> Records() {
    std::vector<QoTAsEclipseRec> out;
    QoErr e = 0;
    QoUtListIterate(list, e);
    while (auto* r = static_cast<QoTAsEclipseRec*>(QoUtListNextEntry(list, e))) out.push_back(*r);
    return out;
  }

  QoTAsCentBody* body = nullptr;
  QoTList* list = nullptr;
  std::vector<double> times, pos;
};

TEST_F(EclipseTest, ConeShadowsOfACircularOrbitAgreeWithTheClosedForm) {
  const Reference ref = Read();
  ASSERT_EQ(ref.cone.size(), 4u);
  Equatorial(7000e3, 0.0, 5000, 2.0);
  const double sun[3] = {kAu, 0, 0};
  Search(sun, kRs);
  const auto recs = Records();
  ASSERT_EQ(recs.size(), 5u);
  const int32_t states[] = {0, 2, 1, 2, 0};
  const double edges[] = {0,
                          ref.cone.at("penumbra_in"),
                          ref.cone.at("umbra_in"),
                          ref.cone.at("umbra_out"),
                          ref.cone.at("penumbra_out"),
                          5000};
  for (size_t k = 0; k < recs.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(recs[k].state, states[k]);
    EXPECT_NEAR(recs[k].start, edges[k], 0.01);
    EXPECT_NEAR(recs[k].stop, edges[k + 1], 0.01);
    EXPECT_STREQ(recs[k].body, "Ball");
  }
  // a change between samples carries the index of the sample before it
  EXPECT_EQ(recs[1].startIndex, static_cast<int32_t>(std::floor(recs[1].start / 2.0)));
}

// At the usual minute's step the edges are refined on the interpolated path, not on the
// chord between samples (which lies 4 km inside this orbit and moves them by seconds).
TEST_F(EclipseTest, EdgesAtAMinuteStepStayWithinTenMilliseconds) {
  const Reference ref = Read();
  const double sun[3] = {kAu, 0, 0};
  for (double phase : {0.0, 0.37}) {  // the edges at other places between samples
    SCOPED_TRACE(phase);
    const double n = std::sqrt(kMuAsEclipse / (7000e3 * 7000e3 * 7000e3));
    Equatorial(7000e3, -n * phase * 60.0, 6000, 60.0);
    if (list) {
      QoErr e;
      QoUtListDelete(list, e);
      list = nullptr;
    }
    Search(sun, kRs);
    const auto recs = Records();
    ASSERT_EQ(recs.size(), 5u);
    const double shift = phase * 60.0;
    const double edges[] = {ref.cone.at("penumbra_in"), ref.cone.at("umbra_in"),
                            ref.cone.at("umbra_out"), ref.cone.at("penumbra_out")};
    for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(recs[k].stop, edges[k] + shift, 0.01) << k;
  }
}

TEST_F(EclipseTest, CylinderShadowOfAPointSunAtInfinity) {
  const double r = 7000e3, n = std::sqrt(kMuAsEclipse / (r * r * r));
  Equatorial(r, 0.0, 5000, 2.0);
  const double sun[3] = {1e22, 0, 0};
  Search(sun, 0.0);
  const auto recs = Records();
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[1].state, QO_AS_UMBRA);
  EXPECT_NEAR(recs[1].start, (kPiAsEclipse - std::asin(kRAsEclipse / r)) / n, 0.01);
  EXPECT_NEAR(recs[1].stop, (kPiAsEclipse + std::asin(kRAsEclipse / r)) / n, 0.01);
}

// A high orbit sampled every three hours, its shadow falling wholly between two samples.
TEST_F(EclipseTest, ShadowBetweenTwoSunlitSamplesIsFound) {
  const double r = 42164e3, n = std::sqrt(kMuAsEclipse / (r * r * r));
  // the anti-solar point half-way between the samples at 10800 s and 21600 s
  Equatorial(r, kPiAsEclipse - n * 16200, 86400, 10800);
  const double sun[3] = {kAu, 0, 0};
  Search(sun, kRs);
  const auto recs = Records();
  ASSERT_GE(recs.size(), 3u);
  bool shadow = false;
  for (const auto& rec : recs) {
    if (rec.state == QO_AS_SUNLIGHT) continue;
    shadow = true;
    EXPECT_NEAR(0.5 * (rec.start + rec.stop), 16200, 120);
  }
  EXPECT_TRUE(shadow);
}

TEST_F(EclipseTest, SkyfieldSunlitChangesLieInsidePenumbraAtHalfIntensity) {
  const Reference ref = Read();
  ASSERT_GT(ref.lit.size(), 20u);
  const double r = 6778e3, n = std::sqrt(kMuAsEclipse / (r * r * r)),
               inc = 51.6 * kPiAsEclipse / 180, node = 20 * kPiAsEclipse / 180;
  auto at = [&](double t, double* p) {
    const double x = r * std::cos(n * t), y = r * std::sin(n * t);
    p[0] = x * std::cos(node) - y * std::cos(inc) * std::sin(node);
    p[1] = x * std::sin(node) + y * std::cos(inc) * std::cos(node);
    p[2] = y * std::sin(inc);
  };
  for (double t = 0; t <= 86400; t += 30) {
    times.push_back(t);
    pos.resize(pos.size() + 3);
    at(t, &pos[pos.size() - 3]);
  }
  Search(ref.sunPos.data(), kRs, ref.sunTimes.data(), static_cast<int32_t>(ref.sunTimes.size()));
  const auto recs = Records();
  for (auto [t, after] : ref.lit) {
    SCOPED_TRACE(t);
    bool inside = false;
    for (const auto& rec : recs)
      if (rec.state == QO_AS_PENUMBRA && rec.start <= t && t <= rec.stop) inside = true;
    EXPECT_TRUE(inside);
    // the Sun's centre on the body's limb: about half its disc hidden
    double p[3], s[3];
    at(t, p);
    const size_t k = static_cast<size_t>(t / 600);
    const double f = (t - ref.sunTimes[k]) / 600;
    for (int c = 0; c < 3; ++c)
      s[c] = ref.sunPos[3 * k + c] * (1 - f) + ref.sunPos[3 * k + 3 + c] * f;
    QoErr e = 0;
    EXPECT_NEAR(QoAsSolarIntensityFrom(p, s, kRs, body, e), 50.0, 1.0);
  }
}

TEST_F(EclipseTest, SolarIntensityOfTheDiscOverlapAgreesWithTheIntegral) {
  const Reference ref = Read();
  ASSERT_GE(ref.disc.size(), 6u);
  // object at distance R / sin(ab) from the centre, the Sun at Rs / sin(as) from the object
  // seen at the separation from the body's direction
  auto intensity = [&](double as, double ab, double sep) {
    const double db = kRAsEclipse / std::sin(ab), ds = kRs / std::sin(as);
    const double p[3] = {db, 0, 0};
    const double s[3] = {db - ds * std::cos(sep), ds * std::sin(sep), 0};
    QoErr e = 0;
    return QoAsSolarIntensityFrom(p, s, kRs, body, e);
  };
  for (const auto& c : ref.disc) {
    SCOPED_TRACE(c[2]);
    EXPECT_NEAR(intensity(c[0], c[1], c[2]), c[3], 1e-6);
  }
  // full sun, umbra, and the body's disc inside the Sun's (antumbra)
  EXPECT_EQ(intensity(4.65e-3, 0.5, 0.6), 100.0);
  EXPECT_EQ(intensity(4.65e-3, 0.5, 0.1), 0.0);
  const double as = 4.65e-3, ab = 0.002;
  EXPECT_NEAR(intensity(as, ab, 0.001), 100 * (1 - ab * ab / (as * as)), 1e-9);
}

TEST_F(EclipseTest, ListsWithoutShadowingBodiesOneSampleAndSelect) {
  Equatorial(7000e3, 0.0, 3000, 60);
  QoErr err = 0;
  // a body without related bodies: nothing shadows, sunlight over the span
  list =
      QoAsEclipseCompute(times.data(), pos.data(), static_cast<int32_t>(times.size()), body, err);
  ASSERT_NE(list, nullptr);
  auto recs = Records();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].state, QO_AS_SUNLIGHT);
  EXPECT_EQ(recs[0].start, 0);
  EXPECT_EQ(recs[0].stop, 3000);
  QoTList* sel = reinterpret_cast<QoTList*>(1);
  QoAsEclipseSelect(list, QO_AS_UMBRA, &sel, err);
  EXPECT_EQ(err, 1028u);
  EXPECT_EQ(sel, nullptr);
  QoAsEclipseSelect(list, QO_AS_SUNLIGHT, &sel, err);
  ASSERT_EQ(err, 0u);
  QoErr e;
  auto* iv = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(1, sel, e));
  EXPECT_STREQ(static_cast<const char*>(iv->extra), "Ball");
  QoUtListDelete(sel, e);
  QoUtListDelete(list, e);
  list = nullptr;
  // one sample: one record with equal start and stop
  times.resize(1);
  pos.resize(3);
  const double sun[3] = {kAu, 0, 0};
  Search(sun, kRs);
  recs = Records();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].start, recs[0].stop);
  EXPECT_EQ(QoAsEclipseCompute(nullptr, pos.data(), 1, body, err), nullptr);
  EXPECT_EQ(err, 1000u);
}

TEST_F(EclipseTest, SwathEdgePointsOnASphereAgreeWithTheClosedForms) {
  const double r = kRAsEclipse + 700e3;
  const double pos1[3] = {r, 0, 0}, vel[3] = {0, 7500, 0};
  const double deg = kPiAsEclipse / 180;
  auto central = [&](double eps) { return std::acos(kRAsEclipse * std::cos(eps) / r) - eps; };
  struct Case {
    int32_t mode;
    double target, angle;
  } cases[] = {
      {QO_AS_SWATH_ELEVATION, 10 * deg, central(10 * deg)},
      {QO_AS_SWATH_ELEVATION, 45 * deg, central(45 * deg)},
      // off-nadir 30 degrees: the elevation eps with sin 30 = R cos eps / r
      {QO_AS_SWATH_OFF_NADIR, 30 * deg,
       kPiAsEclipse / 2 - 30 * deg - std::acos(r * 0.5 / kRAsEclipse)},
      {QO_AS_SWATH_DISTANCE, 500e3, 500e3 / kRAsEclipse},
      // below the horizon: the horizon point
      {QO_AS_SWATH_ELEVATION, -5 * deg, std::acos(kRAsEclipse / r)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    double left[3], right[3];
    QoErr err = 1;
    QoAsSwathEdgePoints(body, pos1, vel, c.target, 0.0, c.mode, left, right, err);
    EXPECT_EQ(err, 0u);
    // left of the motion seen from above (+z), right below it, on the surface
    EXPECT_NEAR(std::atan2(left[2], left[0]), c.angle, 2e-5);
    EXPECT_NEAR(std::atan2(right[2], right[0]), -c.angle, 2e-5);
    EXPECT_NEAR(std::hypot(left[0], left[1], left[2]), kRAsEclipse, 1e-3);
    EXPECT_NEAR(left[1], 0, 1e-3);
  }
  const double ground[3] = {kRAsEclipse + 0.05, 0, 0};
  double left[3], right[3];
  QoErr err = 0;
  QoAsSwathEdgePoints(body, ground, vel, 10 * deg, 0.0, 1, left, right, err);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(left[k], ground[k]);
    EXPECT_EQ(right[k], ground[k]);
  }
}

std::vector<std::string>& Warnings() {
  static std::vector<std::string> w;
  return w;
}

int32_t CaptureWarning(int severity, int, int, QoErr, const char*, int, const char* text) {
  if (severity == QO_MSG_WARNING) Warnings().push_back(text ? text : "");
  return 0;
}

// Without the ephemeris file and without the analytic Moon the Moon has no position: it
// stood at the Earth's centre and shadowed the Earth's own shadow. Now it casts none, and
// says why; with the analytic Moon it is placed and searched.
// A week of eclipses on the flattened Earth (WGS 84) for a 700 km sun-synchronous orbit and a
// 420 km one at 51.6 degrees (tools/make_oblate_eclipse_reference.py, the Sun of ERFA). The
// shadow test takes the sphere of the ellipsoid's radius at the point's own planetocentric
// latitude: its entries and exits agree with that geometry computed independently to 0.1 s.
// Against the ellipsoid itself (the Sun's centre against the limb of the Earth's apparent
// disc) they lie within 3 s (2.4 s at 700 km, 0.6 s at 420 km): the radius under the
// satellite is not the radius where the shadow's edge grazes the ellipsoid.
TEST_F(EclipseTest, AWeekOfEclipsesOnTheFlattenedEarth) {
  struct Orbit {
    std::string name;
    double a, inc, node0, rate;
  };
  std::vector<Orbit> orbits;
  std::vector<double> sunT, sunP;
  std::map<std::string, std::vector<std::pair<std::string, double>>> want;  // model orbit -> events
  {
    std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/eclipse/oblate_reference.txt");
    for (std::string line; std::getline(in, line);) {
      std::istringstream ls(line);
      std::string kind;
      ls >> kind;
      if (kind == "orbit") {
        Orbit o;
        ls >> o.name >> o.a >> o.inc >> o.node0 >> o.rate;
        orbits.push_back(o);
      } else if (kind == "sun") {
        double t, x, y, z;
        ls >> t >> x >> y >> z;
        sunT.push_back(t);
        sunP.insert(sunP.end(), {x, y, z});
      } else if (kind == "local" || kind == "ellip") {
        std::string orbit, event;
        double t;
        ls >> orbit >> event >> t;
        want[kind + " " + orbit].emplace_back(event, t);
      }
    }
  }
  ASSERT_EQ(orbits.size(), 2u);
  ASSERT_EQ(sunT.size(), 2018u);  // every 300 s over the week and one more
  QoErr e = 0;
  QoAsCbFree(body, e);
  body = QoAsOblSphCreateBody("Squash", nullptr, kMuAsEclipse, kRAsEclipse, 1 / 298.257223563, e);
  ASSERT_NE(body, nullptr);
  constexpr double kDeg = kPiAsEclipse / 180;
  for (const Orbit& o : orbits) {
    SCOPED_TRACE(o.name);
    const double n = std::sqrt(kMuAsEclipse / (o.a * o.a * o.a));
    times.clear();
    pos.clear();
    for (double t = 0; t <= 7 * 86400.0 + 1e-9; t += 5.0) {
      const double u = n * t, node = (o.node0 + o.rate * t / 86400.0) * kDeg, i = o.inc * kDeg;
      const double x = o.a * std::cos(u), y = o.a * std::sin(u);
      times.push_back(t);
      pos.insert(pos.end(),
                 {x * std::cos(node) - y * std::cos(i) * std::sin(node),
                  x * std::sin(node) + y * std::cos(i) * std::cos(node), y * std::sin(i)});
    }
    if (list) QoUtListDelete(list, e);
    list = nullptr;
    Search(sunP.data(), kRs, sunT.data(), static_cast<int32_t>(sunT.size()));
    const auto recs = Records();
    std::vector<std::pair<std::string, double>> got;
    for (size_t k = 1; k < recs.size(); ++k) {
      const int32_t a = recs[k - 1].state, b = recs[k].state;
      const char* ev = a == 0 && b == 2   ? "penumbra_in"
                       : a == 2 && b == 1 ? "umbra_in"
                       : a == 1 && b == 2 ? "umbra_out"
                       : a == 2 && b == 0 ? "penumbra_out"
                                          : "other";
      got.emplace_back(ev, recs[k].start);
    }
    for (const char* model : {"local", "ellip"}) {
      const auto& w = want[std::string(model) + " " + o.name];
      ASSERT_GT(w.size(), 300u) << model;
      ASSERT_EQ(got.size(), w.size()) << model;
      double worst = 0, early = 0, late = 0;
      for (size_t k = 0; k < w.size(); ++k) {
        EXPECT_EQ(got[k].first, w[k].first) << model << " " << k;
        const double d = got[k].second - w[k].second;
        worst = std::max(worst, std::fabs(d));
        early = std::min(early, d);
        late = std::max(late, d);
      }
      EXPECT_LE(worst, std::string(model) == "local" ? 0.1 : 3.0) << model;
      std::printf("%s against %s: %zu changes, at most %.3f s (%.3f to %.3f)\n", o.name.c_str(),
                  model, w.size(), worst, early, late);
    }
  }
}

TEST(EclipseMoon, AMoonWithoutAPositionCastsNoShadow) {
  setenv("PYX_JPL_EPH_FILE", "/nonexistent/plneph.403", 1);
  QoErr err;
  QoAsJplResetForTest();
  QoAsCbResetForTest();
  QoAsCbBuiltinResetForTest();
  QoAsEclipseForgetSun();
  QoUtMsgSetHandler(0, 0, CaptureWarning);  // the message window's place
  QoTAsCentBody* earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
  ASSERT_NE(earth, nullptr);
  QoAsCbLinkBodies(err);
  QoAsCbRefreshRelated(earth, err);
  QoTAsCentBody* moon = QoAsCbFind("Moon", err);
  ASSERT_NE(moon, nullptr);
  ASSERT_NE(earth->RelatedBodiesSelf, nullptr);
  // an object on the night side, 7000 km from the centre on the line away from the Sun
  std::vector<double> times, pos;
  for (int k = 0; k < 3; ++k) {
    const double t = 7.3e8 + 60.0 * k;
    double s[3], sf[3];
    QoAsCbSunPos(earth, t, s, nullptr, err);
    QoAsCbInertialToFixed1Pt(earth, s, nullptr, t, sf, nullptr, err);
    const double n = std::sqrt(sf[0] * sf[0] + sf[1] * sf[1] + sf[2] * sf[2]);
    times.push_back(t);
    for (int c = 0; c < 3; ++c) pos.push_back(-7.0e6 * sf[c] / n);
  }
  auto bodies = [&](QoTList* l) {
    std::vector<std::string> names;
    QoErr e = 0;
    QoUtListIterate(l, e);
    while (auto* r = static_cast<QoTAsEclipseRec*>(QoUtListNextEntry(l, e)))
      names.push_back(std::to_string(r->state) + " " + (r->body ? r->body : ""));
    return names;
  };
  Warnings().clear();
  QoTList* l = QoAsEclipseCompute(times.data(), pos.data(), 3, earth, err);
  ASSERT_NE(l, nullptr);
  const std::vector<std::string> without = bodies(l);
  EXPECT_EQ(without, std::vector<std::string>{"1 Earth"});
  ASSERT_EQ(Warnings().size(), 1u);
  EXPECT_NE(Warnings()[0].find("Moon"), std::string::npos);
  QoUtListDelete(l, err);

  QoAsCbSetMoonFallback(QoAsMoonPosFromEarth);
  Warnings().clear();
  l = QoAsEclipseCompute(times.data(), pos.data(), 3, earth, err);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(bodies(l), std::vector<std::string>{"1 Earth"});
  EXPECT_TRUE(Warnings().empty());
  QoUtListDelete(l, err);

  QoUtMsgResetForTest();
  QoAsCbShutdown(err);
  QoAsCbResetForTest();
  QoAsCbBuiltinResetForTest();
  QoAsEclipseForgetSun();
  unsetenv("PYX_JPL_EPH_FILE");
}

}  // namespace

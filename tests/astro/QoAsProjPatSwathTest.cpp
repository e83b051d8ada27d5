// Swath outlines of a nadir cone carried along a circular orbit over a spherical body, against
// the closed form of the footprint's central angle, and their shapes and point counts.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "astro/bodies/QoAsCBFunc.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsSphere.h"
#include "astro/geometry/QoAsProjPat.h"
#include "astro/geometry/QoAsProjPatSwath.h"
#include "core/QoMMem.h"

namespace {

constexpr double kPiAsProjPatSwath = 3.14159265358979323846;
constexpr double kDegAsProjPatSwath = kPiAsProjPatSwath / 180.0;
constexpr double kReAsProjPatSwath = 6378137.0;
constexpr double kMuAsProjPatSwath = 3.986004418e14;
constexpr double kRho = kReAsProjPatSwath + 700000.0;
constexpr double kInc = 50 * kDegAsProjPatSwath;
constexpr double kEta = 20 * kDegAsProjPatSwath;

double DotAsProjPatSwath(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double MagAsProjPatSwath(const double* a) { return std::sqrt(DotAsProjPatSwath(a, a)); }
double AngleAsProjPatSwath(const double* a, const double* b) {
  const double c = DotAsProjPatSwath(a, b) / (MagAsProjPatSwath(a) * MagAsProjPatSwath(b));
  return std::acos(c > 1 ? 1 : (c < -1 ? -1 : c));
}

const double kW = std::sqrt(kMuAsProjPatSwath / (kRho * kRho * kRho));
// The footprint's central angle of a nadir cone of half angle eta from radius rho.
const double kLambda = std::asin(kRho / kReAsProjPatSwath * std::sin(kEta)) - kEta;

void State(double t, double* p, double* v) {
  const double c = std::cos(kW * t), s = std::sin(kW * t);
  p[0] = kRho * c, p[1] = kRho * s * std::cos(kInc), p[2] = kRho * s * std::sin(kInc);
  v[0] = -kRho * kW * s, v[1] = kRho * kW * c * std::cos(kInc),
  v[2] = kRho * kW * c * std::sin(kInc);
}
// The orbit normal.
const double kH[3] = {0, -std::sin(kInc), std::cos(kInc)};

struct Ephem {
  std::vector<double> t, p, v;
  Ephem(double step, double stop) {
    for (double x = 0; x <= stop + 1e-9; x += step) {
      double a[3], b[3];
      State(x, a, b);
      t.push_back(x);
      p.insert(p.end(), a, a + 3);
      v.insert(v.end(), b, b + 3);
    }
  }
  int32_t Count() const { return static_cast<int32_t>(t.size()); }
};

struct Outline {
  double* pts = nullptr;
  int32_t n = 0;
  QoErr err = 1;
  ~Outline() {
    QoErr e;
    QoMMemFree(pts, e);
  }
  const double* operator[](int i) const { return pts + 3 * i; }
};

class ProjSwath : public ::testing::Test {
 protected:
  void SetUp() override {
    QoAsCbResetForTest();
    QoErr e = 0;
    QoAsSphereRegisterFuncs(e);
    QoTAsCentBody* ball =
        QoAsSphereCreateBody("Ball", nullptr, kMuAsProjPatSwath, kReAsProjPatSwath, e);
    ASSERT_EQ(e, 0u);
    QoAsCbRegister(ball, e);
    QoAsCbSetDefault("Ball", e);
    ASSERT_EQ(e, 0u);
    // 37 points: 10-degree steps, so the outline has points straight across the track
    QoAsProjPatSetNumPts(37, e);
    cone = QoSnOutlineNew(e);
    QoAsProjPatCircleOutline(kEta, cone, e);
    ASSERT_EQ(cone->count, 37);
  }
  void TearDown() override {
    QoErr e;
    QoSnOutlineFree(cone, e);
    QoAsCbFreeRegistry(e);
    QoAsCbResetForTest();
    QoAsProjPatSetNumPts(91, e);
  }
  void Swath(double start, double stop, int32_t startCap, int32_t stopCap, Outline& o) {
    QoAsProjPatSwath(start, stop, startCap, stopCap, cone, QO_AS_SWATH_NO_LIMIT, kNadir, kAlong,
                     eph.p.data(), eph.v.data(), eph.t.data(), eph.Count(), &o.pts, &o.n, o.err);
  }
  static constexpr double kNadir[3] = {0, 0, 1};
  static constexpr double kAlong[3] = {1, 0, 0};
  Ephem eph{60.0, 1200.0};
  QoTSnOutline* cone = nullptr;
};

// Without caps the two edges lie at the footprint's central angle on either side of the orbit
// plane, straight across the track from the samples they were made at.
TEST_F(ProjSwath, EdgesOfANadirConeRunAtTheFootprintsCentralAngleFromTheTrack) {
  Outline o;
  Swath(90, 1110, 0, 0, o);
  ASSERT_EQ(o.err, 0u);
  const int32_t inner = 17;  // samples 120 .. 1080
  ASSERT_EQ(o.n, 2 * inner + 4);
  for (int32_t k = 0; k < o.n; ++k) {
    const double side = std::asin(DotAsProjPatSwath(o[k], kH) / MagAsProjPatSwath(o[k]));
    EXPECT_NEAR(side, k < o.n / 2 ? kLambda : -kLambda, 1e-9) << k;
    EXPECT_NEAR(MagAsProjPatSwath(o[k]), kReAsProjPatSwath, 1e-6) << k;
  }
  for (int32_t j = 0; j < inner; ++j) {
    double p[3], v[3];
    State(120.0 + 60.0 * j, p, v);
    for (int32_t k : {1 + j, o.n / 2 + 1 + j}) {
      EXPECT_NEAR(DotAsProjPatSwath(o[k], v) / (MagAsProjPatSwath(o[k]) * MagAsProjPatSwath(v)),
                  0.0, 1e-12)
          << k;
      EXPECT_NEAR(AngleAsProjPatSwath(o[k], p), kLambda, 1e-12) << k;
    }
  }
}

// The caps are the footprints at the interval's ends; the closed outline ends where it began.
TEST_F(ProjSwath, BothCapsCloseTheStripWithTheFootprintsAtItsEnds) {
  Outline o;
  Swath(90, 1110, 1, 1, o);
  ASSERT_EQ(o.err, 0u);
  const int32_t inner = 17, startCap = 19, stopCap = 20;
  ASSERT_EQ(o.n, 37 + 2 * inner + 3);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(o[0][c], o[o.n - 1][c]);
  double a[3], b[3], v[3];
  State(90, a, v);
  State(1110, b, v);
  for (int32_t k = 0; k < startCap; ++k)
    EXPECT_NEAR(AngleAsProjPatSwath(o[k], a), kLambda, 1e-8) << k;
  for (int32_t k = startCap + inner; k < startCap + inner + stopCap; ++k)
    EXPECT_NEAR(AngleAsProjPatSwath(o[k], b), kLambda, 1e-8) << k;
  // the cap at the start runs from the southern extreme to the northern one
  EXPECT_NEAR(std::asin(DotAsProjPatSwath(o[0], kH) / kReAsProjPatSwath), -kLambda, 1e-8);
  EXPECT_NEAR(std::asin(DotAsProjPatSwath(o[startCap - 1], kH) / kReAsProjPatSwath), kLambda, 1e-8);
}

// With 37 outline points the extremes across the track are 18 points apart: the cap at the start
// has C = 19 points and the one at the stop n - C + 2 = 20.
TEST_F(ProjSwath, PointCountsOfTheFourShapesAndOfIntervalsAtTheEphemerisEnds) {
  const int32_t n = 37, C = 19;
  const struct {
    double start, stop;
    int32_t startCap, stopCap, inner;
    int32_t count;  // -1: by the shape's formula
  } rows[] = {
      {90, 1110, 1, 1, 17, -1},
      {90, 1110, 1, 0, 17, -1},
      {90, 1110, 0, 1, 17, -1},
      {90, 1110, 0, 0, 17, -1},
      {120, 1080, 1, 1, 15, -1},  // on samples: the inner ones lie
                                  // strictly between
      {70, 100, 1, 1, 0, n + 3},  // between two samples: the two footprints joined
      {-100, 130, 1, 1, 2, -1},   // starts at the first sample
      {1100, 5000, 1, 1, 1, -1},  // ends at the last sample
      {1300, 1400, 1, 1, 0, 0},   // wholly after the ephemeris
      {-300, -100, 1, 1, 0, 0},   // wholly before it
  };
  for (const auto& r : rows) {
    Outline o;
    Swath(r.start, r.stop, r.startCap, r.stopCap, o);
    const int32_t N = r.inner;
    const int32_t want = r.count >= 0              ? r.count
                         : r.startCap && r.stopCap ? n + 2 * N + 3
                         : r.startCap              ? 2 * N + 2 + C
                         : r.stopCap               ? 2 * N + 4 + n - C
                                                   : 2 * N + 4;
    EXPECT_EQ(o.err, 0u) << r.start << " " << r.stop;
    EXPECT_EQ(o.n, want) << r.start << " " << r.stop << " caps " << r.startCap << r.stopCap;
    EXPECT_EQ(o.pts == nullptr, want == 0);
    for (int32_t k = 0; k < o.n; ++k) EXPECT_TRUE(QoAsProjPatSwathIsPoint(o[k])) << k;
  }
  // an interval that starts before the ephemeris starts at its first sample
  Outline early;
  Swath(-100, 130, 1, 1, early);
  double p0[3], v0[3];
  State(0, p0, v0);
  ASSERT_GT(early.n, 0);
  EXPECT_NEAR(AngleAsProjPatSwath(early[0], p0), kLambda, 1e-9);
}

TEST_F(ProjSwath, MissingInputsPostAndLeaveTheOutputsEmpty) {
  double* pts = reinterpret_cast<double*>(1);
  int32_t n = 5;
  QoErr err = 0;
  QoAsProjPatSwath(0, 100, 1, 1, nullptr, QO_AS_SWATH_NO_LIMIT, kNadir, kAlong, eph.p.data(),
                   eph.v.data(), eph.t.data(), eph.Count(), &pts, &n, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_ARG);
  EXPECT_EQ(pts, nullptr);
  EXPECT_EQ(n, 0);
  QoAsProjPatSwath(0, 100, 1, 1, cone, QO_AS_SWATH_NO_LIMIT, kNadir, kAlong, eph.p.data(),
                   eph.v.data(), eph.t.data(), eph.Count(), nullptr, &n, err);
  EXPECT_EQ(err, QO_AS_ERR_NULL_OUT);
}

// A direction that looks above the horizontal falls back to the limb point in the vertical
// plane of its clock direction; a limit it does not meet gives the no-point value.
TEST_F(ProjSwath, DirectionsPastTheLimbGiveTheLimbPointOrNoPoint) {
  QoErr e = 0;
  QoTAsCentBody* cb = QoAsCbGetDefault(e);
  const double pos[3] = {kRho, 0, 0};
  const double up[3] = {0.3 / std::sqrt(1.09), 1 / std::sqrt(1.09), 0};
  const double clock[3] = {0, 1, 0};
  const double nadir[3] = {-1, 0, 0};
  const double limb[3] = {
      kReAsProjPatSwath * kReAsProjPatSwath / kRho,
      kReAsProjPatSwath * std::sqrt(1 - kReAsProjPatSwath * kReAsProjPatSwath / (kRho * kRho)), 0};
  const struct {
    int32_t limbOk;
    double limit;
    QoErr err;
    bool point;
  } rows[] = {
      {1, QO_AS_SWATH_NO_LIMIT, 0, true},
      {1, 0.0, 0, true},
      {1, 1e-3, 0, true},  // the limb lies beyond the limit angle
      {1, 3.0, 0, false},  // the limb lies well inside it
      {0, QO_AS_SWATH_NO_LIMIT, QO_AS_SWATH_ERR_PAST_LIMB, true},
  };
  for (const auto& r : rows) {
    double out[3] = {0, 0, 0};
    QoErr err = 7;
    QoAsProjPatSwathPoint(cb, pos, up, clock, nadir, r.limbOk, r.limit, out, err);
    EXPECT_EQ(err, r.err) << r.limit;
    if (r.err) continue;
    EXPECT_EQ(QoAsProjPatSwathIsPoint(out), r.point) << r.limit;
    if (r.point) {
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[c], limb[c], 1e-3) << r.limit;
    }
  }
  // a direction that meets the body gives its near intersection
  const double down[3] = {-std::cos(0.1), std::sin(0.1), 0};
  double out[3];
  QoAsProjPatSwathPoint(cb, pos, down, clock, nadir, 1, QO_AS_SWATH_NO_LIMIT, out, e);
  EXPECT_EQ(e, 0u);
  EXPECT_NEAR(MagAsProjPatSwath(out), kReAsProjPatSwath, 1e-6);
  const double los[3] = {out[0] - pos[0], out[1] - pos[1], out[2] - pos[2]};
  EXPECT_NEAR(AngleAsProjPatSwath(los, down), 0.0, 1e-9);
}

}  // namespace

// The simple ascent: its sample table, the speed law and the path length against scipy's
// quadrature of the quarter ellipse (tests/data/astro/ascent_lengths.txt,
// tools/make_ascent_reference.py).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "astro/bodies/QoAsSphere.h"
#include "astro/geometry/QoAsRocket.h"
#include "core/QoMMem.h"

namespace {

constexpr double kR = 6378137.0;

double NormAsRocket(const double* v) { return std::hypot(v[0], v[1], v[2]); }

// An ascent in the x-y plane: range S along the ground, height gain H from h1.
std::unique_ptr<QoTAsRocketAscent> Ascent(double S, double H, double D, double vf, double h1 = 0) {
  auto a = std::make_unique<QoTAsRocketAscent>();
  a->T0 = 1000.0;
  a->D = D;
  a->R = kR;
  a->h1 = h1;
  a->h2 = h1 + H;
  a->finalSpeed = vf;
  const double phi = S / kR;
  a->u1[0] = 1;
  a->u2[0] = std::cos(phi);
  a->u2[1] = std::sin(phi);
  QoAsRocketTable(a.get());
  return a;
}

TEST(RocketAscent, PathLengthIsTheQuarterEllipse) {
  std::ifstream in(PYX_TEST_DATA_DIR "/astro/ascent_lengths.txt");
  ASSERT_TRUE(in);
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    double S, H, L;
    std::istringstream(line) >> S >> H >> L;
    auto a = Ascent(S, H, 300, 2000);
    // one integration step per 10 km; a short ascent (below 10 km) is integrated too
    EXPECT_NEAR(a->curve.length, L, 5e-5 * L) << "S " << S << " H " << H;
    EXPECT_EQ(a->curve.flag, S >= H ? 1 : 0);
    ++rows;
  }
  EXPECT_EQ(rows, 5);
}

TEST(RocketAscent, TableRunsFromTheLaunchToTheBurnoutPoint) {
  struct Case {
    double S, H, D, vf;
  } cases[] = {{600e3, 150e3, 400, 2500}, {50e3, 200e3, 250, 1500}, {5e3, 3e3, 60, 150}};
  for (const Case& c : cases) {
    auto a = Ascent(c.S, c.H, c.D, c.vf, 120.0);
    const std::string what = "S " + std::to_string(c.S);
    ASSERT_EQ(a->count, 600);
    EXPECT_EQ(a->times[0], 1000.0);
    EXPECT_NEAR(a->times[599], 1000.0 + c.D, 1e-9);
    // first sample at the launch point, moving at half the second sample's speed along it
    EXPECT_NEAR(a->positions[0], kR + 120.0, 1e-6) << what;
    EXPECT_NEAR(a->positions[1], 0.0, 1e-6) << what;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a->velocities[i], a->velocities[3 + i] / 2, 1e-12);
    // last sample along the burnout direction at R + h2, at the final speed along the last chord
    const double* last = a->positions + 3 * 599;
    EXPECT_NEAR(NormAsRocket(last), kR + 120.0 + c.H, 1e-6 * c.H) << what;
    EXPECT_NEAR(last[0] / NormAsRocket(last), a->u2[0], 1e-5) << what;
    EXPECT_NEAR(last[1] / NormAsRocket(last), a->u2[1], 1e-5) << what;
    const double* v = a->velocities + 3 * 599;
    EXPECT_NEAR(NormAsRocket(v), c.vf, 1e-9 * c.vf);
    double chord[3];
    for (int i = 0; i < 3; ++i) chord[i] = last[i] - last[i - 3];
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(v[i] / NormAsRocket(v), chord[i] / NormAsRocket(chord), 1e-12);
    // nearly horizontal at burnout
    EXPECT_LT(std::fabs((v[0] * last[0] + v[1] * last[1]) / NormAsRocket(v) / NormAsRocket(last)),
              0.05)
        << what;
  }
}

TEST(RocketAscent, SpeedLawStartsAtRestEndsAtTheFinalSpeedAndCoversThePath) {
  auto a = Ascent(600e3, 150e3, 400, 2500);
  const QoTAsRocketCurve& c = a->curve;
  const double D = 400, L = c.length;
  EXPECT_EQ(c.linear, 0);
  EXPECT_EQ(QoAsRocketSpeed(0.0, c.A, c.B), 1e-6);
  EXPECT_NEAR(c.A * D + c.B * D * D / 2, 2500, 1e-9);
  EXPECT_NEAR(c.A * D * D / 2 + c.B * D * D * D / 6, L, 1e-6 * L);
  // a final speed above 3 L / D would dip below zero inside the flight: constant acceleration
  auto f = Ascent(600e3, 150e3, 400, 3.2 * L / 400);
  ASSERT_LT(QoAsRocketSpeedCoefA(f->curve.length, 400, f->finalSpeed), 0.0);
  EXPECT_EQ(f->curve.linear, 1);
  EXPECT_DOUBLE_EQ(f->curve.A, 2 * f->curve.length / (D * D));
  EXPECT_EQ(f->curve.B, 0.0);
  // speeds grow linearly to the final one, and the path is still covered
  const double* mid = f->velocities + 3 * 300;
  EXPECT_NEAR(NormAsRocket(mid), f->finalSpeed * (f->times[300] - 1000) / D, 1e-9 * f->finalSpeed);
  EXPECT_NEAR(NormAsRocket(f->positions + 3 * 599), kR + 150e3, 1e-6 * 150e3);
}

TEST(RocketAscent, TrajectoryInterpolatesTheTableAndRefusesMissingArguments) {
  QoErr err = 0;
  QoTAsCentBody* cb = QoAsSphereCreateBody("Ball", nullptr, 3.986e14, kR, err);
  ASSERT_EQ(err, 0u);
  const double launch[3] = {0.5, 0.2, 0.0}, burnout[3] = {0.52, 0.25, 150e3}, vf = 2500;
  std::vector<double> t;
  for (int k = 0; k <= 40; ++k) t.push_back(500.0 + 10.0 * k);
  const int32_t n = static_cast<int32_t>(t.size());
  double *P = nullptr, *V = nullptr;
  QoAsRocketTrajectory(cb, t.data(), &n, launch, burnout, &vf, &P, &V, err);
  ASSERT_EQ(err, 0u);
  ASSERT_NE(P, nullptr);
  // the speed rises from rest to the final speed, the height from the launch to the burnout
  EXPECT_LT(NormAsRocket(V), 10.0);
  EXPECT_NEAR(NormAsRocket(V + 3 * 40), vf, 1e-3 * vf);
  EXPECT_LT(NormAsRocket(P), NormAsRocket(P + 3 * 20));
  EXPECT_LT(NormAsRocket(P + 3 * 20), NormAsRocket(P + 3 * 40));
  QoMMemFree(P, err);
  QoMMemFree(V, err);
  const int32_t zero = 0;
  QoAsRocketTrajectory(cb, t.data(), &zero, launch, burnout, &vf, &P, &V, err);
  EXPECT_EQ(err, 1000u);
  QoAsRocketTrajectory(nullptr, t.data(), &n, launch, burnout, &vf, &P, &V, err);
  EXPECT_EQ(err, 1000u);
  QoAsRocketTrajectory(cb, t.data(), &n, launch, nullptr, &vf, &P, &V, err);
  EXPECT_EQ(err, 1000u);
  QoAsRocketTrajectory(cb, t.data(), &n, launch, burnout, &vf, &P, nullptr, err);
  EXPECT_EQ(err, 1001u);
  QoAsCbFree(cb, err);
}

}  // namespace

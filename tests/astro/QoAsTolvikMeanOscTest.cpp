// Mean and osculating elements of the long-term predictor: the conversion and its inverse.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "astro/orbits/QoAsConvElm.h"
#include "astro/orbits/QoAsOrbitRel.h"
#include "astro/propagators/QoAsTolvik.h"
#include "core/QoUtError.h"

namespace {

// Sends a table of orbits through QoAsTolvikMeanOsc, first osculating to mean (2) and then back
// (1), and measures the closure as a distance between Cartesian positions. The J2 short-period
// function is also called directly, for a circular orbit and for e = 1. The last test catches the
// warning text through a message handler that writes g_warning. The predictor takes km and days
// while Cartesian() works in metres and seconds, so kMu is the value of kMuSi scaled by 86400
// squared.
const double kMu = 398600.4418 * 7464960000.0;  // km^3/day^2
const double kRe = 6378.137;
const double kJ2 = 1.08262668e-3;
constexpr double kMuSi = 3.986004418e14;

// The set holds a in km, so it is scaled to metres before the periapsis radius is formed, and M
// becomes the true anomaly. Distances between results are therefore in metres.
void Cartesian(const double* set, double* pos, double* vel) {
  QoErr err = 0;
  double cl[6] = {QoAsSmaToRp(set[0] * 1000.0, set[1], err), set[1], set[2], set[3], set[4],
                  QoAsMeanToTrueAnom(set[5], set[1], err)};
  QoAsClassicalToCartArray(cl, kMuSi, 1, 3, &pos, &vel, nullptr, err);
}

double Distance(const double* a, const double* b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

struct Orbit {
  const char* name;
  double set[6];  // osculating a km, e, i, Omega, omega, M
};
const Orbit kOrbits[] = {
    {"LEO", {6978.0, 0.001, 0.9, 0.3, 1.0, 2.0}},
    {"sun-synchronous", {7078.0, 0.0012, 1.72, 4.0, 3.0, 5.5}},
    {"eccentric", {12000.0, 0.35, 1.1, 2.0, 0.5, 4.0}},
    {"near circular", {7200.0, 1e-5, 0.5, 1.0, 2.0, 0.1}},
    {"GEO", {42164.0, 0.0002, 0.001, 1.5, 0.2, 3.0}},
    // mean anomaly within a degree of the argument of periapsis
    {"M near omega", {7000.0, 0.01, 0.9, 0.3, 1.0, 1.01}},
};

TEST(TolvikMeanOsc, OsculatingToMeanAndBack) {
  for (const Orbit& o : kOrbits) {
    double in[6], mean[6], back[6];
    for (int i = 0; i < 6; ++i) in[i] = o.set[i];
    ASSERT_EQ(QoAsTolvikMeanOsc(2, &kMu, &kRe, &kJ2, in, mean), 0) << o.name;
    ASSERT_EQ(QoAsTolvikMeanOsc(1, &kMu, &kRe, &kJ2, mean, back), 0) << o.name;
    // Positions are compared, not elements: at e = 1e-5 the argument of periapsis and M can shift
    // against each other while the orbit hardly changes.
    double r0[3], v0[3], r1[3], v1[3];
    Cartesian(o.set, r0, v0);
    Cartesian(back, r1, v1);
    EXPECT_LT(Distance(r0, r1), 1e-4) << o.name;  // 0.1 mm
    // the mean orbit differs from the osculating one by the J2 short-period terms
    EXPECT_GT(std::fabs(mean[0] - o.set[0]), 1e-4) << o.name;
  }
}

TEST(TolvikMeanOsc, ShortPeriodTermsOfACircularOrbit) {
  const double mean[6] = {7000.0, 0.0, 0.9, 0.3, 0.0, 1.0};
  double osc[6];
  ASSERT_EQ(QoAsTolvikJ2ShortPeriod(&kRe, &kMu, &kJ2, mean, osc), 0);
  // J2 (Re / a)^2 is about 9e-4 here, the scale of the eccentricity that the short-period terms
  // give a circular mean orbit.
  EXPECT_GT(osc[1], 0.0);
  EXPECT_LT(osc[1], 1e-3);
  // With e = 1 the factor 1 - e^2 vanishes, so the set is refused with -1.
  const double hyper[6] = {7000.0, 1.0, 0.9, 0.3, 0.0, 1.0};
  EXPECT_EQ(QoAsTolvikJ2ShortPeriod(&kRe, &kMu, &kJ2, hyper, osc), -1);
}

std::string g_warning;
int32_t TakeWarning(int severity, int, int, QoErr, const char*, int, const char* text) {
  if (severity == QO_MSG_WARNING) g_warning = text;
  return 0;
}

TEST(TolvikMeanOsc, UnconvergedIterationWarnsWithItsResidual) {
  QoUtMsgResetForTest();
  QoUtMsgSetHandler(0, 0, TakeWarning);
  g_warning.clear();
  // a body with an absurd J2 keeps the fixed-point iteration from settling
  const double j2 = 0.4;
  double in[6] = {6600.0, 0.05, 0.9, 0.3, 1.0, 2.0}, mean[6];
  QoAsTolvikMeanOsc(2, &kMu, &kRe, &j2, in, mean);
  EXPECT_NE(g_warning.find("residual"), std::string::npos) << g_warning;
  // Cleared so that the first text cannot be taken for a warning from the ordinary orbit below.
  g_warning.clear();
  double ok[6] = {6978.0, 0.001, 0.9, 0.3, 1.0, 2.0};
  QoAsTolvikMeanOsc(2, &kMu, &kRe, &kJ2, ok, mean);
  EXPECT_TRUE(g_warning.empty()) << g_warning;
  QoUtMsgResetForTest();
}

}  // namespace

// Atmospheric density models against published and independently computed values.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "astro/geometry/QoAsDensity.h"

namespace {

TEST(Density1976, PublishedTotalDensities) {
  // U.S. Standard Atmosphere, 1976 (NOAA/NASA/USAF), published total mass densities, kg/m^3.
  struct Row {
    double km, rho, rel;
  };
  const Row rows[] = {
      {86.0, 6.958e-6, 1e-12},
      {100.0, 5.604e-7, 1e-12},
      {200.0, 2.541e-10, 1e-12},
      {300.0, 1.916e-11, 1e-12},
      {500.0, 5.215e-13, 1e-12},
      // the defining equations give 3.558e-15 here: the published tail is 0.09 % higher
      {1000.0, 3.561e-15, 1e-3},
  };
  for (const Row& r : rows) {
    QoErr err = 99;
    const double rho = QoAsDensity1976(r.km * 1000.0, err);
    EXPECT_EQ(err, 0u) << r.km;
    EXPECT_NEAR(rho / r.rho, 1.0, r.rel) << r.km;
  }
}

TEST(Density1976, LinearBetweenEntriesAndLimits) {
  QoErr err;
  const double a = QoAsDensity1976(86000.0, err);
  const double b = QoAsDensity1976(86500.0, err);
  EXPECT_DOUBLE_EQ(QoAsDensity1976(86250.0, err), (a + b) / 2.0);
  // across a change of grid step (300 km: 1 km below, 2 km above)
  const double c = QoAsDensity1976(300000.0, err), d = QoAsDensity1976(302000.0, err);
  EXPECT_NEAR(QoAsDensity1976(301000.0, err), (c + d) / 2.0, 1e-12 * c);
  struct Bad {
    double m;
    QoErr code;
  };
  for (const Bad& bad : {Bad{85900.0, 1064u}, Bad{1000100.0, 1063u}, Bad{NAN, 1064u}}) {
    EXPECT_EQ(QoAsDensity1976(bad.m, err), 0.0) << bad.m;
    EXPECT_EQ(err, bad.code) << bad.m;
  }
}

TEST(DensityExponential, ScaleHeightZeroCountsAsTenMicrometres) {
  QoErr err = 7;
  EXPECT_NEAR(QoAsDensityExponential(2.0, 100.0, 0.0, 100.00001, err), 2.0 * std::exp(-1.0), 1e-9);
  EXPECT_EQ(err, 0u);
  EXPECT_DOUBLE_EQ(QoAsDensityExponential(3.0, 100e3, 8e3, 116e3, err), 3.0 * std::exp(-2.0));
}

const double kEquator[3] = {7000e3, 0.0, 0.0};
const double kSunX[3] = {1.0, 0.0, 0.0};

TEST(DensityJacchia71, AltitudeLimits) {
  QoErr err;
  EXPECT_EQ(QoAsDensityJacchia71(kEquator, 99.9e3, kSunX, 80, 150, 2.0, err), 0.0);
  EXPECT_EQ(err, 1064u);
  EXPECT_GT(QoAsDensityJacchia71(kEquator, 2500e3, kSunX, 80, 150, 2.0, err), 0.0);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QoAsDensityJacchia71(kEquator, 2500.1e3, kSunX, 80, 150, 2.0, err), 0.0);
  EXPECT_EQ(err, 1063u);
  EXPECT_GT(QoAsDensityJacchia71(kEquator, 100e3, kSunX, 80, 150, 2.0, err), 0.0);
  EXPECT_EQ(err, 0u);
}

TEST(DensityJacchia71, BaseDensityAtANodeIsTheNodeValue) {
  // the node rows the model description gives: upper 1000 km, lower 110 km (t = 0.9, 1.3)
  const double t1 = 0.9, t2 = 1.3;
  const double up = 16.149 + t1 * (-75.511 + t1 * (131.667 + t1 * (-101.294 + t1 * 29.284)));
  EXPECT_NEAR(QoAsJacchia71BaseDensity(1000.0, 900.0) / (up * 1e-17), 1.0, 1e-12);
  const double low = (129.7109 * t2 - 51075.6479) * t2 + 9982106.4212;
  EXPECT_NEAR(QoAsJacchia71BaseDensity(110.0, 1300.0) / (low * 1e-17), 1.0, 1e-12);
  EXPECT_EQ(QoAsJacchia71BaseDensity(2500.5, 1000.0), 0.0);
}

TEST(DensityJacchia71, BaseTablesFollowTheModel) {
  // tests/data/astro/jacchia71_nodes.txt: the model integrated by
  // tools/make_jacchia71_tables.py. The rows the description gives stray from it near the
  // 1000 K seam of their two halves; every fitted row stays within 1.2 %. 200 and 250 km are
  // served by interpolation between other nodes, so they are not node values.
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/astro/jacchia71_nodes.txt");
  ASSERT_TRUE(in.good());
  struct Loose {
    double km, kelvin, rel;
  };
  const Loose loose[] = {{1000, 1000, 0.025}, {2500, 800, 0.03},  {2500, 1000, 0.13},
                         {2500, 1200, 0.025}, {2500, 1500, 0.03}, {2500, 1800, 0.03},
                         {2500, 2100, 0.055}, {250, 650, 0.03}};
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    double km, kelvin, rho;
    s >> km >> kelvin >> rho;
    if (km == 200.0 || km == 250.0) continue;
    double rel = 0.012;
    for (const Loose& l : loose)
      if (l.km == km && l.kelvin == kelvin) rel = l.rel;
    EXPECT_NEAR(QoAsJacchia71BaseDensity(km, kelvin) / rho, 1.0, rel) << km << " km " << kelvin;
    ++rows;
  }
  EXPECT_EQ(rows, 7 * 31);
}

TEST(DensityJacchia71, GeomagneticFormulasSwitchAbove200Km) {
  QoErr err;
  auto rho = [&](double km, double kp) {
    return QoAsDensityJacchia71(kEquator, km * 1000.0, kSunX, 80, 150, kp, err);
  };
  // quiet: nearly continuous through 200 km (no latitude term on the equator)
  EXPECT_NEAR(rho(200.0, 0.0) / rho(200.000001, 0.0), 1.0, 1e-4);
  // disturbed: the low-altitude formulas hold at 200 km itself, the high ones just above
  const double jump = rho(200.0, 5.0) / rho(200.000001, 5.0);
  EXPECT_GT(std::fabs(jump - 1.0), 0.01);
}

TEST(DensityJacchiaRoberts, BelowNinetyAndAboveTheTop) {
  QoErr err = 5;
  const double f = QoAsJacchiaRobertsCorrection(80.0, 9000.0, 0.0, 3.0);
  EXPECT_NEAR(QoAsDensityJacchiaRoberts(kEquator, 80e3, kSunX, 9000.0, 150.0, 3.0, err),
              3.46e-9 * f * 1000.0, 1e-18);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QoAsDensityJacchiaRoberts(kEquator, 2500.1e3, kSunX, 9000.0, 150.0, 3.0, err), 0.0);
  EXPECT_EQ(err, 0u);
}

TEST(DensityJacchiaRoberts, KpSwitchAt200Km) {
  QoErr err;
  // temperature: high-altitude formula from 200 km on
  const double tLow =
      QoAsJacchiaRobertsTemperature(kEquator, kSunX, 6.0, 800.0, 199.9999, 0.0, 0.0, err);
  const double tAt =
      QoAsJacchiaRobertsTemperature(kEquator, kSunX, 6.0, 800.0, 200.0, 0.0, 0.0, err);
  EXPECT_GT(tAt - tLow, 50.0);
  // density factor: geomagnetic term below 200 km only
  const double below = QoAsJacchiaRobertsCorrection(199.9999, 9000.0, 0.0, 6.0);
  const double at = QoAsJacchiaRobertsCorrection(200.0, 9000.0, 0.0, 6.0);
  EXPECT_NEAR(std::log10(below / at), 0.012 * 6.0 + 1.2e-5 * std::exp(6.0), 1e-5);
}

TEST(DensityJacchiaRoberts, LayerIntegralsMatchQuadrature) {
  // tests/data/astro/jacchia_roberts_integrals.txt: scipy quadrature of the same integrands
  // over the same quartic (tools/make_jacchia_roberts_reference.py).
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/astro/jacchia_roberts_integrals.txt");
  ASSERT_TRUE(in.good());
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    double tc, kp, h, f90, f100;
    s >> tc >> kp >> h >> f90 >> f100;
    QoErr err;
    QoAsJacchiaRobertsTemperature(kEquator, kSunX, kp, tc, h, 0.0, 0.0, err);
    ASSERT_EQ(err, 0u);
    if (h <= 100.0) {
      EXPECT_NEAR(QoAsJacchiaRobertsLayerIntegral(h, true) / f90, 1.0, 1e-9) << tc << " " << h;
    }
    if (h > 100.0) {
      EXPECT_NEAR(QoAsJacchiaRobertsLayerIntegral(h, false) / f100, 1.0, 1e-9) << tc << " " << h;
    }
    ++rows;
  }
  EXPECT_EQ(rows, 24);
}

TEST(DensityJacchiaRoberts, AgreesWithJacchia71) {
  // Roberts' profile approximates the 1971 model: a few per cent apart over 150-1000 km.
  // Day 80 of the year; the Roberts time (days from 1970) on the same day of the year.
  const double time = 80.0 - 1.0 - 4383.5 + 12.0 * 365.2422;
  for (double km : {150.0, 200.0, 300.0, 500.0, 700.0, 1000.0}) {
    for (int f107 : {80, 150, 230}) {
      QoErr err;
      const double pos[3] = {0.0, 6000e3, 3000e3};
      const double sun[3] = {0.6, 0.8, 0.0};
      const double j71 = QoAsDensityJacchia71(pos, km * 1000.0, sun, 80, f107, 2.0, err);
      ASSERT_EQ(err, 0u);
      const double jr = QoAsDensityJacchiaRoberts(pos, km * 1000.0, sun, time, f107, 2.0, err);
      ASSERT_EQ(err, 0u);
      EXPECT_NEAR(jr / j71, 1.0, 0.05) << km << " km, F10.7 " << f107;
    }
  }
}

TEST(DensityJacchiaRoberts, PolarAxisAndPolarSunAreFinite) {
  QoErr err;
  const double pole[3] = {0.0, 0.0, 6800e3};
  const double p[3] = {3000e3, 4000e3, 5000e3};
  const double polarSun[3] = {0.0, 0.0, 1.0};
  // the Sun almost over the pole in the point's own meridian: the hour angle 0 limit
  const double nearPolar[3] = {0.6e-9, 0.8e-9, 1.0};
  for (double km : {110.0, 400.0}) {
    const double a = QoAsDensityJacchiaRoberts(p, km * 1e3, polarSun, 9000.0, 150.0, 2.0, err);
    EXPECT_EQ(err, 0u);
    const double b = QoAsDensityJacchiaRoberts(p, km * 1e3, nearPolar, 9000.0, 150.0, 2.0, err);
    EXPECT_TRUE(std::isfinite(a)) << km;
    EXPECT_NEAR(a / b, 1.0, 1e-7) << km;
    const double c = QoAsDensityJacchiaRoberts(pole, km * 1e3, kSunX, 9000.0, 150.0, 2.0, err);
    EXPECT_TRUE(std::isfinite(c) && c > 0.0) << km;
  }
}

TEST(PolyComplexRoots, FindsRootsAndStopsWhenNewtonCannotConverge) {
  QoErr err;
  // (x - 2)((x - 1)^2 + 4): real root from a real start, the pair from a complex start
  const double cubic[4] = {-10.0, 9.0, -4.0, 1.0};
  double roots[4] = {3.0, 0.0, 0.5, 1.5};
  QoAsPolyComplexRoots(cubic, 4, roots, 2, err);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(roots[0], 2.0, 1e-13);
  EXPECT_NEAR(roots[1], 0.0, 1e-13);
  EXPECT_NEAR(roots[2], 1.0, 1e-13);
  EXPECT_NEAR(roots[3], 2.0, 1e-13);
  double quotient[3];
  QoAsPolyDeflate(cubic, 4, 2.0, quotient);
  EXPECT_DOUBLE_EQ(quotient[0], 5.0);
  EXPECT_DOUBLE_EQ(quotient[1], -2.0);
  EXPECT_DOUBLE_EQ(quotient[2], 1.0);
  // x^2 + 1 from a real start: Newton stays on the real axis and never settles
  const double noReal[3] = {1.0, 0.0, 1.0};
  double start[2] = {0.3, 0.0};
  QoAsPolyComplexRoots(noReal, 3, start, 1, err);
  EXPECT_EQ(err, 1015u);
}

}  // namespace

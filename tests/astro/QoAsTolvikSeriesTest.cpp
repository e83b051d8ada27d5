// Kaula's inclination and eccentricity functions and the term algebra of the averaged
// geopotential, against closed forms and independently computed tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <sstream>
#include <string>

#include "astro/propagators/QoAsTolvik.h"
#include "core/QoMMem.h"

namespace {

// Compares the functions that build the averaged geopotential's terms with closed forms, reference
// tables and complex arithmetic. A test that calls the inclination or eccentricity function makes
// its own Facts, whose run record carries a table allocated in the constructor and freed in the
// destructor, so calls must stay within its scope. The last test passes no run at all: it feeds
// the output of QoAsTolvikEccPowers into QoAsTolvikTrigTerm, which is the order those two need.
struct Facts {
  QoTTolvikRun run{};
  Facts() { run.FactTable = QoAsTolvikFactTable(170); }
  ~Facts() {
    QoErr err;
    QoMMemFree(run.FactTable, err);
  }
};

TEST(TolvikSeries, InclinationClosedForms) {
  Facts f;
  // The list holds 0 and a value close to pi, where sin i vanishes or nearly does; at i = 0 the
  // first function must give -0.5 with a zero derivative, the second 3.
  for (double i : {0.0, 0.3, 1.2, 2.0, 3.1}) {
    const double s = std::sin(i), c = std::cos(i);
    double F, dF;
    QoAsTolvikInclFunc(&f.run, 2, 0, 1, s, c, &F, &dF);
    EXPECT_NEAR(F, 0.75 * s * s - 0.5, 1e-14) << i;
    EXPECT_NEAR(dF, 1.5 * s * c, 1e-14) << i;
    QoAsTolvikInclFunc(&f.run, 2, 2, 0, s, c, &F, &dF);
    EXPECT_NEAR(F, 0.75 * (1 + c) * (1 + c), 1e-14) << i;
    EXPECT_NEAR(dF, -1.5 * (1 + c) * s, 1e-14) << i;
  }
}

TEST(TolvikSeries, EccentricityClosedForms) {
  Facts f;
  for (double e : {0.0, 0.01, 0.2, 0.6}) {
    // The second output is the derivative already divided by e, so it stays finite on a circular
    // orbit: at e = 0 this pair must be 1 and 3.
    double G, dG;
    // G_210 = (1 - e^2)^(-3/2), (1/e) dG/de = 3 (1 - e^2)^(-5/2)
    QoAsTolvikEccFunc(&f.run, 2, 1, 0, 30, e, &G, &dG);
    EXPECT_NEAR(G, std::pow(1 - e * e, -1.5), 1e-13) << e;
    EXPECT_NEAR(dG, 3.0 * std::pow(1 - e * e, -2.5), 1e-12) << e;
    // a zero-frequency term with p' = 0 vanishes: X_0^(-3, 2) = 0
    QoAsTolvikEccFunc(&f.run, 2, 0, -2, 30, e, &G, &dG);
    EXPECT_EQ(G, 0.0);
    // Hansen X_0^(-5, 2) = (3/4) e^2 (1 - e^2)^(-7/2): G_41(-2) / e^2
    QoAsTolvikEccFunc(&f.run, 4, 1, -2, 30, e, &G, &dG);
    // The function leaves out the factor e^|q|, so at e = 0 the expected value is 0.75 and not 0.
    EXPECT_NEAR(G, 0.75 * std::pow(1 - e * e, -3.5), 1e-12) << e;
  }
}

TEST(TolvikSeries, AgainstKaulaTables) {
  // tests/data/astro/kaula_reference.txt (tools/make_kaula_reference.py): the inclination
  // sums in exact rational arithmetic, the eccentricity functions as Hansen coefficients by
  // quadrature over the mean anomaly.
  Facts f;
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/astro/kaula_reference.txt");
  ASSERT_TRUE(in.good());
  std::string line;
  int nf = 0, ng = 0;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    if (kind == "F") {
      int n, m, p;
      double i, ref, F, dF;
      s >> n >> m >> p >> i >> ref;
      QoAsTolvikInclFunc(&f.run, n, m, p, std::sin(i), std::cos(i), &F, &dF);
      // high degrees cancel heavily near 0 and pi even in extended precision
      const double rel = n <= 6 ? 1e-12 : 2e-6;
      EXPECT_NEAR(F, ref, rel * std::max(1.0, std::fabs(ref))) << n << m << p << " " << i;
      if (n > 6) {
        ++nf;
        continue;
      }
      // derivative against a central difference
      const double d = 1e-6;
      double Fp, Fm, x;
      QoAsTolvikInclFunc(&f.run, n, m, p, std::sin(i + d), std::cos(i + d), &Fp, &x);
      QoAsTolvikInclFunc(&f.run, n, m, p, std::sin(i - d), std::cos(i - d), &Fm, &x);
      EXPECT_NEAR(dF, (Fp - Fm) / (2 * d), 1e-6 * std::max(1.0, std::fabs(dF)));
      ++nf;
    } else if (kind == "G") {
      int n, p, q;
      double e, ref, G, dG;
      s >> n >> p >> q >> e >> ref;
      QoAsTolvikEccFunc(&f.run, n, p, q, 30, e, &G, &dG);
      // Taking e^|q| out magnifies rounding at small e, hence the second part: with e = 0.01 and q
      // = 2 it allows 1e-10.
      const double tol = 1e-9 * std::max(1.0, std::fabs(ref)) + 1e-14 / std::pow(e, std::abs(q));
      EXPECT_NEAR(G, ref, tol) << n << " " << p << " " << q << " e " << e;
      if (e > 0.01) {
        const double d = 1e-6;
        double Gp, Gm, x;
        QoAsTolvikEccFunc(&f.run, n, p, q, 30, e + d, &Gp, &x);
        QoAsTolvikEccFunc(&f.run, n, p, q, 30, e - d, &Gm, &x);
        // Multiplying by e turns the returned (1/e) dG/de back into the plain slope that the
        // difference quotient measures.
        EXPECT_NEAR(dG * e, (Gp - Gm) / (2 * d), 1e-5 * std::max(1.0, std::fabs(dG * e)))
            << n << " " << p << " " << q << " e " << e;
      }
      ++ng;
    }
  }
  // The counts make a shortened reference table fail instead of passing with fewer comparisons.
  EXPECT_EQ(nf, 36);
  EXPECT_EQ(ng, 15 * 3 + 4);
}

TEST(TolvikSeries, EccentricityPowersAndTermSigns) {
  double A[4];
  const double h = 0.03, k = -0.04;
  QoAsTolvikEccPowers(nullptr, -3, h, k, A);
  // With k = e cos w and h = e sin w the power is that of k + ih, and the last two outputs are its
  // derivative by h, 3i z^2. Here z^3 is 4.4e-5 + 1.17e-4 i.
  const std::complex<double> z(k, h), z3 = z * z * z, d = 3.0 * std::complex<double>(0, 1) * z * z;
  EXPECT_NEAR(A[0], z3.real(), 1e-17);
  EXPECT_NEAR(A[1], z3.imag(), 1e-17);
  EXPECT_NEAR(A[2], d.real(), 1e-16);
  EXPECT_NEAR(A[3], d.imag(), 1e-16);
  QoAsTolvikEccPowers(nullptr, 0, h, k, A);
  EXPECT_EQ(A[0], 1.0);
  EXPECT_EQ(A[1] + A[2] + A[3], 0.0);
  // each case against e^|q| cos or sin(psi - q omega) built from e and omega directly
  const double e = std::hypot(h, k), w = std::atan2(h, k);
  const double psi = 0.7;
  struct Case {
    int n, m, q;
  };
  for (const Case& c : {Case{3, 0, 1}, Case{3, 0, -1}, Case{4, 0, 2}, Case{4, 2, 1}, Case{5, 2, -3},
                        Case{14, 14, 0}, Case{15, 14, 1}}) {
    double E[4], T[4];
    const double sp = c.m ? std::sin(psi) : 0.0, cp = c.m ? std::cos(psi) : 1.0;
    QoAsTolvikEccPowers(nullptr, c.q, h, k, E);
    QoAsTolvikTrigTerm(c.n, c.m, c.q, sp, cp, E, T);
    const double ang = (c.m ? psi : 0.0) - c.q * w;
    const double ep = std::pow(e, std::abs(c.q));
    // The parity of n - m picks the function: 4, 2 takes the cosine and 15, 14 the sine. T[3]
    // below is the derivative by psi, so it swaps them, with a minus sign in the even case.
    const double expect = ((c.n - c.m) % 2 == 0) ? ep * std::cos(ang) : ep * std::sin(ang);
    EXPECT_NEAR(T[0], expect, 1e-16) << c.n << " " << c.m << " " << c.q;
    if (c.m) {
      const double dpsi = ((c.n - c.m) % 2 == 0) ? -ep * std::sin(ang) : ep * std::cos(ang);
      EXPECT_NEAR(T[3], dpsi, 1e-16);
    }
  }
}

}  // namespace

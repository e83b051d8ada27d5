// Two-body, J2 and J4 propagation against independent references: states from Kepler's and
// Barker's equations solved with scipy and radial motion integrated with scipy's DOP853
// (tests/data/astro/kepler_reference.txt), J2 drifts of a 30-day DOP853 integration
// (tests/data/astro/j2_drift_reference.txt; both from tools/make_kepler_reference.py), and the
// closed forms of the secular rates.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "astro/orbits/QoAsConvElm.h"
#include "astro/propagators/QoAsJ2Prop.h"
#include "astro/propagators/QoAsPropProgress.h"
#include "astro/propagators/QoAsTwoBody.h"
#include "core/QoMMem.h"

namespace {

constexpr double kMu = 3.986004418e14;
constexpr double kJ2 = 1.08262668e-3;
constexpr double kJ4 = -1.61962159137e-6;
constexpr double kRe = 6378137.0;
constexpr double kDegAsPropagator = 0.017453292519943295;

double Norm(const double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
void Cross(const double* a, const double* b, double* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

struct Tables {
  double *p = nullptr, *v = nullptr, *a = nullptr;
  ~Tables() {
    QoErr e;
    for (double* t : {p, v, a})
      if (t) QoMMemFree(t, e);
  }
};

struct Row {
  std::string name;
  double t0, t, mu, r0[3], v0[3], r[3], v[3];
};

std::vector<Row> Reference() {
  std::ifstream in(PYX_TEST_DATA_DIR "/astro/kepler_reference.txt");
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    Row r;
    s >> r.name >> r.t0 >> r.t >> r.mu;
    for (double* x : {r.r0, r.v0, r.r, r.v}) s >> x[0] >> x[1] >> x[2];
    rows.push_back(r);
  }
  return rows;
}

TEST(TwoBody, AgreesWithKeplerAndKeepsTheIntegrals) {
  std::vector<Row> rows = Reference();
  ASSERT_EQ(rows.size(), 86u);
  // one run per orbit over all its times, so that the carried anomalies are exercised
  std::map<std::string, std::vector<const Row*>> orbits;
  std::vector<std::string> order;
  for (const Row& r : rows) {
    if (!orbits.count(r.name + std::to_string(r.r0[0])))
      order.push_back(r.name + std::to_string(r.r0[0]));
    orbits[r.name + std::to_string(r.r0[0])].push_back(&r);
  }
  for (const std::string& key : order) {
    const std::vector<const Row*>& o = orbits[key];
    const Row& f = *o[0];
    std::vector<double> times;
    for (const Row* r : o) times.push_back(r->t);
    Tables t;
    QoErr err;
    QoAsTwoBodyProp(f.r0, f.v0, f.t0, times.data(), static_cast<int32_t>(times.size()), f.mu, &t.p,
                    &t.v, nullptr, err);
    ASSERT_EQ(err, 0u) << key;
    const double e0 = Norm(f.v0) * Norm(f.v0) / 2 - f.mu / Norm(f.r0);
    double h0[3];
    Cross(f.r0, f.v0, h0);
    // A near-parabolic ellipse given by its state loses three digits of 1/a to cancellation,
    // and its periapsis passage magnifies the mean anomaly a thousandfold: fifty periods on,
    // the state is known to 1e-6 only.
    const double tol = f.name == "e0.999" ? 1e-6 : 2e-9;
    for (size_t i = 0; i < o.size(); ++i) {
      const double* p = t.p + 3 * i;
      const double* v = t.v + 3 * i;
      const double scale = Norm(o[i]->r), vscale = Norm(o[i]->v);
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(p[k], o[i]->r[k], tol * scale) << key << " t=" << o[i]->t;
        EXPECT_NEAR(v[k], o[i]->v[k], tol * vscale) << key << " t=" << o[i]->t;
      }
      const double e = Norm(v) * Norm(v) / 2 - f.mu / Norm(p);
      double h[3];
      Cross(p, v, h);
      if (f.name.rfind("radial", 0) == 0) {
        // on the initial radius line, moving along it
        EXPECT_LT(Norm(h), 1e-9 * Norm(p) * Norm(v) + 1e-6) << key;
        EXPECT_NEAR(e, e0, 1e-10 * std::fabs(e0)) << key;
        continue;
      }
      if (std::fabs(e0) > 1e-3 * f.mu / Norm(f.r0)) {
        EXPECT_NEAR(e, e0, 1e-12 * std::fabs(e0) * 10) << key << " t=" << o[i]->t;
      }
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(h[k], h0[k], 1e-12 * Norm(h0) * 10) << key;
    }
  }
}

TEST(TwoBody, TablesAndErrors) {
  const double R[3] = {7e6, 0, 0}, V[3] = {0, 7546.053290107541, 0};
  const double times[3] = {0.0, 100.0, 5828.516637686};
  QoErr err;
  {
    // only velocities: the positions are not handed out
    Tables t;
    QoAsTwoBodyProp(R, V, 0.0, times, 3, kMu, nullptr, &t.v, &t.a, err);
    EXPECT_EQ(err, 0u);
    ASSERT_TRUE(t.v && t.a);
    EXPECT_EQ(t.v[1], V[1]);  // t = t0 gives the initial state
    EXPECT_NEAR(t.a[0], -kMu / (7e6 * 7e6), 1e-12);
  }
  Tables none;
  QoAsTwoBodyProp(nullptr, V, 0.0, times, 3, kMu, &none.p, nullptr, nullptr, err);
  EXPECT_EQ(err, 1000u);
  QoAsTwoBodyProp(R, V, 0.0, times, 0, kMu, &none.p, nullptr, nullptr, err);
  EXPECT_EQ(err, 1000u);
  QoAsTwoBodyProp(R, V, 0.0, times, 3, kMu, nullptr, nullptr, nullptr, err);
  EXPECT_EQ(err, 1001u);
  const double tiny[3] = {1e-9, 0, 0};
  QoAsTwoBodyProp(tiny, V, 0.0, times, 3, kMu, &none.p, nullptr, nullptr, err);
  EXPECT_EQ(err, 1016u);
  EXPECT_EQ(none.p, nullptr);
}

// A display double that cancels at its Nth update.
int g_updates = 0, g_cancelAt = 0;
std::vector<double> g_percents;
void CancelAtN(double percent, const char*, QoWord, QoErr& state) {
  g_percents.push_back(percent);
  state = ++g_updates == g_cancelAt ? 1001u : 0u;
}

TEST(TwoBody, ProgressReachesEightyPercentAndACancelReturnsNothing) {
  const double R[3] = {7e6, 0, 0}, V[3] = {0, 7000, 1000};
  std::vector<double> times;
  for (int i = 0; i < 10; ++i) times.push_back(60.0 * i);
  QoAsPropSetProgress(CancelAtN);
  g_updates = 0;
  g_cancelAt = -1;
  g_percents.clear();
  QoErr err;
  {
    Tables t;
    QoAsTwoBodyEphem(R, V, 0.0, times.data(), 10, kMu, &t.p, nullptr, nullptr, 7, err);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(g_percents, (std::vector<double>{0, 0, 8, 16, 24, 32, 40, 48, 56, 64, 72}));
  }
  g_updates = 0;
  g_cancelAt = 4;
  Tables t;
  QoAsTwoBodyEphem(R, V, 0.0, times.data(), 10, kMu, &t.p, &t.v, nullptr, 7, err);
  EXPECT_EQ(err, 1001u);
  EXPECT_EQ(t.p, nullptr);
  g_updates = 0;
  QoTAsClassical el{7e6, 0.01, 1.0, 0.0, 0.0, 0.0};
  QoAsJ2Ephem(&el, 0.0, times.data(), 10, kMu, kJ2, kRe, &t.p, &t.v, &t.a, 7, err);
  EXPECT_EQ(err, 1001u);
  EXPECT_EQ(t.p, nullptr);
  EXPECT_EQ(t.a, nullptr);
  QoAsPropSetProgress(nullptr);
}

// Node and perigee angles of a state.
void NodeAndPerigee(const double* p, const double* v, double& node, double& w) {
  QoTAsClassical c;
  QoErr err;
  QoAsCartToClassical(p, v, kMu, &c, err);
  node = c.node;
  w = c.w;
}

TEST(J2, RatesMatchTheClosedForms) {
  // an 800 km sun-synchronous orbit turns its node once a year: 0.9856 deg/day
  const double a = kRe + 800e3;
  const double n = std::sqrt(kMu / (a * a * a));
  const double cosi =
      -0.9856 * kDegAsPropagator / 86400.0 / (1.5 * n * kJ2 * (kRe / a) * (kRe / a));
  const QoTAsClassical sso{a, 0.0, std::acos(cosi), 0.3, 0.0, 0.0};
  double rates[3];
  QoAsJ2Rates(sso, kMu, kJ2, kRe, rates);
  // the J2 correction of the mean motion moves the rate by its own first order
  EXPECT_NEAR(rates[1] / kDegAsPropagator * 86400.0, 0.9856, 0.9856 * 2e-3);
  // the critical inclination: sin^2 i = 0.8 freezes the perigee
  const QoTAsClassical crit{7.2e6, 0.1, std::asin(std::sqrt(0.8)), 0.3, 1.0, 0.0};
  QoAsJ2Rates(crit, kMu, kJ2, kRe, rates);
  EXPECT_NEAR(rates[2], 0.0, 1e-20);
  // J4 adds (15/16) n J4 (R/p)^4 (1 + 3e^2/2)(7 sin^2 i - 4) cos i to the node rate
  for (double i : {0.3, 1.1, 1.9, 2.8}) {
    const QoTAsClassical el{7.1e6, 0.05, i, 0.0, 0.0, 0.0};
    double j2only[3], both[3];
    QoAsJ4Rates(el, kMu, kJ2, 0.0, kRe, j2only);
    QoAsJ4Rates(el, kMu, kJ2, kJ4, kRe, both);
    const double aa = el.rp / (1 - el.e), p = el.rp * (1 + el.e);
    const double nk = std::sqrt(kMu / (aa * aa * aa)), s2 = std::sin(i) * std::sin(i);
    const double term = 15.0 / 16.0 * nk * kJ4 * std::pow(kRe / p, 4) * (1 + 1.5 * el.e * el.e) *
                        (7 * s2 - 4) * std::cos(i);
    // the J2 node term's mean motion carries a J4 part too: a J2 J4 product, 1e-3 of the term
    EXPECT_NEAR(both[1] - j2only[1], term, 1e-5 * std::fabs(term)) << i;
  }
  // an equatorial orbit under J2: Omegadot = -1.5 Mdot J2 / P^2
  const QoTAsClassical eq{7e6, 0.0, 0.0, 0.0, 0.0, 0.0};
  QoAsJ2Rates(eq, kMu, kJ2, kRe, rates);
  EXPECT_NEAR(rates[1], -1.5 * rates[0] * kJ2 / std::pow(7e6 / kRe, 2), 1e-20);
}

TEST(J2, DriftsAgreeWithIntegratedJ2Field) {
  std::ifstream in(PYX_TEST_DATA_DIR "/astro/j2_drift_reference.txt");
  std::string line;
  while (std::getline(in, line) && line[0] == '#') {
  }
  std::istringstream s(line);
  double mu, J2, R, nodeRate, periRate;
  QoTAsClassical el;
  s >> mu >> J2 >> R >> el.rp >> el.e >> el.i >> el.node >> el.w >> el.nu >> nodeRate >> periRate;
  ASSERT_TRUE(s);
  double rates[3];
  QoAsJ2Rates(el, mu, J2, R, rates);
  // The integration starts from osculating elements while the rates take them as mean ones.
  // The osculating semimajor axis differs from the mean one by up to 1.5 J2 (R/a)^2 a, and the
  // rates go as a^-3.5; with the second-order terms the fitted drifts may differ from the
  // first-order rates by 5 J2 (R/p)^2 relative (0.42 % here): far below the J2 drift itself,
  // far above the fitting noise, and far below what a wrong coefficient would give.
  const double p = el.rp * (1 + el.e);
  const double bound = 5 * J2 * (R / p) * (R / p);
  EXPECT_NEAR(rates[1], nodeRate, bound * std::fabs(nodeRate));
  EXPECT_NEAR(rates[2], periRate, bound * std::fabs(periRate));
  // and the propagated states carry those drifts over 30 days
  const double times[2] = {0.0, 30 * 86400.0};
  Tables t;
  QoErr err;
  QoAsJ2Ephem(&el, 0.0, times, 2, mu, J2, R, &t.p, &t.v, nullptr, -1, err);
  ASSERT_EQ(err, 0u);
  double n0, w0, n1, w1;
  NodeAndPerigee(t.p, t.v, n0, w0);
  NodeAndPerigee(t.p + 3, t.v + 3, n1, w1);
  EXPECT_NEAR(n0, el.node, 1e-9);
  EXPECT_NEAR(std::remainder(n1 - n0 - rates[1] * times[1], 2 * M_PI), 0.0, 1e-7);
  EXPECT_NEAR(std::remainder(w1 - w0 - rates[2] * times[1], 2 * M_PI), 0.0, 1e-6);
}

TEST(J2, NoZonalsGiveTheTwoBodyEllipse) {
  const QoTAsClassical el{6.9e6, 0.3, 0.8, 1.0, 2.0, 0.5};
  double R[3], V[3];
  QoErr err;
  QoAsClassicalToCart(&el, kMu, R, V, nullptr, err);
  std::vector<double> times = {-4000.0, 0.0, 1234.5, 86400.0};
  Tables two, j2, j4;
  QoAsTwoBodyProp(R, V, 0.0, times.data(), 4, kMu, &two.p, &two.v, nullptr, err);
  QoAsJ2Ephem(&el, 0.0, times.data(), 4, kMu, 0.0, kRe, &j2.p, &j2.v, nullptr, -1, err);
  EXPECT_EQ(err, 0u);
  QoAsJ4Ephem(&el, 0.0, times.data(), 4, kMu, 0.0, 0.0, kRe, &j4.p, &j4.v, nullptr, -1, err);
  EXPECT_EQ(err, 0u);
  for (int i = 0; i < 12; ++i) {
    EXPECT_NEAR(j2.p[i], two.p[i], 1e-5) << i;
    EXPECT_NEAR(j4.p[i], two.p[i], 1e-5) << i;
    EXPECT_NEAR(j2.v[i], two.v[i], 1e-8) << i;
  }
  // at t0 the state of the elements
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(j2.p[3 + k], R[k], 1e-6);
}

TEST(J2, AccelerationsAndRefusals) {
  const QoTAsClassical el{7e6, 0.0, 0.0, 0.0, 0.0, 0.0};
  const double times[1] = {0.0};
  QoErr err;
  {
    // only accelerations: the positions they need are computed and freed
    Tables t;
    QoAsJ4Ephem(&el, 0.0, times, 1, kMu, kJ2, kJ4, kRe, nullptr, nullptr, &t.a, -1, err);
    EXPECT_EQ(err, 0u);
    ASSERT_NE(t.a, nullptr);
    const double r = 7e6, q = kRe / r;
    const double expect =
        -kMu / (r * r) * (1 + 1.5 * kJ2 * q * q - 0.625 * kJ4 * q * q * q * q * 3);
    EXPECT_NEAR(t.a[0], expect, 1e-12 * std::fabs(expect));
  }
  // an eccentricity outside [0, 1) answers no tables at all
  for (double e : {1.0, 1.5, -0.1}) {
    QoTAsClassical bad = el;
    bad.e = e;
    Tables t;
    QoAsJ2Ephem(&bad, 0.0, times, 1, kMu, kJ2, kRe, &t.p, &t.v, &t.a, -1, err);
    EXPECT_EQ(err, 1008u) << e;
    EXPECT_EQ(t.p, nullptr);
    EXPECT_EQ(t.v, nullptr);
    EXPECT_EQ(t.a, nullptr);
  }
  Tables t;
  QoAsJ2Ephem(nullptr, 0.0, times, 1, kMu, kJ2, kRe, &t.p, nullptr, nullptr, -1, err);
  EXPECT_EQ(err, 1000u);
  QoAsJ2Ephem(&el, 0.0, times, 1, kMu, kJ2, kRe, nullptr, nullptr, nullptr, -1, err);
  EXPECT_EQ(err, 1001u);
}

}  // namespace

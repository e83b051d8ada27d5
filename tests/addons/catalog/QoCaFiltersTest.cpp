// The conjunction filters' pieces against closed forms and brute force.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "CatalogWorld.h"
#include "addons/catalog/QoCaCloseApp.h"
#include "addons/catalog/QoCaFilters.h"
#include "astro/propagators/QoAsMSGP4_90.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "time/QoUtInterval.h"

namespace {

using cattest::World;
constexpr double kPi = 3.14159265358979323846;

QoTAsClassical Set(double a, double e, double i, double node, double w, double nu) {
  return QoTAsClassical{a * (1 - e), e, i, node, w, nu};
}

// Distance from the point to the ellipse by brute force over 1e5 eccentric anomalies,
// refined by a golden search around the best.
double Brute(const double p[3], QoTCaOrbitGeom& g) {
  const double b = g.a * std::sqrt(1 - g.e * g.e);
  auto at = [&](double E) {
    const double x = g.a * (std::cos(E) - g.e), y = b * std::sin(E);
    double q[3];
    for (int k = 0; k < 3; ++k) q[k] = g.R[k][0] * x + g.R[k][1] * y;
    return std::hypot(q[0] - p[0], q[1] - p[1], q[2] - p[2]);
  };
  double best = INFINITY, bestE = 0;
  for (int k = 0; k < 100000; ++k) {
    const double E = 2 * kPi * k / 100000;
    const double d = at(E);
    if (d < best) best = d, bestE = E;
  }
  double lo = bestE - 2 * kPi / 100000, hi = bestE + 2 * kPi / 100000;
  for (int it = 0; it < 100; ++it) {
    const double m1 = lo + (hi - lo) * 0.382, m2 = lo + (hi - lo) * 0.618;
    if (at(m1) < at(m2))
      hi = m2;
    else
      lo = m1;
  }
  return std::min(best, at(0.5 * (lo + hi)));
}

TEST(CaGeometry, PointToOrbitAgainstBruteForce) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1, 1);
  const QoTAsClassical orbits[] = {Set(7.0e6, 0.001, 0.9, 0.3, 1.2, 0),
                                   Set(2.65e7, 0.72, 1.1, 4.0, 4.7, 0),
                                   Set(4.2e7, 0.2, 0.05, 2.0, 0.5, 0)};
  int n = 0;
  for (const QoTAsClassical& o : orbits) {
    QoTCaOrbitGeom g;
    QoCaOrbitGeomInit(o, g);
    for (int k = 0; k < 12; ++k) {
      const double scale = g.a * 1.5;
      const double p[3] = {scale * u(rng), scale * u(rng), 0.3 * scale * u(rng)};
      const double d = QoCaPointToOrbit(p, g);
      EXPECT_NEAR(d, Brute(p, g), 1e-6 * g.a) << "a " << g.a << " case " << k;
      // the anomaly left in the geometry is the nearest point's
      double q[3];
      QoCaOrbitPoint(g, g.nu, q);
      EXPECT_NEAR(std::hypot(q[0] - p[0], q[1] - p[1], q[2] - p[2]), d, 1e-6 * g.a);
      ++n;
    }
  }
  EXPECT_EQ(n, 36);
}

TEST(CaGeometry, PointsOnTheAxes) {
  // in the orbit's own plane, node and periapsis at the x axis
  QoTCaOrbitGeom g;
  const double a = 1.0e7, e = 0.5;
  QoCaOrbitGeomInit(Set(a, e, 0.0, 0.0, 0.0, 0.0), g);
  const double c = a * e;  // the centre lies at x = -c
  struct Case {
    double x, y, want;
  } cases[] = {
      {-c, 3.0e6, a * std::sqrt(1 - e * e) - 3.0e6},   // minor axis, above
      {-c, -2.0e6, a * std::sqrt(1 - e * e) - 2.0e6},  // minor axis, below
      {a * 1.2 - c, 0, 0.2 * a},                       // major axis beyond periapsis
      {-a * 1.1 - c, 0, 0.1 * a},                      // beyond apoapsis
  };
  for (const Case& k : cases) {
    const double p[3] = {k.x, k.y, 0};
    EXPECT_NEAR(QoCaPointToOrbit(p, g), k.want, 1e-3) << k.x << " " << k.y;
  }
  // between -e^2 a and e^2 a on the major axis: the nearest points are off the axis
  const double p[3] = {0.1 * e * e * a - c, 0, 0};
  EXPECT_NEAR(QoCaPointToOrbit(p, g), Brute(p, g), 1e-3);
}

TEST(CaGeometry, NodeWindowsBoundTheBandAndOneWrapsThroughZero) {
  // the candidate's periapsis at the mutual node: the ascending window straddles nu = 0
  const QoTAsClassical A = Set(7.2e6, 0.001, 0.5, 0.0, 0.0, 0.0),
                       B = Set(7.0e6, 0.05, 1.2, 0.0, 0.0, 0.0);
  QoTCaOrbitGeom ga, gb;
  QoCaOrbitGeomInit(A, ga);
  QoCaOrbitGeomInit(B, gb);
  QoTCaRelGeom rel;
  QoCaRelGeomInit(ga, gb, rel);
  ASSERT_TRUE(rel.ok);
  EXPECT_NEAR(rel.ir, 0.7, 1e-12);
  const double D = 50000.0;
  QoTCaNodeWindows w;
  QoCaNodeWindows(gb, rel.uB, rel, D, w);
  EXPECT_FALSE(w.marked1 || w.marked2);
  EXPECT_GT(w.nu3, w.nu1);  // [nu3, nu1] runs through 0
  const double wa[3] = {ga.R[0][2], ga.R[1][2], ga.R[2][2]};
  auto height = [&](double nu) {
    double p[3];
    QoCaOrbitPoint(gb, nu, p);
    return std::fabs(p[0] * wa[0] + p[1] * wa[1] + p[2] * wa[2]);
  };
  for (double nu : {w.nu1, w.nu2, w.nu3, w.nu4}) EXPECT_NEAR(height(nu), D, 1e-3 * D) << nu;
  EXPECT_LT(height(0.0), D);  // inside the ascending window
  EXPECT_LT(height(kPi), D);  // inside the descending one
  EXPECT_GT(height(0.5 * kPi), D);
  // the conjunction windows of a wrapping window end one revolution's share after they begin
  QoErr we = 0;
  QoTList* win = QoCaConjunctionWindows(0, 86400, A, B, nullptr, nullptr, 0, 0, D, nullptr, we);
  ASSERT_NE(win, nullptr);
  EXPECT_GT(win->count, 0);
  for (int32_t i = 0; i < win->count; ++i) {
    auto* iv = static_cast<QoTUtInterval*>(win->entries[i]);
    EXPECT_LT(iv->stop - iv->start, 0.5 * 2 * kPi * std::sqrt(std::pow(7.0e6, 3) / QO_CA_MU));
    EXPECT_GE(iv->stop, iv->start);
  }
  QoErr e = 0;
  QoUtListDelete(win, e);
}

TEST(CaGeometry, CoplanarPairsAreKept) {
  const QoTAsClassical A = Set(7.0e6, 0.001, 0.9, 1.0, 0.0, 0.0),
                       B = Set(9.0e6, 0.1, 0.9, 1.0, 2.0, 1.0);
  double d = -1;
  QoErr e = 0;
  EXPECT_EQ(QoCaOrbitPathDistance(A, B, 1.0, &d, nullptr, nullptr, e), 1);
  EXPECT_EQ(QoCaConjunctionWindows(0, 86400, A, B, nullptr, nullptr, 0, 0, 1000.0, nullptr, e),
            nullptr);
  // non-coplanar orbits far apart are not close
  const QoTAsClassical C = Set(4.2e7, 0.0, 0.3, 1.0, 0.0, 0.0);
  EXPECT_EQ(QoCaOrbitPathDistance(A, C, 30000.0, &d, nullptr, nullptr, e), 0);
  EXPECT_NEAR(d, 4.2e7 - 7.0e6 * 1.001, 0.02 * 4.2e7);
}

class CaFilters : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    ShipDatabases({"Satellite"});
    Boot();
  }
  static QoTTle* Tle(const char* l1, const char* l2, const char* name) {
    auto* t = new QoTTle();
    std::strncpy(t->line1, l1, 79);
    std::strncpy(t->line2, l2, 79);
    t->name = name;
    return t;
  }
};

TEST_F(CaFilters, OutOfDateLimitAndSampleCounts) {
  const char* l1 = "1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836";
  const char* l2 = "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550";
  QoTTle probe{};
  std::strcpy(probe.line1, l1);
  std::strcpy(probe.line2, l2);
  QoTTleElem el{};
  QoErr err = 0;
  QoAsMSGP4ParseTle(&probe, &el, err);
  const double epoch = el.epoch, limit = 3600.0;
  struct Case {
    double start, stop;
    int kept;
  } cases[] = {
      {epoch - limit, epoch + limit, 0},          // exactly the limit from both ends
      {epoch - limit + 1e-3, epoch + limit, 1},   // the start within it
      {epoch + 2 * limit, epoch + 3 * limit, 0},  // both beyond
      {epoch - 10, epoch + 4 * limit, 1},
  };
  for (const Case& c : cases) {
    QoTList* sets = QoUtListCreate(QoAsMSGP4TleFree, nullptr, QO_LIST_APPEND, err);
    QoUtListAddEntry(Tle(l1, l2, "28057"), sets, err);
    QoTList* cands = QoCaDateTest(sets, c.start, c.stop, limit, err);
    ASSERT_NE(cands, nullptr);
    EXPECT_EQ(cands->count, c.kept) << c.start - epoch;
    if (cands->count == 1) {
      auto* cand = static_cast<QoTCaCandidate*>(cands->entries[0]);
      EXPECT_EQ(cand->catalog, 28057);
      EXPECT_NEAR(cand->sets[1].e, 0.0, 0.01);
      // an interval under 600 s: half its length, three samples and the two end points
      std::vector<double> t, p, v;
      QoCaEphemeris(cand, epoch + 100, epoch + 400, 150, 1, t, p, v, err);
      ASSERT_EQ(t.size(), 5u);
      EXPECT_NEAR(t[0], epoch + 100 - 0.01, 1e-6);
      EXPECT_NEAR(t[4], epoch + 400 + 0.01, 1e-6);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], p[3 + k] - 0.01 * v[3 + k], 1e-9);
      QoCaEphemeris(cand, epoch, epoch + 3000, 300, 0, t, p, v, err);
      EXPECT_EQ(t.size(), 11u);
    }
    QoUtListDelete(cands, err);
  }
}

TEST_F(CaFilters, MeanElementFitReproducesTheOsculatingState) {
  std::ifstream in(cattest::TestData() + "/astro/sgp4/SGP4-VER.TLE");
  std::string line, l1;
  int tried = 0, converged = 0;
  while (std::getline(in, line)) {
    if (line.rfind("1 ", 0) == 0) l1 = line.substr(0, 69);
    if (line.rfind("2 ", 0) != 0) continue;
    QoTTle t{};
    std::strncpy(t.line1, l1.c_str(), 79);
    std::strncpy(t.line2, line.substr(0, 69).c_str(), 79);
    QoTTleElem el{};
    QoErr err = 0;
    QoAsMSGP4ParseTle(&t, &el, err);
    if (err) continue;
    el.second = el.epoch = 0;
    el.third = 60;
    double tt, r[3], v[3];
    int32_t n = 1;
    QoTTleElem parsed{};
    QoAsMSGP4ParseTle(&t, &parsed, err);
    const double when = parsed.epoch;
    QoAsMSGP4Eval(&el, &tt, r, v, &n, 0, err);
    if (err || n != 1) continue;
    QoTAsClassical osc{};
    QoAsCartToClassical(r, v, QO_CA_MU, &osc, err);
    if (err || !(osc.e < 1)) continue;
    ++tried;
    QoTTleElem fit{};
    if (!QoCaMeanFit(osc, when, fit, err)) continue;
    ++converged;
    fit.epoch = fit.second = 0;
    fit.third = 60;
    double r2[3], v2[3];
    n = 1;
    QoAsMSGP4Eval(&fit, &tt, r2, v2, &n, 0, err);
    ASSERT_EQ(n, 1);
    // the fit's own state at its epoch is the osculating one
    double ro[3], vo[3];
    QoAsClassicalToCart(&osc, QO_CA_MU, ro, vo, 0, err);
    const double dr = std::hypot(r2[0] - ro[0], r2[1] - ro[1], r2[2] - ro[2]);
    EXPECT_LE(dr / std::hypot(ro[0], ro[1], ro[2]), 1e-10) << t.line1;
  }
  EXPECT_GE(tried, 25);
  EXPECT_GE(converged, 15);
}

// A satellite path filled with two-body states (inertial = fixed for the test).
TEST_F(CaFilters, PrimaryRadiiOfATwoBodyOrbit) {
  const double a = 2.0e7, e = 0.3;
  QoTAsClassical set = Set(a, e, 0.4, 0.2, 0.7, 0.0);
  const double n = std::sqrt(QO_CA_MU / (a * a * a));
  const int N = 4500;
  std::vector<double> t(N), p(3 * N), v(3 * N);
  QoErr err = 0;
  for (int k = 0; k < N; ++k) {
    t[k] = 20.0 * k;
    QoTAsClassical s = set;
    // Kepler's equation to machine precision
    const double M = std::fmod(n * t[k], 2 * kPi);
    double E = M;
    for (int it = 0; it < 50; ++it) E -= (E - e * std::sin(E) - M) / (1 - e * std::cos(E));
    s.nu = 2 * std::atan2(std::sqrt(1 + e) * std::sin(E / 2), std::sqrt(1 - e) * std::cos(E / 2));
    QoAsClassicalToCart(&s, QO_CA_MU, &p[3 * k], &v[3 * k], 0, err);
  }
  QoErr e2 = 0;
  QoUtCreateInst((std::string(cattest::kSc) + "/Satellite").c_str(), "kepler", e2);
  auto* veh = reinterpret_cast<QoTVehicle*>(
      QoUtGetInstData((std::string(cattest::kSc) + "/Satellite/kepler").c_str(), e2));
  ASSERT_NE(veh, nullptr);
  QoTVeEphem& eph = veh->path.ephem;
  double *tt = static_cast<double*>(QoMMemAlloc(N, sizeof(double), e2)),
         *pp = static_cast<double*>(QoMMemAlloc(3 * N, sizeof(double), e2)),
         *vv = static_cast<double*>(QoMMemAlloc(3 * N, sizeof(double), e2));
  std::memcpy(tt, t.data(), N * sizeof(double));
  std::memcpy(pp, p.data(), 3 * N * sizeof(double));
  std::memcpy(vv, v.data(), 3 * N * sizeof(double));
  QoVePathInstallEphem(&veh->path, N, tt, pp, vv, e2);
  (void)eph;
  double hi = 0, lo = 0;
  QoCaPrimaryRadii(&veh->path, 0, t[N - 1], &hi, &lo);
  EXPECT_NEAR(hi, a * (1 + e), 1.0);
  EXPECT_NEAR(lo, a * (1 - e), 1.0);
}

// The filter chain over three days against a brute force over an independent SGP4: a
// primary with drag, passes planted at relative inclinations from a few degrees to steep
// crossings (98, 51 and 63 degree families), and a background at nearby heights.
namespace crossings {

struct Conjunction {
  int32_t number;
  double when, miss;
};

std::vector<Conjunction> Reference() {
  std::vector<Conjunction> out;
  std::ifstream in(cattest::TestData() + "/catalog/crossings.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    Conjunction c{};
    double ir = 0;
    if (std::sscanf(line.c_str(), "%d %lf %lf %lf", &c.number, &c.when, &c.miss, &ir) == 4)
      out.push_back(c);
  }
  return out;
}

double RangeOf(QoTCaCandidate* a, QoTCaCandidate* b, double t) {
  double ra[3], va[3], rb[3], vb[3];
  if (!QoCaStateAt(a, t, ra, va) || !QoCaStateAt(b, t, rb, vb)) return INFINITY;
  return std::hypot(ra[0] - rb[0], ra[1] - rb[1], ra[2] - rb[2]);
}

// Every local minimum of the distance inside [a, b]: 5 s samples, each minimum refined by a
// golden search to 10 microseconds.
void Minima(QoTCaCandidate* p, QoTCaCandidate* c, double a, double b, double epoch,
            std::vector<Conjunction>& out) {
  std::vector<double> t, d;
  for (double x = a; x < b; x += 5.0) t.push_back(x);
  t.push_back(b);
  for (double x : t) d.push_back(RangeOf(p, c, x));
  for (size_t k = 0; k < t.size(); ++k) {
    const bool left = k == 0 || d[k] <= d[k - 1], right = k + 1 == t.size() || d[k] <= d[k + 1];
    if (!left || !right || d[k] > 150000.0) continue;
    double lo = k ? t[k - 1] : t[k], hi = k + 1 < t.size() ? t[k + 1] : t[k];
    for (int it = 0; it < 80 && hi - lo > 1e-5; ++it) {
      const double m1 = lo + 0.381966 * (hi - lo), m2 = lo + 0.618034 * (hi - lo);
      if (RangeOf(p, c, m1) < RangeOf(p, c, m2))
        hi = m2;
      else
        lo = m1;
    }
    const double when = 0.5 * (lo + hi), miss = RangeOf(p, c, when);
    if (miss <= 5000.0) out.push_back({c->catalog, when - epoch, miss});
  }
}

// The chain as the run applies it up to the time filter, on a catalogue whose first set is the
// primary: the date tests of the catalogue and of the primary, then (Narrow) the primary's
// radial band, the apogee-perigee test, the mean elements and the orbit path.
struct Chain {
  QoTList* cands = nullptr;
  QoTList* prims = nullptr;
  QoTCaCandidate* prim = nullptr;
  double s = 0, t = 0;
  int32_t read = 0;  // the sets of the file

  Chain(const std::string& tce, double days) {
    QoErr err = 0;
    QoTList* sets = nullptr;
    QoAsMSGP4ReadTleFile(tce.c_str(), nullptr, &sets, err);
    EXPECT_NE(sets, nullptr);
    read = sets->count;
    QoTList* pl = QoUtListCreate(QoAsMSGP4TleFree, nullptr, QO_LIST_APPEND, err);
    QoUtListAddEntry(QoAsMSGP4CopyTle(static_cast<QoTTle*>(sets->entries[0]), err), pl, err);
    QoTTleElem el{};
    QoAsMSGP4ParseTle(static_cast<QoTTle*>(sets->entries[0]), &el, err);
    s = el.epoch, t = el.epoch + days * 86400.0;
    cands = QoCaDateTest(sets, s, t, 2592000.0, err);
    prims = QoCaDateTest(pl, s, t, 1e30, err);
    prim = static_cast<QoTCaCandidate*>(prims->entries[0]);
  }
  ~Chain() {
    QoErr err = 0;
    QoUtListDelete(cands, err);
    QoUtListDelete(prims, err);
  }
  Chain(const Chain&) = delete;
  Chain& operator=(const Chain&) = delete;

  void Narrow(double pad, double range) {
    QoErr err = 0;
    // the primary's radial band, sampled each minute
    std::vector<double> tt, pp, vv;
    QoCaEphemeris(prim, s, t, 60.0, 0, tt, pp, vv, err);
    double hi = 0, lo = INFINITY;
    for (size_t k = 0; k < tt.size(); ++k) {
      const double r = std::hypot(pp[3 * k], pp[3 * k + 1], pp[3 * k + 2]);
      hi = std::max(hi, r), lo = std::min(lo, r);
    }
    QoCaApoPeriFilter(cands, hi + pad + range, lo - pad - range, err);
    QoCaMeanElements(cands, 0, s, t, err);  // fits sets of its own, not the candidates'
    QoCaMeanSet(prim->sets[1], s + 0.5 * (t - s), err);
    QoCaMeanSet(prim->sets[2], t, err);
    QoCaOrbitPathFilter(prim, cands, pad + range, err);
    QoUtListDeleteNthEntry(1, cands, err);  // the primary itself (number 1 sorts first)
  }
};

}  // namespace crossings

TEST_F(CaFilters, TheChainMissesNoConjunctionOfACrossingCatalogue) {
  using crossings::Conjunction;
  const std::vector<Conjunction> ref = crossings::Reference();
  ASSERT_GE(ref.size(), 150u);
  const std::string tce = cattest::TestData() + "/catalog/crossings.tce";
  const double range = 5000.0, pad = 30000.0, days = 3.0;
  // the chain as the run applies it, with the workers PYX_JOBS names
  auto chain = [&](const char* jobs, std::vector<Conjunction>* found) {
    setenv("PYX_JOBS", jobs, 1);
    QoCaSetWorkers(0);
    crossings::Chain run(tce, days);
    run.Narrow(pad, range);
    QoTList* cands = run.cands;
    QoTCaCandidate* prim = run.prim;
    const double s = run.s, t = run.t;
    QoErr err = 0;
    QoCaTimeFilter(prim, cands, pad + range, s, t, err);
    QoCaRangeFilter(prim, cands, range, s, t, nullptr, nullptr, err);
    std::string text =
        cattest::SurvivorsText(cands, s, [&](QoTCaCandidate* c, const QoTUtInterval* iv) {
          if (found) crossings::Minima(prim, c, iv->start, iv->stop, s, *found);
        });
    unsetenv("PYX_JOBS");
    QoCaSetWorkers(0);
    return text;
  };
  std::vector<Conjunction> found;
  const std::string one = chain("1", &found);
  // every conjunction of the brute force is found, at its time and distance
  double worstWhen = 0, worstMiss = 0;
  int missed = 0;
  for (const Conjunction& r : ref) {
    const Conjunction* hit = nullptr;
    for (const Conjunction& f : found)
      if (f.number == r.number && std::fabs(f.when - r.when) < 60.0) hit = &f;
    if (!hit) {
      ++missed;
      ADD_FAILURE() << "lost: " << r.number << " at " << r.when << " s, " << r.miss << " m";
      continue;
    }
    worstWhen = std::max(worstWhen, std::fabs(hit->when - r.when));
    worstMiss = std::max(worstMiss, std::fabs(hit->miss - r.miss));
    EXPECT_NEAR(hit->when, r.when, 0.01) << r.number;
    EXPECT_NEAR(hit->miss, r.miss, 10.0) << r.number;
  }
  EXPECT_EQ(missed, 0);
  // and nothing the brute force does not find (a pass within a few metres of the range aside)
  for (const Conjunction& f : found) {
    bool known = f.miss > 4990.0;
    for (const Conjunction& r : ref)
      known = known || (f.number == r.number && std::fabs(f.when - r.when) < 60.0);
    EXPECT_TRUE(known) << "extra: " << f.number << " at " << f.when << " s, " << f.miss << " m";
  }
  std::printf("conjunctions %zu, found %zu; worst time %.4f s, worst distance %.3f m\n", ref.size(),
              found.size(), worstWhen, worstMiss);
  EXPECT_EQ(chain("2", nullptr), one);
  EXPECT_EQ(chain("8", nullptr), one);
}

// Each candidate's model is formed once, when the date test makes the candidate; the stages
// after it, on several workers, and the minima then sought on the survivors evaluate the sets
// many times from the kept model without forming it again.
TEST_F(CaFilters, EachCandidatesModelIsFormedOnceOverAScreening) {
  const std::string tce = cattest::TestData() + "/catalog/crossings.tce";
  const double range = 5000.0, pad = 30000.0, days = 3.0;
  QoCaSetWorkers(4);
  const int64_t atStart = QoAsMSGP4Inits();
  crossings::Chain chain(tce, days);
  ASSERT_NE(chain.cands, nullptr);
  ASSERT_EQ(chain.prims->count, 1);
  // every set is within the date limit: one model each, the primary's too
  EXPECT_EQ(QoAsMSGP4Inits() - atStart, chain.read + 1);
  chain.Narrow(pad, range);
  QoTList* cands = chain.cands;
  QoTCaCandidate* prim = chain.prim;
  const double s = chain.s, t = chain.t;
  QoErr err = 0;
  const int64_t atScreen = QoAsMSGP4Inits();
  QoCaTimeFilter(prim, cands, pad + range, s, t, err);
  QoCaRangeFilter(prim, cands, range, s, t, nullptr, nullptr, err);
  std::vector<crossings::Conjunction> found;
  const std::string text =
      cattest::SurvivorsText(cands, s, [&](QoTCaCandidate* c, const QoTUtInterval* iv) {
        crossings::Minima(prim, c, iv->start, iv->stop, s, found);
      });
  EXPECT_EQ(QoAsMSGP4Inits() - atScreen, 0);
  // the screening did evaluate the sets: it kept some and found their conjunctions
  EXPECT_GT(cands->count, 0);
  EXPECT_GE(found.size(), 150u);
  EXPECT_FALSE(text.empty());
  QoCaSetWorkers(0);
}

}  // namespace

namespace {

// The filters take as many workers as the process may use processors: under a CPU affinity of
// two, two, however many the machine has; PYX_JOBS and a count set in code still win.
TEST(CaWorkers, TheCountFollowsTheCpuAffinity) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one processor: no narrower affinity to set";
  const char* jobs = std::getenv("PYX_JOBS");
  const std::string saved = jobs ? jobs : "";
  unsetenv("PYX_JOBS");
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int c = 0, taken = 0; c < CPU_SETSIZE && taken < 2; ++c)
    if (CPU_ISSET(c, &all)) CPU_SET(c, &two), ++taken;
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  const int32_t underTwo = QoCaWorkers();
  setenv("PYX_JOBS", "3", 1);
  const int32_t byJobs = QoCaWorkers();
  QoCaSetWorkers(5);
  const int32_t set = QoCaWorkers();
  QoCaSetWorkers(0);
  sched_setaffinity(0, sizeof all, &all);
  if (jobs)
    setenv("PYX_JOBS", saved.c_str(), 1);
  else
    unsetenv("PYX_JOBS");
  EXPECT_EQ(underTwo, 2);
  EXPECT_EQ(byJobs, 3);
  EXPECT_EQ(set, 5);
}

}  // namespace

// The lifetime theory: calendar and Sun against erfa, the step rates against closed forms,
// the atmosphere's table and flux lookup, and the run's edge cases.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/propagators/QoAsMSGP4Ops.h"
#include "astro/propagators/QoAsMSGP4_90.h"
#include "astro/propagators/lifetime/QoVeLt.h"
#include "core/QoUtList.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

std::string Data(const char* name) { return std::string(PYX_TEST_DATA_DIR) + "/lifetime/" + name; }

struct Earth {
  QoTAsCentBody* body = nullptr;
  Earth() {
    QoErr e = 0;
    body = QoAsCbMakeWgs84Earth(e);
  }
  ~Earth() {
    QoErr e = 0;
    if (body) QoAsCbFree(body, e);
  }
};

// A table of constant flux from a month on.
std::unique_ptr<QoTVeLtFluxTable> Table(int32_t year, int32_t month, int32_t rows, double f = 150.0,
                                        double ap = 15.0) {
  auto t = std::make_unique<QoTVeLtFluxTable>();
  *t = QoTVeLtFluxTable{};
  t->startYear = year;
  t->startMonth = month;
  t->count = rows;
  for (int32_t k = 0; k < rows; ++k) {
    const int32_t m = month - 1 + k;
    t->year[k] = year + m / 12;
    t->month[k] = m % 12 + 1;
    t->f107Upper[k] = f * 1.5;
    t->f107Nominal[k] = f;
    t->apUpper[k] = ap * 2.0;
    t->apNominal[k] = ap;
  }
  return t;
}

struct RunInputs {
  double p = 6778137.0;  // 400 km circular
  double e = 0.0;
  double w = 0.0, O = 0.0, i = 0.9;
  int32_t limit = 99999, perStep = 10, arcs = 1;
  double decayAlt = 65000.0;
  double t0 = 1000.0;
};

struct RunOut {
  uint32_t orbit = 77, status = 77;
  double decay = -1, life = -1;
  std::vector<QoTVeLtRecord> history;
};

RunOut RunLt(const Earth& earth, const RunInputs& in, const QoTVeLtFluxTable& flux) {
  RunOut out;
  QoErr e = 0;
  QoTList* h = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
  QoVeLtCompute(&out.orbit, &out.decay, &out.life, h, in.p, in.e, in.w, in.O, in.i, 2000, 1, 1, 0,
                0, 0.0, in.limit, in.perStep, in.arcs, 0, 1, 1.0, 15.43, 1000.0, 2.0, 13.65, 0, 0,
                &flux, in.t0, in.decayAlt, earth.body, &out.status);
  for (int32_t k = 1; k <= QoUtListNumEntries(h, e); ++k)
    out.history.push_back(*static_cast<QoTVeLtRecord*>(QoUtListGetNthEntry(k, h, e)));
  QoUtListDestroy(h, e);
  return out;
}

TEST(QoVeLtCalendar, MatchesErfaFrom1950To2200) {
  std::ifstream in(Data("calendar.txt"));
  ASSERT_TRUE(in) << Data("calendar.txt");
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ss(line);
    int y, m, d, h, mi, by, bm, bd;
    double s, jd, bf, lon;
    ss >> y >> m >> d >> h >> mi >> s >> jd >> by >> bm >> bd >> bf >> lon;
    ASSERT_TRUE(ss) << line;
    EXPECT_NEAR(QoVeLtDateToJd(y, m, d, h, mi, s), jd, 1e-8) << line;
    int32_t ry, rm, rd, rh, rmi;
    double rs;
    QoVeLtJdToDate(jd, &ry, &rm, &rd, &rh, &rmi, &rs);
    EXPECT_EQ(ry, by) << line;
    EXPECT_EQ(rm, bm) << line;
    EXPECT_EQ(rd, bd) << line;
    EXPECT_NEAR((rh * 3600.0 + rmi * 60.0 + rs) / 86400.0, bf, 1e-9) << line;
    ++n;
  }
  EXPECT_GT(n, 100);
}

TEST(QoVeLtCalendar, CenturyYearsFollowTheGregorianRule) {
  // 2100 is no leap year: its March 1 follows February 28
  EXPECT_DOUBLE_EQ(QoVeLtDateToJd(2100, 3, 1, 0, 0, 0) - QoVeLtDateToJd(2100, 2, 28, 0, 0, 0), 1.0);
  EXPECT_DOUBLE_EQ(QoVeLtDateToJd(2000, 3, 1, 0, 0, 0) - QoVeLtDateToJd(2000, 2, 28, 0, 0, 0), 2.0);
  EXPECT_DOUBLE_EQ(QoVeLtDateToJd(1950, 1, 1, 0, 0, 0), 2433282.5);
}

TEST(QoVeLtSun, LongitudeWithinThreeHundredthsOfADegreeOfErfa) {
  // The theory's two-term mean-Sun series stays within 0.03 degree of erfa's geometric
  // longitude of date from 1950 to 2200.
  std::ifstream in(Data("calendar.txt"));
  ASSERT_TRUE(in);
  std::string line;
  Earth earth;
  QoVeLtInitState(earth.body, 0.0);
  double worst = 0.0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ss(line);
    double v[12];
    for (double& x : v) ss >> x;
    QoVeLtGetState().T = v[6] - 2436203.5;
    double d = QoVeLtSunLongitude() * 180.0 / kPi - v[11];
    d -= 360.0 * std::round(d / 360.0);
    worst = std::max(worst, std::fabs(d));
  }
  EXPECT_LT(worst, 0.03);
}

TEST(QoVeLtRule, NinePointsMatchLegendreToTheirDigits) {
  std::ifstream in(Data("gauss9.txt"));
  ASSERT_TRUE(in);
  std::vector<std::pair<double, double>> ref;
  double x, w;
  while (in >> x >> w) ref.emplace_back(x, w);
  ASSERT_EQ(ref.size(), 9u);
  Earth earth;
  QoVeLtInitState(earth.body, 0.0);
  const QoTVeLtState& s = QoVeLtGetState();
  double sum = 0.0;
  for (int k = 0; k < 9; ++k) {
    bool found = false;
    for (const auto& [rx, rw] : ref) {
      if (std::fabs(rx - s.gaussX[k]) < 1e-9) {
        EXPECT_NEAR(s.gaussW[k], rw, 1e-9) << k;  // printed to 9 or 10 digits, truncated
        found = true;
      }
    }
    EXPECT_TRUE(found) << s.gaussX[k];
    sum += s.gaussW[k];
  }
  EXPECT_NEAR(sum, 1.0, 5e-9);
}

// Sets the state for a step routine by hand: elements, and the options of a run.
QoTVeLtState& StateFor(const Earth& earth, double p, double e, double i, double w, double O) {
  QoVeLtInitState(earth.body, 0.0);
  QoVeLtSetInputs(p * 6378137.0, e, w, O, i, 2000, 1, 1, 0, 0, 0.0, 100, 1, 1, 0, 0, 1.0, 15.43,
                  1000.0, 2.0, 13.65, 0, 0);
  return QoVeLtGetState();
}

TEST(QoVeLtRates, ZonalFirstOrderNodeAndPerigeeMatchTheClosedForm) {
  Earth earth;
  const double J2 = 0.00162327 / 1.5;
  for (double i : {0.3, 0.9, 1.2, 2.0}) {
    QoTVeLtState& s = StateFor(earth, 1.1, 0.01, i, 0.4, 0.2);
    s.c3 = s.c4 = s.c5 = 0.0;  // first order only
    QoVeLtShadow();
    const double T0 = s.T;
    QoVeLtZonalRates();
    const double* r = s.rates[QO_LT_ZONAL];
    const double p2 = s.p * s.p;
    EXPECT_NEAR(r[QO_LT_O], -3.0 * kPi * J2 * std::cos(i) / p2, 1e-15) << i;
    EXPECT_NEAR(r[QO_LT_W], 3.0 * kPi * J2 * (2.0 - 2.5 * std::sin(i) * std::sin(i)) / p2, 1e-15)
        << i;
    EXPECT_EQ(r[QO_LT_P], 0.0);
    EXPECT_EQ(r[QO_LT_E], 0.0);
    EXPECT_EQ(r[QO_LT_I], 0.0);
    EXPECT_EQ(s.T, T0);  // without the second-order terms time does not move
  }
}

TEST(QoVeLtRates, SecondOrderTermsMoveOnlyAnglesAndTime) {
  Earth earth;
  QoTVeLtState& s = StateFor(earth, 1.1, 0.01, 0.9, 0.4, 0.2);
  QoVeLtShadow();
  QoVeLtZonalRates();
  double first[5];
  for (int c = 0; c < 5; ++c) first[c] = s.rates[QO_LT_ZONAL][c];
  const double T0 = s.T;
  s.gravityOption = 1;
  QoVeLtZonalRates();
  EXPECT_EQ(s.rates[QO_LT_ZONAL][QO_LT_P], 0.0);
  EXPECT_EQ(s.rates[QO_LT_ZONAL][QO_LT_E], 0.0);
  EXPECT_NE(s.rates[QO_LT_ZONAL][QO_LT_I], 0.0);
  EXPECT_NE(s.rates[QO_LT_ZONAL][QO_LT_O], first[QO_LT_O]);
  EXPECT_NE(s.T, T0);
}

TEST(QoVeLtRates, SolarPressureWithoutShadowMatchesTheClosedForm) {
  // Constant force f away from the Sun on a circular orbit: per orbit the eccentricity
  // vector changes by 3 pi f a^2 / mu along F x h.
  Earth earth;
  QoTVeLtState& s = StateFor(earth, 1.1, 1e-8, 0.9, 0.0, 0.0);
  QoVeLtShadow();
  const double f = s.csr * s.psun * QoVeLtSunDistanceFactor();
  const double k = 3.0 * kPi * f * (s.p * s.R) * (s.p * s.R) / s.gm;
  struct Case {
    double sP, sQ, dE_P, dE_Q;
  } cases[] = {{0, 1, -k, 0}, {1, 0, 0, k}, {-1, 0, 0, -k}, {0, -1, k, 0}};
  for (const Case& c : cases) {
    s.sP = c.sP;
    s.sQ = c.sQ;
    s.sW = 0.0;
    s.shadowEntry = s.shadowExit = -1.0e6;
    QoVeLtSolarPressureRates();
    const double* r = s.rates[QO_LT_SRP];
    EXPECT_NEAR(r[QO_LT_E], c.dE_P, 1e-6 * k) << c.sP << " " << c.sQ;
    EXPECT_NEAR(r[QO_LT_W] * s.e, c.dE_Q, 1e-6 * k) << c.sP << " " << c.sQ;
    EXPECT_NEAR(r[QO_LT_P], 0.0, 1e-6 * k);
    EXPECT_NEAR(r[QO_LT_O], 0.0, 1e-12);
  }
  s.csr = 0.0;
  QoVeLtSolarPressureRates();
  for (int c = 0; c < 5; ++c) EXPECT_EQ(s.rates[QO_LT_SRP][c], 0.0);
}

TEST(QoVeLtShadow, CircularOrbitInTheSunPlaneEntersAndLeavesAtAsinOneOverP) {
  Earth earth;
  const double eps = 0.40918214568748384;
  for (double p : {1.06, 1.2, 2.0}) {
    QoTVeLtState& s = StateFor(earth, p, 0.0, eps, 0.0, 0.0);  // the ecliptic
    s.orbit = 0;
    for (double L : {0.3, 2.0, 4.5}) {
      s.sunLon = L;
      QoVeLtShadow();
      EXPECT_NEAR(s.sW, 0.0, 1e-12);
      const double half = std::asin(1.0 / p);
      double entry = std::fmod(L + kPi - half + 4.0 * kPi, 2.0 * kPi);
      EXPECT_NEAR(s.shadowEntry, entry, 1e-5) << p << " " << L;
      EXPECT_NEAR(s.shadowExit - s.shadowEntry, 2.0 * half, 1e-5) << p << " " << L;
    }
  }
}

TEST(QoVeLtShadow, OrbitClearOfTheCylinderHasNoShadowAndTheFullOrbitRow) {
  Earth earth;
  const double eps = 0.40918214568748384;
  QoTVeLtState& s =
      StateFor(earth, 1.1, 0.0, eps + kPi / 2.0, 0.0, 0.0);  // normal in the Sun plane
  s.orbit = 0;
  s.sunLon = kPi / 2.0;  // Sun along the orbit normal
  QoVeLtShadow();
  EXPECT_GE(std::fabs(s.sW) * s.p - 1.0 - s.e, 0.0);
  EXPECT_EQ(s.shadowEntry, -1.0e6);
  EXPECT_EQ(s.shadowExit, -1.0e6);
}

TEST(QoVeLtDensity, LowNodesEqualTheTableAndNoFluxIsNeeded) {
  Earth earth;
  QoTVeLtState& s = StateFor(earth, 1.1, 0.0, 0.0, 0.0, 0.0);
  s.fluxCount = 0;  // any flux look-up would fail
  const struct {
    double km, rho;
  } nodes[] = {{0, 0.001225},    {10, 0.00041351}, {30, 1.841e-05}, {60, 3.0968e-07},
               {62, 2.4071e-07}, {76, 3.4311e-08}, {88, 4.875e-09}};
  for (const auto& n : nodes) {
    int32_t st = 7;
    const double p = 1.0 + n.km * 1.0e5 / s.R;
    EXPECT_NEAR(QoVeLtDensity(1.0, 0.0, 1.0, p, 0.0, 0.0, 0.0, &st), n.rho, 1e-10 * n.rho) << n.km;
    EXPECT_EQ(st, 0);
  }
  // below the ground the ground value holds
  int32_t st = 7;
  EXPECT_NEAR(QoVeLtDensity(1.0, 0.0, 1.0, 1.0 - 5.0e5 / s.R, 0.0, 0.0, 0.0, &st), 0.001225, 1e-12);
  EXPECT_EQ(st, 0);
  // from 90 km up the flux table is needed
  QoVeLtDensity(1.0, 0.0, 1.0, 1.0 + 200.0e5 / s.R, 0.0, 0.0, 0.0, &st);
  EXPECT_EQ(st, 6);
}

TEST(QoVeLtFlux, MonthsPastTheTableRepeatItsLastCycle) {
  Earth earth;
  auto t = Table(2000, 1, 140);
  for (int32_t k = 0; k < 140; ++k) t->f107Nominal[k] = 100.0 + k;
  QoVeLtInitState(earth.body, 0.0);
  QoVeLtLoadFlux(0, t.get());
  double f = 0, ap = 0;
  // the 15th of a month takes that month's row alone
  const double T10 = QoVeLtDateToJd(2000, 11, 15, 0, 0, 0) - 2436203.5;
  ASSERT_EQ(QoVeLtMonthlyFlux(T10, &f, &ap), 0);
  EXPECT_DOUBLE_EQ(f, 110.0);
  // month 150 (from 0) lies past the table: it takes month 150 - 132
  const double T150 = QoVeLtDateToJd(2012, 7, 15, 0, 0, 0) - 2436203.5;
  ASSERT_EQ(QoVeLtMonthlyFlux(T150, &f, &ap), 0);
  EXPECT_DOUBLE_EQ(f, 100.0 + 150 - 132);
  // the first half of the first month has no month before it
  EXPECT_EQ(QoVeLtMonthlyFlux(QoVeLtDateToJd(2000, 1, 5, 0, 0, 0) - 2436203.5, &f, &ap), 6);
  // a table shorter than a cycle cannot be wrapped
  auto shortT = Table(2000, 1, 100);
  QoVeLtLoadFlux(0, shortT.get());
  EXPECT_EQ(QoVeLtMonthlyFlux(QoVeLtDateToJd(2008, 8, 20, 0, 0, 0) - 2436203.5, &f, &ap), 6);
}

TEST(QoVeLtFlux, OptionsChooseTheColumns) {
  Earth earth;
  auto t = Table(2000, 1, 20, 100.0, 10.0);
  QoVeLtInitState(earth.body, 0.0);
  const double T = QoVeLtDateToJd(2000, 5, 15, 0, 0, 0) - 2436203.5;
  const struct {
    int32_t option;
    double f, ap;
  } cases[] = {{0, 100.0, 10.0}, {1, 125.0, 15.0}, {2, 150.0, 20.0}, {7, 150.0, 20.0}};
  for (const auto& c : cases) {
    QoVeLtLoadFlux(c.option, t.get());
    QoVeLtGetState().fluxOption = c.option;
    double f = 0, ap = 0;
    ASSERT_EQ(QoVeLtMonthlyFlux(T, &f, &ap), 0);
    EXPECT_DOUBLE_EQ(f, c.f) << c.option;
    EXPECT_DOUBLE_EQ(ap, c.ap) << c.option;
  }
}

TEST(QoVeLtRun, EdgeCases) {
  Earth earth;
  auto flux = Table(1999, 1, 250);
  const double R = 6378137.0;
  struct Case {
    const char* what;
    RunInputs in;
    uint32_t status;
    uint32_t orbit;
    size_t records;
  };
  RunInputs atDecay;
  atDecay.p = R + 65000.0;
  RunInputs limit0;
  limit0.limit = 0;
  RunInputs negAbove;
  negAbove.limit = -3;
  RunInputs negAt = atDecay;
  negAt.limit = -1;
  const Case cases[] = {
      {"perigee at the decay altitude", atDecay, 1, 0, 0},
      {"limit 0 examines orbit 0", limit0, 2, 0, 1},
      {"a negative limit examines nothing", negAbove, 2, 0xFFFFFFFFu, 0},
      {"a negative limit at the decay altitude", negAt, 1, 0, 0},
  };
  for (const Case& c : cases) {
    RunOut out = RunLt(earth, c.in, *flux);
    EXPECT_EQ(out.status, c.status) << c.what;
    EXPECT_EQ(out.orbit, c.orbit) << c.what;
    EXPECT_EQ(out.history.size(), c.records) << c.what;
    EXPECT_EQ(out.decay, 0.0) << c.what;
    EXPECT_EQ(out.life, 0.0) << c.what;
  }
}

TEST(QoVeLtRun, FirstRecordHoldsTheInitialElementsAndZeroEccentricityRunsAsTiny) {
  Earth earth;
  auto flux = Table(1999, 1, 250);
  RunInputs in;
  in.limit = 30;
  in.w = 0.5;
  in.O = 1.25;
  RunOut out = RunLt(earth, in, *flux);
  ASSERT_FALSE(out.history.empty());
  const QoTVeLtRecord& r = out.history.front();
  EXPECT_EQ(r.orbit, 0);
  EXPECT_DOUBLE_EQ(r.time, in.t0);
  EXPECT_DOUBLE_EQ(r.ecc, 1.0e-8);
  EXPECT_NEAR(r.sma, in.p, 1e-6);
  EXPECT_DOUBLE_EQ(r.inc, in.i);
  EXPECT_DOUBLE_EQ(r.argPer, in.w);
  EXPECT_DOUBLE_EQ(r.node, in.O);
  // later records follow in orbit and time
  for (size_t k = 1; k < out.history.size(); ++k) {
    EXPECT_GT(out.history[k].orbit, out.history[k - 1].orbit);
    EXPECT_GT(out.history[k].time, out.history[k - 1].time);
  }
}

TEST(QoVeLtRun, CircularOrbitDecaysAndReportsTheRecordBeforeTheLast) {
  Earth earth;
  auto flux = Table(1999, 1, 250);
  RunInputs in;
  in.p = 6378137.0 + 250000.0;
  RunOut out = RunLt(earth, in, *flux);
  ASSERT_EQ(out.status, 0u);
  ASSERT_GT(out.history.size(), 2u);
  const QoTVeLtRecord& last = out.history.back();
  EXPECT_EQ(out.orbit, static_cast<uint32_t>(last.orbit));
  EXPECT_DOUBLE_EQ(out.decay, last.time);
  EXPECT_DOUBLE_EQ(out.life, last.time - in.t0);
  // days to months at 250 km with 13.65 m^2 per 1000 kg
  EXPECT_GT(out.life / 86400.0, 1.0);
  EXPECT_LT(out.life / 86400.0, 400.0);
  // the step shrank under the fast decay, never below one orbit
  EXPECT_GE(QoVeLtGetState().orbitsPerStep, 1);
  EXPECT_LT(QoVeLtGetState().orbitsPerStep, 10);
}

TEST(QoVeLtRun, OneOrbitPerStepNeverReduces) {
  Earth earth;
  auto flux = Table(1999, 1, 250);
  RunInputs in;
  in.p = 6378137.0 + 200000.0;
  in.perStep = 1;
  RunOut out = RunLt(earth, in, *flux);
  EXPECT_EQ(out.status, 0u);
  EXPECT_EQ(QoVeLtGetState().orbitsPerStep, 1);
  for (size_t k = 1; k < out.history.size(); ++k)
    EXPECT_EQ(out.history[k].orbit - out.history[k - 1].orbit, 1);
}

TEST(QoVeLtRun, QuickDecayKeepsTheDecayRecordWhenTwoOrFewer) {
  Earth earth;
  auto flux = Table(1999, 1, 250);
  // the lowest altitude that outlives orbit 0 decays within two records
  bool seen = false;
  for (double km = 100.0; km < 200.0 && !seen; km += 2.0) {
    RunInputs in;
    in.p = 6378137.0 + km * 1000.0;
    in.perStep = 1;
    in.arcs = 6;
    RunOut out = RunLt(earth, in, *flux);
    if (out.status == 1u) {
      EXPECT_TRUE(out.history.size() <= 1u) << km;
      continue;
    }
    ASSERT_EQ(out.status, 0u) << km;
    ASSERT_EQ(out.history.size(), 2u) << km;
    // the decay record stays and is the one reported
    EXPECT_EQ(out.orbit, 1u) << km;
    EXPECT_DOUBLE_EQ(out.decay, out.history.back().time) << km;
    seen = true;
  }
  EXPECT_TRUE(seen);
}

TEST(QoVeLtRun, ShortFluxTableEndsWithStatusSix) {
  Earth earth;
  auto flux = Table(1999, 12, 3);  // no month after February 2000
  RunInputs in;
  in.p = 6378137.0 + 600000.0;
  RunOut out = RunLt(earth, in, *flux);
  EXPECT_EQ(out.status, 6u);
  EXPECT_EQ(out.decay, 0.0);
  EXPECT_EQ(out.life, 0.0);
}

TEST(QoVeLtRun, EquatorialAndRetrogradeOrbitsStayFinite) {
  Earth earth;
  auto flux = Table(1999, 1, 250);
  for (double inc : {0.0, kPi}) {
    RunInputs in;
    in.i = inc;
    in.limit = 50;
    RunOut out = RunLt(earth, in, *flux);
    EXPECT_EQ(out.status, 2u) << inc;
    for (const QoTVeLtRecord& r : out.history) {
      // the guard off the poles keeps the inclination within [0, pi]
      EXPECT_GE(r.inc, 0.0) << inc;
      EXPECT_LE(r.inc, kPi) << inc;
      EXPECT_TRUE(std::isfinite(r.node)) << inc;
      EXPECT_TRUE(std::isfinite(r.argPer)) << inc;
      EXPECT_TRUE(std::isfinite(r.sma)) << inc;
    }
  }
}

TEST(QoVeLtFluxFile, ReaderRules) {
  const pyxtest::TempFolder tmp;
  const std::string& dir = tmp.path();
  auto write = [&](const char* name, const std::string& text) {
    std::string path = dir + "/" + name;
    std::ofstream(path) << text;
    return path;
  };
  auto rows = [](int y, int m, int n, int skipAt = -1) {
    std::string s;
    for (int k = 0; k < n; ++k) {
      int mm = m - 1 + k + (k >= skipAt && skipAt >= 0 ? 1 : 0);
      s += std::to_string(y + mm / 12) + " " + std::to_string(mm % 12 + 1) + " 200 150 30 15\n";
    }
    return s;
  };
  QoTVeLtFluxTable t{};
  QoErr err = 0;
  // 300 rows keep 250 and move the end month 250 months on
  QoVeLtReadFluxFile(write("f300.dat", "1990 1 2014 12 0 0 300\n" + rows(1990, 1, 300)).c_str(), &t,
                     err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(t.count, 250);
  EXPECT_EQ(t.endYear, 2010);
  EXPECT_EQ(t.endMonth, 11);
  QoVeLtReadFluxFile(write("f300b.dat", "1990 5 2014 12 0 0 300\n" + rows(1990, 5, 300)).c_str(),
                     &t, err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(t.endYear, 2011);
  EXPECT_EQ(t.endMonth, 3);
  struct Case {
    const char* name;
    std::string text;
    QoErr err;
  } cases[] = {
      {"m0.dat", "1990 0 1990 12 0 0 2\n" + rows(1990, 1, 2), 5},
      {"m13.dat", "1990 13 1990 12 0 0 2\n" + rows(1990, 1, 2), 5},
      {"order.dat", "1990 1 1990 12 0 0 5\n" + rows(1990, 1, 5, 3), 5},
      {"short.dat", "1990 1 1990 12 0 0 5\n" + rows(1990, 1, 3), 5},
      {"norows.dat", "1990 1 1990 12 0 0 0\n", 0},
      {"empty.dat", "", 5},
      // a start year whose 250th month has no year number
      {"bigyear.dat", "2147483640 5 0 0 0 0 300\n", 5},
  };
  for (const Case& c : cases) {
    QoVeLtReadFluxFile(write(c.name, c.text).c_str(), &t, err);
    EXPECT_EQ(err, c.err) << c.name;
    EXPECT_LE(t.count, QO_VE_LT_FLUX_ROWS) << c.name;
  }
  // a refused header leaves no rows claimed beyond the table
  QoVeLtReadFluxFile(write("m0big.dat", "1990 0 1990 12 0 0 300\n").c_str(), &t, err);
  EXPECT_EQ(err, 5);
  EXPECT_EQ(t.count, 0);
  QoVeLtReadFluxFile((dir + "/missing.dat").c_str(), &t, err);
  EXPECT_EQ(err, 5);
  QoVeLtReadFluxFile(nullptr, &t, err);
  EXPECT_EQ(err, 5);
}

TEST(QoVeLtSgp4, StatusesAtTheLimits) {
  int32_t st = 9;
  // perigee inside the model's reference radius
  EXPECT_EQ(QoVeLtSgp4Lifetime(15.0, 0.1, 51.6, 1e-4, &st), 0.0);
  EXPECT_EQ(st, 1);
  // the lifetime scales as 1/BSTAR: find a BSTAR giving exactly 200 years
  const double life = QoVeLtSgp4Lifetime(15.5, 0.001, 51.6, 1e-4, &st);
  ASSERT_EQ(st, 0);
  ASSERT_GT(life, 0.0);
  double b = 1e-4 * life / 6311520000.0;
  bool hit = false;
  for (int k = 0; k < 400 && !hit; ++k) {
    const double v = QoVeLtSgp4Lifetime(15.5, 0.001, 51.6, b, &st);
    if (v == 6311520000.0) {
      EXPECT_EQ(st, 2);
      hit = true;
    } else {
      b = v > 6311520000.0 ? std::nextafter(b, 1.0) : std::nextafter(b, 0.0);
    }
  }
  EXPECT_TRUE(hit);
  // just below is inside
  QoVeLtSgp4Lifetime(15.5, 0.001, 51.6, std::nextafter(b, 1.0) * (1.0 + 1e-12), &st);
  EXPECT_EQ(st, 0);
}

}  // namespace

namespace {

bool g_sawRunning = false;
void UpdateSeesRun(double, const char*, QoWord, QoErr&) {
  g_sawRunning = g_sawRunning || QoVeLtRunning();
}

TEST(QoVeLtRun, ARunIsMarkedUnderWayWhileItsProgressShows) {
  // the progress display pumps events, so callers must be able to see a run in progress
  Earth earth;
  auto flux = Table(1999, 1, 250);
  const QoTVeLtProgress progress{nullptr, UpdateSeesRun, nullptr};
  QoVeLtSetProgress(&progress);
  g_sawRunning = false;
  RunInputs in;
  in.limit = 20;
  RunLt(earth, in, *flux);
  QoVeLtSetProgress(nullptr);
  EXPECT_TRUE(g_sawRunning);
  EXPECT_FALSE(QoVeLtRunning());
}

}  // namespace

namespace {

// The closed form is the time SGP4's own drag theory needs to bring the orbit down; the model
// itself, run until its decay test stops it, ends later, since its truncated drag polynomials
// slow the decay near the end: for these sets between 1.2 and 1.9 times the closed form.
// Within [1, 2] it is right; units or exponents wrong by a factor would leave that band.
// The closed form is the original model's theory, so the run uses that model (the revised
// one floors the eccentricity where the original stops, and ends later still).
TEST(QoVeLtSgp4, ClosedFormMatchesTheModelRunToItsDecay) {
  QoAsMSGP4SetForm(QO_AS_MSGP4_ORIGINAL);
  const struct {
    const char* name;
    double n, e, i, bstar;
  } sets[] = {{"low circular", 16.05, 0.0005, 51.6, 5.0e-4},
              {"slightly eccentric", 15.95, 0.004, 82.0, 8.0e-4},
              {"heavy", 16.2, 0.001, 28.5, 2.0e-3}};
  for (const auto& c : sets) {
    int32_t st = 9;
    const double life = QoVeLtSgp4Lifetime(c.n, c.e, c.i, c.bstar, &st);
    ASSERT_EQ(st, 0) << c.name;
    ASSERT_GT(life, 3600.0) << c.name;
    QoTTleElem el{};
    el.epochNum = 7182.5;
    el.mmotion = c.n;
    el.ecc = c.e;
    el.incl = c.i;
    el.node = 100.0;
    el.argp = 90.0;
    el.manom = 0.0;
    const int32_t ex = static_cast<int32_t>(std::floor(std::log10(c.bstar))) + 1;
    el.bstarMant = c.bstar / std::pow(10.0, ex);
    el.bstarExp = ex;
    el.epoch = 0.0;
    el.second = 3.0 * life;
    el.third = 60.0;
    const int32_t room = QoAsMSGP4GridCount(el.epoch, el.second, el.third);
    std::vector<double> t(room), r(3 * room), v(3 * room);
    int32_t count = room;
    QoErr err = 0;
    QoAsMSGP4StateAt(&el, t.data(), r.data(), v.data(), &count, err);
    EXPECT_EQ(err, QO_AS_ERR_SGP4) << c.name;
    ASSERT_GT(count, 0) << c.name;
    const double ended = t[count - 1];
    EXPECT_GE(ended / life, 1.0) << c.name << ": model " << ended << " s, closed form " << life
                                 << " s";
    EXPECT_LE(ended / life, 2.0) << c.name << ": model " << ended << " s, closed form " << life
                                 << " s";
  }
  QoAsMSGP4SetForm(QO_AS_MSGP4_REVISED);
}

}  // namespace

namespace {

// The default flux file that set-up makes from the published monthly predictions
// (data/SolarFlux, tools/make_solar_flux.py): its rows are the published 95 % and 50 %
// columns, and a 400 km satellite of 1 m^2 per 100 kg run on it decays in months to years.
TEST(QoVeLtFlux, DefaultFileHoldsThePublishedPredictions) {
  const std::string file =
      std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/CentralBodies/Earth/SolFlx0685.dat";
  if (access(file.c_str(), R_OK) != 0) {
    const char* ci = std::getenv("CI");
    if (ci && std::strcmp(ci, "true") == 0)
      FAIL() << file << " has not been generated (set-up makes it)";
    GTEST_SKIP() << file << " has not been generated (set-up makes it)";
  }
  auto flux = std::make_unique<QoTVeLtFluxTable>();
  *flux = QoTVeLtFluxTable{};
  QoErr err = 0;
  QoVeLtReadFluxFile(file.c_str(), flux.get(), err);
  ASSERT_EQ(err, 0u);
  ASSERT_EQ(flux->count, 186);  // May 2026 to October 2041
  EXPECT_EQ(flux->startYear * 100 + flux->startMonth, 202605);
  EXPECT_EQ(flux->endYear * 100 + flux->endMonth, 204110);
  // as printed: May 2026 133.5 130.4 (F10.7 95 %, 50 %), 13.9 12.8 (Ap); October 2041
  // 74.0 70.0, 11.4 8.9
  EXPECT_DOUBLE_EQ(flux->f107Upper[0], 133.5);
  EXPECT_DOUBLE_EQ(flux->f107Nominal[0], 130.4);
  EXPECT_DOUBLE_EQ(flux->apUpper[0], 13.9);
  EXPECT_DOUBLE_EQ(flux->apNominal[0], 12.8);
  EXPECT_DOUBLE_EQ(flux->f107Upper[185], 74.0);
  EXPECT_DOUBLE_EQ(flux->f107Nominal[185], 70.0);
  EXPECT_DOUBLE_EQ(flux->apNominal[185], 8.9);
  Earth earth;
  uint32_t orbit = 0, status = 77;
  double decay = 0, life = 0;
  QoTList* h = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
  QoVeLtCompute(&orbit, &decay, &life, h, 6378137.0 + 400e3, 0.0, 0.0, 0.0, 51.6 * M_PI / 180, 2027,
                1, 1, 0, 0, 0.0, 99999, 10, 1, 0, 1, 1.0, 1.0, 100.0, 2.2, 1.0, 0, 0, flux.get(),
                0.0, 65000.0, earth.body, &status);
  QoUtListDestroy(h, err);
  EXPECT_EQ(status, 0u);
  RecordProperty("lifetime_days", std::to_string(life / 86400.0));
  EXPECT_GT(life / 86400.0, 90.0);
  EXPECT_LT(life / 86400.0, 1500.0);
}

}  // namespace

namespace {

// A 400 km circular orbit (i 51.6 deg, Cd 2.2, 1 m^2 per 100 kg, atmosphere at rest) from
// 1 January 2027, under the shipped flux file and under constant fluxes of quiet, moderate and
// high activity, against tools/make_lifetime_decay_reference.py (tests/data/lifetime/
// decay400.txt): the same atmosphere averaged over the orbit by a 48-point rule, its height
// integrals by adaptive quadrature, and the semi-major axis and node integrated in time by an
// eighth-order Runge-Kutta method, independent of the theory's steps of whole orbits and its
// nine-point sums. The reference gives 252.4 days under the shipped file (the theory: 254),
// 136.9 at F10.7 150 (Ap 15), 63.9 at 250 (Ap 25) and 577.0 at 70 (Ap 8); each within 3 %.
// No published table of lifetimes for this flux is compared: the reference is this integration.
TEST(QoVeLtRun, FourHundredKilometreLifetimesMatchAnIndependentIntegration) {
  std::ifstream in(Data("decay400.txt"));
  ASSERT_TRUE(in) << Data("decay400.txt");
  Earth earth;
  std::string line;
  int cases = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    std::string first;
    row >> first;
    auto flux = std::make_unique<QoTVeLtFluxTable>();
    *flux = QoTVeLtFluxTable{};
    if (first == "SolFlx0685.dat") {
      const std::string file =
          std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/CentralBodies/Earth/" + first;
      if (access(file.c_str(), R_OK) != 0) continue;  // the flux file's own test says why
      QoErr err = 0;
      QoVeLtReadFluxFile(file.c_str(), flux.get(), err);
      ASSERT_EQ(err, 0u) << file;
    } else {
      double ap = 0;
      row >> ap;
      // from December, so that the first half of January has its earlier month
      flux = Table(2026, 12, 250, std::atof(first.c_str()), ap);
    }
    int32_t y = 0, m = 0, d = 0;
    double days = 0;
    row >> y >> m >> d >> days;
    ASSERT_TRUE(row) << line;
    uint32_t orbit = 0, status = 77;
    double decay = 0, life = 0;
    QoErr err = 0;
    QoTList* h = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
    QoVeLtCompute(&orbit, &decay, &life, h, 6378137.0 + 400e3, 0.0, 0.0, 0.0, 51.6 * kPi / 180, y,
                  m, d, 0, 0, 0.0, 99999, 10, 1, 0, 1, 1.0, 1.0, 100.0, 2.2, 1.0, 0, 0, flux.get(),
                  0.0, 65000.0, earth.body, &status);
    QoUtListDestroy(h, err);
    EXPECT_EQ(status, 0u) << line;
    EXPECT_NEAR(life / 86400.0, days, 0.03 * days) << line;
    ++cases;
  }
  EXPECT_GE(cases, 3);
}

}  // namespace

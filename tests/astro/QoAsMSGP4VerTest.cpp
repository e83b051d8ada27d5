// The 2006 revised verification set (tests/data/astro/sgp4, copied from python3-sgp4 by
// tools/copy_sgp4_verification.py): every case through QoAsMSGP4Eval at its own start, stop
// and step, against the published states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "astro/propagators/QoAsMSGP4_90.h"
#include "core/QoUtError.h"

namespace {

struct RefState {
  double t;  // minutes
  double r[3];
  double v[3];  // km, km/s
};

struct VerCase {
  int32_t cat = 0;
  QoTTle tle{};
  double start = 0, stop = 0, step = 0;  // minutes
  std::vector<RefState> ref;             // as printed, the epoch state first
};

std::vector<VerCase> LoadCases() {
  std::vector<VerCase> cases;
  std::ifstream tin(PYX_TEST_DATA_DIR "/astro/sgp4/SGP4-VER.TLE");
  std::string line, line1;
  while (std::getline(tin, line)) {
    if (line.rfind("1 ", 0) == 0) line1 = line;
    if (line.rfind("2 ", 0) != 0) continue;
    VerCase c;
    strncpy(c.tle.line1, line1.c_str(), 69);
    strncpy(c.tle.line2, line.c_str(), 69);
    std::istringstream rest(line.substr(69));
    rest >> c.start >> c.stop >> c.step;
    c.cat = QoAsMSGP4CatalogNumber(c.tle.line1);
    cases.push_back(c);
  }
  std::ifstream rin(PYX_TEST_DATA_DIR "/astro/sgp4/tcppver.out");
  // the blocks follow the cases in file order (one satellite has two cases)
  VerCase* cur = nullptr;
  size_t next = 0;
  while (std::getline(rin, line)) {
    if (line.find("xx") != std::string::npos) {
      const int32_t cat = std::stoi(line);
      cur = next < cases.size() && cases[next].cat == cat ? &cases[next] : nullptr;
      ++next;
      continue;
    }
    RefState s;
    if (cur && sscanf(line.c_str(), "%lf %lf %lf %lf %lf %lf %lf", &s.t, &s.r[0], &s.r[1], &s.r[2],
                      &s.v[0], &s.v[1], &s.v[2]) == 7)
      cur->ref.push_back(s);
  }
  return cases;
}

const std::vector<VerCase>& Cases() {
  static const std::vector<VerCase> cases = LoadCases();
  return cases;
}

struct Outcome {
  QoErr err = 0;
  int32_t count = 0;
  int32_t compared = 0;
  double dr = 0, dv = 0;  // largest differences, m and m/s
  double worstT = 0;      // minutes
};

// Runs one grid (minutes) and compares every state with the reference state of its time.
Outcome RunCase(const VerCase& c, double start, double stop, double step) {
  Outcome o;
  QoTTleElem e{};
  QoErr err = 0;
  QoAsMSGP4ParseTle(&c.tle, &e, err);
  e.epoch = start * 60.0;
  e.second = stop * 60.0;
  e.third = step * 60.0;
  int32_t room = QoAsMSGP4GridCount(e.epoch, e.second, e.third);
  std::vector<double> t(room), r(3 * room), v(3 * room);
  o.count = room;
  QoAsMSGP4Eval(&e, t.data(), r.data(), v.data(), &o.count, 0, o.err);
  for (int32_t i = 0; i < o.count; ++i) {
    for (const RefState& s : c.ref) {
      if (std::fabs(s.t - t[i] / 60.0) > 1e-6) continue;
      ++o.compared;
      for (int k = 0; k < 3; ++k) {
        const double dr = std::fabs(r[3 * i + k] - s.r[k] * 1000.0);
        const double dv = std::fabs(v[3 * i + k] - s.v[k] * 1000.0);
        if (dr > o.dr) {
          o.dr = dr;
          o.worstT = s.t;
        }
        if (dv > o.dv) o.dv = dv;
      }
      break;
    }
  }
  return o;
}

// The reference's states of the run's grid (the epoch state is printed first and, when the
// run does not start at the epoch, is checked by a run of its own).
int32_t RefGridStates(const VerCase& c) {
  int32_t n = 0;
  for (size_t i = 0; i < c.ref.size(); ++i)
    if (i > 0 || c.start == 0.0) ++n;
  return n;
}

class Msgp4Ver : public ::testing::Test {
 protected:
  void TearDown() override { QoAsMSGP4SetModel(nullptr, nullptr); }
  QoUtErrorRecorder posts_;
};

struct Table {
  std::vector<double> t, r, v;
  int32_t n = 0;
  QoErr err = 0;
};
Table Grid(const VerCase& c) {
  Table g;
  QoTTleElem e{};
  QoErr err = 0;
  QoAsMSGP4ParseTle(&c.tle, &e, err);
  e.epoch = c.start * 60.0;
  e.second = c.stop * 60.0;
  e.third = c.step * 60.0;
  g.n = QoAsMSGP4GridCount(e.epoch, e.second, e.third);
  g.t.resize(g.n);
  g.r.resize(3 * g.n);
  g.v.resize(3 * g.n);
  QoAsMSGP4Eval(&e, g.t.data(), g.r.data(), g.v.data(), &g.n, 0, g.err);
  return g;
}
bool* Opt(QoTMsgp4Options& o, int k) {
  bool* f[] = {&o.revSidereal, &o.revModelChoice, &o.noClamps,   &o.revKepler,
               &o.revLyddane,  &o.revInclination, &o.revFailures};
  return f[k];
}
// The steps where this model differs: kSidereal the 1980 sidereal angle and the days since
// 1950 read from the epoch text (the revision: the 1982 angle, and the days from a Julian
// date sum good to 5e-10 day); kChoice SDP4 on the mean motion as read; kClamps the floors
// on eccentricity and inclination; kKepler the 1e-6 tolerance; kLyddane the node shift;
// kIncl the epoch inclination in the deep-space periodic terms; kFail the failure tests.
enum : unsigned {
  kSidereal = 1,
  kChoice = 2,
  kClamps = 4,
  kKepler = 8,
  kLyddane = 16,
  kIncl = 32,
  kFail = 64
};
const QoTMsgp4Options kRevision{true, true, true, true, true, true, true};
const QoTMsgp4Options kOriginal{};

constexpr double kMm = 1e-3;

// The reference run stops at the same step as ours, or (an element set that fails at its
// first state) prints the state of the case before it, which is not compared.
void ExpectSameStates(const VerCase& c, const Outcome& g, const std::string& what) {
  if (c.cat == 33334) {
    EXPECT_EQ(g.count, 0) << what;
    EXPECT_EQ(g.err, QO_AS_ERR_SGP4) << what;
    return;
  }
  EXPECT_EQ(g.compared, RefGridStates(c)) << what;
  EXPECT_EQ(g.count, g.compared) << what;
  const bool endsEarly = c.ref.back().t < c.stop - 1e-6;
  EXPECT_EQ(g.err, endsEarly ? QO_AS_ERR_SGP4 : 0u) << what;
}

// The default model: nothing set.
TEST_F(Msgp4Ver, DefaultModelAgreesToAMillimetre) {
  ASSERT_EQ(QoAsMSGP4Form(), QO_AS_MSGP4_REVISED);
  int errorCases = 0;
  for (const VerCase& c : Cases()) {
    const std::string what = "case " + std::to_string(c.cat);
    Outcome g = RunCase(c, c.start, c.stop, c.step);
    ExpectSameStates(c, g, what);
    if (g.err) ++errorCases;
    EXPECT_LE(g.dr, kMm) << what << " at " << g.worstT << " min";
    EXPECT_LE(g.dv, 1e-3) << what;
    if (c.start != 0.0) {  // the printed epoch state
      Outcome e = RunCase(c, 0.0, 0.0, c.step);
      EXPECT_EQ(e.compared, 1) << what;
      EXPECT_LE(e.dr, 1e-3) << what;
      EXPECT_LE(e.dv, 1e-3) << what;
    }
  }
  EXPECT_EQ(errorCases, 7);
}

// Every case where this model's algorithm differs from the revision's, with the steps
// responsible and the largest difference they make (m); every other case agrees to 1 mm.
struct Miss {
  int32_t cat;
  unsigned steps;
  double size;
};
const Miss kMisses[] = {
    {5, kKepler, 6.94},
    {4632, kKepler | kLyddane | kIncl, 8.942e3},
    {6251, kKepler, 0.124},
    {8195, kSidereal | kKepler | kIncl, 6.52},
    {9880, kSidereal | kKepler | kIncl, 7.61},
    {9998, kSidereal | kKepler | kLyddane | kIncl, 9.381e3},
    {11801, kKepler | kIncl, 23.9},
    {14128, kSidereal | kKepler | kIncl, 4.58},
    {16925, kKepler | kIncl, 5.71},
    {20413, kKepler | kLyddane | kIncl, 3.285e6},
    {21897, kSidereal | kKepler | kIncl, 16.7},
    {22312, kKepler | kFail, 4.57},
    {22674, kSidereal | kKepler | kIncl, 7.29},
    {23177, kKepler | kLyddane | kIncl, 2.638e3},
    {23333, kSidereal | kKepler | kIncl, 5.076e4},
    {23599, kKepler | kIncl, 12.7},
    {24208, kSidereal | kKepler | kIncl, 4.23},
    {25954, kSidereal | kClamps | kIncl, 3.958e3},
    {26900, kSidereal | kLyddane | kIncl, 21.3},
    {26975, kSidereal | kKepler | kIncl, 15.4},
    {28057, kKepler, 5.02e-3},
    {28129, kKepler | kIncl, 0.934},
    {28350, kKepler | kFail, 8.29e-3},
    {28623, kKepler | kIncl, 7.93},
    {28626, kSidereal | kClamps | kLyddane | kIncl, 2.894e3},
    {28872, kKepler, 0.929},
    {29141, kKepler, 6.75e-3},
    {29238, kKepler, 2.45},
    {88888, kKepler, 2.31},
    {33333, kKepler | kIncl, 2.253e5},
    {33335, kSidereal | kClamps | kKepler | kLyddane | kIncl | kFail, 2.910e3},
};

TEST_F(Msgp4Ver, EveryDifferenceFromTheRevisionIsTraced) {
  std::map<int32_t, int> seen;
  for (const VerCase& c : Cases()) {
    // the second case of 20413 (1844000 min on) has a row of its own below
    const int nth = seen[c.cat]++;
    const std::string what = "case " + std::to_string(c.cat) + (nth ? " (second)" : "");
    unsigned steps = 0;
    double size = 1e-3;
    for (const Miss& m : kMisses)
      if (m.cat == c.cat && nth == 0) {
        steps = m.steps;
        size = m.size;
      }
    if (c.cat == 20413 && nth == 1) {
      steps = kKepler | kIncl;
      size = 2.758e4;
    }
    QoAsMSGP4SetModel(&QoAsMSGP4Wgs72Consts(), &kOriginal);
    Outcome g = RunCase(c, c.start, c.stop, c.step);
    EXPECT_LE(g.dr, size * 1.01 + 1e-6) << what;
    if (steps) {
      EXPECT_GT(g.dr, 0.5 * size) << what << ": the listed size is out of date";
    }
    // the listed steps set to the revision's bring the case to the revision's states
    QoTMsgp4Options o{};
    for (int k = 0; k < 7; ++k)
      if (steps & (1u << k)) *Opt(o, k) = true;
    QoAsMSGP4SetModel(&QoAsMSGP4Wgs72Consts(), &o);
    Outcome h = RunCase(c, c.start, c.stop, c.step);
    ExpectSameStates(c, h, what);
    EXPECT_LE(h.dr, kMm) << what;
    EXPECT_LE(h.dv, 1e-3) << what;
    // and each listed step matters on its own
    for (int k = 0; k < 7; ++k) {
      if (!(steps & (1u << k))) continue;
      QoTMsgp4Options one = kRevision;
      *Opt(one, k) = false;
      QoAsMSGP4SetModel(&QoAsMSGP4Wgs72Consts(), &one);
      Outcome u = RunCase(c, c.start, c.stop, c.step);
      EXPECT_TRUE(u.dr > kMm || u.dv > 1e-3 || u.compared != h.compared) << what << " step " << k;
    }
  }
}

// The stored constants (degrees to radians 0.0174532925, ke 0.0743669161, two thirds
// 0.6666666667, the single-precision deep-space values) against WGS-72 with full precision,
// both under this model's algorithm. The degree factor's relative error of 1.14e-9 turns
// each of the four angles of the element set, up to 2.9e-8 of the radius; the ke and
// two-thirds errors (4.5e-10, 5e-11) move the semi-major axis and mean motion, an
// along-track error that grows with time (fastest under heavy drag); near perigee of an
// eccentric orbit both are seen through 1 / (1 - e). Bound: |dr| <= 3e-8 |r| (1 + 10 t/day)
// / (1 - e), the same relative bound for |dv|. Deep space adds the lunar and solar mean
// longitudes, whose single-precision rates are off by up to 1.8e-9 rad/day and so shift
// the periodic terms' phase by up to 6e-5 rad at these epochs: the bound is checked with
// the deep-space values at full precision, and the remaining difference is theirs.
TEST_F(Msgp4Ver, StoredConstantsStayWithinTheirBound) {
  QoTMsgp4Consts nearOnly = QoAsMSGP4Wgs72Consts();
  const QoTMsgp4Consts& st = QoAsMSGP4StoredConsts();
  nearOnly.twoThirds = st.twoThirds;
  nearOnly.j2 = st.j2;
  nearOnly.j3 = st.j3;
  nearOnly.j4 = st.j4;
  nearOnly.ke = st.ke;
  nearOnly.deg2rad = st.deg2rad;
  nearOnly.pi = st.pi;
  nearOnly.pio2 = st.pio2;
  nearOnly.twoPi = st.twoPi;
  nearOnly.x3pio2 = st.x3pio2;
  nearOnly.mpsPerRadiusMin = st.mpsPerRadiusMin;
  for (const VerCase& c : Cases()) {
    const std::string what = "case " + std::to_string(c.cat);
    QoAsMSGP4SetModel(&QoAsMSGP4Wgs72Consts(), &kOriginal);
    Table a = Grid(c);
    QoAsMSGP4SetModel(&nearOnly, &kOriginal);
    Table b = Grid(c);

    Table s = Grid(c);
    ASSERT_EQ(a.n, b.n) << what;
    EXPECT_EQ(a.err, s.err) << what;
    QoTTleElem e{};
    QoErr err = 0;
    QoAsMSGP4ParseTle(&c.tle, &e, err);
    const double ecc = e.ecc;
    double worst = 0;
    for (int32_t i = 0; i < std::min(a.n, s.n); ++i) {
      double d2 = 0, r2 = 0, dv2 = 0, v2 = 0, w2 = 0;
      for (int k = 0; k < 3; ++k) {
        d2 += std::pow(a.r[3 * i + k] - b.r[3 * i + k], 2);
        dv2 += std::pow(a.v[3 * i + k] - b.v[3 * i + k], 2);
        w2 += std::pow(a.r[3 * i + k] - s.r[3 * i + k], 2);
        r2 += a.r[3 * i + k] * a.r[3 * i + k];
        v2 += a.v[3 * i + k] * a.v[3 * i + k];
      }
      const double k = 3e-8 * (1.0 + 10.0 * std::fabs(a.t[i]) / 86400.0) / (1.0 - ecc);
      EXPECT_LE(std::sqrt(d2), k * std::sqrt(r2)) << what << " at " << a.t[i] / 60 << " min";
      EXPECT_LE(std::sqrt(dv2), k * std::sqrt(v2)) << what << " at " << a.t[i] / 60;
      worst = std::max(worst, std::sqrt(w2));
    }
    RecordProperty("case" + std::to_string(c.cat), std::to_string(worst));
  }
}

}  // namespace

namespace {

// Element sets of every orbit class with python3-sgp4's states (WGS-72, opsmode 'i') from
// -3 to +10 days (tests/data/astro/sgp4/classes_reference.txt, tools/make_sgp4_reference.py).
struct ClassRow {
  double t;  // minutes
  int err;
  double r[3], v[3];  // km, km/s
};
struct ClassSet {
  std::string name;
  QoTTle tle{};
  std::vector<ClassRow> rows;
};

std::vector<ClassSet> LoadClasses() {
  std::vector<ClassSet> sets;
  std::ifstream in(PYX_TEST_DATA_DIR "/astro/sgp4/classes_reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("SET ", 0) == 0) {
      sets.emplace_back();
      sets.back().name = line.substr(4);
      std::string l1, l2;
      std::getline(in, l1);
      std::getline(in, l2);
      strncpy(sets.back().tle.line1, l1.c_str(), 69);
      strncpy(sets.back().tle.line2, l2.c_str(), 69);
      continue;
    }
    ClassRow r{};
    if (!sets.empty() && sscanf(line.c_str(), "%lf %d %lf %lf %lf %lf %lf %lf", &r.t, &r.err,
                                &r.r[0], &r.r[1], &r.r[2], &r.v[0], &r.v[1], &r.v[2]) == 8)
      sets.back().rows.push_back(r);
  }
  return sets;
}

}  // namespace

TEST_F(Msgp4Ver, DefaultModelAgreesWithTheStandardOnEveryOrbitClass) {
  const std::vector<ClassSet> sets = LoadClasses();
  ASSERT_EQ(sets.size(), 22u);
  int failedStates = 0;
  for (const ClassSet& c : sets) {
    ASSERT_EQ(c.rows.size(), 105u) << c.name;
    QoTTleElem e{};
    QoErr err = 0;
    QoAsMSGP4ParseTle(&c.tle, &e, err);
    ASSERT_EQ(err, 0u) << c.name;
    // each time on its own: the same state, or a failure where the reference fails
    double worst = 0, worstV = 0;
    for (const ClassRow& row : c.rows) {
      e.epoch = e.second = row.t * 60.0;
      e.third = 60.0;
      double t = 0, r[3], v[3];
      int32_t n = 1;
      QoAsMSGP4Eval(&e, &t, r, v, &n, 0, err);
      if (row.err) {
        ++failedStates;
        EXPECT_EQ(err, QO_AS_ERR_SGP4) << c.name << " at " << row.t << " min";
        EXPECT_EQ(n, 0) << c.name << " at " << row.t;
        continue;
      }
      ASSERT_EQ(err, 0u) << c.name << " at " << row.t << " min";
      ASSERT_EQ(n, 1);
      for (int k = 0; k < 3; ++k) {
        worst = std::max(worst, std::fabs(r[k] - row.r[k] * 1000.0));
        worstV = std::max(worstV, std::fabs(v[k] - row.v[k] * 1000.0));
      }
    }
    EXPECT_LE(worst, 1e-3) << c.name;
    EXPECT_LE(worstV, 1e-6) << c.name;
    // a run from the epoch stops where the reference first fails
    size_t first = 0;
    while (first < c.rows.size() && c.rows[first].t < 0) ++first;
    size_t stop = first;
    while (stop < c.rows.size() && !c.rows[stop].err) ++stop;
    e.epoch = 0;
    e.second = c.rows.back().t * 60.0;
    e.third = 180 * 60.0;
    const int32_t room = QoAsMSGP4GridCount(e.epoch, e.second, e.third);
    std::vector<double> t(room), r(3 * room), v(3 * room);
    int32_t n = room;
    QoAsMSGP4Eval(&e, t.data(), r.data(), v.data(), &n, 0, err);
    EXPECT_EQ(n, static_cast<int32_t>(stop - first)) << c.name;
    EXPECT_EQ(err, stop < c.rows.size() ? QO_AS_ERR_SGP4 : 0u) << c.name;
  }
  EXPECT_GT(failedStates, 40);  // the two heavy-drag sets fail before and after the epoch
}

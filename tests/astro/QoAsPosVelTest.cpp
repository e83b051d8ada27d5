// Ephemeris interpolation: window, end and order rules, the environment settings, the
// acceleration variant, extraction over an interval, and values against scipy's
// BarycentricInterpolator (tests/data/astro/interp_reference.txt, tools/make_interp_reference.py),
// and the quick position of a table against the interpolator's own answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "astro/geometry/QoAsPosVel.h"
#include "astro/geometry/QoAsPosVelQuick.h"
#include "core/QoMMem.h"

namespace {

// The tests feed small tables, mostly with samples 10 s apart, to the interpolation routines and
// compare the answer, the returned index and the error code. Two environment variables,
// POSVELINTERP and POSVELEXTRAP, change the order and the reach beyond the ends. They are state
// shared by the whole process, so the fixture clears them before and after each test, and a change
// made inside a test must go through Env or Reset to take effect.
class PosVel : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // The variables are removed first and the module is reset afterwards, so it starts over from an
  // environment without them.
  static void Reset() {
    unsetenv("POSVELINTERP");
    unsetenv("POSVELEXTRAP");
    QoAsPosVelResetForTest();
  }
  // The 1 makes setenv replace an existing value. Only the named variable changes; one set earlier
  // stays until Reset.
  static void Env(const char* name, const char* value) {
    setenv(name, value, 1);
    QoAsPosVelResetForTest();
  }
};

std::vector<double> Times(int n) {
  std::vector<double> t;
  for (int i = 0; i < n; ++i) t.push_back(10.0 * i);
  return t;
}

// The samples whose values reach the answer: each sample in turn carries 1, the others 0.
std::vector<int> Window(double t, int count, int order, int cached) {
  // Interpolation is linear in the samples, so with sample k at 1 and the others at 0 the result
  // is the weight of sample k. At 45 s with order 3, samples 3 to 6 weigh -1/16, 9/16, 9/16 and
  // -1/16, and the others 0. The query must lie between samples, since on one only a single weight
  // is left.
  std::vector<double> times = Times(count);
  std::vector<int> used;
  for (int k = 0; k < count; ++k) {
    std::vector<double> p(3 * count, 0.0);
    p[3 * k] = 1.0;
    double out[3];
    QoErr err;
    QoAsPosVelInterp(t, times.data(), p.data(), nullptr, count, cached, order, out, nullptr, err);
    // The threshold separates a true weight from rounding noise.
    if (std::fabs(out[0]) > 1e-12) used.push_back(k);
  }
  return used;
}

// Both ends are included: Range(3, 6) is 3, 4, 5, 6.
std::vector<int> Range(int a, int b) {
  std::vector<int> r;
  for (int k = a; k <= b; ++k) r.push_back(k);
  return r;
}

// Order n reads n + 1 samples centred on the interval around t: 45 s lies between samples 4 and 5,
// so order 3 takes 3 to 6. Near an end the window slides inwards and keeps its size, and a table
// too short for the order is used whole. The cached index, even -1 or 10, must not change the
// result.
TEST_F(PosVel, WindowAndOrderRules) {
  struct Case {
    const char* what;
    // Null leaves the variable unset. Only a positive whole number counts: had 3x been read as 3,
    // the window would be 3 to 6 instead of the 2 to 7 of order 5.
    const char* posvelinterp;
    int count, order, cached;
    double t;
    std::vector<int> window;
  } cases[] = {
      {"order 3 around index 4", nullptr, 10, 3, 0, 45.0, Range(3, 6)},
      {"order 3 near the start", nullptr, 10, 3, 7, 5.0, Range(0, 3)},
      {"order 3 near the end", nullptr, 10, 3, -1, 85.0, Range(6, 9)},
      {"order 5 around index 4", nullptr, 10, 5, 10, 45.0, Range(2, 7)},
      {"two samples, order 7: a straight line", nullptr, 2, 7, 0, 4.0, Range(0, 1)},
      {"five samples, order 7: the whole table", nullptr, 5, 7, 4, 15.0, Range(0, 4)},
      {"POSVELINTERP 1 overrides order 7", "1", 10, 7, 0, 45.0, Range(4, 5)},
      {"POSVELINTERP 0 is ignored", "0", 10, 3, 0, 45.0, Range(3, 6)},
      {"POSVELINTERP abc is ignored", "abc", 10, 3, 0, 45.0, Range(3, 6)},
      {"POSVELINTERP -2 is ignored", "-2", 10, 3, 0, 45.0, Range(3, 6)},
      {"POSVELINTERP 3x is ignored", "3x", 10, 5, 0, 45.0, Range(2, 7)},
  };
  for (const Case& c : cases) {
    // A setting from the previous row would otherwise still be in force, so rows without one reset
    // explicitly.
    if (c.posvelinterp)
      Env("POSVELINTERP", c.posvelinterp);
    else
      Reset();
    EXPECT_EQ(Window(c.t, c.count, c.order, c.cached), c.window) << c.what;
    // the window the interpolation is said to read is the one it reads
    const std::vector<double> times = Times(c.count);
    // used is the order really applied, so the last index is first + used. Five samples with order
    // 7 give first 0 and used 4. The starting values are wrong on purpose, so an output left
    // unwritten shows up.
    int32_t first = -1, used = -1;
    bool copy = true;
    QoAsPosVelWindow(c.t, times.data(), c.count, c.cached, c.order, &first, &used, &copy);
    EXPECT_EQ(Range(first, first + used), c.window) << c.what;
    EXPECT_FALSE(copy) << c.what;
  }
}

TEST_F(PosVel, TheWindowSaysWhenNothingIsInterpolated) {
  const std::vector<double> times = Times(10);
  struct Case {
    double t;
    bool copy;
    // The index is that of the last sample not after t, held within the table: 31 s gives 3, -1 s
    // gives 0 and 95 s gives 9.
    int32_t index;
  } cases[] = {{30.0, true, 3}, {31.0, false, 3}, {-1.0, true, 0},
               {0.0, true, 0},  {90.0, true, 9},  {95.0, true, 9}};
  for (const Case& c : cases) {
    int32_t first = -1, used = -1;
    // Starting from the opposite of the expected flag proves that the call writes it.
    bool copy = !c.copy;
    EXPECT_EQ(QoAsPosVelWindow(c.t, times.data(), 10, 0, 5, &first, &used, &copy), c.index) << c.t;
    EXPECT_EQ(copy, c.copy) << c.t;
  }
  // within an extrapolation limit the last window's polynomial answers; beyond it, the state at
  // the limit does
  Env("POSVELEXTRAP", "20");
  int32_t first = -1, used = -1;
  bool copy = true;
  // The table ends at 90 s, so with a limit of 20 s, 95 s is within reach and uses the last six
  // samples, while 115 s is 25 s past the end.
  QoAsPosVelWindow(95.0, times.data(), 10, 0, 5, &first, &used, &copy);
  EXPECT_FALSE(copy);
  EXPECT_EQ(Range(first, first + used), Range(4, 9));
  QoAsPosVelWindow(115.0, times.data(), 10, 0, 5, &first, &used, &copy);
  EXPECT_TRUE(copy);
}

// The comparisons are exact, so a query on a sample must return the stored numbers and not a
// polynomial evaluated there, which could differ by rounding. The cached indices include -1 and
// 10, both outside the table.
TEST_F(PosVel, SampleTimesAreExactWhateverTheCachedIndex) {
  std::vector<double> t = Times(10), p, v;
  for (int i = 0; i < 10; ++i)
    for (int k = 0; k < 3; ++k) {
      p.push_back(std::sin(i + 0.3 * k) * 1e6);
      v.push_back(std::cos(i - k) * 1e3);
    }
  for (int s : {0, 4, 9})
    for (int cached : {-1, 0, 3, 8, 9, 10}) {
      double po[3], vo[3];
      QoErr err;
      int32_t i = QoAsPosVelInterp(t[s], t.data(), p.data(), v.data(), 10, cached, 5, po, vo, err);
      EXPECT_EQ(i, s);
      EXPECT_EQ(err, 0u);
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(po[k], p[3 * s + k]);
        EXPECT_EQ(vo[k], v[3 * s + k]);
      }
    }
}

// x = t^3 + 2, so that an extrapolated value differs from the end sample.
struct Cubic {
  // The times are initialised before the constructor body runs, which needs them to compute the
  // positions.
  std::vector<double> t = Times(10), p;
  Cubic() {
    for (double x : t)
      for (int k = 0; k < 3; ++k) p.push_back(Value(x) * (k + 1));
  }
  // Four samples determine a cubic, so order 3 reproduces this function outside the table too, and
  // the expected values need no reference file.
  static double Value(double x) { return x * x * x + 2.0; }
};

// With a limit of 5 s, a query at 100 s is answered at 95 s, giving 857377, where the end sample
// would give 729002. That difference tells a clamped extrapolation from a plain copy.
TEST_F(PosVel, EndsCopyOrExtrapolateWithinTheLimit) {
  Cubic c;
  struct Case {
    const char* extrap;
    double t;
    double expected;  // first component
    // 1021 marks a time before the first sample and 1022 one after the last. The position is
    // filled in beside either code, so both are checked.
    QoErr err;
  } cases[] = {
      {nullptr, -10.0, Cubic::Value(0), 1021},
      {nullptr, 100.0, Cubic::Value(90), 1022},
      {"60", -10.0, Cubic::Value(-10), 0},
      {"60", 130.0, Cubic::Value(130), 0},
      // beyond the limit: the state at the limit, and still the soft error
      {"5", -10.0, Cubic::Value(-5), 1021},
      {"5", 100.0, Cubic::Value(95), 1022},
      {"0", 100.0, Cubic::Value(90), 1022},
      // no limit at all: the end sample with the soft error, never states from inside the
      // table nor an extrapolation without end
      {"-50", 100.0, Cubic::Value(90), 1022},
      {"-50", -10.0, Cubic::Value(0), 1021},
      {"nan", 100.0, Cubic::Value(90), 1022},
      {"inf", 1e6, Cubic::Value(90), 1022},
      {"60s", 130.0, Cubic::Value(90), 1022},
  };
  for (const Case& k : cases) {
    if (k.extrap)
      Env("POSVELEXTRAP", k.extrap);
    else
      Reset();
    double out[3];
    QoErr err;
    QoAsPosVelInterp(k.t, c.t.data(), c.p.data(), nullptr, 10, 0, 3, out, nullptr, err);
    EXPECT_EQ(err, k.err) << k.t << " " << (k.extrap ? k.extrap : "-");
    // The tolerance is relative because the expected values run from 2 to over two million.
    EXPECT_NEAR(out[0], k.expected, 1e-6 * std::fabs(k.expected)) << k.t;
  }
}

TEST_F(PosVel, SingleSampleAndMissingInput) {
  double t = 5.0, p[3] = {1, 2, 3}, out[3];
  QoErr err;
  // With one sample there is nothing to interpolate, so its position is the answer at each time
  // and only the code tells whether the query was before, on or after it. The cached index 3 and
  // order 5 do not fit such a table and must do no harm.
  for (auto [time, code] : {std::pair{0.0, 1021u}, {5.0, 0u}, {9.0, 1022u}}) {
    // Cleared so that a value left by the previous round cannot pass the check.
    out[0] = 0;
    EXPECT_EQ(QoAsPosVelInterp(time, &t, p, nullptr, 1, 3, 5, out, nullptr, err), 0);
    EXPECT_EQ(err, code);
    EXPECT_EQ(out[0], 1.0);
  }
  QoAsPosVelInterp(5.0, &t, nullptr, nullptr, 1, 0, 5, out, nullptr, err);
  EXPECT_EQ(err, 1000u);
  QoAsPosVelInterp(5.0, &t, p, nullptr, 0, 0, 5, out, nullptr, err);
  EXPECT_EQ(err, 1000u);
}

// Sample lines build the table and other lines query it, so the file must list its samples before
// its queries.
TEST_F(PosVel, AgreesWithScipyBarycentric) {
  std::ifstream in(PYX_TEST_DATA_DIR "/astro/interp_reference.txt");
  ASSERT_TRUE(in) << "interp_reference.txt";
  std::vector<double> t, p;
  std::string line, kind;
  int queries = 0, hint = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    s >> kind;
    if (kind == "sample") {
      // A sample line carries the time followed by the three position components.
      double v[4];
      s >> v[0] >> v[1] >> v[2] >> v[3];
      t.push_back(v[0]);
      p.insert(p.end(), v + 1, v + 4);
      continue;
    }
    int order;
    double q, ref[3], out[3];
    s >> order >> q >> ref[0] >> ref[1] >> ref[2];
    QoErr err;
    // The index returned becomes the hint for the next query, the way a caller stepping through a
    // table would use it.
    hint = QoAsPosVelInterp(q, t.data(), p.data(), nullptr, static_cast<int32_t>(t.size()), hint,
                            order, out, nullptr, err);
    EXPECT_EQ(err, 0u);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], ref[k], 1e-7) << order << " " << q;
    ++queries;
  }
  // The count guards against a file that is cut short or holds no queries, where the loop would
  // otherwise check too little and still pass.
  EXPECT_EQ(queries, 92);
}

// p = (t^3, t^2, t) over order 3: velocity and acceleration are exact derivatives.
TEST_F(PosVel, AccelerationVariantDerivesWhatHasNoTable) {
  std::vector<double> t = Times(8), p, v, a;
  for (double x : t) {
    p.insert(p.end(), {x * x * x, x * x, x});
    v.insert(v.end(), {3 * x * x, 2 * x, 1});
    a.insert(a.end(), {6 * x, 2, 0});
  }
  // The flags say which tables are supplied and which results are asked for. A result asked for
  // without its table has to be derived: acceleration from the velocities where they exist, or
  // else from the positions alone.
  struct Case {
    bool velTable, accTable, askVel, askAcc;
  } cases[] = {{true, true, true, true},  {false, true, true, true},   {false, false, true, true},
               {true, false, true, true}, {false, false, false, true}, {false, false, true, false},
               {true, true, false, false}};
  // 25 s lies between samples, 40 s on one, and 0 and 70 s are the ends. A derivative is still
  // needed at the last three, where the position is simply a sample.
  for (double x : {25.0, 40.0, 0.0, 70.0}) {
    for (const Case& c : cases) {
      double po[3], vo[3], ao[3];
      QoErr err;
      QoAsPosVelAccInterp(x, t.data(), p.data(), c.velTable ? v.data() : nullptr,
                          c.accTable ? a.data() : nullptr, 8, 0, 3, po, c.askVel ? vo : nullptr,
                          c.askAcc ? ao : nullptr, err);
      EXPECT_EQ(err, 0u);
      const double ep[3] = {x * x * x, x * x, x}, ev[3] = {3 * x * x, 2 * x, 1},
                   ea[3] = {6 * x, 2, 0};
      for (int k = 0; k < 3; ++k) {
        // The tolerance grows with the value, since x cubed reaches 343000 at 70 s; the leading 1
        // keeps it above zero where the expected value is 0.
        EXPECT_NEAR(po[k], ep[k], 1e-8 * (1 + std::fabs(ep[k])));
        if (c.askVel) {
          EXPECT_NEAR(vo[k], ev[k], 1e-8 * (1 + std::fabs(ev[k]))) << x;
        }
        if (c.askAcc) {
          EXPECT_NEAR(ao[k], ea[k], 1e-7 * (1 + std::fabs(ea[k]))) << x;
        }
      }
    }
  }
  // beyond the end a derived velocity is that of the end sample, beside the soft error
  double po[3], vo[3];
  QoErr err;
  // The table ends at 70 s and no extrapolation is set, so the position is 343000 and the derived
  // velocity 3 * 70 * 70 = 14700.
  QoAsPosVelAccInterp(100.0, t.data(), p.data(), nullptr, nullptr, 8, 0, 3, po, vo, nullptr, err);
  EXPECT_EQ(err, 1022u);
  EXPECT_NEAR(po[0], 70.0 * 70 * 70, 1e-6);
  EXPECT_NEAR(vo[0], 3 * 70.0 * 70, 1e-6);
}

TEST_F(PosVel, ExtractCutsTheTableAndRespectsCapacity) {
  std::vector<double> t = Times(10), p;
  for (double x : t) p.insert(p.end(), {x, 2 * x, 3 * x});
  // to and po are pointers to pointers: null ones with a capacity of 0 make the call allocate
  // arrays, which the test then frees, while non-null ones are caller arrays holding cap samples.
  // n receives the number of samples.
  auto extract = [&](double a, double b, double** to, double** po, int32_t cap, int32_t& n) {
    const double iv[2] = {a, b};
    QoErr err;
    QoAsPosVelExtract(iv, t.data(), p.data(), nullptr, 10, 3, to, po, nullptr, cap, &n, err);
    return err;
  };
  // between two samples: both ends interpolated, nothing between
  double *to = nullptr, *po = nullptr;
  int32_t n = -1;
  EXPECT_EQ(extract(41.0, 44.0, &to, &po, 0, n), 0u);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(to[0], 41.0);
  EXPECT_EQ(to[1], 44.0);
  // Index 4 is the y component of the second sample: 2 * 44 = 88.
  EXPECT_NEAR(po[4], 88.0, 1e-9);
  QoErr fe;
  QoMMemFree(to, fe);
  QoMMemFree(po, fe);
  // the whole table: unchanged
  to = po = nullptr;
  // An interval reaching past both ends is cut to the table without an error, and the ten samples
  // come back exactly.
  EXPECT_EQ(extract(-5.0, 100.0, &to, &po, 0, n), 0u);
  ASSERT_EQ(n, 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(to[i], t[i]);
    EXPECT_EQ(po[3 * i + 2], p[3 * i + 2]);
  }
  QoMMemFree(to, fe);
  QoMMemFree(po, fe);
  // into caller arrays: a sample time at stop is not repeated
  std::vector<double> ct(4, -1.0), cp(12, -1.0);
  double *ctp = ct.data(), *cpp = cp.data();
  // The result is 15, 20 and 30 s. The stop falls on a sample and must appear once, so n is 3 and
  // not 4.
  EXPECT_EQ(extract(15.0, 30.0, &ctp, &cpp, 4, n), 0u);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(ct[1], 20.0);
  EXPECT_EQ(ct[2], 30.0);
  // too small: refused, the count needed answered, nothing written
  std::fill(ct.begin(), ct.end(), -1.0);
  std::fill(cp.begin(), cp.end(), -1.0);
  // The seven times are 5, 10, 20, 30, 40, 50 and 55 s. The count is answered even on refusal, so
  // a caller can supply larger arrays and try again.
  EXPECT_EQ(extract(5.0, 55.0, &ctp, &cpp, 4, n), 1001u);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(ct[0], -1.0);
  EXPECT_EQ(cp[0], -1.0);
  // nothing wanted, or an interval off the table
  EXPECT_EQ(extract(5.0, 55.0, &ctp, nullptr, 4, n), 1001u);
  // Unlike an overlapping interval, one wholly outside the table yields no samples, and the code
  // tells on which side it lies.
  EXPECT_EQ(extract(95.0, 99.0, &ctp, &cpp, 4, n), 1022u);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(extract(-9.0, -1.0, &ctp, &cpp, 4, n), 1021u);
}

TEST_F(PosVel, LinearVariantAndParameterAtPoint) {
  std::vector<double> t = Times(5), p;
  for (double x : t) p.insert(p.end(), {x * x, 0, 0});
  double out[3];
  QoErr err;
  // 25 lies between 20 and 30: the chord value
  int32_t k = QoAsPosVelLinInterp(25.0, t.data(), p.data(), nullptr, 5, out, nullptr, err);
  EXPECT_GT(k, 0);
  EXPECT_EQ(err, 0u);
  // Halfway between 400 and 900 the chord gives 650, where the parabola itself is 625, so this
  // tells linear interpolation from a higher order.
  EXPECT_DOUBLE_EQ(out[0], 650.0);
  // The sample at 30 s has index 3 counted from zero, and the answer is 4. Outside the table the
  // return value is -1, with the error code giving the side.
  EXPECT_EQ(QoAsPosVelLinInterp(30.0, t.data(), p.data(), nullptr, 5, out, nullptr, err), 4);
  EXPECT_EQ(out[0], 900.0);
  EXPECT_EQ(QoAsPosVelLinInterp(-1.0, t.data(), p.data(), nullptr, 5, out, nullptr, err), -1);
  EXPECT_EQ(err, 1021u);
  EXPECT_EQ(QoAsPosVelLinInterp(41.0, t.data(), p.data(), nullptr, 5, out, nullptr, err), -1);
  EXPECT_EQ(err, 1022u);
  // a path along x carrying its own time: the time at a point beside it
  std::vector<double> path;
  for (double x : t) path.insert(path.end(), {x * 100, 0, 0});
  const double pt[3] = {2250.0, 40.0, 0.0};
  // The point lies 40 beside the path, and only its position along the path counts: x = 2250 on a
  // path covering 100 per second gives 22.5 s.
  EXPECT_NEAR(QoAsPosVelParamAtPoint(pt, path.data(), t.data(), 5, err), 22.5, 1e-12);
  const double before[3] = {-500.0, 0.0, 0.0};
  // A point before the first sample is not held at the start: the first segment is extended
  // backwards, so x = -500 gives -5 s.
  EXPECT_NEAR(QoAsPosVelParamAtPoint(before, path.data(), t.data(), 5, err), -5.0, 1e-12);
  QoAsPosVelParamAtPoint(pt, nullptr, t.data(), 5, err);
  EXPECT_EQ(err, 1000u);
}

// The quick position of a table against the interpolator's own answer, bit for bit: inside the
// windows it answers, and it refuses every time the interpolator answers otherwise than by a
// window's polynomial (a sample, an end, coincident times, too long a window).
namespace quick {
// A circular orbit of 7178 km sampled at the given times (seconds), three rows a sample.
std::vector<double> Orbit(const std::vector<double>& times) {
  std::vector<double> p;
  const double a = 7178137.0, n = std::sqrt(3.986004418e14 / (a * a * a));
  for (double t : times) {
    const double u = n * (t - times[0]);
    p.push_back(a * std::cos(u));
    p.push_back(a * std::sin(u) * 0.57);
    p.push_back(a * std::sin(u) * 0.82);
  }
  return p;
}

struct Tally {
  int quick = 0, refused = 0;
};

// Asks both at every time with one kept record (as a search asks one table); each quick
// answer must be the interpolator's to the last bit, and a refusal is counted.
Tally Compare(const std::vector<double>& times, const std::vector<double>& pos, int order,
              const std::vector<double>& at, const std::string& label) {
  Tally n;
  QoTAsPosVelQuick q{};
  for (double t : at) {
    double want[3], got[3] = {0, 0, 0};
    QoErr e = 0;
    QoAsPosVelInterp(t, times.data(), pos.data(), nullptr, static_cast<int32_t>(times.size()), 0,
                     order, want, nullptr, e);
    if (!QoAsPosVelQuickPosition(q, t, times.data(), pos.data(), static_cast<int32_t>(times.size()),
                                 order, got)) {
      ++n.refused;
      continue;
    }
    ++n.quick;
    EXPECT_EQ(std::memcmp(want, got, sizeof want), 0)
        << label << " at " << t << ": " << want[0] - got[0] << " " << want[1] - got[1] << " "
        << want[2] - got[2];
  }
  return n;
}

std::vector<double> Regular(double start, double step, int count) {
  std::vector<double> t;
  for (int i = 0; i < count; ++i) t.push_back(start + step * i);
  return t;
}

TEST(PosVelQuickTest, AnswersTheInterpolatorsVeryNumbersInsideItsWindows) {
  unsetenv("POSVELINTERP");
  QoAsPosVelResetForTest();
  // a day of 60 s samples far from the time origin, as the state tables keep them
  const std::vector<double> times = Regular(-1.9e8, 60.0, 1441);
  const std::vector<double> pos = Orbit(times);
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> within(times.front(), times.back());
  std::vector<double> random(4000);
  for (double& t : random) t = within(rng);
  // random times, forward and backward (the kept window moves both ways)
  for (int order : {1, 3, 5, 7}) {
    const Tally n = Compare(times, pos, order, random, "random, order " + std::to_string(order));
    EXPECT_EQ(n.quick, 4000) << order;
    std::vector<double> back(random.rbegin(), random.rend());
    EXPECT_EQ(Compare(times, pos, order, back, "backward").quick, 4000) << order;
  }
  // every 10 s of the first hour: the samples themselves are copies, refused (one in six)
  const std::vector<double> tenths = Regular(times.front(), 10.0, 361);
  const Tally n = Compare(times, pos, 5, tenths, "10 s");
  EXPECT_EQ(n.refused, 61);
  EXPECT_EQ(n.quick, 300);
  // the ends and beyond them, and a window longer than the kept differences
  EXPECT_EQ(
      Compare(times, pos, 5, {times.front() - 1, times.back(), times.back() + 5}, "ends").refused,
      3);
  EXPECT_EQ(Compare(times, pos, QoTAsPosVelQuick::kMost, random, "long window").refused, 4000);
}

TEST(PosVelQuickTest, UnevenAndCoincidentTimesAndTheOrderSetting) {
  QoAsPosVelResetForTest();
  // uneven steps (a propagator's own), one pair of coincident samples at 1000 s
  std::vector<double> times;
  for (double t = 0; t < 3000; t += 37.0 + std::fmod(t, 23.0)) times.push_back(t);
  times.push_back(3000.0);
  std::vector<double> with = times;
  const auto at = std::lower_bound(with.begin(), with.end(), 1000.0);
  with.insert(at, {1000.0, 1000.0});
  const std::vector<double> pos = Orbit(times), posWith = Orbit(with);
  std::vector<double> ask;
  for (double t = 1.5; t < 2999; t += 7.25) ask.push_back(t);
  // the times that fall on a sample are copies of it
  const int onSamples = static_cast<int>(std::count_if(ask.begin(), ask.end(), [&](double t) {
    return std::binary_search(times.begin(), times.end(), t);
  }));
  const Tally uneven = Compare(times, pos, 5, ask, "uneven");
  EXPECT_EQ(uneven.refused, onSamples);
  EXPECT_GT(uneven.quick, 300);
  // the windows holding both coincident samples are refused, the others answered
  const Tally both = Compare(with, posWith, 5, ask, "coincident");
  EXPECT_GT(both.refused, 0);
  EXPECT_LT(both.refused, 60);
  EXPECT_EQ(both.quick + both.refused, static_cast<int>(ask.size()));
  // the environment's order replaces the caller's for both
  setenv("POSVELINTERP", "3", 1);
  QoAsPosVelResetForTest();
  EXPECT_EQ(Compare(times, pos, 7, ask, "POSVELINTERP=3").quick,
            static_cast<int>(ask.size()) - onSamples);
  unsetenv("POSVELINTERP");
  QoAsPosVelResetForTest();
}

}  // namespace quick

}  // namespace

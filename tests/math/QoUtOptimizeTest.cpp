/*
 * Checks searches over sampled curves: the lowest or highest point, the window around a minimum
 * below a threshold, the crossings of a threshold, and the signed margin to a range on a periodic
 * axis. Known functions are sampled and usually handed over again as the callback, so results can
 * be held against closed forms; a null callback leaves only interpolation of the samples. Results
 * come back through pointers and failures through err, where 55 stands for too few samples, 3 for
 * a bad input and 4 for a null output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "math/QoUtOptimize.h"

namespace {

// Passed as the user data of CallCounted. The count runs on over all calls that share the object,
// so a test that limits it needs a fresh one or must look before the next search.
struct Counted {
  double (*f)(double);
  int calls = 0;
};

double CallCounted(double x, void* ud) {
  auto* c = static_cast<Counted*>(ud);
  ++c->calls;
  return c->f(x);
}

double Parab(double x) { return (x - 2.3) * (x - 2.3); }
double Sin(double x) { return std::sin(x); }
// Its least value is -0.5 at 2.5, but at the whole numbers 2 and 3 it is 4 * 0.25 - 0.5 = 0.5, so
// samples one apart never show the sign change.
double Dip(double x) { return 4 * (x - 2.5) * (x - 2.5) - 0.5; }
// The same shape raised by 1: the least value 0.5 stays above a threshold of 0.
double Shallow(double x) { return 4 * (x - 2.5) * (x - 2.5) + 0.5; }

struct Samples {
  std::vector<double> x, y;
  Samples(double (*f)(double), double x0, double step, int n) {
    for (int i = 0; i < n; ++i) {
      // Each abscissa is computed from the index rather than by adding steps, so rounding does not
      // pile up along the table.
      x.push_back(x0 + i * step);
      y.push_back(f(x.back()));
    }
  }
  int n() const { return static_cast<int>(x.size()); }
};

TEST(OptimizeExtremum, ParabolaIsExactAfterOneEvaluation) {
  Samples s(Parab, 0, 1, 6);
  Counted c{Parab};
  double bx = 0, by = 0;
  QoErr err = 9;
  QoUtOptimizeFindExtremum(s.x.data(), s.y.data(), s.n(), QO_OPT_MINIMUM, CallCounted, &c, 2, &bx,
                           &by, err);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(bx, 2.3, 1e-12);
  EXPECT_NEAR(by, 0.0, 1e-20);
  // A parabola is fixed by three samples, so the interpolated minimum is already the true one and
  // a single call supplies its value.
  EXPECT_EQ(c.calls, 1);
  // the local searches underneath
  err = 0;
  // The samples are 5.29, 1.69, 0.09, 0.49 and so on: the first rise is met at index 3, and that
  // index is returned as the place where the next search starts.
  EXPECT_EQ(QoUtOptimizeLocalSearch(s.x.data(), s.y.data(), 6, QO_OPT_MINIMUM, CallCounted, &c, 2,
                                    nullptr, nullptr, nullptr, &bx, &by, err),
            3);
  // From there the samples only rise, so the lowest is the first one, 0.49 at x = 3, and the
  // search runs to its last index, 2.
  EXPECT_EQ(QoUtOptimizeLocalSearch(s.x.data() + 3, s.y.data() + 3, 3, QO_OPT_MINIMUM, CallCounted,
                                    &c, 2, nullptr, nullptr, nullptr, &bx, &by, err),
            2);
  EXPECT_EQ(bx, 3.0);
  EXPECT_NEAR(by, 0.49, 1e-15);
  EXPECT_EQ(err, 0u);
}

TEST(OptimizeExtremum, MaximumWithAndWithoutCallback) {
  Samples s(Sin, 0, 0.5, 13);
  double bx = 0, by = 0;
  QoErr err = 0;
  QoUtOptimizeFindExtremum(
      s.x.data(), s.y.data(), s.n(), QO_OPT_MAXIMUM, [](double x, void*) { return std::sin(x); },
      nullptr, 2, &bx, &by, err);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(bx, M_PI / 2, 1e-4);  // abscissa tolerance 0.005 of the local search
  // Near a peak the value errs by about half the square of the error in x: 1e-5 in x costs only
  // 5e-11 here, so this tolerance can be much tighter than the one above.
  EXPECT_NEAR(by, 1.0, 1e-9);
  // without a callback the samples are interpolated: close, not exact
  QoUtOptimizeFindExtremum(s.x.data(), s.y.data(), s.n(), QO_OPT_MAXIMUM, nullptr, nullptr, 4, &bx,
                           &by, err);
  EXPECT_NEAR(bx, M_PI / 2, 0.01);
  EXPECT_NEAR(by, 1.0, 1e-3);
  // the minimum over the same samples: sin has its minimum at 3 pi / 2
  QoUtOptimizeFindExtremum(
      s.x.data(), s.y.data(), s.n(), QO_OPT_MINIMUM, [](double x, void*) { return std::sin(x); },
      nullptr, 2, &bx, &by, err);
  EXPECT_NEAR(bx, 1.5 * M_PI, 1e-4);
  EXPECT_NEAR(by, -1.0, 1e-9);
}

TEST(OptimizeExtremum, FlatDataAndErrors) {
  double x[] = {0, 1, 2, 3}, y[] = {2, 2, 2, 2};
  double bx = 0, by = 0;
  QoErr err = 0;
  // Equal samples do not end the search, so it reaches the last index, and the point reported
  // moves along to x = 3 instead of staying at the first sample.
  EXPECT_EQ(QoUtOptimizeLocalSearch(x, y, 4, QO_OPT_MINIMUM, nullptr, nullptr, 1, nullptr, nullptr,
                                    nullptr, &bx, &by, err),
            3);
  EXPECT_EQ(bx, 3.0);
  QoUtOptimizeFindExtremum(x, y, 1, QO_OPT_MINIMUM, nullptr, nullptr, 1, &bx, &by, err);
  EXPECT_EQ(err, 55u);
  QoUtOptimizeFindExtremum(nullptr, y, 4, QO_OPT_MINIMUM, nullptr, nullptr, 1, &bx, &by, err);
  EXPECT_EQ(err, 3u);
  // Cleared by hand, so that the code checked next cannot be one left over from the call before.
  err = 0;
  double thr = 1;
  // A threshold asks for the window as well, so the null start and stop count as missing outputs.
  QoUtOptimizeLocalSearch(x, y, 4, QO_OPT_MINIMUM, nullptr, nullptr, 1, &thr, nullptr, nullptr, &bx,
                          &by, err);
  EXPECT_EQ(err, 4u);
  err = 0;
  double m = -1;
  // Index 3 is the last sample, with no neighbour to its right, and the data are flat; this must
  // still pass without an error.
  EXPECT_EQ(
      QoUtOptimizeRefineExtremum(x, y, 4, 3, QO_OPT_MINIMUM, nullptr, nullptr, 1, 0.1, &m, err),
      0.0);
  EXPECT_EQ(err, 0u);
  QoUtOptimizeRefineExtremum(x, y, 4, 1, QO_OPT_MINIMUM, nullptr, nullptr, 1, 0.1, nullptr, err);
  EXPECT_EQ(err, 4u);
}

// The whole search as the local searches make it, one after the other over all the samples.
void ByLocalSearches(const std::vector<double>& x, const std::vector<double>& y, int32_t mode,
                     QoTUtScalarFn fn, double& bx, double& by) {
  const int32_t n = static_cast<int32_t>(x.size());
  // Starting from the first sample means that a curve with nothing better keeps it.
  bx = x[0];
  by = y[0];
  int32_t start = 0;
  do {
    double lx = 0, ly = 0;
    QoErr err = 0;
    const int32_t step =
        QoUtOptimizeLocalSearch(x.data() + start, y.data() + start, n - start, mode, fn, nullptr, 0,
                                nullptr, nullptr, nullptr, &lx, &ly, err);
    // A fatal assertion leaves only the function it stands in and needs that function to return
    // void, which is why the point is handed back through bx and by.
    ASSERT_EQ(err, 0u);
    // The strict comparison keeps the earlier of two equal extremes. The results are later
    // compared exactly, so the other two routes must settle ties in the same way.
    if (mode == QO_OPT_MINIMUM ? ly < by : ly > by) bx = lx, by = ly;
    // Without this a search that does not advance would repeat for ever.
    if (step == 0) break;
    // The sample that ended one search also begins the next. The loop stops at n - 1, so each
    // search gets at least two samples.
    start += step;
  } while (start < n - 1);
}

// Samples given a run at a time find the point the local searches find over all of them, to
// the bit, whatever the runs; what is held stays the samples of one local search.
TEST(OptimizeExtremum, SamplesInRunsFindWhatTheWholeSearchFinds) {
  struct Curve {
    const char* name;
    QoTUtScalarFn fn;
  };
  // Each curve strains something else: many local extremes, ties everywhere, an extreme at the
  // very end of the table, jumps between samples, and dips of nearly equal depth only a few
  // samples wide.
  const Curve curves[] = {
      {"two tones", [](double t, void*) { return std::sin(t) + 0.3 * std::sin(7.3 * t); }},
      {"flat", [](double, void*) { return 2.0; }},
      {"rising", [](double t, void*) { return t * t; }},
      {"steps", [](double t, void*) { return std::floor(t / 3.0) * (std::fmod(t, 7) - 3.5); }},
      {"narrow dips", [](double t, void*) { return -std::exp(-50 * std::pow(std::sin(t), 2)); }},
  };
  // Of 4000 samples, runs of 3, 7 and 64 leave a shorter last run (1, 3 and 32 samples), and 5000
  // takes them all at once.
  const int32_t runs[] = {1, 2, 3, 7, 64, 5000};
  for (const Curve& c : curves) {
    std::vector<double> x, y;
    for (int32_t k = 0; k < 4000; ++k) {
      x.push_back(0.05 * k);
      y.push_back(c.fn(x.back(), nullptr));
    }
    for (int32_t mode : {QO_OPT_MINIMUM, QO_OPT_MAXIMUM}) {
      double wx = 0, wy = 0;
      ByLocalSearches(x, y, mode, c.fn, wx, wy);
      for (int32_t run : runs) {
        SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode) + " runs of " +
                     std::to_string(run));
        QoUtExtremumStream stream(mode, c.fn, nullptr);
        size_t held = 0;
        for (size_t at = 0; at < x.size(); at += static_cast<size_t>(run)) {
          // The template argument is spelled out because run is an int32_t and the remainder a
          // size_t, which std::min would not accept together.
          const int32_t k = static_cast<int32_t>(std::min<size_t>(run, x.size() - at));
          stream.Add(x.data() + at, y.data() + at, k);
          held = std::max(held, stream.Bytes());
        }
        double bx = 0, by = 0;
        QoErr err = 9;
        // The last local search may still be open after the final Add, so the point is read only
        // after Finish. The 9 in err must be overwritten even on success.
        stream.Finish(&bx, &by, err);
        EXPECT_EQ(err, 0u);
        EXPECT_EQ(bx, wx);
        EXPECT_EQ(by, wy);
        // a flat or rising curve is one local search over every sample: still not held whole
        if (run < 100) {
          EXPECT_LT(held, 16 * sizeof(double) * (4096 + 2 * 100));
        }
      }
      // the whole search gives the same point
      double bx = 0, by = 0;
      QoErr err = 9;
      // The order is 2 here and 0 in the reference, yet the points must agree exactly: with a
      // callback given, the order must not influence the result.
      QoUtOptimizeFindExtremum(x.data(), y.data(), static_cast<int32_t>(x.size()), mode, c.fn,
                               nullptr, 2, &bx, &by, err);
      EXPECT_EQ(err, 0u);
      EXPECT_EQ(bx, wx);
      EXPECT_EQ(by, wy);
    }
  }
  // fewer than two samples: the whole search's refusal
  QoUtExtremumStream one(QO_OPT_MINIMUM, curves[0].fn, nullptr);
  const double x0 = 0, y0 = 0;
  one.Add(&x0, &y0, 1);
  double bx = 0, by = 0;
  QoErr err = 0;
  // Add has no error argument, so too short a stream is reported only here.
  one.Finish(&bx, &by, err);
  EXPECT_EQ(err, 55u);
}

TEST(OptimizeWindow, BelowThresholdAroundMinimum) {
  Samples s(Parab, 0, 1, 6);
  Counted c{Parab};
  // The edges are 2.3 - sqrt(thr) and 2.3 + sqrt(thr), cut to the sampled range 0 to 5: a
  // threshold of 4 gives 0.3 and 4.3, while 10 would give -0.86 and 5.46 and so ends at the first
  // and last samples.
  struct Case {
    double thr, start, stop;
  } cases[] = {
      {1.0, 1.3, 3.3},   // both edges refined through the function
      {10.0, 0.0, 5.0},  // below from the first sample to the last
      {-1.0, 5.0, 5.0},  // the minimum is not below: both ends stay at the last sample
      {4.0, 0.3, 4.3},
  };
  for (const auto& k : cases) {
    double start = -9, stop = -9, bx = 0, by = 0;
    QoErr err = 0;
    // With a threshold of 4 the window closes at 4.3, beyond the sample at 3 where the search for
    // the minimum alone already stops.
    QoUtOptimizeLocalSearch(s.x.data(), s.y.data(), s.n(), QO_OPT_MINIMUM, CallCounted, &c, 2,
                            &k.thr, &start, &stop, &bx, &by, err);
    EXPECT_EQ(err, 0u);
    EXPECT_NEAR(start, k.start, 1e-7) << k.thr;
    EXPECT_NEAR(stop, k.stop, 1e-7) << k.thr;
  }
}

TEST(OptimizeCrossings, SineThroughHalf) {
  Samples s(Sin, 0, 1, 7);
  double thr = 0.5, xs[4];
  int32_t dirs[4], count = -1;
  QoErr err = 9;
  // The return value is 1 for a search that was carried out, not the number of crossings, which
  // goes to count. Indices 0 and 6 bound the search, and the 4 after them is the room in xs and
  // dirs.
  EXPECT_EQ(QoUtOptimizeFindCrossings(
                s.x.data(), s.y.data(), s.n(), 0, 6, 4, [](double x, void*) { return std::sin(x); },
                nullptr, 2, &thr, 1e-12, 1e-12, &count, xs, dirs, err),
            1);
  EXPECT_EQ(err, 0u);
  // Fatal, because the lines below read entries that are filled only when two crossings were
  // found.
  ASSERT_EQ(count, 2);
  EXPECT_NEAR(xs[0], M_PI / 6, 1e-10);
  EXPECT_EQ(dirs[0], 1);
  EXPECT_NEAR(xs[1], 5 * M_PI / 6, 1e-10);
  EXPECT_EQ(dirs[1], -1);
}

// Every window order, the small ones and those beyond a dozen samples, finds the sine's
// crossings from either side of a sample, rising and falling, through the caller's function.
TEST(OptimizeCrossings, EveryOrderFindsTheRoot) {
  // The samples run from 0.3 to 14.8, which takes in pi, 2 pi, 3 pi and 4 pi but not 5 pi (15.7).
  Samples s(Sin, 0.3, 0.5, 30);
  for (int32_t order : {1, 2, 3, 5, 7, 8, 11, 16}) {
    int32_t brackets = 0;
    for (int32_t i = 0; i + 1 < s.n(); ++i) {
      const double thr = 0;
      if (!(s.y[i] * s.y[i + 1] < 0)) continue;
      ++brackets;
      QoErr err = 0;
      // A new counter for each bracket makes the limit of 50 calls apply to one refinement.
      Counted c{Sin};
      const double r = QoUtOptimizeRefineCrossing(s.x.data(), s.y.data(), s.n(), i, CallCounted, &c,
                                                  order, &thr, 1e-9, 1e-14, err);
      EXPECT_EQ(err, 0u);
      // Rounding finds the nearest multiple of pi without knowing which bracket this is. The two
      // checks after it pin down the right one, since a bracket 0.5 wide holds at most one
      // multiple.
      EXPECT_NEAR(r, M_PI * std::round(r / M_PI), 1e-9) << "order " << order << " bracket " << i;
      EXPECT_GE(r, s.x[i]) << order;
      EXPECT_LE(r, s.x[i + 1]) << order;
      EXPECT_LE(c.calls, 50) << order;
    }
    EXPECT_EQ(brackets, 4) << order;  // pi to 4 pi
  }
}

TEST(OptimizeCrossings, WithoutCallbackInterpolates) {
  double x[] = {0, 1, 2, 3, 4}, y[5];
  for (int i = 0; i < 5; ++i) y[i] = 2 * x[i] - 3;
  double thr = 0, xs[2];
  int32_t dirs[2], count = 0;
  QoErr err = 0;
  QoUtOptimizeFindCrossings(x, y, 5, 0, 4, 2, nullptr, nullptr, 2, &thr, 1e-9, 1e-9, &count, xs,
                            dirs, err);
  ASSERT_EQ(count, 1);
  EXPECT_NEAR(xs[0], 1.5, 1e-14);
  EXPECT_EQ(dirs[0], 1);
  // order 1: the line through the bracket
  double y2[] = {1, 2, 4, 8, 16};
  // Between 4 at x = 2 and 8 at x = 3 the line reaches 5 after a quarter of the step, at 2.25.
  thr = 5;
  QoUtOptimizeFindCrossings(x, y2, 5, 0, 4, 2, nullptr, nullptr, 1, &thr, 1e-9, 1e-9, &count, xs,
                            dirs, err);
  ASSERT_EQ(count, 1);
  EXPECT_NEAR(xs[0], 2.25, 1e-14);
  // the refinement alone: inverse interpolation of the window in one step
  QoErr e2 = 0;
  thr = 0.2;
  EXPECT_NEAR(QoUtOptimizeRefineCrossing(x, y, 5, 1, nullptr, nullptr, 2, &thr, 1e-9, 1e-9, e2),
              1.6, 1e-12);
  EXPECT_EQ(e2, 0u);
  // the answer always lies in the bracket, whatever the window's shape
  double yq[] = {0, 1, 1.1, 10, 11};
  thr = 1.05;
  // Seen as x over y, the nodes 0, 1, 1.1, 10 and 11 are very unevenly spaced, and a polynomial of
  // higher order can overshoot between such nodes. The result must still lie between the bracket's
  // ends, x = 1 and x = 2.
  for (int order = 1; order <= 4; ++order) {
    double r =
        QoUtOptimizeRefineCrossing(x, yq, 5, 1, nullptr, nullptr, order, &thr, 1e-9, 1e-9, e2);
    EXPECT_GE(r, 1.0) << order;
    EXPECT_LE(r, 2.0) << order;
  }
  // not bracketed at all: the midpoint, never an abscissa outside the samples
  thr = 50;
  EXPECT_EQ(QoUtOptimizeRefineCrossing(x, yq, 5, 1, nullptr, nullptr, 1, &thr, 1e-9, 1e-9, e2),
            1.5);
}

TEST(OptimizeCrossings, DipBetweenSamples) {
  Samples s(Dip, 0, 1, 6);  // every sample above 0
  for (double v : s.y) ASSERT_GT(v, 0.0);
  Counted c{Dip};
  double thr = 0, xs[4];
  int32_t dirs[4], count = 0;
  QoErr err = 0;
  // No pair of samples changes sign, so the crossings can be found only by refining the local
  // minimum between the equal samples at 2 and 3 and then searching on both sides of it.
  QoUtOptimizeFindCrossings(s.x.data(), s.y.data(), s.n(), 0, 5, 4, CallCounted, &c, 2, &thr, 1e-10,
                            1e-12, &count, xs, dirs, err);
  EXPECT_EQ(err, 0u);
  ASSERT_EQ(count, 2);
  // The dip is zero where 4 h^2 = 0.5, at the distance h from its middle.
  double h = std::sqrt(0.125);
  EXPECT_NEAR(xs[0], 2.5 - h, 1e-9);
  EXPECT_EQ(dirs[0], -1);
  EXPECT_NEAR(xs[1], 2.5 + h, 1e-9);
  EXPECT_EQ(dirs[1], 1);
  // room for one result only: never one past the caller's capacity
  double one[2] = {0, -77};
  // The -77 marks the second slots. One dip yields two crossings, so the room has to be checked
  // before the second of the pair is stored, not just once per dip.
  int32_t oneDir[2] = {0, -77};
  QoUtOptimizeFindCrossings(s.x.data(), s.y.data(), s.n(), 0, 5, 1, CallCounted, &c, 2, &thr, 1e-10,
                            1e-12, &count, one, oneDir, err);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(one[1], -77.0);
  EXPECT_EQ(oneDir[1], -77);
  // a local minimum that stays above yields nothing
  Samples t(Shallow, 0, 1, 6);
  Counted d{Shallow};
  // The count still holds 1 from the call before, so the search must write the 0 itself.
  QoUtOptimizeFindCrossings(t.x.data(), t.y.data(), t.n(), 0, 5, 4, CallCounted, &d, 2, &thr, 1e-10,
                            1e-12, &count, xs, dirs, err);
  EXPECT_EQ(count, 0);
}

TEST(OptimizeCrossings, BumpBetweenSamples) {
  double x[6], y[6];
  for (int i = 0; i < 6; ++i) {
    x[i] = i;
    // The mirrored dip: every sample lies below 0, with a hidden peak of 0.5 at 2.5, so the upward
    // crossing comes first.
    y[i] = -Dip(i);
  }
  double thr = 0, xs[4];
  int32_t dirs[4], count = 0;
  QoErr err = 0;
  QoUtOptimizeFindCrossings(
      x, y, 6, 0, 5, 4, [](double v, void*) { return -Dip(v); }, nullptr, 2, &thr, 1e-10, 1e-12,
      &count, xs, dirs, err);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(dirs[0], 1);
  EXPECT_EQ(dirs[1], -1);
  EXPECT_NEAR(xs[0], 2.5 - std::sqrt(0.125), 1e-9);
}

TEST(OptimizeCrossings, SamplesOnTheThreshold) {
  double thr = 0, xs[8];
  int32_t dirs[8], count = 0;
  QoErr err = 0;
  // Sample i lies at x = i, and first and last limit the search by index: in {0, 1, -1} with last
  // = 1 the crossing between samples 1 and 2 is not reported.
  struct Case {
    std::vector<double> y;
    int32_t first, last;
    std::vector<double> wantX;
    std::vector<int32_t> wantDir;
  } cases[] = {
      {{0, 1, 2, -1}, 0, 3, {0, 2 + 2.0 / 3}, {1, -1}},  // first sample on it: direction from next
      {{0, -1}, 0, 1, {0}, {-1}},                        // two samples: ends there
      {{0, 1, -1}, 0, 1, {0}, {1}},                      // last = first + 1: ends there
      {{1, 2, 0}, 0, 2, {2}, {-1}},                      // last sample on it ends the search
      {{1, 0, -1, 1}, 0, 3, {1, 2.5}, {-1, 1}},          // passes through a sample
      {{1, 0, 1, 2}, 0, 3, {1, 1}, {-1, 1}},             // a touch: down and up, once each
      {{1, 0, 0, 0, 2, -2}, 0, 5, {1, 3, 4.5}, {-1, 1, -1}},  // along the threshold and back
  };
  for (const auto& c : cases) {
    int n = static_cast<int>(c.y.size());
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) x[i] = i;
    // With order 1 and no callback a crossing lies on the straight line between two samples: from
    // 2 down to -1 the zero comes after two thirds of the step, at 2 + 2/3.
    QoUtOptimizeFindCrossings(x.data(), c.y.data(), n, c.first, c.last, 8, nullptr, nullptr, 1,
                              &thr, 1e-9, 1e-9, &count, xs, dirs, err);
    EXPECT_EQ(err, 0u);
    ASSERT_EQ(count, static_cast<int32_t>(c.wantX.size())) << c.y.size() << " " << c.y[1];
    for (int k = 0; k < count; ++k) {
      EXPECT_NEAR(xs[k], c.wantX[k], 1e-12) << k;
      EXPECT_EQ(dirs[k], c.wantDir[k]) << k;
    }
  }
}

TEST(OptimizeCrossings, ArgumentErrors) {
  double x[] = {0, 1}, y[] = {1, -1}, thr = 0, xs[2];
  int32_t dirs[2], count = 0;
  QoErr err = 0;
  EXPECT_EQ(QoUtOptimizeFindCrossings(x, y, 1, 0, 0, 2, nullptr, nullptr, 1, &thr, 1e-9, 1e-9,
                                      &count, xs, dirs, err),
            0);
  EXPECT_EQ(err, 55u);
  // Two zero tolerances are refused with 3. The next call has one positive tolerance and a null
  // output, and gets 4.
  QoUtOptimizeFindCrossings(x, y, 2, 0, 1, 2, nullptr, nullptr, 1, &thr, 0, 0, &count, xs, dirs,
                            err);
  EXPECT_EQ(err, 3u);
  QoUtOptimizeFindCrossings(x, y, 2, 0, 1, 2, nullptr, nullptr, 1, &thr, 1, 0, &count, nullptr,
                            dirs, err);
  EXPECT_EQ(err, 4u);
  err = 0;
  QoUtOptimizeRefineCrossing(x, y, 2, 0, nullptr, nullptr, 1, &thr, 0, 0, err);
  EXPECT_EQ(err, 3u);
  err = 0;
  QoUtOptimizeRefineCrossing(x, y, 1, 0, nullptr, nullptr, 1, &thr, 1, 0, err);
  EXPECT_EQ(err, 55u);
}

TEST(WrapRangeMargin, PeriodicAxis) {
  // The wanted margin is the smaller of v - c and d - v, with v moved by whole turns of 360 to
  // where this is largest: positive inside the range, negative outside. So 355 counts as -5 and
  // gives min(5, 15) = 5, and 190 counts as -170 and gives -160. With c = 10 above d = -10 both 0
  // and 180 come out negative, so swapped limits do not select the arc the other way round.
  struct Case {
    double c, d, v, want;
  } cases[] = {{-10, 10, 5, 5},    {-10, 10, 355, 5}, {-10, 10, 20, -10},  {-10, 10, 190, -160},
               {-10, 10, -715, 5}, {10, -10, 0, -10}, {10, -10, 180, -190}};
  for (const auto& c : cases)
    EXPECT_NEAR(QoUtWrapRangeMargin(0, 360, c.c, c.d, c.v), c.want, 1e-12) << c.v;
}

}  // namespace

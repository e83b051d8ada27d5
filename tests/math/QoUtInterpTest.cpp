#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "math/QoUtInterp.h"

namespace {

TEST(InterpLinear, MeanOnCoincidentAndExtrapolation) {
  double out = 0;
  QoErr err = 9;
  QoUtInterpLinear(3.0, 1.0, 10.0, 2.0, 20.0, &out, err);
  EXPECT_EQ(err, 0u);
  EXPECT_DOUBLE_EQ(out, 30.0);
  QoUtInterpLinear(5.0, 1.0, 10.0, 1.0, 20.0, &out, err);
  EXPECT_EQ(err, 29u);
  EXPECT_DOUBLE_EQ(out, 15.0);
  QoUtInterpLinear(5.0, 1.0, 10.0, 2.0, 20.0, nullptr, err);
  EXPECT_EQ(err, 4u);
  double f1[3] = {0, 1, 2}, f2[3] = {2, 3, 4}, o[3];
  QoUtInterpLinearVec(0.5, 0, f1, 1, f2, o, err);
  EXPECT_EQ(o[0], 1.0);
  EXPECT_EQ(o[2], 3.0);
  QoUtInterpLinear2(0.25, 0, f1, 1, f2, o, err);
  EXPECT_EQ(o[1], 1.5);
  QoUtInterpLinearN(1.0, 0, f1, 1, nullptr, 3, o, err);
  EXPECT_EQ(err, 3u);
  QoUtInterpLinearN(1.0, 0, f1, 1, f2, 3, nullptr, err);
  EXPECT_EQ(err, 4u);
}

TEST(InterpQuadratic, ExactAndFallbacks) {
  auto f = [](double x) { return 2 * x * x - 3 * x + 1; };
  double out = 0;
  QoErr err = 9;
  QoUtInterpQuadratic(1.7, 0, f(0), 1, f(1), 3, f(3), &out, err);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(out, f(1.7), 1e-12);
  // x1 = x2 = x3: mean of the three
  QoUtInterpQuadratic(9, 1, 3, 1, 6, 1, 9, &out, err);
  EXPECT_EQ(err, 29u);
  EXPECT_NEAR(out, 6.0, 1e-15);
  // x1 = x2: (1, 4) merged, linear with (3, 8)
  QoUtInterpQuadratic(2, 1, 3, 1, 5, 3, 8, &out, err);
  EXPECT_EQ(err, 29u);
  EXPECT_DOUBLE_EQ(out, 6.0);
  // x1 = x3: (1, 2) merged, linear with the middle point (2, 4)
  QoUtInterpQuadratic(3, 1, 1, 2, 4, 1, 3, &out, err);
  EXPECT_EQ(err, 29u);
  EXPECT_DOUBLE_EQ(out, 6.0);
  // x2 = x3
  QoUtInterpQuadratic(0.5, 0, 0, 1, 1, 1, 3, &out, err);
  EXPECT_EQ(err, 29u);
  EXPECT_DOUBLE_EQ(out, 1.0);
  double a[2] = {0, 1}, b[2] = {1, 2}, c[2] = {4, 5}, o[2];
  QoUtInterpQuadratic2(1.5, 0, a, 1, b, 2, c, o, err);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(o[0], 2.25, 1e-14);
  EXPECT_NEAR(o[1], 3.25, 1e-14);
  std::vector<double> n1(5, 1.0), n2(5, 2.0), n3(5, 3.0), on(5);
  QoUtInterpQuadraticN(4, 1, n1.data(), 1, n2.data(), 3, n3.data(), 5, on.data(), err);
  EXPECT_EQ(err, 29u);
  EXPECT_DOUBLE_EQ(on[4], 3.75);  // (1, 1.5) to (3, 3) at 4
  QoUtInterpQuadraticVec(4, 1, n1.data(), 1, n2.data(), 3, n3.data(), nullptr, err);
  EXPECT_EQ(err, 4u);
}

double Cubic(double x) { return x * x * x - 2 * x + 1; }

TEST(InterpLagrange, ExactForPolynomialsWithReuse) {
  const double xs[] = {-1, 0, 1.5, 3};
  double vals[8];
  for (int j = 0; j < 4; ++j) {
    vals[2 * j] = Cubic(xs[j]);
    vals[2 * j + 1] = 5.0;
  }
  double out[2];
  QoErr err = 9;
  QoUtInterpLagrange(0.7, xs, vals, 3, 2, 1, out, err);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(out[0], Cubic(0.7), 1e-12);
  EXPECT_NEAR(out[1], 5.0, 1e-12);
  // reuse of the weights with another value array
  double sq[4];
  for (int j = 0; j < 4; ++j) sq[j] = xs[j] * xs[j];
  QoUtInterpLagrange(12345.0, nullptr, sq, 3, 1, 0, out, err);
  EXPECT_NEAR(out[0], 0.49, 1e-12);
  // order 0: the single sample
  double one = 42;
  QoUtInterpLagrange(7.0, xs, &one, 0, 1, 1, out, err);
  EXPECT_EQ(out[0], 42.0);
}

TEST(InterpLagrange, CoincidentAbscissaeAreMergedNotDividedByZero) {
  const double xs[] = {0, 1, 1, 2};
  const double ys[] = {0, 1, 3, 4};  // merged node (1, 2): the line y = 2x
  double out = 0;
  QoErr err = 0;
  QoUtInterpLagrange(0.5, xs, ys, 3, 1, 1, &out, err);
  EXPECT_EQ(err, 29u);
  EXPECT_NEAR(out, 1.0, 1e-12);
  double d1 = 0, d2 = 7;
  QoUtInterpLagrangeDeriv(0.5, xs, ys, 3, 1, 1, &out, &d1, &d2, err);
  EXPECT_EQ(err, 29u);
  EXPECT_NEAR(out, 1.0, 1e-12);
  EXPECT_NEAR(d1, 2.0, 1e-12);
  EXPECT_NEAR(d2, 0.0, 1e-12);
}

// Weights kept from state to state are the very ones the products give: a report every 10 s
// over a table every 60 s meets six places between nodes and computes those six alone; an
// irregular table meets none twice; two tables in turn keep both their spacings.
TEST(InterpLagrange, WeightsKeptFromStateToStateAreTheVeryOnes) {
  auto table = [](double step, double jitter, std::vector<double>& a, std::vector<double>& v) {
    for (int i = 0; i < 200; ++i) {
      a.push_back(86400.0 + step * i + jitter * std::sin(1.7 * i));
      v.insert(v.end(), {std::sin(0.01 * i), std::cos(0.02 * i) * 7e6, 1e3 * i});
    }
  };
  std::vector<double> reg, regV, odd, oddV, half, halfV;
  table(60.0, 0.0, reg, regV);
  table(60.0, 0.37, odd, oddV);
  table(30.0, 0.0, half, halfV);
  // the reference: the derivative routine's values, whose weights are computed every time
  auto same = [](const std::vector<double>& a, const std::vector<double>& v, double step,
                 double x) {
    const int s = std::max(0, static_cast<int>((x - 86400.0) / step) - 2);
    double got[3], want[3], d1[3];
    QoErr e = 0;
    QoUtInterpLagrange(x, a.data() + s, v.data() + 3 * s, 5, 3, 1, got, e);
    QoUtInterpLagrangeDeriv(x, a.data() + s, v.data() + 3 * s, 5, 3, 1, want, d1, nullptr, e);
    return std::memcmp(got, want, sizeof got) == 0;
  };
  struct Case {
    const char* name;
    const std::vector<double>* a;
    const std::vector<double>* v;
    double step;
    const std::vector<double>* a2;  // a second table asked in turn, or null
    const std::vector<double>* v2;
    int64_t reused;  // -1: some
  } cases[] = {{"a regular table", &reg, &regV, 60.0, nullptr, nullptr, 600 - 6},
               {"an irregular table", &odd, &oddV, 60.0, nullptr, nullptr, 0},
               {"two spacings in turn", &reg, &regV, 60.0, &half, &halfV, -1}};
  for (const Case& c : cases) {
    QoUtInterpResetForTest();
    int differ = 0;
    for (int k = 0; k < 600; ++k) {
      const double x = 86400.0 + 120.0 + 10.0 * k + (c.a == &odd ? 0.013 : 0.0);
      if (!same(*c.a, *c.v, c.step, x)) ++differ;
      if (c.a2 && !same(*c.a2, *c.v2, 30.0, 86400.0 + 60.0 + 5.0 * k)) ++differ;
    }
    EXPECT_EQ(differ, 0) << c.name;
    if (c.reused >= 0)
      EXPECT_EQ(QoUtInterpWeightsReused(), c.reused) << c.name;
    else
      EXPECT_GT(QoUtInterpWeightsReused(), 600) << c.name;
  }
  QoUtInterpResetForTest();
}

// Rows of a window at many points: the very bits of QoUtInterpLagrange point by point (the
// positions with their weights computed, the velocities with the same weights), the weights of
// places met again reused as it reuses them, and nothing written where it would not keep them.
TEST(InterpLagrange, RowsOfAWindowGiveThePointByPointBits) {
  std::vector<double> a, pos, vel;
  for (int i = 0; i < 40; ++i) {
    a.push_back(86400.0 + 60.0 * i);
    pos.insert(pos.end(), {7e6 * std::cos(1e-3 * 60 * i), 7e6 * std::sin(1e-3 * 60 * i), 3e3 * i});
    vel.insert(vel.end(), {-7e3 * std::sin(0.06 * i), 7e3 * std::cos(0.06 * i), 50.0});
  }
  struct Case {
    const char* name;
    int32_t first, order;
    double from, step;
    int32_t m;
  } cases[] = {{"six places of a 60 s table", 10, 7, 86400.0 + 60.0 * 13 + 10.0, 10.0, 5},
               {"the same places a window on", 11, 7, 86400.0 + 60.0 * 14 + 10.0, 10.0, 5},
               {"odd places, a low order", 3, 3, 86400.0 + 60.0 * 4 + 0.37, 7.3, 8},
               {"one point", 20, 5, 86400.0 + 60.0 * 22 + 1e-3, 1.0, 1}};
  QoUtInterpResetForTest();
  int64_t reusedBefore = 0;
  for (const Case& c : cases) {
    std::vector<double> xs, gotP(3 * size_t(c.m)), gotV(3 * size_t(c.m));
    for (int32_t k = 0; k < c.m; ++k) xs.push_back(c.from + c.step * k);
    const size_t o = 3 * size_t(c.first);
    const double* tables[2] = {pos.data() + o, vel.data() + o};
    double* outs[2] = {gotP.data(), gotV.data()};
    ASSERT_TRUE(
        QoUtInterpLagrangeRows3(xs.data(), c.m, a.data() + c.first, c.order, tables, outs, 2))
        << c.name;
    const int64_t reused = QoUtInterpWeightsReused() - reusedBefore;
    if (c.first == 11) {
      EXPECT_EQ(reused, c.m) << c.name << ": every place met before";
    }
    if (c.first == 10) {
      EXPECT_EQ(reused, 0) << c.name;
    }
    for (int32_t k = 0; k < c.m; ++k) {
      double p[3], v[3];
      QoErr e = 0;
      QoUtInterpLagrange(xs[size_t(k)], a.data() + c.first, tables[0], c.order, 3, 1, p, e);
      QoUtInterpLagrange(xs[size_t(k)], a.data() + c.first, tables[1], c.order, 3, 0, v, e);
      EXPECT_EQ(std::memcmp(p, &gotP[3 * size_t(k)], sizeof p), 0) << c.name << " " << k;
      EXPECT_EQ(std::memcmp(v, &gotV[3 * size_t(k)], sizeof v), 0) << c.name << " " << k;
    }
    reusedBefore = QoUtInterpWeightsReused();
  }
  // nodes that coincide and more nodes than are kept: refused, the outputs as they were
  const double twice[4] = {0.0, 1.0, 1.0, 2.0}, nine[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  const double values[27] = {};
  const double* one[1] = {values};
  double out[3] = {7, 7, 7};
  double* outs[1] = {out};
  const double x = 0.5;
  EXPECT_FALSE(QoUtInterpLagrangeRows3(&x, 1, twice, 3, one, outs, 1));
  EXPECT_FALSE(QoUtInterpLagrangeRows3(&x, 1, nine, 8, one, outs, 1));
  EXPECT_FALSE(QoUtInterpLagrangeRows3(&x, 0, nine, 3, one, outs, 1));
  EXPECT_EQ(out[0] + out[1] + out[2], 21.0);
  QoUtInterpResetForTest();
}

// An inverse interpolation's nodes are values met once: the road that neither looks its weights
// up nor keeps them gives the kept road's very bits, leaves the last call's weights for a call
// that reuses them, keeps nothing, and takes the kept road where nodes coincide or are too many.
TEST(InterpLagrange, NodesMetOnceGiveTheKeptRoadsBits) {
  struct Case {
    const char* name;
    std::vector<double> nodes, values;
    double x;
  } cases[] = {
      {"a crossing's values", {-0.31, -0.07, 0.12, 0.44}, {100.0, 110.0, 120.0, 130.0}, 0.0},
      {"falling values",
       {0.9, 0.5, 0.2, -0.1, -0.6, -0.8},
       {1e8, 1e8 + 60, 1e8 + 120, 1e8 + 180, 1e8 + 240, 1e8 + 300},
       0.0},
      {"a value on a node", {-1.0, 0.0, 2.0}, {5.0, 6.0, 7.0}, 0.0},
      {"two coincident nodes", {-1.0, 0.5, 0.5, 2.0}, {1.0, 2.0, 3.0, 4.0}, 0.25},
      {"more nodes than are kept",
       {-4.5, -3.5, -2.5, -1.5, -0.5, 0.5, 1.5, 2.5, 3.5},
       {1, 2, 3, 4, 5, 6, 7, 8, 9},
       0.1},
  };
  for (const Case& c : cases) {
    const int32_t order = static_cast<int32_t>(c.nodes.size()) - 1;
    QoUtInterpResetForTest();
    double kept = 0, once = 0;
    QoErr ke = 0, oe = 0;
    QoUtInterpLagrange(c.x, c.nodes.data(), c.values.data(), order, 1, 1, &kept, ke);
    QoUtInterpResetForTest();
    // the weights of an earlier call, to be reused after the road that keeps nothing
    const double a[3] = {0.0, 1.0, 2.0}, v[3] = {1.0, 3.0, 9.0};
    double before = 0, after = 0;
    QoErr e = 0;
    QoUtInterpLagrange(0.5, a, v, 2, 1, 1, &before, e);
    QoUtInterpLagrangeOnce(c.x, c.nodes.data(), c.values.data(), order, &once, oe);
    EXPECT_EQ(std::memcmp(&kept, &once, sizeof kept), 0) << c.name << ": " << kept << " " << once;
    EXPECT_EQ(oe, ke) << c.name;
    if (order + 1 <= 8 && ke == 0) {
      QoUtInterpLagrange(0.5, nullptr, v, 2, 1, 0, &after, e);
      EXPECT_EQ(after, before) << c.name << ": the last weights were left as they were";
      EXPECT_EQ(QoUtInterpWeightsReused(), 0) << c.name << ": nothing looked up";
    }
  }
  double out = 7;
  QoErr e = 0;
  QoUtInterpLagrangeOnce(0.0, nullptr, nullptr, 2, &out, e);
  EXPECT_EQ(out, 7);  // no values: nothing written
  QoUtInterpResetForTest();
}

TEST(InterpLagrangeDeriv, OffAndOnNodes) {
  const double xs[] = {-1, 0, 1.5, 3, 4};
  double vals[5];
  for (int j = 0; j < 5; ++j) vals[j] = Cubic(xs[j]);
  for (double x : {0.7, -0.5, 3.9, 0.0, 1.5, 4.0, 1.5 + 1e-9}) {
    double v = 0, d1 = 0, d2 = 0;
    QoErr err = 9;
    QoUtInterpLagrangeDeriv(x, xs, vals, 4, 1, 1, &v, &d1, &d2, err);
    EXPECT_EQ(err, 0u);
    EXPECT_NEAR(v, Cubic(x), 1e-11) << x;
    EXPECT_NEAR(d1, 3 * x * x - 2, 1e-8) << x;
    EXPECT_NEAR(d2, 6 * x, 1e-6) << x;
  }
  // only the first derivative, and the reuse of the weights
  double d1 = 0;
  QoErr err = 0;
  QoUtInterpLagrangeDeriv(2.0, xs, vals, 4, 1, 1, nullptr, &d1, nullptr, err);
  EXPECT_NEAR(d1, 10.0, 1e-10);
  double lin[5];
  for (int j = 0; j < 5; ++j) lin[j] = 3 * xs[j];
  QoUtInterpLagrangeDeriv(2.0, nullptr, lin, 4, 1, 0, nullptr, &d1, nullptr, err);
  EXPECT_NEAR(d1, 3.0, 1e-10);
}

TEST(InterpWindow, Placement) {
  double s[10 * 2];
  for (int i = 0; i < 20; ++i) s[i] = i;
  struct Case {
    int32_t i, n, order, wantStart, wantOrder;
    QoErr err;
  } cases[] = {
      {5, 10, 4, 3, 4, 0},   {0, 10, 4, 0, 4, 0}, {8, 10, 4, 5, 4, 0}, {9, 10, 4, 0, 0, 55},
      {3, 10, 12, 0, 9, 55}, {4, 10, 3, 3, 3, 0}, {1, 3, 5, 0, 2, 55},
  };
  for (const auto& c : cases) {
    int32_t order = c.order;
    QoErr err = 7;
    EXPECT_EQ(QoUtInterpWindowStart(s, c.i, c.n, 2, &order, nullptr, err), c.wantStart) << c.i;
    EXPECT_EQ(order, c.wantOrder) << c.i;
    EXPECT_EQ(err, c.err) << c.i;
  }
  double dest[10] = {};
  int32_t order = 2;
  QoErr err = 0;
  EXPECT_EQ(QoUtInterpWindowStart(s, 6, 10, 2, &order, dest, err), 5);
  EXPECT_EQ(dest[0], 10.0);
  EXPECT_EQ(dest[5], 15.0);
}

TEST(InterpAngle, ShortArc) {
  QoErr err = 9;
  EXPECT_NEAR(QoUtInterpAngle(3.0, -3.0, 0.5, err), M_PI, 1e-12);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(QoUtInterpAngle(-3.0, 3.0, 0.5, err), M_PI, 1e-12);
  EXPECT_NEAR(QoUtInterpAngle(-0.5, 0.5, 0.25, err), -0.25, 1e-15);
  // past pi wraps to the negative side
  double r = QoUtInterpAngle(3.0, -3.0, 0.75, err);
  EXPECT_NEAR(r, 3.0 + 0.75 * (2 * M_PI - 6.0) - 2 * M_PI, 1e-12);
}

TEST(InterpTriangle, PlaneThroughCornersForAnyTriangle) {
  auto f = [](double x, double y) { return 3 + 2 * x - 5 * y; };
  struct Tri {
    double p1[2], p2[2], p3[2];
  } tris[] = {
      {{0, 0}, {1, 0}, {0, 1}},    // grid half-cell
      {{0, 0}, {2, 0}, {0, 1}},    // legs in a whole ratio
      {{1, 1}, {3, 2}, {-1, 5}},   // general
      {{0, 0}, {1, 1}, {-1, 1}},   // equal legs off the axes
      {{0, 0}, {4, 0}, {2, 0.5}},  // 4 mod 2.06 is not 0, but also not axis-aligned
  };
  for (const auto& t : tris) {
    double p[2] = {(t.p1[0] + t.p2[0] + t.p3[0]) / 3 + 0.1, (t.p1[1] + t.p2[1] + t.p3[1]) / 3};
    double out = 0;
    QoErr err = 9;
    QoUtInterpTriangle(p, t.p1, f(t.p1[0], t.p1[1]), t.p2, f(t.p2[0], t.p2[1]), t.p3,
                       f(t.p3[0], t.p3[1]), &out, err);
    EXPECT_EQ(err, 0u);
    EXPECT_NEAR(out, f(p[0], p[1]), 1e-12) << t.p2[0] << "," << t.p2[1];
  }
  double a[2] = {0, 0}, b[2] = {1, 1}, c[2] = {2, 2}, out = 5;
  QoErr err = 0;
  QoUtInterpTriangle(a, a, 1, b, 2, c, 3, &out, err);
  EXPECT_EQ(err, 59u);
  EXPECT_EQ(out, 5.0);
  QoUtInterpTriangle(a, a, 1, nullptr, 2, c, 3, &out, err);
  EXPECT_EQ(err, 3u);
  QoUtInterpTriangle(a, a, 1, b, 2, c, 3, nullptr, err);
  EXPECT_EQ(err, 4u);
}

TEST(InterpRectangle, BilinearAndShapeCheck) {
  double c1[2] = {1, 2}, c2[2] = {4, 2}, c3[2] = {4, 4}, c4[2] = {1, 4};
  double p[2] = {2.5, 3}, out = 0;
  QoErr err = 9;
  QoUtInterpRectangle(p, c1, 0, c2, 1, c3, 3, c4, 2, &out, err);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(out, 0.25 * (0 + 1 + 3 + 2), 1e-14);
  QoUtInterpRectangle(c3, c1, 0, c2, 1, c3, 3, c4, 2, &out, err);
  EXPECT_NEAR(out, 3.0, 1e-14);
  // a rectangle turned by 45 degrees: bilinear in its own sides
  double r1[2] = {0, 0}, r2[2] = {1, 1}, r3[2] = {0, 2}, r4[2] = {-1, 1};
  double q[2] = {0.5, 0.5};  // u = 0.5 along r1-r2, w = 0
  QoUtInterpRectangle(q, r1, 0, r2, 10, r3, 30, r4, 20, &out, err);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(out, 5.0, 1e-12);
  // opposite sides of different lengths
  double b3[2] = {5, 4};
  out = -1;
  QoUtInterpRectangle(p, c1, 0, c2, 1, b3, 3, c4, 2, &out, err);
  EXPECT_EQ(err, 59u);
  EXPECT_EQ(out, -1.0);
  QoUtInterpRectangle(p, c1, 0, c2, 1, c3, 3, nullptr, 2, &out, err);
  EXPECT_EQ(err, 3u);
}

}  // namespace

/*
 * Exercises the grid contouring routine with surfaces whose level lines are known in advance: a
 * single cell, a plane, a circle and a flat field. The routine hands each segment to Collect,
 * which stores it in a vector passed through the user pointer, and the tests then check the
 * geometry of what was collected. Grid samples a function and supplies the row pointers and
 * inclusive index bounds that the routine expects. The last test covers grids without cells and
 * refused arguments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "math/QoUtContour.h"

namespace {

struct Seg {
  double x1, y1, x2, y2;
  int32_t k;
};

// The 99 written here must not reach the caller: SingleCellHalfLevel still finds its own 7 in err
// after two such calls.
void Collect(double x1, double y1, double x2, double y2, int32_t k, void* ud, QoErr& err) {
  static_cast<std::vector<Seg>*>(ud)->push_back({x1, y1, x2, y2, k});
  err = 99;  // not read
}

struct Grid {
  std::vector<std::vector<double>> v;
  std::vector<const double*> rows;
  std::vector<double> x, y;
  // Columns lie 1 apart in x and rows 2 apart in y, so a mix-up of the axes shows in the
  // coordinates. The row pointers are taken last, once the rows have stopped growing, since growth
  // could move their data.
  Grid(int nr, int ncol, double (*f)(double, double)) {
    for (int j = 0; j < ncol; ++j) x.push_back(j);
    for (int i = 0; i < nr; ++i) y.push_back(2.0 * i);
    v.resize(nr);
    for (int i = 0; i < nr; ++i)
      for (int j = 0; j < ncol; ++j) v[i].push_back(f(x[j], y[i]));
    for (auto& r : v) rows.push_back(r.data());
  }
  std::vector<Seg> Run(std::vector<double> z, QoErr& err) {
    std::vector<Seg> out;
    QoUtContourGrid(rows.data(), 0, static_cast<int32_t>(y.size()) - 1, 0,
                    static_cast<int32_t>(x.size()) - 1, x.data(), y.data(),
                    static_cast<int32_t>(z.size()), z.data(), Collect, &out, err);
    return out;
  }
};

TEST(Contour, SingleCellHalfLevel) {
  // corners 1..4 = 0, 0, 1, 1: the level 0.5 runs across the middle in two pieces
  double r0[] = {0, 0}, r1[] = {1, 1};
  const double* rows[] = {r0, r1};
  double x[] = {0, 1}, y[] = {0, 1}, z[] = {0.5};
  std::vector<Seg> s;
  QoErr err = 7;
  QoUtContourGrid(rows, 0, 1, 0, 1, x, y, 1, z, Collect, &s, err);
  EXPECT_EQ(err, 7u);  // not written on success
  ASSERT_EQ(s.size(), 2u);
  // Adding absolute lengths makes the check independent of the order and direction in which the
  // two pieces arrive.
  double len = 0;
  for (const Seg& g : s) {
    EXPECT_DOUBLE_EQ(g.y1, 0.5);
    EXPECT_DOUBLE_EQ(g.y2, 0.5);
    EXPECT_EQ(g.k, 0);
    len += std::fabs(g.x2 - g.x1);
  }
  EXPECT_DOUBLE_EQ(len, 1.0);
}

TEST(Contour, PlaneLevelsAreStraightLines) {
  // Since y is twice the row number, the value at a node is column plus row, from 0 to 9. The
  // surface is linear, so interpolated crossings are exact up to rounding.
  Grid g(5, 6, [](double x, double y) { return x + 0.5 * y; });  // y runs 0, 2, 4 ...
  QoErr err = 0;
  auto segs = g.Run({1.25, 2.75, 4.5}, err);
  ASSERT_FALSE(segs.empty());
  for (const Seg& s : segs) {
    double want = std::vector<double>{1.25, 2.75, 4.5}[s.k];
    EXPECT_NEAR(s.x1 + 0.5 * s.y1, want, 1e-12);
    EXPECT_NEAR(s.x2 + 0.5 * s.y2, want, 1e-12);
  }
  // the first cell visited is the last column's: columns run downward
  EXPECT_GE(std::max(segs[0].x1, segs[0].x2), 4.0);
}

TEST(Contour, CircleLevelStaysOnTheCircle) {
  Grid g(21, 21,
         [](double x, double y) { return (x - 10) * (x - 10) + (y / 2 - 10) * (y / 2 - 10); });
  QoErr err = 0;
  // y doubles the grid spacing in ordinate; rescale for the check
  auto segs = g.Run({36.0}, err);
  ASSERT_GT(segs.size(), 20u);
  for (const Seg& s : segs) {
    double r1 = std::hypot(s.x1 - 10, s.y1 / 2 - 10), r2 = std::hypot(s.x2 - 10, s.y2 / 2 - 10);
    // Linear interpolation between nodes only approximates the circle of radius sqrt(36) = 6,
    // hence the wide tolerance.
    EXPECT_NEAR(r1, 6.0, 0.25);
    EXPECT_NEAR(r2, 6.0, 0.25);
  }
}

TEST(Contour, FlatGridsAndInclusiveBounds) {
  Grid flat(3, 3, [](double, double) { return 2.0; });
  QoErr err = 0;
  // at the level: every triangle's outer side, 4 per cell
  auto on = flat.Run({2.0}, err);
  // Three by three nodes make 2 * 2 cells with 4 sides each; a side shared by two cells is
  // reported twice.
  EXPECT_EQ(on.size(), 4u * 4u);
  for (const Seg& s : on) {
    // outer sides lie on cell edges (x or y on the grid lines)
    bool xEdge = s.x1 == s.x2 && std::fmod(s.x1, 1.0) == 0.0;
    bool yEdge = s.y1 == s.y2 && std::fmod(s.y1, 2.0) == 0.0;
    EXPECT_TRUE(xEdge || yEdge);
  }
  EXPECT_TRUE(flat.Run({1.0, 3.0}, err).empty());
  // a level at the cell's minimum is processed
  double r0[] = {0, 0}, r1[] = {1, 1};
  const double* rows[] = {r0, r1};
  double x[] = {0, 1}, y[] = {0, 1}, z[] = {0.0};
  std::vector<Seg> s;
  QoUtContourGrid(rows, 0, 1, 0, 1, x, y, 1, z, Collect, &s, err);
  EXPECT_FALSE(s.empty());
  for (const Seg& g : s) {
    EXPECT_EQ(g.y1, 0.0);
    EXPECT_EQ(g.y2, 0.0);
  }
}

TEST(Contour, DegenerateAndBadArguments) {
  // A single row or column encloses no cell, which counts as success with no output and not as an
  // error.
  Grid one(1, 5, [](double x, double) { return x; });
  QoErr err = 0;
  EXPECT_TRUE(one.Run({1.5}, err).empty());
  EXPECT_EQ(err, 0u);
  Grid col(5, 1, [](double, double y) { return y; });
  EXPECT_TRUE(col.Run({1.5}, err).empty());
  Grid g(3, 3, [](double x, double) { return x; });
  std::vector<Seg> s;
  double z[] = {0.5};
  // Reversed row bounds, a level count of zero and a null grid all give 3. err is set back to 0 in
  // between, because a leftover 3 would satisfy the next check by itself.
  QoUtContourGrid(g.rows.data(), 2, 1, 0, 2, g.x.data(), g.y.data(), 1, z, Collect, &s, err);
  EXPECT_EQ(err, 3u);
  err = 0;
  QoUtContourGrid(g.rows.data(), 0, 2, 0, 2, g.x.data(), g.y.data(), 0, z, Collect, &s, err);
  EXPECT_EQ(err, 3u);
  err = 0;
  QoUtContourGrid(nullptr, 0, 2, 0, 2, g.x.data(), g.y.data(), 1, z, Collect, &s, err);
  EXPECT_EQ(err, 3u);
  EXPECT_TRUE(s.empty());
}

}  // namespace

// DOP: random geometries against numpy's inverse of H^T H and a brute-force best four,
// the degenerate geometries, and the matrix helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "astro/geometry/QoAsDop.h"
#include "support/PyxTestTable.h"

namespace {

constexpr double kPiAsDop = 3.14159265358979323846;

// Elevation counts upwards while z points down, so the zenith, Dir(0, 90), is (0, 0, -1) up to
// rounding. The length lets a test pass vectors that are not normalised.
std::vector<double> Dir(double azDeg, double elDeg, double length = 1.0) {
  const double az = azDeg * kPiAsDop / 180, el = elDeg * kPiAsDop / 180;
  return {length * std::cos(el) * std::cos(az), length * std::cos(el) * std::sin(az),
          -length * std::sin(el)};
}

// Flattens the directions into consecutive x, y, z triples, the layout the DOP routines read.
std::vector<double> Join(std::initializer_list<std::vector<double>> parts) {
  std::vector<double> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(Dop, RandomGeometriesMatchTheReference) {
  const auto lines = pyxtest::TableLines(PYX_TEST_DATA_DIR "/geom/dop_reference.txt");
  ASSERT_FALSE(lines.empty());
  int rows = 0;
  for (const std::string& line : lines) {
    std::istringstream is(line);
    int n;
    is >> n;
    // A row holds n, the 3n components, five DOP values for the whole set, the four indices of the
    // best subset and its five DOP values. The order of reading below must match.
    std::vector<double> v(3 * n);
    for (double& x : v) is >> x;
    double all[5], best[5];
    int idx[4];
    for (double& x : all) is >> x;
    for (int& i : idx) is >> i;
    for (double& x : best) is >> x;
    ASSERT_FALSE(is.fail()) << line;
    SCOPED_TRACE(n);
    double out[5];
    QoErr err;
    // more than 30 vectors are sized for, not written past the end
    QoAsDopCompute(v.data(), n, &out[0], &out[1], &out[2], &out[3], &out[4], err);
    ASSERT_EQ(err, 0u);
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(out[k], all[k], 1e-9 * all[k]) << k;
    int32_t chosen[4];
    QoAsDopBestSubset(v.data(), n, 4, chosen, &out[0], &out[1], &out[2], &out[3], &out[4], err);
    ASSERT_EQ(err, 0u);
    // Compared position by position, so the order of the chosen indices counts as well as the
    // choice.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(chosen[k], idx[k]) << k;
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(out[k], best[k], 1e-9 * best[k]) << k;
    ++rows;
  }
  EXPECT_EQ(rows, 10);
}

TEST(Dop, ZenithAndThreeHorizonDirections) {
  const auto v = Join({Dir(0, 90), Dir(0, 0), Dir(120, 0), Dir(240, 0)});
  double g = -1, p = -1, h = -1, vd = -1, t = -1;
  QoErr err;
  QoAsDopCompute(v.data(), 4, &g, &p, &h, &vd, &t, err);
  ASSERT_EQ(err, 0u);
  // H^T H is diag(1.5, 1.5, 1, 4) plus the z-t coupling of the zenith row: worked by hand
  // the inverse diagonal is 2/3, 2/3, 4/3, 1/3
  EXPECT_NEAR(h, std::sqrt(4.0 / 3.0), 1e-12);
  // The z-t block is [1, -1; -1, 4] with determinant 3, which gives 4/3 for z and 1/3 for t.
  EXPECT_NEAR(vd, std::sqrt(4.0 / 3.0), 1e-12);
  EXPECT_NEAR(t, std::sqrt(1.0 / 3.0), 1e-12);
  EXPECT_NEAR(p, std::sqrt(8.0 / 3.0), 1e-12);
  // The squares add up: 8/3 from position and 1/3 from time make 3.
  EXPECT_NEAR(g, std::sqrt(3.0), 1e-12);
}

TEST(Dop, DegenerateSetsLeaveTheOutputs) {
  // Markers that must survive each refused call below; they are checked at the end.
  double g = 1000, p = 1000;
  QoErr err;
  // Equal elevation gives every row the same z, here -0.5, so the z column is a multiple of the
  // column of ones and H^T H cannot be inverted.
  const auto cone = Join({Dir(0, 30), Dir(80, 30), Dir(170, 30), Dir(260, 30)});
  QoAsDopCompute(cone.data(), 4, &g, &p, nullptr, nullptr, nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_DOP_SINGULAR);
  QoAsDopBestSubset(cone.data(), 4, 4, nullptr, &g, nullptr, nullptr, nullptr, nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_DOP_SINGULAR);
  // Three directions cannot fix four unknowns, which is reported as a geometry error rather than a
  // singular matrix.
  const auto three = Join({Dir(0, 90), Dir(0, 10), Dir(120, 10)});
  QoAsDopCompute(three.data(), 3, &g, &p, nullptr, nullptr, nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_GEOMETRY);
  QoAsDopBestSubset(three.data(), 3, 4, nullptr, &g, &p, nullptr, nullptr, nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_GEOMETRY);
  // every four of these lie on one cone: no subset is regular
  const auto ring = Join({Dir(0, 40), Dir(70, 40), Dir(150, 40), Dir(220, 40), Dir(300, 40)});
  QoAsDopBestSubset(ring.data(), 5, 4, nullptr, &g, &p, nullptr, nullptr, nullptr, err);
  EXPECT_EQ(err, QO_AS_ERR_GEOMETRY);
  EXPECT_EQ(g, 1000);
  EXPECT_EQ(p, 1000);
}

TEST(Dop, BestSubsetNormalisesAndKeepsTheFirstOfEquals) {
  // the same direction twice: subsets using either copy tie, the lower index wins
  const auto v = Join({Dir(10, 20, 3.0), Dir(100, 25, 0.5), Dir(200, 15, 7.0), Dir(0, 90, 2.0),
                       Dir(0, 90, 5.0), Dir(300, 60, 1.0)});
  const auto unit =
      Join({Dir(10, 20), Dir(100, 25), Dir(200, 15), Dir(0, 90), Dir(0, 90), Dir(300, 60)});
  int32_t a[4], b[4];
  double ga, gb;
  QoErr err;
  QoAsDopBestSubset(v.data(), 6, 4, a, &ga, nullptr, nullptr, nullptr, nullptr, err);
  ASSERT_EQ(err, 0u);
  QoAsDopBestSubset(unit.data(), 6, 4, b, &gb, nullptr, nullptr, nullptr, nullptr, err);
  ASSERT_EQ(err, 0u);
  EXPECT_DOUBLE_EQ(ga, gb);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(a[k], b[k]);
  // Indices 3 and 4 are the same direction. A subset with both has only three distinct rows and is
  // singular, so at most one is chosen, and a tie must go to 3.
  for (int k = 0; k < 4; ++k) EXPECT_NE(a[k], 4) << "the later copy of a tie";
  // four vectors: the subset is the whole set
  double all, sub;
  QoAsDopCompute(unit.data(), 4, &all, nullptr, nullptr, nullptr, nullptr, err);
  // Takes the first four scaled vectors, while the full computation above used their unit
  // versions; the results must still agree.
  QoAsDopBestSubset(v.data(), 4, 4, a, &sub, nullptr, nullptr, nullptr, nullptr, err);
  EXPECT_NEAR(sub, all, 1e-12);
}

TEST(Dop, MatrixHelpers) {
  double m[3][3] = {{4, 7, 2}, {3, 6, 1}, {2, 5, 3}};
  double* r[3] = {m[0], m[1], m[2]};
  // The inversion overwrites m through its row pointers, so this copy is kept for checking that
  // the original times the inverse is the identity.
  const double a[3][3] = {{4, 7, 2}, {3, 6, 1}, {2, 5, 3}};
  QoErr err;
  QoUtMatInvertGJ(r, 3, err);
  ASSERT_EQ(err, 0u);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += a[i][k] * m[k][j];
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-12);
    }
  // Regular, with determinant -1, but its first pivot is 0.
  double z[2][2] = {{0, 1}, {1, 0}};
  double* zr[2] = {z[0], z[1]};
  QoUtMatInvertGJ(zr, 2, err);  // no pivoting: a zero pivot stops it
  EXPECT_EQ(err, QO_AS_ERR_GEOMETRY);
  QoUtMatInvertGJ(nullptr, 2, err);
  EXPECT_EQ(err, 3u);
  const double* ar[3] = {a[0], a[1], a[2]};
  double o[3][3];
  double* orow[3] = {o[0], o[1], o[2]};
  QoUtMatTransMult(3, 3, ar, orow, err);
  ASSERT_EQ(err, 0u);
  // Columns 0 and 1 multiplied give 28 + 18 + 10 = 56; small integers are exact in doubles, so no
  // tolerance is needed.
  EXPECT_EQ(o[0][1], 4 * 7 + 3 * 6 + 2 * 5);
  EXPECT_EQ(o[1][0], o[0][1]);
  QoUtMatTransMult(3, 3, nullptr, orow, err);
  EXPECT_EQ(err, 3u);
  QoUtMatTransMult(3, 3, ar, nullptr, err);
  // The code tells which pointer was null: 3 for the input, 4 for the output.
  EXPECT_EQ(err, 4u);
}

}  // namespace

/*
 * Finds where a line meets, or where tangents touch, a sphere, spheroid or ellipsoid centred at
 * the origin. The intersection functions turn their surface into a quadratic in the line parameter
 * for Solve; the tangent functions turn theirs into three axis weights for Tangent. The entry
 * functions check their arguments and report 3 for a null input, 4 for a missing first output, 5
 * for no tangent and 6 for a vector too short to give a direction. Nothing is kept between calls.
 */
#include "astro/bodies/QoAsShapeGeom.h"

#include <cmath>

namespace qo_as_geom {
namespace {

double Mag(const double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Roots of A t^2 + 2 B t + C = 0 scaled by s / A.
int32_t Solve(const double* p, const double* d, double A, double B, double C, double scale,
              double* nearPt, double* farPt, double* nearT, double* farT, QoErr& err) {
  err = 0;
  // B is half the usual linear coefficient, hence no factors 4 or 2. For a unit sphere, p = (3, 0,
  // 0) and d = (-1, 0, 0): A = 1, B = -3, C = 8, disc = 1 and the roots are 2 and 4.
  double disc = B * B - A * C;
  if (disc < 0) return 0;
  double sq = std::sqrt(disc);
  double t1 = (-B - sq) * scale / A, t2 = (sq - B) * scale / A;
  // Only a surface wholly behind the start is a miss. From inside, one root is negative and the
  // line still counts as meeting it.
  if (t1 < 0 && t2 < 0) return 0;
  double tn = t1, tf = t2;
  // Near means the smaller |t|, not the first one ahead, so nearT can be negative when p is
  // inside; callers that need a direction must test the signs.
  if (std::fabs(t2) < std::fabs(t1)) {
    tn = t2;
    tf = t1;
  }
  for (int i = 0; i < 3; ++i) {
    if (nearPt) nearPt[i] = p[i] + tn * d[i];
    if (farPt) farPt[i] = p[i] + tf * d[i];
  }
  if (nearT) *nearT = tn;
  if (farT) *farT = tf;
  return 1;
}

// Surface sum w_i x_i^2 = 1; orderByM asks the sphere and spheroid ordering.
void Tangent(const double* p, const double* n, const double* w, double* t1, double* t2,
             bool orderByM, QoErr& err) {
  err = 0;
  // A tangent point x satisfies q.x = 1 and n.x = 0. These two planes meet in a line along m = q x
  // n, and the surface equation picks two points on it.
  double q[3] = {p[0] * w[0], p[1] * w[1], p[2] * w[2]};
  double m[3] = {q[1] * n[2] - q[2] * n[1], q[2] * n[0] - q[0] * n[2], q[0] * n[1] - q[1] * n[0]};
  // k is the largest component of m, since the point formulas divide by m[k].
  int k = std::fabs(m[1]) > std::fabs(m[0]) ? 1 : 0;
  if (std::fabs(m[2]) > std::fabs(m[0]) && std::fabs(m[2]) > std::fabs(m[1])) k = 2;
  int i1 = (k + 1) % 3, i2 = (k + 2) % 3;
  double A = m[0] * m[0] * w[0] + m[1] * m[1] * w[1] + m[2] * m[2] * w[2];
  double B = m[i1] * n[i2] * w[i1] - m[i2] * n[i1] * w[i2];
  double disc = B * B - (n[i1] * n[i1] * w[i2] + n[i2] * n[i2] * w[i1] - m[k] * m[k]) * A;
  // A negative disc means p is inside the surface; a zero m means p gives no line, as when q is
  // parallel to n. The outputs have not been written yet.
  if (disc < 0 || A == 0 || m[k] == 0) {
    err = 5;
    return;
  }
  double sq = std::sqrt(disc);
  auto point = [&](double xk, double* out) {
    out[k] = xk;
    out[i1] = (m[i1] * xk + n[i2]) / m[k];
    out[i2] = (xk * m[i2] - n[i1]) / m[k];
  };
  // Unit sphere, p = (2, 0, 0), n = (0, 0, 1): m = (0, -2, 0), A = 4, disc = 12, so the points are
  // (0.5, 0.866, 0) and (0.5, -0.866, 0). The ordering below then swaps them.
  point((sq - B) / A, t1);
  if (!t2) return;
  point(-(sq + B) / A, t2);
  // Puts the point on the side of m first, so the order does not hang on which axis k was.
  if (orderByM && t1[0] * m[0] + t1[1] * m[1] + t1[2] * m[2] < 0) {
    for (int i = 0; i < 3; ++i) std::swap(t1[i], t2[i]);
  }
}

}  // namespace

int32_t SphLineIntersect(const double* p, const double* d, double r, double* nearPt,
                         double* farPt, double* nearT, double* farT, QoErr& err) {
  err = 0;
  if (!p || !d) return err = 3, 0;
  if (Mag(d) < 1e-9) return err = 6, 0;
  double A = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  double B = p[0] * d[0] + p[1] * d[1] + p[2] * d[2];
  double C = p[0] * p[0] + p[1] * p[1] + p[2] * p[2] - r * r;
  return Solve(p, d, A, B, C, 1.0, nearPt, farPt, nearT, farT, err);
}

int32_t TriLineIntersect(const double* p, const double* d, double a, double b, double c,
                         double* nearPt, double* farPt, double* nearT, double* farT, QoErr& err) {
  err = 0;
  if (!p || !d) return err = 3, 0;
  if (Mag(d) < 1e-12) return err = 6, 0;
  // Both p and d are divided by a, so t keeps its meaning. The equation is multiplied through by
  // beta * gamma to clear its fractions.
  double P[3] = {p[0] / a, p[1] / a, p[2] / a}, D[3] = {d[0] / a, d[1] / a, d[2] / a};
  double beta = (b / a) * (b / a), gamma = (c / a) * (c / a);
  double A = D[1] * D[1] * gamma + D[2] * D[2] * beta + D[0] * D[0] * gamma * beta;
  double B = D[2] * P[2] * beta + (D[1] * P[1] + D[0] * P[0] * beta) * gamma;
  double C = P[1] * P[1] * gamma + P[2] * P[2] * beta + P[0] * P[0] * gamma * beta - gamma * beta;
  return Solve(p, d, A, B, C, 1.0, nearPt, farPt, nearT, farT, err);
}

int32_t OblLineIntersect(const double* p, const double* d, double R, double f, double* nearPt,
                         double* farPt, double* nearT, double* farT, QoErr& err) {
  err = 0;
  if (!p || !d) return err = 3, 0;
  if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < 1e-24) return err = 6, 0;
  // Only p is divided by R here, so the roots come out as t / R and Solve multiplies them by R.
  double P[3] = {p[0] / R, p[1] / R, p[2] / R};
  // Square of the polar to equatorial ratio; f = 0 gives 1 and the sphere's equation.
  double g = (1 - f) * (1 - f);
  double A = (d[0] * d[0] + d[1] * d[1]) * g + d[2] * d[2];
  double B = P[2] * d[2] + (d[0] * P[0] + d[1] * P[1]) * g;
  double C = P[2] * P[2] + (P[0] * P[0] + P[1] * P[1]) * g - g;
  return Solve(p, d, A, B, C, R, nearPt, farPt, nearT, farT, err);
}

void SphTangent(const double* p, const double* n, double r, double* t1, double* t2, QoErr& err) {
  err = 0;
  if (!p || !n) return void(err = 3);
  if (!t1) return void(err = 4);
  if (Mag(p) < 1e-9 || Mag(n) < 1e-9) return void(err = 6);
  double w[3] = {1 / (r * r), 1 / (r * r), 1 / (r * r)};
  Tangent(p, n, w, t1, t2, true, err);
}

void TriTangent(const double* p, const double* n, double a, double b, double c, double* t1,
                double* t2, QoErr& err) {
  err = 0;
  if (!p || !n) return void(err = 3);
  if (Mag(p) < 1e-12 || Mag(n) < 1e-12) return void(err = 6);
  if (!t1) return void(err = 4);
  double w[3] = {1 / (a * a), 1 / (b * b), 1 / (c * c)};
  Tangent(p, n, w, t1, t2, false, err);
}

void OblTangent(const double* p, const double* n, double R, double f, double* t1, double* t2,
                QoErr& err) {
  err = 0;
  if (!p || !n) return void(err = 3);
  double nm = Mag(n);
  if (p[0] * p[0] + p[1] * p[1] + p[2] * p[2] < 1e-24 || nm < 1e-12) return void(err = 6);
  if (!t1) return void(err = 4);
  // Only the direction of n matters: m grows with it and the length cancels in the points.
  double ns[3] = {n[0] * R / nm, n[1] * R / nm, n[2] * R / nm};
  double b = R * (1 - f);
  double w[3] = {1 / (R * R), 1 / (R * R), 1 / (b * b)};
  Tangent(p, ns, w, t1, t2, true, err);
}

}  // namespace qo_as_geom

/*
 * Handles lines and tangents for an ellipsoid with three separate semi-axes, by reducing each
 * problem to the form the shared qo_surf solvers take.
 */
#include <cmath>

#include "core/QoUtError.h"
#include "math/QoUtScalar.h"
#include "math/QoUtSurfGeom.h"
#include "math/QoUtVector.h"

int32_t QoUtTriEllpsLineIntersect(const double* p, const double* d, double a, double b, double c,
                                  double* nearPt, double* farPt, double* nearT, double* farT,
                                  QoErr& err) {
  err = 0;
  if (!p || !d) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 0;
  }
  QoErr e = 0;
  if (QoUtVecMag(d, e) < 1e-12) {
    err = QO_ERR_SHORT_VECTOR;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 0;
  }
  // Dividing p and d by the same a leaves t unchanged, so the roots apply to the unscaled line.
  double P[3] = {p[0] / a, p[1] / a, p[2] / a};
  double D[3] = {d[0] / a, d[1] / a, d[2] / a};
  double beta = (b / a) * (b / a), gamma = (c / a) * (c / a);
  double A = D[1] * D[1] * gamma + D[2] * D[2] * beta + D[0] * D[0] * gamma * beta;
  double B = D[2] * P[2] * beta + (D[1] * P[1] + D[0] * P[0] * beta) * gamma;
  // The scaled equation x^2 + y^2/beta + z^2/gamma = 1 is multiplied through by beta gamma, which
  // clears the divisions.
  double C = P[1] * P[1] * gamma + P[2] * P[2] * beta + P[0] * P[0] * gamma * beta - gamma * beta;
  return qo_surf::FinishIntersect(p, d, A, B, C, 1.0, nearPt, farPt, nearT, farT);
}

void QoUtTriEllpsTangent(const double* p, const double* n, double a, double b, double c,
                         double* first, double* second, QoErr& err) {
  if (!qo_surf::TangentArgs(p, n, first, false, 1e-12, false, 1e-12, __FILE__, __LINE__, err))
    return;
  const double w[3] = {1.0 / (a * a), 1.0 / (b * b), 1.0 / (c * c)};
  // Without ordering by m, first is the root with the larger pivot coordinate.
  if (!qo_surf::Tangent(p, n, w, false, first, second)) err = QO_ERR_DOMAIN;
}

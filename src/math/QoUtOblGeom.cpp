/*
 * Reduces line intersection and tangent problems on a spheroid of equatorial radius R and polar
 * radius R(1 - f) to coefficients, which the qo_surf helpers then solve.
 */
#include <cmath>

#include "core/QoUtError.h"
#include "math/QoUtScalar.h"
#include "math/QoUtSurfGeom.h"
#include "math/QoUtVector.h"

int32_t QoUtOblGeomLineIntersect(const double* p, const double* d, double R, double f,
                                 double* nearPt, double* farPt, double* nearT, double* farT,
                                 QoErr& err) {
  err = 0;
  if (!p || !d) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 0;
  }
  if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < 1e-24) {
    err = QO_ERR_SHORT_VECTOR;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return 0;
  }
  double P[3] = {p[0] / R, p[1] / R, p[2] / R};
  double g = (1.0 - f) * (1.0 - f);
  double A = (d[0] * d[0] + d[1] * d[1]) * g + d[2] * d[2];
  // Half the linear coefficient of As^2 + 2Bs + C = 0, with s in units of R because only p was
  // scaled: p = (2R, 0, 0), d = (-1, 0, 0), f = 0 gives 1, -2, 3 and roots 1 and 3.
  double B = P[2] * d[2] + (d[0] * P[0] + d[1] * P[1]) * g;
  double C = P[2] * P[2] + (P[0] * P[0] + P[1] * P[1]) * g - g;
  return qo_surf::FinishIntersect(p, d, A, B, C, R, nearPt, farPt, nearT, farT);
}

void QoUtOblGeomTangent(const double* p, const double* n, double R, double f, double* first,
                        double* second, QoErr& err) {
  if (!qo_surf::TangentArgs(p, n, first, false, 1e-24, true, 1e-12, __FILE__, __LINE__, err))
    return;
  QoErr e = 0;
  double nm = QoUtVecMag(n, e);
  double ns[3] = {n[0] * R / nm, n[1] * R / nm, n[2] * R / nm};
  double polar = R * (1.0 - f);
  // Inverse squares of the semi-axes; f = 1 would make the last one infinite.
  const double w[3] = {1.0 / (R * R), 1.0 / (R * R), 1.0 / (polar * polar)};
  if (!qo_surf::Tangent(p, ns, w, true, first, second)) err = QO_ERR_DOMAIN;
}

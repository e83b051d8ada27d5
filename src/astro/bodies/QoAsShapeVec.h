// Error-free shorthands over the vector library for the shape functions, whose
// inputs are checked once at their entry.
#pragma once
#include <cmath>

#include "math/QoUtVector.h"

namespace qo_as_vec {

inline double Mag(const double* v) {
  QoErr e;
  return QoUtVecMag(v, e);
}
inline double Dot(const double* a, const double* b) {
  QoErr e;
  return QoUtVecDot(a, b, e);
}
inline void Cross(const double* a, const double* b, double* out) {
  QoErr e;
  QoUtVecCross(a, b, out, e);
}
inline void Sub(const double* a, const double* b, double* out) {
  QoErr e;
  QoUtVecSub(a, b, out, e);
}
inline double Angle(const double* a, const double* b) {
  QoErr e;
  return QoUtVecAngle(a, b, e);
}
// Two points closer than 1e-8 m in every component count as one.
inline bool Coincident(const double* a, const double* b) {
  return std::fabs(a[0] - b[0]) < 1e-8 && std::fabs(a[1] - b[1]) < 1e-8 &&
         std::fabs(a[2] - b[2]) < 1e-8;
}

}  // namespace qo_as_vec

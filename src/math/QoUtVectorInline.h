// Inline forms of the 3-vector helpers of QoUtVector.h for hot paths whose inputs
// are checked once at their entry: no call and no error out-parameter, so that a
// conversion of a state keeps its vectors in registers.
#pragma once
#include <cmath>

namespace qo_vec {

inline double Dot(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline double Mag(const double* v) { return std::sqrt(Dot(v, v)); }

inline void Cross(const double* a, const double* b, double* out) {
  const double x = a[1] * b[2] - a[2] * b[1];
  const double y = a[2] * b[0] - a[0] * b[2];
  const double z = a[0] * b[1] - a[1] * b[0];
  out[0] = x, out[1] = y, out[2] = z;
}

// m (row by row) times v.
inline void MatVec(const double* m, const double* v, double* out) {
  const double x = m[0] * v[0] + m[1] * v[1] + m[2] * v[2];
  const double y = m[3] * v[0] + m[4] * v[1] + m[5] * v[2];
  const double z = m[6] * v[0] + m[7] * v[1] + m[8] * v[2];
  out[0] = x, out[1] = y, out[2] = z;
}

// The angle in [0, pi] whose cosine is c and sine s >= 0, with c^2 + s^2 = 1 to
// rounding. Each inverse function is used only where it is well conditioned (the
// arc cosine loses half the digits near 0 and pi, the arc sine near pi/2), so the
// angle keeps full precision everywhere, as atan2 (s, c) does, at a third of its cost.
inline double UnitPairAngle(double c, double s) {
  if (c > 0.7) return std::asin(s);
  if (c < -0.7) return 3.141592653589793 - std::asin(s);
  return std::acos(c);
}

// The angle in [0, pi] between two unit vectors, as precise as atan2 of their
// cross and dot products; the cross product is formed only where it is needed.
inline double UnitAngle(const double* u, const double* v) {
  const double c = Dot(u, v);
  if (c >= -0.7 && c <= 0.7) return std::acos(c);
  double x[3];
  Cross(u, v, x);
  return UnitPairAngle(c, Mag(x));
}

}  // namespace qo_vec

// What the sensor tests share: the whole text of a stream they wrote, and attitudes that
// aim a sensor's boresight.
#pragma once
#include <cmath>
#include <cstdio>
#include <string>

#include "astro/bodies/QoAsQuat.h"

inline std::string SensorStreamText(FILE* f) {
  std::rewind(f);
  std::string s;
  int c;
  while ((c = std::fgetc(f)) != EOF) s += static_cast<char>(c);
  return s;
}

// Unit quaternion (scalar last) turning the fixed frame into axes whose +z is `z`.
inline QoTAsQuat AxesWithZ(const double* z, const double* hintX) {
  double x[3] = {hintX[0], hintX[1], hintX[2]};
  const double d = x[0] * z[0] + x[1] * z[1] + x[2] * z[2];
  for (int i = 0; i < 3; ++i) x[i] -= d * z[i];
  const double n = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
  for (double& v : x) v /= n;
  const double y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2],
                       z[0] * x[1] - z[1] * x[0]};
  const double m[9] = {x[0], x[1], x[2], y[0], y[1], y[2], z[0], z[1], z[2]};
  QoTAsQuat q;
  QoErr e;
  QoAsMtxToQuat(m, &q, e);
  return q;
}

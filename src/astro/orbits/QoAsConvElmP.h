// Helpers shared by the element converters and the element-set dispatcher.
#pragma once
#include <cmath>

#include "core/QoUtError.h"

namespace qo_elm {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// Posts under the converters' source name.
inline void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, "QoAsConvElm", line, 0, e);
}

// Into [0, 2 pi); a value that rounds to 2 pi is 0.
inline double Reduce2Pi(double x) {
  double r = std::fmod(x, kTwoPi);
  if (r < 0.0) r += kTwoPi;
  return r >= kTwoPi ? 0.0 : r;
}

}  // namespace qo_elm

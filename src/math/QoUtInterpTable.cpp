#include "math/QoUtInterpTable.h"

#include <algorithm>

namespace {

// The bracket [x[i-1], x[i]] with x[i-1] <= q < x[i] (the last one for q at the end) and the
// fraction of q in it; q is limited to the axis first. One value: fraction 0 at index 0.
void Bracket(const double* x, int32_t n, double q, int32_t& i, double& u) {
  if (n < 2) {
    i = 0;
    u = 0.0;
    return;
  }
  q = std::clamp(q, x[0], x[n - 1]);
  i = static_cast<int32_t>(std::upper_bound(x, x + n, q) - x);
  i = std::clamp(i, 1, n - 1);
  const double d = x[i] - x[i - 1];
  u = d > 0 ? (q - x[i - 1]) / d : 0.5;
}

}  // namespace

void QoUtInterpTable1(const double* x, const double* y, int32_t n, const double* queries,
                      double* answers, int32_t count, QoErr& err) {
  err = 0;
  if (!x || !y || n < 1 || !queries || !answers) {
    err = 4;
    return;
  }
  for (int32_t k = 0; k < count; ++k) {
    int32_t i = 0;
    double u = 0;
    Bracket(x, n, queries[k], i, u);
    answers[k] = n < 2 ? y[0] : y[i - 1] + u * (y[i] - y[i - 1]);
  }
}

void QoUtInterpTable2(const double* r, const double* c, const double* m, int32_t nr, int32_t nc,
                      const double* rows, const double* cols, double* answers, int32_t count,
                      QoErr& err) {
  err = 0;
  if (!r || !c || !m || nr < 1 || nc < 1 || !rows || !cols || !answers) {
    err = 4;
    return;
  }
  for (int32_t k = 0; k < count; ++k) {
    int32_t i = 0, j = 0;
    double u = 0, w = 0;
    Bracket(r, nr, rows[k], i, u);
    Bracket(c, nc, cols[k], j, w);
    // a one-value axis uses its single row or column on both sides of the bracket
    const int32_t i0 = nr < 2 ? 0 : i - 1, i1 = nr < 2 ? 0 : i;
    const int32_t j0 = nc < 2 ? 0 : j - 1, j1 = nc < 2 ? 0 : j;
    const double m00 = m[i0 * nc + j0], m01 = m[i0 * nc + j1], m10 = m[i1 * nc + j0],
                 m11 = m[i1 * nc + j1];
    answers[k] = m11 * u * w + m10 * u * (1 - w) + m00 * (1 - u) * (1 - w) + m01 * (1 - u) * w;
  }
}

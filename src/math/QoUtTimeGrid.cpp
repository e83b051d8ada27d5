/*
 * Builds an evenly stepped array that ends exactly on the requested end value. The entry count is
 * worked out and range-checked first, so a caller may ask for the count alone; only then is the
 * array allocated and filled.
 */
#include "math/QoUtTimeGrid.h"

#include <cmath>
#include <limits>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtMathErrors.h"

namespace {
constexpr char kSource[] = "QoUtTimeGrid";

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
}
}  // namespace

void QoUtTimeGrid(double t0, double t1, double step, double** times, int32_t* count, QoErr& err) {
  err = 0;
  if (!times && !count) {
    err = 4;
    Post(err, __LINE__);
    return;
  }
  if (!std::isfinite(t0) || !std::isfinite(t1) || !std::isfinite(step) || step == 0.0) {
    err = 3;
    Post(err, __LINE__);
    return;
  }
  step = (t1 >= t0) ? std::fabs(step) : -std::fabs(step);
  // From 0 to 10 by 4, q = 2.5 gives 4 entries: 0, 4, 8, 10. By 5, q = 2 gives 3.
  const double q = (t1 - t0) / step;
  double whole;
  const double frac = std::modf(q, &whole);
  // Must precede the cast below, which is undefined for values outside int32_t.
  if (!std::isfinite(q) || whole + 2 > static_cast<double>(std::numeric_limits<int32_t>::max())) {
    err = QO_ERR_GRID_STEPS;
    Post(err, __LINE__);
    return;
  }
  const int32_t n = static_cast<int32_t>(whole) + (frac == 0.0 ? 1 : 2);
  if (count) *count = n;
  if (!times) return;
  double* t = static_cast<double*>(QoMMemAlloc(static_cast<size_t>(n), sizeof(double), err));
  if (err) return;
  // each time from its own index, in extended precision, so long grids do not drift
  for (int32_t i = 0; i < n - 1; ++i)
    t[i] = static_cast<double>(static_cast<long double>(t0) +
                               static_cast<long double>(i) * static_cast<long double>(step));
  // Stored directly, so the end carries no rounding.
  t[n - 1] = t1;
  *times = t;
}

void QoUtMakeGrid(double start, double stop, double step, double** values, int32_t* count,
                  QoErr& err) {
  QoUtTimeGrid(start, stop, step, values, count, err);
}

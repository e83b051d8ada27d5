#include "objects/vehicles/QoVeTimeGrid.h"

#include <cmath>
#include <limits>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "objects/vehicles/QoVehicle.h"

namespace {
constexpr char kSource[] = "QoVeOrbOps";
constexpr double kDefaultStep = 60.0;
}  // namespace

void QoVeTimeGrid(double start, double stop, double step, double** times, int32_t* count,
                  QoErr& err) {
  err = 0;
  if (!times || !count || !std::isfinite(start) || !std::isfinite(stop) || stop < start) {
    // an inverted span from a file would size an absurd grid
    err = QO_VE_ERR_NULL;
    QoErr e;
    QoUtErrorPost(err, kSource, __LINE__, 0, e);
    return;
  }
  if (!(step > 0.0) || !std::isfinite(step)) step = kDefaultStep;
  const double q = (stop - start) / step;
  double whole;
  const double frac = std::modf(q, &whole);
  if (whole + 2 > static_cast<double>(std::numeric_limits<int32_t>::max())) {
    err = QO_VE_ERR_NULL;
    QoErr e;
    QoUtErrorPost(err, kSource, __LINE__, 0, e);
    return;
  }
  const int32_t n = static_cast<int32_t>(whole) + (frac == 0.0 ? 1 : 2);
  double* t = static_cast<double*>(QoMMemAlloc(static_cast<size_t>(n), sizeof(double), err));
  if (err) return;
  // a running sum in extended precision keeps the grid from drifting over long spans
  long double sum = start;
  for (int32_t i = 0; i < n - 1; ++i) {
    t[i] = static_cast<double>(sum);
    sum += step;
  }
  t[n - 1] = stop;
  *times = t;
  *count = n;
}

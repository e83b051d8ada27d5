#include "objects/vehicles/paths/QoVeTimeGrid.h"

#include <cmath>

#include "core/QoUtError.h"
#include "math/QoUtTimeGrid.h"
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
  double* t = nullptr;
  int32_t n = 0;
  QoErr e = 0;
  QoUtTimeGrid(start, stop, step, &t, &n, e);
  if (e) {
    // an allocation failure keeps its own code; a grid too long to count is refused
    err = (e == 1 || e == 3) ? QO_VE_ERR_NULL : e;
    if (err == QO_VE_ERR_NULL) {
      QoErr pe;
      QoUtErrorPost(err, kSource, __LINE__, 0, pe);
    }
    return;
  }
  *times = t;
  *count = n;
}

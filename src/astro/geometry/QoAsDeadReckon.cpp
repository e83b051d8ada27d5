#include "astro/geometry/QoAsDeadReckon.h"

#include <cmath>
#include <cstring>

#include "astro/bodies/QoAsAttitude.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"

namespace {
bool Rotating(int32_t code) { return code == 3 || code == 4 || code == 7 || code == 8; }
}  // namespace

void QoAsDeadReckonInit(QoTDeadReckonSeg* s, QoErr& err) {
  err = 0;
  if (!s) {
    err = QO_AS_ERR_NULL_ARG;
    QoErr e;
    QoUtErrorPost(err, "QoAsDeadReckon", __LINE__, 0, e);
    return;
  }
  std::memset(s->outer, 0, sizeof s->outer);
  std::memset(s->skew, 0, sizeof s->skew);
  s->cosine = 1.0;
  s->sine = 0.0;
  s->rate = s->rateSquared = 0.0;
  if (Rotating(s->algorithm)) {
    const double* w = s->angVelocity;
    s->rateSquared = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
    s->rate = std::sqrt(s->rateSquared);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) s->outer[3 * i + j] = w[i] * w[j];
    s->skew[1] = -w[2];
    s->skew[2] = w[1];
    s->skew[3] = w[2];
    s->skew[5] = -w[0];
    s->skew[6] = -w[1];
    s->skew[7] = w[0];
  }
  QoAsEulerRotMtx(s->orientation, 321, s->orientMtx, err);
  s->prepared = 1;
}

int QoAsDeadReckonSegCompare(const void* a, const void* b) {
  const double ta = static_cast<const QoTDeadReckonSeg*>(a)->time;
  const double tb = static_cast<const QoTDeadReckonSeg*>(b)->time;
  return ta > tb ? 1 : ta < tb ? -1 : 0;
}

void QoAsDeadReckonSegFree(void* seg, QoErr& err) { QoMMemFree(seg, err); }

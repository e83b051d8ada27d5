// The sensor's horizon-crossing constraint: where the body's limb nearest the boresight lies
// in the pattern.
#include <cmath>

#include "astro/geometry/QoAsProjPat.h"
#include "objects/access/QoIvState.h"
#include "objects/sensors/QoSnAccess.h"

// Without prepared pattern data, an owner, a central body or a limb point the answer is -1.0, so
// the caller gets a number and no error code.
double QoSnHorizonValue(double time, QoTIvEvalArgs* a) {
  const auto* fov = static_cast<const QoTSnFovData*>(a ? a->prepared : nullptr);
  if (!fov || !a->own) return -1.0;
  const QoTIvStateCache& c = a->own->cache;
  if (!c.centralBody) return -1.0;
  double b[9];
  QoSnBodyRotation(&c, b, time);
  const double bore[3] = {b[6], b[7], b[8]};
  double limb[3];
  QoErr e = 0;
  QoAsProjPatLimbPoint(c.centralBody, c.position, bore, bore, limb, e);
  if (e) return -1.0;
  // The vector runs from the sensor to the limb point and is not normalised; its length goes along
  // separately.
  const double d[3] = {limb[0] - c.position[0], limb[1] - c.position[1], limb[2] - c.position[2]};
  return QoSnFovOfDirection(fov, b, d, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
}

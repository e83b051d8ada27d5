// State tables of fixed objects for the radar state tests.
#pragma once
#include "astro/bodies/QoAsCentBody.h"
#include "objects/access/QoIvState.h"

namespace rdrtest {

// A one-point table at `pos` (lent) with the attitude `quat` (lent), about the default body.
inline void FixedTable(QoTIvDynStateData* d, double* pos, double* quat) {
  QoErr e;
  d->posCount = 1;
  d->positions = pos;
  d->centralBody = QoAsCbGetDefault(e);
  d->attitudes = quat;
  d->attCount = 1;
  d->hasAttitude = 1;
}

}  // namespace rdrtest

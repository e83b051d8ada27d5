// The independent rotation table of the sensor orientation tests, for the attitude and
// antenna commands that take the same three-angle forms.
#pragma once

namespace rmttest {

struct OrientRow {
  int kind, sequence, handedness;
  double a1, a2, a3;
  double mounting[4];
  double m[9];
};
inline const OrientRow kOrientRows[] = {
#include "objects/QoSnOrientReference.inc"
};

}  // namespace rmttest

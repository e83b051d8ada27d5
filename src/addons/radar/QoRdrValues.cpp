/*
 * Gives each radar value kind its range and unit and leaves the test and the wording to
 * QoCommRangeRefusal; a kind not listed here is accepted.
 */
#include "addons/radar/QoRdrValues.h"

#include <cmath>

#include "addons/comm/QoCommValues.h"

std::string QoRdrValueRefusal(QoTRdrValue kind, const std::string& field, double value) {
  switch (kind) {
    case QO_RDR_VAL_WAVELENGTH:
      return QoCommRangeRefusal(field, value, 1e-6, HUGE_VAL, false, " m");
    case QO_RDR_VAL_PRF:
      return QoCommRangeRefusal(field, value, 1e-6, HUGE_VAL, false, " Hz");
    case QO_RDR_VAL_LOSS:
      return QoCommRangeRefusal(field, value, -100.0, 0.0, false, " dB");
  }
  return {};
}
